// The grid's host protocol as a host sees it: what creation leaves in the
// state, the packing of the callback and mouse words, and what the class
// procedure does with each message and notification that reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

// Runs a table of small scenarios against a live grid window, each with a host of its own. An
// entry may fill in the creation record, then the window is created and its pending messages are
// pumped, and the entry's check sends messages or calls the grid's functions and compares what
// came back. Posted notifications reach the host's log at the next pump, while sent ones are there
// as soon as the call returns, so checks clear the log, act, pump where needed and then count. The
// window layer is reset once before the whole table, not between entries.
struct ProtocolCase {
    const char* what;
    std::function<void(GridHost& host)> prepare;  // fills the record before creation
    // Runs after the first pump, so creation and first painting are already done. A failing ASSERT
    // inside it returns from this function alone, and the loop goes on with the next entry.
    std::function<void(GridHost& host, HWND grid)> check;
};

// Takes client coordinates and packs x into the low word and y into the high word: (300, 50)
// becomes 0x0032012C. SendMessage returns after the window procedure has run, so the grid's own
// reaction can be tested at once, but notifications it posts still need a pump.
void send_mouse(HWND grid, UINT message, WPARAM keys, int x, int y) {
    SendMessage(grid, message, keys, MAKELPARAM(x, y));
}

// The cast to int lets the result be compared with plain integer literals without mixing signed
// and unsigned. A message that was not logged gives 0.
int count_of(const GridHost& host, UINT message) { return static_cast<int>(host.notes_of(message).size()); }

// The centre of a cell in client coordinates.
POINT centre(HWND grid, int row, int column) {
    RECT r{};
    GRIDTBLGetCellRect(grid, row, column, &r);
    // The midpoint keeps test clicks away from the cell's edges; a cell from x 120 to 200 gives
    // 160.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

const ProtocolCase kProtocolCases[] = {
    {"creation leaves the default state", nullptr,
     [](GridHost&, HWND grid) {
         EXPECT_EQ(GRIDTBLGetDefaultRowHeight(grid), 20);
         EXPECT_EQ(GRIDTBLGetDefaultColumnWidth(grid), 80);
         EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
         EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 0);
         EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 0);
         EXPECT_EQ(GRIDTBLInEdit(grid), 0);
         EXPECT_EQ(GRIDTBLIsMoveResizing(grid), 0);
         GridCellAttr cell{};
         GRIDTBLGetCellAttr(grid, &cell);
         // Cell and label attributes start with almost the same flags: 0x1080 here and 0x1081 for
         // labels, so they differ in the lowest bit alone. Both share the face and the size, while
         // the colours and the bold setting differ.
         EXPECT_EQ(cell.flags, 0x1080u);
         EXPECT_EQ(cell.text_colour, 0u);
         EXPECT_EQ(cell.back_colour, 0xE0E0E0u);
         ASSERT_NE(cell.face, nullptr);
         EXPECT_STREQ(cell.face, "MS Sans Serif");
         EXPECT_EQ(cell.size, 80);
         EXPECT_EQ(cell.bold, 0);
         GridCellAttr label{};
         GRIDTBLGetLabelAttr(grid, &label);
         EXPECT_EQ(label.flags, 0x1081u);
         // Label colours are compared with the system's button colours as read now, not with
         // constants, so the check holds under whatever colours the window layer reports. The
         // system colour entry further down relies on the same link.
         EXPECT_EQ(label.text_colour, GetSysColor(COLOR_BTNTEXT));
         EXPECT_EQ(label.back_colour, GetSysColor(COLOR_BTNFACE));
         ASSERT_NE(label.face, nullptr);
         EXPECT_STREQ(label.face, "MS Sans Serif");
         EXPECT_EQ(label.size, 80);
         EXPECT_NE(label.bold, 0);
     }},
    {"horizontal lines alone make the default row 21 pixels",
     [](GridHost& h) { h.params.flags_ex = GRIDFX_HLINES; },
     [](GridHost&, HWND grid) {
         // The line adds one pixel to the default of 20, and row 2, which was given no height of
         // its own, follows the new default. The next entry adds the thin flag and stays at 20.
         EXPECT_EQ(GRIDTBLGetDefaultRowHeight(grid), 21);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), 21);
         EXPECT_EQ(GRIDTBLGetFlagsEx(grid), 1u);
     }},
    {"thin horizontal lines keep the default row at 20",
     [](GridHost& h) { h.params.flags_ex = GRIDFX_HLINES | GRIDFX_THIN_HLINES; },
     [](GridHost&, HWND grid) { EXPECT_EQ(GRIDTBLGetDefaultRowHeight(grid), 20); }},
    {"the label sizes of the record are applied, the creation bits are not kept",
     [](GridHost& h) {
         // The high bits ask for the label sizes to be used and must be gone from the flags read
         // back below, where the grid line flag alone remains. The next entry gives the same sizes
         // without these bits.
         h.params.flags = 0x30000000u | GRIDF_GRID_LINES;
         h.params.label_column_width = 50;
         h.params.label_row_height = 30;
     },
     [](GridHost&, HWND grid) {
         // Label sizes read back one less than the record's value: 50 gives 49 and 30 gives 29.
         // Data columns have no such difference, as column 1 shows with 80.
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 49);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 0), 29);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 80);
         EXPECT_EQ(GRIDTBLGetFlags(grid), static_cast<uint32_t>(GRIDF_GRID_LINES));
     }},
    {"label sizes without the flag are not applied",
     [](GridHost& h) {
         h.params.label_column_width = 50;
         h.params.label_row_height = 30;
     },
     [](GridHost&, HWND grid) {
         // The record's 50 and 30 are ignored and the label defaults stay, again read back one
         // less: 39 for a column of 40 pixels and 19 for a row of 20.
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 39);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 0), 19);
     }},
    {"drawing a stored text asks 1327 with the device context and the packed cell", nullptr,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetText(grid, 3, 2, "x");
         // Cleared after the text is stored and before the pump, so the requests examined below
         // come from painting alone.
         host.clear_logs();
         host.pump();
         bool drawn = false;
         // The cell travels as row times 256 plus column, so row 3 and column 2 give 0x302. A
         // non-zero wparam is the device context being drawn on; measuring, further down, passes 0
         // instead.
         for (const GridHostCall& c : host.calls_of(GRIDCB_CELLLOOK))
             drawn = drawn || (c.lparam == 0x302 && c.wparam != 0);
         EXPECT_TRUE(drawn);
         // An empty cell is drawn through 1344, not 1327.
         for (const GridHostCall& c : host.calls_of(GRIDCB_CELLLOOK)) EXPECT_NE(c.lparam, 0x402);
         host.clear_logs();
         // Cell (4, 2) is the empty cell that painting did not ask about through 1327. Here it is
         // measured with a text handed in by the caller, and then the request must appear, with
         // 0x402 for the cell and no device context.
         GRIDTBLGetTextHeight(grid, 4, 2, "yy");
         bool measured = false;
         for (const GridHostCall& c : host.calls_of(GRIDCB_CELLLOOK))
             measured = measured || (c.lparam == 0x402 && c.wparam == 0);
         EXPECT_TRUE(measured);
     }},
    {"a press over a data cell asks 1325 for the text under the mouse", nullptr,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetText(grid, 3, 2, "abc");
         host.pump();
         host.clear_logs();
         const POINT p = centre(grid, 3, 2);
         send_mouse(grid, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
         send_mouse(grid, WM_LBUTTONUP, 0, p.x, p.y);
         host.pump();
         const auto asked = host.calls_of(GRIDCB_CELLTEXT);
         // Without this guard the loop below would pass on an empty list. The loop then demands
         // that every request names the pressed cell, 0x302, and no neighbour.
         ASSERT_FALSE(asked.empty());
         for (const GridHostCall& c : asked) {
             EXPECT_EQ(c.lparam, 0x302);
             EXPECT_EQ(c.wparam, 0u);
         }
     }},
    {"a mouse move over a cell posts 1178 with the column, keys and row", nullptr,
     [](GridHost& host, HWND grid) {
         host.clear_logs();
         const POINT p = centre(grid, 4, 3);
         send_mouse(grid, WM_MOUSEMOVE, MK_SHIFT, p.x, p.y);
         host.pump();
         const auto moves = host.notes_of(GRIDN_MOUSEMOVE);
         ASSERT_EQ(moves.size(), 1u);
         EXPECT_TRUE(moves[0].posted);
         // The column sits in the top byte and the key state in the low word, so column 3 with
         // Shift held is 0x03000004. The row comes separately in lparam.
         EXPECT_EQ(moves[0].wparam, (3u << 24) | MK_SHIFT);
         EXPECT_EQ(moves[0].lparam, 4);
         // Below the last row: no cell, no notification.
         host.clear_logs();
         RECT client{};
         GetClientRect(grid, &client);
         // The x is still that of the valid cell, so only the height of the point, two pixels
         // above the client's lower edge, can be what suppresses the notification.
         send_mouse(grid, WM_MOUSEMOVE, 0, p.x, client.bottom - 2);
         host.pump();
         EXPECT_EQ(count_of(host, GRIDN_MOUSEMOVE), 0);
     }},
    {"a right press focuses the grid and posts 1176", nullptr,
     [](GridHost& host, HWND grid) {
         // The focus is first put on the frame, otherwise finding it on the grid after the press
         // would prove nothing.
         SetFocus(host.frame);
         host.clear_logs();
         const POINT p = centre(grid, 2, 5);
         send_mouse(grid, WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
         host.pump();
         EXPECT_EQ(GetFocus(), grid);
         const auto presses = host.notes_of(GRIDN_BUTTONDOWN);
         ASSERT_EQ(presses.size(), 1u);
         // The mask leaves out bits 16 to 23, which this entry does not check, and compares the
         // column byte and the key state: column 5 with the right button is 0x05000002.
         EXPECT_EQ(presses[0].wparam & 0xFF00FFFFu, (5u << 24) | MK_RBUTTON);
         EXPECT_EQ(presses[0].lparam, 2);
     }},
    {"a double click posts 1177 and drops the next move; a press clears that", nullptr,
     [](GridHost& host, HWND grid) {
         host.clear_logs();
         const POINT p = centre(grid, 2, 2);
         send_mouse(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, p.x, p.y);
         // The move is one pixel off the double click yet still inside the cell, so it would
         // normally be reported. The double click makes the grid drop it, and the count further
         // down must be 0.
         send_mouse(grid, WM_MOUSEMOVE, 0, p.x + 1, p.y);
         host.pump();
         ASSERT_EQ(count_of(host, GRIDN_DOUBLECLICK), 1);
         EXPECT_EQ(host.notes_of(GRIDN_DOUBLECLICK)[0].wparam, (2u << 24) | MK_LBUTTON);
         EXPECT_EQ(count_of(host, GRIDN_MOUSEMOVE), 0);
         // A second double click sets up the dropping again, and the press after it must cancel
         // that. The log is not cleared in between, so the final count of 1 is the last move
         // alone.
         send_mouse(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, p.x, p.y);
         send_mouse(grid, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
         send_mouse(grid, WM_LBUTTONUP, 0, p.x, p.y);
         send_mouse(grid, WM_MOUSEMOVE, 0, p.x + 2, p.y);
         host.pump();
         EXPECT_EQ(count_of(host, GRIDN_MOUSEMOVE), 1);
     }},
    {"mouse notifications arrive after the grid's own handling of the press",
     [](GridHost& h) { h.params.flags = GRIDF_SELECT_CELLS | GRIDF_SHOW_SELECTION; },
     [](GridHost& host, HWND grid) {
         host.clear_logs();
         const POINT p = centre(grid, 3, 3);
         send_mouse(grid, WM_MOUSEMOVE, 0, p.x, p.y);  // the hover test sets the normal cursor kind
         host.pump();
         host.clear_logs();
         send_mouse(grid, WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
         // Posted, so nothing reached the host yet, while the grid already acted.
         EXPECT_EQ(count_of(host, GRIDN_BUTTONDOWN), 0);
         // Read before any pump: the press has already made row 3 current although the host has
         // not yet received the button notification.
         EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
         send_mouse(grid, WM_LBUTTONUP, 0, p.x, p.y);
         host.pump();
         EXPECT_EQ(count_of(host, GRIDN_BUTTONDOWN), 1);
     }},
    {"1165 reaching the class sets the column and every whole-column selection", nullptr,
     [](GridHost&, HWND grid) {
         // The fields run first column, first row, last column, last row. Columns 0 to 2 are
         // selected over rows 0 to 10 and so count as whole columns, while the second rectangle
         // covers only rows 3 and 4.
         const GridSelectionRect columns{0, 0, 2, 10};  // from the label column
         GRIDTBLSetSelection(grid, &columns);
         const GridSelectionRect cells{6, 3, 7, 4};  // not whole columns
         GRIDTBLAddSelection(grid, &cells);
         // wparam names column 5 and lparam the new width of 33. Column 5 changes because it is
         // named, and 1 and 2 because they are selected whole. Column 0 keeps its 39 although the
         // selection includes it, and column 6 keeps 80 because its selection is partial.
         SendMessage(grid, GRIDN_COLUMNRESIZED, 5, 33);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 39);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 33);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 2), 33);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 3), 80);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 5), 33);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 6), 80);
     }},
    {"1167 reaching the class sets the row and every whole-row selection", nullptr,
     [](GridHost&, HWND grid) {
         const GridSelectionRect rows{0, 0, 10, 2};
         GRIDTBLSetSelection(grid, &rows);
         const GridSelectionRect cells{3, 6, 4, 7};
         GRIDTBLAddSelection(grid, &cells);
         // The same rule turned round: row 5 is named and rows 1 and 2 are selected over all
         // columns, so these three become 33. Label row 0 keeps its height, and so does row 6, of
         // which only columns 3 and 4 are selected.
         SendMessage(grid, GRIDN_ROWRESIZED, 5, 33);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 0), 19);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 33);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), 33);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 20);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 5), 33);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 6), 20);
     }},
    {"a swallowed 1165 changes no width", nullptr,
     [](GridHost& host, HWND grid) {
         // The host takes the message before the class acts on it. Were it let through, the
         // selected columns 2 to 4 would become 50; the loop also covers the neighbours 1 and 5.
         host.swallow.insert(GRIDN_COLUMNRESIZED);
         const GridSelectionRect columns{2, 0, 4, 10};
         GRIDTBLSetSelection(grid, &columns);
         SendMessage(grid, GRIDN_COLUMNRESIZED, 3, 50);
         for (int c = 1; c <= 5; ++c) EXPECT_EQ(GRIDTBLGetColumnWidth(grid, c), 80) << c;
     }},
    {"1124 reaching the class starts editing the record's cell (its own text, not the record's)",
     [](GridHost& h) { h.params.flags = GRIDF_EDIT; },
     [](GridHost& host, HWND grid) {
         GRIDTBLSetText(grid, 2, 3, "own");
         // The text differs from the one stored in the cell, so the editor's content shows which
         // of the two was used: the record supplies only the row and column.
         char text[] = "start";
         GridCellText cell{2, 3, text};
         SendMessage(grid, GRIDN_STARTEDIT, 0, reinterpret_cast<LPARAM>(&cell));
         host.pump();
         ASSERT_NE(GRIDTBLInEdit(grid), 0);
         char shown[32] = {};
         GetWindowTextA(GRIDTBLGetEditHandle(grid), shown, sizeof shown);
         EXPECT_STREQ(shown, "own");
         ASSERT_FALSE(host.edit_requests.empty());
         EXPECT_EQ(host.edit_requests.back().row, 2);
         EXPECT_EQ(host.edit_requests.back().column, 3);
         GRIDTBLEndEdit(grid, 0);
     }},
    {"1125 reaching the class stores the record's text", nullptr,
     [](GridHost&, HWND grid) {
         char text[] = "stored";
         GridCellText cell{4, 2, text};
         SendMessage(grid, GRIDN_STORETEXT, 0, reinterpret_cast<LPARAM>(&cell));
         char buffer[16];
         EXPECT_STREQ(GRIDTBLGetText(grid, 4, 2, buffer, 16), "stored");
     }},
    {"notifications the class answers with 0", nullptr,
     [](GridHost&, HWND grid) {
         for (UINT m : {GRIDN_CURRENTCELL, GRIDN_SELECTION, GRIDN_BUTTONDOWN, GRIDN_DOUBLECLICK, GRIDN_MOUSEMOVE,
                        GRIDN_BUTTONUP, GRIDN_LEFTOFSTART, GRIDN_RIGHTOFEND, GRIDN_ABOVETOP, GRIDN_BELOWBOTTOM,
                        GRIDN_PAINTED, GRIDN_BEFORESCROLL, GRIDN_AFTERSCROLL, GRIDN_TRACKINGLOST}) {
             SCOPED_TRACE(m);
             EXPECT_EQ(SendMessage(grid, m, 3, 4), 0);
         }
         // The messages above all carried 3 and 4. Had one been treated like a resize, column 3 or
         // row 3 would now measure 4.
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 3), 80);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 20);
     }},
    {"1184 loads the cursor of its kind and keeps it", nullptr,
     [](GridHost& host, HWND grid) {
         SendMessage(grid, GRIDN_CURSORKIND, 2, 0);
         EXPECT_EQ(winsys::cursor_name(), "sizens");
         SendMessage(grid, GRIDN_CURSORKIND, 3, 0);
         EXPECT_EQ(winsys::cursor_name(), "sizewe");
         // Kind 4 without a column move in progress: the arrow.
         SendMessage(grid, GRIDN_CURSORKIND, 4, 0);
         EXPECT_EQ(winsys::cursor_name(), "arrow");
         // A held cursor is shown on WM_SETCURSOR after a move inside.
         send_mouse(grid, WM_MOUSEMOVE, 0, 60, 30);
         SendMessage(grid, GRIDN_CURSORKIND, 2, 0);
         // Removes the cursor set by the line before, so finding it again below proves that
         // WM_SETCURSOR put it back. The log must also hold no new 1184, since the held cursor is
         // shown without asking the host.
         SetCursor(nullptr);
         host.clear_logs();
         EXPECT_EQ(SendMessage(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), HTCLIENT), 0);
         EXPECT_EQ(winsys::cursor_name(), "sizens");
         EXPECT_EQ(count_of(host, GRIDN_CURSORKIND), 0);
     }},
    {"a non-client move drops the held cursor at the next WM_SETCURSOR", nullptr,
     [](GridHost& host, HWND grid) {
         SendMessage(grid, GRIDN_CURSORKIND, 3, 0);
         // Only marks the held cursor as out of date. The next WM_SETCURSOR lets go of it by
         // sending, not posting, a single 1184 of kind 0.
         SendMessage(grid, WM_NCMOUSEMOVE, HTBORDER, 0);
         host.clear_logs();
         EXPECT_EQ(SendMessage(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), HTCLIENT), 0);
         const auto kinds = host.notes_of(GRIDN_CURSORKIND);
         ASSERT_EQ(kinds.size(), 1u);
         EXPECT_EQ(kinds[0].wparam, 0u);
         EXPECT_FALSE(kinds[0].posted);
         // Holding none now, the next WM_SETCURSOR asks the host.
         send_mouse(grid, WM_MOUSEMOVE, 0, 60, 30);
         // Cleared after the move so that the one cursor request counted below belongs to
         // WM_SETCURSOR.
         host.clear_logs();
         SendMessage(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), HTCLIENT);
         EXPECT_EQ(host.calls_of(GRIDCB_SETCURSOR).size(), 1u);
     }},
    {"a system colour change gives the label attribute the button colours", nullptr,
     [](GridHost&, HWND grid) {
         GridCellAttr label{};
         GRIDTBLGetLabelAttr(grid, &label);
         GridCellAttr other = label;
         // Both colours are changed in a copy of the label attribute, which makes the reset
         // visible. Flags and boldness stay as they were, and the checks at the end require that
         // the colour change leaves them alone.
         other.text_colour = RGB(1, 2, 3);
         other.back_colour = RGB(4, 5, 6);
         GRIDTBLSetLabelAttr(grid, &other);
         SendMessage(grid, WM_SYSCOLORCHANGE, 0, 0);
         GridCellAttr after{};
         GRIDTBLGetLabelAttr(grid, &after);
         EXPECT_EQ(after.text_colour, GetSysColor(COLOR_BTNTEXT));
         EXPECT_EQ(after.back_colour, GetSysColor(COLOR_BTNFACE));
         EXPECT_EQ(after.flags, label.flags);
         EXPECT_NE(after.bold, 0);
     }},
    {"gaining the focus repaints the current cell", nullptr,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetCurrentCell(grid, 4, 3);
         // Paints everything outstanding, so the update region read below holds only what the
         // focus message invalidated. The pump between the two halves does the same for losing the
         // focus.
         host.pump();
         SendMessage(grid, WM_SETFOCUS, 0, 0);
         RECT cell{};
         GRIDTBLGetCellRect(grid, 4, 3, &cell);
         // GetUpdateRgn copies into a region that must already exist, hence the empty one made
         // first. The caller owns it and deletes it after use, once for each half.
         HRGN update = CreateRectRgn(0, 0, 0, 0);
         GetUpdateRgn(grid, update, FALSE);
         EXPECT_TRUE(RectInRegion(update, &cell));
         DeleteObject(update);
         host.pump();
         SendMessage(grid, WM_KILLFOCUS, 0, 0);
         update = CreateRectRgn(0, 0, 0, 0);
         GetUpdateRgn(grid, update, FALSE);
         EXPECT_TRUE(RectInRegion(update, &cell));
         DeleteObject(update);
         EXPECT_EQ(count_of(host, GRIDN_TRACKINGLOST), 0);
     }},
    {"the editor's colour comes from its cell; other controls get 0",
     [](GridHost& h) { h.params.flags = GRIDF_EDIT; },
     [](GridHost& host, HWND grid) {
         GridCellAttr a{};
         GRIDTBLGetCellAttr(grid, &a);
         a.text_colour = RGB(200, 10, 10);
         a.back_colour = RGB(10, 200, 10);
         GRIDTBLSetAttr(grid, 2, 2, &a);
         ASSERT_NE(GRIDTBLStartEdit(grid, 2, 2, "x"), 0);
         host.pump();
         HDC dc = winsys_canvas(10, 10);
         const LRESULT brush = SendMessage(grid, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                           reinterpret_cast<LPARAM>(GRIDTBLGetEditHandle(grid)));
         EXPECT_NE(brush, 0);
         EXPECT_EQ(GetTextColor(dc), RGB(200, 10, 10));
         EXPECT_EQ(GetBkColor(dc), RGB(10, 200, 10));
         // The frame stands in for a control that is not the editor: same message and same device
         // context, but no brush in return.
         EXPECT_EQ(SendMessage(grid, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(host.frame)),
                   0);
         DeleteDC(dc);
         GRIDTBLEndEdit(grid, 0);
     }},
    {"typing into an editor whose cell may grow grows the row; one that may not keeps it",
     [](GridHost& h) {
         h.params.flags = GRIDF_EDIT;
         h.editor_style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL;
     },
     [](GridHost& host, HWND grid) {
         const char* tall = "a\r\nb\r\nc\r\nd";
         for (uint32_t flags : {0x10u | 0x800u, 0x10u}) {
             SCOPED_TRACE(flags);
             GridCellAttr a{};
             GRIDTBLGetCellAttr(grid, &a);
             a.flags = flags;
             GRIDTBLSetAttr(grid, 2, 1, &a);
             // The first pass leaves the row taller, so each pass must start from 20 again for the
             // second one to show that nothing grew.
             GRIDTBLSetRowHeight(grid, 2, 20);
             ASSERT_NE(GRIDTBLStartEdit(grid, 2, 1, "a"), 0);
             host.pump();
             HWND editor = GRIDTBLGetEditHandle(grid);
             SetWindowTextA(editor, tall);
             // The editor's notification is sent by hand, with the control's id in the low word
             // and EN_UPDATE in the high word, and the editor's handle in lparam.
             SendMessage(grid, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(editor), EN_UPDATE),
                         reinterpret_cast<LPARAM>(editor));
             const int want = (flags & 0x800u) != 0 ? GRIDTBLGetTextHeight(grid, 2, 1, tall) : 20;
             // Makes sure the four lines really need more than 20 pixels; otherwise the pass
             // without bit 0x800 would succeed for the wrong reason.
             EXPECT_GT(GRIDTBLGetTextHeight(grid, 2, 1, tall), 20);
             EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), want);
             GRIDTBLEndEdit(grid, 0);
         }
         // Other commands answer 0.
         EXPECT_EQ(SendMessage(grid, WM_COMMAND, MAKEWPARAM(1, 0), 0), 0);
     }},
    {"an editor whose cell may shrink shrinks the row to the tallest text of the row",
     [](GridHost& h) {
         h.params.flags = GRIDF_EDIT;
         h.editor_style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL;
     },
     [](GridHost& host, HWND grid) {
         GridCellAttr a{};
         GRIDTBLGetCellAttr(grid, &a);
         a.flags = 0x10u | 0x400u;
         GRIDTBLSetAttr(grid, 2, 1, &a);
         a.flags = 0x10u;
         GRIDTBLSetAttr(grid, 2, 3, &a);
         GRIDTBLSetText(grid, 2, 3, "p\r\nq");
         // Starts well above what either text needs, so the row has room to shrink. Only the
         // edited cell carries bit 0x400; column 3 takes part through its two-line text.
         GRIDTBLSetRowHeight(grid, 2, 100);
         ASSERT_NE(GRIDTBLStartEdit(grid, 2, 1, "a"), 0);
         host.pump();
         HWND editor = GRIDTBLGetEditHandle(grid);
         SetWindowTextA(editor, "b");
         SendMessage(grid, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(editor), EN_UPDATE),
                     reinterpret_cast<LPARAM>(editor));
         const int other = GRIDTBLGetTextHeight(grid, 2, 3, "p\r\nq");
         // The two candidate heights must differ, or the next check could not tell the tallest
         // text of the row from the edited one.
         EXPECT_GT(other, GRIDTBLGetTextHeight(grid, 2, 1, "b"));
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), other);
         GRIDTBLEndEdit(grid, 0);
     }},
    {"destroying the window during an edit stores nothing",
     [](GridHost& h) { h.params.flags = GRIDF_EDIT; },
     [](GridHost& host, HWND grid) {
         ASSERT_NE(GRIDTBLStartEdit(grid, 2, 2, "x"), 0);
         host.pump();
         // The text now differs from what editing began with, so a store on the way out would have
         // something to deliver. The log belongs to the host and can still be read once the window
         // is gone.
         SetWindowTextA(GRIDTBLGetEditHandle(grid), "changed");
         host.clear_logs();
         DestroyWindow(grid);
         host.pump();
         EXPECT_EQ(count_of(host, GRIDN_STORETEXT), 0);
         EXPECT_FALSE(IsWindow(grid));
     }},
    {"a size that shrinks the scroll range brings the offset back and repaints everything",
     [](GridHost& h) { h.params.rows = 40; },
     [](GridHost& host, HWND grid) {
         SetWindowPos(grid, nullptr, 0, 0, 400, 200, SWP_NOZORDER | SWP_NOMOVE);
         host.pump();
         // Forty rows of 20 pixels need far more than a window 200 high, so the grid can scroll
         // down. The top row is read back rather than taken to be 30, since the grid may limit it.
         GRIDTBLSetLeftTop(grid, 1, 30);
         host.pump();
         const int top = GRIDTBLGetTopRow(grid);
         ASSERT_GT(top, 1);
         // At 1000 pixels the forty rows and the label row, about 820 together, fit at once, so
         // the old offset is too large. No pump follows, because painting would empty the update
         // region that is compared with the whole client area.
         SetWindowPos(grid, nullptr, 0, 0, 400, 1000, SWP_NOZORDER | SWP_NOMOVE);
         EXPECT_LT(GRIDTBLGetTopRow(grid), top);
         RECT client{};
         GetClientRect(grid, &client);
         HRGN update = CreateRectRgn(0, 0, 0, 0);
         GetUpdateRgn(grid, update, FALSE);
         HRGN whole = CreateRectRgnIndirect(&client);
         EXPECT_TRUE(EqualRgn(update, whole));
         DeleteObject(update);
         DeleteObject(whole);
     }},
    {"a moved window puts the editor back over its cell",
     [](GridHost& h) { h.params.flags = GRIDF_EDIT; },
     [](GridHost& host, HWND grid) {
         ASSERT_NE(GRIDTBLStartEdit(grid, 3, 2, "e"), 0);
         host.pump();
         HWND editor = GRIDTBLGetEditHandle(grid);
         RECT placed{};
         GetWindowRect(editor, &placed);
         // GetWindowRect gives screen coordinates. The rectangle is converted as two points into
         // the grid's client area, so the positions before and after are compared on the same
         // footing.
         MapWindowPoints(nullptr, grid, reinterpret_cast<POINT*>(&placed), 2);
         MoveWindow(editor, 300, 200, 10, 10, TRUE);
         WINDOWPOS pos{};
         pos.hwnd = grid;
         // The flags say that neither position, size nor order changed, yet the message alone must
         // make the grid place its editor again after it was pushed aside.
         pos.flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
         SendMessage(grid, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
         RECT back{};
         GetWindowRect(editor, &back);
         MapWindowPoints(nullptr, grid, reinterpret_cast<POINT*>(&back), 2);
         EXPECT_EQ(back.left, placed.left);
         EXPECT_EQ(back.top, placed.top);
         // Moved to the placement less one pixel each way.
         EXPECT_EQ(back.right - back.left, host.edit_requests.back().width - 1);
         EXPECT_EQ(back.bottom - back.top, host.edit_requests.back().height - 1);
         GRIDTBLEndEdit(grid, 0);
     }},
    {"a look whose delete flag is set loses its brush after measuring and after the start of editing",
     [](GridHost& h) { h.params.flags = GRIDF_EDIT; },
     [](GridHost& host, HWND grid) {
         GRIDTBLSetText(grid, 2, 2, "text");
         host.pump();
         GridCellLook look{};
         look.brush = CreateSolidBrush(RGB(1, 2, 3));
         look.delete_brush = 1;
         host.looks[{2, 2}] = look;
         GRIDTBLGetTextHeight(grid, 2, 2, "m");
         // The host's map received a copy of the look, but the brush handle is the same, so it can
         // be queried here. A type of 0 means the object no longer exists.
         EXPECT_EQ(GetObjectType(look.brush), 0u);
         // The first brush is gone, so a new one is needed for the second half. Cell (4, 4) holds
         // no text, which is why the start of editing asks through the empty-cell request, with
         // wparam 0.
         look.brush = CreateSolidBrush(RGB(1, 2, 3));
         host.looks[{2, 2}] = look;
         host.looks[{4, 4}] = look;
         host.clear_logs();
         ASSERT_NE(GRIDTBLStartEdit(grid, 4, 4, "x"), 0);
         host.pump();
         bool asked = false;
         for (const GridHostCall& c : host.calls_of(GRIDCB_EMPTYTEXT))
             asked = asked || (c.wparam == 0 && c.row == 4 && c.column == 4);
         EXPECT_TRUE(asked);
         GRIDTBLEndEdit(grid, 0);
         // Emptied before the next pump, so the painting that follows the end of editing is no
         // longer handed a look with this brush.
         host.looks.clear();
         host.pump();
         EXPECT_EQ(GetObjectType(look.brush), 0u);
     }},
    {"WM_SETCURSOR does not pass on to the parent", nullptr,
     [](GridHost& host, HWND grid) {
         int asked_parent = 0;
         (void)host;
         send_mouse(grid, WM_MOUSEMOVE, 0, 60, 30);
         WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(host.frame, GWLP_WNDPROC));
         // A window procedure must be a plain function pointer, so the lambda cannot capture the
         // counter; a static pointer leads it there instead. Default handling in a child window
         // would offer WM_SETCURSOR to the parent first, and that is what the count would reveal.
         static int* counter = nullptr;
         counter = &asked_parent;
         SetWindowLongPtr(host.frame, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                              if (m == WM_SETCURSOR) ++*counter;
                              return DefWindowProcA(w, m, wp, lp);
                          }));
         EXPECT_EQ(SendMessage(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), HTCLIENT), 0);
         EXPECT_EQ(asked_parent, 0);
         // The frame gets its own procedure back before the counter goes out of scope, because the
         // static pointer must not be followed after that and the host still needs its messages
         // while it is torn down.
         SetWindowLongPtr(host.frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
     }},
};

class GridProtocol : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
};

TEST_F(GridProtocol, EachStepAsTheHostSeesIt) {
    for (const ProtocolCase& c : kProtocolCases) {
        SCOPED_TRACE(c.what);
        // Built inside the loop, so logs, swallowed messages, looks and the window start fresh for
        // every entry and go away before the next.
        GridHost host;
        // Entries without preparation hold an empty function, and calling one would throw.
        if (c.prepare) c.prepare(host);
        HWND grid = host.create();
        // Unlike a failure inside a check, this one leaves the test itself, so the remaining
        // entries are not run.
        ASSERT_NE(grid, nullptr);
        host.pump();
        c.check(host, grid);
    }
}

}  // namespace
