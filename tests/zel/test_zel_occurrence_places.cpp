// A compiled statement reads `code[k]` and stores a name's text into it
// where the occurrence lies (the element that shows it, or the bytes of a
// memory-based scrolling store) when nothing but the text is asked for or
// the store already holds what is stored. Each case stores one text into one
// occurrence twice, from Zel and through the field interface (which always
// builds the item), on the same screen filled the same way, and expects the
// same texts, flags, occurrences in use and hook calls from both, and every
// Zel read to give what the field interface reads. Without a transaction
// manager's hook a changed text is stored without an item too (growing the
// store where the occurrence lies past it): the same table, and cases of
// shorter, longer and defaulted texts, shrunk, scrolled and synchronised
// arrays, expect the same from both again, and from the field interface by
// number, which puts without an item too.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_scroll.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

constexpr int kMaximum = 8;   // occurrences of the array; 2 shown, 1 to 5 filled

struct Seen {
    std::vector<std::string> texts;   // occurrences 1 to kMaximum, read through the field interface
    std::vector<int> mdt;
    std::vector<int> valided;
    int in_use = 0;
    int held = 0;                              // occurrences the array's store holds
    std::vector<int> control;               // control hook operations during the store
    std::vector<std::vector<long>> tm;       // transaction requests during the store
    bool operator==(const Seen&) const = default;
};

Seen* g_seen = nullptr;

int record_control(int operation, int, void*) {
    if (g_seen != nullptr) g_seen->control.push_back(operation);
    return 0;
}

int record_tm(int request, long a, long b, long c, void*) {
    if (g_seen != nullptr) g_seen->tm.push_back({request, a, b, c});
    return 0;
}

struct PlaceCase {
    const char* what;
    std::function<void(ost_test::ScreenBuilder&)> shape;   // the array's justification or kind
    std::function<void()> prepare;                         // after the array is filled
    int occurrence;
    const char* text;
};

// The subscript is a number held as one (a procedure's argument is text
// until it is read as a number). put stores twice at one place: the first
// store notes where the name leads, and the second finds there the text the
// first left.
const char kProgram[] =
    "string proc put(k, v)\n"
    "  vars i, j\n"
    "  i = k + 0\n"
    "  for j = 1 while j <= 2 step 1\n"
    "    code[i] = v\n"
    "  return \"ok\"\n"
    "string proc get(k)\n"
    "  vars i, s(60)\n"
    "  i = k + 0\n"
    "  s = code[i] ## \"|\"\n"
    "  return s\n";

class ZelOccurrencePlaces : public ZelRunScreen {
protected:
    void TearDown() override {
        tm_request_hook = nullptr;
        xi_set_control_hook(previous_control_);
        g_seen = nullptr;
        if (open_) sm_close_window();
        ZelRunScreen::TearDown();
    }

    // Opens the array "code" shaped by the case and fills occurrences 1 to 5
    // with "c1" to "c5", no MDT set.
    void open_array(const PlaceCase& c) {
        ost_test::ScreenBuilder b("places", 8, 60);
        b.field("code", 1, 1, 12).array(2).scrolling(kMaximum);
        if (c.shape) c.shape(b);
        const std::string path = b.write(dir, "places.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 2, 2), 0);
        open_ = true;
        for (int k = 1; k <= 5; ++k) ASSERT_GE(sm_i_putfield("code", k, ("c" + std::to_string(k)).c_str()), 0);
        sm_cl_all_mdts();
        if (c.prepare) c.prepare();
    }

    // Opens the case's array, stores its text by `store` with the hooks
    // recording, and reads back what the field interface and Zel give.
    Seen run(const PlaceCase& c, const std::function<void()>& store, bool tm = true) {
        Seen seen;
        open_array(c);
        g_seen = &seen;
        tm_request_hook = tm ? record_tm : nullptr;
        previous_control_ = xi_set_control_hook(record_control);
        store();
        g_seen = nullptr;
        tm_request_hook = nullptr;
        xi_set_control_hook(previous_control_);
        for (int k = 1; k <= kMaximum; ++k) {
            char text[64] = "";
            sm_i_getfield(text, "code", k);
            seen.texts.push_back(text);
            EXPECT_EQ(szel("get " + std::to_string(k)), std::string(text) + "|") << "occurrence " << k;
            seen.mdt.push_back(sm_i_bitop("code", k, BIT_TST, N_MDT));
            seen.valided.push_back(sm_i_bitop("code", k, BIT_TST, N_VALIDED));
        }
        seen.in_use = sm_n_num_occurs("code");
        if (const FieldRecord* field = scr_field_of(scr_current(), 1); field != nullptr && field->scroll != nullptr)
            seen.held = field->scroll->occurrences;
        sm_close_window();
        open_ = false;
        return seen;
    }

private:
    ControlHook previous_control_ = nullptr;
    bool open_ = false;
};

auto right_justified = [](ost_test::ScreenBuilder& b) { b.protect(PROT_RTJUST); };

const PlaceCase kCases[] = {
    {"the text a stored occurrence holds, stored again", nullptr, nullptr, 4, "c4"},
    {"the same, right-justified", right_justified, nullptr, 4, "c4"},
    {"the same, a push button's centred text", [](ost_test::ScreenBuilder& b) { b.widget(WT_PUSH_BUTTON); },
     nullptr, 4, "c4"},
    {"the same with MDT and VALIDED set on it",
     nullptr,
     [] {
         sm_i_bitop("code", 4, BIT_SET, N_MDT);
         sm_i_bitop("code", 4, BIT_SET, N_VALIDED);
     },
     4, "c4"},
    {"another text", nullptr, nullptr, 4, "d4"},
    {"the text with a blank before it", nullptr, nullptr, 4, " c4"},
    {"the text with a blank before it, right-justified", right_justified, nullptr, 4, " c4"},
    {"an occurrence an element shows", nullptr, nullptr, 2, "c2"},
    {"the last occurrence in use", nullptr, nullptr, 5, "c5"},
    {"the first occurrence past the last in use", nullptr, nullptr, 6, "c6"},
    {"an occurrence past the last in use", nullptr, nullptr, 8, "c8"},
    {"a cleared occurrence given its text again",
     nullptr, [] { ASSERT_GE(sm_i_putfield("code", 3, ""), 0); }, 3, "c3"},
    {"the text of an occurrence stored with the field interface, stored again",
     nullptr, [] { ASSERT_GE(sm_i_putfield("code", 7, "c7"), 0); }, 7, "c7"},
};

// Changed texts without the transaction manager's notices, into arrays in
// other states.
const PlaceCase kChangeCases[] = {
    {"a shorter text", nullptr, nullptr, 4, "x"},
    {"a text longer than the field, cut", nullptr, nullptr, 4, "abcdefghijklmnopq"},
    {"another text with MDT and VALIDED set on it",
     nullptr,
     [] {
         sm_i_bitop("code", 4, BIT_SET, N_MDT);
         sm_i_bitop("code", 4, BIT_SET, N_VALIDED);
     },
     4, "d4"},
    {"past the last in use, the occurrences between taking the null text",
     [](ost_test::ScreenBuilder& b) { b.attr(ATTR_NULLFLD, "-"); }, nullptr, 8, "n8"},
    {"past the occurrences left after a delete", nullptr, [] { ASSERT_EQ(sm_i_doccur("code", 1, 3), 3); }, 5, "s5"},
    {"past the occurrences left after a clear", nullptr, [] { ASSERT_EQ(sm_clear_array(1), 0); }, 6, "e6"},
    {"an occurrence scrolled off above", nullptr, [] { ASSERT_EQ(sm_n_ascroll("code", 4), 4); }, 1, "u1"},
    {"an occurrence shown after scrolling", nullptr, [] { ASSERT_EQ(sm_n_ascroll("code", 4), 4); }, 5, "v5"},
    {"past the last in use of an array synchronised with another",
     [](ost_test::ScreenBuilder& b) { b.field("other", 4, 1, 8).array(2).scrolling(kMaximum).sync_group("", {1, 3}); },
     nullptr, 7, "r7"},
};

void expect_same(const Seen& from_zel, const Seen& from_interface) {
    EXPECT_EQ(from_zel.texts, from_interface.texts);
    EXPECT_EQ(from_zel.mdt, from_interface.mdt);
    EXPECT_EQ(from_zel.valided, from_interface.valided);
    EXPECT_EQ(from_zel.in_use, from_interface.in_use);
    EXPECT_EQ(from_zel.held, from_interface.held);
    EXPECT_EQ(from_zel.control, from_interface.control);
    EXPECT_EQ(from_zel.tm, from_interface.tm);
}

TEST_F(ZelOccurrencePlaces, AStoreFromZelDoesWhatTheFieldInterfaceDoes) {
    publish(kProgram, "places");
    for (const PlaceCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string call = "put " + std::to_string(c.occurrence) + ", '" + c.text + "'";
        const Seen from_zel = run(c, [&] { EXPECT_EQ(szel(call), "ok"); });
        const Seen from_interface = run(c, [&] {
            EXPECT_GE(sm_i_putfield("code", c.occurrence, c.text), 0);
            EXPECT_GE(sm_i_putfield("code", c.occurrence, c.text), 0);
        });
        expect_same(from_zel, from_interface);
    }
}

TEST_F(ZelOccurrencePlaces, AChangedTextStoredFromZelDoesWhatTheFieldInterfaceDoes) {
    publish(kProgram, "places");
    std::vector<PlaceCase> cases(std::begin(kCases), std::end(kCases));
    cases.insert(cases.end(), std::begin(kChangeCases), std::end(kChangeCases));
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string call = "put " + std::to_string(c.occurrence) + ", '" + c.text + "'";
        const Seen from_zel = run(c, [&] { EXPECT_EQ(szel(call), "ok"); }, false);
        const Seen from_interface = run(
            c,
            [&] {
                EXPECT_GE(sm_i_putfield("code", c.occurrence, c.text), 0);
                EXPECT_GE(sm_i_putfield("code", c.occurrence, c.text), 0);
            },
            false);
        expect_same(from_zel, from_interface);
        // The field interface by number puts without an item as Zel does.
        const Seen by_number = run(
            c,
            [&] {
                EXPECT_EQ(sm_o_putfield(1, c.occurrence, c.text), 0);
                EXPECT_EQ(sm_o_putfield(1, c.occurrence, c.text), 0);
            },
            false);
        expect_same(by_number, from_interface);
        if (c.text[0] != ' ') {
            EXPECT_EQ(from_zel.texts[static_cast<size_t>(c.occurrence) - 1], std::string(c.text).substr(0, 12));
        }
        EXPECT_GE(from_zel.held, c.occurrence);
    }
}

// A store that finds the text already there still tells the control hook of
// the stored occurrence, and a changed text is still marked modified.
TEST_F(ZelOccurrencePlaces, AStoreOfTheSameTextIsStillAStore) {
    publish(kProgram, "places");
    const Seen same = run(kCases[0], [] { EXPECT_EQ(szel("put 4, 'c4'"), "ok"); });
    EXPECT_EQ(same.control, (std::vector<int>{CTL_FIELD_UPDATE, CTL_FIELD_UPDATE}));
    EXPECT_EQ(same.texts[3], "c4");
    EXPECT_EQ(same.mdt[3], 0);
    const Seen changed = run(kCases[0], [] { EXPECT_EQ(szel("put 4, 'd4'"), "ok"); });
    EXPECT_EQ(changed.texts[3], "d4");
    EXPECT_EQ(changed.mdt[3], 1);
    EXPECT_FALSE(changed.tm.empty());
}

// Texts that change between the reads of one compiled statement are read as
// they are at each read: the store's bytes are never kept between reads.
TEST_F(ZelOccurrencePlaces, ReadsFollowTheStore) {
    publish(kProgram, "places");
    open_array(kCases[0]);
    for (const char* text : {"x", "yy", "", "zzz"}) {
        ASSERT_GE(sm_i_putfield("code", 4, text), 0);
        EXPECT_EQ(szel("get 4"), std::string(text) + "|");
    }
}

}  // namespace
