// Mail delivered by our own Simple MAPI library to an SMTP server on
// loopback, read back with Python's email package.
#include "mapi_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "sm_mail.h"
#include "sm_prop.h"

namespace mapi_test {
namespace {

// Delivers mail to an SMTP server on loopback and compares what arrives with what was sent. A test
// starts an SmtpSink, passes its URL to use_server, which appends a profile to the settings file
// and selects it, and then sends. Until use_server is called, mail goes to the outbox folder,
// which the comparison of the two routes relies on. The sink keeps message and envelope apart, so
// a Bcc address can be looked for in each.
class Smtp : public Mapi32Test {
protected:
    // Adds a profile that delivers to url, with a user name when one is
    // given, and logs on to it with the next send.
    void use_server(const std::string& url, const std::string& user = "") {
        // Each call takes a new name, smtp1, then smtp2. The settings file is only appended to, so
        // a name used again would give it two sections with the same heading.
        const std::string profile = "smtp" + std::to_string(++profiles_);
        ini_append("[" + profile + "]\naddress=clerk@example.org\nsmtp=" + url + "\n" +
                   (user.empty() ? "" : "user=" + user + "\n"));
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", profile.c_str()), 0);
    }

    // A message with every kind of recipient, a subject above ASCII, a
    // receipt request and an attachment.
    int full_message() {
        const int id = sm_mail_new("");
        // EXPECT is used throughout because ASSERT needs a function that returns void, and this
        // one returns the id.
        EXPECT_EQ(set(id, "mail_to", "\"Bo Berg\" <bo@x.org>"), 0);
        EXPECT_EQ(set(id, "mail_cc", "cy@x.org"), 0);
        EXPECT_EQ(set(id, "mail_bcc", "di@x.org"), 0);
        EXPECT_EQ(set(id, "mail_subject", "Caf\xE9 figures"), 0);
        EXPECT_EQ(set(id, "mail_text", "Totals: 5 \xE9l\xE8ves."), 0);
        EXPECT_EQ(set(id, "mail_receipt", 1), 0);
        EXPECT_EQ(sm_mail_attach(id, dir_.write("t.csv", "a;b\n1;2\n").c_str(), "", 0), 1);
        return id;
    }

    // Every file under the temporary directory.
    std::vector<std::string> all_files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) out.push_back(e.path());
        // Directory iteration has no fixed order; sorting lets two listings be compared directly.
        std::sort(out.begin(), out.end());
        return out;
    }

    int profiles_ = 0;
};

TEST_F(Smtp, BccAddressesGoIntoTheEnvelopeOnly) {
    SmtpSink server(dir_.file("server"));
    use_server(server.url());
    ASSERT_EQ(sm_mail_send(full_message()), 0) << where();
    ASSERT_EQ(server.messages().size(), 1u);
    // The sender comes first, then the recipients in the order To, Cc, Bcc.
    const std::vector<std::string> envelope = {"clerk@example.org", "bo@x.org", "cy@x.org", "di@x.org"};
    EXPECT_EQ(server.envelope(1), envelope);
    const Parsed mail = parse_message(server.messages()[0]);
    EXPECT_EQ(get(mail, "header:to"), "Bo Berg <bo@x.org>");
    EXPECT_EQ(get(mail, "header:bcc"), "<missing>");
    // The whole file is searched, so the address would be found in any header or in the body, not
    // just in a Bcc line.
    const std::string raw = [&] {
        const auto bytes = ost_test::read_file(server.messages()[0]);
        return std::string(bytes.begin(), bytes.end());
    }();
    EXPECT_EQ(raw.find("di@x.org"), std::string::npos);
    EXPECT_EQ(outbox_files().size(), 0u);
}

TEST_F(Smtp, DeliveredMessageEqualsTheOutboxFileButForDateIdAndBcc) {
    // This send must come before use_server, while the outbox profile is still the one in use.
    ASSERT_EQ(sm_mail_send(full_message()), 0) << where();
    Parsed filed = read_outbox();
    SmtpSink server(dir_.file("server"));
    use_server(server.url());
    ASSERT_EQ(sm_mail_send(full_message()), 0) << where();
    ASSERT_EQ(server.messages().size(), 1u);
    Parsed sent = parse_message(server.messages()[0]);
    EXPECT_EQ(get(filed, "header:subject"), "Caf\xC3\xA9 figures");
    EXPECT_EQ(get(filed, "part0:charset"), "windows-1252");
    EXPECT_EQ(get(filed, "part1:content"), "a;b\n1;2\n");
    // Checked here because the loop below erases the Bcc header from both maps.
    EXPECT_NE(get(filed, "header:bcc"), "<missing>");
    for (Parsed* p : {&filed, &sent}) {
        for (const char* key : {"header:date", "header:message-id", "header:bcc"}) p->erase(key);
        // The multipart boundary is drawn afresh for each message.
        std::string& type = (*p)["header:content-type"];
        // "multipart/mixed; boundary=..." is cut to "multipart/mixed". The maps are then compared
        // whole, so an extra header or part on either side fails the test.
        type = type.substr(0, type.find(';'));
    }
    EXPECT_EQ(sent, filed);
}

TEST_F(Smtp, FailedDeliveriesGiveFailureAndLeaveNothing) {
    SmtpSink server(dir_.file("server"));
    struct Case {
        const char* what;
        std::string url;
        const char* to;
    };
    // The last row would create leaked.eml in the temporary directory if the library passed the
    // URL on unchecked; the listing at the end would then show it.
    const Case cases[] = {
        {"recipient refused", server.url(), "refused@x.org"},
        {"no server listening", "smtp://127.0.0.1:" + std::to_string(unused_port()), "bo@x.org"},
        {"a URL that names no mail server", "file://" + dir_.file("leaked.eml"), "bo@x.org"},
    };
    // Taken after the server has started, so its files at that point are counted. The listing
    // holds paths only, so lines added to mapi32.ini do not change it.
    const std::vector<std::string> before = all_files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use_server(c.url);
        EXPECT_EQ(sm_mail_message(c.to, "s", "x"), PR_E_ERROR);
        EXPECT_EQ(rc(), 2);
        EXPECT_EQ(where(), "MAPISendMail failed returning value MAPI_E_FAILURE");
        EXPECT_TRUE(server.messages().empty());
    }
    // Only the settings file grew.
    EXPECT_EQ(all_files(), before);
}

TEST_F(Smtp, LogonPasswordAuthenticatesAndIsSentNowhereElse) {
    SmtpSink server(dir_.file("server"), "pw-4711");
    struct Case {
        const char* password;
        int want;
        size_t delivered;
    };
    // The wrong password goes first because delivered is the total in the server's folder, not the
    // count for one row: 0 after the first send, 1 after the second.
    const Case cases[] = {
        {"wrong", PR_E_ERROR, 0},
        {"pw-4711", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_password", c.password), 0);
        // The password is set before the new profile is selected, so the logon made by the next
        // send uses it.
        use_server(server.url(), "clerk");
        EXPECT_EQ(sm_mail_message("bo@x.org", "s", "x"), c.want);
        EXPECT_EQ(server.messages().size(), c.delivered);
    }
    const auto bytes = ost_test::read_file(server.messages()[0]);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("pw-4711"), std::string::npos);
    EXPECT_EQ(ini_text().find("pw-4711"), std::string::npos);
}

}  // namespace
}  // namespace mapi_test
