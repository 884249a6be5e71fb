// Fuzz target: any image as a binary object file, read as the runtime reads
// every object: the file header, then record headers one after another up to
// the end record, each skipped by its length.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) {
        KvFileHeader header{};
        if (kv_file_header_read(file, &header) != 0) return;
        kv_type_accepts(header.kind, -2);
        // Every record moves the position forward, so the walk ends.
        for (int records = 0; records < 100000; ++records) {
            KvRecordHeader record{};
            if (kv_rec_header_read(file, &record) != 0 || kv_file_error(file) != 0) break;
            if (record.type == KV_REC_END) break;
            const long next = static_cast<long>(record.position) + static_cast<long>(record.length);
            if (next <= static_cast<long>(record.position) || kv_file_seek(file, next, 0) != next) break;
        }
    });
    return 0;
}
