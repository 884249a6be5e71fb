// Field query and attribute functions: a field's data type, length and data
// length, whether it holds its null value or reads as yes or no, the occurrence
// under the cursor, the protection bits of an element or occurrence, protecting
// and unprotecting, and changing the display attribute of an element or of an
// occurrence. The option table (sm_option) is in screens/options.h.
//
// Null edit (attribute NULLFLD, 52): a first byte 'y' (the null text repeats
// through the whole field) or 'n' (it occurs once), then the null text. A
// record of fewer than three data bytes stands for the default null edit, which
// the message table derives from SM_NULLEDIT and SM_RP_NULL.
//
// The exported sm_ forms are in include/sm_field.h. One thread.
#pragma once

#include <cstdint>

struct ItemRef;
struct FieldRecord;
struct ScreenRecord;

// Attribute codes read here.
constexpr int ATTR_FTYPE = 16;
constexpr int ATTR_FCMASK = 43;
constexpr int ATTR_EDITMASK = 12;
constexpr int ATTR_SDATETIME = 45;
constexpr int ATTR_UDATETIME = 46;
constexpr int ATTR_CURRED = 47;
constexpr int ATTR_NULLFLD = 52;

// Type codes and modifier bits of sm_ftype.
constexpr int FT_CHAR = 2;
constexpr int FT_DIGITS = 4;
constexpr int FT_NUMERIC = 8;
constexpr int FT_AMOUNT = 17;
constexpr int FT_DATETIME = 18;
constexpr int FT_YES_NO = 19;
constexpr int FT_NULL_EDIT = 0x20;
constexpr int FT_REQUIRED = 0x40;
constexpr int FT_WRAP = 0x80;
constexpr int FT_OMIT = 0x100;

// A null edit: whether the text repeats, and the text (not terminated).
struct NullEdit {
    bool repeat;
    const char* text;
    int length;
};

// The field's null edit into *out; false when it has none.
bool fld_widget_null_edit(const FieldRecord* field, NullEdit* out);
// The null edit of a reference's field; false for other items and fields without one.
bool fld_ref_null_text(const ItemRef* ref, NullEdit* out);
// 1 when value (length characters; null: missing) matches the null edit.
int fld_null_text_match(const char* value, const NullEdit* null_edit, int length, uint8_t protect);
// 1 when a text counts as empty for a field with that null edit (or none), edit
// byte (character edit) and protection byte.
int fld_text_is_empty(const NullEdit* null_edit, const char* text, int length, uint8_t edit, uint8_t protect);
// The display width of a field: the field length (the window of a shifting
// field), 4 less for radio buttons and check boxes.
int fld_widget_display_length(const FieldRecord* field);

// The sm_ftype worker; *places (when not null) the decimal places.
int fld_ref_ftype(const ItemRef* ref, int* places);
// 1 null, 0 not, -1 no item.
int fld_ref_is_null(const ItemRef* ref);
int fld_ref_is_yes(const ItemRef* ref);
int fld_ref_is_no(const ItemRef* ref);

// Protection bits of an occurrence of field n of a screen (k 0: the element's
// own), ANDed with mask; hidden fields count as TPROTECT.
int scr_fld_occ_protected(ScreenRecord* screen, int field_number, int occurrence, int mask);
int fld_occ_protected(int field_number, int occurrence, int mask);
// The same for the field widget of an object id of a registry; 0 when the id
// names no field widget.
int obj_fld_occ_protected(int registry, int id, int occurrence, int mask);

// Presentation control-hook operation told when a display attribute changes,
// with a FldAttrNotice.
constexpr int CTL_FIELD_ATTRIBUTE = 1800;
struct FldAttrNotice {
    void* element;
    uint32_t old_attribute;
    int occurrence_level;
};

// (attribute & ~mask) | bits as the element's display attribute; 0, or -1 for an
// item that is no element or shown occurrence.
int fld_ref_attr_change(ItemRef* ref, int bits, int mask);
// The same for the occurrence's own attribute; 0, or -1 for no item.
int fld_ref_occ_attr_change(ItemRef* ref, int bits, int mask);
// Sets (on) or clears protection bits in every element of the field of
// element n of the current screen (and the defaults of its scrolling array).
int fld_array_protect(int field_number, int bits, int on);
