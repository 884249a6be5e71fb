// Simple MAPI of our own: the library the mail transport loads as
// "mapi32.dll" (libmapi32.so).
//
// Its settings file is mapi32.ini, found as the initialisation file is: in
// the current directory, then in the base directory $SMBASE. Every section
// but one is a profile:
//
//   [office]
//   address=clerk@example.org      ; the originator when a message names none
//   outbox=/var/spool/ost-outbox   ; a folder that takes one .eml per message
//   smtp=smtp://127.0.0.1:2525     ; or delivery to an SMTP server
//   user=clerk                     ; its user name; the password is the logon's
//   result=0                       ; a code every MAPISendMail answers instead
//
// The section [Address Book] maps addresses to display names, for
// MAPIResolveName.
//
// A message is composed as one RFC 5322 message with GMime. In an outbox file
// it keeps its Bcc header for the delivery agent that takes the file, which
// strips it as `sendmail -t` does; over SMTP the Bcc addresses go into the
// envelope only.
//
// The password given at logon stays in the session's memory until logoff,
// which wipes it; it is written nowhere.
#include <curl/curl.h>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codesets.h"
#include "platform/mapi/simplemapi.h"
#include "platform/profile.h"

namespace {

// Passed to every profile lookup here together with base_dir(), so the profiles and the address
// book come from the same file.
constexpr const char* kSettingsFile = "mapi32.ini";
constexpr const char* kAddressBook = "Address Book";
// Answered when a handle is not in g_sessions, whether it was never given out or has already been
// logged off.
constexpr uint32_t MAPI_E_INVALID_SESSION = 19;

// Null when SMBASE is not set; the lookups receive that null as it is.
const char* base_dir() { return std::getenv("SMBASE"); }

// A key that is missing and a key with an empty value both come back as "", which callers treat as
// not configured. The buffer bounds a value to fewer than 4096 bytes.
std::string setting(const std::string& section, const char* key) {
    std::vector<char> buffer(4096);
    profile_get_string(section.c_str(), key, "", buffer.data(), static_cast<int>(buffer.size()), kSettingsFile,
                       base_dir());
    return buffer.data();
}

// The names of a section's keys, or of every section for a null section.
std::vector<std::string> names(const char* section) {
    // With a null key the lookup yields a list instead of one value: names packed one after
    // another, each ended by a NUL, with n as the length in use.
    std::vector<char> buffer(65536);
    const int n = profile_get_string(section, nullptr, "", buffer.data(), static_cast<int>(buffer.size()),
                                     kSettingsFile, base_dir());
    std::vector<std::string> out;
    // Each step takes the text up to the next NUL and moves past it. For "office\0home\0" with n =
    // 12, at goes 0, 7, 12 and the result is office, home. Empty names are skipped, though at
    // still advances by one, so the loop ends.
    for (int at = 0; at < n;) {
        std::string name(buffer.data() + at);
        at += static_cast<int>(name.size()) + 1;
        if (!name.empty()) out.push_back(std::move(name));
    }
    return out;
}

// One logon. The profile is the section name as the settings file spells it, and the password is
// kept only for the SMTP login in deliver_smtp.
struct Session {
    std::string profile;
    std::string password;
};

// Guards g_sessions, g_next_session and g_buffers. It is held only for the map operations, never
// while settings are read or a message is delivered.
std::mutex g_mutex;
std::map<MapiHandle, std::unique_ptr<Session>> g_sessions;
// Counting starts at 1 because a zero handle means "no session" in Simple MAPI.
MapiHandle g_next_session = 1;

// The records MAPIResolveName hands out, with the texts they point into,
// until MAPIFreeBuffer takes them back.
struct Resolved {
    // Its name and address fields point into the two strings below. The record must therefore stay
    // where it was allocated: a short std::string keeps its characters inside the object, so
    // copying or moving a Resolved would leave the pointers aimed at the old one.
    MapiRecipDesc desc{};
    std::string name;
    std::string address;
};
// Keyed by the address of desc, the pointer the caller was given and hands back to MAPIFreeBuffer.
std::map<void*, std::unique_ptr<Resolved>> g_buffers;

// The code set of the texts callers pass in, one value for the whole process. It is atomic because
// it is read and set without g_mutex.
std::atomic<int> g_code_set{CODESET_ISO_8859_1};

// explicit_bzero is used because an ordinary memset just before clear() could be dropped by the
// optimiser as a dead store. It has to come first: after clear() the size is 0 and nothing would
// be overwritten.
void wipe(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// Sizes are compared first, since a string_view need not end in a NUL and strncasecmp must not
// read beyond the shorter text.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The address-book entries whose address or display name is the text.
std::vector<std::pair<std::string, std::string>> book_matches(std::string_view text) {
    // Each pair is the display name, then the address. An entry is listed once even if both match,
    // but two addresses sharing a display name give two pairs, which the callers report as
    // ambiguous.
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& address : names(kAddressBook)) {
        const std::string display = setting(kAddressBook, address.c_str());
        if (same_text(address, text) || same_text(display, text)) out.emplace_back(display, address);
    }
    return out;
}

// Converts byte by byte, as the code sets are single-byte; one byte becomes at most three in
// UTF-8. Null gives an empty string.
std::string to_utf8(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    const CodeSetTable* table = codeset_table(g_code_set.load());
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char bytes[3];
        const int n = codeset_byte_to_utf8(table, static_cast<unsigned char>(*p), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

// A CR or LF inside a header value would end that header and turn the rest into a header of its
// own, so callers refuse such texts before composing. Null counts as having none.
bool has_line_break(const char* text) { return text != nullptr && std::strpbrk(text, "\r\n") != nullptr; }

struct Address {
    std::string name;      // UTF-8
    std::string address;
};

struct Attachment {
    std::string file_name;
    std::string content_type;
    std::string bytes;
};

// A message as the library composes it.
struct Mail {
    Address from;
    std::vector<Address> to, cc, bcc;
    std::string subject;   // UTF-8
    // Left unconverted, unlike the subject: text_part sends these bytes as they are and names the
    // code set in the charset parameter.
    std::string note;      // in the code set
    bool has_note = false;
    bool receipt = false;
    std::vector<Attachment> attachments;
};

// Drops one GObject reference. GMime containers take their own reference to what is put into them,
// so a GPtr going out of scope releases only the local one and the finished message keeps its
// parts.
template <typename T>
struct GUnref {
    void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// Returns a new reference that the caller must release; compose puts it into a GPtr at once.
GMimePart* text_part(const Mail& mail) {
    GMimePart* part = g_mime_part_new_with_type("text", "plain");
    const std::string& note = mail.note;
    bool high = false;
    // One byte above 127 is enough to choose quoted-printable, which writes the ISO 8859-1 byte E9
    // as "=E9". A note of plain ASCII goes out readable as 7bit.
    for (char c : note) high = high || static_cast<unsigned char>(c) > 127;
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(note.data(), note.size()));
    // The encoding given here describes the stream, which holds raw bytes. How the part is written
    // out is set separately by g_mime_part_set_content_encoding.
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", codeset_mime_name(g_code_set.load()));
    g_mime_part_set_content_encoding(part, high ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE : GMIME_CONTENT_ENCODING_7BIT);
    return part;
}

// Like text_part, returns a reference the caller releases.
GMimePart* attachment_part(const Attachment& a) {
    const std::string& type = a.content_type;
    const size_t slash = type.find('/');
    // The type comes from the caller, so it must be a bare "major/minor" with text on both sides
    // of the slash. "image/png" splits into image and png; "image/", "/png" or "text/plain;
    // charset=x" fail the test and the part becomes application/octet-stream.
    const bool valid = slash != std::string::npos && slash > 0 && slash + 1 < type.size() &&
                       type.find_first_of(" \t;\"", 0) == std::string::npos;
    GMimePart* part = valid ? g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str())
                            : g_mime_part_new_with_type("application", "octet-stream");
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(a.bytes.data(), a.bytes.size()));
    GPtr<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_filename(part, a.file_name.c_str());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

std::string message_id_domain(const std::string& address) {
    const size_t at = address.rfind('@');
    return at == std::string::npos || at + 1 == address.size() ? "localhost" : address.substr(at + 1);
}

// The message as text with LF line ends; with_bcc keeps the Bcc header.
std::string compose(const Mail& mail, bool with_bcc) {
    static std::once_flag init;
    // GMime must be initialised before any other call to it; call_once keeps that to a single run
    // even when several threads send at once.
    std::call_once(init, [] { g_mime_init(); });
    GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    GMimeObject* object = GMIME_OBJECT(message.get());
    g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.from.name.c_str(),
                               mail.from.address.c_str());
    const std::pair<GMimeAddressType, const std::vector<Address>*> lists[] = {
        {GMIME_ADDRESS_TYPE_TO, &mail.to}, {GMIME_ADDRESS_TYPE_CC, &mail.cc}, {GMIME_ADDRESS_TYPE_BCC, &mail.bcc}};
    for (const auto& [type, list] : lists) {
        // Over SMTP the header is left out so that the other recipients cannot see these
        // addresses; deliver_smtp still puts them into the envelope.
        if (type == GMIME_ADDRESS_TYPE_BCC && !with_bcc) continue;
        for (const Address& a : *list) {
            g_mime_message_add_mailbox(message.get(), type, a.name.c_str(), a.address.c_str());
        }
    }
    g_mime_message_set_subject(message.get(), mail.subject.c_str(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    char* id = g_mime_utils_generate_message_id(message_id_domain(mail.from.address).c_str());
    g_mime_message_set_message_id(message.get(), id);
    g_free(id);
    if (mail.receipt) {
        // Asks the recipient's mail program to send its reading notice to the originator.
        g_mime_object_set_header(object, "Disposition-Notification-To", mail.from.address.c_str(), nullptr);
    }
    GPtr<GMimePart> text(text_part(mail));
    // Without attachments the note is itself the message body. Otherwise a multipart/mixed holds
    // the note first, then the attachments in the caller's order.
    if (mail.attachments.empty()) {
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(text.get()));
    } else {
        GPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.get(), GMIME_OBJECT(text.get()));
        for (const Attachment& a : mail.attachments) {
            GPtr<GMimePart> part(attachment_part(a));
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
    }
    // The returned string belongs to the caller and must go back through g_free, hence the copy
    // into out.
    char* text_out = g_mime_object_to_string(object, nullptr);
    std::string out = text_out != nullptr ? text_out : "";
    g_free(text_out);
    return out;
}

// Writes the message into the outbox under a temporary name, then gives it a
// unique .eml name; a failure leaves nothing behind.
bool write_outbox(const std::string& folder, const std::string& text) {
    // The temporary file lies in the outbox itself because a rename is atomic only within one file
    // system. Its name lacks the .eml ending, so an agent looking for *.eml never meets a
    // half-written message.
    std::string temp = folder + "/.outgoing-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    // write may take only part of the data, so the loop continues from done. An interrupted call
    // is repeated, while any other error or a count of 0 ends it as a failure.
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the final name appears, so a crash should not leave an
    // .eml without its contents.
    ok = ok && fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when an earlier
    // step failed.
    ok = ::close(fd) == 0 && ok;
    static std::atomic<unsigned> counter{0};
    // Names are made of time, process id and counter, such as 1700000000-4242-0.eml.
    // RENAME_NOREPLACE refuses to overwrite an existing message; on EEXIST the loop tries the next
    // counter value, and any other error leaves it for the cleanup below.
    while (ok) {
        const std::string name = folder + "/" + std::to_string(std::time(nullptr)) + "-" + std::to_string(getpid()) +
                                 "-" + std::to_string(counter++) + ".eml";
        if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return true;
        ok = errno == EEXIST;
    }
    ::unlink(temp.c_str());
    return false;
}

// The text being sent and how much of it libcurl has already taken; at never passes text.size().
struct Upload {
    std::string text;
    size_t at = 0;
};

// libcurl calls this repeatedly until it returns 0, which marks the end of the message. With 100
// bytes left and room for 64, the calls return 64, 36 and 0.
size_t upload_read(char* buffer, size_t size, size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, u->text.size() - u->at);
    std::memcpy(buffer, u->text.data() + u->at, n);
    u->at += n;
    return n;
}

// SMTP requires CR LF line ends, while compose produces bare LF. The reserve allows for one line
// end in 32 bytes; a text with more simply makes the string grow.
std::string crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool deliver_smtp(const std::string& url, const std::string& user, const std::string& password, const Mail& mail,
                  const std::string& text) {
    static std::once_flag init;
    // Global initialisation has to happen before the first easy handle and only once per process.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return false;
    curl_slist* recipients = nullptr;
    // All three lists become envelope recipients alike; the server delivers by these, not by the
    // message headers.
    for (const auto* list : {&mail.to, &mail.cc, &mail.bcc}) {
        for (const Address& a : *list) recipients = curl_slist_append(recipients, ("<" + a.address + ">").c_str());
    }
    Upload upload{crlf(text), 0};
    const std::string from = "<" + mail.from.address + ">";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The profile names a mail server; no other kind of URL is followed.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    // libcurl keeps the pointer to this list rather than a copy, so it may be freed only after
    // curl_easy_perform. The upload object must outlive the transfer for the same reason.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, upload_read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Keeps libcurl from using signals, which would disturb a host program that has threads or
    // handlers of its own.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without a user name in the profile no login is attempted, and the session's password stays
    // unused.
    if (!user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

// Fills one address from a recipient record: its address, or the book's
// entry for its name. 0, or the code of the failure.
uint32_t take_address(const MapiRecipDesc& r, Address* out) {
    // Checked before anything is filled in, since both texts end up in address headers.
    if (has_line_break(r.name) || has_line_break(r.address)) return MAPI_E_FAILURE;
    out->name = to_utf8(r.name);
    if (r.address != nullptr && *r.address != '\0') {
        out->address = r.address;
        return MAPI_SUCCESS;
    }
    // Only a record without an address is looked up. The display name stays as the record gave it;
    // the book supplies just the address, and exactly one match is required.
    const auto found = book_matches(r.name != nullptr ? r.name : "");
    if (found.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
    if (found.size() > 1) return MAPI_E_AMBIGUOUS_RECIPIENT;
    out->address = found[0].second;
    return MAPI_SUCCESS;
}

bool read_file(const char* path, std::string* out) {
    std::error_code error;
    // Turns away directories and devices, and the error_code form makes a missing path answer
    // false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Gathers and checks the whole message before delivery starts, so a bad recipient or attachment
// returns its code with nothing sent.
uint32_t send_mail(const Session& session, const MapiMessage& m) {
    const std::string& profile = session.profile;
    const std::string forced = setting(profile, "result");
    // A configured result ends the call before the message is looked at. With result=0 the caller
    // is told of success although nothing is delivered.
    if (!forced.empty()) return static_cast<uint32_t>(std::strtoul(forced.c_str(), nullptr, 10));
    if (has_line_break(m.subject)) return MAPI_E_FAILURE;
    Mail mail;
    mail.subject = to_utf8(m.subject);
    mail.note = m.note_text != nullptr ? m.note_text : "";
    mail.receipt = (m.flags & MAPI_RECEIPT_REQUESTED) != 0;
    if (m.originator != nullptr) {
        if (const uint32_t rc = take_address(*m.originator, &mail.from); rc != 0) return rc;
    } else {
        // The profile's address passes the same line-break test as a caller's, because it too goes
        // into the From header.
        mail.from.address = setting(profile, "address");
        if (has_line_break(mail.from.address.c_str())) return MAPI_E_FAILURE;
    }
    for (uint32_t k = 0; k < m.recip_count; ++k) {
        const MapiRecipDesc& r = m.recips[k];
        Address a;
        if (const uint32_t rc = take_address(r, &a); rc != 0) return rc;
        if (r.recip_class == MAPI_TO) mail.to.push_back(std::move(a));
        else if (r.recip_class == MAPI_CC) mail.cc.push_back(std::move(a));
        else if (r.recip_class == MAPI_BCC) mail.bcc.push_back(std::move(a));
    }
    for (uint32_t k = 0; k < m.file_count; ++k) {
        const MapiFileDesc& f = m.files[k];
        if (has_line_break(f.file_name)) return MAPI_E_FAILURE;
        Attachment a;
        if (f.path_name == nullptr || !read_file(f.path_name, &a.bytes)) return MAPI_E_ATTACHMENT_NOT_FOUND;
        const char* name = f.file_name;
        // With no file name given, the last part of the path serves: "/tmp/report.pdf" is attached
        // as "report.pdf".
        if (name == nullptr || *name == '\0') {
            const char* slash = std::strrchr(f.path_name, '/');
            name = slash != nullptr ? slash + 1 : f.path_name;
        }
        a.file_name = to_utf8(name);
        if (f.file_type != nullptr && f.file_type->tag != nullptr) {
            // The tag is a counted run of bytes, so its length is passed rather than relying on a
            // closing NUL.
            a.content_type.assign(reinterpret_cast<const char*>(f.file_type->tag), f.file_type->tag_size);
            if (a.content_type.find_first_of("\r\n") != std::string::npos) return MAPI_E_FAILURE;
        }
        mail.attachments.push_back(std::move(a));
    }
    const std::string outbox = setting(profile, "outbox");
    // The outbox is asked first, so a profile with both settings never uses SMTP. Here the Bcc
    // header is kept, as the file carries no separate envelope.
    if (!outbox.empty()) return write_outbox(outbox, compose(mail, true)) ? MAPI_SUCCESS : MAPI_E_FAILURE;
    const std::string smtp = setting(profile, "smtp");
    if (!smtp.empty()) {
        return deliver_smtp(smtp, setting(profile, "user"), session.password, mail, compose(mail, false))
                   ? MAPI_SUCCESS
                   : MAPI_E_FAILURE;
    }
    // The profile names neither an outbox nor a server.
    return MAPI_E_FAILURE;
}

}  // namespace

// extern "C" keeps the plain function names that a dlsym lookup asks for, and default visibility
// exports them even if the build hides symbols.
#define MAPI_EXPORT extern "C" __attribute__((visibility("default")))

// Finds the profile and opens a session for it. The password is only stored here, not checked; a
// mail server first sees it when a message is sent.
MAPI_EXPORT uint32_t MAPILogon(MapiHandle, const char* profile, const char* password, uint32_t, uint32_t,
                               MapiHandle* session) {
    if (session == nullptr) return MAPI_E_FAILURE;
    std::string name = profile != nullptr ? profile : "";
    bool known = false;
    for (const std::string& section : names(nullptr)) {
        // The address book is a section of the same file but no profile, so it can be neither
        // named nor picked as the first one.
        if (same_text(section, kAddressBook)) continue;
        // No profile named: the first one.
        if (name.empty() || same_text(section, name)) {
            // Takes the file's own spelling, so a logon as "OFFICE" stores "office".
            name = section;
            known = true;
            break;
        }
    }
    if (!known) return MAPI_E_LOGIN_FAILURE;
    auto s = std::make_unique<Session>();
    s->profile = name;
    s->password = password != nullptr ? password : "";
    std::lock_guard lock(g_mutex);
    *session = g_next_session++;
    g_sessions[*session] = std::move(s);
    return MAPI_SUCCESS;
}

MAPI_EXPORT uint32_t MAPILogoff(MapiHandle session, MapiHandle, uint32_t, uint32_t) {
    std::lock_guard lock(g_mutex);
    const auto it = g_sessions.find(session);
    if (it == g_sessions.end()) return MAPI_E_INVALID_SESSION;
    // Wiped before the erase because destroying a string frees its memory without clearing it.
    wipe(it->second->password);
    g_sessions.erase(it);
    return MAPI_SUCCESS;
}

MAPI_EXPORT uint32_t MAPIResolveName(MapiHandle, MapiHandle, const char* name, uint32_t, uint32_t,
                                     MapiRecipDesc** recipient) {
    // On success the record stays valid until MAPIFreeBuffer; on a failed lookup the caller's
    // pointer is null.
    if (name == nullptr || recipient == nullptr) return MAPI_E_FAILURE;
    *recipient = nullptr;
    const auto found = book_matches(name);
    if (found.empty()) return MAPI_E_UNKNOWN_RECIPIENT;
    if (found.size() > 1) return MAPI_E_AMBIGUOUS_RECIPIENT;
    auto r = std::make_unique<Resolved>();
    r->name = found[0].first;
    r->address = found[0].second;
    r->desc.recip_class = MAPI_TO;
    // These pointers are taken only after the strings have their final contents, since a later
    // assignment could move the characters.
    r->desc.name = r->name.data();
    r->desc.address = r->address.data();
    *recipient = &r->desc;
    std::lock_guard lock(g_mutex);
    // Moving the unique_ptr hands over ownership but leaves the Resolved at the same address, so
    // the key and the pointer already given to the caller stay valid.
    g_buffers[&r->desc] = std::move(r);
    return MAPI_SUCCESS;
}

MAPI_EXPORT uint32_t MAPIFreeBuffer(void* buffer) {
    std::lock_guard lock(g_mutex);
    // Erasing frees the record together with its texts. A null or unknown pointer matches no key
    // and is ignored, still answering success.
    g_buffers.erase(buffer);
    return MAPI_SUCCESS;
}

MAPI_EXPORT uint32_t MAPISendMail(MapiHandle session, MapiHandle, MapiMessage* message, uint32_t, uint32_t) {
    if (message == nullptr) return MAPI_E_FAILURE;
    // The session is copied under the lock and used after it is released. A slow delivery
    // therefore blocks no other call, and a logoff in the meantime cannot take the data away.
    Session copy;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_sessions.find(session);
        if (it == g_sessions.end()) return MAPI_E_INVALID_SESSION;
        copy = *it->second;
    }
    const uint32_t rc = send_mail(copy, *message);
    // The copy holds the password too, so it is cleared whatever the result was.
    wipe(copy.password);
    return rc;
}

// Applies to every session. to_utf8 and text_part each read the value when they run, so it should
// be changed between messages, not during a send, or the subject and the note could be treated as
// different code sets.
MAPI_EXPORT void OstMapiSetCodeSet(uint32_t code_set) { g_code_set = static_cast<int>(code_set); }
