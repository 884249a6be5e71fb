// Files of report output: temporary files under their final names.
//
// One thread.
#pragma once

// A new empty temporary file whose name ends in extension (".rwm"), created
// exclusively so that no other process can hold the name; the name as a new
// block of the report writer's allocator, or null.
char* rw_temp_create(const char* extension);
