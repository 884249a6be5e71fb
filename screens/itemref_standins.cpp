// Stand-in for the calculator's reference parser; see itemref_standins.h.
#include "screens/itemref_standins.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "foundation/textutil.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"

namespace {

// Reads one textual item reference in a single left-to-right pass and writes what it finds into a
// caller-supplied ItemRefParse. calc_eval_item_ref checks its arguments and builds a Parser, whose
// run reads the leading name or number and then hands each suffix to subscript, substring or scope
// by its first character. These all advance the same p, so after a failure p shows how far the
// reading got. Repeated suffixes are detected from what the output already holds, which is why it
// has to be cleared beforehand.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A character that ends a name: the end, white space, or punctuation other than
// "$", "." and "_".
bool ends_name(char c) {
    if (c == '\0' || std::isspace(static_cast<unsigned char>(c))) return true;
    return c != '$' && c != '.' && c != '_' && std::ispunct(static_cast<unsigned char>(c));
}

// Reads an unsigned decimal number at p, capped at INT_MAX; -1 when no digit.
long long read_number(const char*& p) {
    if (!is_digit(*p)) return -1;
    long long n = 0;
    while (is_digit(*p)) {
        // Accumulation stops once n passes INT_MAX, but the remaining digits are still consumed.
        // The largest step is 2147483647 * 10 + 9, which a long long holds.
        if (n <= INT_MAX) n = n * 10 + (*p - '0');
        ++p;
    }
    return n > INT_MAX ? INT_MAX : n;
}

struct Parser {
    const char* start;
    const char* p;
    int field;
    int occurrence;
    ItemRefParse* out;
    int error = 0;

    int fail(int code) {
        error = code;
        return code;
    }

    // "[k]", "[+k]", "[-k]", "[]", "[[k]]".
    int subscript() {
        bool element = p[1] == '[';
        p += element ? 2 : 1;
        while (*p == ' ') ++p;
        // One subscript of any form is the limit: after "[2]", a following "[[1]]" or "[]" fails
        // here.
        if (out->subscript_flags & (REF_SUB_PRESENT | REF_SUB_ALL)) return fail(CALC_E_SUBSCRIPT);
        if (!element && *p == ']') {
            ++p;
            out->subscript_flags |= REF_SUB_ALL;
            return 0;
        }
        int sign = 0;
        if (*p == '+') sign = 1, ++p;
        else if (*p == '-') sign = -1, ++p;
        long long n = read_number(p);
        if (n < 0) return fail(CALC_E_SUBSCRIPT);
        long long value = n;
        if (sign != 0) {
            // A signed zero is refused. Otherwise the offset counts from the base: with occurrence
            // 3, "[+2]" gives 5 and "[-2]" gives 1, while "[-4]" gives -1 and fails the range
            // check below.
            if (n == 0) return fail(CALC_E_SUBSCRIPT);
            value = static_cast<long long>(occurrence) + sign * n;
        }
        if (value < 0 || value > INT_MAX) return fail(CALC_E_SUBSCRIPT);
        while (*p == ' ') ++p;
        if (*p != ']' || (element && p[1] != ']')) return fail(CALC_E_SUBSCRIPT);
        p += element ? 2 : 1;
        out->subscript_flags |= REF_SUB_PRESENT | (element ? REF_SUB_ELEMENT : 0);
        out->subscript = static_cast<int32_t>(value);
        return 0;
    }

    // "(start[,length])".
    int substring() {
        // A stored start of 0 means no substring yet; that works because a parsed start below 1 is
        // refused.
        if (out->substring_start != 0) return fail(CALC_E_SUBSCRIPT);
        ++p;
        while (*p == ' ') ++p;
        long long start = read_number(p);
        if (start < 1) return fail(CALC_E_SUBSCRIPT);
        while (*p == ' ') ++p;
        // Without a comma the length stays 0, so "(3)" and "(3,0)" store the same values. "(3,)"
        // fails, since a comma must be followed by a digit.
        long long length = 0;
        if (*p == ',') {
            ++p;
            while (*p == ' ') ++p;
            length = read_number(p);
            if (length < 0) return fail(CALC_E_SUBSCRIPT);
            while (*p == ' ') ++p;
        }
        if (*p == ',') return fail(CALC_E_SUBSCRIPT);
        if (*p != ')') return fail(CALC_E_PAREN);
        ++p;
        out->substring_start = static_cast<int32_t>(start);
        out->substring_length = static_cast<int32_t>(length);
        return 0;
    }

    // "@screen", "@#n", "@#-n", "@*", "@@block", "@@*".
    int scope() {
        if (out->scope != SCOPE_NONE) return fail(CALC_E_SCOPE);
        bool ldb = p[1] == '@';
        p += ldb ? 2 : 1;
        if (*p == '*') {
            ++p;
            out->scope = ldb ? SCOPE_ALL_LDBS : SCOPE_ALL_WINDOWS;
            std::strcpy(out->scope_name, "*");
            return 0;
        }
        if (*p == '#') {
            if (ldb) return fail(CALC_E_SCOPE);
            ++p;
            bool below_top = *p == '-';
            if (below_top) ++p;
            long long n = read_number(p);
            if (n < 0 || !ends_name(*p)) return fail(CALC_E_SCOPE);
            // Counts down from the highest window number: with 4 windows "@#-0" is 3 and "@#-1" is
            // 2, while "@#-4" gives -1 and is refused.
            long long number = below_top ? static_cast<long long>(scr_window_count()) - 1 - n : n;
            if (number < 0) return fail(CALC_E_SCOPE);
            out->scope = SCOPE_WINDOW_NUMBER;
            out->scope_number = static_cast<int32_t>(number);
            return 0;
        }
        size_t length = 0;
        while (!ends_name(p[length])) ++length;
        if (length == 0 || length > REF_PARSE_SCOPE_MAX) return fail(CALC_E_SCOPE);
        std::memcpy(out->scope_name, p, length);
        out->scope_name[length] = '\0';
        p += length;
        out->scope = ldb ? SCOPE_LDB : SCOPE_WINDOW;
        return 0;
    }

    int run() {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') return fail(CALC_E_EMPTY);
        if (*p == '#') {
            ++p;
            int sign = 0;
            if (*p == '+') sign = 1, ++p;
            else if (*p == '-') sign = -1, ++p;
            long long n = read_number(p);
            if (n < 0) return fail(CALC_E_REFERENCE);
            long long number = n;
            if (sign != 0) {
                // A relative number needs a positive base field: with field 5, "#+2" gives 7 and
                // "#-6" gives -1, which is refused below.
                if (field <= 0) return fail(CALC_E_REFERENCE);
                number = static_cast<long long>(field) + sign * n;
                out->parser_marks |= 1;
            }
            if (number < 0 || number > INT_MAX) return fail(CALC_E_REFERENCE);
            out->name_kind = REF_PARSE_NUMBER;
            out->number = static_cast<int32_t>(number);
        } else {
            const char* name = p;
            if (*p == '@') ++p;
            while (!ends_name(*p)) ++p;
            size_t length = static_cast<size_t>(p - name);
            // Refuses text that starts with other punctuation, a lone "@" and a name with a
            // leading digit, so a plain number must be written with "#".
            if (length == 0 || (name[0] == '@' && length == 1) || is_digit(name[0]))
                return fail(CALC_E_REFERENCE);
            if (length > REF_PARSE_NAME_MAX) return fail(CALC_E_REFERENCE);
            std::memcpy(out->name, name, length);
            out->name[length] = '\0';
            out->name_kind = REF_PARSE_NAME;
        }
        for (;;) {
            int r = 0;
            if (*p == '[') r = subscript();
            else if (*p == '(') r = substring();
            else if (*p == '@') r = scope();
            else if (p[0] == '-' && p[1] == '>') r = fail(CALC_E_PROPERTY);
            else break;
            if (r != 0) return r;
        }
        return 0;
    }
};

}  // namespace

int calc_eval_item_ref(ItemRefParse* parse, const char** cursor, int field, int occurrence, int,
                       int* error_position) {
    if (parse == nullptr || cursor == nullptr || *cursor == nullptr) return CALC_E_EMPTY;
    if (occurrence == -1) return CALC_E_REFERENCE;
    Parser parser{*cursor, *cursor, field, occurrence, parse};
    int result = parser.run();
    // On failure *cursor keeps its old value, but *parse may already hold the parts read before
    // the fault.
    if (result != 0) {
        if (error_position != nullptr) *error_position = static_cast<int>(parser.p - parser.start);
        return result;
    }
    *cursor = parser.p;
    return 0;
}
