// VARIANTs: initialising, clearing, copying and converting between types.
//
// The texts made by conversion are this layer's own fixed forms: integers in
// decimal, other numbers in their shortest exact form ("3", "0.1", "1e+20"),
// Booleans as "-1" and "0", dates as "YYYY-MM-DD HH:MM:SS" (the time left out
// at midnight), read back by VarDateFromStr.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "com/oleauto.h"
#include "comlayer.h"

namespace {

// A source value reduced to one of a few kinds.
struct Scalar {
    // The kind says which field holds the value: integer, unsigned_value, real for both kReal and
    // kDate, or text. kUnsigned is separate because a VT_UI8 can exceed int64_t.
    enum Kind { kInteger, kUnsigned, kReal, kDate, kText, kEmpty } kind = kEmpty;
    int64_t integer = 0;
    uint64_t unsigned_value = 0;
    double real = 0;
    std::string text;
};

// The value a by-reference VARIANT points to, as a plain VARIANT that
// shares (does not own) its data.
bool deref(const VARIANT& src, VARIANT* out) {
    *out = VARIANT{};
    if (!(src.vt & VT_BYREF)) {
        *out = src;
        return true;
    }
    VARTYPE base = static_cast<VARTYPE>(src.vt & ~VT_BYREF);
    if (!src.byref) return false;
    // The VARIANT pointed to may be a reference itself, so it is followed in turn.
    if (base == VT_VARIANT) return deref(*src.pvarVal, out);
    out->vt = base;
    if (base & VT_ARRAY) {
        out->parray = *src.pparray;
        return true;
    }
    ULONG size = com_vartype_size(base);
    // Only values of up to 8 bytes fit the space at llVal. The union's members share one address,
    // so copying 2 bytes for VT_BYREF | VT_I2 fills iVal, and the rest stays zero from the reset
    // above.
    if (size == 0 || size > 8) return false;
    std::memcpy(&out->llVal, src.byref, size);
    return true;
}

constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a civil date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. 1970-01-01 is computed in year 1969.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399. The calendar repeats
    // after each such era of 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day of the year from March 1, counted from 0. The fraction yields the uneven month
    // starts: March 0, April 31, May 61. January 1 gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 to 1970-01-01: for that date era is 4 and doe 135080, and 4 * 146097 +
    // 135080 = 719468.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of days_from_civil, through the same years from March. Day 0 gives era 4, yoe 369,
// doy 306 and mp 10, hence day 1, month 1 and year 1600 + 369 + 1 = 1970.
void civil_from_days(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365; without this the last days of a long era
    // would count as a year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// DATE counts days from 1899-12-30.
int64_t date_epoch() { return days_from_civil(1899, 12, 30); }

std::string date_text(DATE date) {
    // Rounds to whole seconds before splitting, so a time just short of midnight moves to the next
    // day and the seconds cannot show as 60.
    double seconds_total = std::floor(date * kSecondsPerDay + 0.5);
    // Rounding down keeps the seconds within 0 to 86399 for dates before the epoch as well. A DATE
    // of 1.5 is 129600 seconds: day 1 and 43200 seconds, written "1899-12-31 12:00:00".
    int64_t days = static_cast<int64_t>(std::floor(seconds_total / kSecondsPerDay));
    int64_t seconds = static_cast<int64_t>(seconds_total) - days * 86400;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(days + date_epoch(), &y, &m, &d);
    char text[64];
    if (seconds == 0)
        std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    else
        std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

bool date_parse(const std::string& text, DATE* out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char rest = 0;
    int got = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &rest);
    // Three values give a date at midnight, five add hours and minutes, six the seconds. Four
    // would be an hour without minutes, and seven means a character follows the seconds; both are
    // refused.
    if (got != 3 && got != 5 && got != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    int64_t days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    int64_t back_y = 0;
    unsigned back_m = 0, back_d = 0;
    // The range test lets day 31 pass in any month, so the date is converted back to catch days
    // the month lacks. 2023-02-30 comes back as March 2, and the month differs.
    civil_from_days(days, &back_y, &back_m, &back_d);
    if (back_m != static_cast<unsigned>(mo)) return false;  // February 30 and the like
    *out = static_cast<double>(days - date_epoch()) + (h * 3600 + mi * 60 + s) / kSecondsPerDay;
    return true;
}

// to_chars does not depend on the locale and writes no terminating zero, so the end pointer it
// returns sets the length.
std::string real_text(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string trim(std::string_view text) {
    size_t from = text.find_first_not_of(" \t");
    if (from == std::string_view::npos) return {};
    size_t to = text.find_last_not_of(" \t");
    return std::string(text.substr(from, to - from + 1));
}

// A text read as a number: an integer when it is one, else a real.
bool text_number(const std::string& raw, Scalar* out) {
    std::string text = trim(raw);
    if (text.empty()) return false;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    int64_t integer = 0;
    // from_chars takes no leading plus, so that one is stepped over. It must use up the whole
    // text: "12.5" stops at the point and goes on to strtod, as does an integer too large for
    // int64_t.
    auto [p, ec] = std::from_chars(begin + (text[0] == '+'), end, integer);
    if (ec == std::errc() && p == end) {
        out->kind = Scalar::kInteger;
        out->integer = integer;
        return true;
    }
    char* stop = nullptr;
    double real = std::strtod(begin, &stop);
    // Text left over, as in "12abc", is refused, and so are "inf", "nan" and values that overflow
    // a double, such as "1e999".
    if (stop != end || !std::isfinite(real)) return false;
    out->kind = Scalar::kReal;
    out->real = real;
    return true;
}

// Declared ahead because it and value_property call each other.
HRESULT scalar_of(const VARIANT& v, USHORT flags, Scalar* out);

// The value property of an object (DISPID_VALUE).
HRESULT value_property(IUnknown* unknown, USHORT flags, Scalar* out) {
    // VARIANT_NOVALUEPROP forbids asking the object, so the object then has no scalar value at
    // all.
    if (!unknown || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
    IDispatch* dispatch = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                                  nullptr, nullptr);
    // Released before the result is looked at, so every path below is covered.
    dispatch->Release();
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    // An object as the value is refused instead of being asked in its turn, so a chain of objects
    // cannot make this recurse without end.
    if (result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) hr = DISP_E_TYPEMISMATCH;
    else hr = scalar_of(result, flags, out);
    // Comes after scalar_of, which has copied any text into the Scalar by then.
    VariantClear(&result);
    return hr;
}

HRESULT scalar_of(const VARIANT& v, USHORT flags, Scalar* out) {
    // Set for the integer cases, which fill only the value; the other kinds replace it.
    out->kind = Scalar::kInteger;
    switch (v.vt) {
    case VT_EMPTY: out->kind = Scalar::kEmpty; return S_OK;
    case VT_I1: out->integer = v.cVal; return S_OK;
    case VT_UI1: out->integer = v.bVal; return S_OK;
    case VT_I2: out->integer = v.iVal; return S_OK;
    case VT_UI2: out->integer = v.uiVal; return S_OK;
    case VT_I4: case VT_INT: case VT_ERROR: out->integer = v.lVal; return S_OK;
    case VT_UI4: case VT_UINT: out->integer = v.ulVal; return S_OK;
    case VT_I8: out->integer = v.llVal; return S_OK;
    // Any nonzero boolVal counts as true and becomes -1, so a true Boolean converts to -1 in the
    // signed types and overflows the unsigned ones.
    case VT_BOOL: out->integer = v.boolVal ? -1 : 0; return S_OK;
    case VT_UI8: out->kind = Scalar::kUnsigned; out->unsigned_value = v.ullVal; return S_OK;
    case VT_R4: out->kind = Scalar::kReal; out->real = v.fltVal; return S_OK;
    case VT_R8: out->kind = Scalar::kReal; out->real = v.dblVal; return S_OK;
    // A VT_CY counts ten-thousandths: 12345 stands for 1.2345.
    case VT_CY: out->kind = Scalar::kReal; out->real = static_cast<double>(v.cyVal.int64) / 10000.0; return S_OK;
    case VT_DATE: out->kind = Scalar::kDate; out->real = v.date; return S_OK;
    case VT_BSTR: {
        out->kind = Scalar::kText;
        // A null BSTR has length 0 and so reads as an empty text.
        UINT length = SysStringLen(v.bstrVal);
        out->text.clear();
        // Only the ASCII of numbers and dates is read from a text; other
        // characters make it unreadable as either.
        for (UINT i = 0; i < length; ++i)
            out->text.push_back(v.bstrVal[i] < 0x80 ? static_cast<char>(v.bstrVal[i]) : '\x7F');
        return S_OK;
    }
    case VT_DISPATCH: case VT_UNKNOWN: return value_property(v.punkVal, flags, out);
    // VT_NULL, arrays and references end here; none of them has a scalar value.
    default: return DISP_E_TYPEMISMATCH;
    }
}

// The source as a real number; a text that is no number fails.
HRESULT scalar_real(const Scalar& s, double* out) {
    switch (s.kind) {
    case Scalar::kEmpty: *out = 0; return S_OK;
    case Scalar::kInteger: *out = static_cast<double>(s.integer); return S_OK;
    case Scalar::kUnsigned: *out = static_cast<double>(s.unsigned_value); return S_OK;
    case Scalar::kReal: case Scalar::kDate: *out = s.real; return S_OK;
    case Scalar::kText: {
        Scalar number;
        if (!text_number(s.text, &number)) return DISP_E_TYPEMISMATCH;
        // text_number yields an integer or a real, never a text, so this goes one level deep. A
        // date written as text is no number and fails.
        return scalar_real(number, out);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// The source as an integer within [low, high]; reals round to the nearest,
// halves to even.
HRESULT scalar_integer(const Scalar& s, int64_t low, int64_t high, int64_t* out) {
    Scalar number = s;
    if (s.kind == Scalar::kText && !text_number(s.text, &number)) return DISP_E_TYPEMISMATCH;
    int64_t value = 0;
    switch (number.kind) {
    case Scalar::kEmpty: value = 0; break;
    case Scalar::kInteger: value = number.integer; break;
    case Scalar::kUnsigned:
        // Checked before the cast, which would turn larger values negative.
        if (number.unsigned_value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return DISP_E_OVERFLOW;
        value = static_cast<int64_t>(number.unsigned_value);
        break;
    case Scalar::kReal: case Scalar::kDate: {
        // 2.5 gives 2 and 3.5 gives 4 in the default rounding mode. A date is rounded as its count
        // of days.
        double rounded = std::nearbyint(number.real);
        // The bound lies a little inside the range of int64_t, about 9.22e18, so the cast below is
        // defined. Written as a negation so that NaN, which fails every comparison, is refused
        // too.
        if (!(rounded >= -9.2e18 && rounded <= 9.2e18)) return DISP_E_OVERFLOW;
        value = static_cast<int64_t>(rounded);
        break;
    }
    case Scalar::kText: return DISP_E_TYPEMISMATCH;
    }
    // The caller's range is checked after rounding: for VT_UI1, 255.4 becomes 255 and fits, while
    // 255.6 becomes 256 and overflows.
    if (value < low || value > high) return DISP_E_OVERFLOW;
    *out = value;
    return S_OK;
}

std::string scalar_text(const Scalar& s) {
    switch (s.kind) {
    case Scalar::kEmpty: return {};
    case Scalar::kInteger: return std::to_string(s.integer);
    case Scalar::kUnsigned: return std::to_string(s.unsigned_value);
    case Scalar::kReal: return real_text(s.real);
    case Scalar::kDate: return date_text(s.real);
    case Scalar::kText: return s.text;
    }
    return {};
}

// Fills `out` (VT_EMPTY on entry) with the scalar converted to vt.
HRESULT scalar_to(const Scalar& s, const VARIANT& src, VARTYPE vt, VARIANT* out) {
    // After a failed conversion this is still 0, and out keeps VT_EMPTY whatever was stored in its
    // union.
    int64_t i = 0;
    double real = 0;
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_EMPTY: break;
    case VT_I1: hr = scalar_integer(s, -128, 127, &i); out->cVal = static_cast<CHAR>(i); break;
    case VT_UI1: hr = scalar_integer(s, 0, 255, &i); out->bVal = static_cast<BYTE>(i); break;
    case VT_I2: hr = scalar_integer(s, -32768, 32767, &i); out->iVal = static_cast<SHORT>(i); break;
    case VT_UI2: hr = scalar_integer(s, 0, 65535, &i); out->uiVal = static_cast<USHORT>(i); break;
    case VT_I4: case VT_INT: hr = scalar_integer(s, INT32_MIN, INT32_MAX, &i); out->lVal = static_cast<LONG>(i); break;
    case VT_UI4: case VT_UINT: hr = scalar_integer(s, 0, UINT32_MAX, &i); out->ulVal = static_cast<ULONG>(i); break;
    case VT_I8: hr = scalar_integer(s, INT64_MIN, INT64_MAX, &i); out->llVal = i; break;
    case VT_UI8:
        // Copied directly, since scalar_integer works in int64_t and would refuse the upper half
        // of the range. Other sources must lie between 0 and INT64_MAX.
        if (s.kind == Scalar::kUnsigned) {
            out->ullVal = s.unsigned_value;
        } else {
            hr = scalar_integer(s, 0, INT64_MAX, &i);
            out->ullVal = static_cast<ULONGLONG>(i);
        }
        break;
    case VT_BOOL:
        // A text counts by its number: "0" is false, "2" is true, and a word such as "True" is a
        // type mismatch.
        hr = scalar_real(s, &real);
        out->boolVal = real != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_R4:
        hr = scalar_real(s, &real);
        // Must come before the cast, as converting a double beyond the range of float is
        // undefined.
        if (SUCCEEDED(hr) && std::fabs(real) > std::numeric_limits<float>::max()) hr = DISP_E_OVERFLOW;
        if (SUCCEEDED(hr)) out->fltVal = static_cast<float>(real);
        break;
    case VT_R8: hr = scalar_real(s, &out->dblVal); break;
    case VT_CY:
        hr = scalar_real(s, &real);
        // Times 10000 this limit is 9.2e18, still within the 64 bits of the currency value. A
        // value of 1.23456 is stored as 12346.
        if (SUCCEEDED(hr) && std::fabs(real) > 9.2e14) hr = DISP_E_OVERFLOW;
        if (SUCCEEDED(hr)) out->cyVal.int64 = static_cast<LONGLONG>(std::nearbyint(real * 10000.0));
        break;
    case VT_DATE:
        // A text must have the form of a date; one holding a number, such as "45000", is refused.
        // A numeric source is taken as the count of days.
        if (s.kind == Scalar::kText) {
            if (!date_parse(trim(s.text), &out->date)) hr = DISP_E_TYPEMISMATCH;
        } else {
            hr = scalar_real(s, &out->date);
        }
        break;
    case VT_BSTR:
        if (src.vt == VT_BSTR) out->bstrVal = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
        else out->bstrVal = com_bstr_of_ascii(scalar_text(s));
        // An empty text still gives an allocated BSTR of length 0, so null can only mean that
        // memory ran out.
        if (!out->bstrVal) hr = E_OUTOFMEMORY;
        break;
    default: return DISP_E_TYPEMISMATCH;
    }
    // The type is set last and only on success, so VariantClear never finds a BSTR type with no
    // valid string behind it.
    if (SUCCEEDED(hr)) out->vt = vt;
    return hr;
}

}  // namespace

// Stops at the first character above 0x7F and leaves the part before it in out, so out is
// meaningful only when the result is true.
bool com_ascii_of(const OLECHAR* text, size_t length, std::string* out) {
    out->clear();
    for (size_t i = 0; i < length; ++i) {
        if (text[i] > 0x7F) return false;
        out->push_back(static_cast<char>(text[i]));
    }
    return true;
}

BSTR com_bstr_of_ascii(std::string_view text) {
    // With a null source SysAllocStringLen reserves the room and sets the terminator, leaving the
    // characters to be filled in here.
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (!out) return nullptr;
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
    return out;
}

// Overwrites without freeing, so it is meant for a VARIANT that owns nothing yet; VariantClear is
// the one that frees.
extern "C" void VariantInit(VARIANTARG* v) {
    if (!v) return;
    *v = VARIANT{};
    v->vt = VT_EMPTY;
}

extern "C" HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    // A by-reference VARIANT does not own what it points to, so it is merely reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayDestroy(v->parray);
            // A locked array cannot be destroyed; the VARIANT then stays as it was and still owns
            // it.
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    // Resetting the type makes a second VariantClear harmless.
    VariantInit(v);
    return S_OK;
}

extern "C" HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    // The plain copy is already complete for numbers and for references, which go on pointing to
    // the same place. Arrays, BSTRs and interfaces need a copy or a reference of their own.
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
            if (FAILED(hr)) return hr;
        } else if (src->vt == VT_BSTR && src->bstrVal) {
            copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
            src->punkVal->AddRef();
        }
    }
    // The old content goes only once the copy is complete, so a failure leaves dest unchanged, and
    // src may lie inside something dest owns.
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

extern "C" HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    VARIANT value;
    // value shares its data with src and must not be cleared; the VariantCopy below makes the copy
    // that dest will own.
    if (!deref(*src, &value)) return E_INVALIDARG;
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) return hr;
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

extern "C" HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    VARIANT value;
    if (!deref(*src, &value)) return E_INVALIDARG;
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = S_OK;
    // Covers the same type on both sides, including arrays and VT_NULL, which convert to nothing
    // else.
    if (value.vt == vt) {
        hr = VariantCopy(&out, &value);
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        if (value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        const IID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        // QueryInterface adds the reference that out then owns. A null object skips the call and
        // stays null under the new type.
        if (value.punkVal && FAILED(value.punkVal->QueryInterface(iid, reinterpret_cast<void**>(&out.punkVal))))
            return DISP_E_TYPEMISMATCH;
        out.vt = vt;
    } else if (vt == VT_NULL || value.vt == VT_NULL || (vt & (VT_ARRAY | VT_BYREF)) || (value.vt & VT_ARRAY)) {
        return DISP_E_TYPEMISMATCH;
    } else {
        // Everything else passes through a Scalar: scalar_of reads the source, and scalar_to
        // writes the wanted type. The text "12" becomes the integer 12, then a VT_I2 or a VT_R8.
        Scalar s;
        hr = scalar_of(value, flags, &s);
        if (SUCCEEDED(hr)) hr = scalar_to(s, value, vt, &out);
    }
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    // out is finished before dest is cleared, so dest and src may be the same VARIANT, and a
    // failed conversion leaves dest as it was.
    VariantClear(dest);
    *dest = out;
    return S_OK;
}

extern "C" HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}

// Accepts the forms date_text writes, with spaces or tabs around them. The locale and the flags
// have no influence, and a character outside ASCII is a type mismatch.
extern "C" HRESULT VarDateFromStr(const OLECHAR* text, LCID, ULONG, DATE* out) {
    if (!text || !out) return E_INVALIDARG;
    size_t length = 0;
    while (text[length] != 0) ++length;
    std::string narrow;
    if (!com_ascii_of(text, length, &narrow) || !date_parse(trim(narrow), out)) return DISP_E_TYPEMISMATCH;
    return S_OK;
}
