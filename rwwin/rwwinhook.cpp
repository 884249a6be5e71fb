// The report writer's GUI hook on the Windows driver, and its installation.
//
// The hook answers what the report writer asks of the display (its
// resolution, a text's extent in a font), hands printer requests to the
// "windows" driver's print dialog and registers the Windows output drivers.
// Operations it does not carry out answer 0 and do nothing, which every
// caller reads as "nothing done here".
#include "rwwin/rwwin.h"

#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwtoolbar.h"
#include "pi/piglobals.h"
#include "report/rwdriver.h"
#include "report/rwgui.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "screens/fonts.h"
#include "sm_install.h"
#include "sm_menu.h"
#include "sm_rw.h"
#include "winsys/testing.h"

namespace {

constexpr double kTwipsPerInch = 1440.0;

int display_dpi(int index) {
    HDC dc = GetDC(nullptr);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, index) : 96;
    if (dc != nullptr) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// The text's extent in the font the descriptor names, in twips; a font text
// of size 0 gives the height at 8/10.
void text_extent(int descriptor, RwGuiTextExtent* extent) {
    if (extent == nullptr || extent->text == nullptr) return;
    const char* name = nullptr;
    if (font_desc_get(descriptor, FONT_DEVICE, nullptr, &name) != 0 || name == nullptr) return;
    LOGFONTA font{};
    if (mw_font_parse_name(&font, name) == 0) return;
    HFONT handle = mw_font_acquire(font);
    if (handle == nullptr) return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    SIZE size{};
    const BOOL measured = GetTextExtentPointA(dc, extent->text, extent->length, &size);
    const int dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    const int dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (measured) {
        extent->width = static_cast<int>(size.cx * 1440LL / dpi_x);
        extent->height = static_cast<int>(size.cy * 1440LL / dpi_y);
        if (font.lfHeight == 0) extent->height = extent->height * 8 / 10;
    }
    mw_font_release(font);
}

// A printer request through the "windows" driver's dialog: -2 for a release
// (code 4), -1 otherwise; 0 without the driver. The window layer's printers
// give real output only in files named for them, so outside a test the
// Windows side has no default printer: the report writer then prints through
// its own drivers, the printer settings file and the spool command, as in a
// terminal, and the print dialogs still choose pages and paper.
int printer_request(PrinterRequest* request) {
    if (request == nullptr) return 0;
    if ((request->code & PRQ_DEFAULT) && !winsys::printers_keep_pages()) return 0;
    const DriverRecord* row = rw_driver_lookup("windows");
    if (row == nullptr || row->entry == nullptr) return 0;
    if (request->code & PRQ_DEFAULT) {
        rw_free(request->driver);
        request->driver = rw_strndup("windows", -1);
    }
    const int op = (request->code & PRQ_RELEASE) ? RW_WIN_SETTINGS_FREE : RW_WIN_PRINT_DIALOG;
    return row->entry(0, op, request);
}

// The report editor's menus and toolbars made ready: the creating menu's
// items of types 3 and 4 show on the menu and the toolbar, the new-report items
// take their places among the editor's menu items, and the editor's two
// creating toolbars float, hidden until the editor shows them.
void editor_menus() {
    for (int number = 0;; ++number) {
        const int type = sm_mnitem_get_int(MNL_APPLIC, "rweditmn", "sm_rw_create_menu", number, MNI_TYPE);
        if (type < 0) break;
        if (type == 3 || type == 4)
            sm_mnitem_change(MNL_APPLIC, "rweditmn", "sm_rw_create_menu", number, MNI_DISPLAY_ON, 0x8000, nullptr);
    }
    const struct {
        const char* script;
        const char* menu;
        const char* item;
        int order;
    } orders[] = {{"semain", "sm_se_new_menu", "sm_se_new_sep1", 20},
                  {"semain", "sm_se_new_menu", "new_report", 21},
                  {"rwedmenu", "smrwedit", "plink", 22},
                  {"rwedmenu", "smrwedit", "preview_report", 23}};
    for (const auto& o : orders) sm_n_mnitem_change(MNL_APPLIC, o.script, o.menu, o.item, MNI_ORDER, o.order, nullptr);
    mw_toolbar_float_at("Report Layout View Create", 15, 15);
    mw_toolbar_show("Report Layout View Create", 0);
    mw_toolbar_float_at("Report Structure View Create", 30, 30);
    mw_toolbar_show("Report Structure View Create", 0);
}

}  // namespace

int rw_win_gui_hook(int op, int arg, void* data) {
    switch (op) {
    case RW_GUI_SCALE_X:
        if (data != nullptr) *static_cast<double*>(data) = display_dpi(LOGPIXELSX) / kTwipsPerInch;
        return 0;
    case RW_GUI_SCALE_Y:
        if (data != nullptr) *static_cast<double*>(data) = display_dpi(LOGPIXELSY) / kTwipsPerInch;
        return 0;
    case RW_GUI_TEXT_EXTENT: text_extent(arg, static_cast<RwGuiTextExtent*>(data)); return 0;
    case RW_GUI_PRINTER: return printer_request(static_cast<PrinterRequest*>(data));
    case RW_GUI_DRIVERS:
        rw_driver_register("windows", rw_windows_driver);
        rw_driver_register("default", rw_windows_driver);
        rw_driver_register("clipboard", rw_clipboard_driver);
        return 0;
    case RW_GUI_RESOURCES: sm_slib_load("rwres32.dll"); return 0;
    case RW_GUI_EDITOR_MENUS: editor_menus(); return 0;
    case RW_GUI_PICTURE_LOAD: rw_win_picture_load(static_cast<RwGuiPictureLoad*>(data)); return 0;
    case RW_GUI_BMP_WRITE: return rw_win_picture_bmp(static_cast<RwGuiBmpWrite*>(data));
    case RW_GUI_PS_GREY: rw_win_picture_grey(static_cast<RwGuiPsGrey*>(data)); return 1;
    case RW_GUI_PICTURE_FREE: rw_win_picture_free(static_cast<RwPicture*>(data)); return 0;
    case RW_GUI_PICTURE_PLAIN: rw_win_picture_plain(static_cast<RwPicture*>(data)); return 0;
    case RW_GUI_IMAGE_WRITE: return rw_win_picture_image_write(static_cast<RwGuiImageStream*>(data));
    case RW_GUI_IMAGE_READ: return rw_win_picture_image_read(static_cast<RwGuiImageStream*>(data));
    default: return 0;
    }
}

extern "C" int sm_rw_gui_init(void) {
    // A run without the Windows driver (a later one in the same process
    // included) keeps the report writer in character mode.
    const bool windows = pi_driver_callback() == wc_driver_entry;
    rw_gui_hook_set(windows ? rw_win_gui_hook : nullptr);
    if (windows)
        rw_view_draw_hook_set(rw_view_gui_draw);
    else if (rw_view_draw_hook() == rw_view_gui_draw)
        rw_view_draw_hook_set(nullptr);
    return 0;
}
