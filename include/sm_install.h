/* Installed functions: hook slots, function lists and shared libraries.
 *
 * Application code and built-in behaviour meet through sm_install: single hook
 * slots (start-up, reset, key change, error display, help and others) and
 * function lists by kind (field, screen, group, control and prototyped
 * functions, scroll methods, timers, mouse drivers ...). Applications pass
 * arrays of InstalledFunction records; the runtime keeps copies of the records,
 * but not of the names and functions they point to, which the installer keeps
 * alive. */
#ifndef SM_INSTALL_H
#define SM_INSTALL_H

#ifdef __cplusplus
extern "C" {
#endif

/* A function as installed. The function is called with the arguments that its
 * kind defines; it is stored without them and cast back when called. */
typedef int (*sm_ifunc)();

typedef struct InstalledFunction {
    /* The bare name, or for prototyped functions the name followed by one letter
     * per argument in parentheses: s or c a text, i an integer, "f(s,i)". */
    const char* name;
    sm_ifunc function;
    unsigned char state;     /* 0 installed; IS_NOT_INSTALLED in a failed lookup */
    unsigned char flags;     /* IF_ bits */
    unsigned char interval;  /* timer kinds 21 and 23: the interval count */
    unsigned char arg_mask;  /* computed by sm_install from the argument letters */
} InstalledFunction;

/* Kinds of sm_install: hook slots. */
enum {
    IK_STARTUP = 1,           /* called once at the first start-up */
    IK_RESET = 2,             /* called at shut-down after the terminal is restored */
    IK_CHAR_OUTPUT = 3,       /* offered each character written to the terminal */
    IK_CHECK_DIGIT = 4,       /* replaces the built-in check-digit test */
    IK_KEY_CHANGE = 5,        /* replaces or drops every key read */
    IK_INSERT_TOGGLE = 6,     /* told of every insert-mode change */
    IK_KEY_PLAYBACK = 7,      /* the next played-back key, 0 for none */
    IK_KEY_RECORD = 8,        /* told of every key read */
    IK_PLAYBACK_CHECK = 9,    /* asked before the playback function is asked */
    IK_FIELD_EVENT = 10,      /* told of field, group and button events first */
    IK_DEBUGGER = 11,         /* told of the runtime's steps (a debugger) */
    IK_ERROR_DISPLAY = 12,    /* shows error messages instead of the runtime */
    IK_TIMEOUT = 13,          /* called when no key arrived within its timeout */
    IK_STATUS_LINE = 14,      /* shows the status line instead of the runtime */
    IK_DEFAULT_FIELD = 100,   /* field function of fields that name none */
    IK_DEFAULT_SCREEN = 101,  /* screen function of screens that name none */
    IK_DEFAULT_SCROLL = 102,  /* scroll method of arrays that name none */
    IK_DEFAULT_GROUP = 103,   /* group function of groups that name none */
    IK_SECOND_SCROLL = 104,   /* a second scroll-method slot */
    IK_HELP = 105,            /* shows help texts instead of the runtime */
    IK_DEFAULT_WORD_WRAP = 106, /* text driver of word-wrapped fields */
    IK_SUBMENU_OPENED = 31,   /* told each time a submenu window opens */
    IK_REPAINT = 32,          /* told before sm_rescreen clears the display */
    IK_DOUBLE_CLICK = 33      /* asked before a double click on a field acts */
};

/* The shapes of the five observer slots.
 *
 * IK_FIELD_EVENT: int f(int event, void* object, int context), called before
 * the functions of a step; a non-zero answer counts as their answer (a refusal
 * of validation or exit, a taken entry), except that at group entry only a
 * negative answer counts (it refuses the entry, the cursor stays) and at group
 * exit it is called after the functions and its answer is or-ed into theirs.
 * Events: 2 field entry, 3 field exit
 * (the element, the context flags), 4 field validation (the item reference,
 * the context flags), 5 group entry, 6 group exit, 7 group validation (the
 * group, the context flags), 13 a push button pressed (the element, the
 * occurrence): a non-zero answer takes the press and the key returned is 0.
 *
 * IK_DEBUGGER: void f(int event, int detail, const void* data, int value); its
 * answer is not used. Among its events: 6 keys (detail 0 after a key is taken
 * off the push-back stack, value the new depth; 1 before sm_ungetkey pushes a
 * key, data the key's address, value the depth; 2 each key read from a source,
 * value the key), 7 field steps (0 entry, 1 exit, 2 validation with the element;
 * 3 math edit with the field number's address), 8 group steps, 12 grid steps
 * (data the grid, value the row), -3 the DBUG key (detail the push-back depth).
 *
 * IK_SUBMENU_OPENED: int f(int operation), called with 0 after a submenu window
 * opened from a menu item is current; its answer is not used.
 *
 * IK_REPAINT: int f(int operation), called with 4 by sm_rescreen before the
 * whole display is cleared and redrawn; its answer is not used.
 *
 * IK_DOUBLE_CLICK: int f(int operation, void* element), called with 14 and the
 * clicked element when a double click lands on a dynamic label, a text field of
 * type 2 or 3, a list box, a combo box, a widget of type 13 or an ActiveX field,
 * before the field's double-click control string runs. A non-zero answer takes
 * the double click: the control string does not run and the key is dropped; so
 * it is when no screen is current afterwards or the call moved the cursor off
 * the clicked element. */

/* Kinds of sm_install: function lists (15..30; 22, 25, 27 and 28 have no users). */
enum {
    IK_FIELD_FUNCS = 15,
    IK_SCREEN_FUNCS = 16,
    IK_CONTROL_FUNCS = 17,   /* called from control strings beginning with "^" */
    IK_SCROLL_METHODS = 18,
    IK_GROUP_FUNCS = 19,
    IK_PROTO_FUNCS = 20,     /* prototyped, callable from Zel and control strings */
    IK_KEY_TIMERS = 21,      /* timers run while the program waits for a key */
    IK_CLOCK_TIMERS = 23,    /* timers run on elapsed clock time */
    IK_MOUSE_DRIVERS = 24,
    IK_CM_FUNCS = 26,        /* configuration management */
    IK_GRID_FUNCS = 29,
    IK_TAB_CARD_FUNCS = 30
};

/* Bits of InstalledFunction.flags. */
enum {
    IF_BUILTIN = 0x01,          /* a built-in command (a mark only) */
    IF_NO_FORM_CHANGE = 0x02,   /* not called in the no-form-change state */
    IF_RETURNS_TEXT = 0x04,
    IF_PROTOTYPED = 0x08,       /* arguments are evaluated as expressions */
    IF_RETURNS_DOUBLE = 0x10,
    IF_DISCARD_RESULT = 0x20,
    IF_NO_COLON_EXPAND = 0x40,  /* for the next call only */
    IF_REVERSE_ARGS = 0x80
};

/* Values of InstalledFunction.state and arg_mask. */
enum {
    IS_NOT_INSTALLED = 255,     /* a lookup found nothing: run a Zel procedure */
    ARG_MASK_UNREADABLE = 255,  /* the argument letters cannot be read */
    ARG_MASK_RAW_TEXT = 254     /* lookup results only: pass the raw argument text */
};

/* Installs into a hook slot or a function list.
 *
 * Hook slots (kinds 1-14, 31, 32, 100-106): with *count -1 only asks: returns a
 * copy of the installed record or null and sets *count to 1 or 0. Otherwise
 * empties the slot when *count is 0, records is null or the record has neither
 * name nor function, else copies records[0] into the slot; returns a copy of the
 * record installed before (null when there was none) and sets *count to 1 or 0.
 * A null count installs records[0]. The returned copy lives in one static record
 * that the next call overwrites.
 *
 * Function lists (kinds 15-30): with *count -1 returns the list's array and sets
 * *count to its length. With *count n > 0 appends the n records. With *count 0 or
 * a null count removes every record whose flags byte is 0. Afterwards *count is
 * the list's length and the result the list's array, null when it is empty. The
 * array belongs to the runtime and stays valid until the list changes or is next
 * searched (a search may sort it).
 *
 * Any other kind, or a negative count other than -1, returns null and changes
 * nothing. */
InstalledFunction* sm_install(int kind, const InstalledFunction* records, int* count);

/* Loads a shared library by file name and puts it at the front of the list of
 * loaded libraries; a library already loaded under that name is only moved to
 * the front. "name.dll" is looked up as "libname.so", then "name.so", along the
 * library path; "KERNEL32" and "USER32" stand for the running program itself.
 * 0, or -1 with the error kept for sm_slib_error. */
int sm_slib_load(const char* name);

/* The error of the last sm_slib_load that loaded or failed to load: 0 after a
 * success, -1 for a null name or no memory, else the system's error code. */
int sm_slib_error(void);

/* The address of a symbol in the first loaded library (front first) that
 * exports it; null when none does. */
void* sm_slib_proc(const char* symbol);

/* Enters a function of a loaded library into the prototyped list. prototype is
 * the name with its argument letters ("f(s,i)"); it is copied. order 1 passes
 * the arguments as written, 0 in reverse. result_type 0 integer, 1 text,
 * 2 floating point, 3 discarded. 0; -1 when no loaded library exports the name;
 * -2 for a bad argument or no memory; -3 when the list cannot take it. */
int sm_slib_install(const char* prototype, int order, int result_type);

#ifdef __cplusplus
}
#endif

#endif
