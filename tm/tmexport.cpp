// Export and import of transaction state.
//
// The state of a transaction (which rows each table view holds, the before
// images needed to save the changes made since, and every field's data) is
// written to a byte stream through a caller's writer and read back into the
// same screen through a reader, so that a transaction can be suspended and
// resumed with SAVE still working. All text is ASCII; there are no fill
// bytes.
//
//   tag      one byte: a letter, or "\n"
//   number   a header digit h then (h & 7) + 1 lower-case hexadecimal digits
//            of the magnitude; h & 8 marks a negative value
//            (0 "00", 255 "1ff", -1 "81", 4096 "31000")
//   string   a number n, then n bytes; a missing string is the number -1
//
//   view stream, after "T" string view-name "\n":
//     "O" number current_occ, number parenting_occ "\n"
//     "K"* / "I"* string field, string copy "\n"   linked key / insert entries
//     "S"* number first, number last "\n"          before-image ranges
//     "Q"* / "q"* string field "\n"                columns of the snapshots
//     "D"* number state, number occurrence "\n"    a change record, then
//         "k"* / "n"* string text "\n"             its key / select snapshot
//     "N"* string widget "\n"                      the columns of the rows
//     rows from occurrence 1: "u" number n "\n" skips n occurrences; a row
//         is one item per column: "d" string text "\n" | "i" "\n" (the
//         before image) | "w" "\n" (a word-wrapped field after its first row)
//     "E" "\n"
//   transaction stream: each view "T" ... "E", then "t" "\n"
//   screen stream: "Z" number mode, string name "\n" and a transaction stream
//     for each transaction of the screen (the screen's own with the empty
//     name), then "z" string name "\n" naming the current one
//
// The reader distrusts the stream: a truncated stream, an unknown tag, a
// length past the end or a number too large for an int make the import fail
// (-1); nothing is read beyond what the reader hands over.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_tm.h"
#include "sm_wrap.h"
#include "tm/tm.h"

namespace {

constexpr const char* kExportFile = "export.dat";

// Widgets written by an export while the application runs on the web.
std::set<ObjectId> g_exported;

// ---- Writing ------------------------------------------------------------------------------------

class StreamOut {
public:
    StreamOut(void* context, TmExportWriter writer) : context_(context), writer_(writer) {}
    void bytes(const char* data, size_t n) {
        if (n > 0) writer_(context_, data, static_cast<int>(n));
    }
    void tag(char c) { bytes(&c, 1); }
    void end() { tag('\n'); }
    void number(long long v) {
        const std::string text = tm_stream_number(v);
        bytes(text.data(), text.size());
    }
    void string(const std::string& s) {
        number(static_cast<long long>(s.size()));
        bytes(s.data(), s.size());
    }

private:
    void* context_;
    TmExportWriter writer_;
};

// ---- Reading ------------------------------------------------------------------------------------

class StreamIn {
public:
    StreamIn(void* context, TmImportReader reader) : context_(context), reader_(reader) {}
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
    // The next byte, or -1 at the end or after a failure.
    int byte() {
        if (failed_) return -1;
        char c = 0;
        if (reader_(context_, &c, 1) != 1) {
            failed_ = true;
            return -1;
        }
        return static_cast<unsigned char>(c);
    }
    bool expect(char c) {
        if (byte() == static_cast<unsigned char>(c)) return true;
        failed_ = true;
        return false;
    }
    // A number; -1 (and the stream failed) when it does not read as one that
    // fits an int.
    int number() {
        const int header = hex_value(byte());
        if (header < 0) return bad();
        const int n = (header & 7) + 1;
        unsigned long long magnitude = 0;
        for (int k = 0; k < n; ++k) {
            const int digit = hex_value(byte());
            if (digit < 0) return bad();
            magnitude = magnitude * 16 + static_cast<unsigned>(digit);
        }
        const bool negative = (header & 8) != 0;
        const unsigned long long limit = negative ? 0x80000000ULL : 0x7fffffffULL;
        if (magnitude > limit) return bad();
        return negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    }
    // A string; a length below 1 reads as the empty text. The bytes are read
    // in pieces, so a length past the end fails when the data runs out
    // rather than being trusted for an allocation.
    std::string string() {
        const int length = number();
        std::string s;
        if (failed_ || length < 1) return s;
        char piece[4096];
        for (int left = length; left > 0;) {
            const int want = std::min(left, static_cast<int>(sizeof piece));
            const int got = reader_(context_, piece, want);
            if (got != want) {
                failed_ = true;
                return std::string();
            }
            s.append(piece, static_cast<size_t>(got));
            left -= got;
        }
        return s;
    }

private:
    static int hex_value(int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    int bad() {
        failed_ = true;
        return -1;
    }
    void* context_;
    TmImportReader reader_;
    bool failed_ = false;
};

// ---- Helpers ------------------------------------------------------------------------------------

bool has(int flags, int bits) { return (flags & bits) == bits; }
bool linked_copy(const TmColumn& c) { return has(c.flags, TM_COL_LINKED | TM_COL_FIELD) && c.value_kind != 0; }
bool snapshot_column(const TmColumn& c) { return (c.flags & TM_COL_FIELD) != 0 && (c.flags & TM_COL_EXPRESSION) == 0; }

int field_number_of(FieldRecord* widget) {
    return widget != nullptr && widget->elements != nullptr ? widget->elements[0].field_number : 0;
}

std::vector<FieldRecord*> members_of(TmTableView* view) {
    std::vector<FieldRecord*> members;
    if (view->object == nullptr) return members;
    for (FieldRecord* m = tm_tv_first_member(view->object); m != nullptr; m = tm_tv_next_member(m))
        members.push_back(m);
    return members;
}

bool has_change(const TmTableView* view, int r) {
    return std::any_of(view->change_list.begin(), view->change_list.end(),
                       [r](const TmChange& c) { return c.state != BI_DELETE && c.occurrence == r; });
}

// Makes a transaction current with its screen and one of its views, and
// puts everything back when it goes.
class TransactionScope {
public:
    explicit TransactionScope(TmTransaction* t)
        : transaction_(tm_current()), screen_(scr_current()), view_(t != nullptr ? t->current_tv : nullptr),
          tracking_(tm_tracking_switch()), target_(t) {
        tm_set_current(t);
        if (t != nullptr && t->screen != nullptr) scr_window_stack().current = t->screen;
    }
    ~TransactionScope() {
        if (target_ != nullptr) target_->current_tv = view_;
        tm_set_current(transaction_);
        scr_window_stack().current = screen_;
        tm_tracking_switch() = tracking_;
    }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

private:
    TmTransaction* transaction_;
    ScreenRecord* screen_;
    TmTableView* view_;
    int tracking_;
    TmTransaction* target_;
};

// ---- Export -------------------------------------------------------------------------------------

void export_view(StreamOut& out, TmTransaction* t, TmTableView* view, bool all) {
    const std::vector<FieldRecord*> members = members_of(view);
    if (tm_app_in_web() != 0)
        for (FieldRecord* m : members) g_exported.insert(pr_id_of_record(0, m));
    t->current_tv = view;
    out.tag('O');
    out.number(view->current_occ);
    out.number(view->parenting_occ);
    out.end();
    for (const auto& [tag, list] : {std::pair{'K', &view->key_columns}, std::pair{'I', &view->insert_columns}}) {
        for (const TmColumn& c : *list) {
            if (!linked_copy(c)) continue;
            out.tag(tag);
            out.string(c.value);
            out.string(c.value_copy);
            out.end();
        }
    }
    for (const BiRange& r : view->bi_ranges) {
        out.tag('S');
        out.number(r.first);
        out.number(r.last);
        out.end();
    }
    for (const auto& [tag, list] : {std::pair{'Q', &view->key_columns}, std::pair{'q', &view->select_columns}}) {
        for (const TmColumn& c : *list) {
            if (!snapshot_column(c)) continue;
            out.tag(tag);
            out.string(c.value);
            out.end();
        }
    }
    for (const TmChange& change : view->change_list) {
        out.tag('D');
        out.number(change.state);
        out.number(change.occurrence);
        out.end();
        for (const auto& [tag, list] : {std::pair{'k', &change.key_values}, std::pair{'n', &change.select_values}}) {
            for (const BiValue& v : *list) {
                out.tag(tag);
                out.string(v.text);
                out.end();
            }
        }
    }
    for (FieldRecord* m : members) {
        out.tag('N');
        out.string(tm_member_name(m));
        out.end();
    }
    int last = std::max(bi_occurrence_count(view->object, 2), 0);
    for (const BiRange& r : view->bi_ranges) last = std::max(last, r.last);
    // Rows are skipped in initial and view mode, where nothing is saved.
    // In new and update mode every row is written, a fetched row without a
    // change record and a row of a view that is not updatable too: the
    // import clears the view's arrays, so a skipped row would come back
    // empty, and the views linked to it would save with empty values.
    const bool skip_all = t->mode == TM_INITIAL_MODE || t->mode == TM_VIEW_MODE;
    long long pending = 0;
    for (int r = 1; r <= last; ++r) {
        if (skip_all && !all) {
            ++pending;
            continue;
        }
        if (pending > 0) {
            out.tag('u');
            out.number(pending);
            out.end();
            pending = 0;
        }
        for (FieldRecord* m : members) {
            const int number = field_number_of(m);
            const bool wrap = tm_field_is_wrap(number);
            if (wrap && r > 1) {
                out.tag('w');
                out.end();
                continue;
            }
            std::string text;
            const bool readable = tm_field_text(number, r, &text);
            bool found = false, belongs = false;
            const std::string before = bi_lookup(tm_member_name(m).c_str(), r, view->name.c_str(), &found, &belongs);
            // "i" only where the import finds the same before image again: in
            // the snapshot of the row's change record.
            if (all || !readable || text.empty() || !found || before != text || !has_change(view, r)) {
                out.tag('d');
                out.string(text);
            } else {
                out.tag('i');
            }
            out.end();
        }
    }
    if (pending > 0) {
        out.tag('u');
        out.number(pending);
        out.end();
    }
    out.tag('E');
    out.end();
}

using ViewFilter = bool (*)(TmTableView* view, const char* name);

bool any_view(TmTableView*, const char*) { return true; }
bool named_view(TmTableView* view, const char* name) { return view->name == name; }
bool of_server_view(TmTableView* view, const char* name) {
    return view->server_view != nullptr && view->server_view->name == name;
}

// Writes the views the filter takes; returns how many it wrote.
int export_transaction(StreamOut& out, TmTransaction* t, bool all, ViewFilter filter, const char* name) {
    int written = 0;
    for (TmTableView* view = t->tv_list; view != nullptr; view = view->next) {
        if (!filter(view, name)) continue;
        ++written;
        out.tag('T');
        out.string(view->name);
        out.end();
        export_view(out, t, view, all);
    }
    out.tag('t');
    out.end();
    return written;
}

// The transaction stream of the current transaction; -1 without a writer or a
// transaction, and when a view or server view was named and none is found.
int export_current(void* context, TmExportWriter writer, bool all, ViewFilter filter, const char* name) {
    TmTransaction* t = tm_current();
    if (writer == nullptr || t == nullptr) return -1;
    TransactionScope scope(t);
    StreamOut out(context, writer);
    const int written = export_transaction(out, t, all, filter, name);
    return name != nullptr && written == 0 ? -1 : 0;
}

// ---- Import -------------------------------------------------------------------------------------

// The entry of a list with flag 1 whose value is the field.
TmColumn* field_entry(std::vector<TmColumn>& list, const std::string& field) {
    for (TmColumn& c : list)
        if ((c.flags & TM_COL_FIELD) != 0 && c.value == field) return &c;
    return nullptr;
}

// Places a record's snapshot texts, read in the file's column order, in the
// view's current list order; columns the file does not name get "".
std::vector<BiValue> snapshot_in_order(const std::vector<TmColumn>& list, const std::vector<std::string>& columns,
                                       const std::vector<std::string>& texts) {
    std::vector<BiValue> values;
    for (const TmColumn& c : list) {
        if (!snapshot_column(c)) continue;
        BiValue v{c.value, ""};
        for (size_t k = 0; k < columns.size() && k < texts.size(); ++k)
            if (columns[k] == c.value) v.text = texts[k];
        values.push_back(v);
    }
    return values;
}

struct ReadChange {
    int state;
    int occurrence;
    std::vector<std::string> key_texts;
    std::vector<std::string> select_texts;
};

// Marks occurrences first .. first + n - 1 of a field validated, within the
// occurrences the field can hold.
void mark_validated(int number, long long first, long long n) {
    const long long last = std::min<long long>(first + n - 1, std::max(sm_max_occur(number), 0));
    for (long long k = std::max<long long>(first, 1); k <= last; ++k)
        sm_o_bitop(number, static_cast<int>(k), BIT_SET, N_VALIDED);
}

void put_item(int number, int occurrence, const std::string& text, bool wrap) {
    if (number <= 0 || occurrence < 1) return;
    if (wrap) sm_pwrap(number, text.c_str());
    else sm_o_putfield(number, occurrence, text.c_str());
}

// Reads one view's stream (after its "T" header) into the view. 0 or -1.
int import_view(StreamIn& in, TmTransaction* t, TmTableView* view) {
    if (view->select_columns.empty() && view->key_columns.empty() && view->insert_columns.empty()) {
        tm_columns_free(view);
        rd_nonselect_info(view);
    }
    if (in.byte() != 'O') return -1;
    const int current = in.number();
    const int parenting = in.number();
    if (!in.expect('\n')) return -1;
    view->current_occ = current;
    view->parenting_occ = parenting;
    t->current_tv = view;
    view->deleted_count = 0;

    bool ranges_read = false, changes_read = false;
    std::vector<std::string> key_columns, select_columns;
    std::vector<ReadChange> changes;
    struct Column {
        int number;
        bool wrap;
        std::string name;
    };
    std::vector<Column> columns;
    const std::vector<FieldRecord*> members = members_of(view);
    const auto apply_changes = [&]() {
        if (!changes_read) return;
        changes_read = false;
        view->change_list.clear();
        for (const ReadChange& r : changes) {
            TmChange change;
            change.state = r.state;
            change.occurrence = r.occurrence;
            change.key_values = snapshot_in_order(view->key_columns, key_columns, r.key_texts);
            change.select_values = snapshot_in_order(view->select_columns, select_columns, r.select_texts);
            if (r.state == BI_DELETE) ++view->deleted_count;
            view->change_list.push_back(std::move(change));
        }
        changes.clear();
    };
    long long occurrence = 1;
    size_t item = 0;
    for (;;) {
        const int tag = in.byte();
        switch (tag) {
            case 'K':
            case 'I': {
                const std::string field = in.string();
                const std::string copy = in.string();
                if (!in.expect('\n')) return -1;
                TmColumn* entry = field_entry(tag == 'K' ? view->key_columns : view->insert_columns, field);
                if (entry != nullptr && linked_copy(*entry)) {
                    entry->value_copy = copy;
                    entry->has_copy = true;
                }
                break;
            }
            case 'S': {
                if (!ranges_read) view->bi_ranges.clear();
                ranges_read = true;
                const int first = in.number();
                const int last = in.number();
                if (!in.expect('\n')) return -1;
                view->bi_ranges.push_back(BiRange{first, last});
                break;
            }
            case 'Q':
            case 'q': {
                std::string field = in.string();
                if (!in.expect('\n')) return -1;
                (tag == 'Q' ? key_columns : select_columns).push_back(std::move(field));
                break;
            }
            case 'D': {
                changes_read = true;
                ReadChange change{in.number(), in.number(), {}, {}};
                if (!in.expect('\n')) return -1;
                changes.push_back(std::move(change));
                break;
            }
            case 'k':
            case 'n': {
                std::string text = in.string();
                if (!in.expect('\n') || changes.empty()) return -1;
                (tag == 'k' ? changes.back().key_texts : changes.back().select_texts).push_back(std::move(text));
                break;
            }
            case 'N': {
                // The change records come before the rows, whose "i" items
                // read the before images back from them.
                apply_changes();
                const std::string name = in.string();
                if (!in.expect('\n')) return -1;
                Column column{0, false, name};
                for (FieldRecord* m : members) {
                    if (tm_member_name(m) != name) continue;
                    column.number = field_number_of(m);
                    column.wrap = tm_field_is_wrap(column.number);
                    sm_1clear_array(column.number);
                }
                columns.push_back(column);
                break;
            }
            case 'u': {
                const int n = in.number();
                if (!in.expect('\n') || n < 0) return -1;
                if (item != 0) {
                    ++occurrence;
                    item = 0;
                }
                for (const Column& c : columns)
                    if (c.number > 0) mark_validated(c.number, occurrence, n);
                occurrence = std::min<long long>(occurrence + n, INT_MAX);
                break;
            }
            case 'd':
            case 'i':
            case 'w': {
                std::string text;
                if (tag == 'd') text = in.string();
                if (!in.expect('\n') || columns.empty()) return -1;
                const Column& c = columns[item];
                const int at = static_cast<int>(occurrence);
                if (tag == 'd') {
                    put_item(c.number, at, text, c.wrap);
                } else if (tag == 'i' && c.number > 0) {
                    bool found = false, belongs = false;
                    const std::string before = bi_lookup(c.name.c_str(), at, view->name.c_str(), &found, &belongs);
                    if (found) put_item(c.number, at, before, c.wrap);
                }
                if (++item == columns.size()) {
                    item = 0;
                    occurrence = std::min<long long>(occurrence + 1, INT_MAX);
                }
                break;
            }
            case 'E':
                if (!in.expect('\n')) return -1;
                apply_changes();
                return 0;
            default: return -1;
        }
        if (in.failed()) return -1;
    }
}

// Reads a transaction stream into the current transaction: each "T" view
// (which the filter must accept), then "t" "\n". 0 or -1.
int import_transaction(StreamIn& in, ViewFilter filter, const char* name) {
    TmTransaction* t = tm_current();
    if (t == nullptr) return -1;
    TransactionScope scope(t);
    tm_tracking_switch() = 0;
    int tag = in.byte();
    while (tag == 'T') {
        const std::string view_name = in.string();
        if (!in.expect('\n')) return -1;
        TmTableView* view = view_name.empty() ? nullptr : get_tv(view_name.c_str());
        if (view == nullptr || view->object == nullptr || !filter(view, name)) return -1;
        if (import_view(in, t, view) != 0) return -1;
        tag = in.byte();
    }
    if (tag != 't' || !in.expect('\n')) return -1;
    return 0;
}

int export_command(const char* format, const std::string& name) {
    const std::string text = std::string(format) + " " + name;
    return sm_tm_command(text.c_str());
}

// ---- The file "export.dat" ----------------------------------------------------------------------

void buffer_writer(void* context, const char* bytes, int count) {
    static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(count));
}

int file_reader(void* context, char* buffer, int count) {
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(context)));
}

// Writes what export writes into "export.dat" through a new file renamed
// over it. -1 when the export fails (the file is then left as it was) or the
// file cannot be written.
template <typename Export>
int export_to_file(Export run) {
    std::string data;
    if (run(&data) != 0) return -1;
    return sys_write_file_replace(kExportFile, data.data(), data.size()) == 0 ? 0 : -1;
}

// Reads "export.dat" with the import; -1 when the file cannot be opened or
// the import fails.
template <typename Import>
int import_from_file(Import run) {
    std::FILE* file = sys_fopen(kExportFile, 1);
    if (file == nullptr) return -1;
    const int result = run(file);
    std::fclose(file);
    return result != 0 ? -1 : 0;
}

}  // namespace

std::string tm_stream_number(long long value) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%llx", magnitude);
    char header[4];
    std::snprintf(header, sizeof header, "%1x", (n - 1) + (value < 0 ? 8 : 0));
    return std::string(header) + digits;
}

int sm_tm_export_data(void* context, TmExportWriter writer, int all) {
    return export_current(context, writer, all != 0, any_view, nullptr);
}

int sm_tm_import_data(void* context, TmImportReader reader) {
    if (reader == nullptr) return -1;
    StreamIn in(context, reader);
    return import_transaction(in, any_view, nullptr);
}

int sm_tm_export_screen_data(void* context, TmExportWriter writer, int all) {
    ScreenRecord* screen = scr_current();
    if (writer == nullptr || tm_transactions() == nullptr || screen == nullptr) return -1;
    for (int k = 1; k <= screen->element_count; ++k) g_exported.erase(pr_id_of_record(0, scr_field_of(screen, k)));
    char own[TM_SCREEN_NAME_SIZE];
    tm_screen_transaction_name(screen, own, sizeof own);
    StreamOut out(context, writer);
    TmTransaction* current = tm_current();
    for (TmTransaction* t = tm_transactions(); t != nullptr; t = t->next) {
        if (t->screen != screen) continue;
        out.tag('Z');
        out.number(t->mode);
        out.string(t->name == own ? "" : t->name);
        out.end();
        TransactionScope scope(t);
        export_transaction(out, t, all != 0, any_view, nullptr);
    }
    out.tag('z');
    out.string(current != nullptr && current->screen == screen && current->name != own ? current->name : "");
    out.end();
    return 0;
}

int sm_tm_import_screen_data(void* context, TmImportReader reader) {
    ScreenRecord* screen = scr_current();
    if (reader == nullptr || screen == nullptr) return -1;
    char own[TM_SCREEN_NAME_SIZE];
    tm_screen_transaction_name(screen, own, sizeof own);
    StreamIn in(context, reader);
    int read = 0;
    int tag = in.byte();
    while (tag == 'Z') {
        const int mode = in.number();
        const std::string name = in.string();
        if (!in.expect('\n')) return -1;
        if ((name.empty() ? export_command("change", own) : export_command("start", name)) != 0) return -1;
        static const char* const kModeCommands[] = {"close", "copy", "copy_for_view", "", "copy_for_update"};
        const char* mode_command = mode >= 0 && mode <= 4 ? kModeCommands[mode] : "";
        if (*mode_command != '\0' && sm_tm_command(mode_command) != 0) return -1;
        if (import_transaction(in, any_view, nullptr) != 0) return -1;
        ++read;
        tag = in.byte();
    }
    if (tag != 'z') return -1;
    const std::string current = in.string();
    if (!in.expect('\n')) return -1;
    if (read > 0 && export_command("change", current.empty() ? std::string(own) : current) != 0) return -1;
    return 0;
}

int sm_tm_export_data_fp(void) {
    return export_to_file([](std::string* data) { return sm_tm_export_data(data, buffer_writer, 0); });
}

int sm_tm_export_screen_data_fp(void) {
    return export_to_file([](std::string* data) { return sm_tm_export_screen_data(data, buffer_writer, 1); });
}

int sm_tm_export_tv_data_fp(const char* view) {
    return export_to_file([view](std::string* data) {
        return export_current(data, buffer_writer, false, named_view, view != nullptr ? view : "");
    });
}

int sm_tm_export_sv_data_fp(const char* server_view) {
    return export_to_file([server_view](std::string* data) {
        return export_current(data, buffer_writer, false, of_server_view, server_view != nullptr ? server_view : "");
    });
}

int sm_tm_import_data_fp(void) {
    return import_from_file([](std::FILE* file) { return sm_tm_import_data(file, file_reader); });
}

int sm_tm_import_screen_data_fp(void) {
    return import_from_file([](std::FILE* file) { return sm_tm_import_screen_data(file, file_reader); });
}

int sm_tm_import_tv_data_fp(const char* view) {
    return import_from_file([view](std::FILE* file) {
        StreamIn in(file, file_reader);
        return import_transaction(in, named_view, view != nullptr ? view : "");
    });
}

int sm_tm_import_sv_data_fp(const char* server_view) {
    return import_from_file([server_view](std::FILE* file) {
        StreamIn in(file, file_reader);
        return import_transaction(in, of_server_view, server_view != nullptr ? server_view : "");
    });
}

int sm_tm_ap_exported(int object) { return g_exported.count(object) != 0 ? 1 : 0; }
