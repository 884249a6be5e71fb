// Files of report output: temporary files under their final names.
//
// One thread.
#pragma once

// A new empty temporary file whose name ends in extension (".rwm"), created
// exclusively so that no other process can hold the name; the name as a new
// block of the report writer's allocator, or null.
char* rw_temp_create(const char* extension);

#include <cstdio>

// Opens a new temporary spool file for the destination and keeps its name in
// *temp_name; null after message 3 (empty destination) or 5.
std::FILE* rw_spool_open(const char* destination, char** temp_name);
// Hands the temporary file to the destination (a byte copy), removes it and
// frees its name.
void rw_spool_close(const char* destination, char** temp_name);
// Copies source into destination: 0 done (also when the source cannot be
// read), 1 when the destination cannot be opened.
int rw_copy_file(const char* destination, const char* source);
