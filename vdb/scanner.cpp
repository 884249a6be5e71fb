// The SQL scanner of the built-in engine: a hand-written longest-match
// scanner over the statement text (the rules are listed in scanner.h).
//
// The text is read through a virtual input: its characters, then one newline,
// then 0 for ever. A match attempt looks at characters relative to its start
// and records how far it had to look; whatever it looked at (the character
// that ended a word or number included) counts against the 80-character token
// buffer, even when the match is shorter, because the longest-match rule must
// read that far before it knows where the token ends. Characters looked at
// beyond the token are simply read again by the next attempt, which is what a
// push-back stack does.
#include "vdb/scanner.h"

#include <cstdlib>
#include <cstring>

#include "vdb/front_pool.h"
#include "vdb/vdb_services.h"

namespace {

struct KeywordEntry {
    const char* word;
    int code;
};

// Sorted for binary search; the comparison folds case.
constexpr KeywordEntry kKeywords[] = {
    {"all", VDB_KW_ALL}, {"and", VDB_KW_AND}, {"any", VDB_KW_ANY}, {"as", VDB_KW_AS},
    {"asc", VDB_KW_ASC}, {"authorization", VDB_KW_AUTHORIZATION}, {"avg", VDB_KW_AVG},
    {"begin", VDB_KW_BEGIN}, {"between", VDB_KW_BETWEEN}, {"by", VDB_KW_BY},
    {"char", VDB_KW_CHAR}, {"character", VDB_KW_CHAR}, {"check", VDB_KW_CHECK},
    {"close", VDB_KW_CLOSE}, {"cobol", VDB_KW_COBOL}, {"commit", VDB_KW_COMMIT},
    {"continue", VDB_KW_CONTINUE}, {"count", VDB_KW_COUNT}, {"create", VDB_KW_CREATE},
    {"current", VDB_KW_CURRENT}, {"cursor", VDB_KW_CURSOR}, {"database", VDB_KW_DATABASE},
    {"datetime", VDB_KW_DATETIME}, {"dec", VDB_KW_DECIMAL}, {"decimal", VDB_KW_DECIMAL},
    {"declare", VDB_KW_DECLARE}, {"default", VDB_KW_DEFAULT}, {"delete", VDB_KW_DELETE},
    {"desc", VDB_KW_DESC}, {"distinct", VDB_KW_DISTINCT}, {"double", VDB_KW_DOUBLE},
    {"drop", VDB_KW_DROP}, {"end", VDB_KW_END}, {"escape", VDB_KW_ESCAPE},
    {"exec", VDB_KW_EXEC}, {"exists", VDB_KW_EXISTS}, {"fetch", VDB_KW_FETCH},
    {"float", VDB_KW_FLOAT}, {"for", VDB_KW_FOR}, {"foreign", VDB_KW_FOREIGN},
    {"fortran", VDB_KW_FORTRAN}, {"found", VDB_KW_FOUND}, {"from", VDB_KW_FROM},
    {"go", VDB_KW_GO}, {"goto", VDB_KW_GOTO}, {"grant", VDB_KW_GRANT},
    {"group", VDB_KW_GROUP}, {"having", VDB_KW_HAVING}, {"in", VDB_KW_IN},
    {"indicator", VDB_KW_INDICATOR}, {"insert", VDB_KW_INSERT}, {"int", VDB_KW_INT},
    {"integer", VDB_KW_INT}, {"into", VDB_KW_INTO}, {"is", VDB_KW_IS}, {"key", VDB_KW_KEY},
    {"language", VDB_KW_LANGUAGE}, {"like", VDB_KW_LIKE}, {"long", VDB_KW_LONG},
    {"max", VDB_KW_MAX}, {"min", VDB_KW_MIN}, {"module", VDB_KW_MODULE},
    {"not", VDB_KW_NOT}, {"null", VDB_KW_NULL}, {"numeric", VDB_KW_NUMERIC},
    {"of", VDB_KW_OF}, {"on", VDB_KW_ON}, {"open", VDB_KW_OPEN}, {"option", VDB_KW_OPTION},
    {"or", VDB_KW_OR}, {"order", VDB_KW_ORDER}, {"pascal", VDB_KW_PASCAL},
    {"pli", VDB_KW_PLI}, {"precision", VDB_KW_PRECISION}, {"primary", VDB_KW_PRIMARY},
    {"privileges", VDB_KW_PRIVILEGES}, {"procedure", VDB_KW_PROCEDURE},
    {"public", VDB_KW_PUBLIC}, {"real", VDB_KW_REAL}, {"references", VDB_KW_REFERENCES},
    {"rollback", VDB_KW_ROLLBACK}, {"schema", VDB_KW_SCHEMA}, {"section", VDB_KW_SECTION},
    {"select", VDB_KW_SELECT}, {"set", VDB_KW_SET}, {"smallint", VDB_KW_SMALLINT},
    {"some", VDB_KW_SOME}, {"sql", VDB_KW_SQL}, {"sqlcode", VDB_KW_SQLCODE},
    {"sqlerror", VDB_KW_SQLERROR}, {"sum", VDB_KW_SUM}, {"table", VDB_KW_TABLE},
    {"to", VDB_KW_TO}, {"union", VDB_KW_UNION}, {"unique", VDB_KW_UNIQUE},
    {"update", VDB_KW_UPDATE}, {"user", VDB_KW_USER}, {"values", VDB_KW_VALUES},
    {"view", VDB_KW_VIEW}, {"whenever", VDB_KW_WHENEVER}, {"where", VDB_KW_WHERE},
    {"with", VDB_KW_WITH}, {"work", VDB_KW_WORK},
};

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_operator_char(int c) {
    return c == '<' || c == '>' || c == '=' || c == '*' || c == '/';
}

int scan_fold(int c) { return sm_tolower(c) & 0xff; }

// Compares a word folded to lower case with a keyword.
int compare_word(const unsigned char* word, size_t length, const char* keyword) {
    for (size_t i = 0;; ++i) {
        int a = i < length ? word[i] : 0;
        int b = static_cast<unsigned char>(keyword[i]);
        if (a != b || b == 0) {
            if (i == length && b == 0) return 0;
            return a < b ? -1 : 1;
        }
    }
}

// The engine-wide scanner state.
struct Scanner {
    const char* text = "";
    size_t length = 0;
    size_t pos = 0;       // start of the next match
    bool ended = false;   // end returned once; it stays
    char* literal = nullptr;
    int literal_size = 0;

    // The character at absolute index i of the virtual input.
    int raw(size_t i) const {
        if (i < length) return static_cast<unsigned char>(text[i]);
        return i == length ? '\n' : 0;
    }
};

Scanner g_scan;

// One match attempt from the current position. at(k) reads the character k
// places after the start; reading a character beyond the token buffer's
// capacity marks the attempt as overflowing and yields 0.
class Attempt {
public:
    explicit Attempt(const Scanner& s) : s_(s) {}
    int at(size_t k) {
        if (k >= VDB_TOKEN_MAX) {
            overflow_ = true;
            return 0;
        }
        return s_.raw(s_.pos + k);
    }
    bool overflow() const { return overflow_; }
    const char* start() const { return s_.text + s_.pos; }

private:
    const Scanner& s_;
    bool overflow_ = false;
};

// Copies n characters into the statement's pool, folded to lower case when
// asked; null when out of memory.
char* pool_text(const char* s, size_t n, bool lower) {
    auto* copy = static_cast<char*>(vdb_mem_alloc(n + 1));
    if (!copy) return nullptr;
    for (size_t i = 0; i < n; ++i) {
        copy[i] = lower ? static_cast<char>(scan_fold(static_cast<unsigned char>(s[i]))) : s[i];
    }
    copy[n] = '\0';
    return copy;
}

VdbToken make(VdbTokenKind kind) {
    VdbToken t;
    t.kind = kind;
    return t;
}

VdbToken make_char(VdbTokenKind kind, int ch) {
    VdbToken t;
    t.kind = kind;
    t.ch = ch;
    return t;
}

VdbToken make_text(VdbTokenKind kind, char* text) {
    if (!text) return make(VdbTokenKind::no_memory);
    VdbToken t;
    t.kind = kind;
    t.text = text;
    return t;
}

// The C library's reading of a run of decimal digits as a 32-bit long, which
// saturates at the largest value.
int32_t read_integer(const char* digits, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        v = v * 10 + (digits[i] - '0');
        if (v > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(v);
}

// A real of at most 15 digits without an exponent is the digits as an
// integer, exact in a double, divided by an exact power of ten: the one
// correctly rounded division gives the value strtod gives, without its cost.
double read_real(const char* s, size_t n) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t digits = 0;
    size_t count = 0, decimals = 0;
    bool point = false, simple = true;
    for (size_t i = 0; i < n && simple; ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
        } else if (is_digit(c) && count < 15) {
            digits = digits * 10 + static_cast<uint64_t>(c - '0');
            ++count;
            if (point) ++decimals;
        } else {
            simple = false;
        }
    }
    if (simple) return static_cast<double>(digits) / kPowersOfTen[decimals];
    char buf[VDB_TOKEN_MAX + 1];
    std::memcpy(buf, s, n);
    buf[n] = '\0';
    return std::strtod(buf, nullptr);
}

// Rule 5: NOT, white space, then BETWEEN, LIKE or IN not followed by a word
// character. Returns the match length (0 for none) and the token kind.
size_t match_not_word(Attempt& a, VdbTokenKind* kind) {
    size_t k = 3;
    while (is_space(a.at(k))) ++k;
    if (k == 3) return 0;
    struct Word { const char* text; VdbTokenKind kind; };
    static constexpr Word kWords[] = {{"between", VdbTokenKind::not_between},
                                      {"like", VdbTokenKind::not_like},
                                      {"in", VdbTokenKind::not_in}};
    size_t word_start = k;
    bool alive[3] = {true, true, true};
    for (;;) {
        int c = scan_fold(a.at(k));
        size_t i = k - word_start;
        bool any = false;
        for (int w = 0; w < 3; ++w) {
            if (!alive[w]) continue;
            const char* text = kWords[w].text;
            if (text[i] == '\0') {
                // The word is complete: this character is its trailing context.
                if (is_word_char(c)) return 0;
                *kind = kWords[w].kind;
                return k;
            }
            if (text[i] != c) alive[w] = false;
            else any = true;
        }
        if (!any) return 0;
        ++k;
    }
}

// Rule 6: COUNT ( * ) with optional white space. Returns the match length or 0.
size_t match_count_star(Attempt& a) {
    static constexpr char kExpected[] = {'(', '*', ')'};
    size_t k = 5;
    for (int expect : kExpected) {
        while (is_space(a.at(k))) ++k;
        if (a.at(k) != expect) return 0;
        ++k;
    }
    return k;
}

// One token from the current position; *length receives the characters it
// consumed. Does not handle white space, comments or end of input.
VdbToken scan_token(Attempt& a, size_t* length) {
    int c = a.at(0);
    *length = 1;
    switch (c) {
    case ';': case ',': case '(': case ')': case '+':
        return make_char(VdbTokenKind::punct, c);
    case '-':
        a.at(1);  // looked at to tell it from a comment
        return make_char(VdbTokenKind::punct, c);
    default:
        break;
    }

    if (is_operator_char(c)) {
        size_t k = 1;
        while (is_operator_char(a.at(k))) ++k;
        *length = k;
        if (k == 1) return make_char(VdbTokenKind::punct, c);
        if (k == 2) {
            int d = a.at(1);
            if (c == '<' && d == '=') return make(VdbTokenKind::less_equal);
            if (c == '<' && d == '>') return make(VdbTokenKind::not_equal);
            if (c == '>' && d == '=') return make(VdbTokenKind::greater_equal);
        }
        return make_char(VdbTokenKind::bad, c);
    }

    if (is_letter(c)) {
        size_t k = 1;
        while (is_word_char(a.at(k))) ++k;
        const char* word = a.start();
        int keyword = vdb_keyword_find(word, k);
        if (keyword == VDB_KW_NOT) {
            VdbTokenKind kind = VdbTokenKind::end;
            if (size_t n = match_not_word(a, &kind)) {
                *length = n;
                return make(kind);
            }
        } else if (keyword == VDB_KW_COUNT) {
            if (size_t n = match_count_star(a)) {
                *length = n;
                return make(VdbTokenKind::count_star);
            }
        }
        *length = k;
        if (keyword != VDB_KW_NONE) {
            VdbToken t = make(VdbTokenKind::keyword);
            t.keyword = keyword;
            return t;
        }
        if (a.overflow()) return make(VdbTokenKind::end);  // not copied: the attempt is void
        return make_text(VdbTokenKind::identifier, pool_text(word, k, true));
    }

    if (c == ':') {
        if (!is_letter(a.at(1))) return make_char(VdbTokenKind::bad, c);
        size_t k = 2;
        while (is_word_char(a.at(k))) ++k;
        *length = k;
        if (a.overflow()) return make(VdbTokenKind::end);
        return make_text(VdbTokenKind::bind, pool_text(a.start() + 1, k - 1, false));
    }

    if (is_digit(c) || (c == '.' && is_digit(a.at(1)))) {
        size_t k = 0;
        while (is_digit(a.at(k))) ++k;
        size_t int_end = k;
        size_t real_end = 0;
        if (a.at(k) == '.' && is_digit(a.at(k + 1))) {
            k += 1;
            while (is_digit(a.at(k))) ++k;
            real_end = k;
        }
        if (a.at(k) == 'e' || a.at(k) == 'E') {
            size_t m = k + 1;
            if (a.at(m) == '+' || a.at(m) == '-') ++m;
            if (is_digit(a.at(m))) {
                while (is_digit(a.at(m))) ++m;
                real_end = m;
            }
        }
        if (a.overflow()) return make(VdbTokenKind::end);
        if (real_end > 0) {
            *length = real_end;
            VdbToken t = make(VdbTokenKind::real);
            t.real = read_real(a.start(), real_end);
            return t;
        }
        if (is_word_char(a.at(int_end))) return make_char(VdbTokenKind::bad, c);
        *length = int_end;
        VdbToken t = make(VdbTokenKind::integer);
        t.integer = read_integer(a.start(), int_end);
        return t;
    }

    if (c == '.') return make_char(VdbTokenKind::punct, c);
    return make_char(VdbTokenKind::bad, c);
}

// Rule 11: a string literal from the apostrophe at the current position. Its
// characters are not limited by the token buffer. A literal that does not fit
// the literal buffer with its terminator is read to its end and is a bad token.
VdbToken scan_literal(Scanner& s) {
    size_t i = s.pos + 1;
    int n = 0;
    bool too_long = false;
    for (;;) {
        int c = s.raw(i);
        if (c == 0) {
            s.pos = i;
            return make_char(VdbTokenKind::bad, '\'');
        }
        if (c == '\'') {
            if (s.raw(i + 1) != '\'') {
                s.pos = i + 1;
                break;
            }
            ++i;  // a doubled apostrophe stands for one
        }
        if (n >= s.literal_size - 1) too_long = true;
        else s.literal[n++] = static_cast<char>(c);
        ++i;
    }
    if (too_long) return make_char(VdbTokenKind::bad, '\'');
    return make_text(VdbTokenKind::string, pool_text(s.literal, static_cast<size_t>(n), false));
}

}  // namespace

void vdb_scan_reset(const char* text, char* literal, int literal_size) {
    g_scan = Scanner{};
    g_scan.text = text ? text : "";
    g_scan.length = std::strlen(g_scan.text);
    g_scan.literal = literal;
    g_scan.literal_size = literal ? literal_size : 0;
}

VdbToken vdb_scan_next() {
    Scanner& s = g_scan;
    while (!s.ended) {
        int c = s.raw(s.pos);
        if (c == 0) break;
        if (is_space(c)) {
            ++s.pos;
            continue;
        }
        if (c == '\'') return scan_literal(s);
        Attempt a(s);
        if (c == '-' && a.at(1) == '-') {
            size_t k = 2;
            for (int d = a.at(k); d != '\n' && d != 0; d = a.at(k)) ++k;
            if (a.overflow()) break;
            s.pos += k;
            continue;
        }
        size_t length = 0;
        VdbToken t = scan_token(a, &length);
        if (a.overflow()) break;  // the token buffer is full: the text ends here
        s.pos += length;
        return t;
    }
    s.ended = true;
    return make(VdbTokenKind::end);
}

int vdb_scan_literal_size(const char* text) {
    if (!text) return 0;
    int longest = 0;
    const char* p = text;
    while (*p) {
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
            continue;
        }
        if (*p != '\'') {
            ++p;
            continue;
        }
        int n = 1;
        const char* q = p + 1;
        bool closed = false;
        while (*q) {
            if (*q == '\'') {
                if (q[1] != '\'') {
                    closed = true;
                    break;
                }
                ++q;
            }
            ++n;
            ++q;
        }
        if (!closed) break;
        if (n > longest) longest = n;
        p = q + 1;
    }
    return longest;
}

int vdb_keyword_find(const char* word, size_t length) {
    // The word folded once, not at each step of the search; a word longer
    // than every keyword is none.
    constexpr size_t kLongest = [] {
        size_t longest = 0;
        for (const KeywordEntry& k : kKeywords) {
            size_t n = 0;
            while (k.word[n] != '\0') ++n;
            longest = n > longest ? n : longest;
        }
        return longest;
    }();
    if (length > kLongest) return VDB_KW_NONE;
    // Where the keywords of each first letter start in the sorted table: the
    // search looks only among those of the word's first letter.
    struct LetterRanges {
        unsigned char start[27];
    };
    constexpr LetterRanges kRanges = [] {
        LetterRanges r{};
        constexpr size_t count = sizeof kKeywords / sizeof kKeywords[0];
        static_assert(count < 256);
        size_t k = 0;
        for (int letter = 0; letter <= 26; ++letter) {
            while (k < count && kKeywords[k].word[0] - 'a' < letter) ++k;
            r.start[letter] = static_cast<unsigned char>(k);
        }
        return r;
    }();
    if (length == 0) return VDB_KW_NONE;
    unsigned char folded[kLongest];
    for (size_t i = 0; i < length; ++i)
        folded[i] = static_cast<unsigned char>(scan_fold(static_cast<unsigned char>(word[i])));
    if (folded[0] < 'a' || folded[0] > 'z') return VDB_KW_NONE;
    size_t lo = kRanges.start[folded[0] - 'a'], hi = kRanges.start[folded[0] - 'a' + 1];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int r = compare_word(folded, length, kKeywords[mid].word);
        if (r == 0) return kKeywords[mid].code;
        if (r < 0) hi = mid;
        else lo = mid + 1;
    }
    return VDB_KW_NONE;
}

const char* vdb_keyword_name(int keyword) {
    static char names[VDB_KW_WORK + 1][16];
    if (keyword <= VDB_KW_NONE || keyword > VDB_KW_WORK) return nullptr;
    if (names[keyword][0] == '\0') {
        for (const auto& k : kKeywords) {
            if (k.code != keyword) continue;
            size_t i = 0;
            for (; k.word[i]; ++i) names[keyword][i] = static_cast<char>(k.word[i] - 'a' + 'A');
            names[keyword][i] = '\0';
            break;
        }
    }
    return names[keyword];
}
