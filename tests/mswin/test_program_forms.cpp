// A program run on the Windows driver: its start screen opens as a form
// window. (Apart from the component tests: a run leaves the process's
// font choices to the program's files.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_screen.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"

namespace {

using ost_test::ScreenBuilder;

std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST(DriverFormProgram, TheStartScreenOpensAsAnMdiChildOfTheFramesClientSizedForItsContent) {
    ost_test::use_build_runtime_files();
    mswin_test_fresh();
    HWND form = nullptr;
    RECT client{};
    int content_width = 0, content_height = 0;
    std::string tree, form_class;
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n");
    const std::vector<uint8_t> image = ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    const int gdi_before = winsys::gdi_object_count();
    const ost_test::GuiStartRun run = mswin_run_program(
        image, {"-ini", ini, "start"},
        winsys::Script()
            .key(VK_ESCAPE)  // the notice about the initialisation file
            .check([&] {
                tree = winsys::tree();
                form = GetWindow(mw_context().mdi_client, GW_CHILD);
                form_class = class_of(form);
                const MwFormRecord* record = mw_form_record_of_window(form);
                if (record == nullptr) return;
                mw_client_rect_no_bars(form, &client);
                content_width = record->content_width;
                content_height = record->content_height;
            })
            .key(VK_ESCAPE));
    EXPECT_EQ(run.result, 0);
    ASSERT_GT(content_width, 100) << tree;
    ASSERT_GT(content_height, 100) << tree;
    EXPECT_EQ(form_class, "ostform");
    // The run's end (its forms closed, the driver shut down) gave back every
    // GDI object.
    EXPECT_EQ(winsys::gdi_object_count(), gdi_before);
    // The layout's extent of the screen, not cut by the MDI client.
    EXPECT_EQ(client.right, content_width);
    EXPECT_EQ(client.bottom, content_height);
    mswin_test_forget();
    // The run's presentation layer stays the screen manager's control hook;
    // the tests after this one in the process run without one.
    xi_set_control_hook(nullptr);
}

// The colour the layer's basic colour text of an index resolves to.
COLORREF basic_colour(int index) {
    COLORREF colour = 0;
    EXPECT_EQ(wc_color_parse(pi_globals().colour_texts[index], 0, &colour), 1);
    return colour;
}

// A colour attribute item naming a colour: type 1, then the name.
std::vector<uint8_t> named_colour(const std::string& name) {
    std::vector<uint8_t> item{1};
    item.insert(item.end(), name.begin(), name.end());
    item.push_back(0);
    return item;
}

// Labels and fields whose background is inherited, on a blue form and in
// boxes. The first screen's boxes have colours only in their display
// attributes: a yellow box, and a box inheriting inside it. The second's
// outer box is of the named colour "brown" (another name of yellow) and holds
// a green box.
TEST(DriverFormProgram, LabelsAndFieldsThatInheritTheirBackgroundPaintTheirFormsOrEnclosingBoxsColour) {
    ost_test::use_build_runtime_files();
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\nFrameTitle=Colours\n");
    constexpr uint32_t kInherit = B_INHERITED | WHITE;
    ScreenBuilder attributes("start", 14, 40);
    attributes.background(B_BLUE);
    attributes.label(1, 2, "On form", kInherit);
    attributes.field("onform", 2, 2, 6).attribute(kInherit);
    attributes.box(4, 1, 12, 34, B_YELLOW | BLACK).box_flags(BOX_BOX);
    attributes.label(5, 3, "In yellow", kInherit);
    attributes.field("inyellow", 6, 3, 6).attribute(kInherit);
    attributes.box(8, 14, 11, 32, kInherit).box_flags(BOX_BOX);
    attributes.label(9, 16, "Inherits", kInherit);
    attributes.field("nested", 10, 16, 6).attribute(kInherit);
    ScreenBuilder named("start", 14, 40);
    named.background(B_BLUE);
    named.box(4, 1, 12, 34, WHITE).box_flags(BOX_BOX).attr_bytes(84, named_colour("brown"));
    named.label(5, 3, "In named", kInherit);
    named.field("innamed", 6, 3, 6).attribute(kInherit);
    named.box(8, 5, 11, 32, B_GREEN | BLACK).box_flags(BOX_BOX);
    named.label(9, 7, "In green", kInherit);
    named.field("ingreen", 10, 7, 6).attribute(kInherit);
    const ScreenBuilder* screens[] = {&attributes, &named};
    struct Case {
        const char* what;
        int screen;
        bool label;
        int line, column;      // the label's place
        int field;             // the field's number
        int colour;            // the basic colour it should show
        COLORREF got = CLR_INVALID;
        COLORREF want = 0;     // read while the run has the layer's colour texts
        COLORREF edge = CLR_INVALID;  // a field's left edge, at its middle
    };
    constexpr int kBlue = 1, kGreen = 2, kYellow = 6;
    Case cases[] = {
        {"label on the form", 0, true, 1, 2, 0, kBlue},
        {"field on the form", 0, false, 0, 0, 1, kBlue},
        {"label in the yellow box", 0, true, 5, 3, 0, kYellow},
        {"field in the yellow box", 0, false, 0, 0, 2, kYellow},
        {"label in a box inheriting in the yellow box", 0, true, 9, 16, 0, kYellow},
        {"field in a box inheriting in the yellow box", 0, false, 0, 0, 3, kYellow},
        {"label in the box of a named colour", 1, true, 5, 3, 0, kYellow},
        {"field in the box of a named colour", 1, false, 0, 0, 1, kYellow},
        {"label in the green box inside it", 1, true, 9, 7, 0, kGreen},
        {"field in the green box inside it", 1, false, 0, 0, 2, kGreen},
    };
    std::string shots[2];  // the windows, when a case fails
    for (int n = 0; n < 2; ++n) {
        const int result = mswin_run_built(screens[n]->bytes(), {"-ini", ini, "start"}, [&](winsys::Script& s) {
            s.check([&] {
                PiForm* form = pi_form_of(10, scr_current());
                HWND window = mw_form_window(form);
                const winsys::Image image = winsys::snapshot(window);
                shots[n] = winsys::tree();
                for (Case& c : cases) {
                    if (c.screen != n) continue;
                    HWND child = nullptr;
                    if (c.label) {
                        TextArea* area = xi_screen_first_label(scr_current());
                        while (area != nullptr && (area->line != c.line || area->column != c.column))
                            area = xi_label_next(area);
                        MwLabelRecord* record = mw_label_record(pi_label_of(area));
                        child = record != nullptr ? record->window : nullptr;
                    } else {
                        auto* record = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, c.field));
                        child = record != nullptr ? record->window : nullptr;
                    }
                    if (child == nullptr) continue;
                    // A pixel of the background: a label's last column, at
                    // its top; inside an empty field's border, at its middle.
                    RECT r{};
                    GetWindowRect(child, &r);
                    POINT p = c.label ? POINT{r.right - 1, r.top + 1} : POINT{r.right - 4, (r.top + r.bottom) / 2};
                    ScreenToClient(window, &p);
                    c.got = image.pixel(p.x, p.y);
                    c.want = basic_colour(c.colour);
                    POINT e{r.left, (r.top + r.bottom) / 2};
                    ScreenToClient(window, &e);
                    if (!c.label) c.edge = image.pixel(e.x, e.y);
                }
            });
        });
        EXPECT_EQ(result, 0);
    }
    ASSERT_NE(cases[0].want, GetSysColor(COLOR_WINDOW));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want) << shots[c.screen];
        // The field's frame is drawn over the box around it.
        if (!c.label) {
            EXPECT_NE(c.edge, c.want);
        }
    }
}

}  // namespace
