// Statement trees: the constructors the parser calls, the checks of CREATE
// TABLE, the statement-node initialiser and a printer of trees.
//
// Every record comes from the current pool (the statement being compiled) and
// starts empty. A constructor that fails sets vdb_error and returns null (or
// the code); the parser then stops, and the caller empties the pool, so no
// half-built tree survives.
#include "vdb/stmt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "vdb/table.h"

namespace {

// Callers return at once when this is null. A missing statement is reported as an internal error,
// but a code already pending is kept, so the first failure is the one the user sees.
VdbStatement* current() {
    if (!vdb_current_statement && vdb_error == 0) vdb_error = VDB_E_INTERNAL;
    return vdb_current_statement;
}

// Compares two names as the engine stores them: cut to 32 characters, without
// regard to case.
bool same_name(const char* a, const char* b) {
    // Both names are cut before they are compared, because one may come uncut from the parser and
    // the other from a record that holds the cut form. Two 40-character names that differ from the
    // 35th character on therefore count as the same name.
    char x[VDB_NAME_SIZE], y[VDB_NAME_SIZE];
    vdb_str_copy(x, a, VDB_NAME_SIZE);
    vdb_str_copy(y, b, VDB_NAME_SIZE);
    return vdb_name_compare(x, y) == 0;
}

// Makes an expression node of height 1, which is right for a leaf; constructors with operands
// raise it through with_height. With an error pending nothing is made, so a null operand left by a
// failed constructor does not end up inside a new node.
VdbExpr* new_node(int kind) {
    if (vdb_error != 0) return nullptr;
    VdbExpr* e = vdb_new<VdbExpr>();
    if (e) {
        e->kind = kind;
        e->height = 1;
    }
    return e;
}

// A missing operand counts as 0, so it does not raise the height of the node above it.
int height_of(const VdbExpr* e) { return e ? e->height : 0; }

// Gives a new node its height: `below` levels under it. Past the bound the
// constructor fails with code 58 (nested too deeply), and the node goes with
// the pool.
VdbExpr* with_height(VdbExpr* e, int below) {
    if (!e) return nullptr;
    // Two leaves (height 1) under an operator give below = 1 and a height of 2. A node of exactly
    // VDB_TREE_MAX_HEIGHT is still accepted. The bound matters because code such as Printer::expr
    // recurses once for each level.
    e->height = below + 1;
    if (e->height <= VDB_TREE_MAX_HEIGHT) return e;
    if (vdb_error == 0) vdb_error = VDB_E_TOO_DEEP;
    return nullptr;
}

// Finds a column of the block by name and qualifier together. A column written both as a and as
// t.a therefore has two specs, since at this stage nothing tells that they mean the same column.
VdbColumnSpec* find_spec(const VdbQueryBlock* b, const char* name, const char* qualifier) {
    for (VdbColumnSpec* s = b->columns.first; s; s = s->next) {
        if (same_name(s->name, name) && same_name(s->qualifier, qualifier)) return s;
    }
    return nullptr;
}

// Links a column spec into the block unless an equal one is there. The test matters because
// vdb_column_spec may hand out a spec that is already linked, and appending it a second time would
// break the chain. The list ends up in the order of first use.
void add_spec(VdbQueryBlock* b, VdbColumnSpec* qblock) {
    if (!find_spec(b, qblock->name, qblock->qualifier)) vdb_list_append(&b->columns, qblock);
}

// The statement-wide table entry of a name, made when there is none.
VdbTableEntry* table_entry(VdbStatement* st, const char* name) {
    // The entry keeps the spelling of the first mention; a later mention in another case finds the
    // same entry. Two FROM entries of one table under different correlation names also share it.
    for (VdbTableEntry* t = st->tables.first; t; t = t->next) {
        if (same_name(t->name, name)) return t;
    }
    auto* t = vdb_new<VdbTableEntry>();
    if (!t) return nullptr;
    vdb_str_copy(t->name, name, VDB_NAME_SIZE);
    vdb_list_append(&st->tables, t);
    return t;
}

// Whether a FROM list already holds the correlation name. Tables are told apart by this name, so
// one table may stand in the list twice if its correlation names differ.
bool has_corrname(const VdbList<VdbFromEntry>& list, const char* corrname) {
    for (const VdbFromEntry* f = list.first; f; f = f->next) {
        if (same_name(f->corrname, corrname)) return true;
    }
    return false;
}

// Makes the root node of a statement and hangs it in st->tree at once, before the caller has
// filled it. A constructor should therefore do the steps that can fail before it calls this.
VdbStatementNode* new_statement(VdbStatement* st, int kind) {
    auto* node = vdb_new<VdbStatementNode>();
    if (!node) return nullptr;
    // The kind has to be set before the initialiser runs, since that picks the union member to
    // initialise by it.
    node->kind = kind;
    vdb_init_statement_nodes(node, 1);
    st->tree = node;
    return node;
}

// The target of DELETE and UPDATE: refused when a subquery reads it too, else
// a FROM entry of the top block.
int add_target(VdbStatement* st, const char* table) {
    // The WHERE and SET expressions are built before the statement's own constructor is called, so
    // the table list holds the tables of their subqueries by now. The target itself must not be
    // entered yet: vdb_new_table_ref below adds it, and testing after that would refuse every
    // DELETE and UPDATE.
    for (VdbTableEntry* t = st->tables.first; t; t = t->next) {
        if (same_name(t->name, table)) return vdb_error = VDB_E_TARGET_IN_SUBQUERY;
    }
    VdbFromEntry* entry = vdb_new_table_ref(table, table);
    // The entry goes to the first block, the statement's own, and not to a block of a subquery.
    if (entry && st->first_block) vdb_from_append(&st->first_block->from, entry);
    // This also reports a failure of vdb_new_table_ref or vdb_from_append, as both leave their
    // code in vdb_error.
    return vdb_error;
}

// Gives back what a failing constructor had allocated, keeping its code.
template <class T>
T* discard(T* p) {
    // The code is put back after the free, so that the caller reports why it failed whatever the
    // free does to vdb_error. The pointer may be null: vdb_new_update passes both its arrays when
    // one of them could not be had.
    int code = vdb_error;
    vdb_mem_free(p);
    vdb_error = code;
    return nullptr;
}

// ---- CREATE TABLE checks -----------------------------------------------------

const VdbColumnDef* find_def(const VdbTableElements* e, const char* name, int* index) {
    // Gives the definition and, when index is not null, its place counted from 0. On a miss *index
    // is left as it was, so callers test the result first.
    int i = 0;
    for (const VdbColumnDef* d = e->columns.first; d; d = d->next, ++i) {
        if (same_name(d->name, name)) {
            if (index) *index = i;
            return d;
        }
    }
    return nullptr;
}

// Whether a name list holds a name twice (as same_name compares them); each
// name looked up once.
bool has_duplicate(const VdbNameList* list) {
    if (!list) return false;
    std::unordered_set<std::string> seen;
    for (const VdbNameItem* a = list->first; a; a = a->next) {
        // The name is cut first and then folded, which gives names that same_name calls equal the
        // same text in the set.
        char folded[VDB_NAME_SIZE];
        vdb_str_copy(folded, a->name, VDB_NAME_SIZE);
        vdb_str_fold(folded);
        if (!seen.emplace(folded).second) return true;
    }
    return false;
}

// The bit set of a key's columns: bit i for column i from the top bit of the
// first byte. Fails with 8 (no such column), 32 (twice) or 42 (nullable).
int key_bits(const VdbTableElements* e, const VdbNameList* names, std::vector<uint8_t>* bits) {
    // One bit for each column, rounded up to whole bytes: 10 columns take (10 + 7) / 8 = 2 bytes.
    // All keys of a table get vectors of the same length, which lets check_create_table compare
    // them as they are.
    bits->assign(static_cast<size_t>((e->columns.count + 7) / 8), 0);
    for (const VdbNameItem* n = names ? names->first : nullptr; n; n = n->next) {
        int i = 0;
        const VdbColumnDef* d = find_def(e, n->name, &i);
        if (!d) return vdb_fail(VDB_E_NO_COLUMN);
        // Column 9 lies in byte 9 / 8 = 1 under the mask 0x80 >> 1 = 0x40. The order of the names
        // is lost, so the keys (a, b) and (b, a) give the same bits.
        uint8_t mask = static_cast<uint8_t>(0x80u >> (i % 8));
        uint8_t& byte = (*bits)[static_cast<size_t>(i / 8)];
        // A bit that is already set means the key names the column twice. This is tested before
        // the null rule, so a nullable column named twice gives the duplicate code only if its
        // first mention got past that rule, which it does not.
        if (byte & mask) return vdb_fail(VDB_E_DUP_COLUMN);
        if (!d->notnull) return vdb_fail(VDB_E_KEY_NULLABLE);
        byte |= mask;
    }
    return 0;
}

// Checks a foreign key as far as this table's own definitions allow: no name twice on either side,
// and own columns that exist. The referenced columns are checked further when the table refers to
// itself, as their definitions are then at hand.
int check_foreign_key(const char* table, const VdbTableElements* e, const VdbForeignKey* fk) {
    if (has_duplicate(fk->own) || has_duplicate(fk->referenced)) return vdb_fail(VDB_E_DUP_COLUMN);
    for (const VdbNameItem* n = fk->own ? fk->own->first : nullptr; n; n = n->next) {
        if (!find_def(e, n->name, nullptr)) return vdb_fail(VDB_E_NO_COLUMN);
    }
    if (vdb_str_compare(fk->rtname, table) != 0 || !fk->own) return 0;
    const VdbNameItem* ref = fk->referenced ? fk->referenced->first : nullptr;
    // Walks the two lists in step. When the referenced list is missing or runs out, ref is null, r
    // becomes null and the key fails with VDB_E_NO_COLUMN. The own column o needs no test, since
    // the loop above has found each of them.
    for (const VdbNameItem* own = fk->own->first; own; own = own->next) {
        const VdbColumnDef* o = find_def(e, own->name, nullptr);
        const VdbColumnDef* r = ref ? find_def(e, ref->name, nullptr) : nullptr;
        if (!r) return vdb_fail(VDB_E_NO_COLUMN);
        // Both type and length have to agree: CHAR columns of length 10 and 12 do not match.
        if (o->type != r->type || o->length != r->length) return vdb_fail(VDB_E_TYPE_MISMATCH);
        // The same definition on both sides means the column would refer to itself.
        if (o == r) return vdb_fail(VDB_E_DUP_COLUMN);
        ref = ref->next;
    }
    return 0;
}

// Applies the rules in passes: what the statement may contain, then the kinds and counts of its
// constraints, then the columns of each key, then foreign keys, and last keys that repeat one
// another. The first rule broken decides the code, so moving a pass changes which error is
// reported.
int check_create_table(VdbStatement* st, const char* table, const VdbTableElements* e) {
    const VdbQueryBlock* top = st->first_block;
    // More than one block means that a subquery was opened somewhere inside the statement.
    if (st->block_count > 1) return vdb_fail(VDB_E_SYNTAX);
    if (top && top->aggregates.count > 0) return vdb_fail(VDB_E_AGGREGATE_PLACE);
    if (st->binds.count > 0) return vdb_fail(VDB_E_SYNTAX);

    int primaries = 0;
    for (const VdbConstraint* c = e->constraints.first; c; c = c->next) {
        if (c->kind == VDB_CONSTRAINT_CHECK) return vdb_fail(VDB_E_NOT_SUPPORTED);
        if (c->kind == VDB_CONSTRAINT_FOREIGN) {
            const auto* fk = static_cast<const VdbForeignKey*>(c->payload);
            // The counts are compared when both lists are given; a foreign key without a
            // referenced list passes here.
            if (fk->own && fk->referenced && fk->own->count != fk->referenced->count) {
                return vdb_fail(VDB_E_COLUMN_COUNT);
            }
        }
        // Constraints written at a column have been moved to this list by vdb_add_column_def, so a
        // primary key at a column and one at the end of the table are counted together.
        if (c->kind == VDB_CONSTRAINT_PRIMARY && ++primaries > 1) return vdb_fail(VDB_E_TWO_PRIMARY);
    }

    std::vector<uint8_t> primary_bits;
    std::vector<std::vector<uint8_t>> unique_bits;
    for (const VdbConstraint* c = e->constraints.first; c; c = c->next) {
        if (c->kind != VDB_CONSTRAINT_PRIMARY && c->kind != VDB_CONSTRAINT_UNIQUE) continue;
        std::vector<uint8_t> bits;
        if (key_bits(e, static_cast<const VdbNameList*>(c->payload), &bits) != 0) return vdb_error;
        // The pass above let at most one primary key through, so this assignment does not
        // overwrite another key's bits.
        if (c->kind == VDB_CONSTRAINT_PRIMARY) primary_bits = std::move(bits);
        else unique_bits.push_back(std::move(bits));
    }

    for (const VdbConstraint* c = e->constraints.first; c; c = c->next) {
        if (c->kind != VDB_CONSTRAINT_FOREIGN) continue;
        if (check_foreign_key(table, e, static_cast<const VdbForeignKey*>(c->payload)) != 0) {
            return vdb_error;
        }
    }

    // Each key's set of columns looked up once among those before it.
    // (Kept as texts of the bit bytes: GCC 12 at -O3 misreads the ordering
    // of byte vectors as an over-long memcmp.)
    std::set<std::string> keys;
    // The bytes are copied with their length, so zero bytes inside the bit set do not cut the text
    // short.
    auto key_of = [](const std::vector<uint8_t>& bits) { return std::string(bits.begin(), bits.end()); };
    if (primaries > 0) keys.insert(key_of(primary_bits));
    for (const std::vector<uint8_t>& bits : unique_bits) {
        // The primary key is in the set already, so UNIQUE on the same columns fails as well. With
        // columns a and b, UNIQUE (a, b) and UNIQUE (b, a) both give the byte 0xC0 and clash,
        // while UNIQUE (a) gives 0x80 and stands beside them.
        if (!keys.insert(key_of(bits)).second) return vdb_fail(VDB_E_DUP_UNIQUE);
    }
    return 0;
}

// ---- Printer -----------------------------------------------------------------

class Printer {
public:
    // The text built so far; the methods append to it and return nothing. Optional parts such as
    // clause() write their own leading blank and print nothing when absent, while expr(), query()
    // and qblock() write none and leave the blank to the caller.
    std::string out;

    // Prints one statement as nested parentheses with the operator first. DELETE FROM t WHERE a =
    // 1 gives (delete t (where (= a 1))).
    void statement(const VdbStatementNode* n) {
        switch (n->kind) {
        case VDB_STMT_CREATE_DATABASE:
            out += "(create-database ";
            out += n->u.create_database.name;
            out += ")";
            break;
        case VDB_STMT_DROP_DATABASE:
            out += "(drop-database ";
            out += n->u.drop_database.name;
            out += ")";
            break;
        case VDB_STMT_DROP_TABLE:
            out += "(drop-table ";
            out += n->u.drop_table.name;
            out += ")";
            break;
        case VDB_STMT_CREATE_TABLE: create_table(n->u.create_table); break;
        case VDB_STMT_DELETE:
            out += "(delete ";
            out += n->u.del.table;
            clause("where", n->u.del.where);
            out += ")";
            break;
        case VDB_STMT_INSERT: insert(n->u.insert); break;
        case VDB_STMT_UPDATE: update(n->u.update); break;
        case VDB_STMT_SELECT: select(n->u.select); break;
        default: out += "(unknown)"; break;
        }
    }

private:
    // A table with a key column a and a CHAR column b of length 10 prints as (create-table t (a
    // int not-null) (b char 10) (primary a)). The key stands after the columns even if it was
    // written at the column.
    void create_table(const VdbCreateTable& c) {
        out += "(create-table ";
        out += c.name;
        for (int i = 0; i < c.ncols; ++i) {
            const VdbColumn& col = c.columns[i];
            out += " (";
            out += col.name;
            out += " ";
            out += type_name(col.type);
            if (col.type == VDB_TYPE_CHAR) {
                out += ' ';
                out += std::to_string(col.length);
            }
            if (col.notnull) out += " not-null";
            out += ")";
        }
        for (const VdbConstraint* k = c.constraints.first; k; k = k->next) {
            out += " ";
            constraint(k);
        }
        out += ")";
    }

    // The payload's type hangs on the kind: a name list for PRIMARY and UNIQUE, a VdbForeignKey
    // for FOREIGN. Each cast below must stay under its own kind.
    void constraint(const VdbConstraint* k) {
        switch (k->kind) {
        case VDB_CONSTRAINT_PRIMARY:
            out += "(primary";
            names(static_cast<const VdbNameList*>(k->payload));
            out += ")";
            break;
        case VDB_CONSTRAINT_UNIQUE:
            out += "(unique";
            names(static_cast<const VdbNameList*>(k->payload));
            out += ")";
            break;
        case VDB_CONSTRAINT_FOREIGN: {
            const auto* fk = static_cast<const VdbForeignKey*>(k->payload);
            out += "(foreign (";
            // The empty lead puts the first name straight after the parenthesis, as in (foreign (a
            // b) t2 (x y)). A missing referenced list prints as ().
            names(fk->own, "");
            out += ") ";
            out += fk->rtname;
            out += " (";
            names(fk->referenced, "");
            out += "))";
            break;
        }
        case VDB_CONSTRAINT_CHECK: out += "(check)"; break;
        case VDB_CONSTRAINT_NOT_NULL: out += "(not-null)"; break;
        default: out += "(constraint " + std::to_string(k->kind) + ")"; break;
        }
    }

    // The names of a list, each after a blank, the first after lead.
    void names(const VdbNameList* list, const char* lead = " ") {
        for (const VdbNameItem* n = list ? list->first : nullptr; n; n = n->next) {
            out += n == list->first ? lead : " ";
            out += n->name;
        }
    }

    // Prints the parts that are present: (insert t (columns a b) (values 1 2)), or the query block
    // in place of the values.
    void insert(const VdbInsert& ins) {
        out += "(insert ";
        out += ins.table;
        if (ins.columns) {
            out += " (columns";
            for (int i = 0; i < ins.ncols; ++i) {
                out += " ";
                out += ins.columns[i].name;
            }
            out += ")";
        }
        if (ins.values) {
            out += " (values";
            list(ins.values);
            out += ")";
        }
        if (ins.query) {
            out += " ";
            qblock(ins.query);
        }
        out += ")";
    }

    // One set group for each assignment, taken from two parallel arrays: exprs[i] is the new value
    // of columns[i]. The result reads (update t (set a 1) (where (= b 2))).
    void update(const VdbUpdate& up) {
        out += "(update ";
        out += up.table;
        for (int i = 0; i < up.ncols; ++i) {
            out += " (set ";
            out += up.columns[i].name;
            out += " ";
            expr(up.exprs[i]);
            out += ")";
        }
        clause("where", up.where);
        out += ")";
    }

    void select(const VdbSelect& sel) {
        out += "(select ";
        query(sel.query);
        if (sel.sort) {
            out += " (order";
            for (const VdbSortSpec* s = sel.sort->first; s; s = s->next) {
                out += " (";
                // A sort item without a column is given by the number of a select item, so ORDER
                // BY 2 DESC prints as (2 desc).
                if (s->column) column_name(s->column);
                else out += std::to_string(s->position);
                out += s->ascending ? " asc)" : " desc)";
            }
            out += ")";
        }
        out += ")";
    }

    // Follows the union tree down to its terms, which are single query blocks. A union whose left
    // side is a UNION ALL prints as (union (union-all A B) C), so the grouping stays visible.
    void query(const VdbQueryExpr* q) {
        if (!q) {
            out += "(null)";
            return;
        }
        if (q->kind == VDB_QUERY_TERM) {
            qblock(q->qblock);
            return;
        }
        out += q->dedup ? "(union " : "(union-all ";
        query(q->left);
        out += " ";
        query(q->right);
        out += ")";
    }

    void qblock(const VdbQuerySpec* s) {
        out += "(qblock";
        if (s->distinct) out += " distinct";
        // A null item list stands for SELECT *.
        if (s->select) {
            out += " (items";
            list(s->select);
            out += ")";
        } else {
            out += " *";
        }
        const VdbQueryBlock* b = s->block;
        out += " (from";
        for (const VdbFromEntry* f = b ? b->from.first : nullptr; f; f = f->next) {
            out += " ";
            // The comparison is exact, though names are matched elsewhere without regard to case.
            // If the table was first mentioned as t and this entry wrote T with no correlation
            // name, the pair (t T) is printed.
            if (std::strcmp(f->corrname, f->table->name) == 0) {
                out += f->corrname;
            } else {
                out += "(";
                out += f->table->name;
                out += " ";
                out += f->corrname;
                out += ")";
            }
        }
        out += ")";
        clause("where", s->where);
        // There is no separate GROUP BY list: the grouping columns are those flagged in the
        // block's column list, and they come out in order of first use. If b and then a were used
        // before GROUP BY a, b, the text is (group b a). The flag opens the parenthesis at the
        // first such column and tells whether to close it.
        bool grouped = false;
        for (const VdbColumnSpec* c = b ? b->columns.first : nullptr; c; c = c->next) {
            if (!c->grouping) continue;
            out += grouped ? " " : " (group ";
            grouped = true;
            column_name(c);
        }
        if (grouped) out += ")";
        clause("having", s->having);
        out += ")";
    }

    void clause(const char* name, const VdbExpr* e) {
        if (!e) return;
        out += " (";
        out += name;
        out += " ";
        expr(e);
        out += ")";
    }

    // The items of a list, each after a blank, the first after lead.
    void list(const VdbExprList* l, const char* lead = " ") {
        // Expressions are chained through their own next field, so a node can stand in one list at
        // a time.
        for (const VdbExpr* e = l ? l->first : nullptr; e; e = e->next) {
            out += e == l->first ? lead : " ";
            expr(e);
        }
    }

    void column_name(const VdbColumnSpec* c) {
        if (c->qualifier[0]) {
            out += c->qualifier;
            out += ".";
        }
        out += c->name;
    }

    // Prints an expression with its operator first and recurses into its operands; the height
    // bound set by with_height limits the depth. BETWEEN shows all three operands: (between a 1
    // 5).
    void expr(const VdbExpr* e) {
        if (!e) {
            out += "(null)";
            return;
        }
        switch (e->kind) {
        case VDB_NODE_CONSTANT: constant(e->value); break;
        case VDB_NODE_BIND:
            out += ":";
            out += e->bind->name;
            break;
        case VDB_NODE_COLUMN: column_name(e->column); break;
        case VDB_NODE_AGGREGATE: aggregate(e->aggregate); break;
        case VDB_NODE_SUBQUERY:
            out += "(subquery ";
            qblock(e->subquery);
            out += ")";
            break;
        case VDB_NODE_QUANTIFIED:
            out += "(";
            out += op_name(e->op);
            // The quantifier follows the operator, so a > ALL with a subquery starts with (> all a
            // and goes on with the query block.
            out += e->all ? " all " : " any ";
            expr(e->left);
            out += " ";
            qblock(e->subquery);
            out += ")";
            break;
        case VDB_NODE_IN_LIST:
            out += "(in ";
            expr(e->left);
            out += " (";
            list(e->list, "");
            out += "))";
            break;
        case VDB_NODE_OPERATOR:
            out += "(";
            out += op_name(e->op);
            // The second bound keeps the loop inside the operand array, whatever nops says.
            for (int i = 0; i < e->nops && i < 3; ++i) {
                out += " ";
                expr(e->operands[i]);
            }
            out += ")";
            break;
        default: out += "(kind " + std::to_string(e->kind) + ")"; break;
        }
    }

    void constant(const VdbValue& v) {
        char buf[64];
        switch (v.type) {
        case VDB_TYPE_INTEGER: out += std::to_string(v.u.i); break;
        case VDB_TYPE_DOUBLE:
            // %g keeps six significant digits, so the text is for reading and does not give back
            // each double exactly: 1234567.0 prints as 1.23457e+06.
            std::snprintf(buf, sizeof buf, "%g", v.u.d);
            out += buf;
            // A double that prints like an integer gets .0 to tell it from an integer constant:
            // 2.0 gives "2" and then "2.0". The set .einf also catches exponents, inf and nan,
            // which must not get the suffix.
            if (!std::strpbrk(buf, ".einf")) out += ".0";
            break;
        case VDB_TYPE_CHAR:
            out += "'";
            // Quotes are doubled as in SQL, so the text it's prints as 'it''s'. A null text prints
            // as ''.
            for (const char* p = v.u.text; p && *p; ++p) out += *p == '\'' ? "''" : std::string(1, *p);
            out += "'";
            break;
        case VDB_TYPE_NULL: out += "NULL"; break;
        default: out += "(value " + std::to_string(v.type) + ")"; break;
        }
    }

    void aggregate(const VdbAggregate* a) {
        // COUNT(*) is handled first because it has no argument to print; the common path would
        // show (null) in its place.
        if (a->function == VDB_FN_COUNT_STAR) {
            out += "(count*)";
            return;
        }
        out += "(";
        switch (a->function) {
        case VDB_FN_AVG: out += "avg"; break;
        case VDB_FN_SUM: out += "sum"; break;
        case VDB_FN_COUNT: out += "count"; break;
        case VDB_FN_MAX: out += "max"; break;
        case VDB_FN_MIN: out += "min"; break;
        default: out += std::to_string(a->function); break;
        }
        if (a->distinct) out += " distinct";
        out += " ";
        expr(a->argument);
        out += ")";
    }

    static const char* type_name(int type) {
        switch (type) {
        case VDB_TYPE_SMALLINT: return "smallint";
        case VDB_TYPE_INTEGER: return "int";
        case VDB_TYPE_REAL: return "float";
        case VDB_TYPE_DOUBLE: return "double";
        case VDB_TYPE_DATETIME: return "datetime";
        case VDB_TYPE_CHAR: return "char";
        default: return "?";
        }
    }

    // Unary plus and minus have names of their own, pos and neg, so that they are not mistaken for
    // the binary + and -.
    static const char* op_name(int op) {
        switch (op) {
        case VDB_OP_OR: return "or";
        case VDB_OP_AND: return "and";
        case VDB_OP_NOT: return "not";
        case VDB_OP_EQ: return "=";
        case VDB_OP_NE: return "<>";
        case VDB_OP_GT: return ">";
        case VDB_OP_LT: return "<";
        case VDB_OP_LE: return "<=";
        case VDB_OP_GE: return ">=";
        case VDB_OP_BETWEEN: return "between";
        case VDB_OP_LIKE: return "like";
        case VDB_OP_IS_NULL: return "is-null";
        case VDB_OP_ADD: return "+";
        case VDB_OP_SUB: return "-";
        case VDB_OP_MUL: return "*";
        case VDB_OP_DIV: return "/";
        case VDB_OP_PLUS: return "pos";
        case VDB_OP_NEG: return "neg";
        case VDB_OP_EXISTS: return "exists";
        default: return "?";
        }
    }
};

}  // namespace

// ---- Initialisers ------------------------------------------------------------

VdbStatementNode* vdb_init_statement_nodes(VdbStatementNode* nodes, int count) {
    // The caller must have set kind in each node, since it selects the union member to initialise.
    // A node of an unknown kind is left as it is.
    if (!nodes) return nullptr;
    for (int i = 0; i < count; ++i) {
        auto& u = nodes[i].u;
        switch (nodes[i].kind) {
        case VDB_STMT_CREATE_DATABASE: vdb_init(&u.create_database, 1); break;
        case VDB_STMT_CREATE_TABLE: vdb_init(&u.create_table, 1); break;
        case VDB_STMT_DELETE: vdb_init(&u.del, 1); break;
        case VDB_STMT_DROP_DATABASE: vdb_init(&u.drop_database, 1); break;
        case VDB_STMT_DROP_TABLE: vdb_init(&u.drop_table, 1); break;
        case VDB_STMT_INSERT: vdb_init(&u.insert, 1); break;
        case VDB_STMT_SELECT: vdb_init(&u.select, 1); break;
        case VDB_STMT_UPDATE: vdb_init(&u.update, 1); break;
        default: break;
        }
    }
    return nodes;
}

// ---- Blocks ------------------------------------------------------------------

VdbQueryBlock* vdb_block_open() {
    // Blocks are linked in two ways. The next chain from first_block holds them all in the order
    // they were opened, and the enclosing links form a stack whose top is current_block. For a
    // query with one subquery the chain is outer, inner, and inner->enclosing is outer.
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return nullptr;
    auto* b = vdb_new<VdbQueryBlock>();
    if (!b) return nullptr;
    // Taken before current_block moves to the new block; the outermost block gets null.
    b->enclosing = st->current_block;
    if (st->last_block) st->last_block->next = b;
    else st->first_block = b;
    st->last_block = b;
    ++st->block_count;
    st->current_block = b;
    return b;
}

// Goes back to the enclosing block; the closed one stays in the statement's chain. Each close must
// match an open that succeeded, or the wrong block is left. It reads vdb_current_statement itself,
// so that closing without a statement sets no error.
void vdb_block_close() {
    VdbStatement* st = vdb_current_statement;
    if (st && st->current_block) st->current_block = st->current_block->enclosing;
}

// ---- Expressions -------------------------------------------------------------

VdbExpr* vdb_new_constant_text(const char* text) {
    VdbExpr* e = new_node(VDB_NODE_CONSTANT);
    if (!e) return nullptr;
    // The node keeps its own copy of the text, so the caller's buffer may be reused after the
    // call.
    char* copy = vdb_str_dup(text);
    if (!copy) return discard(e);
    e->value.type = VDB_TYPE_CHAR;
    // The length counts the terminating zero: 'abc' has length 4 and the empty text 1.
    e->value.length = static_cast<int>(std::strlen(copy)) + 1;
    e->value.u.text = copy;
    return e;
}

// Integer constants are stored as 4-byte integers whatever their size; none is made a SMALLINT
// here.
VdbExpr* vdb_new_constant_integer(int32_t value) {
    VdbExpr* e = new_node(VDB_NODE_CONSTANT);
    if (!e) return nullptr;
    e->value.type = VDB_TYPE_INTEGER;
    e->value.length = 4;
    e->value.u.i = value;
    return e;
}

VdbExpr* vdb_new_constant_real(double value) {
    VdbExpr* e = new_node(VDB_NODE_CONSTANT);
    if (!e) return nullptr;
    e->value.type = VDB_TYPE_DOUBLE;
    e->value.length = 8;
    e->value.u.d = value;
    return e;
}

// The type alone marks the null, so code must look at it before it reads the value.
VdbExpr* vdb_new_constant_null() {
    VdbExpr* e = new_node(VDB_NODE_CONSTANT);
    if (!e) return nullptr;
    e->value.type = VDB_TYPE_NULL;
    return e;
}

// Builds an operator of one to three operands, which must be given from the left: the count is
// taken from the last one that is not null. An operand that is null because its constructor failed
// does not lead to a wrong count, as new_node refuses to build while the error is pending.
VdbExpr* vdb_new_operator(int op, VdbExpr* a, VdbExpr* b, VdbExpr* c) {
    VdbExpr* e = new_node(VDB_NODE_OPERATOR);
    if (!e) return nullptr;
    e->op = op;
    e->nops = c ? 3 : (b ? 2 : 1);
    e->operands[0] = a;
    e->operands[1] = b;
    e->operands[2] = c;
    // One level above the tallest operand. For a AND (b = 1) the operands have heights 1 and 2, so
    // the node gets 3.
    return with_height(e, std::max({height_of(a), height_of(b), height_of(c)}));
}

// Each mention makes a parameter of its own, even when the name was used before: :x written twice
// gives two entries in st->binds, in the order they were built.
VdbExpr* vdb_new_bind(const char* name) {
    VdbStatement* st = current();
    if (!st) return nullptr;
    VdbExpr* e = new_node(VDB_NODE_BIND);
    if (!e) return nullptr;
    auto* p = vdb_new<VdbBindParam>();
    if (!p) return discard(e);
    vdb_str_copy(p->name, name, VDB_NAME_SIZE);
    vdb_list_append(&st->binds, p);
    e->bind = p;
    return e;
}

// Returns the current block's spec for the name, or a new one that is not linked yet;
// vdb_new_column_ref and vdb_group_column link it. Handing out the linked spec lets later
// references share one record, so a grouping flag set through one of them is seen by the others.
VdbColumnSpec* vdb_column_spec(const char* name, const char* qualifier) {
    VdbStatement* st = current();
    if (!st || !st->current_block || vdb_error != 0) return nullptr;
    if (VdbColumnSpec* s = find_spec(st->current_block, name, qualifier)) return s;
    auto* s = vdb_new<VdbColumnSpec>();
    if (!s) return nullptr;
    vdb_str_copy(s->name, name, VDB_NAME_SIZE);
    vdb_str_copy(s->qualifier, qualifier, VDB_NAME_SIZE);
    return s;
}

// Makes a reference to a column spec, which is what the parameter qblock holds, and enters the
// spec in the current block. The node is made first, so a failure leaves the column list
// unchanged.
VdbExpr* vdb_new_column_ref(VdbColumnSpec* qblock) {
    VdbStatement* st = current();
    if (!st || !qblock || !st->current_block) return nullptr;
    VdbExpr* e = new_node(VDB_NODE_COLUMN);
    if (!e) return nullptr;
    e->column = qblock;
    add_spec(st->current_block, qblock);
    return e;
}

// Marks a column spec as a grouping column. If the spec came from the block's list the flag is set
// on the entry there; if not, the spec is appended with the flag already set.
void vdb_group_column(VdbColumnSpec* qblock) {
    VdbStatement* st = current();
    if (!st || !qblock || !st->current_block || vdb_error != 0) return;
    qblock->grouping = 1;
    add_spec(st->current_block, qblock);
}

VdbExpr* vdb_new_aggregate(int function, int quantifier, VdbExpr* argument) {
    VdbStatement* st = current();
    if (!st || !st->current_block) return nullptr;
    VdbExpr* e = new_node(VDB_NODE_AGGREGATE);
    if (!e) return nullptr;
    auto* a = vdb_new<VdbAggregate>();
    if (!a) return discard(e);
    a->function = function;
    a->argument = argument;
    // DISTINCT changes nothing in the result of MAX and MIN, so it is dropped for them. It then
    // does not count towards the single DISTINCT that vdb_new_query_spec allows in a block.
    a->distinct = quantifier == VDB_QUANT_DISTINCT && function != VDB_FN_MAX &&
                  function != VDB_FN_MIN;
    // The aggregate belongs to the block open at this moment, so one inside a subquery is entered
    // in the subquery's list, provided it is built before that block is closed.
    vdb_list_append(&st->current_block->aggregates, a);
    e->aggregate = a;
    return with_height(e, height_of(argument));
}

VdbExpr* vdb_new_subquery(VdbQuerySpec* qblock) {
    VdbExpr* e = new_node(VDB_NODE_SUBQUERY);
    if (!e) return nullptr;
    e->subquery = qblock;
    // with_height adds one level itself, hence the - 1: a query spec of height 2 gives a node of
    // height 2 + VDB_SUBQUERY_HEIGHT.
    return with_height(e, (qblock ? qblock->height : 0) + VDB_SUBQUERY_HEIGHT - 1);
}

// Builds a comparison of left with the rows of a query, for all of them or for any. Its height
// follows the taller of the two sides, with the subquery weighted as in vdb_new_subquery.
VdbExpr* vdb_new_quantified(int op, int all, VdbExpr* left, VdbQuerySpec* qblock) {
    VdbExpr* e = new_node(VDB_NODE_QUANTIFIED);
    if (!e) return nullptr;
    e->op = op;
    e->all = all;
    e->left = left;
    e->subquery = qblock;
    return with_height(e, std::max(height_of(left), (qblock ? qblock->height : 0) + VDB_SUBQUERY_HEIGHT - 1));
}

VdbExpr* vdb_new_in_list(VdbExpr* left, VdbExprList* list) {
    VdbExpr* e = new_node(VDB_NODE_IN_LIST);
    if (!e) return nullptr;
    e->left = left;
    e->list = list;
    return with_height(e, height_of(left));
}

// ---- FROM entries and query blocks ---------------------------------------

VdbFromEntry* vdb_new_table_ref(const char* table, const char* corrname) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return nullptr;
    // Entering the table here is what lets add_target see later that a subquery reads it.
    VdbTableEntry* t = table_entry(st, table);
    if (!t) return nullptr;
    auto* f = vdb_new<VdbFromEntry>();
    if (!f) return nullptr;
    // Without a correlation name the table goes by its own name. The entry is not linked yet;
    // vdb_from_append does that.
    vdb_str_copy(f->corrname, corrname ? corrname : table, VDB_NAME_SIZE);
    f->table = t;
    // Looks in the list the block holds now. A FROM clause still being collected lies in a list of
    // its own until vdb_new_query_spec copies it to the block, so vdb_from_append repeats the test
    // on the list it is given.
    if (st->current_block && has_corrname(st->current_block->from, f->corrname)) {
        vdb_fail(VDB_E_DUP_CORRNAME);
        return nullptr;
    }
    return f;
}

int vdb_from_append(VdbList<VdbFromEntry>* list, VdbFromEntry* entry) {
    if (vdb_error != 0 || !list || !entry) return vdb_error;
    // The list may hold exactly VDB_FROM_MAX_TABLES entries; the next one is refused.
    if (list->count >= VDB_FROM_MAX_TABLES) return vdb_fail(VDB_E_TOO_MANY_TABLES);
    if (has_corrname(*list, entry->corrname)) return vdb_fail(VDB_E_DUP_CORRNAME);
    // Must come before the append, which makes the entry itself the last one. The first entry gets
    // null.
    entry->previous = list->last;
    vdb_list_append(list, entry);
    return 0;
}

// Closes off a query block: it joins the select list, FROM, WHERE and HAVING into one spec. It has
// to be called after these are built and before vdb_block_close, because it works on the current
// block and the aggregates entered there.
VdbQuerySpec* vdb_new_query_spec(int distinct, VdbExprList* select, VdbTableExpr* texpr) {
    VdbStatement* st = current();
    if (!st || !st->current_block || vdb_error != 0) return nullptr;
    VdbQueryBlock* b = st->current_block;
    int distincts = distinct ? 1 : 0;
    // DISTINCT may stand once in a block, at the select or in one aggregate. SELECT DISTINCT
    // COUNT(DISTINCT a) counts 1 + 1 = 2 and fails, while SELECT DISTINCT MAX(DISTINCT a) counts 1
    // and passes.
    for (const VdbAggregate* a = b->aggregates.first; a; a = a->next) distincts += a->distinct;
    if (distincts > 1) {
        vdb_fail(VDB_E_SYNTAX);
        return nullptr;
    }
    auto* s = vdb_new<VdbQuerySpec>();
    if (!s) return nullptr;
    s->distinct = distinct ? 1 : 0;
    s->select = select;
    if (texpr) {
        // Copies the head of the list; the entries themselves are now shared with texpr.
        b->from = texpr->from;
        s->where = texpr->where;
        s->having = texpr->having;
    }
    // The spec takes the height of its tallest expression, which vdb_new_subquery then adds to the
    // node that holds the query. Without this, depth could grow unnoticed through nested
    // subqueries.
    s->height = std::max(height_of(s->where), height_of(s->having));
    if (select) {
        for (const VdbExpr* e = select->first; e; e = e->next) s->height = std::max(s->height, height_of(e));
    }
    b->qblock = s;
    s->block = b;
    // One result column for each select item. SELECT * has no item list, so its result columns are
    // not made here.
    if (select && select->count > 0) {
        s->select_columns = vdb_new<VdbColumn>(select->count);
        if (!s->select_columns) return nullptr;
        s->nselect = select->count;
    }
    return s;
}

// Wraps a query block as a leaf of the union tree, so that a plain SELECT and a UNION have the
// same form for vdb_new_select.
VdbQueryExpr* vdb_new_query_term(VdbQuerySpec* qblock) {
    if (vdb_error != 0) return nullptr;
    auto* q = vdb_new<VdbQueryExpr>();
    if (!q) return nullptr;
    q->kind = VDB_QUERY_TERM;
    q->qblock = qblock;
    return q;
}

// A non-zero dedup stands for UNION, zero for UNION ALL. The order of left and right is kept.
VdbQueryExpr* vdb_new_union(int dedup, VdbQueryExpr* left, VdbQueryExpr* right) {
    if (vdb_error != 0) return nullptr;
    auto* q = vdb_new<VdbQueryExpr>();
    if (!q) return nullptr;
    q->kind = VDB_QUERY_UNION;
    q->dedup = dedup;
    q->left = left;
    q->right = right;
    return q;
}

// ---- CREATE TABLE elements ---------------------------------------------------

int vdb_name_append(VdbNameList* list, const char* name) {
    // With a null list and no error pending this returns 0 and adds nothing.
    if (vdb_error != 0 || !list) return vdb_error;
    auto* item = vdb_new<VdbNameItem>();
    if (!item) return vdb_error;
    vdb_str_copy(item->name, name, VDB_NAME_SIZE);
    vdb_list_append(list, item);
    return vdb_error;
}

// Makes a constraint and, when a list is given, appends it. The kind tells readers how to cast the
// payload, so the two must fit; for a key written at a column vdb_add_column_def sets the payload
// later.
VdbConstraint* vdb_new_constraint(VdbConstraintList* list, int kind, void* payload) {
    if (vdb_error != 0) return nullptr;
    auto* c = vdb_new<VdbConstraint>();
    if (!c) return nullptr;
    c->kind = kind;
    c->payload = payload;
    if (list) vdb_list_append(list, c);
    return c;
}

// Adds a column and spreads its constraints: NOT NULL becomes a flag of the definition, while keys
// and foreign keys move to the table's list with this column as their single name. Later checks
// thus meet one form, wherever the constraint was written.
int vdb_add_column_def(VdbTableElements* elements, const char* name, int type, int length,
                       VdbConstraintList* constraints) {
    if (vdb_error != 0 || !elements) return vdb_error;
    auto* def = vdb_new<VdbColumnDef>();
    if (!def) return vdb_error;
    vdb_str_copy(def->name, name, VDB_NAME_SIZE);
    def->type = type;
    def->length = length;
    // NOT NULL, PRIMARY and UNIQUE may each stand once at a column, and a repeat is a syntax
    // error. Foreign keys are not limited this way.
    bool seen_not_null = false, seen_primary = false, seen_unique = false;
    VdbConstraint* next = nullptr;
    for (VdbConstraint* c = constraints ? constraints->first : nullptr; c; c = next) {
        // Read before the constraint is moved: appending it to the table's list uses the same next
        // link, and the walk would lose the rest of the column's constraints.
        next = c->next;
        switch (c->kind) {
        case VDB_CONSTRAINT_NOT_NULL:
            if (seen_not_null) return vdb_fail(VDB_E_SYNTAX);
            seen_not_null = true;
            def->notnull = 1;
            break;
        case VDB_CONSTRAINT_PRIMARY:
        case VDB_CONSTRAINT_UNIQUE: {
            bool& seen = c->kind == VDB_CONSTRAINT_PRIMARY ? seen_primary : seen_unique;
            if (seen) return vdb_fail(VDB_E_SYNTAX);
            seen = true;
            auto* names = vdb_new<VdbNameList>();
            if (!names || vdb_name_append(names, name) != 0) return vdb_error;
            c->payload = names;
            // A key written at the column implies NOT NULL, so key_bits accepts it. A key written
            // at the end of the table does not set this, and its columns need a NOT NULL of their
            // own.
            def->notnull = 1;
            vdb_list_append(&elements->constraints, c);
            break;
        }
        case VDB_CONSTRAINT_FOREIGN: {
            auto* fk = static_cast<VdbForeignKey*>(c->payload);
            // The payload already holds the referenced side; the own side is this one column. If
            // it refers to two columns, check_create_table finds the counts unequal and fails.
            fk->own = vdb_new<VdbNameList>();
            if (!fk->own || vdb_name_append(fk->own, name) != 0) return vdb_error;
            vdb_list_append(&elements->constraints, c);
            break;
        }
        default:
            // Column CHECK constraints never get here: the parser refuses them.
            return vdb_fail(VDB_E_SYNTAX);
        }
    }
    // The column is added after its constraints are accepted, so a refused one does not enter the
    // list of columns.
    vdb_list_append(&elements->columns, def);
    return vdb_error;
}

// ---- Statements ----------------------------------------------------------------

int vdb_new_create_database(const char* name) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    // The name is copied before the node is made, so st->tree is not set to a statement without a
    // name. If the node then fails, the copy is given back and the code kept.
    char* copy = vdb_str_dup(name);
    VdbStatementNode* n = copy ? new_statement(st, VDB_STMT_CREATE_DATABASE) : nullptr;
    if (n) n->u.create_database.name = copy;
    else discard(copy);
    return vdb_error;
}

int vdb_new_drop_database(const char* name) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    char* copy = vdb_str_dup(name);
    VdbStatementNode* n = copy ? new_statement(st, VDB_STMT_DROP_DATABASE) : nullptr;
    if (n) n->u.drop_database.name = copy;
    else discard(copy);
    return vdb_error;
}

// The name goes into a fixed array in the node and is cut to fit, so no separate copy is needed.
// The table is not entered in the statement's table list.
int vdb_new_drop_table(const char* name) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    VdbStatementNode* n = new_statement(st, VDB_STMT_DROP_TABLE);
    if (n) vdb_str_copy(n->u.drop_table.name, name, VDB_NAME_SIZE);
    return vdb_error;
}

// Turns the collected definitions into a column array, checks the whole table, and then enters it
// as a table, a FROM entry of the first block and a statement node. A block must be open by now,
// since st->first_block is used.
int vdb_new_create_table(const char* name, VdbTableElements* elements) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0 || !elements) return vdb_error;

    int n = elements->columns.count;
    // A table without columns gets a null array, and vdb_columns_check is still called with count
    // 0.
    VdbColumn* columns = n > 0 ? vdb_new<VdbColumn>(n) : nullptr;
    if (n > 0 && !columns) return vdb_error;
    int i = 0;
    for (const VdbColumnDef* d = elements->columns.first; d; d = d->next, ++i) {
        vdb_str_copy(columns[i].name, d->name, VDB_NAME_SIZE);
        columns[i].type = d->type;
        columns[i].length = d->length;
        columns[i].notnull = static_cast<int16_t>(d->notnull);
    }
    // The table's own limits first: past them the list of columns is short,
    // and the checks of the keys, which look columns up by name, stay cheap.
    if (vdb_columns_check(columns, n) != 0 || check_create_table(st, name, elements) != 0) return vdb_error;
    // The definitions have been copied to the array and are not needed after the checks, which
    // look names up in them. They are freed here, and the list is then emptied so that elements
    // does not point at freed records.
    VdbColumnDef* next = nullptr;
    for (VdbColumnDef* d = elements->columns.first; d; d = next) {
        next = d->next;
        vdb_mem_free(d);
    }
    elements->columns = {};

    VdbTableEntry* t = table_entry(st, name);
    if (!t) return vdb_error;
    // The table entry and the statement node share this one array, so a change made through one is
    // seen through the other.
    t->ncols = n;
    t->columns = columns;
    VdbFromEntry* entry = vdb_new_table_ref(name, name);
    if (!entry || vdb_from_append(&st->first_block->from, entry) != 0) return vdb_error;

    VdbStatementNode* node = new_statement(st, VDB_STMT_CREATE_TABLE);
    if (!node) return vdb_error;
    VdbCreateTable& c = node->u.create_table;
    vdb_str_copy(c.name, name, VDB_NAME_SIZE);
    c.ncols = n;
    c.columns = columns;
    c.constraints = elements->constraints;
    return vdb_error;
}

int vdb_new_delete(const char* table, VdbExpr* where) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    // The target is checked and entered before the node is made, so a refused DELETE leaves
    // st->tree unset.
    if (add_target(st, table) != 0) return vdb_error;
    VdbStatementNode* n = new_statement(st, VDB_STMT_DELETE);
    if (!n) return vdb_error;
    vdb_str_copy(n->u.del.table, table, VDB_NAME_SIZE);
    n->u.del.where = where;
    n->u.del.block = st->first_block;
    return vdb_error;
}

int vdb_new_insert(const char* table, VdbNameList* columns, VdbExprList* values,
                   VdbQuerySpec* query) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    // Unlike DELETE and UPDATE, INSERT does not go through add_target: a query that reads the
    // target table is not refused here.
    if (!table_entry(st, table)) return vdb_error;
    int ncols = columns ? columns->count : 0;
    int nvalues = values ? values->count : 0;
    // The counts are compared when both lists are given. INSERT INTO t VALUES (1, 2) passes, as
    // the table's columns are not known here, and the width of a query is not compared either.
    if (ncols != 0 && nvalues != 0 && ncols != nvalues) return vdb_fail(VDB_E_INSERT_COUNT);
    VdbColumn* list = ncols > 0 ? vdb_new<VdbColumn>(ncols) : nullptr;
    if (ncols > 0 && !list) return vdb_error;
    int i = 0;
    for (const VdbNameItem* c = columns ? columns->first : nullptr; c; c = c->next, ++i) {
        vdb_str_copy(list[i].name, c->name, VDB_NAME_SIZE);
        // Keeps the place in the statement's own list: for (b, a) b gets 0 and a gets 1. The value
        // for a column is found by this place, not by the column's place in the table.
        list[i].sortpos = i;
    }
    VdbStatementNode* n = new_statement(st, VDB_STMT_INSERT);
    if (!n) return vdb_error;
    VdbInsert& ins = n->u.insert;
    vdb_str_copy(ins.table, table, VDB_NAME_SIZE);
    ins.ncols = ncols;
    ins.columns = list;
    ins.values = values;
    ins.query = query;
    ins.block = st->first_block;
    return vdb_error;
}

// Builds an UPDATE with two parallel arrays, column names and expressions, in the order of the SET
// clauses. The expressions are shared with the SET list, not copied.
int vdb_new_update(const char* table, VdbSetList* sets, VdbExpr* where) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    if (add_target(st, table) != 0) return vdb_error;
    int n = sets ? sets->count : 0;
    VdbColumn* columns = n > 0 ? vdb_new<VdbColumn>(n) : nullptr;
    VdbExpr** exprs = n > 0 ? vdb_new<VdbExpr*>(n) : nullptr;
    // One of the two may have been allocated although the other was not, so both go to discard,
    // which keeps the code of the failure.
    if (n > 0 && (!columns || !exprs)) {
        discard(columns);
        discard(exprs);
        return vdb_error;
    }
    int i = 0;
    for (const VdbSetClause* s = sets ? sets->first : nullptr; s; s = s->next, ++i) {
        vdb_str_copy(columns[i].name, s->column, VDB_NAME_SIZE);
        exprs[i] = s->expr;
    }
    VdbStatementNode* node = new_statement(st, VDB_STMT_UPDATE);
    if (!node) return vdb_error;
    VdbUpdate& up = node->u.update;
    vdb_str_copy(up.table, table, VDB_NAME_SIZE);
    up.ncols = n;
    up.columns = columns;
    up.exprs = exprs;
    up.where = where;
    up.block = st->first_block;
    return vdb_error;
}

// Hangs the query tree and the sort list under a new statement node as they were given; a null
// sort means there is no ORDER BY.
int vdb_new_select(VdbQueryExpr* query, VdbSortList* sort) {
    VdbStatement* st = current();
    if (!st || vdb_error != 0) return vdb_error;
    VdbStatementNode* n = new_statement(st, VDB_STMT_SELECT);
    if (!n) return vdb_error;
    n->u.select.query = query;
    n->u.select.sort = sort;
    return vdb_error;
}

// ---- Statement records -------------------------------------------------------

VdbTableEntry* vdb_statement_table(VdbStatement* st, const char* name) {
    // The name is compared without being cut first, unlike in table_entry, so callers should pass
    // it in its stored form: a name too long for the stored size need not find its own entry. Null
    // when the statement does not use the table.
    for (VdbTableEntry* t = st->tables.first; t; t = t->next) {
        if (vdb_name_compare(t->name, name) == 0) return t;
    }
    return nullptr;
}

// Freeing the pool releases every record of the statement at once, so the lists and pointers below
// must be reset: they would point into freed memory. The statement record itself stays and can
// take the next statement. vdb_error is not reset here.
void vdb_statement_clear(VdbStatement* st) {
    if (!st) return;
    vdb_pool_free_all(&st->pool);
    st->binds = {};
    st->tables = {};
    st->block_count = 0;
    st->first_block = nullptr;
    st->current_block = nullptr;
    st->last_block = nullptr;
    st->tree = nullptr;
}

std::string vdb_tree_print(const VdbStatement* st) {
    // A statement that failed or was cleared has no tree and gives this fixed text.
    if (!st || !st->tree) return "(none)";
    Printer p;
    p.statement(st->tree);
    return p.out;
}
