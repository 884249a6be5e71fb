// The frame's class-library objects: the frame object the frame window is
// attached to, the application object, the status bar wrapped as a control
// bar, and the runtime's toolbars with their buttons, image strips, tooltips
// and grippers.
//
// The frame window stays a plain MDI frame (mwframe.cpp); attaching it to the
// one static frame object lets the class library dock the toolbars on any side
// of it or float them, and lay out the control bars with identifiers 0xE800 to
// 0xE8FF before the MDI client takes what is left.
//
// Toolbars come in chains: the menu module makes one chain per toolbar set
// (op 2049), whose first toolbar (the head) is the unnamed toolbar and whose
// other toolbars are made by name as items ask for them. One chain at a time
// is the installed set (mwtoolbar.h). Each item is a ToolbarItem on the
// toolbar of its name; the head also keeps every item of the chain in menu
// order, which the item operations' indexes count. Items change the toolbar's
// lists only: the buttons and image strips are rebuilt when op 2055 next
// applies the toolbar's descriptor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "winsys/frame.h"
#include "winsys/win32.h"

struct ToolbarDescriptor;

// The status bar's control identifier and its private messages.
inline constexpr UINT MW_STATUS_BAR_ID = 0xE8FE;
inline constexpr UINT MW_STATUS_SET_MIN_HEIGHT = 0x408;

class SMPiMwCFrameWnd : public CFrameWnd {
public:
    // Asks the application hook first (5, notify, null): a non-zero answer
    // skips the layout.
    void RecalcLayout(BOOL notify = TRUE) override;
};

class SMPiMwCWinApp : public CWinApp {
public:
    // The toolbar buttons of the Edit commands 21-26 follow the frame menu's
    // entries of the same commands.
    BOOL OnUpdateCommand(CCmdUI* cmd) override;
};

class SMPiMwStatusBar : public CDialogBar {
public:
    int width = 0;
    int height = 0;
    int min_height = -1;  // -1: none
    SIZE CalcDynamicLayout(int length, DWORD mode) override;
    SIZE CalcFixedLayout(BOOL stretch, BOOL horz) override;
    LRESULT OnSizeParent(WPARAM wparam, LPARAM lparam) override;
};

// One button or separator of a toolbar.
struct ToolbarItem {
    int position = 0;          // its index on the toolbar
    UINT command = 0;
    UINT second_id = 0;        // the menu item whose status text shows; 0: the command's
    UINT style = 0;            // low 16 bits the button style (1 separator), high the state
    std::string toolbar_name;
    std::string picture;       // normal
    std::string further_picture;  // kept, not drawn
    std::string hot_picture;
    std::string disabled_picture;
    std::string label;
    std::string tooltip;
    bool separator() const { return (style & 0xFFFF) == TBBS_SEPARATOR; }
};

class SMPiMwToolBar : public CToolBar {
public:
    SMPiMwToolBar() = default;
    ~SMPiMwToolBar() override;

    std::string name;
    ToolbarDescriptor* descriptor = nullptr;
    std::vector<std::unique_ptr<ToolbarItem>> buttons;  // in button order
    std::vector<ToolbarItem*> menu_order;  // the chain's items in menu order (kept by the head)
    HBITMAP strips[3] = {nullptr, nullptr, nullptr};  // normal, hot, disabled
    bool strip_wanted[3] = {true, true, true};
    SIZE image_size{16, 15};
    int wrap_count = 0;
    bool floating_allowed = false;
    bool show_labels = false;
    bool labels_present = false;
    bool resort = false;
    bool last_floating = false;
    int separator_count = 0;
    int button_count = 0;
    bool buttons_built = false;
    bool buttons_current = false;
    SMPiMwToolBar* next = nullptr;

    INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;
    SIZE CalcDynamicLayout(int length, DWORD mode) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnNcCalcSize(BOOL calc_valid, NCCALCSIZE_PARAMS* params) override;
    void OnNcPaint() override;
    void OnWindowPosChanged(WINDOWPOS* pos) override;
    int OnMouseActivate(CWnd* top, UINT hit_test, UINT message) override;
    void OnSysColorChange() override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wparam, LPARAM lparam) override;
    // Whether the toolbar is flat (window style 0x800).
    bool flat() const;
    void strips_free();
};

// ---- Toolbars for the menu module -------------------------------------------------------------

// A new unnamed toolbar, in no chain (the head of a new set).
SMPiMwToolBar* mw_toolbar_new_default();
// A new toolbar of the name linked into the chain in its order (null chain:
// not linked, no window); null when no descriptor could be made.
SMPiMwToolBar* mw_toolbar_new(SMPiMwToolBar* chain, const char* name);
// Makes the toolbar's window when it has none. False when it cannot be made.
bool mw_toolbar_window_create(SMPiMwToolBar* toolbar);
// Adds a separator or a button to the toolbar of the name in the chain (made
// when missing); the chain used (the new toolbar when chain was null), or
// null when the toolbar could not be made.
SMPiMwToolBar* mw_toolbar_sep_add(SMPiMwToolBar* chain, const char* toolbar_name, int position, UINT command,
                                  UINT second_id);
SMPiMwToolBar* mw_toolbar_button_add(SMPiMwToolBar* chain, const char* toolbar_name, int position, UINT command,
                                     UINT second_id, bool greyed, bool checked, const char* picture,
                                     const char* further_picture, const char* hot_picture,
                                     const char* disabled_picture, const char* tooltip, const char* label);
// Item changes by index in menu order; an index that names no item changes nothing.
void mw_toolbar_item_remove(SMPiMwToolBar* chain, int index);
// Null texts are left as they are.
void mw_toolbar_item_texts_set(SMPiMwToolBar* chain, int index, const char* picture, const char* further_picture,
                               const char* hot_picture, const char* disabled_picture);
void mw_toolbar_item_label_set(SMPiMwToolBar* chain, int index, const char* label);
void mw_toolbar_item_tooltip_set(SMPiMwToolBar* chain, int index, const char* tooltip);
void mw_toolbar_item_enable(SMPiMwToolBar* chain, int index, bool greyed);
void mw_toolbar_item_check(SMPiMwToolBar* chain, int index, bool checked);
// Deletes every toolbar of the chain, the head last.
void mw_toolbar_chain_delete(SMPiMwToolBar* chain);
// Toolbar tooltip texts on or off.
void mw_tooltips_enable(bool on);
bool mw_tooltips_enabled();
// The class library's tooltip control (made on first use, deactivated), or null.
HWND mw_tooltip_ctrl();

// Buttons and images (called when a descriptor is applied).
void mw_toolbar_buttons_build(SMPiMwToolBar* toolbar);
void mw_toolbar_images_build(SMPiMwToolBar* toolbar);
// The labels option: shown or not (the buttons are rebuilt when it changes).
void mw_toolbar_labels_set(SMPiMwToolBar* toolbar, bool show);

// ---- Frame services -------------------------------------------------------------------------

// Attaches the frame window to the frame object and starts the class
// library. 1, 0 when the window cannot be attached.
int mw_frame_attach(HINSTANCE instance, int show_command, HWND frame, const char* application_name);
void mw_frame_detach();
// The frame object (its window is null before attach).
SMPiMwCFrameWnd& mw_frame_object();
// Places the control bars in the rectangle (frame client coordinates) and
// leaves what remains in it.
void mw_frame_reposition_bars(RECT* rect);
// 1 when the class library consumed the message.
int mw_frame_pretranslate(MSG* msg);
void mw_frame_idle();
// WM_NOTIFY of the frame: 1 when handled.
int mw_frame_notify(int control_id, NMHDR* header);
void mw_toolbars_syscolor();
// Wraps the status-bar window as a control bar of the frame.
void mw_status_bar_wrap(HWND status_bar);
// For the status-bar window's procedure: the size-parent query (0x361) and
// the set-minimum-height message (0x408, wParam the height) are handled here
// (answer 1; the window procedure then answers 0), others answer 0.
int mw_status_bar_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
