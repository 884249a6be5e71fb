// The display core of error and status messages, and the message window.
#include "foundation/msgdisplay.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/msgtable.h"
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
#include "props/appprops.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/occprops.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/msgbox.h"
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
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"
#include "zel/ufncall.h"

int msg_busy = 0;
int msg_suppressed = 0;
int msg_no_display = 0;

namespace {

constexpr int kWrapColumn = 72;
constexpr int kContinuationIndent = 8;
constexpr int kDefaultTimeout = 10;
constexpr int kTimeoutDigitsMax = 19;
constexpr int kWindowTextColumn = 3;
constexpr int kMsgdisplayWrapMax = 78;
constexpr int kButtonLabelMax = 27;
constexpr uint32_t kCursorOffFlag = 0x800;
// Values of ER_KEYUSE and ER_SP_WIND.
constexpr int kAckUse = 1;          // ER_USE: the next key acknowledges and acts
constexpr int kHelpWindowOn = 1;    // ER_YES_SPWIND
constexpr int kMsgdisplayShowBusyNow = 2;
// The OK button of a one-button message window answers EXIT, which ends the wait.
constexpr uint8_t kOkButtonKey[] = {EXIT >> 8, EXIT & 0xFF};

MsgInterceptHook g_intercept = nullptr;
// Message windows opened by the display and not yet closed.
int g_windows_open = 0;

int screen_lines() { return scr_display_geometry().lines; }
int screen_columns() { return scr_display_geometry().columns; }

// Reads "(a,b)" with exactly two integers; a leading sign marks a relative value.
bool parse_pair(const char*& p, int* values, bool* relative) {
    const char* q = p;
    if (*q != '(') return false;
    ++q;
    for (int i = 0; i < 2; ++i) {
        while (*q == ' ') ++q;
        relative[i] = *q == '+' || *q == '-';
        char* end = nullptr;
        const long v = std::strtol(q, &end, 10);
        if (end == q) return false;
        values[i] = static_cast<int>(std::clamp(v, -10000L, 10000L));
        q = end;
        while (*q == ' ') ++q;
        if (*q != (i == 0 ? ',' : ')')) return false;
        ++q;
    }
    p = q;
    return true;
}

int error_label_width(const char* label) { return static_cast<int>(std::strlen(label)); }

// True when the last mouse event holds a button down: a press, as against a
// move of the pointer.
bool mouse_button_down() {
    const MouseLastEvent& event = mouse_last_event();
    if (!event.valid) return false;
    for (const MouseButtonState& button : event.buttons)
        if (button.held || button.pressed) return true;
    return false;
}

// The help window of the first wrong key: SM_SP1 as label, SM_SP2 as text.
bool help_window_open() {
    return msg_window_show(sm_msg_get(SM_SP1), sm_msg_get(SM_SP2), screen_lines(), 0, MSGW_PLAIN, "") >= 0;
}

// Waits for the acknowledgement key (or ABORT and the close code; in a window
// also XMIT, EXIT and CLWIN; on the status line also a mouse press). Keys come
// through the screen's input loop in a window of the screen manager, else (the
// status line, a presentation driver's dialog) from the key source. Other keys ring the bell, except that
// the first wrong key on the status line opens the help window when ER_SP_WIND
// asks for it; the wait then goes on inside that window.
void wait_for_acknowledgement(bool in_window, bool screen_window) {
    const int ack = opt_get(ER_ACK_KEY);
    const int saved_mouse = sm_keyoption(MOUS, KEY_ROUTING, 3);
    const int saved_ack = ack >= 0 && ack <= 324 ? sm_keyoption(ack, KEY_ROUTING, 2) : -1;
    bool help_offered = false;
    for (;;) {
        sm_flush();
        const int key = screen_window ? sm_input(0) : sm_getkey();
        if (key == ack || key == ABORT || key == KEY_CLOSE_INTERNAL) break;
        if (in_window && (key == XMIT || key == EXIT || key == CLWIN)) break;
        if (key <= 0) break;  // the key source has ended
        if (key == MOUS) {
            // A press acknowledges a message on the status line; in a window
            // the buttons answer for themselves.
            if (!in_window && mouse_button_down()) break;
            continue;
        }
        if (!in_window && !help_offered && opt_get(ER_SP_WIND) == kHelpWindowOn && xi_control_hook() == nullptr) {
            help_offered = true;
            if (help_window_open()) {
                in_window = true;
                screen_window = true;
                continue;
            }
        }
        sm_bel();
    }
    // The help window goes first, so that the keys it changed come back before
    // those changed for the wait.
    if (help_offered && in_window) msg_window_close();
    if (saved_mouse >= 0) sm_keyoption(MOUS, KEY_ROUTING, saved_mouse);
    if (saved_ack >= 0) sm_keyoption(ack, KEY_ROUTING, saved_ack);
}

// Opens "ixmessage" at (row, col) and fits it to n line values and the end
// column c of the widest text line: the title, the buttons of the type with
// their labels, the size, the "message" field's length and elements, and,
// unless the caller placed it, the window centred.
int msg_window_open(int row, int col, int n, int c, int type, bool placed) {
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_window("ixmessage", row, col);
    scr_open_internal_set(internal);
    if (opened != 0) return opened < 0 ? opened : -opened;
    ++g_windows_open;
    msgbox_keys_save();
    ScreenRecord* window = scr_current();
    FieldRecord* message = msg_field_by_name("message");
    FieldRecord* ok = msg_field_by_name("ok");
    FieldRecord* cancel = msg_field_by_name("cancel");
    if (window == nullptr || message == nullptr || ok == nullptr) return 0;  // shown as the library made it

    if (const char* title = sm_msgfind(SM_MESSAGE_TITLE); title != nullptr) msg_title_set(window, title);
    const bool two_buttons = type == MSGW_QUESTION && cancel != nullptr;
    if (two_buttons) {
        msg_button_label(ok, SM_IDYES);
        msg_button_label(cancel, SM_IDNO);
    } else {
        if (cancel != nullptr) {
            fld_remove(cancel);
            // The field numbers after the button taken out are stale until renumbered.
            scr_renumber_elements(window);
        }
        msg_button_label(ok, SM_IDOK);
    }
    const int ok_width = ok->length;
    const int cancel_width = two_buttons ? cancel->length : 0;
    const int w = std::max(c + 2, two_buttons ? ok_width + cancel_width + 6 : ok_width + 4);
    const int s = std::max(std::min(n, screen_lines() - 3), 3);
    scr_size_set(window, s + 3, w);

    fld_fset_rec(message, FD_LENG, std::max(c - kWindowTextColumn, 1));
    fld_fset_rec(message, FD_ASIZE, s - 2);
    if (s < n) fld_scrolling_new(message, n, 1, s - 6);

    fld_fset_rec(ok, FD_LINE, s + 1);
    if (two_buttons) {
        fld_fset_rec(cancel, FD_LINE, s + 1);
        const int t = std::max((w - ok_width - cancel_width) / 3, 0);
        fld_fset_rec(ok, FD_COLM, t);
        fld_fset_rec(cancel, FD_COLM, std::max(w - t - cancel_width, 0));
    } else {
        fld_fset_rec(ok, FD_COLM, std::max((w - ok_width) / 2, 0));
        edit_put(&ok->header.ext, ATTR_KEY, kOkButtonKey, sizeof kOkButtonKey);
    }
    // Again, now that nothing lies outside the new size any more.
    scr_size_set(window, s + 3, w);
    scr_fixup_structure(window);
    if (type != MSGW_NOWAIT && !placed)
        sm_viewport((screen_lines() - s - 3) / 2, (screen_columns() - w) / 2, s + 3, w, 0, 0);
    window->flags |= SCR_REDRAW;
    sm_n_gofield("ok");
    return 0;
}

// The message dialog of a presentation driver (control op 1536): the lines
// joined into one text, with the dialog-kind argument in front of it in the
// same buffer; the record names the kind's last character, the message
// window's title and the text. Negative when the layer refused it.
int driver_dialog_show(ControlHook control, const std::vector<std::string>& lines, const std::vector<bool>& line_ends,
                       const char* kind) {
    const bool breaks = control(PI_CTL_MESSAGE_LINE_BREAKS, 0, nullptr) != 0;
    const std::string kind_text = kind != nullptr ? kind : "";
    const std::string buffer = kind_text + msg_driver_text(lines, line_ends, breaks);
    MsgDisplayRequest request{};
    request.kind = PI_MSG_SIMPLE;
    request.options_char = kind_text.empty() ? 0 : static_cast<unsigned char>(kind_text.back());
    request.title = sm_msgfind(SM_MESSAGE_TITLE);
    request.text = buffer.c_str() + kind_text.size();
    return control(PI_CTL_MSGDLG_OPEN, 0, &request) < 0 ? -1 : 0;
}

}  // namespace

std::string msg_driver_text(const std::vector<std::string>& lines, const std::vector<bool>& line_ends, bool breaks) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += breaks || (i - 1 < line_ends.size() && line_ends[i - 1]) ? '\n' : ' ';
        out += lines[i];
    }
    return out;
}

std::vector<std::string> msg_text_lines(const char* text, int width, int* widest, std::vector<bool>* line_ends) {
    std::vector<std::string> lines;
    if (line_ends != nullptr) line_ends->clear();
    width = std::clamp(width, 1, SCR_IMAGE_CELLS);
    TextLayout layout = txt_layout_begin(text, LAYOUT_ESCAPES | LAYOUT_NEWLINE_ENDS, ATTR_NORMAL, 0xFFFFFFFF);
    char chars[SCR_IMAGE_CELLS];
    uint32_t attrs[SCR_IMAGE_CELLS];
    if (widest != nullptr) *widest = 0;
    // Every call takes at least one character or ends the text; the bound only
    // guards against a layout that would not.
    const size_t bound = std::strlen(text) + 2;
    for (size_t guard = 0; guard < bound; ++guard) {
        const int result = txt_layout_line(&layout, chars, attrs, width);
        std::string line(chars, static_cast<size_t>(width));
        line.erase(line.find_last_not_of(' ') + 1);
        if (widest != nullptr) *widest = std::max(*widest, static_cast<int>(line.size()));
        lines.push_back(line);
        if (line_ends != nullptr) line_ends->push_back(result == LAYOUT_LINE_END);
        if (result == LAYOUT_DONE) break;
    }
    return lines;
}

void msg_title_set(ScreenRecord* screen, const char* text) {
    const std::string title(text, strnlen(text, EDIT_ITEM_MAX - 3));
    edit_put_str(&screen->header.ext, ATTR_CODE_TITLE, title.c_str());
}

FieldRecord* msg_field_by_name(const char* name) { return scr_field_by_name(name, scr_current()); }

int msg_put_line(const char* text, int occurrence) { return sm_i_putfield("message", occurrence, text); }

std::string msg_mnemonic_label(FieldRecord* widget, const char* label, int limit) {
    std::string bare;
    int mnemonic = -1;
    for (const char* p = label != nullptr ? label : ""; *p != '\0' && static_cast<int>(bare.size()) < limit; ++p) {
        if (*p == '&' && mnemonic < 0 && p[1] != '\0') {
            mnemonic = static_cast<int>(bare.size());
            continue;
        }
        bare += *p;
    }
    if (mnemonic >= 0) {
        const uint8_t data[] = {static_cast<uint8_t>(mnemonic)};
        edit_put(&widget->header.ext, ATTR_MNEMONIC, data, sizeof data);
    }
    return bare;
}

void msg_button_label(FieldRecord* button, int code) {
    if (button == nullptr) return;
    const std::string bare = msg_mnemonic_label(button, msgbox_button_label(code), kButtonLabelMax);
    fld_fset_rec(button, FD_LENG, static_cast<int>(bare.size()) + 2);
    ElementRecord* e = &button->elements[0];
    sm_o_putfield(e->field_number, 0, bare.c_str());
}

const char* msg_error_label() {
    const MsgDerived* derived = msg_derived();
    if (derived == nullptr || derived->error_label == nullptr) return "";
    // Without a message that gives it there is no label: the placeholder of the
    // missing message would only stand in front of every message.
    if (sm_msgfind(SM_ERROR) == nullptr && std::strcmp(derived->error_label, sm_msg_get(SM_ERROR)) == 0) return "";
    return derived->error_label;
}

bool msg_no_display_active() {
    // Messages are shown once the screen image exists; under a presentation
    // layer those that need a window become the driver's message dialog.
    return msg_no_display != 0 || !scr_image_ready();
}

bool msg_busy_on_status_line() { return msg_busy != 0 && (msg_busy & MSG_BUSY_WINDOW) == 0; }

MsgInterceptHook msg_set_intercept(MsgInterceptHook hook) {
    MsgInterceptHook previous = g_intercept;
    g_intercept = hook;
    return previous;
}

void msg_print_wrapped(const char* label, const char* text) {
    std::string out = label != nullptr ? label : "";
    if (!out.empty()) out += "  ";
    std::string line = out;
    const std::string indent(kContinuationIndent, ' ');
    std::string word;
    auto flush_line = [&](bool last) {
        line.erase(line.find_last_not_of(' ') + 1);
        sm_err_print(line.c_str(), 1);
        line = last ? "" : indent;
    };
    const std::string body = text != nullptr ? text : "";
    for (size_t i = 0; i <= body.size(); ++i) {
        const char c = i < body.size() ? body[i] : ' ';
        const bool brk = i + 1 < body.size() && c == '%' && body[i + 1] == 'N';
        if (c == ' ' || brk || i == body.size()) {
            if (!word.empty()) {
                if (static_cast<int>(line.size() + word.size()) > kWrapColumn &&
                    line.size() > static_cast<size_t>(line.compare(0, indent.size(), indent) == 0 ? kContinuationIndent : 0))
                    flush_line(false);
                line += word;
                word.clear();
            }
            if (brk) {
                flush_line(false);
                ++i;
            } else if (i < body.size()) {
                line += ' ';
            }
            continue;
        }
        word += c;
    }
    flush_line(true);
}

MsgDirectives msg_directives_parse(const char* text, int ack_mode) {
    MsgDirectives d{};
    d.ack_mode = ack_mode;
    d.kind[0] = '\0';
    const char* p = text;
    for (;;) {
        if (p[0] != '%') break;
        if (p[1] == 'B') {
            d.bell = true;
            p += 2;
        } else if (p[1] == 'M' && p[2] == 'u') {
            d.ack_mode = 1;
            p += 3;
        } else if (p[1] == 'M' && p[2] == 'd') {
            d.ack_mode = 0;
            p += 3;
        } else if (p[1] == 'M' && p[2] == 't') {
            p += 3;
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                d.timeout = *p - '0';
                ++p;
            } else if (*p == '(') {
                const char* close = std::strchr(p, ')');
                if (close != nullptr && close - p - 1 <= kTimeoutDigitsMax) {
                    d.timeout = std::atoi(std::string(p + 1, close).c_str());
                    p = close + 1;
                } else {
                    d.timeout = kDefaultTimeout;
                }
            } else {
                d.timeout = kDefaultTimeout;
            }
        } else if (p[1] == 'T' && p[2] != '\0') {
            const char* end = p + 3;
            if (p[2] == '(') {
                const char* close = std::strchr(p + 2, ')');
                end = close != nullptr ? close + 1 : p + 3;
            }
            const size_t n = std::min(static_cast<size_t>(end - (p + 2)), sizeof d.kind - 1);
            std::memcpy(d.kind, p + 2, n);
            d.kind[n] = '\0';
            p = end;
        } else {
            break;
        }
    }
    if (p[0] == '%' && p[1] == 'W') {
        d.window = true;
        p += 2;
        int values[2];
        bool relative[2];
        if (parse_pair(p, values, relative)) {
            d.position_set = true;
            ScreenRecord* s = scr_current();
            const int origin_line = s != nullptr && s->line_offset != 255 ? s->line_offset : 0;
            const int origin_col = s != nullptr && s->column_offset != 255 ? s->column_offset : 0;
            d.row = relative[0] ? origin_line + values[0] : values[0];
            d.col = relative[1] ? origin_col + values[1] : values[1];
        }
        while (*p == ' ') ++p;
    }
    d.text = p;
    return d;
}

int msg_window_show(const char* label, const char* text, int row, int col, int type, const char* kind) {
    const bool placed = !(row == screen_lines() && col == 0);
    if (row < 0 || col < 0) {
        row = 1;
        col = 0;
    }
    const int width = std::min(screen_columns() - 2, kMsgdisplayWrapMax) - kWindowTextColumn;
    const std::string first = label != nullptr ? label : "";
    const std::string body = text != nullptr && *text != '\0' ? text : " ";
    int result = 0;
    int widest = 0;
    std::vector<std::string> lines;
    std::vector<bool> line_ends;
    bool label_line = false;
    if (!first.empty() && type == MSGW_MESSAGE) {
        lines = msg_text_lines((first + " " + body).c_str(), width, &widest, &line_ends);
    } else {
        if (!first.empty()) {
            std::vector<std::string> label_lines = msg_text_lines(first.c_str(), width, &widest);
            if (label_lines.size() > 1) result = 1;
            lines.push_back(label_lines.front());
            line_ends.push_back(true);
            label_line = true;
        }
        int text_widest = 0;
        std::vector<bool> text_ends;
        std::vector<std::string> text_lines = msg_text_lines(body.c_str(), width, &text_widest, &text_ends);
        widest = std::max(widest, text_widest);
        lines.insert(lines.end(), text_lines.begin(), text_lines.end());
        line_ends.insert(line_ends.end(), text_ends.begin(), text_ends.end());
    }
    const int c = widest + kWindowTextColumn;
    const int n = static_cast<int>(lines.size()) - (label_line ? 1 : 0) + 2 + (label_line ? 1 : 0);
    if (ControlHook control = xi_control_hook(); control != nullptr && (type == MSGW_MESSAGE || type == MSGW_QUESTION)) {
        const int shown = driver_dialog_show(control, lines, line_ends, kind);
        if (shown < 0) return shown;
        msg_busy |= MSG_BUSY_WINDOW;
        return result;
    }
    if (!placed) {
        row = screen_lines() - n;
        if (row < 0 || c > screen_columns()) row = 0;
        else if (row == 0) col = screen_columns() - c;
    }
    const int opened = msg_window_open(row, col, n, c, type, placed);
    if (opened < 0) return opened;
    for (size_t i = 0; i < lines.size(); ++i) msg_put_line(lines[i].c_str(), static_cast<int>(i) + 1);
    msg_busy |= MSG_BUSY_WINDOW;
    return result;
}

void msg_window_close() {
    if (g_windows_open == 0) return;
    for (; g_windows_open > 0; --g_windows_open) {
        const int internal = scr_open_internal_set(1);
        sm_close_screen();
        scr_open_internal_set(internal);
    }
    msgbox_keys_restore();
}

namespace {

// The message that waits on the status line, kept so that it can be laid out
// again when the display changes its width meanwhile.
struct StatusLineMessage {
    bool waiting = false;
    std::string label;
    bool labelled = false;
    std::string text;
};
StatusLineMessage g_status_message;

// The columns of the status line that a message may take: the cursor-position
// display keeps the last ones.
int status_usable() { return screen_columns() - cpos_columns(); }

// Puts the message (label, text) on the status line, blanking what it does
// not cover; the column reached, with msgl_put_part's bits.
int status_line_put(const char* label, bool labelled, const char* text) {
    const int usable = status_usable();
    msgl_put_part("", 0, usable, 0, 1);
    if (labelled) {
        msgl_put_part(label, 0, usable, opt_get(EMSGATT), 1);
        return msgl_put_part(text, error_label_width(label) + 1, usable, opt_get(QUIETATT), 1);
    }
    return msgl_put_part(text, 0, usable, opt_get(EMSGATT), 1);
}

// Lays the message out on the status line or in the message window and waits as
// the directives ask. While a message waits in its window the status line
// follows its sources again (updates) when the busy state is to stay in view
// (restore_status).
void show_and_wait(const char* label, bool labelled, MsgDirectives& d, bool restore_status, int updates) {
    const int usable = status_usable();
    const int reached = status_line_put(label, labelled, d.text);
    // Under a presentation driver every message waiting for its acknowledgement
    // is the driver's message dialog; an application run for the web shows
    // every message in a window.
    const bool driver = xi_control_hook() != nullptr;
    const bool needs_window = d.window || (reached & MSGL_TEXT_LEFT) != 0 || (reached & 0xFF) >= usable ||
                              opt_get(MESSAGE_WINDOW) != 0 || (driver && d.timeout <= 0 && d.ack_mode != kAckUse) ||
                              pr_app_web_flag(-1) == 1;
    bool in_window = false;
    if (needs_window) {
        const int row = d.position_set ? d.row : screen_lines();
        const int col = d.position_set ? d.col : 0;
        if (msg_window_show(label, d.text, row, col, MSGW_MESSAGE, d.kind) >= 0) {
            in_window = true;
            if (restore_status) msgl_enable(updates);
            d.ack_mode = 0;
            d.timeout = 0;
        } else {
            // The window could not be opened: the status line shows what fits.
            status_line_put(label, labelled, d.text);
        }
    }
    if (!in_window) {
        msgl_flush(0, usable);
        g_status_message = StatusLineMessage{true, label, labelled, d.text};
    }
    struct Done {
        ~Done() { g_status_message.waiting = false; }
    } done;
    if (!in_window && d.timeout > 0) {
        sm_flush();
        sm_keyhit(d.timeout);
        msgl_put_part("", 0, status_usable(), 0, 1);
        msgl_flush(0, status_usable());
    } else if (!in_window && d.ack_mode == kAckUse) {
        sm_flush();
        int key = sm_getkey();
        // Moving the pointer does not count as the next key; a press does.
        while (key == MOUS && !mouse_button_down()) key = sm_getkey();
        if (key > 0) sm_ungetkey(key);
    } else {
        wait_for_acknowledgement(in_window, in_window && !driver);
    }
}

}  // namespace

void msg_status_line_resized() {
    if (!g_status_message.waiting) return;
    const StatusLineMessage& m = g_status_message;
    status_line_put(m.label.c_str(), m.labelled, m.text.c_str());
    msgl_flush(0, status_usable());
}

bool msg_status_line_waiting() { return g_status_message.waiting; }

int msg_display(const char* text, int labelled, int number) {
    if (text == nullptr && number == -1) return 0;
    if (msg_suppressed != 0) return 0;
    if (g_intercept != nullptr) {
        const int handled = g_intercept(text, number);
        if (handled != 0) return handled;
    }
    if (msg_busy != 0) return 0;
    const std::string owned = text != nullptr ? text : sm_msg_get(number);
    if (text != nullptr) number = -1;

    MsgDirectives d = msg_directives_parse(owned.c_str(), opt_get(ER_KEYUSE));
    if (d.bell) msg_bell_request();
    if (d.bell && *d.text == '\0') {
        if (!msg_no_display_active()) sm_flush();
        return 0;
    }
    const bool no_display = msg_no_display_active();
    msg_busy = 1;
    if (!no_display) {
        if (sm_isabort(ABT_NOCHANGE) == 1) {
            msg_busy = 0;
            return 0;
        }
        // Keys typed before the message appeared must not acknowledge it.
        key_flush_typeahead();
    }
    // The busy message or the busy cursor is on.
    const bool restore_status = msgl_busy_status() < 0 || msgl_delay_on();
    const int updates = msgl_enable(0);
    const char* label = labelled ? msg_error_label() : "";
    if (labelled && d.kind[0] == '\0') std::strcpy(d.kind, "e");

    // A zoom that was left is taken up for the message and looked at again after.
    ScreenRecord* current = scr_current();
    const bool zoom = current != nullptr && (current->flags & kCursorOffFlag) == 0 && !no_display;
    if (zoom) zoom_resume();

    bool handled = false;
    if (const InstalledFunction* hook = inst_hook_get(IK_ERROR_DISPLAY); hook != nullptr) {
        InstalledFunction entry = *hook;
        const UfnWord words[2] = {reinterpret_cast<UfnWord>(d.text), labelled};
        handled = ufn_call(IK_ERROR_DISPLAY, &entry, number, words) != 0;
    }
    if (!handled && no_display) {
        msg_print_wrapped(label, d.text);
    } else if (!handled) {
        show_and_wait(label, labelled != 0, d, restore_status, updates);
        if (ControlHook control = xi_control_hook()) {
            if (restore_status) sm_delay_cursor(kMsgdisplayShowBusyNow);
            control(PI_CTL_MSGDLG_CLOSE, 0, nullptr);
        } else {
            msg_window_close();
        }
    }
    if (zoom) zoom_leave_if_moved();
    msg_busy = 0;
    msgl_enable(updates);
    msgl_redraw();
    return 0;
}

extern "C" void sm_emsg(const char* text) { msg_display(text, 0, -1); }
extern "C" void sm_femsg(int msgno, const char* text) { msg_display(text, 0, msgno); }
extern "C" void sm_qui_msg(const char* text) { msg_display(text, 1, -1); }
extern "C" void sm_fqui_msg(int msgno, const char* text) { msg_display(text, 1, msgno); }

namespace {
// Shows a message with the current screen's cursor-off flag cleared for the call.
void display_with_cursor(const char* text, int labelled, int number) {
    ScreenRecord* s = scr_current();
    const uint32_t saved = s != nullptr ? s->flags & kCursorOffFlag : 0;
    if (s != nullptr) s->flags &= ~kCursorOffFlag;
    msg_display(text, labelled, number);
    if (s != nullptr && scr_current() == s) s->flags |= saved;
}
}  // namespace

extern "C" void sm_err_reset(const char* text) { display_with_cursor(text, 0, -1); }
extern "C" void sm_ferr_reset(int msgno, const char* text) { display_with_cursor(text, 0, msgno); }
extern "C" void sm_quiet_err(const char* text) { display_with_cursor(text, 1, -1); }
extern "C" void sm_fquiet_err(int msgno, const char* text) { display_with_cursor(text, 1, msgno); }

extern "C" int sm_mwindow(const char* text, int row, int col) {
    MsgDirectives d = msg_directives_parse(text != nullptr ? text : "", 0);
    const int result = msg_window_show(nullptr, d.text, row, col, MSGW_NOWAIT, d.kind);
    // The window stays open for the caller, who closes it; the keys the window
    // changed are put back at once, since nothing here waits in it.
    if (g_windows_open > 0) msgbox_keys_restore();
    g_windows_open = 0;
    msg_busy = 0;
    return result;
}
