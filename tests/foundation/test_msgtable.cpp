// The message table: loading sections eagerly and on demand, lookup order,
// overrides, removal, derived values and the loader's codes on damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/msgtable.h"
#include "foundation/setup.h"
#include "sm_msgs.h"
#include "support/objwriter.h"
#include "support/tempdir.h"
#include "test_msg_support.h"
#include "test_os_env.h"

namespace {

using ost_test::BeBytes;
using ost_test::msg_file;
using ost_test::msg_text;
using ost_test::MsgTableTest;
using ost_test::ObjWriter;
using ost_test::TempDir;

// A message number is its class times 4096 plus its position: class 8 starts at 32768 and class 9
// at 36864.
constexpr int kClass8 = 8 << 12;
constexpr int kClass9 = 9 << 12;

// The empty text at position 1 stands for a message without a text. The last one has no following
// offset to end it, so its extent must be taken from the end of the record.
const std::vector<std::string> kSmTexts = {"first", "", "third %s", "x", "the last text reaches the record's end"};

int load_file(const char* section, int msg_class, int flags, const std::string& path) {
    return sm_msgread(section, msg_class, flags, const_cast<char*>(path.c_str()));
}

// The listing itself holds a descriptor open while it counts, so the result is one too high on
// each call. Only the difference between two calls has a meaning.
size_t open_descriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(MsgTableTest, MissingMessageShowsClassAndNumber) {
    EXPECT_EQ(sm_msgfind(SM_ERROR), nullptr);
    EXPECT_STREQ(sm_msg_get(SM_ERROR), "<8-19>");
    // sm_msg_get builds a substitute from class and position where sm_msgfind gives null: 53248 is
    // 13 * 4096, so the rest, 300, is the position.
    EXPECT_STREQ(sm_msg_get(53248 + 300), "<13-300>");
    EXPECT_STREQ(sm_msg_get(5), "<0-5>");
}

TEST_F(MsgTableTest, EagerAndOnDemandClassesAnswerAlike) {
    TempDir dir;
    // "ZZ" has offsets 0, 0, 2: its first text is empty (a zero-length extent),
    // which must not show the text that follows it.
    ObjWriter w;
    w.header(ost_test::kMsgVersion, ost_test::kMsgKind)
        .record('S', 'M', static_cast<unsigned>(kSmTexts.size()), ost_test::msg_section_body(kSmTexts))
        .record('Z', 'Z', 3, BeBytes().u16(0).u16(0).u16(2).text0("a").text0("bc"))
        .end();
    std::string path = w.write(dir, "msgs.bin");
    // Classes 8 and 10 are read eagerly, 9 and 11 on demand, from the same two sections, so each
    // pair must agree at every position.
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);
    ASSERT_EQ(load_file("SM", 9, MSG_FILENAME | MSG_DSK, path), 0);
    ASSERT_EQ(load_file("ZZ", 10, MSG_FILENAME, path), 0);
    ASSERT_EQ(load_file("ZZ", 11, MSG_FILENAME | MSG_DSK, path), 0);

    // Eight positions run past the end of both sections, which hold five and three texts, so the
    // answers beyond the end are compared as well.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(msg_text(kClass8 + i), msg_text(kClass9 + i));
        EXPECT_EQ(msg_text((10 << 12) + i), msg_text((11 << 12) + i));
    }
    EXPECT_EQ(msg_text(kClass9 + 0), "first");
    EXPECT_EQ(msg_text(kClass9 + 1), "(null)");
    EXPECT_EQ(msg_text(kClass9 + 2), "third %s");
    EXPECT_EQ(msg_text(kClass9 + 4), kSmTexts[4]);
    EXPECT_EQ(msg_text(kClass9 + 5), "(null)");
    EXPECT_EQ(msg_text((11 << 12) + 0), "(null)");
    EXPECT_EQ(msg_text((11 << 12) + 1), "a");
    EXPECT_EQ(msg_text((11 << 12) + 2), "bc");
    // An empty text is treated like a missing one here too and gives the substitute, not an empty
    // string.
    EXPECT_STREQ(sm_msg_get(kClass9 + 1), "<9-1>");
}

TEST_F(MsgTableTest, NumberOfAnUnloadedClassAboveALoadedOneIsNotFound) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}}).write(dir, "msgs.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);
    // 36864 is the first number of class 9, which is also position 4096 counted from the start of
    // class 8. Class 8 has only five texts, so neither reading finds anything.
    EXPECT_EQ(sm_msgfind(36864), nullptr);
    EXPECT_STREQ(sm_msg_get(36864), "<9-0>");
    EXPECT_EQ(sm_msgfind(-1), nullptr);

    // A section longer than a class answers by its own count: number 36864
    // is index 4096 of class 8 while class 9 is not loaded, and class 9's own
    // text once it is.
    std::vector<std::string> many(4097, "t");
    many[4095] = "last of class 8";
    many[4096] = "beyond the class";
    path = msg_file({{"SM", many}}).write(dir, "many.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);
    EXPECT_EQ(msg_text(kClass8 + 4095), "last of class 8");
    EXPECT_EQ(msg_text(36864), "beyond the class");
    // Position 4097 is one past the last of the 4097 texts.
    EXPECT_EQ(sm_msgfind(36865), nullptr);
    // Once class 9 is loaded its own position 0, a plain "t", wins over the overlong class 8.
    ASSERT_EQ(load_file("SM", 9, MSG_FILENAME, path), 0);
    EXPECT_EQ(msg_text(36864), "t");
}

TEST_F(MsgTableTest, NoReplaceKeepsTheFirstTexts) {
    TempDir dir;
    std::string first = msg_file({{"DM", {"one"}}}).write(dir, "first.bin");
    std::string second = msg_file({{"DM", {"two"}}}).write(dir, "second.bin");
    EXPECT_EQ(load_file("DM", 13, MSG_FILENAME | MSG_NOREPLACE, first), 0);
    // A result of 1 says that the class was already loaded and has been left alone. It is not an
    // error, as those are negative.
    EXPECT_EQ(load_file("DM", 13, MSG_FILENAME | MSG_NOREPLACE, second), 1);
    EXPECT_EQ(msg_text(DM_MSG_OF), "one");
    // Without the flag the class is replaced.
    EXPECT_EQ(load_file("DM", 13, MSG_FILENAME, second), 0);
    EXPECT_EQ(msg_text(DM_MSG_OF), "two");
}

TEST_F(MsgTableTest, SectionWithoutIdLoadsIntoItsClass) {
    TempDir dir;
    std::string path = msg_file({{"SM", {"sm"}}, {"", {"zero", "one"}}}).write(dir, "msgs.bin");
    // A null name, an empty one and one that starts with a blank all choose the section without an
    // id. The cast on nullptr gives the list elements one common type.
    for (const char* section : {static_cast<const char*>(nullptr), "", " x"}) {
        SCOPED_TRACE(section != nullptr ? section : "null");
        ASSERT_EQ(load_file(section, 0, MSG_FILENAME, path), 0);
        EXPECT_EQ(msg_text(1), "one");
        // Removing the class makes the next pass load its texts anew, so a leftover from this pass
        // cannot answer for it.
        ASSERT_EQ(sm_msg_del(0), 0);
    }
}

TEST_F(MsgTableTest, OverridesComeFirstAndFallBackWhenCleared) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}}).write(dir, "msgs.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);

    // Numbers that share the upper digits live side by side in the tree.
    const int numbers[] = {kClass8 + 0, kClass8 + 1, kClass8 + 16, kClass8 + 256, 61440, 0};
    // In hexadecimal the numbers are 8000, 8001, 8010, 8100, f000 and 0, so they part at different
    // digits. Classes 15 and 0 are not loaded, which shows that an override needs no class behind
    // it.
    for (int n : numbers) ASSERT_EQ(sm_msg_set(n, ("over " + std::to_string(n)).c_str()), 0);
    for (int n : numbers) EXPECT_EQ(msg_text(n), "over " + std::to_string(n));
    // A number between the overridden ones still gets the text of its section.
    EXPECT_EQ(msg_text(kClass8 + 2), "third %s");

    // A null text takes the override away and the loaded text shows again.
    ASSERT_EQ(sm_msg_set(kClass8, nullptr), 0);
    EXPECT_EQ(msg_text(kClass8), "first");
    // An empty override does not leave the earlier "over 32769" in place either. The loaded text
    // at position 1 is itself empty, so the lookup ends with nothing.
    ASSERT_EQ(sm_msg_set(kClass8 + 1, ""), 0);
    EXPECT_EQ(msg_text(kClass8 + 1), "(null)");

    msg_overrides_clear();
    // Position 16 lies beyond the five loaded texts, so its override was the only source it had.
    EXPECT_EQ(msg_text(kClass8 + 16), "(null)");
    EXPECT_EQ(msg_text(61440), "(null)");
}

TEST_F(MsgTableTest, RemovingAClass) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}}).write(dir, "msgs.bin");
    EXPECT_EQ(sm_msg_del(8), -1);
    EXPECT_EQ(sm_msg_hastype(8), 0);
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);
    // Class 12 reads from the same file on demand and serves below to show that removing class 8
    // does not disturb it.
    ASSERT_EQ(load_file("SM", 12, MSG_FILENAME | MSG_DSK, path), 0);
    EXPECT_EQ(sm_msg_hastype(8), 1);
    // A bit set far above the class number is ignored, so this still asks about class 8. The value
    // 24, in contrast, is not cut down to 8, although the two differ only by 16.
    EXPECT_EQ(sm_msg_hastype(8 + (1 << 24)), 1);
    EXPECT_EQ(sm_msg_hastype(24), 0);

    // MSG_DELETE does the work of sm_msg_del through the loading call and needs neither a section
    // nor a source.
    EXPECT_EQ(sm_msgread(nullptr, 8, MSG_DELETE, nullptr), 0);
    EXPECT_EQ(sm_msg_hastype(8), 0);
    EXPECT_EQ(sm_msgfind(kClass8), nullptr);
    EXPECT_EQ(msg_text((12 << 12) + 3), "x");
    EXPECT_EQ(sm_msg_del(12), 0);
    EXPECT_EQ(sm_msgfind((12 << 12) + 3), nullptr);
    EXPECT_EQ(sm_msg_del(12), -1);
    // A class outside 0 to 15 gives the same -1 as one that is not loaded.
    EXPECT_EQ(sm_msg_del(16), -1);
}

TEST_F(MsgTableTest, OnDemandClassesFromOneFileShareItAndOutliveEachOther) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}, {"DM", {"dm zero", "dm one"}}}).write(dir, "msgs.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME | MSG_DSK, path), 0);
    // The count is taken with the file already open for class 8. If class 13 opened the file
    // again, the next count would be one higher.
    size_t open_after_first = open_descriptors();
    ASSERT_EQ(load_file("DM", 13, MSG_FILENAME | MSG_DSK, path), 0);
    EXPECT_EQ(open_descriptors(), open_after_first);

    ASSERT_EQ(sm_msg_del(8), 0);
    EXPECT_EQ(msg_text(DM_MSG_OF + 1), "dm one");
    EXPECT_EQ(open_descriptors(), open_after_first);
    ASSERT_EQ(sm_msg_del(13), 0);
    // Removing the last class that reads the file closes it, so exactly one descriptor goes away.
    EXPECT_EQ(open_descriptors(), open_after_first - 1);
}

// Classes read on demand from one open stream keep the same file: removing
// or reloading one leaves the others reading it, and every object over the
// stream is freed with the last class (the stream stays the caller's).
TEST_F(MsgTableTest, OnDemandClassesFromOneStreamShareIt) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}, {"DM", {"dm zero", "dm one"}}}).write(dir, "msgs.bin");
    FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(sm_msgread("SM", 8, MSG_FILEPTR | MSG_DSK, stream), 0);
    ASSERT_EQ(sm_msgread("DM", 13, MSG_FILEPTR | MSG_DSK, stream), 0);
    // Class 12 takes section "DM" a second time, so two classes read the same section through the
    // shared stream.
    ASSERT_EQ(sm_msgread("DM", 12, MSG_FILEPTR | MSG_DSK, stream), 0);
    // This load replaces a class that is itself one of the users of the stream; the file must stay
    // usable for the new class 8 and the others.
    ASSERT_EQ(sm_msgread("SM", 8, MSG_FILEPTR | MSG_DSK, stream), 0) << "reloaded from the same stream";
    EXPECT_EQ(msg_text(kClass8), kSmTexts[0]);
    ASSERT_EQ(sm_msg_del(8), 0);
    EXPECT_EQ(msg_text(DM_MSG_OF + 1), "dm one");
    ASSERT_EQ(sm_msg_del(13), 0);
    EXPECT_EQ(msg_text((12 << 12) + 1), "dm one");
    ASSERT_EQ(sm_msg_del(12), 0);
    // The stream may only be closed after the last on-demand class is gone, as each lookup may
    // read from it. A result of 0 also shows that the table had not closed it.
    EXPECT_EQ(std::fclose(stream), 0);
}

TEST_F(MsgTableTest, ReloadedOnDemandClassNeverShowsCachedOldTexts) {
    TempDir dir;
    std::string a = msg_file({{"SM", {"old zero", "old one"}}}).write(dir, "a.bin");
    std::string b = msg_file({{"SM", {"new zero", "new one"}}}).write(dir, "b.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME | MSG_DSK, a), 0);
    // This lookup matters for what follows: without it the old text would not have been fetched,
    // and a stale copy could not show up after the reload.
    EXPECT_EQ(msg_text(kClass8 + 1), "old one");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME | MSG_DSK, b), 0);
    EXPECT_EQ(msg_text(kClass8 + 1), "new one");
    // The second half repeats the check by way of removal, then returns to the first file, so the
    // texts of the second must be gone as well.
    ASSERT_EQ(sm_msg_del(8), 0);
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME | MSG_DSK, a), 0);
    EXPECT_EQ(msg_text(kClass8 + 1), "old one");
}

TEST_F(MsgTableTest, OnDemandTextsOutnumberingTheCacheAreReadAgain) {
    TempDir dir;
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i) texts.push_back("text " + std::to_string(i));
    std::string path = msg_file({{"SM", texts}}).write(dir, "msgs.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME | MSG_DSK, path), 0);
    // The second round asks for the early texts after all the later ones have been read, so any
    // that were pushed out must be fetched from the file again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 12; ++i) EXPECT_EQ(msg_text(kClass8 + i), texts[i]);
    }
}

TEST_F(MsgTableTest, OnDemandFileThatShrankGivesNoTexts) {
    TempDir dir;
    // Texts well beyond what the stream keeps buffered.
    std::vector<std::string> texts;
    // Twenty texts of 3001 stored bytes make 60020 bytes, and the last starts at 57019, so every
    // offset still fits in 16 bits.
    for (int i = 0; i < 20; ++i) texts.push_back(std::string(3000, static_cast<char>('a' + i)));
    std::string path = msg_file({{"SM", texts}}).write(dir, "msgs.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME | MSG_DSK, path), 0);
    EXPECT_EQ(msg_text(kClass8 + 19), texts[19]);
    // Twenty bytes leave the file header, the section's header and a single offset, so no text is
    // left on disk.
    std::filesystem::resize_file(path, 20);
    // Text 19 was read before the cut and may still be held in memory, so it is left out. The
    // others must give null, not partial or old bytes.
    for (int i = 5; i < 19; ++i) EXPECT_EQ(sm_msgfind(kClass8 + i), nullptr) << i;
}

TEST_F(MsgTableTest, SourcesOtherThanFileNames) {
    TempDir dir;
    ObjWriter w = msg_file({{"SM", {"from memory"}}});
    std::string path = w.write(dir, "msgs.bin");

    // An image in memory is read through a window of 65520 bytes.
    std::vector<uint8_t> image(65520, 0);
    // The image must be as large as the window even though the file is tiny; the bytes after the
    // copied file stay zero.
    std::copy(w.bytes().begin(), w.bytes().end(), image.begin());
    EXPECT_EQ(sm_msgread("SM", 8, MSG_MEMORY, image.data()), 0);
    EXPECT_EQ(msg_text(kClass8), "from memory");
    EXPECT_EQ(sm_msg_read("SM", 9, 0, image.data()), 0);
    EXPECT_EQ(msg_text(kClass9), "from memory");

    // An open stream is read from its start and stays open.
    FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    // Position 7 is in the middle of the file header, so loading from where the stream stands
    // would fail.
    std::fseek(stream, 7, SEEK_SET);
    EXPECT_EQ(sm_msgread("SM", 10, MSG_FILEPTR, stream), 0);
    EXPECT_EQ(sm_msgread("SM", 11, MSG_FILEPTR | MSG_DSK, stream), 0);
    EXPECT_EQ(msg_text((11 << 12)), "from memory");
    // Class 11 still reads through the stream on demand and has to go before fclose.
    EXPECT_EQ(sm_msg_del(11), 0);
    EXPECT_EQ(std::fclose(stream), 0);

    {
        ost_test::ScopedEnv env("OST_TEST_MSGFILE", path.c_str());
        // With MSG_ENVIRON the source is the name of a variable that holds the path, not the path
        // itself.
        EXPECT_EQ(sm_msgread("SM", 12, MSG_ENVIRON, const_cast<char*>("OST_TEST_MSGFILE")), 0);
    }
    {
        ost_test::ScopedEnv env("SMMSGS", path.c_str());
        EXPECT_EQ(sm_msgread("SM", 13, MSG_DEFAULT, nullptr), 0);
        // sm_d_msg_read takes no source at all and goes to the same default place as MSG_DEFAULT.
        EXPECT_EQ(sm_d_msg_read("SM", 14, 0), 0);
    }
    {
        // The set-up value comes before the environment.
        ost_test::ScopedEnv env("SMMSGS", "/nonexistent/msgs.bin");
        // The load below can only succeed through this value, since the variable names a file that
        // does not exist. Clearing it afterwards brings the variable back into use, and the same
        // call then gives -2.
        ASSERT_EQ(setup_startup_value_set(SI_MSGS, path.c_str()), 0);
        EXPECT_EQ(sm_msgread("SM", 13, MSG_DEFAULT, nullptr), 0);
        ASSERT_EQ(setup_startup_value_set(SI_MSGS, nullptr), 0);
        EXPECT_EQ(sm_msgread("SM", 13, MSG_DEFAULT, nullptr), -2);
    }
    // An object name is searched for, with the default extension added.
    std::string without_extension = dir.file("msgs");
    EXPECT_EQ(sm_n_msg_read("SM", 15, 0, without_extension.c_str()), 0);
    EXPECT_EQ(msg_text((15 << 12)), "from memory");
    // The third argument is 1 here and asks to keep what is loaded: class 15 was filled just
    // above, so the answer is 1.
    EXPECT_EQ(sm_n_msg_read("SM", 15, 1, without_extension.c_str()), 1);
    // A name that cannot be found gives -1, where MSG_FILENAME with a missing file gives -2.
    EXPECT_EQ(sm_n_msg_read("SM", 15, 0, dir.file("absent").c_str()), -1);

    // An open file object stays with its owner.
    KvFile* file = kv_disk_open(path.c_str(), 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(msg_read_open_file("SM", 0, 0, file), 0);
    EXPECT_EQ(msg_text(0), "from memory");
    // Seeking works only while the file object is open, so this shows that loading did not close
    // it. The caller closes it afterwards.
    EXPECT_EQ(kv_file_seek(file, 0, 0), 0);
    kv_file_close(file, 0);
}

TEST_F(MsgTableTest, RequestsThatCannotBeServed) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}}).write(dir, "msgs.bin");
    std::vector<uint8_t> image(65520, 0);
    ost_test::ScopedEnv no_default("SMMSGS", nullptr);
    ost_test::ScopedEnv no_variable("OST_TEST_NO_SUCH_VARIABLE", nullptr);
    struct Case {
        const char* what;
        int msg_class;
        int flags;
        void* source;
        int code;
    };
    // The codes fall into three groups. -1 means that there is nothing to read from: no variable,
    // no image. -2 means that a file or stream could not be opened or was not given. -8 means that
    // the request itself is invalid, whatever the source: an unknown source kind, a class outside
    // 0 to 15, or an image in memory asked for on demand. The last cases pass a good image pointer
    // or a good file, so only the request can be at fault.
    const Case cases[] = {
        {"SMMSGS not set", 8, MSG_DEFAULT, nullptr, -1},
        {"variable not set", 8, MSG_ENVIRON, const_cast<char*>("OST_TEST_NO_SUCH_VARIABLE"), -1},
        {"no image", 8, MSG_MEMORY, nullptr, -1},
        {"file missing", 8, MSG_FILENAME, const_cast<char*>("/nonexistent/msgs.bin"), -2},
        {"no stream", 8, MSG_FILEPTR, nullptr, -2},
        {"source 6", 8, 6, nullptr, -8},
        {"source 7", 8, 7, nullptr, -8},
        {"memory on demand", 8, MSG_MEMORY | MSG_DSK, image.data(), -8},
        {"class 16", 16, MSG_FILENAME, const_cast<char*>(path.c_str()), -8},
        {"class -1", -1, MSG_FILENAME, const_cast<char*>(path.c_str()), -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_msgread("SM", c.msg_class, c.flags, c.source), c.code);
    }
    EXPECT_EQ(sm_d_msg_read("SM", 8, 0), -1);
    EXPECT_EQ(sm_msg_read("SM", 8, 0, nullptr), -1);
    // None of the refused requests may leave class 8 marked as loaded.
    EXPECT_EQ(sm_msg_hastype(8), 0);
}

// Damaged and foreign files: each gives its code, eagerly and on demand, and
// leaves the class loaded before untouched.
TEST_F(MsgTableTest, DamagedFilesGiveTheirCodes) {
    std::vector<std::string> two = {"aa", "bb"};
    // The count is passed apart from the body, so a record can claim more messages than it holds.
    auto sm_with = [](const BeBytes& body, unsigned count) {
        ObjWriter w;
        w.header(ost_test::kMsgVersion, ost_test::kMsgKind).record('S', 'M', count, body).end();
        return w.bytes();
    };
    ObjWriter good = msg_file({{"SM", two}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    };
    // -4 is a file of another sort, -7 a version out of range, -3 an absent section. -5 is a
    // broken chain of records met before the section is found, such as a length of 3 where the
    // header alone takes 6. -6 is damage in the section itself: a count of 40 needs 80 bytes of
    // offsets where the body has 10, and offset 50 points past 6 bytes of texts. Cutting 9 bytes
    // off the good file removes its 6-byte end record and the last text.
    const std::vector<Case> cases = {
        {"not an object file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, -4},
        {"empty file", {}, -4},
        {"a library, not a message file", ObjWriter().header(ost_test::kMsgVersion, 6).end().bytes(), -4},
        {"version 4", msg_file({{"SM", two}}, 0x0400).bytes(), -7},
        {"version 8", msg_file({{"SM", two}}, 0x0800).bytes(), -7},
        {"section missing", msg_file({{"DM", two}}).bytes(), -3},
        {"no end record", ObjWriter().header(ost_test::kMsgVersion, 5).bytes(), -5},
        {"truncated record header",
         ObjWriter().header(ost_test::kMsgVersion, 5).raw({'D', 'M', 0}).bytes(), -5},
        {"record shorter than its header",
         ObjWriter().header(ost_test::kMsgVersion, 5).raw_short_header('D', 'M', 3).end().bytes(), -5},
        {"long record of 12 bytes",
         ObjWriter().header(ost_test::kMsgVersion, 5).raw_long_header('D', 'M', 0, 12).end().bytes(), -5},
        {"skipped record beyond the end",
         ObjWriter().header(ost_test::kMsgVersion, 5).raw_short_header('D', 'M', 400).end().bytes(), -5},
        {"count too large", sm_with(ost_test::msg_section_body(two), 40), -6},
        {"negative count", sm_with(ost_test::msg_section_body(two), 0xffff), -6},
        {"offset past the record", sm_with(BeBytes().u16(0).u16(50).text0("aa").text0("bb"), 2), -6},
        {"offsets going back", sm_with(BeBytes().u16(3).u16(0).text0("aa").text0("bb"), 2), -6},
        {"section cut short", good.truncated(good.size() - 9), -6},
        {"section record longer than the file",
         ObjWriter().header(ost_test::kMsgVersion, 5).raw_short_header('S', 'M', 60000, 1).raw({0, 0}).bytes(),
         -6},
    };
    TempDir dir;
    std::string previous = msg_file({{"SM", {"kept"}}}).write(dir, "previous.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.write("damaged.bin", c.bytes);
        for (int flags : {int{MSG_FILENAME}, MSG_FILENAME | MSG_DSK}) {
            // The intact file is loaded before each attempt, so class 8 starts from a known text
            // in both ways of reading.
            ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, previous), 0);
            EXPECT_EQ(load_file("SM", 8, flags, path), c.code);
            // A failed load must not remove the old class first: its text has to be there still
            // after the error.
            EXPECT_EQ(msg_text(kClass8), "kept");
            EXPECT_EQ(load_file("SM", 9, flags, path), c.code);
            // Class 9 had nothing before, so a failure must not leave it half loaded.
            EXPECT_EQ(sm_msg_hastype(9), 0);
        }
    }
}

TEST_F(MsgTableTest, VersionBytesFiveToSevenAreRead) {
    TempDir dir;
    // 0x06ff shows that only the high byte decides and the low byte is free. Versions 0x0400 and
    // 0x0800 in the test of damaged files mark the two sides of the range.
    for (unsigned version : {0x0500u, 0x06ffu, 0x0700u}) {
        SCOPED_TRACE(version);
        std::string path = msg_file({{"SM", {"ok"}}}, version).write(dir, "msgs.bin");
        EXPECT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);
        EXPECT_EQ(msg_text(kClass8), "ok");
    }
}

TEST_F(MsgTableTest, DerivedValuesFollowTheLoadedTextsAndOverrides) {
    TempDir dir;
    auto section_with = [](std::initializer_list<std::pair<int, const char*>> entries) {
        // The section reaches exactly to SM_DECIMAL, so each number given must lie between
        // SM_MSG_OF and SM_DECIMAL; another would index outside the vector. Positions not given
        // stay empty, which the table treats as no text.
        std::vector<std::string> texts(SM_DECIMAL - SM_MSG_OF + 1);
        for (const auto& [number, text] : entries) texts[number - SM_MSG_OF] = text;
        return texts;
    };
    std::string plain = msg_file({{"SM", section_with({})}}).write(dir, "plain.bin");
    std::string local = msg_file({{"SM", section_with({{SM_ERROR, "Fehler:"},
                                                       {SM_YES, "ja"},
                                                       {SM_NO, "nein"},
                                                       {SM_NULLEDIT, "(leer)"},
                                                       {SM_RP_NULL, "yes"},
                                                       {SM_DECIMAL, ","}})}})
                            .write(dir, "local.bin");

    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, local), 0);
    const MsgDerived* d = msg_derived();
    EXPECT_STREQ(d->error_label, "Fehler:");
    EXPECT_EQ(d->yes, 'j');
    EXPECT_EQ(d->yes_upper, 'J');
    EXPECT_EQ(d->no, 'n');
    EXPECT_EQ(d->no_upper, 'N');
    // The first letter of SM_RP_NULL comes first and the SM_NULLEDIT text follows it: "yes" and
    // "(leer)" give "y(leer)".
    EXPECT_STREQ(d->null_edit, "y(leer)");
    EXPECT_EQ(d->decimal, ',');

    // Only section "SM" in class 8 recomputes them.
    ASSERT_EQ(load_file("SM", 9, MSG_FILENAME, plain), 0);
    // The plain file has no SM_YES, so a recomputation would have turned this into the default
    // 'y'.
    EXPECT_EQ(msg_derived()->yes, 'j');

    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, plain), 0);
    // The values are asked for again after the reload, without relying on the earlier pointer to
    // show them.
    d = msg_derived();
    // With no text for SM_ERROR the label becomes the substitute that sm_msg_get gives for it. The
    // letters fall back to y and n, and the null edit to a bare "n".
    EXPECT_STREQ(d->error_label, "<8-19>");
    EXPECT_EQ(d->yes, 'y');
    EXPECT_EQ(d->yes_upper, 'Y');
    EXPECT_EQ(d->no, 'n');
    EXPECT_STREQ(d->null_edit, "n");
    EXPECT_EQ(d->decimal, d->locale_decimal);
    // This expects the test program to run in a locale whose decimal point is a full stop.
    EXPECT_EQ(d->locale_decimal, '.');

    // An override of one of the source messages changes the derived letters at once, with no
    // reload, and taking it away brings the default back.
    ASSERT_EQ(sm_msg_set(SM_YES, "s"), 0);
    EXPECT_EQ(msg_derived()->yes, 's');
    EXPECT_EQ(msg_derived()->yes_upper, 'S');
    ASSERT_EQ(sm_msg_set(SM_YES, nullptr), 0);
    EXPECT_EQ(msg_derived()->yes, 'y');

    // A label set by hand wins over the SM_ERROR message until null hands the choice back to it.
    ASSERT_EQ(msg_error_label_set("RW ERROR:"), 0);
    EXPECT_STREQ(msg_derived()->error_label, "RW ERROR:");
    ASSERT_EQ(msg_error_label_set(nullptr), 0);
    EXPECT_STREQ(msg_derived()->error_label, "<8-19>");
}

// The hook is a plain function pointer and cannot carry state, so the test passes its answer and
// reads its call count through these two variables.
const char* g_hook_text = nullptr;
int g_hook_calls = 0;

int test_tp_hook(int operation, int number, const char** text) {
    ++g_hook_calls;
    // Returning 0 leaves *text alone and lets the lookup go on; 1 says that *text has been set.
    // The count above also takes in calls that are turned away here.
    if (operation != TP_MESSAGE_HOOK_FIND || number != kClass8 + 3) return 0;
    *text = g_hook_text;
    return 1;
}

TEST_F(MsgTableTest, TransactionMonitorHookAnswersBeforeTheLoadedTexts) {
    TempDir dir;
    std::string path = msg_file({{"SM", kSmTexts}}).write(dir, "msgs.bin");
    ASSERT_EQ(load_file("SM", 8, MSG_FILENAME, path), 0);
    tp_message_hook = test_tp_hook;
    g_hook_calls = 0;
    g_hook_text = "from the monitor";
    EXPECT_EQ(msg_text(kClass8 + 3), "from the monitor");
    // The hook still returns 1 but with an empty text, which does not count as an answer, so the
    // loaded "x" shows.
    g_hook_text = "";
    EXPECT_EQ(msg_text(kClass8 + 3), "x");
    ASSERT_EQ(sm_msg_set(kClass8 + 3, "override"), 0);
    // An unchanged count proves that the override is found before the hook is asked, not merely
    // preferred to its answer.
    int calls = g_hook_calls;
    EXPECT_EQ(msg_text(kClass8 + 3), "override");
    EXPECT_EQ(g_hook_calls, calls);
}

}  // namespace
