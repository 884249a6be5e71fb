// The group table of a screen: group records and memberships, the screen-file
// records of the groups (type 16) and of the selections (type 23), the
// rebuild after the element table changed, the conversion between group
// items and field occurrences, and the ordering of the element table.
//
// Record 16 (the header's count is the number of groups), one entry per group
// in group-number order from 1:
//
//   offset      size  contents
//   0           2     entry length, these five bytes included
//   2           2     member fields m
//   4           1     group flags AND 0x9F
//   5           2m    field number of each member's first element
//   5 + 2m      -     the group's attribute items, ended by a zero byte
//
// Record 23 (count 0): per group from 1, an exactly-one style group (flag
// 0x01) gives a 2-byte item number of its selected item (0 none), starting at
// a byte boundary; any other group one bit per occurrence of its member
// fields in item order, packed from the lowest bit of each byte upward. A
// partly filled byte is written out before an item number and at the end.
#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "interaction/grid.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "interaction/zoom.h"
#include "props/occprops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "screens/tabdeck.h"
#include "screens/winselect.h"
#include "sm_alloc.h"
#include "sm_field.h"

namespace {

// Ties three pieces of state together: the screen's array of groups, a membership record hung on
// each grouped field, and the range of element indexes each group keeps. A group holds no list of
// its fields; members_of scans the range and asks each field's membership, so range, memberships
// and counts have to agree. Reading fills them from the file, grp_table_rebuild derives them again
// from the element table, and the item conversions and both writers walk the result. The
// selections record carries no counts of its own, so it can be decoded only once the groups and
// their item counts stand.
constexpr int kGrptableEntryHead = 5;

// The widget whose first element sits at an element index, or null.
FieldRecord* first_field_at(const ScreenRecord* s, int index) {
    // Indexes here count from 0, while field numbers count from 1. The last test drops the second
    // and later elements of a widget, so a scan over the element table meets a widget once however
    // many elements it has.
    if (s == nullptr || index < 0 || index >= s->element_count || s->elements == nullptr) return nullptr;
    ElementRecord* e = s->elements[index];
    if (e == nullptr || e->field == nullptr || e->field->elements != e) return nullptr;
    return e->field;
}


// Compares the group pointer rather than the number, because numbers change when the table is
// rebuilt.
bool is_member_of(const FieldRecord* field, const GroupRecord* group) {
    const GroupMembership* m = grp_membership(field);
    return m != nullptr && m->group == group;
}

// The member fields of a group in element order.
std::vector<FieldRecord*> members_of(const GroupRecord* group) {
    // Fields of other groups may lie inside the range, hence the membership test on each. A new
    // group has its first member at the element count and its last at 0, so the loop does not run
    // and the result is empty.
    std::vector<FieldRecord*> out;
    const ScreenRecord* s = group->header.owner;
    if (s == nullptr) return out;
    // The range may be older than the element table, so both ends are clamped to indexes that
    // exist.
    const int last = std::min(group->last_member, s->element_count - 1);
    for (int i = std::max(group->first_member, 0); i <= last; ++i) {
        FieldRecord* field = first_field_at(s, i);
        if (field != nullptr && is_member_of(field, group)) out.push_back(field);
    }
    return out;
}

// The sum is formed in 64 bits so that it cannot overflow before it is compared with the limit.
// Only the upper end is limited; the callers add counts and positions.
int32_t saturating_add(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return sum > GRP_ITEMS_MAX ? GRP_ITEMS_MAX : static_cast<int32_t>(sum);
}

// Any answer other than 1 from the bit test counts as not selected.
bool selected(FieldRecord* field, int occurrence) { return fld_elem_bitop(field, occurrence, BIT_TST, N_SELECTED) == 1; }

// The occurrences a single check or a selection record looks at: those the
// scrolling array holds, else the elements.
int occurrences_held(const FieldRecord* field) {
    // With 20 occurrences in the scrolling array and 5 elements on the screen this gives 20; a
    // field without an array gives its element count.
    return field->scroll != nullptr ? std::max<int>(field->scroll->occurrences, field->element_count)
                                    : field->element_count;
}

}  // namespace

// Frees the groups but keeps the array and its size, with empty slots. Slot 0 is skipped because
// group numbers start at 1. The fields' memberships are not touched and would still point at the
// freed groups, so they have to be dropped beforehand where the fields live on, as table_clear
// does.
void grp_release_screen(ScreenRecord* s) {
    if (s->groups == nullptr) return;
    for (int g = 1; g < s->group_table_size; ++g) {
        grp_free(s->groups[g]);
        s->groups[g] = nullptr;
    }
}

namespace {

// Drops every membership of the screen's fields and frees its groups; the
// table keeps its one unused slot.
void table_clear(ScreenRecord* s) {
    // Memberships go before the groups they point to.
    for (int i = 0; i < s->element_count; ++i) {
        if (FieldRecord* field = first_field_at(s, i); field != nullptr) grp_membership_drop(field);
    }
    grp_release_screen(s);
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------

GroupRecord* grp_new(ScreenRecord* screen) {
    grp_module_init();
    auto* group = static_cast<GroupRecord*>(obj_new(OBJ_KIND_GROUP, screen));
    if (group == nullptr) return nullptr;
    // An empty range the wrong way round: the first index starts past the last element and the
    // last at 0, so the min and max taken for each added member settle on the right ends.
    group->first_member = screen != nullptr ? screen->element_count : 0;
    group->last_member = 0;
    return group;
}

// Releases the record and what hangs on it, but clears neither the table slot nor the memberships
// that point to it; that is left to the caller.
void grp_free(GroupRecord* group) {
    if (group == nullptr) return;
    obj_release_refs(group);
    ext_chain_free(group->header.ext);
    sm_ffree(group);
}

GroupMembership* grp_membership(const FieldRecord* field) {
    // The widget flag answers for ungrouped fields without a search of the extension chain.
    if (field == nullptr || (field->widget_flags & WIDGET_IN_GROUP) == 0) return nullptr;
    // The cast from the extension to the membership relies on ext being the first part of
    // GroupMembership.
    return reinterpret_cast<GroupMembership*>(ext_find(field->header.ext, EXT_GROUP_MEMBER));
}

// Creates the field's membership or reuses the one it has, in which case the group is simply
// replaced. The group's range, member count and item count are not updated here; grp_member_add
// and grp_table_read do that after the call.
GroupMembership* grp_membership_set(FieldRecord* field, GroupRecord* group) {
    GroupMembership* m = grp_membership(field);
    if (m == nullptr) {
        m = reinterpret_cast<GroupMembership*>(ext_new(EXT_GROUP_MEMBER, sizeof(GroupMembership)));
        if (m == nullptr) return nullptr;
        if (ext_attach_widget(field, &m->ext) == nullptr) {
            // Until it is attached the record belongs to this function, so a failed attach has to
            // free it.
            sm_ffree(m);
            return nullptr;
        }
    }
    m->group = group;
    m->items = fld_max_occurrences(field);
    // Occurrences count from 1 and 0 means none. With occurrences 2 and 5 of 6 selected, the loop
    // leaves 2 as the first and 5 as the last.
    m->first_selected = 0;
    m->last_selected = 0;
    const int held = occurrences_held(field);
    for (int k = 1; k <= held; ++k) {
        if (!selected(field, k)) continue;
        if (m->first_selected == 0) m->first_selected = k;
        m->last_selected = k;
    }
    return m;
}

// Leaves the group's range and counts as they were; a caller that keeps the group has to bring
// them up to date.
void grp_membership_drop(FieldRecord* field) {
    if (grp_membership(field) != nullptr) ext_detach_widget(field, EXT_GROUP_MEMBER, 1);
}

int grp_table_append(ScreenRecord* screen, GroupRecord* group) {
    if (screen == nullptr || group == nullptr) return -1;
    // Slot 0 stays unused, so a screen without a table is treated as having size 1: its first
    // group gets number 1 and the table size becomes 2.
    const int size = std::max(screen->group_table_size, 1);
    auto* table = static_cast<GroupRecord**>(mem_zalloc(static_cast<size_t>(size + 1) * sizeof(GroupRecord*)));
    // The old table is still in place at this point, so a failure changes nothing and the group
    // remains the caller's.
    if (table == nullptr) return -1;
    for (int g = 0; g < screen->group_table_size && screen->groups != nullptr; ++g) table[g] = screen->groups[g];
    sm_ffree(screen->groups);
    screen->groups = table;
    table[size] = group;
    group->number = size;
    screen->group_table_size = size + 1;
    return 0;
}

int grp_member_add(GroupRecord* group, FieldRecord* field) {
    if (group == nullptr || field == nullptr || field->elements == nullptr || field->element_count == 0) return -1;
    // Adding a field twice to the same group succeeds without counting it again; a field that is
    // in another group is refused and not moved.
    if (const GroupMembership* m = grp_membership(field); m != nullptr) return m->group == group ? 0 : -1;
    if (grp_membership_set(field, group) == nullptr) return -1;
    // Field numbers count from 1 and the range from 0, hence the minus 1. Range and member count
    // must be settled before grp_member_counts, which finds the fields through the range and
    // divides by the count.
    group->first_member = std::min(group->first_member, field->elements[0].field_number - 1);
    group->last_member = std::max(group->last_member, fld_last_index(field));
    ++group->member_count;
    grp_member_counts(group);
    return 0;
}

void grp_member_counts(GroupRecord* group) {
    if (group == nullptr) return;
    // Each member gets an equal share of the limit, so the total cannot pass GRP_ITEMS_MAX: with
    // four members none counts for more than a quarter of it. The lower bound of 1 avoids a
    // division by zero for a group without members.
    const int32_t cap = GRP_ITEMS_MAX / std::max<int32_t>(group->member_count, 1);
    int32_t total = 0;
    for (FieldRecord* field : members_of(group)) {
        GroupMembership* m = grp_membership(field);
        m->items = std::min<int32_t>(fld_max_occurrences(field), cap);
        total = saturating_add(total, m->items);
    }
    group->item_count = total;
}

// ---- Names -----------------------------------------------------------------------------------

const char* grp_name(const GroupRecord* group) {
    // The text is written to the buffer from fld_tmp_buffer, so the result is not the caller's to
    // free and should be copied if it is to be kept. A missing or empty name gives null.
    if (group == nullptr) return nullptr;
    char* buffer = fld_tmp_buffer();
    return edit_text(group->header.ext, GP_ATTR_NAME, buffer, FLD_TMP_BUFFER_SIZE) > 0 ? buffer : nullptr;
}

GroupRecord* grp_find(const char* name, ScreenRecord* screen) {
    if (name == nullptr || name[0] == '\0' || screen == nullptr || screen->groups == nullptr) return nullptr;
    // A local buffer, so that a search does not overwrite a name that grp_name has just returned.
    char buffer[FLD_TMP_BUFFER_SIZE];
    // Names are compared exactly, case included, and of two groups with the same name the lower
    // number wins.
    for (int g = 1; g < screen->group_table_size; ++g) {
        GroupRecord* group = screen->groups[g];
        if (group != nullptr && edit_text(group->header.ext, GP_ATTR_NAME, buffer, sizeof buffer) > 0 &&
            std::strcmp(buffer, name) == 0)
            return group;
    }
    return nullptr;
}

int grp_number_on(const char* name, ScreenRecord* screen) {
    const GroupRecord* group = grp_find(name, screen);
    // 0 can stand for not found because group numbers start at 1.
    return group != nullptr ? group->number : 0;
}

int grp_number(const char* name) { return grp_number_on(name, scr_current()); }

GroupRecord* grp_by_number(int number) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->groups == nullptr || number < 1 || number >= s->group_table_size) return nullptr;
    return s->groups[number];
}

// ---- Record 16 -----------------------------------------------------------------------------

int grp_table_read(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    // Without a screen a record with no groups is harmless, but one that announces groups has
    // nowhere to put them.
    if (s == nullptr) return record->count == 0 ? 0 : SCR_READ_BAD_DATA;
    grp_module_init();
    uint8_t* body = nullptr;
    long length = 0;
    if (const int r = scr_record_body_read(c->file, record, &body, &length); r != 0) return r;
    ScrCurrentScope on(s);
    const int count = record->count;
    // Allocated before the old groups are cleared, so that running out of memory here leaves the
    // screen as it was.
    auto* table = static_cast<GroupRecord**>(mem_zalloc(static_cast<size_t>(count + 1) * sizeof(GroupRecord*)));
    if (table == nullptr) {
        sm_ffree(body);
        return SCR_READ_NO_MEMORY;
    }
    // Clearing needs the old table and its size, so it comes before both are replaced.
    table_clear(s);
    sm_ffree(s->groups);
    // The new table belongs to the screen from here on. When a later entry fails, the groups read
    // so far stay in it and the remaining slots are null.
    s->groups = table;
    s->group_table_size = count + 1;

    int result = 0;
    long at = 0;
    for (int g = 1; result == 0 && g <= count; ++g) {
        if (length - at < kGrptableEntryHead) {
            result = SCR_READ_BAD_DATA;
            break;
        }
        // The cast to unsigned keeps lengths above 32767 positive: the bytes FF FE mean 65534, not
        // -2.
        const long entry = static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(at)));
        const long members = static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(at + 2)));
        const long items_at = kGrptableEntryHead + 2 * members;
        // An entry must fit in what is left of the body and hold its members and at least the zero
        // byte that ends the items. With 3 members the items start at 5 + 6 = 11, so the length
        // must be 12 or more. This check also keeps the reads of the member loop inside the body.
        if (entry > length - at || entry < items_at + 1) {
            result = SCR_READ_BAD_DATA;
            break;
        }
        GroupRecord* group = grp_new(s);
        if (group == nullptr) {
            result = SCR_READ_NO_MEMORY;
            break;
        }
        // Stored at once, so that the screen owns the group if a later step of this entry fails.
        table[g] = group;
        group->number = g;
        group->flags = body[at + 4];
        for (long j = 0; result == 0 && j < members; ++j) {
            const int number =
                static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(at + kGrptableEntryHead + 2 * j)));
            // The number of any element of the field is accepted, not just its first. A field
            // named twice in one entry falls through the branches below and is counted once.
            ElementRecord* e = number >= 1 && number <= s->element_count ? s->elements[number - 1] : nullptr;
            if (e == nullptr || e->field == nullptr) {
                result = SCR_READ_BAD_DATA;
            } else if (const GroupMembership* m = grp_membership(e->field); m != nullptr && m->group != group) {
                result = SCR_READ_BAD_DATA;   // one field in two groups
            } else if (m == nullptr) {
                FieldRecord* field = e->field;
                if (grp_membership_set(field, group) == nullptr) {
                    result = SCR_READ_NO_MEMORY;
                } else {
                    group->first_member = std::min(group->first_member, field->elements[0].field_number - 1);
                    group->last_member = std::max(group->last_member, fld_last_index(field));
                    ++group->member_count;
                }
            }
        }
        if (result != 0) break;
        // The counts depend on the final number of members, so they are worked out once after the
        // member loop.
        grp_member_counts(group);
        // A measured length of 0 is treated as a malformed list, and a length of 1 is the ending
        // zero byte alone, which leaves nothing to store.
        const size_t items = edit_list_measure(body + at + items_at, static_cast<size_t>(entry - items_at));
        if (items == 0) {
            result = SCR_READ_BAD_DATA;
        } else if (items > 1 && edit_list_set(&group->header.ext, body + at + items_at, items) != 0) {
            result = SCR_READ_NO_MEMORY;
        }
        // Advances by the stated length, not by what was used, so bytes after the item list are
        // skipped.
        at += entry;
    }
    sm_ffree(body);
    return result;
}

int grp_table_write(ScrWriteContext* c) {
    KvFile* f = c->file;
    ScreenRecord* s = c->screen;
    // A table that has just the unused slot 0 produces no record.
    if (s->groups == nullptr || s->group_table_size <= 1) return 0;
    KvRecordHeader h{};
    h.short_form = 1;
    h.type = SCR_REC_GROUPS;
    kv_rec_begin(f, &h);
    for (int g = 1; g < s->group_table_size && kv_file_error(f) == 0; ++g) {
        // An empty slot is still written, as an entry without members and with zero flags. The
        // reader numbers groups by position, so leaving it out would shift the groups after it.
        const GroupRecord* group = s->groups[g];
        std::vector<FieldRecord*> members;
        const uint8_t* items = nullptr;
        if (group != nullptr) {
            members = members_of(group);
            items = edit_list_of(group->header.ext);
        }
        // Two members and an item list of one byte give 5 + 4 + 1 = 10.
        const long entry = kGrptableEntryHead + 2L * static_cast<long>(members.size()) +
                           static_cast<long>(edit_list_length(items));
        // The length field has 16 bits. The member count fits as well once this holds, since each
        // member takes two bytes of the entry.
        if (entry > 0xFFFF) {
            kv_file_set_error(f, KV_EINVAL);
            return -1;
        }
        // Must come before the first byte of the entry, as it is told the size of the whole entry.
        kv_rec_split_if_long(f, &h, entry);
        kv_file_write_u16(f, static_cast<unsigned>(entry));
        kv_file_write_u16(f, static_cast<unsigned>(members.size()));
        kv_file_putc(f, group != nullptr ? (group->flags & GP_FILE_MASK) : 0);
        for (const FieldRecord* m : members) kv_file_write_u16(f, static_cast<unsigned>(m->elements[0].field_number));
        fms_write_edits(f, items);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

// ---- Record 23 -----------------------------------------------------------------------------

namespace {

// Bits gathered from the lowest bit of each byte upward.
struct BitWriter {
    // The bits true, false, true give the byte 5. The eighth bit writes the byte out by itself.
    KvFile* file;
    unsigned byte = 0;
    int bits = 0;
    void put(bool bit) {
        if (bit) byte |= 1u << bits;
        if (++bits == 8) flush();
    }
    void flush() {
        // Nothing pending writes nothing, so a flush at a byte boundary adds no stray byte.
        if (bits == 0) return;
        kv_file_putc(file, static_cast<int>(byte));
        byte = 0;
        bits = 0;
    }
};

// Mirrors BitWriter: align skips the rest of a partly read byte, just where the writer flushed
// one, and stays put at a byte boundary.
struct BitReader {
    const uint8_t* bytes;
    long length;
    long at = 0;
    int bit = 0;
    // The next bit, or -1 past the end.
    int get() {
        if (at >= length) return -1;
        const int value = (bytes[at] >> bit) & 1;
        if (++bit == 8) {
            bit = 0;
            ++at;
        }
        return value;
    }
    void align() {
        if (bit != 0) {
            bit = 0;
            ++at;
        }
    }
};

}  // namespace

int grp_selections_write(ScrWriteContext* c) {
    KvFile* f = c->file;
    ScreenRecord* s = c->screen;
    // grp_field_to_item looks up the field on the current screen, so the screen being written has
    // to be the current one.
    ScrCurrentScope on(s);
    KvRecordHeader h{};
    h.short_form = 1;
    h.type = SCR_REC_SELECTIONS;
    kv_rec_begin(f, &h);
    BitWriter bits{f};
    for (int g = 1; s->groups != nullptr && g < s->group_table_size && kv_file_error(f) == 0; ++g) {
        const GroupRecord* group = s->groups[g];
        // The reader skips empty slots too; both sides have to pass over the same groups or the
        // bits would fall out of step.
        if (group == nullptr) continue;
        // Decided by GP_SINGLE alone, so a group that also has GP_ZERO_OR_ONE is stored as an item
        // number as well.
        if ((group->flags & GP_SINGLE) != 0) {
            bits.flush();
            int occurrence = 0;
            int item = 0;
            // Gives an element index from 0, or a negative value for no selection, in which case
            // the item stays 0.
            const int index = grp_first_selected(group, &occurrence);
            if (index >= 0) grp_field_to_item(index + 1, occurrence, &item);
            kv_file_write_u16(f, static_cast<unsigned>(item));
            continue;
        }
        for (FieldRecord* field : members_of(group)) {
            const GroupMembership* m = grp_membership(field);
            // The number of bits comes from the membership's item count, which the reader uses in
            // the same way. Ten items followed by an exactly-one group take two bytes, then the
            // two of the item number.
            for (int k = 1; k <= m->items; ++k) bits.put(selected(field, k));
        }
    }
    bits.flush();
    return kv_rec_end(f, &h);
}

// Selections are set and not cleared: a zero bit leaves the occurrence as it is. If the body ends
// early the call fails, but what was set up to then remains.
int grp_selections_read(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return 0;
    uint8_t* body = nullptr;
    long length = 0;
    if (scr_record_body_read(c->file, record, &body, &length) != 0) return SCR_READ_BAD_DATA;
    ScrCurrentScope on(s);
    BitReader bits{body, length};
    bool rebuild = false;
    int result = 0;
    for (int g = 1; result == 0 && s->groups != nullptr && g < s->group_table_size; ++g) {
        GroupRecord* group = s->groups[g];
        if (group == nullptr) continue;
        if ((group->flags & GP_SINGLE) != 0) {
            bits.align();
            if (length - bits.at < 2) {
                result = SCR_READ_BAD_DATA;
                break;
            }
            const int item = static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(bits.at)));
            bits.at += 2;
            int occurrence = 0;
            // An item number beyond the group's item count also comes back as 0 and is treated
            // like no selection.
            const int number = item != 0 ? grp_item_to_field(g, item, &occurrence) : 0;
            if (number > 0) {
                sm_o_bitop(number, occurrence, BIT_SET, N_SELECTED);
            } else if ((group->flags & GP_ZERO_OR_ONE) == 0) {
                // The group needs a selected item and has none. The rebuild that supplies one may
                // reorder the table, so it waits until the loop over the table is done.
                rebuild = true;
            }
            continue;
        }
        for (FieldRecord* field : members_of(group)) {
            const int items = grp_membership(field)->items;
            for (int k = 1; result == 0 && k <= items; ++k) {
                const int bit = bits.get();
                if (bit < 0) result = SCR_READ_BAD_DATA;
                else if (bit == 1) fld_elem_bitop(field, k, BIT_SET, N_SELECTED);
            }
            if (result != 0) break;
        }
    }
    sm_ffree(body);
    if (result != 0) return result;
    if (rebuild) grp_table_rebuild(s);
    grp_marks_invalidate(s);
    return 0;
}

// ---- Rebuild ----------------------------------------------------------------------------------

void grp_single_check(GroupRecord* group, ElementRecord* member) {
    // Keeps the first selected occurrence of a group and clears the later ones. GP_MARK carries
    // the fact that one was met from member to member, so members must be passed in element order
    // and the caller has to remove the mark afterwards.
    if (group == nullptr || member == nullptr || member->field == nullptr) return;
    FieldRecord* field = member->field;
    const int count = occurrences_held(field);
    int k = 1;
    // With 2 and 5 of 6 selected and no mark yet, the loop stops at 2, sets the mark and moves on
    // to 3, and the loop below clears 5. If an earlier member set the mark, k stays 1 and the
    // whole field is cleared.
    if ((group->flags & GP_MARK) == 0) {
        for (; k <= count; ++k) {
            if (selected(field, k)) {
                group->flags |= GP_MARK;
                ++k;
                break;
            }
        }
    }
    for (; k <= count; ++k) {
        if (selected(field, k)) fld_elem_bitop(field, k, BIT_CLR, N_SELECTED);
    }
}

// Renumbers the groups in the order their first fields appear in the element table, recomputes
// ranges and counts, enforces single selection and frees groups that no field belongs to. Group
// numbers held from before the call may name another group afterwards.
void grp_table_rebuild(ScreenRecord* s) {
    if (s == nullptr || s->groups == nullptr) return;
    // A screen whose border byte says so keeps the table it has.
    if ((s->border_flags & SCR_BORDER_KEEP_GROUPS) != 0) return;
    ScrCurrentScope on(s);
    // The number must equal the slot before the pass starts, since the swaps below use it to find
    // where a group sits.
    for (int g = 1; g < s->group_table_size; ++g) {
        if (s->groups[g] != nullptr) s->groups[g]->number = g;
    }
    // Stands in for a group for radio buttons that belong to none: sharing its mark, they keep one
    // selection among them across the screen. It is not in the table, so none of them is selected
    // by default.
    GroupRecord loose{};
    loose.flags = GP_SINGLE | GP_ZERO_OR_ONE;
    int met = 0;
    for (int i = 0; i < s->element_count; ++i) {
        FieldRecord* field = first_field_at(s, i);
        if (field == nullptr) continue;
        GroupMembership* m = grp_membership(field);
        if (m != nullptr && m->group != nullptr) {
            GroupRecord* group = m->group;
            // Slots 1 to met hold the groups already seen, so a higher number means this is the
            // group's first field. If groups A, B, C are in slots 1 to 3 and the first field
            // belongs to C, C and A change places and C becomes number 1.
            if (group->number > met) {
                ++met;
                GroupRecord* other = s->groups[met];
                s->groups[group->number] = other;
                if (other != nullptr) other->number = group->number;
                s->groups[met] = group;
                group->number = met;
                // The old range and counts are discarded at the first field and built up again
                // from the fields that follow.
                group->first_member = i;
                group->last_member = i;
                group->member_count = 0;
                group->item_count = 0;
                if (edit_find(group->header.ext, GP_ATTR_CKBOX) != nullptr) group->flags |= GP_BOX;
            }
            ++group->member_count;
            group->last_member = fld_last_index(field);
            if ((group->flags & GP_SINGLE) != 0) grp_single_check(group, &field->elements[0]);
            group->item_count = saturating_add(group->item_count, m->items);
        } else if (field->widget_type == WT_RADIO_BUTTON) {
            grp_single_check(&loose, &field->elements[0]);
        }
    }
    for (int g = 1; g <= met; ++g) {
        GroupRecord* group = s->groups[g];
        // The mark is only for this pass and is taken off again. A group without it has no
        // selection, and one that demands exactly one gets occurrence 1 of its first member; the
        // plus 1 turns the index into a field number.
        if ((group->flags & GP_MARK) != 0) {
            group->flags &= static_cast<uint8_t>(~GP_MARK);
        } else if ((group->flags & (GP_SINGLE | GP_ZERO_OR_ONE)) == GP_SINGLE) {
            sm_o_bitop(group->first_member + 1, 1, BIT_SET, N_SELECTED);
        }
    }
    // Groups in the slots after met had no field in the element table.
    for (int g = met + 1; g < s->group_table_size; ++g) {
        grp_free(s->groups[g]);
        s->groups[g] = nullptr;
    }
    s->group_table_size = met + 1;
    // Runs last because the share of each member depends on the final member count; it replaces
    // the item counts summed during the pass.
    for (int g = 1; g <= met; ++g) grp_member_counts(s->groups[g]);
}

// ---- Items and fields --------------------------------------------------------------------------

namespace {

// The member field holding an item of a group and the occurrence within it.
FieldRecord* item_locate(const GroupRecord* group, int item, int* occurrence) {
    if (group == nullptr || item < 1 || item > group->item_count) return nullptr;
    // With members of 3 and 4 items, item 5 is past the first member, leaves 2, and so is
    // occurrence 2 of the second.
    int remaining = item;
    for (FieldRecord* field : members_of(group)) {
        const int count = grp_membership(field)->items;
        if (remaining > count) {
            remaining -= count;
            continue;
        }
        *occurrence = remaining;
        return field;
    }
    return nullptr;
}

}  // namespace

// Looks the group up on the current screen and returns 0 when the group or item does not exist;
// the occurrence is then left unset.
int grp_item_to_field(int group_number, int item, int* occurrence) {
    int k = 0;
    FieldRecord* field = item_locate(grp_by_number(group_number), item, &k);
    if (field == nullptr) return 0;
    const int first = fld_first_shown_occurrence(field);
    // An occurrence that is on display is given as its own element with occurrence 0. With three
    // elements showing occurrences 4 to 6, occurrence 5 gives the second element. Occurrence 8 is
    // out of view and gives the first element's number together with 8.
    if (k >= first && k < first + field->element_count) {
        if (occurrence != nullptr) *occurrence = 0;
        return field->elements[k - first].field_number;
    }
    if (occurrence != nullptr) *occurrence = k;
    return field->elements[0].field_number;
}

// The reverse of grp_item_to_field, returning the group number or 0. The item is set to 0 before
// the checks, so a failure does not leave an old value in it.
int grp_field_to_item(int field_number, int occurrence, int* item) {
    if (item != nullptr) *item = 0;
    ScreenRecord* s = scr_current();
    if (s == nullptr || field_number < 1 || field_number > s->element_count || occurrence < 0) return 0;
    ElementRecord* e = s->elements[field_number - 1];
    if (e == nullptr || e->field == nullptr) return 0;
    FieldRecord* field = e->field;
    const GroupMembership* m = grp_membership(field);
    if (m == nullptr || m->group == nullptr) return 0;
    // Occurrence 0 means the one the element shows now: the third element of a field whose first
    // shown occurrence is 4 stands for 6.
    if (occurrence == 0) occurrence = fld_first_shown_occurrence(field) + static_cast<int>(e - field->elements);
    if (occurrence > m->items) return 0;
    // Counts the items of the members in front: with 3 items before this field, its occurrence 2
    // is item 5.
    int before = 0;
    for (FieldRecord* member : members_of(m->group)) {
        if (member == field) break;
        before = saturating_add(before, grp_membership(member)->items);
    }
    if (item != nullptr) *item = saturating_add(before, occurrence);
    return m->group->number;
}

extern "C" int sm_i_gtof(const char* group_name, int item, int* occurrence) {
    if (occurrence != nullptr) *occurrence = 0;
    const GroupRecord* group = grp_find(group_name, scr_current());
    if (group == nullptr) return 0;
    // Item 0 is taken as item 1.
    return grp_item_to_field(group->number, item == 0 ? 1 : item, occurrence);
}

extern "C" const char* sm_o_ftog(int field_number, int occurrence, int* item) {
    const int number = grp_field_to_item(field_number, occurrence, item);
    // A group without a name gives null although the item has been set, so null does not by itself
    // mean that the field is ungrouped.
    return number > 0 ? grp_name(grp_by_number(number)) : nullptr;
}

extern "C" const char* sm_ftog(int field_number, int* item) { return sm_o_ftog(field_number, 0, item); }

extern "C" const char* sm_i_ftog(const char* name, int occurrence, int* item) {
    if (item != nullptr) *item = 0;
    const FieldRecord* field = name != nullptr ? scr_field_by_name(name, scr_current()) : nullptr;
    if (field == nullptr || field->elements == nullptr) return nullptr;
    // A nonzero occurrence counts from the start of the field's data, so the first element's
    // number serves for any of them.
    return sm_o_ftog(field->elements[0].field_number, occurrence, item);
}

// Passing 0 asks for the occurrence now shown in the first element, so the item changes as the
// field scrolls.
extern "C" const char* sm_n_ftog(const char* name, int* item) { return sm_i_ftog(name, 0, item); }

extern "C" const char* sm_e_ftog(const char* name, int element, int* item) {
    if (item != nullptr) *item = 0;
    const FieldRecord* field = name != nullptr ? scr_field_by_name(name, scr_current()) : nullptr;
    if (field == nullptr || field->elements == nullptr || element < 1 || element > field->element_count)
        return nullptr;
    // Goes through the element's own field number, so the answer is the occurrence that element
    // shows at the moment.
    return sm_ftog(field->elements[element - 1].field_number, item);
}

// ---- Element order ----------------------------------------------------------------------------

bool nav_elements_sort(ScreenRecord* s) {
    // An insertion sort by line, then column, with two further comparisons for elements at the
    // same place. Groups keep their ranges as indexes into this table and are not adjusted here;
    // grp_table_rebuild derives them again.
    if (s == nullptr || s->elements == nullptr) return false;
    auto before = [](const ElementRecord* a, const ElementRecord* b) {
        if (a->line != b->line) return a->line < b->line;
        if (a->column != b->column) return a->column < b->column;
        if (const int order = gw_element_order(a, b); order != 0) return order < 0;
        return tab_card_compare(a, b) < 0;
    };
    bool moved = false;
    for (int i = 1; i < s->element_count; ++i) {
        ElementRecord* e = s->elements[i];
        if (e == nullptr) continue;
        int j = i;
        // The comparison is strict, so equal elements keep their order. A null slot stops the
        // search, so elements do not move across it.
        while (j > 0 && s->elements[j - 1] != nullptr && before(e, s->elements[j - 1])) {
            s->elements[j] = s->elements[j - 1];
            --j;
        }
        if (j != i) {
            s->elements[j] = e;
            moved = true;
        }
    }
    // The element table is indexed by field number; the synchronised groups
    // keep their rings in that order.
    for (int i = 0; i < s->element_count; ++i) {
        if (s->elements[i] != nullptr) s->elements[i]->field_number = i + 1;
    }
    // The rings follow the field numbers, so this has to come after the renumbering.
    if (moved) sync_rings_reorder(s);
    return moved;
}
