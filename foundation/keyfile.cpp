// Key files and key-label sets: loading, label lookup, enabling sets by name,
// and the writer. The file format is described in keyfile.h.
#include "foundation/keyfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "interaction/keynames.h"
#include "sm_setup.h"

namespace {

// Loads key files into a linked list of key sets, answers label queries from that list and writes
// such files out. keyfile_read empties the list, lets keyfile_read_records fill it record by
// record through the body readers, and empties it again on failure, so a load leaves a complete
// file's sets or none. The list and the time-out are shared by the loaders, the lookups and
// key_label_set_new. Entries must precede their labels in a file, because a label is attached only
// to an entry that already exists.
constexpr int kTimeoutMax = 255;

// The list owns its sets through the next pointers. key_labels_free deletes them, and with them go
// the entries and label text that earlier lookups pointed to.
KeyLabelSet* g_sets = nullptr;  // newest first
int g_timeout = 0;

// Sets that the input loop switches on only where they apply.
bool enabled_on_load(const std::string& name) { return name != "wordwrap" && name != "optionmenu"; }

// The returned set is already in the list, so a caller that fails later must not delete it;
// keyfile_read clears it away with the others.
KeyLabelSet* push_set() {
    auto* set = new (std::nothrow) KeyLabelSet{};
    if (set == nullptr) return nullptr;
    set->flags = KEYSET_ENABLED | KEYSET_OWNS_MEMORY;
    // Linking at the head makes the newest enabled set answer first in key_label_find.
    set->next = g_sets;
    g_sets = set;
    // sm_keylabel asks the sets from now on.
    key_label_finder_set(key_label_find);
    return set;
}


// Type 11: n items {key, s bytes}.
bool read_entries(KeyLabelSet* set, const std::vector<uint8_t>& body, const KvRecordHeader& rec) {
    const int s = rec.subtype == 0 ? KEY_SEQUENCE_DEFAULT : rec.subtype;
    if (s > KEY_SEQUENCE_MAX) return false;
    // Each item is the two key bytes plus s. A subtype of 0 gives s = 6 and items of 8 bytes, so a
    // count of 3 needs at least 24 bytes of body.
    const size_t item = 2 + static_cast<size_t>(s);
    if (static_cast<size_t>(rec.count) * item > body.size()) return false;
    set->entries.reserve(set->entries.size() + rec.count);
    for (unsigned i = 0; i < rec.count; ++i) {
        const uint8_t* p = body.data() + i * item;
        KeyEntry e{};
        // The cast drops the sign of the 16-bit read: a stored 0xFFFE becomes key 65534, not -2.
        e.key = static_cast<uint16_t>(be_get_s16(p, 0));
        std::memcpy(e.sequence, p + 2, static_cast<size_t>(s));
        // The count is bounded by s as well, since a sequence that fills its item has no NUL after
        // it.
        e.length = 0;
        while (e.length < s && e.sequence[e.length] != 0) ++e.length;
        set->entries.push_back(e);
    }
    return true;
}

// Type 12: n pairs {key, offset}, then the label text area.
bool read_labels(KeyLabelSet* set, const std::vector<uint8_t>& body, const KvRecordHeader& rec) {
    const size_t pairs = static_cast<size_t>(rec.count) * 4;
    if (pairs > body.size()) return false;
    const size_t area_size = body.size() - pairs;
    std::unique_ptr<char[]> area(new (std::nothrow) char[area_size + 1]);
    if (!area) return false;
    // A record may have no text area (or no body at all, when data() is null).
    std::copy(body.begin() + static_cast<std::ptrdiff_t>(pairs), body.end(), area.get());
    area[area_size] = '\0';
    for (unsigned i = 0; i < rec.count; ++i) {
        const int key = be_get_s16(body.data(), i * 4);
        const int offset = be_get_s16(body.data(), i * 4 + 2);
        // The label must begin inside the text area and end within the record's own bytes. The
        // search leaves out the NUL added at area_size, so unended text is refused. With an area
        // of 10 bytes, offset 10 fails and offset 9 passes only if the last byte is NUL.
        if (offset < 0 || static_cast<size_t>(offset) >= area_size ||
            std::memchr(area.get() + offset, 0, area_size - static_cast<size_t>(offset)) == nullptr)
            return false;
        // The search stops at the first entry with the key, labelled or not, so a second pair for
        // the same key changes nothing.
        for (KeyEntry& e : set->entries) {
            if (e.key != key) continue;
            if (e.label == nullptr) e.label = area.get() + offset;
            break;
        }
    }
    // Moving the pointer leaves the characters in place, so the labels set above stay valid. A
    // false return before this line frees the area while entries may point into it, so a failed
    // load has to drop the sets.
    set->label_areas.push_back(std::move(area));
    return true;
}

// Type 14: n pairs {setting, value}.
bool read_settings(const std::vector<uint8_t>& body, const KvRecordHeader& rec) {
    if (static_cast<size_t>(rec.count) * 4 > body.size()) return false;
    for (unsigned i = 0; i < rec.count; ++i) {
        const unsigned setting = static_cast<uint16_t>(be_get_s16(body.data(), i * 4));
        const unsigned value = static_cast<uint16_t>(be_get_s16(body.data(), i * 4 + 2));
        // A stored value of 300 is taken as 255 and does not count as damage.
        if (setting == KEY_SETTING_TIMEOUT) g_timeout = value > kTimeoutMax ? kTimeoutMax : static_cast<int>(value);
    }
    return true;
}

// Reads all records; false on a read error or damage.
bool keyfile_read_records(KvFile* file) {
    KvFileHeader header{};
    if (kv_file_header_read(file, &header) != 0 || header.kind != KEY_FILE_KIND) return false;
    const long file_size = kv_file_size(file);
    // The first set exists before any record is read, so entries in a file without a name record
    // have a set to go to.
    KeyLabelSet* current = push_set();
    if (current == nullptr) return false;
    for (;;) {
        KvRecordHeader rec{};
        if (kv_rec_header_read(file, &rec) != 0 || kv_file_error(file) != 0) return false;
        if (rec.type == KV_REC_END) return true;
        const long body_size = rec.length - kv_rec_header_size(rec);
        // This bound comes before the body is allocated, so a damaged length cannot ask for more
        // memory than the file has bytes.
        if (body_size < 0 || file_size < 0 || rec.position + rec.length > file_size) return false;
        const bool known = rec.type == KEY_REC_ENTRIES || rec.type == KEY_REC_LABELS ||
                           rec.type == KEY_REC_NAME || rec.type == KEY_REC_SETTINGS;
        if (known) {
            std::vector<uint8_t> body(static_cast<size_t>(body_size));
            if (body_size > 0 && kv_file_read(file, body.data(), body_size) != body_size) return false;
            bool ok = true;
            switch (rec.type) {
            case KEY_REC_ENTRIES:
                ok = read_entries(current, body, rec);
                current->used = true;
                break;
            case KEY_REC_LABELS:
                ok = read_labels(current, body, rec);
                current->used = true;
                break;
            case KEY_REC_NAME: {
                // The first name record names the set made at the start; a name after entries,
                // labels or another name opens a new set. Settings do not mark the set used, so
                // they may stand before the first name.
                if (current->used) {
                    current = push_set();
                    if (current == nullptr) return false;
                }
                // The name ends at its NUL or with the body; a record without
                // a body names the set "".
                current->name.assign(body.begin(), std::find(body.begin(), body.end(), uint8_t{0}));
                current->named = true;
                if (!enabled_on_load(current->name)) current->flags &= ~KEYSET_ENABLED;
                current->used = true;
                break;
            }
            default:
                ok = read_settings(body, rec);
                break;
            }
            if (!ok) return false;
        }
        // Seeking from the record's own start passes over the body of an unknown type, which was
        // not read.
        if (kv_file_seek(file, rec.position + rec.length, 0) != rec.position + rec.length) return false;
    }
}

int keyfile_read_image(KvFile* file, void*) { return keyfile_read(file); }

}  // namespace

const KeyLabelSet* key_label_sets() { return g_sets; }

int key_sequence_timeout() { return g_timeout; }

const char* key_label_find(int key) {
    for (const KeyLabelSet* set = g_sets; set != nullptr; set = set->next) {
        if (!(set->flags & KEYSET_ENABLED)) continue;
        // The first match ends the whole search, even with a null label; older sets are then not
        // asked.
        for (const KeyEntry& e : set->entries)
            if (e.key == key) return e.label;
    }
    return nullptr;
}

int key_label_set_enable(const char* name, int on) {
    if (name == nullptr) return -1;
    for (KeyLabelSet* set = g_sets; set != nullptr; set = set->next) {
        // Where several sets share a name, only the newest is switched.
        if (!set->named || set->name != name) continue;
        const int previous = (set->flags & KEYSET_ENABLED) ? 1 : 0;
        if (on)
            set->flags |= KEYSET_ENABLED;
        else
            set->flags &= ~KEYSET_ENABLED;
        return previous;
    }
    return -1;
}

void key_labels_free() {
    while (g_sets != nullptr) {
        KeyLabelSet* next = g_sets->next;
        delete g_sets;
        g_sets = next;
    }
    g_timeout = 0;
}

KeyLabelSet* key_label_set_new(const char* name) {
    KeyLabelSet* set = push_set();
    if (set != nullptr && name != nullptr) {
        set->name = name;
        set->named = true;
    }
    return set;
}

int key_label_set_add(KeyLabelSet* set, const uint8_t* sequence, int length, int key, const char* label) {
    if (set == nullptr || sequence == nullptr || length < 1 || length > KEY_SEQUENCE_MAX) return -1;
    KeyEntry e{};
    std::memcpy(e.sequence, sequence, static_cast<size_t>(length));
    e.length = length;
    e.key = key;
    if (label != nullptr) {
        const size_t n = std::strlen(label);
        std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
        if (!copy) return -1;
        std::memcpy(copy.get(), label, n + 1);
        // The address is taken before the move on the next line, which leaves copy null.
        e.label = copy.get();
        set->label_areas.push_back(std::move(copy));
    }
    set->entries.push_back(e);
    return 0;
}

int keyfile_read(KvFile* file) {
    // The old sets go before the header is checked, so a file of the wrong kind also leaves the
    // list empty.
    key_labels_free();
    if (!keyfile_read_records(file)) {
        key_labels_free();
        return -1;
    }
    return 0;
}

int keyinit_memory(const void* image, long length) {
    // A null image returns before keyfile_read, so the sets loaded earlier stay, unlike in
    // sm_n_keyinit.
    if (image == nullptr) return -1;
    if (length <= 0) return kv_with_memory_file(keyfile_read_image, image, nullptr);
    KvFile* file = kv_memfile_open_data(image, length);
    if (file == nullptr) return -1;
    const int result = keyfile_read(file);
    kv_file_close(file, 0);
    return result;
}

extern "C" int sm_n_keyinit(const char* name) {
    // The sets loaded before go first, also when the file cannot be found.
    key_labels_free();
    if (name == nullptr || *name == '\0') return -1;
    return kv_with_object_file(keyfile_read_image, name, OBJ_KEYS, nullptr);
}

// ---- Writing ----

namespace {

// Writes one record from a prepared body.
int keyfile_write_record(KvFile* file, int type, int subtype, unsigned count, const std::vector<uint8_t>& body) {
    KvRecordHeader rec{};
    rec.type = type;
    rec.subtype = subtype;
    rec.count = count;
    rec.short_form = KV_REC_SHORT_SIZE + static_cast<long>(body.size()) <= KV_REC_SHORT_MAX ? 1 : 0;
    if (kv_rec_begin(file, &rec) != 0) return -1;
    if (!body.empty() &&
        kv_file_write(file, body.data(), static_cast<long>(body.size())) != static_cast<long>(body.size()))
        return -1;
    return kv_rec_end(file, &rec);
}

int write_entries(KvFile* file, const KeyFileContent::Set& set) {
    if (set.entries.empty()) return 0;
    size_t s = 1;
    for (const auto& e : set.entries) {
        // A NUL inside a sequence would end it early in read_entries, which counts bytes up to the
        // first NUL.
        if (e.sequence.empty() || e.sequence.size() > static_cast<size_t>(KEY_SEQUENCE_MAX) ||
            e.sequence.find('\0') != std::string::npos || e.key < 0 || e.key > 0xffff)
            return -1;
        if (e.sequence.size() > s) s = e.sequence.size();
    }
    // The longest sequence sets the width for the whole set. If it has 3 bytes, items take 5, and
    // a 1-byte sequence is followed by two NULs from the zeroed body.
    const size_t item = 2 + s;
    const size_t per_record = (KV_REC_SHORT_MAX - KV_REC_SHORT_SIZE) / item;
    // A large set is split over several records; the reader appends them all to the same set.
    for (size_t first = 0; first < set.entries.size(); first += per_record) {
        const size_t n = std::min(per_record, set.entries.size() - first);
        std::vector<uint8_t> body(n * item, 0);
        for (size_t i = 0; i < n; ++i) {
            const auto& e = set.entries[first + i];
            be_put_s16(body.data(), i * item, static_cast<int16_t>(static_cast<uint16_t>(e.key)));
            std::memcpy(body.data() + i * item + 2, e.sequence.data(), e.sequence.size());
        }
        if (keyfile_write_record(file, KEY_REC_ENTRIES, static_cast<int>(s), static_cast<unsigned>(n), body) != 0)
            return -1;
    }
    return 0;
}

int write_labels(KvFile* file, const KeyFileContent::Set& set) {
    size_t first = 0;
    while (first < set.labels.size()) {
        // As many labels as keep every offset within 15 bits and the record short.
        std::vector<uint8_t> pairs;
        std::vector<uint8_t> area;
        size_t n = 0;
        for (size_t i = first; i < set.labels.size(); ++i) {
            const auto& l = set.labels[i];
            if (l.key < 0 || l.key > 0x7fff || l.text.find('\0') != std::string::npos ||
                l.text.size() + 1 > 0x7fff)
                return -1;
            const size_t grown = KV_REC_SHORT_SIZE + pairs.size() + 4 + area.size() + l.text.size() + 1;
            // The area size is the next label's offset, so it must fit in 15 bits. Requiring n > 0
            // lets one long label have a record to itself, so each pass of the outer loop
            // advances.
            if (n > 0 && (area.size() > 0x7fff || grown > static_cast<size_t>(KV_REC_SHORT_MAX))) break;
            pairs.resize(pairs.size() + 4);
            be_put_s16(pairs.data(), n * 4, l.key);
            // The labels "F1" and "Help" get offsets 0 and 3, each text being followed by its NUL.
            be_put_s16(pairs.data(), n * 4 + 2, static_cast<int32_t>(area.size()));
            area.insert(area.end(), l.text.begin(), l.text.end());
            area.push_back(0);
            ++n;
        }
        std::vector<uint8_t> body = pairs;
        body.insert(body.end(), area.begin(), area.end());
        if (keyfile_write_record(file, KEY_REC_LABELS, 0, static_cast<unsigned>(n), body) != 0) return -1;
        first += n;
    }
    return 0;
}

}  // namespace

int keyfile_write(KvFile* file, const KeyFileContent& content) {
    KvFileHeader header{KEY_FILE_VERSION, 0, KEY_FILE_KIND, 0};
    if (kv_file_header_write(file, &header) != 0) return -1;
    if (content.timeout >= 0) {
        // The writer refuses a time-out that the reader would cut to 255.
        if (content.timeout > kTimeoutMax) return -1;
        std::vector<uint8_t> body(4);
        be_put_s16(body.data(), 0, KEY_SETTING_TIMEOUT);
        be_put_s16(body.data(), 2, content.timeout);
        if (keyfile_write_record(file, KEY_REC_SETTINGS, 0, 1, body) != 0) return -1;
    }
    for (size_t i = 0; i < content.sets.size(); ++i) {
        const auto& set = content.sets[i];
        if (set.name.find('\0') != std::string::npos) return -1;
        if (!set.name.empty()) {
            std::vector<uint8_t> body(set.name.begin(), set.name.end());
            body.push_back(0);
            if (keyfile_write_record(file, KEY_REC_NAME, 0, 0, body) != 0) return -1;
        } else if (i > 0) {
            // Without a name record the reader would add this set's entries to the set before it.
            return -1;
        }
        // Entries go first because read_labels looks up each key among the entries already read.
        if (write_entries(file, set) != 0 || write_labels(file, set) != 0) return -1;
    }
    if (kv_rec_write_end(file, -1) != 0) return -1;
    return kv_file_error(file) != 0 ? -1 : 0;
}
