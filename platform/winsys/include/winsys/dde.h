// DDE: the dynamic data exchange management library as an in-process broker.
// Its partners are instances of the same process (the driver's client and
// server, test doubles); nothing outside the process can reach it.
//
// Transactions are synchronous: the partner's callback runs inside the call.
// A transaction with TIMEOUT_ASYNC answers at once and completes at the next
// idle with XTYP_XACT_COMPLETE. String handles are shared by all instances
// and compare without case.
#pragma once

#include "winsys/user.h"

// Declares the in-process form of the dynamic data exchange library: opaque handle types, the bit
// layout of transaction types, instance and error codes, and the C functions. An instance made by
// DdeInitializeA supplies the callback through which partners reach it, and its number goes into
// the string, connection and data calls. A client makes string handles for service and topic,
// connects, and sends transactions on the HCONV; the partner's callback answers with an HDDEDATA.
// The handle structs are only declared, so the handles are distinct pointer types that cannot be
// mixed up by accident or looked into by callers.
struct HCONV__;
using HCONV = HCONV__*;
struct HCONVLIST__;
using HCONVLIST = HCONVLIST__*;
struct HSZ__;
using HSZ = HSZ__*;
struct HDDEDATA__;
using HDDEDATA = HDDEDATA__*;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                 ULONG_PTR data1, ULONG_PTR data2);

// ---- Transaction types ------------------------------------------------------------------

inline constexpr UINT XCLASS_BOOL = 0x1000;
inline constexpr UINT XCLASS_DATA = 0x2000;
inline constexpr UINT XCLASS_FLAGS = 0x4000;
inline constexpr UINT XCLASS_NOTIFICATION = 0x8000;
// Covers the top six bits, so type & XCLASS_MASK yields the class, which tells how the callback's
// answer is to be read: XTYP_REQUEST, 0x20B0, gives 0x2000, XCLASS_DATA.
inline constexpr UINT XCLASS_MASK = 0xFC00;
inline constexpr UINT XTYPF_NOBLOCK = 0x0002;
// The XTYPF_ bits lie below XTYP_MASK and can be added to a type without changing its number:
// XTYP_ADVSTART | XTYPF_NODATA is 0x1034 and still masks to 0x30. Comparing such a value with
// plain XTYP_ADVSTART fails, so strip the modifiers first.
inline constexpr UINT XTYPF_NODATA = 0x0004;
inline constexpr UINT XTYPF_ACKREQ = 0x0008;
inline constexpr UINT XTYP_MASK = 0x00F0;
// Turns a type into a small index: (XTYP_REQUEST & XTYP_MASK) >> XTYP_SHIFT is 0xB0 >> 4, or 11.
// The types below run from 0 to 14 this way without a duplicate.
inline constexpr UINT XTYP_SHIFT = 4;

inline constexpr UINT XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
inline constexpr UINT XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
inline constexpr UINT XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
inline constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
inline constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
inline constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
inline constexpr UINT XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
inline constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
inline constexpr UINT XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;

// Answers of XCLASS_FLAGS transactions.
inline constexpr UINT DDE_FACK = 0x8000;
inline constexpr UINT DDE_FBUSY = 0x4000;
// Has no bit of its own, so it cannot be tested with &; it means that DDE_FACK and DDE_FBUSY are
// both clear. Returned through the callback's HDDEDATA, it looks the same as a null handle.
inline constexpr UINT DDE_FNOTPROCESSED = 0x0000;

inline constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
// Same number as TIMEOUT_ASYNC but used elsewhere: this one is the transaction argument of
// DdeQueryConvInfo and asks about the conversation itself, not about a numbered asynchronous
// transaction.
inline constexpr DWORD QID_SYNC = 0xFFFFFFFF;

// ---- Instances ----------------------------------------------------------------------

inline constexpr DWORD APPCLASS_STANDARD = 0x00000000;
inline constexpr DWORD APPCLASS_MONITOR = 0x00000001;
inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr DWORD APPCMD_FILTERINITS = 0x00000020;
// Selects the command bits of the word given to DdeInitializeA; the class values sit below it and
// the CBF_ bits start above it at 0x1000, so the three groups combine with | without overlap.
inline constexpr DWORD APPCMD_MASK = 0x00000FF0;
inline constexpr DWORD CBF_FAIL_SELFCONNECTIONS = 0x00001000;
inline constexpr DWORD CBF_FAIL_CONNECTIONS = 0x00002000;
inline constexpr DWORD CBF_FAIL_ADVISES = 0x00004000;
inline constexpr DWORD CBF_FAIL_EXECUTES = 0x00008000;
inline constexpr DWORD CBF_FAIL_POKES = 0x00010000;
inline constexpr DWORD CBF_FAIL_REQUESTS = 0x00020000;
// The union of the six CBF_FAIL_ bits above, 0x1000 through 0x20000. A new bit in this group must
// be added here by hand.
inline constexpr DWORD CBF_FAIL_ALLSVRXACTIONS = 0x0003F000;
inline constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;
inline constexpr DWORD CBF_SKIP_REGISTRATIONS = 0x00080000;
inline constexpr DWORD CBF_SKIP_UNREGISTRATIONS = 0x00100000;
inline constexpr DWORD CBF_SKIP_DISCONNECTS = 0x00200000;
// The union of the four CBF_SKIP_ bits, 0x40000 through 0x200000.
inline constexpr DWORD CBF_SKIP_ALLNOTIFICATIONS = 0x003C0000;

inline constexpr UINT DNS_REGISTER = 0x0001;
inline constexpr UINT DNS_UNREGISTER = 0x0002;
inline constexpr UINT DNS_FILTERON = 0x0004;
inline constexpr UINT DNS_FILTEROFF = 0x0008;

inline constexpr int CP_WINANSI = 1004;
inline constexpr int CP_WINUNICODE = 1200;

inline constexpr UINT HDATA_APPOWNED = 0x0001;

// ---- Errors -------------------------------------------------------------------------

inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_FIRST = 0x4000;
inline constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_DLL_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
inline constexpr UINT DMLERR_REENTRANCY = 0x400D;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400E;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;
inline constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
inline constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;
// Equal to the highest code, as DMLERR_FIRST equals the lowest, so a range check includes both
// ends; DMLERR_NO_ERROR lies outside the range.
inline constexpr UINT DMLERR_LAST = 0x4011;

// ---- Conversations ------------------------------------------------------------------

inline constexpr UINT ST_CONNECTED = 0x0001;
inline constexpr UINT ST_ADVISE = 0x0002;
inline constexpr UINT ST_ISLOCAL = 0x0004;
inline constexpr UINT ST_BLOCKED = 0x0008;
inline constexpr UINT ST_CLIENT = 0x0010;
inline constexpr UINT ST_TERMINATED = 0x0020;
inline constexpr UINT ST_INLIST = 0x0040;
inline constexpr UINT ST_BLOCKNEXT = 0x0080;
inline constexpr UINT ST_ISSELF = 0x0100;

inline constexpr UINT XST_NULL = 0;
inline constexpr UINT XST_INCOMPLETE = 1;
inline constexpr UINT XST_CONNECTED = 2;

struct SECURITY_QUALITY_OF_SERVICE {
    DWORD Length;
    int ImpersonationLevel;
    BYTE ContextTrackingMode;
    BYTE EffectiveOnly;
};

// Embedded by value in CONVINFO, so a change of size here also moves the hwnd fields there. The
// caller sets cb to the size of the struct before passing it.
struct CONVCONTEXT {
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
    SECURITY_QUALITY_OF_SERVICE qos;
};
using PCONVCONTEXT = CONVCONTEXT*;

struct CONVINFO {
    DWORD cb;
    DWORD_PTR hUser;
    HCONV hConvPartner;
    HSZ hszSvcPartner;
    HSZ hszServiceReq;
    HSZ hszTopic;
    HSZ hszItem;
    UINT wFmt;
    UINT wType;
    UINT wStatus;
    UINT wConvst;
    UINT wLastError;
    HCONVLIST hConvList;
    CONVCONTEXT ConvCtxt;
    HWND hwnd;
    HWND hwndPartner;
};
using PCONVINFO = CONVINFO*;

// ---- Functions ----------------------------------------------------------------------

extern "C" {

// Answers a DMLERR_ code, not a BOOL: zero is success. The instance word is read as well as
// written, and must be 0 for a first initialization.
UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int code_page);
BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD instance, HSZ hsz);
DWORD DdeQueryStringA(DWORD instance, HSZ hsz, LPSTR buffer, DWORD size, int code_page);
int DdeCmpStringHandles(HSZ a, HSZ b);

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
HCONVLIST DdeConnectList(DWORD instance, HSZ service, HSZ topic, HCONVLIST previous, PCONVCONTEXT context);
// Walks a list: a null previous gives the first conversation, each answer is passed back in for
// the next, and null ends the walk.
HCONV DdeQueryNextServer(HCONVLIST list, HCONV previous);
BOOL DdeDisconnect(HCONV conv);
BOOL DdeDisconnectList(HCONVLIST list);
UINT DdeQueryConvInfo(HCONV conv, DWORD transaction, PCONVINFO info);

// With TIMEOUT_ASYNC, result receives the transaction's number, which DdeQueryConvInfo accepts and
// XTYP_XACT_COMPLETE later reports.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type,
                              DWORD timeout, DWORD* result);
BOOL DdePostAdvise(DWORD instance, HSZ topic, HSZ item);

HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ item, UINT format,
                             UINT commands);
// Pair each successful call with DdeUnaccessData, and do not use the pointer after that.
LPBYTE DdeAccessData(HDDEDATA data, DWORD* size);
BOOL DdeUnaccessData(HDDEDATA data);
DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD size, DWORD offset);
BOOL DdeFreeDataHandle(HDDEDATA data);

UINT DdeGetLastError(DWORD instance);

}  // extern "C"

// The names without a suffix forward unchanged to the A functions, so text is narrow whichever
// name is used.
inline UINT DdeInitialize(DWORD* i, PFNCALLBACK c, DWORD a, DWORD r) { return DdeInitializeA(i, c, a, r); }
inline HSZ DdeCreateStringHandle(DWORD i, LPCSTR t, int c) { return DdeCreateStringHandleA(i, t, c); }
inline DWORD DdeQueryString(DWORD i, HSZ h, LPSTR b, DWORD s, int c) { return DdeQueryStringA(i, h, b, s, c); }
