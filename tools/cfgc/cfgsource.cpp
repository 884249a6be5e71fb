// Parsers of the configuration text sources; the syntax is described in
// cfgsource.h. Each parser stops at the first bad line and reports it with the
// file name and line number.
#include "cfgsource.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "foundation/bigendian.h"
#include "sm_keys.h"
#include "sm_setup.h"

namespace {

enum class TokenKind { word, text, equals };

struct Token {
    TokenKind kind;
    std::string value;  // a word's characters, or a text's bytes
};

// Lines without tokens are dropped but still counted, so a Line from tokenize holds at least one
// token and number matches the source file.
struct Line {
    int number;
    std::vector<Token> tokens;
};

// A fault at a line; turned into a CfgError by the parser's caller.
struct LineFault {
    int line;
    std::string what;
};

// Being noreturn lets callers go on after a failed check without another branch; need_family, for
// one, dereferences its pointer straight after the test.
[[noreturn]] void fault(int line, std::string what) { throw LineFault{line, std::move(what)}; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting after its opening quote; pos ends after the
// closing quote.
std::string read_text(std::string_view s, size_t& pos, int line) {
    // The view holds a single source line, so a quote left open at its end is a fault and a text
    // cannot run on to the next line.
    std::string out;
    for (;;) {
        if (pos >= s.size()) fault(line, "a quoted text is not closed");
        char c = s[pos++];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size()) fault(line, "a quoted text is not closed");
        char e = s[pos++];
        switch (e) {
        case 'E':
        case 'e': out += '\x1b'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        // Takes no further digits: \012 gives a NUL byte followed by the characters 1 and 2.
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            int value = 0;
            int digits = 0;
            // At most two digits are taken, so a character that looks hexadecimal may follow
            // directly: \x41B gives A and then B, and \x9g gives byte 9 and then g.
            while (digits < 2 && pos < s.size() && hex_digit(s[pos]) >= 0) {
                value = value * 16 + hex_digit(s[pos++]);
                ++digits;
            }
            if (digits == 0) fault(line, "\\x needs a hexadecimal digit");
            out += static_cast<char>(value);
            break;
        }
        default: fault(line, std::string("unknown escape \\") + e);
        }
    }
}

// Splits the whole text before a parser sees any of it. A # starts a comment only outside quotes,
// because read_text consumes a quoted text in one go. Blanks are needed only between two words:
// name="x" gives a word, an equals and a text.
std::vector<Line> tokenize(const std::string& text) {
    std::vector<Line> lines;
    int number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view s(text.data() + start, end - start);
        ++number;
        Line line{number, {}};
        size_t pos = 0;
        while (pos < s.size()) {
            char c = s[pos];
            // Treating \r as a blank lets sources with CRLF line ends read the same as those with
            // LF.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++pos;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                ++pos;
                line.tokens.push_back({TokenKind::text, read_text(s, pos, number)});
            } else if (c == '=') {
                ++pos;
                line.tokens.push_back({TokenKind::equals, "="});
            } else {
                // A minus or a backslash is an ordinary character of a word, so -5 and 65-90 are
                // one word each.
                size_t w = pos;
                while (w < s.size() && s[w] != ' ' && s[w] != '\t' && s[w] != '\r' && s[w] != '"' &&
                       s[w] != '=' && s[w] != '#')
                    ++w;
                line.tokens.push_back({TokenKind::word, std::string(s.substr(pos, w - pos))});
                pos = w;
            }
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Walks the tokens of one line.
class Reader {
public:
    // Only a reference is kept, so the line must outlive the Reader. Tokens are not changed, so a
    // pointer from peek stays usable after a step.
    explicit Reader(const Line& line) : line_(line) {}
    int line() const { return line_.number; }
    bool done() const { return pos_ >= line_.tokens.size(); }
    const Token* peek() const { return done() ? nullptr : &line_.tokens[pos_]; }
    bool peek_word(std::string_view w) const {
        const Token* t = peek();
        return t != nullptr && t->kind == TokenKind::word && t->value == w;
    }

    std::string word(const char* what) {
        const Token* t = peek();
        if (t == nullptr || t->kind != TokenKind::word) fault(line(), std::string("expected ") + what);
        ++pos_;
        return t->value;
    }
    std::string text(const char* what) {
        const Token* t = peek();
        if (t == nullptr || t->kind != TokenKind::text) fault(line(), std::string("expected ") + what + " in quotes");
        ++pos_;
        return t->value;
    }
    // A word or a quoted text.
    std::string name(const char* what) {
        // Quotes are needed only for a name with blanks, quotes, = or #, or for an empty name,
        // which callers refuse themselves where it matters.
        const Token* t = peek();
        if (t == nullptr || t->kind == TokenKind::equals) fault(line(), std::string("expected ") + what);
        ++pos_;
        return t->value;
    }
    void equals() {
        const Token* t = peek();
        if (t == nullptr || t->kind != TokenKind::equals) fault(line(), "expected \"=\"");
        ++pos_;
    }
    // Both limits are inclusive. Callers cast the result to int or a byte, so the limits they pass
    // must fit that type.
    long number(const char* what, long min, long max) {
        const std::string w = word(what);
        long value = 0;
        if (!parse_number(w, &value)) fault(line(), std::string(what) + ": \"" + w + "\" is not a number");
        if (value < min || value > max)
            fault(line(), std::string(what) + " " + w + " is outside " + std::to_string(min) + " to " +
                              std::to_string(max));
        return value;
    }
    void end() {
        if (!done()) fault(line(), "unexpected \"" + line_.tokens[pos_].value + "\"");
    }

    // Reports failure by its result instead of a fault, so parsers can test whether a word is a
    // number before choosing how to read it. Only success writes to out.
    static bool parse_number(const std::string& w, long* out) {
        if (w.empty()) return false;
        const char* begin = w.c_str();
        char* stop = nullptr;
        // Base 16 needs the 0x prefix; everything else is decimal, so 010 is ten, not eight. With
        // a sign before the prefix, as in -0x10, decimal reading stops at the x and the word is
        // refused.
        const bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
        // A number too big for a long comes back as the nearest limit of the type, which the
        // callers' range checks then refuse.
        long v = std::strtol(begin, &stop, hex ? 16 : 10);
        if (stop == begin || *stop != '\0') return false;
        *out = v;
        return true;
    }

private:
    const Line& line_;
    size_t pos_ = 0;
};

// Runs one parser and turns a LineFault into "path:line: what". Other exceptions pass through. The
// content being filled may be incomplete when the result is false.
template <typename Fn>
bool parse_with(const std::string& path, const std::string& text, CfgError* error, Fn&& fn) {
    try {
        fn(tokenize(text));
        return true;
    } catch (const LineFault& f) {
        error->text = path + ":" + std::to_string(f.line) + ": " + f.what;
        return false;
    }
}

// ---- Set-up ----

void parse_setup_lines(const std::vector<Line>& lines, SetupFileContent* out) {
    // The index alone would clash, as string option 3 and start-up value 3 are different
    // variables. A name and its number lead to the same pair, so giving a variable once each way
    // is caught too.
    std::set<std::pair<int, int>> seen_values;  // {1 string / 2 start-up, index}
    std::set<int> seen_options;
    SetupFileContent::Value* last = nullptr;
    for (const Line& l : lines) {
        Reader r(l);
        if (r.peek()->kind == TokenKind::text) {
            if (last == nullptr) fault(l.number, "texts without a variable to continue");
            while (!r.done()) last->texts += r.text("a text") + '\0';
            continue;
        }
        // Cleared before the line is read, so that texts after an option line fault, and so that
        // the pointer is not used after a later push_back may have moved the elements.
        last = nullptr;
        const std::string head = r.word("a set-up variable, \"string\", \"startup\" or \"option\"");
        if (head == "option") {
            const int number = static_cast<int>(r.number("option number", 0, SETUP_BEHAVIOUR_OPTIONS - 1));
            r.equals();
            const int value = static_cast<int>(r.number("option value", -32767, 32767));
            r.end();
            if (!seen_options.insert(number).second) fault(l.number, "option " + std::to_string(number) + " is given twice");
            out->options.push_back({number, value});
            continue;
        }
        // Group 1 is a string option and 2 a start-up value. The words string and startup take a
        // numeric index; other heads are looked up as names, string options first.
        int group = 0;
        int index = -1;
        if (head == "string") {
            group = 1;
            index = static_cast<int>(r.number("string option index", 0, SETUP_STRING_OPTIONS - 1));
        } else if (head == "startup") {
            group = 2;
            index = static_cast<int>(r.number("start-up value index", 0, SETUP_STARTUP_VALUES - 1));
        } else if ((index = setup_string_option_index(head.c_str())) >= 0) {
            group = 1;
        } else if ((index = setup_startup_value_index(head.c_str())) >= 0) {
            group = 2;
        } else {
            fault(l.number, "\"" + head + "\" is not a set-up variable");
        }
        r.equals();
        std::string texts;
        // Each text gets a NUL behind it, so continuation lines can simply append: "a" "b" gives
        // a, NUL, b, NUL. The loop runs at least once, which makes a value compulsory.
        do {
            const std::string t = r.text("a value");
            if (t.empty()) fault(l.number, "an empty text cannot be stored");
            // NUL separates the texts of one variable, so one inside a text would split it in two.
            if (t.find('\0') != std::string::npos) fault(l.number, "a value cannot hold a NUL byte");
            texts += t + '\0';
        } while (!r.done());
        if (!seen_values.insert({group, index}).second) fault(l.number, head + " is given twice");
        auto& list = group == 1 ? out->strings : out->startup;
        list.push_back({index, texts});
        last = &list.back();
    }
    // Drops the NUL behind the last text once no line can add more: a, NUL, b, NUL becomes a, NUL,
    // b.
    for (auto* list : {&out->strings, &out->startup})
        for (auto& v : *list)
            if (!v.texts.empty() && v.texts.back() == '\0') v.texts.pop_back();
}

// ---- Video ----

void append_items(Reader& r, std::vector<uint8_t>* bytes) {
    // Items are added in source order and may be mixed: a text adds its bytes without a
    // terminator, a bare number adds one byte, and u16 passes the number after it to
    // be_append_u16.
    while (!r.done()) {
        const Token* t = r.peek();
        if (t->kind == TokenKind::text) {
            const std::string s = r.text("a text");
            bytes->insert(bytes->end(), s.begin(), s.end());
        } else if (r.peek_word("u16")) {
            r.word("u16");
            const long v = r.number("16-bit word", 0, 0xffff);
            be_append_u16(*bytes, static_cast<uint32_t>(v));
        } else {
            bytes->push_back(static_cast<uint8_t>(r.number("byte", 0, 255)));
        }
    }
}

void parse_video_lines(const std::vector<Line>& lines, VideoFileContent* out) {
    std::vector<std::vector<uint8_t>> entries(VIDEO_ENTRIES);
    std::vector<bool> given(VIDEO_ENTRIES, false);
    // Holds two bytes for each of 256 characters: the character set at c * 2 and the byte to send
    // at c * 2 + 1. Characters that no line names keep 0 in both.
    std::vector<uint8_t> chars(512, 0);
    bool chars_given = false;
    for (const Line& l : lines) {
        Reader r(l);
        const std::string head = r.word("an entry name or number, or \"char\"");
        if (head == "char") {
            const std::string range = r.word("a character or range");
            long first = 0;
            long last = 0;
            // The search starts at 1 so that a leading minus belongs to the first number: -5 is
            // read as a negative number, which the range check refuses.
            const size_t dash = range.find('-', 1);
            if (!Reader::parse_number(range.substr(0, dash), &first) ||
                (dash != std::string::npos && !Reader::parse_number(range.substr(dash + 1), &last)))
                fault(l.number, "\"" + range + "\" is not a character or range");
            if (dash == std::string::npos) last = first;
            if (first < 0 || last > 255 || first > last) fault(l.number, "characters must be 0-255, in order");
            r.equals();
            const int set = static_cast<int>(r.number("character set", 0, 15));
            // -1 stands for "same", where each character sends its own code. A number or a
            // one-byte text makes the whole range send that one byte.
            int send = -1;
            if (r.peek_word("same")) {
                r.word("same");
            } else if (r.peek() != nullptr && r.peek()->kind == TokenKind::text) {
                const std::string s = r.text("the character to send");
                if (s.size() != 1) fault(l.number, "the character to send must be one byte");
                send = static_cast<uint8_t>(s[0]);
            } else {
                send = static_cast<int>(r.number("the character to send", 0, 255));
            }
            r.end();
            // "char 65-67 = 1 same" writes 1, 65, 1, 66, 1, 67 to bytes 130 to 135. Where ranges
            // overlap, the later line wins.
            for (long c = first; c <= last; ++c) {
                chars[static_cast<size_t>(c) * 2] = static_cast<uint8_t>(set);
                chars[static_cast<size_t>(c) * 2 + 1] = static_cast<uint8_t>(send < 0 ? c : send);
            }
            chars_given = true;
            continue;
        }
        long number = video_entry_number(head.c_str());
        if (number < 0 && (!Reader::parse_number(head, &number) || number < 0 || number >= VIDEO_ENTRIES))
            fault(l.number, "\"" + head + "\" is not a video entry");
        r.equals();
        if (given[static_cast<size_t>(number)]) fault(l.number, "entry " + head + " is given twice");
        given[static_cast<size_t>(number)] = true;
        append_items(r, &entries[static_cast<size_t>(number)]);
        // An entry without bytes counts as not given when the table is cut to length below, so a
        // line that adds none is refused.
        if (entries[static_cast<size_t>(number)].empty()) fault(l.number, "entry " + head + " has no value");
    }
    // Checked at the end because the two forms can come in either order. No single line is to
    // blame, so the last one is reported.
    if (chars_given) {
        if (given[VID_CHAR_TABLE]) fault(lines.back().number, "char_table is given both whole and by \"char\" lines");
        entries[VID_CHAR_TABLE] = chars;
    }
    // Cuts the empty entries after the last one given but keeps those between, since an entry's
    // position is its number: with only 0 and 3 given, count is 4 and entries 1 and 2 stay empty.
    size_t count = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].empty()) count = i + 1;
    entries.resize(count);
    out->entries = std::move(entries);
}

// ---- Keys ----

int key_code(const std::string& name, int line) {
    long number = 0;
    // A numeric word is the code itself and does not reach sm_key_integer: 0x101 gives 257.
    if (Reader::parse_number(name, &number)) {
        if (number < 0 || number > 0x7fff) fault(line, "key code " + name + " is outside 0 to 32767");
        return static_cast<int>(number);
    }
    const int key = sm_key_integer(name.c_str());
    if (key < 0) fault(line, "\"" + name + "\" is not a key");
    if (key > 0x7fff) fault(line, "key " + name + " cannot be stored");
    return key;
}

void parse_key_lines(const std::vector<Line>& lines, KeyFileContent* out) {
    std::set<std::string> set_names;
    std::set<std::string> sequences;  // of the current set
    std::set<int> labelled;           // keys of the current set with a label
    bool timeout_given = false;
    for (const Line& l : lines) {
        Reader r(l);
        const std::string head = r.word("a key, \"set\" or \"timeout\"");
        if (head == "timeout") {
            if (timeout_given) fault(l.number, "the time-out is given twice");
            out->timeout = static_cast<int>(r.number("time-out", 0, 255));
            timeout_given = true;
            r.end();
            continue;
        }
        if (head == "set") {
            const std::string name = r.name("a set name");
            r.end();
            if (name.empty()) fault(l.number, "a set needs a name");
            if (!set_names.insert(name).second) fault(l.number, "set " + name + " is given twice");
            out->sets.push_back({name, {}, {}});
            // Sequences and labels need to be unique only within a set, so the same sequence may
            // lead to another key in the next one.
            sequences.clear();
            labelled.clear();
            continue;
        }
        // Keys before the first set line go into a set with an empty name. No set line can clash
        // with it, because an empty name is refused there.
        if (out->sets.empty()) out->sets.push_back({});
        KeyFileContent::Set& set = out->sets.back();
        const int key = key_code(head, l.number);
        int count = 0;
        while (!r.done() && r.peek()->kind == TokenKind::text) {
            const std::string seq = r.text("a key sequence");
            if (seq.empty() || seq.size() > static_cast<size_t>(KEY_SEQUENCE_MAX))
                fault(l.number, "a key sequence has 1 to 8 bytes");
            if (seq.find('\0') != std::string::npos) fault(l.number, "a key sequence cannot hold a NUL byte");
            // A sequence can lead to only one key in a set, while a key may have several
            // sequences, on one line or over more.
            if (!sequences.insert(seq).second) fault(l.number, "a sequence is given twice in one set");
            set.entries.push_back({seq, key});
            ++count;
        }
        if (r.peek_word("label")) {
            r.word("label");
            const std::string label = r.text("a label");
            if (label.find('\0') != std::string::npos) fault(l.number, "a label cannot hold a NUL byte");
            if (!labelled.insert(key).second) fault(l.number, "key " + head + " has a label already");
            set.labels.push_back({key, label});
        }
        r.end();
        // A label alone is not enough, even if an earlier line gave this key a sequence.
        if (count == 0) fault(l.number, "key " + head + " needs a sequence");
    }
}

// ---- Colours and fonts ----

std::vector<uint8_t> read_sizes(Reader& r) {
    // Stops before the first token that is not a numeric word and leaves it to the caller: in
    // "sizes 8 10 flags 1" the list is 8 and 10, and the face loop goes on with flags. The list
    // may be empty.
    std::vector<uint8_t> sizes;
    while (!r.done()) {
        long v = 0;
        if (!Reader::parse_number(r.peek()->value, &v) || r.peek()->kind != TokenKind::word) break;
        sizes.push_back(static_cast<uint8_t>(r.number("point size", 1, 254)));
    }
    return sizes;
}

void parse_colour_lines(const std::vector<Line>& lines, ColourFileContent* out) {
    // The family that later lines fill in. It stays open across colour, map and style lines and
    // changes only at the next family line.
    FontFamily* family = nullptr;
    for (const Line& l : lines) {
        Reader r(l);
        const std::string head = r.word("a keyword");
        auto need_family = [&]() -> FontFamily& {
            if (family == nullptr) fault(l.number, "\"" + head + "\" outside a family");
            return *family;
        };
        if (head == "colour" || head == "color") {
            NamedColour c{};
            c.name = r.name("a colour name");
            c.value = static_cast<int>(r.number("colour value", 0, 0xffff));
            if (r.peek_word("alias")) {
                r.word("alias");
                c.alias = r.name("an alias");
                c.has_alias = true;
            }
            r.end();
            if (c.name.empty()) fault(l.number, "a colour needs a name");
            // The sum must fit in 255: without an alias, a name of 251 bytes gives 3 + 251 + 1 =
            // 255 and passes, while 252 faults.
            if (3 + c.name.size() + 1 + (c.has_alias ? c.alias.size() + 1 : 0) > 255)
                fault(l.number, "the colour's names are too long");
            out->colours.push_back(std::move(c));
        } else if (head == "map") {
            ColourMapEntry m{};
            m.key = static_cast<int>(r.number("key", 0, 255));
            m.kind = static_cast<int>(r.number("kind", 0, 255));
            m.value = static_cast<int>(r.number("value", 0, 0xffff));
            if (!r.done()) {
                m.name = r.name("a colour name");
                m.has_name = true;
                if (m.name.empty()) fault(l.number, "an empty colour name cannot be stored");
                if (5 + m.name.size() + 1 > 255) fault(l.number, "the colour name is too long");
            }
            r.end();
            out->map.push_back(std::move(m));
        } else if (head == "style") {
            BoxStyle s{};
            s.number = static_cast<int>(r.number("style number", 0, 255));
            s.name = r.name("a style name");
            r.end();
            out->styles.push_back(std::move(s));
        } else if (head == "family") {
            FontFamily f{};
            f.name = r.name("a family name");
            r.end();
            if (f.name.size() > 253) fault(l.number, "the family name is too long");
            out->families.push_back(std::move(f));
            // Set anew after each push_back, which may move the families and leave the older
            // pointer dangling.
            family = &out->families.back();
        } else if (head == "sizes") {
            need_family().sizes = read_sizes(r);
            r.end();
        } else if (head == "default_face") {
            need_family().default_face = r.name("a face name");
            r.end();
        } else if (head == "second_name") {
            need_family().second_name = r.name("a name");
            r.end();
        } else if (head == "default_size") {
            need_family().default_size = static_cast<int>(r.number("default size", 0, 255));
            r.end();
        } else if (head == "reserved") {
            need_family().reserved = static_cast<int>(r.number("reserved byte", 0, 255));
            r.end();
        } else if (head == "face") {
            FontFamily& f = need_family();
            FontFace face{};
            face.name = r.name("a face name");
            if (!r.peek_word("device")) fault(l.number, "expected \"device\" and the device's name");
            r.word("device");
            face.device = r.name("a device name");
            // The options may come in either order or be left out, and a repeated one replaces the
            // earlier value.
            while (!r.done()) {
                const std::string option = r.word("\"flags\" or \"sizes\"");
                if (option == "flags")
                    face.flags = static_cast<unsigned>(r.number("style flags", 0, 0xffff));
                else if (option == "sizes")
                    face.sizes = read_sizes(r);
                else
                    fault(l.number, "unexpected \"" + option + "\"");
            }
            if (face.name.size() > 253 || face.device.size() > 253) fault(l.number, "a face name is too long");
            f.faces.push_back(std::move(face));
        } else {
            fault(l.number, "\"" + head + "\" is not a keyword of colour sources");
        }
    }
    // Checked after the last line because a later default_face or second_name line replaces an
    // earlier one, so only the final names count.
    for (const FontFamily& f : out->families) {
        if (f.default_face.size() > 253 || f.second_name.size() > 253)
            fault(lines.back().number, "a name of family " + f.name + " is too long");
    }
}

}  // namespace

// Appends to out without clearing it, so out should start empty. After a failure it can hold what
// was read before the bad line.
bool cfg_parse_setup(const std::string& path, const std::string& text, SetupFileContent* out, CfgError* error) {
    return parse_with(path, text, error, [out](const std::vector<Line>& lines) { parse_setup_lines(lines, out); });
}

// Replaces the entries in out on success and leaves them untouched on failure.
bool cfg_parse_video(const std::string& path, const std::string& text, VideoFileContent* out, CfgError* error) {
    return parse_with(path, text, error, [out](const std::vector<Line>& lines) { parse_video_lines(lines, out); });
}

bool cfg_parse_keys(const std::string& path, const std::string& text, KeyFileContent* out, CfgError* error) {
    return parse_with(path, text, error, [out](const std::vector<Line>& lines) { parse_key_lines(lines, out); });
}

bool cfg_parse_colours(const std::string& path, const std::string& text, ColourFileContent* out,
                       CfgError* error) {
    return parse_with(path, text, error,
                      [out](const std::vector<Line>& lines) { parse_colour_lines(lines, out); });
}
