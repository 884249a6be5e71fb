// A zoom the cursor has left while the zoom window stays open: a window opened
// without entry and exit processing, and a message box, take the zoom up
// again first; the box hands the cursor back to the underlying screen after.
#include <string>
#include <vector>

#include "interaction/zoom.h"
#include "screens/memform.h"
#include "screens/msgline.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_keysource.h"
#include "sm_msgbox.h"
#include "sm_window.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

class ZoomResumeTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        memform_clear();
        add(ZOOM_FORM_NAME, ScreenBuilder(ZOOM_FORM_NAME, 4, 10).border(7).field("anchor", 1, 2, 1).protect(PROT_ALL));
        add("ixmsgbox", display_test::message_box_screen());
        add("popup", ScreenBuilder("popup", 3, 20).border(7).field("note", 1, 1, 10));
        ScreenBuilder b("form", 12, 40);
        b.field("plain", 1, 1, 8).field("lines", 2, 1, 12).array(3).scrolling(8);
        form_ = show(b.build(), 0, 0);
        for (int k = 1; k <= 8; ++k) ASSERT_EQ(sm_o_putfield(2, k, ("line " + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_gofield(2), 0);
    }
    void TearDown() override {
        zoom_end();
        while (scr_current() != nullptr && scr_current() != form_) sm_close_window();
        memform_clear();
        msgl_reset();
        FormTest::TearDown();
    }
    void add(const char* name, const ScreenBuilder& b) {
        images_.push_back(b.bytes());
        const std::vector<uint8_t>& image = images_.back();
        ASSERT_EQ(memform_add(name, image.data(), static_cast<long>(image.size())), 0);
    }
    static ScreenRecord* zoom_window() { return scr_window_find_by_name(ZOOM_FORM_NAME, 0); }
    // Input ends on the zoom window: the cursor goes back to the form while
    // the zoom window stays open.
    void leave_the_zoom() {
        keys({ZOOM, DARR});
        ASSERT_NE(zoom_window(), nullptr);
        ASSERT_EQ(scr_current(), form_);
        ASSERT_NE(form_->flags & SCR_ACTIVE_ZOOM, 0u);
    }
    std::vector<std::vector<uint8_t>> images_;
    ScreenRecord* form_ = nullptr;
};

TEST_F(ZoomResumeTest, AWindowOpenedWithoutEntryAndExitProcessingTakesTheZoomUp) {
    leave_the_zoom();
    ScreenRecord* zoom = zoom_window();
    // The cursor moves on the form meanwhile; the zoom takes it up there.
    ASSERT_EQ(sm_o_gofield(2, 3), 0);
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_window("popup", 8, 20);
    scr_open_internal_set(internal);
    ASSERT_EQ(opened, 0);
    ScreenRecord* popup = scr_current();
    ASSERT_NE(popup, form_);
    EXPECT_EQ(popup->below, zoom) << "the popup lies over the zoom window";
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(scr_current(), zoom) << "the zoom window is current again";
    EXPECT_EQ(sm_occur_no(), 3);
}

// A raise that keeps the zoom (the splitter's, under the no-selection word)
// can leave the zoom window below the form it zooms; the next window that
// closes puts the zoom window back directly above its form.
TEST_F(ZoomResumeTest, AClosedWindowPutsTheZoomWindowBackAboveItsForm) {
    leave_the_zoom();
    ScreenRecord* zoom = zoom_window();
    const int previous = sm_iset(I_NOWSEL, 1);
    ASSERT_EQ(sm_wselect(0), 0);
    sm_iset(I_NOWSEL, previous);
    ASSERT_EQ(form_->below, zoom) << "the raise put the form above the zoom window";
    const int internal = scr_open_internal_set(1);
    ASSERT_EQ(sm_r_window("popup", 8, 20), 0);
    ASSERT_EQ(sm_close_window(), 0);
    scr_open_internal_set(internal);
    EXPECT_EQ(zoom->below, form_);
    EXPECT_EQ(form_->above, zoom);
    EXPECT_EQ(scr_window_stack().top, zoom);
    EXPECT_EQ(scr_window_stack().base, form_);
}

TEST_F(ZoomResumeTest, AnOrdinaryOpenEndsTheZoom) {
    leave_the_zoom();
    ASSERT_EQ(sm_r_window("popup", 8, 20), 0);
    EXPECT_EQ(zoom_window(), nullptr);
    EXPECT_EQ(scr_current()->below, form_);
}

// The box takes the zoom up while it is open and gives the cursor back to the
// form after; a zoom window that is current stays current.
TEST_F(ZoomResumeTest, AMessageBoxLeavesTheZoomOnlyWhenItTookItUp) {
    msg_no_display = 0;
    msg_busy = 0;
    struct Case {
        const char* what;
        bool left;
    };
    for (const Case c : {Case{"the zoom left", true}, Case{"the zoom window current", false}}) {
        SCOPED_TRACE(c.what);
        if (c.left) {
            leave_the_zoom();
        } else {
            ASSERT_EQ(zoom_field(2, 0), 1);
            ASSERT_EQ(scr_current(), zoom_window());
        }
        ScreenRecord* zoom = zoom_window();
        term_.key_at(term_.now() + 10, XMIT);
        EXPECT_EQ(sm_message_box("Saved.", "Title", SM_MB_OK, nullptr), SM_IDOK);
        EXPECT_EQ(zoom_window(), zoom) << "the zoom window stays open";
        EXPECT_EQ(scr_current(), c.left ? form_ : zoom);
        zoom_end();
        ASSERT_EQ(scr_current(), form_);
    }
}

// The touch word: set when windows open or close, cleared when the key
// reader starts waiting for a key and by zooming.
TEST_F(ZoomResumeTest, TheTouchWordFollowsWindowsKeysAndTheZoom) {
    sm_iset(I_TOUCH, 0);
    ASSERT_EQ(sm_r_window("popup", 8, 20), 0);
    EXPECT_EQ(sm_inquire(I_TOUCH), 1) << "a window opened";
    term_.key(XMIT);
    EXPECT_EQ(sm_getkey(), XMIT);
    EXPECT_EQ(sm_inquire(I_TOUCH), 0) << "the key reader waited";
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_inquire(I_TOUCH), 1) << "a window closed";
    ASSERT_EQ(zoom_field(2, 0), 1);
    EXPECT_EQ(sm_inquire(I_TOUCH), 0) << "the zoom opened";
}

}  // namespace
