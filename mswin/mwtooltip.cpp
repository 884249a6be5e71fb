// The driver's tooltips (see mwtooltip.h).
//
// Every tool is a whole window (TTF_IDISHWND) with a callback text; a tab
// control's tabs are the tab control's own tools. The objects keep a
// "registered" mark so that a window is added once: widget flag 0x400, box
// flag 0x2000 and the label record's own word.
#include "mswin/mwtooltip.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gridtbl32.h"
#include "mswin/mwchart.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwframebars.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwlabel.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/codepage.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_option.h"

namespace {

constexpr uint16_t kWidgetRegistered = WIDGET_TOOLTIP_REGISTERED;
constexpr int kTooltipCode = 119;       // the object's tooltip text attribute
constexpr int kPropTooltipDelay = 3330;
constexpr int kTabControlId = -4;
constexpr int kKindListBox = 3;      // driver widget kinds
constexpr int kKindMultiLine = 4;
constexpr int kWidgetActiveX = 20;
constexpr int kLineBreakRoom = 256;     // characters of the line-break buffer, terminator included
constexpr int kWideRoom = 256;

// The pointer state: the last relayed position and the tool rectangle of
// the text shown last; the text flags of the last look-up.
struct PointerState {
    // Client coordinates of the window whose message was relayed, since that is what mouse
    // messages carry. The row and cell look-ups in text_for start from this point.
    POINT last{0, 0};
    // Also in client coordinates. A bottom of 0 stands for no rectangle, and
    // wc_tooltip_relay_mouse tests exactly that.
    RECT tool{0, 0, 0, 0};
    bool tool_valid = false;
    bool list_row = false;
    bool grid_cell = false;
    // Set as soon as the widget has a store of occurrence texts, even if the occurrence asked for
    // has none and the object's own text is shown. A neighbouring row may still differ, so the tip
    // must not outlive its row.
    bool occurrence_text = false;
    int row_top = 0;
    int row_bottom = 0;
    POINT cell{0, 0};  // the grid cell of the last look-up (column, row)
};
PointerState g_pointer;

// Texts handed back to the control live here until the next request.
std::string g_text;
// Static storage, because the control reads the text through the pointer after wc_tooltip_notify
// has returned.
char16_t g_wide[kWideRoom];

// What a window shows, for the look-ups.
struct WindowObject {
    ScreenObject* object = nullptr;
    FieldDriverRecord* field = nullptr;   // a field element window
    MwLabelRecord* label = nullptr;       // a label window
    MwGraphNode* node = nullptr;          // a tab control or a grid window
    int control_id = 0;
};

// Finds the object from the chart test first, then from the control id: the tab control and grid
// ids lead to a graph node, a positive id to a field element, 0 to a label. When nothing matches,
// object stays null, and both text_for and unregistering take that as a window without a tip.
WindowObject object_of_window(HWND window) {
    WindowObject w;
    if (window == nullptr) return w;
    w.control_id = GetDlgCtrlID(window);
    if (MwGraphNode* chart = mw_chart_window_node(window)) {
        // A chart window: its box is the tool's object.
        w.node = chart;
        if (auto* graph = static_cast<PiGraph*>(chart->object)) w.object = &pi_graph_object(graph)->header;
        return w;
    }
    if (w.control_id == kTabControlId || w.control_id == MW_GRID_CONTROL_ID) {
        w.node = static_cast<MwGraphNode*>(mw_window_prop_get(window, 0));
        PiGraph* graph = w.node != nullptr ? static_cast<PiGraph*>(w.node->object) : nullptr;
        // A node marked frame_box leaves the object null, so such a window gets no tool.
        if (graph != nullptr && !w.node->frame_box) w.object = &pi_graph_object(graph)->header;
    } else if (w.control_id > 0) {
        w.field = mw_field_record_of_window(window);
        if (ElementRecord* element = mw_field_element(w.field)) w.object = &element->field->header;
    } else if (w.control_id == 0) {
        // A form window can have control id 0 as well. It is ruled out before window property 0 is
        // cast to a label record.
        if (mw_form_record_of_window(window) != nullptr) return w;
        w.label = static_cast<MwLabelRecord*>(mw_window_prop_get(window, 0));
        if (w.label != nullptr && w.label->label != nullptr)
            if (TextArea* area = pi_label_object(w.label->label)) w.object = &area->header;
    }
    return w;
}

bool tooltip_in_edit_mode(const ScreenObject* object) {
    return object != nullptr && object->owner != nullptr && xi_screen_in_edit_mode(object->owner) != 0;
}

// The text of the tool, or null; for_display false only asks whether the
// window has any text at all (identifier -1 on a tab control).
const char* text_for(HWND window, UINT_PTR id, ScreenObject** object_out, bool for_display);

// EnumChildWindows also reaches grandchildren, so the owner is taken from GetParent and not from
// the window being enumerated. The flags travel in the LPARAM, and TRUE keeps the enumeration
// going.
BOOL CALLBACK add_child_tool(HWND child, LPARAM flags) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = static_cast<UINT>(flags);
    info.hwnd = GetParent(child);
    info.uId = reinterpret_cast<UINT_PTR>(child);
    // With the callback text the control asks through TTN_GETDISPINFO whenever it needs the text,
    // so a changed text needs no new registration.
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(mw_context().tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
}

// The control finds a tool by its hwnd and uId together, so both must be built just as
// add_child_tool builds them.
BOOL CALLBACK delete_child_tool(HWND child, LPARAM) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = GetParent(child);
    info.uId = reinterpret_cast<UINT_PTR>(child);
    SendMessageA(mw_context().tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
}

// The window is a tool of its own, with itself as owner, so the text requests for it arrive at
// that same window. Its descendants then become tools of their respective parents.
void add_window_tools(HWND window, UINT flags) {
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = flags;
    info.hwnd = window;
    info.uId = reinterpret_cast<UINT_PTR>(window);
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(mw_context().tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    EnumChildWindows(window, add_child_tool, static_cast<LPARAM>(flags));
}

// Takes the first window the graph node has, in the order grid, chart, tab control. Null when the
// box has no graph, no driver node or no window yet.
HWND box_window(BoxObject* box) {
    PiGraph* graph = pi_graph_of(box);
    auto* node = graph != nullptr ? static_cast<MwGraphNode*>(pi_object_driver_data(graph)) : nullptr;
    if (node == nullptr) return nullptr;
    if (node->grid_window != nullptr) return node->grid_window;
    if (node->chart_window != nullptr) return node->chart_window;
    return node->tab_window;
}

// Goes from the field's first element through its display to the array, and from there to the grid
// that holds it. Any missing link, including a field without elements, gives null, which
// wc_tooltip_window_register ignores.
HWND window_of_grid_member(FieldRecord* field) {
    PiArray* array = field->elements != nullptr ? pi_display_array(pi_elem_display(&field->elements[0])) : nullptr;
    PiGraph* grid = array != nullptr ? pi_grid_of_member(array) : nullptr;
    auto* node = grid != nullptr ? static_cast<MwGraphNode*>(pi_object_driver_data(grid)) : nullptr;
    return node != nullptr ? node->grid_window : nullptr;
}

}  // namespace

// ---- The window --------------------------------------------------------------------------

void wc_tooltip_create() {
    DriverContext& c = mw_context();
    // A second call keeps the existing window, and with it the tools already added.
    if (c.tooltip != nullptr) return;
    c.tooltip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, c.instance, nullptr);
    if (c.tooltip != nullptr)
        SetWindowPos(c.tooltip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void wc_tooltip_destroy() {
    DriverContext& c = mw_context();
    if (c.tooltip != nullptr && IsWindow(c.tooltip)) DestroyWindow(c.tooltip);
    c.tooltip = nullptr;
    // Clears the remembered rectangle too, so that a tooltip created later is not popped on
    // account of an old tip.
    g_pointer = PointerState{};
}

int wc_tooltip_style_get(int32_t* out) {
    HWND window = mw_context().tooltip != nullptr ? mw_context().tooltip : mw_tooltip_ctrl();
    if (window == nullptr) return 0;
    if (out != nullptr) *out = static_cast<int32_t>(GetWindowLongA(window, GWL_STYLE) & 0xFFFF);
    return 1;
}

// Replaces the low word of the style, where the control's own bits are, and keeps the window bits
// of the high word: 0x80000001 with bits 3 becomes 0x80000003. The argument is expected to lie
// within 0 to 0xFFFF, as it is ORed in unmasked.
int wc_tooltip_style_set(int bits) {
    for (HWND window : {mw_context().tooltip, mw_tooltip_ctrl()}) {
        if (window == nullptr) continue;
        const auto style = static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE));
        SetWindowLongA(window, GWL_STYLE,
                       static_cast<LONG>((style & 0xFFFF0000u) | static_cast<uint32_t>(bits)));
    }
    return 1;
}

int wc_tooltip_delay(int set, void* data) {
    auto* request = static_cast<PropRequest*>(data);
    HWND window = mw_context().tooltip;
    if (request == nullptr || window == nullptr) return 0;
    // Any property other than the initial delay is handled as the autopop time.
    const WPARAM kind = request->property == kPropTooltipDelay ? TTDT_INITIAL : TTDT_AUTOPOP;
    if (set != 0) {
        const int value = request->int_value;
        // -1 is let through on purpose: masked to 0xFFFF, it tells the control to go back to its
        // default time. Zero and the other negative values are refused with -8.
        if (value == 0 || value < -1) return -8;
        SendMessageA(window, TTM_SETDELAYTIME, kind, static_cast<LPARAM>(value & 0xFFFF));
    } else {
        request->int_value = static_cast<int32_t>(SendMessageA(window, TTM_GETDELAYTIME, kind, 0));
    }
    return 0;
}

// ---- Registering ---------------------------------------------------------------------------

int wc_tooltip_register(void* data) {
    auto* object = static_cast<ScreenObject*>(data);
    if (object == nullptr || tooltip_in_edit_mode(object)) return 0;
    if (object->kind == OBJ_KIND_WIDGET) {
        auto* field = reinterpret_cast<FieldRecord*>(object);
        if ((field->widget_flags & kWidgetRegistered) != 0) return 0;
        // A grid column has no tool of its own. The grid window is registered in its place, and
        // the mark then goes on the grid's box, not on this field.
        if ((field->widget_flags & WIDGET_GRID_COLUMN) != 0) {
            wc_tooltip_window_register(window_of_grid_member(field));
            return 0;
        }
        if (field->widget_type == WT_TAB_CARD) {
            // The deck is forgotten and queued again, so its tabs are asked anew.
            TabCardExt* card = tab_card_ext(field);
            BoxObject* deck = card != nullptr ? tab_card_deck_box(card) : nullptr;
            if (ControlHook hook = xi_control_hook(); hook != nullptr && deck != nullptr)
                hook(PI_CTL_GRAPH_CHANGED, 1, deck);
            return 0;
        }
        // A widget that shows the whole array has one window, the first
        // element's; otherwise each element has its own.
        if (field->element_count > 1 && pi_display_is_whole_array(pi_elem_display(&field->elements[0])) == 0) {
            // All elements share the one mark on the field, and wc_tooltip_window_register refuses
            // a marked field. The mark is therefore cleared after each element: with three
            // elements, the third and second are added and unmarked, then the first is added below
            // and its mark stays.
            for (int k = field->element_count; k >= 2; --k) {
                wc_tooltip_window_register(mw_element_window(&field->elements[k - 1]));
                field->widget_flags = static_cast<uint16_t>(field->widget_flags & ~kWidgetRegistered);
            }
        }
        wc_tooltip_window_register(mw_element_window(&field->elements[0]));
        return 0;
    }
    if (object->kind == OBJ_KIND_BOX) {
        auto* box = reinterpret_cast<BoxObject*>(object);
        if ((box->flags & MW_BOX_TOOLTIP_REGISTERED) != 0) return 0;
        wc_tooltip_window_register(box_window(box));
        return 0;
    }
    if (object->kind == OBJ_KIND_LABEL) {
        auto* area = reinterpret_cast<TextArea*>(object);
        PiLabel* label = pi_label_of(area);
        MwLabelRecord* record = label != nullptr ? mw_label_record(label) : nullptr;
        if (record == nullptr || record->tooltip_registered) return 0;
        wc_tooltip_window_register(record->window);
    }
    return 0;
}

void wc_tooltip_window_register(HWND window) {
    DriverContext& c = mw_context();
    if (window == nullptr || c.tooltip == nullptr) return;
    ScreenObject* object = nullptr;
    // Identifier -1 with for_display false asks whether any text exists; a window without one gets
    // neither a tool nor a mark, so it can be registered later. For tab controls and grids the
    // object returned here is the box, not a card or column.
    if (text_for(window, static_cast<UINT_PTR>(-1), &object, false) == nullptr || object == nullptr) return;
    // TTF_SUBCLASS lets the control watch the window's mouse messages by itself. Tools added
    // without it depend on wc_tooltip_relay_mouse being called for their window.
    UINT flags = TTF_IDISHWND | TTF_SUBCLASS;
    const WindowObject w = object_of_window(window);
    if (object->kind == OBJ_KIND_WIDGET) {
        auto* field = reinterpret_cast<FieldRecord*>(object);
        if ((field->widget_flags & kWidgetRegistered) != 0) return;
        field->widget_flags = static_cast<uint16_t>(field->widget_flags | kWidgetRegistered);
        if ((field->widget_flags & WIDGET_GRID_COLUMN) == 0) {
            // List boxes and multi-line texts (the screen manager's widget
            // types 9 and 3) relay their own mouse messages, so that a move
            // off the row whose text is shown pops the tip first.
            const int kind = mw_field_kind(w.field);
            if (kind == kKindListBox || kind == kKindMultiLine) flags = TTF_IDISHWND;
            if (field->widget_type == kWidgetActiveX) {
                // The control's own windows are its tools.
                EnumChildWindows(window, add_child_tool, static_cast<LPARAM>(TTF_IDISHWND));
                return;
            }
        }
    } else if (object->kind == OBJ_KIND_BOX) {
        auto* box = reinterpret_cast<BoxObject*>(object);
        if ((box->flags & MW_BOX_TOOLTIP_REGISTERED) != 0) return;
        box->flags |= MW_BOX_TOOLTIP_REGISTERED;
        // The chart and grid flags take precedence over the tab deck flag, so only a plain deck is
        // handed to the tab control.
        if ((box->flags & (BOX_CHART | BOX_GRID)) == 0 && (box->flags & BOX_TAB_DECK) != 0) {
            // The tab control asks the tooltip per tab.
            SendMessageA(window, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(c.tooltip), 0);
            return;
        }
        // The grid has to relay its own messages, because the cell look-up uses g_pointer.last,
        // and that is set in wc_tooltip_relay_mouse alone.
        if ((box->flags & BOX_GRID) != 0) flags = TTF_IDISHWND;
    } else {
        if (w.label == nullptr || w.label->tooltip_registered) return;
        w.label->tooltip_registered = true;
    }
    add_window_tools(window, flags);
}

void wc_tooltip_window_unregister(HWND window) {
    DriverContext& c = mw_context();
    if (window == nullptr) return;
    // The object is looked up without asking for a text, unlike in registering, so a tool can
    // still be removed after its text is gone or while the screen is in edit mode.
    const WindowObject w = object_of_window(window);
    ScreenObject* object = w.object;
    if (object == nullptr) return;
    if (object->kind == OBJ_KIND_WIDGET) {
        auto* field = reinterpret_cast<FieldRecord*>(object);
        if ((field->widget_flags & kWidgetRegistered) == 0) return;
        field->widget_flags = static_cast<uint16_t>(field->widget_flags & ~kWidgetRegistered);
    } else if (object->kind == OBJ_KIND_BOX) {
        auto* box = reinterpret_cast<BoxObject*>(object);
        if ((box->flags & MW_BOX_TOOLTIP_REGISTERED) == 0) return;
        box->flags &= ~MW_BOX_TOOLTIP_REGISTERED;
        if ((box->flags & BOX_TAB_DECK) != 0 && c.tooltip != nullptr) {
            const int tabs = static_cast<int>(SendMessageA(window, TCM_GETITEMCOUNT, 0, 0));
            // The tab control's own tools are keyed by the control window and the tab index, 0 to
            // count - 1, without TTF_IDISHWND. They must be deleted one by one, since the window
            // deletion below does not match them.
            for (int k = 0; k < tabs; ++k) {
                TOOLINFOA info{};
                info.cbSize = sizeof info;
                info.hwnd = window;
                info.uId = static_cast<UINT_PTR>(k);
                SendMessageA(c.tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
            }
        }
    } else {
        if (w.label == nullptr || !w.label->tooltip_registered) return;
        w.label->tooltip_registered = false;
    }
    // The mark is already cleared at this point, so the object can be registered again even if
    // there is no tooltip window now.
    if (c.tooltip == nullptr) return;
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND;
    info.hwnd = window;
    info.uId = reinterpret_cast<UINT_PTR>(window);
    SendMessageA(c.tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    EnumChildWindows(window, delete_child_tool, 0);
}

// ---- Texts ---------------------------------------------------------------------------------

const char* wc_tooltip_object_text(void* data, int occurrence) {
    // Occurrence 0 asks for the object's own text, a positive one for that occurrence's text with
    // the object's own as fallback, and -1 only whether there may be a text. The result points
    // into g_text and holds until the next look-up overwrites it.
    auto* object = static_cast<ScreenObject*>(data);
    if (object == nullptr) return nullptr;
    if (occurrence != 0 && object->kind == OBJ_KIND_WIDGET) {
        if (OccPropStore* store = pr_occ_find(reinterpret_cast<FieldRecord*>(object), OCC_KEY_TOOLTIP)) {
            // The empty string is merely a non-null yes for registration: a store exists, though
            // no single occurrence has been read.
            if (occurrence == -1) return "";
            g_pointer.occurrence_text = true;
            char value[OCC_VALUE_WIDTH + 1] = {};
            if (pr_occ_get(store, occurrence, value) == 0 && value[0] != '\0') {
                g_text = value;
                return g_text.c_str();
            }
        }
    }
    char text[256] = {};
    if (edit_text(object->ext, kTooltipCode, text, sizeof text) < 0) return nullptr;
    g_text = text;
    return g_text.c_str();
}

namespace {

const char* text_for(HWND window, UINT_PTR id, ScreenObject** object_out, bool for_display) {
    const WindowObject w = object_of_window(window);
    *object_out = w.object;
    if (w.object == nullptr || tooltip_in_edit_mode(w.object)) return nullptr;
    // Each look-up starts these flags afresh, since wc_tooltip_notify reads them right afterwards
    // to choose the rectangle of the tip.
    g_pointer.list_row = g_pointer.grid_cell = g_pointer.occurrence_text = false;
    if (w.control_id == kTabControlId) {
        TabDeckExt* deck = tab_deck_ext(reinterpret_cast<BoxObject*>(w.object));
        if (deck == nullptr) return nullptr;
        if (id == static_cast<UINT_PTR>(-1)) {
            // One card with a text is enough to register the whole control, as the tabs are asked
            // separately later.
            for (int k = 0; k < ptrlist_count(&deck->cards); ++k) {
                auto* card = static_cast<TabCardExt*>(ptrlist_get(&deck->cards, k));
                if (card != nullptr && wc_tooltip_object_text(&card->widget->header, 0) != nullptr) return "";
            }
            return nullptr;
        }
        // Here the identifier is the tab's index, used directly as the position in the deck's card
        // list. The object handed back becomes the card's widget, so the hidden test in
        // wc_tooltip_notify applies to the card and not to the deck.
        auto* card = static_cast<TabCardExt*>(ptrlist_get(&deck->cards, static_cast<int>(id)));
        if (card == nullptr || card->widget == nullptr) return nullptr;
        *object_out = &card->widget->header;
        return wc_tooltip_object_text(&card->widget->header, 0);
    }
    if (w.control_id == MW_GRID_CONTROL_ID) {
        // The grid's columns carry the texts; a whole grid answers for registration.
        auto* box = reinterpret_cast<BoxObject*>(w.object);
        if (!for_display) {
            if ((box->flags & MW_BOX_TOOLTIP_REGISTERED) != 0 || wc_tooltip_object_text(w.object, 0) != nullptr) return "";
            // One column with a text is enough to make the grid a tool, even when the grid itself
            // has none.
            for (int column = GRIDTBLGetColumns(window); column >= 1; --column) {
                FieldRecord* member = wc_grid_member(window, column);
                if (member != nullptr && wc_tooltip_object_text(&member->header, 0) != nullptr) return "";
            }
            return nullptr;
        }
        // The cell under the pointer: its member's text for the cell's row.
        POINT cell{-1, -1};
        // Columns and rows count from 1 here, so a cell with a column or row of 0 or less shows no
        // tip.
        if (GRIDTBLGetCellUnderPoint(window, g_pointer.last.x, g_pointer.last.y, &cell) == 0 || cell.x <= 0 ||
            cell.y <= 0)
            return nullptr;
        FieldRecord* member = wc_grid_member(window, cell.x);
        if (member == nullptr) return nullptr;
        g_pointer.grid_cell = true;
        g_pointer.cell = cell;
        *object_out = &member->header;
        // The row number serves as the occurrence, so each row can have its own text and the
        // others fall back to the column's.
        return wc_tooltip_object_text(&member->header, cell.y);
    }
    if (w.field != nullptr) {
        ElementRecord* element = mw_field_element(w.field);
        if (!for_display) return wc_tooltip_object_text(w.object, -1);
        const int kind = mw_field_kind(w.field);
        int occurrence = xi_elem_occurrence(element);
        if (kind == kKindListBox || kind == kKindMultiLine) {
            g_pointer.list_row = true;
            // Both lower limits matter: a height of 0 would divide by zero, and a count of 0 would
            // give row -1.
            const int height = std::max(1, wc_field_row_height_get(kind, w.field->display));
            const int elements = std::max(1, static_cast<int>(element->field->element_count));
            // With rows 16 high and the pointer at y 40 this is row 2, which spans 32 to 48; a
            // base occurrence of 1 then becomes 3. The upper limit keeps a pointer below the last
            // element on that element's occurrence.
            const int row = std::min(static_cast<int>(g_pointer.last.y) / height, elements - 1);
            g_pointer.row_top = height * row;
            g_pointer.row_bottom = height * (row + 1);
            occurrence += row;
        } else if (kind == 5 || kind == 8 || kind == 11 || kind == 14) {
            // These kinds show the widget's own text, whichever element the pointer is over.
            occurrence = 0;
        }
        return wc_tooltip_object_text(w.object, occurrence);
    }
    return wc_tooltip_object_text(w.object, 0);
}

}  // namespace

// Turns each %N into a carriage return and line feed and returns the number of lines: "a%Nb" gives
// two. Output that does not fit is cut with the terminator kept, and a line break is written whole
// or not at all. A null text gives an empty string and 1; with no room, out is left untouched.
int mw_tooltip_break_lines(const char* text, char* out, int room) {
    if (room <= 0) return 0;
    int lines = 1;
    int n = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'N') {
            if (n + 2 > room - 1) break;
            out[n++] = '\r';
            out[n++] = '\n';
            ++lines;
            ++p;
            continue;
        }
        if (n + 1 > room - 1) break;
        out[n++] = *p;
    }
    out[n] = '\0';
    return lines;
}

int wc_tooltip_notify(HWND window, NMHDR* header) {
    DriverContext& c = mw_context();
    // The result is 1 when a text request was answered, even with no text, and 0 for everything
    // else, including notifications from other tooltip controls.
    if (header == nullptr || c.tooltip == nullptr || header->hwndFrom != c.tooltip) return 0;
    if (header->code == TTN_POP) {
        // Once the tip is gone its rectangle must go too, or wc_tooltip_relay_mouse would keep
        // popping on every move outside it instead of relaying.
        if (g_pointer.tool_valid) g_pointer.tool = RECT{0, 0, 0, 0};
        g_pointer.tool_valid = false;
        return 0;
    }
    const bool wide = header->code == TTN_GETDISPINFOW;
    if (header->code != TTN_GETDISPINFOA && !wide) return 0;
    // A tool of a window's child names the child; a tab's is its index.
    HWND tool_window = window;
    UINT_PTR id = header->idFrom;
    if (GetDlgCtrlID(window) != kTabControlId && id != 0 && IsWindow(reinterpret_cast<HWND>(id)))
        tool_window = reinterpret_cast<HWND>(id);
    ScreenObject* object = nullptr;
    const char* text = text_for(tool_window, id, &object, true);
    auto answer_none = [&] {
        if (wide) {
            reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = nullptr;
        } else {
            reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = nullptr;
        }
        return 1;
    };
    // These conditions are checked at each request and not at registration, so hiding a tab or
    // switching the option off takes effect without touching the tools.
    if (text == nullptr || !IsWindowVisible(tool_window) || (object != nullptr && tab_widget_is_hidden(object) != 0) ||
        sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY) == 0)
        return answer_none();
    static char broken[kLineBreakRoom];
    if (std::strstr(text, "%N") != nullptr) {
        mw_tooltip_break_lines(text, broken, kLineBreakRoom);
        // The control honours line breaks only once a maximum width is set. The widest line,
        // measured in the tooltip's own font, is used so that no line should wrap a second time.
        HDC dc = GetDC(c.tooltip);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(c.tooltip, WM_GETFONT, 0, 0)));
        int widest = 0;
        // Steps over each line break: "ab\r\ncde" is measured as 2 and then 3 characters. A break
        // at the very end leaves an empty rest, which ends the loop.
        for (const char* line = broken; *line != '\0';) {
            const char* end = std::strstr(line, "\r\n");
            const int length = end != nullptr ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
            SIZE size{};
            GetTextExtentPoint32A(dc, line, length, &size);
            widest = std::max(widest, static_cast<int>(size.cx));
            if (end == nullptr) break;
            line = end + 2;
        }
        SelectObject(dc, old);
        ReleaseDC(c.tooltip, dc);
        SendMessageA(c.tooltip, TTM_SETMAXTIPWIDTH, 0, widest);
        text = broken;
    } else {
        // -1 lifts the width left by an earlier text with line breaks; otherwise this one would be
        // wrapped to it.
        SendMessageA(c.tooltip, TTM_SETMAXTIPWIDTH, 0, -1);
    }
    if (wide) {
        // Through the one code-page table, cut to the wide buffer.
        int n = 0;
        for (const char* p = text; *p != '\0' && n < kWideRoom - 1; ++p)
            g_wide[n++] = static_cast<char16_t>(cp1252_to_unicode(static_cast<unsigned char>(*p)));
        g_wide[n] = u'\0';
        reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = g_wide;
    } else {
        // The text still lies in g_text, which the next look-up overwrites, so the control is
        // given a copy. Text with line breaks is already in the buffer and must not be copied onto
        // itself.
        if (text != broken) {
            std::strncpy(broken, text, sizeof broken - 1);
            broken[sizeof broken - 1] = '\0';
        }
        reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = broken;
    }
    // A list row whose text came from its occurrence keeps its rectangle, so
    // that moving to the next row asks again.
    g_pointer.tool_valid = false;
    if (g_pointer.list_row && g_pointer.occurrence_text) {
        RECT client{};
        GetClientRect(tool_window, &client);
        g_pointer.tool = RECT{0, g_pointer.row_top, client.right, g_pointer.row_bottom};
        g_pointer.tool_valid = true;
    } else if (g_pointer.grid_cell) {
        // The cell's columns of the page; its rows too when the text is the occurrence's own.
        RECT page{}, cell{};
        GRIDTBLGetPageRect(tool_window, &page);
        GRIDTBLGetCellRect(tool_window, g_pointer.cell.y, g_pointer.cell.x, &cell);
        // Starts from the whole page and narrows it to the cell's column, so a text shared by the
        // column stays up while the pointer moves between its rows.
        page.left = cell.left;
        page.right = cell.right;
        if (g_pointer.occurrence_text) {
            page.top = cell.top;
            page.bottom = cell.bottom;
        }
        g_pointer.tool = page;
        g_pointer.tool_valid = true;
    }
    return 1;
}

void wc_tooltip_relay_mouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    DriverContext& c = mw_context();
    // The range runs from WM_MOUSEMOVE to WM_MBUTTONUP; the left and right double clicks inside it
    // are left out, and the middle one already lies beyond it.
    if (c.tooltip == nullptr || message < WM_MOUSEMOVE || message > WM_MBUTTONUP || message == WM_LBUTTONDBLCLK ||
        message == WM_RBUTTONDBLCLK)
        return;
    // The halves are sign-extended because a captured mouse can be left of or above the window:
    // 0xFFFB must read as -5, not 65531.
    const POINT p{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
    if (message == WM_MOUSEMOVE && g_pointer.tool.bottom != 0) {
        const RECT& r = g_pointer.tool;
        if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) {
            // This move is swallowed and not relayed. The pop brings TTN_POP, which clears the
            // rectangle, so the next move reaches the control and the text is asked for the new
            // row or cell.
            SendMessageA(c.tooltip, TTM_POP, 0, 0);
            return;
        }
    }
    // Must be stored before the event is relayed, because the control may ask for the text in
    // answer to it, and the look-up reads this position.
    g_pointer.last = p;
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    SendMessageA(c.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}
