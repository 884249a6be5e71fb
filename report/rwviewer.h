// The report viewer: the pages of a report metafile on the screen "dodiva"
// of the report writer's library, with the menu script "dodivamn".
//
// The viewer keeps one open metafile with its page range and the page on
// show. It does not paint pages itself: a drawing hook turns the records of
// one page into display texts and boxes of the viewer screen. In a terminal
// that is the character drawing (rwviewdraw.cpp), which places everything in
// character cells; the viewer's start-up installs it.
//
// The keys of the viewer screen are control strings of "dodiva": APP3 and
// CLWIN redraw, PgDn (SPGU) and PgUp (SPGD) turn pages, the arrows scroll a
// page taller than the window and go on at the next or previous page. While
// the viewer screen is current those keys are routed back to the executive so
// that their control strings run.
//
// One thread.
#pragma once

struct MetafileReader;
struct RwRunRequest;

// The drawing hook: (operation, reader, address of the drawing state).
// Operations: 0 begin (makes the state), 1 draw the reader's current page,
// 2 end (frees the state), 3 play the rest of the file, 4 actual size,
// 5 zoom full, 6 whether zoom full is set.
using RwViewDrawHook = int (*)(int op, MetafileReader* reader, void** state);
enum RwViewDrawOp {
    RW_DRAW_BEGIN = 0,
    RW_DRAW_PAGE = 1,
    RW_DRAW_END = 2,
    RW_DRAW_REST = 3,
    RW_DRAW_ACTUAL = 4,
    RW_DRAW_ZOOM_FULL = 5,
    RW_DRAW_IS_FULL = 6,
};
// Sets the drawing hook (null: none); the previous one.
RwViewDrawHook rw_view_draw_hook_set(RwViewDrawHook hook);
RwViewDrawHook rw_view_draw_hook();
// The character drawing: draws on the current screen (the viewer's).
int rw_view_char_draw(int op, MetafileReader* reader, void** state);

// Zoom modes (the commands of the same numbers).
constexpr int RW_ZOOM_ACTUAL = 12;
constexpr int RW_ZOOM_FULL = 13;

// Start-up: loads "dodivamn", installs the character drawing, takes the
// zoom items off the menu and installs the viewer's functions.
void viewer_init();
// Shut-down: unloads "dodivamn".
void viewer_shutdown();
// Shows a metafile: a non-empty name opens it (an empty one closes the open
// file); a request narrows the pages to its from and to page. Mode 0 opens the
// viewer window, 1 keeps the name as the temporary file the viewer deletes
// when it closes it, 2 does neither.
void viewer_show(const RwRunRequest* request, const char* name, int mode);
void viewer_open_file(const char* name, int mode);
// The open metafile, or null.
MetafileReader* viewer_reader();
// The first and last page of the viewer's document.
int viewer_first_page();
int viewer_last_page();
// A step of the preview while a report runs: 1 after an item, 2 after a page,
// 3 when the file is closed. Nonzero when the viewer was closed (the run
// then stops).
int viewer_preview_step(int step);
// The title of the report being previewed (copied), told before the last
// step when the run wrote no page: the viewer of an empty report carries it
// in place of the title of the window below.
void viewer_preview_title(const char* title);
// Runs an operation of the drawing hook on the viewer's reader and drawing
// state; 0 without a hook.
int viewer_draw(int op);
// The zoom mode (12 actual size, 13 zoom full).
int viewer_zoom_mode();
// While the viewer is open: the message line it shows again when it closes,
// in place of the one it found when it opened (a caller's passing "please
// wait" text, say). Nothing while it is closed.
void viewer_message_after(const char* text, int attribute);

// Functions of the viewer screen and its menu.
extern "C" int sm_rw_view_menu(const char* command);
extern "C" int sm_rw_view_update(void);
extern "C" int sm_rw_view_screen_func(const char* screen, int flags);
extern "C" int sm_rw_view_resize_func(int a, int b, int c, int d);
extern "C" int toolbar_config(void);
