// Validation links and the duplicate-key record.
//
// A widget whose `validation_link` property names a link is checked, when
// its field is validated, against the link's child table view: the command
// "validate_link" for the child builds a one-row lookup select from the
// link's relations (the validation record), fetches the looked-up columns
// into the parent-side fields and fails when no row matches; then "select
// <child> validate_tv" fetches the child's own rows. A parent-side field
// that passed carries the validation mark (occurrence flag bit 9) and is not
// looked up again.
//
// The duplicate-key record lets an engine's transaction model ask whether a
// table holds a primary-key value twice: "count(*)" grouped by the key
// columns, having a count above 1.
#include <cstring>
#include <string>

#include "dbi/engine.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_msg.h"
#include "sm_screen.h"
#include "sm_tmmodel.h"
#include "tm/tm.h"
#include "tm/tmsql.h"

namespace {

constexpr int kBitSet = 2;
constexpr int kBitTest = 4;
constexpr int kValidatedBit = 9;         // the validation mark of an occurrence
constexpr int kValidatedFlag = 32;       // validation flags: the field is valid already
constexpr int kDmValidationLink = 190;   // widget: validation_link
constexpr int kTableLookup = 32858;      // SM_TABLOOK: entry not found

bool g_validating = false;

// The field a parent bind reads: the bind's value, or the field inside a
// before-image reference "@bi(name)".
std::string bind_field(const std::string& value) {
    if (value.size() > 5 && (value.compare(0, 4, "@bi(") == 0 || value.compare(0, 4, "@BI(") == 0)) {
        const size_t close = value.find(')');
        if (close != std::string::npos) return value.substr(4, close - 4);
    }
    return value;
}

bool field_null_or_empty(const std::string& field, int occurrence) {
    if (sm_i_null(field.c_str(), occurrence) == 1) return true;
    const char* text = sm_i_fptr(field.c_str(), occurrence);
    if (text == nullptr) return true;
    for (const char* at = text; *at != '\0'; ++at)
        if (*at != ' ' && *at != '\t') return false;
    return true;
}

// The current table view and parent occurrence, saved and put back around a
// command run for the validation's child.
struct SavedView {
    std::string name;
    int parent_occ;
};

SavedView enter_child(const char* child, FieldRecord* link, int occurrence, int* child_parent_occ) {
    SavedView saved{tm_get_text(TM_TV_NAME), tm_get_int(TM_PARENT_OCC)};
    tm_set_text(TM_TV_NAME_CREATE, child);
    sm_tm_set_cur_link(link);
    *child_parent_occ = tm_get_int(TM_PARENT_OCC);
    tm_set_int(TM_PARENT_OCC, occurrence);
    return saved;
}

void leave_child(const char* child, const SavedView& saved, int child_parent_occ) {
    tm_set_text(TM_TV_NAME, child);
    tm_set_int(TM_PARENT_OCC, child_parent_occ);
    tm_set_text(TM_TV_NAME, saved.name.c_str());
    if (!saved.name.empty()) tm_set_int(TM_PARENT_OCC, saved.parent_occ);
}

}  // namespace

bool tm_validation_lookup_running() { return g_validating; }

extern "C" int sm_fkeyval(int field_number, void*, int occurrence, int flags) {
    TmTransaction* t = tm_current();
    if (t == nullptr || t->mode == TM_INITIAL_MODE || t->mode == TM_VIEW_MODE) return 0;
    const int base = sm_base_fldno(field_number);
    const char* link_name = tm_prop_get_fldno(base, kDmValidationLink, 0);
    if (link_name == nullptr || *link_name == '\0' || (flags & kValidatedFlag) != 0) return 0;
    if (sm_o_bitop(base, occurrence, kBitTest, kValidatedBit) > 0) return 0;
    FieldRecord* link = tm_link_find(link_name);
    const char* child_prop = link != nullptr ? tm_prop_get_link(link, DM_CHTABLE, 0) : nullptr;
    if (child_prop == nullptr || *child_prop == '\0') return 0;
    const std::string child = child_prop;
    const std::string field = "#" + std::to_string(base);
    TmTableView* owner = field_table_view(field.c_str());
    if (owner == nullptr || owner->name.empty()) return 0;

    int child_parent_occ = 0;
    SavedView saved = enter_child(child.c_str(), link, occurrence, &child_parent_occ);
    const int looked_up = sm_tm_command("validate_link");
    leave_child(child.c_str(), saved, child_parent_occ);
    if (looked_up == DM_TM_ERR_INCOMPLETE_KEY) return 1;
    if (looked_up != 0) {
        sm_o_gofield(base, occurrence);
        sm_femsg(kTableLookup, nullptr);
        return -1;
    }
    saved = enter_child(child.c_str(), link, occurrence, &child_parent_occ);
    g_validating = true;
    const int selected = sm_tm_command(("select " + child + " validate_tv").c_str());
    g_validating = false;
    leave_child(child.c_str(), saved, child_parent_occ);
    return selected == 0 ? 0 : -1;
}

extern "C" int dm_val_relative(void) {
    const std::shared_ptr<SqlInfoRecord>& record = tm_gen_validation_record();
    if (!record) return 0;
    for (const SqlBindItem& bind : record->parent_binds) {
        if (bind.relativity != DM_GEN_RELATIVE_TO_PARENT) continue;
        sm_i_bitop(bind_field(bind.value).c_str(), bind.occurrence + record->parent_occ, kBitSet, kValidatedBit);
    }
    return 0;
}

int dm_gen_validate_info() {
    std::shared_ptr<SqlInfoRecord>& slot = tm_gen_validation_record();
    slot.reset();
    std::string name = tm_get_text(TM_TV_NAME);
    if (name.size() > static_cast<size_t>(TM_NAME_MAX)) name.resize(TM_NAME_MAX);
    TmTableView* view = tm_current_tv();
    FieldRecord* link = view != nullptr ? view->link : nullptr;
    auto record = std::make_shared<SqlInfoRecord>();
    record->parent_occ = record->current_occ = tm_get_int(TM_PARENT_OCC);
    const char* type = link != nullptr ? tm_prop_get_link(link, DM_LTYPE, 0) : nullptr;
    record->fetch_one = type != nullptr && !dbi_name_equal(type, "seq") ? 1 : 0;
    if (const int failed = dm_gen_d_select(name.c_str(), link, record.get(), true, true)) return failed;
    for (const SqlBindItem& bind : record->parent_binds) {
        if (bind.relativity != DM_GEN_RELATIVE_TO_PARENT) continue;
        if (field_null_or_empty(bind_field(bind.value), bind.occurrence + record->parent_occ))
            return DM_TM_ERR_INCOMPLETE_KEY;
    }
    slot = record;
    return 0;
}

int dm_gen_check_pkey() {
    static const char* kCaller = "gensql: dm_gen_check_pkey";
    const std::string name = tm_get_text(TM_TV_NAME);
    TmTableView* view = tm_current_tv();
    ScreenTableView* object = name.empty() ? nullptr : tm_tv_object(name.c_str(), nullptr);
    if (object == nullptr || view == nullptr) return 0;
    tm_sql_info_free(view);
    const char* table = tm_prop_get_tv(object, DM_TBLNAME, 0);
    if (table == nullptr || *table == '\0') {
        const std::string text = "Table name not specified for tableview " + name;
        sm_tm_command_msgset(kCaller, DM_TM_ERR_TBLNAME, TM_EMSG, text.c_str());
        return DM_TM_ERR_TBLNAME;
    }
    auto record = std::make_shared<SqlInfoRecord>();
    int result = gen_add_to_select_list(record.get(), "count(*)", "@dmtmp", DM_GEN_APPEND);
    if (result == 0) result = gen_add_to_select_from(record.get(), table, gen_tv_alias(name.c_str()).c_str(), DM_GEN_APPEND);
    if (result == 0) result = gen_add_to_having(record.get(), "count(*) > 1", DM_GEN_APPEND);
    const int keys = tm_prop_count_tv(object, DM_PKEY);
    for (int i = 0; i < keys && result == 0; ++i)
        result = gen_add_to_group_by_list(record.get(), tm_prop_get_tv(object, DM_PKEY, i), DM_GEN_APPEND);
    if (result != 0) return result;
    view->sql_info = record;
    return 0;
}
