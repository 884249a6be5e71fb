// Chart windows (see mwchart.h).
#include "mswin/mwchart.h"

#include <strings.h>

#include <cstdio>

#include "integration/chartsupport.h"
#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwtooltip.h"
#include "pi/pidriver.h"
#include "pi/pigraph.h"
#include "platform/chart/sti32.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_msg.h"

namespace {

// Shows charts drawn by the chart library in child windows of a form. A created window is tied to
// its MwGraphNode, which holds the shared state: window, bitmap, rectangle and the chart_drawn
// flag. A rebuild renders into the node's bitmap and copies it to the window; later paints and
// plain shows copy the same bitmap without calling the library. The window class must be
// registered before the first chart window is created.
constexpr const char* kChartClass = "graphchart";
constexpr int kChartWindowId = -2;
constexpr int kDeviceContextKind = 2;
constexpr int kExported = -18;
constexpr int kExportFailed = -3;

// A negative library result is reported with the step's name.
void warn(int result, const char* step) {
    // Zero and positive results pass silently, so a caller for whom a positive result is also a
    // failure has to test for it itself, as mw_chart_export does.
    if (result >= 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "Warning: chart <%s> failed: %d", step, result);
    sm_err_print(text, 1);
}

// A graph without a box object counts as not hidden, so its chart is still copied.
bool on_hidden_card(const MwGraphNode* node) {
    BoxObject* box = pi_graph_object(static_cast<const PiGraph*>(node->object));
    return box != nullptr && tab_widget_is_hidden(&box->header) != 0;
}

// Copies the whole bitmap to the window's origin, in the window context's
// mapping mode.
void blit_into(MwGraphNode* node, HDC window_dc) {
    if (node->chart_bitmap == nullptr) return;
    HDC memory = CreateCompatibleDC(window_dc);
    // The memory context starts in MM_TEXT; taking over the window's mode lets one logical size
    // serve both sides of the BitBlt without scaling.
    SetMapMode(memory, GetMapMode(window_dc));
    HGDIOBJ old = SelectObject(memory, node->chart_bitmap);
    BITMAP b{};
    GetObjectA(node->chart_bitmap, sizeof b, &b);
    POINT corners[2] = {{0, 0}, {b.bmWidth, b.bmHeight}};
    // BitBlt takes logical units while the bitmap's size is in pixels. In MM_TEXT a 300 by 200
    // bitmap stays (300, 200); in a metric mode the same corner becomes other numbers, with a
    // negative y.
    DPtoLP(memory, corners, 2);
    BitBlt(window_dc, 0, 0, corners[1].x, corners[1].y, memory, corners[0].x, corners[0].y, SRCCOPY);
    // The bitmap has to leave the context before it can be selected into another one or deleted,
    // and it outlives this context in the node.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void blit(MwGraphNode* node) {
    HWND window = node->chart_window;
    HDC window_dc = GetDC(window);
    blit_into(node, window_dc);
    ReleaseDC(window, window_dc);
}

// The window paints the chart's rendering: a copy made while the window was
// hidden, or one that another window covered, would otherwise leave it blank
// until the chart is refreshed again.
LRESULT CALLBACK chart_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NOTIFY && wc_tooltip_notify(window, reinterpret_cast<NMHDR*>(lparam)) != 0) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        // Word 0 is still null for messages that arrive while CreateWindowExA runs, hence the null
        // test before the node is used.
        auto* node = reinterpret_cast<MwGraphNode*>(GetWindowLongPtrA(window, 0));
        if (node != nullptr && node->chart_drawn && !on_hidden_card(node)) blit_into(node, dc);
        // BeginPaint and EndPaint run even when nothing is copied: they validate the update
        // region, and without that Windows would keep sending WM_PAINT.
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The library draws the current chart into a new bitmap of the window's size.
void render(MwGraphNode* node) {
    HWND window = node->chart_window;
    RECT client{};
    GetClientRect(window, &client);
    HDC window_dc = GetDC(window);
    // The old bitmap goes first because its size may no longer match the window; the node owns
    // exactly one bitmap at a time.
    if (node->chart_bitmap != nullptr) DeleteObject(node->chart_bitmap);
    // Made compatible with the window's context, not the memory one: a fresh memory context holds
    // a monochrome bitmap, and a bitmap compatible with it would lose the colours.
    node->chart_bitmap = CreateCompatibleBitmap(window_dc, client.right - client.left, client.bottom - client.top);
    HDC memory = CreateCompatibleDC(window_dc);
    HGDIOBJ old = SelectObject(memory, node->chart_bitmap);
    const Sti32DeviceContext device{kDeviceContextKind, memory, memory};
    auto* to_device = reinterpret_cast<Sti32DeviceContextOp>(chart_library_entry(STI32_DEVICE_CONTEXT));
    auto* draw = reinterpret_cast<Sti32Ints>(chart_library_entry(STI32_DRAW));
    if (to_device != nullptr) {
        const int result = to_device("", &device);
        warn(result, "WinDevice");
        // Drawing goes to whatever device the library was last given, so it is attempted only
        // after the switch to the memory context returned 0.
        if (result == 0 && draw != nullptr) warn(draw(1, 0, 0, 0, 0, 0, 0, 0, 0), "Draw");
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(window, window_dc);
}

}  // namespace

void mw_chart_register_class(HINSTANCE instance) {
    WNDCLASSA chart{};
    chart.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    chart.lpfnWndProc = chart_window_proc;
    chart.cbWndExtra = sizeof(LONG_PTR);  // word 0: the chart's MwGraphNode
    chart.hInstance = instance;
    chart.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    chart.lpszClassName = kChartClass;
    RegisterClassA(&chart);
}

void mw_chart_unregister_class(HINSTANCE instance) { UnregisterClassA(kChartClass, instance); }

int mw_chart_create(PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr || node->form == nullptr || node->form->window == nullptr) return -2;
    // Created without WS_VISIBLE and with a placeholder size of 100 by 100; mw_chart_move sets the
    // real rectangle and the first rebuild in mw_chart_show makes the window visible.
    HWND window = CreateWindowExA(0, kChartClass, "", WS_CHILD, 0, 0, 100, 100, node->form->window,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kChartWindowId)),
                                  mw_context().instance, nullptr);
    if (window == nullptr) return -2;
    node->chart_window = window;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(node));
    wc_tooltip_window_register(window);
    return 0;
}

MwGraphNode* mw_chart_window_node(HWND window) {
    if (window == nullptr) return nullptr;
    char name[16] = {};
    // The class is checked before word 0 is read, since another class may keep something else
    // there or have no extra bytes. A longer class name is cut to 15 characters, which still
    // cannot equal the 10 of "graphchart".
    if (GetClassNameA(window, name, sizeof name) == 0 || strcasecmp(name, kChartClass) != 0) return nullptr;
    return reinterpret_cast<MwGraphNode*>(GetWindowLongPtrA(window, 0));
}

void mw_chart_destroy(MwGraphNode* node) {
    if (node == nullptr) return;
    if (node->chart_window != nullptr) wc_tooltip_window_unregister(node->chart_window);
    if (node->chart_bitmap != nullptr) DeleteObject(node->chart_bitmap);
    // Cleared so that a later blit or a second call does not use the deleted handle.
    node->chart_bitmap = nullptr;
}

int mw_chart_move(PiRectRecord* request) {
    if (request == nullptr) return -2;
    auto* graph = static_cast<PiGraph*>(request->object);
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr) return -2;
    const int x = request->x, y = request->y;
    // Sizes are read as unsigned 16-bit values, so -25536 counts as 40000; x and y keep their
    // sign.
    const int width = static_cast<uint16_t>(request->width), height = static_cast<uint16_t>(request->height);
    if (node->x == x && node->y == y && node->width == width && node->height == height) return 0;
    HWND parent = node->form != nullptr ? node->form->window : nullptr;
    RECT old_area{node->x, node->y, node->x + node->width, node->y + node->height};
    // The form repaints the area being left, with its background erased; this must happen before
    // the node's rectangle is overwritten below.
    if (parent != nullptr) InvalidateRect(parent, &old_area, TRUE);
    node->x = x;
    node->y = y;
    node->width = width;
    node->height = height;
    pi_chart_mark_redraw(graph);
    if (node->chart_window != nullptr) MoveWindow(node->chart_window, x, y, width, height, FALSE);
    RECT new_area{x, y, x + width, y + height};
    if (parent != nullptr) InvalidateRect(parent, &new_area, FALSE);
    return 0;
}

int mw_chart_show(int rebuild, PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr || node->chart_window == nullptr) return -2;
    if (rebuild != 0) {
        // Rendering also happens on a hidden tab card; only the copy is held back, so that the
        // bitmap is ready when the card comes up and a plain show or a paint can use it.
        render(node);
        if (!on_hidden_card(node)) blit(node);
        if (!IsWindowVisible(node->chart_window) && pi_graph_is_hidden(graph) == 0)
            ShowWindow(node->chart_window, SW_SHOW);
        // From here on WM_PAINT and calls without rebuild may copy the bitmap; before the first
        // rebuild both leave the window alone.
        node->chart_drawn = true;
    } else if (node->chart_drawn && !on_hidden_card(node)) {
        blit(node);
    }
    return 0;
}

int mw_chart_available() { return 1; }

int mw_chart_export(void* argument) {
    auto* to_metafile = reinterpret_cast<Sti32Metafile>(chart_library_entry(STI32_EXPORT_TO_METAFILE));
    if (to_metafile == nullptr) return kExportFailed;
    const int result = to_metafile(static_cast<const char*>(argument), 1, 256, 256);
    warn(result, "ExportToMetafile");
    // Success is exactly 0. A positive result gives -3 too, though warn prints nothing for it.
    return result == 0 ? kExported : kExportFailed;
}

void mw_chart_quit() {}
