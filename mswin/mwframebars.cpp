// The frame's class-library objects (see mwframebars.h).
#include "mswin/mwframebars.h"

void SMPiMwCFrameWnd::RecalcLayout(BOOL notify) { CFrameWnd::RecalcLayout(notify); }
BOOL SMPiMwCWinApp::OnUpdateCommand(CCmdUI*) { return FALSE; }
SIZE SMPiMwStatusBar::CalcDynamicLayout(int length, DWORD mode) { return CDialogBar::CalcDynamicLayout(length, mode); }
SIZE SMPiMwStatusBar::CalcFixedLayout(BOOL stretch, BOOL horz) { return CDialogBar::CalcFixedLayout(stretch, horz); }
LRESULT SMPiMwStatusBar::OnSizeParent(WPARAM wparam, LPARAM lparam) { return CDialogBar::OnSizeParent(wparam, lparam); }

SMPiMwToolBar::~SMPiMwToolBar() = default;
INT_PTR SMPiMwToolBar::OnToolHitTest(POINT point, TOOLINFOA* info) const { return CToolBar::OnToolHitTest(point, info); }
SIZE SMPiMwToolBar::CalcDynamicLayout(int length, DWORD mode) { return CToolBar::CalcDynamicLayout(length, mode); }
LRESULT SMPiMwToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return CToolBar::WindowProc(message, wparam, lparam);
}
void SMPiMwToolBar::OnNcCalcSize(BOOL calc_valid, NCCALCSIZE_PARAMS* params) { CToolBar::OnNcCalcSize(calc_valid, params); }
void SMPiMwToolBar::OnNcPaint() { CToolBar::OnNcPaint(); }
void SMPiMwToolBar::OnWindowPosChanged(WINDOWPOS* pos) { CToolBar::OnWindowPosChanged(pos); }
int SMPiMwToolBar::OnMouseActivate(CWnd* top, UINT hit_test, UINT message) {
    return CToolBar::OnMouseActivate(top, hit_test, message);
}
void SMPiMwToolBar::OnSysColorChange() { CToolBar::OnSysColorChange(); }
LRESULT SMPiMwToolBar::OnIdleUpdateCmdUI(WPARAM wparam, LPARAM lparam) { return CToolBar::OnIdleUpdateCmdUI(wparam, lparam); }
bool SMPiMwToolBar::flat() const { return (GetStyle() & TBSTYLE_FLAT) != 0; }
void SMPiMwToolBar::strips_free() {}

SMPiMwToolBar* mw_toolbar_new_default() { return nullptr; }
SMPiMwToolBar* mw_toolbar_new(SMPiMwToolBar*, const char*) { return nullptr; }
bool mw_toolbar_window_create(SMPiMwToolBar*) { return false; }
SMPiMwToolBar* mw_toolbar_sep_add(SMPiMwToolBar*, const char*, int, UINT, UINT) { return nullptr; }
SMPiMwToolBar* mw_toolbar_button_add(SMPiMwToolBar*, const char*, int, UINT, UINT, bool, bool, const char*,
                                     const char*, const char*, const char*, const char*, const char*) {
    return nullptr;
}
void mw_toolbar_item_remove(SMPiMwToolBar*, int) {}
void mw_toolbar_item_texts_set(SMPiMwToolBar*, int, const char*, const char*, const char*, const char*) {}
void mw_toolbar_item_label_set(SMPiMwToolBar*, int, const char*) {}
void mw_toolbar_item_tooltip_set(SMPiMwToolBar*, int, const char*) {}
void mw_toolbar_item_enable(SMPiMwToolBar*, int, bool) {}
void mw_toolbar_item_check(SMPiMwToolBar*, int, bool) {}
void mw_toolbar_chain_delete(SMPiMwToolBar*) {}
void mw_tooltips_enable(bool) {}
bool mw_tooltips_enabled() { return true; }
HWND mw_tooltip_ctrl() { return nullptr; }
void mw_toolbar_buttons_build(SMPiMwToolBar*) {}
void mw_toolbar_images_build(SMPiMwToolBar*) {}
void mw_toolbar_labels_set(SMPiMwToolBar*, bool) {}

SMPiMwCFrameWnd& mw_frame_object() {
    static SMPiMwCFrameWnd frame;
    return frame;
}
int mw_frame_attach(HINSTANCE, int, HWND, const char*) { return 0; }
void mw_frame_detach() {}
void mw_frame_reposition_bars(RECT*) {}
int mw_frame_pretranslate(MSG*) { return 0; }
void mw_frame_idle() {}
int mw_frame_notify(int, NMHDR*) { return 0; }
void mw_toolbars_syscolor() {}
void mw_status_bar_wrap(HWND) {}
int mw_status_bar_message(HWND, UINT, WPARAM, LPARAM) { return 0; }
