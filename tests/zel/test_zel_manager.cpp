// The module manager: loading modules from source files, compiled files and
// library members, includes, the loaded and public lists, the procedure
// search, call names, frames and the error reports of loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/test_lib_support.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_msgs.h"
#include "sm_zel.h"
#include "support/tempdir.h"
#include "test_zel_support.h"

using namespace zel_test;
using ost_test::TempDir;

namespace {

// Fixture for the module manager tests. A test writes Zel source or compiled files through the
// helpers, loads them by path or name, and then looks at the lists, the call setup and the frames
// in zel_mm(), which is state shared by the whole process. Because of that, a test that pushes a
// frame has to pop it again, and a test that sets a message text has to see it cleared.
class ZelManager : public ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        kv_lib8_register();
    }
    // Undoes what a test left open before the base class takes its own state down. The library
    // test relies on this, as it never closes the library it opens with sm_l_open. Passing null to
    // sm_msg_set takes a message's text away again, so a text set here does not reach the next
    // test.
    void TearDown() override {
        sm_l_close_all();
        for (int number : messages_set) sm_msg_set(number, nullptr);
        ZelTest::TearDown();
    }

    // A source file in the test directory; its path.
    std::string source(const std::string& name, const std::string& text) { return dir.write(name, text); }
    // A compiled module file made from a source text; its path.
    std::string compiled(const std::string& name, const std::string& text, bool debug_record = false) {
        // The compile result is checked with EXPECT and not ASSERT, because gtest's ASSERT macros
        // return without a value and cannot be used in a function that returns a string. After a
        // failed compile the helper therefore still writes a file.
        Compiled c;
        compile(text, &c);
        EXPECT_EQ(c.result, 0);
        ObjWriter w;
        w.header(kZelVersion, kZelKind);
        module_records(w, c.procedures);
        // The extra record goes after the procedures and before the end record.
        // IncludesSpliceStatementsAndProcedures asks for it; a file made without it loads with
        // debug_kind ZEL_DEBUG_KIND_NORMAL.
        if (debug_record) w.record(30, 0, 0);
        w.end();
        return w.write(dir, name);
    }
    // Sets a message text and remembers its number for TearDown. A test that calls sm_msg_set
    // directly has to clear the text itself.
    void message(int number, const char* text) {
        sm_msg_set(number, text);
        messages_set.push_back(number);
    }
    // Looks in the loaded list and not in the public one. A missing module gives "(none)" instead
    // of a null pointer, so a failed lookup appears as a readable difference in the comparison.
    static std::string loaded(const std::string& name) {
        ZelModule* m = zel_module_by_name(zel_mm().loaded, name.c_str());
        return m == nullptr ? "(none)" : describe(m->body.procedures);
    }

    // gtest builds a new fixture object for each test, so a test starts with its own directory
    // object.
    TempDir dir;
    // Numbers given to message(). A number entered twice does no harm, since it is just cleared
    // twice.
    std::vector<int> messages_set;
};

// Covers the forms the loaders must agree on: statements before the first proc, a plain and two
// typed procedures, a header with a blank before its parameters, one with no parameters, and a
// loop with a block.
const char kModuleSource[] =
    "vars n\n"
    "n = 1\n"
    "proc twice(a)\n"
    "  return a * 2\n"
    "double proc half (a)\n"
    "  return a / 2\n"
    "string proc loop\n"
    "  for i = 1 while i < 3\n"
    "  {\n"
    "    msg d_msg :i\n"
    "  }\n";

TEST_F(ZelManager, SourceFileAndCompiledFileLoadTheSame) {
    const std::string src = source("calc_src", kModuleSource);
    const std::string bin = compiled("calc_bin.zel", kModuleSource);
    ASSERT_EQ(sm_zelload(src.c_str()), 0);
    ASSERT_EQ(sm_zelload(bin.c_str()), 0);
    // Both loaded modules are compared with a direct compile of the same text, so an error common
    // to the two loaders would still be noticed.
    Compiled expected;
    compile(kModuleSource, &expected);
    EXPECT_EQ(loaded(src), describe(expected.procedures));
    EXPECT_EQ(loaded(bin), describe(expected.procedures));
    EXPECT_EQ(zel_module_by_name(zel_mm().loaded, bin.c_str())->debug_kind, ZEL_DEBUG_KIND_NORMAL);
}

TEST_F(ZelManager, CompiledModuleIsFoundWithItsExtensionAndBeforeTheSource) {
    // "calc" is a source file and "calc.zel" a compiled module of another
    // text: the compiled module wins.
    source("calc", "x = 1");
    compiled("calc.zel", "y = 2");
    // The name is given without the extension, and the entry is looked up under that same name
    // afterwards: the list keeps the name as asked for, not the file name that was found.
    const std::string name = dir.file("calc");
    ASSERT_EQ(sm_zelload(name.c_str()), 0);
    EXPECT_EQ(loaded(name), "proc - flags=0\n  16 @1 c0/0 'y = 2'\n");
}

TEST_F(ZelManager, SourceLinesOfAnyLengthAreReadWhole) {
    // A physical line far longer than the compiler's first buffer stays one
    // statement.
    const std::string text = "x = '" + std::string(5000, 'a') + "'";
    const std::string path = source("long", text + "\ny = 2\n");
    ASSERT_EQ(sm_zelload(path.c_str()), 0);
    const ZelStatement* s = zel_module_by_name(zel_mm().loaded, path.c_str())->body.procedures->statements;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->text), text);
    ASSERT_NE(s->next, nullptr);
    EXPECT_EQ(s->next->line, 2);
    EXPECT_EQ(s->next->next, nullptr);
}

TEST_F(ZelManager, LibraryMemberLoadsTheSame) {
    Compiled expected;
    compile(kModuleSource, &expected);
    const std::string path = dir.file("app.lib");
    KvLibrary* lib = lib_test::create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib_test::put_member(lib, "calc", compiled_module(expected.procedures).bytes()), 0);
    // The library is closed after writing and before sm_l_open opens it for reading by the
    // manager. From then on the member is found by its bare name "calc", with no path.
    kv_lib_close(lib);
    ASSERT_GT(sm_l_open(path.c_str()), 0);
    ASSERT_EQ(sm_zelload("calc"), 0);
    EXPECT_EQ(loaded("calc"), describe(expected.procedures));
}

// No frame has been pushed here, so the load counts as outside Zel: the caller gets the number,
// nothing is printed and no half-made entry stays in the list.
TEST_F(ZelManager, MissingModuleIsOnlyReturnedOutsideZel) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelload("no_such_module"), 32850);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(zel_mm().loaded, nullptr);
}

TEST_F(ZelManager, LoadErrorsInsideZelAreShownUnlessQuiet) {
    message(32850, "Cannot find file");
    ZelModule* attached = zel_module_attach(nullptr);
    ASSERT_NE(attached, nullptr);
    // The call setup is filled in by hand, with an attached module that has no procedures, because
    // pushing a frame from it is what puts the test inside Zel. No search is needed to get there.
    zel_mm().setup = ZelCallSetup{ZEL_FRAME_SCREEN, nullptr, nullptr, nullptr, nullptr, nullptr, attached, "screen"};
    ASSERT_EQ(zel_frame_push(), 0);
    const struct {
        int flags, plain;
        const char* shown;
    } cases[] = {
        {0, 1, "Cannot find file (gone)\n"},
        {ZEL_LOAD_QUIET, 1, ""},
        {ZEL_LOAD_QUIET, 0, ""},
    };
    // The third argument chooses the plain one-line form, which names the module without its
    // arguments: "gone(1, 2)" is reported as "(gone)". The quiet flag silences the report
    // whichever form is asked for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        testing::internal::CaptureStderr();
        EXPECT_EQ(zel_module_find("gone(1, 2)", c.flags, c.plain), 32850);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
    }
    // Through the statement report: the message is shown once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel_module_find("gone", 0, 0), 32850);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Cannot find file"), std::string::npos);
    // First and last position are the same when the text occurs once. They would also be the same
    // if it did not occur at all, which is why the check before this one is needed.
    EXPECT_EQ(shown.find("Cannot find file"), shown.rfind("Cannot find file"));
    zel_frame_pop();
}

TEST_F(ZelManager, CompileErrorIsShownWithItsLineAndFailsTheLoad) {
    // The format takes the error text, the line number, the file name and the statement, in that
    // order. The text of 32893 becomes the first of them, while the load itself returns 32909.
    message(32880, "%s%NLine %d of %s:%N%s");
    message(32893, "\"=\" expected");
    const std::string src = source("bad", "x = 1\n\nfoo bar\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelload(src.c_str()), 32909);
    // Shown as a message: "%N" breaks the line, continuation lines are indented.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\"=\" expected\n        Line 3 of " + src + ":\n        foo bar\n");
    EXPECT_EQ(zel_mm().loaded, nullptr);
}

// A message text is used as a format only if its conversions fit the arguments in number, order
// and kind. Otherwise the caller's own format, "%s %d %s", is used and gives "a 7 b". In the first
// case "%-4s" pads "b" to four columns, while "%%" and "%N" take no argument and are left as they
// stand.
TEST_F(ZelManager, MessageFormatsAreCheckedBeforeUse) {
    const struct {
        const char* what;
        const char* format;  // null: the message has no text
        std::string want;
    } cases[] = {
        {"the message's own format", "[%s|%d|%-4s|%%|%N]", "[a|7|b   |%|%N]"},
        {"no text", nullptr, "a 7 b"},
        {"a number where a text stands", "%d %d %s", "a 7 b"},
        {"too few conversions", "%s %d", "a 7 b"},
        {"too many conversions", "%s %d %s %s", "a 7 b"},
        {"a conversion it may not use", "%s %n %s", "a 7 b"},
        {"a width from the arguments", "%*s %d %s", "a 7 b"},
        {"a huge width", "%9999s %d %s", "a 7 b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sm_msg_set(33999, c.format);
        EXPECT_EQ(zel_msg_format(33999, "%s %d %s", {"a", 7, "b"}), c.want);
    }
    // The texts were set without message(), so TearDown does not know about this number.
    sm_msg_set(33999, nullptr);
}

// Follows nested includes, from source and from a compiled file, both in the module's main part
// and inside a procedure. In the listings 16 marks an assignment, 40 an include, and the number
// after "@" is the line.
TEST_F(ZelManager, IncludesSpliceStatementsAndProcedures) {
    const std::string inc3 = source("inc3", "proc s\n  v = 4\n");
    const std::string inc2 = compiled("inc2.zel", "z = 1\nproc r\n  w = 3\n", true);
    const std::string inc1 = source("inc1", "x = 1\ninclude " + inc3 + "\nproc q\n  y = 2\n");
    const std::string main = source("main",
                                    "a = 1\n"
                                    "include " + inc1 + "\n"
                                    "b = 2\n"
                                    "proc p\n"
                                    "  include " + inc2 + "\n"
                                    "  c = 3\n");
    ASSERT_EQ(sm_zelload(main.c_str()), 0);
    EXPECT_EQ(loaded(main),
              "proc - flags=0\n"
              "  16 @1 c0/0 'a = 1'\n"
              "  40 @2 c0/0 '" + inc1 + "'\n"
              "  16 @2 c0/0 'x = 1'\n"
              "  40 @2 c0/0 '" + inc3 + "'\n"
              "  16 @3 c0/0 'b = 2'\n"
              "proc s flags=0 from " + inc3 + "\n"
              "  16 @2 c0/0 'v = 4'\n"
              "proc q flags=0 from " + inc1 + "\n"
              "  16 @4 c0/0 'y = 2'\n"
              "proc p flags=0\n"
              "  40 @5 c0/0 '" + inc2 + "'\n"
              "  16 @5 c0/0 'z = 1'\n"
              "  16 @6 c0/0 'c = 3'\n"
              "proc r flags=1000 from " + inc2 + "\n"
              "  16 @3 c0/0 'w = 3'\n");
}

// The file includes itself, so nothing but the depth limit can end the load. The report names the
// file, the line and the include statement where it stopped.
TEST_F(ZelManager, IncludeCyclesStopAtTheDepthLimit) {
    const std::string path = dir.file("cycle");
    source("cycle", "x = 1\ninclude " + path + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelload(path.c_str()), 32850);
    const std::string shown = testing::internal::GetCapturedStderr();
    // The message is wrapped at column 72 (where depends on the directory's
    // length): compared with its continuation breaks taken out.
    std::string joined = shown;
    // A continuation break is a newline and eight blanks, nine characters, and is replaced by one
    // blank. The newline that ends the message has no blanks after it and stays.
    for (size_t at = joined.find("\n        "); at != std::string::npos; at = joined.find("\n        "))
        joined.replace(at, 9, 1, ' ');
    EXPECT_EQ(joined, "Exceeds allowable stack depth. File: " + path + " line: 2 include " + path + "\n");
    EXPECT_NE(shown.find("\n        "), std::string::npos);
    EXPECT_EQ(zel_mm().loaded, nullptr);
    // Both counters must be back at zero although the load was abandoned several levels deep.
    EXPECT_EQ(zel_mm().load_depth, 0);
    EXPECT_EQ(zel_mm().includes_active, 0);
}

TEST_F(ZelManager, EightLevelsOfIncludesLoad) {
    // Module k includes module k + 1; the ninth includes nothing.
    for (int k = 9; k >= 1; --k) {
        std::string text = std::string("x").append(std::to_string(k)).append(" = 1\n");
        if (k < 9) text.append("include ").append(dir.file(std::string("m").append(std::to_string(k + 1)))).append("\n");
        source(std::string("m").append(std::to_string(k)), text);
    }
    const std::string top = dir.file("m1");
    ASSERT_EQ(sm_zelload(top.c_str()), 0);
    const ZelStatement* s = zel_module_by_name(zel_mm().loaded, top.c_str())->body.procedures->statements;
    int assignments = 0;
    // The include statements stay in the list beside the statements they brought in, so the
    // assignments are counted alone: x1 to x9, one from each file.
    for (; s != nullptr; s = s->next) assignments += s->type == ZS_MATH ? 1 : 0;
    EXPECT_EQ(assignments, 9);
}

// Unlike a missing module named directly to sm_zelload outside Zel, a missing include is printed
// even there. The including module fails with the same number but adds no second message.
TEST_F(ZelManager, MissingIncludeIsShownOnceAndFailsTheModule) {
    message(32850, "Cannot find file");
    const std::string gone = dir.file("gone");
    const std::string main = source("main", "include " + gone + "\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelload(main.c_str()), 32850);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot find file (" + gone + ")\n");
    EXPECT_EQ(zel_mm().loaded, nullptr);
}

// sm_zelload and sm_zelunload take a list of names separated by blanks. Being held is one bit in
// use_count and not a count, so loading twice is undone by a single unload.
TEST_F(ZelManager, LoadUnloadAndTheHeldBit) {
    const std::string a = source("a", "x = 1");
    const std::string b = source("b", "y = 1");
    ASSERT_EQ(sm_zelload((a + "  " + b).c_str()), 0);
    ASSERT_NE(zel_mm().loaded, nullptr);
    EXPECT_EQ(std::string(zel_mm().loaded->name), b);  // new entries go to the front
    EXPECT_EQ(zel_mm().loaded->use_count, ZEL_MODULE_HELD);
    // Loading again keeps the entry; one unload still frees it.
    ZelModule* entry = zel_module_by_name(zel_mm().loaded, a.c_str());
    ASSERT_EQ(sm_zelload(a.c_str()), 0);
    EXPECT_EQ(zel_module_by_name(zel_mm().loaded, a.c_str()), entry);
    EXPECT_EQ(sm_zelunload(a.c_str()), 0);
    EXPECT_EQ(zel_module_by_name(zel_mm().loaded, a.c_str()), nullptr);
    // A name held by no list ends the list: the names after it stay.
    EXPECT_EQ(sm_zelunload(("nothing " + b).c_str()), 0);
    EXPECT_NE(zel_module_by_name(zel_mm().loaded, b.c_str()), nullptr);
    EXPECT_EQ(sm_zelload(""), 32870);
    EXPECT_EQ(sm_zelunload("   "), 32870);
}

TEST_F(ZelManager, QuotedNamesMayHoldBlanks) {
    const std::string path = source("my module", "x = 1");
    // The quotes keep the blank from splitting the name in two. They are not part of the entry's
    // name, which is looked up by the bare path.
    ASSERT_EQ(sm_zelload(("'" + path + "'").c_str()), 0);
    EXPECT_EQ(loaded(path), "proc - flags=0\n  16 @1 c0/0 'x = 1'\n");
}

TEST_F(ZelManager, AModuleInUseOutlivesItsUnload) {
    const std::string path = source("held", "x = 1\nproc f\ny = 2");
    ASSERT_EQ(sm_zelload(path.c_str()), 0);
    // A successful search just fills in the call setup; the module counts as in use from the frame
    // push on. The unload then clears the held bit and leaves use_count at 1, and popping the
    // frame brings it to 0 and removes the entry.
    ASSERT_EQ(zel_module_find(path.c_str(), 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_HELD);
    EXPECT_STREQ(zel_mm().setup.context_name, path.c_str());
    ASSERT_EQ(zel_frame_push(), 0);
    EXPECT_EQ(sm_zelunload(path.c_str()), 0);
    ZelModule* entry = zel_module_by_name(zel_mm().loaded, path.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->use_count, 1);
    // Inside the module its named procedures are found.
    ASSERT_EQ(zel_module_find("f", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_CALLER);
    EXPECT_EQ(zel_mm().setup.module, entry);
    zel_frame_pop();
    EXPECT_EQ(zel_mm().loaded, nullptr);
}

TEST_F(ZelManager, PublicModulesAreSearchedAndRunOnce) {
    const std::string good = source("pub", "vars shared\nproc hello\nreturn 1");
    // The missing first name makes the result -1, yet the second name is still made public. This
    // differs from sm_zelunload, where an unknown name ends the list.
    ASSERT_EQ(zel_modules_public((dir.file("missing") + " " + good).c_str()), -1);
    ASSERT_NE(zel_mm().publics, nullptr);
    EXPECT_EQ(zel_mm().publics->use_count, ZEL_MODULE_HELD);
    // The module's main part has been run by now and must not leave a frame behind.
    EXPECT_EQ(zel_current_frame, nullptr);
    ASSERT_EQ(zel_module_find("hello", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_PUBLIC);
    EXPECT_EQ(zel_mm().setup.scope, zel_mm().publics->body.scope);
    EXPECT_STREQ(zel_mm().setup.context_name, "hello");
    // The procedures of a module held by sm_zelload are not reachable from outside.
    const std::string other = source("other", "proc hidden\nreturn 2");
    ASSERT_EQ(sm_zelload(other.c_str()), 0);
    // Captured to keep the report out of the test output; its wording is not checked here.
    testing::internal::CaptureStderr();
    EXPECT_EQ(zel_module_find("hidden", 0, 0), 32850);
    testing::internal::GetCapturedStderr();
    // Naming a public module again succeeds without a second entry. The next two lines show it:
    // one unload, which reaches the public list too, leaves that list empty.
    EXPECT_EQ(zel_modules_public(good.c_str()), 0);
    EXPECT_EQ(sm_zelunload(good.c_str()), 0);
    EXPECT_EQ(zel_mm().publics, nullptr);
}

// The public module and the screen's module both have a procedure p, so the frame kind in the
// setup tells which one the search reached first. The procedure only_public is in the public
// module alone and is used to reach the end of that search.
TEST_F(ZelManager, SearchOrderFrameScreenPublicLoaded) {
    ASSERT_EQ(zel_modules_public(source("pub", "proc p\nreturn 1\nproc only_public\nreturn 2").c_str()), 0);
    Compiled screen_code;
    compile("proc p\nreturn 3", &screen_code);
    ZelModule* attached = zel_module_attach(screen_code.procedures);
    ASSERT_NE(attached, nullptr);
    // The attached module has these procedures now, so screen_code must not keep a second pointer
    // to them.
    screen_code.procedures = nullptr;
    ScreenRecord* screen = scr_record_new(5, 20);
    ASSERT_NE(screen, nullptr);
    // The screen record refers to the module through its scope, not through the ZelModule entry.
    screen->zel_module = attached->body.scope;
    ScreenRecord* saved = scr_window_stack().current;
    scr_window_stack().current = screen;

    // The screen's module comes before the public ones.
    ASSERT_EQ(zel_module_find("p", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_SCREEN);
    EXPECT_EQ(zel_mm().setup.attached, attached);
    ASSERT_EQ(zel_frame_push(), 0);
    // One hold for the screen and one use for the running frame. The hold goes with
    // zel_module_release below, the use with the frame pop, and the entry lasts until both are
    // gone.
    EXPECT_EQ(attached->use_count, ZEL_MODULE_HELD + 1);
    EXPECT_EQ(zel_current_frame->module_variables, &attached->body.scope->variables);

    // Inside the screen's procedure its own module comes first; outside Zel
    // the search starts at the screen again.
    ASSERT_EQ(zel_module_find("p", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_CALLER);
    // sm_set_inzel returns the previous state, here 1 because a frame is active. The frame stays
    // on the stack while switched to outside, and the switch back must come before it is popped.
    EXPECT_EQ(sm_set_inzel(0), 1);
    ASSERT_EQ(zel_module_find("only_public", 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_PUBLIC);
    EXPECT_EQ(sm_set_inzel(1), 0);

    // Released by the screen while it runs, the module goes with the frame.
    screen->zel_module = nullptr;
    zel_module_release(attached);
    EXPECT_EQ(zel_mm().attached, attached);
    zel_frame_pop();
    EXPECT_EQ(zel_mm().attached, nullptr);

    // The previous screen goes back on the window stack before the test's record is freed, as the
    // stack would otherwise point to freed memory.
    scr_window_stack().current = saved;
    scr_record_free(screen);
}

// Here the module is in no list when it is called, so the search loads the file itself. The frame
// then has no module entry and keeps the module's variables in its own table.
TEST_F(ZelManager, AModuleLoadedForACallIsFreedWithItsFrame) {
    const std::string path = source("once", "x = 1\nproc inner\ny = 1");
    const std::string call = path + " (a, b)";
    ASSERT_EQ(zel_module_find(call.c_str(), 0, 0), 0);
    EXPECT_EQ(zel_mm().setup.kind, ZEL_FRAME_LOADED);
    EXPECT_STREQ(zel_mm().rest, "(a, b)");
    EXPECT_EQ(zel_mm().setup.procedure, zel_mm().setup.procedures);
    // A procedure without a header is the module's main part, the statements before the first
    // proc. Calling a module by its file name starts there and not at "inner".
    EXPECT_EQ(zel_mm().setup.procedure->header, nullptr);
    ASSERT_EQ(zel_frame_push(), 0);
    ZelFrame* frame = zel_current_frame;
    EXPECT_EQ(frame->module, nullptr);
    EXPECT_EQ(frame->module_variables, &frame->own_variables);
    EXPECT_STREQ(frame->context_name, path.c_str());
    // A nested call found in the same module shares its module table.
    ASSERT_EQ(zel_module_find("inner", 0, 0), 0);
    ASSERT_EQ(zel_frame_push(), 0);
    EXPECT_EQ(zel_current_frame->module_variables, &frame->own_variables);
    zel_frame_pop();
    zel_frame_pop();
    EXPECT_EQ(zel_current_frame, nullptr);
    // Empties the call setup, so that nothing from the finished calls is left in it.
    zel_mm().setup = ZelCallSetup{};
}

// A name ends at a blank, a tab or "(" and may stand in any of three kinds of quotes; a quote that
// is not closed runs to the end of the text. Blanks before the rest are skipped, but those at its
// end are kept. An empty name fails, whether quoted or directly before "(".
TEST_F(ZelManager, CallNames) {
    const struct {
        const char* text;
        const char* name;  // null: the parse fails
        const char* rest;
    } cases[] = {
        {"name(args)", "name", "(args)"},
        {"  name   the rest ", "name", "the rest "},
        {"'my proc' a b", "my proc", "a b"},
        {"\"x y\"(1)", "x y", "(1)"},
        {"`open", "open", ""},
        {"f\t(1)", "f", "(1)"},
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"''", nullptr, nullptr},
        {"(x)", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* rest = zel_name_parse(c.text);
        if (c.name == nullptr) {
            EXPECT_EQ(rest, nullptr);
            // After a failed parse there is no name or rest to compare.
            continue;
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(zel_mm().call_name, c.name);
        EXPECT_STREQ(rest, c.rest);
    }
    EXPECT_EQ(zel_name_parse(nullptr), nullptr);
    const std::string long_name(300, 'n');
    ASSERT_NE(zel_name_parse(long_name.c_str()), nullptr);
    // A name that is too long is cut to ZEL_CALL_NAME_MAX characters and is not an error.
    EXPECT_EQ(std::string(zel_mm().call_name), long_name.substr(0, ZEL_CALL_NAME_MAX));
    EXPECT_EQ(zel_module_find("  ", 0, 0), 32878);
}

// The header keeps its text as written, "f (a)", and the comparison uses the part before the
// blank. Case matters, and an empty name matches nothing.
TEST_F(ZelManager, ProcedureNamesIgnoreBlanksBeforeTheParameters) {
    Compiled c;
    compile("proc f (a)\nreturn a\nproc g\nreturn 1\nproc f\nreturn 2", &c);
    ASSERT_EQ(c.result, 0);
    const ZelProcedure* f = zel_procedure_find(c.procedures, "f");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->header, "f (a)");  // the first match wins
    EXPECT_EQ(zel_procedure_find(c.procedures, "F"), nullptr);
    EXPECT_EQ(zel_procedure_find(c.procedures, ""), nullptr);
    char name[8];
    // The size is passed with the buffer; "f" and its end mark fit easily in eight bytes.
    EXPECT_STREQ(zel_procedure_name(f, name, sizeof name), "f");
}

// With no frame the switch has nothing to act on and returns 0 both times, even after being set to
// 1. With a frame it returns the state before the call, so the sequence 0, 0, 1 gives 1, 0, 0, and
// the state itself is the ZEL_FRAME_OUTSIDE bit in the frame's kind.
TEST_F(ZelManager, InsideZelSwitch) {
    EXPECT_EQ(sm_set_inzel(0), 0);
    EXPECT_EQ(sm_set_inzel(1), 0);
    zel_mm().setup = ZelCallSetup{};
    ASSERT_EQ(zel_frame_push(), 0);
    EXPECT_EQ(zel_current_frame->reason_flags, ZEL_REASON_DEFAULT);
    EXPECT_EQ(sm_set_inzel(0), 1);
    EXPECT_NE(zel_current_frame->kind & ZEL_FRAME_OUTSIDE, 0);
    EXPECT_EQ(sm_set_inzel(0), 0);
    EXPECT_EQ(sm_set_inzel(1), 0);
    EXPECT_EQ(zel_current_frame->kind & ZEL_FRAME_OUTSIDE, 0);
    zel_frame_pop();
    zel_frame_pop();  // nothing left: does nothing
    EXPECT_EQ(zel_current_frame, nullptr);
}

}  // namespace
