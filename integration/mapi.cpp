// The Simple MAPI mail transport; see mapi.h.
#include "integration/mapi.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "integration/mail.h"
#include "pi/picontrol.h"
#include "pi/pihooks.h"
#include "platform/dynlib.h"
#include "platform/mapi/simplemapi.h"
#include "props/appprops.h"
#include "props/propapi.h"
#include "sm_prop.h"

namespace {

// mail_flags bits.
constexpr int PV_MAPI_NEW_SESSION = 1;
constexpr int PV_MAPI_LOGON_UI = 2;
constexpr int PV_MAPI_PASSWORD_UI = 4;
// All three bits together, 1 + 2 + 4; mapi_prop_set refuses values above it.
constexpr int kFlagsMax = 7;
// Limit in bytes, applied separately to the name and to the address that the library returns for a
// recipient.
constexpr size_t kResolvedMax = 255;

// Reported both when the library cannot be opened and when it opens but lacks a required entry
// point; last_rc tells the two apart.
const char* const kLoadFailed = "LoadLibrary (\"mapi32.dll\")";

struct CodeName {
    uint32_t code;
    const char* name;
};
// Used only to word messages. A code absent here, such as 13, is reported by its number instead.
constexpr CodeName kCodeNames[] = {
    {1, "MAPI_E_USER_ABORT"},          {2, "MAPI_E_FAILURE"},
    {3, "MAPI_E_LOGIN_FAILURE"},       {4, "MAPI_E_DISK_FULL"},
    {5, "MAPI_E_INSUFFICIENT_MEMORY"}, {9, "MAPI_E_TOO_MANY_FILES"},
    {10, "MAPI_E_TOO_MANY_RECIPIENTS"}, {11, "MAPI_E_ATTACHMENT_NOT_FOUND"},
    {12, "MAPI_E_ATTACHMENT_OPEN_FAILURE"}, {14, "MAPI_E_UNKNOWN_RECIPIENT"},
    {15, "MAPI_E_BAD_RECIPTYPE"},      {18, "MAPI_E_TEXT_TOO_LARGE"},
    {19, "MAPI_E_INVALID_SESSION"},    {20, "MAPI_E_TYPE_NOT_SUPPORTED"},
    {21, "MAPI_E_AMBIGUOUS_RECIPIENT"}, {23, "MAPI_E_NETWORK_FAILURE"},
    {25, "MAPI_E_INVALID_RECIPS"},     {26, "MAPI_E_NOT_SUPPORTED"},
};

// A secret text whose bytes are overwritten with zeros whenever it is
// replaced or dropped.
class Secret {
public:
    Secret() = default;
    // Copying is barred so that no second buffer with the text exists outside the control of
    // clear().
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { clear(); }
    void set(const char* text) {
        // The old bytes are wiped before the assignment, which might otherwise reallocate and
        // release them unwiped. The argument must therefore not point into this object's own text.
        clear();
        value_ = text;
    }
    void clear() {
        // The wipe comes before the string is emptied, while size() still covers the bytes.
        // explicit_bzero is used because an optimizer may drop a plain memset on memory that is
        // not read again.
        if (!value_.empty()) explicit_bzero(value_.data(), value_.size());
        value_.clear();
        value_.shrink_to_fit();
    }
    // An empty text is given as null, which logon() hands to the library as no password.
    const char* get() const { return value_.empty() ? nullptr : value_.c_str(); }

private:
    std::string value_;
};

// Either wholly empty or holding an open handle with the five required entry points set;
// mapi_library_load keeps this rule, so code that has seen a handle need not test those pointers.
struct MapiLibrary {
    void* handle = nullptr;
    MapiFreeBufferFn free_buffer = nullptr;
    MapiLogonFn logon = nullptr;
    MapiLogoffFn logoff = nullptr;
    MapiResolveNameFn resolve = nullptr;
    MapiSendMailFn send = nullptr;
    MapiCodeSetFn code_set = nullptr;   // optional
};

// Settings, session and last failure, shared by the property functions and by sending. It lives
// from the first call of state() until mapi_end.
struct MapiState {
    int flags = 0;
    Secret password;
    std::string profile;
    std::string where_failed;
    // 0 means no session; logon() and logoff() both test it to decide whether there is anything to
    // do.
    MapiHandle logon_handle = 0;
    // Holds either a loader error or a MAPI result code, whichever step stored one last.
    int last_rc = 0;
    // Fetched at logon and reused as the parent window for resolving and sending in that session.
    MapiHandle window = 0;
};

MapiLibrary g_mapi_library;
MapiState* g_state = nullptr;

bool mapi_library_load(MapiState* s) {
    if (g_mapi_library.handle != nullptr) return true;
    int error = 0;
    void* handle = dynlib_open("mapi32.dll", &error);
    if (handle != nullptr) {
        // The entry points are collected in a local record and published only when complete, so a
        // partly usable library never shows up in g_mapi_library.
        MapiLibrary lib;
        lib.handle = handle;
        lib.free_buffer = reinterpret_cast<MapiFreeBufferFn>(dynlib_symbol(handle, "MAPIFreeBuffer"));
        lib.logon = reinterpret_cast<MapiLogonFn>(dynlib_symbol(handle, "MAPILogon"));
        lib.logoff = reinterpret_cast<MapiLogoffFn>(dynlib_symbol(handle, "MAPILogoff"));
        lib.resolve = reinterpret_cast<MapiResolveNameFn>(dynlib_symbol(handle, "MAPIResolveName"));
        lib.send = reinterpret_cast<MapiSendMailFn>(dynlib_symbol(handle, "MAPISendMail"));
        lib.code_set = reinterpret_cast<MapiCodeSetFn>(dynlib_symbol(handle, kMapiCodeSetEntry));
        // A library without every entry point is no Simple MAPI library.
        if (lib.free_buffer != nullptr && lib.logon != nullptr && lib.logoff != nullptr && lib.resolve != nullptr &&
            lib.send != nullptr) {
            g_mapi_library = lib;
            return true;
        }
        dynlib_close(handle);
        // Sets a missing entry point apart from the error that dynlib_open reports.
        error = -1;
    }
    s->last_rc = error;
    s->where_failed = kLoadFailed;
    return false;
}

// The state, made and its library loaded when needed; null when memory fails.
MapiState* state() {
    if (g_state == nullptr) g_state = new (std::nothrow) MapiState;
    // The result is dropped on purpose of the return value: a non-null state does not mean a
    // loaded library, so properties can be read without one and mapi_send tests the handle itself.
    // While loading fails, each call tries again and records the failure anew.
    if (g_state != nullptr) mapi_library_load(g_state);
    return g_state;
}

std::string failure_text(const char* function, uint32_t code) {
    for (const CodeName& row : kCodeNames) {
        if (row.code == code) return std::string(function) + " failed returning value " + row.name;
    }
    // For example, code 2 from MAPISendMail gives "MAPISendMail failed returning value
    // MAPI_E_FAILURE", while code 13 ends in "unexpected value 13".
    return std::string(function) + " failed returning unexpected value " + std::to_string(static_cast<int>(code));
}

void logoff(MapiState* s) {
    if (s->logon_handle == 0) return;
    if (g_mapi_library.logoff != nullptr) {
        if (const uint32_t rc = g_mapi_library.logoff(s->logon_handle, 0, 0, 0); rc != 0) {
            s->last_rc = static_cast<int>(rc);
            s->where_failed = failure_text("MAPILogoff", rc);
        }
    }
    // The handle is dropped even when the library reports a failure, so the next logon() starts a
    // new session rather than reusing a doubtful one.
    s->logon_handle = 0;
}

void logon(MapiState* s) {
    if (s->logon_handle != 0 || g_mapi_library.logon == nullptr) return;
    intptr_t window = 0;
    // Asks the installed control hook for the frame's window handle; without a hook the window
    // stays 0.
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(PI_CTL_FRAME_HANDLE, 0, &window);
    s->window = static_cast<MapiHandle>(window);
    uint32_t flags = 0;
    if ((s->flags & PV_MAPI_NEW_SESSION) != 0) flags |= MAPI_NEW_SESSION;
    // The full logon dialog takes precedence over the password one. Flags 6 therefore yield only
    // MAPI_LOGON_UI, and flags 7 yield MAPI_NEW_SESSION with MAPI_LOGON_UI.
    if ((s->flags & PV_MAPI_LOGON_UI) != 0) flags |= MAPI_LOGON_UI;
    else if ((s->flags & PV_MAPI_PASSWORD_UI) != 0) flags |= MAPI_PASSWORD_UI;
    MapiHandle handle = 0;
    const uint32_t rc = g_mapi_library.logon(s->window, s->profile.empty() ? nullptr : s->profile.c_str(),
                                        s->password.get(), flags, 0, &handle);
    s->last_rc = static_cast<int>(rc);
    if (rc == 0) {
        s->logon_handle = handle;
    } else {
        // The result code is already in last_rc, so the text names only the call and the profile.
        s->where_failed = s->profile.empty() ? "MAPILogon" : "MAPILogon, profile=" + s->profile;
    }
}

// ---- Addresses --------------------------------------------------------------------------

// One recipient's name and address as they go into its descriptor.
struct Recipient {
    uint32_t recip_class = MAPI_TO;
    std::string name;
    std::string address;
    // These two decide between a null pointer and a text in the descriptor; see text_of.
    bool has_name = false;
    bool has_address = false;
};

// Strips blanks and tabs only; a text made of nothing else becomes empty.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Resolution through the library: 0 with *out set, else the library's code
// (a recipient without an address counts as unknown).
uint32_t resolve(MapiState* s, const std::string& text, Recipient* out, bool* too_long) {
    MapiRecipDesc* found = nullptr;
    uint32_t rc = g_mapi_library.resolve(s->logon_handle, s->window, text.c_str(), 0, 0, &found);
    if (rc == 0 && (found == nullptr || found->address == nullptr)) rc = MAPI_E_UNKNOWN_RECIPIENT;
    s->last_rc = static_cast<int>(rc);
    if (rc == 0) {
        const char* name = found->name != nullptr ? found->name : "";
        if (std::strlen(name) > kResolvedMax || std::strlen(found->address) > kResolvedMax) {
            *too_long = true;
        } else {
            out->name = name;
            out->address = found->address;
            out->has_name = out->has_address = true;
        }
    }
    // The descriptor belongs to the library, so its strings are copied into the recipient above
    // before it is released here, whatever the outcome.
    if (found != nullptr) g_mapi_library.free_buffer(found);
    return rc;
}

bool is_quote(char c) { return c == '"' || c == '\''; }

// Reads a recipient's text into name and address: 0, -8 with where_failed
// telling why, or -9 when the library refused a display name otherwise.
int address_parse(MapiState* s, const std::string& text, Recipient* out) {
    const char* reason = nullptr;
    bool too_long = false;
    // The library sees the whole text first, so an address book entry wins over the syntax. Only
    // when that fails is the text taken apart below.
    if (resolve(s, text, out, &too_long) == 0) return 0;
    std::string name;
    std::string address;
    bool quoted = false;
    const size_t n = text.size();
    if (too_long) {
        reason = "resolved name or address longer than 255";
    } else if (n > 0 && text[n - 1] == ')') {
        size_t open = std::string::npos;
        // Form "address (name)". The search runs leftwards from the closing parenthesis and skips
        // an opening one preceded by a backslash. For "box (Sales)", n is 11 and open is 4, so the
        // name is the 5 characters from 5, "Sales", and the address is "box " until trimmed.
        for (size_t k = n - 1; k-- > 0;) {
            if (text[k] == '(' && (k == 0 || text[k - 1] != '\\')) {
                open = k;
                break;
            }
        }
        if (open == std::string::npos) reason = "missing '('";
        else name = text.substr(open + 1, n - 2 - open), address = text.substr(0, open);
    } else if (n > 0 && text[n - 1] == '>') {
        const size_t open = text.rfind('<');
        if (open == std::string::npos) {
            reason = "missing '<'";
        } else {
            // Form "name <address>". For "Sales <box>", n is 11 and open is 6, so the address is
            // the 3 characters from 7, "box".
            address = text.substr(open + 1, n - 2 - open);
            name = trimmed(text.substr(0, open));
            if (!name.empty() && is_quote(name[0])) {
                if (name.size() < 2 || name.back() != name[0]) reason = "no closing quote";
                else name = name.substr(1, name.size() - 2), quoted = true;
            }
        }
    } else if (n > 0 && is_quote(text[0])) {
        size_t k = 1;
        for (; k < n && text[k] != text[0]; ++k) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // name. What follows the closing quote is the address, possibly empty.
            if (text[k] == '\\' && k + 1 < n) ++k;
            name += text[k];
        }
        if (k >= n) reason = "no closing quote";
        else address = text.substr(k + 1), quoted = true;
    } else {
        address = text;
    }
    name = trimmed(name);
    address = trimmed(address);
    // Runs after trimming, so only white space inside the address counts. A bare display name of
    // two words that the library could not resolve ends here.
    if (reason == nullptr && address.find_first_of(" \t\r\n") != std::string::npos) reason = "unexpected space";
    // A name without an address needs the library once more. A quoted name is tried with double
    // quotes around it first, whichever quote was typed, and then bare.
    if (reason == nullptr && address.empty() && !name.empty()) {
        uint32_t rc = resolve(s, quoted ? "\"" + name + "\"" : name, out, &too_long);
        if (rc != 0 && quoted && !too_long) rc = resolve(s, name, out, &too_long);
        if (too_long) reason = "resolved name or address longer than 255";
        else if (rc == MAPI_E_UNKNOWN_RECIPIENT || rc == MAPI_E_AMBIGUOUS_RECIPIENT) reason = "could not resolve name";
        else if (rc != 0) {
            s->where_failed = failure_text("MAPIResolveName", rc);
            return PR_E_CONVERT;
        } else {
            // resolve() has already filled the recipient, so the assignments at the end must be
            // skipped.
            return 0;
        }
    }
    if (reason == nullptr && address.empty()) reason = "missing address";
    if (reason != nullptr) {
        s->where_failed = std::string("Error: ") + reason + " processing e-mail eddress: " + text;
        return PR_E_PROP_VAL;
    }
    // The address is taken as written, without the library's confirmation. An empty name is passed
    // on as null.
    out->name = name;
    out->has_name = !name.empty();
    out->address = address;
    out->has_address = true;
    return 0;
}

// The pointer refers to the string's own buffer, so the string must stay unchanged and alive until
// the send is over.
char* text_of(std::string& text, bool present) { return present ? text.data() : nullptr; }

// Recipient, count and text size problems count as bad values, attachment files that are missing
// or cannot be opened as conversion errors. Codes not listed, such as a user abort (1), become the
// general error.
int send_result(uint32_t rc) {
    switch (rc) {
        case 0: return 0;
        case 5: return PR_E_MALLOC;
        case 9:
        case 10:
        case 18:
        case 21:
        case 25: return PR_E_PROP_VAL;
        case 11:
        case 12: return PR_E_CONVERT;
        default: return PR_E_ERROR;
    }
}

}  // namespace

int mapi_prop_get(PropRequest* r) {
    MapiState* s = state();
    if (s == nullptr) return PR_E_MALLOC;
    switch (r->property) {
        case MAPI_P_CONNECTED: return pr_value_int(r, PR_T_BOOL, s->logon_handle != 0 ? 1 : 0);
        case MAPI_P_PROFILE: return pr_value_str(r, s->profile.c_str());
        case MAPI_P_PASSWORD: {
            const char* password = s->password.get();
            return pr_value_str(r, password != nullptr ? password : "");
        }
        case MAPI_P_FLAGS: return pr_value_int(r, PR_T_INT, s->flags);
        case MAPI_P_MAPI_RC: return pr_value_int(r, PR_T_INT, s->last_rc);
        default: return pr_value_str(r, s->where_failed.c_str());
    }
}

int mapi_prop_set(PropRequest* r) {
    MapiState* s = state();
    if (s == nullptr) return PR_E_MALLOC;
    switch (r->property) {
        case MAPI_P_CONNECTED:
            s->where_failed.clear();
            // Disconnecting reports success even if the library's logoff fails; that failure
            // remains readable in last_rc and where_failed.
            if (r->int_value == 0) {
                logoff(s);
                return 0;
            }
            logon(s);
            return s->logon_handle != 0 ? 0 : PR_E_CONVERT;
        case MAPI_P_FLAGS:
            s->where_failed.clear();
            // A refused value returns at once, leaving the old flags and any open session as they
            // were.
            if (r->int_value < 0 || r->int_value > kFlagsMax) return PR_E_PROP_VAL;
            s->flags = r->int_value;
            break;
        case MAPI_P_PROFILE:
            s->where_failed.clear();
            s->profile = r->str_value;
            break;
        case MAPI_P_PASSWORD:
            s->where_failed.clear();
            s->password.set(r->str_value);
            break;
        default: return PR_E_NO_SET;
    }
    // Flags, profile and password are used only at logon, so a change ends the current session.
    // The next connect or send logs on with the new settings.
    logoff(s);
    return 0;
}

int mapi_send(MailObject* message) {
    MapiState* s = state();
    if (s == nullptr) return PR_E_MALLOC;
    if (g_mapi_library.handle == nullptr) return PR_E_MALLOC;
    // Does nothing when a session is open, so a message can be sent without connecting first. The
    // session stays open afterwards.
    logon(s);
    if (s->logon_handle == 0) return PR_E_CONVERT;
    s->where_failed.clear();

    const auto& parts = message->parts->list;
    std::vector<Recipient> recipients;
    int originators = 0;
    // The first pass takes the senders, the second the destinations in list order. This puts the
    // sender at index 0, where the message setup below expects it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const MailPart& part : parts) {
            const bool from = part.kind == MAIL_PART_FROM;
            if (from != (pass == 0)) continue;
            Recipient r;
            switch (part.kind) {
                case MAIL_PART_FROM: r.recip_class = MAPI_ORIG; ++originators; break;
                case MAIL_PART_TO: r.recip_class = MAPI_TO; break;
                case MAIL_PART_CC: r.recip_class = MAPI_CC; break;
                case MAIL_PART_BCC: r.recip_class = MAPI_BCC; break;
                default: continue;
            }
            r.name = part.text;   // parsed below
            recipients.push_back(std::move(r));
        }
    }
    // Tested before any address is resolved, so a message with only a sender fails without a call
    // for names.
    if (recipients.size() == static_cast<size_t>(originators)) {
        s->where_failed = "message has no destinations";
        return PR_E_PROP_VAL;
    }
    for (Recipient& r : recipients) {
        const std::string text = r.name;
        r.name.clear();
        // One bad address ends the whole send before anything is handed over; address_parse has
        // set where_failed.
        if (const int rc = address_parse(s, text, &r); rc < 0) return rc;
    }
    // The descriptors point into the strings of recipients, so that vector must not grow or change
    // from here until the send returns.
    std::vector<MapiRecipDesc> descriptors(recipients.size());
    for (size_t k = 0; k < recipients.size(); ++k) {
        Recipient& r = recipients[k];
        descriptors[k] = MapiRecipDesc{0, r.recip_class, text_of(r.name, r.has_name), text_of(r.address, r.has_address),
                                       0, nullptr};
    }
    // Copies, because the file descriptors take writable pointers while the message's parts are
    // read through a const reference. The vector is complete before pointers into it are taken.
    std::vector<MailPart> attachments;
    for (const MailPart& part : parts) {
        if (part.kind == MAIL_PART_ATTACHMENT) attachments.push_back(part);
    }
    // Sized in advance so that the addresses stored in the file descriptors stay valid.
    std::vector<MapiFileTagExt> types(attachments.size());
    std::vector<MapiFileDesc> files(attachments.size());
    for (size_t k = 0; k < attachments.size(); ++k) {
        MailPart& a = attachments[k];
        MapiFileTagExt* type = nullptr;
        if (!a.tag.empty() || !a.encoding.empty()) {
            types[k] = MapiFileTagExt{0, static_cast<uint32_t>(a.tag.size()),
                                      reinterpret_cast<unsigned char*>(a.tag.data()),
                                      static_cast<uint32_t>(a.encoding.size()),
                                      reinterpret_cast<unsigned char*>(a.encoding.data())};
            type = &types[k];
        }
        // Position -1 tells MAPI that the attachment has no particular place in the text. An empty
        // file name goes as null.
        files[k] = MapiFileDesc{0, 0, -1, a.path.data(), a.file_name.empty() ? nullptr : a.file_name.data(), type};
    }
    std::string subject;
    std::string note;
    bool has_note = false;
    for (const MailPart& part : parts) {
        // With several subject or text parts, the last one in the list wins.
        if (part.kind == MAIL_PART_SUBJECT) subject = part.text;
        if (part.kind == MAIL_PART_TEXT) note = part.text, has_note = true;
    }
    MapiMessage m{};
    m.subject = subject.data();
    // A message without a text part sends a null note, while a missing subject is sent as an empty
    // string.
    m.note_text = has_note ? note.data() : nullptr;
    m.flags = (message->mask & MAIL_MASK_RECEIPT) != 0 ? MAPI_RECEIPT_REQUESTED : 0;
    // With one sender and two destinations there are three descriptors: the originator is the
    // first, recips starts at the second and recip_count is 2. Without a sender, originator is
    // null and recips starts at the first.
    const size_t first = originators > 0 ? 1 : 0;
    m.originator = originators > 0 ? &descriptors[0] : nullptr;
    m.recip_count = static_cast<uint32_t>(descriptors.size() - first);
    m.recips = descriptors.data() + first;
    m.file_count = static_cast<uint32_t>(files.size());
    m.files = files.empty() ? nullptr : files.data();
    // Optional entry point: when the library has it, it is told the application's code set before
    // each send.
    if (g_mapi_library.code_set != nullptr) g_mapi_library.code_set(static_cast<uint32_t>(pr_app_codeset()));
    const uint32_t rc = g_mapi_library.send(s->logon_handle, s->window, &m, 0, 0);
    if (rc != 0) {
        s->last_rc = static_cast<int>(rc);
        s->where_failed = failure_text("MAPISendMail", rc);
    }
    return send_result(rc);
}

void mapi_end() {
    if (g_state != nullptr) {
        // The logoff calls into the library and must come before the library is closed. Deleting
        // the state also wipes the password.
        logoff(g_state);
        delete g_state;
        g_state = nullptr;
    }
    if (g_mapi_library.handle != nullptr) dynlib_close(g_mapi_library.handle);
    // Clearing the handle and entry points keeps later calls from using the closed library and
    // lets state() load it afresh.
    g_mapi_library = MapiLibrary{};
}
