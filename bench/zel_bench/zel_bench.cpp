// The Zel interpreter's speed on two workloads, run through sm_zelcall: a
// recursive fib(25) (about a quarter of a million procedure calls, each with
// an evaluated argument, an if and a return expression), and a for loop of
// one million additions into a variable. Prints the time per run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sm_zel.h"

namespace {

const char kModule[] =
    "proc fib(n)\n"
    "  if n < 2\n"
    "    return n\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "\n"
    "double proc add_up(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + i\n"
    "  }\n"
    "  return total\n";

// Writes the module to a file of its own and makes it public, once.
bool module_ready() {
    static const bool ready = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("zel_bench_" + std::to_string(::getpid()));
        {
            std::ofstream out(path);
            out << kModule;
        }
        const bool ok = sm_zelpublic(path.c_str()) == 0;
        std::filesystem::remove(path);
        return ok;
    }();
    return ready;
}

void BM_RecursiveFib25(benchmark::State& state) {
    if (!module_ready()) {
        state.SkipWithError("the Zel module did not load");
        return;
    }
    for (auto _ : state) {
        const int result = sm_zelcall("fib 25");
        if (result != 75025) {
            state.SkipWithError("fib 25 gave a wrong result");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RecursiveFib25)->Unit(benchmark::kMillisecond);

void BM_MillionAdditions(benchmark::State& state) {
    if (!module_ready()) {
        state.SkipWithError("the Zel module did not load");
        return;
    }
    // The total outgrows an integer, so the procedure returns a double.
    for (auto _ : state) {
        const double total = sm_dzelcall("add_up 1000000");
        if (total != 500000500000.0) {
            state.SkipWithError("add_up 1000000 gave a wrong result");
            return;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_MillionAdditions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
