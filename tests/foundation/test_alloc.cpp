// Allocation helpers, segmented buffers, indexed tables and the small text
// utilities.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/itable.h"
#include "foundation/segbuf.h"
#include "foundation/setup.h"
#include "foundation/textscan.h"
#include "sm_msg.h"
#include "test_msg_support.h"
#include "test_os_env.h"

namespace {

// ---- Allocation ----

TEST(Alloc, ZeroSizeAndNullAreAccepted) {
    // Null is the normal result for a size of 0, so a caller that may ask for 0 bytes cannot take
    // null alone as a sign of exhausted memory.
    EXPECT_EQ(sm_fmalloc(0), nullptr);
    sm_ffree(nullptr);
    EXPECT_EQ(sm_strdup(nullptr), nullptr);
    EXPECT_EQ(mem_dup(nullptr, 4), nullptr);
    EXPECT_EQ(mem_alloc_checked(0), nullptr);
}

TEST(Alloc, ZallocFillsWithZeros) {
    // The block is released with sm_ffree, as are the other blocks these helpers return.
    auto* p = static_cast<unsigned char*>(mem_zalloc(100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
    sm_ffree(p);
}

// The limit counts the terminating NUL, so limit 4 leaves room for three characters of "abcdef". A
// null want means that no copy is made at all, which differs from the empty copy made at limit 1.
struct StrndupCase { const char* what; const char* text; size_t limit; const char* want; };
const StrndupCase kStrndupCases[] = {
    {"null text", nullptr, 5, nullptr},
    {"limit 0", "abc", 0, nullptr},
    {"limit 1 gives empty", "abc", 1, ""},
    {"cut to limit - 1", "abcdef", 4, "abc"},
    {"shorter than limit", "ab", 10, "ab"},
};

TEST(Alloc, StrndupCopiesAtMostLimitMinusOne) {
    for (const auto& c : kStrndupCases) {
        SCOPED_TRACE(c.what);
        char* copy = mem_strndup(c.text, c.limit);
        if (c.want == nullptr) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, c.want);
        }
        // The null results of the first two cases reach this call too, which is harmless because
        // sm_ffree accepts null.
        sm_ffree(copy);
    }
}

TEST(Alloc, ResizeCopiesTheSmallerLength) {
    auto* block = static_cast<char*>(mem_dup("abcdef", 6));
    ASSERT_NE(block, nullptr);
    // The old length has to be passed in because the helper uses it to decide how much to copy:
    // min(6, 10) = 6 bytes here, and min(10, 3) = 3 bytes on the way down. After the call the
    // returned pointer replaces the old one.
    auto* grown = static_cast<char*>(mem_resize(block, 6, 10));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcdef", 6), 0);
    auto* shrunk = static_cast<char*>(mem_resize_keep(grown, 10, 3));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "abc", 3), 0);
    // A new length of 0: mem_resize frees the block, mem_resize_keep keeps it.
    EXPECT_EQ(mem_resize_keep(shrunk, 3, 0), nullptr);
    EXPECT_EQ(shrunk[0], 'a');
    // The block is freed here, so shrunk must not be used or freed again. The keeping variant has
    // to come first because the block is still read after it.
    EXPECT_EQ(mem_resize(shrunk, 3, 0), nullptr);
}

TEST(Alloc, MoveHandlesOverlapInBothDirections) {
    char up[] = "abcdefgh";
    // The target starts two bytes above the source, so a plain forward copy would overwrite 'c'
    // with 'a' before reading it. The move has to work from the end.
    mem_move(up + 2, up, 5);
    EXPECT_STREQ(up, "ababcdeh");
    char down[] = "abcdefgh";
    // With the target below the source the danger is reversed, and the copy has to run from the
    // start.
    mem_move(down, down + 2, 5);
    EXPECT_STREQ(down, "cdefgfgh");
}

TEST(Alloc, FillWordsStoresEveryWord) {
    // The count is in words, not bytes. The fifth word holds 7 as a guard that shows a fill
    // running past four.
    int32_t words[5] = {0, 0, 0, 0, 7};
    EXPECT_EQ(mem_fill_words(words, -3, 4), -3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(words[i], -3);
    EXPECT_EQ(words[4], 7);
}

// No message file loaded and no message overridden: the messages are missing,
// and so is the error label.
class ErrorOutput : public ost_test::MsgTableTest {};

TEST_F(ErrorOutput, QuietMessageWithoutTextShowsClassAndNumber) {
    testing::internal::CaptureStderr();
    // Without a text, the message number is split into its class and its number inside the class,
    // which gives "<8-1>". The quiet message ends its line, while sm_err_print writes the text as
    // it is, so "partial" has no line break after it.
    sm_fqui_msg(SM_MALLOC, nullptr);
    sm_fqui_msg(SM_MALLOC, "no memory");
    sm_err_print("partial", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<8-1>\nno memory\npartial");
}

// ---- Segmented buffers ----

// Writes a byte pattern across the whole length through segbuf_locate.
void fill_pattern(SegBuffer* b) {
    int pos = 0;
    while (pos < b->length) {
        // On the way in, avail is the number of bytes wanted; on the way out, it is the number
        // that can be used from the returned pointer before the chunk ends.
        int avail = b->length;
        uint8_t* p = segbuf_locate(b, pos, &avail);
        ASSERT_NE(p, nullptr);
        // A result of 0 would leave pos unchanged and the loop would never end, so the helper
        // returns at once in that case.
        ASSERT_GT(avail, 0);
        // The pattern repeats every 256 bytes, but a full chunk of 65520 bytes is not a multiple
        // of 256. The second chunk thus starts with 144 instead of 0, and mixed-up chunks are
        // noticed.
        for (int i = 0; i < avail; ++i) p[i] = static_cast<uint8_t>((pos + i) * 7);
        pos += avail;
    }
}

// Each byte is located separately, so the check does not depend on the run lengths that
// fill_pattern used. Callers pass the length that was filled earlier, since bytes gained by growth
// have no promised content.
bool pattern_holds(SegBuffer* b, int upto) {
    for (int pos = 0; pos < upto; ++pos) {
        int avail = 1;
        uint8_t* p = segbuf_locate(b, pos, &avail);
        if (p == nullptr || *p != static_cast<uint8_t>(pos * 7)) return false;
    }
    return true;
}

TEST(SegBuffer, GrowsFromZeroTo70000InTwoChunks) {
    SegBuffer* b = segbuf_new();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, SEGBUF_OWNS_CHUNKS | SEGBUF_OWNS_HEADER);
    EXPECT_EQ(b->chunk_slots, 4);
    // The result is assigned back and checked because null reports a failed change of length.
    b = segbuf_set_length(b, 70000);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->chunk_count, 2);
    EXPECT_EQ(b->chunks[0].size, 65520);
    // The first chunk takes the maximum of 65520 bytes, and the remaining 70000 - 65520 = 4480 go
    // into the second.
    EXPECT_EQ(b->chunks[1].size, 4480);
    EXPECT_EQ(b->length, 70000);
    segbuf_free(b);
}

TEST(SegBuffer, GrowthByAQuarterKeepsContentAndChunkLimit) {
    SegBuffer* b = segbuf_set_length(segbuf_new(), 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, 16380);  // at least 16380 more
    fill_pattern(b);
    // 65520 and 65521 lie on either side of the limit of one chunk. 300000 needs at least five
    // chunks and 1000000 at least sixteen, so the table of four chunk slots has to grow as well.
    int lengths[] = {20000, 65520, 65521, 300000, 1000000};
    int kept = 10;
    for (int length : lengths) {
        SCOPED_TRACE(length);
        b = segbuf_set_length(b, length);
        ASSERT_NE(b, nullptr);
        // The old content is checked before the buffer is filled again, and up to the previous
        // length, to show that growth moved or kept it intact.
        EXPECT_TRUE(pattern_holds(b, kept));
        for (int i = 0; i < b->chunk_count; ++i) EXPECT_LE(b->chunks[i].size, SEGBUF_CHUNK_MAX);
        EXPECT_GE(b->capacity, length);
        // The chunk table keeps at least one slot free beyond the chunks in use.
        EXPECT_LT(b->chunk_count, b->chunk_slots);
        fill_pattern(b);
        kept = length;
    }
    // Shrinking only sets the length.
    int capacity = b->capacity;
    b = segbuf_set_length(b, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->length, 5);
    EXPECT_EQ(b->capacity, capacity);
    // A negative length is refused without harming the buffer, which is still valid and is freed
    // on the next line.
    EXPECT_EQ(segbuf_set_length(b, -1), nullptr);
    segbuf_free(b);
}

TEST(SegBuffer, WrapDescribesDataInFullChunks) {
    std::vector<uint8_t> data(2 * 65520 + 100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    SegBuffer header;
    // The header is supplied by the caller and the bytes belong to the vector, so the flags are 0
    // and segbuf_free releases neither. The 131140 bytes are described as two full chunks and one
    // of 100.
    SegBuffer* b = segbuf_wrap(&header, data.data(), static_cast<int>(data.size()));
    ASSERT_EQ(b, &header);
    EXPECT_EQ(b->flags, 0);
    ASSERT_EQ(b->chunk_count, 3);
    EXPECT_EQ(b->chunks[2].size, 100);
    EXPECT_TRUE(pattern_holds(b, b->length));
    // Not owned: cannot grow beyond what it describes.
    EXPECT_EQ(segbuf_set_length(b, b->length + 1), nullptr);
    // A length of 0 and null data are both refused, even when the other argument is usable.
    EXPECT_EQ(segbuf_wrap(nullptr, data.data(), 0), nullptr);
    EXPECT_EQ(segbuf_wrap(nullptr, nullptr, 5), nullptr);
    segbuf_free(b);
    EXPECT_EQ(data[5], static_cast<uint8_t>(35));  // the caller's data is untouched
}

TEST(SegBuffer, LocateStaysInOneChunkAndAnswersAtTheEnd) {
    std::vector<uint8_t> data(65520 * 2);
    // With a null header the call provides one itself, and segbuf_free disposes of it while the
    // vector keeps its data.
    SegBuffer* b = segbuf_wrap(nullptr, data.data(), static_cast<int>(data.size()));
    ASSERT_NE(b, nullptr);
    int avail = 1000000;
    EXPECT_EQ(segbuf_locate(b, 65510, &avail), data.data() + 65510);
    EXPECT_EQ(avail, 10);  // up to the end of the first chunk
    avail = 3;
    EXPECT_EQ(segbuf_locate(b, 65520, &avail), data.data() + 65520);
    EXPECT_EQ(avail, 3);  // never more than asked
    avail = 50;
    // The position equal to the length is still valid: it gives the address just past the data
    // with 0 bytes available, so a loop can end there. One position further gives null.
    EXPECT_EQ(segbuf_locate(b, 2 * 65520, &avail), data.data() + 2 * 65520);
    EXPECT_EQ(avail, 0);
    EXPECT_EQ(segbuf_locate(b, 2 * 65520 + 1, &avail), nullptr);
    EXPECT_EQ(segbuf_locate(b, -1, &avail), nullptr);
    segbuf_free(b);
}

// ---- Indexed tables ----

struct Timer { int id; char pad[12]; };

TEST(IndexedTable, AllocatesAcrossBlocksAndWalksInSlotOrder) {
    // Blocks hold four items each, and a release ratio of 2.0 is stored as -1.
    IndexedTable* t = itbl_new(4, sizeof(Timer), 2.0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->release_threshold, -1);
    EXPECT_EQ(t->total_slots, 4);
    std::vector<int> slots;
    for (int i = 0; i < 6; ++i) {
        int slot = -1;
        auto* item = static_cast<Timer*>(itbl_alloc(t, nullptr, &slot));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->id, 0);  // zero-filled
        // The id records the slot number, so the walk below can tell whether an item is returned
        // with the right slot.
        item->id = 100 + slot;
        slots.push_back(slot);
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(t->total_slots, 8);
    itbl_free(t, 2);
    EXPECT_EQ(itbl_get(t, 2), nullptr);
    EXPECT_EQ(itbl_get(t, 8), nullptr);
    EXPECT_EQ(itbl_get(t, -1), nullptr);
    std::vector<int> seen;
    // Starting at -1 makes the walk begin with slot 0. Each call moves n to the slot it returns
    // and skips free ones; at the end n is the total number of slots, 8 here.
    int n = -1;
    while (auto* item = static_cast<Timer*>(itbl_next(t, &n))) {
        EXPECT_EQ(item->id, 100 + n);
        seen.push_back(n);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(n, t->total_slots);
    // The freed slot is the first taken again.
    int slot = -1;
    EXPECT_NE(itbl_alloc(t, nullptr, &slot), nullptr);
    EXPECT_EQ(slot, 2);
    itbl_destroy(t);
}

TEST(IndexedTable, LinksAfterARecordAndUnlinksOnFree) {
    IndexedTable* t = itbl_new(8, 4, -1);
    ASSERT_NE(t, nullptr);
    int a = -1, b = -1, c = -1;
    itbl_alloc(t, nullptr, &a);
    // The second argument is the record to link behind. Linking c behind a as well pushes b back,
    // because the new record goes directly after the given one.
    itbl_alloc(t, itbl_record(t, a), &b);
    itbl_alloc(t, itbl_record(t, a), &c);  // a -> c -> b
    ItblSlot* ra = itbl_record(t, a);
    ASSERT_NE(ra->next, nullptr);
    EXPECT_EQ(ra->next->number, c);
    EXPECT_EQ(ra->next->next->number, b);
    // Freeing c hands back its item and closes the gap in both directions, so a leads to b and b
    // points back to a.
    EXPECT_EQ(itbl_free_record(t, itbl_record(t, c)), itbl_record(t, c)->item);
    EXPECT_EQ(ra->next->number, b);
    EXPECT_EQ(itbl_record(t, b)->prev, ra);
    EXPECT_EQ(itbl_free_record(t, itbl_record(t, c)), nullptr);  // already free
    // With -1 the record decides, and its slot number is written to find. Any other value is taken
    // as a slot number, so the record may be null, and 99 fails even though a valid record is
    // passed.
    int find = -1;
    EXPECT_EQ(itbl_find(t, ra, &find), ra->item);
    EXPECT_EQ(find, a);
    find = b;
    EXPECT_EQ(itbl_find(t, nullptr, &find), itbl_record(t, b)->item);
    find = 99;
    EXPECT_EQ(itbl_find(t, ra, &find), nullptr);
    itbl_destroy(t);
}

TEST(IndexedTable, ReleasesTheLastEmptyBlockWhenSparse) {
    // Two items to a block and a ratio of 0.5: a block can go when the items in use, divided by
    // the slots left without that block, are at most one half.
    IndexedTable* t = itbl_new(2, 8, 0.5);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 6; ++i) itbl_alloc(t, nullptr, nullptr);
    ASSERT_EQ(t->total_slots, 6);
    itbl_free(t, 5);  // 5 used of 6: not sparse
    itbl_free(t, 4);  // 4 / (6 - 2) = 1: not sparse, block 2 now empty
    EXPECT_EQ(t->total_slots, 6);
    itbl_free(t, 3);  // 3 / 4 > 0.5
    EXPECT_EQ(t->total_slots, 6);
    itbl_free(t, 1);  // 2 / 4 <= 0.5: the last empty block (2) goes
    EXPECT_EQ(t->total_slots, 4);
    EXPECT_EQ(itbl_record(t, 4), nullptr);
    // Starting from slot 3, the walk would look at slot 4 next. That slot went with its block, so
    // the walk ends at the new total of 4.
    int n = 3;
    EXPECT_EQ(itbl_next(t, &n), nullptr);
    EXPECT_EQ(n, 4);
    // A new block reuses the released entry.
    for (int i = 0; i < 3; ++i) itbl_alloc(t, nullptr, nullptr);
    int slot = -1;
    // Slots 1 and 3 were free and are taken first, and the third allocation opens block 2 at slot
    // 4. This one gets slot 5, and 5 / 2 = 2 confirms the block.
    itbl_alloc(t, nullptr, &slot);
    EXPECT_EQ(slot / 2, 2);
    EXPECT_EQ(t->block_count, 3);
    itbl_destroy(t);
}

TEST(IndexedTable, RejectsBadSizes) {
    EXPECT_EQ(itbl_new(0, 4, -1), nullptr);
    EXPECT_EQ(itbl_new(4, 0, -1), nullptr);
}

// ---- Token scanner ----

struct Token { std::string text; int length; };

std::vector<Token> scan_all(const char* format) {
    std::vector<Token> tokens;
    int length = -1;
    // The first call passes the format and later calls pass null to continue, so the scanner keeps
    // its place between calls and two scans must not be interleaved. Tokens point into running
    // text without a terminator; length 0 stands for a single literal character, which is why one
    // character is copied then.
    for (const char* t = tok_next(format, &length); t != nullptr; t = tok_next(nullptr, &length))
        tokens.push_back({std::string(t, length == 0 ? 1 : length), length});
    return tokens;
}

TEST(TokenScanner, SplitsLiteralsPercentsAndTokens) {
    // The doubled percent sign yields one literal "%", and "%3d" yields "3d" without its percent
    // sign. The scan ends the token at the letter, so "c" is a literal again.
    auto tokens = scan_all("a%%b%3dc");
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].text, "a");
    EXPECT_EQ(tokens[1].text, "%");
    EXPECT_EQ(tokens[1].length, 0);
    EXPECT_EQ(tokens[2].text, "b");
    EXPECT_EQ(tokens[3].text, "3d");
    EXPECT_EQ(tokens[3].length, 2);
    EXPECT_EQ(tokens[4].text, "c");
    EXPECT_EQ(tokens[4].length, 0);
}

TEST(TokenScanner, StopsAtAPercentWithoutLetter) {
    // "%-2" runs to the end of the text without a letter to finish it, so the scan stops and
    // returns no token for it.
    auto tokens = scan_all("x%-2");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, "x");
    EXPECT_TRUE(scan_all("").empty());
    int length = 0;
    EXPECT_EQ(tok_next(nullptr, &length), nullptr);  // stays at the end
}

TEST(TokenScanner, LooksUpWordsByExactLength) {
    const char* const words[] = {"m", "mm", "mon", "yyyy", nullptr};
    // The given length ends the word, not a NUL: of "mmx" two characters count, which match "mm"
    // and not the shorter "m". "mo" is a mere beginning of "mon" and is not found.
    EXPECT_EQ(tok_lookup(words, "mmx", 2), 1);
    EXPECT_EQ(tok_lookup(words, "mon", 3), 2);
    EXPECT_EQ(tok_lookup(words, "mo", 2), -1);
    EXPECT_EQ(tok_lookup(words, "yyyy", 4), 3);
}

// ---- Character classes ----

TEST(CharClass, TestsTheBitmapRange) {
    // Bitmap bytes 12..15 cover 'a' (97) to 'z' (122); the members are 'a', 'c' and 'z'.
    std::vector<uint8_t> bitmap = {12, 15, 0, 0, 0, 0};
    // The first two bytes give the first and last bitmap byte that is stored, and the bits follow
    // from index 2. For 'a', 97 >> 3 = 12 and 97 & 7 = 1, so bit 1 of bitmap[2] is set; 'z' sets
    // bit 2 of bitmap[5].
    auto set = [&](int c) { bitmap[2 + (c >> 3) - 12] |= static_cast<uint8_t>(1 << (c & 7)); };
    set('a');
    set('c');
    set('z');
    // The answer is -1 for a match and 0 otherwise. Negation swaps the two inside the stored
    // range, as for 'b', whose byte 12 is stored although its bit is clear.
    struct Case { int c; int negated; int want; };
    const Case cases[] = {
        {'a', 0, -1}, {'b', 0, 0}, {'z', 0, -1}, {'b', 1, -1}, {'a', 1, 0},
        {'0', 0, 0},  {'0', 1, 0},  // outside the stored range: never a member
        {0xff, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(charclass_test(bitmap.data(), c.c, c.negated, 0), c.want);
    }
}

TEST(CharClass, SpecialsOnlyWhenAllowed) {
    // All eight bits are set, so ']' is a member by its bit, yet it matches only when the last
    // argument allows specials. 'X' needs no such permission.
    std::vector<uint8_t> bitmap = {11, 11, 0xff};  // 88..95: X..']' '^' '_'
    EXPECT_EQ(charclass_test(bitmap.data(), ']', 0, 0), 0);
    EXPECT_EQ(charclass_test(bitmap.data(), '^', 1, 0), 0);
    EXPECT_EQ(charclass_test(bitmap.data(), ']', 0, 1), -1);
    EXPECT_EQ(charclass_test(bitmap.data(), 'X', 0, 0), -1);
}

// ---- User name ----

TEST(UserName, TakesTheFirstSetVariableCutToEight) {
    ost_test::ScopedEnv smuser("SMUSER", "averylongusername");
    // The name is kept after the first lookup, so a reset has to follow a change of the
    // environment before the new value can be seen.
    user_name_reset();
    ASSERT_NE(user_name_get(), nullptr);
    EXPECT_STREQ(user_name_get(), "averylon");
    {
        // An empty SMUSER counts as not set, and with LOGNAME removed the lookup reaches USER.
        ost_test::ScopedEnv none("SMUSER", "");
        ost_test::ScopedEnv logname("LOGNAME", nullptr);
        ost_test::ScopedEnv user("USER", "bob");
        EXPECT_STREQ(user_name_get(), "averylon");  // kept from the first call
        user_name_reset();
        EXPECT_STREQ(user_name_get(), "bob");
    }
    {
        ost_test::ScopedEnv none("SMUSER", nullptr);
        ost_test::ScopedEnv logname("LOGNAME", nullptr);
        ost_test::ScopedEnv user("USER", nullptr);
        ost_test::ScopedEnv username("USERNAME", nullptr);
        user_name_reset();
        const char* system = user_name_get();  // the system's account name
        // The system may have no account name to offer, so null is accepted here and only the
        // limit of eight characters is checked.
        if (system != nullptr) {
            EXPECT_LE(std::strlen(system), 8u);
        }
    }
    // Dropping the kept name stops it from reaching later tests.
    user_name_reset();
}

TEST(UserName, ThePresetSlotComesBeforeTheEnvironment) {
    ost_test::ScopedEnv smuser("SMUSER", "fromenv");
    struct Case { const char* what; const char* preset; const char* want; };
    const Case cases[] = {
        {"a preset name wins, cut to eight", "presetusername", "presetus"},
        {"an empty preset falls back", "", "fromenv"},
        {"no preset falls back", nullptr, "fromenv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The preset is stored before the reset, so the next lookup starts afresh and finds it. An
        // empty preset behaves like a missing one.
        ASSERT_EQ(setup_preset_set(SP_SMUSER, c.preset), 0);
        user_name_reset();
        ASSERT_NE(user_name_get(), nullptr);
        EXPECT_STREQ(user_name_get(), c.want);
    }
    // The preset outlives the test, so it is removed here along with the name derived from it.
    setup_preset_set(SP_SMUSER, nullptr);
    user_name_reset();
}

}  // namespace
