// The fake driver's model of form windows.
//
// Installs handlers for the form operations on a FakePiDriver and keeps one
// window per PiForm: whether op 768 made it, its cell size (8 by 16 pixels
// unless the test sets another), its position, outer, client and content
// sizes and its scroll offsets. The operations that set them (783 position,
// 784 scroll offsets, 792 content size, 793 client size, which also gives the
// outer size with the frame added) store them; the queries answer them (775
// position, 777 outer, 778 content, 779 client, 780 scroll offsets). The
// display area (781), the display origin (782) and the frame client area's
// origin (3081) come from the test's values. Op 774 answers 1 when op 768
// made the form's window, op 769 destroys it.
//
//   FakePiDriver fake;
//   FakePiForms forms(fake);
//   forms.cell = {10, 20};              // cells of windows made from now on
//   ... open a screen, sync ...
//   forms.resize(form, 300, 200);       // the user resized the window
//
// The handlers are taken off the fake when the model goes.
#pragma once

#include <cstdint>
#include <map>

#include "pi/pidriver.h"

struct PiForm;

namespace ost_test {

class FakePiDriver;

struct FakeFormWindow {
    bool exists = false;  // op 768 made it (and 769 has not destroyed it)
    PiCellSize cell{8, 16};
    PiPoint16 position{0, 0};
    PiCellSize outer{0, 0};
    PiCellSize client{0, 0};
    PiCellSize content{0, 0};
    PiPoint16 scroll{0, 0};
};

class FakePiForms {
public:
    explicit FakePiForms(FakePiDriver& fake);
    ~FakePiForms();
    FakePiForms(const FakePiForms&) = delete;
    FakePiForms& operator=(const FakePiForms&) = delete;

    // The model of a form's window, made on first use with the current cell.
    FakeFormWindow& window(PiForm* form);
    bool has(PiForm* form) const { return windows_.count(form) != 0; }

    // The user resized the window's client area: stores the new size and
    // tells the layer (pi_form_window_resized).
    void resize(PiForm* form, int width, int height);

    // ---- Test data ----
    PiCellSize cell{8, 16};                    // cell of windows made from now on
    PiCellSize frame{0, 0};                    // outer size less client size
    PiDisplayArea display{1024, 768, 0, 0};    // op 781
    PiPoint16 display_origin{0, 0};            // op 782
    PiPoint16 client_origin{0, 0};             // op 3081
    int create_answer = 0;                     // op 768's answer; nonzero makes no window
    int cell_answer = 0;                       // op 776's answer; nonzero leaves the record

private:
    FakePiDriver& fake_;
    std::map<PiForm*, FakeFormWindow> windows_;
};

}  // namespace ost_test
