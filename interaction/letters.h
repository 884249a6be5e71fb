// Letter matching: a typed character moves the cursor to the next field or
// occurrence whose text (or mnemonic) starts with it, as on menu screens and in
// lists.
//
// The generic scan walks items from a start position with a stepper, asks a
// getter for each item's text, and scores it: 0 when the item's character
// matches, 128 when not. The result is the best score, with 4 added when more
// than one item had it; the scan stops at the second item that matches.
//
// Which characters count as the same is the case mode: 0 compares exactly;
// otherwise the typed character is also compared in its other case (a
// lower-case one as upper case unless the mode is 4, an upper-case one as lower
// case unless the mode is 2), and an item's text skips, before its first
// compared character, lower-case letters in mode 2 and upper-case letters in
// mode 4. The mode is the behaviour option IN_MNUFOLD (which menus and help
// set to 6 while they run); the compatible mode (option IXO5_COMPATIBLE) uses
// mode 6.
//
// One thread.
#pragma once

// The letter-matching settings.
struct MatchSettings {
    int offscreen = 0;           // 1: occurrences that no element shows are matched too
};
MatchSettings& match_settings();
// The case mode in effect: 6 in the compatible mode, else option IN_MNUFOLD.
int match_case_mode();

// A position of the scan: an item and, for fields, an occurrence (0: the one
// the element shows).
struct MatchPosition {
    int item = 0;
    int occurrence = 0;
    bool operator==(const MatchPosition& other) const {
        return item == other.item && occurrence == other.occurrence;
    }
};

// Gives the item's text and the offset of its mnemonic character (>= 0), or -1
// to match the text's first significant character; false when the item is never
// matched.
using MatchGetter = bool (*)(const MatchPosition& at, void* user, const char** text, int* offset);
// Steps to the next item; false when there is none.
using MatchStepper = bool (*)(MatchPosition* at, void* user);

// Scan scores.
constexpr int MATCH_HIT = 0;
constexpr int MATCH_MISS = 128;
constexpr int MATCH_SEVERAL = 4;

// Scans from *position (the first item looked at) until the stepper comes back
// to it, and hands back the position of the first best item there and the best
// score (see above). A score of MATCH_MISS or more means no item matched.
int match_scan(int ch, MatchPosition* position, MatchGetter get, MatchStepper step, void* user);

// Letter matching over the current screen's fields for a key (its low byte,
// without the Alt bit): moves the cursor to the match (go) or only searches
// (find). 1 a single match, -1 several matches or a match on an occurrence no
// element shows, 0 none.
int match_letter_go(int key);
int match_letter_find(int key);

// Letter matching over a list of texts, from *position (1-based, looked at
// first) on, wrapping after the last to 1: 0 a match (*position updated), -1
// none.
int match_in_list(int ch, int* position, const char* const* texts, int count);
