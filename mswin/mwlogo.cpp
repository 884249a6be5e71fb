// The start-up logo; see mwlogo.h.
#include "mswin/mwlogo.h"

#include "mswin/mwcontext.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"

namespace {

// Loads the picture the runtime's callback names and shows it in a topmost pop-up window that
// paints it itself. The context holds both the window and its picture: mw_logo_show stores them,
// and the window procedure releases the picture when the window is destroyed, so destroying the
// window is all the clean-up there is. The picture goes into the context before the window is
// created, because painting reads it from there.
constexpr const char* kLogoClass = "Logo";

LRESULT CALLBACK logo_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        DriverContext& c = mw_context();
        // c.logo is assigned only after CreateWindowExA returns, so a window that dies during its
        // creation does not match here and mw_logo_show releases the picture itself.
        if (c.logo == window) {
            c.logo = nullptr;
            mw_picture_release(static_cast<PictureRecord*>(c.logo_picture), window);
            c.logo_picture = nullptr;
        }
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        wc_picture_draw_client(dc, window, static_cast<PictureRecord*>(mw_context().logo_picture));
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The work area of the monitor that holds the frame.
RECT frame_monitor_rect() {
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(mw_context().frame, MONITOR_DEFAULTTOPRIMARY);
    // rcMonitor spans the whole monitor, task bar included; without monitor data the primary
    // screen's size from above stands.
    if (monitor != nullptr && GetMonitorInfoA(monitor, &info)) r = info.rcMonitor;
    return r;
}

}  // namespace

int mw_logo_show() {
    DriverContext& c = mw_context();
    PiDriverCallback entry = pi_driver_callback();
    const char* name = nullptr;
    if (entry == nullptr || entry(PI_NOTE_INTRO_PICTURE, 0, &name) != 0 || name == nullptr || *name == '\0') return 0;
    PictureRecord* picture = mw_picture_load(name, 0);
    if (picture == nullptr) return 0;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = logo_proc;
    wc.hInstance = c.instance;
    wc.lpszClassName = kLogoClass;
    WNDCLASSA known{};
    // The class stays registered after the first logo, so a later call must not register it again.
    if (!GetClassInfoA(c.instance, kLogoClass, &known) && RegisterClassA(&wc) == 0) {
        mw_picture_release(picture, nullptr);
        return 0;
    }
    int width = 0, height = 0;
    mw_picture_size(picture, &width, &height);
    // The border is added on both sides so that the client area keeps the picture's full size.
    width += 2 * GetSystemMetrics(SM_CXBORDER);
    height += 2 * GetSystemMetrics(SM_CYBORDER);
    const RECT m = frame_monitor_rect();
    const int x = m.left + (m.right - m.left - width) / 2;
    const int y = m.top + (m.bottom - m.top - height) / 2;
    c.logo_picture = picture;
    c.logo = CreateWindowExA(WS_EX_TOPMOST, kLogoClass, "", WS_POPUP | WS_VISIBLE | WS_BORDER, x, y, width, height,
                             nullptr, nullptr, c.instance, nullptr);
    if (c.logo == nullptr) {
        c.logo_picture = nullptr;
        mw_picture_release(picture, nullptr);
        return 0;
    }
    // Draws at once, since WM_PAINT arrives only when messages are processed.
    HDC dc = GetDC(c.logo);
    HPALETTE old = wc_palette_select(dc);
    wc_picture_draw_client(dc, c.logo, picture);
    if (old != nullptr) SelectPalette(dc, old, FALSE);
    ReleaseDC(c.logo, dc);
    mw_picture_animate(picture, c.logo);
    return 1;
}
