/* Exported file and operating-system services: temporary names, the current
 * directory, starting programs, and copying, moving, removing and testing files.
 * A name containing "!" names a library member; such names go to the middleware
 * hook when one is installed. */
#ifndef SM_FILE_H
#define SM_FILE_H

#ifdef __cplusplus
extern "C" {
#endif

/* A new temporary file name "Osr<pid in hex>..." in the directory named by TMP.
 * The file is created (empty, exclusively) so that the name is reserved; the
 * caller removes it when done. The text belongs to this module and is freed by
 * the next call. Null on failure. */
char* sm_tmpnam(void);

/* Changes the current directory; an empty path does nothing. A trailing "\" or
 * "/" is dropped unless it is the only character. The C library's result (0 or
 * -1). */
int sm_chdir(const char* path);
/* The current directory into buffer (size bytes); buffer, or null. */
char* sm_getcwd(char* buffer, int size);

/* Starts a program from a command line without waiting for it; 0, or -1 when it
 * cannot be started. */
int sm_launch(const char* command);

/* Copies a file: how begins with "b" (bytes) or "t" (text, converting line ends
 * between the two files' conventions). 0, -1 when how is wrong or a file cannot
 * be opened, or the failing copy's result. */
int sm_file_copy(const char* source, const char* target, const char* how);
/* Renames, or copies and removes the source; 0 or the first failure. */
int sm_file_move(const char* source, const char* target, const char* how);
/* Removes a file; 0 or -1. */
int sm_file_remove(const char* name);
/* 1 when the file exists and can be read, else 0. */
int sm_file_exists(const char* name);

#ifdef __cplusplus
}
#endif

#endif
