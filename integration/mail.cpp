// Mail objects, their property handlers and C functions; see mail.h.
#include "integration/mail.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/alloc.h"
#include "foundation/funclist.h"
#include "integration/mapi.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_mail.h"
#include "sm_prop.h"
#include "sm_wrap.h"

namespace {

constexpr int kBase = 5120;
// The order matters: multi_item tests the range from P_ATTACH_DELETE to P_CC, so a new property
// placed inside it would accept item numbers above 1.
enum : int {
    P_ATTACH_DELETE = 5120, P_ATTACH_ENCODING, P_ATTACH_FILENAME, P_ATTACH_PATHNAME, P_ATTACH_TAG, P_BCC, P_CC,
    P_FROM, P_RECEIPT, P_SUBJECT, P_TEXT, P_TO,
};
constexpr int kPropName = 47;
constexpr int kPropId = 330;
// Limits the pieces of one assigned list, not the recipients a message may gather over several
// assignments.
constexpr int kMaxPieces = 256;
// Counted without the terminator: a name of 31 characters passes and one of 32 is refused.
constexpr int kNameMax = 31;

// Where a property applies.
enum Where : uint32_t { kBoth = 0, kMessages = 1, kSystem = 2 };

// The MAPI_P_ properties have no case of their own in mail_get and mail_set; they reach
// mapi_prop_get and mapi_prop_set through the default branch.
const PropName kMailNames[] = {
    {"mail_attachment_delete", P_ATTACH_DELETE},
    {"mail_attachment_encoding", P_ATTACH_ENCODING},
    {"mail_attachment_filename", P_ATTACH_FILENAME},
    {"mail_attachment_pathname", P_ATTACH_PATHNAME},
    {"mail_attachment_tag", P_ATTACH_TAG},
    {"mail_bcc", P_BCC},
    {"mail_cc", P_CC},
    {"mail_connected", MAPI_P_CONNECTED},
    {"mail_flags", MAPI_P_FLAGS},
    {"mail_from", P_FROM},
    {"mail_mapi_rc", MAPI_P_MAPI_RC},
    {"mail_mapi_where_failed", MAPI_P_MAPI_WHERE_FAILED},
    {"mail_password", MAPI_P_PASSWORD},
    {"mail_profile", MAPI_P_PROFILE},
    {"mail_receipt", P_RECEIPT},
    {"mail_subject", P_SUBJECT},
    {"mail_text", P_TEXT},
    {"mail_to", P_TO},
    {nullptr, 0},
};

// Rows {id, part kind, where}.
const PropRow kRows[] = {
    {kPropId, 0, kBoth, nullptr, nullptr},
    {kPropName, MAIL_PART_NAME, kMessages, nullptr, nullptr},
    {P_ATTACH_DELETE, MAIL_PART_ATTACHMENT, kMessages, nullptr, nullptr},
    {P_ATTACH_ENCODING, MAIL_PART_ATTACHMENT, kMessages, nullptr, nullptr},
    {P_ATTACH_FILENAME, MAIL_PART_ATTACHMENT, kMessages, nullptr, nullptr},
    {P_ATTACH_PATHNAME, MAIL_PART_ATTACHMENT, kMessages, nullptr, nullptr},
    {P_ATTACH_TAG, MAIL_PART_ATTACHMENT, kMessages, nullptr, nullptr},
    {P_BCC, MAIL_PART_BCC, kBoth, nullptr, nullptr},
    {P_CC, MAIL_PART_CC, kBoth, nullptr, nullptr},
    {P_FROM, MAIL_PART_FROM, kBoth, nullptr, nullptr},
    {P_RECEIPT, 0, kBoth, nullptr, nullptr},
    {P_SUBJECT, MAIL_PART_SUBJECT, kBoth, nullptr, nullptr},
    {P_TEXT, MAIL_PART_TEXT, kMessages, nullptr, nullptr},
    {P_TO, MAIL_PART_TO, kBoth, nullptr, nullptr},
    {MAPI_P_CONNECTED, 0, kSystem, nullptr, nullptr},
    {MAPI_P_PROFILE, 0, kSystem, nullptr, nullptr},
    {MAPI_P_PASSWORD, 0, kSystem, nullptr, nullptr},
    {MAPI_P_FLAGS, 0, kSystem, nullptr, nullptr},
    {MAPI_P_MAPI_RC, 0, kSystem, nullptr, nullptr},
    {MAPI_P_MAPI_WHERE_FAILED, 0, kSystem, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// Declared ahead because the handler table needs them, while their bodies rely on helpers defined
// further down.
int mail_get(PropRequest* r);
int mail_set(PropRequest* r);

const PropHandlerTable kMailTables[] = {
    {OBJ_KIND_MAIL, kRows, 3, mail_get, mail_set},
    {0, nullptr, 0, nullptr, nullptr},
};

struct MailState {
    // Holds the defaults that defaults_inherit copies into a message at sending. It is not on the
    // list below, and mail_object_find refuses to return it, so it can be neither sent nor deleted
    // like a message.
    MailObject* system = nullptr;
    MailObject* first = nullptr;   // newest first
};
MailState g_mail;

// ---- Parts ----------------------------------------------------------------------------

std::vector<MailPart>& parts_of(MailObject* m) { return m->parts->list; }

// Several parts of one kind share a single bit. The 0 for an unknown kind makes defaults_inherit
// skip the part and makes mail_set record nothing.
int mask_of_kind(int kind) {
    switch (kind) {
        case MAIL_PART_ATTACHMENT: return MAIL_MASK_ATTACHMENTS;
        case MAIL_PART_BCC: return MAIL_MASK_BCC;
        case MAIL_PART_CC: return MAIL_MASK_CC;
        case MAIL_PART_FROM: return MAIL_MASK_FROM;
        case MAIL_PART_NAME: return MAIL_MASK_NAME;
        case MAIL_PART_SUBJECT: return MAIL_MASK_SUBJECT;
        case MAIL_PART_TEXT: return MAIL_MASK_TEXT;
        case MAIL_PART_TO: return MAIL_MASK_TO;
        default: return 0;
    }
}

// The receipt has part kind 0 in its row, so its bit has to be chosen by property number.
// RECEIPT_SET says that a value was given, while RECEIPT holds the value itself.
int mask_of_property(int property, int kind) {
    return property == P_RECEIPT ? MAIL_MASK_RECEIPT_SET : mask_of_kind(kind);
}

// The position of the n-th part (1 the first) of a kind, or -1.
int nth_part(MailObject* m, int kind, int n) {
    // Parts of all kinds share one vector, so n counts only the matching ones: in {TO, CC, TO},
    // the second TO is at position 2. An n below 1 finds nothing.
    const auto& list = parts_of(m);
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].kind == kind && --n == 0) return static_cast<int>(k);
    }
    return -1;
}

// The pointer goes into the vector and is good only until a part is added or removed.
MailPart* part_at(MailObject* m, int kind, int n) {
    const int at = nth_part(m, kind, n);
    return at >= 0 ? &parts_of(m)[static_cast<size_t>(at)] : nullptr;
}

// Gives an empty string, not null, when the part is missing. Otherwise the pointer belongs to the
// part and ends with it.
const char* part_text(MailObject* m, int kind) {
    const MailPart* part = part_at(m, kind, 1);
    return part != nullptr ? part->text.c_str() : "";
}

// Replaces every part of the kind by one holding text (none when empty).
void single_part_set(MailObject* m, int kind, std::string text) {
    auto& list = parts_of(m);
    const int at = nth_part(m, kind, 1);
    if (at >= 0) list.erase(list.begin() + at);
    // An empty text has already removed the old part and adds no new one, so a later read finds an
    // empty value.
    if (text.empty()) return;
    MailPart part;
    part.kind = kind;
    part.text = std::move(text);
    // The index still marks the spot the old part left, so the new one takes its place; with no
    // old part it goes to the end.
    list.insert(at >= 0 ? list.begin() + at : list.end(), std::move(part));
}

// Splits a recipient list at commas; a piece that begins with a quote is read
// to its closing quote first. 0, or PR_E_PROP for no piece or too many.
int recipients_split(const char* text, std::vector<std::string>* pieces) {
    // Example: the text "Roe, Jane" x, y with the quotes in it gives two pieces, "Roe, Jane" x and
    // y. The quotes stay in the piece, and the comma between them does not split it.
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t') ++p;
        const char* start = p;
        // Only a quote at the very start of a piece is treated this way; one further in is
        // ordinary text.
        if (*p == '"' || *p == '\'' || *p == '`') {
            const char quote = *p++;
            while (*p != '\0' && *p != quote) {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the quoted part. The test for the terminator keeps the scan inside the string.
                if (*p == '\\' && p[1] != '\0') ++p;
                ++p;
            }
            if (*p == quote) ++p;
        }
        while (*p != '\0' && *p != ',') ++p;
        const char* end = p;
        while (end > start && std::strchr(" \t\r\n", end[-1]) != nullptr) --end;
        // Empty pieces are dropped, so "a,,b" gives two pieces, while a text of only commas and
        // blanks gives none and is refused below.
        if (end > start) pieces->emplace_back(start, end);
        if (*p == ',') ++p;
    }
    if (pieces->empty() || pieces->size() > static_cast<size_t>(kMaxPieces)) return PR_E_PROP;
    return 0;
}

// With index 0 the new list replaces all parts of the kind; with a higher index it replaces just
// that one, by as many pieces as the text holds. With recipients a and b, setting item 2 to "c,d"
// leaves a, c, d. An empty text only removes.
int recipients_set(MailObject* m, int kind, int index, const char* text) {
    std::vector<std::string> pieces;
    if (text[0] != '\0') {
        // Splitting and checking come before the first erase, so a refused value leaves the
        // existing recipients untouched.
        if (const int rc = recipients_split(text, &pieces); rc < 0) return rc;
        if (kind == MAIL_PART_FROM && pieces.size() > 1) return PR_E_PROP;
    }
    auto& list = parts_of(m);
    // The insert position if nothing is replaced: an index past the last recipient therefore
    // appends.
    size_t at = list.size();
    if (index > 0) {
        if (const int found = nth_part(m, kind, index); found >= 0) {
            at = static_cast<size_t>(found);
            list.erase(list.begin() + found);
        }
    } else {
        // Runs backwards so that an erase does not shift positions still to be visited. The last
        // match found is the first in the list, so at ends there: {NAME, TO, SUBJECT, TO} ends
        // with at = 1 and the new recipients follow NAME.
        for (size_t k = list.size(); k-- > 0;) {
            if (list[k].kind == kind) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                at = k;
            }
        }
    }
    std::vector<MailPart> added;
    for (auto& piece : pieces) {
        MailPart part;
        part.kind = kind;
        part.text = std::move(piece);
        added.push_back(std::move(part));
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), added.begin(), added.end());
    return 0;
}

// ---- Text escapes -----------------------------------------------------------------------

// The text with its escapes, stopped before an escape that would reach 256
// characters.
std::string text_escape(const std::string& text) {
    // The inverse of text_unescape as far as the text fits: each escape written here is one that
    // function accepts.
    std::string out;
    for (const char c : text) {
        // Unsigned, so that a byte of 0x80 or more is not taken for a control character where char
        // is signed, and prints as two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        char piece[8];
        if (c == '\t') std::strcpy(piece, "\\t");
        else if (c == '\n') std::strcpy(piece, "\\n");
        else if (c == ':') std::strcpy(piece, "\\:");
        else if (c == '\\') std::strcpy(piece, "\\\\");
        else if (byte < 0x20 || byte == 0xff) std::snprintf(piece, sizeof piece, "\\x%02x", byte);
        else piece[0] = c, piece[1] = '\0';
        // Checks the whole piece before adding it, so an escape is never cut in half. With 254
        // characters collected, a plain character still fits, but a newline's two-character escape
        // would make 256 and stops the text.
        if (out.size() + std::strlen(piece) > 255) break;
        out += piece;
    }
    return out;
}

// Returns -1 for anything that is no hex digit, including the terminator, which lets text_unescape
// detect a short escape.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the escapes of a mail_text value: 0, or PR_E_PROP_VAL for an escape
// it does not know.
int text_unescape(const char* text, std::string* out) {
    out->clear();
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\\') {
            *out += *p;
            continue;
        }
        // Steps onto the character after the backslash. If the text ends there, the terminator
        // falls into the default case and is refused.
        switch (*++p) {
            case ':': *out += ':'; break;
            case '\\': *out += '\\'; break;
            case 'n': *out += '\n'; break;
            case 't': *out += '\t'; break;
            case 'x':
            case 'X': {
                // Each digit is read only if the one before it was valid, so the scan does not
                // pass the terminator. For \x41, high is 4 and low is 1, giving 4 * 16 + 1 = 65,
                // the letter A.
                const int high = p[1] != '\0' ? hex_digit(p[1]) : -1;
                const int low = high >= 0 ? hex_digit(p[2]) : -1;
                if (low < 0) return PR_E_PROP_VAL;
                *out += static_cast<char>(high * 16 + low);
                // Leaves p on the second digit; the loop's own increment then moves past it.
                p += 2;
                break;
            }
            default: return PR_E_PROP_VAL;
        }
    }
    return 0;
}

// ---- Names and files ----------------------------------------------------------------------

// A valid name that no other object of the current screen, and no other mail
// object, uses.
bool name_acceptable(const char* name, const MailObject* self) {
    // The length is tested first, then the form of the name; only a name that passes both is
    // looked up.
    if (std::strlen(name) > static_cast<size_t>(kNameMax) || txt_name_scan(name, nullptr) != 0) return false;
    const void* used = scr_find_object(name, scr_current());
    // Finding the object itself is allowed, so giving a mail object the name it already has
    // succeeds. A new object has no self yet and passes null, so an existing user of the name
    // refuses it.
    return used == nullptr || used == self;
}

// A file that exists and from which its last byte can be read.
bool file_readable(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    // Opening at the end makes tellg report the size, which also gives the position of the last
    // byte.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // An empty file is refused along with one whose size cannot be told, as there is no last byte
    // to read.
    if (size <= 0) return false;
    in.seekg(size - 1);
    char byte = 0;
    return static_cast<bool>(in.read(&byte, 1));
}

// ---- Objects --------------------------------------------------------------------------------

MailObject* object_new() {
    auto* m = static_cast<MailObject*>(obj_new(OBJ_KIND_MAIL, nullptr));
    if (m == nullptr) return nullptr;
    // nothrow turns a failed allocation into a null that can be handled here, so the half-made
    // object is freed and callers see just null.
    m->parts = new (std::nothrow) MailParts;
    if (m->parts == nullptr) {
        sm_ffree(m);
        return nullptr;
    }
    return m;
}

// The caller must already have taken the object off the list, or never put it on. The part list is
// created by object_new, so it is expected to be present.
void object_destroy(MailObject* m) {
    obj_release_refs(m);
    ext_chain_free(m->header.ext);
    m->header.ext = nullptr;
    for (const MailPart& part : parts_of(m)) {
        // Files marked for deletion go when the object does, whether that follows a send, a plain
        // delete or mail_free. It must happen before the parts are deleted, as they hold the
        // paths.
        if (part.kind == MAIL_PART_ATTACHMENT && part.delete_after != 0) std::remove(part.path.c_str());
    }
    delete m->parts;
    sm_ffree(m);
}

void list_unlink(MailObject* m) {
    // Walks the links rather than the objects, so removing the head needs no special case. An
    // object that is not on the list changes nothing.
    for (MailObject** at = &g_mail.first; *at != nullptr; at = &(*at)->next) {
        if (*at == m) {
            *at = m->next;
            return;
        }
    }
}

// A new message on the list with its registry-0 id; null with *error set to
// PR_E_MALLOC when memory fails, or to the registry's error.
MailObject* message_new(int* error) {
    *error = PR_E_MALLOC;
    MailObject* m = object_new();
    if (m == nullptr) return nullptr;
    const ObjectId id = pr_id_assign(0, OBJ_KIND_MAIL, m);
    if (id <= 0) {
        // The object is not on the list yet, so it is destroyed directly. An id of 0 keeps the
        // preset PR_E_MALLOC, and a negative one is the error itself.
        object_destroy(m);
        if (id < 0) *error = static_cast<int>(id);
        return nullptr;
    }
    m->id = id;
    m->next = g_mail.first;
    g_mail.first = m;
    return m;
}

// The mail system's defaults that the message has not set itself.
void defaults_inherit(MailObject* m) {
    MailObject* sys = g_mail.system;
    if (sys == nullptr) return;
    // Taken before the loop because the loop sets bits in m->mask. If the system has two CC parts
    // and the message none, testing the live mask would copy the first and skip the second.
    const int own = m->mask;
    for (const MailPart& part : parts_of(sys)) {
        const int bit = mask_of_kind(part.kind);
        // A set bit blocks the default even when the value set was empty: clearing mail_cc on a
        // message keeps the system's CC out of it.
        if (bit == 0 || (own & bit) != 0) continue;
        parts_of(m).push_back(part);
        m->mask |= bit;
    }
    // Both bits are copied together, so a message that set the receipt to off itself keeps it off
    // even if the system has it on.
    if ((own & MAIL_MASK_RECEIPT_SET) == 0) m->mask |= sys->mask & (MAIL_MASK_RECEIPT_SET | MAIL_MASK_RECEIPT);
}

// The defaults go in first, so a message without recipients of its own can still use the system's.
// With none at all the result is PR_E_PROP_VAL.
int send_and_free(MailObject* m) {
    defaults_inherit(m);
    int result = PR_E_PROP_VAL;
    if ((m->mask & (MAIL_MASK_TO | MAIL_MASK_CC | MAIL_MASK_BCC)) != 0) result = mapi_send(m);
    // The message is deleted whether or not it was sent, so its pointer and id must not be used
    // afterwards, and a retry needs a new message.
    mail_object_delete(m);
    return result;
}

int find(ObjectId id, const char* name, MailObject** out) { return mail_object_find(id, name, out); }

// ---- Property handlers ------------------------------------------------------------------

MailObject* object_of(PropRequest* r) { return static_cast<MailObject*>(r->object); }
bool is_system(PropRequest* r) { return r->object == g_mail.system; }

// The range covers the five attachment properties, BCC and CC. TO has the last number of the enum,
// so it is tested separately; FROM lies between and takes only one value.
bool multi_item(int property) {
    return (property >= P_ATTACH_DELETE && property <= P_CC) || property == P_TO;
}

// The checks every access makes: item numbers and where the property applies.
int access_check(PropRequest* r) {
    // Item 0, meaning no item given, and item 1 are accepted for every property.
    if (r->index < 0 || (r->index > 1 && !multi_item(r->property))) return PR_E_PROP_ITEM;
    const uint32_t where = r->row->mask;
    if (where == kMessages && is_system(r)) return PR_E_OBJ_TYPE;
    if (where == kSystem && !is_system(r)) return PR_E_OBJ_TYPE;
    return 0;
}

// Unlike recipients, a missing attachment is an error even for item 1. Attachments are added by
// attach, not by setting a property.
int attachment_get(PropRequest* r, MailObject* m, int item) {
    MailPart* a = part_at(m, MAIL_PART_ATTACHMENT, item);
    if (a == nullptr) return PR_E_ITEM;
    switch (r->property) {
        case P_ATTACH_DELETE: return pr_value_int(r, PR_T_INT, a->delete_after);
        case P_ATTACH_ENCODING: return pr_value_str(r, a->encoding.c_str());
        case P_ATTACH_FILENAME: return pr_value_str(r, a->file_name.c_str());
        case P_ATTACH_PATHNAME: return pr_value_str(r, a->path.c_str());
        // The callers pass only the five attachment properties, so the default is the tag.
        default: return pr_value_str(r, a->tag.c_str());
    }
}

int attachment_set(PropRequest* r, MailObject* m, int item) {
    MailPart* a = part_at(m, MAIL_PART_ATTACHMENT, item);
    if (a == nullptr) return PR_E_ITEM;
    switch (r->property) {
        case P_ATTACH_DELETE: a->delete_after = r->int_value; break;
        case P_ATTACH_ENCODING: a->encoding = r->str_value; break;
        case P_ATTACH_FILENAME:
            if (!file_readable(r->str_value)) return PR_E_PROP_VAL;
            a->file_name = r->str_value;
            break;
        case P_ATTACH_PATHNAME: a->path = r->str_value; break;
        default: a->tag = r->str_value; break;
    }
    return 0;
}

int mail_get(PropRequest* r) {
    if (const int rc = access_check(r); rc < 0) return rc;
    MailObject* m = object_of(r);
    // No item number reads the first part, although in recipients_set it means the whole list.
    const int item = r->index > 0 ? r->index : 1;
    const int kind = r->row->code;
    // A set always reaches the setter, which records that the property was set.
    const int answer = pr_set_mode(r) ? 1 : 0;
    switch (r->property) {
        case kPropId: return pr_value_int(r, PR_T_INT, r->object_id);
        case P_ATTACH_DELETE:
        case P_ATTACH_ENCODING:
        case P_ATTACH_FILENAME:
        case P_ATTACH_PATHNAME:
        case P_ATTACH_TAG: {
            const int rc = attachment_get(r, m, item);
            return rc < 0 ? rc : answer;
        }
        case P_BCC:
        case P_CC:
        case P_FROM:
        case P_TO: {
            // Reading past the last part ends the list for a reader that
            // counts items; a set there appends.
            const MailPart* part = part_at(m, kind, item);
            if (part == nullptr && item > 1 && !pr_set_mode(r)) return PR_E_PROP_ITEM;
            // Without any recipient, item 1 still reads as an empty text instead of failing.
            pr_value_str(r, part != nullptr ? part->text.c_str() : "");
            return answer;
        }
        case P_RECEIPT: pr_value_int(r, PR_T_BOOL, (m->mask & MAIL_MASK_RECEIPT) != 0 ? 1 : 0); return answer;
        case P_TEXT: {
            const std::string escaped = text_escape(part_text(m, MAIL_PART_TEXT));
            // The escaped string ends with this block, so the value is handed over from the field
            // code's temporary buffer. text_escape stops at 255 characters, so 256 bytes hold it
            // with its terminator.
            char* buffer = fld_tmp_buffer();
            std::snprintf(buffer, 256, "%s", escaped.c_str());
            pr_value_str(r, buffer);
            return answer;
        }
        case kPropName:
        case P_SUBJECT: pr_value_str(r, part_text(m, kind)); return answer;
        default: {
            const int rc = mapi_prop_get(r);
            return rc < 0 ? rc : answer;
        }
    }
}

int mail_set(PropRequest* r) {
    if (const int rc = access_check(r); rc < 0) return rc;
    MailObject* m = object_of(r);
    const int item = r->index > 0 ? r->index : 1;
    const int kind = r->row->code;
    int rc = 0;
    switch (r->property) {
        case kPropId: return PR_E_NO_SET;
        case P_ATTACH_DELETE:
        case P_ATTACH_ENCODING:
        case P_ATTACH_FILENAME:
        case P_ATTACH_PATHNAME:
        case P_ATTACH_TAG: rc = attachment_set(r, m, item); break;
        case P_BCC:
        case P_CC:
        case P_FROM:
        // Passes the raw index instead of item, because 0 replaces the whole list and 1 only the
        // first recipient.
        case P_TO: rc = recipients_set(m, kind, r->index, r->str_value); break;
        case P_RECEIPT:
            m->mask = r->int_value != 0 ? (m->mask | MAIL_MASK_RECEIPT) : (m->mask & ~MAIL_MASK_RECEIPT);
            break;
        case P_TEXT: {
            std::string text;
            rc = text_unescape(r->str_value, &text);
            // The old text is replaced only after the whole value has been decoded; a bad escape
            // leaves it as it was.
            if (rc == 0) single_part_set(m, MAIL_PART_TEXT, std::move(text));
            break;
        }
        case kPropName:
            // An empty name skips the check and removes the name.
            if (r->str_value[0] != '\0' && !name_acceptable(r->str_value, m)) return PR_E_PROP_VAL;
            single_part_set(m, MAIL_PART_NAME, r->str_value);
            break;
        case P_SUBJECT: single_part_set(m, MAIL_PART_SUBJECT, r->str_value); break;
        // Returns directly, as these properties have no bit in the message's mask.
        default: return mapi_prop_set(r);
    }
    if (rc < 0) return rc;
    // Records the property as set, also when the value was empty, which is what keeps the system's
    // default from being inherited.
    m->mask |= mask_of_property(r->property, kind);
    return 0;
}

// ---- Field texts ----------------------------------------------------------------------------

// The text sm_mail_text takes from a field reference: 0, or PR_E_PROP_VAL when
// the reference does not resolve.
int field_text(const char* reference, std::string* out) {
    out->clear();
    ItemRef ref;
    // This first resolve only checks the reference and learns whether it names an occurrence; the
    // item is freed at once and resolved again when read.
    if (reference == nullptr || fld_ref_resolve(&ref, reference, 0, 0, 0, REF_READ) == nullptr) return PR_E_PROP_VAL;
    const bool one = (ref.flags & REF_OCC_GIVEN) != 0;
    fld_ref_free(&ref, 0);
    if (!one) {
        // A length of 0 or more takes the whole text in one read. A negative one falls through to
        // reading by occurrence. A reference with its own occurrence skips this, since it asks for
        // that one alone.
        if (const int length = sm_n_ww_length(reference); length >= 0) {
            // One character more than the length, for the terminator; the resize then cuts the
            // string to what was read, or to nothing if the read failed.
            std::string text(static_cast<size_t>(length) + 1, '\0');
            const int got = sm_n_ww_read(reference, text.data(), length + 1, -1);
            text.resize(static_cast<size_t>(std::max(got, 0)));
            *out = std::move(text);
            return 0;
        }
    }
    // The referenced occurrence, or every occurrence: each that holds data
    // adds its text without trailing blanks and a newline.
    char buffer[REF_VALUE_MAX + 1];
    // Frees each item it reads, so the callers must not. Occurrences "Hi", "" and "Bye " add up to
    // "Hi", newline, "Bye", newline.
    const auto add = [&](ItemRef* item) {
        fld_ref_get_text(buffer, item);
        fld_ref_free(item, 0);
        std::string text = buffer;
        // For a text of only blanks the search gives npos, and adding 1 wraps it to 0, so
        // everything is erased and the occurrence is skipped.
        text.erase(text.find_last_not_of(" \t") + 1);
        if (text.empty()) return;
        *out += text;
        *out += '\n';
    };
    if (one) {
        ItemRef item;
        if (fld_ref_resolve(&item, reference, 0, 0, 0, REF_READ) == nullptr) return PR_E_PROP_VAL;
        add(&item);
        return 0;
    }
    // At least one occurrence is tried, even if the maximum is reported as 0 or as an error.
    const int last = std::max(sm_n_max_occur(reference), 1);
    for (int k = 1; k <= last; ++k) {
        ItemRef item;
        // Ends the list but is no error: the text gathered so far is kept.
        if (fld_ref_resolve(&item, reference, 0, 0, k, REF_READ) == nullptr) break;
        add(&item);
    }
    return 0;
}

// The field is read completely before the message changes, so a reference that fails leaves the
// old text in place.
int text_from_field(MailObject* m, const char* reference) {
    std::string text;
    if (const int rc = field_text(reference, &text); rc < 0) return rc;
    single_part_set(m, MAIL_PART_TEXT, std::move(text));
    m->mask |= MAIL_MASK_TEXT;
    return 0;
}

int text_from_file(MailObject* m, const char* path) {
    if (path == nullptr) return PR_E_PROP_VAL;
    // Binary mode keeps line ends as they are in the file. The content is stored without decoding
    // escapes, unlike the text given to sm_mail_message.
    std::ifstream in(path, std::ios::binary);
    if (!in) return PR_E_PROP_VAL;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return PR_E_ERROR;
    single_part_set(m, MAIL_PART_TEXT, content.str());
    m->mask |= MAIL_MASK_TEXT;
    return 0;
}

// Returns the number of attachments, which is also the item number of the new one: the third gives
// 3, usable as the item of the mail_attachment properties. The path is not compared with earlier
// ones, so attaching it twice makes two parts.
int attach(MailObject* m, const char* path, const char* file_name, int delete_after) {
    if (!file_readable(path)) return PR_E_PROP_VAL;
    MailPart part;
    part.kind = MAIL_PART_ATTACHMENT;
    part.path = path;
    part.file_name = file_name != nullptr ? file_name : "";
    part.delete_after = delete_after;
    auto& list = parts_of(m);
    list.push_back(std::move(part));
    m->mask |= MAIL_MASK_ATTACHMENTS;
    return static_cast<int>(std::count_if(list.begin(), list.end(),
                                          [](const MailPart& p) { return p.kind == MAIL_PART_ATTACHMENT; }));
}

// ---- Prototyped functions ---------------------------------------------------------------------

constexpr unsigned char kMailInt = IF_PROTOTYPED;
const InstalledFunction kMailPrototyped[] = {
    {"sm_mail_message(s,s,s)", ifunc_of(sm_mail_message), 0, kMailInt, 0, 0},
    {"sm_mail_new(s)", ifunc_of(sm_mail_new), 0, kMailInt, 0, 0},
    {"sm_mail_send(i)", ifunc_of(sm_mail_send), 0, kMailInt, 0, 0},
    {"sm_n_mail_send(s)", ifunc_of(sm_n_mail_send), 0, kMailInt, 0, 0},
    {"sm_mail_attach(i,s,s,i)", ifunc_of(sm_mail_attach), 0, kMailInt, 0, 0},
    {"sm_n_mail_attach(s,s,s,i)", ifunc_of(sm_n_mail_attach), 0, kMailInt, 0, 0},
    {"sm_mail_text(i,s)", ifunc_of(sm_mail_text), 0, kMailInt, 0, 0},
    {"sm_n_mail_text(s,s)", ifunc_of(sm_n_mail_text), 0, kMailInt, 0, 0},
    {"sm_mail_file_text(i,s)", ifunc_of(sm_mail_file_text), 0, kMailInt, 0, 0},
    {"sm_n_mail_file_text(s,s)", ifunc_of(sm_n_mail_file_text), 0, kMailInt, 0, 0},
};

}  // namespace

// ---- Interface -------------------------------------------------------------------------------

MailObject* mail_object_by_name(const char* name) {
    // Unnamed messages have no name part, so an empty name must find nothing instead of one of
    // them.
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (MailObject* m = g_mail.first; m != nullptr; m = m->next) {
        const MailPart* part = part_at(m, MAIL_PART_NAME, 1);
        if (part != nullptr && part->text == name) return m;
    }
    return nullptr;
}

int mail_object_find(ObjectId id, const char* name, MailObject** out) {
    *out = nullptr;
    // A name that is given decides alone, and the id is then ignored. An empty one falls through
    // to the id.
    if (name != nullptr && name[0] != '\0') {
        *out = mail_object_by_name(name);
        return *out != nullptr ? 0 : PR_E_OBJID;
    }
    if (id == PR_MAIL_SYSTEM) return PR_E_OBJECT;
    ObjIdNode* node = pr_id_find(0, id);
    if (node == nullptr || node->object == nullptr) return PR_E_OBJID;
    // Separates the two failures: PR_E_OBJID for an id that leads to nothing, PR_E_OBJECT for one
    // that belongs to the mail system or to another kind of object.
    if (node->kind != OBJ_KIND_MAIL || node->object == g_mail.system) return PR_E_OBJECT;
    *out = static_cast<MailObject*>(node->object);
    return 0;
}

void mail_object_delete(MailObject* object) {
    // The system object is left alone here, which is why mail_free has to destroy it by itself.
    if (object == nullptr || object == g_mail.system) return;
    list_unlink(object);
    object_destroy(object);
}

void mail_start() {
    // Makes a second start harmless while the mail system exists; after mail_free it builds a new
    // one.
    if (g_mail.system != nullptr) return;
    ObjKindOps ops;
    ops.size = sizeof(MailObject);
    ops.destroy = [](void* object) {
        mail_object_delete(static_cast<MailObject*>(object));
        return 0;
    };
    ops.find_unowned = [](const char* name) -> void* { return mail_object_by_name(name); };
    // The kind is registered before the first object of that kind is made.
    obj_kind_register(OBJ_KIND_MAIL, ops);
    g_mail.system = object_new();
    if (g_mail.system == nullptr) return;
    g_mail.system->id = PR_MAIL_SYSTEM;
    pr_id_mail_system_set(g_mail.system);
    // A static initializer runs only once, so the property table, like the functions installed
    // below, is not added again after a mail_free and a new start.
    static const int registered = pr_table_register(kBase, kMailNames, kMailTables);
    (void)registered;
    static const bool installed = [] {
        int count = static_cast<int>(std::size(kMailPrototyped));
        sm_install(IK_PROTO_FUNCS, kMailPrototyped, &count);
        return true;
    }();
    (void)installed;
}

void mail_free() {
    // Ends MAPI while the messages and the system object still exist. Each delete then takes the
    // head off the list, so the loop ends.
    mapi_end();
    while (g_mail.first != nullptr) mail_object_delete(g_mail.first);
    if (g_mail.system != nullptr) {
        pr_id_mail_system_set(nullptr);
        MailObject* sys = g_mail.system;
        // Cleared before the destroy, so that nothing reached from there can find the dying object
        // through g_mail.
        g_mail.system = nullptr;
        object_destroy(sys);
    }
}

// ---- C functions --------------------------------------------------------------------------------

extern "C" int sm_mail_new(const char* name) {
    // The name is checked before anything is created, so a refusal leaves nothing to undo. No name
    // is allowed, and the message is then reached by the id returned.
    if (name != nullptr && name[0] != '\0' && !name_acceptable(name, nullptr)) return PR_E_PROP_VAL;
    int error = 0;
    MailObject* m = message_new(&error);
    if (m == nullptr) return error;
    if (name != nullptr && name[0] != '\0') {
        single_part_set(m, MAIL_PART_NAME, name);
        m->mask |= MAIL_MASK_NAME;
    }
    return m->id;
}

// Builds, sends and deletes a message in one call, so the caller gets a result code and no id.
// Null or empty arguments set no bit, which leaves those values to the mail system's defaults.
extern "C" int sm_mail_message(const char* to, const char* subject, const char* text) {
    int error = 0;
    MailObject* m = message_new(&error);
    if (m == nullptr) return error;
    if (to != nullptr && to[0] != '\0') {
        single_part_set(m, MAIL_PART_TO, to);
        m->mask |= MAIL_MASK_TO;
    }
    if (text != nullptr && text[0] != '\0') {
        std::string decoded;
        if (const int rc = text_unescape(text, &decoded); rc < 0) {
            // The message is already on the list with an id, so it needs the full delete, not just
            // object_destroy.
            mail_object_delete(m);
            return rc;
        }
        single_part_set(m, MAIL_PART_TEXT, std::move(decoded));
        m->mask |= MAIL_MASK_TEXT;
    }
    if (subject != nullptr && subject[0] != '\0') {
        single_part_set(m, MAIL_PART_SUBJECT, subject);
        m->mask |= MAIL_MASK_SUBJECT;
    }
    return send_and_free(m);
}

extern "C" int sm_mail_attach(ObjectId object, const char* path, const char* file_name, int delete_after) {
    MailObject* m = nullptr;
    if (const int rc = find(object, nullptr, &m); rc < 0) return rc;
    return attach(m, path, file_name, delete_after);
}

extern "C" int sm_n_mail_attach(const char* object, const char* path, const char* file_name, int delete_after) {
    MailObject* m = nullptr;
    // The id 0 here counts only if the name is null or empty, and message_new accepts only ids
    // above 0, so no message is found that way.
    if (const int rc = find(0, object != nullptr ? object : "", &m); rc < 0) return rc;
    return attach(m, path, file_name, delete_after);
}

extern "C" int sm_mail_text(ObjectId object, const char* field) {
    MailObject* m = nullptr;
    if (const int rc = find(object, nullptr, &m); rc < 0) return rc;
    // Takes a field reference, not the text itself; sm_mail_message is the call that takes text.
    return text_from_field(m, field);
}

extern "C" int sm_n_mail_text(const char* object, const char* field) {
    MailObject* m = nullptr;
    if (const int rc = find(0, object != nullptr ? object : "", &m); rc < 0) return rc;
    return text_from_field(m, field);
}

extern "C" int sm_mail_file_text(ObjectId object, const char* path) {
    MailObject* m = nullptr;
    if (const int rc = find(object, nullptr, &m); rc < 0) return rc;
    return text_from_file(m, path);
}

extern "C" int sm_n_mail_file_text(const char* object, const char* path) {
    MailObject* m = nullptr;
    if (const int rc = find(0, object != nullptr ? object : "", &m); rc < 0) return rc;
    return text_from_file(m, path);
}

extern "C" int sm_mail_send(ObjectId object) {
    MailObject* m = nullptr;
    if (const int rc = find(object, nullptr, &m); rc < 0) return rc;
    // Consumes the message: after this call the id is no longer valid, whatever the result.
    return send_and_free(m);
}

extern "C" int sm_n_mail_send(const char* object) {
    MailObject* m = nullptr;
    if (const int rc = find(0, object != nullptr ? object : "", &m); rc < 0) return rc;
    return send_and_free(m);
}
