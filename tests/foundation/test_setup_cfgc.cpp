// The cfgc tool: a bad source line is reported with its file and line number,
// and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tempdir.h"
#include "test_setup_cfgc.h"

namespace {

// Runs the cfgc tool on one faulty source per table row and on one kind it does not accept. Each
// row goes through run_cfgc, which hands back the exit status, the error text and the output path.
// The first test compares these with the row and looks for files that should not exist. The second
// expects status 2 where a bad source gives 1, so the two kinds of failure stay apart.
struct BadSource {
    const char* kind;
    const char* source;
    int line;
    const char* what;  // part of the report
};

const BadSource kBadSources[] = {
    {"setup", "SMPATH = \"/a\"\nNOTAVAR = \"x\"\n", 2, "is not a set-up variable"},
    {"setup", "# options\noption 92 = 1\n", 2, "outside 0 to 91"},
    {"setup", "option 1 = 40000\n", 1, "outside -32767 to 32767"},
    {"setup", "SMPATH = \"a\"\n\nSMPATH = \"b\"\n", 3, "given twice"},
    {"setup", "\"orphan\"\n", 1, "texts without a variable"},
    {"setup", "SMPATH = \"unclosed\n", 1, "not closed"},
    {"setup", "SMPATH = \"\"\n", 1, "empty text"},
    {"setup", "SMPATH = \"a\\qb\"\n", 1, "unknown escape"},
    {"video", "\n\nlines = 300\n", 3, "outside 0 to 255"},
    {"video", "nosuch = 1\n", 1, "not a video entry"},
    {"video", "82 = 1\n", 1, "not a video entry"},
    {"video", "char 5-3 = 0 same\n", 1, "in order"},
    {"video", "bell = \"\\a\"\nbell = \"x\"\n", 2, "given twice"},
    {"keys", "XMIT \"123456789\"\n", 1, "1 to 8 bytes"},
    {"keys", "NOTAKEY \"x\"\n", 1, "is not a key"},
    {"keys", "XMIT \"a\"\nEXIT \"a\"\n", 2, "given twice in one set"},
    {"keys", "XMIT label \"Enter\"\n", 1, "needs a sequence"},
    {"keys", "timeout 300\n", 1, "outside 0 to 255"},
    {"colours", "face a device b\n", 1, "outside a family"},
    {"colours", "colour red\n", 1, "expected colour value"},
    {"colours", "family x\nface a\n", 2, "device"},
    {"colours", "hue red 4\n", 1, "not a keyword"},
};

TEST(CfgcTool, ReportsTheBadLineAndWritesNothing) {
    for (const auto& c : kBadSources) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.source);
        // A new directory for each row, so an output left by one row cannot be mistaken for that
        // of the next.
        ost_test::TempDir dir;
        const auto run = cfg_test::run_cfgc(dir, c.kind, c.source);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("source.txt:" + std::to_string(c.line) + ": "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.what), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(run.output));
        EXPECT_FALSE(std::filesystem::exists(run.output + ".tmp"));
    }
}

TEST(CfgcTool, UnknownKindIsAUsageError) {
    ost_test::TempDir dir;
    EXPECT_EQ(cfg_test::run_cfgc(dir, "fonts", "x\n").status, 2);
}

}  // namespace
