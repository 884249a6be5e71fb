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

#include <cstdint>
#include <cstdio>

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

// Messages of the library loader.
constexpr int SM_DLL_LOAD_ERR = 33068;
constexpr int SM_DLL_UNRESOLVED = 33069;
constexpr int SM_DLL_VERSION_ERR = 33070;
constexpr int SM_DLL_OPTION_ERR = 33071;
constexpr int DM_INIT_ERROR = 53276;

// A slot whose service is not present in this runtime: called, it does
// nothing and answers 0.
using DbiServiceFn = int (*)();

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
    DbiServiceFn tp_request;                                                 // 43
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
    DbiServiceFn xa_in_tran;                                                 // 56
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

// The transaction-model library's table: the header words and 64 slots that
// the transaction manager's start-up copies in (dbi_model_services_set).
struct ModelServiceTable {
    int32_t size;       // 268
    int32_t version;    // 7
    int32_t magic;      // 82
    void* slots[DBI_MODEL_SLOTS];
};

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
