// The screen-file reader: a screen file (disk file, library member or memory
// image, all reached as a KvFile) turned into a ScreenRecord with its widgets,
// display texts, boxes and table views. The layout is in scrfile.h.
//
// scr_file_parse checks the header, then reads the records one by one,
// dispatching each by type through the reader table. The records of this
// module have built-in readers; the records of other modules (scrolling data,
// groups, field values, selections, per-occurrence properties, sync groups,
// tab-card membership, the service extension and the splitter layout) are
// skipped until their owners install readers with scr_record_reader_set. A type
// nobody reads goes to the hook for unrecognised records when one is
// installed, else it is skipped. After each record the file is positioned at
// the record's end (except after the screen attributes, whose reader may have
// to read past a length that overflowed 16 bits), so a reader may leave bytes
// unread.
//
// The screen record (type 1) makes the screen through the caller's open
// operation: loading a screen by itself makes a detached record, opening a
// window pushes it on the window stack. Every count, length and field number
// read is checked against the record and the screen before use; a damaged file
// gives -1, never a read or write out of bounds.
//
// Results: 0; -1 a bad header, a bad kind, damaged data or a read error; -5 out
// of memory; -6 a file with sub-kind 2 ("KW") or screen attributes that cannot
// be read; and what the open operations give.
#pragma once

#include <cstdint>

#include "foundation/kvrecord.h"
#include "sm_alloc.h"

struct KvFile;
struct ScreenRecord;
struct FieldRecord;
struct TextArea;
struct BoxObject;
struct ScrReadContext;

// How a screen read from a file becomes an open screen. Every entry may stay
// null: then the screen is a detached record (scr_record_new), nothing is done
// at the end, and on failure the record is freed.
struct ScrOpenOps {
    // Makes the screen from the template read from the screen record (size,
    // border, background, flags, layout mode) and stores it in
    // context->screen; 0 or an error code.
    int (*open)(ScrReadContext* context, const ScreenRecord* tmpl) = nullptr;
    // Completes the open after the end record; 0 or an error code.
    int (*finish)(ScrReadContext* context) = nullptr;
    // Reading failed with code after the screen was made: close or free it;
    // the result is what the reader returns.
    int (*abandon)(ScrReadContext* context, int code) = nullptr;
    void* datum = nullptr;
};

// The state of one read, handed to every record reader.
struct ScrReadContext {
    KvFile* file;
    KvFileHeader header;         // version and kind of the file
    int line;                    // where a window is placed; below zero: a form
    int column;
    const ScrOpenOps* ops;
    const char* name;            // name the screen is opened under, or null
    ScreenRecord* screen;        // made by the screen record
    int window_opened;           // the screen was opened as a window
    int index_pending;           // the field-name index is still to be built
    TextArea* text_cursor;       // display-text walk of record 27
    int text_position;           // position of text_cursor, from 1 (0: before the first)
    BoxObject* last_box;         // the box of the previous box entry
};

// The error codes of a record reader.
constexpr int SCR_READ_BAD_DATA = -1;   // bad data or a read error
constexpr int SCR_READ_NO_MEMORY = -5;  // out of memory

// A record reader: 0, or an error code (-1 bad data or read error, -5 out of
// memory) that ends reading. The file stands after the record header.
using ScrRecordReader = int (*)(ScrReadContext* context, const KvRecordHeader* record);

// Installs the reader of a record type (0-255) and returns the previous one;
// null makes the type unrecognised. Nothing happens for another type.
ScrRecordReader scr_record_reader_set(int type, ScrRecordReader reader);
// The installed reader of a type, or null.
ScrRecordReader scr_record_reader_get(int type);
// A reader that takes nothing from its record.
int scr_record_skip(ScrReadContext* context, const KvRecordHeader* record);
// Reads a record's whole body (the file standing after its header) into a new
// block freed by the caller with sm_ffree; *out null for an empty body. 0, -1
// when the body is not all there or cannot be read, -5 without memory.
int scr_record_body_read(KvFile* file, const KvRecordHeader* record, uint8_t** out, long* length);
// Walks the entries of a record: reads its body, then calls
// read_entry(screen, body, length, at) for each of the record's count entries
// in order until one answers other than 0. at, the offset of the entry in the
// body, starts at 0 and each call moves it past its entry. The body is freed
// afterwards. 0, the first error, or -1 without a screen.
template <typename ReadEntry>
int scr_record_entries_read(ScrReadContext* context, const KvRecordHeader* record, ReadEntry read_entry) {
    ScreenRecord* screen = context->screen;
    if (screen == nullptr) return -1;
    uint8_t* body = nullptr;
    long length = 0;
    int result = scr_record_body_read(context->file, record, &body, &length);
    long at = 0;
    for (unsigned entry = 0; result == 0 && entry < record->count; ++entry) result = read_entry(screen, body, length, at);
    sm_ffree(body);
    return result;
}

// The two hooks of the reader, installed by scr_record_hook_set: selector 0
// the hook for unrecognised record types, called as (file, record header) and
// answering 0 or an error; selector 1 the screen hook, called with operation 0
// and a ScrHookRecord for record type 32 (and with other operations by the
// window operations). The hook is passed as a ScrAnyHook and cast back by
// selector. The previous hook comes back; another selector does nothing and
// gives null.
using ScrUnknownRecordHook = int (*)(KvFile* file, const KvRecordHeader* header);
using ScrScreenHook = int (*)(int operation, void* data);
using ScrAnyHook = void (*)();
struct ScrHookRecord {
    KvFile* file;
    const KvRecordHeader* header;
};
ScrAnyHook scr_record_hook_set(ScrAnyHook hook, int selector);
ScrUnknownRecordHook scr_unknown_record_hook();
ScrScreenHook scr_screen_hook();

// Steps of reading that belong to other modules. Each entry may stay null.
struct ScrReadHooks {
    // After the screen record of a frameset (kind 19): the splitter layout; 0
    // or an error code.
    int (*splitter_screen)(ScrReadContext* context) = nullptr;
    // At the end of the screen, before the name index: set up the tab decks.
    void (*tab_decks)(ScreenRecord* screen) = nullptr;
    // At the very end, once for each ActiveX widget (type 20) of the screen:
    // the per-widget set-up of its control's stored properties.
    void (*activex_widget)(FieldRecord* widget) = nullptr;
};
ScrReadHooks& scr_read_hooks();

// Asks in a message box whether a file written by a newer version is to be
// read (message 33135 with the file's name; OK and Cancel, Cancel the
// default). 1 for OK, else 0.
int scr_ask_read_newer(const char* file_name);

// Reads a screen from an open file with the given open operations (null: a
// detached record); line and column as for opening a window. The file is
// always closed. On success *out (when not null) gets the screen.
int scr_file_parse(KvFile* file, int line, int column, const ScrOpenOps* ops, const char* name, ScreenRecord** out);
// Reads a detached screen from an open file; the file is always closed. The
// caller frees the screen with scr_record_free.
int scr_file_load(KvFile* file, ScreenRecord** out);
// Finds a screen by name (memory-resident images, open libraries, then the
// directories) and reads it detached: -2 when there is none.
int scr_load_by_name(const char* name, ScreenRecord** out);
// Reads a detached screen from a member of an open library: -2 when the
// library or the member is missing.
int scr_load_member(int library, const char* member, ScreenRecord** out);
