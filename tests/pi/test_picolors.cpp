// Colours of presentation objects: the texts of a colour description, the
// records of forms, elements, labels and boxes, the comparison functions and
// the two passes. The recording fake driver hands out the basic colour texts
// ("basic0" .. "basic15") and answers the colour check (op 3083).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interaction/refresh.h"
#include "pi/picolors.h"
#include "pi/pigraph.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/xiobjects.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_display.h"
#include "support/fakepidriver.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::ScreenBuilder;

// Gives null the readable form "<null>", so a missing colour text can be compared by value;
// building a std::string from a null pointer would be undefined behaviour.
std::string text(const char* t) { return t != nullptr ? t : "<null>"; }

// Holds the fake driver, the screen stack and the forms a test makes. The forms are plain heap
// objects owned by forms_, and TearDown deletes them while the screens they are attached to still
// exist, because the members are destroyed after TearDown has run.
class PiColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The names have to be in place before pi_colors_fetch asks the driver for them. Each
        // carries its index, so an expected "basic4" says directly which basic colour was picked.
        for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i)
            fake_.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
        pi_colors_fetch();
        pi_colors_default();
    }
    void TearDown() override {
        // The comparison function is set by a free function and belongs to no fixture, so a test
        // that stopped halfway through a pass would leave its choice to the next test. Resetting
        // it here prevents that.
        pi_colors_default();
        for (PiForm* form : forms_) {
            // The extension is a member of the form, so the screen has to let go of it before the
            // form is deleted, or its list would keep a dangling pointer.
            if (form->screen != nullptr) xi_ext_detach_screen(form->screen, &form->header.ext);
            pi_colors_free(form->colors);
            delete form;
        }
    }

    // A form on the screen, attached as its presentation object.
    PiForm* form_on(ScreenRecord* screen) {
        // Value-initialised, so the form starts without a colour record; the tests of evaluation
        // without a record depend on that.
        auto* form = new PiForm{};
        form->header.ext.number = PI_FORM_EXT_CODE;
        form->screen = screen;
        xi_ext_attach_screen(screen, &form->header.ext);
        forms_.push_back(form);
        return form;
    }

    FakePiDriver fake_;
    ost_test::StackedScreens stack_;
    std::vector<PiForm*> forms_;
};

// ---- Texts of a colour description ------------------------------------------------------------

PiColorValue basic(int index) { return PiColorValue{3, index, ""}; }
// The initialiser zeroes the rest of the text array and the copy stops one short of its size, so
// the text stays terminated however long the name is.
PiColorValue named_text(const char* name, int kind = 1) {
    PiColorValue v{kind, 0, ""};
    std::strncpy(v.text, name, sizeof v.text - 1);
    return v;
}

// Runs pi_colors_texts over descriptions that differ in attribute and in the kinds of their two
// values, and compares both texts it hands back.
TEST_F(PiColorsTest, ReverseAndBlankDecideWhichValueGivesEachText) {
    struct Case {
        const char* what;
        uint32_t attribute;
        PiColorValue foreground;
        PiColorValue background;
        const char* want_fg;
        const char* want_bg;
    };
    // The last reverse row fixes the order of the two steps. With foreground "red" and background
    // 1, reversing first gives 1 on "red", and blanking then copies the background over the
    // foreground: "red" on "red". Blanking first would end with "basic1" twice. Two basic colours
    // are left unswapped here; pi_attr_colors below is where their reversal shows.
    const Case cases[] = {
        {"plain", 0, basic(4), basic(1), "basic4", "basic1"},
        {"reverse with two basic colours keeps them", REVERSE, basic(4), basic(1), "basic4", "basic1"},
        {"reverse with a colour text swaps", REVERSE, named_text("red"), basic(1), "basic1", "red"},
        {"blank makes the foreground the background", BLANK, basic(4), basic(1), "basic1", "basic1"},
        {"blank after reverse", BLANK | REVERSE, named_text("red"), basic(1), "red", "red"},
        {"a named colour", 0, named_text("ButtonFace", 4), basic(2), "ButtonFace", "basic2"},
        {"an inherited background gives no text", 0, basic(4), PiColorValue{6, 0, ""}, "basic4", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PiColorSpec colours{};
        colours.attribute = c.attribute;
        colours.foreground = c.foreground;
        colours.background = c.background;
        const char* fg = nullptr;
        const char* bg = nullptr;
        pi_colors_texts(colours, &fg, &bg);
        EXPECT_EQ(text(fg), c.want_fg);
        EXPECT_EQ(text(bg), c.want_bg);
    }
}

TEST_F(PiColorsTest, AnAttributeGivesItsBasicColourTexts) {
    const char* fg = nullptr;
    const char* bg = nullptr;
    // Reverse video over two basic colours: white on the foreground's red,
    // as the screen manager's display shows it; REVERSE stays as the mark.
    EXPECT_EQ(pi_attr_colors(RED | B_BLUE | REVERSE, &fg, &bg), WHITE | B_RED | REVERSE);
    EXPECT_EQ(text(fg), "basic7");
    EXPECT_EQ(text(bg), "basic4");
    // Blank leaves the returned attribute as it was, red bits included; it shows in the texts
    // alone, where the foreground takes the text of the blue background, "basic1".
    EXPECT_EQ(pi_attr_colors(RED | B_BLUE | BLANK, &fg, &bg), RED | B_BLUE | BLANK);
    EXPECT_EQ(text(fg), "basic1");
    EXPECT_EQ(text(bg), "basic1");
}

// The texts come from the attribute stored in the reference, here green on white, giving indexes 2
// and 7. The element is an empty record, so nothing in it can have supplied them.
TEST_F(PiColorsTest, AnItemReferenceGivesTextsOnlyWithAnElement) {
    ElementRecord element{};
    ItemRef ref{};
    ref.kind = REF_ELEMENT;
    ref.object = &element;
    ref.attribute = GREEN | B_WHITE;
    const char* fg = nullptr;
    const char* bg = nullptr;
    EXPECT_EQ(pi_ref_attr_colors(&ref, &fg, &bg), 1);
    EXPECT_EQ(text(fg), "basic2");
    EXPECT_EQ(text(bg), "basic7");
    // Object and attribute stay as they were and the kind alone changes, so it is the kind that
    // decides. The texts of the previous call are still in fg and bg, which shows that a refusal
    // clears them.
    ref.kind = REF_VARIABLE;
    EXPECT_EQ(pi_ref_attr_colors(&ref, &fg, &bg), 0);
    EXPECT_EQ(fg, nullptr);
    EXPECT_EQ(bg, nullptr);
    EXPECT_EQ(pi_ref_attr_colors(nullptr, &fg, &bg), 0);
}

// ---- Records of objects ---------------------------------------------------------------------

TEST_F(PiColorsTest, AFormKeepsItsScreensBackgroundAndOnlyTheBackgroundBits) {
    // Sets bits both inside and outside the form's mask: a foreground colour, REVERSE and UNDERLN
    // must all be gone from the result, while B_HILIGHT must survive the exchange of colours.
    const uint32_t background = WHITE | B_CYAN | B_HILIGHT | REVERSE | UNDERLN;
    ScreenRecord* s = stack_.push(ScreenBuilder("f", 10, 40).background(static_cast<int32_t>(background)).build());
    PiForm* form = form_on(s);
    const char* bg = nullptr;
    // Starts at a value the function does not answer here, so the 0 expected below proves that
    // flags was written.
    int flags = -1;
    const int attribute = pi_form_colors(form, &bg, &flags);
    // REVERSE makes the foreground's white the background, B_HILIGHT kept.
    const uint32_t shown = dsp_reverse_colours(background);
    EXPECT_EQ(shown & PI_FORM_COLOR_MASK, static_cast<uint32_t>(B_WHITE | B_HILIGHT));
    EXPECT_EQ(static_cast<uint32_t>(attribute), shown & PI_FORM_COLOR_MASK);
    ASSERT_NE(form->colors, nullptr);
    EXPECT_EQ(form->colors->attribute, shown & PI_FORM_COLOR_MASK);
    // White is index 7 and the highlight bit adds 8, hence 15.
    EXPECT_EQ(text(bg), "basic15");  // white with B_HILIGHT
    EXPECT_EQ(form->colors->foreground_length, 0);
    EXPECT_EQ(flags, 0);
    // Without a form the answer is negative and the background text is cleared, although bg still
    // held "basic15" from the call before.
    EXPECT_EQ(pi_form_colors(nullptr, &bg, &flags), -1);
    EXPECT_EQ(bg, nullptr);
}

TEST_F(PiColorsTest, ReEvaluatingKeepsTheCountUntilAColourChanges) {
    ScreenRecord* s = stack_.push(ScreenBuilder("f", 10, 40).background(B_BLUE).build());
    PiForm* form = form_on(s);
    // This call creates the record that pi_form_colors_eval refreshes. Both output pointers may be
    // null when the caller does not want the values.
    ASSERT_GE(pi_form_colors(form, nullptr, nullptr), 0);
    // The tests compare against this starting count rather than a fixed number, since creating the
    // record may already have counted.
    const uint32_t count = form->colors->change_count;
    int changed = -1;
    EXPECT_EQ(pi_form_colors_eval(form, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(form->colors->change_count, count);

    // Written straight into the screen record, with no notice to the form: evaluation has to read
    // the screen's background again to find the change.
    s->background = B_RED;
    // The return value is 0 with and without a change; the difference is told through the output
    // argument and the count.
    EXPECT_EQ(pi_form_colors_eval(form, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(form->colors->change_count, count + 1);
    const char* bg = nullptr;
    pi_form_colors(form, &bg, nullptr);
    EXPECT_EQ(text(bg), "basic4");
}

// Evaluation refreshes an existing record and never makes one. It answers 0 with changed set to 0,
// for a form and for a label alike, and leaves the record pointer null.
TEST_F(PiColorsTest, EvaluatingWithoutARecordDoesNothing) {
    ScreenRecord* s = stack_.push(ScreenBuilder("f", 10, 40).build());
    PiForm* form = form_on(s);
    int changed = -1;
    EXPECT_EQ(pi_form_colors_eval(form, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(form->colors, nullptr);
    PiColors* record = nullptr;
    EXPECT_EQ(pi_label_colors_eval(&record, s->texts, &changed), 0);
    EXPECT_EQ(record, nullptr);
}

TEST_F(PiColorsTest, AFailingAccessorGivesTheNormalAttributeAndNoTexts) {
    ElementRecord detached{};  // no field: the accessor fails
    PiColors* record = nullptr;
    // Every output starts with a value that differs from the expected one, so an output the
    // failing path forgot to write would be noticed.
    const char* fg = "x";
    const char* bg = "x";
    int flags = -1;
    void* source = &flags;
    // The failure is not reported as a negative answer, unlike a null form in pi_form_colors: the
    // caller gets a usable attribute, 7, and null texts.
    EXPECT_EQ(pi_display_colors(&record, &detached, 1, &fg, &bg, &flags, &source), 7);
    EXPECT_EQ(fg, nullptr);
    EXPECT_EQ(bg, nullptr);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(source, nullptr);
    pi_colors_free(record);
}

TEST_F(PiColorsTest, ElementsAndLabelsTakeTheirOwnColours) {
    ScreenBuilder b("e", 10, 40);
    b.field("name", 1, 1, 6).attribute(RED | B_BLUE | REVERSE);
    // The colour text carried by these bytes wins over the element's GREEN: the foreground is
    // "red" and not "basic2". No background is given, which ends as "basic0".
    b.field("named", 2, 1, 6).attribute(GREEN).attr_bytes(83, {1, 'r', 'e', 'd', 0});
    b.label(4, 1, "Total", YELLOW | B_GREEN | BLANK);
    ScreenRecord* s = stack_.push(b.build());

    // The record is held by its address because the getter creates it: when the table is built all
    // three pointers are still null, and a copy would stay null.
    struct Case {
        const char* what;
        PiColors** record;
        std::function<int(const char**, const char**)> get;
        const char* want_fg;
        const char* want_bg;
    };
    // Declared ahead of the table, as its lambdas capture these pointers by reference and fill
    // them in.
    PiColors* first = nullptr;
    PiColors* second = nullptr;
    PiColors* label = nullptr;
    const Case cases[] = {
        {"reverse over two basic colours", &first,
         [&](const char** fg, const char** bg) { return pi_display_colors(&first, s->elements[0], 1, fg, bg, nullptr, nullptr); },
         "basic7", "basic4"},
        {"a colour text", &second,
         [&](const char** fg, const char** bg) { return pi_display_colors(&second, s->elements[1], 1, fg, bg, nullptr, nullptr); },
         "red", "basic0"},
        {"a blank label", &label,
         [&](const char** fg, const char** bg) { return pi_label_colors(&label, s->texts, fg, bg, nullptr, nullptr); },
         "basic2", "basic2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* fg = nullptr;
        const char* bg = nullptr;
        EXPECT_GE(c.get(&fg, &bg), 0);
        EXPECT_EQ(text(fg), c.want_fg);
        EXPECT_EQ(text(bg), c.want_bg);
        ASSERT_NE(*c.record, nullptr);
        const uint32_t count = (*c.record)->change_count;
        int changed = -1;
        // Labels have an evaluation function of their own. For the other two rows the record's
        // address tells which element belongs to it.
        if (c.record == &label)
            pi_label_colors_eval(&label, s->texts, &changed);
        else
            pi_display_colors_eval(c.record, s->elements[c.record == &first ? 0 : 1], 1, &changed);
        // Nothing was altered since the record was made, so a second evaluation must find the same
        // colours and leave the count alone, also for reversed and blanked ones.
        EXPECT_EQ(changed, 0);
        EXPECT_EQ((*c.record)->change_count, count);
    }
    EXPECT_TRUE((first->flags & PI_COLORS_REVERSE) != 0);
    for (PiColors* r : {first, second, label}) pi_colors_free(r);
}

TEST_F(PiColorsTest, AnInheritedBackgroundNamesTheFormAndFollowsItsChanges) {
    ScreenBuilder b("i", 10, 40);
    b.background(B_MAGENTA);
    b.field("plain", 1, 1, 6).attribute(B_INHERITED | WHITE);
    ScreenRecord* s = stack_.push(b.build());
    // With box colours off, the form is what an inherited background resolves to; the box test at
    // the end sets the same flag and gets the box's graph instead.
    s->flags &= ~SCR_BOX_COLOURS;
    PiForm* form = form_on(s);
    // The form needs its record first: pi_form_colors_eval below would otherwise do nothing and
    // report no change.
    ASSERT_GE(pi_form_colors(form, nullptr, nullptr), 0);
    // Any recognisable address will do, as it is merely compared with the source_data handed back.
    form->header.driver_data = &fake_;

    PiColors* record = nullptr;
    int flags = 0;
    void* source_data = nullptr;
    ASSERT_GE(pi_display_colors(&record, s->elements[0], 1, nullptr, nullptr, &flags, &source_data), 0);
    EXPECT_EQ(flags & PI_COLORS_FROM_FORM, PI_COLORS_FROM_FORM);
    EXPECT_EQ(record->source, form);
    EXPECT_EQ(record->source_object, s);
    EXPECT_EQ(source_data, &fake_);

    // Only the form's colours change: the element that shows its background
    // repaints in the source-mode pass.
    const uint32_t count = record->change_count;
    s->background = B_GREEN;
    int changed = 0;
    pi_form_colors_eval(form, &changed);
    EXPECT_EQ(changed, 1);
    // The element's own attribute has not changed, so this pass compares by source mode. The form
    // was evaluated before it, with the default merge, and the default is put back before the
    // expectations run.
    pi_colors_set_compare(pi_colors_check_source);
    pi_display_colors_eval(&record, s->elements[0], 1, &changed);
    pi_colors_default();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(record->change_count, count + 1);
    pi_colors_free(record);
}

// ---- Comparison functions -------------------------------------------------------------------

struct Images {
    PiColors kept{};
    PiColors image{};
    // Frees the texts of kept alone, since the merge allocates those. The texts of image point at
    // string literals and must not be freed.
    ~Images() {
        std::free(kept.foreground);
        std::free(kept.background);
    }
};

TEST(PiColorsCompare, TheDefaultMergeCopiesAChangeAndTreatsNullAsEmpty) {
    Images i;
    int changed = -1;
    // The kept foreground is null and the image's is empty; the merge takes them as equal, so
    // neither changed nor the count moves.
    i.image.foreground = const_cast<char*>("");
    EXPECT_EQ(pi_colors_merge_default(&i.kept, i.image, &changed), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(i.kept.change_count, 0u);

    i.image.foreground = const_cast<char*>("0/0/255");
    i.image.foreground_length = 7;
    i.image.background = const_cast<char*>("red");
    i.image.background_length = 3;
    i.image.flags = PI_COLORS_REVERSE;
    i.image.attribute = REVERSE;
    EXPECT_EQ(pi_colors_merge_default(&i.kept, i.image, &changed), 0);
    EXPECT_EQ(changed, 1);
    // Both texts, the flags and the attribute differ at once, yet the count rises by one: it
    // counts merges that found a change, not changed members.
    EXPECT_EQ(i.kept.change_count, 1u);
    EXPECT_STREQ(i.kept.foreground, "0/0/255");
    EXPECT_STREQ(i.kept.background, "red");
    EXPECT_EQ(i.kept.flags, PI_COLORS_REVERSE);

    // A shorter text reuses the buffer; an attribute change other than
    // REVERSE alone is no change.
    i.image.foreground = const_cast<char*>("blue");
    i.image.foreground_length = 4;
    EXPECT_EQ(pi_colors_merge_default(&i.kept, i.image, &changed), 0);
    EXPECT_STREQ(i.kept.foreground, "blue");
    i.image.attribute = REVERSE | UNDERLN;
    EXPECT_EQ(pi_colors_merge_default(&i.kept, i.image, &changed), 0);
    EXPECT_EQ(changed, 0);
    // The count reached 2 with "blue" and stays there: adding UNDERLN to an attribute that already
    // had REVERSE is not counted.
    EXPECT_EQ(i.kept.change_count, 2u);
}

// Two results are checked separately, because the count can rise while changed stays 0.
TEST(PiColorsCompare, TheSystemCheckCountsNamedAndSystemColoursWithoutCopying) {
    FakePiDriver fake;
    fake.answer(PI_OP_COLOUR_CHECK, 1);  // no text is a system colour
    struct Case {
        const char* what;
        uint8_t flags;
        const char* foreground;
        uint32_t image_mode;
        int check_answer;
        int want_changed;
        uint32_t want_count;
    };
    // A differing source mode, or a named foreground with a text, sets changed and raises the
    // count. A named foreground with an empty text, or one the driver answers 0 for, raises the
    // count alone. In the first row "red" against "other" is no reason for either.
    const Case cases[] = {
        {"nothing to do", 0, "red", 0, 1, 0, 0},
        {"source modes differ", 0, "red", 1, 1, 1, 1},
        {"a named foreground with a text", PI_COLORS_FG_NAMED, "ButtonFace", 0, 1, 1, 1},
        {"a named foreground without a text", PI_COLORS_FG_NAMED, "", 0, 1, 0, 1},
        {"a text the driver calls a system colour", 0, "Window", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.answer(PI_OP_COLOUR_CHECK, c.check_answer);
        PiColors kept{};
        kept.flags = c.flags;
        // A literal can stand in for an allocated text here because this comparison neither
        // replaces nor frees it; the last expectation of the loop confirms that the text is still
        // the same.
        kept.foreground = const_cast<char*>(c.foreground);
        PiColors image{};
        image.source_mode = c.image_mode;
        image.foreground = const_cast<char*>("other");
        int changed = -1;
        EXPECT_EQ(pi_colors_check_system(&kept, image, &changed), 0);
        EXPECT_EQ(changed, c.want_changed);
        EXPECT_EQ(kept.change_count, c.want_count);
        EXPECT_STREQ(kept.foreground, c.foreground);
    }
}

// The texts differ from the start, null against "red", and that goes unnoticed; a differing source
// mode then counts as a change, and the text is still not copied.
TEST(PiColorsCompare, TheSourceCheckSeesOnlyTheSourceMode) {
    PiColors kept{};
    PiColors image{};
    image.foreground = const_cast<char*>("red");
    int changed = -1;
    EXPECT_EQ(pi_colors_check_source(&kept, image, &changed), 0);
    EXPECT_EQ(changed, 0);
    image.source_mode = 0x110;
    EXPECT_EQ(pi_colors_check_source(&kept, image, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(kept.change_count, 1u);
    EXPECT_EQ(kept.foreground, nullptr);
}

TEST_F(PiColorsTest, ThePassesRestoreTheDefaultAndTouchRaisesTheFormsCount) {
    ScreenRecord* s = stack_.push(ScreenBuilder("p", 10, 40).build());
    PiForm* form = form_on(s);
    ASSERT_GE(pi_form_colors(form, nullptr, nullptr), 0);
    const uint32_t count = form->colors->change_count;
    // Touching raises the count although no colour changed, so anything comparing counts sees the
    // form as changed.
    EXPECT_EQ(pi_form_colors_touch(form), 0);
    EXPECT_EQ(form->colors->change_count, count + 1);
    EXPECT_EQ(pi_colors_compare(), &pi_colors_merge_default);
    // The recheck has to leave the default merge in force, or later evaluations would compare
    // without copying any colours.
    EXPECT_EQ(pi_form_colors_recheck(form), 0);
    EXPECT_EQ(pi_colors_compare(), &pi_colors_merge_default);
    pi_colors_free(nullptr);
}


// A field inside a box of a screen whose boxes give their colours shows the
// box's background: its record names the box's graph as its source.
TEST_F(PiColorsTest, AnInheritedBackgroundInsideABoxNamesTheBoxsGraph) {
    ScreenBuilder b("i", 20, 60);
    // The box starts at 1,1 and is 10 by 40, so the field at 3,3 lies within it.
    b.box(1, 1, 10, 40, B_BLUE | WHITE).box_flags(BOX_BOX);
    b.field("inside", 3, 3, 6).attribute(B_INHERITED | WHITE);
    ScreenRecord* s = stack_.push(b.build());
    s->flags |= SCR_BOX_COLOURS;
    PiForm* form = form_on(s);
    ASSERT_NE(s->boxes, nullptr);
    // The graph has to exist and have its colours before the element is evaluated, since the
    // element's record will point at it.
    ASSERT_EQ(pi_graph_create(form, s->boxes), 0);
    PiGraph* graph = pi_graph_of(s->boxes);
    ASSERT_NE(graph, nullptr);
    ASSERT_GE(pi_graph_colors(&graph->colors, s->boxes, nullptr, nullptr, nullptr, nullptr), 0);
    graph->header.driver_data = &fake_;

    PiColors* record = nullptr;
    int flags = 0;
    void* source_data = nullptr;
    ASSERT_GE(pi_display_colors(&record, s->elements[0], 1, nullptr, nullptr, &flags, &source_data), 0);
    EXPECT_EQ(flags & PI_COLORS_FROM_BOX, PI_COLORS_FROM_BOX);
    EXPECT_EQ(record->source, graph);
    EXPECT_EQ(record->source_object, s->boxes);
    EXPECT_EQ(source_data, &fake_);
    // The record still names the graph as its source, so it goes before the graph does.
    pi_colors_free(record);
    pi_graph_destroy(graph, 1);
}

}  // namespace
