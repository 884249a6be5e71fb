// The SQL generator's records and the functions its modules share.
//
// An SqlInfoRecord holds the clause lists of one SELECT: select list, FROM
// list, join and WHERE conditions, GROUP BY, HAVING, ORDER BY, the bind lists
// and a suffix. Each table view holds at most one (TmTableView::sql_info);
// the generator holds one more, the validation record. The walk of
// dm_gen_select fills a record from the TM properties of the current
// screen's table views, links and widgets; dm_gen_build_select turns it into
// statement texts. INSERT, UPDATE and DELETE statements are made directly
// from a table view's column lists (tmcols.cpp).
//
// The modules:
//   tmsqlinfo.cpp   the record, its list builders, the SELECT walk and texts,
//                   the SQL-listing line wrapping
//   tmsqlwhere.cpp  widget conditions, link relations, outer-join clauses,
//                   bind value texts, the relation-side reader
//   tmsqldml.cpp    INSERT, UPDATE and DELETE texts and bind names
//   tmsqlexec.cpp   dm_exec_sql, dm_gen_sql_info, dm_free_sql_info and the
//                   editing functions
//
// Internal results are 0 or a message number (SM_MALLOC, DM_BAD_ARGS,
// DM_TM_INTERNAL, ...) or a negative TM code after a reported message; the
// exported entry points map them with sm_tm_sqlgen_check. One thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbi/smcodes.h"
#include "dm_gen.h"
#include "foundation/errmsg.h"
#include "tm/tm.h"

// A number was expected in a bind value.
constexpr int SM_NUMBER = 32867;

// Callers named in the generator's reports.
inline constexpr const char* kGenSelectCaller = "gensql: dm_gen_select";
inline constexpr const char* kGenDSelectCaller = "gensql: dm_gen_d_select";

// True when both texts are set and equal but for case.
bool gen_equal_nocase(const char* a, const char* b);
// Reports a text in class 400 as the command's failure with a TM code;
// returns the code.
int gen_fail(const char* caller, int code, const std::string& text);

// ---- The record ---------------------------------------------------------------------------

struct SqlSelectItem {
    std::string expression;
    std::string name;  // the widget that receives the value (at most 62 characters)
};
struct SqlFromItem {
    std::string table;
    std::string alias;         // at most 64 characters
    bool has_clause = false;   // an outer-join clause replaces the table
    std::string clause;        // empty with has_clause: prints nothing
    int left_or_full = 0;      // the child item of a left or full outer join
};
struct SqlOrderItem {
    int direction = DM_GEN_ASC_SORTED;
    std::string name;  // at most 62 characters
};
struct SqlBindItem {
    std::string value;
    std::string name;  // without the leading "::", at most 64 characters
    int occurrence = 0;
    int relativity = DM_GEN_ABSOLUTE_OCCUR;
};

struct SqlInfoRecord {
    int is_distinct = 0;
    std::vector<SqlSelectItem> select_list;
    std::vector<SqlFromItem> from_list;
    std::vector<std::string> seq_join;
    std::vector<std::string> srv_join;
    std::vector<std::string> where_list;
    std::vector<SqlOrderItem> order_list;
    std::vector<SqlBindItem> parent_binds;
    std::vector<SqlBindItem> child_binds;
    int current_occ = 0;
    int parent_occ = 0;
    int fetch_one = 0;
    int has_aggregate = 0;
    int auto_group_by = 0;
    std::vector<std::string> group_by;
    std::vector<std::string> having;
    bool has_suffix = false;
    std::string suffix;
};

// ---- List builders (tmsqlinfo.cpp) ----------------------------------------------------------
// Each returns 0, -2 for a mode other than 1 to 3, or DM_TM_INTERNAL after
// reporting it when the record is null. Mode REPLACE_ALL empties the list
// and appends, APPEND appends, PREPEND puts the item first.

int gen_add_to_select_list(SqlInfoRecord* record, const char* expression, const char* name, int mode);
// A text that begins with ":{outerjoin" (any case) is stored as a clause.
int gen_add_to_select_from(SqlInfoRecord* record, const char* table, const char* alias, int mode);
// An empty or null text adds nothing (REPLACE_ALL still empties the list).
int gen_add_to_select_where(SqlInfoRecord* record, const char* text, int mode);
int gen_add_to_group_by_list(SqlInfoRecord* record, const char* text, int mode);
int gen_add_to_having(SqlInfoRecord* record, const char* text, int mode);
// Always append (the server-join builder ignores an empty text).
int gen_add_to_select_seq_join(SqlInfoRecord* record, const char* text);
int gen_add_to_select_srv_join(SqlInfoRecord* record, const char* text);
// Takes out an item of the name, then puts it back for direction 1 or 2.
int gen_add_to_order_list(SqlInfoRecord* record, const char* name, int direction, int mode);
// Items are made only when name and value are non-empty; REPLACE_ALL
// empties both bind lists.
int gen_add_to_select_pbind(SqlInfoRecord* record, const char* name, const char* value, int occurrence,
                            int relativity, int mode);
int gen_add_to_select_cbind(SqlInfoRecord* record, const char* name, const char* value, int occurrence,
                            int relativity, int mode);

// ---- The SELECT walk and texts (tmsqlinfo.cpp) ------------------------------------------------

// Builds a record for a table view (with its link, or null) into *out: 0 or
// a message number / TM code. *out holds what was built, also on failure.
int dm_gen_select(const char* tv_name, FieldRecord* link, std::shared_ptr<SqlInfoRecord>* out, int parent_occ,
                  int current_occ);
// Adds one table view to a record: its FROM item, columns, conditions,
// ORDER entries and link relations. With validation only the FROM item,
// DISTINCT and the link's relations ("lookup" relations give select items)
// and, when nothing is selected, "1" into "@dmtmp".
int dm_gen_d_select(const char* tv_name, FieldRecord* link, SqlInfoRecord* record, bool first, bool validation);
// The statement texts of a record, each beginning "dbms ". 0 or a message
// number / TM code.
int dm_gen_build_select(SqlInfoRecord* record, std::vector<std::string>* out, int parent_occ, int current_occ,
                        const char* cursor, const char* first_tv);
// 1 when a select expression calls an aggregate function.
bool gen_has_aggregate(const char* expression);
// The alias of a table-view name.
std::string gen_tv_alias(const char* name);
// The cursor name saved by the last build of a record with fetch_one.
const std::string& tm_gen_fetch_one_cursor();
// Frees a table view's record.
void tm_sql_info_free(TmTableView* view);
// The generator's validation record (null when none).
std::shared_ptr<SqlInfoRecord>& tm_gen_validation_record();

// Statement text under construction: pieces are appended; in SQL-listing
// mode a line is broken before a piece that would pass the right margin.
class SqlText {
public:
    // Wraps as the listing does when `wrap`; the column starts at `column`.
    SqlText(bool wrap, int column) : wrap_(wrap), column_(column) {}
    SqlText& add(const std::string& piece);
    SqlText& add(const char* piece) { return add(std::string(piece != nullptr ? piece : "")); }
    const std::string& text() const { return text_; }

private:
    bool wrap_;
    int column_;
    std::string text_;
};

// ---- Conditions, relations and binds (tmsqlwhere.cpp) -----------------------------------------

// The condition of one widget (query by form). 0, SM_MALLOC or DM_BAD_ARGS
// (reported).
int gen_widget_condition(const char* tv_name, SqlInfoRecord* record, const char* column, const char* widget,
                         int field_number, const char* op);
// One side of a relation, read from *cursor (advanced past it). Fills the
// condition text and, for a literal or field reference, a bind item.
struct RelationSide {
    std::string text;        // the side in the condition
    bool has_bind = false;   // a parent bind value was made
    SqlBindItem bind;
    std::string reason;      // with DM_BAD_ARGS: why
    std::string fault_at;    // with DM_BAD_ARGS: the text at the fault
};
int dm_parse_relation(const char** cursor, int bind_number, const char* tv_name, RelationSide* side, bool server,
                      bool child_side, const char* link_name);
// The relations of a link turned into conditions and parent binds.
int gen_link_relations(const char* tv_name, FieldRecord* link, SqlInfoRecord* record, bool first, bool joined,
                       bool validation);
// The outer-join FROM item of a joined child table view.
int gen_add_to_select_from_outer_join(SqlInfoRecord* record, const char* child_table, const char* child_tv,
                                      int mode, const char* parent_table, const char* parent_tv,
                                      const char* join_type, FieldRecord* link);
// The value text of one bind item for the " using " list, appended to
// *out. 0, SM_MALLOC, SM_QUOTE, SM_FNUM or SM_NUMBER.
int gen_bind_value(SqlText* out, const SqlBindItem& bind, int base_occ, bool parent);
// The words of one relation item read without effects: the parent side, the
// child side and the kind word. A side that begins with a quote runs to its
// closing quote (to the end of the text when there is none); any other runs
// to the next white space. A quote or a digit makes a literal, ":" a field
// reference, anything else a column name.
struct RelationWords {
    enum Kind { kLiteral, kField, kColumn };
    std::string parent;
    Kind parent_kind = kColumn;
    std::string child;
    Kind child_kind = kColumn;
    std::string kind;
};
RelationWords gen_relation_words(const char* text);
// Item `index` (from 1) of a link's relation, one part: 0 the parent side,
// 1 the kind word, 2 the child side. False when the relation has no such
// part.
bool gen_relation_part(FieldRecord* link, int index, int part, std::string* text);

// ---- INSERT, UPDATE and DELETE (tmsqldml.cpp) ----------------------------------------------------

// Declares the INSERT (3), UPDATE (4) or DELETE (2) statement of a view.
int dm_gen_declare(TmTableView* view, int kind, const char* cursor);
// Executes the statement of a view for one row (requests 5 to 8).
int dm_gen_execute(TmTableView* view, int occurrence, int request, const char* cursor);
// 0 declare once, 1 per row with selective columns, 2 per row by the global
// switch.
int dm_gen_regenerate(TmTableView* view, int request);
// The application's regenerate setting for inserts (0) or updates (1)
// (tmvocab.cpp).
int tm_app_regenerate(int update);
// Resets the generator's switches (the state before start-up; for tests).
void tm_sql_reset();

// ---- Built by the validation module ------------------------------------------------------------

// The validation record (DM_GEN_VALIDATE) and the duplicate-key record
// (DM_GEN_CHECK_PKEY) of the current table view; results as dm_gen_select.
int dm_gen_validate_info();
int dm_gen_check_pkey();
