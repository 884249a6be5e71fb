// Splitter windows: the frameset of a screen shown on the window layer.
//
// Each splitter of a shown frameset becomes a static splitter window
// (SmSplitterWnd over the class library's CSplitterWnd) laid over the client
// area of the frameset screen's form window, or into a pane of its outer
// splitter when nested. A pane is a transparent blank pane window (class
// "SmSplitterBlankPane", object SmPaneWnd) until a screen is opened into it;
// that screen's form window then takes the pane's place with the pane's
// identifier (0xE900 + 16 x row + column).
//
// Three layers: the presentation side of the splitter hook (codes 200-209,
// pi_splitter_hook), which keeps a PiSplitter on every shown splitter; the
// driver operations 4352-4355 and 4358-4361; and the window objects.
#pragma once

#include <cstdint>

#include "props/objhdr.h"
#include "winsys/frame.h"
#include "winsys/win32.h"

struct PiForm;
struct SplitterRecord;
struct MwFormRecord;

constexpr int EXT_PI_SPLITTER = 4;   // the PiSplitter on a shown splitter

// The presentation layer's record of a shown splitter (extension 4 on the
// SplitterRecord, zero-filled).
struct PiSplitter {
    ExtRecord ext;                 // number 4 and the chain link
    void* driver = nullptr;        // the SmSplitterWnd
    SplitterRecord* splitter = nullptr;
    PiForm* form = nullptr;        // the form of the frameset's screen
};

// Where an object's rectangle lies in a frameset (hook code 204, driver
// operation 4358). The object carries its rectangle (left, top, right, bottom
// in the pixels of its screen's form) in record 23. Each corner is answered as
// the row and column of the pane it lies in (from 0) and its offsets in that
// pane in grid cells of the form; without a splitter the rows and columns are
// 0 and the offsets count from the form's margin of 2 pixels.
struct SplitterPositionRequest {
    SplitterRecord* splitter = nullptr;  // or null
    ScreenObject* object = nullptr;      // the object with record 23
    ScreenRecord* screen = nullptr;      // its screen
    int32_t top_row = 0;
    float top_y = 0;
    int32_t left_column = 0;
    float left_x = 0;
    int32_t bottom_row = 0;
    float bottom_y = 0;
    int32_t right_column = 0;
    float right_x = 0;
};

// The presentation side of the splitter hook: codes 200-209; every other code
// goes to the hook installed before it.
int pi_splitter_hook(int code, int argument, void* object);
// Installs the screen side (when the hook is empty) and the presentation side
// in front of it, and the layer's splitter event hook; at the driver's
// initialisation with its window classes. Uninstalling restores what was there.
void mw_splitter_install();
void mw_splitter_uninstall();

// The blank pane's window class.
inline constexpr const char* MW_SPLITTER_BLANK_CLASS = "SmSplitterBlankPane";
// Registers and unregisters it.
bool mw_splitter_class_register();
void mw_splitter_class_unregister();

// ---- Driver operations (0 success, -1 when the PiSplitter or its window object is missing) ----
int mw_splitter_new(PiSplitter* splitter);                 // 4354
int mw_splitter_create(PiSplitter* splitter);              // 4352
int mw_splitter_detach(int flag, PiSplitter* splitter);    // 4353
int mw_splitter_delete(PiSplitter* splitter);              // 4355
int mw_splitter_rect_position(SplitterPositionRequest* request);  // 4358: 1 filled, 0 not
int mw_splitter_relayout(PiForm* form);                    // 4359
int mw_splitter_store_sizes(PiSplitter* splitter);         // 4360
int mw_splitter_apply_sizes(PiSplitter* splitter);         // 4361
// The entry's routing of 4352-4361; answers what the handler does.
int mw_splitter_op(int op, int arg, void* data);

// ---- Services for the form windows ----
// The pane window for the form of a screen shown in a pane, made by the
// pane's splitter; null when the screen is in no pane or the pane has no
// splitter window.
HWND mw_splitter_pane_window(MwFormRecord* record);
// When the form's window lies in a splitter, the splitter closes the pane
// (a blank pane takes its place) and the answer is 1; otherwise 0.
int mw_splitter_pane_close(MwFormRecord* record);
// Activation of a frameset's window: its top pane screen becomes current.
void mw_splitter_activate(HWND window);

// ---- Window objects ----
class SmSplitterWnd : public CSplitterWnd {
public:
    static const CRuntimeClass classSmSplitterWnd;
    const CRuntimeClass* GetRuntimeClass() const override;
    SmSplitterWnd(PiSplitter* pi, MwFormRecord* form, SplitterRecord* splitter);
    ~SmSplitterWnd() override;

    virtual BOOL CreateBlankPane(int row, int column);
    virtual void InvalidatePaneRegion(HRGN region);

    bool Build();
    bool PrepareHost(struct PaneRecord** parent_pane);
    void Detach();
    bool CreateFormPane(struct PaneRecord* pane, HWND* out);
    int ClosePane(HWND window);
    // While the windows are built again (the counts changed), the form
    // windows of the screens shown in the panes are kept: hidden on the host
    // window, then put into their panes of the new windows.
    void ParkFormPanes();
    void AdoptFormPane(struct PaneRecord* pane, HWND window);
    void ApplySizes();
    void StoreSizes();
    // The outermost enclosing splitter (this one when not nested) and its host form window.
    SmSplitterWnd* Outermost();
    HWND HostWindow();

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

    PiSplitter* m_pi;
    MwFormRecord* m_form;
    SplitterRecord* m_splitter;
    CWnd* m_parent = nullptr;          // the host wrapper, or the outer SmSplitterWnd
    bool m_parent_owned = false;       // the wrapper is ours to delete
    WNDPROC m_host_proc = nullptr;     // the host window's previous procedure
    bool m_self_delete = false;        // the object goes with its window

protected:
    void PostNcDestroy() override {
        if (m_self_delete) delete this;
    }

public:

    // Destroys the window in a pane (its object goes with it; a nested
    // splitter's object belongs to its PiSplitter and is left).
    void DestroyPaneObject(int row, int column);
};

// The object of a blank pane; it goes with its window.
class SmPaneWnd : public CWnd {
public:
    SmPaneWnd(SmSplitterWnd* splitter, int row, int column) : m_row(row), m_column(column), m_splitter(splitter) {}
    int32_t m_row;
    int32_t m_column;
    SmSplitterWnd* m_splitter;

protected:
    void PostNcDestroy() override { delete this; }
};

// The object of a pane form's window; it goes with its window.
class SmPaneFormWnd : public CWnd {
protected:
    void PostNcDestroy() override { delete this; }
};
