// The frame window and the MDI client's subclass (see mwframe.h).
#include "mswin/mwframe.h"

#include <strings.h>

#include <string>

#include "mswin/mw3d.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "mswin/mwframebars.h"
#include "mswin/mwhelp.h"
#include "mswin/mwinit.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmouse.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "mswin/mwstatusbar.h"
#include "pi/picaret.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pievents.h"
#include "pi/piglobals.h"
#include "pi/pimenu.h"
#include "pi/piqueue.h"
#include "props/appprops.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_text.h"

namespace {

// Pushed into the input queue on WM_CLOSE, which is answered without default processing, so the
// window stays until something else destroys it.
constexpr int kKeyCloseApplication = 258;
constexpr int kMenuIdleTimeout = 366;  // the application's menu_idle_timeout property
constexpr UINT kMenuTimerMs = 100;
constexpr UINT kHelpQuit = 0x0002;  // WinHelp: close the help file
constexpr WPARAM kHelpOnMenuItem = 2;  // the help request's wParam for the menu entry

// What must survive between two messages of the frame: the last highlighted menu entry, for the
// help request, and the values the menu timer compares.
struct FrameState {
    HMENU selected_menu = nullptr;
    WPARAM selected_item = 0;
    // Read when a menu loop starts. A negative value makes the timer procedure do nothing.
    int menu_timeout = -1;
    DWORD last_default = 0;  // tick count of the last message of the default processing
};
FrameState g_frame;

LRESULT default_processing(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The stamp is taken before the call, so each message that reaches default processing restarts
    // the idle period. Messages answered in mw_frame_proc itself leave it alone.
    g_frame.last_default = GetTickCount();
    return DefFrameProcA(hwnd, mw_context().mdi_client, message, wparam, lparam);
}

// The window handle doubles as the timer identifier, so SetTimer and KillTimer agree without a
// stored value.
UINT_PTR menu_timer_id(HWND frame) { return static_cast<UINT_PTR>(reinterpret_cast<uintptr_t>(frame)); }

}  // namespace

void mw_frame_layout(HWND frame) {
    // The class library places the control bars; the MDI client takes what
    // they leave.
    DriverContext& c = mw_context();
    RECT r{};
    GetClientRect(frame, &r);
    // The rectangle goes in as the whole client area and comes back as what the bars leave.
    mw_frame_reposition_bars(&r);
    // With a status bar the remaining rectangle is handed to its module. Otherwise the MDI client
    // is moved here, provided it exists already, because WM_SIZE can arrive before it does.
    if (c.status_bar != nullptr) {
        wc_statusbar_frame_size(&r);
    } else if (c.mdi_client != nullptr) {
        MoveWindow(c.mdi_client, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

void CALLBACK mw_menu_timer_proc(HWND hwnd, UINT, UINT_PTR, DWORD time) {
    if (g_frame.menu_timeout < 0) return;
    // The low 16 bits count as seconds: 30 gives a limit of 30000 ms. Zero gives a limit of 0, so
    // the first tick closes the menu.
    const DWORD limit = static_cast<DWORD>(static_cast<uint16_t>(g_frame.menu_timeout)) * 1000;
    // The unsigned difference stays right when the tick count wraps. Timer messages go straight to
    // this procedure and not through default_processing, so the ticks themselves do not extend the
    // period.
    if (time - g_frame.last_default >= limit) SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
}

LRESULT CALLBACK mw_frame_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    DriverContext& c = mw_context();
    switch (message) {
        case WM_DESTROY:
            // Help is closed while the frame handle is still valid, since WinHelp identifies the
            // caller by it.
            if (!c.help_file.empty()) WinHelpA(hwnd, c.help_file.c_str(), kHelpQuit, 0);
            if (sm_inquire(I_BSNESS) != 0) sm_xresetcrt();
            c.flags |= MW_QUIT;
            // Both handles are cleared because the windows are going away; mw_frame_layout and the
            // colour change test mdi_client for null before using it.
            c.frame = nullptr;
            c.mdi_client = nullptr;
            return 0;
        case WM_SIZE:
            // Not passed on: DefFrameProc would answer WM_SIZE by stretching the MDI client over
            // the whole client area, under the bars.
            mw_frame_layout(hwnd);
            return 0;
        case WM_CLOSE:
            pi_inputq_push(kKeyCloseApplication);
            mw_window_state_save();
            return 0;
        case WM_QUERYENDSESSION:
            return pr_app_query_end_session(static_cast<int>(wparam), static_cast<int>(lparam));
        case WM_ENDSESSION:
            return pr_app_end_session(static_cast<int>(wparam), static_cast<int>(lparam));
        case WM_ACTIVATEAPP:
            if (wparam != 0) {
                pi_caret_refresh();
                // The lock keys may have been toggled while another application was active, so
                // their indicators are read again.
                for (int key : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) wc_statusbar_key_state(key);
            }
            // The application asked to hear when it gains or loses the focus:
            // entry or exit processing of the current screen follows.
            if ((app_options(APP_OPTION_WORD_1) & APP_OPT1_HOOK_APP_FOCUS_CHANGE) != 0)
                pi_event_post_activate(wparam != 0 ? 1 : 0);
            return default_processing(hwnd, message, wparam, lparam);
        case WM_SETCURSOR:
            // Returning 1 stops further cursor processing, so the override is not replaced by the
            // window's own cursor.
            if (wc_cursor_override() != 0) return 1;
            return default_processing(hwnd, message, wparam, lparam);
        case WM_SYSCOLORCHANGE:
            // The 3-D colours follow the system's; the form windows are told.
            mw3d_syscolor_change();
            // Reaches the frame's descendants except the MDI client and its windows; the loop
            // below covers the client's direct children.
            mw_toolbars_syscolor();
            if (c.mdi_client != nullptr)
                for (HWND child = GetWindow(c.mdi_client, GW_CHILD); child != nullptr;
                     child = GetWindow(child, GW_HWNDNEXT))
                    SendMessageA(child, WM_SYSCOLORCHANGE, wparam, lparam);
            return default_processing(hwnd, message, wparam, lparam);
        case WM_NOTIFY:
            if (mw_frame_notify(static_cast<int>(wparam), reinterpret_cast<NMHDR*>(lparam)) != 0) return 1;
            return default_processing(hwnd, message, wparam, lparam);
        case WM_COMMAND:
            // A click on the status line goes through the mouse translation.
            if (LOWORD(wparam) == MW_STATUS_BAR_ID && HIWORD(wparam) == 1 &&
                wc_status_mouse(reinterpret_cast<HWND>(lparam)) != 0)
                return 0;
            // A command the menu module does not take falls through to DefFrameProc, which also
            // handles the MDI child window commands.
            if (wc_menu_command(LOWORD(wparam), HIWORD(wparam)) != 0) return 0;
            return default_processing(hwnd, message, wparam, lparam);
        case WM_NCLBUTTONDOWN:
        case WM_LBUTTONDOWN:
            // A press outside a focused combo box closes its drop-down list.
            wc_combo_dropdown_close_focused(nullptr);
            return default_processing(hwnd, message, wparam, lparam);
        case WM_INITMENU:
            // mw_frame_idle sends this message too, so that toolbar buttons can read up-to-date
            // entry states.
            wc_menu_enable_edit_items(reinterpret_cast<HMENU>(wparam));
            return 0;
        case WM_MENUSELECT:
            // Stored before the menu module can end the processing, because a later help request
            // needs the entry in either case.
            g_frame.selected_menu = reinterpret_cast<HMENU>(lparam);
            g_frame.selected_item = wparam;
            if (wc_menu_select(wparam, reinterpret_cast<HMENU>(lparam)) != 0) return 0;
            return default_processing(hwnd, message, wparam, lparam);
        case WM_MENUCHAR: {
            const LRESULT answer = default_processing(hwnd, message, wparam, lparam);
            const int ch = LOWORD(wparam) & 0xFF;
            // A zero high word means that no menu entry claimed the character. A letter is then
            // queued as a key, its case bit cleared: 'f' is 0x66, masked 0x46, queued as 0x4603.
            // The answer 0x10000 has 1 in its high word, which tells Windows to close the menu.
            if (HIWORD(answer) == 0 && sm_isalpha(ch) != 0) {
                pi_inputq_push(((ch & 0x5F) << 8) + 3);
                return 0x10000;
            }
            return answer;
        }
        case WM_ENTERMENULOOP:
            // Read anew for each menu loop, so a changed property takes effect with the next menu.
            // The default processing below also stamps the time, which starts the idle period at
            // the opening.
            g_frame.menu_timeout = sm_prop_get_int(PR_APPLICATION, kMenuIdleTimeout);
            SetTimer(hwnd, menu_timer_id(hwnd), kMenuTimerMs, mw_menu_timer_proc);
            return default_processing(hwnd, message, wparam, lparam);
        case WM_EXITMENULOOP:
            KillTimer(hwnd, menu_timer_id(hwnd));
            return default_processing(hwnd, message, wparam, lparam);
        case WM_DROPFILES:
            // The application's callback gets the drop handle from wparam, if a callback is set.
            if (PiDriverCallback entry = pi_driver_callback())
                entry(PI_NOTE_FILES_DROPPED, 0, reinterpret_cast<void*>(wparam));
            return default_processing(hwnd, message, wparam, lparam);
        case WM_DRAWITEM:
            if (wparam == MW_STATUS_BAR_ID) return wc_statusbar_draw_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return default_processing(hwnd, message, wparam, lparam);
        case WM_QUERYNEWPALETTE:
            return wc_palette_realize(hwnd);
        case WM_PALETTECHANGED:
            // wparam names the window whose palette change caused the message; the frame is passed
            // along with it.
            wc_palette_changed(reinterpret_cast<HWND>(wparam), hwnd);
            return 0;
        case MW_HELP_REQUEST:
            if (wparam == kHelpOnMenuItem) {
                // Alt closes the menu; the help is for the entry highlighted last.
                PostMessageA(hwnd, WM_KEYDOWN, VK_MENU, 0);
                // The Alt key above is posted, not sent, so the saved entry is read here before
                // the closing menu's own WM_MENUSELECT overwrites it.
                wc_menu_help_key(g_frame.selected_item, g_frame.selected_menu);
            } else {
                wc_field_help();
            }
            return 0;
        default:
            return default_processing(hwnd, message, wparam, lparam);
    }
}

namespace {

// Draws the wallpaper into one clipping rectangle of the client. A centred
// wallpaper goes through a memory bitmap filled with the workspace colour
// first, so the area around it never flickers.
void frame_paint_wallpaper(HDC dc, const RECT& client, const RECT& clip) {
    const DriverContext& c = mw_context();
    const bool centred = (c.flags & MW_WALLPAPER_CENTRED) != 0;
    const POINT origin{0, 0};
    if (!centred) {
        // A tiled wallpaper is drawn straight to the target from the client's top-left corner.
        wc_bitmap_blit(c.wallpaper, &origin, &client, dc, false);
        return;
    }
    const int width = clip.right - clip.left;
    const int height = clip.bottom - clip.top;
    if (width <= 0 || height <= 0) return;
    // The canvas is just as large as the clip. For a clip from (100,50) to (300,200) it is 200 x
    // 150, and the shifted viewport origin puts client point (100,50) at canvas point (0,0), so
    // the drawing below can use client coordinates.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(memory, canvas);
    SetViewportOrgEx(memory, -clip.left, -clip.top, nullptr);
    SetBkColor(memory, GetSysColor(COLOR_APPWORKSPACE));
    // An opaque text call with no text fills the rectangle with the background colour, without a
    // brush.
    ExtTextOutA(memory, 0, 0, ETO_OPAQUE, &clip, nullptr, 0, nullptr);
    wc_bitmap_blit(c.wallpaper, &origin, &client, memory, true);
    // The origin goes back to zero because BitBlt reads its source position in the memory
    // context's logical coordinates.
    SetViewportOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc, clip.left, clip.top, width, height, memory, 0, 0, SRCCOPY);
    // The canvas must be out of the context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
}

// The paint callback of the workspace, once per monitor: the rectangle is
// the part of the update area on that monitor; data the client rectangle.
BOOL paint_wallpaper_on(HMONITOR, HDC dc, RECT* clip, LPARAM client) {
    frame_paint_wallpaper(dc, *reinterpret_cast<const RECT*>(client), *clip);
    return TRUE;
}

}  // namespace

void mw_mdi_client_rbutton() {
    // A right click asks for the current form's pop-up menu.
    PiMouseReport report{};
    // The other fields of the report stay zero; the form is what the pop-up needs.
    report.form = pi_form_of(MW_FORM_OF_SCREEN, scr_current());
    pi_mouse_popup_click(&report);
}

LRESULT CALLBACK mw_mdi_client_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    DriverContext& c = mw_context();
    // Handled with or without a wallpaper, and not passed to the client's former procedure.
    if (message == WM_RBUTTONDOWN) {
        mw_mdi_client_rbutton();
        wc_combo_dropdown_close_focused(nullptr);
        return 0;
    }
    if (c.wallpaper != nullptr) {
        switch (message) {
            case WM_PAINT: {
                RECT client{};
                GetClientRect(hwnd, &client);
                RECT update{};
                GetUpdateRect(hwnd, &update, FALSE);
                // Invalidating the bounding rectangle turns an irregular update region into a full
                // rectangle before BeginPaint takes it as the clipping area.
                InvalidateRect(hwnd, &update, FALSE);
                PAINTSTRUCT ps{};
                HDC dc = BeginPaint(hwnd, &ps);
                ps.hdc = dc;
                wc_paint_per_monitor(&ps, paint_wallpaper_on, reinterpret_cast<LPARAM>(&client));
                EndPaint(hwnd, &ps);
                return 0;
            }
            case WM_ERASEBKGND:
                // Nothing is erased here, so the workspace colour does not flash before WM_PAINT
                // draws the picture.
                return 0;
            case WM_WINDOWPOSCHANGED:
            case WM_HSCROLL:
            case WM_VSCROLL:
                // The picture is anchored to the client area, not to scrolled content, so a move,
                // resize or scroll needs a full repaint. The former procedure still does the
                // actual work afterwards.
                InvalidateRect(hwnd, nullptr, (c.flags & MW_WALLPAPER_CENTRED) != 0 ? TRUE : FALSE);
                break;
            default:
                break;
        }
    }
    return CallWindowProcA(c.old_mdi_client_proc, hwnd, message, wparam, lparam);
}

void mw_wallpaper_load() {
    DriverContext& c = mw_context();
    const std::string name = mw_profile_string(MW_OPTIONS_SECTION, "MDIWallpaperPixmap", "");
    // Without a name the wallpaper pointer stays as it is and the subclass leaves painting to the
    // former procedure.
    if (name.empty()) return;
    c.wallpaper = wc_picture_to_bitmap(name.c_str(), 0, 0);
    const std::string style = mw_profile_string(MW_OPTIONS_SECTION, "MDIWallpaperStyle", "");
    // The comparison ignores case. Any other style, or none, leaves the flag unset, which means
    // tiling.
    if (strcasecmp(style.c_str(), "Center") == 0) c.flags |= MW_WALLPAPER_CENTRED;
}
