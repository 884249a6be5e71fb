// Copying, moving, removing and testing files by name, and the copies between
// file objects with line-end conversion.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/oshooks.h"
#include "foundation/oskvcopy.h"
#include "sm_file.h"
#include "support/tempdir.h"

namespace {

using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Also true for directories, unlike sm_file_exists, which answers 0 for them.
bool path_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The whole content of a file object, read from the start.
Bytes content(KvFile* f) {
    Bytes out;
    // A copy leaves the position behind the last byte written, so reading has to go back first.
    // The position is at the end again afterwards, and a caller that reads on must seek itself.
    kv_file_seek(f, 0, 0);
    uint8_t chunk[1000];
    long got;
    while ((got = kv_file_read(f, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + got);
    return out;
}

// Runs a line-end conversion from a memory file holding `in` into a new memory file.
Bytes convert(const Bytes& in, int (*copy)(KvFile*, KvFile*, long), long n = 1L << 30) {
    // `in` outlives the source file object, so this holds whether or not the memory file keeps
    // using the caller's bytes. The default limit of 2^30 bytes is far above any input here, so
    // such copies run to the end of the source.
    KvFile* source = kv_memfile_open_data(in.data(), static_cast<long>(in.size()));
    KvFile* target = kv_memfile_new();
    EXPECT_NE(source, nullptr);
    EXPECT_NE(target, nullptr);
    EXPECT_EQ(copy(source, target, n), 0);
    Bytes out = content(target);
    kv_file_close(source, 0);
    kv_file_close(target, 1);
    return out;
}

// ---- Line-end conversion ----

TEST(KvCopyCrlfToLf, JoinsPairsAcrossChunkEnds) {
    // CR as the last byte of the first 2048-byte chunk, LF as the first of the next.
    Bytes in(2047, 'a');
    in.push_back('\r');
    in.push_back('\n');
    in.push_back('b');
    // The 2050 input bytes shrink to 2049. A conversion that looked at each chunk alone would miss
    // the pair and leave the CR in.
    Bytes want(2047, 'a');
    want.push_back('\n');
    want.push_back('b');
    EXPECT_EQ(convert(in, kv_copy_crlf_to_lf), want);
}

TEST(KvCopyCrlfToLf, KeepsLoneCarriageReturns) {
    Bytes in(2047, 'a');
    in.push_back('\r');  // chunk end, not followed by LF
    in.push_back('x');
    in.push_back('\r');  // end of the file
    // Nothing may change: a CR held back at a chunk end has to be written once the next byte
    // proves not to be LF, and also when the file ends after it.
    Bytes want = in;
    EXPECT_EQ(convert(in, kv_copy_crlf_to_lf), want);
    // Each of the three pairs loses its CR and the lone one before 'c' stays, so ten bytes become
    // seven.
    EXPECT_EQ(convert(bytes_of("a\r\nb\rc\r\n\r\n"), kv_copy_crlf_to_lf), bytes_of("a\nb\rc\n\n"));
}

TEST(KvCopyCrlfToLf, CopiesAtMostN) {
    // The limit counts bytes read, not written: "ab", CR and LF use up the four, and three bytes
    // come out.
    EXPECT_EQ(convert(bytes_of("ab\r\ncd"), kv_copy_crlf_to_lf, 4), bytes_of("ab\n"));
}

TEST(KvCopyLfToCrlf, WritesCrBeforeEachLf) {
    EXPECT_EQ(convert(bytes_of("a\nb\n\n"), kv_copy_lf_to_crlf), bytes_of("a\r\nb\r\n\r\n"));
    // Worst case for growth: each input byte becomes two, so the output is twice the size of what
    // was read.
    Bytes in(5000, '\n');
    EXPECT_EQ(convert(in, kv_copy_lf_to_crlf).size(), 10000u);
    // Here too the limit is on the source: two bytes are read and three are written.
    EXPECT_EQ(convert(bytes_of("a\nb\n"), kv_copy_lf_to_crlf, 2), bytes_of("a\r\n"));
}

TEST(KvFileCopyLines, ConvertsByTheTwoLineModes) {
    // `from` and `to` are the line modes of source and target, 1 for CR LF and 0 for LF.
    struct Case { const char* what; int from; int to; const char* in; const char* want; };
    const Case cases[] = {
        {"CR LF to LF", 1, 0, "a\r\nb\r\n", "a\nb\n"},
        {"LF to CR LF", 0, 1, "a\nb\n", "a\r\nb\r\n"},
        {"both CR LF", 1, 1, "a\r\nb\n", "a\r\nb\n"},
        {"both LF", 0, 0, "a\r\nb\n", "a\r\nb\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes in = bytes_of(c.in);
        KvFile* source = kv_memfile_open_data(in.data(), static_cast<long>(in.size()));
        KvFile* target = kv_memfile_new();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        // The conversion follows from the two modes together. When they are equal the bytes pass
        // through as they are, so the mixed ends of "a\r\nb\n" are not evened out.
        source->line_mode = c.from;
        target->line_mode = c.to;
        EXPECT_EQ(kv_file_copy_lines(source, target), 0);
        EXPECT_EQ(content(target), bytes_of(c.want));
        kv_file_close(source, 0);
        kv_file_close(target, 1);
    }
}

TEST(KvFileUtilities, SkipFillAndReadAlloc) {
    KvFile* f = kv_memfile_new();
    ASSERT_NE(f, nullptr);
    // With the third argument 1, running past the end writes the fill byte, so an empty file grows
    // to 5000 bytes. With 0, as below, the call can only skip what is there.
    EXPECT_EQ(kv_file_skip_or_fill(f, 5000, 1, 'z'), 0);
    EXPECT_EQ(content(f), Bytes(5000, 'z'));
    kv_file_seek(f, 0, 0);
    // Skipping 4999 of 5000 bytes leaves one for getc; the next skip then has none left and fails.
    EXPECT_EQ(kv_file_skip_or_fill(f, 4999, 0, 0), 0);
    EXPECT_EQ(kv_file_getc(f), 'z');
    EXPECT_EQ(kv_file_skip_or_fill(f, 1, 0, 0), -1);  // nothing left to skip

    // The failed skip above is cleared before the file is used again.
    kv_file_clear_error(f);
    kv_file_seek(f, 10, 0);
    // From offset 10 exactly 4990 of the 5000 bytes remain, so this is the largest request that
    // can succeed. The block is the caller's to free with sm_ffree.
    auto* block = static_cast<uint8_t*>(kv_file_read_alloc(f, 4990));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[4989], 'z');
    sm_ffree(block);
    kv_file_seek(f, 10, 0);
    // A short read gives null, not a partly filled block.
    EXPECT_EQ(kv_file_read_alloc(f, 4991), nullptr);  // one short
    EXPECT_EQ(kv_file_read_alloc(f, 0), nullptr);
    kv_file_close(f, 1);
}

// ---- File-level utilities on disk ----

TEST(SmFileCopy, CopiesBytesUnchanged) {
    TempDir dir;
    Bytes data = bytes_of("line\r\nnext\n");
    // The cast wraps at 256, so all byte values occur many times, zero included. With the 11 bytes
    // of text the file has 10011 bytes.
    for (int i = 0; i < 10000; ++i) data.push_back(static_cast<uint8_t>(i));
    std::string from = dir.write("from.bin", data);
    std::string to = dir.file("to.bin");
    EXPECT_EQ(sm_file_copy(from.c_str(), to.c_str(), "binary"), 0);
    EXPECT_EQ(ost_test::read_file(to), data);
    // An existing target is replaced.
    dir.write("small", "x");
    // One byte over 10011: if the old content were not cut off, its tail would still follow the
    // "x". The mode may be given as "b" or as the word "binary".
    EXPECT_EQ(sm_file_copy(dir.file("small").c_str(), to.c_str(), "b"), 0);
    EXPECT_EQ(ost_test::read_file(to), bytes_of("x"));
}

TEST(SmFileCopy, TextCopyBetweenDiskFiles) {
    TempDir dir;
    std::string from = dir.write("a.txt", "one\r\ntwo\n");
    std::string to = dir.file("b.txt");
    EXPECT_EQ(sm_file_copy(from.c_str(), to.c_str(), "t"), 0);
    EXPECT_EQ(ost_test::read_file(to), bytes_of("one\r\ntwo\n"));  // both files end lines alike
}

TEST(SmFileCopy, RefusesBadModesMissingSourcesAndItself) {
    TempDir dir;
    std::string from = dir.write("a", "keep");
    std::string to = dir.file("b");
    // The mode is judged before the target is touched, so a bad or empty one leaves no file
    // behind.
    EXPECT_EQ(sm_file_copy(from.c_str(), to.c_str(), "x"), -1);
    EXPECT_EQ(sm_file_copy(from.c_str(), to.c_str(), ""), -1);
    EXPECT_FALSE(path_exists(to));
    EXPECT_EQ(sm_file_copy(dir.file("missing").c_str(), to.c_str(), "b"), -1);
    EXPECT_FALSE(path_exists(to));
    // Onto itself (also by another spelling): refused, the content stays.
    EXPECT_EQ(sm_file_copy(from.c_str(), from.c_str(), "b"), -1);
    // This spelling becomes dir/./a, which differs as text but names the same file. Comparing the
    // names alone would miss it, and opening the target for writing would then empty the source.
    std::string other = dir.path() + "\\.\\a";
    EXPECT_EQ(sm_file_copy(from.c_str(), other.c_str(), "b"), -1);
    EXPECT_EQ(ost_test::read_file(from), bytes_of("keep"));
}

TEST(SmFileMove, RenamesOnDisk) {
    TempDir dir;
    std::string from = dir.write("a", "data");
    std::string to = dir.write("b", "old");
    EXPECT_EQ(sm_file_move(from.c_str(), to.c_str(), "b"), 0);
    EXPECT_FALSE(path_exists(from));
    EXPECT_EQ(ost_test::read_file(to), bytes_of("data"));
    // The source is gone after the first move. The second must fail without harming the target
    // that is already in place.
    EXPECT_EQ(sm_file_move(from.c_str(), to.c_str(), "b"), -1);
    EXPECT_EQ(ost_test::read_file(to), bytes_of("data"));
}

// A move that cannot rename copies and removes the source; one that cannot copy
// either fails and keeps the source.
TEST(SmFileMove, CopiesWhereRenamingFailsAndKeepsTheSourceOnFailure) {
    TempDir dir;
    // On Linux this is usually a memory file system of its own, and a rename across file systems
    // fails, which forces the copy. Where the path is missing, the third case falls back to an
    // ordinary move.
    const std::string shm = "/dev/shm";
    struct Case {
        const char* what;
        std::string target;
        int want;
        bool source_kept;
    };
    const Case cases[] = {
        {"onto a directory", dir.path(), -1, true},
        {"into a missing directory", dir.file("missing/b"), -1, true},
        {"to another file system where there is one",
         path_exists(shm) ? shm + "/ost-move-" + std::to_string(::getpid()) : dir.file("b"), 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each round, because a successful move takes the source away.
        const std::string from = dir.write("a", "data");
        EXPECT_EQ(sm_file_move(from.c_str(), c.target.c_str(), "b"), c.want);
        EXPECT_EQ(path_exists(from), c.source_kept);
        if (c.want == 0) {
            EXPECT_EQ(ost_test::read_file(c.target), bytes_of("data"));
            // The target in /dev/shm lies outside the temporary directory, so it has to be removed
            // here. The process id in its name keeps parallel runs apart.
            std::remove(c.target.c_str());
        }
    }
}

TEST(SmFileRemoveExists, DiskFiles) {
    TempDir dir;
    std::string f = dir.write("f", "1");
    EXPECT_EQ(sm_file_exists(f.c_str()), 1);
    EXPECT_EQ(sm_file_exists(dir.path().c_str()), 0);  // a directory is no file
    EXPECT_EQ(sm_file_remove(f.c_str()), 0);
    EXPECT_EQ(sm_file_exists(f.c_str()), 0);
    EXPECT_EQ(sm_file_remove(f.c_str()), -1);
    // Without a middleware hook a name with "!" is an ordinary file name.
    std::string bang = dir.write("lib!member", "m");
    EXPECT_EQ(sm_file_exists(bang.c_str()), 1);
}

// A named pipe with no writer opens for reading at once: asking whether it
// exists must not wait for a writer that never comes.
TEST(SmFileRemoveExists, ANamedPipeWithoutAWriterAnswersAtOnce) {
    TempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The answer is 1, so a pipe counts as a file where a directory does not.
    EXPECT_EQ(sm_file_exists(fifo.c_str()), 1);
}

// ---- Library members through the middleware hook ----

struct FakeMiddleware {
    // Keyed by the full name, library and member joined by "!", with the member's content as the
    // value.
    std::map<std::string, std::string> members;
    std::vector<std::string> removed;
    std::vector<int> open_modes;
};
// The hook receives just a request and a data pointer, so the fixture passes its object through
// this global.
FakeMiddleware* g_mw = nullptr;

// The meaning of the result depends on the request: 118 answers 1 or 0 for existence, while 119
// (open) and 120 (remove) answer 0 for success and -1 for failure. Other requests give -1.
int fake_middleware(int request, void* data) {
    switch (request) {
    case 118:
        return g_mw->members.count(static_cast<const char*>(data)) ? 1 : 0;
    case 119: {
        auto* open = static_cast<MiddlewareOpen*>(data);
        // Recorded before the lookup, so an open that is then refused is in the list as well.
        g_mw->open_modes.push_back(open->mode);
        auto it = g_mw->members.find(open->name);
        // A write open gets a fresh, empty memory file that is not tied to `members`. What is
        // copied into it cannot be looked up later, so tests of writing check the mode.
        if ((open->mode & KV_MODE_WRITE) != 0) {
            *open->file = kv_memfile_new();
            return 0;
        }
        if (it == g_mw->members.end()) return -1;
        *open->file = kv_memfile_open_data(it->second.data(), static_cast<long>(it->second.size()));
        return 0;
    }
    case 120:
        // Logged before erasing, so a request for an unknown member is listed although it fails.
        g_mw->removed.push_back(static_cast<const char*>(data));
        return g_mw->members.erase(static_cast<const char*>(data)) ? 0 : -1;
    }
    return -1;
}

class MiddlewareTest : public testing::Test {
protected:
    void SetUp() override {
        // The object is set before the hook is installed, and TearDown goes the other way round,
        // so the hook never runs with a null g_mw.
        g_mw = &mw_;
        os_hooks.middleware = fake_middleware;
    }
    void TearDown() override {
        os_hooks.middleware = nullptr;
        g_mw = nullptr;
    }
    FakeMiddleware mw_;
};

TEST_F(MiddlewareTest, MembersGoThroughTheHook) {
    mw_.members["app.lib!form"] = "member data";
    TempDir dir;
    std::string to = dir.file("out");
    EXPECT_EQ(sm_file_exists("app.lib!form"), 1);
    EXPECT_EQ(sm_file_exists("app.lib!other"), 0);
    EXPECT_EQ(sm_file_copy("app.lib!form", to.c_str(), "b"), 0);
    EXPECT_EQ(ost_test::read_file(to), bytes_of("member data"));
    // One open, with mode 0 for reading: the existence checks went through request 118 and opened
    // nothing.
    EXPECT_EQ(mw_.open_modes, (std::vector<int>{0}));
    // The hook's failure is the result, and no target is made.
    std::string none = dir.file("none");
    // The source is opened before the target is made, so a refused member leaves no empty file on
    // disk.
    EXPECT_EQ(sm_file_copy("app.lib!missing", none.c_str(), "b"), -1);
    EXPECT_FALSE(path_exists(none));
    EXPECT_EQ(sm_file_remove("app.lib!nothing"), -1);
}

TEST_F(MiddlewareTest, MoveOfAMemberCopiesThenRemoves) {
    mw_.members["app.lib!form"] = "abc";
    TempDir dir;
    std::string to = dir.file("moved");
    EXPECT_EQ(sm_file_move("app.lib!form", to.c_str(), "b"), 0);
    EXPECT_EQ(ost_test::read_file(to), bytes_of("abc"));
    // Exactly one removal request, for the source. The content compared above shows that the copy
    // succeeded as well.
    EXPECT_EQ(mw_.removed, (std::vector<std::string>{"app.lib!form"}));
    EXPECT_EQ(mw_.members.count("app.lib!form"), 0u);
}

TEST_F(MiddlewareTest, CopyIntoAMemberOpensItForWriting) {
    TempDir dir;
    std::string from = dir.write("src", "x");
    EXPECT_EQ(sm_file_copy(from.c_str(), "app.lib!new", "b"), 0);
    ASSERT_EQ(mw_.open_modes.size(), 1u);
    // The flags are combined into one mode value: the member is written, created if need be, and
    // locked.
    EXPECT_EQ(mw_.open_modes[0], KV_MODE_WRITE | KV_MODE_CREATE | KV_MODE_LOCK);
}

}  // namespace
