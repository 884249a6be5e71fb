// Toolbar descriptors, placement and docking (see mwtoolbar.h).
#include "mswin/mwtoolbar.h"

#include <memory>
#include <string_view>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwframebars.h"
#include "sm_display.h"
#include "sm_prop.h"
#include "zel/zelstmt.h"

namespace {

constexpr int kDisableNewMenuStyle = 522;  // the application's ixo70_disable_new_menu_style
constexpr int kHookRefresh = 3;
constexpr int32_t kDockedBits = MW_SITE_TOP | MW_SITE_LEFT | MW_SITE_BOTTOM | MW_SITE_RIGHT;

// Newest first.
std::vector<std::unique_ptr<ToolbarDescriptor>>& descriptors() {
    // The descriptors are held by pointer, so their addresses stay valid when a new one is put at
    // the front; toolbars and callers keep such pointers.
    static std::vector<std::unique_ptr<ToolbarDescriptor>> list;
    return list;
}

SMPiMwToolBar* g_toolbar_installed = nullptr;

// Used for storing and for looking up alike, so two names that agree in their first
// MW_TOOLBAR_NAME_MAX characters share one descriptor.
std::string_view cut_name(const char* name) {
    std::string_view whole(name);
    return whole.substr(0, MW_TOOLBAR_NAME_MAX);
}


bool frame_minimised() { return mw_frame_window() != nullptr && IsIconic(mw_frame_window()); }

// Docked rectangles are kept relative to this corner, so they stay right when the frame moves.
// Without a frame window it is (0, 0).
POINT frame_origin() {
    RECT r{};
    if (mw_frame_window() != nullptr) GetWindowRect(mw_frame_window(), &r);
    return POINT{r.left, r.top};
}

// The floating frame window of a floating toolbar, or null.
HWND floating_frame(const SMPiMwToolBar* t) {
    if (!t->IsFloating()) return nullptr;
    // A floating toolbar sits in a dock bar, which in turn sits in the floating frame window,
    // hence two steps up.
    HWND dock = GetParent(t->m_hWnd);
    return dock != nullptr ? GetParent(dock) : nullptr;
}

// Lays the frame out now, notifying when the idle flags asked for it.
void frame_layout_now() {
    SMPiMwCFrameWnd& frame = mw_frame_object();
    const bool notify = (frame.m_nIdleFlags & CFrameWnd::idleNotify) != 0;
    frame.RecalcLayout(notify ? TRUE : FALSE);
    // Clearing both flags keeps the frame's idle processing from doing the same layout again.
    frame.m_nIdleFlags &= ~(CFrameWnd::idleLayout | CFrameWnd::idleNotify);
}

void float_at(SMPiMwToolBar* t, const RECT& r) {
    t->SetFloatingWidth(static_cast<int16_t>(r.right - r.left));
    mw_frame_object().FloatControlBar(t, POINT{r.left, r.top}, CBRS_ALIGN_TOP);
}

}  // namespace

bool mw_new_menu_style(const std::string& name) {
    // Any property value but 1 leaves the new style on. With 1 it still holds for a named toolbar
    // while I_INXFORM answers non-zero; an empty name then gets false.
    if (sm_prop_get_int(PR_APPLICATION, kDisableNewMenuStyle) != 1) return true;
    return sm_inquire(I_INXFORM) != 0 && !name.empty();
}

ToolbarDescriptor* mw_toolbar_desc_find(const char* name) {
    if (name == nullptr) return nullptr;
    // A name is kept cut, so a long name is looked for by its cut form.
    const std::string_view key = cut_name(name);
    for (const auto& d : descriptors())
        if (d->name == key) return d.get();
    return nullptr;
}

// Creates the descriptor on first use, so even reading a property of an unknown name adds one with
// default values. Use mw_toolbar_desc_find to look without creating.
ToolbarDescriptor* mw_toolbar_desc_get(const char* name) {
    if (name == nullptr) return nullptr;
    if (ToolbarDescriptor* found = mw_toolbar_desc_find(name)) return found;
    auto d = std::make_unique<ToolbarDescriptor>();
    d->name = std::string(cut_name(name));
    // Decided once, when the descriptor is made. With 0 no site is allowed, so mw_toolbar_apply
    // neither docks nor floats the toolbar until the property is set.
    d->allowed_sites = mw_new_menu_style(d->name) ? MW_SITES_ALL : 0;
    descriptors().insert(descriptors().begin(), std::move(d));
    return descriptors().front().get();
}

// Ends the life of every descriptor, so pointers obtained from the functions above must not be
// used afterwards.
void mw_toolbar_descs_free() { descriptors().clear(); }

int mw_toolbar_prop_get(const char* name, int property, int32_t* value) {
    // The range test and the default case below rely on the toolbar properties being numbered
    // without gaps, with the y position last.
    if (property < MW_PR_TOOLBAR_ALLOWED_SITES || property > MW_PR_TOOLBAR_Y_POSITION) return -2;
    ToolbarDescriptor* d = mw_toolbar_desc_get(name);
    if (d == nullptr || value == nullptr) return -1;
    switch (property) {
        case MW_PR_TOOLBAR_ALLOWED_SITES: *value = d->allowed_sites; break;
        case MW_PR_TOOLBAR_CURRENT_SITE: *value = d->current_site; break;
        case MW_PR_TOOLBAR_HIDDEN: *value = (d->options & MW_TOOLBAR_HIDDEN) != 0 ? 1 : 0; break;
        case MW_PR_TOOLBAR_SHOW_LABELS: *value = (d->options & MW_TOOLBAR_LABELS) != 0 ? 1 : 0; break;
        case MW_PR_TOOLBAR_X_POSITION: *value = d->rect.left; break;
        default: *value = d->rect.top; break;
    }
    // Reached for every property handled here; -2 tells a property outside the range and -1 a null
    // name or value.
    return -18;
}

int mw_toolbar_prop_set(const char* name, int property, const int32_t* value) {
    if (property < MW_PR_TOOLBAR_ALLOWED_SITES || property > MW_PR_TOOLBAR_Y_POSITION) return -2;
    ToolbarDescriptor* d = mw_toolbar_desc_get(name);
    if (d == nullptr || value == nullptr) return -1;
    auto option = [d](int32_t bit, int32_t on) {
        if (on != 0) d->options |= bit;
        else d->options &= ~bit;
    };
    switch (property) {
        case MW_PR_TOOLBAR_ALLOWED_SITES: d->allowed_sites = *value; break;
        case MW_PR_TOOLBAR_CURRENT_SITE: d->current_site = *value; break;
        case MW_PR_TOOLBAR_HIDDEN: option(MW_TOOLBAR_HIDDEN, *value); break;
        case MW_PR_TOOLBAR_SHOW_LABELS: option(MW_TOOLBAR_LABELS, *value); break;
        case MW_PR_TOOLBAR_X_POSITION: d->rect.left = *value; break;
        default: d->rect.top = *value; break;
    }
    // Nothing moves yet: the mark makes the next mw_toolbar_apply carry the value out, and until
    // then keeps mw_toolbar_state_read from overwriting it with the old state.
    d->changed = 1;
    return -18;
}

// Marks the descriptor only when the state really changes, so repeated calls cause no new docking
// or layout.
void mw_toolbar_show(const char* name, int show) {
    ToolbarDescriptor* d = mw_toolbar_desc_get(name);
    if (d == nullptr) return;
    const bool hidden = (d->options & MW_TOOLBAR_HIDDEN) != 0;
    if (show != 0 && hidden) {
        d->options &= ~MW_TOOLBAR_HIDDEN;
        d->changed = 1;
    } else if (show == 0 && !hidden) {
        d->options |= MW_TOOLBAR_HIDDEN;
        d->changed = 1;
    }
}

void mw_toolbar_float_at(const char* name, int x, int y) {
    ToolbarDescriptor* d = mw_toolbar_desc_get(name);
    if (d == nullptr) return;
    // The docking bits stay set. mw_toolbar_apply looks at the floating bit first, so floating
    // wins as long as it is an allowed site.
    d->current_site |= MW_SITE_FLOAT;
    d->rect = RECT{x, y, 0, 0};
    d->changed = 1;
}

// ---- Site mappings ----------------------------------------------------------------------------

int mw_dockbar_site(UINT id) {
    switch (id) {
        case AFX_IDW_DOCKBAR_TOP: return MW_SITE_TOP;
        case AFX_IDW_DOCKBAR_LEFT: return MW_SITE_LEFT;
        case AFX_IDW_DOCKBAR_RIGHT: return MW_SITE_RIGHT;
        case AFX_IDW_DOCKBAR_BOTTOM: return MW_SITE_BOTTOM;
        case AFX_IDW_DOCKBAR_FLOAT: return MW_SITE_FLOAT;
        default: return -1;
    }
}

// Answers a single dock bar even when several sites are given, in the order top, bottom, left,
// right, float: top and left together give the top bar. 0 when no bit matches.
UINT mw_site_to_dockbar(int32_t sites) {
    if ((sites & MW_SITE_TOP) != 0) return AFX_IDW_DOCKBAR_TOP;
    if ((sites & MW_SITE_BOTTOM) != 0) return AFX_IDW_DOCKBAR_BOTTOM;
    if ((sites & MW_SITE_LEFT) != 0) return AFX_IDW_DOCKBAR_LEFT;
    if ((sites & MW_SITE_RIGHT) != 0) return AFX_IDW_DOCKBAR_RIGHT;
    if ((sites & MW_SITE_FLOAT) != 0) return AFX_IDW_DOCKBAR_FLOAT;
    return 0;
}

// Unlike mw_site_to_dockbar this keeps all the sides, as it describes where a toolbar may dock.
// Floating has no alignment, so a toolbar that may only float gets 0.
DWORD mw_site_to_align(int32_t sites) {
    DWORD align = 0;
    if ((sites & MW_SITE_TOP) != 0) align |= CBRS_ALIGN_TOP;
    if ((sites & MW_SITE_LEFT) != 0) align |= CBRS_ALIGN_LEFT;
    if ((sites & MW_SITE_BOTTOM) != 0) align |= CBRS_ALIGN_BOTTOM;
    if ((sites & MW_SITE_RIGHT) != 0) align |= CBRS_ALIGN_RIGHT;
    return align;
}

UINT mw_toolbar_dock_id(const SMPiMwToolBar* toolbar) {
    if (toolbar == nullptr || toolbar->m_hWnd == nullptr) return 0;
    HWND parent = GetParent(toolbar->m_hWnd);
    return parent != nullptr ? static_cast<UINT>(GetDlgCtrlID(parent)) : 0;
}

// ---- The installed chain ---------------------------------------------------------------------

SMPiMwToolBar* mw_toolbars_installed() { return g_toolbar_installed; }

// Only replaces the pointer. It hides nothing and marks nothing as changed, unlike
// mw_toolbars_install.
void mw_toolbars_installed_set(SMPiMwToolBar* chain) { g_toolbar_installed = chain; }

void mw_toolbars_install(SMPiMwToolBar* chain) {
    // The old chain is hidden before the pointer moves on, since later refreshes walk only the
    // installed chain and would not reach it.
    if (g_toolbar_installed != nullptr && g_toolbar_installed != chain) mw_toolbars_show(g_toolbar_installed, true, true);
    g_toolbar_installed = chain;
    for (SMPiMwToolBar* t = chain; t != nullptr; t = t->next) {
        // Forces the next refresh to place each toolbar afresh and rebuild its buttons, even when
        // this chain was installed before. Nothing is shown until then.
        if (t->descriptor != nullptr) t->descriptor->changed = 1;
        t->buttons_current = false;
    }
}

void mw_toolbars_uninstall() {
    if (g_toolbar_installed != nullptr) mw_toolbars_show(g_toolbar_installed, true, true);
    g_toolbar_installed = nullptr;
}

SMPiMwToolBar* mw_toolbar_find_in(SMPiMwToolBar* from, const char* name) {
    if (name == nullptr) return nullptr;
    for (SMPiMwToolBar* t = from; t != nullptr; t = t->next)
        if (t->name == name) return t;
    return nullptr;
}

SMPiMwToolBar* mw_toolbar_find(const char* name) { return mw_toolbar_find_in(g_toolbar_installed, name); }

// ---- Order -----------------------------------------------------------------------------------

int mw_toolbar_order(const SMPiMwToolBar* a, const SMPiMwToolBar* b) {
    if (a == nullptr || b == nullptr || a->descriptor == nullptr || b->descriptor == nullptr) return 0;
    const ToolbarDescriptor& da = *a->descriptor;
    const ToolbarDescriptor& db = *b->descriptor;
    if ((da.current_site & MW_SITE_LAST) != 0) return 1;
    if ((db.current_site & MW_SITE_LAST) != 0) return -1;
    auto ascending = [](LONG x, LONG y) { return x < y ? -1 : x > y ? 1 : 0; };
    auto then = [](int first, int second) { return first != 0 ? first : second; };
    const int32_t sa = da.current_site;
    const int32_t sb = db.current_site;
    if ((sa & MW_SITE_TOP) != 0) {
        if ((sb & (MW_SITE_BOTTOM | MW_SITE_LEFT | MW_SITE_RIGHT)) != 0) return -1;
        // Here b has no docking bit at all, so it floats and goes first. The same test in the
        // blocks below works once the other sides have been ruled out.
        if ((sb & MW_SITE_TOP) == 0) return 1;
        return then(ascending(da.rect.top, db.rect.top), ascending(da.rect.left, db.rect.left));
    }
    if ((sa & MW_SITE_BOTTOM) != 0) {
        if ((sb & (MW_SITE_LEFT | MW_SITE_RIGHT)) != 0) return -1;
        if ((sb & MW_SITE_BOTTOM) == 0) return 1;
        // The arguments are swapped because bottom toolbars run from the frame's lower edge
        // upwards: with tops 500 for a and 470 for b the answer is -1, so the outer one comes
        // first. Equal tops are settled from left to right.
        return then(ascending(db.rect.top, da.rect.top), ascending(da.rect.left, db.rect.left));
    }
    if ((sa & MW_SITE_LEFT) != 0) {
        if ((sb & MW_SITE_RIGHT) != 0) return -1;
        if ((sb & MW_SITE_LEFT) == 0) return 1;
        return then(ascending(da.rect.right, db.rect.right), ascending(da.rect.top, db.rect.top));
    }
    if ((sa & MW_SITE_RIGHT) != 0) {
        if ((sb & MW_SITE_RIGHT) == 0) return 1;
        // Swapped as for the bottom: the toolbar nearest the frame's right edge comes first, then
        // the higher one.
        return then(ascending(db.rect.right, da.rect.right), ascending(da.rect.top, db.rect.top));
    }
    return -1;
}

void mw_toolbars_sort(SMPiMwToolBar* chain) {
    if (chain == nullptr) return;
    std::vector<SMPiMwToolBar*> rest;
    // The head of the chain is left out of the sort and stays first, so pointers to the chain,
    // such as g_toolbar_installed, remain valid.
    for (SMPiMwToolBar* t = chain->next; t != nullptr; t = t->next) rest.push_back(t);
    // An insertion sort: the comparison puts floating toolbars first whichever
    // is asked, so it is no strict order, and this ends whatever it answers.
    for (size_t i = 1; i < rest.size(); ++i)
        for (size_t j = i; j > 0 && mw_toolbar_order(rest[j - 1], rest[j]) > 0; --j) std::swap(rest[j - 1], rest[j]);
    SMPiMwToolBar* last = chain;
    for (SMPiMwToolBar* t : rest) {
        last->next = t;
        last = t;
    }
    // The former last toolbar may now stand in the middle, so the new end must be cut off or the
    // chain could run in a circle.
    last->next = nullptr;
    for (SMPiMwToolBar* t = chain; t != nullptr; t = t->next) t->resort = false;
}

// ---- Apply, refresh and read-back ---------------------------------------------------------------

void mw_toolbar_apply(SMPiMwToolBar* t, bool* layout_pending) {
    // Carries a changed descriptor out on the toolbar's window. *layout_pending is only ever set
    // here, never cleared; the caller does the layout.
    if (t == nullptr || t->m_hWnd == nullptr) return;
    ToolbarDescriptor* d = t->descriptor;
    // Toolbars are hidden while the frame is minimised. The changed mark makes the first refresh
    // after the frame is restored show and place them again.
    if (frame_minimised()) {
        if (t->IsWindowVisible()) {
            mw_toolbars_show(t, true, false);
            if (d != nullptr) d->changed = 1;
        }
        return;
    }
    if (d == nullptr || d->changed == 0) return;
    // The changed mark stays set on this path, so mw_toolbar_state_read leaves the descriptor of a
    // hidden toolbar alone.
    if ((d->options & MW_TOOLBAR_HIDDEN) != 0) {
        if (t->IsWindowVisible()) {
            mw_toolbars_show(t, true, false);
            *layout_pending = true;
        }
        return;
    }
    if (!t->IsWindowVisible()) mw_toolbars_show(t, false, false);
    t->floating_allowed = (d->allowed_sites & MW_SITE_FLOAT) != 0;
    // A toolbar that may float has borders on all four sides.
    if (t->floating_allowed) t->SetBarStyle(t->GetBarStyle() | CBRS_BORDER_ANY);
    // Must come before DockControlBar, which expects a toolbar with docking enabled.
    t->EnableDocking(mw_site_to_align(d->allowed_sites));
    mw_toolbar_labels_set(t, (d->options & MW_TOOLBAR_LABELS) != 0);
    if (!t->buttons_current) mw_toolbar_buttons_build(t);
    // Only a site that is both wanted and allowed counts. If the toolbar is to float but only top
    // and left are allowed, s is 0 and it stays where it is.
    const int32_t s = d->allowed_sites & d->current_site;
    if ((s & MW_SITE_FLOAT) != 0) {
        float_at(t, d->rect);
    } else if ((s & kDockedBits) != 0) {
        const POINT origin = frame_origin();
        // Works on a copy, since the descriptor keeps frame coordinates and DockControlBar takes
        // screen ones: with the frame at (100, 50), a left of 4 and a top of 40 become 104 and 90.
        RECT r = d->rect;
        OffsetRect(&r, origin.x, origin.y);
        mw_frame_object().DockControlBar(t, mw_site_to_dockbar(s), &r);
    }
    // Asked again after the move, because the toolbar may now sit in another floating frame
    // window, which has to be visible too.
    mw_toolbars_show(t, false, false);
    // From here on the window leads: mw_toolbar_state_read may again copy its position into the
    // descriptor.
    d->changed = 0;
    *layout_pending = true;
}

// Applies all changed descriptors first, then lets the layout settle, and only then reads
// positions back and sorts by them.
int mw_toolbars_refresh() {
    SMPiMwCFrameWnd& frame = mw_frame_object();
    // When the application has a hook, a non-zero answer to kHookRefresh skips the whole refresh.
    if (app_hook != nullptr && (frame.m_hWnd == nullptr || app_hook(kHookRefresh, 0, nullptr) != 0)) return 0;
    if (frame.m_hWnd == nullptr) return 0;
    // Starts with a layout the frame has already put off to idle time, such as one requested by
    // DelayRecalcLayout in mw_toolbars_show.
    bool pending = (frame.m_nIdleFlags & CFrameWnd::idleLayout) != 0;
    bool resized = false;
    for (SMPiMwToolBar* t = g_toolbar_installed; t != nullptr; t = t->next) {
        mw_toolbar_apply(t, &pending);
        // Laid out after each toolbar rather than once at the end, so the next one is docked
        // against positions that are already final.
        if (pending) {
            frame_layout_now();
            pending = false;
            resized = true;
        }
    }
    // The loop clears pending for each toolbar, so this is reached only with an empty chain and a
    // layout still owed.
    if (pending && !frame_minimised()) {
        frame_layout_now();
        resized = true;
    }
    // Toolbars change the room inside the frame without changing its size, so the size message is
    // sent by hand.
    if (resized) SendMessageA(frame.m_hWnd, WM_SIZE, 0, 0);
    bool resort = false;
    for (SMPiMwToolBar* t = g_toolbar_installed; t != nullptr; t = t->next) {
        mw_toolbar_state_read(t);
        resort = resort || t->resort;
    }
    if (resort) mw_toolbars_sort(g_toolbar_installed);
    return 0;
}

void mw_toolbar_state_read(SMPiMwToolBar* t) {
    // A descriptor still marked as changed holds a request not yet carried out, which reading the
    // window back would destroy.
    if (t == nullptr || t->m_hWnd == nullptr || t->descriptor == nullptr || t->descriptor->changed != 0) return;
    ToolbarDescriptor& d = *t->descriptor;
    HWND parent = GetParent(t->m_hWnd);
    d.current_site = parent != nullptr ? mw_dockbar_site(static_cast<UINT>(GetDlgCtrlID(parent))) : MW_SITE_TOP;
    const bool visible = t->IsWindowVisible() != 0;
    // Rebuilt from the window's state, so option bits other than these two do not survive.
    d.options = (t->show_labels ? MW_TOOLBAR_LABELS : 0) | (visible ? 0 : MW_TOOLBAR_HIDDEN);
    // A hidden toolbar keeps its last visible rectangle, so it can return to the same place.
    if (!visible) return;
    if (HWND floating = floating_frame(t)) {
        // Floating positions stay in screen coordinates and docked ones are made relative to the
        // frame below, just as mw_toolbar_apply expects them.
        GetWindowRect(floating, &d.rect);
    } else {
        GetWindowRect(t->m_hWnd, &d.rect);
        const POINT origin = frame_origin();
        OffsetRect(&d.rect, -origin.x, -origin.y);
    }
}

// Hides or shows one toolbar, or with whole_chain every toolbar from first on. Windows already in
// the wanted state are left alone, and those without a window are skipped.
void mw_toolbars_show(SMPiMwToolBar* first, bool hide, bool whole_chain) {
    SMPiMwCFrameWnd& frame = mw_frame_object();
    for (SMPiMwToolBar* t = first; t != nullptr; t = t->next) {
        if (t->m_hWnd == nullptr) {
            if (!whole_chain) break;
            continue;
        }
        const bool visible = t->IsWindowVisible() != 0;
        if (hide && visible) {
            // A toolbar that comes or goes may change the order, so mw_toolbars_refresh is told to
            // sort the chain.
            t->resort = true;
            ShowWindow(t->m_hWnd, SW_HIDE);
            // Only the toolbar given floats where its descriptor says before
            // it goes, also when a whole chain is hidden.
            if (first->m_hWnd != nullptr && !first->IsFloating() && first->floating_allowed &&
                first->buttons_current && first->descriptor != nullptr) {
                float_at(first, first->descriptor->rect);
                // The window now floats, whatever site the descriptor names, so the next apply has
                // to place it again.
                first->descriptor->changed = 1;
            }
        } else if (!hide && !visible) {
            t->resort = true;
            ShowWindow(t->m_hWnd, SW_SHOWNOACTIVATE);
            if (t->IsFloating()) {
                if (CFrameWnd* floating = t->GetParentFrame()) floating->RecalcLayout();
            }
            frame.RecalcLayout(TRUE);
        }
        // Looked up only now, as the toolbar may just have been floated into a new frame window.
        // That window is separate from the toolbar, so without this step an empty frame would stay
        // on the screen, or a shown toolbar would stay inside a hidden one.
        if (HWND floating = floating_frame(t)) {
            const bool frame_visible = IsWindowVisible(floating) != 0;
            if (hide && frame_visible) {
                ShowWindow(floating, SW_HIDE);
                // Put off to idle time, so several toolbars share one layout; mw_toolbars_refresh
                // picks the request up from the idle flags if it runs first.
                frame.DelayRecalcLayout(TRUE);
            } else if (!hide && !frame_visible) {
                ShowWindow(floating, SW_SHOWNOACTIVATE);
                frame.DelayRecalcLayout(TRUE);
            }
        }
        if (!whole_chain) break;
    }
}
