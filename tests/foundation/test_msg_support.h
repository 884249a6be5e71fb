// Helpers of the message-table tests: message-file fixtures built with the
// test object writer, and a reset of the process-wide table between tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "sm_msgs.h"
#include "support/objwriter.h"

namespace ost_test {

constexpr unsigned kMsgVersion = 0x0700;  // version byte 7
constexpr unsigned kMsgKind = 5;

// A section record's body: the offset table, then each text with its zero byte.
inline BeBytes msg_section_body(const std::vector<std::string>& texts) {
    BeBytes body;
    unsigned offset = 0;
    for (const std::string& t : texts) {
        body.u16(offset);
        offset += static_cast<unsigned>(t.size()) + 1;
    }
    for (const std::string& t : texts) body.text0(t);
    return body;
}

struct MsgSectionSpec {
    const char* id;  // two characters, or "" for the section without an id
    std::vector<std::string> texts;
};

// A message file holding the sections in order.
inline ObjWriter msg_file(const std::vector<MsgSectionSpec>& sections, unsigned version = kMsgVersion) {
    ObjWriter w;
    w.header(version, kMsgKind);
    for (const MsgSectionSpec& s : sections) {
        unsigned type = s.id[0] != '\0' ? static_cast<unsigned char>(s.id[0]) : 0;
        unsigned subtype = s.id[0] != '\0' ? static_cast<unsigned char>(s.id[1]) : 0;
        w.record(type, subtype, static_cast<unsigned>(s.texts.size()), msg_section_body(s.texts));
    }
    w.end();
    return w;
}

// Every test starts and ends with an empty table: no class, no override, no hook.
class MsgTableTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        for (int c = 0; c < 16; ++c) sm_msg_del(c);
        msg_overrides_clear();
        // The error label a loaded message file gave stays when its class is
        // removed: back to the label of no message file.
        msg_error_label_set(nullptr);
        tp_message_hook = nullptr;
    }
};

// The text of a message as a string, "(null)" for none.
inline std::string msg_text(int number) {
    const char* text = sm_msgfind(number);
    return text != nullptr ? text : "(null)";
}

}  // namespace ost_test
