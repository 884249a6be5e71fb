// The SQL parser and the statement trees it builds: every form of the
// grammar with its tree, every refused form with its code, the query blocks
// and lists the trees are collected in, and the record initialisers.
#include <gtest/gtest.h>

#include <string>

#include "vdb/front_pool.h"
#include "vdb/parser.h"
#include "vdb/stmt.h"
#include "vdb/vdb_types.h"

namespace {

// A statement record compiled from a text, emptied when it goes.
class Compiled {
public:
    // The text is handed over as a C string that is often a temporary, gone once this constructor
    // ends. The tests read names from the record long after that, so they rely on the record
    // holding its own copies and no pointers into the text.
    explicit Compiled(const std::string& text) { code = vdb_parse_statement(&st, text.c_str()); }
    // Runs after a failed parse too, so clearing has to accept a record that the parser has
    // already emptied.
    ~Compiled() { vdb_statement_clear(&st); }
    // The record is a web of pointers into its own pool. A copied object would share them, and
    // both destructors would clear the same memory.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    std::string tree() const { return vdb_tree_print(&st); }
    // Walks the chain of blocks from the first one; n counts from 0 and a value past the end gives
    // null. In a query with one subquery, 0 is the top block, 1 the outer SELECT and 2 the
    // subquery.
    VdbQueryBlock* block(int n) const {
        VdbQueryBlock* b = st.first_block;
        while (b && n-- > 0) b = b->next;
        return b;
    }

    // Zeroed by its initialiser before the constructor body runs, so the parser gets an empty
    // record and not leftover bytes it might take for an earlier statement.
    VdbStatement st{};
    int code = 0;
};

// One accepted statement and the exact text that vdb_tree_print must give for it. The printed form
// shows the grouping through its parentheses, so an error of precedence changes the string.
struct TreeCase {
    const char* text;
    const char* tree;
};

// Every form the grammar accepts, with the tree it builds.
const TreeCase kTreeCases[] = {
    // Databases and tables.
    {"CREATE DATABASE Mydb", "(create-database mydb)"},
    {"create database 'My File.db'", "(create-database My File.db)"},
    {"DROP DATABASE x", "(drop-database x)"},
    {"DROP TABLE T1", "(drop-table t1)"},
    {"CREATE TABLE t (a INT NOT NULL PRIMARY KEY, b CHAR(10))",
     "(create-table t (a int not-null) (b char 10) (primary a))"},
    {"CREATE TABLE t (a INT NOT NULL, b CHARACTER(4) NOT NULL UNIQUE, c FLOAT, d DOUBLE, "
     "e LONG, f DATETIME, g INTEGER REFERENCES u (x), UNIQUE (a, b), "
     "FOREIGN KEY (c, d) REFERENCES v (p, q))",
     "(create-table t (a int not-null) (b char 4 not-null) (c float) (d double) (e int) "
     "(f datetime) (g int) (unique b) (foreign (g) u (x)) (unique a b) (foreign (c d) v (p q)))"},
    {"CREATE TABLE t (a INT NOT NULL, b INT, FOREIGN KEY (b) REFERENCES t (a))",
     "(create-table t (a int not-null) (b int) (foreign (b) t (a)))"},
    {"CREATE TABLE t (a INT NOT NULL UNIQUE, b INT NOT NULL PRIMARY KEY)",
     "(create-table t (a int not-null) (b int not-null) (unique a) (primary b))"},
    // DML.
    {"INSERT INTO t VALUES (1, -2.5, 'x', NULL, :p)", "(insert t (values 1 -2.5 'x' NULL :p))"},
    {"INSERT INTO t (a, b) VALUES (+1, 'it''s')", "(insert t (columns a b) (values 1 'it''s'))"},
    {"INSERT INTO t (a, b) SELECT x, y FROM u WHERE x > 0",
     "(insert t (columns a b) (qblock (items x y) (from u) (where (> x 0))))"},
    {"INSERT INTO t SELECT * FROM u", "(insert t (qblock * (from u)))"},
    {"UPDATE t SET a = a + 1, b = NULL WHERE c LIKE 'x%' ESCAPE '\\'",
     "(update t (set a (+ a 1)) (set b NULL) (where (like c 'x%' '\\')))"},
    {"UPDATE t SET a = :v", "(update t (set a :v))"},
    {"DELETE FROM t WHERE a IS NOT NULL", "(delete t (where (not (is-null a))))"},
    {"DELETE FROM t", "(delete t)"},
    // Queries.
    {"SELECT * FROM t", "(select (qblock * (from t)))"},
    {"SELECT ALL a FROM t", "(select (qblock (items a) (from t)))"},
    {"SELECT DISTINCT a FROM t", "(select (qblock distinct (items a) (from t)))"},
    {"SELECT x.a, u.b FROM t x, u", "(select (qblock (items x.a u.b) (from (t x) u)))"},
    {"SELECT COUNT(*), SUM(DISTINCT b), AVG(ALL c), MAX(d), count ( * ), COUNT(e) FROM t "
     "GROUP BY a, t.e HAVING COUNT(*) > 1 ORDER BY 1 DESC, a, t.b ASC",
     "(select (qblock (items (count*) (sum distinct b) (avg c) (max d) (count*) (count e)) "
     "(from t) (group a t.e) (having (> (count*) 1))) (order (1 desc) (a asc) (t.b asc)))"},
    {"SELECT COUNT(DISTINCT a), MAX(DISTINCT b), MIN(DISTINCT c) FROM t",
     "(select (qblock (items (count distinct a) (max b) (min c)) (from t)))"},
    {"SELECT SUM(a * 2), AVG(-a) FROM t", "(select (qblock (items (sum (* a 2)) (avg (neg a))) (from t)))"},
    {"SELECT a FROM t UNION SELECT b FROM u UNION ALL (SELECT c FROM v)",
     "(select (union-all (union (qblock (items a) (from t)) (qblock (items b) (from u))) "
     "(qblock (items c) (from v))))"},
    {"SELECT a FROM t UNION (SELECT b FROM u UNION ALL SELECT c FROM v)",
     "(select (union (qblock (items a) (from t)) (union-all (qblock (items b) (from u)) "
     "(qblock (items c) (from v)))))"},
    {"(SELECT a FROM t) ORDER BY 1", "(select (qblock (items a) (from t)) (order (1 asc)))"},
    {"((SELECT a FROM t))", "(select (qblock (items a) (from t)))"},
    // Predicates and subqueries.
    {"SELECT t.a FROM t, u WHERE t.a = u.b AND u.c NOT IN (1, -2, 'x', :p) "
     "AND t.d IN (SELECT e FROM w) AND NOT EXISTS (SELECT * FROM x WHERE x.f = t.a) "
     "AND t.g > ALL (SELECT h FROM y) AND t.i = SOME (SELECT j FROM z) "
     "AND t.k NOT BETWEEN 1 AND 2 AND t.l <> (SELECT m FROM q)",
     "(select (qblock (items t.a) (from t u) (where (and (and (and (and (and (and (and "
     "(= t.a u.b) (not (in u.c (1 -2 'x' :p)))) (= any t.d (qblock (items e) (from w)))) "
     "(not (exists (subquery (qblock * (from x) (where (= x.f t.a))))))) "
     "(> all t.g (qblock (items h) (from y)))) (= any t.i (qblock (items j) (from z)))) "
     "(not (between t.k 1 2))) (<> t.l (subquery (qblock (items m) (from q))))))))"},
    {"SELECT a FROM t WHERE a NOT IN (SELECT b FROM u) OR a < ANY (SELECT c FROM v)",
     "(select (qblock (items a) (from t) (where (or (not (= any a (qblock (items b) (from u)))) "
     "(< any a (qblock (items c) (from v)))))))"},
    {"SELECT a FROM t WHERE a >= 1 AND a <= 2 AND a < 3 AND a > 4 AND a <> 5",
     "(select (qblock (items a) (from t) (where (and (and (and (and (>= a 1) (<= a 2)) "
     "(< a 3)) (> a 4)) (<> a 5)))))"},
    {"SELECT a FROM t WHERE a IN (+1, -1.5, 2e3)",
     "(select (qblock (items a) (from t) (where (in a (1 -1.5 2000.0)))))"},
    {"select a from t where a like :p escape '\\' and b not like 'x%' and c like -5",
     "(select (qblock (items a) (from t) (where (and (and (like a :p '\\') "
     "(not (like b 'x%' ''))) (like c -5 '')))))"},
    {"SELECT a FROM t WHERE t.a IS NULL", "(select (qblock (items a) (from t) (where (is-null t.a))))"},
    // Grouping of operators.
    {"SELECT a FROM t WHERE a = 1 OR b = 2 AND c = 3",
     "(select (qblock (items a) (from t) (where (or (= a 1) (and (= b 2) (= c 3))))))"},
    {"SELECT a FROM t WHERE a = 1 OR b = 2 OR c = 3",
     "(select (qblock (items a) (from t) (where (or (or (= a 1) (= b 2)) (= c 3)))))"},
    {"SELECT a FROM t WHERE NOT a = 1 AND b = 2",
     "(select (qblock (items a) (from t) (where (and (not (= a 1)) (= b 2)))))"},
    {"SELECT a FROM t WHERE NOT NOT a = 1", "(select (qblock (items a) (from t) (where (not (not (= a 1))))))"},
    {"SELECT a - b - c, a / b * c, a + b * c, -a * b, +1, (a), a - -1 FROM t",
     "(select (qblock (items (- (- a b) c) (* (/ a b) c) (+ a (* b c)) (* (neg a) b) (pos 1) a "
     "(- a (neg 1))) (from t)))"},
    {"SELECT a FROM t WHERE a = -1", "(select (qblock (items a) (from t) (where (= a (neg 1)))))"},
    // A parenthesis opening a condition or a value.
    {"SELECT a FROM t WHERE (a = 1)", "(select (qblock (items a) (from t) (where (= a 1))))"},
    {"SELECT a FROM t WHERE ((a) = 1)", "(select (qblock (items a) (from t) (where (= a 1))))"},
    {"SELECT a FROM t WHERE (a + 1) * 2 > 3",
     "(select (qblock (items a) (from t) (where (> (* (+ a 1) 2) 3))))"},
    {"SELECT a FROM t WHERE (a) IN (1)", "(select (qblock (items a) (from t) (where (in a (1)))))"},
    {"SELECT a FROM t WHERE (a) BETWEEN 1 AND 2",
     "(select (qblock (items a) (from t) (where (between a 1 2))))"},
    {"SELECT a FROM t WHERE ((a = 1) OR (b = 2)) AND c = 3",
     "(select (qblock (items a) (from t) (where (and (or (= a 1) (= b 2)) (= c 3)))))"},
    {"SELECT a FROM t WHERE (((a + 1)) = (2)) AND NOT ((b) > 1)",
     "(select (qblock (items a) (from t) (where (and (= (+ a 1) 2) (not (> b 1))))))"},
    // Comments and line breaks.
    {"SELECT a -- the column\nFROM t -- the table", "(select (qblock (items a) (from t)))"},
};

// Compiles one row at a time and compares the printed tree as a whole. A change in the printer
// therefore shows up here just as a change in the grammar does.
TEST(VdbParser, TreeOfEachForm) {
    for (const auto& c : kTreeCases) {
        // Adds the SQL text to a failure message; without it the message would name only this loop
        // and not the row.
        SCOPED_TRACE(c.text);
        Compiled p(c.text);
        // A non-fatal check, so one bad row does not hide the results of the rows after it.
        EXPECT_EQ(p.code, 0);
        EXPECT_EQ(p.tree(), c.tree);
    }
}

// One refused statement and the number it must give. The numbers are written out, which pins the
// values as well as the names: 10 is what VDB_E_SYNTAX stands for, 2 is VDB_E_DUP_CORRNAME and 32
// is VDB_E_DUP_COLUMN.
struct ErrorCase {
    const char* text;
    int code;
};

// Refused statements and the code each gives.
const ErrorCase kErrorCases[] = {
    // Syntax errors.
    {"SELECT a FROM t;", 10},
    {"SELECT a FROM", 10},
    {"SELECT a FROM t WHERE", 10},
    {"SELECT a FROM t WHERE (a = 1", 10},
    {"SELECT a FROM t x y", 10},
    {"SELECT a, FROM t", 10},
    {"SELECT * , a FROM t", 10},
    {"", 10},
    {"-- nothing", 10},
    {"SELECT a FROM t WHERE a = b = c", 10},
    {"SELECT a FROM t WHERE a=<b", 10},
    {"SELECT a FROM t WHERE a==b", 10},
    {"SELECT a FROM t WHERE 'x' LIKE a", 10},
    {"SELECT a FROM t WHERE (a) LIKE 'x'", 10},
    {"SELECT a FROM t WHERE a + 1 LIKE 'x'", 10},
    {"SELECT a FROM t WHERE (a) IS NULL", 10},
    {"SELECT a FROM t WHERE a LIKE b", 10},
    {"SELECT a FROM t WHERE a IN (b)", 10},
    {"SELECT a FROM t WHERE a IN (- :p)", 10},
    {"SELECT a FROM t WHERE (a = 1) = 2", 10},
    {"SELECT a FROM t WHERE a = (SELECT b FROM u) + 1", 10},
    {"SELECT a FROM t WHERE a = ((SELECT b FROM u))", 10},
    {"SELECT a FROM t WHERE - - a = 1", 10},
    {"SELECT a FROM t WHERE EXISTS (SELECT b FROM u UNION SELECT c FROM v)", 10},
    {"SELECT (SELECT b FROM u) FROM t", 10},
    {"SELECT a FROM t ORDER BY a + 1", 10},
    {"SELECT a FROM t WHERE a = 1 ORDER BY", 10},
    {"SELECT a FROM t GROUP BY a + 1", 10},
    {"INSERT INTO t VALUES (a + 1)", 10},
    {"INSERT INTO t VALUES ()", 10},
    {"INSERT INTO t SELECT a FROM u UNION SELECT b FROM v", 10},
    {"INSERT INTO t (SELECT a FROM u)", 10},
    {"UPDATE t SET a = 1, WHERE b = 2", 10},
    {"CREATE TABLE t (a INT UNIQUE)", 10},
    {"CREATE TABLE t (a SMALLINT)", 10},
    {"CREATE TABLE t (a DECIMAL)", 10},
    {"CREATE TABLE t (a NUMERIC)", 10},
    {"CREATE TABLE t (a REAL)", 10},
    {"CREATE TABLE t (a DOUBLE PRECISION)", 10},
    {"CREATE TABLE t (a CHAR)", 10},
    {"CREATE TABLE t ()", 10},
    {"CREATE TABLE t (a INT NOT)", 10},
    {"CREATE DATABASE", 10},
    {"CREATE DATABASE 12", 10},
    // Reserved words as names.
    {"SELECT a FROM user", 10},
    {"SELECT select FROM t", 10},
    {"SELECT t.from FROM t", 10},
    {"CREATE TABLE t (key INT)", 10},
    {"SELECT a FROM t work", 10},
    {"DROP TABLE view", 10},
    // Forms the grammar reads and then refuses.
    {"CREATE VIEW v AS SELECT a FROM t", 10},
    {"CREATE VIEW v (x) AS SELECT a FROM t", 10},
    {"DROP VIEW v", 10},
    {"DELETE FROM t WHERE CURRENT OF c", 10},
    {"UPDATE t SET a = 1 WHERE CURRENT OF c", 10},
    {"CREATE TABLE t (a INT CHECK (a > 0))", 10},
    {"CREATE TABLE t (a INT REFERENCES u)", 10},
    {"CREATE TABLE t (a INT, FOREIGN KEY (a) REFERENCES u)", 10},
    // Actions of the query parts.
    {"SELECT a FROM t x, u x", 2},
    {"SELECT a FROM t, t", 2},
    {"SELECT a FROM t X, u x", 2},
    {"SELECT a FROM t WHERE EXISTS (SELECT b FROM u, u)", 2},
    {"CREATE VIEW v AS SELECT a FROM t, t", 2},
    {"SELECT DISTINCT COUNT(DISTINCT a) FROM t", 10},
    {"SELECT DISTINCT a, COUNT(DISTINCT b) FROM t", 10},
    {"SELECT COUNT(DISTINCT a), SUM(DISTINCT b) FROM t", 10},
    {"DELETE FROM t WHERE a IN (SELECT a FROM t)", 9},
    {"DELETE FROM t WHERE EXISTS (SELECT * FROM u WHERE u.a IN (SELECT b FROM T))", 9},
    {"UPDATE t SET a = 1 WHERE EXISTS (SELECT * FROM T)", 9},
    {"INSERT INTO t (a, b) VALUES (1)", 34},
    {"INSERT INTO t (a) VALUES (1, 2)", 34},
    // CREATE TABLE checks.
    {"CREATE TABLE t (a INT NOT NULL NOT NULL)", 10},
    {"CREATE TABLE t (a INT NOT NULL PRIMARY KEY NOT NULL PRIMARY KEY)", 10},
    {"CREATE TABLE t (a INT NOT NULL UNIQUE NOT NULL UNIQUE)", 10},
    {"CREATE TABLE t (a INT, CHECK (a > (SELECT b FROM u)))", 10},
    {"CREATE TABLE t (a INT, CHECK (SUM(a) > 1))", 15},
    {"CREATE TABLE t (a INT, CHECK (a > :p))", 10},
    {"CREATE TABLE t (a INT, CHECK (a > 0))", 14},
    {"CREATE TABLE t (a INT NOT NULL, b INT NOT NULL, FOREIGN KEY (a, b) REFERENCES u (x))", 35},
    {"CREATE TABLE t (a INT NOT NULL PRIMARY KEY, PRIMARY KEY (a))", 43},
    {"CREATE TABLE t (a INT, PRIMARY KEY (a))", 42},
    {"CREATE TABLE t (a INT, UNIQUE (a))", 42},
    {"CREATE TABLE t (a INT NOT NULL, PRIMARY KEY (z))", 8},
    {"CREATE TABLE t (a INT NOT NULL, PRIMARY KEY (a, a))", 32},
    {"CREATE TABLE t (a INT NOT NULL, FOREIGN KEY (a, a) REFERENCES u (x, y))", 32},
    {"CREATE TABLE t (a INT NOT NULL, FOREIGN KEY (a) REFERENCES u (x), "
     "FOREIGN KEY (a, a) REFERENCES u (y, y))", 32},
    {"CREATE TABLE t (a INT NOT NULL, FOREIGN KEY (z) REFERENCES u (x))", 8},
    {"CREATE TABLE t (a INT NOT NULL, b INT, FOREIGN KEY (a) REFERENCES t (z))", 8},
    {"CREATE TABLE t (a INT NOT NULL, b CHAR(4), FOREIGN KEY (b) REFERENCES t (a))", 16},
    {"CREATE TABLE t (a CHAR(4), b CHAR(5), FOREIGN KEY (b) REFERENCES t (a))", 16},
    {"CREATE TABLE t (a INT NOT NULL, FOREIGN KEY (a) REFERENCES t (a))", 32},
    {"CREATE TABLE t (a INT NOT NULL, UNIQUE (a), UNIQUE (a))", 44},
    {"CREATE TABLE t (a INT NOT NULL, b INT NOT NULL, UNIQUE (a, b), PRIMARY KEY (b, a))", 44},
    {"CREATE TABLE t (a INT NOT NULL UNIQUE, b INT NOT NULL, UNIQUE (a))", 44},
    {"CREATE TABLE t (a INT NOT NULL UNIQUE NOT NULL PRIMARY KEY)", 44},
};

// Checks the code and then the state of the record. Many rows fail only after tables, binds or
// blocks have been collected, so the parser has to undo that work and not merely stop.
TEST(VdbParser, CodeOfEachRefusedForm) {
    for (const auto& c : kErrorCases) {
        SCOPED_TRACE(c.text);
        Compiled p(c.text);
        EXPECT_EQ(p.code, c.code);
        // A failed statement is left empty, ready to be prepared again.
        EXPECT_EQ(p.st.tree, nullptr);
        // A null head means that no pool memory hangs on the record any more, so nothing depends
        // on the clearing done later by the destructor.
        EXPECT_EQ(p.st.pool.first, nullptr);
        EXPECT_EQ(p.st.binds.count, 0);
        EXPECT_EQ(p.st.tables.count, 0);
        EXPECT_EQ(p.st.block_count, 0);
        EXPECT_EQ(p.st.first_block, nullptr);
        // The current block is working state of the parse. If it stayed set, it would point into
        // the pool that has just been released.
        EXPECT_EQ(p.st.current_block, nullptr);
    }
}

// Names fold to lower case and are cut at 32 characters everywhere they are
// kept, so two names that differ only after that are the same name.
TEST(VdbParser, NamesAreFoldedAndCut) {
    // 26 letters and 10 digits make 36 characters, 4 more than are kept. The cut form below ends
    // in 012345, which is 26 + 6 = 32.
    const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string cut = "abcdefghijklmnopqrstuvwxyz012345";
    // The table name has TAB added, but those letters stand at positions 37 to 39 and fall away,
    // so the column and the table end up with the same kept name.
    Compiled p("SELECT " + long_name + " FROM " + long_name + "TAB WHERE x = :" + long_name);
    ASSERT_EQ(p.code, 0);
    // The parameter name is cut to 32 characters like the others but keeps its upper case, which
    // is why the expected text takes it from long_name and not from cut.
    EXPECT_EQ(p.tree(), "(select (qblock (items " + cut + ") (from " + cut + ") (where (= x :" +
                            long_name.substr(0, 32) + "))))");
    EXPECT_STREQ(p.st.tables.first->name, cut.c_str());

    // The two names differ only in their 37th character, so after the cut the FROM clause holds
    // the same correlation name twice.
    EXPECT_EQ(Compiled("SELECT a FROM " + long_name + "x, " + long_name + "y").code,
              VDB_E_DUP_CORRNAME);
    // The digits 1 to 4 are also 37th characters, so both definitions and both key columns carry
    // one and the same name, and the statement is refused for a duplicate column.
    EXPECT_EQ(Compiled("CREATE TABLE t (" + long_name + "1 INT NOT NULL, " + long_name +
                       "2 INT NOT NULL, PRIMARY KEY (" + long_name + "3, " + long_name + "4))")
                  .code,
              VDB_E_DUP_COLUMN);
}

// A name of 79 characters fits the token buffer; one of 80 ends the text.
TEST(VdbParser, TokenLimitCutsTheStatement) {
    std::string name79(79, 'n'), name80(80, 'n');
    EXPECT_EQ(Compiled("SELECT a FROM " + name79).code, 0);
    // With the long name read as the end of the text, what remains is SELECT a FROM, which lacks
    // its table and is a syntax error.
    EXPECT_EQ(Compiled("SELECT a FROM " + name80).code, VDB_E_SYNTAX);
    // Here the statement is already complete when the long name ends the text, so it is accepted
    // and the name goes unreported.
    EXPECT_EQ(Compiled("DROP TABLE t " + name80).code, 0);
    // The limit applies to tokens. A comment is skipped without going through the token buffer's
    // limit, so 200 characters do no harm.
    EXPECT_EQ(Compiled("SELECT a FROM t -- " + std::string(200, 'c')).code, 0);
}

// Column entries, aggregates and FROM entries are collected in the block of the
// SELECT they appear in; subquery blocks sit inside their query's block.
TEST(VdbParser, QueryBlocksCollectTheirParts) {
    // The column a occurs in the select list, in an expression, in GROUP BY and in ORDER BY, and
    // t.d is written in the subquery although t belongs to the outer FROM. The checks below show
    // where such references are collected.
    Compiled p("SELECT a, COUNT(*), a + 1 FROM t, u x "
               "WHERE EXISTS (SELECT b FROM v WHERE v.c = t.d AND MAX(b) > 0) GROUP BY a "
               "ORDER BY a");
    // Fatal, as are the counts further down, because the lines that follow go through pointers
    // that a failed parse leaves null.
    ASSERT_EQ(p.code, 0);
    // Three blocks for two SELECTs: the statement has a top block of its own, which encloses the
    // block of the outer SELECT.
    ASSERT_EQ(p.st.block_count, 3);
    VdbQueryBlock* top = p.block(0);
    VdbQueryBlock* outer = p.block(1);
    VdbQueryBlock* inner = p.block(2);
    EXPECT_EQ(top->enclosing, nullptr);
    EXPECT_EQ(top->qblock, nullptr);
    EXPECT_EQ(top->columns.count, 0);  // ORDER BY names a result column, no reference
    EXPECT_EQ(outer->enclosing, top);
    EXPECT_EQ(inner->enclosing, outer);
    // Once the parse is over no block is open, so the pointer has gone back to null after the last
    // SELECT was closed.
    EXPECT_EQ(p.st.current_block, nullptr);

    // One qblock for both references to a; a is the grouping column.
    ASSERT_EQ(outer->columns.count, 1);
    EXPECT_STREQ(outer->columns.first->name, "a");
    // The mark sits on the shared column entry, so the reference in the select list also counts as
    // a grouping column, though GROUP BY comes later in the text.
    EXPECT_EQ(outer->columns.first->grouping, 1);
    // Only COUNT(*) belongs to this block. MAX is written inside the subquery and must not be
    // counted for the query around it.
    EXPECT_EQ(outer->aggregates.count, 1);
    EXPECT_EQ(outer->aggregates.first->function, VDB_FN_COUNT_STAR);
    // COUNT(*) has a function code of its own and no argument, so code that walks the arguments of
    // aggregates must expect a null here.
    EXPECT_EQ(outer->aggregates.first->argument, nullptr);
    ASSERT_EQ(outer->from.count, 2);
    VdbFromEntry* t = outer->from.first;
    VdbFromEntry* x = t->next;
    // An entry without an alias takes its table name as correlation name; u x goes by x, while its
    // table entry is still named u.
    EXPECT_STREQ(t->corrname, "t");
    EXPECT_STREQ(x->corrname, "x");
    EXPECT_STREQ(x->table->name, "u");
    EXPECT_EQ(t->previous, nullptr);
    EXPECT_EQ(x->previous, t);
    EXPECT_EQ(outer->from.last, x);
    ASSERT_NE(outer->qblock, nullptr);
    EXPECT_EQ(outer->qblock->block, outer);
    // Counts the items of the select list as written: a, COUNT(*) and a + 1. It differs from
    // columns.count, which is 1 because a is entered once.
    EXPECT_EQ(outer->qblock->nselect, 3);
    EXPECT_NE(outer->qblock->select_columns, nullptr);

    // b (twice), v.c and t.d are the subquery's; so is MAX.
    ASSERT_EQ(inner->columns.count, 3);
    EXPECT_STREQ(inner->columns.first->name, "b");
    EXPECT_STREQ(inner->columns.first->next->qualifier, "v");
    // The reference t.d is entered in the block where it is written, even though t is in the FROM
    // list of the enclosing block. The parser does not move it outwards.
    EXPECT_STREQ(inner->columns.last->qualifier, "t");
    EXPECT_STREQ(inner->columns.last->name, "d");
    EXPECT_EQ(inner->aggregates.count, 1);
    EXPECT_EQ(inner->aggregates.first->function, VDB_FN_MAX);

    // One table entry per table name, in order of appearance.
    ASSERT_EQ(p.st.tables.count, 3);
    EXPECT_STREQ(p.st.tables.first->name, "t");
    EXPECT_STREQ(p.st.tables.first->next->name, "u");
    EXPECT_STREQ(p.st.tables.last->name, "v");
    // The FROM entry points at the statement's table entry itself and not at a copy, so what is
    // stored there is seen through both.
    EXPECT_EQ(t->table, p.st.tables.first);

    // The sort qblock names its column without a reference.
    const VdbSelect& sel = p.st.tree->u.select;
    ASSERT_NE(sel.sort, nullptr);
    ASSERT_EQ(sel.sort->count, 1);
    EXPECT_STREQ(sel.sort->first->column->name, "a");
    // A sort item is given by name or by position. Position 0 means the name counts, as positions
    // such as the 1 in ORDER BY 1 start at 1.
    EXPECT_EQ(sel.sort->first->position, 0);
}

// A parameter used twice gets two entries, so x comes both first and last. Values must therefore
// be matched to places in the text and not to distinct names; Y also keeps its case.
TEST(VdbParser, BindsInOrderOfAppearance) {
    Compiled p("SELECT a FROM t WHERE a = :x AND b IN (:Y, 1) OR c LIKE :x");
    ASSERT_EQ(p.code, 0);
    ASSERT_EQ(p.st.binds.count, 3);
    const char* want[] = {"x", "Y", "x"};
    int i = 0;
    // Stops at the end of the list or after three names, so a list longer than its count cannot
    // read past the array want.
    for (VdbBindParam* b = p.st.binds.first; b && i < 3; b = b->next) EXPECT_STREQ(b->name, want[i++]);
    EXPECT_EQ(p.st.binds.first->next->next, p.st.binds.last);
}

// Checks the members of the tree's union, which are valid only for the matching statement kind.
// The inner scopes destroy one record before the next is built.
TEST(VdbParser, StatementRecordsOfDml) {
    {
        Compiled p("DELETE FROM t WHERE a = 1");
        ASSERT_EQ(p.code, 0);
        const VdbDelete& d = p.st.tree->u.del;
        EXPECT_EQ(p.st.tree->kind, VDB_STMT_DELETE);
        EXPECT_EQ(d.block, p.st.first_block);
        ASSERT_EQ(d.block->from.count, 1);  // the target is a FROM entry of the top block
        EXPECT_STREQ(d.block->from.first->corrname, "t");
        EXPECT_EQ(d.block->columns.count, 1);
    }
    {
        Compiled p("INSERT INTO t (b, a) VALUES (1, 2)");
        ASSERT_EQ(p.code, 0);
        const VdbInsert& ins = p.st.tree->u.insert;
        ASSERT_EQ(ins.ncols, 2);
        EXPECT_STREQ(ins.columns[0].name, "b");
        // The position follows the order in which the columns are written, not their names: b
        // comes first and gets 0, a gets 1.
        EXPECT_EQ(ins.columns[0].sortpos, 0);
        EXPECT_STREQ(ins.columns[1].name, "a");
        EXPECT_EQ(ins.columns[1].sortpos, 1);
        EXPECT_EQ(ins.values->count, 2);
        // The source of an INSERT is either a value list or a query. With VALUES the query pointer
        // stays null, and that tells the two forms apart.
        EXPECT_EQ(ins.query, nullptr);
        EXPECT_EQ(ins.block, p.st.first_block);
        EXPECT_EQ(p.st.tables.count, 1);
    }
    {
        Compiled p("UPDATE t SET b = 2, a = NULL WHERE c = 1");
        ASSERT_EQ(p.code, 0);
        const VdbUpdate& up = p.st.tree->u.update;
        // columns and exprs run in parallel: the expression at index i is assigned to the column
        // at index i, so both have ncols entries.
        ASSERT_EQ(up.ncols, 2);
        EXPECT_STREQ(up.columns[0].name, "b");
        EXPECT_STREQ(up.columns[1].name, "a");
        EXPECT_EQ(up.exprs[0]->value.type, VDB_TYPE_INTEGER);
        // SET a = NULL still has an expression, a constant of the null type with length 0. It is
        // not shown by a null pointer.
        EXPECT_EQ(up.exprs[1]->value.type, VDB_TYPE_NULL);
        EXPECT_EQ(up.exprs[1]->value.length, 0);
        EXPECT_EQ(up.block->from.count, 1);
    }
    {
        Compiled p("CREATE TABLE t (a INT NOT NULL, b CHAR(8), c FLOAT, d DATETIME, PRIMARY KEY (a))");
        ASSERT_EQ(p.code, 0);
        const VdbCreateTable& c = p.st.tree->u.create_table;
        ASSERT_EQ(c.ncols, 4);
        EXPECT_EQ(c.columns[0].type, VDB_TYPE_INTEGER);
        EXPECT_EQ(c.columns[0].notnull, 1);
        EXPECT_EQ(c.columns[1].type, VDB_TYPE_CHAR);
        // A column keeps the length it was declared with, here 8 for CHAR(8). A text constant
        // counts its ending zero as well.
        EXPECT_EQ(c.columns[1].length, 8);
        EXPECT_EQ(c.columns[2].type, VDB_TYPE_REAL);
        EXPECT_EQ(c.columns[3].type, VDB_TYPE_DATETIME);
        // Only PRIMARY KEY makes a constraint record. NOT NULL is kept as a flag on the column and
        // adds nothing to this count.
        EXPECT_EQ(c.constraints.count, 1);
        // The table entry shares the definition's columns.
        EXPECT_EQ(p.st.tables.first->ncols, 4);
        EXPECT_EQ(p.st.tables.first->columns, c.columns);
        EXPECT_EQ(p.st.first_block->from.count, 1);
    }
}

TEST(VdbParser, ConstantsCarryTypeAndLength) {
    // The values are read in order through next. The signed ones end as plain constants holding -3
    // and -0.5, whereas a minus in an expression such as a = -1 builds a neg operator node.
    Compiled p("INSERT INTO t VALUES (7, 2.5, 'abc', NULL, -3, -0.5)");
    ASSERT_EQ(p.code, 0);
    const VdbExpr* e = p.st.tree->u.insert.values->first;
    EXPECT_EQ(e->kind, VDB_NODE_CONSTANT);
    EXPECT_EQ(e->value.type, VDB_TYPE_INTEGER);
    EXPECT_EQ(e->value.length, 4);
    EXPECT_EQ(e->value.u.i, 7);
    e = e->next;
    EXPECT_EQ(e->value.type, VDB_TYPE_DOUBLE);
    EXPECT_EQ(e->value.length, 8);
    // An exact comparison is right here, since 2.5 and 0.5 have exact binary forms and no rounding
    // takes place.
    EXPECT_EQ(e->value.u.d, 2.5);
    e = e->next;
    EXPECT_EQ(e->value.type, VDB_TYPE_CHAR);
    // Three characters and the ending zero, so the length of 'abc' is 4.
    EXPECT_EQ(e->value.length, 4);
    EXPECT_STREQ(e->value.u.text, "abc");
    e = e->next;
    EXPECT_EQ(e->value.type, VDB_TYPE_NULL);
    EXPECT_EQ(e->value.u.text, nullptr);
    e = e->next;
    EXPECT_EQ(e->value.u.i, -3);
    e = e->next;
    EXPECT_EQ(e->value.u.d, -0.5);
}

// A record can be prepared again; each parse starts from an empty record.
TEST(VdbParser, RecordIsPreparedAgain) {
    // Uses a bare record instead of Compiled, because the point is to parse several times into the
    // same one.
    VdbStatement st{};
    ASSERT_EQ(vdb_parse_statement(&st, "SELECT a FROM t WHERE b = :p"), 0);
    EXPECT_EQ(st.binds.count, 1);
    EXPECT_EQ(vdb_parse_statement(&st, "SELECT a FROM"), VDB_E_SYNTAX);
    EXPECT_EQ(st.tree, nullptr);
    ASSERT_EQ(vdb_parse_statement(&st, "DELETE FROM u"), 0);
    // The parameter :p of the first statement must not survive into this one, although a failed
    // parse lay between them.
    EXPECT_EQ(st.binds.count, 0);
    EXPECT_EQ(st.tables.count, 1);
    EXPECT_EQ(st.block_count, 1);
    ASSERT_EQ(vdb_parse_statement(&st, "DROP TABLE v"), 0);
    EXPECT_EQ(vdb_tree_print(&st), "(drop-table v)");
    // The parser's global state must be back at rest between statements, with no current statement
    // and a pool level of 0, or the next parse would start inside the last one.
    EXPECT_EQ(vdb_current_statement, nullptr);
    EXPECT_EQ(vdb_pool_level(), 0);
    vdb_statement_clear(&st);
    EXPECT_EQ(st.pool.first, nullptr);
}

// Nesting is bounded: deep texts fail with code 58 instead of exhausting the
// stack, and so are the trees of chains of operators (a left-deep tree as
// high as the chain is long) up to 1,000 levels, subqueries counted in;
// long flat lists parse.
TEST(VdbParser, DeepNestingIsRefused) {
    // Puts n parentheses around one comparison. They leave no node in the tree, so what the deep
    // case tests is the parser's own nesting and not the height of the tree.
    auto nested = [](int n) {
        return "SELECT a FROM t WHERE " + std::string(static_cast<size_t>(n), '(') + "a = 1" +
               std::string(static_cast<size_t>(n), ')');
    };
    EXPECT_EQ(Compiled(nested(200)).code, 0);
    EXPECT_EQ(Compiled(nested(20000)).code, VDB_E_TOO_DEEP);
    std::string nots;
    // A run of NOT nests without any parentheses, so it needs the same bound.
    for (int i = 0; i < 20000; ++i) nots += "NOT ";
    EXPECT_EQ(Compiled("SELECT a FROM t WHERE " + nots + "a = 1").code, VDB_E_TOO_DEEP);
    // Parentheses around a value in the select list, where no condition is being read, must be
    // bounded as well.
    std::string values = "SELECT " + std::string(20000, '(') + "a" + std::string(20000, ')') + " FROM t";
    EXPECT_EQ(Compiled(values).code, VDB_E_TOO_DEEP);
    std::string subqueries = "SELECT a FROM t";
    for (int i = 0; i < 2000; ++i) subqueries += " WHERE EXISTS (SELECT a FROM t";
    subqueries += std::string(2000, ')');
    EXPECT_EQ(Compiled(subqueries).code, VDB_E_TOO_DEEP);

    // Joins n + 1 comparisons with n operators. The text has no nesting at all; only the left-deep
    // tree built from it grows.
    auto chain = [](int n, const char* op) {
        std::string text = "SELECT a FROM t WHERE a = 0";
        for (int i = 0; i < n; ++i) text += std::string(" ") + op + " a = 0";
        return text;
    };
    // n operators make a tree n + 2 levels high (with the comparison's).
    EXPECT_EQ(Compiled(chain(VDB_TREE_MAX_HEIGHT - 2, "OR")).code, 0);
    // One operator more than the case above: with a limit of 1,000, 998 operators make exactly
    // 1,000 levels and pass, while 999 make 1,001 and are refused.
    EXPECT_EQ(Compiled(chain(VDB_TREE_MAX_HEIGHT - 1, "OR")).code, VDB_E_TOO_DEEP);
    EXPECT_EQ(Compiled(chain(40000, "OR")).code, VDB_E_TOO_DEEP);
    EXPECT_EQ(Compiled(chain(40000, "AND")).code, VDB_E_TOO_DEEP);
    std::string sum = "SELECT a";
    for (int i = 0; i < 15000; ++i) sum += " + a";
    EXPECT_EQ(Compiled(sum + " FROM t").code, VDB_E_TOO_DEEP);
    std::string product = "SELECT a";
    for (int i = 0; i < 15000; ++i) product += " * a";
    EXPECT_EQ(Compiled(product + " FROM t").code, VDB_E_TOO_DEEP);
    // A chain inside a subquery counts for the query around it.
    std::string inner = "SELECT a FROM t WHERE EXISTS (SELECT a FROM t WHERE a = 0";
    // The chain has VDB_TREE_MAX_HEIGHT - VDB_SUBQUERY_HEIGHT - 2 operators and so is
    // VDB_TREE_MAX_HEIGHT - VDB_SUBQUERY_HEIGHT levels high. On its own it would be accepted; the
    // levels around it bring the refusal.
    for (int i = 0; i < VDB_TREE_MAX_HEIGHT - VDB_SUBQUERY_HEIGHT - 2; ++i) inner += " OR a = 0";
    EXPECT_EQ(Compiled(inner + ")").code, VDB_E_TOO_DEEP);
    std::string list = "SELECT a FROM t WHERE a IN (1";
    // The 20,001 constants hang side by side in one list, so they add length and no height.
    for (int i = 0; i < 20000; ++i) list += ", 1";
    EXPECT_EQ(Compiled(list + ")").code, 0);
}

// The record initialisers put records into their empty state.
TEST(VdbInitialisers, RecordsBecomeEmpty) {
    VdbExpr nodes[3];
    // Fills the fields with values that are not zero, so the checks after the call cannot pass by
    // chance. The pointers are only compared and not followed.
    for (auto& n : nodes) {
        n.kind = VDB_NODE_OPERATOR;
        n.next = &nodes[0];
        n.op = VDB_OP_ADD;
        n.nops = 2;
        n.operands[0] = &nodes[1];
    }
    EXPECT_EQ(vdb_init(nodes, 3), nodes);
    for (const auto& n : nodes) {
        EXPECT_EQ(n.kind, 0);
        EXPECT_EQ(n.next, nullptr);
        EXPECT_EQ(n.nops, 0);
        EXPECT_EQ(n.operands[0], nullptr);
    }
    // A null array is passed through even with a count of 3. The type has to be named because
    // nullptr gives the template nothing to deduce it from.
    EXPECT_EQ(vdb_init<VdbExpr>(nullptr, 3), nullptr);
    nodes[0].kind = 5;
    // With a count of 0 the first record must stay untouched, so its kind is still 5 afterwards.
    vdb_init(nodes, 0);
    EXPECT_EQ(nodes[0].kind, 5);

    VdbStatementNode st[2] = {};
    VdbExprList list{};
    VdbQueryExpr q{};
    // The kind is set before the call because it selects which part of the union is emptied. It is
    // kept, unlike the kind of an expression node, which vdb_init sets to 0.
    st[0].kind = VDB_STMT_SELECT;
    st[0].u.select.query = &q;
    // The cast only supplies some address that is not null for the field; no sort list is ever
    // read through it.
    st[0].u.select.sort = reinterpret_cast<VdbSortList*>(&list);
    st[0].u.select.nfirst = 4;
    st[1].kind = 999;  // no statement kind: left alone
    st[1].u.drop_table.name[0] = 'x';
    EXPECT_EQ(vdb_init_statement_nodes(st, 2), st);
    EXPECT_EQ(st[0].kind, VDB_STMT_SELECT);
    EXPECT_EQ(st[0].u.select.query, nullptr);
    EXPECT_EQ(st[0].u.select.sort, nullptr);
    EXPECT_EQ(st[0].u.select.nfirst, 0);
    EXPECT_EQ(st[1].kind, 999);
    EXPECT_EQ(st[1].u.drop_table.name[0], 'x');
    EXPECT_EQ(vdb_init_statement_nodes(nullptr, 1), nullptr);
}

}  // namespace

namespace {

// The number of allocations still to succeed before one fails; -1 means no failure is pending.
int g_allocations_left = -1;

// Returns true for the allocation that is to fail. Starting from 2, two calls succeed and count
// down to 0, the third fails and leaves -1, and later calls succeed again. The first test stops
// the count from going below -1, so exactly one failure occurs per setting.
bool fail_when_exhausted(size_t) { return g_allocations_left >= 0 && g_allocations_left-- == 0; }

// Memory running out at any allocation of a compile gives code 1 and leaves
// the record empty, whichever part (scanner, literal buffer, constructors)
// was allocating.
TEST(VdbParser, ExhaustedMemoryAtEachAllocation) {
    const char* texts[] = {
        "SELECT x.a, COUNT(*), SUM(DISTINCT b) FROM t x, u WHERE a IN (SELECT c FROM v) AND "
        "b LIKE 'p%' AND d = :p GROUP BY x.a HAVING MAX(b) > 1.5 ORDER BY 1 DESC",
        "CREATE TABLE t (a INT NOT NULL PRIMARY KEY, b CHAR(4) NOT NULL UNIQUE, "
        "c INT REFERENCES u (x), FOREIGN KEY (c) REFERENCES t (a))",
        "INSERT INTO t (a, b) VALUES (1, 'x')",
        "UPDATE t SET a = a + 1, b = NULL WHERE c = 'y'",
        "CREATE DATABASE 'db'",
    };
    vdb_alloc_fault_hook = fail_when_exhausted;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        int n = 0;
        // Repeats the whole compile with the failure one allocation later each time, until a run
        // finishes without meeting it.
        for (;; ++n) {
            g_allocations_left = n;
            VdbStatement st{};
            int code = vdb_parse_statement(&st, text);
            // The hook leaves the counter negative only if it fired. A value of 0 or more means
            // the text was compiled with at most n allocations.
            bool exhausted = g_allocations_left < 0;
            // Done before the branch, so the successful run that leaves the loop releases its
            // memory as well.
            vdb_statement_clear(&st);
            if (!exhausted) {
                EXPECT_EQ(code, 0);
                break;
            }
            EXPECT_EQ(code, VDB_E_NOMEM) << "allocation " << n;
            EXPECT_EQ(st.tree, nullptr);
            EXPECT_EQ(vdb_pool_level(), 0);
            EXPECT_EQ(vdb_current_statement, nullptr);
        }
        // n is now the number of allocations a full compile makes. If the hook were never asked,
        // the loop would end at once with n at 0 and prove nothing, so a minimum is required.
        EXPECT_GT(n, 3);
    }
    // The hook is global and would act on later tests. The last run also leaves the counter at 0
    // or above, so an allocation there could still be made to fail.
    vdb_alloc_fault_hook = nullptr;
    g_allocations_left = -1;
}

}  // namespace
