// "tooltips_class32": tips for tools, shown after a delay on the clock.
//
// A tool is a window (TTF_IDISHWND: its identifier is the window) or a
// rectangle of a window (any other identifier). The control learns where the
// pointer is from the mouse messages relayed to it (TTM_RELAYEVENT) and, for
// TTF_SUBCLASS tools, from the tool window's own mouse messages, which it
// sees by subclassing that window. When the pointer rests on a tool, the
// initial delay runs on the clock; then the text is asked for (for a
// callback text, WM_NOTIFY with TTN_GETDISPINFOA to the tool's window with
// the tool's identifier), the popup shows it (TTN_SHOW first), and it pops
// after the auto-pop delay, when the pointer leaves the tool, on TTM_POP or
// on TTM_ACTIVATE (FALSE), with TTN_POP. A tip that popped by itself comes
// back only after the pointer left the tool. With a maximum tip width the
// text's CR LF breaks lines; without one the text is one line.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/controls.h"

namespace ws {

namespace {

// Both timers belong to the tooltip window and are told apart by these ids in WM_TIMER. Setting
// one that already runs restarts it.
constexpr UINT_PTR kTimerInitial = 1;
constexpr UINT_PTR kTimerAutoPop = 2;
constexpr int kDefaultInitial = 500;  // the double-click time
constexpr int kTipMargin = 3;

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    // In client coordinates of hwnd. tool_at ignores it for a TTF_IDISHWND tool, whose whole
    // window is the tool.
    RECT rect{};
    // The text is asked for at the moment of showing. set_text leaves the text field empty for
    // such a tool.
    bool callback = false;
    std::string text;
    LPARAM param = 0;
};

// idle has no current tool; waiting has the initial timer running; shown has a text and normally
// the popup on screen. popped keeps the current tool but stays hidden, so further moves over that
// tool do not start the delay again.
enum class Phase { idle, waiting, shown, popped };

struct Tooltip {
    std::vector<Tool> tools;
    bool active = true;
    int initial = -1;  // -1: the default
    int autopop = -1;
    int reshow = -1;
    // Negative means one line with the line breaks removed; zero or more lets CR and LF break
    // lines.
    int max_width = -1;
    Phase phase = Phase::idle;
    // The pair is kept rather than a pointer into tools, since adding or erasing tools moves the
    // elements. find_tool looks the tool up again when it is needed.
    HWND tool_hwnd = nullptr;  // the current tool: window and identifier
    UINT_PTR tool_id = 0;
    // A copy of the text on display, which painting and tooltip_text read. hide clears it.
    std::string shown;
    HFONT font = nullptr;
};

// State by tooltip window. Code that sends a message asks for it again with get afterwards,
// because the receiver may have destroyed the tooltip.
ControlStates<Tooltip> g_tips;

// Windows the tooltips subclassed, with the procedure they replaced.
struct Subclassed {
    WNDPROC old = nullptr;
};
// One entry for a tool window, shared by all tooltips that have tools in it. It is erased when
// that window gets WM_NCDESTROY.
std::unordered_map<uint32_t, Subclassed> g_subclassed;

// A delay that was not set follows from the initial one. With nothing set the results are 500,
// 5000 and 100 ms; with only the initial delay set to 200 they are 200, 2000 and 40 ms.
int delay(const Tooltip& t, WPARAM which) {
    const int initial = t.initial >= 0 ? t.initial : kDefaultInitial;
    switch (which) {
        case TTDT_INITIAL: return initial;
        case TTDT_AUTOPOP: return t.autopop >= 0 ? t.autopop : initial * 10;
        case TTDT_RESHOW: return t.reshow >= 0 ? t.reshow : initial / 5;
        default: return initial;
    }
}

// Window and identifier together make the key. TTM_ADDTOOLA replaces an equal pair instead of
// adding a second, so the first match is the one. The pointer holds until the tools vector
// changes.
Tool* find_tool(Tooltip& t, HWND hwnd, UINT_PTR id) {
    for (Tool& tool : t.tools)
        if (tool.hwnd == hwnd && tool.id == id) return &tool;
    return nullptr;
}

// The tool of window hwnd under the client point p.
Tool* tool_at(Tooltip& t, HWND hwnd, POINT p) {
    // The first match in the order of adding wins, so of two overlapping rectangles the one added
    // earlier gives the tip. PtInRect leaves out the right and bottom edges.
    for (Tool& tool : t.tools) {
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == hwnd) return &tool;
        } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, p)) {
            return &tool;
        }
    }
    return nullptr;
}

// The window whose mouse messages show the tool.
HWND tool_window(const Tool& tool) {
    return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// The notification goes to the tool's hwnd, also for a TTF_IDISHWND tool, where the identifier
// names another window than the one being told. It is sent, not posted, so the receiver can change
// tools or destroy the tooltip before this returns.
LRESULT notify_tool(HWND tip, const Tool& tool, UINT code) {
    NMHDR h{tip, tool.id, code};
    return SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&h));
}

// Ends the current wait or display and enters the phase next. The current tool is left in place,
// so TTN_POP can still name it; forget_current clears it afterwards. A tip that was merely waiting
// ends without a notification.
void hide(HWND tip, Tooltip& t, Phase next) {
    KillTimer(tip, kTimerInitial);
    KillTimer(tip, kTimerAutoPop);
    const bool was_shown = t.phase == Phase::shown;
    // The phase changes before any message goes out, so a nested call to hide from a handler finds
    // the tip no longer shown and does not send TTN_POP twice.
    t.phase = next;
    t.shown.clear();
    if (!was_shown) return;
    ShowWindow(tip, SW_HIDE);
    // ShowWindow sends messages, so the state is fetched anew before use.
    Tooltip* again = g_tips.get(tip);
    if (again == nullptr) return;
    if (Tool* tool = find_tool(*again, again->tool_hwnd, again->tool_id)) {
        // The copy stays valid if the handler of TTN_POP deletes or replaces the tool.
        const Tool copy = *tool;
        notify_tool(tip, copy, TTN_POP);
    }
}

// Leaves the tool altogether. Unlike the popped phase, this lets the next move over the same tool
// start the initial delay again.
void forget_current(HWND tip, Tooltip& t) {
    hide(tip, t, Phase::idle);
    // hide may have sent TTN_POP, whose handler can destroy the tooltip.
    if (Tooltip* again = g_tips.get(tip)) {
        again->tool_hwnd = nullptr;
        again->tool_id = 0;
    }
}

// Splits the shown text for both measuring in show and drawing in tip_paint, so the popup's size
// agrees with what is drawn. The result has at least one line, which may be empty.
std::vector<std::string> lines_of(const Tooltip& t) {
    std::vector<std::string> lines;
    // The breaks are dropped without a space in their place: "ab", CR LF, "cd" becomes "abcd".
    if (t.max_width < 0) {
        std::string one;
        for (char c : t.shown)
            if (c != '\r' && c != '\n') one.push_back(c);
        lines.push_back(one);
        return lines;
    }
    std::string line;
    for (size_t i = 0; i < t.shown.size(); ++i) {
        const char c = t.shown[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, while a lone CR or a lone LF breaks as well.
            if (c == '\r' && i + 1 < t.shown.size() && t.shown[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // The rest after the last break is a line too, so "a", CR LF, "b", CR LF gives "a", "b" and an
    // empty line.
    lines.push_back(line);
    return lines;
}

// Asks for the current tool's text and shows it below the pointer.
void show(HWND tip, Tooltip& t) {
    // The tool may have been removed while the initial delay ran.
    Tool* tool = find_tool(t, t.tool_hwnd, t.tool_id);
    if (tool == nullptr) return;
    // The notifications below can change the tools vector, so the work goes on with a copy.
    const Tool copy = *tool;
    std::string text = copy.text;
    if (copy.callback) {
        NMTTDISPINFOA info{};
        info.hdr = {tip, copy.id, TTN_GETDISPINFOA};
        // The receiver may fill szText or point lpszText at a text of its own; starting at szText
        // makes the first way work without touching the pointer.
        info.lpszText = info.szText;
        info.uFlags = copy.flags;
        info.lParam = copy.param;
        SendMessageA(copy.hwnd, WM_NOTIFY, copy.id, reinterpret_cast<LPARAM>(&info));
        Tooltip* again = g_tips.get(tip);
        // While the text was asked for, the handler may have popped the tip, deactivated the
        // control or destroyed it. Any phase but waiting means the request no longer counts.
        if (again == nullptr || again->phase != Phase::waiting) return;
        // A null pointer, a resource identifier or the callback marker is no readable string and
        // gives an empty text.
        if (info.lpszText == nullptr || IS_INTRESOURCE(info.lpszText) || info.lpszText == LPSTR_TEXTCALLBACKA)
            text.clear();
        else if (info.lpszText == info.szText)
            text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
        else
            text = info.lpszText;
    }
    Tooltip* t2 = g_tips.get(tip);
    if (t2 == nullptr) return;
    // With nothing to show the tool counts as popped, so the text is not asked for again at every
    // move; the pointer has to leave the tool first.
    if (text.empty()) {
        t2->phase = Phase::popped;
        return;
    }
    t2->shown = text;
    // The phase is set before TTN_SHOW goes out, so a handler that pops the tip changes it and the
    // check below stops the display.
    t2->phase = Phase::shown;
    notify_tool(tip, copy, TTN_SHOW);
    t2 = g_tips.get(tip);
    if (t2 == nullptr || t2->phase != Phase::shown) return;
    // Size the popup to its lines.
    HDC dc = GetDC(tip);
    // The font must be the one tip_paint selects, or the measured lines would not fit the drawn
    // ones.
    HGDIOBJ old = SelectObject(dc, cc_font(t2->font));
    int width = 0, height = 0;
    for (const std::string& line : lines_of(*t2)) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
        width = std::max(width, static_cast<int>(size.cx));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        height += tm.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    POINT at{0, 0};
    GetCursorPos(&at);
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y + 20, width + 2 * kTipMargin + 2, height + 2 * kTipMargin + 2,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip, nullptr, TRUE);
    // The auto-pop delay starts once the popup is placed, not when the text was asked for.
    SetTimer(tip, kTimerAutoPop, static_cast<UINT>(delay(*t2, TTDT_AUTOPOP)), nullptr);
}

// The pointer is over window hwnd at client point p (or over no tool).
void pointer_at(HWND tip, Tooltip& t, HWND hwnd, POINT p) {
    Tool* tool = hwnd != nullptr ? tool_at(t, hwnd, p) : nullptr;
    // Moves within the current tool change nothing. The initial delay therefore runs from entering
    // the tool and is not restarted by movement, and a popped tip stays hidden.
    if (tool != nullptr && tool->hwnd == t.tool_hwnd && tool->id == t.tool_id && t.phase != Phase::idle) return;
    forget_current(tip, t);
    Tooltip* again = g_tips.get(tip);
    // An inactive control still leaves its old tool but takes no new one.
    if (again == nullptr || tool == nullptr || !again->active) return;
    again->tool_hwnd = tool->hwnd;
    again->tool_id = tool->id;
    again->phase = Phase::waiting;
    SetTimer(tip, kTimerInitial, static_cast<UINT>(delay(*again, TTDT_INITIAL)), nullptr);
}

void mouse_message(HWND tip, Tooltip& t, const MSG& m) {
    // The wheel is left out, so turning it does not pop the tip.
    if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST || m.message == WM_MOUSEWHEEL) return;
    if (m.message == WM_MOUSEMOVE) {
        // The position in lParam is relative to the message's window, as tool_at expects.
        pointer_at(tip, t, m.hwnd, POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        return;
    }
    // A press or release pops the tip; the tool is shown again only after the
    // pointer left it.
    if (t.phase == Phase::waiting || t.phase == Phase::shown) hide(tip, t, Phase::popped);
}

LRESULT CALLBACK subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto it = g_subclassed.find(value_of(hwnd));
    // Read before the message is handled, because WM_NCDESTROY erases the entry and the old
    // procedure must still get that message.
    WNDPROC old = it != g_subclassed.end() ? it->second.old : DefWindowProcA;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        MSG m{hwnd, message, wparam, lparam, 0, {0, 0}};
        // A window can hold tools of several tooltips, so each control gets the message.
        g_tips.each([&](HWND tip, Tooltip& t) {
            for (const Tool& tool : t.tools)
                if ((tool.flags & TTF_SUBCLASS) && tool_window(tool) == hwnd) {
                    mouse_message(tip, t, m);
                    // One message is enough for a control, as mouse_message finds the tool itself;
                    // the list may also have changed in a notification, so the loop must not go
                    // on.
                    break;
                }
        });
    } else if (message == WM_NCDESTROY) {
        // Tools of a window that goes away go with it.
        g_tips.each([&](HWND tip, Tooltip& t) {
            // Done before the tools are erased, since hide looks the current tool up to send
            // TTN_POP.
            if (t.tool_hwnd == hwnd || reinterpret_cast<HWND>(t.tool_id) == hwnd) forget_current(tip, t);
            std::erase_if(t.tools, [&](const Tool& tool) { return tool.hwnd == hwnd || tool_window(tool) == hwnd; });
        });
        g_subclassed.erase(value_of(hwnd));
    }
    return CallWindowProcA(old, hwnd, message, wparam, lparam);
}

void subclass(HWND hwnd) {
    // A window is subclassed once. A second time would store subclass_proc as its own predecessor
    // and make it call itself without end.
    if (hwnd == nullptr || g_subclassed.count(value_of(hwnd)) != 0 || !IsWindow(hwnd)) return;
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    // The old procedure is recorded before the exchange, so the new one finds it from its first
    // message.
    g_subclassed[value_of(hwnd)] = {old};
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc));
}

// The structure must reach up to lParam, which covers the fields through lpszText. Callers that
// use the shorter form without lParam are accepted, so code reading lParam checks the size
// separately.
bool tool_info_ok(const TOOLINFOA* info) {
    return info != nullptr && info->cbSize >= offsetof(TOOLINFOA, lParam);
}

// A callback marker, a null pointer and a resource identifier all leave the text empty; only the
// first sets callback. A string is copied, so the caller's buffer is not needed afterwards.
void set_text(Tool& tool, const TOOLINFOA* info) {
    tool.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
    tool.text.clear();
    if (!tool.callback && info->lpszText != nullptr && !IS_INTRESOURCE(info->lpszText)) tool.text = info->lpszText;
}

void tip_paint(HWND tip, const Tooltip& t) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(tip, &ps);
    RECT client{};
    GetClientRect(tip, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_INFOTEXT));
    HGDIOBJ old = SelectObject(dc, cc_font(t.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // One pixel of frame plus the margin, matching the size computed in show.
    int y = kTipMargin + 1;
    for (const std::string& line : lines_of(t)) {
        TextOutA(dc, kTipMargin + 1, y, line.c_str(), static_cast<int>(line.size()));
        y += tm.tmHeight;
    }
    SelectObject(dc, old);
    EndPaint(tip, &ps);
}

LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        g_tips.make(hwnd);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    Tooltip* t = g_tips.get(hwnd);
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    if (t == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    // Meaningful just for the tool messages; the others carry something else in lParam and must
    // not read through it.
    const TOOLINFOA* info = reinterpret_cast<const TOOLINFOA*>(lparam);
    switch (message) {
        case WM_NCDESTROY:
            g_tips.drop(hwnd);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_NCHITTEST:
            // Mouse input passes to the window beneath, so the popup does not take the pointer
            // from the tool it covers.
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_PAINT:
            tip_paint(hwnd, *t);
            return 0;
        case WM_SETFONT:
            t->font = reinterpret_cast<HFONT>(wparam);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(t->font);
        case WM_TIMER:
            if (wparam == kTimerInitial) {
                // Timers repeat until killed, and the initial delay must fire once.
                KillTimer(hwnd, kTimerInitial);
                if (t->phase == Phase::waiting) show(hwnd, *t);
            } else if (wparam == kTimerAutoPop) {
                hide(hwnd, *t, Phase::popped);
            }
            return 0;
        case TTM_ACTIVATE:
            t->active = wparam != 0;
            if (!t->active) forget_current(hwnd, *t);
            return 0;
        case TTM_SETDELAYTIME: {
            // The delay is the signed low word: 0xFFFF becomes -1, which restores the default.
            const int value = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lparam)));
            const int v = value < 0 ? -1 : value;
            switch (wparam) {
                case TTDT_INITIAL: t->initial = v; break;
                case TTDT_AUTOPOP: t->autopop = v; break;
                case TTDT_RESHOW: t->reshow = v; break;
                // Sets all three from one value: 300 gives an initial delay of 300, an auto-pop
                // delay of 3000 and a reshow delay of 60.
                default:
                    t->initial = v;
                    t->autopop = v < 0 ? -1 : v * 10;
                    t->reshow = v < 0 ? -1 : v / 5;
                    break;
            }
            return 0;
        }
        case TTM_GETDELAYTIME:
            return delay(*t, wparam);
        case TTM_SETMAXTIPWIDTH: {
            const int old = t->max_width;
            t->max_width = static_cast<int>(lparam);
            return old;
        }
        case TTM_GETMAXTIPWIDTH:
            return t->max_width;
        case TTM_ADDTOOLA: {
            if (!tool_info_ok(info)) return FALSE;
            Tool tool;
            tool.flags = info->uFlags;
            tool.hwnd = info->hwnd;
            tool.id = info->uId;
            tool.rect = info->rect;
            // Read if the caller's structure is long enough to contain the whole field; otherwise
            // param stays 0.
            if (info->cbSize >= offsetof(TOOLINFOA, lpReserved)) tool.param = info->lParam;
            set_text(tool, info);
            // Adding a known pair of window and identifier replaces the tool in its place, which
            // keeps its rank in tool_at.
            if (Tool* same = find_tool(*t, tool.hwnd, tool.id)) *same = tool;
            else t->tools.push_back(tool);
            subclass(tool.hwnd);  // to drop the tool with its window
            if (tool.flags & TTF_SUBCLASS) subclass(tool_window(tool));
            return TRUE;
        }
        case TTM_DELTOOLA: {
            if (!tool_info_ok(info)) return 0;
            // The tool must still be in the list here, or a shown tip would disappear without
            // TTN_POP.
            if (info->hwnd == t->tool_hwnd && info->uId == t->tool_id) forget_current(hwnd, *t);
            Tooltip* again = g_tips.get(hwnd);
            if (again != nullptr)
                std::erase_if(again->tools,
                              [&](const Tool& tool) { return tool.hwnd == info->hwnd && tool.id == info->uId; });
            return 0;
        }
        case TTM_NEWTOOLRECTA:
            if (tool_info_ok(info))
                if (Tool* tool = find_tool(*t, info->hwnd, info->uId)) tool->rect = info->rect;
            return 0;
        case TTM_UPDATETIPTEXTA:
            if (tool_info_ok(info)) {
                if (Tool* tool = find_tool(*t, info->hwnd, info->uId)) {
                    set_text(*tool, info);
                    // A tip on display takes over a new fixed text at once. A callback tool keeps
                    // what is shown until its text is asked for at the next showing.
                    if (t->phase == Phase::shown && info->hwnd == t->tool_hwnd && info->uId == t->tool_id &&
                        !tool->callback) {
                        t->shown = tool->text;
                        InvalidateRect(hwnd, nullptr, TRUE);
                    }
                }
            }
            return 0;
        case TTM_GETTOOLINFOA: {
            TOOLINFOA* out = reinterpret_cast<TOOLINFOA*>(lparam);
            if (!tool_info_ok(out)) return FALSE;
            Tool* tool = find_tool(*t, out->hwnd, out->uId);
            if (tool == nullptr) return FALSE;
            out->uFlags = tool->flags;
            out->rect = tool->rect;
            if (tool->callback) out->lpszText = LPSTR_TEXTCALLBACKA;
            return TRUE;
        }
        case TTM_SETTOOLINFOA:
            if (tool_info_ok(info)) {
                if (Tool* tool = find_tool(*t, info->hwnd, info->uId)) {
                    tool->flags = info->uFlags;
                    tool->rect = info->rect;
                    if (info->cbSize >= offsetof(TOOLINFOA, lpReserved)) tool->param = info->lParam;
                    set_text(*tool, info);
                }
            }
            return 0;
        case TTM_GETTEXTA: {
            // The fixed text into the caller's buffer (80 characters, as
            // Win32 assumes); a callback tool gives an empty text.
            TOOLINFOA* out = reinterpret_cast<TOOLINFOA*>(lparam);
            if (!tool_info_ok(out) || out->lpszText == nullptr || out->lpszText == LPSTR_TEXTCALLBACKA) return 0;
            const Tool* tool = find_tool(*t, out->hwnd, out->uId);
            const std::string text = tool != nullptr ? tool->text : "";
            // At most 79 characters and the terminating zero: a text of 100 characters is cut to
            // its first 79.
            const size_t n = std::min<size_t>(text.size(), 79);
            text.copy(out->lpszText, n);
            out->lpszText[n] = '\0';
            return 0;
        }
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(t->tools.size());
        case TTM_RELAYEVENT: {
            const MSG* m = reinterpret_cast<const MSG*>(lparam);
            if (m != nullptr) mouse_message(hwnd, *t, *m);
            return 0;
        }
        case TTM_POP:
            forget_current(hwnd, *t);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void tooltip_register() { cc_register_class(TOOLTIPS_CLASSA, tooltip_proc, CS_SAVEBITS); }

// Takes the true position of the pointer, so a tip also ends when the pointer went to a window
// whose messages no tooltip gets. It only ends tips; starting one is left to pointer_at.
void tooltip_pointer_moved(POINT screen_point) {
    const HWND under = WindowFromPoint(screen_point);
    g_tips.each([&](HWND tip, Tooltip& t) {
        if (t.phase == Phase::idle) return;
        Tool* tool = find_tool(t, t.tool_hwnd, t.tool_id);
        if (tool == nullptr) {
            forget_current(tip, t);
            return;
        }
        const HWND window = tool_window(*tool);
        // The window must be the tool's own; a child window lying over it counts as outside.
        bool inside = under == window;
        if (inside && !(tool->flags & TTF_IDISHWND)) {
            POINT p = screen_point;
            // The tool's rectangle is in client coordinates, so the screen point is converted
            // first.
            ScreenToClient(window, &p);
            inside = PtInRect(&tool->rect, p) != FALSE;
        }
        if (!inside) forget_current(tip, t);
    });
}

}  // namespace ws

namespace winsys {

std::string tooltip_text() {
    std::string text;
    ws::g_tips.each([&](HWND tip, ws::Tooltip& t) {
        // The first visible tip found gives the result; without one it is empty.
        if (text.empty() && t.phase == ws::Phase::shown && IsWindowVisible(tip)) text = t.shown;
    });
    return text;
}

}  // namespace winsys
