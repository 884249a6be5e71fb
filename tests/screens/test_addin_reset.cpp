// A screen laid out in the add-in form (layout mode 1) has its objects'
// add-in geometry cleared when it is read and before it is saved, so that the
// presentation layer lays it out again; the other add-in attributes stay.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::TempDir;

// A screen of one field whose field carries a width (15, geometry) and a
// text (2, not geometry), and whose screen carries a height (13, geometry).
ScreenPtr screen_with_addins(int layout_mode) {
    ScreenPtr screen = ScreenBuilder("addins").layout_mode(layout_mode).field("a", 1, 1, 4).build();
    EXPECT_EQ(addin_attr_set(&screen->header, 13, 0, "120"), 0);
    FieldRecord* field = scr_field_of(screen.get(), 1);
    EXPECT_EQ(addin_attr_set(&field->header, 15, 0, "300"), 0);
    EXPECT_EQ(addin_attr_set(&field->header, 2, 0, "kept"), 0);
    return screen;
}

std::vector<uint8_t> saved(ScreenRecord* screen, const std::string& path) {
    EXPECT_EQ(sm_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen), path.c_str()), 0);
    return ost_test::read_file(path);
}

ScreenPtr loaded(const std::string& path) {
    KvFile* file = kv_disk_open(path.c_str(), 0);
    EXPECT_NE(file, nullptr);
    ScreenRecord* read = nullptr;
    if (file != nullptr) {
        EXPECT_EQ(scr_file_load(file, &read), 0);
    }
    return ScreenPtr(read);
}

TEST(AddinReset, SavingAScreenInTheAddinFormClearsItsGeometryFirst) {
    TempDir dir;
    for (const int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        ScreenPtr screen = screen_with_addins(mode);
        saved(screen.get(), dir.file("s.scr"));
        FieldRecord* field = scr_field_of(screen.get(), 1);
        const bool reset = mode == 1;
        EXPECT_EQ(addin_attr_text(&screen->header, 13) == nullptr, reset);
        EXPECT_EQ(addin_attr_text(&field->header, 15) == nullptr, reset);
        EXPECT_STREQ(addin_attr_text(&field->header, 2), "kept");
    }
}

TEST(AddinReset, ReadingAScreenInTheAddinFormClearsItsGeometry) {
    TempDir dir;
    // The same screen saved in modes 0 and 3 differs in its layout byte only:
    // the mode-0 file made to say mode 1 carries its geometry to the reader.
    ScreenPtr plain = screen_with_addins(0);
    std::vector<uint8_t> bytes = saved(plain.get(), dir.file("plain.scr"));
    ScreenPtr pixels = screen_with_addins(3);
    const std::vector<uint8_t> other = saved(pixels.get(), dir.file("pixels.scr"));
    ASSERT_EQ(bytes.size(), other.size());
    std::vector<size_t> differ;
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] != other[k]) differ.push_back(k);
    }
    ASSERT_EQ(differ.size(), 1u);
    ASSERT_EQ(bytes[differ[0]], 0);

    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        bytes[differ[0]] = static_cast<uint8_t>(mode);
        const std::string path = dir.write("read.scr", bytes);
        ScreenPtr screen = loaded(path);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->layout_mode, mode);
        FieldRecord* field = scr_field_of(screen.get(), 1);
        EXPECT_EQ(addin_attr_text(&screen->header, 13) == nullptr, mode == 1);
        EXPECT_EQ(addin_attr_text(&field->header, 15) == nullptr, mode == 1);
        EXPECT_STREQ(addin_attr_text(&field->header, 2), "kept");
    }
}

}  // namespace
