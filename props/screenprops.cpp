// Handlers of the screen rows of the core vocabulary (object kind 0): the
// title and window flags, border, counts, name, viewport and size, control
// strings by key, menus and menu scripts, hidden, 3-D look, members, the
// screen type and the default and cancel buttons.
//
// A screen's border byte (border_flags) holds the border flag 0x80, the
// system-menu flag 0x10 and the border style in its low four bits; its colour
// word (background) holds the hidden flag 0x08. Changes that the presentation
// layer must show go to the control hook; the character-cell display learns
// of them through the screen's full-repaint flag.
#include "props/screenprops.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/executive.h"
#include "interaction/dirty.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/inquire.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/viewport.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_menu.h"

namespace {

// Property ids of the screen rows.
enum : int {
    // Serves reads and writes of a screen's properties, one PropRequest at a time. The request's
    // object is the screen, its property id picks the case inside a shared handler, and the value
    // comes in through int_value or str_value and goes out through the pr_value functions. Setters
    // mostly check the value, change the record, notify the control hook and then ask for a
    // repaint. Some getters also act as gatekeepers when pr_set_mode holds, since their result
    // then decides about the coming set. Text attributes live in the chain at header.ext, and menu
    // calls run with the screen made current.
    P_BORDER = 37, P_BORDER_STYLE = 38, P_DIALOG = 39, P_TITLE_BAR = 40,
    P_NUMFLDS = 43, P_NUMGRPS = 44, P_FLDNUM = 45, P_SIBLING = 46, P_SYSTEM_MENU = 48,
    P_VSTLINE = 70, P_VSTCOLM = 71, P_VNLINES = 72, P_VNCOLMS = 73, P_VOFLINE = 74,
    P_VOFCOLM = 75, P_CANCEL_BUTTON = 371, P_DEFAULT_BUTTON = 372,
};

constexpr int kScreenPropItemError = -7;   // PR_E_PROP_ITEM

// These two go out with the PI_CTL_PROP_CHANGED notice in pr_screen_flag_set; they are separate
// from the property ids that requests carry.
constexpr int kAddinResizeable = 138;
constexpr int kAddinTitleBar = 139;

constexpr uint8_t kSystemMenu = 0x10;
constexpr int32_t kColourHidden = 0x08;
constexpr uint32_t kScreenHidden = 0x800;
// Codes 91, 18 and 8 are attribute codes in the screen's extension chain, whereas the kScreenPv
// numbers below are values handed back to the reader of a property.
constexpr int kCode3d = 91;
constexpr int kScreenMenuScript = 18;
constexpr int kCodeResizeFunction = 8;
constexpr int kScreenPvApplication = 106;
constexpr int kScreenPvScreen = 100, kScreenPvComponent = 108, kScreenPvFrameset = 109;
constexpr int kScreenMaxSize = 254;

ScreenRecord* screenprop_screen_of(PropRequest* r) { return static_cast<ScreenRecord*>(r->object); }
bool truth(const PropRequest* r) { return r->int_value != 0; }
int screenprop_boolean(PropRequest* r, bool on) { return pr_value_int(r, PR_T_BOOL, on ? 1 : 0); }

void repaint(ScreenRecord* s) { s->flags |= SCR_REDRAW; }

// The text of an attribute of the screen, "" when it has none.
std::string attribute(ScreenRecord* s, int code) {
    char text[EDIT_ITEM_MAX + 1];
    return edit_text(s->header.ext, code, text, sizeof text) >= 0 ? std::string(text) : std::string();
}

// The six viewport values in the order of sm_viewport: display line and
// column, lines, columns, first line and column on the screen. A bordered
// screen in character cells counts its first line and column from the border.
struct Viewport {
    int value[6];
};
bool border_cells(const ScreenRecord* s) { return !pr_presentation() && (s->border_flags & SCR_BORDER) != 0; }

Viewport viewport_of(ScreenRecord* s) {
    Viewport v{};
    const int border = border_cells(s) ? 1 : 0;
    const int codes[6] = {SC_VFLINE, SC_VFCOLM, SC_VNLINE, SC_VNCOLM, SC_VOLINE, SC_VOCOLM};
    for (int k = 0; k < 6; ++k) v.value[k] = scr_inquire(s, codes[k]);
    // A negative display line marks a screen without a viewport. All six values are then replaced,
    // so the other inquiry results are not used and no border is added.
    if (v.value[0] < 0) {
        // No viewport yet: the whole screen at the origin.
        v = Viewport{{0, 0, s->lines, s->columns, 0, 0}};
    } else {
        // With a character-cell border, a first line and column inquired as 0 and 0 are reported
        // as 1 and 1; without one they stay 0 and 0.
        v.value[4] += border;
        v.value[5] += border;
    }
    return v;
}

// The slot of a viewport property in Viewport::value.
int viewport_slot(int property) {
    switch (property) {
        case P_VSTLINE: return 0;
        case P_VSTCOLM: return 1;
        case P_VNLINES: return 2;
        case P_VNCOLMS: return 3;
        case P_VOFLINE: return 4;
        default: return 5;
    }
}

// The screen flag a window-flag row stands for, and whether it reads inverted.
uint32_t window_flag(int property, bool* inverted) {
    *inverted = property == P_TITLE_BAR || property == P_RESIZEABLE;
    // For title_bar and resizeable a set bit means the feature is off, so both the getter and the
    // setter have to apply the inversion reported here.
    switch (property) {
        case P_DIALOG: return SCR_DIALOG;
        case P_TITLE_BAR: return SCR_PERSIST_40000;
        case P_RESIZEABLE: return SCR_PERSIST_10000;
        default: return SCR_SIBLING;
    }
}

// Counts the objects a walk visits until the index-th after the screen.
struct ScreenMemberSearch {
    int wanted;
    int seen;
    int kind;
    void* object;
};

int member_visit(int kind, void* object, void* datum) {
    auto* m = static_cast<ScreenMemberSearch*>(datum);
    // The test uses the count before this visit. With wanted 1 the screen itself passes (0 < 1)
    // and the next object is kept (1 < 1 fails). The non-zero result has to end the walk, because
    // each later visit would also fail the test and overwrite the match.
    if (m->seen++ < m->wanted) return 0;
    m->kind = kind;
    m->object = object;
    return 1;
}

// Runs fn with the screen made current, then restores the current screen.
template <typename Fn>
int with_current(ScreenRecord* s, Fn fn) {
    // The scope object restores the previous current screen in its destructor, after fn has
    // produced its result, so each return path inside fn is covered.
    ScrCurrentScope on(s);
    return fn();
}

}  // namespace

// ---- Title, border, window flags -------------------------------------------------------

int pr_screen_title_set(PropRequest* r) {
    // The attribute is stored first, so the presentation layer and the redraw below already find
    // the new title; a failed store ends here with neither told.
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    ScreenRecord* s = screenprop_screen_of(r);
    pr_control(PI_CTL_FORM_TITLE_CHANGED, 0, s);
    if (s->view_first_line != VIEWPORT_UNSET) {
        // Only the first visible line is marked, over its full visible width: view columns 5 to 24
        // give a span of 24 - 5 + 1 = 20 cells.
        dsp_mark_dirty_span(s, s->view_first_line, s->view_first_column, s->view_last_column - s->view_first_column + 1);
    }
    return 0;
}

int pr_screen_border_get(PropRequest* r) {
    const ScreenRecord* s = screenprop_screen_of(r);
    switch (r->property) {
        case P_BORDER: return screenprop_boolean(r, (s->border_flags & SCR_BORDER) != 0);
        case P_SYSTEM_MENU: return screenprop_boolean(r, (s->border_flags & kSystemMenu) != 0);
        default:
            // Without a border the style reads as 0 even if the low bits still hold one. Those
            // bits survive switching the border off, so switching it on again brings the old style
            // back.
            return pr_value_int(r, PR_T_INT,
                                (s->border_flags & SCR_BORDER) != 0 ? (s->border_flags & SCR_BORDER_STYLE_MASK) : 0);
    }
}

int pr_screen_border_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    if (r->property == P_BORDER_STYLE) {
        // A style can be set only while the border is on, so a caller setting both has to set
        // border first.
        if ((s->border_flags & SCR_BORDER) == 0) return PR_E_PROP;
        if (const int rc = pr_check_int_range(r, 0, 15); rc != 0) return rc;
        // The range check keeps the value within the four style bits, so the other flags are
        // untouched: style 5 on a byte of 0x93 gives 0x95.
        s->border_flags = static_cast<uint8_t>((s->border_flags & ~SCR_BORDER_STYLE_MASK) | r->int_value);
    } else {
        const uint8_t bit = r->property == P_BORDER ? SCR_BORDER : kSystemMenu;
        s->border_flags = static_cast<uint8_t>(truth(r) ? s->border_flags | bit : s->border_flags & ~bit);
        pr_control(PI_CTL_FORM_STYLE_CHANGED, 0, s);
    }
    repaint(s);
    return 0;
}

int pr_screen_flag_get(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    // When a set is under way, a non-zero answer from the presentation layer means that the dialog
    // flag can no longer change. Plain reads skip this question.
    if (r->property == P_DIALOG && pr_set_mode(r) && pr_presentation() &&
        pr_control(PI_CTL_DIALOG_FLAG_FIXED, 0, s) != 0)
        return PR_E_NO_SET;
    bool inverted = false;
    const uint32_t flag = window_flag(r->property, &inverted);
    return screenprop_boolean(r, ((s->flags & flag) != 0) != inverted);
}

int pr_screen_flag_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    bool inverted = false;
    const uint32_t flag = window_flag(r->property, &inverted);
    // Turns the requested value into the stored bit: title_bar set to 1 gives true != true, so the
    // bit is cleared, while dialog set to 1 gives true != false and sets it.
    const bool on = truth(r) != inverted;
    s->flags = on ? s->flags | flag : s->flags & ~flag;
    // A screen that cannot be resized keeps no resize function: the null data removes that
    // attribute, and making the screen resizeable again does not bring it back.
    if (r->property == P_RESIZEABLE && !truth(r)) edit_put(&s->header.ext, kCodeResizeFunction, nullptr, 0);
    if (r->property == P_TITLE_BAR || r->property == P_RESIZEABLE) {
        pr_control(PI_CTL_FORM_STYLE_CHANGED, 0, s);
        PrObjectNotice notice{OBJ_KIND_SCREEN, s};
        pr_control(PI_CTL_PROP_CHANGED, r->property == P_TITLE_BAR ? kAddinTitleBar : kAddinResizeable, &notice);
    }
    repaint(s);
    return 0;
}

// ---- Counts and name ------------------------------------------------------------------

int pr_screen_count_get(PropRequest* r) {
    const ScreenRecord* s = screenprop_screen_of(r);
    switch (r->property) {
        case P_NUMFLDS: return pr_value_int(r, PR_T_INT, s->element_count);
        case P_NUMGRPS: return pr_value_int(r, PR_T_INT, s->group_table_size);
        default:
            // fldnum has a value only while the screen has a current element; otherwise the
            // property counts as unavailable instead of reading 0.
            if (s->current_element == nullptr) return PR_E_PROP;
            return pr_value_int(r, PR_T_INT, s->current_element->field_number);
    }
}

int pr_screen_name_get(PropRequest* r) {
    return pr_value_str(r, screenprop_screen_of(r)->name != nullptr ? screenprop_screen_of(r)->name : "");
}

int pr_screen_name_set(PropRequest* r) {
    const char* text = r->str_value;
    if (text == nullptr || text[0] == '\0') return PR_E_PROP_VAL;
    const size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(sm_fmalloc(n + 1));
    if (copy == nullptr) return PR_E_MALLOC;
    // The copy is complete before the old name is freed. Running out of memory therefore keeps the
    // old name, and a request whose text points into that name still works.
    std::memcpy(copy, text, n + 1);
    ScreenRecord* s = screenprop_screen_of(r);
    sm_ffree(s->name);
    s->name = copy;
    return 0;
}

// ---- Viewport and size --------------------------------------------------------------------

int pr_screen_view_get(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    switch (r->property) {
        case P_HEIGHT: return pr_value_int(r, PR_T_INT, s->lines);
        case P_WIDTH: return pr_value_int(r, PR_T_INT, s->columns);
        default: return pr_value_int(r, PR_T_INT, viewport_of(s).value[viewport_slot(r->property)]);
    }
}

int pr_screen_view_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    if (r->property == P_HEIGHT || r->property == P_WIDTH) {
        int lines = 0;
        int columns = 0;
        scr_content_extent(s, &lines, &columns);
        const bool height = r->property == P_HEIGHT;
        // The lower bound is what the content already occupies, so shrinking cannot cut anything
        // off: content 12 lines deep allows heights from 12 to 254.
        if (const int rc = pr_check_int_range(r, height ? lines : columns, kScreenMaxSize); rc != 0) return rc;
        // Only one dimension changes per request; the other is passed with its present value. A
        // negative result and the SIZE_REFUSED bit both count as a refusal.
        const int rc = scr_size_set(s, height ? r->int_value : s->lines, height ? s->columns : r->int_value);
        return rc < 0 || (rc & SIZE_REFUSED) != 0 ? PR_E_PROP_VAL : 0;
    }
    Viewport v = viewport_of(s);
    // scr_viewport_set takes all six values at once, so the present ones are read first and just
    // the requested slot is replaced.
    v.value[viewport_slot(r->property)] = r->int_value;
    scr_viewport_set(s, v.value[0], v.value[1], v.value[2], v.value[3], v.value[4], v.value[5]);
    return 0;
}

// ---- Control strings and menus ----------------------------------------------------------------

int pr_screen_control_get(PropRequest* r) {
    // The index is the key whose string is wanted, and keys below 1 are rejected. A key without a
    // string reads as empty text, not as an error.
    if (r->index < 1) return kScreenPropItemError;
    const char* text = exec_ctrl_get_screen(screenprop_screen_of(r), r->index);
    return pr_value_str(r, text != nullptr ? text : "");
}

int pr_screen_control_set(PropRequest* r) {
    if (r->index < 1) return kScreenPropItemError;
    return exec_ctrl_put_screen(screenprop_screen_of(r), r->index, r->str_value != nullptr ? r->str_value : "") < 0
               ? PR_E_MALLOC
               : 0;
}

int pr_screen_menu_name_get(PropRequest* r) {
    const int rc = pr_edit_get(r);
    // Errors pass through in both modes. In set mode the 1 replaces the normal result to force the
    // set, so assigning the same name again still reinstalls the menu.
    if (rc < 0 || !pr_set_mode(r)) return rc;
    return 1;
}

int pr_screen_menu_name_set(PropRequest* r) {
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    ScreenRecord* s = screenprop_screen_of(r);
    const std::string menu = r->str_value != nullptr ? r->str_value : "";
    // The screen's own script is tried first for the menu. If there is none, or the menu cannot be
    // installed from it, the install is repeated without a script name.
    const std::string script = attribute(s, kScreenMenuScript);
    return with_current(s, [&] {
        if (menu.empty()) {
            // No menu bar: an empty scope is what is wanted.
            const int removed = sm_menu_remove(MNS_SCREEN);
            return removed == MNERR_OK || removed == MNERR_EMPTY_SCOPE ? 0 : PR_E_PROP_VAL;
        }
        if (!script.empty() && sm_menu_install(MNS_SCREEN, MNL_ANY, script.c_str(), menu.c_str()) == MNERR_OK) return 0;
        return sm_menu_install(MNS_SCREEN, MNL_ANY, nullptr, menu.c_str()) == MNERR_OK ? 0 : PR_E_PROP_VAL;
    });
}

int pr_screen_menu_script_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    // Has to be read before pr_edit_set replaces the attribute; it is needed both to undo a failed
    // load and to unload the former script.
    const std::string old_name = attribute(s, kScreenMenuScript);
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    const std::string new_name = r->str_value != nullptr ? r->str_value : "";
    const int loaded = with_current(s, [&] {
        return new_name.empty() ? MNERR_OK : sm_mnscript_load(MNL_SCREEN, new_name.c_str());
    });
    if (loaded != MNERR_OK) {
        // Puts the attribute back to the script that was named before; a null text removes it when
        // there was none.
        edit_put_str(&s->header.ext, kScreenMenuScript, old_name.empty() ? nullptr : old_name.c_str());
        return PR_E_PROP_VAL;
    }
    // The former script goes only after the new one has loaded, so a failed load leaves it in
    // place. Setting the same name again must not unload it, as that is the script just loaded.
    if (!old_name.empty() && old_name != new_name) {
        with_current(s, [&] { return sm_mnscript_unload(MNL_SCREEN, old_name.c_str()); });
    }
    return 0;
}

// ---- Hidden and the 3-D look ----------------------------------------------------------------

int pr_screen_hidden_get(PropRequest* r) {
    return screenprop_boolean(r, (screenprop_screen_of(r)->background & kColourHidden) != 0);
}

int pr_screen_hidden_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    if (truth(r)) {
        s->background |= kColourHidden;
        // The hidden state is kept twice, in the colour word and in the screen flags, and both
        // must change together. The getter looks at the colour word alone.
        s->flags |= kScreenHidden;
        pr_control(PI_CTL_FORM_HIDE, 0, s);
    } else {
        s->background &= ~kColourHidden;
        s->flags &= ~kScreenHidden;
        pr_control(PI_CTL_FORM_SHOW, 0, s);
    }
    repaint(s);
    return 0;
}

int pr_screen_3d_get(PropRequest* r) {
    int length = 0;
    const uint8_t* data = edit_get(screenprop_screen_of(r)->header.ext, kCode3d, &length);
    int value = kScreenPvApplication;
    // The stored byte is not the property value: 1 reads as 1, 2 reads as 0, and a missing or
    // different byte reads as kScreenPvApplication.
    if (data != nullptr && length >= 1 && data[0] == 1) value = 1;
    if (data != nullptr && length >= 1 && data[0] == 2) value = 0;
    return pr_value_int(r, PR_T_INT, value);
}

int pr_screen_3d_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    const int value = r->int_value;
    if (value != 0 && value != 1 && value != kScreenPvApplication) return PR_E_PROP_VAL;
    const uint8_t byte = value == 1 ? 1 : 2;
    // Choosing the application value removes the attribute, which the getter reports as that same
    // value. Setting 0 stores the byte 2, so an explicit "off" stays distinct from no setting.
    const int rc = value == kScreenPvApplication ? edit_put(&s->header.ext, kCode3d, nullptr, 0)
                                           : edit_put(&s->header.ext, kCode3d, &byte, 1);
    if (rc != 0) return PR_E_MALLOC;
    pr_control(PI_CTL_FORM_3D_CHANGED, 0, s);
    return 0;
}

// ---- Members, screen type, buttons -------------------------------------------------------------

int pr_screen_member_get(PropRequest* r) {
    if (r->index < 1) return kScreenPropItemError;
    ScreenMemberSearch m{r->index, 0, 0, nullptr};   // the walk visits the screen first, as number 0
    obj_walk(screenprop_screen_of(r), member_visit, &m);
    // The index lies past the last member. Requests with flags equal to 1 get object id 0 as an
    // end mark, the others get an error.
    if (m.object == nullptr) {
        if (r->flags == 1) return pr_value_int(r, PR_T_OBJID, 0);
        return kScreenPropItemError;
    }
    return pr_value_objid(r, m.kind, m.object);
}

int pr_screen_type_get(PropRequest* r) {
    if (pr_frameset_hook() == nullptr) return PR_E_PROP;
    if (pr_set_mode(r)) return PR_E_NO_SET;
    ExtRecord* chain = screenprop_screen_of(r)->header.ext;
    int type = kScreenPvScreen;
    // The component record is looked for first, so a screen carrying both records is reported as a
    // component.
    if (ext_find(chain, EXT_COMPONENT) != nullptr) type = kScreenPvComponent;
    else if (ext_find(chain, EXT_FRAMESET) != nullptr) type = kScreenPvFrameset;
    return pr_value_int(r, PR_T_INT, type);
}

int pr_screen_button_get(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    const int field =
        static_cast<int>(r->property == P_DEFAULT_BUTTON ? s->default_button_field : s->cancel_button_field);
    // Field numbers start at 1 here, so 0 means that no button is chosen. That case and a number
    // without a field both read as object id 0.
    FieldRecord* widget = field > 0 ? scr_field_of(s, field) : nullptr;
    if (widget == nullptr) return pr_value_int(r, PR_T_OBJID, 0);
    return pr_value_objid(r, OBJ_KIND_WIDGET, widget);
}

int pr_screen_button_set(PropRequest* r) {
    ScreenRecord* s = screenprop_screen_of(r);
    const bool default_button = r->property == P_DEFAULT_BUTTON;
    // Object id 0, which the getter returns for no button, clears the choice when written back.
    if (r->int_value == 0) {
        if (default_button) scr_default_button_clear(s);
        else scr_cancel_button_clear(s);
        return 0;
    }
    ObjIdNode* node = pr_id_find(static_cast<int>(r->flags & PR_F_REGISTRY), r->int_value);
    if (node == nullptr || node->kind != OBJ_KIND_WIDGET) return PR_E_OBJ_TYPE;
    auto* widget = static_cast<FieldRecord*>(node->object);
    // The id may name a widget of another screen or of another type, so both are checked. The
    // element array must exist because its first entry is read next.
    if (widget->header.owner != s || widget->widget_type != WT_PUSH_BUTTON || widget->elements == nullptr)
        return PR_E_OBJ_TYPE;
    // The screen remembers the button by the field number of its first element, not by pointer;
    // the getter turns that number back into a widget.
    const int field = widget->elements[0].field_number;
    const int rc = default_button ? scr_default_button_set(s, field, 1) : scr_cancel_button_set(s, field, 1);
    return rc < 0 ? PR_E_MALLOC : 0;
}
