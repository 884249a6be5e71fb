// BLOB transfer declarations, the transfer run-time and the multi-line-text
// filter; see blob.h.
#include "dbi/blob.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbi/binbuf.h"
#include "dbi/bind.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/exchange.h"
#include "dbi/fetch.h"
#include "dbi/interp.h"
#include "dbi/smcodes.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_install.h"
#include "sm_wrap.h"
#include "zel/ufncall.h"

namespace {

// Serves both as the lookup key in filter_install and as the source that dm_blob_set_mlt declares,
// so it must match the name in the installed prototype string.
constexpr const char* kFilterName = "dm_blob_mlt_filter";

// FROM and TO carry 0, which keeps the loop in declaration_read reading until a real mode word
// arrives.
const DbiKeyword kBlobModeWords[] = {
    {"BINARY", DBI_BLOB_BINARY}, {"FILES", DBI_BLOB_FILES}, {"FROM", 0},
    {"FUNCTION", DBI_BLOB_FUNCTION}, {"SINGLEFILE", DBI_BLOB_SINGLEFILE}, {"TO", 0},
};

// The copy belongs to the caller, to be released with sm_ffree. Null comes back both for a null
// text and for a failed allocation, so callers that may pass null must tell the two apart
// themselves.
char* text_copy(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(sm_fmalloc(n + 1));
    if (copy != nullptr) std::memcpy(copy, text, n + 1);
    return copy;
}

EngineRecord* engine_now() { return dbi_engine_current(); }

BlobTransfer* current() {
    EngineRecord* engine = engine_now();
    return engine != nullptr ? engine->cur_blob : nullptr;
}

void piece_clear(BlobTransfer* t) {
    t->piece_data = nullptr;
    t->piece_length = 0;
    t->piece_extra = 0;
}

// Takes the 1-based occurrence number. Null covers occurrence 0 (none current), a number above
// count and a buffer that has not been made yet.
BlobBuffer* buffer_of(BlobTransfer* t, int occurrence) {
    if (t == nullptr || occurrence < 1 || occurrence > t->count) return nullptr;
    return t->buffers[occurrence - 1];
}

// Makes t current at occurrence and gives back what was current before.
struct Current {
    BlobTransfer* transfer;
    int occurrence;
};
// The occurrence saved here is that of the previously current transfer, not of t. Callers
// therefore note t->current before the swap and hand it to current_restore.
Current current_swap(BlobTransfer* t, int occurrence) {
    EngineRecord* engine = engine_now();
    Current before{engine->cur_blob, engine->cur_blob != nullptr ? engine->cur_blob->current : 0};
    engine->cur_blob = t;
    if (t != nullptr) t->current = occurrence;
    return before;
}
// When t was itself the transfer current before, both assignments write the same occurrence, so
// their order does not matter then.
void current_restore(const Current& before, BlobTransfer* t, int t_current) {
    if (t != nullptr) t->current = t_current;
    engine_now()->cur_blob = before.transfer;
    if (before.transfer != nullptr) before.transfer->current = before.occurrence;
}

// Cursor columns and bind variables that still name a transfer forget it.
void references_clear(EngineRecord* engine, const BlobTransfer* t) {
    auto cursor_clear = [t](CursorRecord* cursor) {
        for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next) {
            if (c->target.kind == DBI_TARGET_BLOB && c->target.object == t) {
                c->target.kind = DBI_TARGET_NONE;
                c->target.object = nullptr;
                c->target_len = 0;
            }
        }
        for (BindVariable* b = cursor->binds; b != nullptr; b = b->next) {
            // For a BLOB bind, value holds the transfer's address rather than text, so the match
            // is by pointer. The record is only detached; the variable stays in the cursor's list.
            if ((b->kind & DBI_BIND_KIND_MASK) == DBI_BIND_BLOB && b->owns_value == 0 &&
                b->value == reinterpret_cast<const char*>(t)) {
                b->value = nullptr;
                b->value_len = 0;
                b->bound = 0;
            }
        }
    };
    // The default cursor hangs on its own pointer, so it is visited besides the cursors list of
    // each connection.
    for (ConnectionRecord* conn = engine->conn_list; conn != nullptr; conn = conn->next) {
        if (conn->default_cursor != nullptr) cursor_clear(conn->default_cursor);
        for (CursorRecord* cursor = conn->cursors; cursor != nullptr; cursor = cursor->next) cursor_clear(cursor);
    }
}

// Expects the occurrence buffers to be gone already, since only the pointer array is freed here.
// The binary buffer in binvar is not owned and is left alone.
void record_release(BlobTransfer* t) {
    sm_ffree(t->name);
    sm_ffree(t->source);
    sm_ffree(t->piece_name);
    if (t->file_names != nullptr) {
        for (int i = 0; i < t->count; ++i) sm_ffree(t->file_names[i]);
        sm_ffree(t->file_names);
    }
    sm_ffree(t->buffers);
    sm_ffree(t);
}

// Compares addresses without reading through t, so it can be asked about a record that a callback
// may already have freed.
bool listed(EngineRecord* engine, const BlobTransfer* t) {
    for (BlobTransfer* p = engine->blob_list; p != nullptr; p = p->next)
        if (p == t) return true;
    return false;
}

// A new temporary file name (owned), or null.
char* temp_name() { return text_copy(sm_tmpnam()); }

// On failure whatever was allocated stays in the record, and dbi_blob_declare releases it by
// freeing the transfer.
int mode_setup(BlobTransfer* t) {
    switch (t->mode) {
        case DBI_BLOB_SINGLEFILE:
            t->piece_name = t->source != nullptr ? text_copy(t->source) : temp_name();
            return t->piece_name != nullptr ? 0 : SM_MALLOC;
        case DBI_BLOB_FILES: {
            t->file_names = static_cast<char**>(sm_fmalloc(sizeof(char*) * static_cast<size_t>(t->count)));
            if (t->file_names == nullptr) return SM_MALLOC;
            // All entries are nulled before any is filled, so that a failure halfway leaves an
            // array record_release can walk.
            for (int i = 0; i < t->count; ++i) t->file_names[i] = nullptr;
            for (int i = 0; i < t->count; ++i) {
                if (t->source != nullptr) {
                    // The occurrence number is appended to the source: source "pic" with count 3
                    // gives pic1, pic2 and pic3.
                    std::string name = std::string(t->source) + std::to_string(i + 1);
                    t->file_names[i] = text_copy(name.c_str());
                } else {
                    t->file_names[i] = temp_name();
                }
                if (t->file_names[i] == nullptr) return SM_MALLOC;
            }
            return 0;
        }
        case DBI_BLOB_BINARY:
            // The binary buffer must exist already and have at least as many occurrences as the
            // item: a count of 5 against a buffer of 3 is refused.
            t->binvar = t->source != nullptr ? dbi_bin_find(t->source) : nullptr;
            if (t->binvar == nullptr || dbi_bin_count(t->binvar) < t->count) return DM_BAD_ARGS;
            return 0;
        // Only the presence of a name is checked here; the function itself is looked up later, by
        // dbi_blob_function_resolve, if the engine supplies none.
        case DBI_BLOB_FUNCTION: return t->source != nullptr ? 0 : DM_BAD_ARGS;
        default: return DM_BAD_ARGS;
    }
}

bool blob_is_blank(char c) { return c == ' ' || c == '\t'; }
const char* blob_skip_blanks(const char* p) {
    while (blob_is_blank(*p)) ++p;
    return p;
}

// The occurrences of an item named by a reference text without an
// occurrence; 0 when the text names no item or gives an occurrence.
int item_occurrences(const std::string& name) {
    const char* p = name.c_str();
    ItemRefParse parse{};
    if (fld_ref_parse(&parse, &p, 0, 0, REF_WHOLE) != 0 || p == name.c_str()) return 0;
    // A subscript or substring in the text is refused, because a transfer stands for the whole
    // item with all its occurrences.
    if ((parse.subscript_flags & (REF_SUB_PRESENT | REF_SUB_ALL)) != 0 || parse.subscript_end != 0 ||
        parse.substring_start != 0 || parse.substring_length != 0)
        return 0;
    ItemRef ref;
    if (fld_ref_resolve(&ref, name.c_str(), 0, 0, 0, REF_WHOLE) == nullptr) return 0;
    // The flag and the count are taken from ref before fld_ref_free releases it.
    bool one = (ref.flags & REF_OCC_GIVEN) != 0;
    int count = one ? 0 : fld_ref_max_occur(&ref);
    fld_ref_free(&ref, 0);
    if (one) return 0;
    // A maximum below 1 becomes 1, which keeps 0 free to mean failure.
    return count < 1 ? 1 : count;
}

// One declaration of the statement's list at *cursor.
int declaration_read(const char** cursor) {
    // Reads a name, an optional FROM or TO, a mode word and an optional source. *cursor moves only
    // once the whole declaration has been read, and then stands on the comma or the end of the
    // text.
    const char* p = blob_skip_blanks(*cursor);
    const char* start = p;
    // The name runs to a blank or comma; brackets keep an occurrence with it.
    int depth = 0;
    while (*p != '\0' && (depth > 0 || (!blob_is_blank(*p) && *p != ','))) {
        if (*p == '[') ++depth;
        if (*p == ']' && depth > 0) --depth;
        ++p;
    }
    std::string name(start, static_cast<size_t>(p - start));
    // An empty name also catches a stray comma, so a list ending in "," fails with DM_BAD_ARGS.
    if (name.empty()) return DM_BAD_ARGS;
    int count = item_occurrences(name);
    if (count == 0) return DM_BAD_ARGS;
    p = blob_skip_blanks(p);
    if (*p == '\0' || *p == ',') return DM_BAD_ARGS;
    int mode = 0;
    // In "photo TO FILES pic", TO yields 0 and the loop goes on, then FILES yields DBI_BLOB_FILES
    // and ends it. A word outside the table gives a negative value and fails the declaration.
    while (mode == 0) {
        mode = dbi_token_lookup(&p, kBlobModeWords, static_cast<int>(std::size(kBlobModeWords)));
        if (mode < 0) return DM_BAD_ARGS;
        p = blob_skip_blanks(p);
    }
    // The source runs to the next comma, so it may contain blanks inside but no comma. Trailing
    // blanks are dropped, and an empty source is passed on as "".
    const char* source_start = p;
    while (*p != '\0' && *p != ',') ++p;
    std::string source(source_start, static_cast<size_t>(p - source_start));
    while (!source.empty() && blob_is_blank(source.back())) source.pop_back();
    *cursor = p;
    return dbi_blob_declare(name.c_str(), count, mode, source.c_str());
}

// The installed prototyped function of that name, or null.
DbiBlobFunction function_of(const char* name) {
    // An entry whose state is not 0 is treated as absent, just like one without a function
    // pointer.
    InstalledFunction* entry = ufn_lookup(IK_PROTO_FUNCS, name);
    if (entry == nullptr || entry->state != 0 || entry->function == nullptr) return nullptr;
    return reinterpret_cast<DbiBlobFunction>(reinterpret_cast<void (*)()>(entry->function));
}

void filter_install() {
    // Makes repeated calls harmless to the table: an entry already installed under this name is
    // kept, whoever installed it.
    if (function_of(kFilterName) != nullptr) return;
    static const InstalledFunction kFilter[] = {
        {"dm_blob_mlt_filter(i)", ufn_from(dm_blob_mlt_filter), 0, IF_PROTOTYPED, 0, 0},
    };
    int count = 1;
    sm_install(IK_PROTO_FUNCS, kFilter, &count);
}

// The filter's read/write offset and source length, for the one transfer in
// progress.
int g_filter_offset = 0;
// Measured at READ_BEGIN and kept until the next one; writing uses the offset alone.
int g_filter_length = 0;

}  // namespace

// ---- Declarations -----------------------------------------------------------------------

int dbi_blob_statement(const char* text) {
    EngineRecord* engine = engine_now();
    // A blob_size of 0 marks an engine without BLOB support.
    if (engine == nullptr || engine->blob_size == 0) return -1;
    // A null text counts as an empty list, which frees every transfer.
    const char* p = blob_skip_blanks(text != nullptr ? text : "");
    if (*p == '\0') {
        dbi_blob_free_all();
        return 0;
    }
    for (;;) {
        int result = declaration_read(&p);
        // Stops at the first failure; the declarations read before it stay in force.
        if (result != 0) return result;
        p = blob_skip_blanks(p);
        if (*p != ',') return 0;
        ++p;
    }
}

int dbi_blob_declare(const char* name, int count, int mode, const char* source) {
    EngineRecord* engine = engine_now();
    if (engine == nullptr) return -1;
    if (name == nullptr || name[0] == '\0' || source == nullptr) return SM_NONAME;
    if (count < 1) count = 1;
    auto* t = static_cast<BlobTransfer*>(sm_fmalloc(sizeof(BlobTransfer)));
    if (t == nullptr) return SM_MALLOC;
    // Zero-filling leaves every pointer null, current at 0 and the suppression flag off, so a
    // half-built record can go to record_release.
    std::memset(t, 0, sizeof *t);
    t->count = count;
    t->mode = mode;
    t->name = text_copy(name);
    // An empty source is stored as null, the form in which mode_setup recognises that none was
    // given.
    t->source = source[0] != '\0' ? text_copy(source) : nullptr;
    t->buffers = static_cast<BlobBuffer**>(sm_fmalloc(sizeof(BlobBuffer*) * static_cast<size_t>(count)));
    if (t->name == nullptr || (source[0] != '\0' && t->source == nullptr) || t->buffers == nullptr) {
        record_release(t);
        return SM_MALLOC;
    }
    // A null entry means "not made yet" throughout, so this has to be done before the transfer is
    // listed.
    for (int i = 0; i < count; ++i) t->buffers[i] = nullptr;
    // The old transfer of this name goes only after the new record's allocations succeeded. A
    // failure further down leaves neither of the two declared.
    if (BlobTransfer* old = dbi_blob_find(name); old != nullptr) dbi_blob_free(old);
    t->next = engine->blob_list;
    engine->blob_list = t;
    // The engine call and the transfer function receive no transfer argument; they find it through
    // cur_blob.
    engine->cur_blob = t;
    int result = mode_setup(t);
    if (result == 0) result = dbi_support_call(DMOP_BLOB_DECLARE);
    // The engine may have set transfer during the call above. If not, FUNCTION mode falls back on
    // the function named by source, and the other modes fail.
    if (result == 0 && t->transfer == nullptr)
        result = t->mode == DBI_BLOB_FUNCTION ? dbi_blob_function_resolve(t) : DM_BAD_ARGS;
    // Any nonzero answer from the function withdraws the declaration.
    if (result == 0) result = t->transfer(DBI_BLOB_EV_DECLARED);
    // No transfer is current after a declaration, even if another one was before it.
    engine->cur_blob = nullptr;
    // The callbacks may have freed t, hence the check that it is still listed before it is freed
    // here.
    if (result != 0 && listed(engine, t)) dbi_blob_free(t);
    return result;
}

int dbi_blob_function_resolve(BlobTransfer* t) {
    if (t == nullptr || t->mode != DBI_BLOB_FUNCTION || t->source == nullptr) return DM_BAD_ARGS;
    // A failed lookup leaves transfer null rather than at its earlier value.
    t->transfer = function_of(t->source);
    return t->transfer != nullptr ? 0 : DM_BAD_ARGS;
}

// The comparison is exact, including case. A name matches at most one transfer, since declaring it
// again frees the earlier one.
BlobTransfer* dbi_blob_find(const char* name) {
    EngineRecord* engine = engine_now();
    if (engine == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    for (BlobTransfer* t = engine->blob_list; t != nullptr; t = t->next)
        if (std::strcmp(t->name, name) == 0) return t;
    return nullptr;
}

// ---- Freeing ----------------------------------------------------------------------------

void dbi_blob_occurrence_free(BlobTransfer* t, int index) {
    // index counts from 0, unlike the occurrence numbers elsewhere: index 2 is announced as
    // occurrence 3. Without a buffer nothing happens and no event is sent.
    if (t == nullptr || index < 0 || index >= t->count || t->buffers[index] == nullptr) return;
    int t_current = t->current;
    Current before = current_swap(t, index + 1);
    // Function and engine are told while the buffer still exists, so that they can reach it as the
    // current one.
    if (t->transfer != nullptr) t->transfer(DBI_BLOB_EV_BUFFER_FREE);
    dbi_support_call(DMOP_BLOB_OCCURRENCE);
    current_restore(before, t, t_current);
    BlobBuffer* buffer = t->buffers[index];
    t->buffers[index] = nullptr;
    sm_ffree(buffer->block);
    sm_ffree(buffer->piece_name);
    sm_ffree(buffer);
    // The file name goes with its buffer; names of occurrences that never got a buffer wait for
    // record_release.
    if (t->mode == DBI_BLOB_FILES && t->file_names != nullptr) {
        sm_ffree(t->file_names[index]);
        t->file_names[index] = nullptr;
    }
    // If the freed occurrence was the current one of the current transfer, its piece is forgotten
    // too, as the data pointer may lead into the freed block.
    if (before.transfer == t && t->current == index + 1) piece_clear(t);
}

void dbi_blob_free(BlobTransfer* t) {
    EngineRecord* engine = engine_now();
    // A transfer already freed, or belonging to another engine, is ignored.
    if (engine == nullptr || t == nullptr || !listed(engine, t)) return;
    // Occurrences go first, while the transfer is still listed and its function can still be
    // called for each buffer.
    for (int i = 0; i < t->count; ++i) dbi_blob_occurrence_free(t, i);
    int t_current = t->current;
    Current before = current_swap(t, t_current);
    if (t->transfer != nullptr) t->transfer(DBI_BLOB_EV_FREE);
    dbi_support_call(DMOP_BLOB_FREE);
    current_restore(before, t, t_current);
    // Walking the links rather than the records lets the head be removed like any other entry.
    for (BlobTransfer** p = &engine->blob_list; *p != nullptr; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            break;
        }
    }
    // current_restore above puts t back as current if it was so before, so the pointer has to be
    // cleared after it.
    if (engine->cur_blob == t) engine->cur_blob = nullptr;
    // Must precede record_release, so that no cursor is left pointing at the freed record.
    references_clear(engine, t);
    record_release(t);
}

void dbi_blob_free_all() {
    // Frees the head until the list is empty, so no next pointer is ever read from a freed record.
    EngineRecord* engine = engine_now();
    while (engine != nullptr && engine->blob_list != nullptr) dbi_blob_free(engine->blob_list);
}

// ---- Storing fetched occurrences --------------------------------------------------------

void dbi_blob_store(BlobTransfer* t, int occurrence) {
    // These two values act on the current transfer; the argument t is ignored.
    if (occurrence == -2 || occurrence == -3) {
        BlobTransfer* cur = current();
        if (cur != nullptr)
            cur->flags = occurrence == -2 ? cur->flags | DBI_BLOB_SUPPRESS : cur->flags & ~DBI_BLOB_SUPPRESS;
        return;
    }
    if (t == nullptr || (t->flags & DBI_BLOB_SUPPRESS) != 0) return;
    if (occurrence == -1) occurrence = t->current;
    if (occurrence < 0 || occurrence > t->count || (occurrence == 0 && t->count < 1)) return;
    int t_current = t->current;
    Current before = current_swap(t, t_current);
    // With count 3, occurrence 0 runs from 1 to 3, while occurrence 2 runs from 2 to 2.
    int first = occurrence == 0 ? 1 : occurrence;
    int last = occurrence == 0 ? t->count : occurrence;
    for (int n = first; n <= last; ++n) {
        // An occurrence without a buffer gets no store event.
        if (t->buffers[n - 1] == nullptr) continue;
        // The function learns which occurrence is meant only from t->current.
        t->current = n;
        if (t->transfer != nullptr) t->transfer(DBI_BLOB_EV_STORE);
    }
    // The piece is dropped when the occurrence that was current before the call was among those
    // stored.
    if (occurrence == 0 || occurrence == t_current) piece_clear(t);
    current_restore(before, t, t_current);
}

// ---- Service slots ----------------------------------------------------------------------

int dbi_blob_event(int event) {
    BlobTransfer* t = current();
    if (t == nullptr || t->transfer == nullptr) return -1;
    return t->transfer(event);
}

int dbi_blob_buffer_alloc(int occurrence) {
    EngineRecord* engine = engine_now();
    BlobTransfer* t = current();
    if (t == nullptr || occurrence < 1 || occurrence > t->count) return DM_BAD_ARGS;
    // Asking again for an existing buffer succeeds without clearing its contents or repeating the
    // events.
    if (t->buffers[occurrence - 1] != nullptr) return 0;
    auto* buffer = static_cast<BlobBuffer*>(sm_fmalloc(sizeof(BlobBuffer)));
    if (buffer == nullptr) return SM_MALLOC;
    // A blob_size that is not positive still gets a block of one byte.
    size_t size = engine->blob_size > 0 ? static_cast<size_t>(engine->blob_size) : 1;
    buffer->piece_name = nullptr;
    buffer->reserved = 0;
    buffer->block = static_cast<unsigned char*>(sm_fmalloc(size));
    if (buffer->block == nullptr) {
        sm_ffree(buffer);
        return SM_MALLOC;
    }
    std::memset(buffer->block, 0, size);
    // Entered in the transfer before the engine and the function are told, so both can find it as
    // the current buffer. Their answers do not affect the result.
    t->buffers[occurrence - 1] = buffer;
    int t_current = t->current;
    t->current = occurrence;
    dbi_support_call(DMOP_BLOB_BUFFER);
    if (t->transfer != nullptr) t->transfer(DBI_BLOB_EV_BUFFER);
    t->current = t_current;
    return 0;
}

void* dbi_blob_data(int op, void* pointer) {
    BlobTransfer* t = current();
    if (t == nullptr || t->current == 0) return nullptr;
    // Only the pointer is kept, so the memory behind it must outlive the use of the piece. An op
    // other than 2 just reads.
    if (op == 2) t->piece_data = pointer;
    return t->piece_data;
}

int dbi_blob_length(int op, int length) {
    BlobTransfer* t = current();
    // 0 stands both for no current occurrence and for an empty piece.
    if (t == nullptr || t->current == 0) return 0;
    if (op == 2) t->piece_length = length;
    return t->piece_length;
}

BlobTransfer* dbi_blob_current() { return current(); }

BlobBuffer* dbi_blob_current_buffer() {
    BlobTransfer* t = current();
    return t != nullptr ? buffer_of(t, t->current) : nullptr;
}

int dbi_blob_name(int op, char* text) {
    EngineRecord* engine = engine_now();
    if (engine == nullptr) return op == 2 ? -1 : 0;
    if (op != 2) {
        BlobTransfer* t = engine->cur_blob;
        const char* name = t != nullptr ? t->name : "";
        if (text != nullptr) std::strcpy(text, name);
        return static_cast<int>(std::strlen(name));
    }
    // Setting an empty name deselects the current transfer.
    if (text == nullptr || text[0] == '\0') {
        engine->cur_blob = nullptr;
        return 0;
    }
    BlobTransfer* t = dbi_blob_find(text);
    if (t == nullptr) return -1;
    // Switching to another transfer starts without a piece, and its remembered occurrence is kept
    // only if that buffer still exists. Selecting the transfer that is already current changes
    // nothing.
    if (t != engine->cur_blob) {
        piece_clear(t);
        if (t->current > t->count || (t->current > 0 && t->buffers[t->current - 1] == nullptr)) t->current = 0;
        engine->cur_blob = t;
    }
    return static_cast<int>(std::strlen(t->name));
}

int dbi_blob_occurrence(int op, int occurrence) {
    BlobTransfer* t = current();
    if (t == nullptr) return 0;
    // A request for an occurrence without a buffer is ignored; the caller sees this because the
    // returned number differs from the one it asked for.
    if (op == 2 && occurrence >= 1 && occurrence <= t->count && t->buffers[occurrence - 1] != nullptr &&
        occurrence != t->current) {
        t->current = occurrence;
        // The piece belonged to the occurrence just left.
        piece_clear(t);
    }
    return t->current;
}

const char* dbi_blob_piece_name(int op, int which, const char* text) {
    BlobTransfer* t = current();
    if (t == nullptr) return nullptr;
    if (which == -3) which = t->mode == DBI_BLOB_FILES ? -2 : -1;
    char** slot = nullptr;
    if (which == -1) {
        slot = &t->piece_name;
    } else {
        BlobBuffer* buffer = buffer_of(t, which == -2 ? t->current : which);
        if (buffer == nullptr) return nullptr;
        slot = &buffer->piece_name;
    }
    if (op == 2) {
        // The copy is made before the old name is freed, so text may be the very name being
        // replaced, and a failed allocation keeps the old one.
        char* copy = text_copy(text);
        if (text != nullptr && copy == nullptr) return nullptr;
        sm_ffree(*slot);
        *slot = copy;
    }
    return *slot;
}

int dbi_blob_mode() {
    BlobTransfer* t = current();
    return t != nullptr ? t->mode : -1;
}

// ---- The multi-line-text filter ---------------------------------------------------------

extern "C" int dm_blob_mlt_filter(int event) {
    BlobTransfer* t = current();
    if (t == nullptr || t->mode != DBI_BLOB_FUNCTION) return -1;
    // -2 marks a number outside the event range, as distinct from -1 for a failure.
    if (event < 1 || event > 14) return -2;
    // Events that do not touch the field answer without one: the declaration
    // (event 10) comes before any field is named.
    switch (event) {
        // Succeeds only if the pieces read add up to the length measured at READ_BEGIN.
        case DBI_BLOB_EV_READ_END: return g_filter_offset == g_filter_length ? 0 : -1;
        case DBI_BLOB_EV_FREE: dbi_blob_piece_name(2, -3, nullptr); return 0;
        case DBI_BLOB_EV_WRITE_BEGIN:
        case DBI_BLOB_EV_WRITE_PIECE:
        case DBI_BLOB_EV_CLEAR:
        case DBI_BLOB_EV_READ_BEGIN:
        case DBI_BLOB_EV_READ_PIECE:
        case DBI_BLOB_EV_IS_EMPTY:
        case DBI_BLOB_EV_STORE:
        case DBI_BLOB_EV_LENGTH: break;
        default: return 0;
    }
    // In FUNCTION mode -3 selects the transfer's single piece name, which dm_blob_set_mlt fills
    // with the multi-line-text field. Until that is set, these events fail.
    const char* field = dbi_blob_piece_name(1, -3, nullptr);
    if (field == nullptr || field[0] == '\0') return -1;
    switch (event) {
        case DBI_BLOB_EV_WRITE_BEGIN:
            g_filter_offset = 0;
            // The old text is removed first, since the pieces that follow are written from offset
            // 0 onwards.
            return sm_n_1clear_array(field) < 0 ? -1 : 0;
        case DBI_BLOB_EV_CLEAR:
        case DBI_BLOB_EV_STORE: return sm_n_1clear_array(field) < 0 ? -1 : 0;
        case DBI_BLOB_EV_WRITE_PIECE: {
            const auto* data = static_cast<const char*>(t->piece_data);
            int length = t->piece_length;
            if (length < 0 || (data == nullptr && length > 0)) return -1;
            std::string piece(data != nullptr ? data : "", static_cast<size_t>(length));
            // Cuts the piece at its first zero byte: ten bytes beginning "abc" and a zero write
            // three characters.
            piece.resize(std::strlen(piece.c_str()));
            int written = sm_n_ww_write(field, piece.c_str(), g_filter_offset);
            // A short write fails without moving the offset.
            if (written != static_cast<int>(piece.size())) return -1;
            g_filter_offset += written;
            return 0;
        }
        case DBI_BLOB_EV_READ_BEGIN: {
            int length = sm_n_ww_length(field);
            if (length < 0) return -1;
            g_filter_length = length;
            g_filter_offset = 0;
            return 0;
        }
        case DBI_BLOB_EV_READ_PIECE: {
            // For a length of 250 and a size of 100 the pieces are 100, 100 and 50, answered 0, 0
            // and -3. A length of exactly 200 ends with -3 on the second piece, and an empty field
            // gives -3 at once with length 0.
            int remaining = g_filter_length - g_filter_offset;
            auto* buffer = static_cast<char*>(t->piece_data);
            int size = t->piece_length;
            if (remaining < 0 || buffer == nullptr || size <= 0) return -1;
            bool more = remaining > size;
            int piece = more ? size : remaining;
            // Read through a buffer one longer than the piece, which holds the
            // terminator, so that a full piece fits whatever its position.
            std::vector<char> text(static_cast<size_t>(piece) + 1, '\0');
            int got = piece > 0 ? sm_n_ww_read(field, text.data(), piece + 1, g_filter_offset) : 0;
            if (got != piece) return -1;
            // The terminator is not copied; the engine's buffer needs room for the piece only.
            std::memcpy(buffer, text.data(), static_cast<size_t>(piece));
            g_filter_offset += got;
            // piece_length is the buffer size on entry and the number of bytes delivered on
            // return. It changes only with a last piece shorter than the buffer.
            t->piece_length = piece;
            return more ? 0 : -3;
        }
        case DBI_BLOB_EV_IS_EMPTY: {
            int length = sm_n_ww_length(field);
            if (length < 0) return -1;
            // -4 means empty and -5 means that there is text; -1 stays for a failure.
            return length == 0 ? -4 : -5;
        }
        case DBI_BLOB_EV_LENGTH: {
            int length = sm_n_ww_length(field);
            // The length is handed back through piece_length, which dbi_blob_length reads only
            // while an occurrence is current.
            if (length < 0 || t->current == 0) return -1;
            t->piece_length = length;
            return 0;
        }
        default: return 0;
    }
}

extern "C" int dm_blob_set_mlt(const char* mlt, const char* field) {
    // Has to come before the declaration below, which may look the filter up by name.
    filter_install();
    EngineRecord* engine = engine_now();
    if (mlt == nullptr || field == nullptr || mlt[0] == '\0' || field[0] == '\0' || std::strcmp(mlt, field) == 0)
        return -1;
    if (engine == nullptr || engine->blob_size == 0) return -1;
    // A transfer already declared for field is reused, so calling again with another mlt only
    // replaces the field name.
    if (dbi_blob_find(field) == nullptr) {
        int count = item_occurrences(field);
        if (count == 0) return DM_BAD_ARGS;
        int result = dbi_blob_declare(field, count, DBI_BLOB_FUNCTION, kFilterName);
        if (result != 0) return result;
    }
    // dbi_blob_name takes a writable char*, so it gets a copy of the name. The transfer stays
    // current after this function returns.
    std::string name = field;
    if (dbi_blob_name(2, name.data()) < 0 || current() == nullptr) return -1;
    return dbi_blob_piece_name(2, -3, mlt) != nullptr ? 0 : -1;
}
