// The event hook, the cell size and the error channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <cstdlib>

#include "foundation/colorfile.h"
#include "foundation/lib8.h"
#include "foundation/msgdisplay.h"
#include "foundation/setup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "report/rwerror.h"
#include "report/rwobject.h"
#include "report/rwservice.h"
#include "screens/fieldindex.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_lib.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using ost_test::ReportBuilder;
using ost_test::ScreenPtr;

class RwEventTest : public rw_test::RwTest {};

// The report used by the event cases: report "r" with a format whose detail
// has a statement and two groups.
struct Sample {
    ReportBuilder b{"rep"};
    ScreenPtr screen;
    // Builds the tree top down, since each builder call needs its parent. The names "outer" and
    // "Inner" differ in case from a plain lower-case spelling, which the lookup by name relies on.
    Sample() {
        RwObject* report = b.report("r");
        RwObject* detail = b.detail(b.format(report), 4, 15, "select");
        b.statement(detail, 0, 20, "body");
        RwObject* outer = b.group(detail, "a");
        rw_cobj_set_name(outer, "outer");
        RwObject* inner = b.group(detail, "b");
        rw_cobj_set_name(inner, "Inner");
        b.parameter(report, "p");
        screen = b.build();
    }
    RwObject* root() const { return rw_tree_root(screen.get()); }
    // Follows the fixed child lists: the report's list 0 holds the format, and the format's list 2
    // holds the detail. In the detail, list 0 holds statements and list 1 holds groups.
    RwObject* detail() const { return root()->list[0]->list[2]; }
};

// Visitor for obj_walk that appends "kind:type" and the name, if there is one, to the vector in
// datum. It returns 0 throughout so that the walk goes on to the end.
int record_visit(int kind, void* object, void* datum) {
    auto* seen = static_cast<std::vector<std::string>*>(datum);
    // The walk also passes objects of other kinds, and the cast below is valid for report objects
    // alone.
    if (kind != OBJ_KIND_REPORT) return 0;
    const auto* o = static_cast<RwObject*>(object);
    seen->push_back(std::to_string(kind) + ":" + std::to_string(o->type) + (o->name != nullptr ? o->name : ""));
    return 0;
}

// Counts a report object before testing its type, so the statement that stops the walk is included
// in the count. The nonzero 7 ends the walk.
int stop_at_statement(int kind, void* object, void* datum) {
    if (kind != OBJ_KIND_REPORT) return 0;
    ++*static_cast<int*>(datum);
    return static_cast<RwObject*>(object)->type == RW_STATEMENT ? 7 : 0;
}

// Packs both arguments into the answer, so event 77 with value 5 gives 77005 and proves that they
// arrived unchanged.
int chained_answer(int event, int value, void*) { return event * 1000 + value; }

TEST_F(RwEventTest, EventCases) {
    // An unknown code: 0, or the chained hook's answer.
    EXPECT_EQ(rw_event_callback(77, 5, nullptr), 0);
    rw_event_chain_set(chained_answer);
    EXPECT_EQ(rw_event_callback(77, 5, nullptr), 77005);
    EXPECT_EQ(rw_event_callback(RW_EV_RENAME, 1, nullptr), 36001);
    // With a hook chained, its answer replaces the colour that was passed in; without one, the
    // proposed colour comes back as it was.
    EXPECT_EQ(rw_event_callback(RW_EV_COLOUR, 3, nullptr), 29003);
    rw_event_chain_set(nullptr);
    // 29: the proposed colour.
    EXPECT_EQ(rw_event_callback(RW_EV_COLOUR, 0x305, nullptr), 0x305);

    // 23: a report screen, and one whose tree is empty.
    Sample s;
    EXPECT_EQ(rw_event_callback(RW_EV_IS_REPORT, 0, s.screen.get()), 1);
    ScreenPtr plain = ost_test::ScreenBuilder("plain").build();
    // The extension alone does not make a report screen: this one has an extension but no tree, so
    // the answer is 0.
    rw_screen_ext_make(plain.get());
    EXPECT_EQ(rw_event_callback(RW_EV_IS_REPORT, 0, plain.get()), 0);

    // 10 through obj_walk: each list's objects are left after the list (the
    // statement before the groups, the inner group before the outer), no parameters.
    std::vector<std::string> seen;
    obj_walk(s.screen.get(), record_visit, &seen);
    // Read backwards, the type digits run from report (1) through format (2), detail (3) and group
    // (4) to statement (5), so children are left before their parents.
    EXPECT_EQ(seen, (std::vector<std::string>{"9:5", "9:4Inner", "9:4outer", "9:3", "9:2", "9:1r"}));
    int visits = 0;
    // The visitor's nonzero value becomes the result of the whole walk.
    EXPECT_EQ(obj_walk(s.screen.get(), stop_at_statement, &visits), 7);
    EXPECT_EQ(visits, 1);  // the statement is left first

    // 18: by name, case-sensitive.
    RwFindRequest find{s.screen.get(), "Inner", nullptr};
    rw_event_callback(RW_EV_FIND, 0, &find);
    ASSERT_NE(find.result, nullptr);
    EXPECT_STREQ(static_cast<RwObject*>(find.result)->name, "Inner");
    RwFindRequest missing{s.screen.get(), "inner", nullptr};
    rw_event_callback(RW_EV_FIND, 0, &missing);
    EXPECT_EQ(missing.result, nullptr);

    // 15: the outer group goes; the inner one takes over its back link.
    RwObject* outer = s.detail()->list[1];
    // The neighbours are read before the delete, because outer must not be touched afterwards. As
    // the first of its list, outer has the parent detail as its back link.
    RwObject* inner = outer->next;
    RwObject* back = outer->back;
    EXPECT_EQ(back, s.detail());
    EXPECT_EQ(rw_event_callback(RW_EV_DELETE, 0, outer), 0);
    EXPECT_EQ(s.detail()->list[1], inner);
    EXPECT_EQ(inner->back, back);
}

// A component chains its hook behind the report writer's through the
// exported setter: the events the report writer does not handle, such as a
// widget taking a new name (36), reach it, and its answer is the event's.
std::vector<std::string> g_chain_seen;
// The layout must match the data passed with event 36, because the hook below casts its untyped
// pointer straight to this type.
struct RenameRecord {   // event 36: the object and its new name
    void* object;
    const char* name;
};
// Logs the event number, adding the new name for a rename. For other events data is left unread,
// since the calls below pass null with them.
int recording_chain(int event, int value, void* data) {
    std::string seen = std::to_string(event);
    if (event == RW_EV_RENAME) {
        const auto* rename = static_cast<const RenameRecord*>(data);
        seen += std::string(":") + (rename->name != nullptr ? rename->name : "");
    }
    g_chain_seen.push_back(seen);
    return event * 1000 + value;
}

TEST_F(RwEventTest, AHookChainedThroughTheExportedSetterHearsTheOtherEvents) {
    ost_test::TempDir dir;
    // The screen is saved to a library and opened as a window so that the property calls can find
    // the field "total" by name on a live screen.
    const int library = ost_test::open_new_library(dir.file("chain.lib"));
    ASSERT_GT(library, 0);
    ost_test::ReportBuilder b("chained", 4, 20);
    b.screen().field("total", 0, 0, 8);
    b.report("r");
    b.save(library, "chained");
    ASSERT_EQ(sm_r_window("chained", 0, 0), 0);

    g_chain_seen.clear();
    // The setter returns the hook that was in place before; null here shows that nothing was
    // chained yet.
    EXPECT_EQ(sm_rw_event_chain(recording_chain), nullptr);
    // Setting the name property raises event 36 inside the screen manager, which is how the
    // chained hook comes to log "36:sum".
    EXPECT_EQ(sm_prop_set_str(sm_prop_id("total"), sm_prop_name_to_id("name"), "sum"), 0);
    // These calls go through the installed hook pointer rather than naming the callback, so they
    // take the same route as the screen manager's own events.
    EXPECT_EQ(rw_event_hook(77, 5, nullptr), 77005);
    EXPECT_EQ(rw_event_hook(RW_EV_COLOUR, 3, nullptr), 29003);
    EXPECT_EQ(g_chain_seen, (std::vector<std::string>{"36:sum", "77", "29"}));

    // Taken off again, the previous one is handed back and nothing is passed on.
    EXPECT_EQ(sm_rw_event_chain(nullptr), &recording_chain);
    EXPECT_EQ(rw_event_hook(77, 5, nullptr), 0);
    EXPECT_EQ(rw_event_hook(RW_EV_COLOUR, 3, nullptr), 3);
    sm_close_window();
}

TEST_F(RwEventTest, WordWrapAppliesToMultiLineTextAndReportLabels) {
    // These numbers are handed to the property calls and the widget builder as they stand, so they
    // must agree with the library's numbering.
    constexpr int kWordWrap = 354;
    constexpr int kMultiline = 3;
    ScreenPtr plain = ost_test::ScreenBuilder("plain").field("notes", 1, 1, 20).widget(kMultiline)
                          .field("label", 3, 1, 20).widget(WT_DYNAMIC_LABEL).build();
    FieldRecord* notes = scr_field_by_name("notes", plain.get());
    FieldRecord* label = scr_field_by_name("label", plain.get());
    EXPECT_EQ(rw_event_callback(RW_EV_WORD_WRAP, 0, notes), 1);
    // A dynamic label has no word wrap on a plain screen; the same widget type gets it below, once
    // its screen holds a report.
    EXPECT_EQ(rw_event_callback(RW_EV_WORD_WRAP, 0, label), 0);
    ReportBuilder b("rep");
    b.screen().field("total", 1, 1, 8).widget(WT_DYNAMIC_LABEL);
    b.report("r");
    ScreenPtr report = b.build();
    EXPECT_EQ(rw_event_callback(RW_EV_WORD_WRAP, 0, scr_field_by_name("total", report.get())), 1);
    // Through the property interface, with the report writer started: the
    // multi-line widget reads and sets word_wrap.
    const ObjectId id = pr_id_assign(0, OBJ_KIND_WIDGET, notes);
    ASSERT_GT(id, 0);
    EXPECT_EQ(sm_prop_set_int(id, kWordWrap, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, kWordWrap), 1);
}

TEST_F(RwEventTest, AReportReadWhileTheNeverPiOptionIsDisabledKeepsThePresentationLayer) {
    constexpr int kDisableNeverPi = 511;
    ost_test::TempDir dir;
    const int library = ost_test::open_new_library(dir.file("reports.lib"));
    ASSERT_GT(library, 0);
    ReportBuilder b("rep", 6, 30);
    b.screen().label(1, 1, "Total");
    b.report("r");
    ScreenPtr built = b.build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, built.get()), library, "rep"), 0);
    struct Case {
        int option;
        bool no_pi;
    };
    // The screen is saved once and read twice, because the flag is settled while reading: option 0
    // sets SCR_REPORT_NO_PI, option 1 leaves it clear.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kDisableNeverPi, c.option), 0);
        ASSERT_EQ(sm_r_window("rep", 0, 0), 0);
        EXPECT_EQ((scr_current()->flags & SCR_REPORT_NO_PI) != 0, c.no_pi);
        sm_close_window();
    }
    // The option belongs to the application, not to the window, so it is put back for the tests
    // that follow.
    sm_prop_set_int(PR_APPLICATION, kDisableNeverPi, 0);
}

TEST_F(RwEventTest, CopyMakesTheObjectTheTargetsWholeTree) {
    Sample source;
    ReportBuilder other("other");
    // The target starts with a report and an inclusion of its own, to show that the copy displaces
    // the tree but leaves the inclusions alone.
    other.report("old");
    other.inclusion("kept");
    ScreenPtr target = other.build();
    // The request names the target screen, then the object to copy, and receives the new root in
    // result.
    RwCopyRequest copy{target.get(), source.detail(), nullptr};
    rw_event_callback(RW_EV_COPY, 0, &copy);
    ASSERT_NE(copy.result, nullptr);
    RwObject* root = rw_tree_root(target.get());
    EXPECT_EQ(root, copy.result);
    EXPECT_EQ(root->type, RW_DETAIL);
    EXPECT_EQ(root->next, nullptr);           // the detail alone, not its siblings
    EXPECT_NE(root->list[1], nullptr);        // with its children
    // The copied object must name its new screen as owner; keeping the source's owner would tie it
    // to a screen with a separate lifetime.
    EXPECT_EQ(root->header.owner, target.get());
    ASSERT_NE(rw_screen_ext(target.get())->inclusions, nullptr);
    EXPECT_STREQ(rw_screen_ext(target.get())->inclusions->name, "kept");
    // Not a report object: no copy.
    RwCopyRequest none{target.get(), target.get(), nullptr};
    rw_event_callback(RW_EV_COPY, 0, &none);
    EXPECT_EQ(none.result, nullptr);
}

TEST_F(RwEventTest, ObjectCopyAndDeleteOfAReportObjectReachTheReportWriter) {
    Sample source;
    ReportBuilder other("other");
    other.report("old");
    ScreenPtr target = other.build();
    // The same copy as above, now through the public call: parent id first, source id second, and
    // the returned id resolves to the target's new root.
    const ObjectId copied = sm_obj_copy_id(pr_id_of_record(0, target.get()), pr_id_of_record(0, source.detail()));
    ASSERT_GT(copied, 0);
    RwObject* root = rw_tree_root(target.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pr_id_object(0, copied), root);
    EXPECT_EQ(root->type, RW_DETAIL);
    // Deleting the source's statement takes it out of its detail.
    RwObject* statement = source.detail()->list[0];
    ASSERT_NE(statement, nullptr);
    ASSERT_EQ(statement->type, RW_STATEMENT);
    EXPECT_EQ(sm_obj_delete_id(pr_id_of_record(0, statement)), 0);
    // The old pointer is compared but not followed, because the object behind it has been deleted.
    EXPECT_NE(source.detail()->list[0], statement);
}

TEST_F(RwEventTest, FreeingAScreenReleasesTheExtensionAndTheStoredTree) {
    Sample s;
    // Establishes that the stored tree is there to begin with; otherwise finding it gone
    // afterwards would prove nothing.
    ASSERT_NE(edit_find(s.screen->header.ext, RW_TREE_CODE), nullptr);
    rw_event_callback(RW_EV_FREED, 0, s.screen.get());
    EXPECT_EQ(rw_screen_ext(s.screen.get()), nullptr);
    EXPECT_EQ(edit_find(s.screen->header.ext, RW_TREE_CODE), nullptr);
}

struct CellCase {
    const char* width;
    const char* height;
    int want_width;
    int want_height;
};

TEST_F(RwEventTest, CellSizeFollowsAttributes9And10) {
    // Sizes come out in twips, 1440 to the inch: 0.1in is 144, and 5mm is 283.46, cut to 283. The
    // bare "10" beside a millimetre width gives 566, which is 10 mm cut down, while a bare "72"
    // width stays 72. Missing values give 144 by 240.
    const CellCase cases[] = {
        {"0.1in", "0.25in", 144, 360},
        {"5mm", "10", 283, 566},
        {nullptr, nullptr, 144, 240},
        {"72", "", 72, 240},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(std::string(c.width != nullptr ? c.width : "-") + " " + (c.height != nullptr ? c.height : "-"));
        // A fresh screen per case keeps one row's attributes from reaching the next.
        Sample s;
        // Null leaves the attribute off altogether, which is a different case from setting it to
        // an empty string; for the height both end at 240.
        if (c.width != nullptr) addin_attr_set(&s.screen->header, 9, 0, c.width);
        if (c.height != nullptr) addin_attr_set(&s.screen->header, 10, 0, c.height);
        rw_event_callback(RW_EV_CELL_SIZE, 0, s.screen.get());
        EXPECT_EQ(rw_screen_ext(s.screen.get())->cell_width, c.want_width);
        EXPECT_EQ(rw_screen_ext(s.screen.get())->cell_height, c.want_height);
    }
}

// Event 30: a layout area's font takes half the report cell's height in
// twips as its size (tenths of a point), through the screen manager's font
// resolution.
TEST_F(RwEventTest, ALayoutAreasFontIsSizedFromTheCellHeight) {
    ReportBuilder b("rep");
    b.screen().box(1, 1, 4, 20).box_flags(BOX_LAYOUT);
    b.report("r");
    ScreenPtr screen = b.build();
    addin_attr_set(&screen->header, 10, 0, "300");
    // The attribute takes effect when this event computes the cell size, so it must run before the
    // font is resolved.
    rw_event_callback(RW_EV_CELL_SIZE, 0, screen.get());
    ASSERT_EQ(rw_screen_ext(screen.get())->cell_height, 300);
    ASSERT_NE(screen->boxes, nullptr);
    const int font = font_resolve(FontItem{OBJ_KIND_BOX, screen->boxes}, 0, FONT_FAMILY_WINDOWS);
    ASSERT_NE(font, 0);
    int tenths = 0;
    font_desc_get(font, FONT_SIZE, &tenths, nullptr);
    // A tenth of a point is two twips, so the 300 twip cell gives 300 / 2 = 150 tenths, or 15
    // points.
    EXPECT_EQ(tenths, 150);
    // The resolved font is a handle that the test releases itself.
    font_desc_free(font);
    // With no box to work from, the event answers 0.
    EXPECT_EQ(rw_event_callback(RW_EV_BOX_FONT, 0, nullptr), 0);
}

// ---- The error channel ----------------------------------------------------------------

struct Shown {
    std::string label;
    std::string text;
};
std::vector<Shown> g_shown;

// Stands in for the message display. The label is copied at once because it is separate state that
// can differ by the next message, and null text is stored as empty.
int capture(const char* text, int) {
    g_shown.push_back({msg_error_label(), text != nullptr ? text : ""});
    return 1;
}

// Routes messages into g_shown for the length of a test. The base fixture is set up first and torn
// down last, so the intercept and the error state change only while the report writer's fixture is
// in place.
class RwErrorTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        g_shown.clear();
        // Keeps the previous intercept so that TearDown can put it back.
        saved_ = msg_set_intercept(capture);
        rw_error_reset();
    }
    void TearDown() override {
        msg_set_intercept(saved_);
        rw_error_reset();
        RwTest::TearDown();
    }
    MsgInterceptHook saved_ = nullptr;
};

TEST_F(RwErrorTest, MessagesOfEachContextKind) {
    Sample s;
    RwObject* detail = s.detail();
    // All the contexts are set once and stay in place for the whole table, so differences between
    // the messages come from the codes alone.
    rw_error_context(RW_SLOT_REPORT_FILE, "sales.rpt");
    rw_error_context(RW_SLOT_REPORT, s.root());
    rw_error_context(RW_SLOT_OBJECT, detail);
    rw_error_context(RW_SLOT_DETAIL, "select * from t");
    rw_error_context(RW_SLOT_FILE, "out.txt");
    struct Case { uint32_t code; const char* want; };
    // A code is built from severity, context kind and message number. Kind 1 adds no line of its
    // own, 2 adds the object, 3 the detail text and 6 the file; for example rw_code(1, 6, 5) adds
    // the 'out.txt' line before message 5.
    const Case cases[] = {
        {rw_code(1, 1, 7), "Report Execution%NReport File: 'sales.rpt' Report: r%NMessage: Output canceled.%N"},
        {rw_code(1, 2, 47), "Report Execution%NReport File: 'sales.rpt' Report: r%NDetail: SQL select%N"
                            "Message: Break field not found.%N"},
        {rw_code(1, 3, 72), "Report Execution%NReport File: 'sales.rpt' Report: r%N"
                            "Detail statement: select * from t%NMessage: Bad query.%N"},
        {rw_code(1, 6, 5), "Report Execution%NReport File: 'sales.rpt' Report: r%NFile IO error: 'out.txt' %N"
                           "Message: Cannot create file for output.%N"},
        {rw_code(1, 1, 2), "Report Execution%NReport File: 'sales.rpt' Report: r%NMessage: Internal error!%N"},
    };
    for (const Case& c : cases) {
        // Emptied for each code so that entry 0 is the message just raised.
        g_shown.clear();
        EXPECT_EQ(rw_error(c.code), 1);
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0].text, c.want);
        EXPECT_EQ(g_shown[0].label, "RW ERROR:");
        EXPECT_STREQ(sm_rw_error_message(), c.want);
    }
}

TEST_F(RwErrorTest, WarningsWorstCodeAndAbnormalEnd) {
    // A warning of severity 16 at level 1: not shown, not the worst code.
    EXPECT_EQ(rw_error(rw_code(16, 1, 62)), 0);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(rw_error_worst(), 0u);
    // At level 16 it is shown with the warning label.
    rw_warning_level_set(16);
    EXPECT_EQ(rw_error(rw_code(16, 1, 62)), 1);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].label, "RW WARNING:");
    // Stop codes are recorded, never shown; the lowest severity is the worst.
    EXPECT_EQ(rw_error(rw_code(4, 1, 0)), 0);
    EXPECT_EQ(rw_error(rw_code(3, 1, 0)), 0);
    EXPECT_EQ(rw_error(rw_code(5, 1, 0)), 0);
    // The severity sits in the top byte of the code, hence the shift by 24.
    EXPECT_EQ(rw_error_worst() >> 24, 3u);
    // Two errors, two messages; the last message is the second.
    g_shown.clear();
    rw_error(rw_code(1, 1, 11));
    rw_error(rw_code(1, 5, 12));
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_STREQ(sm_rw_error_message(), "Report Execution%NMessage: Named report not found.%N");
    // After a shown error the abnormal end adds nothing; after a reset it does.
    rw_error_abnormal();
    EXPECT_EQ(g_shown.size(), 2u);
    // The reset forgets that an error was shown, which lets the abnormal end report itself again.
    rw_error_reset();
    rw_error_abnormal();
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[2].text, "Report Execution%NMessage: Abnormal termination.%N");
    // The extra text is shown once.
    rw_error_context(RW_SLOT_EXTRA, "sm_nothing");
    rw_error(rw_code(1, 4, 37));
    rw_error(rw_code(1, 4, 37));
    // The list has not been emptied since the two errors above, so these messages follow the
    // abnormal end at index 2.
    EXPECT_EQ(g_shown[3].text, "Report Execution%Nsm_nothing%NMessage: Function not installed.%N");
    EXPECT_EQ(g_shown[4].text, "Report Execution%NMessage: Function not installed.%N");
}

TEST_F(RwErrorTest, ObjectDescriptions) {
    struct Case { int type; int kind; int source; const char* name; const char* text; const char* want_long; const char* want_short; };
    // The long form prefers the name, then the text, then <Unnamed>: the detail "d1" hides its
    // text "cur". The short form of a detail gives its source word with a trailing space and
    // leaves out name and text; other types fall back to their type word.
    const Case cases[] = {
        {RW_REPORT, 0, 0, "sales", nullptr, "Report: sales", "sales"},
        {RW_REPORT, 0, 0, nullptr, nullptr, "Report: <Unnamed>", "Report"},
        {RW_FORMAT, 0, 0, nullptr, nullptr, "Format: <Unnamed>", "Format"},
        {RW_DETAIL, 4, 15, nullptr, "select x", "Detail: SQL select x", "SQL "},
        {RW_DETAIL, 5, 31, nullptr, "f()", "Instance: Function f()", "Function "},
        {RW_DETAIL, 4, 16, "d1", "cur", "Detail: d1", "Cursor "},
        {RW_DETAIL, 4, 0, nullptr, nullptr, "Detail: <Unnamed>", "Detail"},
        {RW_GROUP, 0, 0, nullptr, "cust", "Group: cust", "cust"},
        {RW_STATEMENT, 20, 0, nullptr, "body", "Print: body", "body"},
        {RW_STATEMENT, 21, 0, nullptr, "sub", "Subreport: sub", "sub"},
        {RW_STATEMENT, 23, 0, nullptr, "f", "Call: f", "f"},
        {RW_STATEMENT, 26, 0, nullptr, nullptr, "End Page: <Unnamed>", "End Page"},
        {RW_STATEMENT, 24, 0, nullptr, "x", "Unknown", "Unknown"},
        {RW_PARAMETER, 0, 0, "p", nullptr, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want_long);
        RwObject* o = rw_cobj_new(c.type);
        ASSERT_NE(o, nullptr);
        rw_cobj_set_name(o, c.name);
        // The text lives under a different property in each type, so the type decides which setter
        // applies; the remaining types get a name at most.
        if (c.type == RW_DETAIL) {
            rw_cobj_set_int(o, RW_DETAIL_KIND, c.kind);
            rw_cobj_set_int(o, RW_DETAIL_SOURCE, c.source);
            rw_cobj_set_string(o, RW_DETAIL_TEXT, c.text);
        } else if (c.type == RW_GROUP) {
            rw_cobj_set_string(o, RW_GROUP_FIELD, c.text);
        } else if (c.type == RW_STATEMENT) {
            rw_cobj_set_int(o, RW_STMT_KIND, c.kind);
            rw_cobj_set_string(o, RW_STMT_TEXT, c.text);
        }
        char* long_form = rw_object_describe(o, 1);
        char* short_form = rw_object_describe(o, 0);
        EXPECT_STREQ(long_form, c.want_long);
        EXPECT_STREQ(short_form, c.want_short);
        // Both descriptions are allocated for the caller, who frees them with sm_ffree.
        sm_ffree(long_form);
        sm_ffree(short_form);
        rw_tree_free(o);
    }
}

}  // namespace

namespace {

// rw_init with SMBASE naming a directory.
int init_with_base(const std::string& base) {
    setup_table_reset();
    setup_preset_set(SP_SMBASE, base.c_str());
    const int result = rw_init();
    setup_table_reset();
    return result;
}

TEST_F(RwErrorTest, StartUpOpensTheLibraryOrSaysItCannot) {
    // Removes the hooks first, so that the null check after the failed start shows that rw_init
    // installed none.
    rw_hooks_remove();
    ost_test::TempDir empty;
    // An empty directory holds no library: the start returns 2, the library handle stays negative
    // and one message names the file.
    EXPECT_EQ(init_with_base(empty.path()), 2);
    EXPECT_EQ(rw_event_hook, nullptr);
    EXPECT_LT(rw_syslib(), 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_NE(g_shown[0].text.find("(ostrw5.lib)"), std::string::npos) << g_shown[0].text;

    kv_lib8_register();  // as the screen manager's start-up does
    const char* base = std::getenv("OST_BASE_DIR");
    // Must stop the test here, because building the std::string argument below from a null pointer
    // is undefined.
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(init_with_base(base), 0);
    EXPECT_EQ(rw_event_hook, rw_event_callback);
    EXPECT_GE(rw_syslib(), 0);
    // Shut-down closes it again.
    EXPECT_EQ(rw_event_callback(RW_EV_SHUTDOWN, 0, nullptr), 0);
    EXPECT_LT(rw_syslib(), 0);
}

// A file of the library's name that is no library: the open's code -3 is
// told with its own message, naming the library.
TEST_F(RwErrorTest, AStartUpLibraryThatIsNoLibraryIsToldSo) {
    rw_hooks_remove();
    kv_lib8_register();
    ost_test::TempDir base;
    // The file exists under the right name but has the wrong content, so the open gets past a
    // missing file and fails on the format.
    base.write("ostrw5.lib", "this is not a library");
    EXPECT_EQ(init_with_base(base.path()), 2);
    EXPECT_EQ(rw_syslib(), -3);
    // An assertion rather than an expectation, since back() on an empty vector is undefined.
    ASSERT_FALSE(g_shown.empty());
    // The expected text is looked up by message number, so the test follows the wording in the
    // message file.
    EXPECT_EQ(g_shown.back().text, std::string(sm_msg_get(32861)) + " (ostrw5.lib)");   // SM_FL_FLLIB
}

}  // namespace
