// Window classes and the global atom table.
//
// A class name is looked up among the instance's own classes, then the global
// ones (CS_GLOBALCLASS), then the system classes, always without case. Class
// atoms, registered message numbers and global atoms share one table from
// 0xC000, whose names also compare without case.
#include <cctype>
#include <cstring>

#include "core/world.h"

namespace ws {

namespace {

// An atom is its place in the table plus kFirstAtom: the third entry, index 2, is 0xC002. Entries
// must therefore never be removed or reordered, or atoms already handed out would name something
// else.
constexpr ATOM kFirstAtom = 0xC000;
constexpr ATOM kLastAtom = 0xFFFF;

// Turns a name argument into text, whether it came as a string or as a number in the pointer's low
// word. A number in the table gives its entry; any other becomes "#" and its decimal value, so
// 32770 gives "#32770". Null gives an empty text, which callers treat as no name.
std::string name_text(LPCSTR name) {
    if (name == nullptr) return "";
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        World& w = world();
        if (atom >= kFirstAtom && atom - kFirstAtom < static_cast<int>(w.atoms.size()))
            return w.atoms[atom - kFirstAtom];
        return "#" + std::to_string(atom);
    }
    return name;
}

// Registering and looking up both pass through here, so a class registered with a null instance is
// found again with null or with the main module.
HINSTANCE instance_or_main(HINSTANCE instance) {
    return instance != nullptr ? instance : world().main_module;
}

// Answers the atom of a name, adding it only if no entry matches without case. Adding "Foo" and
// then "FOO" gives the same number, and the first spelling stays.
ATOM add_atom(std::string_view name) {
    if (name.empty()) return 0;
    World& w = world();
    for (size_t i = 0; i < w.atoms.size(); ++i)
        if (equal_nocase(w.atoms[i], name)) return static_cast<ATOM>(kFirstAtom + i);
    // The range holds 0x4000 names. With 0x3FFF entries one more still fits and gets 0xFFFF; after
    // that the cast to ATOM would wrap round to 0.
    if (w.atoms.size() > static_cast<size_t>(kLastAtom - kFirstAtom)) return 0;
    w.atoms.emplace_back(name);
    return static_cast<ATOM>(kFirstAtom + w.atoms.size() - 1);
}

Class* local_class(std::string_view name, HINSTANCE instance) {
    for (auto& c : world().classes)
        if (!c->system && !(c->style & CS_GLOBALCLASS) && c->instance == instance && equal_nocase(c->name, name))
            return c.get();
    return nullptr;
}

// Adds a class and answers its atom, or 0 for a missing name, negative extra sizes or a clash.
// Names and menu names are copied, so the caller's strings need not outlive the call.
ATOM register_class(const WNDCLASSEXA& wc, bool system) {
    if (wc.lpszClassName == nullptr) return 0;
    std::string name = name_text(wc.lpszClassName);
    if (name.empty() || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) return 0;
    World& w = world();
    HINSTANCE instance = system ? nullptr : instance_or_main(wc.hInstance);
    for (auto& c : w.classes) {
        // System and other classes never clash with each other, so a program may register its own
        // class under a system name; find_class then prefers it.
        if (!equal_nocase(c->name, name) || c->system != system) continue;
        // Two global classes clash whatever their instances, because either would be found from
        // everywhere. A local and a global class clash only within one instance; from another
        // instance, the local one hides the global.
        const bool both_global = (c->style & CS_GLOBALCLASS) && (wc.style & CS_GLOBALCLASS);
        if (system || both_global || c->instance == instance) return 0;
    }
    auto c = std::make_unique<Class>();
    c->name = name;
    c->atom = add_atom(name);
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->cls_extra = wc.cbClsExtra;
    c->wnd_extra = wc.cbWndExtra;
    c->instance = instance;
    c->icon = wc.hIcon;
    c->icon_small = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->brush = wc.hbrBackground;
    // A menu given by number is kept as text, 101 as "#101", and class queries hand it back in
    // that form.
    if (wc.lpszMenuName != nullptr) c->menu_name = name_text(wc.lpszMenuName);
    c->system = system;
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    // Read before the move below, which leaves c empty.
    ATOM atom = c->atom;
    w.classes.push_back(std::move(c));
    return atom;
}

// The two names point into the class's own strings, not copies, so they hold only as long as the
// class stays registered.
void fill_info(const Class* c, WNDCLASSEXA* out) {
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->cls_extra;
    out->cbWndExtra = c->wnd_extra;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hIconSm = c->icon_small;
    out->hCursor = c->cursor;
    out->hbrBackground = c->brush;
    out->lpszMenuName = c->menu_name.empty() ? nullptr : c->menu_name.c_str();
    out->lpszClassName = c->name.c_str();
}

}  // namespace

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The result belongs to the world's list and is valid until the class is unregistered. Null means
// no class of that name is visible to the instance.
Class* find_class(std::string_view name, HINSTANCE instance) {
    World& w = world();
    if (Class* c = local_class(name, instance_or_main(instance))) return c;
    for (auto& c : w.classes)
        if (!c->system && (c->style & CS_GLOBALCLASS) && equal_nocase(c->name, name)) return c.get();
    for (auto& c : w.classes)
        if (c->system && equal_nocase(c->name, name)) return c.get();
    return nullptr;
}

void register_system_class(const WNDCLASSEXA& wc) { register_class(wc, true); }

// The class a creation or lookup names: a text, or an atom standing for one.
Class* class_by_name(LPCSTR name, HINSTANCE instance) {
    std::string text = name_text(name);
    if (text.empty()) return nullptr;
    return find_class(text, instance);
}

}  // namespace ws

using namespace ws;

extern "C" {

// Widens the older structure and registers through RegisterClassExA. The small icon has no
// counterpart there and stays null from the zeroed structure.
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (wc == nullptr) return 0;
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA)) return 0;
    return register_class(*wc, false);
}

// Removes the first matching class that is not a system one. A global class can be removed under
// any instance, a local one only under its own. The name's atom stays in the table, so registering
// the name again gives the same atom.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) {
    std::string text = name_text(name);
    World& w = world();
    HINSTANCE inst = instance_or_main(instance);
    for (size_t i = 0; i < w.classes.size(); ++i) {
        Class* c = w.classes[i].get();
        if (c->system || !equal_nocase(c->name, text)) continue;
        if (c->instance != inst && !(c->style & CS_GLOBALCLASS)) continue;
        // Windows point straight at their class, so it must outlive the last of them.
        if (c->windows > 0) return FALSE;
        // This destroys the class and the strings that earlier queries pointed to. Other classes
        // keep their addresses, since the list holds pointers to them.
        w.classes.erase(w.classes.begin() + static_cast<ptrdiff_t>(i));
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR name, WNDCLASSEXA* out) {
    if (out == nullptr) return FALSE;
    const Class* c = class_by_name(name, instance);
    if (c == nullptr) return FALSE;
    fill_info(c, out);
    return TRUE;
}

// Handing on the name pointers out of the local structure is sound because they lead to the
// class's strings, not into ex.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* out) {
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    if (out == nullptr || !GetClassInfoExA(instance, name, &ex)) return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return TRUE;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    const Class* c = w->cls;
    switch (index) {
        case GCL_STYLE: return c->style;
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->proc);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->brush);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->icon_small);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c->instance);
        case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c->wnd_extra);
        case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c->cls_extra);
        default: break;
    }
    // An index without a name above is a place in the class's extra bytes; one that extra_read
    // refuses gives 0.
    ULONG_PTR v = 0;
    return extra_read(c->extra, index, &v) ? v : 0;
}

// Changes the class itself, so every window sharing it sees the new value. The answer is the old
// value, which must be read before the write. A 0 can mean failure or an old value of 0.
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    Class* c = w->cls;
    ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    switch (index) {
        case GCL_STYLE: c->style = static_cast<UINT>(value); return old;
        case GCLP_WNDPROC: c->proc = reinterpret_cast<WNDPROC>(value); return old;
        case GCLP_HCURSOR: c->cursor = reinterpret_cast<HCURSOR>(value); return old;
        case GCLP_HBRBACKGROUND: c->brush = reinterpret_cast<HBRUSH>(value); return old;
        case GCLP_HICON: c->icon = reinterpret_cast<HICON>(value); return old;
        case GCLP_HICONSM: c->icon_small = reinterpret_cast<HICON>(value); return old;
        default: break;
    }
    return extra_write(c->extra, index, value) ? old : 0;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    const Window* w = window_of(hwnd);
    if (w == nullptr || buffer == nullptr || size <= 0) return 0;
    // One byte is kept for the closing zero: "Button" into a buffer of 5 gives "Butt" and the
    // answer 4.
    size_t n = std::min(w->cls->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

ATOM GlobalAddAtomA(LPCSTR name) {
    if (name == nullptr) return 0;
    // A number passed as a name is its own atom and takes no entry in the table.
    if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return add_atom(name);
}

// Unlike GlobalAddAtomA this never adds a name; 0 means it is not in the table.
ATOM GlobalFindAtomA(LPCSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name)) return 0;
    World& w = world();
    for (size_t i = 0; i < w.atoms.size(); ++i)
        if (equal_nocase(w.atoms[i], name)) return static_cast<ATOM>(kFirstAtom + i);
    return 0;
}

ATOM GlobalDeleteAtom(ATOM) {
    // Atoms stay: classes and registered messages hold them for the process.
    return 0;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
    World& w = world();
    // Numbers below kFirstAtom have no entry and answer 0, even though GlobalAddAtomA accepts
    // them.
    if (buffer == nullptr || size <= 0 || atom < kFirstAtom || atom - kFirstAtom >= static_cast<int>(w.atoms.size()))
        return 0;
    const std::string& name = w.atoms[atom - kFirstAtom];
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// The message number is the name's atom, so everyone who registers the same text gets the same
// number. Sharing the table also means a class of that name has an equal atom, which is harmless
// as the two are used in different places.
UINT RegisterWindowMessageA(LPCSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name)) return 0;
    return add_atom(name);
}

}  // extern "C"
