// The SQL parser of the built-in engine.
//
// Reads the scanner's tokens of one statement and builds its tree through the
// constructors of stmt.h. It is a recursive-descent parser of this grammar
// (capitals are keywords, [x] optional, {x} repeated):
//
//   statement-text  statement, and nothing after it (not even ";")
//   statement       CREATE DATABASE name | DROP DATABASE name
//                   | CREATE TABLE table ( element {, element} ) | DROP TABLE table
//                   | CREATE VIEW view [( columns )] AS query-block | DROP VIEW view
//                   | DELETE FROM table [WHERE condition | WHERE CURRENT OF cursor]
//                   | INSERT INTO table [( columns )] (VALUES ( insert-value {, insert-value} ) | query-block)
//                   | UPDATE table SET column = (value | NULL) {, ...} [WHERE condition | WHERE CURRENT OF cursor]
//                   | query-expression [ORDER BY sort-key {, sort-key}]
//   element         column type {NOT NULL [UNIQUE | PRIMARY KEY] | CHECK ( condition )
//                                | REFERENCES table [( columns )]}
//                   | UNIQUE ( columns ) | PRIMARY KEY ( columns ) | CHECK ( condition )
//                   | FOREIGN KEY ( columns ) REFERENCES table [( columns )]
//   type            CHAR ( integer ) | FLOAT | DOUBLE | INT | LONG | DATETIME
//   query-expression  query-term {UNION [ALL] query-term}
//   query-term      query-block | ( query-expression )
//   query-block      SELECT [ALL | DISTINCT] (* | value {, value}) FROM table [alias] {, table [alias]}
//                   [WHERE condition] [GROUP BY column {, column}] [HAVING condition]
//   condition       OR over AND over NOT over ( condition ) or a predicate: comparisons
//                   (also with a subquery, ALL, ANY, SOME), [NOT] BETWEEN, column [NOT] LIKE
//                   literal [ESCAPE literal], column IS [NOT] NULL, [NOT] IN a subquery or a
//                   literal list, EXISTS subquery
//   value           + - over * / over [+ | -] primary; primaries are binds, strings, numbers,
//                   [qualifier .] column, aggregates (COUNT(*), AVG MAX MIN SUM COUNT of
//                   DISTINCT column or [ALL] value) and ( value )
//   literal         bind | string | [+ | -] number
//
// The grammar's refused forms (views, WHERE CURRENT OF, a column CHECK, a
// REFERENCES without columns) are read in full and then fail as syntax errors.
#pragma once

struct VdbStatement;

// Parses the scanner's current text into the current statement's tree.
// Clears vdb_error and opens the statement's top query block first. Returns
// 0 when the text was one complete statement and every action succeeded, 1
// otherwise; vdb_error then holds the action's code, 1 when memory ran out,
// 58 when the text nests deeper than the parser allows, or stays 0 for a
// plain syntax error.
int vdb_parse();

// Compiles a statement text into the statement record's tree: the record
// becomes current, its pool is pushed, its previous tree is released, the
// literal buffer is sized to the text, and the parser runs. A parse that fails
// without a code gives code 10; any failure empties the record again. The pool
// is popped and the current statement cleared afterwards. Returns vdb_error.
int vdb_parse_statement(VdbStatement* st, const char* text);

// Deepest nesting of conditions, values and queries the parser accepts.
enum : int { VDB_PARSE_MAX_DEPTH = 1000 };
