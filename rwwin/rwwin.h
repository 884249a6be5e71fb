// The report writer's Windows side: its GUI hook, the "windows" printer
// driver and the "clipboard" driver, over the Windows presentation driver and
// the window layer.
//
// sm_rw_gui_init (include/sm_rw.h) installs the GUI hook (report/rwgui.h) and
// the viewer's GUI drawing when the presentation layer runs the Windows
// driver; otherwise it installs nothing and the report writer stays in
// character mode. The report core never includes this header.
//
// One thread.
#pragma once

#include <string>

#include "report/rwhandle.h"
#include "winsys/win32.h"

struct PageSettings;

// The GUI hook (report/rwgui.h): (operation, integer, pointer).
int rw_win_gui_hook(int op, int arg, void* data);

// The viewer's GUI drawing (the drawing hook of report/rwviewer.h).
struct MetafileReader;
int rw_view_gui_draw(int op, MetafileReader* reader, void** state);

// The picture operations of the GUI hook (4, 8, 7, 9 and 17).
struct RwGuiPictureLoad;
struct RwGuiPsGrey;
struct RwGuiBmpWrite;
struct RwPicture;
struct RwGuiImageStream;
void rw_win_picture_load(RwGuiPictureLoad* request);
int rw_win_picture_grey(RwGuiPsGrey* request);
int rw_win_picture_bmp(RwGuiBmpWrite* request);
void rw_win_picture_free(RwPicture* picture);
void rw_win_picture_plain(RwPicture* picture);
// Ops 5 and 6: a held picture's palette and rows into a stream (std::FILE*),
// and palette and rows from a stream into a new held picture; 0, or 1 on
// failure.
int rw_win_picture_image_write(RwGuiImageStream* request);
int rw_win_picture_image_read(RwGuiImageStream* request);

// The output drivers (report/rwdriver.h); operation 0 with -1 runs the print
// dialog on a PrinterRequest, 0 with -2 frees its printer settings.
int rw_windows_driver(RwHandle device, int op, void* arg);
int rw_clipboard_driver(RwHandle device, int op, void* arg);
// The extra operations of the "windows" driver's entry (with device 0).
constexpr int RW_WIN_PRINT_DIALOG = -1;
constexpr int RW_WIN_SETTINGS_FREE = -2;

// The printer settings the print dialog chose: its DEVNAMES and DEVMODE in
// global memory (either may be null). Handed to devices as their printer
// settings.
struct RwWinPrintSettings {
    HGLOBAL devnames = nullptr;
    HGLOBAL devmode = nullptr;
};

// The Windows paper code of a page size in twips: the first paper of the
// table whose size differs by less than 5 twips in width plus height; 0 when
// none.
int rw_win_paper_code(int width, int height);
// The table's text of a paper code, or null.
const char* rw_win_paper_text(int code);
// Writes a page's paper, orientation and duplex into a DEVMODE; true when
// that changed it.
bool rw_win_devmode_write(DEVMODEA* mode, const PageSettings& page, bool duplex_capable);
// The paper text of a DEVMODE: the table's, else "%.1f x %.1f mm (Printer)".
std::string rw_win_devmode_paper(const DEVMODEA& mode);
// The character set new fonts take under a code page.
int rw_win_charset_of_code_page(unsigned code_page);
