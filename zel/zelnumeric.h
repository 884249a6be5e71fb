// Numeric procedures: a procedure whose statements compute with numbers
// alone runs on plain doubles, without frames or value records.
//
// A procedure is numeric when its header declares one to eight plain
// parameter names (the list the frame's value slots take) and each of its
// other statements is an if, else if or else (bodies braced or not), a while
// loop or a for loop over a parameter or local with break and next, a return,
// a vars statement of plain new names at its outer level (its locals, at
// most eight names with the parameters), or an assignment to a parameter or
// local, whose expressions are made of its parameters, the locals a store
// has set on every way there (an empty local is never read), decimal
// literals, + - * /, comparisons, && ||, round brackets
// and calls "name(a, b)" by a plain name with one to eight arguments; its
// result kind is an integer's (proc) or a double's (double proc). Such a
// procedure cannot see its own frame, so a call of it on whole numbers runs
// it as a small program on doubles, each call inside it running the
// callee's program on the machine's stack with the depth counted.
//
// The run gives exactly what the general path gives: every operator is the
// calculator's numeric run's (calc_quick.h); a value that the general path
// passes to a procedure, stores into a parameter (a for loop's values too)
// or hands back from a double procedure must be a number written as its digits
// (calc_real_is_digits), which the general path passes as that number; a
// procedure's value is delivered as its return delivers a number into its
// result kind. Anything outside that (a value that does not fit, a division
// by zero, the depth limit, a callee that is not numeric or not the one its
// name reaches) makes the run give up: it has changed nothing, and the call
// runs the general way from the start, which gives the same value or the
// same error and report.
//
// Names: a run changes nothing, so the world is the same throughout it. At
// its entry every call name that the run can reach is checked once to be a
// call of the procedure bound to it: the calling module's procedure list
// holds it, and no installed function, field, local data block or Zel
// variable of the name takes it. The answers are kept under the counters
// the call sites keep (zel_modules_generation, inst_lists_generation,
// scr_names_generation, ldb_generation, the current screen); the variables
// are looked at on every entry.
//
// One thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "zel/calc_quick.h"

struct CalcValue;
struct ZelNumeric;
struct ZelProcedure;

// Runs procedure (found in the calling frame's own module by the call's
// site) with count arguments, numbers for which calc_real_is_digits holds,
// when it and every procedure its run can reach are numeric and bound as
// above, and procedures run from their code arrays. room: the nesting of
// calls still allowed below the calling frame (the depth limit less the
// frames running), at least 1. Returns 1 when done, with the procedure's
// value in *result; 0 when nothing was tried; -1 when the run gave up.
// Nothing has been changed in the last two cases.
int zel_numeric_call(ZelProcedure* procedure, const double* numbers, int count, int room, CalcValue* result);

// The registers of a numeric run.
constexpr size_t ZEL_NUMERIC_REGISTERS = 96;
// zel_numeric_call of a program a compiled call site noted (see
// zel_call_noted_numbers), which stands for the checks of the names it
// reaches, in two parts. zel_numeric_noted_ready: the rest of the checks,
// whether the program may run now with count arguments; it stays so while
// nothing but numeric runs follow (they change nothing), so a caller may
// run it again and again after one check. zel_numeric_run_ready: the run.
// registers: the run's ZEL_NUMERIC_REGISTERS, the arguments first as the
// digits read (a negative zero as zero); the run uses them all. 1 done with
// an integer result in *value, 2 with a double one, -1 when the run gave up.
bool zel_numeric_noted_ready(const ZelNumeric* program, int count);
int zel_numeric_run_ready(const ZelNumeric* program, double* registers, int room, double* value);
// The number of calls that zel_numeric_call has done so far (for tests
// that a call ran numerically).
unsigned long zel_numeric_runs();
// Counts runs that a caller did itself from a program's straight form
// (zel_numeric_straight_run).
void zel_numeric_runs_add(unsigned long runs);

// A program that is operators on two numbers each (+ - * / and the
// comparisons), one after the other, then its return: as a caller runs it
// itself, without the run's dispatch (a loop's rounds that call it again and
// again). registers: the parameters, then the literals (filled), then the
// operators' values.
constexpr int ZEL_NUMERIC_STRAIGHT_OPS = 8;
constexpr int ZEL_NUMERIC_STRAIGHT_REGISTERS = 16;
struct ZelNumericStraight {
    struct Op {
        int row;   // the calculator's operator row
        uint8_t a;
        uint8_t b;
        uint8_t c;
    };
    int parameters = 0;
    int count = 0;
    Op ops[ZEL_NUMERIC_STRAIGHT_OPS];
    int result = -1;   // the register returned; -1 for a return of zero
    bool double_result = false;
    double registers[ZEL_NUMERIC_STRAIGHT_REGISTERS];
};
// Takes program apart into *out when it is such a program: false when not.
bool zel_numeric_straight(const ZelNumeric* program, ZelNumericStraight* out);

// The value a procedure's return delivers of number into its result kind
// (an integer procedure's or a double one's): an integer's when it is whole
// and in the integers' range (as a number delivered to an integer result is
// made one), any double's. False when the general way would convert it
// otherwise.
inline bool zel_numeric_delivered(bool double_result, double number, double* out) {
    if (!double_result) {
        // (Within that range the number is whole when its conversion is,
        // and the conversion is the integer's value, a negative zero 0.)
        if (!(std::fabs(number) <= 2147483647.01)) return false;
        const double whole = static_cast<double>(static_cast<int64_t>(number));
        if (whole != number) return false;
        number = whole;
    }
    *out = number;
    return true;
}

// Runs a straight program on s->registers, whose parameters the caller has
// filled as zel_numeric_run_ready takes them: as zel_numeric_run_ready
// answers (1 an integer result, 2 a double one, -1 when the run gave up),
// without counting the run.
inline int zel_numeric_straight_run(ZelNumericStraight* s, double* value) {
    double* r = s->registers;
    for (int k = 0; k < s->count; ++k) {
        const ZelNumericStraight::Op& op = s->ops[k];
        CalcQuick out{};
        if (!calc_numbers_reduce(op.row, r[op.a], r[op.b], &out)) return -1;
        r[op.c] = out.number;
    }
    if (!zel_numeric_delivered(s->double_result, s->result >= 0 ? r[s->result] : 0.0, value)) return -1;
    return s->double_result ? 2 : 1;
}

// Frees a numeric program; null is accepted.
void zel_numeric_free(ZelNumeric* numeric);

// While a pause made with `on` set lives, zel_numeric_call tries nothing: a
// call whose numeric run gave up runs the general way with the calls inside
// it, so that a run is never repeated inside the one that gave up.
class ZelNumericPause {
public:
    explicit ZelNumericPause(bool on);
    ~ZelNumericPause();
    ZelNumericPause(const ZelNumericPause&) = delete;
    ZelNumericPause& operator=(const ZelNumericPause&) = delete;

private:
    bool on_;
};
