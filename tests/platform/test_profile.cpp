// Reading and writing initialisation files in the Windows profile format.
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace {

using ost_test::TempDir;

// The order and spelling of these lines matter: the enumeration test expects the names exactly as
// written here, with the repeated section listed twice and neither the commented key nor the line
// without an equals sign among the keys.
constexpr const char* kIni =
    "; a comment line\r\n"
    "[databases]\r\n"
    "default = vdb\r\n"
    "installed=sample  other\t\r\n"
    "\r\n"
    "[DBMS Sample]\r\n"
    "Driver=vdbdm32.dll\r\n"
    "case = UPPER\r\n"
    ";args=commented out\r\n"
    "quoted=\"  spaced  \"\r\n"
    "empty=\r\n"
    "number=  -42xyz\r\n"
    "huge=99999999999\r\n"
    "text=abc\r\n"
    "not a key line\r\n"
    "[databases]\r\n"
    "default=second section loses\r\n";

// The default may be null. The expected text also gives the expected return value, which is its
// length.
struct StringCase {
    const char* what;
    const char* section;
    const char* key;
    const char* default_value;
    const char* expected;
};

// Looks up each name in the same file, so that a case differs from the next only in what it asks
// for. A present but empty value counts as found and must win over the default.
TEST(Profile, ReadsValuesByCaseInsensitiveNames) {
    TempDir dir;
    std::string path = dir.write("app.ini", kIni);
    const StringCase cases[] = {
        {"plain value, blanks around it dropped", "databases", "default", "", "vdb"},
        {"trailing tab dropped, inner blanks kept", "databases", "installed", "", "sample  other"},
        {"section and key in another case", "dbms sample", "DRIVER", "", "vdbdm32.dll"},
        {"first of two sections of one name", "DATABASES", "Default", "", "vdb"},
        {"quotes removed, inner blanks kept", "dbms sample", "quoted", "", "  spaced  "},
        {"empty value is not the default", "dbms sample", "empty", "dflt", ""},
        {"commented key gives the default", "dbms sample", "args", "dflt", "dflt"},
        {"missing key gives the default", "dbms sample", "model", "none", "none"},
        {"missing section gives the default", "dbms other", "driver", "x", "x"},
        {"null default reads as empty", "dbms other", "driver", nullptr, ""},
        {"a line without '=' is not a key", "dbms sample", "not a key line", "d", "d"},
    };
    for (const StringCase& c : cases) {
        char buffer[80];
        // Filling the buffer with a letter makes an unwritten result or a lost terminator show up,
        // which a buffer of zeros could hide.
        std::memset(buffer, 'Z', sizeof buffer);
        int n = profile_get_string(c.section, c.key, c.default_value, buffer, sizeof buffer, path.c_str(), nullptr);
        EXPECT_STREQ(buffer, c.expected) << c.what;
        // The count leaves out the terminator: "vdb" gives 3.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.what;
    }
}

// A result that is too long is cut so that its terminator still fits: a buffer of 33 bytes takes
// 32 characters of the 3000 and the zero, and the return value is the 32 that were stored.
TEST(Profile, LongValuesAreCutToTheBuffer) {
    TempDir dir;
    std::string long_value(3000, 'v');
    std::string path = dir.write("long.ini", "[s]\nk=" + long_value + "\n");
    char buffer[33];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(profile_get_string("s", "k", "", buffer, sizeof buffer, path.c_str(), nullptr), 32);
    EXPECT_EQ(std::string(buffer), std::string(32, 'v'));

    // With room for one byte only the terminator is written and the count is 0.
    char one[1] = {'Z'};
    EXPECT_EQ(profile_get_string("s", "k", "", one, 1, path.c_str(), nullptr), 0);
    EXPECT_EQ(one[0], '\0');
    // A null buffer gives 0 whatever size is passed with it.
    EXPECT_EQ(profile_get_string("s", "k", "", nullptr, 10, path.c_str(), nullptr), 0);
    // A long default is cut the same way.
    char small[4];
    EXPECT_EQ(profile_get_string("s", "missing", "abcdef", small, sizeof small, path.c_str(), nullptr), 3);
    EXPECT_STREQ(small, "abc");
}

TEST(Profile, EnumeratesSectionsAndKeys) {
    TempDir dir;
    std::string path = dir.write("app.ini", kIni);
    char buffer[256];
    // A null section asks for the section names, and below a section with a null key asks for its
    // keys. Each name ends in a zero and one more zero ends the list.
    int n = profile_get_string(nullptr, nullptr, "", buffer, sizeof buffer, path.c_str(), nullptr);
    // The count includes the zero after each name but not the last one: 10 + 12 + 10 is 32 here.
    // One byte more is taken so that the closing zero is compared too.
    std::string sections(buffer, static_cast<size_t>(n) + 1);
    EXPECT_EQ(sections, std::string("databases\0DBMS Sample\0databases\0", 33));

    n = profile_get_string("dbms sample", nullptr, "", buffer, sizeof buffer, path.c_str(), nullptr);
    // The seven keys with their zeros make 42 bytes, and the closing zero makes the 43 compared
    // here.
    std::string keys(buffer, static_cast<size_t>(n) + 1);
    EXPECT_EQ(keys, std::string("Driver\0case\0quoted\0empty\0number\0huge\0text\0", 43));

    // A list that does not fit is cut to size - 2 with two terminators.
    char cut[8];
    std::memset(cut, 'Z', sizeof cut);
    // Of 8 bytes two go to the terminators, which leaves 6, just enough for "Driver". The string
    // compared below covers the whole buffer, so both zeros are checked.
    EXPECT_EQ(profile_get_string("dbms sample", nullptr, "", cut, sizeof cut, path.c_str(), nullptr), 6);
    EXPECT_EQ(std::string(cut, 8), std::string("Driver\0\0", 8));

    // Missing section: an empty list.
    EXPECT_EQ(profile_get_string("nothing", nullptr, "", buffer, sizeof buffer, path.c_str(), nullptr), 0);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(Profile, ReadsIntegers) {
    TempDir dir;
    std::string path = dir.write("app.ini", kIni);
    // The default stands in for a missing key only. A key that is there but has no digits reads as
    // 0.
    struct IntCase {
        const char* key;
        int default_value;
        int expected;
    } const cases[] = {
        {"number", 7, -42},      // digits up to the first other character
        {"text", 7, 0},          // no digits
        {"empty", 7, 0},         // present but empty
        {"missing", 7, 7},       // missing key
        {"huge", 7, INT_MAX},    // saturates
    };
    // The value 99999999999 is beyond the range of an int and must stop at INT_MAX instead of
    // wrapping round.
    for (const IntCase& c : cases)
        EXPECT_EQ(profile_get_int("dbms sample", c.key, c.default_value, path.c_str(), nullptr), c.expected) << c.key;
    // The key exists in the other file, so the 5 shows that a missing file gives the default.
    EXPECT_EQ(profile_get_int("dbms sample", "number", 5, dir.file("absent.ini").c_str(), nullptr), 5);
}

// An empty and a null file name count as a missing file too: values come back as the default with
// its length, 4 for "dflt", and a list of sections comes back empty.
TEST(Profile, MissingFileGivesDefaults) {
    TempDir dir;
    std::string path = dir.file("absent.ini");
    char buffer[16];
    EXPECT_EQ(profile_get_string("s", "k", "dflt", buffer, sizeof buffer, path.c_str(), nullptr), 4);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(profile_get_string(nullptr, nullptr, "", buffer, sizeof buffer, path.c_str(), nullptr), 0);
    EXPECT_EQ(profile_get_string("s", "k", "dflt", buffer, sizeof buffer, "", nullptr), 4);
    EXPECT_EQ(profile_get_string("s", "k", "dflt", buffer, sizeof buffer, nullptr, nullptr), 4);
}

// Something other than a regular file at the name (a FIFO nobody writes to,
// a device that never ends, a folder) reads as a missing file, at once, and
// a write leaves it as it is.
TEST(Profile, WhatIsNoRegularFileReadsAsMissingAndIsNotReplaced) {
    TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a reader
    // that did not look at the kind of file first would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(path);
        char buffer[16];
        EXPECT_EQ(profile_get_string("s", "k", "dflt", buffer, sizeof buffer, path.c_str(), nullptr), 4);
        EXPECT_STREQ(buffer, "dflt");
        EXPECT_EQ(profile_get_int("s", "k", 7, path.c_str(), nullptr), 7);
    }
    // The write must report failure with 0. Putting a new file in place of the name would succeed
    // on a FIFO and destroy it, which the check of the file type below would show.
    EXPECT_EQ(profile_write_string("s", "k", "v", fifo.c_str(), nullptr), 0);
    struct stat st {};
    // Looks at the name itself and not at what a link points to, so a replacement by a link would
    // be seen as well.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Runs a function with the current directory changed to dir.
template <typename F>
void in_directory(const std::string& dir, F f) {
    // The current directory belongs to the whole process, so the old one is noted before the
    // change and set again after the function has run. The ASSERT macros return from this helper,
    // which is why it has to return void.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    f();
    ASSERT_EQ(chdir(old), 0);
}

TEST(Profile, BareNameIsLookedForInCurrentThenBaseDirectory) {
    TempDir current;
    TempDir base;
    base.write("app.ini", "[s]\nk=base\n");
    // The same bare name is read twice. At first only the base directory has the file; once the
    // current directory has one too, that one wins, which also shows that the second call looks at
    // the files again and does not reuse the first answer.
    in_directory(current.path(), [&] {
        char buffer[16];
        profile_get_string("s", "k", "", buffer, sizeof buffer, "app.ini", base.path().c_str());
        EXPECT_STREQ(buffer, "base");
        current.write("app.ini", "[s]\nk=current\n");
        profile_get_string("s", "k", "", buffer, sizeof buffer, "app.ini", base.path().c_str());
        EXPECT_STREQ(buffer, "current");
        // A name with a directory is not looked for elsewhere.
        profile_get_string("s", "k", "none", buffer, sizeof buffer, "./sub/app.ini", base.path().c_str());
        EXPECT_STREQ(buffer, "none");
    });
}

// Gives the file's bytes unchanged, so line ends can be compared exactly.
std::string read_text(const std::string& path) {
    std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The writes build on each other, and the one comparison after them checks their joint result, so
// their order must stay as it is.
TEST(Profile, WritesReplaceAddAndRemove) {
    TempDir dir;
    std::string path = dir.write("app.ini", "; keep me\n[one]\na=1\nb=2\n\n[two]\nc=3\n");
    // The key is found without regard to case, but its line is written in the caller's spelling:
    // a=1 becomes A=10, while the header stays [one].
    EXPECT_EQ(profile_write_string("ONE", "A", "10", path.c_str(), nullptr), 1);   // replace
    EXPECT_EQ(profile_write_string("one", "z", "26", path.c_str(), nullptr), 1);   // add to section
    EXPECT_EQ(profile_write_string("three", "d", "4", path.c_str(), nullptr), 1);  // add section
    EXPECT_EQ(profile_write_string("one", "b", nullptr, path.c_str(), nullptr), 1);  // remove key
    // A null value removes the key; a null key removes the whole section with its header.
    EXPECT_EQ(profile_write_string("two", nullptr, nullptr, path.c_str(), nullptr), 1);  // remove section
    // The new key stands before the blank line that ends its section, comment and blank line
    // survive, and line ends that were a bare newline have all become CR LF.
    EXPECT_EQ(read_text(path), "; keep me\r\n[one]\r\nA=10\r\nz=26\r\n\r\n[three]\r\nd=4\r\n");

    char buffer[16];
    profile_get_string("one", "a", "", buffer, sizeof buffer, path.c_str(), nullptr);
    EXPECT_STREQ(buffer, "10");
    // There is no section to write to, so the call fails with 0.
    EXPECT_EQ(profile_write_string(nullptr, "k", "v", path.c_str(), nullptr), 0);
    // No temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(Profile, WriteCreatesAMissingFile) {
    TempDir dir;
    std::string path = dir.file("new.ini");
    // A missing file is no error for a write: it is created with the section header and the key.
    EXPECT_EQ(profile_write_string("s", "k", "v", path.c_str(), nullptr), 1);
    EXPECT_EQ(read_text(path), "[s]\r\nk=v\r\n");
    // Into a directory that does not exist: failure, nothing created.
    EXPECT_EQ(profile_write_string("s", "k", "v", dir.file("no/such.ini").c_str(), nullptr), 0);
}

}  // namespace
