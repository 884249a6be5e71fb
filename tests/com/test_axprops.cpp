// The ActiveX properties of widgets, without a control: the stored texts of
// a type-20 widget read from a screen file and reached by "ax_" names
// through the property interface, the colour conversions and the name table.
#include <gtest/gtest.h>

#include <string>

#include "com/oleauto.h"
#include "integration/axprops.h"
#include "integration/comclient.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "zel/test_zelrun_support.h"

namespace {

// The type code handed to edit_find_nth when the tests look through a field record's extension
// list; AX_SUBCODE_PROPERTY then narrows the search to the stored property texts.
constexpr int kAddin = '>';

// Runs each test on a fresh runtime with the property interface ready and a screen opened by the
// test itself. Tests act through the public property and COM calls, then use stored() to look at
// the text kept in the record, so that both the answer and the stored form are checked.
class AxProps : public zel_run_test::ZelRun {
protected:
    void SetUp() override {
        ZelRun::SetUp();
        // The static makes the vocabulary register once per process; later tests reuse the
        // remembered result, and a failure is reported in every one of them.
        static const bool vocabulary = pr_core_register() >= 0;
        ASSERT_TRUE(vocabulary);
        ax_props_install();
        // Several tests provoke failures on purpose. TearDown sets this back to 0, so the setting
        // does not carry over into other tests of the process.
        com_error_quiet_set(1);
    }
    void TearDown() override {
        com_error_quiet_set(0);
        ZelRun::TearDown();
    }

    // A screen with two ActiveX widgets and a text widget.
    void open_screen() {
        // The order of the addins matters: stored() counts them from 1, so for ax1 Caption is 1,
        // BackColor 2, Enabled 3 and Count 4. The second widget is there to make Width and Title
        // known names that ax1 itself does not store.
        ost_test::ScreenBuilder b("axscreen", 10, 80);
        b.field("ax1", 1, 1, 20).widget(WT_ACTIVEX);
        b.addin(AX_SUBCODE_PROPERTY, "Caption=Hello there");
        b.addin(AX_SUBCODE_PROPERTY, "(color)BackColor=&H80000005");
        b.addin(AX_SUBCODE_PROPERTY, "(bool)Enabled=0");
        // The spaces are deliberate: reading must cope with them, and a later set rewrites the
        // text without them.
        b.addin(AX_SUBCODE_PROPERTY, "(int) Count = 3");
        b.field("ax2", 3, 1, 20).widget(WT_ACTIVEX);
        b.addin(AX_SUBCODE_PROPERTY, "Width=10");
        b.addin(AX_SUBCODE_PROPERTY, "Title=x");
        b.field("plain", 5, 1, 20);
        const std::string path = b.write(dir, "axscreen.scr");
        // A failed ASSERT leaves only this helper, not the calling test, which is why the callers
        // check the widget's id before using it.
        ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
    }

    static int id(const char* name) { return sm_prop_name_to_id(name); }
    static std::string get(ObjectId widget, const char* name) {
        // A null answer becomes a visible text, because building a std::string from a null pointer
        // is undefined.
        const char* text = sm_prop_get_str(widget, id(name));
        return text != nullptr ? text : "(null)";
    }
    // The n-th stored property text of a widget.
    static std::string stored(ObjectId widget, int n) {
        // Goes round the property interface to the field record itself, so the kind prefix and the
        // exact spelling of the value can be compared.
        ObjIdNode* node = pr_id_find(0, widget);
        if (node == nullptr) return "(no widget)";
        // The cast is valid only if the id belongs to a widget; an id of another kind of object
        // would be read as the wrong record.
        auto* record = static_cast<FieldRecord*>(node->object);
        const uint8_t* data = edit_find_nth(record->header.ext, kAddin, AX_SUBCODE_PROPERTY, n, nullptr);
        return data != nullptr ? reinterpret_cast<const char*>(data) : "(none)";
    }
};

TEST_F(AxProps, StoredPropertiesOfAWidgetReadFromAScreenFile) {
    open_screen();
    const ObjectId ax1 = sm_prop_id("ax1");
    ASSERT_GT(ax1, 0);
    // Reading the screen registered the stored names of both widgets.
    EXPECT_GE(id("ax_Caption"), AX_PROP_FIRST);
    // Names are matched without regard to case, but the "ax_" prefix is required, as the bare
    // "Caption" below shows.
    EXPECT_EQ(id("ax_Caption"), id("AX_CAPTION"));
    EXPECT_GE(id("ax_Width"), AX_PROP_FIRST);
    EXPECT_EQ(id("Caption"), -1);
    EXPECT_EQ(id("ax_NoSuchName"), -1);
    EXPECT_EQ(get(ax1, "ax_Caption"), "Hello there");
    // The stored text is only "&H80000005"; the name of system colour 5 is added on reading.
    EXPECT_EQ(get(ax1, "ax_BackColor"), "&H80000005 Window");
    EXPECT_EQ(sm_prop_get_int(ax1, id("ax_Count")), 3);
    EXPECT_EQ(sm_prop_get_int(ax1, id("ax_Enabled")), 0);
    // A name the widget does not store.
    EXPECT_EQ(sm_prop_get_int(ax1, id("ax_Width")), PR_E_PROP);
    sm_close_window();
}

TEST_F(AxProps, SettingStoresTheTextByItsKind) {
    open_screen();
    const ObjectId ax1 = sm_prop_id("ax1");
    ASSERT_GT(ax1, 0);
    ASSERT_EQ(sm_prop_set_str(ax1, id("ax_BackColor"), "#FF0000"), 0);
    // The colour is stored in its normal form, not as given: "#FF0000" is red 255, green 0, blue
    // 0, hence "255/0/0".
    EXPECT_EQ(stored(ax1, 2), "(color)BackColor=255/0/0");
    EXPECT_EQ(get(ax1, "ax_BackColor"), "255/0/0");
    ASSERT_EQ(sm_prop_set_int(ax1, id("ax_Enabled"), 5), 0);
    // A non-zero integer set on a bool is stored as -1, the COM value for true, yet reads back as
    // 1. The 5 itself is not kept.
    EXPECT_EQ(stored(ax1, 3), "(bool)Enabled=-1");
    EXPECT_EQ(sm_prop_get_int(ax1, id("ax_Enabled")), 1);
    ASSERT_EQ(sm_prop_set_str(ax1, id("ax_Caption"), "New"), 0);
    EXPECT_EQ(stored(ax1, 1), "Caption=New");
    ASSERT_EQ(sm_prop_set_int(ax1, id("ax_Count"), 12), 0);
    // The set replaces the fourth text in place and composes it anew, so "(int) Count = 3" loses
    // its spaces.
    EXPECT_EQ(stored(ax1, 4), "(int)Count=12");
    // Properties the widget does not store yet are appended: a non-zero
    // integer with its prefix, a text without one.
    ASSERT_EQ(sm_prop_set_int(ax1, id("ax_Width"), 7), 0);
    EXPECT_EQ(stored(ax1, 5), "(int)Width=7");
    ASSERT_EQ(sm_prop_set_str(ax1, id("ax_Title"), "abc"), 0);
    EXPECT_EQ(stored(ax1, 6), "Title=abc");
    EXPECT_EQ(get(ax1, "ax_Title"), "abc");
    EXPECT_EQ(sm_prop_get_int(ax1, id("ax_Width")), 7);
    sm_close_window();
}

TEST_F(AxProps, RefusedSets) {
    open_screen();
    const ObjectId ax1 = sm_prop_id("ax1");
    const ObjectId plain = sm_prop_id("plain");
    ASSERT_GT(plain, 0);
    // "Caption" is 7 characters: with 5 more, a value of 244 reaches 256.
    const std::string longest(243, 'v');
    ASSERT_EQ(sm_prop_set_str(ax1, id("ax_Caption"), longest.c_str()), 0);
    EXPECT_EQ(stored(ax1, 1), "Caption=" + longest);
    EXPECT_EQ(sm_prop_set_str(ax1, id("ax_Caption"), (longest + "v").c_str()), PR_E_PROP_VAL);
    EXPECT_EQ(sm_com_result(), E_INVALIDARG);
    // A refused set leaves the former value whole; nothing is cut to fit.
    EXPECT_EQ(stored(ax1, 1), "Caption=" + longest);
    // A widget of another type.
    EXPECT_EQ(sm_prop_get_int(plain, id("ax_Caption")), PR_E_OBJ_TYPE);
    // The error is reported twice, as the property code returned and as an HRESULT kept for
    // sm_com_result.
    EXPECT_EQ(sm_com_result(), TYPE_E_WRONGTYPEKIND);
    EXPECT_EQ(sm_prop_set_str(plain, id("ax_Caption"), "x"), PR_E_OBJ_TYPE);
    sm_close_window();
}

TEST_F(AxProps, TheComClientReadsAndWritesTheStoredProperties) {
    open_screen();
    const ObjectId ax1 = sm_prop_id("ax1");
    ASSERT_GT(ax1, 0);
    // Precondition of the test: with no driver hook installed, a successful answer below can only
    // come from the stored texts.
    ASSERT_EQ(com_driver_hook_installed(), nullptr);
    // Without COM an "ax_" property of the widget still answers.
    const char* caption = sm_com_get_property(ax1, "caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_STREQ(caption, "Hello there");
    EXPECT_EQ(sm_com_result(), 0);
    EXPECT_EQ(sm_com_set_property(ax1, "Caption", "Bye"), 0);
    EXPECT_EQ(stored(ax1, 1), "Caption=Bye");
    EXPECT_EQ(sm_com_set_property(ax1, "Enabled", "1"), 0);
    // The text "1" goes through the same bool conversion as an integer, so -1 is stored here too.
    EXPECT_EQ(stored(ax1, 3), "(bool)Enabled=-1");
    // A registered name the widget does not store, and an unknown name,
    // go to the COM client, which is not there.
    EXPECT_EQ(sm_com_get_property(ax1, "Width"), nullptr);
    EXPECT_EQ(sm_com_result(), -1);
    EXPECT_EQ(sm_com_set_property(ax1, "NoSuchName", "x"), -1);
    EXPECT_EQ(sm_com_result(), -1);
    sm_close_window();
}

// Red is the lowest byte: 10/20/30 gives 10 + 20*256 + 30*65536 = 1971210. A component keeps its
// low eight bits, so 300 counts as 44 and 300/0/2 gives 44 + 131072 = 131116. A missing component
// counts as 0, and the result is unsigned.
TEST(AxColours, TextToNumber) {
    struct Case { const char* text; const char* want; };
    const Case cases[] = {
        {"10/20/30", "1971210"},       {"#FF0000", "255"},           {"#0000ff", "16711680"},
        {"&H80000005", "2147483653"},  {"&hFF", "255"},              {"  300/0/2", "131116"},
        {"1/2", "513"},                {"12345", "12345"},           {"&HFFFFFFFF", "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ax_color_to_number(c.text), c.want);
    }
}

// Numbers up to 0xFFFFFF become red/green/blue. With the top bit set, the low part is an index of
// a system colour, whose name follows if there is one: 2147483678 is &H8000001e, index 30. Other
// values, such as 16777216, stay as eight hex digits.
TEST(AxColours, NumberToText) {
    struct Case { const char* number; const char* want; };
    const Case cases[] = {
        {"255", "255/0/0"},
        {"1971210", "10/20/30"},
        {"2147483653", "&H80000005 Window"},
        {"-2147483643", "&H80000005 Window"},   // the same 32-bit pattern read signed
        {"2147483648", "&H80000000 ScrollBar"},
        {"2147483678", "&H8000001e MenuBar"},
        {"2147483673", "&H80000019"},            // index 25 has no name
        {"2147483679", "&H8000001f"},            // beyond the table
        {"16777216", "&H01000000"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(ax_color_to_text(c.number), c.want);
    }
}

// The text is split at its first "=", so a value may itself contain one, and spaces around the
// parts are dropped. A colour value is turned into its number. An unknown prefix is no kind at all
// and stays part of the name.
TEST(AxStoredText, ParseAndCompose) {
    struct Case { const char* text; int kind; const char* name; bool has_value; const char* value; };
    const Case cases[] = {
        {"  (bool)  Enabled  = -1", AX_KIND_BOOL, "Enabled", true, "-1"},
        {"(color)Back=#FF0000", AX_KIND_COLOR, "Back", true, "255"},
        {"(date)When=2024-01-02", AX_KIND_DATE, "When", true, "2024-01-02"},
        {"Caption", AX_KIND_STRING, "Caption", false, ""},
        {"Caption=a=b", AX_KIND_STRING, "Caption", true, "a=b"},
        {"(foo)Name=x", AX_KIND_STRING, "(foo)Name", true, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AxPropText parsed = ax_prop_text_parse(c.text);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.name, c.name);
        EXPECT_EQ(parsed.has_value, c.has_value);
        EXPECT_EQ(parsed.value, c.value);
    }
    // Composing reverses the parse: the colour number 255 becomes text again. A null value leaves
    // out the "=", and a kind outside the known ones gets no prefix.
    EXPECT_EQ(ax_prop_text_compose(AX_KIND_COLOR, "Back", "255"), "(color)Back=255/0/0");
    EXPECT_EQ(ax_prop_text_compose(AX_KIND_INT, "N", nullptr), "(int)N");
    EXPECT_EQ(ax_prop_text_compose(9, "N", "v"), "N=v");
}

TEST(AxNameTable, IdsFollowRegistrationAndTheTableStopsAt1024Names) {
    ax_props_install();
    // The table lives as long as the process and other tests may have added names, so the
    // expectations are relative to this count.
    const int before = ax_prop_name_count();
    ax_prop_name_register("zz_first_registered");
    ax_prop_name_register("aa_second_registered");
    // The same name in another case adds no entry, hence a growth of two after three calls.
    ax_prop_name_register("ZZ_FIRST_REGISTERED");
    EXPECT_EQ(ax_prop_name_count(), before + 2);
    // An id is AX_PROP_FIRST plus the position of registration, not of the alphabet: the "zz" name
    // comes before the "aa" name.
    EXPECT_EQ(sm_prop_name_to_id("ax_zz_first_registered"), AX_PROP_FIRST + before);
    EXPECT_EQ(sm_prop_name_to_id("AX_aa_second_registered"), AX_PROP_FIRST + before + 1);
    EXPECT_EQ(ax_prop_id_check(AX_PROP_FIRST + before + 1), 1);
    // The first id past the last registered name is already refused.
    EXPECT_EQ(ax_prop_id_check(AX_PROP_FIRST + before + 2), -1);
    EXPECT_EQ(ax_prop_descriptor(AX_PROP_FIRST + before, OBJ_KIND_SCREEN), nullptr);
    // Filling the table changes the process for good: done in a child.
    EXPECT_EXIT(
        {
            for (int n = ax_prop_name_count(); n < AX_PROP_NAMES_MAX; ++n)
                ax_prop_name_register("filler" + std::to_string(n));
            const bool full = ax_prop_name_to_id("ax_filler1023") == AX_PROP_FIRST + 1023;
            ax_prop_name_register("one_too_many");
            const bool refused = ax_prop_name_to_id("ax_one_too_many") == -1 && ax_prop_name_count() == 1024;
            std::exit(full && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
