// Colon expansion; see colon.h.
//
// The working text is a std::string made on the first change; the result is
// copied into a block of the runtime's allocator for the caller. In command
// mode the scan also keeps the spans of the working text that hold inserted
// values: a later reference to the left may take part of them into its own
// text (":a:b" with b holding "[2]" reads ":a[2]"), so the values are quoted only
// when the scan has ended, each remaining span as one shell word.
#include "zel/colon.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/errmsg.h"
#include "screens/colonref.h"
#include "sm_alloc.h"
#include "zel/zelcompile.h"

namespace {

// A value of the ":*" form may name itself; past this many rescans the
// expansion stops with a bad reference instead of running on for ever.
constexpr int kRescanLimit = 256;

// A ':' followed by one of these is no reference.
bool ends_reference(char c) { return zel_is_white(c) || c == '"' || c == '\'' || c == '`' || c == '{'; }

// An inserted value in the working text: [start, end).
struct Span {
    size_t start;
    size_t end;
};

class Expansion {
public:
    Expansion(const char* text, int field, int occurrence, bool command)
        : text_(text), field_(field), occurrence_(occurrence), command_(command) {}
    ~Expansion() { sm_ffree(ref_.value); }

    // Runs the scan; 0 or a message number.
    int run(int colons, int start);
    bool changed() const { return changed_; }
    const std::string& work() const { return work_; }
    int error_position() const { return error_position_; }

private:
    // The text being scanned: the caller's until the first change.
    const char* current() const { return changed_ ? work_.c_str() : text_; }
    void make_working_copy() {
        if (!changed_) {
            work_ = text_;
            changed_ = true;
        }
    }
    // Replaces [at, at + length) of the working text by value, keeping the
    // spans in step; the value becomes a span when it is to be quoted.
    void replace(size_t at, size_t length, const char* value, size_t value_length, bool as_span);
    // Whether the reference at [at, at + length) is the first one replaced and
    // only blanks surround it: in command mode the application's own command.
    bool is_whole_text(size_t at, size_t length) const;

    const char* text_;
    int field_;
    int occurrence_;
    bool command_;
    bool changed_ = false;
    std::string work_;
    std::vector<Span> spans_;
    ColonRef ref_{};
    int error_position_ = 0;
    int replaced_ = 0;  // references replaced so far
};

void Expansion::replace(size_t at, size_t length, const char* value, size_t value_length, bool as_span) {
    make_working_copy();
    work_.replace(at, length, value, value_length);
    size_t cut_end = at + length;
    std::vector<Span> kept;
    kept.reserve(spans_.size() + 1);
    long delta = static_cast<long>(value_length) - static_cast<long>(length);
    for (Span span : spans_) {
        if (span.start >= cut_end) {
            // To the right: moves with the text.
        } else if (span.end <= at) {
            kept.push_back(span);
            continue;
        } else if (span.end <= cut_end) {
            continue;  // taken into the reference's text
        } else {
            span.start = cut_end;  // its head was taken into the reference's text
        }
        span.start = static_cast<size_t>(static_cast<long>(span.start) + delta);
        span.end = static_cast<size_t>(static_cast<long>(span.end) + delta);
        kept.push_back(span);
    }
    if (as_span) kept.push_back(Span{at, at + value_length});
    spans_ = std::move(kept);
}

bool Expansion::is_whole_text(size_t at, size_t length) const {
    if (replaced_ != 0) return false;
    const char* p = current();
    for (size_t k = 0; k < at; ++k)
        if (!zel_is_white(p[k])) return false;
    for (const char* q = p + at + length; *q != '\0'; ++q)
        if (!zel_is_white(*q)) return false;
    return true;
}

// Where an inserted value stands in the command, as the shell reads it.
enum class ShellPlace { Outside, Single, Double, Substitution, Backquote };

struct ShellFrame {
    ShellPlace place;
    int parens = 0;  // open '(' inside a "$(" substitution
};

// The value quoted for the place it stands in, so that the shell hands the
// command exactly the value's text and nothing in it is read as shell syntax.
// after_dollar: the value follows a '$' of the command, which must not take the
// value's first character into a parameter, substitution or quoting form.
std::string shell_quote_at(std::string_view value, const std::vector<ShellFrame>& frames, bool after_dollar) {
    std::string quoted;
    switch (frames.back().place) {
        case ShellPlace::Single:
            // Inside '...': only a single quote ends it.
            for (char c : value) {
                if (c == '\'') quoted += "'\\''";
                else quoted.push_back(c);
            }
            break;
        case ShellPlace::Double:
            // Inside "...": $, `, " and \ are read by the shell; a backslash
            // makes each of them plain. After a '$' an empty "" ends the
            // parameter form first ("$""(x)" is "$(x)" as text).
            if (after_dollar && !value.empty()) quoted += "\"\"";
            for (char c : value) {
                if (c == '$' || c == '`' || c == '"' || c == '\\') quoted.push_back('\\');
                quoted.push_back(c);
            }
            break;
        default:
            // Outside quotes: one word in single quotes. After a '$' the
            // first character is written with a backslash (a newline cannot
            // be, and stays inside the quotes).
            if (after_dollar && !value.empty() && value[0] != '\n') {
                quoted.push_back('\\');
                quoted.push_back(value[0]);
                value.remove_prefix(1);
            }
            quoted += zel_shell_quote(value);
            break;
    }
    // Inside `...` the shell first takes a backslash away before $, ` and \;
    // each enclosing backquote level adds one.
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if (frame->place != ShellPlace::Backquote) continue;
        std::string escaped;
        for (char c : quoted) {
            if (c == '$' || c == '`' || c == '\\') escaped.push_back('\\');
            escaped.push_back(c);
        }
        quoted = std::move(escaped);
    }
    return quoted;
}

// Quotes each span of the command text (values put into it) for the place it
// stands in; the spans are used up.
void quote_spans(std::string& work, std::vector<Span>& spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    // Reads the command as the shell does, left to right, passing over the
    // values, and notes the place each value stands in.
    std::vector<std::string> quoted;
    quoted.reserve(spans.size());
    std::vector<ShellFrame> frames{ShellFrame{ShellPlace::Outside}};
    size_t next = 0;
    size_t k = 0;
    bool escaped_dollar = false;  // the last '$' read was written with a backslash
    while (next < spans.size()) {
        if (k >= spans[next].start || k >= work.size()) {
            const Span& span = spans[next];
            bool after_dollar = k > 0 && work[k - 1] == '$' && !escaped_dollar &&
                                frames.back().place != ShellPlace::Single;
            if (next > 0 && spans[next - 1].end == k) after_dollar = false;
            quoted.push_back(shell_quote_at(std::string_view(work).substr(span.start, span.end - span.start),
                                            frames, after_dollar));
            k = std::max(k, span.end);
            ++next;
            continue;
        }
        const char c = work[k];
        const ShellPlace place = frames.back().place;
        escaped_dollar = false;
        if (place == ShellPlace::Single) {
            if (c == '\'') frames.pop_back();
            ++k;
            continue;
        }
        if (c == '\\') {
            // The next character is plain (unless a value starts there).
            if (k + 1 < work.size() && k + 1 != spans[next].start) {
                escaped_dollar = work[k + 1] == '$';
                k += 2;
            } else {
                ++k;
            }
            continue;
        }
        if (c == '$' && k + 1 < work.size() && work[k + 1] == '(' && k + 1 != spans[next].start) {
            frames.push_back(ShellFrame{ShellPlace::Substitution});
            k += 2;
            continue;
        }
        if (c == '`') {
            if (place == ShellPlace::Backquote) frames.pop_back();
            else frames.push_back(ShellFrame{ShellPlace::Backquote});
        } else if (place == ShellPlace::Double) {
            if (c == '"') frames.pop_back();
        } else if (c == '\'') {
            frames.push_back(ShellFrame{ShellPlace::Single});
        } else if (c == '"') {
            frames.push_back(ShellFrame{ShellPlace::Double});
        } else if (place == ShellPlace::Substitution && c == '(') {
            ++frames.back().parens;
        } else if (place == ShellPlace::Substitution && c == ')') {
            if (frames.back().parens == 0) frames.pop_back();
            else --frames.back().parens;
        }
        ++k;
    }
    for (size_t i = spans.size(); i-- > 0;) work.replace(spans[i].start, spans[i].end - spans[i].start, quoted[i]);
    spans.clear();
}

int Expansion::run(int colons, int start) {
    size_t length = std::strlen(text_);
    if (length == 0) return 0;
    bool unlimited = colons < 0;
    long position;
    if (unlimited) {
        if (std::strchr(text_, ':') == nullptr) return 0;
        position = static_cast<long>(length) - 1;
    } else {
        if (colons == 0) return 0;
        // The offset comes from a compiled statement: never beyond the text.
        position = std::clamp<long>(start, 0, static_cast<long>(length) - 1);
    }
    long remaining = colons;
    // Everything at or after floor is text the scan inserted; an error there is
    // reported at the reference that inserted it.
    long floor = LONG_MAX;
    int rescans = 0;

    while (position >= 0 && (unlimited || remaining > 0)) {
        const char* p = current();
        if (p[position] != ':') {
            --position;
            continue;
        }
        if (!unlimited) --remaining;
        if (position > 0 && (p[position - 1] == ':' || p[position - 1] == '\\')) {
            // "::" and "\:": one ':' stays, no reference.
            if (p[position - 1] == ':' && !unlimited && remaining > 0) --remaining;
            replace(static_cast<size_t>(position - 1), 1, "", 0, false);
            position -= 2;
            continue;
        }
        if (ends_reference(p[position + 1])) {
            --position;
            continue;
        }
        ref_.base_field = static_cast<uint32_t>(field_ > 0 ? field_ : 0);
        ref_.base_occurrence = occurrence_;
        ref_.value_length = 0;
        int rc = fld_colon_ref_value(p + position, &ref_);
        if (rc != 0) {
            error_position_ = static_cast<int>(position < floor ? position : floor);
            return rc;
        }
        size_t consumed = static_cast<size_t>(ref_.consumed);
        if (ref_.consumed <= 0 || consumed > std::strlen(p + position)) {
            error_position_ = static_cast<int>(position < floor ? position : floor);
            return COLON_E_REFERENCE;
        }
        size_t value_length = ref_.value != nullptr && ref_.value_length > 0 ? static_cast<size_t>(ref_.value_length) : 0;
        const char* value = ref_.value != nullptr ? ref_.value : "";
        if (ref_.star != 0) {
            if (++rescans > kRescanLimit) {
                error_position_ = static_cast<int>(position < floor ? position : floor);
                return COLON_E_REFERENCE;
            }
            replace(static_cast<size_t>(position), consumed, value, value_length, false);
            floor = std::min(floor, position);
            unlimited = true;
            position += static_cast<long>(value_length) - 1;
        } else {
            bool quote = command_ && !is_whole_text(static_cast<size_t>(position), consumed);
            replace(static_cast<size_t>(position), consumed, value, value_length, quote);
            --position;
        }
        ++replaced_;
    }
    if (command_ && changed_) quote_spans(work_, spans_);
    return 0;
}

int expand(char** result, const char* text, int field, int occurrence, int colons, int start, int* error_position,
           bool command) {
    if (result == nullptr) return COLON_E_REFERENCE;
    *result = nullptr;
    if (text == nullptr || text[0] == '\0') return 0;
    try {
        Expansion expansion(text, field, occurrence, command);
        int rc = expansion.run(colons, start);
        if (rc != 0) {
            if (error_position != nullptr) *error_position = expansion.error_position();
            return rc;
        }
        if (!expansion.changed()) return 0;
        const std::string& work = expansion.work();
        auto* block = static_cast<char*>(sm_fmalloc(work.size() + 1));
        if (block == nullptr) return SM_MALLOC;
        std::memcpy(block, work.c_str(), work.size() + 1);
        *result = block;
        return 0;
    } catch (const std::bad_alloc&) {
        return SM_MALLOC;
    }
}

}  // namespace

int zel_colon_expand_at(char** result, const char* text, int field, int occurrence, int colons, int start,
                        int* error_position) {
    return expand(result, text, field, occurrence, colons, start, error_position, false);
}

int zel_colon_expand(char** result, const char* text, int field, int occurrence, int colons, int start) {
    return zel_colon_expand_at(result, text, field, occurrence, colons, start, nullptr);
}

int zel_expand_command(char** result, const char* text, int field, int occurrence, int colons, int start,
                       int* error_position) {
    return expand(result, text, field, occurrence, colons, start, error_position, true);
}

std::string zel_shell_insert(std::string_view command, size_t at, size_t length, std::string_view value) {
    at = std::min(at, command.size());
    length = std::min(length, command.size() - at);
    std::string work(command.substr(0, at));
    work.append(value);
    work.append(command.substr(at + length));
    std::vector<Span> spans{Span{at, at + value.size()}};
    quote_spans(work, spans);
    return work;
}

std::string zel_shell_quote(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}
