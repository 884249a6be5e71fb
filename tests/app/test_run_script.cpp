// scripts/run.sh --postgres as a user at a terminal meets it, with the build,
// the server and the sample stood in for by small scripts in a copy of the
// tree: while the server starts, the script says so, and keys typed meanwhile
// neither show nor reach the sample.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ptyprogram.h"
#include "support/tempdir.h"

namespace {

std::string script_env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

void write_script(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fputs(text.c_str(), out);
    std::fclose(out);
    ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(RunScript, PostgresStartSaysWhatHappensAndKeepsTypedKeysAway) {
    ost_test::TempDir tree;
    const std::string root = tree.path();
    std::filesystem::create_directories(root + "/scripts");
    std::filesystem::copy_file(script_env_dir("OST_SOURCE_DIR") + "/scripts/run.sh", root + "/scripts/run.sh");
    write_script(root + "/scripts/deps.sh", "exit 0\n");
    write_script(root + "/scripts/pg_odbc_source.sh", "exit 0\n");
    // The server starts when the test lets it (the file "go"), so the keys
    // are typed while it starts, however slow the machine.
    write_script(root + "/scripts/pg_test_server.sh",
                 "if [ \"$1\" = start ]; then\n"
                 "  while [ ! -e '" + root + "/go' ]; do sleep 0.05; done\n"
                 "  echo 'export OST_PG_DATA=" + root + "/pg'\n"
                 "fi\n");
    write_script(root + "/bin/cmake", "exit 0\n");
    // The sample: reads a line and says what it got.
    write_script(root + "/build/app/ostrun32", "echo 'sample ready'\nIFS= read -r line\necho \"sample got [$line]\"\n");

    ost_test::PtyProgram p({"/bin/bash", root + "/scripts/run.sh", "--postgres"},
                           {"PATH=" + root + "/bin:/usr/bin:/bin", "HOME=" + root, "TERM=xterm"}, root);
    ASSERT_TRUE(p.wait_for("starting a PostgreSQL server for the sample")) << p.output() << p.errors();
    p.read_some(200);
    p.mark();
    const size_t before = p.output().size();
    p.type("abc");
    p.read_some(300);
    EXPECT_EQ(p.output().substr(before).find("abc"), std::string::npos) << "typed keys echo: " << p.output();
    write_script(root + "/go", "");
    ASSERT_TRUE(p.wait_for("sample ready")) << p.output() << p.errors();
    p.type("ok\r");
    EXPECT_TRUE(p.wait_for("sample got [ok]")) << p.output();
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}
