// Engine driver libraries and transaction-model libraries named by the
// initialisation file, and the service tables handed to them.
//
// The "databases" section lists engines ("installed") and the engine to make
// current afterwards ("default"); each engine's "dbms <name>" section names its
// driver library ("driver"), the case rule of its names ("case"), its argument
// text ("args") and its transaction-model library ("model"). Libraries are
// loaded once at start-up (dm_dbi_init_2) and stay loaded until the process
// ends.
//
// A driver library exports dm_dll_set_globals, which receives the
// DriverServiceTable (the runtime functions the library may call) and answers 0
// to accept it, and dm_dllsup, its EngineSupportRoutine. The table is a native
// record: three 32-bit header words (276, 7, 82, the values the libraries
// check) and then one function pointer for each service, in a fixed order that
// is the binary interface between the runtime and its libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dbi/engine.h"

struct BlobBuffer;
struct CursorRecord;
struct ItemRef;
struct InstalledFunction;

// Header words of the service tables.
constexpr int32_t DBI_DRIVER_TABLE_SIZE = 276;
constexpr int32_t DBI_MODEL_TABLE_SIZE = 268;
constexpr int32_t DBI_TABLE_VERSION = 7;
constexpr int32_t DBI_TABLE_MAGIC = 82;

// Whether a service table handed to a driver library carries the header words
// this runtime writes: its size, version 7 and magic 82. A library refuses any
// other table.
template <typename Table>
bool dbi_table_header_ok(const Table* table, int32_t size) {
    return table != nullptr && table->size == size && table->version == DBI_TABLE_VERSION &&
           table->magic == DBI_TABLE_MAGIC;
}

// Messages of the library loader.
constexpr int SM_DLL_LOAD_ERR = 33068;
constexpr int SM_DLL_UNRESOLVED = 33069;
constexpr int SM_DLL_VERSION_ERR = 33070;
constexpr int SM_DLL_OPTION_ERR = 33071;
constexpr int DM_INIT_ERROR = 53276;

struct DriverServiceTable {
    int32_t size;       // 276
    int32_t version;    // 7
    int32_t magic;      // 82
    void (*stmt_support_set)(int code, int on);                              // 0
    int (*colon_value)(void* request, int type, const char* edit);          // 1
    char* (*scratch_area)();                                                 // 2
    int (*conn_undo_flag)();                                                 // 3
    char* (*scratch_buffer)();                                               // 4
    int (*scratch_buffer_size)();                                            // 5
    char* (*scratch_area_alt)();                                             // 6
    int (*scratch_area_alt_size)();                                          // 7
    EngineRecord* (*engine_find)(const char* name);                          // 8
    const char* (*no_chars)();                                               // 9
    void* (*settings_block)();                                               // 10
    const char* (*yes_chars)();                                              // 11
    int (*service_true)(int kind);                                           // 12
    int (*colon_text_value)(void* request);                                  // 13
    int (*cursor_release)(CursorRecord* cursor);                             // 14
    const char* (*alias_name)(const char* column_name, int column);          // 15
    char* (*pinquire)(int code);                                             // 16
    void (*engine_status_post)(int kind);                                    // 17
    int (*to_lower)(int c);                                                  // 18
    char* (*text_lower)(char* text);                                         // 19
    const char* (*skip_blanks)(const char* text);                            // 20
    int (*file_close)(std::FILE* stream);                                    // 21
    void (*mem_free)(void* block);                                           // 22
    int (*ref_ftype)(const ItemRef* ref, int* places);                       // 23
    char* (*fi_path)(const char* name);                                      // 24
    void* (*mem_alloc)(size_t size);                                         // 25
    void* (*mem_zalloc)(size_t size);                                        // 26
    int (*ref_is_null)(const ItemRef* ref);                                  // 27
    std::FILE* (*file_open)(const char* path, int mode_code);                // 28
    int (*file_seek)(std::FILE* stream, long offset, int whence);            // 29
    long (*file_tell)(std::FILE* stream);                                    // 30
    void* (*main_window_ref)();                                              // 31
    int (*parse_name_or_number)(const char** cursor, char* buffer, int base);  // 32
    double (*scan_double)(const char** cursor);                              // 33
    int (*token_lookup)(const char** cursor, const DbiKeyword* table, int rows);  // 34
    const char* (*word_read)(const char** cursor, int* length);              // 35
    InstalledFunction* (*install)(int kind, const InstalledFunction* records, int* count);  // 36
    InstalledFunction* (*ufn_lookup)(int kind, const char* name);            // 37
    int (*is_alpha)(int c);                                                  // 38
    void (*from_day_number)(long n);                                         // 39
    const char* (*msg_get)(int number);                                      // 40
    int (*strnicmp)(const char* a, const char* b, int n);                    // 41
    char* (*date_format)(const char* edit);                                  // 42
    int (*tp_request)(void* request);                                        // 43
    int (*next_word)(const char** cursor, char* buffer, int size);           // 44
    long (*strtol)(const char** cursor, int base);                           // 45
    char* (*strdup)(const char* text);                                       // 46
    char* (*tmpnam)();                                                       // 47
    int (*blob_event)(int event);                                            // 48
    int (*blob_buffer_alloc)(int occurrence);                                // 49
    void* (*blob_data)(int op, void* pointer);                               // 50
    int (*blob_length)(int op, int length);                                  // 51
    BlobTransfer* (*blob_current)();                                         // 52
    BlobBuffer* (*blob_current_buffer)();                                    // 53
    int (*blob_name)(int op, char* text);                                    // 54
    int (*blob_occurrence)(int op, int occurrence);                          // 55
    int (*xa_in_tran)();                                                     // 56
    int (*using_bind)(const char* list);                                     // 57
    void (*nop)();                                                           // 58
    void (*nop2)();                                                          // 59
    void (*sleep)(int milliseconds);                                         // 60
    int (*service_false)();                                                  // 61
    double (*strtod)(const char* text, char** end);                          // 62
    void* (*lib_load)(const char* path, void* handle_block);                 // 63
    void* (*lib_entry)(void* handle_block, const char* entry, const char* library);  // 64
    void (*lib_free)(void* handle_block);                                    // 65
};

// The number of service slots after the header.
constexpr int DBI_DRIVER_SLOTS = 66;
constexpr int DBI_MODEL_SLOTS = 64;
static_assert(sizeof(DriverServiceTable) ==
                  offsetof(DriverServiceTable, stmt_support_set) + DBI_DRIVER_SLOTS * sizeof(void (*)()),
              "the driver table is the header and one pointer per slot");

// The transaction-model library's table: the header words and 64 slots that
// the transaction manager's start-up copies in from its template
// (dbi_model_services_set). The slots follow the alphabetical order of the
// exported names; the unexported services keep their places (8, 15, 39, 40,
// 62, 63). What each function does and returns is stated where it is
// declared.
struct ModelServiceTable {
    int32_t size;       // 268
    int32_t version;    // 7
    int32_t magic;      // 82
    char* (*cursor_connection)(const char* cursor);                          // 0 dm_cursor_connection
    int (*cursor_consistent)(const char* cursor);                            // 1 dm_cursor_consistent
    char* (*cursor_engine)(const char* cursor);                              // 2 dm_cursor_engine
    int (*dbms)(const char* text);                                           // 3 dm_dbms
    int (*exec_sql)(int request, const char* cursor);                        // 4 dm_exec_sql
    int (*free_sql_info)(int request);                                       // 5 dm_free_sql_info
    int (*gen_sql_info)(int request, const char* cursor);                    // 6 dm_gen_sql_info
    int (*get_connection_option)(const char* connection, const char* option);  // 7
    CursorRecord* (*cursor_make_current)(const char* cursor);                // 8 dbi_cursor_make_current
    int (*get_driver_option)(const char* engine, const char* option);        // 9
    EngineRecord* (*engine_find)(const char* name);                          // 10 dbi_engine_find
    int (*is_cursor)(const char* cursor);                                    // 11 dm_is_cursor
    int (*val_relative)();                                                   // 12 dm_val_relative
    int (*bi_compare)();                                                     // 13 sm_bi_compare
    int (*bi_copy)();                                                        // 14 sm_bi_copy
    int (*bi_rebuild)();                                                     // 15 the column-list rebuild
    int (*bi_initialize)();                                                  // 16 sm_bi_initialize
    int (*bi_reinitialize)();                                                // 17 sm_bi_reinitialize
    void (*mem_free)(void* block);                                           // 18 sm_ffree
    void* (*mem_alloc)(size_t size);                                         // 19 sm_fmalloc
    void (*quiet_err)(int message, const char* text);                        // 20 sm_fquiet_err
    char* (*i_get_tv_bi_data)(const char* name, int occurrence, const char* view);  // 21
    InstalledFunction* (*install)(int kind, const InstalledFunction* records, int* count);  // 22 sm_install
    int (*zelcall)(const char* call);                                        // 23 sm_zelcall
    char* (*szelcall)(const char* call);                                     // 24 sm_szelcall
    double (*dzelcall)(const char* call);                                    // 25 sm_dzelcall
    InstalledFunction* (*ufn_lookup)(int kind, const char* name);            // 26
    int (*message_box)(const char* text, const char* title, int options, const char* driver_text);  // 27
    const char* (*msg_get)(int number);                                      // 28 sm_msg_get
    int (*n_getfield)(char* buffer, const char* name);                       // 29 sm_n_getfield
    int (*n_intval)(const char* name);                                       // 30 sm_n_intval
    int (*n_putfield)(const char* name, const char* text);                   // 31 sm_n_putfield
    int (*strnicmp)(const char* a, const char* b, int n);                    // 32 txt_strnicmp
    char* (*o_get_tv_bi_data)(int field_number, int occurrence, const char* view);  // 33
    int (*prop_get_int)(int32_t object, int property);                       // 34 sm_prop_get_int
    char* (*prop_get_str)(int32_t object, int property);                     // 35 sm_prop_get_str
    int (*tm_clear)(int how);                                                // 36 sm_tm_clear
    int (*tm_command_errset)(const char* caller, int code);                  // 37
    int (*tm_continuation_validity)(int report);                             // 38
    int (*tm_inquire_core)(int code, std::string* text, int* value);         // 39 sm_tm_curinfo_get
    int (*tm_set_core)(int code, const char* text, int value);               // 40 sm_tm_curinfo_store
    int (*tm_dbi_checker)(int event);                                        // 41
    int (*tm_failure_message)(int event, const char* location, const char* text);  // 42
    int (*tm_inquire)(int code);                                             // 43 sm_tm_inquire
    int (*tm_iset)(int code, int value);                                     // 44 sm_tm_iset
    int (*tm_msg_count_error)(const char* caller, int message, int value);   // 45
    int (*tm_msg_error)(const char* caller, int message);                    // 46
    int (*tm_msg_emsg)(const char* caller, int message);                     // 47
    int (*tm_old_bi_context)(int on);                                        // 48
    int (*tm_pcopy)(int code, char* buffer, int max_length);                 // 49 sm_tm_pcopy
    const char* (*tm_pinquire)(int code);                                    // 50 sm_tm_pinquire
    int (*tm_pset)(int code, const char* text);                              // 51 sm_tm_pset
    int (*tm_push_model_event)(int event);                                   // 52
    int (*tp_exec)(const char* text);                                        // 53 sm_tp_exec
    int (*tm_handling)(int request);                                         // 54 sm_tm_handling
    int (*tm_update_pkey)();                                                 // 55 sm_tm_update_pkey
    int (*xa_begin)();                                                       // 56 sm_xa_begin
    int (*xa_commit)();                                                      // 57 sm_xa_commit
    char* (*xa_err_msg)();                                                   // 58 sm_xa_err_msg
    int (*xa_in_tran)();                                                     // 59 sm_xa_in_tran
    char* (*xa_mon_err_msg)();                                               // 60 sm_xa_mon_err_msg
    int (*xa_rollback)();                                                    // 61 sm_xa_rollback
    int (*named_int_get)(const char* name);                                  // 62 the named-value getter
    int (*named_int_set)(int value, const char* name);                       // 63 the named-value setter
};
static_assert(sizeof(ModelServiceTable) ==
                  offsetof(ModelServiceTable, cursor_connection) + DBI_MODEL_SLOTS * sizeof(void (*)()),
              "the model table is the header and one pointer per slot");

// The runtime's driver service table (static; its address is what driver
// libraries receive).
DriverServiceTable* dbi_driver_services();
// The model service table, null until the library step has run.
ModelServiceTable* dbi_model_services();
// Copies the header and slots from the transaction manager's template into
// the model table, when it exists.
void dbi_model_services_set(const ModelServiceTable* table);

// The library step of dm_dbi_init_2: reads "databases" and loads the driver
// (and model) library of every installed engine; makes "default" current.
// Returns 0.
int dbi_engine_libs_load();
// The same step under the name dm_dbi_init_2 calls.
int dbi_ini_engines_load();
// 0 when the engine was registered from its driver library; -1 when it was
// already registered, is not configured or failed (with a message).
int dbi_driver_lib_load(const char* name);
// 0 when a model function for the engine is available afterwards, else -1.
int dbi_model_lib_load(const char* name);

// A library handle block, cleared before each load.
struct DbiLibHandle {
    void* handle;
};
// Loads the library at the path ("$SMBASE" expanded) into the handle block (a
// static one when null); the block, or null after the failure was shown.
void* dbi_lib_load(const char* path, void* handle_block);
// The entry point of that name in the library (the first character of entry
// is skipped for the lookup, and shown in messages), or null after the failure
// was shown.
void* dbi_lib_entry(void* handle_block, const char* entry, const char* library);
// Frees the library when the block holds a handle.
void dbi_lib_free(void* handle_block);
// The path with its first "$SMBASE" replaced by the base directory (unless a
// letter or digit follows it), in a static buffer; the path itself when there
// is nothing to replace; "" for a null path or an expansion of more than 260
// characters.
const char* dbi_lib_path_expand(const char* path);
