// Small text utilities: the scanner of "%" tokens in format texts, word-table
// lookup, membership in a character-class bitmap, and the user's name.
#pragma once

#include <cstdint>

// Scans a format text token by token. With a text, starts scanning it; with
// null, goes on after the previous token (one scan at a time: the position is
// kept in this module). Returns a pointer into the text and its length in
// *length:
//   - a character other than "%": that character, length 0 (a literal);
//   - "%%": the second "%", length 0 (a literal percent);
//   - "%", non-letters, a letter: the text after "%" up to and including the
//     letter, with its length.
// Null at the end of the text or when no letter follows a "%".
const char* tok_next(const char* text, int* length);

// The index of the entry of a null-terminated table of words that has exactly
// `length` characters equal to those of `word`; -1 when none has.
int tok_lookup(const char* const* words, const char* word, int length);

// Membership of character c in a class bitmap (byte 0 the first bitmap byte
// index, byte 1 the last, then those bitmap bytes; bit c & 7 of byte c >> 3).
// -1 for a member, else 0. Without allow_specials "-", "]" and "^" are never
// members; a character whose byte lies outside the stored range is none;
// otherwise the bit decides, inverted when negated.
int charclass_test(const uint8_t* bitmap, int c, int negated, int allow_specials);

// The user's name, at most 8 characters, computed at the first call and kept:
// the set-up variable SMUSER, else the first non-empty of the environment
// variables SMUSER, LOGNAME, USER and USERNAME, else the system's name of the
// user. Null when none is known. The text belongs to this module.
const char* user_name_get();
// Forgets the kept name, so that the next user_name_get looks again.
void user_name_reset();
