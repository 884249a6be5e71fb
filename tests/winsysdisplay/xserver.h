// An Xvfb server of a test's own, and the few Xlib requests the tests of the
// real display send themselves. No X header is included here, so the tests
// that include the window layer's names never meet Xlib's.
#pragma once

#include <sys/types.h>

#include <string>

namespace wsd {

// Starts "Xvfb -displayfd", which picks a free display number and writes it
// when it is ready, with one 1280 x 1024 screen of 24 bits and no TCP port.
// The server is stopped, by its process id, when the object goes; it also
// ends when the test process dies first.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return !display_.empty(); }
    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

// Runs a command through the shell; its standard output.
std::string output_of(const std::string& command);
// Runs xdotool with the arguments on the display (30 seconds at the most);
// its standard output.
std::string xdotool(const std::string& display, const std::string& arguments);

// Asks the window to close the standard way: a WM_PROTOCOLS client message
// carrying WM_DELETE_WINDOW. False when the display cannot be opened.
bool send_close_request(const std::string& display, unsigned long window);

// A plain window of another client of the display, mapped and given the
// keyboard focus, for as long as the object lives.
class FocusedWindow {
public:
    explicit FocusedWindow(const std::string& display);
    ~FocusedWindow();
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;
    bool ok() const { return window_ != 0; }

private:
    void* display_ = nullptr;  // the client's connection
    unsigned long window_ = 0;
};

// Gives the keyboard focus to a window of the display.
bool set_input_focus(const std::string& display, unsigned long window);

// Puts the keysym on a key code that has none, as a keyboard with that key
// would have it, so that xdotool types the character without remapping a key
// for the moment of one stroke. False when no key code is free.
bool bind_spare_key(const std::string& display, unsigned long keysym);

}  // namespace wsd
