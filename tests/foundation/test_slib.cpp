// Shared libraries: loading, symbol lookup and entering library functions into
// the prototyped list. The tests load a small library built with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/slib.h"
#include "platform/dynlib.h"
#include "sm_install.h"
#include "sm_option.h"

namespace {

// Loads a small library through the sm_slib calls and checks lookup by name, the kept error, the
// order of the loaded list and the entries that sm_slib_install appends to the prototyped list.
// The loaded list outlives a single test, so the SharedLibraries fixture empties it before and
// after each one. The prototyped list is not emptied here, which is why tests look at its last
// entry or compare counts. The last test needs no library, as it only checks the file names tried
// for a given name.
const std::string kFixtureDir = OST_SLIB_FIXTURE_DIR;

std::string fixture(const std::string& name) { return kFixtureDir + "/" + name; }

// Callback for slib_foreach; user is the vector that loaded_names passes in. Returning null lets
// the walk go on to the next library.
void* collect_name(const char* name, void* handle, int zero, void* user) {
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(zero, 0);
    static_cast<std::vector<std::string>*>(user)->emplace_back(name);
    return nullptr;
}

// Names come in list order, front first, so the library loaded or asked for last is element 0.
std::vector<std::string> loaded_names() {
    std::vector<std::string> names;
    slib_foreach(collect_name, &names);
    return names;
}

class SharedLibraries : public ::testing::Test {
protected:
    // Emptying at both ends means a test does not depend on what ran before it, even when an
    // ASSERT ended that test early.
    void SetUp() override { slib_free_all(); }
    void TearDown() override { slib_free_all(); }
};

using AddFunction = int (*)(int, int);

TEST_F(SharedLibraries, LoadsAWindowsNameAsASharedObject) {
    // Looked up before loading, to show that a symbol found later comes from the library and not
    // from the test program.
    EXPECT_EQ(sm_slib_proc("slib_fix_marker"), nullptr);
    ASSERT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    EXPECT_EQ(sm_slib_error(), 0);
    void* add = sm_slib_proc("slib_fix_add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(reinterpret_cast<AddFunction>(add)(2, 3), 5);
    EXPECT_EQ(sm_slib_proc("no_such_symbol"), nullptr);
    EXPECT_EQ(sm_slib_proc(nullptr), nullptr);
}

TEST_F(SharedLibraries, OtherSpellingsOfTheSameLibrary) {
    std::string backslashed = kFixtureDir + "\\test_slib_fixture.DLL";
    for (const std::string& name : {fixture("test_slib_fixture"), fixture("libtest_slib_fixture.so"), backslashed}) {
        SCOPED_TRACE(name);
        // Without this, a later spelling might be answered from the library loaded in the round
        // before instead of being resolved itself.
        slib_free_all();
        ASSERT_EQ(sm_slib_load(name.c_str()), 0);
        EXPECT_NE(sm_slib_proc("slib_fix_marker"), nullptr);
    }
}

TEST_F(SharedLibraries, FailedLoadsKeepTheirError) {
    EXPECT_EQ(sm_slib_load(fixture("no_such_library.dll").c_str()), -1);
    // A load that fails on a missing file keeps a positive error, while a null name keeps -1, so
    // callers can tell the two apart.
    EXPECT_GT(sm_slib_error(), 0);
    EXPECT_EQ(sm_slib_load(nullptr), -1);
    EXPECT_EQ(sm_slib_error(), -1);
    EXPECT_TRUE(loaded_names().empty());

    ASSERT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    EXPECT_EQ(sm_slib_error(), 0);
    // Sets the kept error to -1 on purpose: with 0 there, the check below could not tell "left as
    // it is" from "cleared".
    EXPECT_EQ(sm_slib_load(nullptr), -1);
    // Finding a library already loaded leaves the kept error as it is.
    EXPECT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    EXPECT_EQ(sm_slib_error(), -1);
}

TEST_F(SharedLibraries, SystemLibrariesStandForTheProgram) {
    slib_load_builtin();
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{"USER32", "KERNEL32"}));
    // strlen and getpid belong to the C library, and they are found although no library file of
    // the tests is loaded.
    EXPECT_NE(sm_slib_proc("strlen"), nullptr);
    EXPECT_NE(sm_slib_proc("getpid"), nullptr);
}

TEST_F(SharedLibraries, ALibraryAskedForAgainMovesToTheFront) {
    const std::string name = fixture("test_slib_fixture.dll");
    ASSERT_EQ(sm_slib_load(name.c_str()), 0);
    ASSERT_EQ(sm_slib_load("KERNEL32"), 0);
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{"KERNEL32", name}));
    ASSERT_EQ(sm_slib_load(name.c_str()), 0);
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{name, "KERNEL32"}));

    // Under exact name comparison another spelling is another library ...
    EXPECT_EQ(sm_slib_load("kernel32.dll"), 0);
    // The three are the fixture library, "KERNEL32" and "kernel32.dll".
    EXPECT_EQ(loaded_names().size(), 3u);
    // ... and without regard to case it is the one already loaded.
    int previous = sm_option(FCASE, 0);
    EXPECT_EQ(sm_slib_load("KERNEL32.DLL"), 0);
    EXPECT_EQ(sm_slib_load("user32"), 0);
    std::string upper = kFixtureDir + "/TEST_SLIB_FIXTURE.DLL";
    EXPECT_EQ(sm_slib_load(upper.c_str()), 0);  // not loaded again: no such file exists
    // Only EXPECT checks stand between setting and restoring the option, so a failure among them
    // cannot skip this line.
    sm_option(FCASE, previous);
    // The list was kernel32.dll, fixture, KERNEL32. "KERNEL32.DLL" matches the front entry,
    // "user32" is new and goes in front, and the upper-case path then moves the fixture ahead of
    // it.
    EXPECT_EQ(loaded_names(), (std::vector<std::string>{name, "user32", "kernel32.dll", "KERNEL32"}));
}

TEST_F(SharedLibraries, FreeingEmptiesTheList) {
    ASSERT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    slib_free_all();
    EXPECT_TRUE(loaded_names().empty());
    EXPECT_EQ(sm_slib_proc("slib_fix_marker"), nullptr);
}

TEST_F(SharedLibraries, InstallsLibraryFunctionsIntoThePrototypedList) {
    ASSERT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    void* add = sm_slib_proc("slib_fix_add");
    ASSERT_EQ(sm_slib_install("slib_fix_add(i,i)", 1, 0), 0);

    int count = -1;
    InstalledFunction* list = sm_install(IK_PROTO_FUNCS, nullptr, &count);
    ASSERT_GT(count, 0);
    const InstalledFunction& entry = list[count - 1];  // appended last, not sorted yet
    EXPECT_STREQ(entry.name, "slib_fix_add(i,i)");
    EXPECT_EQ(entry.state, 0);
    EXPECT_EQ(reinterpret_cast<void*>(entry.function), add);
    EXPECT_EQ(entry.flags, IF_PROTOTYPED);
    EXPECT_EQ(entry.arg_mask, 4);
    EXPECT_EQ(ufn_as<AddFunction>(entry.function)(2, 40), 42);

    // The search takes a call text: the name before the parenthesis finds the entry, although "(2,
    // 40)" differs from the "(i,i)" it was installed with.
    const InstalledFunction* found = inst_list_search(IK_PROTO_FUNCS, "slib_fix_add(2, 40)");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->state, 0);
    EXPECT_NE(found->flags & IF_PROTOTYPED, 0);
}

// order and result_type are the second and third arguments of sm_slib_install; flags is the
// complete value expected, not a mask.
struct ResultTypeCase {
    const char* prototype;
    int order;
    int result_type;
    int flags;
};

// Result types 1, 2 and 3 add the text, double and discard flags, and type 0 adds none. Order 0
// adds the reversed-arguments flag, order 1 does not.
TEST_F(SharedLibraries, ResultTypeAndOrderSelectTheFlags) {
    ASSERT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    const ResultTypeCase cases[] = {
        {"slib_fix_length(s)", 1, 1, IF_PROTOTYPED | IF_RETURNS_TEXT},
        {"slib_fix_marker()", 1, 2, IF_PROTOTYPED | IF_RETURNS_DOUBLE},
        {"slib_fix_marker()", 1, 3, IF_PROTOTYPED | IF_DISCARD_RESULT},
        {"slib_fix_add(i,i)", 0, 0, IF_PROTOTYPED | IF_REVERSE_ARGS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prototype);
        int before = -1;
        // A null list installs nothing and only reports the count. Two rows share the prototype
        // "slib_fix_marker()", yet the count must grow by one each time, so a repeated prototype
        // is appended too.
        sm_install(IK_PROTO_FUNCS, nullptr, &before);
        ASSERT_EQ(sm_slib_install(c.prototype, c.order, c.result_type), 0);
        int after = -1;
        InstalledFunction* list = sm_install(IK_PROTO_FUNCS, nullptr, &after);
        ASSERT_EQ(after, before + 1);
        const InstalledFunction& added = list[after - 1];  // appended last, not sorted yet
        EXPECT_STREQ(added.name, c.prototype);
        EXPECT_NE(added.name, c.prototype);  // a copy
        EXPECT_EQ(added.flags, c.flags);
    }
}

// -2 stands for an argument that is wrong in itself: no text, no parentheses, a result type
// outside 0 to 3 or an order other than 0 and 1. -1 stands for a well-formed prototype whose
// function is not found.
TEST_F(SharedLibraries, InstallRefusesBadArguments) {
    ASSERT_EQ(sm_slib_load(fixture("test_slib_fixture.dll").c_str()), 0);
    EXPECT_EQ(sm_slib_install(nullptr, 1, 0), -2);
    EXPECT_EQ(sm_slib_install("slib_fix_add", 1, 0), -2);
    EXPECT_EQ(sm_slib_install("slib_fix_add(i,i)", 1, 4), -2);
    EXPECT_EQ(sm_slib_install("slib_fix_add(i,i)", 1, -1), -2);
    EXPECT_EQ(sm_slib_install("slib_fix_add(i,i)", 2, 0), -2);
    EXPECT_EQ(sm_slib_install("slib_fix_nothing(i)", 1, 0), -1);
    slib_free_all();
    // The same call succeeds while the library is loaded; after freeing, only the lookup can fail,
    // hence -1 and not -2.
    EXPECT_EQ(sm_slib_install("slib_fix_add(i,i)", 1, 0), -1);
}

// The candidates are in the order of trying: the name with "lib" in front, then without. The
// prefix goes after the directory, backslashes become slashes, and letter case is kept. A name
// with another extension is returned unchanged as the only candidate.
TEST(LibraryNames, ActiveXControlsAreLookedUpAsLibrariesAre) {
    struct Case {
        const char* name;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"hhctrl.ocx", {"libhhctrl.so", "hhctrl.so"}},
        {"HHCTRL.OCX", {"libHHCTRL.so", "HHCTRL.so"}},
        {"dir\\name.dll", {"dir/libname.so", "dir/name.so"}},
        {"other.txt", {"other.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dynlib_candidates(c.name), c.want);
    }
}

}  // namespace
