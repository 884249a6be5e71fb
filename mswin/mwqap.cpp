// The test-automation agent (see mwqap.h).
#include "mswin/mwqap.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "foundation/setup.h"
#include "interaction/grid.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwinit.h"
#include "mswin/mwwinmap.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_prop.h"
#include "sm_screen.h"

namespace {

constexpr int kAnswerTarget = 16;  // the first argument of every return call
constexpr int kInt = MW_QAP_INTEGER, kReal = MW_QAP_REAL, kStr = MW_QAP_STRING, kList = MW_QAP_STRING_LIST;
// An argument's type code is the plain type plus a fixed offset, while return types are registered
// plain. Mixing the two sets would describe a function wrongly to the agent.
constexpr int kIntArg = MW_QAP_ARGUMENT + MW_QAP_INTEGER;
constexpr int kRealArg = MW_QAP_ARGUMENT + MW_QAP_REAL;
constexpr int kStrArg = MW_QAP_ARGUMENT + MW_QAP_STRING;

// ---- The agent's entry points ------------------------------------------------------------------

struct Agent {
    // Stays loaded after mw_qap_term, so the next mw_qap_init goes straight to looking up the
    // entry points.
    HMODULE library = nullptr;
    int (*initialize)(int) = nullptr;
    void (*terminate)() = nullptr;
    // Takes class name, function name, handler, return type and argument count, then the argument
    // types as variable arguments. register_function is the one place that calls it.
    int (*register_function)(const char*, const char*, MwQapHandler, int, int, ...) = nullptr;
    int (*route_all)(const char*) = nullptr;
    FARPROC return_null = nullptr;
    FARPROC return_boolean = nullptr;
    int (*return_integer)(int, int) = nullptr;
    int (*return_real)(int, double) = nullptr;
    int (*return_string)(int, const char*) = nullptr;
    // Texts answered between the open and the close call become the items of one list, as
    // get_row_text does it.
    int (*return_list_open)(int) = nullptr;
    int (*return_list_close)(int) = nullptr;
    bool registered = false;  // this run registered its class functions
};
// Shared by the start, the handlers and the end. The handlers use its pointers unchecked, because
// they are registered only after every entry point was found.
Agent g_agent;

// The slot's own type gives the cast, so a slot declared with the wrong signature is not noticed
// here. The slot is written even when the name is missing, and is then null.
template <typename F>
bool look_up(F* slot, const char* name) {
    *slot = reinterpret_cast<F>(GetProcAddress(g_agent.library, name));
    return *slot != nullptr;
}

// The answer goes out through the agent's call, and that call's result becomes the handler's
// result. A handler should therefore end in one of these three or in the closing of a list.
int answer_int(int value) { return g_agent.return_integer(kAnswerTarget, value); }
int answer_real(double value) { return g_agent.return_real(kAnswerTarget, value); }
// Null becomes empty text, so property calls that give no string can be passed straight in.
int answer_text(const char* text) { return g_agent.return_string(kAnswerTarget, text != nullptr ? text : ""); }

// ---- Calls ---------------------------------------------------------------------------------------

HWND window_of(const MwQapCall* call) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(call->window)); }
// Neither the count nor the type of an argument is checked. The argument list a handler is
// registered with must cover each index it reads, with the matching type.
int int_arg(const MwQapCall* call, int n) { return call->arguments[n].value.integer; }
const char* text_arg(const MwQapCall* call, int n) { return call->arguments[n].value.text; }
double real_arg(const MwQapCall* call, int n) { return call->arguments[n].value.real; }

// The field a widget window shows (identifier positive), null for another window.
FieldRecord* widget_field(HWND window) {
    ElementRecord* element = wc_window_element(window);
    return element != nullptr ? element->field : nullptr;
}

// Null for a window that is not a form's and for a form record that has no form yet.
ScreenRecord* form_screen(HWND window) {
    MwFormRecord* record = window != nullptr ? mw_form_record_of_window(window) : nullptr;
    return record != nullptr && record->form != nullptr ? pi_form_screen(record->form) : nullptr;
}

// The grid box a grid window shows (through its node in property slot 0).
BoxObject* grid_box(HWND window) {
    return window != nullptr ? wc_grid_box(wc_grid_node(window)) : nullptr;
}

// The object id of what a window shows; PR_E_OBJECT when it shows nothing of
// the kind, so that every property call on it fails.
ObjectId control_object(const MwQapCall* call) {
    // The id is worked out anew on each call from the window, so nothing has to be updated when a
    // window comes to show another object.
    FieldRecord* field = widget_field(window_of(call));
    return field != nullptr ? pr_id_of(0, OBJ_KIND_WIDGET, field) : PR_E_OBJECT;
}
ObjectId form_object(const MwQapCall* call) {
    ScreenRecord* screen = form_screen(window_of(call));
    return screen != nullptr ? pr_id_of(0, OBJ_KIND_SCREEN, screen) : PR_E_OBJECT;
}
ObjectId grid_object(const MwQapCall* call) {
    BoxObject* box = grid_box(window_of(call));
    return box != nullptr ? pr_id_of(0, OBJ_KIND_BOX, box) : PR_E_OBJECT;
}
// The member field of a 0-based grid column, as an object id.
ObjectId column_object(const MwQapCall* call, int column) {
    BoxObject* box = grid_box(window_of(call));
    // The grid's members are its columns, counted from 0. A window that is no grid, or a column
    // without a member, ends in the same failing id as above.
    FieldRecord* member = box != nullptr ? xi_grid_member(box, column) : nullptr;
    return member != nullptr ? pr_id_of(0, OBJ_KIND_WIDGET, member) : PR_E_OBJECT;
}

using ObjectOf = ObjectId (*)(const MwQapCall*);

// ---- The property functions of Control, ChildWin and MainWin ------------------------------------

int get_sm_base(MwQapCall*) { return answer_text(setup_smbase()); }
int prop_error(MwQapCall*) { return answer_int(sm_prop_error()); }
int err_msg(MwQapCall* c) { return answer_int(pr_error_msg(int_arg(c, 0))); }

// The way from window to object is a template parameter, so each handler remains a plain static
// function whose address the agent can hold. The same set serves controls, forms and grids, with
// only the lookup differing.
template <ObjectOf object>
struct PropertyFunctions {
    // Argument 0 is the property. A window without an object needs no test here, since PR_E_OBJECT
    // makes the call fail and prop_error can then be asked for the reason.
    static int get_int(MwQapCall* c) { return answer_int(sm_prop_get_int(object(c), int_arg(c, 0))); }
    static int get_str(MwQapCall* c) { return answer_text(sm_prop_get_str(object(c), int_arg(c, 0))); }
    static int get_dbl(MwQapCall* c) { return answer_real(sm_prop_get_dbl(object(c), int_arg(c, 0))); }
    // The x calls take one more integer after the property, and so do the m calls below. Both are
    // passed on in the order the agent gave them.
    static int get_x_int(MwQapCall* c) {
        return answer_int(sm_prop_get_x_int(object(c), int_arg(c, 0), int_arg(c, 1)));
    }
    static int get_x_str(MwQapCall* c) {
        return answer_text(sm_prop_get_x_str(object(c), int_arg(c, 0), int_arg(c, 1)));
    }
    static int get_x_dbl(MwQapCall* c) {
        return answer_real(sm_prop_get_x_dbl(object(c), int_arg(c, 0), int_arg(c, 1)));
    }
    static int get_m_int(MwQapCall* c) {
        return answer_int(sm_prop_get_m_int(object(c), int_arg(c, 0), int_arg(c, 1)));
    }
    static int get_m_str(MwQapCall* c) {
        return answer_text(sm_prop_get_m_str(object(c), int_arg(c, 0), int_arg(c, 1)));
    }
    static int get_m_dbl(MwQapCall* c) {
        return answer_real(sm_prop_get_m_dbl(object(c), int_arg(c, 0), int_arg(c, 1)));
    }
    // A setter answers its result code and not the value, so setters are registered as returning
    // an integer even when they set a text or a real.
    static int set_int(MwQapCall* c) { return answer_int(sm_prop_set_int(object(c), int_arg(c, 0), int_arg(c, 1))); }
    static int set_str(MwQapCall* c) {
        return answer_int(sm_prop_set_str(object(c), int_arg(c, 0), text_arg(c, 1)));
    }
    static int set_dbl(MwQapCall* c) {
        return answer_int(sm_prop_set_dbl(object(c), int_arg(c, 0), real_arg(c, 1)));
    }
    // With the extra integer in front, the new value moves from argument 1 to argument 2.
    static int set_x_int(MwQapCall* c) {
        return answer_int(sm_prop_set_x_int(object(c), int_arg(c, 0), int_arg(c, 1), int_arg(c, 2)));
    }
    static int set_x_str(MwQapCall* c) {
        return answer_int(sm_prop_set_x_str(object(c), int_arg(c, 0), int_arg(c, 1), text_arg(c, 2)));
    }
    static int set_x_dbl(MwQapCall* c) {
        return answer_int(sm_prop_set_x_dbl(object(c), int_arg(c, 0), int_arg(c, 1), real_arg(c, 2)));
    }
    static int set_m_int(MwQapCall* c) {
        return answer_int(sm_prop_set_m_int(object(c), int_arg(c, 0), int_arg(c, 1), int_arg(c, 2)));
    }
    static int set_m_str(MwQapCall* c) {
        return answer_int(sm_prop_set_m_str(object(c), int_arg(c, 0), int_arg(c, 1), text_arg(c, 2)));
    }
    static int set_m_dbl(MwQapCall* c) {
        return answer_int(sm_prop_set_m_dbl(object(c), int_arg(c, 0), int_arg(c, 1), real_arg(c, 2)));
    }
    // The core calls: the window's object, the agent's integers as registry
    // flags, item, property id and member index.
    static int core_get_int(MwQapCall* c) {
        // The object goes second, after the flags, so the agent's argument 1 lands in the third
        // place of the call. The other core calls follow the same order.
        return answer_int(pr_get_int(int_arg(c, 0), object(c), int_arg(c, 1), int_arg(c, 2), int_arg(c, 3)));
    }
    static int core_get_str(MwQapCall* c) {
        return answer_text(pr_get_str(int_arg(c, 0), object(c), int_arg(c, 1), int_arg(c, 2), int_arg(c, 3)));
    }
    static int core_get_dbl(MwQapCall* c) {
        return answer_real(pr_get_dbl(int_arg(c, 0), object(c), int_arg(c, 1), int_arg(c, 2), int_arg(c, 3)));
    }
    // The value is the fifth argument, which is as many as register_function can describe.
    static int core_set_int(MwQapCall* c) {
        return answer_int(
            pr_set_int(int_arg(c, 0), object(c), int_arg(c, 1), int_arg(c, 2), int_arg(c, 3), int_arg(c, 4)));
    }
    static int core_set_str(MwQapCall* c) {
        return answer_int(
            pr_set_str(int_arg(c, 0), object(c), int_arg(c, 1), int_arg(c, 2), int_arg(c, 3), text_arg(c, 4)));
    }
    static int core_set_dbl(MwQapCall* c) {
        return answer_int(
            pr_set_dbl(int_arg(c, 0), object(c), int_arg(c, 1), int_arg(c, 2), int_arg(c, 3), real_arg(c, 4)));
    }
};

// One registration: name, handler, return type, argument types.
struct ClassFunction {
    // Points to a string literal, so it stays valid after the table that holds it is gone.
    const char* name;
    MwQapHandler handler;
    // A plain type code, without the argument offset.
    int returns;
    // In the order the handler reads them: entry 0 describes argument 0.
    std::vector<int> arguments;
};

// Builds the table for one kind of object. When a handler changes, its row must change with it,
// because the compiler does not compare the type lists with the indexes a handler reads.
template <ObjectOf object>
std::vector<ClassFunction> property_class() {
    using P = PropertyFunctions<object>;
    // Shorthands for one, two and three integer arguments. Rows that end in a text or a real spell
    // out their list.
    const std::vector<int> i{kIntArg}, ii{kIntArg, kIntArg}, iii{kIntArg, kIntArg, kIntArg};
    const std::vector<int> four{kIntArg, kIntArg, kIntArg, kIntArg};
    return {
        {"get_sm_base", get_sm_base, kStr, {}},
        {"prop_error", prop_error, kInt, {}},
        {"pr_err_msg", err_msg, kInt, i},
        {"prop_get_int", P::get_int, kInt, i},
        {"prop_get_str", P::get_str, kStr, i},
        {"prop_get_dbl", P::get_dbl, kReal, i},
        {"prop_get_x_int", P::get_x_int, kInt, ii},
        {"prop_get_x_str", P::get_x_str, kStr, ii},
        {"prop_get_x_dbl", P::get_x_dbl, kReal, ii},
        {"prop_get_m_int", P::get_m_int, kInt, ii},
        {"prop_get_m_str", P::get_m_str, kStr, ii},
        {"prop_get_m_dbl", P::get_m_dbl, kReal, ii},
        {"prop_set_int", P::set_int, kInt, ii},
        {"prop_set_str", P::set_str, kInt, {kIntArg, kStrArg}},
        {"prop_set_dbl", P::set_dbl, kInt, {kIntArg, kRealArg}},
        {"prop_set_x_int", P::set_x_int, kInt, iii},
        {"prop_set_x_str", P::set_x_str, kInt, {kIntArg, kIntArg, kStrArg}},
        {"prop_set_x_dbl", P::set_x_dbl, kInt, {kIntArg, kIntArg, kRealArg}},
        {"prop_set_m_int", P::set_m_int, kInt, iii},
        {"prop_set_m_str", P::set_m_str, kInt, {kIntArg, kIntArg, kStrArg}},
        {"prop_set_m_dbl", P::set_m_dbl, kInt, {kIntArg, kIntArg, kRealArg}},
        {"pr_get_x_m_int", P::core_get_int, kInt, four},
        {"pr_get_x_m_str", P::core_get_str, kStr, four},
        {"pr_get_x_m_dbl", P::core_get_dbl, kReal, four},
        {"pr_set_x_m_int", P::core_set_int, kInt, {kIntArg, kIntArg, kIntArg, kIntArg, kIntArg}},
        {"pr_set_x_m_str", P::core_set_str, kInt, {kIntArg, kIntArg, kIntArg, kIntArg, kStrArg}},
        {"pr_set_x_m_dbl", P::core_set_dbl, kInt, {kIntArg, kIntArg, kIntArg, kIntArg, kRealArg}},
    };
}

// ---- Grid windows (CustomWin) -------------------------------------------------------------------

// The text of a grid cell (row 0 a column title, column 0 a row title, else
// the text the cell shows); empty when the cell has none.
std::string cell_text(HWND window, int row, int column) {
    // Column titles and ordinary cells come from the grid window, and row titles from the grid
    // itself. Row 2, column 0 is a row title; row 0, column 0 still goes to the grid window.
    BoxObject* box = grid_box(window);
    if (box == nullptr) return "";
    if (row <= 0 || column != 0) {
        const char* text = wc_grid_cell_text(window, row, column);
        return text != nullptr ? text : "";
    }
    // A row title is the grid's own text for it, whether or not the grid window
    // keeps a column for it (row numbers have none).
    ItemRef item{};
    // On success the item holds a reference that must be released with fld_ref_free. On null there
    // is nothing to release.
    if (gw_cell_text(&item, gw_record(box), row, column) == nullptr) return "";
    std::string text;
    // The text is taken by its length, not up to a terminator, and cut to 255 characters.
    if (item.data != nullptr) text.assign(static_cast<const char*>(item.data), std::min<size_t>(item.length, 255));
    // The release comes after the copy because item.data belongs to the reference.
    fld_ref_free(&item, 0);
    return text;
}

// The temporary string lives until the whole statement ends, so its pointer stays valid while the
// agent's call runs.
int get_cell_text(MwQapCall* c) { return answer_text(cell_text(window_of(c), int_arg(c, 0), int_arg(c, 1)).c_str()); }

int get_row_text(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    // The list is opened even when the window is no grid, so the agent still gets a proper list,
    // an empty one.
    g_agent.return_list_open(kAnswerTarget);
    const int columns = box != nullptr ? xi_grid_num_members(box) : 0;
    // Starts at 1, so the row title in column 0 is not part of the list. A grid with 3 members
    // gives 3 texts, and a cell without text gives an empty one to keep the positions right.
    for (int column = 1; column <= columns; ++column)
        answer_text(cell_text(window_of(c), int_arg(c, 0), column).c_str());
    return g_agent.return_list_close(kAnswerTarget);
}

// Puts the text into the cell's item: 0, or 1 when the cell has none (an
// empty cell has none).
int set_cell_text(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    ItemRef item{};
    // The same lookup as for a row title is used here for any cell, since it gives a reference
    // that can be written through and not just a text.
    if (box == nullptr || gw_cell_text(&item, gw_record(box), int_arg(c, 0), int_arg(c, 1)) == nullptr)
        return answer_int(1);
    // The new text is put in while the reference is still held, and the reference is released
    // afterwards.
    fld_ref_put(&item, text_arg(c, 2));
    fld_ref_free(&item, 0);
    return answer_int(0);
}

int get_column_count(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    // This is the count get_row_text runs through. The row titles do not add to it.
    return answer_int(box != nullptr ? xi_grid_num_members(box) : 0);
}

int get_column_name(MwQapCall* c) {
    // The agent counts columns from 0 while cell_text keeps column 0 for row titles, so column 0
    // here reads the title at row 0, column 1.
    return answer_text(cell_text(window_of(c), 0, int_arg(c, 0) + 1).c_str());
}

int get_current_column(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    ScreenRecord* screen = xi_screen_current();
    const int current = screen != nullptr ? xi_screen_cur_field(screen) : 0;
    // The cursor may stand on any occurrence of the column, so the base field number is taken to
    // reach the column's own field.
    ElementRecord* element = current > 0 ? xi_screen_elem(screen, sm_base_fldno(current)) : nullptr;
    FieldRecord* field = element != nullptr ? element->field : nullptr;
    // A grid without the cursor answers 0, the same as its first column.
    if (box == nullptr || field == nullptr || xi_field_widget_kind(field) != PI_WK_GRID_COLUMN) return answer_int(0);
    const int index = xi_grid_member_index(field);
    // The index counts within the field's own grid, which may be another one on the screen.
    // Finding the same field at that index in this window's grid proves that the cursor is in it.
    if (index < 0 || xi_grid_member(box, index) != field) return answer_int(0);
    return answer_int(index);
}

int get_current_row(MwQapCall*) {
    // The row is that of the current element, whichever window the call names; 0 means there is no
    // current element.
    ElementRecord* element = xi_screen_cur_elem();
    return answer_int(element != nullptr ? fld_elem_occurrence(element) : 0);
}

int get_onscreen_row_count(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    // Counts the rows the grid displays at once, while get_total_row_count gives the occurrences
    // its members hold, including those scrolled out of view.
    return answer_int(box != nullptr ? xi_grid_onscreen_rows(box) : 0);
}

int get_total_row_count(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    return answer_int(box != nullptr ? xi_grid_member_occ_count(box) : 0);
}

int is_cell_empty(MwQapCall*) { return answer_int(0); }

// Argument 0 is the row and argument 1 the column, the latter counted from 0. Row 3, column 0 goes
// to the first member's first element with 2 as the occurrence. A column without a member moves
// nothing.
int set_current_cell(MwQapCall* c) {
    BoxObject* box = grid_box(window_of(c));
    FieldRecord* member = box != nullptr ? xi_grid_member(box, int_arg(c, 1)) : nullptr;
    if (member != nullptr && member->elements != nullptr) {
        ScreenRecord* screen = member->header.owner;
        // sm_o_gofield gets a field number and no screen, so the grid's screen has to be made the
        // current one first.
        if (screen != nullptr) xi_window_select(screen);
        sm_o_gofield(member->elements[0].field_number, int_arg(c, 0) - 1);
    }
    return answer_int(0);
}

int set_current_row(MwQapCall*) { return answer_int(0); }

// The column comes first in all the column calls, which moves the property to argument 1 and a new
// value to argument 2.
int col_get_int(MwQapCall* c) { return answer_int(sm_prop_get_int(column_object(c, int_arg(c, 0)), int_arg(c, 1))); }
int col_get_str(MwQapCall* c) {
    return answer_text(sm_prop_get_str(column_object(c, int_arg(c, 0)), int_arg(c, 1)));
}
int col_get_dbl(MwQapCall* c) {
    return answer_real(sm_prop_get_dbl(column_object(c, int_arg(c, 0)), int_arg(c, 1)));
}
int col_set_int(MwQapCall* c) {
    return answer_int(sm_prop_set_int(column_object(c, int_arg(c, 0)), int_arg(c, 1), int_arg(c, 2)));
}
int col_set_str(MwQapCall* c) {
    return answer_int(sm_prop_set_str(column_object(c, int_arg(c, 0)), int_arg(c, 1), text_arg(c, 2)));
}
int col_set_dbl(MwQapCall* c) {
    return answer_int(sm_prop_set_dbl(column_object(c, int_arg(c, 0)), int_arg(c, 1), real_arg(c, 2)));
}

// Grids get cell and column functions plus the simple property calls on the grid itself. The x, m
// and core calls of property_class are not offered for them.
std::vector<ClassFunction> grid_class() {
    using P = PropertyFunctions<grid_object>;
    const std::vector<int> i{kIntArg}, ii{kIntArg, kIntArg};
    return {
        {"get_cell_text", get_cell_text, kStr, ii},
        {"get_row_text", get_row_text, kList, i},
        {"set_cell_text", set_cell_text, kInt, {kIntArg, kIntArg, kStrArg}},
        {"get_column_count", get_column_count, kInt, {}},
        {"get_column_name", get_column_name, kStr, i},
        {"get_current_column", get_current_column, kInt, {}},
        {"get_current_row", get_current_row, kInt, {}},
        {"get_onscreen_row_count", get_onscreen_row_count, kInt, {}},
        {"get_total_row_count", get_total_row_count, kInt, {}},
        {"is_cell_empty", is_cell_empty, kInt, ii},
        {"set_current_cell", set_current_cell, kInt, ii},
        {"set_current_row", set_current_row, kInt, i},
        {"prop_get_int", P::get_int, kInt, i},
        {"prop_get_str", P::get_str, kStr, i},
        {"prop_get_dbl", P::get_dbl, kReal, i},
        {"prop_set_int", P::set_int, kInt, ii},
        {"prop_set_str", P::set_str, kInt, {kIntArg, kStrArg}},
        {"prop_set_dbl", P::set_dbl, kInt, {kIntArg, kRealArg}},
        {"prop_col_get_int", col_get_int, kInt, ii},
        {"prop_col_get_str", col_get_str, kStr, ii},
        {"prop_col_get_dbl", col_get_dbl, kReal, ii},
        {"prop_col_set_int", col_set_int, kInt, {kIntArg, kIntArg, kIntArg}},
        {"prop_col_set_str", col_set_str, kInt, {kIntArg, kIntArg, kStrArg}},
        {"prop_col_set_dbl", col_set_dbl, kInt, {kIntArg, kIntArg, kRealArg}},
    };
}

// Registers one function with up to five argument types.
void register_function(const char* class_name, const ClassFunction& f) {
    // The agent's call takes variable arguments and is always given five types. Unused places are
    // 0, and the count before them tells how many are meant: {kIntArg, kStrArg} goes out as count
    // 2 with three zeros behind.
    int t[5] = {0, 0, 0, 0, 0};
    for (size_t k = 0; k < f.arguments.size() && k < 5; ++k) t[k] = f.arguments[k];
    g_agent.register_function(class_name, f.name, f.handler, f.returns, static_cast<int>(f.arguments.size()), t[0],
                              t[1], t[2], t[3], t[4]);
}

// Functions are registered first and the class is routed afterwards. Routing is left out for the
// grid class.
void register_class(const char* class_name, const std::vector<ClassFunction>& functions, bool route) {
    for (const ClassFunction& f : functions) register_function(class_name, f);
    if (route) g_agent.route_all(class_name);
}

}  // namespace

// Only the first letter decides, so Yes, true and 1 switch the agent on, while on does not. A
// missing entry reads as No.
bool mw_qap_wanted() {
    char value[16] = {};
    GetPrivateProfileStringA(MW_OPTIONS_SECTION, "QAP", "No", value, sizeof value, mw_context().ini_file.c_str());
    const char first = value[0];
    return first == 't' || first == 'T' || first == 'y' || first == 'Y' || first == '1';
}

// Does nothing when already registered and gives up quietly when the library, an entry point or
// the agent's own start fails. The flag is set last, so after such a failure a later call tries
// again.
void mw_qap_init() {
    if (g_agent.registered) return;
    // Loaded once; a later run in the process finds it loaded.
    if (g_agent.library == nullptr) g_agent.library = LoadLibraryA("assist.dll");
    if (g_agent.library == nullptr) return;
    // The lookups stop at the first missing name, so some slots may be filled and others not when
    // this is false.
    const bool found = look_up(&g_agent.initialize, "QAP_InitializeV") &&
                       look_up(&g_agent.terminate, "QAP_Terminate") &&
                       look_up(&g_agent.register_function, "QAP_RegisterClassFun") &&
                       look_up(&g_agent.route_all, "QAP_RouteAllClassFun") &&
                       look_up(&g_agent.return_null, "QAP_ReturnNull") &&
                       look_up(&g_agent.return_boolean, "QAP_ReturnBoolean") &&
                       look_up(&g_agent.return_integer, "QAP_ReturnInteger") &&
                       look_up(&g_agent.return_real, "QAP_ReturnReal") &&
                       look_up(&g_agent.return_string, "QAP_ReturnString") &&
                       look_up(&g_agent.return_list_open, "QAP_ReturnListOpen") &&
                       look_up(&g_agent.return_list_close, "QAP_ReturnListClose");
    if (!found) {
        // The terminate slot may have been filled before a later name was missing. Clearing it
        // keeps mw_qap_term from ending an agent that was never started.
        g_agent.terminate = nullptr;
        return;
    }
    // Nothing may be registered before the agent has started, and 0 means it has not.
    if (g_agent.initialize(2) == 0) return;
    const std::vector<ClassFunction> control = property_class<control_object>();
    // One table serves both ChildWin and MainWin, since both find their object through the form
    // behind the window.
    const std::vector<ClassFunction> form = property_class<form_object>();
    register_class("Control", control, true);
    register_class("ChildWin", form, true);
    register_class("MainWin", form, true);
    register_class("CustomWin", grid_class(), false);
    // The tables are local and end with this function. Handlers and names remain valid, being
    // functions and string literals.
    g_agent.registered = true;
}

void mw_qap_term() {
    if (g_agent.library != nullptr && g_agent.terminate != nullptr) g_agent.terminate();
    // Clearing the flag lets a later mw_qap_init start the agent and register the classes again,
    // with the library still loaded.
    g_agent.registered = false;
}
