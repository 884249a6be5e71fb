// Run-time creation, copying, moving, resizing and deleting of the objects of
// an open screen: display texts (TextArea), boxes (BoxObject: boxes, lines,
// layout areas, grid frames, charts, tab decks) and field widgets; writing text
// into a screen at a line and column; the default and cancel push buttons;
// enabling button-like widgets; hidden modes; finding objects by name or
// position.
//
// The plain constructors and destructors are in screenrec.h; the operations
// here add what a change at run time needs: every change is told to the
// presentation layer through its control hook with an operation of the
// object's family (3584.. display texts, 3840.. boxes, 3338 a widget's hidden
// mode, 1801 a push button to repaint), and a deleted object to the object
// hook (event 11). Without a control hook the affected screen cells are marked
// for redrawing in the character-cell image instead.
//
// A screen keeps its display texts ordered by (line, column) and its boxes by
// top line, then left column, an enclosing box before the boxes it encloses.
//
// Hidden mode, in the top two bits of a widget's or box's flag word: 0 shown,
// 1 hidden (0x8000), 2 hidden and inactive (0xC000).
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenRecord;
struct ScreenObject;
struct FieldRecord;
struct ElementRecord;
struct TextArea;
struct BoxObject;

// ---- Codes ---------------------------------------------------------------------

// Presentation control hook operations.
constexpr int XI_TEXT_CREATED = 3584;
constexpr int XI_TEXT_DELETED = 3585;
constexpr int XI_TEXT_RESIZED = 3587;
constexpr int XI_TEXT_CHANGED = 3588;
constexpr int XI_TEXT_MOVED = 3589;
constexpr int XI_BOX_CREATED = 3840;
constexpr int XI_BOX_DELETED = 3841;
constexpr int XI_BOX_MOVED = 3843;
constexpr int XI_BOX_RESIZED = 3844;
constexpr int XI_BOX_RESTYLED = 3845;
constexpr int XI_BOX_HIDDEN = 3849;
constexpr int XI_WIDGET_HIDDEN = 3338;
constexpr int XI_BUTTON_REPAINT = 1801;
constexpr int XI_TAB_DECK = 5376;
constexpr int XI_TAB_DECK_CARD_HIDDEN = 5;

// Object hook event of a deleted display text or box.
constexpr int OBJ_EV_DELETED = 11;

// Attribute codes used here.
constexpr int EDIT_CODE_DEFAULT_BUTTON = 13;   // {7, 13, field (2), occurrence (2), 0}
constexpr int EDIT_CODE_CANCEL_BUTTON = 21;
constexpr int EDIT_CODE_BOX_LABEL = 70;
constexpr int EDIT_CODE_BOX_STYLE = 88;        // the style name as text
constexpr int EDIT_CODE_SIZE_TO_FIT = 102;     // "1..." on
constexpr int EDIT_BUTTON_ITEM = 7;

constexpr int BOX_STYLE_DEFAULT = 1;
constexpr int BOX_STYLE_MAX = 9;
constexpr int BOX_STYLE_NAME_MAX = 253;        // names this long or longer are refused

// Requests of scr_fld_button_state.
constexpr int BUTTON_QUERY = -1;
constexpr int BUTTON_ENABLE = 0;               // clears the protection bit
constexpr int BUTTON_DISABLE = 1;              // sets it

// ---- Steps of other modules ------------------------------------------------------

// Each entry may stay null: the step is then skipped.
struct ScrWidgetHooks {
    // Marks cells of a screen for redrawing in the character-cell image.
    void (*mark_span)(ScreenRecord* screen, int line, int column, int width) = nullptr;
    // True when the object lies on a hidden tab card.
    bool (*on_hidden_card)(ScreenObject* object) = nullptr;
    // Brings an object's font up to date; marks the objects that took their
    // font from a deleted layout area.
    void (*font_sync)(void* object) = nullptr;
    void (*font_layout_deleted)(BoxObject* layout_area) = nullptr;
    // Whether an object of the screen already has the name.
    bool (*name_used)(const char* name, ScreenRecord* screen) = nullptr;
    // Grids, charts and tab decks.
    int (*grid_copy)(BoxObject* to, BoxObject* from) = nullptr;
    int (*chart_copy)(BoxObject* to, BoxObject* from) = nullptr;
    int (*deck_copy)(BoxObject* to, BoxObject* from) = nullptr;
    void (*grid_move)(BoxObject* box) = nullptr;
    int (*grid_resize)(BoxObject* box, int top, int left, int bottom, int right) = nullptr;  // 0 or -1
    void (*grid_delete)(BoxObject* box) = nullptr;   // exits, column fields detached, data freed
    void (*grid_layout)(FieldRecord* column) = nullptr;
    // The screen column at which a grid column element's cell starts.
    int (*grid_cell_start)(const ElementRecord* element) = nullptr;
    void (*deck_layout)(BoxObject* deck) = nullptr;
    void (*deck_reattach)(BoxObject* deck) = nullptr;
    void (*deck_delete)(BoxObject* deck) = nullptr;  // card widgets removed, card list freed
    void (*card_layout)(FieldRecord* card) = nullptr;
    void (*chart_free)(BoxObject* box) = nullptr;
};
ScrWidgetHooks& scr_widget_hooks();

// Field access that the field interface, scrolling arrays and groups provide.
// Each entry may stay null; the functions below say what is done then.
struct ScrFieldAccess {
    // The value of a field number of the current screen into buffer (size
    // bytes); its length or -1.
    int (*get)(int field_number, char* buffer, size_t size) = nullptr;
    // The field number of the element covering the cell, or a negative number.
    int (*field_at)(ScreenRecord* screen, int line, int column) = nullptr;
    // Scrolling arrays (fields whose scroll pointer is set): occurrences in
    // use; one occurrence's text into buffer with its attribute word (its
    // length, or -1 when it has no value); putting one back (0 or -1);
    // clearing the array; scrolling it to an occurrence (shift position 255
    // end, 0 start).
    int (*occ_count)(FieldRecord* field) = nullptr;
    int (*occ_get)(int field_number, int occurrence, char* buffer, size_t size, uint32_t* attribute) = nullptr;
    int (*occ_put)(int field_number, int occurrence, const char* text, uint32_t attribute) = nullptr;
    int (*clear_array)(int field_number) = nullptr;
    void (*scroll_to)(int field_number, int occurrence, int shift) = nullptr;
    // True when every other array of the field's synchronised group has a
    // field number above the field and not above last.
    bool (*sync_within)(FieldRecord* field, int last) = nullptr;
    // The name of the selection group a field belongs to, or null.
    const char* (*group_name)(FieldRecord* field) = nullptr;
};
ScrFieldAccess& scr_field_access();

// The value of a field number of the current screen: the field access's get,
// else the element's text without trailing blanks (leading ones too when it
// is right-justified). Its length, or -1.
int scr_fld_get(int field_number, char* buffer, size_t size);
// The field number of the element covering the cell, or -1.
int scr_fld_at(ScreenRecord* screen, int line, int column);

// ---- Display texts ---------------------------------------------------------------

// A new display text (type 0) at its place in the screen's list, told to the
// presentation layer; null without text or memory.
TextArea* scr_text_area_create(ScreenRecord* screen, int line, int column, int length, uint32_t attribute,
                               const char* text);
void scr_text_area_delete(TextArea* area);
// Deletes the display text covering the cell: 0, or -1 when none does.
int scr_text_area_delete_at(ScreenRecord* screen, int line, int column);
// A copy on the target screen (without its name when the name is taken there).
TextArea* scr_text_area_copy(ScreenRecord* target, TextArea* area);
void scr_text_area_move(TextArea* area, int line, int column);
// Changes the length (0..255), padding with blanks; returns the area.
TextArea* scr_text_area_resize(TextArea* area, int length);
// The display text covering the cell, passing over areas on hidden tab cards
// (and, for the second, areas of type 5); null when none.
TextArea* scr_text_area_at(ScreenRecord* screen, int line, int column);
TextArea* scr_text_area_at_except5(ScreenRecord* screen, int line, int column);
// The covering area that is not of type skip_type (-1: any). *link (when not
// null) gets the link after the last area that starts at or before the
// position, so that *(*link) is the next area in order.
TextArea* scr_text_area_find(ScreenRecord* screen, int skip_type, int line, int column, TextArea*** link);
TextArea* scr_text_area_by_name(const char* name, ScreenRecord* screen);
void scr_text_area_repaint(TextArea* area);

// ---- Boxes ----------------------------------------------------------------------

// A new box at its place in the screen's list, told to the presentation layer
// and styled; null (message SM_MALLOC shown) without memory.
BoxObject* scr_box_create(ScreenRecord* screen, int top, int left, int bottom, int right, uint32_t attribute);
BoxObject* scr_box_copy(ScreenRecord* target, BoxObject* box);
void scr_box_move(BoxObject* box, int top, int left);
// New size in lines and columns; 0, or -1 (a size outside the screen's range
// or a grid that cannot take it).
int scr_box_resize(BoxObject* box, int lines, int columns);
void scr_box_delete(BoxObject* box);
// The innermost box (last in list order) holding the cell, of layer 0 and not
// on a hidden tab card; null when none.
BoxObject* scr_box_at(ScreenRecord* screen, int line, int column);
BoxObject* scr_box_by_name(const char* name, ScreenRecord* screen);
void scr_box_restyle(BoxObject* box);
// Stores a style name (attribute 88) and restyles; 0 or -1.
int scr_box_style_set(BoxObject* box, const char* name);
// The style number of a name: 0..9 from the style table, else 1.
int scr_box_style_number(const char* name);
// The style table's number of a name (compared without regard to case), or -1.
int scr_box_style_lookup(const char* name);
void scr_box_repaint(BoxObject* box);

// ---- Text writing -----------------------------------------------------------------

// Writes width characters of text (blanks after its end; null: leave the
// values, freezing the fields' texts as display texts of type 3) into the
// current screen at (line, column): into display texts and fields that cover
// the cells, and into new display texts elsewhere. 0, -1 without a current
// screen, -5 when a display text cannot be made.
int scr_text_write(int line, int column, int width, uint32_t attribute, const char* text);
// scr_text_write at a display position, clipped to the current screen.
int scr_text_write_clipped(int display_line, int display_column, int width, uint32_t attribute, const char* text);

// ---- Default and cancel buttons ---------------------------------------------------

// 0, 1 for a field number outside 1..element count, or the negative result of
// storing the attribute (the button is then cleared).
int scr_default_button_set(ScreenRecord* screen, int field_number, int occurrence);
void scr_default_button_clear(ScreenRecord* screen);
bool scr_is_default_button(ScreenRecord* screen, ElementRecord* element);
int scr_cancel_button_set(ScreenRecord* screen, int field_number, int occurrence);
void scr_cancel_button_clear(ScreenRecord* screen);
bool scr_is_cancel_button(ScreenRecord* screen, ElementRecord* element);

// ---- Enabling, hidden modes, sizes --------------------------------------------------

// 0, or -1 on error (0 also without a screen or for a bad field number).
int scr_fld_enable_set(ScreenRecord* screen, int field_number, int occurrence, int enable);
// 1 disabled, 0 enabled, -1 error (0 without a screen or for a bad number).
int scr_fld_is_disabled(ScreenRecord* screen, int field_number, int occurrence);
// Queries or changes the protection from typing (TPROTECT) that disables a
// button-like widget (types 1, 4-7) at an occurrence (0: the one the element
// shows). 0 when the bit is set after a query or the change succeeded, 1 when
// it is clear, negative on error (-1 for another widget type).
int scr_fld_button_state(ElementRecord* element, int occurrence, int request);
// Set the hidden mode (0, 1, 2; another value only asks); the previous mode.
int fld_widget_hidden_set(FieldRecord* widget, int mode);
int scr_box_hidden_set(BoxObject* box, int mode);
// On the current screen; -1 for a bad field number.
int scr_fld_hidden_set(int field_number, int mode);
// A field of that name on the current screen, else a box of that name; -1 when none.
int scr_obj_hidden_set_by_name(const char* name, int mode);
// True for a button-like widget (types 1, 4-7), a display text or a grid box
// whose attribute 102 begins with "1".
bool scr_obj_size_to_contents(int kind, void* object);
