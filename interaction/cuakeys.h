// The CUA cursor keys: to the start or end of the text in the current element
// (BOLN, EOLN), to the first or last occurrence of an array holding data (BOFD,
// EOFD), and word by word (LWRD, RWRD), crossing into the neighbouring elements
// and occurrences of an array.
//
// Positions are data columns of the element (the shift offset included); the
// cursor goes there with sm_off_gofield, which shifts the field to show it.
// Each works on the current element of the current screen and does nothing
// without one. One thread.
#pragma once

// BOLN or EOLN: the start or end of the text in the current element. A
// right-justified field's start skips its leading blanks; another field's end
// is just after its last non-blank character; mask literals are passed over.
void cua_line_start_end(int key);
// BOFD or EOFD: the first occurrence, or the last one holding data, of the
// current field (scrolling it into view; field exit runs first when the cursor
// leaves its occurrence), then BOLN or EOLN there.
void cua_field_start_end(int key);
// LWRD or RWRD: the start of the previous or next word, in the element or in
// the array's neighbouring occurrences; the line start or end when none.
void cua_word(int key);
