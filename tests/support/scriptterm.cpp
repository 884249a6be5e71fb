// The scripted terminal; see scriptterm.h.
#include "support/scriptterm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/oshooks.h"
#include "interaction/inputtimer.h"

namespace ost_test {

namespace {

// Stands in for a real terminal: it answers terminal operations from a timed input script, draws
// output into a grid of cells and records what was asked of it. The installed hook and clock are
// plain functions that find the object through g_active, and hook() passes each operation on to
// the input, control or screen code. Reads and waits share the queue and the fake clock, moving
// time forward instead of blocking. uninstall() restores the hook and clock that install() saved.
ScriptTerminal* g_active = nullptr;

int active_hook(int operation, int value, void* data) {
    return g_active != nullptr ? g_active->hook(operation, value, data) : -1;
}

uint32_t active_clock() { return g_active != nullptr ? g_active->now() : 0; }

}  // namespace

ScriptTerminal::ScriptTerminal(int lines, int columns)
    : lines_(lines), columns_(columns), cells_(static_cast<size_t>(lines) * static_cast<size_t>(columns)) {}

ScriptTerminal::~ScriptTerminal() { uninstall(); }

void ScriptTerminal::install() {
    if (installed_) return;
    // The other terminal has to leave before the hook is saved; otherwise previous_hook_ would be
    // active_hook itself, and uninstalling would put that back instead of the hook from before.
    if (g_active != nullptr) g_active->uninstall();
    previous_hook_ = os_hooks.device;
    os_hooks.device = active_hook;
    previous_clock_ = inp_clock_set(active_clock);
    g_active = this;
    installed_ = true;
}

ScriptTerminal* ScriptTerminal::active() { return g_active; }

void ScriptTerminal::uninstall() {
    if (!installed_) return;
    os_hooks.device = previous_hook_;
    inp_clock_set(previous_clock_);
    if (g_active == this) g_active = nullptr;
    installed_ = false;
}

void ScriptTerminal::type_at(uint32_t at, std::string_view bytes) {
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 is queued as 233, not
    // -23.
    for (char c : bytes) key_at(at, static_cast<unsigned char>(c));
}

void ScriptTerminal::key_at(uint32_t at, int code) {
    // Kept in order of arrival; input of one time stays in the order given.
    auto pos = std::upper_bound(input_.begin(), input_.end(), at,
                                [](uint32_t t, const Input& in) { return t < in.at; });
    input_.insert(pos, Input{at, code});
}

// Clears the records only; the screen, cursor, clock, unread input and stray-read count stay as
// they are.
void ScriptTerminal::clear_record() {
    output_.clear();
    controls_.clear();
    operations_.clear();
    commands_.clear();
    flushes_ = 0;
    discards_ = 0;
}

// Cells lie row after row, so row 3, column 5 of an 80-column screen is index 245. Null for a
// position off the screen lets put() ignore it and char_at() answer '\0'.
ScriptTerminal::Cell* ScriptTerminal::cell(int row, int column) {
    if (row < 0 || row >= lines_ || column < 0 || column >= columns_) return nullptr;
    return &cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

const ScriptTerminal::Cell* ScriptTerminal::cell(int row, int column) const {
    return const_cast<ScriptTerminal*>(this)->cell(row, column);
}

char ScriptTerminal::char_at(int row, int column) const {
    const Cell* c = cell(row, column);
    return c != nullptr ? c->ch : '\0';
}

uint32_t ScriptTerminal::attribute_at(int row, int column) const {
    const Cell* c = cell(row, column);
    return c != nullptr ? c->attribute : 0;
}

// Always columns_ characters long, trailing blanks included; a row off the screen gives that many
// '\0' characters.
std::string ScriptTerminal::line(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) text.push_back(char_at(row, column));
    return text;
}

std::string ScriptTerminal::screen() const {
    std::string text;
    for (int row = 0; row < lines_; ++row) text += line(row) + "\n";
    return text;
}

void ScriptTerminal::put(int row, int column, char ch, uint32_t attribute) {
    if (Cell* c = cell(row, column)) {
        c->ch = ch;
        c->attribute = attribute;
    }
}

int ScriptTerminal::read_input() {
    if (input_.empty()) {
        if (++stray_reads_ >= kStrayReadLimit) {
            std::fprintf(stderr, "scripted terminal: %d keys read past the end of the script; a wait for a key "
                                 "that never comes?\n", stray_reads_);
            std::abort();
        }
        return kEndOfScript;
    }
    // Any real input starts the count again, so only an unbroken run of reads past the end reaches
    // the limit.
    stray_reads_ = 0;
    if (input_.front().at > now_) now_ = input_.front().at;  // a read waits for it
    int code = input_.front().code;
    input_.pop_front();
    return code;
}

// Answers 1 when a read can follow and 0 on timeout, and leaves the input in the queue for
// read_input(). A negative count waits without limit; 0 only polls.
int ScriptTerminal::wait_input(int tenths) {
    if (input_due()) return 1;
    if (tenths < 0) {
        if (!input_.empty()) now_ = input_.front().at;
        return 1;  // with nothing left, the read answers kEndOfScript
    }
    // Tenths become milliseconds: from 1000, a wait of 5 ends at 1500. Input at 1500 still counts,
    // while input at 1501 gives 0 with the clock left at 1500.
    const uint32_t until = now_ + static_cast<uint32_t>(tenths) * 100u;
    if (!input_.empty() && input_.front().at <= until) {
        now_ = input_.front().at;
        return 1;
    }
    now_ = until;
    return 0;
}

int ScriptTerminal::control(int code, void* data) {
    // Recorded before the checks, so requests that are refused with -1 appear in the list too.
    controls_.push_back(code);
    switch (code) {
        case TIO_C_CURSOR_MOVE:
            if (data == nullptr) return -1;
            cursor_ = *static_cast<const TioPosition*>(data);
            return 0;
        case TIO_C_ATTRIBUTE:
            if (data == nullptr) return -1;
            attribute_ = static_cast<const TioAttribute*>(data)->attribute;
            return 0;
        case TIO_C_CLEAR_DISPLAY:
            // Cells go back to a blank with attribute 0, whatever the current attribute is;
            // attribute_ itself is kept.
            std::fill(cells_.begin(), cells_.end(), Cell{});
            cursor_ = {0, 0};
            return 0;
        case TIO_C_CLEAR_LINE: {
            if (data != nullptr) cursor_ = *static_cast<const TioPosition*>(data);
            // Blanks from the cursor to the right edge in the current attribute, without moving
            // the cursor.
            for (int column = cursor_.column; column < columns_; ++column) put(cursor_.row, column, ' ', attribute_);
            return 0;
        }
        case TIO_C_CLEAR_RUN: {
            const auto* run = static_cast<const TioRun*>(data);
            if (run == nullptr || run->width < 0) return -1;
            for (int i = 0; i < run->width; ++i) put(run->row, run->column + i, ' ', run->attribute);
            // The cursor ends at the start of the run, and the run's attribute stays in force for
            // later output.
            cursor_ = {run->row, run->column};
            attribute_ = run->attribute;
            return 0;
        }
        case TIO_C_SPAN: {
            const auto* span = static_cast<const TioSpan*>(data);
            if (span == nullptr || span->count < 0 || (span->count > 0 && span->chars == nullptr)) return -1;
            for (int i = 0; i < span->count; ++i) {
                uint8_t c = span->chars[i];
                // The glyph table is indexed by the character itself, so it needs an entry for
                // every byte value that the span contains.
                if (span->glyphs != nullptr) c = span->glyphs[c];
                uint32_t a = span->attributes != nullptr ? span->attributes[i] : attribute_;
                put(span->line, span->column + i, static_cast<char>(c), a);
            }
            // The last character's attribute becomes the current one, as if each had been set in
            // turn. The cursor ends just past the span: 5 characters from column 10 leave it at
            // 15.
            if (span->count > 0 && span->attributes != nullptr) attribute_ = span->attributes[span->count - 1];
            cursor_ = {span->line, span->column + span->count};
            return 0;
        }
        default:
            return 0;
    }
}

int ScriptTerminal::hook(int operation, int value, void* data) {
    operations_.push_back(operation);
    switch (operation) {
        case TIO_ENTER:
            screen_mode_ = true;
            return 0;
        case TIO_LEAVE:
            screen_mode_ = false;
            return 0;
        case TIO_PUTC:
            output_.push_back(static_cast<char>(value));
            put(cursor_.row, cursor_.column, static_cast<char>(value), attribute_);
            // The cursor stops in the last column instead of wrapping, so further characters
            // overwrite that cell, though output_ still receives each of them.
            if (cursor_.column < columns_ - 1) ++cursor_.column;
            return 0;
        case TIO_FLUSH:
            ++flushes_;
            return 0;
        case TIO_READ_KEY:
        case TIO_READ_INPUT_KEY:
            return read_input();
        case TIO_WAIT:
            return wait_input(data != nullptr ? *static_cast<const int*>(data) : 0);
        case TIO_STARTUP:
            return 0;
        case TIO_CONTROL:
            return control(value, data);
        // Only input that has already arrived is dropped; keys scripted for later remain.
        case TIO_DISCARD_INPUT:
            ++discards_;
            while (input_due()) input_.pop_front();
            return 0;
        case TIO_COMMAND:
            commands_.emplace_back(data != nullptr ? static_cast<const char*>(data) : "");
            return command_result;
        case TIO_SLEEP: {
            const int ms = data != nullptr ? *static_cast<const int*>(data) : 0;
            if (ms > 0) {
                // Rounds to the nearest tenth of a second, but at least one: 149 ms moves the
                // clock by 100, 150 ms by 200, and 20 ms by 100.
                int tenths = (ms + 50) / 100;
                now_ += static_cast<uint32_t>(tenths == 0 ? 1 : tenths) * 100u;
            }
            return 0;
        }
        default:
            return -1;
    }
}

// Existing values are overwritten and not restored here, so the settings outlast the test that
// asked for them.
void use_build_runtime_files() {
    const char* base = std::getenv("OST_BASE_DIR");
    ::setenv("SMBASE", base != nullptr ? base : ".", 1);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("SMMSGS");
    ::unsetenv("SMVIDEO");
    ::unsetenv("SMKEY");
}

}  // namespace ost_test
