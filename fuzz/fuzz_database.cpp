// Fuzz target: any image as a database file of the built-in engine, opened
// through the engine's C interface from a temporary directory and only read:
// the catalog's tables, then every row of each table the catalog names.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vdb/convert.h"
#include "vdb_api.h"

namespace {

constexpr int kText = 106;   // host type of a text
constexpr int kWidth = 64;   // every column is fetched as a text of this width

// Runs a SELECT and fetches every row, each column as text; the texts of the
// first column when first_column is given.
void select_all(VdbDatabase* db, const std::string& text, std::vector<std::string>* first_column) {
    VdbStatement* st = nullptr;
    if (vdb_statement_new(db, &st, "") != 0 || st == nullptr) return;
    if (vdb_prepare(st, text.c_str()) == 0 && vdb_execute(st, nullptr) == 0) {
        VdbHostArray probe{0, 0, nullptr};
        if (vdb_describe(st, &probe) == 0 && probe.count > 0) {
            VdbHostArray* columns = vdb_host_array_new(probe.count);
            if (columns != nullptr) {
                vdb_describe(st, columns);
                std::vector<std::vector<char>> buffers(static_cast<size_t>(columns->count), std::vector<char>(kWidth + 1));
                std::vector<int16_t> indicators(static_cast<size_t>(columns->count));
                for (int i = 0; i < columns->count; ++i) {
                    VdbHostValue& h = columns->entries[i];
                    h.type = kText;
                    h.length = kWidth;
                    h.data = buffers[static_cast<size_t>(i)].data();
                    h.indicator = &indicators[static_cast<size_t>(i)];
                }
                for (int rows = 0; rows < 100000 && vdb_fetch(st, columns) == 0; ++rows) {
                    if (first_column != nullptr && indicators[0] == 0) first_column->emplace_back(buffers[0].data());
                }
                vdb_host_array_free(columns);
            }
        }
    }
    vdb_statement_free(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fuzz::image_on_disk("fuzz.db", data, size);
    VdbDatabase* db = nullptr;
    if (vdb_connect(&db, (dir + "fuzz.db").c_str()) != 0 || db == nullptr) return 0;
    std::vector<std::string> tables;
    select_all(db, "SELECT tname FROM systabs", &tables);
    select_all(db, "SELECT * FROM syscols", nullptr);
    for (const std::string& table : tables) {
        // Names come from the image: only plain ones make a statement.
        bool plain = !table.empty() && table.size() < 40;
        for (char c : table) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (plain) select_all(db, "SELECT * FROM " + table, nullptr);
    }
    vdb_rollback(db);
    vdb_disconnect(db);
    return 0;
}
