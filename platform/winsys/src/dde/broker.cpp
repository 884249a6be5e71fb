// DDE: the dynamic data exchange management library as an in-process broker.
//
// Instances are the partners: each has a callback and its filters. A server
// instance registers service names (DdeNameService); once it registered one,
// it hears XTYP_CONNECT only for its own names, and an instance made with
// APPCMD_FILTERINITS hears none before that. Before its first registration an
// instance without that flag hears every connect. A conversation is a pair
// of handles, the client's and the server's, each the other's partner.
// Transactions call the server's callback inside the client's call; with
// TIMEOUT_ASYNC the call answers at once with a transaction id and the client
// hears XTYP_XACT_COMPLETE at the next idle, through a message posted to the
// broker's hidden window. Advise links live on the client's side of a
// conversation; DdePostAdvise asks the server once per link (XTYP_ADVREQ) and
// hands the client its XTYP_ADVDATA, without data for a warm link.
//
// String handles are shared by all instances: one handle per text, compared
// without case, counted by DdeCreateStringHandle and DdeKeepStringHandle and
// freed when DdeFreeStringHandle has been called as often. The broker holds
// the strings it keeps as long as it keeps them. Handles are never reused, so
// a stale one is refused.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/world.h"

namespace ws {

namespace {

// A handle's value is its base plus a counter that starts at 1, and that sum is also its key in
// the broker's map, so the first string is 0x41000001 and the first conversation side 0x42000001.
// Separate bases keep a handle of one kind from being found in another kind's map, as long as no
// counter reaches the next base.
constexpr uint32_t kStringBase = 0x41000000;
constexpr uint32_t kConvBase = 0x42000000;
constexpr uint32_t kListBase = 0x43000000;
constexpr uint32_t kDataBase = 0x44000000;
constexpr UINT kCompleteMessage = WM_USER + 1;
constexpr DWORD kWholeHandle = 0xFFFFFFFF;  // a size that says the pointer is a data handle

// The services hold one counted reference per entry, so whatever removes an entry must also call
// hsz_release.
struct Instance {
    PFNCALLBACK callback = nullptr;
    // The APPCMD_ and CBF_ flags given to DdeInitializeA. They are read at each connect,
    // transaction and disconnect, so a later change takes effect at once.
    DWORD commands = 0;
    std::vector<HSZ> services;
    // Set by registering, by unregistering and by switching the filter off, and not cleared again.
    // From then on hears_connect decides by the filter and the names instead of by
    // APPCMD_FILTERINITS.
    bool registered_once = false;
    bool filter = true;
    UINT last_error = DMLERR_NO_ERROR;
};

// Identified by item and format together: the same item in two formats makes two links, while a
// second start for the same pair only updates the warm flag.
struct Link {
    HSZ item = nullptr;
    UINT format = 0;
    bool warm = false;
};

// One side of a conversation. The two sides are separate map entries that can vanish at different
// moments, so the partner handle must be looked up each time and may lead nowhere.
struct Conversation {
    DWORD instance = 0;
    HCONV partner = nullptr;
    bool client = false;
    HSZ service = nullptr;
    HSZ topic = nullptr;
    // Set by DdeConnectList on the client's side. It must agree with the list's own vector, so
    // disconnect takes the handle out of that vector when a side goes away.
    HCONVLIST list = nullptr;
    std::vector<Link> links;  // on the client's side
};

struct ConvList {
    DWORD instance = 0;
    std::vector<HCONV> conversations;
};

struct DataObject {
    std::vector<uint8_t> bytes;
    HSZ item = nullptr;
    UINT format = 0;
    // True when the creator passed HDATA_APPOWNED. The broker then leaves the object alone after a
    // callback, and it lives until DdeFreeDataHandle.
    bool app_owned = false;
};

struct StringAtom {
    std::string text;
    int count = 0;
};

// The finished outcome of an asynchronous transaction, waiting for its posted message. It owns the
// data handle and a hold on the item until broker_proc takes it out.
struct Completion {
    DWORD id;
    HCONV conv;
    UINT format;
    HSZ item;
    HDDEDATA data;
    DWORD result;
};

// The counters only go up, and dde_reset leaves them alone too, so a handle kept from an earlier
// world finds nothing in the maps.
struct Broker {
    std::map<DWORD, Instance> instances;
    DWORD next_instance = 1;
    std::map<uint32_t, StringAtom> strings;
    uint32_t next_string = 1;
    std::map<uint32_t, Conversation> conversations;
    uint32_t next_conv = 1;
    std::map<uint32_t, ConvList> lists;
    uint32_t next_list = 1;
    std::map<uint32_t, DataObject> data;
    uint32_t next_data = 1;
    std::vector<Completion> completions;
    DWORD next_transaction = 1;
    HWND window = nullptr;
};

Broker& broker() {
    static Broker* b = new Broker();  // lives as long as the process, as the world does
    return *b;
}

// Cuts a handle to the 32-bit map key. Small values such as TRUE cast to a handle are harmless in
// lookups, since no key lies that low.
uint32_t raw(const void* handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }
template <class H>
H make_handle(uint32_t base, uint32_t n) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(base + n));
}

// The pointer stays valid while other instances are added, because map nodes don't move, but it
// dies when this instance is erased. A callback can do that, so look it up again after each call.
Instance* instance_of(DWORD id) {
    auto it = broker().instances.find(id);
    return it == broker().instances.end() ? nullptr : &it->second;
}
Conversation* conv_of(HCONV h) {
    auto it = broker().conversations.find(raw(h));
    return it == broker().conversations.end() ? nullptr : &it->second;
}
DataObject* data_of(HDDEDATA h) {
    auto it = broker().data.find(raw(h));
    return it == broker().data.end() ? nullptr : &it->second;
}
const StringAtom* string_of(HSZ h) {
    auto it = broker().strings.find(raw(h));
    return it == broker().strings.end() ? nullptr : &it->second;
}

std::string broker_lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool same_string(HSZ a, HSZ b) { return DdeCmpStringHandles(a, b) == 0; }

// The broker's own hold on a string it keeps (a conversation's names, a
// link's item, a registered service, a pending completion's item), counted as
// a keep, so that the maker may free its handle while the string is in use.
void hsz_hold(HSZ h) {
    // A null or unknown handle is passed over here and in hsz_release alike, so holds and releases
    // stay paired even when a name or item is absent.
    auto it = broker().strings.find(raw(h));
    if (it != broker().strings.end()) ++it->second.count;
}
void hsz_release(HSZ h) {
    auto it = broker().strings.find(raw(h));
    if (it != broker().strings.end() && --it->second.count <= 0) broker().strings.erase(it);
}

// Erases one side of a conversation with the holds on its names and links.
void forget_conversation(HCONV h) {
    auto it = broker().conversations.find(raw(h));
    if (it == broker().conversations.end()) return;
    // The record is moved out and its map entry erased before the holds are dropped. The lookup of
    // this side fails from that point on, which is what stops a second release of the same names.
    const Conversation c = std::move(it->second);
    broker().conversations.erase(it);
    hsz_release(c.service);
    hsz_release(c.topic);
    for (const Link& l : c.links) hsz_release(l.item);
}

// Records an error for DdeGetLastError. An unknown instance is ignored, so this can be used after
// callbacks without checking that the caller still exists.
void fail(DWORD instance, UINT error) {
    if (Instance* in = instance_of(instance)) in->last_error = error;
}

// The single way into application code. The callback may re-enter the broker and change its maps,
// so callers must not trust earlier pointers or iterators afterwards. A missing instance gives
// null, which callers read as a refusal or as no data.
HDDEDATA call(DWORD instance, UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
              ULONG_PTR data1, ULONG_PTR data2) {
    Instance* in = instance_of(instance);
    if (in == nullptr || in->callback == nullptr) return nullptr;
    PFNCALLBACK callback = in->callback;
    return callback(type, format, conv, hsz1, hsz2, data, data1, data2);
}

// Reserves offset plus size bytes, zeroed, and copies the source behind the offset: size 4 at
// offset 2 gives 6 bytes, the first two zero. The sum is taken in size_t so that it doesn't wrap
// at 32 bits where size_t is wider.
HDDEDATA new_data(const uint8_t* bytes, DWORD size, DWORD offset, HSZ item, UINT format, bool app_owned) {
    Broker& b = broker();
    DataObject d;
    d.bytes.assign(static_cast<size_t>(offset) + size, 0);
    if (bytes != nullptr && size > 0) std::memcpy(d.bytes.data() + offset, bytes, size);
    d.item = item;
    d.format = format;
    d.app_owned = app_owned;
    const uint32_t n = b.next_data++;
    b.data[kDataBase + n] = std::move(d);
    return make_handle<HDDEDATA>(kDataBase, n);
}

// Frees a data handle the broker handed to a callback, unless its owner keeps it.
void release_passed(HDDEDATA h) {
    // A plain acknowledgement such as TRUE, or null, is not in the data map and is ignored, so
    // callers may pass on whatever a callback returned.
    if (DataObject* d = data_of(h); d != nullptr && !d->app_owned) broker().data.erase(raw(h));
}

// Whether the instance hears a connect to the service.
bool hears_connect(DWORD id, const Instance& in, HSZ service, DWORD from) {
    if (in.callback == nullptr || (in.commands & APPCMD_CLIENTONLY) || (in.commands & CBF_FAIL_CONNECTIONS)) return false;
    if (id == from && (in.commands & CBF_FAIL_SELFCONNECTIONS)) return false;
    // Before the first registration there are no names to compare, so the initial flag alone
    // decides.
    if (!in.registered_once) return !(in.commands & APPCMD_FILTERINITS);
    // A connect without a service name is a wildcard and reaches an instance whatever it
    // registered. With the filter on and all names unregistered, wildcards are the only connects
    // it still hears.
    if (!in.filter || service == nullptr) return true;
    for (HSZ s : in.services)
        if (same_string(s, service)) return true;
    return false;
}

// Asks one server; the client's handle of the new conversation, or null.
HCONV connect_one(DWORD client, DWORD server, HSZ service, HSZ topic, PCONVCONTEXT context) {
    // Looked up afresh because the ids come from a snapshot: an earlier server's callback may have
    // uninitialized this one in the meantime.
    Instance* in = instance_of(server);
    if (in == nullptr) return nullptr;
    HSZ name = service;
    // For a wildcard connect the first registered name stands in, so that both the callback and
    // the conversation record carry a real service name. It stays null if the server has none.
    if (name == nullptr && !in->services.empty()) name = in->services.front();
    const bool self = client == server;
    // Nothing is created until the server accepts. A null answer leaves no handles and no holds
    // behind, and the caller goes on to the next server.
    if (call(server, XTYP_CONNECT, 0, nullptr, topic, name, nullptr, reinterpret_cast<ULONG_PTR>(context), self) ==
        nullptr)
        return nullptr;
    Broker& b = broker();
    const uint32_t nc = b.next_conv++, ns = b.next_conv++;
    HCONV client_conv = make_handle<HCONV>(kConvBase, nc);
    HCONV server_conv = make_handle<HCONV>(kConvBase, ns);
    b.conversations[raw(client_conv)] = {client, server_conv, true, name, topic, nullptr, {}};
    b.conversations[raw(server_conv)] = {server, client_conv, false, name, topic, nullptr, {}};
    // Each side holds both names itself, because forget_conversation releases them once per side
    // and the sides may end at different times.
    for (int side = 0; side < 2; ++side) {
        hsz_hold(name);
        hsz_hold(topic);
    }
    // The server is looked up again since its XTYP_CONNECT callback has just run. Both sides must
    // already be in the map here, so that the server can use its handle inside the confirm.
    if (Instance* again = instance_of(server); again != nullptr && !(again->commands & CBF_SKIP_CONNECT_CONFIRMS))
        call(server, XTYP_CONNECT_CONFIRM, 0, server_conv, topic, name, nullptr, 0, self);
    // The server may disconnect while it handles the confirm. The client's side is gone then, and
    // the connect counts as failed.
    return conv_of(client_conv) != nullptr ? client_conv : nullptr;
}

// Collects ids first instead of calling servers inside the loop, because a callback may add or
// remove instances and upset the iteration. Map order puts the lowest id, the earliest instance,
// first.
std::vector<DWORD> servers_for(DWORD client, HSZ service) {
    std::vector<DWORD> ids;
    for (auto& [id, in] : broker().instances)
        if (hears_connect(id, in, service, client)) ids.push_back(id);
    return ids;
}

// Ends a conversation from one side: the partner hears XTYP_DISCONNECT.
void disconnect(HCONV h) {
    Conversation* c = conv_of(h);
    if (c == nullptr) return;
    // What is needed later is copied out now, since forget_conversation destroys the record that c
    // points to.
    const HCONV partner = c->partner;
    const HCONVLIST list = c->list;
    const DWORD c_instance = c->instance;
    // This side goes before the partner is told. If the partner answers XTYP_DISCONNECT by
    // disconnecting its own handle, that nested call finds no one left to notify and the recursion
    // ends.
    forget_conversation(h);
    if (list != nullptr) {
        auto it = broker().lists.find(raw(list));
        if (it != broker().lists.end()) std::erase(it->second.conversations, h);
    }
    Conversation* p = conv_of(partner);
    if (p == nullptr) return;
    const DWORD other = p->instance;
    const bool self = other == c_instance;
    if (Instance* in = instance_of(other); in != nullptr && !(in->commands & CBF_SKIP_DISCONNECTS))
        call(other, XTYP_DISCONNECT, 0, partner, nullptr, nullptr, nullptr, 0, self);
    // The partner's side stays alive during its callback so that it can still query the handle. It
    // is looked up again because the callback may have removed it already; if not, it leaves its
    // list and is forgotten here.
    if (Conversation* again = conv_of(partner)) {
        if (again->list != nullptr) {
            auto it = broker().lists.find(raw(again->list));
            if (it != broker().lists.end()) std::erase(it->second.conversations, partner);
        }
        forget_conversation(partner);
    }
}

HWND broker_window();

// Delivers one completion per posted message, matched by the transaction id in wparam. An id
// without an entry, such as one from before dde_reset, is dropped quietly.
LRESULT CALLBACK broker_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kCompleteMessage) return DefWindowProcA(hwnd, message, wparam, lparam);
    Broker& b = broker();
    auto it = std::find_if(b.completions.begin(), b.completions.end(),
                           [&](const Completion& c) { return c.id == static_cast<DWORD>(wparam); });
    if (it == b.completions.end()) return 0;
    const Completion done = *it;
    // Removed before the callback runs, because the client may queue further transactions or pump
    // messages in it, which would change the vector under the iterator.
    b.completions.erase(it);
    // If the conversation ended in the meantime the client hears nothing, but the data and the
    // item's hold are still given up below.
    if (Conversation* c = conv_of(done.conv)) {
        call(c->instance, XTYP_XACT_COMPLETE, done.format, done.conv, c->topic, done.item, done.data, done.id,
             done.result);
    }
    release_passed(done.data);
    hsz_release(done.item);
    return 0;
}

// Creates the window on first need and again when the old one no longer exists. The class is
// registered just once per process, which the static flag remembers.
HWND broker_window() {
    Broker& b = broker();
    if (b.window != nullptr && IsWindow(b.window)) return b.window;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = broker_proc;
        wc.lpszClassName = "#dde broker";
        register_system_class(wc);
        registered = true;
    }
    b.window = CreateWindowExA(0, "#dde broker", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return b.window;
}

// Runs one transaction to its end inside the client's call. A case that breaks out of the switch
// means the server refused or filtered it, and ends in DMLERR_NOTPROCESSED; a case that succeeds
// returns directly. The instance, partner and topic are copied first, because the callback may end
// the conversation and with it client_side.
HDDEDATA transact(Conversation& client_side, HCONV client_conv, LPBYTE bytes, DWORD size, HSZ item, UINT format,
                  UINT type, DWORD* result) {
    const DWORD me = client_side.instance;
    const HCONV server_conv = client_side.partner;
    Conversation* server_side = conv_of(server_conv);
    if (server_side == nullptr) {
        fail(me, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    const DWORD server = server_side->instance;
    const HSZ topic = client_side.topic;
    Instance* sv = instance_of(server);
    const DWORD filters = sv != nullptr ? sv->commands : 0;
    // The modifiers are stripped so that XTYP_ADVSTART with XTYPF_NODATA still reaches the
    // XTYP_ADVSTART case. The full type is consulted there once more to tell a warm link from a
    // hot one.
    const UINT base = type & ~(XTYPF_NODATA | XTYPF_ACKREQ);
    if (result != nullptr) *result = 0;
    switch (base) {
        case XTYP_REQUEST: {
            if (filters & CBF_FAIL_REQUESTS) break;
            HDDEDATA answer = call(server, XTYP_REQUEST, format, server_conv, topic, item, nullptr, 0, 0);
            DataObject* d = data_of(answer);
            if (d == nullptr) break;
            // The client owns what it gets; a handle the server keeps for
            // itself (HDATA_APPOWNED) is copied.
            if (d->app_owned) answer = new_data(d->bytes.data(), static_cast<DWORD>(d->bytes.size()), 0, d->item, d->format, false);
            if (result != nullptr) *result = DDE_FACK;
            return answer;
        }
        case XTYP_POKE:
        case XTYP_EXECUTE: {
            if (filters & (base == XTYP_POKE ? CBF_FAIL_POKES : CBF_FAIL_EXECUTES)) break;
            HDDEDATA passed = nullptr;
            // The pointer is itself a data handle here. It must be a known one, and unless it is
            // app-owned it is used up by the transaction: release_passed frees it after the
            // callback.
            if (size == kWholeHandle) {
                passed = reinterpret_cast<HDDEDATA>(bytes);
                if (data_of(passed) == nullptr) {
                    fail(me, DMLERR_INVALIDPARAMETER);
                    return nullptr;
                }
            } else {
                passed = new_data(bytes, bytes != nullptr ? size : 0, 0, item, format, false);
            }
            const HDDEDATA answer = call(server, base, base == XTYP_EXECUTE ? 0 : format, server_conv, topic,
                                         base == XTYP_EXECUTE ? nullptr : item, passed, 0, 0);
            release_passed(passed);
            // For pokes and executes the callback's return value is a set of DDE_ flags, not a
            // data handle. Without DDE_FACK, DDE_FBUSY chooses between the busy error and the
            // general one.
            const DWORD flags = static_cast<DWORD>(reinterpret_cast<uintptr_t>(answer));
            if (result != nullptr) *result = flags;
            if (flags & DDE_FACK) return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
            fail(me, flags & DDE_FBUSY ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
            return nullptr;
        }
        case XTYP_ADVSTART: {
            if (filters & CBF_FAIL_ADVISES) break;
            if (call(server, XTYP_ADVSTART, format, server_conv, topic, item, nullptr, 0, 0) == nullptr) break;
            // The server has just been called and may have disconnected, so the link is added
            // through a new lookup and not through client_side.
            Conversation* again = conv_of(client_conv);
            if (again == nullptr) break;
            bool known = false;
            // Starting a known link again switches it between warm and hot without adding a second
            // entry, so DdePostAdvise doesn't deliver twice, and takes no second hold.
            for (Link& l : again->links)
                if (l.format == format && same_string(l.item, item)) {
                    l.warm = (type & XTYPF_NODATA) != 0;
                    known = true;
                }
            if (!known) {
                again->links.push_back({item, format, (type & XTYPF_NODATA) != 0});
                hsz_hold(item);
            }
            if (result != nullptr) *result = DDE_FACK;
            return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
        }
        case XTYP_ADVSTOP: {
            auto& links = client_side.links;
            const size_t before = links.size();
            std::erase_if(links, [&](const Link& l) {
                if (l.format != format || !same_string(l.item, item)) return false;
                hsz_release(l.item);
                return true;
            });
            // Stopping a link that was never started fails without bothering the server. Otherwise
            // the links are already gone when the server hears of it, and its answer is not
            // considered.
            if (links.size() == before) break;
            call(server, XTYP_ADVSTOP, format, server_conv, topic, item, nullptr, 0, 0);
            if (result != nullptr) *result = DDE_FACK;
            return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
        }
        default:
            fail(me, DMLERR_INVALIDPARAMETER);
            return nullptr;
    }
    fail(me, DMLERR_NOTPROCESSED);
    return nullptr;
}

}  // namespace

// Forgets every instance, conversation, string and data handle: a new world
// starts without DDE partners.
void dde_reset() {
    Broker& b = broker();
    b.instances.clear();
    b.strings.clear();
    b.conversations.clear();
    b.lists.clear();
    b.data.clear();
    b.completions.clear();
    // Forgotten without being destroyed; broker_window makes a new one when the next asynchronous
    // transaction needs it.
    b.window = nullptr;
}

}  // namespace ws

using namespace ws;

extern "C" {

UINT DdeInitializeA(DWORD* id, PFNCALLBACK callback, DWORD commands, DWORD) {
    if (id == nullptr || callback == nullptr) return DMLERR_INVALIDPARAMETER;
    Broker& b = broker();
    // A nonzero id reinitializes an existing instance: callback and flags are replaced, while its
    // services, filter state and conversations stay. New ids start at 1, so 0 can mean that there
    // is none yet.
    if (*id != 0) {
        Instance* in = instance_of(*id);
        if (in == nullptr) return DMLERR_INVALIDPARAMETER;
        in->callback = callback;
        in->commands = commands;
        return DMLERR_NO_ERROR;
    }
    *id = b.next_instance++;
    Instance in;
    in.callback = callback;
    in.commands = commands;
    b.instances[*id] = in;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD id) {
    if (instance_of(id) == nullptr) return FALSE;
    Broker& b = broker();
    // The handles are gathered first because disconnect erases from the map being walked. In a
    // conversation with itself both sides are gathered, and the second disconnect finds nothing
    // and returns.
    std::vector<HCONV> mine;
    for (auto& [value, c] : b.conversations)
        if (c.instance == id) mine.push_back(reinterpret_cast<HCONV>(static_cast<uintptr_t>(value)));
    for (HCONV h : mine) disconnect(h);
    std::erase_if(b.lists, [&](const auto& entry) { return entry.second.instance == id; });
    // The names are released while the instance still exists, since erasing it would drop the
    // vector without giving back the holds.
    for (HSZ s : instance_of(id)->services) hsz_release(s);
    b.instances.erase(id);
    return TRUE;
}

// The command bits are handled one after another, so one call may combine them; with both filter
// bits set, the filter ends up off.
HDDEDATA DdeNameService(DWORD id, HSZ service, HSZ, UINT command) {
    Instance* in = instance_of(id);
    if (in == nullptr) return nullptr;
    if (command & DNS_REGISTER) {
        if (string_of(service) == nullptr) {
            in->last_error = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
        in->services.push_back(service);
        hsz_hold(service);
        in->registered_once = true;
    }
    if (command & DNS_UNREGISTER) {
        std::erase_if(in->services, [&](HSZ s) {
            // A null service unregisters all names. Otherwise each entry with the same text goes,
            // including repeated registrations, and each gives back its own hold.
            if (service != nullptr && !same_string(s, service)) return false;
            hsz_release(s);
            return true;
        });
        in->registered_once = true;
    }
    if (command & DNS_FILTERON) in->filter = true;
    if (command & DNS_FILTEROFF) {
        in->filter = false;
        // Without this an instance made with APPCMD_FILTERINITS would stay deaf to connects,
        // because hears_connect asks for the first registration before it looks at the filter.
        in->registered_once = true;
    }
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
}

// The first spelling is the one that stays: after "Quotes", creating "QUOTES" returns the same
// handle with a count of 2, and DdeQueryStringA still gives "Quotes".
HSZ DdeCreateStringHandleA(DWORD id, LPCSTR text, int) {
    if (instance_of(id) == nullptr || text == nullptr) return nullptr;
    Broker& b = broker();
    const std::string key = broker_lower(text);
    for (auto& [value, atom] : b.strings) {
        if (broker_lower(atom.text) == key) {
            ++atom.count;
            return reinterpret_cast<HSZ>(static_cast<uintptr_t>(value));
        }
    }
    const uint32_t n = b.next_string++;
    b.strings[kStringBase + n] = {text, 1};
    return make_handle<HSZ>(kStringBase, n);
}

BOOL DdeFreeStringHandle(DWORD id, HSZ hsz) {
    if (instance_of(id) == nullptr) return FALSE;
    auto it = broker().strings.find(raw(hsz));
    if (it == broker().strings.end()) return FALSE;
    // At zero the text is erased and the handle becomes unknown. Holds of the broker count here as
    // well, so a name in use survives its maker's last free.
    if (--it->second.count <= 0) broker().strings.erase(it);
    return TRUE;
}

BOOL DdeKeepStringHandle(DWORD id, HSZ hsz) {
    if (instance_of(id) == nullptr) return FALSE;
    auto it = broker().strings.find(raw(hsz));
    if (it == broker().strings.end()) return FALSE;
    ++it->second.count;
    return TRUE;
}

DWORD DdeQueryStringA(DWORD id, HSZ hsz, LPSTR buffer, DWORD size, int) {
    const StringAtom* atom = string_of(hsz);
    if (instance_of(id) == nullptr || atom == nullptr) return 0;
    // A null buffer asks for the length, not counting the terminator, so the caller must allocate
    // one more.
    if (buffer == nullptr) return static_cast<DWORD>(atom->text.size());
    if (size == 0) return 0;
    // One byte is kept for the terminator: "Quotes" into a buffer of 5 gives "Quot" and returns 4.
    // A size of 0 had to be refused above, or size - 1 would wrap around.
    const size_t n = std::min(atom->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, atom->text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
    if (a == b) return 0;
    const StringAtom* sa = string_of(a);
    const StringAtom* sb = string_of(b);
    // Null and unknown handles sort before known ones and equal each other. same_string relies on
    // this, so two absent items or topics count as a match.
    if (sa == nullptr || sb == nullptr) return sa == nullptr ? (sb == nullptr ? 0 : -1) : 1;
    const std::string la = broker_lower(sa->text), lb = broker_lower(sb->text);
    return la < lb ? -1 : (la == lb ? 0 : 1);
}

HCONV DdeConnect(DWORD id, HSZ service, HSZ topic, PCONVCONTEXT context) {
    Instance* in = instance_of(id);
    if (in == nullptr) return nullptr;
    // The servers are asked in turn and the first to accept wins; the rest don't hear of the
    // connect.
    for (DWORD server : servers_for(id, service)) {
        if (HCONV h = connect_one(id, server, service, topic, context)) {
            fail(id, DMLERR_NO_ERROR);
            return h;
        }
    }
    fail(id, DMLERR_NO_CONV_ESTABLISHED);
    return nullptr;
}

HCONVLIST DdeConnectList(DWORD id, HSZ service, HSZ topic, HCONVLIST previous, PCONVCONTEXT context) {
    Broker& b = broker();
    if (instance_of(id) == nullptr) return nullptr;
    HCONVLIST list = previous;
    // A previous list that still exists is extended in place and keeps its handle. A null or
    // unknown one leads to a new list.
    if (list == nullptr || b.lists.find(raw(list)) == b.lists.end()) {
        const uint32_t n = b.next_list++;
        list = make_handle<HCONVLIST>(kListBase, n);
        b.lists[raw(list)] = {id, {}};
    }
    for (DWORD server : servers_for(id, service)) {
        bool already = false;
        // A server already in the list on this topic is not asked again, so calling once more with
        // the old list only adds servers that are new. The check goes through the partner, because
        // the server's id is known only on its own side.
        for (HCONV h : b.lists[raw(list)].conversations) {
            const Conversation* c = conv_of(h);
            const Conversation* p = c != nullptr ? conv_of(c->partner) : nullptr;
            already = already || (p != nullptr && p->instance == server && same_string(c->topic, topic));
        }
        if (already) continue;
        if (HCONV h = connect_one(id, server, service, topic, context)) {
            if (Conversation* c = conv_of(h)) {
                c->list = list;
                b.lists[raw(list)].conversations.push_back(h);
            }
        }
    }
    // An empty list is not handed out; it is erased and reported as a failed connect.
    if (b.lists[raw(list)].conversations.empty()) {
        b.lists.erase(raw(list));
        fail(id, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    return list;
}

// An iterator without state: null gives the first handle, and each handle gives the one after it.
// The last one, or one that has left the list, gives null.
HCONV DdeQueryNextServer(HCONVLIST list, HCONV previous) {
    auto it = broker().lists.find(raw(list));
    if (it == broker().lists.end()) return nullptr;
    const std::vector<HCONV>& all = it->second.conversations;
    if (previous == nullptr) return all.empty() ? nullptr : all.front();
    auto at = std::find(all.begin(), all.end(), previous);
    if (at == all.end() || at + 1 == all.end()) return nullptr;
    return *(at + 1);
}

BOOL DdeDisconnect(HCONV conv) {
    if (conv_of(conv) == nullptr) return FALSE;
    disconnect(conv);
    return TRUE;
}

BOOL DdeDisconnectList(HCONVLIST list) {
    auto it = broker().lists.find(raw(list));
    if (it == broker().lists.end()) return FALSE;
    // A copy is walked because disconnect removes each handle from the list's own vector as it
    // goes.
    const std::vector<HCONV> all = it->second.conversations;
    for (HCONV h : all) disconnect(h);
    broker().lists.erase(raw(list));
    return TRUE;
}

UINT DdeQueryConvInfo(HCONV conv, DWORD, PCONVINFO info) {
    const Conversation* c = conv_of(conv);
    if (c == nullptr || info == nullptr || info->cb < sizeof(CONVINFO)) return 0;
    const Conversation* p = conv_of(c->partner);
    // The caller's size is saved over the clearing, which would otherwise wipe it.
    const DWORD cb = info->cb;
    *info = CONVINFO{};
    info->cb = cb;
    info->hConvPartner = c->partner;
    info->hszSvcPartner = c->service;
    info->hszServiceReq = c->service;
    info->hszTopic = c->topic;
    info->wStatus = ST_CONNECTED | ST_ISLOCAL;
    if (c->client) info->wStatus |= ST_CLIENT;
    // Links are kept only by the client's side, so a server's handle has to look at its partner to
    // report ST_ADVISE.
    const Conversation* client_side = c->client ? c : p;
    if (client_side != nullptr && !client_side->links.empty()) info->wStatus |= ST_ADVISE;
    if (c->list != nullptr) info->wStatus |= ST_INLIST;
    if (p != nullptr && p->instance == c->instance) info->wStatus |= ST_ISSELF;
    info->wConvst = XST_CONNECTED;
    // Only read here; unlike DdeGetLastError, this leaves the instance's error in place.
    if (const Instance* in = instance_of(c->instance)) info->wLastError = in->last_error;
    info->hConvList = c->list;
    info->ConvCtxt.cb = sizeof(CONVCONTEXT);
    return static_cast<UINT>(sizeof(CONVINFO));
}

HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conv, HSZ item, UINT format, UINT type,
                              DWORD timeout, DWORD* result) {
    Conversation* c = conv_of(conv);
    // Only the client's side may start transactions; a server's handle is refused.
    if (c == nullptr || !c->client) return nullptr;
    if (timeout != TIMEOUT_ASYNC) return transact(*c, conv, data, size, item, format, type, result);
    // Asynchronous: the work is done now, the client hears of it at the next idle.
    DWORD flags = 0;
    HDDEDATA answer = transact(*c, conv, data, size, item, format, type, &flags);
    // A failure is reported at once, with the error already set by transact. No id is given out
    // and no completion will follow.
    if (answer == nullptr) return nullptr;
    Broker& b = broker();
    const DWORD id = b.next_transaction++;
    const UINT base = type & ~(XTYPF_NODATA | XTYPF_ACKREQ);
    // A request delivers its data handle with the completion, and broker_proc frees it after the
    // client's callback. The other kinds have only success to report, so TRUE goes in its place.
    HDDEDATA passed = base == XTYP_REQUEST ? answer : reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
    b.completions.push_back({id, conv, format, item, passed, flags});
    hsz_hold(item);
    PostMessageA(broker_window(), kCompleteMessage, id, 0);
    // For an asynchronous call the result receives the transaction id; the DDE_ flags arrive later
    // as the last argument of XTYP_XACT_COMPLETE.
    if (result != nullptr) *result = id;
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(TRUE));
}

BOOL DdePostAdvise(DWORD id, HSZ topic, HSZ item) {
    if (instance_of(id) == nullptr) return FALSE;
    Broker& b = broker();
    struct Target {
        HCONV server_conv;
        HCONV client_conv;
        Link link;
    };
    // The links are copied out before any callback runs, because servers and clients may change
    // links or conversations while they are being told.
    std::vector<Target> targets;
    for (auto& [value, c] : b.conversations) {
        if (c.client || c.instance != id || !same_string(c.topic, topic)) continue;
        const Conversation* client_side = conv_of(c.partner);
        if (client_side == nullptr) continue;
        for (const Link& l : client_side->links)
            if (item == nullptr || same_string(l.item, item))
                targets.push_back({reinterpret_cast<HCONV>(static_cast<uintptr_t>(value)), c.partner, l});
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        // An earlier target's callbacks may have ended this conversation, so both sides are
        // checked before the server is asked.
        if (conv_of(t.server_conv) == nullptr || conv_of(t.client_conv) == nullptr) continue;
        // The first extra value counts the requests still to come: with three targets the server
        // sees 2, 1 and 0, and can tell the last one by the 0.
        HDDEDATA fresh = call(id, XTYP_ADVREQ, t.link.format, t.server_conv, topic, t.link.item, nullptr,
                              targets.size() - i - 1, 0);
        const Conversation* client_side = conv_of(t.client_conv);
        if (client_side != nullptr && data_of(fresh) != nullptr) {
            // A warm link's server is asked for data just the same, and if it gives none the
            // client hears nothing. Only the handle is withheld, which tells the client to request
            // the data itself.
            call(client_side->instance, XTYP_ADVDATA, t.link.format, t.client_conv, topic, t.link.item,
                 t.link.warm ? nullptr : fresh, 0, 0);
        }
        // Freed only after the client's callback has returned, so the client must copy what it
        // wants to keep. An app-owned handle survives and can be returned for several links.
        release_passed(fresh);
    }
    return TRUE;
}

HDDEDATA DdeCreateDataHandle(DWORD id, LPBYTE source, DWORD size, DWORD offset, HSZ item, UINT format,
                             UINT commands) {
    if (instance_of(id) == nullptr) return nullptr;
    // Added in 64 bits because the sum could wrap in 32: 0xFFFFFFFF plus 2 would become 1 and pass
    // the test.
    if (static_cast<uint64_t>(size) + offset > 0x7FFFFFFF) {
        fail(id, DMLERR_MEMORY_ERROR);
        return nullptr;
    }
    return new_data(source, source != nullptr ? size : 0, offset, item, format, (commands & HDATA_APPOWNED) != 0);
}

// Returns a pointer into the object itself, without a copy or a lock. It is good until the handle
// is freed, which the broker does after a callback unless the data is app-owned.
LPBYTE DdeAccessData(HDDEDATA data, DWORD* size) {
    DataObject* d = data_of(data);
    if (d == nullptr) return nullptr;
    if (size != nullptr) *size = static_cast<DWORD>(d->bytes.size());
    return d->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA data) { return data_of(data) != nullptr ? TRUE : FALSE; }

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD size, DWORD offset) {
    const DataObject* d = data_of(data);
    // An offset equal to the size is allowed and leaves 0 bytes; one beyond it must stop here, or
    // the subtraction below would wrap.
    if (d == nullptr || offset > d->bytes.size()) return 0;
    const size_t available = d->bytes.size() - offset;
    if (buffer == nullptr) return static_cast<DWORD>(available);
    // Copies no more than remains: from 10 bytes at offset 8, a buffer of 4 receives 2. A null
    // buffer has already returned the remaining length, so callers can ask for it first.
    const size_t n = std::min(available, static_cast<size_t>(size));
    if (n > 0) std::memcpy(buffer, d->bytes.data() + offset, n);
    return static_cast<DWORD>(n);
}

// Frees app-owned data too, as this is the owner's way to end it. A second call for the same
// handle returns FALSE.
BOOL DdeFreeDataHandle(HDDEDATA data) { return broker().data.erase(raw(data)) > 0 ? TRUE : FALSE; }

UINT DdeGetLastError(DWORD id) {
    Instance* in = instance_of(id);
    if (in == nullptr) return DMLERR_DLL_NOT_INITIALIZED;
    const UINT e = in->last_error;
    // Reading clears the error, so a second call returns DMLERR_NO_ERROR unless something failed
    // in between.
    in->last_error = DMLERR_NO_ERROR;
    return e;
}

}  // extern "C"

namespace winsys {

std::vector<DdeConversationState> dde_conversations() {
    std::vector<DdeConversationState> out;
    for (auto& [value, c] : ws::broker().conversations) {
        // Each conversation has two entries; taking only the client's reports it once, and that is
        // the side which holds the links.
        if (!c.client) continue;
        const ws::Conversation* server = ws::conv_of(c.partner);
        DdeConversationState state;
        state.client = c.instance;
        // Ids start at 1, so 0 marks a conversation whose server side is already gone, as during a
        // disconnect callback.
        state.server = server != nullptr ? server->instance : 0;
        const ws::StringAtom* service = ws::string_of(c.service);
        const ws::StringAtom* topic = ws::string_of(c.topic);
        state.service = service != nullptr ? service->text : "";
        state.topic = topic != nullptr ? topic->text : "";
        for (const ws::Link& l : c.links) {
            const ws::StringAtom* item = ws::string_of(l.item);
            state.links.push_back({item != nullptr ? item->text : "", l.format, l.warm});
        }
        out.push_back(std::move(state));
    }
    return out;
}

}  // namespace winsys
