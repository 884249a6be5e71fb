// Window properties and window classification (see mwwinmap.h).
#include "mswin/mwwinmap.h"

#include <cstring>

#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwlabel.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/xiobjects.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"

namespace {

// The index is the slot number and matches the index into property_atoms, so a new name needs a
// larger array there and wider bounds in slot_name.
constexpr const char* kSlotNames[3] = {"extoff", "fncoff", "edioff"};
// GetClassNameA cuts the name to fit this room: "ostforms" would arrive as "ostform" and match,
// while "ostdlgs" still differs from "ostdlg".
constexpr int kClassNameRoom = 8;  // seven characters of the class name are compared

// Means something only while g_first_mdi_noted is set; the separate flag lets any identifier, 0
// included, be the noted one.
int g_first_mdi_id = 0;
bool g_first_mdi_noted = false;

// An atom of 0 turns into a null name too, so the callers' null test covers both a bad slot and an
// atom that was not added.
LPCSTR slot_name(int slot) {
    if (slot < 0 || slot > 2) return nullptr;
    return MAKEINTATOM(mw_context().property_atoms[slot]);
}

}  // namespace

// A failed atom does not stop the loop: the others stay added, and mw_property_atoms_delete still
// releases them after an answer of -1.
int mw_property_atoms_create() {
    int result = 0;
    for (int k = 0; k < 3; ++k) {
        mw_context().property_atoms[k] = GlobalAddAtomA(kSlotNames[k]);
        if (mw_context().property_atoms[k] == 0) result = -1;
    }
    return result;
}

// Each atom is zeroed after its release, so a second call does nothing. From then on the slots
// have no name, so properties must be removed from the windows before this runs.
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

// Windows numbers MDI children upwards from the first identifier, which is why one noted value is
// enough: with 5000 noted, a later child 5001 passes the >= test in wc_window_classify.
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

namespace {

constexpr int kSelectorField = 2;
constexpr int kSelectorLabel = 8;

// The object and owner of a form window's record.
void classify_form(MwFormRecord* record, MwWindowClass* out) {
    if (record == nullptr || record->form == nullptr) return;
    out->driver_record = record;
    out->object = record->form;
    out->owner = pi_form_screen(record->form);
}

void classify_field(FieldDriverRecord* record, MwWindowClass* out) {
    ElementRecord* element = mw_field_element(record);
    if (element == nullptr) return;
    out->driver_record = record;
    out->selector = kSelectorField;
    out->object = record->display;
    FieldRecord* field = element->field;
    out->owner = field;
    // The element is checked against the field's array before the subtraction; one outside it
    // keeps occurrence 0. The third element gives 2.
    if (field != nullptr && field->elements != nullptr && element >= field->elements &&
        element < field->elements + field->element_count)
        out->occurrence = static_cast<int32_t>(element - field->elements);
}

void classify_label(MwLabelRecord* record, MwWindowClass* out) {
    if (record == nullptr || record->label == nullptr) return;
    out->driver_record = record;
    out->selector = kSelectorLabel;
    out->object = record->label;
    out->owner = pi_label_object(record->label);
}

void classify_graph(MwGraphNode* node, MwWindowClass* out) {
    // Nodes with frame_box set leave here because the cast below takes the object to be a PiGraph.
    if (node == nullptr || node->frame_box || node->object == nullptr) return;
    auto* graph = static_cast<PiGraph*>(node->object);
    out->driver_record = node;
    out->selector = MW_SELECTOR_GRAPH;
    out->object = graph;
    out->owner = pi_graph_object(graph);
}

}  // namespace

// Everything is reset first, so a helper that returns early leaves zeros and nulls beside the
// kind. The MDI test has to come before the field test, since the identifiers of MDI children can
// be positive as well.
void wc_window_classify(HWND window, MwWindowClass* out) {
    *out = MwWindowClass{};
    out->window = window;
    const int id = GetDlgCtrlID(window);
    if (g_first_mdi_noted && id >= g_first_mdi_id) {
        out->kind = MW_KIND_MDI_FORM;
        classify_form(reinterpret_cast<MwFormRecord*>(GetWindowLongPtrA(window, 0)), out);
    } else if (id > 0) {
        out->kind = MW_KIND_FIELD;
        classify_field(mw_field_record_of_window(window), out);
    } else if (id == 0) {
        // Zeroed so that a failed GetClassNameA leaves an empty name, which falls through to the
        // label branch.
        char name[kClassNameRoom] = {};
        GetClassNameA(window, name, sizeof name);
        if (std::strcmp(name, "ostdlg") == 0 || std::strcmp(name, "ostform") == 0) {
            out->kind = MW_KIND_FORM;
            classify_form(reinterpret_cast<MwFormRecord*>(GetWindowLongPtrA(window, 0)), out);
        } else {
            out->kind = MW_KIND_LABEL;
            // Only a window the label procedure serves holds a label's record.
            classify_label(mw_label_record_of_window(window), out);
        }
    } else {
        // A negative identifier is itself the kind. Where the graph node is kept depends on it: in
        // the window's extra bytes for -2 and -101, in property slot 0 for -3 and -4. Other
        // negative values get a kind but no record.
        out->kind = id;
        if (id == -2 || id == -101) {
            classify_graph(reinterpret_cast<MwGraphNode*>(GetWindowLongPtrA(window, 0)), out);
        } else if (id == -3 || id == -4) {
            classify_graph(static_cast<MwGraphNode*>(mw_window_prop_get(window, 0)), out);
        }
    }
}

ElementRecord* wc_window_element(HWND window) { return mw_field_element(mw_field_record_of_window(window)); }

HWND wc_object_window(void* object, int index, ExtRecord* extension, ExtRecord** found) {
    if (object == nullptr) return nullptr;
    if (extension == nullptr) {
        // *found is written only when this search runs, and receives null when it fails; with an
        // extension passed in it stays untouched.
        extension = xi_ext_find_obj(object, PI_FORM_EXT_CODE);
        if (found != nullptr) *found = extension;
    }
    if (extension == nullptr) return nullptr;
    // The object's kind alone decides what the extension is cast to, so an extension passed in
    // must belong to this very object.
    switch (obj_header(object)->kind) {
        case OBJ_KIND_SCREEN:
            return mw_form_window(reinterpret_cast<PiForm*>(extension));
        case OBJ_KIND_WIDGET: {
            auto* array = reinterpret_cast<PiArray*>(extension);
            if (array->displays == nullptr || array->display_count < 1) return nullptr;
            // With 3 displays, an index of 5 or -1 selects display 0 instead of failing.
            if (index < 0 || index >= array->display_count) index = 0;
            const FieldDriverRecord* record = mw_field_record(&array->displays[index]);
            return record != nullptr ? record->window : nullptr;
        }
        case OBJ_KIND_LABEL: {
            const MwLabelRecord* record = mw_label_record(reinterpret_cast<PiLabel*>(extension));
            return record != nullptr ? record->window : nullptr;
        }
        case OBJ_KIND_BOX: {
            const MwGraphNode* node = mw_graph_node(reinterpret_cast<PiGraph*>(extension));
            if (node == nullptr) return nullptr;
            HWND inner = node->chart_window != nullptr ? node->chart_window : node->tab_window;
            const bool grid = (static_cast<BoxObject*>(object)->flags & BOX_GRID) != 0;
            // A box without BOX_GRID ignores the index. A grid box answers its inner window for
            // index 0 if it has one, and the grid window for index 1 or when there is no inner
            // window.
            return grid && (index != 0 || inner == nullptr) ? node->grid_window : inner;
        }
        default:
            return nullptr;
    }
}

void mw_hover_window_set(HWND window) { mw_context().hover_window = window; }

HWND mw_hover_window_get() { return mw_context().hover_window; }
