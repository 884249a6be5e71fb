// Per-occurrence property values: a widget's values of a property that differ
// by occurrence (control strings of buttons, XML attributes, per-occurrence
// tooltips), kept in an OccPropStore.
//
// Every store is extension record 25 of its widget, one per property key (the
// property id; 52 for the control strings of buttons). Its values live in a
// scroll method's store (the ScrollMethod protocol of
// interaction/scrollarray.h): the widget's own scrolling method unless the
// widget is word-wrapped, else the application's default method (hook slot
// 102), else the vector-based method. Every value occupies 250 characters in
// the method, blank-padded; reading cuts the trailing blanks.
//
// The stores follow their array: inserting or deleting occurrences moves their
// values, a new scrolling maximum becomes their capacity, a copied widget gets
// copies, and they go with the widget or its screen.
//
// Screen files carry them as records 28 (one per store; record 26 is the
// older form of the control strings):
//   body   property key (2), then per non-empty occurrence an entry:
//   entry  length = text length + 7 (2), field number (2), occurrence (2),
//          the text, a zero byte
// All numbers big-endian. The entry count is the record header's count.
//
// One thread.
#pragma once

#include <cstdint>

#include "interaction/scrollarray.h"
#include "props/objhdr.h"
#include "props/propapi.h"

struct FieldRecord;
struct ElementRecord;
struct ScreenRecord;
struct ScrReadContext;
struct ScrWriteContext;
struct KvRecordHeader;

// The width of one stored value.
constexpr int OCC_VALUE_WIDTH = 250;
// The key of control strings read from screen files (the control_string property).
constexpr int OCC_KEY_CONTROL_STRING = 52;
// The key of per-occurrence tooltips.
constexpr int OCC_KEY_TOOLTIP = 66;

// Extension record 25.
struct OccPropStore {
    OccPropStoreHead head;   // extension number 25, chain link, property key, release
    ScrollMethod method;     // the storage method
    void* handle;            // the method's store
    int32_t in_use;          // occurrences the store holds
    FieldRecord* widget;     // the owner
    int32_t capacity;        // the widget's scrolling maximum, else its number of elements
};

// The widget's store of a key, or null.
OccPropStore* pr_occ_find(FieldRecord* widget, int key);
// A new, empty store of the key on the widget (an existing one is freed
// first), holding one occurrence. Null when memory runs out or the method
// cannot start (nothing is left attached then).
OccPropStore* pr_occ_create(FieldRecord* widget, int key);
// Reads occurrence n into buffer (OCC_VALUE_WIDTH + 1 bytes), trailing blanks
// cut. The method's answer (0), or -1 without a store, method or buffer, or
// for n outside 1..occurrences in use.
int pr_occ_get(OccPropStore* store, int n, char* buffer);
// Writes text (cut to OCC_VALUE_WIDTH characters) as occurrence n, growing
// the store first when n lies beyond the occurrences in use. The method's
// answer, or -1 without a store, method or text, or for n outside 1..capacity.
int pr_occ_put(OccPropStore* store, int n, const char* text);
// Makes the store hold n occurrences (cut to the capacity); 0, or -1 when the
// method reached another count (which becomes the count in use).
int pr_occ_resize(OccPropStore* store, int n);
// Moves every store's values to make room for count blank occurrences at
// occurrence at, or to close count occurrences there; values pushed past the
// capacity are lost. 0, or the first failing method's answer.
int pr_occ_insert_all(FieldRecord* widget, int at, int count);
int pr_occ_delete_all(FieldRecord* widget, int at, int count);
// Sets the capacity of every store of the widget.
void pr_occ_capacity_set(FieldRecord* widget, int capacity);
// Ends the store's method and frees the record; it must be detached already.
void pr_occ_free(OccPropStore* store);
// Frees the stores of every widget of the screen.
void pr_occ_free_screen(ScreenRecord* screen);
// Makes stores of the same keys on the copy, holding the template's values;
// 0, or -1 when a store cannot be made or a value not written.
int pr_occ_copy(FieldRecord* copy, FieldRecord* tmpl);

// The control string of a button's occurrence (key 52), in a temporary buffer
// of the screen layer; null when the widget has none there.
const char* pr_occ_control_string(const ElementRecord* element, int occurrence);

// Property handlers of the per-occurrence rows of widgets (control_string,
// xml_attributes), keyed by the request's property id. The getter makes the
// store on first use (PR_E_ERROR when that fails); item 0 is occurrence 1, an
// item beyond the array's maximum is PR_E_ITEM; an occurrence beyond those in
// use reads empty. The setter writes into the store the getter made
// (PR_E_ERROR without one or when the write fails).
int pr_occ_prop_get(PropRequest* request);
int pr_occ_prop_set(PropRequest* request);
// The per-occurrence value of a key as the item of a widget request names it
// (an element number when the request carries PR_F_ELEMENT): the store made
// on first read. Used by the tooltip rows. 0 or a PR_E_ code.
int pr_occ_value_get(PropRequest* request, int key);
int pr_occ_value_set(PropRequest* request, int key, const char* text);

// The screen-file records: the reader of records 26 (key 52) and 28 into the
// widgets of the screen being read (0, or -1 for damaged data: an entry
// length that does not fit the record, a text over 250 characters, a field
// number outside the screen's elements; -5 out of memory), and the part
// writer of records 28.
int pr_occ_read_records(ScrReadContext* context, const KvRecordHeader* record);
int pr_occ_write_records(ScrWriteContext* context);
