// A form with its window and widgets for the tests of field displays and
// their flush: the arrays' fixture, with the records of the widget operations
// that the flush sends decoded into the fake's log (the display as the
// object; values and texts in the records' order).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piflush.h"
#include "support/piarray_fixture.h"

namespace ost_test {

class PiDisplayFixture : public PiArrayFixture {
protected:
    PiDisplayFixture() {
        fake.decoder(PI_OP_OCCURRENCES_MOVE, [](FakePiCall& c) {
            const auto* r = static_cast<const PiOccurrenceRecord*>(c.data);
            c.object = r->display;
            c.values = {r->occurrence};
            if (r->text != nullptr) c.texts = {r->text};
        });
        fake.decoder(PI_OP_WIDGET_TEXT, [](FakePiCall& c) {
            const auto* r = static_cast<const PiWidgetText*>(c.data);
            c.object = r->display;
            if (c.arg == -1) return;
            c.values = {r->first, r->last, r->occurrence};
            if (r->text != nullptr) c.texts = {r->text};
        });
        fake.decoder(PI_OP_WIDGET_CHECK, [](FakePiCall& c) {
            const auto* r = static_cast<const PiWidgetCheck*>(c.data);
            c.object = r->display;
            c.values = {r->occurrence};
        });
        fake.decoder(PI_OP_TEXT_REPLACE, [](FakePiCall& c) {
            const auto* r = static_cast<const PiTextReplace*>(c.data);
            c.object = r->display;
            c.values = {r->first, r->end, r->inserted};
            if (r->text != nullptr) c.texts = {std::string(r->text, static_cast<size_t>(r->inserted))};
        });
    }

    PiFieldDisplay* display(int field_number) { return pi_elem_display(element(field_number)); }

    void flush() { pi_form_flush_updates(&form); }

    // The kinds of the display's pending entries, with their occurrences and data.
    struct Pending {
        int kind;
        int occurrence;
        long data;
        bool operator==(const Pending&) const = default;
    };
    static std::vector<Pending> pending(const PiFieldDisplay* d) {
        std::vector<Pending> out;
        if (d->updates == nullptr) return out;
        for (const PiUpdateEntry* e = d->updates->first; e != nullptr; e = e->next)
            out.push_back({e->kind, e->occurrence, static_cast<long>(e->data)});
        return out;
    }
};

}  // namespace ost_test
