// INSERT, UPDATE and DELETE statements of a table view and their bind names.
//
// A save declares one statement per kind and table view ("declare C cursor
// for insert into ...", "... for update ...", "... for delete from ...") and
// executes it once per row ("with cursor C execute using v_x = x[3], ...").
// The texts come from the view's column lists (tmcols.cpp). Widget values
// are never written into a statement: they are bind variables named after
// their columns, with the prefixes "v_" (inserted values), "s_" (SET values)
// and "w_" (WHERE values, read from the before images so that a row is found
// by the values it had when fetched). Expressions, constants and version
// texts are written as they stand.
//
// Bind names are the column names cut to 31 characters with every character
// that is not a letter, digit or "_" turned into "_". A name longer than the
// maximum bind-name length (less the two characters of the prefix) is
// replaced by its position in a list of long names that is emptied at the
// start of every statement, so a DECLARE and its execute name them alike.
//
// In regenerate mode the statement is declared again for every row, so that
// null (insert) or unchanged (update) columns can be left out and null keys
// compared with "is NULL".
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "screens/amount.h"
#include "sm_field.h"
#include "tm/tmsql.h"

namespace {

constexpr const char* kExecuteCaller = "gensql: dm_gen_execute";
constexpr int kRegenerateInsert = 197;
constexpr int kRegenerateUpdate = 198;
constexpr size_t kBindNameMax = 31;
constexpr size_t kLongNameMax = 32;

int g_max_bind_name = 0;
int g_regenerate = 0;
int g_selective_update = 0;
int g_selective_insert = 0;

// The long names of the statement being built.
std::vector<std::string> g_long_names;
// The row written while an execute declares its statement again.
bool g_in_execute = false;
int g_row_occ = 0;

int set_switch(int* value, int on) {
    const int previous = *value;
    *value = on != 0 ? 1 : 0;
    return previous;
}

bool is_insert(int request) { return request == DM_GEN_EXEC_INSERT || request == DM_GEN_DECLARE_INSERT; }
bool is_update(int request) { return request == DM_GEN_EXEC_UPDATE || request == DM_GEN_DECLARE_UPDATE; }

// The bind name of a column, without its prefix.
std::string bind_name(const std::string& column) {
    std::string name = column.substr(0, kBindNameMax);
    for (char& c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') c = '_';
    size_t position = 0;
    while (position < g_long_names.size() && g_long_names[position] != name) ++position;
    const bool known = position < g_long_names.size();
    if (known || (g_max_bind_name > 0 && static_cast<int>(name.size()) > g_max_bind_name - 2)) {
        if (!known) g_long_names.push_back(name.substr(0, kLongNameMax));
        return std::to_string(position);
    }
    return name;
}

// True for a number written with the decimal character in use.
bool is_number_text(const std::string& text) {
    const char decimal = static_cast<char>(amt_decimal_char(nullptr));
    size_t k = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    bool digits = false, point = false;
    for (; k < text.size(); ++k) {
        if (std::isdigit(static_cast<unsigned char>(text[k])) != 0) digits = true;
        else if ((text[k] == decimal || text[k] == '.') && !point) point = true;
        else return false;
    }
    return digits;
}

bool decimal_comma() { return amt_decimal_char(nullptr) == ','; }

bool field_is_null(const std::string& field, int occurrence) {
    if (sm_i_null(field.c_str(), occurrence) == 1) return true;
    const int type = sm_n_ftype(field.c_str(), nullptr);
    return (type & 0x20) == 0 && sm_i_dlength(field.c_str(), occurrence) == 0;
}

bool dml_is_wrapped(const std::string& field) { return (sm_n_ftype(field.c_str(), nullptr) & 0x80) != 0; }

bool blank_text(const char* text) {
    if (text == nullptr) return true;
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t') return false;
    return true;
}

// Whether this row's statement leaves columns out: regenerating, and for
// the global switch only with the selective switch on.
bool selective(int regenerate, int request) {
    if (!g_in_execute || regenerate == 0) return false;
    if (regenerate == 1) return true;
    return is_insert(request) ? g_selective_insert != 0 : is_update(request) ? g_selective_update != 0 : false;
}

bool left_out(const TmTableView* view, const TmColumn& entry, int request, int regenerate) {
    if (!selective(regenerate, request) || (entry.flags & TM_COL_EXPRESSION) != 0) return false;
    if (is_insert(request)) return (entry.flags & TM_COL_FIELD) != 0 && field_is_null(entry.value, g_row_occ);
    if ((entry.flags & TM_COL_LINKED) != 0) return true;
    const char* now = sm_i_fptr(entry.value.c_str(), g_row_occ);
    const char* before = sm_i_get_tv_bi_data(entry.value.c_str(), g_row_occ, view->name.c_str());
    return std::strcmp(now != nullptr ? now : "", before != nullptr ? before : "") == 0;
}

// A key (or WHERE) entry whose before image is null, while a row is written
// in regenerate mode.
bool null_key(const TmTableView* view, const std::string& field, int regenerate) {
    if (!g_in_execute || regenerate == 0 || field.empty()) return false;
    return blank_text(sm_i_get_tv_bi_data(field.c_str(), g_row_occ, view->name.c_str()));
}

// The field whose before image a WHERE entry compares: a key's value, a
// version or WHERE column's widget.
const std::string& where_field(const TmColumn& entry, bool key) { return key ? entry.value : entry.widget; }

bool counts(const TmColumn& entry) { return (entry.flags & (TM_COL_EXCLUDED | TM_COL_EXPRESSION)) == 0; }

// Appends the WHERE conditions of an UPDATE (update) or DELETE.
void add_where(SqlText* text, const TmTableView* view, bool update, int regenerate) {
    const std::vector<TmColumn>& extra = update ? view->update_columns : view->where_columns;
    const int extra_flag = update ? TM_COL_UPDATE_WHERE : TM_COL_DELETE_WHERE;
    if (view->key_columns.empty() && (view->column_flags & (update ? 2 : 4)) == 0) return;
    text->add(" where ");
    bool first = true;
    auto condition = [&](const TmColumn& entry, bool key) {
        if (!first) text->add(" and ");
        first = false;
        text->add(entry.column);
        if (key && (entry.flags & TM_COL_EXPRESSION) != 0) text->add(" = ").add(entry.value);
        else if (null_key(view, where_field(entry, key), regenerate)) text->add(" is NULL");
        else text->add(" = ::w_").add(bind_name(entry.column));
    };
    for (const TmColumn& key : view->key_columns) condition(key, true);
    for (const TmColumn& entry : extra)
        if ((entry.flags & (TM_COL_VERSION | extra_flag)) != 0) condition(entry, false);
}

// The text of a DECLARE of kind 2 (delete), 3 (insert) or 4 (update).
std::string declare_text(const TmTableView* view, int kind, const char* cursor, int regenerate) {
    g_long_names.clear();
    SqlText text(dm_tm_listing_sql() != 0, 8);
    text.add("declare ").add(cursor);
    const bool comma_decimal = decimal_comma();
    if (kind == DM_GEN_DECLARE_INSERT) {
        text.add(" cursor for insert into ").add(view->table_name);
        std::vector<const TmColumn*> used;
        const TmColumn* first_entry = nullptr;
        for (const TmColumn& entry : view->insert_columns) {
            if ((entry.flags & TM_COL_EXCLUDED) != 0) continue;
            if (first_entry == nullptr) first_entry = &entry;
            if (!left_out(view, entry, kind, regenerate)) used.push_back(&entry);
        }
        if (used.empty()) {
            if (first_entry != nullptr) text.add(" (").add(first_entry->column).add(") values (").add("NULL").add(")");
            return text.text();
        }
        for (size_t k = 0; k < used.size(); ++k) text.add(k == 0 ? " (" : ", ").add(used[k]->column);
        bool after_number = false;
        for (size_t k = 0; k < used.size(); ++k) {
            text.add(k == 0 ? ") values (" : after_number && comma_decimal ? " , " : ", ");
            after_number = false;
            if ((used[k]->flags & TM_COL_FIELD) != 0) {
                text.add("::v_").add(bind_name(used[k]->column));
            } else {
                text.add(used[k]->value);
                after_number = is_number_text(used[k]->value);
            }
        }
        text.add(")");
    } else if (kind == DM_GEN_DECLARE_UPDATE) {
        text.add(" cursor for update ").add(view->table_name).add(" set ");
        const TmColumn* first_entry = nullptr;
        bool any = false, after_number = false;
        for (const TmColumn& entry : view->update_columns) {
            if ((entry.flags & TM_COL_EXCLUDED) != 0) continue;
            if (first_entry == nullptr) first_entry = &entry;
            if (left_out(view, entry, kind, regenerate)) continue;
            if (any) text.add(after_number && comma_decimal ? " , " : ", ");
            any = true;
            after_number = false;
            text.add(entry.column).add(" = ");
            if ((entry.flags & TM_COL_FIELD) != 0) {
                text.add("::s_").add(bind_name(entry.column));
            } else {
                text.add(entry.value);
                after_number = is_number_text(entry.value);
            }
        }
        if (!any && first_entry != nullptr) text.add(first_entry->column).add(" = ").add(first_entry->column);
        add_where(&text, view, true, regenerate);
    } else {
        text.add(" cursor for delete from ").add(view->table_name);
        add_where(&text, view, false, regenerate);
    }
    return text.text();
}

}  // namespace

extern "C" {

int sm_tm_set_max_bind_name_len(int length) {
    const int previous = g_max_bind_name;
    if (length >= 0) g_max_bind_name = length;
    return previous;
}
int dm_set_regenerate_sql(int on) { return set_switch(&g_regenerate, on); }
int dm_set_selective_update(int on) { return set_switch(&g_selective_update, on); }
int dm_set_selective_insert(int on) { return set_switch(&g_selective_insert, on); }

}  // extern "C"

void tm_sql_reset() {
    g_max_bind_name = 0;
    g_regenerate = g_selective_update = g_selective_insert = 0;
    g_long_names.clear();
    g_in_execute = false;
    g_row_occ = 0;
    dm_set_empty_is_null(0);
    tm_gen_validation_record().reset();
}

int dm_gen_regenerate(TmTableView* view, int request) {
    const bool insert = is_insert(request), update = is_update(request);
    if (insert || update) {
        const char* own = view != nullptr ? tm_prop_get_tv(view->object, insert ? kRegenerateInsert : kRegenerateUpdate, 0)
                                          : nullptr;
        if (own != nullptr && *own != '\0' && std::strcmp(own, "-default-") != 0) return own[0] == 'Y' ? 1 : 0;
    }
    if (g_regenerate != 0) return 2;
    if (insert || update) return tm_app_regenerate(update) != 0 ? 1 : 0;
    return 0;
}

int dm_gen_declare(TmTableView* view, int kind, const char* cursor) {
    if (view == nullptr || cursor == nullptr) return DM_TM_INTERNAL;
    const int regenerate = dm_gen_regenerate(view, kind);
    if (regenerate != 0 && !g_in_execute) {
        SqlText text(dm_tm_listing_sql() != 0, 8);
        text.add("declare ").add(cursor).add(" cursor ");
        return sm_tm_dbms(text.text().c_str());
    }
    return sm_tm_dbms(declare_text(view, kind, cursor, regenerate).c_str());
}

int dm_gen_execute(TmTableView* view, int occurrence, int request, const char* cursor) {
    int kind;
    switch (request) {
        case DM_GEN_EXEC_DELETE_NBR:
        case DM_GEN_EXEC_DELETE_OCC: kind = DM_GEN_DECLARE_DELETE; break;
        case DM_GEN_EXEC_INSERT: kind = DM_GEN_DECLARE_INSERT; break;
        case DM_GEN_EXEC_UPDATE: kind = DM_GEN_DECLARE_UPDATE; break;
        default: sm_tm_msg_emsg(kExecuteCaller, DM_TM_INTERNAL); return -1;
    }
    if (view == nullptr || cursor == nullptr) return DM_TM_INTERNAL;
    const int regenerate = dm_gen_regenerate(view, kind);
    g_row_occ = occurrence;
    if (regenerate != 0) {
        g_in_execute = true;
        const int declared = dm_gen_declare(view, kind, cursor);
        g_in_execute = false;
        if (declared != 0) {
            g_row_occ = 0;
            return declared;
        }
        g_in_execute = true;  // the column tests below read the row again
    }
    struct Done {
        ~Done() {
            g_in_execute = false;
            g_row_occ = 0;
        }
    } done;

    const bool insert = kind == DM_GEN_DECLARE_INSERT, update = kind == DM_GEN_DECLARE_UPDATE;
    if (insert ? view->insert_columns.empty() : update ? view->update_columns.empty() : view->key_columns.empty())
        return 0;
    const bool listing = dm_tm_listing_sql() != 0;
    const std::string suffix = listing ? "[:@tm_occ]" : "[" + std::to_string(occurrence) + "]";
    g_long_names.clear();
    SqlText text(listing, 8);
    text.add("with cursor ").add(cursor).add(" execute").add(" using ");
    bool any = false;
    auto item = [&](const std::string& name, const std::string& value) {
        if (any) text.add(", ");
        any = true;
        text.add(name).add(" = ").add(value);
    };
    if (insert || update) {
        const char* prefix = insert ? "v_" : "s_";
        int counted = 0;
        for (const TmColumn& entry : insert ? view->insert_columns : view->update_columns) {
            if (!counts(entry)) continue;
            if (left_out(view, entry, kind, regenerate)) continue;
            ++counted;
            std::string value;
            if ((entry.flags & TM_COL_LINKED) == 0)
                value = entry.value + (dml_is_wrapped(entry.value) ? "" : suffix);
            else if (insert && tm_current() != nullptr && tm_current()->mode == TM_NEW_MODE)
                value = entry.value + (entry.value_kind != 0 ? "[1]" : suffix);
            else
                value = "@bi(" + entry.value + ")" + suffix;
            item(prefix + bind_name(entry.column), value);
        }
        if (counted == 0 && regenerate != 0) {
            // An all-null row was declared as one NULL column: it still has
            // to run, only without values.
            if (!insert) return 0;
            return sm_tm_dbms(("with cursor " + std::string(cursor) + " execute").c_str());
        }
    }
    if (!insert) {
        for (const TmColumn& key : view->key_columns) {
            if ((key.flags & TM_COL_EXPRESSION) != 0 || null_key(view, key.value, regenerate)) continue;
            item("w_" + bind_name(key.column), "@bi(" + key.value + ")" + suffix);
        }
        const int extra_flag = update ? TM_COL_UPDATE_WHERE : TM_COL_DELETE_WHERE;
        if ((view->column_flags & (update ? 2 : 4)) != 0) {
            for (const TmColumn& entry : update ? view->update_columns : view->where_columns) {
                if ((entry.flags & (TM_COL_VERSION | extra_flag)) == 0 || null_key(view, entry.widget, regenerate))
                    continue;
                item("w_" + bind_name(entry.column), "@bi(" + entry.widget + ")" + suffix);
            }
        }
    }
    return sm_tm_dbms(text.text().c_str());
}
