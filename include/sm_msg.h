/* Error and status messages, the message and status lines, the status bar,
 * message boxes and yes/no queries. */
#ifndef SM_MSG_H
#define SM_MSG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a non-empty text to the error output, followed by a line end when
 * line_end is set; with an output hook installed the hook takes the text and
 * its result is returned. This is where messages go when there is no display. */
int sm_err_print(const char* text, int line_end);
/* Installs the output hook of sm_err_print (null removes it); returns the
 * previous one. */
typedef int (*sm_err_print_hook)(const char* text, int line_end);
sm_err_print_hook err_print_set_hook(sm_err_print_hook hook);

/* Shows a message: the text, or when it is null the message numbered msgno.
 * Labelled variants put the error label in front. The _reset and quiet_err
 * variants show the message although the current screen hides its cursor. A
 * message text may begin with directives: %B bell, %Mu / %Md acknowledgement
 * mode, %Mt time-out, %T dialog kind, %W(row,col) window position. */
void sm_emsg(const char* text);
void sm_femsg(int msgno, const char* text);
void sm_qui_msg(const char* text);
void sm_fqui_msg(int msgno, const char* text);
void sm_err_reset(const char* text);
void sm_ferr_reset(int msgno, const char* text);
void sm_quiet_err(const char* text);
void sm_fquiet_err(int msgno, const char* text);
/* Shows a text in a message window at (row, col) and returns without waiting;
 * the caller closes the window. */
int sm_mwindow(const char* text, int row, int col);

/* The message line (an empty text removes it), the background status text and
 * the busy message (on -1 or 1, off 0). */
void sm_d_msg_line(const char* text, int attr);
void sm_setbkstat(const char* text, int attr);
void sm_setstatus(int on);
/* Writes a text into the message area between two of its columns. */
void sm_msg(int start, int end, const char* text);

/* Busy-cursor settings of sm_delay_cursor, which returns the previous one. */
enum { SM_DEFAULT_CURSOR = 0, SM_BUSY_CURSOR = 1, SM_TEMP_BUSY_CURSOR = 2, SM_AUTO_BUSY_CURSOR = 4 };
int sm_delay_cursor(int setting);

/* The status bar: sections counted from 0. Insert before position (0 or less,
 * or past the end: append) and answer the position; delete (out of range: the
 * last; never the message area); the date format of clock and elapsed-time
 * sections; a section's text (sm_sb_gettext in a temporary buffer). -1 or null
 * on failure. Push saves the bar and starts one with only a message area; pop
 * puts the saved one back. */
int sm_sb_insert(int position, int type, int width);
int sm_sb_delete(int position);
int sm_sb_format(int position, const char* format);
int sm_sb_settext(int position, const char* text);
char* sm_sb_gettext(int position);
int sm_sb_push(void);
int sm_sb_pop(void);

#ifdef __cplusplus
}
#endif

#endif
