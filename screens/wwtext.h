// Word-wrapped text access on an item reference: the workers behind the
// sm_gwrap, sm_pwrap and sm_ww_ families of include/sm_wrap.h.
//
// Every worker refuses an item that is not a field item (kinds 0 to 2) or
// whose input byte lacks the word-wrap flag. An offset of -1 means the start
// of the reference's occurrence line. One thread.
#pragma once

struct ItemRef;

// Characters read into buffer (terminated); 0 for a refused item or size 0.
int fld_ww_read(ItemRef* ref, char* buffer, int size, int offset);
// Total length of the text; -1 for a refused item.
int fld_ww_length(ItemRef* ref);
// Writes count characters over the text at the offset; what would lie beyond
// the field's maximum number of lines is cut off. Characters written; 0 for a
// refused item or count 0.
int fld_ww_write(ItemRef* ref, const char* text, int count, int offset);
// Clears the field when the reference is at occurrence 0 or 1, then writes the
// text without its trailing blanks from the start of the reference's
// occurrence line. Characters written.
int fld_ref_pwrap(ItemRef* ref, const char* text);
