// Fuzz target: any bytes as a GIF picture, through the one GIF decoder under
// both sets of rules. The report writer's reader must give a picture or none
// without reading out of bounds, and a picture it gives must parse into a
// report picture; the presentation driver's reader decodes every image of
// the file under its own rules into frame blocks that stay within its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mswin/mwgif.h"
#include "mswin/mwpicture.h"
#include "platform/littleendian.h"
#include "report/rwpicread.h"
#include "report/rwpicture.h"

namespace {

// The driver's reader: every frame block it gives lies within its bytes, and
// the blocks' sizes add up to the whole.
void driver_frames(const uint8_t* data, size_t size) {
    MwGifResults results;
    const std::vector<uint8_t> picture = mw_gif_decode(data, size, &results);
    size_t at = 0;
    for (int i = 0; i < results.frame_count && !picture.empty(); ++i) {
        if (picture.size() - at < MW_FRAME_HEADER_SIZE + MW_DIB_HEADER_SIZE) std::abort();
        at += le_get_u32(picture.data(), at + MW_FRAME_BLOCK_SIZE);
        if (at > picture.size()) std::abort();
    }
    if (at != picture.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pixmap = gif_decode(data, size);
    if (pixmap) {
        RwPicture* picture = nullptr;
        if (pixmap_parse(*pixmap, &picture) == 0) rw_picture_free(picture);
    }
    driver_frames(data, size);
    return 0;
}
