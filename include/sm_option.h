/* Behaviour options: 92 integers, numbers 0 to 91, read and set with sm_option. */
#ifndef SM_OPTION_H
#define SM_OPTION_H

#ifdef __cplusplus
extern "C" {
#endif

/* Option numbers. Options without a name are reached by number. */
enum {
    IN_WRAP = 4, IN_RESET = 5, IN_ENDCHAR = 6, IN_VALID = 7, IN_VARROW = 8,
    IN_HARROW = 9, IN_MNUFOLD = 11, IN_SUBMENU = 13,
    ER_ACK_KEY = 14, ER_KEYUSE = 15, ER_SP_WIND = 16, EMSGATT = 17, QUIETATT = 18,
    STEXTATT = 19, QMSGATT = 24, DW_OPTIONS = 25, FCASE = 26, ZM_SH_OPTIONS = 27,
    ZM_SC_OPTIONS = 28, IND_OPTIONS = 29, IND_PLACEMENT = 30, SB_OPTIONS = 31,
    SMSGBKATT = 32, SMSGPOS = 33, ENTEXT_OPTION = 37, EXPHIDE_OPTION = 38,
    ZW_BORDSTYLE = 43, ZW_BORDATT = 44, DA_CENTBREAK = 45, DBI4COMPATIBLE = 46,
    GA_SELMASK = 47, GA_SELATT = 48, GA_CURMASK = 49, GA_CURATT = 50, SK_NUMATT = 51,
    ZM_DISPLAY = 52, EMPHASIS = 53, FE_KEEPATTRS = 54, FE_SETATTRS = 55,
    FE_SWATTRS = 56, AC_KEEPATTRS = 57, AC_SETATTRS = 58, AC_SWATTRS = 59,
    OP_SUBMENU = 60, MB_HBUTDIST = 61, MB_LINES_PROT = 62, MB_SYSTEM = 63,
    MB_BORDSTYLE = 64, MB_BORDATT = 65, MB_DISPATT = 66, MB_FLDATT = 67,
    SCR_KEY_OPT = 68, CHAR_VAL_OPT = 69, AUTO_TOGGLE = 70, WWTAB = 71,
    XMIT_LAST = 72, CLICK_TIME = 73, MOUS_CRSR_MASK = 74, MOUS_CRSR_ATTR = 75,
    MOUS_CRSR_CHAR = 76, MESSAGE_WINDOW = 77, DECIMAL_PLACES = 78,
    TXT_SELECT_MASK = 79, TXT_SELECT_ATTR = 80, IXO5_COMPATIBLE = 81,
    CLOSELAST_OPT = 82, LISTBOX_SELECTION = 83, TOOLBAR_DISPLAY = 84,
    TOOLTIP_DISPLAY = 85, WW_COMPATIBLE = 86, MB_ACCATT = 87, OCTAL_SUPPORT = 88,
    JAVA_USE = 89, CI_BYPASS_CACHE = 90, CI_BYPASS_LIBRARY = 91
};

/* The value of sm_option that only reads. */
enum { OPTION_READ_ONLY = 0xffff };

/* Reads (value 0xffff) or sets behaviour option `option` (0..91) and returns its
 * previous value; -1 for an option number out of range, which changes nothing. */
int sm_option(int option, int value);

#ifdef __cplusplus
}
#endif

#endif
