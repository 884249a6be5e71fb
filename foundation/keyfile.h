// Key files: named sets of key entries (a key's byte sequence, its key code and
// its label) and the sequence time-out.
//
// The sets serve two readers: the key sources translate byte sequences into key
// codes with them, and sm_keylabel shows a key's label from the first enabled
// set that names the key. Sets form a list, the newest first. Sets named
// "wordwrap" and "optionmenu" are loaded disabled: the input loop enables them
// only while the cursor is on a word-wrapped field or an option menu.
//
// Key file (binary object file of kind 7; integers big-endian; records until the
// end record):
//
//   type 11   key entries of the current set: count n; subtype s, the sequence
//             length (0 means 6, at most 8); n items {u16 key code, s bytes of
//             sequence, NUL-padded}. Several type-11 records add to one set.
//   type 12   labels of the current set: count n; n pairs {s16 key code,
//             s16 offset}, then the label text area to the end of the record;
//             each pair gives the first entry with that key code, when it has no
//             label yet, the NUL-ended label at that offset.
//   type 13   the name of a set: the body is the name (NUL-ended); it starts a
//             new set when the current one has received records already.
//   type 14   settings of the whole file: count n; n pairs {u16 setting, u16
//             value}. Setting 1 is the sequence time-out in tenths of a second
//             (0 waits without limit; at most 255). Unknown settings are skipped.
//
// Readers skip record types they do not know, so a file with a settings record
// still reads where only types 11 to 13 are understood, and a file without one
// has the time-out 0. Counts whose items do not fit their record, a sequence
// length above 8, or a label offset outside the text area make the file
// damaged (-1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KvFile;

constexpr int KEY_FILE_KIND = 7;
constexpr int KEY_REC_ENTRIES = 11;
constexpr int KEY_REC_LABELS = 12;
constexpr int KEY_REC_NAME = 13;
constexpr int KEY_REC_SETTINGS = 14;
constexpr int KEY_SETTING_TIMEOUT = 1;
constexpr int KEY_SEQUENCE_MAX = 8;
constexpr int KEY_SEQUENCE_DEFAULT = 6;  // sequence length of a subtype 0
constexpr unsigned KEY_FILE_VERSION = 0x0502;

// Flags of a key-label set.
constexpr unsigned KEYSET_ENABLED = 1;
constexpr unsigned KEYSET_OWNS_MEMORY = 2;

// One key entry.
struct KeyEntry {
    uint8_t sequence[KEY_SEQUENCE_MAX];  // NUL-padded
    int length;                          // bytes of sequence used
    int key;                             // key code
    const char* label;                   // into the set's label areas, or null
};

// A set of key entries.
struct KeyLabelSet {
    KeyLabelSet* next;                     // the next older set, or null
    std::string name;                      // empty when the set has none
    bool named;
    unsigned flags;                        // KEYSET_...
    std::vector<KeyEntry> entries;         // in file order
    std::vector<std::unique_ptr<char[]>> label_areas;
    bool used;                             // has received a record
};

// The sets, newest first; null when none exists.
const KeyLabelSet* key_label_sets();
// The sequence time-out of the loaded key file, in tenths of a second.
int key_sequence_timeout();

// The label of key from the enabled sets, newest first: the first entry with
// that key code gives it; null when no entry exists or its label is null.
const char* key_label_find(int key);
// Switches the set of that name on or off; its previous state (1 or 0), or -1
// when no set has that name.
int key_label_set_enable(const char* name, int on);
// Frees every set and forgets the time-out.
void key_labels_free();

// Adds a new set, made current for key_label_set_add; it is enabled and owns its
// memory. Null when memory runs out. For key tables supplied by other code.
KeyLabelSet* key_label_set_new(const char* name);
// Adds an entry to a set (sequence of 1-8 bytes; label copied, may be null).
// 0, or -1 for a bad sequence length or when memory runs out.
int key_label_set_add(KeyLabelSet* set, const uint8_t* sequence, int length, int key, const char* label);

// Loads a key file from an open file object; every set loaded before is freed
// first. 0, or -1 for another kind, a read error or damage (no sets are kept
// then).
int keyfile_read(KvFile* file);
// The same from a key file image in memory (length 0: unknown length).
int keyinit_memory(const void* image, long length = 0);

// ---- Writing key files --------------------------------------------------------

struct KeyFileContent {
    struct Entry {
        std::string sequence;  // 1-8 bytes, no NUL
        int key;               // 0-32767
    };
    struct Label {
        int key;
        std::string text;
    };
    struct Set {
        std::string name;  // every set after the first must have one
        std::vector<Entry> entries;
        std::vector<Label> labels;
    };
    std::vector<Set> sets;
    int timeout = -1;      // sequence time-out; -1 writes no settings record
};

// Writes a whole key file at the file's position. 0, or -1 when a write fails or
// the content cannot be stored (an unnamed set after the first, a bad sequence,
// a key code or label that does not fit).
int keyfile_write(KvFile* file, const KeyFileContent& content);
