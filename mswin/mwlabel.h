// Label windows: the static texts of a screen as "static" child windows of
// their form window.
//
// The presentation layer keeps one PiLabel per label of a screen that is shown
// as a window; the driver hangs its MwLabelRecord on it (op 1282) with the
// label's own font, picture and colours, makes and destroys the window on
// request (1280, 1281), moves it and answers its size and position (1284 to
// 1286), applies pending changes (1287) and measures labels that size
// themselves to their text (3093 with kind 8). Label windows have control
// identifier 0, which is how the form window tells them from field widgets.
// Window property slot 0 of a label window holds its record.
#pragma once

#include "mswin/mwcolors.h"
#include "winsys/win32.h"

struct MwFormRecord;
struct PictureRecord;
struct PiLabel;
struct PiLabelRequest;
struct PiSizeRecord;
struct PiPointRecord;

// The object kind of a label record in the font look-ups (mw_object_font_get).
inline constexpr int MW_OBJECT_LABEL = 104;

// The driver data of a PiLabel (ops 1282 and 1283).
struct MwLabelRecord {
    HWND window = nullptr;           // null while there is none
    MwFormRecord* form = nullptr;    // the record of the label's form
    LOGFONTA* own_font = nullptr;    // the label's own font; null when it names none or the name does not parse
    HFONT font = nullptr;            // the own font from the GDI cache, else the driver's label font
    WNDPROC old_proc = nullptr;      // the procedure the subclassing replaced
    PictureRecord* picture = nullptr;
    MwBrushPair text;                // the text colour: as resolved and as the screen shows it
    MwBrushPair background;          // the background colour; twice the null brush while transparent
    PiLabel* label = nullptr;
    bool tooltip_registered = false;  // set and cleared by the tooltip module
    bool transparent = false;
};

// The record of a PiLabel, null when it has none.
MwLabelRecord* mw_label_record(PiLabel* label);
// The record of a label's window (one the label procedure serves), null for
// any other window.
MwLabelRecord* mw_label_record_of_window(HWND window);

// Op 1280: makes the label's window. 0, -2 when the label has no record, -7
// when the window cannot be made (the record stays as it was).
int mw_label_window_create(PiLabelRequest* request);
// Op 1281: destroys the label's window; with keep non-zero the window stays
// and only its tooltip registration and property slot go. 0.
int mw_label_window_destroy(int keep, PiLabel* label);
// Op 1282: makes the label's record. 0, or -1 when out of memory.
int mw_label_record_new(PiLabelRequest* request);
// Op 1283: frees the label's record with its picture, colours and font. 0.
int mw_label_record_free(PiLabel* label);
// Op 1284: the window's size. 0, or -2 without a window.
int mw_label_get_size(PiSizeRecord* request);
// Op 1285: the window's position in form coordinates; shows a hidden window
// first unless the form holds painting or the label sits on a disabled tab
// card. 0, or -2 without a window.
int mw_label_get_pos(PiPointRecord* request);
// Op 1286: moves the window (less the form's scroll offsets) and shows it
// unless it sits on a disabled tab card. 0, or -2 without a window.
int mw_label_move(PiPointRecord* request);
// Op 1287: applies the label's pending colours, or its pending text and size.
// 0, or -2 without a window.
int mw_label_refresh(PiLabel* label);
// Op 3093 with kind 8: the extent of the label's text in its font, filled into
// whichever of width and height is 0. 0, or -2 without a record.
int mw_label_natural_size(PiSizeRecord* request);

// Makes (mode 0), remakes (1) or releases (2) the label's colour sets; the
// label is transparent when it has a picture, or with PR_TRANSPARENT_LABELS
// when its background is inherited.
void mw_label_colors(MwLabelRecord* record, int mode);
