// The sample application of examples/ run by ostrun32 in a pseudo-terminal,
// its output read through the terminal emulator of the tests: keys typed and
// waits for what the screen shows, as a user types and reads.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/ptyprogram.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace ost_test {

// The sample application in a pseudo-terminal, its output read through the
// terminal emulator of the tests.
class SampleSession {
public:
    using Program = PtyProgram;
    // first_path, when given, is searched before the sample's own folder;
    // ini is the sample's initialisation file in the build's examples folder.
    explicit SampleSession(const std::string& work, const std::string& first_path = "", int lines = 25,
                           int columns = 80, const std::vector<std::string>& extra = {},
                           const std::string& ini = "sample.ini")
        : examples_(env_dir("OST_BINARY_DIR") + "/examples"),
          program_({env_dir("OST_BINARY_DIR") + "/app/ostrun32", "-ini", examples_ + "/" + ini, "stock"},
                   environment(work, examples_, first_path, extra), work, Program::Input::kTerminal, lines, columns),
          screen_(lines, columns) {}

    static bool built() { return std::filesystem::exists(env_dir("OST_BINARY_DIR") + "/examples/sample.lib"); }
    // The folder a variable of the test environment names ("." when unset).
    static std::string env_dir(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? value : ".";
    }

    // What the SQL statements print when vdbsql runs them on the sample's
    // database in the folder (one row a line, columns separated by tabs; in
    // the C locale the database's code-page bytes as they are); a text in
    // parentheses when the tool cannot run.
    static std::string database_answer(const std::string& folder, const std::string& statements) {
        const std::string query = folder + "/query.sql";
        std::FILE* out = std::fopen(query.c_str(), "wb");
        if (out == nullptr) return "(no query file)";
        std::fputs((statements + "\n").c_str(), out);
        std::fclose(out);
        const std::string command = "cd '" + folder + "' && LC_ALL=C SMBASE='" + env_dir("OST_BASE_DIR") + "' '" +
                                    env_dir("OST_BINARY_DIR") + "/tools/vdbsql' stockdb query.sql > result.txt 2>&1";
        if (std::system(command.c_str()) != 0) return "(vdbsql failed)";
        const std::vector<uint8_t> rows = read_file(folder + "/result.txt");
        return std::string(rows.begin(), rows.end());
    }

    Program& program() { return program_; }
    const ost_test::VtScreen& screen() { return screen_; }

    // Types the keys and waits until the screen shows the text.
    bool type_until(const std::string& keys, const std::string& text) {
        program_.type(keys);
        return wait_shows(text);
    }
    bool wait_shows(const std::string& text) { return wait([&] { return screen_.shows(text); }); }
    // The terminal window takes a new size; the screen is read again when the
    // program has redrawn it.
    void resize(int lines, int columns) {
        update();
        screen_.resize(lines, columns);
        program_.resize(lines, columns);
        settle();
    }
    // Something else writes to the terminal over the program's screen.
    void scribble(const std::string& bytes) {
        update();
        screen_.feed(bytes);
    }
    bool wait_gone(const std::string& text) { return wait([&] { return !screen_.shows(text); }); }
    // Types the keys and reads until the program has been quiet a while.
    void type_and_settle(const std::string& keys) {
        program_.type(keys);
        settle();
    }
    void settle() {
        size_t seen = program_.output().size();
        for (int quiet = 0; quiet < 3;) {
            program_.read_some(100);
            update();
            quiet = program_.output().size() == seen ? quiet + 1 : 0;
            seen = program_.output().size();
        }
    }
    // The cells nobody can read, as a message naming the screen; empty when
    // every cell can be read.
    std::string unreadable(const char* where) {
        settle();
        const auto cells = screen_.unreadable();
        if (cells.empty()) return "";
        std::string out = std::string(where) + ": " + std::to_string(cells.size()) + " unreadable cells, first at row " +
                          std::to_string(cells[0].row) + " column " + std::to_string(cells[0].column) + "\n";
        return out + screen_.text();
    }
    // The row that shows the text, or an empty text.
    std::string row_with(const std::string& text) const {
        for (int r = 0; r < screen_.lines(); ++r)
            if (screen_.row(r).find(text) != std::string::npos) return screen_.row(r);
        return "";
    }
    // The cell where the text starts on the screen.
    const ost_test::VtScreen::Cell* cell_of(const std::string& text) const {
        for (int r = 0; r < screen_.lines(); ++r) {
            const size_t at = screen_.row(r).find(text);
            if (at != std::string::npos) return &screen_.cell(r, static_cast<int>(at));
        }
        return nullptr;
    }

private:
    // Temporary files go into the test's folder, so that a session still
    // running when the test ends (and is killed) leaves none elsewhere.
    static std::vector<std::string> environment(const std::string& work, const std::string& examples,
                                                const std::string& first_path, const std::vector<std::string>& extra) {
        std::vector<std::string> env = {"SMBASE=" + env_dir("OST_BASE_DIR"), "TERM=xterm", "PATH=/usr/bin:/bin",
                                        "ASAN_OPTIONS=detect_leaks=0", "TMP=" + work};
        env.push_back("SMFLIBS=" + examples + "/sample.lib");
        env.push_back("SMPATH=" + (first_path.empty() ? examples : first_path + "|" + examples));
        env.push_back("SMINITZEL=sample.zel");
        // A variable given again takes the place of the one above.
        for (const std::string& added : extra) {
            const std::string name = added.substr(0, added.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
            env.push_back(added);
        }
        return env;
    }
    void update() {
        const std::string& all = program_.output();
        screen_.feed(std::string_view(all).substr(fed_));
        fed_ = all.size();
    }
    template <typename Done>
    bool wait(Done done) {
        // Guards against a program that hangs; never a measure of speed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            update();
            if (done()) return true;
            if (!program_.read_some(50)) {
                update();
                return done();
            }
        }
        return false;
    }

    std::string examples_;
    Program program_;
    ost_test::VtScreen screen_;
    size_t fed_ = 0;
};

}  // namespace ost_test
