// Expression evaluation, aggregates and grouping (see expr.h).
//
// Operands are converted into buffers of the evaluating frame, never into the
// engine-wide conversion buffers, so two operands converted to text or to a
// date-time never share one buffer. Integer arithmetic wraps around in 32
// bits, as the engine's integers always have.
#include "vdb/expr.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/exec.h"
#include "vdb/front_pool.h"
#include "vdb/sort.h"
#include "vdb/table.h"
#include "vdb/vdb_services.h"

namespace {

// ---- Operator table ------------------------------------------------------------

enum class OpResult { truth, value };

struct OperatorInfo {
    int code;
    int arity;
    OpResult result;
};

constexpr OperatorInfo kOperators[] = {
    {VDB_OP_OR, 2, OpResult::truth},       {VDB_OP_AND, 2, OpResult::truth},
    {VDB_OP_NOT, 1, OpResult::truth},      {VDB_OP_NE, 2, OpResult::truth},
    {VDB_OP_LT, 2, OpResult::truth},       {VDB_OP_GT, 2, OpResult::truth},
    {VDB_OP_GE, 2, OpResult::truth},       {VDB_OP_LE, 2, OpResult::truth},
    {VDB_OP_EQ, 2, OpResult::truth},       {VDB_OP_BETWEEN, 3, OpResult::truth},
    {VDB_OP_LIKE, 3, OpResult::truth},     {VDB_OP_IS_NULL, 1, OpResult::truth},
    {VDB_OP_ADD, 2, OpResult::value},      {VDB_OP_SUB, 2, OpResult::value},
    {VDB_OP_MUL, 2, OpResult::value},      {VDB_OP_DIV, 2, OpResult::value},
    {VDB_OP_PLUS, 1, OpResult::value},     {VDB_OP_NEG, 1, OpResult::value},
    {VDB_OP_EXISTS, 1, OpResult::truth},
};

// The table by code, so that each evaluation finds its operator at once:
// the place of the operator in kOperators + 1, 0 for a code that is none.
constexpr int kLowestOperator = VDB_OP_ADD;
constexpr int kHighestOperator = VDB_OP_PLUS;
struct OperatorPlaces {
    unsigned char place[kHighestOperator - kLowestOperator + 1];
};
constexpr OperatorPlaces operator_places() {
    OperatorPlaces places{};
    for (size_t i = 0; i < std::size(kOperators); ++i) {
        places.place[kOperators[i].code - kLowestOperator] = static_cast<unsigned char>(i + 1);
    }
    return places;
}
constexpr OperatorPlaces kOperatorPlaces = operator_places();

const OperatorInfo* find_operator(int code) {
    if (code < kLowestOperator || code > kHighestOperator) return nullptr;
    const int place = kOperatorPlaces.place[code - kLowestOperator];
    return place == 0 ? nullptr : &kOperators[place - 1];
}

int internal(int subcode) {
    vdb_error = VDB_E_INTERNAL;
    vdb_error_subcode = subcode;
    return vdb_error;
}

// Checks an operator node against the table: 0, or code 41 with the subcode
// of the first rule it breaks (base + 0 .. base + 3 for the four cases).
int check_operator(const VdbExpr* e, OpResult want, int base) {
    if (e->kind != VDB_NODE_OPERATOR) return internal(base);
    const OperatorInfo* op = find_operator(e->op);
    if (op == nullptr || op->result != want) return internal(base + 1);
    if (e->nops < 1 || e->nops > 3) return internal(base + 3);
    if (e->nops != op->arity) return internal(base + 2);
    return 0;
}

// ---- Types and values ---------------------------------------------------------

bool is_integer(int t) { return t == VDB_TYPE_SMALLINT || t == VDB_TYPE_INTEGER; }
bool is_real(int t) { return t == VDB_TYPE_REAL || t == VDB_TYPE_DOUBLE; }
bool is_number(int t) { return is_integer(t) || is_real(t); }

// The promotion table shared by comparisons and arithmetic.
int promote(int a, int b) {
    if (a == -1) return b == VDB_TYPE_NULL || b == VDB_TYPE_NOVALUE ? -1 : b;
    if (is_integer(a) && is_integer(b)) return VDB_TYPE_INTEGER;
    if (is_integer(a) && (is_real(b) || b == VDB_TYPE_CHAR)) return VDB_TYPE_DOUBLE;
    if (is_real(a) && (is_number(b) || b == VDB_TYPE_CHAR)) return VDB_TYPE_DOUBLE;
    if (a == VDB_TYPE_DATETIME && b == VDB_TYPE_CHAR) return VDB_TYPE_DATETIME;
    if (a == VDB_TYPE_CHAR && (is_number(b) || b == VDB_TYPE_CHAR)) return VDB_TYPE_DOUBLE;
    if (a == VDB_TYPE_CHAR && b == VDB_TYPE_DATETIME) return VDB_TYPE_DATETIME;
    return a == b ? a : -1;
}

// Room for any number written as text ("%f" of the largest double) and a
// date-time record: what one operand converts into.
constexpr int kTextRoom = 400;
struct ConvertRoom {
    char text[kTextRoom];
    VdbDateTime record;
};

// Converts a value to a type; texts and date-times that need making land in
// room. A type that is no value type (-1) gives a value of that type, which
// counts as null.
void convert_into(VdbValue* out, const VdbValue* in, int type, ConvertRoom* room) {
    // A value of the type already is taken as it is (what the conversion
    // would give: a number with its width, a text or date-time in place).
    if (in->type == type) {
        switch (type) {
        case VDB_TYPE_SMALLINT:
        case VDB_TYPE_INTEGER:
        case VDB_TYPE_REAL:
            *out = *in;
            out->length = 4;
            return;
        case VDB_TYPE_DOUBLE:
            *out = *in;
            out->length = 8;
            return;
        case VDB_TYPE_DATETIME:
        case VDB_TYPE_CHAR:
            if (in->u.data == nullptr) break;
            *out = *in;
            return;
        default: break;
        }
    }
    VdbValue target{};
    target.type = type;
    if (type == VDB_TYPE_CHAR && in->type != VDB_TYPE_CHAR) {
        target.length = kTextRoom - 1;
        target.u.data = room->text;
    } else if (type == VDB_TYPE_DATETIME && in->type != VDB_TYPE_DATETIME) {
        target.length = VDB_DATETIME_SIZE;
        target.u.data = &room->record;
    }
    if (type >= VDB_TYPE_SMALLINT && type <= VDB_TYPE_CHAR) vdb_convert(&target, in);
    *out = target;
}

int sign_of(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int compare_datetime(const VdbDateTime* a, const VdbDateTime* b) {
    static const VdbDateTime kZero{};
    if (!a) a = &kZero;
    if (!b) b = &kZero;
    const int fa[] = {a->year, a->mon, a->mday, a->hour, a->min, a->sec};
    const int fb[] = {b->year, b->mon, b->mday, b->hour, b->min, b->sec};
    for (int i = 0; i < 6; ++i) {
        if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
    }
    return 0;
}

int truth_and(int a, int b) {
    if (a == VDB_TRUE && b == VDB_TRUE) return VDB_TRUE;
    if (a == VDB_FALSE || b == VDB_FALSE) return VDB_FALSE;
    return VDB_UNKNOWN;
}

int truth_or(int a, int b) {
    if (a == VDB_TRUE || b == VDB_TRUE) return VDB_TRUE;
    if (a == VDB_FALSE && b == VDB_FALSE) return VDB_FALSE;
    return VDB_UNKNOWN;
}

// The truth of a comparison operator applied to compare's result.
int apply_comparison(int op, int c) {
    switch (op) {
    case VDB_OP_EQ: return c == 0;
    case VDB_OP_NE: return c != 0;
    case VDB_OP_LT: return c == -1;
    case VDB_OP_GT: return c == 1;
    case VDB_OP_LE: return c != 1;
    case VDB_OP_GE: return c != -1;
    default: return VDB_UNKNOWN;
    }
}

// Compares two non-null values under a comparison operator after converting
// both to their common type. Unknown when they have none or on failure.
int compare_values(int op, const VdbValue* a, const VdbValue* b) {
    int type = vdb_common_type(vdb_common_type(-1, a->type), b->type);
    if (type == -1) return VDB_UNKNOWN;
    ConvertRoom ra, rb;
    VdbValue x, y;
    convert_into(&x, a, type, &ra);
    convert_into(&y, b, type, &rb);
    if (vdb_error != 0) return VDB_UNKNOWN;
    int c = vdb_value_compare(&x, &y);
    if (c == -2) return VDB_UNKNOWN;
    return apply_comparison(op, c);
}

// ---- Arithmetic ------------------------------------------------------------------

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Applies a binary arithmetic operator to two values converted to type.
// Null for 105 and 106, for no common type and for a zero divisor.
void arith_binary(int op, int type, const VdbValue* a, const VdbValue* b, VdbValue* out) {
    VdbValue x, y;
    ConvertRoom ra, rb;
    *out = VdbValue{};
    if (type == -1) {
        out->type = -1;
        return;
    }
    if (type == VDB_TYPE_DATETIME || type == VDB_TYPE_CHAR || !is_number(type)) {
        vdb_value_set_null(out);
        return;
    }
    if (type == VDB_TYPE_INTEGER && is_integer(a->type) && is_integer(b->type)) {
        // Integers of either width are INTEGERs as they are.
        x.type = y.type = type;
        x.u.i = a->u.i;
        y.u.i = b->u.i;
    } else if (type == VDB_TYPE_DOUBLE && is_number(a->type) && is_number(b->type)) {
        // Any number widens to a DOUBLE exactly.
        const auto widen = [](const VdbValue* v) {
            return is_integer(v->type) ? double{static_cast<double>(v->u.i)}
                                       : (v->type == VDB_TYPE_REAL ? static_cast<double>(v->u.f) : v->u.d);
        };
        x.type = y.type = type;
        x.u.d = widen(a);
        y.u.d = widen(b);
    } else {
        convert_into(&x, a, type, &ra);
        convert_into(&y, b, type, &rb);
    }
    if (x.type != y.type) {
        vdb_error = VDB_E_TYPE_MISMATCH;
        vdb_value_set_null(out);
        return;
    }
    out->type = type;
    out->length = vdb_type_size(type);
    if (is_integer(type)) {
        int64_t p = x.u.i, q = y.u.i;
        switch (op) {
        case VDB_OP_ADD: out->u.i = wrap(p + q); break;
        case VDB_OP_SUB: out->u.i = wrap(p - q); break;
        case VDB_OP_MUL: out->u.i = wrap(p * q); break;
        default:
            if (q == 0) {
                vdb_value_set_null(out);
                return;
            }
            out->u.i = wrap(p / q);
            break;
        }
    } else if (type == VDB_TYPE_REAL) {
        float p = x.u.f, q = y.u.f;
        switch (op) {
        case VDB_OP_ADD: out->u.f = p + q; break;
        case VDB_OP_SUB: out->u.f = p - q; break;
        case VDB_OP_MUL: out->u.f = p * q; break;
        default:
            if (q == 0) {
                vdb_value_set_null(out);
                return;
            }
            out->u.f = p / q;
            break;
        }
    } else {
        double p = x.u.d, q = y.u.d;
        switch (op) {
        case VDB_OP_ADD: out->u.d = p + q; break;
        case VDB_OP_SUB: out->u.d = p - q; break;
        case VDB_OP_MUL: out->u.d = p * q; break;
        default:
            if (q == 0) {
                vdb_value_set_null(out);
                return;
            }
            out->u.d = p / q;
            break;
        }
    }
}

void arith_unary(int op, int type, const VdbValue* a, VdbValue* out) {
    *out = VdbValue{};
    if (type == -1) {
        out->type = -1;
        return;
    }
    if (!is_number(type)) {
        vdb_value_set_null(out);
        return;
    }
    ConvertRoom room;
    convert_into(out, a, type, &room);
    out->length = vdb_type_size(type);
    if (op != VDB_OP_NEG) return;
    if (is_integer(type)) out->u.i = wrap(-static_cast<int64_t>(out->u.i));
    else if (type == VDB_TYPE_REAL) out->u.f = -out->u.f;
    else out->u.d = -out->u.d;
}

// A number value as a DOUBLE, exactly (as vdb_convert makes it).
inline double number_as_double(const VdbValue& v) {
    if (is_integer(v.type)) return v.u.i;
    return v.type == VDB_TYPE_REAL ? static_cast<double>(v.u.f) : v.u.d;
}

// The value of a number expression of columns, bind values and constants
// under + - * / and the signs, as vdb_eval_value gives it, without its
// general steps (an aggregate's argument or a SET value takes this once a
// row): true with *out the number, or null where an operand is null;
// false, having changed nothing else, for a leaf of another kind or type
// (a text, a date-time, a subquery, a grouping column), which the general
// evaluation then takes whole.
bool quick_number_value(const VdbExpr* e, VdbValue* out);

// A leaf of quick_number_value made in place: 1 with *out made, 0 for a leaf
// or node it does not take, -1 for an operator node.
inline int quick_number_leaf(const VdbExpr* e, VdbValue* out) {
    if (e == nullptr) return 0;
    switch (e->kind) {
    case VDB_NODE_COLUMN: {
        const VdbColumnUsage* u = e->column != nullptr ? e->column->usage : nullptr;
        if (u == nullptr || u->grouping || u->novalue || u->column == nullptr || !is_number(u->column->type)) {
            return 0;
        }
        // As vdb_value_from_column makes it.
        const VdbColumn* c = u->column;
        out->u.d = 0;
        if (c->indicator == -1 || c->value == nullptr) {
            out->type = VDB_TYPE_NULL;
            out->length = 0;
            return 1;
        }
        out->type = c->type;
        out->length = c->length;
        if (c->type == VDB_TYPE_DOUBLE) std::memcpy(&out->u.d, c->value, 8);
        else std::memcpy(&out->u.i, c->value, 4);
        return 1;
    }
    case VDB_NODE_BIND:
        if (e->bind == nullptr) return 0;
        *out = e->bind->value;
        return is_number(out->type) || vdb_value_is_null(out) ? 1 : 0;
    case VDB_NODE_CONSTANT:
        *out = e->value;
        return is_number(out->type) || vdb_value_is_null(out) ? 1 : 0;
    case VDB_NODE_OPERATOR: return -1;
    default: return 0;
    }
}

// An operand of quick_number_value: a leaf in place, an operator by a call.
inline bool quick_number_operand(const VdbExpr* e, VdbValue* out) {
    const int leaf = quick_number_leaf(e, out);
    return leaf < 0 ? quick_number_value(e, out) : leaf == 1;
}

bool quick_number_value(const VdbExpr* e, VdbValue* out) {
    if (const int leaf = quick_number_leaf(e, out); leaf >= 0) return leaf == 1;
    const int op = e->op;
    if (e->nops == 1 && (op == VDB_OP_NEG || op == VDB_OP_PLUS)) {
        VdbValue a;
        if (!quick_number_operand(e->operands[0], &a)) return false;
        if (vdb_value_is_null(&a)) {
            vdb_value_set_null(out);
            return true;
        }
        // The operand's own type, as arith_unary keeps it.
        *out = a;
        out->length = vdb_type_size(a.type);
        if (op == VDB_OP_NEG) {
            if (is_integer(a.type)) out->u.i = wrap(-static_cast<int64_t>(a.u.i));
            else if (a.type == VDB_TYPE_REAL) out->u.f = -a.u.f;
            else out->u.d = -a.u.d;
        }
        return true;
    }
    if (e->nops != 2 || (op != VDB_OP_ADD && op != VDB_OP_SUB && op != VDB_OP_MUL && op != VDB_OP_DIV)) return false;
    VdbValue a, b;
    if (!quick_number_operand(e->operands[0], &a)) return false;
    if (vdb_value_is_null(&a)) {
        vdb_value_set_null(out);
        return true;
    }
    if (!quick_number_operand(e->operands[1], &b)) return false;
    if (vdb_value_is_null(&b)) {
        vdb_value_set_null(out);
        return true;
    }
    // Two integers of either width make an INTEGER, but for a quotient;
    // any other pair meets as DOUBLEs, each widened exactly (arith_binary).
    *out = VdbValue{};
    if (is_integer(a.type) && is_integer(b.type) && op != VDB_OP_DIV) {
        const int64_t p = a.u.i, q = b.u.i;
        out->type = VDB_TYPE_INTEGER;
        out->length = 4;
        out->u.i = wrap(op == VDB_OP_ADD ? p + q : (op == VDB_OP_SUB ? p - q : p * q));
        return true;
    }
    const double p = number_as_double(a), q = number_as_double(b);
    out->type = VDB_TYPE_DOUBLE;
    out->length = 8;
    switch (op) {
    case VDB_OP_ADD: out->u.d = p + q; break;
    case VDB_OP_SUB: out->u.d = p - q; break;
    case VDB_OP_MUL: out->u.d = p * q; break;
    default:
        if (q == 0) vdb_value_set_null(out);
        else out->u.d = p / q;
        break;
    }
    return true;
}

int eval_operator_value(VdbExpr* e, VdbValue* out, int describe) {
    if (!describe && quick_number_value(e, out)) return vdb_error;
    if (check_operator(e, OpResult::value, VDB_SUB_VALUE_BAD_NODE) != 0) return vdb_error;
    VdbValue v[3];
    int type = -1;
    int length = 0;
    for (int i = 0; i < e->nops; ++i) {
        if (vdb_eval_value(e->operands[i], &v[i], describe, nullptr) != 0) return vdb_error;
        if (vdb_value_is_null(&v[i])) {
            vdb_value_set_null(out);
            return vdb_error;
        }
        type = vdb_arith_type(type, v[i].type);
        if (v[i].length > length) length = v[i].length;
    }
    if (e->op == VDB_OP_DIV && is_integer(type)) {
        type = VDB_TYPE_DOUBLE;
        length = 8;
    }
    if (describe) {
        *out = VdbValue{};
        out->type = type;
        out->length = length > vdb_type_size(type) ? length : vdb_type_size(type);
        return vdb_error;
    }
    if (e->nops == 1) arith_unary(e->op, type, &v[0], out);
    else arith_binary(e->op, type, &v[0], &v[1], out);
    return vdb_error;
}

// ---- Subqueries ------------------------------------------------------------------

// The single column a subquery delivers, or null with code 35.
VdbColumn* single_column(VdbQuerySpec* q) {
    if (q == nullptr || q->nselect != 1 || q->select_columns == nullptr) {
        vdb_error = VDB_E_COLUMN_COUNT;
        return nullptr;
    }
    return &q->select_columns[0];
}

// The column entries of a subquery (and the blocks inside it) that read a
// column outside it; false when one of them is not resolved.
bool outer_columns(VdbQuerySpec* q, std::vector<VdbColumnSpec*>* out) {
    VdbQueryBlock* top = q->block;
    std::vector<VdbQueryBlock*> inside;
    for (VdbQueryBlock* b = top; b; b = b->next) {
        bool in = b == top;
        for (VdbQueryBlock* e = b->enclosing; e && !in; e = e->enclosing) in = e == top;
        if (in) inside.push_back(b);
    }
    std::vector<const VdbColumnUsage*> own;
    for (VdbQueryBlock* b : inside) {
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            for (VdbColumnUsage* u = f->usage.first; u; u = u->next) own.push_back(u);
        }
    }
    for (VdbQueryBlock* b : inside) {
        for (VdbColumnSpec* c = b->columns.first; c; c = c->next) {
            if (c->usage == nullptr) return false;
            if (std::find(own.begin(), own.end(), c->usage) == own.end()) out->push_back(c);
        }
    }
    return true;
}

// Whether a subquery refers to a column of a block outside it (its own block
// and the blocks nested in it are inside).
bool refers_outside(VdbQuerySpec* q) {
    std::vector<VdbColumnSpec*> outer;
    return !outer_columns(q, &outer) || !outer.empty();
}

}  // namespace

bool vdb_subquery_outer_columns(VdbQuerySpec* q, std::vector<VdbColumnSpec*>* out) { return outer_columns(q, out); }

// The runs of a subquery that refers to outer columns, by the values of those
// columns: a run read to its end is replayed for the same values, with the
// code that ended it. Values are told apart by their exact bytes, which is
// finer than equality, so a replay gives what a fresh run would. When the
// kept rows would take more than the work memory they are dropped and every
// run reads the tables.
struct VdbSubqueryMemo {
    struct Run {
        std::vector<VdbValue> values;
        int end = 0;          // the code that ended the run
        bool complete = false;
    };
    std::vector<VdbColumnSpec*> outer;
    bool usable = true;
    size_t bytes = 0;
    std::unordered_map<std::string, Run> runs;
    size_t replays = 0;        // runs found kept for the outer values asked
    size_t next_check = kFirstReuseCheck;  // the count of runs at which their reuse is judged next

    // Runs are kept on while at least one in kReusedShare of them has been
    // replayed, judged each time their count doubles from kFirstReuseCheck:
    // outer values that seldom repeat (a correlated test for every row of a
    // large table) would fill the memory with runs never read again.
    static constexpr size_t kFirstReuseCheck = 4096;
    static constexpr size_t kReusedShare = 16;
    bool reused_enough() {
        if (runs.size() < next_check) return true;
        if (replays * kReusedShare < runs.size()) return false;
        next_check *= 2;
        return true;
    }

    static void release(Run* run) {
        for (VdbValue& v : run->values) vdb_value_release(&v);
        run->values.clear();
        run->end = 0;
        run->complete = false;
    }
    void clear() {
        for (auto& [key, run] : runs) release(&run);
        runs.clear();
        bytes = 0;
    }
    ~VdbSubqueryMemo() {
        int kept = vdb_error;
        clear();
        vdb_error = kept;
    }
};

namespace {

// Appends the exact bytes of a value to a key.
void append_key(std::string* key, const VdbValue& v) {
    key->append(reinterpret_cast<const char*>(&v.type), sizeof v.type);
    switch (v.type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: key->append(reinterpret_cast<const char*>(&v.u.i), sizeof v.u.i); break;
    case VDB_TYPE_REAL: key->append(reinterpret_cast<const char*>(&v.u.f), sizeof v.u.f); break;
    case VDB_TYPE_DOUBLE: key->append(reinterpret_cast<const char*>(&v.u.d), sizeof v.u.d); break;
    case VDB_TYPE_DATETIME: {
        static const VdbDateTime kZero{};
        const VdbDateTime* t = v.u.tm != nullptr ? v.u.tm : &kZero;
        for (int field : {t->year, t->mon, t->mday, t->hour, t->min, t->sec}) {
            key->append(reinterpret_cast<const char*>(&field), sizeof field);
        }
        break;
    }
    case VDB_TYPE_CHAR: {
        const char* text = v.u.text != nullptr ? v.u.text : "";
        key->append(text, std::strlen(text) + 1);
        break;
    }
    default: break;
    }
}

// The key of the current values of a subquery's outer columns; false when
// one cannot be read.
bool memo_key(VdbSubqueryMemo* memo, std::string* key) {
    for (VdbColumnSpec* c : memo->outer) {
        VdbExpr node{};
        node.kind = VDB_NODE_COLUMN;
        node.column = c;
        VdbValue v;
        int kept = vdb_error;
        vdb_error = 0;
        bool ok = vdb_eval_value(&node, &v, 0, nullptr) == 0;
        vdb_error = kept;
        if (!ok) return false;
        append_key(key, v);
    }
    return true;
}

int arena_copy_value(VdbArena* arena, VdbValue* target, const VdbValue* source);

// Grows a block of n items of size bytes to capacity items (the first n
// moved over). Null with code 1 when memory runs out.
void* grow_block(void* block, size_t size, int n, int capacity) {
    void* grown = vdb_mem_alloc(size * static_cast<size_t>(capacity));
    if (grown == nullptr) return nullptr;
    if (n > 0) std::memcpy(grown, block, size * static_cast<size_t>(n));
    if (block != nullptr) {
        int kept = vdb_error;
        vdb_mem_free(block);
        vdb_error = kept;
    }
    return grown;
}

bool is_integer_value(const VdbValue* v) { return v->type == VDB_TYPE_SMALLINT || v->type == VDB_TYPE_INTEGER; }

// The number at index i of a subquery's kept bitmap, counting from its
// lowest: read on from the cursor when i follows it, else from the start.
int32_t kept_bit_number(VdbQuerySpec* q, int i) {
    if (i == q->kept_bits_index) return static_cast<int32_t>(q->kept_bits_base + q->kept_bits_at);
    int index = 0;
    int64_t at = 0;
    if (q->kept_bits_index >= 0 && i > q->kept_bits_index) {
        index = q->kept_bits_index + 1;
        at = q->kept_bits_at + 1;
    }
    for (;;) {
        const uint64_t word = q->kept_bits[at >> 6] >> (at & 63);
        if (word == 0) {
            at = ((at >> 6) + 1) << 6;
            continue;
        }
        at += std::countr_zero(word);
        if (index == i) break;
        ++index;
        ++at;
    }
    q->kept_bits_index = i;
    q->kept_bits_at = at;
    return static_cast<int32_t>(q->kept_bits_base + at);
}

// The kept value at index i of a subquery.
VdbValue kept_value(VdbQuerySpec* q, int i) {
    if (q->kept_ints == nullptr && q->kept_bits == nullptr) return q->kept[i];
    VdbValue v{};
    v.type = q->kept_int_type;
    v.length = q->kept_int_length;
    v.u.i = q->kept_bits != nullptr ? kept_bit_number(q, i) : q->kept_ints[i];
    return v;
}

// Frees a subquery's kept bitmap, keeping vdb_error.
void free_kept_bits(VdbQuerySpec* q) {
    int kept = vdb_error;
    vdb_mem_free(q->kept_bits);
    vdb_error = kept;
    q->kept_bits = nullptr;
    q->kept_bits_words = 0;
    q->kept_bits_index = -1;
}

// Moves a subquery's values kept as numbers into its array of values, room
// for one more. Returns vdb_error.
int widen_kept(VdbQuerySpec* q) {
    const int capacity = std::max(q->kept_count + 1, 8);
    auto* values = static_cast<VdbValue*>(vdb_mem_alloc(sizeof(VdbValue) * static_cast<size_t>(capacity)));
    if (values == nullptr) return vdb_error;
    for (int i = 0; i < q->kept_count; ++i) values[i] = kept_value(q, i);
    int kept = vdb_error;
    vdb_mem_free(q->kept_ints);
    vdb_error = kept;
    free_kept_bits(q);
    q->kept_ints = nullptr;
    q->kept = values;
    q->kept_capacity = capacity;
    return vdb_error;
}

// Moves a subquery's kept bitmap into 4-byte numbers, in ascending order.
// Returns vdb_error.
int kept_bits_to_ints(VdbQuerySpec* q) {
    const int capacity = std::max(q->kept_count * 2, 8);
    auto* ints = static_cast<int32_t*>(vdb_mem_alloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
    if (ints == nullptr) return vdb_error;
    for (int i = 0; i < q->kept_count; ++i) ints[i] = kept_bit_number(q, i);
    free_kept_bits(q);
    q->kept_ints = ints;
    q->kept_capacity = capacity;
    return vdb_error;
}

// A kept bitmap may take 4 bytes a value it holds (what the numbers would),
// beyond a first 128 KiB.
constexpr int64_t kKeptBitsSlackWords = int64_t{1} << 14;

// Sets a number's bit in a subquery's kept bitmap, growing the bitmap's
// range to take it: 0, 1 when the range would pass what its values may take
// (nothing changed), -1 when memory runs out.
int keep_in_bits(VdbQuerySpec* q, int32_t value) {
    int64_t base = q->kept_bits_base;
    int64_t words = q->kept_bits_words;
    if (value < base || value >= base + words * 64) {
        const int64_t low = std::min<int64_t>(value, base);
        const int64_t high = std::max<int64_t>(value, base + words * 64 - 1);
        const int64_t needed = (high - low) / 64 + 1;
        const int64_t allowed = (int64_t{q->kept_count} + 1) / 2 + kKeptBitsSlackWords;
        if (needed > allowed) return 1;
        const int64_t grown = std::max(needed, std::min(words * 2, allowed));
        // The range grows away from the value's side of it: downwards
        // from its top for a value below, upwards from its base otherwise.
        const int64_t grown_base = value < base ? base + words * 64 - grown * 64 : base;
        auto* bits = static_cast<uint64_t*>(vdb_mem_alloc(sizeof(uint64_t) * static_cast<size_t>(grown)));
        if (bits == nullptr) return -1;
        std::memcpy(bits + (base - grown_base) / 64, q->kept_bits, sizeof(uint64_t) * static_cast<size_t>(words));
        int kept = vdb_error;
        vdb_mem_free(q->kept_bits);
        vdb_error = kept;
        q->kept_bits = bits;
        q->kept_bits_base = base = grown_base;
        q->kept_bits_words = grown;
        q->kept_bits_index = -1;
    }
    const int64_t at = value - base;
    const uint64_t bit = uint64_t{1} << (at & 63);
    if ((q->kept_bits[at >> 6] & bit) == 0) {
        q->kept_bits[at >> 6] |= bit;
        ++q->kept_count;
    }
    return 0;
}

// Whether a subquery's kept bitmap holds a number.
bool bits_hold(const VdbQuerySpec* q, int32_t value) {
    const int64_t at = int64_t{value} - q->kept_bits_base;
    if (at < 0 || at >= q->kept_bits_words * 64) return false;
    return (q->kept_bits[at >> 6] >> (at & 63) & 1) != 0;
}

// Appends a copy of a value to a subquery's array of kept values. Returns
// vdb_error.
int append_kept_value(VdbQuerySpec* q, const VdbValue* v) {
    if (q->kept_count == q->kept_capacity) {
        const int capacity = q->kept_capacity > 0 ? q->kept_capacity * 2 : 8;
        void* grown = grow_block(q->kept, sizeof(VdbValue), q->kept_count, capacity);
        if (grown == nullptr) return vdb_error;
        q->kept = static_cast<VdbValue*>(grown);
        q->kept_capacity = capacity;
    }
    VdbValue* slot = &q->kept[q->kept_count];
    vdb_value_set_null(slot);
    // The copy's text or date-time record goes into the subquery's arena:
    // a block of its own for each took several times the value's bytes.
    if (arena_copy_value(&q->kept_arena, slot, v) != 0) {
        vdb_value_set_null(slot);
        return vdb_error = VDB_E_NOMEM;
    }
    ++q->kept_count;
    return vdb_error;
}

int keep_in_set(VdbQuerySpec* q, const VdbValue* v);
int leave_kept_set(VdbQuerySpec* q);
int kept_set_value(VdbQuerySpec* q, int i, VdbValue* out);

// Appends a copy of a value to a subquery's kept values (a number or a text
// kept as a set only when it is not there yet). Returns vdb_error.
int keep_value(VdbQuerySpec* q, const VdbValue* v) {
    if (q->kept_as_set && !q->kept_in_set && q->kept_count == 0 && q->kept == nullptr && q->kept_ints == nullptr &&
        q->kept_bits == nullptr && (v->type == VDB_TYPE_CHAR || vdb_value_is_null(v))) {
        q->kept_in_set = 1;
    }
    if (q->kept_in_set) {
        if (v->type == VDB_TYPE_CHAR || vdb_value_is_null(v)) return keep_in_set(q, v);
        // A value of another type: the texts go back among whole values.
        if (leave_kept_set(q) != 0) return vdb_error;
    }
    if (q->kept_as_set && q->kept_count == 0 && q->kept == nullptr && q->kept_ints == nullptr &&
        q->kept_bits == nullptr && is_integer_value(v)) {
        // The first bitmap has room for 1,024 numbers from the first one.
        q->kept_bits = static_cast<uint64_t*>(vdb_mem_alloc(sizeof(uint64_t) * 16));
        if (q->kept_bits == nullptr) return vdb_error;
        q->kept_bits_words = 16;
        q->kept_bits_base = int64_t{v->u.i} - (int64_t{v->u.i} % 64 + 64) % 64;
        q->kept_bits_index = -1;
        q->kept_int_type = v->type;
        q->kept_int_length = v->length;
    }
    if (q->kept_bits != nullptr) {
        if (v->type == q->kept_int_type && v->length == q->kept_int_length) {
            const int rc = keep_in_bits(q, v->u.i);
            if (rc == 0) return vdb_error;
            if (rc < 0 || kept_bits_to_ints(q) != 0) return vdb_error = VDB_E_NOMEM;
        } else if (widen_kept(q) != 0) {
            return vdb_error;
        }
    }
    if (q->kept_count == 0 && q->kept == nullptr && q->kept_ints == nullptr && is_integer_value(v)) {
        // Numbers of one type are kept in a quarter of the room.
        q->kept_ints = static_cast<int32_t*>(vdb_mem_alloc(sizeof(int32_t) * 8));
        if (q->kept_ints == nullptr) return vdb_error;
        q->kept_capacity = 8;
        q->kept_int_type = v->type;
        q->kept_int_length = v->length;
    }
    if (q->kept_ints != nullptr) {
        if (v->type == q->kept_int_type && v->length == q->kept_int_length) {
            if (q->kept_count == q->kept_capacity) {
                const int capacity = q->kept_capacity * 2;
                void* grown = grow_block(q->kept_ints, sizeof(int32_t), q->kept_count, capacity);
                if (grown == nullptr) return vdb_error;
                q->kept_ints = static_cast<int32_t*>(grown);
                q->kept_capacity = capacity;
            }
            q->kept_ints[q->kept_count++] = v->u.i;
            return vdb_error;
        }
        if (widen_kept(q) != 0) return vdb_error;
    }
    return append_kept_value(q, v);
}

// One run over the rows of a subquery's single column. A subquery that refers
// to no outer column is run once per execution: its rows are kept as they are
// first read and replayed after, with the code that ended them (the end of
// data, or an error) at the same place, so every run sees what a fresh one
// would.
class SubqueryRows {
public:
    // Starts a run; returns vdb_error.
    explicit SubqueryRows(VdbQuerySpec* q) : q_(q) {
        if (q->outer_refs == 0) q->outer_refs = refers_outside(q) ? 1 : 2;
        replay_ = q->outer_refs == 2;
        if (!replay_) {
            start_correlated();
            return;
        }
        if (q->kept_open) return;
        q->kept_open = 1;
        q->kept_count = 0;
        q->kept_end = vdb_query_open(q);
        vdb_error = 0;
    }
    int open_code() const { return open_code_; }

    // The next value: 0, 6 at the end, or another code; vdb_error holds the
    // same. The value stays valid until the next row (replayed values until
    // the end of the execution).
    int next(VdbValue* out) {
        vdb_value_set_null(out);
        if (q_->nselect < 1 || q_->select_columns == nullptr) return vdb_error = VDB_E_COLUMN_COUNT;
        if (dropping_) drop_run();
        if (run_ != nullptr && !filling_) {
            if (static_cast<size_t>(position_) < run_->values.size()) {
                *out = run_->values[position_++];
                return vdb_error = 0;
            }
            if (run_->complete) return vdb_error = run_->end;
            if (resume() != 0) return vdb_error;
        }
        if (!replay_) {
            if (vdb_query_next(q_, q_->select_columns) != 0) {
                if (filling_) {
                    run_->end = vdb_error;
                    run_->complete = true;
                }
                return vdb_error;
            }
            vdb_value_from_column(&q_->select_columns[0], out);
            if (filling_) return remember(out);
            return vdb_error;
        }
        if (position_ < q_->kept_count) {
            if (q_->kept_in_set) return vdb_error = kept_set_value(q_, position_++, out);
            *out = kept_value(q_, position_++);
            return vdb_error = 0;
        }
        if (q_->kept_end != 0) return vdb_error = q_->kept_end;
        if (vdb_query_next(q_, q_->select_columns) != 0) {
            q_->kept_end = vdb_error;
            return vdb_error;
        }
        VdbValue v;
        vdb_value_from_column(&q_->select_columns[0], &v);
        if (keep_value(q_, &v) != 0) {
            q_->kept_end = vdb_error;
            return vdb_error;
        }
        if (q_->kept_as_set) {
            // Kept as a set, a value may have been there already: the run
            // goes on after the values kept.
            position_ = q_->kept_count;
            *out = v;
            return vdb_error = 0;
        }
        *out = kept_value(q_, position_++);
        return vdb_error = 0;
    }

private:
    // A subquery that refers to outer columns: the run kept for their
    // current values is replayed; else the subquery is run and its rows kept.
    void start_correlated() {
        VdbSubqueryMemo* memo = q_->memo;
        if (memo == nullptr) {
            memo = q_->memo = new (std::nothrow) VdbSubqueryMemo;
            if (memo != nullptr && !outer_columns(q_, &memo->outer)) memo->usable = false;
        }
        std::string key;
        if (memo != nullptr && memo->usable && memo_key(memo, &key)) {
            auto found = memo->runs.find(key);
            if (found != memo->runs.end()) {
                // Replayed; a run that stopped early is read on past its
                // kept rows when more are asked for.
                run_ = &found->second;
                key_ = key;
                ++memo->replays;
                vdb_error = 0;
                return;
            }
            // A run costs its key and its entry in the table besides the
            // values it keeps, so that runs of no rows (a NOT EXISTS false
            // for each of many outer values) are held to the work memory
            // too; past it, or when few runs are replayed, every run is
            // dropped and later ones read the tables.
            const size_t cost = run_cost(key);
            if (memo->bytes + cost > vdb_work_memory() || !memo->reused_enough()) {
                memo->clear();
                memo->usable = false;
            } else {
                run_ = &memo->runs[key];
                memo->bytes += cost;
                key_ = key;
                filling_ = true;
            }
        }
        open_code_ = vdb_query_open(q_);
        if (open_code_ != 0) {
            if (filling_) {
                memo->runs.erase(key);
                memo->bytes -= std::min(memo->bytes, run_cost(key));
            }
            run_ = nullptr;
            filling_ = false;
        }
    }

    // The memory a kept run takes besides its values: its key and its
    // entry in the table of runs (the node, its hash and a bucket).
    static size_t run_cost(const std::string& key) {
        return key.size() + sizeof(std::pair<const std::string, VdbSubqueryMemo::Run>) + 3 * sizeof(void*);
    }

    // Runs the subquery again past the rows a kept run holds, and fills the
    // run on from there. Returns vdb_error.
    int resume() {
        int rc = vdb_query_open(q_);
        for (size_t i = 0; rc == 0 && i < run_->values.size(); ++i) rc = vdb_query_next(q_, q_->select_columns);
        if (rc != 0) {
            // The run gave these rows before; failing now, it is read no more.
            run_->end = rc == VDB_E_END_OF_DATA ? VDB_E_INTERNAL : rc;
            run_->complete = true;
            return vdb_error = run_->end;
        }
        filling_ = true;
        return vdb_error = 0;
    }

    // Keeps a copy of a row's value in the run being filled and delivers it.
    int remember(VdbValue* out) {
        VdbSubqueryMemo* memo = q_->memo;
        VdbValue copy;
        vdb_value_set_null(&copy);
        if (vdb_value_copy(&copy, out) != 0) return vdb_error;
        run_->values.push_back(copy);
        memo->bytes += sizeof(VdbValue) + (copy.type == VDB_TYPE_CHAR && copy.u.text != nullptr
                                               ? std::strlen(copy.u.text) + 1
                                               : 0);
        *out = run_->values.back();
        position_ = static_cast<int>(run_->values.size());
        if (memo->bytes > vdb_work_memory()) {
            // Too much to keep: the other runs go now, this one once the
            // value just delivered has been used, and the rest of this run
            // and every later one read the tables.
            for (auto it = memo->runs.begin(); it != memo->runs.end();) {
                if (&it->second == run_) {
                    ++it;
                    continue;
                }
                VdbSubqueryMemo::release(&it->second);
                it = memo->runs.erase(it);
            }
            memo->usable = false;
            filling_ = false;
            dropping_ = true;
        }
        return vdb_error = 0;
    }

    void drop_run() {
        int kept = vdb_error;
        VdbSubqueryMemo::release(run_);
        q_->memo->runs.erase(key_);
        q_->memo->bytes = 0;
        vdb_error = kept;
        run_ = nullptr;
        dropping_ = false;
    }

    VdbQuerySpec* q_;
    bool replay_ = false;
    int open_code_ = 0;
    int position_ = 0;
    VdbSubqueryMemo::Run* run_ = nullptr;  // the kept run replayed or filled
    std::string key_;                      // its outer values
    bool filling_ = false;
    bool dropping_ = false;                // the run is let go at the next row
};

// The value of a subquery that refers to no outer column and has been read
// to its end in this execution, giving at most one row: true with *out set
// (null when it gave none), which every later evaluation of it as a scalar
// gives. False when it has not been run or read to its end yet, or ended in
// an error: the evaluation then runs or replays it.
bool finished_scalar(VdbQuerySpec* q, VdbValue* out) {
    if (q->outer_refs != 2 || !q->kept_open || q->kept_end != VDB_E_END_OF_DATA || q->kept_as_set ||
        q->kept_in_set || q->kept_count > 1 || q->nselect != 1 || q->select_columns == nullptr) {
        return false;
    }
    if (q->kept_count == 0) vdb_value_set_null(out);
    else *out = kept_value(q, 0);
    return true;
}

int eval_scalar_subquery(VdbQuerySpec* q, VdbValue* out, int describe) {
    vdb_value_set_null(out);
    if (single_column(q) == nullptr) return vdb_error;
    if (describe) {
        if (q->select == nullptr || q->select->first == nullptr) return vdb_error = VDB_E_COLUMN_COUNT;
        return vdb_eval_value(q->select->first, out, 1, nullptr);
    }
    // Run once, its value is taken as it was kept.
    if (finished_scalar(q, out)) return vdb_error = 0;
    SubqueryRows rows(q);
    if (rows.open_code() != 0) return vdb_error;
    VdbValue first;
    int rc = rows.next(&first);
    if (rc == VDB_E_END_OF_DATA) return vdb_error = 0;
    if (rc != 0) return vdb_error;
    // A second row is an error. The end of the subquery leaves the first
    // row's value where it was.
    VdbValue second;
    rc = rows.next(&second);
    if (rc == 0) return vdb_error = VDB_E_SUBQUERY_ROWS;
    if (rc != VDB_E_END_OF_DATA) return vdb_error;
    vdb_error = 0;
    *out = first;
    return vdb_error;
}

// ---- Conditions ----------------------------------------------------------------

// The truth of a comparison, BETWEEN or LIKE whose operands are non-null
// values of the type they are compared in.
int compare_as_they_are(int op, const VdbValue* c) {
    if (op == VDB_OP_LIKE) {
        const char* escape = c[2].u.text;
        int esc = escape != nullptr ? static_cast<unsigned char>(escape[0]) : 0;
        return vdb_like_match(c[0].u.text ? c[0].u.text : "", c[1].u.text ? c[1].u.text : "", esc)
                   ? VDB_TRUE
                   : VDB_FALSE;
    }
    if (op == VDB_OP_BETWEEN) {
        int low = vdb_value_compare(&c[0], &c[1]);
        if (low == -2) return VDB_UNKNOWN;
        int high = vdb_value_compare(&c[0], &c[2]);
        if (high == -2) return VDB_UNKNOWN;
        return low != -1 && high != 1 ? VDB_TRUE : VDB_FALSE;
    }
    int r = vdb_value_compare(&c[0], &c[1]);
    if (r == -2) return VDB_UNKNOWN;
    return apply_comparison(op, r);
}

// An operand that is a column, a bind value, a constant or a subquery read
// once (outside prefilter mode, which runs no subquery) holding a number
// (not null), as vdb_eval_value would give it; false for anything else.
inline bool plain_number(const VdbExpr* e, VdbValue* out, int prefilter) {
    if (e == nullptr) return false;
    switch (e->kind) {
    case VDB_NODE_COLUMN: {
        const VdbColumnUsage* u = e->column != nullptr ? e->column->usage : nullptr;
        if (u == nullptr || u->grouping || u->novalue) return false;
        const VdbColumn* c = u->column;
        if (c == nullptr || !is_number(c->type) || c->indicator == -1 || c->value == nullptr) return false;
        *out = VdbValue{};
        out->type = c->type;
        out->length = c->length;
        std::memcpy(&out->u, c->value, c->type == VDB_TYPE_DOUBLE ? 8 : 4);
        return true;
    }
    case VDB_NODE_BIND:
        if (e->bind == nullptr) return false;
        *out = e->bind->value;
        return is_number(out->type);
    case VDB_NODE_CONSTANT:
        *out = e->value;
        return is_number(out->type);
    case VDB_NODE_SUBQUERY:
        return prefilter == 0 && e->subquery != nullptr && finished_scalar(e->subquery, out) && is_number(out->type);
    default:
        return false;
    }
}

void to_common_number_type(VdbValue* n, int count);

int eval_comparison(VdbExpr* e, int prefilter) {
    // Numbers of one type (a column against bind values or constants of its
    // own type, the usual condition) are compared as they are, without
    // making each operand's value through the evaluator.
    if (e->op != VDB_OP_LIKE && vdb_error == 0) {
        VdbValue n[3];
        int i = 0;
        bool one_type = true;
        while (i < e->nops && plain_number(e->operands[i], &n[i], prefilter)) {
            one_type = one_type && n[i].type == n[0].type;
            ++i;
        }
        if (i == e->nops) {
            // Numbers of different types meet in their common type, as
            // convert_into would make them.
            if (!one_type) to_common_number_type(n, e->nops);
            return compare_as_they_are(e->op, n);
        }
    }
    VdbValue v[3]{};
    for (int i = 0; i < e->nops; ++i) {
        VdbExpr* operand = e->operands[i];
        if (prefilter && operand != nullptr && operand->kind == VDB_NODE_SUBQUERY) return VDB_UNKNOWN;
        if (vdb_eval_value(operand, &v[i], 0, nullptr) != 0) return VDB_UNKNOWN;
        if (vdb_value_is_null(&v[i])) return VDB_UNKNOWN;
    }
    int type = VDB_TYPE_CHAR;
    if (e->op != VDB_OP_LIKE) {
        type = e->nops > 0 ? v[0].type : -1;
        bool one_type = true;
        for (int i = 1; i < e->nops; ++i) one_type = one_type && v[i].type == type;
        if (!one_type) {
            type = -1;
            for (int i = 0; i < e->nops; ++i) type = vdb_common_type(type, v[i].type);
        }
    }
    if (type == -1) return VDB_UNKNOWN;
    // Operands of the type they are compared in (a column against a value of
    // its own type, the usual condition) are compared as they are: the
    // conversion would give each back unchanged.
    bool as_they_are = true;
    for (int i = 0; i < e->nops; ++i) {
        const bool by_pointer = type == VDB_TYPE_CHAR || type == VDB_TYPE_DATETIME;
        if (v[i].type != type || (by_pointer && v[i].u.data == nullptr)) as_they_are = false;
    }
    ConvertRoom room[3];
    VdbValue converted[3];
    const VdbValue* c = v;
    if (!as_they_are) {
        for (int i = 0; i < e->nops; ++i) convert_into(&converted[i], &v[i], type, &room[i]);
        if (vdb_error != 0) return VDB_UNKNOWN;
        c = converted;
    }
    return compare_as_they_are(e->op, c);
}

// ---- Tests of stored rows ---------------------------------------------------------
//
// A comparison or BETWEEN whose operands are number columns of one table and
// bind values or constants is judged on the table's stored rows, as the scan
// reads them: rows the condition refuses are passed over before their
// columns are delivered. The judgement is eval_comparison's for operands of
// one type, and for numbers of different types the one it gives after
// converting them to their common type (INTEGER when all are integers, else
// DOUBLE, which holds every SMALLINT, INTEGER and REAL exactly); anything it
// cannot tell (a bind value that is null or not a number) leaves the row to
// the condition. Character columns compared with character columns, bind
// values or constants are judged the same way: a stored field's text is its
// bytes up to the first zero byte (as many as the column holds when there is
// none), which is the text a delivered value holds, compared byte by byte as
// strcmp compares the values, or matched where it lies by a LIKE whose
// pattern is a bind value or constant. A condition that is nothing but such
// comparisons, all true, takes the row without being evaluated again.
// A scan read again for each row of an enclosing query (a subquery's) may
// also compare with a number column of that query, whose value is taken
// afresh for each stored row. A subquery that refers to no outer column is
// an operand too, once the condition has run it (on the first row that
// reaches it): its kept value is taken for every later row. A field IN a
// list of constants is judged against the list's values sorted, a field IS
// NULL by its indicator, and OR, AND and NOT of such tests inside a conjunct
// as the condition combines them.
//
// A comparison or BETWEEN of one field with constants is settled when the
// test is made: a number field is read as a DOUBLE and compared with the
// constants as DOUBLEs, a character field's bytes with the constants' texts,
// and the outcomes that make the term true are kept as a mask, so that a row
// costs a field's read and a comparison or two. An IN list reads its field
// the same way, and a field IS NULL looks at its indicator alone.

struct StoredOperand {
    int offset;             // the field's offset in the stored row; -1 for *value
    int type;               // the field's type; a subquery's described type
    int length;             // the field's stored width (its indicator follows)
    const VdbValue* value;  // a bind value or constant, or held
    bool constant;          // *value is a constant: it cannot change during the scan
    double real;            // a number constant as a DOUBLE, converted once
    VdbExpr* outer;         // a column of an enclosing query, its value in held; else null
    VdbValue held;
    VdbQuerySpec* scalar;   // a subquery run once, its value in held (no value before); else null
};

// The kinds of the terms of a stored test besides comparisons (which keep
// their operator in op).
enum : int { kStoredInList = -1, kStoredOr = -2, kStoredAnd = -3, kStoredNot = -4, kStoredIsNull = -5 };

// How a term is judged: by its kind (general), or, settled when the test is
// made, as a number or character field against constant bounds (or an IN
// list), or by whether its field is null.
enum : uint8_t { kStoredGeneral = 0, kStoredNumberBounds, kStoredTextBounds, kStoredNullness };

struct StoredTerm {
    int op;     // a comparison operator, BETWEEN, LIKE or one of the kinds above
    int nops;
    StoredOperand operands[3];
    bool text;  // character operands: the term is judged by stored_text_comparison
    // An IN list: its values sorted without repeats (list_count of them from
    // list_at in the test's list).
    int list_at;
    int list_count;
    // OR and AND: the terms of the two sides; NOT: the term negated (left).
    int left;
    int right;
    // A settled term: its field's offset and width in the row, and for
    // each of its nbounds constants the outcomes of comparing the field with
    // it (-1, 0, 1 as bits 0, 1, 2) that make the term true: all of them must.
    uint8_t shape;
    uint8_t masks[2];
    int nbounds;
    int field_at;
    int field_length;
    int field_type;
    double bounds[2];         // a number field's
    const uint8_t* texts[2];  // a character field's, zero-terminated
    size_t text_lengths[2];
};

// A value of an IN list: a number as a DOUBLE (which holds every number
// type's values exactly), or a text.
struct StoredListItem {
    double number;
    const char* text;
};

constexpr int kStoredTerms = 16;
constexpr int kStoredTops = 8;

// A settled term of a number or character field against bounds (not an IN
// list), laid out for judge_checks_row: what it reads of the term, together.
struct SettledCheck {
    int field_at;
    int null_at;  // the field's indicator
    int field_type;
    int nbounds;
    uint8_t masks[2];
    double bounds[2];         // a number field's
    const uint8_t* texts[2];  // a character field's, zero-terminated
    size_t text_lengths[2];
    size_t field_length;
};

struct StoredRowTest {
    int count;                // terms
    int ntops;                // the conjuncts the condition begins with: terms tops[0 .. ntops)
    bool whole;               // the terms are the whole condition: an unknown one refuses the row
    bool changing;            // an operand is a column of an enclosing query or a subquery
    const StoredListItem* list;  // the IN lists' values, after the test in its block
    int tops[kStoredTops];
    StoredTerm terms[kStoredTerms];
    // When every conjunct is a settled term of a field against bounds and
    // no operand changes: those terms, in the conjuncts' order.
    int nchecks;
    SettledCheck checks[kStoredTops];
};

// A test being made, with the values of its IN lists.
struct StoredTestMaking {
    StoredRowTest test{};
    std::vector<StoredListItem> items;
    bool passed_over = false;  // a conjunct is left to the condition
};

// The value of a stored number field; false when it is null.
inline bool stored_number(const StoredOperand& o, const uint8_t* row, VdbValue* out) {
    const uint8_t* field = row + o.offset;
    if (vdb_get_i16(field + o.length) == -1) return false;
    *out = VdbValue{};
    out->type = o.type;
    switch (o.type) {
    case VDB_TYPE_SMALLINT: out->u.i = vdb_get_i16(field); break;
    case VDB_TYPE_INTEGER: out->u.i = vdb_get_i32(field); break;
    case VDB_TYPE_REAL: out->u.f = vdb_get_real_float(field); break;
    default: out->u.d = vdb_get_real(field); break;
    }
    return true;
}

// The value of a stored number field (of a type, not null; through an
// operand: false when null) as a DOUBLE, which holds every number type's
// values exactly (a REAL's as its float gives it).
inline double stored_number_as_double(int type, const uint8_t* field) {
    if (type == VDB_TYPE_INTEGER) return vdb_get_i32(field);
    if (type == VDB_TYPE_SMALLINT) return vdb_get_i16(field);
    const double value = vdb_get_real(field);
    return type == VDB_TYPE_REAL ? static_cast<float>(value) : value;
}

inline bool stored_double(const StoredOperand& o, const uint8_t* row, double* out) {
    const uint8_t* field = row + o.offset;
    if (vdb_get_i16(field + o.length) == -1) return false;
    *out = stored_number_as_double(o.type, field);
    return true;
}

// The truth of a comparison of a stored integer field with a bind value or
// constant of the field's own type, as compare_as_they_are gives it, without
// making the values; -1 when the term is not of that shape.
inline int stored_integer_comparison(const StoredTerm& term, const uint8_t* row) {
    if (term.nops != 2) return -1;
    const StoredOperand& field = term.operands[0];
    const StoredOperand& other = term.operands[1];
    if (field.offset < 0 || other.offset >= 0 || other.value->type != field.type) return -1;
    const uint8_t* at = row + field.offset;
    if (field.type == VDB_TYPE_INTEGER) {
        if (vdb_get_i16(at + field.length) == -1) return VDB_UNKNOWN;
        const int32_t x = vdb_get_i32(at), y = other.value->u.i;
        return apply_comparison(term.op, x < y ? -1 : (x > y ? 1 : 0));
    }
    if (field.type == VDB_TYPE_SMALLINT) {
        if (vdb_get_i16(at + field.length) == -1) return VDB_UNKNOWN;
        const int32_t x = vdb_get_i16(at), y = other.value->u.i;
        return apply_comparison(term.op, x < y ? -1 : (x > y ? 1 : 0));
    }
    return -1;
}

// The truth of a comparison of a stored number field with a number (a
// constant, a bind value, a subquery's kept value) where either is not an
// integer: both are compared as DOUBLEs, their common type, as
// compare_as_they_are gives it (the field's value widened exactly, a
// constant converted once); -1 when the term is not of that shape.
inline int stored_real_comparison(const StoredTerm& term, const uint8_t* row) {
    if (term.nops != 2) return -1;
    const StoredOperand& field = term.operands[0];
    const StoredOperand& other = term.operands[1];
    if (field.offset < 0 || other.offset >= 0 || !is_number(other.value->type)) return -1;
    if (is_integer(field.type) && is_integer(other.value->type)) return -1;
    double x = 0;
    if (!stored_double(field, row, &x)) return VDB_UNKNOWN;
    const double y = other.constant ? other.real : number_as_double(*other.value);
    return apply_comparison(term.op, x < y ? -1 : (x > y ? 1 : 0));
}

// Converts number values of different types to their common type, as
// convert_into does: INTEGER when all are integers, else DOUBLE.
void to_common_number_type(VdbValue* n, int count) {
    bool integers = true;
    for (int i = 0; i < count; ++i) integers = integers && is_integer(n[i].type);
    for (int i = 0; i < count; ++i) {
        VdbValue& v = n[i];
        if (integers) {
            v.type = VDB_TYPE_INTEGER;
        } else {
            v.u.d = number_as_double(v);
            v.type = VDB_TYPE_DOUBLE;
        }
    }
}

// Compares two texts as strcmp compares them, each ending at its first zero
// byte or after its limit of bytes: -1, 0 or 1.
inline int limited_text_compare(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
    for (size_t i = 0;; ++i) {
        const unsigned x = i < na ? a[i] : 0u;
        const unsigned y = i < nb ? b[i] : 0u;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

// Compares a stored field's text (its bytes up to the first zero byte, at
// most n of them) with a zero-terminated text of length len, as
// limited_text_compare does: -1, 0 or 1. The text has no zero byte before
// len, so the first difference memcmp finds (the field's zero byte, or its
// byte where the text ends) decides.
inline int field_text_compare(const uint8_t* field, size_t n, const uint8_t* text, size_t len) {
    if (n > len) {
        const int c = std::memcmp(field, text, len + 1);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int c = std::memcmp(field, text, n);
    if (c != 0) return c < 0 ? -1 : 1;
    return n == len ? 0 : -1;
}

// The truth of a LIKE of a stored character field, as compare_as_they_are
// gives it for the field's value: the field's text is matched where it lies.
// -1 when the pattern or escape is not a text, which leaves the row to the
// condition.
inline int stored_like(const StoredTerm& term, const uint8_t* row) {
    const StoredOperand& o = term.operands[0];
    const VdbValue* pattern = term.operands[1].value;
    const VdbValue* escape = term.operands[2].value;
    if (pattern->type != VDB_TYPE_CHAR || pattern->u.text == nullptr || escape->type != VDB_TYPE_CHAR ||
        escape->u.text == nullptr) {
        return -1;
    }
    const uint8_t* field = row + o.offset;
    if (vdb_get_i16(field + o.length) == -1) return VDB_UNKNOWN;
    const auto* text = reinterpret_cast<const char*>(field);
    const int esc = static_cast<unsigned char>(escape->u.text[0]);
    return vdb_like_match_n(text, strnlen(text, static_cast<size_t>(o.length)), pattern->u.text, esc) ? VDB_TRUE
                                                                                                      : VDB_FALSE;
}

// The truth of a comparison or BETWEEN of character operands (the term's
// text flag), as compare_as_they_are gives it for their values; -1 when a
// bind value is not a text, which leaves the row to the condition.
inline int stored_text_comparison(const StoredTerm& term, const uint8_t* row) {
    if (term.op == VDB_OP_LIKE) return stored_like(term, row);
    const uint8_t* text[3];
    size_t limit[3];
    for (int i = 0; i < term.nops; ++i) {
        const StoredOperand& o = term.operands[i];
        if (o.offset >= 0) {
            const uint8_t* field = row + o.offset;
            if (vdb_get_i16(field + o.length) == -1) return VDB_UNKNOWN;
            text[i] = field;
            limit[i] = static_cast<size_t>(o.length);
        } else {
            // A subquery that gave no row makes the comparison unknown.
            if (o.scalar != nullptr && o.value->type == VDB_TYPE_NULL) return VDB_UNKNOWN;
            if (o.value->type != VDB_TYPE_CHAR || o.value->u.text == nullptr) return -1;
            text[i] = reinterpret_cast<const uint8_t*>(o.value->u.text);
            limit[i] = SIZE_MAX;
        }
    }
    const int low = limited_text_compare(text[0], limit[0], text[1], limit[1]);
    if (term.nops == 2) return apply_comparison(term.op, low);
    const int high = limited_text_compare(text[0], limit[0], text[2], limit[2]);
    return low != -1 && high != 1 ? VDB_TRUE : VDB_FALSE;
}

// The value of a column of an enclosing query, as vdb_eval_value gives it,
// for a number column; another type only by its type code.
inline void outer_column_value(const VdbColumnUsage* u, VdbValue* out) {
    const VdbColumn* c = u->grouping && u->saved.value != nullptr ? &u->saved : u->column;
    if (c == &u->saved || !u->novalue) {
        if (c->indicator == -1 || c->value == nullptr) {
            out->type = VDB_TYPE_NULL;
            return;
        }
        out->type = c->type;
        out->length = c->length;
        if (c->type == VDB_TYPE_DOUBLE) std::memcpy(&out->u, c->value, 8);
        else if (is_number(c->type)) std::memcpy(&out->u, c->value, 4);
        return;
    }
    out->type = VDB_TYPE_NOVALUE;
}

// The truth of a field IN a list of constants, as eval_in_list gives it:
// equal to one of the values (compared as their common type, which for
// numbers judges as DOUBLEs do, a NaN equal to every number), else false;
// unknown for a null field. A character field's text (its n bytes at field)
// is looked for here, a number field's value (x) below.
inline int stored_text_in_list(const StoredRowTest& test, const StoredTerm& term, const uint8_t* field, size_t n) {
    const StoredListItem* first = test.list + term.list_at;
    const StoredListItem* end = first + term.list_count;
    const StoredListItem* at = std::lower_bound(first, end, field, [n](const StoredListItem& item, const uint8_t* f) {
        return limited_text_compare(reinterpret_cast<const uint8_t*>(item.text), SIZE_MAX, f, n) < 0;
    });
    const bool found =
        at != end && limited_text_compare(reinterpret_cast<const uint8_t*>(at->text), SIZE_MAX, field, n) == 0;
    return found ? VDB_TRUE : VDB_FALSE;
}

inline int stored_number_in_list(const StoredRowTest& test, const StoredTerm& term, double x) {
    const StoredListItem* first = test.list + term.list_at;
    const StoredListItem* end = first + term.list_count;
    if (std::isnan(x)) return first != end ? VDB_TRUE : VDB_FALSE;
    const StoredListItem* at =
        std::lower_bound(first, end, x, [](const StoredListItem& item, double v) { return item.number < v; });
    return at != end && at->number == x ? VDB_TRUE : VDB_FALSE;
}

// The truth of a comparison, BETWEEN or LIKE term; -1 when the row is for
// the condition to judge.
int stored_comparison(const StoredTerm& term, const uint8_t* row) {
    if (term.text) return stored_text_comparison(term, row);
    int truth = stored_integer_comparison(term, row);
    if (truth == -1) truth = stored_real_comparison(term, row);
    if (truth != -1) return truth;
    VdbValue n[3];
    bool null = false;
    for (int i = 0; i < term.nops; ++i) {
        const StoredOperand& o = term.operands[i];
        if (o.offset < 0) {
            n[i] = *o.value;
            if (n[i].type == VDB_TYPE_NULL && o.scalar != nullptr) null = true;
            else if (!is_number(n[i].type)) return -1;
        } else if (!stored_number(o, row, &n[i])) {
            null = true;
        }
    }
    if (null) return VDB_UNKNOWN;
    for (int i = 1; i < term.nops; ++i) {
        if (n[i].type != n[0].type) {
            to_common_number_type(n, term.nops);
            break;
        }
    }
    return compare_as_they_are(term.op, n);
}

int stored_general_truth(const StoredRowTest& test, const StoredTerm& term, const uint8_t* row);

// Whether a stored indicator marks its field null: -1, the bytes 80 01.
inline bool stored_indicator_null(const uint8_t* indicator) {
    uint16_t bytes = 0;
    std::memcpy(&bytes, indicator, sizeof bytes);
    return bytes == (std::endian::native == std::endian::little ? 0x0180 : 0x8001);
}

// The truth of a settled term (see settle_stored_term), or of an IN list.
inline int settled_term_truth(const StoredRowTest& test, const StoredTerm& term, const uint8_t* row) {
    const uint8_t* at = row + term.field_at;
    const bool null = stored_indicator_null(at + term.field_length);
    if (term.shape == kStoredNullness) return null ? VDB_TRUE : VDB_FALSE;
    if (null) return VDB_UNKNOWN;
    if (term.field_type == VDB_TYPE_CHAR) {
        const auto n = static_cast<size_t>(term.field_length);
        if (term.op == kStoredInList) return stored_text_in_list(test, term, at, n);
        for (int i = 0; i < term.nbounds; ++i) {
            const int c = field_text_compare(at, n, term.texts[i], term.text_lengths[i]);
            if (((term.masks[i] >> (c + 1)) & 1) == 0) return VDB_FALSE;
        }
        return VDB_TRUE;
    }
    const double x = stored_number_as_double(term.field_type, at);
    if (term.op == kStoredInList) return stored_number_in_list(test, term, x);
    for (int i = 0; i < term.nbounds; ++i) {
        const double y = term.bounds[i];
        const int c = x < y ? -1 : (x > y ? 1 : 0);
        if (((term.masks[i] >> (c + 1)) & 1) == 0) return VDB_FALSE;
    }
    return VDB_TRUE;
}

// The truth of term k of a test, as the condition gives it; -1 when the row
// is for the condition to judge. A settled term is judged here, inline in
// the loop over the rows; the other kinds out of line.
inline int stored_term_truth(const StoredRowTest& test, int k, const uint8_t* row) {
    const StoredTerm& term = test.terms[k];
    if (term.shape != kStoredGeneral) return settled_term_truth(test, term, row);
    return stored_general_truth(test, term, row);
}

// The truth of a term that is not settled (see stored_term_truth).
[[gnu::noinline]] int stored_general_truth(const StoredRowTest& test, const StoredTerm& term, const uint8_t* row) {
    switch (term.op) {
    case kStoredNot: {
        const int truth = stored_term_truth(test, term.left, row);
        if (truth == -1 || truth == VDB_UNKNOWN) return truth;
        return truth == VDB_TRUE ? VDB_FALSE : VDB_TRUE;
    }
    case kStoredOr:
    case kStoredAnd: {
        // The left side first, the right only when it may change the
        // outcome, as the condition takes them.
        const int decisive = term.op == kStoredOr ? VDB_TRUE : VDB_FALSE;
        const int left = stored_term_truth(test, term.left, row);
        if (left == -1 || left == decisive) return left;
        const int right = stored_term_truth(test, term.right, row);
        if (right == -1) return -1;
        return term.op == kStoredOr ? truth_or(left, right) : truth_and(left, right);
    }
    default: return stored_comparison(term, row);
    }
}

// Takes the values of a test's changing operands as they are now: the
// enclosing query's columns, and the subqueries' values once run.
[[gnu::noinline]] void take_changing_operands(StoredRowTest* test) {
    for (int k = 0; k < test->count; ++k) {
        for (StoredOperand& o : test->terms[k].operands) {
            if (o.outer != nullptr) outer_column_value(o.outer->column->usage, &o.held);
            if (o.scalar != nullptr && !finished_scalar(o.scalar, &o.held)) o.held.type = VDB_TYPE_NOVALUE;
        }
    }
}

int judge_stored_row(const void* data, const uint8_t* row) {
    const auto* test = static_cast<const StoredRowTest*>(data);
    // The test's own data (allocated for it).
    if (test->changing) take_changing_operands(const_cast<StoredRowTest*>(test));
    bool unknown = false;
    for (int t = 0; t < test->ntops; ++t) {
        const int truth = stored_term_truth(*test, test->tops[t], row);
        if (truth == -1) return VDB_ROW_UNTOLD;
        // The conjuncts are judged in the order the condition takes them,
        // which stops at the first false one.
        if (truth == VDB_FALSE) return VDB_ROW_REFUSED;
        if (truth == VDB_UNKNOWN) unknown = true;
    }
    if (!test->whole) return VDB_ROW_UNTOLD;
    return unknown ? VDB_ROW_REFUSED : VDB_ROW_TAKEN;
}

// judge_stored_row for a test whose conjuncts are all settled terms and whose
// operands never change (the common test of columns against constants): no
// term can leave the row to the condition, so only the outcomes are kept.
int judge_settled_row(const void* data, const uint8_t* row) {
    const auto* test = static_cast<const StoredRowTest*>(data);
    bool unknown = false;
    for (int t = 0; t < test->ntops; ++t) {
        const int truth = settled_term_truth(*test, test->terms[test->tops[t]], row);
        if (truth == VDB_FALSE) return VDB_ROW_REFUSED;
        unknown = unknown || truth == VDB_UNKNOWN;
    }
    if (!test->whole) return VDB_ROW_UNTOLD;
    return unknown ? VDB_ROW_REFUSED : VDB_ROW_TAKEN;
}

// A stored number field of a type other than INTEGER as a DOUBLE, out of
// line, so that the judges' common path calls nothing.
[[gnu::noinline]] double settled_field_number(int type, const uint8_t* field) {
    return stored_number_as_double(type, field);
}

// The truth of a check on a stored row: true, false, or unknown for a null
// field. Texts: the check may be of a character field (a test of number
// checks alone reads numbers with no call on its common path).
template <bool Texts>
inline int settled_check_truth(const SettledCheck& c, const uint8_t* row) {
    if (stored_indicator_null(row + c.null_at)) return VDB_UNKNOWN;
    const uint8_t* at = row + c.field_at;
    if (Texts && c.field_type == VDB_TYPE_CHAR) {
        for (int i = 0; i < c.nbounds; ++i) {
            const int outcome = field_text_compare(at, c.field_length, c.texts[i], c.text_lengths[i]) + 1;
            if (((c.masks[i] >> outcome) & 1) == 0) return VDB_FALSE;
        }
        return VDB_TRUE;
    }
    const double x = c.field_type == VDB_TYPE_INTEGER ? vdb_get_i32(at) : settled_field_number(c.field_type, at);
    for (int i = 0; i < c.nbounds; ++i) {
        const double y = c.bounds[i];
        const int outcome = x < y ? 0 : (x > y ? 2 : 1);
        if (((c.masks[i] >> outcome) & 1) == 0) return VDB_FALSE;
    }
    return VDB_TRUE;
}

// judge_stored_row for a test of fields against bounds alone (its checks):
// each field read and compared where it lies.
template <bool Texts>
int judge_checks_row(const void* data, const uint8_t* row) {
    const auto* test = static_cast<const StoredRowTest*>(data);
    bool unknown = false;
    for (int t = 0; t < test->nchecks; ++t) {
        const int truth = settled_check_truth<Texts>(test->checks[t], row);
        if (truth == VDB_FALSE) return VDB_ROW_REFUSED;
        unknown = unknown || truth == VDB_UNKNOWN;
    }
    if (!test->whole) return VDB_ROW_UNTOLD;
    return unknown ? VDB_ROW_REFUSED : VDB_ROW_TAKEN;
}

// judge_checks_row for one check, the common case (a comparison or BETWEEN).
template <bool Texts>
int judge_one_check(const void* data, const uint8_t* row) {
    const auto* test = static_cast<const StoredRowTest*>(data);
    const int truth = settled_check_truth<Texts>(test->checks[0], row);
    if (truth == VDB_FALSE) return VDB_ROW_REFUSED;
    if (!test->whole) return VDB_ROW_UNTOLD;
    return truth == VDB_TRUE ? VDB_ROW_TAKEN : VDB_ROW_REFUSED;
}

// An operand of a stored comparison: a number or character column of entry f
// (read from the scan's table), a bind value or constant, or a subquery that
// refers to no outer column. False for anything else.
bool stored_operand(const VdbExpr* e, VdbFromEntry* f, const VdbTableDesc* t, bool outer, StoredOperand* out) {
    if (e == nullptr) return false;
    *out = StoredOperand{-1, 0, 0, nullptr, false, 0, nullptr, VdbValue{}, nullptr};
    switch (e->kind) {
    case VDB_NODE_BIND:
        if (e->bind == nullptr) return false;
        out->value = &e->bind->value;
        return true;
    case VDB_NODE_CONSTANT:
        out->value = &e->value;
        out->constant = true;
        if (is_number(e->value.type)) out->real = number_as_double(e->value);
        return true;
    case VDB_NODE_SUBQUERY: {
        VdbQuerySpec* q = e->subquery;
        if (q == nullptr || q->nselect != 1 || q->select_columns == nullptr || q->select == nullptr ||
            q->select->first == nullptr) {
            return false;
        }
        if (q->outer_refs == 0) q->outer_refs = refers_outside(q) ? 1 : 2;
        if (q->outer_refs != 2) return false;
        // Its type as described (nothing is read): a text makes a term of
        // texts. The value itself is taken as each row is tested.
        const int kept = vdb_error;
        vdb_error = 0;
        VdbValue described;
        const bool ok = vdb_eval_value(q->select->first, &described, 1, nullptr) == 0;
        vdb_error = kept;
        if (!ok) return false;
        out->type = described.type;
        out->scalar = q;
        return true;
    }
    case VDB_NODE_COLUMN: {
        const VdbColumnUsage* u = e->column != nullptr ? e->column->usage : nullptr;
        if (outer && u != nullptr && u->column != nullptr && !e->column->same_block) {
            out->outer = const_cast<VdbExpr*>(e);
            return true;
        }
        // A column of another entry matches none of f's below.
        if (u == nullptr || u->grouping || u->column == nullptr || u->column->value == nullptr) return false;
        int offset = 1;
        for (int i = 0; i < t->ncols; ++i) {
            const VdbColumn& column = t->columns[i];
            if (vdb_find_binding(column.name, f->columns, f->ncols, i) == u->column) {
                // A character column's value holds the whole field only when
                // its buffer is as long.
                const bool text = column.type == VDB_TYPE_CHAR && column.length == u->column->length;
                if ((!is_number(column.type) && !text) || column.type != u->column->type) return false;
                *out = StoredOperand{offset, column.type, column.length, nullptr, false, 0, nullptr, VdbValue{}, nullptr};
                return true;
            }
            offset += column.length + VDB_INDICATOR_WIDTH;
        }
        return false;
    }
    default:
        return false;
    }
}

// Runs a subquery a stored test compares with, so that the test judges rows
// by its value from the first row on (a scan copying its table refuses them
// before they are copied). Its rows are fixed for the execution (its tables
// are copies made with the statement's, or nothing changes them before the
// statement returns), so an early run gives the value a later one would.
// A run that fails or raises a warning is forgotten, with those of the
// subqueries inside it: the condition runs it where it did, and it fails or
// warns there. Only when the subquery's tables are open and it has not run.
void run_scalar_early(VdbQuerySpec* q) {
    if (q->kept_open || q->block == nullptr) return;
    for (const VdbFromEntry* entry = q->block->from.first; entry != nullptr; entry = entry->next) {
        if (entry->scan == nullptr) return;
    }
    const int kept_error = vdb_error, kept_warning = vdb_warning;
    vdb_error = 0;
    vdb_warning = 0;
    VdbValue value;
    eval_scalar_subquery(q, &value, 0);
    if (vdb_error != 0 || vdb_warning != 0 || !finished_scalar(q, &value)) {
        for (VdbQueryBlock* b = q->block; b != nullptr; b = b->next) {
            bool inside = false;
            for (const VdbQueryBlock* up = b; up != nullptr && !inside; up = up->enclosing) inside = up == q->block;
            if (inside && b->qblock != nullptr) vdb_subquery_forget(b->qblock);
        }
    }
    vdb_error = kept_error;
    vdb_warning = kept_warning;
}

// How a settled term with a field of a type reads it; general for a type
// it cannot.
uint8_t stored_field_shape(int type) {
    if (type == VDB_TYPE_CHAR) return kStoredTextBounds;
    return is_number(type) ? kStoredNumberBounds : kStoredGeneral;
}

// Makes a term for a field IN a list of constants: numbers for a number
// field, texts for a character field. False for any other list.
bool add_stored_in_list(const VdbExpr* e, VdbFromEntry* f, const VdbTableDesc* t, StoredTestMaking* making,
                        StoredTerm* term) {
    if (e->list == nullptr || !stored_operand(e->left, f, t, false, &term->operands[0])) return false;
    const StoredOperand& field = term->operands[0];
    if (field.offset < 0) return false;
    term->op = kStoredInList;
    term->nops = 1;
    term->text = field.type == VDB_TYPE_CHAR;
    // Judged as a settled term is, by its field's type.
    term->shape = stored_field_shape(field.type);
    term->field_at = field.offset;
    term->field_length = field.length;
    term->field_type = field.type;
    if (term->shape == kStoredGeneral) return false;
    term->list_at = static_cast<int>(making->items.size());
    for (const VdbExpr* item = e->list->first; item != nullptr; item = item->next) {
        if (item->kind != VDB_NODE_CONSTANT) return false;
        const VdbValue& v = item->value;
        if (term->text ? v.type == VDB_TYPE_CHAR && v.u.text != nullptr : is_number(v.type)) {
            const double number = term->text ? 0.0 : number_as_double(v);
            if (std::isnan(number)) return false;
            making->items.push_back(StoredListItem{number, term->text ? v.u.text : nullptr});
        } else {
            return false;
        }
    }
    auto first = making->items.begin() + term->list_at;
    if (term->text) {
        const auto before = [](const StoredListItem& a, const StoredListItem& b) { return std::strcmp(a.text, b.text) < 0; };
        const auto same = [](const StoredListItem& a, const StoredListItem& b) { return std::strcmp(a.text, b.text) == 0; };
        std::sort(first, making->items.end(), before);
        making->items.erase(std::unique(first, making->items.end(), same), making->items.end());
    } else {
        const auto before = [](const StoredListItem& a, const StoredListItem& b) { return a.number < b.number; };
        const auto same = [](const StoredListItem& a, const StoredListItem& b) { return a.number == b.number; };
        std::sort(first, making->items.end(), before);
        making->items.erase(std::unique(first, making->items.end(), same), making->items.end());
    }
    term->list_count = static_cast<int>(making->items.size()) - term->list_at;
    return true;
}

// The outcomes of comparing a with b (-1, 0, 1 as bits 0, 1, 2) for which
// a op b is true.
uint8_t comparison_outcomes(int op) {
    switch (op) {
    case VDB_OP_EQ: return 0b010;
    case VDB_OP_NE: return 0b101;
    case VDB_OP_LT: return 0b001;
    case VDB_OP_GT: return 0b100;
    case VDB_OP_LE: return 0b011;
    case VDB_OP_GE: return 0b110;
    default: return 0;
    }
}

// Settles a comparison or BETWEEN of one field with constants (the field
// first for BETWEEN): a number field with numbers that are not NaN, or a
// character field with texts. Any other term is left general.
void settle_stored_term(StoredTerm* term) {
    term->shape = kStoredGeneral;
    const bool between = term->op == VDB_OP_BETWEEN && term->nops == 3;
    const uint8_t outcomes = comparison_outcomes(term->op);
    if (!between && (outcomes == 0 || term->nops != 2)) return;
    int field = -1;
    for (int i = 0; i < term->nops; ++i) {
        const StoredOperand& o = term->operands[i];
        if (o.offset >= 0) {
            if (field >= 0) return;
            field = i;
        } else if (!o.constant || o.value == nullptr) {
            return;
        }
    }
    if (field < 0 || (between && field != 0)) return;
    const StoredOperand& f = term->operands[field];
    const bool text = f.type == VDB_TYPE_CHAR;
    if (text != term->text) return;
    StoredTerm settled = *term;
    settled.field_at = f.offset;
    settled.field_length = f.length;
    settled.field_type = f.type;
    settled.nbounds = 0;
    for (int i = 0; i < term->nops; ++i) {
        if (i == field) continue;
        const VdbValue& v = *term->operands[i].value;
        const int b = settled.nbounds++;
        if (text) {
            if (v.type != VDB_TYPE_CHAR || v.u.text == nullptr) return;
            settled.texts[b] = reinterpret_cast<const uint8_t*>(v.u.text);
            settled.text_lengths[b] = std::strlen(v.u.text);
        } else {
            if (!is_number(v.type) || std::isnan(number_as_double(v))) return;
            settled.bounds[b] = number_as_double(v);
        }
        if (between) {
            // At or above the low bound, at or below the high one.
            settled.masks[b] = b == 0 ? 0b110 : 0b011;
        } else {
            // The field compared with the constant: a constant on the left
            // takes the outcomes mirrored.
            settled.masks[b] = field == 0 ? outcomes
                                          : static_cast<uint8_t>(((outcomes & 1) << 2) | (outcomes & 2) | (outcomes >> 2));
        }
    }
    settled.shape = stored_field_shape(f.type);
    *term = settled;
}

// Makes the term of a condition that is a comparison, BETWEEN, LIKE or IN
// list a stored test can judge, or an OR, AND or NOT of such; its index in
// the test, or -1 when the condition is of another kind or the test is full.
int add_stored_term(const VdbExpr* e, VdbFromEntry* f, const VdbTableDesc* t, bool outer, StoredTestMaking* making) {
    StoredRowTest* test = &making->test;
    if (e == nullptr || test->count == kStoredTerms) return -1;
    StoredTerm term{};
    term.left = term.right = -1;
    if (e->kind == VDB_NODE_IN_LIST) {
        const size_t items = making->items.size();
        if (!add_stored_in_list(e, f, t, making, &term)) {
            making->items.resize(items);
            return -1;
        }
        test->terms[test->count] = term;
        return test->count++;
    }
    if (e->kind != VDB_NODE_OPERATOR) return -1;
    if ((e->op == VDB_OP_OR || e->op == VDB_OP_AND) && e->nops == 2) {
        // The sides' terms come first; a side of another kind leaves them
        // unused.
        const int left = add_stored_term(e->operands[0], f, t, outer, making);
        const int right = left < 0 ? -1 : add_stored_term(e->operands[1], f, t, outer, making);
        if (right < 0 || test->count == kStoredTerms) return -1;
        term.op = e->op == VDB_OP_OR ? kStoredOr : kStoredAnd;
        term.left = left;
        term.right = right;
        test->terms[test->count] = term;
        return test->count++;
    }
    if (e->op == VDB_OP_IS_NULL && e->nops == 1) {
        if (!stored_operand(e->operands[0], f, t, false, &term.operands[0]) || term.operands[0].offset < 0) return -1;
        term.op = kStoredIsNull;
        term.nops = 1;
        term.shape = kStoredNullness;
        term.field_at = term.operands[0].offset;
        term.field_length = term.operands[0].length;
        test->terms[test->count] = term;
        return test->count++;
    }
    if (e->op == VDB_OP_NOT && e->nops == 1) {
        const int negated = add_stored_term(e->operands[0], f, t, outer, making);
        if (negated < 0 || test->count == kStoredTerms) return -1;
        term.op = kStoredNot;
        term.left = negated;
        test->terms[test->count] = term;
        return test->count++;
    }
    const bool comparison = e->nops == 2 && (e->op == VDB_OP_EQ || e->op == VDB_OP_NE || e->op == VDB_OP_LT ||
                                             e->op == VDB_OP_GT || e->op == VDB_OP_LE || e->op == VDB_OP_GE);
    const bool between = e->nops == 3 && e->op == VDB_OP_BETWEEN;
    const bool like = e->nops == 3 && e->op == VDB_OP_LIKE;
    if (!comparison && !between && !like) return -1;
    term.op = e->op;
    term.nops = e->nops;
    if (like) {
        // A character field matched with a pattern and escape that are bind
        // values or constants.
        for (int i = 0; i < 3; ++i) {
            if (!stored_operand(e->operands[i], f, t, false, &term.operands[i])) return -1;
        }
        const StoredOperand& field = term.operands[0];
        if (field.offset < 0 || field.type != VDB_TYPE_CHAR || term.operands[1].offset >= 0 ||
            term.operands[2].offset >= 0 || term.operands[1].scalar != nullptr || term.operands[2].scalar != nullptr) {
            return -1;
        }
        term.text = true;
        test->terms[test->count] = term;
        return test->count++;
    }
    int fields = 0, texts = 0;
    for (int i = 0; i < e->nops; ++i) {
        StoredOperand& o = term.operands[i];
        if (!stored_operand(e->operands[i], f, t, outer, &o)) return -1;
        if (o.offset >= 0) ++fields;
        // A column of an enclosing query is taken as a number (its value is
        // read for each row, a text leaving the row to the condition); a
        // subquery as the type it is described as.
        if (o.offset >= 0 || o.scalar != nullptr ? o.type == VDB_TYPE_CHAR
                                                 : o.outer == nullptr && o.value->type == VDB_TYPE_CHAR) {
            ++texts;
        }
    }
    // A term of texts (one field at least), or of numbers with no character
    // field: a text compared with a number goes to the condition.
    term.text = texts == e->nops && fields > 0;
    if (!term.text) {
        for (int i = 0; i < e->nops; ++i) {
            if (term.operands[i].offset >= 0 && term.operands[i].type == VDB_TYPE_CHAR) return -1;
        }
    }
    settle_stored_term(&term);
    test->terms[test->count] = term;
    return test->count++;
}

// The type of a column or number constant operand; -1 for anything else.
int plain_operand_type(const VdbExpr* e) {
    if (e == nullptr) return -1;
    if (e->kind == VDB_NODE_CONSTANT) return is_number(e->value.type) ? e->value.type : -1;
    if (e->kind != VDB_NODE_COLUMN || e->column == nullptr || e->column->usage == nullptr) return -1;
    const VdbColumn* c = e->column->usage->column;
    return c != nullptr ? c->type : -1;
}

// Whether a conjunct is a comparison the condition judges without any error
// or warning whatever the row: of two number columns or constants, or of
// two character columns (a column of another table, unpositioned, makes it
// unknown). A test may pass over it to the conjuncts after it, which decide
// the rows they refuse.
bool quiet_comparison(const VdbExpr* e) {
    if (e == nullptr || e->kind != VDB_NODE_OPERATOR || e->nops != 2) return false;
    if (e->op != VDB_OP_EQ && e->op != VDB_OP_NE && e->op != VDB_OP_LT && e->op != VDB_OP_GT && e->op != VDB_OP_LE &&
        e->op != VDB_OP_GE) {
        return false;
    }
    const int a = plain_operand_type(e->operands[0]), b = plain_operand_type(e->operands[1]);
    return (is_number(a) && is_number(b)) || (a == VDB_TYPE_CHAR && b == VDB_TYPE_CHAR);
}

// Adds the conjuncts the condition begins with to the test, in the order it
// takes them, passing over quiet comparisons it cannot judge (which leave
// the test short of the whole condition) unless the test reads columns of an
// enclosing query; false once a conjunct of another kind (or one too many)
// is met.
bool add_stored_tops(const VdbExpr* e, VdbFromEntry* f, const VdbTableDesc* t, bool outer, StoredTestMaking* making) {
    if (e == nullptr) return false;
    if (e->kind == VDB_NODE_OPERATOR && e->op == VDB_OP_AND && e->nops == 2) {
        return add_stored_tops(e->operands[0], f, t, outer, making) &&
               add_stored_tops(e->operands[1], f, t, outer, making);
    }
    StoredRowTest* test = &making->test;
    if (test->ntops == kStoredTops) return false;
    const int k = add_stored_term(e, f, t, outer, making);
    if (k < 0) {
        // Not in a test that reads an enclosing query's columns: a join's
        // rows may be kept for later enclosing rows.
        if (outer || !quiet_comparison(e)) return false;
        making->passed_over = true;
        return true;
    }
    test->tops[test->ntops++] = k;
    return true;
}

}  // namespace

void vdb_scan_test_stored_rows(VdbScan* scan, const VdbExpr* where, VdbFromEntry* f, bool outer) {
    if (scan == nullptr || scan->table == nullptr || where == nullptr || f == nullptr) return;
    StoredTestMaking making;
    making.test.whole = add_stored_tops(where, f, scan->table, outer, &making) && !making.passed_over;
    if (making.test.ntops == 0) return;
    // The IN lists' values follow the test in its block.
    const size_t list_bytes = making.items.size() * sizeof(StoredListItem);
    void* block = sm_fmalloc(sizeof(StoredRowTest) + list_bytes);
    if (block == nullptr) return;
    auto* data = static_cast<StoredRowTest*>(block);
    *data = making.test;
    auto* list = reinterpret_cast<StoredListItem*>(data + 1);
    if (list_bytes > 0) std::memcpy(list, making.items.data(), list_bytes);
    data->list = list;
    for (int k = 0; k < data->count; ++k) {
        bool changing = false, fixed = false;
        for (StoredOperand& o : data->terms[k].operands) {
            if (o.outer == nullptr && o.scalar == nullptr) continue;
            if (o.scalar != nullptr) run_scalar_early(o.scalar);
            o.value = &o.held;
            o.held.type = VDB_TYPE_NOVALUE;
            // A subquery run already to a number holds it for the whole
            // execution: to the test it is a constant.
            if (o.outer == nullptr && finished_scalar(o.scalar, &o.held) && is_number(o.held.type) &&
                !std::isnan(number_as_double(o.held))) {
                o.constant = true;
                o.real = number_as_double(o.held);
                fixed = true;
                continue;
            }
            o.held.type = VDB_TYPE_NOVALUE;
            changing = true;
        }
        data->changing = data->changing || changing;
        // Settled now that its values are known.
        if (fixed && !changing) settle_stored_term(&data->terms[k]);
    }
    bool settled = !data->changing, bounds = settled;
    for (int t = 0; t < data->ntops && settled; ++t) {
        const StoredTerm& term = data->terms[data->tops[t]];
        settled = term.shape != kStoredGeneral;
        bounds = bounds && (term.shape == kStoredNumberBounds || term.shape == kStoredTextBounds) &&
                 term.op != kStoredInList;
    }
    VdbRowTestFn judge = settled ? judge_settled_row : judge_stored_row;
    if (settled && bounds) {
        for (int t = 0; t < data->ntops; ++t) {
            const StoredTerm& term = data->terms[data->tops[t]];
            data->checks[t] = SettledCheck{term.field_at,
                                           term.field_at + term.field_length,
                                           term.field_type,
                                           term.nbounds,
                                           {term.masks[0], term.masks[1]},
                                           {term.bounds[0], term.bounds[1]},
                                           {term.texts[0], term.texts[1]},
                                           {term.text_lengths[0], term.text_lengths[1]},
                                           static_cast<size_t>(term.field_length)};
        }
        data->nchecks = data->ntops;
        bool texts = false;
        for (int t = 0; t < data->nchecks; ++t) texts = texts || data->checks[t].field_type == VDB_TYPE_CHAR;
        if (data->nchecks == 1) judge = texts ? judge_one_check<true> : judge_one_check<false>;
        else judge = texts ? judge_checks_row<true> : judge_checks_row<false>;
    }
    vdb_scan_set_row_test(scan, judge, data);
}

namespace {

int eval_exists(VdbExpr* e, int prefilter) {
    if (prefilter) return VDB_UNKNOWN;
    VdbExpr* sub = e->operands[0];
    if (sub == nullptr || sub->kind != VDB_NODE_SUBQUERY) {
        internal(VDB_SUB_COND_NOT_OPERATOR);
        return VDB_UNKNOWN;
    }
    SubqueryRows rows(sub->subquery);
    if (rows.open_code() != 0) return VDB_UNKNOWN;
    VdbValue first;
    int rc = rows.next(&first);
    if (rc == 0) return VDB_TRUE;
    if (rc == VDB_E_END_OF_DATA) {
        vdb_error = 0;
        return VDB_FALSE;
    }
    return VDB_UNKNOWN;
}

int eval_is_null(VdbExpr* e) {
    VdbValue v;
    if (vdb_eval_value(e->operands[0], &v, 0, nullptr) != 0) return VDB_UNKNOWN;
    if (v.type == VDB_TYPE_NULL) return VDB_TRUE;
    if (v.type == VDB_TYPE_NOVALUE || v.type == -1) return VDB_UNKNOWN;
    return VDB_FALSE;
}

int eval_in_list(VdbExpr* e) {
    VdbValue left;
    if (vdb_eval_value(e->left, &left, 0, nullptr) != 0) return VDB_UNKNOWN;
    if (vdb_value_is_null(&left)) return VDB_UNKNOWN;
    // A number meets a number constant as compare_values compares them: as
    // INTEGERs or DOUBLEs, which for these types judges as DOUBLEs do.
    const bool number = is_number(left.type);
    const double x = number ? number_as_double(left) : 0.0;
    int result = VDB_FALSE;
    for (VdbExpr* item = e->list ? e->list->first : nullptr; item; item = item->next) {
        if (number && item->kind == VDB_NODE_CONSTANT && is_number(item->value.type)) {
            const double y = number_as_double(item->value);
            if (!(x < y) && !(x > y)) return VDB_TRUE;
            continue;
        }
        VdbValue v;
        if (vdb_eval_value(item, &v, 0, nullptr) != 0) return VDB_UNKNOWN;
        int t = vdb_value_is_null(&v) ? VDB_UNKNOWN : compare_values(VDB_OP_EQ, &left, &v);
        if (vdb_error != 0) return VDB_UNKNOWN;
        result = truth_or(result, t);
        if (result == VDB_TRUE) break;
    }
    return result;
}

int value_set_borrow(VdbValueSet* set, VdbValue* values, int first, int end);
uint32_t* value_set_slot(const VdbValueSet* set, const VdbValue* v);
void value_set_clear(VdbValueSet* set);
int value_set_holds(VdbValueSet* set, const VdbValue* v);
int value_set_add(VdbValueSet* set, const VdbValue* v);
bool value_set_outgrown(const VdbValueSet* set);
int value_set_spill(VdbValueSet* set);
int value_set_finish_adding(VdbValueSet* set);
int finish_kept_set(VdbQuerySpec* q);

// The types whose values are equal exactly when their hashes' slots hold
// them: between two values of one of these types, = compares them as they are.
bool hashable_type(int t) {
    return t == VDB_TYPE_SMALLINT || t == VDB_TYPE_INTEGER || t == VDB_TYPE_REAL || t == VDB_TYPE_DOUBLE ||
           t == VDB_TYPE_CHAR;
}

// A hash of a 4-byte number whose top bits choose its bucket.
uint32_t number_hash(int32_t value) {
    uint32_t x = static_cast<uint32_t>(value);
    x = (x ^ (x >> 16)) * 0x45d9f3bu;
    x = (x ^ (x >> 16)) * 0x45d9f3bu;
    return x ^ (x >> 16);
}

uint32_t number_bucket(int32_t value, int bits) { return bits == 0 ? 0 : number_hash(value) >> (32 - bits); }

// Hashes the numbers a subquery kept, in place: they are reordered into
// buckets by their hashes' top bits (about four a bucket), and only where
// each bucket starts is added, a quarter of the numbers' room; a hash table
// of places beside them took twice theirs. Their order no longer matters: =
// ANY and <> ALL come to the same answer in any order. 0, or -1 with code 1.
int bucket_kept_numbers(VdbQuerySpec* q) {
    const auto n = static_cast<uint32_t>(q->kept_count);
    int bits = 0;
    while (bits < 30 && (uint32_t{4} << bits) < n) ++bits;
    const size_t buckets = size_t{1} << bits;
    auto* starts = static_cast<uint32_t*>(vdb_mem_alloc(sizeof(uint32_t) * (buckets + 1)));
    if (starts == nullptr) return -1;
    int32_t* a = q->kept_ints;
    for (uint32_t i = 0; i < n; ++i) ++starts[number_bucket(a[i], bits) + 1];
    for (size_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
    // Each number is moved into its bucket's next free place, the number
    // there taken on to its own bucket, until the place gets one of its own.
    auto* next = static_cast<uint32_t*>(vdb_mem_alloc(sizeof(uint32_t) * buckets));
    if (next == nullptr) {
        int kept = vdb_error;
        vdb_mem_free(starts);
        vdb_error = kept;
        return -1;
    }
    std::memcpy(next, starts, sizeof(uint32_t) * buckets);
    for (size_t b = 0; b < buckets; ++b) {
        while (next[b] < starts[b + 1]) {
            int32_t v = a[next[b]];
            for (uint32_t d = number_bucket(v, bits); d != b; d = number_bucket(v, bits)) std::swap(v, a[next[d]++]);
            a[next[b]++] = v;
        }
    }
    int kept = vdb_error;
    vdb_mem_free(next);
    vdb_error = kept;
    q->in_buckets = starts;
    q->in_bucket_bits = bits;
    return 0;
}

// Whether the bucketed numbers hold a value.
bool buckets_hold(const VdbQuerySpec* q, int32_t value) {
    const uint32_t b = number_bucket(value, q->in_bucket_bits);
    for (uint32_t i = q->in_buckets[b]; i < q->in_buckets[b + 1]; ++i) {
        if (q->kept_ints[i] == value) return true;
    }
    return false;
}

// Hashes the kept values of a subquery that refers to no outer column, for
// = ANY and <> ALL: reads the rest of its rows first, and gives up (state -1)
// when they end in an error (replayed one by one, the error comes where a
// run would meet it), when their types differ, or when memory runs out.
// Returns the state.
int build_in_index(VdbQuerySpec* q, SubqueryRows& rows) {
    if (q->in_state != 0) return q->in_state;
    q->in_state = -1;
    int kept = vdb_error;
    VdbValue v;
    while (rows.next(&v) == 0) {
    }
    vdb_error = kept;
    if (q->kept_in_set) {
        // Replays read the set too: it is made ready however the rows ended.
        if (finish_kept_set(q) != 0) {
            q->kept_end = vdb_error;
            q->kept_count = 0;
            value_set_clear(&q->in_values);
            q->kept_null = 0;
            vdb_error = kept;
            return q->in_state;
        }
        vdb_error = kept;
        if (q->kept_end != VDB_E_END_OF_DATA) return q->in_state;
        q->in_type = q->kept_count > q->kept_null ? VDB_TYPE_CHAR : 0;
        q->in_has_null = q->kept_null;
        return q->in_state = 1;
    }
    if (q->kept_end != VDB_E_END_OF_DATA) return q->in_state;
    if (q->kept_bits != nullptr) {
        q->in_type = q->kept_int_type;
        q->in_has_null = 0;
        return q->in_state = 1;
    }
    if (q->kept_ints != nullptr) {
        if (bucket_kept_numbers(q) != 0) {
            vdb_error = kept;
            return q->in_state;
        }
        q->in_type = q->kept_int_type;
        q->in_has_null = 0;
        return q->in_state = 1;
    }
    int type = 0;
    bool has_null = false;
    for (int i = 0; i < q->kept_count; ++i) {
        const VdbValue& k = q->kept[i];
        if (vdb_value_is_null(&k)) {
            has_null = true;
            continue;
        }
        if (!hashable_type(k.type) || (type != 0 && k.type != type)) return q->in_state;
        type = k.type;
    }
    // The set holds places in the kept values, which stay as they are while
    // the set is used.
    if (value_set_borrow(&q->in_values, q->kept, 0, q->kept_count) != 0) {
        vdb_error = kept;
        value_set_clear(&q->in_values);
        return q->in_state;
    }
    q->in_type = type;
    q->in_has_null = has_null ? 1 : 0;
    return q->in_state = 1;
}

// = ANY and <> ALL answered from the hashed values, as the row-by-row
// comparison answers them: = ANY is true when a value is equal, <> ALL false;
// otherwise a null among the values makes either unknown. Null on the left:
// unknown, unless there are no rows.
int hashed_quantified(const VdbExpr* e, VdbQuerySpec* q, const VdbValue* left) {
    if (q->kept_count == 0) return e->all ? VDB_TRUE : VDB_FALSE;
    if (vdb_value_is_null(left)) return VDB_UNKNOWN;
    const int held = q->kept_bits != nullptr    ? bits_hold(q, left->u.i)
                     : q->in_buckets != nullptr ? buckets_hold(q, left->u.i)
                                                : value_set_holds(&q->in_values, left);
    if (held < 0) return VDB_UNKNOWN;
    if (held != 0) return e->all ? VDB_FALSE : VDB_TRUE;
    if (q->in_has_null) return VDB_UNKNOWN;
    return e->all ? VDB_TRUE : VDB_FALSE;
}

// The key under which a set of texts read as numbers keeps a double: its
// bits as 16 hex digits, -0.0 as 0.0 (the two compare equal). Not for NaN.
VdbValue number_key(double d, char (&key)[17]) {
    if (d == 0) d = 0;
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    static const char kHex[] = "0123456789abcdef";
    for (int i = 15; i >= 0; --i, bits >>= 4) key[i] = kHex[bits & 15];
    key[16] = '\0';
    VdbValue v{};
    v.type = VDB_TYPE_CHAR;
    v.length = 16;
    v.u.text = key;
    return v;
}

// Reads every hashed text of a subquery as a number, once, into the keys
// of in_numbers (a text read as NaN, which compares equal to every number,
// is only noted). The set moves to file past the sort memory as the texts'
// own does. Returns in_numbers_state: 1, or -1 with the code.
int build_number_set(VdbQuerySpec* q) {
    q->in_numbers_state = -1;
    VdbValueSet* set = &q->in_numbers;
    SubqueryRows rows(q);
    VdbValue text;
    int rc = 0;
    while ((rc = rows.next(&text)) == 0) {
        if (vdb_value_is_null(&text)) continue;
        q->in_numbers_texts = 1;
        ConvertRoom room;
        VdbValue number;
        convert_into(&number, &text, VDB_TYPE_DOUBLE, &room);
        if (vdb_error != 0) return -1;
        if (std::isnan(number.u.d)) {
            q->in_numbers_nan = 1;
            continue;
        }
        char key[17];
        const VdbValue k = number_key(number.u.d, key);
        const int added = value_set_add(set, &k);
        if (added < 0 || (added == 1 && value_set_outgrown(set) && value_set_spill(set) != 0)) {
            if (vdb_error == 0) vdb_error = VDB_E_NOMEM;
            return -1;
        }
    }
    if (rc != VDB_E_END_OF_DATA || value_set_finish_adding(set) != 0) return -1;
    vdb_error = 0;
    return q->in_numbers_state = 1;
}

// = ANY and <> ALL of a number among hashed texts, as the row-by-row
// comparison answers them (each text read as a number, compared as
// doubles): the number's key looked up among the texts' numbers.
int number_among_texts(const VdbExpr* e, VdbQuerySpec* q, const VdbValue* left) {
    if (q->in_numbers_state == 0 && build_number_set(q) != 1) return VDB_UNKNOWN;
    const double d = is_integer(left->type) ? left->u.i : (left->type == VDB_TYPE_REAL ? left->u.f : left->u.d);
    int held = 0;
    if (std::isnan(d)) {
        held = q->in_numbers_texts;
    } else if (q->in_numbers_nan) {
        held = 1;
    } else {
        char key[17];
        const VdbValue k = number_key(d, key);
        held = value_set_holds(&q->in_numbers, &k);
        if (held < 0) return VDB_UNKNOWN;
    }
    if (held != 0) return e->all ? VDB_FALSE : VDB_TRUE;
    if (q->in_has_null) return VDB_UNKNOWN;
    return e->all ? VDB_TRUE : VDB_FALSE;
}

// A number of one type asked for among the hashed numbers of another: the
// value of the set's type that compares equal to it in their common type,
// as the row-by-row comparison would convert them. False when no value of
// that type can equal it (3.5 among integers, 16777217 among reals): the
// answer is then the one for a value not found.
bool number_probe_of_set_type(const VdbValue* left, int set_type, VdbValue* probe) {
    *probe = VdbValue{};
    probe->type = set_type;
    probe->length = vdb_type_size(set_type);
    double d = 0;
    if (is_integer(left->type)) d = left->u.i;
    else if (left->type == VDB_TYPE_REAL) d = left->u.f;
    else d = left->u.d;
    if (is_integer(set_type)) {
        // Compared as doubles: equal only to a whole number in the range.
        if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d)) return false;
        probe->u.i = static_cast<int32_t>(d);
        return true;
    }
    if (set_type == VDB_TYPE_REAL) {
        const float f = static_cast<float>(d);
        if (static_cast<double>(f) != d) return false;
        probe->u.f = f;
        return true;
    }
    probe->u.d = d;
    return true;
}

int eval_quantified(VdbExpr* e, int prefilter) {
    if (prefilter) return VDB_UNKNOWN;
    VdbQuerySpec* q = e->subquery;
    VdbColumn* column = single_column(q);
    if (column == nullptr) return VDB_UNKNOWN;
    VdbValue left;
    if (vdb_eval_value(e->left, &left, 0, nullptr) != 0) return VDB_UNKNOWN;
    int result = e->all ? VDB_TRUE : VDB_FALSE;
    // IN, NOT IN, = ANY and <> ALL over a subquery that gives the same rows
    // to every outer row: its values are hashed once.
    if (q->outer_refs == 0) q->outer_refs = refers_outside(q) ? 1 : 2;
    if (q->outer_refs == 2 && (e->all ? e->op == VDB_OP_NE : e->op == VDB_OP_EQ) &&
        (vdb_value_is_null(&left) || hashable_type(left.type))) {
        int state = q->in_state;
        if (state == 0) {
            // Read from its first row for this, the subquery's numbers are
            // kept as a set.
            if (!q->kept_open) q->kept_as_set = 1;
            SubqueryRows reader(q);
            state = build_in_index(q, reader);
        }
        if (state == 1 && (vdb_value_is_null(&left) || q->in_type == 0 || left.type == q->in_type)) {
            vdb_error = 0;
            return hashed_quantified(e, q, &left);
        }
        // A number among numbers of another type (an INTEGER column in the
        // doubles of a subquery, a SMALLINT among INTEGERs) is looked up as
        // the value of the set's type it equals, not compared with every
        // value for every row.
        // A number among texts: each text is read as a number once, and
        // the number looked up among those.
        if (state == 1 && q->in_type == VDB_TYPE_CHAR && is_number(left.type) && q->in_numbers_state >= 0) {
            vdb_error = 0;
            return number_among_texts(e, q, &left);
        }
        // A text among numbers compares as the number it reads as (0 when
        // it reads as none): read once, then looked up the same way.
        VdbValue number = left;
        if (state == 1 && left.type == VDB_TYPE_CHAR && is_number(q->in_type)) {
            if (q->kept_count == 0) {
                vdb_error = 0;
                return e->all ? VDB_TRUE : VDB_FALSE;
            }
            ConvertRoom room;
            vdb_error = 0;
            convert_into(&number, &left, VDB_TYPE_DOUBLE, &room);
            if (vdb_error != 0) {
                vdb_error = 0;
                return VDB_UNKNOWN;
            }
        }
        if (state == 1 && is_number(number.type) && is_number(q->in_type)) {
            vdb_error = 0;
            VdbValue probe;
            if (number_probe_of_set_type(&number, q->in_type, &probe)) return hashed_quantified(e, q, &probe);
            if (q->kept_count == 0) return e->all ? VDB_TRUE : VDB_FALSE;
            if (q->in_has_null) return VDB_UNKNOWN;
            return e->all ? VDB_TRUE : VDB_FALSE;
        }
    }
    SubqueryRows rows(q);
    if (rows.open_code() != 0) return VDB_UNKNOWN;
    for (;;) {
        VdbValue right;
        int rc = rows.next(&right);
        if (rc == VDB_E_END_OF_DATA) {
            vdb_error = 0;
            return result;
        }
        if (rc != 0) return VDB_UNKNOWN;
        int t = vdb_value_is_null(&left) || vdb_value_is_null(&right)
                    ? VDB_UNKNOWN
                    : compare_values(e->op, &left, &right);
        if (vdb_error != 0) return VDB_UNKNOWN;
        // ANY is true at the first true comparison and ALL false at the
        // first false one; an unknown decides nothing, but leaves the answer
        // unknown when no later row decides it, whatever the rows' order.
        if (!e->all && t == VDB_TRUE) return VDB_TRUE;
        if (e->all && t == VDB_FALSE) return VDB_FALSE;
        if (t == VDB_UNKNOWN) result = VDB_UNKNOWN;
    }
}

// ---- Aggregates ----------------------------------------------------------------

// Frees the own buffer of a binding copy and empties it.
void release_binding_copy(VdbColumn* copy) {
    if (copy->value != nullptr) {
        int kept = vdb_error;
        vdb_mem_free(copy->value);
        vdb_error = kept;
    }
    *copy = VdbColumn{};
}

// Size of the value buffer of a binding: length + 1 bytes, and never less
// than a value of its type takes.
size_t column_buffer_size(const VdbColumn* c) {
    int n = c->length > vdb_type_size(c->type) ? c->length : vdb_type_size(c->type);
    return static_cast<size_t>(n < 0 ? 0 : n) + 1;
}

// Makes copy a copy of the binding with a value buffer of its own. 0, or -1
// with code 1.
int copy_binding(VdbColumn* copy, const VdbColumn* from) {
    release_binding_copy(copy);
    *copy = *from;
    copy->value = nullptr;
    size_t n = column_buffer_size(from);
    void* buffer = vdb_mem_alloc(n);
    if (buffer == nullptr) {
        *copy = VdbColumn{};
        return -1;
    }
    if (from->value != nullptr) std::memcpy(buffer, from->value, static_cast<size_t>(from->length) + 1);
    copy->value = buffer;
    return 0;
}

// ---- Distinct values ------------------------------------------------------------

constexpr int kFirstSetCapacity = 16;

uint32_t hash_mix(uint32_t h, uint32_t v) { return (h ^ v) * 16777619u; }

// A hash of a non-null value that equal values share (0.0 and -0.0 alike).
uint32_t value_hash(const VdbValue* v) {
    uint32_t h = hash_mix(2166136261u, static_cast<uint32_t>(v->type));
    switch (v->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: return hash_mix(h, static_cast<uint32_t>(v->u.i));
    case VDB_TYPE_REAL: {
        if (v->u.f == 0) return h;
        uint32_t bits = 0;
        std::memcpy(&bits, &v->u.f, sizeof bits);
        return hash_mix(h, bits);
    }
    case VDB_TYPE_DOUBLE: {
        if (v->u.d == 0) return h;
        uint64_t bits = 0;
        std::memcpy(&bits, &v->u.d, sizeof bits);
        return hash_mix(hash_mix(h, static_cast<uint32_t>(bits)), static_cast<uint32_t>(bits >> 32));
    }
    case VDB_TYPE_DATETIME: {
        static const VdbDateTime kZero{};
        const VdbDateTime* t = v->u.tm != nullptr ? v->u.tm : &kZero;
        for (int field : {t->year, t->mon, t->mday, t->hour, t->min, t->sec}) h = hash_mix(h, static_cast<uint32_t>(field));
        return h;
    }
    case VDB_TYPE_CHAR:
        for (const char* p = v->u.text != nullptr ? v->u.text : ""; *p; ++p) h = hash_mix(h, static_cast<unsigned char>(*p));
        return h;
    default: return h;
    }
}

// A chunk of an arena begins with the chunk before it and its own size.
constexpr size_t kArenaChunk = 65536;
constexpr size_t kArenaHead = 2 * sizeof(void*);

void* chunk_before(void* chunk) {
    void* before = nullptr;
    std::memcpy(&before, chunk, sizeof before);
    return before;
}

size_t chunk_size(const void* chunk) {
    size_t size = 0;
    std::memcpy(&size, static_cast<const char*>(chunk) + sizeof(void*), sizeof size);
    return size;
}

// Room for n bytes in an arena, aligned for any value when aligned (texts
// need none): null with code 1 when memory runs out. Chunks are 64 KiB, or
// as large as one request; a spare chunk is taken before a new one.
void* arena_take(VdbArena* arena, size_t n, bool aligned = true) {
    if (aligned) arena->used = (arena->used + 7) & ~size_t{7};
    if (arena->last == nullptr || arena->used + n > arena->size) {
        void* chunk = nullptr;
        size_t size = std::max(kArenaChunk, kArenaHead + n);
        if (size == kArenaChunk && arena->spare != nullptr) {
            chunk = arena->spare;
            arena->spare = chunk_before(chunk);
        } else {
            chunk = vdb_mem_alloc(size);
            if (chunk == nullptr) return nullptr;
            std::memcpy(static_cast<char*>(chunk) + sizeof(void*), &size, sizeof size);
        }
        std::memcpy(chunk, &arena->last, sizeof arena->last);
        arena->last = chunk;
        arena->used = kArenaHead;
        arena->size = size;
        arena->total += size;
    }
    void* at = static_cast<char*>(arena->last) + arena->used;
    arena->used += n;
    return at;
}

// Frees a list of chunks.
void free_chunks(void* chunk) {
    int kept = vdb_error;
    while (chunk != nullptr) {
        void* before = chunk_before(chunk);
        vdb_mem_free(chunk);
        chunk = before;
    }
    vdb_error = kept;
}

// Frees an arena's chunks and empties it.
void arena_free(VdbArena* arena) {
    free_chunks(arena->last);
    free_chunks(arena->spare);
    *arena = VdbArena{};
}

// Empties an arena, keeping its chunks of the usual size to be taken again:
// memory given back and asked for anew would be paged in anew.
void arena_rewind(VdbArena* arena) {
    for (void* chunk = arena->last; chunk != nullptr;) {
        void* before = chunk_before(chunk);
        if (chunk_size(chunk) == kArenaChunk) {
            std::memcpy(chunk, &arena->spare, sizeof arena->spare);
            arena->spare = chunk;
        } else {
            int kept = vdb_error;
            vdb_mem_free(chunk);
            vdb_error = kept;
        }
        chunk = before;
    }
    arena->last = nullptr;
    arena->used = arena->size = arena->total = 0;
}

// A copy of a value whose text or date-time record is copied into the
// arena. 0, or -1 with code 1.
int arena_copy_value(VdbArena* arena, VdbValue* target, const VdbValue* source) {
    *target = *source;
    if (source->type == VDB_TYPE_CHAR) {
        const char* text = source->u.text != nullptr ? source->u.text : "";
        const size_t n = std::strlen(text) + 1;
        auto* copy = static_cast<char*>(arena_take(arena, n, false));
        if (copy == nullptr) return -1;
        std::memcpy(copy, text, n);
        target->u.text = copy;
    } else if (source->type == VDB_TYPE_DATETIME) {
        auto* record = static_cast<VdbDateTime*>(arena_take(arena, sizeof(VdbDateTime)));
        if (record == nullptr) return -1;
        *record = source->u.tm != nullptr ? *source->u.tm : VdbDateTime{};
        target->u.tm = record;
    }
    return 0;
}

// The slot of a value in the set: the one holding an equal value, or the free
// slot where it belongs. The set has a free slot.
uint32_t* value_set_slot(const VdbValueSet* set, const VdbValue* v) {
    uint32_t mask = static_cast<uint32_t>(set->capacity) - 1;
    for (uint32_t i = value_hash(v) & mask;; i = (i + 1) & mask) {
        uint32_t* slot = &set->slots[i];
        if (*slot == 0) return slot;
        const VdbValue* held = &set->values[*slot - 1];
        if (held->type == v->type && vdb_value_compare(held, v) == 0) return slot;
    }
}

// Doubles the set's slots (16 at first) when one more value would fill more
// than half of them. 0, or -1 with code 1.
int value_set_make_room(VdbValueSet* set) {
    if ((static_cast<int64_t>(set->count) + 1) * 2 <= set->capacity) return 0;
    const int capacity = set->capacity == 0 ? kFirstSetCapacity : set->capacity * 2;
    auto* slots = static_cast<uint32_t*>(vdb_mem_alloc(sizeof(uint32_t) * static_cast<size_t>(capacity)));
    if (slots == nullptr) return -1;
    VdbValueSet grown = *set;
    grown.slots = slots;
    grown.capacity = capacity;
    for (int i = 0; i < set->capacity; ++i) {
        if (set->slots[i] != 0) *value_set_slot(&grown, &set->values[set->slots[i] - 1]) = set->slots[i];
    }
    if (set->slots != nullptr) {
        int kept = vdb_error;
        vdb_mem_free(set->slots);
        vdb_error = kept;
    }
    *set = grown;
    return 0;
}

// Adds a copy of a non-null value: 1 when it is new to the set, 0 when an
// equal value is there already, -1 when memory runs out (code 1).
int value_set_add(VdbValueSet* set, const VdbValue* v) {
    if (value_set_make_room(set) != 0) return -1;
    uint32_t* slot = value_set_slot(set, v);
    if (*slot != 0) return 0;
    if (set->count == set->values_capacity) {
        const int capacity = set->values_capacity == 0 ? kFirstSetCapacity : set->values_capacity * 2;
        auto* values = static_cast<VdbValue*>(vdb_mem_alloc(sizeof(VdbValue) * static_cast<size_t>(capacity)));
        if (values == nullptr) return -1;
        if (set->count > 0) std::memcpy(values, set->values, sizeof(VdbValue) * static_cast<size_t>(set->count));
        if (set->values != nullptr) {
            int kept = vdb_error;
            vdb_mem_free(set->values);
            vdb_error = kept;
        }
        set->values = values;
        set->values_capacity = capacity;
    }
    if (arena_copy_value(&set->arena, &set->values[set->count], v) != 0) return -1;
    *slot = static_cast<uint32_t>(++set->count);
    return 1;
}

// Adds the non-null values first to end - 1 of an array the set borrows
// (every value added to the set comes from it). 0, or -1 when memory runs
// out (code 1).
int value_set_borrow(VdbValueSet* set, VdbValue* values, int first, int end) {
    set->values = values;
    set->borrowed = 1;
    for (int i = first; i < end; ++i) {
        if (vdb_value_is_null(&values[i])) continue;
        if (value_set_make_room(set) != 0) return -1;
        uint32_t* slot = value_set_slot(set, &values[i]);
        if (*slot != 0) continue;
        *slot = static_cast<uint32_t>(i + 1);
        ++set->count;
    }
    return 0;
}

// Frees what the set holds in memory and empties it there; its partitions on
// file and its level stay.
void value_set_forget(VdbValueSet* set) {
    int kept = vdb_error;
    if (set->slots != nullptr) vdb_mem_free(set->slots);
    if (set->values != nullptr && set->borrowed == 0) vdb_mem_free(set->values);
    vdb_error = kept;
    arena_free(&set->arena);
    VdbSetSpill* spill = set->spill;
    const int level = set->level;
    VdbScan* ahead_scan = set->ahead_scan;
    const VdbColumn* ahead_column = set->ahead_column;
    *set = VdbValueSet{};
    set->spill = spill;
    set->level = level;
    set->ahead_scan = ahead_scan;
    set->ahead_column = ahead_column;
}

void spill_free(VdbSetSpill* spill);

// Frees the set's slots, its own values and its partitions, and empties it.
void value_set_clear(VdbValueSet* set) {
    spill_free(set->spill);
    set->spill = nullptr;
    value_set_forget(set);
    set->level = 0;
}

// ---- Distinct values past the sort memory ----------------------------------------------
//
// A DISTINCT aggregate's set that holds more than the sort memory writes its
// values into kSetPartitions partitions of a temporary file, chosen by a hash of
// each value (mixed with the set's level, so that a partition split again
// spreads its values anew), and empties itself; it fills and is written out
// again as the rows go on. Equal values always meet in one partition, so the
// group's distinct values are those of each partition made distinct on its
// own, one partition at a time. A partition that still holds more than the
// sort memory is split the same way one level down; past kMaxSpillLevel
// (values whose hashes agree on every level's bits) it stays in memory.
//
// A record in a partition: the value's type (1 byte), its length (4 bytes),
// then its bytes: 4 for SMALLINT, INTEGER and REAL, 8 for DOUBLE, the nine
// fields of a date-time (4 bytes each), or a text's length (4 bytes) and its
// characters with their zero. Native byte order: the file lives as long as
// the group.

constexpr int kSetPartitions = 64;
constexpr int kMaxSpillLevel = 4;
constexpr size_t kPartitionChunk = 8192;
// Values added between two looks at the set's size.
constexpr int kSpillLookEvery = 256;

}  // namespace

// A set's partitions: each one's records not written yet, and the chunks of
// the file written for it.
struct VdbSetSpill {
    struct Chunk {
        long offset;
        size_t length;
    };
    FILE* file = nullptr;
    char* name = nullptr;
    long end = 0;  // bytes written
    long records = 0;  // records put into the partitions
    long partition_records[kSetPartitions] = {};
    std::vector<uint8_t> pending[kSetPartitions];
    std::vector<Chunk> chunks[kSetPartitions];

    // A set probed from file (see "A set probed from file" below): each
    // partition a leaf of buckets, or split again into kSetPartitions.
    struct ProbeNode {
        long offset = 0;                  // a leaf's first bucket in the probe file
        int bits = -1;                    // a leaf's 2^bits buckets; -1 for a split
        std::vector<uint32_t> starts;     // bucket b: offset + starts[b] to offset + starts[b + 1]
        std::vector<ProbeNode> children;  // a split's partitions, one level down
    };
    bool probing = false;
    int base_level = 0;
    FILE* probe_file = nullptr;
    char* probe_name = nullptr;
    long probe_end = 0;
    std::vector<ProbeNode> roots;
    std::vector<uint64_t> filter;  // a power of two of bits, set by the values' hashes
    uint32_t filter_mask = 0;
    size_t cache_blocks = 0;
    std::vector<long> cache_tags;  // the block each one holds, -1 for none
    std::unique_ptr<uint8_t[]> cache;
    std::vector<uint8_t> joined;  // a bucket that two blocks hold
    long cursor_index = -1;       // the record a replay read last, and where the next one is
    long cursor_offset = 0;
    std::string cursor_text;
    std::vector<uint8_t> replay;  // a stretch of the file a replay read, from replay_start
    long replay_start = -1;

    // The rows to come, looked up together (see "Rows to come" below): the
    // window's rows in the scan's order in a file of their own, each row's
    // answer a bit.
    struct RowChunk {
        long offset;
        uint32_t length;
        uint32_t first;  // the index of its first row
    };
    FILE* rows_file = nullptr;
    char* rows_name = nullptr;
    long rows_end = 0;
    std::vector<RowChunk> row_chunks;
    std::vector<uint8_t> row_bytes;  // a chunk being written, or the one read last
    long row_chunk = -1;             // the chunk row_bytes holds when read
    size_t row_at = 0;               // the cursor: the record row_index starts there
    uint32_t row_index = 0;
    const VdbScan* window_scan = nullptr;  // the scan the window's rows are of
    int64_t window_base = 0;               // its rows delivered at the window's first row
    uint32_t window_rows = 0;
    std::vector<uint64_t> window_held;
    size_t window_used = 0;   // lookups the window answered
    size_t looked_alone = 0;  // lookups in the file one by one since it was made
    bool batches = false;     // the cache has made room for windows
};

namespace {

void spill_free(VdbSetSpill* spill) {
    if (spill == nullptr) return;
    if (spill->file != nullptr) sys_fclose(spill->file);
    vdb_temp_file_remove(spill->name);
    if (spill->probe_file != nullptr) sys_fclose(spill->probe_file);
    vdb_temp_file_remove(spill->probe_name);
    if (spill->rows_file != nullptr) sys_fclose(spill->rows_file);
    vdb_temp_file_remove(spill->rows_name);
    delete spill;
}

// The partition of a value of a hash at a level.
int spill_partition_of_hash(uint32_t hash, int level) {
    uint32_t x = hash ^ (0x9E3779B9u * static_cast<uint32_t>(level + 1));
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<int>(x >> 26);  // 64 partitions
}

// The partition of a value at a level.
int spill_partition(const VdbValue* v, int level) { return spill_partition_of_hash(value_hash(v), level); }

// Whether a set of a DISTINCT aggregate has outgrown the sort memory and may
// move its values to file (looked at every kSpillLookEvery values).
bool value_set_outgrown(const VdbValueSet* set) {
    if (set->borrowed != 0 || set->level >= kMaxSpillLevel || set->count % kSpillLookEvery != 0) return false;
    // The memory a set of its values grown from empty would take: one
    // emptied by a spill keeps its slots and values for those that follow.
    const size_t slots = std::bit_ceil(std::max<size_t>(2 * static_cast<size_t>(set->count) + 2, kFirstSetCapacity));
    const size_t values = std::bit_ceil(std::max<size_t>(static_cast<size_t>(set->count), kFirstSetCapacity));
    const size_t bytes = slots * sizeof(uint32_t) + values * sizeof(VdbValue) + set->arena.total;
    // Its slots and values grow by doubling, the old beside the new while
    // they move: the set goes to file before that would pass the memory.
    return 2 * bytes > vdb_sort_memory();
}

void put_bytes(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
}

void put_int(std::vector<uint8_t>& out, int32_t value) { put_bytes(out, &value, sizeof value); }

// Writes a partition's pending records at the file's end as one chunk. 0, or
// -1 with the code of the failure.
int spill_write_chunk(VdbSetSpill* spill, int partition) {
    std::vector<uint8_t>& pending = spill->pending[partition];
    if (pending.empty()) return 0;
    if (sys_fseek(spill->file, spill->end, SEEK_SET) != 0 || os_write(spill->file, pending.data(), pending.size()) != 0) {
        return vdb_io_failed(spill->file);
    }
    spill->chunks[partition].push_back({spill->end, pending.size()});
    spill->end += static_cast<long>(pending.size());
    pending.clear();
    return 0;
}

// Adds a value's record to its partition. 0, or -1 with the code.
int spill_put(VdbSetSpill* spill, const VdbValue* v, int level) {
    const char* text = v->type == VDB_TYPE_CHAR && v->u.text != nullptr ? v->u.text : "";
    const size_t text_length = v->type == VDB_TYPE_CHAR ? std::strlen(text) : 0;
    size_t payload = 0;
    switch (v->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL: payload = 4; break;
    case VDB_TYPE_DOUBLE: payload = 8; break;
    case VDB_TYPE_DATETIME: payload = 36; break;
    case VDB_TYPE_CHAR: payload = 4 + text_length + 1; break;
    default: break;
    }
    const int partition = spill_partition(v, level);
    ++spill->records;
    ++spill->partition_records[partition];
    std::vector<uint8_t>& out = spill->pending[partition];
    if (!out.empty() && out.size() + 5 + payload > kPartitionChunk && spill_write_chunk(spill, partition) != 0) return -1;
    if (out.capacity() == 0) out.reserve(kPartitionChunk);
    out.push_back(static_cast<uint8_t>(v->type));
    put_int(out, v->length);
    switch (v->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: put_int(out, v->u.i); break;
    case VDB_TYPE_REAL: put_bytes(out, &v->u.f, sizeof v->u.f); break;
    case VDB_TYPE_DOUBLE: put_bytes(out, &v->u.d, sizeof v->u.d); break;
    case VDB_TYPE_DATETIME: {
        const VdbDateTime t = v->u.tm != nullptr ? *v->u.tm : VdbDateTime{};
        for (int field : {t.sec, t.min, t.hour, t.mday, t.mon, t.year, t.wday, t.yday, t.isdst}) put_int(out, field);
        break;
    }
    case VDB_TYPE_CHAR:
        put_int(out, static_cast<int32_t>(text_length));
        put_bytes(out, text, text_length + 1);
        break;
    default: break;
    }
    return 0;
}

// Empties a set of its own values in memory, keeping its slots, its values
// array and its arena's chunks for the values to come: freed and taken
// again, each block would be paged in again. Its partitions stay.
void value_set_empty(VdbValueSet* set) {
    if (set->slots != nullptr && set->count > 0) {
        if (static_cast<int64_t>(set->count) * 16 < set->capacity) {
            // Few values in many slots (a partition's in the slots a whole
            // set grew to): each value's slot is found and freed.
            const uint32_t mask = static_cast<uint32_t>(set->capacity) - 1;
            for (int i = 0; i < set->count; ++i) {
                const uint32_t place = static_cast<uint32_t>(i) + 1;
                uint32_t at = value_hash(&set->values[i]) & mask;
                while (set->slots[at] != place) at = (at + 1) & mask;
                set->slots[at] = 0;
            }
        } else {
            std::memset(set->slots, 0, sizeof(uint32_t) * static_cast<size_t>(set->capacity));
        }
    }
    set->count = 0;
    arena_rewind(&set->arena);
}

// Moves the values the set holds in memory into its partitions (made on the
// first call) and empties it in memory. 0, or -1 with the code (1 when memory
// runs out, else that of the file).
int value_set_spill(VdbValueSet* set) {
    if (set->spill == nullptr) {
        auto* spill = new (std::nothrow) VdbSetSpill;
        if (spill == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
        spill->file = vdb_temp_file_open(&spill->name);
        if (spill->file == nullptr) {
            delete spill;
            return -1;
        }
        set->spill = spill;
    }
    for (int i = 0; i < set->count; ++i) {
        if (spill_put(set->spill, &set->values[i], set->level) != 0) return -1;
    }
    value_set_empty(set);
    return 0;
}

// Writes out what every partition still holds in memory, before the
// partitions are read. 0, or -1 with the code.
int spill_finish_writing(VdbSetSpill* spill) {
    for (int p = 0; p < kSetPartitions; ++p) {
        if (spill_write_chunk(spill, p) != 0) return -1;
        spill->pending[p] = std::vector<uint8_t>();
    }
    return os_flush(spill->file) != 0 ? vdb_io_failed(spill->file) : 0;
}

int32_t get_int(const uint8_t* p) {
    int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Reads the record at buffer[*at] (n bytes in all) into v, a text pointing
// into buffer and a date-time into time, and moves *at past it. 0, or -1
// with code 18 for a damaged record.
int spill_parse_record(const uint8_t* buffer, size_t n, size_t* at_io, VdbValue* v, VdbDateTime* time) {
    size_t at = *at_io;
    if (at > n || n - at < 5) return vdb_error = VDB_E_DAMAGED, -1;
    *v = VdbValue{};
    v->type = buffer[at];
    v->length = get_int(&buffer[at + 1]);
    at += 5;
    size_t need = 0;
    switch (v->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL: need = 4; break;
    case VDB_TYPE_DOUBLE: need = 8; break;
    case VDB_TYPE_DATETIME: need = 36; break;
    case VDB_TYPE_CHAR: need = 4; break;
    default: break;
    }
    if (n - at < need) return vdb_error = VDB_E_DAMAGED, -1;
    switch (v->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: v->u.i = get_int(&buffer[at]); break;
    case VDB_TYPE_REAL: std::memcpy(&v->u.f, &buffer[at], sizeof v->u.f); break;
    case VDB_TYPE_DOUBLE: std::memcpy(&v->u.d, &buffer[at], sizeof v->u.d); break;
    case VDB_TYPE_DATETIME: {
        int* fields[] = {&time->sec, &time->min, &time->hour, &time->mday, &time->mon,
                         &time->year, &time->wday, &time->yday, &time->isdst};
        for (size_t k = 0; k < 9; ++k) *fields[k] = get_int(&buffer[at + 4 * k]);
        v->u.tm = time;
        break;
    }
    case VDB_TYPE_CHAR: {
        const auto length = static_cast<size_t>(static_cast<uint32_t>(get_int(&buffer[at])));
        if (n - at - 4 < length + 1 || buffer[at + 4 + length] != 0) return vdb_error = VDB_E_DAMAGED, -1;
        v->u.text = reinterpret_cast<char*>(const_cast<uint8_t*>(&buffer[at + 4]));
        need += length + 1;
        break;
    }
    default: break;
    }
    *at_io = at + need;
    return 0;
}

// Reads the records of one partition, each into v (a text or date-time
// pointing into buffer or time until the next record), and gives each to
// take with the record's bytes. 0, or -1 with the code (18 for a chunk that
// cannot be read or holds a damaged record).
template <typename Take>
int spill_read_partition(VdbSetSpill* spill, int partition, Take take) {
    std::vector<uint8_t> buffer;
    for (const VdbSetSpill::Chunk& chunk : spill->chunks[partition]) {
        buffer.resize(chunk.length);
        if (sys_fseek(spill->file, chunk.offset, SEEK_SET) != 0 ||
            std::fread(buffer.data(), 1, chunk.length, spill->file) != chunk.length) {
            return vdb_error = VDB_E_DAMAGED, -1;
        }
        for (size_t at = 0; at < chunk.length;) {
            VdbValue v{};
            VdbDateTime time{};
            const size_t from = at;
            if (spill_parse_record(buffer.data(), chunk.length, &at, &v, &time) != 0) return -1;
            if (take(&v, &buffer[from], at - from) != 0) return -1;
        }
    }
    return 0;
}

// ---- A set probed from file -------------------------------------------------------
//
// A subquery's texts kept as a set for IN (kept_in_set) move to partitions of
// a file past the sort memory, as a DISTINCT aggregate's values do. When the
// last row has been read, each partition's records are grouped by a second
// hash into buckets of a few hundred bytes and written one partition after
// the other into a probe file; a partition past an eighth of the sort memory
// is first split again one level down. Memory keeps where each bucket
// starts (a hundredth of the file), a filter of the values' hashes (at most
// an eighth of the sort memory) and a cache of the file's blocks (half of
// it). A value is looked for in its one bucket only, read through the
// cache, and only when the filter holds its hash: most values that are not
// in the set read nothing.
//
// A record of the probe file: the text's hash (4 bytes, native byte order:
// the file lives as long as the statement's execution), the number of its
// bytes and its value's length (each 7 bits a byte, the last byte's top bit
// clear), then its bytes without their zero.

constexpr size_t kProbeBucketBytes = 256;
constexpr size_t kProbeBlock = 1024;

void put_probe_count(std::vector<uint8_t>& out, uint32_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<uint8_t>(n));
}

// Reads a count at bytes[*at] (n bytes in all): false when it does not end
// there or passes 32 bits.
bool get_probe_count(const uint8_t* bytes, size_t n, size_t* at, uint32_t* out) {
    uint32_t value = 0;
    for (int shift = 0; shift < 35 && *at < n; shift += 7) {
        const uint8_t b = bytes[(*at)++];
        if (shift == 28 && (b & 0x70) != 0) return false;
        value |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            *out = value;
            return true;
        }
    }
    return false;
}

// The parts of the probe record at bytes[*at] (n bytes in all), *at moved
// past it: false for a damaged record (code 18 set).
struct ProbeRecord {
    uint32_t hash;
    uint32_t size;
    int32_t length;
    const uint8_t* text;
};

bool get_probe_record(const uint8_t* bytes, size_t n, size_t* at, ProbeRecord* r) {
    uint32_t length = 0;
    if (*at > n || n - *at < 4) return vdb_error = VDB_E_DAMAGED, false;
    std::memcpy(&r->hash, &bytes[*at], sizeof r->hash);
    *at += 4;
    if (!get_probe_count(bytes, n, at, &r->size) || !get_probe_count(bytes, n, at, &length) || r->size > n - *at) {
        return vdb_error = VDB_E_DAMAGED, false;
    }
    r->length = static_cast<int32_t>(length);
    r->text = &bytes[*at];
    *at += r->size;
    return true;
}

uint32_t probe_mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    return x ^ (x >> 16);
}

// The three bits of the filter a hash sets.
template <typename Each>
void probe_filter_bits(const VdbSetSpill* spill, uint32_t hash, Each each) {
    const uint32_t a = probe_mix(hash + 0x9E3779B9u);
    const uint32_t step = probe_mix(hash ^ 0x27D4EB2Fu) | 1u;
    for (uint32_t k = 0; k < 3; ++k) each((a + k * step) & spill->filter_mask);
}

bool probe_filter_holds(const VdbSetSpill* spill, uint32_t hash) {
    bool held = true;
    probe_filter_bits(spill, hash, [&](uint32_t bit) {
        held = held && (spill->filter[bit >> 6] >> (bit & 63) & 1) != 0;
    });
    return held;
}

// Writes one partition (of from, at a level) into the probe file as a leaf
// of buckets, or splits it first when it is larger than limit bytes. 0, or
// -1 with the code.
int probe_write_partition(VdbSetSpill* spill, VdbSetSpill* from, int partition, int level, size_t limit,
                          VdbSetSpill::ProbeNode* node) {
    size_t bytes = 0;
    for (const VdbSetSpill::Chunk& chunk : from->chunks[partition]) bytes += chunk.length;
    if (bytes > limit && level + 1 < kMaxSpillLevel) {
        auto* split = new (std::nothrow) VdbSetSpill;
        if (split == nullptr) return vdb_error = VDB_E_NOMEM, -1;
        split->file = vdb_temp_file_open(&split->name);
        int rc = split->file == nullptr ? -1 : 0;
        if (rc == 0) {
            rc = spill_read_partition(from, partition, [&](const VdbValue* v, const uint8_t*, size_t) {
                return spill_put(split, v, level + 1);
            });
        }
        if (rc == 0) rc = spill_finish_writing(split);
        if (rc == 0) {
            node->children.resize(kSetPartitions);
            for (int p = 0; p < kSetPartitions && rc == 0; ++p) {
                rc = probe_write_partition(spill, split, p, level + 1, limit, &node->children[p]);
            }
        }
        spill_free(split);
        return rc;
    }
    // Each record's hash and its bucket, then the records moved into their
    // buckets' order.
    int bits = 0;
    while ((kProbeBucketBytes << bits) < bytes && bits < 24) ++bits;
    struct Staged {
        uint32_t bucket;
        uint32_t at;
        uint32_t size;
    };
    if (bytes > UINT32_MAX / 2) return vdb_error = VDB_E_NOMEM, -1;
    std::vector<uint8_t> staged;
    std::vector<Staged> places;
    node->bits = bits;
    node->starts.assign((size_t{1} << bits) + 1, 0);
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    int rc = spill_read_partition(from, partition, [&](const VdbValue* v, const uint8_t*, size_t) {
        if (v->type != VDB_TYPE_CHAR) return vdb_error = VDB_E_INTERNAL, -1;
        const uint32_t hash = value_hash(v);
        const uint32_t bucket = probe_mix(hash) & mask;
        const auto at = static_cast<uint32_t>(staged.size());
        const size_t n = std::strlen(v->u.text);
        put_bytes(staged, &hash, sizeof hash);
        put_probe_count(staged, static_cast<uint32_t>(n));
        put_probe_count(staged, static_cast<uint32_t>(v->length));
        put_bytes(staged, v->u.text, n);
        const auto size = static_cast<uint32_t>(staged.size() - at);
        places.push_back({bucket, at, size});
        node->starts[bucket + 1] += size;
        probe_filter_bits(spill, hash, [&](uint32_t bit) { spill->filter[bit >> 6] |= uint64_t{1} << (bit & 63); });
        return 0;
    });
    if (rc != 0) return -1;
    for (size_t b = 0; b + 1 < node->starts.size(); ++b) node->starts[b + 1] += node->starts[b];
    std::vector<uint8_t> out(staged.size());
    std::vector<uint32_t> next(node->starts.begin(), node->starts.end() - 1);
    for (const Staged& s : places) {
        std::memcpy(&out[next[s.bucket]], &staged[s.at], s.size);
        next[s.bucket] += s.size;
    }
    node->offset = spill->probe_end;
    if (!out.empty() && os_write(spill->probe_file, out.data(), out.size()) != 0) {
        return vdb_io_failed(spill->probe_file);
    }
    spill->probe_end += static_cast<long>(out.size());
    return 0;
}

// Makes a set's partitions (their last records written) its probe file, and
// lets the partitions' file go. 0, or -1 with the code.
int probe_build(VdbSetSpill* spill, int level) {
    const size_t budget = vdb_sort_memory();
    // Ten bits a value, within an eighth of the sort memory.
    size_t bits = 64;
    while (bits < static_cast<size_t>(spill->records) * 10 && bits * 2 <= std::max<size_t>(budget, 512)) bits *= 2;
    spill->filter.assign(bits / 64, 0);
    spill->filter_mask = static_cast<uint32_t>(bits - 1);
    spill->probe_file = vdb_temp_file_open(&spill->probe_name);
    if (spill->probe_file == nullptr) return -1;
    spill->base_level = level;
    spill->roots.resize(kSetPartitions);
    const size_t limit = std::max<size_t>(budget / 8, kProbeBlock);
    for (int p = 0; p < kSetPartitions; ++p) {
        if (probe_write_partition(spill, spill, p, level, limit, &spill->roots[p]) != 0) return -1;
    }
    if (os_flush(spill->probe_file) != 0) return vdb_io_failed(spill->probe_file);
    sys_fclose(spill->file);
    spill->file = nullptr;
    vdb_temp_file_remove(spill->name);
    spill->name = nullptr;
    for (std::vector<VdbSetSpill::Chunk>& chunks : spill->chunks) chunks = std::vector<VdbSetSpill::Chunk>();
    spill->cache_blocks = std::max<size_t>(budget / 4 * 3 / kProbeBlock, 1);
    spill->cache.reset(new (std::nothrow) uint8_t[spill->cache_blocks * kProbeBlock]);
    if (spill->cache == nullptr) return vdb_error = VDB_E_NOMEM, -1;
    spill->cache_tags.assign(spill->cache_blocks, -1);
    spill->probing = true;
    return 0;
}

// The n bytes of the probe file at offset, through the cache: null with the
// code when they cannot be read.
const uint8_t* probe_bytes(VdbSetSpill* spill, long offset, size_t n) {
    auto block = [&](long index) -> const uint8_t* {
        const size_t slot = static_cast<size_t>(index) % spill->cache_blocks;
        uint8_t* at = spill->cache.get() + slot * kProbeBlock;
        if (spill->cache_tags[slot] != index) {
            const long start = index * static_cast<long>(kProbeBlock);
            const long left = spill->probe_end - start;
            const auto want = static_cast<size_t>(std::min<long>(static_cast<long>(kProbeBlock), left));
            spill->cache_tags[slot] = -1;
            if (os_pread(spill->probe_file, start, at, want) != static_cast<long>(want)) {
                vdb_error = VDB_E_DAMAGED;
                return nullptr;
            }
            spill->cache_tags[slot] = index;
        }
        return at;
    };
    if (n == 0 || offset < 0 || static_cast<long>(n) > spill->probe_end - offset) {
        vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    const long first = offset / static_cast<long>(kProbeBlock);
    const long last = (offset + static_cast<long>(n) - 1) / static_cast<long>(kProbeBlock);
    if (first == last) {
        const uint8_t* at = block(first);
        return at == nullptr ? nullptr : at + offset % static_cast<long>(kProbeBlock);
    }
    spill->joined.resize(n);
    size_t done = 0;
    for (long index = first; index <= last; ++index) {
        const uint8_t* at = block(index);
        if (at == nullptr) return nullptr;
        const size_t from = index == first ? static_cast<size_t>(offset % static_cast<long>(kProbeBlock)) : 0;
        const size_t take = std::min(kProbeBlock - from, n - done);
        std::memcpy(&spill->joined[done], at + from, take);
        done += take;
    }
    return spill->joined.data();
}

// A replay reads the probe file front to back in stretches of this many
// bytes, past the block cache: it would take every block of the cache and
// use each once.
constexpr size_t kReplayStretch = 64 * 1024;

// The n bytes of the probe file at offset for a replay: null with the code
// when they cannot be read.
const uint8_t* replay_bytes(VdbSetSpill* spill, long offset, size_t n) {
    if (n == 0 || offset < 0 || static_cast<long>(n) > spill->probe_end - offset) {
        vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    if (spill->replay_start < 0 || offset < spill->replay_start ||
        offset - spill->replay_start + static_cast<long>(n) > static_cast<long>(spill->replay.size())) {
        const auto want = static_cast<size_t>(std::min<long>(static_cast<long>(std::max(kReplayStretch, n)),
                                                             spill->probe_end - offset));
        spill->replay.resize(want);
        spill->replay_start = -1;
        if (os_pread(spill->probe_file, offset, spill->replay.data(), want) != static_cast<long>(want)) {
            vdb_error = VDB_E_DAMAGED;
            return nullptr;
        }
        spill->replay_start = offset;
    }
    return &spill->replay[static_cast<size_t>(offset - spill->replay_start)];
}

// Whether the records of a bucket (n bytes) hold a text of a hash: 1 or 0,
// -1 with code 18 for a damaged record.
int probe_bucket_holds(const uint8_t* bytes, size_t n, uint32_t hash, const char* text, size_t length) {
    for (size_t at = 0; at < n;) {
        ProbeRecord r{};
        if (!get_probe_record(bytes, n, &at, &r)) return -1;
        if (r.hash == hash && r.size == length && std::memcmp(r.text, text, length) == 0) return 1;
    }
    return 0;
}

// Where the bucket of a text of a hash lies in the probe file: *offset and
// *n (0 for an empty bucket).
void probe_bucket_place(const VdbSetSpill* spill, uint32_t hash, long* offset, size_t* n) {
    int level = spill->base_level;
    const VdbSetSpill::ProbeNode* node = &spill->roots[static_cast<size_t>(spill_partition_of_hash(hash, level))];
    while (node->bits < 0) node = &node->children[static_cast<size_t>(spill_partition_of_hash(hash, ++level))];
    const uint32_t bucket = probe_mix(hash) & ((uint32_t{1} << node->bits) - 1);
    const uint32_t begin = node->starts[bucket];
    *offset = node->offset + static_cast<long>(begin);
    *n = node->starts[bucket + 1] - begin;
}

int window_answer(VdbSetSpill* spill, const VdbScan* from, const char* text, size_t length);
int probe_window(VdbSetSpill* spill, const VdbValueSet* set, const VdbValue* v);

// Whether a set probed from file holds a value: 1 or 0, -1 with the code.
int probe_holds(VdbSetSpill* spill, const VdbValueSet* set, const VdbValue* v) {
    const char* text = v->u.text != nullptr ? v->u.text : "";
    const size_t length = std::strlen(text);
    // A row of the window has its answer without the value's hash.
    const bool ahead = set->ahead_scan != nullptr && set->ahead_column != nullptr;
    const int answer = ahead ? window_answer(spill, set->ahead_scan, text, length) : 2;
    if (answer == 0 || answer == 1) {
        ++spill->window_used;
        return answer;
    }
    if (answer < 0) return -1;
    const uint32_t hash = value_hash(v);
    if (!probe_filter_holds(spill, hash)) return 0;
    if (answer == 3) {
        const int made = probe_window(spill, set, v);
        if (made != 2) return made;
    }
    ++spill->looked_alone;
    long offset = 0;
    size_t n = 0;
    probe_bucket_place(spill, hash, &offset, &n);
    if (n == 0) return 0;
    const uint8_t* bytes = probe_bytes(spill, offset, n);
    if (bytes == nullptr) return -1;
    return probe_bucket_holds(bytes, n, hash, text, length);
}

// ---- Rows to come, looked up together ----
//
// A value looked up in the probe file on its own costs a read where the
// block cache does not hold its bucket, and a scan's values come in no
// order of the file. While a query's loop reads a scan whose text column is
// the left side of an IN over the set (the set's ahead_scan and
// ahead_column), a row past the last window makes a window of the rows to
// come: the set reads that column of the current row and the rows after it
// on a scan of its own (passing over the rows the loop's scan's test of
// stored rows refuses), kWindowRowsPerByte rows for each byte of the sort
// memory at most. Each row goes into the window's file in the scan's order
// (its place in the table and its text), and each value the filter holds
// into one of kSetPartitions partitions of a second file, by the hash the
// probe file's partitions were made by, with the row's index. Each
// partition is then matched against its own part of the probe file, read
// whole into memory (a part past half the sort memory has the partition's
// values split again one level down, as the part itself was), and each
// row's answer is kept as a bit. Each window reads the probe file once, in
// its order, and its own files twice: the cost grows with the rows, not
// with the rows times the set.
//
// A row's lookup finds its record by the count of rows the scan has
// delivered, reading on from the record looked at last. The answer serves
// only when the record's place is the row's and its text the value's: a
// row changed since it was read ahead, or one the window never read, is
// looked up on its own. When few lookups used the last window (the
// condition asks for few rows' values), the next one is made only after
// lookups one by one, as many as a quarter of its rows. The block cache
// gives up most of its room to the windows; a file it would hold (or
// nearly) makes none.
//
// A row's record in the window's file: its place in the table (4 bytes,
// native byte order: the file lives as long as the statement's execution),
// the number of its text's bytes plus one (7 bits a byte, as in the probe
// file; 0 for a row whose value needs no answer, a null or a text the
// filter refuses), then the text's bytes. A record of a partition: the
// row's index in the window and the text's hash (4 bytes each), the number
// of the text's bytes, then the bytes.

// Rows of a window for each byte of the sort memory (the answers take an
// eighth of a byte each), and at least kWindowLeastRows.
constexpr size_t kWindowRowsPerByte = 2;
constexpr size_t kWindowLeastRows = 4096;
// The window's file is written and read in chunks of about this many bytes.
constexpr size_t kRowChunkBytes = 64 * 1024;
// Lookups one by one before a window few lookups used is followed by
// another: at least this many, and a quarter of its rows.
constexpr size_t kLookAloneBeforeBatch = 64;

bool window_row_held(const VdbSetSpill* spill, uint32_t index) {
    return (spill->window_held[index >> 6] >> (index & 63) & 1) != 0;
}

// Reads chunk k of the window's file into row_bytes, the cursor at its
// first record. 0, or -1 with code 18.
int window_read_chunk(VdbSetSpill* spill, size_t k) {
    const VdbSetSpill::RowChunk& chunk = spill->row_chunks[k];
    spill->row_bytes.resize(chunk.length);
    spill->row_chunk = -1;
    if (chunk.length > 0 &&
        os_pread(spill->rows_file, chunk.offset, spill->row_bytes.data(), chunk.length) != static_cast<long>(chunk.length)) {
        return vdb_error = VDB_E_DAMAGED, -1;
    }
    spill->row_chunk = static_cast<long>(k);
    spill->row_at = 0;
    spill->row_index = chunk.first;
    return 0;
}

// Moves the cursor to the record of row index of the window (one it
// holds). 0, or -1 with code 18 for a damaged record.
int window_seek(VdbSetSpill* spill, uint32_t index) {
    if (spill->row_chunk < 0 || index < spill->row_index) {
        // The last chunk whose first row is at most index.
        const auto after = std::upper_bound(spill->row_chunks.begin(), spill->row_chunks.end(), index,
                                            [](uint32_t i, const VdbSetSpill::RowChunk& c) { return i < c.first; });
        if (after == spill->row_chunks.begin()) return vdb_error = VDB_E_DAMAGED, -1;
        if (window_read_chunk(spill, static_cast<size_t>(after - spill->row_chunks.begin() - 1)) != 0) return -1;
    }
    while (spill->row_index < index) {
        if (spill->row_at == spill->row_bytes.size()) {
            const auto next = static_cast<size_t>(spill->row_chunk) + 1;
            if (next >= spill->row_chunks.size() || spill->row_chunks[next].first != spill->row_index) {
                return vdb_error = VDB_E_DAMAGED, -1;
            }
            if (window_read_chunk(spill, next) != 0) return -1;
            continue;
        }
        uint32_t count = 0;
        size_t at = spill->row_at + 4;
        if (at > spill->row_bytes.size() || !get_probe_count(spill->row_bytes.data(), spill->row_bytes.size(), &at, &count) ||
            (count > 0 && count - 1 > spill->row_bytes.size() - at)) {
            return vdb_error = VDB_E_DAMAGED, -1;
        }
        spill->row_at = at + (count > 0 ? count - 1 : 0);
        ++spill->row_index;
    }
    if (spill->row_at == spill->row_bytes.size()) {
        const auto next = static_cast<size_t>(spill->row_chunk) + 1;
        if (next >= spill->row_chunks.size()) return vdb_error = VDB_E_DAMAGED, -1;
        return window_read_chunk(spill, next);
    }
    return 0;
}

// The window's answer for the scan's current row of a value: 1 or 0; 2 when
// the window read the row with another value (or none it needed); 3 when
// the window does not hold the row; -1 with the code.
int window_answer(VdbSetSpill* spill, const VdbScan* from, const char* text, size_t length) {
    if (spill->window_scan != from || from->holder == nullptr) return 3;
    const int64_t index = from->delivered - spill->window_base;
    if (index < 0 || index >= spill->window_rows) return 3;
    if (window_seek(spill, static_cast<uint32_t>(index)) != 0) return -1;
    const uint8_t* bytes = spill->row_bytes.data();
    const size_t n = spill->row_bytes.size();
    size_t at = spill->row_at;
    int32_t place = 0;
    uint32_t count = 0;
    if (n - at < 4) return vdb_error = VDB_E_DAMAGED, -1;
    std::memcpy(&place, &bytes[at], sizeof place);
    at += 4;
    if (!get_probe_count(bytes, n, &at, &count) || (count > 0 && count - 1 > n - at)) return vdb_error = VDB_E_DAMAGED, -1;
    if (place != from->holder->position || count != length + 1 || std::memcmp(&bytes[at], text, length) != 0) return 2;
    return window_row_held(spill, static_cast<uint32_t>(index)) ? 1 : 0;
}

// Reads the records of one partition of a window's values, each given to
// take(index, hash, text, length). 0, or -1 with the code (18 for a chunk
// that cannot be read or holds a damaged record).
template <typename Take>
int window_read_partition(VdbSetSpill* parts, int partition, Take take) {
    std::vector<uint8_t> buffer;
    for (const VdbSetSpill::Chunk& chunk : parts->chunks[partition]) {
        buffer.resize(chunk.length);
        if (os_pread(parts->file, chunk.offset, buffer.data(), chunk.length) != static_cast<long>(chunk.length)) {
            return vdb_error = VDB_E_DAMAGED, -1;
        }
        for (size_t at = 0; at < chunk.length;) {
            uint32_t index = 0;
            uint32_t hash = 0;
            uint32_t length = 0;
            if (chunk.length - at < 8) return vdb_error = VDB_E_DAMAGED, -1;
            std::memcpy(&index, &buffer[at], sizeof index);
            std::memcpy(&hash, &buffer[at + 4], sizeof hash);
            at += 8;
            if (!get_probe_count(buffer.data(), chunk.length, &at, &length) || length > chunk.length - at) {
                return vdb_error = VDB_E_DAMAGED, -1;
            }
            if (take(index, hash, reinterpret_cast<const char*>(&buffer[at]), static_cast<size_t>(length)) != 0) return -1;
            at += length;
        }
    }
    return 0;
}

// Adds a value's record to its partition of a window's values, at a level.
// 0, or -1 with the code.
int window_put(VdbSetSpill* parts, uint32_t index, uint32_t hash, const char* text, size_t length, int level) {
    const int partition = spill_partition_of_hash(hash, level);
    std::vector<uint8_t>& out = parts->pending[partition];
    if (!out.empty() && out.size() + 13 + length > kPartitionChunk && spill_write_chunk(parts, partition) != 0) return -1;
    if (out.capacity() == 0) out.reserve(kPartitionChunk);
    put_bytes(out, &index, sizeof index);
    put_bytes(out, &hash, sizeof hash);
    put_probe_count(out, static_cast<uint32_t>(length));
    put_bytes(out, text, length);
    ++parts->partition_records[partition];
    return 0;
}

// A new set of partitions on a temporary file of its own: null with the
// code.
VdbSetSpill* window_parts_open() {
    auto* parts = new (std::nothrow) VdbSetSpill;
    if (parts == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    parts->file = vdb_temp_file_open(&parts->name);
    if (parts->file == nullptr) {
        delete parts;
        return nullptr;
    }
    return parts;
}

// The bytes of the probe file a node's records take: [*begin, *end). A
// split's partitions were written one after the other.
void probe_node_range(const VdbSetSpill::ProbeNode& node, long* begin, long* end) {
    if (node.bits >= 0) {
        *begin = node.offset;
        *end = node.offset + static_cast<long>(node.starts.back());
        return;
    }
    long unused = 0;
    probe_node_range(node.children.front(), begin, &unused);
    probe_node_range(node.children.back(), &unused, end);
}

// Answers the values of one partition of a window's values (of parts, at a
// level) from the node of the probe file that holds their partition. 0, or
// -1 with the code.
int window_match(VdbSetSpill* spill, VdbSetSpill* parts, int partition, const VdbSetSpill::ProbeNode& node, int level) {
    if (parts->partition_records[partition] == 0) return 0;
    long begin = 0;
    long end = 0;
    probe_node_range(node, &begin, &end);
    if (begin < 0 || end < begin || end > spill->probe_end) return vdb_error = VDB_E_DAMAGED, -1;
    const size_t budget = std::max<size_t>(vdb_sort_memory() / 4, kProbeBlock);
    if (node.bits < 0 && static_cast<size_t>(end - begin) > budget) {
        VdbSetSpill* split = window_parts_open();
        if (split == nullptr) return -1;
        int rc = window_read_partition(parts, partition, [&](uint32_t index, uint32_t hash, const char* text, size_t n) {
            return window_put(split, index, hash, text, n, level + 1);
        });
        if (rc == 0) rc = spill_finish_writing(split);
        for (int p = 0; p < kSetPartitions && rc == 0; ++p) {
            rc = window_match(spill, split, p, node.children[static_cast<size_t>(p)], level + 1);
        }
        spill_free(split);
        return rc;
    }
    const auto size = static_cast<size_t>(end - begin);
    std::vector<uint8_t> bytes(size);
    if (size > 0 && os_pread(spill->probe_file, begin, bytes.data(), size) != static_cast<long>(size)) {
        return vdb_error = VDB_E_DAMAGED, -1;
    }
    return window_read_partition(parts, partition, [&](uint32_t index, uint32_t hash, const char* text, size_t n) {
        const VdbSetSpill::ProbeNode* leaf = &node;
        for (int l = level; leaf->bits < 0;) leaf = &leaf->children[static_cast<size_t>(spill_partition_of_hash(hash, ++l))];
        const uint32_t bucket = probe_mix(hash) & ((uint32_t{1} << leaf->bits) - 1);
        const long from = leaf->offset + static_cast<long>(leaf->starts[bucket]);
        const long to = leaf->offset + static_cast<long>(leaf->starts[bucket + 1]);
        if (index >= spill->window_rows || from < begin || to > end || to < from) return vdb_error = VDB_E_DAMAGED, -1;
        if (to == from) return 0;
        const int held = probe_bucket_holds(&bytes[static_cast<size_t>(from - begin)], static_cast<size_t>(to - from), hash,
                                            text, n);
        if (held < 0) return -1;
        if (held == 1) spill->window_held[index >> 6] |= uint64_t{1} << (index & 63);
        return 0;
    });
}

// Writes a window's rows: each row's record in the scan's order into the
// window's file, each value that needs an answer into its partition.
struct ProbeWindowWriter {
    VdbSetSpill* spill;
    VdbSetSpill* parts;
    uint32_t rows = 0;
    uint32_t chunk_first = 0;

    // Writes the records of rows not written yet as one chunk. 0, or -1
    // with the code.
    int flush() {
        std::vector<uint8_t>& out = spill->row_bytes;
        if (out.empty()) return 0;
        if (sys_fseek(spill->rows_file, spill->rows_end, SEEK_SET) != 0 || os_write(spill->rows_file, out.data(), out.size()) != 0) {
            return vdb_io_failed(spill->rows_file);
        }
        spill->row_chunks.push_back({spill->rows_end, static_cast<uint32_t>(out.size()), chunk_first});
        spill->rows_end += static_cast<long>(out.size());
        chunk_first = rows;
        out.clear();
        return 0;
    }
    // Adds the row at a place of the table with a value. 0, or -1 with the
    // code.
    int add(int32_t place, const VdbValue& v) {
        const char* text = nullptr;
        size_t length = 0;
        uint32_t hash = 0;
        if (v.type == VDB_TYPE_CHAR) {
            hash = value_hash(&v);
            if (probe_filter_holds(spill, hash)) {
                text = v.u.text != nullptr ? v.u.text : "";
                length = std::strlen(text);
            }
        }
        if (length >= UINT32_MAX - 1) return vdb_error = VDB_E_NOMEM, -1;
        std::vector<uint8_t>& out = spill->row_bytes;
        if (!out.empty() && out.size() + 9 + length > kRowChunkBytes && flush() != 0) return -1;
        put_bytes(out, &place, sizeof place);
        put_probe_count(out, text == nullptr ? 0 : static_cast<uint32_t>(length + 1));
        if (text != nullptr) put_bytes(out, text, length);
        if (rows % 64 == 0) spill->window_held.push_back(0);
        if (text != nullptr && window_put(parts, rows, hash, text, length, spill->base_level) != 0) return -1;
        ++rows;
        return 0;
    }
};

// Reads the window's rows: the current row of the loop's scan with its
// value, then the column of the rows after it. 0, or -1 with the code. A
// scan that cannot be read ends the window there: the loop's own scan
// meets the same fault.
int window_read_rows(ProbeWindowWriter* writer, const VdbValueSet* set, const VdbValue* v, size_t limit) {
    const VdbScan* from = set->ahead_scan;
    if (writer->add(from->holder->position, *v) != 0) return -1;
    VdbColumn binding = *set->ahead_column;
    std::vector<char> buffer(static_cast<size_t>(binding.length) + 1, 0);
    binding.value = buffer.data();
    binding.direction = VDB_SORT_NONE;
    binding.sortpos = 0;
    const int kept = vdb_error;
    VdbScan* ahead = vdb_scan_open(from->table->db, from->table->name, &binding, 1);
    int rc = 0;
    if (ahead != nullptr) {
        vdb_scan_go_to(ahead, vdb_scan_place(from));
        // The test stays the loop's scan's: it is taken off again before
        // the scan is closed.
        ahead->row_test = from->row_test;
        ahead->row_test_data = from->row_test_data;
        while (rc == 0 && writer->rows < limit && vdb_scan_fetch(ahead, &binding, 1) == 0) {
            VdbValue value;
            vdb_value_from_column(&binding, &value);
            rc = writer->add(ahead->holder->position, value);
        }
        ahead->row_test = nullptr;
        ahead->row_test_data = nullptr;
        vdb_scan_close(ahead);
    }
    if (rc != 0) return -1;
    vdb_error = kept;
    return 0;
}

// Makes a window of the rows to come for a value (the current row's, one
// the filter holds), when it is time to: 1 or 0 for the value, 2 when
// no window was made, -1 with the code.
int probe_window(VdbSetSpill* spill, const VdbValueSet* set, const VdbValue* v) {
    const VdbScan* from = set->ahead_scan;
    if (from->key_count != 0 || from->table == nullptr || from->table->db == nullptr || from->holder == nullptr ||
        set->ahead_column->type != VDB_TYPE_CHAR || set->ahead_column->length <= 0) {
        return 2;
    }
    // A file the block cache holds, or nearly, is read once through it:
    // reading rows ahead would cost more.
    if (!spill->batches && spill->probe_end <= static_cast<long>(spill->cache_blocks * kProbeBlock / 4 * 5)) return 2;
    if (spill->window_rows > 0 && spill->window_used * 4 < spill->window_rows &&
        spill->looked_alone < std::max<size_t>(kLookAloneBeforeBatch, spill->window_rows / 4)) {
        return 2;
    }
    if (!spill->batches) {
        // Most of the block cache's room goes to the windows.
        spill->cache_blocks = std::max<size_t>(vdb_sort_memory() / 8 / kProbeBlock, 1);
        spill->cache.reset(new (std::nothrow) uint8_t[spill->cache_blocks * kProbeBlock]);
        if (spill->cache == nullptr) return vdb_error = VDB_E_NOMEM, -1;
        spill->cache_tags.assign(spill->cache_blocks, -1);
        spill->rows_file = vdb_temp_file_open(&spill->rows_name);
        if (spill->rows_file == nullptr) return -1;
        spill->batches = true;
    }
    spill->window_scan = nullptr;
    spill->window_rows = 0;
    spill->window_used = 0;
    spill->looked_alone = 0;
    spill->window_held.clear();
    spill->row_chunks.clear();
    spill->row_bytes.clear();
    spill->row_chunk = -1;
    spill->rows_end = 0;
    const size_t limit =
        std::min<size_t>(std::max(vdb_sort_memory() * kWindowRowsPerByte, kWindowLeastRows), UINT32_MAX / 2);
    VdbSetSpill* parts = window_parts_open();
    if (parts == nullptr) return -1;
    ProbeWindowWriter writer{spill, parts};
    int rc = window_read_rows(&writer, set, v, limit);
    if (rc == 0) rc = writer.flush();
    if (rc == 0 && os_flush(spill->rows_file) != 0) rc = vdb_io_failed(spill->rows_file);
    if (rc == 0) rc = spill_finish_writing(parts);
    if (rc == 0) {
        spill->window_rows = writer.rows;
        for (int p = 0; p < kSetPartitions && rc == 0; ++p) {
            rc = window_match(spill, parts, p, spill->roots[static_cast<size_t>(p)], spill->base_level);
        }
    }
    spill_free(parts);
    spill->row_bytes = std::vector<uint8_t>();
    if (rc != 0) {
        spill->window_rows = 0;
        return -1;
    }
    spill->window_scan = from;
    spill->window_base = from->delivered;
    ++spill->window_used;
    return window_row_held(spill, 0) ? 1 : 0;
}

// Whether a set holds a value, in memory or probed from file: 1 or 0, -1
// with the code.
int value_set_holds(VdbValueSet* set, const VdbValue* v) {
    if (set->spill != nullptr && set->spill->probing) return probe_holds(set->spill, set, v);
    return set->count > 0 && *value_set_slot(set, v) != 0 ? 1 : 0;
}

}  // namespace

// ---- Texts of a subquery kept as a set ---------------------------------------------

namespace {

// Ends the adding of texts to a set that is then only probed: one that
// moved to file becomes a set probed from file. 0, or -1 with the code.
int value_set_finish_adding(VdbValueSet* set) {
    if (set->spill == nullptr) return 0;
    if (value_set_spill(set) != 0 || spill_finish_writing(set->spill) != 0) return -1;
    // The set's memory goes before the probe's is taken.
    value_set_forget(set);
    if (set->spill->records >= INT32_MAX || probe_build(set->spill, set->level) != 0) {
        if (vdb_error == 0) vdb_error = VDB_E_NOMEM;
        return -1;
    }
    return 0;
}

int keep_in_set(VdbQuerySpec* q, const VdbValue* v) {
    if (vdb_value_is_null(v)) {
        q->kept_null = 1;
        return vdb_error;
    }
    VdbValueSet* set = &q->in_values;
    const int added = value_set_add(set, v);
    if (added < 0) return vdb_error;
    if (added == 1 && value_set_outgrown(set) && value_set_spill(set) != 0) return vdb_error;
    return vdb_error;
}

// Moves the texts kept as a set (in memory and in partitions) and their null
// among the subquery's whole values. Returns vdb_error.
int leave_kept_set(VdbQuerySpec* q) {
    VdbValueSet* set = &q->in_values;
    q->kept_in_set = 0;
    for (int i = 0; i < set->count; ++i) {
        if (append_kept_value(q, &set->values[i]) != 0) return vdb_error;
    }
    if (set->spill != nullptr) {
        if (spill_finish_writing(set->spill) != 0) return vdb_error;
        for (int p = 0; p < kSetPartitions; ++p) {
            const int rc = spill_read_partition(set->spill, p, [&](const VdbValue* v, const uint8_t*, size_t) {
                return append_kept_value(q, v) != 0 ? -1 : 0;
            });
            if (rc != 0) return vdb_error;
        }
    }
    if (q->kept_null) {
        VdbValue null_value;
        vdb_value_set_null(&null_value);
        if (append_kept_value(q, &null_value) != 0) return vdb_error;
    }
    q->kept_null = 0;
    value_set_clear(set);
    return vdb_error;
}

// Ends the reading of texts kept as a set: a set that moved to file becomes
// one probed from file. kept_count becomes the number of values a replay
// gives (the null last). 0, or -1 with the code.
int finish_kept_set(VdbQuerySpec* q) {
    VdbValueSet* set = &q->in_values;
    if (value_set_finish_adding(set) != 0) return -1;
    q->kept_count = (set->spill == nullptr ? set->count : static_cast<int>(set->spill->records)) + q->kept_null;
    return 0;
}

// The value at index i of texts kept as a set (each once, the null last),
// for a replay: read from file in its order, the next one a step on. Returns
// vdb_error.
int kept_set_value(VdbQuerySpec* q, int i, VdbValue* out) {
    vdb_value_set_null(out);
    if (q->kept_null && i == q->kept_count - 1) return vdb_error = 0;
    VdbValueSet* set = &q->in_values;
    VdbSetSpill* spill = set->spill;
    if (spill == nullptr || !spill->probing) {
        if (i >= set->count) return vdb_error = VDB_E_INTERNAL;
        *out = set->values[i];
        return vdb_error = 0;
    }
    if (i <= spill->cursor_index) {
        spill->cursor_index = -1;
        spill->cursor_offset = 0;
    }
    for (;;) {
        // A record's head is at most 14 bytes, its text follows.
        const size_t head_bytes = static_cast<size_t>(std::min<long>(14, spill->probe_end - spill->cursor_offset));
        const uint8_t* head = replay_bytes(spill, spill->cursor_offset, head_bytes);
        if (head == nullptr) return vdb_error;
        size_t in = 4;
        uint32_t size = 0;
        uint32_t length = 0;
        if (head_bytes < 4 || !get_probe_count(head, head_bytes, &in, &size) ||
            !get_probe_count(head, head_bytes, &in, &length)) {
            return vdb_error = VDB_E_DAMAGED;
        }
        const long at = spill->cursor_offset + static_cast<long>(in);
        if (size > static_cast<size_t>(spill->probe_end - at)) return vdb_error = VDB_E_DAMAGED;
        spill->cursor_offset = at + static_cast<long>(size);
        if (++spill->cursor_index < i) continue;
        spill->cursor_text.clear();
        if (size > 0) {
            const uint8_t* text = replay_bytes(spill, at, size);
            if (text == nullptr) return vdb_error;
            spill->cursor_text.assign(reinterpret_cast<const char*>(text), size);
        }
        VdbValue v{};
        v.type = VDB_TYPE_CHAR;
        v.length = static_cast<int32_t>(length);
        v.u.text = spill->cursor_text.data();
        *out = v;
        return vdb_error = 0;
    }
}

}  // namespace

// ---- Values ----------------------------------------------------------------------

int vdb_common_type(int a, int b) {
    if (a != -1 && a == b) return a;
    return promote(a, b);
}

int vdb_arith_type(int a, int b) { return promote(a, b); }

int vdb_type_size(int type) {
    switch (type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER:
    case VDB_TYPE_REAL: return 4;
    case VDB_TYPE_DOUBLE: return 8;
    case VDB_TYPE_DATETIME: return VDB_DATETIME_SIZE;
    default: return 0;
    }
}

int vdb_value_compare(const VdbValue* a, const VdbValue* b) {
    if (a->type != b->type) {
        vdb_error = VDB_E_TYPE_MISMATCH;
        return -2;
    }
    switch (a->type) {
    case VDB_TYPE_SMALLINT:
    case VDB_TYPE_INTEGER: return a->u.i < b->u.i ? -1 : (a->u.i > b->u.i ? 1 : 0);
    case VDB_TYPE_REAL: return a->u.f < b->u.f ? -1 : (a->u.f > b->u.f ? 1 : 0);
    case VDB_TYPE_DOUBLE: return a->u.d < b->u.d ? -1 : (a->u.d > b->u.d ? 1 : 0);
    case VDB_TYPE_DATETIME: return compare_datetime(a->u.tm, b->u.tm);
    case VDB_TYPE_CHAR:
        return sign_of(std::strcmp(a->u.text ? a->u.text : "", b->u.text ? b->u.text : ""));
    default: return 0;
    }
}

int vdb_value_hash_as(const VdbValue* value, int type, uint32_t* hash) {
    if (vdb_value_is_null(value)) return 0;
    if (value->type == type && (type == VDB_TYPE_INTEGER || type == VDB_TYPE_SMALLINT)) {
        // Already of the type: converting would copy it.
        *hash = value_hash(value);
        return 1;
    }
    int kept = vdb_error;
    vdb_error = 0;
    ConvertRoom room;
    VdbValue x;
    convert_into(&x, value, type, &room);
    bool converted = vdb_error == 0 && x.type == type;
    vdb_error = kept;
    if (!converted) return 0;
    *hash = value_hash(&x);
    return 1;
}

void vdb_value_set_null(VdbValue* value) {
    *value = VdbValue{};
    value->type = VDB_TYPE_NULL;
}

void vdb_value_set_novalue(VdbValue* value) {
    *value = VdbValue{};
    value->type = VDB_TYPE_NOVALUE;
}

void vdb_value_release(VdbValue* value) {
    if ((value->type == VDB_TYPE_CHAR || value->type == VDB_TYPE_DATETIME) && value->u.data != nullptr) {
        int kept = vdb_error;
        vdb_mem_free(value->u.data);
        vdb_error = kept;
    }
    vdb_value_set_null(value);
}

int vdb_value_copy(VdbValue* target, const VdbValue* source) {
    vdb_value_release(target);
    *target = *source;
    if (source->type == VDB_TYPE_CHAR) {
        target->u.text = vdb_str_dup(source->u.text);
        if (target->u.text == nullptr) vdb_value_set_null(target);
    } else if (source->type == VDB_TYPE_DATETIME) {
        auto* record = static_cast<VdbDateTime*>(vdb_mem_alloc(sizeof(VdbDateTime)));
        if (record == nullptr) {
            vdb_value_set_null(target);
        } else {
            if (source->u.tm != nullptr) *record = *source->u.tm;
            target->u.tm = record;
        }
    }
    return vdb_error;
}

namespace {

// The pattern item at p, which is not its end: -1 any run (%), -2 any one
// character (_), -3 an escape at the pattern's end (matches nothing), else
// a literal byte; *next is where the item after it starts.
inline int like_item(const char* p, int escape, const char** next) {
    const auto ch = static_cast<unsigned char>(*p);
    *next = p + 1;
    if (ch == '%') return -1;
    if (ch == '_') return -2;
    if (escape != 0 && ch == escape) {
        if (p[1] == '\0') return -3;
        *next = p + 2;
        return static_cast<unsigned char>(p[1]);
    }
    return ch;
}

}  // namespace

bool vdb_like_match_n(const char* text, size_t n, const char* pattern, int escape) {
    // Greedy matching with one resumption point at the last %: the first %
    // that leads to a match is found without trying every split. The
    // pattern is read as it is, item by item, without a copy.
    const char* p = pattern;
    const char* star = nullptr;  // the item after the last % met
    size_t t = 0, mark = 0;
    while (t < n) {
        if (*p != '\0') {
            const char* next = nullptr;
            const int item = like_item(p, escape, &next);
            if (item == -2 || item == static_cast<unsigned char>(text[t])) {
                p = next;
                ++t;
                continue;
            }
            if (item == -1) {
                star = p = next;
                mark = t;
                continue;
            }
        }
        if (star == nullptr) return false;
        p = star;
        t = ++mark;
    }
    while (*p != '\0') {
        const char* next = nullptr;
        if (like_item(p, escape, &next) != -1) return false;
        p = next;
    }
    return true;
}

bool vdb_like_match(const char* text, const char* pattern, int escape) {
    return vdb_like_match_n(text, std::strlen(text), pattern, escape);
}

bool vdb_binding_is_zero(const VdbColumn* c) {
    if (c->value == nullptr || c->indicator == VDB_IND_NULL) return false;
    if (c->type == VDB_TYPE_DOUBLE) {
        double d = 0;
        std::memcpy(&d, c->value, sizeof d);
        return d == 0;
    }
    if (c->type == VDB_TYPE_REAL) {
        float f = 0;
        std::memcpy(&f, c->value, sizeof f);
        return f == 0;
    }
    return false;
}

void vdb_binding_positive_zero(VdbColumn* c) {
    if (!vdb_binding_is_zero(c)) return;
    std::memset(c->value, 0, c->type == VDB_TYPE_DOUBLE ? sizeof(double) : sizeof(float));
}

int vdb_binding_equal(const VdbColumn* a, const VdbColumn* b) {
    if (a->indicator != b->indicator || a->length != b->length) return 0;
    if ((a->value == nullptr) != (b->value == nullptr)) return 0;
    if (a->value == nullptr || a->indicator == VDB_IND_NULL) return 1;
    if (a->type == VDB_TYPE_CHAR) {
        return std::strcmp(static_cast<const char*>(a->value), static_cast<const char*>(b->value)) == 0;
    }
    if (vdb_binding_is_zero(a) && vdb_binding_is_zero(b)) return 1;
    return std::memcmp(a->value, b->value, static_cast<size_t>(a->length) + 1) == 0;
}

int vdb_eval_value(VdbExpr* e, VdbValue* out, int describe, char* name) {
    *out = VdbValue{};
    if (e == nullptr) return internal(VDB_SUB_VALUE_BAD_NODE);
    switch (e->kind) {
    case VDB_NODE_CONSTANT: *out = e->value; return vdb_error;
    case VDB_NODE_BIND:
        if (e->bind != nullptr) *out = e->bind->value;
        return vdb_error;
    case VDB_NODE_COLUMN: {
        VdbColumnUsage* usage = e->column != nullptr ? e->column->usage : nullptr;
        if (usage == nullptr || usage->column == nullptr) return internal(VDB_SUB_VALUE_BAD_NODE);
        if (name != nullptr) vdb_str_copy(name, usage->column->name, VDB_NAME_SIZE);
        if (describe) {
            out->type = usage->column->type;
            out->length = usage->column->length;
        } else if (usage->grouping && usage->saved.value != nullptr) {
            vdb_value_from_column(&usage->saved, out);
        } else if (usage->novalue) {
            vdb_value_set_novalue(out);
        } else {
            vdb_value_from_column(usage->column, out);
        }
        return vdb_error;
    }
    case VDB_NODE_AGGREGATE: {
        VdbAggregate* a = e->aggregate;
        if (a == nullptr) return internal(VDB_SUB_VALUE_BAD_NODE);
        if (describe) {
            if (a->function == VDB_FN_COUNT || a->function == VDB_FN_COUNT_STAR) {
                out->type = VDB_TYPE_INTEGER;
                out->length = 4;
                return vdb_error;
            }
            return vdb_eval_value(a->argument, out, 1, nullptr);
        }
        if (a->accumulated.type == VDB_TYPE_NOVALUE) return vdb_error = VDB_E_AGGREGATE_PLACE;
        *out = a->accumulated;
        return vdb_error;
    }
    case VDB_NODE_SUBQUERY: return eval_scalar_subquery(e->subquery, out, describe);
    case VDB_NODE_OPERATOR: return eval_operator_value(e, out, describe);
    default: return internal(VDB_SUB_VALUE_BAD_NODE);
    }
}

int vdb_eval_condition(VdbExpr* e, int prefilter) {
    if (e == nullptr) return VDB_TRUE;
    if (e->kind == VDB_NODE_IN_LIST) return eval_in_list(e);
    if (e->kind == VDB_NODE_QUANTIFIED) return eval_quantified(e, prefilter);
    if (check_operator(e, OpResult::truth, VDB_SUB_COND_NOT_OPERATOR) != 0) return VDB_UNKNOWN;
    switch (e->op) {
    case VDB_OP_AND: {
        int left = vdb_eval_condition(e->operands[0], prefilter);
        if (left == VDB_FALSE || vdb_error != 0) return left == VDB_FALSE ? left : VDB_UNKNOWN;
        int right = vdb_eval_condition(e->operands[1], prefilter);
        return vdb_error != 0 ? VDB_UNKNOWN : truth_and(left, right);
    }
    case VDB_OP_OR: {
        int left = vdb_eval_condition(e->operands[0], prefilter);
        if (left == VDB_TRUE || vdb_error != 0) return left == VDB_TRUE ? left : VDB_UNKNOWN;
        int right = vdb_eval_condition(e->operands[1], prefilter);
        return vdb_error != 0 ? VDB_UNKNOWN : truth_or(left, right);
    }
    case VDB_OP_NOT: {
        int v = vdb_eval_condition(e->operands[0], prefilter);
        if (vdb_error != 0) return VDB_UNKNOWN;
        return v == VDB_TRUE ? VDB_FALSE : (v == VDB_FALSE ? VDB_TRUE : VDB_UNKNOWN);
    }
    case VDB_OP_EXISTS: return eval_exists(e, prefilter);
    case VDB_OP_IS_NULL: return eval_is_null(e);
    default: return eval_comparison(e, prefilter);
    }
}

// ---- Aggregates ----------------------------------------------------------------------

namespace {

// Starts an aggregate's value afresh (its set of values stays).
void agg_restart(VdbAggregate* a) {
    a->count = 0;
    a->exact_sum = 0;
    vdb_value_release(&a->accumulated);
    if (a->function == VDB_FN_COUNT || a->function == VDB_FN_COUNT_STAR) {
        a->accumulated.type = VDB_TYPE_INTEGER;
        a->accumulated.length = 4;
        a->accumulated.u.i = 0;
    } else {
        vdb_value_set_novalue(&a->accumulated);
    }
}

// Takes one non-null value (a new one, for DISTINCT) into an aggregate other
// than COUNT(*). Returns vdb_error.
inline int agg_take(VdbAggregate* a, const VdbValue& v) {
    ++a->count;
    if (a->function == VDB_FN_COUNT) {
        a->accumulated.u.i = wrap(static_cast<int64_t>(a->accumulated.u.i) + 1);
    } else if (a->function == VDB_FN_AVG || a->function == VDB_FN_SUM) {
        if (is_integer(v.type) && (a->accumulated.type == VDB_TYPE_NOVALUE || is_integer(a->accumulated.type))) {
            // Integer sums are kept in 64 bits (no count of 32-bit values
            // can leave them) and checked against the result's 32 bits when
            // the group ends, so a sum never wraps.
            if (a->accumulated.type == VDB_TYPE_NOVALUE && vdb_value_copy(&a->accumulated, &v) != 0) return vdb_error;
            a->exact_sum += v.u.i;
        } else if (a->accumulated.type == VDB_TYPE_NOVALUE) {
            if (vdb_value_copy(&a->accumulated, &v) != 0) return vdb_error;
        } else if (a->accumulated.type == VDB_TYPE_DOUBLE && v.type == VDB_TYPE_DOUBLE) {
            // A double joins a double sum: the sum arith_binary makes,
            // without converting either to the type they already have.
            a->accumulated.u.d += v.u.d;
            a->accumulated.length = vdb_type_size(VDB_TYPE_DOUBLE);
        } else {
            if (is_integer(a->accumulated.type)) {
                // A value of another type joins an integer sum: go on from
                // the exact sum as a double.
                a->accumulated.type = VDB_TYPE_DOUBLE;
                a->accumulated.length = 8;
                a->accumulated.u.d = static_cast<double>(a->exact_sum);
            }
            VdbValue sum;
            int type = vdb_arith_type(vdb_arith_type(-1, a->accumulated.type), v.type);
            arith_binary(VDB_OP_ADD, type, &a->accumulated, &v, &sum);
            if (vdb_error != 0 || vdb_value_copy(&a->accumulated, &sum) != 0) return vdb_error;
        }
    } else if (a->accumulated.type == v.type && (is_integer(v.type) || is_real(v.type))) {
        // A number against the kept number of its type: compared and kept
        // as vdb_value_compare and vdb_value_copy would, without the calls.
        int c = 0;
        switch (v.type) {
        case VDB_TYPE_REAL: c = v.u.f < a->accumulated.u.f ? -1 : (v.u.f > a->accumulated.u.f ? 1 : 0); break;
        case VDB_TYPE_DOUBLE: c = v.u.d < a->accumulated.u.d ? -1 : (v.u.d > a->accumulated.u.d ? 1 : 0); break;
        default: c = v.u.i < a->accumulated.u.i ? -1 : (v.u.i > a->accumulated.u.i ? 1 : 0); break;
        }
        if (a->function == VDB_FN_MAX ? c > 0 : c < 0) a->accumulated = v;
    } else {
        bool take = a->accumulated.type == VDB_TYPE_NOVALUE;
        if (!take) {
            int c = vdb_value_compare(&v, &a->accumulated);
            if (c == -2) return vdb_error;
            take = a->function == VDB_FN_MAX ? c > 0 : c < 0;
        }
        if (take && vdb_value_copy(&a->accumulated, &v) != 0) return vdb_error;
    }
    return vdb_error;
}

// Readies an empty set for a partition of records, taking bytes on file:
// when slots and values for all of them (whatever number are distinct) and
// their texts fit the sort memory at once, the set gets them now and never
// grows while it is filled: true, and the partition needs no look at the
// set's size (which counts with the doubling a growing set goes through).
// False when they do not fit (or memory runs out): the set grows as usual.
bool value_set_ready_for(VdbValueSet* set, long records, size_t bytes) {
    if (set->borrowed != 0 || set->count != 0 || records <= 0 || records >= (1L << 28)) return false;
    const int before = vdb_error;
    const size_t n = static_cast<size_t>(records);
    const size_t slots = std::bit_ceil(std::max<size_t>(2 * n + 2, kFirstSetCapacity));
    // A text's copy takes no more than its record; a chunk of the arena
    // may be left part empty.
    const size_t need = slots * sizeof(uint32_t) + n * sizeof(VdbValue) + bytes + kArenaChunk;
    if (need > vdb_sort_memory()) return false;
    if (static_cast<size_t>(set->capacity) >= slots && static_cast<size_t>(set->values_capacity) >= n) return true;
    // The arrays too small are given back before larger ones are taken.
    if (set->slots != nullptr) vdb_mem_free(set->slots);
    if (set->values != nullptr) vdb_mem_free(set->values);
    set->slots = nullptr;
    set->values = nullptr;
    set->capacity = set->values_capacity = 0;
    auto* new_slots = static_cast<uint32_t*>(vdb_mem_alloc(sizeof(uint32_t) * slots));
    auto* new_values = static_cast<VdbValue*>(vdb_mem_alloc(sizeof(VdbValue) * n));
    if (new_slots == nullptr || new_values == nullptr) {
        if (new_slots != nullptr) vdb_mem_free(new_slots);
        if (new_values != nullptr) vdb_mem_free(new_values);
        vdb_error = before;
        return false;
    }
    vdb_error = before;
    std::memset(new_slots, 0, sizeof(uint32_t) * slots);
    set->slots = new_slots;
    set->capacity = static_cast<int>(slots);
    set->values = new_values;
    set->values_capacity = static_cast<int>(n);
    return true;
}

// Takes each distinct value of a set that moved to file into its aggregate,
// one partition at a time, each made distinct in the set's own memory (a
// partition that outgrows it is split again, one level down; one whose
// records fit the memory at once is read without looking). The set ends
// empty. Returns vdb_error.
int agg_take_spilled(VdbAggregate* a, VdbValueSet* set) {
    if (value_set_spill(set) != 0 || spill_finish_writing(set->spill) != 0) return vdb_error;
    VdbSetSpill* spill = set->spill;
    const int level = set->level;
    set->spill = nullptr;
    for (int p = 0; p < kSetPartitions && vdb_error == 0; ++p) {
        set->level = level + 1;
        size_t bytes = 0;
        for (const VdbSetSpill::Chunk& chunk : spill->chunks[p]) bytes += chunk.length;
        const bool fits = value_set_ready_for(set, spill->partition_records[p], bytes);
        int rc = spill_read_partition(spill, p, [&](const VdbValue* v, const uint8_t*, size_t) {
            const int added = value_set_add(set, v);
            if (added < 0) return -1;
            if (!fits && added == 1 && value_set_outgrown(set) && value_set_spill(set) != 0) return -1;
            return 0;
        });
        if (rc == 0) {
            if (set->spill != nullptr) {
                agg_take_spilled(a, set);
            } else {
                for (int i = 0; i < set->count && vdb_error == 0; ++i) agg_take(a, set->values[i]);
            }
        }
        spill_free(set->spill);
        set->spill = nullptr;
        value_set_empty(set);
        if (rc != 0) break;
    }
    spill_free(spill);
    set->level = level;
    return vdb_error;
}

}  // namespace

void vdb_agg_forget_all(VdbQueryBlock* block) {
    for (VdbAggregate* a = block->aggregates.first; a; a = a->next) value_set_clear(&a->seen);
}

int vdb_agg_reset_all(VdbQueryBlock* block) {
    for (VdbAggregate* a = block->aggregates.first; a; a = a->next) {
        agg_restart(a);
        value_set_clear(&a->seen);
    }
    return vdb_error;
}

int vdb_agg_accumulate_all(VdbQueryBlock* block) {
    for (VdbAggregate* a = block->aggregates.first; a; a = a->next) {
        if (a->function == VDB_FN_COUNT_STAR) {
            ++a->count;
            continue;
        }
        VdbValue v;
        if (quick_number_value(a->argument, &v) ? vdb_error != 0
                                                : vdb_eval_value(a->argument, &v, 0, nullptr) != 0) {
            return vdb_error;
        }
        if (vdb_value_is_null(&v)) continue;  // every aggregate leaves nulls out
        if (a->distinct) {
            // Each distinct value counts once in its group, whatever the order
            // the rows come in.
            int added = value_set_add(&a->seen, &v);
            if (added < 0) return vdb_error;
            if (added == 0) continue;
            if (a->seen.spill != nullptr || value_set_outgrown(&a->seen)) {
                // Past the sort memory the group's values are taken when it
                // ends, from file: the values taken so far are among them.
                if (a->seen.spill == nullptr) agg_restart(a);
                if (value_set_outgrown(&a->seen) && value_set_spill(&a->seen) != 0) return vdb_error;
                continue;
            }
        }
        if (agg_take(a, v) != 0) return vdb_error;
    }
    return vdb_error;
}

int vdb_agg_finish_all(VdbQueryBlock* block) {
    for (VdbAggregate* a = block->aggregates.first; a; a = a->next) {
        if (a->seen.spill != nullptr && agg_take_spilled(a, &a->seen) != 0) return vdb_error;
        VdbValue& v = a->accumulated;
        if ((a->function == VDB_FN_SUM || a->function == VDB_FN_AVG) && is_integer(v.type)) {
            // An average of 32-bit values always fits; a sum may not, and the
            // result is a 32-bit integer (minus 2^31 is not one either).
            int64_t result = a->function == VDB_FN_AVG && a->count > 0 ? a->exact_sum / a->count : a->exact_sum;
            if (result > INT32_MAX || result <= INT32_MIN) return vdb_error = VDB_E_RANGE;
            v.u.i = static_cast<int32_t>(result);
        } else if (a->function == VDB_FN_AVG && a->count > 0) {
            switch (v.type) {
            case VDB_TYPE_REAL: v.u.f = v.u.f / static_cast<float>(a->count); break;
            case VDB_TYPE_DOUBLE: v.u.d = v.u.d / a->count; break;
            default: break;
            }
        }
        if (a->function == VDB_FN_COUNT_STAR) {
            v.type = VDB_TYPE_INTEGER;
            v.length = 4;
            v.u.i = a->count;
        }
        if (v.type == VDB_TYPE_NOVALUE) vdb_value_set_null(&v);
        value_set_clear(&a->seen);
    }
    return vdb_error;
}

// ---- Grouping ----------------------------------------------------------------------

void vdb_entry_mark(VdbFromEntry* entry, int novalue) {
    for (VdbColumnUsage* u = entry->usage.first; u; u = u->next) u->novalue = novalue;
}

int vdb_group_save(VdbFromEntry* entry) {
    for (VdbColumnUsage* u = entry->usage.first; u; u = u->next) {
        if (!u->grouping) continue;
        if (copy_binding(&u->saved, u->column) != 0) {
            vdb_group_forget(entry);
            return vdb_error;
        }
        // A group of -0.0 and 0.0 shows 0.0, whichever row came first.
        vdb_binding_positive_zero(&u->saved);
    }
    return vdb_error;
}

void vdb_group_forget(VdbFromEntry* entry) {
    for (VdbColumnUsage* u = entry->usage.first; u; u = u->next) release_binding_copy(&u->saved);
}

int vdb_group_same(VdbFromEntry* entry) {
    bool grouped = false, missing = false;
    for (const VdbColumnUsage* u = entry->usage.first; u; u = u->next) {
        if (!u->grouping) continue;
        grouped = true;
        if (u->saved.value == nullptr) missing = true;
    }
    if (!grouped) return 1;
    if (missing) return vdb_group_save(entry) == 0 ? 1 : -1;
    for (const VdbColumnUsage* u = entry->usage.first; u; u = u->next) {
        if (u->grouping && !vdb_binding_equal(u->column, &u->saved)) return 0;
    }
    return 1;
}

int vdb_entry_groups(const VdbFromEntry* entry) {
    for (const VdbColumnUsage* u = entry->usage.first; u; u = u->next) {
        if (u->grouping) return 1;
    }
    return 0;
}

int vdb_has_grouping(const VdbFromEntry* first) {
    for (const VdbFromEntry* f = first; f; f = f->next) {
        if (vdb_entry_groups(f)) return 1;
    }
    return 0;
}

int vdb_group_fetch(VdbFromEntry* entry) {
    if (entry->scan == nullptr) return vdb_error = VDB_E_BAD_HANDLE;
    if (entry->pending != nullptr && vdb_pos_at(entry->pending)) return vdb_error = VDB_END_OF_GROUP;
    entry->unchanged = vdb_pos_at(entry->group_start);
    VdbSavedPosition* saved = nullptr;
    if (entry->pending == nullptr) {
        saved = vdb_pos_save(entry->scan);
        if (saved == nullptr) return vdb_error;
    }
    if (vdb_scan_fetch(entry->scan, entry->columns, entry->ncols) != 0) {
        int code = vdb_error;
        if (code == VDB_E_END_OF_DATA && saved != nullptr) {
            entry->pending = saved;
            entry->at_end = 1;
        } else if (saved != nullptr) {
            vdb_pos_drop(saved);
        }
        return vdb_error = code;
    }
    int same = vdb_group_same(entry);
    if (same < 0) {
        if (saved != nullptr) vdb_pos_drop(saved);
        return vdb_error;
    }
    if (same == 0) {
        if (saved != nullptr) entry->pending = saved;
        return vdb_error = VDB_END_OF_GROUP;
    }
    if (saved != nullptr) vdb_pos_drop(saved);
    return vdb_error = 0;
}

int vdb_next_group(VdbQuerySpec* query) {
    VdbFromEntry* mover = nullptr;
    for (VdbFromEntry* f = query->block->from.last; f; f = f->previous) {
        // An entry without grouping columns is one group, which has no next:
        // its rows are not read to their end to find that out (an entry read
        // through a join index never reads them in its scan's order).
        if (!vdb_entry_groups(f)) continue;
        while (f->pending == nullptr) {
            int rc = vdb_group_fetch(f);
            if (rc != 0 && rc != VDB_E_END_OF_DATA && rc != VDB_END_OF_GROUP) return rc;
            if (rc != 0 && f->pending == nullptr) return vdb_error = VDB_E_INTERNAL;
        }
        vdb_error = 0;
        if (!f->at_end) {
            mover = f;
            break;
        }
    }
    if (mover == nullptr) return vdb_error = VDB_E_END_OF_DATA;

    query->join_position = mover;
    vdb_pos_drop(mover->group_start);
    mover->group_start = mover->pending;
    mover->pending = nullptr;
    vdb_pos_restore(mover->group_start);
    vdb_group_forget(mover);

    for (VdbFromEntry* f = mover->next; f; f = f->next) {
        if (vdb_scan_rewind(f->scan) != 0) return vdb_error;
        if (!vdb_pos_at(f->group_start)) f->unchanged = 0;
        if (f->unchanged) continue;
        vdb_group_forget(f);
        f->at_end = 0;
        vdb_pos_drop_all(f->scan);
        f->pending = nullptr;
        f->group_start = vdb_pos_save(f->scan);
        if (f->group_start == nullptr) return vdb_error;
        vdb_entry_mark(f, 1);
    }
    // The nested loops start the new combination of groups from the top: every
    // outer table goes back to the first row of its current group and is
    // positioned there. A table's groups are runs of its rows, so an outer
    // table whose group has no row is an empty table, and no combination of
    // groups has rows.
    for (VdbFromEntry* f = mover->previous; f; f = f->previous) {
        vdb_pos_restore(f->group_start);
        int rc = vdb_group_fetch(f);
        if (rc == VDB_END_OF_GROUP || rc == VDB_E_END_OF_DATA) return vdb_error = VDB_E_END_OF_DATA;
        if (rc != 0) return rc;
        vdb_entry_mark(f, 0);
    }
    return vdb_error = 0;
}

bool vdb_subquery_run_now(VdbQuerySpec* query) {
    if (query->outer_refs == 0) query->outer_refs = refers_outside(query) ? 1 : 2;
    if (query->outer_refs != 2 || query->kept_open) return false;
    const int kept_error = vdb_error, kept_warning = vdb_warning;
    vdb_error = 0;
    vdb_warning = 0;
    int rc = 0;
    {
        SubqueryRows rows(query);
        rc = rows.open_code();
        VdbValue v;
        while (rc == 0) rc = rows.next(&v);
    }
    const bool clean = rc == VDB_E_END_OF_DATA && vdb_warning == 0;
    if (!clean) vdb_subquery_forget(query);
    vdb_error = kept_error;
    vdb_warning = kept_warning;
    return clean;
}

void vdb_subquery_forget(VdbQuerySpec* query) {
    delete query->memo;
    query->memo = nullptr;
    arena_free(&query->kept_arena);
    if (query->kept != nullptr) {
        int kept = vdb_error;
        vdb_mem_free(query->kept);
        vdb_error = kept;
    }
    query->kept = nullptr;
    int kept = vdb_error;
    vdb_mem_free(query->kept_ints);
    vdb_mem_free(query->in_buckets);
    vdb_error = kept;
    free_kept_bits(query);
    query->kept_as_set = 0;
    query->kept_in_set = 0;
    query->kept_null = 0;
    query->kept_ints = nullptr;
    query->in_buckets = nullptr;
    query->in_bucket_bits = 0;
    query->kept_open = 0;
    query->kept_count = 0;
    query->kept_capacity = 0;
    query->kept_end = 0;
    value_set_clear(&query->in_values);
    query->in_state = 0;
    value_set_clear(&query->in_numbers);
    query->in_numbers_state = 0;
    query->in_numbers_texts = 0;
    query->in_numbers_nan = 0;
}
