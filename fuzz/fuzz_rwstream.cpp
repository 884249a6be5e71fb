// Fuzz target: any bytes as the stored stream of a report structure. A stream
// the reader takes must come back the same through a second write and read;
// a damaged one must be refused with nothing left allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "report/rwobject.h"

namespace {

std::vector<uint8_t> written(const RwObject* inclusions, const RwObject* root) { return rw_stream_build(inclusions, root); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RwObject* inclusions = nullptr;
    RwObject* root = nullptr;
    if (rw_stream_read(data, size, &inclusions, &root) != 0) return 0;
    const std::vector<uint8_t> once = written(inclusions, root);
    rw_tree_free(inclusions);
    rw_tree_free(root);

    if (rw_stream_read(once.data(), once.size(), &inclusions, &root) != 0) std::abort();
    const std::vector<uint8_t> twice = written(inclusions, root);
    rw_tree_free(inclusions);
    rw_tree_free(root);
    if (rw_stream_read(twice.data(), twice.size(), &inclusions, &root) != 0) std::abort();
    const std::vector<uint8_t> thrice = written(inclusions, root);
    rw_tree_free(inclusions);
    rw_tree_free(root);
    if (twice != thrice) std::abort();
    return 0;
}
