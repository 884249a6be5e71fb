// Scripts: the steps a test builds in code, and the text form that reads the
// same steps one per line (from WINSYS_SCRIPT, a terminal or a test).
//
// The text form reads outside text, so every token is checked: numbers must be
// whole decimal numbers in range, texts must be closed quotes, a path must be
// made of well-formed elements, and a line with anything left over is refused
// with an error naming the line.
#include <cctype>
#include <charconv>

#include "core/world.h"
#include "harness/path.h"

namespace winsys {

namespace {

// Appends a step of the given kind and hands it back for the caller to fill in. Fields the caller
// leaves alone keep the Step's defaults. Callers use the reference at once and do not hold it
// while more steps are added.
Step& add(Script& s, StepKind kind) {
    s.steps.emplace_back();
    s.steps.back().kind = kind;
    return s.steps.back();
}

}  // namespace

// Like the other builder methods, this returns the script itself, so calls chain and the steps
// stand in call order. Nothing is performed here; the step is just recorded.
Script& Script::type(std::string text) {
    add(*this, StepKind::type).text = std::move(text);
    return *this;
}

// The key code and modifiers are stored unchecked, while the text form goes through parse_key and
// parse_modifier first.
Script& Script::key(int vk, unsigned mods) {
    Step& s = add(*this, StepKind::key);
    s.vk = vk;
    s.mods = mods;
    return *this;
}

namespace {
// Shared by the builder methods for mouse steps. Those that need more, drag and wheel, add it to
// the last step afterwards.
Script& mouse(Script& script, StepKind kind, Where where, Button button, unsigned mods) {
    Step& s = add(script, kind);
    s.where = std::move(where);
    s.button = button;
    s.mods = mods;
    return script;
}
}  // namespace

Script& Script::click(Where where, Button button, unsigned mods) {
    return mouse(*this, StepKind::click, std::move(where), button, mods);
}
Script& Script::double_click(Where where, Button button, unsigned mods) {
    return mouse(*this, StepKind::double_click, std::move(where), button, mods);
}
Script& Script::press(Where where, Button button, unsigned mods) {
    return mouse(*this, StepKind::press, std::move(where), button, mods);
}
Script& Script::release(Where where, Button button, unsigned mods) {
    return mouse(*this, StepKind::release, std::move(where), button, mods);
}
// The left button and the zero modifiers are fillers, since the caller of a plain move gives
// neither.
Script& Script::move_mouse(Where where) { return mouse(*this, StepKind::move_mouse, std::move(where), Button::left, 0); }

Script& Script::drag(Where from, Where to, int steps, Button button, unsigned mods) {
    mouse(*this, StepKind::drag, std::move(from), button, mods);
    // The parameter steps hides the member of the same name, so the list has to be reached through
    // this->steps.
    this->steps.back().to = std::move(to);
    // A count below 1 becomes 1, so drag(a, b, 0) is stored with one step. There is no upper limit
    // here, whereas the text form refuses anything outside 1..1000.
    this->steps.back().steps = steps < 1 ? 1 : steps;
    return *this;
}

Script& Script::wheel(Where where, int notches) {
    mouse(*this, StepKind::wheel, std::move(where), Button::left, 0);
    // The sign of the notches is kept as given.
    this->steps.back().amount = notches;
    return *this;
}

Script& Script::resize(Where window, int width, int height) {
    Step& s = add(*this, StepKind::resize);
    s.where = std::move(window);
    // A resize keeps its width and height in the same x and y that a move uses for its position,
    // so the step's kind must be known before the two are read.
    s.x = width;
    s.y = height;
    return *this;
}

Script& Script::move(Where window, int x, int y) {
    Step& s = add(*this, StepKind::move);
    s.where = std::move(window);
    s.x = x;
    s.y = y;
    return *this;
}

Script& Script::close(Where window) {
    add(*this, StepKind::close).where = std::move(window);
    return *this;
}

Script& Script::menu(std::string path) {
    add(*this, StepKind::menu).text = std::move(path);
    return *this;
}

Script& Script::switch_app(App app) {
    add(*this, StepKind::switch_app).app = app;
    return *this;
}

Script& Script::end_session() {
    add(*this, StepKind::end_session);
    return *this;
}

Script& Script::wait(DWORD ms) {
    // A wait has no field of its own: its time is the delay that after() also writes.
    add(*this, StepKind::wait).after = ms;
    return *this;
}

Script& Script::check(std::function<void()> fn) {
    // The function is stored, not called, so whatever it captures by reference must still be alive
    // when the step runs. The text form has no word for this kind of step.
    add(*this, StepKind::check).check = std::move(fn);
    return *this;
}

Script& Script::snapshot(std::string name) {
    // The name is stored as given; the text form's snap checks it with shot_name_valid first.
    add(*this, StepKind::snapshot).text = std::move(name);
    return *this;
}

Script& Script::drop_files(Where where, std::vector<std::string> files) {
    Step& s = add(*this, StepKind::drop_files);
    s.where = std::move(where);
    s.files = std::move(files);
    return *this;
}

Script& Script::after(DWORD ms) {
    // Sets the delay of the step added last and replaces what was there, so wait(100).after(50)
    // leaves 50. With no step yet the call does nothing.
    if (!steps.empty()) steps.back().after = ms;
    return *this;
}

// ---- Dialog answers ------------------------------------------------------------------

Script& Script::answer_box(int id) {
    add(*this, StepKind::answer_box).answer = id;
    return *this;
}

// The clicks are control ids and keep the order given.
Script& Script::answer_file(std::string path, std::vector<int> clicks) {
    Step& s = add(*this, StepKind::answer_file);
    s.text = std::move(path);
    s.clicks = std::move(clicks);
    return *this;
}

Script& Script::answer_file(Cancel, std::vector<int> clicks) {
    Step& s = add(*this, StepKind::answer_file);
    // A cancelled answer is marked by its own flag and leaves the text unset, so readers should
    // test cancel rather than an empty path.
    s.cancel = true;
    s.clicks = std::move(clicks);
    return *this;
}

Script& Script::answer_folder(std::string path) {
    add(*this, StepKind::answer_folder).text = std::move(path);
    return *this;
}

Script& Script::answer_folder(Cancel) {
    add(*this, StepKind::answer_folder).cancel = true;
    return *this;
}

Script& Script::answer_print(std::string printer) {
    add(*this, StepKind::answer_print).text = std::move(printer);
    return *this;
}

// The page range travels in x and y. The overload without a range leaves both at their defaults.
Script& Script::answer_print(std::string printer, int from, int to) {
    Step& step = add(*this, StepKind::answer_print);
    step.text = std::move(printer);
    step.x = from;
    step.y = to;
    return *this;
}

Script& Script::answer_print(Cancel) {
    add(*this, StepKind::answer_print).cancel = true;
    return *this;
}

Script& Script::answer_print(DialogError error) {
    // An error shares the answer field with the button id of answer_box, so its meaning depends on
    // the step's kind.
    add(*this, StepKind::answer_print).answer = static_cast<int>(error.code);
    return *this;
}

// ---- The text form ---------------------------------------------------------------------

namespace {

// One spelling of a key in the text form; several spellings may share a key code.
struct KeyName {
    const char* name;
    int vk;
};
// Names must be in lower case, because parse_key lowers the token and then compares exactly.
// "menu" is the Alt key, as VK_MENU is in Windows, and the context menu key is "apps".
constexpr KeyName kKeyNames[] = {
    {"tab", VK_TAB},          {"enter", VK_RETURN},     {"return", VK_RETURN},   {"escape", VK_ESCAPE},
    {"esc", VK_ESCAPE},       {"backspace", VK_BACK},   {"back", VK_BACK},       {"delete", VK_DELETE},
    {"del", VK_DELETE},       {"insert", VK_INSERT},    {"ins", VK_INSERT},      {"home", VK_HOME},
    {"end", VK_END},          {"pageup", VK_PRIOR},     {"prior", VK_PRIOR},     {"pagedown", VK_NEXT},
    {"next", VK_NEXT},        {"left", VK_LEFT},        {"right", VK_RIGHT},     {"up", VK_UP},
    {"down", VK_DOWN},        {"space", VK_SPACE},      {"capslock", VK_CAPITAL}, {"caps", VK_CAPITAL},
    {"numlock", VK_NUMLOCK},  {"scrolllock", VK_SCROLL}, {"shift", VK_SHIFT},    {"ctrl", VK_CONTROL},
    {"control", VK_CONTROL},  {"alt", VK_MENU},         {"menu", VK_MENU},       {"apps", VK_APPS},
};

std::string script_lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed: std::tolower is undefined for a negative char, which
    // bytes above 127 become where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts a leading minus but no plus, blanks or hex. A number too large for int fails. Use *out
// only after true: "12x" stores 12 and still returns false, because the parse stopped before the
// end.
bool parse_int(std::string_view s, int* out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, *out);
    return ec == std::errc() && p == end;
}

bool parse_key(std::string_view token, int* vk) {
    std::string name = script_lower(token);
    // Virtual key codes of letters and digits equal their capital ASCII characters, so "a" gives
    // 'A', 0x41. A lone "f" ends here as the letter, before the function key test.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        *vk = std::toupper(static_cast<unsigned char>(name[0]));
        return true;
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        // "f5" gives n = 5 and so VK_F1 + 4. "f0" and "f25" fail the range and fall through to the
        // table, which has no such names.
        if (parse_int(std::string_view(name).substr(1), &n) && n >= 1 && n <= 24) {
            *vk = VK_F1 + n - 1;
            return true;
        }
    }
    for (const KeyName& k : kKeyNames)
        if (name == k.name) {
            *vk = k.vk;
            return true;
        }
    return false;
}

bool parse_modifier(std::string_view token, unsigned* mods) {
    std::string name = script_lower(token);
    // Bits are added to *mods, so repeated calls collect several modifiers. An unknown word leaves
    // the value untouched, which lets read_button_and_mods try a token as a button first.
    if (name == "shift") *mods |= kShift;
    else if (name == "ctrl" || name == "control") *mods |= kCtrl;
    else if (name == "alt") *mods |= kAlt;
    else return false;
    return true;
}

bool parse_button(std::string_view token, Button* button) {
    std::string name = script_lower(token);
    if (name == "left") *button = Button::left;
    else if (name == "right") *button = Button::right;
    else if (name == "middle") *button = Button::middle;
    else return false;
    return true;
}

// Splits a line into tokens at blanks outside double quotes; a quote's
// backslash escapes the next character. False for an unclosed quote.
bool tokenize(std::string_view line, std::vector<std::string>* tokens) {
    // Quotes and escapes stay in the token. Later code needs them to tell a quoted "cancel" from
    // the bare word, and unquote removes them.
    std::string token;
    // The flag have is set once a token has a character, so runs of blanks produce no empty
    // tokens. parse_script relies on this when it looks at tokens[0][0].
    bool quoted = false, have = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            token.push_back(c);
            // The escaped character is copied together with its backslash, so \" does not end the
            // quote. A backslash at the very end of the line leaves the quote open, and the line
            // is refused.
            if (c == '\\' && i + 1 < line.size()) token.push_back(line[++i]);
            else if (c == '"') quoted = false;
            continue;
        }
        // Counting '\r' as a blank lets lines that end in "\r\n" read the same as those ending in
        // "\n".
        if (c == ' ' || c == '\t' || c == '\r') {
            if (have) tokens->push_back(std::move(token));
            token.clear();
            have = false;
            continue;
        }
        if (c == '"') quoted = true;
        token.push_back(c);
        have = true;
    }
    if (quoted) return false;
    if (have) tokens->push_back(std::move(token));
    return true;
}

// A whole quoted token without its quotes and escapes.
bool unquote(std::string_view token, std::string* out) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    out->clear();
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        char c = token[i];
        if (c == '\\') {
            // A backslash right before the last quote would escape that quote and leave the text
            // without an end.
            if (i + 2 >= token.size()) return false;
            c = token[++i];
            if (c == 'n') c = '\n';
            else if (c == 't') c = '\t';
        }
        out->push_back(c);
    }
    return true;
}

// Walks over the words after the step's name. peek and take do not check the end, so callers must
// test done() or left() first; take_int tests it itself and moves on only when it succeeds.
class LineReader {
public:
    explicit LineReader(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}
    bool done() const { return at_ >= tokens_.size(); }
    const std::string& peek() const { return tokens_[at_]; }
    std::string take() { return tokens_[at_++]; }
    bool take_int(int* out) {
        if (done() || !parse_int(peek(), out)) return false;
        ++at_;
        return true;
    }
    size_t left() const { return tokens_.size() - at_; }

private:
    std::vector<std::string> tokens_;
    // Starts at 1 to skip the step's name, so the token list must hold at least that name.
    size_t at_ = 1;
};

// Tells a point from a path by its first word without consuming it.
bool is_int(std::string_view s) {
    int v = 0;
    return parse_int(s, &v);
}

// <x> <y>, or <path> [<x> <y>]; a path is never a bare number.
bool read_where(LineReader& r, Where* out, bool point_allowed_after_path) {
    if (r.done()) return false;
    if (is_int(r.peek())) {
        int x = 0, y = 0;
        // A lone number fails here, as a point needs both coordinates.
        if (!r.take_int(&x) || !r.take_int(&y)) return false;
        *out = Where(x, y);
        return true;
    }
    std::string path = r.take();
    if (!ws::path_valid(path)) return false;
    *out = Where(path);
    // A single number after a path is left for the caller. With two or more words left, a number
    // must begin a full point. In "drag P 10 20 30 40" the first place is therefore P at (10, 20)
    // and the second the screen of numbers (30, 40).
    if (point_allowed_after_path && r.left() >= 2 && is_int(r.peek())) {
        int x = 0, y = 0;
        if (!r.take_int(&x) || !r.take_int(&y)) return false;
        out->point = {x, y};
        out->has_point = true;
    }
    return true;
}

bool read_button_and_mods(LineReader& r, Step* s) {
    while (!r.done()) {
        std::string t = r.take();
        // Words may come in either order. A later button replaces an earlier one, while modifiers
        // add up.
        if (!parse_button(t, &s->button) && !parse_modifier(t, &s->mods)) return false;
    }
    return true;
}

// ---- Dialog answers in the text form ----

struct NamedCode {
    const char* name;
    int code;
};
constexpr NamedCode kBoxAnswers[] = {
    {"idok", IDOK}, {"idcancel", IDCANCEL}, {"idabort", IDABORT}, {"idretry", IDRETRY},
    {"idignore", IDIGNORE}, {"idyes", IDYES}, {"idno", IDNO},
};
constexpr NamedCode kPrintErrors[] = {
    {"pderr_setupfailure", 0x1001}, {"pderr_parsefailure", 0x1002}, {"pderr_retdeffailure", 0x1003},
    {"pderr_loaddrvfailure", 0x1004}, {"pderr_getdevmodefail", 0x1005}, {"pderr_initfailure", 0x1006},
    {"pderr_nodevices", 0x1007}, {"pderr_nodefaultprn", 0x1008}, {"pderr_dndmmismatch", 0x1009},
    {"pderr_createicfailure", 0x100A}, {"pderr_printernotfound", 0x100B}, {"pderr_defaultdifferent", 0x100C},
};

// A name from the table, or a whole number in 1..0xFFFF.
bool parse_code(std::string_view token, const NamedCode* table, size_t count, int* out) {
    const std::string name = script_lower(token);
    for (size_t i = 0; i < count; ++i)
        if (name == table[i].name) {
            *out = table[i].code;
            return true;
        }
    int v = 0;
    // Zero is refused, and so is hex: "4097" is accepted for 0x1001, but "0x1001" is not.
    if (parse_int(token, &v) && v >= 1 && v <= 0xFFFF) {
        *out = v;
        return true;
    }
    return false;
}

bool parse_answer(const std::string& name, LineReader& r, Step* s, std::string* why) {
    auto fail = [&](const std::string& text) {
        *why = text;
        return false;
    };
    if (name == "answer_box") {
        s->kind = StepKind::answer_box;
        // The count is tested first, so peek is not reached when the id is absent.
        if (r.left() != 1 || !parse_code(r.peek(), kBoxAnswers, std::size(kBoxAnswers), &s->answer))
            return fail("answer_box takes a button id");
        return true;
    }
    // The first word: a quoted path or printer, or cancel.
    auto path_or_cancel = [&]() {
        if (r.done()) return false;
        const std::string word = r.take();
        // The token still has its quotes here, so a bare cancel cancels, while "cancel" in quotes
        // is a file or printer of that name.
        if (script_lower(word) == "cancel") {
            s->cancel = true;
            return true;
        }
        return unquote(word, &s->text) && !s->text.empty();
    };
    if (name == "answer_file") {
        s->kind = StepKind::answer_file;
        if (!path_or_cancel()) return fail("answer_file takes a quoted path or cancel");
        while (!r.done()) {
            int id = 0;
            // In "click 5 click 7" each round takes the word and then its id, giving clicks 5 and
            // 7. A click without an id fails in take_int.
            if (script_lower(r.take()) != "click" || !r.take_int(&id) || id < 0 || id > 0xFFFF)
                return fail("answer_file takes clicks as click <id>");
            s->clicks.push_back(id);
        }
        return true;
    }
    if (name == "answer_folder") {
        s->kind = StepKind::answer_folder;
        if (!path_or_cancel() || !r.done()) return fail("answer_folder takes a quoted path or cancel");
        return true;
    }
    if (name == "answer_print") {
        s->kind = StepKind::answer_print;
        // Tested before path_or_cancel, which would refuse the bare word. A printer called error
        // can still be given in quotes.
        if (!r.done() && script_lower(r.peek()) == "error") {
            r.take();
            if (r.left() != 1 || !parse_code(r.peek(), kPrintErrors, std::size(kPrintErrors), &s->answer))
                return fail("answer_print error takes a PDERR_ code");
            return true;
        }
        if (!path_or_cancel() || !r.done()) return fail("answer_print takes a quoted printer, cancel or error");
        return true;
    }
    return fail("unknown step \"" + name + "\"");
}

// Reads one line's step; false with *why set when it cannot.
bool parse_line(std::vector<std::string> tokens, Step* s, std::string* why) {
    // A trailing "after <ms>" delays any step.
    if (tokens.size() >= 3 && script_lower(tokens[tokens.size() - 2]) == "after") {
        int ms = 0;
        if (!parse_int(tokens.back(), &ms) || ms < 0) {
            *why = "bad delay \"" + tokens.back() + "\"";
            return false;
        }
        s->after = static_cast<DWORD>(ms);
        tokens.resize(tokens.size() - 2);
    }
    // There is a first token because parse_script skips empty lines. On failure the step may be
    // half filled, and parse_script then drops it.
    const std::string name = script_lower(tokens[0]);
    // The reader gets a copy, since the last error below still quotes tokens[0] as it was written.
    LineReader r(tokens);
    auto fail = [&](const std::string& text) {
        *why = text;
        return false;
    };
    if (name == "type") {
        // The empty text "" is accepted here, unlike in menu and drop_files.
        if (r.left() != 1 || !unquote(r.peek(), &s->text)) return fail("type takes one quoted text");
        s->kind = StepKind::type;
        return true;
    }
    if (name == "key") {
        s->kind = StepKind::key;
        // The key comes first and modifiers follow, as in "key s ctrl". Shift, ctrl and alt are
        // also keys in their own right, so "key ctrl" is complete.
        if (r.done() || !parse_key(r.peek(), &s->vk)) return fail("unknown key");
        r.take();
        while (!r.done())
            if (!parse_modifier(r.take(), &s->mods)) return fail("unknown modifier");
        return true;
    }
    struct MouseStep {
        const char* name;
        StepKind kind;
    };
    static const MouseStep kMouse[] = {
        {"click", StepKind::click},         {"double_click", StepKind::double_click}, {"press", StepKind::press},
        {"release", StepKind::release},     {"move_mouse", StepKind::move_mouse},
    };
    for (const MouseStep& m : kMouse) {
        if (name != m.name) continue;
        s->kind = m.kind;
        if (!read_where(r, &s->where, true)) return fail("bad place");
        if (!read_button_and_mods(r, s)) return fail("unknown button or modifier");
        return true;
    }
    if (name == "drag") {
        s->kind = StepKind::drag;
        // The first place takes two following numbers as its point, so after a bare path they are
        // not read as the target.
        if (!read_where(r, &s->where, true) || !read_where(r, &s->to, true)) return fail("bad place");
        if (!r.done() && script_lower(r.peek()) == "steps") {
            r.take();
            if (!r.take_int(&s->steps) || s->steps < 1 || s->steps > 1000) return fail("bad step count");
        }
        if (!read_button_and_mods(r, s)) return fail("unknown button or modifier");
        return true;
    }
    if (name == "wheel") {
        s->kind = StepKind::wheel;
        if (r.done()) return fail("wheel takes a place and notches");
        if (is_int(r.peek())) {
            if (!read_where(r, &s->where, false)) return fail("bad place");
        } else {
            if (!read_where(r, &s->where, false)) return fail("bad place");
            // Three words after a path are a point and the notches: "wheel P 40 10 -2" turns -2 at
            // (40, 10). One word is just the notches, and two are refused by the final check.
            if (r.left() == 3) {
                int x = 0, y = 0;
                // These results need no test. A failed read does not advance, so the same bad word
                // makes the read of the amount fail and the line is refused.
                r.take_int(&x);
                r.take_int(&y);
                s->where.point = {x, y};
                s->where.has_point = true;
            }
        }
        if (!r.take_int(&s->amount) || !r.done()) return fail("wheel takes a place and notches");
        return true;
    }
    if (name == "resize" || name == "move") {
        s->kind = name == "resize" ? StepKind::resize : StepKind::move;
        // read_where also accepts a bare point, which leaves the path empty; the second test
        // refuses it, because these steps act on a window.
        if (!read_where(r, &s->where, false) || !s->where.path.size()) return fail("a window path is needed");
        if (!r.take_int(&s->x) || !r.take_int(&s->y) || !r.done()) return fail("two numbers are needed");
        // Zero is allowed for a size, and a move may have negative coordinates.
        if (s->kind == StepKind::resize && (s->x < 0 || s->y < 0)) return fail("a size is never negative");
        return true;
    }
    if (name == "close") {
        s->kind = StepKind::close;
        if (!read_where(r, &s->where, false) || s->where.path.empty() || !r.done()) return fail("a window path is needed");
        return true;
    }
    if (name == "menu") {
        if (r.left() != 1 || !unquote(r.peek(), &s->text) || s->text.empty()) return fail("menu takes one quoted path");
        s->kind = StepKind::menu;
        return true;
    }
    if (name == "switch_app") {
        s->kind = StepKind::switch_app;
        // A line without the word yields an empty string, which matches neither choice and gets
        // the same error.
        const std::string to = r.done() ? "" : script_lower(r.take());
        if (to == "away") s->app = App::away;
        else if (to == "back") s->app = App::back;
        else return fail("switch_app takes away or back");
        return r.done() ? true : fail("too many words");
    }
    if (name == "end_session") {
        s->kind = StepKind::end_session;
        return r.done() ? true : fail("too many words");
    }
    if (name == "snap") {
        s->kind = StepKind::snapshot;
        // The token is checked and stored as it stands, without going through unquote.
        if (r.left() != 1 || !ws::shot_name_valid(r.peek())) return fail("snap takes a file name");
        s->text = r.take();
        return true;
    }
    if (name == "drop_files") {
        s->kind = StepKind::drop_files;
        if (!read_where(r, &s->where, true)) return fail("bad place");
        while (!r.done()) {
            std::string file;
            if (!unquote(r.take(), &file) || file.empty()) return fail("drop_files takes quoted names");
            s->files.push_back(std::move(file));
        }
        // At least one name is required, so a place alone is an error.
        return s->files.empty() ? fail("drop_files takes quoted names") : true;
    }
    if (name == "wait") {
        int ms = 0;
        if (!r.take_int(&ms) || ms < 0 || !r.done()) return fail("wait takes milliseconds");
        s->kind = StepKind::wait;
        // Adds because a trailing after has already been stored: "wait 100 after 50" waits 150.
        // Two values of up to 2147483647 still fit in a DWORD.
        s->after += static_cast<DWORD>(ms);
        return true;
    }
    // A prefix test: rfind with position 0 can match at the start alone. Names with this prefix
    // that parse_answer does not know get their error there.
    if (name.rfind("answer_", 0) == 0) return parse_answer(name, r, s, why);
    return fail("unknown step \"" + tokens[0] + "\"");
}

}  // namespace

bool parse_script(std::string_view text, Script* out, std::string* error) {
    // Steps gather here first, so a bad line further down leaves *out untouched.
    Script result;
    int number = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // The last line may lack a newline. A newline at the end of the text does not start
        // another line.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // Blank and comment lines count too, so the number in an error and in step.line matches
        // the text, starting at 1.
        ++number;
        std::vector<std::string> tokens;
        std::string why;
        if (!tokenize(line, &tokens)) {
            why = "unclosed quote";
        } else if (tokens.empty() || tokens[0][0] == ';') {
            continue;
        } else {
            Step step;
            step.line = number;
            if (parse_line(std::move(tokens), &step, &why)) {
                result.steps.push_back(std::move(step));
                continue;
            }
        }
        // Reading stops at the first bad line, so just one error is reported. A caller may pass
        // null when the reason is not wanted.
        if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    // Appends to the steps already in *out and does not replace them. A null out makes the call a
    // pure check of the text.
    if (out != nullptr) out->steps.insert(out->steps.end(), result.steps.begin(), result.steps.end());
    return true;
}

}  // namespace winsys
