/* Error and status messages. */
#ifndef SM_MSG_H
#define SM_MSG_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a text to the error output, followed by a line end when line_end is 1. */
void sm_err_print(const char* text, int line_end);
/* Shows message msgno quietly: the given text, or, when text is null or empty,
 * the message as "<class-number>". */
void sm_fqui_msg(int msgno, const char* text);

#ifdef __cplusplus
}
#endif

#endif
