// Status variables of the database interface; see status.h.
#include "dbi/status.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbi/engine.h"
#include "foundation/errmsg.h"
#include "screens/namedvalue.h"
#include "sm_alloc.h"

namespace {

constexpr int kCellInteger = 6;
constexpr int kCellText = 2;
constexpr int kIntegerTextSize = 13;

// The kind decides which field counts: value for an integer, text for the rest. The formatted
// buffer is separate from text, so clearing or retyping a cell leaves it allocated for the next
// integer.
struct StatusCell {
    int kind;
    long value;
    char* text;      // heap copy, or null (reads as empty)
    char* formatted; // kIntegerTextSize bytes, made on first use
};

struct DbiStatusVar {
    int count;
    StatusCell cells[DBI_STATUS_CELLS];
};

// Static storage starts zeroed, so an untouched cell has kind 0, which is neither constant.
// Readers test only for kCellInteger, so such a cell reads as empty text and as the integer 0.
DbiStatusVar g_vars[DBI_STATUS_COUNT];

// Registered occurrences by variable (0: not registered).
int g_registered[DBI_STATUS_COUNT];

struct StatusInfo {
    const char* name;
    int element_length;
};

// Indexed by DbiStatusIndex, so the rows must stay in the order of that enum: row 13 is
// "@dmerrsqlstate", matching DBI_ST_ERRSQLSTATE.
constexpr StatusInfo kInfo[DBI_STATUS_COUNT] = {
    {"@dmtmp", 1},          {"@dmengerrcode", 13},      {"@dmengerrdesc", 11},  {"@dmengerrmsg", 255},
    {"@dmengreturn", 11},   {"@dmengwarncode", 11},     {"@dmengwarnmsg", 255}, {"@dmretcode", 11},
    {"@dmretmsg", 255},     {"@dmrowcount", 11},        {"@dmserial", 11},      {"@dmwarncode", 11},
    {"@dmwarnmsg", 255},    {"@dmerrsqlstate", 6},      {"@dmwarnsqlstate", 6}, {"@sm_tm_initialized", 1},
    {"@tm_occ", 10},        {"@tm_occ_type", 1},        {"@tm_pocc", 1},        {"@tm_save_cursor", 31},
    {"@tm_sel_cursor", 31},
};

// Variables count from 0 but occurrences from 1, hence the n - 1 at each cell access: n = 20 is
// the last one accepted and lands in cells[19].
bool valid(int k, int n) { return k >= 0 && k < DBI_STATUS_COUNT && n >= 1 && n <= DBI_STATUS_CELLS; }

// Leaves the variable's count alone; dbi_status_clear resets that itself.
void cell_clear(StatusCell& cell) {
    sm_ffree(cell.text);
    cell.text = nullptr;
    cell.kind = kCellText;
    cell.value = 0;
}

// Gives dbi_status_read the signature the registry calls. The value word is the k handed over at
// registration, so one callback serves all the variables.
int registry_read(const char* name, int value_word, void* datum, char* data, int size, int occurrences) {
    return dbi_status_read(name, value_word, datum, data, size, occurrences);
}

// Largest engine slot counts registered so far, by group.
struct EngineSizedGroup {
    // Pointer to the EngineRecord field that holds the slot count shared by the group's members.
    // The largest count so far is kept in g_registered, not here.
    int EngineRecord::*slots;
    int members[3];
    // Bounds the loop over members: the unused entries are 0, which is itself a valid index
    // (DBI_ST_TMP).
    int member_count;
};

const EngineSizedGroup kEngineSized[] = {
    {&EngineRecord::errcode_slots, {DBI_ST_ENGERRCODE, DBI_ST_ENGERRDESC, 0}, 2},
    {&EngineRecord::errstate_slots, {DBI_ST_ERRSQLSTATE, 0, 0}, 1},
    {&EngineRecord::warnstate_slots, {DBI_ST_WARNSQLSTATE, 0, 0}, 1},
    {&EngineRecord::message_slots, {DBI_ST_ENGERRMSG, DBI_ST_ENGWARNCODE, DBI_ST_ENGWARNMSG}, 3},
};

}  // namespace

const char* dbi_status_name(int k) { return k >= 0 && k < DBI_STATUS_COUNT ? kInfo[k].name : nullptr; }

int dbi_status_set_int(int k, int n, long value) {
    if (n == -1) n = 1;
    if (!valid(k, n)) return -1;
    StatusCell& cell = g_vars[k].cells[n - 1];
    cell_clear(cell);
    cell.kind = kCellInteger;
    cell.value = value;
    // The count only rises here. Setting occurrence 3 of a cleared variable makes it 3, with
    // occurrences 1 and 2 reading as empty.
    if (n > g_vars[k].count) g_vars[k].count = n;
    return 0;
}

int dbi_status_set_str(int k, int n, const char* text) {
    if (n == -1) n = 1;
    if (!valid(k, n)) return -1;
    // Releases the old text and raises the count before the new text is copied, so text must not
    // point at this cell's own stored text. If the copy then fails, the cell is left as empty
    // text.
    dbi_status_set_int(k, n, 0);
    StatusCell& cell = g_vars[k].cells[n - 1];
    cell.kind = kCellText;
    if (text != nullptr && text[0] != '\0') {
        cell.text = sm_strdup(text);
        if (cell.text == nullptr) return SM_MALLOC;
    }
    return 0;
}

long dbi_status_get_int(int k, int n) {
    if (n == -1) n = 1;
    if (!valid(k, n)) return 0;
    const StatusCell& cell = g_vars[k].cells[n - 1];
    if (cell.kind == kCellInteger) return cell.value;
    // Takes the leading number of the text: "12abc" gives 12, and text without one gives 0.
    return cell.text != nullptr ? std::strtol(cell.text, nullptr, 10) : 0;
}

const char* dbi_status_get_text(int k, int n) {
    if (n == -1) n = 1;
    if (!valid(k, n)) return nullptr;
    StatusCell& cell = g_vars[k].cells[n - 1];
    if (cell.kind != kCellInteger) return cell.text != nullptr ? cell.text : "";
    if (cell.formatted == nullptr) {
        cell.formatted = static_cast<char*>(sm_fmalloc(kIntegerTextSize));
        if (cell.formatted == nullptr) return nullptr;
    }
    // Formatted anew on each call into the cell's one buffer, so a later call for the same cell
    // overwrites what an earlier pointer shows.
    std::snprintf(cell.formatted, kIntegerTextSize, "%ld", cell.value);
    return cell.formatted;
}

int dbi_status_clear(int k) {
    if (k < 0 || k >= DBI_STATUS_COUNT) return -1;
    for (StatusCell& cell : g_vars[k].cells) cell_clear(cell);
    g_vars[k].count = 0;
    return 0;
}

void dbi_status_clear_all() {
    for (int k = 0; k < DBI_STATUS_COUNT; ++k) dbi_status_clear(k);
}

int dbi_status_count(int k) { return k >= 0 && k < DBI_STATUS_COUNT ? g_vars[k].count : 0; }

int dbi_status_register(int k, int element_length, int occurrences) {
    if (k < 0 || k >= DBI_STATUS_COUNT) return -1;
    int result = fld_named_value_register(kInfo[k].name, element_length, occurrences, k, registry_read, nullptr);
    // Recorded only on success. After a failure the old count stays, so dbi_status_size_for_engine
    // tries again the next time an engine needs more.
    if (result == 0) g_registered[k] = occurrences;
    return result;
}

int dbi_status_read(const char*, int k, void*, char* data, int element_length, int count) {
    if (k < 0 || k >= DBI_STATUS_COUNT) return 0;
    if (data == nullptr) {
        dbi_status_clear(k);
        return 0;
    }
    if (element_length <= 0) return 0;
    for (int n = 1; n <= count; ++n) {
        char* slot = data + static_cast<size_t>(n - 1) * static_cast<size_t>(element_length);
        // Zeroing first supplies the padding and also leaves an empty slot when there is no text,
        // as for n above 20.
        std::memset(slot, 0, static_cast<size_t>(element_length));
        const char* text = dbi_status_get_text(k, n);
        if (text == nullptr) continue;
        size_t length = std::strlen(text);
        // A text that fills the whole element gets no terminating NUL, so readers must go by the
        // element length.
        if (length > static_cast<size_t>(element_length)) length = static_cast<size_t>(element_length);
        std::memcpy(slot, text, length);
    }
    return 0;
}

void dbi_status_register_fixed() {
    static const int kFixed[] = {DBI_ST_ENGRETURN,    DBI_ST_TMP,        DBI_ST_RETCODE,        DBI_ST_RETMSG,
                                 DBI_ST_ROWCOUNT,     DBI_ST_SERIAL,     DBI_ST_TM_INITIALIZED, DBI_ST_TM_OCC,
                                 DBI_ST_TM_OCC_TYPE,  DBI_ST_TM_POCC,    DBI_ST_TM_SAVE_CURSOR, DBI_ST_TM_SEL_CURSOR,
                                 DBI_ST_WARNCODE,     DBI_ST_WARNMSG};
    for (int k : kFixed) dbi_status_register(k, kInfo[k].element_length, 1);
    for (int k : {DBI_ST_ENGRETURN, DBI_ST_RETCODE, DBI_ST_ROWCOUNT, DBI_ST_SERIAL, DBI_ST_TM_OCC, DBI_ST_TM_POCC,
                  DBI_ST_TM_OCC_TYPE, DBI_ST_WARNCODE})
        dbi_status_set_int(k, 1, 0);
    for (int k : {DBI_ST_ENGWARNMSG, DBI_ST_RETMSG, DBI_ST_TM_SAVE_CURSOR, DBI_ST_TM_SEL_CURSOR, DBI_ST_WARNMSG})
        dbi_status_set_str(k, 1, "");
    dbi_status_set_str(DBI_ST_TM_INITIALIZED, 1, "0");
    dbi_status_init_engine_values();
}

void dbi_status_size_for_engine(const EngineRecord* engine) {
    if (engine == nullptr) return;
    for (const EngineSizedGroup& group : kEngineSized) {
        // An engine with 25 slots gets 20. A later one with 5 changes nothing, because its count
        // does not exceed the registered one.
        int wanted = engine->*group.slots;
        if (wanted > DBI_STATUS_CELLS) wanted = DBI_STATUS_CELLS;
        for (int m = 0; m < group.member_count; ++m) {
            int k = group.members[m];
            if (wanted > g_registered[k]) dbi_status_register(k, kInfo[k].element_length, wanted);
        }
    }
}

int dbi_status_registered_occurrences(int k) { return k >= 0 && k < DBI_STATUS_COUNT ? g_registered[k] : 0; }

void dbi_status_init_engine_values() {
    // Does nothing until the variable has been registered for an engine. Only occurrence 1 is set;
    // higher ones keep their contents.
    if (g_registered[DBI_ST_ENGERRCODE] > 0) dbi_status_set_int(DBI_ST_ENGERRCODE, 1, 0);
    if (g_registered[DBI_ST_ERRSQLSTATE] > 0) dbi_status_set_str(DBI_ST_ERRSQLSTATE, 1, "00000");
    if (g_registered[DBI_ST_WARNSQLSTATE] > 0) dbi_status_set_str(DBI_ST_WARNSQLSTATE, 1, "00000");
    if (g_registered[DBI_ST_ENGERRMSG] > 0) dbi_status_set_int(DBI_ST_ENGERRDESC, 1, -1);
}

void dbi_status_forget() {
    // With the counts back at 0, the next engine with at least one slot registers its variables
    // again.
    for (int& occurrences : g_registered) occurrences = 0;
    dbi_status_clear_all();
    for (DbiStatusVar& var : g_vars)
        for (StatusCell& cell : var.cells) {
            // Clearing keeps these buffers, so they are released here. The null makes the next
            // integer read allocate a new one, and pointers returned earlier for integer cells
            // become invalid.
            sm_ffree(cell.formatted);
            cell.formatted = nullptr;
        }
}

// Each pass emits one line, taking "take" characters and moving on by "skip". The indent is not
// counted in width and must not be negative, since it is converted to size_t.
void dbi_msg_wrap(const char* text, std::string& out, int width, int indent) {
    if (width < 1) width = 1;
    const char* rest = text != nullptr ? text : "";
    bool first = true;
    do {
        // A line break in the text (a server's message often has several
        // lines) ends a line of the column as well; it is not shown.
        const char* newline = std::strchr(rest, '\n');
        size_t length = newline != nullptr ? static_cast<size_t>(newline - rest) : std::strlen(rest);
        size_t take = length;
        // Stepping over the line break means a text ending in one gives no extra empty line: "a\n"
        // yields just "a%N".
        size_t skip = newline != nullptr ? length + 1 : length;
        while (take > 0 && (rest[take - 1] == '\r' || rest[take - 1] == ' ')) --take;
        if (take > static_cast<size_t>(width)) {
            // Break at the last blank that leaves a line of at most width
            // characters; a word longer than the line is cut.
            size_t blank = static_cast<size_t>(width);
            while (blank > 0 && rest[blank] != ' ') --blank;
            // The search starts at rest[width], so a word ending exactly at the width still fits.
            // With width 10, "hello big world" finds the blank at 9, emits "hello big" and resumes
            // at "world".
            if (blank > 0) {
                take = blank;
                while (take > 0 && rest[take - 1] == ' ') --take;
                skip = blank;
                while (rest[skip] == ' ') ++skip;
            } else {
                // No blank to break at: with width 4, "abcdefgh" becomes "abcd" and "efgh". Width
                // is at least 1, so the loop still advances.
                take = static_cast<size_t>(width);
                skip = take;
            }
        }
        if (!first) out.append(static_cast<size_t>(indent), ' ');
        out.append(rest, take);
        out.append("%N");
        rest += skip;
        first = false;
    } while (*rest != '\0');
}
