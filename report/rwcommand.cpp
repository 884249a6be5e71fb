// Report command strings; see rwcommand.h.
#include "report/rwcommand.h"

#include <cstdio>
#include <cstring>

#include "foundation/textutil.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"

namespace {

// A borrowed pointer: it is neither copied nor freed here, so its text must outlive its use as the
// saved value. While the current options equal it, rebuild leaves them out of the command. Null
// means nothing is saved and any non-empty options are inserted.
const char* g_saved_options = nullptr;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

struct Span {
    const char* begin;
    const char* end;
};

// Scans one token from *p: leading separators are skipped, the token runs to
// the next separator outside quotes (sep ' ' stands for any white space).
// False when nothing is left before the end or a separator.
bool scan_token(const char** p, char sep, Span* out) {
    const auto is_sep = [sep](char c) { return sep == ' ' ? is_space(c) : c == sep; };
    // A whole run of separators is skipped, so no empty words arise: with a comma, "a,,b" gives
    // "a" and "b".
    const char* s = *p;
    while (*s != '\0' && is_sep(*s)) ++s;
    const char* begin = s;
    // Holds the character that opened the current run, and only that one closes it. In "it's"
    // within double quotes the single quote is therefore ordinary text. An unclosed run extends to
    // the end of the string.
    char quote = 0;
    while (*s != '\0') {
        const char c = *s;
        if (quote != 0) {
            // An escaped quote must not close the run, so both characters are stepped over. The
            // test of s[1] keeps a final backslash from carrying the scan past the terminator.
            if (c == '\\' && s[1] != '\0') {
                s += 2;
                continue;
            }
            if (c == quote) quote = 0;
            ++s;
            continue;
        }
        if (is_sep(c)) break;
        if (c == '\\' && s[1] != '\0') {
            // Before white space or a separator the backslash does nothing;
            // before anything else it keeps that character from opening a
            // quoted run.
            s += (is_space(s[1]) || is_sep(s[1])) ? 1 : 2;
            continue;
        }
        if (is_quote(c)) quote = c;
        ++s;
    }
    *p = s;
    // Separators were skipped above, so an empty token can only mean the end of the string.
    if (s == begin) return false;
    *out = {begin, s};
    return true;
}

// The first position at or after s where c stands outside quotes, or null.
const char* find_outside_quotes(const char* s, const char* end, char c) {
    char quote = 0;
    for (; s < end && *s != '\0'; ++s) {
        if (quote != 0) {
            // The loop's own increment takes the second step, so the backslash and the character
            // after it are both passed over.
            if (*s == '\\' && s + 1 < end) ++s;
            else if (*s == quote) quote = 0;
        } else if (*s == '\\' && s + 1 < end) {
            ++s;
        } else if (*s == c) {
            return s;
        } else if (is_quote(*s)) {
            quote = *s;
        }
    }
    // Also reached when c occurs only behind an unclosed quote.
    return nullptr;
}

// The first token of a command: an argument list in parentheses belongs to
// it even after blanks; otherwise it ends at white space outside quotes.
bool scan_first_token(const char** p, Span* out) {
    const char* s = *p;
    while (is_space(*s)) ++s;
    if (*s == '\0') return false;
    const char* end = s + std::strlen(s);
    // The parentheses are looked for across blanks, which keeps "sales (a, b)" together as one
    // token, although white space would otherwise end it after "sales".
    if (const char* open = find_outside_quotes(s, end, '(')) {
        if (const char* close = find_outside_quotes(open + 1, end, ')')) {
            *out = {s, close + 1};
            *p = close + 1;
            return true;
        }
    }
    // Without a complete pair of parentheses the scan starts again from *p, which has not been
    // moved yet.
    return scan_token(p, ' ', out);
}

// The text of a token: leading white space skipped; unless kept as written,
// the quotes of quoted runs removed, \" \' \: and \\ reduced to the
// character, white space made blanks.
std::string token_text(Span span, bool as_written) {
    const char* s = span.begin;
    while (s < span.end && is_space(*s)) ++s;
    // Only the leading white space is lost here; quotes and backslashes stay for a later step to
    // interpret.
    if (as_written) return std::string(s, span.end);
    std::string out;
    char quote = 0;
    for (; s < span.end; ++s) {
        const char c = *s;
        // These escapes are reduced both inside and outside quotes. A backslash before other
        // characters is kept, so C:\tmp stays as it is while C:\\tmp becomes C:\tmp.
        if (c == '\\' && s + 1 < span.end) {
            const char n = s[1];
            if (n == '"' || n == '\'' || n == ':' || n == '\\') {
                out += n;
                ++s;
                continue;
            }
            if (quote == 0 && is_quote(n)) {   // an escaped back quote stays ordinary
                out += c;
                out += n;
                ++s;
                continue;
            }
        }
        // Only the quote that opened the run is dropped. The other kinds inside it are copied: "a
        // 'b'" in double quotes gives a 'b'.
        if (quote != 0 && c == quote) {
            quote = 0;
            continue;
        }
        if (quote == 0 && is_quote(c)) {
            quote = c;
            continue;
        }
        out += is_space(c) ? ' ' : c;
    }
    return out;
}

// The command text with RWOPTIONS and the Zel form's "-o" put in after the
// first word.
std::string rebuild(const char* text, int flags) {
    const char* p = text;
    Span first{};
    if (!scan_first_token(&p, &first)) return text;
    // Everything from here on is copied behind the insertions, including the blank that separates
    // the next word.
    const char* first_end = p;
    const char* cut = text + std::strlen(text);
    bool second = false;
    // The Zel form takes at most two words. A third is reported and the text is cut where it
    // starts, but the command is still built from the first two.
    if ((flags & RW_SPLIT_ZEL) != 0) {
        Span word{};
        if (scan_token(&p, ' ', &word)) {
            second = true;
            Span third{};
            const char* q = p;
            if (scan_token(&q, ' ', &third)) {
                rw_error_context(RW_SLOT_EXTRA, third.begin);
                rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_UNRECOGNIZED));
                cut = third.begin;
            }
        }
    }
    std::string out(text, first_end);
    // The options go before the typed words because options_parse lets a later value replace an
    // earlier one: a typed "lines=50" wins over "lines=60" from the options.
    if ((flags & RW_SPLIT_OPTIONS) != 0) {
        const char* options = rw_options_value();
        if (options != nullptr && *options != '\0' &&
            (g_saved_options == nullptr || std::strcmp(options, g_saved_options) != 0)) {
            out += ' ';
            out += options;
        }
    }
    // This must follow the options, since "-o" takes the very next word as its value.
    if (second) out += " -o";
    out.append(first_end, cut);
    return out;
}

// ---- Options ---------------------------------------------------------------------

constexpr int kFlag = 2;
constexpr int kValue = 3;
constexpr int kText = 0;
constexpr int kInt = 1;
// These two sizes must equal the number of entries in the slot enums below, as the entries index
// the arrays in Slots.
constexpr int kIntSlots = 25;
constexpr int kTextSlots = 11;

// One known option. The type decides which array of Slots the slot number indexes: kInt for ints,
// kText for texts. Flags are all kInt, because giving one stores 1.
struct OptionRow {
    const char* name;
    // Tested as bits by append_text; 0 keeps the option out of both texts.
    int groups;   // 1 device options text, 2 layout options text
    int kind;
    int type;
    int slot;
};

// Integer slots.
enum : int {
    I_SHOWWARNINGS, I_NOWARNINGS, I_APPEND, I_OVERWRITE, I_CLOSEPAGE, I_LINES, I_COLUMNS, I_FEEDLINES,
    I_FIXEDLENGTH, I_VARLENGTH, I_LANDSCAPE, I_PORTRAIT, I_VIEW, I_PRINT, I_PRINTTOFILE, I_FROMPAGE, I_TOPAGE,
    I_NOCANCEL, I_REMOTE, I_ASYNC, I_URL, I_SVC, I_SIMPLEX, I_DUPLEX_H, I_DUPLEX_V,
};
// Text slots.
enum : int { T_OUTPUT, T_DEVICE, T_DRIVER, T_SPOOL, T_SERVICE, T_PRINTER, T_PAPER, T_LEFT, T_RIGHT, T_TOP, T_BOTTOM };

// Searched from the top, and the first match wins. A new value option whose name begins with the
// name of an earlier value option would never be reached.
constexpr OptionRow kOptions[] = {
    {"driver", 1, kValue, kText, T_DRIVER},
    {"device", 1, kValue, kText, T_DEVICE},
    {"spool", 1, kValue, kText, T_SPOOL},
    {"printer", 1, kValue, kText, T_PRINTER},
    {"output", 1, kValue, kText, T_OUTPUT},
    {"lines", 2, kValue, kInt, I_LINES},
    {"columns", 2, kValue, kInt, I_COLUMNS},
    {"paper_size", 2, kValue, kText, T_PAPER},
    {"leftmargin", 2, kValue, kText, T_LEFT},
    {"rightmargin", 2, kValue, kText, T_RIGHT},
    {"topmargin", 2, kValue, kText, T_TOP},
    {"bottommargin", 2, kValue, kText, T_BOTTOM},
    {"service", 0, kValue, kText, T_SERVICE},
    {"feedlines", 1, kValue, kInt, I_FEEDLINES},
    {"closepage", 2, kFlag, kInt, I_CLOSEPAGE},
    {"fixedlength", 1, kFlag, kInt, I_FIXEDLENGTH},
    {"varlength", 1, kFlag, kInt, I_VARLENGTH},
    {"portrait", 1, kFlag, kInt, I_PORTRAIT},
    {"landscape", 1, kFlag, kInt, I_LANDSCAPE},
    {"simplex", 1, kFlag, kInt, I_SIMPLEX},
    {"duplex_horizontal", 1, kFlag, kInt, I_DUPLEX_H},
    {"duplex_vertical", 1, kFlag, kInt, I_DUPLEX_V},
    {"overwrite", 2, kFlag, kInt, I_OVERWRITE},
    {"append", 1, kFlag, kInt, I_APPEND},
    {"showwarnings", 0, kFlag, kInt, I_SHOWWARNINGS},
    {"nowarnings", 0, kFlag, kInt, I_NOWARNINGS},
    {"view", 1, kFlag, kInt, I_VIEW},
    {"printtofile", 1, kFlag, kInt, I_PRINTTOFILE},
    {"print", 1, kFlag, kInt, I_PRINT},
    {"frompage", 1, kValue, kInt, I_FROMPAGE},
    {"topage", 1, kValue, kInt, I_TOPAGE},
    {"nocancel", 1, kFlag, kInt, I_NOCANCEL},
    {"remote", 0, kFlag, kInt, I_REMOTE},
    {"async", 0, kFlag, kInt, I_ASYNC},
    {"_url", 0, kFlag, kInt, I_URL},
    {"_svc", 0, kFlag, kInt, I_SVC},
};
// The word that stands for the second word of a Zel-mode command.
constexpr const char* kZelOutput = "-o";
// The index of the "output" row in kOptions. Adding or removing a row above it requires changing
// this number, or "-o" would set a different option.
constexpr int kOutputRow = 4;

// What the option loop gathers before anything is copied into the request, so a bad option leaves
// no half-copied texts behind.
struct Slots {
    // Has no initialiser: rw_command_parse must fill it with -1, meaning not given, before the
    // option loop runs.
    int ints[kIntSlots];
    std::string texts[kTextSlots];
    // Tells a given text from an absent one, which becomes a null pointer in the request.
    bool text_given[kTextSlots] = {};
    std::string device_options;
    std::string layout_options;
};

const OptionRow* option_find(const std::string& word) {
    for (const OptionRow& row : kOptions) {
        const size_t n = std::strlen(row.name);
        if (row.kind == kFlag) {
            if (txt_strnicmp(word.c_str(), row.name, -1) == 0) return &row;
        } else if (word.size() >= n && txt_strnicmp(word.c_str(), row.name, static_cast<int>(n)) == 0) {
            return &row;
        }
    }
    return nullptr;
}

void append_text(Slots* slots, int groups, const std::string& text) {
    // Each entry brings its own leading blank, so a non-empty option text starts with one.
    if ((groups & 1) != 0) slots->device_options += " " + text;
    if ((groups & 2) != 0) slots->layout_options += " " + text;
}

// The option loop over the words after the first. 0, or 1 for an unknown
// option (reported) or a missing or bad value.
int options_parse(const std::vector<std::string>& words, Slots* slots) {
    // Word 0 is the file or report name, which rw_command_parse takes apart itself.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // "-o" is not in the table and is mapped by hand to the "output" row, so it is stored and
        // recorded as output="...".
        const OptionRow* row = word == kZelOutput ? &kOptions[kOutputRow] : option_find(word);
        if (row == nullptr) {
            rw_error_context(RW_SLOT_EXTRA, word.c_str());
            rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_UNRECOGNIZED));
            return 1;
        }
        if (row->kind == kFlag) {
            append_text(slots, row->groups, word);
            slots->ints[row->slot] = 1;
            continue;
        }
        std::string value;
        // Blanks around "=" split an option into several words, so the branches below accept
        // "lines=60", "lines= 60", "lines =60" and "lines = 60". Whenever the value stands in a
        // later word, i is moved on so that the value is not read as an option.
        const size_t equals = word.find('=');
        if (word == kZelOutput) {
            if (i + 1 >= words.size()) return 1;
            value = words[++i];
        } else if (equals != std::string::npos && equals + 1 < word.size()) {
            // Only the first "=" separates, so the value may itself contain more of them.
            value = word.substr(equals + 1);
        } else if (equals != std::string::npos) {
            if (i + 1 >= words.size()) return 1;
            value = words[++i];
        } else {
            if (i + 1 >= words.size() || words[i + 1].empty() || words[i + 1][0] != '=') return 1;
            value = words[++i].substr(1);
            if (value.empty()) {
                if (i + 1 >= words.size()) return 1;
                value = words[++i];
            }
        }
        // Catches a value that was just an empty pair of quotes, which the split reduces to an
        // empty word.
        if (value.empty()) return 1;
        // Value options are recorded in one form whatever was typed: "lines = 60" adds lines="60"
        // to the layout text. Flags are recorded as typed.
        append_text(slots, row->groups, std::string(row->name) + "=\"" + value + "\"");
        if (row->type == kText) {
            slots->texts[row->slot] = value;
            slots->text_given[row->slot] = true;
        } else {
            int number = 0;
            // A value that does not start with a number ends the parse without a message; only
            // unknown options are reported here.
            if (std::sscanf(value.c_str(), "%d", &number) != 1) return 1;
            slots->ints[row->slot] = number;
        }
    }
    return 0;
}

// The end of a leading quoted run of s (just after its closing quote), or s
// when s does not start with a quote.
const char* leading_quoted_end(const char* s, const char* end) {
    if (s >= end || !is_quote(*s)) return s;
    // The search starts behind the opening quote and looks for the same character. When there is
    // none, the rest of the text counts as quoted.
    const char* close = static_cast<const char*>(std::memchr(s + 1, *s, static_cast<size_t>(end - s - 1)));
    return close != nullptr ? close + 1 : end;
}

// A name from s up to the first of the stop characters (a leading quoted run
// is taken whole) or end.
std::string name_until(const char* s, const char* end, const char* stops) {
    // Stop characters inside the quoted run do not count, so 'my sales'!yearly gives 'my sales'
    // with its quotes still on.
    const char* p = leading_quoted_end(s, end);
    while (p < end && std::strchr(stops, *p) == nullptr) ++p;
    return std::string(s, p);
}

// The copy belongs to the request and is released by free_text through rw_request_free.
char* dup(const std::string& text) { return rw_strndup(text.c_str(), static_cast<int>(text.size())); }
char* dup_given(bool given, const std::string& text) { return given ? dup(text) : nullptr; }

void free_text(const char*& text) {
    rw_free(const_cast<char*>(text));
    text = nullptr;
}

// Every failure after the option loop has begun goes through here, so the caller gets back an
// emptied request instead of one holding some of the copies.
int fail(RwRunRequest* request, int result) {
    rw_request_free(request);
    return result;
}

}  // namespace

namespace {

// A first word that is one double-quoted run whose text has no blank outside
// single quotes ("sales!monthly(a,b)", "'my sales'!yearly", as the run-report
// dialog writes them) loses the double quotes, so that its report name and
// arguments are found; a quoted name with blanks keeps them.
void unwrap_double_quotes(std::string* word) {
    if (word->size() < 2 || word->front() != '"' || word->back() != '"') return;
    const std::string inner = word->substr(1, word->size() - 2);
    bool single = false;
    for (char c : inner) {
        // An inner double quote means the word is not one single run, so it is left alone.
        if (c == '"') return;
        if (c == '\'') single = !single;
        else if (!single && is_space(c)) return;
    }
    *word = inner;
}

}  // namespace

// Turns a command text into words for rw_command_parse. Unless the plain flag is set, the text may
// first be extended by rebuild, and its first word is scanned as a name with an optional argument
// list. The words are cleared first, so a null text leaves an empty list; the result is 0 in every
// case.
int rw_command_split(const char* text, int flags, std::vector<std::string>* words) {
    words->clear();
    if (text == nullptr) return 0;
    std::string command = text;
    const bool plain = (flags & RW_SPLIT_PLAIN) != 0;
    if (!plain && (flags & (RW_SPLIT_OPTIONS | RW_SPLIT_ZEL)) != 0) command = rebuild(text, flags);
    const char sep = (flags & RW_SPLIT_COMMA) != 0 ? ',' : ' ';
    // The spans point into this string, so it must stay unchanged until the loop has ended.
    const char* p = command.c_str();
    Span span{};
    bool found = plain ? scan_token(&p, sep, &span) : scan_first_token(&p, &span);
    // The first word of a command keeps its quotes, so that a quoted file
    // name with blanks reaches the parse whole.
    bool as_written = !plain || sep == ',' || (found && span.end[-1] == ')');
    // Only the first word of a non-plain command is unwrapped; in plain mode it is treated like
    // the others.
    bool first = !plain;
    while (found) {
        words->push_back(token_text(span, as_written));
        if (first) unwrap_double_quotes(&words->back());
        first = false;
        // From the second word on, quotes are removed unless commas separate the words.
        as_written = sep == ',';
        found = scan_token(&p, sep, &span);
    }
    return 0;
}

// Fills the request from words split beforehand. The old content of *request is overwritten
// without being freed, so it must own nothing on entry. On RW_PARSE_OK the copied texts and the
// driver settings belong to the request, and rw_request_free releases them.
int rw_command_parse(const std::vector<std::string>& words, RwRunRequest* request, int first_word_names_report) {
    *request = RwRunRequest{};
    rw_page_settings_clear(&request->page);
    // In these fields -1 means that the command did not say.
    request->overwrite = request->append = request->closepage = request->nocancel = -1;
    request->warnings = request->frompage = request->topage = -1;
    if (words.empty()) return RW_PARSE_CONFLICT;

    // The first word.
    const std::string& first = words[0];
    const char* begin = first.c_str();
    const char* end = begin + first.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    // An "@", "!" or "(" inside a leading quoted run is part of the name, so the searches below
    // start behind it.
    const char* quoted_end = leading_quoted_end(begin, end);
    const char* word_end = end;
    // With arguments the name ends before the parenthesis and any blanks in front of it: in "sales
    // (a,b)" word_end stands just after "sales".
    if (const char* paren = static_cast<const char*>(std::memchr(quoted_end, '(', static_cast<size_t>(end - quoted_end)))) {
        word_end = paren;
        while (word_end > begin && (word_end[-1] == ' ' || word_end[-1] == '\t')) --word_end;
    } else {
        word_end = quoted_end;
        while (word_end < end && *word_end != ' ' && *word_end != '\t') ++word_end;
    }
    std::string file;
    std::string report;
    // The search stops at word_end, so an "@" or "!" among the arguments is not taken for a
    // separator.
    const char* at = static_cast<const char*>(std::memchr(quoted_end, '@', static_cast<size_t>(word_end - quoted_end)));
    const char* bang = static_cast<const char*>(std::memchr(quoted_end, '!', static_cast<size_t>(word_end - quoted_end)));
    // "@" puts the report first (report@file) and "!" puts the file first (file!report); when both
    // occur, "@" decides. From "sales!monthly(a,b)" come file "sales", report "monthly" and,
    // further down, arguments "(a,b)".
    if (at != nullptr) {
        report = name_until(begin, at, " \t@");
        file = name_until(at + 1, end, " \"\t(");
    } else if (bang != nullptr) {
        file = name_until(begin, bang, " \t!");
        report = name_until(bang + 1, end, " \"\t(");
    } else if (first_word_names_report == 1) {
        // Without a separator the caller decides whether the single name is a report; any value
        // but 1 makes it a file.
        report.assign(begin, word_end);
    } else {
        file.assign(begin, word_end);
    }

    Slots slots;
    for (int& slot : slots.ints) slot = -1;
    if (options_parse(words, &slots) != 0) return fail(request, RW_PARSE_BAD_OPTION);

    // word_end still marks the end of the name part, so what follows it becomes the arguments,
    // parentheses included.
    const char* rest = word_end;
    while (rest < end && (*rest == ' ' || *rest == '\t')) ++rest;
    const size_t cut = report.find_first_of(" \t");
    if (cut != std::string::npos) report.resize(cut);
    const size_t lead = file.find_first_not_of(' ');
    file = lead == std::string::npos ? std::string() : file.substr(lead);
    // The quotes were kept until now to protect blanks and separators in the name. A lone quote
    // leaves an empty name, which is stored as null below.
    if (!file.empty() && is_quote(file[0])) file = file.size() >= 2 ? file.substr(1, file.size() - 2) : std::string();

    request->command = dup(first);
    request->file_name = file.empty() ? nullptr : dup(file);
    request->report_name = report.empty() ? nullptr : dup(report);
    request->arguments = rest < end ? rw_strndup(rest, static_cast<int>(end - rest)) : nullptr;
    request->device_options = dup(slots.device_options);
    request->layout_options = dup(slots.layout_options);
    request->driver = dup_given(slots.text_given[T_DRIVER], slots.texts[T_DRIVER]);
    request->device_file = dup_given(slots.text_given[T_DEVICE], slots.texts[T_DEVICE]);
    request->output_file = dup_given(slots.text_given[T_OUTPUT], slots.texts[T_OUTPUT]);
    request->spool = dup_given(slots.text_given[T_SPOOL], slots.texts[T_SPOOL]);
    request->printer = dup_given(slots.text_given[T_PRINTER], slots.texts[T_PRINTER]);
    request->service = dup_given(slots.text_given[T_SERVICE], slots.texts[T_SERVICE]);
    const int* ints = slots.ints;
    request->view = ints[I_VIEW] == 1 ? 1 : -1;
    // Naming a service implies a remote run, even without the "remote" flag.
    request->remote = (ints[I_REMOTE] == 1 || request->service != nullptr) ? 1 : -1;
    // "_url" overrules "async".
    request->async = (ints[I_ASYNC] == 1 && ints[I_URL] != 1) ? 1 : -1;
    request->print = ints[I_PRINT];
    request->printtofile = ints[I_PRINTTOFILE];
    request->frompage = ints[I_FROMPAGE];
    request->topage = ints[I_TOPAGE];
    request->nocancel = ints[I_NOCANCEL];
    RwDriverSettings* settings = rw_driver_settings_new(request->driver);
    rw_driver_settings_set(settings, 0, ints[I_FEEDLINES]);
    rw_driver_settings_set(settings, 1, ints[I_FIXEDLENGTH]);
    // Attached before the checks below, so that a failing check also frees the settings through
    // rw_request_free.
    request->page.driver_settings = settings;

    // Web and service runs write nowhere but a metafile of their own.
    if (ints[I_URL] == 1 || ints[I_SVC] == 1) {
        // An output file is accepted in these runs only together with exactly this driver name.
        const bool metafile = request->driver != nullptr && std::strcmp(request->driver, "rwmetafile") == 0;
        if ((request->output_file != nullptr && !metafile) || request->device_file != nullptr ||
            request->service != nullptr || request->printer != nullptr || request->spool != nullptr) {
            return fail(request, RW_PARSE_CONFLICT);
        }
    }
    // Slots hold -1 when not given, so comparing with 1 is needed; a plain truth test would count
    // absent flags as set.
    const auto both = [ints](int a, int b) { return ints[a] == 1 && ints[b] == 1; };
    if (both(I_SHOWWARNINGS, I_NOWARNINGS) || both(I_OVERWRITE, I_APPEND) || both(I_FIXEDLENGTH, I_VARLENGTH) ||
        both(I_PORTRAIT, I_LANDSCAPE) || both(I_SIMPLEX, I_DUPLEX_H) || both(I_SIMPLEX, I_DUPLEX_V) ||
        both(I_DUPLEX_H, I_DUPLEX_V)) {
        return fail(request, RW_PARSE_CONFLICT);
    }

    PageSettings* page = &request->page;
    if (ints[I_LINES] != -1) {
        // Sizes are stored as thousandths of the unit, and the flag says the unit is cells:
        // "lines=60" gives a height of 60000.
        page->height = ints[I_LINES] * 1000;
        page->unit_flags |= RW_UNIT_CELLS << RW_UNITS_HEIGHT;
    }
    if (ints[I_COLUMNS] != -1) {
        page->width = ints[I_COLUMNS] * 1000;
        page->unit_flags |= RW_UNIT_CELLS << RW_UNITS_WIDTH;
    }
    // At most one of the three is set here, because the pairs were refused above; -1 means none
    // was given.
    const int duplex = ints[I_SIMPLEX] == 1 ? 1 : ints[I_DUPLEX_H] == 1 ? 2 : ints[I_DUPLEX_V] == 1 ? 3 : -1;
    // The pointers lead into slots and are good only while it lives, which covers the call below.
    const auto text = [&slots](int slot) { return slots.text_given[slot] ? slots.texts[slot].c_str() : nullptr; };
    if (rw_page_settings_parse(page, ints[I_LANDSCAPE] == 1 ? 1 : 0, duplex, text(T_PAPER), text(T_LEFT),
                               text(T_RIGHT), text(T_TOP), text(T_BOTTOM)) != 0) {
        return fail(request, RW_PARSE_BAD_OPTION);
    }
    request->overwrite = ints[I_OVERWRITE];
    request->append = ints[I_APPEND];
    request->closepage = ints[I_CLOSEPAGE];
    // 0 for "showwarnings", 1 for "nowarnings" and -1 for neither; both together were refused
    // above.
    request->warnings = ints[I_SHOWWARNINGS] == 1 ? 0 : ints[I_NOWARNINGS];
    return RW_PARSE_OK;
}

void rw_request_free(RwRunRequest* request) {
    if (request == nullptr) return;
    // The list holds the addresses of the fields, so free_text can null each one. A new owned text
    // in the request must be added here, or it will leak.
    for (const char** text : {&request->driver, &request->device_file, &request->output_file, &request->spool,
                              &request->printer, &request->file_name, &request->report_name, &request->arguments,
                              &request->service, &request->command, &request->device_options,
                              &request->layout_options}) {
        free_text(*text);
    }
    rw_driver_settings_free(static_cast<RwDriverSettings*>(request->page.driver_settings));
    *request = RwRunRequest{};
}

// Returns the previous pointer so that the caller can put it back later. Ownership of both texts
// stays with the caller's side; nothing is freed here.
const char* rw_options_saved_set(const char* value) {
    const char* old = g_saved_options;
    g_saved_options = value;
    return old;
}
