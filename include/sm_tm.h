/* The transaction manager for applications: transaction commands on the
 * current screen, the state of the current transaction and table view, event
 * delivery to hook functions and transaction models, errors and the error log.
 *
 * A transaction is started on a screen with sm_tm_command("START name") and
 * driven with further commands ("SELECT", "SAVE", "CLOSE", ...). Each command
 * walks the transaction's table views and delivers events to the chain of a
 * view's hook function, its transaction model and the common model; those
 * handlers read and change the transaction through the inquire codes.
 *
 * Functions return 0 or a negative TM error code unless said otherwise. Texts
 * handed out live in the runtime's rotating temporary buffers (valid until ten
 * further uses) unless said otherwise. One thread. */
#ifndef SM_TM_H
#define SM_TM_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Commands and events ---- */

/* Event codes: each command's code is the event it delivers; code + 1 and
 * code + 2 are its PRE_ and POST_ events where it has them. */
enum {
    TM_SELECT = 1, TM_PRE_SELECT = 2, TM_POST_SELECT = 3,
    TM_VIEW = 4, TM_PRE_VIEW = 5, TM_POST_VIEW = 6,
    TM_SAVE = 7, TM_PRE_SAVE = 8, TM_POST_SAVE = 9,
    TM_CLOSE = 10, TM_PRE_CLOSE = 11, TM_POST_CLOSE = 12,
    TM_NEW = 13, TM_PRE_NEW = 14, TM_POST_NEW = 15,
    TM_COPY = 16, TM_PRE_COPY = 17, TM_POST_COPY = 18,
    TM_CLEAR = 19, TM_PRE_CLEAR = 20, TM_POST_CLEAR = 21,
    TM_QUERY = 22, TM_DISCARD = 23, TM_FETCH = 24, TM_SAVE_ENDING = 25,
    TM_DELETE = 26, TM_UPDATE = 27, TM_INSERT = 28,
    TM_START = 29, TM_CHANGE = 30, TM_FINISH = 31, TM_REFRESH = 32,
    TM_CONTINUE = 33, TM_FORCE_CLOSE = 34,
    TM_VAL_LINK = 35, TM_PRE_VAL_LINK = 36, TM_POST_VAL_LINK = 37,
    TM_COPY_FOR_UPDATE = 38, TM_PRE_COPY_FOR_UPDATE = 39, TM_POST_COPY_FOR_UPDATE = 40,
    TM_COPY_FOR_VIEW = 41, TM_PRE_COPY_FOR_VIEW = 42, TM_POST_COPY_FOR_VIEW = 43,
    TM_CONTINUE_BOTTOM = 44, TM_CONTINUE_DOWN = 45, TM_CONTINUE_TOP = 46, TM_CONTINUE_UP = 47,
    TM_WALK_DELETE = 48, TM_WALK_INSERT = 49, TM_WALK_SELECT = 50, TM_WALK_UPDATE = 51,
    TM_RELEASE = 52, TM_PRE_RELEASE = 53, TM_POST_RELEASE = 54,
    TM_MAX_REQUEST = 54,
    TM_TEST_ERROR = 1000, TM_TEST_ONE_ROW = 1001, TM_TEST_SOME_ROWS = 1002,
    TM_NOTE_FAILURE = 1003, TM_NOTE_UNSUPPORTED = 1004,
    TM_GET_SEL_CURSOR = 1024, TM_GIVE_UP_SEL_CURSOR = 1025,
    TM_GET_SAVE_CURSOR = 1026, TM_GIVE_UP_SAVE_CURSOR = 1027,
    TM_DELETE_DECLARE = 1028, TM_INSERT_DECLARE = 1029, TM_UPDATE_DECLARE = 1030,
    TM_DELETE_EXEC = 1031, TM_INSERT_EXEC = 1032, TM_UPDATE_EXEC = 1033,
    TM_SEL_GEN = 1034, TM_SEL_CHECK = 1035, TM_VAL_GEN = 1036, TM_VAL_CHECK = 1037,
    TM_POST_SAVE1 = 1038, TM_POST_SAVE2 = 1039, TM_SAVE_CHECK = 1040,
    TM_SEL_BUILD_PERFORM = 1041, TM_VAL_BUILD_PERFORM = 1042,
    TM_PREPARE_CONTINUE = 1045, TM_SAVE_BEGIN = 1046, TM_SAVE_COMMIT = 1047,
    TM_SAVE_ROLLBACK = 1048, TM_SAVE_SET_MODE = 1049,
    TM_SET_SEL_COUNT_FLAG = 1050, TM_SEL_COUNT_CHECK = 1051, TM_CLEAR_SEL_COUNT_FLAG = 1052
};

/* Answers of hook functions and models. */
enum {
    TM_OK = 0,
    TM_FAILURE = -1,
    TM_PROCEED = -2,
    TM_CHECK = -3,
    TM_CHECK_ONE_ROW = -4,
    TM_CHECK_SOME_ROWS = -5,
    TM_UNSUPPORTED = -6
};

/* Scopes of a command naming a table view. */
enum {
    TM_TV_ONLY = 1, TM_TV_AND_BELOW = 2, TM_BELOW_TV = 3, TM_FETCH_SIMPLE = 4,
    TM_AT_OR_BELOW = 5, TM_FETCH_SPECIAL = 5, TM_VALIDATE_TV = 6, TM_SV_ONLY = 7
};

/* Modes of a transaction. */
enum {
    TM_INITIAL_MODE = 0, TM_NEW_MODE = 1, TM_VIEW_MODE = 2,
    TM_UPDATE_OLD_OCC_MODE = 3, TM_UPDATE_MODE = 4, TM_MAXIMUM_MODE = 4
};

/* Close actions (TM_VALUE after CLOSE, TM_QUERY_ACTION). */
enum { TM_NO_ACTION = 0, TM_DISCARD_ACTION = 1, TM_SAVE_ACTION = 2, TM_EXIT_ACTION = 3 };

/* Executes one command on the current screen's transaction: the command word,
 * then (for all but START and CHANGE) an optional table-view name and scope
 * word; START takes a transaction name and an optional root table view,
 * CHANGE a transaction name. 0 on success; -1 without a current screen; else
 * the transaction's TM_STATUS after the failure, or -1 when no transaction is
 * left. */
int sm_tm_command(const char* text);

/* Delivers an event for the current table view to its hook function, its
 * transaction model and the common model, then every event queued meanwhile.
 * Returns TM_STATUS. */
int sm_tm_trans_model(int event);
/* The model-event stack (31 slots). Push returns the event it overwrote (0
 * normally), -1 for event 0; pop returns the last event pushed, 0 when none. */
int sm_tm_push_model_event(int event);
int sm_tm_pop_model_event(void);
int sm_tm_clear_model_events(void);
/* The code of an event name (read like a command word), 0 for none. */
int sm_tm_event(const char* name);
/* The name of an event code, or the code in decimal. */
const char* sm_tm_event_name(int code);
/* 1 while statements go to an SQL-listing callback instead of the database. */
int dm_tm_listing_sql(void);
/* Every statement of the transaction manager and its models goes through
 * here to dm_dbms (or the listing callback). */
int sm_tm_dbms(const char* text);

/* ---- State ---- */

/* Inquire codes. */
enum {
    TM_TRAN_NAME = 1, TM_ROOT_NAME = 2, TM_BUFFER = 3, TM_USER_BUFFER = 4,
    TM_HOOK_IN_USE = 6, TM_VALUE = 7, TM_VALUE2 = 8, TM_USER_VALUE = 9, TM_STATUS = 10,
    TM_TV_NAME_CREATE = 11, TM_TV_NAME = 12, TM_SV_NAME_CREATE = 13, TM_SV_NAME = 14,
    TM_PARENT_NAME = 15, TM_OCC = 16, TM_OCC_COUNT = 17, TM_LINK = 18, TM_PARENT_OCC = 19,
    TM_PARENTING_OCC = 20, TM_TV_FIELD_NO = 21, TM_HOOK = 22, TM_CURRENT_OCC = 23,
    TM_TRANS_MODEL = 24, TM_CURRENT_MODE = 25, TM_CURRENT_REQUEST = 26,
    TM_PROPOSE_STATUS = 27, TM_SV_SELECT_CURSOR = 28, TM_SAVE_CURSOR = 29,
    TM_TRANS_MODEL_NAME = 30, TM_OCC_TYPE = 31, TM_FULL = 33, TM_MSG = 34,
    TM_PROPOSE_MSG = 35, TM_MSG_TEXT = 36, TM_PROPOSE_MSG_TEXT = 37, TM_EMSG_USED = 38,
    TM_COMMAND_PARM = 39, TM_PREVIOUS_EVENT = 40, TM_PREVIOUS_HOOK = 41,
    TM_PREVIOUS_HOOK_IN_USE = 42, TM_SV_SEL_REQUEST = 43, TM_CONTINUATION = 44,
    TM_QUERY_ACTION = 45, TM_SAVE_COUNT = 46, TM_SUPPRESS_MODE_CHANGE = 47,
    TM_SV_PARENT_NAME = 48, TM_SV_PARENT_OCC = 49, TM_CURRENT_COMMAND = 50,
    TM_COMMAND_ROOT = 51, TM_CANCEL_ON_DISCARD = 52, TM_XA_TRANSACTION_BEGUN = 53,
    TM_SV_SEL_COUNT = 54
};
/* Values of TM_HOOK_IN_USE and TM_PREVIOUS_HOOK_IN_USE. */
enum {
    TM_NOTHING_IN_USE = 0, TM_MODEL_IN_USE = 1, TM_UHOOK_IN_USE = 2,
    TM_MODEL_PREV_IN_USE = 4, TM_UHOOK_PREV_IN_USE = 8,
    TM_COMMON_IN_USE = 16, TM_COMMON_PREV_IN_USE = 64
};
enum { TM_XA_NOT_BEGUN = 0, TM_XA_BEGUN = 1 };

/* An integer attribute; 0 without a transaction, -1 for a code that has none. */
int sm_tm_inquire(int code);
/* Sets an integer attribute: 0; -2 without a transaction or when the value
 * does not read back; -1 for a code that cannot be set. */
int sm_tm_iset(int code, int value);
/* A text attribute, empty when there is none. */
const char* sm_tm_pinquire(int code);
/* Sets a text attribute (a copy is kept): as sm_tm_iset, -1 for a null text. */
int sm_tm_pset(int code, const char* text);
/* Copies a text attribute with its terminator into buffer (which holds
 * max_length + 1 characters; a negative max_length does not limit): 0; -1
 * when it is longer; -6 without a transaction; -10 for a null buffer; -19 for
 * a code that is no text attribute. */
int sm_tm_pcopy(int code, char* buffer, int max_length);
/* 0 when continuing a select in the fetch direction is allowed, else -1 (and
 * with report set the command's status and message say so). */
int sm_tm_continuation_validity(int report);

/* Process-wide switches. */
int sm_tm_clear_no_select(int on);         /* returns the previous value */
int dm_set_tm_clear_fast(int value);       /* 0, 1 or 9999; returns the new value */
int sm_tm_synchronization(int on);         /* returns the new value */
int sm_tm_update_pkey(void);
int sm_tm_old_bi_context(int on);          /* returns the previous value */
int dm_set_tm_protect_elements(int on);    /* returns the new value */
int dm_enable_styles(void);                /* return the previous value */
int dm_disable_styles(void);
/* Sets the default transaction model name (at most 31 characters kept);
 * returns the previous one. */
const char* sm_tm_default_model(const char* name);

/* Sets the mode of the current transaction (0..4). 0, -6 without a
 * transaction, -7 for a mode out of range. */
int sm_tm_set_mode(int mode);
int sm_tm_set_mode_defer(int mode);
/* Frees every table view of the current transaction, closing the select
 * cursors they declared. */
int sm_tm_rm_tvlist(void);
/* Clears the arrays of the current table view: -1 together with the arrays
 * synchronised with them, 0 each alone, above 0 each alone without tracking
 * the change. 0 or -1. */
int sm_tm_clear(int how);

/* ---- Errors and the error log ---- */

/* Severity classes. */
enum { TM_WARNING = 200, TM_ERROR = 300, TM_EMSG = 400 };
/* TM error codes. */
enum {
    DM_TM_ERR_GENERAL = -1, DM_TM_ERR_DBI = -2, DM_TM_ERR_MALLOC = -3, DM_TM_ERR_CMD = -4,
    DM_TM_ERR_IN_PROGRESS = -5, DM_TM_ERR_NO_TRANSACTION = -6, DM_TM_ERR_MODE = -7,
    DM_TM_ERR_GEN_SQL = -8, DM_TM_ERR_EXEC_SQL = -9, DM_TM_ERR_ARGS = -10,
    DM_TM_ERR_MODALITY = -11, DM_TM_ERR_NO_CHILD = -12, DM_TM_ERR_NO_PARENT = -13,
    DM_TM_ERR_MAX_DEPTH = -14, DM_TM_ERR_COL_NOT_FOUND = -15, DM_TM_ERR_TV_INVALID = -16,
    DM_TM_ERR_TBLNAME = -17, DM_TM_ERR_PRIMARY_KEY = -18, DM_TM_ERR_BAD_MEMBER = -19,
    DM_TM_ERR_INCOMPLETE_KEY = -20, DM_TM_ERR_ONE_ROW = -21, DM_TM_ERR_SOME_ROWS = -22,
    DM_TM_ERR_WRONG_FORM = -23, DM_TM_ERR_VC_FIELD = -24, DM_TM_ERR_VC_DATE = -25,
    DM_TM_ERR_VC_TYPE = -26, DM_TM_ERR_OUTER_JOIN_TYPE = -27
};
/* Message numbers of the transaction manager. */
enum {
    DM_MAX_DEPTH = 53277, DM_NO_PARENT = 53278, DM_NO_CHILD = 53279, DM_MODALITY_NOT_FOUND = 53280,
    /* The count query's warning: the text (taking the count as %d) and the title. */
    DM_THRESHOLD_EXCEEDED_MSG = 53281, DM_THRESHOLD_EXCEEDED_TITLE = 53282,
    DM_TM_ALREADY = 53376, DM_TM_IN_PROGRESS = 53377, DM_TM_CLOSE_ERROR = 53378,
    DM_TM_BAD_MODE = 53379, DM_TM_BAD_CLOSE_ACTION = 53380, DM_TM_INTERNAL = 53381,
    DM_TM_MODEL_INTERNAL = 53382, DM_TM_NO_ROOT = 53383, DM_TM_NO_TRANSACTION = 53384,
    DM_TM_INITIAL_MODE = 53385, DM_TM_PARENT_NAME = 53386, DM_TM_BAD_MEMBER = 53387,
    DM_TM_FLD_NAM_LEN = 53388, DM_TM_NO_PARENT = 53389, DM_TM_BAD_REQUEST = 53390,
    DM_TM_CANNOT_GEN_SQL = 53391, DM_TM_CANNOT_EXEC_SQL = 53392, DM_TM_DBI_ERROR = 53393,
    DM_TM_DISCARD_ALL = 53394, DM_TM_DISCARD_LATEST = 53395, DM_TM_CALL_ERROR = 53396,
    DM_TM_CALL_TYPE = 53397, DM_TM_HOOK_MODEL = 53398, DM_TM_ROOT_NAME = 53399,
    DM_TM_TV_INVALID = 53400, DM_TM_COL_NOT_FOUND = 53401, DM_TM_BAD_LINK = 53402,
    DM_TM_HOOK_MODEL_ERROR = 53403, DM_TM_ONE_ROW = 53404, DM_TM_SOME_ROWS = 53405,
    DM_TM_GENERAL = 53406, DM_TM_NO_HOOK = 53407, DM_TM_NOSET = 53408, DM_TM_TBLNAME = 53409,
    DM_TM_PRIMARY_KEY = 53410, DM_TM_INCOMPLETE_KEY = 53411, DM_TM_CMD_MODE = 53412,
    DM_TM_NO_SUCH_CMD = 53413, DM_TM_NO_SUCH_SCOPE = 53414, DM_TM_NO_SUCH_TV = 53415,
    DM_TM_EVENT_LOOP = 53416, DM_TM_UNSUPPORTED = 53417, DM_TM_NO_MODEL = 53418,
    DM_TM_SYNCH_SV = 53419, DM_TM_WRONG_FORM = 53420, DM_TM_VC_FIELD = 53421,
    DM_TM_VC_DATE = 53422, DM_TM_VC_TYPE = 53423, DM_TM_BAD_CONTINUE = 53424,
    DM_TM_OJ_UNSUPPORTED = 53425, DM_TM_OJ_ILLEGAL = 53426, DM_TM_CALL_TYPE2 = 53427,
    DM_TM_INVOKED_MSG = 53428, DM_TM_INVOKE_ERROR = 53429
};
/* Controls of sm_tm_errorlog. */
enum { TM_ERR_KEEP = 1, TM_ERR_SUPPRESS = 2, TM_ERR_FILE = 3, TM_ERR_NEW_COMMAND = 4 };
/* Operations of the debugger hook. */
enum { TM_DBG_ENTER = 1, TM_DBG_ERROR = 2, TM_DBG_EXIT = 3, TM_DBG_WARNING = 4 };

/* Reports a problem: class 400 shows the text at once; every report goes to
 * the debugger hook and, when a log file is named, to the error log. 0. */
int sm_tm_error(const char* caller, const char* text, const char* user_text, int severity);
/* Reports a message's text in class 300 (msg_error) or 400 (msg_emsg); 0 and
 * DM_TM_ALREADY do nothing. 0. */
int sm_tm_msg_error(const char* caller, int message);
int sm_tm_msg_emsg(const char* caller, int message);
/* Reports "text value" of a message in class 300. 0. */
int sm_tm_msg_count_error(const char* caller, int message, int value);
/* Records a failure of the current command (status -1, the message proposed
 * in class 300, shown in class 400). Returns TM_STATUS. */
int sm_tm_command_msgset(const char* caller, int code, int severity, const char* text);
int sm_tm_command_errset(const char* caller, int code);
int sm_tm_command_emsgset(const char* caller, int code);
/* Maps the results of the style and SQL-generation code to TM error codes. */
int sm_tm_modalities_check(int result);
int sm_tm_sqlgen_check(int result);
/* Controls the error log (TM_ERR_...). 0 or -1. */
int sm_tm_errorlog(int control, int value, const char* text);
/* The number the next log entry gets. */
int sm_tm_error_next(void);
/* Entry n of the log: severity (-1 when it cannot be read) and texts (null
 * when it cannot be read; valid until the next read). */
int sm_tm_error_severity(int n);
const char* sm_tm_error_caller(int n);
const char* sm_tm_error_text(int n);
const char* sm_tm_error_user_use(int n);

/* ---- TM properties ---- */

/* The TM property of an object (an ObjectId of sm_screen.h) by code (the
 * property id less 1024), item from 0: the stored text, empty when absent.
 * The _n_ forms find the object by name: the current screen for an empty
 * name, else a table view, a link or a field of that name. */
char* sm_tm_prop_get(int object, int code);
char* sm_tm_prop_get_m(int object, int code, int item);
char* sm_n_tm_prop_get(const char* name, int code);
char* sm_n_tm_prop_get_m(const char* name, int code, int item);
/* Stores a TM property (an empty text removes it): 0, or -1 when it is not
 * stored or the code is one whose change depends on the object's use. */
int sm_tm_prop_set(int object, int code, const char* text);
int sm_tm_prop_set_m(int object, int code, int item, const char* text);
int sm_n_tm_prop_set(const char* name, int code, const char* text);
int sm_n_tm_prop_set_m(const char* name, int code, int item, const char* text);

/* ---- Before images ---- */

/* Comparison states of an occurrence (sm_bi_compare). */
enum { BI_NO_CHANGE = 0, BI_CHANGED = 1, BI_NEW = 2, BI_DELETED = 3, BI_KEY_CHANGE = 4, BI_KEY_EMPTY = 5 };

/* Before images of the current table view (TM_TV_NAME): made anew after a
 * fetch (initialize), kept for the saved rows after a save in update mode
 * (reinitialize), added for the rows fetched into TM_OCC .. TM_OCC +
 * TM_OCC_COUNT - 1 (copy). 0; -1 without a current table view; a TM error
 * code when the column lists cannot be built. */
int sm_bi_initialize(void);
int sm_bi_reinitialize(void);
int sm_bi_copy(void);
/* The state of occurrence TM_OCC (negative: deleted row -TM_OCC): 0 none,
 * 1 changed, 2 new, 3 deleted, 4 key changed, 5 key emptied; -1 without a
 * current table view. */
int sm_bi_compare(void);
/* The before image named by "@bi(reference)[n]", or null. */
char* sm_bi_getval(const char* text);
/* The before image of a field at an occurrence (negative: of a deleted row),
 * in a table view (null: the field's own or the current one): the before
 * image, else the field's current text (occurrence 1 or more), else null;
 * the empty text for a field outside the view. */
char* sm_i_get_tv_bi_data(const char* name, int occurrence, const char* table_view);
char* sm_o_get_tv_bi_data(int field_number, int occurrence, const char* table_view);
char* sm_i_get_bi_data(const char* name, int occurrence);
char* sm_o_get_bi_data(int field_number, int occurrence);
/* SAVE walks the changed occurrences newest first while on. Returns the
 * previous setting. */
int sm_tm_set_save_backward(int on);

/* ---- Start-up, screen transactions, export and import ---- */

/* The transaction manager's start-up, run once by the runtime's start-up
 * after the database interface has read its engine set-up: installs the TM's
 * function lists, hooks, styles and property vocabulary and switches on the
 * system menu's database and transaction entries. 0. */
int dm_dbi6_init(void);
/* Field function: on field entry (K_ENTRY in flags) sets TM_CURRENT_OCC of the
 * field's table view, and of every view of the same server view, to the
 * occurrence entered (1 for a word-wrapped field). 0. */
int dm_set_ptocc(int field_number, void* record, int occurrence, int flags);
/* The screen functions: K_ENTRY starts the screen's transaction, K_ENTRY with
 * K_EXPOSE makes it current again, K_EXIT finishes the transactions started
 * on the screen. 0; failures are reported. */
int sm_tm_scr_func(int context);

/* Export and import of transaction state. A writer writes count bytes; a
 * reader reads up to count bytes and returns how many it read. 0, or -1
 * without a writer or reader, without a transaction, for a view that is not
 * found or a stream that does not read as one. */
typedef void (*TmExportWriter)(void* context, const char* bytes, int count);
typedef int (*TmImportReader)(void* context, char* buffer, int count);
int sm_tm_export_data(void* context, TmExportWriter writer, int all);
int sm_tm_import_data(void* context, TmImportReader reader);
int sm_tm_export_screen_data(void* context, TmExportWriter writer, int all);
int sm_tm_import_screen_data(void* context, TmImportReader reader);
/* The same through the file "export.dat" in the current directory: 0, or -1
 * when the export or import fails as above (a failed export leaves the file
 * as it was), when a named view or server view is not found, and when the
 * file cannot be opened (or, writing, put in place). */
int sm_tm_export_data_fp(void);
int sm_tm_export_screen_data_fp(void);
int sm_tm_export_tv_data_fp(const char* view);
int sm_tm_export_sv_data_fp(const char* server_view);
int sm_tm_import_data_fp(void);
int sm_tm_import_screen_data_fp(void);
int sm_tm_import_tv_data_fp(const char* view);
int sm_tm_import_sv_data_fp(const char* server_view);
/* 1 when the widget with this object id was written by an export while the
 * application runs on the web, else 0. */
int sm_tm_ap_exported(int object);

#ifdef __cplusplus
}
#endif

#endif
