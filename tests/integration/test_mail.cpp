// Mail objects through their C functions and the property interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mail_fixture.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "sm_field.h"
#include "sm_mail.h"
#include "sm_prop.h"
#include "sm_wrap.h"
#include "zel/calc.h"

namespace mail_test {
namespace {

// Checks how a mail object is built, read back, sent and freed. Most tests create one with
// sm_mail_new, change its parts by property name through set, then compare what str or num reads
// back along with the error codes. The sending tests look at mapi(), which shows the recipients,
// subject, note and flags that a send passed on, and a count of sends. A send ends the object even
// when it is refused, so the tests that only read and write delete theirs themselves.
class Mail : public MailTest {};

struct RecipientCase {
    const char* what;
    const char* text;
    int want;                          // the set's result
    std::vector<std::string> items;    // the items read back 1, 2, ...
};

const RecipientCase kRecipientCases[] = {
    {"three addresses", "a@x.org, b@x.org,c@x.org", 0, {"a@x.org", "b@x.org", "c@x.org"}},
    {"empty pieces dropped", " , a@x.org,,  ,b@x.org ,", 0, {"a@x.org", "b@x.org"}},
    {"comma in a leading quoted name", "\"Lee, Ann\" <a@x.org>, b@x.org", 0, {"\"Lee, Ann\" <a@x.org>", "b@x.org"}},
    {"comma in later quotes splits", "a@x.org \"b,c\"", 0, {"a@x.org \"b", "c\""}},
    {"apostrophe quotes", "'O,K' <ok@x.org>", 0, {"'O,K' <ok@x.org>"}},
    {"commas alone", ",, ,", PR_E_PROP, {}},
};

TEST_F(Mail, RecipientsSplitIntoItems) {
    for (const auto& c : kRecipientCases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh object: a refused list leaves the old items in place, so the row
        // of commas alone would otherwise count those of the row before.
        const int id = sm_mail_new("");
        ASSERT_GT(id, 0);
        EXPECT_EQ(set(id, "mail_to", c.text), c.want);
        EXPECT_EQ(pr_num_items(0, id, 0, prop("mail_to")), static_cast<int>(c.items.size()));
        for (size_t k = 0; k < c.items.size(); ++k) EXPECT_EQ(str(id, "mail_to", static_cast<int>(k + 1)), c.items[k]);
        sm_obj_delete_id(id);
    }
}

TEST_F(Mail, RecipientListsRefusedAndReplaced) {
    const int id = sm_mail_new("");
    std::string many;
    // Builds 257 addresses, a0 to a256. The trailing comma adds no further item, because empty
    // pieces are dropped.
    for (int k = 0; k < 257; ++k) many += "a" + std::to_string(k) + "@x.org,";
    EXPECT_EQ(set(id, "mail_cc", many.c_str()), PR_E_PROP);
    // The sender is a single address, so a text that splits into two pieces is refused.
    EXPECT_EQ(set(id, "mail_from", "a@x.org, b@x.org"), PR_E_PROP);
    EXPECT_EQ(set(id, "mail_from", "a@x.org"), 0);
    // A refused list leaves the old parts.
    EXPECT_EQ(set(id, "mail_from", ","), PR_E_PROP);
    EXPECT_EQ(str(id, "mail_from"), "a@x.org");
    ASSERT_EQ(set(id, "mail_to", "a@x.org, b@x.org, c@x.org"), 0);
    // One item replaced by two pieces, at its place.
    EXPECT_EQ(set(id, "mail_to", "d@x.org, e@x.org", 2), 0);
    const std::vector<std::string> want = {"a@x.org", "d@x.org", "e@x.org", "c@x.org"};
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(str(id, "mail_to", static_cast<int>(k + 1)), want[k]);
    // An empty text removes them all.
    EXPECT_EQ(set(id, "mail_to", ""), 0);
    EXPECT_EQ(str(id, "mail_to", 1), "");
    // An empty text is a valid way to clear the list, unlike a text of commas alone, which is
    // refused and changes nothing.
    EXPECT_EQ(pr_num_items(0, id, 0, prop("mail_to")), 0);
    // Items of a single-valued property.
    EXPECT_EQ(sm_prop_get_m_str(id, prop("mail_subject"), 2), nullptr);
    EXPECT_EQ(sm_prop_error(), -7);
    sm_obj_delete_id(id);
}

struct TextCase {
    const char* what;
    std::string stored;    // what the text holds
    std::string shown;     // what a get reads
};

// The byte 1 row joins two literals because a C++ hex escape takes every hex digit that follows:
// written as one literal, the b would become part of the number.
const TextCase kTextCases[] = {
    {"tab", "a\tb", "a\\tb"},
    {"newline", "a\nb", "a\\nb"},
    {"colon", "To: x", "To\\: x"},
    {"backslash", "a\\b", "a\\\\b"},
    {"byte 1", std::string("a\x01") + "b", "a\\x01b"},
    {"byte 255", "a\xff", "a\\xff"},
    {"bytes 128 to 254 unchanged", "caf\xe9\x80", "caf\xe9\x80"},
};

TEST_F(Mail, TextEscapesEachWay) {
    // One object serves all the rows, since each set replaces the whole text.
    const int id = sm_mail_new("");
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(c.what);
        // Set through the escaped form, read back as escaped.
        EXPECT_EQ(set(id, "mail_text", c.shown.c_str()), 0);
        EXPECT_EQ(str(id, "mail_text"), c.shown);
    }
    // Either case of the x is accepted, and a printable character may be written in hex: 41 is A
    // and 42 is B. The text keeps the characters, not the spelling, so they read back plain.
    EXPECT_EQ(set(id, "mail_text", "\\X41\\x42"), 0);
    EXPECT_EQ(str(id, "mail_text"), "AB");
    // An unknown escape letter, a backslash with nothing after it, a single hex digit, and two
    // characters that are not hex digits.
    for (const char* bad : {"\\q", "a\\", "\\x4", "\\xzz"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(set(id, "mail_text", bad), PR_E_PROP_VAL);
    }
    // The four refused sets left the earlier text as it was.
    EXPECT_EQ(str(id, "mail_text"), "AB");
    sm_obj_delete_id(id);
}

TEST_F(Mail, TextReadStopsBeforeAnEscapeReaching256) {
    const int id = sm_mail_new("");
    // 254 plain characters then a tab: its escape would make 256.
    const std::string text = std::string(254, 'a') + "\\t" + "b";
    ASSERT_EQ(set(id, "mail_text", text.c_str()), 0);
    // The read ends at the tab altogether: the b behind it would fit, but is not joined on, so the
    // result is always a prefix of the text.
    EXPECT_EQ(str(id, "mail_text"), std::string(254, 'a'));
    // Here 253 characters and the two of the escape make 255, which fits. The b would make 256 and
    // is left out.
    const std::string fits = std::string(253, 'a') + "\\t" + "b";
    ASSERT_EQ(set(id, "mail_text", fits.c_str()), 0);
    EXPECT_EQ(str(id, "mail_text"), std::string(253, 'a') + "\\t");
    sm_obj_delete_id(id);
}

struct WhereCase {
    const char* property;
    bool system;   // asked of PR_MAIL_SYSTEM (else of a message)
};

// Rows with true ask the mail system object for a property of messages; rows with false ask a
// message for one of the system's.
const WhereCase kWrongObjectCases[] = {
    {"mail_text", true},           {"mail_attachment_delete", true}, {"name", true},
    {"mail_profile", false},       {"mail_password", false},         {"mail_flags", false},
    {"mail_connected", false},     {"mail_mapi_rc", false},          {"mail_mapi_where_failed", false},
};

TEST_F(Mail, PropertiesOfTheOtherKindOfObjectAreRefused) {
    const int id = sm_mail_new("");
    for (const auto& c : kWrongObjectCases) {
        SCOPED_TRACE(c.property);
        const ObjectId target = c.system ? PR_MAIL_SYSTEM : id;
        EXPECT_EQ(sm_prop_get_str(target, prop(c.property)), nullptr);
        // A null result only says that the get failed; the reason has to be fetched from
        // sm_prop_error.
        EXPECT_EQ(sm_prop_error(), PR_E_OBJ_TYPE);
    }
    // The same id answers for its own properties, so the refusals above come from the kind of
    // object and not from a bad id.
    EXPECT_EQ(num(id, "id"), id);
    EXPECT_EQ(set(id, "mail_subject", "Hello"), 0);
    EXPECT_EQ(str(id, "mail_subject"), "Hello");
    EXPECT_EQ(set(id, "mail_receipt", 1), 0);
    EXPECT_EQ(num(id, "mail_receipt"), 1);
    sm_obj_delete_id(id);
}

TEST_F(Mail, NamesAndLookup) {
    // A name that another object of the screen uses, or that is no name.
    EXPECT_EQ(sm_mail_new("note"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_mail_new("taken"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_mail_new("two words"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_mail_new(std::string(32, 'n').c_str()), PR_E_PROP_VAL);
    const int first = sm_mail_new("letter");
    ASSERT_GT(first, 0);
    // Mail objects may not share a name with each other either, as long as the first one exists.
    EXPECT_EQ(sm_mail_new("letter"), PR_E_PROP_VAL);
    const int second = sm_mail_new("");
    // Renaming goes through the same checks as creating.
    EXPECT_EQ(set(second, "name", "taken"), PR_E_PROP_VAL);
    EXPECT_EQ(set(second, "name", "letter"), PR_E_PROP_VAL);
    EXPECT_EQ(set(second, "name", "memo2"), 0);
    EXPECT_EQ(str(second, "name"), "memo2");
    // Lookup through the functions that name the object.
    EXPECT_EQ(sm_n_mail_file_text("nobody", "/nonexistent"), PR_E_OBJID);
    // Two errors are kept apart: PR_E_OBJECT for an object that exists but is no message, such as
    // the mail system or a field, and PR_E_OBJID for an id or name that finds nothing.
    EXPECT_EQ(sm_mail_send(PR_MAIL_SYSTEM), PR_E_OBJECT);
    EXPECT_EQ(sm_mail_send(sm_prop_id("note")), PR_E_OBJECT);
    EXPECT_EQ(sm_mail_attach(999999, "/etc/hostname", "h", 0), PR_E_OBJID);
    // Deleting through the property interface.
    EXPECT_EQ(sm_obj_delete_id(first), 0);
    // Deleting by id also ends the lookup by name.
    EXPECT_EQ(sm_n_mail_send("letter"), PR_E_OBJID);
    EXPECT_EQ(sm_mail_send(first), PR_E_OBJID);
    EXPECT_EQ(sm_obj_delete("memo2"), 0);
    EXPECT_EQ(sm_n_mail_send("memo2"), PR_E_OBJID);
}

// The text name of a mail object's id is its name property: mail objects
// keep their names in their own parts, not in an attribute list.
TEST_F(Mail, AnIdsTextNameIsTheMailObjectsName) {
    const int letter = sm_mail_new("letter");
    ASSERT_GT(letter, 0);
    const char* name = pr_id_name(0, letter);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "letter");
    const int nameless = sm_mail_new("");
    ASSERT_GT(nameless, 0);
    // An object created with an empty name has no text name at all, so the result is null and not
    // an empty string.
    EXPECT_EQ(pr_id_name(0, nameless), nullptr);
    EXPECT_EQ(sm_obj_delete_id(letter), 0);
    EXPECT_EQ(sm_obj_delete_id(nameless), 0);
}

TEST_F(Mail, Attachments) {
    const std::string empty = dir_.write("empty.txt", "");
    const std::string a = dir_.write("a.txt", "first file");
    // The length is passed because the content starts with a zero byte. Without it the string
    // would end there, and the empty file would be refused like empty.txt.
    const std::string b = dir_.write("b.bin", std::string("\x00\x01\xff", 3));
    const int id = sm_mail_new("withfiles");
    EXPECT_EQ(sm_mail_attach(id, dir_.file("missing").c_str(), "m", 0), PR_E_PROP_VAL);
    EXPECT_EQ(sm_mail_attach(id, empty.c_str(), "e", 0), PR_E_PROP_VAL);
    // The result is the item number of the new attachment. The two refused calls before it used
    // none up, so this one is 1.
    EXPECT_EQ(sm_mail_attach(id, a.c_str(), "a.txt", 0), 1);
    // The last argument, 1, marks the file for deletion; it reads back as mail_attachment_delete,
    // and decides which file is gone at the end.
    EXPECT_EQ(sm_n_mail_attach("withfiles", b.c_str(), "b.bin", 1), 2);
    EXPECT_EQ(str(id, "mail_attachment_pathname", 2), b);
    EXPECT_EQ(str(id, "mail_attachment_filename", 1), "a.txt");
    EXPECT_EQ(num(id, "mail_attachment_delete", 2), 1);
    EXPECT_EQ(set(id, "mail_attachment_tag", "text/plain", 1), 0);
    EXPECT_EQ(str(id, "mail_attachment_tag", 1), "text/plain");
    // The file name must name a readable file; a third item does not exist.
    EXPECT_EQ(set(id, "mail_attachment_filename", empty.c_str(), 1), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_m_str(id, prop("mail_attachment_tag"), 3), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
    EXPECT_EQ(set(id, "mail_attachment_tag", "x", 3), PR_E_ITEM);
    // Freed without a send: the marked file goes, the other stays.
    EXPECT_EQ(sm_obj_delete_id(id), 0);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
}

TEST_F(Mail, TextFromFieldsAndFiles) {
    const int id = sm_mail_new("fromfields");
    sm_n_putfield("note", "Dear Ann");
    sm_i_putfield("lines", 1, "one");
    sm_i_putfield("lines", 3, "three   ");
    sm_n_ww_write("memo", "a long text that wraps over lines", -1);
    EXPECT_EQ(sm_mail_text(id, "note"), 0);
    EXPECT_EQ(str(id, "mail_text"), "Dear Ann\\n");
    EXPECT_EQ(sm_mail_text(id, "lines"), 0);
    // Occurrence 2 is empty and adds no blank line, and the trailing blanks of "three   " are
    // dropped. Each call replaces the text, so nothing of "Dear Ann" remains.
    EXPECT_EQ(str(id, "mail_text"), "one\\nthree\\n");
    // One occurrence named: its text and a newline; an empty one leaves no text.
    EXPECT_EQ(sm_n_mail_text("fromfields", "lines[3]"), 0);
    EXPECT_EQ(str(id, "mail_text"), "three\\n");
    EXPECT_EQ(sm_n_mail_text("fromfields", "lines[2]"), 0);
    EXPECT_EQ(str(id, "mail_text"), "");
    EXPECT_EQ(sm_mail_text(id, "memo"), 0);
    // Text from the wrapped field comes as one run: no newline where it wraps and, unlike the
    // other fields, none at the end.
    EXPECT_EQ(str(id, "mail_text"), "a long text that wraps over lines");
    EXPECT_EQ(sm_mail_text(id, "nosuchfield"), PR_E_PROP_VAL);
    const std::string file = dir_.write("body.txt", "line 1\nline: 2\n");
    EXPECT_EQ(sm_mail_file_text(id, file.c_str()), 0);
    // The file's own newlines are kept and none is added. The colon gains its backslash only in
    // the reading.
    EXPECT_EQ(str(id, "mail_text"), "line 1\\nline\\: 2\\n");
    EXPECT_EQ(sm_mail_file_text(id, dir_.file("missing.txt").c_str()), PR_E_PROP_VAL);
    sm_obj_delete_id(id);
}

TEST_F(Mail, SendInheritsTheSystemDefaults) {
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_to", "boss@x.org, team@x.org"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_subject", "Default subject"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_receipt", 1), 0);
    // The message's own subject wins; its recipients and receipt come from the
    // mail system object.
    const int id = sm_mail_new("");
    ASSERT_EQ(set(id, "mail_subject", "Own"), 0);
    const std::string file = dir_.write("report.txt", "report");
    ASSERT_EQ(sm_mail_attach(id, file.c_str(), "report.txt", 1), 1);
    EXPECT_EQ(sm_mail_send(id), 0);
    EXPECT_EQ(mapi().sends, 1);
    EXPECT_EQ(mapi().subject, "Own");
    // The inherited receipt goes out as flag 2; the second message, which turns it off, sends 0.
    EXPECT_EQ(mapi().message_flags, 2u);
    ASSERT_EQ(mapi().recipients.size(), 2u);
    EXPECT_EQ(mapi().recipients[0].address, "boss@x.org");
    EXPECT_EQ(mapi().recipients[1].address, "team@x.org");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The id is gone.
    EXPECT_EQ(sm_mail_send(id), PR_E_OBJID);
    // A receipt the message turned off stays off.
    const int off = sm_mail_new("");
    // An explicit 0 is not the same as a receipt never set, which would take the 1 of the mail
    // system object.
    ASSERT_EQ(set(off, "mail_receipt", 0), 0);
    EXPECT_EQ(sm_mail_send(off), 0);
    EXPECT_EQ(mapi().message_flags, 0u);
}

TEST_F(Mail, SendWithoutRecipientsAnywhere) {
    const int id = sm_mail_new("lonely");
    ASSERT_EQ(set(id, "mail_subject", "Nobody reads this"), 0);
    // Needs a mail system object without recipients, as defaults there would let this message go
    // out.
    EXPECT_EQ(sm_mail_send(id), PR_E_PROP_VAL);
    EXPECT_EQ(mapi().sends, 0);
    // The refused send freed the message as well, so neither its id nor its name is found.
    EXPECT_EQ(sm_mail_send(id), PR_E_OBJID);
    EXPECT_EQ(sm_n_mail_send("lonely"), PR_E_OBJID);
}

TEST_F(Mail, MailMessageSendsOne) {
    // The body takes the same escapes as mail_text, so the note that goes out holds a real newline
    // and a bare colon. The recipient is split into a display name and the address in angle
    // brackets.
    EXPECT_EQ(sm_mail_message("Ann Lee <ann@x.org>", "Hi", "Line 1\\nLine\\: 2"), 0);
    EXPECT_EQ(mapi().sends, 1);
    ASSERT_EQ(mapi().recipients.size(), 1u);
    EXPECT_EQ(mapi().recipients[0].name, "Ann Lee");
    EXPECT_EQ(mapi().recipients[0].address, "ann@x.org");
    EXPECT_EQ(mapi().subject, "Hi");
    EXPECT_EQ(mapi().note, "Line 1\nLine: 2");
    // A bad escape frees the message unsent.
    EXPECT_EQ(sm_mail_message("ann@x.org", "Hi", "\\q"), PR_E_PROP_VAL);
    EXPECT_EQ(mapi().sends, 1);
}

TEST_F(Mail, ZelCallsThePrototypedFunctions) {
    // The 0 from calc_math_edit only says that the expression ran. What the called function
    // returned is stored in the field note, as text, and is checked there.
    ASSERT_EQ(calc_math_edit(0, 0, "note = sm_mail_message('ann@x.org', 'From Zel', 'Hello')", nullptr), 0);
    EXPECT_EQ(sm_n_fptr("note"), std::string("0"));
    EXPECT_EQ(mapi().subject, "From Zel");
    ASSERT_EQ(calc_math_edit(0, 0, "note = sm_mail_new('zelmail')", nullptr), 0);
    // The id comes back as digits in the field; once converted, it reaches the same object from
    // C++.
    const int id = std::atoi(sm_n_fptr("note"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(set(id, "mail_cc", "cc@x.org"), 0);
    ASSERT_EQ(calc_math_edit(0, 0, "note = sm_n_mail_send('zelmail')", nullptr), 0);
    EXPECT_EQ(sm_n_fptr("note"), std::string("0"));
    ASSERT_EQ(mapi().recipients.size(), 1u);
    // The one recipient came from mail_cc, which shows that a message can go out with no mail_to;
    // class 2 marks a copy recipient in MAPI.
    EXPECT_EQ(mapi().recipients[0].recip_class, 2u);
}

}  // namespace
}  // namespace mail_test
