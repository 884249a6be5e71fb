// The screen-library interface: what applications, Zel, control strings and the
// runtime's start-up use to open and close libraries (the sm_l_ functions of
// sm_lib.h), and a few services of the runtime: copying a member into a
// temporary file, a file into a member, and checking libraries under
// configuration management.
//
// Failures are reported to the user here, once: while the screen manager is
// active in a message box, otherwise on the error output. Until the message
// boxes and the active flag exist, they are reached through lib_report_hooks().
#pragma once

#include "sm_lib.h"

struct KvLibrary;

// Messages (class SM) of this interface.
constexpr int SM_NOFILE = 32850;
constexpr int SM_REOPEN_AS_SLIB = 33101;
constexpr int SM_REOPEN_THE_SLIB = 33102;
constexpr int SM_ERRLIB = 33103;
constexpr int SM_WARNLIB = 33104;
constexpr int SM_LIB_DOWNGRADE = 33105;
constexpr int SM_OLDER = 33106;
constexpr int SM_NEWER = 33107;
constexpr int SM_UPGRADE = 33108;
constexpr int SM_LIB_READONLY = 33109;
constexpr int SM_LOPEN_ERR = 33110;
constexpr int SM_LOPEN_WARN = 33111;
constexpr int SM_MLOPEN_CREAT = 33112;
constexpr int SM_MLOPEN_INIT = 33113;
constexpr int SM_LIB_ERR = 33114;
constexpr int SM_LIB_ISOLATE = 33115;
constexpr int SM_LIB_BADCM = 33131;

// How reports reach the user. Each entry may stay null: then the screen manager
// counts as not active and texts go to the error output.
struct LibReportHooks {
    // Whether the screen manager is active (message boxes can be shown).
    bool (*active)() = nullptr;
    // Shows a message box with text (lines broken at "%N") and the title.
    void (*message_box)(const char* text, const char* title) = nullptr;
};
LibReportHooks& lib_report_hooks();

// A new temporary file holding a copy of the first member of that name whose
// type the request accepts, searching the open libraries in order; its name in a
// new block the caller frees (sm_ffree), or null.
char* lib_member_extract_temp(const char* member, int object_type);
// lib_member_extract_temp for binary data (type 254).
char* lib_member_extract_binary(const char* member);
// Copies a file (found by name and type) into a member and checks it in: 0; -1
// the file is not found; -2 read-only as an older version; -3 read-only
// otherwise; -4 a bad number or another failure.
int lib_member_import_file(int library, const char* member, const char* file_name, int object_type);
// The number of the open library with that logical (expanded file) name, or -1.
int lib_number_by_path(const char* name);
// Mirrors the status bits writable and under configuration management into
// the user flags 16 and 32; 0, or -2 for an unknown number.
int lib_flags_sync(int library);
// Checks every open library under configuration management and turns the
// check on for later opens.
void lib_cm_check_all();
// Checks one library: a library whose configuration-management system is not
// available is made read-only, with a warning.
void lib_cm_check(KvLibrary* lib);
// Reports a library's error (and clears a recoverable one): 0 when it has
// none, else -1.
int lib_error_report(KvLibrary* lib);
