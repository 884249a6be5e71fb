// The report writer's GUI hook: the one way into the Windows side.
//
// The report writer itself knows nothing of windows. Whatever needs the
// Windows presentation driver (the display's resolution, measuring a text in
// a font, pictures held as driver bitmaps, the print dialogs, the Windows
// output drivers) is asked of one routine of (operation, integer, pointer),
// which the Windows side installs at start-up (sm_rw_gui_init). With the slot
// empty every caller takes its character-mode path.
//
// One thread.
#pragma once

// (operation, integer, pointer) -> the operation's answer.
using RwGuiHook = int (*)(int op, int arg, void* data);

// Operations and their pointers.
enum RwGuiOp {
    RW_GUI_SCALE_X = 1,        // double*: pixels per twip across
    RW_GUI_SCALE_Y = 2,        // double*: pixels per twip down
    RW_GUI_TEXT_EXTENT = 3,    // arg: FontDescriptor*, data: RwGuiTextExtent*
    RW_GUI_PICTURE_LOAD = 4,   // RwGuiPictureLoad*
    RW_GUI_IMAGE_WRITE = 5,    // RwGuiImageStream*: palette and rows into the stream (2: the picture
                               // cannot be read, nothing written)
    RW_GUI_IMAGE_READ = 6,     // RwGuiImageStream*: palette and rows from the stream
    RW_GUI_BMP_WRITE = 7,      // RwGuiBmpWrite*
    RW_GUI_PS_GREY = 8,        // RwGuiPsGrey*
    RW_GUI_PICTURE_FREE = 9,   // RwPicture*
    RW_GUI_PRINTER = 10,       // PrinterRequest*
    RW_GUI_PICTURE_AREA = 11,  // RwGuiPictureArea*: the viewer's picture rectangle (answers 0)
    RW_GUI_DRAW_END = 12,      // the viewer's drawing ended (answers 0)
    RW_GUI_RESOURCES = 13,     // the report editor's resource library
    RW_GUI_PAGE_SETUP = 14,    // whether a page set-up dialog is offered (0: none)
    RW_GUI_DRIVERS = 15,       // registers the Windows output drivers
    RW_GUI_EDITOR_MENUS = 16,  // the report editor's menus and toolbars
    RW_GUI_PICTURE_PLAIN = 17, // RwPicture*: driver bitmap to plain palette and rows
};

struct RwPicture;
struct RwPicturePayload;

// Operation 3: the text and its length in; its width and height in twips out.
struct RwGuiTextExtent {
    const char* text;
    int length;
    int width;
    int height;
};
// Operation 4: a word not read, and the payload whose picture is loaded.
struct RwGuiPictureLoad {
    int unused;
    RwPicturePayload* payload;
};
// Operations 5 and 6.
struct RwGuiImageStream {
    void* stream;         // the caller's output or input stream
    RwPicturePayload* payload;
};
// Operation 7.
struct RwGuiBmpWrite {
    const char* file;
    RwPicturePayload* payload;
};
// Operation 8: the grey values are appended to the text (std::string*).
struct RwGuiPsGrey {
    void* stream;
    RwPicture* picture;
};

// Operation 11: a picture's rectangle on the viewer's page in pixels, and
// its picture (null when the item has none).
struct RwGuiPictureArea {
    int x;
    int y;
    int width;
    int height;
    RwPicture* picture;
};

// The printer request of operation 10: code and flags; driver name (out, a
// copy the receiver frees with sm_ffree); from page; to page; page count;
// orientation; duplex; paper size text (a copy from the report writer's
// allocator; the dialog replaces it with the chosen paper, and the caller
// frees what it holds at the end); printer settings (the Windows side's
// record).
struct PrinterRequest {
    int code;
    char* driver;
    int from;
    int to;
    int count;
    int orientation;
    int duplex;
    char* paper;
    void* settings;
};
enum PrinterRequestCode {
    PRQ_PRINT = 1,
    PRQ_SETUP = 2,
    PRQ_RELEASE = 4,
    PRQ_ALL_PAGES = 8,
    PRQ_DEFAULT = 16,
    PRQ_TO_FILE = 0x20,
};

// Sets the hook (null: none); the previous one.
RwGuiHook rw_gui_hook_set(RwGuiHook hook);
RwGuiHook rw_gui_hook();
// Calls the hook; 0 without one.
int rw_gui_call(int op, int arg, void* data);
