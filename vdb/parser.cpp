// The SQL parser: recursive descent over the whole token stream of a
// statement (the grammar is in parser.h).
//
// The statement is scanned to its end (or to its first bad token) before
// parsing starts, so the parser can look ahead as far as it needs. It needs to
// in one place: a "(" where a condition may start opens either a
// parenthesised condition or a parenthesised value that a comparison, an
// operator, BETWEEN, IN, LIKE or IS follows. The token after the matching ")"
// tells which, and the rest is decided one token at a time.
//
// Actions run as soon as their construct is complete, in text order, as the
// constructors of stmt.h require: binds enter the bind list, column entries and
// aggregates their block, in order of appearance. An action that sets
// vdb_error ends the parse at once. Nesting is bounded so that no text can
// exhaust the machine stack.
#include "vdb/parser.h"

#include <new>
#include <utility>
#include <vector>

#include "vdb/front_pool.h"
#include "vdb/scanner.h"
#include "vdb/stmt.h"

namespace {

// The largest size_t can never be an index into the tokens. It marks a "(" that is never closed,
// and every token that is not a "(" carries it too.
constexpr size_t kNoMatch = static_cast<size_t>(-1);

// The parser's vectors, kept from one statement to the next so that a run of
// statements does not allocate and free them anew each time. A parser takes
// them over when it starts (a nested one finds them gone and starts empty)
// and gives them back when it ends, unless they grew past kSpareLimit tokens.
struct ParserVectors {
    std::vector<VdbToken> toks;
    std::vector<size_t> match;
    std::vector<size_t> open;
};
// Compared with capacities, so it counts elements rather than bytes. When one of the three vectors
// exceeds it, none is given back.
constexpr size_t kSpareLimit = 4096;
// Never destroyed, so that a statement parsed during the program's exit
// still finds it.
ParserVectors& spare() {
    static auto* vectors = new ParserVectors;
    return *vectors;
}

class Parser {
public:
    // Moving takes over the storage together with the tokens of the last statement, since the
    // destructor hands the vectors back unemptied. Clearing drops those tokens but keeps the
    // capacity, which is the point of the reuse.
    Parser()
        : toks_(std::move(spare().toks)), match_(std::move(spare().match)), open_(std::move(spare().open)) {
        toks_.clear();
        match_.clear();
        open_.clear();
    }
    ~Parser() {
        // Returning here leaves the storage to the member destructors, so one very long statement
        // does not hold its memory for good. The next parser then starts with empty vectors.
        if (toks_.capacity() > kSpareLimit || match_.capacity() > kSpareLimit || open_.capacity() > kSpareLimit) return;
        spare().toks = std::move(toks_);
        spare().match = std::move(match_);
        spare().open = std::move(open_);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    int run();

private:
    std::vector<VdbToken> toks_;
    std::vector<size_t> match_;  // for each "(" the index of its ")", else kNoMatch
    std::vector<size_t> open_;   // the "(" not yet paired while reading
    // Index of the current token. It only moves forward and stops at the last token, so the parser
    // never goes back over text whose actions have already run.
    size_t pos_ = 0;
    // Stays set once set. It is kept apart from vdb_error because a plain syntax error records no
    // code while parsing.
    bool failed_ = false;
    // Number of Depth guards alive at this moment, shared by all the recursive rules, so mixed
    // nesting of queries, conditions and values counts against one limit.
    int depth_ = 0;

    // ---- tokens ----
    void read_tokens();
    // Looking past the end gives the last token again, so lookahead needs no bounds check: with 3
    // tokens and pos_ 2, tok(1) is still toks_[2]. This relies on toks_ not being empty, which
    // read_tokens() ensures by storing the token that ends the scan.
    const VdbToken& tok(size_t k = 0) const {
        size_t i = pos_ + k;
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    // Stops on the last token, which is end, bad or no_memory. A rule that keeps reading therefore
    // meets that token again instead of leaving the vector.
    void advance() {
        if (pos_ < toks_.size() - 1) ++pos_;
    }
    bool is_kw(int kw, size_t k = 0) const {
        return tok(k).kind == VdbTokenKind::keyword && tok(k).keyword == kw;
    }
    bool is_punct(int ch, size_t k = 0) const {
        return tok(k).kind == VdbTokenKind::punct && tok(k).ch == ch;
    }
    bool is(VdbTokenKind kind, size_t k = 0) const { return tok(k).kind == kind; }
    bool accept_kw(int kw) {
        if (!is_kw(kw)) return false;
        advance();
        return true;
    }
    bool accept_punct(int ch) {
        if (!is_punct(ch)) return false;
        advance();
        return true;
    }
    // fail() returns false, so a missing token both ends the parse and gives the caller its false.
    bool expect_kw(int kw) { return accept_kw(kw) || fail(); }
    bool expect_punct(int ch) { return accept_punct(ch) || fail(); }

    // Ends the parse. A bad token or an out-of-memory token is where it stops.
    bool fail() {
        // Only the out-of-memory token turns into a code here, and only when no action has set one
        // before. For other tokens vdb_error stays 0, and vdb_parse_statement() later makes that a
        // syntax error.
        if (!failed_ && vdb_error == 0 && is(VdbTokenKind::no_memory)) vdb_error = VDB_E_NOMEM;
        failed_ = true;
        return false;
    }
    // After an action: its code ends the parse.
    template <class T>
    T* ok(T* result) {
        // A result that is not null still counts as failed when vdb_error is set, so callers need
        // to test the returned pointer only. A call wrapped in ok() must therefore never run with
        // an old code still in vdb_error.
        if (!result || vdb_error != 0) {
            fail();
            return nullptr;
        }
        return result;
    }
    bool ok_code(int code) { return (code == 0 && vdb_error == 0) || fail(); }

    // A guard on the nesting of the recursive rules.
    class Depth {
    public:
        // Counted before the test in too_deep() and taken back by the destructor, so every early
        // return of a rule restores the depth.
        explicit Depth(Parser& p) : p_(p) { ++p_.depth_; }
        ~Depth() { --p_.depth_; }
        bool too_deep() {
            // Exactly VDB_PARSE_MAX_DEPTH guards may be alive at once; the next one is refused.
            // The code is set before fail() so that the error is not reported as plain syntax.
            if (p_.depth_ <= VDB_PARSE_MAX_DEPTH) return false;
            if (vdb_error == 0) vdb_error = VDB_E_TOO_DEEP;
            p_.fail();
            return true;
        }

    private:
        Parser& p_;
    };

    const char* identifier();

    // ---- statements ----
    bool statement();
    bool create_table();
    bool table_element(VdbTableElements* el);
    bool column_definition(VdbTableElements* el);
    VdbNameList* name_list();
    VdbNameList* paren_name_list();
    bool create_view();
    bool delete_statement();
    bool insert_statement();
    bool update_statement();
    bool where_current_of();
    bool cursor_query();

    // ---- queries ----
    VdbQueryExpr* query_expression();
    VdbQueryExpr* query_term();
    VdbQuerySpec* query_spec();
    VdbQuerySpec* subquery();
    bool table_reference(VdbTableExpr* texpr);
    VdbColumnSpec* column_spec();

    // ---- conditions and values ----
    VdbExpr* search_condition();
    VdbExpr* and_condition();
    VdbExpr* not_condition();
    VdbExpr* predicate();
    bool paren_is_value() const;
    VdbExpr* value_expression(bool* bare);
    VdbExpr* term(bool* bare);
    VdbExpr* factor(bool* bare);
    VdbExpr* primary(bool* bare);
    VdbExpr* set_function();
    VdbExpr* literal_value();
    // The negated predicates have no operators of their own: "a NOT BETWEEN 1 AND 5" becomes NOT
    // over BETWEEN(a, 1, 5). A null operand passes through, as its failure is already recorded.
    VdbExpr* wrap_not(bool negated, VdbExpr* e) {
        return negated && e ? ok(vdb_new_operator(VDB_OP_NOT, e)) : e;
    }
};

// Scans the statement to its end, or to the first token no rule accepts, and
// pairs the parentheses.
void Parser::read_tokens() {
    // The token that stops the loop is stored as well, so toks_ always has at least one element
    // and its last one fits no rule. A bad token is no error yet; it becomes one when the parse
    // reaches it.
    for (;;) {
        VdbToken t = vdb_scan_next();
        toks_.push_back(t);
        if (t.kind == VdbTokenKind::end || t.kind == VdbTokenKind::bad ||
            t.kind == VdbTokenKind::no_memory) {
            break;
        }
    }
    // The pairing is a stack of open positions. For "((a)" with indices 0 to 3, the ")" at 3 pairs
    // with the "(" at 1, and the one at 0 keeps kNoMatch. A stray ")" is skipped here and left for
    // the rules to refuse.
    match_.assign(toks_.size(), kNoMatch);
    for (size_t i = 0; i < toks_.size(); ++i) {
        if (toks_[i].kind != VdbTokenKind::punct) continue;
        if (toks_[i].ch == '(') {
            open_.push_back(i);
        } else if (toks_[i].ch == ')' && !open_.empty()) {
            match_[open_.back()] = i;
            open_.pop_back();
        }
    }
}

int Parser::run() {
    read_tokens();
    // Drops any code the scan left behind, because ok() would take it for the failure of the first
    // action. Running out of memory is not lost: its token brings the code back through fail().
    vdb_error = 0;
    // The outermost block of the statement. The conditions of DELETE and UPDATE are read without
    // query_spec(), so this is the block open for their columns; each SELECT opens another one
    // inside it.
    if (!ok(vdb_block_open())) return 1;
    bool done = statement();
    // Text left over after a complete statement is an error, but the statement's action has
    // already run by then: "DELETE FROM t 5" calls vdb_new_delete before the 5 is refused.
    // vdb_parse_statement() clears the statement for this reason.
    if (done && !is(VdbTokenKind::end)) done = fail();
    vdb_block_close();
    // vdb_error is looked at again after the block is closed, so a code set by that call fails the
    // parse too.
    return done && !failed_ && vdb_error == 0 ? 0 : 1;
}

// Null means that the failure is already recorded, so callers just return. The pointer is the
// token's own text, not a copy.
const char* Parser::identifier() {
    if (!is(VdbTokenKind::identifier)) {
        fail();
        return nullptr;
    }
    const char* text = tok().text;
    advance();
    return text;
}

// ---- Statements --------------------------------------------------------------------

bool Parser::statement() {
    if (accept_kw(VDB_KW_CREATE)) {
        if (accept_kw(VDB_KW_DATABASE)) {
            // A database may be named by a quoted string as well as by an identifier. Tables and
            // columns go through identifier() and cannot be quoted this way.
            if (!is(VdbTokenKind::identifier) && !is(VdbTokenKind::string)) return fail();
            const char* name = tok().text;
            advance();
            return ok_code(vdb_new_create_database(name));
        }
        if (accept_kw(VDB_KW_TABLE)) return create_table();
        if (accept_kw(VDB_KW_VIEW)) return create_view();
        return fail();
    }
    if (accept_kw(VDB_KW_DROP)) {
        if (accept_kw(VDB_KW_DATABASE)) {
            if (!is(VdbTokenKind::identifier) && !is(VdbTokenKind::string)) return fail();
            const char* name = tok().text;
            advance();
            return ok_code(vdb_new_drop_database(name));
        }
        if (accept_kw(VDB_KW_TABLE)) {
            const char* name = identifier();
            return name && ok_code(vdb_new_drop_table(name));
        }
        if (accept_kw(VDB_KW_VIEW)) {
            // The name is read first so that the parse stops behind it. Whether or not it was
            // there, fail() follows and the statement is refused.
            identifier();
            return fail();  // views are not supported
        }
        return fail();
    }
    // These keywords are only looked at, not consumed: each of the rules steps over its own
    // keyword, whereas CREATE and DROP have been consumed before their rules run.
    if (is_kw(VDB_KW_DELETE)) return delete_statement();
    if (is_kw(VDB_KW_INSERT)) return insert_statement();
    if (is_kw(VDB_KW_UPDATE)) return update_statement();
    if (is_kw(VDB_KW_SELECT) || is_punct('(')) return cursor_query();
    return fail();
}

bool Parser::create_table() {
    const char* name = identifier();
    if (!name || !expect_punct('(')) return false;
    auto* el = ok(vdb_new<VdbTableElements>());
    if (!el) return false;
    // At least one element is required, and a comma must be followed by another, so neither "()"
    // nor a trailing comma passes. The other comma lists in this parser have the same shape.
    do {
        if (!table_element(el)) return false;
    } while (accept_punct(','));
    return expect_punct(')') && ok_code(vdb_new_create_table(name, el));
}

bool Parser::table_element(VdbTableElements* el) {
    // Columns and table constraints may be mixed in any order, since the first token of each
    // element alone decides which it is.
    if (is(VdbTokenKind::identifier)) return column_definition(el);
    if (accept_kw(VDB_KW_UNIQUE)) {
        VdbNameList* names = paren_name_list();
        return names && ok(vdb_new_constraint(&el->constraints, VDB_CONSTRAINT_UNIQUE, names));
    }
    if (accept_kw(VDB_KW_PRIMARY)) {
        if (!expect_kw(VDB_KW_KEY)) return false;
        VdbNameList* names = paren_name_list();
        return names && ok(vdb_new_constraint(&el->constraints, VDB_CONSTRAINT_PRIMARY, names));
    }
    if (accept_kw(VDB_KW_CHECK)) {
        // The condition is read (and its references collected) but not kept;
        // CREATE TABLE refuses the constraint.
        if (!expect_punct('(') || !search_condition() || !expect_punct(')')) return false;
        return ok(vdb_new_constraint(&el->constraints, VDB_CONSTRAINT_CHECK, nullptr)) != nullptr;
    }
    if (accept_kw(VDB_KW_FOREIGN)) {
        if (!expect_kw(VDB_KW_KEY)) return false;
        VdbNameList* own = paren_name_list();
        if (!own || !expect_kw(VDB_KW_REFERENCES)) return false;
        const char* table = identifier();
        if (!table) return false;
        if (!is_punct('(')) return fail();  // a referenced column list is required
        VdbNameList* referenced = paren_name_list();
        if (!referenced) return false;
        auto* fk = ok(vdb_new<VdbForeignKey>());
        if (!fk) return false;
        vdb_str_copy(fk->rtname, table, VDB_NAME_SIZE);
        fk->own = own;
        fk->referenced = referenced;
        return ok(vdb_new_constraint(&el->constraints, VDB_CONSTRAINT_FOREIGN, fk)) != nullptr;
    }
    return fail();
}

bool Parser::column_definition(VdbTableElements* el) {
    const char* name = identifier();
    if (!name) return false;
    // Only CHAR sets a length and it must be given: CHAR(20) yields VDB_TYPE_CHAR with 20, every
    // other type passes 0. FLOAT maps to the REAL type and not to DOUBLE, while INT and LONG are
    // the same type.
    int type = 0, length = 0;
    if (accept_kw(VDB_KW_CHAR)) {
        if (!expect_punct('(')) return false;
        if (!is(VdbTokenKind::integer)) return fail();
        length = tok().integer;
        advance();
        if (!expect_punct(')')) return false;
        type = VDB_TYPE_CHAR;
    } else if (accept_kw(VDB_KW_FLOAT)) {
        type = VDB_TYPE_REAL;
    } else if (accept_kw(VDB_KW_DOUBLE)) {
        type = VDB_TYPE_DOUBLE;
    } else if (accept_kw(VDB_KW_INT) || accept_kw(VDB_KW_LONG)) {
        type = VDB_TYPE_INTEGER;
    } else if (accept_kw(VDB_KW_DATETIME)) {
        type = VDB_TYPE_DATETIME;
    } else {
        return fail();
    }

    // Collects the column's constraints in a list of its own, which vdb_add_column_def receives
    // together with the column. They may come in any order and number.
    VdbConstraintList constraints{};
    for (;;) {
        if (accept_kw(VDB_KW_NOT)) {
            if (!expect_kw(VDB_KW_NULL)) return false;
            // NOT NULL followed by UNIQUE or PRIMARY KEY makes one constraint of the stronger
            // kind, not two. Those words count only after NOT NULL: in "id INT PRIMARY KEY" the
            // loop ends at PRIMARY, and create_table() then fails for want of "," or ")".
            int kind = VDB_CONSTRAINT_NOT_NULL;
            if (accept_kw(VDB_KW_UNIQUE)) {
                kind = VDB_CONSTRAINT_UNIQUE;
            } else if (accept_kw(VDB_KW_PRIMARY)) {
                if (!expect_kw(VDB_KW_KEY)) return false;
                kind = VDB_CONSTRAINT_PRIMARY;
            }
            if (!ok(vdb_new_constraint(&constraints, kind, nullptr))) return false;
        } else if (accept_kw(VDB_KW_CHECK)) {
            // The condition is read in full before the refusal, so an error inside it, such as
            // nesting that is too deep, is reported with its own code.
            if (!expect_punct('(') || !search_condition() || !expect_punct(')')) return false;
            return fail();  // column CHECK constraints are not supported
        } else if (accept_kw(VDB_KW_REFERENCES)) {
            const char* table = identifier();
            if (!table) return false;
            if (!is_punct('(')) return fail();  // a referenced column list is required
            VdbNameList* referenced = paren_name_list();
            if (!referenced) return false;
            auto* fk = ok(vdb_new<VdbForeignKey>());
            if (!fk) return false;
            vdb_str_copy(fk->rtname, table, VDB_NAME_SIZE);
            // Only the referenced side is filled in. The table-level form also sets own, while
            // here the constraint sits in the list of the single column it belongs to.
            fk->referenced = referenced;
            if (!ok(vdb_new_constraint(&constraints, VDB_CONSTRAINT_FOREIGN, fk))) return false;
        } else {
            break;
        }
    }
    return ok_code(vdb_add_column_def(el, name, type, length, &constraints));
}

// A list that is returned holds at least one name, so callers can use null for "no list written"
// without confusing it with an empty one.
VdbNameList* Parser::name_list() {
    auto* list = ok(vdb_new<VdbNameList>());
    if (!list) return nullptr;
    do {
        const char* name = identifier();
        if (!name || !ok_code(vdb_name_append(list, name))) return nullptr;
    } while (accept_punct(','));
    return list;
}

VdbNameList* Parser::paren_name_list() {
    if (!expect_punct('(')) return nullptr;
    VdbNameList* list = name_list();
    if (!list || !expect_punct(')')) return nullptr;
    return list;
}

bool Parser::create_view() {
    if (!identifier()) return false;
    // The whole definition is parsed, actions included, although it ends in a refusal. A code set
    // by one of those actions is therefore reported in place of the syntax error.
    if (is_punct('(') && !paren_name_list()) return false;
    if (!expect_kw(VDB_KW_AS) || !query_spec()) return false;
    return fail();  // views are not supported
}

// WHERE CURRENT OF cursor: read, then refused.
bool Parser::where_current_of() {
    advance();  // CURRENT
    if (!expect_kw(VDB_KW_OF) || !identifier()) return false;
    return fail();
}

bool Parser::delete_statement() {
    advance();  // DELETE
    if (!expect_kw(VDB_KW_FROM)) return false;
    const char* table = identifier();
    if (!table) return false;
    // Stays null when the statement has no WHERE, and is passed on that way.
    VdbExpr* where = nullptr;
    if (accept_kw(VDB_KW_WHERE)) {
        if (is_kw(VDB_KW_CURRENT)) return where_current_of();
        if (!(where = search_condition())) return false;
    }
    return ok_code(vdb_new_delete(table, where));
}

bool Parser::insert_statement() {
    advance();  // INSERT
    if (!expect_kw(VDB_KW_INTO)) return false;
    const char* table = identifier();
    if (!table) return false;
    VdbNameList* columns = nullptr;
    if (is_punct('(') && !(columns = paren_name_list())) return false;
    if (accept_kw(VDB_KW_VALUES)) {
        if (!expect_punct('(')) return false;
        auto* values = ok(vdb_new<VdbExprList>());
        if (!values) return false;
        do {
            // Values are literals, binds or NULL, not expressions: "VALUES (1 + 2)" fails at the
            // "+", where a comma or ")" has to follow. NULL is tested first because
            // literal_value() does not accept it.
            VdbExpr* v = accept_kw(VDB_KW_NULL) ? ok(vdb_new_constant_null()) : literal_value();
            if (!v) return false;
            vdb_list_append(values, v);
        } while (accept_punct(','));
        return expect_punct(')') && ok_code(vdb_new_insert(table, columns, values, nullptr));
    }
    if (!is_kw(VDB_KW_SELECT)) return fail();
    // Exactly one of values and query reaches vdb_new_insert. The source is a single SELECT: a
    // UNION behind it stays unread and run() refuses it as leftover text.
    VdbQuerySpec* query = query_spec();
    return query && ok_code(vdb_new_insert(table, columns, nullptr, query));
}

bool Parser::update_statement() {
    advance();  // UPDATE
    const char* table = identifier();
    if (!table || !expect_kw(VDB_KW_SET)) return false;
    auto* sets = ok(vdb_new<VdbSetList>());
    if (!sets) return false;
    do {
        const char* column = identifier();
        if (!column || !expect_punct('=')) return false;
        // Unlike in INSERT, the right side is a full expression, so "SET qty = qty + 1" works.
        // NULL is allowed only as the entire value, since primary() refuses it inside an
        // expression.
        VdbExpr* e = accept_kw(VDB_KW_NULL) ? ok(vdb_new_constant_null()) : value_expression(nullptr);
        if (!e) return false;
        auto* set = ok(vdb_new<VdbSetClause>());
        if (!set) return false;
        vdb_str_copy(set->column, column, VDB_NAME_SIZE);
        set->expr = e;
        vdb_list_append(sets, set);
    } while (accept_punct(','));
    VdbExpr* where = nullptr;
    if (accept_kw(VDB_KW_WHERE)) {
        if (is_kw(VDB_KW_CURRENT)) return where_current_of();
        if (!(where = search_condition())) return false;
    }
    return ok_code(vdb_new_update(table, sets, where));
}

bool Parser::cursor_query() {
    VdbQueryExpr* query = query_expression();
    if (!query) return false;
    VdbSortList* sort = nullptr;
    if (accept_kw(VDB_KW_ORDER)) {
        if (!expect_kw(VDB_KW_BY)) return false;
        if (!(sort = ok(vdb_new<VdbSortList>()))) return false;
        do {
            auto* s = ok(vdb_new<VdbSortSpec>());
            if (!s) return false;
            // An integer selects by position, anything else must be a column: "ORDER BY 2 DESC"
            // gives position 2 and ascending 0. The number is passed on without being compared
            // with the select list.
            if (is(VdbTokenKind::integer)) {
                s->position = tok().integer;
                advance();
            } else if (!(s->column = column_spec())) {
                return false;
            }
            // Ascending is the default, so a written ASC only has to be consumed.
            s->ascending = 1;
            if (accept_kw(VDB_KW_DESC)) s->ascending = 0;
            else accept_kw(VDB_KW_ASC);
            vdb_list_append(sort, s);
        } while (accept_punct(','));
    }
    return ok_code(vdb_new_select(query, sort));
}

// ---- Queries -----------------------------------------------------------------------

VdbQueryExpr* Parser::query_expression() {
    Depth depth(*this);
    if (depth.too_deep()) return nullptr;
    // UNION groups from the left: "a UNION ALL b UNION c" becomes union(1, union(0, a, b), c), so
    // the last step removes duplicates from the rows of all three. Parentheses change the
    // grouping.
    VdbQueryExpr* left = query_term();
    while (left && accept_kw(VDB_KW_UNION)) {
        int dedup = accept_kw(VDB_KW_ALL) ? 0 : 1;
        VdbQueryExpr* right = query_term();
        if (!right) return nullptr;
        left = ok(vdb_new_union(dedup, left, right));
    }
    return left;
}

VdbQueryExpr* Parser::query_term() {
    if (accept_punct('(')) {
        // Parentheses leave no node of their own; the shape of the tree keeps the grouping. The
        // nested query_expression() counts the level towards the depth limit.
        VdbQueryExpr* inner = query_expression();
        if (!inner || !expect_punct(')')) return nullptr;
        return inner;
    }
    if (!is_kw(VDB_KW_SELECT)) {
        fail();
        return nullptr;
    }
    VdbQuerySpec* qblock = query_spec();
    return qblock ? ok(vdb_new_query_term(qblock)) : nullptr;
}

VdbQuerySpec* Parser::query_spec() {
    Depth depth(*this);
    if (depth.too_deep() || !expect_kw(VDB_KW_SELECT)) return nullptr;
    int distinct = 0;
    // ALL is the default and is only consumed; distinct stays 0.
    if (accept_kw(VDB_KW_DISTINCT)) distinct = 1;
    else accept_kw(VDB_KW_ALL);
    // Opened before the select list so that the columns and aggregates read from here on belong to
    // this query and not to the one around it. It is closed only after vdb_new_query_spec has run.
    if (!ok(vdb_block_open())) return nullptr;

    // Null stands for "*". The star has to be alone: in "SELECT *, a" the comma stands where FROM
    // is expected.
    VdbExprList* select = nullptr;
    if (!accept_punct('*')) {
        if (!(select = ok(vdb_new<VdbExprList>()))) return nullptr;
        do {
            // The select list comes before FROM, so no table of this query is known while its
            // column references are built.
            VdbExpr* e = value_expression(nullptr);
            if (!e) return nullptr;
            vdb_list_append(select, e);
        } while (accept_punct(','));
    }

    if (!expect_kw(VDB_KW_FROM)) return nullptr;
    auto* texpr = ok(vdb_new<VdbTableExpr>());
    if (!texpr) return nullptr;
    do {
        if (!table_reference(texpr)) return nullptr;
    } while (accept_punct(','));
    if (accept_kw(VDB_KW_WHERE) && !(texpr->where = search_condition())) return nullptr;
    if (accept_kw(VDB_KW_GROUP)) {
        if (!expect_kw(VDB_KW_BY)) return nullptr;
        do {
            VdbColumnSpec* qblock = column_spec();
            if (!qblock) return nullptr;
            // The result of this call shows only in vdb_error, hence the explicit test in place of
            // ok().
            vdb_group_column(qblock);
            if (vdb_error != 0) {
                fail();
                return nullptr;
            }
        } while (accept_punct(','));
    }
    if (accept_kw(VDB_KW_HAVING) && !(texpr->having = search_condition())) return nullptr;

    VdbQuerySpec* qblock = ok(vdb_new_query_spec(distinct, select, texpr));
    vdb_block_close();
    return qblock;
}

// Takes one SELECT in parentheses. A UNION inside them fails, because query_spec() stops before it
// and ")" is expected there.
VdbQuerySpec* Parser::subquery() {
    if (!expect_punct('(')) return nullptr;
    VdbQuerySpec* qblock = query_spec();
    if (!qblock || !expect_punct(')')) return nullptr;
    return qblock;
}

bool Parser::table_reference(VdbTableExpr* texpr) {
    const char* table = identifier();
    if (!table) return false;
    const char* corrname = nullptr;
    // A correlation name follows the table directly, as in "FROM stock s". The word AS is a
    // keyword token and not an identifier, so "FROM stock AS s" is refused.
    if (is(VdbTokenKind::identifier)) {
        corrname = tok().text;
        advance();
    }
    VdbFromEntry* entry = ok(vdb_new_table_ref(table, corrname));
    return entry && ok_code(vdb_from_append(&texpr->from, entry));
}

VdbColumnSpec* Parser::column_spec() {
    const char* first = identifier();
    if (!first) return nullptr;
    // Only the token after the first name shows whether that was a qualifier, so the arguments
    // change places: "s.qty" calls vdb_column_spec("qty", "s"). Without a qualifier an empty text
    // is passed, not null.
    if (accept_punct('.')) {
        const char* name = identifier();
        if (!name) return nullptr;
        return ok(vdb_column_spec(name, first));
    }
    return ok(vdb_column_spec(first, ""));
}

// ---- Conditions ----------------------------------------------------------------------

VdbExpr* Parser::search_condition() {
    Depth depth(*this);
    if (depth.too_deep()) return nullptr;
    // OR binds loosest, then AND, then NOT, one rule for each level: "a = 1 OR b = 2 AND c = 3"
    // becomes OR(a = 1, AND(b = 2, c = 3)).
    VdbExpr* left = and_condition();
    while (left && accept_kw(VDB_KW_OR)) {
        VdbExpr* right = and_condition();
        if (!right) return nullptr;
        left = ok(vdb_new_operator(VDB_OP_OR, left, right));
    }
    return left;
}

VdbExpr* Parser::and_condition() {
    VdbExpr* left = not_condition();
    while (left && accept_kw(VDB_KW_AND)) {
        VdbExpr* right = not_condition();
        if (!right) return nullptr;
        left = ok(vdb_new_operator(VDB_OP_AND, left, right));
    }
    return left;
}

VdbExpr* Parser::not_condition() {
    // Needs its own guard because a run of NOTs recurses here directly, without passing through
    // search_condition().
    Depth depth(*this);
    if (depth.too_deep()) return nullptr;
    if (accept_kw(VDB_KW_NOT)) {
        // NOT takes just the next condition: "NOT a = 1 AND b = 2" becomes AND(NOT(a = 1), b = 2).
        VdbExpr* operand = not_condition();
        return operand ? ok(vdb_new_operator(VDB_OP_NOT, operand)) : nullptr;
    }
    if (is_punct('(') && !paren_is_value()) {
        advance();
        VdbExpr* inner = search_condition();
        if (!inner || !expect_punct(')')) return nullptr;
        return inner;
    }
    return predicate();
}

// At a "(" where a condition may start: true when it opens a value, that is,
// when what follows its ")" continues a value or a predicate.
bool Parser::paren_is_value() const {
    // The caller has checked that the current token is a "(", so this entry is its partner. In "(a
    // + 1) * 2 > b" a "*" follows the ")", which means a value; in "(a = 1) AND b = 2" it is AND,
    // which means a condition. Nested parentheses get the same test when the parse reaches them.
    size_t close = match_[pos_];
    // An unclosed "(" is taken for a condition, and the parse then fails at the latest where its
    // ")" is missing.
    if (close == kNoMatch || close + 1 >= toks_.size()) return false;
    const VdbToken& t = toks_[close + 1];
    switch (t.kind) {
    case VdbTokenKind::punct:
        return t.ch == '=' || t.ch == '<' || t.ch == '>' || t.ch == '+' || t.ch == '-' ||
               t.ch == '*' || t.ch == '/';
    case VdbTokenKind::less_equal:
    case VdbTokenKind::not_equal:
    case VdbTokenKind::greater_equal:
    case VdbTokenKind::not_between:
    case VdbTokenKind::not_like:
    case VdbTokenKind::not_in:
        return true;
    case VdbTokenKind::keyword:
        // NOT is not listed because NOT BETWEEN, NOT LIKE and NOT IN arrive as single tokens,
        // handled above. A new predicate keyword must be added here as well as in predicate(), or
        // it will not work after a parenthesised value.
        return t.keyword == VDB_KW_BETWEEN || t.keyword == VDB_KW_IN ||
               t.keyword == VDB_KW_LIKE || t.keyword == VDB_KW_IS;
    default:
        return false;
    }
}

// The comparison operator code of the current token, or 0.
int comparison_op(const VdbToken& t) {
    // predicate() uses the result as a truth value, so every operator code returned here has to be
    // nonzero.
    switch (t.kind) {
    case VdbTokenKind::punct:
        if (t.ch == '=') return VDB_OP_EQ;
        if (t.ch == '<') return VDB_OP_LT;
        if (t.ch == '>') return VDB_OP_GT;
        return 0;
    case VdbTokenKind::less_equal: return VDB_OP_LE;
    case VdbTokenKind::not_equal: return VDB_OP_NE;
    case VdbTokenKind::greater_equal: return VDB_OP_GE;
    default: return 0;
    }
}

VdbExpr* Parser::predicate() {
    // Handled first because EXISTS has no left value; value_expression() would refuse the keyword.
    if (accept_kw(VDB_KW_EXISTS)) {
        VdbQuerySpec* qblock = subquery();
        VdbExpr* node = qblock ? ok(vdb_new_subquery(qblock)) : nullptr;
        return node ? ok(vdb_new_operator(VDB_OP_EXISTS, node)) : nullptr;
    }
    bool bare = false;
    VdbExpr* left = value_expression(&bare);
    if (!left) return nullptr;

    if (int op = comparison_op(tok())) {
        advance();
        if (is_kw(VDB_KW_ALL) || is_kw(VDB_KW_ANY) || is_kw(VDB_KW_SOME)) {
            // Read before stepping over the word. ANY and SOME mean the same and both give 0.
            int all = is_kw(VDB_KW_ALL) ? 1 : 0;
            advance();
            VdbQuerySpec* qblock = subquery();
            return qblock ? ok(vdb_new_quantified(op, all, left, qblock)) : nullptr;
        }
        // Two tokens tell a subquery from a parenthesised value. This holds for the right side
        // only: with a subquery on the left, value_expression() fails at its SELECT.
        if (is_punct('(') && is_kw(VDB_KW_SELECT, 1)) {
            VdbQuerySpec* qblock = subquery();
            VdbExpr* node = qblock ? ok(vdb_new_subquery(qblock)) : nullptr;
            return node ? ok(vdb_new_operator(op, left, node)) : nullptr;
        }
        VdbExpr* right = value_expression(nullptr);
        return right ? ok(vdb_new_operator(op, left, right)) : nullptr;
    }

    if (is_kw(VDB_KW_BETWEEN) || is(VdbTokenKind::not_between)) {
        bool negated = is(VdbTokenKind::not_between);
        advance();
        // value_expression() stops at AND, so the first AND belongs to BETWEEN and a later one
        // joins conditions: "a BETWEEN 1 AND 5 AND b = 2" becomes AND(BETWEEN(a, 1, 5), b = 2).
        VdbExpr* low = value_expression(nullptr);
        if (!low || !expect_kw(VDB_KW_AND)) return nullptr;
        VdbExpr* high = value_expression(nullptr);
        if (!high) return nullptr;
        return wrap_not(negated, ok(vdb_new_operator(VDB_OP_BETWEEN, left, low, high)));
    }

    if (is_kw(VDB_KW_LIKE) || is(VdbTokenKind::not_like)) {
        // Parentheses are enough to lose the mark: "(name) LIKE 'a%'" is refused, because
        // primary() does not report a column inside them as bare.
        if (!bare) {  // the left side of LIKE is a column
            fail();
            return nullptr;
        }
        bool negated = is(VdbTokenKind::not_like);
        advance();
        VdbExpr* pattern = literal_value();
        if (!pattern) return nullptr;
        VdbExpr* escape = nullptr;
        if (accept_kw(VDB_KW_ESCAPE)) escape = literal_value();
        else escape = ok(vdb_new_constant_text(""));
        if (!escape) return nullptr;
        return wrap_not(negated, ok(vdb_new_operator(VDB_OP_LIKE, left, pattern, escape)));
    }

    if (is_kw(VDB_KW_IS)) {
        if (!bare) {  // so is the left side of IS NULL
            fail();
            return nullptr;
        }
        advance();
        // Here NOT is a token of its own, since it stands after IS.
        bool negated = accept_kw(VDB_KW_NOT);
        if (!expect_kw(VDB_KW_NULL)) return nullptr;
        return wrap_not(negated, ok(vdb_new_operator(VDB_OP_IS_NULL, left)));
    }

    if (is_kw(VDB_KW_IN) || is(VdbTokenKind::not_in)) {
        bool negated = is(VdbTokenKind::not_in);
        advance();
        if (is_punct('(') && is_kw(VDB_KW_SELECT, 1)) {
            VdbQuerySpec* qblock = subquery();
            if (!qblock) return nullptr;
            // IN over a subquery is built as "= ANY", and NOT IN as NOT over that.
            return wrap_not(negated, ok(vdb_new_quantified(VDB_OP_EQ, 0, left, qblock)));
        }
        if (!expect_punct('(')) return nullptr;
        auto* list = ok(vdb_new<VdbExprList>());
        if (!list) return nullptr;
        do {
            // List items are literals or binds, and at least one is needed; "IN (1, NULL)" and "IN
            // ()" both fail.
            VdbExpr* item = literal_value();
            if (!item) return nullptr;
            vdb_list_append(list, item);
        } while (accept_punct(','));
        if (!expect_punct(')')) return nullptr;
        return wrap_not(negated, ok(vdb_new_in_list(left, list)));
    }

    // A value with no comparison or predicate after it is not a condition, so "WHERE a" ends here.
    fail();
    return nullptr;
}

// ---- Values --------------------------------------------------------------------------

// *bare, when asked, tells whether the value is a column reference alone.
VdbExpr* Parser::value_expression(bool* bare) {
    Depth depth(*this);
    if (depth.too_deep()) return nullptr;
    // Only the first term can make the value bare, and an operator after it takes that back: "a"
    // is bare, "a + 1" is not.
    VdbExpr* left = term(bare);
    while (left && (is_punct('+') || is_punct('-'))) {
        int op = is_punct('+') ? VDB_OP_ADD : VDB_OP_SUB;
        advance();
        VdbExpr* right = term(nullptr);
        if (!right) return nullptr;
        // Taking the tree so far as the left operand groups from the left, so 10 - 4 - 3 is (10 -
        // 4) - 3 = 3. term() does the same for "*" and "/", one level tighter.
        left = ok(vdb_new_operator(op, left, right));
        if (bare) *bare = false;
    }
    return left;
}

VdbExpr* Parser::term(bool* bare) {
    VdbExpr* left = factor(bare);
    while (left && (is_punct('*') || is_punct('/'))) {
        int op = is_punct('*') ? VDB_OP_MUL : VDB_OP_DIV;
        advance();
        VdbExpr* right = factor(nullptr);
        if (!right) return nullptr;
        left = ok(vdb_new_operator(op, left, right));
        if (bare) *bare = false;
    }
    return left;
}

VdbExpr* Parser::factor(bool* bare) {
    if (is_punct('+') || is_punct('-')) {
        int op = is_punct('+') ? VDB_OP_PLUS : VDB_OP_NEG;
        advance();
        if (bare) *bare = false;
        // The sign covers a primary and not a product: "-a * b" is (-a) * b. Only one sign is
        // accepted, as primary() takes none itself.
        VdbExpr* operand = primary(nullptr);
        return operand ? ok(vdb_new_operator(op, operand)) : nullptr;
    }
    return primary(bare);
}

VdbExpr* Parser::primary(bool* bare) {
    // Cleared first, so that just the identifier case below sets it and every other form needs no
    // care.
    if (bare) *bare = false;
    const VdbToken& t = tok();
    switch (t.kind) {
    case VdbTokenKind::bind: {
        const char* name = t.text;
        advance();
        return ok(vdb_new_bind(name));
    }
    case VdbTokenKind::string: {
        const char* text = t.text;
        advance();
        return ok(vdb_new_constant_text(text));
    }
    case VdbTokenKind::real: {
        double v = t.real;
        advance();
        return ok(vdb_new_constant_real(v));
    }
    case VdbTokenKind::integer: {
        int32_t v = t.integer;
        advance();
        return ok(vdb_new_constant_integer(v));
    }
    case VdbTokenKind::identifier: {
        VdbColumnSpec* qblock = column_spec();
        if (!qblock) return nullptr;
        if (bare) *bare = true;
        return ok(vdb_new_column_ref(qblock));
    }
    // Arrives from the scanner as one token and has no argument; set_function() has no branch for
    // "*".
    case VdbTokenKind::count_star:
        advance();
        return ok(vdb_new_aggregate(VDB_FN_COUNT_STAR, VDB_QUANT_ALL, nullptr));
    // Every keyword goes there, including those that cannot start a value, such as NULL or SELECT,
    // which it refuses.
    case VdbTokenKind::keyword:
        return set_function();
    case VdbTokenKind::punct:
        if (t.ch == '(') {
            advance();
            VdbExpr* inner = value_expression(nullptr);
            if (!inner || !expect_punct(')')) return nullptr;
            return inner;
        }
        break;
    default:
        break;
    }
    fail();
    return nullptr;
}

VdbExpr* Parser::set_function() {
    int function = 0;
    switch (tok().keyword) {
    case VDB_KW_AVG: function = VDB_FN_AVG; break;
    case VDB_KW_MAX: function = VDB_FN_MAX; break;
    case VDB_KW_MIN: function = VDB_FN_MIN; break;
    case VDB_KW_SUM: function = VDB_FN_SUM; break;
    case VDB_KW_COUNT: function = VDB_FN_COUNT; break;
    default:
        fail();
        return nullptr;
    }
    advance();
    if (!expect_punct('(')) return nullptr;
    int quantifier = VDB_QUANT_ALL;
    VdbExpr* argument = nullptr;
    if (accept_kw(VDB_KW_DISTINCT)) {
        quantifier = VDB_QUANT_DISTINCT;
        // After DISTINCT only a column is accepted, so "SUM(DISTINCT a + 1)" fails at the "+".
        // Without it, or with ALL, the argument may be a full expression.
        VdbColumnSpec* qblock = column_spec();
        argument = qblock ? ok(vdb_new_column_ref(qblock)) : nullptr;
    } else {
        accept_kw(VDB_KW_ALL);
        argument = value_expression(nullptr);
    }
    if (!argument || !expect_punct(')')) return nullptr;
    return ok(vdb_new_aggregate(function, quantifier, argument));
}

VdbExpr* Parser::literal_value() {
    const VdbToken& t = tok();
    if (t.kind == VdbTokenKind::bind) {
        const char* name = t.text;
        advance();
        return ok(vdb_new_bind(name));
    }
    if (t.kind == VdbTokenKind::string) {
        const char* text = t.text;
        advance();
        return ok(vdb_new_constant_text(text));
    }
    bool negative = false;
    if (is_punct('+') || is_punct('-')) {
        // A sign must be followed by a number, so a signed bind is refused. Stepping over the sign
        // before fail() lets it see the next token, which gives the out-of-memory code if the scan
        // ended there.
        if (!is(VdbTokenKind::integer, 1) && !is(VdbTokenKind::real, 1)) {
            advance();
            fail();
            return nullptr;
        }
        // The sign is folded into the constant: -7 becomes the integer -7, where factor() would
        // build a negation over 7.
        negative = is_punct('-');
        advance();
    }
    if (is(VdbTokenKind::integer)) {
        int32_t v = tok().integer;  // 0 .. 2147483647, so negating is safe
        advance();
        return ok(vdb_new_constant_integer(negative ? -v : v));
    }
    if (is(VdbTokenKind::real)) {
        double v = tok().real;
        advance();
        return ok(vdb_new_constant_real(negative ? -v : v));
    }
    fail();
    return nullptr;
}

}  // namespace

int vdb_parse() {
    // The token vectors report exhausted memory by an exception, which must not reach the callers.
    // The parser is created inside the try, so its destructor has run before the code is set.
    try {
        Parser parser;
        return parser.run();
    } catch (const std::bad_alloc&) {
        vdb_error = VDB_E_NOMEM;
        return 1;
    }
}

int vdb_parse_statement(VdbStatement* st, const char* text) {
    vdb_error = 0;
    if (!st) return vdb_error = VDB_E_BAD_HANDLE;
    // The actions take no statement argument, so the statement and its pool have to be in place
    // before the first of them runs.
    vdb_current_statement = st;
    vdb_pool_push(&st->pool);
    vdb_statement_clear(st);

    // One buffer for the texts of the whole statement is sized before the scan. Token texts are
    // used during the parse, so it may be freed only after vdb_parse() has returned.
    int size = vdb_scan_literal_size(text);
    char* literal = size > 0 ? static_cast<char*>(vdb_mem_alloc(static_cast<size_t>(size))) : nullptr;
    if (vdb_error == 0) {
        vdb_scan_reset(text, literal, size);
        // Only a failure that left no code is a plain syntax error; a more precise code set on the
        // way is kept.
        if (vdb_parse() != 0 && vdb_error == 0) vdb_error = VDB_E_SYNTAX;
    }
    if (literal) {
        // Saved and put back so that freeing the buffer cannot change the code returned.
        int code = vdb_error;
        vdb_mem_free(literal);
        vdb_error = code;
    }
    // Makes the scanner let go of the caller's text and of the buffer just freed.
    vdb_scan_reset(nullptr, nullptr, 0);
    // Removes what the actions built before the failure, so no half-made statement is left in the
    // handle. It runs before the statement's pool is popped.
    if (vdb_error != 0) vdb_statement_clear(st);
    vdb_pool_pop();
    vdb_current_statement = nullptr;
    return vdb_error;
}
