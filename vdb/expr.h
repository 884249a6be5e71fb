// Expression evaluation, aggregates and grouping of the built-in engine.
//
// Search conditions (WHERE, HAVING, the conditions of UPDATE and DELETE) are
// evaluated in three-valued logic: 1 true, 0 false, -2 unknown. -2 is also
// what a condition gives when it fails; vdb_error then holds the reason.
// Value expressions (select items, SET values, operands) give engine values
// (convert.h), with SQL's type promotion: integers combine to integers, any
// real or text operand makes a double, and text meets text as text only in
// comparisons.
//
// With the prefilter flag a condition treats every test that needs a
// subquery (EXISTS, ANY/ALL/IN with a subquery, a comparison with a scalar
// subquery) as unknown without running it. Query execution uses that to drop
// rows early while the tables of a query are still being positioned: a column
// whose table has no current row reads as "no value" (type 108), which makes
// every comparison on it unknown, so only the conditions a row can already
// fail on are decided.
//
// Aggregates are kept per query block: reset at the start of each group,
// accumulated once per qualifying row, finished at the group's end; a
// DISTINCT aggregate keeps the set of values its group has taken, so each
// counts once whatever order the rows come in (over a join they repeat
// without being adjacent). GROUP BY
// relies on the query's scans delivering rows sorted by the grouping columns:
// a group is a run of consecutive rows whose grouping columns agree, and the
// grouping functions below walk the nested tables of a query group by group
// with saved scan positions.
#pragma once

#include <vector>

#include "vdb/convert.h"
#include "vdb/stmt.h"

// Truth values of conditions.
enum : int { VDB_FALSE = 0, VDB_TRUE = 1, VDB_UNKNOWN = -2 };

// Subcodes of internal error 41 raised here.
enum : int {
    VDB_SUB_COND_NOT_OPERATOR = 1,  // a condition node that is no predicate
    VDB_SUB_COND_UNKNOWN_OP = 2,    // an operator that is no predicate
    VDB_SUB_COND_ARITY = 3,         // operand count differs from the operator's
    VDB_SUB_COND_ARITY_RANGE = 4,   // operand count outside 1 to 3
    VDB_SUB_VALUE_BAD_NODE = 5,     // a value node of an unknown kind
    VDB_SUB_VALUE_UNKNOWN_OP = 6,   // an operator that gives no value
    VDB_SUB_VALUE_ARITY = 7,
    VDB_SUB_VALUE_ARITY_RANGE = 8,
};

// The group signal of fetch within group: the next row belongs to another
// group. Never leaves query execution.
constexpr int VDB_END_OF_GROUP = VDB_E_INTERNAL_37;

// ---- Values -------------------------------------------------------------------

// Evaluates a condition; a null node is true. Returns 1, 0 or -2 (also on
// failure, with vdb_error set).
int vdb_eval_condition(VdbExpr* node, int prefilter);

// Evaluates a value into *out. With describe set only the type and the
// length are worked out (no table is read). With a name buffer (33 bytes) a
// column reference also gives its column's name. Returns vdb_error. The value
// may point into a column buffer or an aggregate of the statement; it stays
// valid until the next row is fetched.
int vdb_eval_value(VdbExpr* node, VdbValue* out, int describe, char* name);

// The type two operands are compared in, and the type arithmetic on them
// gives; -1 when they have none. Folding starts with a = -1.
int vdb_common_type(int a, int b);
int vdb_arith_type(int a, int b);
// Bytes of a value of a type: 4 for 101 to 103, 8 for 104, 36 for 105, else 0.
int vdb_type_size(int type);

// Compares two values of one type: -1, 0 or 1; code 16 and -2 when the types
// differ. A missing text counts as empty.
int vdb_value_compare(const VdbValue* a, const VdbValue* b);

// A hash of a non-null value converted to type (the type a comparison
// converts both its operands to), shared by every value that compares equal
// to it in that type: 1 with *hash set, 0 for a null value or one that does
// not convert. Leaves vdb_error as it was.
int vdb_value_hash_as(const VdbValue* value, int type, uint32_t* hash);

void vdb_value_set_null(VdbValue* value);
void vdb_value_set_novalue(VdbValue* value);
// Copies source into target, giving the target its own copy (in the current
// pool) of a text or date-time record; what the target owned before is freed
// first. Returns vdb_error (1 when memory runs out; the target is then null).
int vdb_value_copy(VdbValue* target, const VdbValue* source);
// Frees the text or date-time record a value owns (one made by
// vdb_value_copy) and makes it null.
void vdb_value_release(VdbValue* value);

// LIKE: matches text against pattern, % any run, _ any one character; the
// escape character (0 for none) makes the next pattern character literal.
// Case-sensitive. Takes time proportional to the product of the lengths at
// most, whatever the pattern.
bool vdb_like_match(const char* text, const char* pattern, int escape);
// The same for the n bytes at text (a stored field, which need not end in a
// zero byte).
bool vdb_like_match_n(const char* text, size_t n, const char* pattern, int escape);

// 1 when two column bindings hold the same value: the same indicator, length
// and presence of a buffer, and equal texts (type 106), real or double zeros
// of either sign, or equal bytes over length + 1. Both bindings must have
// buffers of length + 1 bytes.
int vdb_binding_equal(const VdbColumn* a, const VdbColumn* b);

// Whether a binding holds a real or double zero, of either sign.
bool vdb_binding_is_zero(const VdbColumn* c);

// Makes a real or double zero the binding holds positive: -0.0 and 0.0 are
// one value, shown as 0.0.
void vdb_binding_positive_zero(VdbColumn* c);

// ---- Aggregates -----------------------------------------------------------------

// Frees the sets of values of the block's DISTINCT aggregates, in memory and
// on file (a query closed in the middle of a group).
void vdb_agg_forget_all(VdbQueryBlock* block);

// Starts a group: every aggregate of the block empty, COUNT and COUNT(*) at 0.
// Returns vdb_error (1 when a DISTINCT holder cannot be made).
int vdb_agg_reset_all(VdbQueryBlock* block);
// Takes the current row into every aggregate of the block. Returns vdb_error.
int vdb_agg_accumulate_all(VdbQueryBlock* block);
// Ends a group: AVG divides, COUNT(*) takes its count, an aggregate that took
// no value becomes null. Returns vdb_error.
int vdb_agg_finish_all(VdbQueryBlock* block);

// ---- Grouping ---------------------------------------------------------------------

// Fetches the next row of a FROM entry within its current group: 0 with the
// row, VDB_END_OF_GROUP when the group is complete, 6 at the end of the scan,
// or another code.
int vdb_group_fetch(VdbFromEntry* entry);
// 1 when the entry's current row belongs to its current group (the first row
// of a group opens it and saves its values), 0 when not, -1 when the values
// could not be saved (vdb_error 1).
int vdb_group_same(VdbFromEntry* entry);
// Saves the values of the entry's grouping columns as the current group's.
int vdb_group_save(VdbFromEntry* entry);
// Forgets the saved group values of the entry.
void vdb_group_forget(VdbFromEntry* entry);
// 1 when any entry from first on has a grouping column.
int vdb_has_grouping(const VdbFromEntry* first);
// 1 when the entry itself has a grouping column (else its rows are one group).
int vdb_entry_groups(const VdbFromEntry* entry);
// Moves the query on to its next group, innermost table first: 0 with the
// query's join position at the table whose group moved, 6 when there is no
// further group, or another code.
int vdb_next_group(VdbQuerySpec* query);

// Marks the columns of a FROM entry as having no value (1) or as positioned (0).
void vdb_entry_mark(VdbFromEntry* entry, int novalue);

// Drops the rows a subquery kept from its first run (see the subquery
// evaluation), so that the next execution runs it again.
void vdb_subquery_forget(VdbQuerySpec* query);
// Runs a subquery that refers to no outer column to its end now, keeping its
// rows for the execution as its first run would: true when it ended without
// an error or warning, else false with what it kept forgotten. Leaves
// vdb_error and vdb_warning as they were.
bool vdb_subquery_run_now(VdbQuerySpec* query);
// The column entries of a subquery (and the blocks inside it) that read a
// column outside it; false when one of them is not resolved.
bool vdb_subquery_outer_columns(VdbQuerySpec* q, std::vector<VdbColumnSpec*>* out);

// Gives the unsorted scan of FROM entry f a test of its stored rows that
// passes over those the condition where certainly refuses without an error:
// a row on which one of the tests the condition begins with (its first
// conjuncts, up to the first of another kind: comparisons, BETWEEN and LIKE
// of the entry's number and text columns with constants, bind values or a
// subquery run once, a column IN a list of constants, and OR, AND and NOT of
// those; a comparison of two number or two text columns of other entries is
// passed over) is false, or, when the condition is nothing but such tests,
// unknown. A row the test lets through is still for the condition to judge,
// unless the condition is nothing but such tests (vdb_scan_row_taken tells).
// Nothing when the condition begins otherwise (or memory runs out). With
// outer, a comparison may take the other side from a column of an enclosing
// query, read as each row is tested: only for a scan whose rows are read for
// the enclosing row they are tested for (not for a copy kept for later rows);
// no conjunct is passed over then.
struct VdbScan;
void vdb_scan_test_stored_rows(VdbScan* scan, const VdbExpr* where, VdbFromEntry* f, bool outer = false);
