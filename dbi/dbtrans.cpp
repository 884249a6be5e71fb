// DBMS transactions; see dbtrans.h.
#include "dbi/dbtrans.h"

#include <cstring>

#include "dbi/support.h"
#include "foundation/errmsg.h"
#include "sm_alloc.h"

namespace {

// Keeps the named transactions in one singly linked list per engine and closes them by asking the
// engine first. A lookup by name walks the engines, makes the owner current and sets its `tran`;
// closing relies on that, because the DMOP_CLOSE_TRAN call and dbi_tran_free take no engine and
// dbi_tran_free unlinks from the current one. A record and its keyword texts are released
// together, and the number of texts is read from the engine, so records must be freed while their
// engine still exists.
void tran_record_free(DbmsTransaction* tran) {
    const EngineRecord* engine = tran->engine;
    if (tran->keyword_values != nullptr) {
        int count = engine != nullptr ? engine->tran_keyword_count : 0;
        for (int k = 0; k < count; ++k) sm_ffree(tran->keyword_values[k]);
        sm_ffree(tran->keyword_values);
    }
    sm_ffree(tran);
}

}  // namespace

int dbi_tran_new(const char* name) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    // Checked before the copy below, since the record's name array holds DBI_NAME_MAX characters
    // and the zero byte.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > static_cast<size_t>(DBI_NAME_MAX))
        return DM_BAD_ARGS;
    auto* tran = static_cast<DbmsTransaction*>(sm_fmalloc(sizeof(DbmsTransaction)));
    if (tran == nullptr) return SM_MALLOC;
    std::memset(tran, 0, sizeof(DbmsTransaction));
    std::memcpy(tran->name, name, std::strlen(name) + 1);
    tran->engine = engine;
    if (engine->tran_keyword_count > 0) {
        size_t size = sizeof(char*) * static_cast<size_t>(engine->tran_keyword_count);
        tran->keyword_values = static_cast<char**>(sm_fmalloc(size));
        if (tran->keyword_values == nullptr) {
            sm_ffree(tran);
            return SM_MALLOC;
        }
        std::memset(tran->keyword_values, 0, size);
    }
    // The record is linked only after every allocation succeeded, so the early returns leave the
    // engine's list and its `tran` as they were.
    tran->next = engine->tran_list;
    engine->tran_list = tran;
    engine->tran = tran;
    return 0;
}

DbmsTransaction* dbi_tran_find(const char* name) {
    DbmsTransaction* found = nullptr;
    if (name != nullptr && name[0] != '\0') {
        for (EngineRecord* engine = dbi_engine_list(); engine != nullptr && found == nullptr; engine = engine->next)
            for (DbmsTransaction* tran = engine->tran_list; tran != nullptr; tran = tran->next)
                if (dbi_name_equal(tran->name, name)) {
                    found = tran;
                    dbi_engine_set_current(engine);
                    break;
                }
    }
    // Read after the search, because a match has just changed the current engine.
    EngineRecord* current = dbi_engine_current();
    if (current != nullptr) current->tran = found;
    return found;
}

bool dbi_tran_exists(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    for (EngineRecord* engine = dbi_engine_list(); engine != nullptr; engine = engine->next)
        for (DbmsTransaction* tran = engine->tran_list; tran != nullptr; tran = tran->next)
            if (dbi_name_equal(tran->name, name)) return true;
    return false;
}

int dbi_close_tran_statement(const char* name) {
    DbmsTransaction* tran = dbi_tran_find(name);
    if (tran == nullptr) return DM_NO_TRANSACTION;
    EngineRecord* engine = dbi_engine_current();
    engine->tran = tran;
    int result = dbi_support_call(DMOP_CLOSE_TRAN);
    if (result != 0) return result;
    dbi_tran_free(tran);
    return 0;
}

int dbi_close_all_trans_statement() {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    int result = 0;
    // Closing by name from the head; a refused transaction stays and the walk
    // goes on after it.
    DbmsTransaction* tran = engine->tran_list;
    while (tran != nullptr) {
        // Taken before closing, since a successful close frees tran.
        DbmsTransaction* next = tran->next;
        char name[DBI_NAME_MAX + 1];
        std::memcpy(name, tran->name, sizeof name);
        dbi_engine_set_current(engine);
        int closed = dbi_close_tran_statement(name);
        // A later success does not clear an earlier error: closes that answer 0, 5, 0 give 5.
        if (closed != 0) result = closed;
        tran = next;
    }
    dbi_engine_set_current(engine);
    return result;
}

void dbi_tran_free(DbmsTransaction* tran) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr || tran == nullptr) return;
    bool listed = false;
    // Walking the links instead of the records lets the head and a middle record be removed by the
    // same assignment.
    for (DbmsTransaction** p = &engine->tran_list; *p != nullptr; p = &(*p)->next) {
        if (*p == tran) {
            *p = tran->next;
            listed = true;
            break;
        }
    }
    // A transaction that belongs to another engine is not in this list and is left untouched.
    if (!listed) return;
    // Both shortcuts are cleared before the record goes, so the engine keeps no pointer to freed
    // memory.
    if (engine->active_tran == tran) engine->active_tran = nullptr;
    if (engine->tran == tran) engine->tran = nullptr;
    tran_record_free(tran);
}

void dbi_tran_free_all(EngineRecord* engine) {
    if (engine == nullptr) return;
    while (engine->tran_list != nullptr) {
        DbmsTransaction* tran = engine->tran_list;
        engine->tran_list = tran->next;
        tran_record_free(tran);
    }
    engine->tran = nullptr;
    engine->active_tran = nullptr;
}
