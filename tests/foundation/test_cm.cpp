// Configuration management of library members: a recording function of kind
// 26 stands for the source-control tool, and small shell scripts on the search
// path stand for the converters. The library layer's check-out, check-in and
// cancel reach the function; its answers, messages and status texts come back
// as the library's errors, message boxes and reservations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "foundation/cm.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/msgdisplay.h"
#include "foundation/oshooks.h"
#include "pi/pihooks.h"
#include "pi/pimsghook.h"
#include "sm_display.h"
#include "sm_msgbox.h"
#include "support/objwriter.h"
#include "test_lib_support.h"

using namespace lib_test;
using ost_test::ObjWriter;
using ost_test::TempDir;

namespace {

// Gives back the whole file byte for byte. A file that can't be opened yields the same empty
// string as an empty one, so a check that has to tell the two apart must ask the file system.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---- The recording configuration-management function ---------------------------

struct CmCall {
    int operation;
    std::string member;
    std::string member_file;
    std::string file_content;   // the member file's content when the call came
    // The query flag as the library passed it: the tests expect 1 for the questions before a
    // check-out and for the history, and 0 for the check-out itself.
    int query;
    std::string arguments;
    std::string batch_comment;  // "(none)" for a null comment
    // Counts from 1 within a batch; 0 means the call came outside one.
    int batch_position;
};

struct Recorder {
    std::vector<CmCall> calls;
    std::map<int, int> answers;          // by operation (0 unless set)
    std::map<int, std::string> messages; // written into the message buffer
    // Reaches the library only together with a message; without an entry in messages for the
    // operation the caller's options stay as they were.
    int options = 0;
    std::string checkout_text;           // written into the member file by operations 2 and 4
    // Set to "me" by a successful check-out, emptied by a successful check-in or cancel, and read
    // back by the status operation. That makes the library's own reservation checks agree with the
    // calls made before.
    std::map<std::string, std::string> holder;  // the tool's idea of who holds a member
    std::string status_text;             // when set, the work buffer of operation 6
    // 999 marks "not set", because 0, 1, -1 and -2 are all real status answers that a test may
    // want to give.
    int status_answer = 999;             // when not 999, the answer to operation 6

    // The operation numbers in call order, for tests about which call directly follows which.
    std::vector<int> operations() const {
        std::vector<int> ops;
        for (const CmCall& c : calls) ops.push_back(c.operation);
        return ops;
    }
    // Searches from the newest call backwards, and returns null when the operation did not come.
    // The pointer goes into calls, so it must not be used after another call is recorded or the
    // log is cleared.
    const CmCall* last(int operation) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->operation == operation) return &*it;
        return nullptr;
    }
};
// The function gets nothing but an operation and its arguments, so the running test's recorder has
// to reach it through a global. SetUp points it at the fixture's member, and TearDown takes it
// away again.
Recorder* g_rec = nullptr;

// Plays the source-control tool. The call is logged first, so refused operations appear in the log
// too; then any message is written, and after that the operation is answered. Files and holders
// change only when the answer is 0.
int recording_cm(int operation, void* data) {
    auto* args = static_cast<CmArgs*>(data);
    Recorder& r = *g_rec;
    // The strings are copied, since the log is read after the call has returned. Null pointers
    // become empty strings, except the batch comment, where "(none)" keeps a null apart from an
    // empty comment.
    CmCall call{operation, args->member != nullptr ? args->member : "",
                args->member_file != nullptr ? args->member_file : "", "", args->query,
                args->arguments != nullptr ? args->arguments : "",
                args->batch_comment != nullptr ? args->batch_comment : "(none)", args->batch_position};
    // Has to be read during the call: after a check-in the library deletes the temporary file, so
    // a test could not look at it later.
    if (!call.member_file.empty()) call.file_content = read_text(call.member_file);
    r.calls.push_back(call);
    // Tested with count, not with the index operator, which would add an empty message for each
    // operation asked about.
    if (r.messages.count(operation) != 0) {
        std::snprintf(args->message, CM_MESSAGE_MAX, "%s", r.messages[operation].c_str());
        std::snprintf(args->title, CM_MESSAGE_MAX, "Tool");
        *args->options = r.options;
    }
    // The index operator adds a 0 for an operation without an entry, so whatever a test does not
    // configure succeeds.
    const int answer = r.answers[operation];
    // Status returns from inside this block, so an entry in answers has no effect on it; tests
    // steer it through status_answer and status_text, or through the holder.
    if (operation == CM_OP_STATUS) {
        if (r.status_answer != 999) {
            std::snprintf(args->work, CM_STATUS_MAX, "%s", r.status_text.c_str());
            return r.status_answer;
        }
        // An unknown member gets an empty holder here and so counts as free.
        const std::string& who = r.holder[call.member];
        if (who.empty()) return 0;
        // Three fields parted by tabs: revision, user, and date with time. For "main" held by "me"
        // the text is "1.4", "me" and "20240102 030405". The answer 1 says that the asking user is
        // the holder.
        std::snprintf(args->work, CM_STATUS_MAX, "1.4\t%s\t20240102 030405", who.c_str());
        return 1;
    }
    // A refused operation must leave no trace: the member file is not written and the holder stays
    // the same.
    if (answer != 0) return answer;
    // The unnamed stream is closed at the end of the statement, so the text is complete on disk
    // before the library starts a converter on it.
    if (operation == CM_OP_CHECK_OUT || operation == CM_OP_GET) {
        std::ofstream(args->member_file, std::ios::binary) << r.checkout_text;
    }
    // Operation get is left out on purpose of this line: it delivers content but reserves nothing.
    if (operation == CM_OP_CHECK_OUT) r.holder[call.member] = "me";
    if (operation == CM_OP_CHECK_IN || operation == CM_OP_CANCEL) r.holder[call.member].clear();
    return 0;
}

// ---- Commands run for real, and recorded -------------------------------------------

std::vector<std::string>* g_commands = nullptr;

// Stands in for the device hook. Operation 10 brings a command line, which is logged and then
// really run, so the quoting of paths is tested by a real shell; other operations are answered
// with 0 and ignored.
int run_device(int operation, int, void* data) {
    if (operation != 10) return 0;
    const char* command = static_cast<const char*>(data);
    g_commands->emplace_back(command);
    const int status = std::system(command);
    // Unpacks the wait status into the exit code the converter returned. A command that did not
    // end normally, such as one killed by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string>* g_errors = nullptr;
// Collects printed messages in place of the terminal. Null and empty texts are dropped, so a
// non-empty list means that something readable was reported.
int record_error(const char* text, int) {
    if (text != nullptr && *text != '\0') g_errors->emplace_back(text);
    return 0;
}

// The stand-in converters: a text is a name line and the member's bytes.
const char* const kConverters[][2] = {
    {"f2asc",
     "case \"$3\" in *.rpt) tag=R ;; *) tag=S ;; esac; "
     "if [ \"$1\" = -af ]; then { echo \"$tag: $3\"; cat \"$3\"; } > \"$2\"; "
     "else name=$(head -n 1 \"$2\" | sed 's/^[SR]: *//'); tail -n +2 \"$2\" > \"$name\"; fi"},
    {"m2asc",
     "if [ \"$1\" = -af ]; then { echo \"FILE: $3\"; cat \"$3\"; } > \"$2\"; "
     "else name=$(head -n 1 \"$2\" | sed 's/^FILE: *//'); tail -n +2 \"$2\" > \"$name\"; fi"},
    {"bin2hex", "if [ \"$1\" = -cf ]; then cat \"$3\" > \"$2\"; else cat \"$2\" > \"${2%.*}.bin\"; fi"},
    {"zel2bin", "if [ \"$1\" = -afp ]; then cat \"$3\" > \"${3%.*}.asc\"; else cat \"$3\" > \"${3%.*}.zel\"; fi"},
    {"xif2asc", "if [ \"$1\" = -af ]; then cat \"$3\" > \"$2\"; else cat \"$2\" > \"$3\"; fi"},
};

// Gives each test its own library of three members, a converter directory and a temporary
// directory. The library starts unmanaged; a test calls manage() once it has added further
// members. Hooks, the display flag and environment variables belong to the whole process, so SetUp
// saves them and TearDown puts them back.
class CmTest : public ::testing::Test {
protected:
    void SetUp() override {
        kv_lib8_register();
        cm_install();
        g_rec = &rec;
        g_commands = &commands;
        g_errors = &errors;
        saved_device = os_hooks.device;
        os_hooks.device = run_device;
        saved_err = err_print_set_hook(record_error);
        saved_no_display = msg_no_display;
        msg_no_display = 1;
        // Converters first on the search path; temporary files in a directory
        // whose name the shell would split and unquote.
        const std::string bin = tools.file("bin");
        std::filesystem::create_directories(bin);
        // Each pair becomes an executable script named after the converter. The stream closes at
        // the end of its statement, so the script is complete before it gets its execute
        // permission, without which the shell could not run it.
        for (const auto& converter : kConverters) {
            const std::string path = bin + "/" + converter[0];
            std::ofstream(path) << "#!/bin/sh\n" << converter[1] << "\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        // Put in front, so these scripts win over installed converters of the same name. The old
        // path must stay behind them, because the scripts themselves call cat, head, sed and tail.
        setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
        temp = tools.file("my temp's $dir");
        std::filesystem::create_directories(temp);
        const char* tmp = std::getenv("TMP");
        saved_tmp = tmp != nullptr ? tmp : "";
        // Tells an unset TMP from an empty one, so that TearDown can remove the variable again
        // instead of leaving it empty.
        had_tmp = tmp != nullptr;
        setenv("TMP", temp.c_str(), 1);

        // "rec" is the name by which a management line picks the function: it is the first word of
        // what manage() passes.
        static const InstalledFunction functions[] = {
            {"rec", ufn_from(recording_cm), 0, 0, 0, 0},
        };
        int count = 1;
        sm_install(IK_CM_FUNCS, functions, &count);

        lib = create_lib(dir.file("app.lib"));
        ASSERT_NE(lib, nullptr);
        // Must be the name recording_cm stores as holder at a check-out, so that the status text
        // names this library's user.
        kv_lib_user_set(lib, "me");
        // The three members differ in what check-out and check-in run on them: a screen object
        // goes through f2asc, a menu object through m2asc, and plain bytes without an object
        // header through bin2hex.
        ASSERT_EQ(put_member(lib, "main", screen), 0);
        ASSERT_EQ(put_member(lib, "menu", menu), 0);
        ASSERT_EQ(put_member(lib, "notes", bytes_of("plain\nnotes\n")), 0);
    }
    // Also runs when an assertion in SetUp failed, hence the null test on the library. The library
    // is closed first, while the function and the hooks it may use are still in place.
    void TearDown() override {
        if (lib != nullptr) kv_lib_close(lib);
        int none = 0;
        // Installs a list of zero functions, so "rec" is not left for the next test.
        sm_install(IK_CM_FUNCS, nullptr, &none);
        lib_cm_hooks() = LibCmHooks{};
        os_hooks.device = saved_device;
        err_print_set_hook(saved_err);
        msg_no_display = saved_no_display;
        setenv("PATH", saved_path.c_str(), 1);
        if (had_tmp) setenv("TMP", saved_tmp.c_str(), 1);
        else unsetenv("TMP");
        g_rec = nullptr;
    }

    // Puts the library under the function with the given options.
    void manage(const char* line = "rec") { ASSERT_EQ(kv_lib_cm_set(lib, line), 0); }
    // The code of the library's current error. Tests also stream it into their assertions, so that
    // a failed call shows why it failed.
    int error() {
        KvLibError e{};
        kv_lib_error_get(lib, &e);
        return e.code;
    }
    const KvLibMember* member(const char* name) { return kv_lib_member_lookup(lib, name); }
    // True when no exported or converted file was left behind, since TMP points to this directory
    // during a test.
    bool temp_empty() const { return std::filesystem::is_empty(temp); }

    // Builds a minimal object file: a header with the kind, one record holding the body, and the
    // end. The kind matters because the tests expect it to decide the converter, while the body
    // just makes two objects differ.
    static Bytes object(unsigned kind, const std::string& body) {
        ObjWriter w;
        w.header(0x0752, kind).record(1, 0, 0, bytes_of(body)).end();
        return w.bytes();
    }

    TempDir dir;
    TempDir tools;
    std::string temp;
    KvLibrary* lib = nullptr;
    Recorder rec;
    std::vector<std::string> commands;
    std::vector<std::string> errors;
    OsDeviceHook saved_device = nullptr;
    sm_err_print_hook saved_err = nullptr;
    int saved_no_display = 0;
    std::string saved_path, saved_tmp;
    bool had_tmp = false;
    const Bytes screen = object(OBJ_SCREEN, "screen body");
    const Bytes menu = object(OBJ_MENU, "menu body");
};

// Follows a check-out from end to end: the function writes the tool's text into a temporary file,
// f2asc turns it into the member's bytes, the library stores and reserves them, and the temporary
// files go away.
TEST_F(CmTest, CheckOutQueriesThenFetchesAndStoresTheConvertedMember) {
    manage();
    // The first line tells the f2asc script which file to write; the rest is that file's content.
    // So the stored member is "from the tool", without the line "S: main".
    rec.checkout_text = "S: main\nfrom the tool";
    ASSERT_EQ(kv_lib_checkout(lib, "main", 0), 0) << error();
    // Status first (the library's reservation check), then query 8, then 2.
    std::vector<int> ops = rec.operations();
    auto q8 = std::find(ops.begin(), ops.end(), CM_OP_QUERY_CHECK_OUT);
    ASSERT_NE(q8, ops.end());
    // The question and the check-out must be neighbours, with no further status call between them.
    EXPECT_EQ(*(q8 + 1), CM_OP_CHECK_OUT);
    EXPECT_EQ(rec.last(CM_OP_QUERY_CHECK_OUT)->query, 1);
    const CmCall* out = rec.last(CM_OP_CHECK_OUT);
    EXPECT_EQ(out->query, 0);
    EXPECT_EQ(out->member, "main");
    EXPECT_EQ(std::filesystem::path(out->member_file).extension(), ".asc");
    // The converter's binary form is the member now, reserved for this user.
    EXPECT_EQ(get_member(lib, "main"), bytes_of("from the tool"));
    EXPECT_STREQ(member("main")->reserved.user, "me");
    EXPECT_EQ(kv_lib_status_by_name(lib, "main"), MEMBER_STATUS_MINE);
    ASSERT_EQ(commands.size(), 1u);
    // A search limited to position 0 is a prefix test; the rest of the command holds temporary
    // names that change. The prefix ends in a quote because the directory name contains a blank,
    // an apostrophe and a dollar sign, which the shell would otherwise interpret.
    EXPECT_EQ(commands[0].rfind("f2asc -bf '", 0), 0u) << commands[0];
    EXPECT_TRUE(temp_empty());
}

// The way back: the member is exported, converted to text, handed to the function and released.
// The text the function gets must equal the one it delivered at check-out.
TEST_F(CmTest, CheckInExportsConvertsHandsOverAndRemovesTheFile) {
    manage();
    // A complete screen object, so that the member still has its header after the check-out and
    // check-in goes through f2asc again.
    const Bytes edited = object(OBJ_SCREEN, "edited");
    rec.checkout_text = "S: main\n" + std::string(edited.begin(), edited.end());
    ASSERT_EQ(kv_lib_checkout(lib, "main", 0), 0);
    // Drops what the check-out logged, so that the single command and the query found below belong
    // to the check-in.
    commands.clear();
    rec.calls.clear();
    ASSERT_EQ(kv_lib_checkin(lib, "main"), 0) << error();
    std::vector<int> ops = rec.operations();
    auto q7 = std::find(ops.begin(), ops.end(), CM_OP_QUERY_CHECK_IN);
    ASSERT_NE(q7, ops.end());
    EXPECT_EQ(*(q7 + 1), CM_OP_CHECK_IN);
    const CmCall* in = rec.last(CM_OP_CHECK_IN);
    // The converted text names the member, not the temporary file.
    EXPECT_EQ(in->file_content, rec.checkout_text);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].rfind("f2asc -af '", 0), 0u) << commands[0];
    EXPECT_FALSE(std::filesystem::exists(in->member_file));
    EXPECT_TRUE(temp_empty());
    EXPECT_EQ(member("main")->reserved.user[0], '\0');
}

TEST_F(CmTest, EachTypeGoesThroughItsConverter) {
    struct Case {
        const char* member;
        const char* to_member;   // the converter's command at check-out
        const char* to_text;     // and at check-in
        std::string tool_text;   // what the tool hands back at check-out
        Bytes stored;            // the member afterwards
        std::string handed;      // what the tool gets at check-in
    };
    const Bytes edited = object(OBJ_MENU, "menu text");
    const std::string menu_text = "FILE: menu\n" + std::string(edited.begin(), edited.end());
    const Bytes report = object(OBJ_REPORT, "report text");
    // The f2asc script writes the tag "R:" only when its third argument ends in ".rpt", and "S:"
    // otherwise. Getting this text back at check-in thus also proves the extension of the exported
    // file.
    const std::string report_text = "R: report\n" + std::string(report.begin(), report.end());
    const Bytes module = object(OBJ_ZEL, "zel text");
    const std::string module_text(module.begin(), module.end());
    const Bytes xif = object(17, "xif text");
    const std::string xif_text(xif.begin(), xif.end());
    // Added before manage(), because writing a member nobody holds in a managed library first
    // checks it out.
    ASSERT_EQ(put_member(lib, "report", object(OBJ_REPORT, "old report")), 0);
    ASSERT_EQ(put_member(lib, "module", object(OBJ_ZEL, "old module")), 0);
    ASSERT_EQ(put_member(lib, "xif", object(17, "old xif")), 0);
    manage();
    const Case cases[] = {
        {"menu", "m2asc -bf '", "m2asc -af '", menu_text, edited, menu_text},
        {"notes", "bin2hex -xf '", "bin2hex -cf '", "hex of notes", bytes_of("hex of notes"), "hex of notes"},
        {"report", "f2asc -bf '", "f2asc -af '", report_text, report, report_text},
        {"module", "zel2bin -bfp -ezel '", "zel2bin -afp -easc '", module_text, module, module_text},
        {"xif", "xif2asc -bf '", "xif2asc -af '", xif_text, xif, xif_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        commands.clear();
        rec.checkout_text = c.tool_text;
        ASSERT_EQ(kv_lib_checkout(lib, c.member, 0), 0) << error();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].rfind(c.to_member, 0), 0u) << commands[0];
        EXPECT_EQ(get_member(lib, c.member), c.stored);
        // Emptied between the two halves, so that each direction is held to exactly one converter
        // run.
        commands.clear();
        ASSERT_EQ(kv_lib_checkin(lib, c.member), 0) << error();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].rfind(c.to_text, 0), 0u) << commands[0];
        EXPECT_EQ(rec.last(CM_OP_CHECK_IN)->file_content, c.handed);
        EXPECT_TRUE(temp_empty());
    }
}

TEST_F(CmTest, CancelAndGet) {
    manage();
    rec.checkout_text = "S: main\nmine";
    ASSERT_EQ(kv_lib_checkout(lib, "main", 0), 0);
    ASSERT_EQ(kv_lib_cancel(lib, "main"), 0) << error();
    EXPECT_EQ(rec.last(CM_OP_CANCEL)->member, "main");
    EXPECT_EQ(member("main")->reserved.user[0], '\0');

    // Get: the tool's content replaces the member's, which stays free.
    rec.checkout_text = "S: main\nlatest";
    void* context = kv_lib_cm_context(lib);
    ASSERT_NE(context, nullptr);
    // Called directly on the library's management object. It replaces the stored content as a
    // check-out would, "S: main" again being dropped, but the member must end up without a
    // reservation.
    ASSERT_EQ(cm_get(static_cast<CmObject*>(context), lib->number, "main"), 0);
    EXPECT_EQ(rec.last(CM_OP_GET)->member, "main");
    EXPECT_EQ(get_member(lib, "main"), bytes_of("latest"));
    EXPECT_EQ(member("main")->reserved.user[0], '\0');
    EXPECT_TRUE(temp_empty());
}

// A positive refusal means the user cancelled and a negative answer means the tool failed; this
// holds for the question as well as for the check-out proper. Either way the member stays
// unreserved and no temporary file remains.
TEST_F(CmTest, AnswersBecomeLibraryErrors) {
    manage();
    struct Case {
        const char* what;
        int operation;
        int answer;
        int want;
    };
    const Case cases[] = {
        {"query answers 1", CM_OP_QUERY_CHECK_OUT, 1, LIB_ERR_CANCEL},
        {"query answers -3", CM_OP_QUERY_CHECK_OUT, -3, LIB_ERR_BADCM},
        {"check-out answers 1", CM_OP_CHECK_OUT, 1, LIB_ERR_CANCEL},
        {"check-out answers -1", CM_OP_CHECK_OUT, -1, LIB_ERR_BADCM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the refusal of an earlier case would still be set, and a check-out case
        // would fail at the query already.
        rec.answers.clear();
        rec.answers[c.operation] = c.answer;
        EXPECT_EQ(kv_lib_checkout(lib, "main", 0), -1);
        EXPECT_EQ(error(), c.want);
        EXPECT_EQ(member("main")->reserved.user[0], '\0');
        EXPECT_TRUE(temp_empty());
    }
}

TEST_F(CmTest, ABinaryLibraryPassesMembersUnconvertedAndOtherOptionsAreRefused) {
    // The line is a function name, the option -b, and arguments for the tool. The blanks before
    // the arguments are not part of them: the function receives "tool args".
    manage("rec -b  tool args");
    rec.checkout_text = "raw bytes";
    ASSERT_EQ(kv_lib_checkout(lib, "main", 0), 0) << error();
    EXPECT_EQ(get_member(lib, "main"), bytes_of("raw bytes"));
    ASSERT_EQ(kv_lib_checkin(lib, "main"), 0) << error();
    EXPECT_EQ(rec.last(CM_OP_CHECK_IN)->file_content, "raw bytes");
    EXPECT_EQ(rec.last(CM_OP_CHECK_IN)->arguments, "tool args");
    EXPECT_TRUE(commands.empty());

    // Setting the line succeeds even with an option that is not known; the refusal shows at the
    // first operation that needs the tool.
    ASSERT_EQ(kv_lib_cm_set(lib, "rec -x"), 0);
    EXPECT_EQ(kv_lib_checkout(lib, "main", 0), -1);
    EXPECT_EQ(error(), LIB_ERR_BADCM);
}

TEST_F(CmTest, TheFunctionsMessagesAreShown) {
    manage();
    rec.checkout_text = "S: main\nx";
    struct Case {
        const char* what;
        int answer;
        int options;
        bool shown;
    };
    const Case cases[] = {
        {"a failure's message", 1, 0, true},
        {"a success's message, without 0x40", 0, 0, false},
        {"a success's message, with 0x40", 0, CM_SHOW_ON_SUCCESS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        rec.answers.clear();
        rec.answers[CM_OP_QUERY_CHECK_OUT] = c.answer;
        rec.messages[CM_OP_QUERY_CHECK_OUT] = "Checked by the tool";
        rec.options = c.options;
        // The result is ignored on purpose: the first case refuses the check-out and the other two
        // let it pass. What counts is whether the message was printed.
        kv_lib_checkout(lib, "main", 0);
        bool found = false;
        // Looks for the text inside each printed message, so that a title or other text around it
        // does not matter.
        for (const std::string& e : errors) found = found || e.find("Checked by the tool") != std::string::npos;
        EXPECT_EQ(found, c.shown);
        // Frees the member for the next case. After the refused check-out there is nothing to
        // cancel, so this result is ignored too.
        kv_lib_cancel(lib, "main");
        error();
    }
    // cm_message itself.
    EXPECT_EQ(cm_message(5, 0, ""), 5);
    EXPECT_EQ(cm_message(0, 0, "text"), 0);
    // With a text, a failure of 5 is reduced to 1; with the empty text above, the 5 came through
    // unchanged. A success stays 0 with either option.
    EXPECT_EQ(cm_message(5, 0, "text"), 1);
    EXPECT_EQ(cm_message(0, CM_SHOW_ON_SUCCESS, "text"), 0);
}

// The function's answers map to the library's own codes: 0 gives 1, -2 gives 0, 1 gives 2, -1
// gives 3, and an unknown answer gives -1. User and time come from the second and third field of
// the text.
TEST_F(CmTest, StatusAnswersAndTheirTexts) {
    manage();
    void* context = kv_lib_cm_context(lib);
    ASSERT_NE(context, nullptr);
    auto* cm = static_cast<CmObject*>(context);
    struct Case {
        const char* what;
        int answer;
        const char* text;
        int want;
        const char* user;   // null: untouched
        bool timed;
    };
    // User names are cut to the library's limit, so "barbara_long" arrives as "barbara_". Missing
    // tabs leave the outputs alone and the answer stands, but a third field that is no date turns
    // the result into -1, after the user was already copied.
    const Case cases[] = {
        {"nobody holds it", 0, "", 1, nullptr, false},
        {"not managed", -2, "", 0, nullptr, false},
        {"held by the user", 1, "1.2\tann\t20240102 030405", 2, "ann", true},
        {"held by another", -1, "1.2\tbarbara_long\t20240102 030405", 3, "barbara_", true},
        {"a text without a tab", 1, "no tabs", 2, nullptr, false},
        {"a text with one tab", -1, "1.2\tcarl", 3, "carl", false},
        {"a date that does not parse", 1, "1.2\tann\tyesterday", -1, "ann", false},
        {"an unknown answer", 7, "", -1, nullptr, false},
    };
    std::tm t{};
    // Years count from 1900 and months from 0, so this is 2 January 2024, 03:04:05 local time, the
    // same moment as "20240102 030405". The -1 below lets mktime decide about daylight saving
    // time.
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    t.tm_isdst = -1;
    const int32_t when = static_cast<int32_t>(std::mktime(&t));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.status_answer = c.answer;
        rec.status_text = c.text;
        // Preset to a recognisable word, so that the cases without a user can prove that the
        // buffer was not written. The -5 does the same for a time that should have been set.
        char user[LIB_USER_NAME_MAX + 1] = "untouch";
        int32_t time = -5;
        EXPECT_EQ(cm_status(cm, lib->number, "main", user, &time), c.want);
        EXPECT_STREQ(user, c.user != nullptr ? c.user : "untouch");
        if (c.timed) {
            EXPECT_EQ(time, when);
        }
    }
}

TEST_F(CmTest, AvailableAndNew) {
    EXPECT_EQ(cm_available("rec", 1), 1);
    EXPECT_EQ(cm_available("absent", 1), 0);
    // An unknown function name gives no object at all, not one that fails later.
    EXPECT_EQ(cm_new("/x.lib", "absent", nullptr), nullptr);
    // Any call that asks whether the tool is usable is refused from here on, and the refusal
    // carries a message that must be shown.
    rec.answers[CM_OP_USABLE] = 1;
    rec.messages[CM_OP_USABLE] = "Tool not usable";
    EXPECT_EQ(cm_available("rec", 1), 0);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("Tool not usable"), std::string::npos);
    // Refused by the function: the library may not be managed by it.
    ASSERT_EQ(kv_lib_cm_set(lib, "rec"), 0);
    EXPECT_EQ(kv_lib_checkout(lib, "main", 0), -1);
    EXPECT_EQ(error(), LIB_ERR_BADCM);
    // The function still refuses, yet an object is made: creating one needs just a known name. The
    // caller owns it and releases it with cm_free.
    CmObject* cm = cm_new("/x.lib", "rec", "args");
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->magic, CM_MAGIC);
    EXPECT_STREQ(cm->arguments, "args");
    cm_free(cm);
}

// The copy swaps a file path for a member name, but only on a line that starts with the tag and
// has nothing behind the key except blanks or a comment. Everything else is copied as it is.
TEST_F(CmTest, TagLineCopy) {
    struct Case {
        const char* what;
        const char* in;
        const char* out;
    };
    // For "S:   /tmp/x.scr  " the key alone is cut out and "main" put in its place, giving "S:
    // main  ". Tag and key match without regard to case, and the tag keeps the spelling it had in
    // the input.
    const Case cases[] = {
        {"tag and key", "S: /tmp/x.scr\n", "S: main\n"},
        {"caseless tag and key", "s: /TMP/X.SCR\n", "s: main\n"},
        {"blanks around the key kept", "S:   /tmp/x.scr  \n", "S:   main  \n"},
        {"no blank after the tag", "S:/tmp/x.scr\n", "S:main\n"},
        {"a # comment kept", "S: /tmp/x.scr # name\n", "S: main # name\n"},
        {"a // comment kept", "S: /tmp/x.scr// name\n", "S: main// name\n"},
        {"a /* comment kept", "S: /tmp/x.scr /* n */\n", "S: main /* n */\n"},
        {"more after the key: unchanged", "S: /tmp/x.scr and more\n", "S: /tmp/x.scr and more\n"},
        {"another key: unchanged", "S: /tmp/y.scr\n", "S: /tmp/y.scr\n"},
        {"tag not at the start: unchanged", " S: /tmp/x.scr\n", " S: /tmp/x.scr\n"},
        {"other lines copied", "first\nS: /tmp/x.scr\nlast", "first\nS: main\nlast"},
        {"the last line without its end", "S: /tmp/x.scr", "S: main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = dir.write("in.txt", std::string_view(c.in));
        const std::string out = dir.file("out.txt");
        ASSERT_EQ(cm_tag_line_copy(in.c_str(), out.c_str(), "S:", "/tmp/x.scr", "main"), 0);
        EXPECT_EQ(read_text(out), c.out);
    }
    // An input that can't be opened gives -1, and so does an output that can't be created, as in
    // the last check with its missing directory.
    EXPECT_EQ(cm_tag_line_copy(dir.file("missing").c_str(), dir.file("o").c_str(), "S:", "k", "r"), -1);
    const std::string in = dir.write("in.txt", std::string_view("x\n"));
    EXPECT_EQ(cm_tag_line_copy(in.c_str(), dir.file("no/such/dir/o").c_str(), "S:", "k", "r"), -1);
}

// The options the function writes reach the message box as they are: 0x40,
// which also makes a success's message shown, is the information icon.
MsgDisplayRequest g_box{};
int g_boxes = 0;
// Answers in place of a display driver. The request is copied, so the test can look at it after
// the call has returned; other control operations are passed over with 0.
int capture_box(int operation, int, void* data) {
    if (operation != PI_CTL_MSGDLG_OPEN) return 0;
    g_box = *static_cast<MsgDisplayRequest*>(data);
    ++g_boxes;
    return SM_IDOK;  // the driver ran the box itself
}

TEST_F(CmTest, TheFunctionsOptionsReachTheMessageBox) {
    manage();
    struct Case {
        const char* what;
        int answer;
        int options;
        int want_result;
    };
    // The result follows the function's answer, not the box: a success stays 0 even when the box
    // offers two buttons, and a failure gives 1.
    const Case cases[] = {
        {"a success shown with the information icon", 0, SM_MB_ICONINFORMATION, 0},
        {"a success shown with the information icon and two buttons", 0, SM_MB_ICONINFORMATION | SM_MB_OKCANCEL, 0},
        {"a failure with a warning icon", 1, SM_MB_ICONWARNING, 1},
    };
    const ControlHook saved = xi_set_control_hook(capture_box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes = 0;
        rec.answers.clear();
        rec.answers[CM_OP_INFO] = c.answer;
        rec.messages[CM_OP_INFO] = "Revision 1.4";
        rec.options = c.options;
        char buffer[CM_MESSAGE_MAX] = {};
        EXPECT_EQ(cm_info(lib->number, "main", buffer), c.want_result);
        ASSERT_EQ(g_boxes, 1);
        EXPECT_EQ(g_box.options, c.options);
        // The icon is the icon part of the options alone: for the information icon combined with
        // two buttons, the button bits must not show up in it.
        EXPECT_EQ(g_box.icon, c.options & SM_MB_ICONMASK);
    }
    // The history query only reports its message; it is a query (flag 1).
    g_boxes = 0;
    rec.answers.clear();
    rec.messages[CM_OP_HISTORY] = "1.1 1.2 1.3";
    // Needed because the history is answered with 0, and a success's message is shown only with
    // this bit set.
    rec.options = SM_MB_ICONINFORMATION;
    EXPECT_EQ(cm_history(lib->number, "main"), 0);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(rec.last(CM_OP_HISTORY)->query, 1);
    EXPECT_EQ(rec.last(CM_OP_HISTORY)->member, "main");
    xi_set_control_hook(saved);
    // A library without configuration management has no object to ask.
    ASSERT_EQ(kv_lib_cm_set(lib, nullptr), 0);
    EXPECT_EQ(cm_history(lib->number, "main"), -1);
}


// Opening a member for writing is an implicit check-out: the tool is called during the open, and
// the written bytes then go to a copy that the holder alone sees until check-in.
TEST_F(CmTest, WritingAMemberNobodyHoldsWritesTheWritersPrivateCopy) {
    manage();
    rec.checkout_text = "S: main\nfrom the tool";
    KvFile* file = kv_lib_member_open(lib, "main", MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, -1);
    ASSERT_NE(file, nullptr) << error();
    EXPECT_NE(rec.last(CM_OP_CHECK_OUT), nullptr);
    ASSERT_EQ(kv_file_write(file, "edited by me", 12), 12);
    kv_file_close(file, 0);
    EXPECT_EQ(error(), 0);
    // The writer reads what it wrote; every other user still the original.
    EXPECT_EQ(get_member(lib, "main"), bytes_of("edited by me"));
    EXPECT_EQ(kv_lib_status_by_name(lib, "main"), MEMBER_STATUS_MINE);
    // A second handle on the same library file under another user name. It must read the original
    // screen, neither the tool's text nor the edit.
    KvLibrary* other = open_lib(dir.file("app.lib"), 0);
    ASSERT_NE(other, nullptr);
    kv_lib_user_set(other, "you");
    EXPECT_EQ(get_member(other, "main"), screen);
    kv_lib_close(other);
}


// As above, but the file is opened for reading first, so the check-out has to happen in the reopen
// and the existing handle has to move on to the private copy.
TEST_F(CmTest, AMemberReadThenReopenedForWritingIsCheckedOutFirst) {
    manage();
    rec.checkout_text = "S: main\nfrom the tool";
    KvFile* file = kv_lib_member_open(lib, "main", 0, -1);
    ASSERT_NE(file, nullptr) << error();
    // Truncation matters for the result: the checked-out text "from the tool" has 13 bytes and the
    // edit 12, so without it an "l" would remain at the end.
    ASSERT_EQ(kv_file_reopen(file, MEMBER_MODE_WRITE | MEMBER_MODE_TRUNCATE), 0) << error();
    EXPECT_NE(rec.last(CM_OP_CHECK_OUT), nullptr);
    ASSERT_EQ(kv_file_write(file, "edited by me", 12), 12);
    kv_file_close(file, 0);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(get_member(lib, "main"), bytes_of("edited by me"));
    EXPECT_EQ(kv_lib_status_by_name(lib, "main"), MEMBER_STATUS_MINE);
    KvLibrary* other = open_lib(dir.file("app.lib"), 0);
    ASSERT_NE(other, nullptr);
    kv_lib_user_set(other, "you");
    EXPECT_EQ(get_member(other, "main"), screen);
    kv_lib_close(other);
}

// The check-in calls of a batch carry its comment and each member's place in
// it; outside a batch there is no comment, except that a runtime without a
// display (I_NODISP, nobody to ask) passes "<batch>".
TEST_F(CmTest, CheckInsCarryTheBatchCommentAndPlace) {
    manage();
    enum End { kAlone, kCheckIn, kCancel };
    struct Case {
        const char* what;
        int no_display;
        End end;                 // main and menu ended by one batch, else main checked in alone
        const char* comment;     // what the calls for each member get
    };
    // The order matters: a lone check-in after a batch shows that the batch's comment is gone, and
    // the last case also sets I_NODISP back to 0 for the tests that follow.
    const Case cases[] = {
        {"batch", 0, kCheckIn, "release 4"},
        {"alone after the batch", 0, kAlone, "(none)"},
        {"alone, no display", 1, kAlone, "<batch>"},
        {"batch, no display", 1, kCheckIn, "release 4"},
        {"batch cancelled", 0, kCancel, "release 4"},
        {"alone, display again", 0, kAlone, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_iset(I_NODISP, c.no_display);
        std::vector<std::string> members = {"main"};
        if (c.end != kAlone) members.push_back("menu");
        for (const std::string& name : members) {
            rec.checkout_text = name == "main" ? "S: main\nm" : "FILE: menu\nn";
            ASSERT_EQ(kv_lib_checkout(lib, name.c_str(), 0), 0) << name << " " << error();
        }
        // The check-outs above ran before the batch began and so carry no batch comment; they must
        // not be among the calls examined below.
        rec.calls.clear();
        if (c.end != kAlone) {
            std::string comment = "release 4";
            ASSERT_EQ(kv_lib_batch_begin(lib, comment.c_str()), 0);
            comment = "changed";  // the batch keeps its own copy
            for (const std::string& name : members) ASSERT_EQ(kv_lib_checkin(lib, name.c_str()), 0);
            EXPECT_EQ(rec.last(CM_OP_CHECK_IN), nullptr);  // deferred to the end
            // 1 carries out the deferred check-ins and 0 cancels the check-outs instead.
            ASSERT_EQ(kv_lib_batch_end(lib, c.end == kCheckIn ? 1 : 0), 0) << error();
        } else {
            ASSERT_EQ(kv_lib_checkin(lib, "main"), 0) << error();
        }
        // A check-in is asked (7) and done (1); a cancel only done (3).
        const std::vector<int> operations = c.end == kCancel ? std::vector<int>{CM_OP_CANCEL}
                                                             : std::vector<int>{CM_OP_QUERY_CHECK_IN, CM_OP_CHECK_IN};
        for (size_t i = 0; i < members.size(); ++i) {
            SCOPED_TRACE(members[i]);
            // main is 1 and menu is 2, in the order they were given to the batch; a lone check-in
            // has place 0.
            const int position = c.end != kAlone ? static_cast<int>(i) + 1 : 0;
            std::vector<int> seen;
            for (const CmCall& call : rec.calls) {
                if (call.member != members[i]) continue;
                // Skips status calls and others that are not part of ending the check-out. What
                // remains must match exactly, so a repeated or missing call fails the comparison
                // further down.
                if (std::find(operations.begin(), operations.end(), call.operation) == operations.end()) continue;
                seen.push_back(call.operation);
                EXPECT_EQ(call.batch_comment, c.comment) << call.operation;
                EXPECT_EQ(call.batch_position, position) << call.operation;
            }
            EXPECT_EQ(seen, operations);
            EXPECT_EQ(member(members[i].c_str())->reserved.user[0], '\0');
        }
        // Every call carries it, the question whether the tool is usable too.
        rec.calls.clear();
        EXPECT_EQ(cm_available("rec", lib->number), 1);
        ASSERT_NE(rec.last(CM_OP_USABLE), nullptr);
        EXPECT_EQ(rec.last(CM_OP_USABLE)->batch_comment, c.no_display != 0 ? "<batch>" : "(none)");
    }
}

// The middleware hook is asked before every call that is no query and may
// put another function in the tool's place.
std::vector<int>* g_replaced_ops = nullptr;
// The library number of each question the middleware was asked, one entry per question.
std::vector<int>* g_asked_for = nullptr;
bool g_replace = false;

// Logs that it was chosen and then passes the call on to the recorder, so that a check-out and
// check-in work the same with and without the replacement.
int replacement_cm(int operation, void* data) {
    g_replaced_ops->push_back(operation);
    return recording_cm(operation, data);
}

// Notes each question, and when g_replace is set writes another function through the pointer it
// was given; otherwise the tool's own function stays in place.
int replacing_middleware(int request, void* data) {
    if (request != CM_MIDDLEWARE_REPLACE) return 0;
    auto* replace = static_cast<CmFunctionReplace*>(data);
    g_asked_for->push_back(replace->library_number);
    if (g_replace) *replace->function = replacement_cm;
    return 0;
}

TEST_F(CmTest, TheMiddlewareMayReplaceTheToolBeforeEachOperation) {
    manage();
    std::vector<int> replaced;
    std::vector<int> asked;
    g_replaced_ops = &replaced;
    g_asked_for = &asked;
    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = replacing_middleware;
    // The first round shows that the hook is asked even if it changes nothing; the second compares
    // the calls that reached the replacement.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        g_replace = replace;
        replaced.clear();
        asked.clear();
        rec.calls.clear();
        rec.checkout_text = "S: main\nm";
        ASSERT_EQ(kv_lib_checkout(lib, "main", 0), 0) << error();
        ASSERT_EQ(kv_lib_checkin(lib, "main"), 0) << error();
        std::vector<int> operations;  // the calls that are no queries
        for (const CmCall& call : rec.calls)
            if (call.query == 0) operations.push_back(call.operation);
        ASSERT_FALSE(operations.empty());
        EXPECT_NE(std::find(operations.begin(), operations.end(), CM_OP_CHECK_OUT), operations.end());
        EXPECT_NE(std::find(operations.begin(), operations.end(), CM_OP_CHECK_IN), operations.end());
        // One question for each call that is no query, each naming this library.
        EXPECT_EQ(asked, std::vector<int>(operations.size(), lib->number));
        // Same operations in the same order. The check-in's query follows a replaced check-out and
        // is still missing from the list, so a replacement holds for one call and must be given
        // anew for the next.
        EXPECT_EQ(replaced, replace ? operations : std::vector<int>{});
        // The queries before check-out and check-in went to the tool itself.
        EXPECT_NE(rec.last(CM_OP_QUERY_CHECK_OUT), nullptr);
        EXPECT_NE(rec.last(CM_OP_QUERY_CHECK_IN), nullptr);
    }
    os_hooks.middleware = saved;
}

}  // namespace
