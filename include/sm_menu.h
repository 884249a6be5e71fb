/* Menus for applications: menu scripts, menus and items, and the menus
 * installed as menu bars and pop-up menus.
 *
 * A menu script holds menus; a menu holds items. Scripts are loaded from
 * files or library members, or built at run time, at one of three locations
 * (the application, the current screen, the current field), and menus of
 * loaded scripts are installed in scopes from which the menu bar, the pop-up
 * menus and the toolbar are taken. Every function reaches the menu manager
 * through its single hook; when no menu manager is installed the functions
 * that return an error code answer MNERR_NOT_SUPPORTED, the integer getters -1
 * and the string getters null.
 *
 * Items are addressed by their number, counted from 0 in the menu's order, or
 * (the sm_n_ variants) by their name. Names compare exactly. The result of
 * every function is kept for sm_menu_bar_error. */
#ifndef SM_MENU_H
#define SM_MENU_H

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes: the result of every menu function. */
enum {
    MNERR_OK = 0,
    MNERR_SCRIPT = -1,        /* no such script, or its file cannot be opened */
    MNERR_EMPTY_SCOPE = -2,
    MNERR_NOT_SUPPORTED = -3, /* no menu manager, or a scope the operation refuses */
    MNERR_MENU = -4,          /* no such menu */
    MNERR_ITEM = -5,          /* no such item */
    MNERR_DATA = -6,          /* bad argument, wrong property, duplicate name, damaged script */
    MNERR_MALLOC = -7,
    MNERR_NULL = -8,          /* a string property has no value, or nothing to push */
    MNERR_READ_ONLY = -9,
    MNERR_LOCATION = -10      /* bad location, or no current screen or field for it */
};

/* Locations at which scripts are loaded; searched field, screen, application. */
enum {
    MNL_APPLIC = 1,
    MNL_SCREEN = 2,
    MNL_FIELD = 4,
    MNL_ANY = 7
};

/* Scopes in which menus are installed. */
enum {
    MNS_APPLIC = 0,       /* application menu bar */
    MNS_SCREEN = 1,       /* menu bar of the current screen */
    MNS_SYSTEM = 2,       /* system menu bar */
    MNS_FIELD = 3,        /* pop-up menu of the current field */
    MNS_OVERRIDE = 4,     /* menu bar that overrides all others; entries stack */
    MNS_SCRN_POPUP = 5,   /* pop-up menu of the current screen */
    MNS_SCOPES = 6
};

/* Menu properties. */
enum {
    MN_NAME = 101,        /* s, read-only */
    MN_TITLE = 102,       /* s */
    MN_TEAR = 103,        /* i, flag */
    MN_EXTERNAL = 104,    /* i, flag: found only through its own script name */
    MN_NUM_ITEMS = 105,   /* i, read-only */
    MN_ENTRY_FNC = 111,   /* s */
    MN_EXIT_FNC = 112     /* s */
};

/* Item properties. Those marked "menu default" also exist on menus, where
 * they hold the value that new items of the menu take. */
enum {
    MNI_NAME = 201,          /* s */
    MNI_LABEL = 202,         /* s */
    MNI_CONTROL = 203,       /* s: control string */
    MNI_ACCEL = 204,         /* i: accelerator key code */
    MNI_SHOW_ACCEL = 205,    /* i, flag, menu default */
    MNI_SEP_STYLE = 206,     /* i: SEP_ value, menu default */
    MNI_SUBMENU = 207,       /* s: submenu name */
    MNI_INDICATOR = 208,     /* i, flag, menu default */
    MNI_ACTIVE = 209,        /* i, flag, menu default */
    MNI_STAT_TEXT = 210,     /* s: status text */
    MNI_HELP_TAG = 211,      /* s, also on menus */
    MNI_HELP_SCREEN = 211,
    MNI_IXO_HELP = 211,
    MNI_IS_HELP = 212,       /* i, flag */
    MNI_MEMO = 213,          /* s */
    MNI_TM_CLASS = 214,      /* s: transaction class */
    MNI_MNEMONIC = 215,      /* i: index of the mnemonic in the label, -1 none */
    MNI_TYPE = 216,          /* i, read-only */
    MNI_ACCEL_ACTIVE = 217,  /* i, flag, menu default */
    MNI_RIGHT_2_LEFT = 218,  /* i, flag, menu default */
    MNI_DISPLAY_ON = 219,    /* i: DISPLAY_ value */
    MNI_ORDER = 220,         /* i: toolbar order, default 100 */
    MNI_ACT_PIXMAP = 221,    /* s */
    MNI_INACT_PIXMAP = 222,  /* s */
    MNI_ARM_PIXMAP = 223,    /* s */
    MNI_TOOL_TIP = 224,      /* s */
    MNI_EXT_HELP_TAG = 225,  /* s, also on menus */
    MNI_HOT_PIXMAP = 226,    /* s */
    MNI_BUTTON_LABEL = 227,  /* s */
    MNI_TOOLBAR_NAME = 228   /* s */
};

/* Item types; only these can be created. MT_EDIT_SPECIAL items (read from
 * scripts) take no property at all. */
enum {
    MI_SEPARATOR = 1,
    MI_SUBMENU = 2,
    MI_ACTION_BTTN = 3,
    MI_TOGGLE_BTTN = 4,
    MT_WINDOWS_OPT = 11,
    MT_WINDOWS_LIST = 12,
    MT_EDIT_CUT = 21,
    MT_EDIT_DELETE = 22,
    MT_EDIT_PASTE = 23,
    MT_EDIT_SELECT = 24,
    MT_EDIT_COPY = 25,
    MT_EDIT_CLEAR = 26,
    MT_EDIT_SPECIAL = 27
};

/* Values of MNI_SEP_STYLE: a type, optionally plus SEP_MENUBREAK. */
enum {
    SEP_SINGLE = 0,
    SEP_DOUBLE = 1,
    SEP_NOLINE = 2,
    SEP_SINGLE_DASHED = 3,
    SEP_DOUBLE_DASHED = 4,
    SEP_ETCHEDIN = 5,
    SEP_ETCHEDOUT = 6,
    SEP_ETCHEDIN_DASHED = 7,
    SEP_ETCHEDOUT_DASHED = 8,
    SEP_TYPE_MASK = 15,
    SEP_MENUBREAK = 16
};

/* Values of MNI_DISPLAY_ON. */
enum {
    DISPLAY_MENU = 0,
    DISPLAY_NEITHER = 0x4000,
    DISPLAY_BOTH = 0x8000,
    DISPLAY_TOOL = 0xC000
};

/* ---- Scripts ---- */

/* Loads the menu script of that file or library-member name at a location,
 * replacing a script of the same name loaded there before (only when the new
 * one was read). MNERR_SCRIPT when it cannot be opened, MNERR_DATA when it
 * cannot be read. */
int sm_mnscript_load(int location, const char* file);
/* Unloads the named script of a location, or with a null name every script
 * there; unloading them all ends with MNERR_SCRIPT once none is left. */
int sm_mnscript_unload(int location, const char* name);

/* ---- Menus ---- */

/* Creates an empty menu at the end of a script, creating the script when the
 * location has none of that name. */
int sm_menu_create(int location, const char* script, const char* menu);
/* Changes a menu property: int_value for integer and flag properties (flags
 * take 0 or 1), str_value for string properties (null clears). */
int sm_menu_change(int location, const char* script, const char* menu, int property, int int_value,
                   const char* str_value);
/* An integer property, or -1 (the reason then from sm_menu_bar_error). */
int sm_menu_get_int(int location, const char* script, const char* menu, int property);
/* A string property in a static buffer that the next string getter
 * overwrites (texts longer than 1023 characters are cut), or null. */
char* sm_menu_get_str(int location, const char* script, const char* menu, int property);
int sm_menu_delete(int location, const char* script, const char* menu);

/* ---- Items ---- */

/* Creates an item of a type before item number before_number (a number with
 * no item appends) or before the named item (a null or unknown name appends). */
int sm_mnitem_create(int location, const char* script, const char* menu, int before_number, int type,
                     const char* name);
int sm_n_mnitem_create(int location, const char* script, const char* menu, const char* before_name, int type,
                       const char* name);
int sm_mnitem_change(int location, const char* script, const char* menu, int number, int property,
                     int int_value, const char* str_value);
int sm_n_mnitem_change(int location, const char* script, const char* menu, const char* item, int property,
                       int int_value, const char* str_value);
/* The same for one scope and one kind of value: the _i_ forms pass a null
 * string value, the _s_ forms an integer value of 0. The plain forms name the
 * item by number, the sm_n_ forms by name. The menu manager's result. */
int sm_mnitem_change_i_app(const char* script, const char* menu, int number, int property, int value);
int sm_mnitem_change_s_app(const char* script, const char* menu, int number, int property, const char* value);
int sm_mnitem_change_i_screen(const char* script, const char* menu, int number, int property, int value);
int sm_mnitem_change_s_screen(const char* script, const char* menu, int number, int property, const char* value);
int sm_mnitem_change_i_field(const char* script, const char* menu, int number, int property, int value);
int sm_mnitem_change_s_field(const char* script, const char* menu, int number, int property, const char* value);
int sm_mnitem_change_i_any(const char* script, const char* menu, int number, int property, int value);
int sm_mnitem_change_s_any(const char* script, const char* menu, int number, int property, const char* value);
int sm_n_mnitem_change_i_app(const char* script, const char* menu, const char* item, int property, int value);
int sm_n_mnitem_change_s_app(const char* script, const char* menu, const char* item, int property, const char* value);
int sm_n_mnitem_change_i_screen(const char* script, const char* menu, const char* item, int property, int value);
int sm_n_mnitem_change_s_screen(const char* script, const char* menu, const char* item, int property,
                                const char* value);
int sm_n_mnitem_change_i_field(const char* script, const char* menu, const char* item, int property, int value);
int sm_n_mnitem_change_s_field(const char* script, const char* menu, const char* item, int property,
                               const char* value);
int sm_n_mnitem_change_i_any(const char* script, const char* menu, const char* item, int property, int value);
int sm_n_mnitem_change_s_any(const char* script, const char* menu, const char* item, int property, const char* value);
int sm_mnitem_get_int(int location, const char* script, const char* menu, int number, int property);
int sm_n_mnitem_get_int(int location, const char* script, const char* menu, const char* item, int property);
/* As sm_menu_get_str, sharing its buffer. */
char* sm_mnitem_get_str(int location, const char* script, const char* menu, int number, int property);
char* sm_n_mnitem_get_str(int location, const char* script, const char* menu, const char* item, int property);
int sm_mnitem_delete(int location, const char* script, const char* menu, int number);
int sm_n_mnitem_delete(int location, const char* script, const char* menu, const char* item);

/* ---- Installed menus ---- */

/* Installs a menu in a scope, looking for its script at the locations of
 * location_mask that the scope allows. */
int sm_menu_install(int scope, int location_mask, const char* script, const char* menu);
/* Removes the top entry of a scope. */
int sm_menu_remove(int scope);
/* The script name of the scope's top installed menu (null when it was
 * installed without one); null with the last error MNERR_DATA for a scope
 * outside 0-5 or an empty one. The text belongs to the menu manager. */
char* sm_inst_script(int scope);
/* Asks for the pop-up menu at the cursor: 0, or -3 without a menu manager or
 * a current screen. */
int sm_popup_at_cur(void);
/* The result of the last menu function. */
int sm_menu_bar_error(void);

#ifdef __cplusplus
}
#endif

#endif
