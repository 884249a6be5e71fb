// In-field editing and selections of the presentation layer. Every operation
// takes a field index n, the field number less 1, on the current screen.
//
// The driver owns the selection; this module reads it (op 515), changes it
// (516, 517) and turns each edit of selected text into caret moves and
// keystrokes pushed into the input queue, so that masks, validation and
// protection apply to pasted, cleared and deleted text as to typed text.
#pragma once

struct ElementRecord;
struct PiFieldDisplay;
struct ScreenRecord;

// Flags of PiEditSelection.
constexpr int PI_SEL_WHOLE_ARRAY = 0x1;   // the widget shows the whole array: the selection may span occurrences
constexpr int PI_SEL_EXISTS = 0x2;        // a selection exists
constexpr int PI_SEL_WHOLE_FIELD = 0x4;   // the whole field was asked for
constexpr int PI_SEL_MULTILINE = 0x8;     // ... and the widget is a multi-line text of a field without word wrap
constexpr int PI_SEL_WRAP = 0x10;         // word-wrapped field: the selection is given in text offsets

// The selection block of driver ops 512-518, 521 and 522. Cleared before
// each use; lives on the caller's stack.
struct PiEditSelection {
    int flags = 0;
    PiFieldDisplay* display = nullptr;
    const char* text = nullptr;   // ops 512 / 521: owned by the driver until 513 / 522
    char line_breaks[8] = {};     // characters that end a line of text (zero-terminated)
    int first_occurrence = 0;     // 0-based
    int start = 0;
    int last_occurrence = 0;      // 0-based
    int end = 0;                  // position after the last selected character
    int resume_occurrence = 0;    // where the cursor returns after a multi-occurrence delete
    int resume_position = 0;
    int wrap_start = 0;           // word-wrapped fields: text offsets
    int wrap_end = 0;
};

// Block of driver op 3092: moves a text offset by visual lines.
struct PiWrapLineRequest {
    ElementRecord* element = nullptr;   // first element of the field
    int lines = 0;                      // negative moves back
    int offset = 0;                     // in
    int result = 0;                     // out
};

// Block of driver op 3091: the visual line holding a text offset.
struct PiWrapLineBounds {
    ElementRecord* element = nullptr;   // first element of the field
    int offset = 0;                     // in
    int line_start = 0;                 // out
    int line_end = 0;                   // out
};

// Results of the edit operations.
constexpr int PI_EDIT_NO_SELECTION = -8;
constexpr int PI_EDIT_NO_DISPLAY = -9;
constexpr int PI_EDIT_DRIVER_FAILED = -10;

int pi_edit_cut(int field_index);
int pi_edit_copy(int field_index);
// Replaces the selection by the clipboard text (mode 1) or by dragged text.
int pi_edit_paste(int field_index, int mode);
int pi_edit_delete(int field_index, int key);
int pi_edit_select_all(int field_index);
int pi_edit_clear(int field_index);
// The selected length when the selection lies in one occurrence, its start in
// the first word of out; 0 otherwise.
int pi_edit_single_selection(int field_index, void* out);
int pi_edit_deselect(int field_index);
// 1 when the key is consumed.
int pi_edit_selection_key(int key, ElementRecord* element);
int pi_edit_wrap_key(int key, ElementRecord* element);
// 1 when field n of the screen has a selection.
int pi_edit_has_selection(int field_index, ScreenRecord* screen);
// Selects the whole field (op 516); block may be null.
int pi_edit_select_whole(int field_index, PiEditSelection* block);
// Blanks for word moves: tab, newline and space in word-wrapped fields, else
// only the space.
bool pi_edit_is_blank(int c, bool wrapped);
