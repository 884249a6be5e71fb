// Scrolling and positioning of scrolling arrays: moving the window of an
// array over its occurrences, the transfer of element contents to and from the
// store when it moves, page and line scrolling by key, inserting, deleting and
// clearing occurrences across the arrays that scroll together, and the
// validation of rows.
//
// Arrays that scroll together form a ring (ScrollArray::ring_next); every
// array of a ring shows the same first occurrence and holds the same number of
// occurrences, and every operation here that moves one array moves its whole
// ring. Until synchronised groups exist an array rings only with itself.
//
// The window position lives in each array's first_shown; it changes only
// through scrl_field_position_set, whose effects on the store, the elements
// and the cursor are complete when it returns.
//
// Every function works on the current screen unless it says otherwise. One
// thread.
#pragma once

struct ScrollArray;
struct ScreenRecord;
struct ElementRecord;

// ---- Arrays, elements and occurrences ------------------------------------------------

// The array of field number n of the current screen, null when out of range or
// not scrolling.
ScrollArray* scrl_field_array(int n);
// From an element to its field's array and from an array to its field's first
// element; both accept null.
ScrollArray* scrl_element_array(const ElementRecord* element);
ElementRecord* scrl_array_first_element(const ScrollArray* array);
// The element number (1 ..) of the element's field that shows occurrence k: -1
// for k <= 0 or beyond the maximum (the number of elements for a field that does
// not scroll), 0 when k is scrolled off; k itself for a field that does not
// scroll.
int scrl_occurrence_element(int k, const ElementRecord* element);
// k - first shown + 1 without checks (k for a field that does not scroll).
int scrl_element_index(int k, const ElementRecord* element);
// The last occurrence shown: first shown + elements - 1.
int scrl_last_shown(const ScrollArray* array);
// The occurrences the array's store holds (0 for null).
int scrl_occurrence_count(const ScrollArray* array);
// True for an array that continues at its other end (circular).
bool scrl_is_circular(const ScrollArray* array);
// The highest occurrence whose protection includes CPROTECT, 0 when none.
int scrl_last_clear_protected(const ScrollArray* array);

// ---- Positioning ----------------------------------------------------------------------

// Scrolls field n of the screen (null: the current one) so that occurrence
// first is in its first element, clamped to 1 .. maximum - elements + 1, the
// ring's stores growing to show it; with shift >= 0 the shift offset of a
// shifting field is set too (cut to its shifting length less its length). 0, or
// -1 when n is out of range, the field neither scrolls nor shifts or the stores
// cannot grow.
int scrl_field_position_set(ScreenRecord* screen, int n, int first, int shift);
int scrl_position_set(int n, int first, int shift);
// Resizes every array of the ring to k; when a resize falls short every array
// keeps the smallest count reached. 0, or -1 when a resize fell short.
int scrl_ring_set_occurrences(ScrollArray* array, int k);
// The largest last-used occurrence of the ring, each cache brought up to date.
int scrl_ring_max_used(ScrollArray* array);

// ---- Element transfers ------------------------------------------------------------------

// k = 0: the element itself; otherwise the element showing occurrence k of the
// element's field (nothing when it is scrolled off).
void scrl_element_save(ElementRecord* element, int k);
void scrl_element_show(ElementRecord* element, int k);
// The array's on-screen elements into its store; the same for every array of
// the ring; every array of the ring, or one field (by its first element),
// shown again from the store.
void scrl_onscreen_save(ScrollArray* array);
void scrl_ring_save(ScrollArray* array);
void scrl_ring_show(ScrollArray* array);
void scrl_field_show(ElementRecord* first);

// ---- Occurrences of a ring ---------------------------------------------------------------

// Inserts n (> 0) or deletes -n (< 0) occurrences at position across the
// ring, the on-screen elements saved first and shown again after. The count
// moved (0 for n = 0), -1 on failure.
int scrl_occ_insdel(ScrollArray* array, int position, int n);
// Clears the occurrences of the ring beyond its elements (options: 1 this
// array only, 4 this array even where it is clear-protected) after scrolling
// it back to occurrence 1. 0, or -1 when it cannot scroll.
int scrl_ring_clear(ScrollArray* array, int options);
// Validates rows from .. to of the ring (only for its first array in
// field-number order when from is 1, else only for its last). 0, or -1 at the
// first row that fails.
int scrl_ring_validate_rows(ScrollArray* array, int from, int to);

// ---- Movement -----------------------------------------------------------------------------

// Page and line scrolling by key: SPGU (first + step), SPGD (first - step),
// DARR on the last element, UARR on the first, NL on the last (the next row).
// 0 when it scrolled (or exit processing refused), -1 when the key is not one
// that scrolls here, -2 when nothing would move (message 32834 shown for page
// keys).
int scrl_key_scroll(int key);
// scrl_key_scroll, then, when the cursor was in an array and the key scrolled
// but its occurrence cannot be entered, the cursor moves on to the next one that
// can: 1 then, -1 when there is none; else scrl_key_scroll's answer.
int scrl_key_scroll_check(int key);
// Scrolls occurrence k into view (into the last element when it lies after the
// shown rows, into the first when before; shift offset 0) and gives the field
// number of the element showing it; 0 when k is out of range or the scroll
// fails. A full circular array takes k <= 0 and k above the maximum round.
int scrl_goto_occurrence(ScrollArray* array, int k);
// The same, and the cursor goes there.
int scrl_goto_occurrence_field(ScrollArray* array, int k);
// NL beyond the last row: the first occurrence after the shown ones (up to one
// past the occurrence count) that the cursor may enter, in any array of the
// ring, is scrolled into the last element and the cursor goes there. 0, or -1
// when there is none.
int scrl_next_row(ScrollArray* array);
