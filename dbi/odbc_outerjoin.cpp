// Outer-join rewriting; see odbc_outerjoin.h.
//
// A clause runs from ":{" to the first "}" after it, outside quoted literals.
// Its parts are read as words (letters, digits, "_"), compared without regard
// to case:
//   :{outerjoin <table> [alias] LEFT|RIGHT|FULL... OUTER JOIN <table> [alias]
//      ON [q.]col = [q.]col [and [q.]col = [q.]col ...]}
// The FROM-side text is the fragments 1 to 5 (table part, join word, right
// table part with the ON word, the ON conditions, the closing text); the
// WHERE text, when the engine has one, fragments 7 and 8 per condition.
#include "dbi/odbc_outerjoin.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbi/connection.h"
#include "dbi/engine.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "sm_alloc.h"

namespace {

// Fragment requests.
constexpr int kFragLeftPart = DMOP_OJ_1;
// Requests are offsets from DMOP_OJ_1, so these values and the engine's fragment numbering must
// keep the same order.
constexpr int kFragJoinWord = DMOP_OJ_1 + 1;
constexpr int kFragRightPart = DMOP_OJ_1 + 2;
constexpr int kFragOnCondition = DMOP_OJ_1 + 3;
constexpr int kFragClose = DMOP_OJ_1 + 4;
// Offset 5 is not requested here: counted from 1, the fragments are 1 to 5, then 7 and 8.
constexpr int kFragWhereCondition = DMOP_OJ_1 + 6;
constexpr int kFragWhereText = DMOP_OJ_1 + 7;


// Only the first word.size() characters are compared, so text may go on after them; equal_nocase
// adds the length test. The casts matter because std::tolower is undefined for negative char
// values other than EOF.
bool starts_with_nocase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[k])) != std::tolower(static_cast<unsigned char>(word[k])))
            return false;
    return true;
}
bool equal_nocase(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_nocase(a, b); }

// Byte offsets into the scanned text. In "a :{x} b" start is 2 and end is 5, so the inner text is
// the one character from start + 2, and the rest of the statement begins at end + 1.
struct ClauseSpan {
    size_t start;  // at ":{"
    size_t end;    // at "}"
};

// Finds the next clause from pos: 1 found, 0 none, DBI_MSG_OUTER_JOIN_SYNTAX
// for a ":{" without its "}".
int clause_find(std::string_view text, size_t pos, const EngineRecord* engine, ClauseSpan* out) {
    const char* quotes = engine->quote_chars != nullptr ? engine->quote_chars : "";
    const char escape = engine->quote_char;
    bool have_start = false;
    size_t start = 0;
    size_t k = pos;
    while (k < text.size()) {
        char c = text[k];
        // strchr also matches the terminating zero of its string, so a NUL byte has to be ruled
        // out first or it would count as a quote.
        if (c != '\0' && std::strchr(quotes, c) != nullptr) {
            const char open = c;
            ++k;
            while (k < text.size()) {
                char d = text[k];
                // The escape character takes the next one literally; when it is
                // the quote itself, only a doubled quote is an escape.
                if (escape != '\0' && d == escape && (escape != open || (k + 1 < text.size() && text[k + 1] == open))) {
                    // With ' as both quote and escape, 'it''s' passes the doubled quote here in
                    // one step and ends at the last one. The step may take k past the end, which
                    // the loop conditions allow for.
                    k += 2;
                    continue;
                }
                if (d == open) break;
                ++k;
            }
            // Steps over the closing quote. For a literal that is never closed, k is already at or
            // past the end and the outer loop stops too.
            ++k;
            continue;
        }
        if (escape != '\0' && c == escape) {
            if (k + 1 >= text.size()) break;
            k += 2;
            continue;
        }
        if (c == ':' && k + 1 < text.size() && text[k + 1] == '{') {
            // A further ":{" before the "}" moves start forward, so the span reported is the
            // innermost one. A "}" with no ":{" before it is plain text.
            have_start = true;
            start = k;
            k += 2;
            continue;
        }
        if (c == '}' && have_start) {
            out->start = start;
            out->end = k;
            return 1;
        }
        ++k;
    }
    return have_start ? DBI_MSG_OUTER_JOIN_SYNTAX : 0;
}

// Reads words and punctuation of a clause body.
class ClauseReader {
public:
    // The reader and the words it returns are views into the body, so the statement behind it must
    // stay unchanged while they are in use.
    explicit ClauseReader(std::string_view body) : body_(body) {}
    // The next word (empty at the end or before punctuation).
    std::string_view word() {
        // Punctuation is not consumed: an empty word leaves pos_ in front of it, and the caller
        // tells it from the end of the body with take or at_end.
        skip_blanks();
        size_t begin = pos_;
        while (pos_ < body_.size() && dbi_is_word_char(body_[pos_])) ++pos_;
        return body_.substr(begin, pos_ - begin);
    }
    // Takes the character c when it comes next (after blanks).
    bool take(char c) {
        skip_blanks();
        if (pos_ < body_.size() && body_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool at_end() {
        skip_blanks();
        return pos_ >= body_.size();
    }

private:
    void skip_blanks() {
        while (pos_ < body_.size() && dbi_is_blank(body_[pos_])) ++pos_;
    }
    std::string_view body_;
    size_t pos_ = 0;
};

// Only the beginning of the word counts. The result 0 makes clause_rewrite treat the word after
// the left table as an alias.
int join_type_of(std::string_view word) {
    if (starts_with_nocase(word, "LEFT")) return DBI_JOIN_LEFT;
    if (starts_with_nocase(word, "RIGHT")) return DBI_JOIN_RIGHT;
    if (starts_with_nocase(word, "FULL")) return DBI_JOIN_FULL;
    return 0;
}

// The parsed clause with its texts kept as strings.
struct Clause {
    std::string left_table, right_table, left_alias, right_alias;
    // These flags decide whether the engine gets a null alias or a text, while the built-in
    // fragments use the alias strings directly, which are empty when no alias was given.
    bool has_left_alias = false, has_right_alias = false;
    int join_type = 0;
};

// The texts of the clause record handed to the engine.
struct ClauseRecord {
    OuterJoinClause record{};
    std::string left_column, right_column;
    Clause* clause = nullptr;
    // The record only borrows the strings' buffers. Assigning or swapping a string can move its
    // buffer, so the pointers are taken afresh before each engine call.
    void refresh() {
        record.left_table = clause->left_table.data();
        record.right_table = clause->right_table.data();
        record.left_alias = clause->has_left_alias ? clause->left_alias.data() : nullptr;
        record.right_alias = clause->has_right_alias ? clause->right_alias.data() : nullptr;
        record.left_column = left_column.data();
        record.right_column = right_column.data();
        record.join_type = clause->join_type;
    }
};

// Constructing a std::string from a null pointer is undefined, hence the test.
std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Asks the engine for fragment op; an empty answer (or none) builds it from
// the table. 0 or the engine's answer.
int fragment(int op, ClauseRecord& rec, const OuterJoinTable* table, std::string* out) {
    EngineRecord* engine = dbi_engine_current();
    rec.refresh();
    // engine->data is the channel for the answer. Clearing it before the call keeps an old pointer
    // from being taken for a new answer, and clearing it afterwards leaves no reference to a text
    // that is freed below.
    engine->data = nullptr;
    int result = dbi_support_call_obj(op, &rec.record, nullptr);
    char* answer = engine->data;
    engine->data = nullptr;
    if (result != 0) return result;
    if (answer != nullptr && answer[0] != '\0') {
        *out = answer;
        sm_ffree(answer);
        return 0;
    }
    sm_ffree(answer);
    // Without a table every part of it reads as empty, so the fragments consist of just the table
    // names, aliases and blanks.
    OuterJoinTable empty{};
    const OuterJoinTable& t = table != nullptr ? *table : empty;
    const Clause& c = *rec.clause;
    // A missing operator gives an empty piece, which is how a table keeps conditions out of the ON
    // or the WHERE text. Columns "a.id" and "b.id" with the operator " = " give "a.id = b.id".
    auto pair = [&](const char* op_text) {
        std::string operator_text = text_or_empty(op_text);
        return operator_text.empty() ? std::string() : rec.left_column + operator_text + rec.right_column;
    };
    switch (op) {
        // With no prefix, table "emp" and alias "e" this gives " emp e "; the blanks keep the
        // names apart from the join word that follows.
        case kFragLeftPart: *out = text_or_empty(t.prefix) + " " + c.left_table + " " + c.left_alias + " "; break;
        case kFragJoinWord: *out = text_or_empty(t.join_word); break;
        case kFragRightPart: *out = " " + c.right_table + " " + c.right_alias + " " + text_or_empty(t.on_word); break;
        case kFragOnCondition: *out = pair(t.on_operator); break;
        case kFragClose: *out = text_or_empty(t.suffix); break;
        case kFragWhereCondition: *out = pair(t.where_operator); break;
        case kFragWhereText: *out = text_or_empty(t.where_text); break;
        default: out->clear(); break;
    }
    return 0;
}

// Reads one side of a condition: "q.col" or "col".
bool condition_side(ClauseReader& reader, std::string* side) {
    std::string_view first = reader.word();
    if (first.empty()) return false;
    // Blanks around the dot are accepted and dropped, so "q . col" becomes "q.col". Only one
    // qualifier is read: in "s.t.col" the second dot is left over and the clause fails as a syntax
    // error.
    if (reader.take('.')) {
        std::string_view column = reader.word();
        if (column.empty()) return false;
        *side = std::string(first) + "." + std::string(column);
    } else {
        *side = std::string(first);
    }
    return true;
}

// Parses a clause body into the FROM-side text and the WHERE text.
int clause_rewrite(std::string_view body, std::vector<std::string>& remembered, std::string* from_text,
                   std::string* where_text) {
    EngineRecord* engine = dbi_engine_current();
    ClauseReader reader(body);
    Clause clause;
    std::string_view word = reader.word();
    if (word.empty()) return DBI_MSG_OUTER_JOIN_SYNTAX;
    clause.left_table = word;
    // The word after the left table is either the join word or an alias; in the second case the
    // join word must come next.
    word = reader.word();
    clause.join_type = join_type_of(word);
    if (clause.join_type == 0) {
        if (word.empty()) return DBI_MSG_OUTER_JOIN_SYNTAX;
        clause.left_alias = word;
        clause.has_left_alias = true;
        clause.join_type = join_type_of(reader.word());
        if (clause.join_type == 0) return DBI_MSG_OUTER_JOIN_SYNTAX;
    }
    // The two reads depend on || evaluating left to right: OUTER is consumed before JOIN.
    if (!equal_nocase(reader.word(), "OUTER") || !equal_nocase(reader.word(), "JOIN")) return DBI_MSG_OUTER_JOIN_SYNTAX;
    word = reader.word();
    if (word.empty()) return DBI_MSG_OUTER_JOIN_SYNTAX;
    clause.right_table = word;
    word = reader.word();
    if (!equal_nocase(word, "ON")) {
        if (word.empty()) return DBI_MSG_OUTER_JOIN_SYNTAX;
        clause.right_alias = word;
        clause.has_right_alias = true;
        if (!equal_nocase(reader.word(), "ON")) return DBI_MSG_OUTER_JOIN_SYNTAX;
    }

    // The join type the connection can express.
    const int flags = engine->conn != nullptr ? engine->conn->flags : 0;
    // A connection with no outer-join flag at all gets its own message; one that has some flag,
    // but none that fits this join, ends with -1 further down.
    if ((flags & (CONN_LEFT_JOIN | CONN_RIGHT_JOIN | CONN_FULL_JOIN)) == 0) return DBI_MSG_OUTER_JOIN_UNSUPPORTED;
    bool swap = false;
    int table_type = 0;
    if (clause.join_type == DBI_JOIN_FULL) {
        if ((flags & CONN_FULL_JOIN) != 0) table_type = DBI_JOIN_FULL;
    } else if (clause.join_type == DBI_JOIN_LEFT) {
        if ((flags & CONN_LEFT_JOIN) != 0) {
            table_type = DBI_JOIN_LEFT;
        } else if ((flags & CONN_RIGHT_JOIN) != 0) {
            table_type = DBI_JOIN_RIGHT;
            // "a LEFT JOIN b" selects the same rows as "b RIGHT JOIN a", so a connection with only
            // one direction can serve both once the sides are exchanged.
            swap = true;
        }
    } else {
        if ((flags & CONN_RIGHT_JOIN) != 0) {
            table_type = DBI_JOIN_RIGHT;
        } else if ((flags & CONN_LEFT_JOIN) != 0) {
            table_type = DBI_JOIN_LEFT;
            swap = true;
        }
    }
    // Reached by a full join without CONN_FULL_JOIN, and by a left or right join when
    // CONN_FULL_JOIN is the only flag set.
    if (table_type == 0) return -1;
    // Tables, aliases and alias flags must move together, and the join type follows, so that the
    // engine sees the join as it will be written.
    if (swap) {
        std::swap(clause.left_table, clause.right_table);
        std::swap(clause.left_alias, clause.right_alias);
        std::swap(clause.has_left_alias, clause.has_right_alias);
        clause.join_type = table_type;
    }
    // Join types count from 1, as 0 means none, while the array starts at 0. The type used is the
    // one the connection can express, not necessarily the one in the clause.
    const auto* table = static_cast<const OuterJoinTable*>(engine->outer_join_tables[table_type - 1]);

    ClauseRecord rec;
    rec.clause = &clause;
    std::string on_list;
    std::string where_list;
    // Each pass reads one "left = right" condition and adds its pieces to both lists; the loop
    // ends only when the body is used up.
    for (;;) {
        std::string left, right;
        if (!condition_side(reader, &left) || !reader.take('=') || !condition_side(reader, &right))
            return DBI_MSG_OUTER_JOIN_SYNTAX;
        // Keeps the left column with the left table: after the tables are exchanged, "a.id = b.id"
        // goes on as "b.id" and "a.id".
        if (swap) std::swap(left, right);
        rec.left_column = left;
        rec.right_column = right;
        std::string piece;
        int result = fragment(kFragOnCondition, rec, table, &piece);
        if (result != 0) return result;
        on_list += piece;
        result = fragment(kFragWhereCondition, rec, table, &piece);
        if (result != 0) return result;
        where_list += piece;
        // This text follows the WHERE condition directly, without a separator, and is added once
        // per condition.
        result = fragment(kFragWhereText, rec, table, &piece);
        if (result != 0) return result;
        where_list += piece;
        word = reader.word();
        if (word.empty()) {
            // An empty word means either the end of the body or stray punctuation, and only the
            // first is valid.
            if (!reader.at_end()) return DBI_MSG_OUTER_JOIN_SYNTAX;
            break;
        }
        if (!equal_nocase(word, "and")) return DBI_MSG_OUTER_JOIN_SYNTAX;
        // A list that is still empty gets no "and". With ON operator "=" and no WHERE operator or
        // text, "a.x = b.x and a.y = b.y" gives the ON list "a.x=b.x and a.y=b.y" and an empty
        // WHERE list, so no WHERE text is inserted.
        if (!on_list.empty()) on_list += " and ";
        if (!where_list.empty()) where_list += " and ";
    }
    // The remaining fragments belong to the whole clause, so the engine must not see the columns
    // of the last condition.
    rec.left_column.clear();
    rec.right_column.clear();

    std::string left_part, join_word, right_part, close;
    for (auto [op, out] : {std::pair{kFragLeftPart, &left_part}, std::pair{kFragRightPart, &right_part}}) {
        int result = fragment(op, rec, table, out);
        if (result != 0) return result;
        // The comparison is on the finished fragment text, alias included, against the table parts
        // of this clause and of earlier clauses in the same statement.
        for (const std::string& seen : remembered)
            if (seen == *out) return DBI_MSG_OUTER_JOIN_MULTIPLE_TABLE;
        remembered.push_back(*out);
    }
    int result = fragment(kFragJoinWord, rec, table, &join_word);
    if (result == 0) result = fragment(kFragClose, rec, table, &close);
    if (result != 0) return result;
    *from_text = left_part + join_word + right_part + on_list + close;
    *where_text = where_list;
    return 0;
}

// Skips a quoted literal starting at pos (its quote character); pos ends after it.
void literal_skip(std::string_view text, size_t& pos, const EngineRecord* engine) {
    // pos must stand on the opening quote. If the literal is not closed, pos ends at or beyond the
    // end of the text, so callers have to test it before reading on.
    const char open = text[pos++];
    while (pos < text.size()) {
        char c = text[pos];
        // The same escape rule as in clause_find; the two must agree on where a literal ends.
        if (engine->quote_char != '\0' && c == engine->quote_char &&
            (c != open || (pos + 1 < text.size() && text[pos + 1] == open))) {
            pos += 2;
            continue;
        }
        ++pos;
        if (c == open) return;
    }
}

// Finds the WHERE clause of text: *start just after "where" (and its blanks),
// *end at GROUP BY, ORDER BY, HAVING, a ")" or the end. Without a WHERE
// clause *start is *end and the result false.
bool where_find(std::string_view text, const EngineRecord* engine, size_t* start, size_t* end) {
    const char* quotes = engine->quote_chars != nullptr ? engine->quote_chars : "";
    bool found = false;
    size_t pos = 0;
    *end = text.size();
    while (pos < text.size()) {
        while (pos < text.size() && dbi_is_blank(text[pos])) ++pos;
        if (pos >= text.size()) break;
        const size_t word_start = pos;
        const char c = text[pos];
        std::string_view rest = text.substr(word_start);
        // Keywords are looked for only where a blank-separated word begins. A ")" at this level
        // closes a parenthesis opened before this text, so what follows it is outside the query
        // being searched.
        if (c == ')' || starts_with_nocase(rest, "having")) {
            *end = word_start;
            break;
        }
        for (const char* lead : {"group", "order"}) {
            if (!starts_with_nocase(rest, lead)) continue;
            size_t k = std::strlen(lead);
            // The blank is required, so a name such as "group_id" does not end the search, and any
            // number of blanks may stand before "by".
            if (k < rest.size() && !dbi_is_blank(rest[k])) continue;
            while (k < rest.size() && dbi_is_blank(rest[k])) ++k;
            if (starts_with_nocase(rest.substr(k), "by")) {
                *end = word_start;
                if (!found) *start = *end;
                return found;
            }
        }
        if (c != '\0' && std::strchr(quotes, c) != nullptr) {
            while (pos < text.size() && std::strchr(quotes, text[pos]) != nullptr && text[pos] != '\0')
                literal_skip(text, pos, engine);
            while (pos < text.size() && !dbi_is_blank(text[pos])) ++pos;
            continue;
        }
        if (c == '(') {
            // A parenthesised group is skipped as a whole, so the "where" of a subquery is not
            // taken for the outer one. Literals inside are skipped first because a ")" in them
            // must not change the depth.
            int depth = 0;
            while (pos < text.size()) {
                char d = text[pos];
                if (d != '\0' && std::strchr(quotes, d) != nullptr) {
                    literal_skip(text, pos, engine);
                    continue;
                }
                ++pos;
                if (d == '(') ++depth;
                if (d == ')' && --depth == 0) break;
            }
            continue;
        }
        while (pos < text.size() && !dbi_is_blank(text[pos])) ++pos;
        // Only the first "where" sets start; the scan then goes on to find where its conditions
        // end. For " where x = 1 order by y" start is 7 and end is 13.
        if (!found && equal_nocase(text.substr(word_start, pos - word_start), "where")) {
            found = true;
            while (pos < text.size() && dbi_is_blank(text[pos])) ++pos;
            *start = pos;
        }
    }
    if (!found) *start = *end;
    return found;
}

}  // namespace

// Rewrites the outer-join clauses of a statement one after another, each on the result of the one
// before. *text must be a block that sm_ffree can release; it is replaced only after everything
// has succeeded, so on an error the caller still has the original statement.
int dbi_outer_join_rewrite(char** text) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    if (text == nullptr || *text == nullptr) return 0;
    std::string statement = *text;
    // Kept across all clauses of the statement, so that a table part repeated in a later clause is
    // noticed.
    std::vector<std::string> remembered;
    bool changed = false;
    size_t pos = 0;
    for (;;) {
        ClauseSpan span{};
        int found = clause_find(statement, pos, engine, &span);
        if (found == 0) break;
        if (found != 1) return found;
        // A view into statement, which is why statement is reassigned only after the clause has
        // been parsed and its texts are built.
        std::string_view inner = std::string_view(statement).substr(span.start + 2, span.end - span.start - 2);
        if (!starts_with_nocase(inner, "outerjoin")) {
            // Other ":{...}" clauses stay as they are, and the search resumes after their "}".
            pos = span.end + 1;
            continue;
        }
        // "outerjoin" and one separator character.
        std::string_view body = inner.substr(std::min<size_t>(inner.size(), 10));
        // The limit above matters for a clause of just "outerjoin": its 9 characters leave an
        // empty body, which clause_rewrite answers with a syntax error, whereas substr would throw
        // for a position past the end.
        std::string from_text, where_text;
        int result = clause_rewrite(body, remembered, &from_text, &where_text);
        if (result != 0) return result;
        std::string before = statement.substr(0, span.start);
        std::string after = statement.substr(span.end + 1);
        std::string rewritten = before + from_text;
        if (where_text.empty()) {
            rewritten += after;
        } else {
            size_t start = 0;
            size_t end = 0;
            if (where_find(after, engine, &start, &end)) {
                // The existing conditions go into parentheses so that an "or" among them cannot
                // bind differently next to the added "and". With W as the new text, " where x = 1
                // order by y" becomes " where W and (x = 1 ) order by y".
                rewritten += after.substr(0, start) + where_text + " and (" + after.substr(start, end - start) + ")" +
                             " " + after.substr(end);
            } else {
                // Here end is the place before GROUP BY, ORDER BY, HAVING or a closing
                // parenthesis, where a new WHERE clause has to stand.
                rewritten += after.substr(0, end) + " where " + where_text + " " + after.substr(end);
            }
        }
        statement = std::move(rewritten);
        // Continues right after the generated FROM text, which is therefore not scanned again.
        // Later clauses are still found, and their WHERE text joins the one inserted here.
        pos = before.size() + from_text.size();
        changed = true;
    }
    if (!changed) return 0;
    // The copy is made before the old block is freed, so a failed allocation leaves *text valid
    // and unchanged.
    char* copy = sm_strdup(statement.c_str());
    if (copy == nullptr) return SM_MALLOC;
    sm_ffree(*text);
    *text = copy;
    return 0;
}
