// Bind variables; see bind.h.
#include "dbi/bind.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbi/binbuf.h"
#include "dbi/blob.h"
#include "dbi/colonval.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/exchange.h"
#include "dbi/itemread.h"
#include "dbi/smcodes.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "props/objhdr.h"
#include "screens/amtfield.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"

namespace {

// Finds the bind references in a statement, keeps them as a list on the current cursor, and gives
// them values from a USING list. dbi_bind_scan must run first: it rewrites the text in place and
// builds the list in text order. dbi_using_bind then drops old values, and using_assign reads each
// entry with part_read and converts it with part_bind and value_set. Once the entries match the
// variables, dbi_bind_all passes them to the engine in order. Support calls take their operand
// from the engine record's arg field, which is cleared after each call. This flag makes empty
// numeric items bind as 0.
bool g_convert_empty = false;


bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
// The dot and the dollar sign keep a qualified name in one piece; a bracket ends it.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.';
}
const char* bind_skip_blanks(const char* p) {
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
    return p;
}

// Only the word is folded to upper case, so the keyword must be passed in capitals.
bool word_equal_nocase(std::string_view word, const char* keyword) {
    size_t n = std::strlen(keyword);
    if (word.size() != n) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(word[k])) != keyword[k]) return false;
    return true;
}

// ---- Scanning ------------------------------------------------------------------------

BindVariable* bind_new(int offset, std::string_view source, std::string_view name) {
    auto* bind = static_cast<BindVariable*>(sm_fmalloc(sizeof(BindVariable)));
    if (bind == nullptr) return nullptr;
    // The record is raw memory, not constructed. Clearing it gives a null next, no owned value and
    // bound 0, which the list functions and using_assign rely on.
    std::memset(bind, 0, sizeof(BindVariable));
    bind->source = static_cast<char*>(sm_fmalloc(source.size() + 1));
    if (bind->source == nullptr) {
        sm_ffree(bind);
        return nullptr;
    }
    std::memcpy(bind->source, source.data(), source.size());
    bind->source[source.size()] = '\0';
    // The name is cut to fit its fixed array, while source keeps the full spelling for matching
    // named USING entries.
    size_t kept = name.size() < sizeof bind->name - 1 ? name.size() : sizeof bind->name - 1;
    std::memcpy(bind->name, name.data(), kept);
    bind->name[kept] = '\0';
    bind->offset = offset;
    bind->kind = DBI_BIND_TEXT;
    return bind;
}

// The length of the host-variable name at p (as txt_parse_name_or_number
// reads it); 0 when none is there.
size_t name_at(const char* p) {
    // A name may open with # or @, although is_name_char accepts neither.
    if (!is_name_char(*p) && *p != '#' && *p != '@') return 0;
    const char* q = p;
    char buffer[TXT_DESIGNATION_MAX + 1];
    if (txt_parse_name_or_number(&q, buffer, 0) < 0 || buffer[0] == '\0') return 0;
    // Measured by how far q moved in the text, so it counts characters of the statement, not of
    // the parsed name.
    return static_cast<size_t>(q - p);
}

// OUT or OUTPUT as the next word after position p.
bool output_follows(const char* p) {
    // The whole word is compared, so ":total OUT" marks an output variable and ":total OUTER" does
    // not.
    p = bind_skip_blanks(p);
    const char* start = p;
    while (is_name_char(*p)) ++p;
    std::string_view word(start, static_cast<size_t>(p - start));
    return word_equal_nocase(word, "OUT") || word_equal_nocase(word, "OUTPUT");
}

// ---- Values --------------------------------------------------------------------------

void value_free(BindVariable* bind) {
    // A BLOB variable points at the transfer itself with owns_value 0, so the transfer must not be
    // freed here.
    if (bind->owns_value != 0) sm_ffree(bind->value);
    bind->value = nullptr;
    bind->value_len = 0;
    bind->owns_value = 0;
    bind->bound = 0;
}

// One part of a USING entry.
struct Part {
    enum Kind { kLiteral, kItem, kBinary, kBlob } kind = kLiteral;
    int data_kind = DBI_BIND_TEXT;   // literal: 2, 3 or 8
    std::string text;                // literal text, or the item's text
    bool null = false;               // the item holds its null value
    std::string edit;                // the date-time edit of a date item
    BinaryBuffer* binary = nullptr;
    BlobTransfer* blob = nullptr;
    // Counted from 1; the first is used when no brackets are given.
    int occurrence = 1;
};

// A number goes in without its amount formatting.
void amount_strip(ItemRef* ref, Part* part) {
    if (part->data_kind == DBI_BIND_TEXT || part->data_kind == FT_YES_NO || part->data_kind == FT_DATETIME ||
        part->data_kind == DBI_FT_HEX)
        return;
    std::string stripped = part->text;
    // One byte longer than the text, leaving room for the terminator. A null result from the strip
    // keeps the text as it was.
    stripped.resize(part->text.size() + 1);
    if (const char* plain = fld_ref_amount_strip(ref, stripped.data()); plain != nullptr) part->text = plain;
}

// The value of an item: one occurrence, or every occurrence joined by single
// blanks (empty ones contributing nothing) when none was named.
void item_value(ItemRef* ref, bool one, Part* part) {
    // The mask drops flag bits from the field type, and a type of 0 is taken as text.
    int kind = fld_ref_ftype(ref, nullptr) & DBI_BIND_KIND_MASK;
    part->data_kind = kind != 0 ? kind : DBI_BIND_TEXT;
    part->edit = dbi_item_date_edit(ref);
    char text[REF_VALUE_MAX + 1];
    if (one) {
        part->null = fld_ref_is_null(ref) == 1;
        fld_ref_get_text(text, ref);
        part->text = text;
    } else {
        int count = fld_ref_max_occur(ref);
        // An item reporting no occurrences is still tried once.
        if (count < 1) count = 1;
        bool all_null = true;
        for (int k = 1; k <= count; ++k) {
            // The seek moves the caller's reference, which afterwards stands at the last
            // occurrence reached.
            if (fld_ref_seek(ref, k, REF_READ) == nullptr) break;
            all_null = all_null && fld_ref_is_null(ref) == 1;
            if (fld_ref_get_text(text, ref) <= 0) continue;
            // The blank goes in only when text is already there: occurrences "a", "" and "c" give
            // "a c".
            if (!part->text.empty()) part->text += ' ';
            part->text += text;
        }
        // One occurrence that is not null makes the joined value not null. If the first seek
        // fails, the part stays null.
        part->null = all_null;
    }
    if (!part->null) amount_strip(ref, part);
}

// Reads one part at *cursor.
int part_read(const char** cursor, Part* part) {
    // The forms are tried in a fixed order: before image, quoted text, number, binary buffer, BLOB
    // transfer, then item. A binary buffer therefore hides a field of the same name. *cursor moves
    // only on success.
    const char* p = bind_skip_blanks(*cursor);
    if ((p[0] == '@') && (p[1] == 'b' || p[1] == 'B') && (p[2] == 'i' || p[2] == 'I') && p[3] == '(') {
        // A before image: @bi(name)[n], or [-n] for the before image of
        // deleted row n, asked of the transaction manager's hooks. Occurrence
        // 0 names no single occurrence: the item as a whole, which has one
        // before image only when it has one occurrence.
        const char* q = p + 4;
        const char* close = std::strchr(q, ')');
        if (close == nullptr || close[1] != '[') return DM_BAD_ARGS;
        std::string name(q, static_cast<size_t>(close - q));
        const char* r = close + 2;
        bool only = *r == '-';
        if (only) ++r;
        // strtol would also take blanks or a second sign, so a digit is required first. For [-3],
        // only is set and occurrence becomes 3.
        if (std::isdigit(static_cast<unsigned char>(*r)) == 0) return DM_BAD_ARGS;
        // strtol leaves r on the first character after the digits, which must be the closing
        // bracket.
        long occurrence = std::strtol(r, const_cast<char**>(&r), 10);
        if (*r != ']' || occurrence > 0x7fff) return DM_BAD_ARGS;
        // The value is the transaction manager's before image of row n; a
        // field with fewer occurrences (a parent's column bound for each of
        // its child rows) is resolved at its first occurrence for its edits.
        ItemRef ref;
        if (fld_ref_resolve(&ref, name.c_str(), 0, 0, static_cast<int>(occurrence), REF_READ) == nullptr &&
            fld_ref_resolve(&ref, name.c_str(), 0, 0, 1, REF_READ) == nullptr)
            return SM_NONAME;
        if (occurrence == 0 && fld_ref_max_occur(&ref) > 1) {
            fld_ref_free(&ref, 0);
            return DM_NOTSUPPORTED;
        }
        part->kind = Part::kItem;
        // Supplies the data kind and date-time edit as well as the current text, which the image
        // then replaces when there is one.
        item_value(&ref, true, part);
        if (only) {
            part->text = dbi_colon_bi_value(DBI_BI_DELETED, name.c_str(), 0, static_cast<int>(occurrence));
        } else if (const auto current = dbi_bi_hooks().current_by_name) {
            // The before image, or the field's value (read above) when the
            // transaction manager has none for it.
            if (const char* image = current(name.c_str(), static_cast<int>(occurrence))) part->text = image;
        }
        // A field with a null edit binds NULL when the before image counts
        // as empty for it.
        NullEdit null_edit{};
        // item_value judged the field's current value, so the null state is worked out again from
        // the text that will really be bound.
        part->null = false;
        if (fld_ref_null_text(&ref, &null_edit)) {
            const ElementRecord* element = static_cast<const ElementRecord*>(ref.object);
            part->null = fld_text_is_empty(&null_edit, part->text.c_str(), static_cast<int>(part->text.size()),
                                           element != nullptr ? element->edit : 0,
                                           element != nullptr ? element->protect : 0) == 1;
        }
        // The image replaced the text that item_value had stripped, so amount formatting has to be
        // removed again.
        if (!part->null && !part->text.empty()) amount_strip(&ref, part);
        // This reference is a local variable and is freed with 0; the one fld_ref_parse hands back
        // is freed with 1.
        fld_ref_free(&ref, 0);
        *cursor = r + 1;
        return 0;
    }
    if (*p == '\'' || *p == '"' || *p == '`') {
        char quote = *p++;
        part->kind = Part::kLiteral;
        part->data_kind = DBI_BIND_TEXT;
        while (*p != '\0' && *p != quote) {
            // The backslash is dropped only before a character that can be escaped; elsewhere it
            // stays part of the text.
            if (*p == '\\' && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
            part->text.push_back(*p++);
        }
        // The loop also stops at the end of the list, which means the closing quote is missing.
        if (*p != quote) return SM_QUOTE;
        *cursor = p + 1;
        return 0;
    }
    if (std::isdigit(static_cast<unsigned char>(*p)) != 0 || *p == '+' || *p == '-' || *p == '.') {
        part->kind = Part::kLiteral;
        part->data_kind = DBI_BIND_NUMBER;
        while (std::isdigit(static_cast<unsigned char>(*p)) != 0 || *p == '+' || *p == '-' || *p == '.') {
            // A dot anywhere changes the kind: 42 is a number, 4.2 a decimal.
            if (*p == '.') part->data_kind = DBI_BIND_DECIMAL;
            part->text.push_back(*p++);
        }
        // A number must end at a blank, a comma, the end of the list or the # of a join, so 12abc
        // is refused while 12##'x' goes on.
        if (*p != '\0' && *p != ',' && *p != '#' && std::isspace(static_cast<unsigned char>(*p)) == 0)
            return DM_BIND_VAR;
        *cursor = p;
        return 0;
    }
    // A binary buffer or BLOB transfer, optionally with an occurrence in
    // brackets. Transfers are named like the items they stand for, "@" names
    // among them.
    const char* q = p;
    if (*q == '@') ++q;
    while (is_name_char(*q)) ++q;
    std::string name(p, static_cast<size_t>(q - p));
    BinaryBuffer* binary = dbi_bin_find(name.c_str());
    // Transfers are searched only when no binary buffer has the name, so at most one of the two
    // pointers is set.
    BlobTransfer* blob = binary == nullptr ? dbi_blob_find(name.c_str()) : nullptr;
    if (binary != nullptr || blob != nullptr) {
        part->kind = binary != nullptr ? Part::kBinary : Part::kBlob;
        part->binary = binary;
        part->blob = blob;
        part->data_kind = binary != nullptr ? DBI_BIND_BINARY : DBI_BIND_BLOB;
        if (*q == '[') {
            char* end = nullptr;
            long occurrence = std::strtol(q + 1, &end, 10);
            if (end == q + 1 || *end != ']') return SM_NONAME;
            // The range is not checked here. For a binary buffer, part_bind gets no data for an
            // occurrence out of range and binds NULL.
            part->occurrence = static_cast<int>(occurrence);
            q = end + 1;
        }
        *cursor = q;
        return 0;
    }
    // A field, variable or other item.
    ItemRefParse parse{};
    const char* r = p;
    if (fld_ref_parse(&parse, &r, 0, 0, REF_READ) != 0 || parse.result == nullptr) {
        // A failed parse can still hand back a reference, which has to be freed.
        if (parse.result != nullptr) fld_ref_free(parse.result, 1);
        return SM_NONAME;
    }
    ItemRef* ref = parse.result;
    // Substrings, subscript ranges and the all-occurrences form are refused; a single subscript or
    // a property is accepted.
    if (parse.substring_start != 0 || parse.substring_length != 0 || parse.subscript_end != 0 ||
        (parse.subscript_flags & REF_SUB_ALL) != 0) {
        fld_ref_free(ref, 1);
        return SM_NONAME;
    }
    part->kind = Part::kItem;
    // A subscript or a property picks one value; a bare name takes the occurrences joined
    // together.
    bool one = (parse.subscript_flags & REF_SUB_PRESENT) != 0 || parse.property_index != 0;
    item_value(ref, one, part);
    fld_ref_free(ref, 1);
    *cursor = r;
    return 0;
}

// Gives the variable a value of `length` bytes from `bytes` (null: none) of
// the data kind, after telling the engine (DMOP_BIND_DESCRIBE), which may ask
// for a larger buffer. `reserve` bytes stay free in front of the value.
int value_set(BindVariable* bind, int kind, const void* bytes, int length, int reserve) {
    EngineRecord* engine = dbi_engine_current();
    // Also clears bound, so a failure further down leaves the variable counted as having no value.
    value_free(bind);
    // The output flag was set by the scan and must survive a change of data kind.
    bind->kind = kind | (bind->kind & DBI_BIND_OUTPUT);
    // The engine sees the needed length before the allocation and may raise it in place.
    bind->value_len = reserve + length;
    engine->arg = bind;
    int result = dbi_support_call(DMOP_BIND_DESCRIBE);
    engine->arg = nullptr;
    if (result != 0) return result;
    // With reserve 4 and length 5 the engine sees 9. If it answers 20, then 21 bytes are
    // allocated, the last being a zero after the value.
    int size = bind->value_len > reserve + length ? bind->value_len : reserve + length;
    auto* buffer = static_cast<char*>(sm_fmalloc(static_cast<size_t>(size) + 1));
    if (buffer == nullptr) return SM_MALLOC;
    std::memset(buffer, 0, static_cast<size_t>(size) + 1);
    if (bytes != nullptr && length > 0) std::memcpy(buffer + reserve, bytes, static_cast<size_t>(length));
    bind->value = buffer;
    bind->owns_value = 1;
    // The engine may also have lowered the length, which must still cover the reserve and the
    // data.
    if (bind->value_len < reserve + length) bind->value_len = reserve + length;
    bool binary = (kind & DBI_BIND_KIND_MASK) == DBI_FT_HEX || (kind & DBI_BIND_KIND_MASK) == DBI_BIND_BINARY;
    // A NULL has no bytes to convert. Otherwise the conversion works on the new buffer and may
    // change value_len.
    if (binary && (kind & DBI_BIND_NULL) == 0) {
        result = dbi_engine_convert(bind->value, &bind->value_len, DMOP_BIND_BINARY);
        // The buffer already belongs to the variable here, so releasing the values frees it
        // although bound is still 0.
        if (result != 0) return result;
    }
    bind->bound = 1;
    return 0;
}

// The terminator counts in the length: "abc" is passed as 4 bytes.
int text_value_set(BindVariable* bind, int kind, const std::string& text) {
    return value_set(bind, kind, text.c_str(), static_cast<int>(text.size()) + 1, 0);
}

// The value is a single zero byte; the flag in the kind is what marks it as NULL.
int null_value_set(BindVariable* bind, int kind) {
    return value_set(bind, kind | DBI_BIND_NULL, "", 1, 0);
}

// Converts one part into the variable's value.
int part_bind(BindVariable* bind, Part& part) {
    EngineRecord* engine = dbi_engine_current();
    if (part.kind == Part::kBlob) {
        // The transfer itself is the value: the engine reads it through the
        // BLOB services, from its occurrence's buffer.
        value_free(bind);
        // The current transfer and its occurrence are set before the buffer is allocated, because
        // that call is given just the occurrence number.
        engine->cur_blob = part.blob;
        part.blob->current = part.occurrence;
        int result = dbi_blob_buffer_alloc(part.occurrence);
        if (result != 0) return result;
        bind->kind = DBI_BIND_BLOB | (bind->kind & DBI_BIND_OUTPUT);
        // value_free left owns_value at 0, so the variable borrows the transfer and later releases
        // leave it alone.
        bind->value = reinterpret_cast<char*>(part.blob);
        bind->value_len = 0;
        bind->bound = 1;
        engine->arg = bind;
        result = dbi_support_call(DMOP_BIND_RELEASE);
        engine->arg = nullptr;
        return result;
    }
    if (part.kind == Part::kBinary) {
        unsigned char* data = dbi_bin_occur_data(part.binary, part.occurrence, false);
        // An occurrence without storage binds NULL; one that exists with data length 0 binds an
        // empty value.
        if (data == nullptr) return null_value_set(bind, DBI_BIND_BINARY);
        int length = dbi_bin_occur_dlength(part.binary, part.occurrence);
        // The engine's length_adjust asks for free bytes in front of the data; zero or less means
        // none.
        int reserve = engine->length_adjust > 0 ? engine->length_adjust : 0;
        return value_set(bind, DBI_BIND_BINARY, data, length, reserve);
    }
    if (part.kind == Part::kLiteral) return text_value_set(bind, part.data_kind, part.text);
    int kind = part.data_kind;
    // A null hexadecimal item takes the binary kind, the same kind its value would have had.
    if (part.null) return null_value_set(bind, kind == DBI_FT_HEX ? DBI_BIND_BINARY : kind);
    if (kind == DBI_FT_HEX) {
        // Every character a hexadecimal digit; an odd count makes the first
        // digit a byte of its own.
        if (dbi_hex_digits(part.text.c_str()) != static_cast<int>(part.text.size())) return DM_BIND_VAR;
        // "ABC" gives (3 + 1) / 2 = 2 bytes, 0A and BC.
        int n = static_cast<int>(part.text.size() + 1) / 2;
        // Empty text gives n = 0; the extra byte keeps the vector from being empty.
        std::vector<unsigned char> bytes(static_cast<size_t>(n) + 1);
        dbi_hex_decode(bytes.data(), n, part.text.c_str());
        return value_set(bind, DBI_BIND_BINARY, bytes.data(), n, 0);
    }
    if (kind == FT_DATETIME) {
        std::string engine_form;
        int result = dbi_date_to_engine(part.text, part.edit.empty() ? nullptr : part.edit.c_str(), &engine_form);
        if (result != 0) return result;
        // Unlike text values, the engine's date form is passed without counting a terminator.
        return value_set(bind, kind, engine_form.data(), static_cast<int>(engine_form.size()), 0);
    }
    bool numeric = (kind >= 3 && kind <= 10) || kind == 12;
    // Empty numeric text becomes "0" only while the flag is on; otherwise it is bound as an empty
    // string.
    if (numeric && g_convert_empty && part.text.empty()) return text_value_set(bind, kind, "0");
    return text_value_set(bind, kind, part.text);
}

BindVariable* bind_named(BindVariable* first, std::string_view name) {
    for (BindVariable* bind = first; bind != nullptr; bind = bind->next) {
        // Matching uses the name as written in the statement, because the scan may have put a
        // shorter one in name. A bare marker has an empty source and so cannot be reached by name.
        std::string_view source = bind->source != nullptr ? bind->source : "";
        if (source.size() != name.size()) continue;
        bool equal = true;
        for (size_t k = 0; k < name.size() && equal; ++k)
            equal = std::tolower(static_cast<unsigned char>(source[k])) == std::tolower(static_cast<unsigned char>(name[k]));
        if (equal) return bind;
    }
    return nullptr;
}

// The name of a named entry ("name =") at p; empty for a positional one.
std::string_view entry_name(const char** cursor) {
    const char* p = bind_skip_blanks(*cursor);
    if (!is_name_start(*p)) return {};
    const char* q = p;
    while (is_name_char(*q)) ++q;
    const char* after = bind_skip_blanks(q);
    // Without an equals sign the cursor stays put, so part_read sees the word as a value. "id = 5"
    // yields id and leaves the cursor before the 5.
    if (*after != '=') return {};
    *cursor = after + 1;
    return std::string_view(p, static_cast<size_t>(q - p));
}

int using_assign(CursorRecord* cursor, const char* list) {
    const char* p = bind_skip_blanks(list);
    // Needs bound to be 0 on the variables at the start. An early return leaves some of them
    // filled, and dbi_using_bind clears those.
    BindVariable* next_positional = cursor->binds;
    int entries = 0;
    bool named_style = false;
    for (;;) {
        std::string_view name = entry_name(&p);
        bool named = !name.empty();
        // The first entry settles the style for the whole list, so "a = 1, 2" is refused.
        if (entries == 0) named_style = named;
        if (named != named_style) return DM_BIND_VAR;
        BindVariable* bind = nullptr;
        if (named) {
            bind = bind_named(cursor->binds, name);
        } else {
            bind = next_positional;
            if (bind != nullptr) next_positional = bind->next;
        }
        // Either the list has more entries than variables, or the named variable already got its
        // value from an earlier entry.
        if (bind == nullptr || bind->bound != 0) return DM_BIND_VAR;

        std::vector<Part> parts;
        for (;;) {
            Part part;
            int result = part_read(&p, &part);
            if (result != 0) return result;
            parts.push_back(std::move(part));
            p = bind_skip_blanks(p);
            // A double # joins parts into one value: 'A'##12 binds the text A12.
            if (p[0] == '#' && p[1] == '#') {
                p += 2;
                continue;
            }
            break;
        }
        int result = 0;
        // A single part keeps its own data kind, while joined parts are bound as text.
        if (parts.size() == 1) {
            result = part_bind(bind, parts.front());
        } else {
            std::string joined;
            for (const Part& part : parts) {
                if (part.kind == Part::kBinary || part.kind == Part::kBlob) return SM_MISMATCH;
                joined += part.text;
            }
            // A joined value names no single item, so the variable stops being an output one. It
            // must be cleared here because value_set keeps the flag.
            bind->kind &= ~DBI_BIND_OUTPUT;
            result = text_value_set(bind, DBI_BIND_TEXT, joined);
        }
        if (result != 0) return result;
        ++entries;
        p = bind_skip_blanks(p);
        if (*p == '\0') break;
        if (*p != ',') return DM_BAD_ARGS;
        ++p;
    }
    // Surplus entries have already failed above, so this catches a list that is too short.
    if (entries != cursor->bind_count) return DM_BIND_COUNT;
    return 0;
}

}  // namespace

int dbi_convert_empty() { return g_convert_empty ? 1 : 0; }

extern "C" int dm_convert_empty(int on) {
    int previous = dbi_convert_empty();
    g_convert_empty = on != 0;
    // The former setting lets a caller put it back later.
    return previous;
}

int dbi_engine_convert(void* data, int* length, int op) {
    EngineRecord* engine = dbi_engine_current();
    engine->arg = data;
    // The length travels both ways through engine->len, and the caller's copy changes only on
    // success.
    engine->len = *length;
    int result = dbi_support_call(op);
    engine->arg = nullptr;
    if (result == 0) *length = engine->len;
    return result;
}

int dbi_bind_scan(char* text) {
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = engine != nullptr ? engine->cursor : nullptr;
    if (cursor == nullptr || text == nullptr) return DM_NO_CURSOR;
    // The pointer is reset without freeing, so an earlier list must be released before a new scan.
    cursor->binds = nullptr;
    cursor->bind_count = 0;
    int limit = engine->bind_name_max;
    // A positive limit on the connection overrides the engine's; 0 means no limit.
    if (engine->conn != nullptr && engine->conn->bind_name_max > 0) limit = engine->conn->bind_name_max;
    const char* quotes = engine->quote_chars != nullptr ? engine->quote_chars : "";
    char escape = engine->quote_char;
    // When a quote escapes itself, no escape handling is needed: 'it''s' is skipped as two strings
    // side by side.
    if (escape != '\0' && std::strchr(quotes, escape) != nullptr) escape = '\0';
    char marker = engine->bind_marker != '\0' ? engine->bind_marker : ':';

    // Appending at the tail keeps the list in text order, on which positional entries and the
    // positions in dbi_bind_all depend.
    BindVariable** tail = &cursor->binds;
    int count = 0;
    auto append = [&](int offset, std::string_view source, std::string_view name, const char* after) {
        BindVariable* bind = bind_new(offset, source, name);
        if (bind == nullptr) return false;
        if (output_follows(after)) bind->kind |= DBI_BIND_OUTPUT;
        *tail = bind;
        tail = &bind->next;
        ++count;
        return true;
    };
    // Frees the part of the list built so far, but changes already made to the text stay.
    auto fail = [&](int result) {
        dbi_bind_list_free(cursor->binds);
        cursor->binds = nullptr;
        cursor->bind_count = 0;
        return result;
    };

    size_t i = 0;
    while (text[i] != '\0') {
        char c = text[i];
        // Quoted text is skipped whole, so a colon inside it starts no reference.
        if (std::strchr(quotes, c) != nullptr) {
            ++i;
            while (text[i] != '\0' && text[i] != c) i += (escape != '\0' && text[i] == escape && text[i + 1] != '\0') ? 2 : 1;
            if (text[i] == c) ++i;
            continue;
        }
        char before = i > 0 ? text[i - 1] : '\0';
        char after = text[i + 1];
        // A colon after a letter, digit, underscore or quote is left alone, as in 12:30. A colon
        // ending the text does count, so that it fails below for want of a name.
        bool reference = c == ':' && !(std::isalnum(static_cast<unsigned char>(before)) != 0 || before == '_' ||
                                       before == '"' || before == '\'') &&
                         (is_name_char(after) || after == '\0');
        if (reference) {
            size_t length = name_at(text + i + 1);
            if (length == 0) return fail(DM_BAD_ARGS);
            std::string written(text + i + 1, length);
            std::string name = written;
            // One character replaces one, and names below are overwritten at equal length, so the
            // text does not shift and recorded offsets stay valid.
            text[i] = marker;
            char* name_start = text + i + 1;
            if (engine->named_binds != 0) {
                if (limit > 0 && static_cast<int>(length) > limit) {
                    char replacement[16];
                    // With a limit of 8, customer_number as the third variable becomes zz_2 and 11
                    // blanks. The running count keeps these replacements distinct.
                    std::snprintf(replacement, sizeof replacement, "zz_%d", count);
                    // A replacement longer than the name would overwrite the
                    // text after it: such a name stays as written.
                    if (std::strlen(replacement) <= length) {
                        std::memset(name_start, ' ', length);
                        std::memcpy(name_start, replacement, std::strlen(replacement));
                        name = replacement;
                    }
                }
            } else {
                // An engine without named binds sees just the marker, followed by blanks where the
                // name was.
                std::memset(name_start, ' ', length);
            }
            // Both spellings are kept: the written one for USING, the other for the engine's side.
            if (!append(static_cast<int>(i), written, name, name_start + length)) return fail(SM_MALLOC);
            i += 1 + length;
            continue;
        }
        // The statement may already carry the engine's own marker. These references are recorded
        // without changing the text.
        if (c == marker && marker != ':') {
            if (engine->named_binds != 0) {
                size_t length = name_at(text + i + 1);
                if (length == 0) return fail(DM_BAD_ARGS);
                std::string written(text + i + 1, length);
                if (!append(static_cast<int>(i), written, written, text + i + 1 + length)) return fail(SM_MALLOC);
                i += 1 + length;
            } else {
                // A bare marker has no name, so only a positional entry can fill it.
                if (!append(static_cast<int>(i), "", "", text + i + 1)) return fail(SM_MALLOC);
                ++i;
            }
            continue;
        }
        ++i;
    }
    cursor->bind_count = count;
    return 0;
}

int dbi_using_bind(const char* list) {
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = engine != nullptr ? engine->cursor : nullptr;
    if (cursor == nullptr) return DM_NO_CURSOR;
    // Besides freeing the last values this resets bound, without which using_assign would refuse
    // every variable.
    dbi_bind_values_release(cursor->binds);
    const char* p = bind_skip_blanks(list != nullptr ? list : "");
    if (*p == '\0') {
        // Leaving out the values is accepted while the cursor is flagged as having more results.
        if (cursor->bind_count > 0 && (cursor->flags & CUR_MORE_RESULTS) == 0) return DM_BIND_COUNT;
        return 0;
    }
    int result = using_assign(cursor, p);
    if (result == 0) result = dbi_bind_all(cursor->binds);
    // A failure at either step drops the values, so the cursor is not left partly bound.
    if (result != 0) dbi_bind_values_release(cursor->binds);
    return result;
}

int dbi_bind_all(BindVariable* first) {
    EngineRecord* engine = dbi_engine_current();
    int position = 1;
    for (BindVariable* bind = first; bind != nullptr; bind = bind->next, ++position) {
        if (bind->bound == 0) return DM_BIND_VAR;
        // Positions count from 1 in list order. The first variable without a value, or the first
        // engine error, ends the loop.
        engine->index = position;
        engine->arg = bind;
        int result = dbi_support_call(DMOP_BIND);
        engine->arg = nullptr;
        if (result != 0) return result;
    }
    return 0;
}

// The variables themselves stay, so the same statement can be given another USING list without a
// new scan.
void dbi_bind_values_release(BindVariable* first) {
    for (BindVariable* bind = first; bind != nullptr; bind = bind->next) value_free(bind);
}

void dbi_bind_list_free(BindVariable* first) {
    while (first != nullptr) {
        // Read before the record holding it is freed.
        BindVariable* next = first->next;
        value_free(first);
        sm_ffree(first->source);
        sm_ffree(first);
        first = next;
    }
}
