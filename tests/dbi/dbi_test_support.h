// Shared fixture of the database-interface tests: the interface started as the
// runtime starts it (dm_dbi_init, then dm_dbi_init_2), the DM messages
// loaded, and everything removed again after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dbi/binbuf.h"
#include "dbi/colonval.h"
#include "dbi/connection.h"
#include "dbi/engine.h"
#include "dbi/events.h"
#include "dbi/hook.h"
#include "dbi/status.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "screens/namedvalue.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_msgs.h"
#include "support/recengine.h"

namespace dbi_test {

using ost_test::RecAnswer;
using ost_test::RecEngine;
using Lines = std::vector<std::string>;

inline void load_dm_messages() {
    static bool loaded = false;
    if (loaded) return;
    const char* base = std::getenv("OST_BASE_DIR");
    std::string path = std::string(base != nullptr ? base : ".") + "/msgfile.bin";
    loaded = sm_msgread("DM", DM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())) == 0;
}

// The interface started as the runtime starts it, and everything removed again.
inline void dbi_start() {
    load_dm_messages();
    dm_dbi_init();
    dm_dbi_init_2();
}
inline void dbi_stop() {
    dbi_reset_all();
    // Binary buffers and the year asked of an engine last for the process.
    dbi_bin_free_all();
    dbi_current_year_forget();
    dbi_status_forget();
    fld_named_values_reset();
    int none = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &none);
}

class DbiTest : public ::testing::Test {
protected:
    void SetUp() override { dbi_start(); }
    void TearDown() override { dbi_stop(); }

    // The text of occurrence n of a named value ("@dmretcode").
    static std::string value(const char* name, int n = 1) {
        char buffer[256] = "";
        if (sm_i_getfield(buffer, name, n) < 0) return "<none>";
        return buffer;
    }
    static long retcode() { return std::atol(value("@dmretcode").c_str()); }

    // What the statement wrote to the error output (the error box stand-in).
    static std::string shown_by(const std::function<void()>& action) {
        ::testing::internal::CaptureStderr();
        action();
        return ::testing::internal::GetCapturedStderr();
    }
};

// Installs control functions (kind 17) for the length of a test; the fixture
// removes them.
inline void install_control(const char* name, int (*function)(const char*)) {
    InstalledFunction record{name, reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(function)), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, &record, &count);
}

}  // namespace dbi_test
