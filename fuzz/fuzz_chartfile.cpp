// Fuzz target: any bytes as a chart file of the chart library. Open must take
// them or refuse them without reading out of bounds, and a chart it took must
// save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/chart/sti32.h"

namespace {

std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        int c = 0;
        while ((c = std::fgetc(in)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(in);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/fuzz_chartfile_XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made != nullptr ? made : "/tmp";
        if (std::FILE* graph = std::fopen((path + "/grafcap").c_str(), "w")) std::fclose(graph);
        setenv("IPT", path.c_str(), 1);
        reinterpret_cast<Sti32Void>(sti32_entry(STI32_BEGIN))();
        return path;
    }();
    const std::string input = dir + "/in.v", output = dir + "/out.v";
    if (std::FILE* out = std::fopen(input.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    if (reinterpret_cast<Sti32Open>(sti32_entry(STI32_OPEN))(input.c_str(), 0) != 0) return 0;
    if (reinterpret_cast<Sti32Text>(sti32_entry(STI32_SAVE))(output.c_str()) != 0) std::abort();
    if (read_all(output) != std::vector<uint8_t>(data, data + size)) std::abort();
    return 0;
}
