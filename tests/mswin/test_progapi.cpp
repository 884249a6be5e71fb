// The Windows-only programming interface on a program run on the driver:
// windows behind the frame, screens and widgets, drawing functions, and
// mailing a JPEG picture of a window; the conversion of DIB rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "integration/mail.h"
#include "mswin/mwcontext.h"
#include "mswin/mwprogapi.h"
#include "pi/pimouse.h"
#include "pi/xifield.h"
#include "platform/littleendian.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_mail.h"
#include "sm_mswin.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

#include <jpeglib.h>

namespace {

// ---- DIB rows ---------------------------------------------------------------------------------

// A DIB header of width x height at the bit count, then the given table or masks.
// The colours-used word counts the table's entries (0 at more than 8 bits).
std::vector<uint8_t> dib_info(int width, int height, int bits, uint32_t compression,
                              const std::vector<uint8_t>& table) {
    // The 40 header bytes start at zero, so fields not set below read as zero, and the table
    // follows directly at offset 40.
    std::vector<uint8_t> info(40, 0);
    le_put_u32(info.data(), 0, 40);
    le_put_u32(info.data(), 4, static_cast<uint32_t>(width));
    le_put_u32(info.data(), 8, static_cast<uint32_t>(height));
    // Planes and bit count are 16-bit little-endian fields; their values fit the low byte, and the
    // high byte stays zero.
    info[12] = 1;
    info[14] = static_cast<uint8_t>(bits);
    le_put_u32(info.data(), 16, compression);
    // An entry takes four bytes, so the eight bytes of kTwoColours give a count of 2. A count of 0
    // would stand for the full table of the bit count.
    if (bits <= 8) le_put_u32(info.data(), 32, static_cast<uint32_t>(table.size() / 4));
    info.insert(info.end(), table.begin(), table.end());
    return info;
}

// One conversion with its expected result. The input rows run bottom to top with padding, while
// rgb runs top to bottom with three bytes a pixel and no padding.
struct DibCase {
    const char* what;
    int width, height, bits;
    uint32_t compression;
    std::vector<uint8_t> table;  // blue, green, red, 0 entries, or three masks
    std::vector<uint8_t> rows;   // bottom row first, padded to 4
    std::vector<uint8_t> rgb;    // top row first
};

// Three 32-bit masks in the order red, green, blue, the reverse of a colour table entry, which
// begins with blue. They take the table's place behind the header at compression 3.
std::vector<uint8_t> masks(uint32_t r, uint32_t g, uint32_t b) {
    std::vector<uint8_t> m(12, 0);
    le_put_u32(m.data(), 0, r);
    le_put_u32(m.data(), 4, g);
    le_put_u32(m.data(), 8, b);
    return m;
}

// Entry 1 has a different value in each channel, so a converter that swaps red and blue cannot
// pass.
const std::vector<uint8_t> kTwoColours{0, 0, 0, 0, 0x30, 0x20, 0x10, 0};  // black; red 0x10, green 0x20, blue 0x30

TEST(DibRows, EachBitCountGivesRedGreenBlueTopRowFirst) {
    // Sixteen entries of four bytes. Only entries 1 and 15 have a colour, so reading the two
    // halves of the byte 0xF1 in the wrong order changes the result.
    const std::vector<uint8_t> sixteen_colours = [] {
        std::vector<uint8_t> t(64, 0);
        t[4 * 15 + 2] = 200;  // entry 15: red 200
        t[4 * 1 + 0] = 7;     // entry 1: blue 7
        return t;
    }();
    // Pixels are taken from the high bits down: nine pixels at 1 bit need two bytes, and the ninth
    // is the top bit of the second, 0x80. 16-bit pixels are little-endian words: 0xFF, 0x7F is
    // 0x7FFF, with all three five-bit fields full, hence 255 each. 0x00, 0x04 is 0x0400, which
    // under the green mask 0x7E0 is 32 of 63; 32 * 255 / 63 is about 129.5, expected as 130.
    const DibCase cases[] = {
        // Two rows of one pixel: the bottom row (first in the data) is the output's last.
        {"1 bit", 1, 2, 1, 0, kTwoColours, {0x00, 0, 0, 0, 0x80, 0, 0, 0}, {0x10, 0x20, 0x30, 0, 0, 0}},
        {"1 bit, 9 wide", 9, 1, 1, 0, kTwoColours, {0x00, 0x80, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x20, 0x30}},
        {"4 bits", 2, 1, 4, 0, sixteen_colours, {0xF1, 0, 0, 0}, {200, 0, 0, 0, 0, 7}},
        {"8 bits", 1, 1, 8, 0, kTwoColours, {1, 0, 0, 0}, {0x10, 0x20, 0x30}},
        {"16 bits 5-5-5 white", 1, 1, 16, 0, {}, {0xFF, 0x7F, 0, 0}, {255, 255, 255}},
        {"16 bits 5-5-5 ones", 1, 1, 16, 0, {}, {0x21, 0x04, 0, 0}, {16, 16, 16}},
        {"16 bits 5-6-5 green 63", 1, 1, 16, 3, masks(0xF800, 0x7E0, 0x1F), {0xE0, 0x07, 0, 0}, {0, 255, 0}},
        {"16 bits 5-6-5 green 32", 1, 1, 16, 3, masks(0xF800, 0x7E0, 0x1F), {0x00, 0x04, 0, 0}, {0, 130, 0}},
        {"16 bits masks of 5-5-5", 1, 1, 16, 3, masks(0x7C00, 0x3E0, 0x1F), {0x00, 0x7C, 0, 0}, {255, 0, 0}},
        {"24 bits", 1, 2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}, {6, 5, 4, 3, 2, 1}},
        {"32 bits", 2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}, {3, 2, 1, 6, 5, 4}},
    };
    for (const DibCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A named local, because dib is given only the address of these bytes and they must last
        // through the conversion.
        const std::vector<uint8_t> info = dib_info(c.width, c.height, c.bits, c.compression, c.table);
        const MwDib dib{info.data(), info.size(), c.rows.data(), c.rows.size()};
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        // A failed conversion ends the whole test here, so the later cases do not run; the
        // mismatches below let the loop go on.
        ASSERT_TRUE(mw_dib_to_rgb_rows(dib, &width, &height, &rgb));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(rgb, c.rgb);
    }
}

TEST(DibRows, OtherBitCountsAndShortDataFail) {
    // 64 bytes are more than any 1 x 1 picture needs, so those cases can fail only because of
    // their header or table.
    const std::vector<uint8_t> rows(64, 0);
    // Here rows is the number of bytes the converter is told it has, not the data itself.
    struct Bad {
        const char* what;
        std::vector<uint8_t> info;
        size_t rows;
    };
    // A 4 x 4 picture at 24 bits has rows of 12 bytes, which need no padding, so 48 bytes in all;
    // 47 is one too few. At compression 3 the header must be followed by 12 bytes of masks, and
    // here nothing follows it. The last header has 20 of its 40 bytes.
    const Bad bad[] = {
        {"2 bits", dib_info(1, 1, 2, 0, kTwoColours), rows.size()},
        {"15 bits", dib_info(1, 1, 15, 0, {}), rows.size()},
        {"rows cut short", dib_info(4, 4, 24, 0, {}), 47},
        {"colour table cut short", [] {
             // With the count set to 0 an 8-bit table has 256 entries, 1024 bytes, but only the 8
             // bytes of kTwoColours are there.
             std::vector<uint8_t> info = dib_info(1, 1, 8, 0, kTwoColours);
             le_put_u32(info.data(), 32, 0);  // all 256 entries
             return info;
         }(),
         rows.size()},
        {"masks missing", dib_info(1, 1, 16, 3, {}), rows.size()},
        {"header cut short", std::vector<uint8_t>(20, 0), rows.size()},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const MwDib dib{b.info.data(), b.info.size(), rows.data(), b.rows};
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        EXPECT_FALSE(mw_dib_to_rgb_rows(dib, &width, &height, &rgb));
    }
}

// ---- JPEG files ------------------------------------------------------------------------------

struct Decoded {
    // A size of 0 x 0 is what decode_jpeg returns when the file cannot be opened, so tests check
    // the size before they index rgb.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Reads a whole JPEG file through libjpeg into red, green, blue rows, top row first and without
// padding, the same layout mw_dib_to_rgb_rows produces.
Decoded decode_jpeg(const std::string& path) {
    Decoded d;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return d;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The error manager has to be in place before the decompressor is created, since creating it
    // can already report errors. The standard manager exits the process on a fatal error, so no
    // error return is checked below.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Reading the header sets the default output colours, so this choice must come after it and
    // before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is settled only once decompression has started, so the buffer is sized here
    // and not after the header.
    d.width = static_cast<int>(info.output_width);
    d.height = static_cast<int>(info.output_height);
    d.rgb.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 3);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and gives the offset
    // of the next row. All rows must be read before jpeg_finish_decompress.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = d.rgb.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(d.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return d;
}

// Writes a two-coloured DIB, decodes the file again and compares one pixel from each half, then
// checks that a refused DIB leaves no file.
TEST(DibJpeg, AWrittenPictureDecodesToItsSizeAndColours) {
    ost_test::TempDir dir;
    // 16 x 16 at 24 bits: the bottom half red, the top half blue.
    const std::vector<uint8_t> info = dib_info(16, 16, 24, 0, {});
    // A row of 16 pixels is 48 bytes, already a multiple of 4, so the rows need no padding.
    std::vector<uint8_t> rows(16 * 16 * 3, 0);
    // Rows 0 to 7 are the bottom half, since a DIB starts with its bottom row. Byte 2 of a pixel
    // is red and byte 0 is blue.
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 16; ++x) rows[(y * 16 + x) * 3 + (y < 8 ? 2 : 0)] = 255;
    const MwDib dib{info.data(), info.size(), rows.data(), rows.size()};
    const std::string path = dir.file("p.jpg");
    ASSERT_EQ(mw_jpeg_write_dib(dib, 90, path.c_str()), 1);
    const Decoded d = decode_jpeg(path);
    ASSERT_EQ(d.width, 16);
    ASSERT_EQ(d.height, 16);
    // Column 8 of rows 2 and 13, both well away from the colour border between rows 7 and 8, where
    // compression mixes the halves. The tolerance of 24 allows for the remaining loss.
    const uint8_t* top = d.rgb.data() + (2 * 16 + 8) * 3;
    const uint8_t* bottom = d.rgb.data() + (13 * 16 + 8) * 3;
    EXPECT_NEAR(top[0], 0, 24);
    EXPECT_NEAR(top[2], 255, 24);
    EXPECT_NEAR(bottom[0], 255, 24);
    EXPECT_NEAR(bottom[2], 0, 24);

    // Two bits a pixel is a count the converter rejects, so the writer has to return 0.
    const std::vector<uint8_t> odd = dib_info(1, 1, 2, 0, kTwoColours);
    const MwDib refused{odd.data(), odd.size(), rows.data(), rows.size()};
    const std::string failed = dir.file("q.jpg");
    EXPECT_EQ(mw_jpeg_write_dib(refused, 90, failed.c_str()), 0);
    EXPECT_EQ(std::fopen(failed.c_str(), "rb"), nullptr) << "no file is left behind";
}

// ---- The interface on a running program ---------------------------------------------------------

// The start screen: a text field, a list box of three occurrences, three
// single-line elements, and an owner-drawn dynamic label (a drawing area).
std::vector<uint8_t> start_screen() {
    // The names given here are the ones the tests look up; changing a name, an array size or a
    // widget type changes what they expect.
    ost_test::ScreenBuilder b("start", 16, 40);
    b.field("name", 2, 2, 10).value(1, "Smith");
    b.field("items", 4, 2, 10).array(3).widget(WT_LIST_BOX);
    b.field("cells", 8, 2, 12).array(3);
    b.field("area", 12, 2, 10).widget(WT_DYNAMIC_LABEL);
    // The flag's position counted from the first flag, which picks a byte and a bit within the
    // flag bytes.
    const int bit = PI_FLAG_OWNER_DRAWN - PI_FIRST_FLAG;
    // One byte for the block's kind, then the flag bytes up to the one needed, then a byte that
    // stays zero. For a bit of 10 the block would have 4 bytes, and byte 2 would hold 1 << 2, that
    // is 4.
    std::vector<uint8_t> block(2 + static_cast<size_t>(bit / 8) + 1, 0);
    block[0] = static_cast<uint8_t>(PI_FLAG_BLOCK);
    block[1 + static_cast<size_t>(bit / 8)] = static_cast<uint8_t>(1 << (bit % 8));
    b.attr_bytes(ED_ADDIN_ATTR, block);
    // The name attribute lets a label, which is not a field, be found as "caption".
    b.label(14, 2, "Caption text").attr(EDIT_CODE_NAME, "caption");
    return b.bytes();
}

struct PaintCall {
    HWND window = nullptr;
    UINT message = 0;
};
// Global because a drawing function is a plain function pointer and cannot carry a test's own
// data. It outlives a test, so the test that reads it clears it first.
std::vector<PaintCall> g_paints;

// Notes the call, then paints nothing. BeginPaint and EndPaint are still needed: they mark the
// window as painted, and without them Windows would keep sending WM_PAINT.
LRESULT record_paint(HWND window, UINT message, WPARAM, LPARAM) {
    g_paints.push_back({window, message});
    PAINTSTRUCT ps{};
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
}

// Runs the program on the start screen with the checks, then leaves it.
void run_with(const std::function<void()>& checks) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("a.ini", "[Ostrivans Options]\nFrameTitle=\n");
    // The script is completed before the program starts, because it is handed over with the call.
    // A failed ASSERT inside the checks returns only from the checks; the Escape key is a separate
    // step that follows them.
    winsys::Script steps;
    steps.check(checks);
    steps.key(VK_ESCAPE);
    // The program reads the ini file, so dir has to live until this call is over.
    EXPECT_EQ(mswin_run_program(start_screen(), {"-ini", ini, "start"}, mswin_when_ready(steps)).result, 0);
    mswin_test_forget();
}

std::string class_of(HWND window) {
    // Zeroed, so a window without a readable class gives an empty string.
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST(WindowsInterface, WindowsBehindTheFrameScreensAndWidgets) {
    run_with([] {
        const DriverContext& c = mw_context();
        ASSERT_NE(c.frame, nullptr);
        EXPECT_EQ(sm_mw_get_frame_wnd(), c.frame);
        EXPECT_EQ(sm_mw_get_client_wnd(), c.mdi_client);
        EXPECT_NE(sm_mw_get_client_wnd(), nullptr);

        HWND form = sm_mw_drawingarea();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(sm_mwn_widget("@screen('start')"), form);
        EXPECT_EQ(sm_mwn_widget("@app()"), c.frame);
        // The window above the form's parent is the one that holds the MDI client. The test for
        // null keeps GetParent from being called without a client.
        EXPECT_EQ(GetParent(GetParent(form)), c.mdi_client == nullptr ? nullptr : GetParent(c.mdi_client));

        HWND name = sm_mw_widget(sm_n_fldno("name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(GetParent(name), form);
        EXPECT_EQ(sm_mwn_widget("name"), name);

        // Every occurrence of the list box answers its one window.
        const int items = sm_n_fldno("items");
        HWND list = sm_mw_widget(items);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(class_of(list), "ListBox");
        // Occurrences have consecutive field numbers, so items + 1 and items + 2 are the second
        // and third.
        EXPECT_EQ(sm_mw_widget(items + 1), list);
        EXPECT_EQ(sm_mw_widget(items + 2), list);

        // Elements of their own: element 0 is the first, count + 1 none.
        HWND first = sm_mwe_widget("cells", 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(sm_mwe_widget("cells", 0), first);
        EXPECT_NE(sm_mwe_widget("cells", 2), first);
        // Looking up an element by name and number must lead to the same window as looking up its
        // field number.
        EXPECT_EQ(sm_mwe_widget("cells", 2), sm_mw_widget(sm_e_fldno("cells", 2)));
        // The array has three elements, so 4 is past its end. A screen is not an array and has no
        // elements either; both give null, as do unknown names and field numbers.
        EXPECT_EQ(sm_mwe_widget("cells", 4), nullptr);
        EXPECT_EQ(sm_mwe_widget("@screen('start')", 1), nullptr);
        EXPECT_EQ(sm_mwn_widget("nosuch"), nullptr);
        HWND label = sm_mwn_widget("caption");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(GetParent(label), form);
        char text[64] = {};
        GetWindowTextA(label, text, sizeof text);
        EXPECT_STREQ(text, "Caption text");
        EXPECT_EQ(sm_mw_widget(999), nullptr);
    });
}

TEST(WindowsInterface, ZelReachesTheFrameAndTheWidgets) {
    ost_test::TempDir dir;
    // The procedure stores its three handles in the elements of cells, from which the test reads
    // them back as text.
    const std::string module = dir.write("frame",
                                         "proc frame_handles\n"
                                         "  cells[1] = sm_mw_get_frame_wnd()\n"
                                         "  cells[2] = sm_mw_get_client_wnd()\n"
                                         "  cells[3] = sm_mwn_widget(\"name\")\n");
    // Declared outside the checks so that the last line of the test can see whether they filled
    // it.
    std::string got[3];
    run_with([&] {
        // The module has to be loaded before its procedure can be called by name.
        ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
        sm_zelcall("frame_handles");
        for (int k = 0; k < 3; ++k) {
            char value[256] = "";
            // Occurrences count from 1 and got from 0, hence k + 1.
            sm_o_getfield(value, sm_n_fldno("cells"), k + 1);
            got[k] = value;
        }
        sm_zelunload(module.c_str());
        // Zel leaves a handle in the field as a signed decimal number, so the window's handle is
        // turned into the same text for comparison.
        const auto number = [](HWND w) { return std::to_string(reinterpret_cast<intptr_t>(w)); };
        EXPECT_EQ(got[0], number(sm_mw_get_frame_wnd()));
        EXPECT_EQ(got[1], number(sm_mw_get_client_wnd()));
        EXPECT_EQ(got[2], number(sm_mwn_widget("name")));
    });
    EXPECT_FALSE(got[0].empty());
}

// Attaches record_paint to the owner-drawn label and checks that it receives the paint message.
// Fields that are not drawing areas are refused with -2.
TEST(WindowsInterface, AnAttachedDrawingFunctionPaintsADrawingArea) {
    g_paints.clear();
    run_with([] {
        const int area = sm_n_fldno("area");
        HWND window = sm_mw_widget(area);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(sm_mw_attach_drawing_func(area, record_paint), 0);
        // Painting arrives through the message queue, so the pending messages must be handled
        // before g_paints is examined.
        winsys::run_until_idle();
        ASSERT_FALSE(g_paints.empty());
        EXPECT_EQ(g_paints.back().window, window);
        EXPECT_EQ(g_paints.back().message, static_cast<UINT>(WM_PAINT));
        EXPECT_EQ(sm_mw_attach_drawing_func(sm_n_fldno("name"), record_paint), -2);
        EXPECT_EQ(sm_mwn_attach_drawing_func("name", record_paint), -2);
        // The area is a single field, yet it is accepted as its own element 1.
        EXPECT_EQ(sm_mwe_attach_drawing_func("area", 1, record_paint), 0);
    });
}

TEST(WindowsInterface, MailingAPictureOfAWindow) {
    run_with([] {
        const ObjectId mail = sm_mail_new("post");
        ASSERT_GT(mail, 0);
        HWND name = sm_mwn_widget("name");
        ASSERT_NE(name, nullptr);
        // The three successful calls are the only ones that may attach a part, and their order is
        // the order checked below.
        EXPECT_EQ(sm_n_mail_widget("post", "name", "field.jpg", 90), 1);
        EXPECT_EQ(sm_mail_widget(mail, "@app()", "", 90), 1);
        EXPECT_EQ(sm_mail_widget(mail, "@screen('start')", "", 50), 1);
        // Quality runs up to 100, and values outside the range give -11. An unknown mail gives -3,
        // while an object that exists but is no mail gives -4, as does an unknown widget.
        EXPECT_EQ(sm_mail_widget(mail, "name", "", 101), -11);
        EXPECT_EQ(sm_mail_widget(mail, "name", "", -1), -11);
        EXPECT_EQ(sm_mail_widget(987654, "name", "", 90), -3);
        EXPECT_EQ(sm_mail_widget(sm_prop_id("name"), "name", "", 90), -4);
        EXPECT_EQ(sm_n_mail_widget("nomail", "name", "", 90), -3);
        EXPECT_EQ(sm_mail_widget(mail, "nosuch", "", 90), -4);

        MailObject* object = nullptr;
        ASSERT_EQ(mail_object_find(mail, nullptr, &object), 0);
        // These point into the mail's own list, so nothing may be attached to the mail while they
        // are in use.
        std::vector<const MailPart*> attached;
        for (const MailPart& part : object->parts->list)
            if (part.kind == MAIL_PART_ATTACHMENT) attached.push_back(&part);
        // Exactly three: the refused calls have left nothing behind.
        ASSERT_EQ(attached.size(), 3u);
        EXPECT_EQ(attached[0]->file_name, "field.jpg");
        EXPECT_EQ(attached[1]->file_name, "VelmoraApplication.jpg");
        EXPECT_EQ(attached[2]->file_name, "start.jpg");
        EXPECT_EQ(attached[0]->delete_after, 1);

        // The field's picture: its window's size, its colours near the window's.
        const Decoded d = decode_jpeg(attached[0]->path);
        // GetWindowRect gives screen coordinates, so the size is the difference of the edges.
        RECT r{};
        GetWindowRect(name, &r);
        ASSERT_EQ(d.width, r.right - r.left);
        ASSERT_EQ(d.height, r.bottom - r.top);
        const winsys::Image shown = winsys::snapshot(name);
        // The snapshot covers the whole window as the picture does. JPEG
        // blurs edges: the mean difference over the picture stays small.
        ASSERT_EQ(shown.width, d.width);
        ASSERT_EQ(shown.height, d.height);
        long difference = 0;
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                // A snapshot pixel is one number with red in bits 16 to 23, green in 8 to 15 and
                // blue in 0 to 7; the decoded picture has three separate bytes.
                const uint32_t xrgb = shown.pixels[static_cast<size_t>(y) * static_cast<size_t>(d.width) + x];
                const uint8_t* got = d.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(d.width) + x) * 3;
                difference += std::abs(got[0] - static_cast<int>((xrgb >> 16) & 0xFF)) +
                              std::abs(got[1] - static_cast<int>((xrgb >> 8) & 0xFF)) +
                              std::abs(got[2] - static_cast<int>(xrgb & 0xFF));
            }
        }
        // The sum is divided by the number of channel values. A 10 x 10 picture has 300, so a
        // total below 2400 would pass.
        EXPECT_LT(difference / (d.width * d.height * 3), 8);
    });
}

TEST(WindowsInterface, MailingAScreenWithoutANameUsesTheDefaultName) {
    run_with([] {
        // A screen opened from an image in memory has no name.
        const std::vector<uint8_t> image = ost_test::ScreenBuilder("", 6, 30).field("other", 2, 2, 8).bytes();
        // The window is opened from the bytes in image, which stay in scope until it is closed
        // below.
        ASSERT_EQ(sm_d_window(image.data(), 3, 5), 0);
        ScreenRecord* shown = scr_current();
        ASSERT_NE(shown, nullptr);
        // A null pointer and an empty string both count as having no name.
        ASSERT_TRUE(shown->name == nullptr || *shown->name == '\0');
        const ObjectId mail = sm_mail_new("post");
        ASSERT_GT(mail, 0);
        EXPECT_EQ(sm_mail_widget(mail, "@screen('@current')", "", 90), 1);
        // A name given by the caller takes precedence over the default.
        EXPECT_EQ(sm_mail_widget(mail, "@screen('@current')", "given.jpg", 90), 1);
        MailObject* object = nullptr;
        ASSERT_EQ(mail_object_find(mail, nullptr, &object), 0);
        std::vector<std::string> names;
        for (const MailPart& part : object->parts->list)
            if (part.kind == MAIL_PART_ATTACHMENT) names.push_back(part.file_name);
        EXPECT_EQ(names, (std::vector<std::string>{"VelmoraScreen.jpg", "given.jpg"}));
        // Closes the extra window so that the Escape key sent by run_with reaches the start
        // screen.
        sm_close_window();
    });
}

}  // namespace

namespace {

TEST(WindowsInterface, TheStartArgumentsAreKept) {
    mswin_test_fresh();
    // Made-up handle values that are only stored and compared. They differ, so a mix-up of the two
    // would show.
    auto* instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x4000));
    auto* previous = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5000));
    char line[] = "app -x";
    sm_mw_save_main_args(instance, previous, line, 7);
    EXPECT_EQ(sm_mw_get_instance(), instance);
    EXPECT_EQ(sm_mw_get_prev_instance(), previous);
    EXPECT_EQ(sm_mw_get_cmd_show(), 7);
    // A second call replaces the kept values, and a null previous instance is kept as null.
    sm_mw_save_main_args(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(sm_mw_get_prev_instance(), nullptr);
    mswin_test_forget();
}

}  // namespace

namespace {

// Without an attachment name a named field or label is attached under its
// name with ".jpg" appended.
TEST(WindowsInterface, MailedWidgetsAreNamedAfterTheirObjects) {
    run_with([] {
        const ObjectId mail = sm_mail_new("post");
        ASSERT_GT(mail, 0);
        struct Case {
            const char* object;
            const char* attachment;
            const char* want;
        };
        // An empty attachment name and a null one both select the object's own name. A given name
        // is used exactly as it stands, so "given" gets no ".jpg".
        const std::vector<Case> cases = {
            {"name", "", "name.jpg"},
            {"caption", "", "caption.jpg"},
            {"name", nullptr, "name.jpg"},
            {"caption", "given", "given"},
        };
        // Attaches in table order, which lets the names be compared with the wanted ones position
        // by position.
        for (const Case& c : cases) EXPECT_EQ(sm_mail_widget(mail, c.object, c.attachment, 75), 1) << c.object;
        MailObject* object = nullptr;
        ASSERT_EQ(mail_object_find(mail, nullptr, &object), 0);
        std::vector<std::string> names;
        for (const MailPart& part : object->parts->list)
            if (part.kind == MAIL_PART_ATTACHMENT) names.push_back(part.file_name);
        std::vector<std::string> want;
        for (const Case& c : cases) want.emplace_back(c.want);
        EXPECT_EQ(names, want);
    });
}

}  // namespace
