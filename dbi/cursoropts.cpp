// Cursor option statements and the lookups that fetching makes in their
// settings; see cursoropts.h.
#include "dbi/cursoropts.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <map>

#include "dbi/connection.h"
#include "dbi/exchange.h"
#include "dbi/interp.h"
#include "dbi/itemread.h"
#include "dbi/smcodes.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "foundation/osfile.h"
#include "foundation/textutil.h"
#include "screens/fieldaccess.h"
#include "sm_alloc.h"

namespace {


// Sizes are in characters, without the closing null. word_read cuts a longer word to its limit and
// still steps over the rest, while quoted_read refuses a longer text.
constexpr size_t kFileNameMax = 100;
constexpr size_t kSeparatorMax = 1024;
constexpr size_t kQuotedWordMax = 80;
constexpr size_t kDescribeNameMax = 255;
constexpr size_t kColumnNameMax = 254;

// dbi_token_lookup gives back the value beside the matched word. A negative result means no match,
// so these values must stay at 0 or above.
const DbiKeyword kToWord[] = {{"TO", 0}};
const DbiKeyword kTargetWords[] = {{"FILE", 0}, {"FILENAME", 1}};
const DbiKeyword kOptionWords[] = {{"HEADING", 0}, {"SEPARATOR", 1}};
const DbiKeyword kHeadingOnOff[] = {{"OFF", 0}, {"ON", 1}};
const DbiKeyword kTeeWord[] = {{"TEE", 0}};
// The value beside each word is stored in exec_mode unchanged. STOP_AT_FETCH is therefore the same
// mode, 0, that SET without a word restores.
const DbiKeyword kSetWords[] = {{"EXECUTE_ALL", 1},      {"KEEP_WITH_LOCKS", 3}, {"KEEP_WITH_NOLOCKS", 4},
                                {"SINGLE_STEP", 2},      {"STOP_AT_FETCH", 0}};

// The options of each cursor that has any. A cursor record carries no room
// for the lists, so they are kept here by the record's address, together with
// what identifies the cursor, so that a record freed without
// dbi_cursor_options_free cannot hand its lists to a new cursor at the same
// address.
struct KeptOptions {
    // Compared with the live cursor's connection but not followed, so it may outlast the
    // connection it points to.
    const ConnectionRecord* conn;
    int number;
    std::string name;
    DbiCursorOptions options;
};
// Built on first use. A std::map keeps its entries in place when others are added or erased, so a
// DbiCursorOptions pointer stays good until its own cursor's entry goes.
std::map<const CursorRecord*, KeptOptions>& kept() {
    static std::map<const CursorRecord*, KeptOptions> map;
    return map;
}

bool options_is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The current cursor: the one fixed by WITH CURSOR, else the statement
// connection's default cursor, which becomes current.
CursorRecord* current_cursor() {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return nullptr;
    // After WITH CURSOR the result is whatever the engine holds, which may be null, so callers
    // test for null in both cases.
    if ((dbi_prefix_flags() & DBI_PREFIX_CURSOR) != 0) return engine->cursor;
    ConnectionRecord* conn = engine->conn;
    if (conn == nullptr || conn->default_cursor == nullptr) return nullptr;
    // The lookups further down, such as dbi_alias_name, read engine->cursor. Without this step
    // they could look in the settings of another cursor than the one the statement changed.
    engine->cursor = conn->default_cursor;
    return engine->cursor;
}

// Reads a quoted text at *p (quote ', " or `; a backslash before an escapable
// character is dropped) into out. False when no quote starts there, when the
// text is not closed, or when it is longer than max.
bool quoted_read(const char** p, size_t max, std::string* out, bool* unterminated = nullptr) {
    // Reading goes through a copy, so *p stays where it was on every failure. The contents of out
    // may already have changed by then.
    const char* q = txt_skip_blanks(*p);
    if (unterminated != nullptr) *unterminated = false;
    if (!dbi_is_quote(*q)) return false;
    char quote = *q++;
    out->clear();
    while (*q != '\0' && *q != quote) {
        // The test of q[1] keeps a backslash at the very end from stepping over the terminator. A
        // backslash before a character that is not escapable stays in the text.
        if (*q == '\\' && q[1] != '\0' && txt_is_escapable(q[1])) ++q;
        out->push_back(*q++);
    }
    if (*q != quote) {
        if (unterminated != nullptr) *unterminated = true;
        return false;
    }
    // The limit applies to the text after backslashes are dropped, not to its written length.
    if (out->size() > max) return false;
    *p = txt_skip_blanks(q + 1);
    return true;
}

// Reads the characters up to the next blank (or stop character) into out,
// cut to max; the reader moves past them and the blanks after them.
std::string word_read(const char** p, size_t max, const char* stops = "") {
    const char* q = txt_skip_blanks(*p);
    std::string word;
    // The terminator is tested before strchr, because strchr also finds the closing null of stops.
    // A stop character is left at *p for the caller to examine.
    while (*q != '\0' && !options_is_blank(*q) && std::strchr(stops, *q) == nullptr) {
        // Characters over the limit are still passed over, so the tail of a long word is not taken
        // for the next word.
        if (word.size() < max) word.push_back(*q);
        ++q;
    }
    *p = txt_skip_blanks(q);
    return word;
}

// Switches the cursor's output off: file closed, separator freed, heading and
// TEE bits cleared, row target and its name dropped.
void output_off(CursorRecord* cursor) {
    if (cursor->out_file != nullptr) {
        std::fclose(cursor->out_file);
        // Cleared so that a later call does not close the same file twice.
        cursor->out_file = nullptr;
    }
    sm_ffree(cursor->separator);
    cursor->separator = nullptr;
    cursor->out_flags &= ~(DBI_OUT_HEADING | DBI_OUT_TEE);
    fld_ref_free(&cursor->row_target, 0);
    fld_ref_init(&cursor->row_target);
    // The kind must be set after fld_ref_init, since 255 is what marks a cursor without a row
    // target.
    cursor->row_target.kind = 255;
    // Asks without creating, so switching output off does not make an options entry for a cursor
    // that has none.
    if (DbiCursorOptions* options = dbi_cursor_options(cursor, false)) options->row_target.clear();
}

// The prefix of CATQUERY and REDIRECT: [TO] or a cursor name [TO]. Sets
// *cursor and switches its output off; *more says whether a target follows.
int output_prefix(const char** p, CursorRecord** cursor, bool* more) {
    *more = false;
    const char* q = txt_skip_blanks(*p);
    // TO is tried before a cursor name. For "c1 TO FILE x" the name is read first, then TO, and *p
    // ends at "FILE x" with *more true; "c1" alone leaves *more false, which only switches output
    // off.
    if (dbi_token_lookup(&q, kToWord, 1) >= 0) {
        if (*txt_skip_blanks(q) == '\0') return DM_ARGS_NEEDED;
        *cursor = current_cursor();
    } else if (*q != '\0') {
        // A WITH prefix has already settled the cursor, so a name here is refused. Only TO or
        // nothing may follow.
        if ((dbi_prefix_flags() & DBI_PREFIX_GIVEN) != 0) return DM_KEYWORD;
        char name[DBI_NAME_MAX + 1];
        dbi_name_read(&q, name);
        if (name[0] == '\0') return DM_KEYWORD;
        *cursor = dbi_cursor_make_current(name);
        if (*cursor == nullptr) return DM_NO_CURSOR;
        if (*q != '\0') {
            if (dbi_token_lookup(&q, kToWord, 1) < 0) return DM_KEYWORD;
            if (*txt_skip_blanks(q) == '\0') return DM_ARGS_NEEDED;
        }
    } else {
        *cursor = current_cursor();
    }
    if (*cursor == nullptr) return DM_NO_CURSOR;
    // Output goes off before the caller reads the target, so an error in the target or its options
    // does not bring the earlier output back. The errors returned above this point leave the
    // output settings as they were.
    output_off(*cursor);
    *more = *txt_skip_blanks(q) != '\0';
    *p = txt_skip_blanks(q);
    return 0;
}

// Opens the output file of a cursor; SM_NOFILE when it cannot be written.
int output_open(CursorRecord* cursor, const std::string& path) {
    if (path.empty()) return SM_NOFILE;
    std::FILE* file = sys_fopen(path.c_str(), SYS_FOPEN_W);
    if (file == nullptr) return SM_NOFILE;
    cursor->out_file = file;
    // Headings start switched on for a file; HEADING OFF in CATQUERY can clear the bit afterwards.
    // A row target does not pass through here, so it has headings only when the HEADING option
    // asks for them.
    cursor->out_flags |= DBI_OUT_HEADING;
    return 0;
}

// Looks a column up in a list of column texts: by position, else by name.
const DbiColumnText* column_text_find(const std::vector<DbiColumnText>& list, const char* name, int column) {
    // Positions count from 0 and columns from 1, so column 1 matches position 0. Named entries
    // carry position -1, and the test for >= 0 keeps them from matching column 0. A positional
    // entry wins over a named one, and the first of several duplicates wins.
    for (const DbiColumnText& entry : list)
        if (entry.position >= 0 && entry.position == column - 1) return &entry;
    if (name != nullptr)
        for (const DbiColumnText& entry : list)
            if (entry.position < 0 && dbi_name_equal(entry.name.c_str(), name)) return &entry;
    return nullptr;
}

// One word of an ALIAS or FORMAT entry: a quoted text, or a reference kept as
// written (a field by number as "#n"). DM_BAD_ARGS for a reference with a
// subscript or a range: the entry names a whole item.
int list_word_read(const char** p, std::string* out) {
    const char* q = txt_skip_blanks(*p);
    if (dbi_is_quote(*q)) {
        bool unterminated = false;
        if (!quoted_read(&q, kQuotedWordMax, out, &unterminated)) return unterminated ? SM_QUOTE : DM_BAD_ARGS;
        *p = q;
        return 0;
    }
    // The start is kept to copy the reference as written and to notice a parse that moved nowhere,
    // which is an error here.
    const char* start = q;
    ItemRefParse parse{};
    if (fld_ref_parse(&parse, &q, 0, 0, REF_WHOLE) != 0 || q == start) return DM_BAD_ARGS;
    if (parse.subscript_flags != 0 || parse.subscript_end != 0) return DM_BAD_ARGS;
    if ((parse.name_kind & REF_NAME_KIND_MASK) == REF_PARSE_NUMBER && parse.name[0] == '\0') {
        out->assign(1, '#').append(std::to_string(parse.number));
    } else {
        out->assign(start, static_cast<size_t>(q - start));
        while (!out->empty() && options_is_blank(out->back())) out->pop_back();
    }
    *p = txt_skip_blanks(q);
    return 0;
}

// The list parser of ALIAS, SELECT_ALIASES and FORMAT.
int column_list_parse(const char* text, std::vector<DbiColumnText>* list) {
    // Entries are separated by commas: one word is a text for the next position, two words are a
    // column name and its text, and "-" or an empty entry skips a position. In "a, -, total sum,
    // b" a gets position 0, "-" uses up 1, total has no position and b gets 2.
    list->clear();
    const char* p = txt_skip_blanks(text);
    int position = 0;
    while (*p != '\0') {
        std::string words[2];
        int count = 0;
        if (*p == '-') {
            p = txt_skip_blanks(p + 1);
        } else {
            while (count < 2 && *p != ',' && *p != '\0') {
                int result = list_word_read(&p, &words[count]);
                if (result != 0) {
                    list->clear();
                    return result;
                }
                ++count;
            }
        }
        // Reached with text left over when an entry has a third word or when something follows
        // "-". Every error empties the list, so a failed statement leaves no half-read entries.
        if (*p != ',' && *p != '\0') {
            list->clear();
            return DM_BAD_ARGS;
        }
        if (count == 2) {
            if (words[0].size() > DBI_NAME_MAX) {
                list->clear();
                return DM_BAD_ARGS;
            }
            // A named entry does not advance position, so it can stand anywhere without shifting
            // the positional ones.
            list->push_back({-1, words[0], words[1]});
        } else {
            if (count == 1) list->push_back({position, "", words[0]});
            ++position;
        }
        if (*p == ',') p = txt_skip_blanks(p + 1);
    }
    return 0;
}

}  // namespace

// Returns the cursor's kept options, or null when there are none and create is false. The pointer
// belongs to the map, so callers must not free it or hold it past dbi_cursor_options_free.
DbiCursorOptions* dbi_cursor_options(const CursorRecord* cursor, bool create) {
    if (cursor == nullptr) return nullptr;
    auto& map = kept();
    auto it = map.find(cursor);
    // The same address with another connection, number or name means another cursor lives there
    // now. The old entry is erased even when create is false, so lookups do not see a former
    // cursor's lists.
    if (it != map.end() && (it->second.conn != cursor->conn || it->second.number != cursor->number ||
                            it->second.name != cursor->name)) {
        map.erase(it);
        it = map.end();
    }
    if (it != map.end()) return &it->second.options;
    if (!create) return nullptr;
    KeptOptions& entry = map[cursor];
    entry.conn = cursor->conn;
    entry.number = cursor->number;
    entry.name = cursor->name;
    return &entry.options;
}

void dbi_cursor_options_free(const CursorRecord* cursor) {
    if (cursor != nullptr) kept().erase(cursor);
}

// ---- Output of rows as text -----------------------------------------------------

int dbi_catquery_statement(const char* text) {
    const char* p = text != nullptr ? text : "";
    CursorRecord* cursor = nullptr;
    bool more = false;
    int result = output_prefix(&p, &cursor, &more);
    // With no target the statement is complete: output_prefix has already switched the output off.
    if (result != 0 || !more) return result;

    int target = dbi_token_lookup(&p, kTargetWords, 2);
    if (target == 0) {
        result = output_open(cursor, word_read(&p, kFileNameMax));
    } else if (target == 1) {
        std::string name;
        // FILENAME takes a quoted path, which may hold blanks, whereas FILE takes one bare word.
        if (!quoted_read(&p, kFileNameMax, &name)) return DM_KEYWORD;
        result = output_open(cursor, name);
    } else {
        // The reference is read through a second pointer to check it and find its end. Only its
        // text is kept, and the parsed form is freed before the result is tested, so the error
        // path releases it too.
        const char* reader = p;
        ItemRef check;
        result = dbi_item_ref_read(&reader, &check);
        fld_ref_free(&check, 0);
        if (result != 0) return result;
        DbiCursorOptions* options = dbi_cursor_options(cursor, true);
        options->row_target.assign(p, static_cast<size_t>(reader - p));
        while (!options->row_target.empty() && options_is_blank(options->row_target.back())) options->row_target.pop_back();
        p = reader;
    }
    if (result != 0) return result;

    while (*(p = txt_skip_blanks(p)) != '\0') {
        int option = dbi_token_lookup(&p, kOptionWords, 2);
        if (option == 0) {
            // Any word but OFF switches headings on; a word that is not ON is
            // then read as the next option.
            const char* probe = p;
            int value = dbi_token_lookup(&probe, kHeadingOnOff, 2);
            if (value == 0) {
                cursor->out_flags &= ~DBI_OUT_HEADING;
            } else {
                cursor->out_flags |= DBI_OUT_HEADING;
            }
            if (value >= 0) p = probe;
        } else if (option == 1) {
            std::string separator;
            if (!quoted_read(&p, kSeparatorMax, &separator)) return SM_QUOTE;
            // The copy is made before the old separator is freed, so running out of memory leaves
            // the cursor with a separator it can still use.
            char* copy = sm_strdup(separator.c_str());
            if (copy == nullptr) return SM_MALLOC;
            sm_ffree(cursor->separator);
            cursor->separator = copy;
        } else {
            return DM_KEYWORD;
        }
    }
    return 0;
}

int dbi_redirect_statement(const char* text) {
    const char* p = text != nullptr ? text : "";
    CursorRecord* cursor = nullptr;
    bool more = false;
    int result = output_prefix(&p, &cursor, &more);
    if (result != 0 || !more) return result;
    result = output_open(cursor, word_read(&p, kFileNameMax));
    if (result != 0) return result;
    if (dbi_token_lookup(&p, kTeeWord, 1) >= 0) cursor->out_flags |= DBI_OUT_TEE;
    return 0;
}

// Returns "" when the cursor has no options or no row target, not null. The pointer leads into the
// kept text and is good only until that text changes.
const char* dbi_row_target_name(const CursorRecord* cursor) {
    DbiCursorOptions* options = dbi_cursor_options(cursor, false);
    return options != nullptr ? options->row_target.c_str() : "";
}

// ---- Declared types -------------------------------------------------------------

int dbi_type_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    // Commas count as blanks.
    std::string body = text != nullptr ? text : "";
    for (char& c : body)
        if (c == ',') c = ' ';
    EngineRecord* engine = dbi_engine_current();
    // The list is built aside and handed over at the end, so an error in any entry leaves the
    // earlier types in force.
    std::vector<DbiTypeEntry> types;
    const char* p = txt_skip_blanks(body.c_str());
    while (*p != '\0') {
        DbiTypeEntry entry{word_read(&p, DBI_NAME_MAX, "("), 0, 0, -1};
        if (entry.name.empty()) return DM_BAD_ARGS;
        std::string type;
        if (!quoted_read(&p, kQuotedWordMax, &type)) {
            type = word_read(&p, kQuotedWordMax, "(");
            // Only a bare type word is put in upper case; a quoted one goes to the engine as
            // written.
            for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (type.empty()) return DM_BAD_ARGS;
        // The type name goes in through arg. The engine answers with the type's code in len, its
        // greatest length in index and its greatest number of decimals in width. arg is cleared
        // afterwards because it points into a local string.
        engine->arg = type.data();
        engine->index = 0;
        engine->width = 0;
        engine->len = 0;
        int result = dbi_support_call(DMOP_TYPE_LOOKUP);
        engine->arg = nullptr;
        if (result != 0) return result;
        entry.code = engine->len;
        int max_length = engine->index;
        int max_decimals = engine->width;
        // A max_length of 0 means the type takes no length, so a "(" is then an error; a negative
        // one sets no limit below INT_MAX. For "price decimal(10,2)" the comma is already a blank,
        // so n is 10 and d is 2, provided the engine's limits allow both.
        if (max_length != 0 && *p == '(') {
            p = txt_skip_blanks(p + 1);
            if (std::isdigit(static_cast<unsigned char>(*p)) == 0) return DM_BAD_ARGS;
            long n = txt_strtol(&p, 10);
            if (n == 0 || n > INT_MAX || (max_length > 0 && n > max_length)) return DM_BAD_ARGS;
            entry.length = static_cast<int>(n);
            p = txt_skip_blanks(p);
            if (*p != ')') {
                if (max_decimals == 0 || std::isdigit(static_cast<unsigned char>(*p)) == 0) return DM_BAD_ARGS;
                long d = txt_strtol(&p, 10);
                // Decimals may not exceed the length given, so (4,6) is refused whatever the
                // engine allows.
                if (d > n || d > max_decimals) return DM_BAD_ARGS;
                entry.decimals = static_cast<int>(d);
                p = txt_skip_blanks(p);
                if (*p != ')') return DM_BAD_ARGS;
            }
            p = txt_skip_blanks(p + 1);
        } else if (*p == '(') {
            return DM_BAD_ARGS;
        }
        types.push_back(std::move(entry));
    }
    dbi_cursor_options(cursor, true)->types = std::move(types);
    return 0;
}

// ---- Aliases and formats ---------------------------------------------------------

int dbi_alias_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    // The parser writes straight into the kept list, so empty text removes all aliases and so does
    // a list with an error.
    return column_list_parse(text != nullptr ? text : "", &dbi_cursor_options(cursor, true)->aliases);
}

int dbi_format_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    return column_list_parse(text != nullptr ? text : "", &dbi_cursor_options(cursor, true)->formats);
}

// Falls back to column_name itself when no alias fits, so a null name can come back as null. An
// alias points into the kept list and is good until that list changes.
const char* dbi_alias_name(const char* column_name, int column) {
    EngineRecord* engine = dbi_engine_current();
    DbiCursorOptions* options = engine != nullptr ? dbi_cursor_options(engine->cursor, false) : nullptr;
    if (options != nullptr)
        if (const DbiColumnText* entry = column_text_find(options->aliases, column_name, column))
            return entry->text.c_str();
    return column_name;
}

// Unlike dbi_alias_name there is no fallback: null tells the caller that the column has no format.
const char* dbi_format_text(const char* column_name, int column) {
    EngineRecord* engine = dbi_engine_current();
    DbiCursorOptions* options = engine != nullptr ? dbi_cursor_options(engine->cursor, false) : nullptr;
    if (options == nullptr) return nullptr;
    const DbiColumnText* entry = column_text_find(options->formats, column_name, column);
    return entry != nullptr ? entry->text.c_str() : nullptr;
}

// ---- Column names ------------------------------------------------------------------

int dbi_column_names_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    std::vector<std::string> names;
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    while (*p != '\0') {
        std::string name;
        if (dbi_is_quote(*p)) {
            if (!quoted_read(&p, DBI_NAME_MAX, &name)) return DM_BAD_ARGS;
        } else {
            name = word_read(&p, DBI_NAME_MAX, ",");
        }
        // An empty name arises from two commas in a row, so "a,,b" is refused. A comma at the end
        // is accepted, because the loop stops there.
        if (name.empty()) return DM_BAD_ARGS;
        names.push_back(std::move(name));
        if (*p == ',') {
            p = txt_skip_blanks(p + 1);
        } else if (*p != '\0') {
            return DM_BAD_ARGS;
        }
    }
    // Stored only after the whole text has been read, so a bad list keeps the previous names.
    dbi_cursor_options(cursor, true)->column_names = std::move(names);
    return 0;
}

int dbi_column_names_count(const CursorRecord* cursor) {
    DbiCursorOptions* options = dbi_cursor_options(cursor, false);
    return options != nullptr ? static_cast<int>(options->column_names.size()) : 0;
}

int dbi_column_names_store(CursorRecord* cursor) {
    DbiCursorOptions* options = dbi_cursor_options(cursor, false);
    EngineRecord* engine = dbi_engine_current();
    if (options == nullptr || engine == nullptr) return 0;
    char name[kColumnNameMax + 1];
    for (size_t i = 0; i < options->column_names.size(); ++i) {
        // Engine columns count from 1, so name i receives the heading of column i + 1. All
        // exchange fields are set again on each round because the call uses them for its answers.
        engine->index = static_cast<int>(i) + 1;
        engine->len = static_cast<int>(kColumnNameMax);
        engine->data = dbi_scratch_buffer();
        engine->arg = nullptr;
        engine->width = 0;
        int result = dbi_support_call(DMOP_DESCRIBE_COLUMN);
        if (result != 0) return result;
        // The reported length is brought into 0 to 254 so that the copy and its closing null fit
        // in name; a reported 300 becomes 254.
        int length = engine->len < 0 ? 0 : engine->len > static_cast<int>(kColumnNameMax) ? kColumnNameMax : engine->len;
        std::memcpy(name, engine->data != nullptr ? engine->data : "", static_cast<size_t>(length));
        name[length] = '\0';
        ItemRef ref;
        // A target that cannot be resolved is skipped, and its column still counts, so later names
        // keep their columns.
        if (fld_ref_resolve(&ref, options->column_names[i].c_str(), 0, 0, 0, REF_WRITE) == nullptr) continue;
        // A word-wrapped field takes the name as one text over its lines.
        result = dbi_item_is_wrapped(&ref) ? dbi_item_put_wrapped(&ref, name) : fld_ref_put(&ref, name);
        fld_ref_free(&ref, 0);
        if (result < 0) return SM_NONAME;
    }
    return 0;
}

// ---- Column descriptions -------------------------------------------------------------

int dbi_describe_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    DbiCursorOptions* options = dbi_cursor_options(cursor, true);
    // Cleared before parsing, so after an error the list holds just the entries read before the
    // bad one.
    options->describes.clear();
    options->describe_next = 0;
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    while (*p != '\0') {
        DbiDescribeEntry entry{word_read(&p, kDescribeNameMax, ","), "", 0};
        // Each entry is a name, a type and a length, as in "id INT 4, note CHAR 20". Only the last
        // may stop early, so a comma straight after a name or a type is an error.
        if (entry.name.empty() || *p == ',') return DM_BAD_ARGS;
        if (*p != '\0') {
            entry.type = word_read(&p, kQuotedWordMax, ",");
            if (*p == ',') return DM_BAD_ARGS;
        }
        if (*p != '\0') {
            const char* start = p;
            long length = txt_strtol(&p, 10);
            // Accepts -1 or a length from 1 up; p equal to start means no number was there.
            // dbi_describe_next hands no column over for -1.
            if (p == start || (length < 1 && length != -1) || length > INT_MAX) return DM_BAD_ARGS;
            entry.length = static_cast<int>(length);
            p = txt_skip_blanks(p);
            if (*p == ',') p = txt_skip_blanks(p + 1);
        }
        options->describes.push_back(std::move(entry));
    }
    return 0;
}

// Puts the number of described columns in engine->index and rewinds to the first. -1 means the
// current cursor has no descriptions, and index is then left alone.
int dbi_describe_count() {
    EngineRecord* engine = dbi_engine_current();
    DbiCursorOptions* options = engine != nullptr ? dbi_cursor_options(engine->cursor, false) : nullptr;
    if (options == nullptr || options->describes.empty()) return -1;
    engine->index = static_cast<int>(options->describes.size());
    options->describe_next = 0;
    return 0;
}

int dbi_describe_next() {
    EngineRecord* engine = dbi_engine_current();
    DbiCursorOptions* options = engine != nullptr ? dbi_cursor_options(engine->cursor, false) : nullptr;
    if (options == nullptr || options->describes.empty()) return -1;
    // An index of 1 asks for the first column and restarts the list; with any other value the
    // method follows its own counter. Callers must set index before each call, because it is
    // overwritten below with the entry's length, and a length of 1 would look like a restart.
    if (engine->index == 1) options->describe_next = 0;
    if (options->describe_next >= options->describes.size()) return -1;
    DbiDescribeEntry& entry = options->describes[options->describe_next++];
    // The counter has already moved on, so an entry without a usable type or length returns -1
    // once and the next call goes on to the entry after it.
    if (entry.type.empty() || entry.type[0] == '?' || entry.length == -1) return -1;
    engine->data = entry.name.data();
    engine->len = static_cast<int>(entry.name.size());
    engine->index = entry.length;
    engine->arg = entry.type.data();
    // Set to 0 first so that a non-zero value afterwards shows the engine found a type; a result
    // of 0 alone is not enough for success.
    engine->type = 0;
    int result = dbi_support_call(DMOP_COLUMN_NAME);
    engine->arg = nullptr;
    return result == 0 && engine->type != 0 ? 0 : -1;
}

// ---- Repeated values -----------------------------------------------------------------

int dbi_supreps_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    DbiCursorOptions* options = dbi_cursor_options(cursor, true);
    options->supreps_numbers.clear();
    options->supreps_names.clear();
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    // Any text switches suppression on and empty text switches it off. The lists were emptied
    // above, so each statement replaces the one before.
    options->supreps = *p != '\0';
    if (*p == '\0') return 0;
    // "*" stands for all columns only when it is the whole text.
    if (*p == '*' && *txt_skip_blanks(p + 1) == '\0') {
        options->supreps_names.emplace_back("*");
        return 0;
    }
    while (*p != '\0') {
        if (std::isdigit(static_cast<unsigned char>(*p)) != 0) {
            long n = txt_strtol(&p, 10);
            if (n <= INT_MAX) options->supreps_numbers.push_back(static_cast<int>(n));
        } else {
            char name[TXT_DESIGNATION_MAX + 1] = "";
            const char* q = p;
            // Parsed through a copy, so a failed parse leaves p in place and the skip to the next
            // comma still moves on.
            if (txt_parse_name_or_number(&q, name, 0) == 0 && q != p && name[0] != '\0') {
                options->supreps_names.emplace_back(name);
                p = q;
            }
        }
        // Whatever else the entry holds is ignored up to the next comma.
        while (*p != '\0' && *p != ',') ++p;
        if (*p == ',') p = txt_skip_blanks(p + 1);
    }
    return 0;
}

int dbi_supreps_listed(const char* column_name, int column) {
    EngineRecord* engine = dbi_engine_current();
    DbiCursorOptions* options = engine != nullptr ? dbi_cursor_options(engine->cursor, false) : nullptr;
    if (options == nullptr || !options->supreps) return 0;
    for (int n : options->supreps_numbers)
        if (n == column) return 1;
    // "*" is tested first so that it also matches a column without a name.
    for (const std::string& name : options->supreps_names)
        if (name == "*" || (column_name != nullptr && dbi_name_equal(name.c_str(), column_name))) return 1;
    return 0;
}

// ---- Execution mode, start row, occurrences ------------------------------------------------

int dbi_set_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    if (*p == '\0') {
        cursor->exec_mode = 0;
        return 0;
    }
    const char* q = p;
    int mode = dbi_token_lookup(&q, kSetWords, 5);
    // The word must be the whole text. With anything after it, the full text goes to the engine as
    // a mode of its own.
    if (mode >= 0 && *txt_skip_blanks(q) == '\0') {
        cursor->exec_mode = mode;
        return 0;
    }
    EngineRecord* engine = dbi_engine_current();
    engine->arg = const_cast<char*>(p);
    // Preset so that an engine which accepts the call but leaves len alone makes the statement
    // fail with DM_BAD_CMD. An engine that handles the mode must put its own result there.
    engine->len = DM_BAD_CMD;
    int result = dbi_support_call(DMOP_EXEC_MODE);
    engine->arg = nullptr;
    return result != 0 ? result : engine->len;
}

int dbi_start_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    if (*p == '\0') {
        cursor->start_row = 1;
        return 0;
    }
    long n = txt_strtol(&p, 10);
    // Clamped before the cast, since a long can be wider than an int on some platforms.
    cursor->start_row = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return 0;
}

int dbi_occur_statement(const char* text) {
    CursorRecord* cursor = current_cursor();
    if (cursor == nullptr) return DM_NO_CURSOR;
    // Parsed into locals, so an error leaves the cursor's earlier occurrence range untouched.
    int start = 1;
    int count = INT_MAX;
    int result = dbi_occur_parse(text, &start, &count);
    if (result != 0) return result;
    cursor->occur_first = start;
    cursor->occur_max = count;
    return 0;
}

// Sends a statement code to its handler. ALIAS and SELECT_ALIASES share one list, as do SUPREPS
// and UNIQUE, so the later statement of a pair replaces the earlier one's settings. An unknown
// code changes nothing.
int dbi_cursor_option_statement(int code, const char* text) {
    switch (code) {
        case DBI_STMT_CATQUERY: return dbi_catquery_statement(text);
        case DBI_STMT_REDIRECT: return dbi_redirect_statement(text);
        case DBI_STMT_TYPE: return dbi_type_statement(text);
        case DBI_STMT_ALIAS:
        case DBI_STMT_SELECT_ALIASES: return dbi_alias_statement(text);
        case DBI_STMT_FORMAT: return dbi_format_statement(text);
        case DBI_STMT_COLUMN_NAMES: return dbi_column_names_statement(text);
        case DBI_STMT_DESCRIBE: return dbi_describe_statement(text);
        case DBI_STMT_SUPREPS:
        case DBI_STMT_UNIQUE: return dbi_supreps_statement(text);
        case DBI_STMT_SET: return dbi_set_statement(text);
        case DBI_STMT_START: return dbi_start_statement(text);
        case DBI_STMT_OCCUR: return dbi_occur_statement(text);
        default: return DM_NOTSUPPORTED;
    }
}
