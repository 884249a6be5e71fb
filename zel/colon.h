// Colon expansion: replacing the colon references of a text (":name",
// ":name[3]", ":(expr)", ":*name", ":+name", ...) by the text of their values
// before the text is used. Zel statements (with the colon count and the offset
// of the last colon the compiler stored), call texts, installed-function
// argument texts, attribute texts and database statements all come here.
//
// The scan runs from the right end towards the start, so that offsets before
// the scan position stay valid while references are replaced:
//   "::" and "\:"   give one ':' (the first character is removed); no reference
//   ':' followed by white space, '"', '\'', '`' or '{'   stays as it is
//   any other ':'   starts a reference, whose value text (screens/colonref.h)
//                   replaces it; the inserted value is not scanned again,
//                   except for the ":*" form, whose value is scanned in turn
//
// Commands for the operating system are expanded by zel_expand_command: there a
// value put into a longer command text becomes one shell word, so that a value
// never adds words, redirections or further commands to the command.
//
// One thread.
#pragma once

#include <string>
#include <string_view>

#include "screens/colonref.h"

// Colon count meaning "not known": the whole text is scanned from its end.
constexpr int ZEL_COLONS_UNKNOWN = -1;

// Expands the colon references of text relative to the context field and
// occurrence. colons: how many ':' the scan uses up before it stops, starting at
// offset start (the last colon); ZEL_COLONS_UNKNOWN scans the whole text from its
// end (start is then ignored). Sets *result to a new block (free with sm_ffree)
// only when something was replaced, else to null. Returns 0, or a message
// number: a resolver's message (COLON_E_REFERENCE also for a ':' with nothing
// after it, COLON_E_PAREN, ...) or SM_MALLOC; *result is then null and *error_position (when not null) is the
// offset in text of the leftmost reference examined.
int zel_colon_expand_at(char** result, const char* text, int field, int occurrence, int colons, int start,
                        int* error_position);
// zel_colon_expand_at without the error position.
int zel_colon_expand(char** result, const char* text, int field, int occurrence, int colons, int start);

// Expands an operating-system command text (the text of the system and shell
// statements, sm_shell's control strings "!..."): as zel_colon_expand_at, with
// each inserted value quoted as one shell word (zel_shell_quote). A text that
// is one reference and nothing else (blanks around it aside) is the command the
// application holds: its value is put in as it stands. The value of a ":*"
// reference is command text too: it is scanned again, unquoted, and the values
// of its own references are quoted. The executor expands system and shell
// statements with this in place of zel_colon_expand_at.
int zel_expand_command(char** result, const char* text, int field, int occurrence, int colons, int start,
                       int* error_position);

// The command with its characters [at, at + length) replaced by value, quoted
// for the place it stands in as the shell reads the command (outside quotes:
// one single-quoted word; inside the command's own single or double quotes,
// a substitution or backquotes: escaped for that place), so that the program
// receives exactly the value and nothing in it is read as shell syntax.
std::string zel_shell_insert(std::string_view command, size_t at, size_t length, std::string_view value);

// The text as one word of the POSIX shell: enclosed in single quotes, each
// single quote written as '\'' (close, escaped quote, open again).
std::string zel_shell_quote(std::string_view text);
