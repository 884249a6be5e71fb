// Scrolling arrays: the record of a field that holds more occurrences than it
// has elements, and the protocol through which its occurrences are kept.
//
// A scrolling array's elements show a window of consecutive occurrences
// starting at its first shown occurrence; every occurrence, on screen or not,
// lives in the private store of a scroll method. A method is a function of a
// ScrollRequest and an operation code (SCRL_OP_...); the built-in ones are in
// scrollstore.h. An array takes the method its attribute list names (code 51,
// a function of the scroll-method list, kind 18), else the application's
// default (hook slot 102), else sm_mbscroll.
//
// The ScrollArray is extension record 257 of its field; the field's scroll
// pointer points at it as long as the field scrolls. Arrays that scroll
// together form a ring through ring_next (an array alone points at itself);
// the rings are made by synchronised groups (syncgroup.h).
//
// The functions here move single occurrences between items and stores,
// insert and delete occurrences across a ring, resize a store, and make,
// restart and destroy arrays. Moving the window itself (positioning, showing
// elements from the store) belongs to the scrolling functions of
// interaction/scrlpos.h.
//
// Every function works on the current screen unless it says otherwise; those
// that act on another screen make it current for the call and restore it.
// One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"

struct FieldRecord;
struct ScreenRecord;
struct ItemRef;
struct SyncGroup;

// ---- The method protocol -------------------------------------------------------

// The record handed to a scroll method. The caller clears it and fills it from
// the array and, for operations on one occurrence, from an item
// (scrl_request_fill).
struct ScrollRequest {
    void* handle;          // the method's store; operation 1 writes the new one here
    int32_t occurrences;   // occurrences the store holds; operation 9 sets the new count
    int32_t maximum;       // no store grows past it
    int32_t last_used;     // inserts and deletes move occurrences up to this one
    int32_t occurrence;    // the occurrence worked on, from 1
    uint8_t length;        // bytes of data per occurrence
    int32_t attribute;     // display attribute (the built-in methods keep the low 16 bits)
    uint8_t state;         // SCRL_STATE_...
    char* data;            // length bytes, not terminated
    int32_t count;         // occurrences to insert or delete; the wanted size of a resize
};

// A scroll method: (request, operation) -> result; see the operation codes.
using ScrollMethod = int (*)(ScrollRequest* request, int operation);

// Operation codes. Methods answer 1 to a code they do not know.
constexpr int SCRL_OP_INIT = 1;     // make an empty store; 0, or -1 after showing a message
constexpr int SCRL_OP_FETCH = 3;    // occurrence -> attribute, state, data; 0, or -1 when not held
constexpr int SCRL_OP_STORE = 4;    // attribute, state, data -> occurrence; 0 or -1
constexpr int SCRL_OP_INSERT = 5;   // count cut to (occurrences - last used); the count inserted,
                                    // -1/-2/-3 when a fetch, a store or the work buffer fails
constexpr int SCRL_OP_DELETE = 6;   // count cut to (occurrences - occurrence + 1); the count deleted
constexpr int SCRL_OP_RESIZE = 9;   // hold count occurrences (0 releases all); the count reached
constexpr int SCRL_OP_FREE = 10;    // release the store; 0
constexpr int SCRL_OP_END = -1;     // sent to every method at shut-down

// Bits of ScrollRequest::state and where they come from in an item's flag bytes.
constexpr uint8_t SCRL_STATE_PROTECTION = 0x0F;   // low nibble of the state byte
constexpr uint8_t SCRL_STATE_SELECTED = 0x10;     // PROT_SELECTED of the protection byte
constexpr uint8_t SCRL_STATE_VALIDED = 0x20;      // EDIT_VALIDED of the edit byte
constexpr uint8_t SCRL_STATE_MDT = 0x40;          // EDIT_MDT of the edit byte
constexpr uint8_t SCRL_STATE_OPROTECT = 0x80;     // PROT_OPROTECT of the protection byte

// ---- The array record --------------------------------------------------------------

// ScrollArray::flags.
constexpr uint8_t SCRL_BAR_MODE = 0x01;           // indicators as a scroll bar
constexpr uint8_t SCRL_LAST_USED_VALID = 0x04;    // last_used is up to date
constexpr uint8_t SCRL_NO_INDICATORS = 0x08;
constexpr uint8_t SCRL_CIRCULAR = 0x20;           // scrolling past an end continues at the other

// The maximum of an unlimited array.
constexpr int32_t SCRL_UNLIMITED = 2147483647;

// Extension record 257 of a field.
struct ScrollArray {
    ExtRecord ext;
    ScrollArray* ring_next;       // next array that scrolls with this one; itself when alone
    SyncGroup* sync_group;        // its synchronised group, or null
    ScrollMethod method;          // null until a method is attached
    void* handle;                 // the method's store
    int32_t occurrences;          // occurrences the store holds (at least the elements once started)
    int32_t last_used;            // last occurrence holding data; valid while SCRL_LAST_USED_VALID
    int32_t first_shown;          // occurrence in the first element, from 1
    FieldRecord* field;           // the owner
    int32_t maximum;              // SCRL_UNLIMITED when unlimited
    uint8_t default_flags[4];     // the first element's edit, input, protection and state bytes when made
    uint8_t flags;                // SCRL_...
    uint8_t step;                 // occurrences moved by a page scroll
    // Indicator state kept for the display (screens/indicators.h).
    uint8_t thumb;                // scroll-bar thumb, 255 none
    uint8_t marks[255];           // one mark byte per column of the field
};

// ---- Making and ending arrays -----------------------------------------------------

// Makes the field a scrolling array (destroying an array it has first):
// extension 257 attached and the field's scroll pointer set; a ring of its
// own; first shown 1; the maximum given (SCRL_UNLIMITED for 0 or less);
// default flags from the first element; flags as given less
// SCRL_LAST_USED_VALID; step as given, or when 0 or less the number of
// elements less one (1 for a one-element field). The method is attached with
// the field's screen current. The record belongs to the field; null when
// memory runs out.
ScrollArray* fld_scrolling_new(FieldRecord* field, int maximum, int flags, int step);
// Frees the store (operation 10), leaves the synchronised group and ring, clears the
// field's scroll pointer and drops extension 257. Null is accepted.
void scrl_array_destroy(ScrollArray* array);
// scrl_array_destroy for every scrolling field of a screen being freed.
void scrl_screen_arrays_destroy(ScreenRecord* screen);
// The method the application installed as the default (hook slot 102), or null.
ScrollMethod scrl_method_installed();
// Chooses the method and starts it: attribute 51 naming a function of the
// scroll-method list, else hook slot 102, else sm_mbscroll; operation 1 with
// the field's display length; then a resize to 1 (that is, to the number of
// elements). 0, or -1 when the method cannot start or the resize falls short.
int scrl_method_attach(ScrollArray* array);
// Restarts the method of a scrolling field: the store freed, the default
// flags taken again from the first element, the method attached again. -1
// when the field does not scroll.
int scrl_method_reattach(FieldRecord* field);

// ---- Occurrences ----------------------------------------------------------------------

// Fills a request from the array and (when not null) the item.
void scrl_request_fill(ScrollRequest* request, const ScrollArray* array, const ItemRef* item);
// Gives the item a value buffer of its length plus a terminator (one the item
// owns when it has none) and fills it with blanks; -1 when memory runs out.
int scrl_item_blank(ItemRef* item);
// Prepares the item as an off-screen occurrence item of the array's field,
// with the field's display length, holding the default value of a new
// occurrence: the system date and time for a field with a date-time edit,
// else the expanded null text for one with a null edit, else the first
// element's punctuation for a digits, letters or letters-and-digits field,
// else blanks. The occurrence is left 0; -1 when memory runs out.
int scrl_occ_default(ItemRef* item, ScrollArray* array);
// Reads the item's occurrence from its array's store into the item (value,
// attribute, state bits). -1 when the occurrence lies beyond the occurrence
// count (the method is not called), the array has no method, or the store does
// not hold it (an owned buffer is then freed and the item left without value).
int scrl_occ_fetch(ItemRef* item);
// Writes the item's value as its occurrence, growing the ring's stores when
// the occurrence lies beyond the count. 0, or -1 above the maximum, when
// growing fails or without a method.
int scrl_occ_store(ItemRef* item);
// scrl_occ_store for the generic store path: nothing for a private copy; keeps
// the last-used cache.
int scrl_store_note(ItemRef* item);
// Inserts n occurrences at position p into every array of the ring that takes
// part; the count inserted in the last array handled, or -1.
int scrl_occ_insert(ScrollArray* array, int p, int n);
// Deletes n occurrences at position p from every array of the ring that takes
// part; the count deleted from this array (no more than lie from p to its
// occurrence count), or -1.
int scrl_occ_delete(ScrollArray* array, int p, int n);
// Resizes one array's store to n (cut to the maximum, at least the number of
// elements). 0, or -1 when the count reached differs or a resize is running.
int scrl_store_resize(ScrollArray* array, int n);
// The last occurrence of the item's array that holds data (0 for none),
// cached in the array.
int scrl_last_nonblank(ItemRef* item);
// scrl_last_nonblank for an array, with an item made for it.
int scrl_array_last_used(ScrollArray* array);

// Makes the hooks through which the field layer and the display reach the
// arrays point here. Done when the first array is made; callable again.
void scrl_hooks_install();
