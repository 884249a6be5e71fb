// What tests look at: window paths and the window finder, the window tree,
// the message spy with message names.
#include <charconv>
#include <cstdio>
#include <deque>

#include "core/world.h"
#include "harness/path.h"

namespace ws {

// Turns path text into elements, matches them against the live window tree, and renders that tree
// and the recorded messages as plain data for tests. Parsing and matching are separate: path_parse
// touches no windows, and find_path and both find overloads feed elements to the same matches and
// find_below. The tree, the desktop handle and the message log are read from ws::world(), and
// spy_clear is the one function here that changes that state. A lookup that fails gives a null
// handle or an empty result.
bool path_parse(std::string_view path, std::vector<PathElement>* out) {
    out->clear();
    size_t i = 0;
    while (true) {
        PathElement e;
        // The class name runs up to the first '#', '"' or '/', so a name holding one of these
        // characters cannot be written in a path. It may be empty, as in #3 or "OK".
        while (i < path.size() && path[i] != '#' && path[i] != '"' && path[i] != '/') {
            // Without the cast, bytes above 127 would be negative where char is signed, and the
            // test below would reject them along with spaces and control characters.
            unsigned char c = static_cast<unsigned char>(path[i]);
            if (c <= ' ') return false;
            e.class_name.push_back(path[i++]);
        }
        while (i < path.size() && path[i] != '/') {
            // Id and text may come in either order but once each: a second '#' or a second quoted
            // text falls through to the final branch and fails the parse.
            if (path[i] == '#' && !e.has_id) {
                size_t start = ++i;
                if (i < path.size() && path[i] == '-') ++i;
                while (i < path.size() && path[i] >= '0' && path[i] <= '9') ++i;
                // from_chars reports a missing number, as in "#" or "#-", and one that does not
                // fit an int, so both make the path malformed.
                auto [p, ec] = std::from_chars(path.data() + start, path.data() + i, e.id);
                if (ec != std::errc() || p != path.data() + i) return false;
                e.has_id = true;
            } else if (path[i] == '"' && !e.has_text) {
                ++i;
                // Only an unescaped quote ends the text, so '/' and '#' are ordinary characters
                // inside it.
                while (i < path.size() && path[i] != '"') {
                    // A backslash makes the next character literal: "a\"b" yields a"b, and a
                    // backslash itself is written twice.
                    if (path[i] == '\\' && i + 1 < path.size()) ++i;
                    e.text.push_back(path[i++]);
                }
                if (i >= path.size()) return false;
                ++i;
                // Set even for "", which therefore asks for a window with empty text, not for one
                // with any text.
                e.has_text = true;
            } else {
                return false;
            }
        }
        // An empty path, a doubled slash and a trailing slash all end here. Success thus means at
        // least one element, which find_path relies on when it reads elements[0].
        if (e.class_name.empty() && !e.has_id && !e.has_text) return false;
        out->push_back(std::move(e));
        if (i >= path.size()) return true;
        ++i;  // the slash
    }
}

namespace {

// Parts the element leaves out match anything. The class compares without regard to case, the text
// exactly, and a handle with no window behind it never matches.
bool matches(HWND hwnd, const PathElement& e) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return false;
    if (!e.class_name.empty() && !equal_nocase(w->cls->name, e.class_name)) return false;
    if (e.has_id && static_cast<int>(w->id) != e.id) return false;
    if (e.has_text && w->text != e.text) return false;
    return true;
}

// The first descendant, breadth first, that matches.
HWND find_below(HWND root, const PathElement& e) {
    // The root itself is not tested, only what lies below it. With children A and B, and A1 under
    // A, the order is A, B, A1, so a direct child wins over a deeper match.
    std::deque<HWND> queue;
    if (const Window* r = window_of(root)) queue.insert(queue.end(), r->children.begin(), r->children.end());
    while (!queue.empty()) {
        HWND h = queue.front();
        queue.pop_front();
        if (matches(h, e)) return h;
        if (const Window* w = window_of(h)) queue.insert(queue.end(), w->children.begin(), w->children.end());
    }
    return nullptr;
}

struct StyleName {
    DWORD bit;
    const char* name;
};
// WS_VISIBLE has no row because tree_lines ends each line with visible or hidden instead. Bits
// without a row, such as WS_TABSTOP, leave no trace in the output.
constexpr StyleName kStyleNames[] = {
    {WS_POPUP, "WS_POPUP"},         {WS_CHILD, "WS_CHILD"},           {WS_MINIMIZE, "WS_MINIMIZE"},
    {WS_DISABLED, "WS_DISABLED"},   {WS_CLIPSIBLINGS, "WS_CLIPSIBLINGS"}, {WS_CLIPCHILDREN, "WS_CLIPCHILDREN"},
    {WS_MAXIMIZE, "WS_MAXIMIZE"},   {WS_BORDER, "WS_BORDER"},         {WS_DLGFRAME, "WS_DLGFRAME"},
    {WS_VSCROLL, "WS_VSCROLL"},     {WS_HSCROLL, "WS_HSCROLL"},       {WS_SYSMENU, "WS_SYSMENU"},
    {WS_THICKFRAME, "WS_THICKFRAME"},
};

// Parents come before their children, which follow in list order. A line looks like: Button #1
// "OK" (10,10)-(60,30) WS_CHILD visible enabled.
void tree_lines(HWND hwnd, int depth, std::string* out) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return;
    RECT r = screen_rect(w);
    char line[256];
    // The "%*s" with an empty string pads to depth * 2 spaces, so depth 2 indents by four. The
    // window text is appended outside the buffer, so its length is not bound by the 256 bytes.
    std::snprintf(line, sizeof line, "%*s%s #%ld \"", depth * 2, "", w->cls->name.c_str(), static_cast<long>(w->id));
    *out += line;
    *out += w->text;
    std::snprintf(line, sizeof line, "\" (%d,%d)-(%d,%d)", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    *out += line;
    for (const StyleName& s : kStyleNames)
        if (w->style & s.bit) {
            *out += ' ';
            *out += s.name;
        }
    *out += (w->style & WS_VISIBLE) ? " visible" : " hidden";
    *out += (w->style & WS_DISABLED) ? " disabled" : " enabled";
    *out += '\n';
    for (HWND c : w->children) tree_lines(c, depth + 1, out);
}

struct MessageName {
    UINT message;
    const char* name;
};
// A message without a row still gets a name from message_name, as an offset from WM_USER or as
// hex.
constexpr MessageName kMessageNames[] = {
    {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
    {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETREDRAW, "WM_SETREDRAW"},
    {WM_SETTEXT, "WM_SETTEXT"}, {WM_GETTEXT, "WM_GETTEXT"}, {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
    {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_QUERYENDSESSION, "WM_QUERYENDSESSION"},
    {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_ENDSESSION, "WM_ENDSESSION"},
    {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_CANCELMODE, "WM_CANCELMODE"},
    {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_CHILDACTIVATE, "WM_CHILDACTIVATE"},
    {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"}, {WM_DRAWITEM, "WM_DRAWITEM"}, {WM_SETFONT, "WM_SETFONT"},
    {WM_GETFONT, "WM_GETFONT"}, {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
    {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"}, {WM_NOTIFY, "WM_NOTIFY"}, {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
    {WM_STYLECHANGING, "WM_STYLECHANGING"}, {WM_STYLECHANGED, "WM_STYLECHANGED"}, {WM_GETICON, "WM_GETICON"},
    {WM_SETICON, "WM_SETICON"}, {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"},
    {WM_NCCALCSIZE, "WM_NCCALCSIZE"}, {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCPAINT, "WM_NCPAINT"},
    {WM_NCACTIVATE, "WM_NCACTIVATE"}, {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
    {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"}, {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
    {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"}, {WM_NCRBUTTONDOWN, "WM_NCRBUTTONDOWN"},
    {WM_NCRBUTTONUP, "WM_NCRBUTTONUP"}, {WM_NCRBUTTONDBLCLK, "WM_NCRBUTTONDBLCLK"},
    {WM_NCMBUTTONDOWN, "WM_NCMBUTTONDOWN"}, {WM_NCMBUTTONUP, "WM_NCMBUTTONUP"},
    {WM_NCMBUTTONDBLCLK, "WM_NCMBUTTONDBLCLK"}, {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"},
    {WM_CHAR, "WM_CHAR"}, {WM_DEADCHAR, "WM_DEADCHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
    {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_SYSDEADCHAR, "WM_SYSDEADCHAR"},
    {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_COMMAND, "WM_COMMAND"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"}, {WM_VSCROLL, "WM_VSCROLL"},
    {WM_INITMENU, "WM_INITMENU"}, {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"}, {WM_MENUSELECT, "WM_MENUSELECT"},
    {WM_MENUCHAR, "WM_MENUCHAR"}, {WM_ENTERIDLE, "WM_ENTERIDLE"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
    {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"}, {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
    {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"}, {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
    {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"}, {WM_EXITMENULOOP, "WM_EXITMENULOOP"}, {WM_SIZING, "WM_SIZING"},
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_MOVING, "WM_MOVING"}, {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
    {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"}, {WM_DROPFILES, "WM_DROPFILES"}, {WM_CUT, "WM_CUT"},
    {WM_COPY, "WM_COPY"}, {WM_PASTE, "WM_PASTE"}, {WM_CLEAR, "WM_CLEAR"},
    // MDI
    {WM_MDICREATE, "WM_MDICREATE"}, {WM_MDIDESTROY, "WM_MDIDESTROY"}, {WM_MDIACTIVATE, "WM_MDIACTIVATE"},
    {WM_MDIRESTORE, "WM_MDIRESTORE"}, {WM_MDINEXT, "WM_MDINEXT"}, {WM_MDIMAXIMIZE, "WM_MDIMAXIMIZE"},
    {WM_MDITILE, "WM_MDITILE"}, {WM_MDICASCADE, "WM_MDICASCADE"}, {WM_MDIICONARRANGE, "WM_MDIICONARRANGE"},
    {WM_MDIGETACTIVE, "WM_MDIGETACTIVE"}, {WM_MDISETMENU, "WM_MDISETMENU"}, {WM_MDIREFRESHMENU, "WM_MDIREFRESHMENU"},
};

}  // namespace

}  // namespace ws

namespace winsys {

HWND find_path(std::string_view path) {
    std::vector<ws::PathElement> elements;
    if (!ws::path_parse(path, &elements)) return nullptr;
    ws::World& w = ws::world();
    HWND current = nullptr;
    // The first element is tried on top-level windows only, while later ones may match at any
    // depth below the window found before.
    for (HWND top : ws::window_of(w.desktop)->children)
        if (ws::matches(top, elements[0])) {
            current = top;
            break;
        }
    // Each step keeps its first match and never goes back: if the chosen window has no matching
    // descendant, the result is null even when another top-level window has one.
    for (size_t i = 1; current != nullptr && i < elements.size(); ++i) current = ws::find_below(current, elements[i]);
    return current;
}

// A null parent searches from the desktop, so top-level windows and their descendants are all
// candidates. An empty class name accepts any class.
HWND find(HWND parent, std::string_view class_name, int id) {
    ws::PathElement e;
    e.class_name = class_name;
    e.has_id = true;
    e.id = id;
    return ws::find_below(parent != nullptr ? parent : ws::world().desktop, e);
}

// Since has_text is set, an empty text finds only a window whose text is empty.
HWND find(HWND parent, std::string_view class_name, std::string_view text) {
    ws::PathElement e;
    e.class_name = class_name;
    e.has_text = true;
    e.text = text;
    return ws::find_below(parent != nullptr ? parent : ws::world().desktop, e);
}

std::string tree(HWND root) {
    std::string out;
    ws::World& w = ws::world();
    // The desktop gets no line of its own; its children start at depth 0.
    if (root == nullptr || root == w.desktop) {
        for (HWND top : ws::window_of(w.desktop)->children) ws::tree_lines(top, 0, &out);
    } else {
        ws::tree_lines(root, 0, &out);
    }
    return out;
}

std::vector<SpyEntry> spy(HWND hwnd) {
    std::vector<SpyEntry> out;
    // The log is keyed by handle value and no window is looked up, so entries of a destroyed
    // window can still be read while they are in the log.
    const uint32_t v = ws::value_of(hwnd);
    for (const auto& [handle, entry] : ws::world().spy)
        if (handle == v) out.push_back(entry);
    return out;
}

std::vector<std::string> spy_names(HWND hwnd) {
    std::vector<std::string> out;
    for (const SpyEntry& e : spy(hwnd)) out.push_back(e.name);
    return out;
}

// Empties the log for all windows, not just one.
void spy_clear() { ws::world().spy.clear(); }

// Keeps the log's order across windows, which separate spy calls cannot show.
std::vector<SpyRecord> spy_all() {
    std::vector<SpyRecord> out;
    for (const auto& [handle, entry] : ws::world().spy) out.push_back({ws::handle_of<HWND>(handle), entry});
    return out;
}

std::string message_name(UINT message) {
    for (const ws::MessageName& m : ws::kMessageNames)
        if (m.message == message) return m.name;
    // The table was searched first, so only unnamed messages get here: 0x0401 becomes WM_USER+1,
    // while 0x8000 is WM_APP, outside the range, and stays "0x8000".
    char text[32];
    if (message >= WM_USER && message < WM_APP)
        std::snprintf(text, sizeof text, "WM_USER+%u", message - WM_USER);
    else
        std::snprintf(text, sizeof text, "0x%04X", message);
    return text;
}

}  // namespace winsys
