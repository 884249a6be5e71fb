// The statement in progress as it is shown; see stmttext.h.
//
// Masking reads the text the way the interpreter does: an optional WITH prefix
// (WITH ENGINE|CONNECTION|CURSOR name), then DECLARE with CONNECTION before or
// after the name. Only such statements carry passwords. Their options are
// scanned word by word: the value after the keyword PASSWORD (with or without
// "=") is replaced, and inside every value the parts "PWD=..." and
// "PASSWORD=..." up to the next ";" are replaced as well, which covers
// connection strings handed to an engine keyword.
#include "dbi/stmttext.h"

#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "dbi/support.h"

namespace {

std::string g_text;
std::string g_name;
bool g_has_name = false;

constexpr const char* kMask = "********";


bool word_is(const std::string& text, size_t start, size_t end, const char* word) {
    size_t length = std::strlen(word);
    if (end - start != length) return false;
    for (size_t k = 0; k < length; ++k)
        if (std::toupper(static_cast<unsigned char>(text[start + k])) != word[k]) return false;
    return true;
}

// Reads a word of letters, digits and underscores at pos (blanks skipped
// first); [start, end) is the word, pos moves past it.
void next_word(const std::string& text, size_t& pos, size_t& start, size_t& end) {
    while (pos < text.size() && dbi_is_blank(text[pos])) ++pos;
    start = pos;
    while (pos < text.size() && dbi_is_word_char(text[pos])) ++pos;
    end = pos;
}

// Skips a name (any characters up to a blank) at pos.
void skip_name(const std::string& text, size_t& pos) {
    while (pos < text.size() && dbi_is_blank(text[pos])) ++pos;
    while (pos < text.size() && !dbi_is_blank(text[pos])) ++pos;
}

bool is_option_keyword(const std::string& text, size_t start, size_t end) {
    static const char* const kKeywords[] = {"CURSORS", "DATABASE", "DICTIONARY", "INTERFACES",
                                            "PASSWORD", "SECURE",  "SERVER",     "TIMEOUT", "USER"};
    for (const char* keyword : kKeywords)
        if (word_is(text, start, end, keyword)) return true;
    return false;
}

bool declares_connection(const std::string& text, size_t& options_start) {
    size_t pos = 0;
    size_t start = 0;
    size_t end = 0;
    next_word(text, pos, start, end);
    if (word_is(text, start, end, "WITH")) {
        next_word(text, pos, start, end);
        skip_name(text, pos);
        next_word(text, pos, start, end);
    }
    if (!word_is(text, start, end, "DECLARE")) return false;
    next_word(text, pos, start, end);
    if (word_is(text, start, end, "CONNECTION")) {
        next_word(text, pos, start, end);
        options_start = pos;
        return true;
    }
    next_word(text, pos, start, end);
    if (!word_is(text, start, end, "CONNECTION")) return false;
    options_start = pos;
    return true;
}

}  // namespace

std::string dbi_text_mask_secrets(const char* source) {
    const std::string text = source != nullptr ? source : "";
    size_t pos = 0;
    if (!declares_connection(text, pos)) return text;

    const size_t n = text.size();
    std::vector<std::pair<size_t, size_t>> ranges;  // [start, end) to mask, in order

    // Masks the "PWD=" and "PASSWORD=" parts of a value [start, end).
    auto mask_inside = [&](size_t start, size_t end) {
        size_t p = start;
        while (p < end) {
            if (!dbi_is_word_char(text[p]) || (p > start && dbi_is_word_char(text[p - 1]))) {
                ++p;
                continue;
            }
            size_t q = p;
            while (q < end && dbi_is_word_char(text[q])) ++q;
            if (word_is(text, p, q, "PWD") || word_is(text, p, q, "PASSWORD")) {
                size_t r = q;
                while (r < end && dbi_is_blank(text[r])) ++r;
                if (r < end && text[r] == '=') {
                    size_t v = r + 1;
                    size_t w = v;
                    while (w < end && text[w] != ';') ++w;
                    if (w > v) ranges.emplace_back(v, w);
                    q = w;
                }
            }
            p = q;
        }
    };
    // The extent of the value at start: a quoted text (inside its quotes), else
    // up to a blank or a comma. next is where reading goes on.
    auto extent = [&](size_t start, size_t& inner_start, size_t& inner_end, size_t& next) {
        if (dbi_is_quote(text[start])) {
            char quote = text[start];
            size_t p = start + 1;
            while (p < n && text[p] != quote) p += text[p] == '\\' && p + 1 < n ? 2 : 1;
            if (p > n) p = n;
            inner_start = start + 1;
            inner_end = p;
            next = p < n ? p + 1 : n;
            return;
        }
        size_t p = start;
        while (p < n && !dbi_is_blank(text[p]) && text[p] != ',') ++p;
        inner_start = start;
        inner_end = p;
        next = p;
    };

    while (pos < n) {
        if (dbi_is_blank(text[pos]) || text[pos] == ',') {
            ++pos;
            continue;
        }
        size_t inner_start = 0;
        size_t inner_end = 0;
        size_t next = 0;
        if (!dbi_is_word_char(text[pos])) {
            extent(pos, inner_start, inner_end, next);
            mask_inside(inner_start, inner_end);
            pos = next;
            continue;
        }
        size_t word_end = pos;
        while (word_end < n && dbi_is_word_char(text[word_end])) ++word_end;
        size_t value = word_end;
        while (value < n && dbi_is_blank(text[value])) ++value;
        bool has_equals = value < n && text[value] == '=';
        if (has_equals) {
            ++value;
            while (value < n && dbi_is_blank(text[value])) ++value;
        }
        if (word_is(text, pos, word_end, "PASSWORD")) {
            if (value >= n || text[value] == ',') {
                pos = value;
                continue;
            }
            // Without "=", a keyword after PASSWORD means it was given no value.
            size_t next_word_end = value;
            while (next_word_end < n && dbi_is_word_char(text[next_word_end])) ++next_word_end;
            if (!has_equals && next_word_end > value && is_option_keyword(text, value, next_word_end) &&
                (next_word_end >= n || dbi_is_blank(text[next_word_end]))) {
                pos = value;
                continue;
            }
            extent(value, inner_start, inner_end, next);
            if (inner_end > inner_start) ranges.emplace_back(inner_start, inner_end);
            pos = next;
            continue;
        }
        if (has_equals && value < n) {
            extent(value, inner_start, inner_end, next);
        } else {
            extent(pos, inner_start, inner_end, next);
        }
        mask_inside(inner_start, inner_end);
        pos = next;
    }

    std::string shown;
    size_t copied = 0;
    for (const auto& [start, end] : ranges) {
        shown.append(text, copied, start - copied);
        shown.append(kMask);
        copied = end;
    }
    shown.append(text, copied, std::string::npos);
    return shown;
}

void dbi_stmt_text_set(const char* text) { g_text = dbi_text_mask_secrets(text); }

const char* dbi_stmt_text() { return g_text.c_str(); }

void dbi_stmt_name_set(const char* name) {
    g_has_name = name != nullptr;
    g_name = name != nullptr ? name : "";
}

const char* dbi_stmt_name() { return g_has_name ? g_name.c_str() : nullptr; }
