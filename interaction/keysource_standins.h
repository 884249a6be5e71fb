// Stand-ins for services of modules that are not part of the tree yet, called
// by the key sources and the input timers.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owning module replaces it (and removes it
// from here) when it is built.
#pragma once

struct ScreenRecord;
struct ElementRecord;

// Display: places the cursor and flushes the terminal output before the
// program waits for a key. No cursor is kept yet: the output is flushed.
void dsp_output_cursor();

// Scrolls a screen's viewport so that the cursor is visible. No viewport
// scrolls yet: nothing.
void scr_viewport_follow_cursor(ScreenRecord* screen);

// Redraws the whole display (the REFR key). Nothing is drawn yet: 0.
extern "C" int sm_rescreen(void);

// Local print of the display (the LP key). Nothing is drawn yet: nothing.
void lclprint_screen();

// Status bar: the position of the section of a type, -1 when there is none
// (always, until the status bar exists); and drawing one section again.
int sb_section_of_type(int type);
void sb_section_redraw(int section);

// Sets an element's occurrence to the empty text (field timeouts). Until the
// field access interface exists: the element's text becomes blanks.
void fld_element_clear(ScreenRecord* screen, ElementRecord* element);
