// Framesets in windows, end to end: ostrun32 "-gui" run by run_app in this
// process on a frameset screen whose panes show screens of their own, with
// scripts of user input played where the runtime waits for input. The
// frameset: a 2 x 2 splitter "top" whose first row shows the screens "left"
// and "right", whose pane (1, 0) holds the nested 1 x 2 splitter "inner"
// (showing "below" in its first pane) and whose pane (1, 1) names a nested
// splitter that does not exist; the frameset's own label and field "host"
// lie under that pane. "other" is a screen of its own window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "mswin/mwsplitter.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "props/objid.h"
#include "screens/splitter.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using winsys::Where;

class FramesetsInWindows : public MswinAppTest {
protected:
    FramesetsInWindows() : MswinAppTest("OST_FRAMESETS_CHILD") {}
    void SetUp() override {
        MswinAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The screens (tests/fixtures/frames) come from their library.
        ::setenv("SMFLIBS", OST_FRAMES_LIBRARY, 1);
        ini_ = dir_.write("frames.ini", "[Ostrivans Options]\nFrameTitle=Frames\n");
    }
    void TearDown() override {
        ::unsetenv("SMFLIBS");
        MswinAppTest::TearDown();
    }
    // Runs the program on "frames"; once it waits for input, then() makes
    // the steps to play.
    int run(std::function<winsys::Script()> then) { return run_in_windows({"-gui", "frames", "-ini", ini_}, then); }

    std::string ini_;
};

// The name of the screen whose form window this is, "" for another window.
std::string screen_in(HWND window) {
    ScreenRecord* screen = window != nullptr ? wc_screen_of(MW_FORM_OF_WINDOW, window) : nullptr;
    return screen != nullptr && screen->name != nullptr ? screen->name : "";
}

std::string class_of(HWND window) {
    char name[64] = {};
    if (window != nullptr) GetClassNameA(window, name, sizeof name);
    return name;
}

std::string current_name() {
    const char* name = sm_pinquire(SP_NAME);
    return name != nullptr ? name : "";
}

std::string field_text(const char* name) {
    char value[64] = {};
    sm_n_getfield(value, name);
    std::string s = value;
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The frameset's own form window: the form window in the MDI client.
HWND host_window() {
    HWND client = mw_context().mdi_client;
    return client != nullptr ? winsys::find(client, "ostform", "") : nullptr;
}
HWND top_splitter() {
    HWND host = host_window();
    return host != nullptr ? winsys::find(host, "AfxSplitter", 0xE900) : nullptr;
}
HWND host_widget(const char* cls) {
    HWND host = host_window();
    return host != nullptr ? winsys::find(host, cls, cls == std::string("Static") ? 0 : 1) : nullptr;
}

int height_of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

// How many pixels of the window's client area, as the user sees it, differ
// from the colour of its top-left pixel: ink drawn there (text), or none
// when something covered it.
int ink(HWND window) {
    const winsys::Image image = winsys::snapshot(window);
    RECT client{};
    GetClientRect(window, &client);
    const COLORREF ground = image.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (image.pixel(x, y) != ground) ++n;
    return n;
}

// The bar below the frameset's first row, in the splitter's client
// coordinates.
POINT first_bar(HWND splitter) {
    RECT first{};
    GetWindowRect(GetDlgItem(splitter, 0xE900), &first);
    MapWindowPoints(nullptr, splitter, reinterpret_cast<POINT*>(&first), 2);
    return POINT{40, first.bottom + CSplitterWnd::kSplitterGap / 2};
}

// An object of the frameset screen "frames", whichever screen is current.
// A check step's changes reach the windows in the pass the runtime makes
// before it waits for input again: a message wakes it.
void wake() { PostMessageA(mw_context().frame, WM_NULL, 0, 0); }

ObjectId object(const char* name) { return sm_prop_id_widget(sm_prop_id_screen("frames", 0), name); }
int prop_id(const char* name) { return sm_prop_name_to_id(name); }

TEST_F(FramesetsInWindows, ThePaneScreensOpenInsideThePanesAndTheHostShowsThroughAnEmptyOne) {
    struct Pane {
        int id;
        std::string cls;
        std::string screen;
    };
    std::vector<Pane> top, inner;
    std::string current;
    bool splitter_on_host = false;
    int label_ink = -1, label_ink_resized = -1;
    run([&] {
        current = current_name();
        HWND sp = top_splitter();
        splitter_on_host = sp != nullptr && GetParent(sp) == host_window();
        auto panes = [](HWND splitter, std::vector<Pane>* out) {
            for (int id : {0xE900, 0xE901, 0xE910, 0xE911}) {
                HWND pane = GetDlgItem(splitter, id);
                if (pane != nullptr) out->push_back({id, class_of(pane), screen_in(pane)});
            }
        };
        if (sp != nullptr) {
            panes(sp, &top);
            panes(GetDlgItem(sp, 0xE910), &inner);
        }
        label_ink = ink(host_widget("Static"));
        // The frameset's window made larger, and the bars laid out again:
        // the host's label still shows through.
        winsys::Script steps;
        RECT r{};
        GetWindowRect(host_window(), &r);
        steps.resize(host_window(), r.right - r.left + 60, r.bottom - r.top + 40);
        steps.check([&] { label_ink_resized = ink(host_widget("Static")); });
        return steps;
    });
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    // The first pane's screen is opened last and ends on top.
    EXPECT_EQ(current, "left");
    EXPECT_TRUE(splitter_on_host);
    auto text = [](const std::vector<Pane>& panes) {
        std::string s;
        for (const Pane& p : panes) s += std::to_string(p.id - 0xE900) + ":" + p.cls + "/" + p.screen + " ";
        return s;
    };
    // Identifiers 0xE900 + 16 x row + column; the pane naming a missing
    // splitter stays blank; the nested splitter shows "below" in its first pane.
    EXPECT_EQ(text(top), "0:ostform/left 1:ostform/right 16:AfxSplitter/ 17:SmSplitterBlankPane/ ");
    EXPECT_EQ(text(inner), "0:ostform/below 1:SmSplitterBlankPane/ ");
    // The host's own label under the empty pane is seen.
    EXPECT_GT(label_ink, 0);
    EXPECT_GT(label_ink_resized, 0);
}

TEST_F(FramesetsInWindows, ABarDraggedResizesTheRowsAndThePanesFieldsTakeTyping) {
    int left_before = 0, left_after = 0, lower_before = 0, lower_after = 0;
    std::string height_text;
    int16_t cell_height = 0;
    std::string after_right, city, after_host, host;
    int city_ink = 0, host_ink = 0;
    bool caret_in_city = false, caret_in_host = false;
    run([&] {
        HWND sp = top_splitter();
        winsys::Script steps;
        if (sp == nullptr) return steps;
        left_before = height_of(GetDlgItem(sp, 0xE900));
        lower_before = height_of(GetDlgItem(sp, 0xE910));
        const POINT bar = first_bar(sp);
        steps.drag(Where(sp, bar), Where(sp, POINT{bar.x, bar.y + 30}));
        steps.check([&] {
            HWND s = top_splitter();
            left_after = height_of(GetDlgItem(s, 0xE900));
            lower_after = height_of(GetDlgItem(s, 0xE910));
            const char* h = sm_prop_get_m_str(object("top"), prop_id("splitter_row_height"), 1);
            height_text = h != nullptr ? h : "error " + std::to_string(sm_prop_error());
            int16_t cell_width = 0;
            pi_form_cell_size(wc_form_of(MW_FORM_OF_WINDOW, host_window()), &cell_width, &cell_height);
        });
        HWND city_field = winsys::find(GetDlgItem(sp, 0xE901), "KAVEXmultitext", 1);
        steps.click(Where(city_field)).type("Paris");
        steps.check([&, city_field] {
            after_right = current_name();
            city = field_text("city");
            city_ink = ink(city_field);
            const winsys::CaretState c = winsys::caret();
            caret_in_city = c.shown && c.owner == city_field;
        });
        // The host's field lies under the empty pane: a click there reaches it.
        steps.click(Where(host_widget("KAVEXmultitext"))).type("X");
        steps.check([&] {
            after_host = current_name();
            host = field_text("host");
            host_ink = ink(host_widget("KAVEXmultitext"));
            const winsys::CaretState c = winsys::caret();
            caret_in_host = c.shown && c.owner == host_widget("KAVEXmultitext");
        });
        return steps;
    });
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(left_after, left_before + 30);
    EXPECT_EQ(lower_after, lower_before - 30);
    ASSERT_GT(cell_height, 0);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(left_after) / cell_height);
    EXPECT_EQ(height_text, expected);
    EXPECT_EQ(after_right, "right");
    EXPECT_EQ(city, "Paris");
    EXPECT_GT(city_ink, 0);
    EXPECT_TRUE(caret_in_city);
    EXPECT_EQ(after_host, "frames");
    EXPECT_EQ(host, "X");
    EXPECT_GT(host_ink, 0);
    EXPECT_TRUE(caret_in_host);
}

TEST_F(FramesetsInWindows, TheNestedSplittersBarMovesItsPanesOnly) {
    int below_before = 0, below_after = 0, left_before = 0, left_after = 0;
    run([&] {
        HWND sp = top_splitter();
        winsys::Script steps;
        HWND inner = sp != nullptr ? GetDlgItem(sp, 0xE910) : nullptr;
        if (inner == nullptr) return steps;
        RECT below{};
        GetWindowRect(GetDlgItem(inner, 0xE900), &below);
        below_before = below.right - below.left;
        RECT left{};
        GetWindowRect(GetDlgItem(sp, 0xE900), &left);
        left_before = left.right - left.left;
        // The nested splitter's bar, right of "below".
        MapWindowPoints(nullptr, inner, reinterpret_cast<POINT*>(&below), 2);
        const POINT bar{below.right + CSplitterWnd::kSplitterGap / 2, 40};
        steps.drag(Where(inner, bar), Where(inner, POINT{bar.x + 20, bar.y}));
        steps.check([&] {
            HWND s = top_splitter();
            RECT r{};
            GetWindowRect(GetDlgItem(GetDlgItem(s, 0xE910), 0xE900), &r);
            below_after = r.right - r.left;
            GetWindowRect(GetDlgItem(s, 0xE900), &r);
            left_after = r.right - r.left;
        });
        return steps;
    });
    EXPECT_EQ(below_after, below_before + 20);
    EXPECT_EQ(left_after, left_before);
}

TEST_F(FramesetsInWindows, ABarOfASplitterThatIsNotResizeableStaysAndMovesOnceItIsAgain) {
    int before = 0, refused = 0, moved = 0;
    run([&] {
        HWND sp = top_splitter();
        winsys::Script steps;
        if (sp == nullptr) return steps;
        before = height_of(GetDlgItem(sp, 0xE900));
        EXPECT_EQ(sm_prop_set_int(object("top"), prop_id("resizeable"), 0), 0) << sm_prop_error();
        const POINT bar = first_bar(sp);
        steps.drag(Where(sp, bar), Where(sp, POINT{bar.x, bar.y + 30}));
        steps.check([&] {
            refused = height_of(GetDlgItem(top_splitter(), 0xE900));
            EXPECT_EQ(sm_prop_set_int(object("top"), prop_id("resizeable"), 1), 0) << sm_prop_error();
        });
        // At once and at the same place.
        steps.drag(Where(sp, bar), Where(sp, POINT{bar.x, bar.y + 30}));
        steps.check([&] { moved = height_of(GetDlgItem(top_splitter(), 0xE900)); });
        return steps;
    });
    EXPECT_EQ(refused, before);
    EXPECT_EQ(moved, before + 30);
}

TEST_F(FramesetsInWindows, CountsAndSizesSetThroughThePropertyInterfaceChangeTheShownFrameset) {
    HWND left = nullptr, right = nullptr;
    int16_t cell_height = 0;
    int first_row = 0;
    std::vector<std::string> three_columns;
    bool kept_visible = false, caret_kept = false;
    std::string city, below_open_before, below_open_after;
    std::vector<std::string> one_row;
    run([&] {
        HWND sp = top_splitter();
        winsys::Script steps;
        if (sp == nullptr) return steps;
        left = GetDlgItem(sp, 0xE900);
        right = GetDlgItem(sp, 0xE901);
        steps.click(Where(winsys::find(right, "KAVEXmultitext", 1))).type("Oslo");
        steps.check([&] {
            const ObjectId top = object("top");
            EXPECT_EQ(sm_prop_set_m_str(top, prop_id("splitter_row_height"), 1, "4"), 0) << sm_prop_error();
            EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, top, 0, prop_id("splitter_cols"), 0, 3), 0) << sm_prop_error();
            wake();
        });
        steps.check([&] {
            HWND s = top_splitter();
            int16_t cell_width = 0;
            pi_form_cell_size(wc_form_of(MW_FORM_OF_WINDOW, host_window()), &cell_width, &cell_height);
            first_row = height_of(GetDlgItem(s, 0xE900));
            for (int id : {0xE900, 0xE901, 0xE902, 0xE910, 0xE911, 0xE912}) {
                HWND pane = GetDlgItem(s, id);
                three_columns.push_back(class_of(pane) + "/" + screen_in(pane));
            }
            kept_visible = GetDlgItem(s, 0xE900) == left && GetDlgItem(s, 0xE901) == right && IsWindowVisible(left) &&
                           IsWindowVisible(right);
            city = field_text("city");
            const winsys::CaretState c = winsys::caret();
            caret_kept = c.shown && c.owner == winsys::find(right, "KAVEXmultitext", 1);
            below_open_before = scr_window_find_by_name("below", 0) != nullptr ? "open" : "closed";
            // One row: the nested splitter's pane goes, and the screen it showed.
            EXPECT_EQ(pr_set_int(PR_F_SHOW_RANGE, object("top"), 0, prop_id("splitter_rows"), 0, 1), 0) << sm_prop_error();
            wake();
        });
        steps.check([&] {
            HWND s = top_splitter();
            for (int id : {0xE900, 0xE901, 0xE902, 0xE910}) {
                HWND pane = GetDlgItem(s, id);
                one_row.push_back(class_of(pane) + "/" + screen_in(pane));
            }
            below_open_after = scr_window_find_by_name("below", 0) != nullptr ? "open" : "closed";
        });
        return steps;
    });
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    ASSERT_GT(cell_height, 0);
    EXPECT_EQ(first_row, 4 * cell_height);
    EXPECT_EQ(three_columns, (std::vector<std::string>{"ostform/left", "ostform/right", "SmSplitterBlankPane/",
                                                       "AfxSplitter/", "SmSplitterBlankPane/",
                                                       "SmSplitterBlankPane/"}));
    EXPECT_TRUE(kept_visible);
    EXPECT_EQ(city, "Oslo");
    EXPECT_TRUE(caret_kept);
    EXPECT_EQ(below_open_before, "open");
    EXPECT_EQ(one_row, (std::vector<std::string>{"ostform/left", "ostform/right", "SmSplitterBlankPane/", "/"}));
    EXPECT_EQ(below_open_after, "closed");
}

TEST_F(FramesetsInWindows, AZelProcedureCannotChangeTheColumnsOfTheShownFrameset) {
    // The counts are for callers that show errors themselves; a procedure's
    // plain assignment is refused with a message and the frameset stays.
    const std::string module = dir_.write("widen", "proc widen\n  @screen('frames')!top->splitter_cols = 3\n");
    int called = 0;
    std::vector<std::string> first_row;
    run([&] {
        winsys::Script steps;
        if (top_splitter() == nullptr) return steps;
        steps.check([&] {
            ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
            called = sm_zelcall("widen");
        });
        steps.answer_box(IDOK);
        steps.check([&] {
            for (int id : {0xE900, 0xE901, 0xE902}) {
                HWND pane = GetDlgItem(top_splitter(), id);
                first_row.push_back(class_of(pane) + "/" + screen_in(pane));
            }
            sm_zelunload(module.c_str());
        });
        return steps;
    });
    EXPECT_NE(called, 0);
    ASSERT_FALSE(winsys::message_boxes().empty());
    EXPECT_NE(winsys::message_boxes().front().text.find("splitter_cols"), std::string::npos)
        << winsys::message_boxes().front().text;
    EXPECT_EQ(first_row, (std::vector<std::string>{"ostform/left", "ostform/right", "/"}));
}

TEST_F(FramesetsInWindows, ActivatingTheFramesetsWindowMakesItsTopPaneScreenCurrent) {
    std::string before, after;
    run([&] {
        winsys::Script steps;
        HWND host = host_window();
        if (host == nullptr) return steps;
        steps.check([&] {
            // A window of its own beside the frameset's (not a dialog over it).
            sm_setsibling();
            EXPECT_EQ(sm_r_window("other", 22, 40), 0);
            wake();
        });
        steps.check([&] { before = current_name(); });
        // A click on the frameset window's caption.
        RECT r{};
        GetWindowRect(host, &r);
        steps.click(Where(POINT{r.left + 60, r.top + 10}));
        steps.check([&] { after = current_name(); });
        return steps;
    });
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(before, "other");
    EXPECT_EQ(after, "left");
}

TEST_F(FramesetsInWindows, DeletingTheNestedSplitterPutsABlankPaneInItsPlaceAndClosesItsScreen) {
    std::string before, after;
    bool below_open = true;
    run([&] {
        winsys::Script steps;
        if (top_splitter() == nullptr) return steps;
        before = class_of(GetDlgItem(top_splitter(), 0xE910));
        steps.check([&] {
            // The object interface does not delete a splitter; the screen
            // side frees the nested one.
            EXPECT_EQ(sm_obj_delete_id(object("inner")), PR_E_OBJ_TYPE);
            EXPECT_EQ(splitter_hook_call(SPL_FREE_NESTED, 0, pr_id_object(0, object("inner"))), 0);
            wake();
        });
        steps.check([&] {
            after = class_of(GetDlgItem(top_splitter(), 0xE910));
            below_open = scr_window_find_by_name("below", 0) != nullptr;
        });
        return steps;
    });
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(before, "AfxSplitter");
    EXPECT_EQ(after, "SmSplitterBlankPane");
    EXPECT_FALSE(below_open);
}

TEST_F(FramesetsInWindows, TheBarsStayOverAHostWidgetTheyCrossWhenTheFramesetIsMaximised) {
    bool crossed = false;
    COLORREF on_bar = CLR_INVALID;
    run([&] {
        winsys::Script steps;
        HWND host = host_window();
        if (host == nullptr) return steps;
        steps.check([host] {
            // The first row made as high as the host's field is low, so that
            // the bar below it crosses the field.
            EXPECT_EQ(sm_prop_set_m_str(object("top"), prop_id("splitter_row_height"), 1, "15"), 0) << sm_prop_error();
            SendMessageA(mw_context().mdi_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(host), 0);
            wake();
        });
        steps.check([&] {
            HWND h = host_window();
            HWND sp = top_splitter();
            // The horizontal bar: between the first row's panes and the second's.
            RECT above{}, below{}, field{};
            GetWindowRect(GetDlgItem(sp, 0xE900), &above);
            GetWindowRect(GetDlgItem(sp, 0xE910), &below);
            GetWindowRect(host_widget("KAVEXmultitext"), &field);
            const int bar_y = (above.bottom + below.top) / 2;
            crossed = field.top < bar_y && field.bottom > bar_y;
            // On the field's frame (its right edge), which is drawn whole.
            POINT at{field.right - 1, bar_y};
            ScreenToClient(h, &at);
            on_bar = winsys::snapshot(h).pixel(at.x, at.y);
        });
        return steps;
    });
    ASSERT_TRUE(crossed) << "the host's field no longer lies across the bar";
    EXPECT_EQ(on_bar, GetSysColor(COLOR_BTNFACE));
}

// Form windows watched for their destruction, in order, by screen name.
std::vector<std::string> g_destroyed;
std::vector<std::pair<HWND, std::pair<WNDPROC, std::string>>> g_watched;
LRESULT CALLBACK watching_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    for (auto& [hwnd, kept] : g_watched) {
        if (hwnd != window) continue;
        if (message == WM_NCDESTROY) g_destroyed.push_back(kept.second);
        return CallWindowProcA(kept.first, window, message, wparam, lparam);
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
void watch(HWND window) {
    if (window == nullptr) return;
    const std::string name = screen_in(window);
    auto kept = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    g_watched.push_back({window, {kept, name}});
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watching_proc));
}

// The screens freed, in order, seen through the splitter hook the screen
// manager calls as it frees each screen.
std::vector<std::string> g_freed;
SplitterHook g_next_hook = nullptr;
int freeing_recorder(int code, int argument, void* object) {
    if (code == SPL_FREE_SCREEN && object != nullptr) {
        const auto* screen = static_cast<ScreenRecord*>(object);
        g_freed.push_back(screen->name != nullptr ? screen->name : "");
    }
    return g_next_hook != nullptr ? g_next_hook(code, argument, object) : 0;
}

TEST_F(FramesetsInWindows, APaneScreenClosedAloneLeavesABlankPaneAndClosingTheFramesetClosesAllPaneScreensFirst) {
    g_destroyed.clear();
    g_watched.clear();
    g_freed.clear();
    std::string after_pane_closed;
    std::vector<std::string> destroyed_alone, freed_alone;
    run([&] {
        HWND sp = top_splitter();
        winsys::Script steps;
        if (sp == nullptr) return steps;
        watch(GetDlgItem(sp, 0xE901));
        g_next_hook = splitter_hook_set(freeing_recorder);
        steps.check([&] {
            // The pane's screen goes when the pane is told to show nothing.
            const ObjectId pane = sm_prop_get_m_int(object("top"), prop_id("member"), 2);
            EXPECT_EQ(sm_prop_set_str(pane, prop_id("pane_screen"), ""), 0) << sm_prop_error();
            wake();
        });
        steps.check([&] {
            after_pane_closed = class_of(GetDlgItem(top_splitter(), 0xE901));
            destroyed_alone = g_destroyed;
            freed_alone = g_freed;
        });
        steps.close(host_window());
        return steps;
    });
    if (splitter_hook() == freeing_recorder) splitter_hook_set(g_next_hook);
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(after_pane_closed, "SmSplitterBlankPane");
    // Destroyed once, by the splitter that put the blank pane in its place.
    EXPECT_EQ(destroyed_alone, (std::vector<std::string>{"right"}));
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"right"}));
    EXPECT_EQ(freed_alone, (std::vector<std::string>{"right"}));
    // The close of the frameset's window: the pane screens, then its own.
    ASSERT_EQ(g_freed.size(), 4u) << ::testing::PrintToString(g_freed);
    std::vector<std::string> panes(g_freed.begin() + 1, g_freed.end() - 1);
    std::sort(panes.begin(), panes.end());
    EXPECT_EQ(panes, (std::vector<std::string>{"below", "left"}));
    EXPECT_EQ(g_freed.back(), "frames");
}

// The layer's splitter events and the splitters' relayout operation, in
// order, by the name of the form's screen.
std::vector<std::string> g_events;
PiSplitterEventHook g_layer_next = nullptr;
PiDriverCallback g_driver_next = nullptr;
std::string form_name(PiForm* form) {
    ScreenRecord* screen = form != nullptr ? pi_form_screen(form) : nullptr;
    return screen != nullptr && screen->name != nullptr ? screen->name : "?";
}
int recording_event(int event, int value, PiForm* form) {
    g_events.push_back(std::to_string(event) + " " + form_name(form));
    return g_layer_next != nullptr ? g_layer_next(event, value, form) : 0;
}
int recording_driver(int op, int arg, void* data) {
    if (op == PI_OP_SPLITTER_REFRESH) g_events.push_back("4359 " + form_name(static_cast<PiForm*>(data)));
    return g_driver_next(op, arg, data);
}

TEST_F(FramesetsInWindows, EachPaneFormMadeIsAnnouncedOnceAndOnlyTheFramesetsGeometryLaysOutTheSplitters) {
    g_events.clear();
    std::vector<std::string> reopened, resized;
    bool shown_again = false;
    run([&] {
        winsys::Script steps;
        if (top_splitter() == nullptr) return steps;
        g_layer_next = pi_splitter_event_hook_set(recording_event);
        g_driver_next = pi_driver_callback();
        pi_set_driver_callback(recording_driver);
        steps.check([&] {
            // The pane's screen closed and opened again: a pane form made anew.
            const ObjectId pane = sm_prop_get_m_int(object("top"), prop_id("member"), 2);
            EXPECT_EQ(sm_prop_set_str(pane, prop_id("pane_screen"), ""), 0) << sm_prop_error();
            EXPECT_EQ(sm_prop_set_str(pane, prop_id("pane_screen"), "right"), 0) << sm_prop_error();
            wake();
        });
        steps.check([&] {
            shown_again = screen_in(GetDlgItem(top_splitter(), 0xE901)) == "right";
            reopened = std::exchange(g_events, {});
        });
        // The frameset's window made larger: its geometry lays out the splitters.
        steps.check([&] {
            RECT r{};
            GetWindowRect(host_window(), &r);
            SetWindowPos(host_window(), nullptr, 0, 0, r.right - r.left + 40, r.bottom - r.top + 40,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            wake();
        });
        steps.check([&] { resized = std::exchange(g_events, {}); });
        steps.check([&] {
            pi_set_driver_callback(g_driver_next);
            pi_splitter_event_hook_set(g_layer_next);
        });
        return steps;
    });
    EXPECT_TRUE(shown_again);
    // One announcement for the one pane form made, and a geometry event for
    // it after that; no relayout of splitters for a pane form.
    EXPECT_EQ(std::count(reopened.begin(), reopened.end(), "200 right"), 1) << ::testing::PrintToString(reopened);
    const auto made = std::find(reopened.begin(), reopened.end(), "200 right");
    EXPECT_NE(std::find(made, reopened.end(), "205 right"), reopened.end()) << ::testing::PrintToString(reopened);
    EXPECT_EQ(std::count_if(reopened.begin(), reopened.end(), [](const std::string& e) { return e.rfind("200 ", 0) == 0; }), 1);
    EXPECT_EQ(std::count(reopened.begin(), reopened.end(), "4359 right"), 0);
    // The frameset's geometry event comes first, then its relayout.
    const auto geometry = std::find(resized.begin(), resized.end(), "205 frames");
    ASSERT_NE(geometry, resized.end()) << ::testing::PrintToString(resized);
    ASSERT_NE(geometry + 1, resized.end());
    EXPECT_EQ(*(geometry + 1), "4359 frames");
}

}  // namespace
