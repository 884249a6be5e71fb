// The driver's pictures: the cache, the reader table and its candidate
// search, the system-colour key, the built-in readers, and drawing, checked
// by pixel probes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/libscreen.h"
#include "foundation/objsearch.h"
#include "mswin/mwcolors.h"
#include "mswin/mwgif.h"
#include "mswin/mwpicture.h"
#include "pi/piattrs.h"
#include "platform/littleendian.h"
#include "sm_lib.h"
#include "support/mswin_harness.h"
#include "support/newlibrary.h"
#include "support/picture_files.h"
#include "support/png_files.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

using rw_test::BmpShape;
using rw_test::GifFile;

// Palette entry i of a test bitmap, as bmp_bytes writes it.
COLORREF bmp_colour(int i) { return RGB((i * 10) & 0xff, (i * 20) & 0xff, (i * 40) & 0xff); }
// The colour a pixel probe expects for entry i of the test GIF's global colour table, built from
// components 0, 1 and 2 as red, green and blue.
COLORREF gif_colour(int i) {
    return RGB(rw_test::global_colour(i, 0), rw_test::global_colour(i, 1), rw_test::global_colour(i, 2));
}

// Tests of the cache and the readers share state that outlives one test, so the fixture resets the
// simulated window system before a test and the reader table after it. The temporary directory is
// a member: it exists before SetUp runs and is still there during TearDown, and it gives a test
// its own file paths and so its own cache names.
class PictureCache : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // Some tests register readers of their own, for "jpg" and "xyz". Left in the table, they would
    // be asked for pictures in the tests that follow and change which reader answers first.
    void TearDown() override { mw_picture_readers_reset(); }
    ost_test::TempDir dir;
};

// Follows the reference count of a record through two loads under key 0 and one under key 1, by
// the number of records in the cache.
TEST_F(PictureCache, OneRecordPerNameAndKey) {
    dir.write("logo.bmp", rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}}));
    const std::string name = dir.file("logo");
    // The counts below are compared as differences from this one, so records held from elsewhere
    // do not disturb the test.
    const int before = mw_picture_cache_count();
    PictureRecord* first = mw_picture_load(name.c_str(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mw_picture_load(name.c_str(), 0), first);
    EXPECT_EQ(first->references, 2);
    int width = 0, height = 0;
    mw_picture_size(first, &width, &height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // The second argument belongs to the cache key: the same file loaded with 1 gets a second
    // record, hence before + 2 instead of another reference on the first.
    PictureRecord* mapped = mw_picture_load(name.c_str(), 1);
    EXPECT_NE(mapped, first);
    EXPECT_EQ(mw_picture_cache_count(), before + 2);
    mw_picture_release(mapped, nullptr);
    // The first record had two references, so this release leaves it in the cache with one; the
    // release after the next check drops the last reference and removes it.
    mw_picture_release(first, nullptr);
    EXPECT_EQ(mw_picture_cache_count(), before + 1);
    mw_picture_release(first, nullptr);
    EXPECT_EQ(mw_picture_cache_count(), before);
    // A failed load must leave no empty record behind, which the unchanged count shows.
    EXPECT_EQ(mw_picture_load(dir.file("missing").c_str(), 0), nullptr);
    EXPECT_EQ(mw_picture_cache_count(), before);
}

// The paths offered to the reader below, in order. A reader is a plain function without a context
// argument, so the list has to be global, and a test clears it before use.
std::vector<std::string> g_jpeg_asked;
// Declines whatever it is offered: null sends the search on to the next reader, while the recorded
// path shows that this one had its turn.
HGLOBAL recording_jpeg_reader(const char* path) {
    g_jpeg_asked.emplace_back(path);
    return nullptr;
}

// The picture named in the display attributes is loaded with a counted reference, which the caller
// gives back. It comes under the key without system colours.
TEST_F(PictureCache, WidgetPictureByItsAttribute) {
    const std::string path = dir.write("w.bmp", rw_test::bmp_bytes({5, 2, 1, 40, 0, -1, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}}));
    PiDisplayAttrs* attrs = pi_attrs_new();
    ASSERT_NE(attrs, nullptr);
    // Fresh attributes hold no picture text, and that gives null and not an error.
    EXPECT_EQ(wc_widget_picture(attrs), nullptr);
    pi_attrs_set_text(&attrs->picture, path.c_str());
    PictureRecord* p = wc_widget_picture(attrs);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 5);
    EXPECT_FALSE(p->system_colours);
    mw_picture_release(p, nullptr);
    pi_attrs_free(attrs);
}

// The extension sets which reader is asked first, but the contents decide which one succeeds. The
// cases therefore give files names that do not match their bytes, and count how often the JPEG
// reader was asked.
TEST_F(PictureCache, ExtensionChoosesTheFirstReader) {
    // Registered as "jpg" although the first case's file ends in ".jpeg": the search has to treat
    // both spellings as the same kind for that case to count 1.
    ASSERT_TRUE(mw_picture_reader_register(recording_jpeg_reader, "jpg"));
    const std::vector<uint8_t> bmp = rw_test::bmp_bytes({2, 2, 1, 40, 0, -1, {1, 0, 0, 1}});
    const std::vector<uint8_t> gif = GifFile(2, 2, 2).pixels(0, 0, 2, 2, 2, {0, 1, 1, 0}).end();
    struct Case {
        const char* what;
        const char* file;
        std::vector<uint8_t> bytes;
        bool want_picture;
        int want_jpeg_asked;   // how often the JPEG reader was asked (the picture is found on the first path)
    };
    const Case cases[] = {
        {"a .jpeg name asks the JPEG reader first", "a.jpeg", bmp, true, 1},
        {"a .png name goes through the table in order: the GIF reader wins before the JPEG one", "b.png", gif, true,
         0},
        {"a .png name nobody reads is offered to every reader", "c.png", {'x', 'y'}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list is global, so without clearing it the third case would also count the question
        // asked in the first.
        g_jpeg_asked.clear();
        const std::string path = dir.write(c.file, c.bytes);
        PictureRecord* p = mw_picture_load(path.c_str(), 0);
        EXPECT_EQ(p != nullptr, c.want_picture);
        EXPECT_EQ(static_cast<int>(g_jpeg_asked.size()), c.want_jpeg_asked);
        if (!g_jpeg_asked.empty()) {
            EXPECT_EQ(g_jpeg_asked.front(), path);
        }
        // In the last case p is null, so this also relies on the release accepting a null record.
        mw_picture_release(p, nullptr);
    }
}

// The name is given without its extension, and the search completes it to "anim.gif". The size
// expected is the 5 by 4 logical screen, although both frames are 2 by 2.
TEST_F(PictureCache, NameWithoutExtensionFindsTheGif) {
    dir.write("anim.gif", GifFile(5, 4, 2).loops(2).pixels(0, 0, 2, 2, 2, {0, 1, 1, 0}).pixels(1, 1, 2, 2, 2, {1, 1, 1, 1}).end());
    PictureRecord* p = mw_picture_load(dir.file("anim").c_str(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->frame_count, 2);
    EXPECT_EQ(p->loop_count, 2);
    EXPECT_EQ(p->width, 5);
    EXPECT_EQ(p->height, 4);
    mw_picture_release(p, nullptr);
}

// The files the reader below was given, so that a test can look at a path after the load has
// ended.
std::vector<std::string> g_member_paths;
// Records the path, then reads the file as a GIF. Unlike the recording JPEG reader it can succeed,
// so the load completes with a real picture.
HGLOBAL recording_gif_reader(const char* path) {
    g_member_paths.emplace_back(path);
    return mw_gif_read(path);
}

// A reader takes a file path, so a library member has to be copied out to a file first. The test
// checks that the reader got such a copy and that the copy is gone once the load returns.
TEST_F(PictureCache, LibraryMemberIsReadFromATemporaryFile) {
    const int library = ost_test::open_new_library(dir.file("pics.lib"));
    ASSERT_GT(library, 0);
    const std::string source = dir.write("source.bin", GifFile(3, 2, 2).pixels(0, 0, 3, 2, 2, {0, 1, 0, 1, 0, 1}).end());
    // The member's name carries the extension "xyz", which the reader registered next brings into
    // the search; "libpic" alone is then completed to "libpic.xyz".
    ASSERT_EQ(lib_member_import_file(library, "libpic.xyz", source.c_str(), -1), 0);
    ASSERT_TRUE(mw_picture_reader_register(recording_gif_reader, "xyz"));
    g_member_paths.clear();
    PictureRecord* p = mw_picture_load("libpic", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 3);
    // One read for the whole load; a second entry would mean that the member was offered more than
    // once.
    ASSERT_EQ(g_member_paths.size(), 1u);
    EXPECT_NE(g_member_paths[0], source);
    // Opening the recorded path must fail, since the temporary file is deleted after reading. The
    // picture stays usable because its record holds the data in memory.
    FILE* gone = std::fopen(g_member_paths[0].c_str(), "rb");
    EXPECT_EQ(gone, nullptr);
    if (gone != nullptr) std::fclose(gone);
    mw_picture_release(p, nullptr);
    sm_l_close(library);
}

TEST_F(PictureCache, BareNameFindsTheGifOnTheSearchPath) {
    dir.write("pathpic.gif", GifFile(3, 1, 2).pixels(0, 0, 3, 1, 2, {0, 1, 0}).end());
    // Static, because a lambda without captures can name a static local but not an automatic one,
    // and because the pointer it returns must stay valid while the search uses it.
    static std::string path;
    path = dir.file("");
    const auto saved = kv_search_hooks().init_search_path;
    kv_search_hooks().init_search_path = [] { return path.c_str(); };
    PictureRecord* p = mw_picture_load("pathpic", 0);
    // Put back before the first assertion on the result: a failing ASSERT leaves the test at once,
    // and the hook would then keep pointing at this test's directory.
    kv_search_hooks().init_search_path = saved;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 3);
    mw_picture_release(p, nullptr);
}

TEST_F(PictureCache, BitmapResourceComesFirst) {
    std::vector<uint8_t> file = rw_test::bmp_bytes({4, 1, 1, 40, 0, -1, {0, 1, 0, 1}});
    // A bitmap resource is stored without the 14-byte file header, so the packed form starts at
    // the bitmap information header.
    const std::vector<uint8_t> packed(file.begin() + 14, file.end());
    ASSERT_TRUE(winsys_resource_add(nullptr, RT_BITMAP, "resbmp", packed.data(), packed.size()));
    PictureRecord* p = mw_picture_load("resbmp", 0);
    ASSERT_NE(p, nullptr);
    // Under key 0 the record refers to the resource itself; with key 1 below the colours have to
    // be changed, which needs a copy.
    EXPECT_TRUE(p->from_resource);
    EXPECT_EQ(p->width, 4);
    mw_picture_release(p, nullptr);
    // With the system-colour key the resource's bytes are copied.
    p = mw_picture_load("resbmp", 1);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->from_resource);
    mw_picture_release(p, nullptr);
    // A resource whose header promises more rows than it holds is no picture.
    std::vector<uint8_t> short_rows = packed;
    // Byte 8 is the low byte of the header's height. The height goes from 1 to 200, so the rows
    // would need 200 times 4 bytes while the resource holds just one row of 4.
    short_rows[8] = 200;
    ASSERT_TRUE(winsys_resource_add(nullptr, RT_BITMAP, "tall", short_rows.data(), short_rows.size()));
    EXPECT_EQ(mw_picture_load("tall", 0), nullptr);
}

// Where a name is looked for, each place holding a picture of its own width:
// resources of the program's module, then of any other loaded module; then a
// library member of that name; then the name along the search path; a bare
// name with each reader's extension, as a member before as a file.
TEST_F(PictureCache, EveryPlaceIsSearchedInItsOrder) {
    // A second module handle is needed to hold resources outside the program's own module, for
    // which the null handle stands below.
    HMODULE other = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(other, nullptr);
    const int library = ost_test::open_new_library(dir.file("pics.lib"));
    ASSERT_GT(library, 0);
    // Static for the hook's lambda, which captures nothing, as in the search path test above.
    static std::string search;
    search = dir.file("path");
    std::filesystem::create_directory(search);
    const auto saved = kv_search_hooks().init_search_path;
    kv_search_hooks().init_search_path = [] { return search.c_str(); };
    // A bitmap one pixel high whose width tells where it was found: 1 for the program's resources,
    // 2 for the other module's, 3 for a library member, 4 for a file. The bare-name cases use a
    // GIF of 5 and a bitmap of 6.
    auto bmp = [](int width) { return rw_test::bmp_bytes({width, 1, 8, 40, 0, -1, std::vector<int>(width, 1)}); };
    auto resource = [&](HMODULE module, const char* name, int width) {
        const std::vector<uint8_t> file = bmp(width);
        const std::vector<uint8_t> packed(file.begin() + 14, file.end());
        ASSERT_TRUE(winsys_resource_add(module, RT_BITMAP, name, packed.data(), packed.size()));
    };
    // The bytes go through "member.bin", which is rewritten for the next member. It lies in the
    // directory above the search path, so the search does not meet it as a file.
    auto member = [&](const char* name, const std::vector<uint8_t>& bytes) {
        const std::string source = dir.write("member.bin", bytes);
        ASSERT_EQ(lib_member_import_file(library, name, source.c_str(), -1), 0);
    };
    // Writes into the "path" subdirectory, which is what the hook returns as the search path.
    auto on_path = [&](const char* name, const std::vector<uint8_t>& bytes) { dir.write(std::string("path/") + name, bytes); };
    const std::vector<uint8_t> gif5 = GifFile(5, 1, 2).pixels(0, 0, 5, 1, 2, {0, 1, 0, 1, 0}).end();
    struct Case {
        const char* what;
        const char* name;
        std::function<void()> place;
        int want_width;   // 0: nothing found
    };
    // Nothing placed by one case is taken away before the next, so the cases use different names;
    // a name used twice could be found where an earlier case had put it.
    const Case cases[] = {
        {"a resource of the program", "inmain", [&] { resource(nullptr, "inmain", 1); }, 1},
        {"a resource of another loaded module", "inother", [&] { resource(other, "inother", 2); }, 2},
        {"the program's module before the other", "inboth",
         [&] {
             // The other module's resource is added first, so the program's one wins by its module
             // and not by being the earlier of the two.
             resource(other, "inboth", 2);
             resource(nullptr, "inboth", 1);
         },
         1},
        {"a resource before a file", "res.bmp",
         [&] {
             resource(other, "res.bmp", 2);
             on_path("res.bmp", bmp(4));
         },
         2},
        {"a library member before a file", "mem.bmp",
         [&] {
             member("mem.bmp", bmp(3));
             on_path("mem.bmp", bmp(4));
         },
         3},
        {"a file along the search path", "far.bmp", [&] { on_path("far.bmp", bmp(4)); }, 4},
        {"a bare name as a member with an extension", "bare1", [&] { member("bare1.gif", gif5); }, 5},
        {"a bare name as a file with an extension", "bare2", [&] { on_path("bare2.bmp", bmp(6)); }, 6},
        {"a bare name's member before its file", "bare3",
         [&] {
             member("bare3.gif", gif5);
             on_path("bare3.bmp", bmp(6));
         },
         5},
        {"nowhere", "nowhere", [] {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Placed just before its own load. A fatal assertion inside one of the helper lambdas
        // leaves only that lambda, so the loop goes on and the hook is still put back at the end.
        c.place();
        PictureRecord* p = mw_picture_load(c.name, 0);
        // A null record counts as width 0, so that "nowhere" can be compared in the same way as
        // the places that hold a picture.
        EXPECT_EQ(p != nullptr ? p->width : 0, c.want_width);
        mw_picture_release(p, nullptr);
    }
    kv_search_hooks().init_search_path = saved;
    sm_l_close(library);
}

// A cursor named by the application comes from the program's resources, else
// from any other loaded module, as pictures and icons do.
TEST_F(PictureCache, ACursorIsFoundInAnyLoadedModule) {
    HMODULE other = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(other, nullptr);
    // A cursor group header of three 16-bit little-endian words: reserved 0, type 2 for cursors,
    // and a count of 0 images. The lookup by name is what is tested here, not the shape of the
    // cursor.
    const uint8_t group[] = {0, 0, 2, 0, 0, 0};
    ASSERT_TRUE(winsys_resource_add(other, RT_GROUP_CURSOR, "pointer_elsewhere", group, sizeof group));
    // Both ways of getting a cursor by name must reach the other module's resources; the name that
    // is in no module gives null.
    EXPECT_NE(wc_cursor_load("pointer_elsewhere"), nullptr);
    EXPECT_NE(wc_cursor_by_name("pointer_elsewhere"), nullptr);
    EXPECT_EQ(wc_cursor_load("pointer_nowhere"), nullptr);
    FreeLibrary(other);
}

// Loads one file under both keys and compares the colour tables. Key 1 replaces four greys by the
// button colours of the system, and the plain record must keep the file's own greys.
TEST_F(PictureCache, SystemColourKeyMapsTheButtonColours) {
    std::vector<uint8_t> bytes = rw_test::bmp_bytes({2, 2, 8, 40, 0, -1, {0, 1, 2, 3}});
    const uint8_t greys[4] = {0, 128, 192, 255};
    // The table starts at 54, after the 14-byte file header and the 40-byte information header.
    // Entries are 4 bytes, and setting the first three to one value makes a grey; entry 2, for
    // example, is at 62 and becomes 192, 192, 192.
    for (size_t i = 0; i < 4; ++i) std::memset(&bytes[54 + i * 4], greys[i], 3);
    const std::string path = dir.write("button.bmp", bytes);
    PictureRecord* plain = mw_picture_load(path.c_str(), 0);
    PictureRecord* mapped = mw_picture_load(path.c_str(), 1);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(mapped, nullptr);
    // In the order of the greys above: 0 becomes the button text, 128 its shadow, 192 its face and
    // 255 its highlight.
    const int want[4] = {COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT};
    const uint8_t* m = mw_picture_lock(mapped, nullptr);
    const uint8_t* q = mw_picture_lock(plain, nullptr);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The locked memory begins at the information header, without the file header, so the
        // table is at 40 here and not at 54. An entry is stored blue, green, red, hence the
        // reversed indices in the comparison.
        const uint8_t* e = m + 40 + i * 4;
        EXPECT_EQ(RGB(e[2], e[1], e[0]), GetSysColor(want[i]));
        EXPECT_EQ(q[40 + i * 4], greys[i]);
    }
    // A lock is ended before the reference is released, since the pointer is valid only while the
    // record holds its memory.
    mw_picture_unlock(plain);
    mw_picture_unlock(mapped);
    mw_picture_release(plain, nullptr);
    mw_picture_release(mapped, nullptr);
}

TEST_F(PictureCache, PngBecomesABottomUpBitmap) {
    // Four pixels with alpha 255, 0, 128 and 255. The expected rows hold their colours unchanged,
    // so alpha is dropped and not blended: 40, 50, 60 with alpha 0 still comes out as 60, 50, 40.
    const uint8_t rgba[16] = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 100, 110, 120, 255};
    rw_test::write_png(dir.file("p.png"), PNG_FORMAT_RGBA, 2, 2, rgba);
    HGLOBAL block = mw_png_read(dir.file("p.png").c_str());
    ASSERT_NE(block, nullptr);
    const auto* d = static_cast<const uint8_t*>(GlobalLock(block));
    EXPECT_EQ(le_get_u32(d, 0), 40u);
    EXPECT_EQ(le_get_u16(d, 14), 24);
    // Rows of 6 bytes padded to 8; the file's first row is the last.
    const uint8_t want[16] = {90, 80, 70, 120, 110, 100, 0, 0, 30, 20, 10, 60, 50, 40, 0, 0};
    EXPECT_EQ(std::memcmp(d + 40, want, 16), 0);
    // 40 bytes of header and two rows of 8; a bitmap of 24 bits has no colour table between them.
    EXPECT_EQ(GlobalSize(block), 56u);
    // The reader hands over a global block that belongs to the caller, so the test unlocks and
    // frees it itself; no cache record is involved.
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(PictureCache, DamagedBitmapsGiveNoPicture) {
    // One damage to a good file: the offset, counted from the start of the file header, and the
    // 32-bit value written there.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"file size beyond the file", 2, 4000},
        {"file size short of the rows", 2, 60},
        {"header size unknown", 14, 41},
        {"width 0", 18, 0},
        {"bit count 3", 28, 3 | (1u << 16)},   // planes 1, bits 3
        {"colours used above the depth's", 46, 300},
        {"rows beyond the file", 10, 200},
    };
    const std::vector<uint8_t> good = rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}});
    // The undamaged file must load first; otherwise a null below could come from the base file and
    // not from the changed bytes.
    ASSERT_NE(mw_bmp_read(dir.write("good.bmp", good).c_str()), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so damages do not add up.
        std::vector<uint8_t> bytes = good;
        // Writes the value with its low byte first: 4000, which is 0x0FA0, at offset 2 becomes A0
        // 0F 00 00 in bytes 2 to 5.
        for (int b = 0; b < 4; ++b) bytes[c.at + static_cast<size_t>(b)] = static_cast<uint8_t>(c.value >> (8 * b));
        EXPECT_EQ(mw_bmp_read(dir.write("bad.bmp", bytes).c_str()), nullptr);
    }
}

TEST_F(PictureCache, DrawStretchesOverTheRectangle) {
    const std::string path = dir.write("two.bmp", rw_test::bmp_bytes({2, 2, 8, 40, 0, -1, {1, 2, 3, 4}}));
    PictureRecord* p = mw_picture_load(path.c_str(), 0);
    ASSERT_NE(p, nullptr);
    HDC canvas = winsys_canvas(4, 4);
    const RECT r{0, 0, 4, 4};
    wc_picture_draw(canvas, nullptr, &r, p);
    // Each source pixel covers a block of 2 by 2. The pixel values are given top row first, so 1
    // and 2 fill the upper half and 3 and 4 the lower one; a picture drawn upside down would swap
    // the halves.
    const int want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(canvas, x, y), bmp_colour(want[y][x])) << x << "," << y;
    }
    mw_picture_release(p, nullptr);
}

TEST_F(PictureCache, TransparentFrameLeavesTheBackground) {
    const COLORREF background = RGB(10, 200, 30);
    // The control block names colour 1 as transparent. The pixels are 2 and 1, so the left one is
    // drawn and the right one must let the canvas through.
    const std::string path = dir.write("t.gif", GifFile(2, 1, 4).control(10, 1).pixels(0, 0, 2, 1, 2, {2, 1}).end());
    PictureRecord* p = mw_picture_load(path.c_str(), 0);
    ASSERT_NE(p, nullptr);
    HDC canvas = winsys_canvas(2, 1, background);
    const RECT r{0, 0, 2, 1};
    wc_picture_draw(canvas, nullptr, &r, p);
    EXPECT_EQ(GetPixel(canvas, 0, 0), gif_colour(2));
    EXPECT_EQ(GetPixel(canvas, 1, 0), background);
    // The colour table is as it was.
    const uint8_t* m = mw_picture_lock(p, nullptr);
    // The frame's information header starts 32 bytes into the locked memory and takes 40. Entry 1
    // begins 4 bytes after that, and its red is byte 2 of the entry. This is the transparent
    // colour's entry, the one drawing might have altered.
    EXPECT_EQ(m[32 + 40 + 4 + 2], rw_test::global_colour(1, 0));
    mw_picture_unlock(p);
    mw_picture_release(p, nullptr);
}

TEST_F(PictureCache, FramePlacedByItsLeftAndTopScaled) {
    const COLORREF background = RGB(1, 2, 3);
    // A frame of 2 by 2 at 2,2 on a logical screen of 4 by 4. Drawn over 8 by 8 everything
    // doubles: the frame starts at 4,4 and covers 4 by 4, and the rest of the screen is left
    // unpainted.
    const std::string path = dir.write("f.gif", GifFile(4, 4, 4).pixels(2, 2, 2, 2, 2, {2, 2, 2, 2}).end());
    PictureRecord* p = mw_picture_load(path.c_str(), 0);
    ASSERT_NE(p, nullptr);
    HDC canvas = winsys_canvas(8, 8, background);
    const RECT r{0, 0, 8, 8};
    wc_picture_draw(canvas, nullptr, &r, p);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(GetPixel(canvas, x, y), x >= 4 && y >= 4 ? gif_colour(2) : background) << x << "," << y;
        }
    }
    mw_picture_release(p, nullptr);
}

// A bitmap of that size in one colour.
HBITMAP solid_bitmap(HDC like, int width, int height, COLORREF colour) {
    HDC dc = CreateCompatibleDC(like);
    // Made compatible with the given device context and not with the new memory one, which starts
    // with a monochrome bitmap and would give a bitmap without colours.
    HBITMAP b = CreateCompatibleBitmap(like, width, height);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT r{0, 0, width, height};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // The bitmap must leave this device context before use, because a bitmap can be selected into
    // only one at a time. The caller owns it and deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

TEST_F(PictureCache, BlitCentredAndTiled) {
    const COLORREF ink = RGB(200, 10, 10), paper = RGB(0, 0, 0);
    struct Case {
        const char* what;
        int size;
        bool centred;
        POINT inside[2];
        POINT outside[2];
    };
    // The bitmap is 10 by 10. In 100 it starts at (100 - 10) / 2 = 45 and ends at 54. In 6 the
    // same sum gives -2, which is clamped to 0, so the top-left part shows. Over 25 it takes three
    // tiles each way, the last cut to 5.
    const Case cases[] = {
        {"centred in 100", 100, true, {{45, 45}, {54, 54}}, {{44, 44}, {55, 55}}},
        {"centred in 6, clamped at the top-left", 6, true, {{0, 0}, {5, 5}}, {{0, 0}, {0, 0}}},
        {"tiled over 25", 25, false, {{0, 0}, {24, 24}}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC canvas = winsys_canvas(c.size, c.size, paper);
        HBITMAP b = solid_bitmap(canvas, 10, 10, ink);
        const RECT r{0, 0, c.size, c.size};
        wc_bitmap_blit(b, nullptr, &r, canvas, c.centred);
        for (const POINT& p : c.inside) EXPECT_EQ(GetPixel(canvas, p.x, p.y), ink) << p.x << "," << p.y;
        // In the other two cases the bitmap covers the whole canvas, so there is no outside and
        // their outside points are just fillers.
        if (c.size == 100) {
            for (const POINT& p : c.outside) EXPECT_EQ(GetPixel(canvas, p.x, p.y), paper) << p.x << "," << p.y;
        }
        if (!c.centred) {
            // The corner probes alone would miss a gap between tiles, so all 625 pixels are
            // counted.
            int covered = 0;
            for (int y = 0; y < c.size; ++y) {
                for (int x = 0; x < c.size; ++x) covered += GetPixel(canvas, x, y) == ink ? 1 : 0;
            }
            EXPECT_EQ(covered, c.size * c.size);
        }
        DeleteObject(b);
    }
}

// Asked for 0 by 0, the function uses the picture's own size. It needs the started driver, so this
// test sets that up itself instead of using the fixture.
TEST(PictureCacheBitmap, OwnSizeWhenAskedForNone) {
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
    ost_test::TempDir dir;
    const std::string path = dir.write("own.bmp", rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}}));
    const int before = mw_picture_cache_count();
    HBITMAP b = wc_picture_to_bitmap(path.c_str(), 0, 0);
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(b, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    // The picture's record was released again inside the call; the bitmap is independent of the
    // cache and is the caller's to delete.
    EXPECT_EQ(mw_picture_cache_count(), before);
    DeleteObject(b);
    EXPECT_EQ(wc_picture_to_bitmap(dir.file("none.bmp").c_str(), 0, 0), nullptr);
    mswin_test_forget();
}

}  // namespace

namespace {

// The frames a window's animation shows, sampled every 10 ms of the virtual clock.
std::vector<int> frames_shown(PictureRecord* p, HWND window, DWORD for_ms) {
    std::vector<int> shown;
    for (DWORD t = 0; t < for_ms; t += 10) {
        const PictureAnimation* a = mw_picture_animation(p, window);
        // -1 stands for a window without an animation, so a missing one shows up in the result
        // instead of being read through a null pointer.
        const int frame = a != nullptr ? a->frame : -1;
        // Only changes are kept, so a frame shown for 200 ms appears once, although it is sampled
        // about twenty times.
        if (shown.empty() || shown.back() != frame) shown.push_back(frame);
        winsys::advance(10);
    }
    return shown;
}

TEST_F(PictureCache, AnimationRunsItsLoopsThenStopsOnTheLastFrame) {
    const std::string path = dir.write("three.gif", GifFile(2, 1, 4)
                                                        .loops(2)
                                                        .control(10)
                                                        .pixels(0, 0, 2, 1, 2, {0, 0})
                                                        .control(20)
                                                        .pixels(0, 0, 2, 1, 2, {1, 1})
                                                        .control(10)
                                                        .pixels(0, 0, 2, 1, 2, {2, 2})
                                                        .end());
    PictureRecord* p = mw_picture_load(path.c_str(), 0);
    ASSERT_NE(p, nullptr);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // From here the window's timer advances the frames, driven by the virtual clock and not by
    // real time.
    mw_picture_animate(p, window);
    // Frames of 100, 200 and 100 ms, three times; then the last frame stays.
    const DWORD start = winsys::clock();
    // One pass takes 100 + 200 + 100 = 400 ms. A loop count of 2 means two repeats after the first
    // pass, so the animation ends at 1200 ms, and 1500 leaves time to see that it stays stopped.
    const std::vector<int> shown = frames_shown(p, window, 1500);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    const PictureAnimation* a = mw_picture_animation(p, window);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->timer_running);
    EXPECT_EQ(a->loops_done, 2);
    EXPECT_GE(winsys::clock() - start, 1200u);
    // The locked memory is the frame the window shows.
    const uint8_t* frame = mw_picture_lock(p, window);
    EXPECT_EQ(frame[32 + 40 + 16 * 4], 0x22);   // the last frame's bits (after 16 entries): two pixels of colour 2
    mw_picture_unlock(p);
    mw_picture_release(p, window);
    DestroyWindow(window);
}

TEST_F(PictureCache, ReleasedForItsWindowTheTimerStops) {
    const std::string path = dir.write("two.gif", GifFile(2, 1, 4)
                                                      .pixels(0, 0, 2, 1, 2, {0, 0})
                                                      .pixels(0, 0, 2, 1, 2, {1, 1})
                                                      .end());
    PictureRecord* p = mw_picture_load(path.c_str(), 0);
    // The second load adds a reference to the same record. It keeps the record alive after the
    // release for the window, so p can still be looked up and its count read.
    PictureRecord* again = mw_picture_load(path.c_str(), 0);
    ASSERT_EQ(p, again);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
    mw_picture_animate(p, window);
    // The frames carry no delay of their own, yet 150 ms must be enough to reach the second one
    // and not enough to leave it.
    winsys::advance(150);
    EXPECT_EQ(mw_picture_animation(p, window)->frame, 1);
    mw_picture_release(p, window);
    EXPECT_EQ(mw_picture_animation(p, window), nullptr);
    // No timer is left to tick for the window: the clock runs on untouched.
    winsys::advance(1000);
    EXPECT_EQ(p->references, 1);
    mw_picture_release(p, nullptr);
    DestroyWindow(window);
}

}  // namespace

namespace {

// The colour-table entries of a bitmap header: the header's count when it
// gives one, else the full table of its depth; none above 8 bits.
TEST(PictureColours, TheTableEntriesOfABitmapHeader) {
    struct Case {
        int bits;
        uint32_t used;
        int want;
    };
    const Case cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 20, 20}, {4, 3, 3}, {24, 0, 0}, {32, 0, 0}};
    for (const Case& c : cases) {
        // Bits and count in one number: 8 bits with 20 colours used is traced as 8020.
        SCOPED_TRACE(c.bits * 1000 + static_cast<int>(c.used));
        std::vector<uint8_t> header(40, 0);
        // Fills the information header by its byte offsets: size at 0, width at 4, height at 8,
        // planes at 12, bits per pixel at 14 and colours used at 32.
        le_put_u32(header.data(), 0, 40);
        le_put_u32(header.data(), 4, 2);
        le_put_u32(header.data(), 8, 2);
        le_put_u16(header.data(), 12, 1);
        le_put_u16(header.data(), 14, static_cast<uint16_t>(c.bits));
        le_put_u32(header.data(), 32, c.used);
        EXPECT_EQ(mw_picture_colour_count(header.data()), c.want);
    }
}

// Every load starts from cleared GIF results: a bitmap loaded after an
// animated GIF is a still picture of its own size.
TEST_F(PictureCache, ABitmapLoadedAfterAnAnimatedGifIsStill) {
    dir.write("anim.gif", GifFile(6, 5, 2).loops(2).pixels(0, 0, 2, 1, 2, {1, 0}).pixels(0, 0, 2, 1, 2, {0, 1}).end());
    dir.write("still.bmp", rw_test::bmp_bytes({3, 2, 8, 40, 0, -1, {1, 2, 3, 4, 5, 6}}));
    PictureRecord* anim = mw_picture_load(dir.file("anim.gif").c_str(), 0);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frame_count, 2);
    EXPECT_EQ(anim->loop_count, 2);
    int width = 0, height = 0;
    mw_picture_size(anim, &width, &height);
    EXPECT_EQ(width, 6);   // the logical screen, not the frame
    EXPECT_EQ(height, 5);
    // Loaded while the GIF's record is still held. If the GIF reader's results carried over, this
    // bitmap would get 2 frames, a loop count of 2 and the size 6 by 5.
    PictureRecord* still = mw_picture_load(dir.file("still.bmp").c_str(), 0);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->frame_count, 1);
    EXPECT_EQ(still->loop_count, 0);
    mw_picture_size(still, &width, &height);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    mw_picture_release(still, nullptr);
    mw_picture_release(anim, nullptr);
    // A picture that cannot be had renders to no bitmap.
    EXPECT_EQ(wc_picture_to_bitmap(dir.file("none.gif").c_str(), 0, 0), nullptr);
}

}  // namespace

namespace {

// Each frame shown repaints its window; a transparent frame repaints the
// window's place in its parent too, so the parent's background shows
// through the transparent pixels.
TEST_F(PictureCache, ATransparentFrameRepaintsItsPlaceInTheParent) {
    struct Case {
        const char* what;
        int transparent;   // -1: none
        bool want_parent;
    };
    const Case cases[] = {{"an opaque frame", -1, false}, {"a transparent frame", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives "t0.gif" for the opaque case and "t1.gif" for the transparent one. The cache goes
        // by name, so the two cases must not share a file name.
        const std::string path = dir.write(std::string("t") + std::to_string(c.transparent + 1) + ".gif",
                                           GifFile(2, 1, 4)
                                               .control(10, c.transparent)
                                               .pixels(0, 0, 2, 1, 2, {0, 1})
                                               .control(10, c.transparent)
                                               .pixels(0, 0, 2, 1, 2, {1, 0})
                                               .end());
        PictureRecord* p = mw_picture_load(path.c_str(), 0);
        ASSERT_NE(p, nullptr);
        HWND parent = CreateWindowExA(0, "STATIC", "", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        HWND child = CreateWindowExA(0, "STATIC", "", WS_VISIBLE | WS_CHILD, 10, 20, 30, 30, parent, nullptr, nullptr,
                                     nullptr);
        ASSERT_NE(child, nullptr);
        // Lets the windows' first paints run off before the animation starts; the second run does
        // the same for the paints caused by starting it. After the log is cleared, what is counted
        // comes from the frame change alone.
        winsys::run_until_idle();
        mw_picture_animate(p, child);
        winsys::run_until_idle();
        winsys::spy_clear();
        winsys::advance(100);  // the second frame's turn
        ASSERT_EQ(mw_picture_animation(p, child)->frame, 1);
        // Counts the paint messages the spy logged for one window since the log was last cleared.
        auto painted = [](HWND window) {
            int count = 0;
            for (const winsys::SpyEntry& e : winsys::spy(window))
                if (e.message == WM_PAINT) ++count;
            return count;
        };
        EXPECT_GT(painted(child), 0);
        EXPECT_EQ(painted(parent) > 0, c.want_parent);
        // Released while the child window still exists, so its timer is stopped first. Destroying
        // the parent then destroys the child with it.
        mw_picture_release(p, child);
        DestroyWindow(parent);
    }
}

}  // namespace
