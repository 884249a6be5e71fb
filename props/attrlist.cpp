// Attribute lists: finding records by code, splicing records in, replacing code
// families, colon expansion of the texts that hold references, reading a list
// from a screen file, and the add-in records of the presentation layer.
#include "props/attrlist.h"

#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/kvfile.h"
#include "foundation/msgtable.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/ldb.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "zel/colon.h"

namespace {

// A record is its length byte, its code byte and then the data, and the length counts all of them.
// A zero byte where the next length would stand ends the list.
constexpr size_t kHeader = 2;             // length and code
// The length has only one byte, so header and data together can't go past 255.
constexpr size_t kRecordMax = 255;
constexpr long kReadStep = 65536;         // a stored 16-bit length lost multiples of this
constexpr long kReadLimit = 0xFFFF0000L;
constexpr int kAppQueryNoExpand1 = 8;     // application-manager queries: a non-zero answer
constexpr int kAppQueryNoExpand2 = 9;     // to either leaves texts unexpanded

// The list's bytes sit directly behind the ExtRecord header in the same allocation, so freeing the
// record ends the life of each pointer into its list.
uint8_t* list_items(ExtRecord* record) { return reinterpret_cast<uint8_t*>(record) + sizeof(ExtRecord); }

// A record of length 1 has no code byte. Without the length test, record[1] would be the next
// record's length, read as a code.
bool has_code(const uint8_t* record, int code) { return record[0] >= kHeader && record[1] == code; }

// A negative sub_code accepts every record of the code. Otherwise the first data byte is compared,
// and a record too short to have one doesn't match.
bool matches(const uint8_t* record, int code, int sub_code) {
    if (!has_code(record, code)) return false;
    return sub_code < 0 || (record[0] >= kHeader + 1 && record[2] == sub_code);
}

// The records of a bare list, in order.
std::vector<const uint8_t*> records_of(const uint8_t* items) {
    // The pointers lead into the list itself and aren't copies, so they hold only until that list
    // is freed. A null list gives an empty vector.
    std::vector<const uint8_t*> out;
    if (items == nullptr) return out;
    for (const uint8_t* p = items; p[0] != 0; p += p[0]) out.push_back(p);
    return out;
}

// Replaces the object's list by the records given (in order), with the new
// record (may be null) spliced in before the record at index insert_at. No
// records at all: the object is left without a list.
int list_rebuild(ExtRecord** chain, const std::vector<const uint8_t*>& kept, const uint8_t* added,
                 size_t insert_at) {
    // The count starts at 1 for the closing zero byte, so a size still at 1 means that no record
    // is left.
    size_t size = 1;
    for (const uint8_t* r : kept) size += r[0];
    if (added != nullptr) size += added[0];
    if (size == 1) {
        edit_list_free(chain);
        return 0;
    }
    // The new list is built in full while the old one is still attached, because kept points into
    // the old one. A failed allocation here also leaves the object's list as it was.
    ExtRecord* record = ext_new(EXT_EDIT_LIST, sizeof(ExtRecord) + size);
    if (record == nullptr) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return EDIT_E_MEMORY;
    }
    uint8_t* out = list_items(record);
    // The loop runs one step past the last kept record so that insert_at == kept.size() appends.
    // With three kept records, an insert_at of 3 puts the new one last.
    for (size_t k = 0; k <= kept.size(); ++k) {
        if (k == insert_at && added != nullptr) {
            std::memcpy(out, added, added[0]);
            out += added[0];
        }
        if (k < kept.size()) {
            std::memcpy(out, kept[k], kept[k][0]);
            out += kept[k][0];
        }
    }
    *out = 0;
    // From here on the pointers in kept are dead. The old list may go only after the last memcpy
    // out of it.
    edit_list_free(chain);
    // The chain has a head whenever it held a list; without one a failed
    // attach means nothing was there to keep.
    if (ext_attach(chain, record) == nullptr) {
        sm_ffree(record);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return EDIT_E_MEMORY;
    }
    return 0;
}

// With no application manager installed, texts are expanded. The second query is made only when
// the first one answered zero.
bool expansion_suppressed() {
    auto hook = scr_window_hooks().app_manager;
    return hook != nullptr && (hook(kAppQueryNoExpand1, 0, nullptr) != 0 || hook(kAppQueryNoExpand2, 0, nullptr) != 0);
}

// The record itself, or for a code whose text holds colon references a copy
// with the references replaced, in a rotating temporary buffer.
const uint8_t* attrlist_expanded(const uint8_t* record) {
    const int offset = edit_colon_text_offset(record[1]);
    if (offset < 0) return record;
    // These leading bytes are carried over unchanged in front of the text. For code 14 the offset
    // is 10, so lead is 12.
    const size_t lead = kHeader + static_cast<size_t>(offset);
    if (record[0] <= lead) return record;
    // The stored text may lack its zero byte: copy it out terminated.
    char text[kRecordMax + 1];
    const size_t text_bytes = record[0] - lead;
    std::memcpy(text, record + lead, text_bytes);
    text[text_bytes] = '\0';
    // The search for a colon comes first, so the application manager is asked only about texts
    // that could change.
    if (std::strchr(text, ':') == nullptr || expansion_suppressed()) return record;
    char* result = nullptr;
    // When the expansion fails, the caller gets the stored record with its references still in
    // place.
    if (zel_colon_expand(&result, text, 0, 0, ZEL_COLONS_UNKNOWN, 0) != 0 || result == nullptr) return record;
    auto* copy = reinterpret_cast<uint8_t*>(fld_tmp_buffer());
    // The new length, lead + n + 1, must fit in one byte. With a lead of 2 the room is 252, and 2
    // + 252 + 1 gives 255. A longer result is cut to fit.
    const size_t room = 254 - lead;
    size_t n = std::strlen(result);
    if (n > room) n = room;
    std::memcpy(copy, record, lead);
    std::memcpy(copy + lead, result, n);
    copy[lead + n] = 0;
    copy[0] = static_cast<uint8_t>(lead + n + 1);
    sm_ffree(result);
    return copy;
}

// Two codes that are replaced together: putting records under either one removes the old records
// of both.
struct Family {
    int leader;
    int companion;
};

constexpr Family kFamilies[] = {
    {ED_RANGE_LOW, ED_RANGE_HIGH}, {ED_HELPSCR, ED_HARDHLP},     {ED_ITEMSCR, ED_HARDITM},
    {ED_ZEL_SOURCE, ED_ZEL_COMPILED}, {ED_SDATETIME, ED_UDATETIME},
};

// A third of 0 means the family has only two codes.
bool in_family(int code, int leader, int companion, int third) {
    return code == leader || code == companion || (third != 0 && code == third);
}

// Temporarily makes a screen current, restoring the old one on leaving.
class CurrentScreen {
public:
    // A null screen leaves the current one in place, so the lookups taking a screen then work on
    // whatever is current.
    explicit CurrentScreen(ScreenRecord* screen) : saved_(scr_window_stack().current) {
        if (screen != nullptr) scr_window_stack().current = screen;
    }
    ~CurrentScreen() { scr_window_stack().current = saved_; }
    // A copy would put the saved screen back a second time when it is destroyed, perhaps after
    // another screen was made current.
    CurrentScreen(const CurrentScreen&) = delete;
    CurrentScreen& operator=(const CurrentScreen&) = delete;

private:
    ScreenRecord* saved_;
};

// Field numbers run from 1 to element_count on the current screen. A number outside that range, or
// no current screen, gives null.
FieldRecord* attrlist_widget_of(int field_number) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || field_number < 1 || field_number > screen->element_count) return nullptr;
    return scr_field_of(screen, field_number);
}

// Add-in attributes stored with '.' as the decimal point.
constexpr int kNumericAddins[] = {9, 10, 13, 14, 15, 16, 17, 18, 19, 24, 25, 37, 38, 48, 49, 50, 51, 62, 63, 64, 65, 76};
// Geometry attributes cleared by the add-in reset.
constexpr int kScreenGeometry[] = {13, 14, 24, 25, 44, 45};
constexpr int kObjectGeometry[] = {15, 16, 37, 38, 39, 40, 41, 42, 46, 47, 75};

// Widget types whose texts may begin with blanks before the mnemonic.
constexpr int kPushButton = 4;
constexpr int kToggleButton = 5;

bool is_numeric_addin(int number) {
    for (int n : kNumericAddins) {
        if (n == number) return true;
    }
    return false;
}

}  // namespace

// ---- Whole lists --------------------------------------------------------------------

const uint8_t* edit_list_of(ExtRecord* head) {
    // The result points into the chain's own record and goes stale as soon as the list is replaced
    // or freed.
    ExtRecord* record = ext_find(head, EXT_EDIT_LIST);
    return record != nullptr ? list_items(record) : nullptr;
}

// The length includes the closing zero byte: records of 4 and 3 bytes give 8. A null list counts
// as an empty one, which is 1. The list must be terminated, as no bound is checked here;
// edit_list_measure is the form with a bound.
size_t edit_list_length(const uint8_t* items) {
    if (items == nullptr) return 1;
    size_t at = 0;
    while (items[at] != 0) at += items[at];
    return at + 1;
}

// Gives 0 when no closing zero byte is reached inside size, also when a record's length leads past
// the end. Records of 4 and 3 bytes measure 8 in a buffer of 8, but 0 in a buffer of 7.
size_t edit_list_measure(const uint8_t* items, size_t size) {
    size_t at = 0;
    while (at < size) {
        if (items[at] == 0) return at + 1;
        at += items[at];
    }
    return 0;
}

int edit_list_set(ExtRecord** chain, const uint8_t* items, size_t length) {
    // A length of 0 asks for the list to be measured up to its zero byte.
    if (items != nullptr && length == 0) length = edit_list_length(items);
    // A length of 1 is the closing zero byte alone. Such a list isn't stored; the object's list is
    // removed instead.
    if (items == nullptr || length <= 1) {
        edit_list_free(chain);
        return 0;
    }
    ExtRecord* record = ext_new(EXT_EDIT_LIST, sizeof(ExtRecord) + length);
    if (record == nullptr) return -1;
    // The copy is made before the old list is freed, so items may point into the list being
    // replaced.
    std::memcpy(list_items(record), items, length);
    edit_list_free(chain);
    if (ext_attach(chain, record) == nullptr) {
        sm_ffree(record);
        return -1;
    }
    return 0;
}

void edit_list_free(ExtRecord** chain) { ext_detach(chain, EXT_EDIT_LIST, 1); }

// Returns the number of bytes taken from the file, -1 on a failed read or allocation, or -4 when
// the list would grow to the limit. A stored length of 0 or less reads nothing and leaves the
// chain's list alone.
long edit_list_read(ExtRecord** chain, KvFile* file, long stored_length) {
    if (stored_length <= 0) return 0;
    long total = stored_length;
    auto* buffer = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(total)));
    if (buffer == nullptr) return -1;
    if (kv_file_read(file, buffer, total) != total) {
        sm_ffree(buffer);
        return -1;
    }
    size_t measured = edit_list_measure(buffer, static_cast<size_t>(total));
    // No closing zero byte means the stored length was too short, so the read goes on in steps of
    // 65536. A list of 70000 bytes is stored as 4464; the first read finds no end, and one further
    // step brings the total to 70000.
    while (measured == 0) {
        if (total + kReadStep >= kReadLimit) {
            sm_ffree(buffer);
            return -4;
        }
        auto* grown = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(total + kReadStep)));
        if (grown == nullptr) {
            sm_ffree(buffer);
            return -1;
        }
        std::memcpy(grown, buffer, static_cast<size_t>(total));
        sm_ffree(buffer);
        buffer = grown;
        // The file is read straight on from where the last read stopped, so nothing else may move
        // its position in between.
        if (kv_file_read(file, buffer + total, kReadStep) != kReadStep) {
            sm_ffree(buffer);
            return -1;
        }
        total += kReadStep;
        measured = edit_list_measure(buffer, static_cast<size_t>(total));
    }
    // Only the measured bytes are stored, and edit_list_set copies them, so the buffer is freed
    // whatever the result.
    const int rc = edit_list_set(chain, buffer, measured);
    sm_ffree(buffer);
    return rc != 0 ? -1 : total;
}

// ---- Finding -----------------------------------------------------------------------

int edit_colon_text_offset(int code) {
    // The value is the number of data bytes, counted after length and code, that stand in front of
    // the text. Codes giving -1 are never expanded.
    switch (code) {
        case 2: case 3: case 18: case 25: case 36: case 88: return 0;
        case 83: case 84: case 85: case 86: return 1;
        case 87: return 2;
        case 14: return 10;
        default: return -1;
    }
}

// Takes the first record of the code. The result points either into the list or, when references
// were replaced, to a temporary buffer that later calls reuse, so it is for immediate use.
const uint8_t* edit_find_in(const uint8_t* items, int code) {
    if (items == nullptr) return nullptr;
    for (size_t at = 0; items[at] != 0; at += items[at]) {
        if (has_code(items + at, code)) return attrlist_expanded(items + at);
    }
    return nullptr;
}

const uint8_t* edit_find(ExtRecord* head, int code) { return edit_find_in(edit_list_of(head), code); }

// Returns the text's full length even when the buffer was too small, so a result of size or more
// tells the caller that the copy was cut. A null buffer only measures, and -1 means there is no
// such record.
int edit_text(ExtRecord* head, int code, char* buffer, size_t size) {
    const uint8_t* item = edit_find(head, code);
    if (item == nullptr) return -1;
    // The text ends at its zero byte or at the record's end, whichever comes first, since a stored
    // text may lack the zero.
    const size_t data = item[0] - kHeader;
    size_t n = 0;
    while (n < data && item[kHeader + n] != 0) ++n;
    if (buffer != nullptr && size > 0) {
        const size_t copy = n < size - 1 ? n : size - 1;
        std::memcpy(buffer, item + kHeader, copy);
        buffer[copy] = '\0';
    }
    return static_cast<int>(n);
}

const uint8_t* edit_find_nth(ExtRecord* head, int code, int sub_code, int n, int* length) {
    if (length != nullptr) *length = 0;
    // Matches are counted from 1, and a smaller n means the first.
    if (n < 1) n = 1;
    // With a sub-code the returned data starts after it. A record of length 5 then gives a pointer
    // to its fourth byte and a length of 2; without a sub-code the length would be 3.
    const size_t header = sub_code >= 0 ? kHeader + 1 : kHeader;
    int seen = 0;
    for (const uint8_t* r : records_of(edit_list_of(head))) {
        // The counter moves only for matching records, because the second test runs only when the
        // first one fails.
        if (!matches(r, code, sub_code) || ++seen < n) continue;
        const uint8_t* found = attrlist_expanded(r);
        if (found[0] < header) return nullptr;
        if (length != nullptr) *length = found[0] - static_cast<int>(header);
        return found + header;
    }
    return nullptr;
}

int edit_count(ExtRecord* head, int code, int sub_code) {
    int count = 0;
    for (const uint8_t* r : records_of(edit_list_of(head))) count += matches(r, code, sub_code) ? 1 : 0;
    return count;
}

// Returns the position, counted from 1, of the last matching record holding something other than
// blanks and zero bytes, or 0 if there is none. The texts "a", " ", "b" and "" give 3. The stored
// bytes are examined, without colon expansion.
int edit_last_nonblank(ExtRecord* head, int code, int sub_code) {
    const size_t header = sub_code >= 0 ? kHeader + 1 : kHeader;
    int seen = 0;
    int last = 0;
    for (const uint8_t* r : records_of(edit_list_of(head))) {
        if (!matches(r, code, sub_code)) continue;
        ++seen;
        for (size_t k = header; k < r[0]; ++k) {
            if (r[k] != 0 && r[k] != ' ') {
                last = seen;
                break;
            }
        }
    }
    return last;
}

// ---- Changing -----------------------------------------------------------------------

int edit_put_at(ExtRecord** chain, int code, int sub_code, int n, const void* data, int length) {
    // An n of 0 or less replaces every match by the one new record, and a positive n replaces just
    // that match. An n beyond the last match adds a record. Null data removes without adding.
    uint8_t added[kRecordMax];
    const uint8_t* record = nullptr;
    if (data != nullptr) {
        // A length of 0 or less means that data is a text, stored with its zero byte.
        const size_t bytes = length > 0 ? static_cast<size_t>(length) : std::strlen(static_cast<const char*>(data)) + 1;
        const size_t header = sub_code >= 0 ? kHeader + 1 : kHeader;
        // This leaves 253 data bytes without a sub-code and 252 with one. The refusal comes before
        // the list is touched.
        if (header + bytes > kRecordMax) return EDIT_E_TOO_LONG;
        added[0] = static_cast<uint8_t>(header + bytes);
        added[1] = static_cast<uint8_t>(code);
        if (sub_code >= 0) added[2] = static_cast<uint8_t>(sub_code);
        std::memcpy(added + header, data, bytes);
        record = added;
    }
    const std::vector<const uint8_t*> all = records_of(edit_list_of(*chain));
    std::vector<const uint8_t*> kept;
    size_t insert_at = SIZE_MAX;
    int match_count = 0;
    for (const uint8_t* r : all) {
        if (matches(r, code, sub_code)) {
            ++match_count;
            if (n <= 0 || match_count == n) {
                // The new record takes the place of the first one removed. For records A B A C and
                // a put on A, n = 0 gives new B C, while n = 2 gives A B new C.
                if (insert_at == SIZE_MAX) insert_at = kept.size();
                continue;
            }
        }
        kept.push_back(r);
    }
    if (insert_at == SIZE_MAX) {
        // Nothing was removed: kept holds every record.
        insert_at = kept.size();
        // With matches present, the new record goes right behind the first unbroken run of them,
        // which keeps the numbering by n in the order of the puts.
        size_t m = 0;
        while (m < kept.size() && !matches(kept[m], code, sub_code)) ++m;
        if (m < kept.size()) {
            while (m < kept.size() && matches(kept[m], code, sub_code)) ++m;
            insert_at = m;
        } else {
            // With no match, the record joins others of the same code but another sub-code, behind
            // the last place where such a run is followed by a different code. If there is no such
            // place, insert_at keeps its value and the record goes to the end.
            for (size_t k = 0; k + 1 < kept.size(); ++k) {
                if (has_code(kept[k], code) && !has_code(kept[k + 1], code)) insert_at = k + 1;
            }
        }
    }
    // Nothing removed and nothing to add: skipping the rebuild keeps pointers into the list valid.
    if (record == nullptr && kept.size() == all.size()) return 0;
    return list_rebuild(chain, kept, record, insert_at);
}

// The 0 for n makes this a full replacement: one record remains for the sub-code, or none when
// data is null.
int edit_put_sub(ScreenObject* object, int code, int sub_code, const void* data, int length) {
    return edit_put_at(&object->ext, code, sub_code, 0, data, length);
}

// Replaces all matching records by a run of several, placed where the first old one stood, or at
// the end if there was none. A null or empty run just removes them.
int edit_put_sub_run(ExtRecord** chain, int code, int sub_code, const uint8_t* records) {
    std::vector<const uint8_t*> kept;
    size_t insert_at = SIZE_MAX;
    for (const uint8_t* r : records_of(edit_list_of(*chain))) {
        if (matches(r, code, sub_code)) {
            if (insert_at == SIZE_MAX) insert_at = kept.size();
            continue;
        }
        kept.push_back(r);
    }
    if (insert_at == SIZE_MAX) insert_at = kept.size();
    std::vector<const uint8_t*> run;
    for (const uint8_t* r : records_of(records)) {
        // The run ends at the first record that doesn't match, so records may point into the
        // middle of a longer list.
        if (!matches(r, code, sub_code)) break;
        run.push_back(r);
    }
    // The run is merged into kept beforehand, because list_rebuild can splice in only a single
    // record.
    kept.insert(kept.begin() + static_cast<long>(insert_at), run.begin(), run.end());
    return list_rebuild(chain, kept, nullptr, 0);
}

// Drops every record of the family and adds the new ones at the end of the list, not at the old
// place. With both sources null, the family is removed.
int edit_replace_family(ExtRecord** chain, int leader, const uint8_t* records, int companion, const uint8_t* more) {
    const int third = leader == ED_ZEL_SOURCE ? ED_ZEL_COMPILED_MORE : 0;
    std::vector<const uint8_t*> result;
    for (const uint8_t* r : records_of(edit_list_of(*chain))) {
        if (r[0] < kHeader || !in_family(r[1], leader, companion, third)) result.push_back(r);
    }
    for (const uint8_t* r : records_of(records)) {
        // For ED_ZEL_SOURCE, records supplies source records only, and the compiled ones must come
        // through more. In the other families, leader and companion may both come from records.
        // The first foreign record ends the run.
        const bool member = r[0] >= kHeader && (r[1] == leader || (leader != ED_ZEL_SOURCE && r[1] == companion));
        if (!member) break;
        result.push_back(r);
    }
    for (const uint8_t* r : records_of(more)) {
        if (r[0] < kHeader || !in_family(r[1], leader, companion, third)) break;
        result.push_back(r);
    }
    return list_rebuild(chain, result, nullptr, 0);
}

int edit_put_family(ExtRecord** chain, int code, const uint8_t* records) {
    for (const Family& f : kFamilies) {
        // Either code of a pair leads to the same replacement, so putting null under one removes
        // the other's records too.
        if (code == f.leader || code == f.companion ||
            (f.leader == ED_ZEL_SOURCE && code == ED_ZEL_COMPILED_MORE)) {
            return edit_replace_family(chain, f.leader, records, f.companion, nullptr);
        }
    }
    // A code without a family is passed as its own companion, so only its own records are
    // replaced.
    return edit_replace_family(chain, code, records, code, nullptr);
}

// ---- By field number and screen ----------------------------------------------------------

const uint8_t* edit_get_fldnum(int field_number, int code) {
    FieldRecord* widget = attrlist_widget_of(field_number);
    return widget != nullptr ? edit_find(widget->header.ext, code) : nullptr;
}

const uint8_t* edit_get_fldnum_on(ScreenRecord* screen, int field_number, int code) {
    // The switch lasts until the return, so the field lookup and any colon expansion both run with
    // this screen current.
    CurrentScreen current(screen);
    return edit_get_fldnum(field_number, code);
}

// A number that names no field changes nothing and returns 0, the same as a successful put.
int edit_put_fldnum(int field_number, int code, const uint8_t* records) {
    FieldRecord* widget = attrlist_widget_of(field_number);
    return widget != nullptr ? edit_put_family(&widget->header.ext, code, records) : 0;
}

const uint8_t* edit_get_screen(int code) {
    ScreenRecord* screen = scr_current();
    return screen != nullptr ? edit_find(screen->header.ext, code) : nullptr;
}

int edit_put_screen(int code, const uint8_t* records) {
    ScreenRecord* screen = scr_current();
    return screen != nullptr ? edit_put_family(&screen->header.ext, code, records) : 0;
}

// ---- By item reference and name ---------------------------------------------------------------

ExtRecord** edit_chain_of_ref(const ItemRef* ref) {
    if (ref == nullptr || ref->object == nullptr) return nullptr;
    // The LDB bit is masked out, so a reference is sorted by its kind alone. edit_put_item must
    // use the same mask.
    const int kind = ref->kind & REF_KIND_MASK & ~REF_LDB;
    if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC || kind == REF_STORED_OCC) {
        auto* element = static_cast<ElementRecord*>(ref->object);
        // An element and its occurrences share the field's one list, so a put through any
        // occurrence changes it for all. The chain's address is returned because a put may replace
        // its head.
        return element->field != nullptr ? &element->field->header.ext : nullptr;
    }
    if (kind == REF_GROUP) return &obj_header(ref->object)->ext;
    return nullptr;
}

const uint8_t* edit_get_item(const ItemRef* ref, int code) {
    ExtRecord** chain = edit_chain_of_ref(ref);
    return chain != nullptr ? edit_find(*chain, code) : nullptr;
}

const uint8_t* edit_get_name(const char* reference, int code) {
    ItemRef ref;
    if (fld_ref_resolve(&ref, reference, 0, 0, 0, REF_WHOLE) == nullptr) return nullptr;
    // What is found lies in the object's list or in a temporary buffer, not in ref itself.
    const uint8_t* found = edit_get_item(&ref, code);
    fld_ref_free(&ref, 0);
    return found;
}

const uint8_t* edit_get_name_on(ScreenRecord* screen, const char* reference, int code) {
    CurrentScreen current(screen);
    return edit_get_name(reference, code);
}

// Returns -1 when the reference has no attribute list. The follow-up work below runs only after a
// successful put.
int edit_put_item(const ItemRef* ref, int code, const uint8_t* records) {
    ExtRecord** chain = edit_chain_of_ref(ref);
    if (chain == nullptr) return -1;
    if (const int rc = edit_put_family(chain, code, records); rc != 0) return rc;
    const int kind = ref->kind & REF_KIND_MASK & ~REF_LDB;
    if (code == ED_NAMED && kind != REF_GROUP) {
        // The field can't be null here: edit_chain_of_ref would have returned null. A changed name
        // makes the screen's name index and the field's LDB link out of date, so both are renewed.
        FieldRecord* widget = static_cast<ElementRecord*>(ref->object)->field;
        if (ScreenRecord* screen = scr_current(); screen != nullptr) scr_name_index_build(screen);
        ldb_link_invalidate(widget);
    } else if (code == ED_STATUSTEXT) {
        msgl_refresh();
    }
    return 0;
}

int edit_put_name(const char* reference, int code, const uint8_t* records) {
    ItemRef ref;
    // A reference that can't be resolved is no error here and gives 0, whereas one resolved to an
    // object without a list gives the -1 of edit_put_item.
    if (fld_ref_resolve(&ref, reference, 0, 0, 0, REF_WHOLE) == nullptr) return 0;
    const int rc = edit_put_item(&ref, code, records);
    fld_ref_free(&ref, 0);
    return rc;
}

// ---- Widget attributes -------------------------------------------------------------------

int edit_mnemonic_index(const ElementRecord* element, const char* text) {
    // Returns the mnemonic's index in text, -2 if the field has none, or -1 if it falls beyond the
    // display length. On a push button "  Save As" with offset 4, the two leading blanks are
    // skipped, four steps lead to the blank at 6, and the last skip lands on the A at 7.
    const FieldRecord* widget = element->field;
    int data_length = 0;
    const uint8_t* mnemonic = edit_get(widget->header.ext, ED_MNEMONIC, &data_length);
    if (mnemonic == nullptr) return -2;
    const int offset = data_length > 0 ? mnemonic[0] : 0;
    int at = 0;
    if (widget->widget_type == kPushButton || widget->widget_type == kToggleButton) {
        while (text[at] == ' ') ++at;
    }
    const int length = fld_widget_display_length(widget);
    for (int k = 0; k < offset && text[at] != '\0'; ++k) ++at;
    while (text[at] == ' ') ++at;
    return at < length ? at : -1;
}

// A missing or empty attribute gives a blank.
int edit_password_char(const ElementRecord* element) {
    int length = 0;
    const uint8_t* echo = edit_get(element->field->header.ext, ED_PASSWORD_CHAR, &length);
    return echo != nullptr && length > 0 ? echo[0] : ' ';
}

// ---- Add-in records -------------------------------------------------------------------

int addin_put(ScreenObject* object, int code, int sub_code, const char* text, int length) {
    if (text == nullptr || text[0] == '\0') return -2;
    // The n of 32767 lies far beyond the usual number of matches, so the text is added behind the
    // existing ones instead of replacing one.
    return edit_put_at(&object->ext, code, sub_code, 32767, text, length);
}

int addin_put_lt(ScreenObject* object, int list, const char* text) {
    return addin_put(object, ED_ADDIN_LIST, list, text, 0);
}

// Counts from 0, while edit_find_nth counts from 1.
const char* addin_get_lt(ExtRecord* head, int list, int n) {
    return reinterpret_cast<const char*>(edit_find_nth(head, ED_ADDIN_LIST, list, n + 1, nullptr));
}

// Numbers below PI_FIRST_FLAG have a record each, and flag is then left untouched. Higher numbers
// are bits of one shared block: PI_FIRST_FLAG + 10 is bit 2 of byte 1. For these the whole block
// is returned, or null if there is none.
const uint8_t* addin_attr_get(ExtRecord* head, int number, int* flag) {
    if (number < PI_FIRST_FLAG) return edit_get_sub(head, ED_ADDIN_ATTR, number, nullptr);
    int length = 0;
    const uint8_t* block = edit_get_sub(head, ED_ADDIN_ATTR, PI_FLAG_BLOCK, &length);
    const int bit = number - PI_FIRST_FLAG;
    if (flag != nullptr) {
        *flag = block != nullptr && bit / 8 < length ? (block[bit / 8] >> (bit % 8)) & 1 : 0;
    }
    return block;
}

const char* addin_attr_text(ScreenObject* object, int number) {
    return reinterpret_cast<const char*>(addin_attr_get(object->ext, number, nullptr));
}

int addin_attr_flag(ScreenObject* object, int flag_number) {
    // The start value matters: for a number below PI_FIRST_FLAG, addin_attr_get doesn't write the
    // flag.
    int flag = 0;
    addin_attr_get(object->ext, flag_number, &flag);
    return flag;
}

// Below PI_FIRST_FLAG only text counts, and null or empty text removes the attribute. From there
// on only value counts, as on or off.
int addin_attr_set_decimal(ScreenObject* object, int number, int value, const char* text, char decimal) {
    if (number < PI_FIRST_FLAG) {
        int length = 0;
        const uint8_t* stored = edit_get_sub(object->ext, ED_ADDIN_ATTR, number, &length);
        if (stored == nullptr && text == nullptr) return 0;
        // The stored length includes the zero byte, hence the + 1. An unchanged text returns early
        // and spares the rebuild.
        if (stored != nullptr && text != nullptr && static_cast<size_t>(length) == std::strlen(text) + 1 &&
            std::memcmp(stored, text, static_cast<size_t>(length)) == 0) {
            return 0;
        }
        if (text == nullptr || text[0] == '\0') return edit_put_sub(object, ED_ADDIN_ATTR, number, nullptr, 0);
        char copy[kRecordMax + 1];
        // A text cut here is still longer than a record can hold, so edit_put_sub refuses it with
        // EDIT_E_TOO_LONG and no shortened value is stored.
        std::strncpy(copy, text, kRecordMax);
        copy[kRecordMax] = '\0';
        // Only the first decimal character is changed: with a comma as decimal, "1,5" is stored as
        // "1.5".
        if (decimal != '.' && is_numeric_addin(number)) {
            if (char* point = std::strchr(copy, decimal); point != nullptr) *point = '.';
        }
        return edit_put_sub(object, ED_ADDIN_ATTR, number, copy, 0);
    }
    // A missing block, or the missing end of a short one, counts as flags that are off.
    uint8_t block[PI_FLAG_BYTES] = {0, 0, 0, 0};
    int length = 0;
    if (const uint8_t* stored = edit_get_sub(object->ext, ED_ADDIN_ATTR, PI_FLAG_BLOCK, &length); stored != nullptr) {
        std::memcpy(block, stored, static_cast<size_t>(length < PI_FLAG_BYTES ? length : PI_FLAG_BYTES));
    }
    const int bit = number - PI_FIRST_FLAG;
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    const bool on = (block[bit / 8] & mask) != 0;
    if (on == (value != 0)) return 0;
    block[bit / 8] = static_cast<uint8_t>(value != 0 ? block[bit / 8] | mask : block[bit / 8] & ~mask);
    // Once the last flag is off, the block is removed, so an object with no flags set carries no
    // record for them.
    const bool empty = (block[0] | block[1] | block[2] | block[3]) == 0;
    return edit_put_sub(object, ED_ADDIN_ATTR, PI_FLAG_BLOCK, empty ? nullptr : block, PI_FLAG_BYTES);
}

// Takes the decimal character from the current locale settings. Callers whose text uses another
// one go through addin_attr_set_decimal.
int addin_attr_set(ScreenObject* object, int number, int value, const char* text) {
    return addin_attr_set_decimal(object, number, value, text, msg_derived()->locale_decimal);
}

// Null data makes each put a removal, and attributes the object doesn't have cost no rebuild.
// Screens and other objects have separate lists of geometry numbers.
int addin_reset_cb(int kind, void* object, void*) {
    ScreenObject* header = obj_header(object);
    if (kind == OBJ_KIND_SCREEN) {
        for (int number : kScreenGeometry) edit_put_sub(header, ED_ADDIN_ATTR, number, nullptr, 0);
    } else {
        for (int number : kObjectGeometry) edit_put_sub(header, ED_ADDIN_ATTR, number, nullptr, 0);
    }
    return 0;
}

void addin_layout_reset(ScreenRecord* screen) {
    // Screens in another layout mode keep their geometry attributes, and a null screen is ignored.
    if (screen != nullptr && screen->layout_mode == SCR_LAYOUT_ADDIN) obj_walk(screen, addin_reset_cb, nullptr);
}
