// The Simple MAPI transport through mail objects and the transport
// properties of the mail system object, against the recording library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mail_fixture.h"
#include "pi/pihooks.h"
#include "sm_mail.h"
#include "sm_prop.h"
#include "support/childrun.h"

namespace mail_test {
namespace {

// Each test drives the mail functions or the properties of PR_MAIL_SYSTEM and then reads two
// sides: what the recording library behind mapi() was handed, and what the transport reports
// through the two helpers here. Logon, profile, flags and password belong to the mail system and
// not to one message, so the order of the calls inside a test matters.
class Mapi : public MailTest {
protected:
    // Failure texts are compared whole, so a change of wording in the transport shows up in these
    // tests.
    static std::string where() { return str(PR_MAIL_SYSTEM, "mail_mapi_where_failed"); }
    static int rc() { return num(PR_MAIL_SYSTEM, "mail_mapi_rc"); }
};

// The name field serves two purposes, chosen by want: with 0 it is the recipient name the library
// must receive, otherwise the complete failure text. The address is read for accepted rows only,
// which is why refused rows can hold nullptr there.
struct AddressCase {
    const char* what;
    const char* text;
    int want;
    const char* name;      // sent name ("<null>": none), or the failure text
    const char* address;
};

// Rows with a name and no address depend on the address book: "Ann Lee" resolves because it is
// held once, while 'Twin' is held twice and is refused just like the unknown "Nobody". Each
// failure text ends with the input exactly as given, quotes included.
const AddressCase kAddressCases[] = {
    {"quoted name in angle brackets", "\"Ann Lee\" <ann@x.org>", 0, "Ann Lee", "ann@x.org"},
    {"name in parentheses", "ann@x.org (Ann Lee)", 0, "Ann Lee", "ann@x.org"},
    {"apostrophe-quoted name first", "'Ann' ann@x.org", 0, "Ann", "ann@x.org"},
    {"bare address", "ann@x.org", 0, "<null>", "ann@x.org"},
    {"display name the book holds once", "Ann Lee", 0, "Ann Lee", "ann@x.org"},
    {"unexpected space", "ann lee@x.org", PR_E_PROP_VAL,
     "Error: unexpected space processing e-mail eddress: ann lee@x.org", nullptr},
    {"missing '<'", "Ann ann@x.org>", PR_E_PROP_VAL,
     "Error: missing '<' processing e-mail eddress: Ann ann@x.org>", nullptr},
    {"missing '('", "ann@x.org Ann)", PR_E_PROP_VAL,
     "Error: missing '(' processing e-mail eddress: ann@x.org Ann)", nullptr},
    {"no closing quote", "\"Ann <ann@x.org>", PR_E_PROP_VAL,
     "Error: no closing quote processing e-mail eddress: \"Ann <ann@x.org>", nullptr},
    {"unknown quoted name", "\"Nobody\"", PR_E_PROP_VAL,
     "Error: could not resolve name processing e-mail eddress: \"Nobody\"", nullptr},
    {"name held twice", "'Twin'", PR_E_PROP_VAL,
     "Error: could not resolve name processing e-mail eddress: 'Twin'", nullptr},
};

TEST_F(Mapi, AddressesParsedOrRefused) {
    for (const auto& c : kAddressCases) {
        SCOPED_TRACE(c.what);
        // The recording carries over from row to row. Without this reset the sends of the accepted
        // rows would be counted against the refused ones below.
        mapi().sends = 0;
        EXPECT_EQ(sm_mail_message(c.text, "s", ""), c.want);
        if (c.want == 0) {
            // Stops the test here if there is no recipient, since the next checks index the first
            // one.
            ASSERT_EQ(mapi().recipients.size(), 1u);
            EXPECT_EQ(mapi().recipients[0].name, c.name);
            EXPECT_EQ(mapi().recipients[0].address, c.address);
            EXPECT_EQ(mapi().recipients[0].recip_class, 1u);
        } else {
            // A refused address must be caught before the library is asked to send.
            EXPECT_EQ(mapi().sends, 0);
            EXPECT_EQ(where(), c.name);
        }
    }
}

// One message with every kind of recipient, an originator and two attachments, followed field by
// field into the recorded library call. The parts are set out of the usual order on purpose: bcc
// before cc shows that the setting order is kept.
TEST_F(Mapi, MessageCarriesClassesOriginatorAndFiles) {
    const std::string a = dir_.write("a.txt", "alpha");
    const std::string b = dir_.write("b.txt", "beta");
    const int id = sm_mail_new("");
    ASSERT_EQ(set(id, "mail_to", "to@x.org"), 0);
    ASSERT_EQ(set(id, "mail_bcc", "bcc@x.org"), 0);
    ASSERT_EQ(set(id, "mail_cc", "cc@x.org"), 0);
    ASSERT_EQ(set(id, "mail_from", "Me <me@x.org>"), 0);
    // The result is the number of the new attachment, counted from 1. The same number is the item
    // that selects it in the attachment properties below.
    ASSERT_EQ(sm_mail_attach(id, a.c_str(), "shown.txt", 0), 1);
    ASSERT_EQ(sm_mail_attach(id, b.c_str(), "", 0), 2);
    ASSERT_EQ(set(id, "mail_attachment_tag", "text/x-beta", 2), 0);
    ASSERT_EQ(set(id, "mail_attachment_encoding", "base64", 2), 0);
    EXPECT_EQ(sm_mail_send(id), 0);
    ASSERT_TRUE(mapi().has_originator);
    // Simple MAPI numbers the recipient classes 0 for the originator, 1 for to, 2 for cc and 3 for
    // bcc, so the three recipients further down read 1, 3, 2.
    EXPECT_EQ(mapi().originator.recip_class, 0u);
    EXPECT_EQ(mapi().originator.name, "Me");
    EXPECT_EQ(mapi().originator.address, "me@x.org");
    ASSERT_EQ(mapi().recipients.size(), 3u);
    // Part order: to, bcc, cc as they were set.
    EXPECT_EQ(mapi().recipients[0].recip_class, 1u);
    EXPECT_EQ(mapi().recipients[1].recip_class, 3u);
    EXPECT_EQ(mapi().recipients[2].recip_class, 2u);
    // No text was set on the message, and the library gets a null pointer for it and not an empty
    // string.
    EXPECT_EQ(mapi().note, "<null>");
    ASSERT_EQ(mapi().files.size(), 2u);
    // In Simple MAPI, -1 says that the attachment has no given place in the message text.
    EXPECT_EQ(mapi().files[0].position, -1);
    EXPECT_EQ(mapi().files[0].path, a);
    EXPECT_EQ(mapi().files[0].name, "shown.txt");
    // Tag and encoding were set for item 2 only, so the first file must show no trace of them.
    EXPECT_EQ(mapi().files[0].tag, "<none>");
    // An empty display name is passed as null, in contrast to "shown.txt" of the first file.
    EXPECT_EQ(mapi().files[1].name, "<null>");
    EXPECT_EQ(mapi().files[1].tag, "text/x-beta");
    EXPECT_EQ(mapi().files[1].encoding, "base64");
}

// The answer is what the library returns from its send; want is the code the mail function makes
// of it, and text the failure text left behind.
struct ResultCase {
    unsigned answer;
    int want;
    const char* text;
};

// The many library answers fold into few codes: lack of memory gives PR_E_MALLOC, complaints about
// recipients, sizes or counts PR_E_PROP_VAL, attachment files PR_E_CONVERT, and the rest
// PR_E_ERROR. An answer without a known name, here 99, is reported by its number.
const ResultCase kResultCases[] = {
    {0, 0, ""},
    {5, PR_E_MALLOC, "MAPISendMail failed returning value MAPI_E_INSUFFICIENT_MEMORY"},
    {9, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_TOO_MANY_FILES"},
    {10, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_TOO_MANY_RECIPIENTS"},
    {18, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_TEXT_TOO_LARGE"},
    {21, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_AMBIGUOUS_RECIPIENT"},
    {25, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_INVALID_RECIPS"},
    {11, PR_E_CONVERT, "MAPISendMail failed returning value MAPI_E_ATTACHMENT_NOT_FOUND"},
    {12, PR_E_CONVERT, "MAPISendMail failed returning value MAPI_E_ATTACHMENT_OPEN_FAILURE"},
    {2, PR_E_ERROR, "MAPISendMail failed returning value MAPI_E_FAILURE"},
    {99, PR_E_ERROR, "MAPISendMail failed returning unexpected value 99"},
};

TEST_F(Mapi, SendResultsMapped) {
    for (const auto& c : kResultCases) {
        SCOPED_TRACE(c.answer);
        mapi().send_answer = c.answer;
        EXPECT_EQ(sm_mail_message("ann@x.org", "s", "t"), c.want);
        // The raw library code is compared for failures only; the row with answer 0 makes no
        // statement about it.
        if (c.answer != 0) {
            EXPECT_EQ(rc(), static_cast<int>(c.answer));
        }
        EXPECT_EQ(where(), c.text);
    }
    // The last row leaves 99 behind, which would make further sends fail.
    mapi().send_answer = 0;
}

struct FlagsCase {
    int flags;
    unsigned logon_flags;
};

// Traced by bits of mail_flags: 1 adds 0x2 to the logon flags; 4 adds 0x20000, or 0x1 in its place
// when 2 is set too. So 5 = 4+1 gives 0x20002, 6 = 4+2 gives 0x1, and 7 = 4+2+1 gives 0x3.
const FlagsCase kFlagsCases[] = {
    {0, 0}, {6, 0x1}, {4, 0x20000}, {1, 0x2}, {7, 0x3}, {5, 0x20002},
};

TEST_F(Mapi, LogonFlags) {
    for (const auto& c : kFlagsCases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_flags", c.flags), 0);
        // From the second row on this shows that setting the flags ends the logon made by the row
        // before. Without that, the next connect would have no reason to log on with the new
        // flags.
        EXPECT_EQ(num(PR_MAIL_SYSTEM, "mail_connected"), 0);
        EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 1), 0);
        EXPECT_EQ(num(PR_MAIL_SYSTEM, "mail_connected"), 1);
        EXPECT_EQ(mapi().logon_flags, c.logon_flags);
    }
    // Every set clears the last failure's text first, a refused one too.
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "nowhere"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 1), PR_E_CONVERT);
    ASSERT_EQ(where(), "MAPILogon, profile=nowhere");
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_flags", 8), PR_E_PROP_VAL);
    EXPECT_EQ(where(), "");
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "work"), 0);
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_flags", -1), PR_E_PROP_VAL);
    // Both refused values, 8 and -1, left the flags of the last table row in place.
    EXPECT_EQ(num(PR_MAIL_SYSTEM, "mail_flags"), 5);
    // Disconnecting is accepted although no logon is held at this point, the last attempt having
    // failed.
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 0), 0);
    EXPECT_EQ(num(PR_MAIL_SYSTEM, "mail_connected"), 0);
    // Read-only properties.
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_mapi_rc", 4), PR_E_NO_SET);
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_mapi_where_failed", "x"), PR_E_NO_SET);
}

// A logoff the library refuses still ends the logon, and tells why.
TEST_F(Mapi, RefusedLogoffEndsTheLogonAndTellsWhy) {
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "work"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 1), 0);
    mapi().logoff_answer = 2;
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 0), 0);
    // Only the one logoff above is to be refused, so later ones succeed again.
    mapi().logoff_answer = 0;
    EXPECT_EQ(num(PR_MAIL_SYSTEM, "mail_connected"), 0);
    EXPECT_EQ(rc(), 2);
    EXPECT_EQ(where(), "MAPILogoff failed returning value MAPI_E_FAILURE");
    // Taken after the failed logoff: the send that follows must add exactly one logon, which
    // proves that the old session is not used again.
    const int logons = mapi().logons;
    ASSERT_EQ(sm_mail_message("ann@x.org", "s", ""), 0);
    EXPECT_EQ(mapi().logons, logons + 1);
}

// A send logs on by itself when no logon is held. Changing the profile logs off at once, but the
// new logon waits for the next send, so the count of logons reaches 2 only after the third
// message.
TEST_F(Mapi, ProfileChangeLogsOffAndOnAgain) {
    ASSERT_EQ(sm_mail_message("ann@x.org", "one", ""), 0);
    EXPECT_EQ(mapi().logons, 1);
    ASSERT_EQ(sm_mail_message("ann@x.org", "two", ""), 0);
    EXPECT_EQ(mapi().logons, 1) << "the logon is reused";
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "home"), 0);
    EXPECT_EQ(mapi().logoffs, 1);
    EXPECT_EQ(num(PR_MAIL_SYSTEM, "mail_connected"), 0);
    EXPECT_EQ(str(PR_MAIL_SYSTEM, "mail_profile"), "home");
    ASSERT_EQ(sm_mail_message("ann@x.org", "three", ""), 0);
    EXPECT_EQ(mapi().logons, 2);
    EXPECT_EQ(mapi().logon_profile, "home");
}

// Setting a profile does not check it, so the property call succeeds. The name is tested at logon,
// whether a send or mail_connected causes it, and both ways give PR_E_CONVERT.
TEST_F(Mapi, UnknownProfileRefusesTheSend) {
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "elsewhere"), 0);
    EXPECT_EQ(sm_mail_message("ann@x.org", "s", ""), PR_E_CONVERT);
    EXPECT_EQ(mapi().sends, 0);
    // In Simple MAPI 3 is the logon failure.
    EXPECT_EQ(rc(), 3);
    EXPECT_EQ(where(), "MAPILogon, profile=elsewhere");
    EXPECT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 1), PR_E_CONVERT);
}

// The password reads back as it was set and goes to the library at logon; no
// failure text of the transport holds it. An empty text sets none.
TEST_F(Mapi, PasswordReadsBackAndStaysOutOfFailureTexts) {
    EXPECT_EQ(str(PR_MAIL_SYSTEM, "mail_password"), "");
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_password", "s3cret-pw"), 0);
    EXPECT_EQ(str(PR_MAIL_SYSTEM, "mail_password"), "s3cret-pw");
    // A profile the library refuses makes the logon fail after the password was passed, which
    // produces a failure text to search.
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "nowhere"), 0);
    EXPECT_EQ(sm_mail_message("ann@x.org", "s", ""), PR_E_CONVERT);
    // The library was given the password; no text of the transport holds it.
    EXPECT_TRUE(mapi().password_given);
    // Searching for the first part of the password also finds a shortened copy of it.
    EXPECT_EQ(where().find("s3cret"), std::string::npos);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_password", ""), 0);
    EXPECT_EQ(str(PR_MAIL_SYSTEM, "mail_password"), "");
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "work"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 1), 0);
    EXPECT_FALSE(mapi().password_given);
}

// The empty mail_to leaves the message with an originator and nobody to receive it. The transport
// refuses this itself, before any send reaches the library.
TEST_F(Mapi, OnlyTheOriginatorIsNoDestination) {
    const int id = sm_mail_new("");
    ASSERT_EQ(set(id, "mail_to", ""), 0);
    ASSERT_EQ(set(id, "mail_from", "me@x.org"), 0);
    EXPECT_EQ(sm_mail_send(id), PR_E_PROP_VAL);
    EXPECT_EQ(where(), "message has no destinations");
    EXPECT_EQ(mapi().sends, 0);
}

intptr_t g_frame = 0;
// Plays the presentation layer: operation 4617 asks for the window and gets g_frame written
// through data. Other operations change nothing and get 0.
int frame_hook(int operation, int, void* data) {
    if (operation == 4617 && data != nullptr) *static_cast<intptr_t*>(data) = g_frame;
    return 0;
}

TEST_F(Mapi, ParentWindowFromThePresentationLayer) {
    ASSERT_EQ(sm_mail_message("ann@x.org", "s", ""), 0);
    EXPECT_EQ(mapi().window, 0u);
    g_frame = 0x4242;
    const ControlHook saved = xi_set_control_hook(frame_hook);
    // Ends the logon of the first send, so the second send has to log on again with the hook in
    // place.
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 0), 0);
    EXPECT_EQ(sm_mail_message("ann@x.org", "s", ""), 0);
    EXPECT_EQ(mapi().window, 0x4242u);
    // The logoff names no window.
    mapi().logoff_window = 1;
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_connected", 0), 0);
    xi_set_control_hook(saved);
    EXPECT_EQ(mapi().logoff_window, 0u);
}

// Environment variable that tells the two tests below which process they run in. One skips without
// it and the other skips with it, so the child cannot start children of its own.
constexpr const char* kChildMark = "OST_MAPI_TEST_CHILD";

// Runs in a child process that never loads the recording library.
TEST(MapiWithoutLibrary, LoadFailureIsReported) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "runs in the child of MapiWithoutLibrary.InAChild";
    // Without the MailTest fixture the screen has to be pushed here.
    ost_test::StackedScreens stack;
    ASSERT_NE(mail_screen_push(stack), nullptr);
    EXPECT_EQ(sm_mail_message("ann@x.org", "s", ""), PR_E_MALLOC);
    const char* text = sm_prop_get_str(PR_MAIL_SYSTEM, sm_prop_name_to_id("mail_mapi_where_failed"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "LoadLibrary (\"mapi32.dll\")");
    // The load error comes from the system, so the check asks only for a value other than 0.
    EXPECT_NE(sm_prop_get_int(PR_MAIL_SYSTEM, sm_prop_name_to_id("mail_mapi_rc")), 0);
}

// A fresh process is needed because other tests of this program use the recording library. The
// test is chosen by its full name, so renaming it means changing this string as well.
TEST(MapiWithoutLibrary, InAChild) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    EXPECT_EQ(ost_test::run_tests_in_child("MapiWithoutLibrary.LoadFailureIsReported", {std::string(kChildMark) + "=1"}),
              0);
}

}  // namespace
}  // namespace mail_test
