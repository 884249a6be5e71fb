// The test vocabulary of the property-interface tests; see test_vocab.h.
#include "test_vocab.h"

#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"

namespace vocab {

namespace {

// Supplies the handlers and tables of the two test vocabularies. ensure_registered registers both
// and resets the store; a request then reaches its handler through the table for the object's
// kind. Widget and application rows carry their own functions, while screen rows share screen_get
// and screen_set, which look at the row. Most values live in store(), but comments and the title
// go into the object's attribute list.
std::pair<void*, int> key(const PropRequest* r) { return {r->object, r->item}; }

// An entry that was never set is created by the lookup as 0, so an untouched count reads as 0.
int count_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, store().ints[key(r)]); }
int count_set(PropRequest* r) {
    // The check comes before the store, so a refused value leaves the old one in place.
    if (const int rc = pr_check_int_range(r, 0, 100); rc < 0) return rc;
    store().ints[key(r)] = r->int_value;
    return 0;
}

int ratio_get(PropRequest* r) { return pr_value_dbl(r, store().doubles[key(r)]); }
int ratio_set(PropRequest* r) {
    store().doubles[key(r)] = r->dbl_value;
    return 0;
}

int label_get(PropRequest* r) { return pr_value_str(r, store().texts[key(r)].c_str()); }
int label_set(PropRequest* r) {
    // Counts calls and not changes: setting the same text twice adds 2.
    ++store().label_sets;
    store().texts[key(r)] = r->str_value;
    return 0;
}

// Item -1 in place of r->item gives the whole widget one partner, kept apart from the counts in
// the same map.
int partner_get(PropRequest* r) { return pr_value_int(r, PR_T_OBJID, store().ints[{r->object, -1}]); }
int partner_set(PropRequest* r) {
    store().ints[{r->object, -1}] = r->int_value;
    return 0;
}

int popup_get(PropRequest* r) { return pr_value_str(r, "core popup"); }

int tags_get(PropRequest* r) {
    if (r->index < 1) return -7;
    // The offset keeps tags away from the labels of low items: tag 2 is stored under 1002.
    return pr_value_str(r, store().texts[{r->object, 1000 + r->index}].c_str());
}
int tags_set(PropRequest* r) {
    if (r->index < 1) return -7;
    store().texts[{r->object, 1000 + r->index}] = r->str_value;
    return 0;
}

int comments_get(PropRequest* r) {
    int length = 0;
    const uint8_t* line = edit_get_nth(obj_header(r->object)->ext, 58, r->index, &length);
    return pr_value_str(r, reinterpret_cast<const char*>(line));
}
int comments_set(PropRequest* r) {
    // An index below 1 writes the first record.
    const int n = r->index < 1 ? 1 : r->index;
    return edit_put_nth(&obj_header(r->object)->ext, 58, n, r->str_value, 0) == 0 ? 0 : PR_E_MALLOC;
}

// A row with id 0 ends the list. popup_menu has no setter, so it can only be read.
const PropRow kWidgetRows[] = {
    {kCount, 0, 0, count_get, count_set},
    {kRatio, 0, 0, ratio_get, ratio_set},
    {kLabel, 0, 0, label_get, label_set},
    {kPartner, 0, 0, partner_get, partner_set},
    {kPopupMenu, 0, 0, popup_get, nullptr},
    {kTags, 0, 0, tags_get, tags_set},
    {kComments, 0, 0, comments_get, comments_set},
    {0, 0, 0, nullptr, nullptr},
};

// Screen rows {id, attribute code}, served by one dispatcher pair.
const PropRow kScreenRows[] = {
    {kTitle, 36, 0, nullptr, nullptr},
    {kStamp, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

int screen_get(PropRequest* r) {
    if (r->row->id == kStamp) {
        pr_value_int(r, PR_T_INT, store().stamp_sets);
        // When the value is fetched for a set, the 1 makes the set go ahead regardless of the old
        // value.
        return (r->flags & PR_F_SET_MODE) != 0 ? 1 : 0;
    }
    int length = 0;
    const uint8_t* text = edit_get(obj_header(r->object)->ext, r->row->code, &length);
    return pr_value_str(r, reinterpret_cast<const char*>(text));
}

int screen_set(PropRequest* r) {
    if (r->row->id == kStamp) {
        // The value passed in is dropped; what the getter returns is the number of sets so far.
        ++store().stamp_sets;
        return 0;
    }
    return edit_put_str(&obj_header(r->object)->ext, r->row->code, r->str_value) == 0 ? 0 : PR_E_MALLOC;
}

int app_count_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, store().app_count); }
int app_count_set(PropRequest* r) {
    // At least 5, with -1 for no upper bound.
    if (const int rc = pr_check_int_range(r, 5, -1); rc < 0) return rc;
    store().app_count = r->int_value;
    return 0;
}
int app_flag_get(PropRequest* r) { return pr_value_int(r, PR_T_BOOL, store().app_flag); }
int app_flag_set(PropRequest* r) {
    store().app_flag = r->int_value;
    return 0;
}

const PropRow kAppRows[] = {
    {kCount, 0, 0, app_count_get, app_count_set},
    {kFlag, 0, 0, app_flag_get, app_flag_set},
    {0, 0, 0, nullptr, nullptr},
};

const PropHandlerTable kCoreTables[] = {
    {OBJ_KIND_WIDGET, kWidgetRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_SCREEN, kScreenRows, 2, screen_get, screen_set},
    {OBJ_KIND_APPLICATION, kAppRows, 4, pr_row_get, pr_row_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Kept in name order and ended by a null name. "placement" is listed although no core table has a
// row for it.
const PropName kCoreNames[] = {
    {"comments", kComments}, {"count", kCount}, {"flag", kFlag},   {"label", kLabel}, {"partner", kPartner},
    {"placement", kCorePlacement}, {"popup_menu", kPopupMenu}, {"ratio", kRatio}, {"stamp", kStamp},
    {"tags", kTags}, {"title", kTitle}, {nullptr, 0},
};

// The second vocabulary: its count handler serves the widget of field 2 only.
int special_count_get(PropRequest* r) {
    auto* widget = static_cast<FieldRecord*>(r->object);
    // PR_E_PROP hands the request on to the core vocabulary, which is how other widgets still get
    // their stored count.
    if (widget->elements == nullptr || widget->elements[0].field_number != 2) return PR_E_PROP;
    return pr_value_int(r, PR_T_INT, 777);
}

const PropRow kSpecialRows[] = {
    {kCount, 0, 0, special_count_get, nullptr},
    {kPlacement, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

const PropHandlerTable kSpecialTables[] = {
    {OBJ_KIND_WIDGET, kSpecialRows, 4, pr_row_get, pr_row_set},
    {0, nullptr, 0, nullptr, nullptr},
};

const PropName kSpecialNames[] = {
    {"placement", kPlacement}, {"popup_menu", kPopupMenu}, {nullptr, 0},
};

}  // namespace

Store& store() {
    static Store s;
    return s;
}

// The static initialiser registers on the first call only, while the store is reset on each call.
void ensure_registered() {
    static const bool registered = [] {
        pr_table_register(0, kCoreNames, kCoreTables);
        pr_table_register(2048, kSpecialNames, kSpecialTables);
        return true;
    }();
    (void)registered;
    store() = Store{};
}

}  // namespace vocab
