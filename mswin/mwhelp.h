// The help hook: opens the application's help file (the "Ostrivans Help"
// key HelpFile) with WinHelp, or with HTML Help for a ".chm" file (through
// HtmlHelpA of "hhctrl.ocx").
#pragma once

// The screen manager's help hook (slot 105). The topic: null or two blanks
// the contents, leading digits giving a non-zero number that context, any
// other text a keyword or topic. 0, or -1 without a help file or when the
// viewer cannot be reached.
extern "C" int sm_mw_winhelp_hook(char* topic);

struct ScreenRecord;

// Help for a field of the screen a form shows: the topic is the help topic of
// the field's element (field numbers from 1), else the screen's, and the help
// hook runs with it (the contents when neither has one). Without a screen
// the topic given is asked for, and nothing happens without one. The hook's
// answer, or 0 when nothing was asked.
int wc_help_for_field(ScreenRecord* screen, int field, const char* topic);
// Help for the current field of the current screen.
int wc_field_help();

// Installs the help hook and reads HelpFile into the context (start-up).
void wc_ini_help();
// Forgets the chosen help engine (shut-down: the next start chooses again).
void wc_help_reset();
