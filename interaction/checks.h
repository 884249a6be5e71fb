// Character and value checks of fields: whether a typed character may enter
// the current field, and whether a value passes its check digit, its ranges, its
// regular-expression mask or its look-up table; plus the item search shared by
// table look-up and item selection, and the wildcard match of the file box.
//
// Field validation and the text key handler call these. A check that fails and
// reports shows its message by number quietly (inp_error_message) and, where it
// names a field, puts the cursor on the occurrence first.
//
// Character edits are the low nibble of the element's edit byte (EDIT_N_...,
// screens/screenrec.h); 7 is the edit mask (interaction/editmask.h). The
// exported sm_ckdigit is declared in include/sm_checks.h.
//
// One thread.
#pragma once

#include <cstdint>

#include "sm_checks.h"

// Character edit 7: the field's input follows its edit mask.
constexpr uint8_t EDIT_N_EDITMASK = 7;

// Attribute codes read here (the ED_ constants less 768).
constexpr int ATTR_RANGEL = 2;
constexpr int ATTR_RANGEH = 3;
constexpr int ATTR_TABLOOK = 44;
constexpr int ATTR_FLDCMASK = 42;
constexpr int ATTR_CCMASK = 43;

// Messages of the checks.
constexpr int SM_TOO_FEW_DIGITS = 32793;
constexpr int SM_CKDIGIT = 32794;
constexpr int SM_OUTRANGE = 32799;
constexpr int SM_RX1 = 32854;          // a character does not fit the pattern
constexpr int SM_RX2 = 32855;          // the text ended too early
constexpr int SM_RX3 = 32856;          // the pattern ended before the text
constexpr int SM_TABLOOK = 32858;
constexpr int SM_DIG_ERR = 32999;
constexpr int SM_YN_ERR = 33000;
constexpr int SM_LET_ERR = 33001;
constexpr int SM_NUM_ERR = 33002;
constexpr int SM_ANUM_ERR = 33003;
constexpr int SM_REXP_ERR = 33004;
constexpr int SM_POSN_ERR = 33005;

// Values of option CHAR_VAL_OPT: a refused character rings the bell, or shows
// its message.
constexpr int CHAR_BEEP = 0;
constexpr int CHAR_MSG = 1;

// Kinds of chk_regex: 0 from character validation (answers only, and accepts a
// text that only ended too early), 1 and 2 from field validation (report).
constexpr int RX_CHECK_TYPING = 0;
constexpr int RX_CHECK_FIELD = 1;
constexpr int RX_CHECK_CHAR_MASK = 2;

// Character validation of character c typed at the cursor of the current field
// of the current screen. select_flag: the contents count as selected on entry,
// so the typed character is checked against an emptied field. Returns the
// character, converted to upper or lower case when the element asks for it,
// when it may enter the field there; else 0 (the message shown only when option
// CHAR_VAL_OPT is CHAR_MSG). c == RARR tests a move to the right on a field
// with a regular-expression mask: the text is left as it is (a blank at the
// cursor when the text is shorter).
int chk_char_validate(int c, int select_flag);

// Check digit of the text's digits (see sm_ckdigit); no message, no cursor
// movement: 0 valid, 1 too few digits, 2 wrong check digit.
int chk_ckdigit_text(const char* text, int modulus, int min_digits);

// Range check of text against the RANGEL and RANGEH limits of field n of the
// current screen: 0 inside (also without limits), -1 outside after SM_OUTRANGE
// with the cursor on the occurrence.
int chk_range(const char* text, int field_number, int occurrence);

// Compares two values as the range check does for the character edit and
// amount edit of field n (null edit: byte by byte): negative, 0 or positive.
int chk_range_compare(const char* a, const char* b, uint8_t char_edit, const unsigned char* amount_edit);

// Regular-expression check of text against a compiled program (program_length
// bytes) for field n and occurrence. 0 when the text matches. Kinds 1 and 2
// report a failure: the cursor goes to where matching stopped and SM_RX1,
// SM_RX2 or SM_RX3 is shown; -1. Kind 0 answers only, and accepts a text that
// only ended too early; -1 otherwise.
int chk_regex(int field_number, const char* text, const uint8_t* program, int program_length, int kind,
              int occurrence);

// Table look-up of text for field n and occurrence: the screen named by
// screen_name opens as a window, the item search runs on it with the text cut
// to `length`, and it is closed again. 0 found; -1 not found, or the screen did
// not open, after SM_TABLOOK with the cursor on the occurrence.
int chk_table_lookup(int field_number, int occurrence, const char* text, const char* screen_name, int length);

// Item search on the current screen: the field number of the first field (in
// element order) whose value, cut to `length` characters and stripped of
// trailing blanks, equals text exactly; *occurrence (when not null) gets the
// occurrence for arrays, else 0. 0 when none. Hidden widgets and tab-protected
// occurrences (menu fields excepted) are skipped.
int chk_item_search(const char* text, int* occurrence, int length);
// Item selection: the item search, then the cursor goes to the item found.
// The field number, or 0 when none was found.
int chk_item_select(const char* text, int length);

// Wildcard match of a whole text: "*" any run, "?" one character. 0 when it
// matches, -1 otherwise. Linear in the text for each "*", never exponential.
int chk_wildcard_match(const char* text, const char* pattern);
