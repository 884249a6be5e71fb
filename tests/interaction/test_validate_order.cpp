// The order of entry, exit and validation calls for fields and the screen,
// logged by installed field functions, the default field function and a
// screen function while a form is opened, typed into, left by TAB,
// transmitted and closed.
//
// Entry runs the default field function before the field's own entry
// function; exit and validation run the field's own function first. The
// context word shows the kind of move (K_NORMAL for TAB, K_SVAL for the
// screen's validation, K_OTHER when the window closes) with K_ENTRY or K_EXIT
// and the occurrence's MDT and VALIDED bits.
#include <cstdio>
#include <string>
#include <vector>

#include "interaction/fieldexit.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/recordhooks.h"
#include "support/tempdir.h"
#include "test_input_support.h"
#include "zel/zelexec.h"
#include "zel/zelmodule.h"
#include "zel/zelvars.h"

namespace input_test {
namespace {

// The attributes of a screen naming its entry and exit functions.
constexpr int kScreenEntry = 37;
constexpr int kScreenExit = 7;

ost_test::EventLog g_order_log;

std::string event(const char* what, int field, int context) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d 0x%02x", what, field, context);
    return text;
}

int f_entry(int field, char*, int, int context) {
    g_order_log.add(event("entry", field, context));
    return 0;
}
int f_exit(int field, char*, int, int context) {
    g_order_log.add(event("exit", field, context));
    return 0;
}
int f_valid(int field, char*, int, int context) {
    g_order_log.add(event("valid", field, context));
    return 0;
}
int f_default(int field, char*, int, int context) {
    g_order_log.add(event("default", field, context));
    return 0;
}
int zel_note(char* text) {
    g_order_log.add(text);
    return 0;
}
int screen_function(const char*, int mode) {
    g_order_log.add("screen " + std::to_string(mode));
    return 0;
}

class OrderTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        inp_hooks_install();
        g_order_log.clear();
        static InstalledFunction fields[] = {
            {"f_entry", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f_entry)), 0, 0, 0, 0},
            {"f_exit", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f_exit)), 0, 0, 0, 0},
            {"f_valid", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f_valid)), 0, 0, 0, 0},
        };
        int count = 3;
        sm_install(IK_FIELD_FUNCS, fields, &count);
        InstalledFunction def{"f_default", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f_default)), 0,
                              0, 0, 0};
        count = 1;
        sm_install(IK_DEFAULT_FIELD, &def, &count);
        static InstalledFunction screens[] = {
            {"screen_function", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(screen_function)), 0, 0,
             0, 0},
        };
        count = 1;
        sm_install(IK_SCREEN_FUNCS, screens, &count);
        static InstalledFunction prototyped[] = {
            {"zel_note(s)", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(zel_note)), 0, 0, 0, 0},
        };
        count = 1;
        sm_install(IK_PROTO_FUNCS, prototyped, &count);
        zel_globals_init();
    }
    void TearDown() override {
        InputTest::TearDown();
        scr_window_hooks() = ScrWindowHooks{};
        int none = 0;
        sm_install(IK_PROTO_FUNCS, nullptr, &none);
        ZelModuleManager& m = zel_mm();
        while (m.publics != nullptr) zel_module_discard(m.publics);
        zel_globals_clear();
    }
    ost_test::TempDir dir_;
};

TEST_F(OrderTest, FieldAndScreenFunctionsRunInTheirOrder) {
    ScreenBuilder b("order", 24, 80);
    b.attr(kScreenEntry, "screen_function").attr(kScreenExit, "screen_function");
    for (const char* name : {"a", "b"}) {
        b.field(name, name[0] == 'a' ? 2 : 4, 10, 6)
            .attr(ATTR_ENTRY_FUNC, "f_entry")
            .attr(ATTR_EXIT_FUNC, "f_exit")
            .attr(ATTR_VALIDATION_FUNC, "f_valid");
    }
    ASSERT_EQ(sm_r_form(b.write(dir_, "order.scr").c_str()), 0);
    EXPECT_EQ(g_order_log.events(), (std::vector<std::string>{"screen 128"}));
    g_order_log.clear();

    const InputRun r = run({'x', TAB, XMIT});
    EXPECT_EQ(r.key, XMIT);
    EXPECT_EQ(g_order_log.events(), (std::vector<std::string>{
                                  "default 1 0x80", "entry 1 0x80",    // the cursor enters field 1
                                  "valid 1 0x40", "default 1 0x40",    // TAB validates it (modified)
                                  "exit 1 0x70", "default 1 0x70",     // and leaves it (validated, modified)
                                  "default 2 0x80", "entry 2 0x80",    // field 2 is entered
                                  "valid 1 0x63", "default 1 0x63",    // XMIT validates the screen
                                  "valid 2 0x03", "default 2 0x03",
                              }));
    g_order_log.clear();

    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(g_order_log.events(), (std::vector<std::string>{"exit 2 0x35", "default 2 0x35", "screen 16"}));
}

// A validation function that no list holds runs as a Zel procedure with the
// field function's arguments; refusing, it keeps the cursor in its field.
TEST_F(OrderTest, AZelValidationProcedureRunsInItsPlace) {
    const std::string module = dir_.write("checks",
                                          "proc zel_valid(fld, txt, occ, ctx)\n"
                                          "  vars r\n"
                                          "  r = zel_note(\"zel_valid \" ## fld ## \" \" ## txt ## \" \" ## ctx)\n"
                                          "  if txt == \"no\"\n"
                                          "    return 1\n"
                                          "  return 0\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    ScreenBuilder b("zel", 24, 80);
    b.field("a", 2, 10, 6).attr(ATTR_VALIDATION_FUNC, "zel_valid").field("b", 4, 10, 6);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    g_order_log.clear();

    EXPECT_EQ(run({'n', 'o', TAB}).key, kEnd);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(g_order_log.events(), (std::vector<std::string>{"default 1 0x80", "zel_valid 1 no 64"}));
    g_order_log.clear();

    EXPECT_EQ(run({BKSP, 'k', TAB}).key, kEnd);
    EXPECT_EQ(current_field(), 2);
    EXPECT_EQ(g_order_log.events(), (std::vector<std::string>{"zel_valid 1 nk 64", "default 1 0x40", "default 1 0x70",
                                                        "default 2 0x80"}));
}

TEST_F(OrderTest, AValidatedOccurrenceSkipsTheChecksButNotTheFunctions) {
    // A field without its own functions gets only the default function, and an
    // occurrence already validated is validated again by its functions (the
    // built-in checks are skipped) when the screen is transmitted.
    ScreenBuilder b("plain", 24, 80);
    b.field("only", 2, 10, 4).edit(EDIT_REQD | EDIT_VALIDED);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    const InputRun r = run({XMIT});
    EXPECT_EQ(r.key, XMIT);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(g_order_log.events(), (std::vector<std::string>{"default 1 0xa0", "default 1 0x23"}));
}

}  // namespace
}  // namespace input_test
