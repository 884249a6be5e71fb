// ostrun32 started in this process with "-gui": cut, copy and paste through
// the OLE clipboard, DDE links with a partner of the process, and the
// clipboard flushed at the run's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwfield.h"
#include "mswin/mwole.h"
#include "pi/pidisplay.h"
#include "pi/pimouse.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "foundation/startup.h"
#include "sm_dde.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "support/ddepartner.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::DdePartner;

// Casts const away for calls given a plain char*. The text is still a literal, so a callee that
// wrote through the pointer would have undefined behaviour.
char* s(const char* text) { return const_cast<char*>(text); }

// Reads one occurrence, counted from 1, of a field as a string ending at the first NUL. The call's
// status is dropped and the buffer starts zeroed, so a read that stores nothing looks the same as
// an empty field.
std::string value(const char* field, int occurrence = 1) {
    char buffer[256] = {};
    sm_i_getfield(buffer, field, occurrence);
    return buffer;
}

// Goes from a field number on the current screen to its element, that element's display and the
// driver's record, which holds the control. The steps below call it while they run, since the
// lookup starts from the screen that is open at that moment.
HWND widget(int field_number) {
    FieldDriverRecord* record = mw_field_record(pi_elem_display(scr_element_of(xi_screen_current(), field_number)));
    return record != nullptr ? record->window : nullptr;
}

// Replaces the clipboard's content with exactly these bytes. No terminator is added: a NUL is
// stored if the caller counts it in, as std::string("XY\0", 3) does. A failed ASSERT_TRUE leaves
// this helper but not the script step that called it.
void clipboard_put(const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // SetClipboardData wants movable memory, which is why the block has to be locked to get an
    // address for the copy and unlocked again before it is handed over.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    // From here the system owns the block, so it is not freed here.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

// The fixture application's start screen: A of 3 occurrences (field numbers
// 1-3), B (4), and C (5) protected against clearing and entry.
std::vector<uint8_t> start_screen() {
    // The name "start" ties several places together: run() passes it as the screen to open, the
    // copied link carries it, and a DDE partner connects to it as the topic.
    return ost_test::ScreenBuilder("start", 12, 40)
        .field("A", 2, 2, 10)
        .array(3)
        .field("B", 6, 2, 10)
        .field("C", 8, 2, 10)
        .protect(PROT_EPROTECT | PROT_CPROTECT)
        .bytes();
}

// Runs each test from a temporary directory that holds app.ini, since run() names that file
// without a path. The directory the process was in is kept in here_ and restored afterwards.
class ProgramEdit : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns from SetUp at once, so here_ stays empty and the working directory is
        // unchanged. TearDown still runs after a skip.
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        ost_test::use_build_runtime_files();
        mswin_test_fresh();
        dir_.write("app.ini", "[Ostrivans Options]\nFrameTitle=\n");
        ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        // An empty here_ means SetUp stopped before it changed directory, so there is nothing to
        // go back to. The check inside is an EXPECT so that a failure does not keep
        // mswin_test_forget from running.
        if (here_[0] != '\0') {
            EXPECT_EQ(chdir(here_), 0);
        }
        mswin_test_forget();
    }
    // Builds the screen afresh and plays the whole script before it returns the program's result.
    // Field values and windows must therefore be read in check steps and kept in locals of the
    // test; by the time this returns, the screen has been closed.
    int run(const winsys::Script& script) {
        return mswin_run_program(start_screen(), {"-ini", "app.ini", "start"}, script).result;
    }
    ost_test::TempDir dir_;
    char here_[PATH_MAX] = {};
};

TEST_F(ProgramEdit, CopyAndPasteGoThroughTheOleClipboardWithTheLink) {
    std::string copied, link, b_after, a_after[3];
    const int result = run(winsys::Script()
                               .check([] { sm_i_putfield("A", 1, "hello"); })
                               .key(VK_END)
                               .check([] { SendMessageA(widget(1), EM_SETSEL, 0, 5); })
                               .key('C', winsys::kCtrl)
                               .check([&] {
                                   // Both formats are read before the later clipboard_put empties
                                   // the clipboard.
                                   copied = mswin_clipboard_bytes(CF_TEXT);
                                   link = mswin_clipboard_bytes(RegisterClipboardFormatA("Link"));
                               })
                               .check([] { sm_n_gofield("B"); })
                               .key('V', winsys::kCtrl)
                               .check([&] { b_after = value("B"); })
                               .check([] { clipboard_put(std::string("x\r\ny\r\nz", 7)); })
                               .check([] { sm_i_gofield("A", 1); })
                               .check([] { SendMessageA(widget(1), EM_SETSEL, 0, -1); })
                               .key('V', winsys::kCtrl)
                               .check([&] {
                                   // The pasted text has three lines, so it spreads over the
                                   // occurrences: "x" replaces the selected "hello" in A's first,
                                   // and "y" and "z" go to the second and third.
                                   for (int k = 0; k < 3; ++k) a_after[k] = value("A", k + 1);
                               })
                               .key(VK_ESCAPE));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(copied, std::string("hello\0", 6));
    // Application, screen and field name, each ended by a NUL, with one more NUL to close the
    // list: 4 + 6 + 2 + 1 = 13 bytes.
    EXPECT_EQ(link, std::string("app\0start\0A\0\0", 13));
    EXPECT_EQ(b_after, "hello");
    EXPECT_EQ(a_after[0], "x");
    EXPECT_EQ(a_after[1], "y");
    EXPECT_EQ(a_after[2], "z");
    // The run's end flushed the clipboard: the text stays.
    EXPECT_EQ(mswin_clipboard_bytes(CF_TEXT), std::string("x\r\ny\r\nz", 7));
}

// The partner is declared outside the run and outlives it, so what it recorded, including the
// disconnect at the run's end, can be checked afterwards.
TEST_F(ProgramEdit, AHotLinkFillsAFieldAndFollowsThePartner) {
    DdePartner partner("Partner", "Sheet");
    partner.items["R1"] = "1\t2\t3";
    // Starting at -1 tells a step that never ran from the results 0 and 1 that the calls are
    // expected to give.
    int connected = -1, executed = -1, poked = -1, none = -1;
    std::vector<std::string> first, second;
    const int result = run(winsys::Script()
                               .check([&] {
                                   connected = sm_dde_client_connect_hot(s("Partner"), s("Sheet"), s("R1"), s("A"));
                                   for (int k = 1; k <= 3; ++k) first.push_back(value("A", k));
                               })
                               .check([&] {
                                   // The values are read in the same step as the change, so the
                                   // new data has to reach the fields before change() returns,
                                   // without a further key from the script.
                                   partner.change("R1", "4\t5");
                                   for (int k = 1; k <= 3; ++k) second.push_back(value("A", k));
                                   executed = sm_dde_execute(s("Partner"), s("Sheet"), s("[run]"));
                                   poked = sm_dde_poke(s("Partner"), s("Sheet"), s("R2"), s("v"));
                                   // No partner goes by this name, so the expected result is 0
                                   // where the calls to the real partner give 1.
                                   none = sm_dde_execute(s("Nobody"), s("Sheet"), s("[run]"));
                               })
                               .key(VK_ESCAPE));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(first, (std::vector<std::string>{"1", "2", "3"}));
    // The new text has two tab-separated parts, so it overwrites the first two occurrences and the
    // third keeps its "3" from the first fill.
    EXPECT_EQ(second, (std::vector<std::string>{"4", "5", "3"}));
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(poked, 1);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(partner.executes, std::vector<std::string>{"[run]"});
    EXPECT_EQ(partner.disconnects, 1);  // the run's end closed the conversation
}

TEST_F(ProgramEdit, APartnerRequestsAdvisesAndPokesTheOpenScreen) {
    DdePartner partner("Partner", "Sheet");
    std::string text, typed_advice;
    bool advised = false;
    std::vector<std::string> poked;
    HCONV conv = nullptr;
    const int result = run(winsys::Script()
                               .check([&] {
                                   sm_i_putfield("A", 1, "a1");
                                   sm_i_putfield("A", 2, "a2");
                                   conv = partner.connect("app", "start");
                                   text = partner.request(conv, "A");
                                   advised = partner.advise(conv, "B");
                               })
                               .check([] { sm_n_gofield("B"); })
                               .type("hi")
                               .key(VK_TAB)
                               .check([&] {
                                   // Typing into B and leaving it with Tab may produce more than
                                   // one advice, so the last is compared. The test for an empty
                                   // list keeps back() from being called on nothing.
                                   if (!partner.advised.empty()) typed_advice = partner.advised.back();
                                   partner.poke(conv, "A", std::string("p\tq\0", 4));
                                   for (int k = 1; k <= 3; ++k) poked.push_back(value("A", k));
                               })
                               .key(VK_ESCAPE));
    EXPECT_EQ(result, 0);
    // One item covers all the occurrences of A, each ended by CR LF even when empty, then a NUL: 4
    // + 4 + 2 + 1 = 11 bytes.
    EXPECT_EQ(text, std::string("a1\r\na2\r\n\r\n\0", 11));
    EXPECT_TRUE(advised);
    EXPECT_EQ(typed_advice, std::string("hi\r\n\0", 5));
    EXPECT_EQ(poked, (std::vector<std::string>{"p", "q", ""}));
}

}  // namespace

namespace {

// The numbers after the # agree with the field numbers of the start screen: 1 is A's first
// occurrence, 4 is B and 5 is C.
constexpr const char* kA1 = "ostframe/KAVEXmultitext#1";
constexpr const char* kB = "ostframe/KAVEXmultitext#4";
constexpr const char* kC = "ostframe/KAVEXmultitext#5";

// One drag and the values that A, B and C should hold after it. B starts empty, so an empty b
// means that nothing was dropped there.
struct DragCase {
    const char* what;
    const char* from;      // the source widget, its text wholly selected
    const char* to;        // where the button is released
    POINT to_offset;       // from the press, for a release within the source
    unsigned mods;
    const char* a, *b, *c;  // the fields after
};

// The press that starts a drag lies on the selected characters themselves,
// as a user's does: a press in the blank tail of a field puts the caret at the
// end of its text instead.
constexpr POINT kOnText{6, 8};

// The release point: the target's centre, or for a release within the source
// the offset from the press.
winsys::Where target(const DragCase& c) {
    // The names are compared as text. In the click case the press is at (6, 8) and the offset {3,
    // 0} puts the release at (9, 8).
    if (std::string(c.to) == c.from)
        return winsys::Where(c.to, POINT{kOnText.x + c.to_offset.x, kOnText.y + c.to_offset.y});
    return winsys::Where(std::string(c.to));
}

TEST_F(ProgramEdit, SelectedTextIsDraggedToAnotherField) {
    const DragCase cases[] = {
        {"a move", kA1, kB, {0, 0}, 0, "", "hello", "fixed"},
        {"a copy with Control held", kA1, kB, {0, 0}, winsys::kCtrl, "hello", "hello", "fixed"},
        {"from a field protected against clearing only a copy", kC, kB, {0, 0}, 0, "hello", "fixed", "fixed"},
        {"onto a field protected against entry: no drop", kA1, kC, {0, 0}, 0, "hello", "", "fixed"},
        {"released within the move threshold: a click", kA1, kA1, {3, 0}, 0, "hello", "", "fixed"},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string a, b, cc;
        // This compares pointers, which works because the cases store the constant kC itself. A
        // case that spelled the name out as its own literal might not match and would then select
        // the text of field 1.
        const int source = c.from == kC ? 5 : 1;
        const int result = run(winsys::Script()
                                   .check([source] {
                                       sm_i_putfield("A", 1, "hello");
                                       sm_n_putfield("C", "fixed");
                                       sm_i_gofield(source == 5 ? "C" : "A", 1);
                                   })
                                   .key(VK_END)
                                   .check([source] { SendMessageA(widget(source), EM_SETSEL, 0, -1); })
                                   .drag(winsys::Where(c.from, kOnText), target(c), 6, winsys::Button::left,
                                         c.mods)
                                   .key(VK_END)
                                   .check([&] {
                                       a = value("A");
                                       b = value("B");
                                       cc = value("C");
                                   })
                                   .key(VK_ESCAPE));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(cc, c.c);
        // SetUp and TearDown surround the whole test, not each case, so the state is dropped and
        // made new here. The fresh state left after the last case is the one TearDown drops.
        mswin_test_forget();
        mswin_test_fresh();
    }
}

}  // namespace

namespace {

// Press, move and release are separate steps here, so that a check can run while the button is
// still down. The second start is expected to return 1, and "hello" arriving in B shows that the
// first drag still finished.
TEST_F(ProgramEdit, ASecondDragDoesNotStartWhileOneRuns) {
    int second = -1;
    std::string b;
    const int result = run(winsys::Script()
                               .check([] { sm_i_putfield("A", 1, "hello"); })
                               .key(VK_END)
                               .check([] { SendMessageA(widget(1), EM_SETSEL, 0, -1); })
                               .press(winsys::Where(kA1, kOnText))
                               .move_mouse(winsys::Where(kB))
                               .check([&] { second = wc_drag_start(widget(1), MAKELPARAM(5, 5)); })
                               .release(winsys::Where(kB))
                               .key(VK_END)
                               .check([&] { b = value("B"); })
                               .key(VK_ESCAPE));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(b, "hello");
}

}  // namespace

namespace {

// Delete with a selection in a field open to entry is the Edit menu's delete
// command to the frame (the selection goes); in a field protected against
// entry, and without a selection, it is queued as the Delete key.
TEST_F(ProgramEdit, DeleteOverASelectionIsTheEditDeleteCommandOnlyWhereEntryIsOpen) {
    struct Row {
        const char* what;
        const char* field;
        bool select;
        bool command;
        bool protect = false;
    };
    const Row rows[] = {
        {"selection in an open field", "B", true, true},
        {"no selection", "B", false, false},
        {"selection in the current field once protected against entry", "B", true, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int commands = -1;
        std::string after;
        // The control number of B, which every row names. A row for another field would need its
        // own number, or the selection would be made in the wrong control.
        const int number = 4;
        const int result = run(winsys::Script()
                                   .check([&] {
                                       sm_n_putfield(s(r.field), s("hello"));
                                       sm_n_gofield(s(r.field));
                                   })
                                   .key(VK_END)
                                   .check([&] {
                                       // Protection comes after the text and the cursor have been
                                       // put in the field, so that the row tests a current field
                                       // that becomes protected.
                                       if (r.protect) sm_n_1protect(r.field, PROT_EPROTECT);
                                       if (r.select) SendMessageA(widget(number), EM_SETSEL, 0, 2);
                                       // Drops the messages recorded during the preparation, so
                                       // that the count below covers what follows the Delete key.
                                       winsys::spy_clear();
                                   })
                                   .key(VK_DELETE)
                                   .check([&] {
                                       commands = 0;
                                       // For WM_COMMAND the low word of wParam is the command's
                                       // id; 22 is the delete command that the next test sends
                                       // directly.
                                       for (const winsys::SpyEntry& e : winsys::spy(mw_context().frame))
                                           if (e.message == WM_COMMAND && LOWORD(e.wParam) == 22) ++commands;
                                       after = value(r.field);
                                   })
                                   .key(VK_ESCAPE));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(commands, r.command ? 1 : 0);
        if (r.command) {
            EXPECT_EQ(after, "llo");
        }
    }
}

// The Edit commands of the frame's menu and the selection keys, on the text
// of field B as a user reaches them: the selection made in the control (or by
// Shift and an arrow), then the command, then what the field holds and what
// the clipboard got.
TEST_F(ProgramEdit, EditCommandsAndSelectionKeysChangeTheFieldAsTypedTextWould) {
    struct Row {
        const char* what;
        // Adds the row's own steps to a script that already holds the common start; the common end
        // is added after it.
        std::function<void(winsys::Script&)> act;
        const char* value;
        const char* clipboard;  // null: not looked at
    };
    // Returns a step to be run later, so the two positions are captured by copy: they are gone
    // once select returns. The end is exclusive: (1, 3) on "hello" covers "el", which delete turns
    // into "hlo" and clear into "h  lo".
    auto select = [](int from, int to) {
        return [=] { SendMessageA(widget(4), EM_SETSEL, static_cast<WPARAM>(from), to); };
    };
    auto command = [](int id) {
        return [=] { SendMessageA(mw_context().frame, WM_COMMAND, static_cast<WPARAM>(id), 0); };
    };
    const Row rows[] = {
        {"cut", [&](winsys::Script& sc) { sc.check(select(0, 2)).check(command(21)); }, "llo", "he"},
        {"delete", [&](winsys::Script& sc) { sc.check(select(1, 3)).check(command(22)); }, "hlo", nullptr},
        {"copy leaves the text", [&](winsys::Script& sc) { sc.check(select(1, 4)).check(command(25)); }, "hello",
         "ell"},
        {"paste at the cursor",
         [&](winsys::Script& sc) { sc.check([] { clipboard_put(std::string("XY\0", 3)); }).check(command(23)); },
         "helloXY", nullptr},
        {"clear overwrites with blanks", [&](winsys::Script& sc) { sc.check(select(1, 3)).check(command(26)); },
         "h  lo", nullptr},
        {"select all, then a letter replaces it all",
         [&](winsys::Script& sc) { sc.check(command(24)).type("Z"); }, "Z", nullptr},
        {"shift and right arrow select, then a letter replaces them",
         [&](winsys::Script& sc) {
             // From Home, two steps to the right with Shift select "he", and the typed letter
             // takes their place: "Zllo".
             sc.key(VK_HOME).key(VK_RIGHT, winsys::kShift).key(VK_RIGHT, winsys::kShift).type("Z");
         },
         "Zllo", nullptr},
        {"in overtype mode a letter still replaces just the selection",
         [&](winsys::Script& sc) {
             sc.key(VK_INSERT).key(VK_HOME).key(VK_RIGHT, winsys::kShift).key(VK_RIGHT, winsys::kShift).type("Z");
             // Insert toggles the mode, so this second press goes back to the mode the row began
             // in.
             sc.key(VK_INSERT);
         },
         "Zllo", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::string after, copied;
        winsys::Script script;
        script.check([] {
                  sm_n_putfield(s("B"), s("hello"));
                  sm_n_gofield(s("B"));
              })
            .key(VK_END);
        r.act(script);
        // A key the program reads (Shift alone queues nothing) lets it take
        // what the command queued before the field is read.
        script.key(VK_SHIFT).check([&] {
                  after = value("B");
                  copied = mswin_clipboard_bytes(CF_TEXT);
              })
            .key(VK_ESCAPE);
        EXPECT_EQ(run(script), 0);
        EXPECT_EQ(after, r.value);
        if (r.clipboard != nullptr) {
            // The clipboard text includes its terminating NUL, so "he" is compared as three bytes.
            EXPECT_EQ(copied, std::string(r.clipboard) + std::string(1, '\0'));
        }
    }
}

}  // namespace

namespace {

// The frame destroyed while the screen manager runs: its shut-down runs there
// and then, and the program ends at the next message with status 0.
TEST_F(ProgramEdit, DestroyingTheFrameShutsTheScreenManagerDownAndEndsTheRun) {
    // With this exit function the program's end comes back as an MswinEnded exception instead of
    // ending the test process. The former function is put back after the catch.
    const StartupExitFn previous = startup_set_exit(mswin_exit_throwing);
    // The list may hold statuses of earlier runs; emptied here, it must end with exactly one
    // entry, a 0.
    mswin_exit_statuses().clear();
    int active_after = -1;
    try {
        run(winsys::Script()
                .check([&] {
                    DestroyWindow(mw_context().frame);
                    // Asked straight after DestroyWindow in the same step, so a 0 shows that the
                    // shut-down took place inside that call and not at a later message.
                    active_after = sm_inquire(I_BSNESS);
                    PostMessageA(nullptr, WM_NULL, 0, 0);  // the next message
                }));
    } catch (const MswinEnded&) {
    }
    startup_set_exit(previous);
    EXPECT_EQ(active_after, 0);
    EXPECT_EQ(mswin_exit_statuses(), std::vector<int>{0});
}

}  // namespace
