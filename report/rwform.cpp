// Report forms; see rwform.h.
#include "report/rwform.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "props/widgetops.h"
#include "report/rwarea.h"
#include "report/rwdetail.h"
#include "report/rwevent.h"
#include "report/rwmerge.h"
#include "report/rwobject.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_exec.h"
#include "sm_setup.h"
#include "sm_zel.h"

namespace {

// Opens a report screen as a form behind a handle, merges the screens it includes, and keeps the
// data object and areas built from the result until the form closes. rw_form_open works in a fixed
// order: record and name, window, inclusions, layout, then the notice to the debugger;
// rw_form_close takes these apart again. The other calls look the form up by its handle and do
// nothing or give an empty answer when there is none. This pointer is shared by all forms and is
// asked, during a merge, whether an included screen is already being run.
RwFormRunningFn g_running = nullptr;

// The debugger hears of a report form's component tree when the form opens and
// when it closes.
constexpr int kDebugReportForm = 5;
constexpr int kDebugFormOpened = 2;
constexpr int kDebugFormClosed = 3;

void debugger(int detail, const RwObject* tree) {
    ScrWindowHooks& hooks = scr_window_hooks();
    if (hooks.debugger != nullptr) hooks.debugger(kDebugReportForm, detail, tree);
}

// Whatever opening the screen does to the default extension of screen files,
// the caller's setting is back afterwards.
class ScreenExtensionKept {
public:
    // Reading the option clears it, so the value is put back at once.
    ScreenExtensionKept() {
        if (const char* value = sm_soption(SO_FEXTENSION, nullptr)) saved_ = value;
        restore();
    }
    ~ScreenExtensionKept() { restore(); }
    ScreenExtensionKept(const ScreenExtensionKept&) = delete;
    ScreenExtensionKept& operator=(const ScreenExtensionKept&) = delete;

private:
    void restore() const { sm_soption(SO_FEXTENSION, saved_ ? saved_->c_str() : nullptr); }
    // Empty means the option had no value and null is put back, which keeps that case apart from
    // an empty string.
    std::optional<std::string> saved_;
};

RwForm* form_of(RwHandle handle) { return static_cast<RwForm*>(rw_handle_get(RW_H_FORM, handle)); }

RwObject* last_of(RwObject* list) {
    while (list != nullptr && list->next != nullptr) list = list->next;
    return list;
}

// The areas are built from the data object, so that comes first. If building them fails the list
// is emptied, never left half filled; if memory runs out it stays null, so readers must expect
// both.
void build_layout(RwForm* form) {
    form->data = rw_dobj_new(form->screen, form->layout_mode);
    form->areas = new (std::nothrow) std::vector<ReportArea>();
    if (form->areas != nullptr && rw_areas_build(form->data, form->areas) != 0) form->areas->clear();
}

void free_layout(RwForm* form) {
    rw_dobj_free(&form->data);
    delete form->areas;
    form->areas = nullptr;
}

// Merges the included screens into the form's screen. 0, or -1 when one
// cannot be opened or merged.
int merge_inclusions(RwForm* form, RwHandle parent) {
    RwScreenExt* ext = rw_screen_ext(form->screen);
    for (RwObject* inclusion = ext->inclusions; inclusion != nullptr; inclusion = inclusion->next) {
        if (inclusion->name == nullptr) continue;
        // The included screen becomes the current one, which is how the next line gets hold of it.
        if (rw_window_open(inclusion->name, RW_OPEN_BY_NAME | RW_OPEN_NO_CHANGE_HOOK) != 0) return -1;
        ScreenRecord* included = scr_current();
        int rc = 0;
        // A copy is appended because the included screen is closed again below.
        if (RwObject* copy = rw_tree_copy(rw_tree_root(included))) {
            RwObject* last = last_of(ext->root);
            // Only the first inclusion sets the slot. With own objects A and B and appended trees
            // C and D, it stays at B, and rw_form_close frees everything from C on.
            if (form->inclusion_slot == nullptr) form->inclusion_slot = last;
            rw_tree_insert_after(last, copy);
        } else if (rw_tree_root(included) != nullptr) {
            rc = -1;
        }
        if (rc == 0 && !rw_in_editor()) {
            const int link = g_running != nullptr && parent != 0 ? g_running(parent, inclusion->name) : 0;
            rc = rw_screen_merge(form->screen, included, link) == 0 ? 0 : -1;
        }
        // The window is closed before rc is tested, so a failed merge does not leave the included
        // screen open.
        rw_window_close(RW_OPEN_NO_CHANGE_HOOK);
        if (rc != 0) return -1;
    }
    scr_fixup_structure(form->screen);
    return 0;
}

}  // namespace

RwFormRunningFn rw_form_running_set(RwFormRunningFn fn) {
    RwFormRunningFn old = g_running;
    g_running = fn;
    return old;
}

RwHandle rw_form_open(const char* name, int open_flags, RwHandle parent) {
    if (name == nullptr) return 0;
    const RwHandle handle = rw_handle_new(RW_H_FORM, sizeof(RwForm));
    RwForm* form = form_of(handle);
    if (form == nullptr) return 0;
    form->open_flags = open_flags;
    form->name = rw_strndup(name, -1);
    if (form->name == nullptr) {
        rw_handle_free(handle);
        return 0;
    }
    int opened = 0;
    {
        // This scope ends right after the open, so the extension and the open flags are restored
        // whether or not the screen could be opened.
        const ScreenExtensionKept extension_kept;
        const int saved_flags = rw_open_flags_set(open_flags);
        opened = rw_window_open(name, open_flags);
        rw_open_flags_set(saved_flags);
    }
    // No window is open yet, so only the name and the handle are released; later failures go
    // through rw_form_close, which closes the window too.
    if (opened != 0) {
        rw_free(form->name);
        rw_handle_free(handle);
        return 0;
    }
    form->screen = scr_current();
    form->layout_mode = form->screen->layout_mode == 1 ? 1 : 0;
    if (rw_tree_root(form->screen) == nullptr || merge_inclusions(form, parent) != 0) {
        rw_form_close(handle);
        return 0;
    }
    // The layout is built only after the merge, so that it covers the included screens as well.
    build_layout(form);
    form->tree = rw_tree_root(form->screen);
    debugger(kDebugFormOpened, form->tree);
    return handle;
}

void rw_form_close(RwHandle handle) {
    RwForm* form = form_of(handle);
    if (form == nullptr) return;
    debugger(kDebugFormClosed, form->tree);
    // A hidden form is off the window stack and has to be put back before its window can be
    // selected and closed.
    if (form->hidden != 0) rw_form_show(handle);
    if (form->temporary_file != nullptr) {
        sm_zelunload(form->temporary_file);
        std::remove(form->temporary_file);
        rw_free(form->temporary_file);
    }
    if (form->inclusion_slot != nullptr) {
        // The appended copies are freed and cut off, so the list ends at the screen's own last
        // object before the window closes.
        rw_tree_free(form->inclusion_slot->next);
        form->inclusion_slot->next = nullptr;
    }
    if (form->screen != nullptr) {
        // The low byte holds the open mode; the mask drops flags such as RW_FORM_RUN (0x800). A
        // window that was only selected is deselected, not closed.
        if ((form->open_flags & 0xff) == RW_OPEN_SELECT) {
            sm_wdeselect();
        } else {
            // The close acts on the current window, so the form's own is selected first. This
            // needs form->name, which is why the name is freed only at the end.
            if (scr_current() != form->screen) sm_n_wselect(form->name);
            rw_window_close(form->open_flags);
            // Closing a screen may have changed the transaction manager's
            // current transaction; a running TM source takes it back.
            rw_tm_reselect();
        }
    }
    free_layout(form);
    rw_free(form->name);
    rw_handle_free(handle);
}

void rw_form_hide(RwHandle handle) {
    RwForm* form = form_of(handle);
    if (form == nullptr || form->hidden != 0 || form->screen == nullptr) return;
    // The pop names no screen and takes the current one, so the form's screen must be current
    // first.
    if (scr_current() != form->screen) sm_n_wselect(form->name);
    form->hidden = 1;
    rw_screen_pop();
}

void rw_form_show(RwHandle handle) {
    RwForm* form = form_of(handle);
    // Only a hidden form is pushed, so a repeated call cannot put the screen on the stack twice.
    if (form == nullptr || form->hidden == 0) return;
    form->hidden = 0;
    rw_screen_push(form->screen);
}

void rw_form_set_mode(RwHandle handle, int mode) {
    RwForm* form = form_of(handle);
    if (form == nullptr || form->layout_mode == mode) return;
    form->layout_mode = mode;
    // Pointers obtained earlier from rw_form_areas and rw_form_data_object end here and must be
    // fetched again.
    free_layout(form);
    build_layout(form);
}

const char* rw_form_name(RwHandle form) {
    const RwForm* f = form_of(form);
    return f != nullptr ? f->name : nullptr;
}
ScreenRecord* rw_form_screen(RwHandle form) {
    const RwForm* f = form_of(form);
    return f != nullptr ? f->screen : nullptr;
}
RwObject* rw_form_tree(RwHandle form) {
    const RwForm* f = form_of(form);
    return f != nullptr ? f->tree : nullptr;
}
const std::vector<ReportArea>* rw_form_areas(RwHandle form) {
    const RwForm* f = form_of(form);
    return f != nullptr ? f->areas : nullptr;
}
DataObject* rw_form_data_object(RwHandle form) {
    const RwForm* f = form_of(form);
    return f != nullptr ? f->data : nullptr;
}

void rw_form_cell_size(RwHandle form, int* width, int* height) {
    *width = *height = -1;
    const RwForm* f = form_of(form);
    // This tests the screen's own mode, which rw_form_set_mode does not change; that call alters
    // only the form's copy.
    if (f == nullptr || f->screen == nullptr || f->screen->layout_mode == 1) return;
    const RwScreenExt* ext = rw_screen_ext(f->screen);
    // Both sizes must be positive or neither is given: 120 by 0 yields -1 and -1.
    if (ext == nullptr || ext->cell_width <= 0 || ext->cell_height <= 0) return;
    *width = ext->cell_width;
    *height = ext->cell_height;
}

int rw_form_open_flag(ScreenRecord* screen, int flag) {
    const RwScreenExt* ext = screen != nullptr ? rw_screen_ext(screen) : nullptr;
    return ext != nullptr && (ext->open_flags & flag) != 0 ? 1 : 0;
}

int rw_form_compat(RwHandle form) {
    const RwForm* f = form_of(form);
    return f != nullptr && f->screen != nullptr ? rw_screen_compat_get(f->screen) : 0;
}
