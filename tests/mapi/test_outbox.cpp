// Mail sent through mail objects and the build's own Simple MAPI library,
// read back with Python's email package.
#include "mapi_fixture.h"

#include <filesystem>
#include <string>

#include "sm_mail.h"
#include "sm_prop.h"

namespace mapi_test {
namespace {

// Sends mail through the sm_mail calls and checks the file that lands in the outbox folder. A test
// sets properties by mail object id, or makes the single call sm_mail_message, and then reads the
// result with read_outbox. That helper expects one message, so a test that sends in a loop empties
// the folder first or only counts files. Refusals are judged by the result of the send, by the
// code from rc(), and by how many files the folder holds.
class Outbox : public Mapi32Test {};

TEST_F(Outbox, HeadersBccAndNoteAsPythonReadsThem) {
    const int id = sm_mail_new("");
    ASSERT_EQ(set(id, "mail_to", "\"Bo Berg\" <bo@x.org>"), 0);
    ASSERT_EQ(set(id, "mail_cc", "cy@x.org"), 0);
    ASSERT_EQ(set(id, "mail_bcc", "di@x.org"), 0);
    ASSERT_EQ(set(id, "mail_subject", "Quarterly figures"), 0);
    ASSERT_EQ(set(id, "mail_text", "Figures attached."), 0);
    ASSERT_EQ(set(id, "mail_receipt", 1), 0);
    ASSERT_EQ(sm_mail_send(id), 0) << where();
    const Parsed mail = read_outbox();
    EXPECT_EQ(get(mail, "header:from"), "clerk@example.org");
    EXPECT_EQ(get(mail, "header:to"), "Bo Berg <bo@x.org>");
    EXPECT_EQ(get(mail, "header:cc"), "cy@x.org");
    EXPECT_EQ(get(mail, "header:bcc"), "di@x.org");
    EXPECT_EQ(get(mail, "header:subject"), "Quarterly figures");
    // The receipt is asked for at the sender's own address, which here comes from the profile.
    EXPECT_EQ(get(mail, "header:disposition-notification-to"), "clerk@example.org");
    EXPECT_FALSE(get(mail, "header:date").empty());
    EXPECT_NE(get(mail, "header:message-id").find("@example.org>"), std::string::npos);
    EXPECT_EQ(get(mail, "part0:type"), "text/plain");
    // A note that is the whole body ends in a line break. Inside a multipart message the break
    // before a boundary belongs to the boundary, so the attachment test below expects its note
    // without one.
    EXPECT_EQ(get(mail, "part0:content"), "Figures attached.\n");
    EXPECT_EQ(mail.count("part1:type"), 0u);
}

TEST_F(Outbox, OriginatorAndAddressBookNames) {
    const int id = sm_mail_new("");
    // An originator set on the message replaces the profile's address in the From header.
    ASSERT_EQ(set(id, "mail_from", "boss@x.org"), 0);
    ASSERT_EQ(set(id, "mail_to", "Ann Lee"), 0);
    ASSERT_EQ(sm_mail_send(id), 0) << where();
    const Parsed mail = read_outbox();
    EXPECT_EQ(get(mail, "header:from"), "boss@x.org");
    EXPECT_EQ(get(mail, "header:to"), "Ann Lee <ann@x.org>");
    EXPECT_EQ(mail.count("header:disposition-notification-to"), 0u);
    EXPECT_EQ(mail.count("header:bcc"), 0u);
}

TEST_F(Outbox, NoteCharsetFollowsTheCodeSet) {
    struct Case {
        const char* what;
        int code_set;
        const char* note;
        const char* charset;
        const char* encoding;
        const char* text;
    };
    // The note is given in bytes of the code set and read back as UTF-8: 0x80 is the euro sign in
    // Windows 1252 and returns as E2 82 AC. The last row shows that the charset follows the code
    // set even for plain ASCII, while the encoding drops to 7bit.
    const Case cases[] = {
        {"Latin-1", 4, "caf\xE9", "iso-8859-1", "quoted-printable", "caf\xC3\xA9\n"},
        {"Windows 1252", 2252, "5 \x80", "windows-1252", "quoted-printable", "5 \xE2\x82\xAC\n"},
        {"UTF-8", 106, "caf\xC3\xA9", "utf-8", "quoted-printable", "caf\xC3\xA9\n"},
        {"ASCII only", 2252, "plain", "windows-1252", "7bit", "plain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the second row would find two messages where read_outbox expects one.
        clear_outbox();
        set_code_set(c.code_set);
        ASSERT_EQ(sm_mail_message("bo@x.org", "s", c.note), 0) << where();
        const Parsed mail = read_outbox();
        EXPECT_EQ(get(mail, "part0:charset"), c.charset);
        EXPECT_EQ(get(mail, "part0:encoding"), c.encoding);
        EXPECT_EQ(get(mail, "part0:content"), c.text);
    }
}

TEST_F(Outbox, SubjectAboveAsciiIsEncodedWord) {
    ASSERT_EQ(sm_mail_message("bo@x.org", "Caf\xE9 menu", "x"), 0) << where();
    const std::string raw = outbox_text();
    // The raw text is searched because the parser decodes the subject; "=?" opens a MIME encoded
    // word.
    EXPECT_NE(raw.find("Subject: =?"), std::string::npos) << raw;
    EXPECT_EQ(get(read_outbox(), "header:subject"), "Caf\xC3\xA9 menu");
}

TEST_F(Outbox, AttachmentsAreBase64PartsNamedByTheirFiles) {
    std::string binary;
    // Each byte value occurs once, NUL, CR and LF included, so a text conversion on the way would
    // show.
    for (int k = 0; k < 256; ++k) binary += static_cast<char>(k);
    const std::string a = dir_.write("report.bin", binary);
    const std::string b = dir_.write("b.txt", "plain text\n");
    const int id = sm_mail_new("");
    ASSERT_EQ(set(id, "mail_to", "bo@x.org"), 0);
    ASSERT_EQ(set(id, "mail_text", "two files"), 0);
    // The call answers the attachment's number, counted from 1, and that number selects the
    // attachment whose type is set below. With an empty name the part takes the file's own name,
    // report.bin.
    ASSERT_EQ(sm_mail_attach(id, a.c_str(), "", 0), 1);
    ASSERT_EQ(sm_mail_attach(id, b.c_str(), "notes.txt", 0), 2);
    ASSERT_EQ(set(id, "mail_attachment_tag", "text/csv", 2), 0);
    ASSERT_EQ(sm_mail_send(id), 0) << where();
    const Parsed mail = read_outbox();
    EXPECT_EQ(get(mail, "header:content-type").substr(0, 15), "multipart/mixed");
    EXPECT_EQ(get(mail, "part0:content"), "two files");
    EXPECT_EQ(get(mail, "part1:type"), "application/octet-stream");
    EXPECT_EQ(get(mail, "part1:filename"), "report.bin");
    EXPECT_EQ(get(mail, "part1:encoding"), "base64");
    EXPECT_EQ(get(mail, "part1:content"), binary);
    EXPECT_EQ(get(mail, "part2:type"), "text/csv");
    EXPECT_EQ(get(mail, "part2:filename"), "notes.txt");
    EXPECT_EQ(get(mail, "part2:encoding"), "base64");
    EXPECT_EQ(get(mail, "part2:content"), "plain text\n");
}

TEST_F(Outbox, RefusedMessagesWriteNothing) {
    struct Case {
        const char* what;
        const char* to;
        const char* subject;
        const char* attachment;
        int want;
        int code;
        const char* tag = nullptr;
    };
    // A line break in a subject, name or type would start a header line of its own, here a forged
    // Bcc, so the whole message is refused. The address book rows differ only in rc(): 14 for no
    // match, 21 for two.
    const Case cases[] = {
        {"LF in the subject", "bo@x.org", "a\nBcc: eve@x.org", nullptr, PR_E_ERROR, 2},
        {"CR in the subject", "bo@x.org", "a\rb", nullptr, PR_E_ERROR, 2},
        {"LF in a display name", "'Bo\nBcc: eve@x.org' <bo@x.org>", "s", nullptr, PR_E_ERROR, 2},
        {"attachment removed before the send", "bo@x.org", "s", "gone.txt", PR_E_CONVERT, 11},
        {"LF in an attachment's type", "bo@x.org", "s", "a.txt", PR_E_ERROR, 2, "text/plain\nBcc: eve@x.org"},
        {"name the book lacks", "'Nobody'", "s", nullptr, PR_E_PROP_VAL, 14},
        {"name the book holds twice", "'Twin'", "s", nullptr, PR_E_PROP_VAL, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = sm_mail_new("");
        ASSERT_EQ(set(id, "mail_to", c.to), 0);
        ASSERT_EQ(set(id, "mail_subject", c.subject), 0);
        // The file has to exist while it is attached. Without a tag it is then removed, so that
        // the send fails on opening it; with a tag it stays, so that only the type can be the
        // reason for the refusal.
        if (c.attachment != nullptr) {
            const std::string path = dir_.write(c.attachment, "x");
            ASSERT_EQ(sm_mail_attach(id, path.c_str(), "", 0), 1);
            if (c.tag != nullptr) {
                ASSERT_EQ(set(id, "mail_attachment_tag", c.tag, 1), 0);
            } else {
                std::filesystem::remove(path);
            }
        }
        EXPECT_EQ(sm_mail_send(id), c.want);
        EXPECT_EQ(rc(), c.code);
        EXPECT_TRUE(outbox_files().empty());
    }
}

TEST_F(Outbox, ProfileSettingsDecideLogonAndResult) {
    struct Case {
        const char* profile;
        int want;
        int code;   // -1: not looked at
    };
    // A code with a result of its own is translated, as 5 to PR_E_MALLOC; 99 falls to the general
    // PR_E_ERROR, yet rc() still gives 99.
    const Case cases[] = {
        {"unknown", PR_E_CONVERT, 3},
        {"forced5", PR_E_MALLOC, 5},
        {"forced99", PR_E_ERROR, 99},
        {"outbox", 0, -1},
        {"", 0, -1},   // none named: the first profile of the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", c.profile), 0);
        EXPECT_EQ(sm_mail_message("bo@x.org", "s", "x"), c.want);
        if (c.code >= 0) {
            EXPECT_EQ(rc(), c.code);
        }
    }
    // Two rows succeed, and both write to the same folder because "outbox" is also the first
    // profile of the file.
    EXPECT_EQ(outbox_files().size(), 2u);
}

TEST_F(Outbox, PasswordIsWrittenNowhere) {
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_password", "s3cret-word"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "outbox"), 0);
    ASSERT_EQ(sm_mail_message("bo@x.org", "s", "x"), 0) << where();
    // The raw text is searched, so a password in any header or part would be found.
    EXPECT_EQ(outbox_text().find("s3cret-word"), std::string::npos);
    EXPECT_EQ(ini_text().find("s3cret-word"), std::string::npos);
}

}  // namespace
}  // namespace mapi_test
