// The recording Simple MAPI library of the mail tests; see mapi_stub.h.
#include "mapi_stub.h"

#include <cstdlib>
#include <cstring>

#include "platform/mapi/simplemapi.h"

namespace {

// All entry points below record into this one state, and the test reads and sets the same object
// through mapi_stub_state.
MapiStubState g_state;
constexpr MapiHandle kSession = 0x5e55;

// Keeps a missing text apart from an empty one in the records.
std::string text(const char* t) { return t != nullptr ? t : "<null>"; }

MapiStubRecipient recipient_of(const MapiRecipDesc& d) {
    return MapiStubRecipient{d.recip_class, text(d.name), text(d.address)};
}

// Room is made for the closing zero. The memory comes from malloc because MAPIFreeBuffer gives it
// back with free.
char* copy(const char* t) {
    char* out = static_cast<char*>(std::malloc(std::strlen(t) + 1));
    std::strcpy(out, t);
    return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) MapiStubState* mapi_stub_state() { return &g_state; }

extern "C" __attribute__((visibility("default"))) uint32_t MAPILogon(MapiHandle window, const char* profile,
                                                                     const char* password, uint32_t flags, uint32_t,
                                                                     MapiHandle* session) {
    // The call is recorded before the profile is judged, so a refused logon counts too and its
    // arguments can be checked.
    ++g_state.logons;
    g_state.logon_flags = flags;
    g_state.logon_profile = text(profile);
    g_state.password_given = password != nullptr;
    g_state.window = window;
    const std::string p = text(profile);
    // A null profile has become "<null>" and is refused like any other unknown name. The session
    // is written only on success.
    if (p != "work" && p != "home") return MAPI_E_LOGIN_FAILURE;
    *session = kSession;
    return 0;
}

extern "C" __attribute__((visibility("default"))) uint32_t MAPILogoff(MapiHandle, MapiHandle window,
                                                                      uint32_t, uint32_t) {
    // The logoff counts even when the test has set logoff_answer to a failure.
    ++g_state.logoffs;
    g_state.logoff_window = window;
    return g_state.logoff_answer;
}

// Only an exact match of the name resolves. On either error the recipient pointer is left
// untouched.
extern "C" __attribute__((visibility("default"))) uint32_t MAPIResolveName(MapiHandle, MapiHandle, const char* name,
                                                                           uint32_t, uint32_t,
                                                                           MapiRecipDesc** recipient) {
    const std::string n = text(name);
    if (n == "Twin") return MAPI_E_AMBIGUOUS_RECIPIENT;
    const char* address = n == "Ann Lee" ? "ann@x.org" : n == "ann@book.org" ? "ann@book.org" : nullptr;
    if (address == nullptr) return MAPI_E_UNKNOWN_RECIPIENT;
    // calloc leaves the fields not set below at zero. The record and its two texts are three
    // separate blocks, which MAPIFreeBuffer releases together.
    auto* d = static_cast<MapiRecipDesc*>(std::calloc(1, sizeof(MapiRecipDesc)));
    d->recip_class = MAPI_TO;
    d->name = copy(n.c_str());
    d->address = copy(address);
    *recipient = d;
    return 0;
}

// Takes the buffer to be a recipient record, the only kind handed out here. Its texts go first,
// since they are reached through it, and null is accepted.
extern "C" __attribute__((visibility("default"))) uint32_t MAPIFreeBuffer(void* buffer) {
    auto* d = static_cast<MapiRecipDesc*>(buffer);
    if (d != nullptr) {
        std::free(d->name);
        std::free(d->address);
    }
    std::free(d);
    return 0;
}

extern "C" __attribute__((visibility("default"))) uint32_t MAPISendMail(MapiHandle session, MapiHandle,
                                                                        MapiMessage* m, uint32_t, uint32_t) {
    // A wrong session is turned away before anything is recorded, so the count and the last
    // message stay as they were.
    if (session != kSession) return 19;
    ++g_state.sends;
    g_state.subject = text(m->subject);
    g_state.note = text(m->note_text);
    g_state.message_flags = m->flags;
    g_state.has_originator = m->originator != nullptr;
    // Without an originator the former value stays in the state, so has_originator has to be
    // looked at first.
    if (m->originator != nullptr) g_state.originator = recipient_of(*m->originator);
    // Recipients and files describe the latest message only, while the count of sends adds up.
    g_state.recipients.clear();
    for (uint32_t k = 0; k < m->recip_count; ++k) g_state.recipients.push_back(recipient_of(m->recips[k]));
    g_state.files.clear();
    for (uint32_t k = 0; k < m->file_count; ++k) {
        const MapiFileDesc& f = m->files[k];
        MapiStubFile file{f.position, text(f.path_name), text(f.file_name), "<none>", "<none>"};
        if (f.file_type != nullptr) {
            // Copied by size and not up to a zero, so bytes of zero inside the tag are kept.
            file.tag.assign(reinterpret_cast<const char*>(f.file_type->tag), f.file_type->tag_size);
            file.encoding.assign(reinterpret_cast<const char*>(f.file_type->encoding), f.file_type->encoding_size);
        }
        g_state.files.push_back(file);
    }
    return g_state.send_answer;
}
