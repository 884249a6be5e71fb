// A small terminal emulator for end-to-end tests: it reads the bytes a program
// writes to an xterm-compatible terminal and keeps the screen a person would
// see, with each cell's character and colours.
//
// It knows what the runtime's xterm video file sends: cursor placement (CSI H),
// erasing (CSI J, K, X), attributes and the eight colours (CSI m), the line
// drawing set (ESC ( 0, ESC ( B, SO, SI: its characters keep their ASCII
// letters), CR, LF, BS and the bell. Other sequences (modes, cursor shape,
// keypad) are read and ignored.
//
// Text is UTF-8, as in today's terminals: a character outside ASCII takes one
// cell, which keeps its UTF-8 bytes; a byte that does not begin or continue a
// sequence shows as U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ost_test {

class VtScreen {
public:
    // A cell: its character (line-drawing characters as their ASCII letters)
    // and its colours; -1 is the terminal's default colour.
    struct Cell {
        char ch = ' ';    // '?' for a character outside ASCII, whose bytes are in utf8
        std::string utf8;  // the UTF-8 bytes of a character outside ASCII, else empty
        int fg = -1;
        int bg = -1;
        bool bold = false;
        bool reverse = false;
        bool blink = false;
        bool concealed = false;
    };
    // A cell nobody can read: a visible character drawn in its background's
    // colour (default foreground 7, default background 0, bold lifts
    // foreground 0-7 to 8-15, reverse swaps them).
    struct Unreadable {
        int row;
        int column;
        char ch;
    };

    VtScreen(int lines, int columns);

    // Takes more of the program's output; a sequence cut at the end is kept
    // for the next call.
    void feed(std::string_view bytes);

    // Takes a new size as a resized terminal window does: what fits stays.
    void resize(int lines, int columns);

    int lines() const { return lines_; }
    int columns() const { return columns_; }
    const Cell& cell(int row, int column) const;
    // The characters of a row (UTF-8), trailing blanks removed.
    std::string row(int row) const;
    // The whole screen, one row a line, for failure messages.
    std::string text() const;
    // Whether some row holds the text.
    bool shows(std::string_view text) const;
    std::vector<Unreadable> unreadable() const;
    // Bells rung so far.
    int bells() const { return bells_; }

private:
    void control(char c);
    void csi(char final, const std::string& parameters);
    void sgr(const std::vector<int>& codes);
    void put(char c, std::string_view utf8 = {});
    void erase(int row, int first, int last);
    Cell& at(int row, int column);

    int lines_;
    int columns_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    Cell pen_;
    int bells_ = 0;
    std::string pending_;  // an escape sequence not complete yet
};

}  // namespace ost_test
