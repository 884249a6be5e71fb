/* Screens for applications: field numbers by name, element and occurrence,
 * saving screens to files and library members, sibling windows, and the
 * object ids through which screens and their widgets are named.
 *
 * Field numbers count from 1 over all elements of the current screen; 0 means
 * "no such field". Object ids are positive integers handed out on request and
 * valid while their object lives; lookups that fail answer PR_E_OBJECT. */
#ifndef SM_SCREEN_H
#define SM_SCREEN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Object ids ---- */

typedef int32_t ObjectId;

enum {
    PR_MAX_OBJID = 2147483642,        /* highest ordinary id */
    PR_SCREEN_OR_LDB = 2147483643,    /* a constant for callers; never an object */
    PR_MAIL_SYSTEM = 2147483644,      /* the mail system */
    PR_CURSCREEN_OR_LDB = 2147483645, /* the current screen, in widget lookups also the active local data blocks */
    PR_CURSCREEN = 2147483646,        /* the current screen */
    PR_APPLICATION = 2147483647       /* the application */
};

/* Error of the id functions: no such object. */
enum { PR_E_OBJECT = -4 };

/* The id of an object named by text ('screen!widget', '#3', "@id(5)"), or
 * PR_E_OBJECT. */
ObjectId sm_prop_id(const char* name);
/* PR_APPLICATION. */
ObjectId sm_prop_id_app(void);
/* The id of an open screen by name ("@current" the current screen); instance
 * 0 the topmost window of that name, 1 the next below, ... */
ObjectId sm_prop_id_screen(const char* name, int instance);
/* The id of a screen by its place on the window stack: 1 the base window, 2
 * the one above it; 0 the top window, -1 the one below it. */
ObjectId sm_prop_id_screen_num(int number);
/* The id of a widget, or of its elements, by name on a screen. */
ObjectId sm_prop_id_widget(ObjectId screen, const char* name);
ObjectId sm_prop_id_element(ObjectId screen, const char* name);
/* The id of the widget holding a field number, or of its elements. */
ObjectId sm_prop_id_widget_num(ObjectId screen, int field_number);
ObjectId sm_prop_id_element_num(ObjectId screen, int field_number);

/* ---- Field numbers ---- */

/* The field number of the first element of the named field; 0 when none. */
int sm_n_fldno(const char* name);
/* The field number of element k of the named field (0: its first element); 0
 * for a negative k, an unknown name or k above its element count. */
int sm_e_fldno(const char* name, int element);
/* sm_o_fldno for the named field's first field number. */
int sm_i_fldno(const char* name, int occurrence);
/* The field number of the element of field n's widget that shows the
 * occurrence (0: its first element); 0 when out of range or not on screen. */
int sm_o_fldno(int field_number, int occurrence);
/* The field number of the first element of the widget field n belongs to; 0
 * when out of range. */
int sm_base_fldno(int field_number);

/* ---- Windows ---- */

/* Non-zero: marks the current screen as a sibling of the window below it
 * (refused on the base form and on a dialog that is not in edit mode); zero
 * clears the mark. */
void sm_sibling(int flag);

/* ---- Saving screens ---- */

/* Writes the screen of an object id to a file, or to a member of an open
 * library. 0, or the number of the message that describes the failure. */
int sm_save_screen(ObjectId screen, const char* file_name);
int sm_l_save_screen(ObjectId screen, int library, const char* member);

#ifdef __cplusplus
}
#endif

#endif
