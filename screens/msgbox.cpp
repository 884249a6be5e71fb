// Message boxes and yes/no queries.
#include "screens/msgbox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/grid.h"
#include "interaction/keyhandler.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/smservices.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "pi/pimsghook.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/occprops.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/inquire.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/viewport.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msgs.h"
#include "sm_window.h"

namespace {

struct ButtonInfo {
    const char* builtin;
    int label_message;
};
// Indexed by button code.
constexpr ButtonInfo kButtons[] = {
    {"<none>", 0},      {"Ok", 33035},     {"Cancel", 33036},     {"Abort", 33041},
    {"Retry", 33039},   {"Ignore", 33040}, {"Yes", 33037},        {"No", 33038},
    {"Help", 33042},    {"Yes to all", 33047}, {"OK to all", 33073}, {"No to all", 33074},
};
constexpr int kButtonCodes = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);

constexpr int kSets[15][MSGBOX_MAX_BUTTONS + 1] = {
    {SM_IDOK},
    {SM_IDOK, SM_IDCANCEL},
    {SM_IDABORT, SM_IDRETRY, SM_IDIGNORE},
    {SM_IDYES, SM_IDNO, SM_IDCANCEL},
    {SM_IDYES, SM_IDNO},
    {SM_IDRETRY, SM_IDCANCEL},
    {SM_IDYES, SM_IDYESALL, SM_IDNO, SM_IDCANCEL},
    {SM_IDOK, SM_IDOKALL},
    {SM_IDOK, SM_IDHELP},
    {SM_IDOK, SM_IDCANCEL, SM_IDHELP},
    {SM_IDABORT, SM_IDRETRY, SM_IDIGNORE, SM_IDHELP},
    {SM_IDYES, SM_IDNO, SM_IDCANCEL, SM_IDHELP},
    {SM_IDYES, SM_IDNO, SM_IDHELP},
    {SM_IDRETRY, SM_IDCANCEL, SM_IDHELP},
    {SM_IDYES, SM_IDYESALL, SM_IDNO, SM_IDNOALL, SM_IDCANCEL},
};

// The keys a box screen routes to itself.
constexpr int kBoxKeys[] = {NL, XMIT, EXIT, MOUS, LARR, RARR, UARR, DARR, TAB, BACK, CLWIN};
constexpr int kBoxKeyCount = static_cast<int>(sizeof kBoxKeys / sizeof kBoxKeys[0]);
struct SavedKeys {
    bool saved = false;
    int routing[kBoxKeyCount];
    int mapping[kBoxKeyCount];
};
SavedKeys g_saved_keys;

constexpr int kMsgboxWrapMax = 78;
// The screen cursor line that stands for the status line.
constexpr uint8_t kStatusCursorLine = 255;
constexpr int kTextColumn = 3;
constexpr size_t kCaptionMax = 254;
constexpr size_t kMsgboxTitleMax = 255;
// Bits of the border flags that widen the title.
constexpr uint8_t kStyleBorder = 0x80;
constexpr uint8_t kStyleBorderWide = 0x10;
// Icon captions.
constexpr int kMsgIconStop = 33043;
constexpr int kMsgIconQuestion = 33044;
constexpr int kMsgIconWarning = 33045;
constexpr int kMsgIconInformation = 33046;

int msgbox_count_of(const int* set) {
    int n = 0;
    while (n < MSGBOX_MAX_BUTTONS && set[n] != 0) ++n;
    return n;
}

bool has_button(const int* set, int code) {
    for (int i = 0; i < MSGBOX_MAX_BUTTONS && set[i] != 0; ++i)
        if (set[i] == code) return true;
    return false;
}

// The answer of EXIT, CLWIN and the close code: Cancel, else OK, else No; 0 none.
int escape_answer(const int* set) {
    for (int code : {SM_IDCANCEL, SM_IDOK, SM_IDNO})
        if (has_button(set, code)) return code;
    return 0;
}

// Message numbers of the icon captions, by icon (option bits 4-6).
int icon_caption_message(int options) {
    switch (options & SM_MB_ICONMASK) {
    case SM_MB_ICONSTOP: return kMsgIconStop;
    case SM_MB_ICONQUESTION: return kMsgIconQuestion;
    case SM_MB_ICONWARNING: return kMsgIconWarning;
    case SM_MB_ICONINFORMATION: return kMsgIconInformation;
    default: return 0;
    }
}

// The box's title: a blank, the icon caption, a blank and the title when both
// are there, and a blank after them when anything was added; at most 255.
std::string box_title(const char* title, int options) {
    const int caption_message = icon_caption_message(options);
    const char* caption = caption_message != 0 ? sm_msgfind(caption_message) : nullptr;
    const bool has_caption = caption != nullptr && *caption != '\0';
    const bool has_title = title != nullptr && *title != '\0';
    std::string out = " ";
    if (has_caption) out.append(caption, strnlen(caption, kCaptionMax));
    if (has_caption && has_title) out += ' ';
    if (has_title) out += title;
    if (has_caption || has_title) out += ' ';
    if (out.size() > kMsgboxTitleMax) out.resize(kMsgboxTitleMax);
    return out;
}

// Columns a title takes: its length, 2 more with a border, 3 with a border of
// the second kind.
int title_width(const ScreenRecord* box, const std::string& title) {
    int extra = 0;
    if ((box->border_flags & kStyleBorder) != 0) extra = (box->border_flags & kStyleBorderWide) != 0 ? 3 : 2;
    return static_cast<int>(title.size()) + extra;
}

void msgbox_box_close() {
    const int internal = scr_open_internal_set(1);
    sm_close_screen();
    scr_open_internal_set(internal);
    msgbox_keys_restore();
}

// Fits the opened box screen to the text lines (widest L) and the buttons of
// the set: title, sizes, button row, labels, keys and mnemonics, the message
// field, the cursor on the default button and the box centred.
void box_layout(ScreenRecord* box, FieldRecord* const* fields, FieldRecord* message, const int* set, int buttons,
                int default_index, const std::vector<std::string>& lines, int widest, const std::string& title) {
    msg_title_set(box, title.c_str());

    int total = 0;
    for (int i = 0; i < buttons; ++i) {
        msg_button_label(fields[i], set[i]);
        total += fields[i]->length;
    }
    const int text_lines = static_cast<int>(lines.size());
    const DisplayGeometry& display = scr_display_geometry();
    const int w = std::min(std::max({total + buttons + 5, widest + 4, title_width(box, title)}), display.columns);
    const int h = std::min(text_lines + 5, display.lines);
    scr_size_set(box, h, w);

    const int gap = std::max(1, (w - total - 4) / (buttons + 1));
    int column = gap + 2;
    for (int i = 0; i < MSGBOX_MAX_BUTTONS; ++i) {
        if (i >= buttons) {
            fld_remove(fields[i]);
            continue;
        }
        fld_fset_rec(fields[i], FD_LINE, std::max(h - 2, 0));
        fld_fset_rec(fields[i], FD_COLM, column);
        column += gap + fields[i]->length;
        const uint8_t key[] = {static_cast<uint8_t>(set[i] >> 8), static_cast<uint8_t>(set[i] & 0xFF)};
        edit_put(&fields[i]->header.ext, ATTR_KEY, key, sizeof key);
    }
    // The buttons taken out leave the field numbers of the rest stale.
    scr_renumber_elements(box);

    // The unused buttons are gone: the fields that stay are numbered again
    // before the message field is resized.
    scr_renumber_elements(box);
    fld_fset_rec(message, FD_LINE, 2);
    fld_fset_rec(message, FD_COLM, 2);
    fld_fset_rec(message, FD_LENG, std::max(widest, 1));
    fld_fset_rec(message, FD_ASIZE, std::max(h - 5, 1));
    // A text longer than the display scrolls through a field of one element
    // fewer.
    if (display.lines < text_lines + 5) {
        fld_fset_rec(message, FD_ASIZE, std::max(h - 6, 1));
        fld_scrolling_new(message, text_lines, 1, h - 6);
    }

    scr_size_set(box, h, w);
    scr_fixup_structure(box);
    const int cursor_on = default_index < buttons ? default_index : 0;
    sm_o_gofield(fields[cursor_on]->elements[0].field_number, 0);
    sm_viewport((display.lines - h) / 2, (display.columns - w) / 2, h, w, 0, 0);
    box->flags |= SCR_REDRAW;
}

// Runs the box's input loop until a button is chosen. The push buttons answer
// their codes as keys.
int box_key_loop(const int* set) {
    for (;;) {
        sm_flush();
        const int key = sm_input(0);
        if (key >= SM_IDOK && key <= SM_IDNOALL && has_button(set, key)) return key;
        if (key == EXIT || key == CLWIN || key == KEY_CLOSE_INTERNAL) {
            const int code = escape_answer(set);
            if (code != 0) return code;
            sm_bel();
            continue;
        }
        // The key source has ended: the answer the closing keys give, else the first button.
        if (key <= 0) return escape_answer(set) != 0 ? escape_answer(set) : set[0];
    }
}

// ---- The presentation driver's box ----

// Keys '1' to ';' choose the codes 1 to 11.
constexpr int kFirstCodeKey = '0' + SM_IDOK;
constexpr int kLastCodeKey = '0' + SM_IDNOALL;
constexpr int kMsgboxShowBusyNow = 2;

// A button's label with its mnemonic: the character after the first "&".
struct DriverButton {
    std::string label;
    int mnemonic_position;  // index of the "&" plus 1; the label's length plus 1 without one
    int mnemonic;           // 0 without one
};

DriverButton driver_button(int code) {
    DriverButton b{msgbox_button_label(code), 0, 0};
    const size_t amp = b.label.find('&');
    if (amp == std::string::npos || amp + 1 >= b.label.size()) {
        b.mnemonic_position = static_cast<int>(b.label.size()) + 1;
        return b;
    }
    b.mnemonic_position = static_cast<int>(amp) + 1;
    b.mnemonic = static_cast<unsigned char>(b.label[amp + 1]);
    return b;
}

// Sets the key layer's message-mode word for the time a box or a query is
// up, and puts the value it found back on every way out.
class MessageModeScope {
public:
    explicit MessageModeScope(int mode) : saved_(key_message_mode()) { key_message_mode() = mode; }
    ~MessageModeScope() { key_message_mode() = saved_; }
    MessageModeScope(const MessageModeScope&) = delete;
    MessageModeScope& operator=(const MessageModeScope&) = delete;

private:
    int saved_;
};

int fold(int key) { return key >= 0 && key < 256 ? std::tolower(key) : key; }

// Reads raw keys while the driver's box is shown until one chooses a button.
int driver_key_loop(const int* set, const MsgDisplayRequest& request) {
    for (;;) {
        const int key = sm_getkey();
        for (const MsgDisplayMnemonic& m : request.mnemonics)
            if (m.character != 0 && fold(key) == fold(m.character)) return m.code;
        // The driver's box answers the key of the button chosen; Escape and
        // its close box answer Cancel's, whatever buttons it has. Either way
        // the box is gone, so the code is the answer.
        if (key >= kFirstCodeKey && key <= kLastCodeKey) return key - '0';
        if (key >= SM_IDOK && key <= SM_IDNOALL) return key;
        if (key == EXIT || key == CLWIN || key == KEY_CLOSE_INTERNAL) {
            const int answer = escape_answer(set);
            if (answer != 0) return answer;
            sm_bel();
            continue;
        }
        // The key source has ended: the answer the closing keys give, else the first button.
        if (key <= 0) return escape_answer(set) != 0 ? escape_answer(set) : set[0];
    }
}

// The box through the presentation layer (control ops 1536 and 1537).
int driver_box(ControlHook control, const char* body, const char* title, int options, const char* driver_text_arg,
               const int* set, int buttons, int default_index) {
    const int limit = std::min(scr_display_geometry().columns - 2, kMsgboxWrapMax);
    int widest = 0;
    std::vector<bool> line_ends;
    const std::vector<std::string> lines =
        msg_text_lines(*body != '\0' ? body : " ", limit - kTextColumn, &widest, &line_ends);
    const bool breaks = control(PI_CTL_MESSAGE_LINE_BREAKS, 0, nullptr) != 0;
    std::string text = msg_driver_text(lines, line_ends, breaks);
    // An empty text is one blank line; the layout cuts the blank.
    if (*body == '\0') text = " ";

    DriverButton labels[MSGBOX_MAX_BUTTONS];
    MsgDisplayRequest request{};
    request.kind = PI_MSG_FULL;
    request.title = title != nullptr ? title : "";
    request.text = text.c_str();
    request.extra_text = driver_text_arg;
    request.options = options;
    request.default_button = default_index;
    request.flag = (options & SM_MB_MODALMASK) != 0 ? 1 : 0;
    request.icon = options & SM_MB_ICONMASK;
    for (int i = 0; i < buttons && i < PI_MSG_BUTTONS; ++i) {
        labels[i] = driver_button(set[i]);
        request.buttons[i] = MsgDisplayButton{{1, '0' + set[i], labels[i].mnemonic_position}, labels[i].label.c_str()};
        request.mnemonics[i] = MsgDisplayMnemonic{labels[i].mnemonic, set[i]};
    }
    const bool busy = msgl_delay_on();
    // A driver that ran the box itself answers the chosen code at once.
    const int chosen = control(PI_CTL_MSGDLG_OPEN, 0, &request);
    if (chosen != 0) return chosen;
    const int answer = driver_key_loop(set, request);
    if (busy) sm_delay_cursor(kMsgboxShowBusyNow);
    control(PI_CTL_MSGDLG_CLOSE, 0, nullptr);
    return answer;
}

}  // namespace

const int* msgbox_buttons_of_set(int set) {
    if (set < 0 || set > SM_MB_YESALLNOALLCANCEL) set = SM_MB_OK;
    return kSets[set];
}

const char* msgbox_button_label(int code) {
    if (code <= 0 || code >= kButtonCodes) return kButtons[0].builtin;
    const char* text = sm_msgfind(kButtons[code].label_message);
    return text != nullptr ? text : kButtons[code].builtin;
}

int msgbox_default_index(int options) {
    const int* set = msgbox_buttons_of_set(options & SM_MB_BUTTONMASK);
    const int index = (options & SM_MB_DEFMASK) >> 8;
    if (index > MSGBOX_MAX_BUTTONS - 1 || index >= msgbox_count_of(set) || set[index] == SM_IDHELP) return 0;
    return index;
}

void msgbox_keys_save() {
    // A second box window (the help window of a message) keeps the settings
    // saved by the first, so that one restore puts back the caller's.
    for (int i = 0; i < kBoxKeyCount; ++i) {
        const int routing = sm_keyoption(kBoxKeys[i], KEY_ROUTING, KEY_PROCESS);
        const int mapping = sm_keyoption(kBoxKeys[i], KEY_XLATE, kBoxKeys[i]);
        if (g_saved_keys.saved) continue;
        g_saved_keys.routing[i] = routing;
        g_saved_keys.mapping[i] = mapping;
    }
    sm_keyoption(CLWIN, KEY_ROUTING, KEY_RETURN);
    g_saved_keys.saved = true;
}

void msgbox_keys_restore() {
    if (!g_saved_keys.saved) return;
    for (int i = 0; i < kBoxKeyCount; ++i) {
        if (g_saved_keys.routing[i] >= 0) sm_keyoption(kBoxKeys[i], KEY_ROUTING, g_saved_keys.routing[i]);
        if (g_saved_keys.mapping[i] >= 0) sm_keyoption(kBoxKeys[i], KEY_XLATE, g_saved_keys.mapping[i]);
    }
    g_saved_keys.saved = false;
}

extern "C" int sm_message_box(const char* text, const char* title, int options, const char* driver_text_arg) {
    const int* set = msgbox_buttons_of_set(options & SM_MB_BUTTONMASK);
    const int buttons = msgbox_count_of(set);
    const int default_index = msgbox_default_index(options);
    const int default_code = set[default_index];
    if (msg_suppressed != 0) return default_code;
    const MessageModeScope mode(KEY_MSG_MODE_BOX);

    const char* body = text != nullptr ? text : "";
    if (body[0] == '%' && body[1] == 'B') {
        msg_bell_request();
        body += 2;
    }
    if (ControlHook control = xi_control_hook())
        return driver_box(control, body, title, options, driver_text_arg, set, buttons, default_index);
    if (msg_no_display_active()) {
        msg_print_wrapped(title != nullptr ? title : "", body);
        if (default_code != SM_IDOK) {
            sm_err_print("", 1);
            sm_err_print((std::string("        ->") + kButtons[default_code].builtin).c_str(), 1);
            sm_err_print("", 1);
        }
        return default_code;
    }
    // The box of the library screen may take the display's width; only a
    // driver's box keeps to 78 columns.
    const int limit = scr_display_geometry().columns - 2;
    int widest = 0;
    const std::vector<std::string> lines = msg_text_lines(*body != '\0' ? body : " ", limit - kTextColumn, &widest);

    const int internal = scr_open_internal_set(1);
    const int resumed = zoom_resume();
    const int opened = sm_r_window("ixmsgbox", 0, 0);
    scr_open_internal_set(internal);
    msgbox_keys_save();
    if (opened != 0) {
        msgbox_keys_restore();
        return opened < 0 ? opened : -opened;
    }
    ScreenRecord* box = scr_current();
    FieldRecord* fields[MSGBOX_MAX_BUTTONS] = {};
    FieldRecord* message = box != nullptr ? scr_field_by_name("message", box) : nullptr;
    bool complete = message != nullptr;
    for (int i = 0; i < MSGBOX_MAX_BUTTONS && complete; ++i) {
        fields[i] = scr_field_by_name(("button" + std::to_string(i + 1)).c_str(), box);
        complete = fields[i] != nullptr;
    }
    if (!complete) {
        msgbox_box_close();
        return -1;
    }
    box_layout(box, fields, message, set, buttons, default_index, lines, widest, box_title(title, options));
    if (*body != '\0')
        for (size_t i = 0; i < lines.size(); ++i) msg_put_line(lines[i].c_str(), static_cast<int>(i) + 1);

    const int answer = box_key_loop(set);
    msgbox_box_close();
    // A zoom taken up for the box goes back to where the cursor was.
    if (resumed == 1) zoom_leave_if_moved();
    return answer;
}

extern "C" int sm_query_msg(const char* question) {
    const char* text = question != nullptr ? question : "";
    if (msg_no_display_active()) {
        msg_print_wrapped("", text);
        sm_err_print("", 1);
        sm_err_print("        -> YES", 1);
        sm_err_print("", 1);
        return 'y';
    }
    MsgDirectives d = msg_directives_parse(text, 0);
    const int columns = scr_display_geometry().columns;
    ControlHook driver = xi_control_hook();
    const bool busy = msgl_delay_on();
    const MessageModeScope mode(KEY_MSG_MODE_QUERY);
    const int updates = msgl_enable(0);
    int reached = msgl_put_part(d.text, 0, columns, opt_get(EMSGATT), 1);
    bool in_window = false;
    int saved_mouse = -1;
    // Under a presentation driver the question is the driver's question box.
    if (d.window || (reached & MSGL_TEXT_LEFT) != 0 || driver != nullptr) {
        const int row = d.position_set ? d.row : scr_display_geometry().lines;
        const int col = d.position_set ? d.col : 0;
        if (msg_window_show(nullptr, d.text, row, col, MSGW_QUESTION, "q") >= 0) {
            in_window = true;
            saved_mouse = sm_keyoption(MOUS, KEY_ROUTING, KEY_PROCESS);
        }
    }
    // On the status line the cursor waits just after the question, or is
    // hidden when the question leaves no room for it; the screen's own cursor and
    // its visibility are put back afterwards.
    ScreenRecord* screen = scr_current();
    uint8_t saved_line = 0;
    uint8_t saved_column = 0;
    uint32_t saved_cursor_off = 0;
    if (!in_window) {
        // A question asked while screens are processed unseen turns the
        // output on again, so that it can be seen.
        if (scr_display_suspended()) scr_display_suspend(false);
        msgl_flush(0, columns);
        const int after = reached & 0xFF;
        if (screen != nullptr) {
            crs_screen_cursor_update(screen);
            saved_line = screen->cursor_line;
            saved_column = screen->cursor_column;
            saved_cursor_off = screen->flags & SCR_CURSOR_OFF;
            // The cursor-position display keeps the last columns of the line.
            if (after < columns - cpos_columns()) {
                crs_status_position_set(after);
                screen->cursor_line = kStatusCursorLine;
            } else {
                screen->flags |= SCR_CURSOR_OFF;
            }
        }
    }
    int answer = 0;
    while (answer == 0) {
        sm_flush();
        const int key = in_window && driver == nullptr ? sm_input(0) : sm_getkey();
        if (inq_yes_answer(key) || key == XMIT || key == ABORT) answer = 'y';
        else if (inq_no_answer(key) || key == EXIT || key == CLWIN || key == KEY_CLOSE_INTERNAL)
            answer = 'n';
        else if (key <= 0) answer = 'n';  // the key source ended
    }
    // The mouse key's routing goes back first: a message window saved the
    // routing it found before the question changed it, and puts that back
    // when it closes.
    if (saved_mouse >= 0) sm_keyoption(MOUS, KEY_ROUTING, saved_mouse);
    if (in_window && driver != nullptr) {
        if (busy) sm_delay_cursor(kMsgboxShowBusyNow);
        driver(PI_CTL_MSGDLG_CLOSE, 0, nullptr);
        msg_busy = 0;
    } else if (in_window) {
        msg_window_close();
        msg_busy = 0;
    }
    if (!in_window && screen != nullptr && scr_current() == screen) {
        screen->cursor_line = saved_line;
        screen->cursor_column = saved_column;
        screen->flags = (screen->flags & ~SCR_CURSOR_OFF) | saved_cursor_off;
        crs_status_position_set(0);
    }
    msgl_enable(updates);
    msgl_redraw();
    return answer;
}
