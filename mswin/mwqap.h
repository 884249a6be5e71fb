// The test-automation agent: when the "QAP" option is on, the agent library
// "assist" is loaded and the class functions of four window classes (Control,
// ChildWin, MainWin, CustomWin) are registered with it; the agent calls them
// to read and set properties of the objects behind windows and to reach grid
// cells.
//
// One thread: the agent calls the handlers during message processing.
#pragma once

// Whether the "QAP" option of "Ostrivans Options" is on: its value begins with
// "t", "T", "y", "Y" or "1".
bool mw_qap_wanted();

// Loads the agent and registers the class functions (once per run). Does
// nothing when the library or one of its entry points is missing, or when its
// initialisation refuses.
void mw_qap_init();

// Tells the agent the run ends (when it was loaded with that entry).
void mw_qap_term();
