// Zel variables: declaration limits and initialisers, redeclaration, the three
// scopes and their precedence, arguments into variables, and variables seen
// through item references and the field access interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/install.h"
#include "props/propapi.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_prop.h"
#include "test_zelrun_support.h"
#include "zel/zelexec.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

using namespace zel_run_test;

namespace {

// A frame of its own, as a procedure's call would have, for declaring
// directly.
class ZelVars : public ZelRun {
protected:
    void SetUp() override {
        ZelRun::SetUp();
        zel_mm().setup = ZelCallSetup{ZEL_FRAME_CALLER, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "test"};
        ASSERT_EQ(zel_frame_push(), 0);
        context.frame = zel_current_frame;
    }
    void TearDown() override {
        zel_frame_pop();
        ZelRun::TearDown();
    }
    // Declares with an initialiser text at the cursor.
    int declare(const char* name, int size, int occurrences, const char* initialiser = "") {
        context.cursor = initialiser;
        context.error_position = nullptr;
        return zel_var_declare(&context, name, size, occurrences, &last);
    }
    static std::string text_of(const char* name, int occurrence, int scope = ZEL_SCOPE_LOCAL) {
        ItemRef ref;
        fld_ref_init(&ref);
        if (zel_var_find(&ref, name, occurrence, scope) == nullptr) return "(none)";
        char buffer[REF_VALUE_MAX + 1];
        fld_ref_get_text(buffer, &ref);
        return buffer;
    }

    ZelExecContext context{};
    ZelVariable* last = nullptr;
};

TEST_F(ZelVars, NameHashIsTwelveBits) {
    // h = b + (h >> 13) + (h << 3) over the bytes, kept to 12 bits.
    EXPECT_EQ(zel_name_hash("a"), 'a');
    EXPECT_EQ(zel_name_hash("ab"), ('a' * 8 + 'b') & 0xfff);
    EXPECT_EQ(zel_name_hash(""), 0);
    for (const char* name : {"total", "customer_name_of_the_account", "x.y$z"}) {
        EXPECT_GE(zel_name_hash(name), 0);
        EXPECT_LT(zel_name_hash(name), 4096);
    }
}

TEST_F(ZelVars, DeclarationLimits) {
    ASSERT_EQ(declare("wide", 0, 0), 0);
    EXPECT_EQ(last->size, 255);
    EXPECT_EQ(last->occurrences, 1);
    EXPECT_EQ(declare("big", 256, 1), ZEL_E_VAR_SIZE);
    EXPECT_EQ(declare("huge", 255, 40000), ZEL_E_MEMORY);
    ASSERT_EQ(declare("a_name_that_runs_to_forty_characters_xyz", 5, 1), 0);
    EXPECT_STREQ(last->name, "a_name_that_runs_to_forty_chara");
    EXPECT_EQ(text_of("a_name_that_runs_to_forty_chara", 1), "");
}

TEST_F(ZelVars, InitialisersFillOccurrences) {
    ASSERT_EQ(declare("one", 10, 1, "= \"abc\" "), 0);
    EXPECT_EQ(text_of("one", 1), "abc");
    ASSERT_EQ(declare("cut", 3, 1, "= \"abcdef\""), 0);
    EXPECT_EQ(std::string(last->data, 3), "abc");
    ASSERT_EQ(declare("list", 10, 4, "= { 1 + 1, \"b, c\", 'd' }"), 0);
    EXPECT_EQ(text_of("list", 1), "2");
    EXPECT_EQ(text_of("list", 2), "b, c");
    EXPECT_EQ(text_of("list", 3), "d");
    EXPECT_EQ(text_of("list", 4), "");
    EXPECT_EQ(zel_var_last_used(last), 3);
    // More values than occurrences: the surplus is not read, and "}" is missing.
    const char* surplus = "= {1, 2, 3}";
    EXPECT_EQ(declare("short", 10, 2, surplus), ZEL_E_REFERENCE);
    ASSERT_NE(context.error_position, nullptr);
    EXPECT_EQ(context.error_position - surplus, 9);
}

TEST_F(ZelVars, RedeclarationEmptiesTheVariable) {
    ASSERT_EQ(declare("v", 10, 2, "= {x, y}"), ZEL_E_REFERENCE);   // x and y name nothing
    ASSERT_EQ(declare("v", 10, 2, "= {'x', 'y'}"), 0);
    EXPECT_EQ(text_of("v", 2), "y");
    ASSERT_EQ(declare("v", 10, 3), 0);
    EXPECT_EQ(text_of("v", 1), "");
    EXPECT_EQ(text_of("v", 3), "");
    EXPECT_EQ(zel_var_occurrences(last), 3);
}

TEST_F(ZelVars, LookupOfOccurrencesBeyondTheCountFindsNothing) {
    ASSERT_EQ(declare("pair", 4, 2, "= {'a', 'b'}"), 0);
    EXPECT_EQ(text_of("pair", 0), "a");
    EXPECT_EQ(text_of("pair", 2), "b");
    EXPECT_EQ(text_of("pair", 3), "(none)");
    EXPECT_EQ(text_of("pair", -1), "(none)");
    EXPECT_EQ(text_of("", 1), "(none)");
    EXPECT_EQ(text_of("Pair", 1), "(none)");
}

// An occurrence's number as the rounds read it for an operator (plain
// digits, blanks after them dropped) and for a copy of its text (only where
// the store of the number writes that text again), in occurrence 2 and in a
// full occurrence without a zero byte.
TEST_F(ZelVars, OccurrenceNumbersForOperatorsAndForCopies) {
    struct Case {
        const char* text;
        bool number;   // zel_var_occurrence_number reads it
        bool copy;     // zel_var_occurrence_digits reads it
        double value;
    };
    const Case cases[] = {
        {"12", true, true, 12},
        {"-5", true, true, -5},
        {"0", true, true, 0},
        {"-0", true, false, 0},
        {"007", false, false, 0},
        {"12 ", true, false, 12},
        {" 12", false, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {"1.5", false, false, 0},
        {"123456789012345", true, true, 123456789012345.0},
        {"1234567890123456", false, false, 0},
        {"12345678901234567", false, false, 0},   // the whole 17 bytes, no zero byte after them
    };
    ASSERT_EQ(declare("items", 17, 2), 0);
    ZelVariable* items = last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zel_var_put_occurrence(items, 2, "99999999999999999", 17);
        zel_var_put_occurrence(items, 2, c.text, std::strlen(c.text));
        double number = -1;
        EXPECT_EQ(zel_var_occurrence_number(items, 2, &number), c.number);
        if (c.number) {
            EXPECT_EQ(number, c.value);
        }
        number = -1;
        EXPECT_EQ(zel_var_occurrence_digits(items, 2, &number), c.copy);
        if (c.copy) {
            EXPECT_EQ(number, c.value);
        }
    }
}

TEST_F(ZelVars, TheKeptTextFollowsEveryStore) {
    // Each store comes after the text and its kind were kept; the length kept
    // after it must be what the text reads as, and its kind asked again.
    ASSERT_EQ(declare("kept", 24, 1), 0);
    ZelVariable* kept = last;
    ItemRef early;
    fld_ref_init(&early);
    struct Store {
        const char* what;
        void (*store)(ZelVariable* variable, ItemRef* early);
    };
    const Store stores[] = {
        {"a text", [](ZelVariable* v, ItemRef*) { zel_var_put(v, "a longer text here"); }},
        {"a shorter text", [](ZelVariable* v, ItemRef*) { zel_var_put(v, "short"); }},
        {"digits", [](ZelVariable* v, ItemRef*) { zel_var_put_digits(v, "1234", 4, 1234); }},
        {"a number pending", [](ZelVariable* v, ItemRef*) { ASSERT_TRUE(zel_var_put_number(v, 98)); }},
        {"a fraction pending", [](ZelVariable* v, ItemRef*) { ASSERT_TRUE(zel_var_put_real_number(v, 0.25)); }},
        {"an append", [](ZelVariable* v, ItemRef*) {
             const char* text = nullptr;
             zel_var_put_at(v, zel_var_text(v, &text), " and more", 9);
         }},
        {"blanks after a text", [](ZelVariable* v, ItemRef*) { zel_var_put(v, "x   "); }},
        {"counted up", [](ZelVariable* v, ItemRef*) {
             zel_var_put_digits(v, "19", 2, 19);
             const char* text = nullptr;
             zel_var_text_kept(v, &text);
             ASSERT_TRUE(zel_var_count_up(v));
         }},
        {"cleared", [](ZelVariable* v, ItemRef*) { zel_var_clear(v); }},
        {"through a reference found by name", [](ZelVariable*, ItemRef*) {
             ItemRef ref;
             fld_ref_init(&ref);
             ASSERT_NE(zel_var_find(&ref, "kept", 1, ZEL_SCOPE_LOCAL), nullptr);
             ASSERT_GE(fld_ref_put_text(&ref, "put", 0), 0);
             fld_ref_free(&ref, 0);
         }},
        {"through a reference taken before the text was kept",
         [](ZelVariable*, ItemRef* ref) { ASSERT_GE(fld_ref_put_text(ref, "by the reference", 0), 0); }},
        {"a shorter one through that reference",
         [](ZelVariable*, ItemRef* ref) { ASSERT_GE(fld_ref_put_text(ref, "by", 0), 0); }},
    };
    zel_var_put(kept, "first");
    for (const Store& s : stores) {
        SCOPED_TRACE(s.what);
        // A reference handed out now and written after the reads below.
        zel_var_item(&early, kept);
        const char* text = nullptr;
        zel_var_text_kept(kept, &text);
        zel_var_text_kind_keep(kept, true);
        s.store(kept, &early);
        const char* now = nullptr;
        const size_t length = zel_var_text_kept(kept, &now);
        EXPECT_EQ(zel_var_text_kind(kept), 0);
        const std::string seen(now, length);
        const char* truth = nullptr;
        const size_t truth_length = zel_var_text(kept, &truth);
        EXPECT_EQ(seen, std::string(truth, truth_length));
    }
    fld_ref_free(&early, 0);
}

TEST_F(ZelVars, GlobalsAndConstantsLieInScopeTwo) {
    context.global = 1;
    ASSERT_EQ(declare("shared", 10, 1, "= 'global'"), 0);
    context.global = 0;
    EXPECT_EQ(text_of("shared", 1, ZEL_SCOPE_LOCAL), "(none)");
    EXPECT_EQ(text_of("shared", 1, ZEL_SCOPE_GLOBAL), "global");
    // A symbolic constant is found in scope 2 when no global holds the name.
    EXPECT_EQ(text_of("BIT_TST", 1, ZEL_SCOPE_GLOBAL), "4");
    EXPECT_EQ(text_of("BIT_TST", 2, ZEL_SCOPE_GLOBAL), "(none)");
}

TEST_F(ZelVars, FieldAccessReachesGlobalVariables) {
    context.global = 1;
    ASSERT_EQ(declare("gv", 20, 3), 0);
    context.global = 0;
    EXPECT_EQ(sm_i_putfield("gv", 2, "through the access"), 0);
    EXPECT_EQ(text_of("gv", 2, ZEL_SCOPE_GLOBAL), "through the access");
    char buffer[256];
    EXPECT_GE(sm_i_getfield(buffer, "gv", 2), 0);
    EXPECT_STREQ(buffer, "through the access");
    EXPECT_EQ(sm_n_max_occur("gv"), 3);
    EXPECT_EQ(sm_n_num_occurs("gv"), 2);
    EXPECT_LT(sm_i_putfield("gv", 4, "beyond"), 0);
}

// Declarations and arguments as statements.
class ZelVarStatements : public ZelRun {};

TEST_F(ZelVarStatements, DeclarationErrors) {
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"vars x[0]", "Brackets, subscript or substring"},
        {"vars x(256)", "Brackets, subscript or substring"},
        {"vars x(3)(4)", "Brackets, subscript or substring"},
        {"vars x[2", "Brackets, subscript or substring"},
        {"vars 9x", "Bad procedure name"},
        {"vars x y", "Unexpected text at the end"},
    };
    sm_msg_set(32897, "Brackets, subscript or substring do not match");
    sm_msg_set(32878, "Bad procedure name");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        zel_test::manager_reset();
        publish(std::string("proc p\n  ") + c.statement + "\n  return 1\n", "m");
        std::string shown;
        EXPECT_EQ(call_capturing("p", &shown), -1);
        EXPECT_EQ(count_of(shown, c.message), 1) << shown;
    }
    sm_msg_set(32897, nullptr);
    sm_msg_set(32878, nullptr);
}

// A Zel variable is no object: as the object of a property, or named to
// @zelvar and @global, it gives the property error of an unknown object id;
// a name that is no variable of the scope asked for is no object either.
TEST_F(ZelVarStatements, VariablesAreNoObjectsOfProperties) {
    const struct {
        const char* expression;
        int error;
    } cases[] = {
        {"lv->title", PR_E_OBJID},
        {"gv->title", PR_E_OBJID},
        {"@zelvar('lv')->title", PR_E_OBJID},
        {"@global('gv')->title", PR_E_OBJID},
        {"@global('lv')->title", PR_E_OBJECT},
        {"@zelvar('nosuch')->title", PR_E_OBJECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        zel_test::manager_reset();
        const int message = pr_error_msg(c.error);
        ASSERT_GT(message, 0);
        sm_msg_set(message, "No object here");
        publish(std::string("global gv = 'x'\nproc p\n  vars lv = 'y'\n  return @length(") + c.expression + ")\n",
                "m");
        std::string shown;
        EXPECT_EQ(call_capturing("p", &shown), -1);
        EXPECT_EQ(count_of(shown, "No object here"), 1) << shown;
        sm_msg_set(message, nullptr);
    }
}

TEST_F(ZelVarStatements, SizesAndOccurrencesMayBeExpressions) {
    publish("proc p\n"
            "  vars n = 3\n"
            "  vars a[n + 1](2 * 2) = {'abcdef', 'b'}\n"
            "  return @length(a[1]) * 10 + 4\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 44);
}

TEST_F(ZelVarStatements, LocalsHideGlobalsAndEndWithTheirCall) {
    publish("global g = 'global'\n"
            "string proc read_g\n"
            "  return g\n"
            "string proc shadow\n"
            "  vars g = 'local'\n"
            "  return g ## '/' ## read_g()\n",
            "m");
    EXPECT_EQ(szel("shadow"), "local/global");
    EXPECT_EQ(szel("read_g"), "global");
}

TEST_F(ZelVarStatements, ParmsStoresArgumentsIntoDeclaredAndExistingVariables) {
    publish("string proc p\n"
            "  vars kept[3](5)\n"
            "  parms first, kept[2], rest[2](3)\n"
            "  return first ## '|' ## kept[1] ## '|' ## kept[2] ## '|' ## rest[1] ## '|' ## rest[2]\n",
            "m");
    EXPECT_EQ(szel("p one, two, three, four, five"), "one||two|thr|fou");
    EXPECT_EQ(szel("p just"), "just||||");
}

TEST_F(ZelVarStatements, ParmsSubstringsDerefAndModuleVariables) {
    publish("vars counter = 'start'\n"
            "string proc sub\n"
            "  vars whole[2](10)\n"
            "  parms whole[2](3, 2)\n"
            "  return whole[1] ## '|' ## whole[2]\n"
            "string proc bad\n"
            "  parms fresh(3, 2)\n"
            "  return fresh\n"
            "string proc again\n"
            "  vars d = 'old'\n"
            "  parms deref d\n"
            "  return d\n"
            "string proc module_value\n"
            "  return counter\n",
            "m");
    // After an existing variable, "[n]" names the one occurrence the next
    // argument goes to, and "(start, length)" the part of it.
    EXPECT_EQ(szel("sub abcdef, xyz"), "|  ab");
    sm_msg_set(32776, "Bad reference");
    std::string shown;
    EXPECT_EQ(call_capturing("bad x", &shown), -1);
    EXPECT_EQ(count_of(shown, "Bad reference"), 1) << shown;
    sm_msg_set(32776, nullptr);
    // parms deref declares anew: the old value goes, the argument comes in.
    EXPECT_EQ(szel("again"), "");
    EXPECT_EQ(szel("again new"), "new");
    // The unnamed procedure's variables live in the module's table.
    EXPECT_EQ(szel("module_value"), "start");
}

// What an installed control function saw of the name "secret", and whether
// the call it came from counted as inside Zel.
std::string g_secret_seen;
int g_inside_seen = -1;

int peek_secret(int) {
    char value[64] = {};
    if (sm_n_getfield(value, "secret") < 0) std::strcpy(value, "(none)");
    g_secret_seen = value;
    g_inside_seen = sm_set_inzel(1);
    sm_set_inzel(g_inside_seen);
    return 7;
}

TEST_F(ZelVarStatements, AnInstalledFunctionDoesNotSeeTheLocalsOfItsCaller) {
    InstalledFunction entry{"peek(i)", ufn_from(peek_secret), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, &entry, &count);
    publish("global secret = 'global'\n"
            "proc p\n"
            "  vars secret = 'local'\n"
            "  return peek(1) * 10 + (secret == 'local')\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 71);
    EXPECT_EQ(g_secret_seen, "global");
    EXPECT_EQ(g_inside_seen, 0);
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

}  // namespace
