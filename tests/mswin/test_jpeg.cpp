// JPEG pictures through the ostjpeg library the driver loads at start-up.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mswin/mwpicture.h"
#include "platform/littleendian.h"
#include "support/jpeg_files.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"

namespace {

// Loads JPEG files through the driver's picture readers and checks the resulting bitmap, the
// refusal of damaged files and the memory spent on a false header. The tests write their pictures
// into a temporary directory, some altered byte by byte, and pass the path to mw_picture_load().
// The JPEG reader is there only between start-up and shut-down, so the fixture starts the driver
// before a test and forgets it afterwards.
class DriverJpeg : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    void TearDown() override { mswin_test_forget(); }
    ost_test::TempDir dir;
};

// Red rises from left to right and green from top to bottom over a fixed blue; for width 16, x = 1
// gives 17 and x = 15 gives 255. Both sizes must be at least 2, as each is divided by itself less
// one.
std::vector<uint8_t> gradient(int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
            rgb.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
            rgb.push_back(128);
        }
    }
    return rgb;
}

// Looks at the whole table, so an empty slot between readers would not end the count.
int registered_readers() {
    int n = 0;
    for (int i = 0; i < MW_PICTURE_READERS; ++i) n += mw_picture_readers()[i].reader != nullptr ? 1 : 0;
    return n;
}

// Starts and stops the driver itself, because it has to look at the table after shut-down too.
TEST(DriverJpegLibrary, ReaderLivesFromStartUpToShutDown) {
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
    EXPECT_EQ(registered_readers(), 4);
    const char* want[] = {"bmp", "gif", "png", "jpg"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(mw_picture_readers()[i].extension, want[i]);
    mswin_test_forget();
    EXPECT_EQ(registered_readers(), 3);
}

TEST_F(DriverJpeg, TrueColourComesBackReducedNearItsColours) {
    const int width = 16, height = 12;
    const std::vector<uint8_t> rgb = gradient(width, height);
    rw_test::write_jpeg(dir.file("g.jpg"), width, height, rgb);
    PictureRecord* p = mw_picture_load(dir.file("g.jpg").c_str(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, width);
    EXPECT_EQ(p->height, height);
    // The locked data is a bitmap header of 40 bytes, then 4-byte palette entries, then the rows
    // of palette indexes.
    const uint8_t* d = mw_picture_lock(p, nullptr);
    EXPECT_EQ(le_get_u16(d, 14), 8);
    const uint32_t used = le_get_u32(d, 32);
    EXPECT_GE(used, 2u);
    EXPECT_LE(used, 256u);
    // Rows are padded to a multiple of four bytes: width 16 stays 16, width 17 would take 20.
    const size_t row_bytes = (static_cast<size_t>(width) + 3) / 4 * 4;
    int far = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stored bottom up: with height 12, picture row 0 is read from stored row 11.
            const int index = d[40 + used * 4 + static_cast<size_t>(height - 1 - y) * row_bytes + static_cast<size_t>(x)];
            ASSERT_LT(static_cast<uint32_t>(index), used);
            const uint8_t* e = d + 40 + static_cast<size_t>(index) * 4;
            const uint8_t* want = &rgb[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3];
            // Palette entries hold blue, green, red, while the source holds red, green, blue. The
            // limit of 120 is for the three differences together.
            const int error = std::abs(e[2] - want[0]) + std::abs(e[1] - want[1]) + std::abs(e[0] - want[2]);
            if (error > 3 * 40) ++far;
        }
    }
    EXPECT_EQ(far, 0);
    mw_picture_unlock(p);
    mw_picture_release(p, nullptr);
}

TEST_F(DriverJpeg, DamagedFilesGiveNoPictureAndTheProcessGoesOn) {
    const std::vector<uint8_t> rgb = gradient(16, 16);
    rw_test::write_jpeg(dir.file("whole.jpg"), 16, 16, rgb);
    std::vector<uint8_t> bytes = ost_test::read_file(dir.file("whole.jpg"));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"cut in half", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))},
        {"only the start marker", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2)},
        {"not a JPEG", {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("bad.jpg", c.bytes);
        EXPECT_EQ(mw_picture_load(path.c_str(), 0), nullptr);
    }
}

// On Linux this is the highest resident size so far in KiB; it never falls, so only growth can be
// measured.
long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(DriverJpeg, AHeaderClaimingMoreThanItsDataHoldsAllocatesNoPicture) {
    rw_test::write_jpeg(dir.file("small.jpg"), 16, 16, gradient(16, 16));
    std::vector<uint8_t> bytes = ost_test::read_file(dir.file("small.jpg"));
    // The frame header (after the marker FF C0 and its length and precision)
    // made to claim 20000 x 20000 (1.2 GB of rows) over the 16 x 16 picture's data.
    size_t at = 0;
    while (at + 9 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] == 0xC0)) ++at;
    ASSERT_LT(at + 9, bytes.size());
    // Height is at offset 5 and width at 7, high byte first: 78 * 256 + 32 = 20000.
    for (size_t k : {at + 5, at + 7}) {
        bytes[k] = 20000 >> 8;
        bytes[k + 1] = 20000 & 0xFF;
    }
    const std::string path = dir.write("claimed.jpg", bytes);
    const long before = peak_kib();
    EXPECT_EQ(mw_picture_load(path.c_str(), 0), nullptr);
    // Even at one byte a pixel the claimed picture needs about 390,625 KiB, well over the 262,144
    // allowed.
    EXPECT_LT(peak_kib() - before, 256 * 1024) << "the claimed picture was allocated";
}

}  // namespace
