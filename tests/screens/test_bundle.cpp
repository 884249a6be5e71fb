// Bundles: the keep limit, the C item functions, send and receive statements
// over fields and arrays, the batch receive and the token stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "interaction/scrollarray.h"
#include "props/propapi.h"
#include "screens/bundle.h"
#include "screens/screenrec.h"
#include "sm_bundle.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Asks for the newest bundle afresh on each pass, since a freed name can no longer lead to the
// next. The name is copied first, so the call does not lean on storage of the bundle being
// removed. The unnamed bundle has the name "", not null, and is freed too.
void free_all_bundles() {
    while (const char* name = sm_get_next_bundle_name(nullptr)) sm_free_bundle(std::string(name).c_str());
}


// The names from the newest; the walk ends at the unnamed bundle, whose name
// "" would start it over.
std::vector<std::string> names_newest_first() {
    std::vector<std::string> out;
    for (const char* n = sm_get_next_bundle_name(nullptr); n != nullptr; n = sm_get_next_bundle_name(n)) {
        out.push_back(n);
        // The unnamed bundle is listed before the walk stops, but bundles older than it are not. A
        // test that wants a full list must create it first, as TokenStreamRoundTrip does.
        if (*n == '\0') break;
    }
    return out;
}

class Bundles : public ::testing::Test {
protected:
    void SetUp() override {
        // Bundles and the keep limit live outside the screen and outlast a test, so both are reset
        // before and after each one.
        free_all_bundles();
        bnd_keep_limit(BND_DEFAULT_KEEP);
        // 1 custno, 2-6 qty (five), 7-13 list (seven), 14 total, 15-24 a (ten), 25-34 b (ten)
        screen_ = stack_.push(ScreenBuilder("bnd")
                                  .field("custno", 1, 1, 8)
                                  .field("qty", 2, 1, 4).array(5)
                                  .field("list", 2, 10, 4).array(7)
                                  .field("total", 1, 20, 8)
                                  .field("a", 10, 1, 4).array(10)
                                  .field("b", 10, 10, 4).array(10)
                                  .build());
    }
    void TearDown() override {
        free_all_bundles();
        bnd_keep_limit(BND_DEFAULT_KEEP);
    }
    // Reads occurrences 1 to count. One without data reads as "", which is why expected lists may
    // end in empty strings.
    std::vector<std::string> values(const char* name, int count) {
        std::vector<std::string> out;
        char buffer[256];
        for (int k = 1; k <= count; ++k) {
            sm_i_getfield(buffer, name, k);
            out.push_back(buffer);
        }
        return out;
    }
    // Writes from occurrence 1 on and leaves later occurrences as they were, so a test that needs
    // them empty clears the array first. A failed assertion ends only this helper, not the test
    // that called it.
    void put(const char* name, const std::vector<std::string>& values) {
        for (size_t k = 0; k < values.size(); ++k)
            ASSERT_EQ(sm_i_putfield(name, static_cast<int>(k + 1), values[k].c_str()), 0);
    }
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

// prefix followed by the digits of k.
std::string numbered(const char* prefix, int k) {
    std::string text = prefix;
    text += std::to_string(k);
    return text;
}

TEST_F(Bundles, TheKeepLimitDropsTheOldest) {
    // Eleven bundles against a limit of ten: b1, the oldest, is dropped when b11 is created.
    for (int k = 1; k <= 11; ++k) ASSERT_EQ(sm_create_bundle(numbered("b", k).c_str()), 0);
    std::vector<std::string> names = names_newest_first();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "b11");
    EXPECT_EQ(names.back(), "b2");
    EXPECT_EQ(sm_is_bundle("b1"), 0);

    // Returns the old limit and applies the new one at once, so ten bundles shrink to the newest
    // three without a further create.
    EXPECT_EQ(bnd_keep_limit(3), 10);
    EXPECT_EQ(names_newest_first(), (std::vector<std::string>{"b11", "b10", "b9"}));
    // An argument of 0 only asks. It returns 3 and the limit stays 3, as the next create shows by
    // pushing out b9.
    EXPECT_EQ(bnd_keep_limit(0), 3);
    ASSERT_EQ(sm_create_bundle("b12"), 0);
    EXPECT_EQ(names_newest_first(), (std::vector<std::string>{"b12", "b11", "b10"}));
}

// The property max_bundles reads and sets the keep limit; a limit of 0 or
// less is refused and changes nothing.
TEST_F(Bundles, TheMaxBundlesPropertyIsTheKeepLimit) {
    for (int k = 1; k <= 5; ++k) ASSERT_EQ(sm_create_bundle(numbered("b", k).c_str()), 0);
    PropRequest request{};
    ASSERT_EQ(bnd_prop_max_bundles_get(&request), 0);
    EXPECT_EQ(request.int_value, BND_DEFAULT_KEEP);
    // The property refuses 0, although the same value passed to bnd_keep_limit is a plain
    // question.
    for (int refused : {0, -1}) {
        request.int_value = refused;
        EXPECT_EQ(bnd_prop_max_bundles_set(&request), PR_E_RANGE) << refused;
    }
    // Asks for the limit without changing it, to show that neither refused value got through.
    EXPECT_EQ(bnd_keep_limit(0), BND_DEFAULT_KEEP);
    request.int_value = 2;
    // Setting through the property also drops surplus bundles at once: five become the newest two.
    EXPECT_EQ(bnd_prop_max_bundles_set(&request), 0);
    EXPECT_EQ(names_newest_first(), (std::vector<std::string>{"b5", "b4"}));
    ASSERT_EQ(bnd_prop_max_bundles_get(&request), 0);
    EXPECT_EQ(request.int_value, 2);
}

// Items and occurrences count from 1, and an item must be appended before data can go into it.
// Calls on a missing bundle or item give -1, or null where a text is returned.
TEST_F(Bundles, ItemFunctions) {
    ASSERT_EQ(sm_create_bundle("x"), 0);
    ASSERT_EQ(sm_append_bundle_item("x"), 0);
    ASSERT_EQ(sm_append_bundle_data("x", 1, "one"), 0);
    // A null text adds an empty occurrence, not nothing: the count becomes 2 and the second reads
    // back as "".
    ASSERT_EQ(sm_append_bundle_data("x", 1, nullptr), 0);
    EXPECT_EQ(sm_append_bundle_data("x", 2, "no item"), -1);
    EXPECT_EQ(sm_append_bundle_item("nosuch"), -1);
    EXPECT_EQ(sm_append_bundle_done("x"), 0);
    EXPECT_EQ(sm_append_bundle_done("nosuch"), -1);
    EXPECT_EQ(sm_get_bundle_item_count("x"), 1);
    EXPECT_EQ(sm_get_bundle_occur_count("x", 1), 2);
    EXPECT_EQ(sm_get_bundle_occur_count("x", 2), -1);
    EXPECT_STREQ(sm_get_bundle_data("x", 1, 1), "one");
    EXPECT_STREQ(sm_get_bundle_data("x", 1, 2), "");
    // Null means there is no such occurrence (0 and 3 lie outside 1 to 2), which keeps it apart
    // from an existing empty one.
    EXPECT_EQ(sm_get_bundle_data("x", 1, 0), nullptr);
    EXPECT_EQ(sm_get_bundle_data("x", 1, 3), nullptr);

    ASSERT_EQ(sm_create_bundle("y"), 0);
    // With "" the walk starts at the newest, as it does with null. From there each name leads to
    // the next older one, and a name that is not found ends the walk.
    EXPECT_STREQ(sm_get_next_bundle_name(""), "y");
    EXPECT_STREQ(sm_get_next_bundle_name("y"), "x");
    EXPECT_EQ(sm_get_next_bundle_name("x"), nullptr);  // the oldest
    EXPECT_EQ(sm_get_next_bundle_name("nosuch"), nullptr);

    // Creating an existing name empties it and moves it to the head.
    ASSERT_EQ(sm_create_bundle("x"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("x"), 0);
    EXPECT_STREQ(sm_get_next_bundle_name(nullptr), "x");
    EXPECT_EQ(sm_free_bundle("x"), 0);
    EXPECT_EQ(sm_free_bundle("x"), -1);
}

TEST_F(Bundles, SendAndReceiveFieldsAndArrays) {
    put("custno", {"C42"});
    put("qty", {"1", "2", "3"});
    put("total", {"9.50"});
    // Each expression after DATA becomes one item, an array with all its data included. The ##
    // joins its two sides, so 'lit' ## 'eral' is a single item and the total is four.
    ASSERT_EQ(sm_send("bundle \"order\" data custno, qty, total, 'lit' ## 'eral'"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("order"), 4);
    EXPECT_EQ(sm_get_bundle_occur_count("order", 2), 3);  // the occurrences holding data
    EXPECT_STREQ(sm_get_bundle_data("order", 4, 1), "literal");

    // The old content is overwritten first, so the values checked below can only come from the
    // receive.
    put("custno", {""});
    put("list", {"a", "b", "c", "d", "e", "f", "g"});
    // Targets take items in order, so "list" gets item 2, which came from "qty". Its three values
    // fill occurrences 1 to 3 and the other four are emptied, though they held d to g. Keywords
    // may be in either case.
    ASSERT_EQ(sm_receive("BUNDLE \"order\" DATA custno, list, total"), 0);
    EXPECT_EQ(values("custno", 1), (std::vector<std::string>{"C42"}));
    EXPECT_EQ(values("list", 7), (std::vector<std::string>{"1", "2", "3", "", "", "", ""}));
    EXPECT_EQ(sm_is_bundle("order"), 0);  // consumed, also the item not received
}

TEST_F(Bundles, ReceiveCases) {
    struct Case {
        const char* what;
        const char* receive;
        int result;
        int error;
        // Speaks of bundle "k", also in the row that asks for 'none'.
        bool bundle_left;
        std::vector<std::string> a;  // first three occurrences of a afterwards
    };
    // Each row starts with "k" holding three items of one occurrence, i1 to i3, and "old" in a[1].
    // The rows show when a failure costs the bundle. Too many targets, or item 4 of three,
    // consumes it, and in the first of these a has already received i1. Item 0 and a bad word are
    // refused before anything is touched.
    const Case cases[] = {
        {"missing bundle changes nothing", "bundle 'none' data a", 0, 0, true, {"old", "", ""}},
        {"KEEP leaves the bundle whole", "keep bundle 'k' data a", 0, 0, true, {"i1", "", ""}},
        {"ITEM 2 consumes the whole bundle", "bundle 'k' item 2 data a", 0, 0, false, {"i2", "", ""}},
        {"more targets than items", "bundle 'k' data a, b, custno, total", -1, SM_RECEIVE_OVERFLOW, false,
         {"i1", "", ""}},
        {"item beyond the bundle", "bundle 'k' item 4 data a", -1, SM_RECEIVE_ITEM_NUMBER, false, {"old", "", ""}},
        {"item 0", "bundle 'k' item 0 data a", -1, SM_RECEIVE_ITEM_NUMBER, true, {"old", "", ""}},
        {"bad word", "bundle 'k' catch data a", -1, SM_RECEIVE_SYNTAX, true, {"old", "", ""}},
        {"subscript starts there", "keep bundle 'k' data a[2]", 0, 0, true, {"old", "i1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        free_all_bundles();
        sm_n_clear_array("a");
        put("a", {"old"});
        ASSERT_EQ(sm_create_bundle("k"), 0);
        for (int k = 1; k <= 3; ++k) {
            ASSERT_EQ(sm_append_bundle_item("k"), 0);
            ASSERT_EQ(sm_append_bundle_data("k", k, numbered("i", k).c_str()), 0);
        }
        EXPECT_EQ(sm_receive(c.receive), c.result);
        EXPECT_EQ(bnd_last_error(), c.error);
        EXPECT_EQ(sm_is_bundle("k"), c.bundle_left ? 1 : 0);
        // A bundle that is left must be whole: a receive takes away all of it or nothing.
        if (c.bundle_left) {
            EXPECT_EQ(sm_get_bundle_item_count("k"), 3);
        }
        EXPECT_EQ(values("a", 3), c.a);
    }
    // A second receive of a kept bundle gets the same data.
    free_all_bundles();
    // The field is emptied between the two receives, so the second must deliver the value again.
    // Without KEEP that second one may consume the bundle.
    ASSERT_EQ(sm_send("bundle 'k' data 'same'"), 0);
    ASSERT_EQ(sm_receive("keep bundle 'k' data custno"), 0);
    put("custno", {""});
    ASSERT_EQ(sm_receive("bundle 'k' data custno"), 0);
    EXPECT_EQ(values("custno", 1), (std::vector<std::string>{"same"}));
}

TEST_F(Bundles, WrappedTextsTravelWholeAndScrollingTargetsLoseTheirSurplus) {
    // 1-3 notes and 4-5 memo, word-wrapped lines of 10; 6-8 three values;
    // 9-11 lines and 12-14 next, scrolling arrays of one synchronised group.
    ScreenBuilder b("wrap", 24, 80);
    b.field("notes", 1, 1, 10).array(3).wordwrap(10).field("memo", 5, 1, 10).array(2).wordwrap(6);
    b.field("three", 8, 1, 4).array(3);
    b.field("lines", 12, 1, 4).array(3).scrolling(20).field("next", 12, 10, 4).array(3).scrolling(20);
    // The group is named by the first elements of its arrays, 9 for "lines" and 12 for "next", so
    // the numbers follow from the order and sizes of the fields above.
    b.sync_group("rows", {9, 12});
    ScreenRecord* s = stack_.push(b.build());
    struct Case {
        const char* what;
        int next_used;          // occurrences of "next" holding data
        // The ring keeps as many rows as its fullest array needs. "lines" shrinks from seven
        // values to three, so two in "next" leave 3 rows and five leave 5.
        int occurrences_after;  // of the ring after the receive
    };
    const Case cases[] = {
        {"the other array holds less: the surplus goes", 2, 3},
        {"the other array holds five: its rows stay", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_clear_array("memo"), 0);
        // Four words of four letters and three blanks make 19 characters, more than one line of 10
        // can hold.
        ASSERT_EQ(sm_n_ww_write("notes", "aaaa bbbb cccc dddd", 0), 19);
        put("three", {"1", "2", "3"});
        // Both arrays of the group are cleared before either is filled, so rows from the case
        // before do not count in this one.
        sm_n_clear_array("next");
        sm_n_clear_array("lines");
        put("lines", {"a", "b", "c", "d", "e", "f", "g"});
        std::vector<std::string> next;
        for (int k = 1; k <= c.next_used; ++k) next.push_back(numbered("n", k));
        put("next", next);
        ASSERT_EQ(sm_send("bundle 'w' data notes, three"), 0);
        EXPECT_EQ(sm_get_bundle_occur_count("w", 1), 1) << "the wrapped text is one occurrence";
        ASSERT_EQ(sm_receive("bundle 'w' data memo, lines"), 0);
        char text[128] = "";
        EXPECT_EQ(sm_n_gwrap(text, "memo", sizeof text), 19);
        EXPECT_STREQ(text, "aaaa bbbb cccc dddd");
        EXPECT_EQ(values("lines", 3), (std::vector<std::string>{"1", "2", "3"}));
        FieldRecord* lines = scr_field_of(s, sm_n_fldno("lines"));
        // Must hold before the next line reads through the pointer; the assertion stops the test
        // otherwise.
        ASSERT_NE(lines->scroll, nullptr);
        EXPECT_EQ(lines->scroll->occurrences, c.occurrences_after);
        EXPECT_EQ(values("next", c.next_used), next) << "deleting rows of the ring keeps the other array's data";
    }
}

TEST_F(Bundles, SendErrorsCarryTheirPosition) {
    struct Case {
        const char* what;
        const char* text;
        int error;
        // Offset from 0 of the word at fault. In "bundle 'x' bogus data a" the keyword and its
        // blank take 7 characters, the quoted name and its blank 4, so "bogus" starts at 11.
        int position;
    };
    const Case cases[] = {
        {"unknown word", "bundle 'x' bogus data a", SM_SEND_SYNTAX, 11},
        {"second BUNDLE", "bundle 'x' bundle 'y' data a", SM_SEND_SYNTAX, 11},
        {"append to nothing", "append bundle 'nosuch' data a", SM_SEND_INVALID_BUNDLE, 14},
        {"junk after an item", "bundle 'x' data custno total", SM_SEND_SYNTAX, 23},
        {"unknown reference", "bundle 'x' data custno, nosuch[2]", SM_FNUM, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value that is no offset, so a call that left it alone would be noticed.
        int position = -1;
        // This form returns the error code itself, where sm_send answers -1 and leaves the code to
        // bnd_last_error.
        EXPECT_EQ(bnd_send_at(c.text, &position), c.error);
        EXPECT_EQ(bnd_last_error(), c.error);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(sm_is_bundle("x"), 0);
    }
    // An empty send (no DATA) makes an empty bundle; APPEND adds to it.
    ASSERT_EQ(sm_send("bundle 'x'"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("x"), 0);
    // Bare numbers are items just like quoted texts. The successful send also resets the last
    // error to 0, as checked below.
    ASSERT_EQ(sm_send("append bundle 'x' data 1, 2"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("x"), 2);
    EXPECT_EQ(bnd_last_error(), 0);
    // A failed append takes the bundle away.
    EXPECT_EQ(sm_send("append bundle 'x' data nosuch[2]"), -1);
    EXPECT_EQ(sm_is_bundle("x"), 0);
}

// A batch is bound once and then delivers the next slice at each call. The slice is as large as
// the targets, here ten occurrences, so 25 come as 10, 10, 5 and then 0 for the end.
TEST_F(Bundles, BatchReceiveDeliversInSlices) {
    ASSERT_EQ(sm_create_bundle("detail"), 0);
    for (int item = 1; item <= 2; ++item) {
        ASSERT_EQ(sm_append_bundle_item("detail"), 0);
        // The value tells its origin: item 1 holds 101 to 125 and item 2 holds 201 to 225.
        for (int k = 1; k <= 25; ++k)
            ASSERT_EQ(sm_append_bundle_data("detail", item, (std::to_string(item * 100 + k)).c_str()), 0);
    }
    ASSERT_EQ(bnd_batch_bind("bundle \"detail\" data a, b"), 0);
    EXPECT_EQ(bnd_batch_next("detail"), 10);
    EXPECT_EQ(values("a", 2), (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(bnd_batch_next("detail"), 10);
    // The second slice starts at occurrence 11, so b[1] is 211: both targets move on together.
    EXPECT_EQ(values("b", 1), (std::vector<std::string>{"211"}));
    EXPECT_EQ(bnd_batch_next("detail"), 5);
    // The last slice has five values. a[6] held 116 from the slice before and must be emptied, not
    // left standing.
    EXPECT_EQ(values("a", 6), (std::vector<std::string>{"121", "122", "123", "124", "125", ""}));
    EXPECT_EQ(bnd_batch_next("detail"), 0);
    // Bound from item 2 on: that item's 25 occurrences in slices of ten.
    ASSERT_EQ(bnd_batch_bind("bundle \"detail\" item 2 data b"), 0);
    EXPECT_EQ(bnd_batch_next("detail"), 10);
    EXPECT_EQ(values("b", 1), (std::vector<std::string>{"201"}));
    EXPECT_EQ(bnd_batch_next("detail"), 10);
    EXPECT_EQ(bnd_batch_next("detail"), 5);
    EXPECT_EQ(bnd_batch_next("detail"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("detail"), 2);  // a batch receive removes nothing
    EXPECT_EQ(sm_free_bundle("detail"), 0);
    // The bound batch looks its bundle up at each call, so freeing the bundle turns the next call
    // into an error, not an end of data.
    EXPECT_EQ(bnd_batch_next("detail"), SM_SEND_INVALID_BUNDLE);
    EXPECT_EQ(bnd_batch_bind("bundle \"detail\" data a"), -1);
}

TEST_F(Bundles, TokenStreamRoundTrip) {
    // Sent first so that it is the oldest: names_newest_first stops at the unnamed bundle and
    // would miss any older one.
    ASSERT_EQ(sm_send("data 'unnamed'"), 0);
    ASSERT_EQ(sm_send("bundle 'one' data 'a', 'b'"), 0);
    ASSERT_EQ(sm_create_bundle("two"), 0);
    // The first item of "two" stays without occurrences and the second gets an empty one, two
    // cases a stream could easily drop or mix up.
    ASSERT_EQ(sm_append_bundle_item("two"), 0);
    ASSERT_EQ(sm_append_bundle_item("two"), 0);
    ASSERT_EQ(sm_append_bundle_data("two", 2, "x"), 0);
    ASSERT_EQ(sm_append_bundle_data("two", 2, ""), 0);
    ASSERT_EQ(sm_send("bundle 'three' data 'c'"), 0);

    std::vector<std::string> tokens;
    // An argument of 1 starts the stream and 0 continues it until null. Each token is copied into
    // the vector before the next is asked for.
    for (const char* t = bnd_tokens_next(1); t != nullptr; t = bnd_tokens_next(0)) tokens.emplace_back(t);
    // Flattens all bundles into lines: a name in brackets, then item number and text. An item
    // without occurrences gives no line, but the number of the item after it shows that it exists.
    auto snapshot = [] {
        std::vector<std::string> out;
        for (const std::string& name : names_newest_first()) {
            out.push_back("[" + name + "]");
            for (int i = 1; i <= sm_get_bundle_item_count(name.c_str()); ++i)
                for (int k = 1; k <= sm_get_bundle_occur_count(name.c_str(), i); ++k)
                    out.push_back(std::to_string(i) + ":" + sm_get_bundle_data(name.c_str(), i, k));
        }
        return out;
    };
    const std::vector<std::string> before = snapshot();
    // Four names and six occurrences: one in "three", two in "two", two in "one" and one in the
    // unnamed bundle.
    ASSERT_EQ(before.size(), 10u);
    // Is not in the stream, so the equal snapshot afterwards proves that loading replaces the
    // existing bundles and does not add to them.
    ASSERT_EQ(sm_create_bundle("stray"), 0);
    // Only the first token carries the start flag; the rest continue the same stream. The order of
    // the bundles must survive as well, since the snapshot compares it.
    for (size_t k = 0; k < tokens.size(); ++k) ASSERT_EQ(bnd_tokens_put(tokens[k].c_str(), k == 0), 0) << k;
    EXPECT_EQ(snapshot(), before);

    EXPECT_EQ(bnd_tokens_put("n", 1), 0);
    EXPECT_EQ(bnd_tokens_put("x2", 0), -1);   // a count must be digits
    // The start flag abandons the refused stream. The tokens then are a name, a count of items, a
    // count of occurrences, a length in bytes and the text.
    EXPECT_EQ(bnd_tokens_put("1", 1), 0);     // a fresh stream: the name "1"
    EXPECT_EQ(bnd_tokens_put("1", 0), 0);     // one item
    EXPECT_EQ(bnd_tokens_put("1", 0), 0);     // of one occurrence
    EXPECT_EQ(bnd_tokens_put("2", 0), 0);     // of two bytes
    // Seven bytes where two were announced: the length must match, so the text is refused.
    EXPECT_EQ(bnd_tokens_put("toolong", 0), -1);
}

// A subscript range sends the occurrences from its start to its end, but not
// beyond those holding data; a target's range receives up to its end and
// leaves the target's occurrences after it alone.
TEST_F(Bundles, SubscriptRangesLimitWhatTravels) {
    put("qty", {"1", "2", "3", "4"});
    // The first range asks for occurrences up to 5, but qty holds data only up to 4, so item 1
    // gets three values.
    ASSERT_EQ(sm_send("bundle 'r' data qty[2..5], qty[3], qty"), 0);
    struct Case {
        int item;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {1, {"2", "3", "4"}},
        {2, {"3"}},
        {3, {"1", "2", "3", "4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::vector<std::string> got;
        for (int k = 1; k <= sm_get_bundle_occur_count("r", c.item); ++k) got.emplace_back(sm_get_bundle_data("r", c.item, k));
        EXPECT_EQ(got, c.want);
    }
    put("list", {"a", "b", "c", "d", "e"});
    // Item 3 has four values and the range has room for two, so 1 and 2 arrive at occurrences 2
    // and 3 and the rest is dropped without an error. Occurrences 4 and 5 stay, whereas a whole
    // array as target has its tail emptied.
    ASSERT_EQ(sm_receive("bundle 'r' item 3 data list[2..3]"), 0);
    EXPECT_EQ(values("list", 5), (std::vector<std::string>{"a", "1", "2", "d", "e"}));
}

// A send that fails leaves no bundle of its name behind: not the one it was
// building, and not an older bundle of that name, whose data the failed send
// was to replace.
TEST_F(Bundles, AFailedSendLeavesNoStaleBundle) {
    ASSERT_EQ(sm_send("bundle 'x' data 'old'"), 0);
    ASSERT_EQ(sm_send("bundle 'y' data 'other'"), 0);
    // The first item is good and the second fails, so the send breaks off with a bundle partly
    // built. "y" must come through untouched.
    EXPECT_EQ(sm_send("bundle 'x' data 'new', nosuch[2]"), -1);
    EXPECT_EQ(bnd_last_error(), SM_FNUM);
    EXPECT_EQ(sm_is_bundle("x"), 0);
    EXPECT_EQ(sm_is_bundle("y"), 1);
    put("custno", {"kept"});
    // Receiving from a missing bundle succeeds and changes nothing, so the field keeps its text
    // and does not get 'old'.
    ASSERT_EQ(sm_receive("bundle 'x' data custno"), 0);
    EXPECT_EQ(values("custno", 1), (std::vector<std::string>{"kept"}));
}

// An item holds at most 8,388,607 bytes of occurrence text (each occurrence
// with its ending zero); an occurrence that would pass it is refused as out of
// memory and the item stays as it was.
TEST_F(Bundles, AnItemHoldsAtMostItsLimit) {
    ASSERT_EQ(sm_create_bundle("big"), 0);
    ASSERT_EQ(sm_append_bundle_item("big"), 0);
    // With its ending zero this text takes the limit less 2 bytes. "ab" needs 3 and is refused;
    // "a" needs 2 and fills the item exactly.
    const std::string large(static_cast<size_t>(BND_ITEM_BYTES_MAX) - 3, 'x');
    ASSERT_EQ(sm_append_bundle_data("big", 1, large.c_str()), 0);
    EXPECT_EQ(sm_append_bundle_data("big", 1, "ab"), -1);
    EXPECT_EQ(bnd_last_error(), SM_MALLOC);
    EXPECT_EQ(sm_append_bundle_data("big", 1, "a"), 0);
    EXPECT_EQ(sm_get_bundle_occur_count("big", 1), 2);
    EXPECT_STREQ(sm_get_bundle_data("big", 1, 2), "a");
}

}  // namespace
