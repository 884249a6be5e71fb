// Group breaks and contexts; see rwbreak.h.
#include "report/rwbreak.h"

#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "report/rwarea.h"
#include "report/rwdetail.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwitems.h"
#include "report/rwlinks.h"
#include "report/rwobject.h"
#include "report/rwoutput.h"
#include "report/rwplace.h"
#include "report/rwrun.h"
#include "report/rwservice.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_wrap.h"

namespace {

// Decides when a report's groups break, and runs their footers and headers in the right order.
// Each group has a run-time state with its last break value and a context, which is a saved copy
// of the field values its footer needs. rw_break_init prepares the states, rw_break_check looks
// for a changed value, and rw_break_final closes the groups that are still open. Footers run from
// the innermost group outwards and headers from the outermost inwards. While a footer runs, the
// saved values are swapped into the fields and swapped back afterwards, so rw_break_refresh has to
// renew the contexts as the data moves on.
constexpr int kGroupContext = 1;
constexpr int kPageContext = 2;

// The run-time state of a group.
struct GroupState {
    // RW_GRP_ bits for the group's phase and for what its header has done.
    int flags = 0;
    // The detail's row count when the header last ran, or -1 before the first one.
    int last_row = -1;
    bool resolved = false;
    // Remembers a failed lookup, so it is not tried again until rw_break_init resets the state.
    bool unresolvable = false;
    RwItem field{};
    // While this is false, changed reports a break, which is how the first header gets printed.
    bool has_last = false;
    std::string last;
    // Owned by this state: it has to be freed before it is replaced or the state is erased.
    RwHandle context = 0;
};

// Keyed by the group's address. A reference to an entry survives insertions but not its removal by
// rw_break_forget, so code that has run statements looks the state up again.
std::unordered_map<const RwObject*, GroupState>& states() {
    static std::unordered_map<const RwObject*, GroupState> map;
    return map;
}

GroupState& state(const RwObject* group) { return states()[group]; }

bool flag(const RwObject* group, int bit) { return rw_cobj_get_int(group, rw_member(bit, RW_CLASS_FLAG, RW_GROUP)) != 0; }

// Returns a shared empty list when there is no run or no groups, so callers can loop without a
// test. Nothing may be added to that list.
std::vector<RwObject*>& groups_of(RwRun* r) {
    static std::vector<RwObject*> none;
    return r != nullptr && r->groups != nullptr ? *r->groups : none;
}

ScreenRecord* form_screen(RwRun* r) { return r != nullptr ? rw_form_screen(r->form) : nullptr; }

int current_row(RwRun* r) {
    RwDetail* d = r != nullptr ? rw_detail_get(r->detail) : nullptr;
    return d != nullptr ? d->rows : 0;
}

// A group without field text counts as resolved, with an empty field; only a text that cannot be
// resolved is a failure.
bool resolve(GroupState& s, const RwObject* group) {
    if (s.resolved) return true;
    if (s.unresolvable) return false;
    const char* text = rw_cobj_get_string(group, RW_GROUP_FIELD);
    if (text == nullptr || *text == '\0') {
        s.field = RwItem{};
        s.resolved = true;
        return true;
    }
    if (rw_item_resolve(text, &s.field) != 0) {
        s.unresolvable = true;
        return false;
    }
    s.resolved = true;
    return true;
}

// The outermost group takes part even without a break field. An inner group whose field is known
// to be empty is left out.
bool usable(const std::vector<RwObject*>& list, size_t i) {
    GroupState& s = state(list[i]);
    return !(i > 0 && s.resolved && s.field.name[0] == '\0');
}

// Whether the break field is an array whose words wrap from one occurrence
// to the next: its value is then the whole text, not one occurrence's.
bool whole_text(const GroupState& s) {
    const FieldRecord* field = scr_field_of(scr_current(), s.field.field);
    return field != nullptr && fld_max_occurrences(field) > 1 && sm_ww_length(s.field.field) >= 0;
}

// The break field's text; false when the group has no field.
bool read_value(const GroupState& s, std::string* out) {
    if (s.field.field <= 0) return false;
    if (whole_text(s)) {
        const int length = sm_ww_length(s.field.field);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        // Cuts the buffer down to the length actually read, so neither the terminator nor unused
        // space takes part in comparisons.
        text.resize(static_cast<size_t>(sm_ww_read(s.field.field, text.data(), length + 1, -1)));
        *out = std::move(text);
        return true;
    }
    const char* text = sm_o_fptr(s.field.field, s.field.occurrence);
    if (text == nullptr) return false;
    *out = text;
    return true;
}

// Writes the value back in the form read_value took it, as wrapped text or as one occurrence.
void put_value(const GroupState& s, const std::string& text) {
    if (s.field.field <= 0) return;
    if (whole_text(s)) {
        sm_pwrap(s.field.field, text.c_str());
    } else {
        sm_o_putfield(s.field.field, s.field.occurrence, text.c_str());
    }
}

bool changed(const std::vector<RwObject*>& list, size_t i) {
    GroupState& s = state(list[i]);
    if (!resolve(s, list[i])) return false;
    // A group in its footer phase does not break again, so statements run by a footer cannot start
    // another break of it.
    if (!usable(list, i) || (s.flags & RW_GRP_FOOTER_PHASE)) return false;
    std::string now;
    const bool has_now = read_value(s, &now);
    if (!s.has_last) return true;
    // A group without a field ends here after its first header, and so it breaks only once.
    if (!has_now) return false;
    const size_t start = static_cast<size_t>(s.field.sub_start);
    // Text that ends at or before sub_start has no part to compare. With sub_start 2, "AB" against
    // "ABC" is a change, while two such short texts are equal. The test also keeps compare from
    // throwing on a start past the end.
    const bool short_last = s.last.size() <= start;
    const bool short_now = now.size() <= start;
    if (short_last && short_now) return false;
    if (short_last != short_now) return true;
    // A single field compares over the sub-string's length, a whole text to its end.
    const size_t length =
        s.field.sub_length > 0 && !whole_text(s) ? static_cast<size_t>(s.field.sub_length) : std::string::npos;
    // With sub_start 0 and sub_length 4, "AB12x" and "AB12y" compare equal, so there is no break.
    return s.last.compare(start, length, now, start, length) != 0;
}

// A statement of a group header or footer: a stop code 7 becomes 6.
int group_statement(RwHandle run, RwObject* group, RwObject* statement) {
    GroupState& s = state(group);
    // While this bit is set, rw_break_field_state passes over the group, so its own header and
    // footer items get no state from it.
    s.flags |= RW_GRP_RUNNING;
    const int result = rw_statement_run(run, statement);
    state(group).flags &= ~RW_GRP_RUNNING;
    if (static_cast<int>(rw_error_worst() >> 24) == RW_STOP_END_GROUP) rw_error(rw_code(RW_STOP_END_DETAIL, RW_CTX_NONE, 0));
    return result;
}

bool is_call(const RwObject* statement) {
    const int kind = rw_cobj_get_int(statement, RW_STMT_KIND);
    return kind == RW_STMT_CALL_ZEL || kind == RW_STMT_CALL_FUNCTION;
}

// Stops at the first statement that returns non-zero and passes that on. A recorded error also
// ends the list, but with result 0, so the caller goes on.
int run_list(RwHandle run, RwObject* group, RwObject* list, bool calls_only) {
    for (RwObject* s = list; s != nullptr; s = s->next) {
        if (calls_only && !is_call(s)) continue;
        const int result = group_statement(run, group, s);
        if (result != 0) return result;
        if (rw_error_worst() != 0) return 0;
    }
    return 0;
}

// Keeps one bit per reason and calls the output only when the mask leaves or reaches 0. Setting
// the header bit turns keeping on; adding the row bit and clearing the header bit call nothing;
// clearing the row bit turns it off.
int set_keep(RwHandle run, int bit, bool on) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return 1;
    const int before = r->keep_mask;
    r->keep_mask = on ? before | bit : before & ~bit;
    if (before == 0 && r->keep_mask != 0) return rw_output_keep(r->output, 1);
    if (before != 0 && r->keep_mask == 0) return rw_output_keep(r->output, 0);
    return 0;
}

int print_headers(RwHandle run, size_t from) {
    RwRun* r = rw_run_get(run);
    std::vector<RwObject*>& list = groups_of(r);
    const int row = current_row(r);
    // There is no page break before the first detail row, and several groups that ask for one
    // share a single new page.
    if (row > 0) {
        for (size_t i = from; i < list.size(); ++i) {
            if (flag(list[i], RW_GROUP_NEW_PAGE)) {
                rw_output_new_page(r->output, 1);
                break;
            }
        }
    }
    for (size_t i = from; i < list.size(); ++i) {
        RwObject* g = list[i];
        GroupState& s = state(g);
        if (!usable(list, i) || (s.flags & RW_GRP_HEADER_PRINTED)) continue;
        rw_totals_update(r->form, g, 1);
        s.last_row = row;
        // An inner header under a break of the group outside it can be a running one. Only its
        // call statements are then run.
        const bool running = i > 0 && (state(list[i - 1]).flags & RW_GRP_FOOTER_PHASE) && flag(g, RW_GROUP_RUNNING);
        bool repeats = false;
        for (size_t k = i; running && k-- > 0;) repeats = repeats || flag(list[k], RW_GROUP_REPEATS);
        // Stays on until break_print_footer turns it off for the same group, so the two calls must
        // remain paired.
        if (flag(g, RW_GROUP_KEEP)) rw_output_keep(r->output, 1);
        // Cleared so that, after the list has run, it tells whether this header itself put
        // anything out.
        r->output_produced = 0;
        if (running && repeats) rw_output_running_header(r->output, 1);
        const int result = run_list(run, g, g->list[1], running);
        if (running && repeats) rw_output_running_header(r->output, 0);
        GroupState& after = state(g);
        if (r->output_produced) after.flags |= RW_GRP_HEADER_OUTPUT;
        // Set before the result is checked, so a header that failed still counts as printed and
        // its footer is still due.
        after.flags |= RW_GRP_HEADER_PRINTED;
        // A group without a value (no break field) keeps an empty one, so it
        // breaks once, not on every row.
        if (!after.has_last) {
            if (!read_value(after, &after.last)) after.last.clear();
            after.has_last = true;
        }
        if (result != 0) return result;
    }
    return 0;
}

int break_print_footer(RwHandle run, size_t i) {
    RwRun* r = rw_run_get(run);
    std::vector<RwObject*>& list = groups_of(r);
    RwObject* g = list[i];
    GroupState& s = state(g);
    RwDetail* detail = rw_detail_get(r->detail);
    const int row = current_row(r);
    // The flag is set aside to see what this footer alone puts out, and combined with the old
    // value further down.
    const int produced_before = std::exchange(r->output_produced, 0);
    int result = 0;
    // The statements are skipped only when the header put nothing out, the single-row flag is set
    // and the row count is below the header's.
    if ((s.flags & RW_GRP_HEADER_OUTPUT) || !flag(g, RW_GROUP_SINGLE_ROW) || row >= s.last_row) {
        // Puts the saved values into the fields, so the footer shows the finished group although
        // the next row is already loaded. The break field gets its old value from s.last below.
        rw_context_swap(s.context);
        std::string now;
        read_value(s, &now);
        put_value(s, s.last);
        bool calls_only = false;
        // At most one row since the header: only calls run, and a space replaces the footer if
        // there was a row. With last_row 4, row 5 gives the space, row 4 gives none, and row 6
        // runs the whole footer.
        if (flag(g, RW_GROUP_SINGLE_ROW) && row - s.last_row <= 1) {
            if (s.last_row < row) {
                const char* space = rw_cobj_get_string(g, RW_GROUP_SPACE);
                rw_output_space(r->output, rw_output_to_twips(r->output, space != nullptr ? space : "1c", 1), 0);
            }
            calls_only = true;
        }
        result = run_list(run, g, g->list[2], calls_only);
        GroupState& after = state(g);
        // A second swap of the same context undoes the first, so the fields hold the new row again
        // before the break field is put back.
        rw_context_swap(after.context);
        put_value(after, now);
        // The next comparison starts from the new value, so print_headers need not store it again.
        after.last = now;
        after.has_last = true;
    }
    GroupState& after = state(g);
    // Cleared even when the footer's statements were skipped; otherwise print_headers would pass
    // over the group's next header.
    after.flags &= ~(RW_GRP_HEADER_PRINTED | RW_GRP_HEADER_OUTPUT);
    if (flag(g, RW_GROUP_KEEP)) rw_output_keep(r->output, 0);
    const bool produced = r->output_produced != 0;
    r->output_produced = produced_before | r->output_produced;
    // A footer that put something out with no row since its header counts as a row itself, so the
    // row count moves on.
    if (after.last_row >= row && produced && detail != nullptr) {
        detail->rows += 1;
        detail->advanced = 1;
    }
    if (result != 0) return result;
    rw_totals_update(r->form, g, 0);
    if (i > 0) {
        GroupState& outer = state(list[i - 1]);
        rw_context_free(outer.context);
        // The next group outwards gets a fresh context, so its footer sees the fields as they
        // stand after this one.
        outer.context = rw_context_new(run, list[i - 1]);
    }
    return 0;
}

// Covers from up to but not including to, and stops at the end of the list.
void set_all(std::vector<RwObject*>& list, size_t from, size_t to, int bits, bool on) {
    for (size_t i = from; i < to && i < list.size(); ++i) {
        GroupState& s = state(list[i]);
        s.flags = on ? s.flags | bits : s.flags & ~bits;
    }
}

}  // namespace

int rw_break_init(RwHandle run) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return 1;
    ScrCurrentScope current(form_screen(r));
    std::vector<RwObject*>& list = groups_of(r);
    bool failed = false;
    // Only the run's own groups are reset; those before own_first keep their state.
    for (size_t i = static_cast<size_t>(r->own_first); i < list.size(); ++i) {
        GroupState& s = state(list[i]);
        // The reset below clears the handle, so the context has to be freed first.
        rw_context_free(s.context);
        s = GroupState{};
        const bool ok = resolve(s, list[i]);
        state(list[i]).context = rw_context_new(run, list[i]);
        if (!ok) {
            failed = true;
            break;
        }
    }
    if (!failed) failed = set_keep(run, RW_KEEP_HEADER | RW_KEEP_ROW, false) != 0;
    return failed ? 1 : 0;
}

int rw_break_check(RwHandle run) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return 0;
    ScrCurrentScope current(form_screen(r));
    std::vector<RwObject*>& list = groups_of(r);
    size_t g = list.size();
    // The search goes from the outside in and stops at the first change, because every group
    // inside it breaks too. With three groups and a change in the second, the footers run for 2
    // and 1 and the headers for 1 and 2, counting from 0.
    for (size_t i = 0; i < list.size(); ++i) {
        if (changed(list, i)) {
            g = i;
            break;
        }
    }
    bool failed = set_keep(run, RW_KEEP_HEADER, false) != 0;
    int produced = 0;
    if (g < list.size()) {
        set_all(list, g, list.size(), RW_GRP_FOOTER_PHASE, true);
        // rw_break_running_headers repeats only established groups, so no header is repeated while
        // footers are running.
        set_all(list, 0, list.size(), RW_GRP_ESTABLISHED, false);
        r->output_produced = 0;
        for (size_t i = list.size(); i-- > g && !failed;) {
            // A group whose header has not been printed gets no footer, as on the first row.
            if (usable(list, i) && (state(list[i]).flags & RW_GRP_HEADER_PRINTED))
                failed = break_print_footer(run, i) != 0;
        }
        // Taken before the headers run, so the result speaks of footer output only.
        produced = r->output_produced;
        set_all(list, 0, list.size(), RW_GRP_ESTABLISHED, true);
        failed = set_keep(run, RW_KEEP_ROW, false) != 0 || failed;
        // The breaking groups are not established until their new headers are out, so these are
        // not repeated as running headers in the meantime.
        set_all(list, g, list.size(), RW_GRP_ESTABLISHED, false);
        if (!failed) {
            failed = set_keep(run, RW_KEEP_HEADER, true) != 0;
            if (!failed) failed = print_headers(run, g) != 0;
        }
        set_all(list, g, list.size(), RW_GRP_ESTABLISHED, true);
        set_all(list, g, list.size(), RW_GRP_FOOTER_PHASE, false);
    } else {
        failed = set_keep(run, RW_KEEP_ROW, false) != 0 || failed;
    }
    rw_output_mark_break(r->output);
    // Starts keeping the coming row together; the next check or rw_break_final lets it go.
    if (!failed) set_keep(run, RW_KEEP_ROW, true);
    return produced;
}

int rw_break_final(RwHandle run) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return 1;
    ScrCurrentScope current(form_screen(r));
    std::vector<RwObject*>& list = groups_of(r);
    const size_t own = static_cast<size_t>(r->own_first);
    bool failed = set_keep(run, RW_KEEP_HEADER, false) != 0;
    set_all(list, own, list.size(), RW_GRP_FOOTER_PHASE, true);
    set_all(list, own, list.size(), RW_GRP_ESTABLISHED, false);
    // Works inwards to outwards like a normal break, then drops each group's value and context.
    // After a failure the remaining groups keep theirs.
    for (size_t i = list.size(); !failed && i-- > own;) {
        if (usable(list, i) && (state(list[i]).flags & RW_GRP_HEADER_PRINTED)) failed = break_print_footer(run, i) != 0;
        GroupState& s = state(list[i]);
        s.has_last = false;
        s.last.clear();
        rw_context_free(s.context);
        s.context = 0;
    }
    if (!failed) failed = set_keep(run, RW_KEEP_ROW, false) != 0;
    set_all(list, own, list.size(), RW_GRP_ESTABLISHED | RW_GRP_FOOTER_PHASE, false);
    return failed ? 1 : 0;
}

// Each context is made anew from the present field values. What a later footer shows is what the
// fields held at the last such capture.
int rw_break_refresh(RwHandle run) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return 0;
    ScrCurrentScope current(form_screen(r));
    for (RwObject* g : groups_of(r)) {
        GroupState& s = state(g);
        rw_context_free(s.context);
        s.context = rw_context_new(run, g);
    }
    return 0;
}

int rw_break_running_headers(RwHandle run) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr) return 0;
    std::vector<RwObject*>& list = groups_of(r);
    // The footer phase keeps changed from reporting a break while the headers are repeated.
    set_all(list, 0, list.size(), RW_GRP_FOOTER_PHASE, true);
    int result = 0;
    for (size_t i = 0; i < list.size() && result == 0; ++i) {
        RwObject* g = list[i];
        if (!(state(g).flags & RW_GRP_ESTABLISHED) || !flag(g, RW_GROUP_REPEATS)) continue;
        const bool running = i > 0 && flag(g, RW_GROUP_RUNNING);
        // Runs the header's statements alone: the totals, the last value and the printed flag are
        // not touched.
        result = run_list(run, g, g->list[1], running);
    }
    set_all(list, 0, list.size(), RW_GRP_FOOTER_PHASE, false);
    return result;
}

int rw_break_field_state(RwHandle run, int field) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr || r->groups == nullptr) return 0;
    // A copy widget stands for the field its value source names.
    if (DataObject* object = rw_form_data_object(r->form)) {
        for (size_t k = 0; k < object->items.size(); ++k) {
            if (rw_dobj_query(object, static_cast<int>(k), RW_IQ_FIELD) != field) continue;
            if (rw_dobj_query(object, static_cast<int>(k), RW_IQ_VALUE) == RW_VALUE_SOURCE) {
                const int source = rw_dobj_source_ref(object, static_cast<int>(k));
                // Only a field of the report screen replaces the number. A negative result,
                // meaning another screen, leaves it as it was.
                if (source > 0) field = source;
            }
            break;
        }
    }
    const int row = current_row(r);
    for (RwObject* g : *r->groups) {
        GroupState& s = state(g);
        const int property = rw_cobj_get_int(g, RW_GROUP_BREAK_PROPERTY);
        if (!s.resolved || s.field.field != field || (s.flags & RW_GRP_RUNNING) || property == 0) continue;
        // The state applies only to rows after the one on which the header ran. With a header at
        // row 3, row 3 gives nothing from this group; row 4 gives 2 for property 1 and 1 for other
        // non-zero values.
        if (s.last_row < row) return property == 1 ? 2 : 1;
    }
    return 0;
}

// Splits at semicolons outside quotes and keeps quotes and backslashes in the pieces, so
// f("a;b");g() gives f("a;b") and g(). A text ending in a semicolon gives an empty last piece.
void rw_prebreak_split(const char* text, std::vector<std::string>* pieces) {
    pieces->clear();
    if (text == nullptr) return;
    std::string piece;
    char quote = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        // The character after a backslash is copied without being looked at, so an escaped quote
        // or semicolon neither ends a string nor a piece.
        if (*p == '\\' && p[1] != '\0') {
            piece += *p++;
            piece += *p;
            continue;
        }
        if (quote != 0) {
            if (*p == quote) quote = 0;
        } else if (*p == '"' || *p == '\'') {
            quote = *p;
        } else if (*p == ';') {
            pieces->push_back(piece);
            piece.clear();
            continue;
        }
        piece += *p;
    }
    pieces->push_back(piece);
}

int rw_prebreak_calls(RwHandle detail) {
    RwDetail* d = rw_detail_get(detail);
    if (d == nullptr) return 0;
    const char* text = rw_cobj_get_string(d->object, RW_DETAIL_PREBREAK);
    if (text == nullptr || *text == '\0') return 0;
    std::vector<std::string> pieces;
    rw_prebreak_split(text, &pieces);
    // One temporary statement serves all the pieces; only its text changes. It takes the detail's
    // owner and is freed on the way out, also after a failing call.
    RwObject* call = rw_cobj_new(RW_STATEMENT);
    if (call == nullptr) return -1;
    call->header.owner = d->object->header.owner;
    rw_cobj_set_int(call, RW_STMT_KIND, RW_STMT_CALL_FUNCTION);
    int result = 0;
    for (const std::string& piece : pieces) {
        const size_t first = piece.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        // Trims blanks at both ends. For two blanks, f(1) and one blank, first is 2 and the last
        // character is at 5, so 5 + 1 - 2 = 4 characters are taken.
        const std::string text = piece.substr(first, piece.find_last_not_of(" \t") + 1 - first);
        rw_cobj_set_string(call, RW_STMT_TEXT, text.c_str());
        result = rw_statement_run(d->run, call);
        if (result != 0) break;
    }
    rw_cobj_free(call);
    return result;
}

// Uses find because state would create an entry for a group that has none. The context is freed
// first, since its handle is lost with the entry.
void rw_break_forget(RwObject* groups) {
    for (RwObject* g = groups; g != nullptr; g = g->next) {
        auto at = states().find(g);
        if (at == states().end()) continue;
        rw_context_free(at->second.context);
        states().erase(at);
    }
}

// ---- Contexts ----------------------------------------------------------------------

namespace {

struct SavedValue {
    std::string text;
    int field;
};

struct RwContext {
    int kind;
    ScreenRecord* screen;
    // Held by pointer because the struct lives in memory obtained by size from the handle table;
    // rw_context_free deletes the vectors.
    std::vector<SavedValue>* values;
    std::vector<std::pair<RwObject*, int>>* flags;
};

RwContext* context_get(RwHandle context) { return static_cast<RwContext*>(rw_handle_get(RW_H_CONTEXT, context)); }

}  // namespace

// Saves the fields whose context kind matches the object: a group or a page format. Other objects
// give 0. The caller owns the handle.
RwHandle rw_context_new(RwHandle run, RwObject* object) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr || object == nullptr) return 0;
    int kind = 0;
    if (object->type == RW_GROUP) kind = kGroupContext;
    if (object->type == RW_FORMAT) kind = kPageContext;
    if (kind == 0) return 0;
    DataObject* data = rw_form_data_object(r->form);
    const RwHandle handle = rw_handle_new(RW_H_CONTEXT, sizeof(RwContext));
    RwContext* c = context_get(handle);
    if (c == nullptr) return 0;
    c->kind = kind;
    c->screen = form_screen(r);
    c->values = new (std::nothrow) std::vector<SavedValue>();
    c->flags = new (std::nothrow) std::vector<std::pair<RwObject*, int>>();
    // Both pointers are set by now, so rw_context_free can clean up whichever allocation
    // succeeded.
    if (c->values == nullptr || c->flags == nullptr) {
        rw_context_free(handle);
        return 0;
    }
    if (data != nullptr) {
        ScrCurrentScope current(c->screen);
        for (size_t k = 0; k < data->items.size(); ++k) {
            const int index = static_cast<int>(k);
            const int field = rw_dobj_query(data, index, RW_IQ_FIELD);
            if (field <= 0 || rw_dobj_query(data, index, RW_IQ_CONTEXT) != kind) continue;
            // Page counters are left out, so a swap cannot bring back an earlier page number.
            if (rw_dobj_query(data, index, RW_IQ_VALUE) == RW_VALUE_PAGE_COUNTER) continue;
            const char* text = sm_fptr(field);
            c->values->push_back({text != nullptr ? text : "", field});
        }
    }
    if (kind == kPageContext) {
        // A page context also saves the flags of the groups, which rw_context_swap exchanges along
        // with the values.
        for (RwObject* g : groups_of(r)) c->flags->push_back({g, state(g).flags});
    }
    return handle;
}

// Exchanges rather than restores: the context takes over what the fields held, so calls come in
// pairs, one before and one after the work. Changes made to these fields in between end up in the
// context.
void rw_context_swap(RwHandle context) {
    RwContext* c = context_get(context);
    if (c == nullptr) return;
    ScrCurrentScope current(c->screen);
    for (SavedValue& v : *c->values) {
        const char* now = sm_fptr(v.field);
        std::string kept = now != nullptr ? now : "";
        sm_putfield(v.field, v.text.c_str());
        v.text = std::move(kept);
    }
    for (auto& [group, saved] : *c->flags) std::swap(state(group).flags, saved);
}

// Subtracts each saved value from the object's totals. The context is only read, so it can be used
// again.
void rw_context_apply(RwHandle context, RwHandle run, RwObject* object) {
    RwContext* c = context_get(context);
    RwRun* r = rw_run_get(run);
    if (c == nullptr || r == nullptr || object == nullptr) return;
    // Each subtraction makes the screen of the sum widget (the object's own
    // screen) current while it reads and writes the field.
    for (const SavedValue& v : *c->values) rw_totals_subtract(r->form, object, v.field, v.text.c_str());
}

void rw_context_free(RwHandle context) {
    RwContext* c = context_get(context);
    if (c == nullptr) return;
    // The vectors go before the handle, because the struct that points to them is released with
    // it.
    delete c->values;
    delete c->flags;
    rw_handle_free(context);
}
