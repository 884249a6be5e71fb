// The display core of error and status messages, and the message window.
#include "foundation/msgdisplay.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/msgtable.h"
#include "foundation/standins.h"
#include "interaction/dispflush.h"
#include "interaction/keysource.h"
#include "screens/msgbox.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"

int msg_busy = 0;
int msg_suppressed = 0;
int msg_no_display = 0;

namespace {

constexpr int kWrapColumn = 72;
constexpr int kContinuationIndent = 8;
constexpr int kDefaultTimeout = 10;
constexpr int kTimeoutDigitsMax = 19;
constexpr int kWindowTextColumn = 3;
constexpr int kWrapMax = 78;
constexpr uint32_t kCursorOffFlag = 0x800;

MsgInterceptHook g_intercept = nullptr;
bool g_window_open = false;

int screen_lines() {
    ScreenRecord* s = scr_current();
    return s != nullptr ? scr_display_geometry().lines : scr_display_geometry().lines;
}
int screen_columns() { return scr_display_geometry().columns; }

// Splits a text into display lines of at most width columns ("%N" breaks).
std::vector<std::string> lines_of(const char* text, int width) {
    std::vector<std::string> lines;
    width = std::clamp(width, 1, SCR_IMAGE_CELLS);
    TextLayout layout = txt_layout_begin(text, LAYOUT_ESCAPES | LAYOUT_NEWLINE_ENDS, ATTR_NORMAL, 0xFFFFFFFF);
    char chars[SCR_IMAGE_CELLS];
    uint32_t attrs[SCR_IMAGE_CELLS];
    for (int guard = 0; guard < 4096; ++guard) {
        const int result = txt_layout_line(&layout, chars, attrs, width);
        std::string line(chars, static_cast<size_t>(width));
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        if (result == LAYOUT_DONE) break;
    }
    return lines;
}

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

// Waits for the acknowledgement key (or ABORT and the close code; in a window
// also XMIT, EXIT and CLWIN). Other keys ring the bell.
void wait_for_acknowledgement(bool in_window) {
    const int ack = opt_get(ER_ACK_KEY);
    const int saved_mouse = sm_keyoption(MOUS, KEY_ROUTING, 3);
    const int saved_ack = ack >= 0 && ack <= 324 ? sm_keyoption(ack, KEY_ROUTING, 2) : -1;
    for (;;) {
        const int key = in_window ? sm_input(0) : sm_getkey();
        if (key == ack || key == ABORT || key == KEY_CLOSE_INTERNAL) break;
        if (in_window && (key == XMIT || key == EXIT || key == CLWIN)) break;
        if (key <= 0) break;  // the key source has ended
        sm_bel();
    }
    if (saved_mouse >= 0) sm_keyoption(MOUS, KEY_ROUTING, saved_mouse);
    if (saved_ack >= 0) sm_keyoption(ack, KEY_ROUTING, saved_ack);
}

}  // namespace

const char* msg_error_label() {
    const MsgDerived* derived = msg_derived();
    if (derived == nullptr || derived->error_label == nullptr) return "";
    // Without a message that gives it there is no label: the placeholder of the
    // missing message would only stand in front of every message.
    if (sm_msgfind(SM_ERROR) == nullptr && std::strcmp(derived->error_label, sm_msg_get(SM_ERROR)) == 0) return "";
    return derived->error_label;
}

bool msg_no_display_active() {
    // The character-cell display draws messages once its screen image exists; the
    // presentation layer's message dialog is not part of this path, so under a
    // presentation layer messages still go to the error output.
    return msg_no_display != 0 || xi_control_hook() != nullptr || !scr_image_ready();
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

int msg_window_show(const char* label, const char* text, int row, int col, int type, const char*) {
    if (row < 0 || col < 0) {
        row = 1;
        col = 0;
    }
    const int wrap = std::min(screen_columns() - 2, kWrapMax);
    std::string first = label != nullptr ? label : "";
    int result = 0;
    std::vector<std::string> lines;
    const std::string body = text != nullptr && *text != '\0' ? text : " ";
    if (!first.empty() && type == MSGW_MESSAGE) {
        lines = lines_of((first + " " + body).c_str(), wrap - kWindowTextColumn);
    } else {
        if (!first.empty()) {
            std::vector<std::string> label_lines = lines_of(first.c_str(), wrap - kWindowTextColumn);
            if (label_lines.size() > 1) result = 1;
            lines.insert(lines.end(), label_lines.begin(), label_lines.end());
        }
        std::vector<std::string> text_lines = lines_of(body.c_str(), wrap - kWindowTextColumn);
        lines.insert(lines.end(), text_lines.begin(), text_lines.end());
    }
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, static_cast<int>(l.size()) + kWindowTextColumn);
    const int n = static_cast<int>(lines.size()) + 2;
    if (row == screen_lines() && col == 0) {
        row = screen_lines() - n;
        if (row < 0 || widest > screen_columns()) row = 0;
        else if (row == 0) col = screen_columns() - widest;
    }
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_window("ixmessage", row, col);
    scr_open_internal_set(internal);
    if (opened != 0) return opened < 0 ? opened : -opened;
    g_window_open = true;
    msgbox_keys_save();
    for (size_t i = 0; i < lines.size(); ++i) sm_i_putfield("message", static_cast<int>(i) + 1, lines[i].c_str());
    msg_busy |= MSG_BUSY_WINDOW;
    return result;
}

void msg_window_close() {
    if (!g_window_open) return;
    g_window_open = false;
    const int internal = scr_open_internal_set(1);
    sm_close_screen();
    scr_open_internal_set(internal);
    msgbox_keys_restore();
}

int msg_display(const char* text, int labelled, int number) {
    if (text == nullptr && number == -1) return 0;
    if (msg_suppressed != 0) return 0;
    if (g_intercept != nullptr) {
        const int handled = g_intercept(text, number);
        if (handled != 0) return handled;
    }
    if (msg_busy != 0) return 0;
    std::string owned = text != nullptr ? text : sm_msg_get(number);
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
        key_flush_typeahead();
    }
    const int updates = msgl_enable(0);
    const char* label = labelled ? msg_error_label() : "";
    if (labelled && d.kind[0] == '\0') std::strcpy(d.kind, "e");

    if (no_display) {
        msg_print_wrapped(label, d.text);
    } else {
        const int usable = screen_columns();
        int column = 0;
        int reached = 0;
        if (labelled) {
            msgl_put_part(label, 0, usable, opt_get(EMSGATT), 1);
            column = error_label_width(label) + 1;
            reached = msgl_put_part(d.text, column, usable, opt_get(QUIETATT), 1);
        } else {
            reached = msgl_put_part(d.text, 0, usable, opt_get(EMSGATT), 1);
        }
        const bool needs_window = d.window || (reached & MSGL_TEXT_LEFT) != 0 || (reached & 0xFF) >= usable ||
                                  opt_get(MESSAGE_WINDOW) != 0;
        bool in_window = false;
        if (needs_window) {
            const int row = d.position_set ? d.row : screen_lines();
            const int col = d.position_set ? d.col : 0;
            if (msg_window_show(label, d.text, row, col, MSGW_MESSAGE, d.kind) >= 0) {
                in_window = true;
                d.ack_mode = 0;
                d.timeout = 0;
            }
        }
        if (!in_window) msgl_flush(0, usable);
        if (!in_window && d.timeout > 0) {
            sm_flush();
            sm_keyhit(d.timeout);
            msgl_put_part("", 0, usable, 0, 1);
            msgl_flush(0, usable);
        } else if (!in_window && d.ack_mode == 1) {
            sm_flush();
            const int key = sm_getkey();
            sm_ungetkey(key);
        } else {
            sm_flush();
            wait_for_acknowledgement(in_window);
        }
        msg_window_close();
    }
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
    g_window_open = false;  // the caller closes it
    msg_busy = 0;
    return result;
}
