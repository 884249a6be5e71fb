// A builder of screens for tests and tools: a screen described in a few
// fluent calls becomes a detached ScreenRecord (build) or the bytes of its
// screen file, written by the runtime's own screen writer (bytes, write).
//
//   ScreenBuilder b("orders", 24, 80);
//   b.field("customer", 2, 10, 20).attr(7, "chk_cust")   // a named field
//    .field("qty", 4, 10, 5).array(3).edit(EDIT_N_DIGIT)  // an array of three elements
//    .label(2, 1, "Customer:")
//    .box(0, 0, 10, 40);
//   ScreenPtr screen = b.build();          // freed by ScreenPtr
//   std::vector<uint8_t> file = b.bytes(); // a screen file
//
// Field numbers are given in the order the fields are added, one per element.
// attr() adds an attribute item to the object added last (the screen itself
// before any object). No test framework is used here, so tools can link it;
// misuse throws std::invalid_argument.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ScreenRecord;
struct SyncGroup;

namespace ost_test {

class TempDir;

// Frees a detached screen record.
struct ScreenDeleter {
    void operator()(ScreenRecord* screen) const;
};
using ScreenPtr = std::unique_ptr<ScreenRecord, ScreenDeleter>;

// An attribute item {length, code, data}.
std::vector<uint8_t> attr_item(int code, const std::vector<uint8_t>& data);
// An attribute item holding a text and its terminator.
std::vector<uint8_t> attr_text_item(int code, std::string_view text);
// A transaction-manager property item {text length + 4, '<', code, text, 0}.
std::vector<uint8_t> tm_prop_item(int code, std::string_view text);
// The data of an amount edit: two decimal places, rounding half up, a comma
// between thousands, and a currency text (placed at the left) when given.
std::vector<uint8_t> amount_edit_data(std::string_view currency = "");

class ScreenBuilder {
public:
    explicit ScreenBuilder(std::string_view name = "", int lines = 24, int columns = 80);

    // ---- The screen ----
    ScreenBuilder& name(std::string_view name);
    ScreenBuilder& size(int lines, int columns);
    // Border style word and whether the screen has a border. The reader sets
    // the low three bits (7, or 0 for the styles 0x300, 0x600 and 0x700), so a
    // style that is to read back unchanged has them so; the default is 7.
    ScreenBuilder& border(uint32_t style, bool on = true);
    ScreenBuilder& background(int32_t attribute);
    // Screen flags (those a file keeps are 0xF2000).
    ScreenBuilder& flags(uint32_t flags);
    ScreenBuilder& layout_mode(int mode);

    // ---- Fields ----
    // A new widget of one element; "" for an unnamed one.
    ScreenBuilder& field(std::string_view name, int line, int column, int length);
    // The current widget gets that many elements, each line_step lines and
    // column_step columns after the previous.
    ScreenBuilder& array(int elements, int line_step = 1, int column_step = 0);
    ScreenBuilder& edit(uint8_t edit_byte);
    ScreenBuilder& input(uint8_t input_byte);
    ScreenBuilder& protect(uint8_t protection_byte);
    // The field options kept in the file (low nibble of the state byte).
    ScreenBuilder& options(uint8_t state);
    ScreenBuilder& widget(int widget_type);
    // 0 shown, 1 hidden, 2 hidden and inactive.
    ScreenBuilder& hidden(int mode);
    ScreenBuilder& shift(int length, int increment, int options = 0);
    // The current widget becomes a scrolling array of at most maximum
    // occurrences (0: unlimited), paging by step (0: the elements less one),
    // circular when asked; flags adds further array flags (scroll-bar mode 0x01,
    // no indicators 0x08).
    ScreenBuilder& scrolling(int maximum, int step = 0, bool circular = false, int flags = 0);
    // The current widget becomes word-wrapped: its elements the lines of one
    // text of at most maximum lines (0: as many as it has elements).
    ScreenBuilder& wordwrap(int maximum = 0);
    // A value of the current widget's occurrence (from 1; beyond its elements
    // for a scrolling array), put when the screen is built.
    ScreenBuilder& value(int occurrence, std::string_view text);
    ScreenBuilder& listbox_mode(int value);
    // The current widget becomes an option menu (widget type 8) or a combo box
    // (12) whose items come from a source: kind 0 (read when its screen opens)
    // or 1 (read when needed) the fields of the named screen, 2 the texts added
    // with option_item, 3 its own occurrences (no source attribute); rows the
    // list shows, 0 as many as there are items.
    ScreenBuilder& option_menu(int kind = 3, int rows = 0, std::string_view screen = "");
    ScreenBuilder& combo_box(int kind = 3, int rows = 0, std::string_view screen = "");
    // A stored item of the current widget's list (source kind 2).
    ScreenBuilder& option_item(std::string_view text);
    ScreenBuilder& attribute(uint32_t display_attribute);

    // ---- Display texts, boxes, table views ----
    ScreenBuilder& label(int line, int column, std::string_view text, uint32_t attribute = 0);
    ScreenBuilder& box(int top, int left, int bottom, int right, uint32_t attribute = 0);
    // Replaces the flags of the box added last.
    ScreenBuilder& box_flags(uint32_t flags);
    // A grid box; its settings (saved as the grid item) and its member columns
    // by field number (as the fields are numbered before any joins), in
    // member order. A grid without settings gets the
    // defaults of its size. The columns' arrays are made when the screen is
    // built, after the fields' values are put. Every number given to the
    // builder counts the fields as declared; a screen with grid columns is
    // built with its elements put in screen order at the end (the cells of a
    // grid row in column order), which renumbers them.
    struct GridSettings {
        int rows = 1, width = 1, hscroll_bar = 1, maximum = 999, step = 0, vscroll_bar = 1, circular = 0;
        int focus_protection = 0, no_validation = 0, column_move_resize = 0, row_separators = 0;
        int column_separators = 0, row_titles = 0, column_titles = 0, onscreen_columns = 0;
        int frozen_columns = 0, stripe_current_row = 0;
    };
    ScreenBuilder& grid(int top, int left, int bottom, int right, uint32_t attribute = 0);
    ScreenBuilder& grid_settings(const GridSettings& settings);
    ScreenBuilder& grid_columns(std::vector<int> field_numbers);
    // A table view of the fields with these field numbers; "" for an unnamed one.
    ScreenBuilder& table_view(std::string_view name, std::vector<int> members);
    // A synchronised group of the fields with these field numbers (made
    // scrolling arrays when they are not); "" for one without attribute list.
    ScreenBuilder& sync_group(std::string_view name, std::vector<int> members);
    // A selection group of the fields with these field numbers (any element of
    // each), with its group flags (GP_...); "" for an unnamed one. Groups are
    // numbered in the order they are added.
    ScreenBuilder& group(std::string_view name, int flags, std::vector<int> members);
    // Marks occurrences of the field added last as selected.
    ScreenBuilder& selected(std::vector<int> occurrences);
    // Scale parameters (attribute 14) of the field added last: decimal places
    // and the track lines of a vertical scale.
    ScreenBuilder& scale(int decimals, int track_lines = 0);

    // A link between table views: a widget of type 21 of one element.
    ScreenBuilder& link(std::string_view name, int line, int column);

    // A chart box whose settings are the screen-file bytes of a chart record
    // (empty: a chart box without a record), handed to the reader the chart
    // module registered for chart boxes. The display attribute gives the
    // chart's colours where no presentation layer does.
    ScreenBuilder& chart(int top, int left, int bottom, int right, std::vector<uint8_t> record, uint32_t attribute = 0);

    // ---- Tab decks ----
    // A tab deck: a box with the deck flag and, when not 0, the deck flags
    // (attribute 103; 0x1 conceals the tabs).
    ScreenBuilder& deck(int top, int left, int bottom, int right, int deck_flags = 0);
    // A tab card appended to the deck that is the box added last: a
    // one-element widget of type 15 showing the tab text, with card flags
    // (attribute 104) when not 0. attr() then adds to the card.
    ScreenBuilder& card(std::string_view name, std::string_view tab, int card_flags = 0);
    // Places the object added last (a field, display text or box) on the card
    // whose field number is given.
    ScreenBuilder& on_card(int card_field);

    // ---- Framesets ----
    // A splitter of rows x columns panes (the first added is the frameset,
    // later ones are nested by name); attr() then adds to the splitter. The
    // screen becomes a frameset screen; building one installs the screen
    // side of the splitter hook, which reads and writes them.
    ScreenBuilder& splitter(int rows, int columns);
    // The attributes of a pane of the splitter added last: attr() then adds
    // to the pane. content() gives the pane's content attribute (116): a
    // screen name, or with nested true a splitter name.
    ScreenBuilder& pane(int row, int column);
    ScreenBuilder& content(std::string_view name, bool nested = false);

    // ---- Attributes of the object added last ----
    ScreenBuilder& attr(int code, std::string_view text);
    ScreenBuilder& attr_bytes(int code, const std::vector<uint8_t>& data);
    // An attribute that leads with a one-byte index: {index, text, 0}.
    ScreenBuilder& indexed_attr(int code, int index, std::string_view text);
    // An add-in attribute: {number, text, 0}.
    ScreenBuilder& addin(int number, std::string_view text);
    // A transaction-manager property value (code = property id - 1024) as
    // the object stores it: {text length + 4, '<', code, text, 0}. Several
    // calls with one code give the property's items 0, 1, ...
    ScreenBuilder& tm(int code, std::string_view text);
    // The same on the screen itself, whatever was added last.
    ScreenBuilder& screen_tm(int code, std::string_view text);

    // The number of elements (the highest field number) so far.
    int element_count() const;

    // A detached screen record; null only when memory runs out.
    ScreenPtr build() const;
    // The screen file written by the runtime's writer.
    std::vector<uint8_t> bytes() const;
    // Writes the screen file into dir and returns its path.
    std::string write(const TempDir& dir, std::string_view file_name) const;

private:
    enum class Last { kScreen, kField, kLabel, kBox, kView, kGroup, kSync, kSplitter, kPane };
    struct FieldDesc {
        std::string name;
        int line, column, length;
        int elements = 1, line_step = 1, column_step = 0;
        uint8_t edit = 0, input = 0, protect = 0, state = 0;
        int widget_type = 0, hidden = 0;
        int shift_length = 0, shift_increment = 0, shift_options = 0;
        int listbox_mode = -1;
        uint32_t attribute = 0;
        bool scrolls = false;
        bool wraps = false;
        int scroll_maximum = 0, scroll_step = 0, scroll_flags = 0;
        std::vector<std::pair<int, std::string>> values;
        std::vector<int> selected;
        std::vector<uint8_t> items;
    };
    struct LabelDesc {
        int line, column;
        std::string text;
        uint32_t attribute;
        std::vector<uint8_t> items;
    };
    struct BoxDesc {
        int top = 0, left = 0, bottom = 0, right = 0;
        uint32_t attribute;
        bool has_flags = false;
        uint32_t flags = 0;
        std::vector<uint8_t> items;
        std::vector<int> cards;   // field numbers of a deck's cards
        bool grid = false;
        bool has_settings = false;
        GridSettings settings;
        std::vector<int> columns;
        std::vector<uint8_t> chart_record;
    };
    struct MemberDesc {
        int card_field;
        Last kind;
        int index;      // first field number, or position among the texts or boxes added
    };
    BoxDesc& last_grid();
    struct ViewDesc {
        std::vector<int> members;
        std::vector<uint8_t> items;
    };
    struct SyncDesc {
        std::vector<int> members;
        std::vector<uint8_t> items;
    };
    struct GroupDesc {
        int flags;
        std::vector<int> members;
        std::vector<uint8_t> items;
    };

    FieldDesc& current_field();
    std::vector<uint8_t>& last_items();

    std::string name_;
    int lines_, columns_;
    uint32_t border_style_ = 7;
    bool border_ = false;
    int32_t background_ = 0;
    uint32_t flags_ = 0;
    int layout_mode_ = 0;
    std::vector<uint8_t> screen_items_;
    std::vector<FieldDesc> fields_;
    std::vector<LabelDesc> labels_;
    std::vector<BoxDesc> boxes_;
    std::vector<ViewDesc> views_;
    std::vector<MemberDesc> members_;
    std::vector<SyncDesc> syncs_;
    std::vector<GroupDesc> groups_;
    struct PaneDesc {
        int row, column;
        std::vector<uint8_t> items;
    };
    struct SplitterDesc {
        int rows, columns;
        std::vector<uint8_t> items;
        std::vector<PaneDesc> panes;
    };
    std::vector<SplitterDesc> splitters_;
    Last last_ = Last::kScreen;
};

// The field numbers of a synchronised group's members in ring order.
std::vector<int> sync_member_numbers(SyncGroup* group);

// Reads a detached screen from the bytes of a screen file into *out (null on
// failure); what scr_file_load returns, -99 when no memory file can be made.
int screen_load(const std::vector<uint8_t>& bytes, ScreenPtr* out);
// The screen file the runtime's writer makes of a screen; throws when the
// writer fails.
std::vector<uint8_t> screen_file_bytes(ScreenRecord* screen);

// One record of an object file as the test reader sees it.
struct RecordSpan {
    unsigned type;      // 0-255
    unsigned subtype;
    unsigned count;
    size_t offset;      // of the record's first byte
    size_t header;      // 6 or 12
    size_t length;      // of the whole record
};
// The records after the file header (a reader of the framing independent of the
// runtime's); stops at the end record or at the first record that does not fit.
std::vector<RecordSpan> record_spans(const std::vector<uint8_t>& bytes);

// Screens linked into the runtime's window stack for a test: each push puts a
// detached screen on top and makes it current; the destructor takes them all
// off again and frees them.
class StackedScreens {
public:
    StackedScreens() = default;
    ~StackedScreens();
    StackedScreens(const StackedScreens&) = delete;
    StackedScreens& operator=(const StackedScreens&) = delete;

    ScreenRecord* push(ScreenPtr screen);
    // Takes the top screen off and frees it.
    void pop();
    // Forgets the last screen pushed, which the runtime has closed itself.
    void forget_last() {
        if (!screens_.empty()) screens_.pop_back();
    }

private:
    std::vector<ScreenRecord*> screens_;
};

}  // namespace ost_test
