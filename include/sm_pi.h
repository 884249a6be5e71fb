/* The presentation layer's start-up. */
#ifndef SM_PI_H
#define SM_PI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the installed driver, wires the presentation layer into the screen
 * manager (control and terminal-I/O hooks, the "PI" mouse driver, four
 * prototyped functions) and fills its global record. The driver may take its
 * own arguments out of *argc and *argv. Called once by the program's start-up
 * after the driver is installed. 0; the driver's nonzero answer when it
 * refuses to start (nothing else is done then); -1 without a driver, or when
 * the menu tables cannot be made. */
int sm_pi_setup(int* argc, char*** argv);

/* Installs the Windows presentation driver, before sm_pi_setup opens it. The
 * name is the application's initialisation file ("" lets the driver choose
 * it from the command line when it starts). Set-up happens once; a second
 * call only installs the driver's output hook of sm_err_print again. */
void sm_pi_mw_setup(const char* name);

/* Has the current screen laid out again in the window (the widgets' real
 * sizes); what the layout request answers, 0 without a current screen. */
int sm_adjust_area(void);
/* Fits the current screen's window to its widgets at the next wait for
 * input; 0 (also when the screen has no window). */
int sm_win_shrink(void);

#ifdef __cplusplus
}
#endif

#endif
