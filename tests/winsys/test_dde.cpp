// The DDE broker: a test server and the test as client, in one process, as
// the driver's client and server meet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// One callback invocation, flattened to plain values at the moment it happens. The strings and
// data are copied out because the handles passed in may be freed by the time a test looks at them.
struct Call {
    DWORD instance;
    UINT type;
    UINT format;
    HCONV conv;
    std::string hsz1;
    std::string hsz2;
    std::string data;  // the bytes of the data handle, "<none>" without one
    ULONG_PTR data1;
    ULONG_PTR data2;
};

// Server and client calls share this one list, so their order relative to each other is kept.
// After an advise, for example, index 0 is the server's XTYP_ADVREQ and index 1 the client's
// XTYP_ADVDATA.
std::vector<Call> g_calls;
// Instance ids, 0 while not initialised. The callbacks read them when they run, and TearDown tests
// g_server2 against 0.
DWORD g_server = 0, g_server2 = 0, g_client = 0;
bool g_refuse_connect = false;
std::string g_answer = "hello";
HDDEDATA g_app_owned = nullptr;  // when set, the server answers requests with it

// Gives "" for a null handle and also when the query writes nothing, since the buffer starts
// zeroed. Tests use the second case to see that a string is gone. Text is cut at 63 characters.
std::string text_of(DWORD instance, HSZ hsz) {
    if (hsz == nullptr) return "";
    char buffer[64] = {};
    DdeQueryStringA(instance, hsz, buffer, sizeof buffer, CP_WINANSI);
    return buffer;
}

// Copies the bytes before DdeUnaccessData, because the pointer is only good until then. The handle
// itself is not freed. One trailing NUL is dropped, so the 6 bytes of "hello" compare equal to the
// plain text.
std::string bytes_of(HDDEDATA data) {
    if (data == nullptr) return "<none>";
    DWORD size = 0;
    LPBYTE p = DdeAccessData(data, &size);
    std::string s(reinterpret_cast<const char*>(p), size);
    DdeUnaccessData(data);
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Common body of the three callbacks: it logs the call first, then answers by type. The result is
// an HDDEDATA for every type, but only requests return a real handle; the others carry a BOOL or a
// DDE_ flag in it.
HDDEDATA record(DWORD instance, UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                ULONG_PTR data1, ULONG_PTR data2) {
    g_calls.push_back({instance, type, format, conv, text_of(instance, hsz1), text_of(instance, hsz2),
                       bytes_of(data), data1, data2});
    switch (type) {
        case XTYP_CONNECT:
            return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(g_refuse_connect ? FALSE : TRUE));
        case XTYP_ADVSTART:
            return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
        case XTYP_REQUEST:
        case XTYP_ADVREQ:
            // The same handle goes out on each request, so it has to be made with HDATA_APPOWNED;
            // without that flag it would be gone after the first answer.
            if (g_app_owned != nullptr) return g_app_owned;
            // The size includes the terminating NUL, so "hello" makes a 6-byte handle. hsz2 is the
            // item name. Once returned, the handle is no longer the server's to free.
            return DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(g_answer.data()),
                                       static_cast<DWORD>(g_answer.size() + 1), 0, hsz2, format, 0);
        case XTYP_POKE:
        case XTYP_EXECUTE:
        case XTYP_ADVDATA:
            // The acknowledgement comes back to a synchronous client through the result argument
            // of DdeClientTransaction.
            return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK));
        default:
            // Reached by notifications such as XTYP_CONNECT_CONFIRM, XTYP_DISCONNECT and
            // XTYP_XACT_COMPLETE, where the return value carries no answer.
            return nullptr;
    }
}

// A DDE callback is not told which instance it runs for, so each instance gets its own function
// that supplies the id.
HDDEDATA CALLBACK server_cb(UINT t, UINT f, HCONV c, HSZ a, HSZ b, HDDEDATA d, ULONG_PTR x, ULONG_PTR y) {
    return record(g_server, t, f, c, a, b, d, x, y);
}
HDDEDATA CALLBACK server2_cb(UINT t, UINT f, HCONV c, HSZ a, HSZ b, HDDEDATA d, ULONG_PTR x, ULONG_PTR y) {
    return record(g_server2, t, f, c, a, b, d, x, y);
}
HDDEDATA CALLBACK client_cb(UINT t, UINT f, HCONV c, HSZ a, HSZ b, HDDEDATA d, ULONG_PTR x, ULONG_PTR y) {
    return record(g_client, t, f, c, a, b, d, x, y);
}

// Filters the shared log by instance and keeps call order, so a test can compare one side's whole
// sequence at once.
std::vector<UINT> types_of(DWORD instance) {
    std::vector<UINT> out;
    for (const Call& c : g_calls)
        if (c.instance == instance) out.push_back(c.type);
    return out;
}

// Gives each test a registered server and a client that are not yet connected. Tests that need a
// second server initialise g_server2 themselves.
class Dde : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        g_calls.clear();
        g_refuse_connect = false;
        g_answer = "hello";
        g_app_owned = nullptr;
        // DdeInitializeA takes a nonzero id as a request to reinitialise that instance, so the ids
        // must be 0 before the calls below.
        g_server = g_server2 = g_client = 0;
        // With APPCMD_FILTERINITS the server hears of connects only for service names it has
        // registered.
        ASSERT_EQ(DdeInitializeA(&g_server, server_cb, APPCMD_FILTERINITS, 0), DMLERR_NO_ERROR);
        ASSERT_EQ(DdeInitializeA(&g_client, client_cb, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
        // The server's spelling is created before the client's "testsrv". Both name one shared
        // string that keeps its first spelling, which is why tests read back "TestSrv" after
        // connecting with service_lower.
        service = DdeCreateStringHandleA(g_server, "TestSrv", CP_WINANSI);
        ASSERT_NE(DdeNameService(g_server, service, nullptr, DNS_REGISTER), nullptr);
        service_lower = DdeCreateStringHandleA(g_client, "testsrv", CP_WINANSI);
        topic = DdeCreateStringHandleA(g_client, "topic", CP_WINANSI);
        item = DdeCreateStringHandleA(g_client, "item", CP_WINANSI);
    }
    void TearDown() override {
        DdeUninitialize(g_client);
        DdeUninitialize(g_server);
        // Only some tests start the second server; the others leave the id at 0.
        if (g_server2 != 0) DdeUninitialize(g_server2);
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. On failure the caller goes on with a null conversation.
    HCONV connect() {
        HCONV conv = DdeConnect(g_client, service_lower, topic, nullptr);
        EXPECT_NE(conv, nullptr);
        return conv;
    }
    HSZ service = nullptr, service_lower = nullptr, topic = nullptr, item = nullptr;
};

TEST_F(Dde, ConnectReachesTheRegisteredServer) {
    HCONV conv = connect();
    // Both calls are already logged when DdeConnect returns, so no message loop has to run first.
    ASSERT_EQ(types_of(g_server), (std::vector<UINT>{XTYP_CONNECT, XTYP_CONNECT_CONFIRM}));
    EXPECT_EQ(g_calls[0].hsz1, "topic");
    EXPECT_EQ(g_calls[0].hsz2, "TestSrv") << "string handles are shared and compare without case";
    EXPECT_EQ(g_calls[0].data2, 0u) << "not the same instance";
    CONVINFO info{};
    // The caller states the structure size in cb before the query; on success the same number
    // comes back as the return value.
    info.cb = sizeof info;
    ASSERT_EQ(DdeQueryConvInfo(conv, QID_SYNC, &info), sizeof info);
    EXPECT_EQ(DdeCmpStringHandles(info.hszTopic, topic), 0);
    EXPECT_EQ(DdeCmpStringHandles(info.hszSvcPartner, service), 0);
    EXPECT_TRUE(info.wStatus & ST_CONNECTED);
    EXPECT_TRUE(info.wStatus & ST_CLIENT);
    // g_calls[1] is XTYP_CONNECT_CONFIRM, the call that brings the server its own conversation
    // handle. That handle differs in role from conv, which is the client's end.
    EXPECT_EQ(info.hConvPartner, g_calls[1].conv) << "the server's side is the partner";
    EXPECT_EQ(info.wConvst, XST_CONNECTED);
}

TEST_F(Dde, ConnectFindsNoServer) {
    struct Case {
        const char* what;
        bool refuse;
        bool unregister;
    };
    // The order matters: unregistering is not undone, so it comes last. The second case also runs
    // with refusal switched off, so its failure can only come from the missing name.
    const Case cases[] = {{"refused", true, false}, {"unregistered", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_refuse_connect = c.refuse;
        if (c.unregister) DdeNameService(g_server, service, nullptr, DNS_UNREGISTER);
        EXPECT_EQ(DdeConnect(g_client, service_lower, topic, nullptr), nullptr);
        EXPECT_EQ(DdeGetLastError(g_client), DMLERR_NO_CONV_ESTABLISHED);
    }
}

TEST_F(Dde, FilteredInstanceHearsNothingBeforeItRegisters) {
    ASSERT_EQ(DdeInitializeA(&g_server2, server2_cb, APPCMD_FILTERINITS, 0), DMLERR_NO_ERROR);
    HSZ other = DdeCreateStringHandleA(g_client, "Other", CP_WINANSI);
    // Nobody has registered "Other" yet, so the connect fails, and the filter keeps the second
    // server from even being asked.
    EXPECT_EQ(DdeConnect(g_client, other, topic, nullptr), nullptr);
    EXPECT_TRUE(types_of(g_server2).empty());
    DdeNameService(g_server2, other, nullptr, DNS_REGISTER);
    EXPECT_NE(DdeConnect(g_client, other, topic, nullptr), nullptr);
    EXPECT_EQ(types_of(g_server2), (std::vector<UINT>{XTYP_CONNECT, XTYP_CONNECT_CONFIRM}));
    EXPECT_TRUE(types_of(g_server).empty()) << "the first server registered another name";
}

TEST_F(Dde, RequestPokeAndExecute) {
    HCONV conv = connect();
    // Drops the two connect calls, so that indices 0 to 3 below are request, request, poke and
    // execute.
    g_calls.clear();
    DWORD result = 0;
    // A timeout in milliseconds makes the transaction synchronous. The returned data handle
    // belongs to the client, which must free it.
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 1000, &result);
    ASSERT_NE(data, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(DdeGetData(data, reinterpret_cast<LPBYTE>(buffer), sizeof buffer, 0), 6u);
    EXPECT_STREQ(buffer, "hello");
    // A null buffer asks for the size alone: five letters and the NUL.
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 6u);
    DWORD size = 0;
    EXPECT_STREQ(reinterpret_cast<const char*>(DdeAccessData(data, &size)), "hello");
    EXPECT_EQ(size, 6u);
    DdeUnaccessData(data);
    EXPECT_TRUE(DdeFreeDataHandle(data));
    EXPECT_FALSE(DdeFreeDataHandle(data)) << "a freed handle is refused";

    // A handle the server keeps reaches the client as a copy of its own.
    char kept_text[] = "kept";
    g_app_owned = DdeCreateDataHandle(g_server, reinterpret_cast<LPBYTE>(kept_text), sizeof kept_text, 0, nullptr,
                                      CF_TEXT, HDATA_APPOWNED);
    data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, 1000, &result);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, g_app_owned);
    EXPECT_EQ(bytes_of(data), "kept");
    EXPECT_TRUE(DdeFreeDataHandle(data));
    EXPECT_EQ(bytes_of(g_app_owned), "kept") << "the server's handle lives on";
    EXPECT_TRUE(DdeFreeDataHandle(g_app_owned));
    // The handle has just been freed; record would otherwise hand it out on a later request.
    g_app_owned = nullptr;

    char poke[] = "poked";
    // For a poke or an execute the return value is only a success flag, not a data handle, so
    // there is nothing to free.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(poke), sizeof poke, conv, item, CF_TEXT,
                                   XTYP_POKE, 1000, &result),
              nullptr);
    EXPECT_EQ(result, DDE_FACK);
    char command[] = "[run]";
    // An execute has neither item nor format, hence the null and the 0.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<LPBYTE>(command), sizeof command, conv, nullptr, 0, XTYP_EXECUTE,
                                   1000, &result),
              nullptr);
    EXPECT_EQ(result, DDE_FACK);
    ASSERT_EQ(types_of(g_server), (std::vector<UINT>{XTYP_REQUEST, XTYP_REQUEST, XTYP_POKE, XTYP_EXECUTE}));
    EXPECT_EQ(g_calls[0].hsz2, "item");
    EXPECT_EQ(g_calls[0].format, CF_TEXT);
    EXPECT_EQ(g_calls[2].data, "poked");
    EXPECT_EQ(g_calls[3].data, "[run]");
}

TEST_F(Dde, AdviseLinksHotWarmAndStopped) {
    struct Case {
        const char* what;
        UINT type;
        std::string want_data;
    };
    const Case cases[] = {{"hot", XTYP_ADVSTART, "hello"}, {"warm", XTYP_ADVSTART | XTYPF_NODATA, "<none>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HCONV conv = connect();
        ASSERT_NE(DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, c.type, 1000, nullptr), nullptr);
        CONVINFO info{};
        info.cb = sizeof info;
        DdeQueryConvInfo(conv, QID_SYNC, &info);
        EXPECT_TRUE(info.wStatus & ST_ADVISE);
        const std::vector<winsys::DdeConversationState> seen = winsys::dde_conversations();
        // Holds on the second pass only because each pass disconnects at its end.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].client, g_client);
        EXPECT_EQ(seen[0].server, g_server);
        EXPECT_EQ(seen[0].topic, "topic");
        ASSERT_EQ(seen[0].links.size(), 1u);
        EXPECT_EQ(seen[0].links[0].item, "item");
        EXPECT_EQ(seen[0].links[0].warm, (c.type & XTYPF_NODATA) != 0);
        g_calls.clear();
        // Spelled in another case than the client's "topic", so the advise also shows that topics
        // match without case.
        HSZ server_topic = DdeCreateStringHandleA(g_server, "TOPIC", CP_WINANSI);
        // A null item means all items linked under the topic. Both callbacks have run by the time
        // the call returns.
        EXPECT_TRUE(DdePostAdvise(g_server, server_topic, nullptr));
        ASSERT_EQ(types_of(g_server), (std::vector<UINT>{XTYP_ADVREQ}));
        ASSERT_EQ(types_of(g_client), (std::vector<UINT>{XTYP_ADVDATA}));
        EXPECT_EQ(g_calls[1].data, c.want_data);
        EXPECT_EQ(g_calls[1].hsz2, "item");
        EXPECT_EQ(g_calls[1].conv, conv);

        ASSERT_NE(DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_ADVSTOP, 1000, nullptr), nullptr);
        // Cleared after the stop, so that the server's own notice of XTYP_ADVSTOP does not count
        // as an advise.
        g_calls.clear();
        DdePostAdvise(g_server, server_topic, item);
        EXPECT_TRUE(g_calls.empty()) << "nothing after XTYP_ADVSTOP";
        DdeFreeStringHandle(g_server, server_topic);
        DdeDisconnect(conv);
    }
}

TEST_F(Dde, AsynchronousTransactionCompletesAtTheNextIdle) {
    HCONV conv = connect();
    g_calls.clear();
    DWORD id = 0;
    // With TIMEOUT_ASYNC the return value is only a success flag, and the last argument receives a
    // transaction id instead of a status.
    EXPECT_NE(DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, &id), nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(types_of(g_client).empty()) << "the call answers at once";
    winsys::run_until_idle();
    ASSERT_EQ(types_of(g_client), (std::vector<UINT>{XTYP_XACT_COMPLETE}));
    const Call& done = g_calls.back();
    EXPECT_EQ(done.data, "hello");
    // The completion carries the id from the start of the transaction, which is how a client tells
    // several pending ones apart.
    EXPECT_EQ(done.data1, id);
    EXPECT_EQ(done.conv, conv);
}

TEST_F(Dde, ConnectListWalksEveryServerAndEndsAreHeard) {
    ASSERT_EQ(DdeInitializeA(&g_server2, server2_cb, APPCMD_FILTERINITS, 0), DMLERR_NO_ERROR);
    // The second server takes the same service name as the first, so one connect list holds a
    // conversation with each.
    DdeNameService(g_server2, service, nullptr, DNS_REGISTER);
    HCONVLIST list = DdeConnectList(g_client, service_lower, topic, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // Null starts the walk and the previous handle continues it; null comes back after the last.
    // The checks below count on g_server's conversation coming first.
    HCONV first = DdeQueryNextServer(list, nullptr);
    HCONV second = DdeQueryNextServer(list, first);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(DdeQueryNextServer(list, second), nullptr);
    CONVINFO info{};
    info.cb = sizeof info;
    DdeQueryConvInfo(first, QID_SYNC, &info);
    EXPECT_TRUE(info.wStatus & ST_INLIST);
    EXPECT_EQ(info.hConvList, list);

    g_calls.clear();
    EXPECT_TRUE(DdeDisconnect(first));
    EXPECT_EQ(types_of(g_server), (std::vector<UINT>{XTYP_DISCONNECT}));
    // The ended conversation has left the list, so a fresh walk starts at the other one.
    EXPECT_EQ(DdeQueryNextServer(list, nullptr), second);
    EXPECT_EQ(DdeQueryConvInfo(first, QID_SYNC, &info), 0u) << "an ended conversation is gone";

    g_calls.clear();
    // Ending the client instance also ends its remaining conversation, and the second server hears
    // of it.
    EXPECT_TRUE(DdeUninitialize(g_client));
    EXPECT_EQ(types_of(g_server2), (std::vector<UINT>{XTYP_DISCONNECT}));
    EXPECT_EQ(DdeQueryConvInfo(second, QID_SYNC, &info), 0u);
    // Keeps TearDown from passing the id of an instance that has already ended.
    g_client = 0;
}

TEST_F(Dde, StringHandlesAreSharedAndCounted) {
    HSZ upper = DdeCreateStringHandleA(g_client, "A", CP_WINANSI);
    HSZ lower = DdeCreateStringHandleA(g_server, "a", CP_WINANSI);
    EXPECT_EQ(DdeCmpStringHandles(upper, lower), 0);
    EXPECT_EQ(text_of(g_server, upper), "A");
    // Unlike DdeGetData on a text handle, this length leaves out the NUL: "A" counts 1.
    EXPECT_EQ(DdeQueryStringA(g_client, upper, nullptr, 0, CP_WINANSI), 1u);
    HSZ b = DdeCreateStringHandleA(g_client, "b", CP_WINANSI);
    EXPECT_LT(DdeCmpStringHandles(upper, b), 0);
    EXPECT_GT(DdeCmpStringHandles(b, upper), 0);

    // The count goes 1 on creation, 2 here, 1 after the first free and 0 after the second, when
    // the text disappears. A third free is refused.
    EXPECT_TRUE(DdeKeepStringHandle(g_client, b));
    EXPECT_TRUE(DdeFreeStringHandle(g_client, b));
    EXPECT_EQ(text_of(g_client, b), "b") << "kept once more, freed once: still there";
    EXPECT_TRUE(DdeFreeStringHandle(g_client, b));
    EXPECT_EQ(text_of(g_client, b), "");
    EXPECT_FALSE(DdeFreeStringHandle(g_client, b));
}

}  // namespace

namespace {

// The names a conversation, a link or a registered service uses stay while
// it does, although their makers free their handles: the broker holds them
// until the conversation ends, the link stops or the name is unregistered.
TEST_F(Dde, StringsInUseOutliveTheirMakersFree) {
    HCONV conv = connect();
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_ADVSTART, 1000, nullptr), nullptr);
    // From here on only the conversation, its link and the registration hold these strings, so
    // every name read below shows one of those holds at work.
    for (HSZ mine : {topic, item, service_lower}) EXPECT_TRUE(DdeFreeStringHandle(g_client, mine));
    EXPECT_TRUE(DdeFreeStringHandle(g_server, service));

    // The conversation's names.
    CONVINFO info{};
    info.cb = sizeof info;
    ASSERT_EQ(DdeQueryConvInfo(conv, QID_SYNC, &info), sizeof info);
    EXPECT_EQ(text_of(g_client, info.hszTopic), "topic");
    EXPECT_EQ(text_of(g_client, info.hszSvcPartner), "TestSrv");
    // A request names the topic to the server.
    HSZ other = DdeCreateStringHandleA(g_client, "other", CP_WINANSI);
    g_calls.clear();
    HDDEDATA answer = DdeClientTransaction(nullptr, 0, conv, other, CF_TEXT, XTYP_REQUEST, 1000, nullptr);
    ASSERT_NE(answer, nullptr);
    DdeFreeDataHandle(answer);
    ASSERT_EQ(types_of(g_server), (std::vector<UINT>{XTYP_REQUEST}));
    EXPECT_EQ(g_calls[0].hsz1, "topic");
    // The link's item reaches the client with the advise.
    g_calls.clear();
    // Making "topic" anew leads to the string the conversation still holds, so the advise finds
    // the link.
    HSZ server_topic = DdeCreateStringHandleA(g_server, "topic", CP_WINANSI);
    EXPECT_TRUE(DdePostAdvise(g_server, server_topic, nullptr));
    ASSERT_EQ(types_of(g_client), (std::vector<UINT>{XTYP_ADVDATA}));
    EXPECT_EQ(g_calls.back().hsz2, "item");
    // The registered service still finds its server.
    HSZ again = DdeCreateStringHandleA(g_client, "TESTSRV", CP_WINANSI);
    // The topic handle was created under the server's instance; the client can use it because
    // string handles are shared.
    HCONV second = DdeConnect(g_client, again, server_topic, nullptr);
    EXPECT_NE(second, nullptr);
    DdeDisconnect(second);

    // Once nothing uses them, the names go.
    DdeDisconnect(conv);
    // A null service name unregisters all names of this server, which drops the registration's
    // hold on "TestSrv".
    DdeNameService(g_server, nullptr, nullptr, DNS_UNREGISTER);
    // "TESTSRV" and "topic" are further references to the service and topic strings, so these too
    // must be released before the texts can go.
    for (HSZ mine : {again, server_topic, other}) DdeFreeStringHandle(g_client, mine);
    EXPECT_EQ(text_of(g_client, info.hszTopic), "");
    EXPECT_EQ(text_of(g_client, info.hszSvcPartner), "");
    // The test freed its own item handle earlier and the link's hold ended with the conversation,
    // so the query finds no string and returns 0.
    EXPECT_EQ(DdeQueryStringA(g_client, item, nullptr, 0, CP_WINANSI), 0u);
}

}  // namespace
