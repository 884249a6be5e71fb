// The report writer's error channel; see rwerror.h.
#include "report/rwerror.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/msgtable.h"
#include "report/rwobject.h"
#include "report/rwservice.h"
#include "sm_alloc.h"
#include "sm_msg.h"
#include "sm_rw.h"

namespace {

// Errors reach the user through one shared channel. Callers first store context in it with
// rw_error_context, then rw_error takes a packed code, notes the worst one so far and, if the
// severity calls for it, builds a text from the context and the message table and displays it. The
// last displayed text outlives rw_error_reset, so sm_rw_error_message can still return it
// afterwards. Object descriptions, used for the context lines, are made at the end.
struct MessageEntry {
    int number;
    const char* text;
};

// Searched in order; the last entry answers every number the table lacks.
constexpr MessageEntry kMessages[] = {
    {1, "Insufficient memory available."},
    {3, "No output file, SPOOL device capability, or output PROCEDURE given."},
    {4, "Cannot open binary file for input."},
    {5, "Cannot create file for output."},
    {6, "Output file exists -- use OVERWRITE or APPEND option."},
    {7, "Output canceled."},
    {8, "The binary report file is corrupt."},
    {9, "Colon expansion error."},
    {10, "Numeric value expected."},
    {11, "DBi not installed."},
    {12, "Named report not found."},
    {13, "Unrecognized argument."},
    {17, "Capability too long."},
    {22, "Page header or footer cannot fit on page."},
    {31, "Input file is wrong version."},
    {37, "Function not installed."},
    {38, "Output file exists, overwrite?"},
    {41, "Cannot open device SPOOL capability."},
    {43, "Abnormal termination."},
    {44, "Device file is wrong version."},
    {46, "Area not found in report-format screen."},
    {47, "Break field not found."},
    {49, "Parameter destination field not found."},
    {58, "No rows match DETAIL query or destination variables undefined."},
    {62, "Truncating lines in report."},
    {72, "Bad query."},
    {73, "Bad cursor."},
    {74, "Bad bundle."},
    {75, "Transaction Manager error."},
    {76, "Value must be a non-negative integer."},
    {77, "Unexpected value returned by CALL."},
    {78, "An output file must be specified when using the metafile driver."},
    {79, "When VIEW keyword is specified, you must use the metafile driver."},
    {80, "Error occurred in function call."},
    {81, "Error occurred in report parameter evaluation."},
    {82, "Remote arg specified when not in 3-tier version."},
    {83, "An output file must be specified when using the HTML driver."},
    {84, "Report with inclusions is more than 255 lines long."},
    {85, "Could not open printer."},
    {86, "No default printer\nUse Control Panel to select one"},
    {87, "Error resolving font."},
    {88, "Error loading font."},
    {89, "Unexpected libharu library error in PDF driver."},
    {90, "Cannot write the output; the report is incomplete."},
    {999, "Internal error!"},
};

// Ends each line of the text given to sm_quiet_err; its two characters count towards
// RW_MESSAGE_MAX.
constexpr const char* kLineBreak = "%N";

// The report and object pointers are borrowed: whoever sets them must keep the objects alive until
// the slot is changed or the channel reset. The strings in copies are owned here and indexed
// directly by slot number.
struct Channel {
    const RwObject* report = nullptr;
    const RwObject* object = nullptr;
    char* copies[7] = {};  // slots 1, 3, 5 and 6
    std::string buffer;
    // The whole packed code, not just its severity; 0 when none was noted.
    uint32_t worst = 0;
    int warning_level = 1;
    bool shown = false;
    bool has_last = false;
    std::string last_message;
};

Channel& channel() {
    static Channel c;
    return c;
}

const char* table_text(int number) {
    for (const MessageEntry& e : kMessages) {
        if (e.number == number) return e.text;
    }
    return kMessages[std::size(kMessages) - 1].text;
}

// Text beyond RW_MESSAGE_MAX is dropped without notice, so the buffer never grows past that size.
void append(const std::string& text) {
    Channel& c = channel();
    if (c.buffer.size() >= RW_MESSAGE_MAX) return;
    c.buffer.append(text, 0, RW_MESSAGE_MAX - c.buffer.size());
}

void append_line(const std::string& text) { append(text + kLineBreak); }

// Takes over the string that rw_object_describe allocates and frees it; a null result becomes an
// empty string.
std::string describe(const RwObject* object, bool long_form) {
    char* text = rw_object_describe(object, long_form ? 1 : 0);
    std::string out = text != nullptr ? text : "";
    sm_ffree(text);
    return out;
}

// Shows the text under a label and keeps a copy as the last message.
void show(const char* label, const char* text) {
    Channel& c = channel();
    c.last_message = text;
    c.has_last = true;
    // The label is set for this one message and withdrawn right after, so later messages from
    // elsewhere don't carry it.
    msg_error_label_set(label);
    sm_quiet_err(text);
    msg_error_label_set(nullptr);
}

}  // namespace

// The code holds the severity in its top byte, the context kind in the next and the message number
// in the low 16 bits. Returns 1 when a message was displayed, 0 when the code was at most noted.
int rw_error(uint32_t code) {
    Channel& c = channel();
    const int severity = static_cast<int>(code >> 24);
    // A lower number is more serious, and 16 and above are warnings, which are not noted. After
    // severities 5, 3 and another 3, the first code with 3 is kept.
    if (severity != 0 && severity < 16) {
        const int worst = static_cast<int>(c.worst >> 24);
        if (worst == 0 || severity < worst) c.worst = code;
    }
    // Severities 2 to 14 are noted but not displayed. Severity 1 always passes, as the warning
    // level is at least 1; a warning of 16 needs the level raised to 16 or more.
    if (severity == 0 || (severity >= 2 && severity <= 14) || severity > c.warning_level) return 0;

    c.shown = true;
    c.buffer.clear();
    append_line("Report Execution");
    std::string file_line;
    if (c.copies[RW_SLOT_REPORT_FILE] != nullptr) file_line = std::string("Report File: '") + c.copies[RW_SLOT_REPORT_FILE] + "' ";
    if (c.report != nullptr) file_line += describe(c.report, true);
    if (!file_line.empty()) append_line(file_line);
    switch ((code >> 16) & 0xff) {
        case RW_CTX_OBJECT:
        case RW_CTX_CALL:
            if (c.object != nullptr) append_line(describe(c.object, true));
            break;
        case RW_CTX_DETAIL:
            append_line(std::string("Detail statement: ") + (c.copies[RW_SLOT_DETAIL] != nullptr ? c.copies[RW_SLOT_DETAIL] : ""));
            break;
        case RW_CTX_FILE:
            append_line(std::string("File IO error: '") + (c.copies[RW_SLOT_FILE] != nullptr ? c.copies[RW_SLOT_FILE] : "") + "' ");
            break;
        default:
            break;
    }
    // The extra line serves one message only: it is released once appended, whereas the other
    // slots stay for later errors.
    if (c.copies[RW_SLOT_EXTRA] != nullptr) {
        append_line(c.copies[RW_SLOT_EXTRA]);
        rw_error_context(RW_SLOT_EXTRA, nullptr);
    }
    append_line(rw_message_text(static_cast<int>(code & 0xffff)));

    show(severity < 16 ? "RW ERROR:" : "RW WARNING:", c.buffer.c_str());
    c.buffer.clear();
    return 1;
}

// The slot decides the type behind value: an RwObject for the report and object slots, a C string
// for the rest. Null clears a slot, and unknown slots are ignored.
void rw_error_context(int slot, const void* value) {
    Channel& c = channel();
    switch (slot) {
        case RW_SLOT_REPORT:
            c.report = static_cast<const RwObject*>(value);
            break;
        case RW_SLOT_OBJECT:
            c.object = static_cast<const RwObject*>(value);
            break;
        case RW_SLOT_DETAIL:
        case RW_SLOT_FILE:
        case RW_SLOT_EXTRA:
        case RW_SLOT_REPORT_FILE:
            // The old copy goes before the new one is made, so value must not point into the
            // string the slot already holds.
            sm_ffree(c.copies[slot]);
            c.copies[slot] = value != nullptr ? sm_strdup(static_cast<const char*>(value)) : nullptr;
            break;
        default:
            break;
    }
}

// Forgets contexts, the worst code and the warning level, but leaves the last message for
// sm_rw_error_message.
void rw_error_reset() {
    Channel& c = channel();
    for (char*& copy : c.copies) {
        sm_ffree(copy);
        copy = nullptr;
    }
    c.report = c.object = nullptr;
    c.buffer.clear();
    c.buffer.shrink_to_fit();
    c.worst = 0;
    c.shown = false;
    c.warning_level = 1;
}

// Since this ends in a full reset, rw_error_worst must be read before it.
void rw_error_flush() {
    Channel& c = channel();
    if (!c.buffer.empty()) show("RW ERROR:", c.buffer.c_str());
    rw_error_reset();
}

uint32_t rw_error_worst() { return channel().worst; }
void rw_error_worst_clear() { channel().worst = 0; }

// Levels below 1 are raised to 1, which keeps severity 1 visible. The old level is returned so
// that a caller can restore it.
int rw_warning_level_set(int level) {
    Channel& c = channel();
    const int old = c.warning_level;
    c.warning_level = level < 1 ? 1 : level;
    return old;
}

// Speaks up only if nothing was displayed since the last reset, so a failure already explained
// gets no second message.
void rw_error_abnormal() {
    if (!channel().shown) rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_ABNORMAL));
}

// The result lives in a static buffer that the next call overwrites, and is cut to 255 characters.
const char* rw_message_text(int number) {
    static char buffer[256];
    std::snprintf(buffer, sizeof buffer, "Message: %s", table_text(number));
    return buffer;
}

void rw_error_message_clear() {
    Channel& c = channel();
    c.has_last = false;
    c.last_message.clear();
}

// The pointer holds until another message is displayed or rw_error_message_clear runs; null means
// there is none.
extern "C" const char* sm_rw_error_message(void) { 
    const Channel& c = channel();
    return c.has_last ? c.last_message.c_str() : nullptr;
}

// ---- Object descriptions -----------------------------------------------------------

namespace {

// The short form uses first alone, or kind when first is empty; the long form joins first and
// second.
struct Description {
    const char* kind;
    std::string first;
    std::string second;
};

// Returns false for object types and statement kinds without a description, which the caller turns
// into "Unknown". Null strings are read as empty.
bool described(const RwObject* object, Description* d) {
    auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
    switch (object->type) {
        case RW_REPORT:
            *d = {"Report", text(object->name), ""};
            return true;
        case RW_FORMAT:
            *d = {"Format", "", ""};
            return true;
        case RW_DETAIL: {
            // The sources end in a blank because the statement text follows directly: source 15
            // with the text "select x" gives "SQL select x".
            const char* source = "";
            switch (rw_cobj_get_int(object, RW_DETAIL_SOURCE)) {
                case 15: source = "SQL "; break;
                case 16: source = "Cursor "; break;
                case 17: source = "Receive "; break;
                case 27: source = "TM "; break;
                case 31: source = "Function "; break;
                default: break;
            }
            const bool detail = rw_cobj_get_int(object, RW_DETAIL_KIND) == RW_DETAIL_DETAIL;
            *d = {detail ? "Detail" : "Instance", source, text(rw_cobj_get_string(object, RW_DETAIL_TEXT))};
            return true;
        }
        case RW_GROUP:
            *d = {"Group", text(rw_cobj_get_string(object, RW_GROUP_FIELD)), ""};
            return true;
        case RW_STATEMENT: {
            const char* kind = nullptr;
            switch (rw_cobj_get_int(object, RW_STMT_KIND)) {
                case 20: kind = "Print"; break;
                case 21: kind = "Subreport"; break;
                case 22: case 23: kind = "Call"; break;
                case 26: kind = "End Page"; break;
                default: return false;
            }
            *d = {kind, text(rw_cobj_get_string(object, RW_STMT_TEXT)), ""};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

// The result is a fresh string that the caller frees with sm_ffree. An unnamed group on the field
// "city" gives "city" in the short form and "Group: city" in the long one; if the object has a
// name, the long form shows that instead. An unnamed format gives "Format: <Unnamed>".
char* rw_object_describe(const RwObject* object, int long_form) {
    Description d{};
    if (object == nullptr || !described(object, &d)) return sm_strdup("Unknown");
    std::string out;
    if (long_form == 0) {
        out = !d.first.empty() ? d.first : d.kind;
    } else {
        out = std::string(d.kind) + ": ";
        if (object->name != nullptr && *object->name != '\0') out += object->name;
        else if (!d.first.empty() || !d.second.empty()) out += d.first + d.second;
        else out += "<Unnamed>";
    }
    return sm_strdup(out.c_str());
}
