// The in-process COM layer: GUID texts, BSTRs, VARIANT conversion,
// SAFEARRAYs, the registry file, class creation from a dlopen'd server and
// type information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/comfixture.h"
#include "com/comreg.h"
#include "com/oleauto.h"
#include "winsys/ole.h"


namespace {

// Widens byte by byte without decoding UTF-8. The step through unsigned char matters where char is
// signed: '\xE9' becomes 0x00E9, while a direct cast would sign-extend it to 0xFFE9.
std::u16string wide(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

// The length comes from SysStringLen, not from a terminator, so a null BSTR gives an empty string
// and embedded nulls are kept. Each unit is cut to its low byte, so this suits text whose
// characters are below 0x100.
std::string narrow(BSTR text) {
    std::string out;
    for (UINT i = 0; i < SysStringLen(text); ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

// The ids in this block differ in their first field alone. In text, the first two bytes of the
// last array form the fourth group, so this one reads {5A1C0C01-0000-4000-8000-00000000C0DE}.
constexpr CLSID kCalc{0x5A1C0C01, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
constexpr CLSID kOldCalc{0x5A1C0C02, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
constexpr CLSID kRemote{0x5A1C0C03, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
constexpr CLSID kEventsClass{0x5A1C0C05, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
constexpr IID kEventsIid{0x5A1C0C06, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
// This id has to stay absent from the registry file, because the creation test expects
// REGDB_E_CLASSNOTREG for it.
constexpr CLSID kUnknownClass{0x5A1C0CFF, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};

// Gives a test a freshly loaded registry and a reset test server, so live counts and call logs
// start clean. Tests that need neither use plain TEST.
class ComLayer : public ::testing::Test {
protected:
    void SetUp() override {
        com_registry_clear();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // an empty registry. TearDown still runs.
        ASSERT_GT(com_registry_load(OST_COM_REGISTRY), 0);
        comserver_reset();
    }
    void TearDown() override {
        // Lets server libraries with no remaining objects be unloaded, so a test must have
        // released what it created before it gets here.
        CoFreeUnusedLibraries();
        com_registry_clear();
    }
};

TEST(ComGuid, TextFormsAndDamagedTexts) {
    struct Case {
        const char* text;
        HRESULT want;
    };
    // Upper and lower case hex digits give the same id. The damaged rows lack one or both braces,
    // carry a trailing character, have a wrong separator or a digit outside hex, or are empty.
    const Case cases[] = {
        {"{5A1C0C01-0000-4000-8000-00000000C0DE}", S_OK},
        {"{5a1c0c01-0000-4000-8000-00000000c0de}", S_OK},
        {"5A1C0C01-0000-4000-8000-00000000C0DE", CO_E_CLASSSTRING},
        {"{5A1C0C01-0000-4000-8000-00000000C0DE", CO_E_CLASSSTRING},
        {"{5A1C0C01-0000-4000-8000-00000000C0DE}x", CO_E_CLASSSTRING},
        {"{5A1C0C01+0000-4000-8000-00000000C0DE}", CO_E_CLASSSTRING},
        {"{5A1C0C01-0000-4000-8000-00000000C0DG}", CO_E_CLASSSTRING},
        {"", CO_E_CLASSSTRING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CLSID got{};
        std::u16string text = wide(c.text);
        EXPECT_EQ(CLSIDFromString(text.c_str(), &got), c.want);
        if (c.want == S_OK) {
            EXPECT_TRUE(got == kCalc);
        }
    }
    // The text has 38 characters with its braces, plus the terminator. The returned count includes
    // that terminator, so a size of 39 just fits and returns 39, while 38 returns 0.
    OLECHAR out[39];
    EXPECT_EQ(StringFromGUID2(kCalc, out, 39), 39);
    EXPECT_EQ(std::u16string(out), wide("{5A1C0C01-0000-4000-8000-00000000C0DE}"));
    EXPECT_EQ(StringFromGUID2(kCalc, out, 38), 0);
}

TEST(ComBstr, LengthLiesBeforeTheCharacters) {
    // The hex escape ends at the l, which is no hex digit. A following letter from a to f would be
    // read as part of the escape.
    std::u16string text = wide("h\xE9llo");
    BSTR b = SysAllocStringLen(text.data(), 3);
    ASSERT_NE(b, nullptr);
    uint32_t length = 0;
    // The four bytes before the character pointer hold the length in bytes, not characters: 3
    // characters of 2 bytes give 6. SysStringLen turns that back into 3.
    std::memcpy(&length, reinterpret_cast<const char*>(b) - 4, 4);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(SysStringLen(b), 3u);
    // A terminator follows the three copied characters although the stored length leaves it out.
    // The source had "l" at this index, so the null was written by the allocation.
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[1], 0xE9);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(b);
    // A null BSTR stands for an empty string, so both measuring and freeing it must be accepted.
    SysFreeString(nullptr);
}

VARIANT of_i4(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}

// The returned VARIANT owns a BSTR, so the caller has to pass it to VariantClear. SysAllocString
// copies the characters, which lets the local string go out of scope.
VARIANT of_text(const char* text) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    std::u16string w = wide(text);
    out.bstrVal = SysAllocString(w.c_str());
    return out;
}

TEST(ComVariant, ConversionsToText) {
    struct Case {
        const char* what;
        VARIANT value;
        const char* want;
    };
    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 3.5;
    // Plain assignment is enough for these variants because they hold numbers. One that owns a
    // BSTR would need VariantCopy, or two variants would free the same text.
    VARIANT whole = r8;
    whole.dblVal = 3.0;
    VARIANT yes;
    VariantInit(&yes);
    yes.vt = VT_BOOL;
    // VARIANT_TRUE is -1, with all bits set, which is why the expected text for true is "-1" and
    // not "1".
    yes.boolVal = VARIANT_TRUE;
    VARIANT no = yes;
    no.boolVal = VARIANT_FALSE;
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    date.date = 45000.5;  // 2023-03-15 noon
    VARIANT midnight = date;
    // Dates count days from 30 December 1899, so 2.0 is 1 January 1900. The fraction is the time
    // of day: .5 gives 12:00:00, and a zero fraction leaves the time out of the text.
    midnight.date = 2.0;
    VARIANT empty;
    VariantInit(&empty);
    LONG target = 12;
    VARIANT byref;
    VariantInit(&byref);
    // With VT_BYREF the variant holds the address of target and does not own it, so target must
    // stay alive until the conversion has read it.
    byref.vt = VT_I4 | VT_BYREF;
    byref.plVal = &target;
    const Case cases[] = {
        {"integer", of_i4(-40000), "-40000"},
        {"real", r8, "3.5"},
        {"whole real", whole, "3"},
        {"true", yes, "-1"},
        {"false", no, "0"},
        {"date and time", date, "2023-03-15 12:00:00"},
        {"date at midnight", midnight, "1900-01-01"},
        {"empty", empty, ""},
        {"by reference", byref, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT out;
        VariantInit(&out);
        // The source is passed by address from the case table and needs no clearing, since none of
        // the rows owns memory. The converted text in out does, and is cleared after the checks.
        ASSERT_EQ(VariantChangeType(&out, &c.value, 0, VT_BSTR), S_OK);
        EXPECT_EQ(out.vt, VT_BSTR);
        EXPECT_EQ(narrow(out.bstrVal), c.want);
        VariantClear(&out);
    }
}

TEST(ComVariant, ConversionsFromText) {
    struct Case {
        const char* text;
        VARTYPE vt;
        HRESULT want;
        double value;
    };
    // 40000 is above the VT_I2 maximum of 32767, so it overflows there but fits VT_I4, even with
    // spaces around it. A well-formed date naming 30 February counts as a type mismatch. The value
    // column is not read for failing rows.
    const Case cases[] = {
        {"3", VT_I2, S_OK, 3},
        {" 40000 ", VT_I4, S_OK, 40000},
        {"40000", VT_I2, DISP_E_OVERFLOW, 0},
        {"2.5", VT_I4, S_OK, 2},  // halves round to even
        {"3.5", VT_I4, S_OK, 4},
        {"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {"1e3", VT_R8, S_OK, 1000},
        {"-1", VT_BOOL, S_OK, -1},
        {"0", VT_BOOL, S_OK, 0},
        {"2023-03-15 12:00:00", VT_DATE, S_OK, 45000.5},
        {"2023-02-30", VT_DATE, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VARIANT in = of_text(c.text);
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &in, 0, c.vt), c.want);
        if (c.want == S_OK) {
            VARIANT as_real;
            VariantInit(&as_real);
            // A second conversion to VT_R8 lets one comparison serve all target types: a VT_BOOL
            // true becomes -1.0, and the date for noon on 15 March 2023 becomes 45000.5.
            ASSERT_EQ(VariantChangeType(&as_real, &out, 0, VT_R8), S_OK);
            EXPECT_DOUBLE_EQ(as_real.dblVal, c.value);
        }
        VariantClear(&out);
        VariantClear(&in);
    }
}

TEST(ComVariant, DateTextReadsBack) {
    VARIANT date;
    VariantInit(&date);
    date.vt = VT_DATE;
    // The fraction .75 is 18 of 24 hours, a whole number of seconds, so nothing is lost in the
    // text form and the number read back can be compared with the original.
    date.date = 36526.75;  // 2000-01-01 18:00
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(VariantChangeType(&text, &date, 0, VT_BSTR), S_OK);
    DATE back = 0;
    ASSERT_EQ(VarDateFromStr(text.bstrVal, LOCALE_USER_DEFAULT, 0, &back), S_OK);
    EXPECT_DOUBLE_EQ(back, 36526.75);
    VariantClear(&text);
}

TEST(ComVariant, CopyOwnsItsText) {
    VARIANT a = of_text("abc");
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    // The source is cleared before the copy is read, so the copy must hold its own characters and
    // not just another pointer to the same ones.
    VariantClear(&a);
    EXPECT_EQ(narrow(b.bstrVal), "abc");
    VariantClear(&b);
    EXPECT_EQ(b.vt, VT_EMPTY);
}

TEST(ComSafeArray, CreateRedimAccessBounds) {
    // The arguments are the lower bound and the element count, so the valid indices are 1 to 3.
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(a, nullptr);
    for (LONG i = 1; i <= 3; ++i) {
        std::u16string text = wide(std::to_string(i * 10).c_str());
        BSTR b = SysAllocString(text.c_str());
        // The index is passed by address, but a BSTR element is passed as the pointer itself, not
        // as the address of the variable holding it.
        ASSERT_EQ(SafeArrayPutElement(a, &i, b), S_OK);
        SysFreeString(b);  // the array keeps its own copy
    }
    // 4 and 0 lie just outside the two ends of the range 1 to 3.
    LONG outside = 4;
    BSTR none = nullptr;
    EXPECT_EQ(SafeArrayGetElement(a, &outside, &none), DISP_E_BADINDEX);
    outside = 0;
    EXPECT_EQ(SafeArrayGetElement(a, &outside, &none), DISP_E_BADINDEX);

    // A bound lists the element count first and the lower bound second, so this means indices 1 to
    // 5. The three existing elements are kept.
    SAFEARRAYBOUND bigger{5, 1};
    ASSERT_EQ(SafeArrayRedim(a, &bigger), S_OK);
    LONG low = 0, high = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &low), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &high), S_OK);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 5);
    BSTR* data = nullptr;
    // Locks the array and hands out its storage, which is counted from zero whatever the lower
    // bound. data[2] is therefore index 3, holding "30", and data[4] is the new index 5, still a
    // null BSTR.
    ASSERT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(narrow(data[2]), "30");
    EXPECT_EQ(data[4], nullptr);
    // Destroying is refused while the data is locked and leaves the array usable. The lock has to
    // be given back first, and the pointer in data must not be used after that.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);

    // Shrinks the range to indices 1 and 2. The element at index 2 must survive with its text
    // "20".
    SAFEARRAYBOUND smaller{2, 1};
    ASSERT_EQ(SafeArrayRedim(a, &smaller), S_OK);
    LONG two = 2;
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(a, &two, &got), S_OK);
    EXPECT_EQ(narrow(got), "20");
    // SafeArrayGetElement hands out a copy of the BSTR, which the caller frees apart from the
    // array.
    SysFreeString(got);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    SAFEARRAYBOUND two_dims[2] = {{1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two_dims), nullptr);
}

TEST_F(ComLayer, RegistryFileGivesKeysAndValues) {
    std::string value;
    // Key paths match whatever their case, and the empty value name asks for the key's default
    // value. The next lookup finds the same key but no value called "Other", so it returns false.
    ASSERT_TRUE(com_registry_get("osttest.calc.1\\clsid", "", &value));
    EXPECT_EQ(value, "{5A1C0C01-0000-4000-8000-00000000C0DE}");
    EXPECT_FALSE(com_registry_get("OstTest.Calc.1\\CLSID", "Other", &value));
    std::vector<std::string> classes = com_registry_subkeys("CLSID");
    ASSERT_EQ(classes.size(), 6u);  // the five classes and the ActiveX control
    EXPECT_EQ(classes[0], "{5A1C0C01-0000-4000-8000-00000000C0DE}");
    // A file that cannot be opened gives -1, which the fixture's greater-than-zero check also
    // rejects.
    EXPECT_EQ(com_registry_load("/nonexistent/registry.reg"), -1);
}

TEST_F(ComLayer, CreationFromTheRegistry) {
    struct Case {
        const char* what;
        CLSID clsid;
        DWORD context;
        HRESULT want;
    };
    const Case cases[] = {
        {"in-process server", kCalc, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, S_OK},
        {"only a local server", kRemote, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, CO_E_SERVER_EXEC_FAILURE},
        {"not registered", kUnknownClass, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IUnknown* object = nullptr;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, IID_IUnknown, reinterpret_cast<void**>(&object)),
                  c.want);
        // The output pointer must agree with the result: set on success, still null on failure, so
        // the branch below can use it as its test.
        EXPECT_EQ(object != nullptr, c.want == S_OK);
        if (object) {
            // The server counts its live objects, so a successful creation gives 1. The count
            // checked after the branch must be back at 0, which also shows that a failed creation
            // leaves nothing behind.
            EXPECT_EQ(comserver_live(), 1);
            EXPECT_EQ(OleRun(object), S_OK);
            EXPECT_STREQ(comserver_calls(), "Run\n");
            object->Release();
        }
        EXPECT_EQ(comserver_live(), 0);
    }
    CLSID converted{};
    EXPECT_EQ(OleGetAutoConvert(kOldCalc, &converted), S_OK);
    EXPECT_TRUE(converted == kCalc);
    // The calculator has no conversion entry. The call reports the missing key, and the output
    // holds the class that was asked about.
    EXPECT_EQ(OleGetAutoConvert(kCalc, &converted), REGDB_E_KEYMISSING);
    EXPECT_TRUE(converted == kCalc);
}

TEST_F(ComLayer, ValuePropertyUnlessNoValueProp) {
    IDispatch* calc = nullptr;
    ASSERT_EQ(CoCreateInstance(kCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&calc)),
              S_OK);
    VARIANT value = of_i4(77);
    // A property put passes the new value as a named argument with this reserved id. The 1, 1 in
    // params are the counts of all arguments and of named ones.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    ASSERT_EQ(calc->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                           nullptr, nullptr),
              S_OK);
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    // The variant takes over the reference from CoCreateInstance without an AddRef, so calc must
    // not be released separately; clearing the variant does that.
    object.pdispVal = calc;
    VARIANT text;
    VariantInit(&text);
    // Converting an object to text reads its default property, DISPID_VALUE, which was just set to
    // 77. With VARIANT_NOVALUEPROP that read is not made, and the object has no text form.
    ASSERT_EQ(VariantChangeType(&text, &object, 0, VT_BSTR), S_OK);
    EXPECT_EQ(narrow(text.bstrVal), "77");
    VariantClear(&text);
    EXPECT_EQ(VariantChangeType(&text, &object, VARIANT_NOVALUEPROP, VT_BSTR), DISP_E_TYPEMISMATCH);
    VariantClear(&object);  // releases the calculator
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ComLayer, TypeCompBindsFunctionsAndVariables) {
    IDispatch* calc = nullptr;
    ASSERT_EQ(CoCreateInstance(kCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&calc)),
              S_OK);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(calc->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
    ITypeComp* comp = nullptr;
    ASSERT_EQ(info->GetTypeComp(&comp), S_OK);
    BSTR name = nullptr;
    UINT names = 0;
    ASSERT_EQ(info->GetNames(6, &name, 1, &names), S_OK);
    EXPECT_EQ(names, 1u);
    EXPECT_EQ(narrow(name), "Twice");
    SysFreeString(name);
    EXPECT_EQ(info->GetNames(999, &name, 1, &names), TYPE_E_ELEMENTNOTFOUND);
    ITypeLib* library = nullptr;
    UINT index = 0;
    EXPECT_EQ(info->GetContainingTypeLib(&library, &index), E_NOTIMPL);
    EXPECT_EQ(library, nullptr);
    // comp is still used below, so it must keep working after the caller's reference to the type
    // information is gone.
    info->Release();

    struct Case {
        const char* name;
        WORD flags;
        DESCKIND kind;
        MEMBERID id;
    };
    // Names match whatever their case, and the flags must suit the member: "Number" binds as a
    // property put but not as a function. A name that does not bind is no error; Bind returns S_OK
    // with DESCKIND_NONE.
    const Case cases[] = {
        {"twice", INVOKE_FUNC, DESCKIND_FUNCDESC, 6},
        {"Number", INVOKE_PROPERTYPUT, DESCKIND_FUNCDESC, 1},
        {"Flag", INVOKE_PROPERTYGET, DESCKIND_VARDESC, 3},
        {"Number", INVOKE_FUNC, DESCKIND_NONE, 0},
        {"Record", INVOKE_FUNC, DESCKIND_NONE, 0},  // reached only through GetIDsOfNames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string name = wide(c.name);
        ITypeInfo* bound_info = nullptr;
        DESCKIND kind = DESCKIND_NONE;
        BINDPTR bound{};
        ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_USER_DEFAULT, name.c_str());
        ASSERT_EQ(comp->Bind(name.data(), hash, c.flags, &bound_info, &kind, &bound), S_OK);
        EXPECT_EQ(kind, c.kind);
        if (kind == DESCKIND_FUNCDESC) {
            EXPECT_EQ(bound.lpfuncdesc->memid, c.id);
            // The descriptor goes back through the type information that supplied it, so this
            // comes before bound_info is released. Rows that bind nothing have no descriptor to
            // return.
            bound_info->ReleaseFuncDesc(bound.lpfuncdesc);
        } else if (kind == DESCKIND_VARDESC) {
            EXPECT_EQ(bound.lpvardesc->memid, c.id);
            EXPECT_EQ(bound.lpvardesc->elemdescVar.tdesc.vt, VT_BOOL);
            bound_info->ReleaseVarDesc(bound.lpvardesc);
        }
        if (bound_info) bound_info->Release();
    }
    // The by-reference parameter is declared as a pointer to its type, and
    // the object-returning property's last parameter is its return value.
    std::u16string twice = wide("Twice");
    ITypeInfo* bound_info = nullptr;
    DESCKIND kind = DESCKIND_NONE;
    BINDPTR bound{};
    ASSERT_EQ(comp->Bind(twice.data(), 0, INVOKE_FUNC, &bound_info, &kind, &bound), S_OK);
    ASSERT_EQ(bound.lpfuncdesc->cParams, 1);
    const ELEMDESC& param = bound.lpfuncdesc->lprgelemdescParam[0];
    EXPECT_EQ(param.tdesc.vt, VT_PTR);
    EXPECT_EQ(param.tdesc.lptdesc->vt, VT_I4);
    EXPECT_EQ(param.paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
    bound_info->Release();
    std::u16string child = wide("Child");
    ASSERT_EQ(comp->Bind(child.data(), 0, INVOKE_PROPERTYGET, &bound_info, &kind, &bound), S_OK);
    ASSERT_EQ(kind, DESCKIND_FUNCDESC);
    EXPECT_TRUE(bound.lpfuncdesc->lprgelemdescParam[0].paramdesc.wParamFlags & PARAMFLAG_FRETVAL);
    bound_info->Release();
    comp->Release();
    calc->Release();
}

TEST(ComFormatMessage, KnownAndUnknownCodes) {
    char text[512];
    // The HRESULT is a signed type, hence the cast to DWORD. System messages end in a carriage
    // return and line feed, and a code with no message gives a length of 0.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                             static_cast<DWORD>(REGDB_E_CLASSNOTREG), 0, text, sizeof text, nullptr);
    EXPECT_GT(n, 0u);
    EXPECT_STREQ(text, "Class not registered\r\n");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x8004DEAD, 0, text, sizeof text, nullptr), 0u);
}

}  // namespace

namespace {

// A sink that records the dispatch ids and argument counts it is invoked with.
class RecordingSink final : public IDispatch {
public:
    // The event interface is answered with the same pointer as IDispatch, because events arrive
    // through Invoke. The reference added here belongs to the caller.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != kEventsIid) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the test keeps the sink on the stack. The count
    // starts at 1 for the test itself.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        // Adds "id/count " for each event, so Greet, with id 1 and two arguments, leaves "1/2 ",
        // and Quiet then adds "6/0 ".
        seen += std::to_string(id) + "/" + std::to_string(params->cArgs) + " ";
        return S_OK;
    }
    ULONG refs = 1;
    std::string seen;
};

}  // namespace

TEST_F(ComLayer, ClassInformationConnectionPointsAndSinks) {
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(kEventsClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    IProvideClassInfo* provide = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide)), S_OK);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(provide->GetClassInfo(&info), S_OK);
    provide->Release();
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == kEventsClass);
    ASSERT_EQ(attr->cImplTypes, 3);
    info->ReleaseTypeAttr(attr);
    // The flags of each implemented interface; only the third is the
    // default source.
    const INT want_flags[] = {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
    for (UINT i = 0; i < 3; ++i) {
        INT flags = -1;
        ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
        EXPECT_EQ(flags, want_flags[i]);
    }
    INT flags = 0;
    // The valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(info->GetImplTypeFlags(3, &flags), TYPE_E_ELEMENTNOTFOUND);
    HREFTYPE ref = 0;
    // Reaching an implemented interface takes two steps: its index gives a reference handle, and
    // the handle gives the type information. Index 2 is the default source, so its guid must be
    // the event interface's.
    ASSERT_EQ(info->GetRefTypeOfImplType(2, &ref), S_OK);
    ITypeInfo* source = nullptr;
    ASSERT_EQ(info->GetRefTypeInfo(ref, &source), S_OK);
    info->Release();
    ASSERT_EQ(source->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == kEventsIid);
    EXPECT_EQ(attr->cFuncs, 7);
    source->ReleaseTypeAttr(attr);
    // GetNames gives the event's name, then its parameters' names.
    BSTR names[4] = {};
    UINT count = 0;
    ASSERT_EQ(source->GetNames(1, names, 4, &count), S_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(narrow(names[0]) + " " + narrow(names[1]) + " " + narrow(names[2]), "Greet first second");
    for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
    // With room for one name, the call still succeeds and returns just the event's own name. The
    // count says how many strings the caller has to free.
    ASSERT_EQ(source->GetNames(1, names, 1, &count), S_OK);
    EXPECT_EQ(count, 1u);
    SysFreeString(names[0]);
    source->Release();

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    // The container looks for the exact event interface. IDispatch is not accepted in its place,
    // although the sink is called through it.
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kEventsIid, &point), S_OK);
    container->Release();
    RecordingSink sink;
    DWORD cookie = 0;
    // The connection takes its own reference, raising the count from 1 to 2. The sink is a local
    // variable, so it must be disconnected before the test returns.
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(sink.refs, 2u);
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_EQ(comserver_events_raise(0, "Quiet"), S_OK);
    EXPECT_EQ(sink.seen, "1/2 6/0 ");
    // A cookie that was not handed out is refused and leaves the real connection in place, so the
    // next call can still end it.
    EXPECT_EQ(point->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.refs, 1u);
    // With no sink connected, raising an event reports CONNECT_E_NOCONNECTION instead of S_OK.
    EXPECT_EQ(comserver_events_raise(0, "Greet"), CONNECT_E_NOCONNECTION);
    // The connection point goes first, so that the object's own Release is the last one and
    // returns 0.
    point->Release();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(comserver_live(), 0);
}
