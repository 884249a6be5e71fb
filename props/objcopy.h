// Copying and deleting screen objects by object id, placing a copy inside its
// target, the rectangles and extents of objects, and the search for the box
// that encloses an object.
//
// A copy names a target and a source; the pair of their kinds decides what
// happens (copy onto a screen, into a box or onto a tab card with placement;
// a tab card appended to a deck, a widget appended to a grid as its last
// column, a widget joining a selection group, without placement). A source
// that does not fit its target in lines or columns is refused with
// PR_E_TOO_BIG; one that sticks out is moved inside.
//
// Box selection masks are box flag bits: BOX_BOX plain boxes, BOX_GRID grids,
// BOX_TAB_DECK tab decks; OBJ_BOX_ANY any of them.
//
// One thread.
#pragma once

#include <cstdint>

#include "sm_screen.h"

struct ScreenRecord;
struct ScreenObject;
struct FieldRecord;
struct BoxObject;

constexpr uint32_t OBJ_BOX_ANY = 0x150;

// The presentation layer's notifications of an object rectangle: the GUI
// rectangle asked for (0 answered: filled in), and a copy moved in GUI units.
constexpr int XI_OBJ_RECT = 5121;
constexpr int XI_OBJ_MOVED = 5122;

// The rectangle of an object: character cells, inclusive, and (when gui_valid)
// the presentation layer's rectangle in its own units.
struct ObjRect {
    uint16_t kind;
    void* object;
    int gui_valid;
    int16_t left, top, right, bottom;
    int16_t gui_left, gui_top, gui_right, gui_bottom;
};

// The widget flag that marks a widget being moved by these operations, so that
// the move does not attach it to another tab card.
constexpr uint16_t WIDGET_MOVING = 0x200;

// ---- Rectangles and enclosing boxes --------------------------------------------------

// Fills the rectangle of an object record: 1, or 0 for kinds without one and
// for a tab card without its card record. The presentation layer, when
// installed, is asked for the GUI rectangle.
int obj_rect(void* object, ObjRect* out);
// The innermost box enclosing the object (or the rectangle) whose flags meet
// the mask, or null.
BoxObject* obj_find_container(ScreenObject* object, uint32_t mask);
BoxObject* obj_find_container_rect(const ObjRect* rect, uint32_t mask);
// 1 when the box encloses the object.
int obj_encloses(ScreenObject* object, BoxObject* box);
// 0 the box encloses the rectangle, 1 the box starts after it in reading
// order, -1 otherwise (an identical rectangle does not enclose).
int rect_compare(BoxObject* box, const ObjRect* rect);
// The last box of the screen's list meeting the mask, not hidden on a tab
// card, that overlaps the area; null when none.
BoxObject* box_find_in_rect(ScreenRecord* screen, uint32_t mask, int top, int left, int bottom, int right);

// Extents of an item {kind, object}: screens, widgets, labels and boxes; -1
// for other kinds and for widget type 21 (width and height -1 for screens).
int obj_top_line(int kind, void* object);
int obj_bottom_line(int kind, void* object);
int obj_left_column(int kind, void* object);
int obj_right_column(int kind, void* object);
int obj_width(int kind, void* object);
int obj_height(int kind, void* object);

// ---- Moving ---------------------------------------------------------------------------------

// Moves an object's top-left corner: 0, or PR_E_OBJ_TYPE for a kind that has
// no place on a screen to move (groups, table views and synchronised groups
// are left where they are with 0).
int obj_move_to(int kind, void* object, int line, int column);
// Moves an object by an offset; a tab deck moves with everything on its cards.
void obj_move_by(ScreenObject* object, int lines, int columns);
// Moves a widget (tab cards stay with their deck): 0 or -1.
int fld_move_to(FieldRecord* widget, int line, int column);

// ---- Deleting and copying ------------------------------------------------------------------

// Deletes the object of an id: 0, or PR_E_OBJ_TYPE for an unknown id, a
// screen, a splitter or a pane.
int obj_delete_by_id(int registry, ObjectId id);
// Deletes an object by kind: 1 when its screen's derived tables must be
// rebuilt, else 0.
int obj_delete_kind(int kind, void* object);
// Copies the source onto the target (ids of the registry): the copy's id in
// that registry, or a negative PR_E_ code.
ObjectId obj_copy(int registry, ObjectId target, ObjectId source);
// The copy of an object made on the target screen, or null.
void* obj_copy_make(int kind, void* source, ScreenRecord* target);
// Carries the copy bookkeeping (record 23) of the source over to the copy.
void obj_copy_carry(void* copy, void* source);
// The four values of record 23 (while a splitter places an object: its
// rectangle left, top, right, bottom in its form's pixels); false without
// the record. Setting makes the record when there is none (false when memory
// runs out).
bool obj_copy_values(void* object, int32_t out[4]);
bool obj_copy_values_set(void* object, const int32_t values[4]);

// The exported sm_obj_delete, sm_obj_delete_id, sm_obj_copy and sm_obj_copy_id
// are declared in sm_prop.h.
