// Occurrence clauses and item-reference reading; see itemread.h.
#include "dbi/itemread.h"

#include <cctype>
#include <climits>

#include "dbi/interp.h"
#include "dbi/smcodes.h"
#include "dm_dbi.h"
#include "foundation/textutil.h"
#include "props/objhdr.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"

namespace {

// Turns the operand text of a statement into values. Both readers advance a local cursor and
// report malformed text by return code. The occurrence parser takes an optional sign, then a word
// from this table or a number, and leaves a trailing MAX to its helper. The reference reader hands
// its caller a record to free, and the date-time lookup accepts such a record.
const DbiKeyword kOccurWords[] = {{"CURRENT", 0}, {"MAX", 1}};

// MAX and its number, when MAX follows; DM_KEYWORD for another word or MAX
// without a number.
int occur_max_read(const char** p, int* count) {
    const char* q = txt_skip_blanks(*p);
    if (*q == '\0') return 0;
    // Only code 1, MAX, may follow here, so a second CURRENT fails just as an unknown word does.
    if (dbi_token_lookup(&q, kOccurWords, 2) != 1) return DM_KEYWORD;
    q = txt_skip_blanks(q);
    if (std::isdigit(static_cast<unsigned char>(*q)) == 0 && *q != '-' && *q != '+') return DM_KEYWORD;
    long n = txt_strtol(&q, 10);
    *count = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    *p = q;
    return 0;
}

}  // namespace

int dbi_occur_parse(const char* text, int* start, int* count) {
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    int sign = 1;
    // The sign survives only for a number or an empty clause: "-3" starts at -3 and "-" at -1,
    // while CURRENT and MAX overwrite it with -1.
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1 : 1;
        p = txt_skip_blanks(p + 1);
    }
    *start = sign;
    *count = INT_MAX;
    int result = 0;
    if (*p != '\0') {
        int word = dbi_token_lookup(&p, kOccurWords, 2);
        if (word == 0) {
            *start = -1;
            result = occur_max_read(&p, count);
        } else if (word == 1) {
            *start = -1;
            p = txt_skip_blanks(p);
            if (std::isdigit(static_cast<unsigned char>(*p)) == 0 && *p != '-' && *p != '+') return DM_KEYWORD;
            long n = txt_strtol(&p, 10);
            *count = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
        } else if (std::isdigit(static_cast<unsigned char>(*p)) != 0) {
            long n = txt_strtol(&p, 10);
            // Capping before the sign is applied keeps the product within int, down to -INT_MAX.
            if (n > INT_MAX) n = INT_MAX;
            *start = static_cast<int>(n) * sign;
            // A fraction is skipped, so "3.7 MAX 5" gives start 3 and count 5.
            if (*p == '.') {
                ++p;
                while (std::isdigit(static_cast<unsigned char>(*p)) != 0) ++p;
            }
            result = occur_max_read(&p, count);
        } else {
            return DM_KEYWORD;
        }
    }
    if (result != 0) return result;
    if (*txt_skip_blanks(p) != '\0') return DM_KEYWORD;
    // A signed count passes the parsing above and is rejected here: "MAX -2" gives DM_BAD_ARGS.
    // Both outputs are already written by then, so they count only when 0 is returned.
    return *count <= 0 ? DM_BAD_ARGS : 0;
}

int dbi_item_ref_read(const char** reader, ItemRef* out) {
    fld_ref_init(out);
    const char* p = txt_skip_blanks(*reader);
    if (*p == '\0') return SM_NONAME;
    ItemRefParse parse{};
    int result = fld_ref_parse(&parse, &p, 0, 0, 0);
    if (result != 0 || parse.result == nullptr) {
        if (parse.result != nullptr) fld_ref_free(parse.result, 1);
        return result == SM_FNUM || result == 0 ? SM_FNUM : SM_NONAME;
    }
    *out = *parse.result;
    // The copy takes over an owned value buffer; the parser's record goes.
    parse.result->flags &= static_cast<uint16_t>(~REF_OWNED);
    // Without this and the cleared flag, two records would claim one buffer.
    parse.result->data = nullptr;
    fld_ref_free(parse.result, 1);
    *reader = txt_skip_blanks(p);
    return 0;
}

std::string dbi_item_date_edit(const ItemRef* ref) {
    if (ref == nullptr || ref_kind(ref->kind) > REF_STORED_OCC || ref->object == nullptr) return "";
    const FieldRecord* field = static_cast<const ElementRecord*>(ref->object)->field;
    if (field == nullptr) return "";
    char edit[256];
    // A result of 0 also counts as found, so the user edit is tried only after a negative one.
    if (edit_text(field->header.ext, ATTR_SDATETIME, edit, sizeof edit) >= 0) return edit;
    if (edit_text(field->header.ext, ATTR_UDATETIME, edit, sizeof edit) >= 0) return edit;
    return "";
}
