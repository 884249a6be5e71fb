// Message dialog, status line and help books of the presentation layer. See
// pimsg.h.
#include "pi/pimsg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/install.h"
#include "foundation/setup.h"
#include "interaction/dispflush.h"
#include "pi/picaret.h"
#include "pi/piform.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_pihelp.h"

namespace {

// ---- Message dialog -------------------------------------------------------------------------

constexpr int kTranslateData = 1;  // the field-data translation table

// The one message record of the layer. Its type tells whether nothing is pending, a dialog waits
// to be shown, or one is on screen.
PiMessageDialog& msg_dialog() { return pi_globals().update_registry->dialog; }

// A copy of a text translated for display; a null text counts as empty.
// Null when memory runs out.
char* translated_copy(const char* text) {
    // Both fallbacks to an empty string leave a failed allocation as the one way to get null, so
    // dialog_fill can test the result alone.
    const char* shown = xi_text_translate(kTranslateData, text != nullptr ? text : "");
    return sm_strdup(shown != nullptr ? shown : "");
}

// Frees the texts and zeroes the record.
void dialog_release(PiMessageDialog& d) {
    sm_ffree(d.text);
    sm_ffree(d.title);
    sm_ffree(d.extra_text);
    for (PiMessageButton& button : d.buttons) sm_ffree(button.label);
    // Clearing the freed pointers lets pi_msgdlg_open and pi_msgdlg_close release the same record
    // again without a double free.
    d = PiMessageDialog{};
}

// Copies each text, so the record does not depend on the request's strings afterwards. On false
// the record is partly filled and its type may already be set; the caller must release it, or
// pi_msgdlg_pending would report a dialog that cannot be shown.
bool dialog_fill(PiMessageDialog& d, const MsgDisplayRequest& request) {
    d.kind = request.kind;
    d.text = translated_copy(request.text);
    d.title = translated_copy(request.title);
    if (d.text == nullptr || d.title == nullptr) return false;
    // Other kinds carry a single option character; extra text, default button and button list are
    // read from full requests only.
    if (request.kind != PI_MSG_FULL) {
        d.type = pi_msgdlg_simple_type(request.options_char);
        return true;
    }
    d.type = pi_msgdlg_full_type(request.options);
    // The extra text is copied as it stands, while text, title and button labels go through the
    // translation table.
    d.extra_text = sm_strdup(request.extra_text != nullptr ? request.extra_text : "");
    if (d.extra_text == nullptr) return false;
    d.options = request.options;
    d.default_button = request.default_button;
    d.flag = request.flag;
    for (int i = 0; i < PI_MSG_BUTTONS; ++i) {
        const MsgDisplayButton& from = request.buttons[i];
        PiMessageButton& to = d.buttons[i];
        std::copy(std::begin(from.values), std::end(from.values), std::begin(to.values));
        // A button without a label keeps its copied values and a null label.
        if (from.label == nullptr) continue;
        to.label = translated_copy(from.label);
        if (to.label == nullptr) return false;
    }
    return true;
}

// ---- Status line ----------------------------------------------------------------------------

constexpr int32_t kBlankAttribute = 7;

// A space in another attribute is visible, for instance as a coloured bar, so it does not count as
// blank and is not trimmed from the line's end.
bool is_blank_cell(char c, int32_t attribute) { return c == ' ' && attribute == kBlankAttribute; }

// Grows an array to hold at least wanted entries; false out of memory. The
// capacity is the caller's to update.
template <typename T>
bool msg_grow(T** array, int have, int wanted) {
    // The null test forces an allocation even when no entries are wanted, so after a successful
    // store the arrays exist also for an empty line. On failure realloc leaves the old array valid
    // and the caller's pointer unchanged.
    if (wanted <= have && *array != nullptr) return true;
    const int size = std::max(wanted, 1);
    auto* grown = static_cast<T*>(std::realloc(*array, sizeof(T) * static_cast<size_t>(size)));
    if (grown == nullptr) return false;
    *array = grown;
    return true;
}

// The character and attribute the buffer holds for a cell; beyond its length
// a blank with the plain attribute.
bool cell_differs(const StatusLineBuffer& b, int i, char c, int32_t attribute) {
    // Cells past the stored length were trimmed as blanks, so a new blank there is no change.
    if (i >= b.length) return !is_blank_cell(c, attribute);
    return b.text[i] != c || b.attributes[i] != attribute;
}

// Groups neighbouring cells of equal attribute: attributes 7 7 2 7 give the runs (start 0, count
// 2), (2, 1) and (3, 1). The runs array must already have room; pi_statline_store counts the
// attribute changes beforehand for that.
void rebuild_runs(StatusLineBuffer* b) {
    int n = 0;
    for (int i = 0; i < b->length; ++i) {
        if (n > 0 && b->runs[n - 1].attribute == b->attributes[i]) {
            ++b->runs[n - 1].count;
            continue;
        }
        b->runs[n++] = PiStatusRun{i, 1, b->attributes[i]};
    }
    b->run_count = n;
}

// The form of the current screen, null when none.
PiForm* msg_current_form() {
    // The cast below relies on the extension record being the leading part of the PiForm
    // registered under this code.
    ExtRecord* record = xi_ext_find_screen(xi_screen_current(), PI_FORM_EXT_CODE);
    return reinterpret_cast<PiForm*>(record);
}

// ---- Position text ------------------------------------------------------------------------

constexpr int kAttrStartColumn = 15;
constexpr int kAttrStartRow = 16;
constexpr int kAttrEndRow = 37;
constexpr int kAttrEndColumn = 38;

// A measure attribute read as a decimal number, or the fallback.
double measure_or(ScreenObject* object, int number, int fallback) {
    // An attribute that is missing, empty or does not start with a number gives the fallback. Text
    // after the number is ignored, so "12.5cm" reads as 12.5.
    const char* text = addin_attr_text(object, number);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text ? value : fallback;
}

// The buffer must hold PI_POSITION_TEXT_MAX characters; longer text is cut. The values 3, 5, 20
// and 1 give " (3.00,5.00) 20x 1 ".
void format_extent(char* out, double x, double y, int columns, int rows) {
    std::snprintf(out, PI_POSITION_TEXT_MAX, " (%.2f,%.2f) %2dx%2d ", x, y, columns, rows);
}

void format_end(char* out, double x, double y, double end_x, double end_y) {
    std::snprintf(out, PI_POSITION_TEXT_MAX, " (%.2f,%.2f) (%.2f,%.2f) ", x, y, end_x, end_y);
}

// ---- Help -----------------------------------------------------------------------------------

constexpr std::string_view kDefaultTopic = "edBasics";
constexpr std::string_view kQuitTopic = "SM_RESERVED_QUIT_TAG";
constexpr std::string_view kEditorBook = "ostr5";
// Longest book name taken from a "book!topic" string; the rest of the name is cut off.
constexpr size_t kBookMax = 31;
constexpr int kAppManagerHelp = 12;
constexpr int kBusyUntilReset = 4;

PiHelpBooks& books() { return *pi_globals().help_books; }

// The old text is freed before the new one is copied, so text must not point into the slot's own
// string.
void replace_text(char** slot, const char* text) {
    sm_ffree(*slot);
    *slot = sm_strdup(text);
}

bool msg_is_separator(char c) { return c == '\\' || c == ':' || c == '/'; }

// The state the editor switch keeps between on and off.
struct EditorHelp {
    // Guards against a second switch in the same direction, which would overwrite the saved state.
    bool on = false;
    bool switched_in = false;        // the driver's hook was put into the slot
    InstalledFunction hook{};        // the driver's hook
    bool had_previous = false;
    InstalledFunction previous{};    // the slot's entry before the switch
    // These copies belong to this record until switching off hands them back to the help books.
    char* saved_book = nullptr;
    char* saved_directory = nullptr;
    // What sm_delay_cursor returned on switching on, passed back to it on switching off.
    int busy = 0;
};
EditorHelp g_editor;

// The hook takes a writable, terminated string, which a string_view is not; the copy lives only
// for the duration of the call.
void call_hook(const InstalledFunction& hook, std::string_view topic) {
    if (hook.function == nullptr) return;
    std::string copy(topic);
    ufn_as<int (*)(char*)>(hook.function)(copy.data());
}

}  // namespace

// ---- Message dialog ---------------------------------------------------------------------------

int pi_msgdlg_simple_type(int options_char) {
    // Letters are matched in lower case only; 'E' gives the plain type like any unknown character.
    switch (options_char) {
        case 'e': return PI_MSG_ERROR;
        case 'i': return PI_MSG_INFORMATION;
        case 'q': return PI_MSG_QUESTION;
        case 't': return PI_MSG_TYPE_T;
        case 'w': return PI_MSG_WARNING;
        case ')': return PI_MSG_LIST;
        default: return PI_MSG_PLAIN;
    }
}

int pi_msgdlg_full_type(int options) {
    // Only bits 4 to 6 choose the type, so button bits beside them do no harm: 0x24 masks to 0x20,
    // a question. Combinations not listed, such as 0x50, are plain.
    switch (options & 0x70) {
        case 0x10: return PI_MSG_ERROR;
        case 0x20: return PI_MSG_QUESTION;
        case 0x30: return PI_MSG_WARNING;
        case 0x40: return PI_MSG_INFORMATION;
        default: return PI_MSG_PLAIN;
    }
}

// Only prepares the dialog; pi_msgdlg_show puts it up later. An older dialog, waiting or shown, is
// closed first, even when the new request is null and the call fails.
int pi_msgdlg_open(void* request) {
    if (msg_dialog().type != PI_MSG_NONE) pi_msgdlg_close();
    PiMessageDialog& d = msg_dialog();
    dialog_release(d);
    if (request == nullptr) return -1;
    if (!dialog_fill(d, *static_cast<const MsgDisplayRequest*>(request))) {
        dialog_release(d);
        return -1;
    }
    return 0;
}

int pi_msgdlg_close() {
    PiMessageDialog& d = msg_dialog();
    // Read before the release below, which resets the type.
    const bool shown = d.type == PI_MSG_SHOWN;
    if (shown) pi_driver_call(PI_OP_MESSAGE_CLOSE, 0, nullptr);
    // The driver is pumped while the record still holds its texts, whether or not the dialog was
    // shown.
    pi_driver_call(PI_OP_PUMP, 0, nullptr);
    dialog_release(d);
    // Only a dialog that was shown had raised the modal depth.
    PiCaretState& caret = *pi_globals().caret_state;
    if (shown && caret.modal_depth > 0) --caret.modal_depth;
    pi_caret_note_change(1537, nullptr);
    return 0;
}

// Counts a dialog that is on screen as well as one still waiting.
int pi_msgdlg_pending() { return msg_dialog().type != PI_MSG_NONE ? 1 : 0; }

int pi_msgdlg_show() {
    PiMessageDialog& d = msg_dialog();
    // Balanced by pi_msgdlg_close, which lowers the depth only when it finds the type PI_MSG_SHOWN
    // set below.
    ++pi_globals().caret_state->modal_depth;
    if (dsp_bell_take()) pi_driver_call(PI_OP_BELL, 0, nullptr);
    // The record's type becomes the shown mark before the driver is called, so that code running
    // during the call sees the dialog as up; the real type therefore travels as the argument.
    const int type = d.type;
    d.type = PI_MSG_SHOWN;
    return pi_driver_call(PI_OP_MESSAGE_SHOW, type, &d);
}

int pi_msgdlg_show_if_idle() {
    const int type = msg_dialog().type;
    // Queued input goes first: with anything in the queue the dialog stays pending and a later
    // call shows it. The result 1 says that showing was tried, not that the driver succeeded.
    if (type < PI_MSG_PLAIN || type > PI_MSG_LIST || pi_inputq_count() != 0) return 0;
    pi_msgdlg_show();
    return 1;
}

// ---- Status line ------------------------------------------------------------------------------

int pi_statline_store(StatusLineBuffer* b, const char* text, const int32_t* attributes, int cells, int* count) {
    // Stores a new line and returns the first changed cell, with the number of cells from there in
    // count, or -1 on failure. From "ABCD" to "AXCD" gives first 1, count 1; from "ABC" to "ABXD"
    // first 2, count 2; from "ABCD" to "AB" first 2, count 2. An unchanged line gives count 0, and
    // first then equals the length.
    if (count != nullptr) *count = 0;
    if (b == nullptr) return -1;
    cells = std::clamp(cells, 0, PI_STATUS_CELLS);
    // Trailing plain blanks are not stored, so a line that only loses its tail is seen as shorter.
    int length = cells;
    while (length > 0 && is_blank_cell(text[length - 1], attributes[length - 1])) --length;
    int runs = 0;
    for (int i = 0; i < length; ++i)
        if (i == 0 || attributes[i] != attributes[i - 1]) ++runs;
    // The text and the attributes share one capacity.
    if (!msg_grow(&b->text, b->text_capacity, length) || !msg_grow(&b->attributes, b->text_capacity, length)) return -1;
    // Raised only after both arrays have grown. If the second allocation fails, the old capacity
    // still holds for both, and the old line is intact.
    b->text_capacity = std::max(b->text_capacity, std::max(length, 1));
    if (!msg_grow(&b->runs, b->run_capacity, runs)) return -1;
    b->run_capacity = std::max(b->run_capacity, std::max(runs, 1));

    // The comparison must finish before the copy below, since it reads the old cells and the old
    // length.
    const int old_length = b->length;
    int first = 0;
    while (first < length && !cell_differs(*b, first, text[first], attributes[first])) ++first;
    int changed = 0;
    if (length == old_length) {
        if (first < length) {
            // With equal lengths the unchanged tail can be left out too; with different lengths
            // the change runs to the end of the longer line.
            int last = length - 1;
            while (last > first && !cell_differs(*b, last, text[last], attributes[last])) --last;
            changed = last - first + 1;
        }
    } else {
        // Nothing differs below the new length: the change is where the
        // shorter line ends.
        if (first == length) first = std::min(length, old_length);
        changed = std::max(length, old_length) - first;
    }
    // The whole line is copied: the cells between the old length and the
    // first change held nothing yet.
    if (length > 0) {
        std::memcpy(b->text, text, static_cast<size_t>(length));
        std::copy(attributes, attributes + length, b->attributes);
    }
    b->length = length;
    // Runs are derived from the stored attributes, so this must follow the copy and the new
    // length.
    rebuild_runs(b);
    if (count != nullptr) *count = changed;
    return first;
}

int xi_statline_refresh(StatusLineBuffer* buffer, int* count) {
    char cells[PI_STATUS_CELLS + 1];
    int32_t attributes[PI_STATUS_CELLS];
    // The screen manager's text is copied as a fixed number of cells and terminated here, because
    // the translation expects a string.
    std::memcpy(cells, scr_status_text(), PI_STATUS_CELLS);
    cells[PI_STATUS_CELLS] = '\0';
    const char* translated = xi_text_translate(kTranslateData, cells);
    // A translation never changes the length; blank the rest should it.
    const size_t length = translated != nullptr ? strnlen(translated, PI_STATUS_CELLS) : 0;
    // Each cell is read before the same cell is written, so this also holds when the translation
    // returns the buffer it was given.
    for (size_t i = 0; i < PI_STATUS_CELLS; ++i) cells[i] = i < length ? translated[i] : ' ';
    const uint32_t* shown = scr_status_attrs();
    for (int i = 0; i < PI_STATUS_CELLS; ++i) attributes[i] = static_cast<int32_t>(shown[i]);
    return pi_statline_store(buffer, cells, attributes, PI_STATUS_CELLS, count);
}

// Widens the pending range to cover both changes, including unchanged cells between them: 10 to 14
// merged with first 20, count 3 gives first 10, count 13. A change of no cells leaves the pending
// range alone.
void pi_status_change_merge(PiStatusChange* change, int first, int count) {
    if (change == nullptr || count <= 0) return;
    if (change->count <= 0) {
        change->first = first;
        change->count = count;
        return;
    }
    const int last = std::max(change->first + change->count - 1, first + count - 1);
    change->first = std::min(change->first, first);
    change->count = last - change->first + 1;
}

// Drops the pending range along with the buffer; the next refresh compares against an empty line
// and so reports all visible text as changed.
void pi_status_change_clear(PiStatusChange* change) {
    if (change == nullptr) return;
    xi_statline_free(change->buffer);
    *change = PiStatusChange{};
}

int pi_status_change_refresh(PiStatusChange* change) {
    if (change == nullptr) return -1;
    if (change->buffer == nullptr) {
        // Zeroed memory is a valid empty line: length and capacities 0, and null arrays that
        // msg_grow allocates. xi_statline_free releases it with the matching free.
        change->buffer = static_cast<StatusLineBuffer*>(std::calloc(1, sizeof(StatusLineBuffer)));
        if (change->buffer == nullptr) {
            pi_status_change_clear(change);
            return -1;
        }
    }
    int count = 0;
    const int first = xi_statline_refresh(change->buffer, &count);
    // Failure discards the whole state rather than keeping a buffer that lags behind the screen;
    // the next call starts afresh.
    if (first < 0) {
        pi_status_change_clear(change);
        return -1;
    }
    // Merged, not assigned, so that changes not yet drawn survive several refreshes in a row.
    pi_status_change_merge(change, first, count);
    return 0;
}

// Refreshes the current form's own line when the driver keeps one per form and flag is 0;
// otherwise the frame's line. Without a current form the per-form case does nothing and returns 0.
int pi_status_refresh(int flag) {
    const PiGlobals& g = pi_globals();
    const bool per_form = (g.driver_options->flags & PI_DRVOPT_STATUS_PER_FORM) != 0;
    if (flag == 0 && per_form) {
        PiForm* form = msg_current_form();
        if (form == nullptr) return 0;
        const int result = pi_status_change_refresh(&form->status.change);
        // The form is queued for a status update even if the refresh failed; the frame's line gets
        // no such request here.
        pi_update_request_add(form, PI_REQ_STATUS);
        return result;
    }
    return pi_status_change_refresh(&g.update_registry->frame_status);
}

// The length excludes trailing plain blanks, so a reader has to blank the rest of its line itself.
int xi_statline_length(const StatusLineBuffer* buffer) { return buffer != nullptr ? buffer->length : 0; }

// Copies at most n characters and adds no terminator; the caller uses the returned count. A
// missing buffer gives -1 here but 0 from xi_statline_get_attributes.
int xi_statline_get_text(const StatusLineBuffer* buffer, char* out, int n) {
    if (buffer == nullptr || buffer->text == nullptr || out == nullptr) return -1;
    const int count = std::clamp(n, 0, buffer->length);
    std::memcpy(out, buffer->text, static_cast<size_t>(count));
    return count;
}

int xi_statline_get_attributes(const StatusLineBuffer* buffer, int32_t* out, int n) {
    if (buffer == nullptr || buffer->attributes == nullptr || out == nullptr) return 0;
    const int count = std::clamp(n, 0, buffer->length);
    std::copy(buffer->attributes, buffer->attributes + count, out);
    return count;
}

int xi_statline_run_count(const StatusLineBuffer* buffer) { return buffer != nullptr ? buffer->run_count : 0; }

int xi_statline_get_run(const StatusLineBuffer* buffer, PiStatusRun* out, int n) {
    // Runs are numbered from 0, and their start is a cell index in the stored line.
    if (buffer == nullptr || out == nullptr || n < 0 || n >= buffer->run_count) return -1;
    *out = buffer->runs[n];
    return 0;
}

void xi_statline_free(StatusLineBuffer* buffer) {
    if (buffer == nullptr) return;
    std::free(buffer->text);
    std::free(buffer->attributes);
    std::free(buffer->runs);
    std::free(buffer);
}

// ---- Position text ----------------------------------------------------------------------------

int pi_status_position_text(void* data) {
    auto* request = static_cast<PiPositionRequest*>(data);
    if (request == nullptr || request->object == nullptr) return -1;
    auto* object = static_cast<ScreenObject*>(request->object);
    // Measures set as attributes of the object win over the request's coordinates, and may have
    // fractions.
    const double x = measure_or(object, kAttrStartColumn, request->x1);
    const double y = measure_or(object, kAttrStartRow, request->y1);
    switch (object->kind) {
        case OBJ_KIND_WIDGET: {
            auto* field = reinterpret_cast<FieldRecord*>(object);
            const int elements = xi_field_num_elems(field);
            // A field shown through the layer's array counts the occurrences
            // on screen (the array size its first element reports), not those
            // holding data.
            int rows = request->y2 - request->y1 + 1;
            if (xi_ext_find_field(field, PI_FORM_EXT_CODE) != nullptr) {
                ElementRecord* first = xi_field_elem(field, 1);
                if (first != nullptr) rows = xi_elem_info(field->header.owner, first->field_number, FD_ASIZE);
            }
            format_extent(request->text, x, y, rows, elements);
            return 0;
        }
        case OBJ_KIND_LABEL: {
            auto* label = reinterpret_cast<TextArea*>(object);
            format_extent(request->text, x, y, label->length, 1);
            return 0;
        }
        case OBJ_KIND_BOX: {
            auto* box = reinterpret_cast<BoxObject*>(object);
            const double end_x = measure_or(object, kAttrEndColumn, request->x2);
            const double end_y = measure_or(object, kAttrEndRow, request->y2);
            // Other flags are masked off so that the shape can be compared as a whole; a box with
            // two of these bits matches none of the single cases and gets the general form with
            // both end points.
            const uint32_t shape = box->flags & (BOX_VLINE | BOX_BOX | BOX_LAYOUT | BOX_GRID | BOX_CHART | BOX_TAB_DECK);
            // Without a shape bit, or as a layout, the box is reported as a horizontal line: the
            // end point repeats y. A vertical line repeats x instead. A grid flag that
            // xi_box_is_grid does not confirm falls back to the size in the request.
            if (shape == 0 || shape == BOX_LAYOUT)
                format_end(request->text, x, y, end_x, y);
            else if (shape == BOX_VLINE)
                format_end(request->text, x, y, x, end_y);
            else if (shape == BOX_GRID && xi_box_is_grid(box))
                format_extent(request->text, x, y, xi_grid_num_members(box), xi_grid_onscreen_rows(box));
            else if (shape == BOX_GRID)
                format_extent(request->text, x, y, request->x2 - request->x1 + 1, request->y2 - request->y1 + 1);
            else
                format_end(request->text, x, y, end_x, end_y);
            return 0;
        }
        // The text buffer is left unwritten for other kinds of object.
        default: return -1;
    }
}

// ---- Help -------------------------------------------------------------------------------------

void pi_help_set_book(const char* name) { replace_text(&books().default_book, name); }

void pi_help_set_book_dir(const char* path) {
    PiHelpBooks& b = books();
    // Freed before path is read, so path must not be the pointer that pi_help_book_dir returned. A
    // null or empty path simply clears the directory.
    sm_ffree(b.directory);
    b.directory = nullptr;
    if (path == nullptr || *path == '\0') return;
    std::string dir = path;
    if (!dir.empty() && msg_is_separator(dir.back())) dir.pop_back();
    constexpr std::string_view kBooks = "books";
    // Removes a final "books" component with its separator. "$SMBASE\books\" first loses the last
    // backslash, then "\books", leaving "$SMBASE". A name that merely ends in those letters, such
    // as "mybooks", stays, and so does "books" alone.
    if (dir.size() > kBooks.size() && dir.compare(dir.size() - kBooks.size(), kBooks.size(), kBooks) == 0 &&
        msg_is_separator(dir[dir.size() - kBooks.size() - 1]))
        dir.erase(dir.size() - kBooks.size() - 1);
    constexpr std::string_view kBase = "$SMBASE";
    // Only the first occurrence is replaced; without a base directory it becomes empty.
    if (const size_t at = dir.find(kBase); at != std::string::npos) {
        const char* base = setup_smbase();
        dir.replace(at, kBase.size(), base != nullptr ? base : "");
    }
    // Done after the base is filled in, so that its backslashes are turned as well.
    std::replace(dir.begin(), dir.end(), '\\', '/');
    b.directory = sm_strdup(dir.c_str());
}

// The pointer belongs to the help books and is valid only until the book is next set or the editor
// switch changes it.
const char* pi_help_book() { return books().default_book; }

const char* pi_help_book_dir() { return books().directory; }

extern "C" int sm_dynatext_help_hook(char* topic) {
    if (topic == nullptr) return 0;
    std::string_view wanted = topic;
    // An empty topic or one of up to three blanks means that none was given.
    if (wanted.size() <= 3 && wanted.find_first_not_of(' ') == std::string_view::npos) wanted = kDefaultTopic;
    if (!wanted.empty() && wanted.front() == '@') {
        wanted.remove_prefix(1);
        // The application manager is told the topic without the '@', in a writable copy, and the
        // help window is opened afterwards all the same.
        if (auto* app_manager = scr_window_hooks().app_manager) {
            std::string request(wanted);
            app_manager(kAppManagerHelp, 0, request.data());
        }
    }
    const char* fallback = pi_help_book();
    std::string book = fallback != nullptr ? fallback : "";
    std::string subject(wanted);
    // "guide!intro" opens topic "intro" in book "guide". "rw!" and "web!" are prefixes and not
    // books: they are removed and the default book stays. Nothing after the '!' means the default
    // topic.
    if (const size_t bang = wanted.find('!'); bang != std::string_view::npos) {
        const std::string named(wanted.substr(0, std::min(bang, kBookMax)));
        if (named != "rw" && named != "web") book = named;
        subject = std::string(wanted.substr(bang + 1));
        if (subject.empty()) subject = kDefaultTopic;
    }
    // The record points into the local strings, so it is good only during the driver call.
    PiHelpOpenRecord record{pi_help_book_dir(), book.c_str(), subject.c_str()};
    return pi_driver_call(PI_OP_HELP_OPEN, 0, &record);
}

// Switching on saves the help hook, book and directory and puts the editor's in place; switching
// off undoes this. Repeated calls in the same direction do nothing.
int pi_help_editor_switch(int on) {
    EditorHelp& e = g_editor;
    if (on != 0) {
        if (e.on) return 0;
        e.on = true;
        e.busy = sm_delay_cursor(kBusyUntilReset);
        InstalledFunction offered{};
        pi_driver_call(PI_OP_HELP_HOOK, 0, &offered);
        // The driver decides by filling in a function or not; without one, book, directory and
        // hook stay as they are.
        e.switched_in = offered.function != nullptr;
        const InstalledFunction* previous = nullptr;
        if (e.switched_in) {
            e.hook = offered;
            // Copies are needed because the setters below free the current strings.
            e.saved_book = sm_strdup(pi_help_book());
            e.saved_directory = sm_strdup(pi_help_book_dir());
            const PiDriverOptions* options = pi_globals().driver_options;
            pi_help_set_book_dir(options != nullptr ? options->editor_help_path : nullptr);
            pi_help_set_book(std::string(kEditorBook).c_str());
            int one = 1;
            previous = sm_install(IK_HELP, &e.hook, &one);
            call_hook(e.hook, kQuitTopic);
        } else {
            int ask = -1;
            // With no hook offered, the slot's entry is still fetched, since switching off
            // installs what was recorded here.
            previous = sm_install(IK_HELP, nullptr, &ask);
        }
        e.had_previous = previous != nullptr;
        // Kept by value, so that switching off does not depend on the pointer that sm_install
        // returned.
        e.previous = previous != nullptr ? *previous : InstalledFunction{};
        pi_driver_call(PI_OP_EDITOR_HELP, 1, nullptr);
        return 0;
    }
    if (!e.on) return 0;
    pi_driver_call(PI_OP_EDITOR_HELP, 0, nullptr);
    if (e.switched_in) {
        // The copies go back as they were saved.
        PiHelpBooks& b = books();
        // Frees the editor's strings and moves the saved ones in without copying, so ownership
        // passes to the help books.
        sm_ffree(b.directory);
        sm_ffree(b.default_book);
        b.directory = e.saved_directory;
        b.default_book = e.saved_book;
        e.saved_directory = nullptr;
        e.saved_book = nullptr;
        // The editor's hook gets its quit topic before the earlier entry takes over the slot.
        call_hook(e.hook, kQuitTopic);
    }
    // Without an earlier entry a count of 0 goes with the null pointer.
    int count = e.had_previous ? 1 : 0;
    sm_install(IK_HELP, e.had_previous ? &e.previous : nullptr, &count);
    sm_delay_cursor(e.busy);
    // Comes last, because the steps above still read the hook, the earlier entry and the cursor
    // state.
    e = EditorHelp{};
    return 0;
}
