// Styles and modalities: how a transaction's mode shows on its screen.
//
// Every widget of a screen with table views has a modality, named by its
// `class` property or found from its table view (primary_key, updatable,
// non_updatable) or, for buttons and menu items, a TM button class such as
// save_button. A modality names one style for each mode 0 to 5; a style sets
// colours, protection, a character filter, the active state of buttons and
// menu items, and may name a procedure to call afterwards. Built-in styles
// and modalities give the standard behaviour; the style file "styles.sty"
// (tmstylefile.cpp) may add styles and replace modalities.
//
// Before the first style touches a field, the START command records the
// field's own look (extension record 8): what the field looked like in the
// screen as designed, which a style's masks fall back to.
//
// The modules:
//   tmstyles.cpp    the tables, the modality lookup, own looks and applying
//                   styles to widgets, table views, screens and menus
//   tmstylefile.cpp reading "styles.sty"
//
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "props/objhdr.h"

struct FieldRecord;
struct TmTableView;

// The longest style, modality or procedure name kept.
constexpr int TM_STYLE_NAME_MAX = 31;
// The modes a modality has a style for: 0 initial, 1 new, 2 view, 3 update of
// fetched occurrences, 4 update, 5 no mode yet.
constexpr int TM_STYLE_MODES = 6;

// Colour-attribute bits: the background (with the container's background)
// and the foreground.
constexpr int TM_STYLE_BG_BITS = 0xc700;
constexpr int TM_STYLE_FG_BITS = 0x87;
// The container's background bit, and the bits it excludes.
constexpr int TM_STYLE_CONTAINER_BG = 0x4000;
constexpr int TM_STYLE_BG_COLOUR_BITS = 0x8700;

// Values of TmStyle::active.
constexpr int TM_STYLE_UNCHANGED = 0;
constexpr int TM_STYLE_ACTIVE = 1;
constexpr int TM_STYLE_INACTIVE = 2;

struct TmStyle {
    std::string name;
    int colour_mask = 0;
    int colour = 0;
    int protect_mask = 0;
    int protect = 0;
    int active = TM_STYLE_UNCHANGED;
    int char_filter = 0;  // a character-filter bit number in the low 15 bits; 0 keeps the field's own
    int flags_low = 0;    // kept from the file; no behaviour depends on it
    int extra1 = 0;       // kept from files of kind "KVST"; no behaviour depends on them
    int extra2 = 0;
    std::string text1;
    std::string text2;
    std::string procedure;
};

struct TmModality {
    std::string name;
    std::string styles[TM_STYLE_MODES];
};

// The own look of a field (extension record 8), made zero-filled by ext_new.
struct TmOwnLook {
    ExtRecord ext;
    int colour;        // the colour attribute of the field's first element
    int protect;       // EPROTECT 1, TPROTECT 2, CPROTECT 4, VPROTECT 8
    int char_filter;   // the character-filter bit that was set, 0 when none
    int required;
    int disabled;      // a button whose first occurrence was disabled
    int fg_kind;       // colour-edit kinds 0 to 3 of the foreground and background
    int bg_kind;
    char fg_name[TM_STYLE_NAME_MAX + 1];
    char bg_name[TM_STYLE_NAME_MAX + 1];
};

// ---- Tables (tmstyles.cpp) ----------------------------------------------------------------

// Normalises the colour mask and colour of a style read from a file: any
// background bit in the mask takes all of them, then likewise the foreground;
// a colour with the container's background loses its background colour bits.
void tm_style_normalise(TmStyle* style);
// Stores a loaded style or modality: it replaces one loaded before under the
// same name (compared without case), else it is appended.
void tm_style_store(TmStyle style);
void tm_modality_store(TmModality modality);
// Empties the loaded styles and modalities, so that the built-in ones are in
// force again.
void tm_styles_clear();
// The loaded lists, in order (for inspection).
const std::vector<TmStyle>& tm_loaded_styles();
const std::vector<TmModality>& tm_loaded_modalities();
// The style a modality names for a mode 0..5: a loaded modality of that name
// names a loaded style (null when none has that name); else the built-in
// modality; an unknown modality or a mode outside 0..5 has none. The empty
// name is the default modality (all_def in every mode).
const TmStyle* tm_style_of_modality(const char* modality, int mode);

// ---- Applying styles (tmstyles.cpp) ----------------------------------------------------------

// The widget style of a field for a mode, on occurrences first .. first+count-1
// (every occurrence once when first is 0). 0, or the first non-zero result of a
// style's procedure.
int tm_style_apply_widget(FieldRecord* field, int mode, int first, int count);
// The mode's styles on the menus and on every field of the current screen. 0,
// DM_TM_BAD_MODE for a mode outside 0..5, or the first non-zero procedure result.
int tm_style_apply_screen(int mode);
// The mode's style on the member fields of a table view, for occurrences first ..
// first+count-1 (all occurrences when first is 0).
int tm_style_apply_view(TmTableView* view, int mode, int first, int count);
// Records the own look of every field of the current screen that has none yet.
// 0, or SM_MALLOC.
int tm_style_record_looks();
// The menu styles of the menu slot in use, with the current transaction's mode
// (0 without one): 0, or -1 when the menu manager is not active or that slot
// holds no menu with items.
int tm_style_apply_current_menu();
// Re-applies the current transaction's mode to a field whose `class` changed
// (in update mode also the fetched-occurrence style to its before-image
// ranges). 0 without a transaction or with styles off.
int tm_style_class_changed(FieldRecord* field);

// ---- The style file (tmstylefile.cpp) ---------------------------------------------------------

// Reads a style file's bytes. A content without a style-file header changes
// nothing and gives -1; otherwise the loaded lists are emptied, the styles and
// then the modalities are stored, and 0 comes back (SM_MALLOC when memory runs
// out, keeping what was stored).
int tm_style_file_parse(const uint8_t* bytes, size_t size);
// Reads the style file at a path: as tm_style_file_parse; -1 when it cannot be
// read.
int tm_style_file_read(const char* path);
// Start-up: reads "styles.sty" from the open libraries or else along the search
// path. 0, or SM_MALLOC; a missing or unusable file leaves the built-in styles.
int tm_styles_load();
