// Window properties and window classification (see mwwinmap.h).
#include "mswin/mwwinmap.h"

#include <cstring>

#include "mswin/mwcontext.h"

namespace {

constexpr const char* kSlotNames[3] = {"extoff", "fncoff", "edioff"};
constexpr int kClassNameRoom = 8;  // seven characters of the class name are compared

int g_first_mdi_id = 0;
bool g_first_mdi_noted = false;

LPCSTR slot_name(int slot) {
    if (slot < 0 || slot > 2) return nullptr;
    return MAKEINTATOM(mw_context().property_atoms[slot]);
}

}  // namespace

int mw_property_atoms_create() {
    int result = 0;
    for (int k = 0; k < 3; ++k) {
        mw_context().property_atoms[k] = GlobalAddAtomA(kSlotNames[k]);
        if (mw_context().property_atoms[k] == 0) result = -1;
    }
    return result;
}

void mw_property_atoms_delete() {
    for (ATOM& atom : mw_context().property_atoms) {
        if (atom != 0) GlobalDeleteAtom(atom);
        atom = 0;
    }
    g_first_mdi_noted = false;
    g_first_mdi_id = 0;
}

void mw_window_prop_set(HWND window, int slot, HANDLE value) {
    if (LPCSTR name = slot_name(slot)) SetPropA(window, name, value);
}

HANDLE mw_window_prop_get(HWND window, int slot) {
    LPCSTR name = slot_name(slot);
    return name != nullptr ? GetPropA(window, name) : nullptr;
}

HANDLE mw_window_prop_remove(HWND window, int slot) {
    LPCSTR name = slot_name(slot);
    return name != nullptr ? RemovePropA(window, name) : nullptr;
}

void wc_mdi_first_id_note(HWND window) {
    if (window == nullptr) {
        g_first_mdi_noted = false;
        g_first_mdi_id = 0;
        return;
    }
    if (g_first_mdi_noted) return;
    g_first_mdi_noted = true;
    g_first_mdi_id = GetDlgCtrlID(window);
}

void wc_window_classify(HWND window, MwWindowClass* out) {
    *out = MwWindowClass{};
    out->window = window;
    const int id = GetDlgCtrlID(window);
    int selector = 0;
    void* record = nullptr;
    if (g_first_mdi_noted && id >= g_first_mdi_id) {
        out->kind = MW_KIND_MDI_FORM;
        record = reinterpret_cast<void*>(GetWindowLongPtrA(window, 0));
    } else if (id > 0) {
        out->kind = MW_KIND_FIELD;
        record = mw_window_prop_get(window, 0);
        selector = 2;
    } else if (id == 0) {
        char name[kClassNameRoom] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "ostdlg") == 0 || std::strcmp(name, "ostform") == 0) {
            out->kind = MW_KIND_FORM;
            record = reinterpret_cast<void*>(GetWindowLongPtrA(window, 0));
        } else {
            out->kind = MW_KIND_LABEL;
            record = mw_window_prop_get(window, 0);
            selector = 8;
        }
    } else {
        out->kind = id;
        if (id == -2 || id == -101) {
            record = reinterpret_cast<void*>(GetWindowLongPtrA(window, 0));
            selector = MW_SELECTOR_GRAPH;
        } else if (id == -3 || id == -4) {
            record = mw_window_prop_get(window, 0);
            selector = MW_SELECTOR_GRAPH;
        }
    }
    if (record == nullptr) return;
    out->driver_record = record;
    out->selector = selector;
}

void mw_hover_window_set(HWND window) { mw_context().hover_window = window; }

HWND mw_hover_window_get() { return mw_context().hover_window; }
