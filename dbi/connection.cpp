// Connections and the connection pool; see connection.h.
//
// DECLARE CONNECTION name [FOR options | WITH options]
//   WITH form:  keyword = value [, keyword = value ...]
//   FOR form:   keyword value keyword value ... (a keyword followed directly by
//               another keyword has no value)
// Keywords are the standard options below or the engine's own keywords; a
// value is a quoted text (', " or `, a backslash escaping the next character),
// a number or a word, at most 262 characters.
//
// The pool keeps closed connections open while a pool size is set. A kept
// connection is renamed "0x%08x_name" so that its name is free again, is
// invisible to statements, and is taken back by a declaration of the same
// engine whose option texts all equal its own. Connections enter the pool
// oldest out: when it is full the connection kept longest is disconnected.
#include "dbi/connection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbi/cursor.h"
#include "dbi/interp.h"
#include "dbi/support.h"
#include "foundation/errmsg.h"
#include "foundation/msgtable.h"
#include "foundation/textutil.h"
#include "screens/itemref.h"
#include "sm_alloc.h"

namespace {

// The most connections the pool may keep, counted over all engines together. At 0 nothing enters
// the pool.
int g_pool_size = 0;
// Counts the records that carry CONN_POOLED. Code that sets or clears that flag, or frees such a
// record, must change this count with it, because pool_trim and pool_enter rely on it.
int g_pooled = 0;
// The number for the next connection kept. It gives both the age order and the prefix of the
// pooled name.
int g_pool_seq = 0;
// 1 only while dbi_conn_declare takes back a failed declaration; dbi_conn_undoing reports it.
int g_undoing = 0;

constexpr int kConnValueMax = 262;
constexpr int kTmConnectionDeclared = 9;
constexpr int kTmConnectionClosed = 10;

// The codes do more than name options: each is an index into a connection's options array and a
// bit number in the engine's conn_option_mask.
const DbiKeyword kConnOptions[] = {
    {"CURSORS", DBI_CONN_OPT_CURSORS},   {"DATABASE", DBI_CONN_OPT_DATABASE}, {"DICTIONARY", DBI_CONN_OPT_DICTIONARY},
    {"INTERFACES", DBI_CONN_OPT_INTERFACES}, {"PASSWORD", DBI_CONN_OPT_PASSWORD}, {"SECURE", DBI_CONN_OPT_SECURE},
    {"SERVER", DBI_CONN_OPT_SERVER},     {"TIMEOUT", DBI_CONN_OPT_TIMEOUT},   {"USER", DBI_CONN_OPT_USER},
};
constexpr int kConnOptionRows = static_cast<int>(sizeof kConnOptions / sizeof kConnOptions[0]);

const DbiKeyword kDeclareForms[] = {{"FOR", 1}, {"WITH", 2}};


// Does nothing when no transaction manager has installed its hook.
void tm_tell(int request) {
    if (tm_request_hook != nullptr) tm_request_hook(request, 0, 0, 0, nullptr);
}

// ---- Records --------------------------------------------------------------------------------

void link_at_head(ConnectionRecord* conn) {
    EngineRecord* engine = conn->engine;
    conn->next = engine->conn_list;
    engine->conn_list = conn;
    ++engine->conn_count;
    // open_count covers the linked records with CONN_OPEN, pooled ones included. unlink takes off
    // the same amount, so the flag must not change between the two unless open_count is changed
    // along with it, as connection_open does.
    if ((conn->flags & CONN_OPEN) != 0) ++engine->open_count;
}

// Besides leaving the list, the connection is dropped as the engine's current and default one, so
// neither pointer is left on a record about to be freed. A caller that needs to know whether it
// was the default must look before calling.
void unlink(ConnectionRecord* conn) {
    EngineRecord* engine = conn->engine;
    // p points at the link that leads to the record, so the head of the list needs no case of its
    // own.
    for (ConnectionRecord** p = &engine->conn_list; *p != nullptr; p = &(*p)->next) {
        if (*p == conn) {
            *p = conn->next;
            --engine->conn_count;
            if ((conn->flags & CONN_OPEN) != 0) --engine->open_count;
            break;
        }
    }
    conn->next = nullptr;
    if (engine->conn == conn) engine->conn = nullptr;
    if (engine->default_conn == conn) engine->default_conn = nullptr;
}

void texts_free(char** texts, int count) {
    if (texts == nullptr) return;
    for (int k = 0; k < count; ++k) sm_ffree(texts[k]);
    sm_ffree(texts);
}

// Frees the record's own memory (it must be unlinked already).
void conn_record_free(ConnectionRecord* conn) {
    // The engine's keyword count and block size tell how the record was allocated, so conn->engine
    // must be set and both must be the same as in dbi_conn_new.
    EngineRecord* engine = conn->engine;
    texts_free(conn->options, DBI_CONN_OPTIONS);
    texts_free(conn->keyword_values, engine->conn_keyword_count);
    if (engine->conn_block_size > 0) sm_ffree(conn->engine_block);
    sm_ffree(conn->name);
    sm_ffree(conn->server);
    sm_ffree(conn->database);
    sm_ffree(conn->interfaces);
    sm_ffree(conn->dictionary);
    sm_ffree(conn);
}

// Runs op for conn with its engine current, conn as statement connection and
// its default cursor current; everything is put back afterwards (the engine's
// connection becomes null when it was conn and the connection goes).
int call_for(ConnectionRecord* conn, int op) {
    // Callers set arg, len or index on the engine before this call and read them after it; only
    // the current engine, the connection and the cursor are swapped here.
    EngineRecord* engine = conn->engine;
    EngineRecord* previous = dbi_engine_current();
    ConnectionRecord* saved_conn = engine->conn;
    CursorRecord* saved_cursor = engine->cursor;
    dbi_engine_set_current(engine);
    engine->conn = conn;
    engine->cursor = conn->default_cursor;
    int result = dbi_support_call(op);
    engine->conn = saved_conn;
    engine->cursor = saved_cursor;
    dbi_engine_set_current(previous);
    return result;
}

// Disconnects an open connection and frees it.
void disconnect_and_free(ConnectionRecord* conn) {
    EngineRecord* engine = conn->engine;
    // Cursors go first, while the connection is still open. They are closed with the connection's
    // own engine current, and the previous engine is put back.
    if (conn->default_cursor != nullptr || conn->cursors != nullptr) {
        EngineRecord* previous = dbi_engine_current();
        dbi_engine_set_current(engine);
        dbi_conn_cursors_close(conn);
        dbi_engine_set_current(previous);
    }
    if ((conn->flags & CONN_OPEN) != 0) call_for(conn, DMOP_DISCONNECT);
    if ((conn->flags & CONN_POOLED) != 0) --g_pooled;
    // Unlinking comes after the disconnect because call_for puts the old engine->conn back, which
    // may be this very record; unlink then clears it before the memory is freed.
    unlink(conn);
    conn_record_free(conn);
}

// ---- The pool -------------------------------------------------------------------------------

ConnectionRecord* oldest_pooled() {
    // The search runs over every engine, since they share one pool. The lowest pool_seq is the
    // connection kept longest.
    ConnectionRecord* oldest = nullptr;
    for (EngineRecord* engine = dbi_engine_list(); engine != nullptr; engine = engine->next)
        for (ConnectionRecord* c = engine->conn_list; c != nullptr; c = c->next)
            if ((c->flags & CONN_POOLED) != 0 && (oldest == nullptr || c->pool_seq < oldest->pool_seq)) oldest = c;
    return oldest;
}

// Disconnects the connections kept longest until at most max_kept remain.
void pool_trim(int max_kept) {
    while (g_pooled > 0 && g_pooled > max_kept) {
        ConnectionRecord* oldest = oldest_pooled();
        if (oldest == nullptr) {
            // No record carries the flag although the count says so; setting the count to 0 ends
            // the loop.
            g_pooled = 0;
            break;
        }
        disconnect_and_free(oldest);
    }
}

// Puts an open connection into the pool; false when the pool does not take it.
bool pool_enter(ConnectionRecord* conn) {
    if (g_pool_size <= 0) return false;
    // Makes room for one more: with a size of 3 and 3 kept, the oldest goes and 2 remain before
    // this one enters.
    pool_trim(g_pool_size - 1);
    if (g_pooled >= g_pool_size) return false;
    call_for(conn, DMOP_CONN_TO_POOL);

    char prefix[16];
    // With sequence number 5, a connection named "main" is kept as "0x00000005_main". The prefix
    // takes 11 characters and a NUL, which fits the 16 bytes.
    std::snprintf(prefix, sizeof prefix, "0x%08x_", static_cast<unsigned>(g_pool_seq) & 0xffffffffu);
    std::string pooled_name = std::string(prefix) + (conn->name != nullptr ? conn->name : "");
    char* name = sm_strdup(pooled_name.c_str());
    // The old name is freed only once the new one exists, so on failure the record is still whole
    // and the caller can disconnect it.
    if (name == nullptr) return false;
    sm_ffree(conn->name);
    conn->name = name;

    // A kept connection is no statement's connection: it is invisible until
    // a declaration takes it back.
    unlink(conn);
    conn->flags |= CONN_POOLED;
    link_at_head(conn);
    conn->pool_seq = g_pool_seq++;
    ++g_pooled;
    return true;
}

bool texts_equal(const char* a, const char* b) {
    // Two missing texts are equal; a missing text and an empty one are not.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// A missing array counts as an array of missing texts, so a connection declared without options
// can match another one declared so. USER and PASSWORD are among the texts compared, so another
// password is no match.
bool same_options(const ConnectionRecord* a, const ConnectionRecord* b) {
    for (int k = 0; k < DBI_CONN_OPTIONS; ++k) {
        const char* x = a->options != nullptr ? a->options[k] : nullptr;
        const char* y = b->options != nullptr ? b->options[k] : nullptr;
        if (!texts_equal(x, y)) return false;
    }
    int count = a->engine->conn_keyword_count;
    for (int k = 0; k < count; ++k) {
        const char* x = a->keyword_values != nullptr ? a->keyword_values[k] : nullptr;
        const char* y = b->keyword_values != nullptr ? b->keyword_values[k] : nullptr;
        if (!texts_equal(x, y)) return false;
    }
    return true;
}

// Only the wanted connection's own engine is searched. The wanted record is in that list too but
// is not pooled, so it cannot match itself.
ConnectionRecord* pool_match(const ConnectionRecord* wanted) {
    for (ConnectionRecord* c = wanted->engine->conn_list; c != nullptr; c = c->next)
        if ((c->flags & CONN_POOLED) != 0 && same_options(c, wanted)) return c;
    return nullptr;
}

// The pooled connection takes the place of the newly declared record.
int pool_take(ConnectionRecord* pooled, ConnectionRecord* declared) {
    EngineRecord* engine = declared->engine;
    // Read before unlink, which clears default_conn when it points at the declared record.
    bool was_default = engine->default_conn == declared;
    sm_ffree(pooled->name);
    // The name moves over instead of being copied. Clearing it in the declared record keeps
    // conn_record_free from freeing the text that the pooled record now owns.
    pooled->name = declared->name;
    declared->name = nullptr;
    unlink(declared);
    conn_record_free(declared);
    unlink(pooled);
    pooled->flags &= ~CONN_POOLED;
    link_at_head(pooled);
    --g_pooled;
    // Set before dbi_cursor_default_new, which is given no connection of its own.
    engine->conn = pooled;
    if (was_default || engine->default_conn == nullptr) engine->default_conn = pooled;
    if (pooled->default_cursor != nullptr) {
        engine->cursor = pooled->default_cursor;
        return 0;
    }
    // If this fails, the connection is already out of the pool and linked as a declared one, so
    // the caller can disconnect it like any other.
    return dbi_cursor_default_new();
}

// ---- Options --------------------------------------------------------------------------------

}  // namespace

// Writes a value so that value_read gives it back: both ask txt_is_escapable which characters a
// backslash goes with. value_read still keeps no more than kConnValueMax characters.
std::string dbi_conn_value_quote(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (txt_is_escapable(static_cast<unsigned char>(c))) out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

namespace {

// Reads a value: a quoted text (a backslash before an escapable character
// takes it literally) or a word ending at a blank (and, when stop_at_comma,
// at a comma). At most kConnValueMax characters are kept. False for an unclosed
// quote.
bool value_read(const char** cursor, std::string& out, bool stop_at_comma) {
    const char* p = dbi_skip_blanks(*cursor);
    out.clear();
    if (dbi_is_quote(*p)) {
        char quote = *p++;
        while (*p != '\0' && *p != quote) {
            if (*p == '\\' && p[1] != '\0' && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
            // Characters past the limit are dropped but still read, so the cursor ends behind the
            // whole value and the next keyword is found.
            if (out.size() < static_cast<size_t>(kConnValueMax)) out.push_back(*p);
            ++p;
        }
        if (*p != quote) return false;
        ++p;
    } else {
        while (*p != '\0' && !dbi_is_blank(*p) && !(stop_at_comma && *p == ',')) {
            if (out.size() < static_cast<size_t>(kConnValueMax)) out.push_back(*p);
            ++p;
        }
    }
    *cursor = p;
    return true;
}

// An option keyword at the cursor: the standard code, or DBI_CONN_OPT_ENGINE
// with *index for one of the engine's keywords; -1 (cursor unchanged) for none.
int keyword_read(const char** cursor, const EngineRecord* engine, int* index) {
    // The standard options are tried first, so an engine keyword with the same name as one of them
    // is not reached.
    int code = dbi_token_lookup(cursor, kConnOptions, kConnOptionRows);
    if (code >= 0) return code;
    if (engine->conn_keywords != nullptr && engine->conn_keyword_count > 0) {
        // The lookup gives the code of the entry found, so row is a code. It is used as an index
        // into keyword_values, hence the range check.
        int row = dbi_token_lookup(cursor, engine->conn_keywords, engine->conn_keyword_count);
        if (row >= 0 && row < engine->conn_keyword_count) {
            *index = row;
            return DBI_CONN_OPT_ENGINE;
        }
    }
    return -1;
}

bool accepted(const EngineRecord* engine, int code) {
    // The engine's own keywords need no mask bit, since they come from its own table.
    return code == DBI_CONN_OPT_ENGINE || (engine->conn_option_mask & (1 << code)) != 0;
}

int text_replace(char** slot, const std::string& value) {
    // The copy is made before the old text is freed, so a failed allocation leaves the old value
    // in place. When a keyword is repeated, the later value replaces the earlier one.
    char* copy = sm_strdup(value.c_str());
    if (copy == nullptr) return SM_MALLOC;
    sm_ffree(*slot);
    *slot = copy;
    return 0;
}

struct DeclareState {
    ConnectionRecord* conn;
    bool secure_seen = false;
};

// Takes one option's value. given is false when the FOR form gave none.
int option_apply(DeclareState& state, int code, int index, const std::string& value, bool given) {
    ConnectionRecord* conn = state.conn;
    if (code == DBI_CONN_OPT_SECURE) {
        // SECURE is answered by the first letter of the value, compared with the yes and no
        // letters of the message table in either case. Without a value it means yes in the FOR
        // form, but an empty value after "=" means no.
        const MsgDerived* derived = msg_derived();
        char first = value.empty() ? '\0' : value[0];
        bool yes = (!given && value.empty()) ||
                   (derived != nullptr && first != '\0' && (first == derived->yes || first == derived->yes_upper));
        bool no = given && (value.empty() ||
                            (derived != nullptr && (first == derived->no || first == derived->no_upper)));
        if (!yes && !no) return DM_BAD_ARGS;
        if (yes) {
            // A second yes in the same declaration is refused.
            if (state.secure_seen) return DM_BAD_ARGS;
            state.secure_seen = true;
            conn->flags |= CONN_SECURE;
        }
        if (value.empty()) return 0;
    }
    if (value.empty()) return 0;
    // The text is kept under its code so that same_options can compare it with pooled connections.
    // Server, database, interfaces and dictionary get a second copy below, because
    // conn_record_free frees both.
    int result = code == DBI_CONN_OPT_ENGINE ? text_replace(&conn->keyword_values[index], value)
                                             : text_replace(&conn->options[code], value);
    if (result != 0) return result;
    switch (code) {
        case DBI_CONN_OPT_CURSORS:
            // The value is compared as a text, so only "1" and "2" are taken; "02" is refused.
            if (value == "2") {
                conn->flags |= CONN_GENERATED_STATEMENTS;
            } else if (value != "1") {
                return DM_BAD_ARGS;
            }
            return 0;
        case DBI_CONN_OPT_DATABASE: return text_replace(&conn->database, value);
        case DBI_CONN_OPT_DICTIONARY: return text_replace(&conn->dictionary, value);
        case DBI_CONN_OPT_INTERFACES: return text_replace(&conn->interfaces, value);
        case DBI_CONN_OPT_SERVER: return text_replace(&conn->server, value);
        case DBI_CONN_OPT_TIMEOUT: conn->timeout = std::atoi(value.c_str()); return 0;
        default: return 0;
    }
}

// Reads keyword, "=", value and comma in turn. Options before a bad one have already been applied
// when it returns an error, and dbi_conn_declare then discards the whole record.
int options_with_form(DeclareState& state, const char* p) {
    const EngineRecord* engine = state.conn->engine;
    std::string value;
    for (;;) {
        p = dbi_skip_blanks(p);
        if (*p == '\0') return 0;
        int index = 0;
        int code = keyword_read(&p, engine, &index);
        if (code < 0 || !accepted(engine, code)) return DM_BAD_ARGS;
        p = dbi_skip_blanks(p);
        if (*p != '=') return DM_BAD_ARGS;
        ++p;
        if (!value_read(&p, value, true)) return DM_BAD_ARGS;
        int result = option_apply(state, code, index, value, true);
        if (result != 0) return result;
        p = dbi_skip_blanks(p);
        if (*p == '\0') return 0;
        if (*p != ',') return DM_BAD_ARGS;
        ++p;
    }
}

// One keyword is read ahead, because only the word after a keyword shows whether that keyword has
// a value. In "SECURE USER u1" the word USER is a keyword, so SECURE is applied without a value
// and USER is carried into the next round.
int options_for_form(DeclareState& state, const char* p) {
    const EngineRecord* engine = state.conn->engine;
    std::string value;
    int code = -1;
    int index = 0;
    for (;;) {
        if (code < 0) {
            p = dbi_skip_blanks(p);
            if (*p == '\0') return 0;
            code = keyword_read(&p, engine, &index);
            if (code < 0) return DM_BAD_ARGS;
        }
        if (!accepted(engine, code)) return DM_BAD_ARGS;
        p = dbi_skip_blanks(p);
        int next_index = 0;
        int next_code = -1;
        bool given = false;
        value.clear();
        // A quoted text is always a value, even when it spells a keyword; an unquoted word is
        // looked up as a keyword first.
        if (dbi_is_quote(*p)) {
            if (!value_read(&p, value, false)) return DM_BAD_ARGS;
            given = true;
        } else if (*p != '\0') {
            next_code = keyword_read(&p, engine, &next_index);
            if (next_code < 0) {
                if (!value_read(&p, value, false)) return DM_BAD_ARGS;
                given = true;
            }
        }
        int result = option_apply(state, code, index, value, given);
        if (result != 0) return result;
        // The end of the text finishes the loop only when no keyword is waiting. In "USER u1
        // SECURE" the last keyword is read ahead at the very end of the text and still needs its
        // own round.
        if (next_code < 0 && *dbi_skip_blanks(p) == '\0') return 0;
        code = next_code;
        index = next_index;
    }
}

// Connects the declared connection: default cursor, DMOP_CONNECT with the
// user and password, then server and database.
int connection_open(ConnectionRecord* conn) {
    EngineRecord* engine = conn->engine;
    if (((engine->caps & DBI_CAP_MULTI_OPEN) == 0 && engine->open_count > 0) || (conn->flags & CONN_OPEN) != 0)
        return DM_ALREADY_ON;
    // The default cursor is made before connecting, so the engine can find one on the connection
    // when DMOP_CONNECT runs.
    int result = dbi_cursor_default_new();
    if (result != 0) return result;

    // The user and the password go to the engine as they were given: each is
    // one argument, whatever blanks, commas or quotes it holds.
    const char* user = conn->options != nullptr && conn->options[DBI_CONN_OPT_USER] != nullptr
                           ? conn->options[DBI_CONN_OPT_USER] : "";
    const char* password = conn->options != nullptr && conn->options[DBI_CONN_OPT_PASSWORD] != nullptr
                               ? conn->options[DBI_CONN_OPT_PASSWORD] : "";
    char* area = dbi_scratch_args();
    size_t user_length = std::strlen(user);
    size_t password_length = std::strlen(password);
    // The 2 stands for the closing NULs. A user of 5 characters and a password of 8 take 15 bytes,
    // with the password starting at offset 6.
    if (area == nullptr || user_length + password_length + 2 > static_cast<size_t>(DBI_SCRATCH_HALF))
        return DM_BAD_ARGS;
    std::memcpy(area, user, user_length + 1);
    std::memcpy(area + user_length + 1, password, password_length + 1);
    engine->argv[0] = area;
    engine->argv[1] = area + user_length + 1;
    engine->argv[2] = nullptr;
    engine->argc = 2;
    engine->arg = nullptr;
    result = dbi_support_call(DMOP_CONNECT);
    // The password does not stay in the scratch buffer.
    std::memset(area, 0, user_length + password_length + 2);
    // argv points into the area just cleared, so it is emptied as well, whether or not the engine
    // accepted the connection.
    engine->argv[0] = nullptr;
    engine->argv[1] = nullptr;
    engine->argc = 0;
    if (result != 0) return result;

    // Marked open as soon as the engine is connected and before the steps that may still fail, so
    // that undoing the declaration sends DMOP_DISCONNECT.
    conn->flags |= CONN_OPEN;
    ++engine->open_count;
    // The server and the database go to the engine one after the other, and each flag is set only
    // after its call succeeds. An option not given is passed as null.
    engine->arg = conn->server;
    result = dbi_support_call(DMOP_SET_SERVER);
    if (result != 0) return result;
    conn->flags |= CONN_SERVER_SET;
    engine->arg = conn->database;
    result = dbi_support_call(DMOP_USE_DATABASE);
    if (result != 0) return result;
    conn->flags |= CONN_DATABASE_SET;
    tm_tell(kTmConnectionDeclared);
    return 0;
}

// Names are searched over all engines. Without with_pooled, kept connections are passed over,
// which makes them invisible to statements.
ConnectionRecord* find_named(const char* name, bool with_pooled) {
    for (EngineRecord* engine = dbi_engine_list(); engine != nullptr; engine = engine->next)
        for (ConnectionRecord* c = engine->conn_list; c != nullptr; c = c->next)
            if ((with_pooled || (c->flags & CONN_POOLED) == 0) && dbi_name_equal(c->name, name)) return c;
    return nullptr;
}

int declared_count(const EngineRecord* engine) {
    int count = 0;
    for (const ConnectionRecord* c = engine->conn_list; c != nullptr; c = c->next)
        if ((c->flags & CONN_POOLED) == 0) ++count;
    return count;
}

}  // namespace

// ---- Interface ------------------------------------------------------------------------------

ConnectionRecord* dbi_conn_lookup(const char* name) {
    // An empty name means the current engine's connection, which may be none.
    if (name == nullptr || name[0] == '\0') {
        EngineRecord* engine = dbi_engine_current();
        return engine != nullptr ? engine->conn : nullptr;
    }
    return find_named(name, false);
}

ConnectionRecord* dbi_conn_find(const char* name) {
    ConnectionRecord* conn = dbi_conn_lookup(name);
    // Makes the connection current in its own engine; which engine is current does not change.
    if (conn != nullptr) conn->engine->conn = conn;
    return conn;
}

int dbi_conn_new(const char* name) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    bool unnamed = name == nullptr || name[0] == '\0';
    auto* conn = static_cast<ConnectionRecord*>(sm_fmalloc(sizeof(ConnectionRecord)));
    if (conn == nullptr) return SM_MALLOC;
    std::memset(conn, 0, sizeof(ConnectionRecord));
    // The engine is set and the rest is zero before anything else is allocated, so that
    // conn_record_free can clean up a half-built record. It is not linked until everything has
    // succeeded.
    conn->engine = engine;
    // -1 marks that no TIMEOUT was given.
    conn->timeout = -1;
    conn->case_mode = engine->case_mode;
    conn->name = sm_strdup(unnamed ? DBI_DEFAULT_CONN_NAME : name);
    bool ok = conn->name != nullptr;
    if (ok && engine->conn_block_size > 0) {
        conn->engine_block = sm_fmalloc(static_cast<size_t>(engine->conn_block_size));
        ok = conn->engine_block != nullptr;
        if (ok) std::memset(conn->engine_block, 0, static_cast<size_t>(engine->conn_block_size));
    }
    if (ok && engine->conn_keyword_count > 0) {
        size_t size = sizeof(char*) * static_cast<size_t>(engine->conn_keyword_count);
        conn->keyword_values = static_cast<char**>(sm_fmalloc(size));
        ok = conn->keyword_values != nullptr;
        if (ok) std::memset(conn->keyword_values, 0, size);
    }
    if (!ok) {
        conn_record_free(conn);
        return SM_MALLOC;
    }
    link_at_head(conn);
    engine->conn = conn;
    // The first connection of the engine that is not pooled becomes its default, and so does each
    // unnamed one, even when others exist.
    if (declared_count(engine) == 1 || unnamed) engine->default_conn = conn;
    return 0;
}

int dbi_conn_declare_new(const char* name) {
    const char* effective = name == nullptr || name[0] == '\0' ? DBI_DEFAULT_CONN_NAME : name;
    // A name must be free across all engines, not only the current one. Pooled connections do not
    // count, which is what renaming them is for.
    if (find_named(effective, false) != nullptr) return DM_ALREADY_ON;
    return dbi_conn_new(name);
}

// Without may_pool the connection is always disconnected. With it, only an open connection that is
// not pooled yet is offered to the pool, and it is disconnected when the pool does not take it.
void dbi_conn_free(ConnectionRecord* conn, int may_pool) {
    if (conn == nullptr) return;
    if (may_pool != 0 && (conn->flags & CONN_OPEN) != 0 && (conn->flags & CONN_POOLED) == 0 && pool_enter(conn))
        return;
    disconnect_and_free(conn);
}

int dbi_conn_declare(const char* name, const char* text) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    const char* p = dbi_skip_blanks(text != nullptr ? text : "");
    int form = 0;
    if (*p != '\0') {
        form = dbi_token_lookup(&p, kDeclareForms, 2);
        if (form < 0) return DM_KEYWORD;
    }
    // Pooled connections do not count here, so an engine limited to one declaration can declare
    // again after a close that kept the connection.
    if ((engine->caps & DBI_CAP_MULTI_DECLARE) == 0 && declared_count(engine) > 0) return DM_ALREADY_ON;
    // Saved because dbi_conn_new makes the new record current and perhaps the default; a failed
    // declaration puts both back.
    ConnectionRecord* saved_conn = engine->conn;
    ConnectionRecord* saved_default = engine->default_conn;

    int result = dbi_conn_declare_new(name);
    if (result != 0) return result;
    DeclareState state{engine->conn};
    ConnectionRecord* conn = state.conn;
    if (form != 0) {
        conn->options = static_cast<char**>(sm_fmalloc(sizeof(char*) * DBI_CONN_OPTIONS));
        if (conn->options == nullptr) {
            result = SM_MALLOC;
        } else {
            std::memset(conn->options, 0, sizeof(char*) * DBI_CONN_OPTIONS);
            conn->flags &= ~CONN_SECURE;
            result = form == 2 ? options_with_form(state, p) : options_for_form(state, p);
        }
    }
    if (result == 0) {
        // The options must be read before this point, since the match compares them. A match
        // avoids connecting anew.
        ConnectionRecord* pooled = pool_match(conn);
        result = pooled != nullptr ? pool_take(pooled, conn) : connection_open(conn);
        // pool_take has freed the declared record, so conn must move to the pooled one before the
        // error path below uses it.
        if (pooled != nullptr) conn = pooled;
    }
    if (result != 0) {
        // A failed declaration leaves no connection behind; it is not pooled.
        g_undoing = 1;
        disconnect_and_free(conn);
        g_undoing = 0;
        engine->conn = saved_conn;
        engine->default_conn = saved_default;
    }
    return result;
}

int dbi_conn_close(const char* name) {
    EngineRecord* engine = dbi_engine_current();
    // A pending transaction is checked twice: on the current engine, and below on the connection's
    // engine, which may be a different one.
    if (engine != nullptr && engine->tran_list != nullptr) return DM_TRAN_PEND;
    ConnectionRecord* conn = dbi_conn_lookup(name);
    if (conn == nullptr) return DM_BAD_ARGS;
    if (conn->engine->tran_list != nullptr) return DM_TRAN_PEND;
    EngineRecord* previous = dbi_engine_current();
    // The cursors are closed with the connection's own engine current. conn may be freed by
    // dbi_conn_free, so the previous engine is kept in a local variable and conn is not used after
    // that call.
    dbi_engine_set_current(conn->engine);
    dbi_conn_cursors_close(conn);
    dbi_conn_free(conn, 1);
    tm_tell(kTmConnectionClosed);
    dbi_engine_set_current(previous);
    return 0;
}

int dbi_conn_close_all() { return dbi_conn_close_all_ex(1); }

int dbi_conn_close_all_ex(int may_pool) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    if (engine->tran_list != nullptr) return DM_TRAN_PEND;
    // Each close either frees the connection or keeps it in the pool, so the
    // walk from the head always moves on.
    for (;;) {
        // The walk starts at the head again each time, because closing one connection moves
        // records in the list and may also free the oldest pooled one.
        ConnectionRecord* conn = engine->conn_list;
        while (conn != nullptr && may_pool != 0 && (conn->flags & CONN_POOLED) != 0) conn = conn->next;
        if (conn == nullptr) break;
        // Read before the record can be freed. A connection already in the pool was reported
        // closed when it entered, so it is not reported again.
        bool pooled = (conn->flags & CONN_POOLED) != 0;
        dbi_conn_cursors_close(conn);
        dbi_conn_free(conn, may_pool);
        if (!pooled) tm_tell(kTmConnectionClosed);
    }
    return 0;
}

// Drops the engine's records without sending DMOP_DISCONNECT, unlike dbi_conn_free. Cursors are
// discarded first because they hang on the connection, and the shared pool count is lowered for
// each pooled record.
void dbi_conn_records_drop(EngineRecord* engine) {
    while (engine->conn_list != nullptr) {
        ConnectionRecord* conn = engine->conn_list;
        while (conn->default_cursor != nullptr) dbi_cursor_discard(conn->default_cursor);
        while (conn->cursors != nullptr) dbi_cursor_discard(conn->cursors);
        if ((conn->flags & CONN_POOLED) != 0) --g_pooled;
        unlink(conn);
        conn_record_free(conn);
    }
    engine->cursor = nullptr;
}

// The password is never handed out: it gives null, just like an option that was not set. The text
// returned belongs to the connection.
const char* dbi_conn_option_text(const ConnectionRecord* conn, const char* keyword) {
    if (conn == nullptr || conn->options == nullptr || keyword == nullptr) return nullptr;
    for (const DbiKeyword& row : kConnOptions)
        if (dbi_name_equal(row.keyword, keyword))
            return row.code == DBI_CONN_OPT_PASSWORD ? nullptr : conn->options[row.code];
    return nullptr;
}

const char* dbi_conn_keyword_text(const ConnectionRecord* conn, const char* keyword) {
    if (conn == nullptr || conn->keyword_values == nullptr || keyword == nullptr) return nullptr;
    const EngineRecord* engine = conn->engine;
    for (int k = 0; k < engine->conn_keyword_count; ++k) {
        const DbiKeyword& row = engine->conn_keywords[k];
        // The place of a value in keyword_values is the keyword's code, not its row in the table,
        // so the code is checked against the count.
        if (dbi_name_equal(row.keyword, keyword) && row.code >= 0 && row.code < engine->conn_keyword_count)
            return conn->keyword_values[row.code];
    }
    return nullptr;
}

int dbi_conn_undoing() { return g_undoing; }
int dbi_conn_pooled_count() { return g_pooled; }

// Disconnects every pooled connection and then switches the pool off and restarts the numbering.
void dbi_conn_pool_forget() {
    pool_trim(0);
    g_pool_size = 0;
    g_pool_seq = 0;
}

extern "C" {

int dm_is_connection(const char* name) { return dbi_conn_lookup(name) != nullptr ? 1 : 0; }

int dm_set_connection_option(const char* connection, const char* option, int value) {
    ConnectionRecord* conn = dbi_conn_lookup(connection);
    if (conn == nullptr) return -1;
    // arg and len carry the option and its value; call_for leaves both alone on its way to the
    // engine.
    conn->engine->arg = const_cast<char*>(option);
    conn->engine->len = value;
    return call_for(conn, DMOP_SET_CONN_OPTION);
}

int dm_get_connection_option(const char* connection, const char* option) {
    ConnectionRecord* conn = dbi_conn_lookup(connection);
    if (conn == nullptr) return -1;
    conn->engine->arg = const_cast<char*>(option);
    int result = call_for(conn, DMOP_GET_CONN_OPTION);
    // The value comes back in len. Only DM_ABORTED is passed on as a result; after any other
    // result len is returned.
    return result == DM_ABORTED ? result : conn->engine->len;
}

int dm_get_db_conn_handle(const char* connection, void* buffer, int size) {
    if (buffer == nullptr) return -1;
    ConnectionRecord* conn = dbi_conn_lookup(connection);
    if (conn == nullptr) return -2;
    EngineRecord* engine = conn->engine;
    // arg and index are cleared first, so that what is read after the call is this engine's answer
    // and not left over from an earlier one.
    engine->arg = nullptr;
    engine->index = 0;
    call_for(conn, DMOP_CONN_HANDLE);
    // index is the handle's size in bytes and must equal the caller's size exactly. This is
    // checked first, so an engine that reports nothing gives -4 for a nonzero size.
    if (engine->index != size) return -4;
    if (engine->arg == nullptr) return -3;
    if (size > 0) std::memcpy(buffer, engine->arg, static_cast<size_t>(size));
    return 0;
}

int dm_get_db_handle(const char* connection, void* buffer, int size) {
    return dm_get_db_conn_handle(connection, buffer, size);
}

int dm_set_conn_pool_size(int n) {
    // A negative n only asks for the size. Otherwise the pool is trimmed at once: with 3
    // connections kept, a size of 1 disconnects the two oldest.
    if (n >= 0) {
        pool_trim(n);
        g_pool_size = n;
    }
    return g_pool_size;
}

}  // extern "C"
