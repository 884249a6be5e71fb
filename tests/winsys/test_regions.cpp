// Regions over pixman, and the count of live GDI objects.
#include <gtest/gtest.h>

#include "support/winsys_harness.h"

namespace {

// Builds rectangular regions, combines or moves them, and checks the returned kind, the bounding
// box and the points inside. points_inside counts by asking PtInRegion, which also catches a wrong
// shape that has the right box. The last test follows objects from creation to deletion; its count
// of exactly one brush relies on the reset in SetUp.
class Regions : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
};

// Right and bottom are exclusive, as in RECT. The area should reach beyond the region on every
// side, otherwise points outside the expected box go unnoticed.
int points_inside(HRGN rgn, const RECT& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += PtInRegion(rgn, x, y) ? 1 : 0;
    return n;
}

TEST_F(Regions, CombineRgnOfTwoOverlappingSquares) {
    struct Case {
        const char* what;
        int mode;
        int kind;
        RECT box;
        int points;
    };
    // Each square has 100 points and they share 5 x 5 = 25. So OR gives 200 - 25 = 175, XOR 200 -
    // 50 = 150 and DIFF 100 - 25 = 75. DIFF keeps the full box because only a corner is missing.
    const Case cases[] = {
        {"and", RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, 25},
        {"or", RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, 175},
        {"xor", RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, 150},
        {"diff", RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, 75},
        {"copy", RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, 100},
    };
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        RECT box{};
        EXPECT_EQ(GetRgnBox(out, &box), c.kind);
        EXPECT_TRUE(EqualRect(&box, &c.box));
        EXPECT_EQ(points_inside(out, {-2, -2, 20, 20}), c.points);
        DeleteObject(out);
    }
}

TEST_F(Regions, DisjointAndAdjacentSquares) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN far = CreateRectRgn(20, 20, 30, 30);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, far, RGN_AND), NULLREGION);
    HRGN beside = CreateRectRgn(10, 0, 20, 10);
    // The squares meet at x = 10 without overlapping, since right edges are exclusive. Their union
    // must become one rectangle, not two side by side.
    EXPECT_EQ(CombineRgn(out, a, beside, RGN_OR), SIMPLEREGION);
    HRGN whole = CreateRectRgn(0, 0, 20, 10);
    EXPECT_TRUE(EqualRgn(out, whole));
    EXPECT_FALSE(EqualRgn(out, a));
    EXPECT_EQ(OffsetRgn(out, 5, 7), SIMPLEREGION);
    RECT box{};
    GetRgnBox(out, &box);
    RECT want{5, 7, 25, 17};
    EXPECT_TRUE(EqualRect(&box, &want));
    // The moved region starts at (5, 7). The second rectangle ends there and so only touches it,
    // while the third includes that one pixel.
    RECT inside{6, 8, 7, 9}, outside{0, 0, 5, 7}, across{0, 0, 6, 8};
    EXPECT_TRUE(RectInRegion(out, &inside));
    EXPECT_FALSE(RectInRegion(out, &outside));
    EXPECT_TRUE(RectInRegion(out, &across));
    // RGN_AND needs two sources, so a null one is an error.
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), RGN_ERROR);
}

TEST_F(Regions, ObjectsAreCountedUntilDeletedAndStockObjectsStay) {
    const int before = winsys::gdi_object_count();
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    HPEN p = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(winsys::gdi_object_count(), before + 3);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), 1);
    EXPECT_EQ(GetObjectType(r), OBJ_REGION);
    EXPECT_EQ(GetObjectType(b), OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(p), OBJ_PEN);
    for (HGDIOBJ o : {static_cast<HGDIOBJ>(r), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(p)}) EXPECT_TRUE(DeleteObject(o));
    EXPECT_EQ(winsys::gdi_object_count(), before);
    EXPECT_EQ(GetObjectType(r), 0u);
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but has no effect, so its handle stays valid.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
}

}  // namespace
