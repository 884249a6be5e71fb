// The presentation vocabulary: add-in attributes of screens, widgets, labels
// and boxes, their flags, the measures, anchors, shrinking and trimming
// rules, ActiveX settings and the application's rows, each row what a caller
// does through the property interface and what it answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "probe_util.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::ProbeCase;
using core_test::prop;
using ost_test::ScreenBuilder;
using namespace core_test;

namespace pirows_cases {

// Gives the id of the first box whose kind bits are exactly flags, or 0 when the screen has none.
// A horizontal line has no kind bit and is asked for with 0; other bits in box->flags are masked
// off and do not disturb the match.
ObjectId kind_box(ScreenRecord* screen, uint32_t flags) {
    // A kind left out of this mask would pass for a horizontal line, since nothing of it would
    // survive the masking. Grids, charts and tab decks are therefore listed although no test here
    // asks for them.
    constexpr uint32_t kKinds = BOX_VLINE | BOX_BOX | BOX_LAYOUT | BOX_GRID | BOX_CHART | BOX_TAB_DECK;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & kKinds) == flags) return pr_id_of(0, OBJ_KIND_BOX, box);
    }
    return 0;
}

// Folds a negative code into one word, so that a row can demand a refusal without fixing its code:
// "-8" and "-11" both give "refused". Other codes pass through, and an empty string stays empty,
// as its code[0] is the terminating null.
std::string refused(const std::string& code) { return code == "0" ? "0" : code[0] == '-' ? "refused" : code; }

// The sub-codes of operation 3081 the recorder saw, in order.
std::string told(const ost_test::ControlRecorder& recorder) {
    // A blank follows the last number too, so expected texts end in one: notices 132 and 133 give
    // "132 133 ".
    std::string out;
    for (const ost_test::ControlCall& c : recorder.calls_of(3081)) out += std::to_string(c.value) + " ";
    return out;
}

ScreenBuilder pi_screen() {
    ScreenBuilder b("pi", 24, 80);
    b.field("txt", 1, 1, 8).widget(2);
    b.field("dyn", 2, 1, 8).widget(1);
    b.field("mle", 3, 1, 8).widget(3);
    b.field("btn", 5, 1, 8).widget(4);
    b.field("ax", 7, 1, 8).widget(20);
    // Four boxes that kind_box() tells apart by their flags. The one with flags 0 is the
    // horizontal line, with 14 as both its first and last row; the vertical line starts and ends
    // in column 30.
    b.box(10, 1, 12, 20).box_flags(BOX_BOX);
    b.box(14, 1, 14, 20).box_flags(0);
    b.box(10, 30, 16, 30).box_flags(BOX_VLINE);
    b.box(18, 1, 20, 20).box_flags(BOX_LAYOUT);
    b.deck(16, 40, 22, 78).card("k1", "One");
    // The blank after "Lbl" is needed: the row that gives this label a width expects its four
    // characters trimmed to three.
    b.label(22, 1, "Lbl ").attr(102, "1");
    return b;
}

TEST_F(CoreScreen, ScreenWindowStyles) {
    use(pi_screen());
    const ObjectId scr = screen_id();
    // The expected text is what the calls return, run together: a set adds its code, a read its
    // value, or E and the error code when it fails. So "02" is a set that returned 0 and a read of
    // 2. The rows share one screen, so a default has to be checked before a row sets that
    // property.
    const std::vector<ProbeCase> cases = {
        {"startup normal by default", [&] { return gi(scr, "startup"); }, "0"},
        {"startup iconified",
         [&] {
             ost_test::ControlRecorder recorder;
             // Since C++17 the left side of << is evaluated before the right, so the set comes
             // before the read and told() runs last. The parts "0", "1" and "132 133 " join to
             // "01132 133 ".
             return Seq{} << si(scr, "startup", 1) << gi(scr, "startup") << told(recorder);
         },
         "01132 133 "},
        {"startup maximized", [&] { return Seq{} << si(scr, "startup", 2) << gi(scr, "startup"); }, "02"},
        {"startup normal again", [&] { return Seq{} << si(scr, "startup", 0) << gi(scr, "startup"); }, "00"},
        {"both boxes by default", [&] { return gi(scr, "max_min"); }, "1"},
        {"max_min 2 only minimisable",
         [&] {
             ost_test::ControlRecorder recorder;
             return Seq{} << si(scr, "max_min", 2) << gi(scr, "max_min") << told(recorder);
         },
         "02136 134 "},
        {"max_min 3", [&] { return Seq{} << si(scr, "max_min", 3) << gi(scr, "max_min"); }, "03"},
        {"max_min 0 neither", [&] { return Seq{} << si(scr, "max_min", 0) << gi(scr, "max_min"); }, "00"},
        {"a plain screen is kept in the frame", [&] { return gi(scr, "keep_in_frame"); }, "1"},
        {"keep on top of a screen in the frame", [&] { return gi(scr, "keep_on_top"); }, "0"},
        {"keep on top is read-only", [&] { return si(scr, "keep_on_top", 1); }, "-13"},
        {"parent window of a screen in the frame", [&] { return gi(scr, "parent_window"); }, "0"},
        {"keep in frame is read-only", [&] { return si(scr, "keep_in_frame", 0); }, "-13"},
        {"wallpaper centred by default", [&] { return gi(scr, "wallpaper_style"); }, "1"},
        {"wallpaper tiled", [&] { return Seq{} << si(scr, "wallpaper_style", 10) << gi(scr, "wallpaper_style"); }, "010"},
        {"wallpaper centred", [&] { return Seq{} << si(scr, "wallpaper_style", 1) << gi(scr, "wallpaper_style"); }, "01"},
        {"an icon is stored and told",
         [&] {
             ost_test::ControlRecorder recorder;
             return Seq{} << ss(scr, "icon", "app.ico") << gs(scr, "icon") << told(recorder);
         },
         "0app.ico3 "},
        {"close item is kept inverted",
         [&] { return Seq{} << si(scr, "close_item", 0) << gi(scr, "close_item") << si(scr, "close_item", 1) << gi(scr, "close_item"); },
         "0001"},
        {"grid width measure", [&] { return Seq{} << ss(scr, "grid_width", "2.5") << gs(scr, "grid_width"); }, "02.5"},
        {"shrinking K", [&] { return Seq{} << si(scr, "horiz_shrinking", 1) << gi(scr, "horiz_shrinking"); }, "01"},
        {"shrinking P", [&] { return Seq{} << si(scr, "vert_shrinking", 2) << gi(scr, "vert_shrinking"); }, "02"},
        {"shrinking 3", [&] { return si(scr, "vert_shrinking", 3); }, "-8"},
        {"no shrinking text reads 0", [&] { return gi(widget("txt"), "horiz_shrinking"); }, "E-6"},
        {"region margin", [&] { return Seq{} << ss(scr, "region_margin", "1") << gs(scr, "region_margin"); }, "01"},
        {"gui height of a screen sets its lines",
         [&] { return Seq{} << ss(scr, "gui_height", "30") << std::to_string(screen()->lines); }, "031"},
        {"window state without a presentation layer", [&] { return gi(scr, "window_state"); }, "0"},
        {"window state is read-only", [&] { return si(scr, "window_state", 1); }, "-13"},
        {"window position without a presentation layer", [&] { return gs(scr, "gui_start_column"); }, "E-6"},
    };
    // The lambdas hold scr by reference, so the cases have to run while it exists. The close_item
    // row gives "0001" because it sets 0, reads 0, sets 1 and reads 1, and both sets return 0.
    run_cases(cases);
}

TEST_F(CoreScreen, WidgetAndLabelAddIns) {
    use(pi_screen());
    const ObjectId txt = widget("txt"), dyn = widget("dyn"), mle = widget("mle"), btn = widget("btn");
    const ObjectId ax = widget("ax"), card = widget("k1"), label = label_id(0);
    // Failed reads differ in their code. E-6 means that the property does not apply, as with a
    // control name on a plain text, while the anchor and start row of a tab card give E-1. The row
    // on keep_image_size without a pixmap must come before the one that gives btn its picture, for
    // afterwards the property applies.
    const std::vector<ProbeCase> cases = {
        {"gui height stored and told",
         [&] {
             ost_test::ControlRecorder recorder;
             return Seq{} << ss(txt, "gui_height", "3") << gs(txt, "gui_height") << told(recorder);
         },
         "0313 "},
        {"a tab card has no gui height", [&] { return gs(card, "gui_height"); }, "E-6"},
        {"auto horiz resize of a text", [&] { return Seq{} << si(txt, "auto_horiz_resize", 1) << gi(txt, "auto_horiz_resize"); },
         "01"},
        {"auto horiz resize of a dynamic label", [&] { return gi(dyn, "auto_horiz_resize"); }, "E-6"},
        {"auto vert resize of a text", [&] { return gi(txt, "auto_vert_resize"); }, "E-6"},
        {"auto vert resize of a multi-line text", [&] { return Seq{} << si(mle, "auto_vert_resize", 1) << gi(mle, "auto_vert_resize"); },
         "01"},
        {"horiz min size of a text", [&] { return Seq{} << ss(txt, "horiz_min_size", "4") << gs(txt, "horiz_min_size"); }, "04"},
        {"vert min size of a text", [&] { return gs(txt, "vert_min_size"); }, "E-6"},
        {"armed pixmap of a text", [&] { return gs(txt, "armed_pixmap"); }, "E-6"},
        {"keep image size without a pixmap", [&] { return gi(btn, "keep_image_size"); }, "E-6"},
        {"a pixmap tells the size first",
         [&] {
             ost_test::ControlRecorder recorder;
             // 14 is also the notice of a GUI width and 13 that of a GUI height; both measures are
             // announced ahead of 28, the picture.
             return Seq{} << ss(btn, "active_pixmap", "b.bmp") << gs(btn, "active_pixmap") << told(recorder);
         },
         "0b.bmp14 13 28 "},
        {"keep image size with a pixmap", [&] { return Seq{} << si(btn, "keep_image_size", 1) << gi(btn, "keep_image_size"); },
         "01"},
        {"customer drawn button", [&] { return Seq{} << si(btn, "customer_drawn", 1) << gi(btn, "customer_drawn"); }, "01"},
        {"anchors by default", [&] { return Seq{} << gi(txt, "horiz_anchor") << gi(txt, "vertical_anchor"); }, "01"},
        {"anchor 1 reads back", [&] { return Seq{} << si(txt, "horiz_anchor", 1) << gi(txt, "horiz_anchor"); }, "01"},
        {"anchor 2", [&] { return Seq{} << si(txt, "vertical_anchor", 2) << gi(txt, "vertical_anchor"); }, "02"},
        {"anchor 3", [&] { return si(txt, "horiz_anchor", 3); }, "-8"},
        {"a tab card has no anchor", [&] { return gi(card, "horiz_anchor"); }, "E-1"},
        {"a tab card has no gui start row", [&] { return gs(card, "gui_start_row"); }, "E-1"},
        {"gui start row of a widget", [&] { return Seq{} << ss(txt, "gui_start_row", "1.5") << gs(txt, "gui_start_row"); },
         "01.5"},
        {"gui spacing", [&] { return Seq{} << ss(txt, "gui_spacing", "2") << gs(txt, "gui_spacing"); }, "02"},
        {"control name of a text", [&] { return gs(txt, "control_name"); }, "E-6"},
        {"control name is read-only", [&] { return ss(ax, "control_name", "x"); }, "-13"},
        {"clsid is read-only", [&] { return ss(ax, "clsid", "x"); }, "-13"},
        {"show status text", [&] { return Seq{} << si(ax, "show_status_text", 1) << gi(ax, "show_status_text"); }, "01"},
        {"other props by index",
         [&] {
             ost_test::ControlRecorder recorder;
             // Both entries are written before either is read, so the row also shows that the
             // second did not replace the first. The parts are "0", "0", "a=1", "b=2" and "73 73
             // ".
             return Seq{} << ssm(ax, "other_props", 1, "a=1") << ssm(ax, "other_props", 2, "b=2") << gsm(ax, "other_props", 1) <<
                    gsm(ax, "other_props", 2) << told(recorder);
         },
         "00a=1b=273 73 "},
        {"other props over 251 characters", [&] { return ssm(ax, "other_props", 1, std::string(252, 'o').c_str()); },
         "-11"},
        {"a label's active pixmap", [&] { return Seq{} << ss(label, "active_pixmap", "l.bmp") << gs(label, "active_pixmap"); },
         "0l.bmp"},
        {"a width given to a label sized to its text trims it",
         [&] { return Seq{} << ss(label, "gui_width", "20") << gi(label, "length") << "[" << gs(label, "gui_width") << "]"; },
         "03[]"},
    };
    // The last row gives "03[]": the set returns 0, the length is 3 and no width is stored. The
    // brackets make the empty text visible, which would otherwise leave no trace in the joined
    // string.
    run_cases(cases);
}

TEST_F(CoreScreen, BoxAddIns) {
    use(pi_screen());
    // A search that finds nothing gives id 0 and no failure, so the kinds asked for here must
    // exist in pi_screen().
    const ObjectId box = kind_box(screen(), BOX_BOX), hline = kind_box(screen(), 0);
    const ObjectId vline = kind_box(screen(), BOX_VLINE), area = kind_box(screen(), BOX_LAYOUT);
    // These rows build on one another. The anchor fails after position_region is set to 0, and
    // "010" is the same box with the region on again: set code 0, region 1, anchor 0. Then the
    // region settings are stored, "000211" being three set codes followed by 2, 1 and 1, and the
    // next row turns the region off and finds them gone.
    const std::vector<ProbeCase> cases = {
        {"a box has no row margin", [&] { return gs(box, "row_margin"); }, "E-6"},
        {"trim ends of a line without a text", [&] { return gi(hline, "trim_ends"); }, "133"},
        {"a box has no trim ends", [&] { return gi(box, "trim_ends"); }, "E-6"},
        {"auto horiz resize of a horizontal line",
         [&] { return Seq{} << si(hline, "auto_horiz_resize", 1) << gi(hline, "auto_horiz_resize"); }, "01"},
        {"a vertical line has no auto horiz resize", [&] { return gi(vline, "auto_horiz_resize"); }, "E-6"},
        {"a horizontal line has no gui end row", [&] { return gs(hline, "gui_end_row"); }, "E-1"},
        {"a vertical line's gui end row", [&] { return Seq{} << ss(vline, "gui_end_row", "7") << gs(vline, "gui_end_row"); },
         "07"},
        {"a layout area has no gui start column", [&] { return gs(area, "gui_start_column"); }, "E-1"},
        {"a layout area has no anchor", [&] { return gi(area, "horiz_anchor"); }, "E-1"},
        {"position region is on by default", [&] { return gi(box, "position_region"); }, "1"},
        {"a box's anchor without a position region",
         [&] { return Seq{} << si(box, "position_region", 0) << gi(box, "horiz_anchor"); }, "0E-1"},
        {"position region on",
         [&] { return Seq{} << si(box, "position_region", 1) << gi(box, "position_region") << gi(box, "horiz_anchor"); }, "010"},
        {"region settings of a box",
         [&] { return Seq{} << ss(box, "min_horiz_space", "2") << ss(box, "region_margin", "1") << si(box, "horiz_shrinking", 1) <<
                      gs(box, "min_horiz_space") << gs(box, "region_margin") << gi(box, "horiz_shrinking"); },
         "000211"},
        {"position region off clears them",
         [&] { return Seq{} << si(box, "position_region", 0) << "[" << gs(box, "min_horiz_space") << gs(box, "region_margin") << "]" <<
                      gi(box, "horiz_shrinking"); },
         "0[]0"},
        {"a line has no min horiz space", [&] { return gs(hline, "min_horiz_space"); }, "E-6"},
    };
    // Cleared settings show as "0[]0": the set's code, two texts that read empty and a shrinking
    // of 0. They still read without an error, unlike the E-6 that a line gives for
    // min_horiz_space.
    run_cases(cases);
}

TEST_F(CoreScreen, ApplicationPresentationRowsWithoutAPresentationLayer) {
    const ObjectId app = PR_APPLICATION;
    // No recorder exists here, so the rows show the answers without a layer. 69 and 4097 lie just
    // outside the message box widths and are refused, while 70 is taken. Tooltip display gives
    // "0100": set 1, read 1, set 0, read 0.
    const std::vector<ProbeCase> cases = {
        {"message box width starts at 240", [&] { return gi(app, "message_box_width"); }, "240"},
        {"message box width below 70", [&] { return refused(si(app, "message_box_width", 69)); }, "refused"},
        {"message box width above 4096", [&] { return refused(si(app, "message_box_width", 4097)); }, "refused"},
        {"message box width 70", [&] { return Seq{} << si(app, "message_box_width", 70) << gi(app, "message_box_width"); }, "070"},
        {"default row margin", [&] { return gi(app, "default_row_margin"); }, "9999"},
        {"a negative row margin", [&] { return si(app, "default_row_margin", -1); }, "-8"},
        {"tooltip delay", [&] { return Seq{} << gi(app, "tooltip_delay") << gi(app, "tooltip_duration"); }, "00"},
        {"tooltip display is option 85",
         [&] { return Seq{} << si(app, "tooltip_display", 1) << gi(app, "tooltip_display") << si(app, "tooltip_display", 0) <<
                      gi(app, "tooltip_display"); },
         "0100"},
        {"the frame's title", [&] { return gs(app, "title"); }, "E-6"},
        {"toolbar settings", [&] { return gi(app, "toolbar_hidden"); }, "E-6"},
    };
    run_cases(cases);
    // The width belongs to the application, so it does not go away with the screen. The rows left
    // it at 70, and WithoutAPresentationLayer expects 240.
    sm_prop_set_int(app, prop("message_box_width"), 240);
}

// The rows the presentation layer answers, with a recorder in its place that
// answers as the test says.
TEST_F(CoreScreen, RowsThePresentationLayerAnswers) {
    use(pi_screen());
    const ObjectId app = PR_APPLICATION, scr = screen_id(), txt = widget("txt");
    // One recorder serves the whole table, so calls of earlier rows pile up in it. The rows that
    // look at recorded calls clear it first.
    ost_test::ControlRecorder recorder;
    // A toolbar write is given two answers, 1294 for the read that opens a set and 1295 for the
    // write itself. In the refused write the first is 0, so the -6 comes from the second. A title
    // that the layer answers with 0 counts as not given and reads as E-6.
    const std::vector<ProbeCase> cases = {
        // The presentation layer answers the toolbar operations with the
        // property interface's codes (it maps the driver's -18, 0 and -1).
        {"a toolbar read the layer does", [&] { recorder.answer(1294, 0); return gi(app, "toolbar_hidden"); }, "0"},
        {"a toolbar property that does not apply", [&] { recorder.answer(1294, -6); return gi(app, "toolbar_hidden"); }, "E-6"},
        {"no such toolbar", [&] { recorder.answer(1294, -2); return gi(app, "toolbar_hidden"); }, "E-2"},
        {"no such property", [&] { recorder.answer(1294, -1); return gi(app, "toolbar_hidden"); }, "E-1"},
        {"a toolbar write", [&] { recorder.answer(1294, 0); recorder.answer(1295, 0); return si(app, "toolbar_current_site", 16); },
         "0"},
        {"a refused toolbar write",
         [&] { recorder.answer(1294, 0); recorder.answer(1295, -6); return si(app, "toolbar_show_labels", 1); }, "-6"},
        {"a title the frame does not give", [&] { recorder.answer(521, 0); return gs(app, "title"); }, "E-6"},
        {"the window state is the layer's", [&] { recorder.answer(793, 2); return gi(scr, "window_state"); }, "2"},
        {"the row margin is the layer's", [&] { recorder.answer(3853, 4); return gi(app, "default_row_margin"); }, "4"},
        {"a row margin is passed on",
         [&] {
             recorder.clear();
             recorder.answer(3853, 4);
             const std::string rc = si(app, "default_row_margin", 6);
             std::string values;
             // Expected is "0 -1 6 ": the set's code, the opening read, sent as -1, and the new
             // margin passed on as 6.
             for (const ost_test::ControlCall& c : recorder.calls_of(3853)) values += std::to_string(c.value) + " ";
             return rc + " " + values;
         },
         "0 -1 6 "},
        {"tooltip timing through operation 1296",
         [&] {
             recorder.clear();
             const std::string value = gi(app, "tooltip_delay");
             // The value alone would prove little, as a delay of 0 is also the answer without a
             // layer. The count shows that the layer was asked, and asked once.
             return Seq{} << value << " " << std::to_string(recorder.calls_of(1296).size());
         },
         "0 1"},
        {"the window position comes from the layer",
         [&] {
             recorder.clear();
             gs(scr, "gui_start_column");
             const auto calls = recorder.calls_of(792);
             // calls[0] is read only when there is a call, so a missing one shows as "0" against
             // the expected "1 3087" instead of reading past an empty vector.
             return Seq{} << std::to_string(calls.size()) << (calls.empty() ? "" : " " + std::to_string(calls[0].value));
         },
         "1 3087"},
        {"a window position is stored", [&] { return si(scr, "gui_start_row", 0) == "0" ? ss(scr, "gui_start_row", "12") : "?"; },
         "0"},
        {"a popup menu of a screen is told",
         [&] {
             recorder.clear();
             const std::string rc = ss(scr, "popup_menu", "menu1");
             std::string out;
             for (const ost_test::ControlCall& c : recorder.calls_of(3081)) out += std::to_string(c.value) + " ";
             return rc + " " + out;
         },
         "0 12 "},
        {"a widget's width is stored and told",
         [&] {
             recorder.clear();
             const std::string rc = ss(txt, "gui_width", "40");
             std::string out;
             for (const ost_test::ControlCall& c : recorder.calls_of(3081)) out += std::to_string(c.value) + " ";
             // out was gathered before this read, so the list holds the notices of the set alone:
             // "0", "40", a blank and "14 " make "040 14 ".
             return rc + gs(txt, "gui_width") + " " + out;
         },
         "040 14 "},
    };
    run_cases(cases);
}

TEST_F(CoreScreen, PositionsInPresentationMeasuresOnlyInTheLayoutState) {
    use(pi_screen());
    const ObjectId txt = widget("txt");
    // The field was built on row 1 and start_row reads 2, so the property counts rows from 1 where
    // the builder counts from 0.
    const std::vector<ProbeCase> cases = {
        {"start row is the core row outside the state", [&] { return gi(txt, "start_row"); }, "2"},
        {"in the layout state it is the stored text",
         [&] {
             screen()->layout_mode = 3;
             // The calls are made, and their results joined, while layout_mode is still 3. The
             // parts are "0", "2.5" and "2.5": in this state a set of start_row can be read back
             // through gui_start_row too.
             const std::string out = Seq{} << ss(txt, "start_row", "2.5") << gs(txt, "start_row") << gs(txt, "gui_start_row");
             // Put back before the row ends, or later reads of start_row would go on answering in
             // presentation measures.
             screen()->layout_mode = 0;
             return out;
         },
         "02.52.5"},
        {"a tab card has no presentation start row",
         [&] {
             screen()->layout_mode = 3;
             // In this state a card refuses start_row with the same E-1 that its gui_start_row
             // gives in WidgetAndLabelAddIns.
             const std::string out = gs(widget("k1"), "start_row");
             screen()->layout_mode = 0;
             return out;
         },
         "E-1"},
    };
    run_cases(cases);
}

}  // namespace pirows_cases
