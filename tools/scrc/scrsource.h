// Text sources of screens.
//
// A source describes one screen. Every line is one statement; "#" outside
// quotes starts a comment, blank lines are ignored. Rows and columns count
// from 0 at the top left corner of the screen. A screen's size takes in its
// border: with a border, the first and last line and column are the frame, and
// fields, labels and boxes must lie inside it.
//
//   screen 10 60              the size, lines and columns (first statement)
//   border 1                  a border, with an optional style 0-9 (the video
//                             file gives each style's glyphs)
//   title "Orders"            the window title
//   background BLUE           display attribute of the background
//   dialog                    centred when opened at line 0, column 0
//   screen_entry ord_enter    entry function (a Zel procedure or installed function)
//   screen_exit ord_leave     exit function
//   zel "proc ord_enter"      one line of the screen's own Zel text
//   control PF2 "&detail"     a control string bound to a key, optionally
//   control PF3 "^save" "Save"  followed by the binding's label
//
//   label 1 2 "Customer:"     a display text, optional attribute after the text
//                             (WHITE unless the attribute names a colour)
//   box 1 1 8 58              a box: top, left, bottom, right, optional attribute
//   chart 1 1 8 58            a chart box: top, left, bottom, right
//     setting 10 "Sales"        one of its settings by its code in the chart
//     setting 6 2               record, with the value as the record keeps it:
//     setting 2 "=1 2" "=3 4"   a text, an internal code, or the items of a
//                               list (one per axis or per data set)
//
//   field customer 1 12 20    a field: name ("-" for none), row, column, length
//     required                  it must not be left empty
//     clear_on_input            the first character typed at the field's start
//                               after entering it replaces the whole value
//     edit digits               character edit: all, digits, yesno, alpha,
//                               numeric, alphanum
//     range 1 999               lowest and highest value
//     validation chk_cust       validation function
//     entry cust_in             field entry function
//     exit cust_out             field exit function
//     occurrences 5 1 0         an array: elements, line step, column step
//     maximum 100               a scrolling array of at most 100 occurrences
//                               ("maximum unlimited": no limit)
//     step 4                    occurrences a page scroll moves (a scrolling
//                               array's default: its elements less one)
//     circular                  scrolling past either end continues at the
//                               other; step and circular also make the field
//                               a scrolling array, of unlimited maximum
//     shift 255 8               a value of up to 255 characters in a shorter
//                               field, which shifts sideways by 8 (default 1)
//     widget push_button        text, dynamic_label, push_button, toggle_button,
//                               radio_button, check_box, option_menu, list_box,
//                               combo_box
//     key XMIT                  the key a push button answers
//     protect                   all four protections: from data entry, from
//                               the cursor (tab), from clearing and from
//                               validation; or any of entry, tab, clear,
//                               validation
//     upper / lower             input converted to that case
//     right_justify             the value is kept right-justified
//     hidden                    not shown; "hidden inactive" also skipped
//     attribute REVERSE|BLUE    display attribute
//     help_screen custhelp      the field's help screen
//     status_text "Who orders"  text for the status line on entry
//     next_field "qty[+1]"      where Tab goes from the field (and
//     previous_field "-8"       Back-tab): a field, a field with an occurrence
//                               (signed: counted from the cursor's), or a
//                               field number counted from the cursor's element;
//                               "A|B" tries B when A cannot take the cursor
//     null_edit ["none"]        the field may hold a null value: the text
//                               shown for it (without one, the default of
//                               the message file); a null value binds NULL
//                               in SQL, an empty field without one the empty text
//
//   group terms t1 t2         a selection group: its name ("-" for none) and
//                             its member fields, described above it; a field
//                             belongs to one group at most
//     selection at_most_one     how many of its items may be selected: any
//                               (the default), exactly_one or at_most_one
//
//   grid lines 5 1 15 40      a grid: its name ("-" for none), top, left,
//                             bottom, right and an optional attribute of its
//                             frame; its member columns are arrays described
//                             above it, one element a row (a line step of 1),
//                             all with as many elements as the grid shows rows
//                             (a text field becomes the grid's single-line
//                             text; "attr 92 TEXT" gives a column its title);
//                             the page keys scroll it by its rows less one
//     columns order_id item qty   the member columns, in order (each field
//                               belongs to one grid at most)
//     maximum 100               rows the grid holds at most (default 999;
//                               "maximum unlimited": no limit)
//     column_titles texts       none, numbers, letters or texts (each
//                               column's own title)
//     row_titles numbers        none, numbers or first_column
//     row_separators            lines between the rows; column_separators
//                               between the columns
//
//   link l1 20 1              a link between table views: a widget of one
//                             character that the transaction manager reads
//                             (the properties below name its parent and child)
//   table_view ord order_id qty   a table view: its name ("-" for none) and its
//                             member widgets (fields and links described above)
//   splitter top 2 2          a splitter that divides the screen's window
//                             into panes: its name ("-" for none), rows and
//                             columns (1 to 16 each, two panes at least); the
//                             first is the frameset, later ones are nested
//                             into panes by name
//     pane 0 0 screen left      what a pane of the splitter started last shows,
//     pane 1 0 splitter inner   by row and column from 0: a screen, or the
//                               splitter of this screen nested in it (a name
//                               no splitter has leaves the pane empty)
//     row 0 5                   the height of a row or the width of a column
//     column 1 "120p"           of the splitter started last, by number from
//                               0: a measure ("p" pixels, "c", "g", "in",
//                               "mm"; the default unit, grid cells unless
//                               changed, when none is given); a row or
//                               column without one stays closed until its
//                               bar is dragged
//
//   tm column_name order_id   a transaction-manager property of the screen, or
//                             of the field, link or table view started last:
//                             its name and its value (a name or a quoted text);
//                             given again, the next item of a list property
//
//   attr 58 "a comment"       any attribute record (code, text) of the screen,
//                             or of the field, label, box, group or table view
//                             started last; "attr 1 NAME" names a box or label
//
// A report screen also holds the structure of its reports and the report
// settings of its widgets. Areas are rows marked by a label "<<name" to the
// right of what they print (a row prints up to the marker's column).
//
//   report sales              a report, with an optional name (a run without
//                             a report name runs the first report)
//   parameter year            a parameter of the report started last
//   format                    a format of the report started last, with an
//   page_header                 optional name; its page header and page
//   page_footer                 footer statements follow these lines
//   detail sql "SELECT ..."   a detail of the format started last, its source
//                             sql, cursor, receive, tm or function and its text
//   instance                  an instance (statements run once)
//   break region(1,1)         a group of the detail started last, breaking on
//   header                      a field reference; its header and footer
//   footer                      statements follow these lines
//   print body                a statement of the list started last: print an
//   call "proc_name"          area, call a Zel procedure, call an installed
//   call_function f           function, run a subreport, end the page
//   subreport "other!r"
//   end_page
//   member flag 5 1           a member of the report object started last:
//   member int 1 1            flag (0 or 1), integer or string member by its
//   member string 4 "60 x 20" index (a format's string 4 is its paper size)
//
// A source that describes a report is written as a report screen.
//
//     report_value sum qty    (a field property) what the widget prints: screen,
//                             page_counter, source, list or sum, with the
//                             field it takes its value from
//     report_context group    the context that keeps its value: group or page
//
// Statements that describe a field, label, box or group follow the line that starts
// it; the screen statements may stand anywhere. Values: a text is a quoted
// string (\" \\ \n \t and \xHH, not 00, inside) or a single word; numbers are
// decimal or 0x hexadecimal; an attribute is a number or names of the
// symbolic-constant table joined by "|"; a key is a key name as the key files
// use them ("PF3", "XMIT", "Ctrl-x"). Names are whole names: at most 31
// letters, digits, "_", "$" or ".", not starting with a digit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "integration/chartrec.h"

struct ScreenRecord;

// An attribute record: code and data (a text with its terminator, or bytes).
struct ScrSourceItem {
    int code;
    std::vector<uint8_t> data;
};

struct ScrSourceField {
    std::string name;
    int line = 0, column = 0, length = 0;
    int elements = 1, line_step = 1, column_step = 0;
    uint8_t edit = 0, input = 0, protect = 0;
    int widget = 0;
    int hidden = 0;
    uint32_t attribute = 0;
    bool scrolls = false;         // a scrolling array
    int maximum = 0;              // its maximum occurrences, 0 unlimited
    int step = 0;                 // its page step, 0 the default
    bool circular = false;
    int shift_length = 0;         // a shifting field: the whole value's length, 0 none
    int shift_increment = 0;      // characters it shifts by
    std::vector<ScrSourceItem> items;
    std::string value;            // the first occurrence's text when the screen opens
    // Report settings: whether the source gives any, the value kind, the
    // field it takes its value from and the context (9999 none).
    bool report = false;
    int report_value = 0;
    std::string report_source;
    int report_context = 9999;
    int source_line = 0;
};

struct ScrSourceLabel {
    int line, column;
    std::string text;
    uint32_t attribute;
    std::vector<ScrSourceItem> items;
    int source_line;
};

// A grid's settings and its member columns by name.
struct ScrSourceGrid {
    std::vector<std::string> columns;
    int maximum = 999;            // 32767 for unlimited
    int column_titles = 0;        // GRID_TITLES_...
    int row_titles = 0;           // GRID_ROW_...
    bool row_separators = false;
    bool column_separators = false;
    bool horizontal_scroll_bar = true;   // scroll bars shown for the grid in windows
    bool vertical_scroll_bar = true;
};

struct ScrSourceBox {
    int top, left, bottom, right;
    uint32_t attribute;
    std::vector<ScrSourceItem> items;
    int source_line;
    bool chart = false;
    ChartData settings;   // a chart box's settings
    bool grid = false;
    ScrSourceGrid grid_settings;   // a grid box's settings
};

// A selection group: its name (empty for none), group flags (GP_...) and
// member fields by name.
struct ScrSourceGroup {
    std::string name;
    int flags = 0;
    std::vector<std::string> members;
    std::vector<ScrSourceItem> items;
    int source_line = 0;
};

// A table view: its name (empty for none) and its member widgets by name.
struct ScrSourceView {
    std::string name;
    std::vector<std::string> members;
    std::vector<ScrSourceItem> items;
    int source_line = 0;
};

// What a pane shows: a screen by name, or (nested) a splitter of the same
// screen by name.
struct ScrSourcePane {
    int row = 0, column = 0;
    std::string content;
    bool nested = false;
};

// The size of a splitter's row (code 117) or column (code 118) as its text.
struct ScrSourceSize {
    int code = 0;
    int index = 0;
    std::string text;
};

// A splitter: its name (empty for none), rows and columns, the sizes and the
// panes the source gives.
struct ScrSourceSplitter {
    std::string name;
    int rows = 0, columns = 0;
    std::vector<ScrSourceSize> sizes;
    std::vector<ScrSourcePane> panes;
    int source_line = 0;
};

// A control string bound to a key; the label may be empty.
struct ScrSourceControl {
    int key;
    std::string text;
    std::string label;
};

// A member value of a report object: its member id and an integer or a text.
struct ScrSourceMember {
    int32_t id;
    bool is_text;
    int value;
    std::string text;
};

// A report component object: its type (reports 1, formats 2, details 3,
// groups 4, statements 5, parameters 6), its owner (an index into the
// source's list, -1 for a report) and the owner's list it belongs to.
struct ScrSourceReportObject {
    int type;
    int owner;
    int list;
    std::string name;
    int kind;              // details: 4 or 5; statements: their kind
    int source;            // details: the data source
    std::string text;      // detail text, break field or statement text
    std::vector<ScrSourceMember> members;
};

struct ScrSource {
    int lines = 0, columns = 0;
    bool border = false;
    int border_style = 0;
    int32_t background = 0;
    uint32_t flags = 0;
    std::vector<ScrSourceItem> items;
    std::vector<ScrSourceField> fields;
    std::vector<ScrSourceLabel> labels;
    std::vector<ScrSourceBox> boxes;
    std::vector<ScrSourceGroup> groups;
    std::vector<ScrSourceView> views;
    std::vector<ScrSourceControl> controls;
    std::vector<ScrSourceSplitter> splitters;    // the first is the frameset
    std::vector<ScrSourceReportObject> report;   // in the order they are described
    // The push buttons that Enter and Esc press, by field name; empty none.
    std::string default_button, cancel_button;
    int default_button_line = 0, cancel_button_line = 0;
};

// Parses a source text. Every bad line is reported on errors as
// "path:line: what"; returns the number of errors (0: source is complete).
int scr_source_parse_text(const std::string& path, const std::string& text, ScrSource* source,
                          std::vector<std::string>* errors);
// The same for a file; an unreadable file is one error.
int scr_source_parse_file(const std::string& path, ScrSource* source, std::vector<std::string>* errors);

// A detached screen record of the source, built with the runtime's record
// constructors; the caller frees it with scr_record_free. Null when memory
// runs out. The source's control strings are not part of the record: they are
// written by scr_source_save.
ScreenRecord* scr_source_build(const ScrSource& source);

// Writes the screen of a source to a file with the runtime's screen writer
// (a temporary renamed into place). 0, or the writer's message number.
int scr_source_save(const ScrSource& source, const std::string& path);
