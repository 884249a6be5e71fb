// Screens and screen contents kept in memory so that they need not be read
// again:
//   - the memory-resident form table: screen-file images compiled into the
//     application, found by name before any disk file (the object search asks
//     it first, through its memory_object_open hook);
//   - saved screens (sm_svscreen, sm_load_screen): names whose screen records
//     are kept after the screen closes and pushed again when it is reopened;
//   - saved data (sm_save_data, sm_restore_data): a copy of the values of the
//     current screen's fields and groups, put back later.
//
// A kept screen record belongs to its saved entry while it is off the window
// stack and to the stack while it is open; closing it gives it back to the
// entry (scr_free).
//
// Saved data, in a block whose 32-bit data length (native order) lies just
// before the returned pointer; for each field of the range in field-number
// order:
//   a field without a scrolling array: its text and a zero byte;
//   a field with a scrolling array, at its first element only: the occurrence
//     count (2 bytes, big-endian), then per occurrence its attribute word (4
//     bytes, big-endian; zero when the occurrence has no value), its text and
//     a zero byte, then one more zero byte;
// then, when the screen has groups, the value of each group with a member in
// the range (in the order of their first members, each group once) and a zero
// byte. The last ten blocks are kept in a ring: each save takes the next slot
// and frees the block that was there.
//
// One thread.
#pragma once

#include <cstddef>

struct KvFile;
struct ScreenRecord;

// ---- Memory-resident form table ----------------------------------------------------

struct MemoryForm {
    char* name;           // own copy
    const void* image;    // the screen-file image (the application's)
    long length;          // 0: unknown
};

// One pair of a list handed to memform_add_list; a null image ends the list.
struct MemoryFormPair {
    const char* name;
    const void* image;
};

// Appends the pairs (length unknown) and sorts; 0, or -1 without memory.
int memform_add_list(const MemoryFormPair* list);
// Adds one image (length 0: unknown) and sorts; 0, or -1 without memory.
int memform_add(const char* name, const void* image, long length);
void memform_clear();
// Makes the object search ask memform_open first. memform_add and
// memform_add_list do it; the character-mode menu driver does it at start-up,
// because its menu images are opened by name through memform_open.
void memform_search_install();
// The entry of that name (names compared as the system compares names), or null.
const MemoryForm* memform_find(const char* name);
// The image of that name; while a character-mode menu is active the
// character-menu hook's image instead. Null when none.
const void* memform_image(const char* name);
// Calls fn with each name in table order until it answers non-zero; returns
// the index reached.
int memform_walk(int (*fn)(const char* name, void* datum), void* datum);
// A read-only memory file over the image (its length, or when that is unknown
// through its end record, at most 65520 bytes); null when there is none.
KvFile* memform_open(const char* name);

// ---- Saved screens -------------------------------------------------------------------

struct SavedScreen {
    char* name;               // normalized: with the screen extension when it has none
    ScreenRecord* record;     // the kept record while off the stack, else null
    SavedScreen* next;
};

// The entry of the name's normalized form; with link, also the link that
// points to it. The last entry found answers a plain lookup of the same name.
SavedScreen* scr_saved_lookup(const char* name, SavedScreen*** link);
// Frees the entry's kept record unless it is on the window stack: 1 when
// freed (or none was kept), 0 when it is on the stack.
int scr_saved_release(SavedScreen* entry);
ScreenRecord* scr_saved_record(const char* name);
const char* scr_saved_name(const char* name);
void scr_saved_clear_all();
// 1 when a saved entry can serve an open at that line: it has a kept record,
// or (line -1, a form) a screen of that name is open and becomes its record.
int scr_saved_find(const char* name, int line);
// Reopens the kept record as a window (a screen is current and line >= 0) or
// a form; 0 or an open error.
int scr_saved_open(const char* name, int line, int column);
// Called when the current screen is freed: 1 when a saved entry of its name
// takes the record (which then is not freed), else 0.
int scr_saved_keep(ScreenRecord* screen);
