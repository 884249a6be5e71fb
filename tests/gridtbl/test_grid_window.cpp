// The grid window class: loading registers it, creation applies the record,
// destruction gives back every GDI object.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gridhost.h"
#include "support/childrun.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// The tests create their own hosts instead of sharing one, because several of them compare the
// state before a grid exists with the state after it is gone.
class GridWindow : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
};

TEST_F(GridWindow, LoadingRegistersTheGlobalClass) {
    // Window class names are matched without regard to case, so all three spellings must find the
    // same class.
    for (const char* name : {"GRIDTBL32", "gridtbl32", "GridTbl32"}) {
        SCOPED_TRACE(name);
        WNDCLASSEX wc{};
        // GetClassInfoEx needs the structure's size filled in before the call.
        wc.cbSize = sizeof wc;
        ASSERT_TRUE(GetClassInfoEx(nullptr, name, &wc));
        EXPECT_EQ(wc.style, 0x4008u);
        EXPECT_EQ(wc.lpfnWndProc, &GRIDTBLWindowProc);
        // Room for one pointer in each window.
        EXPECT_EQ(wc.cbWndExtra, static_cast<int>(sizeof(void*)));
        EXPECT_EQ(wc.cbClsExtra, 0);
        EXPECT_EQ(wc.hIcon, nullptr);
        EXPECT_EQ(wc.hCursor, nullptr);
        EXPECT_EQ(wc.hbrBackground, nullptr);
        EXPECT_EQ(wc.hInstance, GetModuleHandle("gridtbl32.dll"));
        // The comparison above would also hold if both handles were null.
        EXPECT_NE(wc.hInstance, nullptr);
    }
}

// The class was registered when the library was loaded, so a second attach meets its own name and
// returns 0 after one warning box.
TEST_F(GridWindow, AttachingAgainFailsWithAWarningBox) {
    const size_t before = winsys::message_boxes().size();
    // The answer must be queued before the call, because the box is shown and answered inside
    // DllMain.
    winsys::play(winsys::Script().answer_box(IDOK));
    EXPECT_EQ(DllMain(GetModuleHandle("gridtbl32.dll"), 1, nullptr), 0);
    ASSERT_EQ(winsys::message_boxes().size(), before + 1);
    const winsys::MessageBoxCall& box = winsys::message_boxes().back();
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.text, "DllMain(): RegisterClass() failed");
    EXPECT_EQ(box.caption, "Error - GRIDTBL32.DLL");
    EXPECT_EQ(box.type, MB_ICONWARNING);
    EXPECT_EQ(box.answer, IDOK);
    // For the other three reasons DllMain returns 1 and shows no further box, as the unchanged
    // count below proves.
    for (DWORD reason : {0u, 2u, 3u}) EXPECT_EQ(DllMain(GetModuleHandle("gridtbl32.dll"), reason, nullptr), 1);
    EXPECT_EQ(winsys::message_boxes().size(), before + 1);
}

// A second copy of the library cannot register the class again: loading it
// ends the process with status 1, as a program whose library fails to
// initialise never starts. Run in a child process.
TEST(GridLoading, ALibraryThatCannotAttachEndsTheProcess) {
    const char* copy = std::getenv("GRIDTBL_COPY");
    if (copy == nullptr) {
        Dl_info info{};
        // The address of an exported function leads to the file the library was loaded from.
        ASSERT_NE(dladdr(reinterpret_cast<void*>(&GRIDTBLWindowProc), &info), 0);
        ost_test::TempDir dir;
        const std::string path = dir.file("libgridcopy.so");
        // A separate file is needed, as dlopen on the file already loaded would just give back the
        // existing library without attaching it again. The directory object stays in scope until
        // the child has finished.
        std::filesystem::copy_file(info.dli_fname, path);
        EXPECT_EQ(ost_test::run_tests_in_child("GridLoading.*", {"GRIDTBL_COPY=" + path}), 1);
        return;
    }
    winsys_test_reset();
    winsys::play(winsys::Script().answer_box(IDOK));
    dlopen(copy, RTLD_NOW | RTLD_LOCAL);
    ADD_FAILURE() << "the copy loaded";
}

// The first group of fields goes into the creation record, the last line is what the exports must
// report. Zero label sizes stand for the defaults.
struct CreationCase {
    const char* what;
    uint32_t flags;
    uint32_t flags_ex;
    int rows;
    int label_width, label_height;
    uint32_t inset;
    // Expected: widths of columns 0 and 1, heights of rows 0 and 1, rows,
    // extra pixels of an empty cell's text height over the font's height.
    int width0, width1, height0, height1, get_rows, inset_pixels;
};

// The label column and row measure one pixel less than asked for: 50 gives 49 and 30 gives 29.
// Lines add a pixel to both heights, except the thin ones. An inset of 5 counts twice, giving 10.
// The automatic inset depends on the low word alone and gives 4 extra pixels with lines, none
// without.
const CreationCase kCreationCases[] = {
    {"defaults", 0, 0, 10, 0, 0, 0, 39, 80, 19, 20, 10, 0},
    {"no rows", 0, 0, 0, 0, 0, 0, 39, 80, 19, 20, 0, 0},
    {"horizontal lines add a pixel", 0, 1, 10, 0, 0, 0, 39, 80, 20, 21, 10, 0},
    {"thin horizontal lines", 0, 5, 10, 0, 0, 0, 39, 80, 19, 20, 10, 0},
    {"label sizes", 0x10000000, 0, 10, 50, 30, 0, 49, 80, 29, 20, 10, 0},
    {"automatic inset with lines", 0, 1, 10, 0, 0, 0x0000FFFF, 39, 80, 20, 21, 10, 4},
    {"automatic inset, high word set", 0, 1, 10, 0, 0, 0x0001FFFF, 39, 80, 20, 21, 10, 4},
    {"inset of 5", 0, 0, 10, 0, 0, 5, 39, 80, 19, 20, 10, 10},
    {"automatic inset without lines", 0, 0, 10, 0, 0, 0x0000FFFF, 39, 80, 19, 20, 10, 0},
};

TEST_F(GridWindow, CreationAppliesTheRecord) {
    // The inset is seen only through the text height, so a default grid supplies the height to
    // subtract. Its block ends before the cases begin.
    int plain_height = 0;
    {
        GridHost plain;
        plain.create();
        plain_height = GRIDTBLGetTextHeight(plain.grid, 1, 1, nullptr);
    }
    for (const CreationCase& c : kCreationCases) {
        SCOPED_TRACE(c.what);
        GridHost host;
        host.params.flags = c.flags;
        host.params.flags_ex = c.flags_ex;
        host.params.rows = c.rows;
        host.params.label_column_width = c.label_width;
        host.params.label_row_height = c.label_height;
        host.params.text_inset = c.inset;
        HWND grid = host.create();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), c.width0);
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), c.width1);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, 0), c.height0);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), c.height1);
        EXPECT_EQ(GRIDTBLGetRows(grid), c.get_rows);
        // These two bits are not kept in the grid's flags, even when the record had one of them
        // set, as in the label size case.
        EXPECT_EQ(GRIDTBLGetFlags(grid) & 0x30000000u, 0u);
        EXPECT_EQ(GRIDTBLGetLabelRows(grid), 1);
        EXPECT_EQ(GRIDTBLGetLabelColumns(grid), 1);
        EXPECT_EQ(GRIDTBLGetFixedRows(grid), 1);
        EXPECT_EQ(GRIDTBLGetFixedColumns(grid), 1);
        EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 1, nullptr) - plain_height, c.inset_pixels);
    }
}

// The row count stays 0 for callers, while the layout works with a row 1 of the normal height.
TEST_F(GridWindow, AGridWithoutRowsStillPaintsOneEmptyRow) {
    GridHost host;
    host.params.rows = 0;
    HWND grid = host.create();
    EXPECT_EQ(GRIDTBLGetRows(grid), 0);
    // Row 1 is laid out and painted: its data cells ask the host for texts.
    bool asked_row1 = false;
    for (const GridHostCall& c : host.calls_of(GRIDCB_EMPTYTEXT)) asked_row1 = asked_row1 || (c.row == 1 && c.column == 1);
    EXPECT_TRUE(asked_row1);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
}

TEST_F(GridWindow, DestructionGivesBackEveryGdiObject) {
    // Counted before the host exists and again after its block has closed, so that everything from
    // creation to destruction falls in between.
    const int before = winsys::gdi_object_count();
    {
        GridHost host;
        HWND grid = host.create();
        const char* faces[] = {"Courier New", "Arial", "Times New Roman", "Courier New", "Arial"};
        for (int i = 0; i < 5; ++i) {
            GridCellAttr a{};
            a.back_colour = RGB(10 * i, 0, 0);
            a.face = faces[i];
            // Faces repeat but sizes run from 80 to 120, so no two cells can share a font, and the
            // five back colours differ too. That makes at least the ten objects expected below.
            a.size = 80 + 10 * i;
            GRIDTBLSetAttr(grid, 1 + i, 1 + i, &a);
        }
        GRIDTBLSetText(grid, 2, 2, "text");
        host.pump();
        EXPECT_GE(winsys::gdi_object_count(), before + 10);
    }
    EXPECT_EQ(winsys::gdi_object_count(), before);
}

// The grid does not paint by itself: it passes its window to the host, and cells appear only if
// the host calls the default painter. The notification afterwards is sent directly, not posted.
TEST_F(GridWindow, PaintGoesThroughTheHostAndIsFollowedBy1328) {
    GridHost host;
    host.create();
    const auto paints = host.calls_of(GRIDCB_PAINT);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(reinterpret_cast<HWND>(paints.back().lparam), host.grid);
    EXPECT_FALSE(host.notes_of(GRIDN_PAINTED).empty());
    EXPECT_FALSE(host.notes_of(GRIDN_PAINTED).back().posted);
    // A host that does not call the default painter gets no cell drawn.
    host.call_painter = false;
    host.texts[{1, 1}] = "zz";
    host.clear_logs();
    InvalidateRect(host.grid, nullptr, FALSE);
    host.pump();
    EXPECT_EQ(host.calls_of(GRIDCB_PAINT).size(), 1u);
    EXPECT_TRUE(host.calls_of(GRIDCB_EMPTYTEXT).empty());
    EXPECT_FALSE(winsys::drew_text(host.grid, "zz"));
}

}  // namespace
