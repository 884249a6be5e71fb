// Styles and modalities on the customer and order screen, the style file in
// both kinds, and style procedures.
//
// The fixture screen adds to the customer and order screen a view "notes"
// that is not updatable (remark, memo of class "-none-", odd of class
// "no_such") and a push button "save" of class save_button.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "interaction/colours.h"
#include "interaction/menumgr.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_install.h"
#include "sm_lib.h"
#include "sm_menu.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "foundation/test_lib_support.h"
#include "support/scopedenv.h"
#include "support/stylefile.h"
#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

using ost_test::StyleFileStyle;
using ost_test::StyleFileWriter;

constexpr int PR_CLASS = 1128;
// Array elements count as fields of their own: 1 + 1 + 5 + 5 + 1 = 13 numbers are taken, so remark
// is 14, save 15, memo 16 and odd 17. Inserting a field before these, or resizing an array, shifts
// the numbers that the notes view is built from.
constexpr int kFirstOwnField = 14;  // after cust_id, name, order_id[5], qty[5] and the link

// Appends to the order screen, so the numbers of the existing fields stay put. The notes view
// lists fields 14, 16 and 17 and skips the button at 15. It sets no DM_UPDATABLE, which is why
// remark is expected to be protected even in update mode.
ScreenBuilder styles_screen() {
    ScreenBuilder b = order_screen();
    b.field("remark", 10, 10, 10).tm(DM_COLUMN, "remark");
    b.field("save", 12, 10, 6).widget(WT_PUSH_BUTTON).tm(DM_MODALITY, "save_button");
    b.field("memo", 14, 10, 10).tm(DM_COLUMN, "memo").tm(DM_MODALITY, "-none-");
    b.field("odd", 16, 10, 10).tm(DM_COLUMN, "odd").tm(DM_MODALITY, "no_such");
    b.table_view("notes", {kFirstOwnField, kFirstOwnField + 2, kFirstOwnField + 3}).tm(DM_TBLNAME, "notes");
    return b;
}

// The protection of an occurrence: EPROTECT 1, TPROTECT 2, CPROTECT 4.
int protection(const char* name, int occurrence) {
    // The name is looked up on the current screen, and a test result of 0 or below counts as a
    // clear bit. A sum of 5 means EPROTECT and CPROTECT with tabbing still allowed; 7 means all
    // three.
    const int fn = sm_n_fldno(name);
    int bits = 0;
    if (sm_o_bitop(fn, occurrence, BIT_TST, N_EPROTECT) > 0) bits |= 1;
    if (sm_o_bitop(fn, occurrence, BIT_TST, N_TPROTECT) > 0) bits |= 2;
    if (sm_o_bitop(fn, occurrence, BIT_TST, N_CPROTECT) > 0) bits |= 4;
    return bits;
}

// Buttons show their style through the disabled state and not through protection bits, so they
// need this separate check on occurrence 1 of the current screen.
bool button_active(const char* name) { return scr_fld_is_disabled(scr_current(), sm_n_fldno(name), 1) == 0; }

class TmStyles : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        // Installed after the base set-up and before the screen is pushed; TearDown undoes it with
        // 0 before the base class tears down.
        tm_request_install(1);
        // Kept so that a test can look at a field's record directly, as the test with styles off
        // does.
        screen = push(styles_screen());
    }
    void TearDown() override {
        tm_request_install(0);
        TmTest::TearDown();
    }
    // START, then the mode: 4 by a SELECT that fetches two orders, the others set.
    void reach(int mode) {
        // A failed ASSERT in this helper returns from the helper alone; the calling test carries
        // on with its own checks.
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        if (mode != TM_UPDATE_MODE) {
            ASSERT_EQ(sm_tm_set_mode(mode), 0);
            return;
        }
        // The rows must be scripted before SELECT asks the model for them. Two orders fill
        // occurrences 1 and 2, which leaves occurrence 3 as the example of one that was not
        // fetched.
        script_order_select(model, 2);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    }

    // As a member it exists before SetUp runs and outlives TearDown, so it is there for every
    // command of the test. Its name is the one a screen gives in DM_TRAN_MODEL.
    TmScriptModel model{"tmtest", true};
    ScreenRecord* screen = nullptr;
};

// ---- Styles on the fixture screen ----------------------------------------------------------

struct StyleCase {
    const char* what;
    const char* widget;
    int mode;
    int occurrence;
    int want_protection;
};

// The order_id rows in update mode belong together: occurrences 1 and 2 hold the fetched orders
// and give 5, while occurrence 3 has no row behind it and stays 0. The last two rows both expect 0
// in view mode, where an ordinary column would give 5.
const StyleCase kProtectionCases[] = {
    {"a key column is editable in new mode", "order_id", TM_NEW_MODE, 1, 0},
    {"a key column is protected in view mode", "order_id", TM_VIEW_MODE, 1, 5},
    {"a key column's fetched occurrence is protected in update mode", "order_id", TM_UPDATE_MODE, 1, 5},
    {"a key column's second fetched occurrence too", "order_id", TM_UPDATE_MODE, 2, 5},
    {"a key column's occurrence after the fetched ones stays editable", "order_id", TM_UPDATE_MODE, 3, 0},
    {"an updatable column's fetched occurrence stays editable", "qty", TM_UPDATE_MODE, 1, 0},
    {"a column of a view that is not updatable shows in update mode", "remark", TM_UPDATE_MODE, 1, 7},
    {"a column of a view that is not updatable is visited in view mode", "remark", TM_VIEW_MODE, 1, 5},
    {"class -none- is never touched", "memo", TM_VIEW_MODE, 1, 0},
    {"a class naming a missing modality gets all_def", "odd", TM_VIEW_MODE, 1, 0},
};

TEST_F(TmStyles, ProtectionByWidgetAndMode) {
    for (const StyleCase& c : kProtectionCases) {
        SCOPED_TRACE(c.what);
        reach(c.mode);
        EXPECT_EQ(protection(c.widget, c.occurrence), c.want_protection);
        // The rows share one screen and one model. Ending the transaction and clearing the script
        // lets the next row's START and SELECT begin afresh.
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        model.clear();
    }
}

// The class save_button is active in the two modes in which data can be entered, new and update,
// and inactive in initial and view mode. The initial mode is set explicitly after START, like new
// and view.
TEST_F(TmStyles, TheSaveButtonFollowsTheMode) {
    const struct {
        int mode;
        bool active;
    } cases[] = {{TM_INITIAL_MODE, false}, {TM_NEW_MODE, true}, {TM_VIEW_MODE, false}, {TM_UPDATE_MODE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        reach(c.mode);
        EXPECT_EQ(button_active("save"), c.active);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        model.clear();
    }
}

TEST_F(TmStyles, AModeOutsideTheTableChangesNothing) {
    reach(TM_VIEW_MODE);
    // A modality holds one style for each of six modes, numbered from 0, so 6 is the first number
    // above the table and -1 the first below. The checks after the call look for the view mode's
    // look: a bad mode must be refused before any widget is changed.
    for (int mode : {6, -1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(tm_style_apply_screen(mode), DM_TM_BAD_MODE);
        EXPECT_EQ(protection("order_id", 1), 5);
        EXPECT_EQ(protection("remark", 1), 5);
        EXPECT_FALSE(button_active("save"));
    }
}

TEST_F(TmStyles, RefreshGivesTheFetchedOccurrencesTheirStyleAgain) {
    reach(TM_UPDATE_MODE);
    // Applying the screen's styles treats order_id as a whole field and so wipes the style its
    // fetched occurrences had: occurrence 1 goes from 5 to 0. That makes the effect of the REFRESH
    // below visible.
    ASSERT_EQ(tm_style_apply_screen(TM_UPDATE_MODE), 0);
    ASSERT_EQ(protection("order_id", 1), 0);
    ASSERT_EQ(sm_tm_command("REFRESH"), 0);
    EXPECT_EQ(protection("order_id", 1), 5);
    EXPECT_EQ(protection("order_id", 2), 5);
    // REFRESH restores the style on the two fetched rows and must not spread it to the empty
    // occurrence after them.
    EXPECT_EQ(protection("order_id", 3), 0);
}

TEST_F(TmStyles, ProtectElementsSetsAnOccurrenceStyleOnTheWholeField) {
    // Set before reach(), because the fetch is what styles the occurrences. With the switch left
    // alone, occurrence 3 stays at 0, as the protection table expects; here it takes the 5 meant
    // for occurrences 1 and 2.
    dm_set_tm_protect_elements(1);
    reach(TM_UPDATE_MODE);
    // The fetched occurrences' style went to the field as a whole.
    EXPECT_EQ(protection("order_id", 1), 5);
    EXPECT_EQ(protection("order_id", 3), 5);
}

TEST_F(TmStyles, StylesOffChangeNothing) {
    // Must come before START, since that is when a field's own look is recorded.
    dm_disable_styles();
    reach(TM_VIEW_MODE);
    EXPECT_EQ(protection("order_id", 1), 0);
    // EXT_TM_8 is the entry that holds the recorded own look. Its absence shows that turning
    // styles off skips the recording as well as the protection.
    EXPECT_FALSE(ext_find(scr_field_of(screen, sm_n_fldno("order_id"))->header.ext, EXT_TM_8) != nullptr);
}

TEST_F(TmStyles, StylesFallBackToTheOwnLookRecordedAtStart) {
    // A field protected from the cursor in the screen as designed keeps it
    // wherever a style's mask leaves the bit alone.
    sm_t_bitop(sm_n_fldno("qty"), BIT_SET, N_VPROTECT);
    // Both bits are set before START so that they become part of the recorded look. Set after it,
    // a bit counts as a later change and the next style clears it, as the test by widget kind
    // shows for N_REQD.
    sm_t_bitop(sm_n_fldno("qty"), BIT_SET, N_REQD);
    reach(TM_VIEW_MODE);
    const int fn = sm_n_fldno("qty");
    EXPECT_GT(sm_o_bitop(fn, 2, BIT_TST, N_VPROTECT), 0);
    // EPROTECT comes from the view style, VPROTECT and REQD from the own look: the field shows
    // both sources at once.
    EXPECT_GT(sm_o_bitop(fn, 2, BIT_TST, N_EPROTECT), 0);
    EXPECT_GT(sm_o_bitop(fn, 2, BIT_TST, N_REQD), 0);
    ASSERT_EQ(sm_tm_set_mode(TM_NEW_MODE), 0);
    EXPECT_GT(sm_o_bitop(fn, 2, BIT_TST, N_VPROTECT), 0);
    // EPROTECT lies within the style's mask, so new mode clears it, while VPROTECT survives the
    // same change of mode.
    EXPECT_EQ(sm_o_bitop(fn, 2, BIT_TST, N_EPROTECT), 0);
}

TEST_F(TmStyles, SettingTheClassReappliesTheStyleWhenAsked) {
    // The test sets the class through the property calls, so the transaction vocabulary is
    // registered first.
    ASSERT_EQ(tm_vocabulary_register(), 0);
    const ObjectId qty = sm_prop_id_widget(PR_CURSCREEN, "qty");
    reach(TM_VIEW_MODE);
    ASSERT_EQ(protection("qty", 1), 5);
    // Off: the class is stored and the field keeps its style until styles apply again.
    ASSERT_EQ(sm_prop_set_str(qty, PR_CLASS, "no_such"), 0);
    EXPECT_EQ(protection("qty", 1), 5);
    // From here on storing a class also applies its style. Going back to "-default-" leaves the
    // protection at 5, which alone cannot tell whether the style was reapplied; the drop to 0 for
    // "no_such" right after it can.
    tm_switch_apply_class_changes(1);
    ASSERT_EQ(sm_prop_set_str(qty, PR_CLASS, "-default-"), 0);
    ASSERT_EQ(protection("qty", 1), 5);
    ASSERT_EQ(sm_prop_set_str(qty, PR_CLASS, "no_such"), 0);
    EXPECT_EQ(protection("qty", 1), 0);
}


// What a style changes by widget kind, and the automatic modality of a
// version column, on a screen of one table view "kinds": key column k,
// version column v, text field t, list box lb and push button pb of the
// loaded modality "filt", and text field ns of modality "skip", whose style is
// named "-none-..." and so gives way to the default.
TEST_F(TmStyles, WhatAStyleChangesByWidgetKind) {
    // This style combines protection, a character filter and the inactive state, so that each
    // widget kind can show which of the three it takes up.
    StyleFileStyle digits;
    digits.name = "digits";
    // The mask says which protection bits the style decides and the value says how: 5 in both sets
    // EPROTECT and CPROTECT and leaves TPROTECT alone.
    digits.protect_mask = digits.protect = 5;
    digits.char_filter = N_DIGIT;
    digits.flags = 0x20;  // inactive
    // A copy with the same effects under another name. If the style were used in spite of its
    // name, field ns would show protection 5 and the digit filter.
    StyleFileStyle none = digits;
    none.name = "-none-really";
    const std::vector<uint8_t> file = StyleFileWriter(StyleFileWriter::kModalities)
                                          .style(digits)
                                          .style(none)
                                          .modality("filt", {"digits", "digits", "digits", "digits", "digits", "digits"})
                                          .modality("skip", {"-none-really", "-none-really", "-none-really",
                                                             "-none-really", "-none-really", "-none-really"})
                                          .bytes();
    // The modalities have to be loaded before START and the change of mode look them up by name.
    ASSERT_EQ(tm_style_file_parse(file.data(), file.size()), 0);

    ScreenBuilder b("kinds", 24, 80);
    b.screen_tm(DM_TRAN_MODEL, "tmtest");
    b.field("k", 1, 10, 8).tm(DM_COLUMN, "k").tm(DM_INSELECT, "Y");
    // DM_VERCOL is what sets v apart from k. Neither names a modality, so both take the one that
    // follows from their part in the view.
    b.field("v", 2, 10, 8).tm(DM_COLUMN, "v").tm(DM_INSELECT, "Y").tm(DM_VERCOL, "Y");
    b.field("t", 3, 10, 8).tm(DM_COLUMN, "t").tm(DM_MODALITY, "filt");
    b.field("lb", 4, 10, 8).widget(WT_LIST_BOX).tm(DM_COLUMN, "lb").tm(DM_MODALITY, "filt");
    b.field("pb", 5, 10, 8).widget(WT_PUSH_BUTTON).tm(DM_MODALITY, "filt");
    b.field("ns", 6, 10, 8).tm(DM_COLUMN, "ns").tm(DM_MODALITY, "skip");
    // No field here is an array, so the numbers 1 to 6 are simply the fields in order, push button
    // included.
    b.table_view("kinds", {1, 2, 3, 4, 5, 6}).tm(DM_TBLNAME, "kinds").tm(DM_PKEY, "k").tm(DM_UPDATABLE, "Y");
    push(b);
    ASSERT_EQ(sm_tm_command("START k1"), 0);
    // Required after start: not in the own look, so the styles clear it.
    sm_t_bitop(sm_n_fldno("t"), BIT_SET, N_REQD);
    // The change of mode applies the styles of new mode to every kind of widget on the screen in
    // one go; the checks below read the outcome.
    ASSERT_EQ(sm_tm_set_mode(TM_NEW_MODE), 0);

    struct Case {
        const char* what;
        const char* widget;
        int protection;
        bool digit_filter;
        bool required;
    };
    const Case cases[] = {
        {"a key column in new mode is edited", "k", 0, false, false},
        {"a version column is not updatable: shown in new mode", "v", 7, false, false},
        {"a text field takes protection and the filter", "t", 5, true, false},
        {"a list box takes protection, not the filter", "lb", 5, false, false},
        {"a style named -none- gives way to the default", "ns", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fn = sm_n_fldno(c.widget);
        EXPECT_EQ(protection(c.widget, 1), c.protection);
        // The bit test gives a number, so it is compared with 0 before it is matched against the
        // expected bool.
        EXPECT_EQ(sm_o_bitop(fn, 1, BIT_TST, N_DIGIT) > 0, c.digit_filter);
        EXPECT_EQ(sm_o_bitop(fn, 1, BIT_TST, N_REQD) > 0, c.required);
    }
    // A button takes the active state, not the protection or the filter.
    EXPECT_FALSE(button_active("pb"));
    EXPECT_EQ(sm_o_bitop(sm_n_fldno("pb"), 1, BIT_TST, N_EPROTECT), 0);
    EXPECT_EQ(sm_o_bitop(sm_n_fldno("pb"), 1, BIT_TST, N_DIGIT), 0);
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    // This screen lies on top of the fixture's own and is taken off once its transaction has
    // finished, which leaves the stack as SetUp built it.
    screens.pop();
}

// ---- The style file -------------------------------------------------------------------------

StyleFileStyle red_style() {
    StyleFileStyle s;
    s.name = "red";
    // A single foreground bit in a mask makes the loader take them all, so 0x07 is loaded as 0x87,
    // which describe() prints as 135.
    s.colour_mask = 0x07;
    s.colour = 4;
    s.protect_mask = 5;
    s.protect = 5;
    s.char_filter = N_DIGIT;
    // The high half of the byte becomes active and the low half flags_low: 0x21 gives a2 and l1.
    s.flags = 0x21;  // active 2 (inactive), flags_low 1
    // The extra numbers and the two texts are left out of describe(), so a red style compares
    // equal whichever kind of file it came from.
    s.extra1 = 9;
    s.extra2 = 10;
    s.text1 = "t1";
    s.text2 = "t2";
    s.procedure = "paint";
    return s;
}

// One style name per mode, in mode order; the modality's style for mode n is entry n.
const std::array<std::string, 6> kAllRed{"red", "red", "red", "red", "red", "red"};

// The smallest file with both parts, one style and one modality naming it. Loaded correctly, it
// gives kRed and kRedModality for either kind.
std::vector<uint8_t> red_file(StyleFileWriter::Kind kind) {
    return StyleFileWriter(kind).style(red_style()).modality("primary_key", kAllRed).bytes();
}

int parse(const std::vector<uint8_t>& bytes) { return tm_style_file_parse(bytes.data(), bytes.size()); }

// One loaded style as text: name, masks and values, active, filter, procedure.
std::string describe(const TmStyle& s) {
    // Numbers are printed in decimal, and the letters a, f, l and p are glued to their values. A
    // procedure "paint" therefore reads "ppaint", and a style without one ends in a bare "p".
    return s.name + " " + std::to_string(s.colour_mask) + "/" + std::to_string(s.colour) + " " +
           std::to_string(s.protect_mask) + "/" + std::to_string(s.protect) + " a" + std::to_string(s.active) + " f" +
           std::to_string(s.char_filter) + " l" + std::to_string(s.flags_low) + " p" + s.procedure;
}

// Joins the styles in list order with "; " and gives an empty string for an empty list, which is
// what the cases that define nothing compare against.
std::string loaded_styles() {
    std::string text;
    for (const TmStyle& s : tm_loaded_styles()) text += (text.empty() ? "" : "; ") + describe(s);
    return text;
}

// Gives each modality as its name, a colon and its six style names in mode order, in the form of
// kRedModality.
std::string loaded_modalities() {
    std::string text;
    for (const TmModality& m : tm_loaded_modalities()) {
        text += (text.empty() ? "" : "; ") + m.name + ":";
        for (const std::string& s : m.styles) text += " " + s;
    }
    return text;
}

// Writes no modality, so the cases built on it expect an empty modality text.
std::vector<uint8_t> with_style(StyleFileStyle style, StyleFileWriter::Kind kind = StyleFileWriter::kModalities) {
    return StyleFileWriter(kind).style(style).bytes();
}

// Sets nothing but the name; such a style loads as "0/0 0/0 a0 f0 l0 p".
StyleFileStyle named(const std::string& name) {
    StyleFileStyle s;
    s.name = name;
    return s;
}

// For the colour rules: the mask chooses the bits that the style decides, and the colour gives
// their values.
StyleFileStyle masked(unsigned mask, unsigned colour) {
    StyleFileStyle s = named("c");
    s.colour_mask = mask;
    s.colour = colour;
    return s;
}

// Takes a copy and shortens it. Cut to 12, the red file keeps 5 header bytes, 2 for the name's
// length, 3 for "red" and 2 for the colour mask. The mask is therefore read as 135 and every value
// after it comes out as 0.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// The word "keep" in want_styles means that the load must fail and leave the earlier list alone;
// want_modalities is not compared then.
struct FileCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int want_result;
    std::string want_styles;
    std::string want_modalities;
};

const std::string kRed = "red 135/4 5/5 a2 f1 l1 ppaint";
const std::string kRedModality = "primary_key: red red red red red red";

std::vector<FileCase> file_cases() {
    std::vector<uint8_t> kvmd_as_kvst = red_file(StyleFileWriter::kModalities);
    // Only the four letters of the header change; the records keep the KVMD layout, which is
    // shorter than the one the reader now expects.
    std::copy_n("KVST", 4, kvmd_as_kvst.begin());
    std::vector<uint8_t> other_header = red_file(StyleFileWriter::kStyles);
    other_header[3] = 'X';
    // The length 5 has to be given, or the string would end at its byte 0. The letters "cd" then
    // land in the colour mask: in either byte order, joined with the foreground bits 0x87 and the
    // background bits 0xc700 they give 0xe7e7, which is 59367.
    std::vector<uint8_t> zero_in_name = with_style(named(std::string("ab\0cd", 5)));
    std::vector<uint8_t> huge_length = StyleFileWriter(StyleFileWriter::kModalities).bytes();
    // Keeps the 5 header bytes and follows them with a name length of 0xffff and just three
    // letters. The reader must stop at the end of the buffer, and no style comes of it.
    huge_length.resize(5);
    huge_length.insert(huge_length.end(), {0xff, 0xff, 'a', 'b', 'c'});
    // Worked masks: 0x0100 widens to 0xc700 = 50944 and 0x0001 to 0x87 = 135. With mask 0x4000 and
    // colour 0xc701 the other background bits are dropped from the colour, which leaves 0x4001 =
    // 16385; the foreground bit stays although the mask does not cover it.
    return {
        {"a KVST file", red_file(StyleFileWriter::kStyles), 0, kRed, kRedModality},
        {"a KVMD file with the same styles", red_file(StyleFileWriter::kModalities), 0, kRed, kRedModality},
        // Its procedure's length and first letters become extra1 and extra2, and
        // the rest of the file is read out of step.
        {"a KVMD record read as KVST is misread", kvmd_as_kvst, 0,
         "red 135/4 5/5 a2 f1 l1 primary_key; ed 51191/24676 3/29285 a3 f25600 l2 p", ""},
        {"a short header is not a style file", cut(red_file(StyleFileWriter::kStyles), 4), -1, "keep", "keep"},
        {"another header is not a style file", other_header, -1, "keep", "keep"},
        {"a first name of length 0 defines nothing", StyleFileWriter(StyleFileWriter::kStyles).bytes(), 0, "", ""},
        {"a background bit takes all background bits", with_style(masked(0x0100, 0x0100)), 0,
         "c 50944/256 0/0 a0 f0 l0 p", ""},
        {"a foreground bit takes all foreground bits", with_style(masked(0x0001, 0x0002)), 0, "c 135/2 0/0 a0 f0 l0 p",
         ""},
        {"the container's background clears the background colour", with_style(masked(0x4000, 0xc701)), 0,
         "c 50944/16385 0/0 a0 f0 l0 p", ""},
        {"names are cut at 31 characters", with_style(named(std::string(40, 'n'))), 0,
         std::string(31, 'n') + " 0/0 0/0 a0 f0 l0 p", ""},
        // "cd" after the byte 0 is read as the colour mask.
        {"a byte 0 ends the text and the record", zero_in_name, 0, "ab 59367/0 0/0 a0 f0 l0 p", ""},
        {"a length past the end reads what is there", huge_length, 0, "", ""},
        {"a file cut inside the values", cut(red_file(StyleFileWriter::kModalities), 12), 0, "red 135/0 0/0 a0 f0 l0 p",
         ""},
    };
}

class TmStyleFile : public TmTest {};

TEST_F(TmStyleFile, ReadsEachCase) {
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.what);
        // The loaded lists outlive a parse, so each case starts from empty lists plus one marker
        // style. A refused file must leave the marker there, and an accepted one must replace it
        // even when it defines nothing.
        tm_styles_clear();
        TmStyle keep;
        keep.name = "keep";
        tm_style_store(keep);
        EXPECT_EQ(parse(c.bytes), c.want_result);
        if (c.want_styles == "keep") {
            // After a refusal the count is enough: the one style present is the marker stored just
            // before.
            EXPECT_EQ(tm_loaded_styles().size(), 1u);
            continue;
        }
        EXPECT_EQ(loaded_styles(), c.want_styles);
        EXPECT_EQ(loaded_modalities(), c.want_modalities);
    }
}

TEST_F(TmStyleFile, ATruncatedFileReadsOnlyWhatIsThere) {
    const std::vector<uint8_t> whole = red_file(StyleFileWriter::kStyles);
    for (size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(size);
        // Each cut is a buffer of its own size, so that a read past its end shows under the sanitizers.
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(size));
        // Four letters and one more byte make up the header. Sizes 0 to 4 are refused; from 5 on
        // every cut is accepted, and what is missing simply is not read.
        EXPECT_EQ(parse(bytes), size < 5 ? -1 : 0);
        // The whole file holds one style and one modality, so a higher count would mean that
        // something was made up from a broken record or left over from the cut before.
        EXPECT_LE(tm_loaded_styles().size(), 1u);
        EXPECT_LE(tm_loaded_modalities().size(), 1u);
    }
}

TEST_F(TmStyleFile, ALoadedModalityReplacesTheBuiltInOne) {
    StyleFileStyle on = named("on");
    // The high half of 0x10 is 1, which loads as TM_STYLE_ACTIVE.
    on.flags = 0x10;
    ASSERT_EQ(parse(StyleFileWriter(StyleFileWriter::kModalities)
                        .style(on)
                        .modality("SAVE_BUTTON", {"on", "on", "on", "on", "on", "visit"})
                        .modality("save_button", {"on", "on", "on", "on", "on", "on"})
                        .bytes()),
              0);
    // The built-in save_button is inactive in view mode, so an active style can come from the
    // loaded modality alone.
    const TmStyle* s = tm_style_of_modality("save_button", TM_VIEW_MODE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "on");
    EXPECT_EQ(s->active, TM_STYLE_ACTIVE);
    // SAVE_BUTTON and save_button count as one name, and the second entry replaces the first
    // instead of standing beside it.
    EXPECT_EQ(tm_loaded_modalities().size(), 1u);
    // The other built-in modalities stay, and name built-in styles.
    ASSERT_NE(tm_style_of_modality("primary_key", TM_VIEW_MODE), nullptr);
    EXPECT_EQ(tm_style_of_modality("primary_key", TM_VIEW_MODE)->name, "visit");
    // A loaded modality names loaded styles only.
    ASSERT_EQ(parse(StyleFileWriter(StyleFileWriter::kModalities)
                        .modality("updatable", {"edit", "edit", "visit", "change", "edit", "edit"})
                        .bytes()),
              0);
    // The entry for view mode is "visit", which exists as a built-in style but is not in this
    // file. The lookup gives null and does not fall back, so callers have to expect a null style.
    EXPECT_EQ(tm_style_of_modality("updatable", TM_VIEW_MODE), nullptr);
}

TEST_F(TmStyleFile, ReadsAFileAndLeavesTheBuiltInStylesWithoutOne) {
    ost_test::TempDir dir;
    const std::string path = dir.write("styles.sty", red_file(StyleFileWriter::kStyles));
    ASSERT_EQ(tm_style_file_read(path.c_str()), 0);
    EXPECT_EQ(loaded_styles(), kRed);
    // A file that cannot be found gives -1 before the loaded lists are touched, so the styles of
    // the previous file stay in force.
    EXPECT_EQ(tm_style_file_read(dir.file("missing.sty").c_str()), -1);
    EXPECT_EQ(loaded_styles(), kRed);
}

TEST_F(TmStyleFile, StartUpLoadsTheFileFoundAlongTheSearchPath) {
    ost_test::TempDir dir;
    dir.write("styles.sty", red_file(StyleFileWriter::kModalities));
    // The working directory belongs to the whole process. It is remembered here and put back after
    // the load, so that later tests do not run in the temporary directory.
    char* cwd = sys_getcwd_alloc();
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(sm_chdir(dir.path().c_str()), 0);
    EXPECT_EQ(tm_styles_load(), 0);
    sm_chdir(cwd);
    sm_ffree(cwd);
    EXPECT_EQ(loaded_styles(), kRed);
    EXPECT_EQ(loaded_modalities(), kRedModality);
    // Without a file the loaded lists stay as they are and the built-in styles apply.
    tm_styles_clear();
    // Finding no file is not a failure: the result is 0 as well, so the lists have to be looked at
    // to tell the two outcomes apart.
    EXPECT_EQ(tm_styles_load(), 0);
    EXPECT_TRUE(tm_loaded_styles().empty());
    EXPECT_EQ(tm_style_of_modality("primary_key", TM_VIEW_MODE)->name, "visit");
}

// ---- Colours ------------------------------------------------------------------------------------

// An open library's member comes before the file on the search path; it is
// read from a temporary copy that is removed afterwards.
TEST_F(TmStyleFile, StartUpTakesTheFileFromAnOpenLibraryFirst) {
    ost_test::TempDir dir;
    ost_test::TempDir temp;
    // Points temporary files at a directory of their own, which starts empty; a copy left behind
    // would show up there.
    ost_test::ScopedEnv tmp("TMP", temp.path());
    // The library holds the red style and the directory this one, so the name of the loaded style
    // tells which source was read.
    StyleFileStyle other = named("other");
    dir.write("styles.sty", with_style(other));
    const std::string path = dir.path() + "/app.lib";
    KvLibrary* lib = lib_test::create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib_test::put_member(lib, "styles.sty", red_file(StyleFileWriter::kModalities)), 0);
    // The handle that wrote the member is closed before sm_l_open opens the same library by its
    // path.
    kv_lib_close(lib);
    const int library = sm_l_open(path.c_str());
    ASSERT_GT(library, 0);
    char* cwd = sys_getcwd_alloc();
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(sm_chdir(dir.path().c_str()), 0);
    EXPECT_EQ(tm_styles_load(), 0);
    EXPECT_EQ(loaded_styles(), kRed);
    EXPECT_EQ(loaded_modalities(), kRedModality);
    // Checked while the library is still open: the copy has to be gone once the load returns, not
    // just when the library is closed.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    sm_l_close(library);
    // Closed: the file along the search path.
    EXPECT_EQ(tm_styles_load(), 0);
    // Comes after the second load, which still has to find the file in the temporary directory.
    sm_chdir(cwd);
    sm_ffree(cwd);
    EXPECT_EQ(loaded_styles(), "other 0/0 0/0 a0 f0 l0 p");
}

TEST_F(TmStyleFile, ColoursComeFromTheStyleWithinItsMaskAndFromTheOwnLookOutside) {
    // The colour kinds are set through the core vocabulary, as start-up registers it.
    ASSERT_EQ(pr_core_register(), 0);
    // The loader widens this mask to 0x87 and the next style's 0x0100 to 0xc700; the checks below
    // test for exactly these two groups of bits.
    StyleFileStyle red_text = masked(0x07, 0x04);
    red_text.name = "red_text";
    StyleFileStyle yellow_bg = masked(0x0100, 0x0600);
    yellow_bg.name = "yellow_bg";
    ASSERT_EQ(parse(StyleFileWriter(StyleFileWriter::kStyles)
                        .style(red_text)
                        .style(yellow_bg)
                        .style(named("plain"))
                        .modality("tinted", {"red_text", "yellow_bg", "plain", "plain", "plain", "plain"})
                        .bytes()),
              0);
    ScreenBuilder b("colours", 10, 40);
    // The field brings its own foreground 2 and a named background. The bytes are a colour kind
    // and a name ended by 0, which the look gives back as CLR_TYPE_NAMED and "Blue".
    b.field("f", 1, 1, 5).attribute(0x0002).attr_bytes(84, {1, 'B', 'l', 'u', 'e', 0}).tm(DM_MODALITY, "tinted");
    ScreenRecord* s = push(b);
    FieldRecord* f = scr_field_of(s, 1);
    // No transaction is started here, so the looks are recorded by hand. This must come before the
    // first style is applied, or the style's colours would be taken for the field's own.
    ASSERT_EQ(tm_style_record_looks(), 0);
    const auto* look = reinterpret_cast<const TmOwnLook*>(ext_find(f->header.ext, EXT_TM_8));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->bg_kind, CLR_TYPE_NAMED);
    EXPECT_STREQ(look->bg_name, "Blue");
    // A copy of the designed colour to measure each later step against.
    const int own = look->colour;
    char name[CLR_NAME_MAX + 1];

    // The modality's entries are picked by mode: initial gives red_text, new gives yellow_bg and
    // view gives plain. The three steps run on the same field, so each one also has to undo the
    // one before.
    ASSERT_EQ(tm_style_apply_widget(f, TM_INITIAL_MODE, 0, 0), 0);
    EXPECT_EQ(f->elements[0].attribute & 0x87u, 0x04u);
    // The style has no background bits in its mask, so these still come from the own look, and the
    // named background stays too.
    EXPECT_EQ(f->elements[0].attribute & 0xc700u, static_cast<uint32_t>(own) & 0xc700u);
    EXPECT_EQ(clr_edit_read(f->header.ext, CLR_CODE_BACKGROUND, name), CLR_TYPE_NAMED);

    // A style with background bits drops the field's own background colour kind.
    ASSERT_EQ(tm_style_apply_widget(f, TM_NEW_MODE, 0, 0), 0);
    EXPECT_EQ(f->elements[0].attribute & 0xc700u, 0x0600u);
    // The red of the step before is gone: outside the mask the own look is used, not whatever the
    // field showed last.
    EXPECT_EQ(f->elements[0].attribute & 0x87u, static_cast<uint32_t>(own) & 0x87u);
    EXPECT_EQ(clr_edit_read(f->header.ext, CLR_CODE_BACKGROUND, name), CLR_TYPE_NONE);

    // A style without masks brings the own look back, named colour included.
    ASSERT_EQ(tm_style_apply_widget(f, TM_VIEW_MODE, 0, 0), 0);
    // With an empty mask the whole attribute must match, not just the two groups of bits.
    EXPECT_EQ(f->elements[0].attribute, static_cast<uint32_t>(own));
    EXPECT_EQ(clr_edit_read(f->header.ext, CLR_CODE_BACKGROUND, name), CLR_TYPE_NAMED);
    EXPECT_STREQ(name, "Blue");
}

// ---- Style procedures -------------------------------------------------------------------------

struct ProcedureCall {
    std::string text;
    ScreenRecord* top;
    ScreenRecord* current;
};
// The installed functions are plain C callbacks without an object to write to, so the record is
// global and SetUp empties it.
std::vector<ProcedureCall> g_calls;

// The text is copied into the record; the result 0 lets the style count as applied.
int note_style(const char* text) {
    g_calls.push_back({text, scr_window_stack().top, scr_current()});
    return 0;
}
// Any result other than 0 would do; 53 is easy to recognise when it comes back from the style
// call.
int failing_style(const char*) { return 53; }

std::vector<std::string> g_debugger;
// Notes each message as subsystem, operation and text, so that the order of the messages can be
// compared as plain strings.
int debugger(int subsystem, int operation, const char* text, void*) {
    g_debugger.push_back(std::to_string(subsystem) + " " + std::to_string(operation) + " " + text);
    return 0;
}

class TmStyleProcedures : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        // Style procedures are found by these names. The installer's table holds a single function
        // type, so the handlers are cast to it.
        InstalledFunction controls[] = {
            {"note_style", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(note_style)), 0, 0, 0, 0},
            {"failing_style", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(failing_style)), 0, 0, 0, 0},
        };
        int count = 2;
        sm_install(IK_CONTROL_FUNCS, controls, &count);
        StyleFileStyle noted = named("noted");
        // The style file names the procedure alone; style name, mode, field and occurrence are
        // added when it is called.
        noted.procedure = "note_style";
        StyleFileStyle failing = named("failing");
        failing.procedure = "failing_style";
        ASSERT_EQ(parse(StyleFileWriter(StyleFileWriter::kStyles)
                            .style(noted)
                            .style(failing)
                            .modality("mine", {"noted", "noted", "noted", "noted", "noted", "noted"})
                            .modality("bad", {"failing", "failing", "failing", "failing", "failing", "failing"})
                            .bytes()),
                  0);
        ScreenBuilder b("styled", 10, 40);
        // The array takes field numbers 1 to 4, so g is 5 and the view below is built from {1, 5}.
        b.field("f", 1, 1, 5).array(4).tm(DM_MODALITY, "mine").tm(DM_COLUMN, "f");
        b.field("g", 6, 1, 5).tm(DM_MODALITY, "bad").tm(DM_COLUMN, "g");
        b.table_view("v", {1, 5}).tm(DM_UPDATABLE, "Y");
        styled = push(b);
        // Pushed last, so "styled" is not the current screen when a test applies a style to it,
        // and the procedure call has to select it first.
        above = push(ScreenBuilder("above", 5, 20).field("x", 1, 1, 3));
        // Emptied after the pushes, so that a test counts its own calls and messages alone.
        g_calls.clear();
        g_debugger.clear();
        rt_debugger_hook = debugger;
    }
    void TearDown() override {
        int none = 0;
        // Installs an empty list, so that the handlers are no longer registered when the base
        // class tears down.
        sm_install(IK_CONTROL_FUNCS, nullptr, &none);
        TmTest::TearDown();
    }
    // Looks the name up on "styled" explicitly, since the current screen is the one above it.
    FieldRecord* field(const char* name) { return scr_field_of(styled, scr_fldno_by_name(name, styled)); }
    ScreenRecord* styled = nullptr;
    ScreenRecord* above = nullptr;
};

TEST_F(TmStyleProcedures, ACallNamesTheStyleModeFieldAndOccurrenceWithItsScreenSelected) {
    // The last two arguments are the first occurrence and how many: 2 and 2 reach occurrences 2
    // and 3, with one procedure call for each. The other tests pass 0 and 0 for the field as a
    // whole.
    ASSERT_EQ(tm_style_apply_widget(field("f"), TM_VIEW_MODE, 2, 2), 0);
    ASSERT_EQ(g_calls.size(), 2u);
    // Read as style name, mode 2 (view), field number 1 and occurrence 2.
    EXPECT_EQ(g_calls[0].text, "note_style 'noted' 2 1 2");
    EXPECT_EQ(g_calls[1].text, "note_style 'noted' 2 1 3");
    EXPECT_EQ(g_calls[0].top, styled);
    EXPECT_EQ(g_calls[0].current, styled);
    // Deselected afterwards.
    EXPECT_EQ(scr_window_stack().top, above);
    EXPECT_EQ(scr_current(), above);
    // Operation 1 is reported before a call and 3 after it, both with the full text, so the two
    // calls give four messages in strict pairs.
    EXPECT_EQ(g_debugger, (Lines{"11 1 note_style 'noted' 2 1 2", "11 3 note_style 'noted' 2 1 2",
                                 "11 1 note_style 'noted' 2 1 3", "11 3 note_style 'noted' 2 1 3"}));
}

TEST_F(TmStyleProcedures, TheProcedureResultIsTheStyleResult) {
    // The procedure's own number comes through unchanged.
    EXPECT_EQ(tm_style_apply_widget(field("g"), TM_NEW_MODE, 0, 0), 53);
    ASSERT_EQ(g_calls.size(), 0u);
    // A procedure that cannot be called gives its failure number and tells the debugger hook.
    ASSERT_EQ(parse(StyleFileWriter(StyleFileWriter::kStyles)
                        .style([] {
                            StyleFileStyle s = named("missing");
                            s.procedure = "no_such_procedure";
                            return s;
                        }())
                        .modality("bad", {"missing", "missing", "missing", "missing", "missing", "missing"})
                        .bytes()),
              0);
    // Drops the messages of the call above, so that the three counted below belong to the missing
    // procedure.
    g_debugger.clear();
    EXPECT_NE(tm_style_apply_widget(field("g"), TM_NEW_MODE, 0, 0), 0);
    ASSERT_EQ(g_debugger.size(), 3u);
    // Tests that the text begins with "11 2 ". This message stands between the two of an ordinary
    // call and reports the failure.
    EXPECT_EQ(g_debugger[1].rfind("11 2 ", 0), 0u);
}


// ---- Menu styles ---------------------------------------------------------------------------------

class TmMenuStyles : public TmStyleProcedures {
protected:
    void SetUp() override {
        TmStyleProcedures::SetUp();
        // The manager has to be in place before the first menu is created; the hook found here is
        // kept for TearDown.
        previous = mnu_hook_set(mnu_manager);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "main"), MNERR_OK);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "sub"), MNERR_OK);
        item("main", MI_ACTION_BTTN, "save", "save_button");
        item("main", MI_SUBMENU, "trans", "");
        // The entry is created first and then linked by name to "sub", which already exists at
        // this point.
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "main", "trans", MNI_SUBMENU, 0, "sub"), MNERR_OK);
        item("sub", MI_ACTION_BTTN, "view", "view_button");
        // The class "mine" is the modality loaded by the base fixture, so styling this item calls
        // note_style.
        item("sub", MI_ACTION_BTTN, "noted", "mine");
        item("sub", MI_ACTION_BTTN, "plain", "");
        // Installed once both menus are complete. Calls recorded up to here are dropped on the
        // next line.
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "main"), MNERR_OK);
        g_calls.clear();
    }
    void TearDown() override {
        // The menus are cleared while the manager is still hooked in; after that the earlier hook
        // returns and the base class tears down.
        mnu_reset();
        mnu_hook_set(previous);
        TmStyleProcedures::TearDown();
    }
    // An empty class leaves MNI_TM_CLASS unset, which gives an item that styles should not touch.
    // Creating returns 0 or more on success, while changing returns MNERR_OK.
    void item(const char* menu, int type, const char* name, const char* tm_class) {
        ASSERT_GE(sm_n_mnitem_create(MNL_APPLIC, "s", menu, nullptr, type, name), 0);
        if (*tm_class != '\0') {
            ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", menu, name, MNI_TM_CLASS, 0, tm_class), MNERR_OK);
        }
    }
    // Reads the state from the menu definition itself, so the tests need not display the menu.
    static int active(const char* menu, const char* name) {
        return sm_n_mnitem_get_int(MNL_APPLIC, "s", menu, name, MNI_ACTIVE);
    }
    MenuManagerHook previous = nullptr;
};

TEST_F(TmMenuStyles, ItemsFollowTheModeThroughSubmenus) {
    // One call for the screen also styles the installed menu and, through "trans", the submenu
    // below it.
    ASSERT_EQ(tm_style_apply_screen(TM_VIEW_MODE), 0);
    EXPECT_EQ(active("main", "save"), 0);
    EXPECT_EQ(active("sub", "view"), 1);
    EXPECT_EQ(active("sub", "plain"), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    // For a menu item the text gives the menu's name in quotes where a field's call has its
    // number.
    EXPECT_EQ(g_calls[0].text, "note_style 'noted' 2 'sub' 1");
    ASSERT_EQ(tm_style_apply_screen(TM_NEW_MODE), 0);
    EXPECT_EQ(active("main", "save"), 1);
    // The same submenu item that view mode made active is inactive in new mode, so the second pass
    // went down into the submenu again.
    EXPECT_EQ(active("sub", "view"), 0);
}

// A submenu leading back to a menu being styled is not entered again: the
// loop ends (instead of recursing until the stack runs out) and each menu of
// it is styled once, its procedures called once.
TEST_F(TmMenuStyles, ASubmenuLoopEnds) {
    // A link adds one submenu entry: the menu it is put into, the entry's name and the menu it
    // leads to.
    struct Link {
        const char* menu;
        const char* item;
        const char* submenu;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
    };
    const Case cases[] = {
        {"back to the menu above", {{"sub", "back", "main"}}},
        {"two ways back", {{"sub", "back", "main"}, {"sub", "back2", "main"}}},
        {"a menu naming itself", {{"sub", "self", "sub"}}},
        {"both, from either menu", {{"sub", "back", "main"}, {"sub", "self", "sub"}, {"main", "again", "main"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Link& l : c.links) {
            // The loop is built from the fixture's menus, which are already installed, on top of
            // the regular way from "main" to "sub".
            item(l.menu, MI_SUBMENU, l.item, "");
            ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", l.menu, l.item, MNI_SUBMENU, 0, l.submenu), MNERR_OK);
        }
        g_calls.clear();
        ASSERT_EQ(tm_style_apply_screen(TM_VIEW_MODE), 0);
        EXPECT_EQ(active("main", "save"), 0);
        EXPECT_EQ(active("sub", "view"), 1);
        // The item "noted" lies in "sub", which these links make reachable in several ways; a
        // single call shows that the menu was styled once.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].text, "note_style 'noted' 2 'sub' 1");
        // A second pass over the same loop must style both menus again, so what the first pass
        // remembered about visited menus may not carry over.
        ASSERT_EQ(tm_style_apply_screen(TM_NEW_MODE), 0);
        EXPECT_EQ(active("main", "save"), 1);
        EXPECT_EQ(active("sub", "view"), 0);
        // Takes the links out again, so that the next case is tested with its own loop and no
        // other.
        for (const Link& l : c.links) ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, "s", l.menu, l.item), MNERR_OK);
    }
}

TEST_F(TmMenuStyles, TheCurrentMenuTakesTheCurrentMode) {
    // Makes the button active first, so that the change to mode 0 below can be seen.
    ASSERT_EQ(tm_style_apply_screen(TM_NEW_MODE), 0);
    ASSERT_EQ(active("main", "save"), 1);
    // Without a transaction the mode is 0.
    EXPECT_EQ(tm_style_apply_current_menu(), 0);
    EXPECT_EQ(active("main", "save"), 0);
    mnu_hook_set(nullptr);
    // Without a menu manager there is no current menu to style, which is reported as -1. TearDown
    // puts the earlier hook back.
    EXPECT_EQ(tm_style_apply_current_menu(), -1);
}

}  // namespace
}  // namespace tm_test
