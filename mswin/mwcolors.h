// Colour texts, system colour names, and the wait cursor.
//
// The screen manager gives colours as texts: a system colour name
// ("ButtonFace", compared exactly) or a red/green/blue triple " r / g / b ".
// The wait cursor, while on, is the cursor of every window of the driver.
#pragma once

#include "pi/pidriver.h"
#include "winsys/win32.h"

// 1 and *out set when the text holds three numbers separated by "/" (blanks
// allowed); each is cut to 8 bits. With a palette the colour is its palette
// colour, counted once more (and its complement's with the flag). 0
// otherwise, also for null.
int wc_color_parse(const char* text, int complement, COLORREF* out);
// Bits of a colour pair's kinds.
constexpr int MW_COLOUR_FG_SYSTEM = 0x1;     // the foreground is a system colour name
constexpr int MW_COLOUR_BG_SYSTEM = 0x2;     // the background is a system colour name
constexpr int MW_COLOUR_BG_FORM = 0x10;      // the background is the form's
constexpr int MW_COLOUR_BG_INHERITED = 0x20; // the background of the enclosing objects, then the form's
// Resolves a colour text of a pair: 1 and *out set, 0 when the text does not
// resolve. A background of the form (MW_COLOUR_BG_FORM, object the form's
// MwFormRecord) is the form's colour; an inherited one (MW_COLOUR_BG_INHERITED,
// object the enclosing box's MwGraphNode) is the colour of the nearest
// enclosing box with a colour of its own, else its form's; a form without a
// colour gives the window colour.
int wc_color_resolve(const char* text, int flags, void* object, int complement, int foreground, COLORREF* out);
// The colour of the nearest box from the node outwards whose background is
// its own: 1 and *out set, 0 when the chain of containers ends first.
struct MwGraphNode;
int wc_color_inherited(const MwGraphNode* node, COLORREF* out);

// Two solid brushes of a colour: the first of the colour as given, the
// second of the colour the display shows. Both come from the brush cache.
struct MwBrushPair {
    LOGBRUSH descriptions[2] = {};
    HBRUSH brushes[2] = {nullptr, nullptr};
};
void wc_brush_pair_make(COLORREF colour, MwBrushPair* pair, int complement);
// Resolves the text and, when it resolves, makes the pair; else the pair
// stays as it is.
void wc_brush_pair_from_text(const char* text, int complement, int flags, int foreground, MwBrushPair* pair,
                             void* object);
// Releases the pair's brushes; the colour's palette use goes at the next
// wc_palette_release_pending.
void wc_brush_pair_release(int complement, MwBrushPair* pair);
// The transparent pair: no descriptions, twice the null brush.
void wc_brush_pair_null(MwBrushPair* pair);
// The GetSysColor index of a system colour name, or -1.
int wc_sys_color_index(const char* name);
// 1 when the text is a triple or a system colour name (op 3083 answers 0
// whatever it finds).
int wc_color_name_check(const char* text);
// Op 12: each of the layer's 16 colour texts that is a triple becomes its
// components × 256; other entries stay. 0.
int wc_color_table_get(PiColourTriple* table);

// The colours of an element with a colour attribute, for drawing it now.
struct ItemRef;
struct MwElementColours {
    HBRUSH foreground_brush = nullptr;  // null when the text gives no colour
    COLORREF foreground = 0;
    HBRUSH background_brush = nullptr;
    COLORREF background = 0;
    int mode = 0;                       // 2 (opaque) when answered
};
// 1 when the element has a colour attribute: each of its colour texts that
// is a red/green/blue triple gives a brush and colour, valid until the
// brush cache's next purge. 0 without an attribute.
int wc_element_colors(ItemRef* item, MwElementColours* out);

// Op 3078: 1 turns the wait cursor on, 0 off; another state or the state in
// force changes nothing. The previous state.
int wc_wait_cursor_set(int state);
// Shows the first cursor set among help, wait and the arrow.
void wc_cursor_show_top();
// 1 when the help or wait cursor is set (and shown), else 0.
int wc_cursor_override();
// Op 3098: 1 puts the help cursor "osthelp" over every cursor, 0 takes it
// away; the windows of the current screen's tab-protected buttons, option
// menus and combo boxes are enabled while help is on, disabled after; the
// context-help mode of the message filter follows it. 0.
int wc_help_cursor_set(int enable);
// A cursor of the program's resources by name, or null.
HCURSOR wc_cursor_load(const char* name);
// A form's cursor by name: a standard cursor's name ("IDC_CROSS") gives it,
// another name the program's cursor of that name (null when none), no name
// the arrow.
HCURSOR wc_cursor_by_name(const char* name);
// The cursor of a form's cursor attribute (wc_cursor_by_name); the form's
// request to reload its cursor is then done.
struct PiForm;
HCURSOR wc_form_cursor_load(PiForm* form);
// The standard cursor id of a name ("IDC_HAND"), or 0.
int wc_cursor_id(const char* name);
