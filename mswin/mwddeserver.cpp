// The DDE server: other programs' conversations with the application.
//
// The service is the application name; a topic is a screen, opened on demand
// (a plain name as a base form, after one or two ampersands as a stacked or
// sibling window); an item is a named field. Requests are answered as text
// (each occurrence followed by CR LF, then a NUL) or as an "XLTABLE" table;
// pokes write into fields; executes reach the application as text events.
#include "mswin/mwddeserver.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "interaction/selgroup.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeclient.h"
#include "pi/pievents.h"
#include "pi/xiscreen.h"
#include "platform/littleendian.h"
#include "screens/bundle.h"
#include "screens/ldb.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_screen.h"
#include "sm_window.h"

namespace {

constexpr size_t kMaxRendering = 65535;  // the renderings' sizes are 16-bit counts
constexpr size_t kMaxCell = 255;         // a table cell's length byte


// A block holding the handle's text, freed on leaving.
struct HszText {
    explicit HszText(HSZ handle) : text(mw_dde_hsz_string(handle)) {}
    ~HszText() { delete[] text; }
    HszText(const HszText&) = delete;
    HszText& operator=(const HszText&) = delete;
    char* text;
};

HDDEDATA fack() { return reinterpret_cast<HDDEDATA>(static_cast<intptr_t>(DDE_FACK)); }

// The topic on the window stack, from the top down: the first window with a
// name whose plain name equals the topic (without regard to case), brought to
// the top. Null when none.
ScreenRecord* topic_find(const char* topic) {
    for (ScreenRecord* screen = xi_window_top(); screen != nullptr; screen = xi_window_next(screen)) {
        const char* name = xi_screen_name(screen);
        if (name == nullptr || *name == '\0') continue;
        if (strcasecmp(mw_dde_plain_name(name), topic) == 0) {
            xi_window_select(screen);
            return screen;
        }
    }
    return nullptr;
}

// 0 accepts the conversation.
int topic_open(const char* text, int prefix) {
    DdeState* s = mw_dde_state();
    ScreenRecord* found = topic_find(text + prefix);
    if (text[0] == '&') {
        if (s->linking != 0) return 1;
        return sm_xwindow(text);
    }
    if (found != nullptr && found == xi_screen_current()) return 0;
    if (s->linking != 0) return 1;
    return sm_r_form(text);
}

// Makes the topic the current screen; false when it is not open.
bool topic_select(const char* topic) {
    ScreenRecord* current = xi_screen_current();
    const char* name = current != nullptr ? xi_screen_name(current) : nullptr;
    if (name != nullptr && strcasecmp(mw_dde_plain_name(name), topic) == 0) return true;
    if (topic_find(topic) != nullptr) return true;
    sm_emsg("Can not find the requested topic on the form stack!");
    return false;
}

// The item's occurrence count and length; false (with the message) when the
// item gives no data.
bool item_info(const char* item, int* count, int* length) {
    *count = sm_n_max_occur(item);
    *length = 0;
    if (*count > 0) {
        const int shifting = sm_n_finquire(item, FD_SHLENG);
        *length = shifting > 0 ? shifting : sm_n_finquire(item, FD_LENG);
    }
    if (*length <= 0) {
        sm_emsg("Invalid field information for this item!");
        return false;
    }
    return true;
}

// One occurrence's text, or false when it cannot be read.
bool server_occurrence_text(const char* item, int occurrence, int length, std::string* out) {
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
    const int got = sm_i_getfield(buffer.data(), item, occurrence);
    if (got < 0) return false;
    out->assign(buffer.data(), std::strlen(buffer.data()));
    return true;
}

// The "XLTABLE" rendering: a table record of count rows and one column, then
// a string record of length-prefixed cells. A cell longer than its length
// byte allows is cut to 255 characters; a table whose string data would pass
// the 16-bit count gives no data.
HDDEDATA render_table(HSZ item_handle, int length, int count, const char* item) {
    DdeState* s = mw_dde_state();
    std::vector<BYTE> block(12, 0);
    le_put_u16(block.data(), 0, 16);
    le_put_u16(block.data(), 2, 4);
    le_put_u16(block.data(), 4, static_cast<uint32_t>(count));
    le_put_u16(block.data(), 6, 1);
    le_put_u16(block.data(), 8, 2);
    std::string text;
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
        if (!server_occurrence_text(item, occurrence, length, &text)) {
            sm_fqui_msg(SM_FNUM, item);
            return nullptr;
        }
        if (text.size() > kMaxCell) text.resize(kMaxCell);
        block.push_back(static_cast<BYTE>(text.size()));
        block.insert(block.end(), text.begin(), text.end());
    }
    const size_t strings = block.size() - 12;
    if (strings > kMaxRendering || count > static_cast<int>(kMaxRendering)) return nullptr;
    le_put_u16(block.data(), 10, static_cast<uint32_t>(strings));
    return DdeCreateDataHandle(s->instance, block.data(), static_cast<DWORD>(block.size()), 0, item_handle,
                               s->table_format, 0);
}

// The text rendering: each occurrence followed by CR LF, then a NUL. A text
// that would pass the 16-bit size gives no data.
HDDEDATA render_text(HSZ item_handle, int length, int count, const char* item) {
    DdeState* s = mw_dde_state();
    std::string block;
    std::string text;
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
        if (!server_occurrence_text(item, occurrence, length, &text)) return nullptr;
        block.append(text).append("\r\n");
        if (block.size() + 1 > kMaxRendering) return nullptr;
    }
    auto* bytes = reinterpret_cast<BYTE*>(block.data());
    return DdeCreateDataHandle(s->instance, bytes, static_cast<DWORD>(block.size() + 1), 0, item_handle, CF_TEXT, 0);
}

DdeServerConv* conversation_of(HCONV conv) {
    DdeState* s = mw_dde_state();
    for (DdeServerConv* c = s != nullptr ? s->server_conversations : nullptr; c != nullptr; c = c->next)
        if (c->conversation == conv) return c;
    return nullptr;
}

void conversation_free(DdeServerConv* record) {
    for (DdeAdviseItem* item = record->advise; item != nullptr;) {
        DdeAdviseItem* next = item->next;
        delete[] item->name;
        delete item;
        item = next;
    }
    delete[] record->topic_text;
    delete record;
}

bool is_break(char c) { return c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

char* mw_dde_hsz_string(HSZ handle) {
    DdeState* s = mw_dde_state();
    if (s == nullptr || s->instance == 0 || handle == nullptr) return nullptr;
    const DWORD length = DdeQueryStringA(s->instance, handle, nullptr, 0, s->code_page);
    auto* text = new (std::nothrow) char[length + 1];
    if (text == nullptr) return nullptr;
    DdeQueryStringA(s->instance, handle, text, length + 1, s->code_page);
    text[length] = '\0';
    return text;
}

void mw_dde_topic_skip(const char* topic, int* count) {
    if (topic == nullptr || count == nullptr || topic[0] != '&') return;
    *count += topic[1] == '&' ? 2 : 1;
}

int mw_dde_srv_connect(int same_instance, HSZ service, HSZ topic) {
    DdeState* s = mw_dde_state();
    if (s == nullptr || same_instance != 0 || s->server_off != 0 || topic == nullptr || mw_dde_in_form_operation() ||
        service != s->service)
        return 0;
    HszText text(topic);
    if (text.text == nullptr) return 0;
    int prefix = 0;
    mw_dde_topic_skip(text.text, &prefix);
    return topic_open(text.text, prefix) == 0 ? 1 : 0;
}

void mw_dde_srv_conv_start(HSZ topic, HCONV conv) {
    DdeState* s = mw_dde_state();
    char* text = s != nullptr ? mw_dde_hsz_string(topic) : nullptr;
    if (text == nullptr) return;
    int prefix = 0;
    mw_dde_topic_skip(text, &prefix);
    s->server_conversations = new DdeServerConv{conv, text, text + prefix, nullptr, s->server_conversations};
}

void mw_dde_srv_conv_end(HCONV conv) {
    DdeState* s = mw_dde_state();
    if (s == nullptr) return;
    for (DdeServerConv** at = &s->server_conversations; *at != nullptr; at = &(*at)->next) {
        if ((*at)->conversation == conv) {
            DdeServerConv* record = *at;
            *at = record->next;
            conversation_free(record);
            return;
        }
    }
}

void mw_dde_srv_conversations_free() {
    DdeState* s = mw_dde_state();
    if (s == nullptr) return;
    while (DdeServerConv* record = s->server_conversations) {
        s->server_conversations = record->next;
        conversation_free(record);
    }
}

int mw_dde_srv_advise(UINT type, UINT format, HCONV conv, HSZ item) {
    DdeState* s = mw_dde_state();
    char* text = mw_dde_hsz_string(item);
    if (s == nullptr || text == nullptr) {
        delete[] text;
        return 1;
    }
    DdeServerConv* record = conversation_of(conv);
    if (type == XTYP_ADVSTOP) {
        if (record != nullptr) {
            for (DdeAdviseItem** at = &record->advise; *at != nullptr; at = &(*at)->next) {
                if (std::strcmp((*at)->name, text) == 0) {
                    DdeAdviseItem* gone = *at;
                    *at = gone->next;
                    delete[] gone->name;
                    delete gone;
                    break;
                }
            }
        }
        delete[] text;
        return 1;
    }
    if (format != CF_TEXT && format != s->table_format) {
        delete[] text;
        return 0;
    }
    if (record != nullptr) {
        record->advise = new DdeAdviseItem{text, record->advise};
    } else {
        delete[] text;
    }
    return 1;
}

HDDEDATA mw_dde_srv_request(HSZ topic, HSZ item, UINT format) {
    DdeState* s = mw_dde_state();
    if (s == nullptr || topic == nullptr || item == nullptr) return nullptr;
    HszText item_text(item);
    HszText topic_text(topic);
    if (item_text.text == nullptr || topic_text.text == nullptr) return nullptr;
    int prefix = 0;
    mw_dde_topic_skip(topic_text.text, &prefix);
    if (!topic_select(topic_text.text + prefix)) return nullptr;
    int count = 0, length = 0;
    if (!item_info(item_text.text, &count, &length)) return nullptr;
    if (format == s->table_format) return render_table(item, length, count, item_text.text);
    if (format == CF_TEXT) return render_text(item, length, count, item_text.text);
    return nullptr;
}

HDDEDATA mw_dde_srv_poke(HDDEDATA data, HSZ topic, HSZ item) {
    if (data == nullptr) return nullptr;
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    if (bytes == nullptr) return nullptr;
    HszText topic_text(topic);
    HszText item_text(item);
    HDDEDATA answer = nullptr;
    if (topic_text.text != nullptr && item_text.text != nullptr) {
        for (ScreenRecord* window = mw_dde_base_window(); window != nullptr; window = xi_window_above(window)) {
            const char* name = xi_screen_name(window);
            if (name == nullptr || strcasecmp(name, topic_text.text) != 0) continue;
            mw_dde_data_to_field(reinterpret_cast<const char*>(bytes), size, item_text.text, window);
            answer = fack();
            break;
        }
    }
    DdeUnaccessData(data);
    return answer;
}

HDDEDATA mw_dde_srv_execute(HDDEDATA data) {
    if (data == nullptr) return nullptr;
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    if (bytes == nullptr) return nullptr;
    const auto* text = reinterpret_cast<const char*>(bytes);
    pi_event_post_text(std::string(text, strnlen(text, size)).c_str());
    DdeUnaccessData(data);
    return fack();
}

void mw_dde_data_to_field(const char* text, DWORD size, const char* field_name, ScreenRecord* screen) {
    DdeState* s = mw_dde_state();
    if (mw_dde_in_form_operation() || s == nullptr || s->client_off != 0 || text == nullptr || size == 0 ||
        field_name == nullptr)
        return;
    if (xi_window_is_open(screen) == 0) return;
    mw_dde_text_to_field(text, size, field_name, screen);
}

void mw_dde_text_to_field(const char* text, DWORD size, const char* field_name, ScreenRecord* screen) {
    if (text == nullptr || size == 0) return;
    ScreenRecord* block = nullptr;
    const bool in_local_data = ldb_find_entry(field_name, &block) != 0;
    if (sm_fake_wselect(screen) != 0) return;
    const int count = sm_n_max_occur(field_name);
    sm_fake_wselect(nullptr);
    if (count < 1) return;
    // A value ends at a TAB, CR or LF, or at the last byte of the data, which
    // never belongs to a value (received text ends in a NUL).
    const std::string data(text, size);
    size_t at = 0;
    int occurrence = 1;
    while (occurrence <= count && at < size) {
        size_t end = at;
        while (end < size - 1 && !is_break(data[end])) ++end;
        const std::string value = data.substr(at, end - at);
        if (sm_fake_wselect(screen) == 0) {
            sm_i_putfield(field_name, occurrence, value.c_str());
            sm_fake_wselect(nullptr);
        }
        // A field of an active local data block shown under a window above is
        // reached by a second put without the screen made current.
        if (in_local_data && xi_window_above(screen) != nullptr) sm_i_putfield(field_name, occurrence, value.c_str());
        ++occurrence;
        if (end >= size - 1) break;
        // Further breaks after the one that ended the value are skipped, but an
        // LF right after a skipped break ends an empty value.
        at = end + 1;
        bool skipped = false;
        while (at < size && is_break(data[at])) {
            if (data[at] == '\n' && skipped) break;
            skipped = true;
            ++at;
        }
    }
}

int mw_dde_topic_watched(const char* screen_name) {
    DdeState* s = mw_dde_state();
    if (s == nullptr || screen_name == nullptr) return 0;
    for (DdeServerConv* c = s->server_conversations; c != nullptr; c = c->next) {
        if (strcasecmp(c->topic_name, screen_name) != 0 || c->advise == nullptr) continue;
        if (mw_dde_in_form_operation()) return 1;
        // Every window belongs to the one thread: only "no active window" is
        // another thread's.
        DriverContext& context = mw_context();
        if (GetActiveWindow() == nullptr && context.frame != nullptr) {
            SetActiveWindow(context.frame);
            SetCapture(context.frame);
            ReleaseCapture();
        }
        return 1;
    }
    return 0;
}

void mw_dde_warm_notify(const char* screen_name, const char* field_name) {
    if (screen_name == nullptr || field_name == nullptr) return;
    const std::string text =
        std::string("New data available for ").append(mw_dde_plain_name(screen_name)).append(" on ").append(field_name);
    sm_d_msg_line(text.c_str(), 10);
    const int field_number = sm_e_fldno(field_name, 0);
    if (field_number <= 0) return;
    // The notice is shown on the selection item that follows the field.
    int item = 0;
    const char* group = sm_ftog(field_number + 1, &item);
    if (group != nullptr && *group != '\0') sm_select(group, item);
}
