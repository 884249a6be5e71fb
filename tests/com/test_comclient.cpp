// The COM automation client against the test server: creation, call texts,
// properties and methods by object id, arguments as the server receives
// them, the COM status and its reporting, component objects and lifetime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "com/comfixture.h"
#include "com/comreg.h"
#include "foundation/funclist.h"
#include "integration/comclient.h"
#include "integration/component.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/filebox.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_prop.h"
#include "sm_window.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "zel/dbhook.h"
#include "zel/test_zelrun_support.h"

namespace {

// Drives the COM client by its C functions and from Zel procedures, and checks the outcome from
// both sides. Creation gives an object id, and later calls, property reads and deletions name the
// object by that id. The server's side is read from its log of calls, its record of the arguments
// it got and its count of live objects; the client's side from return values, sm_com_result and
// messages captured from stderr. Status and record tell of the latest call, so they have to be
// read before the next one. Handlers, the quiet flag and the message texts are shared state that
// the tests set up and put back around their calls.
constexpr HRESULT kUnknownCode = static_cast<HRESULT>(0x8004DEAD);

// Counts wrappers and instances alike, so a freshly created object adds two: its instance and its
// main wrapper. Returning 0 lets the walk go on to the next id, which a total needs.
int count_com_ids(int kind, ObjIdNode*, void* datum) {
    if (kind == OBJ_KIND_COM_WRAPPER || kind == OBJ_KIND_COM_INSTANCE) ++*static_cast<int*>(datum);
    return 0;
}

// The ids of COM objects in registry 0.
int com_ids() {
    int n = 0;
    pr_id_walk(0, count_com_ids, &n);
    return n;
}

// Turns a null result into visible text. A failed call then differs from a method without a
// result, which gives an empty string, and a null pointer does not reach std::string.
std::string text_or_null(const char* text) { return text ? text : "(null)"; }

// Outlives the single test, so SetUp has to empty it before a test counts its entries. The texts
// are copied, because the pointer a handler gets belongs to its caller.
std::vector<std::string> g_control_calls;
int record_control_call(const char* text) {
    g_control_calls.emplace_back(text ? text : "");
    return 0;
}

// Adds known message texts to the COM runtime fixture. The base SetUp runs first; the helpers
// below then shorten creation, property reads and call texts.
class ComClient : public com_test::ComRuntime {
protected:
    void SetUp() override {
        ComRuntime::SetUp();
        // Passes null for twelve message numbers, then gives eight of them short texts that the
        // tests can search for in stderr. Of the other four, 32872 and 33090 get their texts in
        // the tests that look for them.
        for (int n : {33138, 33141, 33142, 33144, 33145, 33146, 33147, 33153, 32872, 32897, 32892, 33090})
            sm_msg_set(n, nullptr);
        // Takes the status in hexadecimal and then its text: E_FAIL from the calculator shows as
        // "COM failure 0x80004005: Calc failed".
        sm_msg_set(33138, "COM failure 0x%x: %s");
        sm_msg_set(33153, "No current component provider");
        sm_msg_set(33141, "Missing arguments");
        sm_msg_set(33142, "Missing comma");
        sm_msg_set(33144, "Missing object");
        sm_msg_set(33145, "Missing method");
        sm_msg_set(33146, "Invalid object");
        sm_msg_set(33147, "Invalid method");
        g_control_calls.clear();
    }

    // sm_com_obj_create's id for a class name, with the status.
    int create(const char* name) { return sm_com_obj_create(name); }
    std::string get(int id, const char* name) { return text_or_null(sm_com_get_property(id, name)); }
    // Expects the whole call as text, with the function name and parentheses, as in sm_com_call(5,
    // "Quit"), and not just the arguments.
    std::string call(const std::string& text) { return text_or_null(sm_com_call(text.c_str())); }
};

TEST_F(ComClient, CreationByNameAndClassIdentifier) {
    struct Case {
        const char* what;
        const char* text;
        bool by_clsid;
        bool creates;
        HRESULT status;
    };
    // Names may stand bare, in double quotes or in single quotes, and a description matches in
    // another case. An identifier has 36 characters, or 38 with both braces; the row with 37 has
    // an opening brace without its closing one and must be refused.
    const Case cases[] = {
        {"ProgID", "OstTest.Calc.1", false, true, S_OK},
        {"version-independent ProgID", "\"OstTest.Calc\"", false, true, S_OK},
        {"description in another case", "'ostrivans TEST calculator'", false, true, S_OK},
        {"braces", "{5A1C0C01-0000-4000-8000-00000000C0DE}", true, true, S_OK},
        {"no braces", "5A1C0C01-0000-4000-8000-00000000C0DE", true, true, S_OK},
        {"37 characters", "{5A1C0C01-0000-4000-8000-00000000C0DE", true, false, E_NOINTERFACE},
        {"unknown name", "'No.Such.Class'", false, false, REGDB_E_CLASSNOTREG},
        {"automatic conversion", "OstTest.OldCalc", false, true, S_OK},
        {"only a local server", "OstTest.Remote", false, false, CO_E_SERVER_EXEC_FAILURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown;
        testing::internal::CaptureStderr();
        // Identifiers and names go through different creation functions, so the row has to say
        // which one reads its text.
        int id = c.by_clsid ? sm_c_com_obj_create(c.text) : sm_com_obj_create(c.text);
        shown = testing::internal::GetCapturedStderr();
        // Has to come before the property read below, since a successful call sets the status back
        // to 0.
        EXPECT_EQ(sm_com_result(), c.status);
        if (c.creates) {
            ASSERT_GT(id, 0);
            // Every created object is a calculator.
            EXPECT_EQ(get(id, "Number"), "0");
            EXPECT_EQ(comserver_live(), 1);
            sm_obj_delete_id(id);
        } else {
            EXPECT_EQ(id, -4);
            EXPECT_NE(shown.find("COM failure"), std::string::npos);
        }
        // Holds for both branches: a deleted object is gone, and a refused creation has left
        // nothing behind. The next row can therefore expect a count of exactly 1.
        EXPECT_EQ(comserver_live(), 0);
    }
}

TEST_F(ComClient, WithoutComCreationFailsWithStatusMinusOne) {
    // From here on both creation functions fail, though the same name and identifier create
    // objects in the test above. The status is then a plain -1, which the %x of the message prints
    // as 0xffffffff.
    com_shutdown();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_com_obj_create("OstTest.Calc"), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_com_result(), -1);
    EXPECT_EQ(sm_c_com_obj_create("{5A1C0C01-0000-4000-8000-00000000C0DE}"), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_com_result(), -1);
    std::string shown = testing::internal::GetCapturedStderr();
    // The message tells the status with an empty text.
    EXPECT_NE(shown.find("COM failure 0xffffffff:"), std::string::npos) << shown;
}

TEST_F(ComClient, CallTextErrors) {
    // Gives the rows below a valid id, so that a row using it fails for the fault in its text and
    // not for an unknown object.
    const int id = create("OstTest.Bag");
    ASSERT_GT(id, 0);
    const std::string object = std::to_string(id);
    struct Case {
        const char* what;
        std::string text;
        const char* shown;
    };
    // An empty place and an empty text are told apart: ", )" reports that there is no method,
    // while a quoted "" is a method with an invalid name. In the same way no object at all differs
    // from object 0.
    const Case cases[] = {
        {"no object", "sm_com_call()", "Missing object"},
        {"object 0", "sm_com_call(0, \"Quit\")", "Invalid object"},
        {"no comma", "sm_com_call(" + object + " \"Quit\")", "Missing comma"},
        {"no method", "sm_com_call(" + object + ", )", "Missing method"},
        {"empty method", "sm_com_call(" + object + ", \"\")", "Invalid method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sm_com_call(c.text.c_str()), nullptr);
        std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(sm_com_result(), E_INVALIDARG);
    }
    // Empties the server's logs, so that the exact comparisons below see the Quit call alone.
    comserver_reset();
    // A method without a result gives an empty text, not null, and the success replaces the
    // E_INVALIDARG that the rows above left as status.
    EXPECT_EQ(call("sm_com_call(" + object + ", \"Quit\")"), "");
    EXPECT_STREQ(comserver_calls(), "Quit\n");
    EXPECT_STREQ(comserver_record(), "");
    EXPECT_EQ(sm_com_result(), 0);
}

TEST_F(ComClient, CreationCallTextErrors) {
    struct Case {
        const char* what;
        const char* text;
        const char* shown;
        int want;
    };
    // Broken structure around the name gives -1; an argument that cannot be read, here a quote
    // left open, gives PR_E_OBJ_TYPE. The second row uses the form without parentheses, where the
    // name follows the function name after a blank.
    const Case cases[] = {
        {"( without )", "sm_com_obj_create(\"OstTest.Calc\"", "Missing comma", -1},
        {"text after the name", "sm_com_obj_create \"OstTest.Calc\" more", "Unexpected", -1},
        {"unreadable argument", "sm_com_obj_create(\"OstTest.Calc)", "Missing arguments", PR_E_OBJ_TYPE},
    };
    // SetUp passed null for this number, so the row with text after the name needs a text here to
    // search for.
    sm_msg_set(32872, "Unexpected text at the end");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(sm_com_obj_create(c.text), c.want);
        std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
    // The first two rows hold a readable class name, yet no object may come into being from them.
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ComClient, TypedAndUntypedProperties) {
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    EXPECT_EQ(sm_com_set_property(id, "Number", "42"), 0);
    EXPECT_STREQ(comserver_record(), "3:42");  // typed: converted to VT_I4 before the call
    EXPECT_EQ(get(id, "Number"), "42");
    const int bag = create("OstTest.Bag");
    EXPECT_EQ(sm_com_set_property(bag, "Untyped", "forty"), 0);
    // The record is the VARIANT type in hexadecimal, a colon and the value: 8 is VT_BSTR and 3 is
    // VT_I4. Higher bits add to the type, so 4003 is VT_I4 with VT_BYREF.
    EXPECT_STREQ(comserver_record(), "8:forty");
    EXPECT_EQ(get(bag, "Untyped"), "forty");
    EXPECT_EQ(sm_com_set_property(bag, "Number", "41"), 0);
    EXPECT_STREQ(comserver_record(), "8:41");  // untyped: passed as text
    EXPECT_EQ(get(bag, "Number"), "41");
    sm_obj_delete_id(bag);
    // The client's text holds the accented letter as the single byte E9; the server gets the
    // character U+00E9, which its record writes as an escape, and reading gives the byte back. The
    // hex escape in the literal ends at the l, which is no hex digit.
    EXPECT_EQ(sm_com_set_property(id, "Text", "h\xE9llo"), 0);
    EXPECT_STREQ(comserver_record(), "8:h\\u00E9llo");
    EXPECT_EQ(get(id, "Text"), "h\xE9llo");
    sm_obj_delete_id(id);
}

TEST_F(ComClient, DottedPathsAndTheirTemporaries) {
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    // Two ids at this point, the instance and its main wrapper. The later counts are compared with
    // this number to show which wrappers a path leaves behind.
    const int before = com_ids();
    // The two Child steps each give an object on the way to Value. Their wrappers are temporary,
    // and the count after the read must be back where it started.
    EXPECT_EQ(sm_com_set_property(id, "Child.Child.Value", "7"), 0);
    EXPECT_EQ(get(id, "Child.Child.Value"), "7");
    EXPECT_EQ(com_ids(), before);
    // A failing middle member deletes the temporary of the first and reports
    // its own failure.
    testing::internal::CaptureStderr();
    // Child can be read and Broken cannot, so the path stops with one temporary in hand and does
    // not reach Value.
    EXPECT_EQ(get(id, "Child.Broken.Value"), "(null)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sm_com_result(), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(com_ids(), before);
    // One interface read twice: one wrapper.
    std::string first = get(id, "Child");
    EXPECT_EQ(get(id, "Child"), first);
    // Reading an object as the last member hands its id to the application, so this wrapper stays.
    // It adds one id even after two reads, because the second read finds the first wrapper.
    EXPECT_EQ(com_ids(), before + 1);
    // A wrapper the application holds is no temporary of a later path.
    EXPECT_EQ(get(id, "Child.Value"), "0");
    EXPECT_EQ(get(id, "Child"), first);
    EXPECT_EQ(com_ids(), before + 1);
    // The instance whose id is deleted lives on while a wrapper other than
    // its main one is held.
    sm_obj_delete_id(id);
    EXPECT_EQ(com_ids(), 2);  // the main wrapper and the child's
    EXPECT_GT(comserver_live(), 0);
    // Deleting this one id takes the count from 2 to 0: with the last held wrapper gone, the main
    // wrapper and the objects go too.
    sm_obj_delete_id(std::stoi(first));
    EXPECT_EQ(com_ids(), 0);
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ComClient, MemberCacheIsCaseSensitiveAndRemembersFailures) {
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    EXPECT_EQ(sm_com_set_property(id, "Value", "5"), 0);
    // The server finds the member in either case, but the client's cache goes by the exact
    // spelling. Both reads succeed and leave two entries, "Value" and "value".
    EXPECT_EQ(get(id, "value"), "5");
    // Looks into the client's own structures to see the cache. The pointer is good until the id is
    // deleted at the end of the test.
    auto* instance = static_cast<ComInstance*>(com_object_of_id(id, OBJ_KIND_COM_INSTANCE));
    ASSERT_NE(instance, nullptr);
    int value_entries = 0;
    for (ComMember* m : instance->main->members) value_entries += m->name == "Value" || m->name == "value";
    EXPECT_EQ(value_entries, 2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(get(id, "NoSuch"), "(null)");
    EXPECT_EQ(sm_com_result(), DISP_E_MEMBERNOTFOUND);
    // Taken after the first failed read, so the entry for the failure is already counted. The
    // second read must leave the size alone and still set the same status.
    const size_t cached = instance->main->members.size();
    EXPECT_EQ(get(id, "NoSuch"), "(null)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(instance->main->members.size(), cached);
    EXPECT_EQ(sm_com_result(), DISP_E_MEMBERNOTFOUND);
    sm_obj_delete_id(id);
}

TEST_F(ComClient, ObjectValuesForProperties) {
    const int a = create("OstTest.Bag");
    const int b = create("OstTest.Calc");
    ASSERT_GT(b, 0);
    const std::string obj = "@obj(" + std::to_string(b) + ")";
    EXPECT_EQ(sm_com_set_property(a, "Untyped", obj.c_str()), 0);
    // Type 9 is VT_DISPATCH: the text @obj(id) reached the server as the object itself and not as
    // a string.
    EXPECT_STREQ(comserver_record(), "9:object");
    testing::internal::CaptureStderr();
    // Object 0 is refused, and so is text after the closing parenthesis; neither falls back to
    // being passed as plain text.
    for (const char* bad : {"@obj(0)", "@obj(1)x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sm_com_set_property(a, "Untyped", bad), -1);
        EXPECT_EQ(sm_com_result(), E_INVALIDARG);
    }
    testing::internal::GetCapturedStderr();
    // An object as a call argument, named by the id its creation gave, goes by
    // reference, and stays the caller's.
    EXPECT_EQ(call("sm_com_call(" + std::to_string(a) + ", \"Record\", @obj(" + std::to_string(b) + "))"), "1");
    // 4009 is VT_DISPATCH with VT_BYREF. The result "1" of Record is the number of arguments it
    // received.
    EXPECT_STREQ(comserver_record(), "4009:object");
    EXPECT_EQ(get(b, "Number"), "0");
    EXPECT_EQ(comserver_live(), 2);
    sm_obj_delete_id(a);
    sm_obj_delete_id(b);
    EXPECT_EQ(comserver_live(), 0);
}

TEST_F(ComClient, ArgumentsAsTheServerReceivesThem) {
    const int id = create("OstTest.Calc");
    const int bag = create("OstTest.Bag");
    ASSERT_GT(bag, 0);
    const std::string object = std::to_string(id);
    const std::string untyped = std::to_string(bag);
    struct Case {
        const char* what;
        std::string call;
        const char* record;
        const char* result;
    };
    // A number takes the smallest fitting type: 3 goes as VT_I2 (2), 40000 is above 32767 and goes
    // as VT_I4 (3), and 3.0 goes as VT_R8 (5) for its decimal point. A place left empty goes as
    // VT_ERROR (A) with DISP_E_PARAMNOTFOUND, 80020004. A true Boolean comes back as -1, the value
    // of VARIANT_TRUE.
    const Case cases[] = {
        {"numbers", "sm_com_call(" + untyped + ", \"Record\", 3, 3.0, 40000)", "2:3 5:3 3:40000", "3"},
        {"typed text to a VARIANT parameter", "sm_com_call(" + object + ", \"Echo\", \"@i4(7)\")", "3:7", "7"},
        {"typed text untyped", "sm_com_call(" + untyped + ", \"Record\", \"@i4(7)\")", "8:@i4(7)", "1"},
        {"missing argument", "sm_com_call(" + untyped + ", \"Record\", 1,, 2)", "2:1 A:80020004 2:2", "3"},
        {"accented text", "sm_com_call(" + object + ", \"Echo\", \"\xE9\")", "8:\\u00E9", "\xE9"},
        {"Boolean result", "sm_com_call(" + untyped + ", \"Truth\")", "", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for the row that expects an empty record: Truth takes no arguments, and the
        // record of the row before would otherwise still be there.
        comserver_reset();
        EXPECT_EQ(call(c.call), c.result);
        EXPECT_STREQ(comserver_record(), c.record);
    }
    EXPECT_EQ(get(id, "Nothing"), "0");
    sm_obj_delete_id(id);
    sm_obj_delete_id(bag);
}

TEST_F(ComClient, FailingMethodSetsTheStatus) {
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_com_call(("sm_com_call(" + std::to_string(id) + ", \"Fail\")").c_str()), nullptr);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sm_com_result(), E_FAIL);
    // The text comes from the server's own error description. It is read here together with the
    // status, before the successful read below sets the status to 0.
    EXPECT_EQ(text_or_null(sm_com_result_msg()), "Calc failed");
    EXPECT_NE(shown.find("COM failure 0x80004005: Calc failed"), std::string::npos) << shown;
    // A success after a failure reads 0.
    EXPECT_EQ(get(id, "Number"), "0");
    EXPECT_EQ(sm_com_result(), 0);
    sm_obj_delete_id(id);
}

TEST_F(ComClient, ErrorHandlerGetsTheQuotedStatusText) {
    const int id = create("OstTest.Bag");
    ASSERT_GT(id, 0);
    // The name has no argument list, so the function gets the whole call text as one string.
    InstalledFunction handler[] = {{"onerr_c", ifunc_of(record_control_call), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, handler, &count);
    sm_com_onerror("onerr_c");
    const std::string object = std::to_string(id);
    EXPECT_EQ(sm_com_call(("sm_com_call(" + object + ", \"Fail\")").c_str()), nullptr);
    EXPECT_EQ(sm_com_call(("sm_com_call(" + object + ", \"FailWith\")").c_str()), nullptr);
    ASSERT_EQ(g_control_calls.size(), 2u);
    // The status comes twice, as a signed integer and as quoted hexadecimal: 0x80004005 is
    // 2147500037 unsigned, and less 4294967296 that is -2147467259.
    EXPECT_EQ(g_control_calls[0], "onerr_c -2147467259 `0x80004005` `Calc failed`");
    // The control function sees the text after colon expansion, which takes
    // the backslash before the colon.
    EXPECT_EQ(g_control_calls[1], "onerr_c -2147467259 `0x80004005` `It\\'s \\\"odd\\\": a\\\\b \\`c\\``");
    // Takes the handler away again, since a handler in place keeps failures from showing their
    // message.
    sm_com_onerror(nullptr);
    sm_obj_delete_id(id);
}

TEST_F(ComClient, ZelErrorHandlerAndOneThatFails) {
    publish(
        "vars last\n"
        "proc onerr\n"
        "  parms text\n"
        "  last = text\n"
        "  return 0\n"
        "string proc got\n"
        "  return last\n");
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    const std::string fail = "sm_com_call(" + std::to_string(id) + ", \"Fail\")";
    sm_com_onerror("onerr");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_com_call(fail.c_str()), nullptr);
    std::string shown = testing::internal::GetCapturedStderr();
    // The handler ran and returned 0, so the failure counts as dealt with and no message is shown.
    EXPECT_EQ(shown, "");
    EXPECT_EQ(szel("got"), "-2147467259 `0x80004005` `Calc failed`");
    // A handler that fails is cleared: the next failure shows the message.
    sm_com_onerror("no_such_handler_proc");
    // This first failure runs into the unknown handler. Its output is caught and dropped, since
    // only the failure after it is checked for the ordinary message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_com_call(fail.c_str()), nullptr);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_com_call(fail.c_str()), nullptr);
    shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("COM failure 0x80004005: Calc failed"), std::string::npos) << shown;
    sm_obj_delete_id(id);
}

// A status text too long for the handler's call text is cut before a
// character that would not fit with its backslash: the call keeps its closing
// quote, so a handler whose arguments are parsed from the call text still
// gets them. The COM handler's call text is an integer and two quoted texts,
// the component handler's two integers and a quoted text.
std::vector<std::string> g_parsed_calls;
// Joins the parsed arguments with bars, so that one comparison checks their number, order and
// values. A null text is recorded as empty.
int record_com_arguments(int code, const char* hex, const char* text) {
    g_parsed_calls.push_back(std::to_string(code) + "|" + (hex ? hex : "") + "|" + (text ? text : ""));
    return 0;
}
int record_component_arguments(int provider, int code, const char* text) {
    g_parsed_calls.push_back(std::to_string(provider) + "|" + std::to_string(code) + "|" + (text ? text : ""));
    return 0;
}

TEST_F(ComClient, LongStatusTextIsCutBetweenQuotedCharacters) {
    // The argument list after the name makes the call text be parsed into an integer and strings
    // before the function runs. That parsing depends on a closing quote, which is what this test
    // protects.
    InstalledFunction handlers[] = {
        {"on_com_long(i,s,s)", ifunc_of(record_com_arguments), 0, 0, 0, 0},
        {"on_obj_long(i,i,s)", ifunc_of(record_component_arguments), 0, 0, 0, 0},
    };
    int count = 2;
    sm_install(IK_CONTROL_FUNCS, handlers, &count);
    const int id = create("OstTest.Bag");
    ASSERT_GT(id, 0);
    struct Case {
        const char* what;
        bool component;   // through sm_obj_onerror, else sm_com_onerror
        size_t before;    // characters before the quote that no longer fits
        const char* arguments;
    };
    // The call texts "on_com_long -2147467259 `0x80004005` `" and
    // "on_obj_long 2 -2147467259 `" leave 472 and 483 bytes for the quoted text.
    const Case cases[] = {
        {"COM handler", false, 471, "-2147467259|0x80004005|"},
        {"component handler", true, 482, "2|-2147467259|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.component) sm_obj_onerror("on_obj_long");
        else sm_com_onerror("on_com_long");
        g_parsed_calls.clear();
        // The quote falls exactly on the limit, and "tail" shows that nothing after the cut gets
        // through.
        const std::string text = std::string(c.before, 'a') + "'tail";
        // With an argument, FailWith uses that argument as the text of its failure, which gives
        // the test control over the length.
        const std::string fail = "sm_com_call(" + std::to_string(id) + ", \"FailWith\", \"" + text + "\")";
        EXPECT_EQ(sm_com_call(fail.c_str()), nullptr);
        ASSERT_EQ(g_parsed_calls.size(), 1u);
        EXPECT_EQ(g_parsed_calls[0], c.arguments + std::string(c.before, 'a'));
        // Clears the row's own handler, so the failure in the second row meets the component
        // handler without a COM handler beside it.
        if (c.component) sm_obj_onerror(nullptr);
        else sm_com_onerror(nullptr);
    }
    sm_obj_delete_id(id);
}

TEST_F(ComClient, QuietFailuresAreRecordedNotReported) {
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    const std::string fail = "sm_com_call(" + std::to_string(id) + ", \"Fail\")";
    struct Case {
        const char* what;
        int quiet;
        int mode_word;
    };
    // Sets one switch per row and leaves the other at 0, which shows that either is enough to
    // silence the message. The status must still be recorded.
    for (const Case& c : {Case{"quiet flag", 1, 0}, Case{"mode word bit 0", 0, 1}}) {
        SCOPED_TRACE(c.what);
        com_error_quiet_set(c.quiet);
        // The mode word is global to the library, so its value is kept and put back after the
        // call.
        const int saved = sm_mode_word;
        sm_mode_word = c.mode_word;
        testing::internal::CaptureStderr();
        EXPECT_EQ(sm_com_call(fail.c_str()), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(sm_com_result(), E_FAIL);
        sm_mode_word = saved;
        com_error_quiet_set(0);
    }
    sm_obj_delete_id(id);
}

TEST_F(ComClient, StatusTextsOfCodes) {
    char text[512];
    // A code without a known text still gives a readable one, made from its eight hexadecimal
    // digits.
    com_error_text(kUnknownCode, text);
    EXPECT_STREQ(text, "Unknown error 0x8004DEAD");
    com_error_text(REGDB_E_CLASSNOTREG, text);
    EXPECT_STREQ(text, "Class not registered");
}

TEST_F(ComClient, ComponentObjectsThroughTheProvider) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_obj_create("OstTest.Calc"), -1);
    std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("No current component provider"), std::string::npos) << shown;
    // Server objects need a current provider too.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_obj_create_server("OstTest.Calc"), -1);
    shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("No current component provider"), std::string::npos) << shown;
    EXPECT_EQ(comserver_live(), 0);
    // A COM object's calls go to COM whatever provider is current (none yet).
    const int early = create("OstTest.Bag");
    ASSERT_GT(early, 0);
    EXPECT_EQ(text_or_null(sm_obj_call(("sm_obj_call(" + std::to_string(early) + ", \"Record\")").c_str())), "0");
    sm_obj_delete_id(early);
    // A call on an object no provider serves.
    sm_msg_set(33090, "Not for this kind of object");
    testing::internal::CaptureStderr();
    // Id 1 is used as an object that COM did not create, so the call has no provider to go to and
    // gives null with message 33090.
    EXPECT_EQ(sm_obj_call("sm_obj_call(1, \"Record\")"), nullptr);
    shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Not for this kind of object"), std::string::npos) << shown;
    // Property 369 picks the component provider. The value 3 is refused and leaves the 0 in place;
    // 2 is taken, and from then on sm_obj_create makes COM objects.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, 369, 3), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, 369), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, 369, 2), 0);
    // The text may begin with the function's own name, which is skipped before the class name is
    // read.
    const int id = sm_obj_create("sm_obj_create OstTest.Bag");
    ASSERT_GT(id, 0);
    EXPECT_EQ(text_or_null(sm_obj_call(("sm_obj_call(" + std::to_string(id) + ", \"Record\", 9)").c_str())), "1");
    EXPECT_STREQ(comserver_record(), "2:9");
    EXPECT_EQ(sm_obj_set_property(id, "Number", "12"), 0);
    EXPECT_EQ(text_or_null(sm_obj_get_property(id, "Number")), "12");
    // An object no provider serves.
    EXPECT_EQ(sm_obj_get_property(PR_APPLICATION, "Number"), nullptr);
    EXPECT_EQ(sm_obj_set_property(PR_APPLICATION, "Number", "1"), PR_E_OBJ_TYPE);
    // Deleting the id releases the object.
    EXPECT_EQ(comserver_live(), 1);
    sm_obj_delete_id(id);
    EXPECT_EQ(comserver_live(), 0);
    EXPECT_EQ(com_ids(), 0);

    // Empties the log so that it holds just what the server creation below causes, a single Run.
    comserver_reset();
    const int server = sm_obj_create_server("OstTest.Calc");
    ASSERT_GT(server, 0);
    EXPECT_STREQ(comserver_calls(), "Run\n");
    sm_obj_delete_id(server);
}

TEST_F(ComClient, ComponentErrorHandlerWithoutAComHandler) {
    const int id = create("OstTest.Bag");
    ASSERT_GT(id, 0);
    InstalledFunction handler[] = {{"objerr_c", ifunc_of(record_control_call), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, handler, &count);
    // Returns the name that was set before: null here, and "objerr_c" when the handler is taken
    // away at the end.
    EXPECT_EQ(sm_obj_onerror("objerr_c"), nullptr);
    EXPECT_EQ(sm_com_call(("sm_com_call(" + std::to_string(id) + ", \"FailWith\")").c_str()), nullptr);
    ASSERT_EQ(g_control_calls.size(), 1u);
    // The component form puts the provider number 2 before the status and has no hexadecimal text.
    // The quoting is the same as for a COM handler.
    EXPECT_EQ(g_control_calls[0], "objerr_c 2 -2147467259 `It\\'s \\\"odd\\\": a\\\\b \\`c\\``");
    EXPECT_EQ(text_or_null(sm_obj_onerror(nullptr)), "objerr_c");
    sm_obj_delete_id(id);
}

TEST_F(ComClient, FieldsAndArraysPassedByReference) {
    ost_test::ScreenBuilder b("comfields", 10, 80);
    b.field("x", 1, 1, 20).field("arr", 2, 1, 10).array(5);
    b.field("memo", 8, 1, 10).array(2).wordwrap();
    const std::string path = b.write(dir, "comfields.scr");
    ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
    ASSERT_EQ(sm_n_putfield("x", "21"), 0);
    const char* words[] = {"one", "two", "three", "four", "five"};
    // Occurrences are numbered from 1 and the array of words from 0, hence i + 1.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(sm_i_putfield("arr", i + 1, words[i]), 0);
    const int calc = create("OstTest.Calc");
    const int bag = create("OstTest.Bag");
    ASSERT_GT(bag, 0);
    // A typed by-reference parameter given as a field gets the new value.
    EXPECT_EQ(call("sm_com_call(" + std::to_string(calc) + ", \"Twice\", x)"), "");
    // The field's text "21" went as a VT_I4 by reference. The server doubled it in place, and the
    // client wrote 42 back to the field.
    EXPECT_STREQ(comserver_record(), "4003:21");
    EXPECT_STREQ(sm_n_fptr("x"), "42");
    // An object given back through an out-parameter becomes an object id.
    EXPECT_EQ(call("sm_com_call(" + std::to_string(calc) + ", \"Spawn\", x)"), "");
    // The calculator, the bag and the spawned object. The field now holds the id of the third one,
    // and the test has to delete it like an object it created itself.
    EXPECT_EQ(comserver_live(), 3);
    const int spawned = std::atoi(sm_n_fptr("x"));
    ASSERT_GT(spawned, 0);
    EXPECT_EQ(get(spawned, "Number"), "0");
    sm_obj_delete_id(spawned);
    EXPECT_EQ(comserver_live(), 2);
    // An array field passed to an untyped member: a by-reference array of its
    // occurrences with lower bound 1; the server's changes come back.
    EXPECT_EQ(call("sm_com_call(" + std::to_string(bag) + ", \"Upper\", arr)"), "");
    // 6008 is VT_BYREF (4000) with VT_ARRAY (2000) and VT_BSTR (8). The brackets give the bounds,
    // 1 to 5.
    EXPECT_STREQ(comserver_record(), "6008:[1..5] 8:one 8:two 8:three 8:four 8:five");
    EXPECT_STREQ(sm_i_fptr("arr", 1), "ONE");
    EXPECT_STREQ(sm_i_fptr("arr", 5), "FIVE");
    // A word-wrapped field goes whole, and comes back whole.
    ASSERT_EQ(sm_n_pwrap("memo", "first line text"), 15);
    EXPECT_EQ(call("sm_com_call(" + std::to_string(bag) + ", \"Record\", memo)"), "1");
    EXPECT_STREQ(comserver_record(), "4008:first line text");
    // One occurrence is one text.
    EXPECT_EQ(call("sm_com_call(" + std::to_string(bag) + ", \"Record\", arr[2])"), "1");
    // TWO is in capitals because the Upper call above changed the array on the screen.
    EXPECT_STREQ(comserver_record(), "4008:TWO");
    sm_obj_delete_id(calc);
    sm_obj_delete_id(bag);
    sm_close_window();
}

TEST_F(ComClient, RegistryFileBesideTheInitialisationFile) {
    // Shuts COM down and empties the registry, so that the class found at the end can come only
    // from the file written below.
    com_shutdown();
    com_registry_clear();
    std::FILE* in = std::fopen(OST_COM_REGISTRY, "r");
    ASSERT_NE(in, nullptr);
    std::string text;
    // Read into an int, because EOF has to stay distinct from every byte value; the cast to char
    // comes after the test.
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) text.push_back(static_cast<char>(c));
    std::fclose(in);
    dir.write("comapp.reg", text);
    static std::string ini;
    ini = dir.path() + "/comapp.ini";
    // Has to be set before com_init, which looks for comapp.reg next to this name. The
    // initialisation file itself is not written.
    dbi_set_ini_name(ini.c_str());
    ASSERT_EQ(com_init(), 0);
    dbi_set_ini_name(nullptr);
    const int id = create("OstTest.Calc");
    EXPECT_GT(id, 0);
    sm_obj_delete_id(id);
}

TEST_F(ComClient, FromAZelProcedure) {
    publish(
        "string proc via_zel\n"
        "  vars id, r\n"
        "  id = sm_com_obj_create(\"OstTest.Bag\")\n"
        "  call sm_com_set_property(id, \"Untyped\", \"set from Zel\")\n"
        "  r = sm_com_call(id, \"Record\", 3, 3.0, 40000)\n"
        "  r = r ## \"|\" ## sm_com_get_property(id, \"Untyped\")\n"
        "  call sm_com_delete_id(id)\n"
        "  return r\n");
    std::string shown;
    testing::internal::CaptureStderr();
    // The 3 is the number of arguments Record received, joined with the property text that was set
    // before the call.
    EXPECT_EQ(szel("via_zel"), "3|set from Zel");
    shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "");
    EXPECT_STREQ(comserver_record(), "2:3 5:3 3:40000");
    EXPECT_EQ(com_ids(), 0);
}

// The other names of the property and call functions in the prototyped list.
TEST_F(ComClient, OtherNamesFromAZelProcedure) {
    publish(
        "string proc other_names\n"
        "  vars id, r\n"
        "  id = sm_com_obj_create(\"OstTest.Bag\")\n"
        "  call sm_com_set_prop(id, \"Untyped\", \"one\")\n"
        "  r = sm_com_get_prop(id, \"Untyped\")\n"
        "  call sm_ax_set_prop(id, \"Untyped\", \"two\")\n"
        "  r = r ## \"|\" ## sm_ax_get_prop(id, \"Untyped\")\n"
        "  r = r ## \"|\" ## sm_com_call_method(id, \"Record\", 5)\n"
        "  r = r ## \"|\" ## sm_ax_call_method(id, \"Record(6, 7)\")\n"
        "  r = r ## \"|\" ## sm_ax_result()\n"
        "  call sm_com_delete_id(id)\n"
        "  return r\n");
    testing::internal::CaptureStderr();
    // In order: the property through the first pair of names, the property through the second,
    // Record with one argument, Record with two written inside the method text, and the status 0.
    EXPECT_EQ(szel("other_names"), "one|two|1|2|0");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Shows the arguments 6 and 7 alone, since the record of a call takes the place of the one
    // before.
    EXPECT_STREQ(comserver_record(), "2:6 2:7");
    EXPECT_EQ(com_ids(), 0);
}

// Member texts that cannot be read, ids that name no object and interfaces
// asked of them: each records its status.
TEST_F(ComClient, UnreadableMembersAndUnknownIds) {
    const int id = create("OstTest.Bag");
    ASSERT_GT(id, 0);
    com_error_quiet_set(1);
    struct Case {
        const char* what;
        int object;
        std::string member;
        HRESULT status;
    };
    // A name with text after it and one that is too long are refused as invalid parameters, an
    // unknown name gives the server's own answer, and an unregistered id fails as an invalid
    // argument. Reading and setting must agree on the status.
    const Case cases[] = {
        {"a blank and more text after the name", id, "Untyped x", STG_E_INVALIDPARAMETER},
        {"a name of 300 characters", id, std::string(300, 'a'), STG_E_INVALIDPARAMETER},
        {"a name the object does not know", id, "Untyped$", DISP_E_MEMBERNOTFOUND},
        {"an id that is not registered", 99999, "Untyped", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_com_get_property(c.object, c.member.c_str()), nullptr);
        EXPECT_EQ(sm_com_result(), c.status);
        EXPECT_EQ(sm_com_set_property(c.object, c.member.c_str(), "x"), -1);
        EXPECT_EQ(sm_com_result(), c.status);
    }
    // Starts as a non-null value, so that the null below proves the failing call cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(sm_com_QueryInterface(99999, &IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sm_com_QueryInterface(PR_APPLICATION, &IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(sm_com_result(), E_NOINTERFACE);
    ASSERT_EQ(sm_com_QueryInterface(id, &IID_IDispatch, &out), S_OK);
    EXPECT_EQ(sm_com_result(), S_OK);
    // The successful query handed out a reference of its own, which the caller has to release;
    // deleting the id does not do that.
    static_cast<IUnknown*>(out)->Release();
    com_error_quiet_set(0);
    sm_obj_delete_id(id);
}

// Zel variables given to a by-reference parameter, a procedure's own and one
// of its module, get the values the server writes back.
TEST_F(ComClient, ZelVariablesPassedByReference) {
    publish(
        "vars in_module\n"
        "string proc by_reference\n"
        "  vars own, id\n"
        "  own = 21\n"
        "  in_module = 5\n"
        "  id = sm_com_obj_create(\"OstTest.Calc\")\n"
        "  call sm_com_call(id, \"Twice\", own)\n"
        "  call sm_com_call(id, \"Twice\", in_module)\n"
        "  call sm_com_delete_id(id)\n"
        "  return own ## \"|\" ## in_module\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(szel("by_reference"), "42|10");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The record of the second call. It holds the 5 the server was given, not the 10 it wrote
    // back.
    EXPECT_STREQ(comserver_record(), "4003:5");
    EXPECT_EQ(com_ids(), 0);
}

// Answers 2 for operation 24 and 0 for others, which makes property 365 read 2 in the test below.
int server_kind_two(int operation, PropRequest*) { return operation == 24 ? 2 : 0; }

TEST_F(ComClient, ServerSideFunctionsFollowInServer) {
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, 365), 0);
    EXPECT_EQ(sm_log("text"), -1);
    pr_service_hooks().server = server_kind_two;
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, 365), 2);
    EXPECT_EQ(sm_log("text"), -1);
    EXPECT_EQ(sm_raise_exception(1, "text"), -1);
    // No event is being handled here, so there is nothing to receive and the result is 0.
    EXPECT_EQ(sm_receive_args("x"), 0);  // the COM provider's receive
}

TEST_F(ComClient, AnInterfaceByIdentifierIsWrappedAsItself) {
    const int calc = create("OstTest.Calc");
    ASSERT_GT(calc, 0);
    // The identifier is accepted without braces here and with them further down, and both forms
    // must lead to one wrapper.
    const int side = sm_com_get_dispatch(calc, "5A1C0C0E-0000-4000-8000-00000000C0DE");
    ASSERT_GT(side, 0);
    // The second interface answers its own members, not the object's.
    EXPECT_EQ(get(side, "Side"), "side");
    com_error_quiet_set(1);
    EXPECT_EQ(get(calc, "Side"), "(null)");
    com_error_quiet_set(0);
    // Asking again finds the same wrapper.
    EXPECT_EQ(sm_com_get_dispatch(calc, "{5A1C0C0E-0000-4000-8000-00000000C0DE}"), side);
    // The object lives on while the application holds its other interface.
    sm_obj_delete_id(calc);
    // One object is alive though the id it was created under is gone: the side wrapper keeps it,
    // and deleting that wrapper brings the count to 0.
    EXPECT_EQ(comserver_live(), 1);
    EXPECT_EQ(get(side, "Side"), "side");
    sm_obj_delete_id(side);
    EXPECT_EQ(comserver_live(), 0);
    EXPECT_EQ(com_ids(), 0);
}

TEST_F(ComClient, LifetimeOfWrappersAndObjects) {
    const int id = create("OstTest.Calc");
    ASSERT_GT(id, 0);
    const int child = std::stoi(get(id, "Child"));
    EXPECT_GT(child, 0);
    // The child is a server object of its own, so it counts beside its parent.
    EXPECT_EQ(comserver_live(), 2);
    // Destroying with its wrappers deletes the child's wrapper too.
    EXPECT_EQ(sm_com_obj_destroy(id, 1), 0);
    EXPECT_EQ(com_ids(), 0);
    EXPECT_EQ(comserver_live(), 0);

    // Operation 10 deletes everything.
    create("OstTest.Calc");
    const int other = create("OstTest.Calc");
    get(other, "Child");
    ComDriverRequest request;
    // Reaches the driver directly. Two calculators and a child wrapper exist at this point, and
    // none of their ids is deleted by hand.
    com_driver_hook_installed()(COM_OP_DELETE_ALL, &request);
    EXPECT_EQ(com_ids(), 0);
    EXPECT_EQ(comserver_live(), 0);

    // Interfaces by identifier.
    const int calc = create("OstTest.Calc");
    EXPECT_GT(sm_com_get_dispatch(calc, "{00020400-0000-0000-C000-000000000046}"), 0);
    testing::internal::CaptureStderr();
    // An interface the object does not offer gives the id 0, which the application can tell from a
    // wrapper's positive id.
    EXPECT_EQ(sm_com_get_dispatch(calc, "{00000122-0000-0000-C000-000000000046}"), 0);
    testing::internal::GetCapturedStderr();

    // Shut-down leaves nothing behind.
    com_shutdown();
    // The last calculator was not deleted before the shut-down, so these zeros show that the
    // shut-down released it and its wrappers.
    EXPECT_EQ(com_ids(), 0);
    EXPECT_EQ(comserver_live(), 0);
}

}  // namespace
