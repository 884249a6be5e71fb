// Boxes, lines, grid frames and tab decks through the property interface, and
// the per-occurrence values of widgets, each row what a caller does and what
// it answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "probe_util.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::ProbeCase;
using core_test::prop;
using ost_test::ScreenBuilder;
using namespace core_test;

namespace boxrows_cases {

// Walks the screen's box list in order and gives the id of match number n, counting from 0, so n =
// 1 is the second match. The count drops only on a match, because && skips n-- for boxes of other
// kinds. Passing 0 as flags finds a horizontal line, the kind with none of the mask's bits.
ObjectId nth_of_kind(ScreenRecord* screen, uint32_t flags, int n = 0) {
    // The comparison covers this whole mask, so flag bits outside it are ignored, while a box
    // carrying two of these bits would match neither kind alone.
    constexpr uint32_t kKinds = BOX_VLINE | BOX_BOX | BOX_LAYOUT | BOX_GRID | BOX_CHART | BOX_TAB_DECK;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & kKinds) == flags && n-- == 0) return pr_id_of(0, OBJ_KIND_BOX, box);
    }
    // No match gives id 0 without an assertion, and the tests below use the result unchecked.
    return 0;
}

// Folds a negative set code into one word, for rows where being turned down matters but the exact
// code does not. "0" stays "0", "-8" becomes "refused", and a getter's "E-6" passes through
// because it starts with E.
std::string refused(const std::string& code) { return code == "0" ? "0" : code[0] == '-' ? "refused" : code; }

// Builds a 24 by 80 screen with one box of each kind the tests ask for by flag. Box corners are
// given here from 0 and read back from 1: 2, 2, 5, 20 answers 3, 3, 6, 21.
ScreenBuilder box_screen() {
    ScreenBuilder b("boxes", 24, 80);
    // These two must stay the first fields, since the grid names its columns by field number, 1
    // and 2. A field added before them would shift those numbers.
    b.field("c1", 16, 6, 6).widget(2).field("c2", 16, 13, 6).widget(2);
    // Three elements and no scrolling, so item 3 is the last one accepted and item 4 answers E-5.
    b.field("btn", 1, 60, 6).widget(4).array(3);
    // Three elements on screen but a maximum of 10 occurrences. Items are bounded by the maximum,
    // so 10 is accepted and 11 is not.
    b.field("arr", 5, 60, 6).widget(2).array(3).scrolling(10);
    b.field("plain", 10, 60, 6).widget(2);
    b.grid(15, 1, 22, 30).grid_columns({1, 2});
    b.box(2, 2, 5, 20).box_flags(BOX_BOX);
    // No kind bit makes this a horizontal line, which is why its start and end rows are equal and
    // why nth_of_kind finds it with 0.
    b.box(7, 2, 7, 20).box_flags(0);
    // The line runs from row 2 to row 8, so its end row reads 9. That number must survive both the
    // column move and the change of start row.
    b.box(2, 30, 8, 30).box_flags(BOX_VLINE);
    b.box(10, 2, 12, 20).box_flags(BOX_LAYOUT);
    b.chart(10, 35, 13, 50, {});
    return b;
}

TEST_F(CoreScreen, BoxCornersAndRowsByKind) {
    // Taken before the screen changes, because box_id looks at the fixture's screen and box_screen
    // has no deck. The id is still used after the switch.
    const ObjectId deck = box_id(3);
    use(box_screen());
    const ObjectId box = nth_of_kind(screen(), BOX_BOX), hline = nth_of_kind(screen(), 0);
    const ObjectId vline = nth_of_kind(screen(), BOX_VLINE), area = nth_of_kind(screen(), BOX_LAYOUT);
    const ObjectId chart = nth_of_kind(screen(), BOX_CHART);
    const ObjectId grid = nth_of_kind(screen(), BOX_GRID);
    // Declared outside the rows so that it outlives them: the lambdas hold it by reference and
    // count the control calls their own sets cause.
    ost_test::ControlRecorder recorder;
    // Each row joins its answers into one text: "026" is a set answering 0, then start row 2, then
    // end row 6. A failed get shows as E and its code, a failed set as the bare code. Rows share
    // one screen, so order counts: the centred default has to be read before any row sets the
    // justification.
    const std::vector<ProbeCase> cases = {
        {"box corners count from 1",
         [&] { return Seq{} << gi(box, "start_row") << "," << gi(box, "start_column") << "," << gi(box, "end_row") << "," <<
                      gi(box, "end_column"); },
         "3,3,6,21"},
        {"a box's start row moves its top edge only",
         [&] { return Seq{} << si(box, "start_row", 2) << gi(box, "start_row") << gi(box, "end_row"); }, "026"},
        {"a box's top edge cannot pass its bottom", [&] { return refused(si(box, "start_row", 7)); }, "refused"},
        {"a box's start column resizes it",
         [&] { return Seq{} << si(box, "start_column", 5) << gi(box, "start_column") << "," << gi(box, "end_column"); }, "05,21"},
        {"a horizontal line moves on a row change",
         [&] { return Seq{} << si(hline, "start_row", 10) << gi(hline, "start_row"); }, "010"},
        {"a horizontal line has no end row", [&] { return gi(hline, "end_row"); }, "E-6"},
        {"a horizontal line's end column", [&] { return Seq{} << si(hline, "end_column", 25) << gi(hline, "end_column"); },
         "025"},
        {"a vertical line has no end column", [&] { return gi(vline, "end_column"); }, "E-6"},
        {"a vertical line moves on a column change keeping its length",
         [&] { return Seq{} << si(vline, "start_column", 33) << gi(vline, "start_column") << "," << gi(vline, "end_row"); },
         "033,9"},
        {"a vertical line's start row changes one end",
         [&] { return Seq{} << si(vline, "start_row", 5) << gi(vline, "start_row") << "," << gi(vline, "end_row"); }, "05,9"},
        {"a layout area has no start column", [&] { return gi(area, "start_column"); }, "E-6"},
        {"a layout area has no end row", [&] { return gi(area, "end_row"); }, "E-6"},
        {"a layout area moves on a row change keeping its height",
         [&] { return Seq{} << si(area, "start_row", 15) << gi(area, "start_row") << gi(area, "end_row") ; }, "015E-6"},
        {"a layout area is not hidden", [&] { return gi(area, "hidden"); }, "E-6"},
        {"a box hidden", [&] { return Seq{} << si(box, "hidden", 1) << gi(box, "hidden") << si(box, "hidden", 0); }, "010"},
        {"hidden 3", [&] { return refused(si(box, "hidden", 3)); }, "refused"},
        {"a box's label is attribute 70 and told",
         [&] {
             // Drops the calls left by earlier rows, so that the final 1 counts this label change
             // alone.
             recorder.clear();
             // Reads the stored attribute directly instead of through the label getter, which pins
             // the number 70. The set must come first in the chain; C++17 evaluates << operands
             // from left to right.
             return Seq{} << ss(box, "label", "Totals") << record(obj_of(box), 70) <<
                    std::to_string(recorder.calls_of(3846).size());
         },
         "0Totals1"},
        {"a line has no label", [&] { return gs(hline, "label"); }, "E-6"},
        {"a layout area's label", [&] { return Seq{} << ss(area, "label", "L") << gs(area, "label"); }, "0L"},
        {"justification without flags is centred", [&] { return gi(box, "justification"); }, "1"},
        {"justification left",
         [&] {
             // Cleared again for the same reason: "001" is the set's 0, the value 0 read back, and
             // exactly one 3848 call.
             recorder.clear();
             return Seq{} << si(box, "justification", 0) << gi(box, "justification") <<
                    std::to_string(recorder.calls_of(3848).size());
         },
         "001"},
        {"justification right", [&] { return Seq{} << si(box, "justification", 2) << gi(box, "justification"); }, "02"},
        {"justification 3", [&] { return si(box, "justification", 3); }, "-8"},
        {"a chart's justification", [&] { return Seq{} << si(chart, "justification", 1) << gi(chart, "justification"); },
         "01"},
        {"a grid has no justification", [&] { return gi(grid, "justification"); }, "E-6"},
        {"a box's name", [&] { return Seq{} << ss(box, "name", "frame") << gs(box, "name"); }, "0frame"},
        {"a box's name already taken", [&] { return ss(box, "name", "c1"); }, "-8"},
        {"xml attributes of a box", [&] { return Seq{} << ss(box, "xml_attributes", "k=v") << record(obj_of(box), 123); },
         "0k=v"},
        {"a chart has no xml tag", [&] { return gs(chart, "xml_tag"); }, "E-6"},
        {"a deck's xml tag", [&] { return Seq{} << ss(deck, "xml_tag", "deck") << gs(deck, "xml_tag"); }, "0deck"},
        {"a chart's tooltip", [&] { return Seq{} << ss(chart, "tooltip", "t") << gs(chart, "tooltip"); }, "0t"},
        {"a box has no tooltip", [&] { return gs(box, "tooltip"); }, "E-6"},
        {"memo of a line", [&] { return Seq{} << ss(hline, "memo1", "m") << gs(hline, "memo1"); }, "0m"},
        {"grid status line text is attribute 6",
         [&] { return Seq{} << ss(grid, "status_line_text", "help") << record(obj_of(grid), 6); }, "0help"},
        {"a box has no status line text", [&] { return gs(box, "status_line_text"); }, "E-6"},
        {"a box's card", [&] { return gi(box, "card"); }, "0"},
    };
    run_cases(cases);
}

// The decks are the fixture's (cards "card1" and "card2"), the grid another screen's.
TEST_F(CoreScreen, GridFramesAndTabDecks) {
    // All three ids come from the fixture's screen and must be fetched before the switch, as
    // box_screen has no widgets with these names.
    const ObjectId deck = box_id(3), k1 = widget("card1"), k2 = widget("card2");
    use(box_screen());
    const ObjectId grid = nth_of_kind(screen(), BOX_GRID);
    const ObjectId box = nth_of_kind(screen(), BOX_BOX);
    // Looked up after the switch, because these widgets exist only on the new screen.
    const ObjectId c1 = widget("c1"), c2 = widget("c2");
    // Ids have no fixed text to expect, so those rows compare inside to_string and expect "1" for
    // equal. The first card must be read as topmost before the next row selects the second.
    // Running past the end differs by owner: E-7 for a grid member, E-4 for a deck member.
    const std::vector<ProbeCase> cases = {
        {"grid member 1 is the first column", [&] { return std::to_string(sm_prop_get_m_int(grid, prop("member"), 1) == c1); },
         "1"},
        {"grid member 2", [&] { return std::to_string(sm_prop_get_m_int(grid, prop("member"), 2) == c2); }, "1"},
        {"grid member beyond", [&] { return gim(grid, "member", 3); }, "E-7"},
        {"member is read-only", [&] { return sim(grid, "member", 1, c1); }, "-13"},
        {"deck member 2 is its second card", [&] { return std::to_string(sm_prop_get_m_int(deck, prop("member"), 2) == k2); },
         "1"},
        {"deck member beyond", [&] { return gim(deck, "member", 3); }, "E-4"},
        {"a box has no member", [&] { return gim(box, "member", 1); }, "E-6"},
        {"number of cards", [&] { return gi(deck, "number_of_cards"); }, "2"},
        {"number of cards is read-only", [&] { return si(deck, "number_of_cards", 3); }, "-13"},
        {"topmost card is the first", [&] { return std::to_string(sm_prop_get_int(deck, prop("topmost_card")) == k1); }, "1"},
        {"topmost card set to the second",
         [&] { return Seq{} << si(deck, "topmost_card", k2) << std::to_string(sm_prop_get_int(deck, prop("topmost_card")) == k2); },
         "01"},
        {"topmost card set to a widget that is no card", [&] { return si(deck, "topmost_card", c1); }, "-10"},
        {"topmost card set to a hidden card",
         [&] {
             // An earlier row has already made the second card topmost, so the card hidden here is
             // not the one on top.
             const std::string hide = si(k1, "hidden", 1);
             // This local hides the refused() function within the lambda. Only the sign is tested,
             // so the exact code is left open.
             const bool refused = sm_prop_set_int(deck, prop("topmost_card"), k1) < 0;
             // Shows the first card again, leaving it visible for the rows that follow. The
             // expected "010" reads: hidden, refused, shown.
             return Seq{} << hide << std::to_string(refused) << si(k1, "hidden", 0);
         },
         "010"},
        {"topmost card set to a box", [&] { return si(deck, "topmost_card", box); }, "-10"},
        {"conceal tabs", [&] { return Seq{} << gi(deck, "conceal_tabs") << si(deck, "conceal_tabs", 1) << gi(deck, "conceal_tabs"); },
         "001"},
        {"a box has no conceal tabs", [&] { return gi(box, "conceal_tabs"); }, "E-6"},
        {"the grid's sync group", [&] { return std::to_string(sm_prop_get_int(grid, prop("sync_group")) > 0); }, "1"},
        {"a grid's sync group of 0", [&] { return si(grid, "sync_group", 0); }, "-3"},
        {"a grid's sync group that is a box", [&] { return si(grid, "sync_group", box); }, "-3"},
        {"a grid's rows", [&] { return std::to_string(std::stoi(gi(grid, "onscreen_rows")) > 0); }, "1"},
        {"no rows", [&] { return refused(si(grid, "onscreen_rows", 0)); }, "refused"},
        {"row titles 0..2", [&] { return Seq{} << si(grid, "row_titles", 2) << gi(grid, "row_titles") << refused(si(grid, "row_titles", 3)); },
         "02refused"},
        {"column titles 0..3", [&] { return refused(si(grid, "column_titles", 4)); }, "refused"},
        {"circular", [&] { return Seq{} << si(grid, "circular", 1) << gi(grid, "circular"); }, "01"},
        {"focus protection", [&] { return Seq{} << si(grid, "focus_protection", 1) << gi(grid, "focus_protection"); }, "01"},
        {"no validation", [&] { return Seq{} << si(grid, "no_validation", 1) << gi(grid, "no_validation"); }, "01"},
        {"stripe current row", [&] { return Seq{} << si(grid, "stripe_current_row", 1) << gi(grid, "stripe_current_row"); },
         "01"},
        {"frozen columns beyond the displayed columns", [&] { return refused(si(grid, "frozen_columns", 3)); },
         "refused"},
        {"max occurrences 0 is unlimited", [&] { return si(grid, "max_occurrences", 0); }, "0"},
        {"a width that leaves the screen", [&] { return std::to_string(sm_prop_set_int(grid, prop("length"), 79) < 0); }, "1"},
        {"a width that fits", [&] { return Seq{} << si(grid, "length", 40) << gi(grid, "length"); }, "040"},
        {"grid occurrences", [&] { return gi(grid, "num_occurrences"); }, "0"},
        {"setting grid occurrences only repaints", [&] { return Seq{} << si(grid, "num_occurrences", 5) << gi(grid, "num_occurrences"); },
         "00"},
        {"a box has no grid record", [&] { return gi(box, "onscreen_rows"); }, "E-10"},
    };
    run_cases(cases);
}

TEST_F(CoreScreen, GridJoinsASyncGroupOfItsScreenOnly) {
    ScreenBuilder b("elsewhere", 24, 80);
    // Fields are numbered by element: e1 takes 1 to 3, so e2 starts at 4. The group's {1, 4}
    // therefore names the first element of each array.
    b.field("e1", 2, 1, 5).array(3).field("e2", 2, 10, 5).array(3);
    b.sync_group("far", {1, 4});
    use(b);
    // The id has to be fetched while its own screen is current. The grid then comes from the next
    // screen, which makes the two belong to different screens.
    const ObjectId far = sync_id("far");
    use(box_screen());
    const ObjectId grid = nth_of_kind(screen(), BOX_GRID);
    EXPECT_EQ(sm_prop_set_int(grid, prop("sync_group"), far), PR_E_BEYOND_SCREEN);
}

TEST_F(CoreScreen, ValuesByOccurrence) {
    use(box_screen());
    const ObjectId btn = widget("btn"), arr = widget("arr"), plain = widget("plain");
    // The rows build on each other. The first expects occurrence 1 to be empty, so it must precede
    // the row that writes item 0. The row for item 10 ends by blanking it, so the later insertion
    // starts with nothing in the last occurrence.
    const std::vector<ProbeCase> cases = {
        {"control string of occurrence 2",
         [&] { return Seq{} << ssx(btn, 2, "control_string", "^two") << gsx(btn, 2, "control_string") << "|" <<
                      gsx(btn, 1, "control_string") << "|" << gsx(btn, 3, "control_string"); },
         "0^two||"},
        {"item 0 is occurrence 1",
         [&] { return Seq{} << ssx(btn, 0, "control_string", "^one") << gsx(btn, 1, "control_string"); }, "0^one"},
        {"an occurrence beyond the elements", [&] { return gsx(btn, 4, "control_string"); }, "E-5"},
        {"a scrolling array's maximum bounds the items",
         [&] { return Seq{} << ssx(arr, 10, "xml_attributes", "a=10") << gsx(arr, 10, "xml_attributes") << gsx(arr, 11, "xml_attributes") <<
                      ssx(arr, 10, "xml_attributes", ""); },
         "0a=10E-50"},
        {"values are texts with trailing blanks cut",
         [&] { return Seq{} << ssx(arr, 3, "xml_attributes", "v3  ") << "[" << gsx(arr, 3, "xml_attributes") << "]"; }, "0[v3]"},
        {"values up to occurrence 5 then two inserted at 3",
         [&] {
             // Only 4 and 5 are filled here; occurrence 3 still holds "v3" from the row before.
             ssx(arr, 4, "xml_attributes", "v4");
             ssx(arr, 5, "xml_attributes", "v5");
             // Opens two places at 3, so the values at 3, 4 and 5 move to 5, 6 and 7, and 3 reads
             // empty. The xml attributes must travel with their occurrences.
             sm_i_ioccur("arr", 3, 2);
             return Seq{} << gsx(arr, 3, "xml_attributes") << "|" << gsx(arr, 5, "xml_attributes") << "|" <<
                    gsx(arr, 6, "xml_attributes") << "|" << gsx(arr, 7, "xml_attributes");
         },
         "|v3|v4|v5"},
        {"deleting two at 3 moves them back",
         [&] {
             // Undoes the insertion and depends on it having run: occurrences 3 and 4 go, and the
             // values at 5, 6 and 7 return to 3, 4 and 5.
             sm_i_doccur("arr", 3, 2);
             return Seq{} << gsx(arr, 3, "xml_attributes") << "|" << gsx(arr, 4, "xml_attributes") << "|" << gsx(arr, 5, "xml_attributes");
         },
         "v3|v4|v5"},
        {"a plain widget's xml attributes", [&] { return Seq{} << ss(plain, "xml_attributes", "p") << gs(plain, "xml_attributes"); },
         "0p"},
    };
    run_cases(cases);
}

}  // namespace boxrows_cases
