// Effective colours and window emphasis.
//
// Screens, fields, static labels and boxes carry colour attributes in their
// attribute lists: 83 the foreground and 84 the background of a field, label or
// box; for a screen 84 its background, 85 and 86 the border's foreground and
// background. Data byte 0 of such an item is the colour type: 0 none, 1 a
// named colour whose name follows, 2 the default colour of the object's class.
// A colour value is the type, plus 0x8000 for a background, plus for type 2
// the object's class times 256.
//
// Resolving goes through the colour and font file's tables
// (foundation/colorfile.h): the colour map by class (plus 0x80 for a
// background), the named colours by name following aliases at most 10 times.
// The result is merged into a display attribute as (attribute AND mask) OR add.
// An element's effective attribute is cached in its attribute word with
// STATE_ATTR_COMPUTED; with B_INHERITED its background comes from the innermost
// enclosing box (when the screen has SCR_BOX_COLOURS) or from the screen's
// background.
//
// Window emphasis (option EMPHASIS) marks the active window of the character
// display: screen flag SCR_EMPHASIS, the attribute pairs of the video file for
// active and inactive windows, and with DROPSHADOW a shadow right of and below
// the emphasised window.
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ScreenObject;
struct FieldRecord;
struct ElementRecord;
struct TextArea;
struct BoxObject;
struct ExtRecord;

constexpr int CLR_CODE_FOREGROUND = 83;
constexpr int CLR_CODE_BACKGROUND = 84;
constexpr int CLR_CODE_BORDER_FOREGROUND = 85;
constexpr int CLR_CODE_BORDER_BACKGROUND = 86;

constexpr int CLR_TYPE_NONE = 0;
constexpr int CLR_TYPE_NAMED = 1;
constexpr int CLR_TYPE_DEFAULT = 2;
constexpr int CLR_VALUE_BACKGROUND = 0x8000;
// The attribute an unresolved colour counts as: WHITE + HILIGHT + B_WHITE.
constexpr uint32_t CLR_UNRESOLVED_ATTR = 1927;
// Most alias steps followed for a named colour.
constexpr int CLR_ALIAS_STEPS = 10;
// The longest colour name kept.
constexpr int CLR_NAME_MAX = 255;

// Report-writer event asked for the default colour of some objects.
constexpr int RW_EV_DEFAULT_COLOUR = 29;
// Presentation control hook operations.
constexpr int XI_SCREEN_COLOURS = 772;
constexpr int XI_BOX_COLOURS = 3842;
constexpr int XI_LABEL_COLOURS = 3586;

// ---- Colour values ---------------------------------------------------------------

// The type of a colour attribute (0 when absent) and, for type 1, its name
// into name (CLR_NAME_MAX + 1 bytes; may be null).
int clr_edit_read(ExtRecord* attributes, int code, char* name);
// The colour value of a colour attribute of an object, -1 for codes the
// object has no colour for.
int clr_screen_color(ScreenRecord* screen, int code, char* name);
int clr_field_color(FieldRecord* field, int code, char* name);
int clr_label_color(TextArea* label, int code, char* name);
int clr_box_color(BoxObject* box, int code, char* name);
// Resolves a colour value and merges it into *mask and *add. 0 when resolved
// or when the value has no type; the type left unresolved otherwise.
int clr_resolve(int value, uint32_t* mask, uint32_t* add, const char* name);

// Resolves a colour value into an attribute word (its colour bits merged in)
// and the colour's text. A colour the tables resolve leaves the text empty:
// its colour is in the attribute. A named colour they cannot resolve (type 1,
// or a default colour the colour map names) gives the name its alias chain
// ends at, for the presentation layer to resolve (a system colour name).
// text holds CLR_NAME_MAX + 1 bytes. Returns as clr_resolve.
int clr_color_resolve(int value, uint32_t* attribute, const char* name, char* text);

// ---- Elements, labels, boxes, screens ------------------------------------------------

// The element's effective attribute, computed once until invalidated.
uint32_t clr_element_attr(ElementRecord* element);
// Set the display (attribute word) or the override (occurrence) attribute; a
// change is told to the control hook (1800) unless the screen is a local data
// block, and drops the element's paint attribute.
void clr_element_attr_set(ElementRecord* element, uint32_t attribute);
void clr_element_override_set(ElementRecord* element, uint32_t attribute);
// The innermost box, grid or tab deck enclosing the object when the screen has
// boxes with colours of their own, else null.
BoxObject* clr_container_of(ScreenObject* object);
// Drop cached effective attributes: every element of the field (marking them
// for repaint), or one element.
void clr_field_invalidate(FieldRecord* field);
void clr_element_invalidate(ElementRecord* element);
// Recomputes a screen's colours, its boxes', elements' and labels'.
void clr_screen_refresh(ScreenRecord* screen);
// The attribute a window's border is drawn in: the screen's border colour word
// with colours 85 and 86 merged (B_INHERITED: the screen's background).
uint32_t clr_screen_border_attr(ScreenRecord* screen);

// ---- Window emphasis ----------------------------------------------------------------

void scr_emphasis_on(ScreenRecord* screen);
void scr_emphasis_off(ScreenRecord* screen);
void scr_emphasis_move(ScreenRecord* to, ScreenRecord* from);
int scr_is_emphasised(ScreenRecord* screen);
// The attribute adjusted for an active or inactive window by the emphasis
// pairs of the video file; kinds selects the option bits that apply.
uint32_t scr_emphasis_attr(uint32_t attribute, int active, int kinds);
// The attribute of the drop shadow.
uint32_t scr_emphasis_shadow_attr();
