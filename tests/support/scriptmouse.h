// A scripted mouse driver for interaction tests: mouse events with arrival
// times, reported to the mouse support like a real driver.
//
//   ScriptTerminal term;  term.install();       // its fake clock times the events
//   ScriptMouse mouse;    mouse.install();      // in the mouse-driver list, then sm_mouse_init
//   mouse.press(4, 10);                         // button 1 goes down at line 4, column 10, now
//   mouse.release_at(120, 4, 10);               // and up at 120 ms
//   int key = sm_getkey();                      // MOUS
//
// An event is due when the clock has reached its time. When no key is typed
// before it, a wait moves the installed scripted terminal's clock to the next
// event's time. Positions are cells, turned into pixels with the divisors of
// the mouse support. Buttons are a bit set (1, 2, 4 for buttons 1, 2, 3) held
// down from that event on; modifiers likewise (1 extend, 2 toggle, 4 third).
//
// Only one scripted mouse is installed at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct ScreenRecord;
struct ElementRecord;

namespace ost_test {

class ScriptMouse {
public:
    struct Event {
        uint32_t at;
        int line;
        int column;
        int buttons;
        int modifiers;
        ScreenRecord* window;    // reported window (drivers that report one)
        ElementRecord* element;  // reported element
    };

    // capabilities: the driver's answer to operation 4. By default the driver
    // draws its own pointer and reports neither window nor element.
    explicit ScriptMouse(int capabilities = 0x1 | 0x4 | 0x8);
    ~ScriptMouse();
    ScriptMouse(const ScriptMouse&) = delete;
    ScriptMouse& operator=(const ScriptMouse&) = delete;

    // Puts the driver in the mouse-driver list under `name` (empty matches
    // any configured name) and starts the mouse support; its answer.
    int install(const std::string& name = "");
    // Ends the mouse support and takes the driver out of the list.
    void uninstall();

    // The answer of the start operation (0 starts).
    void fail_start(int code) { start_answer_ = code; }
    // The announcing sequence reported by operation 5.
    void sequence(const std::string& bytes) { sequence_ = bytes; }

    void event_at(uint32_t at, int line, int column, int buttons, int modifiers = 0);
    void event(int line, int column, int buttons, int modifiers = 0);
    // Button 1 (or another) down, then up, at a cell.
    void press(int line, int column, int button = 1, int modifiers = 0);
    void release(int line, int column, int modifiers = 0);
    void press_at(uint32_t at, int line, int column, int button = 1, int modifiers = 0);
    void release_at(uint32_t at, int line, int column, int modifiers = 0);
    // Reports window and element with the next queued events.
    void report(ScreenRecord* window, ElementRecord* element);

    size_t pending() const { return events_.size(); }
    // The driver operations seen, in order, and the start argument.
    const std::vector<int>& operations() const { return operations_; }
    const std::string& start_argument() const { return start_argument_; }

    static int driver(int operation, void* argument);

private:
    int run(int operation, void* argument);
    uint32_t now() const;
    void advance_to(uint32_t at);

    int capabilities_;
    int start_answer_ = 0;
    std::string sequence_;
    std::string start_argument_;
    std::deque<Event> events_;
    std::vector<int> operations_;
    int held_ = 0;
    ScreenRecord* report_window_ = nullptr;
    ElementRecord* report_element_ = nullptr;
    uint32_t own_clock_ = 0;
    bool installed_ = false;
};

}  // namespace ost_test
