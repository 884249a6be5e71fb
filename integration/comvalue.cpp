// Conversion between the runtime's values and VARIANTs for the COM client:
// reading an argument expression, choosing an argument's VARIANT type (with
// the typed form "@i4(7)"), filling VARIANT data from a value, turning a
// result VARIANT into text, and freeing a call's VARIANTs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/textutil.h"
#include "integration/comclient.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/wwtext.h"
#include "sm_amount.h"
#include "sm_zel.h"
#include "zel/calc.h"
#include "zel/calcref.h"
#include "zel/calcvalue.h"

namespace {

constexpr int kMsgMalloc = 32769;    // SM_MALLOC
constexpr int kMsgFnum = 32776;      // SM_FNUM

struct Cast {
    const char* name;
    VARTYPE type;
};
// The names are compared exactly, case included. Several may share a type: real and r4 both give
// VT_R4.
const Cast kCasts[] = {
    {"bool", VT_BOOL}, {"i8", VT_I8},     {"ui8", VT_UI8},  {"int", VT_INT},   {"ui1", VT_UI1}, {"real", VT_R4},
    {"uint", VT_UINT}, {"ui2", VT_UI2},   {"r4", VT_R4},    {"i1", VT_I1},     {"ui4", VT_UI4}, {"double", VT_R8},
    {"i2", VT_I2},     {"r8", VT_R8},     {"i4", VT_I4},
};

// The text types form a bit mask, so one test covers them all.
bool is_text(const CalcValue* v) { return (calc_type(v) & CALC_TEXT_TYPES) != 0; }

std::string text_of(const CalcValue* v) { return v->v.text ? v->v.text : ""; }

// A text with amount formatting removed.
std::string stripped(const CalcValue* v) {
    std::string text = text_of(v);
    // The strip works in place on a C string, so the copy gets a terminator of its own, and the
    // result is measured again up to where the stripped text ends.
    text.push_back('\0');
    fld_amount_strip(text.data(), v->amount_edit);
    return std::string(text.c_str());
}

// The value as a 64-bit integer (texts stripped and read as decimal, doubles
// truncated). False for an object.
bool value_integer(const CalcValue* v, int64_t* out) {
    // A text never fails here: strtoll stops at the first character that does not fit, so 12abc
    // gives 12 and abc gives 0. A double loses its fraction towards zero, so -2.9 gives -2.
    switch (calc_type(v)) {
    case CALC_DOUBLE: *out = static_cast<int64_t>(v->v.real); return true;
    case CALC_INTEGER: case CALC_LOGICAL: *out = v->v.integer; return true;
    case CALC_FIELD_TEXT: case CALC_STRING: *out = std::strtoll(stripped(v).c_str(), nullptr, 10); return true;
    default: return false;
    }
}

bool value_real(const CalcValue* v, double* out) {
    switch (calc_type(v)) {
    case CALC_DOUBLE: *out = v->v.real; return true;
    case CALC_INTEGER: case CALC_LOGICAL: *out = v->v.integer; return true;
    // As with integers, a text that is no number gives 0 and not a failure.
    case CALC_FIELD_TEXT: case CALC_STRING: *out = std::strtod(stripped(v).c_str(), nullptr); return true;
    default: return false;
    }
}

// The value as the text a BSTR gets.
bool value_text(const CalcValue* v, std::string* out) {
    switch (calc_type(v)) {
    // Unlike the numeric readings, this keeps a text exactly as it is, amount formatting included.
    case CALC_FIELD_TEXT: case CALC_STRING: *out = text_of(v); return true;
    case CALC_DOUBLE: *out = fld_double_format(v->v.real, nullptr, PLACES_VARIABLE, 0, nullptr); return true;
    case CALC_INTEGER: case CALC_LOGICAL: *out = std::to_string(v->v.integer); return true;
    default: return false;
    }
}

// Writes a value of base type `base` at `where` (a VARIANT's data part or a
// by-reference block). 0 or a message number.
int value_store(const CalcValue* v, int base, void* where) {
    int64_t i = 0;
    double d = 0;
    switch (base) {
    case VT_I2: case VT_UI2: case VT_BOOL: {
        if (!value_integer(v, &i)) return COM_MSG_MISMATCH;
        // A true VT_BOOL is -1, with all bits set, so any non-zero value becomes -1. For the other
        // two types the low 16 bits are kept: 65535 is stored as the same bits for VT_I2, where it
        // reads as -1, and for VT_UI2.
        int16_t w = static_cast<int16_t>(base == VT_BOOL ? (i != 0 ? -1 : 0) : i);
        std::memcpy(where, &w, sizeof w);
        return 0;
    }
    case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: {
        if (!value_integer(v, &i)) return COM_MSG_MISMATCH;
        // The signed and unsigned types share this branch because only the low 32 bits are stored.
        int32_t w = static_cast<int32_t>(i);
        std::memcpy(where, &w, sizeof w);
        return 0;
    }
    case VT_I1: case VT_UI1: {
        if (!value_integer(v, &i)) return COM_MSG_MISMATCH;
        int8_t w = static_cast<int8_t>(i);
        std::memcpy(where, &w, sizeof w);
        return 0;
    }
    case VT_I8: case VT_UI8:
        if (!value_integer(v, &i)) return COM_MSG_MISMATCH;
        // This writes eight bytes, so the target must have that much room; a VARIANT's data part
        // and the by-reference blocks made here do.
        std::memcpy(where, &i, sizeof i);
        return 0;
    case VT_R4: {
        if (!value_real(v, &d)) return COM_MSG_MISMATCH;
        float f = static_cast<float>(d);
        std::memcpy(where, &f, sizeof f);
        return 0;
    }
    case VT_R8:
        if (!value_real(v, &d)) return COM_MSG_MISMATCH;
        std::memcpy(where, &d, sizeof d);
        return 0;
    case VT_DISPATCH: case VT_UNKNOWN: {
        // An object value names its object by the calculator's id, which is
        // turned into the COM client's; other values are read as an id.
        if (calc_type(v) == CALC_OBJECT_REF) {
            // An object reference without a positive object id becomes id 0.
            const ObjectId own = v->v.ref ? v->v.ref->object_id : 0;
            i = own > 0 ? pr_id_convert(0, CALC_ID_REGISTRY, own) : 0;
        } else if (!value_integer(v, &i)) {
            return COM_MSG_MISMATCH;
        }
        // IDispatch is asked for even when the type is VT_UNKNOWN, which works because it derives
        // from IUnknown. An interface already stored at the target is not released here, so a
        // caller that replaces one must release it first, as com_return_value does.
        IDispatch* dispatch = nullptr;
        if (FAILED(sm_com_QueryInterface(static_cast<int>(i), &IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
            !dispatch)
            return COM_MSG_MISMATCH;
        // The reference belongs to where it is stored (a VARIANT, a
        // by-reference block or an array element), which releases it once.
        std::memcpy(where, &dispatch, sizeof dispatch);
        return 0;
    }
    case VT_BSTR: case VT_USERDEFINED: {
        std::string text;
        if (!value_text(v, &text)) return COM_MSG_MISMATCH;
        // The target must already hold null or a BSTR that belongs to it, because the old string
        // is freed. This lets a slot be given a new text repeatedly.
        BSTR old = nullptr;
        std::memcpy(&old, where, sizeof old);
        SysFreeString(old);
        const OLECHAR* wide = com_to_wide(text.c_str(), static_cast<int>(text.size()));
        BSTR fresh = SysAllocString(wide);
        if (!fresh) return kMsgMalloc;
        std::memcpy(where, &fresh, sizeof fresh);
        return 0;
    }
    default: return COM_MSG_MISMATCH;
    }
}

// A VARIANT given its own type by the value, and the value.
int variant_fill(const CalcValue* v, VARIANT* target) {
    // A logical becomes VT_I4 here, whereas com_arg_type_choose gives it VT_BOOL.
    VARTYPE own = VT_BSTR;
    switch (calc_type(v)) {
    case CALC_DOUBLE: own = VT_R8; break;
    case CALC_LOGICAL: case CALC_INTEGER: own = VT_I4; break;
    case CALC_OBJECT_REF: own = VT_DISPATCH; break;
    default: own = VT_BSTR; break;
    }
    target->vt = own;
    int r = value_store(v, own, &target->llVal);
    // After a failure the VARIANT is marked empty, so that clearing it later does not try to
    // release data that was never stored.
    if (r != 0) target->vt = VT_EMPTY;
    return r;
}

// Value to VARIANT data (data: the VARIANT's data part; for a by-reference
// type it holds the pointer to the block).
int value_to_variant(const CalcValue* v, int type, void* data) {
    // The base type is separated from the by-reference and array flags, which are handled one
    // after the other below.
    const int base = type & VT_TYPEMASK;
    void* where = data;
    // For a by-reference type the data part holds only an address; from here on the value goes to
    // the block it points to.
    if (type & VT_BYREF) std::memcpy(&where, data, sizeof where);
    if (type & VT_ARRAY) {
        // A plain value given for an array: an array of one element.
        SAFEARRAY* array = nullptr;
        std::memcpy(&array, where, sizeof array);
        if (!array) return kMsgMalloc;
        // The array keeps its lower bound and is resized to one element, whatever size it had.
        SAFEARRAYBOUND one{1, array->rgsabound[0].lLbound};
        if (FAILED(SafeArrayRedim(array, &one))) return kMsgMalloc;
        void* elements = nullptr;
        if (FAILED(SafeArrayAccessData(array, &elements))) return kMsgMalloc;
        // An element of type VT_VARIANT takes its type from the value; otherwise the value is
        // converted to the array's element type.
        int r = base == VT_VARIANT ? variant_fill(v, static_cast<VARIANT*>(elements))
                                   : value_store(v, base, elements);
        SafeArrayUnaccessData(array);
        return r;
    }
    if (base == VT_VARIANT) {
        // A VARIANT cannot directly contain another, only point to one.
        if (!(type & VT_BYREF)) return COM_MSG_MISMATCH;
        return variant_fill(v, static_cast<VARIANT*>(where));
    }
    return value_store(v, base, where);
}

// The typed form "@name(text)" of a string; the cast type, 0 when the text
// has another form.
VARTYPE typed_form(const std::string& text, std::string* inner) {
    // The shortest form that passes has four characters, such as @x(). For @i4(7) the parenthesis
    // is at index 3, the name is the two characters from index 1, and the inner text is the 6 - 3
    // - 2 = 1 character from index 4. An unknown name returns 0, and the text then passes as an
    // ordinary string.
    if (text.size() < 4 || text[0] != '@' || text.back() != ')') return 0;
    // The first parenthesis ends the name, so the inner text may contain parentheses of its own.
    size_t open = text.find('(');
    if (open == std::string::npos) return 0;
    std::string name = text.substr(1, open - 1);
    for (const Cast& c : kCasts) {
        if (name == c.name) {
            *inner = text.substr(open + 1, text.size() - open - 2);
            return c.type;
        }
    }
    return 0;
}

// The caller owns the new value and must both free its contents and delete it.
CalcValue* string_value(const std::string& text) {
    auto* v = new CalcValue{};
    calc_value_set_text(v, text.c_str(), text.size(), CALC_STRING);
    return v;
}

}  // namespace

namespace {

constexpr int kAttrAmountEdit = 47;

// The item's current text as the argument's string value, with the item's
// amount edit (a word-wrapped field is read whole).
int item_text_value(ComArg* arg) {
    std::string text;
    // A negative length means that the field is not word-wrapped.
    const int wrapped = fld_ww_length(arg->item);
    if (wrapped >= 0) {
        // One more byte than the length is needed for the terminator.
        std::vector<char> buffer(static_cast<size_t>(wrapped) + 1);
        fld_ww_read(arg->item, buffer.data(), wrapped + 1, 0);
        text = buffer.data();
    } else {
        char buffer[REF_VALUE_MAX + 1];
        if (fld_ref_get_text(buffer, arg->item) < 0) return kMsgFnum;
        text = buffer;
    }
    // The former value is freed first because item_to_variant calls this for each occurrence with
    // the same argument.
    calc_value_free(arg->value);
    calc_value_set_string(arg->value, text.c_str());
    // The amount edit travels with the text so that stripped() can remove the formatting if a
    // number is wanted later.
    arg->value->amount_edit = edit_get_item(arg->item, kAttrAmountEdit);
    return 0;
}

// A text put into an item: a word-wrapped field is cleared and written whole.
int item_put_text(ItemRef* item, const char* text) {
    // The same length test as in item_text_value decides, so a field is written in the way it is
    // read.
    if (fld_ww_length(item) >= 0) {
        fld_ref_pwrap(item, text);
        return 0;
    }
    return fld_ref_put(item, text) == 0 ? 0 : kMsgFnum;
}

// An item into VARIANT data: one text, or the occurrences holding data as
// array elements.
int item_to_variant(ComArg* arg, int type, void* data) {
    if (!(type & VT_ARRAY)) {
        int r = item_text_value(arg);
        return r != 0 ? r : value_to_variant(arg->value, type, data);
    }
    const int base = type & VT_TYPEMASK;
    void* where = data;
    if (type & VT_BYREF) std::memcpy(&where, data, sizeof where);
    SAFEARRAY* array = nullptr;
    std::memcpy(&array, where, sizeof array);
    if (!array) return kMsgMalloc;
    // A subscripted item supplies only its own occurrence; otherwise the number of occurrences
    // with data sets the array's size, and a negative count is taken as none.
    int count = arg->single ? 1 : fld_ref_num_occurs(arg->item);
    if (count < 0) count = 0;
    if (static_cast<ULONG>(count) != array->rgsabound[0].cElements) {
        // Only the element count changes; the lower bound stays as the array had it.
        SAFEARRAYBOUND bound{static_cast<ULONG>(count), array->rgsabound[0].lLbound};
        if (FAILED(SafeArrayRedim(array, &bound))) return kMsgMalloc;
        count = static_cast<int>(array->rgsabound[0].cElements);
    }
    char* elements = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) return kMsgMalloc;
    int r = 0;
    for (int occurrence = 1; occurrence <= count && r == 0; ++occurrence) {
        // Moving to an occurrence changes the item reference itself, and item_text_value then
        // reads from there. A subscripted item already stands on the right one.
        if (!arg->single && !fld_ref_seek(arg->item, occurrence, REF_READ)) {
            r = kMsgFnum;
            break;
        }
        r = item_text_value(arg);
        if (r != 0) break;
        // Occurrences count from 1 and elements from 0, so with 8-byte elements occurrence 3 is
        // written at byte 16.
        char* element = elements + static_cast<size_t>(occurrence - 1) * array->cbElements;
        r = base == VT_VARIANT ? variant_fill(arg->value, reinterpret_cast<VARIANT*>(element))
                               : value_store(arg->value, base, element);
    }
    // Errors in the loop break out and do not return, so that the array's lock is always given
    // back here.
    SafeArrayUnaccessData(array);
    return r;
}

// One VARIANT value (base type, its data) stored into the item's current occurrence.
int store_one(VARTYPE vt, const void* data, ItemRef* item) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_VARIANT) {
        // This is a plain copy of the bytes: the strings and interfaces in it still belong to the
        // source, so v is never cleared.
        std::memcpy(&v, data, sizeof v);
        // A VARIANT directly inside a VARIANT and an array inside one are refused, as an
        // occurrence takes one simple value.
        if (v.vt == VT_VARIANT || (v.vt & VT_ARRAY)) return COM_MSG_MISMATCH;
        if (v.vt & VT_BYREF) {
            VARIANT plain;
            VariantInit(&plain);
            // VariantCopyInd follows the pointer and makes a copy of its own, which has to be
            // cleared once it is stored.
            if (FAILED(VariantCopyInd(&plain, &v))) return COM_MSG_MISMATCH;
            int r = store_one(plain.vt, &plain.llVal, item);
            VariantClear(&plain);
            return r;
        }
        return store_one(v.vt, &v.llVal, item);
    }
    ULONG size = vt == VT_EMPTY ? 0 : com_vartype_size(vt);
    // Only the eight bytes of the data part are copied below, so larger types are turned away
    // first.
    if (size > 8) return COM_MSG_MISMATCH;
    if (size) std::memcpy(&v.llVal, data, size);
    switch (vt) {
    case VT_EMPTY: return item_put_text(item, "");
    case VT_I2: return fld_ref_put_long(item, v.iVal);
    case VT_UI2: return fld_ref_put_long(item, v.uiVal);
    case VT_I4: case VT_INT: return fld_ref_put_long(item, v.lVal);
    case VT_UI4: case VT_UINT: return fld_ref_put_long(item, static_cast<long>(v.ulVal));
    // The item gets 1 for true, not the -1 that a VT_BOOL holds.
    case VT_BOOL: return fld_ref_put_long(item, v.boolVal ? 1 : 0);
    // The item layer signals failure by a negative result, which becomes a message number.
    case VT_R4: return fld_ref_put_double(item, v.fltVal, nullptr) < 0 ? kMsgFnum : 0;
    case VT_R8: return fld_ref_put_double(item, v.dblVal, nullptr) < 0 ? kMsgFnum : 0;
    case VT_DISPATCH: case VT_UNKNOWN: {
        // An interface becomes a new object; its id, or 0 when it cannot be taken.
        int id = 0;
        if (!v.punkVal || FAILED(com_wrap_unknown(v.punkVal, &id))) id = 0;
        return fld_ref_put_long(item, id);
    }
    case VT_BSTR: case VT_USERDEFINED: {
        // SysStringLen gives 0 for a null BSTR, so null and empty strings both store an empty text
        // without a conversion.
        UINT length = SysStringLen(v.bstrVal);
        const char* text = length ? com_to_narrow(v.bstrVal, static_cast<int>(length)) : "";
        return item_put_text(item, text);
    }
    // A type with no case of its own, such as VT_I8 or VT_UI1, is stored as the text that
    // Automation makes of it. The text VARIANT is cleared only after the item has taken it.
    default: {
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &v, VARIANT_NOVALUEPROP, VT_BSTR))) return COM_MSG_MISMATCH;
        UINT length = SysStringLen(text.bstrVal);
        int r = item_put_text(item, length ? com_to_narrow(text.bstrVal, static_cast<int>(length)) : "");
        VariantClear(&text);
        return r;
    }
    }
}

}  // namespace

// Each argument owns its value and its item reference, and either may be null. Clearing the list
// makes a second call harmless.
void com_args_free(std::vector<ComArg>* args) {
    for (ComArg& a : *args) {
        if (a.value) {
            calc_value_free(a.value);
            delete a.value;
        }
        if (a.item) fld_ref_free(a.item, 1);
    }
    args->clear();
}

namespace {

// Evaluates the expression at *cursor into value with the type word asked for.
int eval_into(const char** cursor, CalcValue* value, uint32_t type) {
    *value = CalcValue{};
    // The type word is a request going in and tells what was found coming out, so it is set before
    // each evaluation. The value is overwritten without being freed, so the caller must free an
    // earlier result first.
    value->type = type;
    int error_position = 0;
    int result = calc_eval_value(value, 0, 0, cursor, 0, &error_position);
    // The calculator's 1 also means success, and is folded into 0 so that callers have one test.
    return result == 1 ? 0 : result;
}

// Runs inside Zel for its lifetime: the calculator and the item layer reach
// the calling procedure's variables only then.
class InsideZel {
public:
    // The former state is saved, not assumed, so that objects of this class can nest.
    InsideZel() : saved_(sm_set_inzel(1)) {}
    ~InsideZel() { sm_set_inzel(saved_); }
    // A copy would restore the state a second time, perhaps too early.
    InsideZel(const InsideZel&) = delete;
    InsideZel& operator=(const InsideZel&) = delete;

private:
    int saved_;
};

}  // namespace

int com_arg_parse(const char** cursor, ComArg* out) {
    *out = ComArg{};
    const char* p = txt_skip_blanks(*cursor);
    // A comma right away means an omitted argument: the result is 0 but the value stays null, and
    // the cursor stays on the comma. com_arg_to_variantarg passes this as a missing parameter;
    // callers that need a value must test for null.
    if (*p == ',') {
        *cursor = p;
        return 0;
    }
    auto* value = new (std::nothrow) CalcValue{};
    if (!value) return kMsgMalloc;
    // The destructor restores the state at every return below.
    const InsideZel inside;
    const char* start = p;
    // An item reference first (a field, an array or a variable), so that the
    // call can give the item a value back; any other expression is read again.
    // The reference is built while inside Zel, so that a variable of the
    // calling procedure or its module is reached.
    const char* q = p;
    // The first reading uses its own cursor q, so that p still stands at the start if the
    // expression has to be read again.
    int result = eval_into(&q, value, CALC_REFERENCE | CALC_OBJECT_REF);
    if (result == 0 && calc_type(value) == CALC_OBJECT_REF && value->v.ref) {
        // An object (@obj): passed as its interface.
        out->value = value;
        *cursor = q;
        return 0;
    }
    if (result == 0 && calc_type(value) == CALC_REFERENCE && value->v.ref) {
        ItemRefParse* parse = value->v.ref;
        // A subscript picks one occurrence; without one an item with several occurrences may be
        // passed as an array.
        out->single = (parse->subscript_flags & REF_SUB_PRESENT) != 0;
        out->item = fld_ref_new(parse, 0, REF_READ);
        parse->result = nullptr;
        if (out->item) {
            // The value stands for the item; its text is read when converted.
            calc_value_free(value);
            calc_value_set_string(value, "");
            out->value = value;
            *cursor = q;
            return 0;
        }
        // A name that is no item is passed by its value.
        out->single = false;
    }
    // The result of the first reading is freed here because eval_into overwrites the value.
    calc_value_free(value);
    result = eval_into(&p, value, 0);
    if (result != 0) {
        calc_value_free(value);
        delete value;
        *cursor = p;
        return result;
    }
    // A whole number that came back as a double becomes an integer, unless its source text
    // contains a decimal point. So 7 becomes an integer and can go as VT_I2, while 7.0 stays a
    // double and goes as VT_R8. One point anywhere in the expression is enough: 3.0+4 stays a
    // double.
    if (calc_type(value) == CALC_DOUBLE && value->v.real == static_cast<double>(static_cast<int32_t>(value->v.real))) {
        bool point = false;
        for (const char* c = start; c < p; ++c) point = point || calc_is_decimal_point(static_cast<unsigned char>(*c));
        if (!point) calc_value_set_integer(value, static_cast<int32_t>(value->v.real));
    }
    *cursor = p;
    out->value = value;
    return 0;
}

int com_arg_eval_convert(const char** cursor, int vt, void* data, std::string* text) {
    // A list of one argument is used so that com_args_free releases everything on success and on
    // failure alike.
    std::vector<ComArg> args(1);
    int r = com_arg_parse(cursor, &args[0]);
    // An omitted argument is an error here, as there is nothing to convert.
    if (r == 0 && !args[0].value) r = kMsgFnum;
    if (r == 0 && args[0].item) r = item_text_value(&args[0]);
    if (r == 0) {
        // VT_LPSTR asks for the text in the string and leaves data untouched; any other type
        // writes to data, which must have room for it. For a BSTR, data must start as null or an
        // owned string.
        if (vt == VT_LPSTR) {
            if (!value_text(args[0].value, text)) r = COM_MSG_MISMATCH;
        } else {
            r = value_store(args[0].value, vt, data);
        }
    }
    com_args_free(&args);
    return r;
}

int com_arg_type_choose(const ComArg* arg, const ComParamDesc* param) {
    // Type 0 means an omitted argument.
    if (!arg || !arg->value) return 0;
    if (param) {
        bool out_param = (param->flags & PARAMFLAG_FOUT) != 0;
        // A parameter declared as a plain input VARIANT says nothing about the type, so the choice
        // falls to the item or value below. Any other declared type wins, and an output parameter
        // is made by-reference: VT_I4 with PARAMFLAG_FOUT gives VT_I4 | VT_BYREF.
        if ((param->type & VT_TYPEMASK) == VT_VARIANT && !(param->type & (VT_BYREF | VT_ARRAY)) && !out_param) {
            // Undecided: the value decides.
        } else if (param->type != 0) {
            return out_param ? (param->type | VT_BYREF) : param->type;
        }
    }
    if (arg->item) {
        int type = VT_BSTR;
        // A word-wrapped field is one text, whatever its number of lines.
        if (!arg->single && fld_ref_max_occur(arg->item) >= 2 && fld_ww_length(arg->item) < 0) type |= VT_ARRAY;
        // Without a parameter description the method may want to change the item, so it goes by
        // reference and com_byref_write_back can store the new value.
        return param ? type : type | VT_BYREF;
    }
    const CalcValue* value = arg->value;
    switch (calc_type(value)) {
    case CALC_DOUBLE: return VT_R8;
    case CALC_LOGICAL: return VT_BOOL;
    // A small integer goes as VT_I2 and a larger one as VT_I4: 7 gives VT_I2, 40000 gives VT_I4,
    // and so does -32768, since the lower limit is -32767.
    case CALC_INTEGER: return value->v.integer >= -32767 && value->v.integer <= 32767 ? VT_I2 : VT_I4;
    case CALC_OBJECT_REF: return VT_DISPATCH | VT_BYREF;
    default: return VT_BSTR;
    }
}

HRESULT com_arg_to_variantarg(ComArg* arg, VARIANT* out, const ComParamDesc* param) {
    VariantInit(out);
    int type = com_arg_type_choose(arg, param);
    const CalcValue* value = arg->value;
    CalcValue* cast_value = nullptr;
    // The typed form counts only for a literal text given to a described parameter that would
    // otherwise get a BSTR; an item whose content looks like @i4(7) is passed as it is.
    if (param && value && !arg->item && is_text(value) && (type & VT_TYPEMASK) == VT_BSTR) {
        std::string inner;
        VARTYPE cast = typed_form(text_of(value), &inner);
        if (cast != 0) {
            cast_value = string_value(inner);
            value = cast_value;
            // The cast replaces the base type only, and the by-reference and array flags stay as
            // chosen.
            type = cast | (type & (VT_BYREF | VT_ARRAY));
        }
    }
    HRESULT hr = S_OK;
    if (type == 0) {
        // This is Automation's way of saying that an optional argument was left out.
        out->vt = VT_ERROR;
        out->scode = DISP_E_PARAMNOTFOUND;
    } else {
        out->vt = static_cast<VARTYPE>(type);
        if (type & VT_BYREF) {
            // A block the size of a VARIANT has room for every base type. It must start as zeros
            // because value_store frees the BSTR it finds there. com_variants_free gives the block
            // back.
            out->byref = std::calloc(1, sizeof(VARIANT));
            if (!out->byref) hr = E_OUTOFMEMORY;
        }
        if (SUCCEEDED(hr) && (type & VT_ARRAY)) {
            // The array starts with one element and lower bound 0; the conversion then resizes it
            // to the number of values.
            SAFEARRAY* array = SafeArrayCreateVector(static_cast<VARTYPE>(type & VT_TYPEMASK), 1, 0);
            if (!array) hr = E_OUTOFMEMORY;
            else if (type & VT_BYREF) std::memcpy(out->byref, &array, sizeof array);
            else out->parray = array;
        }
        // A parameter that is only an output gets storage but no value; one that is also an input,
        // or has no description, gets the caller's value.
        const bool receives = !param || !(param->flags & PARAMFLAG_FOUT) || (param->flags & PARAMFLAG_FIN);
        if (SUCCEEDED(hr) && receives) {
            int r = arg->item ? item_to_variant(arg, type, &out->llVal) : value_to_variant(value, type, &out->llVal);
            // The message number becomes an HRESULT. After a failure out still holds what was
            // allocated for it, so the caller has to free it all the same.
            if (r == kMsgMalloc) hr = E_OUTOFMEMORY;
            else if (r != 0) hr = E_INVALIDARG;
        }
    }
    if (cast_value) {
        calc_value_free(cast_value);
        delete cast_value;
    }
    return hr;
}

// This frees the VARIANTs built by com_arg_to_variantarg, including their by-reference blocks,
// which a plain VariantClear would leave alone.
void com_variants_free(std::vector<VARIANT>* variants) {
    for (size_t i = variants->size(); i > 0; --i) {
        VARIANT& v = (*variants)[i - 1];
        if (v.vt & VT_BYREF) {
            void* block = v.byref;
            // A block holding a VARIANT is cleared as one, because its contents have a type of
            // their own.
            if ((v.vt & ~VT_BYREF) == VT_VARIANT) {
                if (block) VariantClear(static_cast<VARIANT*>(block));
                v.vt = VT_EMPTY;
            } else {
                // The block's contents are moved into the VARIANT and the by-reference flag is
                // dropped, so that VariantClear releases the string, interface or array as its
                // own. Eight bytes cover each of these pointers and every simple number.
                if (block) std::memcpy(&v.llVal, block, 8);
                v.vt = static_cast<VARTYPE>(v.vt & ~VT_BYREF);
                if (!block) v.vt = VT_EMPTY;
                VariantClear(&v);
            }
            // The block goes last, after its contents have been released or moved out.
            std::free(block);
            VariantInit(&v);
        } else {
            VariantClear(&v);
        }
    }
    variants->clear();
}

HRESULT com_variant_to_text(ComRecord* owner, VARIANT* value, const char** out) {
    static const OLECHAR kEmpty[1] = {0};
    // This is handled first because Automation refuses to convert VT_NULL to a string.
    if (value->vt == VT_NULL) {
        *out = com_to_narrow(kEmpty, 0);
        return S_OK;
    }
    VARTYPE base = value->vt & ~VT_BYREF;
    if (base == VT_DISPATCH || base == VT_UNKNOWN) {
        // A by-reference interface is reached through one more pointer, and either pointer may be
        // null; the text is then 0.
        IUnknown* unknown = (value->vt & VT_BYREF) ? (value->ppunkVal ? *value->ppunkVal : nullptr) : value->punkVal;
        char* buffer = fld_tmp_buffer();
        if (!unknown) {
            std::snprintf(buffer, 256, "0");
            *out = buffer;
            return S_OK;
        }
        // This VARIANT only borrows the interface and takes no reference, so it must not be
        // cleared.
        VARIANT plain;
        VariantInit(&plain);
        plain.vt = base;
        plain.punkVal = unknown;
        // A wrapped interface needs an owning record; without one the result is E_NOINTERFACE.
        int id = owner ? com_wrap_dispatch(owner, &plain) : -1;
        if (id < 0) return E_NOINTERFACE;
        std::snprintf(buffer, 256, "%d", id);
        *out = buffer;
        return S_OK;
    }
    if (value->vt & VT_BYREF) {
        VARIANT copy;
        VariantInit(&copy);
        // The pointer is followed into a copy, which is converted by a second call and then
        // cleared, so the caller's by-reference VARIANT stays unchanged.
        HRESULT hr = VariantCopyInd(&copy, value);
        if (FAILED(hr)) return hr;
        hr = com_variant_to_text(owner, &copy, out);
        VariantClear(&copy);
        return hr;
    }
    // The conversion happens in place: the caller's VARIANT is a BSTR afterwards, and the caller
    // still has to clear it.
    HRESULT hr = VariantChangeType(value, value, VARIANT_NOVALUEPROP, VT_BSTR);
    if (FAILED(hr)) return hr;
    UINT length = SysStringLen(value->bstrVal);
    *out = length > 0 ? com_to_narrow(value->bstrVal, static_cast<int>(length)) : com_to_narrow(kEmpty, 0);
    return S_OK;
}

HRESULT com_text_to_variantarg(const char* text, VARIANT* out, const ComParamDesc* param, ComArg* holder) {
    VariantInit(out);
    const char* p = txt_skip_blanks(text);
    // The form @obj(12) passes the object with id 12. The id may be any expression; it must come
    // to at least 1, and only blanks may follow the closing parenthesis.
    if (std::strncmp(p, "@obj(", 5) == 0) {
        p += 5;
        LONG id = 0;
        std::string ignored;
        if (com_arg_eval_convert(&p, VT_I4, &id, &ignored) != 0 || id < 1) return E_INVALIDARG;
        p = txt_skip_blanks(p);
        if (*p != ')') return E_INVALIDARG;
        p = txt_skip_blanks(p + 1);
        if (*p) return E_INVALIDARG;
        IDispatch* dispatch = nullptr;
        if (FAILED(sm_com_QueryInterface(id, &IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
            return E_INVALIDARG;
        out->vt = VT_DISPATCH;
        out->pdispVal = dispatch;  // released with the VARIANT
        return S_OK;
    }
    // The new value belongs to the holder, so it must outlive this call and be freed by the
    // caller. A typed form in the text is recognised only when a parameter description is given.
    holder->value = string_value(text);
    return com_arg_to_variantarg(holder, out, param);
}

int com_variant_to_item(int type, void* data, ItemRef* item, bool single) {
    if (!item) return kMsgFnum;
    void* where = data;
    if (type & VT_BYREF) std::memcpy(&where, data, sizeof where);
    const VARTYPE base = static_cast<VARTYPE>(type & VT_TYPEMASK);
    if (!(type & VT_ARRAY)) return store_one(base, where, item);
    SAFEARRAY* array = nullptr;
    std::memcpy(&array, where, sizeof array);
    // A null array is no error and leaves the item as it was.
    if (!array) return 0;
    const ULONG count = array->rgsabound[0].cElements;
    // One occurrence cannot take several elements; an array of one element is accepted, and an
    // empty one stores nothing.
    if (single && count > 1) return kMsgFnum;
    if (!single) {
        // The item is cleared from its first occurrence before the new elements are written, so
        // that a shorter array leaves no old values behind them.
        if (!fld_ref_seek(item, 1, REF_WRITE)) return kMsgFnum;
        fld_ref_clear(item, 1);
    }
    char* elements = nullptr;
    if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&elements)))) return kMsgMalloc;
    int r = 0;
    for (ULONG i = 0; i < count && r == 0; ++i) {
        // Elements are stored from occurrence 1 on, whatever the array's lower bound is.
        if (!single && !fld_ref_seek(item, static_cast<int>(i) + 1, REF_WRITE)) {
            r = kMsgFnum;
            break;
        }
        r = store_one(base, elements + static_cast<size_t>(i) * array->cbElements, item);
    }
    SafeArrayUnaccessData(array);
    return r;
}

void com_byref_write_back(std::vector<ComArg>* args, std::vector<VARIANT>* variants, const ComMember* member) {
    const size_t n = args->size();
    for (size_t at = 0; at < n && at < variants->size(); ++at) {
        ComArg& arg = (*args)[at];
        // Automation takes arguments in reverse order, so with three arguments the first one is
        // the VARIANT at index 2. Both lists must be of the same length for this to match.
        VARIANT& v = (*variants)[n - 1 - at];
        if (!arg.item || !(v.vt & VT_BYREF)) continue;
        // When the member's parameters are known, only the output ones are stored; otherwise every
        // by-reference item is. A store that fails does not stop those that follow.
        if (member && member->has_params) {
            if (at >= member->params.size() || !(member->params[at].flags & PARAMFLAG_FOUT)) continue;
        }
        com_variant_to_item(v.vt, &v.llVal, arg.item, arg.single);
    }
}

// The slot keeps its declared type and the value is converted to it, so the slot's type must be
// set before the call.
int com_return_value(const char** cursor, VARIANT* slot) {
    std::vector<ComArg> args(1);
    int r = com_arg_parse(cursor, &args[0]);
    if (r == 0 && !args[0].value) r = kMsgFnum;
    if (r == 0 && (slot->vt & VT_ARRAY) && args[0].item) {
        // An array given back whole: the slot's array takes the item's occurrences.
        r = item_to_variant(&args[0], slot->vt, &slot->parray);
    } else if (r == 0) {
        // A single value is wanted here, so an item is first read as text. A plain value given for
        // an array slot also comes this way, and value_to_variant makes it an array of one
        // element.
        if (args[0].item) r = item_text_value(&args[0]);
        const VARTYPE base = slot->vt & VT_TYPEMASK;
        // value_store overwrites an interface without releasing it, so the old one is released
        // here. The pointer is set to null at once, so that a failed conversion leaves no released
        // interface in the slot.
        if (r == 0 && !(slot->vt & VT_ARRAY) && (base == VT_DISPATCH || base == VT_UNKNOWN) && slot->punkVal) {
            slot->punkVal->Release();
            slot->punkVal = nullptr;
        }
        if (r == 0) r = value_to_variant(args[0].value, slot->vt, &slot->llVal);
    }
    com_args_free(&args);
    return r;
}
