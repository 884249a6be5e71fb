// The message dialog; see mwmsgdlg.h.
#include "mswin/mwmsgdlg.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "mswin/mw3d.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdialogs.h"
#include "mswin/mwform.h"
#include "mswin/mwpicture.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "pi/xiscreen.h"
#include "platform/littleendian.h"
#include "props/appprops.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_option.h"
#include "sm_prop.h"

namespace {

// The "3D" option's bit that gives the message dialog its 3-D look.
constexpr uint32_t kDialog3d = 0x0200;

// Buttons share one width: this minimum or the widest label, whichever is larger. Three buttons
// whose widest label measures 90 pixels take a row of (90 + 16) * 3 - 16 = 302.
constexpr int kButtonMinWidth = 70;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 16;
constexpr int kMsgDlgMargin = 18;
constexpr int kMinHeight = 70;
// Added below the message area when there are buttons. They start at the old bottom edge, so 38 -
// 28 = 10 pixels stay free beneath them.
constexpr int kButtonRowHeight = 38;
constexpr int kMsgDlgTextInset = 10;  // message_box_width less this is the wrapping width
constexpr WORD kTextId = 0xFFFF;
// Predefined class ordinals of a dialog template, written after a 0xFFFF word in place of a class
// name.
constexpr WORD kStaticClass = 0x82;
constexpr WORD kButtonClass = 0x80;
// Keeps button ids within 0 to 15, so the key built as '0' plus the id lies between '0' and '?'.
constexpr int kIdBits = 0xF;
constexpr int kScreenSelector = 10;  // pi_form_of: the object is a screen
constexpr int kMessageBoxWidth = 3328;  // the application's message_box_width property
// Below this the default applies, not the minimum: 69 gives 240, while 70 is taken as it is.
constexpr int kMessageBoxWidthMin = 70;
constexpr int kMessageBoxWidthDefault = 240;

// The dialog font and icon: made for one dialog, read by its procedure.
HFONT g_font = nullptr;
// Set just around the dialog call; while it is null, WM_PAINT leaves the painting to the dialog
// manager.
HICON g_icon = nullptr;

// ---- The template ------------------------------------------------------------------------
//
// The bytes of a DLGTEMPLATE in memory, little-endian: a header, then the
// menu, class and title fields, then each item on a four-byte boundary.

class TemplateWriter {
public:
    void word(uint16_t v) { le_append_u16(bytes_, v); }
    void dword(uint32_t v) { le_append_u32(bytes_, v); }
    // Counts first, then converts. The buffer is one longer than the count and filled with zeros,
    // so an ending 0 is written even when the conversion yields nothing; without it the next
    // template field would be read as text.
    void text(const char* s) {
        std::vector<char16_t> wide(static_cast<size_t>(wc_to_wide(nullptr, s)) + 1, u'\0');
        wc_to_wide(wide.data(), s);
        for (char16_t c : wide) {
            word(static_cast<uint16_t>(c));
            if (c == u'\0') break;
        }
    }
    // Windows expects each item on a four-byte boundary. The padding counts from the start of the
    // buffer, so the finished bytes must be copied to a block that is itself aligned.
    void align() {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// One control laid out in pixels; write_item converts it to dialog units. The right and bottom of
// the rectangle hold a size here, so it must not go to functions that expect edges.
struct Item {
    DWORD style;
    RECT pixels;  // left, top, width, height
    WORD id;
    WORD class_ordinal;
    std::string text;
};

// Pixels in dialog units: positions rounded down, sizes rounded up.
int units_down(int pixels, int per, int base) { return pixels * per / base; }
// With a horizontal base of 8, 70 pixels give (280 + 7) / 8 = 35 units and 71 give 36. Rounding a
// size down could make a control narrower than its measured text.
int units_up(int pixels, int per, int base) { return (pixels * per + base - 1) / base; }

// The order and width of these fields are those of DLGITEMTEMPLATE: style, extended style,
// position, size, id, class, text, creation data. A field moved or widened shifts everything that
// follows it.
void write_item(TemplateWriter& w, const Item& item, int base_x, int base_y) {
    w.align();
    w.dword(item.style | WS_CHILD | WS_VISIBLE);
    w.dword(0);
    w.word(static_cast<uint16_t>(units_down(item.pixels.left, 4, base_x)));
    w.word(static_cast<uint16_t>(units_down(item.pixels.top, 8, base_y)));
    w.word(static_cast<uint16_t>(units_up(item.pixels.right, 4, base_x)));
    w.word(static_cast<uint16_t>(units_up(item.pixels.bottom, 8, base_y)));
    w.word(item.id);
    // Announces that the next word is a class ordinal and not the start of a class name.
    w.word(0xFFFF);
    w.word(item.class_ordinal);
    w.text(item.text.c_str());
    w.word(0);  // no creation data
}

// The message font: the system's message font, or DEFAULT_GUI_FONT when it
// cannot be made (then nothing is to be deleted afterwards).
HFONT dialog_font(bool* created) {
    NONCLIENTMETRICSA metrics{};
    // The call checks this size, so it must be set beforehand.
    metrics.cbSize = sizeof metrics;
    *created = false;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        if (HFONT font = CreateFontIndirectA(&metrics.lfMessageFont); font != nullptr) {
            *created = true;
            return font;
        }
    }
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Centres the dialog on the screen, or on the work area of its monitor when
// the driver runs on several monitors.
void centre(HWND dialog) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The work area leaves out the taskbar. If the monitor query fails, the primary screen's full
    // size set above stays in use.
    if ((mw_context().flags & MW_MONITORS) != 0) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info)) area = info.rcWork;
    }
    RECT r{};
    GetWindowRect(dialog, &r);
    // A dialog larger than the area keeps its caption's left end on it.
    const int left = static_cast<int>(area.left), top = static_cast<int>(area.top);
    // On an area from 0 to 1920 a dialog 400 wide lands at 760; one 2000 wide would land at -40
    // and is held at 0.
    const int x = std::max(left, left + static_cast<int>(area.right - area.left - (r.right - r.left)) / 2);
    const int y = std::max(top, top + static_cast<int>(area.bottom - area.top - (r.bottom - r.top)) / 2);
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returning TRUE keeps the enumeration going to the next child. No redraw is asked for, because
// this runs during WM_INITDIALOG, before the dialog is shown.
BOOL CALLBACK font_to_child(HWND child, LPARAM font) {
    SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

// The answer key of a standard box.
int standard_answer_key(int answer) {
    const MsgDerived* derived = msg_derived();
    // Yes and No answer with the letters of the message table, so the reader sees the key a user
    // would have typed. The cast keeps a letter above 127 positive. Without the table, and for any
    // other result, the acknowledge key is the answer.
    if (answer == IDYES && derived != nullptr) return static_cast<unsigned char>(derived->yes);
    if (answer == IDNO && derived != nullptr) return static_cast<unsigned char>(derived->no);
    return opt_get(ER_ACK_KEY);
}

UINT standard_type(int kind) {
    switch (kind) {
        case PI_MSG_ERROR: return MB_ICONERROR;
        case PI_MSG_INFORMATION: return MB_ICONINFORMATION;
        case PI_MSG_WARNING: return MB_ICONWARNING;
        case PI_MSG_QUESTION: return MB_ICONQUESTION | MB_YESNO;
        default: return MB_OK;
    }
}

}  // namespace

// The length of -1 makes Windows convert and count the ending 0 too, so "abc" counts 4 and a null
// text, taken as empty, counts 1.
int wc_to_wide(char16_t* target, const char* text) {
    if (text == nullptr) text = "";
    const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (target == nullptr) return count;
    return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<LPWSTR>(target), count);
}

// The icon bits are compared as one group value, not tested singly: 0x30 is the exclamation mark,
// not hand plus question. A name that does not load falls back to this group. System icons are
// shared and must not be destroyed.
HICON wc_msgdlg_icon(const char* name, int style) {
    if (name != nullptr && *name != '\0')
        if (HICON icon = mw_icon_load(name); icon != nullptr) return icon;
    switch (style & 0x70) {
        case 0x10: return LoadIconA(nullptr, IDI_HAND);
        case 0x20: return LoadIconA(nullptr, IDI_QUESTION);
        case 0x30: return LoadIconA(nullptr, IDI_EXCLAMATION);
        case 0x40: return LoadIconA(nullptr, IDI_ASTERISK);
        default: return nullptr;
    }
}

// Measures text and labels on a screen device context, lays the controls out in pixels, writes
// them as a template in memory and runs it modally. The id passed to EndDialog comes back as the
// result; 0 also stands for a dialog that could not be created.
int wc_msgdlg_run(HWND owner, const PiMessageDialog& request, const char* title, int style) {
    const char* text = request.text != nullptr ? request.text : "Error";
    const HICON icon = wc_msgdlg_icon(request.extra_text, style);

    bool font_created = false;
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Measuring uses the same font that WM_INITDIALOG later gives to the controls; with another
    // one the wrapped text would not fit its item.
    g_font = dialog_font(&font_created);
    HGDIOBJ old_font = SelectObject(dc, g_font);

    // The buttons, up to the first absent one: the widest label, at least 70.
    int buttons = 0;
    int button_width = kButtonMinWidth;
    for (const PiMessageButton& b : request.buttons) {
        // The first absent entry ends the list, so a button placed after a gap is not shown.
        if (b.values[0] == 0) break;
        const char* label = b.label != nullptr ? b.label : "";
        SIZE extent{};
        GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &extent);
        button_width = std::max(button_width, static_cast<int>(extent.cx));
        ++buttons;
    }
    const int row_width = buttons > 0 ? (button_width + kButtonGap) * buttons - kButtonGap : 0;

    int box_width = sm_prop_get_int(PR_APPLICATION, kMessageBoxWidth);
    // A property that cannot be read (an error code) counts as its default.
    if (box_width < kMessageBoxWidthMin) box_width = kMessageBoxWidthDefault;
    // At the default width of 240 lines wrap at 230. DrawTextA then sets the real size in the
    // rectangle, and a single word longer than a line can widen it. Ampersands stay plain
    // characters.
    RECT measured{0, 0, box_width - kMsgDlgTextInset, 0};
    DrawTextA(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    const int text_width = measured.right - measured.left;
    const int text_height = measured.bottom - measured.top;
    const int content_width = std::max(text_width, row_width);
    SelectObject(dc, old_font);
    DeleteDC(dc);

    const bool has_title = title != nullptr && *title != '\0';
    DWORD dialog_style = WS_POPUP | WS_SYSMENU | DS_MODALFRAME;
    if ((style & 0x1000) != 0) dialog_style |= DS_SYSMODAL;
    if (has_title) dialog_style |= WS_CAPTION;

    // Layout in pixels.
    std::vector<Item> items;
    // A text of 200 by 32 gives a width of 236 and a height of 70, because 32 + 36 = 68 is under
    // the minimum. From here on left is the start of the text area and right the full dialog
    // width.
    RECT r{0, 0, content_width + 2 * kMsgDlgMargin, std::max(text_height + 2 * kMsgDlgMargin, kMinHeight)};
    if (icon != nullptr) {
        const int w = GetSystemMetrics(SM_CXICON);
        const int h = GetSystemMetrics(SM_CYICON);
        items.push_back({SS_ICON, {kMsgDlgMargin, (r.bottom - h) / 2, w, h}, MW_MSGDLG_ICON_ID, kStaticClass, ""});
        // Shifts the text area past the icon: with a 32-pixel icon left becomes 50 and a right of
        // 236 becomes 286. The text then runs from 68 to 268, with 18 pixels of margin after it.
        r.left += w + kMsgDlgMargin;
        r.right += w + kMsgDlgMargin;
    }
    items.push_back({SS_LEFT, {r.left + kMsgDlgMargin, (r.bottom - text_height) / 2, content_width, text_height}, kTextId,
                     kStaticClass, text});
    if (buttons > 0) {
        // The row is centred on the whole dialog, icon included: 156 pixels of buttons in 286
        // start at 65.
        int x = (r.right - row_width) / 2;
        for (int i = 0; i < buttons; ++i) {
            const PiMessageButton& b = request.buttons[i];
            // An index outside the shown buttons leaves them all as plain push buttons.
            const DWORD kind = i == request.default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            items.push_back({kind | WS_TABSTOP, {x, r.bottom, button_width, kButtonHeight},
                             static_cast<WORD>(b.values[1] & kIdBits), kButtonClass, b.label != nullptr ? b.label : ""});
            x += button_width + kButtonGap;
        }
        // Must follow the loop, whose buttons take the old bottom as their top edge.
        r.bottom += kButtonRowHeight;
    }

    // The template names no font, so its units are based on the system font and not on g_font. The
    // lower limit of 1 keeps the divisions valid.
    const LONG base = GetDialogBaseUnits();
    const int base_x = std::max(1, static_cast<int>(LOWORD(base)));
    const int base_y = std::max(1, static_cast<int>(HIWORD(base)));
    TemplateWriter w;
    // Header order of DLGTEMPLATE: style, extended style, item count, position, size, then menu,
    // class and title. The item count must match the items written below.
    w.dword(dialog_style);
    w.dword(0);
    w.word(static_cast<uint16_t>(items.size()));
    w.word(0);
    w.word(0);
    w.word(static_cast<uint16_t>(units_down(r.right, 4, base_x)));
    w.word(static_cast<uint16_t>(units_down(r.bottom, 8, base_y)));
    w.word(0);  // no menu
    w.word(0);  // the default class
    w.text(has_title ? title : "");
    for (const Item& item : items) write_item(w, item, base_x, base_y);
    w.align();

    int ended = 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, w.bytes().size());
    void* locked = block != nullptr ? GlobalLock(block) : nullptr;
    if (locked != nullptr) {
        std::memcpy(locked, w.bytes().data(), w.bytes().size());
        g_icon = icon;
        // Returns when the dialog has ended, so the template block and the font must stay valid
        // until then. The icon also travels as the parameter of WM_INITDIALOG.
        const INT_PTR result = DialogBoxIndirectParamA(mw_context().instance, static_cast<LPCDLGTEMPLATEA>(locked),
                                                       owner, wc_msgdlg_proc, reinterpret_cast<LPARAM>(icon));
        // A dialog that could not be made counts as one never shown.
        ended = result > 0 ? static_cast<int>(result) : 0;
        g_icon = nullptr;
        GlobalUnlock(block);
    }
    if (block != nullptr) GlobalFree(block);
    // The stock fallback font is not ours to delete, and a created one goes after the controls
    // that used it.
    if (font_created) DeleteObject(g_font);
    g_font = nullptr;
    return ended;
}

INT_PTR CALLBACK wc_msgdlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            if (lparam != 0) SendDlgItemMessageA(dialog, MW_MSGDLG_ICON_ID, STM_SETICON, static_cast<WPARAM>(lparam), 0);
            centre(dialog);
            EnumChildWindows(dialog, font_to_child, reinterpret_cast<LPARAM>(g_font));
            // Tells the dialog manager not to choose the focus; WM_ACTIVATE does that.
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wparam) != WA_INACTIVE) {
                const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                // The high word tells whether there is a default button, the low word holds its
                // id.
                if (HIWORD(def) == DC_HASDEFID) {
                    if (HWND button = GetDlgItem(dialog, LOWORD(def)); button != nullptr) SetFocus(button);
                    return TRUE;
                }
                // Without buttons the dialog keeps the keyboard itself, so
                // that Escape reaches it.
                if (HWND focus = GetFocus(); focus != dialog && !IsChild(dialog, focus)) SetFocus(dialog);
            }
            return FALSE;
        case WM_PAINT: {
            HWND item = GetDlgItem(dialog, MW_MSGDLG_ICON_ID);
            // Without an icon the message is left unhandled, so the default painting validates the
            // window.
            if (item == nullptr || g_icon == nullptr) return FALSE;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(dialog, &ps);
            RECT r{};
            GetWindowRect(item, &r);
            // Two points make up a rectangle, which is moved from screen to client coordinates for
            // DrawIcon.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            DrawIcon(dc, r.left, r.top, g_icon);
            EndPaint(dialog, &ps);
            return TRUE;
        }
        case WM_COMMAND:
            // Any command ends the dialog with its id: a click on button 3 returns 3, and Escape
            // arrives from the dialog manager as IDCANCEL, which is 2.
            EndDialog(dialog, LOWORD(wparam));
            return TRUE;
        case WM_ENTERMENULOOP:
            SendMessageA(dialog, WM_CANCELMODE, 0, 0);
            return TRUE;
        default:
            break;
    }
    // The control colour messages are numbered in sequence, so one range covers them all. With the
    // 3-D flag the returned brush paints the background.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        if (message == WM_CTLCOLORBTN && g_font != nullptr) SelectObject(dc, g_font);
        if ((mw_context().flags & kDialog3d) != 0) return reinterpret_cast<INT_PTR>(mw3d_face_brush(dc));
    }
    return FALSE;
}

// Blocks input behind the message, gets the answer from the custom dialog or the standard box,
// lifts the block and queues the key. The key goes in last, once the current form is active again.
int wc_msgdlg_show(int kind, void* data) {
    if (data == nullptr) return 0;
    const PiMessageDialog& request = *static_cast<const PiMessageDialog*>(data);
    DriverContext& c = mw_context();
    // Without a title the box shows the frame's title.
    const bool titled = request.title != nullptr && request.title[0] != '\0';
    std::string caption = titled ? request.title : c.frame_title;

    if (c.logo != nullptr) DestroyWindow(c.logo);
    // Must be paired with the call that passes 0 below. The window it returns owns either kind of
    // box.
    HWND owner = mw_modal_state_set(1);
    // The zoom forms of the window stack take no input while the dialog is up.
    for (ScreenRecord* s = xi_screen_current(); s != nullptr; s = s->below) {
        if (xi_screen_is_zoom_form(s) == 0) continue;
        if (HWND window = mw_form_window(pi_form_of(kScreenSelector, s)); window != nullptr) EnableWindow(window, FALSE);
    }
    int key = 0;
    if (request.kind != 0) {
        // An id of 2 becomes the key '2'; a dialog that could not be shown gives '0'.
        key = '0' + wc_msgdlg_run(owner, request, caption.c_str(), request.options);
    } else {
        const int answer = MessageBoxA(owner, request.text != nullptr ? request.text : "", caption.c_str(),
                                       standard_type(kind));
        key = standard_answer_key(answer);
    }
    mw_modal_state_set(0);
    // The current form becomes active again, which also enables the windows
    // stacked below it.
    if (ScreenRecord* current = xi_screen_current(); current != nullptr)
        mw_form_activate(pi_form_of(kScreenSelector, current));
    pi_inputq_push(key);
    return 0;
}
