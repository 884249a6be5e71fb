// Message files made by the msgc tool: text sources compiled into binary files
// that the message table reads back, the stored layout byte for byte, the
// tool's complaints about bad sources, and the runtime's own message file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "sm_msgs.h"
#include "support/tempdir.h"
#include "test_msg_support.h"

namespace {

using ost_test::msg_text;
using ost_test::MsgTableTest;
using ost_test::TempDir;

// An unset variable and one set to nothing both come back as an empty string, so callers need only
// test for empty().
std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The build tree: OST_BINARY_DIR, else the folder above this test program's
// own (tests/ in the build tree).
std::string binary_dir() {
    std::string dir = env_dir("OST_BINARY_DIR");
    if (!dir.empty()) return dir;
    // The link gives the full path of the running program: build/tests/prog loses its last part to
    // become build/tests, then build. The call throws if the link cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

// Where the runtime's data files are built: OST_BASE_DIR, else base/ in the
// build tree.
std::string base_dir() {
    std::string dir = env_dir("OST_BASE_DIR");
    return !dir.empty() ? dir : binary_dir() + "/base";
}

std::string tool_path() { return binary_dir() + "/tools/msgc"; }

struct ToolRun {
    int status = -1;     // the exit code
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Binary mode keeps every byte as written. A file that cannot be opened gives an empty string, so
// a run that left no output file looks the same as one that printed nothing.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs msgc with the arguments (each quoted) and collects what it printed.
ToolRun run_tool(const TempDir& dir, const std::vector<std::string>& args) {
    // The whole command passes through the shell. Single quotes keep blanks and special characters
    // in paths together, but an argument must not itself hold a single quote.
    std::string command = std::string("'").append(tool_path()).append("'");
    for (const std::string& a : args) command += " '" + a + "'";
    std::string out = dir.file("tool.out");
    std::string err = dir.file("tool.err");
    // Both capture files have fixed names in the test's own folder, so a second run in the same
    // folder overwrites them. They are read back before run_tool returns.
    command += " >'" + out + "' 2>'" + err + "'";
    ToolRun run;
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: an exit code of 1 usually arrives as
    // 256 and WEXITSTATUS turns it back into 1. The status stays -1 when no shell could be started
    // or it did not exit normally, so neither can pass for a success or for the expected failure
    // code 1.
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = read_text(out);
    run.errors = read_text(err);
    return run;
}

int load(const char* section, int msg_class, int flags, const std::string& path) {
    return sm_msgread(section, msg_class, flags, const_cast<char*>(path.c_str()));
}

TEST_F(MsgTableTest, SmallFileMatchesTheRecordLayout) {
    TempDir dir;
    // 32768 is 8 * 4096, the first number of class 8. Number 32769 is left out on purpose: the
    // file still needs an entry for it, since a message is found by its position in the section.
    std::string source = dir.write("small.txt", "section SM 8\n32768 \"A\"\n32770 SM_XY \"xy\"\n");
    std::string output = dir.file("small.bin");
    ToolRun run = run_tool(dir, {"-o", output, source});
    ASSERT_EQ(run.status, 0) << run.errors;
    // The section length adds up as 6 header bytes, 6 bytes of offsets and 6 bytes of texts, 18 in
    // all. The missing message takes a single zero byte at offset 2, which pushes "xy" to offset
    // 3. The name SM_XY leaves no trace in the file.
    const std::vector<uint8_t> expected = {
        0x4b, 0x56, 0x00, 0x0c, 0x00, 0x00,  // file header "KV", length 12, count 0
        0x07, 0x00, 0x05, 0x00, 0x00, 0x00,  // version 0x0700, kind 5, sub-kind 0, extra 0
        'S',  'M',  0x00, 0x12, 0x00, 0x03,  // section "SM", length 18, 3 messages
        0x00, 0x00, 0x00, 0x02, 0x00, 0x03,  // offsets 0, 2, 3
        'A',  0x00, 0x00, 'x',  'y',  0x00,  // "A", "" (no text), "xy"
        0xff, 0x00, 0x00, 0x06, 0x00, 0x00,  // end record
    };
    EXPECT_EQ(ost_test::read_file(output), expected);
    // A successful run must leave no half-way file beside its output.
    EXPECT_FALSE(std::filesystem::exists(output + ".tmp"));
}

TEST_F(MsgTableTest, CompiledSourceReadsBackEveryEntry) {
    TempDir dir;
    // Backslashes are doubled for C++, so msgc itself sees \t, \" and \xe9. The source mixes
    // full-line and trailing comments, blank lines, padded columns, entries with and without a
    // name, and "-" for the section without an id.
    std::string source = dir.write("round.txt",
                                   "# a comment\n"
                                   "section - 0\n"
                                   "0 \"zero\"\n"
                                   "   4095   LAST_OF_CLASS   \"last of class 0\"   # trailing comment\n"
                                   "\n"
                                   "section SM 8\n"
                                   "32768 SM_A \"tab\\there \\\"quoted\\\" back\\\\slash\"\n"
                                   "32771 \"high \\xe9 byte, 100%% and %s\"\n"
                                   "32780 \"  leading blanks kept\"\n"
                                   "section DM 13\n"
                                   "53249 \"dm\"\n");
    std::string output = dir.file("round.bin");
    ToolRun run = run_tool(dir, {"-o", output, source});
    ASSERT_EQ(run.status, 0) << run.errors;

    struct Entry {
        const char* section;
        int msg_class;
        int number;
        const char* text;  // null: no text
    };
    // A null text stands for two situations: a gap between given numbers, such as 32769 or 53248,
    // and a number past the end of its section, such as 32781 after the last entry 32780. The
    // doubled percent sign must come back doubled, as texts are stored without any formatting.
    const Entry entries[] = {
        {"", 0, 0, "zero"},
        {"", 0, 1, nullptr},
        {"", 0, 4095, "last of class 0"},
        {"SM", 8, 32768, "tab\there \"quoted\" back\\slash"},
        {"SM", 8, 32769, nullptr},
        {"SM", 8, 32771, "high \xe9 byte, 100%% and %s"},
        {"SM", 8, 32780, "  leading blanks kept"},
        {"SM", 8, 32781, nullptr},
        {"DM", 13, 53249, "dm"},
        {"DM", 13, 53248, nullptr},
    };
    // The second pass loads the same classes again with MSG_DSK, replacing those of the first, so
    // both ways of reading are held to the same table.
    for (int flags : {int{MSG_FILENAME}, MSG_FILENAME | MSG_DSK}) {
        SCOPED_TRACE(flags);
        for (const char* section : {"", "SM", "DM"}) {
            int msg_class = section[0] == '\0' ? 0 : section[0] == 'S' ? 8 : 13;
            ASSERT_EQ(load(section, msg_class, flags, output), 0) << section;
        }
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.number);
            EXPECT_EQ(msg_text(e.number), e.text != nullptr ? e.text : "(null)");
        }
    }
}

TEST_F(MsgTableTest, LongSectionGetsTheLongRecordHeader) {
    TempDir dir;
    // Two texts of 40001 stored bytes push the record beyond what a 16-bit length can hold, while
    // the second offset, 40001, still fits in its 16 bits.
    std::string a(40000, 'a');
    std::string b(40000, 'b');
    std::string source = dir.write("long.txt", "section SM 8\n32768 \"" + a + "\"\n32769 \"" + b + "\"\n");
    std::string output = dir.file("long.bin");
    ToolRun run = run_tool(dir, {"-o", output, source});
    ASSERT_EQ(run.status, 0) << run.errors;

    // 12-byte header, two offsets, two texts of 40001 bytes: 80018 = 0x13892.
    std::vector<uint8_t> bytes = ost_test::read_file(output);
    // The comparison below copies bytes 12 to 23, so the file must be at least that long before
    // the iterators are formed.
    ASSERT_GE(bytes.size(), 24u);
    // The short length field is 0, which marks the long form. The count 2 follows in its usual
    // place, then the length in four bytes and two zero bytes.
    const std::vector<uint8_t> header = {'S', 'M', 0, 0, 0, 2, 0x00, 0x01, 0x38, 0x92, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 24), header);

    ASSERT_EQ(load("SM", 8, MSG_FILENAME, output), 0);
    // The section holds positions, not full numbers, so the same "SM" can also be loaded as class
    // 9: its second text then answers to 36865 instead of 32769.
    ASSERT_EQ(load("SM", 9, MSG_FILENAME | MSG_DSK, output), 0);
    EXPECT_EQ(msg_text(SM_MSG_OF + 1), b);
    EXPECT_EQ(msg_text((9 << 12) + 1), b);
    EXPECT_EQ(msg_text((9 << 12) + 0), a);
}

TEST(MsgCompiler, ReportsBadLinesWithFileAndLine) {
    struct Case {
        const char* what;
        const char* source;
        const char* report;  // expected in the tool's error output
    };
    const Case cases[] = {
        {"message outside a section", "32768 \"x\"\n", "bad.txt:1: a message outside a section"},
        {"number of another class", "section SM 8\n\n53248 \"x\"\n", "bad.txt:3: message number 53248 is not in class 8"},
        {"no closing quote", "section SM 8\n32768 \"x\n", "bad.txt:2: text without its closing quote"},
        {"unknown escape", "section SM 8\n32768 \"\\q\"\n", "bad.txt:2: unknown escape"},
        {"zero byte", "section SM 8\n32768 \"\\x00\"\n", "bad.txt:2: a text cannot hold a zero byte"},
        {"text missing", "section SM 8\n32768 NAME\n", "bad.txt:2: expected the message text"},
        {"bad name", "section SM 8\n32768 9NAME \"x\"\n", "bad.txt:2: bad message name"},
        {"text after the text", "section SM 8\n32768 \"x\" y\n", "bad.txt:2: unexpected text after the message text"},
        {"number twice", "section SM 8\n32768 \"x\"\n32768 \"y\"\n", "bad.txt:3: message 32768 already given at "},
        {"section twice", "section SM 8\n32768 \"x\"\nsection SM 9\n", "bad.txt:3: section SM already given"},
        {"class out of range", "section SM 16\n", "bad.txt:1: a section needs its class"},
        {"long section id", "section SMX 8\n", "bad.txt:1: a section id is two characters"},
        {"unknown line", "message 1\n", "bad.txt:1: expected \"section\" or a message number"},
        {"empty section", "section SM 8\n", "bad.txt:1: the section has no messages"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case means that no output of an earlier case can be found by the
        // check for a missing file.
        TempDir dir;
        std::string source = dir.write("bad.txt", c.source);
        std::string output = dir.file("bad.bin");
        ToolRun run = run_tool(dir, {"-o", output, source});
        EXPECT_EQ(run.status, 1);
        // The report is searched for, not compared whole, because the folder in front of bad.txt
        // differs from run to run.
        EXPECT_NE(run.errors.find(c.report), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST(MsgCompiler, RefusesTextsBeyondTheOffsetRange) {
    TempDir dir;
    // Each text takes 33001 bytes with its zero byte, so the offsets would be 0, 33001 and 66002.
    // The third no longer fits in 16 bits, and it takes the short "z" to bring this about: the
    // limit is on where a text starts, not on the total size.
    std::string big(33000, 'x');
    std::string source =
        dir.write("big.txt", "section SM 8\n32768 \"" + big + "\"\n32769 \"" + big + "\"\n32770 \"z\"\n");
    ToolRun run = run_tool(dir, {"-o", dir.file("big.bin"), source});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("more than 65535 bytes"), std::string::npos) << run.errors;
}

// The runtime's own message file holds every entry of its sources, in the
// sections start-up and the application load.
TEST_F(MsgTableTest, RuntimeMessageFileHoldsEverySourceEntry) {
    std::string file = base_dir() + "/msgfile.bin";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;

    std::vector<std::string> sources;
    // OST_SOURCE_DIR must be set here, as there is no fallback: without it the path becomes
    // /data/messages, and the iterator throws if that folder does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(env_dir("OST_SOURCE_DIR") + "/data/messages")) {
        if (entry.path().extension() == ".txt") sources.push_back(entry.path().string());
    }
    // A directory is listed in no fixed order; sorting gives the tool the same arguments on each
    // run.
    std::sort(sources.begin(), sources.end());
    ASSERT_FALSE(sources.empty());
    TempDir dir;
    std::vector<std::string> args = {"--list"};
    args.insert(args.end(), sources.begin(), sources.end());
    ToolRun run = run_tool(dir, args);
    ASSERT_EQ(run.status, 0) << run.errors;

    struct Listed {
        std::string section;
        int msg_class;
        int number;
        std::string text;
    };
    std::vector<Listed> listed;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Listed l;
        std::string hex;
        // A listed line has four fields: section, class, number and the text in hexadecimal. The
        // hexadecimal form lets a text with blanks pass through >> as one field, and an empty text
        // just leaves hex empty.
        fields >> l.section >> l.msg_class >> l.number >> hex;
        if (l.section == "-") l.section.clear();
        // Two digits make one byte, so "4142" becomes "AB". Testing i + 1 against the size skips
        // an empty string and an odd last digit.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            l.text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        listed.push_back(l);
    }
    // Without a lower bound, a listing that came out nearly empty would let the comparison loop
    // pass with little checked.
    ASSERT_GT(listed.size(), 300u);

    for (int flags : {int{MSG_FILENAME}, MSG_FILENAME | MSG_DSK}) {
        SCOPED_TRACE(flags);
        const std::pair<const char*, int> sections[] = {{"SM", 8}, {"", 0},  {"DM", 13},
                                                        {"UT", 12}, {"TP", 14}, {"WB", 15}};
        for (const auto& [section, msg_class] : sections) {
            ASSERT_EQ(load(section, msg_class, flags, file), 0) << section;
        }
        for (const Listed& l : listed) {
            // An entry listed with an empty text counts as having none, so the lookup must give
            // null for it.
            EXPECT_EQ(msg_text(l.number), l.text.empty() ? "(null)" : l.text) << l.number;
        }
    }

    // Messages the runtime relies on from start-up on.
    const int needed[] = {SM_ERROR, SM_YES, SM_NO, SM_DECIMAL, 32769, 32843, 32849, 32850,
                          32851,    32852,  32853, 53276,      33182, 33210, 53376, 53429};
    // The classes of the last pass are still loaded here, so these lookups go through the
    // on-demand path.
    for (int number : needed) EXPECT_NE(sm_msgfind(number), nullptr) << number;
}

}  // namespace
