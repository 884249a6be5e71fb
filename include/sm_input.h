/* The input loop, field validation and cursor movement between fields.
 *
 * sm_input reads keys for the current screen until one is to be returned to
 * the caller. Between keys it runs the entry and exit processing that makes
 * the screen's entered field, group, grid, grid row and tab card follow the
 * cursor, calling the entry, exit and validation functions of fields. Field
 * and screen validation can also be asked for directly (sm_fval family,
 * sm_s_val, sm_validate). The cursor is put on fields by number, name and
 * occurrence (sm_gofield family), on the first, last or previous enterable
 * field (sm_home, sm_last, sm_backtab).
 *
 * TAB, NL and positioning inside a field (sm_tab, sm_nl, sm_off_gofield) are
 * declared with the checks in sm_checks.h. */
#ifndef SM_INPUT_H
#define SM_INPUT_H

#include "sm_screen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Modes of sm_input and sm_mnutogl. IN_FORM_CHANGE and IN_FORM_GONE tie
 * sm_input to the window current at the call: with IN_FORM_CHANGE it returns
 * FORM_GONE (4100) as soon as another window becomes current, with
 * IN_FORM_GONE only when that window is closed. */
enum {
    IN_AUTO = 0,  /* sm_mnutogl: only ask */
    IN_MENU = 1,  /* menu mode */
    IN_DATA = 2,  /* data-entry mode */
    IN_TOGL = 3,  /* toggle the mode */
    IN_FORM_CHANGE = 0x4000,
    IN_FORM_GONE = 0x8000,
    IN_FORM_MASK = 0xC000
};

/* Context codes handed to field functions: the kind of move in the low three
 * bits, or-ed with K_ENTRY for entry functions and K_EXIT for exit functions,
 * and with the occurrence's validated (0x20) and modified (0x40) bits.
 * K_EXPOSE marks entry and exit because a window opened above or closed. */
enum {
    K_NORMAL = 0,
    K_BACKTAB = 1,
    K_ARROW = 2,
    K_SVAL = 3,
    K_USER = 4,
    K_OTHER = 5,
    K_INSDEL = 6,
    K_KEYS = 7,
    K_EXIT = 0x10,
    K_ENTRY = 0x80,
    K_EXPOSE = 0x100
};

/* Values of the options that cursor movement reads: XMIT_LAST (72) bits,
 * IN_WRAP (4), IN_VARROW (8) and IN_HARROW (9), IN_RESET (5). */
enum {
    XMIT_DISABLE = 0, XMIT_NL = 1, XMIT_TAB = 2, XMIT_NL_TAB = 3,
    OK_NOWRAP = 0, OK_WRAP = 1,
    OK_FREE = 0, OK_RESTRICT = 1, OK_COLM = 2, OK_SWATH = 3, OK_NXTLINE = 4, OK_NXTFLD = 5,
    OK_TAB = 6, OK_TABNXT = 7, OK_SKIPTB = 8, OK_SKIPTBNXT = 9,
    OK_NORESET = 0, OK_RESET = 1, OK_TO_END = 2
};

/* ---- The input loop ---- */

/* Reads and processes keys on the current screen until a key is to be
 * returned, and returns it. FORM_GONE (4100) when entry processing fails or,
 * under IN_FORM_MASK, the form changed; -1 for a mode that is not valid
 * (nothing is read then). */
int sm_input(int mode);
/* Switches the current screen between menu mode and data-entry mode (IN_MENU,
 * IN_DATA, IN_TOGL; IN_AUTO only asks). The mode before the call: 1 menu, 2
 * data entry; -1 for another argument or without a current screen. */
int sm_mnutogl(int mode);

/* ---- Help screens and item selection ---- */

/* Opens a screen as a help screen over the current one, without a calling
 * field, and runs it. 0 when it ran (also when the calling window was closed
 * meanwhile), -1 when help is nested too deep or the screen does not open. */
int sm_hlp_by_name(const char* name);
/* Adds pairs of references "source target" (separated by blanks or commas; a
 * comma inside brackets does not separate) to the transfer list of the help
 * level open now: on a choice each source of the help screen is read and put
 * into its target on the calling screen. 0; -2 when brackets do not balance or
 * a reference is longer than 63 characters (the list is then emptied). */
int sm_transfer_s(const char* pairs);

/* ---- Cursor movement ---- */

/* Puts the cursor at the start of field field_number (1 .. element count) of
 * the current screen. 0, or -1 without a screen or for a bad number. */
int sm_gofield(int field_number);
/* The same on an occurrence of the field (0: sm_gofield). -1 for a bad field
 * number or an occurrence no element shows. */
int sm_o_gofield(int field_number, int occurrence);
int sm_n_gofield(const char* name);
int sm_e_gofield(const char* name, int element);
/* By name and occurrence; a selection group's name goes to the field and
 * occurrence of the group's item. -1 when the name is not on the current
 * screen. */
int sm_i_gofield(const char* name, int occurrence);
/* The cursor goes to the last field that can take it. 0, or -1 when none can. */
int sm_last(void);
/* The cursor goes back to the start of the field, or to the previous field
 * that can take it, as the BACK key does. 0, or -1 when none can. */
int sm_backtab(void);
/* The cursor goes to the first field that can take it; the field number, or 0
 * (cursor at the top left, no current field) when none can. */
int sm_home(void);

/* ---- Validation ---- */

/* Validates the occurrence of a field as leaving it would, context K_USER.
 * 0 valid, -1 not valid (the message is shown and the cursor put on the
 * occurrence), -2 for a field number outside the screen or a negative
 * occurrence. sm_fval and the name forms validate the occurrence the element
 * shows; sm_i_fval the occurrence given. */
int sm_fval(int field_number);
int sm_o_fval(int field_number, int occurrence);
int sm_n_fval(const char* name);
int sm_e_fval(const char* name, int element);
int sm_i_fval(const char* name, int occurrence);
/* Validates the whole current screen, stopping at the first field that fails.
 * 0, or -1. */
int sm_s_val(void);
/* Validates one object of the current screen: the screen, a field, a
 * selection group, a grid or a tab deck. 0, -1 when not valid, -2 when there
 * is no such object on the current screen or it cannot be validated. A field
 * name may carry an element subscript, "name[3]". */
int sm_validate(ObjectId object);
int sm_n_validate(const char* name);

/* ---- Option menus ---- */

/* The object id of the option menu or combo box whose item list is being read
 * from a screen, so that that screen's functions can tell for which field they
 * run; 0 while no list is being read. */
int sm_optmnu_id(void);

#ifdef __cplusplus
}
#endif

#endif
