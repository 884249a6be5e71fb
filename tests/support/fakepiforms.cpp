// The fake driver's model of form windows; see fakepiforms.h.
#include "support/fakepiforms.h"

#include "pi/piwingeom.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

// Operations the destructor takes off. A handler installed in the constructor but not listed here
// would outlive the model and use a dangling pointer.
constexpr int kOps[] = {
    PI_OP_FORM_CREATE,       PI_OP_FORM_DESTROY,     PI_OP_FORM_EXISTS,          PI_OP_FORM_POSITION,
    PI_OP_FORM_CELL_SIZE,    PI_OP_FORM_OUTER_SIZE,  PI_OP_FORM_CONTENT_SIZE,    PI_OP_FORM_CLIENT_SIZE,
    PI_OP_FORM_SCROLL_OFFSETS, PI_OP_DISPLAY_AREA,   PI_OP_DISPLAY_ORIGIN,       PI_OP_FORM_MOVE,
    PI_OP_FORM_SCROLL,       PI_OP_FORM_CONTENT_SIZE_SET, PI_OP_FORM_CLIENT_SIZE_SET, PI_OP_CLIENT_ORIGIN,
};

// For the create, destroy and exists operations the data is the form itself, not a record naming
// it.
PiForm* form_of(void* data) { return static_cast<PiForm*>(data); }

// Fills in the result fields only; the record's object, which names the form, stays as the caller
// set it.
void put(void* data, const PiCellSize& size) {
    auto* r = static_cast<PiSizeRecord*>(data);
    r->width = size.width;
    r->height = size.height;
}

void put(void* data, const PiPoint16& point) {
    auto* r = static_cast<PiPointRecord*>(data);
    r->x = point.x;
    r->y = point.y;
}

}  // namespace

// The handlers read the test data through this when called, so a test may change it at any time.
// They find the form in one of three ways: as the data itself, in a size record or in a point
// record.
FakePiForms::FakePiForms(FakePiDriver& fake) : fake_(fake) {
    fake_.handle(PI_OP_FORM_CREATE, [this](int, void* data) {
        // A refused creation still makes a model entry, with exists false, so has() is true
        // afterwards.
        window(form_of(data)).exists = create_answer == 0;
        return create_answer;
    });
    fake_.handle(PI_OP_FORM_DESTROY, [this](int, void* data) {
        // Only the flag is cleared. The entry keeps its sizes and position, and a later creation
        // for the same form finds them again.
        window(form_of(data)).exists = false;
        return 0;
    });
    fake_.handle(PI_OP_FORM_EXISTS, [this](int, void* data) {
        // Looks the form up without window(), so that merely asking does not add an entry.
        const auto found = windows_.find(form_of(data));
        return found != windows_.end() && found->second.exists ? 1 : 0;
    });
    auto record_form = [](void* data) { return static_cast<PiForm*>(static_cast<PiSizeRecord*>(data)->object); };
    fake_.handle(PI_OP_FORM_CELL_SIZE, [this, record_form](int, void* data) {
        // Returns before window() is called, so a failing query neither writes to the record nor
        // creates an entry.
        if (cell_answer != 0) return cell_answer;
        put(data, window(record_form(data)).cell);
        return 0;
    });
    fake_.handle(PI_OP_FORM_OUTER_SIZE, [this, record_form](int, void* data) {
        put(data, window(record_form(data)).outer);
        return 0;
    });
    fake_.handle(PI_OP_FORM_CONTENT_SIZE, [this, record_form](int, void* data) {
        put(data, window(record_form(data)).content);
        return 0;
    });
    fake_.handle(PI_OP_FORM_CLIENT_SIZE, [this, record_form](int, void* data) {
        put(data, window(record_form(data)).client);
        return 0;
    });
    fake_.handle(PI_OP_FORM_CONTENT_SIZE_SET, [this, record_form](int, void* data) {
        const auto* r = static_cast<const PiSizeRecord*>(data);
        // The content size is independent: setting it changes neither the client nor the outer
        // size.
        window(record_form(data)).content = {r->width, r->height};
        return 0;
    });
    fake_.handle(PI_OP_FORM_CLIENT_SIZE_SET, [this, record_form](int, void* data) {
        const auto* r = static_cast<const PiSizeRecord*>(data);
        FakeFormWindow& w = window(record_form(data));
        w.client = {r->width, r->height};
        // A client of 300 by 200 with a frame of 8 by 27 gives an outer size of 308 by 227. The
        // sums are computed as int, hence the casts back to 16 bits.
        w.outer = {static_cast<int16_t>(r->width + frame.width), static_cast<int16_t>(r->height + frame.height)};
        return 0;
    });
    auto point_form = [](void* data) { return static_cast<PiForm*>(static_cast<PiPointRecord*>(data)->object); };
    fake_.handle(PI_OP_FORM_POSITION, [this, point_form](int, void* data) {
        put(data, window(point_form(data)).position);
        return 0;
    });
    fake_.handle(PI_OP_FORM_SCROLL_OFFSETS, [this, point_form](int, void* data) {
        put(data, window(point_form(data)).scroll);
        return 0;
    });
    fake_.handle(PI_OP_FORM_MOVE, [this, point_form](int, void* data) {
        const auto* r = static_cast<const PiPointRecord*>(data);
        window(point_form(data)).position = {r->x, r->y};
        return 0;
    });
    fake_.handle(PI_OP_FORM_SCROLL, [this, point_form](int, void* data) {
        const auto* r = static_cast<const PiPointRecord*>(data);
        // Stored as sent, without limiting it to the content size, so a test sees exactly the
        // offsets the layer chose.
        window(point_form(data)).scroll = {r->x, r->y};
        return 0;
    });
    fake_.handle(PI_OP_DISPLAY_AREA, [this](int, void* data) {
        *static_cast<PiDisplayArea*>(data) = display;
        return 0;
    });
    fake_.handle(PI_OP_DISPLAY_ORIGIN, [this](int, void* data) {
        put(data, display_origin);
        return 0;
    });
    fake_.handle(PI_OP_CLIENT_ORIGIN, [this](int, void* data) {
        *static_cast<PiPoint16*>(data) = client_origin;
        return 0;
    });
}

// forget() also drops scripted answers, so those a test set for these operations go with the
// model.
FakePiForms::~FakePiForms() {
    for (int op : kOps) fake_.forget(op);
}

// The cell is copied in on creation only; changing the test value later leaves existing windows
// alone. The reference stays valid while other windows are added, since map entries do not move.
FakeFormWindow& FakePiForms::window(PiForm* form) {
    auto found = windows_.find(form);
    if (found != windows_.end()) return found->second;
    FakeFormWindow& w = windows_[form];
    w.cell = cell;
    return w;
}

// The sizes are stored before the layer is told, so size queries it makes during the notification
// already get the new values. Unlike a size set by the layer, this does not pass through the
// driver's log.
void FakePiForms::resize(PiForm* form, int width, int height) {
    FakeFormWindow& w = window(form);
    w.client = {static_cast<int16_t>(width), static_cast<int16_t>(height)};
    w.outer = {static_cast<int16_t>(width + frame.width), static_cast<int16_t>(height + frame.height)};
    pi_form_window_resized(form);
}

}  // namespace ost_test
