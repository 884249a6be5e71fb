// Bit operations on field elements and occurrences, the rotating temporary
// buffers, the allocation that ends the program when memory runs out, and the
// two character translation tables.
//
// The flag bits of an element (character edit, REQD, VALIDED, MDT, CLRINP,
// input options, protection, selection) are read and changed through one
// operation on an item reference, numbered N_ALL (0) to N_EDMASK (28); the
// exported sm_bitop family (include/sm_field.h) resolves its item with the same
// addressing variants as the field access functions. The plain, sm_n_ and
// sm_e_ forms work at field level, the sm_i_ and sm_o_ forms and fld_ref_bitop at
// occurrence level: there an occurrence of a scrolling array keeps its own
// protection nibble (in the low nibble of its state byte, marked by OPROTECT).
//
// Temporary buffers: ten 256-byte buffers handed out in turn. Every function
// that returns text "in a temporary buffer" takes the next one; its text stays
// valid until ten more have been handed out. Callers copy what they keep.
//
// One thread.
#pragma once

#include <cstddef>

struct ItemRef;
struct FieldRecord;

// ---- Operations and bit numbers ----------------------------------------------

constexpr int BIT_CLR = 1;
constexpr int BIT_SET = 2;
constexpr int BIT_TOGL = 3;
constexpr int BIT_TST = 4;

enum FieldBit : int {
    N_ALL = 0,
    N_DIGIT = 1,
    N_YES_NO = 2,
    N_ALPHA = 3,
    N_NUMERIC = 4,
    N_ALPHNUM = 5,
    N_FCMASK = 6,
    N_RTJUST = 7,
    N_REQD = 8,
    N_VALIDED = 9,
    N_MDT = 10,
    N_CLRINP = 11,
    N_MENU = 12,
    N_UPPER = 13,
    N_LOWER = 14,
    N_INPUT_08 = 15,
    N_FILLED = 16,
    N_NOTAB = 17,
    N_WRAP = 18,
    N_ADDLEDS = 19,
    N_EPROTECT = 20,
    N_TPROTECT = 21,
    N_CPROTECT = 22,
    N_VPROTECT = 23,
    N_ALLPROTECT = 24,
    N_SELECTED = 25,
    N_OPROTECT = 26,
    N_USRFLAG = 27,
    N_EDMASK = 28,
};
constexpr int N_LAST_BIT = N_EDMASK;

// Results beside the bit's state (0 or 1).
constexpr int BIT_E_ITEM = -1;      // no item, no value, or a refused selection
constexpr int BIT_E_NUMBER = -2;    // bit number above 28
constexpr int BIT_E_REFUSED = -3;   // the item's kind, a read-only bit, or a setter refused

// Presentation control-hook operation told before a field item's bit changes,
// with the bit number and a FldBitNotice.
constexpr int CTL_FIELD_BIT = 1795;
struct FldBitNotice {
    void* element;      // ElementRecord
    int occurrence;
    int state;          // the state before the change
};

// ---- Bit operations ------------------------------------------------------------

// The operation on an item at occurrence level; the bit's state before it (for
// BIT_TST the state), or BIT_E_ITEM, BIT_E_NUMBER, BIT_E_REFUSED.
int fld_ref_bitop(ItemRef* ref, int operation, int bit);
// The same at field level (the protection byte itself, never an occurrence's
// own copy).
int fld_ref_bitop_field(ItemRef* ref, int operation, int bit);
// sm_o_bitop with the field's first field number, on the field's screen made
// current for the call.
int fld_elem_bitop(FieldRecord* field, int occurrence, int operation, int bit);

// MDT tests by field number, and by field number and occurrence, on the current
// screen: 1 set, 0 not, negative as sm_bitop.
int fld_tst_mdt(int field_number);
int fld_o_tst_mdt(int field_number, int occurrence);

// ---- Temporary buffers and allocation ---------------------------------------------

constexpr int FLD_TMP_BUFFERS = 10;
constexpr int FLD_TMP_BUFFER_SIZE = 256;

// The next temporary 256-byte buffer, its first byte zero. Owned by this module;
// valid until FLD_TMP_BUFFERS further buffers have been handed out.
char* fld_tmp_buffer();

// Memory from the runtime allocator (freed with sm_ffree). When it fails the text
// of the out-of-memory message (32769) is printed with sm_err_print and the
// process ends with exit code 2; never returns null.
void* fld_alloc_or_exit(size_t size);

// ---- Translation tables ---------------------------------------------------------

constexpr int XLATE_KEYS = 0;      // keys below 256 read from the keyboard
constexpr int XLATE_DISPLAY = 1;   // field and label texts shown

// The installed table of that kind (256 entries), or null.
const unsigned char* fld_xlate_table(int which);
