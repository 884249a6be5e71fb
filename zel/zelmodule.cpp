// Zel modules: the compiled-module reader, the compact compiled form, source
// files, includes, the module search and the explicit load, public and unload
// operations. The formats are described in zelmodule.h.
//
// Reading is recursive through includes: every reader raises the load depth,
// collects the includes of its module in a list of its own, and processes
// them (newest first) after its module is read, loading each included module
// one level deeper. An include at a depth beyond ZEL_INCLUDE_DEPTH_MAX fails,
// which also ends include cycles.
//
// Errors are reported where they arise and then only passed up, so that each
// failure is shown once (see mm_report for when anything is shown at all).
#include "zel/zelmodule.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/libscreen.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "screens/screenrec.h"
#include "sm_msgs.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "zel/callsite.h"
#include "zel/zelcall.h"
#include "zel/zelcompile.h"
#include "zel/zelexec.h"

namespace {

constexpr int SM_FILEIO = 32874;
constexpr int SM_NONAME = 32878;
constexpr int SM_STATEMENT_ERROR = 32880;
constexpr int SM_NOCOMPILE = 32909;

// The report formats of the module manager (constant texts of this module).
constexpr char kLoadErrorFormat[] = "%s (%s) ";
constexpr char kNameErrorFormat[] = "%s (%s)";
constexpr char kCompileErrorFormat[] = "%s%NLine %d of %s:%N%s";
constexpr char kDepthErrorFormat[] = "%s File: %s line: %d include %s";
constexpr char kDepthErrorText[] = "Exceeds allowable stack depth.";

ZelModuleManager manager{};

// How the module being loaded reports its errors.
struct LoadOptions {
    int flags = 0;   // ZEL_LOAD_...
    int plain = 0;   // show errors in the plain form even inside Zel
};

std::string plain_format(const char* format, const char* a, const char* b) {
    return zel_msg_format(0, format, {a, b});
}

// Shows a load error, or only returns it: nothing is shown while no Zel call
// runs inside Zel and neither include processing nor a call for an installed
// function is in progress, nor with the quiet flag. Otherwise the error is
// shown as "%s (%s) " (message text, call name) without a frame or with the
// plain-report flag, else through the executor's report of the running
// statement. Returns msgno.
int mm_report(int msgno, const LoadOptions& options) {
    const ZelFrame* frame = zel_current_frame;
    const bool inside = frame != nullptr && (frame->kind & ZEL_FRAME_OUTSIDE) == 0;
    if (!inside && manager.includes_active == 0 && manager.installed_call == 0) return msgno;
    if (options.flags & ZEL_LOAD_QUIET) return msgno;
    if (frame == nullptr || options.plain != 0) {
        zel_show_error(plain_format(kLoadErrorFormat, sm_msg_get(msgno), manager.call_name).c_str());
    } else {
        zel_error_report(msgno, nullptr);
    }
    return msgno;
}

// ---- Call names --------------------------------------------------------------------

void call_name_set(const char* name, size_t length) {
    if (length > ZEL_CALL_NAME_MAX) length = ZEL_CALL_NAME_MAX;
    std::memcpy(manager.call_name, name, length);
    manager.call_name[length] = '\0';
}

const char* name_parse(const char* call_text, const LoadOptions& options) {
    const char* text = call_text != nullptr ? zel_skip_white(call_text) : nullptr;
    const char* start = text;
    const char* end = text;
    const char* rest = text;
    if (text != nullptr && zel_is_quote(*text)) {
        start = text + 1;
        end = std::strchr(start, *text);
        if (end == nullptr) {
            end = start + std::strlen(start);
            rest = end;
        } else {
            rest = end + 1;
        }
    } else if (text != nullptr) {
        while (*end != '\0' && !zel_is_white(*end) && *end != '(') ++end;
        rest = end;
    }
    if (text == nullptr || end == start) {
        manager.call_name[0] = '\0';
        const ZelFrame* frame = zel_current_frame;
        const bool inside = frame != nullptr && (frame->kind & ZEL_FRAME_OUTSIDE) == 0;
        if ((inside || manager.includes_active != 0 || manager.installed_call != 0) && (options.flags & ZEL_LOAD_QUIET) == 0) {
            if (frame == nullptr || options.plain != 0) {
                zel_show_error(
                    plain_format(kNameErrorFormat, sm_msg_get(ZEL_E_EMPTY), call_text != nullptr ? call_text : "")
                        .c_str());
            } else {
                zel_error_report(ZEL_E_EMPTY, nullptr);
            }
        }
        return nullptr;
    }
    call_name_set(start, static_cast<size_t>(end - start));
    return zel_skip_white(rest);
}

// ---- Includes ----------------------------------------------------------------------

struct PendingInclude {
    PendingInclude* next;
    ZelProcedure* procedure;   // the including procedure
    ZelStatement* statement;   // the include statement
    int line;
    char* name;                // owned: the included module's name
};

void includes_free(PendingInclude* pending) {
    while (pending != nullptr) {
        PendingInclude* next = pending->next;
        sm_ffree(pending->name);
        sm_ffree(pending);
        pending = next;
    }
}

// Registers an include statement of the module being read. At a depth beyond
// the limit the include is refused with SM_NOFILE after the depth message.
int include_register(PendingInclude** pending, ZelProcedure* procedure, ZelStatement* statement, const LoadOptions& options) {
    if (manager.load_depth > ZEL_INCLUDE_DEPTH_MAX) {
        const PendingInclude* earliest = *pending;
        while (earliest != nullptr && earliest->next != nullptr) earliest = earliest->next;
        const int line = earliest != nullptr ? earliest->line : statement->line;
        const char* text = earliest != nullptr ? earliest->name : statement->text;
        if ((options.flags & ZEL_LOAD_QUIET) == 0) {
            zel_show_error(zel_msg_format(0, kDepthErrorFormat, {kDepthErrorText, manager.call_name, line, text}).c_str());
        }
        return SM_NOFILE;
    }
    auto* include = static_cast<PendingInclude*>(sm_fmalloc(sizeof(PendingInclude)));
    char* name = sm_strdup(statement->text);
    if (include == nullptr || name == nullptr) {
        sm_ffree(include);
        sm_ffree(name);
        return mm_report(SM_MALLOC, options);
    }
    *include = PendingInclude{*pending, procedure, statement, statement->line, name};
    *pending = include;
    return 0;
}

// Puts an included module in place: the statements of its unnamed procedure
// follow the include statement (with its line), then the statements that
// followed it before; its named procedures follow the including procedure.
int include_splice(const PendingInclude& include, ZelProcedure* included, int debug_kind, const LoadOptions& options) {
    for (ZelProcedure* p = included; p != nullptr; p = p->next) {
        if (p->source_module != nullptr) continue;
        p->source_module = sm_strdup(include.name);
        if (p->source_module == nullptr) {
            zel_procedures_free(included);
            return mm_report(SM_MALLOC, options);
        }
        if (debug_kind == ZEL_DEBUG_KIND_DEBUG) p->flags |= ZEL_PROC_DEBUG_INCLUDE;
    }
    ZelStatement* after = include.statement->next;
    ZelStatement* tail = include.statement;
    ZelProcedure* named = included;
    if (included != nullptr && included->header == nullptr) {
        tail->next = included->statements;
        for (ZelStatement* s = included->statements; s != nullptr; s = s->next) {
            s->line = include.statement->line;
            tail = s;
        }
        named = included->next;
        included->statements = nullptr;
        included->next = nullptr;
        zel_procedures_free(included);
    }
    tail->next = after;
    if (named != nullptr) {
        ZelProcedure* last = named;
        while (last->next != nullptr) last = last->next;
        last->next = include.procedure->next;
        include.procedure->next = named;
    }
    return 0;
}

int mm_load(const LoadOptions& options, ZelProcedure** procedures, int* debug_kind);

// Loads the pending includes, newest first, and splices each into the module.
// The list is consumed.
int includes_process(PendingInclude* pending, const LoadOptions& options) {
    if (pending == nullptr) return 0;
    char saved_name[ZEL_CALL_NAME_MAX + 1];
    std::memcpy(saved_name, manager.call_name, sizeof saved_name);
    ++manager.includes_active;
    int failed = 0;
    while (pending != nullptr && failed == 0) {
        PendingInclude* include = pending;
        pending = include->next;
        call_name_set(include->name, std::strlen(include->name));
        ZelProcedure* included = nullptr;
        int debug_kind = ZEL_DEBUG_KIND_NORMAL;
        failed = mm_load(options, &included, &debug_kind);
        if (failed == 0) failed = include_splice(*include, included, debug_kind, options);
        include->next = nullptr;
        includes_free(include);
    }
    includes_free(pending);
    --manager.includes_active;
    std::memcpy(manager.call_name, saved_name, sizeof saved_name);
    return failed;
}

// Notes a statement just read: includes are registered, a parameter
// declaration marks its procedure, and the top module's last line is kept.
int statement_read(ZelProcedure* procedure, ZelStatement* statement, PendingInclude** pending, const LoadOptions& options) {
    if (manager.load_depth == 1) manager.include_line = statement->line;
    if (statement->type == ZS_PARMS_DEREF) procedure->flags |= ZEL_PROC_PARAMETERS;
    if (statement->type == ZS_INCLUDE) return include_register(pending, procedure, statement, options);
    return 0;
}

// The procedure list being built by a reader.
struct ProcedureBuilder {
    ZelProcedure* head = nullptr;
    ZelProcedure* last = nullptr;
    ZelStatement* last_statement = nullptr;

    void add(ZelProcedure* procedure) {
        if (last == nullptr) {
            head = procedure;
        } else {
            last->next = procedure;
        }
        last = procedure;
        last_statement = nullptr;
    }
    void add(ZelStatement* statement) {
        if (last_statement == nullptr) {
            last->statements = statement;
        } else {
            last_statement->next = statement;
        }
        last_statement = statement;
    }
};

// A statement's numbers as stored, checked: the type must be a statement type
// and the last colon must lie within the text.
bool statement_numbers_valid(int type, int last_colon, int text_length) {
    return type >= ZS_FIRST && type <= ZS_LAST && last_colon <= text_length;
}

// ---- Compiled module files -----------------------------------------------------------

// Result kinds a procedure record may carry.
bool result_kind_valid(int kind) {
    return kind == ZEL_RESULT_INT || kind == ZEL_RESULT_FIELD_TEXT || kind == ZEL_RESULT_DOUBLE || kind == ZEL_RESULT_STRING;
}

// The statements of one type-20 record body.
int compiled_statements(const uint8_t* body, size_t size, unsigned count, ProcedureBuilder& builder, PendingInclude** pending,
                        const LoadOptions& options) {
    size_t position = 0;
    for (unsigned i = 0; i < count; ++i) {
        int numbers[5];
        for (int& n : numbers) {
            n = zel_compact_read(body, size, &position);
            if (n < 0) return mm_report(SM_FILEIO, options);
        }
        const int type = numbers[0];
        const int line = numbers[1];
        const int last_colon = numbers[2];
        const int colons = numbers[3];
        const int length = numbers[4];
        if (!statement_numbers_valid(type, last_colon, length)) return mm_report(SM_FILEIO, options);
        if (static_cast<size_t>(length) + 1 > size - position) return mm_report(SM_FILEIO, options);
        ZelStatement* statement = zel_statement_new(type, line, reinterpret_cast<const char*>(body + position), static_cast<size_t>(length));
        if (statement == nullptr) return mm_report(SM_MALLOC, options);
        statement->last_colon = static_cast<uint16_t>(last_colon);
        statement->colons = static_cast<uint16_t>(colons);
        position += static_cast<size_t>(length) + 1;
        builder.add(statement);
        if (const int failed = statement_read(builder.last, statement, pending, options); failed != 0) return failed;
    }
    return 0;
}

// Reads the records of a compiled module into builder.
int compiled_records(KvFile* file, ProcedureBuilder& builder, int* debug_kind, PendingInclude** pending, const LoadOptions& options) {
    KvFileHeader file_header{};
    if (kv_file_header_read(file, &file_header) != 0 || kv_file_error(file) != 0 || file_header.kind != OBJ_ZEL) {
        return mm_report(SM_FILEIO, options);
    }
    const long file_size = kv_file_size(file);
    for (;;) {
        KvRecordHeader header{};
        if (kv_rec_header_read(file, &header) != 0 || kv_file_error(file) != 0) return mm_report(SM_FILEIO, options);
        const long header_size = header.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE;
        if (header.length < header_size || (file_size >= 0 && header.length > file_size - header.position)) {
            return mm_report(SM_FILEIO, options);
        }
        const long body_size = header.length - header_size;
        if (header.type == KV_REC_END) break;
        if (header.type == ZEL_REC_DEBUG) {
            *debug_kind = ZEL_DEBUG_KIND_DEBUG;
            break;
        }
        if (header.type == ZEL_REC_PROCEDURE || header.type == ZEL_REC_STATEMENTS) {
            if (header.type == ZEL_REC_STATEMENTS && builder.last == nullptr) return mm_report(SM_FILEIO, options);
            if (header.type == ZEL_REC_PROCEDURE && !result_kind_valid(header.subtype)) return mm_report(SM_FILEIO, options);
            if (header.type == ZEL_REC_PROCEDURE && header.count != 0 && body_size < 1) return mm_report(SM_FILEIO, options);
            uint8_t* body = nullptr;
            if (body_size > 0) {
                body = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(body_size)));
                if (body == nullptr) return mm_report(SM_MALLOC, options);
                if (kv_file_read(file, body, body_size) != body_size) {
                    sm_ffree(body);
                    return mm_report(SM_FILEIO, options);
                }
            }
            int failed = 0;
            if (header.type == ZEL_REC_PROCEDURE) {
                char* text = nullptr;
                if (header.count != 0) {
                    // The body's last byte stands for the terminator.
                    text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(body_size)));
                    if (text != nullptr) {
                        std::memcpy(text, body, static_cast<size_t>(body_size) - 1);
                        text[body_size - 1] = '\0';
                    }
                }
                ZelProcedure* procedure = (header.count == 0 || text != nullptr) ? zel_procedure_new(text, header.subtype) : nullptr;
                if (procedure == nullptr) {
                    sm_ffree(text);
                    failed = mm_report(SM_MALLOC, options);
                } else {
                    builder.add(procedure);
                }
            } else {
                failed = compiled_statements(body, static_cast<size_t>(body_size), header.count, builder, pending, options);
            }
            sm_ffree(body);
            if (failed != 0) return failed;
        }
        if (kv_file_seek(file, header.position + header.length, 0) < 0) return mm_report(SM_FILEIO, options);
    }
    if (kv_file_error(file) != 0 || kv_file_eof(file) != 0) return mm_report(SM_FILEIO, options);
    return 0;
}

// Reads a module's procedures one load level down: read fills the builder and
// collects the includes it meets, which are loaded next. On success the
// procedures go to *procedures; on a failure they are freed.
template <typename Read>
int load_level(const LoadOptions& options, ZelProcedure** procedures, Read read) {
    ++manager.load_depth;
    ProcedureBuilder builder;
    PendingInclude* pending = nullptr;
    int failed = read(builder, &pending);
    if (failed == 0) {
        failed = includes_process(pending, options);
    } else {
        includes_free(pending);
    }
    --manager.load_depth;
    if (failed != 0) {
        zel_procedures_free(builder.head);
        return failed;
    }
    *procedures = builder.head;
    return 0;
}

int read_compiled(KvFile* file, const LoadOptions& options, ZelProcedure** procedures, int* debug_kind) {
    *procedures = nullptr;
    *debug_kind = ZEL_DEBUG_KIND_NORMAL;
    return load_level(options, procedures, [&](ProcedureBuilder& builder, PendingInclude** pending) {
        return compiled_records(file, builder, debug_kind, pending, options);
    });
}

// ---- Source text ----------------------------------------------------------------------

int compile_text(const ZelLineReader& reader, const LoadOptions& options, ZelProcedure** procedures) {
    *procedures = nullptr;
    ++manager.load_depth;
    ZelProcedure* list = nullptr;
    int line = 0;
    char error_text[ZEL_COMPILE_ERROR_TEXT];
    int failed = zel_compile(&list, &line, reader, error_text);
    if (failed < 0) {
        failed = mm_report(SM_FILEIO, options);
    } else if (failed > 0) {
        if ((options.flags & ZEL_LOAD_QUIET) == 0) {
            zel_show_error(zel_msg_format(SM_STATEMENT_ERROR, kCompileErrorFormat,
                                          {sm_msg_get(failed), line, manager.call_name, error_text})
                               .c_str());
        }
        failed = SM_NOCOMPILE;
    } else {
        PendingInclude* pending = nullptr;
        for (ZelProcedure* p = list; p != nullptr && failed == 0; p = p->next) {
            for (ZelStatement* s = p->statements; s != nullptr && failed == 0; s = s->next) {
                if (s->type == ZS_INCLUDE) failed = include_register(&pending, p, s, options);
            }
        }
        if (failed == 0) {
            failed = includes_process(pending, options);
        } else {
            includes_free(pending);
        }
    }
    --manager.load_depth;
    if (failed != 0) {
        zel_procedures_free(list);
        return failed;
    }
    *procedures = list;
    return 0;
}

// A line reader over a text stream: one whole line per call, of any length.
struct StreamLines {
    FILE* stream = nullptr;
    long left = 0;      // bytes of the file not read yet: its length when opened
    std::string line;
    bool held = false;  // the line was too long for the last request
};

int stream_line_read(void* context, char* buffer, int room) {
    auto* lines = static_cast<StreamLines*>(context);
    if (!lines->held) {
        lines->line.clear();
        int c = 0;
        while (lines->left > 0 && (c = std::getc(lines->stream)) != EOF) {
            --lines->left;
            lines->line.push_back(static_cast<char>(c));
            if (c == '\n') break;
            if (lines->line.size() > static_cast<size_t>(INT_MAX / 4)) return -2;
        }
        if (std::ferror(lines->stream)) return -2;
        if (lines->line.empty()) return -1;
        lines->held = true;
    }
    const int length = static_cast<int>(lines->line.size());
    if (length > room) return length;
    std::memcpy(buffer, lines->line.data(), lines->line.size());
    lines->held = false;
    return length;
}

// ---- Compact compiled form --------------------------------------------------------------

// The attribute records of an object's Zel text, from its first source record.
struct AttributeList {
    const uint8_t* records;
    size_t size;

    // The record at offset: its length and code. 1 for a record, 0 at the end
    // of the list, -1 when the record does not lie within the list.
    int at(size_t offset, size_t* length, int* code) const {
        if (offset >= size) return -1;
        *length = records[offset];
        if (*length == 0) return 0;
        if (*length < 2 || *length > size - offset) return -1;
        *code = records[offset + 1];
        return 1;
    }
};

// The source lines of the list (the records of code 40 from its start), read
// forward only.
struct SourceLines {
    const AttributeList* list;
    int line = 1;          // the line at offset
    size_t offset = 0;

    // The text of the line whose record is at offset, without its zero byte.
    // False when there is no source line there.
    bool text(size_t at, const uint8_t** data, size_t* length) const {
        size_t record_length = 0;
        int code = 0;
        if (list->at(at, &record_length, &code) != 1 || code != ZEL_ATTR_SOURCE) return false;
        *data = list->records + at + 2;
        *length = strnlen(reinterpret_cast<const char*>(*data), record_length - 2);
        return true;
    }
    // The offset of the line after the one at offset.
    size_t next(size_t at) const { return at + list->records[at]; }

    // Moves to line n; false when n lies before the current line or beyond
    // the source.
    bool seek(int n) {
        if (n < line) return false;
        const uint8_t* data = nullptr;
        size_t length = 0;
        while (line < n) {
            if (!text(offset, &data, &length)) return false;
            offset = next(offset);
            ++line;
        }
        return text(offset, &data, &length);
    }

    // Copies length characters from offset skip on, starting at line n and
    // running into the following lines, each less a trailing continuation
    // backslash. False when the source ends first or the reference goes back.
    bool copy(int n, size_t skip, size_t length, char* out) {
        if (!seek(n)) return false;
        size_t at = offset;
        size_t copied = 0;
        while (copied < length) {
            const uint8_t* data = nullptr;
            size_t line_length = 0;
            if (!text(at, &data, &line_length)) return false;
            if (line_length > 0 && data[line_length - 1] == '\\') --line_length;
            if (skip >= line_length) {
                skip -= line_length;
            } else {
                const size_t take = std::min(line_length - skip, length - copied);
                std::memcpy(out + copied, data + skip, take);
                copied += take;
                skip = 0;
            }
            at = next(at);
        }
        out[length] = '\0';
        return true;
    }

    // The result kind chosen by the first non-blank character of line n (a
    // line of only a backslash passes the choice on); -1 for another
    // character or no line.
    int result_kind(int n) {
        if (!seek(n)) return -1;
        for (size_t at = offset;; at = next(at)) {
            const uint8_t* data = nullptr;
            size_t length = 0;
            if (!text(at, &data, &length)) return -1;
            size_t i = 0;
            while (i < length && zel_is_white(static_cast<char>(data[i]))) ++i;
            size_t end = length;
            while (end > i && zel_is_white(static_cast<char>(data[end - 1]))) --end;
            if (end - i == 1 && data[i] == '\\') continue;
            switch (i < end ? data[i] : 0) {
                case 'D': case 'd': return ZEL_RESULT_DOUBLE;
                case 'S': case 's': return ZEL_RESULT_STRING;
                case 'P': case 'p': return ZEL_RESULT_INT;
                default: return -1;
            }
        }
    }
};

// Reads the compiled form that starts at offset.
int compact_form_read(const AttributeList& list, size_t offset, ProcedureBuilder& builder, PendingInclude** pending,
                      const LoadOptions& options) {
    SourceLines source{&list};
    std::string text;
    for (;;) {
        size_t length = 0;
        int code = 0;
        const int found = list.at(offset, &length, &code);
        if (found < 0) return mm_report(SM_FILEIO, options);
        if (found == 0 || (code != ZEL_ATTR_PROCEDURE && code != ZEL_ATTR_STATEMENTS)) return 0;
        const uint8_t* data = list.records + offset + 2;
        const size_t size = length - 2;
        size_t position = 0;
        if (code == ZEL_ATTR_PROCEDURE) {
            char* header = nullptr;
            int kind = ZEL_RESULT_INT;
            if (size > 0) {
                const int line = zel_compact_read(data, size, &position);
                const int header_length = line < 0 ? -1 : zel_compact_read(data, size, &position);
                const int header_offset = header_length < 0 ? -1 : zel_compact_read(data, size, &position);
                if (header_offset < 0) return mm_report(SM_FILEIO, options);
                kind = source.result_kind(line);
                if (kind < 0) return mm_report(SM_FILEIO, options);
                header = static_cast<char*>(sm_fmalloc(static_cast<size_t>(header_length) + 1));
                if (header == nullptr) return mm_report(SM_MALLOC, options);
                if (!source.copy(line, static_cast<size_t>(header_offset), static_cast<size_t>(header_length), header)) {
                    sm_ffree(header);
                    return mm_report(SM_FILEIO, options);
                }
            }
            ZelProcedure* procedure = zel_procedure_new(header, kind);
            if (procedure == nullptr) {
                sm_ffree(header);
                return mm_report(SM_MALLOC, options);
            }
            builder.add(procedure);
        } else {
            if (builder.last == nullptr) return mm_report(SM_FILEIO, options);
            while (position < size) {
                int numbers[6];
                for (int& n : numbers) {
                    n = zel_compact_read(data, size, &position);
                    if (n < 0) return mm_report(SM_FILEIO, options);
                }
                const int type = numbers[0];
                const int line = numbers[1];
                const int text_length = numbers[4];
                if (!statement_numbers_valid(type, numbers[2], text_length)) return mm_report(SM_FILEIO, options);
                text.assign(static_cast<size_t>(text_length) + 1, '\0');
                if (!source.copy(line, static_cast<size_t>(numbers[5]), static_cast<size_t>(text_length), text.data())) {
                    return mm_report(SM_FILEIO, options);
                }
                ZelStatement* statement = zel_statement_new(type, line, text.data(), static_cast<size_t>(text_length));
                if (statement == nullptr) return mm_report(SM_MALLOC, options);
                statement->last_colon = static_cast<uint16_t>(numbers[2]);
                statement->colons = static_cast<uint16_t>(numbers[3]);
                builder.add(statement);
                if (const int failed = statement_read(builder.last, statement, pending, options); failed != 0) return failed;
            }
        }
        offset += length;
    }
}

// A line reader over the source records of an attribute list.
struct SourceRecordLines {
    const AttributeList* list;
    size_t offset = 0;
    bool done = false;
};

int source_record_read(void* context, char* buffer, int room) {
    auto* lines = static_cast<SourceRecordLines*>(context);
    if (lines->done) return -1;
    size_t length = 0;
    int code = 0;
    const int found = lines->list->at(lines->offset, &length, &code);
    if (found < 0) return -2;
    if (found == 0 || code != ZEL_ATTR_SOURCE) {
        lines->done = true;
        return -1;
    }
    const char* text = reinterpret_cast<const char*>(lines->list->records + lines->offset + 2);
    const int text_length = static_cast<int>(strnlen(text, length - 2));
    if (text_length > room) return text_length;
    std::memcpy(buffer, text, static_cast<size_t>(text_length));
    lines->offset += length;
    return text_length;
}

int read_embedded(const uint8_t* records, size_t size, const LoadOptions& options, ZelProcedure** procedures) {
    *procedures = nullptr;
    const AttributeList list{records, records != nullptr ? size : 0};
    // The compiled form is the first record of code 53 from the first source
    // record on.
    size_t form = 0;
    bool has_form = false;
    for (size_t offset = 0;;) {
        size_t length = 0;
        int code = 0;
        const int found = list.at(offset, &length, &code);
        if (found < 0) return mm_report(SM_FILEIO, options);
        if (found == 0) break;
        if (code == ZEL_ATTR_PROCEDURE) {
            form = offset;
            has_form = true;
            break;
        }
        offset += length;
    }
    if (!has_form) {
        SourceRecordLines lines{&list};
        return compile_text(ZelLineReader{source_record_read, &lines}, options, procedures);
    }
    return load_level(options, procedures, [&](ProcedureBuilder& builder, PendingInclude** pending) {
        return compact_form_read(list, form, builder, pending, options);
    });
}

// ---- Loading -----------------------------------------------------------------------------

// Loads the module named by the call name: a compiled module, else a source
// file along the search path.
int mm_load(const LoadOptions& options, ZelProcedure** procedures, int* debug_kind) {
    *procedures = nullptr;
    *debug_kind = ZEL_DEBUG_KIND_NORMAL;
    if (manager.call_name[0] == '\0') return mm_report(SM_NOFILE, options);
    if (KvFile* file = kv_object_open(manager.call_name, OBJ_ZEL, 0); file != nullptr) {
        const int failed = read_compiled(file, options, procedures, debug_kind);
        kv_file_close(file, 0);
        return failed;
    }
    if (const char* path = sm_fi_path(manager.call_name); path != nullptr) {
        // A source file is a plain file, read no further than its length.
        if (FILE* stream = sys_fopen_regular(path, SYS_FOPEN_R); stream != nullptr) {
            StreamLines lines;
            lines.stream = stream;
            lines.left = os_stream_length(stream);
            const int failed = compile_text(ZelLineReader{stream_line_read, &lines}, options, procedures);
            sys_fclose(stream);
            return failed;
        }
    }
    return mm_report(SM_NOFILE, options);
}

// Makes procedures the set-up's current list: a module loaded for the call.
void setup_loaded(ZelProcedure* procedures) {
    ZelCallSetup& setup = manager.setup;
    setup = ZelCallSetup{};
    setup.kind = ZEL_FRAME_LOADED;
    setup.procedures = procedures;
    setup.procedure = procedures;
    setup.statement = procedures != nullptr ? procedures->statements : nullptr;
    setup.context_name = manager.call_name;
}

void list_push(ZelModule** list, ZelModule* module) {
    ++zel_modules_generation;
    module->next = *list;
    *list = module;
}

bool module_list_unlink(ZelModule** list, ZelModule* module) {
    for (ZelModule** link = list; *link != nullptr; link = &(*link)->next) {
        if (*link == module) {
            ++zel_modules_generation;
            *link = module->next;
            module->next = nullptr;
            return true;
        }
    }
    return false;
}

ZelModule* attached_entry_of(const ZelModuleScope* scope) {
    for (ZelModule* m = manager.attached; m != nullptr; m = m->next) {
        if (m->body.scope == scope) return m;
    }
    return nullptr;
}

// Formats one conversion of a checked format into out.
template <typename T>
void append_formatted(std::string& out, const std::string& conversion, T value) {
    const int needed = std::snprintf(nullptr, 0, conversion.c_str(), value);
    if (needed <= 0) return;
    std::string piece(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), conversion.c_str(), value);
    piece.resize(static_cast<size_t>(needed));
    out += piece;
}

// Formats args by format when its conversions are exactly theirs; false when
// they are not.
bool format_checked(const char* format, std::initializer_list<ZelFormatArg> args, std::string& out) {
    auto arg = args.begin();
    for (const char* c = format; *c != '\0';) {
        if (*c != '%') {
            out.push_back(*c++);
            continue;
        }
        const char* start = c++;
        if (*c == '%') {
            out.push_back('%');
            ++c;
            continue;
        }
        if (*c == 'N') {
            out += "%N";
            ++c;
            continue;
        }
        while (*c == '-' || *c == '+' || *c == ' ' || *c == '0') ++c;
        for (int digits = 0; *c >= '0' && *c <= '9'; ++c) {
            if (++digits > 3) return false;
        }
        if (*c == '.') {
            ++c;
            for (int digits = 0; *c >= '0' && *c <= '9'; ++c) {
                if (++digits > 3) return false;
            }
        }
        const char conversion = *c;
        if ((conversion != 's' && conversion != 'd') || arg == args.end()) return false;
        if ((conversion == 'd') != arg->is_number) return false;
        ++c;
        std::string one(start, static_cast<size_t>(c - start));
        if (conversion == 'd') {
            one.insert(one.size() - 1, 1, 'l');
            append_formatted(out, one, arg->number);
        } else {
            append_formatted(out, one, arg->text);
        }
        ++arg;
    }
    return arg == args.end();
}

}  // namespace

// ---- Interfaces ------------------------------------------------------------------------

ZelModuleManager& zel_mm() { return manager; }

int zel_compact_read(const uint8_t* data, size_t size, size_t* position) {
    const size_t at = *position;
    if (data == nullptr || at >= size) return -1;
    const unsigned first = data[at];
    if (first < 128) {
        *position = at + 1;
        return static_cast<int>(first);
    }
    if (size - at < 2) return -1;
    *position = at + 2;
    return static_cast<int>((first & 0x7f) * 256 + data[at + 1]);
}

size_t zel_compact_write(uint8_t* out, int value) {
    if (value < 0 || value > ZEL_COMPACT_MAX) return 0;
    if (value < 128) {
        out[0] = static_cast<uint8_t>(value);
        return 1;
    }
    out[0] = static_cast<uint8_t>(0x80 | (value >> 8));
    out[1] = static_cast<uint8_t>(value & 0xff);
    return 2;
}

std::string zel_msg_format(int msgno, const char* fallback, std::initializer_list<ZelFormatArg> args) {
    std::string out;
    const char* text = msgno != 0 ? sm_msgfind(msgno) : nullptr;
    if (text != nullptr && format_checked(text, args, out)) return out;
    out.clear();
    if (!format_checked(fallback, args, out)) out = fallback;
    return out;
}

const char* zel_name_parse(const char* call_text) { return name_parse(call_text, LoadOptions{}); }

int zel_module_find(const char* call_text, int load_flags, int plain_report) {
    const LoadOptions options{load_flags, plain_report};
    const char* rest = name_parse(call_text, options);
    if (rest == nullptr) return SM_NONAME;
    manager.rest = rest;
    ZelCallSetup& setup = manager.setup;
    const char* name = manager.call_name;

    if (ZelFrame* frame = zel_current_frame; frame != nullptr && (frame->kind & ZEL_FRAME_OUTSIDE) == 0) {
        if (ZelProcedure* p = zel_procedure_find(frame->procedures, name); p != nullptr) {
            setup = ZelCallSetup{ZEL_FRAME_CALLER, frame->procedures, p, p->statements, nullptr, frame->module, nullptr, frame->context_name};
            return 0;
        }
    }
    if (const ScreenRecord* screen = scr_current(); screen != nullptr && screen->zel_module != nullptr) {
        ZelModuleScope* scope = screen->zel_module;
        if (ZelProcedure* p = zel_procedure_find(scope->procedures, name); p != nullptr) {
            setup = ZelCallSetup{ZEL_FRAME_SCREEN, scope->procedures, p, p->statements, scope, nullptr, attached_entry_of(scope), p->header};
            return 0;
        }
    }
    for (ZelModule* m = manager.publics; m != nullptr; m = m->next) {
        ZelModuleScope* scope = m->body.scope;
        if (ZelProcedure* p = zel_procedure_find(scope->procedures, name); p != nullptr) {
            setup = ZelCallSetup{ZEL_FRAME_PUBLIC, scope->procedures, p, p->statements, scope, m, nullptr, p->header};
            return 0;
        }
    }
    if (ZelModule* m = zel_module_by_name(manager.loaded, name); m != nullptr) {
        ZelProcedure* first = m->body.procedures;
        setup = ZelCallSetup{ZEL_FRAME_HELD, first, first, first != nullptr ? first->statements : nullptr, nullptr, m, nullptr, m->name};
        return 0;
    }
    return zel_module_load(load_flags, plain_report, nullptr);
}

namespace {

// The first procedure list the module search reads: the calling frame's,
// unless an installed function runs outside Zel.
const ZelProcedure* caller_procedures() {
    const ZelFrame* frame = zel_current_frame;
    return frame != nullptr && (frame->kind & ZEL_FRAME_OUTSIDE) == 0 ? frame->procedures : nullptr;
}

const ZelModuleScope* screen_scope_of(const ScreenRecord* screen) {
    return screen != nullptr ? screen->zel_module : nullptr;
}

// Whether what the site noted is what the search would find now.
bool call_site_holds(const ZelCallSite& site) {
    if (site.modules != zel_modules_generation || site.caller != caller_procedures()) return false;
    if (site.kind == ZEL_FRAME_CALLER) return true;
    const ScreenRecord* screen = scr_current();
    return site.screen == screen && site.screen_scope == screen_scope_of(screen);
}

}  // namespace

int zel_module_find_at(ZelCallSite* site, const char* name, int load_flags) {
    if (site == nullptr) return zel_module_find(name, load_flags, 0);
    if (call_site_holds(*site)) {
        // As the search leaves it: the name parsed whole, nothing after it.
        call_name_set(name, site->name_length);
        manager.rest = name + site->name_length;
        ZelCallSetup& setup = manager.setup;
        ZelProcedure* p = site->procedure;
        setup = ZelCallSetup{site->kind, site->procedures, p, p != nullptr ? p->statements : nullptr,
                             site->scope, site->module, site->attached, site->context_name};
        if (site->kind == ZEL_FRAME_CALLER) {
            setup.module = zel_current_frame->module;
            setup.context_name = zel_current_frame->context_name;
        }
        return 0;
    }
    site->modules = 0;
    const uint64_t generation = zel_modules_generation;
    if (const int error = zel_module_find(name, load_flags, 0); error != 0) return error;
    const ZelCallSetup& setup = manager.setup;
    const bool kept = setup.kind == ZEL_FRAME_CALLER || setup.kind == ZEL_FRAME_SCREEN || setup.kind == ZEL_FRAME_PUBLIC ||
                      setup.kind == ZEL_FRAME_HELD;
    if (!kept || generation != zel_modules_generation || *manager.rest != '\0' || std::strcmp(manager.call_name, name) != 0) {
        return 0;
    }
    const ScreenRecord* screen = scr_current();
    *site = ZelCallSite{site->installed, generation, caller_procedures(), screen, screen_scope_of(screen), setup.kind,
                        setup.procedures, setup.procedure, setup.scope, setup.module, setup.attached, setup.context_name,
                        std::strlen(name)};
    return 0;
}

int zel_module_load(int load_flags, int plain_report, int* debug_kind) {
    ZelProcedure* procedures = nullptr;
    int kind = ZEL_DEBUG_KIND_NORMAL;
    const int failed = mm_load(LoadOptions{load_flags, plain_report}, &procedures, &kind);
    if (failed != 0) return failed;
    setup_loaded(procedures);
    if (debug_kind != nullptr) *debug_kind = kind;
    return 0;
}

int zel_module_read_compiled(KvFile* file, int* debug_kind) {
    ZelProcedure* procedures = nullptr;
    int kind = ZEL_DEBUG_KIND_NORMAL;
    const int failed = read_compiled(file, LoadOptions{}, &procedures, &kind);
    if (failed != 0) return failed;
    setup_loaded(procedures);
    if (debug_kind != nullptr) *debug_kind = kind;
    return 0;
}

int zel_module_read_embedded(const uint8_t* records, size_t size) {
    ZelProcedure* procedures = nullptr;
    const int failed = read_embedded(records, size, LoadOptions{}, &procedures);
    if (failed != 0) return failed;
    setup_loaded(procedures);
    return 0;
}

int zel_module_compile_text(const ZelLineReader& reader) {
    ZelProcedure* procedures = nullptr;
    const int failed = compile_text(reader, LoadOptions{}, &procedures);
    if (failed != 0) return failed;
    setup_loaded(procedures);
    return 0;
}

void zel_proclist_free() {
    zel_procedures_free(manager.setup.procedures);
    manager.setup.procedures = nullptr;
    manager.setup.procedure = nullptr;
    manager.setup.statement = nullptr;
}

ZelModule* zel_module_by_name(ZelModule* list, const char* name) {
    for (ZelModule* m = list; m != nullptr; m = m->next) {
        if (std::strcmp(m->name, name) == 0) return m;
    }
    return nullptr;
}

ZelModule* zel_module_attach(ZelProcedure* procedures) {
    ZelModuleScope* scope = zel_scope_new(procedures);
    ZelModule* module = zel_module_new("", ZEL_DEBUG_KIND_NORMAL);
    if (scope == nullptr || module == nullptr) {
        sm_ffree(scope);
        sm_ffree(module);
        return nullptr;
    }
    module->body.scope = scope;
    module->use_count = ZEL_MODULE_HELD;
    list_push(&manager.attached, module);
    return module;
}

void zel_module_release(ZelModule* module) {
    if (module == nullptr) return;
    module->use_count = static_cast<uint16_t>(module->use_count & ~ZEL_MODULE_HELD);
    if (module->use_count == 0) zel_module_discard(module);
}

void zel_module_discard(ZelModule* module) {
    if (module == nullptr) return;
    // The list that holds the entry tells what its body is; a frame's kind
    // does not, since a call found in its caller's module carries the
    // caller's entry over.
    if (module_list_unlink(&manager.loaded, module)) {
        zel_procedures_free(module->body.procedures);
    } else if (module_list_unlink(&manager.publics, module) || module_list_unlink(&manager.attached, module)) {
        zel_scope_free(module->body.scope);
    } else {
        return;
    }
    sm_ffree(module);
}

extern "C" int sm_zelload(const char* names) {
    const LoadOptions options{};
    const char* cursor = names;
    for (bool first = true;; first = false) {
        if (!first) {
            cursor = zel_skip_white(cursor);
            if (*cursor == '\0') break;
        }
        const char* rest = name_parse(cursor, options);
        if (rest == nullptr) return ZEL_E_EMPTY;
        cursor = rest;
        if (ZelModule* held = zel_module_by_name(manager.loaded, manager.call_name); held != nullptr) {
            held->use_count |= ZEL_MODULE_HELD;
            continue;
        }
        ZelProcedure* procedures = nullptr;
        int kind = ZEL_DEBUG_KIND_NORMAL;
        if (const int failed = mm_load(options, &procedures, &kind); failed != 0) return failed;
        ZelModule* module = zel_module_new(manager.call_name, kind);
        if (module == nullptr) {
            zel_procedures_free(procedures);
            return mm_report(SM_MALLOC, options);
        }
        module->body.procedures = procedures;
        module->use_count = ZEL_MODULE_HELD;
        list_push(&manager.loaded, module);
    }
    return 0;
}

int zel_modules_public(const char* names) {
    const LoadOptions options{};
    const char* cursor = names;
    int result = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            cursor = zel_skip_white(cursor);
            if (*cursor == '\0') break;
        }
        const char* rest = name_parse(cursor, options);
        if (rest == nullptr) return -1;
        cursor = rest;
        if (ZelModule* held = zel_module_by_name(manager.publics, manager.call_name); held != nullptr) {
            held->use_count |= ZEL_MODULE_HELD;
            continue;
        }
        ZelProcedure* procedures = nullptr;
        int kind = ZEL_DEBUG_KIND_NORMAL;
        if (mm_load(options, &procedures, &kind) != 0) {
            result = -1;
            continue;
        }
        ZelModuleScope* scope = zel_scope_new(procedures);
        ZelModule* module = zel_module_new(manager.call_name, kind);
        if (scope == nullptr || module == nullptr) {
            sm_ffree(scope);
            sm_ffree(module);
            zel_procedures_free(procedures);
            mm_report(SM_MALLOC, options);
            result = -1;
            continue;
        }
        module->body.scope = scope;
        module->use_count = ZEL_MODULE_HELD;
        list_push(&manager.publics, module);

        // The module's unnamed procedure runs once, with the scope's variable
        // table as its module table.
        if (procedures == nullptr || procedures->header != nullptr) continue;
        const ZelCallSetup saved = manager.setup;
        manager.setup = ZelCallSetup{ZEL_FRAME_PUBLIC_OPEN, procedures, procedures, procedures->statements, scope, module, nullptr, module->name};
        if (zel_frame_push() != 0) {
            manager.setup = saved;
            mm_report(SM_MALLOC, options);
            result = -1;
            continue;
        }
        zel_current_frame->module_bitmap = scope->variable_bitmap;
        zel_current_frame->module_variables = &scope->variables;
        zel_proc_run(nullptr);
        zel_frame_pop();
        manager.setup = saved;
    }
    return result;
}

// Makes the named modules public (the exported form of zel_modules_public).
extern "C" int sm_zelpublic(const char* names) { return zel_modules_public(names); }

extern "C" int sm_zelunload(const char* names) {
    const LoadOptions options{};
    const char* cursor = names;
    for (bool first = true;; first = false) {
        if (!first) {
            cursor = zel_skip_white(cursor);
            if (*cursor == '\0') break;
        }
        const char* rest = name_parse(cursor, options);
        if (rest == nullptr) return ZEL_E_EMPTY;
        cursor = rest;
        ZelModule* module = zel_module_by_name(manager.loaded, manager.call_name);
        if (module == nullptr) module = zel_module_by_name(manager.publics, manager.call_name);
        if (module == nullptr) return 0;
        zel_module_release(module);
    }
    return 0;
}
