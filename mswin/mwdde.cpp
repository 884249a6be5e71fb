// The driver's DDE state, its instance and callback, the change notices and
// the sm_dde_ functions.
//
// One DDE instance serves as client and server at once. Client links are the
// link nodes of mwddeclient; what the server answers is mwddeserver's.
#include "mswin/mwdde.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/setup.h"
#include "mswin/mwcontext.h"
#include "mswin/mwddeclient.h"
#include "mswin/mwddeserver.h"
#include "mswin/mwdragdrop.h"
#include "mswin/mwfield.h"
#include "mswin/mwinit.h"
#include "mswin/mwole.h"
#include "pi/pidisplay.h"
#include "pi/piedit.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/profile.h"
#include "sm_alloc.h"
#include "sm_dde.h"
#include "sm_display.h"
#include "sm_msg.h"

namespace {

// Link requests from the sm_dde_ functions go through client_call, which selects each window
// showing the current screen and runs client_transact on the named field there. Paste links act on
// one such window only, while execute and poke skip fields and go straight to a conversation list.
// In the other direction, DDEML enters through mw_dde_callback, which hands server transactions to
// the mw_dde_srv_ functions and link data to wc_dde_client_event. Field changes leave through
// mw_dde_post_advise. All of it shares the state held here, which lives from mw_dde_init to
// mw_dde_shutdown and is mirrored as a plain pointer in the driver context.
std::unique_ptr<DdeState> g_state;


// Chooses the branch in client_transact; the connection kind (0, 1, 2) is a separate argument.
enum Transaction { kConnect = 1, kDisconnect = 2, kRequest = 3 };


// The link table: every key of "Ostrivans Dde" with its value, sorted by key
// without regard to case. "DdeServer" and "DdeClient" are not links.
void link_table_read(DdeState& state) {
    state.link_table.clear();
    const std::string file = mw_context().ini_file;
    std::vector<char> keys(4096);
    // With no key given, the call lists the key names. A result that reaches the buffer size less
    // 2 is taken as cut short, so the buffer doubles and the list is read again: with 4096 bytes,
    // 4093 is accepted and 4094 leads to a retry with 8192.
    for (;;) {
        const int got = profile_get_string(MW_DDE_LINK_SECTION, nullptr, "", keys.data(), static_cast<int>(keys.size()),
                                           file.c_str(), setup_smbase());
        if (got < static_cast<int>(keys.size()) - 2) break;
        keys.resize(keys.size() * 2);
    }
    // The names lie back to back, each with its own zero, and an empty name ends the list. For
    // "Ab", "Cde" the pointer moves 3, then 4, then stops. The buffer starts zeroed, so an empty
    // section gives no entries.
    for (const char* key = keys.data(); *key != '\0'; key += std::strlen(key) + 1) {
        if (strcasecmp(key, "DdeServer") == 0 || strcasecmp(key, "DdeClient") == 0) continue;
        state.link_table.emplace_back(key, mw_profile_string(MW_DDE_LINK_SECTION, key, ""));
    }
    std::sort(state.link_table.begin(), state.link_table.end(),
              [](const auto& a, const auto& b) { return strcasecmp(a.first.c_str(), b.first.c_str()) < 0; });
}

// The first field of the current screen whose name equals the text (case
// counting), considering the first element of each field: its field number,
// 0 when none.
int named_field(ScreenRecord* screen, const char* field_name) {
    for (int n = 1;; ++n) {
        ElementRecord* element = xi_screen_elem(screen, n);
        if (element == nullptr) return 0;
        // Later elements of an array carry the same field name. Skipping them means an array at
        // numbers 3 to 5 is reported as 3.
        if (xi_elem_index(element) != 1) continue;
        const char* name = xi_field_name(xi_elem_field(element));
        if (name != nullptr && std::strcmp(name, field_name) == 0) return n;
    }
}

// The field's own name, which lives as long as the screen (link entries keep it).
const char* field_name_of(ScreenRecord* screen, int field_number) {
    // Nothing is checked for null on the way, so the number must be one that named_field has just
    // found in this screen.
    return xi_field_name(xi_elem_field(xi_screen_elem(screen, field_number)));
}

// The slot owns its string: the old copy is freed before the new one is made, so text must not
// point into the slot's own string. A null text leaves the slot null.
void link_text_set(char*& slot, const char* text) {
    if (slot != nullptr) sm_ffree(slot);
    slot = text != nullptr ? sm_strdup(text) : nullptr;
}

// Writes each answer of the list's servers to a request for the item into
// the field of this window.
void request_into_field(HCONVLIST list, const char* item, const char* field_name, ScreenRecord* screen) {
    HSZ item_handle = wc_dde_hsz(item);
    // A null previous handle yields the first conversation, and each handle then leads to the next
    // until null comes back.
    for (HCONV conv = DdeQueryNextServer(list, nullptr); conv != nullptr; conv = DdeQueryNextServer(list, conv)) {
        // Synchronous, so each server that stays silent can hold the caller for the full timeout:
        // three of them take up to 15 seconds. A server without an answer is passed over and the
        // rest are still asked.
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item_handle, CF_TEXT, XTYP_REQUEST, MW_DDE_TIMEOUT, nullptr);
        if (data == nullptr) continue;
        DWORD size = 0;
        if (const BYTE* bytes = DdeAccessData(data, &size)) {
            mw_dde_data_to_field(reinterpret_cast<const char*>(bytes), size, field_name, screen);
            DdeUnaccessData(data);
        }
        // The data of a synchronous request belongs to the client, which must free it, and only
        // after access to it has ended.
        DdeFreeDataHandle(data);
    }
    wc_dde_hsz_free(item_handle);
}

// Works on the widget record of the field, so a field without one gives 0. The caller must have
// selected the screen already. Only a connect stores service, topic, item and kind in the record.
int client_transact(int transaction, const char* service, const char* topic, const char* item, int kind,
                    const char* field_name, ScreenRecord* screen, int field_number) {
    FieldDriverRecord* record = mw_field_record(pi_elem_display(xi_screen_elem(screen, field_number)));
    if (record == nullptr) return 0;
    DriverContext& c = mw_context();
    switch (transaction) {
        case kConnect:
            link_text_set(record->dde.application, service);
            link_text_set(record->dde.topic, topic);
            link_text_set(record->dde.item, item);
            record->dde.kind = kind;
            // Only a cold link raises this word; a warm or hot connect leaves it as it was.
            if (kind == 0) c.dde_words[MW_DDE_COLD_AWAITED] = 1;
            c.dde_words[MW_DDE_LAST_KIND] = kind;
            // The link is made from what the record holds, so its strings and kind must be filled
            // in first.
            record->dde.conversations = mw_dde_link_make(record, field_name, screen);
            return record->dde.conversations != nullptr ? 1 : 0;
        case kDisconnect:
            // The link is found by display and field number; service, topic and item play no part,
            // and the answer is 1 in every case.
            wc_dde_link_remove(record->display, field_number, screen);
            return 1;
        case kRequest:
            // The field's own link is only a condition here. The conversations asked are those of
            // the service and topic passed in, which need not be the ones stored in the record.
            if (record->dde.conversations != nullptr) {
                HCONVLIST list = mw_dde_convlist_lookup(service, topic);
                if (list == nullptr) return 0;
                request_into_field(list, item, field_name, screen);
                return 1;
            }
            break;
        default: break;
    }
    sm_emsg("Unknown transaction type!");
    return 0;
}

// Runs the transaction on the named field in every window that shows the
// current screen, from the base form upward; the last transaction's result.
int client_call(const char* service, const char* topic, const char* item, int kind, const char* field_name,
                int transaction) {
    // Refused during a form operation. Screens are matched by name without regard to case, fields
    // with regard to it. With windows A, B, A and A current, the two A windows are served, the
    // lower first.
    if (mw_dde_in_form_operation() || field_name == nullptr) return 0;
    ScreenRecord* current = xi_screen_current();
    const char* current_name = current != nullptr ? xi_screen_name(current) : nullptr;
    if (current_name == nullptr) return 0;
    const std::string wanted = current_name;
    int result = 0;
    for (ScreenRecord* window = mw_dde_base_window(); window != nullptr; window = xi_window_above(window)) {
        const char* name = xi_screen_name(window);
        if (name == nullptr || strcasecmp(name, wanted.c_str()) != 0) continue;
        // A window that cannot be selected is skipped. Each successful selection must be undone by
        // the call with null below before the next window is tried.
        if (sm_fake_wselect(window) != 0) continue;
        // A window without the field leaves the earlier result standing, but a later failure
        // replaces an earlier success.
        if (const int n = named_field(window, field_name); n != 0)
            result = client_transact(transaction, service, topic, item, kind, field_name_of(window, n), window, n);
        sm_fake_wselect(nullptr);
    }
    return result;
}

// Unlike client_call, this stops at the first window from the base upward that shows the current
// screen, whether or not the paste succeeds there.
int paste_link_call(const char* field_name, int kind) {
    if (mw_dde_in_form_operation() || field_name == nullptr) return 0;
    DriverContext& c = mw_context();
    // Both words are written before any lookup, so they stay changed even when no window or field
    // is found.
    c.dde_words[MW_DDE_LAST_KIND] = kind;
    c.dde_words[MW_DDE_COLD_AWAITED] = 1;
    ScreenRecord* current = xi_screen_current();
    const char* current_name = current != nullptr ? xi_screen_name(current) : nullptr;
    if (current_name == nullptr) return 0;
    const std::string wanted = current_name;
    for (ScreenRecord* window = mw_dde_base_window(); window != nullptr; window = xi_window_above(window)) {
        const char* name = xi_screen_name(window);
        if (name == nullptr || strcasecmp(name, wanted.c_str()) != 0) continue;
        // Nothing has been selected at this point, so the return needs no matching call with null.
        if (sm_fake_wselect(window) != 0) return 0;
        int result = 0;
        if (const int n = named_field(window, field_name); n != 0) {
            PiEditSelection block;
            PiFieldDisplay* display = pi_elem_display(xi_screen_elem(window, n));
            if (display != nullptr) {
                if (pi_display_is_whole_array(display) != 0) block.flags |= PI_SEL_WHOLE_ARRAY;
                block.display = display;
                // The display must already be in the block, since the selection is queried through
                // it.
                if (wc_edit_selection_get(&block) != 0) block.flags |= PI_SEL_EXISTS;
                // A negative answer means failure; zero and above become 1.
                result = wc_dde_paste_link(window, field_name_of(window, n), &block, kind) >= 0 ? 1 : 0;
            }
        }
        sm_fake_wselect(nullptr);
        return result;
    }
    return 0;
}

// An execute (item null) or a poke over every conversation of the list.
int send_over_list(const char* service, const char* topic, const char* item, const char* text, UINT type) {
    // The result 1 says that a conversation list was found and served, not that a server accepted
    // the text, as the single transactions' results are not collected. A null topic matches any
    // topic.
    if (service == nullptr || text == nullptr) return 0;
    HCONVLIST list = mw_dde_convlist_lookup(service, topic);
    if (list == nullptr) return 0;
    HSZ item_handle = item != nullptr ? wc_dde_hsz(item) : nullptr;
    // DdeClientTransaction takes a non-const pointer, hence the cast.
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<char*>(text));
    // The closing zero is sent too, as CF_TEXT data ends with one: "abc" goes out as 4 bytes.
    const DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
    for (HCONV conv = DdeQueryNextServer(list, nullptr); conv != nullptr; conv = DdeQueryNextServer(list, conv))
        DdeClientTransaction(bytes, size, conv, item_handle, CF_TEXT, type, MW_DDE_TIMEOUT, nullptr);
    wc_dde_hsz_free(item_handle);
    return 1;
}

}  // namespace

DdeState* mw_dde_state() { return g_state.get(); }

// Returns a pointer into the argument, so it lives no longer than that string. "forms\sub/order"
// gives "order", and a name ending in a separator gives an empty string. The argument must not be
// null.
const char* mw_dde_plain_name(const char* screen_name) {
    const char* name = screen_name;
    for (const char* at = screen_name; *at != '\0'; ++at)
        if (*at == '\\' || *at == '/') name = at + 1;
    return name;
}

ScreenRecord* mw_dde_base_window() {
    // xi_window_next leads down the stack, so the last window reached is the base; callers then
    // climb back with xi_window_above.
    ScreenRecord* screen = xi_window_top();
    while (screen != nullptr && xi_window_next(screen) != nullptr) screen = xi_window_next(screen);
    return screen;
}

int mw_dde_init() {
    DriverContext& c = mw_context();
    g_state.reset(new (std::nothrow) DdeState());
    // The context holds a bare copy of the pointer, while g_state remains the owner; shutdown has
    // to clear both.
    c.dde_data = g_state.get();
    if (!g_state) {
        // The driver goes on without DDE.
        sm_emsg("Can not allocate memory for Dde Data!");
        return 0;
    }
    DdeState& s = *g_state;
    // DdeInitialize needs an instance of 0 for a first call, which a fresh state provides.
    // APPCMD_FILTERINITS holds back connect requests until the service name is registered below.
    if (DdeInitializeA(&s.instance, mw_dde_callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) {
        // Zero marks a state without an instance; shutdown and the advise functions test for it.
        s.instance = 0;
        return 0;
    }
    s.code_page = CP_WINANSI;
    s.service = DdeCreateStringHandleA(s.instance, c.application_name.c_str(), s.code_page);
    DdeNameService(s.instance, s.service, nullptr, DNS_REGISTER);
    s.table_format = RegisterClipboardFormatA("XLTABLE");
    s.link_format = RegisterClipboardFormatA("Link");
    link_table_read(s);
    return 1;
}

int mw_dde_shutdown() {
    if (!g_state) return 0;
    DdeState& s = *g_state;
    // Client nodes and server conversations go first, while the instance their handles belong to
    // still exists and the state still holds the list heads.
    wc_dde_link_nodes_free();
    mw_dde_srv_conversations_free();
    if (s.instance != 0) {
        if (s.service != nullptr) DdeFreeStringHandle(s.instance, s.service);
        // A null name unregisters every service name of the instance, so the string handle freed
        // just above is no longer needed.
        DdeNameService(s.instance, nullptr, nullptr, DNS_UNREGISTER);
        DdeUninitialize(s.instance);
    }
    g_state.reset();
    DriverContext& c = mw_context();
    c.dde_data = nullptr;
    std::fill(std::begin(c.dde_words), std::end(c.dde_words), 0);
    return 1;
}

HDDEDATA mw_dde_callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR data1,
                         ULONG_PTR data2) {
    // DDEML expects every callback result as a data handle, even where the transaction answers
    // with a plain yes or no.
    auto as_data = [](intptr_t value) { return reinterpret_cast<HDDEDATA>(value); };
    switch (type) {
        case XTYP_CONNECT:
            // For a connect, DDEML passes the topic in hsz1 and the service in hsz2, so they are
            // handed over in reverse. data2 tells whether the client is this same application
            // instance.
            return as_data(mw_dde_srv_connect(static_cast<int>(data2), hsz2, hsz1));
        case XTYP_CONNECT_CONFIRM:
            mw_dde_srv_conv_start(hsz1, conv);
            return nullptr;
        case XTYP_DISCONNECT:
            mw_dde_srv_conv_end(conv);
            return nullptr;
        case XTYP_REQUEST:
        // DDEML sends XTYP_ADVREQ after DdePostAdvise; it wants the same data as a plain request,
        // with the topic in hsz1 and the item in hsz2.
        case XTYP_ADVREQ:
            return mw_dde_srv_request(hsz1, hsz2, format);
        case XTYP_POKE:
            return mw_dde_srv_poke(data, hsz1, hsz2);
        case XTYP_EXECUTE:
            return mw_dde_srv_execute(data);
        case XTYP_ADVSTART:
        case XTYP_ADVSTOP:
            return as_data(mw_dde_srv_advise(type, format, conv, hsz2));
        case XTYP_ADVDATA:
        case XTYP_XACT_COMPLETE:
            return wc_dde_client_event(type, hsz1, hsz2, conv, data, data1);
        default:
            // Null declines whatever is not handled above; a connect with wildcards, for example,
            // gets no conversation.
            return nullptr;
    }
}

// The state outlives a failed start, so the instance is tested as well as the pointer.
int mw_dde_post_advise_names(const char* screen_name, const char* field_name) {
    DdeState* s = mw_dde_state();
    if (screen_name == nullptr || field_name == nullptr || s == nullptr || s->instance == 0) return 0;
    // The topic is the name without its path, so a change on "forms\order" reaches the links on
    // "order". Both string handles serve this one call and are freed after it.
    HSZ topic = wc_dde_hsz(mw_dde_plain_name(screen_name));
    HSZ item = wc_dde_hsz(field_name);
    const BOOL result = DdePostAdvise(s->instance, topic, item);
    wc_dde_hsz_free(topic);
    wc_dde_hsz_free(item);
    return result;
}

void mw_dde_post_advise(ScreenRecord* screen, int field_number) {
    if (screen == nullptr) return;
    ElementRecord* element = xi_screen_elem(screen, field_number);
    if (element == nullptr) return;
    mw_dde_post_advise_names(xi_screen_name(screen), xi_field_name(xi_elem_field(element)));
}

void mw_dde_notifier_set(MwDdeNotifier notifier) {
    DdeState* s = mw_dde_state();
    if (s == nullptr) return;
    // The default notifier only fills an empty place. Any other value replaces what is there, and
    // null empties it, after which the default can be set again.
    if (notifier == mw_dde_warm_notify && s->notifier != nullptr) return;
    s->notifier = notifier;
}

void* mw_dde_link_make(FieldDriverRecord* record, const char* field_name, ScreenRecord* screen) {
    if (record == nullptr) return nullptr;
    return wc_dde_connect_list(&record->dde, field_name, screen);
}

void mw_dde_link_remove(FieldDriverRecord* record, int field_number, ScreenRecord* screen) {
    if (record == nullptr) return;
    wc_dde_link_remove(record->display, field_number, screen);
}

// The string handles are needed only for the search and are freed before returning. The list still
// belongs to its link node, so callers use it without disconnecting it.
HCONVLIST mw_dde_convlist_lookup(const char* service, const char* topic) {
    HSZ service_handle = wc_dde_hsz(service);
    HSZ topic_handle = topic != nullptr ? wc_dde_hsz(topic) : nullptr;
    DdeLinkNode* node = service_handle != nullptr ? wc_dde_link_find(service_handle, topic_handle, nullptr) : nullptr;
    wc_dde_hsz_free(service_handle);
    wc_dde_hsz_free(topic_handle);
    return node != nullptr ? node->conversations : nullptr;
}

// ---- The exported functions -------------------------------------------------------------------

extern "C" {

int sm_dde_client_connect_hot(char* service, char* topic, char* item, char* field_name) {
    return client_call(service, topic, item, 2, field_name, kConnect);
}
int sm_dde_client_connect_warm(char* service, char* topic, char* item, char* field_name) {
    return client_call(service, topic, item, 1, field_name, kConnect);
}
int sm_dde_client_connect_cold(char* service, char* topic, char* item, char* field_name) {
    return client_call(service, topic, item, 0, field_name, kConnect);
}
// The kind passed on is a filler, since only a connect reads it.
int sm_dde_client_request(char* service, char* topic, char* item, char* field_name) {
    sm_d_msg_line("", 7);
    return client_call(service, topic, item, 0, field_name, kRequest);
}
int sm_dde_client_disconnect(char* service, char* topic, char* item, char* field_name) {
    sm_d_msg_line("", 7);
    // This clears the notifier for the whole driver, before it is known whether any window has the
    // field.
    if (DdeState* s = mw_dde_state()) s->notifier = nullptr;
    return client_call(service, topic, item, 0, field_name, kDisconnect);
}
int sm_dde_client_paste_link_hot(char* field_name) { return paste_link_call(field_name, 2); }
int sm_dde_client_paste_link_warm(char* field_name) { return paste_link_call(field_name, 1); }
int sm_dde_client_paste_link_cold(char* field_name) { return paste_link_call(field_name, 0); }
// The null item is what makes this an execute: the command travels as the data of the transaction.
int sm_dde_execute(char* service, char* topic, char* command) {
    return send_over_list(service, topic, nullptr, command, XTYP_EXECUTE);
}
int sm_dde_poke(char* service, char* topic, char* item, char* value) {
    return send_over_list(service, topic, item, value, XTYP_POKE);
}
// Only sets a flag; no conversation is ended here. Without a state the call has no effect, and a
// new state starts with both switches at 0.
void sm_dde_client_off(void) {
    if (DdeState* s = mw_dde_state()) s->client_off = 1;
}
void sm_dde_client_on(void) {
    if (DdeState* s = mw_dde_state()) s->client_off = 0;
}
void sm_dde_server_off(void) {
    if (DdeState* s = mw_dde_state()) s->server_off = 1;
}
void sm_dde_server_on(void) {
    if (DdeState* s = mw_dde_state()) s->server_off = 0;
}

}  // extern "C"

// Connects, requests, disconnects and paste links give up with 0 while this holds; execute and
// poke do not ask.
bool mw_dde_in_form_operation() { return sm_inquire(I_INXFORM) != 0; }
