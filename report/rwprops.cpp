// The report writer's property vocabulary; see rwprops.h.
//
// Component objects answer through one table entry whose rows carry the
// member id behind each property (index << 16 | class << 8 | object type,
// as the stored form in rwobject.h lays it out). Widgets and labels answer through
// their placement entries (rwplace.h).
#include "report/rwprops.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/executive.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwviewer.h"
#include "screens/screenrec.h"

namespace {

// The value behind the poll_frequency property. poll_set stores what it is given, and
// rw_poll_frequency hands it to the rest of the program.
int g_poll_frequency = 10;
// Kept as 0 or 1: merge_set turns each non-zero value into 1, so readers can treat it as a truth
// value.
int g_merge_is_broken = 0;

// Statement kinds as stored in the RW_STMT_KIND member. They decide which properties a statement
// answers to and which type code it reports.
constexpr int kStmtPrint = 20;
constexpr int kStmtSubreport = 21;
constexpr int kStmtEndPage = 26;
// Values of the RW_DETAIL_SOURCE member for which a detail has an extra property: the default
// cursor flag for the first, the bundle for the second.
constexpr int kDetailTypeSql = 15;
constexpr int kDetailTypeReceive = 17;
// The longest text handed out for one line of a multi-line value.
constexpr size_t kLineMax = 255;

// ---- Component objects ---------------------------------------------------------------

int kind_of(int32_t code) { return (code >> 8) & 0xff; }
int type_of(int32_t code) { return code & 0xff; }

// Whether the property applies to the object (its kind and detail type).
bool cobj_available(const RwObject* object, int property) {
    switch (object->type) {
        case RW_STATEMENT: {
            const int kind = rw_cobj_get_int(object, RW_STMT_KIND);
            switch (property) {
                case PR_RW_ACTION_STRING: return kind != kStmtEndPage;
                case PR_RW_INDENT: return kind == kStmtPrint || kind == kStmtSubreport;
                case PR_RW_REPORT_RESERVE_LINES:
                case PR_RW_REPORT_KEEP_ON_PAGE:
                case PR_RW_REPORT_USE_CALLER_GROUPS:
                case PR_RW_REPORT_USE_CALLER_LAYOUT: return kind == kStmtSubreport;
                case PR_RW_AREA_JUSTIFICATION:
                case PR_RW_AREA_SHRINK:
                case PR_RW_AREA_KEEP_ON_PAGE: return kind == kStmtPrint;
                default: return true;
            }
        }
        case RW_DETAIL: {
            // Details and instances share one object type. Properties that belong to a real
            // detail, such as its query, are refused for the other kind.
            const bool detail = rw_cobj_get_int(object, RW_DETAIL_KIND) == RW_DETAIL_DETAIL;
            const int type = rw_cobj_get_int(object, RW_DETAIL_SOURCE);
            switch (property) {
                case PR_RW_DETAIL_BUNDLE: return detail && type == kDetailTypeReceive;
                case PR_RW_DETAIL_QUERY:
                case PR_RW_PRE_BREAK_CALL:
                case PR_RW_ONE_PER_PAGE: return detail;
                case PR_RW_USE_DEFAULT_CURSOR: return detail && type == kDetailTypeSql;
                default: return true;
            }
        }
        case RW_GROUP:
            if (property == PR_RW_GROUP_CUSTOM_SPACE) {
                // The custom space depends on another member of the same group, its flag at index
                // 8, and applies only while that flag is non-zero.
                return rw_cobj_get_int(object, rw_member(8, RW_CLASS_FLAG, RW_GROUP)) != 0;
            }
            return true;
        default: return true;
    }
}

// The member behind a row for this object: the one-per-page flag of a group
// lives in the group's own flags.
int32_t cobj_member(const RwObject* object, const PropRequest* request) {
    // One property serves two object types, but a row has room for one member code. The row holds
    // the detail's code; without this exception a group would fail the type check and could not
    // answer to the property.
    if (request->property == PR_RW_ONE_PER_PAGE && object->type == RW_GROUP) {
        return rw_member(0, RW_CLASS_FLAG, RW_GROUP);
    }
    return request->row->code;
}

// Refines the stored object type with the kind held inside the object: a detail reports either
// detail or instance, and a statement reports print, subreport, end page or the general statement
// code. An unknown type gives -1, which cobj_get turns into PR_E_PROP.
int cobj_type_code(const RwObject* object) {
    switch (object->type) {
        case RW_REPORT: return RW_TC_REPORT;
        case RW_FORMAT: return RW_TC_FORMAT;
        case RW_DETAIL:
            return rw_cobj_get_int(object, RW_DETAIL_KIND) == RW_DETAIL_DETAIL ? RW_TC_DETAIL : RW_TC_INSTANCE;
        case RW_GROUP: return RW_TC_GROUP;
        case RW_STATEMENT:
            switch (rw_cobj_get_int(object, RW_STMT_KIND)) {
                case kStmtPrint: return RW_TC_PRINT;
                case kStmtSubreport: return RW_TC_SUBREPORT;
                case kStmtEndPage: return RW_TC_END_PAGE;
                default: return RW_TC_STATEMENT;
            }
        default: return -1;
    }
}

// Name and widget type are answered first, because their rows carry code 0 and have no member
// behind them. The rest go through availability, member lookup and the type check before a member
// is read, so a property of another object type never reaches the object's storage.
int cobj_get(PropRequest* request) {
    auto* object = static_cast<RwObject*>(request->object);
    const bool set_mode = (request->flags & PR_F_SET_MODE) != 0;
    if (request->property == PR_NAME) return pr_value_str(request, object->name != nullptr ? object->name : "");
    if (request->property == PR_WIDGET_TYPE) {
        if (set_mode) return PR_E_NO_SET;
        const int code = cobj_type_code(object);
        return code < 0 ? PR_E_PROP : pr_value_int(request, PR_T_INT, code);
    }
    if (!cobj_available(object, request->property)) return PR_E_PROP;
    const int32_t member = cobj_member(object, request);
    // The low byte of the code names the object type that owns the member. Reading it from a
    // different type would address an unrelated member.
    if (type_of(member) != object->type) return PR_E_OBJ_TYPE;
    if (kind_of(member) == RW_CLASS_STRING) {
        const char* text = rw_cobj_get_string(object, member);
        // A text that is not set reads as an empty string, not as an error.
        if (text == nullptr) text = "";
        // With user messages a multi-line text shows its first line.
        if ((request->flags & PR_F_SHOW_RANGE) != 0 && !set_mode) {
            // For "one\r\ntwo" the scan stops at 3 and "one" is returned. A text without a line
            // break stops at its terminator and is returned whole, whatever its length; the limit
            // of 255 cuts only the first line of a multi-line text. Reads in set mode get the full
            // text.
            const size_t end = std::strcspn(text, "\r\n");
            if (text[end] != '\0') return pr_value_str(request, std::string(text, std::min(end, kLineMax)).c_str());
        }
        return pr_value_str(request, text);
    }
    int value = rw_cobj_get_int(object, member);
    // The stored flag has the opposite sense to the property. cobj_set inverts it too, and the two
    // places must stay in step.
    if (request->property == PR_RW_ONE_DETAIL_FOOTER) value = !value;
    // A stored 0 is reported as -1, the value for duplex not set.
    if (request->property == PR_RW_DUPLEX && value == 0) value = -1;
    // The class in the member code also decides the reported type: flags read as booleans, other
    // numbers as integers.
    return pr_value_int(request, kind_of(member) == RW_CLASS_FLAG ? PR_T_BOOL : PR_T_INT, value);
}

int cobj_set(PropRequest* request) {
    auto* object = static_cast<RwObject*>(request->object);
    if (request->property == PR_NAME) {
        // A name can be set only by requests that carry PR_F_SHOW_RANGE; others get PR_E_NO_SET.
        if ((request->flags & PR_F_SHOW_RANGE) == 0) return PR_E_NO_SET;
        // An empty name and a null one mean the same: the name is removed.
        const char* name = request->str_value != nullptr && *request->str_value != '\0' ? request->str_value : nullptr;
        if (rw_cobj_set_name(object, name) != 0) return PR_E_ERROR;
        // The name is held twice, in the object and in its header's edit data, and both must
        // agree. The object comes first, so a name it refuses leaves the header data untouched.
        const int rc = name != nullptr ? edit_put_str(&object->header.ext, EDIT_CODE_NAME, name)
                                       : edit_put(&object->header.ext, EDIT_CODE_NAME, nullptr, 0);
        return rc == 0 ? 0 : PR_E_ERROR;
    }
    if (request->property == PR_WIDGET_TYPE) return PR_E_NO_SET;
    const int32_t member = cobj_member(object, request);
    if (type_of(member) != object->type) return PR_E_OBJ_TYPE;
    if (kind_of(member) == RW_CLASS_STRING) {
        // The value's type must match the member's class. String members take strings only, and
        // the check for numeric members further down turns strings away.
        if (request->type != PR_T_STRING) return PR_E_PROP_VAL;
        return rw_cobj_set_string(object, member, request->str_value) == 0 ? 0 : PR_E_ERROR;
    }
    if (request->type == PR_T_STRING) return PR_E_PROP_VAL;
    int value = request->int_value;
    if (request->property == PR_RW_ONE_DETAIL_FOOTER) value = !value;
    // A change of detail type first clears the detail's text, so text entered for the previous
    // type is not carried into the new one. This happens even when the new type equals the old.
    if (request->property == PR_RW_DETAIL_TYPE) rw_cobj_set_string(object, RW_DETAIL_TEXT, nullptr);
    return rw_cobj_set_int(object, member, value) == 0 ? 0 : PR_E_ERROR;
}

// Each row's second value is the member code. 1049093 is 0x100205: index 16, class 2, type 5. It
// stands in both keep-on-page rows for statements; cobj_available separates them by statement
// kind, print against subreport. The handlers are null because cobj_get and cobj_set serve the
// whole table, so a new plain member needs just a row. The zero row ends the table and must stay
// last.
constexpr PropRow kCobjRows[] = {
    {PR_NAME, 0, 0, nullptr, nullptr},
    {PR_WIDGET_TYPE, 0, 0, nullptr, nullptr},
    {PR_RW_DETAIL_BUNDLE, 65539, 0, nullptr, nullptr},
    {PR_RW_DETAIL_QUERY, 3, 0, nullptr, nullptr},
    {PR_RW_DETAIL_TYPE, 65795, 0, nullptr, nullptr},
    {PR_RW_ONE_PER_PAGE, 515, 0, nullptr, nullptr},
    {PR_RW_USE_DEFAULT_CURSOR, 66051, 0, nullptr, nullptr},
    {PR_RW_PRE_BREAK_CALL, 131075, 0, nullptr, nullptr},
    {PR_RW_ACTION_TYPE, 261, 0, nullptr, nullptr},
    {PR_RW_ACTION_STRING, 5, 0, nullptr, nullptr},
    {PR_RW_INDENT, 65541, 0, nullptr, nullptr},
    {PR_RW_AREA_JUSTIFICATION, 65797, 0, nullptr, nullptr},
    {PR_RW_AREA_KEEP_ON_PAGE, 1049093, 0, nullptr, nullptr},
    {PR_RW_AREA_SHRINK, 721413, 0, nullptr, nullptr},
    {PR_RW_REPORT_RESERVE_LINES, 131077, 0, nullptr, nullptr},
    {PR_RW_REPORT_USE_CALLER_LAYOUT, 852485, 0, nullptr, nullptr},
    {PR_RW_REPORT_USE_CALLER_GROUPS, 918021, 0, nullptr, nullptr},
    {PR_RW_REPORT_KEEP_ON_PAGE, 1049093, 0, nullptr, nullptr},
    {PR_RW_GROUP_FIELD, 4, 0, nullptr, nullptr},
    {PR_RW_GROUP_REPEAT, 260, 0, nullptr, nullptr},
    {PR_RW_GROUP_RUNNING_HEADER, 393732, 0, nullptr, nullptr},
    {PR_RW_GROUP_LOCAL_HEADER_ONLY, 459268, 0, nullptr, nullptr},
    {PR_RW_GROUP_KEEP_ON_PAGE, 328196, 0, nullptr, nullptr},
    {PR_RW_ONE_DETAIL_FOOTER, 524804, 0, nullptr, nullptr},
    {PR_RW_GROUP_CUSTOM_SPACE, 65540, 0, nullptr, nullptr},
    {PR_RW_LAYOUT_LINES, 2, 0, nullptr, nullptr},
    {PR_RW_LAYOUT_COLUMNS, 65538, 0, nullptr, nullptr},
    {PR_RW_LAYOUT_LEFTMARGIN, 131074, 0, nullptr, nullptr},
    {PR_RW_LAYOUT_FEEDLINES, 196610, 0, nullptr, nullptr},
    {PR_RW_PAGE_SIZE, 262146, 0, nullptr, nullptr},
    {PR_RW_LAYOUT_FIXEDLENGTH, 258, 0, nullptr, nullptr},
    {PR_RW_LAYOUT_ORIENTATION, 65794, 0, nullptr, nullptr},
    {PR_RW_DUPLEX, 131330, 0, nullptr, nullptr},
    {PR_RW_FLOATING_FOOTER, 514, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};

// ---- Placement entries ---------------------------------------------------------------

bool placement_available(const RwPlacementEntry& entry, int property) {
    // The value kind of the entry decides which companions have a meaning. A page counter, for
    // example, has neither a source nor a context, and only lists and sums are initialized and
    // updated somewhere.
    switch (property) {
        case PR_RW_VALUE_SOURCE: return entry.value != RW_VALUE_SCREEN && entry.value != RW_VALUE_PAGE_COUNTER;
        case PR_RW_CONTEXT: return entry.value != RW_VALUE_PAGE_COUNTER;
        case PR_RW_INITIALIZE_IN:
        case PR_RW_UPDATE_IN: return entry.value == RW_VALUE_LIST || entry.value == RW_VALUE_SUM;
        default: return true;
    }
}

// Together with placement_int this maps a property to its field in the entry. Null means that the
// property is not of this type, so callers try one and then the other. The pointer leads into the
// caller's entry and is valid only as long as that entry.
std::string* placement_text(RwPlacementEntry* entry, int property) {
    switch (property) {
        case PR_RW_VALUE_SOURCE: return &entry->source;
        case PR_RW_INITIALIZE_IN: return &entry->initialize_in;
        case PR_RW_UPDATE_IN: return &entry->update_in;
        default: return nullptr;
    }
}

int* placement_int(RwPlacementEntry* entry, int property) {
    switch (property) {
        case PR_RW_PLACEMENT: return &entry->placement;
        case PR_RW_VALUE: return &entry->value;
        case PR_RW_CONTEXT: return &entry->context;
        default: return nullptr;
    }
}

// Works on a fresh copy read from the object, so nothing needs to be written back.
int placement_get(PropRequest* request) {
    RwPlacementEntry entry = rw_placement_read(static_cast<ScreenObject*>(request->object));
    // Name-based registries (1 and 3) see every property.
    if ((request->flags & 1u) == 0 && !placement_available(entry, request->property)) return PR_E_PROP;
    if (const std::string* text = placement_text(&entry, request->property)) return pr_value_str(request, text->c_str());
    const int* value = placement_int(&entry, request->property);
    return value != nullptr ? pr_value_int(request, PR_T_INT, *value) : PR_E_PROP;
}

// A set is a read, a change and a write of the whole entry: the companions are tidied, one field
// is replaced, and the result is stored. Nothing reaches the object before rw_placement_write.
int placement_set(PropRequest* request) {
    auto* object = static_cast<ScreenObject*>(request->object);
    RwPlacementEntry entry = rw_placement_read(object);
    // Availability is judged by the value kind already stored, before the requested change is
    // applied. Each property in this list must have a case in placement_text, because the result
    // is used without a null check.
    for (int property : {PR_RW_VALUE_SOURCE, PR_RW_INITIALIZE_IN, PR_RW_UPDATE_IN}) {
        if (!placement_available(entry, property)) placement_text(&entry, property)->clear();
    }
    if (!placement_available(entry, PR_RW_CONTEXT)) entry.context = RW_CONTEXT_UNSET;
    // A null string clears the text. A property found in neither lookup returns PR_E_PROP before
    // the write, so the object keeps its old entry.
    if (std::string* text = placement_text(&entry, request->property)) {
        *text = request->str_value != nullptr ? request->str_value : "";
    } else if (int* value = placement_int(&entry, request->property)) {
        *value = request->int_value;
    } else {
        return PR_E_PROP;
    }
    const int rc = rw_placement_write(object, entry);
    // The write has two kinds of failure: -1 is passed on as an inapplicable property, and another
    // non-zero result as a general error.
    return rc == -1 ? PR_E_PROP : rc == 0 ? 0 : PR_E_ERROR;
}

constexpr PropRow kWidgetRows[] = {
    {PR_RW_PLACEMENT, 0, 7, placement_get, placement_set},
    {PR_RW_VALUE, 0, 2, placement_get, placement_set},
    {PR_RW_VALUE_SOURCE, 0, 2, placement_get, placement_set},
    {PR_RW_INITIALIZE_IN, 0, 2, placement_get, placement_set},
    {PR_RW_UPDATE_IN, 0, 2, placement_get, placement_set},
    {PR_RW_CONTEXT, 0, 2, placement_get, placement_set},
    {0, 0, 0, nullptr, nullptr},
};

// Labels offer placement alone, with the same handlers as widgets; value, source and context are
// left out.
constexpr PropRow kLabelRows[] = {
    {PR_RW_PLACEMENT, 0, 0, placement_get, placement_set},
    {0, 0, 0, nullptr, nullptr},
};

// ---- The screen and the application -----------------------------------------------------

int compat_get(PropRequest* request) {
    return pr_value_int(request, PR_T_BOOL, rw_screen_compat_get(static_cast<ScreenRecord*>(request->object)));
}
int compat_set(PropRequest* request) {
    // A negative result alone is an error, so a positive answer from the setter still counts as
    // success.
    return rw_screen_compat_set(static_cast<ScreenRecord*>(request->object), request->int_value) < 0 ? PR_E_ERROR : 0;
}

// Whether the viewer shows the full page: the drawing hook's answer, which
// only the presentation layer's drawing gives; in a terminal it reads 0 and
// setting it changes nothing.
bool full_page_applies() { return xi_control_hook() != nullptr && rw_view_draw_hook() != nullptr; }
int view_full_page_get(PropRequest* request) {
    // viewer_draw is asked only when both hooks are present; otherwise the property reads 0.
    const int full = full_page_applies() ? viewer_draw(RW_DRAW_IS_FULL) : 0;
    return pr_value_int(request, PR_T_BOOL, full != 0 ? 1 : 0);
}
int view_full_page_set(PropRequest* request) {
    // Answers success without doing anything, so a script that sets the property also runs in a
    // terminal.
    if (!full_page_applies()) return 0;
    // The change goes through the viewer's own menu commands instead of a stored flag, which is
    // why the getter asks the drawing hook each time.
    exec_control_string(request->int_value != 0 ? "^sm_rw_view_menu view_zoomfull" : "^sm_rw_view_menu view_actsize");
    return 0;
}
int poll_get(PropRequest* request) { return pr_value_int(request, PR_T_INT, g_poll_frequency); }
int poll_set(PropRequest* request) {
    g_poll_frequency = request->int_value;
    return 0;
}
int merge_get(PropRequest* request) { return pr_value_int(request, PR_T_BOOL, g_merge_is_broken); }
int merge_set(PropRequest* request) {
    g_merge_is_broken = request->int_value != 0 ? 1 : 0;
    return 0;
}

constexpr PropRow kScreenRows[] = {
    {PR_RW_OLD_VELMORA_COMPATIBLE, 0, 0, compat_get, compat_set},
    {0, 0, 0, nullptr, nullptr},
};

// These properties belong to the program as a whole, so their handlers ignore the request's object
// and use file-level variables or the viewer.
constexpr PropRow kAppRows[] = {
    {PR_RW_VIEW_FULL_PAGE, 0, 0, view_full_page_get, view_full_page_set},
    {PR_RW_POLL_FREQUENCY, 0, 0, poll_get, poll_set},
    {PR_RW_MERGE_IS_BROKEN, 0, 0, merge_get, merge_set},
    {0, 0, 0, nullptr, nullptr},
};

// Each object kind gets its rows and a pair of entry functions. Most use pr_row_get and
// pr_row_set, which go with the handlers named in the rows. Report objects go straight to cobj_get
// and cobj_set, so their rows need member codes instead.
constexpr PropHandlerTable kTables[] = {
    {OBJ_KIND_APPLICATION, kAppRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_WIDGET, kWidgetRows, 5, pr_row_get, pr_row_set},
    {OBJ_KIND_LABEL, kLabelRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_SCREEN, kScreenRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_REPORT, kCobjRows, 2, cobj_get, cobj_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Sorted by name in byte order. Two names are spelt as stored vocabularies
// have them: "floating_foooter" and "report_reserve_lines " with its blank.
constexpr PropName kNames[] = {
    {"action_type", PR_RW_ACTION_TYPE},
    {"area", PR_RW_ACTION_STRING},
    {"area_justification", PR_RW_AREA_JUSTIFICATION},
    {"area_keep_on_page", PR_RW_AREA_KEEP_ON_PAGE},
    {"area_shrink", PR_RW_AREA_SHRINK},
    {"break_on", PR_RW_GROUP_FIELD},
    {"cursor_and_using", PR_RW_CURSOR_AND_USING},
    {"detail_bundle", PR_RW_DETAIL_BUNDLE},
    {"detail_root", PR_RW_DETAIL_ROOT},
    {"detail_type", PR_RW_DETAIL_TYPE},
    {"duplex", PR_RW_DUPLEX},
    {"floating_foooter", PR_RW_FLOATING_FOOTER},
    {"function_call", PR_RW_ACTION_STRING},
    {"group_custom_space", PR_RW_GROUP_CUSTOM_SPACE},
    {"group_keep_on_page", PR_RW_GROUP_KEEP_ON_PAGE},
    {"group_repeat", PR_RW_GROUP_REPEAT},
    {"group_running_header", PR_RW_GROUP_RUNNING_HEADER},
    {"indent", PR_RW_INDENT},
    {"layout_columns", PR_RW_LAYOUT_COLUMNS},
    {"layout_feedlines", PR_RW_LAYOUT_FEEDLINES},
    {"layout_fixedlength", PR_RW_LAYOUT_FIXEDLENGTH},
    {"layout_leftmargin", PR_RW_LAYOUT_LEFTMARGIN},
    {"layout_lines", PR_RW_LAYOUT_LINES},
    {"layout_orientation", PR_RW_LAYOUT_ORIENTATION},
    {"merge_is_broken", PR_RW_MERGE_IS_BROKEN},
    {"old_velmora_compatible", PR_RW_OLD_VELMORA_COMPATIBLE},
    {"one_detail_footer", PR_RW_ONE_DETAIL_FOOTER},
    {"one_per_page", PR_RW_ONE_PER_PAGE},
    {"page_size", PR_RW_PAGE_SIZE},
    {"placement", PR_RW_PLACEMENT},
    {"poll_frequency", PR_RW_POLL_FREQUENCY},
    {"pre_break_call", PR_RW_PRE_BREAK_CALL},
    {"report_invocation", PR_RW_ACTION_STRING},
    {"report_keep_on_page", PR_RW_REPORT_KEEP_ON_PAGE},
    {"report_reserve_lines ", PR_RW_REPORT_RESERVE_LINES},
    {"report_use_caller_groups", PR_RW_REPORT_USE_CALLER_GROUPS},
    {"report_use_caller_layout", PR_RW_REPORT_USE_CALLER_LAYOUT},
    {"sql_statement", PR_RW_SQL_STATEMENT},
    {"use_default_cursor", PR_RW_USE_DEFAULT_CURSOR},
    {"view_full_page", PR_RW_VIEW_FULL_PAGE},
    {nullptr, 0},
};

}  // namespace

// The static result makes registration happen once, on the first call; later calls return the same
// answer, a failure included. In the name table, "area", "function_call" and "report_invocation"
// all lead to PR_RW_ACTION_STRING, so one stored text can be reached under the name that suits the
// statement.
int rw_props_register() {
    static const int registered = pr_table_register(PR_RW, kNames, kTables);
    return registered < 0 ? -1 : 0;
}

// Reads the variable at each call, so a change made through the property takes effect for callers
// that ask again.
int rw_poll_frequency() { return g_poll_frequency; }
int rw_merge_is_broken() { return g_merge_is_broken; }
