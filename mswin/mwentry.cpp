// The driver's installation and its entry: the routing table from operation
// codes to the functions that carry them out (see mwdriver.h).
#include "mswin/mwdriver.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/install.h"
#include "foundation/osfile.h"
#include "foundation/startup.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcaret.h"
#include "mswin/mwchart.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcombo.h"
#include "mswin/mwdialogs.h"
#include "mswin/mwdragdrop.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwinit.h"
#include "mswin/mwlabel.h"
#include "mswin/mwlistbox.h"
#include "mswin/mwloop.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmsgdlg.h"
#include "mswin/mwole.h"
#include "mswin/mwoptions.h"
#include "mswin/mwoutput.h"
#include "mswin/mwprogapi.h"
#include "mswin/mwspawn.h"
#include "mswin/mwsplitter.h"
#include "mswin/mwstatusbar.h"
#include "mswin/mwtab.h"
#include "mswin/mwtimer.h"
#include "mswin/mwtoolbar.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwrap.h"
#include "pi/picaret.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pimenu.h"
#include "pi/pimsg.h"
#include "pi/pisync.h"
#include "sm_alloc.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_pi.h"
#include "sm_pihelp.h"
#include "zel/dbhook.h"

// Installs the Windows driver and routes the presentation layer's operations to the functions that
// carry them out. sm_pi_mw_setup puts the output hooks in place, registers the one shared
// DriverContext with the layer, and only then hands over wc_driver_entry. From that point each
// operation arrives as a code, a number and an untyped pointer; the entry casts the pointer to the
// record its handler expects and gives back the handler's answer or a fixed one. The large groups
// of form, size and field operations go on to second routers, and answers_zero decides which of
// their answers the layer gets to see. The context is built on first use and lives until the
// program ends, so the functions here share its state without passing it around.
DriverContext& mw_context() {
    static DriverContext context;
    return context;
}

// ---- Set-up ------------------------------------------------------------------------------

void mw_ini_paths_set(const char* name) {
    // The name must not be null, since a string_view is built from it straight away;
    // sm_pi_mw_setup passes on only a name that is neither null nor empty.
    DriverContext& c = mw_context();
    // The application name is the file's own name: no directory, no extension.
    std::string_view whole(name);
    // Either kind of slash ends the directory part, so mixed paths work. A name that ends in a
    // slash leaves an empty application name.
    const size_t slash = whole.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? whole : whole.substr(slash + 1);
    // Only the last extension goes: "C:\apps\demo.exe" gives "demo" and "a.b.c" gives "a.b". The
    // test dot > 0 keeps a name such as ".demo" whole, which would otherwise become empty.
    if (const size_t dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    c.application_name = std::string(base);
    char* file = fname_make(name, nullptr, ".ini", FNAME_ADD_EXT_IF_NONE);
    // If no file name could be made, the name is used unchanged, without the ".ini" ending. The
    // context takes its own copy here, which is why the buffer from fname_make can be freed on the
    // next line.
    c.ini_file = file != nullptr ? file : name;
    if (file != nullptr) sm_ffree(file);
    // The database interface is given the context's copy, not the freed buffer, so the text stays
    // in place until the next call of this function changes it.
    dbi_set_ini_name(c.ini_file.c_str());
}

extern "C" void sm_pi_mw_setup(const char* name) {
    // Both hooks are set before the test for an existing context, so a repeated call sets them
    // again even though it does nothing else.
    err_print_set_hook(wc_output_text);
    startup_set_print_hook(wc_output_startup_error);
    // A context that is already registered ends the set-up here. A second call therefore changes
    // neither the callback nor the names, and the name it brings is ignored.
    if (pi_driver_context() != nullptr) return;
    DriverContext& c = mw_context();
    pi_set_driver_context(&c);
    // The context and its link to the layer's globals are complete before the callback is
    // installed, so the first operation that comes through the entry finds both.
    c.pi = &pi_globals();
    pi_set_driver_callback(wc_driver_entry);
    // Without a name, the application name and the initialisation file in the context are left as
    // they are.
    if (name != nullptr && *name != '\0') mw_ini_paths_set(name);
}

int wc_output_text(const char* text, int line_end) {
    // Null and empty text add nothing, but the line end below is still written, so a call with no
    // text and line_end set produces an empty line.
    if (text != nullptr && *text != '\0') wc_output_buffer_append(text);
    if (line_end != 0) wc_output_buffer_append("\n");
    return 0;
}

int wc_help_hook_init(void* record) {
    // The pointer is used without a test: the caller must pass an InstalledFunction. The six
    // fields named here are overwritten, so what they held before does not matter.
    auto* hook = static_cast<InstalledFunction*>(record);
    hook->name = nullptr;
    hook->function = ufn_from(sm_dynatext_help_hook);
    hook->state = 0;
    hook->flags = 0;
    hook->interval = 0;
    hook->arg_mask = 0;
    return 1;
}

void mw_driver_quit() {
    // The flag is added with OR so that the other bits of the context's flags survive. No window
    // is destroyed here; apart from the charts, the ending is left to the message loop.
    mw_context().flags |= MW_QUIT;
    mw_chart_quit();
}

int mw_driver_kind_get() { return 3; }

// Any arg other than 0 sets the title, not just 1. When reading, data must point at a const char*
// that can be written.
int wc_frame_title_set(int arg, void* data) {
    DriverContext& c = mw_context();
    if (arg != 0) {
        // A null title is stored as an empty one, and frame_title_set still becomes true. A later
        // read then gives "" rather than null, which is kept for a title that was never set.
        c.frame_title = data != nullptr ? static_cast<const char*>(data) : "";
        c.frame_title_set = true;
        // Before the frame window exists, the title is only stored in the context.
        if (c.frame != nullptr) SetWindowTextA(c.frame, c.frame_title.c_str());
    } else {
        *static_cast<const char**>(data) = c.frame_title_set ? c.frame_title.c_str() : nullptr;
    }
    // The pointer given out by a read refers to the context's own string, so it holds only until
    // the next title is set.
    return 1;
}

// ---- The entry ---------------------------------------------------------------------------

namespace {

// Operations whose answer is 0 whatever their handler returned: the layer
// reads nothing from them, and a refusal of the handler (no driver record,
// no window) is not an answer of the operation.
bool answers_zero(int op) {
    // The list matters only for codes that wc_driver_entry sends through its form, size and field
    // groups, because only those ask this function. Six of the codes belong to the form group,
    // PI_OP_ARRAY_RELEASE to the size group and the remaining ten to the field group. Adding a
    // code that has its own case in the entry would change nothing.
    switch (op) {
        case PI_OP_FORM_DESTROY:
        case PI_OP_FORM_SHOW:
        case PI_OP_FORM_HIDE:
        case PI_OP_FORM_SCROLL_OFFSETS:
        case PI_OP_FORM_SCROLL:
        case PI_OP_FORM_DETACH:
        case PI_OP_WIDGET_DESTROY:
        case PI_OP_ELEM_RELEASE:
        case PI_OP_ARRAY_RELEASE:
        case PI_OP_OCCURRENCES_MOVE:
        case PI_OP_WIDGET_TEXT:
        case PI_OP_WIDGET_CHECK:
        case PI_OP_WIDGET_ITEMS_BRACKET:
        case PI_OP_WIDGET_REFILL_BRACKET:
        case PI_OP_WIDGET_COLOURS:
        case PI_OP_WIDGET_MNEMONIC:
        case PI_OP_SIZE_CONVERT:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Each case relies on the layer passing the record that belongs to the code: data is cast without
// a check of its type. Handlers without a useful result are called as statements and followed by a
// fixed 0.
int wc_driver_entry(int op, int arg, void* data) {
    switch (static_cast<unsigned>(op)) {
        case PI_OP_INIT:
            // The answer of the initialisation goes back unchanged, so the layer learns whether
            // the driver could start.
            return mw_driver_init(data);
        case PI_OP_QUIT:
            mw_driver_quit();
            return 0;
        case PI_OP_ALIAS_OPEN:
            return wc_alias_open(arg, static_cast<PiAliasHandle*>(data));
        case PI_OP_ALIAS_NEXT:
            return wc_alias_next(arg, static_cast<PiAliasRead*>(data));
        case PI_OP_ALIAS_FREE:
            // An entry is freed on its own, apart from the handle that PI_OP_ALIAS_CLOSE gives
            // back.
            wc_alias_free_entry(static_cast<PiAliasEntry*>(data));
            return 0;
        case PI_OP_ALIAS_CLOSE:
            wc_alias_close(static_cast<PiAliasHandle*>(data));
            return 0;
        case PI_OP_COLOUR_TEXTS:
            wc_ini_palette_colors(arg, static_cast<char**>(data));
            return 0;
        case PI_OP_DRIVER_OPTIONS:
            wc_ini_read_options(static_cast<PiDriverOptions*>(data));
            return 0;
        case PI_OP_KEY_TABLE:
            return wc_default_key_table(static_cast<PiKeyTableRequest*>(data));
        case PI_OP_KEY_TABLE_WRAP:
            return wc_wordwrap_key_table(static_cast<PiKeyTableRequest*>(data));
        case PI_OP_PUMP:
            return wc_pump(arg);
        case PI_OP_TIMER:
            return wc_timer_set(arg);
        case PI_OP_TIMER_RUNNING:
            return wc_timer_running();
        case PI_OP_COLOUR_TRIPLES:
            wc_color_table_get(static_cast<PiColourTriple*>(data));
            return 0;
        case PI_OP_WAIT_CURSOR:
            return wc_wait_cursor_set(arg);
        case PI_OP_COLOUR_CHECK:
            wc_color_name_check(static_cast<const char*>(data));
            return 0;
        case PI_OP_FONTS_LOAD:
            mw_fonts_init();
            return 0;
        case PI_OP_CELL_SIZE:
            wc_default_font_cell_get(static_cast<PiCellSize*>(data));
            return 0;
        case PI_OP_FONT_NORMALISE:
            // Here data is only a yes or no: the handler is told whether it is null, and what it
            // points at is not read.
            return wc_font_alias_resolve(arg, data != nullptr);
        case PI_OP_FONT_ENUM:
            // The pointer carries the address of a function, called for the fonts found.
            // Converting an object pointer to a function pointer needs reinterpret_cast;
            // static_cast does not allow it.
            return wc_font_enumerate(arg, reinterpret_cast<MwFontEnumProc>(data));
        case PI_OP_HELP_MODE:
            return wc_help_cursor_set(arg);
        case PI_OP_BELL:
            // The value -1 asks Windows for the simple beep rather than one of the sounds tied to
            // a message box icon.
            MessageBeep(static_cast<UINT>(-1));
            return 0;
        case PI_OP_FRAME_TITLE:
            wc_frame_title_set(arg, data);
            // The answer is 1 for setting and for reading alike, the same value wc_frame_title_set
            // returns.
            return 1;
        case PI_OP_FORM_ORIGIN_FOLLOWS:
            return 1;
        case PI_OP_WIDGET_OPTION_10:
        case PI_OP_WIDGET_OPTION_11:
            // Both options get the fixed answer -14, the number mwfield.cpp uses for an operation
            // that does not apply to a widget's kind. Neither arg nor data is looked at.
            return -14;
        case PI_OP_WIDGET_KIND_TEST:
            // Of the kinds that can be asked about, only 4 is answered with 1.
            return arg == 4 ? 1 : 0;
        case PI_OP_HELP_HOOK:
            return wc_help_hook_init(data);
        case PI_OP_TEXT_EXTENT:
            // The number in arg tells what kind of object the size record describes: 2 is a field
            // and 8 a label. For other values the answer is 0 and the record stays untouched.
            if (arg == 2) return wc_field_text_extent(data);
            if (arg == 8) return mw_label_natural_size(static_cast<PiSizeRecord*>(data));
            return 0;
        case PI_OP_DRIVER_KIND:
            return mw_driver_kind_get();
        // The window handle is stored through data, which must point at an HWND; the 0 returned is
        // not the result.
        case PI_OP_FRAME_HANDLE:
            *static_cast<HWND*>(data) = sm_mw_get_frame_wnd();
            return 0;
        case PI_NOTE_INTRO_PICTURE:
            return mw_intro_picture(data);
        case PI_OP_TEXT_REPLACE:
            wc_field_text_replace(data);
            return 0;
        case PI_OP_WRAP_LINE_BOUNDS:
            return wc_wrap_line_bounds(arg, data);
        case PI_OP_WRAP_LINE_MOVE:
            return wc_wrap_offset_lines_away(arg, data);
        case PI_OP_FILE_DIALOG:
            return wc_file_dialog(arg, data);
        case PI_OP_FOLDER_DIALOG:
            return wc_folder_dialog(data);
        case PI_OP_MESSAGE_SHOW:
            wc_msgdlg_show(arg, data);
            return 0;
        case PI_OP_FORM_CREATE:
        case PI_OP_FORM_DESTROY:
        case PI_OP_FORM_ACTIVATE:
        case PI_OP_FORM_SHOW:
        case PI_OP_FORM_HIDE:
        case PI_OP_FORM_EXISTS:
        case PI_OP_FORM_WINDOW_STATE:
        case PI_OP_FORM_POSITION:
        case PI_OP_FORM_CELL_SIZE:
        case PI_OP_FORM_OUTER_SIZE:
        case PI_OP_FORM_CONTENT_SIZE:
        case PI_OP_FORM_CLIENT_SIZE:
        case PI_OP_FORM_SCROLL_OFFSETS:
        case PI_OP_DISPLAY_AREA:
        case PI_OP_DISPLAY_ORIGIN:
        case PI_OP_FORM_MOVE:
        case PI_OP_FORM_SCROLL:
        case PI_OP_FORM_COLOURS:
        case PI_OP_FORM_TITLE:
        case PI_OP_FORM_STYLE:
        case PI_OP_FORM_CURSOR:
        case PI_OP_FORM_FONT:
        case PI_OP_FORM_CONTENT_SIZE_SET:
        case PI_OP_FORM_CLIENT_SIZE_SET:
        case PI_OP_FORM_SCROLLBARS:
        case PI_OP_FORM_ICON:
        case PI_OP_FORM_3D:
        case PI_OP_FORM_WALLPAPER:
        case PI_OP_FORM_DETACH:
        case PI_OP_CLIENT_ORIGIN: {
            // The answer starts at 0, so a code for which mw_form_op stores nothing is answered
            // with 0 instead of an undefined value.
            int answer = 0;
            mw_form_op(op, arg, data, &answer);
            // The handler has run in either case; only its answer is hidden. PI_OP_FORM_SHOW
            // answers 0 whatever came back, while PI_OP_FORM_CREATE passes its answer on.
            return answers_zero(op) ? 0 : answer;
        }
        case PI_OP_WIDGET_CREATE:
        case PI_OP_ARRAY_ANNOUNCE:
        case PI_OP_ARRAY_RELEASE:
        case PI_OP_WIDGET_PIXEL_SIZE:
        case PI_OP_MEASURE_CONVERT: {
            int answer = 0;
            mw_widget_size_op(op, arg, data, &answer);
            // Of the five codes in this group, only PI_OP_ARRAY_RELEASE has its answer replaced by
            // 0.
            return answers_zero(op) ? 0 : answer;
        }
        case PI_OP_WIDGET_DESTROY:
        case PI_OP_ELEM_ANNOUNCE:
        case PI_OP_ELEM_RELEASE:
        case PI_OP_OCCURRENCES_MOVE:
        case PI_OP_WIDGET_SIZE:
        case PI_OP_WIDGET_POSITION:
        case PI_OP_WIDGET_FIRST_VISIBLE:
        case PI_OP_WIDGET_ROW_HEIGHT:
        case PI_OP_WIDGET_MOVE:
        case PI_OP_WIDGET_TEXT:
        case PI_OP_WIDGET_CHECK:
        case PI_OP_WIDGET_ITEMS_BRACKET:
        case PI_OP_WIDGET_SCROLL_TO:
        case PI_OP_WIDGET_HSCROLL:
        case PI_OP_WIDGET_COLOURS:
        case PI_OP_WIDGET_RESIZE:
        case PI_OP_WIDGET_MAX_LENGTH:
        case PI_OP_WIDGET_HIDE:
        case PI_OP_WIDGET_SHOW_UNLESS_HIDDEN:
        case PI_OP_WIDGET_MNEMONIC:
        case PI_OP_WIDGET_JUSTIFY:
        case PI_OP_WIDGET_SETUP:
        case PI_OP_WIDGET_REFILL_BRACKET:
        case PI_OP_WIDGET_VISIBLE_RANGE:
        case PI_OP_FRAMEBOX_OFFSET:
        case PI_OP_SIZE_CONVERT: {
            int answer = 0;
            mw_field_op(op, arg, data, &answer);
            // For a display without a driver record, wc_field_text_set gives -2, but
            // PI_OP_WIDGET_TEXT still answers 0. PI_OP_WIDGET_SIZE and PI_OP_ELEM_ANNOUNCE are not
            // on the list, so their -2 or -1 reaches the layer.
            return answers_zero(op) ? 0 : answer;
        }
        case PI_OP_COMBO_DROP:
            return wc_combo_dropdown_show(arg, static_cast<PiFieldDisplay*>(data));
        case PI_OP_COMBO_SELECT:
            return wc_combo_select(arg, static_cast<PiFieldDisplay*>(data));
        case PI_OP_LIST_SELECTION:
            mw_list_selection_get(arg, data);
            return 0;
        case PI_OP_DEFAULT_BUTTON:
            return wc_button_update(arg, static_cast<PiFieldDisplay*>(data));
        case PI_OP_WIDGET_ENABLE:
            return wc_button_enable(arg, static_cast<PiFieldDisplay*>(data));
        case PI_OP_GRAPH_CREATE:
            return mw_graph_create(arg, static_cast<PiGraph*>(data));
        case PI_OP_GRAPH_SHOW:
            return mw_graph_show(arg, static_cast<PiGraph*>(data));
        case PI_OP_GRAPH_DESTROY:
            mw_graph_destroy(arg, static_cast<PiGraph*>(data));
            return 0;
        case PI_OP_GRAPH_BORDER:
            return mw_graph_border_width(arg, static_cast<PiGraph*>(data));
        case PI_OP_GRAPH_RECT_SET:
            return mw_graph_move(arg, static_cast<PiRectRecord*>(data));
        case PI_OP_GRAPH_APPLY:
            return mw_graph_update(arg, static_cast<PiGraph*>(data));
        case PI_OP_GRAPH_RECT:
            return mw_graph_geometry(arg, static_cast<PiGraphExtents*>(data));
        case PI_OP_GRAPH_WALK:
            mw_graph_charts_mark(data);
            return 0;
        case PI_OP_FRAMEBOX_CREATE:
            return mw_frame_create(arg, static_cast<PiFrameBox*>(data));
        case PI_OP_FRAMEBOX_DESTROY:
            mw_frame_destroy(arg, static_cast<PiFrameBox*>(data));
            return 0;
        case PI_OP_FRAMEBOX_RECT_SET:
            return mw_frame_move(arg, static_cast<PiRectRecord*>(data));
        case PI_OP_GRAPH_COLOURS:
            return mw_graph_colors_get(static_cast<MwGraphColoursRequest*>(data));
        case PI_OP_LABEL_CREATE:
            return mw_label_window_create(static_cast<PiLabelRequest*>(data));
        case PI_OP_LABEL_DESTROY:
            mw_label_window_destroy(arg, static_cast<PiLabel*>(data));
            return 0;
        case PI_OP_LABEL_ANNOUNCE:
            return mw_label_record_new(static_cast<PiLabelRequest*>(data));
        case PI_OP_LABEL_RELEASE:
            mw_label_record_free(static_cast<PiLabel*>(data));
            return 0;
        case PI_OP_LABEL_SIZE:
            return mw_label_get_size(static_cast<PiSizeRecord*>(data));
        case PI_OP_LABEL_POSITION:
            return mw_label_get_pos(static_cast<PiPointRecord*>(data));
        case PI_OP_LABEL_MOVE:
            return mw_label_move(static_cast<PiPointRecord*>(data));
        case PI_OP_LABEL_APPLY:
            return mw_label_refresh(static_cast<PiLabel*>(data));
        case PI_OP_CARET_RECT:
            return mw_caret_rect(arg, static_cast<PiCaretRectRecord*>(data));
        case PI_OP_CARET_VISIBLE:
            // This operation is carried out by mw_caret_destroy, which receives arg as it came.
            return mw_caret_destroy(arg);
        case PI_OP_CARET_SHAPE:
            // The caret takes the insert or overtype shape when it is placed
            // again (op 2819); the change of mode alone leaves it as it is.
            return 0;
        case PI_OP_CARET_PLACE:
            return mw_caret_place(arg, static_cast<PiCaretPlacement*>(data));
        case PI_OP_STATUS_WRITE:
            // -1 (no memory) is passed on: the layer then keeps the change and
            // writes it again rather than losing it.
            return wc_statusbar_show_text(arg, static_cast<const PiStatusWriteRecord*>(data));
        case PI_OP_STATUS_REPAINT:
            // Only a call with null data repaints, and only once a status bar exists. UpdateWindow
            // paints at once instead of waiting for the message loop, and does nothing when no
            // part of the bar needs painting.
            if (data == nullptr && mw_context().status_bar != nullptr) UpdateWindow(mw_context().status_bar);
            return 0;
        case PI_OP_STATUS_LAYOUT:
            wc_statusbar_layout(1);
            return 0;
        case PI_OP_TOOLTIP_STYLE_GET:
            return wc_tooltip_style_get(static_cast<int32_t*>(data));
        case PI_OP_TOOLTIP_STYLE_SET:
            return wc_tooltip_style_set(arg);
        case PI_OP_TOOLTIP_DELAY:
            return wc_tooltip_delay(arg, data);
        case PI_OP_TOOLTIPS_REGISTER:
            wc_tooltip_register(data);
            return 0;
        case PI_OP_TAB_CARD: {
            // Only the hit test (sub-operation 4) answers.
            const int answer = wc_tab_op(arg, data);
            // For the other sub-operations the result of wc_tab_op is dropped, so a failure in
            // them is not reported to the layer.
            return arg == 4 ? answer : 0;
        }
        case PI_OP_FORM_ORDER_WIDGETS:
            wc_form_widgets_zorder(static_cast<ScreenRecord*>(data));
            return 0;
        case PI_OP_MENU_POPUP:
            return wc_menu_popup(arg, data);
        case PI_OP_TOOLBAR_BUILD:
            // A toolbar that could not be made (-1) is reported to the menu
            // installation rather than taken for built.
            return wc_toolbar_build(static_cast<PiMenuBlock*>(data));
        case PI_OP_TOOLBAR_DESTROY:
            // A missing menu block becomes a null handle here, because reading the handle out of a
            // null block would crash.
            wc_toolbar_destroy(data != nullptr ? static_cast<PiMenuBlock*>(data)->handle : nullptr);
            return 0;
        case PI_OP_TOOLBAR_INSTALL:
            wc_toolbar_show_set(static_cast<PiMenuBarBlock*>(data));
            return 0;
        case PI_OP_TOOLBAR_ADD:
            wc_toolbar_add_item(static_cast<PiMenuBlock*>(data));
            return 0;
        case PI_OP_TOOLBAR_REMOVE:
            wc_toolbar_remove_item(static_cast<PiMenuBlock*>(data));
            return 0;
        case PI_OP_TOOLBAR_UPDATE:
            wc_toolbar_item_changed(static_cast<PiMenuBlock*>(data));
            return 0;
        case PI_OP_TOOLBARS_REFRESH:
            mw_toolbars_refresh();
            return 0;
        case PI_OP_MENU_REMOVE_ITEM:
            wc_menu_delete_item(static_cast<PiMenuBlock*>(data));
            return 0;
        case PI_OP_MENU_DESTROY:
            // The block stores its handle untyped, so it is cast back to HMENU; as with the
            // toolbar, a null block is passed on as a null handle.
            wc_menu_destroy(arg, data != nullptr ? static_cast<HMENU>(static_cast<PiMenuBlock*>(data)->handle) : nullptr);
            return 0;
        case PI_OP_MENU_BUILD:
            return wc_menu_insert_item(static_cast<PiMenuBlock*>(data));
        case PI_OP_MENUBAR_INSTALL:
            wc_menu_set_bar(static_cast<PiMenuBarBlock*>(data));
            return 0;
        case PI_OP_MENU_UPDATE:
            wc_menu_item_changed(static_cast<PiMenuBlock*>(data));
            return 0;
        case PI_OP_TOOLBAR_TOOLTIPS:
            wc_toolbar_tooltip_option(arg);
            return 0;
        case PI_OP_TOOLBAR_PROP_GET:
            return mw_toolbar_prop_get("", arg, static_cast<int32_t*>(data));
        case PI_OP_TOOLBAR_PROP_SET:
            return mw_toolbar_prop_set("", arg, static_cast<const int32_t*>(data));
        case PI_OP_RUN_PROGRAM:
            return mw_spawn(arg, static_cast<const char*>(data));
        case PI_OP_HELP_OPEN:
            return mw_help_show(static_cast<const PiHelpOpenRecord*>(data));
        case PI_OP_CHART_SHOW:
            return mw_chart_show(arg, static_cast<PiGraph*>(data));
        case PI_OP_CHART_PRESENT:
            return mw_chart_available();
        case PI_OP_CHART_EXPORT:
            return mw_chart_export(data);
        case PI_OP_GRID_TITLE_PAINT:
            return wc_grid_cell_invalidate(static_cast<PiFieldDisplay*>(data));
        case PI_OP_GRID_ROWS:
            return wc_grid_rows_sync(arg, static_cast<PiGridRowsRecord*>(data));
        case PI_OP_GRID_SCROLL:
            return wc_grid_scroll_to(arg, static_cast<PiGraph*>(data));
        case PI_OP_GRID_CARET_PASS:
            wc_grid_edit_start(data);
            return 0;
        case PI_OP_GRID_CELL_RECT:
            wc_grid_cell_rect_get(static_cast<PiGridCellRectRecord*>(data));
            return 0;
        case PI_OP_CLIP_READ:
            return wc_ole_clipboard_get_text(static_cast<PiEditSelection*>(data));
        case PI_OP_CLIP_READ_FREE:
            // The text that PI_OP_CLIP_READ put into the selection record is given back through
            // this operation, with a record of the same type.
            wc_edit_text_free(static_cast<PiEditSelection*>(data));
            return 0;
        case PI_OP_CLIP_WRITE:
            return wc_ole_clipboard_put_text(static_cast<PiEditSelection*>(data));
        case PI_OP_SELECTION_GET:
            return wc_edit_selection_get(static_cast<PiEditSelection*>(data));
        case PI_OP_SELECTION_SET:
            wc_edit_selection_set(static_cast<PiEditSelection*>(data));
            return 0;
        case PI_OP_SELECTION_COLLAPSE:
            wc_edit_selection_collapse(static_cast<PiEditSelection*>(data));
            return 0;
        case PI_OP_SELECT_ALL:
            wc_edit_select_all(static_cast<PiEditSelection*>(data));
            return 0;
        case PI_OP_DROP_TEXT:
            return wc_drop_text_get(static_cast<PiEditSelection*>(data));
        case PI_OP_DROP_TEXT_FREE:
            wc_drop_text_free(static_cast<PiEditSelection*>(data));
            return 0;
        // One handler serves all eight splitter codes, which is why it also gets op. For these two
        // codes its result is dropped; for the six below it goes back to the layer.
        case PI_OP_SPLITTER_DESTROY:
        case PI_OP_SPLITTER_DELETE:
            mw_splitter_op(op, arg, data);
            return 0;
        case PI_OP_SPLITTER_REFRESH:
        case PI_OP_SPLITTER_CREATE:
        case PI_OP_SPLITTER_NEW:
        case PI_OP_SPLITTER_PLACE:
        case PI_OP_SPLITTER_STORE:
        case PI_OP_SPLITTER_APPLY:
            return mw_splitter_op(op, arg, data);
        default:
            // An unknown code must stay harmless, because the layer reads 0 as "nothing done". A
            // new operation therefore has no effect until it gets a case of its own.
            return 0;
    }
}
