// The engine support protocol; see support.h.
#include "dbi/support.h"

#include <cstring>

#include "dbi/events.h"
#include "dbi/status.h"

// Carries requests to the current engine's single routine and shapes what comes back. Callers put
// input into the current EngineRecord, directly or through dbi_support_call_obj or
// dbi_engine_args_split; dbi_support_call then runs the routine and turns -1 into the message
// picked by dbi_op_default_message. Arguments, results, status and statement-support bits share
// that one record, so the intended engine must be current first.
int dbi_op_default_message(int op) {
    switch (op) {
        case DMOP_CONNECT: return DM_LOGON_DENIED;
        case DMOP_DATE_LITERAL:
        case DMOP_DATE_TO_ENGINE:
        case DMOP_DATE_FROM_ENGINE: return DM_INVALID_DATE;
        case DMOP_COMMIT: return DM_COMMIT;
        case DMOP_ROLLBACK: return DM_ROLLBACK;
        case DMOP_PREPARE: return DM_PARSE_ERROR;
        case DMOP_BIND_COUNT: return DM_BIND_COUNT;
        case DMOP_BIND: return DM_BIND_VAR;
        case DMOP_COLUMN_COUNT:
        case DMOP_DESCRIBE_COLUMN:
        case DMOP_COLUMN_TARGET:
        case DMOP_BIND_COLUMN: return DM_DESC_COL;
        case DMOP_FETCH: return DM_FETCH;
        default: return DM_ABORTED;
    }
}

int dbi_support_call(int op) {
    dbi_post_counters_reset();
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr || engine->support == nullptr) return DM_NODATABASE;
    // The reset comes before the routine runs, so status the engine sets during the operation
    // survives the call.
    if (op == DMOP_DATE_LITERAL || op == DMOP_DATE_TO_ENGINE) dbi_engine_status_reset();
    int result = engine->support(op);
    return result == -1 ? dbi_op_default_message(op) : result;
}

int dbi_support_call_obj(int op, void* object, char** out) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) {
        if (out != nullptr) *out = nullptr;
        return DM_NODATABASE;
    }
    engine->arg = object;
    int result = dbi_support_call(op);
    // data is not cleared before the call, so after a failure it could still be an earlier result;
    // null is given instead.
    if (out != nullptr) *out = result == 0 ? engine->data : nullptr;
    return result;
}

int dbi_engine_args_split(const char* text) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return 0;
    engine->arg = const_cast<char*>(text);
    engine->argc = 0;
    // Emptied before the early return, so a null or empty text leaves no earlier arguments behind.
    if (engine->argv != nullptr) engine->argv[0] = nullptr;
    char* area = dbi_scratch_args();
    if (text == nullptr || text[0] == '\0' || engine->argv == nullptr || area == nullptr) return 0;

    const char* rest = text;
    int count = 0;
    size_t used = 0;
    auto holds_non_blank = [](const char* p) {
        for (; *p != '\0'; ++p)
            if (!dbi_is_blank(*p)) return true;
        return false;
    };
    while (count < DBI_ARGS_MAX && holds_non_blank(rest)) {
        size_t length = 0;
        size_t consumed = 0;
        // A separator here gives an empty argument, while a word also consumes the one separator
        // ending it: "a,b" gives two arguments, but "a, b" gives "a", "" and "b".
        if (*rest == ',' || dbi_is_blank(*rest) || dbi_is_quote(*rest)) {
            consumed = 1;
        } else {
            while (rest[length] != '\0' && rest[length] != ',' && !dbi_is_blank(rest[length])) ++length;
            consumed = length + (rest[length] != '\0' ? 1 : 0);
        }
        // The first argument that does not fit with its NUL ends the split; it and all later ones
        // are dropped.
        if (used + length + 1 > static_cast<size_t>(DBI_SCRATCH_HALF)) break;
        char* argument = area + used;
        std::memcpy(argument, rest, length);
        argument[length] = '\0';
        engine->argv[count++] = argument;
        used += length + 1;
        rest += consumed;
    }
    engine->argc = count;
    // The closing null takes a slot too, so argv needs room for DBI_ARGS_MAX + 1 pointers.
    engine->argv[count] = nullptr;
    return count;
}

int dbi_engine_status_reset() {
    EngineRecord* engine = dbi_engine_current();
    if (engine != nullptr) {
        engine->err_code = 0;
        engine->err_code2 = -1;
        engine->err_msg = "";
        engine->warn_code = 0;
        engine->warn_msg = "";
        engine->row_count = 0;
        engine->serial = 0;
        engine->engine_return = 0;
    }
    dbi_status_reset();
    dbi_post_counters_reset();
    return dbi_hook_result_reset();
}

void dbi_stmt_support_set(int code, int on) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr || code < 1 || code > 128) return;
    int bit = code - 1;
    // Codes fill each byte from its high bit: code 1 is 0x80 of byte 0, code 10 is 0x40 of byte 1.
    // dbi_stmt_supported must use the same order.
    uint8_t mask = static_cast<uint8_t>(128u >> (bit % 8));
    if (on != 0) {
        engine->stmt_support[bit / 8] |= mask;
    } else {
        engine->stmt_support[bit / 8] &= static_cast<uint8_t>(~mask);
    }
}

int dbi_stmt_supported(int code) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return 1;
    if (code < 1 || code > 128) return 0;
    int bit = code - 1;
    return (engine->stmt_support[bit / 8] & (128u >> (bit % 8))) != 0 ? 1 : 0;
}
