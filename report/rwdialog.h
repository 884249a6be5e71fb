// The run-report dialog and the Report menu.
//
// The report writer's start-up loads the menu script "rwedmenu" and puts an
// item "Report" (submenu "smrwapp") before the last item of the system menu
// bar "sm_main_menu". The dialog screen "brwbin" of the report writer's
// library ("brwprv" in the editor) lets the user pick a report file
// ("smrwfile"), a report in it (the list "smrwrpt@brwbin", in the editor
// "smrwrpt@brwprv"; "(main)" for the first), arguments, whether warnings are shown
// ("nowarnings") and how the report is sent ("sendgrp": view, print, print to
// file); the choices are kept between uses of the dialog and freed at
// shut-down. The dialog builds a report command from them and runs it.
//
// One thread.
#pragma once

#include <string>
#include <vector>

// The dialog's saved choices.
struct RwBrowseChoices {
    std::string file;
    std::string report;                  // "(main)" or empty for the first report
    int no_warnings = 0;
    int send_mode = 0;                   // 1 view, 2 print, 3 print to file
    std::vector<std::string> arguments;  // with '"' and '\' escaped by '\'
};
RwBrowseChoices& rw_browse_choices();

// Start-up: the menu script, the Report item and the dialog's functions.
void rw_dialog_init();
// Shut-down: unloads "rwedmenu" and frees the saved choices.
void rw_dialog_shutdown();
// The report command of the choices; a send mode other than 2 and 3 becomes
// 1 (view). Empty when there is no file.
std::string rw_browse_command(RwBrowseChoices* choices);
// Runs a dialog screen's keys until the screen closes: the control strings
// of the keys read run; at the dialog's level EXIT and CLWIN close it. 0 once
// the dialog is closed, else the key the loop stopped on (CLAPP).
int rw_dialog_key_loop();

extern "C" int sm_rw_browse_menu(const char* screen);
extern "C" int sm_rw_browse_filebox(const char* filter, const char* title);
extern "C" int sm_rw_browse_run(const char* text);
extern "C" int sm_rw_browse_start(int editor);
extern "C" int sm_rw_browse_dropdown(void);
extern "C" int sm_rw_browse_args_restore(void);
extern "C" int sm_rw_browse_args_save(void);
extern "C" int sm_rw_brwbin_entry(const char* screen, int flags);
