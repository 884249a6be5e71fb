// Fuzz target: any bytes read as the style file "styles.sty". The reader
// must take what a damaged or cut file holds without reading past its end;
// the styles and modalities it loads are emptied again after each input.
#include <cstddef>
#include <cstdint>

#include "tm/tmstyles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tm_style_file_parse(data, size);
    tm_styles_clear();
    return 0;
}
