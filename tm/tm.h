// The transaction manager's own records and the functions its modules share.
//
// A transaction (TmTransaction) is a named tree of table views of one screen:
// one TmTableView per table-view object that a walk or a lookup reached,
// joined by link widgets (widgets of type 21) through their `parent` and
// `child` properties. Transactions live in one process-wide list; one of them
// or none is current, and every operation works on the current one and on its
// current table view.
//
// The modules:
//   tmprop.cpp     TM property values stored on screen objects; lookups of
//                  table views, members and links; the root of a screen
//   tmtran.cpp     transactions and table views, modes, fill states, freeing
//   tmstate.cpp    the inquire codes and the process-wide switches
//   tmerror.cpp    error reports, recording and the error log
//   tmevent.cpp    event delivery and the model-event stack
//   tmwalk.cpp     walk lists, the walkers and the command steps
//   tmcommand.cpp  sm_tm_command
//   tmstyles.cpp, tmstylefile.cpp  styles, modalities and the style file
//                  (tmstyles.h)
//
// One thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interaction/syncgroup.h"  // the join protocol: sync_join_add, sync_join_end
#include "sm_tm.h"
#include "sm_tmmodel.h"

struct ScreenRecord;
struct FieldRecord;
struct ScreenTableView;
struct ExtRecord;
struct SqlInfoRecord;

// ---- TM property codes (property id - 1024) -------------------------------------------

constexpr int DM_CHTABLE = 5;          // link: child view
constexpr int DM_COLUMN = 30;          // widget: column_name
constexpr int DM_DELPFIRST = 37;       // link: delete_order
constexpr int DM_HOOK_FN = 62;         // view: function
constexpr int DM_ININSERT = 70;        // widget: use_in_insert
constexpr int DM_INSELECT = 75;        // widget: use_in_select
constexpr int DM_INSPFIRST = 82;       // link: insert_order
constexpr int DM_INSEXPRESSION = 80;   // widget: insert_expression
constexpr int DM_INUPDATE = 85;        // widget: use_in_update
constexpr int DM_MODALITY = 104;       // widget: class
constexpr int DM_LTYPE = 95;           // link: type
constexpr int DM_JOIN_TYPE = 97;       // link: join_type
constexpr int DM_PKEY = 110;           // view: primary_key
constexpr int DM_PTABLE = 120;         // link: parent view
constexpr int DM_RELATIONS = 125;      // link: relations
constexpr int DM_ROOT = 135;           // screen: root
constexpr int DM_TBLNAME = 155;        // view: table
constexpr int DM_TRAN_MODEL = 157;     // screen, view: model
constexpr int DM_UPDATABLE = 165;      // view: updatable
constexpr int DM_UPDEXPRESSION = 170;  // widget: update_expression
constexpr int DM_UPDPFIRST = 172;      // link: update_order
constexpr int DM_INWHERE = 185;        // widget: use_in_where
constexpr int DM_SYNC = 200;           // widget: synchronization
constexpr int DM_INUPDWHERE = 205;     // widget: in_update_where
constexpr int DM_INDELWHERE = 210;     // widget: in_delete_where
constexpr int DM_VERCOL = 215;         // widget: version_column
constexpr int DM_FETCH_DIRECTIONS = 220;  // screen, view: fetch_directions
// Asked of a widget: "link" or "field". Asked of a table view: always absent.
constexpr int DM_WIDGET_KIND = 47;
constexpr int DM_TV_ABSENT = 43;

// The widget type of links.
constexpr int WT_TM_LINK = 21;
// The longest name a transaction, table view or model name keeps.
constexpr int TM_NAME_MAX = 31;
// The longest value text a TM property holds.
constexpr int TM_PROP_TEXT_MAX = 251;

// ---- Property storage and lookups (tmprop.cpp) ----------------------------------------

// Item `item` (from 0) of a code in an attribute list; null when absent.
const char* tm_prop_list_get(ExtRecord* head, int code, int item);
// The number of items of a code.
int tm_prop_list_count(ExtRecord* head, int code);
// Sets an item (mode 1 append, 2 set, 3 replace only). Mode 1 returns the
// item's index; the others 0. -1 for a refused or impossible change (an empty
// text to append, a missing item, a text longer than TM_PROP_TEXT_MAX, no
// memory).
int tm_prop_list_set(ExtRecord** chain, int code, int item, const char* text, int mode);

// The field number of a name on a screen (null: the current one): "#"
// followed by digits names that field number; 0 when none.
int tm_fldno(const char* name, ScreenRecord* screen);
// Values of widgets by field number or name (the current screen), of table
// views and of links; null when the object, code or item is absent.
const char* tm_prop_get_fldno(int field_number, int code, int item);
const char* tm_prop_get_name(const char* name, int code, int item);
const char* tm_prop_get_widget(FieldRecord* widget, int code, int item);
const char* tm_prop_get_tv(ScreenTableView* view, int code, int item);
const char* tm_prop_get_link(FieldRecord* link, int code, int item);
const char* tm_prop_get_screen(ScreenRecord* screen, int code, int item);
int tm_prop_count_tv(ScreenTableView* view, int code);
int tm_prop_count_link(FieldRecord* link, int code);
int tm_prop_set_fldno(int field_number, int code, int item, const char* text, int mode);
int tm_prop_set_name(const char* name, int code, int item, const char* text, int mode);

// Table views: by name on a screen (null: the current one), the first of a
// screen, members in order, names.
ScreenTableView* tm_tv_object(const char* name, ScreenRecord* screen);
ScreenTableView* tm_tv_object_first(ScreenRecord* screen);
FieldRecord* tm_tv_first_member(ScreenTableView* view);
FieldRecord* tm_tv_next_member(FieldRecord* member);
// A widget's name, or "#" and its field number when it has none.
std::string tm_member_name(FieldRecord* member);
// A table view's name ("" when it has none).
const char* tm_tv_object_name(ScreenTableView* view);
// Links of the current screen: by name, the first, the next after a link.
FieldRecord* tm_link_find(const char* name);
FieldRecord* tm_link_first();
FieldRecord* tm_link_next(FieldRecord* link);
// A link's name ("" when it has none).
const char* tm_link_name(FieldRecord* link);
// The member of a view whose column_name is the column (preferring one used
// in select), else null.
FieldRecord* tm_tv_column_widget(ScreenTableView* view, const char* column);
// True for a value that is "y" or "Y".
bool tm_is_yes(const char* value);
// The root table view of the current screen into *root: 0, or -1 when it has
// none.
int tm_screen_root(std::string* root);

// ---- Transactions and table views (tmtran.cpp) --------------------------------------------

struct TmTableView;

struct TmTransaction {
    TmTransaction* next = nullptr;
    std::string name;
    TmTableView* tv_list = nullptr;
    std::string save_cursor;
    std::string root_name;
    std::string model_name;
    int scope = 0;
    TmTableView* current_sv = nullptr;
    TmTableView* current_tv = nullptr;
    int hook_flags = 0;
    int query_action = 0;
    int status = 0;
    int value = 0;
    int value2 = 0;
    std::string buffer;
    int user_value = 0;
    std::string user_buffer;
    int mode = 5;
    int current_request = 0;
    int occ_type = 0;
    int flags = 0x01;
    int msg = 0;
    std::string msg_text;
    std::string command_parm;
    int previous_event = 0;
    ScreenRecord* screen = nullptr;
    int save_count = 0;
    int current_command = 0;
    std::string command_root;
};

// Whether a text is given and not empty.
inline bool tm_text_is_set(const char* text) { return text != nullptr && *text != '\0'; }

// Flags of TmTransaction::flags.
constexpr int TM_FLAG_FULL = 0x01;
constexpr int TM_FLAG_EMSG_USED = 0x02;
constexpr int TM_FLAG_SUPPRESS_MODE = 0x04;
constexpr int TM_FLAG_XA_BEGUN = 0x08;
constexpr int TM_FLAG_SV_SEL_COUNT = 0x10;

// Message numbers of a file or function not found, which an event's or a
// model's call may return.
constexpr int TM_MSG_NO_FILE = 32850;
constexpr int TM_MSG_NO_FUNC = 32913;

// One column entry of a table view's column lists (tmcols.cpp).
struct TmColumn {
    std::string column;
    int flags = 0;
    std::string value;              // field name, expression or constant
    bool has_value = false;         // false for pure WHERE entries
    TmTableView* source_view = nullptr;
    int value_kind = 0;             // flag 4 only: 0 same server view, 1 other view, 2 constant
    std::string value_copy;
    bool has_copy = false;
    std::string widget;
    int type_class = 256;           // 3 integer, 8 real, 256 other
};
// Flags of TmColumn::flags.
constexpr int TM_COL_FIELD = 0x01;
constexpr int TM_COL_EXPRESSION = 0x02;
constexpr int TM_COL_LINKED = 0x04;
constexpr int TM_COL_EXCLUDED = 0x08;
constexpr int TM_COL_VERSION = 0x20;
constexpr int TM_COL_UPDATE_WHERE = 0x40;
constexpr int TM_COL_DELETE_WHERE = 0x80;

// A run of occurrences that hold rows read from the database.
struct BiRange {
    int first;
    int last;
};
// One snapshot text of a change record, with the field it was taken of.
struct BiValue {
    std::string field;
    std::string text;
};
// States of a change record.
constexpr int BI_CHANGED_SINCE = -1;
constexpr int BI_SAME = 0;
constexpr int BI_UPDATE = 1;
constexpr int BI_INSERT = 2;
constexpr int BI_DELETE = 3;
constexpr int BI_KEY_CHANGED = 4;
constexpr int BI_KEY_EMPTIED = 5;
// A change record: an occurrence touched since the before images were made,
// with its key and select values as they were before the first change.
struct TmChange {
    int state = BI_CHANGED_SINCE;
    int occurrence = 0;             // the record's id for state 3
    std::vector<BiValue> key_values;
    std::vector<BiValue> select_values;
};

struct TmTableView {
    TmTableView* next = nullptr;
    std::string name;
    std::string select_cursor;
    std::string model_name;
    std::string hook_name;
    int occ = 0;
    int occ_count = 0;
    FieldRecord* link = nullptr;
    TmTableView* parent = nullptr;
    int parenting_occ = 0;
    ScreenTableView* object = nullptr;
    int fill_state = 1;
    int updatable = 0;
    int deleted_count = 0;
    TmTableView* server_view = nullptr;
    int link_kind = 0;
    int current_occ = 1;
    TmTransaction* transaction = nullptr;
    int sv_sel_request = 0;
    int saved_fill_state = -1;
    int (*model_fn)(int) = nullptr;
    int (*hook_fn)(int) = nullptr;
    // Column lists (tmcols.cpp).
    std::string table_name;
    std::vector<TmColumn> select_columns;
    std::vector<TmColumn> insert_columns;
    std::vector<TmColumn> update_columns;
    std::vector<TmColumn> where_columns;
    std::vector<TmColumn> key_columns;
    int column_flags = 0;
    // Before images and change records (tmbi.cpp), in order of creation.
    std::vector<BiRange> bi_ranges;
    std::vector<TmChange> change_list;
    // The SQL-info record of the generator (tmsql.h), or null.
    std::shared_ptr<SqlInfoRecord> sql_info;
};

// The current transaction, or null.
TmTransaction* tm_current();
void tm_set_current(TmTransaction* transaction);
// The current table view, or null.
TmTableView* tm_current_tv();
// The current transaction's view of that name, or null (no creation).
TmTableView* tm_tv_lookup(const char* name);
// The same, created when missing; null for an empty name or on failure.
TmTableView* get_tv(const char* name);
TmTransaction* sm_tm_get_transaction(const char* text);
TmTransaction* sm_tm_find_transaction(const char* name);
// 1 when some transaction belongs to the screen.
int tm_screen_in_use(ScreenRecord* screen);
// Frees the current transaction, optionally handing out its status, message
// and message text first; no transaction is current afterwards.
void tm_transaction_free_current(int* status, int* msg, std::string* msg_text);
// Frees every transaction without closing cursors (the state before start-up;
// for tests).
void tm_reset_all();
int sm_tm_get_model();
// Sets the current view's link, parent and link kind; returns the link.
FieldRecord* sm_tm_set_cur_link(FieldRecord* link);
// The fill state of the current view: -1 push, -2 pop, 0..2 set. 0 or -1.
int tm_fill_state(int code);
// The same for every member of the current view's server view (-1, -2), or
// before images of the fetched rows of each member (24): the rows that the
// current view's TM_OCC and TM_OCC_COUNT name.
int tm_sv_fill_state(int code);

// ---- State (tmstate.cpp) ------------------------------------------------------------------

// The core reader and writer of the inquire codes.
int sm_tm_curinfo_get(int code, std::string* text, int* value);
int sm_tm_curinfo_store(int code, const char* text, int value);
// Integer and text of an attribute by the cores (0 or "" when it fails).
int tm_get_int(int code);
std::string tm_get_text(int code);
void tm_set_int(int code, int value);
void tm_set_text(int code, const char* text);
// The switches as the rest of the transaction manager reads them.
int tm_switch_clear_no_select();
int tm_switch_fast_clear();
int tm_switch_synchronization();
int tm_switch_styles();
// The update-primary-key and apply-class-changes switches: 0 or 1 sets,
// another value only reads; the setting.
int tm_switch_update_pkey(int on);
int tm_switch_apply_class_changes(int on);
// Named integer values for transaction-model libraries: the value of a name
// (0 when absent); the setter stores a value under a name (the text is
// copied): 0, or -1 for a null name.
int tm_named_int_get(const char* name);
int tm_named_int_set(int value, const char* name);
// Resets the switches, the default model and the named values (the state
// before start-up).
void tm_state_reset();
const std::string& tm_default_model();

// ---- Errors (tmerror.cpp) -------------------------------------------------------------------

// The message text of a TM error code, or null.
const char* tm_error_text(int code);
// The text of a message number, "" when the message file lacks it.
std::string tm_msg_text(int message);
// Reports the text of a message number with a severity (no recording).
void tm_report(const char* caller, int message, int severity);
// Closes the error log and forgets its settings (the state before start-up).
void tm_errorlog_reset();

// The runtime's debugger hook (subsystem, operation, text, 0); null: no call.
using TmDebuggerHook = int (*)(int subsystem, int operation, const char* text, void* data);
extern TmDebuggerHook rt_debugger_hook;
constexpr int TM_DEBUG_SUBSYSTEM = 11;
// Whether a debugger listens: the hook above, or the one the application
// installed (sm_install kind IK_DEBUGGER).
bool tm_debugger_active();
// Tells both, when present, (TM_DEBUG_SUBSYSTEM, operation, text).
void tm_debugger_tell(int operation, const char* text);

// ---- Events (tmevent.cpp) -------------------------------------------------------------------

// The SQL-listing callback (operation 1 start, 2 statement, 3 end).
using TmListingCallback = int (*)(int operation, const char* text);
extern TmListingCallback tm_listing_callback;
// The command-word reader: leading blanks skipped, a word of letters, digits
// and underscores upper-cased (at most 31 characters kept), trailing blanks
// skipped. *rest points past it.
std::string tm_read_word(const char* text, const char** rest);

// ---- Walks and commands (tmwalk.cpp, tmcommand.cpp) -------------------------------------------

// Walk orders.
enum TmWalkOrder {
    TM_WALK_HEADS = 1,
    TM_WALK_TREE = 2,
    TM_WALK_MEMBERS = 3,
    TM_WALK_DELETE_ORDER = 4,
    TM_WALK_UPDATE_ORDER = 5,
    TM_WALK_INSERT_ORDER = 6
};
// The deepest nesting a walk list takes.
constexpr int TM_MAX_DEPTH = 80;

struct TmWalkEntry {
    std::string name;
    FieldRecord* link;
    int depth;
};
// Builds the walk list of an order from the current view and its link. 0 or
// a TM error code (recorded).
int do_traverse_init(std::vector<TmWalkEntry>* list, int order);

// A step run for each view of a do_general walk.
using TmStep = int (*)(int event, int order, int depth);
int do_request(int event, int order);
int do_general(int event, int order, TmStep step);
int do_images(int event, int order, int depth);
int do_close(int command);
int tm_save_sequence();
int fetcher(const char* name, int scope);
int do_continue(int event, int order, int depth);
// In update mode: before images of a view's rows start .. start + count - 1
// and the update styles (mode 4 on every occurrence, mode 3 on those rows).
// 0 or a TM error code.
int tm_fetched_images(TmTableView* view, int start, int count);
// The array collection of synchronisation: a null name resets it.
int sync_array(const char* name, int report);
// The synchronisation category of a member field of a view: 0 none, 1
// select, 2 insert, 3 update, 4 never, 5 always.
int tm_sync_category(TmTableView* view, FieldRecord* field);
// Clears the select columns of the current server view (occurrence, -1 all).
int tm_clear_select_columns(int occurrence);

// The command module's state that the steps share.
struct TmCommandState {
    bool in_progress = false;
    std::string named_tv;
    bool validate_on_server_link = false;
    bool rows_fetching = false;
    bool saving = false;
    bool first_sv = false;
    int command_rows = 0;
    bool select_start = false;
    int empty_select_depth = -1;
    int last_head_rows = 0;
    bool close_cancelled = false;
    int sync_command = 0;
    int sync_count = 0;
    bool sync_wrap_seen = false;
    bool sync_multi_seen = false;
    // The fields whose arrays CLEAR has cleared together with their
    // synchronised arrays since it reached the current server-view head.
    std::vector<FieldRecord*> group_cleared;
    std::string head_being_walked;
};
TmCommandState& tm_command_state();
// Resets the command state and the model-event stack (for tests).
void tm_command_reset();

// ---- Column lists (tmcols.cpp) -------------------------------------------------------------

// Builds the column lists of a view from its properties (the caller frees
// the old lists first). 0 or a TM error code, reported.
int rd_nonselect_info(TmTableView* view);
// Empties a view's column lists and column_flags.
void tm_columns_free(TmTableView* view);
// The current transaction's view whose object owns the field (a name, or #
// and a number, on the current screen); null when none.
TmTableView* field_table_view(const char* field);
// The type class of a field: 3 integer, 8 real, 256 any other.
int tm_type_class(int field_number);
// The version-column texts of a widget: 0, -24 no such widget, -26 neither
// integer nor real. The text stays until the next call.
int dm_vcv_initial(const char** text, const char* widget);
int dm_vcv_incremental(const char** text, const char* widget);

// ---- Before images and change tracking (tmbi.cpp) ------------------------------------------

// Named walks over the current view's changed occurrences: open gives the
// walk's name ("" without a view), next the next occurrence (0 at the end,
// -1 for an unknown name), close ends it.
std::string bi_delta_open();
int bi_delta_next(const std::string& name);
void bi_delta_close(const std::string& name);
// The current view's deleted_count, -1 without a view.
int bi_deleted_count();
// The VIEW step, the COPY step and the rebuild of the lists for view mode.
int bi_view_reset();
int bi_copy_init();
int bi_lists_rebuild();
// Bits of an occurrence of a view: 1 covered by before images, 2 empty in
// every widget, 4 compared as changed. Negative on failure.
int bi_occurrence_flags(const char* view_name, int occurrence);
void bi_change_list_clear(TmTableView* view);
// Occurrence counts of a view's object: 1 the highest occurrence with a
// before image (2 for a view not filled for update), 2 the most occurrences
// holding data among its widgets, 3 the highest occurrence compared as
// changed, 4 the most occurrences a widget can hold. -2 for another kind, -1
// without an object.
int bi_occurrence_count(ScreenTableView* object, int kind);
// The steps of the walks: the view-mode step, the COPY step, and the flags
// of the current server view's parent occurrence (bi_occurrence_flags).
int tm_bi_view_mode_step();
int tm_bi_copy_step();
int tm_bi_parent_change_flags();
// The before-image text of a field at an occurrence (negative: of deleted
// record -k) for a view (null: found as the lookup rules say). Sets *found
// false when there is none; *belongs false when the field is not the view's.
std::string bi_lookup(const char* field, int occurrence, const char* view_name, bool* found, bool* belongs);
// Change tracking.
int dm_fld_changed(int field_number, int occurrence, int own);
int dm_insdel(int count, int field_number, int first);
void tm_sort_renumber(FieldRecord* field, void* const* sorted, const void* first, int size, int direction,
                      int count);
// The view of a widget's table view in a transaction (null: any).
TmTableView* tm_tv_of_object(ScreenTableView* object, TmTransaction* transaction);
// Every transaction, in creation order.
TmTransaction* tm_transactions();

// True for a word-wrapped field of the current screen; its text at an
// occurrence (a word-wrapped field: its whole text), false when it cannot
// be read.
bool tm_field_is_wrap(int field_number);
bool tm_field_text(int field_number, int occurrence, std::string* out);

// ---- The request hook (tmrequest.cpp) ------------------------------------------------------

// The change-tracking switch (1 records field changes).
int& tm_tracking_switch();
// Installs (1) or removes (other values) the request hook, the before-image
// value hooks and the prototyped functions. 0.
int tm_request_install(int on);
int tm_request(int request, long value, long field, long occurrence, void* record);
// Set by a screen function that left the screen manager on another screen
// (the SQL-listing run): the hook then keeps that screen current instead of
// putting the old one back.
void tm_request_keep_screen();

// ---- Export and import (tmexport.cpp) --------------------------------------------------------

// A number as the export stream writes it: a header digit ((n - 1), plus 8
// for a negative value) and the n hexadecimal digits of the magnitude.
std::string tm_stream_number(long long value);
// ---- Start-up and screen transactions (tmstartup.cpp, tmscreen.cpp) ------------------------

// The template of the model service table that start-up hands to the
// database interface.
struct ModelServiceTable;
const ModelServiceTable* tm_model_services_template();
// The database interface's property reader: item `item` of the TM property
// `code` of a field; null for a null field or an absent item.
const char* tm_prop_reader(FieldRecord* field, int code, int item);
// The longest screen transaction name, with its terminator.
constexpr int TM_SCREEN_NAME_SIZE = 32;
// The screen transaction name of a screen: its window number, "_" and its
// name without directory, at most 31 characters, white space made "_".
// Fills and returns buffer (TM_SCREEN_NAME_SIZE characters).
char* tm_screen_transaction_name(ScreenRecord* screen, char* buffer, int size);
// 1 when a transaction of the buffer's name exists; otherwise, when one was
// started on the current screen, its name goes into the buffer and 1; else
// the buffer is emptied and 0.
int tm_screen_transaction_find(char* buffer);
// The system menu's Transaction menu is offered only where a transaction is
// open: active when the current screen has one, else inactive. Run when a
// screen comes to the top.
void tm_transaction_menu_follow();

// ---- The TM property vocabulary (tmvocab.cpp) -----------------------------------------------

// Registers the vocabulary and its item-count hook with the property
// interface (once). 0 or -1.
int tm_vocabulary_register();
// Forgets the item lists remembered for a view's object.
void tm_prop_cache_drop(TmTableView* view);

// ---- The common model and validation links (tmmodel.cpp, tmvalid.cpp) ----------------------

// The common model's state as at start-up (for tests).
void tm_common_model_reset();
// The fetch directions of a table-view object (null: of the current screen)
// read through the property interface; 0 when absent.
int tm_fetch_directions(ScreenTableView* view);
// True while the "validate_tv" select of a validation lookup runs.
bool tm_validation_lookup_running();

// The application's in_web property (166), which the close step and the
// switches read: 1 while the application is deployed to web browsers, where
// nobody can be asked (tmwalk.cpp).
int tm_app_in_web();

// ---- The runtime's debugger hook (tmcommand.cpp) ------------------------------------------

