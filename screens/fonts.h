// Fonts of screen objects: font descriptors addressed by handle, the font
// attributes of an object, inheritance, matching against the font families
// of the font and colour file, and the propagation of font changes.
//
// A field widget, a display text or a box may name a font, a point size and
// three style switches; what it leaves open it takes from its font parent:
// a layout area (box flag 0x20) from its screen, a grid column from its grid
// box, any other object from the first layout area in the screen's box order
// whose top row lies below the object's row (an area's bar stands below its
// contents), else from its screen; a screen takes from the application's
// default descriptor.
//
// Font attributes of an object (items of its attribute list):
//
//   code  length  data
//   98    n       the font name, a text with its zero byte
//   99    4       point size in tenths, 16 bits big-endian; absent when 0
//   100   8       style word, 32 bits big-endian (bold bits 0-1, italic 2-3,
//                 underlined 4-5: 0 inherit, 1 on, 2 off), then the extra
//                 word, 16 bits big-endian (bit 0x1: the object's font
//                 changed and its dependants are to be brought up to date);
//                 absent when both are 0. An item shorter than 8 bytes has
//                 no extra word.
//   add-in text 4   the device name last resolved for the object
//   add-in text 2   the font name of screen files older than version 1792
//
// Descriptors live in one list, most recently used first; a handle is a
// number from a counter that starts at 1 and is never reused, 0 meaning none.
// A descriptor that the report writer caches on an object carries the
// screen's window id as owner and is freed only with its window.
//
// One thread.
#pragma once

#include <cstdint>
#include <initializer_list>

struct ScreenRecord;
struct ExtRecord;
struct ScreenObject;

// Descriptor codes of font_desc_get and font_desc_set.
enum FontCode : int {
    FONT_NAME = 1,        // text: the face the object asks for; null inherits
    FONT_DEVICE = 2,      // text: the face passed to the device after matching
    FONT_SIZE = 3,        // tenths of a point; 0 inherits
    FONT_BOLD = 4,        // FONT_STYLE_... below
    FONT_ITALIC = 5,
    FONT_UNDERLINED = 6,
    FONT_DEFAULT = 7,     // 1 when the descriptor names no font, size or style
    FONT_MATCH = 8,       // FONT_MATCHED_... flags, set by matching
    FONT_EXTRA = 9,       // the extra word kept with the font attributes
};

// Values of the style fields.
constexpr int FONT_STYLE_INHERIT = 0;
constexpr int FONT_STYLE_ON = 1;
constexpr int FONT_STYLE_OFF = 2;

// Match flags.
constexpr int FONT_MATCHED_FACE = 0x1;
constexpr int FONT_MATCHED_SIZES = 0x2;
constexpr int FONT_MATCHED_BOLD = 0x4;
constexpr int FONT_MATCHED_ITALIC = 0x8;
constexpr int FONT_MATCHED_UNDERLINE = 0x10;

// Bit of the extra word: the font changed, dependants are to be updated.
constexpr int FONT_EXTRA_CHANGED = 0x1;

// Attribute codes and add-in numbers.
constexpr int ED_FONTNAME = 98;
constexpr int ED_FONTSIZE = 99;
constexpr int ED_FONTSTYLE = 100;
constexpr int FONT_ADDIN_DEVICE = 4;
constexpr int FONT_ADDIN_OLD_FONT = 2;

// Control-hook operations and their values.
constexpr int FONT_CTL_RESOLVED = 4609;    // value: the handle; pointer: the walk item
constexpr int FONT_CTL_CHANGED = 3081;
constexpr int FONT_CHANGED_OBJECT = 4;     // pointer: the object's walk item
constexpr int FONT_CHANGED_SCREEN = 140;   // pointer: a walk item naming the screen

// Results of font_match_entry.
constexpr int FONT_MATCH_OK = 0;
constexpr int FONT_MATCH_KEPT = 1;         // the requested name was kept unmatched
constexpr int FONT_MATCH_NO_FACES = 2;

// ---- Descriptors -----------------------------------------------------------------------

// An empty descriptor's handle; 0 when memory runs out (message 32769 shown).
int font_desc_new();
// A new descriptor with codes 1 to 9 copied; 0 for an unknown handle.
int font_desc_copy(int handle);
// One code: numbers into *number, texts (codes 1 and 2) into *text (null when
// unset; valid until the descriptor changes or goes). Either out may be null.
// 0, or 1 for an unknown handle or code.
int font_desc_get(int handle, int code, int* number, const char** text);
// One code: texts (codes 1 and 2) are copied, a null text clears; the others
// take the number. 0, or 1 for an unknown handle or code.
int font_desc_set(int handle, int code, int number, const char* text);

// Several codes at once; the first failure stops and gives 1.
struct FontGet {
    int code;
    int* number;          // codes 3 to 9
    const char** text;    // codes 1 and 2
};
struct FontSet {
    int code;
    int number;
    const char* text;
};
int font_desc_get_list(int handle, std::initializer_list<FontGet> items);
int font_desc_set_list(int handle, std::initializer_list<FontSet> items);

// Frees a descriptor unless it has an owner.
void font_desc_free(int handle);
// Frees it in any case.
void font_desc_drop(int handle);
// Frees every descriptor owned by that window id.
void font_desc_free_by_owner(uint32_t window_id);
// Empties the list (the application default included).
void font_desc_free_all();
// The number of descriptors in the list.
int font_desc_count();

// A new descriptor from an attribute list (the chain's head): attributes 98,
// 99, 100 and add-in text 4 (the device name); default mark 1 without a font
// name. 0 when memory runs out.
int font_desc_from_attrs(ExtRecord* head);
// Writes codes 1, 3, 4-6 and 9 back as attributes 98, 99 and 100 (99 and 100
// removed when they would be 0). 0, or 1 when a store failed or the handle is
// unknown.
int font_desc_to_attrs(int handle, ExtRecord** chain);

// ---- Matching against the font families ------------------------------------------------

// Matches the descriptor against a family of the font and colour file:
// FONT_MATCH_OK (matched, or defaulted when it names no font),
// FONT_MATCH_KEPT, or FONT_MATCH_NO_FACES (the device name is the request's
// name then).
int font_match_entry(int handle, int family);
// The index, within the family's faces, of the first face named as the
// descriptor's font; -1 when none or the descriptor names no font.
int font_family_find_face(int handle, int family);
// Calls fn(new descriptor naming the face, index) for each distinct face
// name in name order; fn owns the descriptor. Stops when fn answers non-zero;
// the number of names passed before the stop. A null fn only counts.
int font_family_enum_faces(int family, int (*fn)(int handle, int index));
// Calls fn(size in points, index) for each distinct size in ascending order
// that the descriptor's face offers (the family's default sizes when the face
// is not found); stops when fn answers non-zero; the count; 0 when the family
// lists no default sizes or has no faces. At most 255 sizes are considered.
int font_family_enum_sizes(int handle, int family, int (*fn)(int size, int index));
// 1 when the family lists default sizes and has faces, and the descriptor's
// face is found and lists sizes of its own; else 0.
int font_face_has_sizes(int handle, int family);

// ---- Resolution ----------------------------------------------------------------------------

// An object as the walk over a screen reports it.
struct FontItem {
    int kind;       // 0 screen, 2 widget, 3 display text, 4 box
    void* object;
};

// The object an object inherits its font from ({-1, null} for a screen).
FontItem font_parent(FontItem item);
// Fills the descriptor's open fields from the object and its ancestors (the
// object null: the application default in family 1, else the family's
// default face when family >= 0). 1 when the result names no font. Objects
// other than screens get PR_UNDERLINE set from the result's underlined field
// unless a character-mode menu is active.
int font_inherit(const FontItem* item, int handle, int family);
// The effective font of an object as a new descriptor (base 0: from the
// object's attributes, else a copy of base); tells the driver 4609.
int font_resolve(FontItem item, int base, int family);
// Resolves the object's font in family 1 and, with a driver, stores the
// device name as the object's add-in text 4.
void font_widget_sync(FontItem item);
// The application default descriptor, made and matched on first use.
int font_app_default();
// The report writer's font of an object (cached on the object for report
// screens); the caller frees it with font_desc_free.
int font_rw_widget_font(int family, FontItem item);
// Writes a size in tenths as points: 120 "12", 125 "12.5", 5 ".5". buffer
// holds at least 16 bytes; returns buffer.
char* font_size_text(char* buffer, int tenths);

// ---- Changes ---------------------------------------------------------------------------------

// Marks an object's font as changed and its screen too (the driver hears
// 3081 with 140 once per screen). Nothing when object is exception.
void font_changed_mark(FontItem item, const void* exception);
// After the font of a screen, a layout area or a grid box changed: marks the
// objects that inherit from it.
void font_changed_propagate(FontItem item);
// Brings every marked object of the screen up to date; the driver hears 3081
// with 4 for each whose device name changed.
void font_screen_refresh(ScreenRecord* screen);
// Screen files older than version 1792: the old font add-in text and
// PR_UNDERLINE of an object become its font attributes.
void font_old_screen_convert(FontItem item);
// font_old_screen_convert on every screen, widget, display text and box.
void font_old_screen_convert_all(ScreenRecord* screen);

// Fills the screen layer's font steps (run-time widgets and areas).
void font_hooks_install();
