// A test host for grid windows: a top-level window with one "GRIDTBL32"
// child made from a creation record the test fills. It answers the grid's
// host callback from tables the test fills (texts and looks per cell, fixed
// answers per code), paints through the default painter of each paint
// request, logs every callback with its arguments (and the rcPaint of each
// paint), and subclasses the grid to log every notification, sent or posted,
// and to swallow the ones the test names. On 1335 it makes the in-place
// editor, an "Edit" child of the grid (WS_BORDER, ES_AUTOHSCROLL) at the
// requested rectangle, and logs the request.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gridtbl32.h"
#include "winsys/win32.h"

struct GridHostCall {
    UINT code;
    WPARAM wparam;
    LPARAM lparam;
    RECT paint;          // 1326: the request's rcPaint
    int row, column;     // 1344: the cell asked for
};

struct GridHostNote {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool posted;
    std::string text;  // 1124 and 1125: the record's cell text
};

class GridHost {
public:
    GridHost();
    ~GridHost();
    GridHost(const GridHost&) = delete;
    GridHost& operator=(const GridHost&) = delete;

    // Makes the frame and the grid (client size width x height, extra styles
    // such as WS_HSCROLL), and runs until idle. Returns the grid.
    HWND create(int width = 400, int height = 300, DWORD style = 0);
    // Dispatches every queued message (posted ones are logged as posted) and
    // runs until idle.
    void pump();

    // The calls and notifications of one code, in order.
    std::vector<GridHostCall> calls_of(UINT code) const;
    std::vector<GridHostNote> notes_of(UINT message) const;
    void clear_logs();

    GridCreateParams params{};
    std::map<std::pair<int, int>, std::string> texts;   // (row, column): answers to 1344
    std::map<std::pair<int, int>, GridCellLook> looks;  // (row, column): answers to 1327 and 1344
    std::map<UINT, LRESULT> answers;                    // callback codes, and swallowed notifications
    std::set<UINT> swallow;                             // notifications kept from the grid
    bool call_painter = true;                           // 1326 calls the default painter
    bool make_editor = true;                            // 1335 answers an edit control (else none)
    // The style of the editor it makes.
    DWORD editor_style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    std::vector<GridEditRequest> edit_requests;         // every 1335 request
    // Called with every callback before it is answered.
    std::function<void(UINT code, WPARAM wparam, LPARAM lparam)> observer;

    std::vector<GridHostCall> calls;
    std::vector<GridHostNote> notes;

    HWND frame = nullptr;
    HWND grid = nullptr;

private:
    static LRESULT callback(void* datum, UINT code, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK subclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    WNDPROC grid_proc_ = nullptr;
    int depth_ = 0;
    bool pumped_ = false;
    MSG pumped_msg_{};
};

// A creation record with the defaults of the tests: no flags, 10 rows, 10
// columns, inset 0.
GridCreateParams grid_default_params();

// Selection rectangle index (from 1) of the grid; all zero when there is none.
GridSelectionRect grid_selection(HWND grid, int index);
