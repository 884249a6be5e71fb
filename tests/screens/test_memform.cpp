// Memory-resident forms, saved screens and saved data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/oskvcopy.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "sm_field.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_open_support.h"

using ost_test::ControlRecorder;
using ost_test::ScreenBuilder;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Exercises forms registered in memory, screens kept open under a saved name, and blocks of saved
// field data, against small screens built in memory. Images go into the form table or straight to
// the open calls, and the tests then look at the current record, the saved-name table and the
// values of the fields. Saved data is checked both byte by byte and by changing the fields and
// restoring them. The form table, the saved names, the window stack and the installed hooks are
// shared state, so the order of opens, closes and saves matters within each test.
class MemFormTest : public open_test::ScreenTest {};

Bytes small_screen(int fields) {
    ScreenBuilder b("", 10, 40);
    for (int i = 0; i < fields; ++i) b.field(std::string("f").append(std::to_string(i + 1)), i + 1, 2, 6);
    return b.bytes();
}

std::string field_value(int number) {
    char buffer[64];
    return scr_fld_get(number, buffer, sizeof buffer) >= 0 ? std::string(buffer) : std::string("<none>");
}

// The length of a saved block lies in the four bytes just before the pointer that the save
// returns. It is needed because the data holds zero bytes, so strlen would stop too early. The
// copy through memcpy avoids reading an int32_t through a char pointer.
int32_t stored_length(const char* data) {
    int32_t length;
    std::memcpy(&length, data - sizeof length, sizeof length);
    return length;
}

// Walk callback: datum is the vector that takes the names. The nonzero return at "stop" ends the
// walk, so that entry is recorded but none after it.
int collect(const char* name, void* datum) {
    static_cast<std::vector<std::string>*>(datum)->push_back(name);
    return std::string(name) == "stop" ? 1 : 0;
}

}  // namespace

// ---- The memory-resident form table -------------------------------------------------------------

TEST_F(MemFormTest, TheTableIsSortedAndSearchedByName) {
    const Bytes a = small_screen(1);
    const Bytes b = small_screen(2);
    // The names are out of order on purpose, and "mid" is added separately below, so both ways of
    // adding have to keep the table sorted. The pair of nulls ends the list.
    const MemoryFormPair list[] = {{"zeta", b.data()}, {"alpha", a.data()}, {"stop", a.data()}, {nullptr, nullptr}};
    ASSERT_EQ(memform_add_list(list), 0);
    ASSERT_EQ(memform_add("mid", b.data(), static_cast<long>(b.size())), 0);
    EXPECT_EQ(memform_add_list(nullptr), 0);
    std::vector<std::string> names;
    // The sorted order is alpha, mid, stop, zeta. The callback ends the walk at "stop", whose
    // position counted from zero is 2, and "zeta" is not visited.
    EXPECT_EQ(memform_walk(collect, &names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "mid", "stop"}));
    ASSERT_NE(memform_find("zeta"), nullptr);
    // The table keeps the caller's pointer and makes no copy, so an image has to outlive its
    // registration.
    EXPECT_EQ(memform_find("zeta")->image, b.data());
    // A list entry carries no length, which the table shows as 0. Only memform_add records one, as
    // "mid" shows.
    EXPECT_EQ(memform_find("zeta")->length, 0);
    EXPECT_EQ(memform_find("mid")->length, static_cast<long>(b.size()));
    EXPECT_EQ(memform_find("absent"), nullptr);
    EXPECT_EQ(memform_image("alpha"), a.data());

    KvFile* file = memform_open("mid");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(kv_file_size(file), static_cast<long>(b.size()));
    kv_file_close(file, 0);
    EXPECT_EQ(memform_open("absent"), nullptr);
    memform_clear();
    EXPECT_EQ(memform_find("alpha"), nullptr);
}

// A form registered without its length is read through its end record and no
// further: a copy of it (as an import into a library makes one) takes exactly
// the image. Exact-size images, so that a read past one is caught.
TEST_F(MemFormTest, AFormOfUnknownLengthEndsAtItsEndRecord) {
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"one field", small_screen(1)},
        {"three fields", small_screen(3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes image = c.image;
        const MemoryFormPair list[] = {{"unsized", image.data()}, {nullptr, nullptr}};
        ASSERT_EQ(memform_add_list(list), 0);
        KvFile* file = memform_open("unsized");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(kv_file_size(file), static_cast<long>(image.size()));
        KvFile* copy = kv_memfile_new();
        // The copy reads the source to its end, so its size shows where reading stopped, apart
        // from the size that the opened file reports.
        ASSERT_EQ(kv_file_copy(file, copy), 0);
        EXPECT_EQ(kv_file_size(copy), static_cast<long>(image.size()));
        kv_file_close(copy, 1);
        kv_file_close(file, 0);
        // The table points into this turn's image, which is destroyed at the end of the turn, so
        // the entry must go first. It also frees the name "unsized" for the next case.
        memform_clear();
    }
}

namespace {
// The image hook is a plain function without a context argument, so the bytes it hands out have to
// be reachable from a global. They must also stay alive while a form made from them may be read.
Bytes g_menu_image;
bool menu_active() { return true; }
const void* menu_image(const char*) { return g_menu_image.data(); }
}  // namespace

TEST_F(MemFormTest, WhileACharacterMenuIsActiveItsImagesAreUsed) {
    // The registered form has one field and the menu's image three, so the count of elements at
    // the end tells which of them was opened.
    const Bytes own = small_screen(1);
    g_menu_image = open_test::padded(small_screen(3));
    ASSERT_EQ(memform_add("menu", own.data(), static_cast<long>(own.size())), 0);
    scr_window_hooks().char_menu_active = menu_active;
    scr_window_hooks().char_menu_image = menu_image;
    EXPECT_EQ(memform_image("menu"), g_menu_image.data());
    ASSERT_EQ(sm_r_form("menu"), 0);
    EXPECT_EQ(scr_current()->element_count, 3);
}

// ---- Saved screens --------------------------------------------------------------------------------

TEST_F(MemFormTest, SavedNamesAreNormalized) {
    // "orders" and "orders.scr" are two spellings of one screen, while "items.scr" is later looked
    // up without its extension.
    char* names[] = {const_cast<char*>("orders"), const_cast<char*>("items.scr"), const_cast<char*>("orders.scr")};
    EXPECT_EQ(sm_svscreen(names, 3), 0);
    EXPECT_EQ(sm_issv("orders.scr"), 1);
    EXPECT_EQ(sm_issv("orders"), 1);
    EXPECT_EQ(sm_issv("items"), 1);
    EXPECT_EQ(sm_issv("other"), 0);
    EXPECT_STREQ(scr_saved_name("orders"), "orders.scr");
    // The lookup also gives the address of the pointer that leads to the entry, which is what a
    // caller needs to unlink it from the list.
    SavedScreen** link = nullptr;
    SavedScreen* entry = scr_saved_lookup("items", &link);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(*link, entry);
    // Only the first name is passed. That one removal is enough for "orders" to be unknown, so the
    // second spelling did not leave an entry of its own.
    EXPECT_EQ(sm_unsvscreen(names, 1), 0);
    EXPECT_EQ(sm_issv("orders"), 0);
    EXPECT_EQ(sm_unload_screen("items"), 0);
    EXPECT_EQ(sm_issv("items"), 0);
}

TEST_F(MemFormTest, ASavedScreenIsKeptOnCloseAndReopenedWithoutReading) {
    TempDir dir;
    const std::string path = ScreenBuilder("", 10, 40).field("a", 1, 1, 5).write(dir, "orders.scr");
    char* names[] = {const_cast<char*>(path.c_str())};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_r_form(path.c_str()), 0);
    ScreenRecord* record = scr_current();
    const uint32_t first_id = record->window_id;
    // Sets the modified bit by hand, so that the reopen below has something to clear.
    record->elements[0]->edit |= EDIT_MDT;

    ControlRecorder recorder;
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(scr_current(), nullptr);
    // The closed record is not freed but handed to the entry of its saved name, as the same
    // pointer.
    EXPECT_EQ(scr_saved_record(path.c_str()), record);
    const std::vector<ost_test::ControlCall> closed = recorder.calls_of(XI_FORM_CLOSED);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].value, 1);

    // The file is gone; the kept record serves the open.
    std::remove(path.c_str());
    ASSERT_EQ(sm_r_form(path.c_str()), 0);
    EXPECT_EQ(scr_current(), record);
    // The record is the same, but each opening gives it a new and higher window id, so an id from
    // the earlier opening no longer matches.
    EXPECT_GT(record->window_id, first_id);
    // While the screen is open the saved entry holds no record: it belongs either to the window
    // stack or to the entry, not to both.
    EXPECT_EQ(scr_saved_record(path.c_str()), nullptr);
    EXPECT_NE(record->flags & SCR_FROM_FILE, 0u);
    EXPECT_EQ(record->elements[0]->edit & EDIT_MDT, 0);

    // As a window over another form, too.
    const Bytes other = open_test::padded(small_screen(2));
    ASSERT_EQ(sm_d_form(other.data()), 0);
    // Opening another form closes the saved screen, which puts its record back under its name just
    // as an explicit close does.
    EXPECT_EQ(scr_saved_record(path.c_str()), record);
    ASSERT_EQ(sm_r_window(path.c_str(), 2, 2), 0);
    EXPECT_EQ(scr_current(), record);
    // The other form has two fields, so this shows that it is the one lying under the reopened
    // window.
    EXPECT_EQ(record->below->element_count, 2);
    ASSERT_EQ(sm_close_window(), 0);

    // Forgetting the name frees the record.
    EXPECT_EQ(sm_unsvscreen(names, 1), 0);
    testing::internal::CaptureStderr();
    // With the file deleted and the record freed there is nothing left to open from, hence the -2.
    // The capture around the call keeps what the failure prints out of the test's output.
    EXPECT_EQ(sm_r_form(path.c_str()), -2);
    testing::internal::GetCapturedStderr();
}

TEST_F(MemFormTest, AFormOpenedAgainWhileOpenReusesTheRecordOnTheStack) {
    const Bytes image = small_screen(1);
    ASSERT_EQ(memform_add("orders", image.data(), static_cast<long>(image.size())), 0);
    char* names[] = {const_cast<char*>("orders")};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_r_form("orders"), 0);
    ScreenRecord* record = scr_current();
    ASSERT_EQ(sm_r_window("orders", 1, 1), 0);  // a second copy, read
    ScreenRecord* window = scr_current();
    // The saved record is already in use as the form, so a window of the same name cannot share it
    // and gets a record of its own.
    EXPECT_NE(window, record);
    ASSERT_EQ(sm_r_form("orders"), 0);
    // Opening it as a form again goes back to the record already at the bottom of the stack and
    // drops the window above it, which leaves a count of 1.
    EXPECT_EQ(scr_current(), record);
    EXPECT_EQ(scr_window_count(), 1);
}

TEST_F(MemFormTest, LoadingAScreenKeepsItWithoutShowingIt) {
    const Bytes image = small_screen(2);
    ASSERT_EQ(memform_add("pick", image.data(), static_cast<long>(image.size())), 0);
    // Without a presentation layer the name is only registered.
    EXPECT_EQ(sm_load_screen("pick"), 0);
    EXPECT_EQ(sm_issv("pick"), 1);
    EXPECT_EQ(scr_saved_record("pick"), nullptr);
    EXPECT_EQ(scr_current(), nullptr);
    // The name has to be forgotten here. Otherwise the load in the second half would find it saved
    // already and return without opening anything.
    sm_unload_screen("pick");

    const Bytes form = open_test::padded(small_screen(1));
    ASSERT_EQ(sm_d_form(form.data()), 0);
    ScreenRecord* base = scr_current();
    ControlRecorder recorder;
    // The scripted answer 5 comes back as the result of sm_load_screen, which shows that the
    // presentation layer was asked.
    recorder.answer(XI_KEEP_UNSEEN, 5);
    EXPECT_EQ(sm_load_screen("pick"), 5);
    // The loaded screen was opened and closed again on the way, yet the form that was current
    // before is current afterwards.
    EXPECT_EQ(scr_current(), base);
    ScreenRecord* kept = scr_saved_record("pick");
    ASSERT_NE(kept, nullptr);
    const std::vector<ost_test::ControlCall> unseen = recorder.calls_of(XI_KEEP_UNSEEN);
    // The two notices bracket the work: value 1 carries the kept record, value 0 ends it.
    ASSERT_EQ(unseen.size(), 2u);
    EXPECT_EQ(unseen[0].value, 1);
    EXPECT_EQ(unseen[0].data, kept);
    EXPECT_EQ(unseen[1].value, 0);
    EXPECT_EQ(recorder.operations({XI_FORM_OPENED, XI_FORM_CLOSED}),
              (std::vector<int>{XI_FORM_OPENED, XI_FORM_CLOSED}));

    // Already saved: nothing is opened.
    recorder.clear();
    // The result is 0 and not the scripted 5, because no control call is made for a name that is
    // already saved.
    EXPECT_EQ(sm_load_screen("pick"), 0);
    EXPECT_TRUE(recorder.calls().empty());
}

// ---- Saved data ------------------------------------------------------------------------------------

TEST_F(MemFormTest, SavedDataHoldsEachFieldsTextAndPutsItBack) {
    const Bytes image = open_test::padded(small_screen(3));
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ASSERT_EQ(sm_putfield(1, "one"), 0);
    ASSERT_EQ(sm_putfield(3, "three"), 0);
    char* data = sm_save_data();
    ASSERT_NE(data, nullptr);
    // Each value is followed by a zero byte, and the empty second field is that byte alone: 4 + 1
    // + 6 = 11. The explicit length keeps the string from ending at the first zero.
    const std::string expected("one\0\0three\0", 11);
    EXPECT_EQ(stored_length(data), 11);
    EXPECT_EQ(std::string(data, 11), expected);

    sm_putfield(1, "x");
    sm_putfield(2, "y");
    EXPECT_EQ(sm_restore_data(data), 0);
    EXPECT_EQ(field_value(1), "one");
    EXPECT_EQ(field_value(2), "");
    EXPECT_EQ(field_value(3), "three");

    char* part = sm_sv_data_range(2, 3);
    ASSERT_NE(part, nullptr);
    // Fields 2 and 3 take 1 + 6 = 7 bytes. Only the fields of the range are stored, with nothing
    // in place of field 1.
    EXPECT_EQ(std::string(part, static_cast<size_t>(stored_length(part))), std::string("\0three\0", 7));
    sm_putfield(3, "z");
    EXPECT_EQ(sm_rs_data(2, 3, part), 0);
    EXPECT_EQ(field_value(3), "three");
    EXPECT_EQ(sm_rs_data(1, 3, part), -1);  // saved from other fields
    // A null pointer counts as nothing to restore and gives 0, unlike a block that does not fit,
    // which gives -1.
    EXPECT_EQ(sm_restore_data(nullptr), 0);
}

namespace {

// The fields whose values the transaction manager hears changed.
std::vector<int>* g_changed = nullptr;
// Does nothing while no list is set, and returns 0 so that the put being reported goes on.
int record_change(int request, long, long field_number, long, void*) {
    if (request == 1 && g_changed != nullptr) g_changed->push_back(static_cast<int>(field_number));
    return 0;
}

}  // namespace

// Restoring saved data puts each value through the field interface, which
// tells the presentation layer of every field whose value it puts and the
// transaction manager of each value that changes.
TEST_F(MemFormTest, RestoringSavedDataTellsOfEachPutValue) {
    struct Case {
        const char* what;
        int first, last;
        std::vector<int> told;
    };
    const Case cases[] = {
        {"the whole screen", 1, 3, {1, 2, 3}},
        {"fields 2 to 3", 2, 3, {2, 3}},
    };
    const Bytes image = open_test::padded(small_screen(3));
    ASSERT_EQ(sm_d_form(image.data()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(1, "one"), 0);
        ASSERT_EQ(sm_putfield(3, "three"), 0);
        char* data = sm_sv_data_range(c.first, c.last);
        ASSERT_NE(data, nullptr);
        // Every field must differ from its saved value, or the restore would change nothing and
        // the change hook would stay silent. Field 2 matters here, since its saved value is empty.
        // The hooks go in only afterwards, so these puts are not counted.
        for (int n = 1; n <= 3; ++n) ASSERT_EQ(sm_putfield(n, "x"), 0);
        std::vector<int> told;
        std::vector<int> changed;
        g_changed = &changed;
        tm_request_hook = record_change;
        {
            ControlRecorder recorder;
            recorder.on_call([&told](const ost_test::ControlCall& call) {
                if (call.operation != CTL_FIELD_UPDATE) return;
                // Each field once, however many notices its put sends.
                const int n = static_cast<FldUpdateNotice*>(call.data)->element->field_number;
                // Only repeats that follow each other are folded. A field that was told of again
                // after another one would appear twice and fail the comparison.
                if (told.empty() || told.back() != n) told.push_back(n);
            });
            EXPECT_EQ(sm_rs_data(c.first, c.last, data), 0);
        }
        // The hook and the list pointer are reset in each turn, because the vector they lead to
        // lives only as long as the turn.
        tm_request_hook = nullptr;
        g_changed = nullptr;
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(changed, c.told);
        EXPECT_EQ(field_value(3), "three");
    }
}

TEST_F(MemFormTest, BadRangesAreRefused) {
    const Bytes image = open_test::padded(small_screen(3));
    ASSERT_EQ(sm_d_form(image.data()), 0);
    char* data = sm_save_data();
    struct Range {
        int first, last;
    };
    // One range starts before the first field, one ends past the third and last, and one runs
    // backwards.
    for (const Range r : {Range{0, 2}, Range{2, 4}, Range{3, 2}}) {
        SCOPED_TRACE(std::to_string(r.first) + ".." + std::to_string(r.last));
        EXPECT_EQ(sm_sv_data_range(r.first, r.last), nullptr);
        EXPECT_EQ(sm_rs_data(r.first, r.last, data), -1);
    }
}

TEST_F(MemFormTest, DataSavedFromABiggerScreenChangeNothing) {
    const Bytes bigger = open_test::padded(small_screen(3));
    const Bytes smaller = open_test::padded(small_screen(2));
    ASSERT_EQ(sm_d_form(bigger.data()), 0);
    sm_putfield(1, "a");
    sm_putfield(2, "b");
    sm_putfield(3, "c");
    char* data = sm_save_data();
    ASSERT_EQ(sm_d_form(smaller.data()), 0);
    sm_putfield(1, "keep1");
    sm_putfield(2, "keep2");
    // The block holds three values and the screen has two fields. The restore refuses it before
    // putting anything, so even the two values that would fit are not written.
    EXPECT_EQ(sm_restore_data(data), -1);
    EXPECT_EQ(field_value(1), "keep1");
    EXPECT_EQ(field_value(2), "keep2");
}

TEST_F(MemFormTest, TheEleventhSaveFreesTheFirst) {
    const Bytes image = open_test::padded(small_screen(1));
    ASSERT_EQ(sm_d_form(image.data()), 0);
    std::vector<char*> saved;
    // Block i holds the text of i, so a later restore shows which block it came from. Ten blocks
    // are kept, and the eleventh save pushes out the oldest, saved[0].
    for (int i = 0; i < 11; ++i) {
        sm_putfield(1, std::to_string(i).c_str());
        saved.push_back(sm_save_data());
        ASSERT_NE(saved.back(), nullptr);
    }
    EXPECT_EQ(sm_restore_data(saved[0]), -1);
    // A restore does not use up its block: saved[1] is restored here and once more at the end.
    EXPECT_EQ(sm_restore_data(saved[1]), 0);
    EXPECT_EQ(field_value(1), "1");
    // A freed buffer's slot is taken again by the next save.
    sm_sv_data_free(saved[10]);
    EXPECT_EQ(sm_restore_data(saved[10]), -1);
    char* again = sm_save_data();
    EXPECT_EQ(sm_restore_data(saved[1]), 0);
    EXPECT_EQ(sm_restore_data(again), 0);
}

TEST_F(MemFormTest, ArraysAreSavedOccurrenceByOccurrence) {
    const Bytes image = open_test::padded(
        ScreenBuilder("", 10, 40).field("plain", 1, 1, 4).field("list", 3, 1, 6).array(2).scrolling(10).bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ScrFieldAccess& access = scr_field_access();
    ASSERT_EQ(sm_o_putfield(2, 1, "ab"), 0);
    // The array shows two elements, so occurrence 3 lies outside the visible part. Occurrence 2 is
    // left empty to show that a gap is saved too.
    ASSERT_EQ(access.occ_put(2, 3, "c", 7), 0);   // an occurrence off the screen, with its attribute
    sm_putfield(1, "p");

    char* data = sm_save_data();
    ASSERT_NE(data, nullptr);
    // After the plain field come the number of occurrences in two bytes, high byte first (3), then
    // for each occurrence a four-byte attribute and its text with a zero byte, and one closing
    // zero byte. That is 2 + 2 + 7 + 5 + 6 + 1 = 23 bytes.
    const std::string expected = std::string("p\0", 2) + std::string("\0\3", 2) +  //
                                 std::string("\0\0\0\0ab\0", 7) + std::string("\0\0\0\0\0", 5) +
                                 std::string("\0\0\0\7c\0", 6) + std::string("\0", 1);
    EXPECT_EQ(std::string(data, static_cast<size_t>(stored_length(data))), expected);

    // Occurrence 2 was empty and 6 did not exist when the data was saved. Putting back only the
    // saved texts without clearing the array would leave the "y" behind.
    ASSERT_EQ(sm_o_putfield(2, 2, "x"), 0);
    ASSERT_EQ(sm_o_putfield(2, 6, "y"), 0);
    EXPECT_EQ(sm_restore_data(data), 0);
    char buffer[16];
    uint32_t attribute = 0;
    // The result is the length of the text: 2 for "ab", 0 for the empty occurrence and 1 for "c".
    EXPECT_EQ(access.occ_get(2, 1, buffer, sizeof buffer, &attribute), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(access.occ_get(2, 2, buffer, sizeof buffer, &attribute), 0);
    EXPECT_EQ(access.occ_get(2, 3, buffer, sizeof buffer, &attribute), 1);
    EXPECT_STREQ(buffer, "c");
    EXPECT_EQ(attribute, 7u);
    EXPECT_EQ(sm_num_occurs(2), 3);   // what the restore cleared stays cleared
}

// Restoring part of a screen clears an array before putting its occurrences
// back only when the arrays that scroll with it are restored too: clearing
// it clears them as well.
TEST_F(MemFormTest, AnArrayIsClearedOnlyWithAllItsSynchronisedArraysInTheRange) {
    // Each element on the screen takes a field number: "qty" has 1 and 2, "note" has 3, and "side"
    // starts at 4. The range 1 to 3 therefore holds all of "qty" but leaves out the array that
    // scrolls with it.
    const Bytes image = open_test::padded(ScreenBuilder("", 10, 40)
                                              .field("qty", 1, 1, 4).array(2).scrolling(10)
                                              .field("note", 5, 1, 6)
                                              .field("side", 1, 10, 4).array(2).scrolling(10)
                                              .sync_group("rows", {1, 4})
                                              .bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(sm_i_putfield("qty", k, ("q" + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_i_putfield("side", k, ("s" + std::to_string(k)).c_str()), 0);
    }
    // Both blocks are taken before anything is changed, so they hold the same values for "qty",
    // and only the whole one holds "side".
    char* part = sm_sv_data_range(1, 3);
    ASSERT_NE(part, nullptr);
    char* whole = sm_save_data();
    ASSERT_NE(whole, nullptr);

    ASSERT_EQ(sm_i_putfield("qty", 2, "Q2"), 0);
    // This is the change that would be lost if restoring "qty" cleared it, since the clearing
    // would reach "side" as well.
    ASSERT_EQ(sm_i_putfield("side", 3, "S3"), 0);
    EXPECT_EQ(sm_rs_data(1, 3, part), 0);
    char buffer[16];
    ASSERT_EQ(sm_i_getfield(buffer, "qty", 2), 2);
    EXPECT_STREQ(buffer, "q2");
    ASSERT_EQ(sm_i_getfield(buffer, "side", 3), 2);
    EXPECT_STREQ(buffer, "S3");   // outside the range: untouched
    EXPECT_EQ(sm_num_occurs(4), 3);

    // The whole screen: both arrays are cleared and take the saved values.
    ASSERT_EQ(sm_i_putfield("qty", 6, "extra"), 0);
    EXPECT_EQ(sm_restore_data(whole), 0);
    EXPECT_EQ(sm_num_occurs(1), 3);
    ASSERT_EQ(sm_i_getfield(buffer, "side", 3), 2);
    EXPECT_STREQ(buffer, "s3");
}

TEST_F(MemFormTest, GroupValuesFollowTheFields) {
    ScreenBuilder b("", 10, 40);
    b.field("name", 1, 1, 6);
    for (int k = 1; k <= 3; ++k) b.field("c" + std::to_string(k), k + 1, 1, 3).widget(WT_CHECK_BOX);
    // The group joins the three check boxes, which are fields 2 to 4 behind "name".
    b.group("terms", 0, {2, 3, 4});
    const Bytes image = open_test::padded(b.bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    ASSERT_EQ(sm_n_putfield("name", "ann"), 0);
    ASSERT_EQ(sm_n_putfield("terms", "1,3"), 0);
    char before[64];
    // The group's text is read back rather than assumed to equal the "1,3" that was put, and this
    // reading is what the saved bytes and the restored value are compared with.
    ASSERT_GT(sm_n_getfield(before, "terms"), 0);

    char* data = sm_save_data();
    ASSERT_NE(data, nullptr);
    const std::string saved(data, static_cast<size_t>(stored_length(data)));
    const std::string group_tail = std::string(before) + std::string("\0", 1);
    ASSERT_GE(saved.size(), group_tail.size());
    // The group's value stands at the very end of the block, after the values of the fields, with
    // its own closing zero byte.
    EXPECT_EQ(saved.substr(saved.size() - group_tail.size()), group_tail);

    ASSERT_EQ(sm_n_putfield("terms", "2"), 0);
    char changed[64];
    ASSERT_GE(sm_n_getfield(changed, "terms"), 0);
    // If the new choice read the same as the old one, the comparison after the restore would prove
    // nothing.
    ASSERT_STRNE(changed, before);
    EXPECT_EQ(sm_restore_data(data), 0);
    char after[64];
    ASSERT_GT(sm_n_getfield(after, "terms"), 0);
    EXPECT_STREQ(after, before);
}

TEST_F(MemFormTest, ReopeningASavedScreenClearsModifiedInEveryOccurrence) {
    TempDir dir;
    const std::string path =
        ScreenBuilder("", 10, 40).field("list", 1, 1, 5).array(2).scrolling(10).write(dir, "rows.scr");
    char* names[] = {const_cast<char*>(path.c_str())};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_r_form(path.c_str()), 0);
    ASSERT_EQ(sm_o_putfield(1, 4, "far"), 0);   // off the screen
    // Confirms that the put really marked occurrence 4 as modified, so that the 0 after the reopen
    // means it was cleared.
    ASSERT_EQ(sm_o_bitop(1, 4, BIT_TST, N_MDT), 1);
    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(sm_r_form(path.c_str()), 0);
    // Occurrence 4 has no element on the screen, so clearing the bit in the visible elements alone
    // would miss it.
    EXPECT_EQ(sm_o_bitop(1, 4, BIT_TST, N_MDT), 0);
    ASSERT_EQ(sm_close_window(), 0);
    // The last close kept the record under its name again, so the name is forgotten here to free
    // it.
    sm_unsvscreen(names, 1);
}
