// The Zel compiler: logical statements, keywords, structural checks and the
// procedure list.
//
// Reading: the line buffer holds the statement being assembled. Each physical
// line is read into it at the current write position, trailing white space is
// stripped, comments are removed and a trailing backslash asks for the next
// line. The buffer grows in steps of ZEL_COMPILE_LINE_STEP when the reader
// answers that a line does not fit.
//
// Compiling: the first word of a statement selects its type through the
// keyword table; the rest of the text, checked by the rules of its type, is
// kept as the statement's text. Procedure headers close the procedure being
// built and start the next one.
#include "zel/zelcompile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "screens/appoptions.h"
#include "sm_text.h"
#include "zel/calc_lex.h"
#include "zel/zelrec.h"

namespace {

// Message numbers of the compiler's failures.
constexpr int SM_ILLELSE = 32866;
constexpr int SM_NUMBER = 32867;
constexpr int SM_EOT = 32868;
constexpr int SM_EOL = 32870;
constexpr int SM_EXCESS = 32872;
constexpr int SM_FOR = 32875;
constexpr int SM_ILLDBLKET = 32877;
constexpr int SM_MISSPARENS = 32890;
constexpr int SM_ILLCLOSE_COMM = 32891;
constexpr int SM_EQUALS = 32893;
constexpr int SM_NOPROC = 32899;
constexpr int SM_COMMENT_EOF = 33034;

struct Keyword {
    const char* word;
    int type;
};

// Sorted by the bytes of the keyword; searched by binary search. "else if"
// holds a blank and is never found: it names type 8 for
// zel_statement_type_name.
constexpr Keyword kKeywords[] = {
    {"advertise", ZS_ADVERTISE},
    {"atch", ZS_ATCH},
    {"break", ZS_BREAK},
    {"broadcast", ZS_BROADCAST},
    {"call", ZS_CALL},
    {"cat", ZS_CAT},
    {"client_exit", ZS_CLIENT_EXIT},
    {"client_init", ZS_CLIENT_INIT},
    {"dbms", ZS_DBMS},
    {"dequeue", ZS_DEQUEUE},
    {"double", ZS_HEADER_DOUBLE},
    {"else", ZS_ELSE},
    {"else if", ZS_ELSE_IF},
    {"enqueue", ZS_ENQUEUE},
    {"flush", ZS_FLUSH},
    {"for", ZS_FOR},
    {"global", ZS_GLOBAL},
    {"if", ZS_IF},
    {"include", ZS_INCLUDE},
    {"length", ZS_LENGTH},
    {"load", ZS_LOAD},
    {"log", ZS_LOG},
    {"math", ZS_MATH},
    {"msg", ZS_MSG},
    {"next", ZS_NEXT},
    {"notify", ZS_NOTIFY},
    {"parms", ZS_PARMS},
    {"post", ZS_POST},
    {"proc", ZS_HEADER_PROC},
    {"public", ZS_PUBLIC},
    {"raise_exception", ZS_RAISE_EXCEPTION},
    {"receive", ZS_RECEIVE},
    {"receive_args", ZS_RECEIVE_ARGS},
    {"return", ZS_RETURN},
    {"return_args", ZS_RETURN_ARGS},
    {"retvar", ZS_RETVAR},
    {"runreport", ZS_RUNREPORT},
    {"rwrun", ZS_RWRUN},
    {"send", ZS_SEND},
    {"service_call", ZS_SERVICE_CALL},
    {"service_cancel", ZS_SERVICE_CANCEL},
    {"service_forward", ZS_SERVICE_FORWARD},
    {"service_return", ZS_SERVICE_RETURN},
    {"shell", ZS_SHELL},
    {"sql", ZS_SQL},
    {"step", ZS_STEP},
    {"string", ZS_HEADER_STRING},
    {"subscribe", ZS_SUBSCRIBE},
    {"system", ZS_SYSTEM},
    {"tpi", ZS_TPI},
    {"unadvertise", ZS_UNADVERTISE},
    {"unload", ZS_UNLOAD},
    {"unload_data", ZS_UNLOAD_DATA},
    {"unsubscribe", ZS_UNSUBSCRIBE},
    {"vars", ZS_VARS},
    {"wait", ZS_WAIT},
    {"while", ZS_WHILE},
    {"xa_begin", ZS_XA_BEGIN},
    {"xa_commit", ZS_XA_COMMIT},
    {"xa_end", ZS_XA_END},
    {"xa_rollback", ZS_XA_ROLLBACK},
    {"xif_check", ZS_XIF_CHECK},
    {"xif_read", ZS_XIF_READ},
    {"zel", ZS_ZEL},
    {"{", ZS_BLOCK_OPEN},
    {"{}", ZS_BLOCK_EMPTY},
    {"}", ZS_BLOCK_CLOSE},
};

// The subcommands of msg.
constexpr Keyword kMsgKeywords[] = {
    {"d_msg", ZS_MSG_D_MSG},
    {"emsg", ZS_MSG_EMSG},
    {"err_reset", ZS_MSG_ERR_RESET},
    {"query", ZS_MSG_QUERY},
    {"qui_msg", ZS_MSG_QUI_MSG},
    {"quiet", ZS_MSG_QUIET},
    {"setbkstat", ZS_MSG_SETBKSTAT},
};

// The subcommand of parms.
constexpr Keyword kParmsKeywords[] = {
    {"deref", ZS_PARMS_DEREF},
};

template <size_t N>
constexpr bool sorted_by_bytes(const Keyword (&table)[N]) {
    for (size_t i = 1; i < N; ++i) {
        const char* a = table[i - 1].word;
        const char* b = table[i].word;
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
    }
    return true;
}

static_assert(std::size(kKeywords) == 67);
static_assert(sorted_by_bytes(kKeywords));
static_assert(sorted_by_bytes(kMsgKeywords));

template <size_t N>
const Keyword* keyword_find(const Keyword (&table)[N], const char* word) {
    size_t low = 0;
    size_t high = N;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = std::strcmp(word, table[middle].word);
        if (order == 0) return &table[middle];
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}

// White space of the C library's space class.
// Reads a word at *cursor: blanks are skipped; a decimal digit gives an empty
// word; otherwise letters and digits of the character set, '_', '{' and '}',
// folded to lower case, of which the first ZEL_COMPILE_WORD_MAX are kept. The
// cursor moves past the whole word.
void comp_word(const char** cursor, char (&word)[ZEL_COMPILE_WORD_MAX + 1]) {
    const char* c = zel_skip_white(*cursor);
    int kept = 0;
    if (!calc_lex::is_digit(*c)) {
        while (*c != '\0') {
            const int ch = static_cast<unsigned char>(*c);
            if (!(sm_isalnum(ch) || ch == '_' || ch == '{' || ch == '}')) break;
            if (kept < ZEL_COMPILE_WORD_MAX) word[kept++] = static_cast<char>(sm_tolower(ch));
            ++c;
        }
    }
    word[kept] = '\0';
    *cursor = c;
}

struct CompileState {
    int line = 1;                // the line on which the current statement begins
    int physical_lines = 0;      // physical lines the current statement took
    ZelProcedure* procedures = nullptr;
    ZelProcedure* last_procedure = nullptr;
    ZelStatement* pending_head = nullptr;
    ZelStatement* pending_tail = nullptr;
    char* pending_header = nullptr;
    int pending_flags = 0;
    char* buffer = nullptr;      // the line buffer; always zero-terminated
    int capacity = 0;
    int length = 0;              // characters of the statement gathered
    const ZelLineReader* reader = nullptr;
    int comment_open = 0;        // above 0 while a block comment is open
    char word[ZEL_COMPILE_WORD_MAX + 1] = {};
    int block_depth = 0;
    bool waiting_for_body = false;  // the last statement is a header of while, if, else or else if
    bool any_statement = false;     // a statement has been compiled
};

// Frees what the compiler built: the procedure list and the statements and
// header still pending.
void zel_comp_free(CompileState& s) {
    zel_procedures_free(s.procedures);
    zel_statements_free(s.pending_head);
    sm_ffree(s.pending_header);
    s.procedures = s.last_procedure = nullptr;
    s.pending_head = s.pending_tail = nullptr;
    s.pending_header = nullptr;
}

// Enlarges the line buffer in steps until n more characters fit after what it
// holds; 0, or SM_MALLOC.
int comp_grow(CompileState& s, int n) {
    const long long needed = static_cast<long long>(s.length) + n + 1;
    long long capacity = s.capacity;
    if (needed > INT_MAX / 2) return SM_MALLOC;
    while (capacity < needed) capacity += ZEL_COMPILE_LINE_STEP;
    auto* grown = static_cast<char*>(mem_resize_keep(s.buffer, static_cast<size_t>(s.capacity), static_cast<size_t>(capacity)));
    if (grown == nullptr) return SM_MALLOC;
    s.buffer = grown;
    s.capacity = static_cast<int>(capacity);
    return 0;
}

// The position of "*/" in text at or after from, or -1.
int comment_end_find(const char* text, int from) {
    const char* found = std::strstr(text + from, "*/");
    return found == nullptr ? -1 : static_cast<int>(found - text);
}

// A line that continues or ends a block comment: closes the comment when its
// "*/" ends the line. 0, or SM_EXCESS when text follows the "*/".
int zel_comp_comment_end(CompileState& s, int from, int end) {
    const int close = comment_end_find(s.buffer, from);
    if (close < 0 || close >= end) return 0;
    if (close + 2 < end) return SM_EXCESS;
    s.comment_open = 0;
    return 0;
}

// Looks for a comment start on the current line, whose first non-blank
// character is at first and which ends at end: the statement is scanned from
// its beginning so that quoted strings opened on earlier lines are respected.
// The position of the '/' that starts the comment, or -1.
int zel_comp_find_comment(const CompileState& s, int first, int end) {
    char quote = '\0';
    for (int i = 0; i < end; ++i) {
        const char c = s.buffer[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (quote != '\0') {
            if (c == quote) quote = '\0';
            continue;
        }
        if (zel_is_quote(c)) {
            quote = c;
            continue;
        }
        if (c == '/' && i >= first && i + 1 < end && (s.buffer[i + 1] == '*' || s.buffer[i + 1] == '/')) return i;
    }
    return -1;
}

// What reading a statement ended with.
constexpr int READ_END = 0;        // the input is exhausted
constexpr int READ_STATEMENT = 1;  // a statement is in the buffer

// Reads one logical statement into the line buffer: READ_STATEMENT, READ_END,
// or an error (a message number or the reader's negative code).
int zel_comp_read_statement(CompileState& s) {
    s.length = 0;
    s.physical_lines = 0;
    s.buffer[0] = '\0';
    bool continued = false;  // the line being read continues the statement
    for (;;) {
        const int room = s.capacity - 1 - s.length;
        const int n = s.reader->read(s.reader->context, s.buffer + s.length, room);
        if (n == -1) {
            s.buffer[s.length] = '\0';
            if (continued) return SM_EOT;
            if (s.comment_open > 0) return SM_COMMENT_EOF;
            return READ_END;
        }
        if (n < 0) {
            s.buffer[s.length] = '\0';
            return n;
        }
        if (n > room) {
            s.buffer[s.length] = '\0';
            if (const int grown = comp_grow(s, n); grown != 0) return grown;
            continue;
        }
        const int start = s.length;
        s.buffer[start + n] = '\0';
        int end = start + static_cast<int>(strnlen(s.buffer + start, static_cast<size_t>(n)));
        ++s.physical_lines;
        while (end > start && zel_is_white(s.buffer[end - 1])) --end;
        s.buffer[end] = '\0';

        if (end == start) {
            if (continued) return READ_STATEMENT;
            ++s.line;
            s.physical_lines = 0;
            continue;
        }

        int first = start;
        while (zel_is_white(s.buffer[first])) ++first;
        const char* at = s.buffer + first;
        if (s.comment_open == 0) {
            if (at[0] == '*' && at[1] == '/') return SM_ILLCLOSE_COMM;
            if (at[0] == '/' && at[1] == '*') {
                s.comment_open = 1;
                first += 2;
            }
        }

        const bool comment_line = s.comment_open > 0 || (at[0] == '/' && at[1] == '/') || (at[0] == '#' && !continued);
        if (comment_line) {
            if (s.comment_open > 0) {
                if (const int bad = zel_comp_comment_end(s, first, end); bad != 0) return bad;
            }
            s.buffer[start] = '\0';
            s.length = start;
            if (continued) {
                if (s.comment_open == 0) return READ_STATEMENT;
            } else {
                ++s.line;
                s.physical_lines = 0;
            }
            continue;
        }

        const int comment = zel_comp_find_comment(s, first, end);
        if (comment >= 0) {
            if (s.buffer[comment + 1] == '*') {
                const int close = comment_end_find(s.buffer, comment + 2);
                if (close < 0 || close >= end) {
                    s.comment_open = 1;
                } else if (close + 2 < end) {
                    return SM_EXCESS;
                }
            }
            end = comment;
            while (end > start && zel_is_white(s.buffer[end - 1])) --end;
            s.buffer[end] = '\0';
        }

        if (end > start && s.buffer[end - 1] == '\\') {
            if (end - 2 >= start && s.buffer[end - 2] == '\\') {
                s.buffer[end - 1] = '\0';
                s.length = end - 1;
                return READ_STATEMENT;
            }
            s.buffer[end - 1] = '\0';
            s.length = end - 1;
            continued = true;
            continue;
        }
        s.length = end;
        return READ_STATEMENT;
    }
}

// The length of text once trailing white space (and semicolons, except on sql
// and dbms statements unless the application asks) is stripped.
size_t stripped_length(int type, const char* text, size_t length) {
    const bool keep_semicolons = (type == ZS_SQL || type == ZS_DBMS) && (app_options(APP_OPTION_WORD_1) & APP_OPT1_ZEL_NO_DBMS_SEMICOLONS) == 0;
    while (length > 0) {
        const char c = text[length - 1];
        if (!(zel_is_white(c) || (c == ';' && !keep_semicolons))) break;
        --length;
    }
    return length;
}

// Appends a statement with length characters of text to the pending list.
int zel_comp_add_statement(CompileState& s, int type, const char* text, size_t length) {
    length = stripped_length(type, text, length);
    if (type == ZS_STEP && length == 0) {
        text = "1";
        length = 1;
    }
    ZelStatement* statement = zel_statement_new(type, s.line, text, length);
    if (statement == nullptr) return SM_MALLOC;
    zel_statement_count_colons(statement);
    if (s.pending_tail == nullptr) {
        s.pending_head = statement;
    } else {
        s.pending_tail->next = statement;
    }
    s.pending_tail = statement;
    s.waiting_for_body = type == ZS_WHILE || type == ZS_IF || type == ZS_ELSE || type == ZS_ELSE_IF;
    return 0;
}

int add_text(CompileState& s, int type, const char* text) { return zel_comp_add_statement(s, type, text, std::strlen(text)); }

// Appends the procedure being built to the list and starts the next one.
int zel_comp_close_procedure(CompileState& s) {
    ZelProcedure* procedure = zel_procedure_new(s.pending_header, s.pending_flags);
    if (procedure == nullptr) return SM_MALLOC;
    procedure->statements = s.pending_head;
    if (s.last_procedure == nullptr) {
        s.procedures = procedure;
    } else {
        s.last_procedure->next = procedure;
    }
    s.last_procedure = procedure;
    s.pending_header = nullptr;
    s.pending_head = s.pending_tail = nullptr;
    s.pending_flags = 0;
    return 0;
}

// A procedure header (proc, string proc, double proc) whose text after the
// keyword is text.
int zel_comp_header(CompileState& s, int type, const char* text) {
    if (s.any_statement) {
        if (const int failed = zel_comp_close_procedure(s); failed != 0) return failed;
    }
    s.block_depth = 0;
    s.waiting_for_body = false;
    if (*text == '\0') return SM_EOL;
    const char* header = text;
    if (type != ZS_HEADER_PROC) {
        static constexpr char kProc[] = "proc";
        for (int i = 0; i < 4; ++i) {
            if (header[i] == '\0' || sm_tolower(static_cast<unsigned char>(header[i])) != kProc[i]) return SM_NOPROC;
        }
        header += 4;
    }
    header = zel_skip_white(header);
    if (*header == '\0') return SM_EOL;
    s.pending_header = sm_strdup(header);
    if (s.pending_header == nullptr) return SM_MALLOC;
    s.pending_flags = type == ZS_HEADER_DOUBLE ? ZEL_RESULT_DOUBLE : type == ZS_HEADER_STRING ? ZEL_RESULT_STRING : ZEL_RESULT_INT;
    const char* open = std::strchr(header, '(');
    if (open == nullptr) return 0;
    const char* close = txt_find_end(open, '(', ')');
    if (close == nullptr) return SM_MISSPARENS;
    const char* parameters = zel_skip_white(open + 1);
    const char* parameters_end = close - 1;
    s.pending_flags |= ZEL_PROC_PARAMETERS;
    const size_t length = parameters < parameters_end ? static_cast<size_t>(parameters_end - parameters) : 0;
    return zel_comp_add_statement(s, ZS_PARMS_DEREF, parameters, length);
}

// Finds the word target (lower case) in text: at each letter that is first in
// either case a word is read and compared; other characters are passed one at
// a time. The word's start, with its end in *end; null when absent.
const char* find_word(const char* text, const char* target, const char** end) {
    const char lower = target[0];
    const char upper = static_cast<char>(lower - 'a' + 'A');
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c != lower && *c != upper) continue;
        const char* cursor = c;
        char word[ZEL_COMPILE_WORD_MAX + 1];
        comp_word(&cursor, word);
        if (std::strcmp(word, target) == 0) {
            *end = cursor;
            return c;
        }
    }
    return nullptr;
}

// Splits "for init while condition [step step]" into a for, a step and a
// while statement.
int zel_comp_for(CompileState& s, const char* text) {
    const char* while_end = nullptr;
    const char* while_at = find_word(text, "while", &while_end);
    if (while_at == nullptr) return SM_FOR;
    if (const int failed = zel_comp_add_statement(s, ZS_FOR, text, static_cast<size_t>(while_at - text)); failed != 0) return failed;
    const char* condition = zel_skip_white(while_end);
    const char* step_end = nullptr;
    const char* step_at = find_word(condition, "step", &step_end);
    const char* condition_end = step_at != nullptr ? step_at : condition + std::strlen(condition);
    const char* step = step_at != nullptr ? zel_skip_white(step_end) : "";
    if (const int failed = add_text(s, ZS_STEP, step); failed != 0) return failed;
    const size_t condition_length = static_cast<size_t>(condition_end - condition);
    if (stripped_length(ZS_WHILE, condition, condition_length) == 0) return SM_EOL;
    return zel_comp_add_statement(s, ZS_WHILE, condition, condition_length);
}

bool requires_text(int type) {
    switch (type) {
        case ZS_WHILE:
        case ZS_ATCH: case ZS_CALL: case ZS_ZEL: case ZS_LOAD: case ZS_UNLOAD: case ZS_CAT: case ZS_MATH:
        case ZS_VARS: case ZS_SQL: case ZS_DBMS: case ZS_LENGTH: case ZS_RWRUN: case ZS_GLOBAL: case ZS_TPI:
        case ZS_SEND: case ZS_RECEIVE: case ZS_BROADCAST: case ZS_SERVICE_CALL: case ZS_SERVICE_FORWARD:
        case ZS_NOTIFY: case ZS_POST: case ZS_SUBSCRIBE: case ZS_UNSUBSCRIBE: case ZS_ENQUEUE: case ZS_DEQUEUE:
        case ZS_ADVERTISE: case ZS_UNADVERTISE: case ZS_LOG:
            return true;
        default:
            return false;
    }
}

// Compiles the logical statement in the line buffer.
int zel_comp_statement(CompileState& s) {
    const char* statement = s.buffer;
    const char* cursor = statement;
    comp_word(&cursor, s.word);
    const Keyword* keyword = keyword_find(kKeywords, s.word);
    if (keyword == nullptr) {
        if (std::strchr(statement, '=') == nullptr) return SM_EQUALS;
        return add_text(s, ZS_MATH, zel_skip_white(statement));
    }
    int type = keyword->type;
    const char* text = zel_skip_white(cursor);
    if (type == ZS_HEADER_PROC || type == ZS_HEADER_STRING || type == ZS_HEADER_DOUBLE) return zel_comp_header(s, type, text);
    if (type == ZS_FOR) return zel_comp_for(s, text);
    if (requires_text(type)) {
        if (*text == '\0') return SM_EOL;
        if (type == ZS_MATH && std::strchr(text, '=') == nullptr) return SM_EQUALS;
        return add_text(s, type, text);
    }
    switch (type) {
        case ZS_BREAK:
            for (const char* c = text; *c != '\0'; ++c) {
                if (!calc_lex::is_digit(*c)) return SM_NUMBER;
            }
            break;
        case ZS_NEXT:
        case ZS_FLUSH:
            if (*text != '\0') return SM_EXCESS;
            break;
        case ZS_ELSE: {
            if (s.waiting_for_body) return SM_ILLELSE;
            const char* after = text;
            comp_word(&after, s.word);
            if (s.word[0] == 'i' && s.word[1] == 'f') {
                const char* condition = zel_skip_white(after);
                if (*condition == '\0') return SM_EOL;
                return add_text(s, ZS_ELSE_IF, condition);
            }
            if (*text != '\0') return SM_EXCESS;
            return add_text(s, ZS_ELSE, "");
        }
        case ZS_PARMS: {
            if (*text == '\0') return SM_EOL;
            s.pending_flags |= ZEL_PROC_PARAMETERS;
            const char* after = text;
            comp_word(&after, s.word);
            if (keyword_find(kParmsKeywords, s.word) != nullptr)
                return add_text(s, ZS_PARMS_DEREF, zel_skip_white(after));
            break;
        }
        case ZS_MSG: {
            const char* after = text;
            comp_word(&after, s.word);
            const Keyword* sub = keyword_find(kMsgKeywords, s.word);
            if (sub == nullptr) return SM_EOL;
            const char* message = zel_skip_white(after);
            if (*message == '\0') return SM_EOL;
            return add_text(s, sub->type, message);
        }
        case ZS_BLOCK_OPEN:
            if (*text == '}') {
                if (*zel_skip_white(text + 1) != '\0') return SM_EXCESS;
                return add_text(s, ZS_BLOCK_EMPTY, "");
            }
            if (*text != '\0') return SM_EXCESS;
            ++s.block_depth;
            break;
        case ZS_BLOCK_CLOSE:
            if (--s.block_depth < 0) return SM_ILLDBLKET;
            if (*text != '\0') return SM_EXCESS;
            break;
        default:
            break;
    }
    return add_text(s, type, text);
}

}  // namespace

int zel_compile(ZelProcedure** procedures, int* line, const ZelLineReader& reader, char* error_text) {
    if (error_text != nullptr) error_text[0] = '\0';
    *procedures = nullptr;
    CompileState s;
    s.reader = &reader;
    s.buffer = static_cast<char*>(sm_fmalloc(ZEL_COMPILE_LINE_BUFFER));
    if (s.buffer == nullptr) {
        *line = s.line;
        return SM_MALLOC;
    }
    s.capacity = ZEL_COMPILE_LINE_BUFFER;
    s.buffer[0] = '\0';

    int failed = 0;
    for (;;) {
        const int read = zel_comp_read_statement(s);
        if (read == READ_END) break;
        if (read != READ_STATEMENT) {
            failed = read;
            break;
        }
        failed = zel_comp_statement(s);
        if (failed != 0) break;
        s.any_statement = true;
        s.line += s.physical_lines;
        s.physical_lines = 0;
    }
    if (failed == 0 && (s.waiting_for_body || s.block_depth != 0)) failed = SM_EOT;
    if (failed == 0) failed = zel_comp_close_procedure(s);

    *line = s.line;
    if (failed != 0) {
        if (error_text != nullptr) {
            const size_t kept = strnlen(s.buffer, std::min(static_cast<size_t>(s.capacity), ZEL_COMPILE_ERROR_TEXT - 1));
            std::memcpy(error_text, s.buffer, kept);
            error_text[kept] = '\0';
        }
        zel_comp_free(s);
    } else {
        *procedures = s.procedures;
    }
    sm_ffree(s.buffer);
    return failed;
}

const char* zel_statement_type_name(int type) {
    const char* name = nullptr;
    for (const Keyword& k : kKeywords) {
        if (k.type == type) name = k.word;
    }
    for (const Keyword& k : kMsgKeywords) {
        if (k.type == type) name = k.word;
    }
    for (const Keyword& k : kParmsKeywords) {
        if (k.type == type) name = k.word;
    }
    return name;
}

const char* txt_find_end(const char* text, char open, char close) {
    if (text == nullptr || *text == '\0') return nullptr;
    int depth = 1;
    for (const char* c = text + 1; *c != '\0'; ++c) {
        if (zel_is_quote(*c)) {
            const char quote = *c;
            ++c;
            while (*c != '\0' && !(*c == quote && c[-1] != '\\')) ++c;
            if (*c == '\0') return nullptr;
            continue;
        }
        if (*c == open) {
            ++depth;
        } else if (*c == close && --depth == 0) {
            return c + 1;
        }
    }
    return nullptr;
}
