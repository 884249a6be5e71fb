// Fuzz target: any text as an SQL statement, compiled into a statement record
// and printed, then read as a number and a date-time in every engine type.
//
// One record serves every input, as a cursor's record serves every statement
// prepared on it: each input is compiled twice into it (the second compile
// releases the first tree) and the record is emptied at the end, so nothing
// may be left behind from one input to the next.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vdb/convert.h"
#include "vdb/front_pool.h"
#include "vdb/parser.h"
#include "vdb/stmt.h"

namespace {

VdbStatement g_statement{};

void convert_all(const char* text) {
    VdbPool pool{};
    vdb_pool_push(&pool);
    VdbValue source{};
    source.type = VDB_TYPE_CHAR;
    source.u.text = const_cast<char*>(text);
    char buffer[24];
    VdbDateTime record{};
    for (int type = VDB_TYPE_SMALLINT; type <= VDB_TYPE_CHAR; ++type) {
        VdbValue target{};
        target.type = type;
        vdb_convert(&target, &source);
        VdbValue again{};
        again.type = VDB_TYPE_CHAR;
        again.length = static_cast<int>(sizeof buffer) - 1;
        again.u.data = buffer;
        vdb_convert(&again, &target);
        VdbHostValue host{static_cast<int16_t>(type), 23, type == VDB_TYPE_DATETIME
                                                            ? static_cast<void*>(&record)
                                                            : static_cast<void*>(buffer),
                          nullptr, ""};
        if (type == VDB_TYPE_DATETIME) host.length = VDB_DATETIME_SIZE;
        vdb_host_from_value(&host, &target);
        VdbValue back{};
        vdb_value_from_host(&host, &back);
    }
    vdb_pool_pop();
    vdb_pool_free_all(&pool);
    vdb_error = 0;
    vdb_warning = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A statement text is a C string: it ends at its first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    int first = vdb_parse_statement(&g_statement, text.c_str());
    int second = vdb_parse_statement(&g_statement, text.c_str());
    if (first != second) __builtin_trap();  // a compile depends on nothing left over
    if (second == 0) {
        std::string printed = vdb_tree_print(&g_statement);
        if (printed.empty()) __builtin_trap();
    }
    vdb_statement_clear(&g_statement);
    convert_all(text.c_str());
    return 0;
}
