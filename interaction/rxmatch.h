// The matcher of compiled regular expressions (the programs of foundation/regex.h)
// that field masks and character checks run against field text.
//
// A program is matched against the whole text from its start; it matches when
// its end byte is reached with the text used up. Where the text ends and an item
// still needs a character, the item is tried once with a blank, as if the text
// were padded with blanks. Repetitions are greedy and give back characters when
// what follows does not match; a repetition whose maximum is 255 may run up to
// RXM_UNBOUNDED_EXTRA times beyond its minimum, as may a star.
//
// Patterns and texts come from outside, so the matcher bounds its work: it never
// recurses deeper than the program has items, it remembers the places where a
// match already failed (which keeps every pattern without back-references to
// polynomial time), and it stops after RXM_STEP_BUDGET steps, counting the text
// as not matching.
//
// One thread; no state survives a call.
#pragma once

#include <cstdint>

// Outcomes of rx_match.
enum RxMatchStatus : int {
    RXM_MATCH = 0,       // the whole text matches
    RXM_MISMATCH = 1,    // a character does not fit
    RXM_TEXT_SHORT = 2,  // the text ended too early: more characters could still make it match
    RXM_TEXT_LONG = 3,   // the pattern ended before the text
    RXM_BAD_PROGRAM = -1 // the program is damaged (runs past its length, unknown item, no end)
};

// Further repetitions a star or an open-ended repetition may take.
constexpr int RXM_UNBOUNDED_EXTRA = 20000;
// Matching steps after which the matcher gives up (the text then counts as not
// matching, at the furthest position reached).
constexpr long RXM_STEP_BUDGET = 2000000;

struct RxMatchResult {
    int status;    // RxMatchStatus
    int position;  // where matching stopped: the furthest text position a failing attempt reached
};

// Matches the compiled program of `length` bytes against text[0 .. text_length).
// Returns the status, also stored in *result (when not null) with the position.
int rx_match(const uint8_t* program, int length, const char* text, int text_length, RxMatchResult* result);
