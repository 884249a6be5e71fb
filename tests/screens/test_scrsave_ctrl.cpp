// Saving a screen keeps its own control strings: the executive's bindings of
// the screen are written back as the record they are read from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/executive.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::TempDir;

// The control-string record's count and body as a reader receives them.
Bytes g_record;
int g_records = 0;
int capture(int operation, void* data) {
    if (operation != 0 || data == nullptr) return 0;
    auto* record = static_cast<ScrHookRecord*>(data);
    const long body = record->header->length - (record->header->short_form ? 6 : 12);
    ++g_records;
    g_record.assign(static_cast<size_t>(body) + 2, 0);
    g_record[0] = static_cast<uint8_t>(record->header->count >> 8);
    g_record[1] = static_cast<uint8_t>(record->header->count);
    return kv_file_read(record->file, g_record.data() + 2, body) == body ? 0 : -1;
}

// The control-string record of a saved screen file; g_records counts them.
Bytes saved_record(ScreenRecord* screen, TempDir& dir) {
    const std::string path = dir.file("ctrl.scr");
    const ObjectId id = pr_id_assign(0, OBJ_KIND_SCREEN, screen);
    EXPECT_EQ(sm_save_screen(id, path.c_str()), 0);
    g_record.clear();
    g_records = 0;
    const ScrAnyHook previous = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(capture), 1);
    KvFile* file = kv_disk_open(path.c_str(), 0);
    ScreenRecord* read = nullptr;
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
        EXPECT_EQ(scr_file_load(file, &read), 0);
    }
    ScreenPtr owned(read);
    scr_record_hook_set(previous, 1);
    return g_record;
}

// The save entry writes the bindings by itself: nothing of the executive
// needs to be installed for them.
TEST(ScreenSaveControlStrings, TheScreensBindingsAreWrittenBackAndNothingWithoutThem) {
    const ScrAnyHook reader = scr_record_hook_set(nullptr, 1);
    TempDir dir;
    ScreenPtr screen = ScreenBuilder("ctrl").field("a", 1, 1, 4).build();

    saved_record(screen.get(), dir);
    EXPECT_EQ(g_records, 0);

    // A binding with a label, as the reader makes it: text and label in one block.
    auto* list = static_cast<CtrlBinding*>(sm_fmalloc(2 * sizeof(CtrlBinding)));
    auto* block = static_cast<char*>(sm_fmalloc(sizeof "&detail\0More"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "&detail\0More", sizeof "&detail\0More");
    list[0] = CtrlBinding{PF2, block, block + 8};
    list[1] = CtrlBinding{0, nullptr, nullptr};
    screen->control_strings = list;
    {
        ScrCurrentScope current(screen.get());
        ASSERT_EQ(sm_putxctrl(XMIT, "^save", 0), 0);
    }
    const Bytes expected = {
        0, 2,                                          // two bindings
        PF2 >> 8, PF2 & 0xFF, XMIT >> 8, XMIT & 0xFF,  // their keys
        14, '&', 'd', 'e', 't', 'a', 'i', 'l', 0, 'M', 'o', 'r', 'e', 0,
        7, '^', 's', 'a', 'v', 'e', 0,
    };
    EXPECT_EQ(saved_record(screen.get(), dir), expected);
    EXPECT_EQ(g_records, 1);
    scr_record_hook_set(reader, 1);
}

// The number of field values a saved file holds.
long g_values = 0;
int count_values(ScrReadContext*, const KvRecordHeader* record) {
    g_values += record->count;
    return 0;
}

TEST(ScreenSaveValues, NullOccurrencesAreNotWritten) {
    TempDir dir;
    ScreenPtr screen = ScreenBuilder("nulls").field("note", 1, 1, 5).array(2).attr(ED_NULLFLD, "y*").build();
    {
        ScrCurrentScope current(screen.get());
        ASSERT_EQ(sm_o_putfield(1, 1, "*****"), 0);
        ASSERT_EQ(sm_o_null(1, 1), 1);
        ASSERT_EQ(sm_o_putfield(2, 1, "abc"), 0);
        ASSERT_EQ(sm_o_null(2, 1), 0);
    }
    const std::string path = dir.file("nulls.scr");
    ASSERT_EQ(sm_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), path.c_str()), 0);
    g_values = 0;
    const ScrRecordReader previous = scr_record_reader_set(SCR_REC_VALUES, count_values);
    KvFile* file = kv_disk_open(path.c_str(), 0);
    ScreenRecord* read = nullptr;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(scr_file_load(file, &read), 0);
    ScreenPtr owned(read);
    scr_record_reader_set(SCR_REC_VALUES, previous);
    EXPECT_EQ(g_values, 1);
}

}  // namespace
