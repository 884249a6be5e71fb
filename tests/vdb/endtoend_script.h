// The end-to-end run of a database engine from Zel: one Zel module, the
// screen it works on and the results expected after each step, kept in one
// place so that every engine runs the same script. The engine itself (how it
// is registered, under which name, on which database) is the caller's: see
// EndToEndEngine.
//
// To run it on another engine, register that engine under a name, describe
// how the script reaches it and run the steps on the screen:
//
//   e2e::EndToEndEngine odbc{"odbc", "", "DSN=e2e", "", 19};  // no database to create
//   ost_test::StackedScreens screens;
//   screens.push(e2e::e2e_screen());
//   e2e::e2e_publish(dir, odbc);    // after dm_dbi_init, dm_dbi_init_2 and the engine's registration
//   e2e::e2e_run_steps(odbc);
//
// Each step calls one procedure of the module with sm_zelcall; the fields are
// set before the call and compared after it, and the procedure's return value
// is compared as well: 0, or -1 for any failure (a failed statement ends the
// procedure).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sm_field.h"
#include "sm_zel.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace e2e {

// How the script reaches the engine under test.
struct EndToEndEngine {
    std::string engine;          // the registered engine's name (WITH ENGINE)
    std::string system_options;  // DECLARE CONNECTION options of the connection that creates the database
    std::string database_options;  // options of the connection to the new database
    std::string create_database;   // the SQL text that creates it; empty: the database exists
    int not_null_code;             // the engine's code for NULL in a NOT NULL column (@dmengerrcode)
};

// The engine messages the expectations refer to.
constexpr int kNoMoreRows = 53256;        // DM_NO_MORE_ROWS: not a failure, the procedure goes on
constexpr int kAborted = 53257;           // DM_ABORTED: the interface's message for a failed statement

// The screen: single fields and an array of three occurrences.
inline ost_test::ScreenPtr e2e_screen() {
    return ost_test::ScreenBuilder("e2e", 24, 80)
        .field("new_id", 1, 1, 5)
        .field("name", 2, 1, 20)
        .field("qty", 3, 1, 6)
        .field("id", 5, 1, 5)
        .array(3)
        .build();
}

// The module. %ENGINE%, %SYSTEM%, %DATABASE% and %CREATE% are replaced by the
// engine's texts. Bind values are written "::name" so that Zel hands ":name"
// to the database interface instead of expanding it.
inline const char* e2e_module_text() {
    return "proc create_database\n"
           "  dbms WITH ENGINE %ENGINE%\n"
           "  dbms DECLARE CONNECTION sys WITH %SYSTEM%\n"
           "  sql %CREATE%\n"
           "  dbms CLOSE CONNECTION sys\n"
           "  return 0\n"
           "\n"
           "proc open_database\n"
           "  dbms WITH ENGINE %ENGINE%\n"
           "  dbms DECLARE CONNECTION app WITH %DATABASE%\n"
           "  return 0\n"
           "\n"
           "proc create_table\n"
           "  sql CREATE TABLE items (id INTEGER NOT NULL, name CHAR(20), qty INTEGER)\n"
           "  sql INSERT INTO items VALUES (1, 'one', 10)\n"
           "  return 0\n"
           "\n"
           "proc declare_insert\n"
           "  dbms DECLARE ins CURSOR FOR INSERT INTO items VALUES (::new_id, ::name, ::qty)\n"
           "  return 0\n"
           "\n"
           "proc insert_from_fields\n"
           "  dbms WITH CURSOR ins EXECUTE USING new_id, name, qty\n"
           "  return 0\n"
           "\n"
           "proc commit_work\n"
           "  dbms COMMIT\n"
           "  return 0\n"
           "\n"
           "proc select_one\n"
           "  sql SELECT name, qty FROM items WHERE id = :new_id\n"
           "  return 0\n"
           "\n"
           "proc page_first\n"
           "  dbms DECLARE pg CURSOR FOR SELECT id FROM items ORDER BY id\n"
           "  dbms WITH CURSOR pg EXECUTE\n"
           "  return 0\n"
           "\n"
           "proc page_next\n"
           "  dbms WITH CURSOR pg CONTINUE\n"
           "  return 0\n"
           "\n"
           "proc break_not_null\n"
           "  sql INSERT INTO items (name) VALUES ('nobody')\n"
           "  return 0\n"
           "\n"
           "proc insert_uncommitted\n"
           "  sql INSERT INTO items VALUES (9, 'nine', 90)\n"
           "  return 0\n"
           "\n"
           "proc roll_back\n"
           "  dbms ROLLBACK\n"
           "  return 0\n"
           "\n"
           "proc close_database\n"
           "  dbms CLOSE CONNECTION app\n"
           "  return 0\n";
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// One step: the fields put before the call, the procedure, what it returns
// and the fields (name or name[occurrence]) and "@" values expected after it.
struct Step {
    const char* what;
    Fields put;
    const char* procedure;
    int want_return;
    Fields want;
};

inline std::vector<Step> e2e_steps(const EndToEndEngine& engine) {
    return {
        {"create the database on the system connection", {}, "create_database", 0, {}},
        {"connect to it", {}, "open_database", 0, {}},
        {"create a table and insert with sql", {}, "create_table", 0, {{"@dmrowcount", "1"}}},
        {"declare an insert with bind values", {}, "declare_insert", 0, {}},
        {"insert from fields", {{"new_id", "2"}, {"name", "two"}, {"qty", "20"}}, "insert_from_fields", 0,
         {{"@dmrowcount", "1"}}},
        {"insert from fields again", {{"new_id", "3"}, {"name", "three"}, {"qty", "30"}}, "insert_from_fields", 0, {}},
        {"insert from fields a third time", {{"new_id", "4"}, {"name", "four"}, {"qty", "40"}}, "insert_from_fields",
         0, {}},
        {"a fifth row", {{"new_id", "5"}, {"name", "five"}, {"qty", "50"}}, "insert_from_fields", 0, {}},
        {"commit", {}, "commit_work", 0, {}},
        {"select into single fields", {{"new_id", "3"}, {"name", ""}, {"qty", ""}}, "select_one", 0,
         {{"name", "three"}, {"qty", "30"}}},
        {"the first page of the array", {}, "page_first", 0, {{"id[1]", "1"}, {"id[2]", "2"}, {"id[3]", "3"}}},
        {"the next page", {}, "page_next", 0, {{"id[1]", "4"}, {"id[2]", "5"}, {"id[3]", ""}}},
        {"no page after the last", {}, "page_next", 0, {{"@dmretcode", std::to_string(kNoMoreRows)}}},
        {"NULL in a NOT NULL column", {}, "break_not_null", -1,
         {{"@dmretcode", std::to_string(kAborted)}, {"@dmengerrcode[1]", std::to_string(engine.not_null_code)}}},
        {"insert a row and do not commit", {}, "insert_uncommitted", 0, {}},
        {"the row is seen before the rollback", {{"new_id", "9"}, {"name", ""}}, "select_one", 0, {{"name", "nine"}}},
        {"rollback", {}, "roll_back", 0, {}},
        {"the rollback hid it", {{"new_id", "9"}, {"name", "kept?"}, {"qty", "kept?"}}, "select_one", 0,
         {{"name", ""}, {"qty", ""}}},
        {"a row before closing", {{"new_id", "6"}, {"name", "six"}, {"qty", "60"}}, "insert_from_fields", 0, {}},
        {"closing commits", {}, "close_database", 0, {}},
        {"connect again", {}, "open_database", 0, {}},
        {"the row closed in is there", {{"new_id", "6"}, {"name", ""}, {"qty", ""}}, "select_one", 0,
         {{"name", "six"}, {"qty", "60"}}},
        {"close", {}, "close_database", 0, {}},
    };
}

// The module text for an engine: the script's own module, or another text
// with the same placeholders.
inline std::string e2e_module_for(const EndToEndEngine& engine, std::string text = e2e_module_text()) {
    auto replace_all = [&text](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace_all("%ENGINE%", engine.engine);
    replace_all("%SYSTEM%", engine.system_options);
    replace_all("%DATABASE%", engine.database_options);
    replace_all("%CREATE%", engine.create_database);
    return text;
}

// The text of a field ("name" or "name[n]") or "@" value.
inline std::string e2e_value(const std::string& reference) {
    std::string name = reference;
    int occurrence = 1;
    size_t bracket = reference.find('[');
    if (bracket != std::string::npos) {
        name = reference.substr(0, bracket);
        occurrence = std::stoi(reference.substr(bracket + 1));
    }
    char buffer[256] = "";
    if (sm_i_getfield(buffer, name.c_str(), occurrence) < 0) return "<none>";
    std::string value = buffer;
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// Writes the module for the engine into dir and makes it public.
inline void e2e_publish(ost_test::TempDir& dir, const EndToEndEngine& engine,
                        const std::string& module = e2e_module_text()) {
    std::string path = dir.write("e2e.zel", e2e_module_for(engine, module));
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
}

// Runs one step: puts its fields, calls its procedure and compares the
// result and the fields; want_return -1 means "any failure" (not 0).
inline void e2e_run_step(const Step& step) {
    SCOPED_TRACE(step.what);
    for (const auto& [name, value] : step.put) ASSERT_EQ(sm_n_putfield(name.c_str(), value.c_str()), 0) << name;
    ::testing::internal::CaptureStderr();
    int result = sm_zelcall(step.procedure);
    std::string shown = ::testing::internal::GetCapturedStderr();
    if (step.want_return == -1) {
        EXPECT_NE(result, 0) << shown;
    } else {
        EXPECT_EQ(result, step.want_return) << shown;
    }
    for (const auto& [reference, value] : step.want) EXPECT_EQ(e2e_value(reference), value) << reference;
}

// Runs every step. The screen must be open and the module public.
inline void e2e_run_steps(const EndToEndEngine& engine) {
    for (const Step& step : e2e_steps(engine)) {
        if (engine.create_database.empty() && std::string(step.procedure) == "create_database") continue;
        e2e_run_step(step);
    }
}

}  // namespace e2e
