/* Line-oriented text files for applications, and operating-system commands.
 *
 * Files are opened by name and reached through small integer handles 0 to 63.
 * Every function keeps its code in one error word, read with sm_fio_error. An
 * array field can be filled from a text file (one line per occurrence), written
 * to one, or edited in the editor named by the set-up variable SMEDITOR.
 *
 * sm_shell runs an operating-system command through the terminal's device hook,
 * leaving and re-entering screen-manager mode around it. */
#ifndef SM_FIO_H
#define SM_FIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Codes, returned and kept in the error word. */
enum SmFioCode {
    FIO_OK = 0,
    FIO_E_HANDLE = -1,      /* handle outside 0-63 */
    FIO_E_NOT_OPEN = -2,    /* handle not open */
    FIO_E_EOF = -3,         /* end of file */
    FIO_E_IO = -4,          /* read or write error, or the close failed */
    FIO_E_MODE = -5,        /* mode not one of "r" "rb" "w" "wb" "a" "ab" "r+b" "w+b" "a+b" */
    FIO_E_FULL = -6,        /* all 64 handles in use */
    FIO_E_OPEN = -7,        /* the file cannot be opened */
    FIO_E_NO_ARRAY = -8,    /* no such array field */
    FIO_E_TOO_MANY = -9,    /* the file has more lines than the array has occurrences */
    FIO_E_LONG_LINE = -10,  /* a line is longer than allowed */
    FIO_E_NO_EDITOR = -11,  /* no editor command configured */
    FIO_E_STORE = -12,      /* a line or text could not be stored into the field */
    FIO_E_FETCH = -13       /* an occurrence could not be read from the field */
};

/* Opens a file; clears the error word. The handle (the lowest free one), or
 * FIO_E_MODE, FIO_E_FULL, FIO_E_OPEN. */
int sm_fio_open(const char* name, const char* mode);
/* Closes the handle and frees it. 0, FIO_E_HANDLE, FIO_E_NOT_OPEN or FIO_E_IO. */
int sm_fio_close(int handle);
/* Writes the text and a newline. 0 or a code. */
int sm_fio_puts(const char* text, int handle);
/* Writes one character. 0 or a code. */
int sm_fio_putc(int character, int handle);
/* Reads one line of at most max characters (max outside 1-255: 255) without its
 * newline. The text is in a buffer of this module, valid until the next call;
 * the empty text on a bad handle, at end of file (FIO_E_EOF) or on an error
 * (FIO_E_IO). A longer line is returned cut with FIO_E_LONG_LINE in the error
 * word; the next call reads on from there. */
char* sm_fio_gets(int handle, int max);
/* The next byte, or FIO_E_EOF, FIO_E_IO or the handle's code. */
int sm_fio_getc(int handle);
/* Back to the start of the file. 0 or a code. */
int sm_fio_rewind(int handle);
/* The error word. */
int sm_fio_error(void);
/* Sets the error word; returns its previous value. */
int sm_fio_error_set(int code);
/* The open stream of the handle, or null. The stream stays this module's. */
FILE* sm_fio_handle(int handle);

/* Fills the array field named array from the file, one line per occurrence;
 * occurrences after the last line are deleted. Returns the error word. */
int sm_fio_f2a(const char* file_name, const char* array);
/* Writes the occurrences of the array to the file, one per line. The file is
 * replaced only when the whole array was written. Returns the error word. */
int sm_fio_a2f(const char* file_name, const char* array);
/* Edits the array's text in the editor of SMEDITOR ("%s" in the command stands
 * for the file's name; without it the name is appended). 0 or a code. */
int sm_fio_editor(const char* array);

/* Runs an operating-system command as it stands and returns its result from the
 * device hook (-1 without one). With wait non-zero the user acknowledges a
 * message before the screens come back (not when a window system draws them).
 * Application texts with colon references are expanded for a command with
 * zel_expand_command first. */
int sm_shell(const char* command, int wait);

#ifdef __cplusplus
}
#endif

#endif
