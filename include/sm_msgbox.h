/* Message boxes and yes/no queries. */
#ifndef SM_MSGBOX_H
#define SM_MSGBOX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Option word of sm_message_box: button set (bits 0-3), icon (4-6), default
 * button index (8-10), modal flag (12). */
enum {
    SM_MB_OK = 0, SM_MB_OKCANCEL = 1, SM_MB_ABORTRETRYIGNORE = 2, SM_MB_YESNOCANCEL = 3,
    SM_MB_YESNO = 4, SM_MB_RETRYCANCEL = 5, SM_MB_YESALLNOCANCEL = 6, SM_MB_OKALL = 7,
    SM_MB_OKHELP = 8, SM_MB_OKCANCELHELP = 9, SM_MB_ABORTRETRYIGNOREHELP = 10,
    SM_MB_YESNOCANCELHELP = 11, SM_MB_YESNOHELP = 12, SM_MB_RETRYCANCELHELP = 13,
    SM_MB_YESALLNOALLCANCEL = 14,
    SM_MB_BUTTONMASK = 15,
    SM_MB_ICONNONE = 0, SM_MB_ICONSTOP = 16, SM_MB_ICONQUESTION = 32, SM_MB_ICONWARNING = 48,
    SM_MB_ICONINFORMATION = 64, SM_MB_ICONMASK = 112,
    SM_MB_DEFBUTTON1 = 0, SM_MB_DEFBUTTON2 = 256, SM_MB_DEFBUTTON3 = 512, SM_MB_DEFBUTTON4 = 768,
    SM_MB_DEFBUTTON5 = 1024, SM_MB_DEFMASK = 1792,
    SM_MB_APPLMODAL = 0, SM_MB_SYSTEMMODAL = 4096, SM_MB_MODALMASK = 4096
};

/* Codes of the buttons. */
enum {
    SM_IDOK = 1, SM_IDCANCEL = 2, SM_IDABORT = 3, SM_IDRETRY = 4, SM_IDIGNORE = 5, SM_IDYES = 6,
    SM_IDNO = 7, SM_IDHELP = 8, SM_IDYESALL = 9, SM_IDOKALL = 10, SM_IDNOALL = 11
};

/* Shows a modal box with a text (a leading %B rings the bell), a title and the
 * buttons the option word selects, and answers the code of the button chosen;
 * a negative code when the box screen "ixmsgbox" cannot be opened or lacks one
 * of its fields. The fourth argument goes only to a presentation driver. */
int sm_message_box(const char* text, const char* title, int options, const char* driver_text);
/* Asks a yes/no question and answers 'y' or 'n'. */
int sm_query_msg(const char* question);

#ifdef __cplusplus
}
#endif

#endif
