// The TM property vocabulary: 95 property names at id base 1024 through
// which the property interface reads and sets the transaction manager's
// properties of screens, table views, links and field widgets, asks about
// the tree of a transaction, and reaches the transaction manager's settings
// of the application. A property's TM code, under which the object stores
// it, is its id less 1024.
//
// Stored properties hold text (tmprop.cpp keeps it in the object's attribute
// list). Through the property interface a flag or an enumeration is
// exchanged as its number and stored as its name, an integer as decimal
// text. Structural properties (those the column lists and walks are built
// from) cannot change while a transaction uses the object.
//
// Inquiry properties are computed from the table-view records and the walks
// when asked. Item-wise inquiries remember, per kind, the list of the object
// they last answered, so that reading items 1, 2, 3 ... walks the tree once.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dm_dbi.h"
#include "dm_sql.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "tm/tm.h"
#include "tm/tmnames.h"
#include "tm/tmsql.h"
#include "tm/tmstyles.h"

namespace {

// Added to a TM code this gives the public property id: code 135 is id 1159.
constexpr int kBase = 1024;
// The answer of max_items for list properties and item-wise inquiries, which have no fixed bound.
constexpr int kUnlimited = 32767;

// Classes of objects the vocabulary tells apart.
enum Target : unsigned { kScreen = 1, kView = 2, kLink = 4, kField = 8, kApp = 16 };

// Text and integer have branches of their own in from_text and stored_set; flag and enumeration
// share the default branch, which goes through the value table.
enum class Form { kText, kFlag, kEnum, kInteger };

// One word of an enumeration. The name is what the object stores, and it is matched exactly,
// including case; the number is what callers see.
struct EnumValue {
    const char* name;
    int value;
};

constexpr EnumValue kFlagValues[] = {{"N", 0}, {"Y", 1}};
// The numbers do not follow the order of the rows; lookups compare the value, never the position.
constexpr EnumValue kFetchDirections[] = {{"-default-", 0}, {"-none-", 4}, {"Up/Down-all modes", 1},
                                          {"Down only-all modes", 2}, {"Up/Down-view mode", 3}};
// There is no number 1 here, so setting a handling property to 1 is refused with PR_E_PROP_VAL.
constexpr EnumValue kHandling[] = {{"Sql", 0}, {"Invoke", 2}, {"Nothing", 3}};
// The same words as kFlagValues, but its rows give 9999 when nothing is stored, so that "not set"
// can be told from "N".
constexpr EnumValue kYesNoEmpty[] = {{"N", 0}, {"Y", 1}};
constexpr EnumValue kLinkType[] = {{"srv", 0}, {"seq", 1}};
constexpr EnumValue kJoinTypeWords[] = {{"inner", 0}, {"left", 1}, {"right", 2}, {"full", 3}};
constexpr EnumValue kWhereOperatorWords[] = {
    {"=", 0},    {"<>", 1},    {"<", 2},      {"<=", 3},      {">", 4},         {">=", 5},         {"in", 6},
    {"like", 7}, {"like%", 8}, {"%like%", 9}, {"not in", 10}, {"not like", 11}, {"not like%", 12}, {"not %like%", 13}};

// Describes one stored property. The same code may mean something else on another kind of object,
// so a row is identified by code and target together.
struct Stored {
    int code;
    // A mask of Target bits; one row can serve several kinds, as the model does for screens and
    // table views.
    unsigned targets;
    Form form;
    const EnumValue* values;
    int value_count;
    int absent;  // the value of an absent or unknown text
};

// The array size is deduced, so value_count cannot drift from the table when words are added.
template <size_t N>
constexpr Stored enumerated(int code, unsigned targets, const EnumValue (&values)[N], int absent) {
    return {code, targets, Form::kEnum, values, static_cast<int>(N), absent};
}
constexpr Stored text(int code, unsigned targets) { return {code, targets, Form::kText, nullptr, 0, 0}; }
// An absent flag reads as 0, the same as a stored "N".
constexpr Stored flag(int code, unsigned targets) { return {code, targets, Form::kFlag, kFlagValues, 2, 0}; }

// The dispatchers search kInquiries first, so a code and target pair listed there would hide a row
// here. Code 120 is in both without a clash: it is stored on links and computed on table views.
constexpr Stored kStored[] = {
    text(135, kScreen),                                   // root
    text(157, kScreen | kView),                           // model
    enumerated(220, kScreen | kView, kFetchDirections, 0),  // fetch_directions
    text(35, kView),                                      // columns
    text(62, kView),                                      // function
    text(221, kView),                                     // count_result
    flag(222, kView),                                     // count_select
    {223, kView, Form::kInteger, nullptr, 0, 0},          // count_threshold
    flag(224, kView),                                     // count_warning
    text(110, kView),                                     // primary_key
    text(146, kView),                                     // sort_widgets
    text(155, kView),                                     // table
    flag(165, kView),                                     // updatable
    flag(41, kView),                                      // distinct
    enumerated(186, kView, kHandling, -1),                // select_handling
    enumerated(187, kView, kHandling, -1),                // insert_handling
    enumerated(188, kView, kHandling, -1),                // update_handling
    enumerated(189, kView, kHandling, -1),                // delete_handling
    enumerated(197, kView, kYesNoEmpty, 9999),            // regenerate_insert_sql
    enumerated(198, kView, kYesNoEmpty, 9999),            // regenerate_update_sql
    text(201, kView),                                     // select_function_name
    text(202, kView),                                     // insert_function_name
    text(203, kView),                                     // update_function_name
    text(204, kView),                                     // delete_function_name
    text(206, kView),                                     // continue_function_name
    text(207, kView),                                     // save_function_name
    text(5, kLink),                                       // child
    enumerated(37, kLink, kFlagValues, 0),                // delete_order
    enumerated(82, kLink, kFlagValues, 0),                // insert_order
    enumerated(95, kLink, kLinkType, -1),                 // type
    enumerated(97, kLink, kJoinTypeWords, 0),             // join_type
    text(120, kLink),                                     // parent
    text(125, kLink),                                     // relations
    enumerated(172, kLink, kFlagValues, 0),               // update_order
    text(10, kField),                                     // column_length
    text(30, kField),                                     // column_name
    text(15, kField),                                     // column_precision
    text(20, kField),                                     // column_scale
    text(25, kField),                                     // column_type
    text(49, kField),                                     // group_by
    text(61, kField),                                     // having
    text(80, kField),                                     // insert_expression
    text(104, kField),                                    // class
    text(140, kField),                                    // select_expression
    text(170, kField),                                    // update_expression
    enumerated(180, kField, kWhereOperatorWords, -1),     // where_operator
    text(190, kField),                                    // validation_link
    enumerated(200, kField, kYesNoEmpty, 9999),           // synchronization
    flag(65, kField),                                     // where_use_if_null
    flag(70, kField),                                     // use_in_insert
    flag(75, kField),                                     // use_in_select
    flag(85, kField),                                     // use_in_update
    flag(145, kField),                                    // select_set_valid
    flag(185, kField),                                    // use_in_where
    flag(195, kField),                                    // select_force_valid
    flag(205, kField),                                    // in_update_where
    flag(210, kField),                                    // in_delete_where
    flag(215, kField),                                    // version_column
};

// Codes that take item numbers from 1 upwards. Any other stored property accepts item 0 or 1 only.
constexpr int kListCodes[] = {35, 49, 110, 125, 126, 127, 128, 146};
// change_allowed decides these by the kind of object. The C setters refuse them altogether,
// because needs_object includes them.
constexpr int kStructuralCodes[] = {10,  15,  20,  25,  30,  35,  37,  70,  75,  80,  82,  85,  95,  105, 110,
                                    125, 126, 127, 128, 135, 155, 165, 170, 172, 175, 200, 205, 210, 215};

// Inquiry codes.
enum : int {
    Q_BI_STRING = 3,
    Q_DI_STRING = 4,
    // Has the number of the stored child property of links; only the target tells the two apart,
    // and on a table view the value is computed.
    Q_CHILD = 5,
    Q_DEFAULT_TRAN = 6,
    Q_NUM_COLUMNS = 36,
    Q_NUM_DEL_IMAGES = 38,
    // Like Q_CHILD, this number is a stored property on links and an inquiry on table views.
    Q_PARENT = 120,
    // This and the next two are the three parts of one entry of the relations list, code 125.
    Q_REL_PARENT = 126,
    Q_REL_OP = 127,
    Q_REL_CHILD = 128,
    Q_TV = 250,
    Q_SV = 251,
    Q_NUM_FIELDS = 252,
    Q_FIELD = 253,
    Q_PARENT_LINK = 254,
    Q_NUM_CHILDREN = 255,
    Q_NUM_KEY_COLUMNS = 256,
    Q_KEY_FIELD = 257,
    Q_KEY_CONSTANT = 258,
    Q_NUM_SVS_BELOW = 259,
    Q_SV_BELOW = 260,
    Q_NUM_TVS = 261,
    Q_NUM_TVS_BELOW = 262,
    Q_TV_BELOW = 263,
    Q_NUM_SV_FIELDS = 264,
    Q_SV_FIELD = 265,
    Q_NUM_FIELDS_BELOW = 266,
    Q_FIELD_BELOW = 267,
    Q_NUM_RELATIONS = 268,
    Q_NUM_SORTS = 269,
    Q_BI_STATUS = 270,
    Q_SOURCE_OCC = 271,
};

// A computed property: it has a code and its targets, but no form or stored text, and it can never
// be set.
struct Inquiry {
    int code;
    unsigned targets;
};
// inquiry_get relies on these pairs. A screen has a single row here, so its branch there does not
// look at the code at all; a second screen inquiry would need a test of it.
constexpr Inquiry kInquiries[] = {
    {Q_DEFAULT_TRAN, kScreen},
    {Q_BI_STRING, kField},
    {Q_DI_STRING, kField},
    {Q_NUM_DEL_IMAGES, kField},
    {Q_TV, kField | kView},
    {Q_SV, kField | kView | kApp},
    {Q_NUM_RELATIONS, kLink},
    {Q_REL_PARENT, kLink},
    {Q_REL_OP, kLink},
    {Q_REL_CHILD, kLink},
    {Q_NUM_COLUMNS, kView},
    {Q_NUM_FIELDS, kView},
    {Q_FIELD, kView},
    {Q_PARENT, kView},
    {Q_PARENT_LINK, kView},
    {Q_NUM_CHILDREN, kView},
    {Q_CHILD, kView},
    {Q_NUM_KEY_COLUMNS, kView},
    {Q_KEY_FIELD, kView},
    {Q_KEY_CONSTANT, kView},
    {Q_NUM_SVS_BELOW, kView | kApp},
    {Q_SV_BELOW, kView | kApp},
    {Q_NUM_TVS, kView},
    {Q_NUM_TVS_BELOW, kView | kApp},
    {Q_TV_BELOW, kView | kApp},
    {Q_NUM_SV_FIELDS, kView},
    {Q_SV_FIELD, kView},
    {Q_NUM_FIELDS_BELOW, kView | kApp},
    {Q_FIELD_BELOW, kView | kApp},
    {Q_NUM_SORTS, kView},
    {Q_BI_STATUS, kView},
    {Q_SOURCE_OCC, kView},
};

// Application settings: code, minimum, the setter (a value it does not take
// only reads).
int regenerate_insert = 0;
// The application-wide counterpart of view property 198. It has a row in kSettings, and
// tm_app_regenerate hands it to the rest of the program.
int regenerate_update = 0;
// Follows the contract of the settings' setters: a negative value changes nothing, and the result
// is the value now in force.
int set_regenerate_insert(int v) { return v >= 0 ? regenerate_insert = v : regenerate_insert; }
int set_regenerate_update(int v) { return v >= 0 ? regenerate_update = v : regenerate_update; }

}  // namespace

// Nonzero asks for the update setting, zero for the insert setting.
int tm_app_regenerate(int update) { return update != 0 ? regenerate_update : regenerate_insert; }

namespace {

struct Setting {
    int code;
    // Smaller values are refused before the setter is called.
    int minimum;
    // Called with -1 it only reads; in either case it returns the value in force.
    int (*setter)(int);
};
// Codes 197 and 198 are stored properties of table views as well. Their stored rows lack the
// application bit, so a request on the application falls through to this table.
constexpr Setting kSettings[] = {
    {276, 0, dm_set_conn_pool_size},
    {272, 1, dm_set_max_fetches},
    {273, 1, dm_set_max_rows_per_fetch},
    {274, 0, dm_set_tm_clear_fast},
    {197, 0, set_regenerate_insert},
    {198, 0, set_regenerate_update},
    {225, 0, tm_switch_update_pkey},
    {275, 0, dm_set_tm_protect_elements},
    {277, 0, tm_switch_apply_class_changes},
};

// Works for any table whose rows have a code and a target mask, and returns the first row matching
// both. Code 5 is found in kStored for a link but not for a table view.
template <typename T, size_t N>
const T* find_code(const T (&table)[N], int code, unsigned target) {
    for (const T& row : table)
        if (row.code == code && (row.targets & target) != 0) return &row;
    return nullptr;
}

// Has no target test, so callers ask only after they have found the target to be the application.
const Setting* find_setting(int code) {
    for (const Setting& s : kSettings)
        if (s.code == code) return &s;
    return nullptr;
}

bool is_list(int code) { return std::find(std::begin(kListCodes), std::end(kListCodes), code) != std::end(kListCodes); }
bool is_structural(int code) {
    return std::find(std::begin(kStructuralCodes), std::end(kStructuralCodes), code) != std::end(kStructuralCodes);
}

// Turns an object kind into one target bit. Widgets split in two by widget type: link widgets have
// link properties, all others field properties. An unknown kind gives 0, which matches no row and
// ends as PR_E_PROP.
unsigned target_of(int kind, void* object) {
    switch (kind) {
        case OBJ_KIND_SCREEN: return kScreen;
        case OBJ_KIND_TABLE_VIEW: return kView;
        case OBJ_KIND_APPLICATION: return kApp;
        case OBJ_KIND_WIDGET:
            return static_cast<FieldRecord*>(object)->widget_type == WT_TM_LINK ? kLink : kField;
        default: return 0;
    }
}

// Casts whatever object it is given, so each kind of record that reaches it has to begin with the
// ScreenObject header.
ExtRecord** ext_of(void* object) { return &static_cast<ScreenObject*>(object)->ext; }

// ---- Object ids and the current screen ----------------------------------------------------------

ObjectId id_of(int kind, void* object) { return object == nullptr ? 0 : pr_id_of(0, kind, object); }
ObjectId widget_id(FieldRecord* w) { return id_of(OBJ_KIND_WIDGET, w); }
// A view record without an object has the id 0, the same as no view at all.
ObjectId view_id(TmTableView* v) { return v == nullptr ? 0 : id_of(OBJ_KIND_TABLE_VIEW, v->object); }

// The table-view record of a table-view object (of any transaction).
TmTableView* record_of(ScreenTableView* object) { return tm_tv_of_object(object, nullptr); }

// Null for a widget that is a member of no table view.
ScreenTableView* view_of_widget(FieldRecord* w) {
    auto* member = reinterpret_cast<TableViewMember*>(ext_find(w->header.ext, EXT_TABLE_VIEW));
    return member != nullptr ? member->view : nullptr;
}

// Makes a view's transaction, screen and the view itself current for a
// walk, and puts everything back at the end.
struct WalkScope {
    // Initialised before the constructor body runs, so it holds the transaction that was current
    // before the switch.
    TmTransaction* transaction = tm_current();
    TmTransaction* view_transaction = nullptr;
    TmTableView* tv = nullptr;
    // The link of the view that was current, kept because a walk may set another link on it.
    FieldRecord* link = nullptr;
    // Being a member, it is destroyed after the destructor's body has run, so the current screen
    // is put back last.
    ScrCurrentScope screen;
    explicit WalkScope(TmTableView* view)
        : screen(view != nullptr && view->transaction != nullptr ? view->transaction->screen : nullptr) {
        // Without a view or its transaction nothing is switched, and the destructor merely sets
        // the same transaction again.
        if (view == nullptr || view->transaction == nullptr) return;
        view_transaction = view->transaction;
        tm_set_current(view_transaction);
        tv = view_transaction->current_tv;
        link = tv != nullptr ? tv->link : nullptr;
        view_transaction->current_tv = view;
    }
    // Restores the entered transaction's current view and that view's link first, then the current
    // transaction. Scopes may be nested, since each puts back what it found.
    ~WalkScope() {
        if (view_transaction != nullptr) {
            view_transaction->current_tv = tv;
            if (tv != nullptr) tv->link = link;
        }
        tm_set_current(transaction);
    }
    // A copy would put the saved state back a second time, at the wrong moment.
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
};

// Runs a walk from the given view and turns the names it yields into records. A null start or a
// failed walk gives an empty list.
std::vector<TmTableView*> walk_views(TmTableView* start, int order) {
    std::vector<TmTableView*> views;
    if (start == nullptr) return views;
    // Has to last until the loop below is done, since tm_tv_lookup searches the current
    // transaction.
    WalkScope scope(start);
    std::vector<TmWalkEntry> list;
    if (do_traverse_init(&list, order) != 0) return views;
    for (const TmWalkEntry& e : list)
        if (TmTableView* v = tm_tv_lookup(e.name.c_str())) views.push_back(v);
    return views;
}

// Starts at the head of the server view, so that the result is the same whichever member is asked.
// A view with no server view counts as its own head.
std::vector<TmTableView*> server_members(TmTableView* view) {
    return walk_views(view->server_view != nullptr ? view->server_view : view, TM_WALK_MEMBERS);
}

// Finds the server-view heads first, then the members of each. The outer walk has finished and put
// its state back before the first inner one begins.
std::vector<TmTableView*> views_below(TmTableView* view) {
    std::vector<TmTableView*> all;
    for (TmTableView* head : walk_views(view, TM_WALK_HEADS))
        for (TmTableView* member : walk_views(head, TM_WALK_MEMBERS)) all.push_back(member);
    return all;
}

// Lists the views in the order given and, within each, the widgets in member order.
std::vector<ObjectId> member_ids(const std::vector<TmTableView*>& views) {
    std::vector<ObjectId> ids;
    for (TmTableView* v : views)
        for (FieldRecord* w = tm_tv_first_member(v->object); w != nullptr; w = tm_tv_next_member(w))
            ids.push_back(widget_id(w));
    return ids;
}

// A view without an object keeps its place as id 0, so that item numbers and counts still agree.
std::vector<ObjectId> view_ids(const std::vector<TmTableView*>& views) {
    std::vector<ObjectId> ids;
    for (TmTableView* v : views) ids.push_back(view_id(v));
    return ids;
}

// The item-wise inquiries' lists, one slot per inquiry.
struct CacheSlot {
    int code = 0;
    // Serves as a key and is compared by address only. tm_prop_cache_drop clears the slot when a
    // view of the object is freed.
    void* object = nullptr;
    // The item asked for last. Asking for the same or a lower one is taken as the start of a new
    // pass and rebuilds the list.
    int last_item = 0;
    std::vector<ObjectId> list;
};
// The size has to match the number of codes in slot_for.
CacheSlot g_cache[7];

// Gives each item-wise inquiry its own slot, so that loops over different inquiries do not push
// out each other's lists. Callers pass only the seven codes listed here.
CacheSlot& slot_for(int code) {
    static constexpr int kCodes[7] = {Q_FIELD, Q_CHILD, Q_SV_BELOW, Q_TV_BELOW, Q_FIELD_BELOW, Q_TV, Q_SV_FIELD};
    for (int i = 0; i < 7; ++i)
        if (kCodes[i] == code) {
            g_cache[i].code = code;
            return g_cache[i];
        }
    return g_cache[0];
}

// Each item code shares its case with its count code, so a count is always the length of the very
// list whose items are handed out. The view must not be null and must have a transaction.
std::vector<ObjectId> view_list(int code, TmTableView* view) {
    switch (code) {
        case Q_FIELD:
        case Q_NUM_FIELDS: return member_ids({view});
        case Q_CHILD:
        case Q_NUM_CHILDREN: {
            std::vector<TmTableView*> children;
            // Children are found by their parent pointer, so only views that already have a record
            // and a link set are listed.
            for (TmTableView* v = view->transaction->tv_list; v != nullptr; v = v->next)
                if (v->parent == view) children.push_back(v);
            return view_ids(children);
        }
        case Q_SV_BELOW:
        case Q_NUM_SVS_BELOW: return view_ids(walk_views(view, TM_WALK_HEADS));
        case Q_TV_BELOW:
        case Q_NUM_TVS_BELOW: return view_ids(views_below(view));
        case Q_FIELD_BELOW:
        case Q_NUM_FIELDS_BELOW: return member_ids(views_below(view));
        case Q_TV:
        case Q_NUM_TVS: return view_ids(server_members(view));
        case Q_SV_FIELD:
        case Q_NUM_SV_FIELDS: return member_ids(server_members(view));
        default: return {};
    }
}

// Item n (from 1) of an item-wise inquiry, through the cache.
int cached_item(int code, void* object, TmTableView* view, int item, ObjectId* out) {
    // For items 1, 2, 3 of one object the list is built at item 1 and reused for 2 and 3; going
    // back to 1 builds it afresh and picks up changes in the tree.
    CacheSlot& slot = slot_for(code);
    // An empty list is never reused, so an object that had no items is walked again on the next
    // request.
    if (slot.object != object || item <= slot.last_item || slot.list.empty()) {
        slot.object = object;
        slot.list = view_list(code, view);
    }
    // Remembered even when the item turns out to be out of range.
    slot.last_item = item;
    if (item < 1 || item > static_cast<int>(slot.list.size())) return PR_E_PROP_ITEM;
    *out = slot.list[static_cast<size_t>(item - 1)];
    return 0;
}

// A copy in a rotating temporary buffer, for texts computed on the spot.
char* to_temp(const char* text) {
    // The buffers rotate, so the text lasts only until this one comes round again; a caller that
    // keeps it has to copy it.
    char* buffer = fld_tmp_buffer();
    // Null becomes an empty text, and a text too long for the buffer is cut.
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", text != nullptr ? text : "");
    return buffer;
}

// ---- Values -----------------------------------------------------------------------------

int from_text(const Stored& p, const char* stored, PropRequest* request) {
    switch (p.form) {
        case Form::kText: return pr_value_str(request, stored != nullptr ? stored : "");
        // A missing text, or one that does not start with a number, reads as 0.
        case Form::kInteger: return pr_value_int(request, PR_T_INT, stored != nullptr ? std::atoi(stored) : 0);
        default: {
            // The absent value stands unless a word matches exactly. A where_operator stored as
            // "<=" gives 3; with nothing stored it gives -1.
            int value = p.absent;
            for (int i = 0; stored != nullptr && i < p.value_count; ++i)
                if (std::strcmp(p.values[i].name, stored) == 0) value = p.values[i].value;
            return pr_value_int(request, PR_T_INT, value);
        }
    }
}

// Whether a view's count_warning (224) or count_threshold (223) is in force:
// the warning while count_select is on, the threshold while both are.
bool count_setting_live(ScreenTableView* view, int code) {
    // With count_select "Y" and count_warning "N", the warning (224) is in force and the threshold
    // (223) is not.
    const bool select = tm_is_yes(tm_prop_get_tv(view, 222, 0));
    const bool warning = tm_is_yes(tm_prop_get_tv(view, 224, 0));
    return code == 224 ? select : select && warning;
}

// The change check: whether the code may change on the object now.
bool change_allowed(int code, unsigned target, void* object) {
    if (code == 43 || code == 47 || code == 90) return false;
    // The two ends of a link shape the whole tree, so they are held by any transaction on the
    // link's screen, not only by one that uses the views they name.
    if (code == 5 || code == 120) {
        if (target != kLink) return false;
        return tm_screen_in_use(static_cast<FieldRecord*>(object)->header.owner) == 0;
    }
    if (is_structural(code)) {
        switch (target) {
            case kScreen: return tm_screen_in_use(static_cast<ScreenRecord*>(object)) == 0;
            // Fixed from the moment any transaction makes a record for this view until that record
            // is freed.
            case kView: return record_of(static_cast<ScreenTableView*>(object)) == nullptr;
            // A field follows its table view. A widget in no view finds no record and may be
            // changed.
            case kField: return record_of(view_of_widget(static_cast<FieldRecord*>(object))) == nullptr;
            case kLink: {
                auto* link = static_cast<FieldRecord*>(object);
                // The views at both ends count: a record for either one blocks the change. An end
                // with no name does not.
                for (int side : {5, 120}) {
                    const char* name = tm_prop_get_link(link, side, 0);
                    if (name != nullptr && record_of(tm_tv_object(name, link->header.owner)) != nullptr) return false;
                }
                return true;
            }
            default: return false;
        }
    }
    // A count setting can be changed only while it is in force, so count_select has to be switched
    // on first, and count_warning before the threshold.
    if ((code == 223 || code == 224) && target == kView) return count_setting_live(static_cast<ScreenTableView*>(object), code);
    return true;
}

// List items are numbered from 1. A single-valued property accepts 0 or 1, both meaning its only
// value.
int item_check(int code, int index) {
    if (is_list(code)) return index >= 1 ? 0 : PR_E_PROP_ITEM;
    return index == 0 || index == 1 ? 0 : PR_E_PROP_ITEM;
}

int stored_get(const Stored& p, unsigned target, PropRequest* request) {
    if (const int bad = item_check(p.code, request->index)) return bad;
    // A read in set mode has to pass the same check as a set, so a property that cannot change now
    // is refused already at this point.
    if ((request->flags & PR_F_SET_MODE) != 0 && !change_allowed(p.code, target, request->object)) return PR_E_NO_SET;
    // Requests number list items from 1, the store from 0: item 3 is stored at 2.
    const int item = is_list(p.code) ? request->index - 1 : 0;
    const char* stored = tm_prop_list_get(*ext_of(request->object), p.code, item);
    // A setting not in force reads as off whatever is stored; the stored text is kept and shows
    // again once the setting is in force.
    if (target == kView && (p.code == 223 || p.code == 224) &&
        !count_setting_live(static_cast<ScreenTableView*>(request->object), p.code))
        stored = p.code == 224 ? "N" : "0";
    // A list has no item past its last one to read; a set may add one.
    if ((stored == nullptr || *stored == '\0') && request->index >= 2 && (request->flags & PR_F_SET_MODE) == 0)
        return PR_E_PROP_ITEM;
    return from_text(p, stored, request);
}

// Turns the request's value into the text that is stored, the reverse of from_text. All checks
// come before the store, so a refused set leaves the old value.
int stored_set(const Stored& p, unsigned target, PropRequest* request) {
    if (const int bad = item_check(p.code, request->index)) return bad;
    if (!change_allowed(p.code, target, request->object)) return PR_E_NO_SET;
    std::string value;
    switch (p.form) {
        case Form::kText: value = request->str_value != nullptr ? request->str_value : ""; break;
        // Zero is stored as an empty text, which reads back as 0.
        case Form::kInteger: value = request->int_value != 0 ? std::to_string(request->int_value) : ""; break;
        default: {
            bool found = false;
            // The number has to be in the property's table. For select_handling, 2 is stored as
            // "Invoke", while 1 matches no row and is refused.
            for (int i = 0; i < p.value_count; ++i)
                if (p.values[i].value == request->int_value) {
                    value = p.values[i].name;
                    found = true;
                }
            if (!found) return PR_E_PROP_VAL;
            break;
        }
    }
    const int item = is_list(p.code) ? request->index - 1 : 0;
    if (tm_prop_list_set(ext_of(request->object), p.code, item, value.c_str(), 2) < 0) return PR_E_ERROR;
    // Comes after the store, so that the new value is in place when the styles are worked out.
    // Calling the switch with -1 reads it without changing it.
    if (p.code == DM_MODALITY && target == kField && tm_switch_apply_class_changes(-1) != 0)
        tm_style_class_changed(static_cast<FieldRecord*>(request->object));
    return 0;
}

// The default transaction name of a screen.
std::string default_tran(ScreenRecord* screen) {
    // Window id, underscore, screen name: window 3 with the screen "my orders" gives
    // "3_my_orders". A screen without a name gives "3_".
    std::string name = std::to_string(screen->window_id) + "_" + (screen->name != nullptr ? screen->name : "");
    // Blanks have to go because sm_tm_get_transaction ends a transaction name at the first one.
    for (char& c : name)
        if (std::isspace(static_cast<unsigned char>(c)) != 0) c = '_';
    // The same limit that sm_tm_get_transaction cuts to, so the name given here is the one a
    // transaction started under it will have.
    if (name.size() > static_cast<size_t>(TM_NAME_MAX)) name.resize(static_cast<size_t>(TM_NAME_MAX));
    return name;
}

// The current transaction's root view (application inquiries).
TmTableView* root_view() {
    TmTransaction* t = tm_current();
    // Null until the root view has its record, in which case the application inquiries fail with
    // PR_E_ERROR.
    return t != nullptr ? tm_tv_lookup(t->root_name.c_str()) : nullptr;
}

// Builds the full list each time and does not touch the cache, so asking for a count does not
// disturb a running item loop.
int count_of(int count_code, TmTableView* view) { return static_cast<int>(view_list(count_code, view).size()); }

// The cache is keyed by the object of the request, which for application inquiries is the
// application and not the root view.
int list_inquiry(int code, PropRequest* request, TmTableView* view) {
    ObjectId id = 0;
    if (const int bad = cached_item(code, request->object, view, request->index, &id)) return bad;
    return pr_value_int(request, PR_T_OBJID, id);
}

int key_inquiry(int code, PropRequest* request, TmTableView* view) {
    // Key columns are read from the view's record, so an object that no transaction uses has none
    // to show.
    if (view == nullptr || view->fill_state == 2) return PR_E_NO_KEYSTRUCT;
    const int count = static_cast<int>(view->key_columns.size());
    if (code == Q_NUM_KEY_COLUMNS) return pr_value_int(request, PR_T_INT, count);
    if (request->index < 1 || request->index > count) return PR_E_PROP_ITEM;
    const TmColumn& key = view->key_columns[static_cast<size_t>(request->index - 1)];
    const std::string& source = key.value;
    // A key source is taken as a constant if it begins with a quote, a backquote or a digit: 'A'
    // and 10 are constants, cust_id is a field.
    const bool constant = !source.empty() && (source[0] == '\'' || source[0] == '"' || source[0] == '`' ||
                                              std::isdigit(static_cast<unsigned char>(source[0])) != 0);
    // Each key column answers only one of the two inquiries: a field key gives an empty constant
    // here, and a constant key gives the id 0 below.
    if (code == Q_KEY_CONSTANT) return pr_value_str(request, to_temp(constant ? source.c_str() : ""));
    if (constant) return pr_value_int(request, PR_T_OBJID, 0);
    // The field name is resolved on the transaction's own screen, which need not be the current
    // one.
    ScreenRecord* screen = view->transaction != nullptr ? view->transaction->screen : nullptr;
    const int number = tm_fldno(source.c_str(), screen);
    return pr_value_int(request, PR_T_OBJID, number > 0 ? widget_id(scr_field_of(screen, number)) : 0);
}

// Works in two steps. The first switch needs only the table-view object and so answers outside a
// transaction too; everything after it needs the view's record.
int view_inquiry(int code, PropRequest* request, TmTableView* view, ScreenTableView* object) {
    switch (code) {
        case Q_NUM_COLUMNS: return pr_value_int(request, PR_T_INT, tm_prop_count_tv(object, 35));
        case Q_NUM_SORTS: return pr_value_int(request, PR_T_INT, tm_prop_count_tv(object, 146));
        case Q_NUM_FIELDS: {
            int n = 0;
            // Counts the object's members directly, because view_list would need a record.
            for (FieldRecord* w = tm_tv_first_member(object); w != nullptr; w = tm_tv_next_member(w)) ++n;
            return pr_value_int(request, PR_T_INT, n);
        }
        // Fills the same slot by the same rule as cached_item, but from the object, so that fields
        // can be listed without a transaction.
        case Q_FIELD: {
            ObjectId id = 0;
            CacheSlot& slot = slot_for(Q_FIELD);
            // Item 1 after item 3 starts a new pass and rebuilds the list; item 4 after item 3
            // reuses it.
            if (slot.object != object || request->index <= slot.last_item) {
                slot.object = object;
                slot.list.clear();
                for (FieldRecord* w = tm_tv_first_member(object); w != nullptr; w = tm_tv_next_member(w))
                    slot.list.push_back(widget_id(w));
            }
            slot.last_item = request->index;
            if (request->index < 1 || request->index > static_cast<int>(slot.list.size())) return PR_E_PROP_ITEM;
            id = slot.list[static_cast<size_t>(request->index - 1)];
            return pr_value_int(request, PR_T_OBJID, id);
        }
        default: break;
    }
    // No transaction has made a record for this view, so there is no tree to ask about.
    if (view == nullptr) return PR_E_ERROR;
    switch (code) {
        case Q_SV: return pr_value_int(request, PR_T_OBJID, view_id(view->server_view));
        case Q_PARENT: return pr_value_int(request, PR_T_OBJID, view_id(view->parent));
        case Q_PARENT_LINK: return pr_value_int(request, PR_T_OBJID, widget_id(view->link));
        case Q_SOURCE_OCC: return pr_value_int(request, PR_T_INT, view->parenting_occ);
        case Q_NUM_CHILDREN:
        case Q_NUM_SVS_BELOW:
        case Q_NUM_TVS:
        case Q_NUM_TVS_BELOW:
        case Q_NUM_SV_FIELDS:
        case Q_NUM_FIELDS_BELOW: return pr_value_int(request, PR_T_INT, count_of(code, view));
        case Q_CHILD:
        case Q_SV_BELOW:
        case Q_TV:
        case Q_TV_BELOW:
        case Q_SV_FIELD:
        case Q_FIELD_BELOW: return list_inquiry(code, request, view);
        case Q_NUM_KEY_COLUMNS:
        case Q_KEY_FIELD:
        case Q_KEY_CONSTANT: return key_inquiry(code, request, view);
        case Q_BI_STATUS: {
            // sm_bi_compare takes no arguments: the view and occurrence to compare reach it
            // through the current transaction, which the scope switches to this view's.
            WalkScope scope(view);
            view->occ = request->index;
            const int state = sm_bi_compare();
            return state < 0 ? PR_E_ERROR : pr_value_int(request, PR_T_INT, state);
        }
        default: return PR_E_PROP;
    }
}

// The target was matched against kInquiries by vocab_get, so each branch sees only the codes
// listed there for its kind.
int inquiry_get(int code, unsigned target, PropRequest* request) {
    if ((request->flags & PR_F_SET_MODE) != 0) return PR_E_NO_SET;
    switch (target) {
        case kScreen: return pr_value_str(request, to_temp(default_tran(static_cast<ScreenRecord*>(request->object)).c_str()));
        case kApp: {
            TmTableView* root = root_view();
            if (root == nullptr) return PR_E_ERROR;
            // Application inquiries are answered as if they were asked of the current
            // transaction's root view.
            return view_inquiry(code, request, root, root->object);
        }
        case kView: {
            auto* object = static_cast<ScreenTableView*>(request->object);
            // The record may be null here; view_inquiry decides which inquiries can do without it.
            return view_inquiry(code, request, record_of(object), object);
        }
        case kLink: {
            auto* link = static_cast<FieldRecord*>(request->object);
            const int count = tm_prop_count_link(link, 125);
            if (code == Q_NUM_RELATIONS) return pr_value_int(request, PR_T_INT, count);
            // Item n: a part of relation n, read as the generator reads it.
            const int part = code == Q_REL_PARENT ? 0 : code == Q_REL_OP ? 1 : 2;
            std::string text;
            if (!gen_relation_part(link, request->index, part, &text)) return PR_E_PROP_ITEM;
            // The parent and child parts are returned as text; only the operator is turned into a
            // number.
            if (code != Q_REL_OP) return pr_value_str(request, to_temp(text.c_str()));
            // Only the first letter counts, in either case: j gives 1 and l gives 2. An empty text
            // becomes a blank and fails the test below.
            const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(text.empty() ? ' ' : text[0])));
            if (kind != 'j' && kind != 'l') return PR_E_ERROR;
            return pr_value_int(request, PR_T_INT, kind == 'j' ? 1 : 2);
        }
        case kField: {
            auto* widget = static_cast<FieldRecord*>(request->object);
            TmTableView* view = record_of(view_of_widget(widget));
            // Comes before the null test, because the table view of a widget is known from its
            // membership alone, without a transaction.
            if (code == Q_TV) return pr_value_int(request, PR_T_OBJID, id_of(OBJ_KIND_TABLE_VIEW, view_of_widget(widget)));
            if (view == nullptr) return PR_E_ERROR;
            if (code == Q_SV) return pr_value_int(request, PR_T_OBJID, view_id(view->server_view));
            if (code == Q_NUM_DEL_IMAGES) return pr_value_int(request, PR_T_INT, view->deleted_count);
            // Keeps the widget's view and transaction current while bi_lookup runs.
            WalkScope scope(view);
            bool found = false, belongs = false;
            // Deleted images are asked for with negative numbers, so item 2 becomes -2. For a
            // before-image the occurrence is request->item, raised to at least 1.
            const int occurrence = code == Q_DI_STRING ? -request->index : std::max(request->item, 1);
            const std::string text = bi_lookup(tm_member_name(widget).c_str(), occurrence, view->name.c_str(), &found, &belongs);
            // A missing deleted image means that the item is past the last one; a missing
            // before-image is not an error, and its text is returned as it is.
            if (code == Q_DI_STRING && !found) return PR_E_PROP_ITEM;
            return pr_value_str(request, to_temp(text.c_str()));
        }
        default: return PR_E_PROP;
    }
}

// Passing -1 makes the setter report its value without changing it.
int setting_get(const Setting& s, PropRequest* request) { return pr_value_int(request, PR_T_INT, s.setter(-1)); }

int setting_set(const Setting& s, PropRequest* request) {
    const int value = request->int_value;
    // Also stops negative values, which the setters would take as a request to read.
    if (value < s.minimum) return PR_E_PROP_VAL;
    // The setter returns the value in force, so any other result means that the new value was not
    // taken.
    return s.setter(value) == value ? 0 : PR_E_ERROR;
}

// Tries inquiries, then stored properties, then, on the application alone, the settings. Code 197
// thus reads the stored text of a table view but the program-wide setting of the application.
int vocab_get(PropRequest* request) {
    const int code = request->property - kBase;
    const unsigned target = target_of(request->kind, request->object);
    if (find_code(kInquiries, code, target) != nullptr) return inquiry_get(code, target, request);
    if (const Stored* p = find_code(kStored, code, target)) return stored_get(*p, target, request);
    if (target == kApp)
        if (const Setting* s = find_setting(code)) return setting_get(*s, request);
    return PR_E_PROP;
}

int vocab_set(PropRequest* request) {
    const int code = request->property - kBase;
    const unsigned target = target_of(request->kind, request->object);
    // Inquiries exist but cannot be set, hence PR_E_NO_SET; PR_E_PROP is kept for codes the object
    // does not have.
    if (find_code(kInquiries, code, target) != nullptr) return PR_E_NO_SET;
    if (const Stored* p = find_code(kStored, code, target)) return stored_set(*p, target, request);
    if (target == kApp)
        if (const Setting* s = find_setting(code)) return setting_set(*s, request);
    return PR_E_PROP;
}

// Every property id of the vocabulary, sorted by name (tm/tmnames.h).
constexpr auto& kNames = tm_prop_names;

// One row per name, shared by every kind's entry; the dispatchers sort out
// which apply.
constexpr PropRow make_row(int id) { return {id, id - kBase, 0, nullptr, nullptr}; }
// Builds the row array at compile time, one row per name in the order of the names, and adds a
// zero row to end it.
template <size_t... I>
constexpr std::array<PropRow, sizeof...(I) + 1> rows_of(std::index_sequence<I...>) {
    return {make_row(kNames[I].id)..., PropRow{0, 0, 0, nullptr, nullptr}};
}
// Leaves out the last entry of the name table, since rows_of adds an end row of its own.
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0] - 1;
constexpr auto kRows = rows_of(std::make_index_sequence<kNameCount>{});

// All four kinds share the same rows and handlers, so a name that does not apply to a kind is
// refused by the handlers, not by the table. The zero row ends the list.
constexpr PropHandlerTable kTables[] = {
    {OBJ_KIND_SCREEN, kRows.data(), 2, vocab_get, vocab_set},
    {OBJ_KIND_TABLE_VIEW, kRows.data(), 2, vocab_get, vocab_set},
    {OBJ_KIND_WIDGET, kRows.data(), 2, vocab_get, vocab_set},
    {OBJ_KIND_APPLICATION, kRows.data(), 2, vocab_get, vocab_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// The hook that was installed before this one, or null. Questions about properties outside the
// vocabulary are passed on to it.
PropMaxItemsHook g_next_max_items = nullptr;

// The most items a property of the vocabulary can have.
int max_items(int registry, ObjectId object, int property) {
    const int code = property - kBase;
    bool known = false;
    // Membership is decided by the list of names and not by an id range, so ids between the
    // vocabulary's own still go to the next hook.
    for (size_t i = 0; i < kNameCount; ++i) known = known || kNames[i].id == property;
    if (!known) return g_next_max_items != nullptr ? g_next_max_items(registry, object, property) : -1;
    ObjIdNode* node = pr_id_find(registry, object);
    const bool on_view = node != nullptr && node->kind == OBJ_KIND_TABLE_VIEW;
    // A table view can have many children and its server view many members, but a link has one
    // child and a widget one table view.
    if (code == Q_CHILD || code == Q_TV) return on_view ? kUnlimited : 1;
    // Bounded by the view's occurrences, since the item number of this inquiry is an occurrence.
    if (code == Q_BI_STATUS) return on_view ? bi_occurrence_count(static_cast<ScreenTableView*>(node->object), 4) : 1;
    static constexpr int kUnlimitedCodes[] = {Q_FIELD, Q_KEY_FIELD, Q_KEY_CONSTANT, Q_SV_BELOW, Q_TV_BELOW,
                                              Q_SV_FIELD, Q_FIELD_BELOW, Q_DI_STRING};
    if (is_list(code) || std::find(std::begin(kUnlimitedCodes), std::end(kUnlimitedCodes), code) != std::end(kUnlimitedCodes))
        return kUnlimited;
    return 1;
}

PropNumItemsHook g_next_num_items = nullptr;

// The present number of items of a property of the vocabulary: its
// companion count property. child and tv of a widget have no count.
int num_items(int registry, ObjectId object, int property, int* count) {
    struct Companion {
        int code;
        int count_code;
    };
    // Pairs a list code with the code that counts it. The plain numbers are inquiry codes too: 268
    // is Q_NUM_RELATIONS, 269 Q_NUM_SORTS, 265 Q_SV_FIELD, 267 Q_FIELD_BELOW and 266 its count.
    static constexpr Companion kCompanions[] = {
        {35, Q_NUM_COLUMNS},          {Q_DI_STRING, Q_NUM_DEL_IMAGES}, {110, Q_NUM_KEY_COLUMNS},
        {Q_KEY_FIELD, Q_NUM_KEY_COLUMNS}, {Q_KEY_CONSTANT, Q_NUM_KEY_COLUMNS}, {125, 268},
        {Q_REL_PARENT, 268},          {Q_REL_OP, 268},                 {Q_REL_CHILD, 268},
        {146, 269},                   {Q_FIELD, Q_NUM_FIELDS},         {Q_CHILD, Q_NUM_CHILDREN},
        {Q_TV, Q_NUM_TVS},            {Q_SV_BELOW, Q_NUM_SVS_BELOW},   {Q_TV_BELOW, Q_NUM_TVS_BELOW},
        {265, Q_NUM_SV_FIELDS},       {267, 266},
    };
    const int code = property - kBase;
    const Companion* found = nullptr;
    for (const Companion& c : kCompanions) found = found != nullptr ? found : (c.code == code ? &c : nullptr);
    // A result of 0 means that no count was given, 1 that *count has been set.
    if (found == nullptr) return g_next_num_items != nullptr ? g_next_num_items(registry, object, property, count) : 0;
    ObjIdNode* node = pr_id_find(registry, object);
    // Only a table view can count these two; on any other object the count is answered as -1.
    if ((code == Q_CHILD || code == Q_TV) && (node == nullptr || node->kind != OBJ_KIND_TABLE_VIEW)) {
        *count = -1;
        return 1;
    }
    // Asks through the property interface, so the count obeys the same checks as a direct read:
    // for Q_FIELD, code 253, it reads id 1276. A failed read counts as 0 items.
    const int companion = pr_get_int(registry, object, 0, kBase + found->count_code, 0);
    *count = companion > 0 ? companion : 0;
    return 1;
}

// ---- The C interface ----------------------------------------------------------------------

ExtRecord** ext_of_id(ObjectId id) {
    // An id that leads to no object gives null, which the getters below turn into an empty text
    // and the setters into -1.
    void* object = pr_id_object(0, id);
    return object != nullptr ? ext_of(object) : nullptr;
}

// The object of a name: the current screen, a table view, a link or a field.
ExtRecord** ext_of_name(const char* name) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return nullptr;
    // An empty or null name means the current screen itself.
    if (name == nullptr || *name == '\0') return &screen->header.ext;
    // The order decides when names coincide: a table view hides a link, and a link hides a field.
    if (ScreenTableView* view = tm_tv_object(name, screen)) return &view->header.ext;
    if (FieldRecord* link = tm_link_find(name)) return &link->header.ext;
    const int number = tm_fldno(name, screen);
    FieldRecord* field = number > 0 ? scr_field_of(screen, number) : nullptr;
    return field != nullptr ? &field->header.ext : nullptr;
}

// Codes whose change check needs the object.
bool needs_object(int code) {
    // The name and id setters work on an extension chain alone and cannot run change_allowed, so
    // set_on refuses each code for which that check would have to look at the object.
    return is_structural(code) || code == 5 || code == 120 || code == 43 || code == 47 || code == 90 ||
           code == 223 || code == 224;
}

// Stores the text as given, without the translation and value check of stored_set, so a flag has
// to be passed as "Y" or "N".
int set_on(ExtRecord** ext, int code, int item, const char* text) {
    if (ext == nullptr || needs_object(code)) return -1;
    return tm_prop_list_set(ext, code, item, text, 2) < 0 ? -1 : 0;
}

}  // namespace

int tm_vocabulary_register() {
    // A static initialiser, so the table is registered on the first call only and later calls
    // return the remembered result.
    static const int registered = pr_table_register(kBase, kNames, kTables);
    // Must run once only: installing the hooks again could return max_items and num_items as their
    // own predecessors, and an unknown property would then recurse without end.
    static const bool hooked = [] {
        g_next_max_items = pr_hook_max_items_set(max_items);
        g_next_num_items = pr_hook_num_items_set(num_items);
        return true;
    }();
    (void)hooked;
    return registered < 0 ? -1 : 0;
}

// Called by views_free while the view still exists. Without it, a list of the old tree could
// answer for the object, or for a new object at the same address, after the view is gone.
void tm_prop_cache_drop(TmTableView* view) {
    if (view == nullptr) return;
    for (CacheSlot& slot : g_cache)
        if (slot.object == view->object) slot = CacheSlot{};
}

// Returns the stored text itself, a flag as "Y" and not as 1, and does not check whether a count
// setting is in force. Items start at 0 here, not at 1 as in the property interface. Anything
// missing gives an empty text in a rotating buffer.
char* sm_tm_prop_get_m(ObjectId object, int code, int item) {
    ExtRecord** ext = ext_of_id(object);
    return to_temp(ext != nullptr ? tm_prop_list_get(*ext, code, item) : nullptr);
}
char* sm_tm_prop_get(ObjectId object, int code) { return sm_tm_prop_get_m(object, code, 0); }
// As above, but the object is looked up by name on the current screen; without a current screen
// the result is empty.
char* sm_n_tm_prop_get_m(const char* name, int code, int item) {
    ExtRecord** ext = ext_of_name(name);
    return to_temp(ext != nullptr ? tm_prop_list_get(*ext, code, item) : nullptr);
}
char* sm_n_tm_prop_get(const char* name, int code) { return sm_n_tm_prop_get_m(name, code, 0); }

// Returns 0, or -1 for an unknown object, a code that set_on refuses or a failed store. Items
// start at 0, as in the getters.
int sm_tm_prop_set_m(ObjectId object, int code, int item, const char* text) {
    return set_on(ext_of_id(object), code, item, text);
}
int sm_tm_prop_set(ObjectId object, int code, const char* text) { return sm_tm_prop_set_m(object, code, 0, text); }
// The name is resolved by ext_of_name, so an empty one sets the property on the current screen.
int sm_n_tm_prop_set_m(const char* name, int code, int item, const char* text) {
    return set_on(ext_of_name(name), code, item, text);
}
int sm_n_tm_prop_set(const char* name, int code, const char* text) { return sm_n_tm_prop_set_m(name, code, 0, text); }
