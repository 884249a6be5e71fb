// The caret operations in the recording fake driver's log.
#include "support/fakepicaret.h"

#include <cstring>

#include "pi/picaret.h"
#include "pi/pidriver.h"
#include "support/fakepidriver.h"

namespace ost_test {

void decode_caret_ops(FakePiDriver& fake) {
    fake.decoder(PI_OP_CARET_PLACE, [](FakePiCall& c) {
        if (c.data == nullptr) return;
        const auto* p = static_cast<const PiCaretPlacement*>(c.data);
        c.object = p->display;
        c.values = {p->flags, p->occurrence, p->position, p->wrap_offset};
    });
    // The rectangle record starts with the display; its other words are the
    // driver's answer.
    fake.decoder(PI_OP_CARET_RECT, [](FakePiCall& c) {
        if (c.data != nullptr) std::memcpy(&c.object, c.data, sizeof c.object);
    });
    fake.decoder(PI_OP_GRID_CARET_PASS, [](FakePiCall& c) { c.object = c.data; });
}

}  // namespace ost_test
