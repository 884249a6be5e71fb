// Memory-resident forms, saved screens and saved data.
#include "screens/memform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/textutil.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_field.h"
#include "sm_window.h"

namespace {

// Keeps three independent stores in memory: a sorted table of form images, a linked list of
// saved-screen entries and a ring of saved-data blocks. The object search reaches the form table
// through memform_open, which turns an image into a memory file. A saved-screen entry starts as a
// bare name; scr_saved_keep gives it the record when the screen closes, and scr_saved_open pushes
// that record back on the window stack. Saved data is written by sm_sv_data_range and parsed in
// full by data_parse before sm_rs_data puts any value, so both sides must walk fields and groups
// in the same order.
constexpr int kDataRing = 10;
constexpr int kValueMax = 65536;          // longest value saved or put back
constexpr int kClearArrayAttribute = 45;  // the field's array is cleared on reopening
constexpr int kShiftEnd = 255;

// ---- Memory-resident form table --------------------------------------------------------

std::vector<MemoryForm>& forms() {
    // A function-local static is built on first use, so forms can be added even while other static
    // objects are still being constructed.
    static std::vector<MemoryForm> table;
    return table;
}

// The hook is optional; without one no character menu counts as active and names are looked up in
// the form table.
bool memform_char_menu_active() {
    ScrWindowHooks& hooks = scr_window_hooks();
    return hooks.char_menu_active != nullptr && hooks.char_menu_active();
}

// Must run after entries are appended and before the next memform_find, whose binary search relies
// on this order. Equal names stay in the order they were added.
void forms_sort() {
    std::stable_sort(forms().begin(), forms().end(),
                     [](const MemoryForm& a, const MemoryForm& b) { return txt_name_cmp(a.name, b.name) < 0; });
}

// A null name or image is skipped and counts as success. The name is copied, but the image pointer
// is stored as it is, so the image must outlive its entry. The new entry goes at the end; the
// caller has to sort afterwards.
int forms_append(const char* name, const void* image, long length) {
    if (name == nullptr || image == nullptr) return 0;
    char* copy = mem_strndup(name, std::strlen(name) + 1);
    if (copy == nullptr) return -1;
    try {
        // A negative length is stored as 0, meaning unknown. If the table cannot grow, the name
        // copy is freed, since no entry owns it yet.
        forms().push_back({copy, image, length > 0 ? length : 0});
    } catch (const std::bad_alloc&) {
        sm_ffree(copy);
        return -1;
    }
    return 0;
}

// ---- Saved screens -----------------------------------------------------------------------

SavedScreen* g_memform_saved = nullptr;
// The entry found by the last plain lookup, or null. It must be reset before that entry is freed.
SavedScreen* g_saved_cache = nullptr;

// The normalized name in a new block (sm_ffree), or null.
char* normalized(const char* name) {
    if (name == nullptr) return nullptr;
    return fname_make(name, nullptr, kv_type_extension(OBJ_SCREEN), FNAME_ADD_EXT_IF_NONE);
}

// Compares record addresses, not names, so another open copy of the same screen does not count.
bool memform_on_stack(const ScreenRecord* record) {
    for (const ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
        if (s == record) return true;
    }
    return false;
}

// Frees the name and the entry but not a kept record, so callers run scr_saved_release first. The
// cache is dropped if it points here, otherwise the next lookup would read freed memory.
void entry_free(SavedScreen* entry) {
    if (entry == g_saved_cache) g_saved_cache = nullptr;
    sm_ffree(entry->name);
    sm_ffree(entry);
}

// ---- Saved data ----------------------------------------------------------------------------

struct DataSlot {
    char* block = nullptr;   // 4 length bytes, then the data
    int32_t length = 0;
};
// A slot with a null block is empty. Each slot owns its block until the slot is reused or
// sm_sv_data_free is called.
DataSlot g_ring[kDataRing];
// Index of the slot taken last. Starting at -1 makes the first save use slot 0, as (-1 + 1) % 10
// is 0; after slot 9 the next is (9 + 1) % 10, slot 0 again.
int g_ring_last = -1;

// Callers get this address, four bytes into the block; the address to free is slot.block.
char* slot_data(const DataSlot& slot) { return slot.block + sizeof(int32_t); }

// Recognizes a pointer by comparing it with the data address of each filled slot and never reads
// through it. Null, or a pointer into the middle of a block, gives null.
DataSlot* memform_slot_of(const char* data) {
    if (data == nullptr) return nullptr;
    for (DataSlot& slot : g_ring) {
        if (slot.block != nullptr && slot_data(slot) == data) return &slot;
    }
    return nullptr;
}

// Decides which of the two layouts a field has in saved data. Saving, parsing and restoring all
// ask this function, so they agree as long as the access hooks stay the same.
bool has_array(const FieldRecord* field) {
    const ScrFieldAccess& access = scr_field_access();
    return field->scroll != nullptr && access.occ_count != nullptr && access.occ_get != nullptr;
}

// Null when the field is in no group or when no hook can name the group.
const char* memform_group_of(FieldRecord* field) {
    const ScrFieldAccess& access = scr_field_access();
    if ((field->widget_flags & WIDGET_IN_GROUP) == 0 || access.group_name == nullptr) return nullptr;
    return access.group_name(field);
}

// The groups with a member among fields first..last, each once, in the order
// of their first members.
std::vector<std::string> groups_in_range(ScreenRecord* screen, int first, int last) {
    std::vector<std::string> names;
    if (screen->group_table_size <= 1) return names;
    for (int n = first; n <= last; ++n) {
        // Reads the elements without a null check, so the range must have passed range_ok. Field
        // numbers start at 1, hence n - 1.
        const char* group = memform_group_of(screen->elements[n - 1]->field);
        if (group != nullptr && std::find(names.begin(), names.end(), group) == names.end()) names.emplace_back(group);
    }
    return names;
}

// Whether fields first..last of the screen are all present.
bool range_ok(const ScreenRecord* screen, int first, int last) {
    // An empty screen fails here too: its whole range is 1 to 0, and first > last is refused.
    if (screen == nullptr || first < 1 || last > screen->element_count || first > last) return false;
    for (int n = first; n <= last; ++n) {
        if (screen->elements[n - 1] == nullptr) return false;
    }
    return true;
}

// An array can have several elements on the screen, each with its own field number. Testing for
// the first one makes the array be handled once, under that number.
bool is_first_element(const ElementRecord* e) { return e == &e->field->elements[0]; }

// A reader over saved data that never passes its length.
struct DataReader {
    const char* data;
    int32_t length;
    int32_t at = 0;

    bool text(const char** out) {
        // On failure the position does not move. With the five bytes "ab", 0, "c", 0, the first
        // call yields "ab" and moves to 3, the second yields "c" and moves to 5, and the third
        // fails.
        if (at >= length) return false;
        const void* end = std::memchr(data + at, 0, static_cast<size_t>(length - at));
        if (end == nullptr) return false;
        *out = data + at;
        at = static_cast<int32_t>(static_cast<const char*>(end) - data) + 1;
        return true;
    }
    bool bytes(int n, const unsigned char** out) {
        // Since at never exceeds length, the subtraction cannot go negative, and comparing this
        // way avoids overflow in at + n.
        if (length - at < n) return false;
        *out = reinterpret_cast<const unsigned char*>(data + at);
        at += n;
        return true;
    }
};

// One occurrence of an array as saved.
struct SavedOccurrence {
    uint32_t attribute;
    const char* text;
};

// The parsed contents of saved data for a range of fields.
struct ParsedData {
    std::vector<const char*> plain;                       // per field number of the range, null for arrays
    std::vector<std::vector<SavedOccurrence>> arrays;     // per field number, for first elements of arrays
    std::vector<const char*> groups;
};

// Parses the data against the fields of the range; false when they do not
// match (the data were saved from other fields).
bool data_parse(ScreenRecord* screen, int first, int last, DataReader& reader, ParsedData& parsed) {
    // Nothing on the screen is changed here. The parsed texts point into the saved block and are
    // valid only while that block exists. An array with the two values "A" and "B" takes 2 + 6 + 6
    // + 1 = 15 bytes: the count, two attribute words each with text and zero byte, and the closing
    // zero.
    const size_t count = static_cast<size_t>(last - first + 1);
    parsed.plain.assign(count, nullptr);
    parsed.arrays.assign(count, {});
    for (int n = first; n <= last; ++n) {
        const ElementRecord* e = screen->elements[n - 1];
        const size_t index = static_cast<size_t>(n - first);
        if (has_array(e->field)) {
            // Later elements of an array have no bytes of their own in the data, so the reader
            // must not move for them.
            if (!is_first_element(e)) continue;
            const unsigned char* p;
            if (!reader.bytes(2, &p)) return false;
            // High byte first: the bytes 1 and 2 give 1 * 256 + 2 = 258 occurrences.
            const unsigned occurrences = static_cast<unsigned>(p[0] << 8 | p[1]);
            for (unsigned k = 0; k < occurrences; ++k) {
                SavedOccurrence occ{};
                if (!reader.bytes(4, &p)) return false;
                // Each byte is widened to unsigned before its shift, because shifting a large byte
                // by 24 as an int could reach the sign bit.
                occ.attribute = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3];
                if (!reader.text(&occ.text)) return false;
                parsed.arrays[index].push_back(occ);
            }
            // The closing zero byte doubles as a check: another value here means that the data
            // does not fit this array.
            if (!reader.bytes(1, &p) || p[0] != 0) return false;
        } else if (!reader.text(&parsed.plain[index])) {
            return false;
        }
    }
    const std::vector<std::string> groups = groups_in_range(screen, first, last);
    // Data that ends right after the fields is accepted and leaves the group list empty. Once
    // there are bytes left, a value is required for each group.
    if (reader.at < reader.length) {
        for (size_t g = 0; g < groups.size(); ++g) {
            const char* text;
            if (!reader.text(&text)) return false;
            parsed.groups.push_back(text);
        }
    }
    // Bytes left over mean that the data came from a different set of fields, so the match is
    // refused.
    return reader.at == reader.length;
}

}  // namespace

// ---- Memory-resident form table ------------------------------------------------------------

int memform_add_list(const MemoryFormPair* list) {
    if (list == nullptr) return 0;
    for (const MemoryFormPair* p = list; p->image != nullptr; ++p) {
        // Pairs appended before a failure stay in the table, so it is sorted in this case as well;
        // otherwise memform_find could miss entries.
        if (forms_append(p->name, p->image, 0) != 0) {
            forms_sort();
            return -1;
        }
    }
    forms_sort();
    memform_search_install();
    return 0;
}

// Sorts on each call, so for many forms memform_add_list does less work: it sorts once at the end.
int memform_add(const char* name, const void* image, long length) {
    if (forms_append(name, image, length) != 0) return -1;
    forms_sort();
    memform_search_install();
    return 0;
}

// Only sets the hook pointer, so repeated calls do no more than the first.
void memform_search_install() { kv_search_hooks().memory_object_open = memform_open; }

// Frees the name copies, which the table owns, and leaves the images alone. The search hook stays
// set and finds an empty table afterwards.
void memform_clear() {
    for (MemoryForm& form : forms()) sm_ffree(form.name);
    forms().clear();
}

// Halves the range from low up to but not including high. With five entries it tries index 2, and
// if that name sorts before the wanted one it goes on at 3 + (5 - 3) / 2 = 4. The pointer leads
// into the table, so adding or clearing forms can make it invalid.
const MemoryForm* memform_find(const char* name) {
    if (name == nullptr) return nullptr;
    const std::vector<MemoryForm>& table = forms();
    size_t low = 0;
    size_t high = table.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int order = txt_name_cmp(table[mid].name, name);
        if (order == 0) return &table[mid];
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return nullptr;
}

// While a character menu is active the form table is not consulted, even when the hook is missing
// or returns null.
const void* memform_image(const char* name) {
    if (memform_char_menu_active()) {
        ScrWindowHooks& hooks = scr_window_hooks();
        return hooks.char_menu_image != nullptr ? hooks.char_menu_image(name) : nullptr;
    }
    const MemoryForm* form = memform_find(name);
    return form != nullptr ? form->image : nullptr;
}

// If the second of three names stops the walk the result is 1; if none does, it is the table size,
// 3.
int memform_walk(int (*fn)(const char* name, void* datum), void* datum) {
    const std::vector<MemoryForm>& table = forms();
    size_t i = 0;
    for (; i < table.size(); ++i) {
        if (fn(table[i].name, datum) != 0) break;
    }
    return static_cast<int>(i);
}

KvFile* memform_open(const char* name) {
    const void* image = nullptr;
    long length = 0;
    // The character-menu hook gives no length, so such an image is opened through its end record,
    // like a form added with length 0.
    if (memform_char_menu_active()) {
        image = memform_image(name);
    } else if (const MemoryForm* form = memform_find(name)) {
        image = form->image;
        if (form->length > 0) length = form->length;
    }
    if (image == nullptr) return nullptr;
    // An image of unknown length ends at its end record.
    return length > 0 ? kv_memfile_open_data(image, length) : kv_image_open(image);
}

// ---- Saved screens -------------------------------------------------------------------------

SavedScreen* scr_saved_lookup(const char* name, SavedScreen*** link) {
    // With a null name, or when no normalized name can be made, the function returns before it
    // sets the caller's link.
    char* wanted = normalized(name);
    if (wanted == nullptr) return nullptr;
    SavedScreen* found = nullptr;
    // The cache can serve only a plain lookup, because it holds no link to the entry.
    if (link == nullptr && g_saved_cache != nullptr && txt_name_cmp(g_saved_cache->name, wanted) == 0) {
        found = g_saved_cache;
    } else {
        // Walks by the address of each next pointer, so that a caller can unlink an entry the same
        // way at the head and further down. When nothing matches, the link is the null one at the
        // end of the list.
        SavedScreen** at = &g_memform_saved;
        while (*at != nullptr && txt_name_cmp((*at)->name, wanted) != 0) at = &(*at)->next;
        found = *at;
        // A caller that asks for the link may be about to remove the entry, so the cache is
        // cleared; a plain lookup stores its result there, even a null one.
        if (link != nullptr) {
            *link = at;
            g_saved_cache = nullptr;
        } else {
            g_saved_cache = found;
        }
    }
    sm_ffree(wanted);
    return found;
}

int scr_saved_release(SavedScreen* entry) {
    if (entry == nullptr || entry->record == nullptr) return 1;
    if (memform_on_stack(entry->record)) return 0;
    ScreenRecord* record = entry->record;
    // Cleared before the record is freed, so the entry does not point at a record being destroyed.
    entry->record = nullptr;
    scr_free(record);
    return 1;
}

// Null both when the name is not saved and when its entry holds no record at the moment.
ScreenRecord* scr_saved_record(const char* name) {
    SavedScreen* entry = scr_saved_lookup(name, nullptr);
    return entry != nullptr ? entry->record : nullptr;
}

const char* scr_saved_name(const char* name) {
    SavedScreen* entry = scr_saved_lookup(name, nullptr);
    return entry != nullptr ? entry->name : nullptr;
}

// Each entry leaves the list before its record is released, so a lookup made during the release
// cannot find it. A record still on the window stack is not freed; only its entry goes.
void scr_saved_clear_all() {
    g_saved_cache = nullptr;
    while (SavedScreen* entry = g_memform_saved) {
        g_memform_saved = entry->next;
        scr_saved_release(entry);
        entry_free(entry);
    }
}

int scr_saved_find(const char* name, int line) {
    SavedScreen* entry = scr_saved_lookup(name, nullptr);
    if (entry == nullptr) return 0;
    if (entry->record != nullptr) return 1;
    // Any line other than -1 needs a record that is already held. For -1 the stack is searched
    // from the base up, so the lowest open screen of that name is taken.
    if (line != -1) return 0;
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr; s = s->above) {
        char* open_name = normalized(s->name);
        const bool same = open_name != nullptr && txt_name_cmp(open_name, entry->name) == 0;
        sm_ffree(open_name);
        if (same) {
            entry->record = s;
            return 1;
        }
    }
    return 0;
}

// Returns -2 when no record is held. An open error is passed on before the entry is touched, so
// the entry still holds the record.
int scr_saved_open(const char* name, int line, int column) {
    SavedScreen* entry = scr_saved_lookup(name, nullptr);
    if (entry == nullptr || entry->record == nullptr) return -2;
    ScreenRecord* record = entry->record;
    const bool as_window = scr_current() != nullptr && line >= 0;
    const int result = as_window ? scr_open_as_window(record, line, column) : scr_open_as_form(record);
    if (result != 0) return result;
    record->flags |= SCR_FROM_FILE;
    // The record is on the stack now; the entry gets it back when it closes.
    if (SavedScreen* again = scr_saved_lookup(name, nullptr); again != nullptr && again->record == record) {
        again->record = nullptr;
    }
    const int finished = scr_open_finish(0);
    // Finishing the open can leave another screen current. The record is then not touched any
    // further, since it may no longer be open.
    if (scr_current() != record) return finished;
    ScrFieldAccess& access = scr_field_access();
    for (int n = 1; n <= record->element_count; ++n) {
        ElementRecord* e = record->elements[n - 1];
        if (e == nullptr || !is_first_element(e)) continue;
        FieldRecord* field = e->field;
        // The kept record still has the state of its last use, so each field is reset once, at its
        // first element: scrolled back to occurrence 1, with shift 255 for right-justified fields
        // and 0 for others.
        if (access.scroll_to != nullptr) access.scroll_to(n, 1, (e->protect & PROT_RTJUST) != 0 ? kShiftEnd : 0);
        if (edit_find(field->header.ext, kClearArrayAttribute) != nullptr && access.clear_array != nullptr) {
            access.clear_array(n);
        }
        // Clears both bits, so marks left from the earlier use do not count for the reopened
        // screen.
        sm_t_bitop(n, BIT_CLR, N_MDT);
        sm_t_bitop(n, BIT_CLR, N_VALIDED);
    }
    return finished;
}

int scr_saved_keep(ScreenRecord* screen) {
    if (screen == nullptr || screen->name == nullptr) return 0;
    SavedScreen* entry = scr_saved_lookup(screen->name, nullptr);
    if (entry == nullptr) return 0;
    // This is the case after scr_saved_find took a screen that was still open: the entry has the
    // record already, and the caller must still not free it.
    if (entry->record == screen) return 1;
    // The entry holds another copy of the screen already: this one goes.
    if (entry->record != nullptr) return 0;
    entry->record = screen;
    return 1;
}

// Only registers names; no screen is opened or read. Returns 1 on lack of memory, and names
// registered before that stay.
extern "C" int sm_svscreen(char** names, int count) {
    if (names == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        // The lookup sees entries added earlier in this loop, so a name given twice gets one
        // entry.
        if (names[i] == nullptr || scr_saved_lookup(names[i], nullptr) != nullptr) continue;
        auto* entry = static_cast<SavedScreen*>(mem_zalloc(sizeof(SavedScreen)));
        char* name = normalized(names[i]);
        if (entry == nullptr || name == nullptr) {
            sm_ffree(entry);
            sm_ffree(name);
            return 1;
        }
        entry->name = name;
        entry->next = g_memform_saved;
        g_memform_saved = entry;
    }
    return 0;
}

// Names that are null or not saved are skipped. The entry is unlinked first and only then released
// and freed, so the list never contains a freed entry.
extern "C" int sm_unsvscreen(char** names, int count) {
    if (names == nullptr) return 0;
    for (int i = 0; i < count; ++i) {
        SavedScreen** link = nullptr;
        SavedScreen* entry = names[i] != nullptr ? scr_saved_lookup(names[i], &link) : nullptr;
        if (entry == nullptr) continue;
        *link = entry->next;
        scr_saved_release(entry);
        entry_free(entry);
    }
    return 0;
}

extern "C" int sm_issv(const char* name) { return scr_saved_lookup(name, nullptr) != nullptr ? 1 : 0; }

// Registers the name and, when a control hook is set, also opens and closes the screen once so
// that its record is kept right away. Without the hook, the record is kept when the screen is next
// closed. If opening fails, the error is returned and the name stays registered.
extern "C" int sm_load_screen(const char* name) {
    if (name == nullptr) return -3;
    if (sm_issv(name)) return 0;
    char* names[] = {const_cast<char*>(name)};
    if (sm_svscreen(names, 1) != 0) return -3;
    ScreenRecord* current = scr_current();
    // If the current screen has this name, there is no need to open it a second time. Both names
    // are normalized first, so one with the screen extension matches one without.
    if (current != nullptr && current->name != nullptr) {
        char* a = normalized(current->name);
        char* b = normalized(name);
        const bool same = a != nullptr && b != nullptr && txt_name_cmp(a, b) == 0;
        sm_ffree(a);
        sm_ffree(b);
        if (same) return 0;  // kept when it closes
    }
    ControlHook hook = xi_control_hook();
    if (hook == nullptr) return 0;
    const int result = sm_r_at_cur(name);
    if (result != 0) return result;
    ScreenRecord* loaded = scr_current();
    if (hook(XI_KEEP_UNSEEN, 1, loaded) == 0 && scr_window_hooks().flush != nullptr) scr_window_hooks().flush();
    sm_close_screen();
    // The record is kept by its saved entry unless it was released meanwhile.
    ScreenRecord* kept = scr_saved_record(name);
    return hook(XI_KEEP_UNSEEN, 0, kept);
}

// A null name is skipped by sm_unsvscreen, and the result is 0 whether or not the name was saved.
extern "C" int sm_unload_screen(const char* name) {
    char* names[] = {const_cast<char*>(name)};
    sm_unsvscreen(names, 1);
    return 0;
}

// ---- Saved data ----------------------------------------------------------------------------

extern "C" char* sm_save_data(void) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return nullptr;
    return sm_sv_data_range(1, screen->element_count);
}

// Builds all the data in a string and touches the ring only once the final block is filled, so a
// save that returns null leaves the earlier blocks in place.
extern "C" char* sm_sv_data_range(int first, int last) {
    ScreenRecord* screen = scr_current();
    if (!range_ok(screen, first, last)) return nullptr;
    ScrFieldAccess& access = scr_field_access();
    std::string data;
    std::vector<char> value(kValueMax);
    try {
        for (int n = first; n <= last; ++n) {
            ElementRecord* e = screen->elements[n - 1];
            if (has_array(e->field)) {
                if (!is_first_element(e)) continue;
                int count = access.occ_count(e->field);
                // The count is stored in two bytes, so it is held between 0 and 65535; an array of
                // 70000 occurrences is saved up to number 65535.
                if (count < 0) count = 0;
                if (count > 0xFFFF) count = 0xFFFF;
                be_append_u16(data, static_cast<unsigned>(count));
                for (int k = 1; k <= count; ++k) {
                    uint32_t attribute = 0;
                    // A negative length means no value: the attribute is written as zero and the
                    // text as a lone zero byte, which keeps the occurrence's place in the
                    // sequence.
                    const int length = access.occ_get(n, k, value.data(), value.size(), &attribute);
                    be_append_u32(data, length < 0 ? 0 : attribute);
                    if (length > 0) data.append(value.data(), static_cast<size_t>(length));
                    data.push_back('\0');
                }
                data.push_back('\0');
            } else {
                const int length = scr_fld_get(n, value.data(), value.size());
                if (length > 0) data.append(value.data(), static_cast<size_t>(length));
                data.push_back('\0');
            }
        }
        for (const std::string& group : groups_in_range(screen, first, last)) {
            const int length = sm_n_getfield(value.data(), group.c_str());
            if (length > 0) data.append(value.data(), static_cast<size_t>(length));
            data.push_back('\0');
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The length has to fit in a signed 32-bit number, with room left for the four bytes that hold
    // it.
    if (data.size() > static_cast<size_t>(INT32_MAX) - sizeof(int32_t)) return nullptr;
    auto* block = static_cast<char*>(sm_fmalloc(sizeof(int32_t) + data.size()));
    if (block == nullptr) return nullptr;
    const auto length = static_cast<int32_t>(data.size());
    std::memcpy(block, &length, sizeof length);
    std::memcpy(block + sizeof(int32_t), data.data(), data.size());
    // Advancing the ring ends the life of the block in the slot taken, so a pointer returned ten
    // saves earlier is no longer valid.
    g_ring_last = (g_ring_last + 1) % kDataRing;
    DataSlot& slot = g_ring[g_ring_last];
    sm_ffree(slot.block);
    slot.block = block;
    slot.length = length;
    return slot_data(slot);
}

// Pointers that match no filled slot are ignored, so freeing the same data twice in a row does
// nothing the second time. After freeing slot 3 as the last taken, the index becomes (3 + 9) % 10
// = 2, and the next save uses slot 3 again. Any other freed slot stays empty until the ring comes
// round to it.
extern "C" void sm_sv_data_free(char* data) {
    DataSlot* slot = memform_slot_of(data);
    if (slot == nullptr) return;
    sm_ffree(slot->block);
    slot->block = nullptr;
    slot->length = 0;
    // The next save takes this slot again when it was the last one taken.
    if (slot == &g_ring[g_ring_last]) g_ring_last = (g_ring_last + kDataRing - 1) % kDataRing;
}

// Data saved from a smaller range normally fails to match here; it has to be put back with
// sm_rs_data and the range it was saved from.
extern "C" int sm_restore_data(const char* data) {
    ScreenRecord* screen = scr_current();
    if (data == nullptr) return 0;
    if (screen == nullptr) return -1;
    return sm_rs_data(1, screen->element_count, data);
}

// Data that does not match the range is refused before the screen is changed. Once the puts have
// begun, a failure returns -1 and the values already put stay.
extern "C" int sm_rs_data(int first, int last, const char* data) {
    if (data == nullptr) return 0;
    ScreenRecord* screen = scr_current();
    if (!range_ok(screen, first, last)) return -1;
    // Only data this module handed out and has not freed are read: their
    // length is known, so nothing before or past them is touched.
    const DataSlot* slot = memform_slot_of(data);
    if (slot == nullptr) return -1;
    DataReader reader{data, slot->length};
    ParsedData parsed;
    try {
        if (!data_parse(screen, first, last, reader, parsed)) return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    ScrFieldAccess& access = scr_field_access();
    for (int n = first; n <= last; ++n) {
        // The screen may change under a put; stop when it did.
        if (scr_current() != screen) return -1;
        ElementRecord* e = screen->elements[n - 1];
        const size_t index = static_cast<size_t>(n - first);
        if (!has_array(e->field)) {
            if (sm_putfield(n, parsed.plain[index]) != 0) return -1;
            continue;
        }
        if (!is_first_element(e)) continue;
        // The array is cleared first unless sync_within is set and answers false; without
        // clearing, occurrences beyond the saved ones are not removed here.
        const bool clear = access.sync_within == nullptr || access.sync_within(e->field, last);
        if (clear && access.clear_array != nullptr && access.clear_array(n) != 0) return -1;
        int k = 1;
        for (const SavedOccurrence& occ : parsed.arrays[index]) {
            // Occurrences are numbered from 1 in the order they were saved. The put hook is needed
            // only if there is at least one to put back.
            if (access.occ_put == nullptr || access.occ_put(n, k, occ.text, occ.attribute) != 0) return -1;
            ++k;
        }
    }
    // Groups come after all fields, as in the saved data. Their names are not stored, so the same
    // walk over the range pairs each value with its group by position.
    if (!parsed.groups.empty()) {
        const std::vector<std::string> groups = groups_in_range(screen, first, last);
        for (size_t g = 0; g < groups.size() && g < parsed.groups.size(); ++g) {
            if (sm_n_putfield(groups[g].c_str(), parsed.groups[g]) != 0) return -1;
        }
    }
    return 0;
}
