// A program in windows whose start screen holds a tab deck of three cards,
// each with a text field: clicking the second tab makes card 2 current, its
// widget lies above the tab control and the first card's below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwlabel.h"
#include "mswin/mwpicture.h"
#include "mswin/mwtab.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/pimouse.h"
#include "pi/pisync.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/mswin_harness.h"
#include "support/picture_files.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::ScreenBuilder;

// Field numbers: the cards 1-3, then a field on each card.
constexpr int kOnFirst = 4;
constexpr int kOnSecond = 5;

class TabsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        mswin_test_fresh();
        ini_ = dir_.write("app.ini", "[Ostrivans Options]\nFrameTitle=Tabs\n");
    }
    void TearDown() override { mswin_test_forget(); }

    static std::vector<uint8_t> image() {
        ScreenBuilder b("start", 20, 60);
        b.deck(1, 1, 14, 50).card("c1", "First").card("c2", "Second").card("c3", "Third");
        b.field("one", 4, 4, 10).on_card(1).field("two", 4, 4, 10).on_card(2).field("three", 5, 4, 10).on_card(3);
        return b.bytes();
    }
    // The steps are made once the start screen waits for input (so they may
    // use its windows), then Escape closes the start screen and the harness closes the application.
    int run_built(std::function<void(winsys::Script&)> build) {
        return mswin_run_built(image(), {"-ini", ini_, "start"}, build);
    }
    int run_built(const std::vector<uint8_t>& screen, std::function<void(winsys::Script&)> build) {
        return mswin_run_built(screen, {"-ini", ini_, "start"}, build);
    }
    static BoxObject* deck() {
        for (BoxObject* b = scr_current()->boxes; b != nullptr; b = b->next)
            if ((b->flags & BOX_TAB_DECK) != 0) return b;
        return nullptr;
    }
    static HWND tabs() {
        MwGraphNode* node = mw_graph_node(pi_graph_of(deck()));
        return node != nullptr ? node->tab_window : nullptr;
    }
    static HWND widget(int field_number) {
        auto* r = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, pi_form_of(10, scr_current()), field_number));
        return r != nullptr ? r->window : nullptr;
    }
    // True when a lies above b among their siblings.
    static bool above(HWND a, HWND b) {
        for (HWND w = GetWindow(a, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
            if (w == b) return true;
        return false;
    }

    void deck_hidden_and_shown(const std::function<void(int)>& set_hidden) {
        struct Seen {
            HWND focus = nullptr;
            HWND form = nullptr;
            HWND tabs = nullptr;
            bool deck_visible = false;
        };
        std::vector<Seen> seen;
        auto look = [&] {
            seen.push_back(Seen{GetFocus(), mw_form_window(pi_form_of(10, scr_current())), tabs(),
                                tabs() != nullptr && IsWindowVisible(tabs()) != FALSE});
        };
        const int result = run_built([&](winsys::Script& s) {
            look();
            // The change reaches the windows at the sync before the next read.
            s.check([&] {
                 set_hidden(1);
                 pi_sync_pass();
             }).wait(100).check(look);
            s.check([&] {
                 set_hidden(0);
                 pi_sync_pass();
             }).wait(100).check(look);
        });
        EXPECT_EQ(result, 0);
        ASSERT_EQ(seen.size(), 3u);
        ASSERT_NE(seen[0].focus, nullptr);
        EXPECT_TRUE(seen[0].focus == seen[0].tabs || GetParent(seen[0].focus) == seen[0].form);
        EXPECT_FALSE(seen[1].deck_visible);
        EXPECT_EQ(seen[1].focus, seen[1].form);
        EXPECT_TRUE(seen[2].deck_visible);
        EXPECT_EQ(seen[2].focus, seen[0].focus);
    }

    ost_test::TempDir dir_;
    std::string ini_;
};

TEST_F(TabsProgram, ClickingTheSecondTabShowsTheSecondCard) {
    int tab_count = -1, current_before = -1, current_after = -1, selected = -1;
    bool first_above = false, second_above = false, first_below = false;
    const std::string snap = dir_.file("tabs.png");
    bool snapped = false;
    const int result = run_built([&](winsys::Script& s) {
        HWND t = tabs();
        tab_count = t != nullptr ? static_cast<int>(SendMessageA(t, TCM_GETITEMCOUNT, 0, 0)) : -1;
        current_before = tab_deck_ext(deck())->current;
        first_above = t != nullptr && widget(kOnFirst) != nullptr && above(widget(kOnFirst), t);
        RECT second{};
        if (t != nullptr) SendMessageA(t, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
        s.click(winsys::Where(t, POINT{second.left + 4, (second.top + second.bottom) / 2}));
        s.check([&] {
            HWND now = tabs();
            current_after = tab_deck_ext(deck())->current;
            selected = static_cast<int>(SendMessageA(now, TCM_GETCURSEL, 0, 0));
            second_above = widget(kOnSecond) != nullptr && above(widget(kOnSecond), now);
            first_below = widget(kOnFirst) != nullptr && above(now, widget(kOnFirst));
            snapped = winsys::save_png(winsys::snapshot(), snap);
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tab_count, 3);
    EXPECT_EQ(current_before, 0);
    EXPECT_TRUE(first_above);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(current_after, 1);
    EXPECT_TRUE(second_above);
    EXPECT_TRUE(first_below);
    EXPECT_TRUE(snapped);
}

}  // namespace

namespace {

// The screen manager's current field, 0 when none.
int current_field() {
    ScreenRecord* s = scr_current();
    return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
}

// A tab card that is the current field takes the keyboard focus on the tab
// control that shows it; a field on the card then takes it in its own widget.
TEST_F(TabsProgram, ACurrentTabCardHasTheFocusOnItsTabControl) {
    struct Seen {
        int field = 0;
        HWND focus = nullptr;
        HWND tabs = nullptr;
        HWND widget = nullptr;
    };
    std::vector<Seen> seen;
    auto look = [&] { seen.push_back(Seen{current_field(), GetFocus(), tabs(), widget(kOnFirst)}); };
    const int result = run_built([&](winsys::Script& s) {
        look();
        s.key(VK_TAB).check(look);
        s.key(VK_TAB, winsys::kShift).check(look);
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& k : seen) {
        SCOPED_TRACE(k.field);
        if (k.field >= 1 && k.field <= 3) {
            EXPECT_NE(k.tabs, nullptr);
            EXPECT_EQ(k.focus, k.tabs);
        } else {
            EXPECT_EQ(k.focus, k.widget);
        }
    }
    std::vector<int> fields;
    for (const Seen& k : seen) fields.push_back(k.field);
    EXPECT_EQ(fields, (std::vector<int>{1, kOnFirst, 1}));
}

}  // namespace

namespace {

// The label windows of the current form that show a picture.
BOOL CALLBACK collect_picture_label(HWND window, LPARAM out) {
    const MwLabelRecord* r = mw_label_record_of_window(window);
    if (r != nullptr && r->picture != nullptr) reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
    return TRUE;
}

// The object id of the start screen's tab deck.
ObjectId deck_id(BoxObject* deck) { return pr_id_of(0, OBJ_KIND_BOX, deck); }
constexpr int kHiddenProperty = 123;

// An animated picture goes on with its frames while its card is not shown
// and while its whole deck is hidden (only its repaint is left out), and it
// is still running when the deck is shown again.
TEST_F(TabsProgram, AnAnimatedPictureRunsOnHiddenCardsAndThroughAHiddenDeck) {
    const std::string gif = dir_.write("spin.gif", rw_test::GifFile(4, 4, 4)
                                                      .control(10)
                                                      .pixels(0, 0, 4, 4, 2, std::vector<int>(16, 1))
                                                      .control(10)
                                                      .pixels(0, 0, 4, 4, 2, std::vector<int>(16, 2))
                                                      .end());
    ScreenBuilder b("start", 20, 60);
    b.deck(1, 1, 14, 50).card("c1", "First").card("c2", "Second");
    b.field("one", 4, 4, 10).on_card(1);
    b.label(6, 4, "Spin").addin(28, gif).on_card(1);
    b.label(7, 4, "Also").addin(28, gif).on_card(2);
    struct Seen {
        bool running = false;
        int frame = -1;
    };
    struct Look {
        Seen shown_card, hidden_card;
        bool deck_visible = false;
    };
    std::vector<Look> seen;
    std::vector<HWND> labels;
    PictureRecord* picture = nullptr;
    auto state = [&](HWND label) {
        const PictureAnimation* a = label != nullptr ? mw_picture_animation(picture, label) : nullptr;
        return a != nullptr ? Seen{a->timer_running, a->frame} : Seen{};
    };
    auto look = [&] {
        if (labels.size() != 2) return;
        seen.push_back(Look{state(labels[0]), state(labels[1]), tabs() != nullptr && IsWindowVisible(tabs()) != FALSE});
    };
    auto hide = [&](int hidden) { return [&, hidden] { sm_prop_set_int(deck_id(deck()), kHiddenProperty, hidden); }; };
    const int result = run_built(b.bytes(), [&](winsys::Script& s) {
        EnumChildWindows(GetWindow(mw_context().mdi_client, GW_CHILD), collect_picture_label,
                         reinterpret_cast<LPARAM>(&labels));
        if (labels.size() == 2) {
            // In screen order: "Spin" first.
            RECT a{}, c{};
            GetWindowRect(labels[0], &a);
            GetWindowRect(labels[1], &c);
            if (a.top > c.top) std::swap(labels[0], labels[1]);
            picture = mw_label_record_of_window(labels[0])->picture;
        }
        look();
        s.wait(100).check(look);
        s.check(hide(1)).wait(100).check(look).wait(100).check(look);
        s.check(hide(0)).wait(100).check(look).wait(100).check(look);
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_EQ(seen.size(), 6u);
    const bool deck_visible[] = {true, true, false, false, true, true};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].deck_visible, deck_visible[i]);
        EXPECT_TRUE(seen[i].shown_card.running);
        EXPECT_TRUE(seen[i].hidden_card.running);
    }
    // Each 100 ms the next frame, on either card, shown or hidden.
    for (size_t i : {1u, 3u, 5u}) {
        SCOPED_TRACE(i);
        EXPECT_NE(seen[i].shown_card.frame, seen[i - 1].shown_card.frame);
        EXPECT_NE(seen[i].hidden_card.frame, seen[i - 1].hidden_card.frame);
    }
}

// Hiding the deck that holds the focus leaves the focus on its form window,
// where Escape still reaches the runtime; showing the deck again gives the
// focus back to the widget that had it. Through the deck's "hidden"
// property and through the screen manager's own call alike.
TEST_F(TabsProgram, HidingTheDeckByItsPropertyMovesTheFocusAndShowingItGivesItBack) {
    deck_hidden_and_shown([](int hidden) { sm_prop_set_int(deck_id(deck()), kHiddenProperty, hidden); });
}

TEST_F(TabsProgram, HidingTheDeckByTheScreenManagerMovesTheFocusAndShowingItGivesItBack) {
    deck_hidden_and_shown([](int hidden) { scr_box_hidden_set(deck(), hidden); });
}

}  // namespace
