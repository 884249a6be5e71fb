// Shared helpers of the report output tests: golden files and output items.
//
// Setting RW_GOLDEN_UPDATE=1 writes the outputs as the new golden files, for
// reviewing with git diff after a deliberate change.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "report/rwdevice.h"
#include "report/rwpage.h"
#include "report/rwservice.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

namespace rw_test {

inline std::string golden_path(const std::string& name) {
    const char* dir = std::getenv("OST_SOURCE_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/tests/fixtures/report/" + name;
}

// Compares output with the golden file tests/fixtures/report/<name>.
inline void expect_golden(const std::string& name, const std::vector<uint8_t>& got) {
    const std::string path = golden_path(name);
    const char* update = std::getenv("RW_GOLDEN_UPDATE");
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(got.data(), 1, got.size(), f);
        std::fclose(f);
    }
    const std::vector<uint8_t> want = ost_test::read_file(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), std::string(want.begin(), want.end())) << "golden file " << path;
}

// A text item one line high in cells of 144 by 240 twips; width -1 makes
// it as wide as its text.
inline OutputItem text_item(const char* text, int x, int flags, const char* font = nullptr, int width = -1) {
    auto* run = static_cast<TextRun*>(rw_alloc(sizeof(TextRun)));
    run->text = rw_strndup(text, -1);
    run->font_name = font != nullptr ? rw_strndup(font, -1) : nullptr;
    run->flags = flags;
    run->size = 240;
    OutputItem item{};
    item.flags = RW_ITEM_TEXT;
    item.x = x;
    item.length = static_cast<int>(std::strlen(text));
    item.width = width >= 0 ? width : item.length * 100;
    item.height = 100;
    item.hscale = 144;
    item.vscale = 240;
    item.payload = run;
    return item;
}

inline OutputItem box_item(int kind, int x, int width) {
    auto* box = static_cast<RwBox*>(rw_alloc(sizeof(RwBox)));
    box->kind = kind;
    box->style = 2;
    OutputItem item{};
    item.flags = RW_ITEM_BOX;
    item.x = x;
    item.width = width;
    item.height = 100;
    item.hscale = 144;
    item.vscale = 240;
    item.payload = box;
    return item;
}

// Outputs the item at the device's position and frees its payload.
inline void emit(RwHandle device, OutputItem item) {
    EXPECT_EQ(rw_device_emit_item(device, &item, nullptr), 0);
    rw_item_free(&item);
}

// The end of a band as the output stream makes it: the position moves down,
// then the driver ends the band.
inline void end_band(RwHandle device, int position) {
    RwDevice* d = rw_device_get(device);
    rw_device_set_position(device, 0, position, nullptr);
    EXPECT_EQ(d->entry(device, RW_DRV_END_BAND, &d->page), 0);
}

// Captures the messages shown while it lives.
class MessageCapture {
public:
    MessageCapture() : saved_(msg_set_intercept(capture)) { sink() = &shown_; }
    ~MessageCapture() {
        msg_set_intercept(saved_);
        sink() = nullptr;
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;
    // The messages that contain the text.
    int count(const char* text) const {
        int n = 0;
        for (const std::string& m : shown_) n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool said(const char* text) const { return count(text) > 0; }
    const std::vector<std::string>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

private:
    static std::vector<std::string>*& sink() {
        static std::vector<std::string>* shown = nullptr;
        return shown;
    }
    static int capture(const char* text, int) {
        if (sink() != nullptr) sink()->push_back(text != nullptr ? text : "");
        return 1;
    }
    std::vector<std::string> shown_;
    MsgInterceptHook saved_;
};

// Temporary files go to the directory named by TMP while the test runs.
class TempFolder {
public:
    const ost_test::TempDir& dir() const { return dir_; }

private:
    ost_test::TempDir dir_;
    ost_test::ScopedEnv tmp_{"TMP", dir_.path()};
};

}  // namespace rw_test
