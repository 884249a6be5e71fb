// A small terminal emulator for end-to-end tests; see vtscreen.h.
#include "support/vtscreen.h"

#include <algorithm>
#include <cstdlib>

namespace ost_test {

namespace {

// Turns a stream of terminal output into a grid of cells that tests can query. feed() gathers
// bytes in pending_ and splits them into escape sequences, control characters and text; csi()
// moves the cursor, erases or passes colour codes to sgr(), and put() stores characters. The
// cursor (row_, column_) and the current attributes (pen_) persist between calls, so output must
// be fed in order. The queries at the end read only the cells.
constexpr char kEsc = '\x1b';
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;
constexpr int kBright = 8;

// The parameters of a CSI sequence, each empty one as -1.
std::vector<int> numbers(const std::string& parameters) {
    std::vector<int> out;
    std::string field;
    // The loop goes one step past the end to close the last field: "1;;5" gives 1, -1, 5, and an
    // empty string gives a single -1, which sgr() takes as a reset.
    for (size_t i = 0; i <= parameters.size(); ++i) {
        if (i == parameters.size() || parameters[i] == ';') {
            out.push_back(field.empty() ? -1 : std::atoi(field.c_str()));
            field.clear();
        } else {
            field += parameters[i];
        }
    }
    return out;
}

// Only a missing or empty parameter gets the fallback. An explicit 0 comes through, so callers
// that need a count raise it to 1 themselves.
int first_or(const std::vector<int>& n, int fallback) { return n.empty() || n[0] < 0 ? fallback : n[0]; }

// The length of the escape sequence at the start of s: 0 when it is not
// complete yet.
size_t escape_length(std::string_view s) {
    if (s.size() < 2) return 0;
    const char kind = s[1];
    if (kind == '[') {
        // The first byte from 0x40 to 0x7e ends a CSI sequence. For ESC [ 3 1 m that is the m at
        // index 4, so the length is 5.
        for (size_t i = 2; i < s.size(); ++i)
            if (s[i] >= 0x40 && s[i] <= 0x7e) return i + 1;
        return 0;
    }
    if (kind == ']') {  // a string up to BEL or ST
        for (size_t i = 2; i < s.size(); ++i) {
            if (s[i] == '\a') return i + 1;
            // An ESC that is the last byte so far may be the first half of ST, so it does not end
            // the string and the sequence counts as incomplete.
            if (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
        }
        return 0;
    }
    // These take one more byte after the kind, as in ESC ( 0. Without this the 0 would be printed
    // as text.
    if (kind == '(' || kind == ')' || kind == '#' || kind == ' ') return s.size() >= 3 ? 3 : 0;
    return 2;
}

// The length of the UTF-8 sequence that the byte begins, 0 for a byte that
// cannot begin one.
size_t utf8_length(unsigned char lead) {
    // 0xc0 and 0xc1 could only begin overlong forms, and bytes above 0xf4 would exceed U+10FFFF,
    // so neither range starts a sequence.
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 0;
}

constexpr char kReplacement[] = "\xef\xbf\xbd";  // U+FFFD

}  // namespace

VtScreen::VtScreen(int lines, int columns)
    : lines_(lines), columns_(columns), cells_(static_cast<size_t>(lines * columns)) {}

VtScreen::Cell& VtScreen::at(int row, int column) {
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

const VtScreen::Cell& VtScreen::cell(int row, int column) const {
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

void VtScreen::feed(std::string_view bytes) {
    pending_.append(bytes);
    size_t i = 0;
    while (i < pending_.size()) {
        const char c = pending_[i];
        if (c == kEsc) {
            const std::string_view rest(pending_.data() + i, pending_.size() - i);
            const size_t length = escape_length(rest);
            if (length == 0) break;  // the rest comes with the next output
            // The final byte selects the action and the parameters lie between it and the two
            // opening bytes: ESC [ 3 1 m has length 5, so substr(2, 2) gives "31". Other complete
            // sequences are skipped without effect.
            if (rest[1] == '[') csi(rest[length - 1], std::string(rest.substr(2, length - 3)));
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const size_t length = utf8_length(byte);
            if (length == 0) {
                put('?', kReplacement);
                ++i;
                continue;
            }
            if (i + length > pending_.size()) break;  // the rest comes with the next output
            size_t k = 1;
            while (k < length && (static_cast<unsigned char>(pending_[i + k]) & 0xc0) == 0x80) ++k;
            // A broken sequence shows one replacement character and skips only its valid part, so
            // the byte that broke it is read afresh. For e2 82 41, k stops at 2 and the next round
            // prints A.
            if (k < length) {
                put('?', kReplacement);
                i += k;
                continue;
            }
            put('?', std::string_view(pending_.data() + i, length));
            i += length;
            continue;
        }
        if (byte < 0x20 || c == 0x7f) control(c);
        else put(c);
        ++i;
    }
    // After a break, i stands at the start of the incomplete sequence, so exactly that part stays
    // for the next call.
    pending_.erase(0, i);
}

void VtScreen::control(char c) {
    switch (c) {
        case '\a': ++bells_; break;
        case '\r': column_ = 0; break;
        // The screen does not scroll: on the last row a line feed leaves cursor and contents where
        // they are. The column is kept, so a new line at the left edge needs CR as well.
        case '\n': row_ = std::min(row_ + 1, lines_ - 1); break;
        case '\b': column_ = std::max(column_ - 1, 0); break;
        default: break;
    }
}

void VtScreen::put(char c, std::string_view utf8) {
    // column_ may equal columns_ after the last cell is filled; the wrap waits for the next
    // character. Eighty characters on an 80-column row thus leave the cursor on that row, and a CR
    // then returns to its start.
    if (column_ >= columns_) {  // the line is full: on to the next
        column_ = 0;
        row_ = std::min(row_ + 1, lines_ - 1);
    }
    Cell& cell = at(row_, column_);
    // pen_ supplies colours and attributes. Its own character fields stay at their defaults, as
    // sgr() never sets them.
    cell = pen_;
    cell.ch = c;  // line-drawing characters keep their letters: visible either way
    cell.utf8 = std::string(utf8);
    ++column_;
}

void VtScreen::resize(int lines, int columns) {
    std::vector<Cell> cells(static_cast<size_t>(lines * columns));
    for (int r = 0; r < std::min(lines, lines_); ++r)
        for (int column = 0; column < std::min(columns, columns_); ++column)
            cells[static_cast<size_t>(r * columns + column)] = cell(r, column);
    // The copy above reads through cell(), which indexes with the old columns_, so the sizes may
    // change only after it.
    cells_ = std::move(cells);
    lines_ = lines;
    columns_ = columns;
    row_ = std::min(row_, lines_ - 1);
    column_ = std::min(column_, columns_ - 1);
}

void VtScreen::erase(int row, int first, int last) {
    // Both ends are clamped, so callers may pass a range beyond the row. With the cursor waiting
    // past the last column, first equals columns_ and nothing is erased.
    for (int column = std::max(first, 0); column <= std::min(last, columns_ - 1); ++column) {
        Cell& cell = at(row, column);
        cell = Cell{};
        cell.bg = pen_.bg;  // erasing paints the background colour
    }
}

void VtScreen::csi(char final, const std::string& parameters) {
    if (!parameters.empty() && (parameters[0] == '?' || parameters[0] == '>')) return;  // modes
    if (parameters.find(' ') != std::string::npos) return;                              // cursor shape
    const std::vector<int> n = numbers(parameters);
    switch (final) {
        case 'H':
        case 'f':
            // Positions are sent counting from 1 and kept counting from 0: "10;5" gives row 9,
            // column 4. Missing values and 0 both land on the first row or column, and values that
            // are too large on the last.
            row_ = std::clamp(first_or(n, 1) - 1, 0, lines_ - 1);
            column_ = std::clamp((n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1, 0, columns_ - 1);
            break;
        // A count of 0 moves by one, as a missing count does; the four moves stop at the screen's
        // edges.
        case 'A': row_ = std::max(row_ - std::max(first_or(n, 1), 1), 0); break;
        case 'B': row_ = std::min(row_ + std::max(first_or(n, 1), 1), lines_ - 1); break;
        case 'C': column_ = std::min(column_ + std::max(first_or(n, 1), 1), columns_ - 1); break;
        case 'D': column_ = std::max(column_ - std::max(first_or(n, 1), 1), 0); break;
        case 'J': {
            const int mode = first_or(n, 0);
            if (mode == 0) {
                erase(row_, column_, columns_ - 1);
                for (int r = row_ + 1; r < lines_; ++r) erase(r, 0, columns_ - 1);
            } else if (mode == 1) {
                for (int r = 0; r < row_; ++r) erase(r, 0, columns_ - 1);
                // Mode 1 includes the cursor's own cell, just as mode 0 does.
                erase(row_, 0, column_);
            } else {
                for (int r = 0; r < lines_; ++r) erase(r, 0, columns_ - 1);
            }
            break;
        }
        case 'K': {
            const int mode = first_or(n, 0);
            if (mode == 0) erase(row_, column_, columns_ - 1);
            else if (mode == 1) erase(row_, 0, column_);
            else erase(row_, 0, columns_ - 1);
            break;
        }
        // Erases in place without moving the cursor: a count of 4 at column 10 clears columns 10
        // to 13.
        case 'X': erase(row_, column_, column_ + std::max(first_or(n, 1), 1) - 1); break;
        case 'm': sgr(n); break;
        default: break;
    }
}

void VtScreen::sgr(const std::vector<int>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
        // An empty parameter means 0, so a bare CSI m resets the pen like CSI 0 m.
        const int c = codes[i] < 0 ? 0 : codes[i];
        if (c == 0) pen_ = Cell{};
        else if (c == 1) pen_.bold = true;
        else if (c == 22) pen_.bold = false;
        else if (c == 7) pen_.reverse = true;
        else if (c == 27) pen_.reverse = false;
        else if (c == 5) pen_.blink = true;
        else if (c == 25) pen_.blink = false;
        else if (c == 8) pen_.concealed = true;
        else if (c == 28) pen_.concealed = false;
        else if (c >= 30 && c <= 37) pen_.fg = c - 30;
        else if (c == 39) pen_.fg = -1;
        else if (c >= 40 && c <= 47) pen_.bg = c - 40;
        else if (c == 49) pen_.bg = -1;
        else if (c >= 90 && c <= 97) pen_.fg = c - 90 + kBright;
        else if (c >= 100 && c <= 107) pen_.bg = c - 100 + kBright;
        else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (c == 38 ? pen_.fg : pen_.bg) = codes[i + 2];
            // Steps over the 5 and the colour number. Otherwise "38;5;1" would also switch on
            // blink for the 5 and bold for the 1.
            i += 2;
        }
    }
}

std::string VtScreen::row(int row) const {
    std::string out;
    for (int column = 0; column < columns_; ++column) {
        const Cell& c = cell(row, column);
        if (c.utf8.empty()) out += c.ch;
        else out += c.utf8;
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased.
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string VtScreen::text() const {
    std::string out;
    for (int r = 0; r < lines_; ++r) out += row(r) + "\n";
    return out;
}

bool VtScreen::shows(std::string_view text) const {
    // Rows are searched one by one, so text that wraps onto a second row is not found.
    for (int r = 0; r < lines_; ++r)
        if (row(r).find(text) != std::string::npos) return true;
    return false;
}

std::vector<VtScreen::Unreadable> VtScreen::unreadable() const {
    std::vector<Unreadable> out;
    for (int r = 0; r < lines_; ++r) {
        for (int column = 0; column < columns_; ++column) {
            const Cell& c = cell(r, column);
            // Only ch is tested: characters outside ASCII hold '?' there and are therefore checked
            // like other visible ones.
            if (c.ch == ' ' || c.concealed) continue;
            int fg = c.fg < 0 ? kDefaultForeground : c.fg;
            int bg = c.bg < 0 ? kDefaultBackground : c.bg;
            // Defaults are resolved first, then bold, then reverse, and the order decides the
            // result. Default text on background 7 is reported as 7 on 7, but in bold it becomes
            // 15 on 7 and passes.
            if (c.bold && fg < kBright) fg += kBright;
            if (c.reverse) std::swap(fg, bg);
            if (fg == bg) out.push_back({r, column, c.ch});
        }
    }
    return out;
}

}  // namespace ost_test
