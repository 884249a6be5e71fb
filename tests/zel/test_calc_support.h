// Helpers of the calculator tests: one evaluation with its outcome in plain
// values, and the messages the calculator reads set for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sm_msgs.h"
#include "zel/calc.h"
#include "zel/calcvalue.h"

namespace calc_test {

// What one calc_eval_value gave.
struct Outcome {
    int status = 0;           // 0 or 1 (the truth value), or the message number
    uint32_t type = 0;
    double real = 0;
    int32_t integer = 0;
    std::string text;
    std::string rest;         // the text from the cursor on
    int error_position = -1;
};

// Evaluates text; the target asks for `wanted` (0: any value type).
inline Outcome evaluate(const char* text, int flags = 0, uint32_t wanted = 0, int field = 0, int occurrence = 0) {
    Outcome out;
    CalcValue value{};
    value.type = wanted;
    const char* cursor = text;
    out.status = calc_eval_value(&value, field, occurrence, &cursor, flags, &out.error_position);
    out.rest = cursor;
    if (out.status <= 1) {
        out.type = calc_type(&value);
        if (out.type == CALC_DOUBLE) out.real = value.v.real;
        if (out.type == CALC_INTEGER || out.type == CALC_LOGICAL) out.integer = value.v.integer;
        if ((out.type == CALC_STRING || out.type == CALC_FIELD_TEXT) && value.v.text != nullptr) out.text = value.v.text;
    }
    calc_value_free(&value);
    return out;
}

// The expected result of a case: a type and its value (number or text).
struct Want {
    int status;      // 0, 1 or the message number
    uint32_t type;   // checked when status <= 1
    double number;   // doubles, integers and truth values
    const char* text;
};

inline void expect_outcome(const Outcome& got, const Want& want) {
    ASSERT_EQ(got.status, want.status) << "error position " << got.error_position;
    if (want.status > 1) return;
    ASSERT_EQ(got.type, want.type);
    switch (want.type) {
        case CALC_DOUBLE: EXPECT_DOUBLE_EQ(got.real, want.number); break;
        case CALC_INTEGER:
        case CALC_LOGICAL: EXPECT_EQ(got.integer, static_cast<int32_t>(want.number)); break;
        default: EXPECT_EQ(got.text, want.text != nullptr ? want.text : ""); break;
    }
}

// The default date format the calculator reads dates with, set for each test.
class CalcTest : public ::testing::Test {
protected:
    void SetUp() override {
        sm_msg_set(kDateFormatMessage, "%m/%d/%4y");
        calc_table_check(1);
    }
    void TearDown() override { sm_msg_set(kDateFormatMessage, nullptr); }
    static constexpr int kDateFormatMessage = 32975;
};

}  // namespace calc_test
