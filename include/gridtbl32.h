/* The grid library gridtbl32: the window class "GRIDTBL32" and its exported
 * C interface.
 *
 * A host creates a "GRIDTBL32" child window whose CREATESTRUCT.lpCreateParams
 * points to a GridCreateParams record, then drives the grid through the
 * GRIDTBL functions below. The grid asks the host for cell texts, cell looks
 * and the paint of its window through the host callback of the record, and
 * reports what happened by sending or posting notification messages (1124 to
 * 1343) to its own window, which the host sees by subclassing it.
 *
 * Rows and columns count from 0; the row and column counts hold the index of
 * the LAST row and column. Row 0 and column 0 are label cells by default. A
 * column index travels in 8 bits, so a grid holds at most 255 columns (a
 * larger count is refused). Every export takes the grid window first and
 * checks no window: pass only grid windows.
 *
 * Records are native structures of the platform (pointers and handles are
 * pointer-sized); their fields keep the documented order. */
#ifndef GRIDTBL32_H
#define GRIDTBL32_H

#include <stdint.h>

#include "winsys/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(GRIDTBL32_BUILD)
#define GRIDTBL_API __attribute__((visibility("default")))
#else
#define GRIDTBL_API
#endif

/* ---- Records ------------------------------------------------------------------ */

/* The host callback: datum is the host datum of the creation record; code is
 * one of the GRIDCB_ codes; the packed cell lparam is column | row << 8. */
typedef LRESULT (*GridHostCallback)(void* datum, UINT code, WPARAM wparam, LPARAM lparam);

/* The default painter handed to the host in a GridPaintRequest: it paints
 * the rectangle through GRIDTBLPaint. The first argument is not read. */
typedef int (*GridDefaultPainter)(void* unused, HDC dc, const RECT* rect, HWND hwnd);

/* The creation record (read only during WM_CREATE). */
typedef struct GridCreateParams {
    GridHostCallback callback;
    void* datum;                 /* passed back as the callback's first argument */
    uint32_t flags;              /* GRIDF_ flags; 0x30000000 only here */
    uint32_t flags_ex;           /* GRIDFX_ flags */
    int32_t rows;                /* initial row count (0: a grid without rows) */
    int32_t columns;             /* initial column count (at least 1) */
    int32_t label_column_width;  /* applied with GRIDF_LABEL_SIZES */
    int32_t label_row_height;    /* applied with GRIDF_LABEL_SIZES */
    uint32_t unread[2];
    uint32_t text_inset;         /* low word 0xFFFF: automatic; else pixels */
} GridCreateParams;

/* A rectangle of cells, all four inclusive. */
typedef struct GridSelectionRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} GridSelectionRect;

/* A cell attribute. Face and join are borrowed from the caller when passed in,
 * and borrowed from the grid when read out. */
typedef struct GridCellAttr {
    uint32_t flags;              /* GRIDA_ flags */
    COLORREF text_colour;
    COLORREF back_colour;        /* 0xE0E0E0 in a fresh record */
    const char* face;            /* null: "System" */
    int32_t size;                /* tenths of a point */
    int32_t bold;
    int32_t italic;
    int32_t strike_out;
    int32_t underline;
    HFONT font;                  /* supplied font, used as it is and never deleted; 0: made */
    uint16_t text_limit;         /* with GRIDA_TEXT_LIMIT */
    uint16_t reserved;
    GridSelectionRect* join;     /* with GRIDA_JOINED */
} GridCellAttr;

/* What the host answers to GRIDCB_CELLLOOK and GRIDCB_EMPTYTEXT (owned by the
 * host). Colours, brush and focus apply only to cells whose row and column
 * are both non-zero; the font to every cell. */
typedef struct GridCellLook {
    COLORREF text_colour;
    COLORREF back_colour;
    HFONT font;                  /* 0: the attribute's font */
    HBRUSH brush;                /* 0: a brush of COLOR_WINDOW for this drawing */
    HBRUSH second_brush;         /* the host's; not read by the grid */
    int32_t delete_brush;        /* non-zero: the grid deletes brush after each use */
    int32_t focus;               /* non-zero: a dotted focus frame */
} GridCellLook;

/* GRIDCB_PAINT's request: BeginPaint's record and the default painter. */
typedef struct GridPaintRequest {
    PAINTSTRUCT paint;
    GridDefaultPainter painter;
} GridPaintRequest;

/* A cell and a text: GRIDCB_EMPTYTEXT (the host fills text) and the editing
 * notifications. */
typedef struct GridCellText {
    int32_t row;
    int32_t column;
    char* text;
} GridCellText;

/* GRIDCB_EDITOR's request, in the grid's client coordinates. */
typedef struct GridEditRequest {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t row;
    int32_t column;
} GridEditRequest;

/* A print job (owned by the caller): the grid, the device context, the print
 * flags (0x01 cells filled white, 0x02 text in black, 0x04 raised labels
 * drawn flat, 0x08 labels drawn as data cells, 0x10 no grid lines, 0x40 no
 * frame around the printed area, 0x80 no outside area) and the page in
 * device units; the rest is the current page, laid out by the grid. */
typedef struct GridPrintJob {
    HWND window;
    HDC dc;
    uint32_t flags;
    RECT page;
    RECT printed;                /* the printed rectangle of the current page */
    int32_t xoff;                /* offsets of the current page in device units */
    int32_t yoff;
    int32_t page_number;         /* 0 before the first page */
    int32_t first_row;
    int32_t first_column;
    int32_t last_row;            /* -1 before the first page */
    int32_t last_column;
} GridPrintJob;

/* ---- Flags -------------------------------------------------------------------- */

enum {
    GRIDF_ROW_RESIZE = 0x00000001,
    GRIDF_COLUMN_RESIZE = 0x00000002,
    GRIDF_EDIT_LABEL_COLUMNS = 0x00000004,
    GRIDF_EDIT_LABEL_ROWS = 0x00000008,
    GRIDF_EDIT = 0x00000010,
    GRIDF_GRID_LINES = 0x00000020,
    GRIDF_SHOW_SELECTION = 0x00000040,
    GRIDF_SELECT_ALL = 0x00000080,
    GRIDF_SELECT_CELLS = 0x00000100,
    GRIDF_SELECT_ROWS = 0x00000200,
    GRIDF_SELECT_COLUMNS = 0x00000400,
    GRIDF_DRAG_SELECT = 0x00000800,
    GRIDF_SHIFT_SELECT = 0x00001000,
    GRIDF_CTRL_SELECT = 0x00002000,
    GRIDF_HSCROLL_ALWAYS = 0x00004000,
    GRIDF_VSCROLL_ALWAYS = 0x00008000,
    GRIDF_FIT_ROWS = 0x00010000,
    GRIDF_HRANGE_EXACT = 0x00020000,
    GRIDF_VRANGE_EXACT = 0x00040000,
    GRIDF_VTHUMB_PIXELS = 0x00080000,
    GRIDF_ROW_NUMBERS = 0x00100000,
    GRIDF_ROW_LETTERS = 0x00200000,
    GRIDF_COLUMN_NUMBERS = 0x00400000,
    GRIDF_COLUMN_LETTERS = 0x00800000,
    GRIDF_RAISED_LABEL_COLUMNS = 0x01000000,
    GRIDF_RAISED_LABEL_ROWS = 0x02000000,
    GRIDF_NO_ROWS = 0x04000000,
    GRIDF_RIGHT_TO_LEFT = 0x08000000,
    GRIDF_LABEL_SIZES = 0x10000000,
    GRIDF_CREATE_ONLY = 0x30000000,
    GRIDF_HBAR_BY_HOST = 0x40000000,
    GRIDF_VBAR_BY_HOST = (int)0x80000000
};

enum {
    GRIDFX_HLINES = 0x1,
    GRIDFX_VLINES = 0x2,
    GRIDFX_THIN_HLINES = 0x4
};

enum {
    GRIDA_ALIGN_MASK = 0x00000003,
    GRIDA_MULTILINE = 0x00000010,
    GRIDA_WORDBREAK = 0x00000200,
    GRIDA_ROW_SHRINKS = 0x00000400,
    GRIDA_ROW_GROWS = 0x00000800,
    GRIDA_TOP = 0x00001000,
    GRIDA_TEXT_LIMIT = 0x00008000,
    GRIDA_LIMIT_JUMPS = 0x10000000,
    GRIDA_NO_CLIP = 0x20000000,
    GRIDA_JOINED = 0x40000000,
    GRIDA_RTL_READING = (int)0x80000000
};

/* Field mask bits of GRIDTBLModifyAttrStruct. */
enum {
    GRIDM_FLAGS = 0x001,
    GRIDM_BACK_COLOUR = 0x002,
    GRIDM_TEXT_COLOUR = 0x004,
    GRIDM_FACE = 0x008,
    GRIDM_SIZE = 0x010,
    GRIDM_BOLD = 0x020,
    GRIDM_ITALIC = 0x040,
    GRIDM_UNDERLINE = 0x080,
    GRIDM_STRIKE_OUT = 0x100,
    GRIDM_FONT = 0x200,
    GRIDM_TEXT_LIMIT = 0x400,
    GRIDM_JOIN = 0x800
};

/* ---- Host callback codes ------------------------------------------------------ */

enum {
    GRIDCB_CELLTEXT = 1325,      /* lparam packed cell: the text under the mouse */
    GRIDCB_PAINT = 1326,         /* wparam GridPaintRequest*, lparam the window */
    GRIDCB_CELLLOOK = 1327,      /* wparam dc or 0, lparam packed cell: GridCellLook* or 0 */
    GRIDCB_HOSTMOVES = 1332,
    GRIDCB_EDITOR = 1335,
    GRIDCB_MAYRESIZE = 1336,
    GRIDCB_RTLOPTIONS = 1339,    /* extra ExtTextOut options for right-to-left text */
    GRIDCB_SORTUP = 1340,        /* lparam column: non-zero, the arrow points up */
    GRIDCB_NOSORTARROW = 1341,   /* lparam column: non-zero, no arrow */
    GRIDCB_SETCURSOR = 1342,
    GRIDCB_KEEPSCROLL = 1343,
    GRIDCB_EMPTYTEXT = 1344      /* wparam dc or 0, lparam GridCellText*: GridCellLook* or 0 */
};

/* ---- Notifications (sent or posted to the grid's own window) ------------------ */

enum {
    GRIDN_STARTEDIT = 1124,
    GRIDN_STORETEXT = 1125,
    GRIDN_ENDINGEDIT = 1126,
    GRIDN_MAYRESIZECOLUMN = 1164,
    GRIDN_COLUMNRESIZED = 1165,
    GRIDN_MAYRESIZEROW = 1166,
    GRIDN_ROWRESIZED = 1167,
    GRIDN_COLUMNMOVED = 1168,
    GRIDN_CURRENTCELL = 1174,
    GRIDN_SELECTION = 1175,
    GRIDN_BUTTONDOWN = 1176,
    GRIDN_DOUBLECLICK = 1177,
    GRIDN_MOUSEMOVE = 1178,
    GRIDN_BUTTONUP = 1179,
    GRIDN_CURSORKIND = 1184,
    GRIDN_LEFTOFSTART = 1194,
    GRIDN_RIGHTOFEND = 1195,
    GRIDN_ABOVETOP = 1196,
    GRIDN_BELOWBOTTOM = 1197,
    GRIDN_EDITKEYDOWN = 1204,
    GRIDN_EDITKEYUP = 1205,
    GRIDN_EDITCHAR = 1206,
    GRIDN_SCROLLED = 1216,
    GRIDN_EDITLOSTFOCUS = 1217,
    GRIDN_PAINTED = 1328,
    GRIDN_BEFORESCROLL = 1329,
    GRIDN_AFTERSCROLL = 1330,
    GRIDN_SELECTIONFRAME = 1331,
    GRIDN_COLUMNSCHANGED = 1333,
    GRIDN_TRACKINGLOST = 1334,
    GRIDN_DRAWRESIZELINE = 1337
};

/* ---- Exports ------------------------------------------------------------------ */

/* The library's attach entry: at DLL_PROCESS_ATTACH (1) it registers the
 * global class "GRIDTBL32" for the module and answers 1, or shows a warning
 * box and answers 0 when the class cannot be registered; other reasons answer
 * 1. It runs when the library is loaded; a failure then ends the process
 * with status 1. */
GRIDTBL_API BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

/* The class procedure. */
GRIDTBL_API LRESULT GRIDTBLWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

/* Cells and attributes. GRIDTBLGetText copies at most size - 1 characters and
 * terminates (nothing for size 0); GRIDTBLIndexAsAlpha writes letters at the
 * end of buffer (size at least 1) and returns the first; GRIDTBLGetRowText
 * returns a pointer to the terminator it wrote. */
GRIDTBL_API int GRIDTBLAddJoin(HWND hwnd, const GridSelectionRect* rect);
GRIDTBL_API int GRIDTBLRemoveJoin(HWND hwnd, const GridSelectionRect* rect);
GRIDTBL_API void GRIDTBLClear(HWND hwnd);
GRIDTBL_API void GRIDTBLGetAttr(HWND hwnd, int row, int column, GridCellAttr* out);
GRIDTBL_API void GRIDTBLGetCellAttr(HWND hwnd, GridCellAttr* out);
GRIDTBL_API void GRIDTBLGetLabelAttr(HWND hwnd, GridCellAttr* out);
GRIDTBL_API void GRIDTBLSetCellAttr(HWND hwnd, const GridCellAttr* attr);
GRIDTBL_API void GRIDTBLSetLabelAttr(HWND hwnd, const GridCellAttr* attr);
GRIDTBL_API char* GRIDTBLGetRowText(HWND hwnd, int row, char* buffer, int size, char separator, char line_break);
GRIDTBL_API int GRIDTBLGetRowTextLength(HWND hwnd, int row);
GRIDTBL_API void GRIDTBLSetRowText(HWND hwnd, int row, const char* text, char separator, char line_break);
GRIDTBL_API char* GRIDTBLGetText(HWND hwnd, int row, int column, char* buffer, int size);
GRIDTBL_API int GRIDTBLGetTextLength(HWND hwnd, int row, int column);
GRIDTBL_API int GRIDTBLGetTextLimit(HWND hwnd, int row, int column);
GRIDTBL_API void GRIDTBLSetTextLimit(HWND hwnd, int row, int column, int limit);
GRIDTBL_API char* GRIDTBLIndexAsAlpha(int index, char* buffer, int size);
GRIDTBL_API char* GRIDTBLIndexAsNumber(int index, char* buffer);
GRIDTBL_API void GRIDTBLModifyAttr(HWND hwnd, int row, int column, const GridCellAttr* attr, uint32_t field_mask,
                                   uint32_t value_mask);
GRIDTBL_API void GRIDTBLModifyAttrStruct(GridCellAttr* target, const GridCellAttr* source, uint32_t field_mask,
                                         uint32_t value_mask);
GRIDTBL_API void GRIDTBLModifyRectAttr(HWND hwnd, const GridSelectionRect* rect, const GridCellAttr* attr,
                                       uint32_t field_mask, uint32_t value_mask);
GRIDTBL_API void GRIDTBLSetAttr(HWND hwnd, int row, int column, const GridCellAttr* attr);
GRIDTBL_API void GRIDTBLSetRectAttr(HWND hwnd, const GridSelectionRect* rect, const GridCellAttr* attr);
GRIDTBL_API void GRIDTBLSetRectText(HWND hwnd, const GridSelectionRect* rect, const char* text);
/* Over every selected rectangle; 0 when nothing is selected. */
GRIDTBL_API int GRIDTBLSetSelAttr(HWND hwnd, const GridCellAttr* attr);
GRIDTBL_API int GRIDTBLModifySelAttr(HWND hwnd, const GridCellAttr* attr, uint32_t field_mask, uint32_t value_mask);
GRIDTBL_API void GRIDTBLSetText(HWND hwnd, int row, int column, const char* text);
GRIDTBL_API void GRIDTBLSetTextPrim(HWND hwnd, int row, int column, const char* text);
GRIDTBL_API void GRIDTBLSetTextPrimRedraw(HWND hwnd, int row, int column, const char* text, int redraw);

/* Rows, columns and geometry. Sizes read outside 0 to the count answer 0. */
GRIDTBL_API void GRIDTBLAddIxoColumnPointer(HWND hwnd, int column, void* word);
GRIDTBL_API void* GRIDTBLGetIxoColumnPointer(HWND hwnd, int column);
GRIDTBL_API void GRIDTBLRemoveIxoColumnPointer(HWND hwnd, int column);
GRIDTBL_API void GRIDTBLGetCellRect(HWND hwnd, int row, int column, RECT* out);
GRIDTBL_API int GRIDTBLGetCellUnderPoint(HWND hwnd, int x, int y, POINT* out_cell);
GRIDTBL_API int GRIDTBLGetColumnWidth(HWND hwnd, int column);
GRIDTBL_API int GRIDTBLGetColumns(HWND hwnd);
GRIDTBL_API int GRIDTBLGetDefaultColumnWidth(HWND hwnd);
GRIDTBL_API int GRIDTBLGetDefaultRowHeight(HWND hwnd);
GRIDTBL_API int GRIDTBLGetFixedColumns(HWND hwnd);
GRIDTBL_API int GRIDTBLGetFixedRows(HWND hwnd);
GRIDTBL_API uint32_t GRIDTBLGetFlags(HWND hwnd);
GRIDTBL_API uint32_t GRIDTBLGetFlagsEx(HWND hwnd);
GRIDTBL_API int GRIDTBLGetFullTopRow(HWND hwnd);
GRIDTBL_API int GRIDTBLGetLabelColumns(HWND hwnd);
GRIDTBL_API int GRIDTBLGetLabelRows(HWND hwnd);
GRIDTBL_API int GRIDTBLGetLeftColumn(HWND hwnd);
GRIDTBL_API void GRIDTBLGetPageRect(HWND hwnd, RECT* out);
GRIDTBL_API int GRIDTBLGetRowHeight(HWND hwnd, int row);
GRIDTBL_API int GRIDTBLGetRows(HWND hwnd);
GRIDTBL_API int GRIDTBLGetTopRow(HWND hwnd);
GRIDTBL_API int GRIDTBLGetVisibleRows(HWND hwnd);
GRIDTBL_API void GRIDTBLInsertColumnsAfter(HWND hwnd, int column, int count);
GRIDTBL_API void GRIDTBLInsertRowsAfter(HWND hwnd, int row, int count);
GRIDTBL_API int GRIDTBLInvalidateAndEraseCell(HWND hwnd, int row, int column);
GRIDTBL_API int GRIDTBLInvalidateAndEraseColumn(HWND hwnd, int column);
GRIDTBL_API void GRIDTBLRemoveColumns(HWND hwnd, int first, int last);
GRIDTBL_API void GRIDTBLRemoveRows(HWND hwnd, int first, int last);
GRIDTBL_API void GRIDTBLSetColumnWidth(HWND hwnd, int column, int pixels);
GRIDTBL_API void GRIDTBLSetColumns(HWND hwnd, int count);
GRIDTBL_API void GRIDTBLSetDefaultColumnWidth(HWND hwnd, int pixels);
GRIDTBL_API void GRIDTBLSetDefaultRowHeight(HWND hwnd, int pixels);
GRIDTBL_API void GRIDTBLSetFixedColumns(HWND hwnd, int count);
GRIDTBL_API void GRIDTBLSetFixedRows(HWND hwnd, int count);
GRIDTBL_API void GRIDTBLSetFlags(HWND hwnd, uint32_t flags);
GRIDTBL_API void GRIDTBLSetFlagsEx(HWND hwnd, uint32_t flags);
GRIDTBL_API void GRIDTBLSetLabelColumns(HWND hwnd, int count);
GRIDTBL_API void GRIDTBLSetLabelRows(HWND hwnd, int count);
GRIDTBL_API int GRIDTBLSetRowHeight(HWND hwnd, int row, int pixels);
GRIDTBL_API void GRIDTBLSetRows(HWND hwnd, int count);
GRIDTBL_API void GRIDTBLSetSize(HWND hwnd, int rows, int columns);
GRIDTBL_API int GRIDTBLTestColumnFullyVisible(HWND hwnd, int column);
GRIDTBL_API int GRIDTBLTestColumnVisible(HWND hwnd, int column);
GRIDTBL_API void GRIDTBLUpdateRowHeight(HWND hwnd, int row);

/* Painting: 1 painted, 0 skipped. */
GRIDTBL_API int GRIDTBLPaint(HWND hwnd, HDC dc, const RECT* rect);
GRIDTBL_API void GRIDTBLSetGridColor(HWND hwnd, COLORREF horizontal, COLORREF vertical);
GRIDTBL_API void GRIDTBLSetOutsideColor(HWND hwnd, COLORREF colour);

/* Scrolling. */
GRIDTBL_API int GRIDTBLHasHScrollBar(HWND hwnd);
GRIDTBL_API int GRIDTBLHasVScrollBar(HWND hwnd);
GRIDTBL_API void GRIDTBLScrollToRow(HWND hwnd, int row);
GRIDTBL_API void GRIDTBLSetLeftTop(HWND hwnd, int column, int row);
GRIDTBL_API void GRIDTBLShowCell(HWND hwnd, int row, int column);

/* Text drawing and measuring. GRIDTBLDrawText's mode: 0x1 no wrapping, 0x2 do
 * not stop at the rectangle's bottom, 0x4 measure only; it returns the
 * height. A null text measures the cell's own text. */
GRIDTBL_API int GRIDTBLDrawText(HDC dc, HDC measure_dc, const char* text, int length, RECT* rect, UINT format,
                                UINT mode, SIZE* out_size);
GRIDTBL_API int GRIDTBLGetColumnTextWidth(HWND hwnd, int column, int skip_row);
GRIDTBL_API int GRIDTBLGetRowTextHeight(HWND hwnd, int row, int skip_column);
GRIDTBL_API int GRIDTBLGetTextExtent(HWND hwnd, int row, int column, const char* text, int* out_width,
                                     int* out_height);
GRIDTBL_API int GRIDTBLGetTextHeight(HWND hwnd, int row, int column, const char* text);
GRIDTBL_API int GRIDTBLGetTextWidth(HWND hwnd, int row, int column, const char* text);

/* Mouse tracking: 1 while a column is moved or resized. */
GRIDTBL_API int GRIDTBLIsMoveResizing(HWND hwnd);

/* In-place editing. GRIDTBLStartEdit answers non-zero when the editor opened;
 * GRIDTBLEndEdit 1 when an edit ended. */
GRIDTBL_API void GRIDTBLStartEditRequest(HWND hwnd, int row, int column, const char* text);
GRIDTBL_API int GRIDTBLStartEdit(HWND hwnd, int row, int column, const char* text);
GRIDTBL_API int GRIDTBLEndEdit(HWND hwnd, int store);
GRIDTBL_API int GRIDTBLInEdit(HWND hwnd);
GRIDTBL_API HWND GRIDTBLGetEditHandle(HWND hwnd);

/* Printing. GRIDTBLInitPrintJob returns the job; GRIDTBLPaginateTo answers 1
 * when the page was reached, else the number of the last page. */
GRIDTBL_API GridPrintJob* GRIDTBLInitPrintJob(GridPrintJob* job, HWND hwnd, HDC dc, const RECT* page, uint32_t flags);
GRIDTBL_API void GRIDTBLPaginate(GridPrintJob* job);
GRIDTBL_API int GRIDTBLPaginateTo(GridPrintJob* job, int page);
GRIDTBL_API void GRIDTBLPrintPage(GridPrintJob* job);

/* Keyboard: the neighbour of cell (x column, y row) for key 9 (Tab), -9
 * (Shift+Tab) or 37 to 40 (arrows); 1 when it moved. */
GRIDTBL_API int GRIDTBLGetRelativeCell(HWND hwnd, int key, POINT* cell);

/* Selection; indexes count from 1. An origin is a cell {x column, y row}.
 * GRIDTBLGetSelectionRegion returns a new region the caller deletes. */
GRIDTBL_API void GRIDTBLAddSelection(HWND hwnd, const GridSelectionRect* rect);
GRIDTBL_API void GRIDTBLAddSelectionOrg(HWND hwnd, const GridSelectionRect* rect, const POINT* origin);
GRIDTBL_API void GRIDTBLChangeSelection(HWND hwnd, const GridSelectionRect* rect, int index);
GRIDTBL_API void GRIDTBLClearSelection(HWND hwnd);
GRIDTBL_API void GRIDTBLDelSelection(HWND hwnd, int index);
GRIDTBL_API int GRIDTBLGetCurrentColumn(HWND hwnd);
GRIDTBL_API int GRIDTBLGetCurrentRow(HWND hwnd);
GRIDTBL_API int GRIDTBLGetSelection(HWND hwnd, GridSelectionRect* out, int index);
GRIDTBL_API HRGN GRIDTBLGetSelectionRegion(HWND hwnd);
GRIDTBL_API int GRIDTBLGetSelectionSize(HWND hwnd);
GRIDTBL_API void GRIDTBLSetCurrentCell(HWND hwnd, int row, int column);
GRIDTBL_API void GRIDTBLSetFocusToCell(HWND hwnd, int row, int column);
GRIDTBL_API void GRIDTBLSetSelection(HWND hwnd, const GridSelectionRect* rect);
GRIDTBL_API void GRIDTBLSetSelectionCorner(HWND hwnd, int column, int row);
GRIDTBL_API void GRIDTBLSetSelectionCornerPrim(HWND hwnd, int column, int row);
GRIDTBL_API void GRIDTBLSetSelectionOrg(HWND hwnd, const GridSelectionRect* rect, const POINT* origin);

#ifdef __cplusplus
}
#endif

#endif /* GRIDTBL32_H */
