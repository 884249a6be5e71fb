// The mail tests' fixture; see mail_fixture.h.
#include "mail_fixture.h"

#include "corevocab_fixture.h"
#include "platform/dynlib.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "sm_prop.h"

namespace mail_test {

// Starting the screen manager comes before the build and the push. The result is null if the push
// fails, which SetUp checks.
ScreenRecord* mail_screen_push(ost_test::StackedScreens& stack) {
    core_test::start_screen_manager();
    ost_test::ScreenBuilder b("mailscr", 24, 80);
    b.field("note", 1, 1, 20);
    b.field("lines", 3, 1, 10).array(3);
    b.field("memo", 8, 1, 20).array(3).wordwrap();
    b.box(15, 1, 18, 30).box_flags(BOX_BOX).attr(1, "taken");
    return stack.push(b.build());
}

// The library is opened once, by the initializer of the static pointer, and later calls only
// return the same state. The handle is not closed here, so the reference stays good from one test
// to the next.
MapiStubState& MailTest::mapi() {
    static MapiStubState* state = [] {
        int error = 0;
        void* library = dynlib_open(OST_MAPI_STUB, &error);
        EXPECT_NE(library, nullptr) << dynlib_last_error_text();
        auto access = reinterpret_cast<MapiStubAccess>(dynlib_symbol(library, "mapi_stub_state"));
        return access != nullptr ? access() : nullptr;
    }();
    return *state;
}

void MailTest::SetUp() {
    ASSERT_NE(mail_screen_push(stack_), nullptr);
    // Assigning a fresh state puts both answers back to 0 and empties the recorded lists, so
    // nothing a former test saw or set leaks in.
    mapi() = MapiStubState{};
    // Each test logs on afresh with the profile the library knows.
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_profile", "work"), 0);
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_flags", 0), 0);
    for (const char* name : {"mail_to", "mail_cc", "mail_bcc", "mail_from", "mail_subject"})
        ASSERT_EQ(set(PR_MAIL_SYSTEM, name, ""), 0) << name;
    ASSERT_EQ(set(PR_MAIL_SYSTEM, "mail_receipt", 0), 0);
    // The counts are cleared last, so any logon or logoff caused by the property sets above is not
    // counted against the test.
    mapi().logons = mapi().logoffs = 0;
}

void MailTest::TearDown() {}

// An unknown name fails the test by EXPECT, which does not stop it: the bad id is still returned
// and used by the caller.
int MailTest::prop(const char* name) {
    const int id = sm_prop_name_to_id(name);
    EXPECT_GT(id, 0) << name;
    return id;
}

// A null answer becomes "<null>", so a failed read can be told from an empty text.
std::string MailTest::str(ObjectId id, const char* name, int index) {
    const char* text = sm_prop_get_m_str(id, prop(name), index);
    return text != nullptr ? text : "<null>";
}

int MailTest::num(ObjectId id, const char* name, int index) { return sm_prop_get_m_int(id, prop(name), index); }

int MailTest::set(ObjectId id, const char* name, const char* value, int index) {
    return sm_prop_set_m_str(id, prop(name), index, value);
}

int MailTest::set(ObjectId id, const char* name, int value, int index) {
    return sm_prop_set_m_int(id, prop(name), index, value);
}

}  // namespace mail_test
