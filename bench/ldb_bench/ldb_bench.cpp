// Fetch and store between a large screen and the local data blocks.
//
// A screen of 1,000 named fields is left (store) and entered (fetch) with ten
// active blocks of 100 entries each. Each is timed with every widget's link
// to its entry cached, and right after the block list changed (a block's
// active state toggled), when every field looks its name up again. Prints the
// times; gates nothing.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "screens/ldb.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_ldb.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

constexpr int kFields = 1000;
constexpr int kBlocks = 10;
constexpr int kPerBlock = kFields / kBlocks;
constexpr int kRounds = 50;

std::string field_name(int k) {
    std::string name = "f";
    name += std::to_string(k);
    return name;
}

// Fields of length 8, ten to a line.
ost_test::ScreenBuilder screen_of(const std::string& name, int first, int count) {
    ost_test::ScreenBuilder b(name, (count + 9) / 10 + 1, 80);
    for (int k = 0; k < count; ++k) b.field(field_name(first + k), k / 10, (k % 10) * 8, 8);
    return b;
}

template <typename Body>
double microseconds_per_call(Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < kRounds; ++k) body();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / kRounds;
}

}  // namespace

int main() {
    ost_test::TempDir dir;
    std::vector<int> handles;
    for (int b = 0; b < kBlocks; ++b) {
        const std::string path = screen_of("block" + std::to_string(b), b * kPerBlock, kPerBlock)
                                     .write(dir, "block" + std::to_string(b) + ".scr");
        const int handle = sm_ldb_load(path.c_str());
        if (handle <= 0 || sm_ldb_h_state_set(handle, LDB_ACTIVE, 1) != 0) {
            std::fprintf(stderr, "block %d could not be loaded\n", b);
            return 1;
        }
        handles.push_back(handle);
    }
    ost_test::StackedScreens stack;
    stack.push(screen_of("app", 0, kFields).build());
    for (int k = 0; k < kFields; k += 7) sm_n_putfield(field_name(k).c_str(), "value");

    sm_lstore();
    sm_allget(0);  // every link cached
    const double store_cached = microseconds_per_call([] { sm_lstore(); });
    const double fetch_cached = microseconds_per_call([] { sm_allget(0); });
    auto change_generation = [&] {
        sm_ldb_h_state_set(handles.back(), LDB_ACTIVE, 0);
        sm_ldb_h_state_set(handles.back(), LDB_ACTIVE, 1);
    };
    const double store_changed = microseconds_per_call([&] {
        change_generation();
        sm_lstore();
    });
    const double fetch_changed = microseconds_per_call([&] {
        change_generation();
        sm_allget(0);
    });
    std::printf("%d named fields, %d active blocks, mean of %d calls\n", kFields, kBlocks, kRounds);
    std::printf("%-28s %12s %12s\n", "", "store (us)", "fetch (us)");
    std::printf("%-28s %12.1f %12.1f\n", "links cached", store_cached, fetch_cached);
    std::printf("%-28s %12.1f %12.1f\n", "after the generation moved", store_changed, fetch_changed);
    while (sm_ldb_pop() == 0) {
    }
    return 0;
}
