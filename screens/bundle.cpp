// Bundles: named packages of data items sent by one screen or procedure and
// received by another.
//
// The list holds the bundles newest first; whenever one is added it is cut to
// the keep limit. An item keeps its occurrences one after another in one text,
// each ended by a NUL, so that the C item functions can hand out pointers into
// it. The send and receive statements are read here: a few header words
// (APPEND, KEEP, BUNDLE name, ITEM n) and then DATA with a comma-separated list
// of values or targets, each evaluated by the calculator in the context of the
// current field and occurrence.
//
// A word-wrapped field is sent as one text and received as one text; a
// scrolling target loses the occurrences after the last one received.
#include "screens/bundle.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "props/propapi.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/wwtext.h"
#include "zel/calc.h"
#include "zel/calcvalue.h"

namespace {

constexpr int kHeaderWordMax = 9;

// A target reference held by an item during a batch receive.
struct HeldRef {
    ItemRef ref{};
    bool held = false;
    HeldRef() = default;
    HeldRef(const HeldRef&) = delete;
    HeldRef& operator=(const HeldRef&) = delete;
    ~HeldRef() { release(); }
    void release() {
        if (held) fld_ref_free(&ref, 0);
        held = false;
    }
};

struct BundleItem {
    std::string text;          // occurrences, each ended by a NUL
    int count = 0;             // occurrences
    int first_target = 1;      // first target occurrence of a receive
    int last_target = -1;      // last one; -1 up to the target's maximum
    std::list<HeldRef> target; // at most one: the bound target of a batch receive
    size_t read_offset = 0;    // batch receive: next occurrence to deliver
    int delivered = 0;

    bool append(const char* value) {
        size_t length = std::strlen(value);
        if (text.size() + length + 1 > static_cast<size_t>(BND_ITEM_BYTES_MAX)) return false;
        text.append(value, length);
        text.push_back('\0');
        ++count;
        return true;
    }
    const char* occurrence(int k) const {
        if (k < 1 || k > count) return nullptr;
        const char* p = text.data();
        while (--k > 0) p += std::strlen(p) + 1;
        return p;
    }
};

struct Bundle {
    std::string name;
    std::list<BundleItem> items;
    unsigned smallest_target = ~0u;   // batch receive: smallest maximum among the targets
    int first_item_count = 0;         // batch receive: occurrences of the first item delivered
    bool keep = false;                // batch receive: KEEP was given
};

std::list<Bundle> g_bundles;   // newest first
int g_keep_limit = 0;          // 0: BND_DEFAULT_KEEP
int g_bundle_error = 0;

int keep_limit() { return g_keep_limit == 0 ? BND_DEFAULT_KEEP : g_keep_limit; }

void apply_keep_limit() {
    int limit = keep_limit();
    if (limit < 0) return;
    while (g_bundles.size() > static_cast<size_t>(limit)) g_bundles.pop_back();
}

const char* name_or_unnamed(const char* name) { return name != nullptr ? name : ""; }

std::list<Bundle>::iterator bundle_find(const char* name) {
    const char* wanted = name_or_unnamed(name);
    for (auto it = g_bundles.begin(); it != g_bundles.end(); ++it)
        if (it->name == wanted) return it;
    return g_bundles.end();
}

Bundle* find_bundle(const char* name) {
    auto it = bundle_find(name);
    return it == g_bundles.end() ? nullptr : &*it;
}

BundleItem* bundle_find_item(Bundle* bundle, int item) {
    if (bundle == nullptr || item < 1) return nullptr;
    for (BundleItem& entry : bundle->items)
        if (--item == 0) return &entry;
    return nullptr;
}

void free_bundle(Bundle* bundle) {
    for (auto it = g_bundles.begin(); it != g_bundles.end(); ++it) {
        if (&*it == bundle) {
            g_bundles.erase(it);
            return;
        }
    }
}

// A new empty bundle of that name at the head of the list, replacing any of
// the same name, with the keep limit applied.
Bundle* create_at_head(const char* name) {
    if (auto it = bundle_find(name); it != g_bundles.end()) g_bundles.erase(it);
    g_bundles.emplace_front();
    g_bundles.front().name = name_or_unnamed(name);
    apply_keep_limit();
    return &g_bundles.front();
}

// The context of evaluations: the current field and occurrence.
void eval_context(int* field, int* occurrence) {
    *field = 0;
    *occurrence = 0;
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr || screen->elements == nullptr) return;
    for (int k = 0; k < screen->element_count; ++k) {
        if (screen->elements[k] == screen->current_element) {
            *field = k + 1;
            *occurrence = fld_elem_occurrence(screen->current_element);
            return;
        }
    }
}

// ---- Statement reading ----------------------------------------------------------

struct Statement {
    const char* start;
    const char* cursor;
    int field = 0;
    int occurrence = 0;
    int error = 0;
    const char* error_at = nullptr;

    int fail(int message, const char* at) {
        error = message;
        error_at = at;
        return message;
    }
};

// Reads the next header word (up to nine characters, upper-cased) into word;
// an empty word at the end of the text. False when the word is too long.
bool header_word(Statement* s, char* word) {
    const char* p = txt_skip_blanks(s->cursor);
    int n = 0;
    while (p[n] != '\0' && !std::isspace(static_cast<unsigned char>(p[n]))) {
        if (n == kHeaderWordMax) return false;
        word[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[n])));
        ++n;
    }
    word[n] = '\0';
    s->cursor = p + n;
    return true;
}

// Evaluates the expression at the cursor into a string (wanted CALC_STRING) or
// an integer (CALC_INTEGER); a top-level blank ends it. 0 or the evaluator's
// message number (error position set).
int eval_header_value(Statement* s, uint32_t wanted, std::string* text, int* number) {
    CalcValue value{};
    value.type = wanted;
    const char* at = s->cursor;
    int position = 0;
    int result = calc_eval_value(&value, s->field, s->occurrence, &s->cursor, CALC_OPT_BLANK_ENDS, &position);
    if (result != 0 && result != 1) {
        calc_value_free(&value);
        return s->fail(result, at + position);
    }
    if (text != nullptr)
        text->assign((calc_type(&value) & CALC_TEXT_TYPES) != 0 && value.v.text != nullptr ? value.v.text : "");
    if (number != nullptr) *number = calc_type(&value) == CALC_INTEGER ? value.v.integer : 0;
    calc_value_free(&value);
    return 0;
}

// After a data item or target: a "," moves on (true), the end of the text ends
// the list (false, no error), anything else is a syntax error.
bool next_in_list(Statement* s, int syntax_error, bool* more) {
    const char* p = txt_skip_blanks(s->cursor);
    if (*p == '\0') {
        s->cursor = p;
        *more = false;
        return true;
    }
    if (*p != ',') {
        s->fail(syntax_error, p);
        return false;
    }
    s->cursor = p + 1;
    *more = true;
    return true;
}

// ---- Reading a reference into an item ----------------------------------------------

// Appends the occurrences of a resolved reference: a subscript gives that
// occurrence (a range up to its end, within the occurrences holding data);
// without one, the occurrences holding data from the first (at least one).
// Reading stops at an occurrence that does not exist or has no value.
bool append_reference(BundleItem* item, ItemRef* ref, const ItemRefParse& parse) {
    int first = 1;
    int last;
    const bool subscript = (parse.subscript_flags & REF_SUB_PRESENT) != 0 &&
                           (parse.subscript_flags & REF_SUB_ELEMENT) == 0;
    // A word-wrapped field goes whole, as one text.
    if (!subscript) {
        if (const int length = fld_ww_length(ref); length >= 0) {
            std::string whole(static_cast<size_t>(length) + 1, '\0');
            whole.resize(static_cast<size_t>(fld_ww_read(ref, whole.data(), length + 1, 0)));
            return item->append(whole.c_str());
        }
    }
    int holding = fld_ref_num_occurs(ref);
    if (holding < 0) holding = fld_ref_max_occur(ref);
    if (subscript) {
        first = ref->occurrence > 0 ? ref->occurrence : parse.subscript;
        last = parse.subscript_end > 0 ? std::min(parse.subscript_end, holding) : first;
    } else {
        last = std::max(holding, 1);
    }
    char buffer[REF_VALUE_MAX + 1];
    for (int k = first; k <= last; ++k) {
        if (k != ref->occurrence && fld_ref_seek(ref, k, REF_READ) == nullptr) break;
        if ((ref->flags & REF_NO_VALUE) != 0) break;
        if (fld_ref_get_text(buffer, ref) < 0) break;
        if (!item->append(buffer)) return false;
    }
    return true;
}

// Evaluates one data item at the cursor and appends it to the bundle.
int send_item(Statement* s, Bundle* bundle) {
    const char* at = txt_skip_blanks(s->cursor);
    CalcValue value{};
    value.type = CALC_STRING | CALC_REFERENCE;
    int position = 0;
    int result = calc_eval_value(&value, s->field, s->occurrence, &s->cursor, CALC_REF_ALLOWED, &position);
    if (result != 0 && result != 1) {
        calc_value_free(&value);
        return s->fail(result, at + position);
    }
    bundle->items.emplace_back();
    BundleItem* item = &bundle->items.back();
    int error = 0;
    if (calc_type(&value) == CALC_REFERENCE && value.v.ref != nullptr) {
        ItemRefParse parse = *value.v.ref;
        parse.result = nullptr;
        ItemRef ref;
        fld_ref_init(&ref);
        if (fld_ref_build_zel(&parse, &ref, 0, REF_READ) == nullptr) {
            error = s->fail(SM_FNUM, at);
        } else {
            if (!append_reference(item, &ref, parse)) error = s->fail(SM_MALLOC, nullptr);
            fld_ref_free(&ref, 0);
        }
    } else {
        const char* text = (calc_type(&value) & CALC_TEXT_TYPES) != 0 && value.v.text != nullptr ? value.v.text : "";
        if (!item->append(text)) error = s->fail(SM_MALLOC, nullptr);
    }
    calc_value_free(&value);
    return error;
}

// ---- Copying an item into a target ------------------------------------------------------

// A word-wrapped target is cleared and takes the n occurrences still to
// deliver joined by line ends as its one text. The number delivered; -1 when
// the target could not be cleared.
int bundle_copy_wrapped(BundleItem* item, ItemRef* ref, int n) {
    std::string joined;
    const char* p = item->text.data() + item->read_offset;
    for (int k = 0; k < n; ++k) {
        if (k > 0) joined.push_back('\n');
        joined.append(p);
        p += std::strlen(p) + 1;
    }
    item->read_offset = static_cast<size_t>(p - item->text.data());
    item->delivered += n;
    if (fld_ref_seek(ref, 1, REF_WRITE) == nullptr || fld_ref_clear(ref, 1) != 0) return -1;
    if (!joined.empty()) fld_ww_write(ref, joined.data(), static_cast<int>(joined.size()), 0);
    return n;
}

// The occurrences of a scrolling target after the last one written go, not
// only their values: from the one after it (or after the data of the most
// used array of its ring, which the deletion moves too) to the end. Targets
// on a local-data-block screen keep theirs.
void surplus_delete(ItemRef* ref, int written) {
    if (ref->object == nullptr || ref_kind(ref->kind) > REF_STORED_OCC) return;
    if (ref->screen != nullptr && (ref->screen->flags & SCR_LDB) != 0) return;
    ScrollArray* array = static_cast<ElementRecord*>(ref->object)->field->scroll;
    if (array == nullptr) return;
    ScrCurrentScope on(array->field->header.owner);
    const int from = std::max(written + 1, scrl_ring_max_used(array) + 1);
    if (from <= array->occurrences) scrl_occ_insdel(array, from, -(array->occurrences - from + 1));
}

// Copies at most `most` of the occurrences still to deliver into the target,
// from the item's first target occurrence on. Clears the target's occurrences
// after the last one written that held data before. The number delivered; -1
// when a write failed.
int copy_item(BundleItem* item, ItemRef* ref, int most) {
    int remaining = item->count - item->delivered;
    int n = most >= 0 && most < remaining ? most : remaining;
    if (fld_ww_length(ref) >= 0) return bundle_copy_wrapped(item, ref, n);
    int target_max = fld_ref_max_occur(ref);
    int last = item->first_target + n - 1;
    if (item->last_target >= 0 && last > item->last_target) last = item->last_target;
    if (target_max > 0 && last > target_max) last = target_max;
    int held_before = fld_ref_num_occurs(ref);
    const char* p = item->text.data() + item->read_offset;
    int failed = 0;
    int written = item->first_target - 1;
    for (int k = item->first_target; k <= last; ++k) {
        if (fld_ref_seek(ref, k, REF_WRITE) == nullptr || fld_ref_put(ref, p) != 0) failed = -1;
        written = k;
        p += std::strlen(p) + 1;
    }
    // Occurrences not written because the target has no room are passed over.
    for (int k = written - item->first_target + 1; k < n; ++k) p += std::strlen(p) + 1;
    item->read_offset = static_cast<size_t>(p - item->text.data());
    item->delivered += n;
    if (held_before > 1) {
        int top = held_before;
        int limit = item->last_target >= 0 ? item->last_target : target_max;
        if (limit > 0 && top > limit) top = limit;
        for (int k = top; k > written; --k)
            if (fld_ref_seek(ref, k, REF_WRITE) == nullptr || fld_ref_put(ref, "") != 0) failed = -1;
        if (fld_ref_num_occurs(ref) != held_before) surplus_delete(ref, written);
    }
    return failed != 0 ? -1 : n;
}

// ---- Receive --------------------------------------------------------------------------

struct ReceiveHeader {
    bool keep = false;
    bool named = false;
    std::string name;
    int item = 1;
};

// Reads the header words of a receive up to and past DATA; 0 or the error.
int receive_header(Statement* s, ReceiveHeader* h, bool* at_end) {
    bool seen_item = false;
    *at_end = false;
    for (;;) {
        const char* at = txt_skip_blanks(s->cursor);
        char word[kHeaderWordMax + 1];
        if (!header_word(s, word)) return s->fail(SM_RECEIVE_SYNTAX, at);
        if (word[0] == '\0') {
            *at_end = true;
            return 0;
        }
        if (std::strcmp(word, "DATA") == 0) return 0;
        if (std::strcmp(word, "KEEP") == 0 && !h->keep) {
            h->keep = true;
        } else if (std::strcmp(word, "BUNDLE") == 0 && !h->named) {
            h->named = true;
            if (int error = eval_header_value(s, CALC_STRING, &h->name, nullptr); error != 0) return error;
        } else if (std::strcmp(word, "ITEM") == 0 && !seen_item) {
            seen_item = true;
            const char* value_at = txt_skip_blanks(s->cursor);
            if (int error = eval_header_value(s, CALC_INTEGER, nullptr, &h->item); error != 0) return error;
            if (h->item == 0) return s->fail(SM_RECEIVE_ITEM_NUMBER, value_at);
        } else {
            return s->fail(SM_RECEIVE_SYNTAX, at);
        }
    }
}

// Parses and builds the target at the cursor into ref, with the item's target
// occurrences from its subscript. 0 or the error.
int receive_target(Statement* s, BundleItem* item, ItemRef* ref) {
    const char* at = txt_skip_blanks(s->cursor);
    ItemRefParse parse{};
    int position = 0;
    int error = calc_eval_item_ref(&parse, &s->cursor, s->field, s->occurrence, CALC_REF_ALLOWED, &position);
    if (error != 0) return s->fail(error, at + position);
    parse.result = nullptr;
    fld_ref_init(ref);
    if (fld_ref_build_zel(&parse, ref, 0, REF_WRITE) == nullptr) return s->fail(SM_FNUM, at);
    item->first_target = 1;
    item->last_target = -1;
    if ((parse.subscript_flags & REF_SUB_PRESENT) != 0 && (parse.subscript_flags & REF_SUB_ELEMENT) == 0 &&
        parse.subscript > 0) {
        item->first_target = parse.subscript;
        if (parse.subscript_end > 0) item->last_target = parse.subscript_end;
    }
    return 0;
}

// The receive steps shared by sm_receive and the batch bind. With batch, data
// is not moved and items keep their targets.
int receive(Statement* s, bool batch) {
    ReceiveHeader h;
    bool at_end = false;
    if (int error = receive_header(s, &h, &at_end); error != 0) return error;
    Bundle* bundle = find_bundle(h.named ? h.name.c_str() : "");
    if (bundle == nullptr) return batch ? s->fail(SM_SEND_INVALID_BUNDLE, s->cursor) : 0;
    const bool keep = batch || h.keep;
    if (batch) {
        bundle->keep = h.keep;
        bundle->smallest_target = ~0u;
        bundle->first_item_count = 0;
        // A new bind starts afresh: targets of an earlier one are let go.
        for (BundleItem& entry : bundle->items) {
            entry.target.clear();
            entry.read_offset = 0;
            entry.delivered = 0;
        }
    }
    if (h.item < 1 || static_cast<size_t>(h.item) > bundle->items.size()) {
        s->fail(SM_RECEIVE_ITEM_NUMBER, s->cursor);
        if (!keep) free_bundle(bundle);
        return s->error;
    }
    auto item = bundle->items.begin();
    for (int k = 1; k < h.item; ++k) item = keep ? std::next(item) : bundle->items.erase(item);
    bool more = !at_end && *txt_skip_blanks(s->cursor) != '\0';
    bool first = true;
    int error = 0;
    while (more) {
        if (item == bundle->items.end()) {
            error = s->fail(SM_RECEIVE_OVERFLOW, txt_skip_blanks(s->cursor));
            break;
        }
        item->read_offset = 0;
        item->delivered = 0;
        if (batch) {
            item->target.clear();
            item->target.emplace_back();
            HeldRef& held = item->target.back();
            if ((error = receive_target(s, &*item, &held.ref)) != 0) break;
            held.held = true;
            int room = fld_ref_max_occur(&held.ref);
            if (room >= 0 && static_cast<unsigned>(room) < bundle->smallest_target)
                bundle->smallest_target = static_cast<unsigned>(room);
            if (first) bundle->first_item_count = item->count;
        } else {
            ItemRef ref;
            if ((error = receive_target(s, &*item, &ref)) != 0) {
                fld_ref_free(&ref, 0);
                break;
            }
            copy_item(&*item, &ref, -1);
            fld_ref_free(&ref, 0);
        }
        first = false;
        item = keep ? std::next(item) : bundle->items.erase(item);
        if (!next_in_list(s, SM_RECEIVE_SYNTAX, &more)) {
            error = s->error;
            break;
        }
    }
    if (!keep) free_bundle(bundle);
    return error;
}

// ---- Send -----------------------------------------------------------------------------

int bundle_send(Statement* s) {
    bool append = false;
    bool named = false;
    std::string name;
    const char* name_at = s->cursor;
    bool at_end = false;
    for (;;) {
        const char* at = txt_skip_blanks(s->cursor);
        char word[kHeaderWordMax + 1];
        if (!header_word(s, word)) return s->fail(SM_SEND_SYNTAX, at);
        if (word[0] == '\0') {
            at_end = true;
            break;
        }
        if (std::strcmp(word, "DATA") == 0) break;
        if (std::strcmp(word, "APPEND") == 0 && !append) {
            append = true;
        } else if (std::strcmp(word, "BUNDLE") == 0 && !named) {
            named = true;
            name_at = txt_skip_blanks(s->cursor);
            if (eval_header_value(s, CALC_STRING, &name, nullptr) != 0) return s->fail(SM_SEND_SYNTAX, s->error_at);
        } else {
            return s->fail(SM_SEND_SYNTAX, at);
        }
    }
    // A new bundle is built apart and linked in at the end; an appended one
    // grows in place. A new bundle replaces any of its name at once, so that a
    // send that fails leaves no stale data of that name to be received.
    std::list<Bundle> building;
    Bundle* bundle;
    if (append) {
        bundle = find_bundle(name.c_str());
        if (bundle == nullptr) return s->fail(SM_SEND_INVALID_BUNDLE, name_at);
    } else {
        if (auto it = bundle_find(name.c_str()); it != g_bundles.end()) g_bundles.erase(it);
        building.emplace_back();
        bundle = &building.back();
        bundle->name = name;
    }
    bool more = !at_end && *txt_skip_blanks(s->cursor) != '\0';
    int error = 0;
    while (more && error == 0) {
        if ((error = send_item(s, bundle)) != 0) break;
        if (!next_in_list(s, SM_SEND_SYNTAX, &more)) error = s->error;
    }
    if (error != 0) {
        if (append) free_bundle(bundle);
        return error;
    }
    if (!append) {
        g_bundles.splice(g_bundles.begin(), building);
        apply_keep_limit();
    }
    return 0;
}

// Runs a statement and keeps its outcome in the bundle error.
int run_statement(int (*body)(Statement*), const char* text, int* error_position) {
    Statement s;
    s.start = text != nullptr ? text : "";
    s.cursor = s.start;
    eval_context(&s.field, &s.occurrence);
    int result;
    try {
        result = body(&s);
    } catch (const std::bad_alloc&) {
        s.error = SM_MALLOC;
        s.error_at = nullptr;
        result = SM_MALLOC;
    }
    if (result != 0 && s.error == 0) s.error = result;
    g_bundle_error = result != 0 ? s.error : 0;
    if (error_position != nullptr)
        *error_position = g_bundle_error != 0 && s.error_at != nullptr ? static_cast<int>(s.error_at - s.start) : 0;
    return g_bundle_error;
}

int send_body(Statement* s) { return bundle_send(s); }
int receive_body(Statement* s) { return receive(s, false); }
int bind_body(Statement* s) { return receive(s, true); }

int c_result(int error) { return error == 0 ? 0 : error == SM_MALLOC ? -2 : -1; }

// ---- Token stream ------------------------------------------------------------------------

std::vector<std::string> g_tokens_out;
size_t g_tokens_out_next = 0;

enum class TokenWant { kName, kItemCount, kOccurrences, kBytes, kText };
struct TokenReader {
    TokenWant want = TokenWant::kName;
    Bundle* bundle = nullptr;
    std::list<Bundle>::iterator last;
    int items_left = 0;
    int occurrences_left = 0;
    long bytes_left = 0;
} g_reader;

bool digits(const char* token, long* out) {
    if (token == nullptr || *token == '\0') return false;
    long value = 0;
    for (const char* p = token; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > BND_ITEM_BYTES_MAX) return false;
    }
    *out = value;
    return true;
}

void item_done() {
    g_reader.want = --g_reader.items_left > 0 ? TokenWant::kOccurrences : TokenWant::kName;
}

int put_token(const char* token, bool restart) {
    if (token == nullptr) return -1;
    if (restart) g_reader = TokenReader{};
    long n = 0;
    switch (g_reader.want) {
        case TokenWant::kName: {
            if (restart) g_bundles.clear();
            if (auto it = bundle_find(token); it != g_bundles.end()) {
                if (g_reader.bundle == &*it) g_reader.bundle = nullptr;
                g_bundles.erase(it);
            }
            auto at = g_reader.bundle == nullptr ? g_bundles.begin() : std::next(g_reader.last);
            g_reader.last = g_bundles.emplace(at);
            g_reader.bundle = &*g_reader.last;
            g_reader.bundle->name = token;
            g_reader.want = TokenWant::kItemCount;
            return 0;
        }
        case TokenWant::kItemCount:
            if (!digits(token, &n)) return -1;
            g_reader.items_left = static_cast<int>(n);
            g_reader.want = n == 0 ? TokenWant::kName : TokenWant::kOccurrences;
            return 0;
        case TokenWant::kOccurrences:
            if (!digits(token, &n)) return -1;
            g_reader.occurrences_left = static_cast<int>(n);
            g_reader.want = TokenWant::kBytes;
            return 0;
        case TokenWant::kBytes:
            if (!digits(token, &n)) return -1;
            g_reader.bytes_left = n;
            g_reader.bundle->items.emplace_back();
            if (n == 0 || g_reader.occurrences_left == 0) {
                item_done();
            } else {
                g_reader.want = TokenWant::kText;
            }
            return 0;
        case TokenWant::kText: {
            long need = static_cast<long>(std::strlen(token)) + 1;
            if (need > g_reader.bytes_left || !g_reader.bundle->items.back().append(token)) return -1;
            g_reader.bytes_left -= need;
            if (--g_reader.occurrences_left == 0) item_done();
            return 0;
        }
    }
    return -1;
}

}  // namespace

// ---- Exported ----------------------------------------------------------------------------

int bnd_keep_limit(int limit) {
    int before = keep_limit();
    if (limit != 0) {
        g_keep_limit = limit;
        apply_keep_limit();
    }
    return before;
}

int bnd_prop_max_bundles_get(PropRequest* request) { return pr_value_int(request, PR_T_INT, bnd_keep_limit(0)); }

int bnd_prop_max_bundles_set(PropRequest* request) {
    if (request->int_value <= 0) return PR_E_RANGE;
    bnd_keep_limit(request->int_value);
    return 0;
}

int bnd_last_error() { return g_bundle_error; }

int bnd_send_at(const char* text, int* error_position) { return run_statement(send_body, text, error_position); }
int bnd_receive_at(const char* text, int* error_position) {
    return run_statement(receive_body, text, error_position);
}

int bnd_batch_bind(const char* text) {
    return c_result(run_statement(bind_body, text, nullptr));
}

int bnd_batch_next(const char* name) {
    Bundle* bundle = find_bundle(name);
    if (bundle == nullptr) return g_bundle_error = SM_SEND_INVALID_BUNDLE;
    // Done once the first item bound to a target is used up.
    const BundleItem* first = nullptr;
    for (const BundleItem& item : bundle->items) {
        if (!item.target.empty()) {
            first = &item;
            break;
        }
    }
    if (first == nullptr || first->delivered >= bundle->first_item_count) return 0;
    int most = bundle->smallest_target > static_cast<unsigned>(BND_ITEM_BYTES_MAX)
                   ? -1
                   : static_cast<int>(bundle->smallest_target);
    int largest = 0;
    for (BundleItem& item : bundle->items) {
        if (item.target.empty()) continue;
        int n;
        try {
            n = copy_item(&item, &item.target.front().ref, most);
        } catch (const std::bad_alloc&) {
            n = -1;
        }
        if (n < 0) {
            g_bundle_error = SM_MALLOC;
            if (!bundle->keep) free_bundle(bundle);
            return SM_MALLOC;
        }
        if (n > largest) largest = n;
    }
    g_bundle_error = 0;
    return largest;
}

const char* bnd_tokens_next(int restart) {
    if (restart != 0) {
        g_tokens_out.clear();
        g_tokens_out_next = 0;
        for (const Bundle& bundle : g_bundles) {
            g_tokens_out.push_back(bundle.name);
            g_tokens_out.push_back(std::to_string(bundle.items.size()));
            for (const BundleItem& item : bundle.items) {
                g_tokens_out.push_back(std::to_string(item.count));
                g_tokens_out.push_back(std::to_string(item.text.size()));
                for (int k = 1; k <= item.count; ++k) g_tokens_out.emplace_back(item.occurrence(k));
            }
        }
    }
    if (g_tokens_out_next >= g_tokens_out.size()) return nullptr;
    return g_tokens_out[g_tokens_out_next++].c_str();
}

int bnd_tokens_put(const char* token, int restart) {
    try {
        return put_token(token, restart != 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

extern "C" {

int sm_send(const char* text) { return c_result(bnd_send_at(text, nullptr)); }
int sm_receive(const char* text) { return c_result(bnd_receive_at(text, nullptr)); }

int sm_create_bundle(const char* name) {
    try {
        create_at_head(name);
    } catch (const std::bad_alloc&) {
        g_bundle_error = SM_MALLOC;
        return -2;
    }
    return 0;
}

int sm_free_bundle(const char* name) {
    auto it = bundle_find(name);
    if (it == g_bundles.end()) return -1;
    g_bundles.erase(it);
    return 0;
}

int sm_is_bundle(const char* name) { return find_bundle(name) != nullptr ? 1 : 0; }

int sm_append_bundle_item(const char* name) {
    Bundle* bundle = find_bundle(name);
    if (bundle == nullptr) return -1;
    try {
        bundle->items.emplace_back();
    } catch (const std::bad_alloc&) {
        g_bundle_error = SM_MALLOC;
        return -2;
    }
    return 0;
}

int sm_append_bundle_data(const char* name, int item, const char* text) {
    BundleItem* entry = bundle_find_item(find_bundle(name), item);
    if (entry == nullptr) return -1;
    try {
        if (entry->append(text != nullptr ? text : "")) return 0;
        g_bundle_error = SM_MALLOC;  // the item would pass its size limit
        return -1;
    } catch (const std::bad_alloc&) {
        g_bundle_error = SM_MALLOC;
        return -1;
    }
}

int sm_append_bundle_done(const char* name) { return find_bundle(name) != nullptr ? 0 : -1; }

int sm_get_bundle_item_count(const char* name) {
    Bundle* bundle = find_bundle(name);
    return bundle == nullptr ? -1 : static_cast<int>(bundle->items.size());
}

int sm_get_bundle_occur_count(const char* name, int item) {
    BundleItem* entry = bundle_find_item(find_bundle(name), item);
    return entry == nullptr ? -1 : entry->count;
}

char* sm_get_bundle_data(const char* name, int item, int occurrence) {
    BundleItem* entry = bundle_find_item(find_bundle(name), item);
    return entry == nullptr ? nullptr : const_cast<char*>(entry->occurrence(occurrence));
}

char* sm_get_next_bundle_name(const char* name) {
    if (name == nullptr || *name == '\0')
        return g_bundles.empty() ? nullptr : g_bundles.front().name.data();
    auto it = bundle_find(name);
    if (it == g_bundles.end() || ++it == g_bundles.end()) return nullptr;
    return it->name.data();
}

}  // extern "C"
