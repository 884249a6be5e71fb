// Stand-ins for services that Zel file input and output and sm_shell use, whose
// owners are not part of the tree yet.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owner replaces it (and removes it from
// here) when it is built.
#pragma once

#include "sm_msg.h"
// sm_leave and sm_return live with the start-up.
#include "sm_exec.h"

extern "C" {

// Word-wrapped fields: reads at most size - 1 characters of the field's text
// from the character offset (negative: the start), NUL-terminated, and returns
// the count. No word-wrap store exists yet: the empty text, 0.
int sm_n_ww_read(const char* name, char* buffer, int size, int offset);
// Writes the whole text at the character offset and returns the number of
// characters written. No word-wrap store exists yet: 0.
int sm_n_ww_write(const char* name, const char* text, int offset);

}
