// Binding statements to the catalog (see bind.h).
#include "vdb/bind.h"

#include <cstdio>
#include <vector>

#include "vdb/expr.h"
#include "vdb/front_pool.h"
#include "vdb/table.h"

namespace {

// Size of a binding's value buffer: length + 1 bytes, and never less than
// the largest value of any type (a date-time record). The table layer decodes
// a fetched field by the type the catalog has now and reads an inserted one
// by that type, so a statement compiled before its table was dropped and made
// again with other types must still never reach past a buffer.
size_t buffer_size(int type, int length) {
    int n = length > vdb_type_size(type) ? length : vdb_type_size(type);
    if (n < VDB_DATETIME_SIZE) n = VDB_DATETIME_SIZE;
    return static_cast<size_t>(n) + 1;
}

// Gives a binding a zero-filled value buffer of its own. Returns vdb_error.
int give_buffer(VdbColumn* c) {
    c->value = vdb_mem_alloc(buffer_size(c->type, c->length));
    return vdb_error;
}

// 1. The statement-wide table entries, from the catalog.
int load_tables(VdbStatement* st) {
    for (VdbTableEntry* t = st->tables.first; t; t = t->next) {
        int n = vdb_table_column_count(st->database, t->name);
        if (n < 0) return vdb_error;
        if (n == 0) return vdb_fail(VDB_E_DAMAGED);
        VdbColumn* columns = vdb_new<VdbColumn>(n);
        if (columns == nullptr) return vdb_error;
        int count = 0;
        if (vdb_table_describe(st->database, t->name, columns, n, &count) != 0) return vdb_error;
        if (count != n) return vdb_fail(VDB_E_DAMAGED);
        for (int i = 0; i < n; ++i) {
            columns[i].sortpos = i;
            columns[i].direction = VDB_SORT_NONE;
            columns[i].indicator = VDB_IND_PRESENT;
            if (give_buffer(&columns[i]) != 0) return vdb_error;
        }
        t->ncols = n;
        t->columns = columns;
    }
    return 0;
}

// 2. Every FROM entry: its own copy of its table's columns and one usage
// record per column. Columns start with no value: no table is positioned.
int make_entries(VdbStatement* st) {
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            const VdbTableEntry* t = f->table;
            if (t == nullptr || t->columns == nullptr) return vdb_fail(VDB_E_INTERNAL);
            f->columns = vdb_new<VdbColumn>(t->ncols);
            if (f->columns == nullptr) return vdb_error;
            f->ncols = t->ncols;
            f->next_sortpos = 0;
            for (int i = 0; i < t->ncols; ++i) {
                f->columns[i] = t->columns[i];
                if (give_buffer(&f->columns[i]) != 0) return vdb_error;
                auto* u = vdb_new<VdbColumnUsage>();
                if (u == nullptr) return vdb_error;
                u->column = &f->columns[i];
                u->novalue = 1;
                vdb_list_append(&f->usage, u);
            }
        }
    }
    return vdb_error;
}

// 3. SELECT * becomes a list of references to every column of every FROM
// entry, qualified by correlation name when the block reads several tables.
int expand_stars(VdbStatement* st) {
    VdbQueryBlock* saved = st->current_block;
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        VdbQuerySpec* q = b->qblock;
        if (q == nullptr || q->select != nullptr) continue;
        st->current_block = b;
        auto* list = vdb_new<VdbExprList>();
        if (list == nullptr) break;
        bool qualify = b->from.count >= 2;
        for (VdbFromEntry* f = b->from.first; f && vdb_error == 0; f = f->next) {
            for (int i = 0; i < f->ncols && vdb_error == 0; ++i) {
                VdbColumnSpec* qblock = vdb_column_spec(f->columns[i].name, qualify ? f->corrname : "");
                VdbExpr* ref = qblock != nullptr ? vdb_new_column_ref(qblock) : nullptr;
                if (ref != nullptr) vdb_list_append(list, ref);
            }
        }
        if (vdb_error != 0) break;
        q->select = list;
        q->nselect = list->count;
        q->select_columns = vdb_new<VdbColumn>(list->count);
        if (q->select_columns == nullptr) break;
    }
    st->current_block = saved;
    return vdb_error;
}

// 4. Column references: the innermost block whose FROM entries have the
// column wins; within it the column must be unique. A GROUP BY column of the
// block's own tables becomes a sort key of its entry.
int resolve_columns(VdbStatement* st) {
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        for (VdbColumnSpec* s = b->columns.first; s; s = s->next) {
            VdbColumnUsage* found = nullptr;
            VdbFromEntry* found_entry = nullptr;
            VdbQueryBlock* where = nullptr;
            for (VdbQueryBlock* blk = b; blk && found == nullptr; blk = blk->enclosing) {
                int matches = 0;
                for (VdbFromEntry* f = blk->from.first; f; f = f->next) {
                    if (s->qualifier[0] != '\0' && vdb_name_compare(s->qualifier, f->corrname) != 0) continue;
                    for (VdbColumnUsage* u = f->usage.first; u; u = u->next) {
                        if (vdb_name_compare(u->column->name, s->name) != 0) continue;
                        ++matches;
                        found = u;
                        found_entry = f;
                    }
                }
                if (matches > 1) return vdb_fail(VDB_E_AMBIGUOUS);
                if (found != nullptr) where = blk;
            }
            if (found == nullptr) return vdb_fail(VDB_E_NO_COLUMN);
            s->usage = found;
            found->referenced = 1;
            s->same_block = where == b ? 1 : 0;
            if (s->same_block && s->grouping && !found->grouping) {
                found->grouping = 1;
                found->column->direction = VDB_SORT_ASC;
                found->column->sortpos = found_entry->next_sortpos++;
            }
        }
    }
    return 0;
}

// An aggregate of the expression's own block, not looking into subqueries.
bool has_aggregate(const VdbExpr* e) {
    if (e == nullptr) return false;
    switch (e->kind) {
    case VDB_NODE_AGGREGATE: return true;
    case VDB_NODE_OPERATOR:
        for (int i = 0; i < e->nops && i < 3; ++i) {
            if (has_aggregate(e->operands[i])) return true;
        }
        return false;
    case VDB_NODE_QUANTIFIED: return has_aggregate(e->left);
    case VDB_NODE_IN_LIST:
        if (has_aggregate(e->left)) return true;
        for (const VdbExpr* item = e->list ? e->list->first : nullptr; item; item = item->next) {
            if (has_aggregate(item)) return true;
        }
        return false;
    default: return false;
    }
}

// An aggregate has no value while rows are still being chosen: in a WHERE
// condition, or anywhere in the statement's own expressions of INSERT,
// UPDATE and DELETE (its top block), it is refused.
int check_aggregate_places(VdbStatement* st) {
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        if (b->qblock == nullptr && b->aggregates.count > 0) return vdb_fail(VDB_E_AGGREGATE_PLACE);
        if (b->qblock != nullptr && has_aggregate(b->qblock->where)) return vdb_fail(VDB_E_AGGREGATE_PLACE);
    }
    return 0;
}

// The query terms of a query expression, left to right.
void collect_terms(VdbQueryExpr* q, std::vector<VdbQuerySpec*>* out) {
    if (q == nullptr) return;
    if (q->kind == VDB_QUERY_TERM) {
        out->push_back(q->qblock);
        return;
    }
    collect_terms(q->left, out);
    collect_terms(q->right, out);
}

// 5. The result columns of a SELECT.
int make_result(VdbStatement* st, const std::vector<VdbQuerySpec*>& terms) {
    VdbSelect& sel = st->tree->u.select;
    if (terms.empty() || terms[0] == nullptr) return vdb_fail(VDB_E_INTERNAL);
    const VdbQuerySpec* first = terms[0];
    for (const VdbQuerySpec* q : terms) {
        if (q == nullptr || q->nselect != first->nselect) return vdb_fail(VDB_E_COLUMN_COUNT);
    }
    sel.nresult = first->nselect;
    sel.result_columns = vdb_new<VdbColumn>(sel.nresult);
    if (sel.result_columns == nullptr) return vdb_error;
    for (const VdbQuerySpec* q : terms) {
        int i = 0;
        for (VdbExpr* item = q->select ? q->select->first : nullptr; item && i < sel.nresult;
             item = item->next, ++i) {
            char name[VDB_NAME_SIZE] = "";
            VdbValue v;
            if (vdb_eval_value(item, &v, 1, name) != 0) return vdb_error;
            VdbColumn& r = sel.result_columns[i];
            r.type = v.type;
            r.length = v.length;
            vdb_str_copy(r.name, item->kind == VDB_NODE_COLUMN ? name : "", VDB_NAME_SIZE);
        }
    }
    sel.nfirst = first->nselect;
    sel.first_columns = first->select_columns;
    return 0;
}

// 6.1 ORDER BY: the picked first-term columns become the leading sort keys,
// the others follow in column order without a direction.
int resolve_order(VdbStatement* st) {
    VdbSelect& sel = st->tree->u.select;
    if (sel.sort == nullptr) return 0;
    for (int i = 0; i < sel.nfirst; ++i) sel.first_columns[i].direction = VDB_SORT_NONE;
    std::vector<bool> picked(static_cast<size_t>(sel.nfirst), false);
    int n = 0;
    for (const VdbSortSpec* s = sel.sort->first; s; s = s->next) {
        int index = -1;
        if (s->column != nullptr) {
            for (int i = 0; i < sel.nfirst && i < sel.nresult; ++i) {
                if (vdb_str_compare(sel.result_columns[i].name, s->column->name) == 0) {
                    index = i;
                    break;
                }
            }
        } else if (s->position >= 1 && s->position <= sel.nfirst) {
            index = s->position - 1;
        }
        if (index < 0) return vdb_fail(VDB_E_NO_COLUMN);
        if (picked[static_cast<size_t>(index)]) return vdb_fail(VDB_E_AMBIGUOUS);
        picked[static_cast<size_t>(index)] = true;
        sel.first_columns[index].direction = s->ascending ? VDB_SORT_ASC : VDB_SORT_DESC;
        sel.first_columns[index].sortpos = n++;
    }
    for (int i = 0; i < sel.nfirst; ++i) {
        if (!picked[static_cast<size_t>(i)]) sel.first_columns[i].sortpos = n++;
    }
    return 0;
}

// The remaining sort keys. A DISTINCT aggregate's column is not one: the
// aggregate makes its values distinct in a set of its own, whatever order the
// rows come in, so sorting the table by it (every row through the sort, the
// sort's memory and files beside the set's) bought nothing.
void mark_sort_keys(VdbStatement* st, const VdbQuerySpec* ordered_first) {
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            for (int i = 0; i < f->ncols; ++i) {
                if (f->columns[i].direction == VDB_SORT_NONE) f->columns[i].sortpos = f->next_sortpos++;
            }
        }
    }
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        VdbQuerySpec* q = b->qblock;
        if (q == nullptr || q->select_columns == nullptr) continue;
        for (int i = 0; i < q->nselect; ++i) {
            if (q->distinct && q->select_columns[i].direction == VDB_SORT_NONE) {
                q->select_columns[i].direction = VDB_SORT_ASC;
            }
            if (q != ordered_first) q->select_columns[i].sortpos = i;
        }
    }
}

int match_list(VdbStatement* st, const char* table, VdbColumn* list, int n) {
    const VdbTableEntry* t = vdb_statement_table(st, table);
    if (t == nullptr) return vdb_fail(VDB_E_NO_TABLE);
    for (int i = 0; i < n; ++i) {
        VdbColumn& c = list[i];
        const VdbColumn* match = nullptr;
        for (int k = 0; k < t->ncols; ++k) {
            if (vdb_name_compare(t->columns[k].name, c.name) == 0) match = &t->columns[k];
        }
        if (match == nullptr) return vdb_fail(VDB_E_NO_COLUMN);
        for (int j = 0; j < i; ++j) {
            if (vdb_name_compare(list[j].name, c.name) == 0) return vdb_fail(VDB_E_DUP_SET_COLUMN);
        }
        c.type = match->type;
        c.length = match->length;
        c.notnull = match->notnull;
        c.indicator = VDB_IND_PRESENT;
        if (give_buffer(&c) != 0) return vdb_error;
    }
    return 0;
}

// Names the result column at place i as "@%06d" does ("@000012"): written
// digit by digit, as the name is made again at each execution.
void bind_result_name(char* out, size_t size, int i) {
    if (i < 0 || i > 999999 || size < 8) {
        std::snprintf(out, size, "@%06d", i);
        return;
    }
    out[0] = '@';
    for (int k = 6; k >= 1; --k, i /= 10) out[k] = static_cast<char>('0' + i % 10);
    out[7] = '\0';
}

}  // namespace

int vdb_type_select_lists(VdbStatement* st) {
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        VdbQuerySpec* q = b->qblock;
        if (q == nullptr || q->select == nullptr || q->select_columns == nullptr) continue;
        int i = 0;
        for (VdbExpr* item = q->select->first; item && i < q->nselect; item = item->next, ++i) {
            VdbColumn& c = q->select_columns[i];
            bind_result_name(c.name, sizeof c.name, i);
            VdbValue v;
            if (vdb_eval_value(item, &v, 1, nullptr) != 0) return vdb_error;
            bool same = c.value != nullptr && c.type == v.type && c.length == v.length;
            c.type = v.type;
            c.length = v.length;
            c.indicator = VDB_IND_PRESENT;
            if (same) continue;
            if (c.value != nullptr) {
                void* old = c.value;
                c.value = nullptr;
                vdb_mem_free(old);
                if (vdb_error != 0) return vdb_error;
            }
            if (give_buffer(&c) != 0) return vdb_error;
        }
    }
    return vdb_error;
}

int vdb_bind(VdbStatement* st) {
    vdb_error = 0;
    if (st == nullptr || st->tree == nullptr) return vdb_fail(VDB_E_INTERNAL);
    int kind = st->tree->kind;
    if (kind != VDB_STMT_DELETE && kind != VDB_STMT_INSERT && kind != VDB_STMT_SELECT &&
        kind != VDB_STMT_UPDATE) {
        return 0;
    }
    if (load_tables(st) != 0 || make_entries(st) != 0 || expand_stars(st) != 0 ||
        resolve_columns(st) != 0 || check_aggregate_places(st) != 0 || vdb_type_select_lists(st) != 0) {
        return vdb_error;
    }
    const VdbQuerySpec* ordered_first = nullptr;
    if (kind == VDB_STMT_SELECT) {
        std::vector<VdbQuerySpec*> terms;
        collect_terms(st->tree->u.select.query, &terms);
        if (make_result(st, terms) != 0 || resolve_order(st) != 0) return vdb_error;
        if (st->tree->u.select.sort != nullptr) ordered_first = terms[0];
    }
    mark_sort_keys(st, ordered_first);
    return vdb_error;
}

int vdb_match_columns(VdbStatement* st) {
    vdb_error = 0;
    if (st == nullptr || st->tree == nullptr) return vdb_fail(VDB_E_INTERNAL);
    if (st->tree->kind == VDB_STMT_INSERT) {
        VdbInsert& ins = st->tree->u.insert;
        return match_list(st, ins.table, ins.columns, ins.columns != nullptr ? ins.ncols : 0);
    }
    if (st->tree->kind == VDB_STMT_UPDATE) {
        VdbUpdate& up = st->tree->u.update;
        return match_list(st, up.table, up.columns, up.ncols);
    }
    return 0;
}
