/* Mail objects: building a message (recipients, subject, text, attached
 * files) and sending it through the mail transport.
 *
 * A mail object is named by its object id (sm_mail_new's result) or, in the
 * sm_n_ forms, by its name. Results are the property interface's codes
 * (sm_prop.h): -2 memory, -3 no such mail object, -4 the id is not a mail
 * object (or is PR_MAIL_SYSTEM), -8 a value that is not acceptable, and the
 * transport's codes for a send (-1, -2, -8, -9). */
#ifndef SM_MAIL_H
#define SM_MAIL_H

#include "sm_screen.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new mail object, with an optional name; its id. */
int sm_mail_new(const char* name);
/* Builds, sends and frees one message: to (the whole text one recipient),
 * subject and text (escapes as the mail_text property takes them), each only
 * when not empty. The send's result. */
int sm_mail_message(const char* to, const char* subject, const char* text);
/* Adds an attachment after the last one; the file must exist and hold a byte.
 * With delete_after the file is removed when the object is freed. The new
 * attachment's item number (1 the first). */
int sm_mail_attach(ObjectId object, const char* path, const char* file_name, int delete_after);
int sm_n_mail_attach(const char* object, const char* path, const char* file_name, int delete_after);
/* Replaces the text with a field's: a word-wrapped field's whole text, else
 * the referenced occurrence, or every occurrence that holds data, each
 * followed by a newline. 0, or -8 for a reference that does not resolve. */
int sm_mail_text(ObjectId object, const char* field);
int sm_n_mail_text(const char* object, const char* field);
/* Replaces the text with a file's content: 0, -8 when the file cannot be
 * opened, -1 on a read error. */
int sm_mail_file_text(ObjectId object, const char* path);
int sm_n_mail_file_text(const char* object, const char* path);
/* Sends and frees the object; the send's result (the id is gone in every
 * case). */
int sm_mail_send(ObjectId object);
int sm_n_mail_send(const char* object);

#ifdef __cplusplus
}
#endif

#endif
