// Walks over a transaction's table views and the steps the commands run for
// each view.
//
// Views joined by server links (`type` "srv") form one server view, fetched
// by one SELECT; the view at its top (the root, or a view reached through a
// sequential link) is its head. A walk list is built before each walk from
// the current view and its link, in one of six orders:
//
//   1 heads       the start view, then depth first every view below it
//                 reached through a sequential link, with its nesting depth
//   2 whole tree  as 1; after each head its server view is walked (order 3)
//   3 members     the start view and every view reached from it through
//                 server links only
//   4, 5, 6       delete, update and insert order: every view below the
//                 start, each listed before or after its parent by the
//                 link's delete_order, update_order or insert_order
//
// do_request delivers one event to every view of a walk; do_general runs a
// step for each. Both save the current view (with its TM_OCC and link) and
// the scope on entry and restore them on every way out.
#include <cstring>
#include <string>
#include <vector>

#include "dbi/engine.h"
#include "interaction/scrollarray.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"

namespace {

// Shared by the steps of one command: the walks, the array joins, do_images and do_close all leave
// marks here for one another. It outlives a single walk, so a value such as head_being_walked or
// empty_select_depth stays until it is overwritten or tm_command_reset runs.
TmCommandState g_command;

struct Child {
    std::string name;
    FieldRecord* link;
};

// Scans every link and keeps those whose parent name matches exactly, in link order, which
// therefore becomes the order of siblings in every walk list. Links lacking a parent or child name
// are passed over.
std::vector<Child> children_of(const std::string& parent) {
    std::vector<Child> children;
    for (FieldRecord* link = tm_link_first(); link != nullptr; link = tm_link_next(link)) {
        const char* p = tm_prop_get_link(link, DM_PTABLE, 0);
        const char* c = tm_prop_get_link(link, DM_CHTABLE, 0);
        if (p == nullptr || c == nullptr || *c == '\0' || parent != p) continue;
        children.push_back({c, link});
    }
    return children;
}

// A null link gives false, so a view reached through no link is treated as a head.
bool is_server_link(FieldRecord* link) {
    return link != nullptr && dbi_name_equal(tm_prop_get_link(link, DM_LTYPE, 0), "srv");
}

// Builders return 0 or a message number.
struct Builder {
    std::vector<TmWalkEntry>* list;
    int order_code = 0;  // link property of orders 4..6

    // nesting: how many levels below the start view `view` lies.
    int heads(const std::string& view, int depth, int nesting) {
        // The limit also ends the recursion when links form a cycle, which nothing else here
        // detects.
        if (nesting > TM_MAX_DEPTH) return DM_MAX_DEPTH;
        for (const Child& child : children_of(view)) {
            // A server-linked child is not listed and adds no depth, but it is still descended
            // into, because sequential links may hang below it. With root -> A sequential, A -> B
            // server and B -> C sequential, the list gains A at depth 1 and C at depth 2.
            int next_depth = depth;
            if (!is_server_link(child.link)) {
                next_depth = depth + 1;
                list->push_back({child.name, child.link, next_depth});
            }
            if (const int failed = heads(child.name, next_depth, nesting + 1)) return failed;
        }
        return 0;
    }

    int members(const std::string& view, int nesting) {
        if (nesting > TM_MAX_DEPTH) return DM_MAX_DEPTH;
        for (const Child& child : children_of(view)) {
            // A sequential link cuts off the whole branch, so server links further down belong to
            // another head's walk.
            if (!is_server_link(child.link)) continue;
            list->push_back({child.name, child.link, 0});
            if (const int failed = members(child.name, nesting + 1)) return failed;
        }
        return 0;
    }

    // Lists a view reached through link in the given pass.
    int ordered(const std::string& view, FieldRecord* link, int pass, int level) {
        if (level > TM_MAX_DEPTH) return DM_MAX_DEPTH;
        const char* value = link != nullptr ? tm_prop_get_link(link, order_code, 0) : nullptr;
        // Each child is tried twice by its parent, in pass 0 before the parent is listed and in
        // pass 1 after it, and lists itself only in the pass its link asks for. A missing property
        // counts as "y". For parent P with children A ("y") and B ("n") the result is B, P, A.
        const bool after_parent = value == nullptr || dbi_name_equal(value, "y");
        if (after_parent != (pass == 1)) return 0;
        const std::vector<Child> children = children_of(view);
        for (const Child& child : children)
            if (const int failed = ordered(child.name, child.link, 0, level + 1)) return failed;
        list->push_back({view, link, level});
        for (const Child& child : children)
            if (const int failed = ordered(child.name, child.link, 1, level + 1)) return failed;
        return 0;
    }
};

// The state a walker restores.
struct SavedCurrent {
    TmTableView* view;
    int occ;
    FieldRecord* link;
    int scope;
};

// The occurrence and link are copied out of the view because a walk may visit that same view again
// and change them. With no current view, 0 and null stand in.
SavedCurrent save_current(TmTransaction* t) {
    TmTableView* view = t->current_tv;
    return {view, view != nullptr ? view->occ : 0, view != nullptr ? view->link : nullptr, t->scope};
}

// The current view is put back before its link is set. When no view was current, the link is left
// as it is.
void restore_current(TmTransaction* t, const SavedCurrent& saved) {
    t->current_tv = saved.view;
    if (saved.view != nullptr) {
        saved.view->occ = saved.occ;
        sm_tm_set_cur_link(saved.link);
    }
    t->scope = saved.scope;
}

// Hands the code back so that a caller can record and return a failure in one statement.
int record(const char* caller, int code) {
    sm_tm_command_errset(caller, code);
    return code;
}

// Common body of do_request and do_general. In whole tree order it calls itself in member order
// for each head, so both levels share the transaction's scope and g_command. Without a transaction
// or a current view it does nothing and returns 0.
int walk(int event, int order, TmStep step, bool general) {
    TmTransaction* t = tm_current();
    if (t == nullptr || t->current_tv == nullptr) return 0;
    const char* caller = general ? "tm: do_general" : "tm: do_request";
    const SavedCurrent saved = save_current(t);
    std::vector<TmWalkEntry> list;
    if (const int failed = do_traverse_init(&list, order)) {
        restore_current(t, saved);
        return record(caller, failed);
    }
    int result = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const TmWalkEntry& entry = list[i];
        TmTableView* view = get_tv(entry.name.c_str());
        if (view == nullptr) {
            result = DM_TM_ERR_MALLOC;
            break;
        }
        // Events and steps receive no view argument; they find it through current_tv, so the view
        // and its link must be set before anything is delivered.
        t->current_tv = view;
        sm_tm_set_cur_link(entry.link);
        if (order <= TM_WALK_TREE) t->current_sv = view;
        const bool start = i == 0;
        const int scope = t->scope;
        // The start view is the first entry of every list in orders 1 to 3. TM_BELOW_TV skips it
        // because the outer walk has already handled it as the head; the two narrow scopes skip
        // everything else.
        if ((scope == TM_BELOW_TV && start) || ((scope == TM_TV_ONLY || scope == TM_SV_ONLY) && !start)) continue;
        // A head is its own server view. Members get the head whose name the outer walk stored
        // just before it started the member walk.
        if (order <= TM_WALK_TREE) view->server_view = view;
        else if (order == TM_WALK_MEMBERS) view->server_view = tm_tv_lookup(g_command.head_being_walked.c_str());

        if (!general) {
            // Pre events pass -1 and post events -2 to tm_fill_state, so a view that gets the one
            // needs the other later. The state changes before the event is delivered, and a
            // failure here means the view never sees the event.
            if (event == TM_PRE_SELECT || event == TM_PRE_VIEW || event == TM_POST_SELECT || event == TM_POST_VIEW) {
                const bool push = event == TM_PRE_SELECT || event == TM_PRE_VIEW;
                if (tm_fill_state(push ? -1 : -2) != 0) {
                    result = record(caller, DM_TM_ERR_GENERAL);
                    break;
                }
            }
            // A nonzero return does not end a request walk: the remaining views still get the
            // event, and do_close looks at t->status afterwards.
            const int delivered = sm_tm_trans_model(event);
            // The record of changes is dropped only once the view has accepted the event and the
            // close was not cancelled; otherwise the pending changes must survive for a later
            // save.
            if ((event == TM_POST_SAVE || event == TM_POST_CLOSE) && delivered == 0 && !g_command.close_cancelled)
                bi_change_list_clear(view);
            // When the command names a view, styles are set again view by view here. For a command
            // on the whole screen do_close does it once at the end.
            if (event == TM_POST_CLOSE && !g_command.named_tv.empty() && t->mode == TM_UPDATE_MODE) {
                if (const int failed = sm_tm_modalities_check(tm_style_apply_view(view, TM_UPDATE_MODE, 0, 0))) {
                    result = record(caller, failed);
                    break;
                }
            }
        } else {
            // Every head opens a fresh join. The head's fields are added now, those of its members
            // during the nested walk, and the join is completed or dropped after both. sync_count
            // is therefore shared between the two levels.
            if (g_command.sync_command != 0 && order == TM_WALK_TREE) {
                sync_array(nullptr, 0);
                g_command.sync_count = 0;
            }
            if (g_command.sync_command != 0 && (order == TM_WALK_TREE || order == TM_WALK_MEMBERS) &&
                g_command.sync_count >= 0) {
                // For the two view commands a conflict between arrays is not reported; the join is
                // just dropped.
                const bool report = g_command.sync_command != TM_VIEW && g_command.sync_command != TM_COPY_FOR_VIEW;
                const int added = sync_array(view->name.c_str(), report ? 1 : 0);
                // A count of -1 marks the server view as not joinable, and the test above then
                // keeps later members out. If the head adds 3 fields and a member 2, the count is
                // 5; if that member fails, it is -1.
                g_command.sync_count = added < 0 ? -1 : g_command.sync_count + added;
            }
            // Once t->status is set, no further step runs and the status itself becomes the
            // result.
            if (t->status == 0) result = step != nullptr ? step(event, order, entry.depth) : 0;
            else result = t->status;
        }

        // The nested walk starts from the current view, which is still this head. Narrowing the
        // scope keeps the head from being handled twice. In a general walk a failed head leaves
        // its members unvisited.
        if (order == TM_WALK_TREE && t->scope != TM_TV_ONLY && (!general || result == 0)) {
            g_command.head_being_walked = view->name;
            t->scope = TM_BELOW_TV;
            const int nested = walk(event, TM_WALK_MEMBERS, step, general);
            t->scope = scope;
            // A failed request stops at once, but a general walk must first run on to the block
            // below, so that an open join is ended before the loop is left.
            if (nested != 0) {
                if (!general) {
                    result = nested;
                    break;
                }
                result = nested;
            }
        }
        if (general && g_command.sync_command != 0 && order == TM_WALK_TREE) {
            // Passing 1 drops the join, passing 0 completes it. Nothing added, a failed member or
            // a failed step all lead to dropping.
            if (g_command.sync_count <= 0 || result != 0) {
                sync_join_end(1);
            } else {
                // A join that cannot be completed is reported but does not change the walk's
                // result.
                const int joined = sync_join_end(0);
                if (joined == -1) sm_tm_msg_emsg("tm: do_request", 32769);
                else if (joined != 0) sm_tm_msg_emsg("tm: do_request", DM_TM_SYNCH_SV);
            }
            g_command.sync_count = 0;
        }
        if (general && result != 0) break;
        if (scope == TM_TV_ONLY || scope == TM_SV_ONLY) break;
    }
    restore_current(t, saved);
    // Returning the status lets a caller see a failure that was noted on the transaction but not
    // returned by a step.
    if (general) return result != 0 ? result : t->status;
    return result;
}

}  // namespace

// Sorts a field by the first rule that fits: 4 for an explicit "N", 5 for an explicit "Y", 3 for
// update, 2 for insert, 1 for select, 0 for none. The order matters: a field used in both select
// and update gives 3 in an updatable view but 1 in a read-only one, where only select is looked
// at.
int tm_sync_category(TmTableView* view, FieldRecord* field) {
    const char* sync = tm_prop_get_widget(field, DM_SYNC, 0);
    if (sync != nullptr && std::strcmp(sync, "N") == 0) return 4;
    if (sync != nullptr && std::strcmp(sync, "Y") == 0) return 5;
    if (view->updatable != 0) {
        if (tm_is_yes(tm_prop_get_widget(field, DM_INUPDATE, 0))) return 3;
        if (tm_is_yes(tm_prop_get_widget(field, DM_ININSERT, 0))) return 2;
    }
    return tm_is_yes(tm_prop_get_widget(field, DM_INSELECT, 0)) ? 1 : 0;
}

namespace {

// Leaves out 0 and 4, so an explicit "N" keeps a field out even when it takes part in updates.
bool joins(int category) { return category == 1 || category == 2 || category == 3 || category == 5; }

// The first element stands for the whole field; a field without elements is not wrapped.
bool word_wrapped(FieldRecord* field) {
    return field->elements != nullptr && (field->elements[0].input & INPUT_WRAP) != 0;
}

// True when the field's array scrolls with the array of a field that was
// cleared together with its synchronised arrays. A field whose server view
// could not be joined scrolls alone and is cleared on its own turn.
bool cleared_with_group(FieldRecord* field) {
    ScrollArray* array = field->scroll;
    if (array == nullptr) return false;
    for (FieldRecord* cleared : g_command.group_cleared) {
        ScrollArray* start = cleared->scroll;
        if (start == nullptr) continue;
        // The ring may close on its start or end in null, so both stop the loop. The body runs
        // first so that the start array itself is compared.
        ScrollArray* at = start;
        do {
            if (at == array) return true;
            at = at->ring_next;
        } while (at != nullptr && at != start);
    }
    return false;
}

int field_number(FieldRecord* field) { return field->elements != nullptr ? field->elements[0].field_number : 0; }


}  // namespace

// Works in update mode only. The range is placed in occ and occ_count first because sm_bi_copy
// takes no arguments. The view's style is applied before that of the fetched rows, and occ is left
// at start.
int tm_fetched_images(TmTableView* view, int start, int count) {
    if (tm_current()->mode != TM_UPDATE_MODE) return 0;
    view->occ = start;
    view->occ_count = count;
    if (const int failed = sm_bi_copy()) return failed;
    int result = sm_tm_modalities_check(tm_style_apply_view(view, TM_UPDATE_MODE, 0, 0));
    if (result == 0) result = sm_tm_modalities_check(tm_style_apply_view(view, TM_UPDATE_OLD_OCC_MODE, start, count));
    return result;
}

TmCommandState& tm_command_state() { return g_command; }

// Besides returning the shared state to its defaults, this clears the model events, so it must not
// run in the middle of a command.
void tm_command_reset() {
    g_command = TmCommandState{};
    sm_tm_clear_model_events();
}

// Builds the list from the current view and its link, so callers must set current_tv first. With
// no current view the list is empty and the result 0. After a failure the list is empty too, and
// the code has already been recorded.
int do_traverse_init(std::vector<TmWalkEntry>* list, int order) {
    static const char* kCaller = "tm: do_traverse_init";
    list->clear();
    TmTableView* start = tm_current_tv();
    if (start == nullptr) return 0;
    if (order < TM_WALK_HEADS || order > TM_WALK_INSERT_ORDER) {
        tm_report(kCaller, DM_TM_INTERNAL, TM_ERROR);
        return record(kCaller, DM_TM_ERR_GENERAL);
    }
    Builder builder{list};
    int built = 0;
    switch (order) {
        case TM_WALK_HEADS:
        case TM_WALK_TREE:
            list->push_back({start->name, start->link, 0});
            built = builder.heads(start->name, 0, 0);
            break;
        case TM_WALK_MEMBERS:
            list->push_back({start->name, start->link, 0});
            built = builder.members(start->name, 0);
            break;
        default:
            builder.order_code = order == TM_WALK_DELETE_ORDER   ? DM_DELPFIRST
                                 : order == TM_WALK_UPDATE_ORDER ? DM_UPDPFIRST
                                                                 : DM_INSPFIRST;
            // The start view counts as reached through a "y" link at the root.
            built = builder.ordered(start->name, start->link, 1, 0);
            // The start view's own link may put it before its parent, in which case pass 1 lists
            // nothing. Exactly one of the passes matches, so the second try is needed only on an
            // empty list.
            if (built == 0 && list->empty()) built = builder.ordered(start->name, start->link, 0, 0);
            break;
    }
    if (built == 0) return 0;
    list->clear();
    // Turns the builder's message number into an error code. A result of 0 is replaced below by
    // the general error, so a failed build cannot look like success.
    int code = sm_tm_sqlgen_check(built);
    if (code == DM_TM_ERR_ARGS) {
        tm_report(kCaller, DM_TM_INTERNAL, TM_ERROR);
        code = DM_TM_ERR_GENERAL;
    }
    return record(kCaller, code != 0 ? code : DM_TM_ERR_GENERAL);
}

int do_request(int event, int order) { return walk(event, order, nullptr, false); }
int do_general(int event, int order, TmStep step) { return walk(event, order, step, true); }

// A null name starts over: both flags are cleared and an open join is dropped. Otherwise the
// view's joining fields are added, and the result is their number or -1. An unknown view adds 0.
int sync_array(const char* name, int report) {
    if (name == nullptr) {
        g_command.sync_wrap_seen = false;
        g_command.sync_multi_seen = false;
        sync_join_end(1);
        return 0;
    }
    TmTableView* view = tm_tv_lookup(name);
    if (view == nullptr || view->object == nullptr) return 0;
    int added = 0;
    int failure = 0;
    int category = 0;
    for (FieldRecord* field = tm_tv_first_member(view->object); field != nullptr; field = tm_tv_next_member(field)) {
        // Wrapped fields and joining arrays of more than one element cannot share a server view.
        // The flags live in g_command, so the clash is found across views and in either order: a
        // wrapped field in the head and a ten-element array in a member give -2. A wrapped field
        // counts whatever its category and is itself never joined.
        if (word_wrapped(field)) {
            if (g_command.sync_multi_seen) {
                failure = -2;
                break;
            }
            g_command.sync_wrap_seen = true;
            continue;
        }
        category = tm_sync_category(view, field);
        if (!joins(category)) continue;
        if (field->element_count > 1) {
            g_command.sync_multi_seen = true;
            if (g_command.sync_wrap_seen) {
                failure = -2;
                break;
            }
        }
        const int joined = sync_join_add(field);
        if (joined != 0) {
            failure = joined;
            break;
        }
        ++added;
    }
    if (failure == 0) return added;
    if (failure == -1) {
        sm_tm_msg_emsg("tm: sync_array", 32769);
    } else if (report != 0 && (category != 1 || view->updatable != 0)) {
        std::string text = tm_msg_text(DM_TM_SYNCH_SV);
        // Keeps the message within 252 characters: a 239-character text with a 31-character name
        // would reach 272 and is cut.
        if (text.size() < 240) text += ": " + view->name;
        if (text.size() > 252) text.resize(252);
        sm_tm_error("tm: sync_array", text.c_str(), nullptr, TM_EMSG);
    }
    // Fields added before the failure are still in the join; the walk sees -1 and drops it as a
    // whole.
    return -1;
}

// Clears the current view's fields. With how at -1, joined arrays in an updatable view are cleared
// as a group; a positive value holds fill_state at 1 meanwhile; 0 clears field by field.
int sm_tm_clear(int how) {
    TmTableView* view = tm_current_tv();
    if (view == nullptr || view->object == nullptr) return 0;
    const int saved_fill = view->fill_state;
    if (how > 0) view->fill_state = 1;
    int result = 0;
    for (FieldRecord* field = tm_tv_first_member(view->object); field != nullptr; field = tm_tv_next_member(field)) {
        const int number = field_number(field);
        if (how == -1 && view->updatable != 0 && joins(tm_sync_category(view, field))) {
            // Its group has been emptied already, possibly through a field of another view in the
            // same server view.
            if (cleared_with_group(field)) continue;
            if (sm_clear_array(number) != 0) {
                result = -1;
                break;
            }
            g_command.group_cleared.push_back(field);
        } else if (sm_1clear_array(number) != 0) {
            result = -1;
            break;
        }
    }
    // Failures leave the loop by break rather than return, so that the saved fill state is put
    // back in every case.
    if (how > 0) view->fill_state = saved_fill;
    if (result != 0) sm_tm_command_errset("tmsubs: sm_tm_clear", DM_TM_ERR_GENERAL);
    return result;
}

// Blanks the select columns of the whole server view, whichever of its views is current. An
// occurrence of -1 empties entire arrays. Otherwise one occurrence is blanked, except that a
// wrapped field is always cleared whole.
int tm_clear_select_columns(int occurrence) {
    TmTransaction* t = tm_current();
    if (t == nullptr || t->current_tv == nullptr) return 0;
    TmTableView* start = t->current_tv;
    TmTableView* head = start->server_view != nullptr ? start->server_view : start;
    // The list is built from the current view, so the head is put in its place just for that call.
    // If building fails the list is empty, nothing is cleared and the code is returned.
    t->current_tv = head;
    std::vector<TmWalkEntry> members;
    const int built = do_traverse_init(&members, TM_WALK_MEMBERS);
    t->current_tv = start;
    for (const TmWalkEntry& entry : members) {
        TmTableView* view = tm_tv_lookup(entry.name.c_str());
        ScreenTableView* object = view != nullptr ? view->object : tm_tv_object(entry.name.c_str(), nullptr);
        for (FieldRecord* field = tm_tv_first_member(object); field != nullptr; field = tm_tv_next_member(field)) {
            if (!dbi_name_equal(tm_prop_get_widget(field, DM_INSELECT, 0), "y")) continue;
            if (occurrence == -1 || word_wrapped(field)) sm_1clear_array(field_number(field));
            else sm_o_putfield(field_number(field), occurrence, "");
        }
    }
    return built;
}

// Step that delivers the event to one view and then brings its before-images or contents into line
// with what the event did. An event replaced by TM_CLEAR is remembered in replaced, since the
// follow-up work still depends on what was asked for.
int do_images(int event, int order, int depth) {
    TmTransaction* t = tm_current();
    TmTableView* view = t->current_tv;
    int replaced = 0;
    // After a head fetched no rows, deeper heads are cleared instead of fetched. If a head at
    // depth 1 was empty, one at depth 2 or 3 gets TM_CLEAR, and the next head at depth 1 resets
    // the mark and is fetched normally.
    if (g_command.empty_select_depth != -1) {
        const bool select = event == TM_SELECT || event == TM_VIEW;
        if (!select || g_command.select_start ||
            ((order == TM_WALK_HEADS || order == TM_WALK_TREE) && g_command.empty_select_depth >= depth)) {
            g_command.empty_select_depth = -1;
        } else if (g_command.empty_select_depth < depth) {
            replaced = event;
            event = TM_CLEAR;
        }
    }
    tm_set_int(TM_PARENTING_OCC, tm_get_int(TM_PARENT_OCC));
    view->occ = 1;
    view->occ_count = 0;
    // Only the value 2 in the lower two bits counts: flags of 6 replace the event, flags of 3 do
    // not.
    if ((event == TM_SELECT || event == TM_VIEW) && (tm_bi_parent_change_flags() & 3) == 2) {
        replaced = event;
        event = TM_CLEAR;
    }
    if (const int failed = sm_tm_trans_model(event)) return failed;
    // While statements are being listed there are no real rows. Counting one keeps the views below
    // from being treated as children of an empty select.
    int rows = tm_listing_callback != nullptr ? 1 : view->occ_count;
    // Only the first view to arrive sets the command's row count; do_continue later relies on it.
    if (g_command.first_sv) {
        g_command.first_sv = false;
        g_command.command_rows = rows;
    }
    g_command.select_start = false;
    int result = 0;
    // Members of a server view are left out: the head alone decides whether the select was empty.
    if ((event == TM_SELECT || event == TM_VIEW) && (order == TM_WALK_HEADS || order == TM_WALK_TREE)) {
        g_command.last_head_rows = rows;
        if (rows == 0) {
            g_command.empty_select_depth = depth;
            if (tm_switch_clear_no_select() != 0) result = tm_clear_select_columns(-1);
        }
    }
    if (result == 0) {
        switch (event) {
            case TM_SELECT:
            case TM_COPY_FOR_UPDATE: {
                // Validating a view that hangs on a server link fetches its
                // rows again from the parent's occurrence on: the images of
                // the rows before it stay, so that those rows still count as
                // fetched ones when they change.
                int start = 1;
                if (g_command.validate_on_server_link && view->name == g_command.named_tv)
                    start = tm_get_int(TM_PARENT_OCC);
                else
                    result = sm_bi_initialize();
                if (result == 0) result = tm_fetched_images(view, start, event == TM_SELECT ? rows : view->occ_count);
                break;
            }
            case TM_VIEW:
            case TM_COPY_FOR_VIEW:
                result = tm_bi_view_mode_step();
                break;
            case TM_COPY:
                result = tm_bi_copy_step();
                break;
            case TM_CLEAR:
                // The images are prepared as the original event would have done, and only then are
                // the fields cleared with the fill state raised.
                if (replaced == TM_SELECT) {
                    result = sm_bi_initialize();
                    if (result == 0) result = sm_tm_clear(1);
                } else if (replaced == TM_VIEW) {
                    result = tm_bi_view_mode_step();
                    if (result == 0) result = sm_tm_clear(1);
                } else {
                    // Starting the list anew at each head, but not at its members, lets a member
                    // skip arrays that were cleared along with the head's.
                    if (order == TM_WALK_HEADS || order == TM_WALK_TREE) g_command.group_cleared.clear();
                    result = sm_tm_clear(tm_switch_fast_clear() == 1 ? -1 : 0);
                }
                break;
            case TM_NEW:
                result = sm_bi_initialize();
                if (result == 0) result = sm_tm_clear(1);
                break;
            default:
                break;
        }
    }
    // Negative codes down to DM_TM_ERR_OUTER_JOIN_TYPE are passed on; anything else, positive
    // values included, becomes -1.
    if (result != 0) return record("tm: do_images", result < 0 && result >= DM_TM_ERR_OUTER_JOIN_TYPE ? result : -1);
    return t->status;
}

namespace {

// Looks for unsaved changes in one view and sends TM_QUERY if it finds some. Once an earlier view
// has set t->value or query_action, the remaining views are skipped.
int decide_step(int, int, int) {
    TmTransaction* t = tm_current();
    if (t->value != 0 || t->query_action != 0) return t->status;
    TmTableView* view = t->current_tv;
    bool differs = false;
    const std::string delta = bi_delta_open();
    if (delta.empty()) return record("tm: do_decide2", DM_TM_ERR_GENERAL);
    // sm_bi_compare works on the current occurrence, so occ is set first. One differing row is
    // enough to end the search.
    for (int occurrence = bi_delta_next(delta); occurrence > 0 && !differs; occurrence = bi_delta_next(delta)) {
        view->occ = occurrence;
        const int compared = sm_bi_compare();
        if (compared == -1) {
            bi_delta_close(delta);
            return record("tm: do_decide2", DM_TM_ERR_GENERAL);
        }
        differs = compared != 0;
    }
    bi_delta_close(delta);
    // Deleted rows are counted separately, and only if no compared row differed.
    if (!differs) {
        const int deleted = bi_deleted_count();
        if (deleted < 0) return record("tm: do_decide2", DM_TM_ERR_GENERAL);
        differs = deleted > 0;
    }
    if (differs) return sm_tm_trans_model(TM_QUERY);
    return t->status;
}

// The first view that sets t->value decides the close; later views are not asked.
int close_step(int event, int, int) {
    TmTransaction* t = tm_current();
    if (t->value != 0) return t->status;
    return sm_tm_trans_model(event);
}

int discard_step(int event, int, int) { return sm_tm_trans_model(event); }
int deliver_step(int event, int, int) { return sm_tm_trans_model(event); }

// Delivers the event once for each changed occurrence, with the comparison result in occ_type to
// tell the model what kind of change it is. While listing, rows are not compared: one event goes
// out with a type fixed by the event.
int updates_step(int event, int, int) {
    TmTransaction* t = tm_current();
    TmTableView* view = t->current_tv;
    if (tm_listing_callback != nullptr) {
        view->occ = 1;
        t->occ_type = event == TM_DELETE ? 3 : event == TM_UPDATE ? 1 : 2;
        const int delivered = sm_tm_trans_model(event);
        ++t->save_count;
        return delivered;
    }
    const std::string delta = bi_delta_open();
    if (delta.empty()) return record("tm: do_updates", DM_TM_ERR_GENERAL);
    int counted = 0;
    int result = 0;
    for (int occurrence = bi_delta_next(delta); occurrence > 0; occurrence = bi_delta_next(delta)) {
        view->occ = occurrence;
        const int compared = sm_bi_compare();
        if (compared == -1) {
            result = record("tm: do_updates", DM_TM_ERR_GENERAL);
            break;
        }
        if (compared == 0) continue;
        t->occ_type = compared;
        result = sm_tm_trans_model(event);
        if (result != 0) break;
        // Each changed row is offered in both the update and the insert walk but counted in one.
        // Rows comparing as 1, 2 and 1 add 2 during update and 1 during insert, 3 in all.
        if ((event == TM_UPDATE && compared != 2 && compared != 3) || (event == TM_DELETE && compared == 3) ||
            (event == TM_INSERT && compared == 2))
            ++counted;
    }
    bi_delta_close(delta);
    if (event == TM_UPDATE || event == TM_INSERT) t->save_count += counted;
    return result;
}

int deletes_step(int event, int order, int depth) {
    TmTransaction* t = tm_current();
    TmTableView* view = t->current_tv;
    if (tm_listing_callback == nullptr) {
        const int deleted = bi_deleted_count();
        int delivered = 0;
        // Deleted rows are addressed by negative occurrences: three of them are visited as -3, -2
        // and -1. The rows still present follow through updates_step.
        for (int k = deleted; k >= 1; --k) {
            view->occ = -k;
            t->occ_type = sm_bi_compare();
            ++delivered;
            if (const int failed = sm_tm_trans_model(event)) {
                t->save_count += delivered;
                return failed;
            }
        }
        t->save_count += delivered;
    }
    return updates_step(event, order, depth);
}

}  // namespace

// Runs the save events, then deletes, updates and inserts, each in its own tree order. A failure
// skips the walks after it.
int tm_save_sequence() {
    TmTransaction* t = tm_current();
    t->save_count = 0;
    int result = do_general(TM_SAVE, TM_WALK_TREE, deliver_step);
    if (result == 0) result = do_general(TM_DELETE, TM_WALK_DELETE_ORDER, deletes_step);
    if (result == 0) result = do_general(TM_UPDATE, TM_WALK_UPDATE_ORDER, updates_step);
    if (result == 0) result = do_general(TM_INSERT, TM_WALK_INSERT_ORDER, updates_step);
    // Sent even after a failure, so every save that began is also ended. The earlier failure takes
    // precedence over one from this walk.
    const int ending = do_request(TM_SAVE_ENDING, TM_WALK_TREE);
    if (result == 0) result = ending;
    if (result != 0) t->save_count = 0;
    t->value = -1;
    return result;
}

// Settles pending changes before a view or screen is closed: pre-close events, a decision, then
// saving, discarding or cancelling, and post-close events. Modes other than new and update have
// nothing to settle and return 0 without any event.
int do_close(int command) {
    TmTransaction* t = tm_current();
    g_command.close_cancelled = false;
    t->value = -1;
    const int mode = t->mode;
    if (mode != TM_NEW_MODE && mode != TM_UPDATE_MODE) return 0;
    int failure = 0;
    const int pre = do_request(TM_PRE_CLOSE, TM_WALK_TREE);
    if (pre == 0) {
        int action;
        if (t->status != 0) {
            action = TM_EXIT_ACTION;
        } else if (command == TM_FORCE_CLOSE) {
            action = TM_NO_ACTION;
        } else {
            // 0 means undecided, and close_step asks only while it holds. Outside the decision the
            // value is -1.
            t->value = 0;
            if (do_general(TM_CLOSE, TM_WALK_TREE, close_step) != 0) {
                action = TM_EXIT_ACTION;
            } else {
                action = t->value;
                if (action == 0) {
                    t->query_action = 0;
                    // In a web application changes are discarded without a query.
                    if (tm_app_in_web() != 0) t->query_action = TM_DISCARD_ACTION;
                    else if (do_general(TM_QUERY, TM_WALK_TREE, decide_step) != 0) action = TM_EXIT_ACTION;
                    if (action == 0) {
                        // An action left in query_action wins over t->value; afterwards both hold
                        // the same action.
                        if (t->query_action != 0) {
                            action = t->query_action;
                            t->value = action;
                        } else {
                            action = t->value;
                            t->query_action = action;
                        }
                    }
                }
            }
        }
        if (action > TM_EXIT_ACTION || action < 0) {
            // Recorded once, as the close step's failure, below.
            tm_report("tm: do_close", DM_TM_BAD_CLOSE_ACTION, TM_ERROR);
            failure = DM_TM_ERR_GENERAL;
        } else if (action == TM_SAVE_ACTION) {
            if (t->status == 0) {
                // Stays set through the post-close walk, so code run by those events can still
                // tell that a save is under way.
                g_command.saving = true;
                failure = tm_save_sequence();
            }
        } else if (action == TM_EXIT_ACTION) {
            // Cancelling is not a failure: post-close events still go out, but the walk keeps the
            // change lists and the screen style is left alone.
            g_command.close_cancelled = true;
        } else if (t->status == 0 && command != TM_COPY) {
            failure = do_general(TM_DISCARD, TM_WALK_TREE, discard_step);
        }
    } else {
        failure = pre;
    }
    t->value = -1;
    // Sent only if the pre-close walk succeeded, whatever became of the action in between.
    if (pre == 0) do_request(TM_POST_CLOSE, TM_WALK_TREE);
    g_command.saving = false;
    if (!g_command.close_cancelled && failure == 0 && g_command.named_tv.empty() && mode == TM_UPDATE_MODE)
        failure = sm_tm_modalities_check(tm_style_apply_screen(TM_UPDATE_MODE));
    if (t->status != 0) t->save_count = 0;
    if (failure == 0) return t->status;
    return record("tm: do_close", failure < 0 ? failure : DM_TM_ERR_GENERAL);
}

// Step for fetching a further set of rows into one view. The new rows start again at occurrence 1,
// so in update mode the old images are replaced by images of rows 1 to count.
int do_continue(int event, int, int) {
    TmTransaction* t = tm_current();
    TmTableView* view = t->current_tv;
    view->occ = 1;
    view->occ_count = 0;
    if (const int failed = sm_tm_trans_model(event)) return failed;
    const int count = view->occ_count;
    if (g_command.first_sv) {
        g_command.first_sv = false;
        g_command.command_rows = count;
    }
    int result = 0;
    // If the first view of the command got no rows, the images of this and the following views
    // stay as they were.
    if (g_command.command_rows != 0) {
        if (t->mode == TM_UPDATE_MODE) {
            result = sm_bi_initialize();
            if (result == 0) result = tm_fetched_images(view, 1, count);
        } else {
            result = tm_bi_view_mode_step();
        }
    }
    if (result != 0) return record("tm: do_continue", DM_TM_ERR_GENERAL);
    return t->status;
}

// Fetches rows for the current view. The name serves only to tell whether to fall back to the
// root, so a caller passing one must have made that view current.
int fetcher(const char* name, int scope) {
    TmTransaction* t = tm_current();
    int start;
    if (scope == TM_FETCH_SIMPLE) {
        if (name == nullptr || *name == '\0') {
            t->current_tv = get_tv(t->root_name.c_str());
            sm_tm_set_cur_link(nullptr);
        }
        if (t->current_tv != nullptr) {
            t->current_tv->occ = 1;
            t->current_tv->occ_count = 0;
        }
        start = 1;
    } else {
        start = tm_get_int(TM_OCC);
    }
    if (t->current_tv == nullptr) return 0;
    // From here to the matching -2 there is no return; a failure is held in a variable so that the
    // state is always taken back.
    tm_sv_fill_state(-1);
    int failure = 0;
    const int delivered = sm_tm_trans_model(TM_FETCH);
    // The fetch may have moved the occurrence, so it is put back to the first fetched row before
    // the state is filled. View mode and empty fetches skip this.
    if (delivered == 0 && t->current_tv->occ_count > 0 && t->mode != TM_VIEW_MODE) {
        t->current_tv->occ = start;
        if (tm_sv_fill_state(TM_FETCH) != 0) failure = DM_TM_ERR_GENERAL;
    }
    tm_sv_fill_state(-2);
    if (failure != 0) return record("tm: fetcher", failure);
    return t->status;
}

int tm_app_in_web() {
    constexpr int kPropInWeb = 166;
    return pr_app_int_get(kPropInWeb) != 0 ? 1 : 0;
}
