// The memory-based scroll method on a large array: every occurrence of a
// 1,000,000-occurrence store stored and then fetched in order, then 10,000
// stores and fetches at random positions, all through sm_mbscroll. Prints the
// time per access; gates nothing.
//
//   scroll_bench [OCCURRENCES] [RANDOM] [LENGTH]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "interaction/scrollstore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Drives one scroll store through a single request record and data buffer that the put and get
// lambdas share. The store is initialised, grown to full size, filled, read back and freed in that
// order, since each fetch checks the number an earlier store wrote. Mismatches add up across the
// passes and decide the exit status.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(const char* what, long accesses, double seconds) {
    // RANDOM may be 0, hence the guard on the division. For example, 0.02 s over 1000000 accesses
    // prints 20.0 ms and 20.0 ns/access.
    std::printf("%-34s %10ld accesses %9.1f ms %8.1f ns/access\n", what, accesses, seconds * 1e3,
                accesses > 0 ? seconds * 1e9 / static_cast<double>(accesses) : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int occurrences = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int random_count = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int length = argc > 3 ? std::atoi(argv[3]) : 20;
    if (occurrences < 1 || random_count < 0 || length < 1 || length > 255) {
        std::fprintf(stderr, "usage: scroll_bench [OCCURRENCES] [RANDOM] [LENGTH 1-255]\n");
        return 2;
    }
    std::vector<char> data(static_cast<size_t>(length), ' ');
    ScrollRequest r{};
    // The range check above keeps length within 1 to 255, so the narrowing loses nothing.
    r.length = static_cast<uint8_t>(length);
    r.maximum = occurrences;
    r.data = data.data();
    if (sm_mbscroll(&r, SCRL_OP_INIT) != 0) return 1;
    r.count = occurrences;
    if (sm_mbscroll(&r, SCRL_OP_RESIZE) != occurrences) {
        std::fprintf(stderr, "the store did not reach %d occurrences\n", occurrences);
        return 1;
    }
    std::printf("sm_mbscroll: %d occurrences of %d bytes (%d per chunk)\n", occurrences, length,
                scrl_chunk_occurrences(length));

    auto put = [&](int k) {
        // Right-justifies k in length - 1 characters plus the terminator: at length 20, 42 becomes
        // 17 blanks and "42". A number reads back equal only if its digits fit, so 1000000 needs a
        // length of at least 8.
        std::snprintf(data.data(), data.size(), "%*d", length - 1, k);
        r.occurrence = k;
        r.attribute = k & 0xFFFF;
        return sm_mbscroll(&r, SCRL_OP_STORE);
    };
    auto get = [&](int k) {
        r.occurrence = k;
        if (sm_mbscroll(&r, SCRL_OP_FETCH) != 0) return false;
        // atoi skips the padding blanks; the attribute is not compared.
        return std::atoi(data.data()) == k;
    };

    long failures = 0;
    Clock::time_point start = Clock::now();
    for (int k = 1; k <= occurrences; ++k) failures += put(k) != 0;
    report("store in order", occurrences, seconds_since(start));
    start = Clock::now();
    for (int k = 1; k <= occurrences; ++k) failures += !get(k);
    report("fetch in order", occurrences, seconds_since(start));

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pick(1, occurrences);
    std::vector<int> positions(static_cast<size_t>(random_count));
    // Positions are drawn before the clock starts, so the generator's cost stays out of the
    // figures. Repeats do no harm, because occurrence k is given the value k each time.
    for (int& p : positions) p = pick(random);
    start = Clock::now();
    for (int p : positions) failures += put(p) != 0;
    report("store at random positions", random_count, seconds_since(start));
    start = Clock::now();
    for (int p : positions) failures += !get(p);
    report("fetch at random positions", random_count, seconds_since(start));

    // Freed before the failure check, so both exits below release the store.
    sm_mbscroll(&r, SCRL_OP_FREE);
    if (failures != 0) {
        std::printf("%ld accesses failed or read back wrong\n", failures);
        return 1;
    }
    return 0;
}
