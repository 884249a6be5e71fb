// The rows that several object kinds share in the core vocabulary (attribute
// rows, identity, names, data type, card membership, XML tags, tab stops) and
// the families of selection groups, table views, synchronised groups and
// splitters, each row what a caller does through the property interface and
// what it answers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/selgroup.h"
#include "probe_util.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::ProbeCase;
using core_test::prop;
using ost_test::ScreenBuilder;
using namespace core_test;

namespace corerows_cases {

// Many cases check the record code beside the property, because one name is stored under different
// codes by kind and one code serves several names: exit_function is 7 on a screen and 50 on a
// group, where 7 is validation_func. A read through the property alone would not show a value kept
// under the wrong code.
TEST_F(CoreScreen, SharedAttributeRowsByKindAndCode) {
    const ObjectId scr = screen_id(), qty = widget("qty"), dyn = widget("dyn"), ok = widget("ok");
    const ObjectId list = widget("list"), card = widget("card1"), grp = group_id("colours");
    const ObjectId view = view_id("orders"), sync = sync_id("rows"), label = label_id(0);
    const ObjectId plain_box = box_id(1), deck = box_id(3);
    // Memo n is code 26 + n, so memo1 is 27 and memo9 is 35; the two cases that read those codes
    // rely on the sets further up. Setting an empty text removes the record, and the property then
    // reads empty. Items 0 and 1 of comments share the first record and item 2 is the second. A
    // text of 300 characters passes the limit of 255 and answers -11.
    const std::vector<ProbeCase> cases = {
        {"memo on a screen", [&] { return Seq{} << ss(scr, "memo1", "a") << gs(scr, "memo1"); }, "0a"},
        {"memo on a group", [&] { return Seq{} << ss(grp, "memo2", "b") << gs(grp, "memo2"); }, "0b"},
        {"memo on a table view", [&] { return Seq{} << ss(view, "memo3", "c") << gs(view, "memo3"); }, "0c"},
        {"memo on a dynamic label", [&] { return Seq{} << ss(dyn, "memo4", "d") << gs(dyn, "memo4"); }, "0d"},
        {"memo on a tab card", [&] { return Seq{} << ss(card, "memo5", "e") << gs(card, "memo5"); }, "0e"},
        {"memo on a label", [&] { return Seq{} << ss(label, "memo6", "f") << gs(label, "memo6"); }, "0f"},
        {"memo on a box", [&] { return Seq{} << ss(plain_box, "memo7", "g") << gs(plain_box, "memo7"); }, "0g"},
        {"memo on a deck", [&] { return Seq{} << ss(deck, "memo8", "h") << gs(deck, "memo8"); }, "0h"},
        {"memo on a sync group", [&] { return Seq{} << ss(sync, "memo9", "i") << gs(sync, "memo9"); }, "0i"},
        {"memo 1 is code 27", [&] { return record(obj_of(scr), 27); }, "a"},
        {"memo 9 is code 35", [&] { return record(obj_of(sync), 35); }, "i"},
        {"an empty memo removes the record",
         [&] { return Seq{} << ss(grp, "memo2", "") << record(obj_of(grp), 28) << gs(grp, "memo2"); }, "0<none>"},
        {"comments 0 and 1 are the first record",
         [&] { return Seq{} << ssm(qty, "comments", 0, "one") << gsm(qty, "comments", 1); }, "0one"},
        {"comments 2 is the second record",
         [&] { return Seq{} << ssm(qty, "comments", 2, "two") << gsm(qty, "comments", 2) << gsm(qty, "comments", 0); },
         "0twoone"},
        {"screen entry function is code 37",
         [&] { return Seq{} << ss(scr, "entry_function", "in") << record(obj_of(scr), 37); }, "0in"},
        {"screen exit function is code 7",
         [&] { return Seq{} << ss(scr, "exit_function", "out") << record(obj_of(scr), 7); }, "0out"},
        {"group exit function is code 50",
         [&] { return Seq{} << ss(grp, "exit_function", "gout") << record(obj_of(grp), 50); }, "0gout"},
        {"a dynamic label has no entry function", [&] { return gs(dyn, "entry_function"); }, "E-6"},
        {"group validation is code 7",
         [&] { return Seq{} << ss(grp, "validation_func", "gv") << record(obj_of(grp), 7); }, "0gv"},
        {"a dynamic label has validation", [&] { return Seq{} << ss(dyn, "validation_func", "dv") << gs(dyn, "validation_func"); },
         "0dv"},
        {"screen help is code 9", [&] { return Seq{} << ss(scr, "help_screen", "hs") << record(obj_of(scr), 9); }, "0hs"},
        {"screen external help is code 71",
         [&] { return Seq{} << ss(scr, "external_help_tag", "x") << record(obj_of(scr), 71); }, "0x"},
        {"a dynamic label has no external help tag", [&] { return gs(dyn, "external_help_tag"); }, "E-6"},
        {"resize function of a screen is code 8",
         [&] { return Seq{} << ss(scr, "resize_function", "rs") << record(obj_of(scr), 8); }, "0rs"},
        {"a widget has no resize function", [&] { return gs(qty, "resize_function"); }, "E-6"},
        {"java tag of a label is code 109",
         [&] { return Seq{} << ss(label, "java_tag", "jt") << record(obj_of(label), 109); }, "0jt"},
        {"java tag of a sync group does not apply", [&] { return gs(sync, "java_tag"); }, "E-6"},
        {"xml attributes of a screen are code 123",
         [&] { return Seq{} << ss(scr, "xml_attributes", "a=1") << record(obj_of(scr), 123); }, "0a=1"},
        {"xml prefix of a dynamic label is code 124",
         [&] { return Seq{} << ss(dyn, "xml_prefix", "p") << record(obj_of(dyn), 124); }, "0p"},
        {"xml postfix of a list box is code 125",
         [&] { return Seq{} << ss(list, "xml_postfix", "q") << record(obj_of(list), 125); }, "0q"},
        {"a push button has no xml prefix", [&] { return gs(ok, "xml_prefix"); }, "E-6"},
        {"xml prefix of a deck", [&] { return Seq{} << ss(deck, "xml_prefix", "dp") << gs(deck, "xml_prefix"); }, "0dp"},
        {"tooltip of a label is code 119",
         [&] { return Seq{} << ss(label, "tooltip", "tip") << record(obj_of(label), 119); }, "0tip"},
        {"card exit function is code 106",
         [&] { return Seq{} << ss(card, "card_exit_func", "ce") << record(obj_of(card), 106); }, "0ce"},
        {"expose function is code 108",
         [&] { return Seq{} << ss(card, "expose_function", "ex") << record(obj_of(card), 108); }, "0ex"},
        {"hide function is code 107",
         [&] { return Seq{} << ss(card, "hide_function", "hf") << record(obj_of(card), 107); }, "0hf"},
        {"tab entry function of a card is code 37",
         [&] { return Seq{} << ss(card, "tab_entry_func", "te") << record(obj_of(card), 37); }, "0te"},
        {"tab exit function of a card is code 50",
         [&] { return Seq{} << ss(card, "tab_exit_func", "tx") << record(obj_of(card), 50); }, "0tx"},
        {"a text has no tab entry function", [&] { return gs(qty, "tab_entry_func"); }, "E-6"},
        {"double click of a dynamic label is code 101",
         [&] { return Seq{} << ss(dyn, "double_click", "dc") << record(obj_of(dyn), 101); }, "0dc"},
        {"a push button has no double click", [&] { return gs(ok, "double_click"); }, "E-6"},
        {"calculation of a text is code 10",
         [&] { return Seq{} << ss(qty, "calculation", "c") << record(obj_of(qty), 10); }, "0c"},
        {"a tab card has no calculation", [&] { return gs(card, "calculation"); }, "E-6"},
        {"popup menu of a text is code 25",
         [&] { return Seq{} << ss(qty, "popup_menu", "pm") << record(obj_of(qty), 25); }, "0pm"},
        {"a dynamic label has no popup menu", [&] { return gs(dyn, "popup_menu"); }, "E-6"},
        {"table lookup of a text is code 44",
         [&] { return Seq{} << ss(qty, "table_lookup", "tl") << record(obj_of(qty), 44); }, "0tl"},
        {"a list box has no table lookup", [&] { return gs(list, "table_lookup"); }, "E-6"},
        {"word wrap function of a dynamic label is code 89",
         [&] { return Seq{} << ss(dyn, "word_wrap_func", "ww") << record(obj_of(dyn), 89); }, "0ww"},
        {"a list box has no word wrap function", [&] { return gs(list, "word_wrap_func"); }, "E-6"},
        {"a record over 255 bytes is out of range", [&] { return ss(qty, "memo1", std::string(300, 'x').c_str()); },
         "-11"},
    };
    run_cases(cases);
}

// Widgets and boxes of the kinds the fixture lacks.
ScreenBuilder kinds_screen() {
    ScreenBuilder b("kinds", 24, 80);
    // A widget built as 13 is reported as 19, so the number given to the builder is not always the
    // one widget_type answers.
    b.field("t13", 1, 1, 5).widget(13);
    // With word wrap a tooltip cannot be read by occurrence, which answers E-10, while the tooltip
    // of the widget as a whole works as usual.
    b.field("wrap", 2, 1, 10).array(3).wordwrap();
    b.field("opt", 6, 1, 8).option_menu(2).option_item("A").option_item("B");
    // Both fields stand on row 16, inside the grid frame added next, which spans rows 15 to 20 and
    // columns 1 to 30.
    b.field("c1", 16, 6, 6).widget(2).field("c2", 16, 13, 6).widget(2);
    b.grid(15, 1, 20, 30).grid_columns({6, 7});
    // Start and end column are both 40, so the box is a line down rows 1 to 8. The flag is what
    // box_of_kind finds it by.
    b.box(1, 40, 8, 40).box_flags(BOX_VLINE);
    b.chart(10, 40, 14, 60, {});
    return b;
}

// Finds a box by flag instead of by number, so the cases do not depend on the order in which boxes
// are stored. The first box sharing a bit with the mask wins, and 0 is the answer for an empty
// list or no match.
ObjectId box_of_kind(ScreenRecord* screen, uint32_t flag) {
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & flag) != 0) return pr_id_of(0, OBJ_KIND_BOX, box);
    }
    return 0;
}

// Grid frame, vertical line and chart are all boxes in the screen record, yet they report widget
// types 16, 15 and 17 and accept different rows: entry_function is kept as record 37 on the grid
// frame and refused with E-6 on the line.
TEST_F(CoreScreen, IdentityAndWidgetTypeOfTheOtherKinds) {
    use(kinds_screen());
    const ObjectId t13 = widget("t13"), wrap = widget("wrap");
    // By now use() has changed the screen, so the search walks the boxes of kinds_screen. Done
    // before it, the search would have gone through the fixture's own boxes.
    const ObjectId grid = box_of_kind(screen(), BOX_GRID), vline = box_of_kind(screen(), BOX_VLINE);
    const ObjectId chart = box_of_kind(screen(), BOX_CHART);
    const std::vector<ProbeCase> cases = {
        {"type 13 is reported as 19", [&] { return gi(t13, "widget_type"); }, "19"},
        {"grid frame", [&] { return gi(grid, "widget_type"); }, "16"},
        {"vertical line", [&] { return gi(vline, "widget_type"); }, "15"},
        {"chart", [&] { return gi(chart, "widget_type"); }, "17"},
        {"id is read-only", [&] { return si(grid, "id", 5); }, "-13"},
        {"id of a grid is its own id", [&] { return std::to_string(sm_prop_get_int(grid, prop("id")) == grid); }, "1"},
        {"tooltip of a word-wrapped widget by occurrence", [&] { return gsx(wrap, 2, "tooltip"); }, "E-10"},
        {"tooltip of a word-wrapped widget without an item", [&] { return Seq{} << ss(wrap, "tooltip", "w") << gs(wrap, "tooltip"); },
         "0w"},
        {"grid frame entry function", [&] { return Seq{} << ss(grid, "entry_function", "ge") << record(obj_of(grid), 37); },
         "0ge"},
        {"grid frame row entry function is code 94",
         [&] { return Seq{} << ss(grid, "row_entry_func", "re") << record(obj_of(grid), 94); }, "0re"},
        {"grid frame row exit function is code 95",
         [&] { return Seq{} << ss(grid, "row_exit_func", "rx") << record(obj_of(grid), 95); }, "0rx"},
        {"grid frame help screen", [&] { return Seq{} << ss(grid, "help_screen", "gh") << record(obj_of(grid), 9); }, "0gh"},
        {"grid frame java tag", [&] { return Seq{} << ss(grid, "java_tag", "gj") << record(obj_of(grid), 109); }, "0gj"},
        {"chart tooltip", [&] { return Seq{} << ss(chart, "tooltip", "ct") << record(obj_of(chart), 119); }, "0ct"},
        {"a vertical line has no entry function", [&] { return gs(vline, "entry_function"); }, "E-6"},
        {"option menu xml prefix", [&] { return Seq{} << ss(widget("opt"), "xml_prefix", "o") << gs(widget("opt"), "xml_prefix"); },
         "0o"},
    };
    run_cases(cases);
}

// A tooltip exists at two levels: per occurrence, set with an item, and for the widget, set
// without one and kept as record 119. Setting occurrence 2 leaves its neighbours alone: "0two||"
// is status 0, the text, and empty reads of occurrences 1 and 3.
TEST_F(CoreScreen, TooltipOfOneOccurrence) {
    const ObjectId list = widget("list");
    // The id stands for the elements of list and is not bound to one of them; the item passed with
    // it picks the element. Item 2 shows the tooltip of occurrence 2, and item 4 is refused with
    // E-5.
    const ObjectId element2 = sm_prop_id_element(screen_id(), "list");
    // Lives for the whole test because the change is made in one case and its control call is read
    // in the next. A case between them that set another occurrence's tooltip could add to the
    // calls and spoil the expected list.
    ost_test::ControlRecorder recorder;
    const std::vector<ProbeCase> cases = {
        {"an occurrence never given a tooltip reads empty", [&] { return gsx(list, 3, "tooltip"); }, ""},
        {"setting one occurrence keeps the others empty",
         [&] { return Seq{} << ssx(list, 2, "tooltip", "two") << gsx(list, 2, "tooltip") << "|" << gsx(list, 1, "tooltip") << "|" <<
                      gsx(list, 3, "tooltip"); },
         "0two||"},
        {"the presentation layer is told of the change",
         [&] {
             std::string out;
             // Values are joined in call order with a blank after each, so "3138 " stands for
             // exactly one 3081 call. The tooltip of the whole widget is set in a later case and
             // has no part in it.
             for (const ost_test::ControlCall& c : recorder.calls_of(3081)) out += std::to_string(c.value) + " ";
             return out;
         },
         "3138 "},
        {"an element beyond the elements", [&] { return gsx(element2, 4, "tooltip"); }, "E-5"},
        {"element 2 shows occurrence 2", [&] { return gsx(element2, 2, "tooltip"); }, "two"},
        {"the widget's own tooltip is the record", [&] { return Seq{} << ss(list, "tooltip", "all") << record(obj_of(list), 119); },
         "0all"},
    };
    run_cases(cases);
}

// A group may not take the name of a widget on its screen, so the case that tries note has to come
// before the one that empties that widget's name. Setting a widget's own current name again is
// accepted, so an object does not count as its own duplicate.
TEST_F(CoreScreen, NamesDataTypeAndXmlTags) {
    // The ids are taken once under the old names and outlast the renames: after qty becomes
    // amount, looking up amount gives the same id. A name may have 31 characters, which is "$q._"
    // with 4 and 27 more; 32 are refused with -8.
    const ObjectId qty = widget("qty"), note = widget("note"), grp = group_id("colours"), sync = sync_id("rows");
    const ObjectId scr = screen_id(), ok = widget("ok"), dyn = widget("dyn");
    // The type set by c_type decides whether precision and sign are stored. Type 9 has both:
    // "0921" is status 0, type 9, precision 2 and sign 1. Type 7 has precision alone, and type 3
    // has neither, so both read E-6. The value 9999 stands for no record, and setting it removes
    // record 16. On qty a precision of 4 passes and 5 answers -11; on a group 15 passes and 16
    // does not.
    const std::vector<ProbeCase> cases = {
        {"name of another widget of the screen", [&] { return ss(qty, "name", "total"); }, "-8"},
        {"the same name again", [&] { return ss(qty, "name", "qty"); }, "0"},
        {"a name beginning with a digit", [&] { return ss(qty, "name", "1qty"); }, "-8"},
        {"a name with a blank", [&] { return ss(qty, "name", "q ty"); }, "-8"},
        {"a name with a hyphen", [&] { return ss(qty, "name", "q-ty"); }, "-8"},
        {"a name of 32 characters", [&] { return ss(qty, "name", std::string(32, 'q').c_str()); }, "-8"},
        {"a name of 31 characters with $ . _",
         [&] { return Seq{} << ss(qty, "name", ("$q._" + std::string(27, 'q')).c_str()) << gs(qty, "name"); },
         "0$q._" + std::string(27, 'q')},
        {"the new name finds the widget",
         [&] {
             return Seq{} << ss(qty, "name", "amount") <<
                    std::to_string(sm_prop_id_widget(screen_id(), "amount") == qty);
         },
         "01"},
        {"a group takes the name of a widget", [&] { return ss(grp, "name", "note"); }, "-8"},
        {"a sync group name is checked", [&] { return ss(sync, "name", "9rows"); }, "-8"},
        {"a sync group is renamed", [&] { return Seq{} << ss(sync, "name", "lines") << gs(sync, "name"); }, "0lines"},
        {"an empty name removes it", [&] { return Seq{} << ss(note, "name", "") << record(obj_of(note), 1); }, "0<none>"},
        {"c_type without a record", [&] { return gi(qty, "c_type"); }, "9999"},
        {"c_type 9 gives precision 2 and signed",
         [&] { return Seq{} << si(qty, "c_type", 9) << gi(qty, "c_type") << gi(qty, "precision") << gi(qty, "sign"); }, "0921"},
        {"precision up to the length less one", [&] { return Seq{} << si(qty, "precision", 4) << gi(qty, "precision"); }, "04"},
        {"precision beyond the length less one", [&] { return si(qty, "precision", 5); }, "-11"},
        {"sign cleared reads 0", [&] { return Seq{} << si(qty, "sign", 0) << gi(qty, "sign"); }, "00"},
        {"c_type 3 stores no precision or sign",
         [&] { return Seq{} << si(qty, "c_type", 3) << gi(qty, "c_type") << gi(qty, "precision") << gi(qty, "sign"); },
         "03E-6E-6"},
        {"c_type 13 stores no precision", [&] { return Seq{} << si(qty, "c_type", 13) << gi(qty, "precision"); }, "0E-6"},
        {"c_type 7 has precision but no sign",
         [&] { return Seq{} << si(qty, "c_type", 7) << gi(qty, "precision") << gi(qty, "sign"); }, "00E-6"},
        {"c_type 9999 removes the record", [&] { return Seq{} << si(qty, "c_type", 9999) << record(obj_of(qty), 16); },
         "0<none>"},
        {"group precision up to 15",
         [&] { return Seq{} << si(grp, "c_type", 10) << si(grp, "precision", 15) << si(grp, "precision", 16); }, "00-11"},
        {"xml tag beginning with a digit", [&] { return ss(scr, "xml_tag", "1a"); }, "-8"},
        {"xml tag with a blank", [&] { return ss(scr, "xml_tag", "a b"); }, "-8"},
        {"xml tag of allowed characters",
         [&] { return Seq{} << ss(scr, "xml_tag", "_a:b-c.d9") << record(obj_of(scr), 122); }, "0_a:b-c.d9"},
        {"xml tag beginning with a colon", [&] { return Seq{} << ss(dyn, "xml_tag", ":x") << gs(dyn, "xml_tag"); }, "0:x"},
        {"an empty xml tag removes it", [&] { return Seq{} << ss(scr, "xml_tag", "") << record(obj_of(scr), 122); }, "0<none>"},
        {"a push button has no xml tag", [&] { return gs(ok, "xml_tag"); }, "E-6"},
    };
    run_cases(cases);
}

// A primary and an alternate tab stop share one record, joined by a bar: a and b give a|b in
// record 4. Clearing the primary leaves b alone in the record, where it is read as the primary
// while the alternate reads empty, hence "0b||b". With both cleared the record is gone.
TEST_F(CoreScreen, TabStopPairsAndCards) {
    const ObjectId qty = widget("qty"), grp = group_id("sizes"), inner = widget("inner");
    const ObjectId card1 = widget("card1"), card2 = widget("card2"), note = widget("note"), label = label_id(0);
    // The card row refuses for different reasons with different statuses: -13 for a tab card,
    // which takes no card itself, -10 for a target that is no card, and -8 for a card that does
    // not enclose the widget. Card 0 means none, both as an answer and as the value that detaches.
    const std::vector<ProbeCase> cases = {
        {"primary then alternate joined by a bar",
         [&] { return Seq{} << ss(qty, "next_tab_stop", "a") << ss(qty, "alt_next_tab_stop", "b") << record(obj_of(qty), 4); },
         "00a|b"},
        {"an empty primary leaves the alternate alone",
         [&] { return Seq{} << ss(qty, "next_tab_stop", "") << record(obj_of(qty), 4) << "|" << gs(qty, "alt_next_tab_stop") << "|" <<
                      gs(qty, "next_tab_stop"); },
         "0b||b"},
        {"previous pair on a group is code 49",
         [&] { return Seq{} << ss(grp, "prev_tab_stop", "p") << ss(grp, "alt_prev_tab_stop", "q") << record(obj_of(grp), 49); },
         "00p|q"},
        {"an empty alternate drops the bar",
         [&] { return Seq{} << ss(grp, "alt_prev_tab_stop", "") << record(obj_of(grp), 49); }, "0p"},
        {"nothing left removes the record",
         [&] { return Seq{} << ss(grp, "prev_tab_stop", "") << record(obj_of(grp), 49); }, "0<none>"},
        {"a pair over 252 characters",
         [&] {
             // The limit applies to the joined record and not to one name: 200 characters pass
             // alone, but 60 more and the bar would make 261, over 252, so the second set answers
             // -1.
             return Seq{} << ss(qty, "next_tab_stop", std::string(200, 'n').c_str()) <<
                    ss(qty, "alt_next_tab_stop", std::string(60, 'm').c_str());
         },
         "0-1"},
        {"card of a widget on a card is that card",
         [&] { return std::to_string(sm_prop_get_int(inner, prop("card")) == card1); }, "1"},
        {"card of a widget on no card", [&] { return gi(qty, "card"); }, "0"},
        {"a tab card takes no card", [&] { return si(card2, "card", card1); }, "-13"},
        {"a widget that is no card", [&] { return si(inner, "card", qty); }, "-10"},
        {"a card whose area does not enclose the widget", [&] { return si(note, "card", card1); }, "-8"},
        // (The card is told with its record, as the screen manager's card notices carry it.)
        {"a detach tells the old card and the object",
         [&] {
             // Starts just before the detach, so that the 5376 calls read below come from this
             // change alone.
             ost_test::ControlRecorder recorder;
             std::string out = Seq{} << si(inner, "card", 0) << gi(inner, "card") << " ";
             // The data pointer of each call is matched against the old card's extension record,
             // marked c, and the record of inner, marked o; anything else becomes a question mark.
             // The answer "6c7o" fixes the order as well: the card is told first with value 6,
             // then the object with value 7.
             for (const ost_test::ControlCall& c : recorder.calls_of(5376))
                 out += std::to_string(c.value) + (c.data == tab_card_ext(static_cast<FieldRecord*>(obj_of(card1))) ? "c" : c.data == obj_of(inner) ? "o" : "?");
             return out;
         },
         "00 6c7o"},
        {"attached to a card again",
         [&] { return Seq{} << si(inner, "card", card1) << std::to_string(sm_prop_get_int(inner, prop("card")) == card1); },
         "01"},
        {"a label on no card", [&] { return gi(label, "card"); }, "0"},
    };
    run_cases(cases);
}

TEST_F(CoreScreen, CardOfAnotherScreen) {
    // Taken before use() changes the screen, since widget() looks a name up on the current one and
    // the new screen has no card1.
    const ObjectId card1 = widget("card1");
    ScreenBuilder b("other", 24, 80);
    b.field("far", 18, 42, 5);
    use(b);
    // Here far is found on the new screen while card1 still names an object of the first. The
    // target is a tab card, so the refusal comes from the two being on different screens.
    EXPECT_EQ(sm_prop_set_int(widget("far"), prop("card"), card1), PR_E_BEYOND_SCREEN);
}

// What num_of_selections accepts depends on the group: colours, made of radio buttons, stays at 1
// and refuses 2, while sizes, made of check boxes, takes 0 for zero or one and 1 for exactly one,
// answers 2 for any number, and refuses 3.
TEST_F(CoreScreen, GroupsViewsAndSyncGroups) {
    const ObjectId colours = group_id("colours"), sizes = group_id("sizes"), view = view_id("orders");
    const ObjectId sync = sync_id("rows");
    // Members count from 1 and are answered as ids, so they are compared with widget ids; sizes,
    // the table view and the sync group have two each, and item 3 answers E-7. For the sync group
    // an array_size of 2 passes while 0 and 30 are refused, and a max_occurrences of 0 reads back
    // as INT_MAX.
    const std::vector<ProbeCase> cases = {
        {"group widget type", [&] { return gi(colours, "widget_type"); }, "101"},
        {"a group of radio buttons has one selection", [&] { return gi(colours, "num_of_selections"); }, "1"},
        {"a group of radio buttons refuses any number", [&] { return si(colours, "num_of_selections", 2); }, "-8"},
        {"a check-box group of any number", [&] { return gi(sizes, "num_of_selections"); }, "2"},
        {"zero or one sets both bits",
         [&] {
             // Zero or one is kept as two bits together. The mask leaves just GP_SINGLE and
             // GP_ZERO_OR_ONE, which make 17, so "0017" is status 0, the row's answer 0 and then
             // 17.
             return Seq{} << si(sizes, "num_of_selections", 0) << gi(sizes, "num_of_selections") <<
                    std::to_string(grp_find("sizes", screen())->flags & (GP_SINGLE | GP_ZERO_OR_ONE));
         },
         "0017"},
        {"one", [&] { return Seq{} << si(sizes, "num_of_selections", 1) << gi(sizes, "num_of_selections"); }, "01"},
        {"three is refused", [&] { return si(sizes, "num_of_selections", 3); }, "-8"},
        {"num_occurrences is read-only", [&] { return si(sizes, "num_occurrences", 1); }, "-13"},
        {"autotab is bit 0x08",
         [&] {
             // Besides the property, the flag is read straight from the group record, where the
             // mask leaves 8: "018" is status 0, value 1 and bit 8. The result of grp_find is used
             // untested, so the group has to be on the current screen.
             return Seq{} << si(sizes, "autotab", 1) << gi(sizes, "autotab") <<
                    std::to_string(grp_find("sizes", screen())->flags & GP_AUTOTAB);
         },
         "018"},
        {"valided is bit 0x20", [&] { return Seq{} << si(sizes, "valided", 1) << gi(sizes, "valided"); }, "01"},
        {"mdt is bit 0x40", [&] { return Seq{} << si(sizes, "mdt", 1) << gi(sizes, "mdt") << si(sizes, "mdt", 0) << gi(sizes, "mdt"); },
         "0100"},
        {"group member 2", [&] { return std::to_string(sm_prop_get_m_int(sizes, prop("member"), 2) == widget("chk2")); },
         "1"},
        {"group member beyond the last", [&] { return gim(sizes, "member", 3); }, "E-7"},
        {"group tab stops", [&] { return Seq{} << ss(sizes, "next_tab_stop", "qty") << gs(sizes, "next_tab_stop"); }, "0qty"},
        {"table view widget type", [&] { return gi(view, "widget_type"); }, "104"},
        {"table view member 1", [&] { return std::to_string(sm_prop_get_m_int(view, prop("member"), 1) == widget("qty")); },
         "1"},
        {"table view member 2",
         [&] { return std::to_string(sm_prop_get_m_int(view, prop("member"), 2) == widget("total")); }, "1"},
        {"table view member beyond", [&] { return gim(view, "member", 3); }, "E-7"},
        {"table view name", [&] { return gs(view, "name"); }, "orders"},
        {"sync group widget type", [&] { return gi(sync, "widget_type"); }, "105"},
        {"sync group array size", [&] { return gi(sync, "array_size"); }, "3"},
        {"an array size its arrays cannot show", [&] { return si(sync, "array_size", 30); }, "-8"},
        {"array size 0", [&] { return si(sync, "array_size", 0); }, "-8"},
        {"array size 2", [&] { return Seq{} << si(sync, "array_size", 2) << gi(sync, "array_size"); }, "02"},
        {"max occurrences 0 is unlimited",
         [&] { return Seq{} << si(sync, "max_occurrences", 0) << gi(sync, "max_occurrences"); }, "0" + std::to_string(INT_MAX)},
        {"circular", [&] { return Seq{} << si(sync, "circular", 1) << gi(sync, "circular"); }, "01"},
        {"sync member 2", [&] { return std::to_string(sm_prop_get_m_int(sync, prop("member"), 2) == widget("col_b")); },
         "1"},
        {"sync member beyond", [&] { return gim(sync, "member", 3); }, "E-7"},
        {"sync num_occurrences is read-only", [&] { return si(sync, "num_occurrences", 1); }, "-13"},
    };
    run_cases(cases);
}

// The row num_occurrences counts different things by kind: the selected items of a selection
// group, and the longest array of a synchronised group. A second screen then serves the word-wrap
// and link cases.
TEST_F(CoreScreen, WordWrapLinksSelectionsAndSyncCounts) {
    const ObjectId sizes = group_id("sizes"), sync = sync_id("rows");
    const std::vector<ProbeCase> cases = {
        {"no item selected", [&] { return gi(sizes, "num_occurrences"); }, "0"},
        {"two items selected",
         [&] {
             // Selections are made here, after the case before has seen a count of 0. Both can
             // stand together because sizes allows any number of selections.
             sm_select("sizes", 1);
             sm_select("sizes", 2);
             return gi(sizes, "num_occurrences");
         },
         "2"},
        {"the longest array of a sync group",
         [&] {
             // Text in occurrence 2 of col_b is enough to raise the count of the whole group to 2;
             // "02" is the 0 answered by sm_i_putfield and then that count.
             return Seq{} << std::to_string(sm_i_putfield("col_b", 2, "two")) << gi(sync, "num_occurrences");
         },
         "02"},
    };
    // Has to run before the second screen is put up, since these cases reach sizes and col_b by
    // name on the current screen.
    run_cases(cases);
    ScreenBuilder b("wrapped", 24, 80);
    // Word wrap is what shuts out minimum_value and password_char here, both answering E-6; the
    // field below it has no word wrap and accepts a maximum_value.
    b.field("wrap", 2, 1, 10).widget(3).array(3).wordwrap();
    b.field("plain", 6, 1, 10).widget(2);
    b.link("lnk", 8, 1);
    b.deck(10, 1, 20, 60).card("card", "Card");
    // At row 12 and column 3, five characters wide, this field lies inside the deck of rows 10 to
    // 20 and columns 1 to 60. A card refuses a widget that its area does not enclose, so joining
    // depends on this place.
    b.field("on", 12, 3, 5);
    use(b);
    const ObjectId wrap = widget("wrap"), plain = widget("plain"), lnk = widget("lnk"), card = widget("card");
    // The link is refused with -13 although its target is a real tab card, the same one that the
    // next case joins, so the refusal comes from the link and not from the card.
    const std::vector<ProbeCase> more = {
        {"range limits do not apply to a word-wrapped widget", [&] { return gs(wrap, "minimum_value"); }, "E-6"},
        {"nor the password character", [&] { return gs(wrap, "password_char"); }, "E-6"},
        {"range limits of a plain text", [&] { return Seq{} << ss(plain, "maximum_value", "9") << gs(plain, "maximum_value"); },
         "09"},
        {"a link takes no card", [&] { return si(lnk, "card", card); }, "-13"},
        {"a widget on the card joins it",
         [&] { return Seq{} << si(widget("on"), "card", card) << std::to_string(sm_prop_get_int(widget("on"), prop("card")) == card); },
         "01"},
    };
    run_cases(more);
}

}  // namespace corerows_cases
