// See colourtables.h.
#include "support/colourtables.h"

#include "foundation/colorfile.h"
#include "foundation/kvfile.h"

namespace ost_test {

bool colour_tables_load(const ColourFileContent& content) {
    KvFile* file = kv_memfile_new();
    if (file == nullptr) return false;
    // Writing moves the file position, so the file is rewound before reading; the first step that
    // fails skips the rest, and the close below still runs.
    const bool ok = clr_font_file_write(file, content) == 0 && kv_file_seek(file, 0, 0) == 0 &&
                    clr_font_file_read_open(file) == 0;
    kv_file_close(file, 1);
    return ok;
}

}  // namespace ost_test
