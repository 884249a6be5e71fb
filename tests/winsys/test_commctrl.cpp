// The common controls: the tab control, tooltips, the trackbar and the status
// bar, driven through their messages and the script as a program and a user
// drive them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// What the parent window heard from its controls.
struct Heard {
    // Decides how the other fields are to be read: the notification and scroll entries use code
    // and id differently, and a draw entry fills only item.
    UINT message;
    UINT code;          // WM_NOTIFY: the code; scrolls: the TB_ code
    UINT_PTR id;        // WM_NOTIFY: idFrom; scrolls: the position word
    LPARAM lparam;      // scrolls: the control
    // Copied by value, because the structure behind the message's pointer need not outlive the
    // message. It is zeroed for the other messages.
    DRAWITEMSTRUCT item;
};
// Filled by parent_proc and read by the tests in order of arrival. It keeps growing, so a test
// clears it just before the step whose messages it wants to check.
std::vector<Heard> g_heard;
// What the parent answers to TCN_SELCHANGING. Zero lets the selection change; a nonzero value
// refuses it.
LRESULT g_selchanging_answer = 0;
// Lives at namespace scope because the tooltip is given a pointer into it, which has to stay valid
// after the notification returns.
std::string g_tip_text = "the tip";

// Window procedure of the parent, and also of the two child windows in the Tooltips fixture. It
// records the message first and then answers it, so a refused selection change still shows up in
// g_heard.
LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lparam);
            g_heard.push_back({message, h->code, h->idFrom, 0, {}});
            if (h->code == TCN_SELCHANGING) return g_selchanging_answer;
            if (h->code == TTN_GETDISPINFOA) {
                auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
                // Hands over a pointer to the string's own buffer, not a copy. Changing g_tip_text
                // while a tip uses it could leave that pointer dangling.
                info->lpszText = g_tip_text.data();
            }
            return 0;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            // A trackbar packs the code into the low word and the position into the high word, so
            // positions arrive here as 16 bits.
            g_heard.push_back({message, LOWORD(wparam), HIWORD(wparam), lparam, {}});
            return 0;
        case WM_DRAWITEM:
            g_heard.push_back({message, 0, 0, 0, *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)});
            return TRUE;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// Keeps only the WM_NOTIFY codes, in order, so a test can compare a whole sequence and catch
// missing, extra or swapped notifications.
std::vector<UINT> notify_codes() {
    std::vector<UINT> codes;
    for (const Heard& h : g_heard)
        if (h.message == WM_NOTIFY) codes.push_back(h.code);
    return codes;
}

class CommonControls : public ::testing::Test {
protected:
    // Puts the shared state back to its defaults and builds a new parent. Registering a class name
    // twice fails, so the assertion on RegisterClassA relies on the reset having dropped the class
    // from an earlier run.
    void SetUp() override {
        winsys_test_reset();
        g_heard.clear();
        g_selchanging_answer = 0;
        g_tip_text = "the tip";
        WNDCLASSA wc{};
        wc.lpfnWndProc = parent_proc;
        wc.lpszClassName = "CcParent";
        ASSERT_NE(RegisterClassA(&wc), 0);
        parent = CreateWindowExA(0, "CcParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    // Takes edges in the parent's client coordinates and turns them into a size: {10, 10, 410,
    // 310} gives a window 400 wide and 300 high. The id comes back as idFrom in notifications and
    // CtlID in draw requests, which is why tests look for 7.
    HWND make(const char* cls, DWORD style, RECT r, int id = 7) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
    HWND parent = nullptr;
};

// ---- Constants ----------------------------------------------------------------------

TEST(CommonControlConstants, HaveTheirDocumentedValues) {
    struct Case {
        const char* name;
        long long value;
        long long want;
    };
    // Notification codes are unsigned, so they go through int before widening. Without the cast,
    // TCN_SELCHANGING would compare as 4294966744 and not as -552.
    const Case cases[] = {
        {"TCN_SELCHANGING", static_cast<int>(TCN_SELCHANGING), -552},
        {"TCN_SELCHANGE", static_cast<int>(TCN_SELCHANGE), -551},
        {"TTN_GETDISPINFOA", static_cast<int>(TTN_GETDISPINFOA), -520},
        {"TTN_GETDISPINFOW", static_cast<int>(TTN_GETDISPINFOW), -530},
        {"TTN_SHOW", static_cast<int>(TTN_SHOW), -521},
        {"TTN_POP", static_cast<int>(TTN_POP), -522},
        {"SB_SETPARTS", SB_SETPARTS, 1028},
        {"SB_SETMINHEIGHT", SB_SETMINHEIGHT, 0x408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.want);
    }
}

// ---- Tab control ----------------------------------------------------------------------

class Tabs : public CommonControls {
protected:
    // The base set-up has to run first, since make needs the parent. The three tabs get the
    // parameters 100, 101 and 102, and each insertion must return the index it was asked for.
    void SetUp() override {
        CommonControls::SetUp();
        tab = make(WC_TABCONTROLA, 0, {10, 10, 410, 310});
        ASSERT_NE(tab, nullptr);
        const char* names[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3; ++i) {
            TCITEMA item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = const_cast<char*>(names[i]);
            item.lParam = 100 + i;
            ASSERT_EQ(SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
        }
    }
    // The rectangle is in the tab control's client coordinates, so points derived from it can go
    // straight to a hit test or a scripted click on the control.
    RECT item_rect(int i) {
        RECT r{};
        EXPECT_TRUE(SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    POINT centre(int i) {
        const RECT r = item_rect(i);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    HWND tab = nullptr;
};

TEST_F(Tabs, ClickSelectsThroughTheParentsConsent) {
    // Both cases click tab 1 while tab 0 is selected. The refusal must stop after TCN_SELCHANGING
    // and leave the selection at 0.
    struct Case {
        const char* what;
        LRESULT answer;
        std::vector<UINT> codes;
        LRESULT selection;
    };
    const Case cases[] = {
        {"consent", 0, {TCN_SELCHANGING, TCN_SELCHANGE}, 1},
        {"refusal", 1, {TCN_SELCHANGING}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The consent case leaves tab 1 selected, so the start is set again for each case. Without
        // it, the refusal case would click the tab that is already selected.
        SendMessageA(tab, TCM_SETCURSEL, 0, 0);
        g_heard.clear();
        g_selchanging_answer = c.answer;
        ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(tab, centre(1)))));
        EXPECT_EQ(notify_codes(), c.codes);
        for (const Heard& h : g_heard) EXPECT_EQ(h.id, 7u);
        EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), c.selection);
    }
    g_heard.clear();
    // The return value is the previous selection, 0 here because the refusal case ran last.
    // Reordering the cases would change it.
    EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(notify_codes().empty()) << "TCM_SETCURSEL notifies nobody";
}

TEST_F(Tabs, GeometryHitTestAndAdjustRect) {
    RECT window{};
    GetClientRect(tab, &window);
    RECT area = window;
    // FALSE turns a window rectangle into the display area inside it, and TRUE below goes the
    // other way. Feeding the first result into the second call must give back the starting
    // rectangle.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GE(area.top, item_rect(0).bottom) << "the display area lies below the tab row";
    EXPECT_LT(area.bottom, window.bottom + 1);
    EXPECT_GT(area.right, area.left);
    RECT back = area;
    SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
    EXPECT_TRUE(EqualRect(&back, &window));

    for (int i = 0; i < 3; ++i) {
        TCHITTESTINFO hit{centre(i), 0};
        EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
        EXPECT_EQ(hit.flags, TCHT_ONITEM);
    }
    // Twenty pixels into the display area, under the first tab: inside the control but on no tab,
    // so the hit test reports -1.
    TCHITTESTINFO below{{centre(0).x, area.top + 20}, 0};
    EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), -1);
    EXPECT_EQ(below.flags, TCHT_NOWHERE);
    EXPECT_EQ(item_rect(0).right, item_rect(1).left);
    EXPECT_EQ(item_rect(1).right, item_rect(2).left);
}

TEST_F(Tabs, ItemsRoundTripAndDelete) {
    TCITEMA set{};
    set.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    set.pszText = const_cast<char*>("Changed");
    set.iImage = 4;
    set.lParam = 4242;
    ASSERT_TRUE(SendMessageA(tab, TCM_SETITEMA, 1, reinterpret_cast<LPARAM>(&set)));
    char text[32] = {};
    TCITEMA get{};
    get.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    get.pszText = text;
    get.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(text, "Changed");
    EXPECT_EQ(get.iImage, 4);
    EXPECT_EQ(get.lParam, 4242);
    // Four bytes hold three characters and the terminator, so "Changed" is cut to "Cha".
    char small[4] = {};
    get.pszText = small;
    get.cchTextMax = sizeof small;
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&get)));
    EXPECT_STREQ(small, "Cha") << "a short buffer takes what fits";

    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    // Two items are left, so index 5 is out of range and the deletion fails.
    EXPECT_FALSE(SendMessageA(tab, TCM_DELETEITEM, 5, 0));
    // Index 0 now holds what was item 1, the one given 4242. The request still points at the small
    // buffer, so only the parameter is checked.
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 4242) << "the items after the deleted one move down";
    EXPECT_TRUE(SendMessageA(tab, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(Tabs, DrawsATabsImage) {
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 2, 2);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(ImageList_Add(images, bitmap, nullptr), 0);
    // The image list keeps its own copy of the pixels, so the bitmap can go as soon as it has been
    // added.
    DeleteObject(bitmap);
    SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TCITEMA set{};
    // With only the image bit in the mask, the tab keeps its text; the check for "Three" at the
    // end depends on that.
    set.mask = TCIF_IMAGE;
    set.iImage = 0;
    SendMessageA(tab, TCM_SETITEMA, 2, reinterpret_cast<LPARAM>(&set));
    // Painting waits until the queue is otherwise empty, so the log has to be read after this.
    winsys::run_until_idle();
    const RECT third = item_rect(2);
    int icons = 0;
    for (const winsys::PaintCall& call : winsys::paint_log(tab)) {
        if (call.what != "icon") continue;
        ++icons;
        EXPECT_GE(call.rect.left, third.left);
        EXPECT_LE(call.rect.right, third.right);
    }
    // Only the third tab was given an image, so there must be exactly one icon. The loop has
    // checked that it lies between that tab's left and right edges.
    EXPECT_EQ(icons, 1);
    EXPECT_TRUE(winsys::drew_text(tab, "Three"));
    // The control does not own the list, so it is detached before the list is destroyed; otherwise
    // the tab would keep a dead handle.
    SendMessageA(tab, TCM_SETIMAGELIST, 0, 0);
    ImageList_Destroy(images);
}

TEST_F(Tabs, TooltipAsksForTheTabUnderThePointer) {
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    SendMessageA(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip), 0);
    g_heard.clear();
    ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(tab, centre(2)))));
    // Moves the clock on by the tooltip's own initial delay, read back from the control, so the
    // test does not depend on a particular default.
    winsys::advance(static_cast<DWORD>(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0)));
    bool asked = false;
    for (const Heard& h : g_heard)
        if (h.code == TTN_GETDISPINFOA) {
            // For a tooltip attached to a tab control, the id in the request is the index of the
            // tab, here 2, and not the control's id 7.
            EXPECT_EQ(h.id, 2u);
            asked = true;
        }
    EXPECT_TRUE(asked);
    EXPECT_EQ(winsys::tooltip_text(), "the tip");
}

// ---- Tooltips ----------------------------------------------------------------------

class Tooltips : public CommonControls {
protected:
    // The tool window w and its neighbour share the parent's class, so notifications sent to w
    // also reach parent_proc and land in g_heard. The delays are fixed at 400 ms before showing
    // and 3000 ms until the tip hides by itself, and the tests step the clock by these figures.
    void SetUp() override {
        CommonControls::SetUp();
        w = make("CcParent", 0, {20, 20, 120, 60});
        other = make("CcParent", 0, {200, 20, 300, 60});
        tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(tip, nullptr);
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(400, 0));
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(3000, 0));
    }
    // Registers the whole window w as the tool, with its handle as the id, and w as the window to
    // notify. The callback text makes the tooltip ask for its text by TTN_GETDISPINFOA, which
    // requests counts.
    void add(UINT flags) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.uFlags = flags;
        ti.hwnd = w;
        ti.uId = reinterpret_cast<UINT_PTR>(w);
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    // Goes over the other window first, so that the move onto w is a real entry even if the
    // pointer was already there.
    void enter() {
        ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(other)).move_mouse(winsys::Where(w))));
    }
    // Counts the text requests so far and checks that they name w. That check fits only tools made
    // by add, whose id is the window handle.
    int requests() {
        int n = 0;
        for (const Heard& h : g_heard)
            if (h.code == TTN_GETDISPINFOA) {
                EXPECT_EQ(h.id, reinterpret_cast<UINT_PTR>(w));
                ++n;
            }
        return n;
    }
    HWND w = nullptr, other = nullptr, tip = nullptr;
};

TEST_F(Tooltips, CallbackToolShowsAfterTheInitialDelayAndPops) {
    add(TTF_IDISHWND | TTF_SUBCLASS);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 400);
    EXPECT_EQ(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 3000);
    enter();
    // Stops one millisecond short of the delay of 400; the single step further on must then show
    // the tip. Together they pin the delay exactly.
    winsys::advance(399);
    EXPECT_EQ(requests(), 0) << "nothing before the initial delay";
    EXPECT_EQ(winsys::tooltip_text(), "");
    winsys::advance(1);
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(winsys::tooltip_text(), "the tip");
    EXPECT_EQ(notify_codes(), (std::vector<UINT>{TTN_GETDISPINFOA, TTN_SHOW}));
    EXPECT_TRUE(IsWindowVisible(tip));
    // The display time runs from the moment the tip appeared, so 3000 more milliseconds reach the
    // automatic hide.
    winsys::advance(3000);
    EXPECT_EQ(winsys::tooltip_text(), "");
    EXPECT_EQ(notify_codes().back(), TTN_POP);
    EXPECT_FALSE(IsWindowVisible(tip));
    winsys::advance(5000);
    EXPECT_EQ(requests(), 1) << "a tip that popped by itself waits for the pointer to leave";
}

TEST_F(Tooltips, LeavingTheToolPopsAtOnce) {
    add(TTF_IDISHWND | TTF_SUBCLASS);
    enter();
    winsys::advance(400);
    ASSERT_EQ(winsys::tooltip_text(), "the tip");
    ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(other))));
    EXPECT_EQ(winsys::tooltip_text(), "");
    EXPECT_EQ(notify_codes().back(), TTN_POP);
}

TEST_F(Tooltips, WhatKeepsATipFromShowing) {
    struct Case {
        const char* what;
        UINT flags;
        bool deactivate;
        bool delete_tool;
        int want_requests;
    };
    const Case cases[] = {
        {"subclassed", TTF_IDISHWND | TTF_SUBCLASS, false, false, 1},
        {"relayed only, nothing relayed", TTF_IDISHWND, false, false, 0},
        {"deactivated", TTF_IDISHWND | TTF_SUBCLASS, true, false, 0},
        {"deleted", TTF_IDISHWND | TTF_SUBCLASS, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run this once, but each case needs a tooltip without the
        // tools, deactivation or requests of the one before, so the set-up is run again by hand.
        SetUp();
        add(c.flags);
        if (c.deactivate) SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
        if (c.delete_tool) {
            // A tool is found by its window and id together, so the flags and the text can stay
            // empty for the deletion.
            TOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = w;
            ti.uId = reinterpret_cast<UINT_PTR>(w);
            SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }
        enter();
        // Well past the 400 ms delay, so a count of 0 means the tip was held back and not merely
        // late.
        winsys::advance(1000);
        EXPECT_EQ(requests(), c.want_requests);
        EXPECT_EQ(winsys::tooltip_text(), c.want_requests > 0 ? "the tip" : "");
    }
}

TEST_F(Tooltips, RelayedMovesShowAndTtmPopHides) {
    add(TTF_IDISHWND);
    // Without TTF_SUBCLASS the tooltip does not watch the window's messages itself, so a mouse
    // move at client point (5, 5) is built by hand and relayed to it.
    MSG m{w, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {0, 0}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    winsys::advance(400);
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(winsys::tooltip_text(), "the tip");
    SendMessageA(tip, TTM_POP, 0, 0);
    EXPECT_EQ(winsys::tooltip_text(), "");
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(Tooltips, FixedTextsAreShownAndReadBack) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = w;
    // Without TTF_IDISHWND the id is a plain number, and the tool is the rectangle given next, in
    // w's client coordinates. w is 100 wide, so the tool covers its left half: x = 70 misses it
    // and x = 10 hits it.
    ti.uId = 5;
    ti.rect = {0, 0, 50, 40};
    ti.lpszText = const_cast<char*>("left half");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(w, POINT{70, 10}))));
    winsys::advance(400);
    EXPECT_EQ(winsys::tooltip_text(), "") << "outside the tool's rectangle";
    ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(w, POINT{10, 10}))));
    winsys::advance(400);
    EXPECT_EQ(winsys::tooltip_text(), "left half");
    EXPECT_EQ(requests(), 0) << "a fixed text is not asked for";

    ti.lpszText = const_cast<char*>("changed");
    // The tip is still showing, so the new text must appear at once, with no further delay or
    // pointer move. The tool is again found by window and id.
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(winsys::tooltip_text(), "changed");
    char buffer[80] = {};
    // The tooltip writes the text into the caller's buffer. The request carries no length here, so
    // the buffer has to be large enough for the text.
    ti.lpszText = buffer;
    SendMessageA(tip, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(buffer, "changed");
}

TEST_F(Tooltips, LineBreaksOnlyUnderAMaximumWidth) {
    add(TTF_IDISHWND | TTF_SUBCLASS);
    g_tip_text = "first\r\nsecond";
    // Setting a maximum width turns on multi-line display. The two halves are then looked for as
    // separate pieces of drawn text, which a single line holding the break characters would not
    // give.
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    EXPECT_EQ(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0), 300);
    enter();
    winsys::mark();
    winsys::advance(400);
    EXPECT_EQ(winsys::tooltip_text(), "first\r\nsecond");
    EXPECT_TRUE(winsys::drew_text(tip, "first"));
    EXPECT_TRUE(winsys::drew_text(tip, "second"));
}

// ---- Trackbar ----------------------------------------------------------------------

struct Scroll {
    UINT message;
    UINT code;
    UINT_PTR pos;
};

// Picks the scroll messages out of g_heard and gives the id field its other meaning, the position.
// It also checks that they came from this bar, so a test with a second trackbar has to clear the
// record first.
std::vector<Scroll> scrolls(HWND bar) {
    std::vector<Scroll> out;
    for (const Heard& h : g_heard)
        if (h.message == WM_HSCROLL || h.message == WM_VSCROLL) {
            EXPECT_EQ(h.lparam, reinterpret_cast<LPARAM>(bar));
            out.push_back({h.message, h.code, h.id});
        }
    return out;
}

TEST_F(CommonControls, TrackbarKeysAndRange) {
    HWND bar = make(TRACKBAR_CLASSA, 0, {10, 10, 226, 40});
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageA(bar, TBM_SETPOS, TRUE, 150);
    // A position beyond the range is clamped to its end: 150 becomes 100.
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    SendMessageA(bar, TBM_SETLINESIZE, 0, 3);
    SendMessageA(bar, TBM_SETPAGESIZE, 0, 25);
    // Scripted keys go to the window with the focus, so the bar needs it before the loop.
    SetFocus(bar);
    struct Case {
        int vk;
        int want_pos;
        UINT want_code;
    };
    // The cases form a chain, each starting where the last one stopped: 50 + 3 = 53, + 25 = 78, -
    // 3 = 75, - 25 = 50, then the two ends, 100 and 0. Reordering them changes the expected
    // positions.
    const Case cases[] = {{VK_RIGHT, 53, TB_LINEDOWN}, {VK_NEXT, 78, TB_PAGEDOWN}, {VK_LEFT, 75, TB_LINEUP},
                          {VK_PRIOR, 50, TB_PAGEUP},   {VK_END, 100, TB_BOTTOM},  {VK_HOME, 0, TB_TOP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        g_heard.clear();
        ASSERT_TRUE(winsys::run_script(winsys::Script().key(c.vk)));
        EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), c.want_pos);
        const std::vector<Scroll> s = scrolls(bar);
        // One key press gives two messages: the step itself, then TB_ENDTRACK to close it.
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].message, WM_HSCROLL);
        EXPECT_EQ(s[0].code, c.want_code);
        EXPECT_EQ(s[1].code, static_cast<UINT>(TB_ENDTRACK));
    }
}

TEST_F(CommonControls, TrackbarThumbDragAndVerticalMessages) {
    for (DWORD style : {TBS_HORZ, TBS_VERT}) {
        SCOPED_TRACE(style);
        HWND bar = make(TRACKBAR_CLASSA, style, style == TBS_VERT ? RECT{10, 10, 40, 226} : RECT{10, 10, 226, 40});
        SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        RECT thumb{};
        SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        // The drag starts at the middle of the thumb; pressing the channel beside it would page
        // the bar and not track the thumb.
        const POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        const POINT to = style == TBS_VERT ? POINT{from.x, from.y + 100} : POINT{from.x + 100, from.y};
        g_heard.clear();
        ASSERT_TRUE(winsys::run_script(winsys::Script().drag(winsys::Where(bar, from), winsys::Where(bar, to), 2)));
        const std::vector<Scroll> s = scrolls(bar);
        // Guards the indexing below, which reads the first two entries and the last two.
        ASSERT_GE(s.size(), 4u);
        const UINT want = style == TBS_VERT ? WM_VSCROLL : WM_HSCROLL;
        for (const Scroll& one : s) EXPECT_EQ(one.message, want);
        EXPECT_EQ(s[0].code, static_cast<UINT>(TB_THUMBTRACK));
        EXPECT_LT(s[0].pos, s[1].pos) << "the track positions follow the pointer";
        EXPECT_EQ(s[s.size() - 2].code, static_cast<UINT>(TB_THUMBPOSITION));
        EXPECT_EQ(s.back().code, static_cast<UINT>(TB_ENDTRACK));
        // The message before the end carries the final position, so a parent that listens only to
        // it agrees with TBM_GETPOS.
        EXPECT_EQ(static_cast<LRESULT>(s[s.size() - 2].pos), SendMessageA(bar, TBM_GETPOS, 0, 0));
        // The 100 positions take up 200 pixels of the 216-pixel bar, so a drag of 100 pixels from
        // position 0 ends at 50.
        EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 50);
        // Both bars are placed at (10, 10), so the first has to go before the second one is made
        // there.
        DestroyWindow(bar);
    }
}

TEST_F(CommonControls, TrackbarAutoTicksEveryFrequency) {
    HWND bar = make(TRACKBAR_CLASSA, TBS_AUTOTICKS, {10, 10, 226, 40});
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageA(bar, TBM_SETTICFREQ, 10, 0);
    winsys::run_until_idle();
    std::vector<LONG> ticks;
    for (const winsys::PaintCall& call : winsys::paint_log(bar))
        if (call.what == "line") ticks.push_back(call.rect.left);
    // Ticks at 0, 10, 20 and so on up to 100 make 11, both ends included. The lines in the paint
    // log are counted as ticks, so any other line drawn by the bar would break this.
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(SendMessageA(bar, TBM_GETNUMTICS, 0, 0), 11);
    // At 2 pixels per position, ticks 10 positions apart lie 20 pixels apart.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 20) << i;
}

// ---- Status bar --------------------------------------------------------------------

TEST_F(CommonControls, StatusBarPartsRectanglesAndOwnerDraw) {
    // An empty rectangle is enough, because a status bar places itself along the bottom of its
    // parent and takes the parent's width.
    HWND bar = make(STATUSCLASSNAMEA, SBARS_SIZEGRIP, {0, 0, 0, 0});
    ASSERT_NE(bar, nullptr);
    RECT client{}, pc{};
    GetClientRect(parent, &pc);
    GetWindowRect(bar, &client);
    // A RECT is mapped as two points, from screen to parent client coordinates, so its edges can
    // be compared with the parent's client rectangle.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.bottom, pc.bottom) << "made at the parent's bottom";
    EXPECT_EQ(client.right - client.left, pc.right);

    // These are right edges, not widths, and -1 runs to the end of the bar. The parts are
    // therefore 0 to 100, 100 to 200, and 200 to the bar's right edge.
    const int rights[3] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
    int back[3] = {};
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back)), 3);
    EXPECT_EQ(back[0], 100);
    EXPECT_EQ(back[1], 200);
    EXPECT_EQ(back[2], -1);
    RECT part{};
    ASSERT_TRUE(SendMessageA(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part)));
    GetClientRect(bar, &client);
    EXPECT_EQ(part.left, 200);
    EXPECT_EQ(part.right, client.right);
    // Starting from -1 means that a border the control failed to write would fail the check below.
    int borders[3] = {-1, -1, -1};
    EXPECT_TRUE(SendMessageA(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
    for (int b : borders) EXPECT_GE(b, 0);

    // The part index shares the parameter with the drawing flag, and under SBT_OWNERDRAW the last
    // argument is not a text pointer but a value, handed back as itemData.
    SendMessageA(bar, SB_SETTEXTA, 1 | SBT_OWNERDRAW, 777);
    g_heard.clear();
    // The draw request is sent while the bar paints, so the queue has to run before g_heard is
    // read.
    winsys::run_until_idle();
    RECT part1{};
    SendMessageA(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part1));
    int drawn = 0;
    for (const Heard& h : g_heard) {
        if (h.message != WM_DRAWITEM) continue;
        ++drawn;
        EXPECT_EQ(h.item.itemID, 1u);
        EXPECT_EQ(h.item.itemData, 777u);
        EXPECT_EQ(h.item.hwndItem, bar);
        EXPECT_EQ(h.item.CtlID, 7u);
        EXPECT_TRUE(EqualRect(&h.item.rcItem, &part1));
        EXPECT_EQ(part1.left, 100);
        EXPECT_EQ(part1.right, 200);
    }
    EXPECT_EQ(drawn, 1);
    // For an owner-drawn part the return value is the stored 777, not a text length.
    EXPECT_EQ(SendMessageA(bar, SB_GETTEXTA, 1, 0), 777);
}

TEST_F(CommonControls, StatusBarFollowsItsParentAndTakesTexts) {
    HWND bar = make(STATUSCLASSNAMEA, 0, {0, 0, 0, 0});
    RECT before{};
    GetWindowRect(bar, &before);
    SendMessageA(bar, SB_SETMINHEIGHT, 40, 0);
    // The new minimum height is applied when the bar next lays itself out, and WM_SIZE makes it do
    // so.
    SendMessageA(bar, WM_SIZE, 0, 0);
    RECT after{};
    GetWindowRect(bar, &after);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    EXPECT_GE(after.bottom - after.top, 40);

    SetWindowPos(parent, nullptr, 0, 0, 300, 250, SWP_NOMOVE | SWP_NOZORDER);
    // parent_proc does not pass its own WM_SIZE on to the bar, so the test sends one, as a
    // program's parent window would. The bar takes its new place from the parent's client area, so
    // the zero parameters do not matter.
    SendMessageA(bar, WM_SIZE, 0, 0);
    RECT pc{}, r{};
    GetClientRect(parent, &pc);
    GetWindowRect(bar, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, pc.right);
    EXPECT_EQ(r.bottom, pc.bottom);

    // The window text of a status bar is the text of its first part, so it can be read back from
    // part 0.
    SetWindowTextA(bar, "ready");
    char text[16] = {};
    // The low word is the length without the terminator, 5 for "ready"; the high word holds the
    // drawing type and is masked off.
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text)))), 5);
    EXPECT_STREQ(text, "ready");
    winsys::run_until_idle();
    EXPECT_TRUE(winsys::drew_text(bar, "ready"));
}

}  // namespace
