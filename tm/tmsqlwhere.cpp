// WHERE conditions of a generated SELECT: the query-by-form conditions of
// widgets, the relations of links (sequential links select the child rows of
// one parent row, server links join parent and child in one statement, as an
// inner join or through an outer-join clause), and the value texts of bind
// variables.
//
// Values are never written into a condition: a widget's value, a field
// reference and a literal of a relation are bind variables ("::w0" for
// widget values, counted on the child bind list; "::l0" for values from the
// parent side, counted on the parent bind list), whose values the execute
// statement lists after " using ". The literal's own text, quotes included,
// is the bind's value.
//
// A relation is three words: the parent side, the child side and the kind
// ("join" or "lookup"). A side is a literal (quoted or a number), a field
// reference ("::name" with an optional "[occurrence]"), or a column name.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dm_dbi.h"
#include "foundation/textutil.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "tm/tmsql.h"

namespace {

constexpr const char* kRelationCaller = "gensql: dm_parse_relation";
constexpr const char* kOuterCaller = "gensql: gen_add_to_select_from_outer_join";

constexpr int kWhereUseIfNull = 65;
constexpr size_t kColumnMax = 31;
constexpr size_t kFieldNameMax = 31;

int g_empty_is_null = 0;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.'; }
const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

bool starts_nocase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool equal_nocase(const std::string& a, const char* b) { return gen_equal_nocase(a.c_str(), b); }

// The end of a quoted text that begins at p, or null when it does not end.
// As everywhere in the runtime, a backslash before an escapable character
// (a quote, a colon or a backslash) makes it part of the text.
const char* quoted_end(const char* p) {
    const char quote = *p;
    for (const char* q = p + 1; *q != '\0'; ++q) {
        if (*q == '\\' && txt_is_escapable(static_cast<unsigned char>(q[1]))) ++q;
        else if (*q == quote) return q + 1;
    }
    return nullptr;
}

// The length of a field name at p: "#" and digits, "*", "@" and a name, or a
// name; 0 when none reads.
size_t field_name_length(const char* p) {
    const char* q = p;
    if (*q == '#') {
        ++q;
        if (std::isdigit(static_cast<unsigned char>(*q)) == 0) return 0;
        while (std::isdigit(static_cast<unsigned char>(*q)) != 0) ++q;
        return static_cast<size_t>(q - p);
    }
    if (*q == '*') return 1;
    if (*q == '@') ++q;
    if (std::isalpha(static_cast<unsigned char>(*q)) == 0 && *q != '_') return 0;
    while (is_name_char(*q)) ++q;
    return static_cast<size_t>(q - p);
}

// The length of a number at p: an optional sign, digits with at most one
// point; 0 when no digit reads.
size_t number_length(const char* p) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    bool digits = false, point = false;
    for (;; ++q) {
        if (std::isdigit(static_cast<unsigned char>(*q)) != 0) digits = true;
        else if (*q == '.' && !point) point = true;
        else break;
    }
    return digits ? static_cast<size_t>(q - p) : 0;
}

// The view's widget for a column, or the value of a linked key or insert
// entry of its record. False when none.
bool parent_column_value(const char* tv_name, const std::string& column, SqlBindItem* bind) {
    if (FieldRecord* widget = tm_tv_column_widget(tm_tv_object(tv_name, nullptr), column.c_str())) {
        bind->value = tm_member_name(widget);
        bind->occurrence = 0;
        bind->relativity = DM_GEN_RELATIVE_TO_PARENT;
        return true;
    }
    TmTableView* view = tm_tv_lookup(tv_name);
    if (view == nullptr) return false;
    for (const std::vector<TmColumn>* list : {&view->key_columns, &view->insert_columns}) {
        for (const TmColumn& entry : *list) {
            if (entry.column != column || (entry.flags & TM_COL_LINKED) == 0) continue;
            if (entry.value_kind == 2) {
                bind->value = entry.value;
                bind->relativity = DM_GEN_ABSOLUTE_OCCUR;
            } else {
                bind->value = "@bi(" + entry.value + ")";
                bind->relativity = DM_GEN_RELATIVE_TO_PARENT;
            }
            bind->occurrence = 0;
            return true;
        }
    }
    return false;
}

// One side of a relation, read without effects. The reading stops at the
// end of the side.
struct SideScan {
    RelationWords::Kind kind = RelationWords::kColumn;
    std::string text;
    const char* end = nullptr;
};

SideScan scan_side(const char* p) {
    SideScan s;
    p = skip_blanks(p);
    const char* start = p;
    if (is_quote(*p)) {
        s.kind = RelationWords::kLiteral;
        const char* end = quoted_end(p);
        p = end != nullptr ? end : p + std::strlen(p);
    } else {
        if (*p == ':') s.kind = RelationWords::kField;
        else if (std::isdigit(static_cast<unsigned char>(*p)) != 0) s.kind = RelationWords::kLiteral;
        while (*p != '\0' && !is_blank(*p)) ++p;
    }
    s.text.assign(start, p);
    s.end = p;
    return s;
}

std::string link_name_of(FieldRecord* link) { return link != nullptr ? tm_link_name(link) : ""; }

// A relation's condition: "parent = child", or "child = parent" when only
// the parent side is a bind value.
std::string relation_condition(const RelationSide& parent, const RelationSide& child) {
    if (parent.has_bind && !child.has_bind) return child.text + " = " + parent.text;
    return parent.text + " = " + child.text;
}

// Reads the parent and child side of one relation. The parent bind, when
// made, is numbered `number`.
int read_relation(const char* text, const char* parent_tv, const char* child_tv, int number, bool server,
                  FieldRecord* link, RelationSide* parent, RelationSide* child, std::string* kind) {
    const char* cursor = text;
    int r = dm_parse_relation(&cursor, number, parent_tv, parent, server, false, link_name_of(link).c_str());
    const RelationSide* bad = parent;
    if (r == 0) {
        r = dm_parse_relation(&cursor, 0, child_tv, child, server, true, link_name_of(link).c_str());
        bad = child;
    }
    if (r == DM_BAD_ARGS)
        return gen_fail(kGenSelectCaller, DM_TM_ERR_ARGS,
                    std::string("Bad argument in relation '") + text + "' specified in link " + link_name_of(link) +
                        "; " + bad->reason + " : " + bad->fault_at);
    if (r != 0) return r;
    const char* p = skip_blanks(cursor);
    kind->clear();
    while (*p != '\0' && !is_blank(*p)) *kind += *p++;
    return 0;
}

}  // namespace

extern "C" int dm_set_empty_is_null(int on) {
    const int previous = g_empty_is_null;
    g_empty_is_null = on != 0 ? 1 : 0;
    return previous;
}

// ---- Widget conditions ----------------------------------------------------------------------------

int gen_widget_condition(const char* tv_name, SqlInfoRecord* record, const char* column, const char* widget,
                         int field_number, const char* op) {
    const std::string alias = gen_tv_alias(tv_name);
    const char* p = skip_blanks(op != nullptr ? op : "=");
    bool negated = false;
    const char* word_at = p;
    if (starts_nocase(p, "not")) {
        negated = true;
        word_at = skip_blanks(p + 3);
    }
    std::string word = word_at;
    while (!word.empty() && is_blank(word.back())) word.pop_back();
    const std::string op_text = p;
    const bool listing = dm_tm_listing_sql() != 0;

    if (equal_nocase(word, "qbe"))
        return gen_fail(kGenDSelectCaller, DM_TM_ERR_ARGS, std::string("QBE not supported, but specified for ") + widget);

    if (equal_nocase(word, "in")) {
        const int count = listing ? 1 : sm_num_occurs(field_number);
        std::string names;
        for (int k = 1; k <= count; ++k) {
            if (!listing && (sm_o_null(field_number, k) == 1 || sm_o_dlength(field_number, k) == 0)) continue;
            const std::string name = "w" + std::to_string(record->child_binds.size());
            if (const int r = gen_add_to_select_cbind(record, name.c_str(), widget, k, DM_GEN_ABSOLUTE_OCCUR,
                                                      DM_GEN_APPEND))
                return r;
            if (!names.empty()) names += ", ";
            names += "::" + name;
        }
        if (names.empty()) return 0;
        const std::string condition = alias + "." + column + " " + op_text + " (" + names + ")";
        return gen_add_to_select_where(record, condition.c_str(), DM_GEN_APPEND);
    }

    const int occurrence = record->current_occ;
    const bool null = sm_o_null(field_number, occurrence) == 1 ||
                      (g_empty_is_null != 0 && sm_o_dlength(field_number, occurrence) == 0);
    if (!null || listing) {
        std::string value = widget;
        std::string used = op_text;
        if (equal_nocase(word, "like%")) {
            value = std::string(widget) + " ## '%'";
            used = negated ? "not like" : "like";
        } else if (equal_nocase(word, "%like%")) {
            value = std::string("'%' ## ") + widget + " ## '%'";
            used = negated ? "not like" : "like";
        }
        const std::string name = "w" + std::to_string(record->child_binds.size());
        const std::string condition = alias + "." + column + " " + used + " ::" + name;
        if (const int r = gen_add_to_select_where(record, condition.c_str(), DM_GEN_APPEND)) return r;
        return gen_add_to_select_cbind(record, name.c_str(), value.c_str(), 0, DM_GEN_RELATIVE_TO_PARENT,
                                       DM_GEN_APPEND);
    }
    if (!tm_is_yes(tm_prop_get_fldno(field_number, kWhereUseIfNull, 0))) return 0;
    const bool is_not = starts_nocase(op_text.c_str(), "not ") || starts_nocase(op_text.c_str(), "<>");
    const std::string condition = alias + "." + column + " is " + (is_not ? "not " : "") + "null";
    return gen_add_to_select_where(record, condition.c_str(), DM_GEN_APPEND);
}

// ---- Relations ---------------------------------------------------------------------------------

int dm_parse_relation(const char** cursor, int bind_number, const char* tv_name, RelationSide* side, bool server,
                      bool child_side, const char* link_name) {
    *side = RelationSide{};
    const char* p = skip_blanks(*cursor);
    auto bad = [&](const char* reason, const char* at) {
        side->reason = reason;
        side->fault_at = at;
        return DM_BAD_ARGS;
    };
    const std::string bind_text = "::l" + std::to_string(bind_number);

    if (is_quote(*p) || std::isdigit(static_cast<unsigned char>(*p)) != 0) {
        if (child_side) return bad("literal not permitted on the child side of a link", p);
        const char* end;
        if (is_quote(*p)) {
            end = quoted_end(p);
            if (end == nullptr) return bad("error parsing literal", p);
        } else {
            end = p;
            while (*end != '\0' && !is_blank(*end)) ++end;
        }
        side->bind.value.assign(p, end);
        side->bind.occurrence = 0;
        side->bind.relativity = DM_GEN_ABSOLUTE_OCCUR;
        side->has_bind = true;
        side->text = bind_text;
        *cursor = end;
        return 0;
    }

    if (*p == ':') {
        if (p[1] != ':') return bad("two colons required, not just one", p);
        if (child_side) return bad("field reference not permitted on the child side of a link", p);
        const char* q = p + 2;
        const size_t length = field_name_length(q);
        if (length == 0 || length > kFieldNameMax) return bad("error parsing field name", q);
        side->bind.value.assign(q, length);
        q += length;
        int occurrence = 0;
        bool relative = true;
        if (*q == '[') {
            const char* digits = q + 1;
            char* after = nullptr;
            const long value = std::strtol(digits, &after, 10);
            if (after == digits) return bad("field occurrence not an integer", digits);
            if (*after != ']') return bad("missing closing ] from field occurrence", after);
            occurrence = static_cast<int>(value);
            relative = *digits == '+' || *digits == '-' || value == 0;
            q = after + 1;
        }
        if (*q != '\0' && !is_blank(*q)) return bad("unexpected text", q);
        if (relative && server) return bad("relative field reference not permitted for server link", p);
        side->bind.occurrence = occurrence;
        side->bind.relativity = relative ? DM_GEN_RELATIVE_TO_PARENT : DM_GEN_ABSOLUTE_OCCUR;
        side->has_bind = true;
        side->text = bind_text;
        *cursor = q;
        return 0;
    }

    const char* end = p;
    while (*end != '\0' && !is_blank(*end)) ++end;
    const std::string column(p, end);
    if (column.empty() || column.size() > kColumnMax) return bad("error parsing column name", p);
    *cursor = end;
    if (child_side || server) {
        side->text = gen_tv_alias(tv_name) + "." + column;
        return 0;
    }
    if (!parent_column_value(tv_name, column, &side->bind))
        return gen_fail(kRelationCaller, DM_TM_ERR_COL_NOT_FOUND,
                    "Column " + column + " not found in tableview " + tv_name + " specified in link " + link_name);
    side->has_bind = true;
    side->text = bind_text;
    return 0;
}

int gen_link_relations(const char* tv_name, FieldRecord* link, SqlInfoRecord* record, bool first, bool joined,
                       bool validation) {
    const char* parent_tv = tm_prop_get_link(link, DM_PTABLE, 0);
    const char* join_type = tm_prop_get_link(link, 97, 0);
    // The relations of an outer-joined view are inside its clause, with their binds.
    const bool outer = joined && join_type != nullptr && *join_type != '\0' && !equal_nocase(join_type, "inner");
    if (outer) return 0;
    const int count = tm_prop_count_link(link, DM_RELATIONS);
    for (int i = 0; i < count; ++i) {
        const char* text = tm_prop_get_link(link, DM_RELATIONS, i);
        if (text == nullptr || *skip_blanks(text) == '\0') continue;
        RelationSide parent, child;
        std::string kind;
        const int number = static_cast<int>(record->parent_binds.size());
        if (const int r = read_relation(text, parent_tv, tv_name, number, joined, link, &parent, &child, &kind))
            return r;
        if (validation && equal_nocase(kind, "lookup")) {
            // The looked-up column goes into the field named by the parent side.
            const std::string target = parent.has_bind ? parent.bind.value : parent.text;
            if (const int r = gen_add_to_select_list(record, child.text.c_str(), target.c_str(), DM_GEN_APPEND))
                return r;
            continue;
        }
        if (!equal_nocase(kind, "join")) continue;
        const std::string condition = relation_condition(parent, child);
        const int r = first ? gen_add_to_select_seq_join(record, condition.c_str())
                            : gen_add_to_select_srv_join(record, condition.c_str());
        if (r != 0) return r;
        if (parent.has_bind) {
            const std::string name = "l" + std::to_string(number);
            if (const int b = gen_add_to_select_pbind(record, name.c_str(), parent.bind.value.c_str(),
                                                      parent.bind.occurrence, parent.bind.relativity, DM_GEN_APPEND))
                return b;
        }
    }
    return 0;
}

// ---- Outer joins -----------------------------------------------------------------------------------

int gen_add_to_select_from_outer_join(SqlInfoRecord* record, const char* child_table, const char* child_tv,
                                      int mode, const char* parent_table, const char* parent_tv,
                                      const char* join_type, FieldRecord* link) {
    if (record == nullptr || join_type == nullptr) return DM_TM_INTERNAL;
    const char* kind_word;
    switch (std::tolower(static_cast<unsigned char>(*join_type))) {
        case 'l': kind_word = " left"; break;
        case 'r': kind_word = " right"; break;
        case 'f': kind_word = " full"; break;
        default: sm_tm_msg_emsg(kOuterCaller, DM_TM_INTERNAL); return DM_TM_INTERNAL;
    }
    const bool left_or_full = kind_word[1] != 'r';
    const std::string parent_alias = gen_tv_alias(parent_tv);
    const std::string child_alias = gen_tv_alias(child_tv);
    SqlFromItem* parent_item = nullptr;
    for (SqlFromItem& item : record->from_list)
        if (item.alias == parent_alias) parent_item = &item;
    if (parent_item == nullptr) {
        // Without the parent's item the clause would name a table the statement lacks.
        sm_tm_msg_emsg(kOuterCaller, DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    if (left_or_full && parent_item->left_or_full != 0) {
        sm_tm_msg_emsg(kOuterCaller, DM_TM_OJ_ILLEGAL);
        return DM_TM_OJ_ILLEGAL;
    }

    SqlText clause(dm_tm_listing_sql() != 0, 8);
    clause.add("::{").add("outerjoin ").add(parent_table).add(" ").add(parent_alias).add(kind_word)
        .add(" outer join ").add(child_table).add(" ").add(child_alias).add(" on ");
    // Each literal and field reference gets its own "l" number, bound in the
    // parent bind list under the same name.
    std::vector<SqlBindItem> binds;
    const int count = tm_prop_count_link(link, DM_RELATIONS);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const char* text = tm_prop_get_link(link, DM_RELATIONS, i);
        if (text == nullptr || *skip_blanks(text) == '\0') continue;
        RelationSide parent, child;
        std::string kind;
        const int number = static_cast<int>(record->parent_binds.size() + binds.size());
        if (const int r = read_relation(text, parent_tv, child_tv, number, true, link, &parent, &child, &kind))
            return r;
        if (any) clause.add(" and ");
        any = true;
        clause.add(relation_condition(parent, child));
        if (parent.has_bind) {
            parent.bind.name = "l" + std::to_string(number);
            binds.push_back(parent.bind);
        }
    }
    clause.add("}");
    for (const SqlBindItem& b : binds)
        gen_add_to_select_pbind(record, b.name.c_str(), b.value.c_str(), b.occurrence, b.relativity, DM_GEN_APPEND);

    if (!parent_item->has_clause) {
        parent_item->has_clause = true;
        parent_item->clause.clear();
    }
    SqlFromItem item;
    item.table = child_table;
    item.alias = child_alias;
    item.has_clause = true;
    item.clause = clause.text();
    item.left_or_full = left_or_full ? 1 : 0;
    if (mode == DM_GEN_PREPEND) record->from_list.insert(record->from_list.begin(), std::move(item));
    else record->from_list.push_back(std::move(item));
    return 0;
}

// ---- Bind values ---------------------------------------------------------------------------------

int gen_bind_value(SqlText* out, const SqlBindItem& bind, int base_occ, bool parent) {
    std::string suffix;
    if (dm_tm_listing_sql() != 0) suffix = parent ? "[:@tm_pocc]" : "[:@tm_occ]";
    else if (bind.relativity != DM_GEN_ABSOLUTE_OCCUR) suffix = "[" + std::to_string(base_occ + bind.occurrence) + "]";
    else if (bind.occurrence != 0) suffix = "[" + std::to_string(bind.occurrence) + "]";

    const char* p = skip_blanks(bind.value.c_str());
    bool first = true;
    while (*p != '\0') {
        std::string token;
        if (is_quote(*p)) {
            const char* end = quoted_end(p);
            if (end == nullptr) return SM_QUOTE;
            token.assign(p, end);
            p = end;
        } else if (p[0] == '#' && p[1] == '#') {
            token = "##";
            p += 2;
        } else if (*p == '+' || *p == '-' || std::isdigit(static_cast<unsigned char>(*p)) != 0) {
            const size_t length = number_length(p);
            if (length == 0) return SM_NUMBER;
            token.assign(p, length);
            p += length;
        } else {
            size_t length;
            if (std::strncmp(p, "@bi(", 4) == 0 || std::strncmp(p, "@BI(", 4) == 0) {
                const char* close = std::strchr(p, ')');
                if (close == nullptr) return SM_FNUM;
                length = static_cast<size_t>(close - p + 1);
            } else {
                length = field_name_length(p);
                if (length == 0) return SM_FNUM;
            }
            token.assign(p, length);
            token += suffix;
            p += length;
            while (*p != '\0' && !is_blank(*p)) token += *p++;
        }
        if (!first) out->add(" ");
        first = false;
        out->add(token);
        p = skip_blanks(p);
    }
    return 0;
}

// ---- Relation items read without effects --------------------------------------------------------------

RelationWords gen_relation_words(const char* text) {
    RelationWords words;
    if (text == nullptr) return words;
    const SideScan parent = scan_side(text);
    const SideScan child = scan_side(parent.end);
    words.parent = parent.text;
    words.parent_kind = parent.kind;
    words.child = child.text;
    words.child_kind = child.kind;
    const char* p = skip_blanks(child.end);
    while (*p != '\0' && !is_blank(*p)) words.kind += *p++;
    return words;
}

bool gen_relation_part(FieldRecord* link, int index, int part, std::string* text) {
    if (link == nullptr || index < 1 || index > tm_prop_count_link(link, DM_RELATIONS)) return false;
    const char* relation = tm_prop_get_link(link, DM_RELATIONS, index - 1);
    if (relation == nullptr) return false;
    const RelationWords words = gen_relation_words(relation);
    switch (part) {
        case 0: *text = words.parent; return true;
        case 1: *text = words.kind; return true;
        case 2: *text = words.child; return true;
        default: return false;
    }
}
