// Screen printing; see mwprint.h.
#include "mswin/mwprint.h"

#include <algorithm>
#include <cstring>

#include "mswin/mwcontext.h"
#include "pi/piqueue.h"
#include "platform/littleendian.h"
#include "sm_msg.h"
#include "sm_mswin.h"

namespace {

// Byte length of a BITMAPINFOHEADER. It is both the size field written into the header and the
// offset at which the colour table starts.
constexpr uint32_t kHeaderSize = 40;

}  // namespace

// Turns a device bitmap into an uncompressed DIB: header and colour table in info, bottom-up rows
// in bits. Both outputs are emptied first and filled only after the last call succeeds, so on a 0
// return they are empty. The bitmap must not be selected into a device context during the call, as
// GetDIBits requires.
int wc_bitmap_to_dib(HDC dc, HBITMAP bitmap, std::vector<uint8_t>* info, std::vector<uint8_t>* bits) {
    info->clear();
    bits->clear();
    BITMAP b{};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof b, &b) == 0 || b.bmWidth <= 0 || b.bmHeight <= 0) return 0;
    int depth = b.bmPlanes * b.bmBitsPixel;
    // Rounds up to a depth a DIB can have, with 24 as the ceiling: a 32-bit screen bitmap is read
    // as 24 bits per pixel.
    depth = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : depth <= 16 ? 16 : 24;
    const size_t entries = depth <= 8 ? size_t{1} << depth : 0;
    std::vector<uint8_t> header(kHeaderSize + entries * 4, 0);
    le_put_u32(header.data(), 0, kHeaderSize);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(header.data());
    // The first call describes the bitmap; the depth asked for is set after it.
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(b.bmHeight), nullptr, bmi, DIB_RGB_COLORS) == 0) return 0;
    // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes.
    const size_t stride = ((static_cast<size_t>(b.bmWidth) * static_cast<size_t>(depth) + 31) / 32) * 4;
    const size_t size = stride * static_cast<size_t>(b.bmHeight);
    le_put_u32(header.data() + 4, 0, static_cast<uint32_t>(b.bmWidth));
    le_put_u32(header.data() + 8, 0, static_cast<uint32_t>(b.bmHeight));
    header[12] = 1;
    header[13] = 0;
    header[14] = static_cast<uint8_t>(depth);
    header[15] = 0;
    // bmi points into this same buffer, so the second GetDIBits sees these fields and converts to
    // this depth.
    le_put_u32(header.data() + 16, 0, 0);
    le_put_u32(header.data() + 20, 0, static_cast<uint32_t>(size));
    // Zero colours used means a full table of 2^depth entries, which is the room reserved above.
    le_put_u32(header.data() + 32, 0, 0);
    std::vector<uint8_t> rows(size);
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(b.bmHeight), rows.data(), bmi, DIB_RGB_COLORS) != b.bmHeight) {
        return 0;
    }
    *info = std::move(header);
    *bits = std::move(rows);
    return 1;
}

// Copies the chosen window's pixels from the screen into a bitmap, then stretches that onto the
// page from its top-left corner. 1 takes the client area of the MDI client, 2 the drawing area
// with its frame, 3 the main frame; other values take the drawing area's client area.
void wc_print_screen_to_dc(HDC printer, int what) {
    const DriverContext& c = mw_context();
    HWND window = what == 1 ? c.mdi_client : what == 3 ? c.frame : sm_mw_drawingarea();
    if (window == nullptr) {
        sm_emsg("Cannot get handle of screen.");
        return;
    }
    RECT r{};
    HWND dc_owner = window;
    if (what == 2 || what == 3) {
        // The window with its frame: its outer rectangle in its parent's client.
        dc_owner = GetParent(window);
        // A window without a parent leaves dc_owner null; GetDC then yields the whole screen and
        // the mapping keeps screen coordinates, so the two still agree.
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, dc_owner, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetClientRect(window, &r);
    }
    HDC screen = GetDC(dc_owner);
    if (screen == nullptr) {
        sm_emsg("Cannot get device context for screen.");
        return;
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC memory = CreateCompatibleDC(screen);
    // An empty rectangle leaves the bitmap null and ends in the error message below.
    HBITMAP bitmap = width > 0 && height > 0 ? CreateCompatibleBitmap(screen, width, height) : nullptr;
    if (memory == nullptr || bitmap == nullptr) {
        sm_emsg("Cannot create bitmap.");
    } else {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        // Deselected before the conversion, because GetDIBits needs the bitmap free of any device
        // context.
        SelectObject(memory, old);
        std::vector<uint8_t> info, bits;
        if (wc_bitmap_to_dib(memory, bitmap, &info, &bits) == 0) {
            sm_emsg("Cannot create DIB.");
        } else {
            // Keeps the physical size: 960 pixels at 96 per inch become 6000 at 600 per inch.
            long out_width = static_cast<long>(width) * GetDeviceCaps(printer, LOGPIXELSX) /
                             std::max(1, GetDeviceCaps(screen, LOGPIXELSX));
            long out_height = static_cast<long>(height) * GetDeviceCaps(printer, LOGPIXELSY) /
                              std::max(1, GetDeviceCaps(screen, LOGPIXELSY));
            const long page_width = GetDeviceCaps(printer, HORZRES), page_height = GetDeviceCaps(printer, VERTRES);
            // Shrinks in proportion, never enlarges: 6000 x 3000 on a page 4800 wide becomes 4800
            // x 2400. The height test then works on the reduced size and can only shrink it
            // further.
            if (out_width > page_width && out_width > 0) {
                out_height = out_height * page_width / out_width;
                out_width = page_width;
            }
            if (out_height > page_height && out_height > 0) {
                out_width = out_width * page_height / out_height;
                out_height = page_height;
            }
            StretchDIBits(printer, 0, 0, static_cast<int>(out_width), static_cast<int>(out_height), 0, 0, width, height,
                          bits.data(), reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, SRCCOPY);
        }
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(dc_owner, screen);
}

extern "C" void sm_mw_PrintScreen(int what, int with_dialog) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = mw_context().frame;
    pd.nCopies = 1;
    // The printer's own settings carry the copy count, so the page is sent once.
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    if (with_dialog == 0) pd.Flags |= PD_RETURNDEFAULT | PD_NOSELECTION;
    if (!PrintDlgA(&pd)) {
        const DWORD error = CommDlgExtendedError();
        // Zero means the user cancelled; that and a missing printer end quietly.
        if (error != 0 && error != PDERR_NODEVICES && error != PDERR_NODEFAULTPRN) {
            sm_emsg(with_dialog != 0 ? "Unexpected error getting the printer." : "Unexpected error getting default printer.");
        }
        return;
    }
    if (pd.hDevMode != nullptr) GlobalFree(pd.hDevMode);
    if (pd.hDevNames != nullptr) GlobalFree(pd.hDevNames);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "Velmora Screen Print";
    if (StartDocA(pd.hDC, &doc) <= 0) {
        DeleteDC(pd.hDC);
        sm_emsg("Cannot start print job.");
        return;
    }
    StartPage(pd.hDC);
    // Must precede the capture, which takes whatever pixels are on the screen at that moment.
    pi_display_flush();
    wc_print_screen_to_dc(pd.hDC, what);
    EndPage(pd.hDC);
    EndDoc(pd.hDC);
    DeleteDC(pd.hDC);
}
