/* File selection boxes. */
#ifndef SM_FILEBOX_H
#define SM_FILEBOX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the option word of sm_filebox (passed on to a presentation driver
 * unchanged) and of its result. */
enum {
    SM_FB_MUST_EXIST_MASK = 3, /* both clear: the chosen file must open for reading */
    SM_FB_NO_COPY = 2,         /* choosing in the file list leaves the file-name field */
    SM_FB_CHECK1 = 0x10,       /* offer (option) / ticked (result) the first check box */
    SM_FB_CHECK2 = 0x20        /* the same for the second */
};

/* Lets the user pick a file: from a starting directory (null or empty: the
 * directory last used with this filter, else the current one), with a
 * file-name filter (a wildcard pattern, possibly with a directory part; null
 * counts as empty), under a title. The name goes into result (size bytes,
 * cut to fit): the bare name for a file of the current directory, else the
 * full path. Answers 1 when a name was chosen, 0 when none (an empty result),
 * -1 when the box cannot run or the name is longer than the buffer; ORed with
 * SM_FB_CHECK1 / SM_FB_CHECK2 for the ticked check boxes. */
int sm_filebox(char* result, int size, const char* directory, const char* filter, const char* title, int options);
/* sm_filebox for Zel: the chosen name is put into the item named (a Zel
 * variable, a field or any other item). The result word; -1 when the item
 * does not resolve or the put fails. */
int sm_xfilebox(const char* item, const char* directory, const char* filter, const char* title, int options);
/* Appends a (description, pattern) pair to the filter list of the native file
 * dialogs; both null or empty clear the list (a null one of the two counts as
 * an empty text). Answers 0, or -1 when memory runs out (the list is then
 * unchanged). */
int sm_filetypes(const char* description, const char* pattern);

#ifdef __cplusplus
}
#endif

#endif
