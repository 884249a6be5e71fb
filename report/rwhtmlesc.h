// HTML escaping and temporary names for the report writer's HTML output, and
// the chart image map export (which needs the chart library, not present:
// it answers that the library cannot be started).
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The HTML form of one character: "&nbsp;" for a blank when blank is set
// (else " "), "&quot;", "&amp;", "&lt;", "&gt;", or the character itself. A
// text that stays valid until the next call.
const char* html_escape_char(char c, int blank);
// The escaped form of at most n characters of text (fewer when it ends
// first), as long as the text needs: up to six bytes a character. With end
// given, *end receives the position in the result just after the escaped form
// of the last character that is not a blank (0 when there is none), so that a
// caller can drop trailing blanks.
std::string html_escape_text(size_t* end, const char* text, size_t n, int blank);
// The name of the process's next temporary file: "rwh", "TMP", the process id,
// "-", a counter counting from 1 in each process, "." and the extension.
std::string html_temp_name(const char* extension);
// The next temporary name whose file could be created exclusively in the
// directory (a prefix ending in a separator; empty: the working directory),
// the directory included (the empty file stays, reserving the name; names
// already taken are passed over); "" when none could be created.
std::string html_temp_create(const char* extension, const std::string& directory = {});
// As html_temp_create, with the new file open for writing (binary): the
// stream, with the name (the directory included) in *name; null (and *name
// empty) when none could be created. The file is written through this
// stream, never reopened by its name.
std::FILE* html_temp_open(const char* extension, const std::string& directory, std::string* name);
