// The fixture of the Simple MAPI library's tests; see mapi_fixture.h.
#include "mapi_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "corevocab_fixture.h"
#include "platform/dynlib.h"
#include "sm_prop.h"

namespace mapi_test {

namespace {

// Takes two digits at a time, so "4a6f" gives "Jo"; an odd last digit is dropped, and a pair that
// does not start with a hex digit makes std::stoi throw.
std::string unhex(const std::string& hex) {
    std::string out;
    for (size_t k = 0; k + 1 < hex.size(); k += 2) {
        out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    }
    return out;
}

}  // namespace

// The marker lets a failed comparison tell an absent key from one whose value is empty.
std::string get(const Parsed& parsed, const std::string& key) {
    const auto it = parsed.find(key);
    return it != parsed.end() ? it->second : "<missing>";
}

// Runs the Python reader and collects its key=hex lines. OST_SOURCE_DIR must be set, and the path
// must hold no single quote, as the shell command quotes it with them.
Parsed parse_message(const std::string& path) {
    const std::string script = std::string(std::getenv("OST_SOURCE_DIR")) + "/tests/fixtures/mapi/read_mail.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "'";
    Parsed out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::string line;
    // An int holds EOF apart from byte 0xFF. A line is stored only at its newline, so an
    // unfinished last line is dropped.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        // Splits at the first '='; a line without one is skipped, and a repeated key keeps its
        // last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = unhex(line.substr(eq + 1));
        line.clear();
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

SmtpSink::SmtpSink(const std::string& folder, const std::string& password) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::string script = std::string(std::getenv("OST_SOURCE_DIR")) + "/tests/fixtures/mapi/smtp_sink.py";
    // With exec the server replaces the shell, so pclose in the destructor waits for the server
    // itself.
    std::string command = "exec /usr/bin/python3 '" + script + "' '" + folder_ + "'";
    if (!password.empty()) command += " '" + password + "'";
    pipe_ = popen(command.c_str(), "r");
    // The read blocks until the script has written its port and process id, so both are known once
    // the constructor succeeds.
    if (pipe_ == nullptr || std::fscanf(pipe_, "%d %d", &port_, &pid_) != 2) {
        ADD_FAILURE() << "the SMTP server did not start: " << command;
    }
}

SmtpSink::~SmtpSink() {
    // The signal must precede pclose, which waits for the process to end. The test on pid_ matters
    // because kill with 0 or a negative id addresses process groups.
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (pipe_ != nullptr) pclose(pipe_);
}

// Counts up from 1 and stops at the first gap: with 1.eml, 2.eml and 4.eml it returns two paths.
std::vector<std::string> SmtpSink::messages() const {
    std::vector<std::string> out;
    for (int n = 1; std::filesystem::exists(folder_ + "/" + std::to_string(n) + ".eml"); ++n) {
        out.push_back(folder_ + "/" + std::to_string(n) + ".eml");
    }
    return out;
}

// n counts from 1, so messages()[0] belongs to envelope(1). A missing file gives an empty list.
std::vector<std::string> SmtpSink::envelope(int n) const {
    std::ifstream in(folder_ + "/" + std::to_string(n) + ".env");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Binding to port 0 makes the system pick a free port, which getsockname then reads back. Returns
// 0 if either call fails.
int unused_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

void Mapi32Test::SetUp() {
    // Loaded once per process and shared by the later tests; a failed load is remembered too, so
    // the assertion below stops each test.
    static void* library = [] {
        int error = 0;
        void* handle = dynlib_open(OST_MAPI32_LIBRARY, &error);
        EXPECT_NE(handle, nullptr) << dynlib_last_error_text();
        return handle;
    }();
    ASSERT_NE(library, nullptr);
    core_test::start_screen_manager();
    ost_test::ScreenBuilder b("mapiscr", 24, 80);
    b.field("note", 1, 1, 20);
    ASSERT_NE(stack_.push(b.build()), nullptr);
    // had_base_ records that the variable existed, so TearDown can tell an empty value from an
    // unset one.
    if (const char* base = std::getenv("SMBASE")) saved_base_ = base, had_base_ = true;
    setenv("SMBASE", dir_.path().c_str(), 1);
    outbox_ = dir_.file("out");
    std::filesystem::create_directory(outbox_);
    // The two Twin entries give one name to two addresses, which makes that name ambiguous.
    ini_append("[outbox]\naddress=clerk@example.org\noutbox=" + outbox_ +
               "\n[forced5]\nresult=5\n[forced99]\nresult=99\n"
               "[Address Book]\nann@x.org=Ann Lee\ntwin1@x.org=Twin\ntwin2@x.org=Twin\n");
    saved_code_set_ = sm_prop_get_int(PR_APPLICATION, prop("codeset"));
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "outbox"), 0);
    // Blank values here keep a test from depending on what an earlier one set.
    for (const char* name : {"mail_to", "mail_cc", "mail_bcc", "mail_from", "mail_subject"})
        ASSERT_EQ(set(PR_MAIL_SYSTEM, name, ""), 0) << name;
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_receipt", 0), 0);
}

void Mapi32Test::TearDown() {
    set_code_set(saved_code_set_);
    if (had_base_) setenv("SMBASE", saved_base_.c_str(), 1);
    else unsetenv("SMBASE");
}

int Mapi32Test::prop(const char* name) {
    const int id = sm_prop_name_to_id(name);
    EXPECT_GT(id, 0) << name;
    return id;
}

int Mapi32Test::set(ObjectId id, const char* name, const char* value, int index) {
    return sm_prop_set_m_str(id, prop(name), index, value);
}

int Mapi32Test::set(ObjectId id, const char* name, int value, int index) {
    return sm_prop_set_m_int(id, prop(name), index, value);
}

// A null result becomes a marker, since std::string cannot be built from a null pointer.
std::string Mapi32Test::where() {
    const char* text = sm_prop_get_str(PR_MAIL_SYSTEM, prop("mail_mapi_where_failed"));
    return text != nullptr ? text : "<null>";
}

int Mapi32Test::rc() { return sm_prop_get_int(PR_MAIL_SYSTEM, prop("mail_mapi_rc")); }

void Mapi32Test::set_code_set(int code_set) {
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("codeset"), code_set), 0) << code_set;
}

// The temporary stream closes at the end of the statement, so the text is on disk on return.
// Callers supply their own newlines.
void Mapi32Test::ini_append(const std::string& lines) const {
    std::ofstream(dir_.file("mapi32.ini"), std::ios::app) << lines;
}

std::string Mapi32Test::ini_text() const {
    const auto bytes = ost_test::read_file(dir_.file("mapi32.ini"));
    return std::string(bytes.begin(), bytes.end());
}

// Sorted because directory iteration has no specified order.
std::vector<std::string> Mapi32Test::outbox_files() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(outbox_)) out.push_back(entry.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

void Mapi32Test::clear_outbox() const {
    for (const std::string& file : outbox_files()) std::filesystem::remove(file);
}

// Expects exactly one file; otherwise the test fails but continues with an empty text.
std::string Mapi32Test::outbox_text() const {
    const auto files = outbox_files();
    EXPECT_EQ(files.size(), 1u);
    if (files.size() != 1) return "";
    EXPECT_EQ(std::filesystem::path(files[0]).extension(), ".eml");
    const auto bytes = ost_test::read_file(files[0]);
    return std::string(bytes.begin(), bytes.end());
}

// With no single file the result is empty, and get then answers "<missing>" for any key.
Parsed Mapi32Test::read_outbox() const {
    const auto files = outbox_files();
    EXPECT_EQ(files.size(), 1u);
    return files.size() == 1 ? parse_message(files[0]) : Parsed{};
}

}  // namespace mapi_test
