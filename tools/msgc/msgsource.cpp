// Parser of message-file text sources (format in msgsource.h).
#include "msgsource.h"

#include <cctype>
#include <sstream>

#include "tools/sourceline.h"

namespace {

constexpr int kClassShift = 12;
constexpr int kClassSize = 4096;
constexpr int kClassCount = 16;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void skip_blanks(const std::string& line, size_t* at) {
    while (*at < line.size() && is_blank(line[*at])) ++*at;
}

bool rest_is_empty(const std::string& line, size_t at) {
    skip_blanks(line, &at);
    return at == line.size() || line[at] == '#';
}

std::string word_at(const std::string& line, size_t* at) {
    skip_blanks(line, at);
    size_t start = *at;
    while (*at < line.size() && !is_blank(line[*at]) && line[*at] != '#') ++*at;
    return line.substr(start, *at - start);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at line[*at] == '"'. Empty string on success,
// else what is wrong.
std::string quoted_text(const std::string& line, size_t* at, std::string* out) {
    ++*at;
    while (*at < line.size()) {
        char c = line[(*at)++];
        if (c == '"') return {};
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (*at >= line.size()) break;
        char e = line[(*at)++];
        switch (e) {
            case '"': out->push_back('"'); break;
            case '\\': out->push_back('\\'); break;
            case 'n': out->push_back('\n'); break;
            case 't': out->push_back('\t'); break;
            case 'r': out->push_back('\r'); break;
            case 'x': {
                int high = *at < line.size() ? hex_value(line[*at]) : -1;
                int low = *at + 1 < line.size() ? hex_value(line[*at + 1]) : -1;
                if (high < 0 || low < 0) return "\\x needs two hex digits";
                int value = high * 16 + low;
                if (value == 0) return "a text cannot hold a zero byte";
                out->push_back(static_cast<char>(value));
                *at += 2;
                break;
            }
            default: return std::string("unknown escape \\") + e;
        }
    }
    return "text without its closing quote";
}

bool valid_name(const std::string& word) {
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

bool parse_int(const std::string& word, int* value) {
    if (word.empty() || word.size() > 9) return false;
    int v = 0;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

class Parser {
public:
    Parser(const std::string& path, MsgSource* source, std::vector<std::string>* errors)
        : path_(path), source_(source), errors_(errors) {}

    void line(int number, const std::string& text) {
        line_number_ = number;
        size_t at = 0;
        skip_blanks(text, &at);
        if (at == text.size() || text[at] == '#') return;
        if (text.compare(at, 7, "section") == 0 && (at + 7 == text.size() || is_blank(text[at + 7]))) {
            section(text, at + 7);
        } else if (std::isdigit(static_cast<unsigned char>(text[at]))) {
            entry(text, at);
        } else {
            fail("expected \"section\" or a message number");
        }
    }

    int error_count() const { return error_count_; }

private:
    std::string where() const { return path_ + ":" + std::to_string(line_number_); }

    void fail(const std::string& what) {
        errors_->push_back(where() + ": " + what);
        ++error_count_;
    }

    void section(const std::string& text, size_t at) {
        std::string id = word_at(text, &at);
        std::string class_word = word_at(text, &at);
        int msg_class = 0;
        if (id.empty() || (id != "-" && id.size() != 2)) {
            fail("a section id is two characters, or \"-\" for none");
            return;
        }
        if (!parse_int(class_word, &msg_class) || msg_class >= kClassCount) {
            fail("a section needs its class, 0 to 15");
            return;
        }
        if (!rest_is_empty(text, at)) {
            fail("unexpected text after the section's class");
            return;
        }
        MsgSection fresh;
        if (id != "-") {
            fresh.id[0] = id[0];
            fresh.id[1] = id[1];
        }
        for (const MsgSection& s : source_->sections) {
            if (s.id[0] == fresh.id[0] && s.id[1] == fresh.id[1]) {
                fail("section " + id + " already given at " + s.where);
                current_ = -1;
                return;
            }
        }
        fresh.msg_class = msg_class;
        fresh.where = where();
        source_->sections.push_back(fresh);
        current_ = static_cast<int>(source_->sections.size()) - 1;
    }

    void entry(const std::string& text, size_t at) {
        if (current_ < 0) {
            fail("a message outside a section");
            return;
        }
        MsgSection& section = source_->sections[current_];
        MsgEntry e;
        std::string number_word = word_at(text, &at);
        int base = section.msg_class << kClassShift;
        if (!parse_int(number_word, &e.number) || e.number < base || e.number >= base + kClassSize) {
            fail("message number " + number_word + " is not in class " + std::to_string(section.msg_class) +
                 " (" + std::to_string(base) + " to " + std::to_string(base + kClassSize - 1) + ")");
            return;
        }
        skip_blanks(text, &at);
        if (at < text.size() && text[at] != '"') {
            e.name = word_at(text, &at);
            if (!valid_name(e.name)) {
                fail("bad message name " + e.name);
                return;
            }
            skip_blanks(text, &at);
        }
        if (at >= text.size() || text[at] != '"') {
            fail("expected the message text in double quotes");
            return;
        }
        std::string problem = quoted_text(text, &at, &e.text);
        if (!problem.empty()) {
            fail(problem);
            return;
        }
        if (!rest_is_empty(text, at)) {
            fail("unexpected text after the message text");
            return;
        }
        for (const MsgEntry& other : section.entries) {
            if (other.number == e.number) {
                fail("message " + number_word + " already given at " + other.where);
                return;
            }
        }
        e.where = where();
        section.entries.push_back(std::move(e));
    }

    std::string path_;
    MsgSource* source_;
    std::vector<std::string>* errors_;
    int current_ = -1;  // index of the section being read, -1 for none
    int line_number_ = 0;
    int error_count_ = 0;
};

}  // namespace

int msg_source_parse_text(const std::string& path, const std::string& text, MsgSource* source,
                          std::vector<std::string>* errors) {
    Parser parser(path, source, errors);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) parser.line(++number, line);
    return parser.error_count();
}

int msg_source_parse_file(const std::string& path, MsgSource* source, std::vector<std::string>* errors) {
    std::string text;
    if (!tool_source::read_source(path, &text)) {
        errors->push_back(path + ": cannot be read");
        return 1;
    }
    return msg_source_parse_text(path, text, source, errors);
}
