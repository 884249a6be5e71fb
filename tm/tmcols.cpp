// The column lists of a table view, built from the TM properties of the view,
// of its widgets and of the link that reaches it.
//
// Five lists say what SQL a view takes part in: select columns, insert
// columns, update columns, WHERE-only columns (version columns and columns
// compared in DELETE) and key columns. Each entry ties a column to the widget
// whose data it carries (flag 1), to an expression or constant (flag 2), or
// to a value taken from another view through the link (flag 4). Before
// images, change tracking and SQL generation read them; they are rebuilt
// before every fill of the view.
//
// A view that is not updatable, or one built for view mode, is built in a
// relaxed way: property combinations are not checked and columns that cannot
// be found are left out silently.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screens/screenrec.h"
#include "sm_field.h"
#include "tm/tm.h"
#include "tm/tmsql.h"

namespace {

// These two labels are the caller argument of the message setter, so a failure while collecting
// relation columns can be told apart from one in the main build.
const char* kColumnsBuildCaller = "mkitso: rd_nonselect_info";
const char* kColumnsRelationCaller = "mkitso: get_relation_cols";

// "Yes" in the sense of the column properties: the text starts with Y or y.
bool starts_yes(const char* text) { return text != nullptr && (*text == 'Y' || *text == 'y'); }

// Returns the code it was given, so that a caller can record the message and leave with the error
// in one return statement.
int fail(const char* caller, int code, const std::string& text) {
    sm_tm_command_msgset(caller, code, TM_EMSG, text.c_str());
    return code;
}

// Proposes a refused property combination as the command's message.
int propose(const std::string& text) {
    // The status is set to -1 along with the text, and the caller gets the general error code.
    // Unlike fail, this goes through the transaction's properties and names no caller.
    sm_tm_iset(TM_PROPOSE_STATUS, -1);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    return DM_TM_ERR_GENERAL;
}

// Two parts 'A' and 'B' give "A, B", and an empty list gives an empty text. The parts must not be
// null.
std::string joined(const std::vector<const char*>& parts) {
    std::string text;
    for (const char* part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

// The widget of a column in a table view, else the value of the view's key or
// insert entry for that column taken through its own link.
bool tv_column_widget(const char* view_name, const std::string& column, std::string* value, std::string* copy,
                      bool* has_copy) {
    // A widget of the view wins over its linked entries. In that case copy and has_copy are left
    // as they were, so the caller has to clear has_copy beforehand.
    ScreenTableView* object = tm_tv_object(view_name, nullptr);
    if (FieldRecord* widget = tm_tv_column_widget(object, column.c_str())) {
        *value = tm_member_name(widget);
        return true;
    }
    if (TmTableView* view = tm_tv_lookup(view_name)) {
        // This carries a value over more than one link: if the parent itself got the column from
        // its own parent, the entry's value and copy are passed on. It sees what the parent view's
        // lists hold at this moment, so the parent's lists have to be built before the child's.
        // Key entries are tried before insert entries.
        for (const std::vector<TmColumn>* list : {&view->key_columns, &view->insert_columns}) {
            for (const TmColumn& entry : *list) {
                if (entry.column != column || (entry.flags & TM_COL_LINKED) == 0) continue;
                *value = entry.value;
                *copy = entry.value_copy;
                *has_copy = entry.has_copy;
                return true;
            }
        }
    }
    return false;
}

// The parent-side value of the first "join" relation of a link whose child
// column is the given one. *constant is set for a literal (a quoted text or a
// number).
bool link_parent_value(FieldRecord* link, const std::string& column, std::string* value, bool* constant,
                       std::string* copy, bool* has_copy) {
    const int count = tm_prop_count_link(link, DM_RELATIONS);
    const char* parent_view = tm_prop_get_link(link, DM_PTABLE, 0);
    for (int i = 0; i < count; ++i) {
        const char* text = tm_prop_get_link(link, DM_RELATIONS, i);
        if (text == nullptr) continue;
        const RelationWords r = gen_relation_words(text);
        // Other relation kinds, other child columns and relations with an empty parent side are
        // passed over. The outputs are cleared for each candidate, so nothing from an earlier one
        // leaks into the result.
        if (r.kind != "join" || r.child != column || r.parent.empty()) continue;
        *constant = false;
        *has_copy = false;
        if (r.parent_kind == RelationWords::kLiteral) {
            *value = r.parent;
            *constant = true;
            return true;
        }
        // A field reference has a one-character prefix and a colon before the name, and an
        // optional occurrence in brackets after it. For example "x:qty[2]" yields "qty"; a text of
        // two characters or fewer has no name and is refused.
        if (r.parent_kind == RelationWords::kField) {
            // A reference to a field the screen does not have ends the search:
            // the relation that names the column has no value.
            if (r.parent.size() <= 2 || r.parent[1] != ':') return false;
            std::string name = r.parent.substr(2);
            const size_t bracket = name.find('[');
            if (bracket != std::string::npos) name.resize(bracket);
            if (tm_fldno(name.c_str(), nullptr) <= 0) return false;
            *value = name;
            return true;
        }
        // A parent column that cannot be resolved does not end the search, unlike a missing field
        // above: the loop goes on to the next relation naming the same child column.
        if (parent_view != nullptr && tv_column_widget(parent_view, r.parent, value, copy, has_copy)) return true;
    }
    return false;
}

// The text of a field at the current occurrence of its view.
std::string field_text_at(const std::string& field, TmTableView* view) {
    // An unknown field reads as empty text. A field that belongs to no table view is read at
    // occurrence 1.
    const int number = tm_fldno(field.c_str(), nullptr);
    if (number <= 0) return "";
    const char* text = sm_o_fptr(number, view != nullptr ? view->current_occ : 1);
    return text != nullptr ? text : "";
}

// Fills a linked entry from a value found through the link.
void linked_entry(TmColumn* entry, TmTableView* view, const std::string& value, bool constant,
                  const std::string& copy, bool has_copy) {
    // Sets one of three value kinds. Kind 2 is a literal, or a name that is neither in a table
    // view nor a field of the screen. Kind 0 is a field whose view shares this view's server view,
    // and kind 1 is another field, whose text is kept as a copy. The caller must pass a fresh
    // entry, since kind 0 leaves the copy fields alone.
    entry->value = value;
    entry->has_value = true;
    TmTableView* source = constant ? nullptr : field_table_view(value.c_str());
    // The text is its own copy here, and the widget name is dropped because there is no field to
    // read later.
    if (constant || (source == nullptr && tm_fldno(value.c_str(), nullptr) <= 0)) {
        entry->flags = TM_COL_EXPRESSION | TM_COL_LINKED;
        entry->value_kind = 2;
        entry->value_copy = value;
        entry->has_copy = true;
        entry->widget.clear();
        return;
    }
    entry->flags = TM_COL_FIELD | TM_COL_LINKED;
    entry->source_view = source;
    // Views of one server view need no copy, so the entry keeps just the field name and its
    // source. The test needs server_view to be filled in on the view passed in, and a null server
    // view does not count as a match.
    if (source != nullptr && source->server_view != nullptr && source->server_view == view->server_view) {
        entry->value_kind = 0;
        return;
    }
    entry->value_kind = 1;
    // A copy handed down from the parent's own linked entry is preferred; otherwise the text is
    // read now, at the source view's current occurrence. The copy therefore reflects the moment of
    // the build.
    entry->value_copy = has_copy ? copy : field_text_at(value, source);
    entry->has_copy = true;
}

// Column names are compared exactly, including their case.
bool has_column(const std::vector<TmColumn>& list, const std::string& column) {
    for (const TmColumn& entry : list)
        if (entry.column == column) return true;
    return false;
}

// The relation columns of a view's link that are neither selected nor keys.
int get_relation_cols(TmTableView* view, bool relaxed, std::vector<TmColumn>* out) {
    // The view passed in is the one under construction, not the caller's, so the select and key
    // lists tested below are those of this build. Both must be complete before this runs.
    FieldRecord* link = view->link;
    const int count = tm_prop_count_link(link, DM_RELATIONS);
    std::vector<TmColumn> result;
    for (int i = 0; i < count; ++i) {
        const char* text = tm_prop_get_link(link, DM_RELATIONS, i);
        if (text == nullptr) continue;
        const RelationWords r = gen_relation_words(text);
        if (r.kind != "join" || r.child.empty()) continue;
        // Such a column already has a select or key entry, and a second one from the relation
        // would name it twice.
        if (has_column(view->select_columns, r.child) || has_column(view->key_columns, r.child)) continue;
        std::string value, copy;
        bool constant = false, has_copy = false;
        if (!link_parent_value(link, r.child, &value, &constant, &copy, &has_copy)) {
            if (relaxed) continue;
            return fail(kColumnsRelationCaller, DM_TM_ERR_COL_NOT_FOUND,
                        "Column " + r.child + " not found in tableview " + view->name + " specified in link " +
                            tm_link_name(link));
        }
        TmColumn entry;
        entry.column = r.child;
        // Set before linked_entry is called, because that call clears it again for a literal.
        entry.widget = value;
        linked_entry(&entry, view, value, constant, copy, has_copy);
        // This overwrites the flags linked_entry chose, so for a relation column value_kind is
        // what tells a literal (2) from a field.
        entry.flags = TM_COL_FIELD | TM_COL_LINKED;  // relation columns always carry flags 5
        if (entry.value_kind == 2) entry.widget.clear();
        // Inserting at the front reverses the order: relations for columns A and then B come out
        // as B, A.
        result.insert(result.begin(), entry);
    }
    *out = std::move(result);
    return 0;
}

// The value of an insert or update entry: a version column's text, else the
// expression, else the widget itself.
int entry_value(TmColumn* entry, int (*version_text)(const char**, const char*), const char* expression,
                const std::string& widget) {
    // The flags are assigned, not added to, so callers must put in their own flag bits after this
    // call. If the version text cannot be made, the entry is left unchanged and the error code is
    // passed back.
    if (version_text != nullptr) {
        const char* text = nullptr;
        if (const int failed = version_text(&text, widget.c_str())) return failed;
        entry->value = text;
        entry->flags = TM_COL_EXPRESSION;
    } else if (tm_text_is_set(expression)) {
        entry->value = expression;
        entry->flags = TM_COL_EXPRESSION;
    } else {
        entry->value = widget;
        entry->flags = TM_COL_FIELD;
    }
    return 0;
}

// Builds the lists into `built`; the caller stores them on success.
int build(TmTableView* view, bool relaxed, TmTableView* built) {
    // The table name is required even in a relaxed build; this is checked before anything else is
    // collected.
    const char* table = tm_prop_get_tv(view->object, DM_TBLNAME, 0);
    if (!tm_text_is_set(table))
        return fail(kColumnsBuildCaller, DM_TM_ERR_TBLNAME, "Table name not specified for tableview " + view->name);
    built->table_name = table;
    // The link, name and server view are copied because get_relation_cols and linked_entry are
    // given the view under construction and read these from it.
    built->link = view->link;
    built->name = view->name;
    built->server_view = view->server_view;

    // The key count is fetched once, and is_key closes over it. A null key value matches no
    // column.
    const int key_count = tm_prop_count_tv(view->object, DM_PKEY);
    auto is_key = [&](const char* column) {
        for (int k = 0; k < key_count; ++k) {
            const char* key = tm_prop_get_tv(view->object, DM_PKEY, k);
            if (key != nullptr && std::strcmp(key, column) == 0) return true;
        }
        return false;
    };

    // One pass over the member widgets fills the select, insert, update and WHERE lists. A widget
    // without a column name adds nothing to them.
    for (FieldRecord* w = tm_tv_first_member(view->object); w != nullptr; w = tm_tv_next_member(w)) {
        const char* column = tm_prop_get_widget(w, DM_COLUMN, 0);
        if (!tm_text_is_set(column)) continue;
        const std::string name = tm_member_name(w);
        // A widget without elements has number 0, which tm_type_class maps to class 256.
        const int number = w->elements != nullptr ? w->elements[0].field_number : 0;
        const int type_class = tm_type_class(number);
        if (starts_yes(tm_prop_get_widget(w, DM_INSELECT, 0))) {
            TmColumn entry;
            entry.column = column;
            entry.flags = TM_COL_FIELD;
            entry.value = entry.widget = name;
            entry.has_value = true;
            entry.type_class = 0;
            built->select_columns.push_back(entry);
        }
        const char* insert_expression = tm_prop_get_widget(w, DM_INSEXPRESSION, 0);
        const char* update_expression = tm_prop_get_widget(w, DM_UPDEXPRESSION, 0);
        int flags = 0;
        bool version = false;
        // In a relaxed build flags stays 0 and version stays false. No WHERE-only entries arise
        // then, and a version widget is treated like any other column.
        if (!relaxed) {
            const bool update_where = starts_yes(tm_prop_get_widget(w, DM_INUPDWHERE, 0));
            const bool delete_where = starts_yes(tm_prop_get_widget(w, DM_INDELWHERE, 0));
            version = starts_yes(tm_prop_get_widget(w, DM_VERCOL, 0));
            // A key column may not also be a version column or one compared in WHERE. The message
            // lists just the properties that are really set on the widget.
            if (is_key(column) && (update_where || delete_where || version)) {
                std::vector<const char*> set;
                if (update_where) set.push_back("'In Update Where'");
                if (delete_where) set.push_back("'In Delete Where'");
                if (version) set.push_back("'Version Column'");
                return propose("Primary key widget '" + name + "' must not set the properties " + joined(set));
            }
            // entry_value takes the version text ahead of an expression, so an expression set on a
            // version widget would be ignored without notice. The combination is refused instead.
            if (version && (tm_text_is_set(insert_expression) || tm_text_is_set(update_expression) || update_where ||
                            delete_where)) {
                std::vector<const char*> set;
                if (tm_text_is_set(insert_expression)) set.push_back("'Use In Insert->Expression'");
                if (tm_text_is_set(update_expression)) set.push_back("'Use In Update->Expression'");
                if (update_where) set.push_back("'In Update Where'");
                if (delete_where) set.push_back("'In Delete Where'");
                return propose("Version Column setting on widget '" + name +
                               "' is incompatible with the properties " + joined(set));
            }
            if (version) flags = TM_COL_VERSION;
            else flags = (update_where ? TM_COL_UPDATE_WHERE : 0) | (delete_where ? TM_COL_DELETE_WHERE : 0);
        }

        TmColumn insert;
        insert.column = column;
        insert.widget = name;
        insert.type_class = type_class;
        insert.has_value = true;
        if (const int failed = entry_value(&insert, version ? dm_vcv_initial : nullptr, insert_expression, name))
            return failed;
        // Added after entry_value, which would have overwritten them.
        insert.flags |= flags;
        // Each widget with a column gets an insert entry, even one that does not take part in
        // INSERT; that one is marked excluded instead of being left out. The key pass below relies
        // on this when it looks for missing columns.
        if (!starts_yes(tm_prop_get_widget(w, DM_ININSERT, 0))) insert.flags |= TM_COL_EXCLUDED;
        // The bits of column_flags tell which lists hold version or compared columns: 1 for
        // insert, 2 for update and 4 for WHERE-only. A version widget that is not updated sets all
        // three, giving 7.
        if (flags != 0) built->column_flags |= 1;
        built->insert_columns.push_back(insert);

        const bool use_in_update = starts_yes(tm_prop_get_widget(w, DM_INUPDATE, 0));
        // A version column or one compared in UPDATE needs an entry even if its value is not to be
        // set; it is then marked excluded.
        if (use_in_update || (flags & (TM_COL_VERSION | TM_COL_UPDATE_WHERE)) != 0) {
            // Starting from the insert entry saves repeating the column, widget and type class.
            // entry_value resets the flags, so the insert entry's excluded mark does not carry
            // over.
            TmColumn update = insert;
            if (const int failed =
                    entry_value(&update, version ? dm_vcv_incremental : nullptr, update_expression, name))
                return failed;
            update.flags |= flags;
            if (!use_in_update) update.flags |= TM_COL_EXCLUDED;
            if (flags != 0) built->column_flags |= 2;
            built->update_columns.push_back(update);
        }
        // Columns compared only in UPDATE are not listed here, since their update entry already
        // carries the flag.
        if ((flags & (TM_COL_VERSION | TM_COL_DELETE_WHERE)) != 0) {
            TmColumn where;
            where.column = column;
            where.flags = flags + TM_COL_EXPRESSION;
            where.type_class = type_class;
            where.widget = name;
            built->where_columns.push_back(where);
            built->column_flags |= 4;
        }
    }

    // Runs after the widget pass because it searches the select and insert lists that pass filled.
    // The key entries follow the order of the DM_PKEY values.
    for (int k = 0; k < key_count; ++k) {
        const char* column = tm_prop_get_tv(view->object, DM_PKEY, k);
        if (!tm_text_is_set(column)) continue;
        TmColumn key;
        key.column = column;
        bool found = false;
        // The first selected widget with the column supplies the key; the link is tried only when
        // there is none.
        for (const TmColumn& select : built->select_columns) {
            if (select.column != column) continue;
            key.flags = TM_COL_FIELD;
            key.value = key.widget = select.widget;
            key.has_value = true;
            found = true;
            break;
        }
        if (!found && view->link != nullptr) {
            std::string value, copy;
            bool constant = false, has_copy = false;
            if (link_parent_value(view->link, column, &value, &constant, &copy, &has_copy)) {
                key.widget = value;
                linked_entry(&key, built, value, constant, copy, has_copy);
                found = true;
            }
        }
        if (!found) {
            // The key column is dropped altogether here: it gets neither a key entry nor an insert
            // entry.
            if (relaxed) continue;
            return fail(kColumnsBuildCaller, DM_TM_ERR_COL_NOT_FOUND,
                        "Tableview " + view->name +
                            " is updatable but its primary key is incomplete. A field is required for the "
                            "primary key column " +
                            column + ".");
        }
        built->key_columns.push_back(key);
        // Only keys found through the link get past this test, as a widget that yields a select
        // entry also yields an insert entry. The added entries go to the front, the last key
        // first.
        if (!has_column(built->insert_columns, column)) {
            // The same entry, without the source view and the copy.
            TmColumn insert = key;
            insert.source_view = nullptr;
            insert.value_copy.clear();
            insert.has_copy = false;
            built->insert_columns.insert(built->insert_columns.begin(), insert);
        }
    }
    // An updatable view must name at least one key column, while a relaxed build accepts a view
    // without one.
    if (key_count == 0 && !relaxed) {
        const char* text = tm_error_text(DM_TM_ERR_PRIMARY_KEY);
        return fail(kColumnsBuildCaller, DM_TM_ERR_PRIMARY_KEY,
                    std::string(text != nullptr ? text : "") + " " + view->name);
    }
    // Comes after the key pass so that a column already held as a key is skipped. The relation
    // columns end up ahead of the keys added above and keep their order among themselves.
    if (view->link != nullptr) {
        std::vector<TmColumn> relations;
        if (const int failed = get_relation_cols(built, relaxed, &relations)) return failed;
        built->insert_columns.insert(built->insert_columns.begin(), relations.begin(), relations.end());
    }
    return 0;
}

}  // namespace

// Empties the lists and the table name only. The view's link, name, server view and updatable mark
// are left alone.
void tm_columns_free(TmTableView* view) {
    view->table_name.clear();
    view->select_columns.clear();
    view->insert_columns.clear();
    view->update_columns.clear();
    view->where_columns.clear();
    view->key_columns.clear();
    view->column_flags = 0;
}

int rd_nonselect_info(TmTableView* view) {
    if (view == nullptr || view->object == nullptr) return DM_TM_ERR_GENERAL;
    const int saved_fill = view->fill_state;
    const char* updatable = tm_prop_get_tv(view->object, DM_UPDATABLE, 0);
    // Here only a capital Y counts, unlike the column properties, where starts_yes also takes a
    // small one.
    view->updatable = updatable != nullptr && *updatable == 'Y' ? 1 : 0;
    // A view that is not updatable is built as if its fill state were 2. The real state is put
    // back right after the build, whether or not it succeeded.
    if (view->updatable == 0) view->fill_state = 2;
    const bool relaxed = view->fill_state == 2;
    // The lists are gathered in a separate object, so the view does not show half-built lists
    // while other lookups run.
    TmTableView built;
    const int result = build(view, relaxed, &built);
    view->fill_state = saved_fill;
    // The old lists are dropped on failure too, so a failed rebuild leaves the view with empty
    // lists and not with stale ones.
    tm_columns_free(view);
    if (result != 0) return result;
    view->table_name = built.table_name;
    view->select_columns = std::move(built.select_columns);
    view->insert_columns = std::move(built.insert_columns);
    view->update_columns = std::move(built.update_columns);
    view->where_columns = std::move(built.where_columns);
    view->key_columns = std::move(built.key_columns);
    view->column_flags = built.column_flags;
    return 0;
}

// Goes from the field name to its number, its widget, the widget's table-view extension and last
// the current transaction's view. A step that finds nothing gives null, which callers read as
// "belongs to no table view".
TmTableView* field_table_view(const char* field) {
    TmTransaction* t = tm_current();
    if (t == nullptr) return nullptr;
    ScreenRecord* screen = scr_current();
    const int number = tm_fldno(field, screen);
    if (number <= 0) return nullptr;
    FieldRecord* widget = scr_field_of(screen, number);
    if (widget == nullptr) return nullptr;
    auto* member = reinterpret_cast<TableViewMember*>(ext_find(widget->header.ext, EXT_TABLE_VIEW));
    if (member == nullptr) return nullptr;
    return tm_tv_of_object(member->view, t);
}

int tm_type_class(int field_number) {
    if (field_number <= 0) return 256;
    int places = 0;
    // Only the low five bits select the type: a value of 0x24 is reduced to 4 and gives class 3.
    // Class 256 stands for every type outside the two groups, and version_text refuses it.
    const int type = sm_ftype(field_number, &places) & 0x1f;
    if ((type >= 3 && type <= 6) || type == 12) return 3;
    if ((type >= 7 && type <= 10) || type == 17) return 8;
    return 256;
}

namespace {

// For a column "ver" of class 3 the incremental text is "ver + 1" and for class 8 "ver + 1.0"; the
// initial text is the bare number. The result points into a static buffer, so it holds only until
// the next call of either variant, and the caller has to take its copy first.
int version_text(const char** text, const char* widget, bool incremental) {
    static std::string buffer;
    const int number = tm_fldno(widget, nullptr);
    if (number <= 0) return DM_TM_ERR_VC_FIELD;
    const int type_class = tm_type_class(number);
    if (type_class == 256) return DM_TM_ERR_VC_TYPE;
    const char* column = tm_prop_get_fldno(number, DM_COLUMN, 0);
    const char* one = type_class == 8 ? "1.0" : "1";
    buffer = incremental ? std::string(column != nullptr ? column : "") + " + " + one : one;
    *text = buffer.c_str();
    return 0;
}

}  // namespace

int dm_vcv_initial(const char** text, const char* widget) { return version_text(text, widget, false); }
int dm_vcv_incremental(const char** text, const char* widget) { return version_text(text, widget, true); }
