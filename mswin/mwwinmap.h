// From windows to the objects they show.
//
// The driver keeps three named properties (slots) on its windows: slot 0
// ("extoff") the driver record of the object a window shows, slot 1
// ("fncoff") a window procedure a subclassing replaced, slot 2 ("edioff") a
// third slot with the same services. A window is classified by its control
// identifier and class into the kind of object it shows.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct ElementRecord;
struct ExtRecord;

// Window kinds of the classification.
inline constexpr int MW_KIND_MDI_FORM = -200;  // an MDI child form window
inline constexpr int MW_KIND_FORM = -300;      // a form or dialog-form window (identifier 0)
inline constexpr int MW_KIND_FIELD = 1;        // a field widget (positive identifier)
inline constexpr int MW_KIND_LABEL = 0;        // identifier 0 of another class
inline constexpr int MW_SELECTOR_GRAPH = 13;

// The classification of a window. The object and its owner come from the
// driver records of form, field, label and graph windows.
struct MwWindowClass {
    HWND window = nullptr;
    int32_t kind = 0;
    int32_t selector = 0;   // the layer's object selector, 0 without a driver record
    void* driver_record = nullptr;
    // The presentation object: PiForm (kinds -200, -300), PiFieldDisplay
    // (1), PiLabel (0), PiGraph (graph windows); null without a record.
    void* object = nullptr;
    // The screen-manager object behind it: the form's ScreenRecord, the
    // element's FieldRecord, the label's TextArea, the BoxObject.
    void* owner = nullptr;
    int32_t occurrence = 0;  // field widgets: the element's index in its field (from 0)
};

// Adds the slots' atoms (start-up): 0, or -1 when one could not be added.
int mw_property_atoms_create();
// Deletes them (shut-down).
void mw_property_atoms_delete();
void mw_window_prop_set(HWND window, int slot, HANDLE value);
HANDLE mw_window_prop_get(HWND window, int slot);
HANDLE mw_window_prop_remove(HWND window, int slot);

// Fills out for any window: its kind by control identifier and class, and
// for a window with a driver record the selector, the record, the object and
// its owner (all 0 without one).
void wc_window_classify(HWND window, MwWindowClass* out);
// The element a field widget shows (a window with a positive identifier and
// a record in slot 0); null for any other window.
ElementRecord* wc_window_element(HWND window);
// The window that shows a screen-manager object (screen, field, label or
// box), found through its presentation extension: the one given, else the
// object's own (stored into *found when found is not null). For a field the
// element's widget at index (an index outside the field's elements is 0);
// for a box its own window, or for a grid asked with an index other than 0
// (or without an own window) the grid window. Null without an extension or a
// window.
HWND wc_object_window(void* object, int index, ExtRecord* extension, ExtRecord** found);
// Notes the first MDI child's identifier (only the first call counts);
// forgets it for null.
void wc_mdi_first_id_note(HWND window);

// The text window that last received a hit test.
void mw_hover_window_set(HWND window);
HWND mw_hover_window_get();
