// The screen-file writer: an open screen written back in the format of
// scrfile.h, to a disk file (sm_save_screen), a library member
// (sm_l_save_screen) or any file object (fms_screen_write).
//
// fms_screen_write emits the header, then the records of nineteen part
// writers in a fixed order, then the end record. The parts that belong to
// other modules (scrolling data, groups, sync groups, field values,
// per-occurrence properties, selections, control strings, tab-card
// membership, the service extension and the splitter layout) are empty slots
// of the part table until their owners fill them with scr_write_part_set; a
// record without entries is not written at all (see scrfile.h).
//
// Writing stops calling part writers after the first that leaves a file error;
// the end record is still attempted, and a file object refuses every write once
// it holds an error, so the whole write then fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_screen.h"

struct KvFile;
struct ScreenRecord;
struct FieldRecord;

// What a part writer works with.
struct ScrWriteContext {
    KvFile* file;
    ScreenRecord* screen;
    int mode;             // 3; 2 also writes sync groups without members
    long counts_body;     // file position of the element-count body, -1 when none was written
};

using ScrPartWriter = int (*)(ScrWriteContext* context);

// The part writers in the order they run.
enum ScrWritePart : int {
    SCR_WP_SCREEN,        // 1
    SCR_WP_COUNTS,        // 10
    SCR_WP_FIELDS,        // 11 and 14
    SCR_WP_SCROLL,        // 13
    SCR_WP_GROUPS,        // 16
    SCR_WP_TABLE_VIEWS,   // 19
    SCR_WP_SYNC,          // 35
    SCR_WP_TEXTS,         // 20
    SCR_WP_TEXT_ATTRS,    // 27
    SCR_WP_BOXES,         // 25
    SCR_WP_VALUES,        // 22
    SCR_WP_OCC_PROPS,     // 28
    SCR_WP_SELECTIONS,    // 23
    SCR_WP_SCREEN_ATTRS,  // 30
    SCR_WP_CONTROL,       // 32
    SCR_WP_TAB_MEMBERS,   // 37
    SCR_WP_SERVICE,       // service extension
    SCR_WP_SPLITTER,      // splitter layout
    SCR_WP_KEPT,          // records kept from reading
    SCR_WP_COUNT
};

// Installs the writer of a part and returns the previous one (null for an
// unknown part, which changes nothing).
ScrPartWriter scr_write_part_set(int part, ScrPartWriter writer);

// Steps of saving that belong to other modules. Each entry may stay null.
struct ScrWriteHooks {
    // The database interface hears that the screen is about to be saved
    // (with the screen current), and again after its records with the answer
    // it gave then.
    int (*before)(ScreenRecord* screen, int mode) = nullptr;
    void (*after)(ScreenRecord* screen, int before_answer) = nullptr;
    // Whether the report writer takes the screen for a report object (kind 13).
    bool (*is_report)(ScreenRecord* screen) = nullptr;
    // Items that follow a field's field item (a tab card's card flags):
    // written into out (at most 255 bytes); their length, 0 for none.
    int (*field_items)(FieldRecord* field, uint8_t* out) = nullptr;
};
ScrWriteHooks& scr_write_hooks();

// Writes the screen; 0 or -1.
int fms_screen_write(ScreenRecord* screen, KvFile* file, int mode);
// Writes an attribute list whole: the items and the terminator (a lone zero
// for null). 0 or -1.
int fms_write_edits(KvFile* file, const uint8_t* items);
// One key binding of a control-string record (32): its key, its text and its
// label (null or empty for none).
struct ScrControlEntry {
    int key;
    const char* text;
    const char* label;
};
// Writes the control-string record of n bindings: the count, the 16-bit keys,
// then per binding a length byte, the text and its NUL and, when there is one,
// the label and its NUL. Nothing for n 0. 0, or -1 for a binding longer than
// a length byte holds or a write error.
int fms_write_control_strings(KvFile* file, const ScrControlEntry* entries, size_t n);
// Saves the screen of an object id (registry 0) to a file (file_name not
// null) or a member of an open library. 0, or the message number of the
// failure: SM_PR_OBJID, SM_PR_OBJ_TYPE, SM_NOFILE, SM_ERRLIB,
// SM_LIB_LERR_READONLY, SM_LIB_LERR_NEW, SM_FILEIO. A disk file is written
// under a temporary name and renamed, so a failed save leaves the old file.
int fms_save(ObjectId screen, const char* file_name, int library, const char* member);
