// Moving fetched values into items, and the hexadecimal conversions; see
// exchange.h.
#include "dbi/exchange.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbi/binbuf.h"
#include "dbi/blob.h"
#include "dbi/cursoropts.h"
#include "dbi/hook.h"
#include "dbi/itemread.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "props/objhdr.h"
#include "screens/amtfield.h"
#include "screens/bits.h"
#include "screens/datetime.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/wwtext.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_input.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// dbi_column_move returns 0 for a column bound with this type and puts nothing, so such a column
// never causes an error.
constexpr int kTypeNotMoved = 21;
// The date format of a date target without an edit of its own.
constexpr const char* kDefaultDateEdit = "y%0f";

// The column's target moved to occurrence a, into ref. A target named with
// an occurrence of its own takes only the page's first row. Null when there
// is none.
ItemRef* target_at(const DbiColumnNode* column, ItemRef* ref, int row, int a) {
    *ref = column->target;
    // The copy must not own what the column's target refers to: with data null and REF_OWNED off,
    // the caller's fld_ref_free on ref cannot release anything that belongs to the column node.
    ref->data = nullptr;
    ref->flags &= static_cast<uint16_t>(~REF_OWNED);
    if ((column->target.flags & REF_OCC_GIVEN) != 0) {
        // A null result is not an error; dbi_column_move ends its loop on it, so a target with a
        // fixed occurrence gets buffer row 0 and the remaining rows are dropped.
        if (row != 0) return nullptr;
        a = column->target.occurrence;
    }
    return fld_ref_seek(ref, a, REF_WRITE);
}

// The general form of a number for a text target: integers without
// decimals; others with trailing zeros, and a decimal point left last, cut.
std::string number_text(double value, bool integral) {
    char buffer[128];
    if (integral) {
        std::snprintf(buffer, sizeof buffer, "%-.0f", value);
        return buffer;
    }
    // The width of 40 only pads on the left, and those blanks are removed below. 12.5 becomes
    // "12.5000000000" and then "12.5"; 3.0 is cut to "3." and then to "3".
    std::snprintf(buffer, sizeof buffer, "%40.10f", value);
    std::string text = buffer;
    size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? "" : text.substr(start);
    // Zeros are cut only when there is a decimal point, which also stops the cutting: 100.0 ends
    // as "100", not as "1".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// Reads a value of type T from the row into *out; false when the row is
// narrower than the value (it is then not read as one).
template <typename T>
bool read_value(const DbiColumnNode* c, const char* p, double* out) {
    // Rows lie elem_len bytes apart, so a wider read would take in bytes of the next row. On
    // false, move_value and value_text go on and treat the bytes by the later rules, in the end as
    // text.
    if (c->elem_len < static_cast<int>(sizeof(T))) return false;
    T v;
    // Copied rather than read through a cast pointer, because a row starts at any multiple of
    // elem_len and need not be aligned for T.
    std::memcpy(&v, p, sizeof v);
    *out = static_cast<double>(v);
    return true;
}

// The value of buffer row r as a number; false when the type is no number.
bool row_number(const DbiColumnNode* c, const char* p, double* out, bool* integral) {
    *integral = true;
    // integral is already true here for every type and is reset only for the two real types, so
    // callers may use it only when the result is true.
    switch (c->bind_type & DBI_FT_TYPE_MASK) {
        case 3:
        case 6: return read_value<int32_t>(c, p, out);
        case 4: return read_value<uint32_t>(c, p, out);
        case 5: return read_value<int16_t>(c, p, out);
        case 12: return read_value<unsigned char>(c, p, out);
        case 7: *integral = false; return read_value<float>(c, p, out);
        case 8: *integral = false; return read_value<double>(c, p, out);
        default: return false;
    }
}

int put_text(ItemRef* ref, const std::string& text) {
    // An empty value is put as one blank so that it does not read as NULL.
    return fld_ref_put(ref, text.empty() ? " " : text.c_str());
}

int put_number(ItemRef* ref, double number, bool integral, const char* format) {
    int type = fld_ref_ftype(ref, nullptr) & DBI_FT_TYPE_MASK;
    // Without a column format these target types take the number itself; every other combination
    // goes through text, where the decimals are settled here by the format or by number_text.
    if (format == nullptr && (type == 7 || type == 8 || type == FT_AMOUNT))
        return fld_ref_put_double(ref, number, nullptr);
    if (format != nullptr) {
        // A column format is "%" with a width and precision: the number is
        // written with it, followed by "f".
        std::string f = format;
        // Only digits, points and minus signs may follow the "%", so that the added "f" completes
        // a conversion that takes a double; another letter would make snprintf expect a different
        // argument. "%8.2" becomes "%8.2f" and writes 3.14159 as four blanks and "3.14". A format
        // that fails the test is ignored and number_text is used.
        bool plain = f.size() < 16 && f[0] == '%';
        for (size_t k = 1; plain && k < f.size(); ++k) plain = (f[k] >= '0' && f[k] <= '9') || f[k] == '.' || f[k] == '-';
        if (plain) {
            char buffer[128];
            f += "f";
            std::snprintf(buffer, sizeof buffer, f.c_str(), number);
            return put_text(ref, buffer);
        }
    }
    return put_text(ref, number_text(number, integral));
}

// An engine date value as text by the target's edit; false when every part
// of the date stayed unset (nothing is put).
bool date_from_engine(const char* value, const ItemRef* ref, std::string* out) {
    EngineRecord* engine = dbi_engine_current();
    // Every part starts as unset, so that after the call it can be seen which parts the engine
    // filled in. The record goes out through engine->arg and the engine's date text through
    // engine->data.
    DateTimeWork record{DT_UNSET, DT_UNSET, DT_UNSET, DT_UNSET, DT_UNSET, DT_YEAR_UNSET, DT_UNSET, DT_UNSET, 0};
    // The warning code is saved and put back, so that converting a date does not change the
    // warning that the caller sees for the fetch itself.
    int warning = engine->warn_code;
    engine->arg = &record;
    engine->data = const_cast<char*>(value);
    dbi_support_call(DMOP_DATE_FROM_ENGINE);
    // Both pointers refer to storage that lives only as long as this call or its caller, so they
    // are cleared before returning to code that shares the engine record.
    engine->arg = nullptr;
    engine->data = nullptr;
    engine->warn_code = warning;
    if (record.second == DT_UNSET && record.minute == DT_UNSET && record.hour == DT_UNSET && record.day == DT_UNSET &&
        record.month == DT_UNSET && record.year == DT_YEAR_UNSET)
        return false;
    // Normalised through its day number; the time of day is kept.
    DateTimeWork* work = dt_work();
    *work = record;
    long day = dt_day_number(work);
    // dt_from_day_number is given only the day, so the time parts are written back from record
    // afterwards. With a negative day number the parts stay exactly as the engine delivered them.
    if (day >= 0) {
        dt_from_day_number(day);
        work->hour = record.hour;
        work->minute = record.minute;
        work->second = record.second;
    }
    std::string edit = dbi_item_date_edit(ref);
    *out = dt_format(edit.empty() ? kDefaultDateEdit : edit.c_str());
    return true;
}

int move_binary(DbiColumnNode* c, int r, int a) {
    auto* binary = static_cast<BinaryBuffer*>(c->target.object);
    // 1 is a private signal that the occurrence lies outside the buffer; dbi_column_move takes it
    // as the end of the page, not as a message number.
    if (a < 1 || a > dbi_bin_count(binary)) return 1;
    const char* value = c->buffer != nullptr ? c->buffer + static_cast<size_t>(r) * c->elem_len : nullptr;
    if (value == nullptr || (c->indicators != nullptr && c->indicators[r] < 0)) {
        // A NULL row, or a column without a buffer, deletes the occurrence instead of storing zero
        // bytes in it.
        dbi_bin_occur_delete(binary, a);
        return 0;
    }
    EngineRecord* engine = dbi_engine_current();
    // Without a lengths array the full element size counts as the length. engine->len carries it
    // into the support call and may come back changed, so it is read again afterwards.
    int length = c->lengths != nullptr ? c->lengths[r] : c->elem_len;
    engine->arg = const_cast<char*>(value);
    engine->len = length;
    int result = dbi_support_call(DMOP_FETCH_BINARY);
    // Cleared before the result is tested, so that the failure path does not leave a pointer into
    // the column buffer behind either.
    engine->arg = nullptr;
    if (result != 0) return result;
    length = engine->len;
    // A positive length_adjust is the number of leading bytes in the row that are not part of the
    // value; a negative one counts as 0. With elem_len 12, an adjustment of 2 and a reported
    // length of 20, the length becomes 10 and bytes 2 to 11 are copied.
    int skip = engine->length_adjust > 0 ? engine->length_adjust : 0;
    // Never past the row's own bytes.
    if (length > c->elem_len - skip) length = c->elem_len - skip;
    if (length < 0) length = 0;
    // A value longer than the buffer's own occurrence length is cut silently; the data length
    // stored below is that of the bytes really copied.
    if (length > dbi_bin_length(binary)) length = dbi_bin_length(binary);
    unsigned char* data = dbi_bin_occur_data(binary, a, true);
    if (data == nullptr) return SM_MALLOC;
    std::memcpy(data, value + skip, static_cast<size_t>(length));
    dbi_bin_occur_set_dlength(binary, a, length);
    return 0;
}

// After a fetched value went into an occurrence of a field: the field's
// "select_set_valid" marks the occurrence validated, its "select_force_valid"
// runs the field's validation on it (both read through the transaction
// manager's property reader, when it is installed).
void fetched_occurrence_marks(const ItemRef* ref) {
    DbiPropReader reader = dbi_prop_reader();
    // The kind must be tested before the cast below, which takes object to be an ElementRecord.
    // Variables and other targets beyond REF_STORED_OCC have no field properties and are left
    // alone.
    if (reader == nullptr || ref_kind(ref->kind) > REF_STORED_OCC || ref->object == nullptr) return;
    FieldRecord* field = static_cast<const ElementRecord*>(ref->object)->field;
    if (field == nullptr || field->elements == nullptr) return;
    const auto is_yes = [](const char* value) { return value != nullptr && (value[0] == 'y' || value[0] == 'Y'); };
    // A reference without an occurrence stands for the first one.
    const int occurrence = ref->occurrence > 0 ? ref->occurrence : 1;
    if (is_yes(reader(field, DBI_PROP_SET_VALID, 0))) fld_elem_bitop(field, occurrence, BIT_SET, N_VALIDED);
    if (is_yes(reader(field, DBI_PROP_FORCE_VALID, 0))) {
        // sm_o_fval is given a field number but no screen, so the scope object holds the field's
        // owner for the duration of the call.
        ScrCurrentScope scope(field->header.owner);
        sm_o_fval(field->elements[0].field_number, occurrence);
    }
}

// Converts buffer row r of a column and puts it into ref.
int move_value(DbiColumnNode* c, int r, ItemRef* ref) {
    const char* value = c->buffer != nullptr ? c->buffer + static_cast<size_t>(r) * c->elem_len : nullptr;
    // NULL puts a truly empty text directly, not through put_text, whose single blank would make
    // it read as a value.
    if (value == nullptr || (c->indicators != nullptr && c->indicators[r] < 0)) return fld_ref_put(ref, "");
    int kind = c->bind_type & DBI_FT_TYPE_MASK;
    // With DBI_COL_SUPREPS a value equal to the last one kept is put as empty. last_value lives in
    // the column node, so the comparison goes on from one page to the next.
    if ((c->col_flags & DBI_COL_SUPREPS) != 0 && c->elem_len > 0) {
        size_t n = static_cast<size_t>(c->elem_len);
        // For texts the comparison covers the terminator as well, and nothing behind it: "ab"
        // after "abc" compares three bytes, differs at the third and is not taken for a repeat,
        // while leftover bytes after the terminator do not matter.
        if (kind == DBI_TYPE_TEXT && strnlen(value, n) < n) n = strnlen(value, n) + 1;
        if (c->last_value != nullptr && std::memcmp(c->last_value, value, n) == 0) return fld_ref_put(ref, "");
        // Allocated once at the full element size, so any later value of the column fits. If the
        // allocation fails, last_value stays null and the value is put as usual.
        if (c->last_value == nullptr) c->last_value = static_cast<char*>(sm_fmalloc(static_cast<size_t>(c->elem_len) + 1));
        if (c->last_value != nullptr) std::memcpy(c->last_value, value, n);
    }
    double number = 0;
    bool integral = false;
    // Numbers are tried first; whatever row_number refuses goes on by kind: binary, amount, date,
    // and at last plain text.
    if (row_number(c, value, &number, &integral)) return put_number(ref, number, integral, c->format);
    EngineRecord* engine = dbi_engine_current();
    if (kind == 11 || kind == DBI_TYPE_BINARY) {
        int length = c->elem_len;
        int skip = engine->length_adjust > 0 ? engine->length_adjust : 0;
        // Only a hexadecimal target needs the engine's own length and every byte, zero bytes
        // included. For other targets the bytes are taken as text further down, up to the first
        // zero byte.
        if ((fld_ref_ftype(ref, nullptr) & DBI_FT_TYPE_MASK) == DBI_FT_HEX) {
            length = c->lengths != nullptr ? c->lengths[r] : c->elem_len;
            engine->arg = const_cast<char*>(value);
            engine->len = length;
            int result = dbi_support_call(DMOP_FETCH_BINARY);
            engine->arg = nullptr;
            if (result != 0) return result;
            length = engine->len;
            // The same limits as in move_binary: the prefix is not counted, and the length stays
            // within the row and does not fall below 0.
            if (length > c->elem_len - skip) length = c->elem_len - skip;
            if (length < 0) length = 0;
            // Two digits per byte and the terminator: 3 bytes need 7 characters, just what
            // dbi_hex_encode requires to write them all.
            std::string hex(static_cast<size_t>(2 * length) + 1, '\0');
            dbi_hex_encode(hex.data(), static_cast<int>(hex.size()), reinterpret_cast<const unsigned char*>(value + skip),
                           length);
            return put_text(ref, hex.c_str());
        }
        // A prefix longer than the element would make the length below negative, so the value is
        // then taken from its start.
        if (skip > length) skip = 0;
        return put_text(ref, std::string(value + skip, strnlen(value + skip, static_cast<size_t>(length - skip))));
    }
    if (kind == FT_AMOUNT) {
        // A copy is made because the row need not be terminated within elem_len and the support
        // call gets a writable pointer.
        std::string text(value, strnlen(value, static_cast<size_t>(c->elem_len)));
        engine->arg = text.data();
        engine->data = text.data();
        engine->len = 0;
        int result = dbi_support_call(DMOP_CONVERT_TEXT);
        engine->arg = nullptr;
        std::string converted = engine->data != nullptr ? engine->data : "";
        // engine->len was set to 0 before the call; 1 afterwards means that data is an allocated
        // text to be freed here. The test against text.data() keeps the local string from being
        // freed, and the result has been copied into converted before.
        if (engine->len == 1 && engine->data != text.data()) sm_ffree(engine->data);
        engine->data = nullptr;
        if (result != 0) return result;
        // -1 marks a put that failed. dbi_column_move returns only positive results, so the page
        // goes on with the next row, but the occurrence gets no validation marks.
        return fld_ref_amount_format(ref, converted.c_str()) == -1 ? -1 : 0;
    }
    if (kind == FT_DATETIME) {
        std::string text(value, strnlen(value, static_cast<size_t>(c->elem_len)));
        std::string date;
        // When no part of the date is set, nothing is put and the occurrence keeps what it holds,
        // yet the row counts as moved.
        if (!date_from_engine(text.c_str(), ref, &date)) return 0;
        return put_text(ref, date);
    }
    std::string text(value, strnlen(value, static_cast<size_t>(c->elem_len)));
    // A word-wrapped target takes the text as one text over its lines.
    if (dbi_item_is_wrapped(ref)) return dbi_item_put_wrapped(ref, text.c_str()) < 0 ? -1 : 0;
    int target_type = fld_ref_ftype(ref, nullptr) & DBI_FT_TYPE_MASK;
    if (target_type == FT_AMOUNT) return fld_ref_amount_format(ref, text.c_str()) == -1 ? -1 : 0;
    return put_text(ref, text);
}


// row_text and heading_text use the same limit and the same widths, so that heading, dashes and
// rows stop at the same column.
constexpr size_t kExchangeLineMax = 1023;
constexpr const char* kDefaultSeparator = "  ";

// With DBI_OUT_TEE the rows go to the file and to the targets as well, so this is false and the
// targets are still resolved, cleared and filled.
bool rows_only_to_file(const CursorRecord* cursor) {
    return cursor->out_file != nullptr && (cursor->out_flags & DBI_OUT_TEE) == 0;
}

const char* separator_of(const CursorRecord* cursor) {
    return cursor->separator != nullptr ? cursor->separator : kDefaultSeparator;
}

// Buffer row r of a column as text, without an item: numbers in their
// general form (or the column's format), texts and binary data as they
// stand, dates in the default date format, NULL as nothing.
std::string value_text(DbiColumnNode* c, int r) {
    // Unlike move_value this neither reads nor updates last_value, so repeated values appear in
    // full in a row text.
    const char* value = c->buffer != nullptr ? c->buffer + static_cast<size_t>(r) * c->elem_len : nullptr;
    if (value == nullptr || (c->indicators != nullptr && c->indicators[r] < 0)) return "";
    double number = 0;
    bool integral = false;
    if (row_number(c, value, &number, &integral)) {
        if (c->format != nullptr) {
            std::string f = c->format;
            bool plain = f.size() < 16;
            for (size_t k = 1; plain && k < f.size(); ++k) plain = (f[k] >= '0' && f[k] <= '9') || f[k] == '.' || f[k] == '-';
            if (plain) {
                char buffer[128];
                f += "f";
                std::snprintf(buffer, sizeof buffer, f.c_str(), number);
                return buffer;
            }
        }
        return number_text(number, integral);
    }
    int kind = c->bind_type & DBI_FT_TYPE_MASK;
    if (kind == FT_DATETIME) {
        std::string text(value, strnlen(value, static_cast<size_t>(c->elem_len)));
        std::string date;
        // date_from_engine needs a reference to ask for a date edit. This one stands for no item,
        // which leads to kDefaultDateEdit.
        ItemRef none;
        fld_ref_init(&none);
        none.kind = DBI_TARGET_NONE;
        return date_from_engine(text.c_str(), &none, &date) ? date : "";
    }
    return std::string(value, strnlen(value, static_cast<size_t>(c->elem_len)));
}

// The row text of buffer row r: each column with a width, padded or cut to
// it, the separator between; the line stops before a column that would pass
// kExchangeLineMax characters, and the last column's trailing blanks are cut.
std::string row_text(CursorRecord* cursor, int r) {
    EngineRecord* engine = dbi_engine_current();
    std::string line;
    std::string separator = separator_of(cursor);
    bool first = true;
    int i = 1;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next, ++i) {
        // A column of width 0 is left out with its separator, but i still advances, because
        // engine->index is the column's position in the whole list.
        if (c->target_len <= 0) continue;
        if ((cursor->flags & CUR_SPOOL_READING) == 0) {
            engine->index = i;
            engine->arg = c;
            dbi_support_call(DMOP_COLUMN_ROW);
            engine->arg = nullptr;
        }
        size_t width = static_cast<size_t>(c->target_len);
        size_t added = (first ? 0 : separator.size()) + width;
        // The line ends here even if a later, narrower column would fit. With the default
        // separator, widths 1000 and 21 give 1023 characters and fit; 1000 and 22 give 1024, and
        // the second column is dropped.
        if (line.size() + added > kExchangeLineMax) break;
        if (!first) line += separator;
        std::string text = value_text(c, r);
        // resize both pads a short text with blanks and cuts a long one, which keeps the columns
        // aligned from row to row.
        text.resize(width, ' ');
        line += text;
        first = false;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The heading line (column names) or the line of dashes.
std::string heading_text(const CursorRecord* cursor, bool dashes) {
    std::string line;
    std::string separator = separator_of(cursor);
    bool first = true;
    for (const DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next) {
        if (c->target_len <= 0) continue;
        size_t width = static_cast<size_t>(c->target_len);
        if (line.size() + (first ? 0 : separator.size()) + width > kExchangeLineMax) break;
        if (!first) line += separator;
        std::string text = dashes ? std::string(width, '-') : std::string(c->name);
        text.resize(width, ' ');
        line += text;
        first = false;
    }
    return line;
}

// Widths and formats of row texts: a FORMAT text beginning with "%" is the
// column's format and gives its width; one naming an item gives that item's
// length; otherwise the column's display width.
void row_formats_prepare(CursorRecord* cursor) {
    int i = 1;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next, ++i) {
        // The nodes may still carry the format of an earlier call; it is released first, since the
        // FORMAT texts may have changed.
        sm_ffree(c->format);
        c->format = nullptr;
        int width = c->width;
        const char* format = dbi_format_text(c->name, i);
        if (format != nullptr && format[0] == '%') {
            c->format = static_cast<char*>(sm_fmalloc(std::strlen(format) + 1));
            if (c->format != nullptr) std::memcpy(c->format, format, std::strlen(format) + 1);
            const char* digit = format;
            while (*digit != '\0' && (*digit < '0' || *digit > '9')) ++digit;
            // The first number in the format is the width: "%8.2" gives 8 and "%-10.3" gives 10. A
            // bare "%" gives 0, and the column is then left out of the row texts.
            width = std::atoi(digit);
        } else if (format != nullptr) {
            ItemRef item;
            // The item is resolved only for its length and released at once; if the name does not
            // resolve, the display width stays.
            if (fld_ref_resolve(&item, format, 0, 0, 0, REF_WHOLE) != nullptr) {
                width = item.length;
                fld_ref_free(&item, 0);
            }
        }
        c->target_len = width > 0 ? width : 0;
    }
}

void line_write(std::FILE* file, const std::string& line) {
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
}

}  // namespace

int dbi_targets_resolve(DbiColumnNode* columns) {
    int smallest = INT_MAX;
    bool any = false;
    int i = 1;
    for (DbiColumnNode* c = columns; c != nullptr; c = c->next, ++i) {
        // Targets from an earlier call are released before they are set up anew, so the function
        // can be called again on the same columns.
        fld_ref_free(&c->target, 0);
        fld_ref_init(&c->target);
        c->target.kind = DBI_TARGET_NONE;
        c->target_len = 0;
        const char* name = dbi_alias_name(c->name, i);
        // A column without a name or a resolvable item keeps DBI_TARGET_NONE and does not limit
        // the page.
        if (name == nullptr || name[0] == '\0') continue;
        int limit = INT_MAX;
        // A name is looked up first as a binary buffer, then as a BLOB transfer, and only then as
        // an item, so a buffer hides a field of the same name.
        if (BinaryBuffer* binary = dbi_bin_find(name); binary != nullptr) {
            c->target.kind = DBI_TARGET_BINARY;
            c->target.object = binary;
            c->target_len = dbi_bin_length(binary);
            limit = dbi_bin_count(binary);
        } else if (BlobTransfer* blob = dbi_blob_find(name); blob != nullptr) {
            c->target.kind = DBI_TARGET_BLOB;
            c->target.object = blob;
            EngineRecord* engine = dbi_engine_current();
            c->target_len = engine != nullptr ? engine->blob_size : 0;
            limit = blob->count;
        } else {
            ItemRef ref;
            if (fld_ref_resolve(&ref, name, 0, 0, 0, REF_WHOLE) == nullptr) continue;
            // A target named with an occurrence can hold one row only. Otherwise its occurrence
            // count is the limit, and a count below 1 means no limit.
            limit = (ref.flags & REF_OCC_GIVEN) != 0 ? 1 : fld_ref_max_occur(&ref);
            if (limit < 1) limit = INT_MAX;
            c->target = ref;
            // The node keeps only the description of the item. Its copy gives up data and
            // ownership before ref is freed, so that the storage is released once and the node is
            // left without a stale pointer.
            c->target.data = nullptr;
            c->target.flags &= static_cast<uint16_t>(~REF_OWNED);
            fld_ref_free(&ref, 0);
            c->target_len = c->target.length > 0 ? c->target.length : REF_VALUE_MAX;
            // A word-wrapped item takes one text over all its lines: a row's
            // value may fill them all, and a page is that one row.
            if (limit != INT_MAX && dbi_item_is_wrapped(&c->target)) {
                // An item of 5 lines with 40 characters each gets a target_len of 200 and a limit
                // of 1.
                const long whole = static_cast<long>(c->target_len) * limit;
                c->target_len = whole > INT_MAX ? INT_MAX : static_cast<int>(whole);
                limit = 1;
            }
        }
        any = true;
        if (limit < smallest) smallest = limit;
    }
    if (!any) return 0;
    // The smallest limit wins, since a page must fit every target: with 10 and 5 occurrences it
    // has 5 rows. INT_MAX left over means that targets exist but none sets a limit.
    return smallest == INT_MAX ? dbi_max_fetches() : smallest;
}

int dbi_rows_left_compute(CursorRecord* cursor) {
    cursor->first_occ = cursor->occur_first;
    // A negative occur_first asks for the current occurrence; whatever is still below 1 becomes 1,
    // so the arithmetic below can rely on first_occ being at least 1.
    if (cursor->first_occ < 0) cursor->first_occ = sm_occur_no();
    if (cursor->first_occ < 1) cursor->first_occ = 1;
    fld_ref_free(&cursor->row_target, 0);
    fld_ref_init(&cursor->row_target);
    cursor->row_target.kind = DBI_TARGET_NONE;
    const char* row_target = dbi_row_target_name(cursor);
    if (rows_only_to_file(cursor) || (row_target != nullptr && row_target[0] != '\0')) {
        // Rows go out as whole lines here, so the column targets are dropped and
        // row_formats_prepare sets target_len to text widths instead of item lengths.
        for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next) {
            fld_ref_free(&c->target, 0);
            fld_ref_init(&c->target);
            c->target.kind = DBI_TARGET_NONE;
        }
        row_formats_prepare(cursor);
        if (rows_only_to_file(cursor)) {
            // A file has no occurrences that could run out, so the page is not limited from here.
            cursor->rows_left = INT_MAX;
            return cursor->rows_left;
        }
        ItemRef item;
        if (fld_ref_resolve(&item, row_target, 0, 0, 0, REF_WHOLE) == nullptr) {
            cursor->rows_left = 0;
            return 0;
        }
        cursor->row_target = item;
        cursor->row_target.data = nullptr;
        cursor->row_target.flags &= static_cast<uint16_t>(~REF_OWNED);
        fld_ref_free(&item, 0);
        // A heading uses up one occurrence: 10 occurrences from the first on give 10 rows without
        // a heading and 9 with one. The sum is kept in long long and raised to 0 when first_occ
        // lies beyond the item.
        long long left = static_cast<long long>(fld_ref_max_occur(&cursor->row_target)) - cursor->first_occ +
                         ((cursor->out_flags & DBI_OUT_HEADING) == 0 ? 1 : 0);
        if (left < 0) left = 0;
        cursor->rows_left = static_cast<int>(left < cursor->occur_max ? left : cursor->occur_max);
        return cursor->rows_left;
    }
    int n = dbi_targets_resolve(cursor->columns);
    // This also covers a result of 0, when no column has a target, because first_occ is at least
    // 1.
    if (n < cursor->first_occ) {
        cursor->rows_left = 0;
    } else if ((cursor->mode_flags & CUR_MODE_BROWSE) != 0) {
        cursor->rows_left = 1;
    } else {
        // Both ends count: 10 occurrences from the third on leave 10 - 3 + 1 = 8 rows, cut to
        // occur_max if that is smaller.
        long long left = static_cast<long long>(n) - cursor->first_occ + 1;
        cursor->rows_left = static_cast<int>(left < cursor->occur_max ? left : cursor->occur_max);
    }
    return cursor->rows_left;
}

int dbi_item_clear_range(ItemRef* item, int first, int count) {
    // A BLOB transfer's occurrences are the engine's to fill.
    if (item == nullptr || item->kind == DBI_TARGET_NONE || item->kind == DBI_TARGET_BLOB) return 0;
    if (item->kind == DBI_TARGET_BINARY) {
        auto* binary = static_cast<BinaryBuffer*>(item->object);
        for (int k = 0; k < count && first + k <= dbi_bin_count(binary); ++k) dbi_bin_occur_delete(binary, first + k);
        return 0;
    }
    int size = fld_ref_max_occur(item);
    // An item named with its own occurrence has only that one emptied, whatever range was asked
    // for.
    if ((item->flags & REF_OCC_GIVEN) != 0) {
        first = item->occurrence;
        count = 1;
    }
    for (int k = 0; k < count; ++k) {
        // A size of 0 or less sets no bound here; the loop then ends by count or when the seek
        // fails.
        if (size > 0 && first + k > size) break;
        ItemRef ref = *item;
        ref.data = nullptr;
        ref.flags &= static_cast<uint16_t>(~REF_OWNED);
        if (fld_ref_seek(&ref, first + k, REF_WRITE) == nullptr) break;
        fld_ref_put(&ref, "");
        fld_ref_free(&ref, 0);
    }
    return 0;
}

int dbi_item_clear_all(ItemRef* item) {
    if (item == nullptr || item->kind == DBI_TARGET_BLOB) return 0;
    int count = item->kind == DBI_TARGET_BINARY ? dbi_bin_count(static_cast<BinaryBuffer*>(item->object))
                                                : fld_ref_max_occur(item);
    // An item that reports no count still has its first occurrence emptied.
    return dbi_item_clear_range(item, 1, count > 0 ? count : 1);
}

int dbi_targets_clear(CursorRecord* cursor) {
    // Heading and dashes are written while rows_fetched is still 0, so that they come once, before
    // the first row. heading_text depends on the widths in target_len, so dbi_rows_left_compute
    // must have run.
    if (cursor->out_file != nullptr && (cursor->out_flags & DBI_OUT_HEADING) != 0 && cursor->rows_fetched == 0) {
        line_write(cursor->out_file, heading_text(cursor, false));
        line_write(cursor->out_file, heading_text(cursor, true));
    }
    if (rows_only_to_file(cursor)) return 0;
    if (cursor->row_target.kind != DBI_TARGET_NONE) {
        if ((cursor->out_flags & DBI_OUT_HEADING) != 0 && cursor->rows_fetched == 0 &&
            fld_ref_max_occur(&cursor->row_target) > 1) {
            ItemRef ref = cursor->row_target;
            if (fld_ref_seek(&ref, cursor->first_occ, REF_WRITE) != nullptr) {
                fld_ref_put(&ref, heading_text(cursor, false).c_str());
                fld_ref_free(&ref, 0);
                // The heading took this occurrence, so the rows start at the next one. rows_left
                // already allows for it: with 10 occurrences, occurrences 2 to 10 are cleared for
                // 9 rows. Rows must therefore be moved to first_occ as it stands after this call.
                ++cursor->first_occ;
            }
        }
        return dbi_item_clear_range(&cursor->row_target, cursor->first_occ, cursor->rows_left);
    }
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next)
        dbi_item_clear_range(&c->target, cursor->first_occ, cursor->rows_left);
    return 0;
}

int dbi_column_move(DbiColumnNode* c, int first, int count) {
    // The engine moved the value through the transfer; its occurrences are stored.
    if (c->target.kind == DBI_TARGET_BLOB) {
        for (int r = 0; r < count; ++r) dbi_blob_store(static_cast<BlobTransfer*>(c->target.object), first + r);
        return 0;
    }
    if (c->target.kind == DBI_TARGET_NONE || (c->bind_type & DBI_FT_TYPE_MASK) == kTypeNotMoved) return 0;
    for (int r = 0; r < count; ++r) {
        if (c->target.kind == DBI_TARGET_BINARY) {
            int result = move_binary(c, r, first + r);
            if (result == 1) break;
            if (result != 0) return result;
            continue;
        }
        ItemRef ref;
        // Running out of occurrences ends the column without an error; the values left in the
        // buffer are not put anywhere.
        if (target_at(c, &ref, r, first + r) == nullptr) break;
        int result = move_value(c, r, &ref);
        if (result == 0) fetched_occurrence_marks(&ref);
        fld_ref_free(&ref, 0);
        // Tested only after the reference is freed, so that an error does not leak it. Negative
        // results are passed over and the next row is tried.
        if (result > 0) return result;
    }
    return 0;
}

int dbi_rows_move(CursorRecord* cursor, int first, int count) {
    EngineRecord* engine = dbi_engine_current();
    if (cursor->out_file != nullptr) {
        // The file is written before any target is touched. Buffer rows count from 0, while first
        // applies only to the occurrences of the targets.
        for (int r = 0; r < count; ++r) line_write(cursor->out_file, row_text(cursor, r));
        if (rows_only_to_file(cursor)) return 0;
    }
    if (cursor->row_target.kind != DBI_TARGET_NONE) {
        for (int r = 0; r < count; ++r) {
            ItemRef ref = cursor->row_target;
            if (fld_ref_seek(&ref, first + r, REF_WRITE) == nullptr) break;
            fld_ref_put(&ref, row_text(cursor, r).c_str());
            fld_ref_free(&ref, 0);
        }
        return 0;
    }
    int i = 1;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next, ++i) {
        // Rows read back from a spool need no call to the engine. Otherwise it is told of each
        // column before its values are moved, and an error ends the page with the earlier columns
        // already filled.
        if ((cursor->flags & CUR_SPOOL_READING) == 0 && engine != nullptr) {
            engine->index = i;
            engine->arg = c;
            int result = dbi_support_call(DMOP_COLUMN_ROW);
            engine->arg = nullptr;
            if (result != 0) return result;
        }
        int result = dbi_column_move(c, first, count);
        if (result != 0) return result;
    }
    return 0;
}

int dbi_hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 0 is also the value of the digit '0', so a caller that must tell them apart has to check the
    // text first, as dbi_hex_decode does through dbi_hex_digits.
    return 0;
}

int dbi_hex_digits(const char* text) {
    // strchr also finds the terminator of its search text, so the separate test for '\0' is what
    // stops the count at the end of text.
    int n = 0;
    while (text != nullptr && text[n] != '\0' && std::strchr("0123456789abcdefABCDEF", text[n]) != nullptr) ++n;
    return n;
}

int dbi_is_hex(const char* text) {
    if (text == nullptr) return 0;
    size_t n = std::strlen(text);
    return n % 2 == 0 && static_cast<size_t>(dbi_hex_digits(text)) == n ? 1 : 0;
}

void dbi_hex_encode(char* out, int out_size, const unsigned char* bytes, int n) {
    if (out == nullptr || out_size <= 0) return;
    int k = 0;
    // One place is always kept for the terminator. If out_size is even, the last byte may lose its
    // low half: the bytes AB CD with an out_size of 4 give "ABC".
    for (int b = 0; b < n && k + 1 < out_size; ++b) {
        out[k++] = kHexDigits[bytes[b] >> 4];
        if (k + 1 < out_size) out[k++] = kHexDigits[bytes[b] & 0xf];
    }
    out[k] = '\0';
}

int dbi_hex_decode(unsigned char* out, int out_size, const char* text) {
    if (out == nullptr || out_size <= 0 || text == nullptr) return 0;
    int digits = dbi_hex_digits(text);
    if (digits > 2 * out_size) digits = 2 * out_size;
    int n = 0;
    int k = 0;
    // An odd first digit becomes a byte of its own, so that the rest pairs up: "ABC" gives the
    // bytes 0A and BC when out has room for two.
    if (digits % 2 == 1) {
        out[n++] = static_cast<unsigned char>(dbi_hex_value(text[0]));
        k = 1;
    }
    for (; k + 1 < digits && n < out_size; k += 2)
        out[n++] = static_cast<unsigned char>(dbi_hex_value(text[k]) << 4 | dbi_hex_value(text[k + 1]));
    return n;
}

// A negative length from fld_ww_length means that the item is not word-wrapped; 0 is a wrapped
// item that is empty.
bool dbi_item_is_wrapped(ItemRef* item) { return item != nullptr && fld_ww_length(item) >= 0; }

int dbi_item_put_wrapped(ItemRef* item, const char* text) {
    return fld_ref_pwrap(item, text != nullptr ? text : "");
}
