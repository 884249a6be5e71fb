// The slider window (see mwslider.h).
//
// The window keeps a SliderRecord in its window word. The trackbar works on
// scaled integers: the value times 10^digits, divided by a step so that the
// control never needs more than 32767 positions. A vertical slider negates
// its positions, so the top of the control (its smallest position) is the
// maximum. The slider keeps the position it set last: a scroll message
// applies its change to that position and sets the control there, whatever
// the trackbar did with the key or click on its own.
#include "mswin/mwslider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwwidget.h"
#include "pi/pidisplay.h"
#include "screens/amount.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"

namespace {

// Implements a slider as a window holding an edit field and a trackbar that show the same number.
// Typed text goes through take_text to a trackbar position, and trackbar messages go through
// scroll and show_value back to the text. Both directions share the SliderRecord made at WM_CREATE
// and freed at WM_DESTROY, whose kScrolling flag keeps a scroll's own text change from being read
// back as typing. Layout requests are posted and merged, so several changes lead to one layout. At
// the end, mw_slider_create prepares the creation parameters and mw_slider_setup brings an
// existing slider up to date with its display.
constexpr const char* kEditClass = "EDIT";
constexpr int kSliderTextMax = 31;       // characters of typed text taken over
constexpr int kDigitsMax = 32;     // decimal digits of the width format
constexpr int kPositionsMax = 32767;

// Set from the first scroll message until SB_ENDSCROLL; meanwhile the edit field's EN_CHANGE is
// ignored.
constexpr uint32_t kScrolling = 0x1;
// Set while a MW_SLIDER_LAYOUT_PENDING message is on its way, so that no second one is posted.
constexpr uint32_t kLayoutPending = 0x2;
constexpr uint32_t kHorizontal = 0x4;

// Owned by the window: create allocates it and destroy_record deletes it. Away from the ends of
// the range, position times step is the value scaled by 10^digits. With digits 2 and step 1,
// position 1250 stands for 12.50.
struct SliderRecord {
    HWND edit = nullptr;
    HWND control = nullptr;
    int text_width = 0;     // characters
    float minimum = 0;
    float maximum = 0;
    int digits = 0;
    int offset = 0;         // always 0 as computed
    int step = 1;           // value units per position; negative for a vertical slider
    uint32_t flags = 0;
    int position = 0;       // the position set last
};

// One original procedure serves the trackbars of all sliders, as they share one window class.
WNDPROC g_trackbar_proc = nullptr;
char g_decimal_point = '.';

// Null before create has stored the record and after destroy_record, so message handlers must test
// it.
SliderRecord* slider_record_of(HWND window) { return reinterpret_cast<SliderRecord*>(GetWindowLongPtrA(window, 0)); }

double power_of_ten(int digits) { return std::pow(10.0, digits); }

// The formatted length of a limit, as the text width counts it.
int limit_length(float value, int digits) {
    char format[16];
    if (digits <= 0) {
        std::snprintf(format, sizeof format, "%%.0f");
    } else {
        std::snprintf(format, sizeof format, "%%#.%df", std::min(digits, kDigitsMax));
    }
    char text[96];
    const int n = std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return std::clamp(n, 0, static_cast<int>(sizeof text) - 1);
}

// The longer of the two limits decides: 0 to 100 with 2 digits compares "0.00" with "100.00" and
// gives 6.
int text_width_of(const SliderRecord& r) {
    return std::max(limit_length(r.minimum, r.digits), limit_length(r.maximum, r.digits));
}

// Half away from zero.
long round_away(double value) { return static_cast<long>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5)); }

bool is_trackbar(const SliderRecord&) { return true; }

int range_min(const SliderRecord& r) { return static_cast<int>(SendMessageA(r.control, TBM_GETRANGEMIN, 0, 0)); }
int range_max(const SliderRecord& r) { return static_cast<int>(SendMessageA(r.control, TBM_GETRANGEMAX, 0, 0)); }

// Keeps the record and the control in step. TBM_SETPOS sends no scroll message to the parent, so
// this does not lead back into scroll.
void position_set(SliderRecord& r, int position) {
    r.position = position;
    SendMessageA(r.control, TBM_SETPOS, TRUE, position);
}

// Sets the control's range from the limits and digits: false when the scaled
// limits do not fit 32-bit integers.
bool slider_set_range(SliderRecord& r) {
    const double scale = power_of_ten(r.digits);
    const double lo_value = static_cast<double>(r.minimum) * scale;
    const double hi_value = static_cast<double>(r.maximum) * scale;
    // Both refusals come before any change to the record or the control. change_setting relies on
    // this when it restores the old values.
    if (lo_value < -2147483648.0 || hi_value > 2147483647.0) return false;
    long long lo = static_cast<long long>(lo_value);
    long long hi = static_cast<long long>(hi_value);
    if (hi - lo < 0) return false;
    // The smallest step that leaves at most 32767 positions between the ends. A span of 32767
    // gives 32766 / 32767 + 1 = 1, and a span of 100000 gives 3 + 1 = 4, hence 25000 positions.
    // Equal limits give 1, so the divisions below never divide by zero.
    long long step = (hi - lo - 1) / kPositionsMax + 1;
    lo /= step;
    hi /= step;
    // Limits 0 to 100 become positions -100 to 0 with step -1, so position -25 times the step is
    // 25 again.
    if ((r.flags & kHorizontal) == 0) {
        const long long negated_lo = -hi;
        hi = -lo;
        lo = negated_lo;
        step = -step;
    }
    SendMessageA(r.control, TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(lo));
    SendMessageA(r.control, TBM_SETRANGEMAX, FALSE, static_cast<LPARAM>(hi));
    SendMessageA(r.control, TBM_SETTICFREQ, static_cast<WPARAM>((hi - lo) / 10), 0);
    r.offset = 0;
    // Must be stored before the position is used, since show_value and take_text convert with it.
    r.step = static_cast<int>(step);
    // The low end: the minimum's position (the maximum's end of a vertical control).
    position_set(r, static_cast<int>((r.flags & kHorizontal) != 0 ? lo : hi));
    return true;
}

// The value's text: the scaled integer with the decimal point put in.
std::string value_text(long value, int digits) {
    char number[32];
    std::snprintf(number, sizeof number, "%ld", value);
    std::string text = number;
    if (digits <= 0) return text;
    std::string sign;
    // The sign is set aside so that the padding zeros go between it and the digits: -5 with 2
    // digits becomes "-.05".
    if (!text.empty() && text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    const size_t d = static_cast<size_t>(digits);
    if (text.size() < d) {
        text = std::string(1, g_decimal_point) + std::string(d - text.size(), '0') + text;
    } else {
        text.insert(text.size() - d, 1, g_decimal_point);
    }
    return sign + text;
}

void show_value(SliderRecord& r) {
    const bool horizontal = (r.flags & kHorizontal) != 0;
    const int position = r.position;
    const double scale = power_of_ten(r.digits);
    long value = static_cast<long>(position + r.offset) * r.step;
    // At the ends the exact limit is shown instead of position times step, because dividing by the
    // step drops a remainder. Limits 0 to 100001 have step 4 and last position 25000, which would
    // read 100000. A vertical slider has its low end at the largest position.
    const bool low_end = horizontal ? position <= range_min(r) : position >= range_max(r);
    const bool high_end = horizontal ? position >= range_max(r) : position <= range_min(r);
    if (low_end) {
        value = round_away(static_cast<double>(r.minimum) * scale);
    } else if (high_end) {
        value = round_away(static_cast<double>(r.maximum) * scale);
    }
    // Changing the text makes the edit field send EN_CHANGE. Outside a scroll this comes back
    // through take_text, which sets the position from the text just written.
    SetWindowTextA(r.edit, value_text(value, r.digits).c_str());
}

// The edit field's text became the value (typed by the user).
void take_text(SliderRecord& r) {
    char text[kSliderTextMax + 1] = {};
    GetWindowTextA(r.edit, text, sizeof text);
    const char* start = text;
    while (*start == ' ' || *start == '\t') ++start;
    const char* cursor = start;
    double number = txt_scan_double(&cursor);
    // Nothing that reads as a number counts as blank.
    const bool blank = std::find_if(start, cursor, [](char c) { return c >= '0' && c <= '9'; }) == cursor;
    // The number is held within the limits, but the typed text is left alone so that the user can
    // go on typing: 250 on a scale to 100 puts the thumb at 100 and still reads 250.
    if (blank || number < static_cast<double>(r.minimum)) number = static_cast<double>(r.minimum);
    if (number > static_cast<double>(r.maximum)) number = static_cast<double>(r.maximum);
    const long scaled = round_away(number * power_of_ten(r.digits));
    // The division drops what lies between two positions: 10 with step 4 lands on position 2,
    // while the text keeps the 10.
    position_set(r, static_cast<int>(scaled / r.step - r.offset));
    // Writes the minimum into a field without a number. The EN_CHANGE this causes calls take_text
    // again, but that text has digits, so it ends there.
    if (blank) show_value(r);
}

// Lays the children out for an edit-field height of h; the height used.
int layout_with(HWND window, SliderRecord& r, int h) {
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    h = std::clamp(h, 0, height);
    int edit_width = 0;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(r.edit, WM_GETFONT, 0, 0));
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (HDC dc = GetDC(r.edit)) {
        HGDIOBJ old = SelectObject(dc, font);
        // The width is measured as a row of zeros, since text_width counts characters and not
        // pixels. Borders and the left formatting margin are added twice, once for each side.
        const std::string zeros(static_cast<size_t>(std::max(r.text_width, 0)), '0');
        SIZE extent{};
        RECT format{};
        SendMessageA(r.edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        if (GetTextExtentPoint32A(dc, zeros.c_str(), static_cast<int>(zeros.size()), &extent)) {
            edit_width = extent.cx + 2 * GetSystemMetrics(SM_CXBORDER) + 2 * format.left;
        }
        SelectObject(dc, old);
        ReleaseDC(r.edit, dc);
    }
    // A field that could not be measured or does not fit takes the full width.
    if (edit_width <= 0 || edit_width >= width) edit_width = width;
    const int overlap = is_trackbar(r) ? 1 : 0;
    // In a 200 by 50 window with h = 20 and a 60-pixel field, the field starts at x = 70 and the
    // trackbar at y = 19 with height 31, overlapping the field by one pixel.
    if ((r.flags & kHorizontal) != 0) {
        MoveWindow(r.edit, (width - edit_width) / 2, 0, edit_width, h, TRUE);
        const int top = std::max(h - overlap, 0);
        MoveWindow(r.control, 0, top, width, std::max(height - top, 0), TRUE);
    } else {
        MoveWindow(r.edit, 0, (height - h) / 2, edit_width, h, TRUE);
        const int left = std::max(edit_width - overlap, 0);
        MoveWindow(r.control, left, 0, std::max(width - left, 0), height, TRUE);
    }
    if (HWND parent = GetParent(window)) {
        RECT area{};
        GetWindowRect(window, &area);
        // Passing both corners in one call converts the whole rectangle to the parent's
        // coordinates, which InvalidateRect expects.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
        InvalidateRect(parent, &area, TRUE);
    }
    return h;
}

// The pending layout: the edit field's current height, at least its font's.
void layout_pending(HWND window, SliderRecord& r) {
    // Cleared before the work, so that a request made from here on posts a new message.
    r.flags &= ~kLayoutPending;
    RECT edit{};
    GetWindowRect(r.edit, &edit);
    int h = edit.bottom - edit.top;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(r.edit, WM_GETFONT, 0, 0));
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    if (HDC dc = GetDC(r.edit)) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) h = std::max(h, static_cast<int>(tm.tmHeight));
        SelectObject(dc, old);
        ReleaseDC(r.edit, dc);
    }
    layout_with(window, r, h);
}

void layout_request(HWND window, SliderRecord& r) {
    if ((r.flags & kLayoutPending) != 0) return;
    r.flags |= kLayoutPending;
    // If the message cannot be posted, the layout is done at once; otherwise the flag would stay
    // set and block later requests.
    if (!PostMessageA(window, MW_SLIDER_LAYOUT_PENDING, 0, 0)) layout_pending(window, r);
}

// Reports in the form of an ordinary control notification: identifier in the low word, code in the
// high word, the slider's window in lParam.
void notify_parent(HWND window, int code) {
    const int id = GetDlgCtrlID(window);
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(window));
}

void scroll(HWND window, SliderRecord& r, WPARAM wparam) {
    const int code = LOWORD(wparam);
    // The signed reading matters for a vertical slider, whose positions can be negative: 0xFF9C is
    // -100.
    const int thumb = static_cast<int16_t>(HIWORD(wparam));
    r.flags |= kScrolling;
    const int lo = range_min(r);
    const int hi = range_max(r);
    long long change = 0;
    bool own_move = false;
    switch (code) {
        case SB_LINEUP: change = -1; break;
        case SB_LINEDOWN: change = 1; break;
        // A page is a tenth of the range but at least one position: 100 positions move by 10,
        // while 5 would give 0 and move by 1.
        case SB_PAGEUP: change = (lo - hi) / 10; if (change == 0) change = -1; break;
        case SB_PAGEDOWN: change = (hi - lo) / 10; if (change == 0) change = 1; break;
        case SB_THUMBPOSITION:
        // Expressed as a change so that adding it to the stored position below lands on the thumb.
        case SB_THUMBTRACK: change = static_cast<long long>(thumb) - r.position; break;
        case SB_TOP:
        case SB_BOTTOM: own_move = true; break;  // the trackbar went to its end itself
        // With the flag cleared, the end of a scroll skips the block below and just reports that
        // it is done.
        case SB_ENDSCROLL: r.flags &= ~kScrolling; break;
        default: break;
    }
    if ((r.flags & kScrolling) != 0) {
        long long position = own_move ? SendMessageA(r.control, TBM_GETPOS, 0, 0) : r.position + change;
        position = std::clamp<long long>(position, lo, hi);
        position_set(r, static_cast<int>(position));
        show_value(r);
        // Focus given to the slider passes on to its edit field through WM_SETFOCUS. The parent is
        // told after the focus has moved.
        if (GetFocus() != r.control) {
            SetFocus(window);
            notify_parent(window, MW_SLIDER_FOCUS_TAKEN);
        }
    }
    if (code == SB_ENDSCROLL) notify_parent(window, MW_SLIDER_SCROLL_DONE);
}

// The trackbar picks up the current colours before it paints.
LRESULT CALLBACK trackbar_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) CallWindowProcA(g_trackbar_proc, window, WM_SYSCOLORCHANGE, 0, 0);
    return CallWindowProcA(g_trackbar_proc, window, message, wparam, lparam);
}

// Does nothing the second time, which happens when create fails: it cleans up here, and the
// WM_DESTROY that follows finds no record.
void destroy_record(HWND window) {
    SliderRecord* r = slider_record_of(window);
    if (r == nullptr) return;
    if (r->edit != nullptr && IsWindow(r->edit)) DestroyWindow(r->edit);
    if (r->control != nullptr && IsWindow(r->control)) DestroyWindow(r->control);
    // The window word is cleared before the record is freed, so later messages find null and not a
    // dangling pointer.
    SetWindowLongPtrA(window, 0, 0);
    delete r;
}

LRESULT create(HWND window, const CREATESTRUCTA* create_struct) {
    const auto* params = static_cast<const SliderCreateParams*>(create_struct->lpCreateParams);
    // Answering -1 to WM_CREATE makes the creation of the window fail.
    if (params == nullptr || params->minimum > params->maximum) return -1;
    auto* r = new SliderRecord;
    r->minimum = params->minimum;
    r->maximum = params->maximum;
    r->digits = params->digits;
    if ((params->flags & 1) != 0) r->flags |= kHorizontal;
    r->text_width = text_width_of(*r);
    // Stored before the children are created, so that messages they send to this window already
    // find the record.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(r));
    HINSTANCE instance = create_struct->hInstance;
    r->edit = CreateWindowExA(0, kEditClass, "", WS_CHILD, 0, 0, 10, 10, window,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_SLIDER_EDIT_ID)), instance, nullptr);
    DWORD control_style = WS_CHILD | TBS_AUTOTICKS;
    if ((r->flags & kHorizontal) == 0) control_style |= TBS_VERT;
    r->control = CreateWindowExA(0, TRACKBAR_CLASSA, "", control_style, 0, 0, 10, 10, window,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_SLIDER_CONTROL_ID)), instance,
                                 nullptr);
    if (r->control != nullptr) {
        // This changes the style of the window class, not of this trackbar alone, so that double
        // clicks arrive as such.
        SetClassLongPtrA(r->control, GCL_STYLE,
                         static_cast<LONG_PTR>(GetClassLongPtrA(r->control, GCL_STYLE) | CS_DBLCLKS));
        WNDPROC previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(r->control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(trackbar_proc)));
        // Recording trackbar_proc as its own predecessor would make it call itself without end.
        if (previous != trackbar_proc) g_trackbar_proc = previous;
    }
    if (r->edit == nullptr || r->control == nullptr || !slider_set_range(*r)) {
        destroy_record(window);
        return -1;
    }
    // The children are created hidden at a nominal 10 by 10 size and shown once they have their
    // places.
    layout_with(window, *r, params->text_height);
    ShowWindow(r->edit, SW_SHOW);
    ShowWindow(r->control, SW_SHOW);
    show_value(*r);
    return 0;
}

// Code 1 carries the digits in value itself, codes 2 and 3 a pointer to a float. An accepted
// change puts the slider at its low end; settings equal to the present ones leave the position as
// it is.
void change_setting(HWND window, SliderRecord& r, WPARAM code, LPARAM value) {
    const int digits = r.digits;
    const float minimum = r.minimum;
    const float maximum = r.maximum;
    switch (code) {
        case 1: r.digits = static_cast<int>(value); break;
        case 2: if (value != 0) r.minimum = *reinterpret_cast<const float*>(value); break;
        case 3: if (value != 0) r.maximum = *reinterpret_cast<const float*>(value); break;
        default: break;
    }
    const int width = text_width_of(r);
    // The posted layout runs after this function returns, so it uses the width that finally holds,
    // even when the change is refused below.
    if (width != r.text_width) {
        r.text_width = width;
        layout_request(window, r);
    }
    if (r.digits != digits || r.minimum != minimum || r.maximum != maximum) {
        const int position = r.position;
        const int step = r.step;
        const int offset = r.offset;
        if (r.minimum > r.maximum || !slider_set_range(r)) {
            // A range that cannot be shown keeps the old one.
            r.digits = digits;
            r.minimum = minimum;
            r.maximum = maximum;
            r.text_width = text_width_of(r);
            // The control still has its old range at this point, so the old step and position
            // match it again.
            r.step = step;
            r.offset = offset;
            r.position = position;
        }
    }
    show_value(r);
}

LRESULT forward_to_edit(const SliderRecord* r, UINT message, WPARAM wparam, LPARAM lparam) {
    if (r == nullptr || r->edit == nullptr) return -1;
    return SendMessageA(r->edit, message, wparam, lparam);
}

// The scale's limits: 0 to 100 when they are equal, swapped when reversed.
void scale_limits(PiFieldDisplay* display, float* minimum, float* maximum) {
    *minimum = static_cast<float>(pi_display_range_min(display));
    *maximum = static_cast<float>(pi_display_range_max(display));
    if (*minimum == *maximum) {
        *minimum = 0;
        *maximum = 100;
    } else if (*maximum < *minimum) {
        std::swap(*minimum, *maximum);
    }
}

}  // namespace

const char* mw_slider_class_name() { return "SLIDER"; }

int mw_slider_register(HINSTANCE instance) {
    WNDCLASSA slider{};
    slider.lpfnWndProc = mw_slider_proc;
    // Room for the record pointer. Windows zeroes these bytes, so slider_record_of gives null
    // until create has run.
    slider.cbWndExtra = sizeof(LONG_PTR);
    slider.hInstance = instance;
    slider.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    slider.lpszClassName = mw_slider_class_name();
    return RegisterClassA(&slider) != 0 ? 1 : 0;
}

void mw_slider_unregister(HINSTANCE instance) { UnregisterClassA(mw_slider_class_name(), instance); }

// Formats 1.0 and takes the character after the "1". It sees the C locale in force at the call, so
// it has to run after the locale is set.
void mw_slider_locale_init() {
    char text[32];
    std::snprintf(text, sizeof text, "%f", 1.0);
    g_decimal_point = text[1];
}

LRESULT CALLBACK mw_slider_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    SliderRecord* r = slider_record_of(window);
    switch (message) {
        case WM_CREATE:
            return create(window, reinterpret_cast<const CREATESTRUCTA*>(lparam));
        case WM_DESTROY:
            destroy_record(window);
            return 0;
        case WM_SIZE:
        case WM_ENABLE:
            if (r != nullptr) layout_request(window, *r);
            break;
        case WM_SETFONT:
            if (r == nullptr) break;
            // The request comes before the font reaches the edit field, but the posted layout is
            // handled later and then measures with the new font.
            layout_request(window, *r);
            return forward_to_edit(r, message, wparam, lparam);
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case WM_GETFONT:
            return forward_to_edit(r, message, wparam, lparam);
        case WM_SETFOCUS:
            if (r != nullptr && r->edit != nullptr) SetFocus(r->edit);
            return 0;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wparam);
            // The parent chooses the background as if the slider were an edit field. Answering 1
            // tells Windows that the erasing is done.
            HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(window), WM_CTLCOLOREDIT, wparam,
                                                                 reinterpret_cast<LPARAM>(window)));
            RECT client{};
            GetClientRect(window, &client);
            if (brush != nullptr) FillRect(dc, &client, brush);
            return 1;
        }
        // Colour requests of both children go up as one kind, under the slider's own handle, so
        // the parent sees a single control.
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
            return SendMessageA(GetParent(window), WM_CTLCOLOREDIT, wparam, reinterpret_cast<LPARAM>(window));
        case WM_COMMAND:
            if (r != nullptr && LOWORD(wparam) == MW_SLIDER_EDIT_ID) {
                // Text forwarded by WM_SETTEXT also ends up here through EN_CHANGE, so setting the
                // slider's text moves the trackbar.
                if (HIWORD(wparam) == EN_CHANGE && (r->flags & kScrolling) == 0) take_text(*r);
                return 0;
            }
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (r != nullptr && reinterpret_cast<HWND>(lparam) == r->control) {
                scroll(window, *r, wparam);
                // The parent is told after the slider has updated itself, and receives WM_HSCROLL
                // for a vertical slider too.
                SendMessageA(GetParent(window), WM_HSCROLL, wparam, lparam);
                return 0;
            }
            break;
        case MW_SLIDER_LAYOUT:
            return r != nullptr ? layout_with(window, *r, static_cast<int>(wparam)) : 0;
        case MW_SLIDER_EDIT_HEIGHT: {
            if (r == nullptr) return 0;
            RECT edit{};
            GetWindowRect(r->edit, &edit);
            return edit.bottom - edit.top;
        }
        case MW_SLIDER_LAYOUT_PENDING:
            if (r != nullptr) layout_pending(window, *r);
            return 0;
        case MW_SLIDER_EDIT_WINDOW:
            return r != nullptr ? reinterpret_cast<LRESULT>(r->edit) : 0;
        case MW_SLIDER_SETTING:
            if (r != nullptr) change_setting(window, *r, wparam, lparam);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The parameters put in creation are what create reads at WM_CREATE. The answer is 0 in every
// case; without a form, creation and style are left untouched.
int mw_slider_create(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t*) {
    if (request == nullptr || request->record == nullptr || request->record->form == nullptr ||
        request->record->form->form == nullptr)
        return 0;
    PiFieldDisplay* display = request->display;
    auto* params = static_cast<SliderCreateParams*>(sm_fmalloc(sizeof(SliderCreateParams)));
    if (params != nullptr) {
        float minimum = 0, maximum = 0;
        scale_limits(display, &minimum, &maximum);
        // Zeroed first, so the text height is 0 when there is no screen context to measure with.
        TEXTMETRICA tm{};
        HDC screen = mw_context().screen_context;
        if (screen != nullptr) GetTextMetricsA(screen, &tm);
        *params = SliderCreateParams{minimum, maximum, pi_display_scale_digits(display),
                                     static_cast<int32_t>(tm.tmHeight), pi_display_is_hscale(display) != 0 ? 1u : 0u};
        *creation = params;
    }
    ElementRecord* element = pi_display_elem(display);
    if (element != nullptr && (element->state & 0x2) != 0) *style |= WS_DISABLED;
    return 0;
}

int mw_slider_setup(FieldDriverRecord* record, int first) {
    HWND window = record != nullptr ? record->window : nullptr;
    if (window == nullptr) return 0;
    auto* ext = static_cast<MwSliderExt*>(record->control_data);
    // Done at the first set-up alone: a second pass would store mw_child_control_proc as the
    // field's original procedure.
    if (first != 0 && ext != nullptr) {
        HWND edit = reinterpret_cast<HWND>(SendMessageA(window, MW_SLIDER_EDIT_WINDOW, 0, 0));
        if (edit != nullptr) {
            ext->edit_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_child_control_proc)));
            ext->edit = edit;
        }
    }
    float minimum = 0, maximum = 0;
    scale_limits(record->display, &minimum, &maximum);
    SendMessageA(window, MW_SLIDER_SETTING, 1, pi_display_scale_digits(record->display));
    // The address of a local is good enough because SendMessageA returns after change_setting has
    // copied the float.
    SendMessageA(window, MW_SLIDER_SETTING, 2, reinterpret_cast<LPARAM>(&minimum));
    SendMessageA(window, MW_SLIDER_SETTING, 3, reinterpret_cast<LPARAM>(&maximum));
    return mw_static_set_text(record, first);
}
