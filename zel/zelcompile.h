// The Zel compiler: source text to procedures of typed statements.
//
// The compiler does not parse expressions. It joins continued lines into
// logical statements, drops comments, classifies each statement by its first
// word through a table of keywords, checks the few rules that one statement
// shows (text required or forbidden, braces, else placement, procedure
// headers), splits for loops into three statements and keeps each statement's
// remaining text for the executor and the calculator. It counts the colons of
// each text so that the executor knows which statements need colon expansion.
//
// Source text:
//   - A line ending in one backslash continues on the next line (no blank is
//     put between); two backslashes keep one and end the statement; an empty
//     line ends a continued statement.
//   - "//" starts a comment to the end of the line, "/*" ... "*/" a block
//     comment that may span lines but must end its last line; a line that
//     begins with "#" is a comment when it is the first line of a statement.
//   - "proc name(params)", "double proc ..." and "string proc ..." start
//     procedures; statements before the first header form the unnamed
//     procedure.
//   - A statement whose first word is no keyword is an assignment (math) and
//     must hold "=".
//
// Errors stop the compilation at the first fault with a message number and the
// line on which the failing statement begins; nothing built is kept.
#pragma once

#include <cstddef>

struct ZelProcedure;
struct ZelStatement;

// Where the compiler reads its lines from. read(context, buffer, room) places
// the next physical line into buffer and returns its length (a trailing line
// end may be included; it is trimmed as white space). When the line is longer
// than room it returns the line's length without placing it and delivers the
// same line at the next call. -1 at the end of the input; any other negative
// value is an error that the compiler returns unchanged.
struct ZelLineReader {
    int (*read)(void* context, char* buffer, int room);
    void* context;
};

// Size of the error text buffer of zel_compile (the text is cut to one less).
constexpr size_t ZEL_COMPILE_ERROR_TEXT = 1024;
// Initial size of the line buffer and the step by which it grows.
constexpr int ZEL_COMPILE_LINE_BUFFER = 2048;
constexpr int ZEL_COMPILE_LINE_STEP = 1024;
// Characters of a word that the keyword search looks at.
constexpr int ZEL_COMPILE_WORD_MAX = 20;

// White space in Zel text: blank, tab, line end, carriage return, vertical tab
// and form feed.
inline bool zel_is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The first character of text that is not white space.
inline const char* zel_skip_white(const char* text) {
    while (zel_is_white(*text)) ++text;
    return text;
}

// The quote characters of Zel text.
inline bool zel_is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

// Compiles the whole input of reader. Returns 0 and the procedure list through
// procedures (the caller owns it), else a message number or the reader's
// negative code with null stored. The line number reached is stored through
// line (on failure the line on which the failing statement begins). When
// error_text is not null (ZEL_COMPILE_ERROR_TEXT bytes) it is cleared and, on
// failure, receives the failing statement's text as it stands in the line
// buffer, cut to fit.
int zel_compile(ZelProcedure** procedures, int* line, const ZelLineReader& reader, char* error_text);

// The keyword of a statement type ("math" for 16, "else if" for 8, "deref" for
// 45, "msg" for 21, "proc", "string" and "double" for the header marks); null
// for a type that no keyword names. The text is static.
const char* zel_statement_type_name(int type);

// For a text that points at an opening bracket: the position just after the
// closing character that matches it (quoted strings are passed over), or null
// when the text ends first.
const char* txt_find_end(const char* text, char open, char close);

