// The application-framework classes the window driver is written against: a
// window object per window (CWnd), the frame with its docking control bars
// (CFrameWnd, CControlBar, CToolBar, CDialogBar), the application object with
// its idle processing (CWinApp), and the static splitter (CSplitterWnd).
//
// Messages reach an object through virtual operations that a derived class
// overrides; an override that wants the default handling calls its base. Each
// window of these classes has its object, found again from the handle with
// CWnd::FromHandle. The framework's own windows (dock bars, floating frames,
// control bars, splitters) have class names that begin with "Afx".
//
// Control bars dock in rows on the four dock bars of a frame or float in a
// small frame window of their own; the frame lays them out by asking each bar
// its share of the client area with the size-parent query. Dragging a docked
// bar to another side with the mouse is not modelled.
#pragma once

#include <string>
#include <vector>

#include "winsys/win32.h"

// ---- Constants ----------------------------------------------------------------------
//
//   what                               value
//   dock bars: top, left, right,       59419, 59420, 59421, 59422
//              bottom, floating        59423
//   control-bar identifiers            0xE800 (first toolbar) to 0xE8FF
//   pane identifiers                   0xE900 + 16 x row + column
//   size-parent query                  0x361
//   idle update of bars and frames     0x363
//   idle kick                          0x36A
//   bar alignment: top, left,          0x2000, 0x1000,
//                  bottom, right, any  0x8000, 0x4000, 0xF000
//   bar borders: left, top,            0x100, 0x200,
//                right, bottom         0x400, 0x800
//   bar sizing: fixed, dynamic         2, 4
//   a toolbar's usual bar styles       0x2804 (top, bottom border, dynamic)
//   toolbar control: tooltips, flat    0x100, 0x800 (window style)
//   button style: separator            1
//   button state (high word of the     0x10000 checked, 0x40000 enabled,
//     style word)                      0x200000 wrap
//   frame idle flags                   0x8 layout delayed, 0x4 notify

inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 59419;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 59420;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 59421;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 59422;
inline constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 59423;
inline constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
inline constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
inline constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;

inline constexpr UINT WM_SIZEPARENT = 0x0361;
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
inline constexpr UINT WM_KICKIDLE = 0x036A;

inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
inline constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
// The bits of a style word that are bar styles; the rest are window styles.
inline constexpr DWORD CBRS_ALL = 0x0040FFFF;

inline constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
inline constexpr DWORD TBSTYLE_FLAT = 0x0800;
inline constexpr UINT TBBS_SEPARATOR = 0x0001;
inline constexpr UINT TBBS_CHECKED = 0x10000;
inline constexpr UINT TBBS_ENABLED = 0x40000;
inline constexpr UINT TBBS_WRAPPED = 0x200000;

// Layout requests of CalcDynamicLayout.
inline constexpr DWORD LM_STRETCH = 0x01;
inline constexpr DWORD LM_HORZ = 0x02;
inline constexpr DWORD LM_MRUWIDTH = 0x04;
inline constexpr DWORD LM_HORZDOCK = 0x08;
inline constexpr DWORD LM_VERTDOCK = 0x10;

// The size-parent query's record: the rectangle still free, which each bar
// makes smaller by what it takes; whether the bars are moved (a query only
// sizes them).
struct AFX_SIZEPARENTPARAMS {
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
    BOOL bQuery;
};

class CWnd;
class CFrameWnd;
class CControlBar;
class CDockBar;
class CToolBar;
class CMiniDockFrameWnd;

// The run-time class of an object: its name and its base.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

// The state of one command's user-interface element while it is updated.
class CCmdUI {
public:
    UINT m_nID = 0;
    int m_nIndex = 0;
    CToolBar* m_pToolBar = nullptr;
    BOOL m_bEnableChanged = FALSE;
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
};

// The framework's tooltip control: one, made on first use as a pop-up of the
// application's main window (null without one); null when create is FALSE
// and there is none. The toolbars show their tips through it.
HWND AfxGetToolTipWindow(BOOL create = TRUE);
void AfxDeleteToolTipWindow();

// ---- Window objects ---------------------------------------------------------------------

class CWnd {
public:
    static const CRuntimeClass classCWnd;
    HWND m_hWnd = nullptr;

    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // A window still attached is destroyed with its object.
    virtual ~CWnd();

    operator HWND() const { return m_hWnd; }
    // The object of a window, or null when the window has none.
    static CWnd* FromHandle(HWND hwnd);

    // Ties the object to an existing window: its messages pass through the
    // object first, then go to the window's own procedure. False when the
    // window has an object already or the object has a window.
    BOOL Attach(HWND hwnd);
    // Unties it: the window lives on with its own procedure; answers it.
    HWND Detach();

    virtual BOOL CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swp_flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags = 0);
    CWnd* GetParent() const;
    int GetDlgCtrlID() const;
    // The frame this window lies in: the dock site for a control bar, else the
    // nearest frame object among the parents.
    virtual CFrameWnd* GetParentFrame() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;

    // A message before it is dispatched: TRUE takes it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Asked for the state of a command's button or item: TRUE when handled.
    virtual BOOL OnUpdateCommand(CCmdUI* cmd);

    // Every message of the window: dispatches to the handlers below, and
    // hands the others to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    // The window's own procedure (the one it had before the object).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    // The message being handled, to the window's own procedure.
    LRESULT Default();

    // Handlers: each base handler gives the message its default handling.
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnDestroy();
    virtual LRESULT OnNcHitTest(POINT screen_point);
    virtual void OnNcCalcSize(BOOL calc_valid, NCCALCSIZE_PARAMS* params);
    virtual void OnNcPaint();
    virtual void OnWindowPosChanged(WINDOWPOS* pos);
    virtual int OnMouseActivate(CWnd* top, UINT hit_test, UINT message);
    virtual void OnSysColorChange();
    // After the last message of the window; the object may delete itself.
    virtual void PostNcDestroy();

protected:
    WNDPROC m_pfnSuper = nullptr;

private:
    friend LRESULT CALLBACK afx_window_proc(HWND, UINT, WPARAM, LPARAM);
    MSG m_current{};
};

// ---- Application ---------------------------------------------------------------------

class CWinApp {
public:
    static const CRuntimeClass classCWinApp;
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = 0;

    // The one application object: made by the program, found by the
    // framework (the last one made).
    CWinApp();
    virtual ~CWinApp();
    static CWinApp* Get();

    // Starts the framework with the instance and the show command.
    virtual BOOL InitInstance(HINSTANCE instance, int show_command);
    virtual int ExitInstance();
    // One idle round: count 0 lays out frames that delayed it and updates the
    // control bars; answers TRUE while more idle work is left.
    virtual BOOL OnIdle(LONG count);
    // Idle rounds with counts 0, 1, 2 ... until one answers FALSE.
    void RunIdle();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnUpdateCommand(CCmdUI* cmd);
};

// ---- Frames and control bars -----------------------------------------------------------

class CFrameWnd : public CWnd {
public:
    static const CRuntimeClass classCFrameWnd;
    enum { idleLayout = 0x8, idleNotify = 0x4 };
    enum { reposDefault = 0, reposQuery = 1 };
    // The idle flags: layout delayed, and whether to notify when it is done.
    UINT m_nIdleFlags = 0;
    // The rectangle the bars left at the last layout (client coordinates).
    RECT m_rectLeftOver{};

    CFrameWnd() = default;
    ~CFrameWnd() override;
    const CRuntimeClass* GetRuntimeClass() const override;
    CFrameWnd* GetParentFrame() const override;

    // Makes the dock bars of the sides named (CBRS_ALIGN_ bits).
    void EnableDocking(DWORD align);
    // A bar the frame lays out (the dock bars and a wrapped status bar).
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    // Docks a bar on the dock bar with the identifier (0: the first its
    // alignment allows), in the row and place of the screen rectangle (null:
    // a new row at the end).
    void DockControlBar(CControlBar* bar, UINT dock_bar_id = 0, const RECT* screen_rect = nullptr);
    // Floats a bar in a floating frame whose window sits at the screen point,
    // laid out along the alignment (CBRS_ALIGN_TOP: a row).
    void FloatControlBar(CControlBar* bar, POINT screen_point, DWORD align = CBRS_ALIGN_TOP);
    // Shows or hides a bar (with its floating frame); the layout follows now
    // or, with delay, at idle.
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    CDockBar* GetDockBar(UINT id) const;

    virtual void RecalcLayout(BOOL notify = TRUE);
    void DelayRecalcLayout(BOOL notify = TRUE);
    // Asks every child with an identifier in [first, last] its share of the
    // client rectangle (or of *client) with the size-parent query; reposQuery
    // only computes the rectangle left, into *rect_param, without moving the
    // bars; otherwise the child left_over (when there is one) is moved into it.
    void RepositionBars(UINT first, UINT last, UINT left_over, UINT flags = reposDefault,
                        RECT* rect_param = nullptr, const RECT* client = nullptr, BOOL stretch = TRUE);

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnSize(UINT type, int cx, int cy) override;
    // The idle update (0x363): a delayed layout happens now.
    virtual void OnIdleUpdateCmdUI();

    // The control bars the frame lays out, in order; every bar docked or
    // floating from this frame.
    std::vector<CControlBar*> m_listControlBars;
    std::vector<CControlBar*> m_listAllBars;
    // The floating frames made for this frame's bars.
    std::vector<CMiniDockFrameWnd*> m_listFloating;
    BOOL m_bInRecalcLayout = FALSE;
};

class CControlBar : public CWnd {
public:
    static const CRuntimeClass classCControlBar;
    CControlBar() = default;
    ~CControlBar() override;
    const CRuntimeClass* GetRuntimeClass() const override;
    // The frame the bar docks in and reports to (GetParentFrame is the frame
    // it lies in: the floating frame while it floats).
    CFrameWnd* GetDockingFrame() const;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style & CBRS_ALL; }
    // The sides the bar may dock on (CBRS_ALIGN_ bits), 0: none.
    void EnableDocking(DWORD align) { m_dwDockStyle = align & CBRS_ALIGN_ANY; }
    DWORD GetDockingStyle() const { return m_dwDockStyle; }
    BOOL IsFloating() const;
    // The width of the bar when it floats.
    void SetFloatingWidth(int width) { m_nFloatingWidth = width; }
    int GetFloatingWidth() const { return m_nFloatingWidth; }
    // The size the bar wants: stretched to the whole width (horz) or height.
    virtual SIZE CalcFixedLayout(BOOL stretch, BOOL horz);
    // The size for a layout request (LM_ bits), with length the width or
    // height asked for (-1: its own).
    virtual SIZE CalcDynamicLayout(int length, DWORD mode);
    // The tool under a client point, or -1 for none; with a record, the tool
    // (the bar's window, the command, its rectangle, a text asked for through
    // WM_NOTIFY) is put into it.
    virtual INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const;
    // Idle update (0x363): enables and checks the bar's items through the frame
    // and the application object.
    virtual LRESULT OnIdleUpdateCmdUI(WPARAM wparam, LPARAM lparam);
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler);
    // The size-parent query (0x361): takes the bar's share of the rectangle.
    virtual LRESULT OnSizeParent(WPARAM wparam, LPARAM lparam);

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnNcCalcSize(BOOL calc_valid, NCCALCSIZE_PARAMS* params) override;
    void OnNcPaint() override;
    void OnWindowPosChanged(WINDOWPOS* pos) override;
    void PostNcDestroy() override;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    int m_nFloatingWidth = 0;
    CFrameWnd* m_pDockSite = nullptr;
    CDockBar* m_pDockBar = nullptr;
    // Where the bar asked to sit along its row (dock-bar client coordinates).
    int m_nDockOffset = 0;
    // The object was made by the framework and goes with its window.
    BOOL m_bAutoDelete = FALSE;

protected:
    // Makes the bar's window, of the framework's bar class, in the parent.
    BOOL CreateBar(CWnd* parent, DWORD style, UINT id);
};

// A side of a frame (or the inside of a floating frame) that holds bars in
// rows; its identifier names the side.
class CDockBar : public CControlBar {
public:
    static const CRuntimeClass classCDockBar;
    explicit CDockBar(BOOL floating = FALSE) : m_bFloating(floating) {}
    ~CDockBar() override;
    const CRuntimeClass* GetRuntimeClass() const override;
    BOOL Create(CWnd* parent, DWORD align, UINT id);
    BOOL IsHorizontal() const;
    // Takes a bar into the row and place of a screen rectangle (null: a new
    // row), making the bar's window its child.
    void Dock(CControlBar* bar, const RECT* screen_rect);
    void Remove(CControlBar* bar);
    BOOL Holds(const CControlBar* bar) const;
    int VisibleCount() const;
    // Lays the rows out from (0, 0) within the length; answers the size taken.
    SIZE LayoutRows(int length, BOOL move);
    LRESULT OnSizeParent(WPARAM wparam, LPARAM lparam) override;

    BOOL m_bFloating;
    std::vector<std::vector<CControlBar*>> m_rows;
};

// The small frame of a floating bar: a pop-up window owned by the dock
// site, holding one dock bar with identifier 59423.
class CMiniDockFrameWnd : public CFrameWnd {
public:
    static const CRuntimeClass classCMiniDockFrameWnd;
    const CRuntimeClass* GetRuntimeClass() const override;
    BOOL Create(CFrameWnd* site, POINT screen_point);
    void RecalcLayout(BOOL notify = TRUE) override;
    CFrameWnd* GetParentFrame() const override { return m_pDockSite; }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void PostNcDestroy() override;

    CDockBar m_wndDockBar{TRUE};
    CFrameWnd* m_pDockSite = nullptr;
};

// A bar around an existing window (the status bar): it keeps that window's
// procedure and answers the size-parent query with its height.
class CDialogBar : public CControlBar {
public:
    static const CRuntimeClass classCDialogBar;
    const CRuntimeClass* GetRuntimeClass() const override;
    // Wraps the window as a bar of the frame with the bar style.
    BOOL Create(CFrameWnd* frame, HWND window, DWORD bar_style);
    SIZE CalcFixedLayout(BOOL stretch, BOOL horz) override;

    // The bar's size; a height of 0 or less takes the window's.
    SIZE m_sizeDefault{0, 0};
};

class CToolBar : public CControlBar {
public:
    static const CRuntimeClass classCToolBar;
    CToolBar() = default;
    ~CToolBar() override;
    const CRuntimeClass* GetRuntimeClass() const override;

    // Makes the toolbar's window in the parent: window styles and bar styles
    // (the CBRS_ bits) in one word.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL SetButtons(const UINT* commands, int count);
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int index) const;
    void GetItemRect(int index, RECT* rect) const;
    int CommandToIndex(UINT command) const;
    // A button: its command, its style word (low 16 bits the style, high 16
    // bits the state) and its image.
    void SetButtonInfo(int index, UINT command, UINT style, int image);
    void GetButtonInfo(int index, UINT* command, UINT* style, int* image) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    BOOL SetButtonText(int index, LPCSTR text);
    std::string GetButtonText(int index) const;
    void SetSizes(SIZE button, SIZE image);
    // The height of a one-row bar, its border bits included: the room beyond
    // the buttons goes above and below them, the odd pixel above.
    void SetHeight(int height);
    SIZE GetButtonSize() const { return m_sizeButton; }
    SIZE GetImageSize() const { return m_sizeImage; }
    // The strip of images drawn when no image list is set.
    BOOL SetBitmap(HBITMAP bitmap);
    void SetImageList(HIMAGELIST list) { m_imageNormal = list; }
    void SetHotImageList(HIMAGELIST list) { m_imageHot = list; }
    void SetDisabledImageList(HIMAGELIST list) { m_imageDisabled = list; }
    HIMAGELIST GetImageList() const { return m_imageNormal; }
    HIMAGELIST GetHotImageList() const { return m_imageHot; }
    HIMAGELIST GetDisabledImageList() const { return m_imageDisabled; }
    int GetHotItem() const { return m_nHot; }

    SIZE CalcFixedLayout(BOOL stretch, BOOL horz) override;
    SIZE CalcDynamicLayout(int length, DWORD mode) override;
    INT_PTR OnToolHitTest(POINT point, TOOLINFOA* info) const override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) override;
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

protected:
    struct Button {
        UINT command = 0;
        UINT style = 0;
        int image = -1;
        std::string text;
        RECT rect{};
    };
    // Places the buttons in rows from the wrap states; answers the size of
    // the buttons' area.
    SIZE LayoutButtons();
    // Sets the wrap states so that rows are at most width wide.
    void WrapToWidth(int width);
    void Paint(HDC dc);
    int ButtonAt(POINT point) const;
    void SetHot(int index);
    void Click(int index);
    // Tells the tooltip control about the tool under the pointer and relays
    // the mouse message to it.
    void RelayToolTip(UINT message, WPARAM wparam, LPARAM lparam);

    std::vector<Button> m_buttons;
    SIZE m_sizeButton{23, 22};
    SIZE m_sizeImage{16, 15};
    // Room above and below the rows of buttons.
    int m_cyTopBorder = 0;
    int m_cyBottomBorder = 0;
    HBITMAP m_bitmap = nullptr;
    HIMAGELIST m_imageNormal = nullptr;
    HIMAGELIST m_imageHot = nullptr;
    HIMAGELIST m_imageDisabled = nullptr;
    int m_nHot = -1;
    int m_nPressed = -1;
    BOOL m_bPressedInside = FALSE;
    INT_PTR m_nLastTool = -1;
};

// ---- Splitter ------------------------------------------------------------------------

class CSplitterWnd : public CWnd {
public:
    static const CRuntimeClass classCSplitterWnd;
    // The bar between two panes, in pixels: the gap between their rectangles.
    static constexpr int kSplitterGap = 6;
    static constexpr int kMaxRows = 16;
    static constexpr int kMaxCols = 16;

    const CRuntimeClass* GetRuntimeClass() const override;
    // A splitter of rows x columns panes (each 1 to 16) in the parent.
    virtual BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                              UINT id = AFX_IDW_PANE_FIRST);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    static int IdFromRowCol(int row, int col) { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    // The window in a pane, or null.
    HWND GetPane(int row, int col) const;
    // The size a row (column) is given at the next layout, and the least it
    // takes before it shows nothing.
    void SetRowInfo(int row, int ideal, int min);
    void GetRowInfo(int row, int& current, int& min) const;
    void SetColumnInfo(int col, int ideal, int min);
    void GetColumnInfo(int col, int& current, int& min) const;
    // Places the panes: every row but the last takes its size, the last what
    // is left; the same across.
    virtual void RecalcLayout();

    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnSize(UINT type, int cx, int cy) override;

protected:
    struct RowColInfo {
        int ideal = -1;  // -1: an even share
        int min = 0;
        int current = 0;
    };
    static void Distribute(std::vector<RowColInfo>& infos, int length);
    // The bar under a client point: the row (vertical: column) above (left
    // of) it, or -1.
    int BarAt(POINT point, BOOL* vertical) const;

    int m_nRows = 0;
    int m_nCols = 0;
    std::vector<RowColInfo> m_rows;
    std::vector<RowColInfo> m_cols;
    int m_nTracking = -1;
    BOOL m_bTrackVertical = FALSE;
    POINT m_ptTrackStart{0, 0};
};
