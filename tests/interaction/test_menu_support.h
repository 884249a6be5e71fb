// Helpers of the menu tests: bytes of menu-script records, reading and
// writing scripts through memory files, a printable form of a script for
// comparisons, a recording control hook and a fixture that installs the menu
// manager and clears its state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "interaction/menufile.h"
#include "interaction/menumgr.h"
#include "pi/pihooks.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "support/objwriter.h"
#include "support/screenbuilder.h"

namespace menu_test {

struct ScriptDeleter {
    void operator()(MenuScript* script) const { mnu_script_free(script); }
};
using ScriptPtr = std::unique_ptr<MenuScript, ScriptDeleter>;

inline ScriptPtr new_script(const char* name = nullptr) { return ScriptPtr(mnu_script_new(name)); }

// A tagged string entry: {text length + 3, tag, text, 0}.
inline std::vector<uint8_t> str_entry(int tag, std::string_view text) {
    return ost_test::BeBytes().u8(static_cast<unsigned>(text.size() + 3)).u8(static_cast<unsigned>(tag)).text0(text);
}

// The data of a menu record: flags, entries, the closing 0 byte.
inline std::vector<uint8_t> menu_data(unsigned flags, const std::vector<std::vector<uint8_t>>& entries) {
    ost_test::BeBytes b;
    b.u16(flags);
    for (const auto& e : entries) b.bytes(e);
    b.u8(0);
    return b.data();
}

// One item: type, mnemonic, accelerator, flags, entries, the closing 0 byte.
inline std::vector<uint8_t> item_data(int type, int mnemonic, int accel, unsigned flags,
                                      const std::vector<std::vector<uint8_t>>& entries = {}) {
    ost_test::BeBytes b;
    b.s16(type).s16(mnemonic).s16(accel).u16(flags);
    for (const auto& e : entries) b.bytes(e);
    b.u8(0);
    return b.data();
}

inline std::vector<uint8_t> concat(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The records of the layout example in menufile.h, byte for byte: the menu "file" titled
// "File" with flags 0x1900, and its action item "open".
inline const std::vector<uint8_t> kExampleMenu = {
    0x01, 0x00, 0x00, 0x17, 0x00, 0x00, 0x19, 0x00, 0x07, 0x01, 0x66, 0x69,
    0x6C, 0x65, 0x00, 0x07, 0x02, 0x46, 0x69, 0x6C, 0x65, 0x00, 0x00};
inline const std::vector<uint8_t> kExampleItems = {
    0x02, 0x00, 0x00, 0x29, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x19, 0x00,
    0x07, 0x01, 0x6F, 0x70, 0x65, 0x6E, 0x00, 0x07, 0x06, 0x4F, 0x70, 0x65, 0x6E, 0x00,
    0x08, 0x07, 0x5E, 0x6F, 0x70, 0x65, 0x6E, 0x00, 0x04, 0x0F, 0x00, 0x05, 0x00};

inline std::vector<uint8_t> example_file(unsigned version = MNF_VERSION_MIN) {
    ost_test::ObjWriter w;
    w.header(version, OBJ_MENU).raw(kExampleMenu).raw(kExampleItems).end();
    return w.bytes();
}

// Reads a script from bytes: the reader's result and the script.
struct ReadResult {
    int result;
    ScriptPtr script;
};
inline ReadResult read_bytes(const std::vector<uint8_t>& bytes) {
    ReadResult r{MNF_E_HEADER, new_script("test")};
    KvFile* file = kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
    if (file == nullptr) return r;
    r.result = mnf_read(file, r.script.get());
    kv_file_close(file, 0);
    return r;
}

// Writes a script into a memory file and returns the bytes (empty on failure).
inline std::vector<uint8_t> write_bytes(const MenuScript* script, int* result = nullptr) {
    std::vector<uint8_t> bytes;
    KvFile* file = kv_memfile_new();
    const int rc = mnf_write(file, script);
    if (result != nullptr) *result = rc;
    if (rc == MNF_OK) {
        const long size = kv_file_size(file);
        bytes.resize(static_cast<size_t>(size));
        kv_file_seek(file, 0, 0);
        if (size > 0 && kv_file_read(file, bytes.data(), size) != size) bytes.clear();
    }
    kv_file_close(file, 1);
    return bytes;
}

inline std::string show(const char* text) {
    return text == nullptr ? "-" : std::string("\"").append(text).append("\"");
}

// Every field of a script that the file keeps, one line per menu and item, and
// the submenu each item resolved to.
inline std::string describe(const MenuScript* script) {
    std::string out;
    for (const MenuDef* m = script->menus; m != nullptr; m = m->next) {
        out += "menu " + show(m->name) + " flags=" + std::to_string(m->flags) + " title=" + show(m->title) +
               " help=" + show(m->help_tag) + " entry=" + show(m->entry_fnc) + " exit=" + show(m->exit_fnc) +
               " ext=" + show(m->ext_help_tag) + " items=" + std::to_string(m->item_count) + "\n";
        for (const MenuItemDef* i = m->items; i != nullptr; i = i->next) {
            out += "  item " + show(i->name) + " type=" + std::to_string(i->type) +
                   " mn=" + std::to_string(i->mnemonic) + " accel=" + std::to_string(i->accel) +
                   " flags=" + std::to_string(i->flags) + " order=" + std::to_string(i->order) +
                   " label=" + show(i->label) + " control=" + show(i->control) + " sub=" + show(i->submenu_name) +
                   "->" + (i->submenu != nullptr ? show(i->submenu->name) : "none") + " stat=" + show(i->status_text) +
                   " help=" + show(i->help_tag) + " memo=" + show(i->memo) + " tm=" + show(i->tm_class) +
                   " pix=" + show(i->act_pixmap) + show(i->inact_pixmap) + show(i->arm_pixmap) + show(i->hot_pixmap) +
                   " tip=" + show(i->tool_tip) + " ext=" + show(i->ext_help_tag) + " button=" + show(i->button_label) +
                   " toolbar=" + show(i->toolbar_name) + "\n";
        }
    }
    return out;
}

// A control hook that records the menu notifications.
struct Notice {
    int operation;
    int value;
    MenuDef* menu;
    MenuItemDef* item;
    bool operator==(const Notice&) const = default;
};
inline std::vector<Notice>& notices() {
    static std::vector<Notice> list;
    return list;
}
inline int recording_control_hook(int operation, int value, void* data) {
    auto* n = static_cast<MenuNotice*>(data);
    notices().push_back({operation, value, n != nullptr ? n->menu : nullptr, n != nullptr ? n->item : nullptr});
    return 0;
}

// Installs the menu manager; afterwards every script, scope and hook is cleared.
class MenuManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mnu_reset();
        mnu_hook_set(mnu_manager);
        notices().clear();
    }
    void TearDown() override {
        scr_window_stack().current = nullptr;
        screen_.reset();
        mnu_reset();
        mnu_hook_set(nullptr);
        xi_set_control_hook(nullptr);
        notices().clear();
    }

    // Makes a screen with two fields current; with `on_field` the first
    // field is the current one.
    ScreenRecord* open_screen(bool on_field) {
        ost_test::ScreenBuilder b("form", 10, 40);
        b.field("first", 1, 1, 8).field("second", 2, 1, 8);
        screen_ = b.build();
        ScreenRecord* s = screen_.get();
        s->current_element = on_field ? s->elements[0] : nullptr;
        scr_window_stack().current = s;
        return s;
    }

    // The current screen goes away (its menu holders with it).
    void close_screen() {
        scr_window_stack().current = nullptr;
        screen_.reset();
    }

    ost_test::ScreenPtr screen_;
};

}  // namespace menu_test
