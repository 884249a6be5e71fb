// The transaction manager's request hook, and what tm_request_install puts
// in place with it.
//
// The screen manager, form interaction, the object sort and the database
// interface tell the transaction manager of what concerns it through one
// function pointer, tm_request_hook (screens/itemref.h), with a request code
// and four arguments:
//
//   1  a field's value changes             (-, field, occurrence, element)
//   2  the user types into a field         (-, field, occurrence, text)
//   3  occurrences are stored off-screen   (count, field, first - 1, -)
//   4  occurrences are inserted or deleted (signed count, field, first, element)
//   5  screen entry and exit               (context bits, -, -, screen name)
//   6  a field is validated                (flags, field, occurrence, datum)
//   7  may a protected occurrence move     (-, field, 0, element)
//   8  a field is entered                  (flags, field, occurrence, -)
//   9, 10  a connection opened, closed
//   11 the menus changed
//   12 is SQL listing on
//   13 the Java bridge asks for its natives
//   14 an array was sorted                 (element size, direction, count, sort record)
//   15 the sort is over                    (saved switch)
//
// The hook makes the screen that owns the request's field current for the
// request and puts the old one back afterwards; a screen without table views
// is not the transaction manager's business. A zoom window stands for the
// screen under it: a request about one of its fields concerns the array the
// field shows there.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbi/colonval.h"
#include "dbi/dialogs.h"
#include "dm_gen.h"
#include "foundation/funclist.h"
#include "foundation/install.h"
#include "interaction/zoom.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "tm/java/tmnatives.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"

namespace {

int g_tracking = 1;
bool g_suspended = false;
bool g_keep_screen = false;

// The sort record of request 14.
struct SortRecord {
    ItemRef* reference;
    void* const* sorted;
    const void* first;
};

ScreenRecord* screen_of_element(void* record) {
    auto* element = static_cast<ElementRecord*>(record);
    if (element == nullptr || element->field == nullptr) return scr_current();
    return element->field->header.owner;
}

FieldRecord* sorted_field(void* record) {
    auto* sort = static_cast<SortRecord*>(record);
    if (sort == nullptr || sort->reference == nullptr || sort->reference->object == nullptr) return nullptr;
    return static_cast<ElementRecord*>(sort->reference->object)->field;
}

int request_dispatch(int request, long value, long field, long occurrence, void* record, int result) {
    switch (request) {
        case 1:
            if (g_tracking == 0) return 0;
            g_tracking = 0;
            result = dm_fld_changed(static_cast<int>(field), static_cast<int>(occurrence), 1) == 0 ? 0 : 1;
            g_tracking = 1;
            return result;
        case 2:
            if (g_tracking != 0) {
                ScreenRecord* screen = scr_current();
                const ElementRecord* current = screen != nullptr ? screen->current_element : nullptr;
                const int number = field != 0 ? static_cast<int>(field) : current != nullptr ? current->field_number : 0;
                const int at = occurrence != 0 ? static_cast<int>(occurrence) : sm_occur_no();
                dm_fld_changed(number, at, 0);
            }
            return 0;
        case 3:
            if (g_tracking == 0) return 0;
            if (value == 0 && field == 0 && occurrence == 0) {
                g_suspended = !g_suspended;
                return 0;
            }
            if (!g_suspended)
                for (long k = occurrence + 1; k <= occurrence + value; ++k)
                    dm_fld_changed(static_cast<int>(field), static_cast<int>(k), 0);
            return 0;
        case 4:
            return dm_insdel(static_cast<int>(value), static_cast<int>(field), static_cast<int>(occurrence));
        case 7: {
            TmTransaction* t = tm_current();
            return t != nullptr && t->mode == TM_UPDATE_MODE ? 1 : 0;
        }
        case 14: {
            auto* sort = static_cast<SortRecord*>(record);
            if (sort != nullptr)
                tm_sort_renumber(sorted_field(record), sort->sorted, sort->first, static_cast<int>(value),
                                 static_cast<int>(field), static_cast<int>(occurrence));
            return result;
        }
        case 6: {
            // A validated field that is not a link gets its validation-link check.
            ScreenRecord* screen = scr_current();
            FieldRecord* widget = screen != nullptr ? scr_field_of(screen, static_cast<int>(field)) : nullptr;
            if (widget != nullptr && widget->widget_type == WT_TM_LINK) return 0;
            return sm_fkeyval(static_cast<int>(field), record, static_cast<int>(occurrence),
                              static_cast<int>(value & 0xff));
        }
        case 5:
            return sm_tm_scr_func(static_cast<int>(value));
        case 8:
            return dm_set_ptocc(static_cast<int>(field), record, static_cast<int>(occurrence),
                                static_cast<int>(value & 0xff));
        case 11:
            tm_style_apply_current_menu();
            return 0;
        default:
            return result;
    }
}

// ---- Before-image value hooks of the database interface --------------------------------------

const char* bi_current_by_name(const char* name, int occurrence) {
    if (occurrence < 1 || tm_current() == nullptr) return nullptr;
    return sm_i_get_bi_data(name, occurrence);
}

const char* bi_current_by_number(int field_number, int occurrence) {
    if (occurrence < 1 || tm_current() == nullptr) return nullptr;
    return sm_o_get_bi_data(field_number, occurrence);
}

const char* bi_deleted_by_name(const char* name, int occurrence) {
    if (tm_current() == nullptr) return nullptr;
    bool found = false, belongs = false;
    const std::string text = bi_lookup(name, occurrence < 0 ? occurrence : -occurrence, nullptr, &found, &belongs);
    if (!found) return nullptr;
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", text.c_str());
    return buffer;
}

const char* bi_deleted_by_number(int field_number, int occurrence) {
    ScreenRecord* screen = scr_current();
    FieldRecord* widget = screen != nullptr ? scr_field_of(screen, field_number) : nullptr;
    if (widget == nullptr) return nullptr;
    return bi_deleted_by_name(tm_member_name(widget).c_str(), occurrence);
}

// The transaction manager's prototyped functions offered by name.
const InstalledFunction kFunctions[] = {
    {"sm_bi_compare()", ifunc_of(sm_bi_compare), 0, IF_PROTOTYPED, 0, 0},
    {"sm_bi_getval(s)", ifunc_of(sm_bi_getval), 0, IF_PROTOTYPED | IF_RETURNS_TEXT, 0, 0},
    {"sm_i_get_bi_data(s,i)", ifunc_of(sm_i_get_bi_data), 0, IF_PROTOTYPED | IF_RETURNS_TEXT, 0, 0},
    {"sm_o_get_bi_data(i,i)", ifunc_of(sm_o_get_bi_data), 0, IF_PROTOTYPED | IF_RETURNS_TEXT, 0, 0},
    {"sm_i_get_tv_bi_data(s,i,s)", ifunc_of(sm_i_get_tv_bi_data), 0, IF_PROTOTYPED | IF_RETURNS_TEXT, 0, 0},
    {"sm_o_get_tv_bi_data(i,i,s)", ifunc_of(sm_o_get_tv_bi_data), 0, IF_PROTOTYPED | IF_RETURNS_TEXT, 0, 0},
    {"sm_tm_set_save_backward(i)", ifunc_of(sm_tm_set_save_backward), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_old_bi_context(i)", ifunc_of(sm_tm_old_bi_context), 0, IF_PROTOTYPED, 0, 0},
    // Export and import through the file "export.dat".
    {"sm_tm_export_data_fp()", ifunc_of(sm_tm_export_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_export_screen_data_fp()", ifunc_of(sm_tm_export_screen_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_export_tv_data_fp(s)", ifunc_of(sm_tm_export_tv_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_export_sv_data_fp(s)", ifunc_of(sm_tm_export_sv_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_import_data_fp()", ifunc_of(sm_tm_import_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_import_screen_data_fp()", ifunc_of(sm_tm_import_screen_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_import_tv_data_fp(s)", ifunc_of(sm_tm_import_tv_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_import_sv_data_fp(s)", ifunc_of(sm_tm_import_sv_data_fp), 0, IF_PROTOTYPED, 0, 0},
    {"sm_tm_ap_exported(i)", ifunc_of(sm_tm_ap_exported), 0, IF_PROTOTYPED, 0, 0},
};
bool g_functions_listed = false;  // kFunctions is in the prototyped list

}  // namespace

int& tm_tracking_switch() { return g_tracking; }

int tm_request(int request, long value, long field, long occurrence, void* record) {
    int result = 0;
    ScreenRecord* screen = nullptr;
    switch (request) {
        case 1:
        case 4:
        case 7:
            screen = screen_of_element(record);
            break;
        case 14: {
            result = g_tracking;
            g_tracking = 0;
            FieldRecord* sorted = sorted_field(record);
            screen = sorted != nullptr ? sorted->header.owner : nullptr;
            break;
        }
        case 9:
        case 10:
            return dbi_menu_update(request);
        case 12:
            return dm_tm_listing_sql() != 0 ? 1 : 0;
        case 13:
            return java_tm_natives_register(static_cast<const JavaBridge*>(record));
        case 15:
            g_tracking = static_cast<int>(value);
            return 0;
        default:
            screen = scr_current();
            break;
    }
    if (screen == nullptr) return result;
    // A zoom window stands for the screen under it, so that what is typed
    // there is tracked on the table views of that screen. A zoom window's own
    // entry and exit are not that screen's.
    if (request != 5) {
        if (request == 2 && field == 0 && screen->current_element != nullptr) {
            field = screen->current_element->field_number;
            if (occurrence == 0) occurrence = fld_elem_occurrence(screen->current_element);
        }
        screen = zoom_request_screen(screen, &field);
    }
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    stack.current = screen;
    if (tv_first(screen) != nullptr) result = request_dispatch(request, value, field, occurrence, record, result);
    if (request == 5 && (value & K_ENTRY) != 0) tm_transaction_menu_follow();
    if (g_keep_screen) g_keep_screen = false;
    else stack.current = saved;
    return result;
}

void tm_request_keep_screen() { g_keep_screen = true; }

int tm_request_install(int on) {
    DbiBiHooks& hooks = dbi_bi_hooks();
    const int count = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
    if (on != 1) {
        tm_request_hook = nullptr;
        hooks = DbiBiHooks{};
        // The entries carry flags, so they are taken out by name and function.
        if (g_functions_listed) inst_list_remove(IK_PROTO_FUNCS, kFunctions, count);
        g_functions_listed = false;
        return 0;
    }
    tm_request_hook = tm_request;
    hooks.current_by_name = bi_current_by_name;
    hooks.current_by_number = bi_current_by_number;
    hooks.deleted_by_name = bi_deleted_by_name;
    hooks.deleted_by_number = bi_deleted_by_number;
    if (!g_functions_listed) {
        int appended = count;
        g_functions_listed = sm_install(IK_PROTO_FUNCS, kFunctions, &appended) != nullptr;
    }
    return 0;
}
