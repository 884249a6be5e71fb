// Fuzz target: any bytes as a report metafile. The reader must index and play
// every page and the rest of the file without reading out of bounds, looping
// or leaking, whatever the records say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "report/rwmetafile.h"

namespace {

int touch(int tag, void* record, void*) {
    if (record != nullptr && (tag == RW_MF_TEXT || tag == RW_MF_PICTURE)) {
        const auto* item = static_cast<MetafileItem*>(record);
        volatile int sink = item->item.x ^ item->band;
        (void)sink;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "fuzz_rwmetafile.rwm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (MetafileReader* r = metafile_open(path.c_str())) {
        const int pages = metafile_page_info(r, 0);
        for (int page = 1; page <= pages; ++page) {
            metafile_select_page(r, 0, page);
            metafile_play_page(r, touch, nullptr);
        }
        metafile_select_page(r, 0, 1);
        metafile_play_rest(r, touch, nullptr);
        metafile_rescan(r);
        metafile_close(r);
    }
    std::remove(path.c_str());
    return 0;
}
