// Fuzz target: any image as the journal beside a sound database of the
// built-in engine, which is then opened through the engine's C interface
// (the open reads the journal's end and undoes a transaction it shows
// unfinished) and read: every row of its one table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vdb/convert.h"
#include "vdb_api.h"

namespace {

int run(VdbDatabase* db, const std::string& text) {
    VdbStatement* st = nullptr;
    int rc = vdb_statement_new(db, &st, "");
    if (rc == 0) rc = vdb_prepare(st, text.c_str());
    if (rc == 0) rc = vdb_execute(st, nullptr);
    if (st != nullptr) vdb_statement_free(st);
    return rc;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        uint8_t block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.insert(bytes.end(), block, block + n);
        std::fclose(in);
    }
    return bytes;
}

// A database of one table t of 40 rows, three to a page, made once.
const std::vector<uint8_t>& database_image() {
    static std::vector<uint8_t> image;
    if (!image.empty()) return image;
    const std::string dir = fuzz::image_on_disk("unused", nullptr, 0);
    const std::string path = dir + "template.db";
    VdbDatabase* system = nullptr;
    if (vdb_connect(&system, "@SYSTEM") != 0 || run(system, "CREATE DATABASE '" + path + "'") != 0) __builtin_trap();
    vdb_disconnect(system);
    VdbDatabase* db = nullptr;
    if (vdb_connect(&db, path.c_str()) != 0 || run(db, "CREATE TABLE t (a INTEGER, pad CHAR(300))") != 0) {
        __builtin_trap();
    }
    for (int a = 0; a < 40; ++a) {
        if (run(db, "INSERT INTO t VALUES (" + std::to_string(a) + ", 'x')") != 0) __builtin_trap();
    }
    if (vdb_commit(db) != 0) __builtin_trap();
    vdb_disconnect(db);
    image = read_file(path);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t>& database = database_image();
    const std::string dir = fuzz::image_on_disk("j1fuzz.db", data, size);
    const std::string path = dir + "fuzz.db";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(database.data(), 1, database.size(), out) != database.size()) __builtin_trap();
    std::fclose(out);
    VdbDatabase* db = nullptr;
    if (vdb_connect(&db, path.c_str()) != 0 || db == nullptr) return 0;
    VdbStatement* st = nullptr;
    if (vdb_statement_new(db, &st, "") == 0 && vdb_prepare(st, "SELECT a FROM t") == 0 && vdb_execute(st, nullptr) == 0) {
        int32_t a = 0;
        int16_t indicator = 0;
        VdbHostValue host{};
        host.type = 102;
        host.length = 4;
        host.data = &a;
        host.indicator = &indicator;
        VdbHostArray columns{1, 1, &host};
        for (int rows = 0; rows < 100000 && vdb_fetch(st, &columns) == 0; ++rows) {
        }
    }
    if (st != nullptr) vdb_statement_free(st);
    vdb_disconnect(db);
    return 0;
}
