// The expression evaluator on trees made by hand: three-valued logic with its
// short cuts, the prefilter that leaves subquery tests unknown, IS NULL on
// values that are not there, and the internal error 41 with the subcode of
// each malformed node; and the types and lengths a query's result columns
// are described with.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "test_api_support.h"
#include "vdb/expr.h"
#include "vdb/stmt.h"

namespace {

using namespace vdbapitest;

// Nodes made by hand, kept where they are for as long as the tree lives.
class Tree {
public:
    VdbExpr* constant(int type, int32_t i = 0) {
        VdbExpr* e = node(VDB_NODE_CONSTANT);
        e->value.type = type;
        e->value.length = vdb_type_size(type);
        e->value.u.i = i;
        return e;
    }
    VdbExpr* integer(int32_t i) { return constant(VDB_TYPE_INTEGER, i); }
    VdbExpr* null() { return constant(VDB_TYPE_NULL); }
    VdbExpr* op(int code, VdbExpr* a, VdbExpr* b = nullptr, VdbExpr* c = nullptr) {
        VdbExpr* e = node(VDB_NODE_OPERATOR);
        e->op = code;
        e->nops = c != nullptr ? 3 : (b != nullptr ? 2 : 1);
        e->operands[0] = a;
        e->operands[1] = b;
        e->operands[2] = c;
        return e;
    }
    // Conditions of each truth value.
    VdbExpr* yes() { return op(VDB_OP_EQ, integer(1), integer(1)); }
    VdbExpr* no() { return op(VDB_OP_EQ, integer(1), integer(2)); }
    VdbExpr* unknown() { return op(VDB_OP_EQ, null(), integer(1)); }
    // A condition whose evaluation fails with code 41.
    VdbExpr* broken() { return op(9999, integer(1), integer(2)); }
    VdbExpr* node(int kind) {
        nodes_.emplace_back();
        nodes_.back().kind = kind;
        return &nodes_.back();
    }

private:
    std::deque<VdbExpr> nodes_;
};

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        vdb_error = 0;
        vdb_error_subcode = 0;
    }
    void TearDown() override { vdb_error = 0; }

    // The truth of a condition, with the code it left.
    int truth(VdbExpr* e, int prefilter = 0) {
        vdb_error = 0;
        return vdb_eval_condition(e, prefilter);
    }

    Tree t;
};

TEST_F(EvalTest, AndOrNotFollowThreeValuedLogic) {
    // The truth values 1, 0 and -2 as conditions.
    auto make = [this](int v) { return v == VDB_TRUE ? t.yes() : (v == VDB_FALSE ? t.no() : t.unknown()); };
    const int kValues[] = {VDB_TRUE, VDB_FALSE, VDB_UNKNOWN};
    for (int a : kValues) {
        for (int b : kValues) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            int want_and = a == VDB_TRUE && b == VDB_TRUE ? VDB_TRUE
                           : (a == VDB_FALSE || b == VDB_FALSE) ? VDB_FALSE
                                                                 : VDB_UNKNOWN;
            int want_or = a == VDB_TRUE || b == VDB_TRUE ? VDB_TRUE
                          : (a == VDB_FALSE && b == VDB_FALSE) ? VDB_FALSE
                                                                : VDB_UNKNOWN;
            EXPECT_EQ(truth(t.op(VDB_OP_AND, make(a), make(b))), want_and);
            EXPECT_EQ(vdb_error, 0);
            EXPECT_EQ(truth(t.op(VDB_OP_OR, make(a), make(b))), want_or);
            EXPECT_EQ(vdb_error, 0);
        }
        EXPECT_EQ(truth(t.op(VDB_OP_NOT, make(a))),
                  a == VDB_TRUE ? VDB_FALSE : (a == VDB_FALSE ? VDB_TRUE : VDB_UNKNOWN));
    }
    EXPECT_EQ(truth(nullptr), VDB_TRUE);
}

TEST_F(EvalTest, AndAndOrSkipTheRightOperandWhenTheLeftDecides) {
    // A right operand that would fail is not reached when the left decides...
    EXPECT_EQ(truth(t.op(VDB_OP_AND, t.no(), t.broken())), VDB_FALSE);
    EXPECT_EQ(vdb_error, 0);
    EXPECT_EQ(truth(t.op(VDB_OP_OR, t.yes(), t.broken())), VDB_TRUE);
    EXPECT_EQ(vdb_error, 0);
    // ... and is when it does not: the condition fails unknown with the code.
    for (VdbExpr* left : {t.yes(), t.unknown()}) {
        EXPECT_EQ(truth(t.op(VDB_OP_AND, left, t.broken())), VDB_UNKNOWN);
        EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
    }
    for (VdbExpr* left : {t.no(), t.unknown()}) {
        EXPECT_EQ(truth(t.op(VDB_OP_OR, left, t.broken())), VDB_UNKNOWN);
        EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
    }
    // A comparison stops at its first null operand.
    EXPECT_EQ(truth(t.op(VDB_OP_LT, t.null(), t.op(9999, t.integer(1), t.integer(2)))), VDB_UNKNOWN);
    EXPECT_EQ(vdb_error, 0);
}

TEST_F(EvalTest, IsNullOfValuesThatAreNotThere) {
    const struct {
        const char* what;
        VdbExpr* operand;
        int want;
    } kCases[] = {
        {"null", t.null(), VDB_TRUE},
        {"no value yet", t.constant(VDB_TYPE_NOVALUE), VDB_UNKNOWN},
        {"a datetime plus an integer has no type", t.op(VDB_OP_ADD, t.constant(VDB_TYPE_DATETIME), t.integer(1)),
         VDB_UNKNOWN},
        {"a number", t.integer(0), VDB_FALSE},
        {"null plus one", t.op(VDB_OP_ADD, t.null(), t.integer(1)), VDB_TRUE},
        {"one divided by zero", t.op(VDB_OP_DIV, t.integer(1), t.integer(0)), VDB_TRUE},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(truth(t.op(VDB_OP_IS_NULL, c.operand)), c.want);
        EXPECT_EQ(vdb_error, 0);
    }
}

// With the prefilter flag every test that needs a subquery is unknown, and
// none is run (the subqueries here could not be).
TEST_F(EvalTest, PrefilterLeavesSubqueryTestsUnknownWithoutRunningThem) {
    VdbExpr* sub = t.node(VDB_NODE_SUBQUERY);  // no query behind it
    VdbExpr* quantified = t.node(VDB_NODE_QUANTIFIED);
    quantified->op = VDB_OP_EQ;
    quantified->left = t.integer(1);
    VdbExpr* kConditions[] = {
        t.op(VDB_OP_EXISTS, sub),
        quantified,
        t.op(VDB_OP_LT, t.integer(1), sub),
        t.op(VDB_OP_BETWEEN, t.integer(1), sub, t.integer(2)),
    };
    for (VdbExpr* e : kConditions) {
        EXPECT_EQ(truth(e, 1), VDB_UNKNOWN);
        EXPECT_EQ(vdb_error, 0);
    }
    // What needs no subquery is still decided, so a row can be refused early.
    EXPECT_EQ(truth(t.op(VDB_OP_AND, t.no(), t.op(VDB_OP_EXISTS, sub)), 1), VDB_FALSE);
    EXPECT_EQ(truth(t.op(VDB_OP_OR, t.yes(), t.op(VDB_OP_EXISTS, sub)), 1), VDB_TRUE);
    EXPECT_EQ(truth(t.op(VDB_OP_AND, t.yes(), t.op(VDB_OP_EXISTS, sub)), 1), VDB_UNKNOWN);
    EXPECT_EQ(vdb_error, 0);
}

// Malformed nodes give code 41, with a subcode saying which rule they break,
// in conditions (1 to 4) and in values (5 to 8).
TEST_F(EvalTest, MalformedNodesGiveCode41WithTheirSubcode) {
    auto with_ops = [this](int code, int n) {
        VdbExpr* e = t.op(code, t.integer(1), t.integer(2), t.integer(3));
        e->nops = n;
        return e;
    };
    const struct {
        const char* what;
        VdbExpr* node;
        bool condition;
        int subcode;
    } kCases[] = {
        {"a constant as a condition", t.integer(1), true, 1},
        {"an unknown operator as a condition", with_ops(9999, 2), true, 2},
        {"+ as a condition", with_ops(VDB_OP_ADD, 2), true, 2},
        {"= with one operand", with_ops(VDB_OP_EQ, 1), true, 3},
        {"NOT with two operands", with_ops(VDB_OP_NOT, 2), true, 3},
        {"= with no operands", with_ops(VDB_OP_EQ, 0), true, 4},
        {"= with four operands", with_ops(VDB_OP_EQ, 4), true, 4},
        {"an IN list as a value", t.node(VDB_NODE_IN_LIST), false, 5},
        {"a node of no kind as a value", t.node(0), false, 5},
        {"an unknown operator as a value", with_ops(9999, 2), false, 6},
        {"= as a value", with_ops(VDB_OP_EQ, 2), false, 6},
        {"- with three operands", with_ops(VDB_OP_SUB, 3), false, 7},
        {"unary minus with two operands", with_ops(VDB_OP_NEG, 2), false, 7},
        {"* with no operands", with_ops(VDB_OP_MUL, 0), false, 8},
        {"/ with five operands", with_ops(VDB_OP_DIV, 5), false, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        vdb_error = 0;
        vdb_error_subcode = 0;
        if (c.condition) {
            EXPECT_EQ(vdb_eval_condition(c.node, 0), VDB_UNKNOWN);
        } else {
            VdbValue v;
            EXPECT_EQ(vdb_eval_value(c.node, &v, 0, nullptr), VDB_E_INTERNAL);
        }
        EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
        EXPECT_EQ(vdb_error_subcode, c.subcode);
    }
    // A malformed operand inside an operator fails the whole value.
    VdbValue v;
    vdb_error = 0;
    EXPECT_EQ(vdb_eval_value(t.op(VDB_OP_ADD, t.integer(1), with_ops(VDB_OP_EQ, 2)), &v, 0, nullptr),
              VDB_E_INTERNAL);
    EXPECT_EQ(vdb_error_subcode, 6);
}

// The type and length of each kind of result column: arithmetic takes the
// promoted type and the larger of the longest operand and the type's size,
// / on integers gives a double, COUNT an integer, the other aggregates what
// their argument is.
TEST_F(ApiTest, ResultColumnsAreDescribedByTheirExpressions) {
    ASSERT_EQ(run("CREATE TABLE t (i INT, f FLOAT, d DOUBLE, w DATETIME, c CHAR(30))"), 0);
    const struct {
        const char* expr;
        int type;
        int length;
    } kCases[] = {
        {"i / i", VDB_TYPE_DOUBLE, 8},
        {"i * 2", VDB_TYPE_INTEGER, 4},
        {"i + f", VDB_TYPE_DOUBLE, 8},
        {"f * f", VDB_TYPE_DOUBLE, 8},
        {"c + 1", VDB_TYPE_DOUBLE, 30},
        {"-i", VDB_TYPE_INTEGER, 4},
        {"-d", VDB_TYPE_DOUBLE, 8},
        {"COUNT(c)", VDB_TYPE_INTEGER, 4},
        {"COUNT(*)", VDB_TYPE_INTEGER, 4},
        {"MAX(c)", VDB_TYPE_CHAR, 30},
        {"MIN(w)", VDB_TYPE_DATETIME, 36},
        {"SUM(d)", VDB_TYPE_DOUBLE, 8},
        {"AVG(i)", VDB_TYPE_INTEGER, 4},
        {"SUM(i / 2)", VDB_TYPE_DOUBLE, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expr);
        VdbStatement* st = statement();
        ASSERT_EQ(vdb_prepare(st, (std::string("SELECT ") + c.expr + " FROM t").c_str()), 0);
        VdbHostArray* a = vdb_host_array_new(1);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(vdb_describe(st, a), 0);
        ASSERT_EQ(a->count, 1);
        EXPECT_EQ(a->entries[0].type, c.type);
        EXPECT_EQ(a->entries[0].length, c.length);
        vdb_host_array_free(a);
        free_statement(st);
    }
}

}  // namespace
