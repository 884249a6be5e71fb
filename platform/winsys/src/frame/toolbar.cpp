// The toolbar: a control bar of buttons in rows. Each button has a command,
// a style word (the style in the low 16 bits, the state in the high 16) and an
// image, drawn from the normal image list (or the bitmap strip), from the hot
// list while the pointer is over it and from the disabled list while it is
// disabled; its text, when any button has one, is a label under the image. A
// flat toolbar draws a button's frame only while the pointer is over it or it
// is pressed or checked. A click sends WM_COMMAND with the button's command to
// the frame the bar belongs to. The pointer leaving is noticed by a timer.
//
// With the tooltip style, the button under the pointer is the one tool of
// the toolbar in the framework's tooltip control, identified by its command;
// the control asks the toolbar for the text, and the toolbar hands the request
// (and the show and pop notifications) to its frame.
#include <algorithm>
#include <climits>

#include "core/world.h"
#include "frame/framework.h"

namespace {

// In pixels. LayoutButtons and WrapToWidth must use the same width, or rows would break at other
// places than the ones laid out.
constexpr int kSeparatorWidth = 8;
constexpr UINT_PTR kHotTimer = 0xE000;
// In milliseconds, so a hot button can keep its look for about a tenth of a second after the
// pointer has left the bar.
constexpr UINT kHotTimerPeriod = 100;

bool is_separator(UINT style) { return (style & TBBS_SEPARATOR) != 0; }

}  // namespace

// ---- CCmdUI -----------------------------------------------------------------------------

void CCmdUI::Enable(BOOL on) {
    // Set before the toolbar test, so that the call is recorded even when the object stands for no
    // toolbar button.
    m_bEnableChanged = TRUE;
    if (m_pToolBar == nullptr) return;
    const UINT style = m_pToolBar->GetButtonStyle(m_nIndex);
    // The style word also holds the checked and wrapped bits, so only one bit is changed.
    // SetButtonStyle returns early on an unchanged word, which keeps repeated updates from
    // repainting the button.
    m_pToolBar->SetButtonStyle(m_nIndex, on ? style | TBBS_ENABLED : style & ~TBBS_ENABLED);
}

void CCmdUI::SetCheck(int check) {
    if (m_pToolBar == nullptr) return;
    const UINT style = m_pToolBar->GetButtonStyle(m_nIndex);
    m_pToolBar->SetButtonStyle(m_nIndex, check ? style | TBBS_CHECKED : style & ~TBBS_CHECKED);
}

// ---- CToolBar ---------------------------------------------------------------------------

const CRuntimeClass CToolBar::classCToolBar{"CToolBar", &CControlBar::classCControlBar};
const CRuntimeClass* CToolBar::GetRuntimeClass() const { return &classCToolBar; }

CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateBar(parent, style, id); }

// Replaces the whole list, so earlier texts, styles and images are lost. A command of 0 makes a
// separator, and a null array makes separators only.
BOOL CToolBar::SetButtons(const UINT* commands, int count) {
    if (count < 0) return FALSE;
    m_buttons.assign(static_cast<size_t>(count), Button{});
    int image = 0;
    for (int i = 0; i < count; i++) {
        Button& b = m_buttons[static_cast<size_t>(i)];
        const UINT command = commands != nullptr ? commands[i] : 0;
        if (command == 0) {
            b.style = TBBS_SEPARATOR;
        } else {
            b.command = command;
            b.style = TBBS_ENABLED;
            // Only real buttons take an image number: commands 100, 0, 101 get image 0, a
            // separator and image 1. The image strip therefore has no gap for separators.
            b.image = image++;
        }
    }
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

// Returns 0 for a bad index as well as for a separator made by SetButtons or SetButtonInfo.
UINT CToolBar::GetItemID(int index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return m_buttons[static_cast<size_t>(index)].command;
}

void CToolBar::GetItemRect(int index, RECT* rect) const {
    if (rect == nullptr) return;
    *rect = RECT{};
    if (index < 0 || index >= GetCount()) return;
    // Most setters leave the rectangles stale, so they are worked out again on demand. The cast is
    // needed because LayoutButtons stores them in the buttons; it changes nothing else.
    const_cast<CToolBar*>(this)->LayoutButtons();
    *rect = m_buttons[static_cast<size_t>(index)].rect;
}

// With duplicate commands the lowest index wins. Separators are skipped, so looking for command 0
// does not find one.
int CToolBar::CommandToIndex(UINT command) const {
    for (int i = 0; i < GetCount(); i++)
        if (m_buttons[static_cast<size_t>(i)].command == command && !is_separator(m_buttons[static_cast<size_t>(i)].style))
            return i;
    return -1;
}

// The style replaces the whole word, state included: a caller that leaves out TBBS_ENABLED gets a
// disabled button. The button's text is kept.
void CToolBar::SetButtonInfo(int index, UINT command, UINT style, int image) {
    if (index < 0 || index >= GetCount()) return;
    Button& b = m_buttons[static_cast<size_t>(index)];
    b.command = is_separator(style) ? 0 : command;
    b.style = style;
    b.image = is_separator(style) ? -1 : image;
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// On a bad index the outputs are left untouched, so the caller should set them beforehand. Null
// outputs are skipped.
void CToolBar::GetButtonInfo(int index, UINT* command, UINT* style, int* image) const {
    if (index < 0 || index >= GetCount()) return;
    const Button& b = m_buttons[static_cast<size_t>(index)];
    if (command != nullptr) *command = b.command;
    if (style != nullptr) *style = b.style;
    if (image != nullptr) *image = b.image;
}

UINT CToolBar::GetButtonStyle(int index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return m_buttons[static_cast<size_t>(index)].style;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount()) return;
    Button& b = m_buttons[static_cast<size_t>(index)];
    if (b.style == style) return;
    b.style = style;
    // Only enabled buttons become hot in the mouse and timer handling, so a button that is
    // disabled under the pointer gives up that role here.
    if (!(style & TBBS_ENABLED) && m_nHot == index) m_nHot = -1;
    if (m_hWnd != nullptr) {
        // The stored rectangle may be out of date, so the layout runs before it is used. The
        // reference b stays good because LayoutButtons does not resize the list.
        LayoutButtons();
        InvalidateRect(m_hWnd, &b.rect, TRUE);
    }
}

BOOL CToolBar::SetButtonText(int index, LPCSTR text) {
    if (index < 0 || index >= GetCount()) return FALSE;
    m_buttons[static_cast<size_t>(index)].text = text != nullptr ? text : "";
    // The whole bar is repainted, since the first label on one button moves the images of all
    // buttons to the top.
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

std::string CToolBar::GetButtonText(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return m_buttons[static_cast<size_t>(index)].text;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
    m_sizeButton = button;
    m_sizeImage = image;
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The height is that of the whole bar, with 2 pixels for each border as CalcFixedLayout adds them.
// With both borders, height 33 and buttons 22 high, 7 pixels are left: 3 below and 4 above. A bar
// too low for its buttons gets no room rather than a negative one.
void CToolBar::SetHeight(int height) {
    if (m_dwStyle & CBRS_BORDER_TOP) height -= 2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) height -= 2;
    const int room = std::max(0, height - m_sizeButton.cy);
    m_cyBottomBorder = room / 2;
    m_cyTopBorder = room - m_cyBottomBorder;
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The strip holds the images side by side, each m_sizeImage.cx wide. Paint turns to it only when
// it has no image list for the button.
BOOL CToolBar::SetBitmap(HBITMAP bitmap) {
    m_bitmap = bitmap;
    if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, TRUE);
    return TRUE;
}

// Stores each button's rectangle in client coordinates and returns the size without the 2-pixel
// borders. Running it again with the same buttons and sizes gives the same result, so callers use
// it freely before reading a rectangle. With 23 by 22 buttons and no vertical borders, a button, a
// separator and a button span 0-23, 23-31 and 31-54, and the size is 54 by 22.
SIZE CToolBar::LayoutButtons() {
    // Rows end at wrapped buttons; a row of separators only (a toolbar in a
    // column) is as high as a separator is wide.
    int y = m_cyTopBorder, widest = 0;
    size_t start = 0;
    while (start < m_buttons.size()) {
        // The row runs from start to end inclusive. A wrapped button is the last of its row, and
        // the last button ends its row with or without the bit: with five buttons and only the
        // third wrapped, the rows are 0-2 and 3-4.
        size_t end = start;
        while (end + 1 < m_buttons.size() && !(m_buttons[end].style & TBBS_WRAPPED)) end++;
        bool only_separators = true;
        for (size_t i = start; i <= end; i++) only_separators = only_separators && is_separator(m_buttons[i].style);
        const int height = only_separators ? kSeparatorWidth : m_sizeButton.cy;
        int x = 0;
        for (size_t i = start; i <= end; i++) {
            Button& b = m_buttons[i];
            const int w = is_separator(b.style) ? kSeparatorWidth : m_sizeButton.cx;
            b.rect = {x, y, x + w, y + height};
            x += w;
        }
        widest = std::max(widest, x);
        y += height;
        start = end + 1;
    }
    return SIZE{widest, y + m_cyBottomBorder};
}

// Breaks rows greedily by moving the wrapped bits; the rectangles follow at the next
// LayoutButtons. With width 60 and buttons of 23, two take 46 and a third would need 69, so the
// second one is wrapped.
void CToolBar::WrapToWidth(int width) {
    int x = 0;
    for (size_t i = 0; i < m_buttons.size(); i++) {
        Button& b = m_buttons[i];
        const int w = is_separator(b.style) ? kSeparatorWidth : m_sizeButton.cx;
        // The test for x > 0 keeps a button wider than the limit in a row of its own, and also
        // keeps i - 1 from being used for the first button.
        if (x > 0 && x + w > width) {
            m_buttons[i - 1].style |= TBBS_WRAPPED;
            x = 0;
        }
        // Drops a break left from an earlier width. If this button must end its row, the next pass
        // sets the bit again, after this line has run.
        b.style &= ~TBBS_WRAPPED;
        x += w;
    }
}

SIZE CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    SIZE size = LayoutButtons();
    if (m_dwStyle & CBRS_BORDER_LEFT) size.cx += 2;
    if (m_dwStyle & CBRS_BORDER_RIGHT) size.cx += 2;
    if (m_dwStyle & CBRS_BORDER_TOP) size.cy += 2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) size.cy += 2;
    // The conditional picks the member to assign: only the extent along the bar is replaced by the
    // large value, and the other stays as measured.
    if (stretch) (horz ? size.cx : size.cy) = 32767;
    return size;
}

SIZE CToolBar::CalcDynamicLayout(int length, DWORD mode) {
    if (!(m_dwStyle & CBRS_SIZE_FIXED)) {
        // A dynamic bar lies in one row when docked on top or bottom, in one
        // column on the sides, and wraps to its width when floating.
        if (mode & LM_HORZDOCK) {
            for (Button& b : m_buttons) b.style &= ~TBBS_WRAPPED;
        } else if (mode & LM_VERTDOCK) {
            for (Button& b : m_buttons) b.style |= TBBS_WRAPPED;
        } else {
            // Without a requested length the remembered floating width is used, and without that
            // INT_MAX, which leaves everything in one row.
            WrapToWidth(length > 0 ? length : m_nFloatingWidth > 0 ? m_nFloatingWidth : INT_MAX);
        }
    }
    const BOOL horz = (mode & (LM_HORZ | LM_HORZDOCK)) != 0;
    return CalcFixedLayout((mode & LM_STRETCH) != 0, horz);
}

// Takes client coordinates and also finds disabled buttons, so callers that need an enabled one
// test for it. PtInRect leaves out the right and bottom edges, so a point on the seam of two
// buttons belongs to just one.
int CToolBar::ButtonAt(POINT point) const {
    const_cast<CToolBar*>(this)->LayoutButtons();
    for (int i = 0; i < GetCount(); i++) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (!is_separator(b.style) && PtInRect(&b.rect, point)) return i;
    }
    return -1;
}

// The button's command serves as the tool's number, and -1 means no tool. The record is filled
// only on a hit. The callback text makes the control ask for the text when it needs it.
INT_PTR CToolBar::OnToolHitTest(POINT point, TOOLINFOA* info) const {
    const int index = ButtonAt(point);
    if (index < 0) return -1;
    const Button& b = m_buttons[static_cast<size_t>(index)];
    if (info != nullptr) {
        info->hwnd = m_hWnd;
        info->uId = b.command;
        info->rect = b.rect;
        info->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return static_cast<INT_PTR>(b.command);
}

void CToolBar::RelayToolTip(UINT message, WPARAM wparam, LPARAM lparam) {
    if (!(GetStyle() & TBSTYLE_TOOLTIPS)) return;
    HWND tip = AfxGetToolTipWindow(TRUE);
    if (tip == nullptr) return;
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    const INT_PTR tool = OnToolHitTest(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, &info);
    // Moving within one button leaves the tool alone. On a change the old tool is deleted before
    // the new one is added, found again by its window and command.
    if (tool != m_nLastTool) {
        if (m_nLastTool != -1) {
            TOOLINFOA old{};
            old.cbSize = sizeof old;
            old.hwnd = m_hWnd;
            old.uId = static_cast<UINT_PTR>(m_nLastTool);
            ::SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&old));
        }
        // Stored before the return, so that a move onto a separator or an empty place is
        // remembered and coming back adds the tool again.
        m_nLastTool = tool;
        if (tool == -1) return;
        info.cbSize = sizeof info;
        if (info.hwnd == nullptr) info.hwnd = m_hWnd;
        ::SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        ::SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    }
    if (tool == -1) return;
    // The control sees the bar's mouse messages only through this relay, which it needs to time
    // the tip and to hide it. It comes last, when the tool is already known to the control.
    MSG msg{m_hWnd, message, wparam, lparam, static_cast<DWORD>(GetMessageTime()), {0, 0}};
    ::SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

// Offers each button's command for an update. Handlers answer through Enable and SetCheck, which
// write back by the toolbar and index stored in the CCmdUI.
void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
    CWinApp* app = CWinApp::Get();
    for (int i = 0; i < GetCount(); i++) {
        if (is_separator(GetButtonStyle(i))) continue;
        CCmdUI cmd;
        cmd.m_nID = GetItemID(i);
        cmd.m_nIndex = i;
        cmd.m_pToolBar = this;
        // The frame first, then the application object; a command neither
        // handles keeps its state.
        if (target != nullptr && target->OnUpdateCommand(&cmd)) continue;
        if (app != nullptr) app->OnUpdateCommand(&cmd);
    }
}

void CToolBar::SetHot(int index) {
    if (index == m_nHot) return;
    LayoutButtons();
    // The old index is checked against the count because SetButtons may have shortened the list
    // since it was stored.
    if (m_nHot >= 0 && m_nHot < GetCount()) InvalidateRect(m_hWnd, &m_buttons[static_cast<size_t>(m_nHot)].rect, TRUE);
    m_nHot = index;
    if (m_nHot >= 0) {
        InvalidateRect(m_hWnd, &m_buttons[static_cast<size_t>(m_nHot)].rect, TRUE);
        // Setting a timer with the same window and number restarts the running one, so moving from
        // button to button does not pile up timers.
        SetTimer(m_hWnd, kHotTimer, kHotTimerPeriod, nullptr);
    } else {
        KillTimer(m_hWnd, kHotTimer);
    }
}

// Sent in the form of a control's notification, with code 0 and the bar's window in lParam.
// MAKEWPARAM keeps only the low 16 bits of the command. Without a frame window the click is
// dropped.
void CToolBar::Click(int index) {
    const UINT command = GetItemID(index);
    CFrameWnd* frame = GetDockingFrame();
    if (frame == nullptr || frame->m_hWnd == nullptr) return;
    ::SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CToolBar::Paint(HDC dc) {
    LayoutButtons();
    const bool flat = (GetStyle() & TBSTYLE_FLAT) != 0;
    // One label is enough to move the images of all buttons to the top, which keeps them on one
    // line.
    const bool labels = std::any_of(m_buttons.begin(), m_buttons.end(), [](const Button& b) { return !b.text.empty(); });
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < GetCount(); i++) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (is_separator(b.style)) continue;
        RECT r = b.rect;
        const bool enabled = (b.style & TBBS_ENABLED) != 0;
        const bool checked = (b.style & TBBS_CHECKED) != 0;
        // A held button looks pressed only while the pointer is on it; dragging off shows that
        // letting go will do nothing.
        const bool pressed = i == m_nPressed && m_bPressedInside;
        const bool hot = i == m_nHot && enabled;
        if (!flat) DrawEdge(dc, &r, (pressed || checked) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        else if (pressed || checked) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        else if (hot) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        const int shift = (pressed || checked) ? 1 : 0;
        // Centres the image, one pixel right and down when pressed or checked: a 16-pixel image in
        // a 23-pixel button starts at 3, or at 4 when shifted.
        const int ix = r.left + (r.right - r.left - m_sizeImage.cx) / 2 + shift;
        const int iy = r.top + (labels ? 3 : (r.bottom - r.top - m_sizeImage.cy) / 2) + shift;
        // A missing disabled or hot list falls back to the normal one.
        HIMAGELIST list = m_imageNormal;
        if (!enabled && m_imageDisabled != nullptr) list = m_imageDisabled;
        else if (hot && m_imageHot != nullptr) list = m_imageHot;
        if (b.image >= 0 && list != nullptr) {
            ImageList_Draw(list, b.image, dc, ix, iy, ILD_NORMAL);
        } else if (b.image >= 0 && m_bitmap != nullptr) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, m_bitmap);
            // Image n starts n image widths into the strip, so image 3 of width 16 is copied from
            // x = 48.
            BitBlt(dc, ix, iy, m_sizeImage.cx, m_sizeImage.cy, source, b.image * m_sizeImage.cx, 0, SRCCOPY);
            // The strip must be taken out of the memory DC before that is deleted, so that it is
            // free to be selected for the next button.
            SelectObject(source, old);
            DeleteDC(source);
        }
        if (labels && !b.text.empty()) {
            RECT t{r.left + 1, iy + m_sizeImage.cy, r.right - 1, r.bottom - 1};
            SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            DrawTextA(dc, b.text.c_str(), -1, &t, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    SelectObject(dc, old_font);
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(m_hWnd, &ps);
            Paint(dc);
            EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        // In a window class with CS_DBLCLKS, a quick second press arrives as a double click.
        // Handling it as a press keeps fast clicking from losing every other click.
        case WM_LBUTTONDBLCLK: {
            RelayToolTip(message, wparam, lparam);
            const int index = ButtonAt(point);
            if (index < 0 || !(GetButtonStyle(index) & TBBS_ENABLED)) return 0;
            m_nPressed = index;
            m_bPressedInside = TRUE;
            // With the capture, the moves and the release reach the bar even when the pointer is
            // outside its window.
            SetCapture(m_hWnd);
            InvalidateRect(m_hWnd, &m_buttons[static_cast<size_t>(index)].rect, TRUE);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // While a button is held, neither the hot button nor the tooltip follows the pointer;
            // only the held button's look changes.
            if (m_nPressed >= 0) {
                const BOOL inside = PtInRect(&m_buttons[static_cast<size_t>(m_nPressed)].rect, point);
                if (inside != m_bPressedInside) {
                    m_bPressedInside = inside;
                    InvalidateRect(m_hWnd, &m_buttons[static_cast<size_t>(m_nPressed)].rect, TRUE);
                }
                return 0;
            }
            const int index = ButtonAt(point);
            SetHot(index >= 0 && (GetButtonStyle(index) & TBBS_ENABLED) ? index : -1);
            // Relayed for disabled buttons and empty places too, so a disabled button can show its
            // tip and leaving a button removes its tool.
            RelayToolTip(message, wparam, lparam);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (m_nPressed < 0) return 0;
            const int index = m_nPressed;
            const BOOL inside = m_bPressedInside;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler
            // would otherwise take the release for a cancelled press. The copies above keep what
            // the rest needs.
            m_nPressed = -1;
            m_bPressedInside = FALSE;
            if (GetCapture() == m_hWnd) ReleaseCapture();
            if (index < GetCount()) InvalidateRect(m_hWnd, &m_buttons[static_cast<size_t>(index)].rect, TRUE);
            // The style is read again because the button may have been disabled while held; an
            // index no longer in the list gives style 0 and so no click.
            if (inside && (GetButtonStyle(index) & TBBS_ENABLED)) Click(index);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another window took the capture: the press is cancelled without a command.
            if (m_nPressed >= 0 && reinterpret_cast<HWND>(lparam) != m_hWnd) {
                m_nPressed = -1;
                m_bPressedInside = FALSE;
                InvalidateRect(m_hWnd, nullptr, TRUE);
            }
            return 0;
        case WM_TIMER:
            if (wparam == kHotTimer) {
                POINT at{};
                GetCursorPos(&at);
                // The pointer has left the bar or another window covers it there. SetHot(-1) also
                // stops the timer.
                if (WindowFromPoint(at) != m_hWnd) {
                    SetHot(-1);
                } else {
                    ScreenToClient(m_hWnd, &at);
                    const int index = ButtonAt(at);
                    SetHot(index >= 0 && (GetButtonStyle(index) & TBBS_ENABLED) ? index : -1);
                }
                return 0;
            }
            // Other timers go on to the base class.
            break;
        default:
            break;
    }
    return CControlBar::WindowProc(message, wparam, lparam);
}
