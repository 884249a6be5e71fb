// Statement records and statement trees of the built-in engine.
//
// A compiled statement is a statement record with a tree below it. The parser
// builds the tree through the constructors declared here; binding completes
// it against the catalog, and execution and expression evaluation walk it.
// Every node lives in the statement's memory pool and is zero-filled when
// made; the whole tree goes when the pool is emptied.
//
// Shapes, by statement kind:
//   CREATE DATABASE, DROP DATABASE   the name (a text in the pool)
//   CREATE TABLE   name, the columns of its definitions, constraint list
//   DROP TABLE     name
//   DELETE         table, condition or null, the top query block
//   INSERT         table, named columns (sort position = place), value list or
//                  query block, the top query block
//   SELECT         query expression (query terms joined by UNION), sort list
//   UPDATE         table, SET columns and one expression each, condition, top block
//
// Query blocks: one for the whole statement (the top block) and one per
// SELECT, each inside the block that contains it. A block collects the column
// entries, aggregates and FROM entries of its SELECT; a column entry stands for
// one distinct (qualifier, column name) of the block and is resolved once for
// all references to it. Every name is cut to 32 characters.
//
// Node kinds and operator codes are shared with the expression evaluator's
// operator table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vdb/convert.h"
#include "vdb/front_pool.h"
#include "vdb/vdb_types.h"

struct VdbDatabase;
struct VdbScan;
struct VdbSavedPosition;
struct VdbJoinIndex;
struct VdbSubqueryMemo;
struct VdbDistinctRows;

// Node kinds, operator codes, aggregate functions and quantifiers.
enum : int {
    VDB_OP_ADD = 374,
    VDB_NODE_AGGREGATE = 375,
    VDB_QUANT_ALL = 378,
    VDB_OP_AND = 379,
    VDB_NODE_QUANTIFIED = 380,
    VDB_FN_AVG = 384,
    VDB_OP_BETWEEN = 385,
    VDB_NODE_BIND = 386,
    VDB_NODE_COLUMN = 388,
    VDB_FN_COUNT = 391,
    VDB_FN_COUNT_STAR = 392,
    VDB_STMT_CREATE_DATABASE = 393,
    VDB_STMT_CREATE_TABLE = 394,
    VDB_STMT_DELETE = 398,
    VDB_QUANT_DISTINCT = 400,
    VDB_OP_DIV = 401,
    VDB_STMT_DROP_DATABASE = 402,
    VDB_STMT_DROP_TABLE = 403,
    VDB_OP_EQ = 405,
    VDB_OP_EXISTS = 406,
    VDB_OP_GE = 407,
    VDB_OP_GT = 408,
    VDB_NODE_IN_LIST = 409,
    VDB_STMT_INSERT = 410,
    VDB_OP_IS_NULL = 412,
    VDB_OP_LE = 413,
    VDB_OP_LIKE = 414,
    VDB_NODE_CONSTANT = 416,
    VDB_OP_LT = 417,
    VDB_FN_MAX = 418,
    VDB_FN_MIN = 419,
    VDB_OP_MUL = 420,
    VDB_OP_NE = 421,
    VDB_OP_NOT = 423,
    VDB_OP_OR = 424,
    VDB_NODE_OPERATOR = 427,
    VDB_QUERY_TERM = 429,
    VDB_STMT_SELECT = 430,
    VDB_OP_SUB = 431,
    VDB_NODE_SUBQUERY = 432,
    VDB_FN_SUM = 433,
    VDB_QUERY_UNION = 437,
    VDB_OP_NEG = 438,
    VDB_OP_PLUS = 439,
    VDB_STMT_UPDATE = 442,
};

// A list {count, first, last} of records linked through their next field.
template <class T>
struct VdbList {
    int count;
    T* first;
    T* last;
};

struct VdbExpr;
struct VdbQueryBlock;
struct VdbQuerySpec;
struct VdbMadeRows;
struct VdbStatementNode;

using VdbExprList = VdbList<VdbExpr>;

// A bind parameter, in the statement's bind list in order of appearance.
struct VdbBindParam {
    VdbBindParam* next;
    char name[VDB_NAME_SIZE];  // without the colon
    VdbValue value;            // set for each execution
};

// One entry per distinct table name the statement uses.
struct VdbTableEntry {
    VdbTableEntry* next;
    char name[VDB_NAME_SIZE];
    int ncols;
    VdbColumn* columns;  // from the catalog at binding, or from CREATE TABLE
};

// The use a query makes of one column of one of its tables.
struct VdbColumnUsage {
    VdbColumnUsage* next;
    VdbColumn* column;  // the table column's binding, which receives each row
    VdbColumn saved;    // the value of the current group
    int grouping;       // the column is in GROUP BY
    int novalue;        // the column's table is not positioned
    int referenced;     // a column reference of the statement names the column
};

// One table reference of a block (the table entry of a query).
struct VdbFromEntry {
    VdbFromEntry* next;      // inner neighbour
    VdbFromEntry* previous;  // outer neighbour
    char corrname[VDB_NAME_SIZE];  // the table name when none was given
    VdbTableEntry* table;
    VdbList<VdbColumnUsage> usage;
    int ncols;
    VdbColumn* columns;  // the table's columns with value buffers
    VdbScan* scan;
    int next_sortpos;
    VdbSavedPosition* group_start;
    VdbSavedPosition* pending;
    int unchanged;
    int at_end;
    VdbJoinIndex* join;  // the rows of the copy by an equality with an outer entry
    int fresh;           // the scan was just opened on the table itself
    // Rows of the scan read ahead (kept by an index of the entry made while
    // it was inner), given before the scan's next rows; null when none.
    VdbJoinIndex* ahead;
};

// One distinct (qualifier, column name) referenced in a block.
struct VdbColumnSpec {
    VdbColumnSpec* next;
    char name[VDB_NAME_SIZE];
    char qualifier[VDB_NAME_SIZE];  // empty when none
    VdbColumnUsage* usage;          // set by binding
    int same_block;                 // found in this block's FROM list
    int grouping;                   // named in GROUP BY
};

// Bytes copied for values that live as long as their owner (the texts and
// date-time records of a value set's or a subquery's kept values): chunks
// of the statement's pool, each beginning with a pointer to the one made
// before it, freed together.
struct VdbArena {
    void* last;   // the newest chunk, null when none
    size_t used;  // bytes of it in use
    size_t size;  // its bytes
    size_t total; // bytes of all its chunks in use
    void* spare;  // chunks emptied by a rewind, taken again before new ones
};

// A set of distinct non-null values (the values a DISTINCT aggregate has
// taken in its current group, or a subquery's kept values for IN): a hash
// table with open addressing whose slots hold places in an array of
// values, in the statement's pool. The values are the set's own copies (their
// texts and date-time records in its arena) or, when borrowed, an array of
// its owner's that the set never frees. A DISTINCT aggregate's set that
// outgrows the sort memory moves its values into partitions of a temporary
// file (spill), each partition small enough to be made distinct again in
// memory when the group ends; a subquery's texts kept for IN do the same,
// and are then looked up in a file made from the partitions.
struct VdbSetSpill;
struct VdbValueSet {
    uint32_t* slots;   // capacity entries: 0 free, else the value's place + 1
    int capacity;      // 0 or a power of two
    int count;         // values the slots hold
    VdbValue* values;
    int values_capacity;
    int borrowed;
    VdbArena arena;
    VdbSetSpill* spill;  // null while the values are all in memory
    int level;           // partitionings its values went through before
    // While a loop (a query's, an UPDATE's or a DELETE's) reads a scan whose
    // text column is the left side of an IN over this set, the scan and that
    // column's binding (null otherwise): a set probed from file reads the
    // column of the rows to come on a scan of its own and looks their values
    // up together.
    VdbScan* ahead_scan;
    const VdbColumn* ahead_column;
};

// One aggregate call of a block.
struct VdbAggregate {
    VdbAggregate* next;
    VdbExpr* argument;  // null for COUNT(*)
    int function;       // VDB_FN_*
    int distinct;       // 1 for DISTINCT, always 0 for MAX and MIN
    int32_t count;
    VdbValue accumulated;
    int64_t exact_sum;  // SUM and AVG of integers: the sum kept wide, checked at the end
    VdbValueSet seen;  // DISTINCT: the values taken in the current group
};

// A query block: the whole statement, or one SELECT.
struct VdbQueryBlock {
    VdbQueryBlock* next;       // the statement's block list
    VdbQueryBlock* enclosing;  // null for the top block
    VdbList<VdbAggregate> aggregates;
    VdbList<VdbFromEntry> from;
    VdbList<VdbColumnSpec> columns;
    VdbQuerySpec* qblock;  // null for the top block
};

// One SELECT.
struct VdbQuerySpec {
    int distinct;
    VdbExprList* select;  // null for *
    VdbExpr* where;
    VdbExpr* having;
    int height;  // of its highest expression tree (VdbExpr::height)
    VdbQueryBlock* block;
    int nselect;
    VdbColumn* select_columns;
    int nprevious;
    VdbColumn* previous_row;  // the last row delivered, for DISTINCT
    VdbFromEntry* join_position;
    int rows;
    VdbScan* result;
    VdbDistinctRows* distinct_rows;  // the rows of a DISTINCT made by hashing
    // A DISTINCT whose making sorts nothing else: its rows go straight into
    // the sort of its result as they are made (set for each execution).
    int sort_as_made;
    int grouped;  // a FROM entry has grouping columns (set when the query opens)
    // Set while a grouped query's rows are grouped by hashing: the query
    // opens as if ungrouped (grouped stays 0, every inner entry may be read
    // through a join index) and produce_row gives each row the nested loops
    // make, neither grouped nor aggregated.
    int hash_rows;
    // A subquery that refers to no column outside it delivers the same rows
    // for every outer row: its first run in an execution keeps the values of
    // its column, and later runs replay them. outer_refs is 0 until worked
    // out, then 1 when the subquery refers to an outer column, 2 when not.
    int outer_refs;
    int kept_open;      // the first run has started
    int kept_count;     // values kept so far
    int kept_capacity;
    int kept_end;       // 0 while rows may follow, else the code that ended them
    VdbValue* kept;
    VdbArena kept_arena;  // the kept values' texts and date-time records
    // While every value kept is a SMALLINT or INTEGER of one type (and none
    // is null), the values are kept as 4-byte numbers instead of kept:
    // kept_ints holds kept_count of them (kept_capacity room), of type
    // kept_int_type and length kept_int_length.
    int32_t* kept_ints;
    int kept_int_type;
    int kept_int_length;
    // Numbers kept that way are hashed for = ANY and <> ALL by reordering
    // them into 2^in_bucket_bits buckets by a hash: bucket b holds
    // kept_ints[in_buckets[b]] to kept_ints[in_buckets[b + 1] - 1]. Null
    // while not built.
    uint32_t* in_buckets;
    int in_bucket_bits;
    // A subquery first read for = ANY or <> ALL (kept_as_set) keeps its
    // numbers as a set instead, since only whether a value is among them
    // matters there: while they lie close together, a bitmap of the range
    // base to base + 64 * words - 1 (kept_count counts the values set, each
    // once) where 4-byte numbers took 32 times a bit. Numbers spread wider
    // than that move to kept_ints. A replay gives the values in ascending
    // order, the cursor (the index and bit of the last one given) making
    // the next a short step.
    int kept_as_set;
    // Texts kept that way go into in_values instead (each once, moved to
    // partitions of a file past the sort memory), a null among them only
    // noted (kept_null): kept_in_set says so.
    int kept_in_set;
    int kept_null;
    uint64_t* kept_bits;
    int64_t kept_bits_base;
    int64_t kept_bits_words;
    int kept_bits_index;
    int64_t kept_bits_at;
    // The kept values hashed for = ANY and <> ALL (IN and NOT IN), once they
    // are all read and share one type: in_state 0 until tried, 1 built, -1
    // not usable. in_values holds the values that are not null; has_null
    // says whether one of them is null.
    int in_state;
    int in_type;
    int in_has_null;
    VdbValueSet in_values;
    // Hashed texts asked for a number: each text read as a number once,
    // kept as the key of its double (in_numbers, moved to file as in_values
    // is). in_numbers_state 0 until made, 1 made, -1 failed; in_numbers_texts
    // says a text that is not null was read, in_numbers_nan that one read as
    // a number that compares equal to every number.
    int in_numbers_state;
    int in_numbers_texts;
    int in_numbers_nan;
    VdbValueSet in_numbers;
    // A subquery that refers to outer columns keeps the rows of each run by
    // the values those columns had, and replays them for the same values.
    VdbSubqueryMemo* memo;
};

// An expression node; the payload fields in use depend on the kind.
struct VdbExpr {
    int kind;
    VdbExpr* next;             // next item of an expression list
    VdbValue value;            // VDB_NODE_CONSTANT
    int op;                    // VDB_NODE_OPERATOR, VDB_NODE_QUANTIFIED
    int nops;                  // VDB_NODE_OPERATOR: 1 to 3
    VdbExpr* operands[3];      // VDB_NODE_OPERATOR
    VdbAggregate* aggregate;   // VDB_NODE_AGGREGATE
    VdbColumnSpec* column;     // VDB_NODE_COLUMN
    VdbQuerySpec* subquery;    // VDB_NODE_SUBQUERY, VDB_NODE_QUANTIFIED
    VdbBindParam* bind;        // VDB_NODE_BIND
    int all;                   // VDB_NODE_QUANTIFIED: 1 ALL, 0 ANY, SOME and IN
    VdbExpr* left;             // VDB_NODE_QUANTIFIED, VDB_NODE_IN_LIST
    VdbExprList* list;         // VDB_NODE_IN_LIST
    int height;                // levels from this node down, subqueries' trees counted in
};

// Highest expression tree the constructors build: binding and execution walk
// trees recursively, so that this bound (as the parser's on nesting) keeps
// any text from exhausting the stack. An operator's node is one level above
// its highest operand, a subquery VDB_SUBQUERY_HEIGHT above its highest
// expression (running one takes more frames than an operator). A text past
// it fails with code 58, as one nested past the parser's bound does.
enum : int { VDB_TREE_MAX_HEIGHT = 1000, VDB_SUBQUERY_HEIGHT = 8 };

// Most tables one FROM list joins (as SQLite's joins): a join of more answers
// nothing a user could wait for, and the work of compiling and joining grows
// with the square of the list. More fail with code 56.
enum : int { VDB_FROM_MAX_TABLES = 64 };

// A query expression: a query term or a UNION of two.
struct VdbQueryExpr {
    int kind;  // VDB_QUERY_TERM or VDB_QUERY_UNION
    VdbQuerySpec* qblock;  // term
    int dedup;           // union: 1 UNION, 0 UNION ALL
    VdbQueryExpr* left;
    VdbQueryExpr* right;
};

// ORDER BY item.
struct VdbSortSpec {
    VdbSortSpec* next;
    int ascending;  // 1 ASC or nothing, 0 DESC
    int position;   // 1.. or 0
    VdbColumnSpec* column;  // or null
};
using VdbSortList = VdbList<VdbSortSpec>;

// SET item of UPDATE.
struct VdbSetClause {
    VdbSetClause* next;
    char column[VDB_NAME_SIZE];
    VdbExpr* expr;
};
using VdbSetList = VdbList<VdbSetClause>;

// A column definition of CREATE TABLE.
struct VdbColumnDef {
    VdbColumnDef* next;
    char name[VDB_NAME_SIZE];
    int type;
    int length;
    int notnull;
    VdbConstraintList constraints;
};

// The elements of CREATE TABLE: its column definitions and its table
// constraints, each in order.
struct VdbTableElements {
    VdbList<VdbColumnDef> columns;
    VdbConstraintList constraints;
};

// The FROM list, WHERE and HAVING of one SELECT while it is parsed.
struct VdbTableExpr {
    VdbList<VdbFromEntry> from;
    VdbExpr* where;
    VdbExpr* having;
};

// The records of each statement kind.
struct VdbCreateDatabase {
    char* name;
};
struct VdbDropDatabase {
    char* name;
};
struct VdbCreateTable {
    char name[VDB_NAME_SIZE];
    int ncols;
    VdbColumn* columns;
    VdbConstraintList constraints;
};
struct VdbDropTable {
    char name[VDB_NAME_SIZE];
};
struct VdbDelete {
    char table[VDB_NAME_SIZE];
    VdbExpr* where;
    VdbQueryBlock* block;
};
struct VdbInsert {
    char table[VDB_NAME_SIZE];
    int ncols;
    VdbColumn* columns;  // null when no column list was given
    VdbExprList* values;
    VdbQuerySpec* query;
    VdbQueryBlock* block;
    VdbTableEntry* target;  // the statement's entry of the table, once found
};
struct VdbSelect {
    VdbQueryExpr* query;
    VdbSortList* sort;
    int nfirst;
    VdbColumn* first_columns;  // the first term's select columns
    int nresult;
    VdbColumn* result_columns;
    VdbScan* result;  // of an ordered result
    VdbMadeRows* made;  // the rows of a grouped or aggregating query
};
struct VdbUpdate {
    char table[VDB_NAME_SIZE];
    int ncols;
    VdbColumn* columns;  // the SET columns
    VdbExpr** exprs;     // one per SET column, same order
    VdbExpr* where;
    VdbQueryBlock* block;
};

// The root of a tree: a kind and the record of that kind.
struct VdbStatementNode {
    int kind;
    union {
        VdbCreateDatabase create_database;
        VdbDropDatabase drop_database;
        VdbCreateTable create_table;
        VdbDropTable drop_table;
        VdbDelete del;
        VdbInsert insert;
        VdbSelect select;
        VdbUpdate update;
    } u;
};

// A named statement of the engine's statement list.
struct VdbStatement {
    VdbStatement* next;
    VdbStatement* previous;
    char name[VDB_NAME_SIZE];
    VdbList<VdbBindParam> binds;
    VdbList<VdbTableEntry> tables;
    int block_count;
    VdbQueryBlock* first_block;
    VdbQueryBlock* current_block;
    VdbQueryBlock* last_block;
    VdbPool pool;
    VdbStatementNode* tree;
    VdbDatabase* database;
};

// ---------------------------------------------------------------------------
// Record initialisers. Each record kind has an empty state, every field zero.

// Puts count consecutive records into the empty state of their kind and
// returns the first; null, or a count below 1, does nothing.
template <class T>
T* vdb_init(T* records, int count) {
    static const T empty{};
    if (!records) return nullptr;
    for (int i = 0; i < count; ++i) records[i] = empty;
    return records;
}

// Puts the kind's own record of each statement node into its empty state,
// keeping the kind code; kinds that are no statement are left alone.
VdbStatementNode* vdb_init_statement_nodes(VdbStatementNode* nodes, int count);

// count empty records of a kind from the current pool; null with code 1.
template <class T>
T* vdb_new(int count = 1) {
    if (count < 1) return nullptr;
    void* p = vdb_mem_alloc(sizeof(T) * static_cast<size_t>(count));
    return vdb_init(static_cast<T*>(p), count);
}

// Appends an item to a list {count, first, last} of records linked through
// their next field; nothing when vdb_error is already set.
template <class L, class T>
void vdb_list_append(L* list, T* item) {
    if (vdb_error != 0 || !list || !item) return;
    item->next = nullptr;
    if (list->last) list->last->next = item;
    else list->first = item;
    list->last = item;
    ++list->count;
}

// ---------------------------------------------------------------------------
// Constructors used by the parser. Each works on the current statement and
// allocates from the current pool; a failure sets vdb_error (1 when memory is
// exhausted) and returns null.

// Opens a query block inside the current one and makes it current.
VdbQueryBlock* vdb_block_open();
// Makes the enclosing block current again.
void vdb_block_close();

VdbExpr* vdb_new_constant_text(const char* text);
VdbExpr* vdb_new_constant_integer(int32_t value);
VdbExpr* vdb_new_constant_real(double value);
VdbExpr* vdb_new_constant_null();
// An operator node with one to three operands (the missing ones null).
VdbExpr* vdb_new_operator(int op, VdbExpr* a, VdbExpr* b = nullptr, VdbExpr* c = nullptr);
// A bind parameter, appended to the statement's bind list, and its node.
VdbExpr* vdb_new_bind(const char* name);
// The current block's column entry of that name and qualifier (null or empty
// for none), else a new one that is not yet in the block's list.
VdbColumnSpec* vdb_column_spec(const char* name, const char* qualifier);
// A column reference node; the qblock joins the current block's list.
VdbExpr* vdb_new_column_ref(VdbColumnSpec* qblock);
// Marks a qblock as a GROUP BY column; it joins the current block's list.
void vdb_group_column(VdbColumnSpec* qblock);
// An aggregate of the current block and its node; quantifier is
// VDB_QUANT_DISTINCT or VDB_QUANT_ALL (COUNT(*) takes no argument).
VdbExpr* vdb_new_aggregate(int function, int quantifier, VdbExpr* argument);
VdbExpr* vdb_new_subquery(VdbQuerySpec* qblock);
VdbExpr* vdb_new_quantified(int op, int all, VdbExpr* left, VdbQuerySpec* qblock);
VdbExpr* vdb_new_in_list(VdbExpr* left, VdbExprList* list);
// A FROM entry for a table (correlation name defaults to the table name),
// with the table's statement-wide entry; code 2 when the current block's FROM
// list has that correlation name already.
VdbFromEntry* vdb_new_table_ref(const char* table, const char* corrname);
// Appends a FROM entry; code 2 when the list has its correlation name. Returns
// vdb_error.
int vdb_from_append(VdbList<VdbFromEntry>* list, VdbFromEntry* entry);
// The SELECT of the current block; code 10 for more than one DISTINCT.
VdbQuerySpec* vdb_new_query_spec(int distinct, VdbExprList* select, VdbTableExpr* texpr);
VdbQueryExpr* vdb_new_query_term(VdbQuerySpec* qblock);
VdbQueryExpr* vdb_new_union(int dedup, VdbQueryExpr* left, VdbQueryExpr* right);

// A name list item, cut to 32 characters, appended to the list.
int vdb_name_append(VdbNameList* list, const char* name);
// Adds a column definition to the elements, moving its column constraints
// (kinds 3, 4, 5 and 2 with no own columns): NOT NULL sets the not-null flag,
// PRIMARY KEY and UNIQUE become table constraints on the column (and set the
// flag), REFERENCES a foreign key of the column. A second NOT NULL, PRIMARY
// KEY or UNIQUE on one column is code 10. Returns vdb_error.
int vdb_add_column_def(VdbTableElements* elements, const char* name, int type, int length,
                       VdbConstraintList* constraints);
// A constraint record of a kind and payload; appended to list when given.
VdbConstraint* vdb_new_constraint(VdbConstraintList* list, int kind, void* payload);

// Statement constructors; each sets the current statement's tree. Return
// vdb_error.
int vdb_new_create_database(const char* name);
int vdb_new_drop_database(const char* name);
int vdb_new_drop_table(const char* name);
int vdb_new_create_table(const char* name, VdbTableElements* elements);
int vdb_new_delete(const char* table, VdbExpr* where);
int vdb_new_insert(const char* table, VdbNameList* columns, VdbExprList* values,
                   VdbQuerySpec* query);
int vdb_new_update(const char* table, VdbSetList* sets, VdbExpr* where);
int vdb_new_select(VdbQueryExpr* query, VdbSortList* sort);

// The statement's entry of the named table (names compared as the engine
// compares them); null when it has none.
VdbTableEntry* vdb_statement_table(VdbStatement* st, const char* name);

// Empties a statement record: frees its pool and clears its bind list, table
// list, block list, current block and tree, so that it can be prepared again.
void vdb_statement_clear(VdbStatement* st);

// A readable form of the statement's tree, for tests and traces; "(none)" when
// it has none.
std::string vdb_tree_print(const VdbStatement* st);
