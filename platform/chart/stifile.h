// Files the chart library writes: made aside, then renamed into place.
//
// A file is written into a new file beside its target, made exclusively
// under a name nobody could know in advance (the target's name and six
// random characters), never through a link planted at a name, and renamed
// over the target once whole, so that no half-written file is left and
// nothing is opened by a name that someone else could have prepared.
//
// One thread.
#pragma once

#include <cstdio>
#include <string>

// A file aside of the target, open for writing: its descriptor and its name
// in *temporary, or -1. It gets the target's permissions when the target is
// a file already, else those a new file of the process gets.
int sti_file_aside(const std::string& target, std::string* temporary);
// The file aside as a stream (it takes the descriptor), or null after
// removing the file.
std::FILE* sti_file_aside_stream(const std::string& target, std::string* temporary);
// Ends a file made aside: when ok it is renamed over the target; else (or
// when the rename fails) it is removed. True when the target has it.
bool sti_file_place(const std::string& temporary, const std::string& target, bool ok);
// Writes the bytes as the target's contents; false on failure.
bool sti_file_write_whole(const std::string& target, const std::string& bytes);
