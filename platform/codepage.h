// The ANSI code page of the process: the one narrow code page the headless
// window layer knows (1252), asked by the screen manager when it derives the
// application's code set and answered to the window layer's GetACP. A test
// may put another answer in its place.
#pragma once

// The code page in force: 1252 unless a replacement was set.
int platform_ansi_code_page();
// Replaces the answer (a test's stand-in for a system with another code
// page); 0 or a negative value puts 1252 back. Returns the previous answer.
int platform_ansi_code_page_set(int code_page);
