// The SQL-info record, its list builders, the walk that fills it for a
// SELECT and the statement texts made of it.
//
// dm_gen_select walks the statement's table views (the view first, then
// every view reached through server links, depth first) and lets
// dm_gen_d_select add each: its FROM item (or outer-join clause), its
// selected columns and expressions, the GROUP BY and HAVING items of its
// widgets, the query-by-form conditions of its widgets, its sort entries and
// the relations of its link. dm_gen_build_select writes at most four
// statements: the DECLARE of the select, the alias list naming the fields
// that receive the columns, for a one-row lookup the "occur" statement, and
// the execute statement with the bind values.
//
// In SQL-listing mode statements are broken into lines for reading: before a
// piece that would reach the right margin a backslash, a newline and five
// blanks are written (SqlText).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dm_dbi.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "tm/tmsql.h"

namespace {

constexpr const char* kSelectCaller = kGenSelectCaller;
constexpr const char* kDSelectCaller = kGenDSelectCaller;
constexpr const char* kBuildCaller = "gensql: dm_gen_build_select";
constexpr const char* kOrderCaller = "gensql: gen_add_to_order_list";

// TM codes of the properties the walk reads.
constexpr int kDistinct = 41;
constexpr int kGroupBy = 49;
constexpr int kHaving = 61;
constexpr int kJoinType = 97;
constexpr int kPkeyOrder = 115;
constexpr int kSelectExpression = 140;
constexpr int kSortWidgets = 146;
constexpr int kWhereOperator = 180;

// Select names and sort names are cut to this same length, so that a longer name still matches
// when dm_gen_build_select looks up a sort entry among the selected items.
constexpr size_t kNameMax = 62;
constexpr size_t kAliasMax = 64;

// Right margin of the listing and the continuation of a broken line.
constexpr int kListMargin = 80;
// From this column on, a piece of four or more characters moves to the next line, while a shorter
// one such as ", " may stay until kListMargin.
constexpr int kListSoftMargin = 74;
constexpr const char* kListBreak = "\\\n     ";
// Must equal the number of blanks at the end of kListBreak, since the column count restarts from
// it after a break.
constexpr int kListIndent = 5;

// Null is read as an empty text. The length counts bytes.
std::string cut(const char* text, size_t length) {
    std::string s = text != nullptr ? text : "";
    if (s.size() > length) s.resize(length);
    return s;
}

// Returns the code it reports, so a list builder can refuse a null record in one statement.
int no_record(const char* caller) {
    sm_tm_msg_emsg(caller, DM_TM_INTERNAL);
    return DM_TM_INTERNAL;
}

// Puts an item into a list by a list mode.
template <typename T>
int put(std::vector<T>& list, T item, int mode) {
    // An unknown mode leaves the list as it was. With the list a, b, appending c gives a, b, c,
    // prepending it gives c, a, b, and replacing leaves c alone.
    switch (mode) {
        case DM_GEN_REPLACE_ALL:
            list.clear();
            list.push_back(std::move(item));
            return 0;
        case DM_GEN_APPEND: list.push_back(std::move(item)); return 0;
        case DM_GEN_PREPEND: list.insert(list.begin(), std::move(item)); return 0;
        default: return -2;
    }
}

// Relies on the three modes being consecutive, with DM_GEN_REPLACE_ALL lowest and DM_GEN_PREPEND
// highest. The builders test this before they clear or erase anything, so a bad mode changes
// nothing.
bool mode_ok(int mode) { return mode >= DM_GEN_REPLACE_ALL && mode <= DM_GEN_PREPEND; }

int add_text(std::vector<std::string>& list, SqlInfoRecord* record, const char* caller, const char* text, int mode) {
    if (record == nullptr) return no_record(caller);
    if (!mode_ok(mode)) return -2;
    // An unset text is never stored, as it would put an empty item into the statement. With
    // DM_GEN_REPLACE_ALL it serves to empty the list.
    if (!tm_text_is_set(text)) {
        if (mode == DM_GEN_REPLACE_ALL) list.clear();
        return 0;
    }
    return put(list, std::string(text), mode);
}

std::string link_text(const char* what, FieldRecord* link) {
    return std::string(what) + " specified in link " + tm_link_name(link);
}

// The direction of a sort word: 1 asc (or empty), 2 desc, 3 unsorted; -1
// for another word.
int sort_direction(const std::string& word) {
    // An empty word counts as ascending, so a sort entry may consist of the widget name alone.
    // Case is ignored.
    if (word.empty() || gen_equal_nocase(word.c_str(), "asc")) return DM_GEN_ASC_SORTED;
    if (gen_equal_nocase(word.c_str(), "desc")) return DM_GEN_DESC_SORTED;
    if (gen_equal_nocase(word.c_str(), "unsorted")) return DM_GEN_UNSORTED;
    return -1;
}

// The first two words of a text.
void two_words(const char* text, std::string* first, std::string* second) {
    // "last_name  desc" gives "last_name" and "desc". A single word leaves the second text empty,
    // and anything after the second word is ignored.
    const char* p = text != nullptr ? text : "";
    std::string* out[2] = {first, second};
    for (std::string* word : out) {
        word->clear();
        while (*p == ' ' || *p == '\t') ++p;
        while (*p != '\0' && *p != ' ' && *p != '\t') *word += *p++;
    }
}

// The sort entries of a view: its primary-key ordering, then sort_widgets.
void add_sort_entries(ScreenTableView* object, SqlInfoRecord* record, const char* table) {
    const char* pkey_order = tm_prop_get_tv(object, kPkeyOrder, 0);
    if (tm_text_is_set(pkey_order)) {
        int direction = sort_direction(cut(pkey_order, 31));
        // An unknown word here quietly becomes ascending, while a bad word in sort_widgets is
        // reported and becomes unsorted.
        if (direction < 0) direction = DM_GEN_ASC_SORTED;
        const int keys = tm_prop_count_tv(object, DM_PKEY);
        for (int k = 0; k < keys; ++k) {
            const char* key = tm_prop_get_tv(object, DM_PKEY, k);
            if (!tm_text_is_set(key)) continue;
            FieldRecord* holder = nullptr;
            // Several members may show the same key column. The first selected one ends the
            // search; without one the last match stays, and its entry is skipped at build time
            // unless an item of that name is in the select list by then.
            for (FieldRecord* w = tm_tv_first_member(object); w != nullptr; w = tm_tv_next_member(w)) {
                const char* column = tm_prop_get_widget(w, DM_COLUMN, 0);
                if (column == nullptr || std::strcmp(column, key) != 0) continue;
                holder = w;
                if (tm_is_yes(tm_prop_get_widget(w, DM_INSELECT, 0))) break;
            }
            if (holder != nullptr)
                gen_add_to_order_list(record, tm_member_name(holder).c_str(), direction, DM_GEN_APPEND);
        }
    }
    // Runs after the key ordering, so these entries sort behind it. A widget named in both loses
    // its key entry and moves to the end with the new direction, or drops out if it is unsorted
    // here.
    const int sorts = tm_prop_count_tv(object, kSortWidgets);
    for (int k = 0; k < sorts; ++k) {
        std::string widget, word;
        two_words(tm_prop_get_tv(object, kSortWidgets, k), &widget, &word);
        if (widget.empty()) continue;
        // Sorting is written as a position in the select list, so a widget that is not selected
        // cannot be used. The error is reported, the entry is dropped and the walk goes on, as no
        // code is returned.
        if (!tm_is_yes(tm_prop_get_name(widget.c_str(), DM_INSELECT, 0))) {
            gen_fail(kDSelectCaller, DM_TM_ERR_ARGS,
                 "Invalid widget '" + widget + "' specified in the Sort Widgets property of tableview '" + table +
                     "'");
            continue;
        }
        int direction = sort_direction(word);
        if (direction < 0) {
            gen_fail(kOrderCaller, DM_TM_ERR_ARGS,
                 "Invalid sort order '" + word + "' specified in the Sort Widgets property of tableview '" + table +
                     "'");
            // Unsorted also removes an entry the widget already had, for example from the key
            // ordering.
            direction = DM_GEN_UNSORTED;
        }
        gen_add_to_order_list(record, widget.c_str(), direction, DM_GEN_APPEND);
    }
}

// The columns, groupings and conditions of a view's widgets.
int add_widgets(ScreenTableView* object, const char* tv_name, SqlInfoRecord* record) {
    // Each member can contribute in several ways, and the tests are independent: a widget that is
    // not selected may still add groupings, a HAVING item or a condition.
    const std::string alias = gen_tv_alias(tv_name);
    for (FieldRecord* w = tm_tv_first_member(object); w != nullptr; w = tm_tv_next_member(w)) {
        const std::string name = tm_member_name(w);
        const char* column = tm_prop_get_widget(w, DM_COLUMN, 0);
        if (tm_is_yes(tm_prop_get_widget(w, DM_INSELECT, 0))) {
            const char* expression = tm_prop_get_widget(w, kSelectExpression, 0);
            std::string text;
            // An expression wins over the column. Without one, column "name" of view "emp" is
            // selected as "emp.name".
            if (tm_text_is_set(expression)) {
                text = expression;
                // Works with auto_group_by: only when some view sets each of the two flags do the
                // plain columns have to be grouped. dm_gen_select decides that after the walk.
                if (gen_has_aggregate(expression)) record->has_aggregate = 1;
            } else if (tm_text_is_set(column)) {
                text = alias + "." + column;
                record->auto_group_by = 1;
                // Added for each plain column in case an aggregate turns up later in the walk;
                // dm_gen_select clears the list if it is not needed.
                gen_add_to_group_by_list(record, text.c_str(), DM_GEN_APPEND);
            }
            if (!text.empty()) gen_add_to_select_list(record, text.c_str(), name.c_str(), DM_GEN_APPEND);
        }
        // Reads the property's entries by index until a null one ends the loop.
        for (int k = 0; const char* group = tm_prop_get_widget(w, kGroupBy, k); ++k)
            gen_add_to_group_by_list(record, group, DM_GEN_APPEND);
        const char* having = tm_prop_get_widget(w, kHaving, 0);
        if (tm_text_is_set(having)) gen_add_to_having(record, having, DM_GEN_APPEND);
        // A condition needs a column, since an expression alone gives nothing to compare. The
        // operator is "=" when none is set.
        if (tm_is_yes(tm_prop_get_widget(w, DM_INWHERE, 0)) && tm_text_is_set(column)) {
            const char* op = tm_prop_get_widget(w, kWhereOperator, 0);
            // A widget without elements passes field number 0.
            const int number = w->elements != nullptr ? w->elements[0].field_number : 0;
            const int r =
                gen_widget_condition(tv_name, record, column, name.c_str(), number, tm_text_is_set(op) ? op : "=");
            if (r != 0) return r;
        }
    }
    return 0;
}

// Appends a list of conditions as "(" (a) and (b) ")".
void add_group(SqlText* out, const std::vector<std::string>& items) {
    // The inner parentheses keep an "or" within one item from reaching into the next: "a = 1 or b
    // = 2" and "c = 3" become ((a = 1 or b = 2) and (c = 3)). Callers skip empty lists, which
    // would give "()".
    out->add("(");
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out->add(" and ");
        out->add("(").add(items[k]).add(")");
    }
    out->add(")");
}

// The cursor of the last build whose record fetches one row.
std::string g_fetch_one_cursor;

}  // namespace

// Null equals nothing, not even another null. Callers rely on this: a link without a type is not
// "seq" and so counts as a server link.
bool gen_equal_nocase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // True only if both texts ended together, so "asc" does not match "ascending".
    return *a == *b;
}

// Returns the code it was given, so that a caller can report and return at once. Callers that
// ignore the result only report and carry on.
int gen_fail(const char* caller, int code, const std::string& text) {
    sm_tm_command_msgset(caller, code, TM_EMSG, text.c_str());
    return code;
}

// ---- Listing text ---------------------------------------------------------------------------------

SqlText& SqlText::add(const std::string& piece) {
    // A piece is never split; a break goes before it. Callers therefore pass names, separators and
    // conditions as separate pieces.
    if (piece.empty()) return *this;
    const int n = static_cast<int>(piece.size());
    // At column 70 a piece of 5 reaches 75 and moves to a new line. At column 73 a ", " also
    // reaches 75 but stays, being shorter than 4; at column 78 it reaches 80 and is moved too.
    if (wrap_ && column_ + n >= kListSoftMargin && (column_ + n >= kListMargin || n >= 4)) {
        text_ += kListBreak;
        column_ = kListIndent;
    }
    text_ += piece;
    // After a piece that holds a newline, only what follows the last one counts: "ab\ncd" has 5
    // characters with the newline at 2, so the column becomes 5 - 2 - 1 = 2.
    const size_t newline = piece.rfind('\n');
    if (newline == std::string::npos) column_ += n;
    else column_ = static_cast<int>(piece.size() - newline - 1);
    return *this;
}

// ---- Names ---------------------------------------------------------------------------------------

std::string gen_tv_alias(const char* name) {
    // Keeps what follows the last dot: "lib.emp" gives "emp", and a name without a dot is returned
    // whole.
    if (name == nullptr) return "";
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? dot + 1 : name;
}

// The result lies in the buffer from fld_tmp_buffer, so a caller that keeps it must copy it. A
// longer alias is cut to fit.
extern "C" char* dm_gen_get_tv_alias(const char* name) {
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", gen_tv_alias(name).c_str());
    return buffer;
}

// Looks for an aggregate name directly before an opening parenthesis, with blanks allowed between.
// "SUM (pay)" is found; "checksum(pay)" is not, because the whole word is compared, nor is a
// column merely called "count".
bool gen_has_aggregate(const char* expression) {
    static const char* const kAggregates[] = {"avg", "count", "max", "min", "sum"};
    std::string word;
    bool after_blank = false;  // a blank ended the word: a letter starts a new one
    for (const char* p = expression != nullptr ? expression : ""; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Quoted text is jumped over, so 'sum(' in a literal does not count. A quote that is never
        // closed ends the scan with false.
        if (c == '\'' || c == '"') {
            const char* end = std::strchr(p + 1, c);
            word.clear();
            if (end == nullptr) break;
            p = end;
        } else if (std::isalnum(c) != 0 || c == '_') {
            if (after_blank) word.clear();
            after_blank = false;
            // The word stops growing at 9 characters. The longest name searched for has 5, so a
            // cut word can never be taken for one.
            if (word.size() < 9) word += static_cast<char>(std::tolower(c));
        } else if (c == ' ' || c == '\t') {
            after_blank = true;  // the word stays in place
        } else if (c == '(') {
            for (const char* a : kAggregates)
                if (word == a) return true;
            word.clear();
            after_blank = false;
        } else {
            word.clear();
            after_blank = false;
        }
    }
    return false;
}

// ---- List builders -----------------------------------------------------------------------------------

int gen_add_to_select_list(SqlInfoRecord* record, const char* expression, const char* name, int mode) {
    if (record == nullptr) return no_record("gensql: gen_add_to_select_list");
    if (!mode_ok(mode)) return -2;
    // Expression and name share one item, so the columns of the DECLARE and the names of the alias
    // list stay in step however the list is edited.
    return put(record->select_list, SqlSelectItem{expression != nullptr ? expression : "", cut(name, kNameMax)}, mode);
}

int gen_add_to_select_from(SqlInfoRecord* record, const char* table, const char* alias, int mode) {
    if (record == nullptr) return no_record("gensql: gen_add_to_select_from");
    if (!mode_ok(mode)) return -2;
    SqlFromItem item;
    const std::string text = table != nullptr ? table : "";
    // The 11 is the length of ":{outerjoin". A text that starts this way, in any case, is kept as
    // a finished clause and written unchanged; any other text is a table name.
    if (text.size() >= 11 && gen_equal_nocase(text.substr(0, 11).c_str(), ":{outerjoin")) {
        item.has_clause = true;
        item.clause = text;
    } else {
        item.table = text;
    }
    item.alias = cut(alias, kAliasMax);
    return put(record->from_list, std::move(item), mode);
}

int gen_add_to_select_where(SqlInfoRecord* record, const char* text, int mode) {
    // This test cannot be left to add_text: the next line already names a list inside the record.
    // The GROUP BY and HAVING builders do the same.
    if (record == nullptr) return no_record("gensql: gen_add_to_select_where");
    return add_text(record->where_list, record, "gensql: gen_add_to_select_where", text, mode);
}

int gen_add_to_group_by_list(SqlInfoRecord* record, const char* text, int mode) {
    if (record == nullptr) return no_record("gensql: gen_add_to_group_by_list");
    return add_text(record->group_by, record, "gensql: gen_add_to_group_by_list", text, mode);
}

int gen_add_to_having(SqlInfoRecord* record, const char* text, int mode) {
    if (record == nullptr) return no_record("gensql: gen_add_to_having");
    return add_text(record->having, record, "gensql: gen_add_to_having", text, mode);
}

int gen_add_to_select_seq_join(SqlInfoRecord* record, const char* text) {
    if (record == nullptr) return no_record("gensql: gen_add_to_select_seq_join");
    record->seq_join.emplace_back(text != nullptr ? text : "");
    return 0;
}

int gen_add_to_select_srv_join(SqlInfoRecord* record, const char* text) {
    if (record == nullptr) return no_record("gensql: gen_add_to_select_srv_join");
    // An unset text is skipped, because an item without text would be written as "()" in the where
    // clause.
    if (tm_text_is_set(text)) record->srv_join.emplace_back(text);
    return 0;
}

// Keeps at most one entry per name by removing the old one before adding the new. With a asc, b
// asc in the list, appending a desc gives b asc, a desc.
int gen_add_to_order_list(SqlInfoRecord* record, const char* name, int direction, int mode) {
    if (record == nullptr) return no_record(kOrderCaller);
    if (!mode_ok(mode)) return -2;
    if (mode == DM_GEN_REPLACE_ALL) record->order_list.clear();
    const std::string key = cut(name, kNameMax);
    auto& list = record->order_list;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const SqlOrderItem& o) { return o.name == key; }),
               list.end());
    // Placed after the removal, so an unsorted direction takes a name out of the list. An empty
    // name with DM_GEN_REPLACE_ALL leaves the list empty.
    if ((direction != DM_GEN_ASC_SORTED && direction != DM_GEN_DESC_SORTED) || key.empty()) return 0;
    // The list was already cleared for DM_GEN_REPLACE_ALL, so appending gives the same result.
    return put(list, SqlOrderItem{direction, key}, mode == DM_GEN_REPLACE_ALL ? DM_GEN_APPEND : mode);
}

static int add_bind(std::vector<SqlBindItem>& list, SqlInfoRecord* record, const char* name, const char* value,
                    int occurrence, int relativity, int mode) {
    if (!mode_ok(mode)) return -2;
    // Both lists are emptied, whichever one receives the item, because together they form the one
    // "using" clause of the execute statement.
    if (mode == DM_GEN_REPLACE_ALL) {
        record->parent_binds.clear();
        record->child_binds.clear();
    }
    // Comes after the clearing, so DM_GEN_REPLACE_ALL without a name or a value leaves the select
    // with no binds at all.
    if (!tm_text_is_set(name) || !tm_text_is_set(value)) return 0;
    return put(list, SqlBindItem{value, cut(name, kAliasMax), occurrence, relativity},
               mode == DM_GEN_REPLACE_ALL ? DM_GEN_APPEND : mode);
}

int gen_add_to_select_pbind(SqlInfoRecord* record, const char* name, const char* value, int occurrence,
                            int relativity, int mode) {
    if (record == nullptr) return no_record("gensql: gen_add_to_select_pbind");
    return add_bind(record->parent_binds, record, name, value, occurrence, relativity, mode);
}

int gen_add_to_select_cbind(SqlInfoRecord* record, const char* name, const char* value, int occurrence,
                            int relativity, int mode) {
    if (record == nullptr) return no_record("gensql: gen_add_to_select_cbind");
    return add_bind(record->child_binds, record, name, value, occurrence, relativity, mode);
}

// ---- The walk ------------------------------------------------------------------------------------

int dm_gen_d_select(const char* tv_name, FieldRecord* link, SqlInfoRecord* record, bool first, bool validation) {
    ScreenTableView* object = tm_tv_object(tv_name, nullptr);
    // A name without a table view object adds nothing and is not an error.
    if (object == nullptr) return 0;
    const char* table = tm_prop_get_tv(object, DM_TBLNAME, 0);
    if (!tm_text_is_set(table))
        return gen_fail(kDSelectCaller, DM_TM_ERR_TBLNAME, std::string("Table name not specified for tableview ") + tv_name);

    // True when this view is joined into a select that another view started. The first view has
    // nothing before it to join with, and a sequential link does not join.
    bool joined = false;
    const char* parent_name = nullptr;
    if (link != nullptr) {
        parent_name = tm_prop_get_link(link, DM_PTABLE, 0);
        const char* child = tm_prop_get_link(link, DM_CHTABLE, 0);
        if (!tm_text_is_set(parent_name))
            return gen_fail(kSelectCaller, DM_TM_ERR_NO_PARENT, link_text("No parent tableview", link));
        if (!tm_text_is_set(child))
            return gen_fail(kSelectCaller, DM_TM_ERR_NO_CHILD, link_text("No child tableview", link));
        joined = !first && !gen_equal_nocase(tm_prop_get_link(link, DM_LTYPE, 0), "seq");
        // The relations belong to the link's child, so that child must be the view being added.
        // dm_gen_select makes the same check for its first view.
        if (joined && std::strcmp(child, tv_name) != 0)
            return gen_fail(kSelectCaller, DM_TM_ERR_NO_CHILD,
                        link_text("No child tableview", link) + " matches table view " + tv_name);
    }
    // Uses parent_name and link, so it may be called only where a link is given; both uses below
    // are under that condition.
    auto parent_missing = [&] {
        return gen_fail(kDSelectCaller, DM_TM_ERR_NO_PARENT,
                    std::string("No parent tableview ") + parent_name + " exists as specified in link " +
                        tm_link_name(link));
    };

    const std::string alias = gen_tv_alias(tv_name);
    const char* join_type = link != nullptr ? tm_prop_get_link(link, kJoinType, 0) : nullptr;
    // An unset type counts as inner: the table becomes a plain FROM item, while other types need a
    // clause that also names the parent's table.
    if (joined && tm_text_is_set(join_type) && !gen_equal_nocase(join_type, "inner")) {
        ScreenTableView* parent = tm_tv_object(parent_name, nullptr);
        if (parent == nullptr) return parent_missing();
        const char* parent_table = tm_prop_get_tv(parent, DM_TBLNAME, 0);
        if (!tm_text_is_set(parent_table))
            return gen_fail(kDSelectCaller, DM_TM_ERR_TBLNAME,
                        std::string("Table name not specified for tableview ") + parent_name);
        const int r = gen_add_to_select_from_outer_join(record, table, tv_name, DM_GEN_APPEND, parent_table,
                                                        parent_name, join_type, link);
        if (r != 0) return r;
    } else {
        // View "lib.emp" on table "employee" is written as "employee emp", which matches the
        // "emp." before its columns.
        gen_add_to_select_from(record, table, alias.c_str(), DM_GEN_APPEND);
    }
    // The flag is only ever set here, so one view that asks for it makes the whole select
    // distinct.
    if (gen_equal_nocase(tm_prop_get_tv(object, kDistinct, 0), "y")) record->is_distinct = 1;

    // A validation select takes no columns, widget conditions or sort entries from the view at
    // this point.
    if (!validation) {
        if (const int r = add_widgets(object, tv_name, record)) return r;
        add_sort_entries(object, record, table);
    }
    if (link != nullptr) {
        // Tested again because the outer-join branch looks up the parent only for its own case; a
        // first view or an inner join gets here unchecked.
        if (tm_tv_object(parent_name, nullptr) == nullptr) return parent_missing();
        if (const int r = gen_link_relations(tv_name, link, record, first, joined, validation)) return r;
    }
    // dm_gen_build_select refuses an empty select list, so a constant stands in as the single
    // column. The test follows gen_link_relations so that anything selected by then is kept.
    if (validation && record->select_list.empty()) {
        gen_add_to_select_list(record, "1", "@dmtmp", DM_GEN_APPEND);
        record->fetch_one = 0;
    }
    return 0;
}

int dm_gen_select(const char* tv_name, FieldRecord* link, std::shared_ptr<SqlInfoRecord>* out, int parent_occ,
                  int current_occ) {
    // Cleared first, so an empty name or a link that fails the checks below leaves the caller
    // without a record.
    out->reset();
    if (!tm_text_is_set(tv_name)) return 0;
    if (link != nullptr) {
        const char* child = tm_prop_get_link(link, DM_CHTABLE, 0);
        if (!tm_text_is_set(child))
            return gen_fail(kSelectCaller, DM_TM_ERR_NO_CHILD, link_text("No child tableview", link));
        if (std::strcmp(child, tv_name) != 0)
            return gen_fail(kSelectCaller, DM_TM_ERR_NO_CHILD,
                        link_text("No child tableview", link) + " matches table view " + tv_name);
    }
    auto record = std::make_shared<SqlInfoRecord>();
    record->current_occ = current_occ;
    record->parent_occ = parent_occ;
    // One row is enough for a lookup, but only a link that is not sequential asks for it. The flag
    // later adds the "occur" statement and tells dm_free_sql_info to reset the cursor.
    record->fetch_one =
        tm_validation_lookup_running() && link != nullptr && !gen_equal_nocase(tm_prop_get_link(link, DM_LTYPE, 0), "seq")
            ? 1
            : 0;
    *out = record;

    std::vector<TmWalkEntry> walk;
    TmTableView* view = tm_current_tv();
    // The walk over linked views is started only for the current view; any other name gives a
    // select of that single view.
    if (view != nullptr && view->name == tv_name) {
        if (const int r = do_traverse_init(&walk, TM_WALK_MEMBERS)) return r;
    } else {
        walk.push_back({tv_name, link, 0});
    }
    bool first = true;
    for (const TmWalkEntry& entry : walk) {
        // The first view uses the link the caller passed and checked; each later one uses the link
        // of its own walk entry.
        const int r = dm_gen_d_select(entry.name.c_str(), first ? link : entry.link, record.get(), first, false);
        if (r != 0) return r;
        first = false;
    }
    // Groupings stay only if an aggregate stands beside a plain column or there is a HAVING item.
    // Selecting emp.dept and sum(pay) keeps "emp.dept"; selecting emp.dept alone drops it. This
    // has to wait for the last view, since any view may set either flag.
    if (!((record->has_aggregate != 0 && record->auto_group_by != 0) || !record->having.empty()))
        record->group_by.clear();
    return 0;
}

// ---- Statement texts ---------------------------------------------------------------------------------

int dm_gen_build_select(SqlInfoRecord* record, std::vector<std::string>* out, int parent_occ, int current_occ,
                        const char* cursor, const char* first_tv) {
    // These two returns report nothing and leave the array untouched; the caller has to turn the
    // code into a message.
    if (record == nullptr || cursor == nullptr) return DM_BAD_ARGS;
    if (out == nullptr) return DM_TM_INTERNAL;
    out->clear();
    // An empty list can come from widgets that select nothing or from edits. first_tv serves only
    // to name the view in this message.
    if (record->select_list.empty())
        return gen_fail(kBuildCaller, DM_TM_ERR_COL_NOT_FOUND,
                    std::string("No select columns specified, first table view ") + (first_tv != nullptr ? first_tv : ""));
    const bool listing = dm_tm_listing_sql() != 0;
    constexpr const char* kPrefix = "dbms ";

    SqlText declare(listing, 8);
    declare.add("declare ").add(cursor).add(" cursor for select ");
    if (record->is_distinct != 0) declare.add("distinct ");
    for (size_t k = 0; k < record->select_list.size(); ++k) {
        if (k > 0) declare.add(", ");
        declare.add(record->select_list[k].expression);
    }
    declare.add(" from ");
    bool any = false;
    for (const SqlFromItem& item : record->from_list) {
        // A clause without text takes no comma either, which is why the separator depends on a
        // flag and not on the index.
        if (item.has_clause && item.clause.empty()) continue;
        if (any) declare.add(", ");
        any = true;
        if (item.has_clause) {
            declare.add(item.clause);
        } else {
            declare.add(item.table);
            // The alias is left out when it repeats the table: "emp" and not "emp emp".
            if (!item.alias.empty() && item.alias != item.table) declare.add(" ").add(item.alias);
        }
    }
    // Each nonempty list becomes its own parenthesised group: one server join a and two conditions
    // b and c give where ((a)) and ((b) and (c)).
    const std::vector<std::string>* groups[] = {&record->seq_join, &record->srv_join, &record->where_list};
    bool where = false;
    for (const std::vector<std::string>* group : groups) {
        if (group->empty()) continue;
        declare.add(where ? " and " : " where ");
        where = true;
        add_group(&declare, *group);
    }
    if (!record->group_by.empty()) {
        declare.add(" group by ");
        for (size_t k = 0; k < record->group_by.size(); ++k) {
            if (k > 0) declare.add(", ");
            declare.add(record->group_by[k]);
        }
    }
    if (!record->having.empty()) {
        declare.add(" having ");
        add_group(&declare, record->having);
    }
    bool ordered = false;
    for (const SqlOrderItem& order : record->order_list) {
        // The position is looked up now and not when the entry is made, because edits may have
        // moved or removed selected items in the meantime.
        auto at = std::find_if(record->select_list.begin(), record->select_list.end(),
                               [&](const SqlSelectItem& s) { return s.name == order.name; });
        // A sort entry whose name is not selected has no position to write, so it is dropped
        // without a message.
        if (at == record->select_list.end()) continue;
        declare.add(ordered ? ", " : " order by ");
        ordered = true;
        // SQL counts columns from 1: the item at index 2 is written as "3 asc" or "3 desc".
        declare.add(std::to_string(at - record->select_list.begin() + 1))
            .add(order.direction == DM_GEN_DESC_SORTED ? " desc" : " asc");
    }
    // Goes last, after the ordering, and is written as given.
    if (record->has_suffix) declare.add(" ").add(record->suffix);
    out->push_back(kPrefix + declare.text());

    SqlText alias(listing, 0);
    alias.add("with cursor ").add(cursor).add(" alias ");
    // Uses the same list and order as the DECLARE, so the nth name belongs to the nth column.
    for (size_t k = 0; k < record->select_list.size(); ++k) {
        if (k > 0) alias.add(", ");
        alias.add(record->select_list[k].name);
    }
    out->push_back(kPrefix + alias.text());

    if (record->fetch_one != 0) {
        // With cursor c and parent occurrence 3 this gives "with cursor c occur 3 max 1": the row
        // goes to the parent's occurrence. It has to stand before the execute statement to apply
        // to its fetch.
        out->push_back(std::string(kPrefix) + "with cursor " + cursor + " occur " + std::to_string(parent_occ) +
                       " max 1");
        // Saved for reset_fetch_one, which runs when the record is already gone. A build without
        // fetch_one leaves the older name in place.
        g_fetch_one_cursor = cut(cursor, 32);
    }

    SqlText execute(listing, 0);
    execute.add("with cursor ").add(cursor).add(" execute");
    if (!record->parent_binds.empty() || !record->child_binds.empty()) execute.add(" using ");
    bool comma = false;
    // Parent binds come first and are evaluated at the parent occurrence, child binds at the
    // current one. The comma flag spans both lists, so a separator also falls between them.
    for (int list = 0; list < 2; ++list) {
        const bool parent = list == 0;
        for (const SqlBindItem& bind : parent ? record->parent_binds : record->child_binds) {
            if (comma) execute.add(", ");
            comma = true;
            execute.add(bind.name).add(" = ");
            // Returning here leaves the statements pushed so far in the array without their
            // execute, so on failure the caller must discard them.
            if (const int r = gen_bind_value(&execute, bind, parent ? parent_occ : current_occ, parent)) return r;
        }
    }
    out->push_back(kPrefix + execute.text());
    return 0;
}

// The cursor saved by the last build of a one-row select.
const std::string& tm_gen_fetch_one_cursor() { return g_fetch_one_cursor; }

// Gives up only the view's share of the record; another holder of the shared pointer keeps it
// alive. A null view is accepted.
void tm_sql_info_free(TmTableView* view) {
    if (view != nullptr) view->sql_info.reset();
}

// There is one validation record for the whole program, null until a caller sets it. It is
// returned by reference so that callers can replace or reset it.
std::shared_ptr<SqlInfoRecord>& tm_gen_validation_record() {
    static std::shared_ptr<SqlInfoRecord> record;
    return record;
}
