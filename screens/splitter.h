// Splitters and panes: a screen divided into a frameset of up to 16 x 16
// panes, each showing another screen, a nested splitter or nothing (the host
// screen's own widgets show through).
//
// A screen with splitters carries a SplitterList (extension 30) whose first
// splitter is the frameset; further splitters are nested into panes by name.
// A screen shown in a pane carries a PaneLink (extension 31). Splitters and
// panes keep their settings in attribute lists: 1 name, 116 a pane's content
// (sub-code byte 0 then a screen name, 17 then a splitter name), 117 a row's
// height and 118 a column's width (sub-code byte = index, then the text).
//
// Everything is reached through one hook of the screen manager,
// splitter_hook(code, argument, object): codes 1-12 and 105 are the screen
// side here (splitter_hook_screen); codes 200-209 belong to the presentation
// side, installed in front of this one. The screen file holds the splitters
// as records of type 41: subtype 2 {rows, columns, attribute list} for each
// splitter, followed by subtype 1 {row, column, attribute list} for each of
// its panes in row-major order.
#pragma once

#include <cstdint>

#include "props/objhdr.h"

struct ScreenRecord;
struct PropRequest;
struct KvFile;
struct KvRecordHeader;
struct SplitterRecord;

constexpr int SPLITTER_MAX = 16;           // rows and columns, each
constexpr int SPLITTER_WIDGET_TYPE = 110;  // PV_SPLITTER
constexpr int PANE_WIDGET_TYPE = 111;      // PV_PANE

// Attribute codes of splitters and panes.
constexpr int SPL_ATTR_NAME = 1;
constexpr int SPL_ATTR_CONTENT = 116;      // sub-code 0 screen name, 17 splitter name
constexpr int SPL_ATTR_ROW_HEIGHT = 117;   // sub-code = row
constexpr int SPL_ATTR_COL_WIDTH = 118;    // sub-code = column
constexpr int SPL_CONTENT_SCREEN = 0;
constexpr int SPL_CONTENT_SPLITTER = 17;

// Record type 41 subtypes.
constexpr int SPL_REC_PANE = 1;
constexpr int SPL_REC_SPLITTER = 2;

// Hook codes.
enum SplitterHookCode : int {
    SPL_READ = 1,            // (0, null) make the list; (0, ScrHookRecord*) read a record
    SPL_FREE_SCREEN = 2,     // (0, screen)
    SPL_OPEN = 3,            // (0 link / 1 link and open, screen)
    SPL_WRITE = 4,           // (0, SplitterWriteArgs*)
    SPL_FIND = 5,            // (0, SplitterFindArgs*)
    SPL_PROP_GET = 6,        // (0, PropRequest*)
    SPL_PROP_SET = 7,        // (0, PropRequest*)
    SPL_PANE_SHOW = 8,       // (0, pane)
    SPL_WALK = 10,           // (0, SplitterWalkArgs*)
    SPL_CLOSE_ORDER = 11,    // (0, null)
    SPL_ACTIVATION = 12,     // (0, SplitterActivation*)
    SPL_OBJ_DELETE = 104,    // object deleted (the object interface)
    SPL_FREE_NESTED = 105,   // (flag, nested splitter)
    // Presentation side.
    SPL_PI_BUILD = 200,      // (0, PiForm*)
    SPL_PI_POSITION = 204,   // (0, position request)
    SPL_PI_RELAYOUT = 205,   // (0, PiForm*)
    SPL_PI_STORE = 206,      // (0, splitter)
    SPL_PI_APPLY = 207,      // (0, splitter)
    SPL_PI_REBUILD = 208,    // (0, splitter)
    SPL_PI_DESTROY = 209,    // (flag, splitter)
};

// One pane (object kind 18).
struct PaneRecord {
    ScreenObject header;        // kind 18; owner the frameset's screen
    SplitterRecord* splitter;   // the splitter the pane belongs to
    ScreenObject* content;      // a shown screen (kind 0), a nested splitter (kind 17), or null
};

// One splitter (object kind 17), allocated zero-filled.
struct SplitterRecord {
    ScreenObject header;        // kind 17; owner the screen holding the frameset
    SplitterRecord* next;       // next splitter of the same screen
    int32_t rows;
    int32_t columns;
    PaneRecord* parent_pane;    // the pane whose content this splitter is; null for the top one
    PaneRecord** pane_rows;     // rows pointers into one block of rows x columns panes
};

// Extension 30 on a screen that has splitters.
struct SplitterList {
    ExtRecord ext;
    SplitterRecord* first;      // the frameset
};

// Extension 31 on a screen shown in a pane.
struct PaneLink {
    ExtRecord ext;
    PaneRecord* pane;
};

// The records handed with codes 4, 5, 10 and 12.
struct SplitterWriteArgs {
    KvFile* file;
    ScreenRecord* screen;
};
struct SplitterFindArgs {
    ScreenRecord* screen;
    const char* name;
    ScreenObject* found;        // out
};
struct SplitterWalkArgs {
    ScreenRecord* screen;
    ObjWalkFn visitor;
    void* datum;
};
struct SplitterActivation {
    ScreenRecord* screen;       // in: a frameset's screen; out: its top pane screen
};

using SplitterHook = int (*)(int code, int argument, void* object);

// The installed hook (null until the driver installs it), and installing.
// The setter returns the hook it replaces.
SplitterHook splitter_hook();
SplitterHook splitter_hook_set(SplitterHook hook);
// Calls the installed hook; 0 without one.
int splitter_hook_call(int code, int argument, void* object);

// The screen side: codes 1-12 and 105; other codes answer 0.
int splitter_hook_screen(int code, int argument, void* object);

// Installs the screen side: the hook (when still empty) and the screen
// manager's slots that reach it (reading, writing, opening, freeing, closing,
// object look-up and walk, the properties). Called by the driver when it
// registers its window classes; calling it again changes nothing.
void splitter_screen_install();
// Takes the slots out again (the hook and the screen manager's slots).
void splitter_screen_uninstall();

// ---- Access -------------------------------------------------------------------------------

// The screen's SplitterList, its first splitter (the frameset), or null.
SplitterList* splitter_list(ScreenRecord* screen);
SplitterRecord* splitter_first(ScreenRecord* screen);
// The pane a screen is shown in, or null.
PaneRecord* splitter_screen_pane(ScreenRecord* screen);
// The pane at (row, column), from 0, or null outside.
PaneRecord* splitter_pane_at(SplitterRecord* splitter, int row, int column);
// A pane's number in its splitter's pane block (row-major from 0), -1 without a splitter.
int splitter_pane_number(const PaneRecord* pane);
// The outermost screen of the frameset the screen belongs to (itself when shown in no pane).
ScreenRecord* splitter_frameset_root(ScreenRecord* screen);
// The name (attribute 1) of a splitter or pane into buffer; its length, or -1.
int splitter_object_name(ScreenObject* object, char* buffer, size_t size);
// A size attribute (117 or 118) of an index as text into buffer; its length, or -1.
int splitter_size_text(SplitterRecord* splitter, int code, int index, char* buffer, size_t size);
// Stores a size attribute (117 or 118); an empty text removes it. 0 or -1.
int splitter_size_store(SplitterRecord* splitter, int code, int index, const char* text);

// A new splitter of rows x columns panes on the screen (appended to its list,
// made when missing); attributes copied from items (a bare list with its
// terminator, or null). Null when memory runs out or a count is outside 1-16.
SplitterRecord* splitter_new(ScreenRecord* screen, int rows, int columns, const uint8_t* items, size_t length);
