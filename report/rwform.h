// Report forms: a report screen opened for a run. The screen is opened as a
// window, the screens it includes are merged into it (their component trees
// appended after its own reports, their widgets, labels and boxes below its
// own), and its data object and areas are built. A form is named by a typed
// handle of type RW_H_FORM.
//
// One thread.
#pragma once

#include <vector>

#include "report/rwhandle.h"

struct ScreenRecord;
struct RwObject;
struct DataObject;
struct ReportArea;

// Open flags beyond the window-open mode in the low byte.
constexpr int RW_FORM_RUN = 0x800;
constexpr int RW_FORM_FULL_LINES = 0x1000;   // the device answers query 1002
constexpr int RW_FORM_PICTURES = 0x2000;     // query 1003
constexpr int RW_FORM_PICTURES2 = 0x8000;    // query 1004

struct RwForm {
    int open_flags;
    int hidden;
    int layout_mode;
    char* name;
    ScreenRecord* screen;
    char* temporary_file;
    RwObject* inclusion_slot;   // the last own top-level object, when trees were appended
    std::vector<ReportArea>* areas;
    RwObject* tree;
    DataObject* data;
};

// Tells whether a form of a screen name is run by the parent invocation or
// one of its ancestors (merged page counters then read that form's values).
// The report runs install it; without it nothing is running.
using RwFormRunningFn = int (*)(RwHandle parent, const char* name);
RwFormRunningFn rw_form_running_set(RwFormRunningFn fn);

// Opens the form; 0 when the screen cannot be opened, has no component
// objects, or an included screen cannot be opened or merged (the screen
// manager reports a screen it cannot open; the report writer reports nothing).
RwHandle rw_form_open(const char* name, int open_flags, RwHandle parent);
void rw_form_close(RwHandle form);
// Takes the form's screen off the window stack, and puts it back.
void rw_form_hide(RwHandle form);
void rw_form_show(RwHandle form);
// Rebuilds the data object and areas when the layout mode changes.
void rw_form_set_mode(RwHandle form, int mode);

const char* rw_form_name(RwHandle form);
ScreenRecord* rw_form_screen(RwHandle form);
RwObject* rw_form_tree(RwHandle form);
const std::vector<ReportArea>* rw_form_areas(RwHandle form);
DataObject* rw_form_data_object(RwHandle form);
// The cell size of the form's screen in twips; -1 each when it gives none or
// is in layout mode.
void rw_form_cell_size(RwHandle form, int* width, int* height);
// Whether the open flags kept for the screen have the flag (0x2000 or 0x8000).
int rw_form_open_flag(ScreenRecord* screen, int flag);
// The compatibility flag of the form's screen.
int rw_form_compat(RwHandle form);
