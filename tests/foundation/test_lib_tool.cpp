// The ostlib tool: creating a library, adding, listing, extracting and removing
// members, with its exit status and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "support/lib6writer.h"
#include "support/tempdir.h"

using ost_test::TempDir;

namespace {

// Runs the built ostlib program as a child process and checks what it leaves behind: its exit
// status, its printed text and the files in a temporary directory. The tests pass their command
// lines to the fixture's run, which gives back the status together with the text. Where the tool
// must meet a library it did not write itself, the test stores a format-6 image or patches bytes
// of a stored library. Later commands in a test work on the files of earlier ones, so their order
// matters.
struct ToolRun {
    int status;
    std::string output;  // standard output and error together
};

// gtest builds a new fixture for each test, so each starts in its own directory and no library
// carries over.
class LibToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* binary_dir = std::getenv("OST_BINARY_DIR");
        tool = std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/ostlib";
        // A skip in SetUp also keeps the test body from running, so a build without the tool
        // reports skipped tests and not failed ones.
        if (!std::filesystem::exists(tool)) GTEST_SKIP() << "the tool is not built: " << tool;
    }

    // The shell first changes to the temporary directory, so arguments can name files without a
    // path. They are pasted in unquoted for the shell to split; a name with blanks would need its
    // own quotes. SMUSER supplies the user name that the listing is searched for, and timeout
    // stops a tool that hangs.
    ToolRun run(const std::string& arguments) {
        const std::string command = "cd '" + dir.path() + "' && SMUSER=tester timeout 60 '" + tool + "' " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        // Status -1 means that no pipe could be opened or that the shell did not exit normally.
        // Real exit statuses run from 0 to 255, so the two cannot be confused.
        ToolRun result{-1, ""};
        if (pipe == nullptr) return result;
        char buffer[512];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        // The output has been read to its end before this, so the tool is not cut off while
        // writing. pclose returns a wait status, which must be decoded before it can be compared.
        int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    TempDir dir;
    std::string tool;
};

TEST_F(LibToolTest, CreatesAddsListsExtractsAndRemoves) {
    EXPECT_EQ(run("create my.lib").status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("my.lib")), 2806u);
    dir.write("notes.txt", std::string_view("some notes"));
    // 70000 does not fit in 16 bits: a size cut to them would be listed as 4464.
    std::string big(70000, 'b');
    dir.write("big.bin", std::string_view(big));
    EXPECT_EQ(run("add my.lib notes.txt").status, 0);
    // The third argument names the member; without it, as in the line before, the member takes the
    // file's name.
    EXPECT_EQ(run("add my.lib big.bin picture").status, 0);

    ToolRun list = run("list my.lib");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.output.find("notes.txt"), std::string::npos);
    EXPECT_NE(list.output.find("picture"), std::string::npos);
    EXPECT_NE(list.output.find("70000"), std::string::npos);
    EXPECT_NE(list.output.find("tester"), std::string::npos);
    EXPECT_LT(list.output.find("notes.txt"), list.output.find("picture"));

    EXPECT_EQ(run("extract my.lib picture out.bin").status, 0);
    EXPECT_EQ(ost_test::read_file(dir.file("out.bin")), ost_test::read_file(dir.file("big.bin")));
    // With the source gone, the file read back below can only come from the library.
    std::filesystem::remove(dir.file("notes.txt"));
    EXPECT_EQ(run("extract my.lib notes.txt").status, 0);
    EXPECT_EQ(ost_test::read_file(dir.file("notes.txt")), (std::vector<uint8_t>{'s', 'o', 'm', 'e', ' ', 'n', 'o', 't', 'e', 's'}));

    EXPECT_EQ(run("remove my.lib notes.txt").status, 0);
    list = run("list my.lib");
    EXPECT_EQ(list.output.find("notes.txt"), std::string::npos);
    EXPECT_NE(list.output.find("picture"), std::string::npos);
}

TEST_F(LibToolTest, ListsAndExtractsTheMembersOfFormat6Libraries) {
    const std::vector<uint8_t> notes = {'o', 'l', 'd', ' ', 'n', 'o', 't', 'e', 's'};
    const std::vector<uint8_t> big(70000, 'q');
    // Only this member gets a user and a time; the listing of records.lib after the loop must show
    // that user.
    ost_test::Lib6Member stamped{"stamped", notes, 254};
    stamped.modified_user = "olduser";
    stamped.modified_time = "20200102 030405";
    dir.write("indexed.lib", ost_test::lib6_indexed({{"notes", notes}, {"big", big}}, true));
    dir.write("records.lib", ost_test::lib6_records({stamped, {"big", big, 254}}));
    for (const char* library : {"indexed.lib", "records.lib"}) {
        SCOPED_TRACE(library);
        ToolRun list = run(std::string("list ") + library);
        EXPECT_EQ(list.status, 0) << list.output;
        EXPECT_NE(list.output.find("big"), std::string::npos) << list.output;
        EXPECT_NE(list.output.find("70000"), std::string::npos) << list.output;
        EXPECT_EQ(run(std::string("extract ") + library + " big out.bin").status, 0);
        EXPECT_EQ(ost_test::read_file(dir.file("out.bin")), big);
        // Nothing is ever written into a format-6 library.
        dir.write("new.txt", std::string_view("new"));
        EXPECT_NE(run(std::string("add ") + library + " new.txt").status, 0);
    }
    EXPECT_NE(run("list records.lib").output.find("olduser"), std::string::npos);
    EXPECT_EQ(run("extract indexed.lib notes copy.txt").status, 0);
    EXPECT_EQ(ost_test::read_file(dir.file("copy.txt")), notes);
}

// The message is searched for as a part of the merged output, so the words around it are free to
// change. Status 2 goes with a wrong command line, 1 with a command that was understood but
// failed.
struct FailureCase {
    const char* what;
    const char* arguments;
    int status;
    const char* message;  // part of what the tool says
};

TEST_F(LibToolTest, FailuresGiveAStatusAndAClearMessage) {
    ASSERT_EQ(run("create my.lib").status, 0);
    dir.write("plain.txt", std::string_view("this is not a library, only a text file"));
    const FailureCase cases[] = {
        {"no command", "", 2, "usage"},
        {"unknown command", "shuffle my.lib", 2, "usage"},
        {"create over an existing file", "create my.lib", 1, "exists already"},
        {"list a missing library", "list none.lib", 1, "none.lib"},
        {"list a file that is not a library", "list plain.txt", 1, "not a library"},
        {"add a missing file", "add my.lib absent.txt", 1, "absent.txt"},
        {"extract a missing member", "extract my.lib absent", 1, "no such member"},
        {"remove a missing member", "remove my.lib absent", 1, "no such member"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun r = run(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // The cases share one library, and the refused create, add and remove must leave it at the
    // size it was created with.
    EXPECT_EQ(std::filesystem::file_size(dir.file("my.lib")), 2806u);
}

TEST_F(LibToolTest, ListingALibraryThatNamesAMemberTwiceEndsWithTheDamage) {
    ASSERT_EQ(run("create dup.lib").status, 0);
    dir.write("one.txt", std::string_view("one"));
    dir.write("two.txt", std::string_view("two"));
    ASSERT_EQ(run("add dup.lib one.txt alpha").status, 0);
    ASSERT_EQ(run("add dup.lib two.txt gamma").status, 0);
    // The second directory slot (directory at 48, 14 bytes before the slots,
    // 82 bytes each, the name 2 bytes in) renamed to the first's name.
    std::vector<uint8_t> bytes = ost_test::read_file(dir.file("dup.lib"));
    constexpr size_t kSecondName = 48 + 14 + 82 + 2;
    // Checks that offset 146 really holds the second name before it is overwritten. Both names
    // have five letters, so the patch needs no change to a stored length.
    ASSERT_EQ(std::string(bytes.begin() + kSecondName, bytes.begin() + kSecondName + 5), "gamma");
    std::copy_n("alpha", 5, bytes.begin() + kSecondName);
    dir.write("dup.lib", bytes);
    ToolRun list = run("list dup.lib");
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.output.find("the library is damaged"), std::string::npos) << list.output;
    // Bounds the output, so a listing that keeps going round between the two equal names fails
    // here.
    EXPECT_LT(list.output.size(), 1000u);
    EXPECT_EQ(run("extract dup.lib alpha out.txt").status, 1);
}

}  // namespace
