// Files of report output: temporary files under their final names.
//
// One thread.
#pragma once

#include <cstdio>
#include <string>

// A new temporary file, open for writing: the runtime's temporary name with
// the extension (".rwm"; none for an empty one), made by this call, private
// to its owner and exclusively, never through a link planted at the name.
// The stream, with the name in *name as a new block of the report writer's
// allocator; null (and *name null) on failure. Every temporary file of the
// report writer is made here.
std::FILE* rw_temp_open(const char* extension, char** name);
// rw_temp_open's file closed again, empty, for a writer that opens it by its
// name; the name, or null.
char* rw_temp_create(const char* extension);

#include "report/rwhandle.h"

// Opens a new temporary spool file for the destination and keeps its name in
// *temp_name; null after message 3 (empty destination) or 5.
std::FILE* rw_spool_open(const char* destination, char** temp_name);
// Hands the temporary file to the destination (a byte copy), removes it and
// frees its name.
void rw_spool_close(const char* destination, char** temp_name);
// Copies source into destination: 0 done (also when the source cannot be
// read), 1 when the destination cannot be opened (a missing one is made
// exclusively, never through a link that names nothing), a write falls
// short or the close fails.
int rw_copy_file(const char* destination, const char* source);
// The path under which the file search (library members, files, the search
// path) finds a name; empty when nothing is found.
std::string rw_find_on_path(const char* name);

// A driver's own output: the device's output file or a spool file.
struct RwDriverOutput {
    std::FILE* stream = nullptr;
    char* spool_name = nullptr;   // the temporary spool file, when spooling
    const char* spool = nullptr;  // its destination (the device's)
};
// Opens the output the device names: its output file (query 103), as text,
// replaced when query 9 says so and appended to otherwise: the stream the
// device already holds for it when it has one, else opened here
// (sys_fopen_output; error 5 naming the file when it cannot be opened),
// else a spool file for its printer (query 102). 1 when the device names
// either (out->stream stays null when it could not be opened), 0 when it
// names neither.
int rw_driver_output_open(RwHandle device, RwDriverOutput* out);
// A spool file for the default printer; out->stream null on failure.
void rw_driver_output_default(RwDriverOutput* out);
// Closes the stream and sends a spool file to its destination. 0, or 1 when
// the stream could not be closed.
int rw_driver_output_close(RwDriverOutput* out);
// Closes the stream and removes a spool file without sending it.
void rw_driver_output_discard(RwDriverOutput* out);

struct RwRunRequest;

// Whether a device may write the output file: an existing file needs one of
// the switches overwrite, append or closepage, or the user's yes (which sets
// overwrite and removes the file); a missing file is created empty. 1 may
// write, 0 the open must fail (after the warning "Output canceled." or
// message 5). *created (when given) tells whether the file is there only
// because of this check: made empty, or removed for the user's overwrite.
// A missing file is made exclusively, never through a link that names
// nothing (that is message 5). With stream given, the file is opened here
// in every case that may write it (emptied unless the append switch is 1)
// and handed over in *stream for the device's driver, which never opens the
// name again; without, a file made here is closed again.
int rw_output_file_check(const char* file, RwRunRequest* request, bool* created = nullptr,
                         std::FILE** stream = nullptr);
// 1 when the file may be written: empty name, no such file, or the answer
// Yes to "Overwrite existing file '%s' ?"; else 0.
int rw_confirm_overwrite(const char* file);
// Copies the file into the destination (copy set) or runs the destination as
// a command with the file's name; 0, or 1 after message 41.
int rw_spool_send(const char* destination, const char* file, int copy);
// Runs "command 'file'" through the runtime's command runner, the file name
// quoted as one shell word; the runner's result, 0 when the text cannot be
// built.
int rw_run_command(const char* command, const char* file);
