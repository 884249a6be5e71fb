// GoogleTest helpers over the window layer's harness: a fresh world per test
// whose failures become test failures, a capture of expected failures, a probe
// window class that keeps every message, and run_app, which runs a program's
// main function inside the test process with a script of user input.
#pragma once

#include <string>
#include <vector>

#include "winsys/testing.h"

// Starts a fresh world (winsys::reset) whose harness failures fail the test.
void winsys_test_reset(const winsys::WorldOptions& options = {});

// Collects the harness's failures while it lives, in place of failing the
// test; the test's own handler comes back afterwards.
class WinsysFailures {
public:
    WinsysFailures();
    ~WinsysFailures();
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
};

// Runs main(argc, argv) with the script's steps played at each wait for
// input at idle; returns main's result.
using WinsysMain = int (*)(int argc, char** argv);
int run_app(WinsysMain main, const std::vector<std::string>& argv, const winsys::Script& script);

// A memory device context over a new colour bitmap of the size, filled with
// the colour; the caller deletes it with DeleteDC.
HDC winsys_canvas(int width, int height, COLORREF fill = RGB(0, 0, 0));

// Where a picture holds a block of 4 x 4 pure black pixels, which no line,
// frame or text stroke of the layer makes: paint that never came. "x,y" of
// the first such block, empty when there is none.
std::string winsys_black_block(const winsys::Image& image);

// The spied messages of a window in order, as names.
std::string winsys_spy_text(HWND hwnd);

// True when the names appear in the window's spy log in this order (other
// messages may come between them).
bool winsys_spy_in_order(HWND hwnd, const std::vector<std::string>& names);
