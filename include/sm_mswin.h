/* The Windows-only programming interface: the real window handles behind the
 * frame, screens and widgets, the program's start arguments, drawing routines
 * attached to drawing-area widgets, and mailing a picture of a window as a
 * JPEG attachment.
 *
 * Every look-up first brings pending display work out, so that windows exist.
 * Handles are the window layer's; a null handle means "none". */
#ifndef SM_MSWIN_H
#define SM_MSWIN_H

#ifdef __cplusplus
extern "C" {
#endif

struct HWND__;
struct HINSTANCE__;

/* The drawing routine of a drawing-area widget: called with the widget's
 * window, the message (WM_PAINT) and the message's two parameters. */
typedef long (*SmMwDrawingFunc)(struct HWND__* window, unsigned int message, unsigned long wparam, long lparam);

/* Kept by the program entry before anything else: instance, previous
 * instance, command line (not kept) and show command. */
void sm_mw_save_main_args(struct HINSTANCE__* instance, struct HINSTANCE__* previous, char* command_line,
                          int show_command);
struct HINSTANCE__* sm_mw_get_instance(void);
struct HINSTANCE__* sm_mw_get_prev_instance(void);
int sm_mw_get_cmd_show(void);
/* The frame window and the MDI client window. */
struct HWND__* sm_mw_get_frame_wnd(void);
struct HWND__* sm_mw_get_client_wnd(void);

/* The form window of the current screen. */
struct HWND__* sm_mw_drawingarea(void);
/* The window of a field's widget on the current screen. */
struct HWND__* sm_mw_widget(int field_number);
/* The window of a named object: a screen's form window, a field's widget, a
 * label's window, a graph object's window, the frame for the application. */
struct HWND__* sm_mwn_widget(const char* name);
/* The window of an element's widget (element 0 means 1); null when the name is
 * not a field's or the element lies outside 1 to its element count. */
struct HWND__* sm_mwe_widget(const char* name, int element);

/* Attaches a drawing routine to a drawing-area widget and redraws it: 0, or -2
 * when the field has no widget of a drawing kind. */
int sm_mw_attach_drawing_func(int field_number, SmMwDrawingFunc function);
int sm_mwn_attach_drawing_func(const char* name, SmMwDrawingFunc function);
int sm_mwe_attach_drawing_func(const char* name, int element, SmMwDrawingFunc function);

/* Attaches a JPEG picture (quality 0 to 100) of the named object's window to a
 * mail object. 1 attached; -11 quality outside 0 to 100; -3 no such mail
 * object; -4 not a mail object, or the object has no window; -9 the picture
 * could not be taken or written; -8 the picture file could not be read for
 * attaching; -2 memory. An empty attachment name takes a default. */
int sm_mail_widget(int mail_object, const char* name, const char* attachment, int quality);
int sm_n_mail_widget(const char* mail_object, const char* name, const char* attachment, int quality);

#ifdef __cplusplus
}
#endif

#endif
