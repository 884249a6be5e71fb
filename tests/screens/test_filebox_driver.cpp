// The file and directory boxes under a presentation driver: the request
// record the driver gets, where each call starts, what is remembered of the
// directories the driver comes back with, and the answer the caller gets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pi/pihooks.h"
#include "screens/filebox.h"
#include "screens/scropen.h"
#include "sm_alloc.h"
#include "sm_filebox.h"
#include "support/tempdir.h"

namespace {

struct Call {
    int operation = 0;
    int options = 0;
    std::string start, filter, title;
    bool debugger_quiet = false;
};

std::vector<Call> g_calls;
// What the driver answers: the path and directory it stores (empty: none),
// the flags word, and its own answer.
std::string g_path, g_directory;
int g_flags = 0;
int g_answer = 1;

char* copy_or_null(const std::string& text) { return text.empty() ? nullptr : sm_strdup(text.c_str()); }

int recording_driver(int operation, int value, void* data) {
    if (operation != CTL_FILE_DIALOG && operation != CTL_DIRECTORY_DIALOG) return 0;
    auto* request = static_cast<FileboxRequest*>(data);
    g_calls.push_back({operation, value, request->start, request->filter, request->title,
                       scr_window_hooks().debugger == nullptr});
    *request->path = copy_or_null(g_path);
    *request->directory = copy_or_null(g_directory);
    request->flags = g_flags;
    return g_answer;
}

void debugger(int, int, const void*) {}

class FileBoxDriver : public ::testing::Test {
protected:
    void SetUp() override {
        start_dir = std::filesystem::current_path().string();
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        here = std::filesystem::current_path().string();
        fbx_forget();
        g_calls.clear();
        g_path.clear();
        g_directory.clear();
        g_flags = 0;
        g_answer = 1;
        previous = xi_set_control_hook(recording_driver);
    }
    void TearDown() override {
        xi_set_control_hook(previous);
        fbx_forget();
        ::chdir(start_dir.c_str());
    }
    // Runs the file box; the name in *name.
    int box(std::string* name, const char* filter, const char* directory = nullptr, int options = 0,
            int size = 261) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, 'x');
        const int answer = sm_filebox(buffer.data(), size, directory, filter, "Pick", options);
        *name = buffer.data();
        return answer;
    }

    ost_test::TempDir dir;
    std::string start_dir, here;
    ControlHook previous = nullptr;
};

// Where a call starts: a given directory wins; a filter without wildcards
// starts where the empty filter last ended ("." when it never did); a
// wildcard filter where it last ended, else in the current directory.
TEST_F(FileBoxDriver, WhereEachCallStarts) {
    std::string name;
    box(&name, "*.txt");
    box(&name, "notes");
    box(&name, "");
    box(&name, "*.txt", "/given");
    g_directory = "/elsewhere";
    box(&name, "");        // remembered for ""
    box(&name, "*.dat");   // remembered for "*.dat"
    g_directory.clear();
    box(&name, "notes");
    box(&name, "*.dat");
    box(&name, "*.txt");
    const std::vector<std::string> want = {here, ".", ".", "/given", ".", here, "/elsewhere", "/elsewhere", here};
    ASSERT_EQ(g_calls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_calls[i].operation, CTL_FILE_DIALOG);
        EXPECT_EQ(g_calls[i].start, want[i]);
        EXPECT_EQ(g_calls[i].title, "Pick");
        EXPECT_TRUE(g_calls[i].debugger_quiet);
    }
}

// At most ten filters keep a directory; one already held is still replaced
// when the table is full. The driver's directory takes the first place of
// the recent list.
TEST_F(FileBoxDriver, RememberedDirectoriesAreBounded) {
    std::string name;
    for (int i = 0; i < 11; ++i) {
        g_directory = "/d" + std::to_string(i);
        box(&name, ("*." + std::to_string(i)).c_str());
    }
    EXPECT_EQ(fbx_directory_for("*.0"), "/d0");
    EXPECT_EQ(fbx_directory_for("*.9"), "/d9");
    EXPECT_EQ(fbx_directory_for("*.10"), "");
    g_directory = "/again";
    box(&name, "*.3");
    EXPECT_EQ(fbx_directory_for("*.3"), "/again");
    const std::vector<std::string> recent = fbx_recent_directories();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front(), "/again");
    EXPECT_LE(recent.size(), FBX_RECENT_MAX);
}

// The answer: the bare name for a file of the current directory, the path
// for one elsewhere; the check-box flags only with a name; -1 when the
// name does not fit; 0 and an empty buffer when nothing was chosen.
TEST_F(FileBoxDriver, TheAnswer) {
    const struct {
        const char* what;
        std::string path;
        int flags;
        int size;
        int want;
        std::string want_name;
    } cases[] = {
        {"in the current directory", here + "/a.txt", SM_FB_CHECK1, 261, 1 | SM_FB_CHECK1, "a.txt"},
        {"elsewhere", "/tmp/b.txt", SM_FB_CHECK1 | SM_FB_CHECK2, 261, 1 | SM_FB_CHECK1 | SM_FB_CHECK2, "/tmp/b.txt"},
        {"other bits of the flags word are not passed on", "/tmp/b.txt", 0x41, 261, 1, "/tmp/b.txt"},
        {"too long", "/tmp/abcdefgh.txt", 0, 5, -1, "/tmp"},
        {"nothing chosen: no flags", "", SM_FB_CHECK2, 261, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_path = c.path;
        g_flags = c.flags;
        std::string name;
        EXPECT_EQ(box(&name, "*", nullptr, 0, c.size), c.want);
        EXPECT_EQ(name, c.want_name);
    }
}

// The directory box hands the driver the same record with its own operation
// and answers the directory the driver stored; the debugger hook is quiet
// while the driver runs and back afterwards.
TEST_F(FileBoxDriver, DirectoryBox) {
    auto* saved = scr_window_hooks().debugger;
    scr_window_hooks().debugger = debugger;
    g_path = "/not/used.txt";
    g_directory = "/picked";
    char result[261] = "x";
    EXPECT_EQ(fbx_dirbox(result, sizeof result, nullptr, "*.txt", "Folder", 7), 1);
    EXPECT_STREQ(result, "/picked");
    EXPECT_EQ(scr_window_hooks().debugger, debugger);
    scr_window_hooks().debugger = saved;
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].operation, CTL_DIRECTORY_DIALOG);
    EXPECT_EQ(g_calls[0].options, 7);
    EXPECT_EQ(g_calls[0].title, "Folder");
    EXPECT_TRUE(g_calls[0].debugger_quiet);
    EXPECT_EQ(fbx_directory_for("*.txt"), "/picked");
}

}  // namespace
