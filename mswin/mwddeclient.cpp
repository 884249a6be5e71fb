// DDE client links of fields.
//
// A link node stands for one server application and topic and keeps the
// conversation list connected to every server of them; each linked field is
// an item entry of its node. Data that arrives (a request's answer, a hot
// link's advise, a completed asynchronous request) is written into the
// entry's field; a warm link's notice goes to the warm-link notifier.
#include "mswin/mwddeclient.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeserver.h"
#include "mswin/mwfield.h"
#include "pi/pidisplay.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "sm_alloc.h"
#include "sm_msg.h"

namespace {

// With XTYPF_NODATA the server sends only a notice that the item changed, not its value. That
// notice reaches wc_dde_client_event with a null data handle and is passed on to warm_notify.
constexpr UINT kWarmAdvise = XTYP_ADVSTART | XTYPF_NODATA;
constexpr UINT kHotAdvise = XTYP_ADVSTART;
constexpr size_t kLinkBuffer = 128;  // the key and the value: 127 characters at most

DWORD instance() {
    DdeState* s = mw_dde_state();
    return s != nullptr ? s->instance : 0;
}

// Returns a reference so callers can relink the head in place. Without a DDE state it refers to a
// static null, so walks over the list simply find nothing.
DdeLinkNode*& node_list() {
    static DdeLinkNode* none = nullptr;
    DdeState* s = mw_dde_state();
    return s != nullptr ? s->link_nodes : none;
}

// Each pointer is nulled after its block is freed, so the record can go through here again, or be
// filled anew, without a double free.
void link_texts_free(MwDdeLink* link) {
    for (char** text : {&link->application, &link->topic, &link->item}) {
        if (*text != nullptr) sm_ffree(*text);
        *text = nullptr;
    }
}

// A null handle matches nothing, not even another null, so a string handle that could not be
// created never selects a node or entry. DdeCmpStringHandles ignores case and gives 0 for equal
// strings.
bool same_handle(HSZ a, HSZ b) { return a != nullptr && b != nullptr && DdeCmpStringHandles(a, b) == 0; }

// Unlinks the node, ends its conversations and releases what it owns: its entries and the three
// kinds of string handle. Field names, screens and link records belong to others and are left
// alone.
void link_node_free(DdeLinkNode* node) {
    DdeLinkNode*& head = node_list();
    for (DdeLinkNode** at = &head; *at != nullptr; at = &(*at)->next) {
        if (*at == node) {
            *at = node->next;
            break;
        }
    }
    if (node->conversations != nullptr) DdeDisconnectList(node->conversations);
    for (DdeLinkItem* item = node->items; item != nullptr;) {
        // The successor is read first because the entry is gone after the delete.
        DdeLinkItem* next = item->next;
        wc_dde_hsz_free(item->item);
        delete item;
        item = next;
    }
    wc_dde_hsz_free(node->application);
    wc_dde_hsz_free(node->topic);
    delete node;
}

// Removes every entry of the item, field name (case counting) and screen;
// the node goes with its last entry.
void items_remove(DdeLinkNode* node, HSZ item, const char* field_name, ScreenRecord* screen) {
    // The cursor points at the link leading to the entry, so the first entry is removed like any
    // other. It advances only past an entry that stays, so two matches in a row both go.
    for (DdeLinkItem** at = &node->items; *at != nullptr;) {
        DdeLinkItem* entry = *at;
        if (same_handle(entry->item, item) && entry->screen == screen && entry->field_name != nullptr &&
            std::strcmp(entry->field_name, field_name) == 0) {
            *at = entry->next;
            wc_dde_hsz_free(entry->item);
            delete entry;
        } else {
            at = &entry->next;
        }
    }
    // The node may be freed here, so a caller must not use its pointer after this call.
    if (node->items == nullptr) link_node_free(node);
}

// Callers leave out kind 0, which has no advise loop; that leaves 1 for warm and 2 for hot.
UINT advise_type(int kind) { return kind == 1 ? kWarmAdvise : kHotAdvise; }

// Writes a delivered block into every entry of the item: hot and warm
// entries always, cold ones while cold data is awaited.
HDDEDATA deliver(HSZ topic, HSZ item, HDDEDATA data, const CONVINFO& info) {
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    if (bytes == nullptr) return nullptr;
    DriverContext& c = mw_context();
    if (DdeLinkNode* node = wc_dde_link_find(info.hszSvcPartner, topic, &info)) {
        for (DdeLinkItem* entry = node->items; entry != nullptr; entry = entry->next) {
            if (!same_handle(entry->item, item)) continue;
            // An entry without a link record counts as cold, like one of kind 0.
            const bool cold = entry->link == nullptr || entry->link->kind == 0;
            if (cold && c.dde_words[MW_DDE_COLD_AWAITED] == 0) continue;
            mw_dde_data_to_field(reinterpret_cast<const char*>(bytes), size, entry->field_name, entry->screen);
            // One awaited answer serves one cold entry: if two cold entries share the item, the
            // first takes the data and clears the flag, and the second is skipped. Hot and warm
            // entries do not depend on the flag.
            if (cold) c.dde_words[MW_DDE_COLD_AWAITED] = 0;
        }
    }
    // Pairs with DdeAccessData above; the loop has no early return, so the block is always
    // released before the acknowledgement.
    DdeUnaccessData(data);
    return reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(DDE_FACK));
}

HDDEDATA warm_notify(HSZ topic, HSZ item, const CONVINFO& info) {
    DdeLinkNode* node = wc_dde_link_find(info.hszSvcPartner, topic, &info);
    if (node == nullptr) return nullptr;
    for (DdeLinkItem* entry = node->items; entry != nullptr; entry = entry->next) {
        if (!same_handle(entry->item, item)) continue;
        DdeState* s = mw_dde_state();
        if (s != nullptr && s->notifier != nullptr)
            s->notifier(entry->screen != nullptr ? xi_screen_name(entry->screen) : "", entry->field_name);
        // The first entry of the item ends the search, so one notice calls the notifier at most
        // once even when several fields share the item.
        return reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(DDE_FACK));
    }
    return nullptr;
}

}  // namespace

// The caller owns the returned handle and gives it back with wc_dde_hsz_free, unless a node or
// entry takes it over.
HSZ wc_dde_hsz(const char* text) {
    DdeState* s = mw_dde_state();
    if (s == nullptr || s->instance == 0 || text == nullptr) return nullptr;
    return DdeCreateStringHandleA(s->instance, text, s->code_page);
}

void wc_dde_hsz_free(HSZ handle) {
    if (handle != nullptr && instance() != 0) DdeFreeStringHandle(instance(), handle);
}

DdeLinkNode* wc_dde_link_find(HSZ application, HSZ topic, const CONVINFO* info) {
    for (DdeLinkNode* node = node_list(); node != nullptr; node = node->next) {
        // A list match is enough by itself, whatever the names say. A node with no list cannot
        // match this way, since a null hConvList is ruled out first.
        if (info != nullptr && info->hConvList != nullptr && node->conversations == info->hConvList) return node;
        if (same_handle(node->application, application) && (topic == nullptr || same_handle(node->topic, topic)))
            return node;
    }
    return nullptr;
}

HCONVLIST wc_dde_connect_list(MwDdeLink* link, const char* field_name, ScreenRecord* screen) {
    if (link == nullptr) return nullptr;
    if (link->kind < 0 || link->kind > 2) {
        sm_emsg("Unknown type of DDE link");
        return nullptr;
    }
    DdeState* s = mw_dde_state();
    if (s == nullptr || s->instance == 0 || link->application == nullptr || link->topic == nullptr ||
        link->item == nullptr || field_name == nullptr) {
        // An incomplete link loses its texts here, while the unknown kind above leaves the record
        // untouched.
        link_texts_free(link);
        return nullptr;
    }
    HSZ application = wc_dde_hsz(link->application);
    HSZ topic = wc_dde_hsz(link->topic);
    HSZ item = wc_dde_hsz(link->item);
    DdeLinkNode* node = wc_dde_link_find(application, topic, nullptr);
    const bool node_existed = node != nullptr;
    if (node == nullptr) {
        // A new node takes over the application and topic handles. When the node already existed
        // they are this call's own extras and are freed on both ways out.
        node = new DdeLinkNode;
        node->application = application;
        node->topic = topic;
        node->next = node_list();
        node_list() = node;
    }
    // While this is set, the server's topic_open accepts only a plain topic that is already the
    // current screen and opens no window for any other.
    s->linking = 1;
    // The error that decides is this connect's own: reading the last error
    // clears one an earlier transaction (a failed request) left behind.
    DdeGetLastError(s->instance);
    // Handing in the node's earlier list lets DDEML extend it with new servers instead of opening
    // duplicate conversations.
    HCONVLIST list = DdeConnectList(s->instance, application, topic, node->conversations, nullptr);
    const UINT error = DdeGetLastError(s->instance);
    // The "no conversation established" error does not count as a failure as long as a list came
    // back.
    if (list == nullptr || (error != DMLERR_NO_ERROR && error != DMLERR_NO_CONV_ESTABLISHED)) {
        if (list != nullptr) DdeDisconnectList(list);
        node->conversations = nullptr;
        s->linking = 0;
        // A node created by this call stays in the list without conversations and keeps its two
        // handles, so a later connect to the same application and topic reuses it.
        if (node_existed) {
            wc_dde_hsz_free(application);
            wc_dde_hsz_free(topic);
        }
        wc_dde_hsz_free(item);
        link_texts_free(link);
        return nullptr;
    }
    node->conversations = list;
    bool entry_existed = false;
    for (DdeLinkItem* entry = node->items; entry != nullptr; entry = entry->next) {
        if (same_handle(entry->item, item) && entry->screen == screen && entry->field_name != nullptr &&
            std::strcmp(entry->field_name, field_name) == 0) {
            entry_existed = true;
            // Linking the same field again only repoints the entry, so deliver reads the kind from
            // the current record and the field is not written twice.
            entry->link = link;
        }
    }
    // The entry takes over the item handle but stores the field name as a bare pointer, so that
    // text must outlive the entry.
    if (!entry_existed) node->items = new DdeLinkItem{item, field_name, screen, link, node->items};
    // Copies: a request's answer may reach the field and so change the texts.
    const std::string item_text = link->item;
    const int kind = link->kind;
    for (HCONV conv = DdeQueryNextServer(list, nullptr); conv != nullptr; conv = DdeQueryNextServer(list, conv)) {
        // Every kind of link asks for the value once, so a warm or hot field is filled without
        // waiting for the first change. The call is synchronous, and a server that gives no data
        // is passed over.
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, MW_DDE_TIMEOUT, nullptr);
        if (data != nullptr) {
            DWORD size = 0;
            if (const BYTE* bytes = DdeAccessData(data, &size)) {
                mw_dde_data_to_field(reinterpret_cast<const char*>(bytes), size, field_name, screen);
                DdeUnaccessData(data);
            }
            // The client owns the handle a synchronous request returns, and it must be unaccessed
            // before it is freed.
            DdeFreeDataHandle(data);
        }
        if (kind != 0) DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, advise_type(kind), MW_DDE_TIMEOUT, nullptr);
    }
    if (node_existed) {
        wc_dde_hsz_free(application);
        wc_dde_hsz_free(topic);
    }
    // An existing entry has its own item handle, so this one is surplus.
    if (entry_existed) wc_dde_hsz_free(item);
    return list;
}

HCONVLIST wc_dde_link_restore(MwDdeLink* link, const char* field_name, ScreenRecord* screen) {
    DdeState* s = mw_dde_state();
    const char* screen_name = screen != nullptr ? xi_screen_name(screen) : nullptr;
    if (link == nullptr || field_name == nullptr || screen_name == nullptr || *screen_name == '\0' || s == nullptr ||
        s->link_table.empty())
        return nullptr;
    // The table key is the plain screen name, "!" and the field name.
    std::string key = mw_dde_plain_name(screen_name);
    key.append("!").append(field_name);
    if (key.size() >= kLinkBuffer) return nullptr;
    // The binary search needs the table sorted by strcasecmp order. With 5 rows and the key in row
    // 3, middle is 2 (low becomes 3), then 4 (high becomes 4), then 3, which matches.
    size_t low = 0, high = s->link_table.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = strcasecmp(s->link_table[middle].first.c_str(), key.c_str());
        if (order == 0) {
            low = middle;
            high = middle + 1;
            break;
        }
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    // An empty range means no match, and low may then equal the table size, so it has to be tested
    // before the row is read.
    if (low >= high || strcasecmp(s->link_table[low].first.c_str(), key.c_str()) != 0) return nullptr;
    const std::string& value = s->link_table[low].second;
    if (value.size() >= kLinkBuffer) return nullptr;
    // The value reads application|topic!item. For "calc|sheet!r1c1" bar is 4 and bang is 10,
    // giving "calc", "sheet" and "r1c1". Any further "!" stays in the item.
    const size_t bar = value.find('|');
    if (bar == std::string::npos) return nullptr;
    const size_t bang = value.find('!', bar + 1);
    if (bang == std::string::npos) return nullptr;
    // The old texts are dropped only now, so a failed lookup or a malformed value leaves the
    // record as it was.
    link_texts_free(link);
    link->application = sm_strdup(value.substr(0, bar).c_str());
    link->topic = sm_strdup(value.substr(bar + 1, bang - bar - 1).c_str());
    link->item = sm_strdup(value.substr(bang + 1).c_str());
    return wc_dde_connect_list(link, field_name, screen);
}

void wc_dde_link_remove(PiFieldDisplay* display, int field_number, ScreenRecord* screen) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || record->dde.conversations == nullptr) return;
    // Marks the record as unlinked, so a second call returns at the test above.
    record->dde.conversations = nullptr;
    ElementRecord* element = screen != nullptr ? xi_screen_elem(screen, field_number) : pi_display_elem(display);
    const char* field_name = element != nullptr ? xi_field_name(xi_elem_field(element)) : nullptr;
    if (field_name == nullptr) return;
    MwDdeLink& link = record->dde;
    HSZ application = wc_dde_hsz(link.application);
    HSZ topic = wc_dde_hsz(link.topic);
    HSZ item = wc_dde_hsz(link.item);
    // A null topic would match any topic in wc_dde_link_find and could pick another link's node,
    // so both handles must exist.
    if (application != nullptr && topic != nullptr) {
        if (DdeLinkNode* node = wc_dde_link_find(application, topic, nullptr))
            items_remove(node, item, field_name, screen);
    }
    wc_dde_hsz_free(application);
    wc_dde_hsz_free(topic);
    wc_dde_hsz_free(item);
    // The texts go last because the handles used for the search are made from them.
    link_texts_free(&link);
}

HDDEDATA wc_dde_client_event(UINT type, HSZ topic, HSZ item, HCONV conv, HDDEDATA data, ULONG_PTR data1) {
    if (conv == nullptr) return nullptr;
    CONVINFO info{};
    info.cb = sizeof info;
    // QID_SYNC asks about the conversation itself rather than a pending transaction. The result
    // supplies the partner's service name and the list handle by which the node is found.
    if (DdeQueryConvInfo(conv, QID_SYNC, &info) == 0) return nullptr;
    const int last_kind = mw_context().dde_words[MW_DDE_LAST_KIND];
    if ((type == XTYP_XACT_COMPLETE && data1 == XTYP_REQUEST) || (data != nullptr && last_kind != 1)) {
        // A completed request without data has nothing to write and is not acknowledged.
        if (data == nullptr) return nullptr;
        return deliver(topic, item, data, info);
    }
    if (last_kind == 1) {
        mw_dde_notifier_set(mw_dde_warm_notify);
        return warm_notify(topic, item, info);
    }
    return nullptr;
}

// Each pass unlinks the head, so the loop ends when the list is empty. It has to run while the DDE
// instance is still set, because wc_dde_hsz_free does nothing without one.
void wc_dde_link_nodes_free() {
    while (DdeLinkNode* node = node_list()) link_node_free(node);
}
