// Splitters and panes in the screen file: the records of type 41 written and
// read back byte for byte, panes outside their splitter skipped, damaged
// records refused; and the object look-up and walk over a frameset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/attrlist.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "screens/splitter.h"
#include "screens/winselect.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_open_support.h"

namespace {

using ost_test::RecordSpan;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;

// A 2 x 2 frameset whose panes name two screens and a nested 1 x 2 splitter.
ScreenBuilder frameset() {
    ScreenBuilder b("frames", 24, 80);
    b.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
    b.pane(0, 0).attr(SPL_ATTR_NAME, "p1").content("left");
    b.pane(0, 1).attr(SPL_ATTR_NAME, "p2").content("right");
    b.pane(1, 0).attr(SPL_ATTR_NAME, "p3").content("inner", true);
    b.pane(1, 1).attr(SPL_ATTR_NAME, "p4");
    b.splitter(1, 2).attr(SPL_ATTR_NAME, "inner");
    b.pane(0, 0).attr(SPL_ATTR_NAME, "q1");
    b.pane(0, 1).attr(SPL_ATTR_NAME, "q2");
    return b;
}

std::vector<RecordSpan> splitter_spans(const std::vector<uint8_t>& bytes) {
    std::vector<RecordSpan> out;
    for (const RecordSpan& r : ost_test::record_spans(bytes))
        if (r.type == SCR_REC_SPLITTER) out.push_back(r);
    return out;
}

std::vector<uint8_t> body(const std::vector<uint8_t>& bytes, const RecordSpan& r) {
    return {bytes.begin() + static_cast<long>(r.offset + r.header), bytes.begin() + static_cast<long>(r.offset + r.length)};
}

std::string name_of(ScreenObject* object) {
    char buffer[256];
    return splitter_object_name(object, buffer, sizeof buffer) >= 0 ? buffer : "<none>";
}

TEST(SplitterFile, RecordsRoundTripByteForByte) {
    const std::vector<uint8_t> bytes = frameset().bytes();
    const std::vector<RecordSpan> spans = splitter_spans(bytes);
    ASSERT_EQ(spans.size(), 8u);
    std::vector<unsigned> subtypes;
    for (const RecordSpan& r : spans) subtypes.push_back(r.subtype);
    EXPECT_EQ(subtypes, (std::vector<unsigned>{2, 1, 1, 1, 1, 2, 1, 1}));
    // Subtype 2: rows, columns, the attribute list {length, code, text, 0} then 0.
    EXPECT_EQ(body(bytes, spans[0]), (std::vector<uint8_t>{2, 2, 6, 1, 't', 'o', 'p', 0, 0}));
    // Subtype 1: row, column, the pane's attribute list.
    const std::vector<uint8_t> pane3 = body(bytes, spans[3]);
    EXPECT_EQ(pane3, (std::vector<uint8_t>{1, 0, 5, 1, 'p', '3', 0, 9, 116, 17, 'i', 'n', 'n', 'e', 'r', 0, 0}));
    EXPECT_EQ(body(bytes, spans[6]), (std::vector<uint8_t>{0, 0, 5, 1, 'q', '1', 0, 0}));

    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(bytes, &read), 0);
    SplitterRecord* top = splitter_first(read.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rows, 2);
    EXPECT_EQ(top->columns, 2);
    ASSERT_NE(top->next, nullptr);
    EXPECT_EQ(top->next->rows, 1);
    EXPECT_EQ(top->next->columns, 2);
    EXPECT_EQ(top->next->next, nullptr);
    EXPECT_EQ(name_of(&splitter_pane_at(top, 1, 1)->header), "p4");
    EXPECT_EQ(splitter_pane_at(top, 1, 1)->splitter, top);
    EXPECT_EQ(splitter_pane_at(top, 1, 1)->header.kind, OBJ_KIND_PANE);
    EXPECT_EQ(ost_test::screen_file_bytes(read.get()), bytes);
}

TEST(SplitterFile, PaneOutsideItsSplitterIsSkipped) {
    std::vector<uint8_t> bytes = frameset().bytes();
    const std::vector<RecordSpan> spans = splitter_spans(bytes);
    // The first pane record names row 5 of a splitter of two rows.
    bytes[spans[1].offset + spans[1].header] = 5;
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(bytes, &read), 0);
    SplitterRecord* top = splitter_first(read.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(name_of(&splitter_pane_at(top, 0, 0)->header), "<none>");
    EXPECT_EQ(name_of(&splitter_pane_at(top, 0, 1)->header), "p2");
}

struct Damage {
    const char* what;
    size_t record;   // which type-41 record
    size_t at;       // body offset
    uint8_t value;
    bool subtype;    // change the subtype byte instead of the body
};

TEST(SplitterFile, DamagedRecordsAreRefused) {
    const Damage kCases[] = {
        {"no rows", 0, 0, 0, false},
        {"17 rows", 0, 0, 17, false},
        {"no columns", 0, 1, 0, false},
        {"200 columns", 0, 1, 200, false},
        {"the splitter's attribute list runs past the record", 0, 2, 60, false},
        {"a pane's attribute list runs past the record", 2, 2, 250, false},
        {"a pane before any splitter", 0, 0, 1, true},
        {"an unknown subtype", 5, 0, 3, true},
    };
    const std::vector<uint8_t> good = frameset().bytes();
    const std::vector<RecordSpan> spans = splitter_spans(good);
    for (const Damage& d : kCases) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        const RecordSpan& r = spans[d.record];
        if (d.subtype) {
            bytes[r.offset + 1] = d.value;  // short header: type, subtype, ...
        } else {
            bytes[r.offset + r.header + d.at] = d.value;
        }
        ScreenPtr read;
        EXPECT_NE(ost_test::screen_load(bytes, &read), 0);
        EXPECT_EQ(read, nullptr);
    }
}

TEST(SplitterObjects, LookUpAndWalk) {
    ScreenPtr s = frameset().build();
    ASSERT_NE(s, nullptr);
    SplitterRecord* top = splitter_first(s.get());
    EXPECT_EQ(scr_find_object("top", s.get()), top);
    EXPECT_EQ(scr_find_object("p4", s.get()), splitter_pane_at(top, 1, 1));
    EXPECT_EQ(scr_find_object("q2", s.get()), splitter_pane_at(top->next, 0, 1));
    EXPECT_EQ(scr_name_used("p1", s.get()), 1);
    // New pane names skip every name in use.
    EXPECT_STREQ(scr_unique_name(s.get(), "pane"), "pane1");

    // Link the nested splitter into its pane (no screens are opened), then walk.
    ASSERT_EQ(splitter_hook_call(SPL_OPEN, 0, s.get()), 0);
    EXPECT_EQ(top->next->parent_pane, splitter_pane_at(top, 1, 0));
    EXPECT_EQ(splitter_pane_at(top, 1, 0)->content, &top->next->header);
    std::vector<std::string> seen;
    obj_walk(s.get(),
             [](int kind, void* object, void* datum) {
                 if (kind == OBJ_KIND_SPLITTER || kind == OBJ_KIND_PANE)
                     static_cast<std::vector<std::string>*>(datum)->push_back(name_of(obj_header(object)));
                 return 0;
             },
             &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"top", "p1", "p2", "p4", "inner", "q1", "q2"}));
}

// Deleting a splitter through the object interface tells the frameset's owner,
// which keeps it: splitters and panes go only with their screen.
TEST(SplitterObjects, ADeleteThroughTheObjectInterfaceLeavesTheFramesetWhole) {
    ScreenPtr s = frameset().build();
    ASSERT_NE(s, nullptr);
    SplitterRecord* top = splitter_first(s.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(splitter_hook_call(SPL_OBJ_DELETE, 0, top), 0);
    EXPECT_EQ(obj_delete_kind(OBJ_KIND_SPLITTER, top), 0);
    EXPECT_EQ(splitter_first(s.get()), top);
    EXPECT_EQ(scr_find_object("top", s.get()), top);
    EXPECT_EQ(scr_find_object("p4", s.get()), splitter_pane_at(top, 1, 1));
    EXPECT_EQ(scr_find_object("inner", s.get()), top->next);
}

}  // namespace

namespace {

using ost_test::StackedScreens;

// Links a screen to the pane it is shown in.
void show_in(ScreenRecord* screen, PaneRecord* pane) {
    auto* link = reinterpret_cast<PaneLink*>(ext_get_or_add(&screen->header, EXT_PANE_LINK, sizeof(PaneLink)));
    ASSERT_NE(link, nullptr);
    link->pane = pane;
    pane->content = &screen->header;
}

std::vector<std::string> stack_names() {
    std::vector<std::string> names;
    for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below) names.push_back(s->name != nullptr ? s->name : "");
    return names;
}

class SplitterFrameset : public ::testing::Test {
protected:
    void SetUp() override {
        // base, the frameset, its two pane screens, and an unrelated window on top.
        stack_.push(ScreenBuilder("base").build());
        frames_ = stack_.push(frameset().build());
        SplitterRecord* top = splitter_first(frames_);
        ScreenRecord* left = stack_.push(ScreenBuilder("left").build());
        show_in(left, splitter_pane_at(top, 0, 0));
        ScreenRecord* right = stack_.push(ScreenBuilder("right").build());
        show_in(right, splitter_pane_at(top, 0, 1));
        stack_.push(ScreenBuilder("other").build());
    }
    // The pane screens stop being shown in their panes.
    void left_right_gone() {
        SplitterRecord* top = splitter_first(frames_);
        for (int c = 0; c < 2; ++c) {
            PaneRecord* pane = splitter_pane_at(top, 0, c);
            auto* shown = reinterpret_cast<ScreenRecord*>(pane->content);
            ext_detach(&shown->header.ext, EXT_PANE_LINK, 1);
            pane->content = nullptr;
        }
    }
    // The stack goes back into the order it was pushed in, which its owner takes off.
    void TearDown() override {
        for (const char* name : {"frames", "left", "right", "other"}) {
            for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below) {
                if (s->name != nullptr && std::string(s->name) == name) {
                    if (s != scr_current()) scr_window_select(s);
                    break;
                }
            }
        }
    }
    StackedScreens stack_;
    ScreenRecord* frames_ = nullptr;
};

int g_selections = 0;  // windows selected as the current one, not only raised

TEST_F(SplitterFrameset, ClosingOrderPutsThePaneScreensAboveTheFramesetScreen) {
    // Not in a frameset: nothing to order.
    EXPECT_EQ(splitter_hook_call(SPL_CLOSE_ORDER, 0, nullptr), 0);
    ASSERT_EQ(scr_window_select(frames_), 0);
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"frames", "other", "right", "left", "base"}));
    // The top pane screen is selected first as the current window; the
    // others are only raised.
    auto saved = scr_window_hooks().menu_restore;
    scr_window_hooks().menu_restore = [] { ++g_selections; };
    g_selections = 0;
    EXPECT_EQ(splitter_hook_call(SPL_CLOSE_ORDER, 0, nullptr), 1);
    EXPECT_EQ(g_selections, 1);
    scr_window_hooks().menu_restore = saved;
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"right", "left", "frames", "other", "base"}));
    // Once the pane screens are gone the frameset's screen closes last, and
    // the close loop stops after it.
    left_right_gone();
    ASSERT_EQ(scr_window_select(frames_), 0);
    EXPECT_EQ(splitter_hook_call(SPL_CLOSE_ORDER, 0, nullptr), 0);
    EXPECT_STREQ(scr_current()->name, "frames");
}

TEST_F(SplitterFrameset, ActivationGivesTheTopPaneScreenAndPropertiesFollowThePaneLink) {
    SplitterActivation request{frames_};
    EXPECT_EQ(splitter_hook_call(SPL_ACTIVATION, 0, &request), 0);
    ASSERT_NE(request.screen, nullptr);
    EXPECT_STREQ(request.screen->name, "right");
    EXPECT_EQ(splitter_frameset_root(request.screen), frames_);
    EXPECT_EQ(splitter_screen_pane(request.screen), splitter_pane_at(splitter_first(frames_), 0, 1));
}

}  // namespace

namespace {

class SplitterOpen : public open_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        splitter_screen_install();
        for (const char* name : {"left", "right"}) {
            images_.push_back(ScreenBuilder(name, 5, 20).bytes());
            ASSERT_EQ(memform_add(name, images_.back().data(), static_cast<long>(images_.back().size())), 0);
        }
        ScreenBuilder b("frames", 20, 60);
        b.splitter(1, 3).attr(SPL_ATTR_NAME, "top");
        b.pane(0, 0).content("left");
        b.pane(0, 1).content("inner", true);
        b.pane(0, 2).content("missing_screen_xyz");
        b.splitter(2, 1).attr(SPL_ATTR_NAME, "inner");
        b.pane(1, 0).content("right");
        images_.push_back(b.bytes());
        ASSERT_EQ(memform_add("frames", images_.back().data(), static_cast<long>(images_.back().size())), 0);
    }
    std::vector<std::vector<uint8_t>> images_;
};

TEST_F(SplitterOpen, PaneScreensOpenWithTheFramesetAndCloseWithIt) {
    ASSERT_EQ(sm_r_window("frames", 0, 0), 0);
    // The first pane's screen is opened last and ends on top; a pane whose
    // screen cannot be opened stays empty.
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"left", "right", "frames"}));
    ScreenRecord* frames = scr_current()->below->below;
    SplitterRecord* top = splitter_first(frames);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(splitter_pane_at(top, 0, 0)->content, &scr_current()->header);
    EXPECT_EQ(splitter_screen_pane(scr_current()), splitter_pane_at(top, 0, 0));
    EXPECT_EQ(splitter_pane_at(top, 0, 2)->content, nullptr);
    // The screen of a nested splitter's pane opens too.
    ASSERT_NE(top->next, nullptr);
    EXPECT_EQ(splitter_pane_at(top, 0, 1)->content, &top->next->header);
    EXPECT_EQ(splitter_pane_at(top->next, 1, 0)->content, &scr_current()->below->header);
    // Closing any window of the frameset closes all its screens.
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(scr_current(), nullptr);
}

}  // namespace
