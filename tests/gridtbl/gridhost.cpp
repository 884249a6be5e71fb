// The grid test host (gridhost.h).
#include "gridhost.h"

#include "winsys/testing.h"

namespace {

// Runs a grid control inside a plain frame window and records what it asks and reports. The grid's
// callback arrives with the host as its datum and is answered from the tables filled by the test;
// window messages arrive through a subclass procedure that finds the host by a window property.
// The callback works from the start of creation, but the subclass only once the grid exists, so
// notifications sent during creation are not logged. The pump and the subclass share state that
// tells posted messages from sent ones.
constexpr char kFrameClass[] = "GridTestFrame";

GridHost* host_of(HWND grid) { return reinterpret_cast<GridHost*>(GetPropA(grid, "GridHost")); }

}  // namespace

GridCreateParams grid_default_params() {
    GridCreateParams p{};
    p.rows = 10;
    p.columns = 10;
    p.text_inset = 0;
    return p;
}

GridSelectionRect grid_selection(HWND grid, int index) {
    GridSelectionRect r{};
    GRIDTBLGetSelection(grid, &r, index);
    return r;
}

GridHost::GridHost() { params = grid_default_params(); }

GridHost::~GridHost() {
    // Destroying the frame destroys the grid with it, and those last messages still reach the host
    // while its members exist. A test may already have destroyed the frame.
    if (frame != nullptr && IsWindow(frame)) DestroyWindow(frame);
}

HWND GridHost::create(int width, int height, DWORD style) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kFrameClass;
    RegisterClassEx(&wc);  // fails harmlessly when registered already
    // Overwrites whatever callback and datum the test put in params.
    params.callback = &GridHost::callback;
    params.datum = this;
    frame = CreateWindowExA(0, kFrameClass, "grid host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, width + 40, height + 60,
                            nullptr, nullptr, nullptr, nullptr);
    grid = CreateWindowExA(0, "GRIDTBL32", "", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, frame,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(1)), nullptr, &params);
    if (grid != nullptr) {
        // Set before the procedure is replaced, because the subclass without the property would
        // pass messages to the default procedure instead of the grid's.
        SetPropA(grid, "GridHost", this);
        grid_proc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GridHost::subclass)));
    }
    pump();
    return grid;
}

void GridHost::pump() {
    MSG msg{};
    for (;;) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            pumped_ = true;
            pumped_msg_ = msg;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            pumped_ = false;
        }
        winsys::run_until_idle();
        // Idle work may have posted new messages, so the loop ends only when the queue is still
        // empty after it.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
    }
}

std::vector<GridHostCall> GridHost::calls_of(UINT code) const {
    std::vector<GridHostCall> out;
    for (const auto& c : calls)
        if (c.code == code) out.push_back(c);
    return out;
}

std::vector<GridHostNote> GridHost::notes_of(UINT message) const {
    std::vector<GridHostNote> out;
    for (const auto& n : notes)
        if (n.message == message) out.push_back(n);
    return out;
}

void GridHost::clear_logs() {
    calls.clear();
    notes.clear();
}

LRESULT GridHost::callback(void* datum, UINT code, WPARAM wparam, LPARAM lparam) {
    auto* host = static_cast<GridHost*>(datum);
    // Runs before any lookup, so an observer can still change the answers, texts or looks used for
    // this call.
    if (host->observer) host->observer(code, wparam, lparam);
    GridHostCall call{code, wparam, lparam, RECT{}, -1, -1};
    LRESULT answer = 0;
    auto fixed = host->answers.find(code);
    if (fixed != host->answers.end()) answer = fixed->second;
    if (code == GRIDCB_PAINT) {
        auto* request = reinterpret_cast<GridPaintRequest*>(wparam);
        // Copied before the painter runs, so the log holds the rectangle as the grid asked for it.
        call.paint = request->paint.rcPaint;
        host->calls.push_back(call);
        if (host->call_painter)
            request->painter(nullptr, request->paint.hdc, &request->paint.rcPaint, reinterpret_cast<HWND>(lparam));
        return 0;
    }
    if (code == GRIDCB_EDITOR) {
        const auto* request = reinterpret_cast<const GridEditRequest*>(lparam);
        host->edit_requests.push_back(*request);
        host->calls.push_back(call);
        if (!host->make_editor) return 0;
        HWND editor = CreateWindowExA(0, "Edit", "", host->editor_style, request->x,
                                      request->y, request->width, request->height, reinterpret_cast<HWND>(wparam),
                                      nullptr, nullptr, nullptr);
        return reinterpret_cast<LRESULT>(editor);
    }
    if (code == GRIDCB_CELLLOOK) {
        // The cell is packed with the column in the low 8 bits: 0x0305 is row 3, column 5. A look
        // found for it replaces the fixed answer.
        const int row = static_cast<int>(lparam >> 8);
        const int column = static_cast<int>(lparam & 0xFF);
        auto look = host->looks.find({row, column});
        if (look != host->looks.end()) answer = reinterpret_cast<LRESULT>(&look->second);
    } else if (code == GRIDCB_EMPTYTEXT) {
        auto* cell = reinterpret_cast<GridCellText*>(lparam);
        call.row = cell->row;
        call.column = cell->column;
        auto text = host->texts.find({cell->row, cell->column});
        // The grid gets a pointer into the map's own string, so the test must not change or erase
        // that text while the grid may use it.
        if (text != host->texts.end()) cell->text = text->second.data();
        auto look = host->looks.find({cell->row, cell->column});
        if (look != host->looks.end()) answer = reinterpret_cast<LRESULT>(&look->second);
    }
    host->calls.push_back(call);
    return answer;
}

LRESULT CALLBACK GridHost::subclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    GridHost* host = host_of(hwnd);
    if (host == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    // Depth 0 rules out messages that arrive while the grid is handling another one; window and
    // message must also match the one being dispatched.
    const bool posted = host->depth_ == 0 && host->pumped_ && host->pumped_msg_.hwnd == hwnd &&
                        host->pumped_msg_.message == message;
    // WM_USER is 1024, so this covers 1124 to 2024.
    if (message >= WM_USER + 100 && message <= WM_USER + 1000) {
        host->notes.push_back({message, wparam, lparam, posted, {}});
        if ((message == GRIDN_STARTEDIT || message == GRIDN_STORETEXT) && lparam != 0) {
            const auto* cell = reinterpret_cast<const GridCellText*>(lparam);
            if (cell->text != nullptr) host->notes.back().text = cell->text;
        }
        // Swallowed notifications are already logged but never reach the grid's own procedure; the
        // sender gets the fixed answer or 0.
        if (host->swallow.count(message) != 0) {
            auto fixed = host->answers.find(message);
            return fixed != host->answers.end() ? fixed->second : 0;
        }
    }
    WNDPROC proc = host->grid_proc_;
    // The last message a window gets: the property must go before the window does, and grid_proc_
    // was read beforehand.
    if (message == WM_NCDESTROY) RemovePropA(hwnd, "GridHost");
    ++host->depth_;
    const LRESULT r = CallWindowProc(proc, hwnd, message, wparam, lparam);
    --host->depth_;
    return r;
}
