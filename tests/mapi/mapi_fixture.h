// The fixture of the tests of our own Simple MAPI library: the screen manager
// started, the build's libmapi32.so loaded before the transport asks for
// "mapi32.dll", and a settings file mapi32.ini in a temporary base directory
// with these profiles:
//
//   outbox     address clerk@example.org, outbox folder <dir>/out
//   forced5    answers 5 to every send; forced99 answers 99
//
// and an address book that holds "Ann Lee" once and "Twin" twice.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sm_screen.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace mapi_test {

// What Python's email package reads from a message: "header:<name in lower case>" and
// "part<k>:type|charset|encoding|filename|content" (content as UTF-8 text for
// text parts, the bytes for others).
using Parsed = std::map<std::string, std::string>;

// One value of a parsed message, "<missing>" when it has none.
std::string get(const Parsed& parsed, const std::string& key);

// Parses a message file with the email package.
Parsed parse_message(const std::string& path);

// The loopback SMTP server of tests/fixtures/mapi/smtp_sink.py, started on a
// free port and stopped with the object. Each message it takes is a file
// <n>.eml in its folder, with <n>.env holding the envelope.
class SmtpSink {
public:
    // With a password the server asks for the user "clerk" and that password.
    SmtpSink(const std::string& folder, const std::string& password = "");
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    // The messages taken: the files <n>.eml, in order.
    std::vector<std::string> messages() const;
    // The envelope of message n (from 1): the sender, then the recipients.
    std::vector<std::string> envelope(int n) const;

private:
    std::string folder_;
    FILE* pipe_ = nullptr;
    int port_ = 0;
    int pid_ = 0;
};

// A loopback port on which nothing listens.
int unused_port();

class Mapi32Test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static int prop(const char* name);
    static int set(ObjectId id, const char* name, const char* value, int index = 0);
    static int set(ObjectId id, const char* name, int value, int index = 0);
    static std::string where();
    static int rc();
    static void set_code_set(int code_set);

    // Adds lines to the settings file.
    void ini_append(const std::string& lines) const;
    std::string ini_text() const;
    // The files in the outbox folder, sorted.
    std::vector<std::string> outbox_files() const;
    void clear_outbox() const;
    // The one message in the outbox, as text and as Python reads it.
    std::string outbox_text() const;
    Parsed read_outbox() const;

    ost_test::StackedScreens stack_;
    ost_test::TempDir dir_;
    std::string outbox_;
    std::string saved_base_;
    bool had_base_ = false;
    int saved_code_set_ = 0;
};

}  // namespace mapi_test
