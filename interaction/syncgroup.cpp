// Synchronised groups of arrays; see syncgroup.h.
#include "interaction/syncgroup.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "interaction/grid.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "sm_display.h"
#include "sm_scroll.h"

namespace {

// Ties scrolling arrays of a screen together so that they agree in rows, maximum, step, circular
// flag and scroll position. A group sits in a list on the screen's extension chain and points at
// the head of a circular, singly linked ring of arrays kept in field-number order, and each member
// points back at its group. The first member gives an unset group its settings; later ones are
// aligned with the group before they are linked. Settings change by taking all members out and
// adding them again, so each passes through that alignment. The join functions collect arrays over
// several calls before grouping them, and the record functions load and store groups.
constexpr int kSyncgroupPresentationRows = 256;

void release_screen_groups(ScreenRecord* screen) { sync_groups_free(screen); }

void register_kind() {
    // The static initialiser runs once, so the kind and the release function are registered with
    // the first group made and not again.
    static const bool done = [] {
        ObjKindOps ops;
        ops.size = sizeof(SyncGroup);
        // Destroying a group through the general object code ends in sync_group_delete too, so its
        // members are let go and it leaves the screen's list.
        ops.destroy = [](void* group) {
            sync_group_delete(static_cast<SyncGroup*>(group));
            return 0;
        };
        obj_kind_register(OBJ_KIND_SYNC_GROUP, ops);
        scr_record_release_add(release_screen_groups);
        return true;
    }();
    (void)done;
}

SyncGroupList* syncgroup_group_list(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    return reinterpret_cast<SyncGroupList*>(ext_find(screen->header.ext, EXT_SYNC_GROUPS));
}

int syncgroup_field_number_of(const ScrollArray* array) { return array->field->elements[0].field_number; }

// Makes the array a ring of its own, outside any group.
void ring_leave(ScrollArray* array) {
    // The ring has no backward links, so the walk goes round to find the predecessor. In A, B, C,
    // taking out B passes C, stops at A and links A to C. A null link also ends the walk.
    for (ScrollArray* a = array->ring_next; a != nullptr && a != array; a = a->ring_next) {
        if (a->ring_next == array) {
            a->ring_next = array->ring_next;
            break;
        }
    }
    array->ring_next = array;
}

// The arrays of a ring from the given one on.
std::vector<ScrollArray*> syncgroup_ring_of(ScrollArray* array) {
    // The ring is copied into a vector, so callers can relink or detach the arrays while going
    // through the result.
    std::vector<ScrollArray*> ring;
    ScrollArray* a = array;
    do {
        ring.push_back(a);
        a = a->ring_next;
    } while (a != nullptr && a != array);
    return ring;
}

// Fields of these widget types cannot be members; sync_group_add answers -1 for them.
bool refused_type(const FieldRecord* field) {
    switch (field->widget_type) {
    case WT_OPTION_MENU:
    case WT_HSCALE:
    case WT_VSCALE:
    case WT_COMBO_BOX: return true;
    default: return false;
    }
}

// The field's array, made with the maximum of its element count and the
// given flags and step when the field does not scroll yet.
ScrollArray* syncgroup_array_of(FieldRecord* field, int flags, int step) {
    // An array that exists is returned as it is; flags and step count only for a new one.
    if (field->scroll != nullptr) return field->scroll;
    return fld_scrolling_new(field, field->element_count, flags, step);
}

// Brings an array into line with a group that has settings; 0 or -2.
int align_array(SyncGroup* group, ScrollArray* array) {
    FieldRecord* field = array->field;
    // sm_sc_max and scrl_position_set find the array by field number, so the field's own screen
    // has to be current.
    ScrCurrentScope on(field->header.owner);
    if (field->element_count != group->rows) {
        // Room is checked before the resize, so a field that cannot show the group's rows keeps
        // its size and gives -2.
        if (sync_array_row_capacity(field) < group->rows) return -2;
        if (fld_fset_rec(field, FD_ASIZE, group->rows) != 0) return -2;
        // The array is fetched again because the old pointer is not relied on after a resize.
        array = field->scroll;
        if (array == nullptr) return -2;
    }
    const int number = syncgroup_field_number_of(array);
    if (array->maximum != group->maximum) sm_sc_max(number, group->maximum);
    array->step = static_cast<uint8_t>(std::clamp(group->step, 0, 255));
    // Only the circular bit follows the group; the array's other flags stay its own.
    array->flags = static_cast<uint8_t>((array->flags & ~SCRL_CIRCULAR) | (group->flags & SYNC_CIRCULAR));
    if (ScrollArray* head = group->head) {
        // The side with fewer occurrences is raised, so no data is cut: head 12 and array 8 give
        // 12 for both, head 12 and array 20 give 20.
        if (array->occurrences < head->occurrences) {
            scrl_ring_set_occurrences(array, head->occurrences);
        } else if (head->occurrences < array->occurrences) {
            scrl_ring_set_occurrences(head, array->occurrences);
        }
        // The newcomer scrolls to where the group stands, not the other way round.
        if (head->first_shown != array->first_shown) scrl_position_set(number, head->first_shown, -1);
    }
    return 0;
}

// Links a lone array into the group's ring by field number.
void ring_insert(SyncGroup* group, ScrollArray* array) {
    ScrollArray* head = group->head;
    // The array must be alone in its ring here, since its old link is overwritten.
    array->sync_group = group;
    if (head == nullptr) {
        array->ring_next = array;
        group->head = array;
        return;
    }
    // With members 4, 9 and 15, number 12 stops the search at 9, whose successor is not below 12,
    // and goes in between.
    const int number = syncgroup_field_number_of(array);
    ScrollArray* after = head;
    while (after->ring_next != head && syncgroup_field_number_of(after->ring_next) < number) after = after->ring_next;
    // Number 2 would belong before the head 4, so it is linked behind the last member, 15, and
    // becomes the head. The head thus keeps the lowest number.
    if (number < syncgroup_field_number_of(head)) {
        // Before the head: after the last member, and the new head.
        while (after->ring_next != head) after = after->ring_next;
        group->head = array;
    }
    array->ring_next = after->ring_next;
    after->ring_next = array;
}

// The pending join.
struct JoinState {
    // The array that started the join; later fields are measured against its element count and
    // circular flag.
    ScrollArray* first = nullptr;
    // The first existing group met among the collected arrays; null means that sync_join_end makes
    // a new one.
    SyncGroup* target = nullptr;
    std::vector<ScrollArray*> collected;
};

// One state for the whole program, kept between calls, so a join has to be finished or dropped
// with sync_join_end before another begins.
JoinState& join_state() {
    static JoinState state;
    return state;
}

}  // namespace

// ---- Groups ---------------------------------------------------------------------------

SyncGroup* sync_group_new(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    // The kind has to be known before obj_new can make an object of it.
    register_kind();
    auto* list = reinterpret_cast<SyncGroupList*>(ext_get_or_add(&screen->header, EXT_SYNC_GROUPS, sizeof(SyncGroupList)));
    if (list == nullptr) return nullptr;
    auto* group = static_cast<SyncGroup*>(obj_new(OBJ_KIND_SYNC_GROUP, screen));
    if (group == nullptr) {
        // Takes away the list if it holds no group; a list with groups in it stays.
        if (list->first == nullptr) ext_detach(&screen->header.ext, EXT_SYNC_GROUPS, 1);
        return nullptr;
    }
    group->next = list->first;
    list->first = group;
    return group;
}

// A null name leaves the group unnamed. When the name cannot be stored the group is deleted again
// and the result is null.
SyncGroup* sync_group_new_named(ScreenRecord* screen, const char* name) {
    SyncGroup* group = sync_group_new(screen);
    if (group != nullptr && name != nullptr && edit_put_str(&group->header.ext, ED_NAMED, name) != 0) {
        sync_group_delete(group);
        return nullptr;
    }
    return group;
}

SyncGroup* sync_group_new_unique(ScreenRecord* screen) {
    return sync_group_new_named(screen, scr_unique_name(screen, "sync"));
}

SyncGroup* sync_group_first(ScreenRecord* screen) {
    SyncGroupList* list = syncgroup_group_list(screen);
    return list != nullptr ? list->first : nullptr;
}

// An empty name finds nothing, so unnamed groups cannot be reached this way.
SyncGroup* sync_group_find(const char* name, ScreenRecord* screen) {
    if (name == nullptr || *name == '\0') return nullptr;
    char buffer[256];
    for (SyncGroup* g = sync_group_first(screen); g != nullptr; g = g->next) {
        if (edit_text(g->header.ext, ED_NAMED, buffer, sizeof buffer) >= 0 && std::string_view(buffer) == name) return g;
    }
    return nullptr;
}

// Copies a template's attributes and settings, but not its members. A group of the same name with
// equal settings is returned instead of a copy; with other settings, the copy gets a new unique
// name. A name the screen uses for something other than a group gives null.
SyncGroup* sync_group_clone(ScreenRecord* screen, SyncGroup* tmpl) {
    if (screen == nullptr || tmpl == nullptr) return nullptr;
    char name[256] = "";
    edit_text(tmpl->header.ext, ED_NAMED, name, sizeof name);
    SyncGroup* same = name[0] != '\0' ? sync_group_find(name, screen) : nullptr;
    if (same != nullptr && same->rows == tmpl->rows && same->maximum == tmpl->maximum && same->step == tmpl->step &&
        same->flags == tmpl->flags) {
        return same;
    }
    if (same == nullptr && name[0] != '\0' && scr_name_used(name, screen) != 0) return nullptr;
    SyncGroup* group = sync_group_new(screen);
    if (group == nullptr) return nullptr;
    const uint8_t* items = edit_list_of(tmpl->header.ext);
    int result = items != nullptr ? edit_list_set(&group->header.ext, items, edit_list_length(items)) : 0;
    // The copied attribute list brought the template's name along, which is taken here, so it is
    // replaced.
    if (result == 0 && same != nullptr) result = edit_put_str(&group->header.ext, ED_NAMED, scr_unique_name(screen, "sync"));
    if (result != 0) {
        sync_group_delete(group);
        return nullptr;
    }
    group->rows = tmpl->rows;
    group->maximum = tmpl->maximum;
    group->step = tmpl->step;
    group->flags = tmpl->flags;
    return group;
}

// Returns 0, -1 for a field that cannot be a member, or -2 when it cannot be given the group's
// number of rows. A field that does not scroll yet is made a scrolling array.
int sync_group_add(SyncGroup* group, FieldRecord* field) {
    if (group == nullptr || field == nullptr || field->elements == nullptr || refused_type(field)) return -1;
    if (field->header.owner != group->header.owner) return -1;
    // An array still in some ring or group leaves it first, because ring_insert expects a lone
    // one.
    if (field->scroll != nullptr && (field->scroll->ring_next != field->scroll || field->scroll->sync_group != nullptr)) {
        sync_group_remove(field);
    }
    const ScrollArray* head = group->head;
    ScrollArray* array = syncgroup_array_of(field, head != nullptr ? head->flags : 0, head != nullptr ? head->step : 0);
    if (array == nullptr) return -1;
    // A group can have settings without members, after sync_group_take_all or sync_group_clone;
    // the newcomer then follows them instead of defining them.
    if (head != nullptr || group->rows != 0) {
        const int result = align_array(group, array);
        if (result != 0) return result;
        // Aligning may have resized the field, so the array is read from the field again.
        array = field->scroll;
    } else {
        group->rows = field->element_count;
        group->maximum = array->maximum;
        group->step = array->step;
        group->flags = array->flags & SCRL_CIRCULAR;
    }
    ring_insert(group, array);
    return 0;
}

void sync_group_remove(FieldRecord* field) {
    if (field == nullptr || field->scroll == nullptr) return;
    ScrollArray* array = field->scroll;
    if (SyncGroup* group = array->sync_group) {
        // The presentation layer is told of the leaving only for fields that are not grid columns.
        if ((field->widget_flags & WIDGET_GRID_COLUMN) == 0) {
            if (ControlHook hook = xi_control_hook()) hook(XI_SYNC_LEAVE, 0, field);
        }
        // The head moves on to the next member, or to null after the last one. This needs the ring
        // link, so it comes before ring_leave.
        if (group->head == array) group->head = array->ring_next != array ? array->ring_next : nullptr;
        array->sync_group = nullptr;
    }
    ring_leave(array);
}

// Empties the group but keeps its settings, and returns the former members as a list ended by a
// null pointer, which the caller frees with sm_ffree. It is null for a group without members. The
// leave hook is not called.
FieldRecord** sync_group_take_all(SyncGroup* group) {
    if (group == nullptr || group->head == nullptr) return nullptr;
    const std::vector<ScrollArray*> members = syncgroup_ring_of(group->head);
    // One entry more than there are members; the zeroed memory makes it the terminator.
    auto* list = static_cast<FieldRecord**>(mem_zalloc(sizeof(FieldRecord*) * (members.size() + 1)));
    for (size_t i = 0; i < members.size(); ++i) {
        if (list != nullptr) list[i] = members[i]->field;
        members[i]->sync_group = nullptr;
        members[i]->ring_next = members[i];
    }
    group->head = nullptr;
    return list;
}

// A refused field does not stop the rest from being added; the first error is the result. A null
// list counts as empty.
int sync_group_add_all(SyncGroup* group, FieldRecord** list) {
    int result = 0;
    for (FieldRecord** f = list; f != nullptr && *f != nullptr; ++f) {
        const int r = sync_group_add(group, *f);
        if (r != 0 && result == 0) result = r;
    }
    return result;
}

void sync_group_delete(SyncGroup* group) {
    if (group == nullptr) return;
    // Members are detached first, as their arrays would otherwise keep pointing at freed memory.
    sm_ffree(sync_group_take_all(group));
    obj_release_refs(group);
    ScreenRecord* screen = group->header.owner;
    if (SyncGroupList* list = syncgroup_group_list(screen)) {
        // Walking by the address of each link lets the first group be unlinked in the same way as
        // a later one.
        for (SyncGroup** link = &list->first; *link != nullptr; link = &(*link)->next) {
            if (*link == group) {
                *link = group->next;
                break;
            }
        }
        // With the last group gone the list itself is removed from the screen, and sync_group_new
        // adds it again when needed.
        if (list->first == nullptr) ext_detach(&screen->header.ext, EXT_SYNC_GROUPS, 1);
    }
    edit_list_free(&group->header.ext);
    ext_chain_free(group->header.ext);
    sm_ffree(group);
}

// Ends because each deletion takes the group out of the list, so the first one is another each
// time.
void sync_groups_free(ScreenRecord* screen) {
    while (SyncGroup* group = sync_group_first(screen)) sync_group_delete(group);
}

int sync_array_row_capacity(FieldRecord* field) {
    if (const GridRecord* grid = gw_field_grid(field); grid != nullptr) return gw_grid_row_capacity(grid);
    if (xi_control_hook() != nullptr) return kSyncgroupPresentationRows;
    const ScreenRecord* screen = field->header.owner;
    if (screen == nullptr || field->elements == nullptr) return 0;
    return screen->lines - field->elements[0].line;
}

// The member with the least room decides; a group without members gives -1.
int sync_group_row_limit(SyncGroup* group) {
    if (group == nullptr || group->head == nullptr) return -1;
    int limit = -1;
    for (ScrollArray* a : syncgroup_ring_of(group->head)) {
        const int capacity = sync_array_row_capacity(a->field);
        if (limit < 0 || capacity < limit) limit = capacity;
    }
    return limit;
}

int sync_group_set(SyncGroup* group, int what, int value) {
    if (group == nullptr || what < SYNC_SET_ROWS || what > SYNC_SET_CIRCULAR) return -1;
    if (what != SYNC_SET_CIRCULAR && value < 1) return -1;
    if (what == SYNC_SET_ROWS) {
        const int limit = sync_group_row_limit(group);
        // The limit of -1 from a group without members sets no bound.
        if (limit > 0 && limit < value) return -1;
    }
    if (what == SYNC_SET_MAXIMUM && value < group->rows) return -1;
    // All checks are done by now, so a refused value leaves the members where they were.
    FieldRecord** members = sync_group_take_all(group);
    switch (what) {
    case SYNC_SET_ROWS:
        group->rows = value;
        // The maximum never falls below the rows: rows 5 and maximum 8, set to 10 rows, give a
        // maximum of 10.
        group->maximum = std::max(group->maximum, value);
        if (group->step < 1) {
            group->step = 1;
        } else if (group->step >= value) {
            // Keeps the step below the number of rows: step 12 with 10 rows becomes 9. A single
            // row takes step 1.
            group->step = value < 2 ? 1 : value - 1;
        }
        break;
    case SYNC_SET_MAXIMUM: group->maximum = value; break;
    case SYNC_SET_STEP: group->step = value; break;
    default:
        if (value != 0) {
            group->flags |= SYNC_CIRCULAR;
        } else {
            group->flags &= ~SYNC_CIRCULAR;
        }
        break;
    }
    // The group's rows are set, so each member goes through align_array and takes the new values.
    sync_group_add_all(group, members);
    // Grids whose columns are members take the new settings, each grid once
    // for a run of its columns.
    GridRecord* last = nullptr;
    for (FieldRecord** f = members; f != nullptr && *f != nullptr; ++f) {
        GridRecord* grid = gw_field_grid(*f);
        if (grid != nullptr && grid != last) gw_grid_take_group_settings(grid, group);
        last = grid;
    }
    sm_ffree(members);
    return 0;
}

// Takes the members out and adds them again, which brings arrays that have drifted from the
// group's settings back into line.
void sync_group_resync(SyncGroup* group) {
    FieldRecord** members = sync_group_take_all(group);
    sync_group_add_all(group, members);
    sm_ffree(members);
}

void sync_group_resync_all(ScreenRecord* screen) {
    for (SyncGroup* g = sync_group_first(screen); g != nullptr; g = g->next) sync_group_resync(g);
}

// Restores the field-number order of each ring, on which the head and the insertion search depend.
// Settings and positions are not touched, because nothing is aligned.
void sync_rings_reorder(ScreenRecord* screen) {
    for (SyncGroup* g = sync_group_first(screen); g != nullptr; g = g->next) {
        if (g->head == nullptr) continue;
        const std::vector<ScrollArray*> members = syncgroup_ring_of(g->head);
        // With no head, the first insertion starts a new ring; the old links are overwritten one
        // by one, which is why the members were copied first.
        g->head = nullptr;
        for (ScrollArray* a : members) ring_insert(g, a);
    }
}

SyncGroup* sync_group_of(const FieldRecord* field) {
    return field != nullptr && field->scroll != nullptr ? field->scroll->sync_group : nullptr;
}

// Returns the full number of members even when out holds fewer, so a call with size 0 tells how
// much room is needed.
int sync_group_members(SyncGroup* group, FieldRecord** out, int size) {
    if (group == nullptr || group->head == nullptr) return 0;
    int n = 0;
    for (ScrollArray* a : syncgroup_ring_of(group->head)) {
        if (n < size) out[n] = a->field;
        ++n;
    }
    return n;
}

// ---- Join protocol -------------------------------------------------------------------------

int sync_join_add(FieldRecord* field) {
    // Answers 0 when the field is collected, -1 when it cannot be made an array, and -2 when it
    // does not match the first one. No array is put into a group before sync_join_end.
    if (field == nullptr || field->elements == nullptr) return -1;
    JoinState& join = join_state();
    if (join.first == nullptr) {
        ScrollArray* first = syncgroup_array_of(field, 0, 0);
        if (first == nullptr) return -1;
        join.first = first;
        join.target = nullptr;
        join.collected.clear();
    }
    if (field->element_count != join.first->field->element_count) return -2;
    const bool existed = field->scroll != nullptr;
    ScrollArray* array = syncgroup_array_of(field, 0, 0);
    if (array == nullptr) return -1;
    // Only an array that existed before this call is held to the first one's circular flag; a new
    // one has no setting of its own to clash.
    if (existed && (array->flags & SCRL_CIRCULAR) != (join.first->flags & SCRL_CIRCULAR)) return -2;
    join.collected.push_back(array);
    if (join.target == nullptr && array->sync_group != nullptr) join.target = array->sync_group;
    return 0;
}

int sync_join_end(int drop) {
    JoinState& join = join_state();
    if (drop != 0 || join.first == nullptr) {
        join = JoinState{};
        return 0;
    }
    SyncGroup* target = join.target != nullptr ? join.target : sync_group_new_unique(join.first->field->header.owner);
    if (target == nullptr) {
        join = JoinState{};
        return -1;
    }
    for (ScrollArray* array : join.collected) {
        SyncGroup* group = array->sync_group;
        // Collected already, or brought in along with an earlier array's ring or group.
        if (group == target) continue;
        if (group == nullptr) {
            // Adding a field takes its array out of this ring, so the fields are noted before the
            // first one moves.
            std::vector<FieldRecord*> fields;
            for (ScrollArray* a : syncgroup_ring_of(array)) fields.push_back(a->field);
            for (FieldRecord* f : fields) sync_group_add(target, f);
        } else {
            // The other group moves over whole, including members that were not collected. It
            // stays in the screen's list without members.
            FieldRecord** members = sync_group_take_all(group);
            sync_group_add_all(target, members);
            sm_ffree(members);
        }
    }
    join = JoinState{};
    return 0;
}

// ---- Screen files -----------------------------------------------------------------------------

int sync_record_read_old(ScrReadContext* c, const KvRecordHeader* record) {
    return scr_record_entries_read(c, record, [](ScreenRecord* s, uint8_t* body, long length, long& at) {
        if (length - at < 2) return SCR_READ_BAD_DATA;
        const unsigned first = be_get_u16(body, at);
        at += 2;
        SyncGroup* group = sync_group_new_unique(s);
        if (group == nullptr) return SCR_READ_NO_MEMORY;
        // A first number of 0 stands for a group without members.
        if (first == 0) return 0;
        int count = -1;  // element count of the first member
        for (unsigned number = first;;) {
            FieldRecord* field = scr_field_of(s, static_cast<int>(number));
            if (field == nullptr) return SCR_READ_BAD_DATA;
            if (count < 0) count = field->element_count;
            // A field whose element count differs from the first member's is passed over without
            // an error.
            if (field->element_count == count && sync_group_add(group, field) != 0) return SCR_READ_BAD_DATA;
            if (length - at < 2) return SCR_READ_BAD_DATA;
            number = be_get_u16(body, at);
            at += 2;
            // The list ends where the first number comes round again: 4, 9, 12, 4 is a group of
            // three. Each turn uses two bytes, so a list that never closes runs into the length
            // check.
            if (number == first) break;
        }
        return 0;
    });
}

int sync_record_read(ScrReadContext* c, const KvRecordHeader* record) {
    return scr_record_entries_read(c, record, [](ScreenRecord* s, uint8_t* body, long length, long& at) {
        int result = 0;
        if (length - at < 4) return SCR_READ_BAD_DATA;
        const long entry_length = be_get_u16(body, at);
        const long members = be_get_u16(body, at + 2);
        const long numbers_at = at + 4;
        if (length - numbers_at < 2 * members + 2) return SCR_READ_BAD_DATA;
        const long list_length = be_get_s16(body, numbers_at + 2 * members);
        const long list_at = numbers_at + 2 * members + 2;
        // Three two-byte counts, the member numbers and the attribute list: 3 members and a list
        // of 10 bytes need 22. A negative list length counts as none.
        const long used = 6 + 2 * members + std::max(list_length, 0L);
        // Once this holds, the attribute list lies inside the body, so it must come before the
        // list is measured. An entry may be longer than what is used.
        if (entry_length < used || length - at < entry_length) return SCR_READ_BAD_DATA;
        SyncGroup* group = nullptr;
        if (list_length > 0) {
            const size_t items = edit_list_measure(body + list_at, static_cast<size_t>(list_length));
            if (items == 0) return SCR_READ_BAD_DATA;
            group = sync_group_new(s);
            if (group != nullptr && edit_list_set(&group->header.ext, body + list_at, items) != 0) {
                sync_group_delete(group);
                group = nullptr;
            }
        } else {
            // Without stored attributes the group has no name, so it gets a unique one.
            group = sync_group_new_named(s, scr_unique_name(s, "sync_f"));
        }
        if (group == nullptr) return SCR_READ_NO_MEMORY;
        for (long i = 0; result == 0 && i < members; ++i) {
            FieldRecord* field = scr_field_of(s, static_cast<int>(be_get_u16(body, numbers_at + 2 * i)));
            if (field == nullptr || sync_group_add(group, field) != 0) result = SCR_READ_BAD_DATA;
        }
        // Moves by the stored length, not the used one, so extra bytes at the end of an entry are
        // skipped.
        at += entry_length;
        return result;
    });
}

int sync_record_write(ScrWriteContext* c) {
    KvFile* f = c->file;
    // Oldest first: the reader puts each group it makes at the front, so the
    // list comes back in the order it had.
    std::vector<SyncGroup*> groups;
    for (SyncGroup* g = sync_group_first(c->screen); g != nullptr; g = g->next) {
        // Groups without members are written in mode 2 only.
        if (g->head != nullptr || c->mode == 2) groups.push_back(g);
    }
    if (groups.empty()) return 0;
    std::reverse(groups.begin(), groups.end());
    KvRecordHeader h{};
    h.short_form = 1;
    h.type = SCR_REC_SYNC;
    kv_rec_begin(f, &h);
    for (SyncGroup* g : groups) {
        if (kv_file_error(f) != 0) break;
        std::vector<ScrollArray*> members;
        if (g->head != nullptr) members = syncgroup_ring_of(g->head);
        const uint8_t* items = edit_list_of(g->header.ext);
        const long a = items != nullptr ? static_cast<long>(edit_list_length(items)) : 0;
        const long entry = a + 2 * static_cast<long>(members.size()) + 6;
        // The entry length is stored in 16 bits, and the list length is read back as a signed
        // 16-bit number, hence the lower limit for it.
        if (entry > 0xFFFF || a > 0x7FFF) {
            kv_file_set_error(f, KV_EINVAL);
            return -1;
        }
        // Gets the size of the whole entry before its first byte is written, so a split falls
        // between entries.
        kv_rec_split_if_long(f, &h, entry);
        kv_file_write_u16(f, static_cast<unsigned>(entry));
        kv_file_write_u16(f, static_cast<unsigned>(members.size()));
        for (ScrollArray* m : members) kv_file_write_u16(f, static_cast<unsigned>(syncgroup_field_number_of(m)));
        kv_file_write_u16(f, static_cast<unsigned>(a));
        if (a > 0) kv_file_write(f, items, a);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}
