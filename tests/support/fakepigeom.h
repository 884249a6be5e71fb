// The fake driver's answers for widget geometry and size setting, on top of
// its widget model.
//
//   ost_test::FakePiDriver fake;
//   ost_test::FakePiWidgets widgets(fake);
//   ost_test::FakePiGeom geom(fake, widgets);   // after the widget model
//   geom.set_size(&array->displays[0], 150, 20);  // a text widget that grew with its font
//
// Op 3088 answers how many characters and lines of the driver's font fit a
// pixel size: the width divided by 8 and the height by 16. Op 1794 answers
// the offset of a widget inside its frame box as 0, 0. The rectangle op 1796
// gives a frame box is kept in the box's record of the widget model
// (widgets.find(frame)).
//
// A size given with set_size belongs to the object's widget from then on, in
// place of the size of its cells: the model's placement of the object (ops
// 1026 and 1024 for an element display, 1282 for a label, 1536 for a graph
// object) and op 1031 for that display answer it, until the layer resizes
// the element's widget: op 1044 sizes it to the element's pixel size
// (pi_display_pixel_size), as the driver does.
//
// The model must be destroyed before the widget model (declare it after);
// its destructor puts the widget model's handlers back.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "support/fakepidriver.h"

namespace ost_test {

class FakePiWidgets;

class FakePiGeom {
public:
    FakePiGeom(FakePiDriver& fake, FakePiWidgets& widgets);
    ~FakePiGeom();
    FakePiGeom(const FakePiGeom&) = delete;
    FakePiGeom& operator=(const FakePiGeom&) = delete;

    // Gives an object's widget (a PiFieldDisplay, PiLabel or PiGraph) a pixel
    // size of its own, now and whenever the model places it again.
    void set_size(const void* object, int width, int height);

    int char_width = 8;    // op 3088
    int char_height = 16;

private:
    void wrap(int op, void* (*object_of)(void* data));
    void apply(const void* object);

    FakePiDriver& fake_;
    FakePiWidgets& widgets_;
    std::map<const void*, std::pair<int, int>> sizes_;
    std::vector<std::pair<int, FakePiHandler>> wrapped_;  // the handlers put back at the end
    std::vector<int> own_;                                // the operations it answers itself
};

}  // namespace ost_test
