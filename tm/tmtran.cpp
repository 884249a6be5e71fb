// Transactions and their table views: finding, creating and freeing them, the
// model name, the mode, the current link and the fill states.
//
// START finds or creates a transaction by name (sm_tm_get_transaction); a new
// one goes to the head of the process-wide list. Table-view records are made
// on first use (get_tv) and appended to the transaction's list; each one's
// table-view object carries extension record 7, through which any part of the
// runtime finds the record. FINISH frees the transaction with its views,
// closing the select cursors they declared.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbi/engine.h"
#include "dm_dbi.h"
#include "dm_sql.h"
#include "foundation/install.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"

namespace {

// Extension record 7 of a table-view object.
struct TmViewLink {
    // Must stay the first member: ext_new and ext_find deal in ExtRecord pointers, which are cast
    // straight to TmViewLink.
    ExtRecord ext;
    TmTableView* view;
    // The transaction's current server view when the record was made; for the first view that has
    // an object, this is the view itself.
    TmTableView* server_view;
};

// Newest transaction first, chained through next. The list owns its transactions.
TmTransaction* g_transactions = nullptr;
// The transaction that commands act on, or null. It points into the list and owns nothing, so
// transaction_unlink clears it when its target goes.
TmTransaction* g_current = nullptr;

std::string tran_cut(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Detaches record 7 only while it still points at this view. A second transaction using the same
// object replaces the record in get_tv, and freeing the older view must not take away the newer
// one's record.
void view_link_drop(TmTableView* view) {
    if (view->object == nullptr) return;
    ExtRecord* record = ext_find(view->object->header.ext, EXT_TM_TABLE_VIEW);
    if (record != nullptr && reinterpret_cast<TmViewLink*>(record)->view == view)
        ext_detach(&view->object->header.ext, EXT_TM_TABLE_VIEW, 1);
}

// Walks the addresses of the next pointers, so that the head and a middle entry are removed by the
// same assignment. Deleting the transaction is left to the caller.
void transaction_unlink(TmTransaction* transaction) {
    for (TmTransaction** at = &g_transactions; *at != nullptr; at = &(*at)->next) {
        if (*at == transaction) {
            *at = transaction->next;
            break;
        }
    }
    if (g_current == transaction) g_current = nullptr;
}

// Frees the views one by one from the head. Each view is still whole while its cursor, cached
// lists and extension record are released, because all three are found through its fields.
void views_free(TmTransaction* transaction, bool close_cursors) {
    while (TmTableView* view = transaction->tv_list) {
        // A cursor name alone is not enough: the CLOSE is sent only for a name that dm_is_cursor
        // confirms.
        if (close_cursors && !view->select_cursor.empty() && dm_is_cursor(view->select_cursor.c_str())) {
            const std::string statement = "WITH CURSOR " + view->select_cursor + " CLOSE CURSOR";
            dm_dbms(statement.c_str());
        }
        // The cache is matched by view->object, so this has to come before the view is deleted.
        tm_prop_cache_drop(view);
        view_link_drop(view);
        transaction->tv_list = view->next;
        delete view;
    }
    // Both pointers would otherwise lead to deleted views, and get_tv takes a null current_sv as
    // the sign that the next view starts a server view.
    transaction->current_tv = nullptr;
    transaction->current_sv = nullptr;
}

// A screen being freed takes its table-view objects with it: the views of
// every transaction forget them (and their extension records 7, which still
// exist at this moment), and a transaction of that screen belongs to none, so
// that its later commands are refused instead of reaching freed records.
void screen_released(ScreenRecord* screen) {
    for (TmTransaction* transaction = g_transactions; transaction != nullptr; transaction = transaction->next) {
        for (TmTableView* view = transaction->tv_list; view != nullptr; view = view->next) {
            if (view->object != nullptr && view->object->header.owner == screen) {
                // Has to come before the object pointer is cleared, since the extension record is
                // reached through it.
                view_link_drop(view);
                view->object = nullptr;
            }
        }
        // From here on tm_screen_in_use no longer counts this transaction for the screen.
        if (transaction->screen == screen) transaction->screen = nullptr;
    }
}

// Registers the release callback once per process. If registration fails, the flag stays false and
// the next new transaction tries again.
void watch_screens() {
    static bool watching = false;
    if (!watching) watching = scr_record_release_add(screen_released) == 0;
}

}  // namespace

TmTransaction* tm_current() { return g_current; }
void tm_set_current(TmTransaction* transaction) { g_current = transaction; }
TmTableView* tm_current_tv() { return g_current == nullptr ? nullptr : g_current->current_tv; }

// Searches the current transaction alone, by exact, case-sensitive name. It never creates a
// record; get_tv does that.
TmTableView* tm_tv_lookup(const char* name) {
    if (g_current == nullptr || name == nullptr || *name == '\0') return nullptr;
    for (TmTableView* view = g_current->tv_list; view != nullptr; view = view->next)
        if (view->name == name) return view;
    return nullptr;
}

// Returns the current transaction's record for the name, making it on first use. Null means no
// transaction, no name or no memory, and only the last of these is reported here.
TmTableView* get_tv(const char* name) {
    if (TmTableView* existing = tm_tv_lookup(name)) return existing;
    if (g_current == nullptr || name == nullptr || *name == '\0') return nullptr;
    // Both allocations are made before the list is touched, so that a failure leaves the
    // transaction as it was.
    auto* link = reinterpret_cast<TmViewLink*>(ext_new(EXT_TM_TABLE_VIEW, sizeof(TmViewLink)));
    auto* view = new (std::nothrow) TmTableView;
    if (link == nullptr || view == nullptr) {
        if (link != nullptr) ext_chain_free(&link->ext);
        delete view;
        sm_tm_command_msgset("tmsubs: get_tv", DM_TM_ERR_MALLOC, TM_EMSG, nullptr);
        return nullptr;
    }
    // Appending keeps the views in the order of their first use, which is also the order in which
    // the children of a view are listed.
    TmTableView** tail = &g_current->tv_list;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = view;
    view->name = tran_cut(name, TM_NAME_MAX);
    // A name without a table-view object still gets a record, with a null object and no extension
    // record 7.
    view->object = tm_tv_object(view->name.c_str(), g_current->screen != nullptr ? g_current->screen : nullptr);
    view->transaction = g_current;
    // Building the view's column lists belongs to the start of a transaction;
    // until then its updatable flag is read here.
    view->updatable = tm_is_yes(tm_prop_get_tv(view->object, DM_UPDATABLE, 0)) ? 1 : 0;
    const char* hook = tm_prop_get_tv(view->object, DM_HOOK_FN, 0);
    view->hook_name = tran_cut(hook != nullptr ? hook : "", TM_NAME_MAX);
    // Without a model of its own the view copies the transaction's. sm_tm_get_model therefore has
    // to run before the first view is made, and a later change of the transaction's model does not
    // reach existing views.
    const char* model = tm_prop_get_tv(view->object, DM_TRAN_MODEL, 0);
    view->model_name = tran_cut(model != nullptr ? model : g_current->model_name, TM_NAME_MAX);
    if (view->object != nullptr) {
        // An object carries one record 7. A record left by another transaction's view is removed
        // first, so that a lookup finds the newest view.
        ext_detach(&view->object->header.ext, EXT_TM_TABLE_VIEW, 1);
        // The first view with an object becomes the current server view, and so its own server
        // view in the link below.
        if (g_current->current_sv == nullptr) g_current->current_sv = view;
        link->view = view;
        link->server_view = g_current->current_sv;
        // If attaching fails, only the link is freed; the view stays in the list and is still
        // returned.
        if (ext_attach(&view->object->header.ext, &link->ext) == nullptr) ext_chain_free(&link->ext);
    } else {
        ext_chain_free(&link->ext);
    }
    // Model and hook names are resolved to functions once, here; changing a name later does not
    // change the function that is called.
    if (!view->model_name.empty())
        view->model_fn = ufn_as<int (*)(int)>(ufn_find_proto_int1(view->model_name.c_str()));
    if (!view->hook_name.empty())
        view->hook_fn = ufn_as<int (*)(int)>(ufn_find_proto_int1(view->hook_name.c_str()));
    return view;
}

// An empty name is reported as an error, while an unknown name just gives null without a message.
TmTransaction* sm_tm_find_transaction(const char* name) {
    if (name == nullptr || *name == '\0') {
        sm_tm_msg_error("tmsubs: sm_tm_find_transaction", DM_NO_NAME);
        return nullptr;
    }
    for (TmTransaction* transaction = g_transactions; transaction != nullptr; transaction = transaction->next)
        if (transaction->name == name) return transaction;
    return nullptr;
}

// Takes "name root", the root being optional. For " t1  orders\n" the name is "t1" and the root
// "orders". Every check comes before the list is touched, so a refused call changes no
// transaction. The result is not made current here.
TmTransaction* sm_tm_get_transaction(const char* text) {
    static const char* kCaller = "tmsubs: sm_tm_get_transaction";
    const char* at = text != nullptr ? text : "";
    while (*at == ' ' || *at == '\t') ++at;
    const char* name_end = at;
    while (*name_end != '\0' && *name_end != ' ' && *name_end != '\t' && *name_end != '\n') ++name_end;
    // An overlong name is cut, whereas an overlong root is refused further down.
    const std::string name = tran_cut(std::string(at, name_end), TM_NAME_MAX);
    if (name.empty()) {
        sm_tm_msg_emsg(kCaller, DM_TM_NO_TRANSACTION);
        return nullptr;
    }
    at = name_end;
    while (*at == ' ' || *at == '\t') ++at;
    std::string root = at;
    while (!root.empty() && (root.back() == ' ' || root.back() == '\t' || root.back() == '\n')) root.pop_back();
    // With no root in the text the screen's own root is used; a nonzero result means that it has
    // none.
    if (root.empty() && tm_screen_root(&root) != 0) {
        sm_tm_msg_emsg(kCaller, DM_TM_NO_ROOT);
        return nullptr;
    }
    if (root.size() > static_cast<size_t>(TM_NAME_MAX)) {
        sm_tm_msg_emsg(kCaller, DM_TM_FLD_NAM_LEN);
        return nullptr;
    }
    if (tm_tv_object(root.c_str(), nullptr) == nullptr) {
        sm_tm_msg_emsg(kCaller, DM_TM_NO_ROOT);
        return nullptr;
    }
    // Starting a known name again replaces only its root; its views, mode and screen stay as they
    // are.
    for (TmTransaction* transaction = g_transactions; transaction != nullptr; transaction = transaction->next) {
        if (transaction->name == name) {
            transaction->root_name = root;
            return transaction;
        }
    }
    auto* transaction = new (std::nothrow) TmTransaction;
    if (transaction == nullptr) {
        sm_tm_msg_emsg(kCaller, 32769);
        return nullptr;
    }
    watch_screens();
    transaction->name = name;
    transaction->root_name = root;
    // The transaction belongs to the screen current at its creation, and its views look up their
    // objects there.
    transaction->screen = scr_current();
    transaction->next = g_transactions;
    g_transactions = transaction;
    return transaction;
}

// The null test matters: transactions whose screen was released hold a null screen and would
// otherwise match.
int tm_screen_in_use(ScreenRecord* screen) {
    if (screen == nullptr) return 0;
    for (TmTransaction* transaction = g_transactions; transaction != nullptr; transaction = transaction->next)
        if (transaction->screen == screen) return 1;
    return 0;
}

// Drops the views and closes their cursors but keeps the transaction itself, which may go on to
// make new views.
int sm_tm_rm_tvlist(void) {
    if (g_current != nullptr) views_free(g_current, true);
    return 0;
}

// The results are copied out first, because they are deleted with the transaction. Each output
// pointer may be null, and without a current transaction none of them is written.
void tm_transaction_free_current(int* status, int* msg, std::string* msg_text) {
    TmTransaction* transaction = g_current;
    if (transaction == nullptr) return;
    if (status != nullptr) *status = transaction->status;
    if (msg != nullptr) *msg = transaction->msg;
    if (msg_text != nullptr) *msg_text = transaction->msg_text;
    views_free(transaction, true);
    transaction_unlink(transaction);
    delete transaction;
}

// Frees all transactions, current or not, without sending any CLOSE CURSOR statements.
void tm_reset_all() {
    while (TmTransaction* transaction = g_transactions) {
        views_free(transaction, false);
        transaction_unlink(transaction);
        delete transaction;
    }
    g_current = nullptr;
}

// Picks the model by precedence: the screen's property, then the application default, then the
// engine's model name. An overlong screen property is refused rather than cut, and leaves the old
// model name in place.
int sm_tm_get_model() {
    TmTransaction* transaction = g_current;
    if (transaction == nullptr) return -1;
    std::string name;
    if (const char* model = tm_prop_get_screen(scr_current(), DM_TRAN_MODEL, 0)) {
        if (std::strlen(model) > static_cast<size_t>(TM_NAME_MAX)) {
            sm_tm_command_errset("tmsubs: sm_tm_get_model", DM_TM_ERR_GENERAL);
            return -1;
        }
        name = model;
    } else if (!tm_default_model().empty()) {
        name = tm_default_model();
    } else {
        name = dbi_engine_model_name(nullptr);
    }
    transaction->model_name = name;
    return 0;
}

// Stores the mode only: no range check and no styles, which are the part of sm_tm_set_mode that is
// put off.
int sm_tm_set_mode_defer(int mode) {
    if (g_current == nullptr) {
        sm_tm_command_errset("tmsubs: sm_tm_set_mode_defer", DM_TM_ERR_NO_TRANSACTION);
        return DM_TM_ERR_NO_TRANSACTION;
    }
    g_current->mode = mode;
    return 0;
}

int sm_tm_set_mode(int mode) {
    if (mode < TM_INITIAL_MODE || mode > TM_MAXIMUM_MODE) {
        sm_tm_command_errset("tmsubs: sm_tm_set_mode", DM_TM_ERR_MODE);
        return DM_TM_ERR_MODE;
    }
    // An unchanged mode returns before the styles are applied again. Without a transaction the
    // call goes on, so that the next step reports the error.
    if (g_current != nullptr && g_current->mode == mode) return 0;
    const int deferred = sm_tm_set_mode_defer(mode);
    if (deferred != 0) return deferred;
    return sm_tm_modalities_check(tm_style_apply_screen(mode));
}

// Sets the current view's link together with the two fields derived from it, parent and link_kind.
// A null link leaves the view without a parent and with kind 1.
FieldRecord* sm_tm_set_cur_link(FieldRecord* link) {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return nullptr;
    view->link = link;
    // The lookup finds existing records only, so the parent's record has to be made before its
    // child's link is set.
    view->parent = link != nullptr ? tm_tv_lookup(tm_prop_get_link(link, DM_PTABLE, 0)) : nullptr;
    if (link != nullptr) {
        const char* type = tm_prop_get_link(link, DM_LTYPE, 0);
        if (type == nullptr) {
            tm_report("tmsubs: sm_tm_set_cur_link", DM_TM_BAD_LINK, TM_ERROR);
            view->link_kind = 1;
        } else {
            // Kind 0 is a "srv" link; any other type, like a missing one, counts as 1.
            view->link_kind = dbi_name_equal(type, "srv") ? 0 : 1;
        }
    } else {
        view->link_kind = 1;
    }
    return link;
}

// Codes 0 to 2 set the state, -1 pushes it and -2 pops it. The push is one level deep, and a saved
// state of -1 means that nothing is pushed. From state 2, a push saves 2 and sets 1, and the pop
// brings back 2.
int tm_fill_state(int code) {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return 0;
    switch (code) {
        case -1:
            if (view->saved_fill_state != -1) return -1;  // a push is pending already
            view->saved_fill_state = view->fill_state;
            view->fill_state = 1;
            return 0;
        case -2:
            if (view->saved_fill_state == -1) return -1;
            view->fill_state = view->saved_fill_state;
            view->saved_fill_state = -1;
            return 0;
        case 0:
        case 1:
        case 2:
            view->fill_state = code;
            // While a push is pending the saved state changes too, or the pop would undo this
            // setting.
            if (view->saved_fill_state != -1) view->saved_fill_state = code;
            return 0;
        default:
            return -1;
    }
}

// Applies a fill state to each member of the current view's server view by making the members
// current in turn. The first failure ends the loop.
int tm_sv_fill_state(int code) {
    TmTransaction* transaction = g_current;
    if (transaction == nullptr || transaction->current_tv == nullptr) return 0;
    TmTableView* start = transaction->current_tv;
    // A fetch filled the rows from the current view's TM_OCC on, in every
    // member of its server view alike.
    const int first = start->occ;
    const int count = start->occ_count;
    // The members of the current view's server view, from its head.
    TmTableView* head = start->server_view != nullptr ? start->server_view : start;
    // The walk starts from the current view, so the head has to be current while the member list
    // is built.
    transaction->current_tv = head;
    std::vector<TmWalkEntry> members;
    const int built = do_traverse_init(&members, TM_WALK_MEMBERS);
    int result = built;
    for (size_t i = 0; result == 0 && i < members.size(); ++i) {
        TmTableView* member = get_tv(members[i].name.c_str());
        if (member == nullptr) {
            result = -1;
            break;
        }
        // tm_fill_state takes no view argument and works on whichever view is current.
        transaction->current_tv = member;
        if (code == TM_FETCH) {
            if (tm_fetched_images(member, first, count) != 0) result = -1;
        } else {
            result = tm_fill_state(code);
        }
    }
    // Reached after a failure as well, so the caller always finds its own view current again.
    transaction->current_tv = start;
    return result;
}

TmTransaction* tm_transactions() { return g_transactions; }

// Compares object pointers instead of reading record 7. With a null transaction all are searched
// from the newest on, so the newest transaction using the object wins.
TmTableView* tm_tv_of_object(ScreenTableView* object, TmTransaction* transaction) {
    if (object == nullptr) return nullptr;
    for (TmTransaction* t = g_transactions; t != nullptr; t = t->next) {
        if (transaction != nullptr && t != transaction) continue;
        for (TmTableView* view = t->tv_list; view != nullptr; view = view->next)
            if (view->object == object) return view;
    }
    return nullptr;
}
