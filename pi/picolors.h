// Colours of the presentation objects.
//
// The screen manager describes colours in attribute words and colour edits;
// the driver paints with colour texts. Every presentation object (form, field
// display, label, graph object) keeps one PiColors record with its resolved
// foreground and background texts, made on its first use and evaluated again
// whenever the object's attributes change. The record's change count tells the
// driver when to remake its brushes.
//
// Evaluating reads the object's colour description through its accessor
// (xi_screen_colors, xi_elem_colors, xi_label_colors, xi_box_colors), turns it
// into a fresh record image and merges that image into the kept record with
// the current comparison function. The default merge copies a changed image;
// two special passes install a function of their own around a repaint of a
// form's screen: the system-colour check (after the system colours changed)
// and the source-mode check (after a form's own colours changed, so that the
// objects showing its background repaint too).
//
// The records of field displays, labels and graph objects live in those
// objects; their modules hand the address of the record word (null until the
// first use) with the screen-manager object it describes.
//
// One thread; the passes are not re-entrant.
#pragma once

#include <cstdint>

struct PiForm;
struct PiGraph;
struct ScreenRecord;
struct ElementRecord;
struct TextArea;
struct BoxObject;
struct ItemRef;
struct PiColorSpec;

// Bits of PiColors::flags.
constexpr uint8_t PI_COLORS_FG_NAMED = 0x1;     // the foreground is a named colour (kind 4)
constexpr uint8_t PI_COLORS_BG_NAMED = 0x2;     // the background is a named colour (kind 4)
constexpr uint8_t PI_COLORS_REVERSE = 0x4;      // the attribute has REVERSE
constexpr uint8_t PI_COLORS_FROM_FORM = 0x10;   // the background shows the form's
constexpr uint8_t PI_COLORS_FROM_BOX = 0x20;    // the background shows the enclosing box's

// The attribute bits a form keeps: B_COLOR, B_INHERITED and B_HILIGHT.
constexpr uint32_t PI_FORM_COLOR_MASK = 0xc700;

// The resolved colours of one presentation object. Allocated zeroed on first
// use, freed with its object by pi_colors_free.
struct PiColors {
    char* foreground;           // owned; null or at least foreground_length + 1 bytes
    int32_t foreground_length;
    char* background;           // owned
    int32_t background_length;
    uint8_t flags;              // PI_COLORS_ bits
    uint32_t attribute;         // for forms only the bits of PI_FORM_COLOR_MASK
    uint32_t change_count;      // raised by every change the driver must repaint for
    void* source;               // the PiForm or PiGraph whose background shows through
    uint32_t source_mode;       // the source record's flags byte, its change count above it
    void* source_object;        // the ScreenRecord or BoxObject named for inheritance
};

// Merges a freshly evaluated image into the kept record: sets *changed to 1
// when the driver must repaint, else 0; 0, or -1 when a text buffer cannot be
// had. The image's texts are only borrowed.
using PiColorsCompare = int (*)(PiColors* kept, const PiColors& image, int* changed);

// ---- Start-up ---------------------------------------------------------------------------

// Fills the 16 basic colour texts of the globals through driver op 8. The
// driver allocates each text (runtime allocator) and the layer owns them; the
// texts of an earlier fill are freed first.
void pi_colors_fetch();
// Frees the basic colour texts (the end of the run, or before a new fetch).
void pi_colors_release();
// Installs the default comparison function.
void pi_colors_default();

// The three comparison functions and the one in use now.
int pi_colors_merge_default(PiColors* kept, const PiColors& image, int* changed);
int pi_colors_check_system(PiColors* kept, const PiColors& image, int* changed);
int pi_colors_check_source(PiColors* kept, const PiColors& image, int* changed);
PiColorsCompare pi_colors_compare();
void pi_colors_set_compare(PiColorsCompare compare);

// ---- Getters ----------------------------------------------------------------------------
// Each makes and evaluates the record on first use and answers its attribute
// word, or -1 (no texts, flags 0) when no record can be made. The texts stay
// the record's and are valid until its next change; any out pointer may be
// null. source_data gets the driver data of the form or box whose background
// shows through (null when none); an unresolved source is resolved first.

int pi_form_colors(PiForm* form, const char** background, int* flags);
int pi_display_colors(PiColors** record, ElementRecord* element, int whole_array, const char** foreground,
                      const char** background, int* flags, void** source_data);
int pi_label_colors(PiColors** record, TextArea* label, const char** foreground, const char** background,
                    int* flags, void** source_data);
int pi_graph_colors(PiColors** record, BoxObject* box, const char** foreground, const char** background,
                    int* flags, void** source_data);

// ---- Evaluation -------------------------------------------------------------------------
// Re-evaluate an existing record (no record: nothing, 0). *changed (may be
// null) is 1 when the comparison function reports a change. 0, or -1 when a
// text buffer cannot be had. whole_array: the element is shown by a widget of
// its whole array and the array keeps no colours per occurrence.

int pi_form_colors_eval(PiForm* form, int* changed);
int pi_display_colors_eval(PiColors** record, ElementRecord* element, int whole_array, int* changed);
int pi_label_colors_eval(PiColors** record, TextArea* label, int* changed);
int pi_graph_colors_eval(PiColors** record, BoxObject* box, int* changed);

// The texts of a colour description: background and foreground after REVERSE
// and BLANK (null when a value gives no text).
void pi_colors_texts(const PiColorSpec& colours, const char** foreground, const char** background);

// The texts of a display attribute; answers the attribute word, or 7 with
// null texts when its accessor fails.
int pi_attr_colors(uint32_t attribute, const char** foreground, const char** background);
// The texts of an item reference with a display attribute: 1; without one 0
// (texts null).
int pi_ref_attr_colors(ItemRef* item, const char** foreground, const char** background);

// ---- Passes -----------------------------------------------------------------------------

// After a system colour change: repaints the form's screen with the
// system-colour check installed, then restores the default. 0.
int pi_form_colors_recheck(PiForm* form);
// After a change of the form's own colours: raises the form record's change
// count and repaints its screen with the source-mode check. 0.
int pi_form_colors_touch(PiForm* form);

// owned by labels+graphs: the address of a graph object's colour record word
// (null for a null graph).
PiColors** pi_graph_colors_slot(PiGraph* graph);

// Frees both texts and the record; null does nothing.
void pi_colors_free(PiColors* record);
