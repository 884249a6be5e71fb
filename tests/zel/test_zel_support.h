// Helpers of the Zel tests: compiling from a string, a printable form of a
// procedure list for comparisons, a writer of compiled modules and of the
// compact compiled form built on the test object writer (independent of the
// runtime's readers), and a clean module manager for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "screens/appoptions.h"
#include "support/objwriter.h"
#include "zel/zelcompile.h"
#include "zel/zelmodule.h"
#include "zel/zelrec.h"

namespace zel_test {

using ost_test::BeBytes;
using ost_test::ObjWriter;

// A line reader over a text: lines end at '\n' (kept, as a file's are). With
// a room smaller than the line it answers the length and keeps the line.
struct StringLines {
    std::string text;
    size_t at = 0;
    int calls = 0;
    int fail_at_call = 0;   // answer -7 at this call (1-based); 0 never

    static int read(void* context, char* buffer, int room) {
        auto* s = static_cast<StringLines*>(context);
        ++s->calls;
        if (s->fail_at_call != 0 && s->calls == s->fail_at_call) return -7;
        if (s->at >= s->text.size()) return -1;
        size_t end = s->text.find('\n', s->at);
        end = end == std::string::npos ? s->text.size() : end + 1;
        const int length = static_cast<int>(end - s->at);
        if (length > room) return length;
        std::memcpy(buffer, s->text.data() + s->at, end - s->at);
        s->at = end;
        return length;
    }
    ZelLineReader reader() { return ZelLineReader{read, this}; }
};

struct Compiled {
    int result = 0;
    int line = 0;
    std::string error_text;
    ZelProcedure* procedures = nullptr;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() { zel_procedures_free(procedures); }
};

inline void compile(const std::string& source, Compiled* out) {
    StringLines lines{source};
    char error_text[ZEL_COMPILE_ERROR_TEXT];
    std::memset(error_text, 'x', sizeof error_text);
    out->result = zel_compile(&out->procedures, &out->line, lines.reader(), error_text);
    out->error_text = error_text;
}

// One line per procedure and statement:
//   proc <header or -> flags=<hex> [from <source module>]
//     <type> @<line> c<colons>/<last colon> '<text>'
inline std::string describe(const ZelProcedure* procedures) {
    std::string out;
    char line[128];
    for (const ZelProcedure* p = procedures; p != nullptr; p = p->next) {
        std::snprintf(line, sizeof line, " flags=%x", static_cast<unsigned>(p->flags));
        out += "proc ";
        out += p->header != nullptr ? p->header : "-";
        out += line;
        if (p->source_module != nullptr) out += std::string(" from ") + p->source_module;
        out += "\n";
        for (const ZelStatement* s = p->statements; s != nullptr; s = s->next) {
            std::snprintf(line, sizeof line, "  %d @%u c%u/%u '", s->type, static_cast<unsigned>(s->line),
                          static_cast<unsigned>(s->colons), static_cast<unsigned>(s->last_colon));
            out += line;
            out += s->text;
            out += "'\n";
        }
    }
    return out;
}

// ---- Compiled modules -----------------------------------------------------------

constexpr unsigned kZelVersion = 0x0500;
constexpr unsigned kZelKind = 11;

// A compact number as stored.
inline BeBytes& compact(BeBytes& b, unsigned value) {
    if (value < 128) return b.u8(value);
    return b.u8(0x80 | (value >> 8)).u8(value & 0xff);
}

// One statement of a type-20 record.
struct StoredStatement {
    unsigned type, line, last_colon, colons;
    std::string text;
};

inline BeBytes statement_bytes(const std::vector<StoredStatement>& statements) {
    BeBytes body;
    for (const StoredStatement& s : statements) {
        compact(body, s.type);
        compact(body, s.line);
        compact(body, s.last_colon);
        compact(body, s.colons);
        compact(body, static_cast<unsigned>(s.text.size()));
        body.text0(s.text);
    }
    return body;
}

// A procedure record: the header with one byte that stands for its terminator.
inline ObjWriter& procedure_record(ObjWriter& w, const char* header, unsigned result_kind) {
    if (header == nullptr) return w.record(10, result_kind, 0);
    return w.record(10, result_kind, 1, BeBytes().text0(header));
}

// The records of a procedure list, statements split into records of at most
// per_record statements.
inline ObjWriter& module_records(ObjWriter& w, const ZelProcedure* procedures, size_t per_record = 3) {
    for (const ZelProcedure* p = procedures; p != nullptr; p = p->next) {
        procedure_record(w, p->header, static_cast<unsigned>(p->flags & 0xff));
        std::vector<StoredStatement> batch;
        for (const ZelStatement* s = p->statements; s != nullptr; s = s->next) {
            batch.push_back({static_cast<unsigned>(s->type), s->line, s->last_colon, s->colons, s->text});
            if (batch.size() == per_record || s->next == nullptr) {
                w.record(20, 0, static_cast<unsigned>(batch.size()), statement_bytes(batch));
                batch.clear();
            }
        }
    }
    return w;
}

inline ObjWriter compiled_module(const ZelProcedure* procedures) {
    ObjWriter w;
    w.header(kZelVersion, kZelKind);
    module_records(w, procedures);
    w.end();
    return w;
}

// ---- Compact compiled form ------------------------------------------------------

// An attribute list: records {length, code, data}, ended by a zero byte.
struct AttrList {
    std::vector<uint8_t> bytes;

    AttrList& source(const std::string& line) {
        bytes.push_back(static_cast<uint8_t>(line.size() + 3));
        bytes.push_back(40);
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back(0);
        return *this;
    }
    AttrList& record(unsigned code, const std::vector<uint8_t>& data) {
        bytes.push_back(static_cast<uint8_t>(data.size() + 2));
        bytes.push_back(static_cast<uint8_t>(code));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    // '5': a named procedure whose header is length characters from offset
    // of line n; the unnamed one without numbers.
    AttrList& procedure(unsigned n, unsigned length, unsigned offset) {
        BeBytes b;
        compact(b, n);
        compact(b, length);
        compact(b, offset);
        return record(53, b.data());
    }
    AttrList& unnamed() { return record(53, {}); }
    // '6': statements {type, line, last colon, colons, text length, offset}.
    AttrList& statements(const std::vector<std::vector<unsigned>>& list) {
        BeBytes b;
        for (const auto& s : list) {
            for (unsigned n : s) compact(b, n);
        }
        return record(54, b.data());
    }
    AttrList& end() {
        bytes.push_back(0);
        return *this;
    }
};

// An object's Zel text: its source lines as attribute records.
inline AttrList zel_text(std::initializer_list<const char*> lines) {
    AttrList list;
    for (const char* line : lines) list.source(line);
    return list.end();
}

// ---- A clean module manager ---------------------------------------------------------

inline void manager_reset() {
    while (zel_current_frame != nullptr) zel_frame_pop();
    ZelModuleManager& m = zel_mm();
    while (m.loaded != nullptr) zel_module_discard(m.loaded);
    while (m.publics != nullptr) zel_module_discard(m.publics);
    while (m.attached != nullptr) zel_module_discard(m.attached);
    m.setup = ZelCallSetup{};
    m.load_depth = 0;
    m.includes_active = 0;
    m.installed_call = 0;
    m.call_name[0] = '\0';
    app_options_set(APP_OPTION_WORD_1, APP_OPT1_ZEL_NO_DBMS_SEMICOLONS, false);
}

class ZelTest : public ::testing::Test {
protected:
    void SetUp() override { manager_reset(); }
    void TearDown() override { manager_reset(); }
};

}  // namespace zel_test
