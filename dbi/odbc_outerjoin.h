// Outer-join rewriting: engine-neutral outer-join clauses in SQL texts.
//
// Application SQL may write an outer join as
//   :{outerjoin emp e LEFT OUTER JOIN dept d ON e.dno = d.dno}
// Before a cursor's statement is prepared, every such clause is replaced by
// the join syntax of the current engine and connection. The engine describes
// that syntax in three OuterJoinTable records (left, right, full) that its
// EngineRecord points to (outer_join_tables), and may answer the fragment
// requests DMOP_OJ_1 .. DMOP_OJ_8 with texts of its own; an empty answer lets
// the tables build the fragment. Which join types a connection can express is
// given by its flags CONN_LEFT_JOIN, CONN_RIGHT_JOIN and CONN_FULL_JOIN: a
// left join on a connection that has only right joins is turned around.
//
// Engines that express outer joins through the WHERE clause give their tables
// a where_operator: each condition is then also added to the statement's
// WHERE clause (in front of its own conditions, or as a new WHERE clause
// before GROUP BY, ORDER BY, HAVING, a closing parenthesis or the end).
#pragma once

// Message numbers of the rewriting.
constexpr int DBI_MSG_OUTER_JOIN_SYNTAX = 53328;
constexpr int DBI_MSG_OUTER_JOIN_MULTIPLE_TABLE = 53329;
constexpr int DBI_MSG_OUTER_JOIN_UNSUPPORTED = 53425;

// Join types of a clause.
constexpr int DBI_JOIN_LEFT = 1;
constexpr int DBI_JOIN_RIGHT = 2;
constexpr int DBI_JOIN_FULL = 3;

// One join type's syntax; the engine owns the record and its texts.
struct OuterJoinTable {
    const char* prefix;          // opens the FROM-side text
    const char* join_word;       // "left outer join"
    const char* on_word;         // introduces the ON conditions
    const char* suffix;          // closes the FROM-side text
    const char* on_operator;     // between the columns of an ON condition; "" none
    const char* where_operator;  // between the columns of a WHERE condition; "" none
    const char* where_text;      // further WHERE text per condition
};

// A parsed clause, handed to the engine as `arg` of the fragment requests.
struct OuterJoinClause {
    char* left_table;
    char* right_table;
    char* left_alias;            // or null
    char* right_alias;           // or null
    char* left_column;           // of the current condition: "q.col" or "col"
    char* right_column;
    int join_type;               // DBI_JOIN_...
};

// Rewrites every ":{outerjoin ...}" clause of *text for the current engine and
// its statement connection. *text is an sm_fmalloc'ed text; on success it is
// replaced by a new one (the old one freed). 0, DBI_MSG_OUTER_JOIN_SYNTAX,
// DBI_MSG_OUTER_JOIN_MULTIPLE_TABLE, DBI_MSG_OUTER_JOIN_UNSUPPORTED, SM_MALLOC,
// -1 (a join type the connection cannot express), DM_NODATABASE, or an
// engine's answer to a fragment request. On failure *text is unchanged.
int dbi_outer_join_rewrite(char** text);
