// Opening and closing screens as forms and windows: from files, library
// members and memory images; the results of failed opens; the order of the
// steps of opening and closing as the hooks see them; the window stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/executive.h"
#include "foundation/install.h"
#include "foundation/kvrecord.h"
#include "foundation/lib6.h"
#include "foundation/lib8.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/osfile.h"
#include "props/objid.h"
#include "screens/fieldindex.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "sm_alloc.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msgs.h"
#include "sm_screen.h"
#include "support/lib6writer.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_open_support.h"

using ost_test::ControlRecorder;
using ost_test::EventLog;
using ost_test::RecordSpan;
using ost_test::ScreenBuilder;
using ost_test::TempDir;
using open_test::stack_names;
using Bytes = std::vector<uint8_t>;

namespace {

using Attributes = std::vector<std::pair<int, std::string>>;

// A form; the attributes go to the screen itself.
ScreenBuilder base_screen(const char* name = "base", const Attributes& attributes = {}) {
    // The form is 20 lines by 70 columns. It has two fields, and the tests expect an element count
    // of 2, so the label and the box add nothing to that count. Several tests rely on this number,
    // and on "amount" being element 1, when they check which screen was opened.
    ScreenBuilder b(name, 20, 70);
    // Attributes go on before the fields, while the builder is still describing the screen as a
    // whole.
    for (const auto& [code, text] : attributes) b.attr(code, text);
    b.field("customer", 2, 10, 12).field("amount", 4, 10, 8).label(2, 1, "Customer:").box(0, 0, 19, 69);
    return b;
}

// The counterpart of base_screen, smaller and with a single field. An element count of 1 against 2
// is how a test tells which of two screens with the same name was opened, so keep the field counts
// different.
ScreenBuilder window_screen(const char* name = "win", const Attributes& attributes = {}) {
    ScreenBuilder b(name, 6, 30);
    for (const auto& [code, text] : attributes) b.attr(code, text);
    b.field("answer", 1, 2, 5).label(1, 10, "Answer");
    return b;
}

// ---- Recording the steps of opening and closing ----------------------------------------------

EventLog g_log;

// The entry (37) and exit (7) functions of a screen.
const Attributes kFunctions = {{37, "s_entry"}, {7, "s_exit"}};

// Gives a printable name for the record a control call carries. Screens opened from an image with
// an empty name have a null name pointer, and building a std::string from null is undefined, so
// both the null record and the null name become "?".
std::string screen_name(void* data) {
    auto* s = static_cast<ScreenRecord*>(data);
    return s != nullptr && s->name != nullptr ? s->name : "?";
}

// Writes request and mode as decimal numbers, which the expected event lists then spell out. The
// name is used without a null test, so the caller must pass a string; for unnamed screens the
// tests expect an empty one, which leaves a trailing space as in "change 5 128 ".
int log_change(int request, long mode, long, long, void* name) {
    g_log.add("change " + std::to_string(request) + " " + std::to_string(mode) + " " + static_cast<const char*>(name));
    return 0;
}
// Returning 0 lets the exit go on. A nonzero answer from this hook refuses it, which
// refusing_field_exit uses further down.
int log_field_exit(int mode) {
    g_log.add("field exit " + std::to_string(mode));
    return 0;
}
void log_ldb_store() { g_log.add("ldb store"); }
void log_ldb_get(int flag) { g_log.add("ldb get " + std::to_string(flag)); }
// Reached by name: the screen's attribute 37 holds "s_entry", and the table in
// install_logging_hooks binds that name to this function. The exit function is found the same way
// through attribute 7.
int log_entry_function(const char* screen, int mode) {
    g_log.add(std::string("entry function ") + screen + " " + std::to_string(mode));
    return 0;
}
int log_exit_function(const char* screen, int mode) {
    g_log.add(std::string("exit function ") + screen + " " + std::to_string(mode));
    return 0;
}
// Installed as the fallback for screens, so it is called on entry and on exit alike; the mode in
// the logged line is what tells the two apart.
int log_default_function(const char* screen, int mode) {
    g_log.add(std::string("default function ") + screen + " " + std::to_string(mode));
    return 0;
}

// Points the hooks for changes, field exit, ldb and control calls at one shared log, so that their
// relative order can be compared as a single list. The log is cleared first, and the caller's
// recorder has to stay alive for as long as control events are wanted.
void install_logging_hooks(ControlRecorder& recorder) {
    g_log.clear();
    ScrWindowHooks& h = scr_window_hooks();
    tm_request_hook = log_change;
    h.field_exit_to = log_field_exit;
    h.ldb_store = log_ldb_store;
    h.ldb_get = log_ldb_get;
    recorder.on_call([](const ost_test::ControlCall& call) {
        // Other control operations are dropped, since they would clutter the expected lists. The
        // window count is read at the moment of the call, which shows whether the screen is
        // already, or still, on the stack when the presentation layer hears of it.
        if (call.operation == XI_FORM_OPENED || call.operation == XI_FORM_CLOSED) {
            g_log.add("control " + std::to_string(call.operation) + " " + std::to_string(call.value) + " " +
                      screen_name(call.data) + " on " + std::to_string(scr_window_count()));
        }
    });
    // The table is static, so the entries stay valid after this function returns.
    static InstalledFunction functions[] = {
        {"s_entry", ufn_from(log_entry_function), 0, 0, 0, 0},
        {"s_exit", ufn_from(log_exit_function), 0, 0, 0, 0},
    };
    // Has to match the number of entries in the table above; it is passed by address because
    // sm_install takes a pointer here.
    int count = 2;
    sm_install(IK_SCREEN_FUNCS, functions, &count);
    // The default function has no name to be looked up by, and it is a single entry, so no count
    // goes with it.
    InstalledFunction fallback{"", ufn_from(log_default_function), 0, 0, 0, 0};
    sm_install(IK_DEFAULT_SCREEN, &fallback, nullptr);
}

}  // namespace

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class OpenTest : public open_test::ScreenTest {};

// ---- Sources ------------------------------------------------------------------------------------

TEST_F(OpenTest, AFormFromAFileAndAWindowOverIt) {
    TempDir dir;
    const std::string base = base_screen().write(dir, "base.scr");
    const std::string win = window_screen().write(dir, "win.scr");
    ASSERT_EQ(sm_r_form(base.c_str()), 0);
    ScreenRecord* form = scr_current();
    ASSERT_NE(form, nullptr);
    // The screen's name is the whole path it was opened by, not just the file name, so later stack
    // comparisons use the path too.
    EXPECT_STREQ(form->name, base.c_str());
    EXPECT_EQ(form->element_count, 2);
    EXPECT_NE(form->flags & SCR_BASE_FORM, 0u);
    // Both flags belong to the time of opening. One left set after sm_r_form has returned would
    // mean that the opening did not run to its end.
    EXPECT_EQ(form->flags & (SCR_OPENING | SCR_LDB_PENDING), 0u);

    ASSERT_EQ(sm_r_window(win.c_str(), 3, 5), 0);
    ScreenRecord* window = scr_current();
    // The stack is linked both ways, and both links are checked along with the two ends: base is
    // the form and top is the window.
    EXPECT_EQ(window->below, form);
    EXPECT_EQ(form->above, window);
    EXPECT_EQ(scr_window_stack().top, window);
    EXPECT_EQ(scr_window_stack().base, form);
    EXPECT_EQ(window->flags & SCR_BASE_FORM, 0u);
    // Ids are handed out in sequence, one for each screen opened.
    EXPECT_EQ(window->window_id, form->window_id + 1);
    EXPECT_EQ(scr_window_count(), 2);

    // A new form closes everything first.
    const uint32_t last_id = window->window_id;
    ASSERT_EQ(sm_r_form(win.c_str()), 0);
    EXPECT_EQ(stack_names(), (std::vector<std::string>{win}));
    // The id sequence goes on even though the stack was emptied in between: if the form had id 1
    // and the window 2, this form gets 3. An id is therefore not taken over from a screen that has
    // just been closed.
    EXPECT_EQ(scr_current()->window_id, last_id + 1);
}

TEST_F(OpenTest, ScreensFromALibraryMember) {
    TempDir dir;
    const std::string path = dir.file("app.lib");
    // The library format is registered before the first library is created or opened.
    kv_lib8_register();
    KvLibError error{};
    KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
    ASSERT_NE(created, nullptr);
    // The library is created through its KvLibrary pointer and closed again, because the screen
    // calls below work with the integer handle that sm_l_open_write returns.
    kv_lib_close(created);
    const int library = sm_l_open_write(path.c_str());
    ASSERT_GT(library, 0);
    {
        // The built screens are needed only until they are saved. The block ends before anything
        // is opened, so what follows has to come out of the library.
        ost_test::ScreenPtr built = base_screen("orders").build();
        ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, built.get()), library, "orders"), 0);
        built = window_screen("pick").build();
        ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, built.get()), library, "pick"), 0);
    }

    ASSERT_EQ(sm_l_form(library, "orders"), 0);
    EXPECT_STREQ(scr_current()->name, "orders");
    ASSERT_EQ(sm_l_window(library, "pick", 2, 4), 0);
    ASSERT_EQ(sm_l_at_cur(library, "pick"), 0);
    // Names are listed from the base upwards. The same member may be open twice, and the second
    // opening gives a second screen rather than raising the first.
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"orders", "pick", "pick"}));

    EXPECT_EQ(sm_l_window(library, "absent", 1, 1), -2);
    // An unknown library handle gives the same result as a missing member, -2, and neither failure
    // changes the stack, which still holds three screens.
    EXPECT_EQ(sm_l_window(library + 100, "pick", 1, 1), -2);
    EXPECT_EQ(scr_window_count(), 3);

    // The object search finds members by name too.
    ASSERT_EQ(sm_r_window("pick", 0, 0), 0);
    EXPECT_EQ(scr_window_count(), 4);
}

// Runs the same checks on two layouts of format 6: one with an index, and one made of records that
// each carry their object type.
TEST_F(OpenTest, ScreensFromFormat6Libraries) {
    TempDir dir;
    kv_lib8_register();
    kv_lib6_register();
    const std::vector<uint8_t> orders = base_screen("orders").bytes();
    const std::vector<uint8_t> pick = window_screen("pick").bytes();
    const std::string indexed =
        dir.write("indexed.lib", ost_test::lib6_indexed({{"orders", orders}, {"pick", pick}}, false));
    const std::string records = dir.write("records.lib", ost_test::lib6_records({{"orders", orders, OBJ_SCREEN},
                                                                                {"pick", pick, OBJ_SCREEN}}));
    // Nothing is closed between the passes. The second pass starts with sm_l_form, which removes
    // the three screens left by the first, so its stack again holds exactly "orders" and "pick".
    for (const std::string& path : {indexed, records}) {
        SCOPED_TRACE(path);
        const int library = sm_l_open(path.c_str());
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "orders"), 0);
        EXPECT_STREQ(scr_current()->name, "orders");
        ASSERT_EQ(sm_l_window(library, "pick", 2, 4), 0);
        EXPECT_EQ(stack_names(), (std::vector<std::string>{"orders", "pick"}));
        EXPECT_EQ(sm_l_window(library, "absent", 1, 1), -2);
        // The object search finds its members by name too.
        ASSERT_EQ(sm_r_window("pick", 0, 0), 0);
        EXPECT_EQ(scr_window_count(), 3);
        // Closing the library matters for the next pass: the search by name has to find "pick" in
        // the library of that pass, not in the one before it. The screens opened from this library
        // are still on the stack at this point.
        EXPECT_EQ(sm_l_close(library), 0);
    }
}

TEST_F(OpenTest, AScreenOpenedIsSavedToAFileAndAMemberAndReadsBackTheSame) {
    TempDir dir;
    const ScreenBuilder builder = base_screen("orders");
    const std::string original = builder.write(dir, "orders.scr");
    ASSERT_EQ(sm_r_form(original.c_str()), 0);
    // The id stands for the open screen itself, and the same id serves for both saves below, to
    // the file and to the library.
    const ObjectId id = pr_id_assign(0, OBJ_KIND_SCREEN, scr_current());

    const std::string copy = dir.file("copy.scr");
    ASSERT_EQ(sm_save_screen(id, copy.c_str()), 0);
    // Saving has to give back the builder's bytes exactly. Anything that reading drops, or that
    // opening changes in the record and saving then writes out, shows up here.
    EXPECT_EQ(ost_test::read_file(copy), builder.bytes());

    const std::string path = dir.file("app.lib");
    kv_lib8_register();
    KvLibError error{};
    KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
    ASSERT_NE(created, nullptr);
    kv_lib_close(created);
    const int library = sm_l_open_write(path.c_str());
    ASSERT_EQ(sm_l_save_screen(id, library, "orders"), 0);

    ASSERT_EQ(sm_l_window(library, "orders", 1, 1), 0);
    ASSERT_EQ(sm_r_window(copy.c_str(), 2, 2), 0);
    EXPECT_EQ(scr_window_count(), 3);
    // Walks the three screens from the base up: the original file, the library member and the
    // saved copy. Each must have both fields, and one of them must be found by name.
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr; s = s->above) {
        EXPECT_EQ(s->element_count, 2);
        EXPECT_NE(scr_field_by_name("amount", s), nullptr);
    }
}

TEST_F(OpenTest, AMemoryImageOpensAsFormAndWindow) {
    // The image is passed on as a bare address without a length. It is built with an empty name,
    // and the opened screen then has a null name pointer rather than an empty string.
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    EXPECT_EQ(scr_current()->name, nullptr);
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    ASSERT_EQ(sm_d_at_cur(image.data()), 0);
    EXPECT_EQ(scr_window_count(), 3);
    // A null image is refused with -1.
    EXPECT_EQ(sm_d_form(nullptr), -1);
}

TEST_F(OpenTest, MemoryResidentFormsAreFoundBeforeLibrariesAndFiles) {
    TempDir dir;
    const std::string path = dir.file("app.lib");
    kv_lib8_register();
    KvLibError error{};
    KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
    ASSERT_NE(created, nullptr);
    kv_lib_close(created);
    const int library = sm_l_open_write(path.c_str());
    // The library's "orders" has one field and the memory-resident "orders" added later has two,
    // so the element count tells which of the two the search found.
    ost_test::ScreenPtr in_library = window_screen("orders").build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, in_library.get()), library, "orders"), 0);

    ASSERT_EQ(sm_r_form("orders"), 0);
    EXPECT_EQ(scr_current()->element_count, 1);  // the library's

    const Bytes image = base_screen("orders").bytes();
    // Unlike sm_d_form, the memory-resident list is given the image's length. The image stays in
    // scope until after the form has been opened from it.
    ASSERT_EQ(memform_add("orders", image.data(), static_cast<long>(image.size())), 0);
    ASSERT_EQ(sm_r_form("orders"), 0);
    EXPECT_EQ(scr_current()->element_count, 2);  // the memory-resident one
    EXPECT_STREQ(scr_current()->name, "orders");
}

// ---- Results of failed opens -------------------------------------------------------------------

TEST_F(OpenTest, AMissingScreenIsReportedWithItsName) {
    // The message goes to the error output, which is captured so that its text can be checked.
    // Both opens run under one capture, so the check passes if either of them names the screen.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_r_window("no_such_screen_xyz", 1, 1), -2);
    EXPECT_EQ(sm_r_form("no_such_screen_xyz"), -2);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("(no_such_screen_xyz)"), std::string::npos) << shown;
    EXPECT_EQ(scr_current(), nullptr);
    // The name of the screen being opened must not outlast the failed open, or it would still be
    // set when nothing is being opened.
    EXPECT_EQ(scr_opening_name(), nullptr);
}

// Each case changes only the header of a good screen, or uses bytes that are no object file at
// all. The result codes differ by kind of failure, and except for the version question nothing may
// be written to the error output.
TEST_F(OpenTest, HeaderFailuresGiveTheirCodesWithoutMessageOrScreen) {
    const Bytes good = base_screen().bytes();
    struct Case {
        const char* what;
        Bytes image;
        int want;
    };
    // 64 equal bytes, enough that the image is refused for what it contains and not for being
    // empty.
    Bytes garbage(64, 0x5a);
    // The major version is the high byte of the version number: 1874 is 0x0752 and 0x07FF is the
    // highest number that still has major version 7, while 0x0800 is the first with 8. The last
    // two cases therefore test both sides of that boundary.
    const Case cases[] = {
        {"not an object file", garbage, -1},
        {"a message file", open_test::with_header(good, 1874, 5), -1},
        {"a report without the report writer", open_test::with_header(good, 1874, 13), -1},
        {"a KW file", open_test::with_header(good, 1874, 0, 0, true), -6},
        {"sub-kind 2", open_test::with_header(good, 1874, 0, 2), -6},
        // The question goes to the error output here, answered with its
        // default, Cancel.
        {"major version 8, answered no", open_test::with_header(good, 0x0800, 0), -1},
        {"major version 7", open_test::with_header(good, 0x07FF, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case opens a form and the others must leave none, so each case has to start
        // from an empty stack for the checks on scr_current to mean anything.
        open_test::close_everything();
        const Bytes image = open_test::padded(c.image);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sm_d_form(image.data()), c.want);
        const std::string shown = testing::internal::GetCapturedStderr();
        if (c.want != 0) {
            // Whether a question is expected is taken from the start of the case's description.
            // Rewording that description would silently change what is checked, so keep its first
            // words and this text the same.
            const bool asked = std::string(c.what).rfind("major version 8", 0) == 0;
            EXPECT_EQ(shown.find("->Cancel") != std::string::npos, asked) << shown;
            if (!asked) {
                EXPECT_EQ(shown, "");
            }
            EXPECT_EQ(scr_current(), nullptr);
        } else {
            EXPECT_NE(scr_current(), nullptr);
        }
    }
}

namespace {

// The screen file with the first field entry's length made larger than its record.
Bytes damaged_fields(const Bytes& good) {
    // Overwrites the first two data bytes of the fields record, just past the record's own header.
    // Read in either byte order, 0xFF 0xF0 gives a length above 60000, far more than the record
    // holds. The record headers stay intact, so the reader gets as far as the fields and fails
    // only after the screen has been opened.
    Bytes bad = good;
    for (const RecordSpan& r : ost_test::record_spans(bad)) {
        if (r.type == SCR_REC_FIELDS) {
            bad[r.offset + r.header] = 0xFF;
            bad[r.offset + r.header + 1] = 0xF0;
        }
    }
    return bad;
}

}  // namespace

TEST_F(OpenTest, AWindowThatFailsAfterItWasOpenedIsClosedAgain) {
    TempDir dir;
    ASSERT_EQ(sm_r_form(base_screen().write(dir, "base.scr").c_str()), 0);
    ScreenRecord* form = scr_current();
    const Bytes bad = damaged_fields(window_screen().bytes());
    ASSERT_EQ(memform_add("bad", bad.data(), static_cast<long>(bad.size())), 0);
    // The recorder is created after the form is open, so its list holds only what the failing
    // window causes.
    ControlRecorder recorder;
    testing::internal::CaptureStderr();
    // The damaged window gives -3 and is taken off the stack again, with the form below it current
    // and nothing above it. The same damage in a form gives -1, as the next test shows.
    EXPECT_EQ(sm_r_window("bad", 2, 2), -3);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("(bad)"), std::string::npos) << shown;
    EXPECT_EQ(scr_current(), form);
    EXPECT_EQ(form->above, nullptr);
    EXPECT_EQ(scr_window_count(), 1);
    // It was never told to the presentation layer as opened, only as closed.
    EXPECT_EQ(recorder.operations({XI_FORM_OPENED, XI_FORM_CLOSED}), (std::vector<int>{XI_FORM_CLOSED}));
}

TEST_F(OpenTest, AFormThatFailsAfterItWasOpenedStaysOpen) {
    const Bytes bad = damaged_fields(window_screen().bytes());
    ASSERT_EQ(memform_add("bad", bad.data(), static_cast<long>(bad.size())), 0);
    testing::internal::CaptureStderr();
    // With a form there is no earlier screen to go back to: the call reports -1, but the damaged
    // form remains as the only screen on the stack.
    EXPECT_EQ(sm_r_form("bad"), -1);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_EQ(scr_window_count(), 1);
}

// Checks the table from open results to messages and returned codes. Most codes are returned
// unchanged; -6 is the exception, since it shows the same message as -5 and is also turned into
// -5.
TEST_F(OpenTest, OpenErrorsMapToTheirMessages) {
    struct Case {
        int code;
        int message;
        int result;
    };
    const Case cases[] = {
        {-1, SM_FRMDATA, -1}, {-2, SM_NOFORM, -2}, {-4, SM_FRMERR, -4},
        {-7, SM_FILVER, -7}, {-6, SM_MALLOC, -5},  {-5, SM_MALLOC, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        testing::internal::CaptureStderr();
        EXPECT_EQ(scr_open_error(c.code), c.result);
        const std::string shown = testing::internal::GetCapturedStderr();
        // The expected text is fetched by message number, so the test does not depend on the
        // wording of the messages.
        EXPECT_NE(shown.find(sm_msg_get(c.message)), std::string::npos) << shown;
    }
}

// Opens a good screen cut off at each length and then with single bytes changed. Nothing here can
// see a stray read by itself; it shows as a crash or through a memory checker. What the test does
// check is that each open gives a known result and leaves the stack as it was.
TEST_F(OpenTest, DamagedScreensNeverReadOutOfBounds) {
    // The title, the second box and the table view add further kinds of records, so that the
    // damage reaches more of the reader than a plain form would.
    const Bytes good = base_screen("base", {{36, "Title"}}).box(3, 3, 5, 20).table_view("tv", {1, 2}).bytes();
    const Bytes form = open_test::padded(window_screen("").bytes());
    ASSERT_EQ(sm_d_form(form.data()), 0);
    ScreenRecord* base = scr_current();
    int opened = 0;
    int refused = 0;
    auto open_image = [&](const Bytes& image) {
        // The list is emptied first, so that the name "damaged" can only mean the image of this
        // call and not an earlier one.
        memform_clear();
        ASSERT_EQ(memform_add("damaged", image.data(), static_cast<long>(image.size())), 0);
        const int result = sm_r_window("damaged", 1, 1);
        // Counts successes and refusals apart; the totals are checked at the end.
        ++(result == 0 ? opened : refused);
        EXPECT_TRUE(result == 0 || result == -1 || result == -2 || result == -3 || result == -5 || result == -6)
            << result;
        if (result == 0) {
            EXPECT_EQ(sm_close_window(), 0);
        }
        // Opened and closed or refused, the result must be the same: only the base form is left. A
        // window left behind would otherwise affect all the images after it.
        ASSERT_EQ(scr_current(), base);
        ASSERT_EQ(scr_window_count(), 1);
    };
    testing::internal::CaptureStderr();
    // Covers each proper prefix, starting with an empty image. For a screen of 100 bytes that is
    // 100 images, and the byte changes below add 88 positions with 4 values each, 352 more.
    for (size_t length = 0; length < good.size(); ++length) {
        open_image(Bytes(good.begin(), good.begin() + static_cast<long>(length)));
    }
    // The first 12 bytes are left alone, so the changes fall on what comes after them.
    for (size_t at = 12; at < good.size(); ++at) {
        for (uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
            // A fresh copy each time, so that an image differs from the good one in one byte at
            // most.
            Bytes bad = good;
            bad[at] = value;
            open_image(bad);
        }
    }
    testing::internal::GetCapturedStderr();
    // Guards against a test that checks nothing: if all images were refused, or all accepted, one
    // side of the reader would not have been exercised.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// ---- Order of the steps -------------------------------------------------------------------------

TEST_F(OpenTest, OpeningAndClosingRunTheirStepsInOrder) {
    TempDir dir;
    const std::string base = base_screen("base", kFunctions).write(dir, "base");
    const std::string win = window_screen("win", kFunctions).write(dir, "win");
    // With this option on, a screen that gets covered is exited, and it is entered again when the
    // window above it closes.
    opt_set_direct(EXPHIDE_OPTION, 1);
    ControlRecorder recorder;
    install_logging_hooks(recorder);

    ASSERT_EQ(sm_r_form(base.c_str()), 0);
    // The control call comes first, with the form already counted on the stack. Then come the
    // change call, the default function, the screen's own entry function and, last, the ldb.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{
                                  "control 768 0 " + base + " on 1",
                                  "change 5 128 " + base,
                                  "default function " + base + " 128",
                                  "entry function " + base + " 128",
                                  "ldb get 1",
                              }));
    g_log.clear();
    ASSERT_EQ(sm_r_window(win.c_str(), 2, 2), 0);
    // The form below is left completely before the window exists. Its modes carry an extra 256:
    // 272 is the closing mode 16 plus 256, and the field exit's 261 is 5 plus 256. On exit the
    // screen's own function runs before the default one, the reverse of the order on entry.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{
                                  "field exit 261",
                                  "ldb store",
                                  "change 5 272 " + base,
                                  "exit function " + base + " 272",
                                  "default function " + base + " 272",
                                  "control 768 0 " + win + " on 2",
                                  "change 5 128 " + win,
                                  "default function " + win + " 128",
                                  "entry function " + win + " 128",
                                  "ldb get 1",
                              }));
    g_log.clear();
    ASSERT_EQ(sm_close_window(), 0);
    // When a window really closes, the change call follows the exit functions, whereas for a
    // covered screen it comes before them. The window is still counted when its closing is
    // announced, hence "on 2". The form is then entered again with 384, the entry mode 128 plus
    // 256, and the ldb is read with 0 instead of 1.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{
                                  "field exit 5",
                                  "ldb store",
                                  "exit function " + win + " 16",
                                  "default function " + win + " 16",
                                  "change 5 16 " + win,
                                  "control 769 0 " + win + " on 2",
                                  "change 5 384 " + base,
                                  "change 5 384 " + base,
                                  "default function " + base + " 384",
                                  "entry function " + base + " 384",
                                  "ldb get 0",
                              }));
    EXPECT_NE(scr_current()->flags & SCR_FROM_FILE, 0u);
    g_log.clear();
    ASSERT_EQ(sm_close_window(), 0);
    // With no screen below there is nothing to enter again, so the list ends with the control
    // call.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{
                                  "field exit 5",
                                  "ldb store",
                                  "exit function " + base + " 16",
                                  "default function " + base + " 16",
                                  "change 5 16 " + base,
                                  "control 769 0 " + base + " on 1",
                              }));
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(scr_window_stack().base, nullptr);
    EXPECT_EQ(scr_window_stack().top, nullptr);
}

// The counterpart of the test above with the option off: covering the form neither exits it nor
// enters it again afterwards, and it keeps its entered flag throughout.
TEST_F(OpenTest, WithoutExpHideTheScreenBelowKeepsItsEntry) {
    TempDir dir;
    const std::string base = base_screen("base", kFunctions).write(dir, "base");
    const std::string win = window_screen("win").write(dir, "win");
    opt_set_direct(EXPHIDE_OPTION, 0);
    ControlRecorder recorder;
    install_logging_hooks(recorder);
    ASSERT_EQ(sm_r_form(base.c_str()), 0);
    ASSERT_EQ(sm_r_window(win.c_str(), 1, 1), 0);
    ASSERT_EQ(sm_close_window(), 0);
    // Searches for text that must not occur instead of comparing the whole list, so the other
    // steps may change without breaking this test.
    for (const std::string& event : g_log.events()) {
        EXPECT_EQ(event.find("exit function " + base), std::string::npos) << event;
        EXPECT_EQ(event.find("entry function " + base + " 384"), std::string::npos) << event;
    }
    EXPECT_NE(scr_current()->flags & SCR_ENTERED, 0u);
}

TEST_F(OpenTest, InternalOpensRunNoEntryOrExitProcessing) {
    TempDir dir;
    const std::string base = base_screen("base").write(dir, "base");
    const std::string win = window_screen("win", kFunctions).write(dir, "win");
    ControlRecorder recorder;
    install_logging_hooks(recorder);
    ASSERT_EQ(sm_r_form(base.c_str()), 0);
    g_log.clear();
    // The window has entry and exit functions, so their absence from the log comes from this
    // setting. The flag checked below shows that the setting is also recorded in the screen
    // itself.
    scr_open_internal_set(1);
    ASSERT_EQ(sm_r_window(win.c_str(), 1, 1), 0);
    EXPECT_NE(scr_current()->flags & SCR_NO_ENTRY_EXIT, 0u);
    ASSERT_EQ(sm_close_window(), 0);
    // The setting is not tied to one screen, so it has to be switched off by hand or later opens
    // would be internal as well.
    scr_open_internal_set(0);
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{
                                  "control 768 0 " + win + " on 2",
                                  "control 769 0 " + win + " on 2",
                              }));
}

namespace {
int g_released = 0;
// A screen hook that counts and frees the control strings it is asked to release.
int releasing_screen_hook(int operation, void* data) {
    if (operation == SCREEN_HOOK_RELEASE) {
        auto* screen = static_cast<ScreenRecord*>(data);
        ++g_released;
        exec_ctrl_free(screen->control_strings);
        // The strings are gone at this point, so the pointer must be null by the time the rest of
        // the screen is freed; otherwise they would be freed a second time.
        screen->control_strings = nullptr;
    }
    return 0;
}
}  // namespace

// A closed screen's key bindings are freed once: by the screen hook when there
// is one, else with the screen (the leak checker sees a miss, ASan a second free).
TEST_F(OpenTest, ClosingAScreenFreesItsControlStrings) {
    TempDir dir;
    const std::string base = base_screen("base").write(dir, "base");
    // Setting a hook returns the one it replaces. It is kept here and put back at the end, so that
    // this test does not change the hook for the ones that follow.
    const ScrAnyHook previous = scr_record_hook_set(nullptr, 1);
    for (const bool with_hook : {false, true}) {
        SCOPED_TRACE(with_hook ? "with a screen hook" : "without a screen hook");
        g_released = 0;
        // The setter takes a general function type, so the hook is cast to it.
        scr_record_hook_set(with_hook ? reinterpret_cast<ScrAnyHook>(releasing_screen_hook) : nullptr, 1);
        ASSERT_EQ(sm_r_form(base.c_str()), 0);
        ASSERT_EQ(exec_ctrl_put_screen(scr_current(), PF3, "^done"), 0);
        ASSERT_EQ(exec_ctrl_put_screen(scr_current(), PF4, "^more"), 0);
        ASSERT_EQ(sm_close_window(), 0);
        EXPECT_EQ(scr_current(), nullptr);
        // Two key bindings are added but the hook counts one release, because it is asked once for
        // the whole screen and not for each binding.
        EXPECT_EQ(g_released, with_hook ? 1 : 0);
    }
    scr_record_hook_set(previous, 1);
}

namespace {
int g_refusals = 0;
// The count goes down only for the mode of leaving a screen, as the other modes fail the first
// test. With g_refusals at 1, the first such call sees 1, refuses and leaves 0; the next sees 0
// and lets the exit through. The count then drops below zero, so set it anew before each use.
int refusing_field_exit(int mode) { return mode == INP_LEAVE_SCREEN && g_refusals-- > 0 ? 1 : 0; }
}  // namespace

TEST_F(OpenTest, ARefusedExitLeavesTheWindowOpen) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    scr_window_hooks().field_exit_to = refusing_field_exit;
    g_refusals = 1;
    // A refused exit gives -1 and leaves both screens in place. The second try succeeds because
    // the one refusal has been used up.
    EXPECT_EQ(sm_close_window(), -1);
    EXPECT_EQ(scr_window_count(), 2);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(scr_window_count(), 1);
    // A new form is not opened over a stack that refuses to close.
    g_refusals = 1;
    // The form is not opened because the old one would not close, and the result is -5, not the -1
    // that sm_close_window gives for the same refusal.
    EXPECT_EQ(sm_d_form(image.data()), -5);
    EXPECT_EQ(scr_window_count(), 1);
}

// ---- Closing the base form and submenus -----------------------------------------------------------

TEST_F(OpenTest, TheBaseFormClosesOnlyWhenAllowed) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // With the option off, closing the only screen is refused and the form stays.
    opt_set_direct(CLOSELAST_OPT, 0);
    EXPECT_EQ(sm_close_window(), -1);
    EXPECT_EQ(scr_window_count(), 1);
    opt_set_direct(CLOSELAST_OPT, 1);
    {
        // Even with the option on, the presentation layer is asked and can refuse; an answer of 1
        // keeps the form. The block removes the recorder and its answer before the next close,
        // which is then allowed.
        ControlRecorder recorder;
        recorder.answer(XI_CLOSE_LAST, 1);
        EXPECT_EQ(sm_close_window(), -1);
        EXPECT_EQ(scr_window_count(), 1);
    }
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(scr_current(), nullptr);
    // sm_close_screen closes the base form regardless.
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // Turned off again on purpose: sm_close_window would now refuse, but sm_close_screen does not
    // heed the option.
    opt_set_direct(CLOSELAST_OPT, 0);
    EXPECT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(scr_current(), nullptr);
}

namespace {
// Lets a test switch the menu hook's answer without installing another function.
bool g_char_menu = false;
bool char_menu_active() { return g_char_menu; }
}  // namespace

TEST_F(OpenTest, SubmenusAreCountedAndClosedFirst) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    WindowStack& ws = scr_window_stack();
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sm_d_window(image.data(), 2, 2), 0);
        // Ordinary windows are turned into submenus by hand. The flag on the windows and the count
        // in the stack have to agree, so two are flagged and the count is set to 2.
        scr_current()->flags |= SCR_SUBMENU;
    }
    ws.submenu_count = 2;
    // Closing the window under the submenus closes both submenus first.
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(ws.submenu_count, 0);
    // The stack held the form, a window and two submenus. One call removes the upper three.
    EXPECT_EQ(scr_window_count(), 1);

    // Opening a window resets the count unless a character-mode menu is active.
    ws.submenu_count = 3;
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    // The 3 was set without any flagged window, so the change to 0 comes from the opening itself
    // and not from closing submenus.
    EXPECT_EQ(ws.submenu_count, 0);
    scr_window_hooks().char_menu_active = char_menu_active;
    g_char_menu = true;
    ws.submenu_count = 3;
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    EXPECT_EQ(ws.submenu_count, 3);
    g_char_menu = false;
    // Put back to zero, as no submenu stands behind the 3 and a later close would otherwise start
    // from a wrong count.
    ws.submenu_count = 0;
}

TEST_F(OpenTest, ClosingASubmenuCountsOneLess) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(sm_d_window(image.data(), 2, 2), 0);
        scr_current()->flags |= SCR_SUBMENU;
    }
    scr_window_stack().submenu_count = 2;
    EXPECT_EQ(sm_close_screen(), 0);  // closes both submenus, then the base form
    EXPECT_EQ(scr_window_stack().submenu_count, 0);
    EXPECT_EQ(scr_current(), nullptr);

    ASSERT_EQ(sm_d_form(image.data()), 0);
    ASSERT_EQ(sm_d_window(image.data(), 2, 2), 0);
    scr_current()->flags |= SCR_SUBMENU;
    ASSERT_EQ(sm_d_window(image.data(), 3, 3), 0);
    scr_current()->flags |= SCR_SUBMENU;
    scr_window_stack().submenu_count = 2;
    // Closes the top window alone. Of two submenus one remains, and the count follows from 2 to 1.
    EXPECT_EQ(scr_close_top_window(1), 0);
    EXPECT_EQ(scr_window_stack().submenu_count, 1);
}

// ---- Placement ---------------------------------------------------------------------------------

namespace {
std::vector<std::vector<int>> g_viewports;
// Keeps the six arguments in the order they arrive, so that a whole viewport can be compared as
// one list.
void record_viewport(int line, int column, int lines, int columns, int first_line, int first_column) {
    g_viewports.push_back({line, column, lines, columns, first_line, first_column});
}
// A fixed display size makes the centred positions below predictable, whatever terminal the tests
// run on.
bool display_25_by_80(int* lines, int* columns) {
    *lines = 25;
    *columns = 80;
    return true;
}
}  // namespace

TEST_F(OpenTest, ADialogAtTheOriginIsCentredAndPendingViewportsComeFirst) {
    scr_window_hooks().viewport = record_viewport;
    scr_window_hooks().display_size = display_25_by_80;
    g_viewports.clear();
    const Bytes form = open_test::padded(base_screen("").bytes());
    // The dialog flag is what the test turns on: at the origin, this 10 by 40 screen gets centred,
    // while the plain form opened there stays at 0, 0.
    const Bytes dialog = open_test::padded(ScreenBuilder("", 10, 40).flags(SCR_DIALOG).field("", 1, 1, 4).bytes());
    ASSERT_EQ(sm_d_form(form.data()), 0);
    ASSERT_EQ(sm_d_window(dialog.data(), 0, 0), 0);
    ASSERT_EQ(sm_d_window(dialog.data(), 3, 4), 0);
    ASSERT_EQ(sm_d_window(form.data(), 0, 0), 0);
    // Waits for the next open and then takes the place of both the centring and the screen's own
    // size.
    scr_open_opts_set_viewport(1, 2, 3, 4, 5, 6);
    ASSERT_EQ(sm_d_window(dialog.data(), 0, 0), 0);
    // The second entry is the centred dialog: (25 - 10) / 2 is 7 with the half cut off, and (80 -
    // 40) / 2 is 20. The third was opened at 3, 4 and stays there, and the last is the pending
    // viewport unchanged.
    EXPECT_EQ(g_viewports, (std::vector<std::vector<int>>{
                               {0, 0, 20, 70, 0, 0},
                               {7, 20, 10, 40, 0, 0},
                               {3, 4, 10, 40, 0, 0},
                               {0, 0, 20, 70, 0, 0},
                               {1, 2, 3, 4, 5, 6},
                           }));
    // A form opened at a place gets that place as its viewport.
    g_viewports.clear();
    ASSERT_EQ(sm_d_window(form.data(), -1, -1), 0);
    open_test::close_everything();
    // The hook is set again after everything has been closed, so that the open that follows is
    // recorded.
    scr_window_hooks().viewport = record_viewport;
    ASSERT_EQ(sm_d_window(form.data(), 2, 3), 0);
    // Opened on an empty stack, the window becomes the base form. Only its place is passed on; the
    // remaining four numbers are 0, not the 20 by 70 given for windows.
    EXPECT_EQ(g_viewports.back(), (std::vector<int>{2, 3, 0, 0, 0, 0}));
    EXPECT_NE(scr_current()->flags & SCR_BASE_FORM, 0u);
}

TEST_F(OpenTest, SiblingOptionIsConsumedByTheNextWindow) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // The option applies to one open only: the first window gets the sibling flag and the second,
    // opened the same way, does not.
    sm_setsibling();
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    EXPECT_NE(scr_current()->flags & SCR_SIBLING, 0u);
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    EXPECT_EQ(scr_current()->flags & SCR_SIBLING, 0u);
}

TEST_F(OpenTest, PositionAtTheCursor) {
    const Bytes image = open_test::padded(
        ScreenBuilder("", 10, 60).field("item", 4, 10, 6).input(INPUT_MENU).field("plain", 6, 3, 5).bytes());
    // Starting from -1 shows that both outputs are written even when no screen is open, in which
    // case the position is 0, 0.
    int line = -1;
    int column = -1;
    scr_position_at_cursor(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ScreenRecord* s = scr_current();
    s->cursor_line = 6;
    s->cursor_column = 3;
    scr_position_at_cursor(&line, &column);
    EXPECT_EQ(line, 7);
    EXPECT_EQ(column, 3);
    s->current_element = s->elements[0];
    scr_position_at_cursor(&line, &column);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(column, 10);
    scr_window_stack().submenu_count = 1;
    scr_position_at_cursor(&line, &column);
    // With a submenu open, the position moves beside the field: one line above it, 4 - 1 = 3, and
    // just past its end, column 10 plus length 6 = 16.
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 16);
    scr_window_stack().submenu_count = 0;
    s->current_element = nullptr;
}

TEST_F(OpenTest, WindowTitles) {
    const Bytes image = open_test::padded(base_screen("", {{36, "Orders"}}).bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    char title[256];
    // Attribute 36 holds the title. In edit mode the same screen gives an empty title, although
    // the attribute is still there.
    EXPECT_STREQ(scr_window_title(scr_current(), title), "Orders");
    scr_current()->flags |= SCR_EDIT_MODE;
    EXPECT_STREQ(scr_window_title(scr_current(), title), "");
    scr_current()->flags &= ~SCR_EDIT_MODE;
}

TEST_F(OpenTest, PendingOptionsAreSavedRestoredAndClearedByEveryRead) {
    scr_open_opts_set_flag2();
    scr_open_opts_set_no_finish();
    // Takes a copy of the pending options, so clearing the flag afterwards does not touch what was
    // saved; restoring brings the 1 back.
    WindowOpenOptions* saved = scr_open_opts_save();
    ASSERT_NE(saved, nullptr);
    scr_open_opts_clear_flag2();
    EXPECT_EQ(scr_open_opts_flag2(), 0);
    scr_open_opts_restore(saved);
    EXPECT_EQ(scr_open_opts_flag2(), 1);
    scr_open_opts_clear_no_finish();

    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // Reading a screen uses the options up, so they cannot carry over to the next open.
    EXPECT_EQ(scr_open_opts_flag2(), 0);
}

TEST_F(OpenTest, PathsOfScreenFiles) {
    TempDir dir;
    const std::string path = base_screen().write(dir, "orders.scr");
    const char* found = sm_fi_path(path.c_str());
    ASSERT_NE(found, nullptr);
    // An existing file's path comes back unchanged. For a missing file both calls give null, and
    // the file that sm_fi_open returns is the caller's to close.
    EXPECT_EQ(std::string(found), path);
    FILE* file = sm_fi_open(path.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(sm_fi_path(dir.file("absent.scr").c_str()), nullptr);
    EXPECT_EQ(sm_fi_open(dir.file("absent.scr").c_str()), nullptr);
}

TEST_F(OpenTest, CurrentDirectoryIsStrippedFromNames) {
    char* cwd = sys_getcwd_alloc();
    ASSERT_NE(cwd, nullptr);
    struct Case {
        std::string name;
        int result;
        std::string after;
    };
    // Copied before the buffer is freed on the next line, since the cases below still need the
    // directory.
    const std::string here(cwd);
    sm_ffree(cwd);
    // Both kinds of slash count as the separator after the directory. In directory /work,
    // "/work/orders.scr" becomes "orders.scr" with result 1; a name from elsewhere, or one without
    // a directory, stays as it is with result 0.
    const Case cases[] = {
        {here + "/orders.scr", 1, "orders.scr"},
        {here + "\\orders.scr", 1, "orders.scr"},
        {"/elsewhere/orders.scr", 0, "/elsewhere/orders.scr"},
        {"orders.scr", 0, "orders.scr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is shortened in place, so it needs a writable copy with its own terminator.
        std::vector<char> name(c.name.begin(), c.name.end());
        name.push_back('\0');
        EXPECT_EQ(fname_strip_cwd(name.data()), c.result);
        EXPECT_EQ(std::string(name.data()), c.after);
    }
}

// ---- Entry details ------------------------------------------------------------------------------

namespace {
int g_veto = 0;
// Logs as log_change does, but answers the veto request with g_veto, so one hook serves both the
// allowed and the vetoed run.
int veto_change(int request, long mode, long, long, void* name) {
    g_log.add("change " + std::to_string(request) + " " + std::to_string(mode) + " " + static_cast<const char*>(name));
    return request == TM_REQ_ZEL_VETO ? g_veto : 0;
}
void log_zel_module(ScreenRecord* screen, const uint8_t* item) {
    // The text starts two bytes into the item. A null item means that the module is to be
    // released.
    g_log.add(item != nullptr ? "module " + std::string(reinterpret_cast<const char*>(item) + 2) : "module released");
    // After the release the screen must no longer point to the module.
    if (item == nullptr) screen->zel_module = nullptr;
}
void log_debugger(int event, int detail, const void*) {
    g_log.add("debugger " + std::to_string(event) + " " + std::to_string(detail));
}
}  // namespace

TEST_F(OpenTest, TheScreensZelModuleRunsOnEntryUnlessVetoed) {
    const Bytes image = open_test::padded(base_screen("", {{40, "proc x"}}).bytes());
    ScrWindowHooks& h = scr_window_hooks();
    tm_request_hook = veto_change;
    h.zel_module = log_zel_module;
    h.debugger = log_debugger;
    g_log.clear();
    g_veto = 0;
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // The veto question, request 12, comes before the module runs, and the module runs before the
    // change call that announces the entry.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"debugger 1 0", "change 12 0 ", "module proc x",
                                                        "change 5 128 "}));
    // The module is released with the screen.
    scr_current()->zel_module = reinterpret_cast<ZelModuleScope*>(&g_veto);
    g_log.clear();
    ASSERT_EQ(sm_close_screen(), 0);
    // On closing, the module goes after the exit's change call, so it is still there while the
    // exit is processed. The debugger is told first and last.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"debugger 1 1", "change 5 16 ", "module released",
                                                        "debugger 1 3"}));

    g_veto = 1;
    g_log.clear();
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // A veto drops only the module step; the remaining events are the same and the form still
    // opens.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"debugger 1 0", "change 12 0 ", "change 5 128 "}));
}

TEST_F(OpenTest, FlagTwoMarksTheEntryOfTheNextScreen) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    tm_request_hook = log_change;
    g_log.clear();
    scr_open_opts_set_flag2();
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ASSERT_EQ(sm_d_form(image.data()), 0);
    // 2176 is the entry mode 128 plus 2048, the mark that the flag adds. The second form closes
    // the first, hence the 16, and is then entered with a plain 128 because the flag was used up.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"change 5 2176 ", "change 5 16 ", "change 5 128 "}));
}

namespace {
int log_tab_card(ElementRecord*) {
    g_log.add("tab card");
    return 0;
}
int log_group(int reason) {
    g_log.add("group " + std::to_string(reason));
    return 0;
}
int log_field_entry(int reason) {
    g_log.add("field entry " + std::to_string(reason));
    return 0;
}
// Logs like log_group but answers 1, which means stop.
int refusing_group(int reason) {
    g_log.add("group " + std::to_string(reason));
    return 1;
}
}  // namespace

TEST_F(OpenTest, TheCurrentFieldBelowIsEnteredAgainWhenTheWindowAboveCloses) {
    const Bytes image = open_test::padded(base_screen("").bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ScreenRecord* base = scr_current();
    // The last field, "amount", is made current directly, without running field entry. The hooks
    // are installed only after the window is open, so the log shows just what closing it causes.
    base->current_element = base->elements[1];
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    ScrWindowHooks& h = scr_window_hooks();
    h.tab_card_expose = log_tab_card;
    h.group_entry = log_group;
    h.field_entry = log_field_entry;
    g_log.clear();
    ASSERT_EQ(sm_close_window(), 0);
    // The reason is 261, 5 plus 256, the same extra 256 that marks covering and uncovering
    // elsewhere in these tests.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"tab card", "group 261", "field entry 261"}));

    // A refusing step stops the ones after it.
    ASSERT_EQ(sm_d_window(image.data(), 1, 1), 0);
    h.group_entry = refusing_group;
    g_log.clear();
    // The refusal keeps the field from being entered, but the window has closed all the same and
    // the result is still 0.
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"tab card", "group 261"}));
    base->current_element = nullptr;
}

namespace {
// What counts is that a hook is present; it does nothing itself.
int service_hook(int, void*) { return 0; }
}  // namespace

TEST_F(OpenTest, ServiceScreensOpenOnlyWithAMiddleware) {
    const Bytes image = open_test::with_header(base_screen("").bytes(), 1874, 18);
    ASSERT_EQ(memform_add("svc", image.data(), static_cast<long>(image.size())), 0);
    // Found, but the reader takes service definitions only with a middleware.
    EXPECT_EQ(scr_service_open("svc", 1), -1);
    EXPECT_EQ(scr_current(), nullptr);
    scr_window_hooks().service = service_hook;
    // The same call now succeeds. A second argument of 1 opens the screen as the base form, and 0
    // puts it over the form as a window, giving a count of 2.
    EXPECT_EQ(scr_service_open("svc", 1), 0);
    EXPECT_NE(scr_current()->flags & SCR_BASE_FORM, 0u);
    EXPECT_EQ(scr_service_open("svc", 0), 0);
    EXPECT_EQ(scr_window_count(), 2);
    // Removed again so that service screens are not accepted beyond this test.
    scr_window_hooks().service = nullptr;
}
