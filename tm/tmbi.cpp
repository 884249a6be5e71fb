// Before images and change tracking of table views.
//
// The transaction manager does not copy rows when they are fetched. Per view
// it keeps the ranges of occurrences that hold rows read from the database
// (bi_ranges, sorted by first occurrence, never overlapping) and one change
// record per occurrence touched since, holding the key and select values as
// they were before the first change (change_list, in order of creation).
// Deleted rows that came from the database become change records in state 3
// whose "occurrence" is an id 1, 2, ... in order of deletion; TM_OCC -id
// addresses them.
//
// sm_bi_compare classifies an occurrence: 0 unchanged, 1 changed, 2 new,
// 3 deleted, 4 changed in its key, 5 with its key emptied. SAVE walks the
// change list (newest first with save-backward on) and delivers DELETE,
// UPDATE and INSERT accordingly.
//
// Change tracking feeds the records: every write into a field that carries a
// column of an updatable view, in new or update mode, reaches dm_fld_changed
// through the request hook; inserting, deleting and sorting occurrences
// renumber the records and ranges (dm_insdel, tm_sort_renumber).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/scrollarray.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_amount.h"
#include "sm_field.h"
#include "sm_screen.h"
#include "sm_wrap.h"
#include "tm/tm.h"

namespace {

// Read when a delta walk is opened, so changing it does not turn a walk that is already open.
int g_save_backward = 0;

// Puts the current transaction back at the end of a scope.
struct CurrentTransactionScope {
    // Taken when the scope is declared, so the scope has to stand before the first tm_set_current
    // it is meant to undo.
    TmTransaction* saved = tm_current();
    ~CurrentTransactionScope() { tm_set_current(saved); }
};

// ---- Fields ---------------------------------------------------------------------------------

FieldRecord* bi_widget_of(int number) {
    // Numbers count within the current screen. Zero and negative numbers give null, so a failed
    // tm_fldno result can be passed straight in.
    ScreenRecord* screen = scr_current();
    return screen != nullptr && number > 0 ? scr_field_of(screen, number) : nullptr;
}

// Looks at the first element alone; a number without a widget counts as not wrapped.
bool is_wrap(int number) {
    FieldRecord* w = bi_widget_of(number);
    return w != nullptr && w->elements != nullptr && (w->elements[0].input & INPUT_WRAP) != 0;
}

// The text of a field at an occurrence (a word-wrap field: its whole text);
// false when the occurrence cannot be read.
bool field_text(int number, int occurrence, std::string* out) {
    if (number <= 0 || occurrence < 1) return false;
    if (is_wrap(number)) {
        FieldRecord* w = bi_widget_of(number);
        // Room for the text of each occurrence plus the terminator: length 20 with 5 occurrences
        // gives 101. The larger of occurrences and elements is taken, and the buffer below never
        // has fewer than 2 bytes.
        const int size = sm_length(number) * std::max(sm_max_occur(number), static_cast<int>(w->element_count)) + 1;
        std::vector<char> buffer(static_cast<size_t>(std::max(size, 2)), '\0');
        if (sm_ww_read(number, buffer.data(), static_cast<int>(buffer.size()), -1) < 0) return false;
        *out = buffer.data();
        return true;
    }
    // The text is copied into *out at once, so callers can read further fields without depending
    // on this pointer.
    const char* text = sm_o_fptr(number, occurrence);
    if (text == nullptr) return false;
    *out = text;
    return true;
}

// The number of occurrences holding data of a field (1 for a word-wrap field
// that holds any).
int occurrences_used(int number) {
    // A negative count from the library is treated as no data. A word-wrap field with 6 filled
    // lines still counts as 1, because its lines form a single value.
    const int used = std::max(sm_num_occurs(number), 0);
    return is_wrap(number) && used > 0 ? 1 : used;
}

// Decides whether a key counts as emptied. Besides blank text and the null value, a digit-edited
// field counts as empty when it has no digit left, as with "-" or " . ".
bool text_empty_for(int number, int occurrence, const std::string& text) {
    if (text.empty() || sm_o_null(number, occurrence) == 1) return true;
    FieldRecord* w = bi_widget_of(number);
    if (w != nullptr && w->elements != nullptr && w->elements[0].edit == EDIT_N_DIGIT)
        return std::none_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return false;
}

// ---- Records and ranges ------------------------------------------------------------------------

TmChange* bi_record_of(TmTableView* view, int k) {
    // Deleted records and live ones use separate numberings in the same list: k = -2 finds the
    // record with deletion id 2, k = 2 the live record of occurrence 2. The pointer leads into
    // change_list, so do not keep it across an insertion or erasure.
    for (TmChange& change : view->change_list) {
        if (k < 0 && change.state == BI_DELETE && change.occurrence == -k) return &change;
        if (k >= 0 && change.state != BI_DELETE && change.occurrence == k) return &change;
    }
    return nullptr;
}

// This test is what tells a row that needs UPDATE from one that needs INSERT when its values
// differ.
bool in_ranges(const TmTableView* view, int k) {
    for (const BiRange& r : view->bi_ranges)
        if (k >= r.first && k <= r.last) return true;
    return false;
}

// Joins ranges that overlap and leaves those that merely touch: {1,4} and {3,6} become {1,6},
// while {1,3} and {4,6} stay two. Sorting first means a range has to be compared with the last
// merged one only.
void ranges_merge(TmTableView* view) {
    std::vector<BiRange>& ranges = view->bi_ranges;
    std::stable_sort(ranges.begin(), ranges.end(), [](const BiRange& a, const BiRange& b) { return a.first < b.first; });
    std::vector<BiRange> merged;
    for (const BiRange& r : ranges) {
        if (!merged.empty() && r.first >= merged.back().first && r.first <= merged.back().last) {
            merged.back().last = std::max(merged.back().last, r.last);
            continue;
        }
        merged.push_back(r);
    }
    ranges = std::move(merged);
}

// Adds occurrence k to the sorted ranges.
void set_status(TmTableView* view, int k) {
    // Needs the ranges sorted and free of overlap, since it stops at the first range that contains
    // k, touches it or lies past it.
    std::vector<BiRange>& ranges = view->bi_ranges;
    for (size_t i = 0; i < ranges.size(); ++i) {
        BiRange& r = ranges[i];
        if (k >= r.first && k <= r.last) return;
        // A range ending at k - 1 would have come earlier in the list and returned already, so
        // growing downwards here cannot leave two ranges to join.
        if (r.first == k + 1) {
            r.first = k;
            return;
        }
        if (r.last == k - 1) {
            // k fills the gap between two ranges: with {1,3} and {5,7}, adding 4 stretches the
            // first to {1,7} and removes the second.
            if (i + 1 < ranges.size() && ranges[i + 1].first == k + 1) {
                r.last = ranges[i + 1].last;
                ranges.erase(ranges.begin() + static_cast<long>(i) + 1);
            } else {
                r.last = k;
            }
            return;
        }
        // The first range lying wholly past k marks the place that keeps the list sorted.
        if (r.first > k) {
            ranges.insert(ranges.begin() + static_cast<long>(i), BiRange{k, k});
            return;
        }
    }
    // Reached when the list is empty or k lies beyond the last range without touching it.
    ranges.push_back({k, k});
}

// The snapshot text of a field in a view's record of k, if any.
const std::string* snapshot_of(TmTableView* view, const std::string& field, int k) {
    // Null means either that k has no record or that its record does not hold this field; callers
    // treat both as having no snapshot. Key values are searched before select values.
    TmChange* change = bi_record_of(view, k);
    if (change == nullptr) return nullptr;
    for (const std::vector<BiValue>* list : {&change->key_values, &change->select_values})
        for (const BiValue& v : *list)
            if (v.field == field) return &v.text;
    return nullptr;
}

// The before-image text of a field in a view: a snapshot, else the copy a
// linked key or insert entry keeps. *value_null: found, but with no text.
bool view_bi_text(TmTableView* view, const std::string& field, int k, std::string* out) {
    // The snapshot goes first because it belongs to occurrence k itself; the copies searched below
    // are one per column, whatever k is.
    if (const std::string* text = snapshot_of(view, field, k)) {
        *out = *text;
        return true;
    }
    for (const std::vector<TmColumn>* list : {&view->key_columns, &view->insert_columns}) {
        for (const TmColumn& entry : *list) {
            // Both flags are required: the entry must be linked and must name a field.
            if ((entry.flags & (TM_COL_LINKED | TM_COL_FIELD)) != (TM_COL_LINKED | TM_COL_FIELD)) continue;
            if (entry.value != field) continue;
            // A matching entry without a copied value ends the search, even if another entry for
            // the same field follows.
            if (entry.value_kind == 0) return false;
            *out = entry.value_copy;
            return true;
        }
    }
    return false;
}

void report_occurrence(int k, const std::string& field, TmTableView* view, int number) {
    const std::string text = "Cannot reference occurrence " + std::to_string(k) + " of field " + field +
                             " in updatable tableview " + view->name + ", which has only " +
                             std::to_string(std::max(sm_max_occur(number), 0)) + " occurrence(s).";
    sm_tm_command_msgset("mkitso: save_bi", DM_TM_ERR_BAD_MEMBER, TM_EMSG, text.c_str());
}

// The snapshot of a column list at occurrence k; false when a text cannot be
// read (reported).
bool save_bi(const std::vector<TmColumn>& list, int k, TmTableView* view, bool empty, std::vector<BiValue>* out) {
    // On failure *out may hold part of the list, so callers must drop it when false is returned.
    out->clear();
    bool& fetching = tm_command_state().rows_fetching;
    const bool saved_fetching = fetching;
    // bi_lookup chooses its view by this flag, so it is lowered while the texts are gathered. The
    // old value is put back after the loop, which is why a failure leaves by break and not by
    // return.
    fetching = false;
    bool ok = true;
    for (const TmColumn& entry : list) {
        if ((entry.flags & TM_COL_FIELD) == 0) continue;
        const int number = tm_fldno(entry.value.c_str(), nullptr);
        // A name that does not resolve to a field is skipped without an error, so the snapshot can
        // end up shorter than the column list, or empty.
        if (number < 1) continue;
        BiValue value{entry.value, ""};
        // With empty set, the entries are still listed by field but keep blank texts.
        if (!empty) {
            const bool linked = (entry.flags & TM_COL_LINKED) != 0;
            if (!linked || entry.value_kind == 0) {
                // The order of sources matters. A linked column asks the view it comes from, since
                // that field may have been changed there already; an existing snapshot is
                // preferred to the current text, which is the last resort.
                TmTableView* source = linked ? entry.source_view : view;
                if (source == nullptr || !view_bi_text(source, entry.value, k, &value.text)) {
                    if (!field_text(number, k, &value.text)) {
                        report_occurrence(k, entry.value, view, number);
                        ok = false;
                        break;
                    }
                }
            } else {
                // A linked column that carries its own copy needs no field read, so it cannot fail
                // on the occurrence number.
                value.text = entry.value_copy;
            }
        }
        out->push_back(std::move(value));
    }
    fetching = saved_fetching;
    return ok;
}

// The comparison of a view's occurrence k (negative: deleted record -k).
int compare(TmTableView* view, int k) {
    // An occurrence without a record was never touched, which makes it unchanged. For a negative k
    // the record found is a deleted one, and its state is returned by the test below.
    TmChange* change = bi_record_of(view, k);
    if (change == nullptr) return 0;
    // The result is worked out once and kept in the record. dm_fld_changed sets BI_CHANGED_SINCE
    // again, and that is what forces a new comparison.
    if (change->state != BI_CHANGED_SINCE) return change->state;
    bool differs = false;
    for (const TmColumn& entry : view->select_columns) {
        if ((entry.flags & TM_COL_FIELD) == 0) continue;
        const int number = tm_fldno(entry.value.c_str(), nullptr);
        if (number < 1) continue;
        std::string now;
        const std::string* before = nullptr;
        for (const BiValue& v : change->select_values)
            if (v.field == entry.value) before = &v.text;
        // A text that cannot be read, or a column with no snapshot, counts as different. A value
        // typed over and then typed back compares equal, so the occurrence ends as BI_SAME.
        if (!field_text(number, k, &now) || before == nullptr || *before != now) {
            differs = true;
            break;
        }
    }
    int state = BI_SAME;
    if (differs) {
        // Keys are not looked at for a row that did not come from the database: whatever changed
        // in it, it is new.
        if (!in_ranges(view, k)) {
            state = BI_INSERT;
        } else {
            state = BI_UPDATE;
            for (const TmColumn& entry : view->key_columns) {
                // Linked key columns are left out; a key change is judged by the view's own key
                // fields.
                if ((entry.flags & TM_COL_LINKED) != 0 || (entry.flags & TM_COL_FIELD) == 0) continue;
                const int number = tm_fldno(entry.value.c_str(), nullptr);
                const std::string* before = nullptr;
                for (const BiValue& v : change->key_values)
                    if (v.field == entry.value) before = &v.text;
                if (before == nullptr) continue;
                std::string now;
                const bool read = field_text(number, k, &now);
                if (read && now == *before) continue;
                // The first key field that differs settles the state. A key going from "10" to
                // "12" gives BI_KEY_CHANGED, from "10" to blank BI_KEY_EMPTIED; an unreadable key
                // is treated like an emptied one.
                state = !read || text_empty_for(number, k, now) ? BI_KEY_EMPTIED : BI_KEY_CHANGED;
                break;
            }
        }
    }
    // Stored even when nothing differs, so the record stays in the list with state BI_SAME.
    change->state = state;
    return state;
}

// The largest number of occurrences holding data among the fields of entries.
int max_used(const std::vector<TmColumn>& list, bool skip_linked) {
    // Fields holding 3 and 5 occurrences give 5; with no usable field the result is 0.
    int n = 0;
    for (const TmColumn& entry : list) {
        if ((entry.flags & TM_COL_FIELD) == 0 || (skip_linked && (entry.flags & TM_COL_LINKED) != 0)) continue;
        const int number = tm_fldno(entry.value.c_str(), nullptr);
        if (number < 1) continue;
        const int used = occurrences_used(number);
        // A word-wrap field with text fixes the answer at 1, even if fields seen earlier hold more
        // occurrences.
        if (is_wrap(number) && used > 0) return 1;
        n = std::max(n, used);
    }
    return n;
}

// Sets a view's fill state, a pending push included.
void fill_state_set(TmTableView* view, int state) {
    view->fill_state = state;
    // -1 stands for no push pending. Otherwise the saved state is set too, or the later pop would
    // bring the old one back.
    if (view->saved_fill_state != -1) view->saved_fill_state = state;
}

int rebuild(TmTableView* view, int fill_state) {
    // Frees the column lists before they are read anew, so no reference to a TmColumn of this view
    // may be held across the call. A non-zero result is a failure that callers pass on or return.
    tm_columns_free(view);
    fill_state_set(view, fill_state);
    return rd_nonselect_info(view);
}

void clear_images(TmTableView* view) {
    // Deletion ids are handed out from this count, so it has to restart together with the change
    // list.
    view->deleted_count = 0;
    view->bi_ranges.clear();
    view->change_list.clear();
}

// Writes the version columns of the saved occurrences of a view.
int update_version_columns(TmTableView* view) {
    // A real version column is put as a double, so it takes the field's
    // decimal places and amount edit like any other number written to it.
    struct Write {
        int number;
        int occurrence;
        std::string text;
        // Chooses between value, written as a double, and text, written as a string.
        bool real = false;
        double value = 0.0;
    };
    // Values are gathered first and written at the end. Comparing reads the live fields, so
    // writing early could affect later results, and an unknown field returns its error before
    // anything has been written.
    std::vector<Write> writes;
    for (size_t i = 0; i < view->change_list.size(); ++i) {
        // Deleted rows no longer have an occurrence to write to.
        if (view->change_list[i].state == BI_DELETE) continue;
        const int k = view->change_list[i].occurrence;
        const int state = compare(view, k);
        if (state == BI_UPDATE) {
            for (const TmColumn& entry : view->update_columns) {
                if ((entry.flags & TM_COL_VERSION) == 0) continue;
                const int number = tm_fldno(entry.widget.c_str(), nullptr);
                if (number < 1) return DM_TM_ERR_VC_FIELD;
                std::string text;
                // The count goes up from the value before the change, not from what the field may
                // hold now; the current text serves when there is no before image.
                if (!view_bi_text(view, entry.widget, k, &text)) field_text(number, k, &text);
                std::vector<char> plain(text.begin(), text.end());
                // Gives sm_strip_amt_ptr a writable, zero-terminated buffer of at least 256 bytes:
                // a text of 10 characters gets 256, one of 300 gets 301.
                plain.resize(std::max<size_t>(plain.size() + 1, 256), '\0');
                const char* stripped = sm_strip_amt_ptr(number, plain.data());
                const std::string value = stripped != nullptr ? stripped : text;
                // This class is counted up as a double, so "2.5" becomes 3.5; the other classes go
                // through int, so "7" becomes "8" and a blank text "1".
                if (entry.type_class == 8) {
                    writes.push_back({number, k, std::string(), true, std::atof(value.c_str()) + 1.0});
                } else {
                    char out[32];
                    std::snprintf(out, sizeof out, "%d", std::atoi(value.c_str()) + 1);
                    writes.push_back({number, k, out});
                }
            }
        } else if (state == BI_INSERT) {
            for (const TmColumn& entry : view->insert_columns) {
                if ((entry.flags & TM_COL_VERSION) == 0) continue;
                const int number = tm_fldno(entry.widget.c_str(), nullptr);
                if (number < 1) return DM_TM_ERR_VC_FIELD;
                // A new row takes the value of its insert entry unchanged, so its field matches
                // what the insert column holds.
                writes.push_back({number, k, entry.value});
            }
        }
    }
    int& tracking = tm_tracking_switch();
    const int saved = tracking;
    // Off while writing, so that these writes are not tracked as changes of the rows just saved.
    // The previous value is put back afterwards because tracking may have been off already.
    tracking = 0;
    for (const Write& w : writes) {
        if (w.real) sm_o_dtofield(w.number, w.occurrence, w.value, nullptr);
        else sm_o_putfield(w.number, w.occurrence, w.text.c_str());
    }
    tracking = saved;
    return 0;
}

// ---- Delta walks ---------------------------------------------------------------------------------

struct Delta {
    std::string name;
    // Not owned. The walk reads this view's change list as it is at each step, not a copy taken at
    // opening.
    TmTableView* view;
    long at;       // index of the next record
    bool backward;
};
// The open walks, oldest first; bi_delta_close takes them out again.
std::vector<Delta> g_deltas;
// As an unsigned char it wraps after 255, so the names run from Delta0000 to Delta0255 and then
// start over.
unsigned char g_delta_counter = 0;

}  // namespace

bool tm_field_is_wrap(int field_number) { return is_wrap(field_number); }
bool tm_field_text(int field_number, int occurrence, std::string* out) {
    return field_text(field_number, occurrence, out);
}

// ---- Before images ----------------------------------------------------------------------------------

int sm_bi_initialize() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    // Has to come before the rebuild: the version columns are found in the column lists, and the
    // rows to write are found in the change records, both of which are discarded below.
    if (tm_command_state().saving && view->column_flags != 0)
        if (const int failed = update_version_columns(view)) return failed;
    // If the column lists cannot be rebuilt, the records and ranges stay as they were.
    if (const int failed = rebuild(view, 0)) return failed;
    // The ranges go too, so afterwards no occurrence counts as read from the database.
    // sm_bi_reinitialize differs here: it keeps them.
    clear_images(view);
    return 0;
}

int sm_bi_reinitialize() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    // set_status below relies on sorted ranges without overlap.
    ranges_merge(view);
    // New rows join the ranges, so their next change is classed as an update. Their records still
    // say BI_INSERT, and compare returns that stored state, so update_version_columns goes on
    // treating them as inserts.
    for (const TmChange& change : view->change_list)
        if (change.state == BI_INSERT) set_status(view, change.occurrence);
    if (tm_command_state().saving && view->column_flags != 0)
        if (const int failed = update_version_columns(view)) return failed;
    if (const int failed = rebuild(view, 0)) return failed;
    // Cleared by hand instead of through clear_images, which would also drop the ranges just
    // extended.
    view->deleted_count = 0;
    view->change_list.clear();
    return 0;
}

int sm_bi_copy() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    // A view that cannot be updated needs neither ranges nor records.
    if (view->updatable == 0) return 0;
    const int first = view->occ;
    int count = view->occ_count;
    // A count of -1 means up to the last occurrence holding data: with data in 8 occurrences and
    // first at 6, the count is 3 and last becomes 8.
    if (count == -1) count = max_used(view->insert_columns, true) - first + 1;
    const int last = first + std::max(count, 0) - 1;
    auto& list = view->change_list;
    // Fresh database values make the older records of these occurrences obsolete. Deleted records
    // stay, because their number is a deletion id and not an occurrence.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TmChange& c) {
                                  return c.state != BI_DELETE && c.occurrence >= first && c.occurrence <= last;
                              }),
               list.end());
    // Where it is inserted does not matter, since ranges_merge sorts the list and joins overlaps.
    view->bi_ranges.insert(view->bi_ranges.begin(), BiRange{first, last});
    ranges_merge(view);
    return 0;
}

int sm_bi_compare() {
    TmTransaction* t = tm_current();
    // While SQL is being listed, the transaction's occurrence type decides, and the records are
    // not consulted.
    if (t != nullptr && dm_tm_listing_sql() != 0) return t->occ_type;
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    return compare(view, view->occ);
}

int bi_view_reset() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    // Only state 0 moves to 1; any other state is left alone. Change tracking works in state 0, so
    // this also stops new records from being made.
    if (view->fill_state == 0) fill_state_set(view, 1);
    clear_images(view);
    return 0;
}

int bi_lists_rebuild() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    const int result = rebuild(view, 2);
    // The images are cleared even when the rebuild fails; its result is still returned.
    clear_images(view);
    return result;
}

int bi_copy_init() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return -1;
    if (const int failed = rebuild(view, 0)) return failed;
    clear_images(view);
    if (view->updatable == 0) return 0;
    // Linked columns count here, unlike in sm_bi_copy.
    const int n = max_used(view->select_columns, false);
    for (int k = 1; k <= n; ++k) {
        TmChange change;
        // Marks each filled occurrence as new, without a snapshot and with no ranges left. If the
        // user then edits one, compare finds no before value, takes it as different and outside
        // the ranges, and arrives at BI_INSERT again.
        change.state = BI_INSERT;
        change.occurrence = k;
        view->change_list.push_back(std::move(change));
    }
    return 0;
}

int bi_deleted_count() {
    TmTableView* view = tm_current_tv();
    return view == nullptr ? -1 : view->deleted_count;
}

// Keeps the ranges, so the rows still count as read from the database.
void bi_change_list_clear(TmTableView* view) {
    if (view == nullptr) return;
    view->change_list.clear();
    view->deleted_count = 0;
}

std::string bi_delta_open() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return "";
    char name[12];
    std::snprintf(name, sizeof name, "Delta%4.4d", g_delta_counter++);
    const bool backward = g_save_backward != 0;
    // A backward walk starts at the last record. With an empty list that is index -1, which
    // bi_delta_next takes as the end at once.
    g_deltas.push_back({name, view, backward ? static_cast<long>(view->change_list.size()) - 1 : 0, backward});
    return name;
}

int bi_delta_next(const std::string& name) {
    // Searched from the newest walk, so the latest one opened under a name is the one that moves.
    for (auto it = g_deltas.rbegin(); it != g_deltas.rend(); ++it) {
        if (it->name != name) continue;
        const auto& list = it->view->change_list;
        // The size is checked afresh on each call, so a forward walk also reaches records appended
        // after it was opened.
        while (it->at >= 0 && it->at < static_cast<long>(list.size())) {
            const TmChange& change = list[static_cast<size_t>(it->at)];
            // The position moves before the record is tested, so a skipped deleted record is not
            // met again. The function returns 0 at the end of the list and -1 for a name that is
            // not open.
            it->at += it->backward ? -1 : 1;
            if (change.state != BI_DELETE) return change.occurrence;
        }
        return 0;
    }
    return -1;
}

void bi_delta_close(const std::string& name) {
    for (auto it = g_deltas.begin(); it != g_deltas.end(); ++it) {
        if (it->name == name) {
            g_deltas.erase(it);
            return;
        }
    }
}

int bi_occurrence_flags(const char* view_name, int occurrence) {
    TmTableView* view = tm_tv_lookup(view_name);
    if (view == nullptr || view->object == nullptr) return -1;
    if (occurrence < 0) return -2;
    // Bit 1 says the occurrence holds a database row, bit 2 that its members are empty, bit 4 that
    // it has changed. A fetched row with an edited non-key column gives 1 + 4 = 5.
    int flags = 0;
    bool all_empty = true;
    for (FieldRecord* w = tm_tv_first_member(view->object); w != nullptr; w = tm_tv_next_member(w)) {
        const int number = w->elements != nullptr ? w->elements[0].field_number : 0;
        // One member with text that is not null is enough to clear the empty bit; a view without
        // members keeps it.
        if (sm_o_null(number, occurrence) != 1 && sm_o_dlength(number, occurrence) > 0) all_empty = false;
    }
    // The ranges describe the view in fill state 0. In other states an occurrence counts as a row
    // when it lies within the highest one holding data.
    if (view->fill_state == 0 ? in_ranges(view, occurrence) : occurrence <= bi_occurrence_count(view->object, 2))
        flags |= 1;
    if (all_empty) flags |= 2;
    // A changed or emptied key has its own state and does not raise this bit. The call may also
    // store a new state in the record.
    if (compare(view, occurrence) == BI_UPDATE) flags |= 4;
    return flags;
}

namespace {

// The widget a before-image lookup names: with the old context a field of
// the current screen, else any widget an object name reaches.
FieldRecord* bi_widget(const char* field) {
    if (field == nullptr || *field == '\0') return nullptr;
    // With the old context the name is resolved as a field of the current screen and nothing else.
    if (sm_tm_old_bi_context(-1) == 1) return bi_widget_of(tm_fldno(field, nullptr));
    const ObjectId id = sm_prop_id(field);
    if (id == PR_E_OBJECT) return bi_widget_of(tm_fldno(field, nullptr));  // names are not parsed yet
    ObjIdNode* node = pr_id_find(0, id);
    // The kind has to be checked before the cast, since an id can also lead to objects that are
    // not widgets.
    if (node == nullptr || node->kind != OBJ_KIND_WIDGET) return nullptr;
    return static_cast<FieldRecord*>(node->object);
}

TmTableView* own_view(FieldRecord* widget, TmTransaction* transaction) {
    auto* member = reinterpret_cast<TableViewMember*>(ext_find(widget->header.ext, EXT_TABLE_VIEW));
    return member != nullptr ? tm_tv_of_object(member->view, transaction) : nullptr;
}

}  // namespace

int bi_occurrence_count(ScreenTableView* object, int kind) {
    TmTableView* view = tm_tv_of_object(object, nullptr);
    if (object == nullptr) return -1;
    if (kind < 1 || kind > 4) return -2;
    // Kinds: 1 is the highest occurrence read from the database, 2 the highest holding data, 3 the
    // highest changed, 4 the most a member can hold. The answer is an occurrence number and not a
    // tally: ranges {1,2} and {6,7} give 7. Outside fill state 0, kind 1 falls through to the
    // answer of kind 2.
    if (kind == 1 && view != nullptr && view->fill_state == 0) {
        int highest = 0;
        for (const BiRange& r : view->bi_ranges) highest = std::max(highest, r.last);
        return highest;
    }
    if (kind == 3) {
        if (view == nullptr) return -1;
        int highest = 0;
        // compare may store states as it goes, but it does not add or remove records, so the loop
        // stays valid.
        for (const TmChange& c : view->change_list)
            if (c.state != BI_DELETE && compare(view, c.occurrence) == BI_UPDATE) highest = std::max(highest, c.occurrence);
        return highest;
    }
    int highest = 0;
    for (FieldRecord* w = tm_tv_first_member(object); w != nullptr; w = tm_tv_next_member(w)) {
        const int number = w->elements != nullptr ? w->elements[0].field_number : 0;
        highest = std::max(highest, kind == 4 ? sm_max_occur(number) : occurrences_used(number));
    }
    return highest;
}

// The lookup of a before-image text (see tm.h).
std::string bi_lookup(const char* field, int occurrence, const char* view_name, bool* found, bool* belongs) {
    *found = false;
    *belongs = false;
    TmTransaction* t = tm_current();
    FieldRecord* widget = bi_widget(field);
    // Both flags are still false here, which tells the caller that there is no current text to
    // fall back on.
    if (t == nullptr || widget == nullptr) return "";
    const std::string name = tm_member_name(widget);
    const bool old_context = sm_tm_old_bi_context(-1) == 1;
    TmTableView* own = own_view(widget, old_context ? t : nullptr);
    TmTableView* view = nullptr;
    const TmCommandState& command = tm_command_state();
    // A view named by the caller wins. Next, while rows are fetched, comes the parent of the
    // current view, then during a command the current view, and outside of both the widget's own
    // view.
    if (view_name != nullptr && *view_name != '\0') {
        view = tm_tv_lookup(view_name);
    } else if (command.rows_fetching) {
        // For a field of the current view itself, view stays null and the current text is used,
        // because its rows are only now being filled.
        if (own != t->current_tv && t->current_tv != nullptr) view = t->current_tv->parent;
    } else if (old_context || command.in_progress) {
        view = t->current_tv;
    } else {
        view = own;
    }
    if (view == nullptr) {
        // No view to ask (a field of the view being filled, or of none): the
        // caller takes the current text.
        *belongs = own == nullptr || own == t->current_tv;
        return "";
    }
    // The view's transaction and screen are the lookup's; a field of another
    // screen has no before image there.
    CurrentTransactionScope transaction;
    ScreenRecord* screen = scr_current();
    if (!old_context && view->transaction != nullptr) {
        // Undone on each return by the scope declared above.
        tm_set_current(view->transaction);
        screen = view->transaction->screen;
        if (screen != widget->header.owner) return "";
    }
    ScrCurrentScope on(screen);
    *belongs = view == own;
    std::string text;
    // If this fails while belongs is true, the field is simply unchanged and its current text is
    // the before image.
    if (view_bi_text(view, name, occurrence, &text)) {
        *found = true;
        return text;
    }
    return "";
}

// ---- Change tracking --------------------------------------------------------------------------------

namespace {

// The tracked view of a widget (see dm_fld_changed), or null.
TmTableView* tracked_view(FieldRecord* widget, bool own) {
    if (widget == nullptr) return nullptr;
    auto* member = reinterpret_cast<TableViewMember*>(ext_find(widget->header.ext, EXT_TABLE_VIEW));
    if (member == nullptr) return nullptr;
    TmTableView* view = tm_tv_of_object(member->view, own ? nullptr : tm_current());
    // Changes made while the view is not in fill state 0 leave no records.
    if (view == nullptr || view->updatable == 0 || view->fill_state != 0) return nullptr;
    const char* column = tm_prop_get_widget(widget, DM_COLUMN, 0);
    if (column == nullptr || *column == '\0') return nullptr;
    TmTransaction* t = view->transaction;
    if (t == nullptr || (t->mode != TM_NEW_MODE && t->mode != TM_UPDATE_MODE)) return nullptr;
    // A property counts as set unless it is missing, blank or starts with N or n.
    auto used = [&](int code) {
        const char* v = tm_prop_get_widget(widget, code, 0);
        return v != nullptr && *v != '\0' && *v != 'N' && *v != 'n';
    };
    // One of the two is enough: a column used in neither insert nor update has no effect on
    // saving.
    if (!used(DM_ININSERT) && !used(DM_INUPDATE)) return nullptr;
    return view;
}

void view_step(TmTableView* view, int n, int b) {
    if (view->updatable == 0 || view->fill_state != 0) return;
    const int q = std::abs(n);
    // Kept for the parent numbers at the end, which are worked out from the ids given below.
    const int before_deleted = view->deleted_count;
    auto& list = view->change_list;
    if (n < 0) {
        // From the last occurrence down, so the ids follow that order: with b = 3 and q = 2,
        // occurrence 4 gets the next id and 3 the one after. The parent formula below depends on
        // this.
        for (int d = b + q - 1; d >= b; --d) {
            // A row that is not in the database needs no DELETE; its record is dropped further
            // down.
            if (!in_ranges(view, d)) continue;
            // A row changed before its deletion keeps its first snapshot, so the DELETE uses the
            // key the database knows.
            if (TmChange* change = bi_record_of(view, d)) {
                change->state = BI_DELETE;
                change->occurrence = ++view->deleted_count;
            } else {
                TmChange added;
                added.state = BI_DELETE;
                // Reads the field texts at d, so this must run while the occurrences to be removed
                // still hold their data.
                if (!save_bi(view->key_columns, d, view, false, &added.key_values) ||
                    !save_bi(view->select_columns, d, view, false, &added.select_values))
                    continue;
                // Counted after the snapshot has succeeded, so a row that could not be read takes
                // no id.
                added.occurrence = ++view->deleted_count;
                list.push_back(std::move(added));
            }
        }
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const TmChange& c) {
                                      return c.state != BI_DELETE && c.occurrence >= b && c.occurrence < b + q &&
                                             !in_ranges(view, c.occurrence);
                                  }),
                   list.end());
        // Runs after the records of the removed occurrences are gone, so the shifted numbers
        // cannot collide with them.
        for (TmChange& c : list)
            if (c.state != BI_DELETE && c.occurrence >= b + q) c.occurrence -= q;
        std::vector<BiRange> kept;
        for (BiRange r : view->bi_ranges) {
            // Removing 4 and 5 (b = 4, q = 2): range {2,6} loses 2 inside and becomes {2,4}; {8,9}
            // has 2 lost before it and becomes {6,7}; {4,5} ends as {4,3} and is dropped.
            const int lost_inside = std::max(0, std::min(r.last, b + q - 1) - std::max(r.first, b) + 1);
            const int lost_before = std::max(0, std::min(r.first - 1, b + q - 1) - b + 1);
            r.first -= lost_before;
            r.last -= lost_before + lost_inside;
            if (r.last >= r.first) kept.push_back(r);
        }
        view->bi_ranges = std::move(kept);
    } else {
        for (TmChange& c : list)
            if (c.state != BI_DELETE && c.occurrence >= b) c.occurrence += q;
        std::vector<BiRange> split;
        for (const BiRange& r : view->bi_ranges) {
            // A range that spans the insertion point is cut there. Inserting 1 at 4 into {2,6}
            // gives {2,3} and {4,6}, then {2,3} and {5,7}, so the inserted occurrence 4 lies
            // outside the ranges and counts as new.
            if (r.first < b && b <= r.last) {
                split.push_back({r.first, b - 1});
                split.push_back({b, r.last});
            } else {
                split.push_back(r);
            }
        }
        for (BiRange& r : split)
            if (r.last >= b) {
                if (r.first >= b) r.first += q;
                r.last += q;
            }
        view->bi_ranges = std::move(split);
    }

    // Parent occurrences of the views one level below.
    TmTransaction* t = view->transaction;
    TmTableView* saved_tv = t->current_tv;
    // Moved so that each traversal starts from the view wanted, first this one and then each head
    // below it; the caller's view is put back at the end.
    t->current_tv = view;
    std::vector<TmWalkEntry> heads;
    do_traverse_init(&heads, TM_WALK_HEADS);
    for (const TmWalkEntry& head : heads) {
        // Deeper views are parented by other views, whose occurrences do not move here.
        if (head.depth != 1) continue;
        t->current_tv = tm_tv_lookup(head.name.c_str());
        if (t->current_tv == nullptr) continue;
        std::vector<TmWalkEntry> members;
        do_traverse_init(&members, TM_WALK_MEMBERS);
        for (const TmWalkEntry& member : members) {
            TmTableView* below = tm_tv_lookup(member.name.c_str());
            if (below == nullptr) continue;
            int& p = below->parenting_occ;
            if (p < b) continue;
            // Parents after the removed block shift with it; a removed parent becomes minus its
            // deletion id. With b = 3, q = 2 and 1 deleted before, occurrence 4 took id 2 and 3
            // took id 3; p = 3 gives 3 - 3 - 1 - 2 = -3, which bi_record_of resolves to the
            // deleted record.
            if (n > 0 || p >= b + q) p += n;
            else p = p - b - before_deleted - q;
        }
    }
    t->current_tv = saved_tv;
}

// A synchronised delete of a one-element field empties the word-wrap members
// of its server view, whose occurrences form one text and cannot lose one.
void clear_wrapped_members(FieldRecord* field, TmTransaction* t) {
    auto* member = reinterpret_cast<TableViewMember*>(ext_find(field->header.ext, EXT_TABLE_VIEW));
    TmTableView* view = member != nullptr ? tm_tv_of_object(member->view, t) : nullptr;
    if (view == nullptr) return;
    const int category = tm_sync_category(view, field);
    // Fields in these two categories take no part, here for the deleted field and below for the
    // members.
    if (category == 0 || category == 4) return;
    TmTableView* saved = t->current_tv;
    t->current_tv = view->server_view != nullptr ? view->server_view : view;
    std::vector<TmWalkEntry> members;
    do_traverse_init(&members, TM_WALK_MEMBERS);
    // Put back as soon as the member list is built; the clearing below works from that list.
    t->current_tv = saved;
    for (const TmWalkEntry& entry : members) {
        TmTableView* v = tm_tv_lookup(entry.name.c_str());
        if (v == nullptr) continue;
        for (FieldRecord* w = tm_tv_first_member(v->object); w != nullptr; w = tm_tv_next_member(w)) {
            const int number = w->elements != nullptr ? w->elements[0].field_number : 0;
            if (!is_wrap(number)) continue;
            const int own = tm_sync_category(v, w);
            if (own != 0 && own != 4) sm_clear_array(number);
        }
    }
}

}  // namespace

int dm_fld_changed(int field_number, int occurrence, int own) {
    FieldRecord* widget = bi_widget_of(field_number);
    TmTableView* view = tracked_view(widget, own != 0);
    if (view == nullptr) return 1;
    // Restores the transaction after the switch below, whichever return is taken.
    CurrentTransactionScope scope;
    if (own != 0) tm_set_current(view->transaction);
    if (is_wrap(field_number)) occurrence = 1;
    // The first snapshot is kept however often the field changes; just the state is reset, so that
    // compare looks again.
    if (TmChange* change = bi_record_of(view, occurrence)) {
        change->state = BI_CHANGED_SINCE;
        return 0;
    }
    TmChange change;
    change.occurrence = occurrence;
    // Takes the current field texts as the before image, so this function must be called before
    // the new text is stored.
    if (!save_bi(view->key_columns, occurrence, view, false, &change.key_values) ||
        !save_bi(view->select_columns, occurrence, view, false, &change.select_values))
        return 1;
    // Without a key or select value there is nothing to compare later. Returning 1 means the
    // change was not recorded, 0 that it was.
    if (change.key_values.empty() && change.select_values.empty()) return 1;
    view->change_list.push_back(std::move(change));
    return 0;
}

int dm_insdel(int count, int field_number, int first) {
    // Calls come in pairs: one with a count turns tracking off, and one with count 0 turns it back
    // on. This happens before the checks below, so it holds without a transaction too.
    tm_tracking_switch() = count == 0 ? 1 : 0;
    TmTransaction* t = tm_current();
    if (count == 0 || t == nullptr || (t->mode != TM_NEW_MODE && t->mode != TM_UPDATE_MODE)) return 0;
    FieldRecord* field = bi_widget_of(field_number);
    if (field == nullptr) return 0;
    // Concerns deletions of a one-element field while synchronization is on; a word-wrap field
    // does not trigger it.
    if (tm_switch_synchronization() != 0 && count < 0 && !is_wrap(field_number) && field->element_count == 1)
        clear_wrapped_members(field, t);
    std::vector<FieldRecord*> ring{field};
    if (ScrollArray* start = field->scroll) {
        // The scroll ring is circular, so the walk ends on coming back to the start; these arrays
        // scroll together with the field and shift with it.
        for (ScrollArray* at = start->ring_next; at != nullptr && at != start; at = at->ring_next)
            if (at->field != nullptr) ring.push_back(at->field);
    }
    std::vector<TmTableView*> done;
    for (FieldRecord* w : ring) {
        auto* member = reinterpret_cast<TableViewMember*>(ext_find(w->header.ext, EXT_TABLE_VIEW));
        if (member == nullptr) continue;
        TmTableView* view = tm_tv_of_object(member->view, t);
        // Several fields of the ring can belong to one view. It must be stepped once, or its
        // records and ranges would be renumbered again for each of them.
        if (view == nullptr || std::find(done.begin(), done.end(), view) != done.end()) continue;
        done.push_back(view);
        view_step(view, count, first);
    }
    return 0;
}

void tm_sort_renumber(FieldRecord* field, void* const* sorted, const void* first, int size, int direction,
                      int count) {
    if (count < 2 || size <= 0 || field == nullptr || sorted == nullptr) return;
    TmTableView* view = tracked_view(field, true);
    if (view == nullptr) return;
    const std::string name = tm_member_name(field);
    const TmColumn* head = nullptr;
    for (const TmColumn& entry : view->select_columns)
        if ((entry.flags & TM_COL_FIELD) != 0 && tm_fldno(entry.value.c_str(), nullptr) > 0) {
            head = &entry;
            break;
        }
    // Only the first select column that has a field renumbers. Other sorted fields of the same
    // view return here, since a second pass would move the records twice.
    if (head == nullptr || head->value != name) return;
    // Indexed by old occurrence, which starts at 1, so slot 0 is spare; a 0 means that no new
    // place is known.
    std::vector<int> renumber(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i) {
        // sorted holds pointers into the block at first, and the distance gives the old place:
        // with size 10, an offset of 20 was occurrence 3. At i = 0 of 5 it moves to 1, or to 5
        // when direction is 0.
        const long offset = static_cast<const char*>(sorted[i]) - static_cast<const char*>(first);
        const long old = offset / size + 1;
        if (old < 1 || old > count) continue;
        renumber[static_cast<size_t>(old)] = direction != 0 ? i + 1 : count - i;
    }
    for (TmChange& c : view->change_list)
        if (c.state != BI_DELETE && c.occurrence >= 1 && c.occurrence <= count && renumber[static_cast<size_t>(c.occurrence)] != 0)
            c.occurrence = renumber[static_cast<size_t>(c.occurrence)];
    // When each sorted occurrence came from the database, reordering them leaves the range as it
    // is.
    if (!view->bi_ranges.empty() && view->bi_ranges.front().first == 1 && view->bi_ranges.front().last == count) return;
    std::vector<bool> marked(static_cast<size_t>(count) + 1, false);
    std::vector<BiRange> beyond;
    for (const BiRange& r : view->bi_ranges) {
        for (int k = r.first; k <= r.last; ++k) {
            if (k >= 1 && k <= count) {
                // An occurrence without a new place keeps its own. With 3 sorted, {1,2} and moves
                // 1 to 3 and 2 to 1, the marks fall on 1 and 3, which gives {1,1} and {3,3}.
                const int to = renumber[static_cast<size_t>(k)] != 0 ? renumber[static_cast<size_t>(k)] : k;
                marked[static_cast<size_t>(to)] = true;
            }
        }
        // The part past the sorted block does not move: {2,7} with count 5 leaves {6,7}.
        if (r.last > count) beyond.push_back({std::max(r.first, count + 1), r.last});
    }
    std::vector<BiRange> rebuilt;
    for (int k = 1; k <= count; ++k) {
        if (!marked[static_cast<size_t>(k)]) continue;
        if (!rebuilt.empty() && rebuilt.back().last == k - 1) rebuilt.back().last = k;
        else rebuilt.push_back({k, k});
    }
    rebuilt.insert(rebuilt.end(), beyond.begin(), beyond.end());
    view->bi_ranges = std::move(rebuilt);
    ranges_merge(view);
}

int sm_tm_set_save_backward(int on) {
    // The previous setting is returned so that a caller can put it back later.
    const int previous = g_save_backward;
    g_save_backward = on != 0 ? 1 : 0;
    return previous;
}

// ---- Before-image values by name -----------------------------------------------------------------------

namespace {

char* bi_to_temp(const std::string& text) {
    char* buffer = fld_tmp_buffer();
    // Text longer than the buffer is cut to FLD_TMP_BUFFER_SIZE - 1 characters.
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", text.c_str());
    return buffer;
}

}  // namespace

char* sm_i_get_tv_bi_data(const char* name, int occurrence, const char* view_name) {
    if (name == nullptr || *name == '\0') return nullptr;
    bool found = false, belongs = false;
    const std::string text = bi_lookup(name, occurrence, view_name, &found, &belongs);
    if (found) return bi_to_temp(text);
    // The field is not of the view asked, so the answer is a blank text; null is kept for a
    // missing name and for text that cannot be read.
    if (!belongs) return bi_to_temp("");
    FieldRecord* widget = bi_widget(name);
    if (occurrence < 1 || widget == nullptr || widget->elements == nullptr) return nullptr;
    // Field numbers count within a screen, so the widget's own screen has to be current for the
    // read below.
    ScrCurrentScope on(widget->header.owner);
    std::string now;
    if (!field_text(widget->elements[0].field_number, occurrence, &now)) return nullptr;
    return bi_to_temp(now);
}

char* sm_o_get_tv_bi_data(int field_number, int occurrence, const char* view_name) {
    FieldRecord* w = bi_widget_of(field_number);
    if (w == nullptr) return nullptr;
    // Goes through the member name, so both entry points share the same choice of view.
    return sm_i_get_tv_bi_data(tm_member_name(w).c_str(), occurrence, view_name);
}

char* sm_i_get_bi_data(const char* name, int occurrence) { return sm_i_get_tv_bi_data(name, occurrence, nullptr); }
char* sm_o_get_bi_data(int field_number, int occurrence) { return sm_o_get_tv_bi_data(field_number, occurrence, nullptr); }

char* sm_bi_getval(const char* text) {
    if (text == nullptr) return nullptr;
    const char* p = text;
    // Accepts "@bi(name)[n]" with the letters both small or both capital: "@bi( qty )[ 3 ]" asks
    // for occurrence 3 of qty. Any other form gives null.
    if (std::strncmp(p, "@bi(", 4) != 0 && std::strncmp(p, "@BI(", 4) != 0) return nullptr;
    p += 4;
    const char* close = std::strchr(p, ')');
    // The bracket must follow the parenthesis directly; spaces are allowed inside both pairs.
    if (close == nullptr || close[1] != '[') return nullptr;
    std::string reference(p, close);
    while (!reference.empty() && reference.front() == ' ') reference.erase(reference.begin());
    while (!reference.empty() && reference.back() == ' ') reference.pop_back();
    const char* q = close + 2;
    while (*q == ' ') ++q;
    char* end = nullptr;
    const long occurrence = std::strtol(q, &end, 10);
    // No digits were found, so "[]" is refused and not read as occurrence 0.
    if (end == q) return nullptr;
    q = end;
    while (*q == ' ') ++q;
    if (*q != ']') return nullptr;
    ++q;
    while (*q == ' ') ++q;
    // Anything after the closing bracket except spaces makes the whole text invalid.
    if (*q != '\0' || reference.empty()) return nullptr;
    // A leading # gives a field number in place of a name: "#12" means field 12.
    if (reference[0] == '#') {
        const int number = std::atoi(reference.c_str() + 1);
        return sm_o_get_bi_data(number, static_cast<int>(occurrence));
    }
    return sm_i_get_bi_data(reference.c_str(), static_cast<int>(occurrence));
}

// ---- The steps the walks call -------------------------------------------------------------------------

int tm_bi_view_mode_step() {
    // Passes through fill state 1 when the view was in 0, then ends in 2 after the rebuild.
    if (const int failed = bi_view_reset()) return failed;
    return bi_lists_rebuild();
}

int tm_bi_copy_step() { return bi_copy_init(); }

int tm_bi_parent_change_flags() {
    const std::string parent = tm_get_text(TM_SV_PARENT_NAME);
    // A view without a parent reports no change.
    if (parent.empty()) return 0;
    const int flags = bi_occurrence_flags(parent.c_str(), tm_get_int(TM_SV_PARENT_OCC));
    // The error codes are negative and would read as set bits, so they become 0.
    return flags < 0 ? 0 : flags;
}
