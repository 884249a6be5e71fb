// Scrolling functions that the array records call and the scrolling module
// (positioning, element save and show, the ring's sizes) will provide. Until
// it is built each has the least behaviour the records need: an array rings
// only with itself, positioning moves the window without telling the display
// layer more than repainting the elements, and elements are saved to and
// shown from the store one by one. The scrolling module replaces them.
#pragma once

struct ScrollArray;
struct ScreenRecord;

// Resizes every array of the ring to k; 0, or -1 when a resize fell short
// (every array then holds the smallest count reached, not above k).
int scrl_ring_set_occurrences(ScrollArray* array, int k);
// The largest last-used value of the ring, each cache brought up to date.
int scrl_ring_max_used(ScrollArray* array);
// Saves the on-screen elements of every array of the ring into its store.
void scrl_ring_save(ScrollArray* array);
// Shows every array of the ring's elements from its store.
void scrl_ring_show(ScrollArray* array);
// Scrolls field n of the screen so that occurrence first is in its first
// element (clamped to 1 .. maximum - elements + 1) and, when shift is not
// negative, sets the shift offset. 0, or -1 when n is out of range or the
// field neither scrolls nor shifts.
int scrl_field_position_set(ScreenRecord* screen, int n, int first, int shift);
// scrl_field_position_set on the current screen.
int scrl_position_set(int n, int first, int shift);
// Inserts (n > 0) or deletes (-n) occurrences at position across the ring,
// with the on-screen elements saved first and shown again after; the count
// moved.
int scrl_occ_insdel(ScrollArray* array, int position, int n);
// Clears the occurrences of the ring beyond its elements (options bit 1 this
// array only, bit 4 also where it is clear-protected); 0 or -1.
int scrl_ring_clear(ScrollArray* array, int options);
