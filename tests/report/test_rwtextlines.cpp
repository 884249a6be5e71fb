// The text driver's lines: an item that a line feed puts on a new line keeps
// all of its characters, and a value's control bytes reach the file as the
// screens show them, never as printer controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "support/tempdir.h"

namespace {

using ost_test::read_file;
using ost_test::TempDir;
using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

struct Placed {
    const char* text;
    int x;          // hundredths of a cell
    int position;   // the device's position before the item, twips
};

struct LineCase {
    const char* what;
    std::vector<Placed> items;
    const char* want;   // the file up to the page's end
};

const LineCase kLineCases[] = {
    {"an item on the next line keeps its first characters",
     {{"abcdefgh", 0, 0}, {"xyz", 200, 240}},
     "abcdefgh\n  xyz\n"},
    {"an item left of where the line's last one ended loses what it overlaps",
     {{"abcdefgh", 0, 0}, {"xyzuvw", 500, 0}},
     "abcdefghuvw\n"},
    {"a value's control bytes are written as the screens show them",
     {{"a\x1b[2Jb\a", 0, 0}},
     "a?[2Jb?\n"},
};

TEST(RwTextLines, Cases) {
    rw_drivers_init();
    TempDir dir;
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.file("lines.txt");
        const RwHandle device = rw_device_open_named("text", out.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        rw_device_get(device)->truncate = 1;
        rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
        for (const Placed& p : c.items) {
            rw_device_set_position(device, 0, p.position, nullptr);
            emit(device, text_item(p.text, p.x, 0));
        }
        end_band(device, c.items.back().position + 240);
        rw_device_close(device);
        const std::vector<uint8_t> bytes = read_file(out);
        const std::string got(bytes.begin(), bytes.end());
        EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want);
    }
}

}  // namespace
