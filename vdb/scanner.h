// The SQL scanner of the built-in engine.
//
// Cuts the text of one statement into tokens for the parser. The rules, tried
// by longest match: "--" comments and white space are skipped; ; , ( ) . and
// each of < > = * + - / alone stand for themselves; a run of two or more of
// < > = * / must be one of <= <> >=; NOT BETWEEN, NOT LIKE and NOT IN (any
// white space between the words, followed by a character that cannot continue
// a word) and COUNT(*) (white space allowed inside) are single tokens; words
// are keywords or identifiers (lower-cased); :name is a bind name; numbers are
// integers or reals; 'text' is a string literal with '' for one apostrophe.
// Anything else is a bad token, which no rule of the grammar accepts.
//
// Every match keeps the characters it reads, including the one it reads past
// the end of a word or number, in an 80-character token buffer; a match that
// would need an 81st character stops the scan as if the text had ended there.
// String literals go into a separate literal buffer that the caller supplies.
//
// The scanner's state is engine-wide and serves one statement at a time.
// Identifier, bind and string texts are copied into the current statement's
// memory pool, so they live and die with its tree.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest match the token buffer holds.
enum : int { VDB_TOKEN_MAX = 80 };

// Keyword codes. Every keyword is reserved: none can serve as a name. CHAR and
// CHARACTER, DEC and DECIMAL, INT and INTEGER share one code.
enum VdbKeyword : int {
    VDB_KW_NONE = 0,
    VDB_KW_ALL, VDB_KW_AND, VDB_KW_ANY, VDB_KW_AS, VDB_KW_ASC, VDB_KW_AUTHORIZATION,
    VDB_KW_AVG, VDB_KW_BEGIN, VDB_KW_BETWEEN, VDB_KW_BY, VDB_KW_CHAR, VDB_KW_CHECK,
    VDB_KW_CLOSE, VDB_KW_COBOL, VDB_KW_COMMIT, VDB_KW_CONTINUE, VDB_KW_COUNT,
    VDB_KW_CREATE, VDB_KW_CURRENT, VDB_KW_CURSOR, VDB_KW_DATABASE, VDB_KW_DATETIME,
    VDB_KW_DECIMAL, VDB_KW_DECLARE, VDB_KW_DEFAULT, VDB_KW_DELETE, VDB_KW_DESC,
    VDB_KW_DISTINCT, VDB_KW_DOUBLE, VDB_KW_DROP, VDB_KW_END, VDB_KW_ESCAPE, VDB_KW_EXEC,
    VDB_KW_EXISTS, VDB_KW_FETCH, VDB_KW_FLOAT, VDB_KW_FOR, VDB_KW_FOREIGN,
    VDB_KW_FORTRAN, VDB_KW_FOUND, VDB_KW_FROM, VDB_KW_GO, VDB_KW_GOTO, VDB_KW_GRANT,
    VDB_KW_GROUP, VDB_KW_HAVING, VDB_KW_IN, VDB_KW_INDICATOR, VDB_KW_INSERT,
    VDB_KW_INT, VDB_KW_INTO, VDB_KW_IS, VDB_KW_KEY, VDB_KW_LANGUAGE, VDB_KW_LIKE,
    VDB_KW_LONG, VDB_KW_MAX, VDB_KW_MIN, VDB_KW_MODULE, VDB_KW_NOT, VDB_KW_NULL,
    VDB_KW_NUMERIC, VDB_KW_OF, VDB_KW_ON, VDB_KW_OPEN, VDB_KW_OPTION, VDB_KW_OR,
    VDB_KW_ORDER, VDB_KW_PASCAL, VDB_KW_PLI, VDB_KW_PRECISION, VDB_KW_PRIMARY,
    VDB_KW_PRIVILEGES, VDB_KW_PROCEDURE, VDB_KW_PUBLIC, VDB_KW_REAL,
    VDB_KW_REFERENCES, VDB_KW_ROLLBACK, VDB_KW_SCHEMA, VDB_KW_SECTION, VDB_KW_SELECT,
    VDB_KW_SET, VDB_KW_SMALLINT, VDB_KW_SOME, VDB_KW_SQL, VDB_KW_SQLCODE,
    VDB_KW_SQLERROR, VDB_KW_SUM, VDB_KW_TABLE, VDB_KW_TO, VDB_KW_UNION, VDB_KW_UNIQUE,
    VDB_KW_UPDATE, VDB_KW_USER, VDB_KW_VALUES, VDB_KW_VIEW, VDB_KW_WHENEVER,
    VDB_KW_WHERE, VDB_KW_WITH, VDB_KW_WORK,
};

// Token kinds handed to the parser.
enum class VdbTokenKind : int {
    end,          // end of the statement text (or of what the token limit let through)
    keyword,      // value: keyword
    identifier,   // value: text, lower-cased
    bind,         // value: text, the name without its colon, case kept
    integer,      // value: integer
    real,         // value: real
    string,       // value: text, without the quotes, '' made '
    punct,        // value: ch, one of ; , ( ) . < > = * + - /
    less_equal,   // <=
    not_equal,    // <>
    greater_equal,// >=
    not_between,
    not_like,
    not_in,
    count_star,   // COUNT(*)
    bad,          // value: ch, the offending character
    no_memory,    // a text could not be copied into the pool
};

struct VdbToken {
    VdbTokenKind kind = VdbTokenKind::end;
    int keyword = VDB_KW_NONE;
    int ch = 0;
    int32_t integer = 0;
    double real = 0;
    const char* text = nullptr;  // in the current statement's pool
};

// Starts scanning a new statement text (null counts as empty): clears the read
// position, the end flag and what was pushed back. String literals are
// gathered in literal[0..literal_size); a literal that does not fit with its
// terminator is a bad token. The scanner keeps both pointers until the next
// reset; it owns neither.
void vdb_scan_reset(const char* text, char* literal, int literal_size);

// The next token of the text. After the end it keeps returning end.
VdbToken vdb_scan_next();

// The size of literal buffer the text needs: the longest quoted literal of
// the text, counting its opening quote and every character up to the closing
// quote (a doubled quote once), so that it holds the literal's characters and
// a terminator; 0 when the text has no complete literal. Literals are found as
// the scanner finds them, so an apostrophe inside a comment opens none.
int vdb_scan_literal_size(const char* text);

// The keyword code of a word (compared without regard to case), or
// VDB_KW_NONE.
int vdb_keyword_find(const char* word, size_t length);

// The upper-case spelling of a keyword code (the first of a synonym pair), or
// null for a code that is no keyword.
const char* vdb_keyword_name(int keyword);
