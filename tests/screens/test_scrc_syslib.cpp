// The screens that the build compiles with scrc: the system library ostrun5.lib
// holds every screen the runtime opens itself, with the fields its code looks
// for, and the runtime's menu scripts; the sample application's library holds
// its two screens, and its Zel module compiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/lib8.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scrread.h"
#include "support/screenbuilder.h"
#include "zel/zelcompile.h"
#include "zel/zelrec.h"

using ost_test::ScreenPtr;

namespace {

// Reads a directory from the environment. An unset variable gives an empty string, because
// building a std::string from a null pointer is undefined. The tests append a path that starts
// with a slash, so with OST_BASE_DIR unset they look for /ostrun5.lib at the root.
std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An open library, closed at the end of the scope.
class Library {
public:
    // The lib8 registration comes before the open and runs again for each Library built. A failed
    // open does not throw: the error record is a local that is dropped here, and the only trace
    // left is a null lib_, so a test must assert open() before it asks for members.
    explicit Library(const std::string& path) {
        kv_lib8_register();
        KvLibError error{};
        lib_ = kv_lib_open_path(path.c_str(), 0, &error);
    }
    ~Library() {
        if (lib_ != nullptr) kv_lib_close(lib_);
    }
    // Copying is barred because the destructor closes lib_: two copies would close the same handle
    // twice.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool open() const { return lib_ != nullptr; }
    // Proves that a member exists by opening it and closing it again at once; its content is not
    // read, so a damaged member still counts as present.
    bool has(const std::string& member) const {
        KvFile* file = kv_lib_member_open(lib_, member.c_str(), 0, -1);
        if (file == nullptr) return false;
        kv_file_close(file, 0);
        return true;
    }
    // Loads a member as a screen record and hands it to the returned ScreenPtr. Null stands both
    // for a member that cannot be opened and for one that scr_file_load rejects with a nonzero
    // result, so callers test for null before using it. Field and group pointers looked up in the
    // screen are used only while this ScreenPtr lives.
    ScreenPtr screen(const std::string& member) const {
        KvFile* file = kv_lib_member_open(lib_, member.c_str(), 0, -1);
        if (file == nullptr) return nullptr;
        ScreenRecord* screen = nullptr;
        if (scr_file_load(file, &screen) != 0) return nullptr;
        return ScreenPtr(screen);
    }

private:
    KvLibrary* lib_ = nullptr;
};

// A field the runtime's code looks for: its name and widget type; an array
// when it needs more than one element.
struct NeededField {
    const char* name;
    int widget;
    // Compared for equality with element_count > 1, so false is a demand too: a field marked false
    // that has two elements fails the test.
    bool array;
};

// One row of expectations for a screen. An empty field list and a null last leave only two checks:
// that the screen loads and that it has at least least_elements elements.
struct SystemScreen {
    const char* member;
    int least_elements;   // fields read by number (the first field of "ixsyswi")
    std::vector<NeededField> fields;
    const char* last;   // the field that must carry the highest field numbers, or null
};

// Names and widget types are matched per screen, and the same name may differ between rows:
// dirlist is a list box in ixfilebx but a text field in ixdirbx. When runtime code starts to look
// up another field, its row here has to grow with it.
const SystemScreen kSystemScreens[] = {
    {"ixmessage", 1,
     {{"ok", WT_PUSH_BUTTON, false}, {"cancel", WT_PUSH_BUTTON, false}, {"message", WT_TEXT, true}},
     "message"},
    {"ixmsgbox", 1,
     {{"button1", WT_PUSH_BUTTON, false},
      {"button2", WT_PUSH_BUTTON, false},
      {"button3", WT_PUSH_BUTTON, false},
      {"button4", WT_PUSH_BUTTON, false},
      {"button5", WT_PUSH_BUTTON, false},
      {"message", WT_TEXT, true}},
     "message"},
    {"ixsyswi", 1, {}, nullptr},
    {"ixzoom", 1, {{"anchor", WT_TEXT, false}}, "anchor"},
    {"ixgfrmwi", 1, {{"sm_open_name", WT_TEXT, false}, {"sm_open_group", WT_TEXT, false}}, nullptr},
    {"ixoptmnu", 1, {{"optlist", WT_TEXT, true}}, nullptr},
    {"ixfilebx", 1,
     {{"wild", WT_TEXT, false},
      {"directory", WT_TEXT, false},
      {"dirlist", WT_LIST_BOX, true},
      {"filelist", WT_LIST_BOX, true},
      {"status1", WT_CHECK_BOX, false},
      {"status2", WT_CHECK_BOX, false}},
     nullptr},
    {"ixdirbx", 1, {{"directory", WT_TEXT, false}, {"dirlist", WT_TEXT, true}}, nullptr},
    {"ixviewhl", 0, {}, nullptr},
    {"dmcheng", 1, {{"eng_opt", WT_OPTION_MENU, false}, {"conn_slt", WT_TEXT, false}, {"savedengine", WT_TEXT, false}},
     nullptr},
    {"dmconn", 1,
     {{"eng_slt", WT_TEXT, false},
      {"conn_slt", WT_TEXT, false},
      {"conn_texts", WT_TEXT, true},
      {"conn_values", WT_TEXT, true},
      {"browse_button", WT_PUSH_BUTTON, false}},
     nullptr},
    {"dmconold", 1,
     {{"dbi_eng_name", WT_OPTION_MENU, false},
      {"connection_name", WT_TEXT, false},
      {"disconnection_name", WT_OPTION_MENU, false},
      {"all_connections_check", WT_CHECK_BOX, false},
      {"all_engines_check", WT_CHECK_BOX, false},
      {"dbi_con_text", WT_TEXT, true},
      {"dm_con_values", WT_TEXT, true},
      {"browse_button", WT_PUSH_BUTTON, false}},
     nullptr},
};

// Walks the table row by row. A missing screen or field ends the whole test, because the lines
// after it would dereference null, so later rows are not checked in that run. Wrong types and
// counts are only recorded and the walk goes on. The traces put the member and field name into
// each failure message.
TEST(SystemLibrary, HoldsTheScreensTheRuntimeOpensWithTheirFields) {
    Library lib(env_dir("OST_BASE_DIR") + "/ostrun5.lib");
    ASSERT_TRUE(lib.open());
    for (const SystemScreen& s : kSystemScreens) {
        SCOPED_TRACE(s.member);
        ScreenPtr screen = lib.screen(s.member);
        ASSERT_NE(screen, nullptr);
        EXPECT_GE(screen->element_count, s.least_elements);
        for (const NeededField& f : s.fields) {
            SCOPED_TRACE(f.name);
            FieldRecord* field = scr_field_by_name(f.name, screen.get());
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->widget_type, f.widget);
            EXPECT_EQ(field->element_count > 1, f.array);
        }
        if (s.last != nullptr) {
            FieldRecord* last = scr_field_by_name(s.last, screen.get());
            ASSERT_NE(last, nullptr);
            // The highest field number equals the number of elements on the screen. For example,
            // with five elements in all and a last field of three, that field's elements[2] must
            // carry number 5. A field placed after it in the numbering would break the equality.
            EXPECT_EQ(last->elements[last->element_count - 1].field_number, screen->element_count);
        }
    }
}

TEST(SystemLibrary, TheMessageTextArraysTakeNoInput) {
    Library lib(env_dir("OST_BASE_DIR") + "/ostrun5.lib");
    ASSERT_TRUE(lib.open());
    for (const char* member : {"ixmessage", "ixmsgbox"}) {
        SCOPED_TRACE(member);
        ScreenPtr screen = lib.screen(member);
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen->border_flags & SCR_BORDER, 0);
        FieldRecord* message = scr_field_by_name("message", screen.get());
        ASSERT_NE(message, nullptr);
        // Masking first means that every bit of PROT_ALL must be set, while other bits in protect
        // are left open.
        EXPECT_EQ(message->elements[0].protect & PROT_ALL, PROT_ALL);
        // The second element sits directly one line below the first, so the array runs downwards.
        // Reading elements[1] needs at least two elements, which the array mark for message in
        // kSystemScreens demands.
        EXPECT_EQ(message->elements[1].line, message->elements[0].line + 1);
    }
}

// The file and directory boxes select in their lists through groups, and the
// lists scroll through directories of any size.
TEST(SystemLibrary, TheFileBoxListsAreScrollingSelectionGroups) {
    Library lib(env_dir("OST_BASE_DIR") + "/ostrun5.lib");
    ASSERT_TRUE(lib.open());
    const struct {
        const char* member;
        const char* list;
        const char* group;
    } cases[] = {
        {"ixfilebx", "dirlist", "dirlistgrp"},
        {"ixfilebx", "filelist", "filelistgrp"},
        {"ixdirbx", "dirlist", "dirlistgrp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.list);
        ScreenPtr screen = lib.screen(c.member);
        ASSERT_NE(screen, nullptr);
        FieldRecord* list = scr_field_by_name(c.list, screen.get());
        ASSERT_NE(list, nullptr);
        GroupMembership* membership = grp_membership(list);
        ASSERT_NE(membership, nullptr);
        // Compares addresses, not names: the list must belong to the very group record that a
        // lookup by name finds in the same screen.
        EXPECT_EQ(membership->group, grp_find(c.group, screen.get()));
        EXPECT_NE(list->scroll, nullptr);
    }
}

// Entering the file box's file list by key puts the cursor on the file chosen
// there: the list's group names the box's group function as its entry.
TEST(SystemLibrary, TheFileBoxFileListGroupNamesItsEntryFunction) {
    Library lib(env_dir("OST_BASE_DIR") + "/ostrun5.lib");
    ASSERT_TRUE(lib.open());
    ScreenPtr screen = lib.screen("ixfilebx");
    ASSERT_NE(screen, nullptr);
    GroupRecord* group = grp_find("filelistgrp", screen.get());
    ASSERT_NE(group, nullptr);
    char entry[64];
    // The assertion has to stop the test when no text comes back, since entry is not initialised
    // and the comparison below would read whatever it holds.
    ASSERT_GT(edit_text(group->header.ext, GP_ATTR_ENTRY, entry, sizeof entry), 0);
    EXPECT_STREQ(entry, "fbx_file_grp");
}

// A double click on an entry of either list of the file box accepts it: the
// lists are list boxes whose double-click control string runs the box's
// double-click function.
TEST(SystemLibrary, TheFileBoxListsAcceptADoubleClick) {
    constexpr int kAttrDoubleClick = 101;
    Library lib(env_dir("OST_BASE_DIR") + "/ostrun5.lib");
    ASSERT_TRUE(lib.open());
    ScreenPtr screen = lib.screen("ixfilebx");
    ASSERT_NE(screen, nullptr);
    for (const char* list : {"dirlist", "filelist"}) {
        SCOPED_TRACE(list);
        FieldRecord* field = scr_field_by_name(list, screen.get());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->widget_type, WT_LIST_BOX);
        char control[64];
        ASSERT_GT(edit_text(field->header.ext, kAttrDoubleClick, control, sizeof control), 0);
        // The whole control string is compared, caret and parentheses included, so the function
        // name alone would not pass.
        EXPECT_STREQ(control, "^fbx_mdbl()");
    }
}

// The expected names come from the source directory, not from a table: a script x.txt must appear
// as member x. A new script is therefore covered without a change here, and each missing one is
// reported by name.
TEST(SystemLibrary, HoldsEveryMenuScriptOfTheRuntime) {
    Library lib(env_dir("OST_BASE_DIR") + "/ostrun5.lib");
    ASSERT_TRUE(lib.open());
    const std::filesystem::path sources = env_dir("OST_SOURCE_DIR") + "/data/menus";
    if (!std::filesystem::is_directory(sources)) GTEST_SKIP() << "the runtime has no menu scripts yet";
    for (const auto& entry : std::filesystem::directory_iterator(sources)) {
        // Files with another extension are passed over, and the iterator does not descend into
        // subdirectories.
        if (entry.path().extension() != ".txt") continue;
        const std::string name = entry.path().stem().string();
        EXPECT_TRUE(lib.has(name)) << name;
    }
}

TEST(SampleApplication, ItsLibraryHoldsBothScreensWithTheirFields) {
    Library lib(env_dir("OST_BINARY_DIR") + "/examples/sample.lib");
    ASSERT_TRUE(lib.open());
    ScreenPtr stock = lib.screen("stock");
    ASSERT_NE(stock, nullptr);
    for (const char* name : {"item", "descr", "qty", "status"}) {
        EXPECT_NE(scr_field_by_name(name, stock.get()), nullptr) << name;
    }
    const ElementRecord& item = scr_field_by_name("item", stock.get())->elements[0];
    // An exact match: an edit flag added to the item field fails here just as a missing one does.
    EXPECT_EQ(item.edit, EDIT_REQD | EDIT_CLRINP | EDIT_N_DIGIT);
    ScreenPtr list = lib.screen("stocklist");
    ASSERT_NE(list, nullptr);
    // The list: one scrolling array of 8 lines.
    FieldRecord* line = scr_field_by_name("line", list.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->element_count, 8);
    ASSERT_NE(line->scroll, nullptr);
    // The two counts differ on purpose: element_count is the 8 elements the field has on the
    // screen, while the scroll record allows up to 1000 entries behind them.
    EXPECT_EQ(line->scroll->maximum, 1000);
}

// Reads the lines of a text for the Zel compiler.
struct TextLines {
    std::istringstream in;
    // Hands over one line per call, without its newline. It returns -1 at the end of the text, 0
    // for an empty line, and otherwise the line's length. A length above room means nothing was
    // copied: a line of 120 characters with room for 80 returns 120, and the next call offers the
    // same line again.
    static int read(void* context, char* buffer, int room) {
        auto* self = static_cast<TextLines*>(context);
        // Noted before the read, so that a line that does not fit can be put back.
        const std::streampos at = self->in.tellg();
        std::string line;
        if (!std::getline(self->in, line)) return -1;
        const int length = static_cast<int>(line.size());
        if (length > room) {
            // Without this step back the line would be lost to the next call. It also works for a
            // last line without a newline, since seekg clears the end-of-file state first.
            self->in.seekg(at);
            return length;
        }
        // No terminating null is written; the returned length alone tells where the line ends.
        line.copy(buffer, line.size());
        return length;
    }
};

TEST(SampleApplication, ItsZelModuleCompiles) {
    std::ifstream file(env_dir("OST_SOURCE_DIR") + "/examples/sample.zel");
    ASSERT_TRUE(file);
    std::ostringstream text;
    text << file.rdbuf();
    // The reader passed to zel_compile holds only a pointer to this object, so it has to outlive
    // the call.
    TextLines lines{std::istringstream(text.str())};
    ZelProcedure* procedures = nullptr;
    int line = 0;
    char error[ZEL_COMPILE_ERROR_TEXT] = "";
    ASSERT_EQ(zel_compile(&procedures, &line, ZelLineReader{TextLines::read, &lines}, error), 0)
        << "line " << line << ": " << error;
    // The names are copied out of the linked list because the list is freed before the comparison;
    // a procedure without a header adds no name.
    std::vector<std::string> names;
    for (ZelProcedure* p = procedures; p != nullptr; p = p->next) {
        if (p->header != nullptr) names.emplace_back(p->header);
    }
    zel_procedures_free(procedures);
    // Order counts, and a header includes its parameter list, so adding, moving or renaming a
    // procedure or a parameter in sample.zel means changing this list too. The parentheses around
    // the vector keep the macro from splitting it at its commas.
    EXPECT_EQ(names, (std::vector<std::string>{
                          "stock_connect",
                          "sample_tables_check",
                          "orders_tables_make",
                          "orders_versions_add",
                          "stock_connection_probe",
                          "stock_datasource_connect",
                          "stock_table_probe",
                          "orders_tables_probe",
                          "orders_versions_probe",
                          "sample_quiet(statement, engine, context)",
                          "orders_open",
                          "orders_select",
                          "orders_save",
                          "orders_check(event)",
                          "order_lines_check(event)",
                          "orders_row_check(what)",
                          "orders_stale_say",
                          "orders_new",
                          "orders_close",
                          "orders_leave",
                          "orders_quit",
                          "stock_keep",
                          "stock_leave",
                          "stock_open(screen, mode)",
                          "stock_menus",
                          "stock_clear",
                          "stock_save",
                          "stock_store",
                          "stock_find",
                          "stock_delete",
                          "stock_remove",
                          "stock_list",
                          "list_close",
                          "list_down",
                          "stock_report_empty",
                          "stock_view_report",
                          "stock_print_report",
                          "stock_report"}));
}

}  // namespace
