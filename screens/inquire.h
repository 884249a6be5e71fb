// Inquiry functions and global parameters.
//
// Application code and Zel read (and in part set) the screen manager's global
// integers and strings, the geometry of the current screen, the properties of
// a field element and of a selection group, and the state of the last mouse
// event, each by a numeric code (the I_, SC_, FD_, GP_, P_, SP_ and MOUSE_
// constants of sm_display.h and the constant table). Codes not listed give -1
// or null; nothing is shown.
//
// The settable integers (codes 0 to 11) and the further words the other
// modules keep up to date (help, busy, error, zoom, the field and group a
// function runs for) live here; insert and add mode belong to the key sources.
//
// Strings come back in the rotating temporary buffers (screens/bits.h) unless
// the table below says otherwise:
//   P_YES, P_NO             the answer buffers themselves (3 characters)
//   0..81                   the video file's strings as stored
//   SP_USERDATA             the current screen's user-data pointer
//   SP_STATATTR             a 1024-byte copy of the status line's attributes
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;
struct ItemRef;

// The settable integer or kept word of a code: codes 0 to 11 (not I_INSMODE
// and I_ADDMODE, which the key sources keep), I_INHELP, I_BSNESS, I_INERROR,
// I_INZOOM, SC_AFLDNO, SC_AFLDOCC, SC_AFLDMDT, SC_AGRPMDT. Another code gives a
// scratch word that nothing reads.
int& inq_integer(int code);


// A screen's values by SC_ code; -1 for other codes.
int scr_inquire(ScreenRecord* screen, int code);
// A field item's values by FD_ code (the sm_finquire worker).
int fld_ref_inquire(ItemRef* ref, int code);
// A group item's values by GP_ code; -1 for other items.
int grp_ref_inquire(ItemRef* ref, int code);
// Copies at most 255 characters of text into the next temporary buffer; null
// for null.
char* fld_tmp_strcpy(const char* text);
// Whether a key is one of the characters of the yes (no) answer buffer of
// P_YES (P_NO), in either case. Until sm_pset sets a buffer it holds the first
// letter of the SM_YES (SM_NO) message in both cases.
bool inq_yes_answer(int key);
bool inq_no_answer(int key);
