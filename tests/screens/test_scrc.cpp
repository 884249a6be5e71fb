// The screen compiler scrc: a screen described in a source reads back with the
// fields, texts, boxes, attributes and control strings described, is written
// byte for byte as the runtime's own writer writes the same screen, and bad
// source lines are reported with their file and line while nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "interaction/grid.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/splitter.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// The result of one run: status is the tool's exit code, or -1 if there is none; errors is what it
// wrote to its error output; output is the path the screen was to be written to, set whether or
// not a file is there.
struct ToolRun {
    int status = -1;
    std::string errors;
    std::string output;
};

// Writes the source into dir as source.txt and runs the tool on it through the shell, with its
// error output sent to errors.txt. The file names are fixed, so two runs at once need two
// directories, and after a second run in the same directory an out.scr of the first may still lie
// there.
ToolRun run_scrc(const TempDir& dir, const std::string& source) {
    ToolRun run;
    const std::string source_path = dir.write("source.txt", source);
    run.output = dir.file("out.scr");
    const std::string errors_path = dir.file("errors.txt");
    const char* binary_dir = std::getenv("OST_BINARY_DIR");
    const std::string command = "'" + std::string(binary_dir != nullptr ? binary_dir : "") + "/tools/scrc' -o '" +
                                run.output + "' '" + source_path + "' 2>'" + errors_path + "'";
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not the exit code, so the code has to be unpacked; a status
    // that does not come from an exit becomes -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes bytes = ost_test::read_file(errors_path);
    run.errors.assign(bytes.begin(), bytes.end());
    return run;
}

// Reads a compiled screen through the runtime's own file loader, so the tests check what a program
// would get. A file that cannot be opened and one the loader refuses both give a null pointer,
// which callers must test before using the screen.
ScreenPtr load(const std::string& path) {
    KvFile* file = kv_disk_open(path.c_str(), 0);
    if (file == nullptr) return nullptr;
    ScreenRecord* screen = nullptr;
    if (scr_file_load(file, &screen) != 0) return nullptr;
    return ScreenPtr(screen);
}

// Fetches the text stored under a code in an object's attribute list. The buffer starts empty, so
// it is a valid string even if edit_text writes nothing.
std::string text_of(ScreenObject& object, int code) {
    char buffer[256] = "";
    edit_text(object.ext, code, buffer, sizeof buffer);
    return buffer;
}

// Looks a field up by name and returns its first element, which for an array is the first
// occurrence. A reference cannot be null, so an unknown name throws, and googletest turns the
// exception into a failure of that test. A found field must have at least one element.
const ElementRecord& first_element(const ScreenRecord* screen, const char* name) {
    FieldRecord* field = scr_field_by_name(name, screen);
    if (field == nullptr) throw std::runtime_error(std::string("no field ") + name);
    return field->elements[0];
}

// A field name of - leaves the field unnamed, a # starts a comment on a line of its own or after a
// property, and a property line applies to the statement above it. Elements are numbered in source
// order: customer is 1, the three of qty are 2 to 4, the unnamed field is 5 and ok is 6.
const char* const kOrderSource =
    "# An order form\n"
    "screen 12 50\n"
    "border 2\n"
    "title \"Orders\"\n"
    "screen_entry ord_enter\n"
    "screen_exit ord_leave\n"
    "zel \"proc ord_enter\"\n"
    "zel \"return 0\"\n"
    "label 1 2 \"Customer:\" REVERSE|BLUE\n"
    "field customer 1 12 20\n"
    "  required\n"
    "  edit alpha\n"
    "  upper\n"
    "  validation chk_cust   # a Zel procedure\n"
    "  status_text \"Who orders\"\n"
    "field qty 3 12 4\n"
    "  edit digits\n"
    "  range 1 500\n"
    "  occurrences 3 1 0\n"
    "  right_justify\n"
    "  entry qty_in\n"
    "  exit qty_out\n"
    "field - 7 12 10\n"
    "  protect entry tab\n"
    "  attribute HILIGHT\n"
    "field ok 9 2 6\n"
    "  widget push_button\n"
    "  key XMIT\n"
    "box 1 1 10 48\n"
    "  attr 58 \"the frame\"\n"
    "label 8 30 \"dark\" BLACK|B_WHITE\n";

TEST(ScreenCompiler, FieldsAndAttributesReadBackAsDescribed) {
    TempDir dir;
    const ToolRun run = run_scrc(dir, kOrderSource);
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);

    EXPECT_EQ(screen->lines, 12);
    EXPECT_EQ(screen->columns, 50);
    EXPECT_EQ(screen->border_flags, SCR_BORDER | 2);
    EXPECT_EQ(text_of(screen->header, 36), "Orders");
    // What a code means depends on the object that carries it: on the screen 37 is the entry
    // function and 7 the exit function, while on the fields below 37 is the entry function, 50 the
    // exit function and 7 the validation.
    EXPECT_EQ(text_of(screen->header, 37), "ord_enter");
    EXPECT_EQ(text_of(screen->header, 7), "ord_leave");
    EXPECT_EQ(text_of(screen->header, 40), "proc ord_enter");
    // Elements are counted, not fields: 1 for customer, 3 for qty, 1 for the unnamed field and 1
    // for ok make 6, though there are four field statements.
    EXPECT_EQ(screen->element_count, 6);

    const ElementRecord& customer = first_element(screen.get(), "customer");
    EXPECT_EQ(customer.line, 1);
    EXPECT_EQ(customer.column, 12);
    EXPECT_EQ(customer.field->length, 20);
    EXPECT_EQ(customer.field_number, 1);
    EXPECT_EQ(customer.display_attribute, static_cast<uint32_t>(WHITE));
    EXPECT_EQ(customer.edit, EDIT_REQD | EDIT_N_ALPHA);
    EXPECT_EQ(customer.input, INPUT_UPPER);
    EXPECT_EQ(text_of(customer.field->header, 7), "chk_cust");
    EXPECT_EQ(text_of(customer.field->header, 6), "Who orders");

    const ElementRecord& qty = first_element(screen.get(), "qty");
    EXPECT_EQ(qty.field->element_count, 3);
    EXPECT_EQ(qty.field->elements[2].line, 5);
    EXPECT_EQ(qty.field->elements[2].field_number, 4);
    EXPECT_EQ(qty.edit, EDIT_N_DIGIT);
    // right_justify is kept among the protection bits, so it is looked for there and not in edit
    // or input.
    EXPECT_EQ(qty.protect, PROT_RTJUST);
    EXPECT_EQ(text_of(qty.field->header, 2), "1");
    EXPECT_EQ(text_of(qty.field->header, 3), "500");
    EXPECT_EQ(text_of(qty.field->header, 37), "qty_in");
    EXPECT_EQ(text_of(qty.field->header, 50), "qty_out");

    const ElementRecord* unnamed = scr_element_of(screen.get(), 5);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->protect, PROT_EPROTECT | PROT_TPROTECT);
    // An attribute that names no foreground colour is white on the terminal's
    // black, not black (colour 0) on black.
    EXPECT_EQ(unnamed->display_attribute, static_cast<uint32_t>(HILIGHT | WHITE));
    // An unnamed field has no name entry at all, which is different from an entry with an empty
    // text.
    EXPECT_EQ(edit_find(unnamed->field->header.ext, EDIT_CODE_NAME), nullptr);

    const ElementRecord& ok = first_element(screen.get(), "ok");
    EXPECT_EQ(ok.field->widget_type, WT_PUSH_BUTTON);
    const uint8_t* key = edit_find(ok.field->header.ext, 39);
    ASSERT_NE(key, nullptr);
    // The first byte is checked before bytes 2 and 3 are read, as it tells that the entry is long
    // enough; the key is a 16-bit number with the high byte first.
    ASSERT_EQ(key[0], 4);
    EXPECT_EQ(key[2] << 8 | key[3], XMIT);

    ASSERT_NE(screen->texts, nullptr);
    EXPECT_STREQ(screen->texts->text, "Customer:");
    // 17 is the value of REVERSE|BLUE as named in the source. Labels are linked in source order,
    // so the next one is "dark".
    EXPECT_EQ(screen->texts->attribute, 17u);
    ASSERT_NE(screen->texts->next, nullptr);
    EXPECT_EQ(screen->texts->next->attribute, static_cast<uint32_t>(BLACK | B_WHITE));  // a colour named, kept
    ASSERT_NE(screen->boxes, nullptr);
    EXPECT_EQ(screen->boxes->bottom, 10);
    EXPECT_EQ(screen->boxes->right, 48);
    EXPECT_EQ(screen->boxes->attribute, static_cast<uint32_t>(WHITE));
    EXPECT_EQ(text_of(screen->boxes->header, 58), "the frame");
}

TEST(ScreenCompiler, WritesWhatTheRuntimeWriterWritesForTheSameScreen) {
    TempDir dir;
    const ToolRun run = run_scrc(dir,
                                 "screen 10 60\n"
                                 "border\n"
                                 "title \"Message\"\n"
                                 "field ok 8 2 8\n"
                                 "  widget push_button\n"
                                 "field message 1 2 50\n"
                                 "  occurrences 5\n"
                                 "  protect\n"
                                 "label 7 2 \"Note\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // Spells out what the source leaves to defaults: a bare border matches border(7, true), a bare
    // protect sets PROT_ALL, and fields and labels without an attribute are WHITE. ok stays before
    // message although it lies lower on the screen, since the file keeps the order of the source.
    const Bytes expected = ScreenBuilder("", 10, 60)
                               .border(7, true)
                               .attr(36, "Message")
                               .field("ok", 8, 2, 8).widget(WT_PUSH_BUTTON).attribute(WHITE)
                               .field("message", 1, 2, 50).array(5).protect(PROT_ALL).attribute(WHITE)
                               .label(7, 2, "Note", WHITE)
                               .bytes();
    EXPECT_EQ(ost_test::read_file(run.output), expected);
}

// Table views, links and transaction-manager properties are written as the
// test builder writes them: the view's members by field number (counting
// elements), each property an add-in list item with the property's TM code.
TEST(ScreenCompiler, TableViewsLinksAndTmPropertiesAreWrittenAsTheBuilderWritesThem) {
    TempDir dir;
    // A tm line applies to the object described just before it, so the same word serves the
    // screen, a field, a link and a table view. primary_key is given twice for one view, and both
    // values have to be kept in that order.
    const ToolRun run = run_scrc(dir,
                                 "screen 20 60\n"
                                 "tm root cust\n"
                                 "field cust_id 1 10 8\n"
                                 "  tm column_name cust_id\n"
                                 "  tm use_in_where Y\n"
                                 "field order_id 4 10 6\n"
                                 "  occurrences 5\n"
                                 "  tm column_name order_id\n"
                                 "field qty 4 20 4\n"
                                 "  occurrences 5\n"
                                 "link l1 18 1\n"
                                 "  tm parent cust\n"
                                 "  tm child ord\n"
                                 "  tm relations \"cust_id cust_id join\"\n"
                                 "table_view cust cust_id\n"
                                 "  tm table customers\n"
                                 "  tm primary_key cust_id\n"
                                 "  tm primary_key region\n"
                                 "table_view ord order_id qty\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // TM codes: root 135, column_name 30, use_in_where 185, parent 120,
    // child 5, relations 125, table 155, primary_key 110.
    ScreenBuilder b("", 20, 60);
    b.screen_tm(135, "cust");
    b.field("cust_id", 1, 10, 8).attribute(WHITE).tm(30, "cust_id").tm(185, "Y");
    b.field("order_id", 4, 10, 6).array(5).attribute(WHITE).tm(30, "order_id");
    b.field("qty", 4, 20, 4).array(5).attribute(WHITE);
    b.link("l1", 18, 1).attribute(WHITE).tm(120, "cust").tm(5, "ord").tm(125, "cust_id cust_id join");
    b.table_view("cust", {1}).tm(155, "customers").tm(110, "cust_id").tm(110, "region");
    // The numbers are those of first elements: cust_id is 1 and the five elements of order_id take
    // 2 to 6, so qty begins at 7 and the view lists 2 and 7.
    b.table_view("ord", {2, 7});
    EXPECT_EQ(ost_test::read_file(run.output), b.bytes());
}

// A grid whose members are arrays is written as the runtime's builder writes
// the same grid: the box with its grid item, the member columns after its flag
// word, and the columns' elements one a grid row. It reads back as a grid of
// those columns with the rows and settings described.
TEST(ScreenCompiler, GridsOfArraysAreWrittenAsTheBuilderWritesThem) {
    TempDir dir;
    const ToolRun run = run_scrc(dir,
                                 "screen 20 60\n"
                                 "field cust 1 10 8\n"
                                 "field order_id 4 2 6\n"
                                 "  occurrences 8\n"
                                 "field item 4 12 6\n"
                                 "  occurrences 8\n"
                                 "field qty 4 22 6\n"
                                 "  occurrences 8\n"
                                 "grid lines 3 1 13 40\n"
                                 "  columns order_id item qty\n"
                                 "  maximum 100\n"
                                 "  column_titles texts\n"
                                 "  column_separators\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenBuilder b("", 20, 60);
    b.field("cust", 1, 10, 8).attribute(WHITE);
    // The source gives these arrays no widget, yet they are expected with widget type 2: being a
    // column of a grid changes the field, while cust, which is in no grid, is left at the
    // builder's default.
    b.field("order_id", 4, 2, 6).array(8).widget(2).attribute(WHITE);
    b.field("item", 4, 12, 6).array(8).widget(2).attribute(WHITE);
    b.field("qty", 4, 22, 6).array(8).widget(2).attribute(WHITE);
    ScreenBuilder::GridSettings settings;
    // rows is the element count of the columns and step is one less, 8 - 1 = 7. width is what lies
    // between the sides of the box, 40 - 1 - 1 = 38. The source states none of these three
    // directly.
    settings.rows = 8;
    settings.step = 7;
    settings.width = 38;
    settings.maximum = 100;
    settings.column_titles = 3;
    settings.column_separators = 1;
    // A column is given by the number of its first element: cust takes 1, order_id 2 to 9, item 10
    // to 17 and qty 18 to 25, hence 2, 10 and 18.
    b.grid(3, 1, 13, 40, WHITE).attr(1, "lines").grid_settings(settings).grid_columns({2, 10, 18});
    EXPECT_EQ(ost_test::read_file(run.output), b.bytes());

    // The grid hooks go in first, so that they are in place when the load reads the box with its
    // grid item.
    gw_hooks_install();
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);
    GridRecord* grid = nullptr;
    for (BoxObject* box = screen->boxes; box != nullptr && grid == nullptr; box = box->next) grid = gw_record(box);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(gw_column_count(grid), 3);
    const char* names[] = {"order_id", "item", "qty"};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        FieldRecord* column = gw_column_field(grid, n);
        ASSERT_NE(column, nullptr);
        // The pointers are compared: a column has to be the screen's own field record, not another
        // one with the same name.
        EXPECT_EQ(column, scr_field_by_name(names[n - 1], screen.get()));
        EXPECT_EQ(column->element_count, 8);
    }
    EXPECT_EQ(gw_grid_rows(grid), 8);
    EXPECT_EQ(grid->maximum, 100);
    EXPECT_EQ(gw_column_titles(grid), 3);
    EXPECT_EQ(grid->column_separators, 1);
}

// A grid's pixel size becomes the add-in attributes of its pixel width (39)
// and height (40); a side given as 0 is left out, to be fitted.
TEST(ScreenCompiler, AGridsPixelSizeIsWrittenAsItsPixelAttributes) {
    struct Case {
        const char* size;
        std::vector<std::pair<int, const char*>> attributes;
    };
    const Case cases[] = {
        {"0 183", {{40, "183"}}},
        {"240 0", {{39, "240"}}},
        {"240 183", {{39, "240"}, {40, "183"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const ToolRun run = run_scrc(dir, std::string("screen 20 60\n"
                                                      "field a 4 2 6\n"
                                                      "  occurrences 8\n"
                                                      "grid lines 3 1 13 40\n"
                                                      "  columns a\n"
                                                      "  pixel_size ") +
                                              c.size + "\n");
        ASSERT_EQ(run.status, 0) << run.errors;
        ScreenBuilder b("", 20, 60);
        b.field("a", 4, 2, 6).array(8).widget(2).attribute(WHITE);
        ScreenBuilder::GridSettings settings;
        settings.rows = 8;
        settings.step = 7;
        settings.width = 38;
        b.grid(3, 1, 13, 40, WHITE).attr(1, "lines");
        // The sub-code is the first character of the attribute's text and the digits follow it, so
        // a height of 183 is the character with code 40 followed by "183". A side of 0 has no pair
        // in the table and so no attribute.
        for (const auto& [sub_code, pixels] : c.attributes)
            b.attr(ED_ADDIN_ATTR, std::string(1, static_cast<char>(sub_code)) + pixels);
        b.grid_settings(settings).grid_columns({2});
        EXPECT_EQ(ost_test::read_file(run.output), b.bytes());
    }
}

// Selection groups read back with their names, selection modes and members;
// the first group's members come after a field of three elements, so their
// numbers count elements.
TEST(ScreenCompiler, SelectionGroups) {
    TempDir dir;
    // lines takes the element numbers 1 to 3, which makes a number 4 and b number 5; list takes 6
    // to 10 and c is 11. Members numbered by field instead of by element would point at the wrong
    // ones.
    const ToolRun run = run_scrc(dir,
                                 "screen 20 40\n"
                                 "field lines 1 1 8\n  occurrences 3\n"
                                 "field a 5 1 8\n  widget radio_button\n"
                                 "field b 6 1 8\n  widget radio_button\n"
                                 "field list 8 1 8\n  occurrences 5\n"
                                 "field c 14 1 8\n  widget check_box\n"
                                 "group pick a b\n  selection exactly_one\n"
                                 "group listgrp list\n  selection at_most_one\n  attr 58 \"files\"\n"
                                 "group - c\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);
    // group is null where the source gives - as the name; members counts fields, so list with its
    // five elements is one member.
    struct Case {
        const char* member;
        const char* group;
        uint8_t flags;
        int members;
    };
    // exactly_one sets GP_SINGLE, at_most_one adds GP_ZERO_OR_ONE, and a group without a selection
    // line has neither bit.
    const Case cases[] = {
        {"a", "pick", GP_SINGLE, 2},
        {"b", "pick", GP_SINGLE, 2},
        {"list", "listgrp", GP_SINGLE | GP_ZERO_OR_ONE, 1},
        {"c", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        GroupMembership* membership = grp_membership(first_element(screen.get(), c.member).field);
        ASSERT_NE(membership, nullptr);
        const GroupRecord* group = membership->group;
        if (c.group != nullptr) {
            // Comparing with the record found by name shows that a and b share one group instead
            // of having two alike.
            EXPECT_EQ(group, grp_find(c.group, screen.get()));
        } else {
            EXPECT_EQ(grp_name(group), nullptr);
        }
        EXPECT_EQ(group->flags & GP_FILE_MASK, c.flags);
        EXPECT_EQ(group->member_count, c.members);
    }
    EXPECT_EQ(grp_membership(first_element(screen.get(), "lines").field), nullptr);
    EXPECT_EQ(text_of(grp_find("listgrp", screen.get())->header, 58), "files");
}

TEST(ScreenCompiler, ScrollingArrays) {
    TempDir dir;
    // Either maximum or step is enough to make an array scroll: free gives no step, paged gives no
    // maximum, and plain gives neither.
    const ToolRun run = run_scrc(dir,
                                 "screen 20 40\n"
                                 "field list 1 1 8\n  occurrences 5\n  maximum 100\n  step 4\n  circular\n"
                                 "field free 8 1 8\n  occurrences 3\n  maximum unlimited\n"
                                 "field paged 12 1 8\n  occurrences 3\n  step 2\n"
                                 "field plain 16 1 8\n  occurrences 3\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);
    struct Case {
        const char* field;
        bool scrolls;
        int maximum, step;
        bool circular;
    };
    // What the source leaves out is filled in: free gets a step of 2, one less than its 3
    // occurrences, and paged gets an unlimited maximum. plain has no scroll record, so the numbers
    // in its row are not compared.
    const Case cases[] = {
        {"list", true, 100, 4, true},
        {"free", true, SCRL_UNLIMITED, 2, false},
        {"paged", true, SCRL_UNLIMITED, 2, false},
        {"plain", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const ScrollArray* array = first_element(screen.get(), c.field).field->scroll;
        ASSERT_EQ(array != nullptr, c.scrolls);
        if (array == nullptr) continue;
        EXPECT_EQ(array->maximum, c.maximum);
        EXPECT_EQ(array->step, c.step);
        EXPECT_EQ((array->flags & SCRL_CIRCULAR) != 0, c.circular);
    }
}

// One field per property; each row says what the property leaves in the
// field's element bytes and widget.
struct PropertyCase {
    // The name ties the row to the source, where the fields stand in another order.
    const char* field;
    uint8_t edit, input, protect;
    int widget;
    uint16_t hidden_bits;
};
// Some rows rest on more than one property. lower is given upper and then lower, and the later one
// replaces the first; replaced has edit digits and clear_on_input, which add up. hidden alone sets
// WIDGET_HIDDEN, while "hidden inactive" sets the whole mask. A bare protect means PROT_ALL; with
// words after it, the bits they name.
const PropertyCase kPropertyCases[] = {
    {"plain", 0, 0, 0, WT_TEXT, 0},
    {"yesno", EDIT_N_YES_NO, 0, 0, WT_TEXT, 0},
    {"numeric", EDIT_N_NUMERIC, 0, 0, WT_TEXT, 0},
    {"alphanum", EDIT_N_ALPHNUM | EDIT_REQD, 0, 0, WT_TEXT, 0},
    {"lower", 0, INPUT_LOWER, 0, WT_TEXT, 0},
    {"allprot", 0, 0, PROT_ALL, WT_TEXT, 0},
    {"clearval", 0, 0, PROT_CPROTECT | PROT_VPROTECT, WT_TEXT, 0},
    {"hidden", 0, 0, 0, WT_TEXT, WIDGET_HIDDEN},
    {"inactive", 0, 0, 0, WT_TEXT, WIDGET_HIDDEN_MASK},
    {"check", 0, 0, 0, WT_CHECK_BOX, 0},
    {"radio", 0, 0, 0, WT_RADIO_BUTTON, 0},
    {"combo", 0, 0, 0, WT_COMBO_BOX, 0},
    {"replaced", EDIT_N_DIGIT | EDIT_CLRINP, 0, 0, WT_TEXT, 0},
};

TEST(ScreenCompiler, EachFieldPropertySetsItsBits) {
    TempDir dir;
    // plain has no properties and comes right after a field that has two, so anything carried over
    // from one field to the next would show in its row.
    const ToolRun run = run_scrc(dir,
                                 "screen 14 40\n"
                                 "field replaced 12 0 5\n  edit digits\n  clear_on_input\n"
                                 "field plain 0 0 5\n"
                                 "field yesno 1 0 5\n  edit yesno\n"
                                 "field numeric 2 0 5\n  edit numeric\n"
                                 "field alphanum 3 0 5\n  edit alphanum\n  required\n"
                                 "field lower 4 0 5\n  upper\n  lower\n"
                                 "field allprot 5 0 5\n  protect\n"
                                 "field clearval 6 0 5\n  protect clear validation\n"
                                 "field hidden 7 0 5\n  hidden\n"
                                 "field inactive 8 0 5\n  hidden inactive\n"
                                 "field check 9 0 5\n  widget check_box\n"
                                 "field radio 10 0 5\n  widget radio_button\n"
                                 "field combo 11 0 5\n  widget combo_box\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);
    for (const PropertyCase& c : kPropertyCases) {
        SCOPED_TRACE(c.field);
        const ElementRecord& e = first_element(screen.get(), c.field);
        EXPECT_EQ(e.edit, c.edit);
        EXPECT_EQ(e.input, c.input);
        EXPECT_EQ(e.protect, c.protect);
        EXPECT_EQ(e.field->widget_type, c.widget);
        EXPECT_EQ(e.field->widget_flags & WIDGET_HIDDEN_MASK, c.hidden_bits);
    }
}

// A null edit: the default one (a record too short for a text), a text of
// its own, or none.
TEST(ScreenCompiler, NullEditsAreStoredForTheRuntimeToRead) {
    struct Case {
        const char* field;
        bool has;
        const char* text;
    };
    const Case cases[] = {{"plain", false, ""}, {"default", true, ""}, {"own", true, "none"}};
    TempDir dir;
    const ToolRun run = run_scrc(dir,
                                 "screen 5 40\n"
                                 "field plain 0 0 5\n"
                                 "field default 1 0 5\n  null_edit\n"
                                 "field own 2 0 5\n  null_edit \"none\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        NullEdit edit{};
        ASSERT_EQ(fld_widget_null_edit(first_element(screen.get(), c.field).field, &edit), c.has);
        if (c.has) {
            // The length decides how much is read; the default edit has length 0 and so gives the
            // empty string its row expects.
            EXPECT_EQ(std::string(edit.text, static_cast<size_t>(edit.length)), c.text);
        }
    }
    // The directory is used again, so the out.scr of the first run can still be there; the test
    // therefore looks at the status and the message, not for the absence of a file.
    const ToolRun twice = run_scrc(dir, "screen 5 40\nfield f 0 0 5\n  null_edit\n  null_edit \"x\"\n");
    EXPECT_NE(twice.status, 0);
    EXPECT_NE(twice.errors.find("\"null_edit\" is given twice"), std::string::npos) << twice.errors;
}

// Where Tab and Back-tab go from a field: its next- and previous-field
// attributes, each once.
TEST(ScreenCompiler, NextAndPreviousFieldsAreStoredAsTheirAttributes) {
    TempDir dir;
    const ToolRun run = run_scrc(dir,
                                 "screen 5 40\n"
                                 "field a 0 0 5\n  occurrences 2\n  next_field +2\n  previous_field \"b[-1]\"\n"
                                 "field b 0 10 5\n  occurrences 2\n  next_field \"a[+1]|a\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenPtr screen = load(run.output);
    ASSERT_NE(screen, nullptr);
    // The texts come back exactly as written, without the quotes: +2 and a[+1]|a are not worked
    // out to a field when compiling. Code 4 holds the next field and 49 the previous one.
    EXPECT_EQ(text_of(first_element(screen.get(), "a").field->header, 4), "+2");
    EXPECT_EQ(text_of(first_element(screen.get(), "a").field->header, 49), "b[-1]");
    EXPECT_EQ(text_of(first_element(screen.get(), "b").field->header, 4), "a[+1]|a");
    const ToolRun twice = run_scrc(dir, "screen 5 40\nfield f 0 0 5\n  next_field g\n  next_field h\n");
    EXPECT_NE(twice.status, 0);
    EXPECT_NE(twice.errors.find("\"next_field\" is given twice"), std::string::npos) << twice.errors;
}

// The control-string record as the executive's reader receives it.
Bytes g_control_record;
// Takes the place of the executive's reader for one load. A call with another operation or without
// data is answered with 0; otherwise the record is copied into g_control_record: two bytes of
// count from the header, high byte first, and then the body as it is in the file. A short read
// gives -1.
int capture_controls(int operation, void* data) {
    if (operation != 0 || data == nullptr) return 0;
    auto* record = static_cast<ScrHookRecord*>(data);
    // The header's length includes the header itself, 6 bytes in the short form and 12 in the long
    // one. In the test below the body has 25 bytes, 4 of keys and 14 + 7 of strings, so a short
    // header would say 31.
    const long body = record->header->length - (record->header->short_form ? 6 : 12);
    g_control_record.assign(static_cast<size_t>(body) + 2, 0);
    g_control_record[0] = static_cast<uint8_t>(record->header->count >> 8);
    g_control_record[1] = static_cast<uint8_t>(record->header->count);
    return kv_file_read(record->file, g_control_record.data() + 2, body) == body ? 0 : -1;
}

TEST(ScreenCompiler, ControlStringsAreStoredInTheScreensRecord) {
    TempDir dir;
    const ToolRun run = run_scrc(dir,
                                 "screen 5 20\n"
                                 "control PF2 \"&detail\" \"More\"\n"
                                 "control XMIT \"^save\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    g_control_record.clear();
    // The hook is set just around the load, and the previous one goes back before the assertion,
    // which would leave the test early if the screen did not load.
    const ScrAnyHook previous = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(capture_controls), 1);
    ScreenPtr screen = load(run.output);
    scr_record_hook_set(previous, 1);
    ASSERT_NE(screen, nullptr);
    // The count comes first, then the keys together, then one entry for each key. An entry starts
    // with its own length, that byte included: 1 + 7 for "&detail" + 1 + 4 for "More" + 1 = 14.
    // XMIT has no second text and no empty one is stored for it, so its entry is 1 + 5 + 1 = 7.
    const Bytes expected = {
        0, 2,                                       // two bindings
        PF2 >> 8, PF2 & 0xFF, XMIT >> 8, XMIT & 0xFF,  // their keys
        14, '&', 'd', 'e', 't', 'a', 'i', 'l', 0, 'M', 'o', 'r', 'e', 0,
        7, '^', 's', 'a', 'v', 'e', 0,
    };
    EXPECT_EQ(g_control_record, expected);
}

struct BadSource {
    const char* what;
    const char* source;
    // Begins with the bare file name; the test puts the directory in front and looks for the
    // result anywhere in the error output, so a message may be cut short at its end but not at its
    // start.
    const char* message;   // expected on the error output, with file and line
};

const BadSource kBadSources[] = {
    {"no screen line", "field a 1 1 5\n", "source.txt:1: the first statement must be"},
    {"empty source", "# nothing\n", "source.txt:1: the source describes no screen"},
    {"screen too large", "screen 300 80\n", "source.txt:1: lines 300 is outside 1..255"},
    {"unknown statement", "screen 5 20\nwiden 3\n", "source.txt:2: \"widen\" is not a statement here"},
    {"property without field", "screen 5 20\nrequired\n", "source.txt:2: \"required\" is not a statement here"},
    {"negative grid pixel size",
     "screen 20 60\nfield a 4 2 6\n  occurrences 8\ngrid g 3 1 13 40\n  columns a\n  pixel_size -1 0\n",
     "source.txt:6: pixel width -1 is outside 0..32767"},
    {"bad field name", "screen 5 20\nfield 9lives 1 1 5\n", "source.txt:2: field name \"9lives\" is not a name"},
    {"field twice", "screen 5 20\nfield a 1 1 5\nfield a 2 1 5\n", "source.txt:3: field \"a\" is described twice"},
    {"field past the edge", "screen 5 20\nfield a 1 18 5\n", "source.txt:2: the field runs past"},
    {"row outside", "screen 5 20\nfield a 5 1 5\n", "source.txt:2: row 5 is outside 0..4"},
    {"array past the bottom", "screen 5 20\nfield a 3 1 5\n  occurrences 4\n", "source.txt:2: field \"a\" does not fit"},
    {"unknown edit", "screen 5 20\nfield a 1 1 5\n  edit hex\n", "source.txt:3: \"hex\" is not a character edit"},
    {"unknown widget", "screen 5 20\nfield a 1 1 5\n  widget slider\n", "source.txt:3: \"slider\" is not a widget type"},
    {"maximum too large", "screen 5 20\nfield a 1 1 5\n  maximum 40000\n", "source.txt:3: maximum 40000 is outside 1..32766"},
    {"step zero", "screen 5 20\nfield a 1 1 5\n  step 0\n", "source.txt:3: step 0 is outside 1..255"},
    {"unknown key", "screen 5 20\ncontrol PFX \"&w\"\n", "source.txt:2: \"PFX\" is not a key"},
    {"key bound twice", "screen 5 20\ncontrol PF2 \"a\"\ncontrol PF2 \"b\"\n", "source.txt:3: key PF2 has a control"},
    {"open quote", "screen 5 20\ntitle \"Orders\n", "source.txt:2: the quoted text is not closed"},
    {"unknown attribute", "screen 5 20\nlabel 1 1 \"x\" PURPLE\n", "source.txt:2: \"PURPLE\" is not a display attribute"},
    {"range missing a limit", "screen 5 20\nfield a 1 1 5\n  range 1\n", "source.txt:3: expected: range LOW HIGH"},
    {"box upside down", "screen 5 20\nbox 3 0 1 10\n", "source.txt:2: a box's bottom right corner"},
    {"title twice", "screen 5 20\ntitle a\ntitle b\n", "source.txt:3: \"title\" is given twice"},
    {"field on the top border", "screen 5 20\nborder\nfield a 0 1 5\n", "source.txt:3: field \"a\" lies on the border"},
    {"array onto the bottom border", "screen 5 20\nborder 1\nfield a 2 1 5\n  occurrences 3\n",
     "source.txt:3: field \"a\" lies on the border"},
    {"field onto the right border", "screen 5 20\nborder\nfield a 1 15 5\n", "source.txt:3: field \"a\" lies on the border"},
    {"label on the left border", "screen 5 20\nborder\nlabel 2 0 \"x\"\n", "source.txt:3: the label lies on the border"},
    {"box over the border", "screen 5 20\nborder\nbox 0 0 4 19\n", "source.txt:3: the box lies on the border"},
    {"group of an unknown field", "screen 5 20\nfield a 1 1 5\ngroup g b\n",
     "source.txt:3: \"b\" is not a field described above"},
    {"field in two groups", "screen 5 20\nfield a 1 1 5\ngroup g a\ngroup h a\n",
     "source.txt:4: field \"a\" belongs to a group already"},
    {"group named as a field", "screen 5 20\nfield a 1 1 5\ngroup a a\n", "source.txt:3: the name \"a\" is taken"},
    {"group without members", "screen 5 20\ngroup g\n", "source.txt:2: expected: group NAME FIELD..."},
    {"unknown selection", "screen 5 20\nfield a 1 1 5\ngroup g a\n  selection two\n",
     "source.txt:4: \"two\" is not a selection"},
    {"field property on a group", "screen 5 20\nfield a 1 1 5\ngroup g a\n  required\n",
     "source.txt:4: \"required\" is not a group property"},
    // Table views, links and TM properties.
    {"table view of an unknown widget", "screen 5 20\nfield a 1 1 5\ntable_view v b\n",
     "source.txt:3: \"b\" is not a field described above"},
    {"table view named as a field", "screen 5 20\nfield a 1 1 5\ntable_view a a\n",
     "source.txt:3: the name \"a\" is taken"},
    {"unknown TM property", "screen 5 20\nfield a 1 1 5\n  tm colour red\n",
     "source.txt:3: \"colour\" is not a transaction-manager property"},
    {"empty TM property value", "screen 5 20\nfield a 1 1 5\n  tm column_name \"\"\n",
     "source.txt:3: a transaction-manager property value has 1 to 251 characters"},
    {"link without a position", "screen 5 20\nlink l1\n", "source.txt:2: expected: link NAME ROW COLUMN"},
    // The report structure.
    {"format without report", "screen 5 20\nformat\n", "source.txt:2: a format follows a \"report\" line"},
    {"detail without format", "screen 5 20\nreport r\ndetail sql \"x\"\n",
     "source.txt:3: a detail follows a \"format\" line"},
    {"unknown data source", "screen 5 20\nreport r\nformat\ndetail file x\n",
     "source.txt:4: \"file\" is not a data source"},
    {"break without detail", "screen 5 20\nreport r\nformat\nbreak a\n", "source.txt:4: a break follows a \"detail\" line"},
    {"footer without break", "screen 5 20\nreport r\nformat\ninstance\nfooter\n",
     "source.txt:5: group statements follow a \"break\" line"},
    {"print before any list", "screen 5 20\nreport r\nformat\nprint body\n", "source.txt:4: a statement follows a detail"},
    {"print after a break, before header or footer", "screen 5 20\nreport r\nformat\ndetail sql x\nbreak a\nprint f\n",
     "source.txt:6: a statement follows a detail"},
    {"end_page with a text", "screen 5 20\nreport r\nformat\ninstance\nend_page now\n", "source.txt:5: expected: end_page"},
    {"unknown member class", "screen 5 20\nreport r\nmember word 1 x\n",
     "source.txt:3: \"word\" is not a member class"},
    {"flag member of 2", "screen 5 20\nreport r\nmember flag 1 2\n", "source.txt:3: member value 2 is outside 0..1"},
    {"member before any object", "screen 5 20\nmember int 1 1\n",
     "source.txt:2: a member follows the report object it belongs to"},
    {"unknown report value", "screen 5 20\nfield a 1 1 5\n  report_value total\n",
     "source.txt:3: \"total\" is not a report value"},
    {"unknown report context", "screen 5 20\nfield a 1 1 5\n  report_context row\n",
     "source.txt:3: \"row\" is not a report context"},
    {"report property after a report line", "screen 5 20\nfield a 1 1 5\nreport r\n  report_value sum a\n",
     "source.txt:4: \"report_value\" is not a statement here"},
    {"chart setting after a plain box", "screen 5 20\nbox 0 0 4 19\n  setting 10 T\n",
     "source.txt:3: \"setting\" is not a statement here"},
    {"chart with an attribute", "screen 5 20\nchart 0 0 4 19 BLUE\n", "source.txt:2: expected: chart TOP LEFT"},
    {"chart setting without a row", "screen 5 20\nchart 0 0 4 19\n  setting 4 1\n",
     "source.txt:3: there is no chart setting 4"},
    {"chart setting code outside", "screen 5 20\nchart 0 0 4 19\n  setting 60 1\n",
     "source.txt:3: chart setting 60 is outside 1..59"},
    {"chart type without a code", "screen 5 20\nchart 0 0 4 19\n  setting 6 9\n",
     "source.txt:3: \"9\" is not a value of chart setting 6"},
    {"chart source with a bar", "screen 5 20\nchart 0 0 4 19\n  setting 2 \"=1|2\"\n",
     "source.txt:3: \"=1|2\" is not a value of chart setting 2"},
    {"chart data sets past twelve", "screen 5 20\nchart 0 0 4 19\n  setting 2 a b c d e f g h i j k l m\n",
     "source.txt:3: chart setting 2 takes at most 12 values"},
    {"chart title of two texts", "screen 5 20\nchart 0 0 4 19\n  setting 10 a b\n",
     "source.txt:3: chart setting 10 takes one value"},
    {"splitter of one pane", "screen 5 20\nsplitter top 1 1\n", "source.txt:2: a splitter has two panes at least"},
    {"splitter too large", "screen 5 20\nsplitter top 17 1\n", "source.txt:2: row count 17 is outside 1..16"},
    {"pane outside its splitter", "screen 5 20\nsplitter top 2 2\n  pane 2 0 screen a\n",
     "source.txt:3: pane row 2 is outside 0..1"},
    {"pane of nothing", "screen 5 20\nsplitter top 2 2\n  pane 0 0 box a\n",
     "source.txt:3: a pane shows a screen or a splitter"},
    {"pane given twice", "screen 5 20\nsplitter top 2 2\n  pane 0 0 screen a\n  pane 0 0 screen b\n",
     "source.txt:4: the pane 0 0 is given twice"},
    {"pane without a splitter", "screen 5 20\npane 0 0 screen a\n", "source.txt:2: \"pane\" is not a statement here"},
    {"row outside its splitter", "screen 5 20\nsplitter top 2 1\n  row 2 5\n", "source.txt:3: row 2 is outside 0..1"},
    {"column size given twice", "screen 5 20\nsplitter top 1 2\n  column 0 5\n  column 0 6\n",
     "source.txt:4: the size of column 0 is given twice"},
    {"row size without a splitter", "screen 5 20\nrow 0 5\n", "source.txt:2: \"row\" is not a statement here"},
};

// A frameset with sizes and a nested splitter are written as the builder
// writes them: the splitter and pane records after the screen's other records.
TEST(ScreenCompiler, SplittersTheirSizesAndPanesAreWrittenAsTheBuilderWritesThem) {
    TempDir dir;
    // Rows, columns and panes apply to the splitter above them, so the last pane belongs to inner.
    // The pane at 1 0 names inner before it is described, so such a name has to be accepted ahead
    // of its splitter.
    const ToolRun run = run_scrc(dir,
                                 "screen 20 60\n"
                                 "field host 15 40 10\n"
                                 "splitter top 2 2\n"
                                 "  row 0 8\n"
                                 "  column 0 \"120p\"\n"
                                 "  pane 0 0 screen left\n"
                                 "  pane 1 0 splitter inner\n"
                                 "splitter inner 1 2\n"
                                 "  pane 0 1 screen below\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ScreenBuilder b("", 20, 60);
    b.field("host", 15, 40, 10).attribute(WHITE);
    b.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
    // The sizes: {index, text, 0} under codes 117 and 118.
    b.attr_bytes(SPL_ATTR_ROW_HEIGHT, {0, '8', 0});
    b.attr_bytes(SPL_ATTR_COL_WIDTH, {0, '1', '2', '0', 'p', 0});
    b.pane(0, 0).content("left");
    // true marks the content as a splitter; the other panes show a screen.
    b.pane(1, 0).content("inner", true);
    b.splitter(1, 2).attr(SPL_ATTR_NAME, "inner");
    // Panes that the source does not describe are not written: top has four places and two pane
    // records, inner has two places and one.
    b.pane(0, 1).content("below");
    EXPECT_EQ(ost_test::read_file(run.output), b.bytes());
}

// The cases run the tool a few at a time: each run is a process of its own,
// and one after the other they made the longest run of the screens' tests.
TEST(ScreenCompiler, BadLinesAreReportedWithFileAndLineAndNothingIsWritten) {
    constexpr size_t kAtOnce = 6;
    const size_t count = std::size(kBadSources);
    for (size_t first = 0; first < count; first += kAtOnce) {
        const size_t end = std::min(count, first + kAtOnce);
        // Each run has a directory of its own because run_scrc uses fixed file names. The
        // directories are held by pointer so that the references given to running tasks stay valid
        // while the vector grows. They are declared before the futures and so are destroyed after
        // them; the future of a std::async task waits for it when destroyed, so no directory goes
        // away under a running tool.
        std::vector<std::unique_ptr<TempDir>> dirs;
        std::vector<std::future<ToolRun>> runs;
        for (size_t i = first; i < end; ++i) {
            dirs.push_back(std::make_unique<TempDir>());
            // std::launch::async starts the run in a thread of its own; without it the runs could
            // be put off until get() and go one after the other. The directory is passed by
            // reference, the source as a string the task owns.
            runs.push_back(std::async(std::launch::async, run_scrc, std::cref(*dirs.back()),
                                      std::string(kBadSources[i].source)));
        }
        for (size_t i = first; i < end; ++i) {
            const BadSource& c = kBadSources[i];
            SCOPED_TRACE(c.what);
            const ToolRun run = runs[i - first].get();
            // Exactly 1: a run without an exit code gives -1 and a shell that cannot find the tool
            // gives 127, so neither passes for a refused source.
            EXPECT_EQ(run.status, 1);
            // file() puts the directory before the message, which begins with source.txt, so path,
            // line and text are looked for as one string.
            EXPECT_NE(run.errors.find(dirs[i - first]->file(c.message)), std::string::npos) << run.errors;
            EXPECT_FALSE(std::filesystem::exists(run.output));
        }
    }
}

TEST(ScreenCompiler, EveryBadLineIsReported) {
    TempDir dir;
    const ToolRun run = run_scrc(dir, "screen 5 20\nfield 1a 1 1 5\nbogus\nlabel 1 1 \"\"\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("source.txt:2:"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("source.txt:3:"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("source.txt:4:"), std::string::npos) << run.errors;
}

// Each mistake in describing a grid is reported on its line, in one run.
TEST(ScreenCompiler, EveryGridMistakeIsReported) {
    TempDir dir;
    // The numbers at the right are lines of the source, for use with the messages below; a line
    // added in the middle moves the later ones, and their messages must follow.
    const ToolRun run = run_scrc(dir,
                                 "screen 40 60\n"
                                 "field a 2 2 5\n"              // 2
                                 "  occurrences 4\n"
                                 "field b 2 9 5\n"              // 4
                                 "  occurrences 3\n"
                                 "field across 2 20 5\n"        // 6
                                 "  occurrences 4 0 6\n"
                                 "field tall 10 2 5\n"          // 8
                                 "  occurrences 6\n"
                                 "field button 20 2 5\n"        // 10
                                 "  widget push_button\n"
                                 "grid g 1 1 7 30\n"            // 12
                                 "  columns a b nothing\n"
                                 "grid h 9 1 12 30\n"           // 14
                                 "  columns tall a\n"
                                 "grid i 20 1 25 50\n"          // 16
                                 "  columns across button\n"
                                 "  column_titles some\n"
                                 "grid j 30 1 35 50\n");        // 19
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(run.output));
    for (const char* message : {
             "source.txt:13: \"nothing\" is not a field described above",
             "source.txt:15: field \"a\" is a column of a grid already",
             "source.txt:12: grid column \"b\" has 3 elements, \"a\" 4",
             "source.txt:14: the grid's 6 rows do not fit into its box",
             "source.txt:16: grid column \"across\" is no array of one element a line",
             "source.txt:16: grid column \"button\" is a widget a grid does not take",
             "source.txt:18: column titles are none, numbers, letters or texts, not \"some\"",
             "source.txt:19: the grid names no columns",
         })
        EXPECT_NE(run.errors.find(message), std::string::npos) << message << "\n" << run.errors;
}

}  // namespace
