// Presentation forms: making and freeing the PiForm of a screen, the control
// operations that mark it for the sync pass, the passes that open, show, hide
// and close its window and send its pending work, its window-style word and
// the accessors through which the driver reads it.

#include "pi/piform.h"

#include <cstdio>
#include <cstring>

#include "foundation/alloc.h"
#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/pimenu.h"
#include "pi/pimsg.h"
#include "pi/pisync.h"
#include "pi/piwingeom.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

// These selectors tell pi_form_of which type its untyped object pointer has. A value outside this
// set is taken as a frame box.
constexpr int kSelectArray = 1;
constexpr int kSelectDisplay = 2;
constexpr int kSelectLabel = 8;
constexpr int kSelectScreen = 10;
constexpr int kSelectGraph = 13;

constexpr int kEditPermsIcons = 0x4;    // edit-mode screen may show its icon and cursor
// Marks an axis without a requested position. It is the lowest int16_t, so 0 and ordinary negative
// coordinates stay usable as real requests.
constexpr int16_t kNoPosition = -32768;
// Bounds both the local text and the copy in pi_form_title, so a caller's buffer there must hold
// at least 256 bytes.
constexpr int kTitleSize = 256;

// The edit-mode permissions a screen may carry as extension record 6.
struct EditPermissions {
    // Must stay the first member, because the extension lookup returns an ExtRecord pointer that
    // is cast straight to this type.
    ExtRecord ext;
    uint32_t flags;
};

// The window-activation flag of the caret state and the caret request's full
// refresh bit.
constexpr int32_t kCaretWindowChanged = 0x40;
constexpr int32_t kCaretRequestRefresh = 0x10;
// Flag 1 of the field-scroll request: a scroll is pending.
constexpr int32_t kFieldScrollPending = 0x1;

// The screen manager's widget types whose native controls draw the 3-D look:
// single-line and multi-line text, radio button, check box, option menu, list
// box and combo box.
constexpr int k3dWidgetTypes[] = {2, 3, 6, 7, 8, 9, 12};

// The cast works because a form is allocated as its own extension record, with the record header
// at its start. The result is null while the screen has no form.
PiForm* form_ext_of_screen(ScreenRecord* screen) {
    return reinterpret_cast<PiForm*>(xi_ext_find_screen(screen, EXT_PRESENTATION));
}

ScreenObject* form_object_of(ScreenRecord* screen) { return &screen->header; }

bool form_in_edit_mode(const PiForm* form) { return form->screen != nullptr && xi_screen_in_edit_mode(form->screen); }

bool pi_flag(ScreenRecord* screen, int number) { return addin_attr_flag(form_object_of(screen), number) != 0; }

// Unlinks the request before freeing it, so the queue never holds a freed entry. Without a request
// of that kind nothing happens.
void cancel_request(PiForm* form, int kind) {
    if (PiUpdateRequest* request = pi_update_request_find(form, kind)) {
        pi_update_request_unlink(request, kind);
        pi_update_request_free(request, kind);
    }
}

int form_font_sync(int kind, void* object, void*) {
    constexpr int kScreen = 0, kWidget = 2, kLabel = 3, kBox = 4;
    // The walk's kind number is passed on unchanged as the kind of the FontItem, so the two
    // numberings must agree. Objects of other kinds are skipped.
    if (kind == kScreen || kind == kWidget || kind == kLabel || kind == kBox) font_widget_sync(FontItem{kind, object});
    return 0;
}

// Re-creates the widgets of every field, label with a presentation object and
// graph box of the screen.
int recreate_object(int kind, void* object, void*) {
    constexpr int kWidget = 2, kLabel = 3, kBox = 4;
    switch (kind) {
        // A field is reported whether or not it has a presentation object, while labels and boxes
        // are reported only if they carry one.
        case kWidget: pi_control_call(PI_CTL_ARRAY_CHANGED, 1, object); break;
        case kLabel:
            if (xi_ext_find_label(static_cast<TextArea*>(object), EXT_PRESENTATION) != nullptr)
                pi_control_call(PI_CTL_LABEL_CHANGED, 1, object);
            break;
        case kBox:
            if (xi_ext_find_graph(static_cast<BoxObject*>(object), EXT_PRESENTATION) != nullptr)
                pi_control_call(PI_CTL_GRAPH_CHANGED, 1, object);
            break;
        default: break;
    }
    return 0;
}

// Narrower than recreate_object: only fields whose type is in k3dWidgetTypes are reported. Type 7
// is found and reported, while type 4 runs through the loop and is left alone.
int recreate_3d_widget(int kind, void* object, void*) {
    constexpr int kWidget = 2;
    if (kind != kWidget) return 0;
    auto* field = static_cast<FieldRecord*>(object);
    const int widget_type = xi_field_widget_type(field);
    for (int type : k3dWidgetTypes) {
        if (type == widget_type) {
            pi_control_call(PI_CTL_ARRAY_CHANGED, 1, field);
            break;
        }
    }
    return 0;
}

// A measure converted with the stored grid size in place of the cell size
// (content sizes of a screen laid out in pixels).
int grid_pixels(PiForm* form, const PiMeasure& measure, int axis) {
    // The conversion takes its cell size from the form, so the grid size is put there for one call
    // and the real cell is restored afterwards. With a cell width of 10 and a grid width of 8, the
    // measure is converted at 8 and the form ends at 10 again. A grid size of 0 or less leaves
    // that axis at the cell size.
    const uint16_t width = form->cell_width;
    const uint16_t height = form->cell_height;
    if (form->grid_width > 0) form->cell_width = static_cast<uint16_t>(form->grid_width);
    if (form->grid_height > 0) form->cell_height = static_cast<uint16_t>(form->grid_height);
    int pixels = 0;
    pi_measure_to_pixels(form, nullptr, nullptr, &measure, axis, &pixels);
    form->cell_width = width;
    form->cell_height = height;
    return pixels;
}

// Step 3 of opening: whether the window becomes a dialog window.
void decide_dialog(PiForm* form) {
    ScreenRecord* screen = form->screen;
    if (!pi_form_is_dialog(form)) {
        ScreenRecord* below = xi_window_next(screen);
        PiForm* under = form_ext_of_screen(below);
        const bool stacked = (pi_globals().driver_options->flags & PI_DRVOPT_STACKED_DIALOGS) != 0;
        // A screen that is no dialog yet becomes one when the window below has a form and that
        // form is a dialog. With the stacked option it is also enough that this form is not plain
        // and the two windows are no siblings. A screen with a pane link is never changed here.
        if (under != nullptr && xi_ext_find_screen(screen, EXT_PANE_LINK) == nullptr &&
            (pi_form_is_dialog(under) ||
             (stacked && (form->state & PI_FORM_PLAIN) == 0 && !xi_window_is_sibling(screen, below))))
            xi_screen_dialog_set(screen, 1);
    }
    // Asked again because the step above may have changed the answer. A plain form still answers
    // 0, so it gets no sibling mark here.
    if (pi_form_is_dialog(form)) xi_screen_sibling_set(screen, 1);
}

}  // namespace

// Passes a control operation to the installed hook. Without a hook the answer is 0, which callers
// can't tell from success.
int pi_control_call(int op, int arg, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(op, arg, data) : 0;
}

// ---- Making and freeing ------------------------------------------------------------

PiForm* pi_form_new(ScreenRecord* screen) {
    PiGlobals& g = pi_globals();
    // The plain mark is meant for one form only, so it is used up even when this screen gets no
    // form.
    if (screen == nullptr || xi_screen_flag_10000000(screen)) {
        g.next_form_plain = 0;
        return nullptr;
    }
    ExtRecord* record = ext_new(EXT_PRESENTATION, sizeof(PiForm));
    if (record == nullptr) {
        g.next_form_plain = 0;
        return nullptr;
    }
    auto* form = reinterpret_cast<PiForm*>(record);
    form->attrs = pi_attrs_new();
    if (form->attrs == nullptr) {
        sm_ffree(form);
        return nullptr;
    }
    form->screen = screen;
    form->requested_x = kNoPosition;
    form->requested_y = kNoPosition;
    // Until the font is asked the cell is one pixel: it is never 0.
    form->cell_width = 1;
    form->cell_height = 1;
    // Both marks are copied into the form's state and then zeroed, so a later form doesn't inherit
    // them.
    if (g.next_form_plain != 0) form->state |= PI_FORM_PLAIN;
    g.next_form_plain = 0;
    if (g.next_form_centred != 0) form->state |= PI_FORM_CENTRED;
    g.next_form_centred = 0;
    if (xi_ext_find_screen(screen, EXT_PANE_LINK) != nullptr) form->state |= PI_FORM_IN_SPLITTER;
    xi_ext_attach_screen(screen, &form->header.ext);
    if (form_ext_of_screen(screen) != form) {  // the chain's head could not be made
        pi_attrs_free(form->attrs);
        sm_ffree(form);
        return nullptr;
    }
    return form;
}

void pi_form_free(PiForm* form) {
    if (form == nullptr) return;
    // Queued requests go first, since they refer to the form that is about to be freed.
    pi_update_requests_drop(form);
    // After pi_form_close the screen is already null and there is nothing to detach. The second
    // test leaves the screen alone if a different form is attached to it.
    if (form->screen != nullptr && form_ext_of_screen(form->screen) == form)
        xi_ext_detach_screen(form->screen, &form->header.ext);
    pi_attrs_free(form->attrs);
    form->attrs = nullptr;
    pi_status_change_clear(&form->status.change);
    pi_form_updates_free(form);
    pi_form_menus_free(form);
    pi_list_clear(&form->pending_arrays);
    pi_list_clear(&form->pending_labels);
    pi_list_clear(&form->changed_labels);
    pi_list_clear(&form->pending_graphs);
    pi_list_clear(&form->changed_graphs);
    pi_colors_free(form->colors);
    form->colors = nullptr;
    // The form owns this text itself, because pi_form_load_attrs moves it out of the attribute
    // set.
    sm_ffree(form->popup_menu);
    sm_ffree(form);
}

// ---- Control operations ------------------------------------------------------------

int pi_form_open(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    // Opening a screen that already has a form reuses it, so a form kept hidden by pi_form_close
    // returns with its old window.
    if (form == nullptr) form = pi_form_new(screen);
    if (form == nullptr) return -1;
    // A kept form still has its window and needs only the show request. Otherwise the open request
    // is queued first, and if that fails no show is queued.
    if ((form->state & PI_FORM_KEPT_HIDDEN) == 0) {
        ViewportNotice whole{screen, 255, 255, 255, 255};
        pi_form_geometry_request(&whole);
        pi_caret_note_change(PI_CTL_FORM_OPEN, screen);
        const int queued = pi_update_request_add(form, PI_REQ_OPEN);
        if (queued != 0) return queued;
    }
    return pi_form_show(screen);
}

int pi_form_close(int keep, ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    if ((form->state & PI_FORM_WINDOW) != 0) {
        // The window is kept only if the caller asks for it and the driver answers 0. The form
        // then stays attached to its screen and is merely hidden.
        if (keep != 0 && pi_driver_call(PI_OP_FORM_KEEP_QUERY, 0, form) == 0) {
            // A scroll still pending for this window is dropped, so it isn't carried out on a
            // hidden window. Requests for other windows stay.
            PiFieldScrollRequest& scroll = pi_globals().update_registry->field_scroll;
            if (scroll.window_id == xi_screen_window_id(screen)) {
                scroll.window_id = 0;
                scroll.flags &= ~kFieldScrollPending;
            }
            // This mark makes the next pi_form_open skip the open request.
            form->state |= PI_FORM_KEPT_HIDDEN;
            return pi_form_hide(screen);
        }
        // Only the widgets and the driver's link go here. The window itself is destroyed later by
        // pi_form_destroy.
        pi_form_teardown(form);
    }
    // The form outlives its screen from here on: it is queued for closing, detached and marked,
    // but not freed. pi_form_destroy frees it.
    const int result = pi_update_request_add(form, PI_REQ_CLOSE);
    xi_ext_detach_screen(screen, &form->header.ext);
    // With a null screen, passes such as pi_form_open_window and pi_form_full_refresh return early
    // for this form.
    form->screen = nullptr;
    form->state |= PI_FORM_CLOSED;
    pi_caret_note_change(PI_CTL_FORM_CLOSE, screen);
    return result;
}

int pi_form_has_window(ScreenRecord* screen) {
    const PiForm* form = form_ext_of_screen(screen);
    // The state bit is set near the end of pi_form_open_window, so a form whose open is only
    // queued still answers 0.
    return form != nullptr && (form->state & PI_FORM_WINDOW) != 0 ? 1 : 0;
}

int pi_form_colors_check(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    // A form without a colour record has nothing to evaluate, which counts as success.
    if (form->colors == nullptr) return 0;
    int changed = 0;
    pi_form_colors_eval(form, &changed);
    if (changed != 0) {
        pi_update_request_add(form, PI_REQ_ATTRS);
        form->pending |= PI_PENDING_COLOURS;
    }
    return 0;
}

int pi_form_hide(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    // Hide and show each withdraw the other's queued request, so the last call wins and the window
    // doesn't flicker through both states.
    cancel_request(form, PI_REQ_SHOW);
    // A held form loses its queued show, but no hide is queued, so a window already on screen
    // stays there.
    if ((form->state & PI_FORM_DISPLAY_HELD) != 0) return 0;
    return pi_update_request_add(form, PI_REQ_HIDE);
}

int pi_form_show(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    cancel_request(form, PI_REQ_HIDE);
    return pi_update_request_add(form, PI_REQ_SHOW);
}

int pi_form_title_changed(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    // The pending bit says what has to be sent, and the request brings the form to the pass that
    // sends it. Several changes before that pass share one driver call per bit.
    form->pending |= PI_PENDING_TITLE;
    return pi_update_request_add(form, PI_REQ_ATTRS);
}

int pi_form_next_plain(void* object) {
    // A null object marks the next form as plain, and any other object takes the mark back.
    pi_globals().next_form_plain = object == nullptr ? 1 : 0;
    return 0;
}

int pi_form_style_changed(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    // In edit mode pi_form_style gives a fixed word, so sending the style again would change
    // nothing. A new layout is requested instead, and its result is not passed on.
    if (form_in_edit_mode(form)) {
        pi_form_request_layout(screen);
        return 0;
    }
    const int result = pi_update_request_add(form, PI_REQ_ATTRS);
    // The bit is set only once the request is queued, unlike the title bit, which is set first and
    // stays even if queueing fails.
    if (result == 0) form->pending |= PI_PENDING_STYLE;
    return result;
}

int pi_form_3d_changed(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    const int result = pi_update_request_add(form, PI_REQ_ATTRS);
    if (result == 0) form->pending |= PI_PENDING_3D;
    return result;
}

int pi_form_next_centered() {
    pi_globals().next_form_centred = 1;
    return 0;
}

int pi_form_hold_display(int flag, ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -1;
    // The hold is a single bit and not a count: one call with 0 ends it, however many calls set
    // it.
    if (flag != 0)
        form->state |= PI_FORM_DISPLAY_HELD;
    else
        form->state &= ~PI_FORM_DISPLAY_HELD;
    return 0;
}

int pi_form_request_layout(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    if (form == nullptr) return -2;
    form->pending |= PI_PENDING_LAYOUT;
    return pi_update_request_add(form, PI_REQ_ATTRS);
}

int pi_form_request_relayout(ScreenRecord* screen) {
    PiForm* form = form_ext_of_screen(screen);
    // A screen without a form is no error here, while pi_form_request_layout answers -2 for it.
    if (form == nullptr) return 0;
    form->pending |= PI_PENDING_RELAYOUT;
    return pi_form_request_layout(screen);
}

// ---- The passes of the sync --------------------------------------------------------

int pi_form_open_window(PiForm* form) {
    if (form == nullptr || form->screen == nullptr) return -2;
    ScreenRecord* screen = form->screen;
    obj_walk(screen, form_font_sync, nullptr);
    pi_form_load_attrs(form);
    // Must come before the create call, because pi_form_style adds the dialog bits according to
    // this decision.
    decide_dialog(form);
    const int answer = pi_driver_call(PI_OP_FORM_CREATE, 0, form);
    pi_form_fit_font(form, -1, 0);
    // The content size is converted with the grid size while the attributes are still loaded. They
    // are freed at the end of this function.
    if (xi_screen_is_positioned(screen) && form->attrs != nullptr) {
        form->content_height = static_cast<uint16_t>(grid_pixels(form, form->attrs->height, 1));
        form->content_width = static_cast<uint16_t>(grid_pixels(form, form->attrs->width, 0));
    }
    pi_form_load_position(form);
    if (answer == 0) {
        // Creating the widgets and laying them out happens inside this bracket. The closing call
        // with 0 must be reached, so an early return must not be added in between.
        pi_driver_call(PI_OP_FORM_BATCH, 1, form);
        pi_form_create_graphs(form);
        pi_form_show_graphs(form);
        pi_form_create_labels(form);
        pi_form_create_fields(form);
        pi_splitter_event(PI_SPLITTER_EVENT_BUILD, 0, form);
        // pi_form_run_layout does nothing without this bit, so it is set to force the first
        // layout.
        form->pending |= PI_PENDING_LAYOUT;
        pi_form_run_layout(form);
        pi_driver_call(PI_OP_FORM_BATCH, 0, form);
        pi_driver_call(PI_OP_FORM_ORDER_WIDGETS, 0, screen);
        // Set only when the driver made the window and its widgets are built. Hide, show and
        // destroy test this bit, so they send nothing for a form whose creation failed.
        form->state |= PI_FORM_WINDOW;
        pi_status_send(form);
        pi_form_menu_attach(form);
    }
    // The attribute set isn't kept after opening. pi_form_place_window and pi_form_full_refresh
    // load it again when they find it null, and the popup menu survives because the form holds it.
    if (form->attrs != nullptr) {
        pi_attrs_free(form->attrs);
        form->attrs = nullptr;
        form->pending &= ~PI_PENDING_BACKGROUND;
    }
    return answer;
}

int pi_form_hide_window(PiForm* form) {
    // Passes only if the window bit is set and the closed bit is clear, so a form with both bits
    // set is skipped.
    if (form != nullptr && (form->state & (PI_FORM_WINDOW | PI_FORM_CLOSED)) == PI_FORM_WINDOW)
        pi_driver_call(PI_OP_FORM_HIDE, 0, form);
    return 0;
}

int pi_form_show_window(PiForm* form) {
    if (form == nullptr || (form->state & PI_FORM_WINDOW) == 0) return 0;
    pi_driver_call(PI_OP_FORM_SHOW, 0, form);
    form->state &= ~PI_FORM_KEPT_HIDDEN;
    return 0;
}

void pi_form_teardown(PiForm* form) {
    if (form == nullptr) return;
    // Widgets go before the driver lets go of the form. The window bit stays set, because
    // pi_form_destroy needs it to send the destroy call.
    pi_form_destroy_fields(form, 1);
    pi_form_destroy_labels(form, 1);
    pi_form_destroy_graphs(form, 1);
    pi_driver_call(PI_OP_FORM_DETACH, 0, form);
}

int pi_form_destroy(PiForm* form, int keep) {
    if (form == nullptr) return 0;
    if ((form->state & PI_FORM_WINDOW) != 0) pi_driver_call(PI_OP_FORM_DESTROY, keep, form);
    // The form is freed whether or not it had a window, so the caller's pointer is invalid
    // afterwards.
    pi_form_free(form);
    return 0;
}

// ---- Display attributes and pending work -------------------------------------------

int pi_form_load_attrs(PiForm* form) {
    if (form == nullptr || form->screen == nullptr) return -1;
    if (form->attrs == nullptr) form->attrs = pi_attrs_new();
    if (form->attrs == nullptr) return -1;
    pi_attrs_parse(form->attrs, xi_screen_attr(form->screen, PI_ADDIN_CODE), form->screen);
    // Ownership of the popup menu text moves to the form: the old text is freed, the new one taken
    // over and the source set to null. Without the null, pi_attrs_free and pi_form_free would both
    // release it.
    sm_ffree(form->popup_menu);
    form->popup_menu = form->attrs->popup_menu;
    form->attrs->popup_menu = nullptr;
    // The grid size is copied because grid_pixels needs it on the form and the attribute set may
    // be freed.
    form->grid_width = form->attrs->grid_width_px;
    form->grid_height = form->attrs->grid_height_px;
    return 0;
}

void pi_form_load_position(PiForm* form) {
    if (form == nullptr || form->screen == nullptr || form->attrs == nullptr) return;
    constexpr int kStartColumn = 15, kStartRow = 16;
    int pixels = 0;
    // Each axis stands alone. If its measure converts, the pixels become a request and the
    // screen's attribute is cleared, so the same position isn't applied again at the next load. If
    // not, both the request and the attribute stay as they were.
    if (pi_measure_to_pixels(form, nullptr, nullptr, &form->attrs->start_column, 0, &pixels) == 0) {
        form->requested_x = static_cast<int16_t>(pixels);
        addin_attr_set(form_object_of(form->screen), kStartColumn, 0, nullptr);
    }
    if (pi_measure_to_pixels(form, nullptr, nullptr, &form->attrs->start_row, 1, &pixels) == 0) {
        form->requested_y = static_cast<int16_t>(pixels);
        addin_attr_set(form_object_of(form->screen), kStartRow, 0, nullptr);
    }
}

int pi_form_place_window(PiForm* form) {
    if (form == nullptr) return -2;
    if (form->attrs == nullptr && pi_form_load_attrs(form) != 0) return -1;
    pi_form_load_position(form);
    // Starts from what the position call leaves in the record, then replaces only the requested
    // axes. With requested_x 120 and no requested_y, x becomes 120 and y keeps the value from that
    // call. Each request is reset once used.
    PiPointRecord position{form, 0, 0};
    pi_driver_call(PI_OP_FORM_POSITION, 1, &position);
    if (form->requested_x != kNoPosition) {
        position.x = form->requested_x;
        form->requested_x = kNoPosition;
    }
    if (form->requested_y != kNoPosition) {
        position.y = form->requested_y;
        form->requested_y = kNoPosition;
    }
    return pi_driver_call(PI_OP_FORM_MOVE, 0, &position);
}

void pi_form_apply_pending(PiForm* form) {
    if (form == nullptr) return;
    // Runs first because a font or grid change re-creates widgets and reloads attributes that the
    // later steps work with.
    pi_form_full_refresh(form);
    if (form->screen == nullptr) return;
    if ((form->pending & PI_PENDING_COLOURS) != 0) {
        pi_driver_call(PI_OP_FORM_COLOURS, 0, form);
        pi_driver_call(PI_OP_FORM_COLOURS_APPLIED, 0, form->screen);
        form->pending &= ~PI_PENDING_COLOURS;
    }
    if ((form->pending & PI_PENDING_PLACE) != 0) {
        pi_form_place_window(form);
        form->pending &= ~PI_PENDING_PLACE;
    }
    struct BitOp {
        uint32_t bit;
        int op;
    };
    // Pairs each pending bit with its driver operation, and they run in this order. The layout bit
    // is absent because pi_form_run_layout handles it.
    constexpr BitOp kOps[] = {
        {PI_PENDING_STYLE, PI_OP_FORM_STYLE},   {PI_PENDING_BACKGROUND, PI_OP_FORM_WALLPAPER},
        {PI_PENDING_3D, PI_OP_FORM_3D},         {PI_PENDING_TITLE, PI_OP_FORM_TITLE},
        {PI_PENDING_CURSOR, PI_OP_FORM_CURSOR}, {PI_PENDING_ICON, PI_OP_FORM_ICON},
    };
    for (const BitOp& b : kOps) {
        if ((form->pending & b.bit) == 0) continue;
        pi_driver_call(b.op, 0, form);
        form->pending &= ~b.bit;
    }
}

void pi_form_full_refresh(PiForm* form) {
    if (form == nullptr || form->screen == nullptr) return;
    const uint32_t wanted = form->pending & (PI_PENDING_FONT | PI_PENDING_GRID);
    if (wanted == 0) return;
    // The font and grid bits stay set while graphs are pending, and a fresh request brings the
    // form back for another try.
    if (form->pending_graphs != nullptr) {  // the refresh waits for the graph pass
        pi_update_request_add(form, PI_REQ_ATTRS);
        return;
    }
    obj_walk(form->screen, recreate_object, nullptr);
    pi_driver_call(PI_OP_FORM_FONT, 0, form);
    if (form->attrs == nullptr) pi_form_load_attrs(form);
    // The last argument is 1 only for a font change. A grid change alone passes 0, although it
    // takes the same path.
    pi_form_fit_font(form, 0, (wanted & PI_PENDING_FONT) != 0 ? 1 : 0);
    // The new widgets have no valid places yet, so a layout is asked for and the form no longer
    // counts as laid out.
    form->pending |= PI_PENDING_LAYOUT;
    form->state &= ~PI_FORM_LAID_OUT;
    form->pending &= ~(PI_PENDING_FONT | PI_PENDING_GRID);
    pi_driver_call(PI_OP_FORM_COLOURS_APPLIED, 0, form->screen);
}

void pi_form_refresh_widgets(PiForm* form) {
    if (form == nullptr || form->screen == nullptr) return;
    // Only reports the affected fields and asks for a layout. The layout itself waits for
    // pi_form_run_layout.
    obj_walk(form->screen, recreate_3d_widget, nullptr);
    form->pending |= PI_PENDING_LAYOUT;
    form->state &= ~PI_FORM_LAID_OUT;
}

void pi_form_run_layout(PiForm* form) {
    if (form == nullptr || (form->pending & PI_PENDING_LAYOUT) == 0) return;
    pi_control_call(PI_CTL_FORM_LAYOUT, 0, form);
    // Cleared after the call, so a layout bit raised by the layout itself doesn't start another
    // round.
    form->pending &= ~PI_PENDING_LAYOUT;
}

void pi_form_attr_changed(PiForm* form, int code) {
    if (form == nullptr) return;
    pi_attrs_free(form->attrs);
    // Parsing into a new set keeps values of the old one from surviving where an attribute was
    // removed.
    form->attrs = pi_attrs_new();
    if (form->attrs == nullptr) return;
    pi_form_load_attrs(form);
    pi_form_fit_font(form, code, 0);
    // The request is queued for every code, even one that sets no pending bit below.
    pi_update_request_add(form, PI_REQ_ATTRS);
    const bool edit = form_in_edit_mode(form);
    uint32_t bits = 0;
    switch (code) {
        // In edit mode this code sets nothing, while code 66 marks the icon in either mode.
        case 3: bits = edit ? 0 : PI_PENDING_ICON; break;
        case 66: bits = PI_PENDING_ICON; break;
        // The font bit leads to pi_form_full_refresh, which re-creates the widgets. Codes 9 and 10
        // get there through the grid bit.
        case 4: bits = PI_PENDING_FONT | PI_PENDING_LAYOUT; break;
        case 13:
        case 14:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 145:
        case 146: bits = PI_PENDING_LAYOUT; break;
        case 7: bits = edit ? 0 : PI_PENDING_CURSOR; break;
        case 9:
        case 10: bits = PI_PENDING_GRID | PI_PENDING_LAYOUT; break;
        case 15:
        // pi_form_place_window later turns the start position into a request and moves the window.
        case 16: bits = PI_PENDING_PLACE; break;
        case 59:
        case 156: bits = PI_PENDING_BACKGROUND; break;
        case 130:
        case 133:
        case 134:
        case 136:
        case 137:
        case 140:
        case 141:
        // Like the cursor, the style is left alone in edit mode, where pi_form_style doesn't read
        // these flags.
        case 147: bits = edit ? 0 : PI_PENDING_STYLE; break;
        default: break;
    }
    form->pending |= bits;
}

void pi_form_track_active() {
    PiGlobals& g = pi_globals();
    PiCaretState& caret = *g.caret_state;
    ScreenRecord* window = xi_screen_current();
    // Screens that carry this flag or whose painting is held can't be the active window, so the
    // search goes on below them and may end at null.
    while (window != nullptr && (xi_screen_flag_10000000(window) || xi_screen_paint_held(window)))
        window = xi_window_next(window);
    const bool changed = (caret.flags & kCaretWindowChanged) != 0;
    // If the front window differs from the caret's owner, the caret gets a full refresh. The
    // driver is told if the window has a form, or with a null form while a modal level is open and
    // the change flag is set.
    if (window != nullptr && xi_screen_window_id(window) != caret.owner_window) {
        g.update_registry->caret.flags |= kCaretRequestRefresh;
        PiForm* form = form_ext_of_screen(window);
        if (form != nullptr || (caret.modal_depth > 0 && changed))
            pi_driver_call(PI_OP_FORM_ACTIVATE, 0, form);
    } else {
        // With no window, or with the owner still in front under a modal level, a null form tells
        // the driver that none is active, but only if a change was noted.
        if ((window == nullptr || caret.modal_depth > 0) && changed) pi_driver_call(PI_OP_FORM_ACTIVATE, 0, nullptr);
        caret.owner_window = 0;
    }
    // The change flag counts for one pass only and is used up on both paths.
    caret.flags &= ~kCaretWindowChanged;
}

void pi_form_repaint_screen(PiForm* form) {
    if (form != nullptr && form->screen != nullptr) xi_screen_colors_refresh(form->screen);
}

void pi_caret_reset_owner(PiForm* form) {
    PiCaretState& caret = *pi_globals().caret_state;
    caret.flags |= kCaretWindowChanged;
    const int window = form != nullptr ? xi_screen_window_id(form->screen) : 0;
    // The owner is kept only if it is this form's window. With owner 5 and window 7 it becomes 0,
    // and with window 5 it stays.
    if (window == 0 || caret.owner_window != window) caret.owner_window = 0;
}

// ---- Accessors ---------------------------------------------------------------------

PiForm* pi_form_of(int selector, void* object) {
    if (object == nullptr) return nullptr;
    const PiArray* array = nullptr;
    switch (selector) {
        case kSelectArray: array = static_cast<PiArray*>(object); break;
        case kSelectDisplay: array = static_cast<PiFieldDisplay*>(object)->array; break;
        case kSelectLabel: return static_cast<PiLabel*>(object)->form;
        case kSelectGraph: return static_cast<PiGraph*>(object)->form;
        case kSelectScreen: return form_ext_of_screen(static_cast<ScreenRecord*>(object));
        // Any unknown selector lands here, so a new object type needs its own case or its pointer
        // is read as a frame box.
        default: array = static_cast<PiFrameBox*>(object)->owner; break;  // a frame box
    }
    return array != nullptr ? array->form : nullptr;
}

void* pi_screen_driver_data(ScreenRecord* screen) {
    const PiForm* form = form_ext_of_screen(screen);
    return form != nullptr ? form->header.driver_data : nullptr;
}

ScreenRecord* pi_form_screen(PiForm* form) { return form != nullptr ? form->screen : nullptr; }

void pi_form_cell_size(PiForm* form, int16_t* width, int16_t* height) {
    if (width != nullptr) *width = form != nullptr ? static_cast<int16_t>(form->cell_width) : 0;
    if (height != nullptr) *height = form != nullptr ? static_cast<int16_t>(form->cell_height) : 0;
}

const char* pi_form_attr(PiForm* form, int query) {
    if (form == nullptr) return nullptr;
    // Answered from the form, because the attribute set gave this text up when it was loaded.
    if (query == PI_ATTR_Q_POPUP) return form->popup_menu;
    // In edit mode the icon and pointer are given only if the permission record has bit 0x4: flags
    // 0x6 pass, flags 0x3 give null.
    if ((query == PI_ATTR_Q_ICON || query == PI_ATTR_Q_POINTER) && form_in_edit_mode(form)) {
        const auto* perms =
            reinterpret_cast<const EditPermissions*>(xi_ext_find_screen(form->screen, EXT_PI_EDIT_PERMS));
        if (perms == nullptr || (perms->flags & kEditPermsIcons) == 0) return nullptr;
    }
    return pi_attrs_text(form->attrs, query);
}

int64_t pi_screen_edit_perms(ScreenRecord* screen) {
    const auto* perms = screen != nullptr
                            ? reinterpret_cast<const EditPermissions*>(xi_ext_find_screen(screen, EXT_PI_EDIT_PERMS))
                            : nullptr;
    // The wider result keeps -1 for a missing record apart from every 32-bit flag value,
    // 0xFFFFFFFF included.
    return perms != nullptr ? static_cast<int64_t>(perms->flags) : -1;
}

int pi_form_attr_flag(PiForm* form, int query) { return form != nullptr ? pi_attrs_flag(form->attrs, query) : 0; }

int pi_form_style(PiFormStyle* word, PiForm* form) {
    PiFormStyle style = 0;
    if (word != nullptr) *word = 0;
    if (form == nullptr || form->screen == nullptr) return -2;
    ScreenRecord* screen = form->screen;
    // Edit mode ignores the screen's own style flags and only rules out maximizing.
    if (xi_screen_in_edit_mode(screen)) {
        if (word != nullptr) *word = PI_STYLE_NO_MAXIMIZE;
        return 0;
    }
    struct FlagBit {
        int flag;
        PiFormStyle bit;
    };
    constexpr FlagBit kFlags[] = {
        {134, PI_STYLE_NO_MAXIMIZE}, {136, PI_STYLE_NO_MINIMIZE}, {133, PI_STYLE_MAXIMIZED},
        {132, PI_STYLE_MINIMIZED},   {130, PI_STYLE_NO_CLOSE},    {137, PI_STYLE_NO_MOVE},
        {142, PI_STYLE_TOPMOST},     {143, PI_STYLE_TOP_LEVEL},   {148, PI_STYLE_FRAME_OWNED},
    };
    for (const FlagBit& f : kFlags)
        if (pi_flag(screen, f.flag)) style |= f.bit;
    if (xi_screen_style_bit10_clear(screen)) style |= PI_STYLE_NO_SYSMENU;
    if (xi_screen_flag_40000(screen)) style |= PI_STYLE_NO_CAPTION;
    if (xi_screen_style_bit80_clear(screen)) style |= PI_STYLE_NO_BORDER;
    if (xi_screen_flag_10000(screen)) style |= PI_STYLE_NO_SIZING;
    // A dialog gets these bits whatever its flags say, and the top-level bit then decides the
    // branch below.
    if (pi_form_is_dialog(form))
        style |= PI_STYLE_NO_MAXIMIZE | PI_STYLE_NO_MINIMIZE | PI_STYLE_NO_SIZING | PI_STYLE_TOP_LEVEL |
                 PI_STYLE_FRAME_OWNED;
    // Topmost counts only for top-level windows. Flag 142 alone loses its topmost bit and ends as
    // frame-owned, while 142 with 143 keeps both bits and is frame-owned too. Flag 143 alone adds
    // no owner.
    if ((style & PI_STYLE_TOP_LEVEL) == 0) {
        style &= ~PI_STYLE_TOPMOST;
        style |= PI_STYLE_FRAME_OWNED;
    } else if ((style & PI_STYLE_TOPMOST) != 0) {
        style |= PI_STYLE_FRAME_OWNED;
    }
    if (word != nullptr) *word = style;
    return 0;
}

char* pi_form_title(PiForm* form, char* buffer) {
    if (buffer == nullptr) return buffer;
    buffer[0] = '\0';
    if (form == nullptr || form->screen == nullptr) return buffer;
    // Zeroed, so it is a valid empty string even if no title is written to it.
    char title[kTitleSize] = {};
    scr_window_title(form->screen, title);
    const char* shown = xi_text_translate(1, title);
    // Cuts the translated text to 255 characters plus the terminator. A null translation gives an
    // empty title.
    std::snprintf(buffer, kTitleSize, "%s", shown != nullptr ? shown : "");
    return buffer;
}

int pi_form_is_dialog(PiForm* form) {
    // Three things must hold: the screen is a zoom form, the form isn't plain and the screen isn't
    // in edit mode. This is why a plain form stays an ordinary window even after the dialog mark
    // is set.
    return form != nullptr && form->screen != nullptr && xi_screen_is_zoom_form(form->screen) &&
                   (form->state & PI_FORM_PLAIN) == 0 && !xi_screen_in_edit_mode(form->screen)
               ? 1
               : 0;
}

int pi_form_opens_minimized(PiForm* form) {
    PiFormStyle style = 0;
    // Uses the finished style word, so a form in edit mode answers 0 whatever its flag says.
    return pi_form_style(&style, form) == 0 && (style & PI_STYLE_MINIMIZED) != 0 ? 1 : 0;
}

int pi_form_opens_maximized(PiForm* form) {
    PiFormStyle style = 0;
    return pi_form_style(&style, form) == 0 && (style & PI_STYLE_MAXIMIZED) != 0 ? 1 : 0;
}

int pi_form_is_centered(PiForm* form) { return form != nullptr && (form->state & PI_FORM_CENTRED) != 0 ? 1 : 0; }

int pi_form_display_held(PiForm* form) {
    return form != nullptr && (form->state & PI_FORM_DISPLAY_HELD) != 0 ? 1 : 0;
}

int pi_form_in_redraw(PiForm* form) { return form != nullptr && (form->state & PI_FORM_IN_REDRAW) != 0 ? 1 : 0; }

void pi_form_set_in_redraw(PiForm* form, int on) {
    if (form == nullptr) return;
    if (on != 0)
        form->state |= PI_FORM_IN_REDRAW;
    else
        form->state &= ~PI_FORM_IN_REDRAW;
}

namespace {

PiSplitterEventHook g_splitter_event_hook = nullptr;

}  // namespace

PiSplitterEventHook pi_splitter_event_hook_set(PiSplitterEventHook hook) {
    // The previous hook is returned so that a caller can put it back or pass events on to it.
    const PiSplitterEventHook previous = g_splitter_event_hook;
    g_splitter_event_hook = hook;
    return previous;
}

int pi_splitter_event(int event, int value, PiForm* form) {
    // Without a hook the event is dropped and answered with 0, so a form opens normally when no
    // splitter code is installed.
    return g_splitter_event_hook != nullptr ? g_splitter_event_hook(event, value, form) : 0;
}
