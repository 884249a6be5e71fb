// Windows, classes, messages and input: the names and values of the window
// manager's interface (messages, styles, show and position commands,
// hit-test codes, virtual keys, system metrics, scroll bars) and its
// functions. Values are the documented Win32 numbers.
#pragma once

#include "winsys/types.h"

// ---- Messages --------------------------------------------------------------------

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
// The low word of wParam is one of the WA_ codes below, and the high word is nonzero when the
// window is minimized, so a handler must take LOWORD before comparing.
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETREDRAW = 0x000B;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
// The answer leaves out the terminating null, so a buffer for WM_GETTEXT needs one character more:
// a length of 5 needs a size of 6.
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
// GetMessage returns 0 when it takes this message, which is what ends a message loop. It belongs
// to the queue, not to a window, so window procedures should not wait for it.
inline constexpr UINT WM_QUIT = 0x0012;
// A nonzero result says that the background has been erased. With 0, BeginPaint leaves fErase set
// and the painting code has to fill the background itself.
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CANCELMODE = 0x001F;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_MOUSEACTIVATE = 0x0021;
inline constexpr UINT WM_CHILDACTIVATE = 0x0022;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
// lParam points to a WINDOWPOS that the handler may still change, which makes this the place to
// constrain a move or resize. In WM_WINDOWPOSCHANGED the same record only reports what was done.
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_STYLECHANGED = 0x007D;
inline constexpr UINT WM_GETICON = 0x007F;
inline constexpr UINT WM_SETICON = 0x0080;
// Arrives before WM_CREATE, and a result of FALSE stops the creation. State attached to the window
// here is therefore ready for the messages that follow.
inline constexpr UINT WM_NCCREATE = 0x0081;
// The last message a window receives, after WM_DESTROY and after its children are gone. Per-window
// memory is released here, since messages can still arrive between the two.
inline constexpr UINT WM_NCDESTROY = 0x0082;
// With wParam TRUE, lParam points to an NCCALCSIZE_PARAMS; with FALSE, it points to a single RECT.
// In both cases the first rectangle goes in as the window's and comes out as the client area's.
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCPAINT = 0x0085;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
// Each non-client mouse message lies 0x160 below its client twin: 0x00A0 + 0x160 = 0x0200
// (WM_MOUSEMOVE), and 0x00A9 + 0x160 = 0x0209 (WM_MBUTTONDBLCLK). The parameters differ, though:
// here wParam is a hit-test code and lParam holds screen coordinates.
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONUP = 0x00A2;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
inline constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
inline constexpr UINT WM_NCMBUTTONUP = 0x00A8;
inline constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// Shares its value with WM_KEYDOWN because it is the lower bound of a filter range, not a message
// of its own. A switch that lists both names does not compile.
inline constexpr UINT WM_KEYFIRST = 0x0100;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_DEADCHAR = 0x0103;
// The four SYS messages sit 4 above their plain forms: 0x0100 + 4 = 0x0104, up to 0x0103 + 4 =
// 0x0107. They carry keys pressed with Alt held, and DefWindowProc needs to see them for the menu
// keys to work.
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_SYSCHAR = 0x0106;
inline constexpr UINT WM_SYSDEADCHAR = 0x0107;
inline constexpr UINT WM_KEYLAST = 0x0108;
inline constexpr UINT WM_INITDIALOG = 0x0110;
// The low word of wParam is the control or command id and the high word the notification code,
// with lParam the control's window. A menu choice has high word 0 and an accelerator 1, both with
// lParam 0.
inline constexpr UINT WM_COMMAND = 0x0111;
// Compare the command after masking it with 0xFFF0, since the low four bits may carry detail:
// 0xF008 & 0xFFF0 = 0xF000, which is SC_SIZE.
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_MENUSELECT = 0x011F;
inline constexpr UINT WM_MENUCHAR = 0x0120;
inline constexpr UINT WM_ENTERIDLE = 0x0121;
// The seven WM_CTLCOLOR messages run without a gap from 0x0132 to 0x0138. The handler returns a
// brush for the background, and that brush must outlive the painting, so it should not be created
// anew for each message.
inline constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEFIRST = 0x0200;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
// Takes the place of the second WM_LBUTTONDOWN, and only for classes registered with CS_DBLCLKS.
// The three buttons repeat the same down, up, double pattern 3 apart: 0x0201, 0x0204, 0x0207.
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// Unlike the other client mouse messages, its lParam holds screen coordinates, so ScreenToClient
// is needed before hit testing. The signed turn is read with GET_WHEEL_DELTA_WPARAM.
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// The upper bound is inclusive and must stay equal to the highest mouse message, or a filter from
// WM_MOUSEFIRST to WM_MOUSELAST would miss the wheel.
inline constexpr UINT WM_MOUSELAST = 0x020A;
inline constexpr UINT WM_PARENTNOTIFY = 0x0210;
inline constexpr UINT WM_ENTERMENULOOP = 0x0211;
inline constexpr UINT WM_EXITMENULOOP = 0x0212;
inline constexpr UINT WM_SIZING = 0x0214;
// The edge a WM_SIZING moves (its wParam), and the low bits of SC_SIZE.
inline constexpr WPARAM WMSZ_LEFT = 1;
inline constexpr WPARAM WMSZ_RIGHT = 2;
inline constexpr WPARAM WMSZ_TOP = 3;
// A corner is the sum of its two edges: top 3 + left 1 = 4, top 3 + right 2 = 5, bottom 6 + left 1
// = 7, bottom 6 + right 2 = 8. The codes are numbers and not flags, so they must be compared
// whole.
inline constexpr WPARAM WMSZ_TOPLEFT = 4;
inline constexpr WPARAM WMSZ_TOPRIGHT = 5;
inline constexpr WPARAM WMSZ_BOTTOM = 6;
inline constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
inline constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;
// Tells a window that it has lost the mouse capture, also when it did not ask for that. Drag state
// has to be dropped here, because the button-up message may go elsewhere.
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_MOVING = 0x0216;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x0232;
// wParam is the HDROP. The receiver owns it and must pass it to DragFinish after reading the
// names.
inline constexpr UINT WM_DROPFILES = 0x0233;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
inline constexpr UINT WM_PALETTECHANGED = 0x0311;
// Values from 0x0400 to 0x7FFF are private to a window class, so the same number means different
// things to different controls. Never broadcast them.
inline constexpr UINT WM_USER = 0x0400;
// Start of the application's own range, 0x8000 to 0xBFFF. Above it, from 0xC000, come the numbers
// that RegisterWindowMessage hands out.
inline constexpr UINT WM_APP = 0x8000;

// ---- Window styles -----------------------------------------------------------------

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
// This is the top bit, so the signed LONG from GetWindowLong is negative for a popup window. Test
// the bit with a mask rather than testing for a value above 0.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits at once, WS_BORDER | WS_DLGFRAME: 0x00800000 + 0x00400000 = 0x00C00000. To tell a
// caption from a plain border, compare (style & WS_CAPTION) == WS_CAPTION; a nonzero test is true
// for either bit.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
// Shares 0x00020000 with WS_MINIMIZEBOX, just as WS_TABSTOP shares 0x00010000 with WS_MAXIMIZEBOX.
// Which one is meant depends on the window: controls in a dialog read them as group and tab stop,
// framed top-level windows as caption buttons.
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
inline constexpr DWORD WS_ICONIC = WS_MINIMIZE;
inline constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// Adds up to 0x00CF0000. WS_OVERLAPPED is 0 and contributes nothing, so it cannot be tested as a
// bit: an overlapped window is one with neither WS_POPUP nor WS_CHILD.
inline constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// The extended styles are a separate 32-bit word, read with GWL_EXSTYLE. Their values overlap
// those of the plain styles, so 0x00010000 is WS_EX_CONTROLPARENT here and WS_TABSTOP there.
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
// Reflects a place in the Z order. To change it on a live window, use SetWindowPos with
// HWND_TOPMOST or HWND_NOTOPMOST, since writing the bit alone does not move the window.
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
inline constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
inline constexpr DWORD WS_EX_MDICHILD = 0x00000040;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
// Lets dialog navigation descend into this window's children when it looks for the next tab stop.
// Without it, controls inside a nested container are not reached by Tab.
inline constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// ---- Class styles and class data ------------------------------------------------------

inline constexpr UINT CS_VREDRAW = 0x0001;
// Together with CS_VREDRAW it invalidates the whole client area on a size change. Without them
// only newly exposed parts are painted, which leaves centred or stretched content stale.
inline constexpr UINT CS_HREDRAW = 0x0002;
inline constexpr UINT CS_DBLCLKS = 0x0008;
// The window keeps one device context for its lifetime, so fonts and modes selected into it stay
// selected from one paint to the next.
inline constexpr UINT CS_OWNDC = 0x0020;
inline constexpr UINT CS_CLASSDC = 0x0040;
inline constexpr UINT CS_PARENTDC = 0x0080;
inline constexpr UINT CS_NOCLOSE = 0x0200;
inline constexpr UINT CS_SAVEBITS = 0x0800;
inline constexpr UINT CS_GLOBALCLASS = 0x4000;

// Negative indices name built-in class fields, while indices from 0 up are byte offsets into the
// cbClsExtra bytes. The GCLP_ names stand for pointer-sized values and the GCL_ names for plain
// integers.
inline constexpr int GCLP_MENUNAME = -8;
inline constexpr int GCLP_HBRBACKGROUND = -10;
inline constexpr int GCLP_HCURSOR = -12;
inline constexpr int GCLP_HICON = -14;
inline constexpr int GCLP_HMODULE = -16;
inline constexpr int GCL_CBWNDEXTRA = -18;
inline constexpr int GCL_CBCLSEXTRA = -20;
inline constexpr int GCLP_WNDPROC = -24;
inline constexpr int GCL_STYLE = -26;
inline constexpr int GCLP_HICONSM = -34;

// The same scheme as for classes: negative indices are built-in fields, and offsets from 0 address
// the window's cbWndExtra bytes. Replacing the procedure returns the old one, which the new
// procedure must call through CallWindowProc.
inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
// For a top-level window this is the owner, not the parent. To move a child window to another
// parent, use SetParent.
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_ID = -12;
// Frame measurements are cached, so after changing border or caption bits, call SetWindowPos with
// SWP_FRAMECHANGED to have the non-client area worked out again.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GWL_USERDATA = -21;

// ---- Creation, showing and positioning ----------------------------------------------------

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

namespace winsys_detail {
// Turns an integer into a handle with reinterpret_cast, which is not allowed in a constant
// expression. That is why the HWND_ values below are inline const and not constexpr, and cannot be
// used as case labels.
inline HWND hwnd_value(intptr_t v) { return reinterpret_cast<HWND>(v); }
}  // namespace winsys_detail
// The same null value as HWND_DESKTOP and as no handle at all. As the insert_after argument of
// SetWindowPos, null therefore means the top of the Z order, not leave it alone; that takes
// SWP_NOZORDER.
inline const HWND HWND_TOP = winsys_detail::hwnd_value(0);
inline const HWND HWND_BOTTOM = winsys_detail::hwnd_value(1);
// The negative values are markers and not windows. They are meaningful only as the insert_after
// argument or, for HWND_MESSAGE, as the parent at creation, and must not be sent messages.
inline const HWND HWND_TOPMOST = winsys_detail::hwnd_value(-1);
inline const HWND HWND_NOTOPMOST = winsys_detail::hwnd_value(-2);
inline const HWND HWND_DESKTOP = winsys_detail::hwnd_value(0);
inline const HWND HWND_MESSAGE = winsys_detail::hwnd_value(-3);

// These are command numbers and not flags, so they cannot be combined. Several names share a
// value: 1 is both SW_SHOWNORMAL and SW_NORMAL, and 3 both SW_SHOWMAXIMIZED and SW_MAXIMIZE.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_NORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// Most of these flags switch something off, so flags of 0 move, size, reorder and activate the
// window. To refresh only the frame, combine 0x0001 | 0x0002 | 0x0004 | 0x0010 | 0x0020 = 0x0037.
inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;
inline constexpr UINT SWP_NOOWNERZORDER = 0x0200;
inline constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_DEFERERASE = 0x2000;
inline constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
// Set by the layer in WM_WINDOWPOSCHANGED when the client area kept its size
// or place, so that DefWindowProc sends no WM_SIZE or WM_MOVE.
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
// Both client flags fill the gap between 0x0400 and 0x2000. If a handler swallows
// WM_WINDOWPOSCHANGED without calling DefWindowProc, no WM_SIZE or WM_MOVE follows, whatever these
// bits say.
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

// The WM_SIZE wParam codes. On SIZE_MINIMIZED the client size is 0 by 0, so layout code should
// skip it or avoid dividing by the size.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;
inline constexpr WPARAM SIZE_MAXSHOW = 3;
inline constexpr WPARAM SIZE_MAXHIDE = 4;

inline constexpr UINT WPF_SETMINPOSITION = 0x0001;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
// Next means lower in the Z order and previous means higher, so walking from GW_CHILD with
// GW_HWNDNEXT visits siblings from top to bottom.
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;
inline constexpr UINT GW_ENABLEDPOPUP = 6;

inline constexpr UINT GA_PARENT = 1;
inline constexpr UINT GA_ROOT = 2;
// Follows owners as well as parents, whereas GA_ROOT follows the parent chain only. For a control
// in an owned dialog, GA_ROOT gives the dialog and GA_ROOTOWNER the main window behind it.
inline constexpr UINT GA_ROOTOWNER = 3;

inline constexpr UINT CWP_ALL = 0x0000;
inline constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
inline constexpr UINT CWP_SKIPDISABLED = 0x0002;
inline constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// ---- Activation, hit testing, system commands ------------------------------------------------

inline constexpr WPARAM WA_INACTIVE = 0;
inline constexpr WPARAM WA_ACTIVE = 1;
inline constexpr WPARAM WA_CLICKACTIVE = 2;

inline constexpr LRESULT MA_ACTIVATE = 1;
inline constexpr LRESULT MA_ACTIVATEANDEAT = 2;
// Keeps the window inactive but still delivers the click, while MA_NOACTIVATEANDEAT also discards
// the click.
inline constexpr LRESULT MA_NOACTIVATE = 3;
inline constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

inline constexpr LRESULT HTERROR = -2;
// Sends the search on to the windows beneath in the same thread. Being negative, it needs a signed
// comparison, and storing it in an unsigned type would break tests such as result < 0.
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTSYSMENU = 3;
inline constexpr LRESULT HTGROWBOX = 4;
inline constexpr LRESULT HTSIZE = 4;
inline constexpr LRESULT HTMENU = 5;
inline constexpr LRESULT HTHSCROLL = 6;
inline constexpr LRESULT HTVSCROLL = 7;
inline constexpr LRESULT HTMINBUTTON = 8;
inline constexpr LRESULT HTMAXBUTTON = 9;
// The eight border codes follow the WMSZ_ edges with an offset of 9: HTLEFT 10 - 9 = WMSZ_LEFT 1,
// and HTBOTTOMRIGHT 17 - 9 = WMSZ_BOTTOMRIGHT 8. Added to SC_SIZE, the last one gives 0xF008. Keep
// the two lists in the same order.
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;
inline constexpr LRESULT HTBORDER = 18;
inline constexpr LRESULT HTCLOSE = 20;
inline constexpr LRESULT HTHELP = 21;

// The commands are 0x10 or more apart, which leaves the low four bits free for the edge or hit
// code.
inline constexpr WPARAM SC_SIZE = 0xF000;
inline constexpr WPARAM SC_MOVE = 0xF010;
inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_NEXTWINDOW = 0xF040;
inline constexpr WPARAM SC_PREVWINDOW = 0xF050;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_VSCROLL = 0xF070;
inline constexpr WPARAM SC_HSCROLL = 0xF080;
inline constexpr WPARAM SC_MOUSEMENU = 0xF090;
inline constexpr WPARAM SC_KEYMENU = 0xF100;
inline constexpr WPARAM SC_RESTORE = 0xF120;
inline constexpr WPARAM SC_TASKLIST = 0xF130;
inline constexpr WPARAM SC_HOTKEY = 0xF150;
inline constexpr WPARAM SC_CONTEXTHELP = 0xF180;

inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
// The same bit as DLGC_WANTMESSAGE. A control that returns it also takes Enter and Escape, so the
// dialog's default and cancel buttons stop reacting while it has the focus unless it passes those
// keys on.
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
inline constexpr UINT DLGC_WANTMESSAGE = 0x0004;
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// ---- Keyboard and mouse -------------------------------------------------------------------

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
// Key codes and characters overlap: 0x25 is VK_LEFT in WM_KEYDOWN but '%' in WM_CHAR, and 0x2E is
// VK_DELETE or '.'. Compare VK_ values only in key messages. Letters and digits have no names here
// because their codes equal 'A' to 'Z' and '0' to '9'.
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
// The digits between are found by adding: keypad 5 is 0x60 + 5 = 0x65. These codes come only with
// Num Lock on; otherwise the keypad sends the navigation keys.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_NUMPAD9 = 0x69;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// Function key n is VK_F1 + n - 1: F10 is 0x70 + 9 = 0x79 and F24 is 0x70 + 23 = 0x87, so the
// unnamed F13 to F23 can be worked out.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
// Pressed alone it arrives as WM_SYSKEYDOWN, because it activates the menu bar. A handler for
// WM_KEYDOWN alone misses it.
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_F24 = 0x87;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// The left and right codes are for key state queries. Key messages carry the plain VK_SHIFT,
// VK_CONTROL or VK_MENU in wParam.
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
// What the VK_OEM_ number keys type depends on the keyboard layout, so read typed punctuation from
// WM_CHAR and not from these codes.
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

// Flags in the wParam of mouse messages. There is no bit for Alt, which has to be asked for with
// GetKeyState(VK_MENU).
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;

// One notch of the wheel. Towards the user the high word is 0xFF88, which reads as -120 when taken
// as signed. Finer wheels send smaller steps, so add them up: 40 + 40 + 40 makes one notch, where
// dividing each step by 120 gives 0.
inline constexpr int WHEEL_DELTA = 120;

// Accelerator entry flags.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
// The modifier flags combine with FVIRTKEY: Ctrl+Shift with a virtual key is 0x01 | 0x04 | 0x08 =
// 0x0D. Without FVIRTKEY the entry's key is a character code.
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

// Standard cursors, given as resource numbers.
inline const LPSTR IDC_ARROW = MAKEINTRESOURCE(32512);
// The pointer holds only a number, 32513 = 0x7F01, so it must never be read or printed as text;
// IS_INTRESOURCE is true for it. Load these with a null instance, as they belong to the system and
// not to a module.
inline const LPSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPSTR IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const LPSTR IDC_SIZE = MAKEINTRESOURCE(32640);
inline const LPSTR IDC_ICON = MAKEINTRESOURCE(32641);
inline const LPSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPSTR IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const LPSTR IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const LPSTR IDC_NO = MAKEINTRESOURCE(32648);
inline const LPSTR IDC_HAND = MAKEINTRESOURCE(32649);
inline const LPSTR IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline const LPSTR IDC_HELP = MAKEINTRESOURCE(32651);

// ---- Queue ------------------------------------------------------------------------

inline constexpr UINT PM_NOREMOVE = 0x0000;
// Without this flag the message stays in the queue, so a loop that peeks and never removes sees
// the same message again and again.
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// The MSGF_ codes below are what the hook receives as its first argument, telling which modal loop
// took the message. Codes from MSGF_USER up are free for a program's own loops through
// CallMsgFilter.
inline constexpr int WH_MSGFILTER = -1;
inline constexpr int MSGF_DIALOGBOX = 0;
inline constexpr int MSGF_MESSAGEBOX = 1;
inline constexpr int MSGF_MENU = 2;
inline constexpr int MSGF_SCROLLBAR = 5;
inline constexpr int MSGF_NEXTWINDOW = 6;
inline constexpr int MSGF_USER = 4096;

// ---- Metrics and monitors ---------------------------------------------------------------

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
// The client area of a maximized window on the primary monitor, so it is smaller than SM_CXSCREEN
// and SM_CYSCREEN suggest.
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXMIN = 28;
inline constexpr int SM_CYMIN = 29;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
inline constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
inline constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
inline constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXMAXIMIZED = 61;
inline constexpr int SM_CYMAXIMIZED = 62;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
// The origin of the rectangle around all monitors. It is negative when a monitor lies left of or
// above the primary one, so a window at a negative position may well be visible.
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;

inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;

inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
inline constexpr UINT SPI_GETSNAPTODEFBUTTON = 0x005F;
// The value may be 0 for no scrolling, or the largest UINT to ask for a page per notch, so check
// for it before multiplying.
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;

// ---- Scroll bars ----------------------------------------------------------------------

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
// The handle passed along is a scroll bar control itself and not a window that has a bar on its
// border.
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

// These codes repeat values for the two directions, so 0 is line up or line left depending on
// whether WM_VSCROLL or WM_HSCROLL brought it. They also overlap the SB_HORZ group above, which
// selects a bar.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
// The position in the message's high word is only 16 bits: 70000 arrives as 70000 - 65536 = 4464.
// For longer ranges, read nTrackPos through GetScrollInfo with SIF_TRACKPOS.
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
// Equals 0x0001 | 0x0002 | 0x0004 | 0x0010 = 0x0017. SIF_DISABLENOSCROLL (0x0008) is left out, so
// a bar set with SIF_ALL alone vanishes when there is nothing to scroll instead of being grayed.
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

inline constexpr UINT ESB_ENABLE_BOTH = 0x0000;
inline constexpr UINT ESB_DISABLE_LTUP = 0x0001;
inline constexpr UINT ESB_DISABLE_RTDN = 0x0002;
// Both arrow bits, 1 | 2 = 3. Enabling is the absence of bits, so ESB_ENABLE_BOTH can only be
// compared and not tested with a mask.
inline constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// ---- Message boxes -------------------------------------------------------------------

inline constexpr UINT MB_OK = 0x00000000;
// The button sets are numbers within the low four bits and not flags: MB_OKCANCEL |
// MB_ABORTRETRYIGNORE gives 3, which is MB_YESNOCANCEL.
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
// Isolates the button set: for MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 = 0x0124, masking leaves
// 4, which is MB_YESNO.
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
// 0x30 contains the bits of both MB_ICONHAND (0x10) and MB_ICONQUESTION (0x20), so the icon has to
// be compared as a whole field.
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;

inline constexpr int IDOK = 1;
// Also the answer for Escape or the close button when the box has a Cancel button, so treat it as
// a refusal and not only as a click.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- Records ------------------------------------------------------------------------

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using MONITORENUMPROC = BOOL (*)(HMONITOR, HDC, LPRECT, LPARAM);

// Clear the record before filling it, since a leftover value in style, the extra byte counts or a
// handle would be taken as meant. It has no size field, unlike WNDCLASSEXA.
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Either a brush handle or a system colour number plus 1 cast to a handle. The 1 keeps colour
    // 0 apart from null, which means that the window erases its own background.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
using WNDCLASS = WNDCLASSA;

struct WNDCLASSEXA {
    // Must be set to sizeof(WNDCLASSEXA) before the call, since it identifies the layout of the
    // record.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
using WNDCLASSEX = WNDCLASSEXA;

struct CREATESTRUCTA {
    // The last argument of CreateWindowEx, passed through unread. A window procedure usually takes
    // its object pointer from here in WM_NCCREATE or WM_CREATE and stores it under GWLP_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // The geometry runs backwards compared with CreateWindowEx: cy, cx, y, x. A positional
    // initializer written in the usual order would swap the values without any compile error.
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCT = CREATESTRUCTA*;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    // SWP_ bits. Check SWP_NOMOVE and SWP_NOSIZE before using x, y, cx or cy, which mean nothing
    // when the matching bit is set.
    UINT flags;
};
using LPWINDOWPOS = WINDOWPOS*;

struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};

struct NCCALCSIZE_PARAMS {
    // On entry the three are the proposed window rectangle, the old window rectangle and the old
    // client rectangle. On return the first is the new client area.
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    // The smallest size a user can drag the window to. It covers the whole window with its frame,
    // so a minimum client size must first go through AdjustWindowRectEx.
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPLACEMENT {
    // Set this to sizeof(WINDOWPLACEMENT) before either placement call.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    // The restored position, kept even while the window is minimized or maximized. For ordinary
    // top-level windows it is relative to the work area, so do not mix it with GetWindowRect
    // results.
    RECT rcNormalPosition;
};

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    // The page counts against the range, so the highest position is nMax - nPage + 1: with a range
    // of 0 to 99 and a page of 10, that is 90. When the page covers the whole range there is
    // nothing to scroll.
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    // The monitor's area without task bars and the like. Place windows by this rectangle, in
    // virtual screen coordinates that may be negative.
    RECT rcWork;
    DWORD dwFlags;
};

struct NONCLIENTMETRICSA {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTA lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTA lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSA;

// The byte fVirt is followed by one byte of padding so that key is aligned, which puts key at
// offset 2 and cmd at 4, 6 bytes in all.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

// ---- Functions -------------------------------------------------------------------------

extern "C" {

// Classes.
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* out);
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR name, WNDCLASSEXA* out);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);

// Windows.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Works synchronously: children are destroyed and WM_DESTROY and WM_NCDESTROY handled before it
// returns, so an object freed by those handlers must not be touched afterwards.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// Needs WS_VISIBLE on the window and on its ancestors, so a shown control in a hidden dialog
// counts as not visible. Being covered by other windows makes no difference.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsChild(HWND parent, HWND hwnd);
// Gives the parent of a child window but the owner of a popup. Use GetAncestor with GA_PARENT when
// only a true parent will do.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT command);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
HWND FindWindowA(LPCSTR class_name, LPCSTR window_name);

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Returns the previous value, so 0 may mean failure or simply that the old value was 0.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
// Holds 32 bits. The handles of this layer survive that, but an ordinary 64-bit pointer is cut, so
// pointers belong in the Ptr variants.
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
// The size counts the terminator: with 6, at most 5 characters are copied, and longer text is cut.
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND hwnd);

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);

ATOM GlobalAddAtomA(LPCSTR name);
ATOM GlobalFindAtomA(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);
// Every caller with the same name gets the same number. It is known only at run time, so it is
// compared with if and cannot be a case label.
UINT RegisterWindowMessageA(LPCSTR name);

// Geometry.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int command);
BOOL BringWindowToTop(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL GetWindowRect(HWND hwnd, LPRECT out);
BOOL GetClientRect(HWND hwnd, LPRECT out);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// A RECT can be passed as two points with a count of 2. A null window stands for the screen, so
// null as the source converts from screen to client coordinates.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT ini);

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* out);
BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM param);

// Window scroll bars.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
// cbSize and fMask must be filled in beforehand, and only the fields named in fMask are written.
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// Queue and dispatch.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL WaitMessage();
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int exit_code);
// Calls the window procedure and returns its result, bypassing the queue, so it runs before
// messages posted earlier. PostMessage returns at once, so pointers to locals must not be posted.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DispatchMessageA(const MSG* msg);
// Posts the WM_CHAR that belongs to a WM_KEYDOWN and leaves the message itself unchanged. Call it
// before DispatchMessage; without it, edit controls receive no typed text.
BOOL TranslateMessage(const MSG* msg);
LONG GetMessageTime();
DWORD GetMessagePos();
DWORD GetQueueStatus(UINT flags);
BOOL InSendMessage();

// Accelerators and the message filter.
HACCEL CreateAcceleratorTableA(ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// Nonzero means the key was turned into a command, and the loop must then skip TranslateMessage
// and DispatchMessage or the key acts twice.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD thread);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
BOOL CallMsgFilterA(LPMSG msg, int code);

// Keyboard and mouse.
SHORT GetKeyState(int key);
SHORT GetAsyncKeyState(int key);
BOOL GetKeyboardState(BYTE* state);
BOOL SetKeyboardState(BYTE* state);
UINT MapVirtualKeyA(UINT code, UINT map_type);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
BOOL ReleaseCapture();
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(LPCRECT rect);
BOOL GetClipCursor(LPRECT rect);
UINT GetDoubleClickTime();
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Changes a counter and not a switch: the cursor shows while the count is 0 or more, so each hide
// needs exactly one matching show.
int ShowCursor(BOOL show);

// The caret is shared by the windows of a queue and starts hidden. Create and show it on
// WM_SETFOCUS and destroy it on WM_KILLFOCUS, or it stays with a window that no longer takes
// typing.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
UINT GetCaretBlinkTime();

// Timers.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Rectangles and points.
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT to, const RECT* from);
BOOL IsRectEmpty(const RECT* rect);
// Left and top are inside, right and bottom outside: for {0, 0, 10, 10}, the point (9, 9) is in
// and (10, 10) is not. Adjacent rectangles thus never share a point.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// For {0, 0, 10, 10} and {5, 5, 20, 20} the result is {5, 5, 10, 10}. Rectangles that merely touch
// give an empty result and FALSE.
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b);
// The smallest rectangle around both, which may cover points in neither. An empty input is ignored
// instead of pulling the result towards its corner.
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

// Message boxes, help, the shell and the beep: recorded (see winsys/testing.h).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);
BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data);
// The result is not a real instance handle: read as an integer, a value above 32 means success and
// a smaller one is an error code.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int show);

}  // extern "C"

// The narrow functions under their plain names, as the Parts write them.
inline ATOM RegisterClass(const WNDCLASSA* wc) { return RegisterClassA(wc); }
// The plain names are inline functions and not macros, so a class may have a member of the same
// name without it being rewritten, and the arguments are type checked.
inline ATOM RegisterClassEx(const WNDCLASSEXA* wc) { return RegisterClassExA(wc); }
inline BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) { return UnregisterClassA(name, instance); }
inline BOOL GetClassInfo(HINSTANCE i, LPCSTR n, WNDCLASSA* o) { return GetClassInfoA(i, n, o); }
inline BOOL GetClassInfoEx(HINSTANCE i, LPCSTR n, WNDCLASSEXA* o) { return GetClassInfoExA(i, n, o); }
inline ULONG_PTR GetClassLongPtr(HWND h, int i) { return GetClassLongPtrA(h, i); }
inline ULONG_PTR SetClassLongPtr(HWND h, int i, LONG_PTR v) { return SetClassLongPtrA(h, i, v); }
inline int GetClassName(HWND h, LPSTR b, int s) { return GetClassNameA(h, b, s); }
inline HWND CreateWindowEx(DWORD ex, LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int w, int h,
                           HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
    return CreateWindowExA(ex, cls, name, style, x, y, w, h, parent, menu, inst, param);
}
// Both short forms differ from CreateWindowEx only in passing 0 as the extended style.
inline HWND CreateWindowA(LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int w, int h, HWND parent,
                          HMENU menu, HINSTANCE inst, LPVOID param) {
    return CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param);
}
inline HWND CreateWindow(LPCSTR cls, LPCSTR name, DWORD style, int x, int y, int w, int h, HWND parent,
                         HMENU menu, HINSTANCE inst, LPVOID param) {
    return CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param);
}
inline HWND FindWindow(LPCSTR c, LPCSTR n) { return FindWindowA(c, n); }
inline LONG_PTR GetWindowLongPtr(HWND h, int i) { return GetWindowLongPtrA(h, i); }
inline LONG_PTR SetWindowLongPtr(HWND h, int i, LONG_PTR v) { return SetWindowLongPtrA(h, i, v); }
inline LONG GetWindowLong(HWND h, int i) { return GetWindowLongA(h, i); }
// Takes the value as a 32-bit LONG, so passing a window procedure or object pointer here would cut
// it.
inline LONG SetWindowLong(HWND h, int i, LONG v) { return SetWindowLongA(h, i, v); }
inline LRESULT CallWindowProc(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcA(p, h, m, w, l); }
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }
inline BOOL SetWindowText(HWND h, LPCSTR t) { return SetWindowTextA(h, t); }
inline int GetWindowText(HWND h, LPSTR b, int s) { return GetWindowTextA(h, b, s); }
inline int GetWindowTextLength(HWND h) { return GetWindowTextLengthA(h); }
inline BOOL SetProp(HWND h, LPCSTR n, HANDLE d) { return SetPropA(h, n, d); }
inline HANDLE GetProp(HWND h, LPCSTR n) { return GetPropA(h, n); }
inline HANDLE RemoveProp(HWND h, LPCSTR n) { return RemovePropA(h, n); }
inline ATOM GlobalAddAtom(LPCSTR n) { return GlobalAddAtomA(n); }
inline ATOM GlobalFindAtom(LPCSTR n) { return GlobalFindAtomA(n); }
inline UINT GlobalGetAtomName(ATOM a, LPSTR b, int s) { return GlobalGetAtomNameA(a, b, s); }
inline UINT RegisterWindowMessage(LPCSTR n) { return RegisterWindowMessageA(n); }
inline BOOL SystemParametersInfo(UINT a, UINT p, PVOID d, UINT i) { return SystemParametersInfoA(a, p, d, i); }
inline BOOL GetMonitorInfo(HMONITOR m, MONITORINFO* o) { return GetMonitorInfoA(m, o); }
// Returns 0 for WM_QUIT and may return -1 for an error, so a loop should test for a result above 0
// instead of nonzero. Under the test harness, waiting here at idle is also what makes the next
// script step run.
inline BOOL GetMessage(LPMSG m, HWND h, UINT f, UINT l) { return GetMessageA(m, h, f, l); }
inline BOOL PeekMessage(LPMSG m, HWND h, UINT f, UINT l, UINT r) { return PeekMessageA(m, h, f, l, r); }
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageA(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageA(t, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageA(h, m, w, l); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageA(m); }
inline HACCEL CreateAcceleratorTable(ACCEL* e, int n) { return CreateAcceleratorTableA(e, n); }
inline HACCEL LoadAccelerators(HINSTANCE i, LPCSTR n) { return LoadAcceleratorsA(i, n); }
inline int TranslateAccelerator(HWND h, HACCEL t, LPMSG m) { return TranslateAcceleratorA(h, t, m); }
inline HHOOK SetWindowsHookEx(int id, HOOKPROC p, HINSTANCE m, DWORD t) { return SetWindowsHookExA(id, p, m, t); }
inline BOOL CallMsgFilter(LPMSG m, int c) { return CallMsgFilterA(m, c); }
inline UINT MapVirtualKey(UINT c, UINT t) { return MapVirtualKeyA(c, t); }
inline HCURSOR LoadCursor(HINSTANCE i, LPCSTR n) { return LoadCursorA(i, n); }
inline int MessageBox(HWND o, LPCSTR t, LPCSTR c, UINT ty) { return MessageBoxA(o, t, c, ty); }
inline BOOL WinHelp(HWND h, LPCSTR f, UINT c, ULONG_PTR d) { return WinHelpA(h, f, c, d); }
inline HINSTANCE ShellExecute(HWND h, LPCSTR o, LPCSTR f, LPCSTR p, LPCSTR d, int s) {
    return ShellExecuteA(h, o, f, p, d, s);
}
