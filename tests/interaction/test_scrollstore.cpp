// The built-in occurrence stores driven through their method protocol: the
// chunk store (sm_mbscroll) and the vector store against a plain model under
// the same operations, the cases each store's rules single out, and the
// word-wrap text buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "interaction/scrollstore.h"

namespace {

// A store driven by one method, with the request built from plain values.
class Store {
public:
    // The member initializers at the end of the class have already run, so this first request
    // carries a null handle and a count of 0. The method leaves the new handle in the request, and
    // the copy kept here goes into every later request. EXPECT is used because the fatal ASSERT
    // forms return a value, which a constructor cannot do.
    Store(ScrollMethod method, int length, int maximum) : method_(method), length_(length), maximum_(maximum) {
        ScrollRequest r = request();
        EXPECT_EQ(method_(&r, SCRL_OP_INIT), 0);
        handle_ = r.handle;
    }
    ~Store() {
        ScrollRequest r = request();
        method_(&r, SCRL_OP_FREE);
    }
    // The destructor frees handle_, so a copy would free the same store a second time.
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Resizes with the given value for new occurrences; the count reached.
    int resize(int count, const std::string& value = "", int attribute = 0) {
        // The request still carries the old count in occurrences, while count holds the size asked
        // for.
        ScrollRequest r = request(value, attribute);
        r.count = count;
        const int reached = method_(&r, SCRL_OP_RESIZE);
        // The new count is taken from the request, where the method leaves it, because every later
        // request has to tell the store how many occurrences it has.
        occurrences_ = r.occurrences;
        return reached;
    }
    int store(int occurrence, const std::string& value, int attribute = 0, uint8_t state = 0) {
        ScrollRequest r = request(value, attribute, state);
        r.occurrence = occurrence;
        return method_(&r, SCRL_OP_STORE);
    }
    // The value, or "<none>" when the fetch fails.
    std::string fetch(int occurrence, int* attribute = nullptr, uint8_t* state = nullptr) {
        // request() has just filled buffer_ with blanks and pointed the data at it, so text left
        // from an earlier call cannot be mistaken for a fetched value.
        ScrollRequest r = request();
        r.occurrence = occurrence;
        if (method_(&r, SCRL_OP_FETCH) != 0) return "<none>";
        if (attribute != nullptr) *attribute = r.attribute;
        if (state != nullptr) *state = r.state;
        return std::string(buffer_.data(), static_cast<size_t>(length_));
    }
    // Answers how many places were opened, which is at most the number left after last_used. The
    // last_used given here replaces the default that request() sets, the whole count.
    int insert(int p, int n, int last_used, const std::string& value = "") {
        ScrollRequest r = request(value);
        r.occurrence = p;
        r.count = n;
        r.last_used = last_used;
        return method_(&r, SCRL_OP_INSERT);
    }
    int erase(int p, int n, int last_used, const std::string& value = "") {
        ScrollRequest r = request(value);
        r.occurrence = p;
        r.count = n;
        r.last_used = last_used;
        return method_(&r, SCRL_OP_DELETE);
    }
    // Cuts to the store's length before padding: with length 4, "abcdef" gives "abcd" and "ab"
    // gives "ab" and two blanks.
    std::string padded(const std::string& value) const {
        std::string s = value.substr(0, static_cast<size_t>(length_));
        s.resize(static_cast<size_t>(length_), ' ');
        return s;
    }

private:
    // The data pointer refers to buffer_, which the next call refills, so only one request may be
    // in use at a time. The length goes into a single byte, so a store here can be at most 255
    // long. Occurrence and count stay 0 until the caller sets them.
    ScrollRequest request(const std::string& value = "", int attribute = 0, uint8_t state = 0) {
        buffer_ = padded(value);
        ScrollRequest r{};
        r.handle = handle_;
        r.occurrences = occurrences_;
        r.maximum = maximum_;
        r.last_used = occurrences_;
        r.length = static_cast<uint8_t>(length_);
        r.attribute = attribute;
        r.state = state;
        r.data = buffer_.data();
        return r;
    }

    ScrollMethod method_;
    int length_;
    int maximum_;
    void* handle_ = nullptr;
    int occurrences_ = 0;
    std::string buffer_;
};

// The four pairs all fit 1008 / (length + 3), rounded down: 1008 / 258 gives 3, 1008 / 4 gives
// 252, 1008 / 13 gives 77 and 1008 / 3 gives 336.
TEST(ChunkStore, OccurrencesPerChunk) {
    struct Case {
        int length, per;
    };
    for (const Case& c : {Case{255, 3}, Case{1, 252}, Case{10, 77}, Case{0, 336}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(scrl_chunk_occurrences(c.length), c.per);
    }
}

std::vector<std::string> g_shown;
// Collects the message text in g_shown for the test to compare. A null text is kept as an empty
// string, since a std::string may not be built from a null pointer.
int keep_message(const char* text, int /*number*/) {
    g_shown.emplace_back(text != nullptr ? text : "");
    return 1;
}

TEST(ChunkStore, ALengthOfZeroCannotBeInitialised) {
    g_shown.clear();
    const MsgInterceptHook saved = msg_set_intercept(keep_message);
    // The method is called directly because the Store constructor expects the initialisation to
    // succeed.
    ScrollRequest r{};
    r.length = 0;
    EXPECT_EQ(sm_mbscroll(&r, SCRL_OP_INIT), -1);
    EXPECT_EQ(r.handle, nullptr);
    // The earlier checks do not end the test when they fail, so the previous hook is put back in
    // either case.
    msg_set_intercept(saved);
    EXPECT_EQ(g_shown, (std::vector<std::string>{"Memory based scrolling method cannot be initialized"}));
}

TEST(ChunkStore, ResizingToZeroThenFiveGivesTheRequestsValue) {
    // At length 255 a chunk holds three occurrences, so the 7 old ones need a third chunk. If the
    // resize to 0 left chunks behind, the later fetches would find "old" with attribute 3, or an
    // occurrence 7 that should be gone.
    Store s(sm_mbscroll, 255, 100);
    ASSERT_EQ(s.resize(7, "old", 3), 7);
    ASSERT_EQ(s.resize(0), 0);
    ASSERT_EQ(s.resize(5, "fresh", 9), 5);
    for (int k = 1; k <= 5; ++k) {
        int attribute = 0;
        EXPECT_EQ(s.fetch(k, &attribute), s.padded("fresh")) << k;
        EXPECT_EQ(attribute, 9);
    }
    EXPECT_EQ(s.fetch(7), "<none>");   // the chunks hold 1-3 and 4-6
}

TEST(ChunkStore, AFetchNoChunkHoldsFails) {
    Store s(sm_mbscroll, 255, 100);
    EXPECT_EQ(s.fetch(1), "<none>");   // no chunk at all
    // Four occurrences fill one chunk and start a second that reaches to 6. The first number that
    // surely fails is therefore 7, not 5.
    ASSERT_EQ(s.resize(4), 4);
    EXPECT_EQ(s.fetch(0), "<none>");
    EXPECT_EQ(s.fetch(7), "<none>");   // past the last chunk (3 per chunk: chunks hold 1-3, 4-6)
    EXPECT_EQ(s.store(7, "x"), -1);
}

TEST(ChunkStore, GrowthStopsAtTheMaximum) {
    Store s(sm_mbscroll, 255, 5);
    EXPECT_EQ(s.resize(5), 5);
    EXPECT_EQ(s.fetch(6), "<none>");   // the second chunk covers 4 and 5 only
}

TEST(ChunkStore, KeepsAttributeLowSixteenBitsAndState) {
    Store s(sm_mbscroll, 4, 100);
    ASSERT_EQ(s.resize(3), 3);
    // The attribute 0x12345678 loses its upper half and comes back as 0x5678, while all eight bits
    // of the state are kept.
    ASSERT_EQ(s.store(2, "ab", 0x12345678, 0xA5), 0);
    int attribute = 0;
    uint8_t state = 0;
    EXPECT_EQ(s.fetch(2, &attribute, &state), "ab  ");
    EXPECT_EQ(attribute, 0x5678);
    EXPECT_EQ(state, 0xA5);
}

// Both methods against a plain model: random stores, inserts, deletes and
// resizes, with the occurrences compared after each step.
class StoreModel : public ::testing::TestWithParam<ScrollMethod> {};

TEST_P(StoreModel, AgreesWithAPlainArray) {
    constexpr int kLength = 6;
    constexpr int kMaximum = 400;
    Store s(GetParam(), kLength, kMaximum);
    std::vector<std::string> model;
    // The seed is fixed, so a failing step number can be reached again by running the test once
    // more.
    std::mt19937 random(7);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Steps run to 599, so a value has at most three digits: it is never cut at length 6 and never
    // equals the blank that marks an unused occurrence.
    auto value = [&](int k) { return s.padded(std::to_string(k)); };
    const std::string blank = s.padded("");
    ASSERT_EQ(s.resize(50), 50);
    model.assign(50, blank);
    for (int step = 0; step < 600; ++step) {
        const int count = static_cast<int>(model.size());
        switch (pick(0, 3)) {
            case 0: {
                // The count is at least 1 here, since the model starts at 50 and is never resized
                // below 1. An empty range would not be allowed for the distribution.
                const int k = pick(1, count);
                ASSERT_EQ(s.store(k, value(step)), 0);
                model[static_cast<size_t>(k - 1)] = value(step);
                break;
            }
            case 1: {
                // Occurrences after the last used one are blank, as a caller keeps them.
                int data_end = count;
                while (data_end > 0 && model[static_cast<size_t>(data_end - 1)] == blank) --data_end;
                const int last_used = pick(data_end, count);
                const int p = pick(1, count);
                const int n = pick(1, 5);
                // An insert only uses the places after last_used. With 50 occurrences, 48 of them
                // used and n at 5, it opens 2.
                const int want = std::min(n, count - last_used);
                ASSERT_EQ(s.insert(p, n, last_used), want) << "step " << step;
                // Runs downwards so that each source is read before it is overwritten. With p 2,
                // want 2 and last_used 4, place 6 takes 4, 5 takes 3, 4 takes 2, and 3 and 2
                // become blank. When p lies beyond last_used + want the loop does nothing.
                for (int d = last_used + want; d >= p && want > 0; --d) {
                    const int source = d - want;
                    model[static_cast<size_t>(d - 1)] = source >= p ? model[static_cast<size_t>(source - 1)] : blank;
                }
                break;
            }
            case 2: {
                const int p = pick(1, count);
                const int n = pick(1, 5);
                const int want = std::min(n, count - p + 1);
                ASSERT_EQ(s.erase(p, n, count), want) << "step " << step;
                // Runs upwards, as the sources lie above their targets. With 6 occurrences, p 5
                // and n 5, want is 2 and both places 5 and 6 become blank because their sources
                // are past the end.
                for (int d = p; d <= count; ++d) {
                    const int source = d + want;
                    model[static_cast<size_t>(d - 1)] = source <= count ? model[static_cast<size_t>(source - 1)] : blank;
                }
                break;
            }
            case 3: {
                // The upper limit of 120 stays below kMaximum, so the store must reach the size
                // asked for. Shrinking and growing again must also bring back blanks, not the old
                // values.
                const int k = pick(1, 120);
                ASSERT_EQ(s.resize(k), k);
                model.resize(static_cast<size_t>(k), blank);
                break;
            }
        }
        for (int k = 1; k <= static_cast<int>(model.size()); ++k)
            ASSERT_EQ(s.fetch(k), model[static_cast<size_t>(k - 1)]) << "step " << step << " occurrence " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(BothMethods, StoreModel, ::testing::Values(sm_mbscroll, scrl_vector_method));

TEST(StoreRules, InsertingIntoAStoreWhoseLastUsedIsItsCountInsertsNothing) {
    for (ScrollMethod method : {sm_mbscroll, scrl_vector_method}) {
        Store s(method, 4, 100);
        ASSERT_EQ(s.resize(6), 6);
        ASSERT_EQ(s.store(6, "end"), 0);
        // All 6 occurrences count as used, so 6 - 6 leaves no place to open. Otherwise "end" would
        // be pushed off the end.
        EXPECT_EQ(s.insert(2, 3, 6), 0);
        EXPECT_EQ(s.fetch(6), "end ");
    }
}

TEST(StoreRules, DeletingMoreThanTheRestDeletesOnlyThose) {
    for (ScrollMethod method : {sm_mbscroll, scrl_vector_method}) {
        Store s(method, 4, 100);
        ASSERT_EQ(s.resize(6), 6);
        // From occurrence 5 only 5 and 6 are left, 6 - 5 + 1 = 2, whatever larger number is asked
        // for.
        EXPECT_EQ(s.erase(5, 10, 6), 2);
    }
}

// The places an insert opens, and those a delete frees at the end, take the
// request's own value in the chunk store; the vector store keeps its null
// entries blank after a delete.
TEST(StoreRules, OpenedPlacesTakeTheRequestsValue) {
    const struct {
        ScrollMethod method;
        const char* after_delete;   // occurrences 1-6 after deleting 2 at 2
    } cases[] = {{sm_mbscroll, "1 2 3 4 v v "}, {scrl_vector_method, "1 2 3 4     "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method == sm_mbscroll ? "chunks" : "vector");
        Store s(c.method, 2, 100);
        ASSERT_EQ(s.resize(6), 6);
        for (int k = 1; k <= 4; ++k) ASSERT_EQ(s.store(k, std::to_string(k)), 0);
        // With last_used 4, places 5 and 6 are free: 2, 3 and 4 move to 4, 5 and 6, and the opened
        // places 2 and 3 take "v".
        ASSERT_EQ(s.insert(2, 2, 4, "v"), 2);
        std::string all;
        for (int k = 1; k <= 6; ++k) all += s.fetch(k);
        EXPECT_EQ(all, "1 v v 2 3 4 ");
        ASSERT_EQ(s.erase(2, 2, 6, "v"), 2);
        all.clear();
        for (int k = 1; k <= 6; ++k) all += s.fetch(k);
        EXPECT_EQ(all, c.after_delete);
        // Growing stores the request's value in every new occurrence.
        ASSERT_EQ(s.resize(8, "g", 5), 8);
        int attribute = 0;
        EXPECT_EQ(s.fetch(7, &attribute), "g ");
        EXPECT_EQ(attribute, 5);
        EXPECT_EQ(s.fetch(8), "g ");
    }
}

TEST(StoreRules, UnknownOperationsAnswerOne) {
    for (ScrollMethod method : {sm_mbscroll, scrl_vector_method}) {
        Store s(method, 4, 100);
        // The request is empty, without a handle or data, so the answer has to come from the
        // operation code alone.
        ScrollRequest r{};
        for (int op : {2, 7, 8, 11}) EXPECT_EQ(method(&r, op), 1) << op;
    }
}

TEST(VectorStore, ABlankOccurrenceHasNoRecordAndReadsBlank) {
    Store s(scrl_vector_method, 5, 100);
    ASSERT_EQ(s.resize(3), 3);
    ASSERT_EQ(s.store(2, "abc", 7, 0x20), 0);
    ASSERT_EQ(s.store(2, ""), 0);   // attribute 0, state 0, blanks: the record is freed
    // Both start at values the fetch must not answer, so the checks fail if it leaves either one
    // unwritten.
    int attribute = -1;
    uint8_t state = 0xFF;
    EXPECT_EQ(s.fetch(2, &attribute, &state), "     ");
    EXPECT_EQ(attribute, 0);
    EXPECT_EQ(state, 0);
    // A record made for a short text takes a longer one in a new record.
    ASSERT_EQ(s.store(1, "a", 1), 0);
    ASSERT_EQ(s.store(1, "abcde", 1), 0);
    EXPECT_EQ(s.fetch(1), "abcde");
    // A shorter text over a longer one must blank the rest, or "cde" would remain behind "xy".
    ASSERT_EQ(s.store(1, "xy", 1), 0);
    EXPECT_EQ(s.fetch(1), "xy   ");
}

// ---- Word-wrap text buffer -----------------------------------------------------------

class WrapBuffer {
public:
    WrapBuffer(int field_length, int maximum) {
        // For a create, the count and position members carry the field length and the maximum
        // instead. The capacity is their product: 5 and 2 give 10 characters.
        WrapBufferCall c{nullptr, nullptr, field_length, maximum};
        EXPECT_EQ(wrap_buffer_method(WRAP_CREATE, &c), 0);
        handle_ = c.handle;
    }
    ~WrapBuffer() { op(WRAP_FREE, 0, nullptr, 0); }
    WrapBuffer(const WrapBuffer&) = delete;
    WrapBuffer& operator=(const WrapBuffer&) = delete;

    // The text is taken by value because the call needs a pointer to writable characters.
    int write(int position, std::string text) { return op(WRAP_WRITE, position, text.data(), static_cast<int>(text.size())); }
    int insert(int position, std::string text) { return op(WRAP_INSERT, position, text.data(), static_cast<int>(text.size())); }
    int erase(int position, int count) { return op(WRAP_DELETE, position, nullptr, count); }
    int length() { return op(WRAP_LENGTH, 0, nullptr, 0); }
    std::string text() {
        // The filler is a character the tests never write, so any position the read does not
        // deliver shows up in the comparison.
        std::string all(static_cast<size_t>(length()), '?');
        const int n = op(WRAP_READ, 0, all.data(), static_cast<int>(all.size()));
        all.resize(static_cast<size_t>(n));
        return all;
    }

private:
    // Answers the count the method leaves in the call, not its result code; for a length operation
    // that count is the length itself. The handle is copied back each time, so the next call uses
    // whatever the method left there.
    int op(int operation, int position, char* data, int count) {
        WrapBufferCall c{handle_, data, count, position};
        wrap_buffer_method(operation, &c);
        handle_ = c.handle;
        return c.count;
    }
    void* handle_;
};

TEST(WrapTextBuffer, WritingBeyondTheEndFillsTheGapWithBlanks) {
    WrapBuffer b(10, 100);
    EXPECT_EQ(b.write(0, "ab"), 2);
    // The answer counts only the one character given, not the three blanks filled in at positions
    // 2 to 4.
    EXPECT_EQ(b.write(5, "z"), 1);
    EXPECT_EQ(b.text(), "ab   z");
}

TEST(WrapTextBuffer, InsertAndDeleteAcrossSegments) {
    WrapBuffer b(100, 100);   // capacity 10000: several segments of 2048
    std::string model;
    // The text comes to 10 * 6 + 90 * 7 + 200 * 8 = 2290 characters, so it already runs into a
    // second segment.
    for (int k = 0; k < 300; ++k) model += "line" + std::to_string(k) + ' ';
    ASSERT_EQ(b.write(0, model), static_cast<int>(model.size()));
    EXPECT_GT(model.size(), 2048u);
    const std::string piece(1500, 'x');
    ASSERT_EQ(b.insert(2000, piece), 1500);
    model.insert(2000, piece);
    EXPECT_EQ(b.text(), model);
    // Removes positions 100 to 2599, a range that crosses the segment boundary at 2048, and leaves
    // 3790 - 2500 = 1290 characters.
    ASSERT_EQ(b.erase(100, 2500), 2500);
    model.erase(100, 2500);
    EXPECT_EQ(b.text(), model);
    EXPECT_EQ(b.length(), static_cast<int>(model.size()));
}

TEST(WrapTextBuffer, AGapPastTheFirstSegmentIsBlank) {
    WrapBuffer b(100, 100);   // capacity 10000; the first segment holds 2048
    EXPECT_EQ(b.write(0, "ab"), 2);
    EXPECT_EQ(b.write(3000, "z"), 1);
    EXPECT_EQ(b.length(), 3001);
    EXPECT_EQ(b.text(), "ab" + std::string(2998, ' ') + "z");
    // Inserting more than the first segment has room for moves its tail on.
    const std::string piece(2100, 'x');
    EXPECT_EQ(b.insert(1, piece), 2100);
    EXPECT_EQ(b.text(), "a" + piece + "b" + std::string(2998, ' ') + "z");
}

TEST(WrapTextBuffer, AFullBufferStopsShort) {
    WrapBuffer b(5, 2);   // capacity 10
    EXPECT_EQ(b.write(0, "abcdefgh"), 8);
    // Only 10 - 8 = 2 characters still fit, so "XY" is taken and "Z" is dropped.
    EXPECT_EQ(b.write(8, "XYZ"), 2);
    EXPECT_EQ(b.text(), "abcdefghXY");
    EXPECT_EQ(b.insert(0, "Q"), 0);
    EXPECT_EQ(b.erase(0, 3), 3);
    // After the delete 7 characters remain and 3 fit. The insert takes "123" and gives up "4"
    // rather than pushing "Y" off the end.
    EXPECT_EQ(b.insert(1, "1234"), 3);
    EXPECT_EQ(b.text(), "d123efghXY");
}

}  // namespace
