/* The property interface: reading and changing the properties of the
 * application, screens, widgets and the other screen objects.
 *
 * An object is named by an ObjectId (sm_screen.h: sm_prop_id and its family),
 * a property by its id (sm_prop_name_to_id gives the id of a name). The "_x_"
 * forms address one item of a widget (an occurrence, or an element when the
 * id is an element id), the "_m_" forms one member of a multi-valued property.
 *
 * Errors are negative PR_E_ codes; the last one is kept for sm_prop_error,
 * which answers 0 after a successful call. Strings returned by the runtime
 * live in rotating temporary buffers and are overwritten after some further
 * calls; copy what you keep. The list calls sm_prop_get and sm_prop_set name
 * the object by text and take pairs of {property id, value or out pointer}
 * ended by a property id of 0. */
#ifndef SM_PROP_H
#define SM_PROP_H

#include "sm_screen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Errors (PR_E_OBJECT, -4, is in sm_screen.h; PR_E_PROP_ITEM is -7). */
enum {
    PR_E_ERROR = -1,           /* a handler's general failure */
    PR_E_MALLOC = -2,          /* memory exhausted */
    PR_E_OBJID = -3,           /* the object id is unknown */
    PR_E_ITEM = -5,            /* an item given for an object that is not a widget */
    PR_E_PROP = -6,            /* the property does not apply to the object */
    PR_E_PROP_VAL = -8,        /* the value is not acceptable */
    PR_E_CONVERT = -9,         /* the value cannot be converted */
    PR_E_OBJ_TYPE = -10,       /* the operation does not apply to that kind of object */
    PR_E_RANGE = -11,          /* a value outside its range */
    PR_E_RANGE_ERR = -12,      /* a range error already shown to the user */
    PR_E_NO_SET = -13,         /* the property cannot be set */
    PR_E_BEYOND_SCREEN = -100, /* the object would lie beyond its screen */
    PR_E_WW_SCROLLING = -101,  /* scrolling turned off on a word-wrapped scrolling field */
    PR_E_NO_SYNC = -102,
    PR_E_TOO_BIG = -103,       /* the copied object does not fit into its target */
    PR_E_BAD_MASK = -104,      /* an edit mask that does not compile */
    PR_E_NO_KEYSTRUCT = -105,
    PR_E_SORT_FUNC = -106,     /* the sort function failed and reported it */
    PR_E_NO_SORT_FUNC = -107,  /* a custom sort on a field that names no sort function */
    PR_E_DATA_FORMAT = -108,   /* a sort needs a format attribute the field lacks */
    PR_E_ARGS = -109
};

/* Whole lists: object by name (ids of name-based calls) or by id. Each pair is
 * {int property id, out pointer} for a get: a string property's text is copied
 * to a char buffer of 256 bytes (at most 255 characters and the zero byte), a double stored as a double, every other type as an int;
 * {int property id, value} for a set, a value being an int, a const char* or a
 * double by the property's own type. 0, or the first error. */
int sm_prop_get(const char* object, ...);
int sm_prop_get_id(ObjectId object, ...);
int sm_prop_set(const char* object, ...);
int sm_prop_set_id(ObjectId object, ...);

/* One value. On an error the int forms return the code, the double forms the
 * code as a double, the string forms null. */
int sm_prop_get_int(ObjectId object, int property);
char* sm_prop_get_str(ObjectId object, int property);
double sm_prop_get_dbl(ObjectId object, int property);
int sm_prop_get_x_int(ObjectId object, int item, int property);
char* sm_prop_get_x_str(ObjectId object, int item, int property);
double sm_prop_get_x_dbl(ObjectId object, int item, int property);
int sm_prop_get_m_int(ObjectId object, int property, int index);
char* sm_prop_get_m_str(ObjectId object, int property, int index);
double sm_prop_get_m_dbl(ObjectId object, int property, int index);

/* Setting: 0 or a positive handler result, or an error. A value equal to the
 * current one changes nothing. */
int sm_prop_set_int(ObjectId object, int property, int value);
int sm_prop_set_str(ObjectId object, int property, const char* value);
int sm_prop_set_dbl(ObjectId object, int property, double value);
int sm_prop_set_x_int(ObjectId object, int item, int property, int value);
int sm_prop_set_x_str(ObjectId object, int item, int property, const char* value);
int sm_prop_set_x_dbl(ObjectId object, int item, int property, double value);
int sm_prop_set_m_int(ObjectId object, int property, int index, int value);
int sm_prop_set_m_str(ObjectId object, int property, int index, const char* value);
int sm_prop_set_m_dbl(ObjectId object, int property, int index, double value);

/* The id of a property name, or -1. */
int sm_prop_name_to_id(const char* name);
/* The last error, 0 after a successful call. */
int sm_prop_error(void);

/* Deleting and copying objects. sm_obj_delete_id: 0 or PR_E_OBJ_TYPE;
 * sm_obj_delete (a name): 0, PR_E_OBJECT or PR_E_OBJ_TYPE. The copies copy
 * the source onto the target (a screen, a box, a tab card, a tab deck, a grid
 * or a field that is to join a copied selection group) and answer the copy's
 * id (sm_obj_copy too answers an id of sm_prop_id's kind) or a PR_E_ code. */
int sm_obj_delete_id(ObjectId id);
int sm_obj_delete(const char* name);
ObjectId sm_obj_copy_id(ObjectId target, ObjectId source);
ObjectId sm_obj_copy(const char* target, const char* source);

/* Sorting the occurrences of a field, with every other field of its
 * synchronised group reordered the same way; per-occurrence properties
 * (control_string, active, selected, required, select_on_entry, must_fill,
 * input_protection, focus_protection, clearing_protect, no_validation,
 * autotab, attrib) travel with their rows. The field's sort_order chooses the
 * comparison (PV_DATE_TIME, PV_LEXICOGRAPHIC, PV_NUMERIC, or PV_CUSTOM with
 * the function named by sort_order_func, called as "name(text1, text2)" and
 * answering below, equal to or above 0). direction: 1 ascending, 0
 * descending. 0, or a PR_E_ code: -1 for no known sort order, PR_E_MALLOC,
 * -5 when the current field fails validation first, PR_E_SORT_FUNC when the
 * sort function failed (the field is left as it was), PR_E_NO_SORT_FUNC,
 * PR_E_DATA_FORMAT for a date or numeric sort without the field's date-time
 * or amount format. Errors other than PR_E_SORT_FUNC are shown as quiet
 * messages.
 * sm_obj_sort_auto sorts a grid column by its sort arrow: descending when the
 * arrow shows ascending, else ascending; on success the arrow shows the
 * direction used and the arrows of the group's other columns are hidden. */
int sm_obj_sort(ObjectId field, int direction);
int sm_obj_sort_auto(ObjectId field);

/* Lists of the children of an object (the objects of a screen, the members
 * of a group, the widgets of a card, box, grid, table view or synchronised
 * group, the cards of a deck), handed out as an id of their own.
 * sm_list_objects_next answers the next child's id, and -1 at the end, which
 * also ends the list; sm_list_objects_count the ids not yet handed out.
 * PR_E_OBJID for an unknown object or list. */
ObjectId sm_list_objects_start(ObjectId parent);
ObjectId sm_list_objects_next(ObjectId list);
int sm_list_objects_end(ObjectId list);
int sm_list_objects_count(ObjectId list);

#ifdef __cplusplus
}
#endif

#endif
