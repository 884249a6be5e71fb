// Installs the runtime's colour and font tables from a content description,
// through the font and colour file's own writer and reader (a memory file).
#pragma once

struct ColourFileContent;

namespace ost_test {

// True when the file was written and read back; the tables then hold it.
bool colour_tables_load(const ColourFileContent& content);

}  // namespace ost_test
