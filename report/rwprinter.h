// Printer and page set-up: the printer settings of the whole program, the
// settings file "dodivapr.ini", the printer device that runs with the view,
// print and printtofile switches open (and that the viewer prints its
// document through), spooling of printer output, and the character-mode
// print, printer set-up, page set-up and file-name dialogs.
//
// The settings file is found on the runtime's search path at start-up;
// without one it is written to "dodivapr.ini" in the current directory. It
// holds lines of a key, a blank and a value:
//
//   DRIVER label            printer label; one other than "Generic Printer"
//                           selects the "postscript" driver, else "text"
//   DEVICEFILE name         device capability file for printing
//   SPOOL_FILE name         file printer output goes to (a temporary file
//                           when none)
//   SPOOL_COMMAND text      the command run with the output file as its
//                           argument, or with PIPE_OUTPUT 1 the destination
//                           the output is copied into
//   PAPER_SIZE text         "W x H unit", or "Custom"
//   CUSTOM_PAPER_SIZE text  the size used with PAPER_SIZE Custom
//   LEFTMARGIN ... BOTTOMMARGIN   margin texts
//   ORIENTATION n  DUPLEX n  PIPE_OUTPUT n  SAVE_SETTINGS_ON_EXIT n
//
// A key matches the first line that begins with it; the value starts after
// the one character following the key, leading blanks skipped. Integer keys
// missing from the file read as 0. Written files hold the string keys that
// are set, then the four integer keys, in the order above; the file is
// replaced through a new file and a rename.
//
// With Windows printing (the GUI hook installed and the presentation layer
// answering 3 to inquiry 4613) the printer is the Windows side's: its default
// printer at start-up, its print and printer set-up dialogs, its printer
// settings handed to every printer device and released at shut-down; nothing
// is spooled.
//
// One thread.
#pragma once

#include <string>

#include "report/rwhandle.h"
#include "report/rwpage.h"

struct RwRunRequest;

// Kinds of printer device.
enum RwPrinterKind {
    RW_PRINTER_VIEW = 0,       // a metafile for the viewer: the invocation's output file, else a preview file
    RW_PRINTER_PRINT = 1,      // the printer driver, spooled
    RW_PRINTER_TO_FILE = 2,    // the printer driver into a file the user names
};

// The program's printer settings (strings empty while not set).
struct RwPrinterSettings {
    std::string label;          // DRIVER
    std::string device_file;    // DEVICEFILE
    std::string spool_file;     // SPOOL_FILE
    std::string spool_command;  // SPOOL_COMMAND
    std::string paper;          // PAPER_SIZE
    std::string custom_paper;   // CUSTOM_PAPER_SIZE
    std::string left, right, top, bottom;
    int orientation = 0;
    int duplex = -1;
    int pipe_output = 1;
    int save_on_exit = 0;
    PageSettings page{};        // parsed from the texts
    std::string driver;         // registry name of the printing driver
    int from = 0, to = 0;       // the last print dialog's range
    bool range = false;         // false: all pages
    bool to_file = false;
    std::string output;         // the file the printer device writes
    std::string file;           // the settings file found at start-up, empty when none
    bool gui = false;           // Windows printing: the GUI hook's dialogs and printer
    std::string gui_driver;     // the driver the Windows side reported at start-up
    void* printer_settings = nullptr;  // the Windows side's printer settings, or null
};
RwPrinterSettings& rw_printer_settings();

// Start-up: defaults, the settings file, the derived driver and page, and
// the printer functions installed.
void rw_printer_settings_init();
// Shut-down: writes the settings file when SAVE_SETTINGS_ON_EXIT is 1; else,
// when the file on disk has it set, rewrites that file with 0; then resets
// the settings.
void rw_printer_settings_save();
// Writes the settings file; 0, or -1 when it could not be written.
int rw_printer_settings_write();
// Reads a settings file into settings (keys it lacks keep their values,
// integer keys become 0). 0, or -1 when it cannot be read.
int rw_printer_settings_read(const char* path, RwPrinterSettings* settings);
// The printing driver from the label, and the page settings from the texts.
void rw_printer_derive(RwPrinterSettings* settings);
// Decides Windows printing (kept in the settings' gui flag) and answers it.
bool rw_printer_gui_check();

// Opens the printer device of a kind for an invocation (null: none); 0 when
// it cannot be opened (after the error) or the user refused the file.
RwHandle rw_printer_device_open(int kind, RwRunRequest* request);
// After printing: runs the spool command with the output file (without pipe
// output) and removes the output file unless it is the spool file. 0, or 1
// when the spool command failed (after the error).
int rw_printer_finish();

// Functions of the dialogs and the viewer's printing.
extern "C" int sm_rw_view_printer_dialog(const char* which);
extern "C" int sm_rw_view_print(void);
extern "C" int sm_rw_view_printer_getoutput(void);
extern "C" int sm_rw_view_printer_ok(void);
extern "C" int sm_rw_view_printer_setup_ok(void);
extern "C" int sm_rw_view_page_setup(void);
extern "C" int sm_rw_view_page_setup_ok(void);
extern "C" int sm_rw_view_printer_entry(const char* screen, int flags);
extern "C" int sm_rw_view_printer_setup_entry(const char* screen, int flags);
extern "C" int sm_rw_view_page_setup_entry(const char* screen, int flags);
