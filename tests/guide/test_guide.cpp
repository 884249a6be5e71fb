// The newcomer's guide, docs/first-screen.md, run as a newcomer runs it: its
// command blocks ("```sh") in their order, its files ("```text file=NAME")
// saved wherever the commands before them left the shell, from an empty
// folder, in a pseudo-terminal. The last command starts the screen, which is
// then used as the guide says. The steps are read out of the guide itself, so
// the guide cannot drift from what works.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ptyprogram.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

// A fenced block of the guide: its info string and its lines.
struct GuideBlock {
    std::string info;
    std::string text;
};

std::vector<GuideBlock> guide_blocks(const std::string& markdown) {
    std::vector<GuideBlock> blocks;
    std::istringstream in(markdown);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) {
                inside = false;
            } else {
                inside = true;
                blocks.push_back({line.substr(3), ""});
            }
            continue;
        }
        if (inside) blocks.back().text += line + "\n";
    }
    return blocks;
}

// The file a block asks to be saved as ("text file=NAME"), or "".
std::string saved_as(const GuideBlock& block) {
    const std::string key = "file=";
    const size_t at = block.info.find(key);
    return at == std::string::npos ? "" : block.info.substr(at + key.size());
}

// One shell script of the guide's steps: its commands as written, each file
// written with cat where the guide asks for it to be saved. The shell stops
// at the first command that fails.
std::string guide_script(const std::vector<GuideBlock>& blocks) {
    std::string script = "set -e\n";
    for (const GuideBlock& block : blocks) {
        if (block.info == "sh") {
            script += block.text;
        } else if (const std::string name = saved_as(block); !name.empty()) {
            script += "cat > '" + name + "' <<'GUIDE_FILE_END'\n" + block.text + "GUIDE_FILE_END\n";
        }
    }
    return script;
}

// The guide's program in a pseudo-terminal and the screen it shows.
class GuideRun {
public:
    GuideRun(const std::string& script, const std::vector<std::string>& env, const std::string& cwd)
        : program_({"/bin/bash", script}, env, cwd, ost_test::PtyProgram::Input::kTerminal, 25, 80), screen_(25, 80) {}

    bool type_until(const std::string& keys, const std::string& text) {
        program_.type(keys);
        return wait_shows(text);
    }
    bool wait_shows(const std::string& text) {
        // Guards against a program that hangs; never a measure of speed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            const bool alive = program_.read_some(100);
            screen_.feed(std::string_view(program_.output()).substr(fed_));
            fed_ = program_.output().size();
            if (screen_.shows(text)) return true;
            if (!alive) return false;
        }
        return false;
    }
    ost_test::PtyProgram& program() { return program_; }
    const ost_test::VtScreen& screen() const { return screen_; }

private:
    ost_test::PtyProgram program_;
    ost_test::VtScreen screen_;
    size_t fed_ = 0;
};

TEST(NewcomersGuide, TheStepsFromAnEmptyFolderShowTheNewcomersScreen) {
    const std::string binary = env_dir("OST_BINARY_DIR");
    if (!std::filesystem::exists(binary + "/app/ostrun32") || !std::filesystem::exists(binary + "/tools/vdbsql"))
        GTEST_SKIP() << "ostrun32 and the tools are not built";
    const std::vector<uint8_t> bytes = ost_test::read_file(env_dir("OST_SOURCE_DIR") + "/docs/first-screen.md");
    const std::vector<GuideBlock> blocks = guide_blocks(std::string(bytes.begin(), bytes.end()));
    // Every kind of file the guide promises is written by it.
    std::vector<std::string> files;
    for (const GuideBlock& block : blocks)
        if (!saved_as(block).empty()) files.push_back(saved_as(block));
    EXPECT_EQ(files, (std::vector<std::string>{"hello.txt", "hellomen.txt", "hello.zel", "hello.ini"}));

    // The tree as the guide names it: $OST, with the build in $OST/build.
    ost_test::TempDir tree;
    std::filesystem::create_directory_symlink(binary, tree.file("build"));
    ost_test::TempDir script;
    ost_test::TempDir home;  // the empty folder the newcomer starts in
    const std::string script_path = script.write("guide.sh", guide_script(blocks));
    GuideRun run(script_path,
                 {"OST=" + tree.path(), "HOME=" + home.path(), "TERM=xterm", "PATH=/usr/bin:/bin",
                  "ASAN_OPTIONS=detect_leaks=0", "TMP=" + home.path()},
                 home.path());

    ASSERT_TRUE(run.wait_shows("Your name:")) << run.screen().text() << run.program().errors();
    EXPECT_TRUE(run.wait_shows("Type a name and press F2.")) << run.screen().text();
    EXPECT_TRUE(run.screen().shows("Hello")) << run.screen().text();
    // The name typed, F2 reads the town from the database vdbsql made.
    EXPECT_TRUE(run.type_until("Ann\x1bOQ", "Found Ann.")) << run.screen().text() << run.program().errors();
    EXPECT_TRUE(run.screen().shows("Lyon")) << run.screen().text();
    // The menu bar of the menu script: F10, Right to "Hello", Enter opens its
    // menu; "Leave" asks before the application ends.
    const std::string f10 = "\x1b[21~", right = "\x1bOC", down = "\x1bOB";
    EXPECT_TRUE(run.type_until(f10 + right + "\r", "Find the town")) << run.screen().text();
    EXPECT_TRUE(run.type_until(down + "\r", "Exit the application?")) << run.screen().text();
    run.program().type("\r");
    EXPECT_EQ(run.program().wait_exit(), 0) << run.program().errors();
    EXPECT_TRUE(std::filesystem::exists(home.file("hello/people")));
}

}  // namespace
