// Files dropped on windows: the drop_files step, WM_DROPFILES to the nearest
// window that accepts files, and the drop handle's readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// One WM_DROPFILES as the receiving window read it. The values are copied out because the drop
// handle is gone once the handler has called DragFinish.
struct Drop {
    HWND hwnd;
    UINT count;
    std::string second;
    UINT second_length;
    POINT point;
    BOOL inside;
};
std::vector<Drop> g_drops;

// Frame and child share this procedure, so the recorded hwnd tells which of the two got the
// message.
LRESULT CALLBACK drop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DROPFILES) {
        HDROP drop = reinterpret_cast<HDROP>(wparam);
        // Index 0xFFFFFFFF asks for the number of files instead of a name. The point starts at
        // (-1, -1), so one that was never filled in stands out.
        Drop d{hwnd, DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), "", 0, {-1, -1}, FALSE};
        char name[64] = {};
        if (DragQueryFileA(drop, 1, name, sizeof name) > 0) d.second = name;
        // With a null buffer the answer is the length of the name without its terminator: 5 for
        // "b.txt".
        d.second_length = DragQueryFileA(drop, 1, nullptr, 0);
        d.inside = DragQueryPoint(drop, &d.point);
        EXPECT_EQ(DragQueryFileA(drop, 2, name, sizeof name), 0u) << "no third file";
        // Three bytes hold two characters and the terminator, so "b.txt" is cut to "b." and the
        // answer is 2. These checks run for each delivered drop, so a test that lets one arrive
        // must drop exactly two files, the second beginning with "b.".
        char small[3] = {};
        EXPECT_EQ(DragQueryFileA(drop, 1, small, sizeof small), 2u);
        EXPECT_STREQ(small, "b.");
        // The handle must be finished after the last query, as this frees its memory.
        DragFinish(drop);
        g_drops.push_back(d);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class DroppedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        g_drops.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = drop_proc;
        wc.lpszClassName = "Dropper";
        ASSERT_NE(RegisterClassA(&wc), 0);
        frame = CreateWindowExA(0, "Dropper", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
        child = CreateWindowExA(0, "Dropper", "", WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, frame, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(child, nullptr);
    }
    HWND frame = nullptr, child = nullptr;
};

TEST_F(DroppedFiles, ReachTheAcceptingAncestor) {
    DragAcceptFiles(frame, TRUE);
    ASSERT_TRUE(winsys::run_script(winsys::Script().drop_files(winsys::Where(child, POINT{10, 20}), {"a.txt", "b.txt"})));
    ASSERT_EQ(g_drops.size(), 1u);
    const Drop& d = g_drops[0];
    EXPECT_EQ(d.hwnd, frame);
    EXPECT_EQ(d.count, 2u);
    EXPECT_EQ(d.second, "b.txt");
    EXPECT_EQ(d.second_length, 5u);
    // The point arrives in the client coordinates of the receiver, not of the child aimed at. The
    // child lies at (50, 40) in the frame, so its (10, 20) becomes (60, 60).
    EXPECT_EQ(d.point.x, 60);
    EXPECT_EQ(d.point.y, 60);
    EXPECT_TRUE(d.inside);
}

TEST_F(DroppedFiles, NothingWithoutAnAcceptingWindow) {
    // The step succeeds even when no window takes the files, so only g_drops shows that nothing
    // arrived.
    ASSERT_TRUE(winsys::run_script(winsys::Script().drop_files(winsys::Where(child), {"a.txt"})));
    DragAcceptFiles(frame, TRUE);
    // Accepting is a switch that can be taken back: after FALSE the frame is passed over as if it
    // had never accepted.
    DragAcceptFiles(frame, FALSE);
    ASSERT_TRUE(winsys::run_script(winsys::Script().drop_files(winsys::Where(child), {"a.txt"})));
    EXPECT_TRUE(g_drops.empty());
}

TEST_F(DroppedFiles, TextFormReadsNamesAndRefusesBadLines) {
    winsys::Script script;
    std::string error;
    ASSERT_TRUE(winsys::parse_script("drop_files 60 70 \"a.txt\" \"b.txt\"\n", &script, &error)) << error;
    ASSERT_EQ(script.steps.size(), 1u);
    EXPECT_EQ(script.steps[0].files, (std::vector<std::string>{"a.txt", "b.txt"}));
    // In turn: no file at all, a name without quotes, and an empty name.
    for (const char* bad : {"drop_files 60 70\n", "drop_files 60 70 a.txt\n", "drop_files 60 70 \"\"\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(winsys::parse_script(bad, &script, &error));
    }
    // Now the child itself accepts, so the search ends there and does not go on to the frame.
    DragAcceptFiles(child, TRUE);
    ASSERT_TRUE(winsys::parse_script("drop_files 60 70 \"a.txt\" \"b.txt\"\n", &script, &error));
    // Parsing adds to the steps the script already holds. The step of the first parse is removed
    // so that just one drop runs.
    script.steps.erase(script.steps.begin());
    ASSERT_TRUE(winsys::run_script(script));
    ASSERT_EQ(g_drops.size(), 1u);
    EXPECT_EQ(g_drops[0].hwnd, child);
}

TEST_F(DroppedFiles, ReadersRefuseAForeignBlock) {
    // An ordinary global block that is not a drop. The readers must answer zero or FALSE for it,
    // and the count query must do so for a null handle too.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    HDROP drop = reinterpret_cast<HDROP>(block);
    POINT p{};
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
    EXPECT_FALSE(DragQueryPoint(drop, &p));
    // The block came from GlobalAlloc, so it is released with GlobalFree and not with DragFinish.
    GlobalFree(block);
    EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

}  // namespace
