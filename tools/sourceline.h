// The line syntax that the tools' text sources share: words separated by
// blanks, texts in double quotes with the escapes \" \\ \n \t and \xHH, and
// comments from '#' to the end of the line; and the reading of a source file.
#pragma once

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tool_source {

// Reads a whole source file into *text; false when it cannot be read.
inline bool read_source(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

struct Token {
    std::string text;
    bool quoted;
};

// A keyword of a source and the value it stands for.
struct Word {
    const char* word;
    int value;
};

// The value of a keyword in a table of them; false when the table has none.
template <size_t N>
bool look_up(const Word (&table)[N], const std::string& word, int* value) {
    for (const Word& w : table) {
        if (word == w.word) {
            *value = w.value;
            return true;
        }
    }
    return false;
}

// A whole decimal, octal (0...) or hexadecimal (0x...) integer that fits an int.
inline bool parse_number(const std::string& text, int* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Splits a line into its tokens. On a bad text, *error says what is wrong and
// the result is false.
inline bool tokenize(const std::string& text, std::vector<Token>* tokens, std::string* error) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char d = text[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    if (i >= text.size()) break;
                    const char e = text[i++];
                    if (e == '"' || e == '\\') {
                        d = e;
                    } else if (e == 'n') {
                        d = '\n';
                    } else if (e == 't') {
                        d = '\t';
                    } else if (e == 'x' && i + 1 < text.size() && hex_digit(text[i]) >= 0 &&
                               hex_digit(text[i + 1]) >= 0) {
                        d = static_cast<char>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1]));
                        i += 2;
                        if (d == '\0') {
                            *error = "\\x00 cannot stand in a text";
                            return false;
                        }
                    } else {
                        *error = std::string("unknown escape \\") + e;
                        return false;
                    }
                }
                value.push_back(d);
            }
            if (!closed) {
                *error = "the quoted text is not closed";
                return false;
            }
            tokens->push_back({value, true});
        } else {
            const size_t start = i;
            while (i < text.size() && !is_blank(text[i]) && text[i] != '"' && text[i] != '#') ++i;
            tokens->push_back({text.substr(start, i - start), false});
        }
    }
    return true;
}

}  // namespace tool_source
