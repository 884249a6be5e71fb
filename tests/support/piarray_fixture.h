// A screen shown in a presentation form whose window exists, for the tests of
// arrays, widget kinds and option lists: the fake driver with its widget
// model, the screen current on the stack, and its PiForm attached by hand
// (8 by 16 pixel cells) so that no sync pass is needed to open it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pihooks.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "support/fakepidriver.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"

namespace ost_test {

// An add-in attribute's text, "(none)" when the object has none.
inline std::string addin_attr(ScreenObject* object, int code) {
    const char* text = addin_attr_text(object, code);
    return text != nullptr ? text : "(none)";
}

// The display-attribute bytes (attribute item 62) that set one flag (128 on).
inline std::vector<uint8_t> display_flag_bytes(int flag) {
    std::vector<uint8_t> data{1, 0, 0, 0, 0};
    const int bit = flag - 128;
    data[static_cast<size_t>(1 + bit / 8)] = static_cast<uint8_t>(1 << (bit % 8));
    return data;
}

// While it lives, the layer's control operations reach it as the screen
// manager's do; at its end the screen's form is closed again and the hook put
// back, however the test ends.
struct OpenedForm {
    ScreenRecord* screen;
    ControlHook saved = xi_set_control_hook(pi_control_dispatch);
    ~OpenedForm() {
        pi_control_dispatch(PI_CTL_FORM_CLOSE, 0, screen);
        pi_sync_pass();
        xi_set_control_hook(saved);
    }
};

class PiArrayFixture : public ::testing::Test {
protected:
    FakePiDriver fake;
    FakePiWidgets widgets{fake};
    StackedScreens stack;
    ScreenRecord* screen = nullptr;
    PiForm form{};

    ScreenRecord* open(const ScreenBuilder& builder) {
        screen = stack.push(builder.build());
        form.header.ext.number = PI_FORM_EXT_CODE;
        form.screen = screen;
        form.cell_width = 8;
        form.cell_height = 16;
        form.state = PI_FORM_WINDOW;
        xi_ext_attach_screen(screen, &form.header.ext);
        return screen;
    }

    ElementRecord* element(int field_number) { return scr_element_of(screen, field_number); }
    FieldRecord* field(int field_number) { return element(field_number)->field; }

    // Makes the array (and the widgets) of a field number.
    PiArray* make(int field_number, int shown = 1) {
        EXPECT_EQ(pi_array_create(&form, field_number, shown), 0);
        return pi_field_array(field(field_number));
    }

    void TearDown() override {
        if (screen == nullptr) return;
        for (int n = 1; ElementRecord* e = scr_element_of(screen, n); ++n)
            if (pi_field_array(e->field) != nullptr) pi_array_destroy(e->field, 1);
        pi_list_clear(&form.pending_arrays);
        pi_form_updates_free(&form);
        pi_update_requests_drop(&form);
        xi_ext_detach_screen(screen, &form.header.ext);
    }
};

}  // namespace ost_test
