// Colours and display attributes of screens, widgets, labels and boxes, the
// static-label family and the drop-down family, each row what a caller does
// through the property interface and what it answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "probe_util.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::ProbeCase;
using core_test::prop;
using ost_test::ScreenBuilder;
using namespace core_test;

namespace colourrows_cases {

// Gives the colour cases a field, an array, a scrolling array, a list box, a label, a box and a
// deck. The foreground number sits in the low bits of an attribute, so the box built with 0x0003
// answers 3 for fg_color_num.
ScreenBuilder colour_screen() {
    ScreenBuilder b("colours", 24, 80);
    // The first case reads 0x0004 as Red. A bright colour adds a high bit to the number: Brightred
    // is 132, which is 0x80 + 4, and as a background Brightblue is 33024, which is 0x8000 +
    // 0x0100.
    b.field("red", 1, 1, 5).widget(2).attribute(0x0004);
    b.field("arr", 3, 1, 5).widget(2).array(4).attribute(0x0007);
    // Three elements over ten occurrences: occurrence 2 starts on screen and occurrence 5 off it,
    // so a colour can be set in either place and then followed through a scroll.
    b.field("scr", 8, 1, 5).widget(2).array(3).scrolling(10).attribute(0x0007);
    // Here attrib keeps 0x000F whole and answers 15. The label given the same value answers 7, so
    // the bit it drops is 0x08.
    b.field("lst", 12, 1, 5).widget(9).attribute(0x0007);
    b.label(14, 1, "AB", 0x0002);
    b.box(16, 1, 18, 10, 0x0003).box_flags(BOX_BOX);
    b.deck(16, 40, 22, 78).card("c1", "One");
    return b;
}

// Walks the screen's linked box list and answers the property id of the first box whose flags
// share a bit with the mask. Later matches are passed over, and an empty list or no match gives 0.
ObjectId first_box(ScreenRecord* screen, uint32_t flag) {
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & flag) != 0) return pr_id_of(0, OBJ_KIND_BOX, box);
    }
    return 0;
}

// One screen serves the whole list and cases build on one another: the read of Container needs the
// bit set by the case before it, and the hidden number needs the named edit made just above.
// Moving or removing a case can change the answers of those below it.
TEST_F(CoreScreen, ColourNamesNumbersAndEdits) {
    use(colour_screen());
    const ObjectId red = widget("red"), arr = widget("arr"), scr = widget("scr"), lst = widget("lst");
    // This id stands for the elements of arr, and the item passed with it picks the element,
    // counted from 1. With the id of a widget, as for scr, the item picks an occurrence instead.
    const ObjectId elements = sm_prop_id_element(screen_id(), "arr"), label = label_id(0);
    const ObjectId box = first_box(screen(), BOX_BOX), deck = first_box(screen(), BOX_TAB_DECK);
    // This local hides the fixture's screen() from here on, so the two first_box lookups have to
    // stand above it.
    const ObjectId screen = screen_id();
    // A setter adds its status to the answer; a getter adds its value, or E and an error code when
    // refused. Seq joins the parts in call order: "0132" is status 0 and then 132, and "02E-6" is
    // status 0, type 2 and a name read refused with -6, the answer where a row does not apply.
    const std::vector<ProbeCase> cases = {
        {"a number without an edit reads its name", [&] { return gs(red, "fg_color_name"); }, "Red"},
        {"a name sets the number",
         [&] { return Seq{} << ss(red, "fg_color_name", "Brightred") << gi(red, "fg_color_num"); }, "0132"},
        {"the foreground has no Container", [&] { return ss(red, "fg_color_name", "Container"); }, "-8"},
        {"an unknown name", [&] { return ss(red, "fg_color_name", "Purple"); }, "-8"},
        {"names are matched exactly", [&] { return ss(red, "fg_color_name", "red"); }, "-8"},
        {"background Container sets the container bit",
         [&] { return Seq{} << ss(red, "bg_color_name", "Container") << gi(red, "bg_color_num"); }, "016384"},
        {"the container background is named", [&] { return gs(red, "bg_color_name"); }, "Container"},
        {"a background name", [&] { return Seq{} << ss(red, "bg_color_name", "Brightblue") << gi(red, "bg_color_num"); },
         "033024"},
        {"a name row takes no item", [&] { return ssx(arr, 2, "bg_color_name", "Blue"); }, "-5"},
        {"a type row takes no item", [&] { return gix(arr, 2, "fg_color_type"); }, "E-5"},
        {"no edit is type 0", [&] { return gi(red, "fg_color_type"); }, "0"},
        {"type 1 is a named edit with an empty name",
         [&] { return Seq{} << si(red, "fg_color_type", 1) << gi(red, "fg_color_type") << "[" << gs(red, "fg_color_name") << "]"; },
         "01[]"},
        {"a named edit hides the number", [&] { return gi(red, "fg_color_num"); }, "E-6"},
        {"a named foreground hides reverse", [&] { return gi(red, "reverse"); }, "E-6"},
        {"a named edit leaves the background rows", [&] { return gi(red, "bg_color_num"); }, "33024"},
        {"a new name is kept in the named edit",
         [&] { return Seq{} << ss(red, "fg_color_name", "Lilac") << gs(red, "fg_color_name") << gi(red, "fg_color_type"); },
         "0Lilac1"},
        {"type 0 removes the edit and the number reads again",
         [&] {
             return Seq{} << si(red, "fg_color_type", 0) << record(obj_of(red), 83) <<
                    std::to_string(sm_prop_get_int(red, prop("fg_color_num")) >= 0);
         },
         "0<none>1"},
        {"type 2 is the default colour",
         [&] { return Seq{} << si(red, "fg_color_type", 2) << gi(red, "fg_color_type") << gs(red, "fg_color_name"); }, "02E-6"},
        {"type 3 is refused", [&] { return si(red, "fg_color_type", 3); }, "-8"},
        {"back to numbers", [&] { return Seq{} << si(red, "fg_color_type", 0) << gi(red, "fg_color_type"); }, "00"},
        {"the background edit is code 84",
         [&] { return Seq{} << si(red, "bg_color_type", 2) << std::to_string(record(obj_of(red), 84).size() > 0) <<
                      gi(red, "bg_color_num") << si(red, "bg_color_type", 0); },
         "01E-60"},
        {"reverse on element 2 only, told with its old attribute",
         [&] {
             // The recorder has to exist before the setter runs to catch its control calls. Being
             // local to the case, it holds nothing from earlier edits.
             ost_test::ControlRecorder recorder;
             std::string out = Seq{} << six(elements, 2, "reverse", 1) << gix(elements, 1, "reverse") << gix(elements, 2, "reverse") <<
                               gix(elements, 3, "reverse") << " ";
             // A blank follows each value, so the "0 " that ends the answer stands for exactly one
             // 1800 call with value 0; a second notice would fail the case.
             for (const ost_test::ControlCall& c : recorder.calls_of(1800)) out += std::to_string(c.value) + " ";
             return out;
         },
         "0010 0 "},
        {"underline on every element",
         [&] { return Seq{} << si(arr, "underline", 1) << gix(elements, 1, "underline") << gix(elements, 4, "underline"); },
         "011"},
        {"blink, dim", [&] { return Seq{} << si(arr, "blink", 1) << gi(arr, "blink") << si(arr, "dim", 1) << gi(arr, "dim"); },
         "0101"},
        {"attrib of a widget keeps the blank bit",
         [&] { return Seq{} << si(lst, "attrib", 0x000F) << gi(lst, "attrib"); }, "015"},
        {"attrib of a label drops the blank bit",
         [&] { return Seq{} << si(label, "attrib", 0x000F) << gi(label, "attrib"); }, "07"},
        {"password field of a text", [&] { return Seq{} << si(red, "password_field", 1) << gi(red, "password_field"); }, "01"},
        {"a list box has no password field", [&] { return gi(lst, "password_field"); }, "E-6"},
        {"an occurrence off screen has its own colour",
         [&] {
             // Text goes into occurrence 5 first, so the colour is set on an occurrence that holds
             // data while no element shows it. Occurrence 4 still answers 7 afterwards, the colour
             // scr was built with.
             sm_i_putfield("scr", 5, "five");
             return Seq{} << six(scr, 5, "fg_color_num", 2) << gix(scr, 5, "fg_color_num") << gix(scr, 4, "fg_color_num");
         },
         "027"},
        {"an occurrence on screen has its own colour",
         [&] { return Seq{} << six(scr, 2, "fg_color_num", 3) << gix(scr, 2, "fg_color_num") << gix(scr, 1, "fg_color_num"); },
         "037"},
        {"an off-screen colour comes on screen with its occurrence",
         [&] { return Seq{} << std::to_string(sm_n_ascroll("scr", 5) >= 0) << gix(scr, 5, "fg_color_num") << gix(scr, 2, "fg_color_num"); },
         "123"},
        {"an occurrence takes no container bit", [&] { return six(scr, 2, "bg_color_num", 16384); }, "-6"},
        {"a label's colour number", [&] { return gi(label, "fg_color_num"); }, "7"},
        {"a label's colour by name", [&] { return Seq{} << ss(label, "fg_color_name", "Cyan") << gi(label, "fg_color_num"); },
         "03"},
        {"a box's colour", [&] { return gi(box, "fg_color_num"); }, "3"},
        {"a box's reverse", [&] { return Seq{} << si(box, "reverse", 1) << gi(box, "reverse"); }, "01"},
        {"a deck has no foreground", [&] { return gi(deck, "fg_color_num"); }, "E-6"},
        {"a deck has a background", [&] { return Seq{} << si(deck, "bg_color_num", 0x0200) << gi(deck, "bg_color_num"); },
         "0512"},
        {"a screen has no foreground row", [&] { return gs(screen, "fg_color_name"); }, "E-6"},
        {"a screen background", [&] { return Seq{} << si(screen, "bg_color_num", 0x0100) << gi(screen, "bg_color_num"); },
         "0256"},
        {"a screen background by name", [&] { return Seq{} << ss(screen, "bg_color_name", "Green") << gi(screen, "bg_color_num"); },
         "0512"},
        {"a named screen background hides the number",
         [&] { return Seq{} << si(screen, "bg_color_type", 1) << gi(screen, "bg_color_num") << si(screen, "bg_color_type", 0); },
         "0E-60"},
        {"the screen's border foreground",
         [&] { return Seq{} << si(screen, "border_fg_color_num", 6) << gs(screen, "border_fg_color_name"); }, "0Yellow"},
        {"the screen's border background by name",
         [&] { return Seq{} << ss(screen, "border_bg_color_name", "Red") << gi(screen, "border_bg_color_num"); }, "01024"},
        {"a widget has no border colour", [&] { return gi(red, "border_fg_color_num"); }, "E-6"},
    };
    run_cases(cases);
}

// The builder counts rows and columns from 0 and the rows count from 1, so 2, 5 reads as 3, 6. On
// 40 columns a label of five characters fits up to column 36, covering 36 to 40; from 37 it would
// need column 41 and is refused with -100.
TEST_F(CoreScreen, StaticLabelRows) {
    ScreenBuilder b("labels", 24, 40);
    b.label(2, 5, "Hello", 0x0007);
    // Attribute 102 holding 1 marks a label as sized to its contents, so ABCDEFG makes this one 7
    // long. Without it the length stays and the text is cut or padded to it.
    b.label(4, 5, "AB  ", 0x0007).attr(102, "1");
    use(b);
    const ObjectId hello = label_id(0), ab = label_id(1);
    // Limits follow the label's current place: ab still starts at column 6, so 40 letters would
    // run to column 45. For hello holding Yo, turning size_to_contents on gives "0021": two
    // statuses of 0, length 2 and record 102 reading 1.
    const std::vector<ProbeCase> cases = {
        {"row and column count from 1", [&] { return Seq{} << gi(hello, "start_row") << "," << gi(hello, "start_column"); }, "3,6"},
        {"length", [&] { return gi(hello, "length"); }, "5"},
        {"label text", [&] { return gs(hello, "label"); }, "Hello"},
        {"a move by row", [&] { return Seq{} << si(hello, "start_row", 10) << gi(hello, "start_row"); }, "010"},
        {"a row below the screen", [&] { return si(hello, "start_row", 25); }, "-100"},
        {"a column that pushes it past the right", [&] { return si(hello, "start_column", 37); }, "-100"},
        {"the last column that fits", [&] { return Seq{} << si(hello, "start_column", 36) << gi(hello, "start_column"); }, "036"},
        {"a text longer than the label is cut and told",
         [&] {
             // Created before the text is set so that the 3588 call is counted. Cutting Goodbye to
             // Goodb is no error: the setter still answers 0.
             ost_test::ControlRecorder recorder;
             return Seq{} << ss(hello, "label", "Goodbye") << gs(hello, "label") << std::to_string(recorder.calls_of(3588).size());
         },
         "0Goodb1"},
        {"a shorter text is padded", [&] { return Seq{} << ss(hello, "label", "Hi") << "[" << gs(hello, "label") << "]"; },
         "0[Hi   ]"},
        {"size to contents read", [&] { return Seq{} << gi(ab, "size_to_contents") << gi(hello, "size_to_contents"); }, "10"},
        {"a label sized to its contents grows with its text",
         [&] { return Seq{} << ss(ab, "label", "ABCDEFG") << gi(ab, "length") << gs(ab, "label"); }, "07ABCDEFG"},
        {"a text beyond the screen's columns",
         [&] { return ss(ab, "label", std::string(40, 'z').c_str()); }, "-100"},
        {"length turns size to contents off",
         [&] { return Seq{} << si(ab, "length", 3) << gi(ab, "size_to_contents") << gs(ab, "label"); }, "00ABC"},
        {"size to contents on shrinks to the text",
         [&] { return Seq{} << ss(hello, "label", "Yo") << si(hello, "size_to_contents", 1) << gi(hello, "length") <<
                      record(obj_of(hello), 102); },
         "0021"},
        {"size to contents off removes the attribute",
         [&] { return Seq{} << si(hello, "size_to_contents", 0) << record(obj_of(hello), 102); }, "0<none>"},
        {"row 0", [&] { return std::to_string(sm_prop_set_int(hello, prop("start_row"), 0) < 0); }, "1"},
        {"length 256", [&] { return std::to_string(sm_prop_set_int(hello, prop("length"), 256) < 0); }, "1"},
        {"a label's name", [&] { return Seq{} << ss(hello, "name", "greeting") << gs(hello, "name"); }, "0greeting"},
    };
    run_cases(cases);
}

TEST_F(CoreScreen, ChoosingAnItemOfAListWithNoScreenToFillItIsRefused) {
    ScreenBuilder b("drops", 24, 80);
    b.field("pop", 1, 1, 8).option_menu(1, 0, "");
    use(b);
    const ObjectId pop = widget("pop");
    // Reading the index first builds the list; the screen that cannot be
    // opened is reported once, and the setter does not try again.
    core_test::ShownMessages shown;
    EXPECT_EQ(sm_prop_set_int(pop, prop("drop_down_data_index"), 1), PR_E_NO_SET);
    EXPECT_EQ(field_text("pop"), "");
    // Comparing the whole vector checks the count as well as the number, so a second attempt to
    // open the screen would fail here.
    EXPECT_EQ(shown.numbers(), (std::vector<int>{SM_NOFORM}));
}

ScreenBuilder drop_screen() {
    ScreenBuilder b("drops", 24, 80);
    // The first argument is not the value of drop_down_source: opt is built with 2 and reads
    // source 0, a list of stored items. The second argument is the size, read back as 4.
    b.field("opt", 1, 1, 8).option_menu(2, 4).option_item("A").option_item("B");
    // The items of combo are its own three occurrences, so setting item 2 to w rewrites occurrence
    // 2, which is index 1 in the vector from field_texts.
    b.field("combo", 3, 1, 8).combo_box(3).array(3).value(1, "x").value(2, "y").value(3, "z");
    b.field("fill", 5, 1, 8).option_menu(0, 0, "items");
    b.field("txt", 7, 1, 8).widget(2);
    return b;
}

// The opt list starts with stored items and is switched to source 1 part way down. Adding and
// choosing items has to come before that, because the switch removes record 26 and a later item
// set answers -1.
TEST_F(CoreScreen, DropDownRows) {
    use(drop_screen());
    const ObjectId opt = widget("opt"), combo = widget("combo"), fill = widget("fill"), txt = widget("txt");
    // Items count from 1, so 0 and one past the last both answer E-7. Item 3 is refused until it
    // is added, and then reads as C without the trailing blanks it was set with. For
    // drop_down_data_index, 0 means that the field's value is not among the items.
    const std::vector<ProbeCase> cases = {
        {"a data list reads source 0", [&] { return gi(opt, "drop_down_source"); }, "0"},
        {"size", [&] { return gi(opt, "drop_down_size"); }, "4"},
        {"items by index", [&] { return Seq{} << gsm(opt, "drop_down_data", 1) << gsm(opt, "drop_down_data", 2); }, "AB"},
        {"index 0", [&] { return gsm(opt, "drop_down_data", 0); }, "E-7"},
        {"an index beyond the items", [&] { return gsm(opt, "drop_down_data", 3); }, "E-7"},
        {"a third item added",
         [&] { return Seq{} << ssm(opt, "drop_down_data", 3, "C  ") << "[" << gsm(opt, "drop_down_data", 3) << "]"; }, "0[C]"},
        {"an item of 255 characters", [&] { return ssm(opt, "drop_down_data", 1, std::string(255, 'i').c_str()); },
         "-8"},
        {"the place of the value among the items",
         [&] { return gi(opt, "drop_down_data_index"); }, "0"},
        {"choosing item 2 puts its text",
         [&] { return Seq{} << si(opt, "drop_down_data_index", 2) << gi(opt, "drop_down_data_index") << field_text("opt"); },
         "02B"},
        {"init does not apply to a data list", [&] { return gi(opt, "drop_down_init"); }, "E-6"},
        {"size 5 keeps the source", [&] { return Seq{} << si(opt, "drop_down_size", 5) << gi(opt, "drop_down_size") <<
                                                 gi(opt, "drop_down_source"); },
         "050"},
        {"source 1 removes the stored items",
         [&] { return Seq{} << si(opt, "drop_down_source", 1) << gi(opt, "drop_down_source") << record(obj_of(opt), 26); },
         "01<none>"},
        {"a source of 2", [&] { return si(opt, "drop_down_source", 2); }, "-8"},
        {"a filled list takes no stored item", [&] { return ssm(opt, "drop_down_data", 1, "Q"); }, "-1"},
        {"init of a list filled when it pops up", [&] { return gi(opt, "drop_down_init"); }, "0"},
        {"init 1 fills it when the screen opens",
         [&] { return Seq{} << si(opt, "drop_down_init", 1) << gi(opt, "drop_down_init"); }, "01"},
        {"init 2", [&] { return si(opt, "drop_down_init", 2); }, "-8"},
        {"the screen of the list", [&] { return Seq{} << ss(opt, "drop_down_screen", "other") << gs(opt, "drop_down_screen"); },
         "0other"},
        {"the screen name of a filled list", [&] { return gs(fill, "drop_down_screen"); }, "items"},
        {"source 0 empties the screen name",
         [&] { return Seq{} << si(fill, "drop_down_source", 0) << "[" << gs(fill, "drop_down_screen") << "]"; }, "0[E-6]"},
        {"without the list attribute the source is an error", [&] { return gi(combo, "drop_down_source"); }, "E-1"},
        {"an item of a list of occurrences goes into the occurrence",
         [&] { return Seq{} << ssm(combo, "drop_down_data", 2, "w") << field_texts("combo", 3)[1]; }, "0w"},
        {"a text has no drop down", [&] { return gsm(txt, "drop_down_data", 1); }, "E-6"},
    };
    run_cases(cases);
}

}  // namespace colourrows_cases
