/* The character-cell display: flushing it, the cursor, the bell, viewports,
 * and the inquiry functions that read (and partly set) the screen manager's
 * global integers and strings, the geometry of the current screen, field
 * elements, selection groups and the last mouse event, each by a code.
 *
 * Nothing is drawn when a field or window changes: the change is recorded and
 * the display is brought up to date by sm_flush, or before the program waits
 * for a key. Strings that these functions return belong to the runtime (most
 * are rotating temporary buffers of 256 bytes); callers copy what they keep. */
#ifndef SM_DISPLAY_H
#define SM_DISPLAY_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Display attributes ---- */

enum {
    BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5, YELLOW = 6, WHITE = 7,
    BLANK = 0x08,       /* not displayed */
    REVERSE = 0x10,
    UNDERLN = 0x20,
    BLINK = 0x40,
    HILIGHT = 0x80,
    B_BLACK = 0x000, B_BLUE = 0x100, B_GREEN = 0x200, B_CYAN = 0x300, B_RED = 0x400,
    B_MAGENTA = 0x500, B_YELLOW = 0x600, B_WHITE = 0x700,
    B_COLOR = 0x700,    /* the background colour bits */
    STANDOUT = 0x800,
    DIM = 0x1000,
    B_INHERITED = 0x4000, /* the background comes from the enclosing box or the screen */
    B_HILIGHT = 0x8000,
    B_BACKATT = 0xC700  /* the background part of an attribute */
};

/* Values of the EMPHASIS option. */
enum { DROPSHADOW = 2 };

/* ---- Inquiry codes ---- */

/* Settable integers (sm_inquire and sm_iset). */
enum {
    I_NODISP = 0, I_NOMSG = 1, I_INSMODE = 2, I_LMASK = 3, I_AMASK = 4, I_LFLAGS = 5, I_AFLAGS = 6,
    I_TOUCH = 7, I_INXFORM = 8, I_NOWSEL = 9, I_UCRSR = 10, I_ADDMODE = 11
};
/* Further integers of sm_inquire. */
enum {
    I_NLINES = 16384, I_NCOLMS = 16385, I_NUMFLDS = 16386, I_INHELP = 16387, I_FLDNO = 16388,
    I_MXLINES = 16389, I_MXCOLMS = 16390, I_BSNESS = 16391, I_INERROR = 16393, I_INZOOM = 16394
};
/* The current screen's values (sm_inquire). */
enum {
    SC_VFLINE = 16640, SC_VFCOLM = 16641, SC_VNLINE = 16642, SC_VNCOLM = 16643, SC_VOLINE = 16644,
    SC_VOCOLM = 16645, SC_NLINE = 16646, SC_NCOLM = 16647, SC_CLINE = 16648, SC_CCOLM = 16649,
    SC_NFLDS = 16650, SC_NGRPS = 16651, SC_BKATTR = 16652, SC_BDCHAR = 16653, SC_BDATTR = 16654,
    SC_AFLDNO = 16655, SC_AFLDOCC = 16656, SC_AFLDMDT = 16657, SC_AGRPMDT = 16658, SC_ELINE = 16659,
    SC_ECOLM = 16660
};
/* Field element codes (sm_finquire and its variants). */
enum {
    FD_LINE = 16384, FD_COLM = 16385, FD_ATTR = 16386, FD_LENG = 16387, FD_ASIZE = 16388, FD_ELT = 16389,
    FD_SHLENG = 16390, FD_SHINCR = 16391, FD_SHOFS = 16392, FD_SCINCR = 16393, FD_SCFLAG = 16394,
    FD_SCATTR = 16395, FD_FELT = 16396, FD_LUID = 16397, FD_HOFF = 16398, FD_VOFF = 16399,
    FD_ELINE = 16400, FD_ECOLM = 16401, FD_SCOCC = 16402, FD_WIDGET = 16403, FD_TLENG = 16404,
    FD_TASIZE = 16405
};
/* Selection group codes (sm_gp_inquire). */
enum { GP_FLAGS = 16384, GP_NOCCS = 16385 };
/* String codes (sm_pinquire and sm_pset); codes 0 to 81 are the video
 * file's strings, 768 to 827 the current screen's text attributes. */
enum {
    P_YES = 256, P_NO = 257, P_DECIMAL = 258, SP_USERDATA = 512, SP_NAME = 513, SP_STATLINE = 514,
    SP_STATATTR = 515, SP_ATTRIBUTE_FIRST = 768, SP_ATTRIBUTE_LAST = 827,
    P_TERM = 16384, P_KV = 16386, P_DICNAME = 16387, P_VERNO = 16391
};
/* Mouse codes (sm_ms_inquire). */
enum {
    MOUSE_INFO = 100, MOUSE_LINE = 101, MOUSE_COLM = 102, MOUSE_SHIFT = 103, MOUSE_BUTTONS = 104,
    MOUSE_FIELD = 105, MOUSE_FIELD_POS = 106, MOUSE_FORM_LINE = 107, MOUSE_FORM_COLM = 108
};

/* ---- Flushing, cursor and bell ---- */

/* Brings the display up to date: pending window clears, the dirty display
 * lines, a pending bell, the cursor position and its visibility. */
void sm_flush(void);
/* The last display line, a pending bell and the terminal output only. */
void sm_m_flush(void);
/* Clears the display and draws everything again (the REFR key). 0. */
int sm_rescreen(void);
/* Changes the character display's size to lines x columns (each 1-254),
 * fits every window's viewport to it and draws the display again. 0, or -1
 * for a size out of range (nothing changes). */
int sm_resize(int lines, int columns);
/* Fits the current screen to its data: arrays lose their on-screen elements
 * past the last occurrence holding data, grids shrink to their filled rows and
 * their cells' widths (empty grids go), and the screen lines and columns this
 * leaves empty are removed. The result of the presentation layer's size
 * notification when one is installed, else 0; -1 without a current screen. */
int sm_shrink_to_fit(void);
/* Sounds the bell (nothing when the video file's bell entry is empty). */
void sm_bel(void);
/* Shows or hides the cursor on the current screen. */
void sm_c_on(void);
void sm_c_off(void);
/* The display of the cursor's row and column at the right end of the status
 * line (enabled by the video file's cursor-position entry): on 1, off 0. On:
 * 1 when it was switched on, 0 when the video file does not enable it; off:
 * the result of putting back the timeout function it replaced. */
int sm_c_vis(int on);
/* Ends the application at once: the screen manager is shut down, message
 * SM_CANCEL goes to the error output and the process exits with code 0. */
void sm_cancel(int ignored);
/* Paints a rectangle of the current screen's background (line, column,
 * height, width) in a display attribute: 0, 1 when it was cut at the screen's
 * edge, -1 for a bad origin or no current screen. */
int sm_bkrect(int line, int column, int height, int width, int attribute);
/* Clears the unprotected fields of the current screen (radio buttons, check
 * boxes, toggle buttons, option menus and list boxes stay) and its selection
 * groups. 0, or -1 without a current screen. */
int sm_cl_unprot(void);

/* ---- Viewports ---- */

/* Shows the current screen through a viewport of lines x columns at a display
 * position, its first visible screen line and column given. Values out of
 * range are clamped: lines and columns below 1 mean the whole screen, 1 and 2
 * lines become 3, 1 to 5 columns become 6. */
void sm_viewport(int line, int column, int lines, int columns, int first_line, int first_column);

/* ---- Inquiry ---- */

/* An integer by code; -1 for codes not listed. */
int sm_inquire(int code);
/* Sets integer code 0..11 and returns its previous value; -1 for other codes.
 * I_INSMODE and I_ADDMODE change only when the value flips their bit 0. */
int sm_iset(int code, int value);
/* A string by code; null for codes not listed. */
char* sm_pinquire(int code);
/* Sets a string by code and returns what sm_pinquire gave for it before. */
char* sm_pset(int code, const char* text);
/* The name of field number n of the current screen; "" when it has none. */
char* sm_name(int field_number);
/* Properties of a field element or occurrence by code; -1 when none applies. */
int sm_finquire(int field_number, int code);
int sm_n_finquire(const char* name, int code);
int sm_e_finquire(const char* name, int element, int code);
int sm_i_finquire(const char* name, int occurrence, int code);
int sm_o_finquire(int field_number, int occurrence, int code);
/* Changes a field element or occurrence of the current screen by code
 * (FD_LINE .. FD_TASIZE): its place, length, element count, shifting,
 * scrolling, spacing, scale end, widget type or display attribute. 0, or -1
 * when the code does not apply to the item, the value is refused or the change
 * fails (out of memory, or the field would leave the screen). */
int sm_fset(int field_number, int code, int value);
int sm_n_fset(const char* name, int code, int value);
int sm_e_fset(const char* name, int element, int code, int value);
int sm_i_fset(const char* name, int occurrence, int code, int value);
int sm_o_fset(int field_number, int occurrence, int code, int value);
/* A selection group's flag word or occurrence count; -1 when the current
 * screen has no such group. */
int sm_gp_inquire(const char* group_name, int code);
/* The last mouse event: its position, buttons and shift state, the field and
 * screen under the mouse, and its time. */
int sm_ms_inquire(int code);
char* sm_mus_form(void);
double sm_mus_time(void);
/* Installs the mouse hook and starts the configured mouse driver: 0, -1 when
 * no driver matches, or the driver's start failure. */
int sm_mouse_init(void);
/* Pixels per line and per column of the mouse position; -1 when either is not
 * positive. */
int sm_mouse_divisors(int line_pixels, int column_pixels);
/* Switches context-help mode on: the next click on a field opens its help. */
int sm_set_help(void);

#ifdef __cplusplus
}
#endif

#endif
