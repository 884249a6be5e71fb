// The column list of each new statement, end to end from Zel: selects of
// different column counts and types in a row, on the default cursor and on
// named cursors, each fetched into the fields its own columns name. Every
// engine runs the same table (see endtoend_script.h for how an engine is
// described and registered).
//
// Before every select all four fields hold "?": a select must fill exactly
// the fields of its own columns, with their values, and leave the others.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "endtoend_script.h"

namespace e2e {

// The fields: one for each column of the table "items".
inline ost_test::ScreenPtr columns_screen() {
    return ost_test::ScreenBuilder("cols", 24, 80)
        .field("id", 1, 1, 5)
        .field("name", 2, 1, 20)
        .field("qty", 3, 1, 8)
        .field("price", 4, 1, 12)
        .build();
}

// How a select reaches the interface.
enum class Via {
    kSql,            // sql <select> (the default cursor)
    kDeclareDefault,  // DECLARE default_cursor CURSOR FOR <select>, then EXECUTE default_cursor
    kExecDefault,     // EXEC <select> on the current cursor, the default one after kSql
    kDeclareNamed,    // DECLARE c1 CURSOR FOR <select>, then WITH CURSOR c1 EXECUTE
    kAgainNamed,      // WITH CURSOR c1 EXECUTE: c1's statement once more
};

struct Select {
    Via via;
    const char* sql;  // empty for kAgainNamed
    Fields want;      // the fields the select fills; every other field keeps "?"
};

struct ColumnCase {
    const char* what;
    std::vector<Select> selects;
};

inline const std::vector<ColumnCase>& column_cases() {
    static const std::vector<ColumnCase> cases = {
        {"sql: two columns, then one of another type",
         {{Via::kSql, "SELECT id, name FROM items WHERE id = 7", {{"id", "7"}, {"name", "Bolts"}}},
          {Via::kSql, "SELECT qty FROM items WHERE id = 7", {{"qty", "120"}}}}},
        {"sql: one, three, then two columns",
         {{Via::kSql, "SELECT name FROM items WHERE id = 8", {{"name", "Nuts"}}},
          {Via::kSql, "SELECT price, qty, id FROM items WHERE id = 7", {{"price", "12.5"}, {"qty", "120"}, {"id", "7"}}},
          {Via::kSql, "SELECT name, price FROM items WHERE id = 8", {{"name", "Nuts"}, {"price", "3"}}}}},
        {"sql: the same columns in another order",
         {{Via::kSql, "SELECT id, name FROM items WHERE id = 8", {{"id", "8"}, {"name", "Nuts"}}},
          {Via::kSql, "SELECT name, id FROM items WHERE id = 7", {{"name", "Bolts"}, {"id", "7"}}}}},
        {"default cursor declared by name",
         {{Via::kDeclareDefault, "SELECT id, price FROM items WHERE id = 7", {{"id", "7"}, {"price", "12.5"}}},
          {Via::kDeclareDefault, "SELECT name FROM items WHERE id = 8", {{"name", "Nuts"}}},
          {Via::kDeclareDefault, "SELECT qty, name, id FROM items WHERE id = 8",
           {{"qty", "4000"}, {"name", "Nuts"}, {"id", "8"}}}}},
        {"EXEC on the default cursor after sql",
         {{Via::kSql, "SELECT id, qty FROM items WHERE id = 7", {{"id", "7"}, {"qty", "120"}}},
          {Via::kExecDefault, "SELECT name FROM items WHERE id = 7", {{"name", "Bolts"}}}}},
        {"named cursor declared again",
         {{Via::kDeclareNamed, "SELECT id, name FROM items WHERE id = 7", {{"id", "7"}, {"name", "Bolts"}}},
          {Via::kDeclareNamed, "SELECT qty, price FROM items WHERE id = 8", {{"qty", "4000"}, {"price", "3"}}},
          {Via::kDeclareNamed, "SELECT name FROM items WHERE id = 8", {{"name", "Nuts"}}}}},
        {"named and default cursors in turn",
         {{Via::kDeclareNamed, "SELECT id, name FROM items WHERE id = 8", {{"id", "8"}, {"name", "Nuts"}}},
          {Via::kSql, "SELECT price FROM items WHERE id = 7", {{"price", "12.5"}}},
          {Via::kAgainNamed, "", {{"id", "8"}, {"name", "Nuts"}}},
          {Via::kSql, "SELECT qty, id FROM items WHERE id = 7", {{"qty", "120"}, {"id", "7"}}}}},
    };
    return cases;
}

// The Zel statements of one select.
inline std::string column_select_text(const Select& select) {
    std::string sql = select.sql;
    switch (select.via) {
        case Via::kSql: return "  sql " + sql + "\n";
        case Via::kDeclareDefault:
            return "  dbms DECLARE default_cursor CURSOR FOR " + sql + "\n  dbms EXECUTE default_cursor\n";
        case Via::kExecDefault: return "  dbms EXEC " + sql + "\n";
        case Via::kDeclareNamed: return "  dbms DECLARE c1 CURSOR FOR " + sql + "\n  dbms WITH CURSOR c1 EXECUTE\n";
        case Via::kAgainNamed: return "  dbms WITH CURSOR c1 EXECUTE\n";
    }
    return "";
}

// The procedure of select j of case i.
inline std::string column_proc_name(size_t i, size_t j) {
    std::string name = "c";
    name += std::to_string(i);
    name += 's';
    name += std::to_string(j);
    return name;
}

// The module: a procedure that makes the table, and one per select.
inline std::string columns_module_text() {
    std::string text =
        "proc make_items\n"
        "  dbms WITH ENGINE %ENGINE%\n"
        "  dbms DECLARE CONNECTION sys WITH %SYSTEM%\n"
        "  sql %CREATE%\n"
        "  dbms CLOSE CONNECTION sys\n"
        "  dbms DECLARE CONNECTION app WITH %DATABASE%\n"
        "  sql CREATE TABLE items (id INTEGER NOT NULL, name CHAR(20), qty INTEGER, price FLOAT)\n"
        "  sql INSERT INTO items VALUES (7, 'Bolts', 120, 12.5)\n"
        "  sql INSERT INTO items VALUES (8, 'Nuts', 4000, 3)\n"
        "  return 0\n";
    const auto& cases = column_cases();
    for (size_t i = 0; i < cases.size(); ++i)
        for (size_t j = 0; j < cases[i].selects.size(); ++j)
            text += "\nproc " + column_proc_name(i, j) + "\n" + column_select_text(cases[i].selects[j]) + "  return 0\n";
    return text;
}

// Makes the table and runs every case. The columns screen must be open and
// columns_module_text() public.
inline void columns_run_cases() {
    ASSERT_EQ(sm_zelcall("make_items"), 0);
    const auto& cases = column_cases();
    const char* const fields[] = {"id", "name", "qty", "price"};
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (size_t j = 0; j < cases[i].selects.size(); ++j) {
            const Select& select = cases[i].selects[j];
            std::string what = "select " + std::to_string(j + 1) + ": " + column_select_text(select);
            Step step{what.c_str(), {}, "", 0, {}};
            std::string procedure = column_proc_name(i, j);
            step.procedure = procedure.c_str();
            for (const char* field : fields) {
                step.put.emplace_back(field, "?");
                std::string want = "?";
                for (const auto& [name, value] : select.want)
                    if (name == field) want = value;
                step.want.emplace_back(field, want);
            }
            e2e_run_step(step);
        }
    }
}

}  // namespace e2e
