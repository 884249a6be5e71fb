// A DDE partner of the tests; see ddepartner.h.
#include "support/ddepartner.h"

#include <strings.h>

namespace ost_test {

namespace {

DdePartner* g_partner = nullptr;  // the callback has no context word

// Copies the whole block by its size, including any NUL at its end; a null handle or a failed
// access gives an empty string.
std::string bytes_of(HDDEDATA data) {
    DWORD size = 0;
    const BYTE* bytes = data != nullptr ? DdeAccessData(data, &size) : nullptr;
    if (bytes == nullptr) return {};
    std::string out(reinterpret_cast<const char*>(bytes), size);
    DdeUnaccessData(data);
    return out;
}

}  // namespace

DdePartner::DdePartner(const std::string& service, const std::string& topic) : topic_(topic) {
    // Set before DdeInitializeA, so that a callback finds its partner from the start. A partner
    // constructed later takes over the callbacks of all instances.
    g_partner = this;
    DdeInitializeA(&instance_, callback, APPCLASS_STANDARD, 0);
    service_ = DdeCreateStringHandleA(instance_, service.c_str(), CP_WINANSI);
    DdeNameService(instance_, service_, nullptr, DNS_REGISTER);
}

DdePartner::~DdePartner() {
    // The string handles belong to the instance, so they are freed while it still exists.
    for (HSZ h : kept_) DdeFreeStringHandle(instance_, h);
    DdeFreeStringHandle(instance_, service_);
    // A null service name withdraws every name this instance registered.
    DdeNameService(instance_, nullptr, nullptr, DNS_UNREGISTER);
    DdeUninitialize(instance_);
    // Cleared only after the uninitialize, so callbacks arriving during it still reach handle(); a
    // later partner that took the pointer keeps it.
    if (g_partner == this) g_partner = nullptr;
}

// Each call creates a handle reference that the caller must free or put in kept_.
HSZ DdePartner::hsz(const std::string& text) const { return DdeCreateStringHandleA(instance_, text.c_str(), CP_WINANSI); }

std::string DdePartner::text_of(HSZ hsz) const {
    char buffer[256] = {};
    DdeQueryStringA(instance_, hsz, buffer, sizeof buffer, CP_WINANSI);
    return buffer;
}

// The item is stored before the post, because the post makes DDE ask for the data with
// XTYP_ADVREQ, which handle() answers from items.
void DdePartner::change(const std::string& item, const std::string& text) {
    items[item] = text;
    HSZ topic = hsz(topic_);
    HSZ name = hsz(item);
    DdePostAdvise(instance_, topic, name);
    DdeFreeStringHandle(instance_, topic);
    DdeFreeStringHandle(instance_, name);
}

HCONV DdePartner::connect(const std::string& service, const std::string& topic) {
    // The conversation names its topic by the handle: it is kept until the end.
    kept_.push_back(hsz(service));
    kept_.push_back(hsz(topic));
    // The last two kept handles are the service and then the topic, in the order they were pushed
    // above.
    return DdeConnect(instance_, kept_[kept_.size() - 2], kept_.back(), nullptr);
}

std::string DdePartner::request(HCONV conv, const std::string& item, UINT format) {
    HSZ name = hsz(item);
    // A synchronous request that waits up to 5000 ms; the returned data handle is the client's to
    // free, which happens after its bytes are copied.
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, name, format, XTYP_REQUEST, 5000, nullptr);
    DdeFreeStringHandle(instance_, name);
    std::string out = bytes_of(data);
    if (data != nullptr) DdeFreeDataHandle(data);
    return out;
}

bool DdePartner::advise(HCONV conv, const std::string& item, UINT format) {
    kept_.push_back(hsz(item));  // the advise loop names its item by the handle
    return DdeClientTransaction(nullptr, 0, conv, kept_.back(), format, XTYP_ADVSTART, 5000, nullptr) != nullptr;
}

bool DdePartner::poke(HCONV conv, const std::string& item, const std::string& bytes) {
    HSZ name = hsz(item);
    std::string copy = bytes;
    // Sends exactly the bytes given, with no NUL added, so a caller that wants one puts it in the
    // string; execute() does add one.
    HDDEDATA answer = DdeClientTransaction(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size()), conv,
                                           name, CF_TEXT, XTYP_POKE, 5000, nullptr);
    DdeFreeStringHandle(instance_, name);
    return answer != nullptr;
}

bool DdePartner::execute(HCONV conv, const std::string& command) {
    std::string copy = command;
    HDDEDATA answer = DdeClientTransaction(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size() + 1),
                                           conv, nullptr, CF_TEXT, XTYP_EXECUTE, 5000, nullptr);
    return answer != nullptr;
}

// DDE calls a plain function, so this static member passes the event on to the current partner, or
// answers null when there is none.
HDDEDATA CALLBACK DdePartner::callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                       ULONG_PTR, ULONG_PTR) {
    return g_partner != nullptr ? g_partner->handle(type, format, conv, hsz1, hsz2, data) : nullptr;
}

HDDEDATA DdePartner::handle(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data) {
    // The transaction type decides the form of the answer: connect and advise start take a nonzero
    // truth value, while execute, poke and advise data take the DDE_FACK flag.
    const auto yes = reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(1));
    const auto fack = reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(DDE_FACK));
    switch (type) {
        case XTYP_CONNECT:
            // For a connect hsz1 is the topic and hsz2 the service; only the topic is compared,
            // without regard to case.
            if (strcasecmp(text_of(hsz1).c_str(), topic_.c_str()) != 0) return nullptr;
            ++connects;
            return yes;
        case XTYP_DISCONNECT:
            ++disconnects;
            return nullptr;
        case XTYP_REQUEST:
        case XTYP_ADVREQ: {
            auto it = items.find(text_of(hsz2));
            if (it == items.end() || format != CF_TEXT) return nullptr;
            std::string text = it->second;
            // The size includes the NUL, so the text "abc" goes out as four bytes.
            return DdeCreateDataHandle(instance_, reinterpret_cast<BYTE*>(text.data()),
                                       static_cast<DWORD>(text.size() + 1), 0, hsz2, CF_TEXT, 0);
        }
        case XTYP_ADVSTART:
            advise_starts.push_back(text_of(hsz2));
            return yes;
        case XTYP_ADVSTOP: return nullptr;
        case XTYP_EXECUTE:
            // c_str() cuts the command at its first NUL, so tests compare plain text; advised
            // below keeps the raw bytes, NUL included.
            executes.push_back(bytes_of(data).c_str());
            return fack;
        case XTYP_POKE:
            pokes.emplace_back(text_of(hsz2), bytes_of(data).c_str());
            return fack;
        case XTYP_ADVDATA:
            advised.push_back(bytes_of(data));
            return fack;
        default: return nullptr;
    }
}

}  // namespace ost_test
