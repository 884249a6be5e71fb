// Automation over the window layer's COM basics: an in-process COM of our own.
//
// Linux has no COM, so this layer gives the runtime the part of it that an
// automation client needs: the text form of GUIDs, BSTRs, VARIANTs and
// one-dimensional SAFEARRAYs with their conversions, IDispatch with type
// information (ITypeInfo, ITypeComp), class factories, and a class registry
// (com/comreg.h) from which CoCreateInstance loads in-process servers with
// dlopen. Out-of-process servers do not exist: no process could start one.
//
// GUID, IID, HRESULT, IUnknown and the task allocator come from winsys/com.h
// and OLE start-up from winsys/ole.h; this header adds to them and redefines
// none of them. Interfaces are abstract classes in Win32's method order.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/com.h"

using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using VARTYPE = unsigned short;
using VARIANT_BOOL = short;
using DATE = double;
using BSTR = OLECHAR*;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using HREFTYPE = DWORD;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// ---- Result codes the window layer lacks ---------------------------------------------

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);
inline constexpr HRESULT TYPE_E_WRONGTYPEKIND = static_cast<HRESULT>(0x8002802A);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802B);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057);
inline constexpr HRESULT REGDB_E_KEYMISSING = static_cast<HRESULT>(0x80040152);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);

// ---- Interface identifiers -------------------------------------------------------------

inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeComp{0x00020403, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IRunnableObject{0x00000126, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IOleControl{0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IProvideClassInfo{0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPointContainer{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// ---- Class contexts --------------------------------------------------------------------

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// ---- Variant types -----------------------------------------------------------------------

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;
struct SAFEARRAY;

struct CY {
    LONGLONG int64;
};

// A VARIANT is 16 bytes: the type word, three reserved words and 8 bytes of
// data (a value, or a pointer for VT_BYREF and arrays).
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        BYTE bVal;
        CHAR cVal;
        SHORT iVal;
        USHORT uiVal;
        INT intVal;
        UINT uintVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        BYTE* pbVal;
        CHAR* pcVal;
        SHORT* piVal;
        USHORT* puiVal;
        LONG* plVal;
        ULONG* pulVal;
        LONGLONG* pllVal;
        ULONGLONG* pullVal;
        INT* pintVal;
        UINT* puintVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

// VariantChangeType flags.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;

// ---- SAFEARRAY -----------------------------------------------------------------------------

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// One-dimensional arrays only. The element type is kept with the array
// (vt); fFeatures tells which element kinds the array owns.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    VARTYPE vt;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};

inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

// ---- IDispatch and its type information ---------------------------------------------------

struct DISPPARAMS {
    VARIANTARG* rgvarg;  // the arguments in reverse order: the last one first
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum CALLCONV { CC_STDCALL = 4 };
enum VARKIND { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };
enum DESCKIND {
    DESCKIND_NONE = 0,
    DESCKIND_FUNCDESC = 1,
    DESCKIND_VARDESC = 2,
    DESCKIND_TYPECOMP = 3,
    DESCKIND_IMPLICITAPPOBJ = 4,
};
enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

inline constexpr USHORT PARAMFLAG_NONE = 0x00;
inline constexpr USHORT PARAMFLAG_FIN = 0x01;
inline constexpr USHORT PARAMFLAG_FOUT = 0x02;
inline constexpr USHORT PARAMFLAG_FLCID = 0x04;
inline constexpr USHORT PARAMFLAG_FRETVAL = 0x08;
inline constexpr USHORT PARAMFLAG_FOPT = 0x10;
inline constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

// A declared type: a base type, or VT_PTR / VT_SAFEARRAY with the type it
// points to or holds.
struct TYPEDESC {
    TYPEDESC* lptdesc;
    VARTYPE vt;
};

struct PARAMDESC {
    void* pparamdescex;
    USHORT wParamFlags;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct VARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    ULONG oInst;
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
};

struct ITypeInfo;
struct ITypeComp;

union BINDPTR {
    FUNCDESC* lpfuncdesc;
    VARDESC* lpvardesc;
    ITypeComp* lptcomp;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    ULONG cbSizeInstance;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD wTypeFlags;
};

struct IDispatch : public IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepinfo, UINT* arg_error) = 0;

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

struct ITypeComp : public IUnknown {
    virtual HRESULT Bind(LPOLESTR name, ULONG hash, WORD flags, ITypeInfo** type_info, DESCKIND* kind,
                         BINDPTR* bound) = 0;
    virtual HRESULT BindType(LPOLESTR name, ULONG hash, ITypeInfo** type_info, ITypeComp** type_comp) = 0;

protected:
    ~ITypeComp() = default;
};

struct ITypeLib;

// Type information. There are no type libraries in this layer: a type info
// stands alone (GetContainingTypeLib fails).
struct ITypeInfo : public IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** out) = 0;
    virtual HRESULT GetTypeComp(ITypeComp** out) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** out) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** out) = 0;
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* out) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    virtual HRESULT Invoke(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepinfo, UINT* arg_error) = 0;
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) = 0;
    virtual HRESULT GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name, WORD* ordinal) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** out) = 0;
    virtual HRESULT AddressOfMember(MEMBERID id, INVOKEKIND kind, PVOID* out) = 0;
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, PVOID* out) = 0;
    virtual HRESULT GetMops(MEMBERID id, BSTR* out) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** out, UINT* index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
    virtual void ReleaseVarDesc(VARDESC* desc) = 0;

protected:
    ~ITypeInfo() = default;
};

// The flags of a class's implemented interfaces.
inline constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;

// An object that describes its own class (its implemented and source
// interfaces).
struct IProvideClassInfo : public IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo** out) = 0;

protected:
    ~IProvideClassInfo() = default;
};

// Outgoing interfaces: a container hands out one connection point per
// source interface, and a sink is advised to it.
struct IConnectionPoint;
struct IEnumConnections;
struct IEnumConnectionPoints;
struct IConnectionPointContainer : public IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

struct IConnectionPoint : public IUnknown {
    virtual HRESULT GetConnectionInterface(IID* out) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** out) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct CONTROLINFO {
    ULONG cb;
    HACCEL hAccel;
    USHORT cAccel;
    DWORD dwFlags;
};

// A control's side of its container: FreezeEvents holds its events back
// while the container cannot take them.
struct IOleControl : public IUnknown {
    virtual HRESULT GetControlInfo(CONTROLINFO* info) = 0;
    virtual HRESULT OnMnemonic(MSG* message) = 0;
    virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
    virtual HRESULT FreezeEvents(BOOL freeze) = 0;

protected:
    ~IOleControl() = default;
};

struct IClassFactory : public IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IBindCtx;
struct IRunnableObject : public IUnknown {
    virtual HRESULT GetRunningClass(LPCLSID clsid) = 0;
    virtual HRESULT Run(IBindCtx* context) = 0;
    virtual BOOL IsRunning() = 0;
    virtual HRESULT LockRunning(BOOL lock, BOOL last_unlock_closes) = 0;
    virtual HRESULT SetContainedObject(BOOL contained) = 0;

protected:
    ~IRunnableObject() = default;
};

// Messages for FormatMessageA.
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;

extern "C" {

// ---- GUID texts ----------------------------------------------------------------------
// The braced form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (38 characters).
// StringFromGUID2 writes it in upper case and returns the characters written
// with the terminator, 0 when size is below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR out, int size);
// CO_E_CLASSSTRING for any text that is not exactly the braced form.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out);
HRESULT IIDFromString(LPCOLESTR text, LPIID out);

// ---- BSTR ------------------------------------------------------------------------------
// A BSTR points at the characters; the 4-byte byte length lies before them
// and a zero character after them. A null BSTR is the empty text.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
int SysReAllocString(BSTR* target, const OLECHAR* text);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// ---- VARIANT ----------------------------------------------------------------------------
void VariantInit(VARIANTARG* v);
// Frees what the VARIANT owns (a BSTR, an interface reference, an array; not
// the target of a by-reference VARIANT) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANTARG* v);
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// As VariantCopy, but a by-reference source is copied as the value it points to.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// Converts src to type vt into dest (which may be src). Numbers are written
// in their shortest exact form with a decimal point, Booleans as "-1" and "0",
// dates as "YYYY-MM-DD HH:MM:SS" (without the time when it is midnight).
// Without VARIANT_NOVALUEPROP an object is converted through its value
// property (DISPID_VALUE).
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID lcid, USHORT flags, VARTYPE vt);
// Reads a date written as VariantChangeType writes it ("YYYY-MM-DD" with an
// optional " HH:MM[:SS]").
HRESULT VarDateFromStr(const OLECHAR* text, LCID lcid, ULONG flags, DATE* out);

// ---- SAFEARRAY ---------------------------------------------------------------------------
// Only one dimension: other counts give null or E_INVALIDARG.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Changes the element count, keeping the lower bound given in bound (the
// elements kept keep their values; new ones are zero; dropped ones are freed).
HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// Element access copies: a BSTR, VARIANT or interface element is copied
// (SysAllocString, VariantCopy, AddRef) in both directions. A BSTR or an
// interface is put as itself, any other element through a pointer to it;
// getting writes through `out` for every type.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* out);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** out);

// ---- Names and classes ----------------------------------------------------------------------
// The hash that ITypeComp::Bind takes with a name (case-insensitive).
ULONG LHashValOfNameSys(SYSKIND kind, LCID lcid, const OLECHAR* name);
// The class a class is automatically converted to (the registry's
// "AutoConvertTo" under CLSID\{class}); REGDB_E_KEYMISSING and the class
// itself when there is none.
HRESULT OleGetAutoConvert(REFCLSID clsid, LPCLSID out);
// Creates an object: from a class the program registered (com_class_register),
// else from the library the registry names under InprocServer32, loaded with
// dlopen and asked DllGetClassObject. A class with only a LocalServer32 gives
// CO_E_SERVER_EXEC_FAILURE; an unknown class REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid, void** out);
// Puts an object into its running state through IRunnableObject; S_OK for
// an object that does not have one.
HRESULT OleRun(IUnknown* object);
// Unloads the server libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// System texts of the HRESULTs the layer knows. Only FORMAT_MESSAGE_FROM_SYSTEM
// is read; returns the length written, 0 when there is no text for the code
// (the text is cut to size - 1 characters and terminated).
DWORD FormatMessageA(DWORD flags, const void* source, DWORD id, DWORD language, char* buffer,
                     DWORD size, void* arguments);

}  // extern "C"

// The entry that an in-process server library exports.
using ComDllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID iid, void** out);
using ComDllCanUnloadNow = HRESULT (*)();

// ---- The layer's own helpers (C++) -------------------------------------------------------

// The size of one value of a base type (an array element, a by-reference
// target); 0 for a type that has none.
ULONG com_vartype_size(VARTYPE vt);
// Reads a 38-character braced GUID text; false for anything else.
bool com_guid_parse(std::string_view text, GUID* out);
// The braced upper-case text of a GUID.
std::string com_guid_text(const GUID& guid);

// Registers a class factory the program offers itself (one reference is kept);
// null factory removes the class. Such classes come before the registry.
void com_class_register(const CLSID& clsid, IClassFactory* factory);

// Type information built from a table: one entry per member. A type word is a
// base VARTYPE plus VT_BYREF (declared VT_PTR to it) or VT_ARRAY (declared
// VT_SAFEARRAY of it).
struct ComTypeParam {
    VARTYPE type;
    USHORT flags;              // PARAMFLAG_ bits
    const char* name = nullptr;  // given by GetNames after the member's name
};
struct ComTypeMember {
    const char* name;
    DISPID id;
    INVOKEKIND kind;      // INVOKE_FUNC for a method, else a property
    VARTYPE result;       // the result type (property type for a variable)
    bool variable;        // described as a variable (VARDESC) in place of functions
    const ComTypeParam* params;
    int param_count;
};
// Makes an ITypeInfo (with its ITypeComp) over the members; the table and its
// names must outlive the object. Bind matches names without regard to case
// and answers the member of the asked kind (a variable answers any kind).
HRESULT com_typeinfo_create(const ComTypeMember* members, int count, ITypeInfo** out);
// The same for an interface whose IID its type attributes give.
HRESULT com_interface_typeinfo_create(REFIID iid, const ComTypeMember* members, int count, ITypeInfo** out);
// Type information of a class: its implemented interfaces, each with its
// IMPLTYPEFLAG_ bits (GetRefTypeOfImplType, GetImplTypeFlags and
// GetRefTypeInfo). The object keeps a reference to each interface's type.
struct ComImplType {
    ITypeInfo* type;
    INT flags;
};
HRESULT com_class_typeinfo_create(REFCLSID clsid, const ComImplType* impls, int count, ITypeInfo** out);
