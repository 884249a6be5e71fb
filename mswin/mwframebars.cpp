// The frame's class-library objects (see mwframebars.h).
//
// Image strips: each button (separators do not count) owns one slot of each
// strip, the i-th button slot i, and shows the image of its own slot; a
// button without a normal picture has a white slot in the normal strip. The
// image size is the first loaded picture's natural size on a flat toolbar,
// else 16 x 15; a button is its image size + 7 in both directions.
#include "mswin/mwframebars.h"

#include <algorithm>
#include <cstring>

#include "mswin/mwcontext.h"
#include "mswin/mwframe.h"
#include "mswin/mwpicture.h"
#include "mswin/mwtoolbar.h"
#include "pi/xiscreen.h"
#include "sm_display.h"
#include "zel/zelstmt.h"

namespace {

// The codes from here to kHookIdle are the first argument of app_hook. A nonzero answer to the
// layout code replaces the frame's own layout; the answers to the others are ignored.
constexpr int kHookLayout = 5;
constexpr int kHookToolbarMade = 8;
constexpr int kHookToolbarGone = 9;
constexpr int kHookIdle = 10;
constexpr DWORD kToolbarBarStyles = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_SIZE_DYNAMIC;  // 0x2804
// Added to the flags of a successful tool hit in OnToolHitTest.
constexpr UINT kToolHitFlag = 0x40000000;
// Capacity in characters, terminator included, of the text buffer in a tooltip notification.
constexpr int kTooltipRoom = 80;
constexpr int kButtonMargin = 7;
constexpr SIZE kDefaultImage{16, 15};
// mw_frame_notify answers these two notification codes with 1 before it looks at any toolbar.
constexpr UINT kCustomiseQuery1 = static_cast<UINT>(-706);
constexpr UINT kCustomiseQuery2 = static_cast<UINT>(-707);
// Growth step of an image list when the strip's dimensions cannot be read.
constexpr int kGrowDefault = 50;
// How far a docked toolbar that may float moves its client area for the
// gripper: right when docked on top or bottom, down on the sides.
constexpr int kGripperAcross = 4;
constexpr int kGripperDown = 5;

// Built on first use, so it does not depend on the order in which static objects of different
// files are constructed.
SMPiMwCWinApp& application() {
    static SMPiMwCWinApp app;
    return app;
}

std::string g_application_name;
// Made by mw_status_bar_wrap and deleted by mw_frame_detach. Null means no status bar is wrapped,
// and its messages are then declined.
SMPiMwStatusBar* g_status_bar = nullptr;
bool g_tooltips_on = true;
// Every toolbar set made and not yet deleted (their heads), so that detach
// frees what the presentation layer left.
std::vector<SMPiMwToolBar*> g_chains;
// True while the frame places its bars: the bars' own moves then ask for no
// further layout.
bool g_placing_bars = false;


// Null gives an empty string, and a text without a translation is kept as it is. The result is a
// copy, so it does not depend on how long the translation's buffer lives.
std::string translated(const char* text) {
    if (text == nullptr) return {};
    const char* shown = xi_text_translate(1, text);
    return shown != nullptr ? shown : text;
}

// Separators own no image slot, so a bar of button, separator, button needs two slots.
int button_slot_count(const SMPiMwToolBar* t) {
    return static_cast<int>(std::count_if(t->buttons.begin(), t->buttons.end(),
                                          [](const std::unique_ptr<ToolbarItem>& i) { return !i->separator(); }));
}

void repaint(SMPiMwToolBar* t) {
    if (t->m_hWnd != nullptr) InvalidateRect(t->m_hWnd, nullptr, TRUE);
}

// The item of an index in menu order: its toolbar and its button index; null
// when the index names none.
ToolbarItem* item_locate(SMPiMwToolBar* chain, int index, SMPiMwToolBar** toolbar, int* button) {
    // menu_order is kept on the head of the set and runs across its toolbars, so callers must pass
    // the head, not the toolbar that shows the item.
    if (chain == nullptr || index < 0 || index >= static_cast<int>(chain->menu_order.size())) return nullptr;
    ToolbarItem* item = chain->menu_order[static_cast<size_t>(index)];
    SMPiMwToolBar* t = mw_toolbar_find_in(chain, item->toolbar_name.c_str());
    if (t == nullptr) return nullptr;
    // Once the buttons are built, position holds the index in the toolbar window, as
    // mw_toolbar_buttons_build renumbers it. Before that it still holds the requested menu
    // position, so the index is taken from the place in the list. The outputs are written on
    // success alone.
    auto it = std::find_if(t->buttons.begin(), t->buttons.end(),
                           [item](const std::unique_ptr<ToolbarItem>& b) { return b.get() == item; });
    if (it == t->buttons.end()) return nullptr;
    *toolbar = t;
    *button = t->buttons_built ? item->position : static_cast<int>(it - t->buttons.begin());
    return item;
}

// Marks the window's buttons as stale without rebuilding them; mw_toolbar_buttons_build does that
// when it next runs. The old buttons stay on show until then.
void buttons_outdated(SMPiMwToolBar* t) {
    t->buttons_built = false;
    t->buttons_current = false;
    repaint(t);
}

void bar_item_insert(SMPiMwToolBar* t, SMPiMwToolBar* chain, std::unique_ptr<ToolbarItem> owned) {
    // The raw pointer is taken before ownership moves into the toolbar's list. menu_order keeps
    // this non-owning copy, so an item must leave menu_order before the toolbar destroys it.
    ToolbarItem* item = owned.get();
    const int p = item->position;
    auto& list = t->buttons;
    if (p <= 0) {
        list.insert(list.begin(), std::move(owned));
    } else if (list.empty() || p >= static_cast<int>(list.size())) {
        list.push_back(std::move(owned));
    } else {
        int at = p;
        while (at >= 0 && list[static_cast<size_t>(at)]->toolbar_name != item->toolbar_name) --at;
        list.insert(list.begin() + std::max(at, 0), std::move(owned));
    }
    // The order list belongs to the whole set. With five entries, position 2 inserts before the
    // third one, while 5 or 9 appends.
    auto& order = chain->menu_order;
    if (p <= 0) order.insert(order.begin(), item);
    else if (p >= static_cast<int>(order.size())) order.push_back(item);
    else order.insert(order.begin() + p, item);
}

// Common path of buttons and separators. It finds or makes the named toolbar, stores the item and
// returns the head of the set. With a null chain the new toolbar becomes the head, so the caller
// has to keep the result; null means the toolbar could not be made.
SMPiMwToolBar* item_add(SMPiMwToolBar* chain, const char* name, int position, UINT command, UINT second,
                        UINT style, const char* const texts[6]) {
    const char* toolbar_name = name != nullptr ? name : "";
    SMPiMwToolBar* t = mw_toolbar_find_in(chain, toolbar_name);
    if (t == nullptr) {
        t = mw_toolbar_new(chain, toolbar_name);
        if (t == nullptr) return nullptr;
        if (chain == nullptr) {
            chain = t;
            // Registered so that mw_frame_detach can free the set if nobody deletes it earlier.
            g_chains.push_back(t);
        }
    }
    // Does nothing if the window exists. A failure is not fatal: the item is still recorded, and a
    // later call can make the window.
    mw_toolbar_window_create(t);
    if (t->descriptor != nullptr) t->descriptor->changed = 1;
    auto item = std::make_unique<ToolbarItem>();
    item->position = position;
    item->command = command;
    item->second_id = second;
    item->style = style;
    item->toolbar_name = toolbar_name;
    // Separators pass no texts and keep empty strings. The pictures stay untranslated names, while
    // tooltip and label are translated once, here.
    if (texts != nullptr) {
        item->picture = texts[0] != nullptr ? texts[0] : "";
        item->further_picture = texts[1] != nullptr ? texts[1] : "";
        item->hot_picture = texts[2] != nullptr ? texts[2] : "";
        item->disabled_picture = texts[3] != nullptr ? texts[3] : "";
        item->tooltip = translated(texts[4]);
        item->label = translated(texts[5]);
    }
    // Asked before the move below, after which the pointer is empty.
    const bool separator = item->separator();
    bar_item_insert(t, chain, std::move(item));
    if (separator) ++t->separator_count;
    else ++t->button_count;
    // Before the first build there is nothing stale, since the build will pick up the new item
    // anyway.
    if (t->buttons_built) buttons_outdated(t);
    return chain;
}

// Unlinks and frees one toolbar. Its items die with it, so the caller must have taken them out of
// menu_order first, as mw_toolbar_chain_delete does by clearing it. A null chain means that no
// predecessor needs relinking.
void toolbar_delete(SMPiMwToolBar* t, SMPiMwToolBar* chain) {
    for (SMPiMwToolBar* p = chain; p != nullptr; p = p->next)
        if (p->next == t) p->next = t->next;
    // If the toolbar heads the installed list, the next one takes its place, so idle and
    // notification loops do not meet a freed object.
    if (mw_toolbars_installed() == t) mw_toolbars_installed_set(t->next);
    t->buttons.clear();
    // The hook runs while the object and its window still exist.
    if (app_hook != nullptr) app_hook(kHookToolbarGone, 0, t);
    // Remembered because DestroyWindow clears the handle, and the layout request after it depends
    // on whether there was a window.
    const bool had_window = t->m_hWnd != nullptr;
    if (had_window) t->DestroyWindow();
    if (had_window) mw_frame_object().DelayRecalcLayout(TRUE);
    delete t;
}

// Height above the baseline of the system font, used as the extra button height for labels. The
// font is a stock object, so it is deselected but not deleted.
int system_font_ascent() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmAscent;
}

// Fills the list from a strip, creating it on first use. A list that exists is emptied and used
// again, so its handle stays the same across rebuilds.
void image_list_fill(HIMAGELIST* list, HBITMAP strip, SIZE image) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (*list != nullptr) {
        while (ImageList_GetImageCount(*list) > 0) ImageList_Remove(*list, 0);
    } else {
        BITMAP info{};
        // The growth step is the number of images in the strip: 80 pixels of 16-pixel images give
        // 5.
        const int grow = GetObjectA(strip, sizeof info, &info) != 0 && image.cx > 0 ? info.bmWidth / image.cx
                                                                                      : kGrowDefault;
        *list = ImageList_Create(image.cx, image.cy, ILC_MASK | ILC_COLOR24, 0, grow);
    }
    if (*list == nullptr) return;
    // Pixels in the button face colour become transparent. This ties the list to the current
    // system colours, which is why a colour change rebuilds the images.
    ImageList_AddMasked(*list, strip, face);
}

}  // namespace

// ---- Frame and application objects ------------------------------------------------------------

void SMPiMwCFrameWnd::RecalcLayout(BOOL notify) {
    if (app_hook != nullptr && app_hook(kHookLayout, notify, nullptr) != 0) return;
    // Laying out moves bars, which can ask for a layout again; the flag cuts that recursion short.
    if (m_hWnd == nullptr || m_bInRecalcLayout) return;
    // The frame window's own layout: the bars, then what they leave.
    m_bInRecalcLayout = TRUE;
    // This layout satisfies any request still waiting for idle time, so the pending marks are
    // dropped.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    mw_frame_layout(m_hWnd);
    m_bInRecalcLayout = FALSE;
}

BOOL SMPiMwCWinApp::OnUpdateCommand(CCmdUI* cmd) {
    // Commands 21 to 26 take their enabled state from the frame's menu; the rest go to the base
    // class, as these do when there is no menu.
    if (cmd == nullptr || cmd->m_nID < 21 || cmd->m_nID > 26) return CWinApp::OnUpdateCommand(cmd);
    HMENU menu = mw_frame_window() != nullptr ? GetMenu(mw_frame_window()) : nullptr;
    if (menu == nullptr) return CWinApp::OnUpdateCommand(cmd);
    // Zero means an entry that is enabled and has no other state. A greyed entry has bits set, and
    // an ID missing from the menu gives -1, so both disable the button.
    cmd->Enable(GetMenuState(menu, cmd->m_nID, MF_BYCOMMAND) == 0);
    return TRUE;
}

SIZE SMPiMwStatusBar::CalcDynamicLayout(int length, DWORD mode) {
    if (m_hWnd != nullptr) {
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        // The width follows the real window. The height does so just while min_height is negative,
        // the state set by mw_status_bar_wrap; after MW_STATUS_SET_MIN_HEIGHT the given height
        // stands.
        width = r.right - r.left;
        if (min_height < 0) height = r.bottom - r.top;
    }
    return CDialogBar::CalcDynamicLayout(length, mode);
}

SIZE SMPiMwStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    // A negative or zero minimum counts as no height of its own in the default size.
    m_sizeDefault.cy = min_height > 0 ? min_height : 0;
    return CDialogBar::CalcFixedLayout(stretch, horz);
}

LRESULT SMPiMwStatusBar::OnSizeParent(WPARAM wparam, LPARAM lparam) { return CDialogBar::OnSizeParent(wparam, lparam); }

// ---- The toolbar object -----------------------------------------------------------------------

SMPiMwToolBar::~SMPiMwToolBar() {
    strips_free();
    // The lists created through image_list_fill belong to this object and are released with it.
    for (HIMAGELIST list : {GetImageList(), GetHotImageList(), GetDisabledImageList()})
        if (list != nullptr) ImageList_Destroy(list);
}

// Without a window the answer is false, so images built that early use the 16 x 15 size.
bool SMPiMwToolBar::flat() const { return m_hWnd != nullptr && (GetStyle() & TBSTYLE_FLAT) != 0; }

void SMPiMwToolBar::strips_free() {
    // Each handle is reset after deletion. Repeated calls are then harmless, and
    // mw_toolbar_images_build can take null as "no strip yet".
    for (HBITMAP& strip : strips) {
        if (strip != nullptr) DeleteObject(strip);
        strip = nullptr;
    }
}

// On a miss the info block gets size 0; on a hit it gets the extra flag. The base class's answer
// is returned unchanged.
INT_PTR SMPiMwToolBar::OnToolHitTest(POINT point, TOOLINFOA* info) const {
    const INT_PTR answer = CToolBar::OnToolHitTest(point, info);
    if (info != nullptr) {
        if (answer == -1) info->cbSize = 0;
        else info->uFlags |= kToolHitFlag;
    }
    return answer;
}

SIZE SMPiMwToolBar::CalcDynamicLayout(int length, DWORD mode) {
    SIZE size{};
    // A wrap_count of 0 or 1 leaves the arrangement to the base class. Larger values mean rows
    // when docked on top or bottom, and buttons per row when docked on a side. With -1 the size is
    // fixed but the wrap marks are not touched.
    if (wrap_count == 0 || wrap_count == 1) {
        size = CToolBar::CalcDynamicLayout(length, mode);
    } else {
        const DWORD saved = m_dwStyle;
        if ((mode & (LM_HORZDOCK | LM_VERTDOCK)) != 0) {
            const int count = GetCount();
            if (wrap_count != -1 && count > 0) {
                // The division rounds up: 10 buttons in 3 rows give (10 + 2) / 3 = 4 per row, so
                // the wrap falls after buttons 4 and 8 and the rows hold 4, 4 and 2.
                const int per_row = (mode & LM_HORZDOCK) != 0 ? (count + wrap_count - 1) / wrap_count : wrap_count;
                for (int i = 0; i < count; ++i) {
                    const UINT style = GetButtonStyle(i);
                    const bool wrap = per_row > 0 && (i + 1) % per_row == 0;
                    SetButtonStyle(i, wrap ? style | TBBS_WRAPPED : style & ~TBBS_WRAPPED);
                }
            }
            // A fixed-size bar keeps the wrap marks just set; with the dynamic style the base
            // class would work out its own. Outside docking the dynamic style is wanted, so that
            // the floating window can be reshaped.
            m_dwStyle = (m_dwStyle & ~CBRS_SIZE_DYNAMIC) | CBRS_SIZE_FIXED;
        } else {
            m_dwStyle = (m_dwStyle & ~CBRS_SIZE_FIXED) | CBRS_SIZE_DYNAMIC;
        }
        size = CToolBar::CalcDynamicLayout(length, mode);
        // The style change is for the calculation alone and must not outlast it.
        m_dwStyle = saved;
    }
    // A docked toolbar that may float keeps room for its gripper, where the
    // non-client calculation moves the client area.
    if (floating_allowed && !IsFloating() && (mode & (LM_HORZDOCK | LM_VERTDOCK)) != 0) {
        if ((mode & LM_HORZDOCK) != 0) size.cx += kGripperAcross;
        else size.cy += kGripperDown;
    }
    return size;
}

void SMPiMwToolBar::OnSysColorChange() {
    // The image masks were made with the old face colour. A visible bar is redone at once, while a
    // hidden one is just marked stale to save the work.
    if (IsWindowVisible()) {
        CToolBar::OnSysColorChange();
        mw_toolbar_images_build(this);
    } else {
        // Rebuilt when it is next applied.
        buttons_built = false;
        buttons_current = false;
    }
}

void SMPiMwToolBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params) {
    if (params != nullptr) {
        // On entry this is the proposed window rectangle, from which the base class derives the
        // client area. Shifting it first moves the client area inside a window that stays where it
        // is.
        RECT& r = params->rgrc[0];
        // The older menu style draws its buttons 6 pixels further left.
        if (!flat()) OffsetRect(&r, -6, 0);
        if (floating_allowed && !IsFloating()) {
            if ((m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0) OffsetRect(&r, kGripperAcross, 0);
            else OffsetRect(&r, 0, kGripperDown);
        }
    }
    CToolBar::OnNcCalcSize(FALSE, params);
}

void SMPiMwToolBar::OnNcPaint() {
    // The border bits set here are also what the inset calculation below tests.
    if (floating_allowed) m_dwStyle |= CBRS_BORDER_ANY;
    CToolBar::OnNcPaint();
    if (!floating_allowed || IsFloating() || m_hWnd == nullptr) return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    // Moved to the origin because a window device context counts from the window's top-left
    // corner, not from the screen's.
    OffsetRect(&window, -window.left, -window.top);
    if ((m_dwStyle & CBRS_BORDER_ANY) == 0) return;
    // Two pixels per bordered side keep the fill and the gripper off the edges that the base class
    // has just drawn.
    if (m_dwStyle & CBRS_BORDER_LEFT) window.left += 2;
    if (m_dwStyle & CBRS_BORDER_TOP) window.top += 2;
    if (m_dwStyle & CBRS_BORDER_RIGHT) window.right -= 2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) window.bottom -= 2;
    HDC dc = GetWindowDC(m_hWnd);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    POINT origin{0, 0};
    ClientToScreen(m_hWnd, &origin);
    RECT outer{};
    ::GetWindowRect(m_hWnd, &outer);
    // The client rectangle is brought into window coordinates, so that excluding it protects the
    // buttons from the fill below.
    OffsetRect(&client, origin.x - outer.left, origin.y - outer.top);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    // The room the client area left for the gripper takes the bar's colour.
    FillRect(dc, &window, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW);
    auto fill = [dc](HBRUSH brush, int x, int y, int w, int h) {
        const RECT r{x, y, x + w, y + h};
        FillRect(dc, &r, brush);
    };
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    if ((m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0) {
        // Two upright ridges, each three pixels wide: light on the left, dark on the right and
        // along the bottom. For a window 30 high the inset top is 2 and the height 26, so a ridge
        // starts at 4, is 22 long and ends at row 25, the same row as its dark foot (2 + 26 - 3).
        for (int x : {3, 7}) {
            fill(light, x, window.top + 2, 1, height - 4);
            fill(light, x, window.top + 2, 2, 1);
            fill(dark, x + 2, window.top + 2, 1, height - 4);
            fill(dark, x, window.top + height - 3, 3, 1);
        }
    } else {
        // The same two ridges turned by 90 degrees, for a bar docked on a side.
        for (int y : {3, 7}) {
            fill(light, window.left + 2, y, width - 4, 1);
            fill(light, window.left + 2, y, 1, 2);
            fill(dark, window.left + 2, y + 2, width - 4, 1);
            fill(dark, window.right - 3, y, 1, 3);
        }
    }
    ReleaseDC(m_hWnd, dc);
}

void SMPiMwToolBar::OnWindowPosChanged(WINDOWPOS* pos) {
    CToolBar::OnWindowPosChanged(pos);
    // A floating bar sits in a dock bar inside a small frame of its own. That frame has to be
    // shown and hidden with the bar, or an empty one would stay on the screen. It is shown without
    // activation, so the focus does not move.
    if (pos != nullptr && IsFloating() && (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0) {
        HWND dock = ::GetParent(m_hWnd);
        HWND floating = dock != nullptr ? ::GetParent(dock) : nullptr;
        if (floating != nullptr) ::ShowWindow(floating, (pos->flags & SWP_SHOWWINDOW) != 0 ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
    // While mw_frame_reposition_bars is placing bars, the moves are its own work; asking for a
    // layout then would start the next one without end.
    if (!g_placing_bars) mw_frame_object().DelayRecalcLayout(TRUE);
}

int SMPiMwToolBar::OnMouseActivate(CWnd* top, UINT hit_test, UINT message) {
    const int answer = CToolBar::OnMouseActivate(top, hit_test, message);
    // Clicks on toolbars are never swallowed.
    if (answer == MA_ACTIVATEANDEAT) return MA_ACTIVATE;
    // Each replacement keeps the activation part of the answer and drops the part that discards
    // the click.
    if (answer == MA_NOACTIVATEANDEAT) return MA_NOACTIVATE;
    return answer;
}

LRESULT SMPiMwToolBar::OnIdleUpdateCmdUI(WPARAM wparam, LPARAM lparam) {
    const bool floating = IsFloating() != 0;
    // Docking and floating are noticed here, at idle time, by comparison with the last known
    // state.
    if (floating != last_floating) {
        last_floating = floating;
        // SWP_FRAMECHANGED forces a new non-client calculation, so OnNcCalcSize adds or removes
        // the gripper's room even though neither size nor position changes.
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        mw_frame_object().RecalcLayout();
    }
    const int site = mw_dockbar_site(mw_toolbar_dock_id(this));
    // Keeps the descriptor in step when the bar has been moved to another site. Bits 3 to 7 are
    // cleared before the new site goes in, and the other bits survive.
    if (site > 0 && descriptor != nullptr && (descriptor->current_site & site) == 0)
        descriptor->current_site = (descriptor->current_site & ~0xF8) | site;
    return CToolBar::OnIdleUpdateCmdUI(wparam, lparam);
}

LRESULT SMPiMwToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return CToolBar::WindowProc(message, wparam, lparam);
}

// ---- Toolbars for the menu module --------------------------------------------------------------

SMPiMwToolBar* mw_toolbar_new_default() {
    // The new toolbar heads a set of its own and has no window yet; item_add makes one with the
    // first item.
    SMPiMwToolBar* t = mw_toolbar_new(nullptr, "");
    if (t != nullptr) g_chains.push_back(t);
    return t;
}

SMPiMwToolBar* mw_toolbar_new(SMPiMwToolBar* chain, const char* name) {
    const std::string key = name != nullptr ? name : "";
    // Has to be asked before mw_toolbar_desc_get, because a descriptor is there afterwards in
    // either case.
    const bool existed = mw_toolbar_desc_find(key.c_str()) != nullptr;
    ToolbarDescriptor* d = mw_toolbar_desc_get(key.c_str());
    if (d == nullptr) return nullptr;
    // For a descriptor that was there already, the older menu style withdraws every docking site,
    // which also switches floating off further down.
    if (existed && !mw_new_menu_style(key)) d->allowed_sites = 0;
    auto* t = new SMPiMwToolBar;
    t->name = key;
    t->descriptor = d;
    if (chain != nullptr) {
        // The head stays the head; the new toolbar goes behind the last one that does not sort
        // after it. Equal ones keep their order of creation.
        SMPiMwToolBar* before = chain;
        while (before->next != nullptr && mw_toolbar_order(t, before->next) >= 0) before = before->next;
        t->next = before->next;
        before->next = t;
    }
    // Index 0 is the normal strip, 1 the hot one and 2 the disabled one.
    t->strip_wanted[0] = true;
    t->strip_wanted[1] = true;
    t->strip_wanted[2] = sm_inquire(I_INXFORM) == 0;
    t->wrap_count = 0;
    t->show_labels = (d->options & MW_TOOLBAR_LABELS) != 0;
    t->floating_allowed = (d->allowed_sites & MW_SITE_FLOAT) != 0;
    // A toolbar joining a set gets its window right away; for a new head this is left to item_add.
    if (chain != nullptr) {
        d->changed = 1;
        mw_toolbar_window_create(t);
    }
    return t;
}

bool mw_toolbar_window_create(SMPiMwToolBar* t) {
    if (t == nullptr) return false;
    // Repeated calls are cheap and succeed, so callers need not check first.
    if (t->m_hWnd != nullptr) return true;
    SMPiMwCFrameWnd& frame = mw_frame_object();
    // Before the frame is attached there is no parent. The object stays usable, and the call can
    // be repeated later.
    if (frame.m_hWnd == nullptr) return false;
    // The status line's wrapping enables docking on every side; a toolbar
    // made before it (or without one) finds the dock bars all the same.
    frame.EnableDocking(CBRS_ALIGN_ANY);
    if (!t->Create(&frame, WS_CHILD | kToolbarBarStyles, AFX_IDW_TOOLBAR)) return false;
    if (app_hook != nullptr) app_hook(kHookToolbarMade, 0, t);
    SetWindowTextA(t->m_hWnd, t->name.empty() ? "Toolbar" : t->name.c_str());
    // The flat style is set after creation, and flat() reads it back from the window. Image size,
    // button height and client offset all depend on it.
    t->ModifyStyle(0, TBSTYLE_TOOLTIPS | (mw_new_menu_style(t->name) ? TBSTYLE_FLAT : 0));
    return true;
}

// Returns the head of the set, which is a new one if chain was null.
SMPiMwToolBar* mw_toolbar_sep_add(SMPiMwToolBar* chain, const char* toolbar_name, int position, UINT command,
                                  UINT second_id) {
    return item_add(chain, toolbar_name, position, command, second_id, TBBS_SEPARATOR, nullptr);
}

SMPiMwToolBar* mw_toolbar_button_add(SMPiMwToolBar* chain, const char* toolbar_name, int position, UINT command,
                                     UINT second_id, bool greyed, bool checked, const char* picture,
                                     const char* further_picture, const char* hot_picture,
                                     const char* disabled_picture, const char* tooltip, const char* label) {
    // A button starts enabled unless greyed; checked is independent of that.
    UINT style = greyed ? 0 : TBBS_ENABLED;
    if (checked) style |= TBBS_CHECKED;
    // The order must match the indexes that item_add reads: pictures at 0 to 3, tooltip at 4,
    // label at 5.
    const char* const texts[6] = {picture, further_picture, hot_picture, disabled_picture, tooltip, label};
    return item_add(chain, toolbar_name, position, command, second_id, style, texts);
}

void mw_toolbar_item_remove(SMPiMwToolBar* chain, int index) {
    SMPiMwToolBar* t = nullptr;
    int button = 0;
    ToolbarItem* item = item_locate(chain, index, &t, &button);
    if (item == nullptr) return;
    // The item leaves the order list and the counters first, because the erase from the buttons
    // below destroys it. The toolbar itself stays, even with no items left.
    std::erase(chain->menu_order, item);
    if (item->separator()) --t->separator_count;
    else --t->button_count;
    std::erase_if(t->buttons, [item](const std::unique_ptr<ToolbarItem>& b) { return b.get() == item; });
    if (t->buttons_built) {
        buttons_outdated(t);
        if (t->descriptor != nullptr) t->descriptor->changed = 1;
    }
}

// A null text leaves that picture as it was, while an empty string removes it. The rebuild is
// asked for just when at least one text was given and the buttons exist already.
void mw_toolbar_item_texts_set(SMPiMwToolBar* chain, int index, const char* picture, const char* further_picture,
                               const char* hot_picture, const char* disabled_picture) {
    SMPiMwToolBar* t = nullptr;
    int button = 0;
    ToolbarItem* item = item_locate(chain, index, &t, &button);
    if (item == nullptr) return;
    bool any = false;
    auto take = [&any](std::string& into, const char* text) {
        if (text == nullptr) return;
        into = text;
        any = true;
    };
    take(item->picture, picture);
    take(item->further_picture, further_picture);
    take(item->hot_picture, hot_picture);
    take(item->disabled_picture, disabled_picture);
    if (any && t->buttons_built) {
        buttons_outdated(t);
        if (t->descriptor != nullptr) t->descriptor->changed = 1;
    }
}

void mw_toolbar_item_label_set(SMPiMwToolBar* chain, int index, const char* label) {
    SMPiMwToolBar* t = nullptr;
    int button = 0;
    ToolbarItem* item = item_locate(chain, index, &t, &button);
    // An empty label is ignored as well as a null one, so this call cannot take a label away.
    if (item == nullptr || label == nullptr || *label == '\0') return;
    item->label = translated(label);
    // The descriptor is marked too: op 2055 applies only changed descriptors,
    // and without the mark the shown label would stay the old one.
    if (t->show_labels && t->buttons_built) {
        buttons_outdated(t);
        if (t->descriptor != nullptr) t->descriptor->changed = 1;
    }
}

void mw_toolbar_item_tooltip_set(SMPiMwToolBar* chain, int index, const char* tooltip) {
    SMPiMwToolBar* t = nullptr;
    int button = 0;
    ToolbarItem* item = item_locate(chain, index, &t, &button);
    if (item == nullptr || tooltip == nullptr) return;
    // No rebuild is needed: mw_frame_notify reads the text when the tooltip is about to be shown.
    // Unlike a label, a tooltip may be set to an empty text.
    item->tooltip = translated(tooltip);
}

void mw_toolbar_item_enable(SMPiMwToolBar* chain, int index, bool greyed) {
    SMPiMwToolBar* t = nullptr;
    int button = 0;
    ToolbarItem* item = item_locate(chain, index, &t, &button);
    if (item == nullptr) return;
    // The window's style is the fresher one once the buttons are built, since layout adds wrap
    // marks there that the item does not have. The result goes back into the item, so the next
    // build starts from it.
    UINT style = t->buttons_built ? t->GetButtonStyle(button) : item->style;
    style = greyed ? style & ~TBBS_ENABLED : style | TBBS_ENABLED;
    item->style = style;
    if (t->buttons_built) t->SetButtonStyle(button, style);
}

void mw_toolbar_item_check(SMPiMwToolBar* chain, int index, bool checked) {
    SMPiMwToolBar* t = nullptr;
    int button = 0;
    ToolbarItem* item = item_locate(chain, index, &t, &button);
    if (item == nullptr) return;
    UINT style = t->buttons_built ? t->GetButtonStyle(button) : item->style;
    style = checked ? style | TBBS_CHECKED : style & ~TBBS_CHECKED;
    item->style = style;
    if (t->buttons_built) {
        t->SetButtonStyle(button, style);
        // Repainting is limited to the one button.
        RECT r{};
        t->GetItemRect(button, &r);
        if (t->m_hWnd != nullptr) InvalidateRect(t->m_hWnd, &r, TRUE);
    }
}

void mw_toolbar_chain_delete(SMPiMwToolBar* chain) {
    if (chain == nullptr) return;
    // Cleared before any toolbar goes, because the entries point at items that the toolbars own.
    chain->menu_order.clear();
    while (chain->next != nullptr) toolbar_delete(chain->next, chain);
    // The head goes last. Every deletion above relinked its next pointer, which is what ends the
    // loop.
    std::erase(g_chains, chain);
    toolbar_delete(chain, nullptr);
}

// Affects the text that mw_frame_notify hands out; the tooltip window itself is not touched.
void mw_tooltips_enable(bool on) { g_tooltips_on = on; }
bool mw_tooltips_enabled() { return g_tooltips_on; }

HWND mw_tooltip_ctrl() {
    // The first call just looks and the second one creates. A window made here starts deactivated,
    // while one that existed keeps its state.
    const bool existed = AfxGetToolTipWindow(FALSE) != nullptr;
    HWND tip = AfxGetToolTipWindow(TRUE);
    if (!existed && tip != nullptr) SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    return tip;
}

void mw_toolbar_labels_set(SMPiMwToolBar* t, bool show) {
    if (t == nullptr || t->show_labels == show) return;
    t->show_labels = show;
    if (t->buttons_built) buttons_outdated(t);
}

void mw_toolbar_buttons_build(SMPiMwToolBar* t) {
    if (t == nullptr) return;
    if (!t->buttons_built) {
        const int count = static_cast<int>(t->buttons.size());
        // Makes room for count empty buttons, which the loop then fills in.
        t->SetButtons(nullptr, count);
        int slot = 0;
        bool labels = false;
        for (int i = 0; i < count; ++i) {
            ToolbarItem& item = *t->buttons[static_cast<size_t>(i)];
            // From here on position is the index in the toolbar window. item_locate relies on this
            // while buttons_built is true.
            item.position = i;
            if (item.separator()) {
                t->SetButtonInfo(i, 0, item.style, -1);
            } else {
                // Images are numbered without the separators: button, separator, button get 0, -1
                // and 1. mw_toolbar_images_build counts its slots in the same way, and the two
                // must stay in step.
                t->SetButtonInfo(i, item.command, item.style, slot++);
            }
            labels = labels || !item.label.empty();
        }
        t->labels_present = labels;
        for (int i = 0; i < count; ++i) {
            const ToolbarItem& item = *t->buttons[static_cast<size_t>(i)];
            if (item.separator()) continue;
            const bool shown = labels && t->show_labels;
            // When labels are shown, a button without one gets a single blank instead of an empty
            // text. When they are off, or no item has one, all texts are empty.
            t->SetButtonText(i, !shown ? "" : item.label.empty() ? " " : item.label.c_str());
        }
        // Comes after the texts and labels_present, because the button size worked out there
        // depends on both.
        mw_toolbar_images_build(t);
        t->buttons_built = true;
    }
    // Set even when nothing had to be built.
    t->buttons_current = true;
}

// Draws the item pictures into one strip per kind, then hands sizes and image lists to the
// toolbar. Both the first build and a colour change end up here.
void mw_toolbar_images_build(SMPiMwToolBar* t) {
    if (t == nullptr) return;
    t->strips_free();
    const int slots = button_slot_count(t);
    const bool flat = t->flat();
    bool size_known = false;
    SIZE image = kDefaultImage;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    for (int kind = 0; kind < 3; ++kind) {
        if (!t->strip_wanted[kind]) continue;
        int slot = 0;
        for (const auto& item : t->buttons) {
            if (item->separator()) continue;
            // The slot is used up before the picture is looked at, so a missing or unloadable
            // picture leaves a gap and does not shift the images after it.
            const int this_slot = slot++;
            const std::string& name = kind == 0 ? item->picture : kind == 1 ? item->hot_picture : item->disabled_picture;
            if (name.empty()) continue;
            PictureRecord* picture = mw_picture_load(name.c_str(), 0);
            if (picture == nullptr) continue;
            // A strip is made when the first picture of its kind loads. A kind without pictures
            // therefore stays null and is passed over below.
            if (t->strips[kind] == nullptr) {
                // The first picture loaded, of whatever kind, settles the size for all strips, so
                // the lists match each other. A flat bar falls back to 16 x 15 if the picture
                // reports no size.
                if (!size_known) {
                    int w = 0, h = 0;
                    if (flat) mw_picture_size(picture, &w, &h);
                    image = (flat && w > 0 && h > 0) ? SIZE{w, h} : kDefaultImage;
                    size_known = true;
                }
                // With 3 slots of 16 x 15 the strip is 48 x 15, and slot 1 covers x from 16 up to
                // 32.
                t->strips[kind] = CreateCompatibleBitmap(screen, std::max(slots, 1) * image.cx, image.cy);
                HGDIOBJ old = SelectObject(memory, t->strips[kind]);
                PatBlt(memory, 0, 0, std::max(slots, 1) * image.cx, image.cy, WHITENESS);
                // Deselected after each use, because the strip must be free of the context when
                // the toolbar and the image list take it.
                SelectObject(memory, old);
            }
            HGDIOBJ old = SelectObject(memory, t->strips[kind]);
            const RECT r{this_slot * image.cx, 0, (this_slot + 1) * image.cx, image.cy};
            wc_picture_draw(memory, nullptr, &r, picture);
            SelectObject(memory, old);
            // Balances the load above once the picture has been copied into the strip.
            mw_picture_release(picture, nullptr);
        }
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Without a single normal picture the toolbar keeps its present sizes and images.
    if (t->strips[0] == nullptr) return;
    for (int kind = 1; kind < 3; ++kind)
        if (t->strips[kind] == nullptr) t->strip_wanted[kind] = false;
    t->image_size = image;
    // The default 16 x 15 image gives 23 x 22. On a bar that is not flat this becomes 23 x 21, and
    // the bar height is set to 27.
    SIZE button{image.cx + kButtonMargin, image.cy + kButtonMargin};
    if (t->labels_present && t->show_labels) {
        button.cy += system_font_ascent();
        // The button must not get narrower than the width the toolbar reports with the texts
        // already set.
        button.cx = std::max(button.cx, t->GetButtonSize().cx);
    }
    // Toolbars of the older menu style have raised buttons one pixel lower
    // and 6 pixels of room around them in the bar.
    if (!flat) button.cy -= 1;
    t->SetSizes(button, image);
    if (!flat) t->SetHeight(button.cy + 6);
    t->SetBitmap(t->strips[0]);
    // Null on the first build, in which case image_list_fill creates the list; later the same list
    // is refilled and set again.
    HIMAGELIST normal = t->GetImageList();
    image_list_fill(&normal, t->strips[0], image);
    t->SetImageList(normal);
    if (t->strips[1] != nullptr) {
        HIMAGELIST hot = t->GetHotImageList();
        image_list_fill(&hot, t->strips[1], image);
        t->SetHotImageList(hot);
    }
    if (t->strips[2] != nullptr) {
        HIMAGELIST disabled = t->GetDisabledImageList();
        image_list_fill(&disabled, t->strips[2], image);
        t->SetDisabledImageList(disabled);
    }
}

// ---- Frame services -----------------------------------------------------------------------------

SMPiMwCFrameWnd& mw_frame_object() {
    // One object for the one frame; it wraps the window from mw_frame_attach to mw_frame_detach
    // and exists without a handle outside that span.
    static SMPiMwCFrameWnd frame;
    return frame;
}

int mw_frame_attach(HINSTANCE instance, int show_command, HWND frame, const char* application_name) {
    g_application_name = application_name != nullptr ? application_name : "";
    SMPiMwCWinApp& app = application();
    // The application object is initialised before the frame window is attached to its
    // class-library object.
    app.InitInstance(instance, show_command);
    SMPiMwCFrameWnd& object = mw_frame_object();
    const BOOL attached = object.Attach(frame);
    // mw_frame_pretranslate and mw_frame_idle take this pointer as the sign that the class library
    // is in use.
    app.m_pMainWnd = &object;
    mw_toolbars_installed_set(nullptr);
    return attached ? 1 : 0;
}

void mw_frame_detach() {
    // Teardown runs from the dependent objects to what they rest on: tooltip, toolbars, status
    // bar, frame, application and last the descriptors, which the toolbars point to.
    AfxDeleteToolTipWindow();
    // Loops over a copy, because mw_toolbar_chain_delete removes each head from g_chains while
    // this runs.
    for (SMPiMwToolBar* chain : std::vector<SMPiMwToolBar*>(g_chains)) mw_toolbar_chain_delete(chain);
    g_chains.clear();
    mw_toolbars_installed_set(nullptr);
    SMPiMwCWinApp& app = application();
    // Gives the class library an idle pass while the frame object is still attached.
    app.RunIdle();
    SMPiMwCFrameWnd& object = mw_frame_object();
    if (g_status_bar != nullptr) {
        object.RemoveControlBar(g_status_bar);
        // The status window was made elsewhere and just wrapped here. Detaching it first keeps the
        // deletion of the object from destroying the window.
        g_status_bar->Detach();
        delete g_status_bar;
        g_status_bar = nullptr;
    }
    if (object.m_hWnd != nullptr) object.Detach();
    app.ExitInstance();
    app.m_pMainWnd = nullptr;
    mw_toolbar_descs_free();
}

void mw_frame_reposition_bars(RECT* rect) {
    SMPiMwCFrameWnd& frame = mw_frame_object();
    if (rect == nullptr || frame.m_hWnd == nullptr) return;
    // Copied because rect receives the result, while both passes below must start from the full
    // client area.
    const RECT client = *rect;
    const bool outer = !g_placing_bars;
    // Silences the layout requests the bars make when they are moved. With nested calls the
    // outermost one alone lifts the flag.
    g_placing_bars = true;
    // The first pass moves the bars. The second just asks, without moving anything, and writes the
    // rectangle that remains to rect.
    frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST,
                         CFrameWnd::reposDefault, nullptr, &client);
    frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST,
                         CFrameWnd::reposQuery, rect, &client);
    if (outer) g_placing_bars = false;
}

int mw_frame_pretranslate(MSG* msg) {
    SMPiMwCWinApp& app = application();
    if (app.m_pMainWnd == nullptr || msg == nullptr) return 1;
    if (msg->message == WM_KICKIDLE) return 1;
    char name[64];
    // The nearest ancestor with a known class decides. A bar docked inside an "Afx" dock bar stops
    // there and gets its translation, although "ostframe" lies further up. A control placed
    // directly in an "ost" window gets 0.
    for (HWND h = msg->hwnd; h != nullptr; h = GetParent(h)) {
        if (GetClassNameA(h, name, sizeof name) <= 0) continue;
        // The runtime's own windows get no class-library translation.
        if (strncasecmp(name, "ost", 3) == 0) return 0;
        if (std::strncmp(name, "Afx", 3) == 0) break;
    }
    return app.PreTranslateMessage(msg) ? 1 : 0;
}

void mw_frame_idle() {
    SMPiMwCWinApp& app = application();
    // With a hook installed the update goes on even if no main window is set; without one, a
    // missing frame ends it here.
    if (app_hook != nullptr) app_hook(kHookIdle, 0, nullptr);
    else if (app.m_pMainWnd == nullptr || app.m_pMainWnd->m_hWnd == nullptr) return;
    HWND frame = mw_frame_window();
    for (SMPiMwToolBar* t = mw_toolbars_installed(); t != nullptr; t = t->next) {
        if (t->m_hWnd == nullptr || !t->IsWindowVisible()) continue;
        if (frame != nullptr) {
            // Refreshes the menu's entry states first, since SMPiMwCWinApp::OnUpdateCommand reads
            // them during the update sent next.
            if (HMENU menu = GetMenu(frame)) SendMessageA(frame, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        }
        SendMessageA(t->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        // A floating bar's small frame is a window of its own and needs the update too. It is two
        // parents up, above the dock bar.
        if (t->IsFloating()) {
            HWND dock = GetParent(t->m_hWnd);
            HWND floating = dock != nullptr ? GetParent(dock) : nullptr;
            if (floating != nullptr) SendMessageA(floating, WM_IDLEUPDATECMDUI, TRUE, 0);
        }
    }
}

// Nonzero tells mw_frame_proc that the notification is dealt with; zero sends it on to default
// processing.
int mw_frame_notify(int, NMHDR* header) {
    if (header == nullptr) return 0;
    const UINT code = header->code;
    if (code == kCustomiseQuery1 || code == kCustomiseQuery2) return 1;
    if (code != TTN_GETDISPINFOA && code != TTN_GETDISPINFOW && code != TTN_SHOW && code != TTN_POP) return 0;
    // Tooltips identify their button by command number, which is looked up in the installed
    // toolbars alone. The first match wins if several buttons share a command.
    const auto id = static_cast<UINT>(header->idFrom);
    const ToolbarItem* found = nullptr;
    for (SMPiMwToolBar* t = mw_toolbars_installed(); t != nullptr && found == nullptr; t = t->next)
        for (const auto& item : t->buttons)
            if (!item->separator() && item->command == id) {
                found = item.get();
                break;
            }
    // A tooltip of an unknown button counts as handled, so it gets no text from here.
    if (found == nullptr) return 1;
    HWND frame = mw_frame_window();
    if (code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
        if (g_tooltips_on) {
            // Text longer than the buffer is cut off, and the terminator is written in any case.
            std::snprintf(info->szText, sizeof info->szText, "%s", found->tooltip.c_str());
            info->lpszText = info->szText;
        } else {
            info->lpszText = nullptr;
        }
    } else if (code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        if (g_tooltips_on) {
            MultiByteToWideChar(CP_ACP, 0, found->tooltip.c_str(), -1, info->szText, kTooltipRoom);
            // A conversion that runs out of room leaves no terminator, so the last place is set by
            // hand.
            info->szText[kTooltipRoom - 1] = 0;
            info->lpszText = info->szText;
        } else {
            info->lpszText = nullptr;
        }
    } else if (frame != nullptr && GetMenu(frame) != nullptr) {
        if (code == TTN_SHOW) {
            // Showing a tooltip is reported to the frame as if the menu entry had been
            // highlighted, so both take the same path through WM_MENUSELECT. The second identifier
            // comes first if the item has one.
            const UINT shown = found->second_id != 0 ? found->second_id : found->command;
            PostMessageA(frame, WM_MENUSELECT, MAKEWPARAM(shown, 0), reinterpret_cast<LPARAM>(GetMenu(frame)));
        } else {
            // These values with a null menu are what Windows sends when a menu closes, so they
            // undo the highlight reported above.
            PostMessageA(frame, WM_MENUSELECT, MAKEWPARAM(0xFFFF, 0xFFFF), 0);
        }
    }
    return 1;
}

void mw_toolbars_syscolor() {
    SMPiMwCFrameWnd& frame = mw_frame_object();
    // The frame window itself is handling the change when this runs.
    if (frame.m_hWnd == nullptr) return;
    // Every descendant but the MDI client's, which the frame tells itself.
    auto send_all = [](HWND root) {
        // EnumChildWindows also visits nested windows, so each one is sent the message directly
        // and none has to pass it down.
        EnumChildWindows(
            root,
            [](HWND child, LPARAM) -> BOOL {
                const HWND client = mw_context().mdi_client;
                if (client != nullptr && (child == client || IsChild(client, child))) return TRUE;
                SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
                return TRUE;
            },
            0);
    };
    send_all(frame.m_hWnd);
    // Floating toolbars live under top-level windows of their own, which the walk through the
    // frame does not reach.
    for (SMPiMwToolBar* t = mw_toolbars_installed(); t != nullptr; t = t->next) {
        if (t->m_hWnd == nullptr || !t->IsFloating()) continue;
        if (HWND top = GetAncestor(t->m_hWnd, GA_ROOT)) send_all(top);
    }
}

void mw_status_bar_wrap(HWND status_bar) {
    // One status bar at a time: a second call is ignored until mw_frame_detach has released the
    // first.
    if (status_bar == nullptr || g_status_bar != nullptr) return;
    SMPiMwCFrameWnd& frame = mw_frame_object();
    auto* bar = new SMPiMwStatusBar;
    if (!bar->Create(&frame, status_bar, CBRS_ALIGN_BOTTOM)) {
        delete bar;
        return;
    }
    // Stored before the layout at the end, because mw_status_bar_message declines everything while
    // the pointer is null, including the WM_SIZEPARENT that places the bar.
    g_status_bar = bar;
    bar->SetBarStyle((bar->GetBarStyle() | CBRS_ALIGN_BOTTOM) & CBRS_ALL);
    // Negative means that the height follows the real window until MW_STATUS_SET_MIN_HEIGHT gives
    // one.
    bar->min_height = -1;
    frame.AddControlBar(bar);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    frame.RecalcLayout();
}

// Returns 1 for the two messages dealt with here and 0 for anything else, or when no status bar is
// wrapped.
int mw_status_bar_message(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_status_bar == nullptr) return 0;
    if (message == WM_SIZEPARENT) {
        g_status_bar->OnSizeParent(wparam, lparam);
        return 1;
    }
    if (message == MW_STATUS_SET_MIN_HEIGHT) {
        // Both values are set together. Once min_height is no longer negative, CalcDynamicLayout
        // stops reading the height from the window.
        g_status_bar->min_height = static_cast<int>(wparam);
        g_status_bar->height = static_cast<int>(wparam);
        return 1;
    }
    return 0;
}
