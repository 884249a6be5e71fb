// Report forms, merging report screens and normalising their positions.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/setup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "report/rwarea.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwmerge.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "report/rwservice.h"
#include "screens/fieldindex.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_prop.h"
#include "sm_setup.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"
#include "zel/zelcall.h"

namespace {

using ost_test::ReportBuilder;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;

// Opens, merges and normalises small report screens and compares the rows, names, trees and
// windows that result with values worked out by hand. RwFormTest clears the report errors around
// each test; RwFormLibraryTest adds a temporary library whose reports are opened by name. The
// merge tests build two screens in memory and append the second to the first, and the normalising
// tests mark a screen and then shift it. Hooks, options and the window stack are shared by the
// whole process, so tests that replace them put the old value back.
class RwFormTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        rw_error_reset();
    }
    void TearDown() override {
        rw_error_reset();
        RwTest::TearDown();
    }
    // Names of the top-level component objects.
    static std::vector<std::string> top_names(RwObject* list) {
        std::vector<std::string> names;
        for (; list != nullptr; list = list->next) names.push_back(list->name != nullptr ? list->name : "");
        return names;
    }
    // Gives one name per field in element order. The buffer starts zeroed, so a field without a
    // name adds an empty string and still keeps its place in the list.
    static std::vector<std::string> widget_names(ScreenRecord* screen) {
        std::vector<std::string> names;
        for (int k = 0; k < screen->element_count; ++k) {
            ElementRecord* element = screen->elements[k];
            // A field can own several elements; only its first one counts, so that an array is not
            // listed once per occurrence.
            if (&element->field->elements[0] != element) continue;
            char name[64] = {};
            edit_text(element->field->header.ext, EDIT_CODE_NAME, name, sizeof name);
            names.emplace_back(name);
        }
        return names;
    }
    // Counts the open windows by walking from the current one down through those below it.
    static int window_count() {
        int count = 0;
        for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below) ++count;
        return count;
    }
};

// A library with the report "main" (4 lines) that includes "first" and
// "second" (3 lines each), each with a widget named total and a label.
class RwFormLibraryTest : public RwFormTest {
protected:
    void SetUp() override {
        RwFormTest::SetUp();
        library_ = ost_test::open_new_library(dir_.file("reports.lib"));
        // Stops the set-up here if the library did not open, since the saves below need its
        // handle.
        ASSERT_GT(library_, 0);
        // Row 0 is left empty on purpose: opening the report outside the editor then has a row to
        // remove.
        ReportBuilder main("main", 4, 40);
        main.screen().field("total", 1, 0, 8).label(2, 0, "main");
        main.report("r_main");
        // The order of the inclusions decides the order in which the screens are appended.
        main.inclusion("first");
        main.inclusion("second");
        main.save(library_, "main");
        // Both included screens use the widget name total again, so that merging has to make the
        // names distinct.
        for (const char* name : {"first", "second"}) {
            ReportBuilder inc(name, 3, 40);
            inc.screen().field("total", 0, 0, 8).label(1, 2, name);
            inc.report(std::string("r_") + name);
            inc.save(library_, name);
        }
        // A screen that can be opened but holds no report, for the case where no form can be made
        // of it.
        ReportBuilder holder("plain", 3, 20);
        holder.screen().label(0, 0, "no report");
        holder.save(library_, "plain");
    }
    ost_test::TempDir dir_;
    int library_ = 0;
};

TEST_F(RwFormLibraryTest, IncludedScreensAreAppendedAndMergedInOrder) {
    const RwHandle form = rw_form_open("main", RW_FORM_RUN, 0);
    ASSERT_NE(form, 0u);
    ScreenRecord* screen = rw_form_screen(form);
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(rw_form_name(form), "main");
    // The trees are joined in the same order as the screens: the report's own object, then those
    // of the included ones.
    EXPECT_EQ(top_names(rw_form_tree(form)), (std::vector<std::string>{"r_main", "r_first", "r_second"}));
    // A name already taken in the destination gets a number: the second total becomes total.1 and
    // the third total.2.
    EXPECT_EQ(widget_names(screen), (std::vector<std::string>{"total", "total.1", "total.2"}));
    // 4 rows of main plus 3 for each of the two included screens. No separator row is added here.
    EXPECT_EQ(screen->lines, 10);
    // Labels moved down by the rows above them; row 0 of "main" is empty, so
    // its own objects moved up one row when it was opened.
    std::vector<std::pair<int, std::string>> labels;
    for (TextArea* t = screen->texts; t != nullptr; t = t->next) labels.emplace_back(t->line, t->text);
    // The label of main goes from row 2 to row 1. Those of the included screens stand at row 1 of
    // their own screen: 4 + 1 = 5 for first, and 4 + 3 + 1 = 8 for second.
    EXPECT_EQ(labels, (std::vector<std::pair<int, std::string>>{{1, "main"}, {5, "first"}, {8, "second"}}));
    ASSERT_NE(rw_form_data_object(form), nullptr);
    EXPECT_EQ(rw_dobj_rows(rw_form_data_object(form)), 9);
    ASSERT_NE(rw_form_areas(form), nullptr);
    int width = 0;
    int height = 0;
    rw_form_cell_size(form, &width, &height);
    EXPECT_EQ(width, 144);
    EXPECT_EQ(height, 240);
    // The included screens were merged into the one window and left none of their own open.
    EXPECT_EQ(window_count(), 1);

    // Hiding takes the window off the stack but keeps the screen record, so showing the form
    // brings back the same pointer.
    rw_form_hide(form);
    EXPECT_EQ(window_count(), 0);
    rw_form_show(form);
    EXPECT_EQ(scr_current(), screen);
    rw_form_close(form);
    EXPECT_EQ(window_count(), 0);
    EXPECT_EQ(rw_form_screen(form), nullptr);   // the handle is gone
}

// A report screen is normalised once as it opens, and merged with the
// screens it includes, only outside the editor: the editor shows and keeps
// the screen as it is stored.
TEST_F(RwFormLibraryTest, OpeningNormalisesAndMergesOnlyOutsideTheEditor) {
    // Row 0 and column 0 are both empty, so normalising moves the objects one row up and one
    // column left: the field from 1, 2 to 0, 1, the label from 2, 1 to 1, 0 and the box from 3, 1
    // to 2, 0.
    ReportBuilder offset("offset", 4, 20);
    offset.screen().field("f", 1, 2, 4).label(2, 1, "x").box(3, 1, 3, 5);
    offset.report("r_offset");
    offset.save(library_, "offset");
    struct Case {
        const char* what;
        int editor;
        int field_line, field_column, label_line, label_column, box_top, box_left;
        std::vector<std::string> widgets_of_main;
    };
    const Case cases[] = {
        {"run time", 0, 0, 1, 1, 0, 2, 0, {"total", "total.1", "total.2"}},
        {"editor", 1, 1, 2, 2, 1, 3, 1, {"total"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the editor flag and keeps the value it had, which is put back at the end of the
        // case.
        const int editor = sm_iset(I_INXFORM, c.editor);
        ASSERT_EQ(sm_r_window("offset", 0, 0), 0);
        ScreenRecord* screen = scr_current();
        EXPECT_EQ(screen->elements[0]->line, c.field_line);
        EXPECT_EQ(screen->elements[0]->column, c.field_column);
        EXPECT_EQ(screen->texts->line, c.label_line);
        EXPECT_EQ(screen->texts->column, c.label_column);
        EXPECT_EQ(screen->boxes->top, c.box_top);
        EXPECT_EQ(screen->boxes->left, c.box_left);
        sm_close_window();

        const RwHandle form = rw_form_open("main", RW_FORM_RUN, 0);
        ASSERT_NE(form, 0u);
        // The tree lists the included reports in the editor too; there only the merging of their
        // widgets is left out.
        EXPECT_EQ(top_names(rw_form_tree(form)), (std::vector<std::string>{"r_main", "r_first", "r_second"}));
        EXPECT_EQ(widget_names(rw_form_screen(form)), c.widgets_of_main);
        rw_form_close(form);
        sm_iset(I_INXFORM, editor);
        EXPECT_EQ(window_count(), 0);
    }
}

// Records what the debugger hears of report forms; when the report screen
// "main" is first entered, while it is being opened, it changes the default
// extension of screen files.
std::vector<std::pair<int, const void*>> g_debugged;   // detail, tree
// Makes the debugger hook change the extension just once, and lets the test see that it really
// did.
bool g_extension_changed = false;
// Keeps the detail and the data pointer of each event 5. The test compares the pointer with the
// form's tree and never follows it after the form is closed.
void recording_debugger(int event, int detail, const void* data) {
    if (event == 5) g_debugged.emplace_back(detail, data);
    if (!g_extension_changed && event == DBG_EV_SCREEN && detail == 0 && std::strcmp(static_cast<const char*>(data), "main") == 0) {
        sm_soption(SO_FEXTENSION, "changed");
        g_extension_changed = true;
    }
}

TEST_F(RwFormLibraryTest, OpeningKeepsTheScreenExtensionAndTellsTheDebugger) {
    ScrWindowHooks& hooks = scr_window_hooks();
    const auto saved_debugger = hooks.debugger;
    // The hook has to be in place before the form is opened, or the first notice would be lost.
    hooks.debugger = recording_debugger;
    g_debugged.clear();
    const char* saved_extension = sm_soption(SO_FEXTENSION, "frm");
    // Copied into a string, so that the later changes of the option cannot alter it before it is
    // put back.
    const std::string before = saved_extension != nullptr ? saved_extension : "";
    g_extension_changed = false;

    const RwHandle form = rw_form_open("main", RW_FORM_RUN, 0);
    ASSERT_NE(form, 0u);
    // Proves that the extension was changed during the open; without this the next check would
    // hold even if nothing had been restored.
    EXPECT_TRUE(g_extension_changed);
    EXPECT_STREQ(setup_string_option(SO_FEXTENSION), "frm");
    // Fetched before the close, because the handle gives nothing afterwards.
    const void* tree = rw_form_tree(form);
    rw_form_close(form);
    // One open and one close give exactly two notices, detail 2 and then 3, both with the form's
    // tree.
    EXPECT_EQ(g_debugged, (std::vector<std::pair<int, const void*>>{{2, tree}, {3, tree}}));

    hooks.debugger = saved_debugger;
    // An option that was null or empty before is reset with null.
    sm_soption(SO_FEXTENSION, before.empty() ? nullptr : before.c_str());
}

// With RW_OPEN_SELECT the form takes the screen that is already open instead of opening a second
// copy.
TEST_F(RwFormLibraryTest, AFormOfAnOpenScreenIsDeselectedAndKeepsItsOwnTree) {
    ASSERT_EQ(sm_r_window("main", 0, 0), 0);
    ScreenRecord* main = scr_current();
    const RwHandle form = rw_form_open("main", RW_OPEN_SELECT, 0);
    ASSERT_NE(form, 0u);
    EXPECT_EQ(rw_form_screen(form), main);
    // While the form is open, the screen's own tree also holds the included reports; closing the
    // form takes them out again and leaves the window open.
    EXPECT_EQ(top_names(rw_tree_root(main)), (std::vector<std::string>{"r_main", "r_first", "r_second"}));
    rw_form_close(form);
    EXPECT_EQ(scr_current(), main);   // still open
    EXPECT_EQ(top_names(rw_tree_root(main)), (std::vector<std::string>{"r_main"}));
}

// The open flags reach the window open whole: a form opened with the
// no-hide flag (as the run-report dialog opens one) stays shown.
TEST_F(RwFormLibraryTest, AFormOpenedNotToBeHiddenStaysShown) {
    for (const int flags : {RW_FORM_RUN, RW_FORM_RUN | RW_OPEN_NO_HIDE}) {
        SCOPED_TRACE(flags);
        const RwHandle form = rw_form_open("main", flags, 0);
        ASSERT_NE(form, 0u);
        // The window is current with either set of flags, so whether it is hidden shows only in
        // the property read next.
        ASSERT_EQ(scr_current(), rw_form_screen(form));
        EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, 123), (flags & RW_OPEN_NO_HIDE) != 0 ? 0 : 1);   // hidden
        rw_form_close(form);
        EXPECT_EQ(window_count(), 0);
    }
}

// A report window's fonts, cached on its widgets, go when the window closes,
// whoever closes it.
TEST_F(RwFormLibraryTest, ClosingAReportWindowFreesTheFontsItOwns) {
    ASSERT_EQ(rw_window_open("first", RW_OPEN_BY_NAME), 0);
    ScreenRecord* screen = scr_current();
    ASSERT_NE(screen, nullptr);
    FieldRecord* widget = scr_field_by_name("total", screen);
    ASSERT_NE(widget, nullptr);
    // Makes the font and caches it on the widget, which gives it two holders: this caller and the
    // window.
    const int font = font_rw_widget_font(-1, FontItem{OBJ_KIND_WIDGET, widget});
    ASSERT_NE(font, 0);
    font_desc_free(font);   // its user lets go; the window keeps it
    EXPECT_EQ(font_desc_get(font, FONT_NAME, nullptr, nullptr), 0);
    // Counted after this caller has let go, so the drop by one after the close is the window's own
    // hold.
    const int count = font_desc_count();
    EXPECT_EQ(rw_window_close(0), 0);
    EXPECT_EQ(window_count(), 0);
    EXPECT_EQ(font_desc_get(font, FONT_NAME, nullptr, nullptr), 1);   // unknown now
    EXPECT_EQ(font_desc_count(), count - 1);
}

// A screen without a report gives no form, and the window opened to look at it is closed again. A
// null name gives no form either.
TEST_F(RwFormLibraryTest, ScreensThatCannotBeForms) {
    EXPECT_EQ(rw_form_open("plain", 0, 0), 0u);
    EXPECT_EQ(rw_error_worst(), 0u);   // the report writer reports nothing
    EXPECT_EQ(window_count(), 0);
    EXPECT_EQ(rw_form_open(nullptr, 0, 0), 0u);
}

struct MergeCase {
    const char* what;
    // With a layout area in the destination one more row is used, as a separator between the two
    // screens.
    int destination_rows;
    bool layout_area;
    int source_rows;
    int result;
    int rows;   // of the destination afterwards
};

// The sum may reach 255 rows: 60 + 190 = 250 fits and 60 + 200 = 260 does not. With the separator
// 60 + 1 + 195 = 256 is one too many, though 255 without it would have fitted.
TEST_F(RwFormTest, MergedScreensStayWithin255Rows) {
    const MergeCase cases[] = {
        {"200 rows into 60", 60, false, 200, RW_MERGE_TOO_LONG, 60},
        {"190 rows into 60", 60, false, 190, RW_MERGE_OK, 250},
        {"a layout area adds a separator row", 60, true, 190, RW_MERGE_OK, 251},
        {"separator makes it too long", 60, true, 195, RW_MERGE_TOO_LONG, 60},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        rw_error_reset();
        ScreenBuilder d("dest", c.destination_rows, 40);
        if (c.layout_area) d.box(10, 0, 10, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "top");
        ScreenPtr destination = d.build();
        ScreenPtr source = ScreenBuilder("src", c.source_rows, 60).label(0, 0, "x").build();
        EXPECT_EQ(rw_screen_merge(destination.get(), source.get(), 0), c.result);
        // A merge that fails must leave the length of the destination as it was.
        EXPECT_EQ(destination->lines, c.rows);
        // Only the low 16 bits are compared: 84 after a merge that is too long, 0 after a good
        // one.
        EXPECT_EQ(rw_error_worst() & 0xffff, c.result == RW_MERGE_OK ? 0u : 84u);
    }
}

// Merges a source with two page counters, a repeated widget name, a label and a box into a
// destination with a layout area. Page counters of the source become references to the source
// screen, and the objects move down by 6 rows plus the separator.
TEST_F(RwFormTest, MergingMovesObjectsAndLinksPageCounters) {
    ScreenBuilder d("dest", 6, 40);
    d.field("total", 0, 0, 6).box(3, 0, 3, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "body");
    ScreenPtr destination = d.build();
    ScreenBuilder s("src", 4, 40);
    s.field("page", 0, 0, 4).field("", 1, 0, 4).field("total", 2, 0, 4).label(1, 10, "label").box(2, 5, 3, 8);
    ScreenPtr source = s.build();
    RwPlacementEntry counter;
    counter.value = RW_VALUE_PAGE_COUNTER;
    ASSERT_EQ(rw_placement_write(&source->elements[0]->field->header, counter), 0);
    ASSERT_EQ(rw_placement_write(&source->elements[1]->field->header, counter), 0);

    // The report properties must be registered before the merge switch can be set by its number.
    rw_props_register();
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_MERGE_IS_BROKEN, 1), 0);
    const int rc = rw_screen_merge(destination.get(), source.get(), 1);
    // Switched off before the result is asserted, because a failing assertion leaves the test at
    // once and would keep the switch on for later tests.
    sm_prop_set_int(PR_APPLICATION, PR_RW_MERGE_IS_BROKEN, 0);
    ASSERT_EQ(rc, RW_MERGE_OK);

    // 6 rows, 1 separator and 4 rows of the source.
    EXPECT_EQ(destination->lines, 11);
    EXPECT_EQ(widget_names(destination.get()), (std::vector<std::string>{"total", "page", "", "total.1"}));
    const RwPlacementEntry named = rw_placement_read(&destination->elements[1]->field->header);
    EXPECT_EQ(named.value, RW_VALUE_SOURCE);
    // A counter with a name is referred to as screen!name.
    EXPECT_EQ(named.source, "src!page");
    const RwPlacementEntry unnamed = rw_placement_read(&destination->elements[2]->field->header);
    // A counter without a name is referred to by its field number in the source, counted from 1,
    // so the second field is 2.
    EXPECT_EQ(unnamed.source, "src!@field_num(2)");
    EXPECT_EQ(destination->elements[1]->line, 7);   // below 6 rows and the separator
    ASSERT_NE(destination->texts, nullptr);
    // Row 1 of the source plus 7.
    EXPECT_EQ(destination->texts->line, 8);
    std::vector<std::tuple<uint32_t, int, int>> boxes;   // flags, top, bottom
    for (BoxObject* b = destination->boxes; b != nullptr; b = b->next) boxes.emplace_back(b->flags, b->top, b->bottom);
    // The separator at row 6 and the box moved by 7, each one row deeper
    // with the merge switch.
    EXPECT_EQ(boxes, (std::vector<std::tuple<uint32_t, int, int>>{
                         {BOX_LAYOUT, 3, 3}, {BOX_LAYOUT, 6, 7}, {BOX_BOX, 9, 11}}));
    char name[32] = {};
    EXPECT_EQ(edit_text(destination->boxes->next->header.ext, EDIT_CODE_NAME, name, sizeof name), -1);   // no name
}

int g_control_calls = 0;
// Only counts its calls and returns 0; the counter is set to zero again for each case.
int counting_control_hook(int, int, void*) {
    ++g_control_calls;
    return 0;
}

// A screen's Zel text: one attribute-40 record a line, each ending in a zero byte.
void add_zel(ScreenRecord* screen, std::initializer_list<const char*> lines) {
    // Numbering goes on from the records already present, so a second call for the same screen
    // appends instead of overwriting.
    int n = edit_count(screen->header.ext, ED_ZEL_SOURCE, -1);
    for (const char* line : lines) {
        ASSERT_EQ(edit_put_at(&screen->header.ext, ED_ZEL_SOURCE, -1, ++n, line, static_cast<int>(std::strlen(line)) + 1), 0);
    }
}

TEST_F(RwFormTest, MergingTellsThePresentationLayerNothingAndRestoresItsHook) {
    struct Case {
        const char* what;
        int source_rows;
        int result;
    };
    const Case cases[] = {
        {"a merge that copies objects", 4, RW_MERGE_OK},
        {"a merge that fails", 250, RW_MERGE_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr destination = ScreenBuilder("dest", 6, 40).field("a", 0, 0, 6).build();
        ScreenBuilder s("src", c.source_rows, 40);
        s.field("b", 0, 0, 4).label(1, 10, "label").box(2, 5, 3, 8);
        ScreenPtr source = s.build();
        // Installed after both screens are built, so that only calls made during the merge are
        // counted.
        const ControlHook saved = xi_set_control_hook(counting_control_hook);
        g_control_calls = 0;
        EXPECT_EQ(rw_screen_merge(destination.get(), source.get(), 0), c.result);
        EXPECT_EQ(g_control_calls, 0);
        // Setting a hook returns the one in force, so this line both puts the old hook back and
        // proves that the merge left the counting hook in place.
        EXPECT_EQ(xi_set_control_hook(saved), &counting_control_hook);
    }
}

// Procedures of both screens must be callable after a merge, although the module was first opened
// with the destination's text alone.
TEST_F(RwFormTest, MergingRebuildsTheDestinationsZelModuleFromBothTexts) {
    ScreenPtr destination = ScreenBuilder("dest", 6, 40).build();
    ScreenPtr source = ScreenBuilder("src", 3, 40).build();
    add_zel(destination.get(), {"proc from_dest", "  return 1"});
    add_zel(source.get(), {"proc from_source", "  return 2"});
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    // Makes the destination the current screen by hand, since it was built in memory and never
    // opened as a window.
    stack.current = destination.get();
    ASSERT_EQ(zel_screen_module_open(edit_find(destination->header.ext, ED_ZEL_SOURCE)), 0);
    // Before the merge the source's procedure is unknown, which shows that the later result comes
    // from the rebuilt module.
    EXPECT_EQ(sm_zelcall("from_source"), -1);

    ASSERT_EQ(rw_screen_merge(destination.get(), source.get(), 0), RW_MERGE_OK);
    EXPECT_EQ(sm_zelcall("from_dest"), 1);
    EXPECT_EQ(sm_zelcall("from_source"), 2);
    EXPECT_EQ(zel_screen_module_open(nullptr), 0);
    // The destination belongs to this test, so the window stack must not keep pointing to it after
    // the end.
    stack.current = saved;
}

// The texts of a screen's stored-tree records.
std::vector<std::string> tree_records(ScreenRecord* screen) {
    std::vector<std::string> out;
    const int count = edit_count(screen->header.ext, RW_TREE_CODE, -1);
    for (int n = 1; n <= count; ++n) {
        int length = 0;
        const uint8_t* data = edit_get_nth(screen->header.ext, RW_TREE_CODE, n, &length);
        if (data != nullptr) out.emplace_back(reinterpret_cast<const char*>(data));
    }
    return out;
}

// Lines of Zel text that start with a hash stand in for stored-tree records when a screen has
// none. The record text is the line without leading blanks and without the hash: "  #from source"
// gives "from source". A line such as "proc p" adds nothing.
TEST_F(RwFormTest, MergingKeepsTheStoredTreesOfBothScreensAndDerivesThemFromHashLines) {
    struct Case {
        const char* what;
        std::vector<const char*> destination_zel, source_zel;
        bool source_tree;  // the source has a stored-tree record "src"
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"the destination's hash lines come before the source's records", {"#dest", "proc p"}, {}, true,
         {"dest", "src"}},
        {"the source's hash lines when it has no records", {}, {"  #from source"}, false, {"from source"}},
        {"a destination of neither kind takes the source's records", {"proc p"}, {}, true, {"src"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr destination = ScreenBuilder("dest", 6, 40).build();
        ScreenPtr source = ScreenBuilder("src", 3, 40).build();
        for (const char* line : c.destination_zel) add_zel(destination.get(), {line});
        for (const char* line : c.source_zel) add_zel(source.get(), {line});
        if (c.source_tree) {
            // The length of 4 includes the ending zero byte that tree_records relies on.
            ASSERT_EQ(edit_put_at(&source->header.ext, RW_TREE_CODE, -1, 1, "src", 4), 0);
        }
        ASSERT_EQ(rw_screen_merge(destination.get(), source.get(), 0), RW_MERGE_OK);
        EXPECT_EQ(tree_records(destination.get()), c.want);
        zel_screen_module_open(nullptr);
    }
}

// Normalising acts only on a marked screen. Here row 0 and column 0 are empty, so everything moves
// by one in both directions, and the right edge of the box goes from 5 to 4.
TEST_F(RwFormTest, NormalisingAMarkedScreen) {
    ScreenBuilder b("rep", 6, 20);
    b.field("f", 1, 2, 4).label(2, 1, "x").box(3, 1, 4, 5);
    ScreenPtr screen = b.build();
    rw_screen_normalise(screen.get());   // not marked: nothing moves
    EXPECT_EQ(screen->elements[0]->line, 1);
    rw_screen_normalise_mark(screen.get());
    rw_screen_normalise(screen.get());
    EXPECT_EQ(screen->elements[0]->line, 0);
    EXPECT_EQ(screen->elements[0]->column, 1);
    EXPECT_EQ(screen->texts->line, 1);
    EXPECT_EQ(screen->texts->column, 0);
    EXPECT_EQ(screen->boxes->top, 2);
    EXPECT_EQ(screen->boxes->left, 0);
    EXPECT_EQ(screen->boxes->right, 4);
    rw_screen_normalise(screen.get());   // once per mark
    EXPECT_EQ(screen->elements[0]->line, 0);

    ScreenBuilder c("rep", 6, 20);
    // Row 0 is in use but column 0 is not: the field moves from column 2 to 1, while the rows stay
    // and the label remains at row 2. The two directions are decided separately.
    c.field("f", 0, 2, 4).label(2, 1, "x");
    ScreenPtr row_used = c.build();
    rw_screen_normalise_mark(row_used.get());
    rw_screen_normalise(row_used.get());
    EXPECT_EQ(row_used->elements[0]->line, 0);
    EXPECT_EQ(row_used->elements[0]->column, 1);
    EXPECT_EQ(row_used->texts->line, 2);
}

// The graphical place of each object after normalising a graphical screen
// (cells of 10 x 20 pixels) whose objects start at row 1 and column 1: with
// the old compatible layout the add-in geometry moves with the objects.
TEST_F(RwFormTest, NormalisingMovesTheGraphicalPlaceUnderTheOldLayout) {
    using Attrs = std::vector<std::string>;   // 16, 15, 42, 41 (boxes also 37, 38, 46, 47)
    struct Case {
        const char* what;
        // Passed to rw_screen_compat_set before normalising; it decides whether the attributes
        // move along with the character positions.
        bool compat;
        Attrs field, label, box;
    };
    const Case cases[] = {
        {"the old compatible layout moves them a row up and a column left", true,
         {"0.00", "1.00", "0", "10"},
         {"1.00", "0.00", "20", "0"},
         {"2.00", "0.00", "40", "0", "3.00", "4.00", "60", "40"}},
        {"otherwise they stay", false,
         {"1.00", "2.00", "20", "20"},
         {"2.00", "1.00", "40", "10"},
         {"3.00", "1.00", "60", "10", "4.00", "5.00", "80", "50"}},
    };
    // Reads the attributes in the order used by the expected lists. One that is not set gives "-",
    // so the later values keep their positions.
    const auto place = [](ScreenObject* object, bool box) {
        Attrs out;
        std::vector<int> numbers{16, 15, 42, 41};
        if (box) numbers.insert(numbers.end(), {37, 38, 46, 47});
        for (int number : numbers) {
            const char* text = addin_attr_text(object, number);
            out.emplace_back(text != nullptr ? text : "-");
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rep", 6, 20);
        b.layout_mode(1).addin(44, "10").addin(45, "20");
        // The values agree with the character position: row 1 is 1 * 20 = 20 pixels down and
        // column 2 is 2 * 10 = 20 pixels across.
        b.field("f", 1, 2, 4).addin(16, "1.00").addin(15, "2.00").addin(42, "20").addin(41, "20");
        b.label(2, 1, "x").addin(16, "2.00").addin(15, "1.00").addin(42, "40").addin(41, "10");
        b.box(3, 1, 4, 5).addin(16, "3.00").addin(15, "1.00").addin(42, "60").addin(41, "10");
        b.addin(37, "4.00").addin(38, "5.00").addin(46, "80").addin(47, "50");
        ScreenPtr screen = b.build();
        rw_screen_compat_set(screen.get(), c.compat ? 1 : 0);
        rw_screen_normalise_mark(screen.get());
        rw_screen_normalise(screen.get());
        // The character positions move in both cases; only the attributes differ.
        EXPECT_EQ(screen->elements[0]->line, 0);
        EXPECT_EQ(screen->texts->column, 0);
        EXPECT_EQ(place(&screen->elements[0]->field->header, false), c.field);
        EXPECT_EQ(place(&screen->texts->header, false), c.label);
        EXPECT_EQ(place(&screen->boxes->header, true), c.box);
    }
}

}  // namespace
