// Small services of the screen manager: background rectangles, the
// cursor-position display on the status line, sm_cancel and screen file names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/kvrecord.h"
#include "foundation/oshooks.h"
#include "foundation/video.h"
#include "interaction/smservices.h"
#include "platform/tty_protocol.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgs.h"

namespace {

using ost_test::ScreenBuilder;

class SmServicesTest : public display_test::DisplayTest {};

// The type-4 texts of a row: {column, length, attribute}.
struct Piece {
    int column;
    int length;
    uint32_t attribute;
    bool operator==(const Piece&) const = default;
};
std::vector<Piece> background_row(const ScreenRecord* screen, int line) {
    std::vector<Piece> pieces;
    for (const TextArea* t = screen->texts; t != nullptr; t = t->next) {
        if (t->type == TEXT_BACKGROUND && t->line == line) pieces.push_back({t->column, t->length, t->attribute});
    }
    return pieces;
}

constexpr uint32_t kBlueBack = 0x0100;   // B_BLUE
constexpr uint32_t kRedBack = 0x0400;    // B_RED

TEST_F(SmServicesTest, ABackgroundRectangleCutAtTheEdgePaintsTheWholeScreen) {
    ScreenRecord* s = show(ScreenBuilder("form", 20, 80).build(), 0, 0);
    EXPECT_EQ(sm_bkrect(0, 0, 500, 500, kBlueBack | 7), 1);
    for (int row = 0; row < 20; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(background_row(s, row), (std::vector<Piece>{{0, 80, kBlueBack | 7}}));
    }
    sm_flush();
    EXPECT_EQ(term_.attribute_at(0, 0), term_.attribute_at(19, 79));
    EXPECT_EQ(term_.attribute_at(10, 40), term_.attribute_at(19, 79));
    EXPECT_EQ(sm_bkrect(0, 0, 20, 80, kBlueBack), 0);
}

TEST_F(SmServicesTest, ASecondRectangleSplitsTheRowsOfTheFirst) {
    ScreenRecord* s = show(ScreenBuilder("form", 20, 80).build(), 0, 0);
    ASSERT_EQ(sm_bkrect(5, 0, 3, 80, kBlueBack), 0);
    ASSERT_EQ(sm_bkrect(6, 10, 1, 20, kRedBack), 0);
    EXPECT_EQ(background_row(s, 5), (std::vector<Piece>{{0, 80, kBlueBack}}));
    EXPECT_EQ(background_row(s, 6), (std::vector<Piece>{{0, 10, kBlueBack}, {10, 20, kRedBack}, {30, 50, kBlueBack}}));
    EXPECT_EQ(background_row(s, 7), (std::vector<Piece>{{0, 80, kBlueBack}}));
    // A rectangle at the row's end leaves only the left piece.
    ASSERT_EQ(sm_bkrect(5, 70, 1, 10, kRedBack), 0);
    EXPECT_EQ(background_row(s, 5), (std::vector<Piece>{{0, 70, kBlueBack}, {70, 10, kRedBack}}));
}

TEST_F(SmServicesTest, LabelsAndElementsInsideTakeTheBackground) {
    const uint32_t label_attr = 0x0200 | 0x4000 | 0x8000 | 0x0020 | 3;   // green back, inherited, ...
    ScreenRecord* s = show(ScreenBuilder("form", 20, 80)
                               .label(2, 5, "Name:", label_attr)
                               .label(12, 5, "Outside", label_attr)
                               .field("name", 2, 12, 10)
                               .field("far", 12, 12, 10)
                               .build(),
                           0, 0);
    ASSERT_EQ(sm_bkrect(1, 0, 4, 40, kRedBack), 0);
    const TextArea* inside = nullptr;
    const TextArea* outside = nullptr;
    for (const TextArea* t = s->texts; t != nullptr; t = t->next) {
        if (t->type != TEXT_ORDINARY) continue;
        if (t->line == 2) inside = t;
        if (t->line == 12) outside = t;
    }
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(inside->attribute, (label_attr & ~0xC700u) | kRedBack);
    EXPECT_EQ(outside->attribute, label_attr);
    EXPECT_EQ(s->elements[0]->occurrence_attribute & 0x0700u, kRedBack);
    EXPECT_EQ(s->elements[1]->occurrence_attribute, 0u);
}

TEST_F(SmServicesTest, ABadOriginIsRefused) {
    EXPECT_EQ(sm_bkrect(0, 0, 1, 1, kRedBack), -1);   // no screen
    show(ScreenBuilder("form", 20, 80).build(), 0, 0);
    EXPECT_EQ(sm_bkrect(-1, 0, 1, 1, kRedBack), -1);
    EXPECT_EQ(sm_bkrect(0, -1, 1, 1, kRedBack), -1);
    EXPECT_EQ(sm_bkrect(20, 0, 1, 1, kRedBack), -1);
    EXPECT_EQ(sm_bkrect(0, 80, 1, 1, kRedBack), -1);
}

// The status line is display line 24 of the 25 x 80 test display.
class CursorDisplayTest : public SmServicesTest {
protected:
    void SetUp() override {
        SmServicesTest::SetUp();
        msgl_reset();
        int count = -1;
        const InstalledFunction* timeout = sm_install(IK_TIMEOUT, nullptr, &count);
        saved_timeout_ = count == 1 && timeout != nullptr ? *timeout : InstalledFunction{};
        screen_ = show(ScreenBuilder("form", 24, 80).field("a", 3, 7, 10).field("b", 5, 20, 10).build(), 0, 0);
    }
    void TearDown() override {
        sm_c_vis(0);
        video_entry_set(VID_CURSOR_DISPLAY, nullptr);
        SmServicesTest::TearDown();
    }
    // Runs the timeout function as a wait for a key does.
    static int tick() {
        const InstalledFunction* entry = inst_hook_get(IK_TIMEOUT);
        if (entry == nullptr || entry->function == nullptr) return 0;
        return ufn_as<int (*)(int)>(entry->function)(0);
    }
    std::string shown() {
        sm_flush();
        return term_.line(24).substr(72, 7);
    }
    int status_spans() const {
        int n = 0;
        for (const display_test::Span& span : spans_) n += span.line == 24 ? 1 : 0;
        return n;
    }
    InstalledFunction saved_timeout_{};
    ScreenRecord* screen_ = nullptr;
};

TEST_F(CursorDisplayTest, ShowsTheCursorsRowAndColumnAndRewritesOnlyAMove) {
    EXPECT_EQ(sm_c_vis(1), 0);   // not enabled by the video file
    EXPECT_EQ(inst_hook_get(IK_TIMEOUT), nullptr);

    video_entry_set(VID_CURSOR_DISPLAY, "5");
    ASSERT_EQ(sm_gofield(1), 0);
    ASSERT_EQ(sm_c_vis(1), 1);
    ASSERT_NE(inst_hook_get(IK_TIMEOUT), nullptr);
    EXPECT_EQ(inst_hook_get(IK_TIMEOUT)->flags, 5);
    EXPECT_NE(inst_hook_get(IK_STATUS_LINE), nullptr);
    EXPECT_EQ(shown(), "  4,  8");

    // No move: nothing is written to the status line again (seen with the
    // redraw hook out of the way and other text in the columns).
    clear_record();
    EXPECT_EQ(tick(), -1);
    sm_flush();
    EXPECT_EQ(status_spans(), 0);
    InstalledFunction redraw = *inst_hook_get(IK_STATUS_LINE);
    int none = 0;
    sm_install(IK_STATUS_LINE, nullptr, &none);
    sm_msg(72, 79, "xxxxxxx");
    EXPECT_EQ(shown(), "xxxxxxx");
    EXPECT_EQ(tick(), -1);
    EXPECT_EQ(shown(), "xxxxxxx");
    sm_install(IK_STATUS_LINE, &redraw, nullptr);

    // A move shows the new place.
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(tick(), -1);
    EXPECT_EQ(shown(), "  6, 21");
    EXPECT_GT(status_spans(), 0);

    // Off: both hooks go, the columns are cleared, the saved timeout comes back.
    sm_c_vis(0);
    EXPECT_EQ(inst_hook_get(IK_STATUS_LINE), nullptr);
    EXPECT_EQ(shown(), "       ");
    const InstalledFunction* after = inst_hook_get(IK_TIMEOUT);
    EXPECT_EQ(after != nullptr ? after->function : nullptr, saved_timeout_.function);
}

int app_timeout(int) { return -1; }

// What switching the display on and off answers, and what each mode of the
// installer leaves in the timeout (13) and status-line (14) slots. Switching
// off answers the re-install of the saved timeout function: whether it
// replaced one, which it never does, as the display's own was removed first.
TEST_F(CursorDisplayTest, SwitchingOnAndOffAndTheInstallerModes) {
    InstalledFunction own{};
    own.function = ufn_from(app_timeout);
    own.flags = 9;
    struct Case {
        const char* what;
        const char* enable;   // the video entry, null none
        bool application;     // an application's timeout function is installed first
        int mode;             // -1: sm_c_vis(0); else cpos_install(mode) after switching on
        int want_on;
        int want_off;         // what sm_c_vis(0) or the installer answers
        bool want_own_timeout;  // slot 13 holds the application's function afterwards
        bool want_timeout;    // slot 13 holds a function afterwards
        bool want_status;     // slot 14 holds one
    };
    const Case cases[] = {
        {"disabled by the video", nullptr, true, -1, 0, 0, true, true, false},
        {"on and off with nothing before", "5", false, -1, 1, 0, false, false, false},
        {"on and off over an application's function", "5", true, -1, 1, 0, true, true, false},
        {"mode 2 keeps the status-line hook", "5", true, 2, 1, 1, false, false, true},
        {"mode 0 removes both", "5", false, 0, 1, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int one = 1;
        int none = 0;
        sm_install(IK_TIMEOUT, c.application ? &own : nullptr, c.application ? &one : &none);
        video_entry_set(VID_CURSOR_DISPLAY, c.enable);
        EXPECT_EQ(sm_c_vis(1), c.want_on);
        EXPECT_EQ(c.mode < 0 ? sm_c_vis(0) : cpos_install(c.mode), c.want_off);
        const InstalledFunction* timeout = inst_hook_get(IK_TIMEOUT);
        const InstalledFunction* status = inst_hook_get(IK_STATUS_LINE);
        EXPECT_EQ(timeout != nullptr && timeout->function != nullptr, c.want_timeout);
        EXPECT_EQ(timeout != nullptr && timeout->function == own.function, c.want_own_timeout);
        EXPECT_EQ(status != nullptr && status->function != nullptr, c.want_status);
        sm_c_vis(0);
        sm_install(IK_TIMEOUT, nullptr, &none);
        sm_install(IK_STATUS_LINE, nullptr, &none);
    }
    sm_install(IK_TIMEOUT, &saved_timeout_, nullptr);
}

TEST(ScreenFileName, BlanksExtensionAndLength) {
    const std::string ext = kv_type_extension(OBJ_SCREEN);
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string name;
    };
    const Case cases[] = {
        {"blank text", "   ", 0, ""},
        {"plain name", "orders", 0, "orders." + ext},
        {"leading and trailing blanks", "  orders  ", 0, "orders." + ext},
        {"an extension of its own", "orders.frm", 0, "orders.frm"},
        {"with a directory", "dir/orders", 0, "dir/orders." + ext},
        {"260 characters", std::string(256, 'a') + ".xyz", 0, std::string(256, 'a') + ".xyz"},
        {"longer than 260", std::string(258, 'a'), -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char out[SCREEN_FILE_NAME_MAX + 1] = "junk";
        EXPECT_EQ(ext_screen_file_name(c.text.c_str(), out), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(out), c.name);
        }
    }
}

// sm_cancel ends the process: in a child, with the terminal's leave
// operation and the message on the error output in that order.
int g_leaves = 0;
int leave_hook(int operation, int, void*) {
    if (operation == TIO_LEAVE && g_leaves++ == 0) sm_err_print("[terminal restored]", 1);
    return 0;
}

TEST(SmCancelDeathTest, ShutsDownWritesTheMessageAndExitsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sm_msg_set(SM_CANCEL_MSG, "Application cancelled");
            os_hooks.device = leave_hook;
            sm_cancel(0);
        },
        ::testing::ExitedWithCode(0), "\\[terminal restored\\]\n\nApplication cancelled\n");
}

}  // namespace
