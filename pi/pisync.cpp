// The sync pass: brings the work that forms queued out to the driver.
//
// Nothing the screen manager changes is drawn at once. Form-level work waits
// in the registry (piregistry.cpp) as one request per form and kind; before
// every wait for input the pass takes the lists in kind order (hide,
// attributes, open or tear down, menus, status line, unused, geometry,
// call-back, show, close) and then runs the passes that concern the whole
// application: the menu bar, the toolbars, the frame's status line, a pending
// message dialog, the active window, the current field's scroll and the caret.
//
// After each request the screen manager brings the objects of the form's
// screen up to date with a font changed on the screen since.
//
// A form whose request is being carried out carries PI_FORM_SYNCING, so that
// a pass entered again from inside (a driver loop that syncs) skips its other
// requests until it is done. A contents request (kind 1) that meets its form
// in the middle of its own attribute pass is put aside and merged back in
// front of its list when the pass ends.
//
// This file also holds the attribute pass of a form, the status-line sends
// and the property-change dispatcher.

#include "pi/pisync.h"

#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/pidisplay.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/objhdr.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"

namespace {

// The first request of a kind whose form is not being synced already.
PiUpdateRequest* first_ready(int kind) {
    for (PiUpdateRequest* r = pi_update_registry().heads[kind]; r != nullptr; r = r->next) {
        const auto* form = static_cast<const PiForm*>(r->object);
        if (form == nullptr || (form->state & PI_FORM_SYNCING) == 0) return r;
    }
    return nullptr;
}

// What became of a request carried out.
enum class Outcome { kDone, kDeferred, kFormGone };

// The screen left the window stack before its window was made: its widgets
// go, the screen forgets its form, and the form is destroyed.
void form_teardown(PiForm* form, int window_id) {
    pi_form_teardown(form);
    pi_field_scroll_cancel(window_id);
    if (form->screen != nullptr) {
        xi_ext_detach_screen(form->screen, &form->header.ext);
        form->screen = nullptr;
    }
    pi_form_destroy(form, 0);
}

Outcome carry_out(int kind, PiUpdateRequest* request, PiForm* form) {
    const bool window = pi_form_window_exists(form);
    switch (kind) {
        case PI_REQ_HIDE:
            if (window) pi_form_hide_window(form);
            return Outcome::kDone;
        case PI_REQ_ATTRS:
            if (!window) return Outcome::kDone;
            if ((form->state & PI_FORM_IN_REDRAW) != 0) {
                pi_update_request_defer(request, kind);
                return Outcome::kDeferred;
            }
            pi_form_apply_attrs(form);
            return Outcome::kDone;
        case PI_REQ_OPEN:
            if (form == nullptr) return Outcome::kDone;
            if ((form->state & PI_FORM_CLOSED) != 0 || xi_window_is_open(form->screen) != 0) {
                if ((form->state & (PI_FORM_CLOSED | PI_FORM_WINDOW)) == 0) pi_form_open_window(form);
                return Outcome::kDone;
            }
            form_teardown(form, request->window_id);
            return Outcome::kFormGone;
        case PI_REQ_MENUS:
            if (form == nullptr || (form->state & PI_FORM_CLOSED) == 0) pi_menu_install_flush(form);
            return Outcome::kDone;
        case PI_REQ_STATUS:
            if (window) pi_status_send(form);
            return Outcome::kDone;
        case PI_REQ_GEOMETRY:
            if (!window) return Outcome::kDone;
            // The splitter windows lay out their panes again first.
            pi_splitter_event(PI_SPLITTER_EVENT_RELAYOUT, 0, form);
            pi_form_geometry_apply(form, static_cast<PiGeometryRequest*>(request->data));
            pi_layout_area_bounds(form);
            return Outcome::kDone;
        case PI_REQ_CALLBACK:
            if (window && request->data != nullptr) {
                const PiSyncCallback function = static_cast<PiSyncCallbackRecord*>(request->data)->function;
                if (function != nullptr) function(form);
            }
            return Outcome::kDone;
        case PI_REQ_SHOW:
            if (window) pi_form_show_window(form);
            return Outcome::kDone;
        case PI_REQ_CLOSE:
            if (form == nullptr) return Outcome::kDone;
            pi_field_scroll_cancel(request->window_id);
            pi_form_destroy(form, 0);
            return Outcome::kFormGone;
        default:  // kind 5 is not used: its requests are freed without action
            return Outcome::kDone;
    }
}

// The status change record of a form (its own) or of the frame (null).
PiStatusChange& status_change(PiForm* form) {
    return form != nullptr ? form->status.change : pi_update_registry().frame_status;
}

}  // namespace

bool pi_form_window_exists(const PiForm* form) {
    return form != nullptr && (form->state & PI_FORM_WINDOW) != 0 && (form->state & PI_FORM_CLOSED) == 0;
}

void pi_field_scroll_cancel(int window_id) {
    PiFieldScrollRequest& scroll = pi_update_registry().field_scroll;
    if (window_id != 0 && scroll.window_id == window_id) scroll.flags &= ~(PI_SCROLL_PENDING | PI_SCROLL_FORCED);
}

int pi_sync_pass() {
    bool deferred = false;
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind) {
        while (PiUpdateRequest* request = first_ready(kind)) {
            pi_update_request_unlink(request, kind);
            auto* form = static_cast<PiForm*>(request->object);
            if (form != nullptr) form->state |= PI_FORM_SYNCING;
            const Outcome outcome = carry_out(kind, request, form);
            // A font changed on the form's screen (by a property, or through a
            // layout area) reaches the objects that take it only now: each one
            // whose font changed is told to the layer again, which remakes its
            // widgets in this pass.
            if (outcome != Outcome::kFormGone && form != nullptr && form->screen != nullptr)
                font_screen_refresh(form->screen);
            if (outcome == Outcome::kDeferred) {
                deferred = true;
            } else {
                pi_update_request_free(request, kind);
            }
            if (outcome != Outcome::kFormGone && form != nullptr) form->state &= ~PI_FORM_SYNCING;
        }
    }

    pi_menu_sync();
    pi_driver_call(PI_OP_TOOLBARS_REFRESH, 0, nullptr);
    pi_status_send(nullptr);
    pi_msgdlg_show_if_idle();
    pi_form_track_active();
    pi_field_scroll_apply();
    pi_caret_sync();

    if (deferred) pi_update_requests_merge_deferred();
    return 0;
}

void pi_sync_mark_caret() { pi_update_registry().field_scroll.flags |= PI_SCROLL_CARET; }

int pi_form_apply_attrs(PiForm* form) {
    if (form == nullptr) return -2;
    pi_driver_call(PI_OP_FORM_BATCH, 1, form);
    pi_form_set_in_redraw(form, 1);
    pi_form_apply_pending(form);
    int made = pi_form_create_pending_graphs(form);
    pi_form_update_graphs(form);
    pi_form_update_labels(form);
    pi_form_flush_updates(form);
    made += pi_form_create_pending_labels(form);
    made += pi_form_create_pending_arrays(form);
    if (made > 0) form->pending |= PI_PENDING_RELAYOUT | PI_PENDING_LAYOUT;
    pi_form_show_pending_arrays(form);
    pi_form_run_layout(form);
    pi_driver_call(PI_OP_FORM_BATCH, 0, form);
    pi_form_set_in_redraw(form, 0);
    pi_attrs_free(form->attrs);
    form->attrs = nullptr;
    return 0;
}

int pi_status_send(PiForm* form) {
    PiStatusChange& change = status_change(form);
    if (change.count == 0) return 0;
    PiStatusWriteRecord record{form, &change};
    const int answer = pi_driver_call(PI_OP_STATUS_WRITE, form != nullptr ? 1 : 0, &record);
    if (answer != 0) return answer;
    change.first = 0;
    change.count = 0;
    return 0;
}

int pi_status_flush() {
    for (;;) {
        PiUpdateRequest* request = nullptr;
        for (PiUpdateRequest* r = pi_update_registry().heads[PI_REQ_STATUS]; r != nullptr && request == nullptr;
             r = r->next)
            if (pi_form_window_exists(static_cast<PiForm*>(r->object))) request = r;
        if (request == nullptr) break;
        pi_update_request_unlink(request, PI_REQ_STATUS);
        pi_status_send(static_cast<PiForm*>(request->object));
        pi_update_request_free(request, PI_REQ_STATUS);
    }
    pi_status_send(nullptr);
    if ((pi_globals().driver_options->flags & PI_DRVOPT_STATUS_PER_FORM) != 0) {
        for (ScreenRecord* s = xi_window_top(); s != nullptr; s = xi_window_next(s)) {
            PiForm* form = pi_screen_form(s);
            if (pi_form_window_exists(form)) pi_driver_call(PI_OP_STATUS_REPAINT, 0, form);
        }
    }
    return pi_driver_call(PI_OP_STATUS_REPAINT, 0, nullptr);
}

int pi_prop_changed(int property, int kind, void* object) {
    if (object == nullptr) return 0;
    if (property == PI_PROP_TOOLTIP && pi_driver_call(PI_OP_TOOLTIPS_REGISTER, 0, object) != PI_DRIVER_NOT_APPLICABLE)
        return 0;
    switch (kind) {
        case OBJ_KIND_SCREEN:
            if (PiForm* form = pi_screen_form(static_cast<ScreenRecord*>(object))) pi_form_attr_changed(form, property);
            return 0;
        case OBJ_KIND_WIDGET:
            if (PiArray* array = pi_field_array(static_cast<FieldRecord*>(object))) {
                // The widgets' place was set by a property: the array's flag
                // word keeps that in its top bit.
                if (property >= 15 && property <= 17) array->flags |= PI_ARRAY_MOVED_BY_PROPERTY;
                pi_array_attr_changed(array, property);
            }
            return 0;
        case OBJ_KIND_LABEL:
            if (PiLabel* label = pi_label_of(static_cast<TextArea*>(object))) pi_label_attr_changed(label, property);
            return 0;
        case OBJ_KIND_BOX:
            if (PiGraph* graph = pi_graph_of(static_cast<BoxObject*>(object))) pi_graph_attr_changed(graph, property);
            return 0;
        default: return 0;
    }
}
