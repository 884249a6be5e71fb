// The harness of the window layer: the world a test starts from, the virtual
// clock, scripts of user input and the ways to run them, and the queries that
// let a test look at what happened (window tree, message spy, recorded calls).
//
// A script is a list of steps. The queue runs a step when the program waits
// for input at idle (no posted or input message, no timer due): the clock first
// jumps to the step's time, firing every timer due before it at its own time.
// A step's time is the previous step's time plus its .after() delay (0 unless
// given). A wait in GetMessage at idle with no step left is a failure: the
// harness reports it, closes the application's main windows, then ends the
// message loop with WM_QUIT.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/win32.h"

namespace winsys {

struct WorldOptions {
    int width = 1024;
    int height = 768;
    int dpi = 96;
    // Further monitors beside the primary one (0, 0, width, height).
    std::vector<RECT> monitors;
    // The memory an edit control's text may take, in characters: a change
    // that would make it longer fails with EN_ERRSPACE.
    size_t edit_memory_limit = 1u << 20;
    // Whether the virtual printers keep the documents they print
    // (printed_documents). Off, they are as in a real run: nothing is kept.
    bool printers_keep_pages = true;
    // The user's "snap the pointer to the default button" setting
    // (SPI_GETSNAPTODEFBUTTON); off as on a fresh desktop.
    bool snap_to_default_button = false;
};

// Starts a fresh world: no windows, timers or hooks, the clock at 0, the
// options' display, an empty resource registry and a fresh temporary world
// directory (made when first needed). Classes and resources that loaded
// libraries registered are kept.
void reset(const WorldOptions& options = {});

// The world directory: the system profile win.ini lives there. Made when first
// asked for.
std::string world_directory();

// The virtual clock in milliseconds (GetTickCount).
DWORD clock();

// Dispatches every posted and input message and every due timer until idle.
void run_until_idle();
// Moves the clock on by ms, firing every timer due on the way at its own time
// and running until idle after each.
void advance(DWORD ms);

// ---- Scripts -------------------------------------------------------------------------

inline constexpr unsigned kShift = 1;
inline constexpr unsigned kCtrl = 2;
inline constexpr unsigned kAlt = 4;

enum class Button { left, right, middle };
enum class App { away, back };

// Where a mouse step acts: a screen point, or a window (a handle or a path from
// its top-level window) with a client point, by default the client centre.
struct Where {
    Where(int x, int y) : point{x, y}, has_point(true) {}
    Where(POINT p) : point(p), has_point(true) {}
    Where(HWND w) : hwnd(w) {}
    Where(HWND w, POINT p) : hwnd(w), point(p), has_point(true) {}
    Where(const char* p) : path(p) {}
    Where(std::string p) : path(std::move(p)) {}
    Where(std::string p, POINT at) : path(std::move(p)), point(at), has_point(true) {}

    HWND hwnd = nullptr;
    std::string path;
    POINT point{0, 0};
    bool has_point = false;
};

enum class StepKind {
    type, key, click, double_click, press, release, drag, move_mouse, wheel,
    resize, move, close, switch_app, end_session, wait, check, snapshot,
    // Dialog answers.
    answer_box, answer_file, answer_folder, answer_print,
    menu,
    drop_files,
};

struct Step {
    StepKind kind = StepKind::wait;
    std::string text;          // type: the text; snapshot: the name; menu: the path
    int vk = 0;                // key: the virtual key
    unsigned mods = 0;         // key and mouse steps: kShift, kCtrl, kAlt
    Button button = Button::left;
    Where where{0, 0};         // mouse steps, resize, move, close
    Where to{0, 0};            // drag: the end
    int steps = 4;             // drag: pointer moves between the ends
    int amount = 0;            // wheel: notches (negative is towards the user)
    int x = 0, y = 0;          // resize: width, height; move: position
    App app = App::away;
    DWORD after = 0;           // delay after the previous step
    std::function<void()> check;
    int line = 0;              // the text form's line, 0 for a step built in code
    // Dialog answers: the button id (answer_box) or extended error code
    // (answer_print with an error); a cancel; the controls clicked in a file
    // dialog before it is answered. The path or printer is in text.
    int answer = 0;
    bool cancel = false;
    std::vector<int> clicks;
    std::vector<std::string> files;  // drop_files: the names
};

// A dialog answer that cancels.
struct Cancel {};
inline constexpr Cancel cancel{};
// A print dialog answer that fails with an extended error (PDERR_...).
struct DialogError {
    DWORD code;
};

class Script {
public:
    Script& type(std::string text);
    Script& key(int vk, unsigned mods = 0);
    Script& click(Where where, Button button = Button::left, unsigned mods = 0);
    Script& double_click(Where where, Button button = Button::left, unsigned mods = 0);
    // A button pressed, held across later steps, and released.
    Script& press(Where where, Button button = Button::left, unsigned mods = 0);
    Script& release(Where where, Button button = Button::left, unsigned mods = 0);
    Script& drag(Where from, Where to, int steps = 4, Button button = Button::left, unsigned mods = 0);
    Script& move_mouse(Where where);
    Script& wheel(Where where, int notches);
    Script& resize(Where window, int width, int height);
    Script& move(Where window, int x, int y);
    Script& close(Where window);
    // Chooses a menu entry of the active window's bar by its texts, without
    // "&" marks, from the bar down ("File/Open"), through the menu loop's
    // messages.
    Script& menu(std::string path);
    Script& switch_app(App app);
    Script& end_session();
    Script& wait(DWORD ms);
    Script& check(std::function<void()> fn);
    // In a watched run (WINSYS_SHOTS), writes the next numbered picture.
    Script& snapshot(std::string name);
    // Drops files at the place, as from a file manager: the window under it,
    // or its nearest ancestor that called DragAcceptFiles, gets WM_DROPFILES.
    Script& drop_files(Where where, std::vector<std::string> files);
    // Delays the last step by ms after the step before it.
    Script& after(DWORD ms);

    // Dialog answers, each taken by the innermost open dialog of its kind:
    // a message box's button; a file dialog's path or cancel, after clicks on
    // controls of the dialog (those a hook added included); a folder; a print
    // dialog's printer, cancel or failure.
    Script& answer_box(int id);
    Script& answer_file(std::string path, std::vector<int> clicks = {});
    Script& answer_file(Cancel, std::vector<int> clicks = {});
    Script& answer_folder(std::string path);
    Script& answer_folder(Cancel);
    Script& answer_print(std::string printer);
    // The printer and the pages from..to of the print dialog's range.
    Script& answer_print(std::string printer, int from, int to);
    Script& answer_print(Cancel);
    Script& answer_print(DialogError error);

    std::vector<Step> steps;
};

// Reads the text form, one step per line:
//   type "abc"             key Tab shift          click 120 40
//   click ostform"cust"/KAVEXmultitext#3          click <path> 5 5 right ctrl
//   double_click, press, release, move_mouse <where> [button] [mods]
//   drag <where> <where> [steps N]    wheel <where> <notches>
//   resize <path> <w> <h>   move <path> <x> <y>   close <path>
//   switch_app away|back    end_session           wait <ms>     snap <name>
//   answer_box IDYES|IDNO|IDOK|IDCANCEL|IDABORT|IDRETRY|IDIGNORE|<id>
//   answer_file "<path>"|cancel [click <id>]...       answer_folder "<path>"|cancel
//   answer_print "<printer>"|cancel|error <PDERR_ name or number>
//   menu "File/Open"
//   drop_files <where> "<name>" ...
// Any line may end with "after <ms>"; blank lines and lines starting with ";"
// are skipped. A path is a top-level window, then descendants, each element a
// class name, "#id" and/or a quoted text, joined by "/". Returns false with
// *error naming the line on a line it cannot read.
bool parse_script(std::string_view text, Script* out, std::string* error);

// Queues the steps behind those not yet run; GetMessage runs them at idle.
void play(const Script& script);
// Plays the script and runs until every step has run and the queue is idle.
// Returns false when a step failed (reported to the failure handler).
bool run_script(const Script& script);
// Steps not yet run.
size_t steps_left();

// The failure handler takes the harness's failures (a wait with no step left,
// a step whose window is gone); by default they are written to stderr.
void set_failure_handler(std::function<void(const std::string&)> handler);

// ---- Looking at the world ----------------------------------------------------------

// The window tree below root (the desktop when null), one window a line:
// class, id, text, rectangle, style names, visible and enabled.
std::string tree(HWND root = nullptr);
// The first descendant of parent (the desktop when null), breadth first, of
// the class (any class when empty) with the id, or with the text.
HWND find(HWND parent, std::string_view class_name, int id);
HWND find(HWND parent, std::string_view class_name, std::string_view text);
// The window a script path names, or null.
HWND find_path(std::string_view path);

struct SpyEntry {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::string name;
};
// Every message the window received since it was made (or the log was
// cleared), destroyed windows included.
std::vector<SpyEntry> spy(HWND hwnd);
// The names of the spied messages, in order.
std::vector<std::string> spy_names(HWND hwnd);
void spy_clear();
// Every spied message of every window, in the order they came.
struct SpyRecord {
    HWND hwnd;
    SpyEntry entry;
};
std::vector<SpyRecord> spy_all();
// The message's name ("WM_SIZE"), or its number in hexadecimal.
std::string message_name(UINT message);

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
};
const std::vector<MessageBoxCall>& message_boxes();

// Help, shell and stand-in calls: WinHelp, ShellExecute, HtmlHelpA. The owner
// is the window WinHelp or ShellExecute was given as its parent.
struct RecordedCall {
    std::string what;
    std::string arguments;
    HWND owner = nullptr;
};
const std::vector<RecordedCall>& recorded_calls();
int beeps();

struct CaretState {
    HWND owner = nullptr;
    bool shown = false;
    POINT pos{0, 0};
    SIZE size{0, 0};
};
CaretState caret();

// A picture of a window with its children and non-client area, or of the
// desktop, taken from the surfaces.
struct Image {
    int width = 0;
    int height = 0;
    POINT origin{0, 0};  // where the window's client (0, 0) lies in the picture
    std::vector<uint32_t> pixels;  // XRGB, top row first
    // The colour at a point in client coordinates; CLR_INVALID outside.
    COLORREF pixel(int x, int y) const;
};
Image snapshot(HWND hwnd = nullptr);
// Writes the picture as an 8-bit RGB PNG file without gamma or background
// chunks, through a temporary file renamed into place. False on failure.
bool save_png(const Image& image, const std::string& path);

// The paint log: the drawing calls a window's device contexts made since its
// last BeginPaint, or since mark(). Fills, frames, inversions, lines and
// blits, with their rectangles in the context's coordinates.
struct PaintCall {
    std::string what;   // "fill", "frame", "invert", "line", "blit", "rectangle", "polygon", "icon", "text", ...
    RECT rect{};
    COLORREF colour = CLR_INVALID;  // of a solid fill, frame, line, or a text's colour
    DWORD rop = 0;                  // of a blit
    SIZE source{0, 0};              // of a blit
    // A text run: the text, its reference point, font and background.
    std::string text;
    POINT at{0, 0};
    std::string face;
    LONG font_height = 0;
    LONG weight = 0;
    COLORREF back_colour = CLR_INVALID;
    int back_mode = 0;
};
std::vector<PaintCall> paint_log(HWND hwnd);
// Empties every window's paint log.
void mark();
// True when the window's paint log holds a text run of exactly this text.
bool drew_text(HWND hwnd, std::string_view text);
// The colour of the last solid fill of the window that covers the point, or
// CLR_INVALID.
COLORREF fill_at(HWND hwnd, POINT point);

// A document printed on a virtual printer: each ended page's picture and
// paint log.
struct PrintedDocument {
    std::string printer;
    std::string name;
    std::string output;
    std::vector<Image> pages;
    std::vector<std::vector<PaintCall>> logs;
};
const std::vector<PrintedDocument>& printed_documents();
// Whether the virtual printers keep the documents they print: only in a
// world a test drives (reset was called) whose options keep them. A real
// run's virtual printers have no output of their own: a document without an
// output file cannot start there, and nothing is kept.
bool printers_keep_pages();

// True when both arrows of the window's bar (SB_HORZ or SB_VERT) are disabled.
bool scroll_bar_disabled(HWND hwnd, int bar);

// The live GDI objects of a type (OBJ_BRUSH, OBJ_REGION, ...; 0 for all),
// stock objects left out.
int gdi_object_count(DWORD type = 0);

// The current cursor's name: "arrow", "ibeam", "wait", ..., or "" for none.
std::string cursor_name();

// The clipboard's contents, read without opening it: its formats in the order
// they were set, and its CF_TEXT ("" when it holds none).
std::vector<UINT> clipboard_formats();
std::string clipboard_text();
// A menu's entries with their states, one a line, a popup's entries below it
// indented by two blanks: the text in quotes (or "separator", "picture"),
// "#id" for a command, and the words grayed, checked, default, right (right
// justified) as they apply. "" for no menu.
std::string menu_dump(HMENU menu);
// The text of the tooltip shown now (its lines joined as given), or "".
std::string tooltip_text();

// The DDE conversations of the broker, one per client and server pair, with
// the client's advise links.
struct DdeLinkState {
    std::string item;
    UINT format = 0;
    bool warm = false;  // XTYPF_NODATA: advised without data
};
struct DdeConversationState {
    DWORD client = 0;  // the instances
    DWORD server = 0;
    std::string service;
    std::string topic;
    std::vector<DdeLinkState> links;
};
std::vector<DdeConversationState> dde_conversations();

}  // namespace winsys
