// The fake driver's answers for widget geometry; see fakepigeom.h.
#include "support/fakepigeom.h"

#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pigeom.h"
#include "pi/pilabel.h"
#include "pi/piwidget.h"
#include "support/fakepiwidgets.h"

namespace ost_test {

namespace {

// These two tell wrap() which object an operation is about: the data itself, or the label named in
// a request.
void* same_object(void* data) { return data; }
void* label_of_request(void* data) { return data != nullptr ? static_cast<PiLabelRequest*>(data)->label : nullptr; }

}  // namespace

// Takes over the handlers present at this moment, so the widget model has to install its own
// first; one installed later would replace the wrapper.
FakePiGeom::FakePiGeom(FakePiDriver& fake, FakePiWidgets& widgets) : fake_(fake), widgets_(widgets) {
    own_ = {PI_OP_SIZE_CONVERT, PI_OP_FRAMEBOX_OFFSET};
    fake_.handle(PI_OP_SIZE_CONVERT, [this](int, void* data) {
        auto* r = static_cast<PiSizeConvert*>(data);
        if (r == nullptr) return 1;
        r->characters = r->width / char_width;
        r->lines = r->height / char_height;
        return 0;
    });
    fake_.handle(PI_OP_FRAMEBOX_OFFSET, [](int, void* data) {
        auto* r = static_cast<PiPointRecord*>(data);
        if (r == nullptr) return 1;
        // Writes zeros explicitly, so the caller does not read back whatever the record held
        // before.
        r->x = 0;
        r->y = 0;
        return 0;
    });
    // In these four operations the widget model's handler runs first, then a size set by the test
    // is put on the object.
    wrap(PI_OP_ELEM_ANNOUNCE, same_object);
    wrap(PI_OP_WIDGET_CREATE, same_object);
    wrap(PI_OP_LABEL_ANNOUNCE, label_of_request);
    wrap(PI_OP_GRAPH_CREATE, same_object);

    // Op 1044 sizes the element's widget to the element's pixel size, as the
    // driver does; the layer has decided the size, so a size of the widget's
    // own gives way.
    FakePiHandler resize = fake_.handler(PI_OP_WIDGET_RESIZE);
    // The old handler is kept twice: here for the destructor to put back, and in the lambda, which
    // calls it.
    wrapped_.emplace_back(PI_OP_WIDGET_RESIZE, resize);
    fake_.handle(PI_OP_WIDGET_RESIZE, [this, resize](int arg, void* data) {
        const int result = resize ? resize(arg, data) : 0;
        auto* r = static_cast<PiWidgetResize*>(data);
        FakeWidget* w = r != nullptr ? widgets_.find(r->display) : nullptr;
        if (w == nullptr || result != 0) return result;
        // Forgets the test's size, so neither apply() nor the pixel size query brings it back
        // after the layer's resize.
        sizes_.erase(r->display);
        int16_t width = 0, height = 0;
        // If the layer cannot give a size, the widget keeps the one it has, though the test's size
        // is already gone.
        if (pi_display_pixel_size(r->display, &width, &height) == 0) {
            w->width = width;
            w->height = height;
        }
        return result;
    });

    FakePiHandler pixels = fake_.handler(PI_OP_WIDGET_PIXEL_SIZE);
    wrapped_.emplace_back(PI_OP_WIDGET_PIXEL_SIZE, pixels);
    fake_.handle(PI_OP_WIDGET_PIXEL_SIZE, [this, pixels](int arg, void* data) {
        // The inner handler goes first because it fills the record; a size set by the test then
        // overwrites it. A failure is passed on untouched.
        const int result = pixels ? pixels(arg, data) : 0;
        auto* r = static_cast<PiWidgetSizeRecord*>(data);
        if (r == nullptr || result != 0) return result;
        if (auto it = sizes_.find(r->display); it != sizes_.end()) {
            r->columns = static_cast<int16_t>(it->second.first);
            r->lines = static_cast<int16_t>(it->second.second);
        }
        return result;
    });
}

// Operations that had no handler before are forgotten, because calling an empty std::function
// would throw. The fake must still exist here.
FakePiGeom::~FakePiGeom() {
    for (int op : own_) fake_.forget(op);
    for (auto& [op, handler] : wrapped_) {
        if (handler)
            fake_.handle(op, handler);
        else
            fake_.forget(op);
    }
}

// May be called before the widget exists: the size waits in the map until a wrapped operation
// makes the widget known.
void FakePiGeom::set_size(const void* object, int width, int height) {
    sizes_[object] = {width, height};
    apply(object);
}

// Does nothing unless the object has both a size from the test and a widget in the model.
void FakePiGeom::apply(const void* object) {
    auto it = sizes_.find(object);
    FakeWidget* w = widgets_.find(object);
    if (it == sizes_.end() || w == nullptr) return;
    w->width = it->second.first;
    w->height = it->second.second;
}

// Runs the widget model's handler of op, then gives the object its own size.
void FakePiGeom::wrap(int op, void* (*object_of)(void* data)) {
    FakePiHandler inner = fake_.handler(op);
    wrapped_.emplace_back(op, inner);
    fake_.handle(op, [this, inner, object_of](int arg, void* data) {
        // The inner handler must run first, since apply() can only size a widget the model already
        // knows. Its result is returned unchanged, and the size is applied whatever that result
        // is.
        const int result = inner ? inner(arg, data) : 0;
        apply(object_of(data));
        return result;
    });
}

}  // namespace ost_test
