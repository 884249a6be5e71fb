// Building file names from a path, a directory and an extension.
#include <gtest/gtest.h>

#include <string>

#include "foundation/alloc.h"
#include "foundation/osfile.h"
#include "sm_option.h"

namespace {

// Sets the three extension options for one test and restores the defaults.
class FnameTest : public testing::Test {
protected:
    // The options live outside the fixture and sm_option reads the same values, so a test that
    // left FE_FRONT or '_' behind would change the names built by the tests after it.
    void TearDown() override {
        fname_ext_option(F_EXTREC, 0);
        fname_ext_option(F_EXTOPT, FE_BACK);
        fname_ext_option(F_EXTSEP, '.');
    }
    // A separator of 0 means that no separator is used. None of the three values may be 0xffff,
    // which makes fname_ext_option read the option instead of setting it.
    static void options(int rec, int opt, int sep) {
        fname_ext_option(F_EXTREC, rec);
        fname_ext_option(F_EXTOPT, opt);
        fname_ext_option(F_EXTSEP, sep);
    }
};

struct FnameCase {
    const char* what;
    const char* path;
    const char* dir;
    const char* ext;
    // Values used here: 1 removes the extension, 2 adds one, 3 replaces it, 4 adds one only when
    // there is none. 8 puts dir in place of the name, and 16 takes the whole path as the name, so
    // a dot in a directory counts too.
    int flags;
    const char* want;
};

// The name from fname_make belongs to the caller, so it is copied into a string and then released
// with sm_ffree. A null result becomes "<null>", which lets a table row expect it like any other
// text.
std::string made(const FnameCase& c) {
    char* name = fname_make(c.path, c.dir, c.ext, c.flags);
    if (name == nullptr) return "<null>";
    std::string s(name);
    sm_ffree(name);
    return s;
}

void check(const FnameCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(made(cases[i]), cases[i].want);
    }
}

// These rows need the default options: F_EXTREC 0, FE_BACK and '.'. For "a.b/name" with 3 the
// search for a separator stays behind the slash, finds none and gives "a.b/name.x"; with 3 | 16 it
// finds the dot after "a" and everything from there on is replaced, giving "a.x".
const FnameCase kBackCases[] = {
    {"replace", "a\\b\\name.scr", nullptr, "bin", 3, "a\\b\\name.bin"},
    {"add only when none: has one", "a\\b\\name.scr", nullptr, "bin", 4, "a\\b\\name.scr"},
    {"add with F_EXTREC 0 replaces", "a\\b\\name.scr", nullptr, "bin", 2, "a\\b\\name.bin"},
    {"add only when none: has none", "a/b/name", nullptr, "bin", 4, "a/b/name.bin"},
    {"remove", "name.scr", nullptr, nullptr, 1, "name"},
    {"leading separator of ext dropped", "name.scr", nullptr, ".bin", 3, "name.bin"},
    {"last separator counts", "name.tar.gz", nullptr, "bin", 3, "name.tar.bin"},
    {"dot in a directory is no extension", "a.b/name", nullptr, "x", 3, "a.b/name.x"},
    {"whole path is the name", "a.b/name", nullptr, "x", 3 | 16, "a.x"},
    {"ext - with add", "name.scr", nullptr, "-", 2, "name.scr"},
    {"ext - with add-if-none", "name", nullptr, "-", 4, "name"},
    {"empty ext", "name.scr", nullptr, "", 2, "name.scr"},
    {"dir replaces the path's directory", "x/y/name.scr", "other", "bin", 3, "other/name.bin"},
    {"dir ending in a separator", "x/y/name.scr", "other\\", nullptr, 0, "other\\name.scr"},
    {"dir ending in a drive colon", "name", "c:", nullptr, 0, "c:name"},
    {"flags 8 replace the name", "a/b/old.scr", "new.txt", nullptr, 8, "a/b/new.txt"},
    {"flags 8 keep a drive", "c:old", "new", nullptr, 8, "c:new"},
    {"no directory", "name.scr", nullptr, nullptr, 0, "name.scr"},
    {"leading dot is no extension", ".profile", nullptr, "bin", 4, ".profile.bin"},
    {"separator run", "a\\/:name", nullptr, "x", 2, "a\\/:name.x"},
    {"null path", nullptr, nullptr, "x", 2, "<null>"},
};

TEST_F(FnameTest, BackExtensions) { check(kBackCases, std::size(kBackCases)); }

// F_EXTREC matters to flag 2 only: at 0 adding replaces "scr", at 1 it stacks a second extension
// behind it. Flag 3 cuts the old extension in both settings.
TEST_F(FnameTest, AddingKeepsTheExtensionWhenExtRecIsSet) {
    options(1, FE_BACK, '.');
    const FnameCase cases[] = {
        {"add appends", "name.scr", nullptr, "bin", 2, "name.scr.bin"},
        {"replace still replaces", "name.scr", nullptr, "bin", 3, "name.bin"},
    };
    check(cases, std::size(cases));
}

// With FE_FRONT the extension is the text before the first separator of the name. In
// "d.x/scr.order.old" the dot in the directory is passed over, "scr" is replaced and ".old" stays
// as part of the name.
TEST_F(FnameTest, FrontExtensions) {
    options(0, FE_FRONT, '.');
    const FnameCase cases[] = {
        {"replace", "scr.order", nullptr, "bin", 3, "bin.order"},
        {"separator kept at the end of ext", "scr.order", nullptr, "bin.", 3, "bin.order"},
        {"first separator after the name start", "d.x/scr.order.old", nullptr, "bin", 3, "d.x/bin.order.old"},
        {"add when none", "order", nullptr, "bin", 4, "bin.order"},
        {"remove", "scr.order", nullptr, nullptr, 1, "order"},
    };
    check(cases, std::size(cases));
}

TEST_F(FnameTest, NoSeparatorCutsTheExtensionToExtRec) {
    // Without a separator F_EXTREC serves as the length of the extension: 2 takes "bi" from "bin",
    // which is joined directly to the name.
    options(2, FE_BACK, 0);
    const FnameCase cases[] = {
        {"back", "name", nullptr, "bin", 4, "namebi"},
    };
    check(cases, std::size(cases));
    options(2, FE_FRONT, 0);
    const FnameCase front[] = {
        {"front", "name", nullptr, "bin", 4, "biname"},
    };
    check(front, std::size(front));
}

TEST_F(FnameTest, BuildWritesIntoTheCallersBuffer) {
    char buffer[64];
    // The result is the buffer itself, not an allocated name, so nothing is freed. The caller
    // provides the room: "dir/name.scr" takes 12 characters and the NUL.
    EXPECT_EQ(fname_build(buffer, "dir/name", nullptr, "scr", 4), buffer);
    EXPECT_STREQ(buffer, "dir/name.scr");
    EXPECT_EQ(fname_build(buffer, nullptr, nullptr, "scr", 4), nullptr);
}

TEST_F(FnameTest, OptionAccessorReadsWithFfff) {
    // A value of 0xffff only reads. Any other value is stored and the one before it comes back, so
    // setting '_' still answers '.'. An option number of 3 answers -1.
    EXPECT_EQ(fname_ext_option(F_EXTSEP, 0xffff), '.');
    EXPECT_EQ(fname_ext_option(F_EXTSEP, '_'), '.');
    EXPECT_EQ(fname_ext_option(F_EXTSEP, 0xffff), '_');
    EXPECT_EQ(fname_ext_option(3, 1), -1);
}

// The extension options are behaviour options: what sm_option sets (from Zel,
// a set-up file or the C interface) is what file names are built with.
TEST_F(FnameTest, ExtensionOptionsAreTheBehaviourOptions) {
    // The steps build on one another: each call keeps what the earlier ones set. '_' becomes the
    // separator, then the extension moves to the front, then adding stops replacing, so
    // "scr_order" ends as "bin_scr_order".
    EXPECT_EQ(sm_option(F_EXTSEP, '_'), '.');
    EXPECT_EQ(made({"", "name_scr", nullptr, "bin", 3, ""}), "name_bin");
    EXPECT_EQ(sm_option(F_EXTOPT, FE_FRONT), FE_BACK);
    EXPECT_EQ(made({"", "scr_order", nullptr, "bin", 3, ""}), "bin_order");
    EXPECT_EQ(sm_option(F_EXTREC, 1), 0);
    EXPECT_EQ(made({"", "scr_order", nullptr, "bin", 2, ""}), "bin_scr_order");
    // Both accessors see one value.
    EXPECT_EQ(fname_ext_option(F_EXTREC, 0xffff), 1);
    // Now the other direction: a value set through fname_ext_option is read back through
    // sm_option.
    fname_ext_option(F_EXTSEP, '.');
    EXPECT_EQ(sm_option(F_EXTSEP, OPTION_READ_ONLY), '.');
}

}  // namespace
