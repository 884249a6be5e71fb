// The static splitter: a window of rows x columns panes separated by bars of
// a fixed width. The pane (row, column) is the child whose identifier is
// 0xE900 + 16 x row + column, whatever window that is. Every row but the last
// takes the size asked for it (an even share when none was asked), and the
// last row takes what is left; columns likewise. A press on a bar between
// two panes tracks the pointer, and the release moves the bar: the row above
// (column left of) it grows by the distance and the layout is done again.
#include <algorithm>

#include "core/world.h"
#include "frame/framework.h"

const CRuntimeClass CSplitterWnd::classCSplitterWnd{"CSplitterWnd", &CWnd::classCWnd};
const CRuntimeClass* CSplitterWnd::GetRuntimeClass() const { return &classCSplitterWnd; }

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
    if (parent == nullptr || rows < 1 || cols < 1 || rows > kMaxRows || cols > kMaxCols) return FALSE;
    m_nRows = rows;
    m_nCols = cols;
    m_rows.assign(static_cast<size_t>(rows), RowColInfo{});
    m_cols.assign(static_cast<size_t>(cols), RowColInfo{});
    RECT client{};
    parent->GetClientRect(&client);
    return CreateEx(0, ws::kAfxSplitterClass, nullptr, style | WS_CHILD | WS_CLIPCHILDREN, client, parent, id);
}

HWND CSplitterWnd::GetPane(int row, int col) const {
    if (m_hWnd == nullptr || row < 0 || col < 0 || row >= m_nRows || col >= m_nCols) return nullptr;
    return GetDlgItem(m_hWnd, IdFromRowCol(row, col));
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
    if (row < 0 || row >= m_nRows) return;
    m_rows[static_cast<size_t>(row)].ideal = std::max(ideal, 0);
    m_rows[static_cast<size_t>(row)].min = std::max(min, 0);
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& min) const {
    current = min = 0;
    if (row < 0 || row >= m_nRows) return;
    current = m_rows[static_cast<size_t>(row)].current;
    min = m_rows[static_cast<size_t>(row)].min;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
    if (col < 0 || col >= m_nCols) return;
    m_cols[static_cast<size_t>(col)].ideal = std::max(ideal, 0);
    m_cols[static_cast<size_t>(col)].min = std::max(min, 0);
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& min) const {
    current = min = 0;
    if (col < 0 || col >= m_nCols) return;
    current = m_cols[static_cast<size_t>(col)].current;
    min = m_cols[static_cast<size_t>(col)].min;
}

void CSplitterWnd::Distribute(std::vector<RowColInfo>& infos, int length) {
    const int n = static_cast<int>(infos.size());
    if (n == 0) return;
    int left = std::max(0, length - kSplitterGap * (n - 1));
    const int unset = static_cast<int>(std::count_if(infos.begin(), infos.end() - 1, [](const RowColInfo& i) { return i.ideal < 0; }));
    int fixed = 0;
    for (int i = 0; i < n - 1; i++)
        if (infos[static_cast<size_t>(i)].ideal >= 0) fixed += infos[static_cast<size_t>(i)].ideal;
    // Rows without a size asked share what the others leave with the last.
    const int share = unset > 0 ? std::max(0, left - fixed) / (unset + 1) : 0;
    for (int i = 0; i < n - 1; i++) {
        RowColInfo& info = infos[static_cast<size_t>(i)];
        const int want = info.ideal >= 0 ? info.ideal : share;
        info.current = std::min(want, left);
        // A row below its least size shows nothing.
        if (info.current < info.min) info.current = 0;
        left -= info.current;
    }
    infos.back().current = left;
}

void CSplitterWnd::RecalcLayout() {
    if (m_hWnd == nullptr) return;
    RECT client{};
    GetClientRect(&client);
    Distribute(m_rows, client.bottom - client.top);
    Distribute(m_cols, client.right - client.left);
    int y = client.top;
    for (int r = 0; r < m_nRows; r++) {
        const int h = m_rows[static_cast<size_t>(r)].current;
        int x = client.left;
        for (int c = 0; c < m_nCols; c++) {
            const int w = m_cols[static_cast<size_t>(c)].current;
            HWND pane = GetPane(r, c);
            if (pane != nullptr) SetWindowPos(pane, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
            x += w + kSplitterGap;
        }
        y += h + kSplitterGap;
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSplitterWnd::OnSize(UINT type, int, int) {
    Default();
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

int CSplitterWnd::BarAt(POINT point, BOOL* vertical) const {
    int y = 0;
    for (int r = 0; r + 1 < m_nRows; r++) {
        y += m_rows[static_cast<size_t>(r)].current;
        if (point.y >= y && point.y < y + kSplitterGap) {
            *vertical = FALSE;
            return r;
        }
        y += kSplitterGap;
    }
    int x = 0;
    for (int c = 0; c + 1 < m_nCols; c++) {
        x += m_cols[static_cast<size_t>(c)].current;
        if (point.x >= x && point.x < x + kSplitterGap) {
            *vertical = TRUE;
            return c;
        }
        x += kSplitterGap;
    }
    return -1;
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    const POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    switch (message) {
        case WM_LBUTTONDOWN: {
            BOOL vertical = FALSE;
            const int bar = BarAt(point, &vertical);
            if (bar < 0) return 0;
            m_nTracking = bar;
            m_bTrackVertical = vertical;
            m_ptTrackStart = point;
            SetCapture(m_hWnd);
            return 0;
        }
        case WM_LBUTTONUP: {
            if (m_nTracking < 0) return 0;
            const int bar = m_nTracking;
            m_nTracking = -1;
            if (GetCapture() == m_hWnd) ReleaseCapture();
            std::vector<RowColInfo>& infos = m_bTrackVertical ? m_cols : m_rows;
            const int delta = m_bTrackVertical ? point.x - m_ptTrackStart.x : point.y - m_ptTrackStart.y;
            RowColInfo& before = infos[static_cast<size_t>(bar)];
            RowColInfo& after = infos[static_cast<size_t>(bar + 1)];
            const int total = before.current + after.current;
            const int moved = std::clamp(before.current + delta, 0, total);
            before.ideal = moved;
            // The pane after the bar gives up what the one before takes.
            if (static_cast<size_t>(bar + 1) + 1 < infos.size()) after.ideal = total - moved;
            RecalcLayout();
            return 0;
        }
        case WM_ERASEBKGND: {
            // Only the bars: what lies under a pane is the pane's to paint,
            // and shows through a transparent one.
            RECT client{};
            GetClientRect(&client);
            HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
            HDC dc = reinterpret_cast<HDC>(wparam);
            int y = client.top;
            for (int r = 0; r + 1 < m_nRows; r++) {
                y += m_rows[static_cast<size_t>(r)].current;
                const RECT bar{client.left, y, client.right, y + kSplitterGap};
                FillRect(dc, &bar, face);
                y += kSplitterGap;
            }
            int x = client.left;
            for (int c = 0; c + 1 < m_nCols; c++) {
                x += m_cols[static_cast<size_t>(c)].current;
                const RECT bar{x, client.top, x + kSplitterGap, client.bottom};
                FillRect(dc, &bar, face);
                x += kSplitterGap;
            }
            return 1;
        }
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lparam) != m_hWnd) m_nTracking = -1;
            return 0;
        case WM_SETCURSOR: {
            if (reinterpret_cast<HWND>(wparam) != m_hWnd || LOWORD(lparam) != HTCLIENT) break;
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(m_hWnd, &at);
            BOOL vertical = FALSE;
            if (BarAt(at, &vertical) < 0) break;
            SetCursor(LoadCursorA(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        default:
            break;
    }
    return CWnd::WindowProc(message, wparam, lparam);
}
