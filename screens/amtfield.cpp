// Amounts and doubles in fields; see amtfield.h.
#include "screens/amtfield.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "props/objhdr.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_amount.h"
#include "sm_option.h"

namespace {

// Scale parameters: attribute 14, a 12-byte record whose byte 10 holds the
// decimal places; the older, longer form holds them as text from byte 12.
constexpr int kAttrScale = 14;

// FTYPE data byte: the low nibble the type, the high nibble the precision;
// types above this one carry their places.
constexpr int kFtypeLastUntyped = 2;

// Gives null for a null item, an item without an object, or a kind above REF_STORED_OCC; only
// kinds up to that one are read as holding an ElementRecord. A non-null result therefore also
// proves that ref itself is not null, which fld_ref_amount_left relies on.
const FieldRecord* amtfield_field_of(const ItemRef* ref) {
    if (ref == nullptr || ref->object == nullptr || ref_kind(ref->kind) > REF_STORED_OCC) return nullptr;
    return static_cast<const ElementRecord*>(ref->object)->field;
}

// Copies text, cut to the buffer.
void amtfield_copy_cut(char* out, size_t size, const char* text) {
    // Stopping at size - 1 keeps room for the terminator, so size must be at least 1: a size of 0
    // would wrap to a huge limit. A null text gives an empty string.
    size_t n = text != nullptr ? strnlen(text, size - 1) : 0;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

// Shared by the sm_amt_format family. A null name means the item is addressed by number, otherwise
// field is passed as 0. An item that does not resolve gives -1 before any text is looked at.
int amount_format(const char* name, int field, int element, int occurrence, const char* text) {
    ResolvedRef r(name, field, element, occurrence, REF_WRITE);
    return r.item == nullptr ? -1 : fld_ref_amount_format(r.item, text);
}

// Resolves with REF_WHOLE, unlike the REF_WRITE of the two putting helpers. When the item does not
// resolve, the result is null and the caller's text stays as it was.
char* amount_strip(const char* name, int field, int element, int occurrence, char* text) {
    ResolvedRef r(name, field, element, occurrence, REF_WHOLE);
    return r.item == nullptr ? nullptr : fld_ref_amount_strip(r.item, text);
}

int put_double(const char* name, int field, int element, int occurrence, double value, const char* format) {
    ResolvedRef r(name, field, element, occurrence, REF_WRITE);
    return r.item == nullptr ? -1 : fld_ref_put_double(r.item, value, format);
}

}  // namespace

bool fld_ref_amount_edit(const ItemRef* ref, unsigned char* out) {
    return fld_amount_edit_of(amtfield_field_of(ref), out);
}

bool fld_amount_edit_of(const FieldRecord* field, unsigned char* out) {
    // Cleared before any check, so on a false result the caller still holds an all-zero edit,
    // which fld_ref_put_double passes on to fld_ref_amount_left.
    std::memset(out, 0, AMT_EDIT_SIZE);
    if (field == nullptr) return false;
    const uint8_t* item = edit_find(field->header.ext, ATTR_CURRED);
    if (item == nullptr) return false;
    // The item's first byte is a length that counts its two leading bytes, so a value of 10 leaves
    // 8 data bytes. A length of 2 or less gives 0 instead of wrapping below zero.
    const size_t data = item[0] > 2 ? static_cast<size_t>(item[0]) - 2 : 0;
    // Copies at most AMT_EDIT_SIZE bytes. A shorter item leaves the rest of out zero, and the
    // numbered format is then applied to this copy, not to the field's stored attribute.
    std::memcpy(out, item + 2, data < AMT_EDIT_SIZE ? data : AMT_EDIT_SIZE);
    // A malformed numbered format leaves what it could read; the edit is used as it is.
    fld_amount_edit_load(out);
    return true;
}

bool fld_ref_amount_left(const ItemRef* ref, const unsigned char* edit) {
    const FieldRecord* field = amtfield_field_of(ref);
    // The widget rule wins over the edit: for anything but a text widget, byte AMT_LEFT_JUSTIFY is
    // ignored. For a text widget or an item without a field, a null edit means not left.
    if (field != nullptr && field->widget_type != WT_TEXT) return (ref->protect & PROT_RTJUST) == 0;
    return edit != nullptr && edit[AMT_LEFT_JUSTIFY] != 0;
}

char* fld_amount_format(char* buffer, const unsigned char* edit, const ItemRef* ref) {
    if (buffer == nullptr || edit == nullptr || ref == nullptr) return nullptr;
    return amt_format_text(buffer, AMT_WORK_SIZE, edit, ref->length, fld_ref_amount_left(ref, edit));
}

int fld_ref_amount_format(ItemRef* ref, const char* text) {
    if (ref == nullptr) return -1;
    std::array<char, AMT_WORK_SIZE> work{};
    std::array<unsigned char, AMT_EDIT_SIZE> edit{};
    int result = 0;
    if (fld_ref_amount_edit(ref, edit.data())) {
        // The text is formatted into work, so the caller's string stays unchanged. A nonzero
        // result is kept while the put below still runs.
        result = amt_reformat(text, edit.data(), ref->length, fld_ref_amount_left(ref, edit.data()), work.data(),
                              work.size());
    } else {
        // Without an edit the text is copied first because amt_plain_decimal works in place. Text
        // longer than the work buffer is cut.
        amtfield_copy_cut(work.data(), work.size(), text);
        amt_plain_decimal(work.data());
    }
    const int put = fld_ref_put(ref, work.data());
    // A formatting failure outranks the put's result: -2 from the layout with a put of 0 returns
    // -2, while a layout of 0 with a put of -1 returns -1.
    return result != 0 ? result : put;
}

char* fld_ref_amount_strip(ItemRef* ref, char* text) {
    if (ref == nullptr) return nullptr;
    if (text == nullptr) {
        text = fld_tmp_buffer();
        // fld_tmp_buffer ends only the first byte, so the rest of a reused buffer still holds an
        // earlier result until it is cleared here.
        std::memset(text, 0, FLD_TMP_BUFFER_SIZE);
        fld_ref_get_text(text, ref);
    }
    std::array<unsigned char, AMT_EDIT_SIZE> edit{};
    const bool has_edit = fld_ref_amount_edit(ref, edit.data());
    // Null, not the zeroed array, tells the stripper that the item has no amount edit.
    return fld_amount_strip(text, has_edit ? edit.data() : nullptr);
}

int fld_ref_double_places(const ItemRef* ref, int* force) {
    // Cleared before the first return, so every path except the typed FTYPE one reports 0.
    if (force != nullptr) *force = 0;
    int places = opt_get(DECIMAL_PLACES);
    const FieldRecord* field = amtfield_field_of(ref);
    if (field == nullptr) return places;
    const uint8_t* ftype = edit_find(field->header.ext, ATTR_FTYPE);
    // The length must exceed 2 before byte 2 is read, since the first two bytes are not data. A
    // data byte of 0x27 has type 7, above 2, so it gives 2 places and sets force; 0x21 has type 1
    // and falls through to the scale check.
    if (ftype != nullptr && ftype[0] > 2 && (ftype[2] & 0x0f) > kFtypeLastUntyped) {
        if (force != nullptr) *force = 1;
        return ftype[2] >> 4;
    }
    // Both conditions are needed: a scale widget without scale parameters keeps the DECIMAL_PLACES
    // value.
    if ((field->widget_type == WT_HSCALE || field->widget_type == WT_VSCALE) &&
        edit_find(field->header.ext, kAttrScale) != nullptr) {
        places = scale_decimals(field);
    }
    return places;
}

int fld_ref_put_double(ItemRef* ref, double value, const char* format) {
    if (ref == nullptr) return -1;
    int force = 0;
    const int places = fld_ref_double_places(ref, &force);
    std::array<unsigned char, AMT_EDIT_SIZE> edit{};
    const bool has_edit = fld_ref_amount_edit(ref, edit.data());
    std::array<char, AMT_WORK_SIZE> text{};
    // Without an edit, fld_ref_amount_left still receives the zeroed array, so a text widget reads
    // as not left.
    const int fit = amt_double_for_field(value, format, places, force, has_edit ? edit.data() : nullptr,
                                         ref->length, fld_ref_amount_left(ref, edit.data()), text.data(),
                                         text.size());
    const int put = fld_ref_put(ref, text.data());
    // The text is put even when the double did not fit; only AMT_DOUBLE_NO_FIT then replaces the
    // put's result.
    return fit == AMT_DOUBLE_NO_FIT ? AMT_DOUBLE_NO_FIT : put;
}

// ---- Exported variants ---------------------------------------------------------------

extern "C" {

int sm_amt_format(int n, const char* text) { return amount_format(nullptr, n, 0, 0, text); }
int sm_o_amt_format(int n, int occurrence, const char* text) {
    return amount_format(nullptr, n, 0, occurrence, text);
}
int sm_n_amt_format(const char* name, const char* text) {
    // A null name is refused here because the helper would take it as addressing by number, with
    // field 0.
    return name == nullptr ? -1 : amount_format(name, 0, 0, 0, text);
}
int sm_e_amt_format(const char* name, int element, const char* text) {
    return name == nullptr ? -1 : amount_format(name, 0, element, 0, text);
}
int sm_i_amt_format(const char* name, int occurrence, const char* text) {
    return name == nullptr ? -1 : amount_format(name, 0, 0, occurrence, text);
}

char* sm_strip_amt_ptr(int n, char* text) { return amount_strip(nullptr, n, 0, 0, text); }
char* sm_o_strip_amt_ptr(int n, int occurrence, char* text) {
    return amount_strip(nullptr, n, 0, occurrence, text);
}
char* sm_n_strip_amt_ptr(const char* name, char* text) {
    return name == nullptr ? nullptr : amount_strip(name, 0, 0, 0, text);
}
char* sm_e_strip_amt_ptr(const char* name, int element, char* text) {
    return name == nullptr ? nullptr : amount_strip(name, 0, element, 0, text);
}
char* sm_i_strip_amt_ptr(const char* name, int occurrence, char* text) {
    return name == nullptr ? nullptr : amount_strip(name, 0, 0, occurrence, text);
}

int sm_dtofield(int n, double value, const char* format) { return put_double(nullptr, n, 0, 0, value, format); }
int sm_o_dtofield(int n, int occurrence, double value, const char* format) {
    return put_double(nullptr, n, 0, occurrence, value, format);
}
int sm_n_dtofield(const char* name, double value, const char* format) {
    return name == nullptr ? -1 : put_double(name, 0, 0, 0, value, format);
}
int sm_e_dtofield(const char* name, int element, double value, const char* format) {
    return name == nullptr ? -1 : put_double(name, 0, element, 0, value, format);
}
int sm_i_dtofield(const char* name, int occurrence, double value, const char* format) {
    return name == nullptr ? -1 : put_double(name, 0, 0, occurrence, value, format);
}

}  // extern "C"
