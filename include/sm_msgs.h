/* The message table: numbered texts loaded from message files, with overrides.
 *
 * A message number is its class shifted left by 12 plus its number within the
 * class (0-4095). A message file holds one record per section; a section is
 * loaded into a class, eagerly or with its texts left on disk and read on
 * demand. Single messages can be overridden at run time. */
#ifndef SM_MSGS_H
#define SM_MSGS_H

#ifdef __cplusplus
extern "C" {
#endif

/* Message classes and the first message number of each. */
enum {
    SM_MSGS = 8,
    UT_MSGS = 12,
    DM_MSGS = 13,
    TP_MSGS = 14,
    WB_MSGS = 15,
    SM_MSG_OF = 32768,
    UT_MSG_OF = 49152,
    DM_MSG_OF = 53248,
    TP_MSG_OF = 57344,
    WB_MSG_OF = 61440
};

/* Flags of sm_msgread. The low three bits select the source. */
enum {
    MSG_DELETE = 0,    /* remove the class */
    MSG_DEFAULT = 1,   /* the file named by SMMSGS */
    MSG_ENVIRON = 2,   /* the file named by the environment variable `source` */
    MSG_FILENAME = 3,  /* the file named `source` */
    MSG_MEMORY = 4,    /* a message file image at address `source` */
    MSG_FILEPTR = 5,   /* the open stdio stream `source` (it stays open) */
    MSG_NOREPLACE = 16, /* keep a class that is already loaded and return 1 */
    MSG_DSK = 32,      /* keep the file open and read texts on demand */
    MSG_INIT = 64,     /* not used by the loader */
    MSG_QUIET = 128    /* not used by the loader */
};

/* The text of a message, or null when it has none (an empty text counts as
 * none). Overrides come first, then the transaction-processing message hook,
 * then the loaded classes. The text belongs to the table: an override or an
 * eagerly loaded text lives until it is replaced or its class removed; a text
 * read on demand lives until five more on-demand texts have been read. */
const char* sm_msgfind(int number);
/* The text of a message, or "<class-number>" when it has none. The placeholder
 * lives in one static buffer that the next such call overwrites. */
const char* sm_msg_get(int number);
/* 1 when a class is loaded, else 0 (the class is taken modulo 2^24). */
int sm_msg_hastype(int msg_class);

/* Loads section `section` (its first two characters; null, empty or a leading
 * blank: the section without an id) into class `msg_class` (0-15), from the
 * source that flags & 7 selects (MSG_...). Returns 0, 1 when MSG_NOREPLACE
 * kept a loaded class, or a negative code:
 *   -1 the variable naming the file is not set, or the memory file failed
 *   -2 the file cannot be opened
 *   -3 the section is not in the file
 *   -4 not a message file
 *   -5 a record header cannot be read or is damaged
 *   -6 out of memory, or the section's texts cannot be read or are damaged
 *   -7 message file version outside 5-7
 *   -8 source 6 or 7, MSG_MEMORY with MSG_DSK, or a class outside 0-15
 * A failed load leaves a loaded class as it was. */
int sm_msgread(const char* section, int msg_class, int flags, void* source);
/* Loads a section at once from the object `name` of type 5, found in memory,
 * in the open libraries or along the search path; -1 when it is not found. */
int sm_n_msg_read(const char* section, int msg_class, int no_replace, const char* name);
/* sm_n_msg_read with the file named by SMMSGS; -1 when that is not set. */
int sm_d_msg_read(const char* section, int msg_class, int no_replace);
/* Loads a section at once from a message file image in memory. */
int sm_msg_read(const char* section, int msg_class, int no_replace, const void* image);
/* Removes a loaded class; 0, or -1 when it is not loaded. */
int sm_msg_del(int msg_class);
/* Overrides one message with a copy of text; a null or empty text makes
 * lookup fall back to the loaded texts. 0, or -2 when memory runs out. */
int sm_msg_set(int number, const char* text);

#ifdef __cplusplus
}
#endif

#endif
