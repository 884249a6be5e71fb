// Drag and drop: a source window starts DoDragDrop on a press, the script
// moves the pointer and releases or presses Escape, and registered targets
// hear of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/comtest.h"
#include "support/winsys_harness.h"

namespace {

// Runs whole drags from a scripted pointer and checks which callbacks arrive, in what order and
// with what result. A press on window a makes drag_window_proc call DoDragDrop; the drag then
// calls Source and Target, which append a line per call to g_log. The tests compare that log, the
// stored result and effect, and the reference counts. The window procedure cannot see the fixture,
// so the objects and results pass through globals that SetUp sets again for each test.
std::vector<std::string> g_log;

// Reports the left button alone, so other key flags do not change the expected log lines.
std::string keys_text(DWORD keys) { return (keys & MK_LBUTTON) ? "L" : "-"; }

// Counts its references; answers what it is told.
class Source final : public CountedObject<IDropSource, IID_IDropSource> {
public:
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
        g_log.push_back(std::string("query ") + (escape ? "esc " : "") + keys_text(keys));
        // Escape is tested before the button, so it cancels even while the button is held. A
        // released button means drop, and S_OK lets the drag go on.
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT GiveFeedback(DWORD effect) override {
        g_log.push_back("feedback " + std::to_string(effect));
        // Leaves the drawing of the cursor to OLE.
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

// Logs each call with the button state and the point it was given, and accepts a copy each time.
// The source allows copy and move, so the copy is a permitted answer and is what DoDragDrop
// reports after a drop.
class Target final : public CountedObject<IDropTarget, IID_IDropTarget> {
public:
    HRESULT DragEnter(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
        g_log.push_back("enter " + keys_text(keys) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragOver(DWORD keys, POINTL p, DWORD* effect) override {
        g_log.push_back("over " + keys_text(keys) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT DragLeave() override {
        g_log.push_back("leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
        g_log.push_back("drop " + keys_text(keys) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
};

// A data object with nothing to give: the drag only carries it.
class Empty final : public CountedObject<IDataObject, IID_IDataObject> {
public:
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

Source* g_source = nullptr;
Empty* g_data = nullptr;
// E_FAIL and 99 match no expected outcome, so a drag that never ran cannot pass for one that did.
HRESULT g_result = E_FAIL;
DWORD g_effect = 99;

LRESULT CALLBACK drag_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // All the test windows share this procedure, and only one carrying the property starts a drag.
    // DoDragDrop runs its own message loop, so the script's later moves and the release are
    // handled before this call returns.
    if (message == WM_LBUTTONDOWN && GetPropA(hwnd, "source") != nullptr)
        g_result = DoDragDrop(g_data, g_source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &g_effect);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class DragDrop : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        // S_OK, not S_FALSE, means OLE was not already initialised on this thread, so TearDown's
        // single OleUninitialize balances it. Registering a target and dragging both need it.
        ASSERT_EQ(OleInitialize(nullptr), S_OK);
        g_log.clear();
        g_source = &source;
        g_data = &data;
        g_result = E_FAIL;
        g_effect = 99;
        WNDCLASSA wc{};
        wc.lpfnWndProc = drag_window_proc;
        wc.lpszClassName = "DragWin";
        ASSERT_NE(RegisterClassA(&wc), 0);
        frame = make(nullptr, WS_OVERLAPPEDWINDOW, {0, 0, 600, 400});
        a = make(frame, WS_CHILD, {10, 10, 110, 110});
        // The value only has to be non-null, since the window procedure just tests that the
        // property is there.
        SetPropA(a, "source", reinterpret_cast<HANDLE>(1));
        b = make(frame, WS_CHILD, {200, 10, 500, 300});
        // c lies inside b and has no target of its own. Its client point (5,5) is (25,25) in b.
        c = make(b, WS_CHILD, {20, 20, 120, 120});
        ASSERT_EQ(RegisterDragDrop(b, &target), S_OK);
        // One reference belongs to the fixture and one to the registration. The refused second
        // registration below must not add another, which the tests check through the same count.
        EXPECT_EQ(target.refs, 2u);
        EXPECT_EQ(RegisterDragDrop(b, &target), DRAGDROP_E_ALREADYREGISTERED);
    }
    void TearDown() override { OleUninitialize(); }
    // Takes the corners of the rectangle and passes on position and size, so {200, 10, 500, 300}
    // becomes a window of 300 by 290.
    HWND make(HWND parent, DWORD style, RECT r) {
        return CreateWindowExA(0, "DragWin", "", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, nullptr, nullptr, nullptr);
    }
    // The target is given points in screen coordinates, so expected log lines are built by
    // converting a window's client point.
    static std::string screen(HWND hwnd, POINT p) {
        ClientToScreen(hwnd, &p);
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }
    std::vector<std::string> target_events() const {
        std::vector<std::string> out;
        for (const std::string& s : g_log)
            if (s.rfind("query", 0) != 0 && s.rfind("feedback", 0) != 0) out.push_back(s);
        return out;
    }
    int count(const char* prefix) const {
        int n = 0;
        for (const std::string& s : g_log) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    Source source;
    Target target;
    Empty data;
    HWND frame = nullptr, a = nullptr, b = nullptr, c = nullptr;
};

TEST_F(DragDrop, DropOnARegisteredAncestor) {
    ASSERT_TRUE(winsys::run_script(winsys::Script()
                                       .press(winsys::Where(a))
                                       .move_mouse(winsys::Where(c, POINT{5, 5}))
                                       .move_mouse(winsys::Where(c, POINT{6, 7}))
                                       .release(winsys::Where(c, POINT{6, 7}))));
    EXPECT_EQ(g_result, DRAGDROP_S_DROP);
    EXPECT_EQ(g_effect, DROPEFFECT_COPY);
    // The pointer is over c, yet the target registered on its parent b is called. The second
    // "over" at (6,7) comes from the release step, and the drop shows "-" because the button is
    // already up.
    const std::vector<std::string> want = {"enter L " + screen(c, {5, 5}), "over L " + screen(c, {6, 7}),
                                           "over L " + screen(c, {6, 7}), "drop - " + screen(c, {6, 7})};
    EXPECT_EQ(target_events(), want);
    // The start, three moves and the button-up make five queries. The last one answers with a drop
    // and is not followed by feedback, which leaves four.
    EXPECT_EQ(count("query"), 5) << "once at the start and once per input message";
    EXPECT_EQ(count("feedback"), 4);
    EXPECT_EQ(source.refs, 1u);
    EXPECT_EQ(data.refs, 1u);
    EXPECT_EQ(target.refs, 2u) << "the registration's reference only";
    // The mouse capture must not outlast the drag.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DragDrop, EscapeCancelsAndLeavingLeaves) {
    ASSERT_TRUE(winsys::run_script(winsys::Script()
                                       .press(winsys::Where(a))
                                       .move_mouse(winsys::Where(c, POINT{5, 5}))
                                       .move_mouse(winsys::Where(a, POINT{5, 5}))
                                       .move_mouse(winsys::Where(c, POINT{5, 5}))
                                       .key(VK_ESCAPE)
                                       .release(winsys::Where(c, POINT{5, 5}))));
    EXPECT_EQ(g_result, DRAGDROP_S_CANCEL);
    EXPECT_EQ(g_effect, DROPEFFECT_NONE);
    // Moving to a gives the first "leave" and Escape the second. The release comes after the drag
    // has ended, so no drop follows.
    const std::vector<std::string> want = {"enter L " + screen(c, {5, 5}), "leave", "enter L " + screen(c, {5, 5}),
                                           "leave"};
    EXPECT_EQ(target_events(), want);
    // Escape arrived with the left button still down.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "query esc L"), g_log.end());
    EXPECT_EQ(target.refs, 2u);
}

TEST_F(DragDrop, RevokedTargetHearsNothing) {
    EXPECT_EQ(RevokeDragDrop(b), S_OK);
    // Revoking gives back the registration's reference, so only the fixture's own is left.
    EXPECT_EQ(target.refs, 1u);
    EXPECT_EQ(RevokeDragDrop(b), DRAGDROP_E_NOTREGISTERED);
    ASSERT_TRUE(winsys::run_script(
        winsys::Script().press(winsys::Where(a)).move_mouse(winsys::Where(c)).release(winsys::Where(c))));
    EXPECT_TRUE(target_events().empty());
    // The source still answers the release with a drop, so the result is the same as for a real
    // one. Only the effect, none, tells that no target took the data.
    EXPECT_EQ(g_result, DRAGDROP_S_DROP);
    EXPECT_EQ(g_effect, DROPEFFECT_NONE);
}

}  // namespace
