// A font changed on the open start screen, end to end with the presentation
// layer: the screen's font property changes while the screen waits for input,
// and before the next wait the widgets that take the screen's font are made
// again with it, while a widget with a font of its own keeps its widgets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "guistart.h"
#include "pi/piarray.h"
#include "pi/pidriver.h"
#include "pi/xiscreen.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

// The font the driver reads for an array, "<none>" when it names none.
std::string font_of(PiArray* array) {
    const char* font = nullptr;
    PiArrayAttrQuery query{PI_ARRAY_Q_ATTRS, &font, 1, array, 0};
    if (pi_array_attr(&query) != 0) return "<no attributes>";
    return font != nullptr ? font : "<none>";
}

// The font the driver reads for each array as it is announced, by field
// number, the last one kept: the widget model answers the announcement.
class FontsAtAnnounce {
public:
    explicit FontsAtAnnounce(FakePiDriver& fake) : fake_(fake), next_(fake.handler(PI_OP_ARRAY_ANNOUNCE)) {
        fake.handle(PI_OP_ARRAY_ANNOUNCE, [this](int arg, void* data) {
            auto* array = static_cast<PiArray*>(data);
            FieldRecord* field = pi_array_field(array);
            if (field != nullptr && field->elements != nullptr)
                fonts[field->elements[0].field_number].push_back(font_of(array));
            return next_ ? next_(arg, data) : 0;
        });
    }
    ~FontsAtAnnounce() {
        fake_.forget(PI_OP_ARRAY_ANNOUNCE);
        if (next_) fake_.handle(PI_OP_ARRAY_ANNOUNCE, next_);
    }
    FontsAtAnnounce(const FontsAtAnnounce&) = delete;
    FontsAtAnnounce& operator=(const FontsAtAnnounce&) = delete;

    std::map<int, std::vector<std::string>> fonts;

private:
    FakePiDriver& fake_;
    ost_test::FakePiHandler next_;
};

TEST(PresentationFonts, AScreenFontChangedWhileOpenReachesTheWidgetsThatTakeIt) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    ost_test::FakePiWidgets widgets(fake);
    FontsAtAnnounce announced(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);

    std::map<int, std::vector<std::string>> before;
    int extra_after = -1;
    const uint32_t t = input.now();
    input.post_at(t + 1000, [&] {
        before = announced.fonts;
        ASSERT_EQ(sm_prop_set_str(PR_CURSCREEN, sm_prop_name_to_id("font_name"), "Arial"), 0);
    });
    input.post_at(t + 2000, [&] {
        // Nothing stays marked for a later pass.
        const int handle = font_desc_from_attrs(xi_screen_current()->header.ext);
        font_desc_get(handle, FONT_EXTRA, &extra_after, nullptr);
        font_desc_free(handle);
    });
    input.keys_at(t + 3000, {EXIT});

    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40)
                                           .field("inherits", 2, 2, 10)
                                           .field("own", 4, 2, 10)
                                           .attr(ED_FONTNAME, "Courier")
                                           .bytes();
    EXPECT_EQ(ost_test::run_gui_start(image).result, 0);
    EXPECT_EQ(input.pending_steps(), 0u);

    // At the start the first field has the application's font.
    ASSERT_EQ(before[1].size(), 1u);
    EXPECT_NE(before[1][0], "Arial");
    EXPECT_EQ(before[2], (std::vector<std::string>{"Courier"}));
    // The widgets last made for the field that takes the screen's font have
    // the new font; the other keeps its own.
    ASSERT_FALSE(announced.fonts[1].empty());
    EXPECT_EQ(announced.fonts[1].back(), "Arial");
    EXPECT_EQ(announced.fonts[2].back(), "Courier");
    EXPECT_EQ(extra_after & FONT_EXTRA_CHANGED, 0);
}

}  // namespace
