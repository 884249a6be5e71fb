// The fake driver's widget model: the driver records of field elements,
// arrays, labels, graph objects and frame boxes, with one rectangle each.
//
//   ost_test::FakePiDriver fake;
//   ost_test::FakePiWidgets widgets(fake);     // installs its handlers on the fake
//   widgets.set_visible_range(nullptr, 4, 5);  // every list shows occurrences 5..9
//   ... open a screen ...
//   const ost_test::FakeWidget* w = widgets.find(display);
//   EXPECT_EQ(w->width, 10 * 8 + 8);
//
// Records are made and freed by ops 1026/1027 (element displays), 1028/1029
// (arrays), 1282/1283 (labels), 1536/1538 (graph objects) and 1792/1793
// (frame boxes); the model hangs each on its object's driver-data word (the
// element's display, the object's header, the frame box's node) and clears it
// again when the record goes. Ops 1024/1025, 1280/1281 and 1537 make and drop
// the windows.
//
// Every record has a rectangle: at its cell position times the cell size of
// its form (the model's cell size when the form gives none), sized like op
// 1031 (columns × 8 + 8 wide, lines × 16 + 4 high; a whole-array widget has
// as many lines as its field has elements), a label by its text extent and a
// graph by its box's cells (a line one line width thick). The rectangle is
// answered and changed by ops 1032, 1033, 1037 and 1044 (elements), 1284-1286
// (labels) and 1541-1543 (graphs); a query about an object without a record
// answers -2, as the driver does.
//
// Further answers: op 1540 the line width (1); op 1036 the row height (16);
// op 3093 text extents of 8 pixels per character by 16 (kind 2 the element's
// field length, kind 8 the label's length); op 3077 96 pixels per inch, 8 per
// character across and 16 down; ops 1034 and 1061 the visible range the test
// sets (1034 answers 1 and 1061 reports nothing while no range is set); op
// 1059 the list selection the test sets; op 1050 answers 0 and tells the
// layer that the list opened or closed (pi_optmnu_dropdown_notify), as a
// combo box of the Windows driver does.
//
// The model's handlers come before the fake's scripted answers: to make one
// of its operations fail, forget(op) it on the fake and script an answer. The
// model must be destroyed before its fake (declare it after the fake); its
// destructor takes its handlers off.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "support/fakepidriver.h"

struct PiFieldDisplay;

namespace ost_test {

// What a driver record belongs to.
enum class FakeWidgetFamily { kElement, kArray, kLabel, kGraph, kFrame };

// One driver record of the model.
struct FakeWidget {
    FakeWidgetFamily family;
    void* object;          // the display, PiArray, PiLabel, PiGraph or PiFrameBox
    int kind = 0;          // the widget kind of op 1024, the graph type of 1536/1537
    bool window = false;   // made by op 1024, 1280 or 1537, dropped by 1025 or 1281
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class FakePiWidgets {
public:
    explicit FakePiWidgets(FakePiDriver& fake);
    ~FakePiWidgets();
    FakePiWidgets(const FakePiWidgets&) = delete;
    FakePiWidgets& operator=(const FakePiWidgets&) = delete;

    // The record of an object, null when it has none.
    FakeWidget* find(const void* object);
    // The records alive, of one family.
    int live(FakeWidgetFamily family) const;

    // The visible range ops 1034 and 1061 report (0-based first occurrence and
    // count): for one display, or with null for every display without its own.
    void set_visible_range(const PiFieldDisplay* display, int first, int count);
    void clear_visible_ranges();
    // The occurrences op 1059 reports selected.
    std::vector<int32_t> selection;
    // The word op 1059 hands out with it.
    int32_t selection_word = 0;

    // Settings of the model.
    int cell_width = 8;        // used when the object's form gives no cell size
    int cell_height = 16;
    int line_width = 1;        // op 1540 for lines (other graphs answer 0)
    int row_height = 16;       // op 1036
    int char_width = 8;        // ops 1031, 3093, 3077
    int char_height = 16;
    int pixels_per_inch = 96;  // op 3077

private:
    struct Range {
        int first;
        int count;
    };
    FakeWidget* make(FakeWidgetFamily family, void* object);
    void drop(void* object);
    void install();
    void cell_size(void* form, int* width, int* height) const;
    void place_element(FakeWidget& w, const PiFieldDisplay* display);
    std::optional<Range> range_of(const PiFieldDisplay* display) const;

    FakePiDriver& fake_;
    std::map<const void*, std::unique_ptr<FakeWidget>> records_;
    std::map<const PiFieldDisplay*, Range> ranges_;
    std::optional<Range> default_range_;
    std::vector<int> ops_;           // the operations it handles
    std::vector<int32_t> handed_;    // the selection op 1059 handed out last
};

}  // namespace ost_test
