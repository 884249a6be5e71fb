// Regular-expression compiler, the pattern text of compiled programs, and the
// translation of date formats between "%"-tokens and localised keywords; see
// regex.h for the compiled form.
#include "foundation/regex.h"

#include <array>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/textscan.h"
#include "foundation/textutil.h"
#include "screens/datetime.h"
#include "sm_msgs.h"

namespace {


// ---- Compiler ------------------------------------------------------------------

using Bitmap = std::array<uint8_t, 32>;

// Room that must be free before a class is compiled.
constexpr int kClassRoom = 34;

// c must lie in 0 to 255: c >> 3 picks the byte and c & 7 the bit, so "]" (93) is bit 5 of byte
// 11.
void bitmap_set(Bitmap& bits, int c) { bits[static_cast<size_t>(c >> 3)] |= static_cast<uint8_t>(1u << (c & 7)); }
bool bitmap_has(const Bitmap& bits, int c) { return (bits[static_cast<size_t>(c >> 3)] & (1u << (c & 7))) != 0; }

// Compiles in one pass from left to right, writing each item straight to the output. Operators
// that follow an item change its opcode in place through previous_, so nothing is parsed twice.
// One object serves one compilation.
class RxCompiler {
public:
    RxCompiler(const char* pattern, uint8_t* out) : pattern_(pattern), out_(out) {}

    // Sets only one of the two results: the length, end byte included, on success, or the pattern
    // offset of the error on failure.
    int run(int* out_length, int* error_position) {
        const int code = compile();
        if (code == RX_OK) {
            if (out_length != nullptr) *out_length = used_;
        } else if (error_position != nullptr) {
            *error_position = error_at_;
        }
        return code;
    }

private:
    const char* pattern_;
    uint8_t* out_;
    int used_ = 0;       // bytes written; always leaves room for the end byte
    // emit and compile_class set it; "*" and a repetition leave it alone, so a further operator
    // still applies to the same item.
    int previous_ = -1;  // offset of the previous item's opcode, -1 when none
    int groups_ = 0;     // groups started
    // A single flag is enough because a group inside a group is refused.
    bool group_open_ = false;
    // Indexed from 0; a back-reference is accepted only for a group marked here.
    std::array<bool, RX_MAX_GROUPS> closed_{};
    int error_at_ = 0;

    int fail(int code, size_t position) {
        error_at_ = static_cast<int>(position);
        return code;
    }

    // True when n more bytes fit and still leave room for the end byte.
    bool room(int n) const { return used_ + n + 1 <= RX_PROGRAM_MAX; }

    // Starts an item of opcode and operands; false when it does not fit.
    bool emit(std::initializer_list<uint8_t> bytes) {
        // Tested before anything is written, so a refused item leaves the program and previous_ as
        // they were.
        if (!room(static_cast<int>(bytes.size()))) return false;
        previous_ = used_;
        for (uint8_t b : bytes) out_[used_++] = b;
        return true;
    }

    // False at the start of the pattern and right after a group's start or end, where "*" is then
    // taken as a literal and "\{" is an error.
    bool previous_takes_operator() const {
        if (previous_ < 0) return false;
        const int kind = out_[previous_] & RX_KIND_MASK;
        return kind != RX_GROUP_START && kind != RX_GROUP_END;
    }

    int compile() {
        size_t i = 0;
        for (;;) {
            const char c = pattern_[i];
            if (c == '\0') {
                // Needs no test of its own, because room() keeps this byte free for every item.
                out_[used_++] = RX_END;
                return RX_OK;
            }
            if (c == '*' && previous_takes_operator()) {
                // The star is a bit in the opcode and takes no extra byte; a second "*" sets the
                // same bit again and changes nothing.
                out_[previous_] |= RX_STAR;
                ++i;
                continue;
            }
            if (c == '.') {
                if (!emit({RX_ANY})) return fail(RX_E_TOO_LONG, i);
                ++i;
                continue;
            }
            if (c == '[') {
                const int code = compile_class(&i);
                if (code != RX_OK) return code;
                continue;
            }
            if (c == '\\') {
                const int code = compile_escape(&i);
                if (code != RX_OK) return code;
                continue;
            }
            // Everything else is a plain literal, including a "*" with nothing to repeat and a "]"
            // outside a class.
            if (!emit({RX_LITERAL, static_cast<uint8_t>(c)})) return fail(RX_E_TOO_LONG, i);
            ++i;
        }
    }

    // A class at pattern_[*i] == '['; *i moves past its "]".
    int compile_class(size_t* i) {
        const size_t start = *i;
        // A class starts only where its largest form would fit.
        if (used_ + kClassRoom > RX_PROGRAM_MAX) return fail(RX_E_TOO_LONG, start);
        size_t j = start + 1;
        bool negated = false;
        if (pattern_[j] == '^') {
            negated = true;
            ++j;
        }
        Bitmap bits{};
        bool first = true;
        for (;;) {
            // Reads one member or range per turn into the bitmap. Looking ahead stays within the
            // string, since pattern_[j + 2] is read only when pattern_[j + 1] is "-".
            const unsigned char c = static_cast<unsigned char>(pattern_[j]);
            if (c == '\0') return fail(RX_E_CLASS_OPEN, j);
            // A "]" in first place, also after "^", is a member: "[]a]" holds "]" and "a".
            if (c == ']' && !first) {
                ++j;
                break;
            }
            first = false;
            const unsigned char next = static_cast<unsigned char>(pattern_[j + 1]);
            // A "-" just before the closing "]" is no range, so "[a-]" holds "a" and "-".
            if (next == '-' && pattern_[j + 2] != ']' && pattern_[j + 2] != '\0') {
                const int last = static_cast<unsigned char>(pattern_[j + 2]);
                // A range that runs backwards, such as "z-a", adds no members.
                for (int m = c; m <= last; ++m) bitmap_set(bits, m);
                j += 3;
            } else {
                bitmap_set(bits, c);
                ++j;
            }
        }
        if (negated) {
            // The stored bitmap is already inverted; RX_NEGATED lets rx_to_text invert it back and
            // write the "^".
            for (uint8_t& b : bits) b = static_cast<uint8_t>(~b);
            bits[0] &= 0xfe;  // character 0 never matches
        }
        // Only the bytes from the first to the last non-zero one are stored. "[a-c]" sets bits 1
        // to 3 of byte 12, so the item is the opcode, 12, 12 and 0x0e.
        int lo = 0;
        while (lo < 32 && bits[static_cast<size_t>(lo)] == 0) ++lo;
        int hi = 31;
        while (hi >= 0 && bits[static_cast<size_t>(hi)] == 0) --hi;
        // An empty bitmap is stored as the pair 32, 31 with no bytes after it, which rx_to_text
        // recognises; the size below then comes to 3.
        if (lo > hi) {
            lo = 32;
            hi = 31;
        }
        const int size = 3 + (hi - lo + 1);
        // The exact size, up to 3 + 32 = 35 bytes, is known only now.
        if (!room(size)) return fail(RX_E_TOO_LONG, start);
        previous_ = used_;
        out_[used_++] = static_cast<uint8_t>(RX_CLASS | (negated ? RX_NEGATED : 0));
        out_[used_++] = static_cast<uint8_t>(lo);
        out_[used_++] = static_cast<uint8_t>(hi);
        for (int b = lo; b <= hi; ++b) out_[used_++] = bits[static_cast<size_t>(b)];
        *i = j;
        return RX_OK;
    }

    // "\" and what follows it at pattern_[*i].
    int compile_escape(size_t* i) {
        const size_t at = *i;
        const char n = pattern_[at + 1];
        // Checked before *i moves on, as stepping over two characters would pass the end of the
        // string.
        if (n == '\0') return fail(RX_E_TRAILING_ESCAPE, at);
        *i = at + 2;
        if (n == '(') {
            // Groups are numbered from 0 in the program, in the order in which they start.
            if (groups_ >= RX_MAX_GROUPS) return fail(RX_E_GROUPS, at);
            if (group_open_) return fail(RX_E_NESTED, at);
            if (!emit({RX_GROUP_START, static_cast<uint8_t>(groups_)})) return fail(RX_E_TOO_LONG, at);
            ++groups_;
            group_open_ = true;
            return RX_OK;
        }
        if (n == ')') {
            if (!group_open_) return fail(RX_E_GROUP_CLOSE, at);
            // As groups do not nest, the open one is always the last one started.
            const int group = groups_ - 1;
            if (!emit({RX_GROUP_END, static_cast<uint8_t>(group)})) return fail(RX_E_TOO_LONG, at);
            group_open_ = false;
            closed_[static_cast<size_t>(group)] = true;
            return RX_OK;
        }
        if (n == '{') return compile_repetition(at, i);
        if (n >= '1' && n <= '9') {
            const int group = n - '1';
            // The group must be closed, not merely started: "\(a\1\)" is refused because group 0
            // is still open at the "\1".
            if (group >= groups_ || !closed_[static_cast<size_t>(group)]) return fail(RX_E_BACKREF, at);
            if (!emit({RX_BACKREF, static_cast<uint8_t>(group)})) return fail(RX_E_TOO_LONG, at);
            return RX_OK;
        }
        // Any other escaped character stands for itself. RX_ESCAPED records the backslash so that
        // rx_to_text can write it again.
        if (!emit({RX_LITERAL | RX_ESCAPED, static_cast<uint8_t>(n)})) return fail(RX_E_TOO_LONG, at);
        return RX_OK;
    }

    // A decimal number at pattern_[*j]; RX_E_DIGIT without a digit, RX_E_NUMBER for
    // 256 or more.
    int read_number(size_t* j, int* value) {
        if (!txt_is_digit(pattern_[*j])) return fail(RX_E_DIGIT, *j);
        const size_t start = *j;
        int n = 0;
        while (txt_is_digit(pattern_[*j])) {
            // Stops adding digits once n reaches 1000, so a long number cannot overflow, yet still
            // steps over them all. "99999" ends as 9999 and is refused as above 255.
            if (n < 1000) n = n * 10 + (pattern_[*j] - '0');
            ++*j;
        }
        if (n > 255) return fail(RX_E_NUMBER, start);
        *value = n;
        return RX_OK;
    }

    // The second character is read only after a backslash, so this never looks past the end of the
    // string.
    bool closing_at(size_t j) const { return pattern_[j] == '\\' && pattern_[j + 1] == '}'; }

    // "\{" at pattern_[at]; *i moves past the closing "\}".
    int compile_repetition(size_t at, size_t* i) {
        // Handles three forms: "\{3\}" stores 3 and 3, "\{3,\}" stores 3 and RX_NO_MAXIMUM,
        // "\{3,5\}" stores 3 and 5. The minimum is required, so "\{,5\}" fails with RX_E_DIGIT.
        if (!previous_takes_operator()) return fail(RX_E_NOTHING, at);
        size_t j = at + 2;
        int minimum = 0;
        int code = read_number(&j, &minimum);
        if (code != RX_OK) return code;
        int maximum = minimum;
        if (pattern_[j] == ',') {
            ++j;
            maximum = RX_NO_MAXIMUM;
            if (txt_is_digit(pattern_[j])) {
                const size_t max_at = j;
                code = read_number(&j, &maximum);
                if (code != RX_OK) return code;
                if (pattern_[j] == ',') return fail(RX_E_COMMA, j);
                // Tested before the range, so a missing "\}" is reported ahead of a maximum below
                // the minimum.
                if (!closing_at(j)) return fail(RX_E_REPEAT_CLOSE, j);
                if (maximum < minimum) return fail(RX_E_RANGE, max_at);
            } else if (pattern_[j] == ',') {
                return fail(RX_E_COMMA, j);
            }
        }
        if (!closing_at(j)) return fail(RX_E_REPEAT_CLOSE, j);
        // The repetition bytes follow the previous item, which is the last one
        // written; a second repetition replaces the first.
        if ((out_[previous_] & RX_REPEAT) == 0) {
            // The two bytes go directly behind the item's operands: "a\{2\}" becomes the literal
            // opcode with RX_REPEAT, "a", 2, 2.
            if (!room(2)) return fail(RX_E_TOO_LONG, at);
            out_[previous_] |= RX_REPEAT;
            used_ += 2;
        }
        out_[used_ - 2] = static_cast<uint8_t>(minimum);
        out_[used_ - 1] = static_cast<uint8_t>(maximum);
        *i = j + 2;
        return RX_OK;
    }
};

// ---- Compiled program to text ------------------------------------------------------

class TextWriter {
public:
    TextWriter(char* text, size_t size) : text_(text), size_(size) {}
    void put(char c) {
        // Keeps one byte for the terminator. After the first character that does not fit, later
        // ones are dropped too, so the text is a plain prefix of the full one.
        if (size_ > 0 && length_ + 1 < size_) {
            text_[length_++] = c;
        } else {
            overflow_ = true;
        }
    }
    void put(const char* s) {
        while (*s != '\0') put(*s++);
    }
    void put_number(int n) { put(std::to_string(n).c_str()); }
    int finish() {
        // With size 0 the buffer is never touched.
        if (size_ > 0) text_[length_] = '\0';
        return overflow_ ? -2 : static_cast<int>(length_);
    }

private:
    char* text_;
    size_t size_;
    size_t length_ = 0;
    bool overflow_ = false;
};

// Class members in character order, runs of four or more as first-last; "]" first,
// "-" first (or last when "]" took the first place), "^" last, so that the text
// compiles back to the same members.
void write_class(TextWriter& w, const Bitmap& bits, bool negated) {
    w.put('[');
    if (negated) w.put('^');
    const bool right_bracket = bitmap_has(bits, ']');
    const bool dash = bitmap_has(bits, '-');
    const bool caret = bitmap_has(bits, '^');
    if (right_bracket) w.put(']');
    if (dash && !right_bracket) w.put('-');
    auto ordinary = [&](int c) { return c != ']' && c != '-' && c != '^' && bitmap_has(bits, c); };
    // Starts at 1 because a pattern cannot contain character 0. Inverting a negated class back
    // sets that bit, and it is passed over here.
    for (int c = 1; c < 256;) {
        if (!ordinary(c)) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < 256 && ordinary(end + 1)) ++end;
        // Three characters take as much room written out as in the form "a-c", so only longer runs
        // are shortened.
        if (end - c + 1 >= 4) {
            w.put(static_cast<char>(c));
            w.put('-');
            w.put(static_cast<char>(end));
        } else {
            for (int m = c; m <= end; ++m) w.put(static_cast<char>(m));
        }
        c = end + 1;
    }
    if (caret) w.put('^');
    // Straight after the leading "]" a "-" could be read as a range, whereas before the closing
    // "]" compile_class takes it as a member.
    if (dash && right_bracket) w.put('-');
    w.put(']');
}

// True for a character that the compiler never takes as a plain literal.
bool always_special(uint8_t c) { return c == '.' || c == '[' || c == '\\'; }

}  // namespace

// out must have room for RX_PROGRAM_MAX bytes, as no size is passed. A null pattern compiles like
// an empty one, to the end byte alone. After an error out may hold a partial program without an
// end byte, and out_length is not set.
int rx_compile(const char* pattern, uint8_t* out, int* out_length, int* error_position) {
    if (out == nullptr) {
        if (error_position != nullptr) *error_position = 0;
        return RX_E_TOO_LONG;
    }
    RxCompiler compiler(pattern != nullptr ? pattern : "", out);
    return compiler.run(out_length, error_position);
}

// Walks the program item by item and checks that operands lie within length before reading them.
// Returns the text length, -1 for a damaged program, or -2 when the text does not fit.
int rx_to_text(const uint8_t* program, int length, char* text, size_t size) {
    TextWriter w(text, size);
    auto damaged = [&w] {
        // Terminates what was written so far, so the buffer holds a string even when -1 is
        // returned.
        w.finish();
        return -1;
    };
    if (program == nullptr || length <= 0) return damaged();
    const size_t n = static_cast<size_t>(length);
    size_t p = 0;
    // Follows the same rule as previous_takes_operator, so the text compiles back to the same
    // meaning.
    bool operator_target = false;  // whether a "*" here would apply to an item
    while (p < n) {
        const uint8_t op = program[p];
        if (op == RX_END) return w.finish();
        const int kind = op & RX_KIND_MASK;
        switch (kind) {
        case RX_LITERAL: {
            // Character 0 would end the text early, so it counts as damage.
            if (p + 1 >= n || program[p + 1] == 0) return damaged();
            const uint8_t c = program[p + 1];
            // A bare "*" is a literal only where no item stands before it to repeat; elsewhere it
            // needs the backslash to stay one.
            const bool needs_escape =
                (op & RX_ESCAPED) != 0 || always_special(c) || (c == '*' && operator_target);
            if (needs_escape) w.put('\\');
            w.put(static_cast<char>(c));
            p += 2;
            break;
        }
        case RX_ANY:
            w.put('.');
            p += 1;
            break;
        case RX_CLASS: {
            if (p + 2 >= n) return damaged();
            const int lo = program[p + 1];
            const int hi = program[p + 2];
            Bitmap bits{};
            size_t stored = 0;
            // The pair 32, 31 marks an empty class and must be let through before the test that
            // treats lo above hi as damage.
            if (!(lo == 32 && hi == 31)) {
                if (lo > hi || hi > 31) return damaged();
                stored = static_cast<size_t>(hi - lo + 1);
                if (p + 3 + stored > n) return damaged();
                for (size_t b = 0; b < stored; ++b) bits[static_cast<size_t>(lo) + b] = program[p + 3 + b];
            }
            const bool negated = (op & RX_NEGATED) != 0;
            if (negated) {
                for (uint8_t& b : bits) b = static_cast<uint8_t>(~b);
            }
            write_class(w, bits, negated);
            p += 3 + stored;
            break;
        }
        case RX_GROUP_START:
        case RX_GROUP_END:
        case RX_BACKREF: {
            if (p + 1 >= n || program[p + 1] >= RX_MAX_GROUPS) return damaged();
            w.put('\\');
            if (kind == RX_GROUP_START) {
                w.put('(');
            } else if (kind == RX_GROUP_END) {
                w.put(')');
            } else {
                w.put(static_cast<char>('1' + program[p + 1]));
            }
            p += 2;
            break;
        }
        default:
            return damaged();
        }
        // p now stands behind the item's operands, where the repetition bytes are if there are
        // any.
        operator_target = kind != RX_GROUP_START && kind != RX_GROUP_END;
        // The star is written before the repetition whatever the original order was; "a\{2\}*"
        // comes back as "a*\{2\}", which compiles to the same bytes.
        if ((op & RX_STAR) != 0) w.put('*');
        if ((op & RX_REPEAT) != 0) {
            if (p + 2 > n) return damaged();
            const int minimum = program[p];
            const int maximum = program[p + 1];
            w.put("\\{");
            w.put_number(minimum);
            if (maximum != minimum) {
                w.put(',');
                if (maximum != RX_NO_MAXIMUM) w.put_number(maximum);
            }
            w.put("\\}");
            p += 2;
        }
    }
    return damaged();  // no end byte
}

// ---- Date-format keywords ---------------------------------------------------------

namespace {

// Entry i belongs to dt_tokens[i]; the additional last entry stays null.
char* g_keywords[DT_TOKEN_COUNT + 1] = {};
bool g_keywords_loaded = false;
// Upper bound for the match lengths that date_local_to_tokens tries.
size_t g_keyword_longest = 0;

constexpr size_t kKeywordLimit = 256;

bool is_default_format_token(int index) { return index >= DT_DEFAULT_FIRST && index <= DT_DEFAULT_LAST; }

// Appends a piece to out when it fits within limit characters; false (and nothing
// appended) when it does not, so that no token or keyword is ever cut in half.
bool regex_append(std::string& out, size_t limit, const char* text, size_t length) {
    if (out.size() + length > limit) return false;
    out.append(text, length);
    return true;
}

// Copies what fits and terminates it. Returns -2 when the text was shortened here or by the caller
// (cut), or when there is no buffer to write to.
int finish_text(const std::string& built, char* out, size_t size, bool cut) {
    if (out == nullptr || size == 0) return -2;
    const size_t n = built.size() < size ? built.size() : size - 1;
    std::memcpy(out, built.data(), n);
    out[n] = '\0';
    return cut || n < built.size() ? -2 : 0;
}

}  // namespace

int date_keywords_load() {
    if (g_keywords_loaded) return 0;
    size_t longest = 0;
    for (int i = 0; i < DT_TOKEN_COUNT; ++i) {
        // The messages must be numbered consecutively from FM_YR4, in the order of dt_tokens.
        g_keywords[i] = mem_strndup(sm_msg_get(FM_YR4 + i), kKeywordLimit);
        if (g_keywords[i] == nullptr) {
            // Frees the keywords copied so far, so a later call starts from an empty table.
            date_keywords_reset();
            return -1;
        }
        const size_t length = std::strlen(g_keywords[i]);
        if (length > longest) longest = length;
    }
    g_keywords[DT_TOKEN_COUNT] = nullptr;
    g_keyword_longest = longest;
    // Set last: once it is true every keyword is present, and the conversions use the entries
    // without testing for null.
    g_keywords_loaded = true;
    return 0;
}

// Pointers obtained from date_keyword are invalid after this. The next conversion loads the
// messages again.
void date_keywords_reset() {
    for (char*& keyword : g_keywords) {
        sm_ffree(keyword);
        keyword = nullptr;
    }
    g_keywords_loaded = false;
    g_keyword_longest = 0;
}

// Does not load the table itself, so it answers null until date_keywords_load has succeeded.
const char* date_keyword(int index) {
    if (!g_keywords_loaded || index < 0 || index >= DT_TOKEN_COUNT) return nullptr;
    return g_keywords[index];
}

int date_tokens_to_local(const char* format, char* out, size_t size) {
    if (date_keywords_load() != 0) return -1;
    std::string built;
    // Leaves room for the terminator, so an overflow shows as a whole piece left out and not as
    // half a keyword.
    const size_t limit = size > 0 ? size - 1 : 0;
    bool cut = false;
    int length = 0;
    // tok_next gets the format once and null afterwards to go on in the same string. A length of 0
    // marks a single literal character at t.
    for (const char* t = tok_next(format != nullptr ? format : "", &length); t != nullptr;
         t = tok_next(nullptr, &length)) {
        if (cut) break;
        if (length == 0) {
            cut |= !regex_append(built, limit, t, 1);  // a literal, or the "%" of "%%"
            continue;
        }
        const int index = tok_lookup(dt_tokens, t, length);
        // A token missing from dt_tokens is dropped without output or error.
        if (index < 0) continue;
        const char* keyword = g_keywords[index];
        cut |= !regex_append(built, limit, keyword, std::strlen(keyword));
    }
    return finish_text(built, out, size, cut);
}

int date_local_to_tokens(const char* text, char* out, size_t size) {
    if (date_keywords_load() != 0) return -1;
    std::string built;
    size_t limit = size > 0 ? size - 1 : 0;
    // The result is held to DATE_TOKENS_MAX even when the caller's buffer is larger.
    if (limit > static_cast<size_t>(DATE_TOKENS_MAX)) limit = DATE_TOKENS_MAX;
    bool cut = false;
    const char* p = text != nullptr ? text : "";
    while (*p != '\0' && !cut) {
        const size_t rest = std::strlen(p);
        int found = -1;
        size_t found_length = 0;
        // Tries the longest length first, so where one keyword begins with another the longer one
        // wins. Of keywords with equal text the lowest index is taken, and an empty keyword never
        // matches.
        for (size_t want = g_keyword_longest < rest ? g_keyword_longest : rest; want > 0 && found < 0; --want) {
            for (int i = 0; i < DT_TOKEN_COUNT; ++i) {
                // The default-format entries are never produced from local text, so a keyword
                // equal to one of theirs can only match another entry.
                if (is_default_format_token(i)) continue;
                const char* keyword = g_keywords[i];
                if (std::strlen(keyword) == want && std::strncmp(p, keyword, want) == 0) {
                    found = i;
                    found_length = want;
                    break;
                }
            }
        }
        if (found >= 0) {
            const std::string token = std::string("%") + dt_tokens[found];
            cut = !regex_append(built, limit, token.c_str(), token.size());
            p += found_length;
        } else if (*p == '%') {
            // Doubled so that date_tokens_to_local reads it back as a literal "%" and not as the
            // start of a token.
            cut = !regex_append(built, limit, "%%", 2);
            ++p;
        } else {
            cut = !regex_append(built, limit, p, 1);
            ++p;
        }
    }
    return finish_text(built, out, size, cut);
}
