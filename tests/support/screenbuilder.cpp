// The screen builder: screen descriptions turned into screen records with the
// runtime's record constructors, and into screen files with its writer.
#include "support/screenbuilder.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "interaction/grid.h"
#include "interaction/optmenu.h"
#include "interaction/scale.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "screens/splitter.h"
#include "screens/tabdeck.h"
#include "support/tempdir.h"

namespace ost_test {

// Collects a description of a screen in plain structs and turns it into linked runtime records on
// request. Calls that add something append a description and note its kind, so that later calls
// know what they refine. Build changes nothing in the builder and makes a new screen each time.
// Its steps run in a fixed order, because they look fields up by number and some of them can
// change the numbering. The result can be written to bytes, split into its records, loaded back or
// put on the window stack.
void ScreenDeleter::operator()(ScreenRecord* screen) const { scr_record_free(screen); }

// An item is a length byte that counts itself and the code, then the code, then the data: code 5
// with data 7, 8 becomes 4, 5, 7, 8. The length has to fit in one byte, so at most 253 data bytes
// are taken.
std::vector<uint8_t> attr_item(int code, const std::vector<uint8_t>& data) {
    if (data.size() + 2 > 255) throw std::invalid_argument("attribute item longer than 255 bytes");
    std::vector<uint8_t> item(data.size() + 2);
    item[0] = static_cast<uint8_t>(data.size() + 2);
    item[1] = static_cast<uint8_t>(code);
    std::copy(data.begin(), data.end(), item.begin() + 2);
    return item;
}

// The terminating zero is part of the data, which leaves room for 252 characters. The text "ab"
// becomes 5, code, 'a', 'b', 0.
std::vector<uint8_t> attr_text_item(int code, std::string_view text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return attr_item(code, data);
}

// The code stands behind a '<' here, and a zero ends the text. These four extra bytes limit the
// text to 251 characters: "ab" becomes 6, '<', code, 'a', 'b', 0.
std::vector<uint8_t> tm_prop_item(int code, std::string_view text) {
    if (text.size() > 251 || code < 0 || code > 255) throw std::invalid_argument("no such TM property value");
    std::vector<uint8_t> item(text.size() + 4, 0);
    item[0] = static_cast<uint8_t>(text.size() + 4);
    item[1] = '<';
    item[2] = static_cast<uint8_t>(code);
    std::copy(text.begin(), text.end(), item.begin() + 3);
    return item;
}

std::vector<uint8_t> amount_edit_data(std::string_view currency) {
    std::vector<uint8_t> edit(AMT_EDIT_SIZE, 0);
    edit[AMT_ROUNDING] = '.';
    edit[AMT_DECIMAL] = '.';
    edit[AMT_MIN_PLACES] = 2;
    edit[AMT_MAX_PLACES] = 2;
    edit[AMT_SEPARATOR] = ',';
    // Without a currency the placement and currency bytes keep the zeros the record was filled
    // with. A currency longer than AMT_CURRENCY_MAX is cut, not refused.
    if (!currency.empty()) {
        edit[AMT_PLACEMENT] = 'l';
        std::copy_n(currency.begin(), std::min<size_t>(currency.size(), AMT_CURRENCY_MAX), edit.begin() + AMT_CURRENCY);
    }
    return edit;
}

namespace {

// Installs items (without terminator) as an object's attribute list.
void install_items(ExtRecord** chain, std::vector<uint8_t> items) {
    // An object without items is left alone, so it gets no attribute list instead of an empty one.
    if (items.empty()) return;
    // A zero where the next item's length would stand ends the list. The vector was passed by
    // value, so the builder's own items do not gain this zero and build can run again.
    items.push_back(0);
    if (edit_list_set(chain, items.data(), items.size()) != 0) throw std::bad_alloc();
}

}  // namespace

ScreenBuilder::ScreenBuilder(std::string_view name, int lines, int columns)
    : name_(name), lines_(lines), columns_(columns) {}

ScreenBuilder& ScreenBuilder::name(std::string_view name) {
    name_ = name;
    return *this;
}

ScreenBuilder& ScreenBuilder::size(int lines, int columns) {
    lines_ = lines;
    columns_ = columns;
    return *this;
}

ScreenBuilder& ScreenBuilder::border(uint32_t style, bool on) {
    border_style_ = style;
    border_ = on;
    return *this;
}

ScreenBuilder& ScreenBuilder::background(int32_t attribute) {
    background_ = attribute;
    return *this;
}

ScreenBuilder& ScreenBuilder::flags(uint32_t flags) {
    flags_ = flags;
    return *this;
}

ScreenBuilder& ScreenBuilder::layout_mode(int mode) {
    layout_mode_ = mode;
    return *this;
}

// A name is stored as the field's first attribute item, and an empty name adds none. The new field
// becomes the one that the field setters change and also the object that attr calls add to.
ScreenBuilder& ScreenBuilder::field(std::string_view name, int line, int column, int length) {
    FieldDesc desc;
    desc.name = name;
    desc.line = line;
    desc.column = column;
    desc.length = length;
    if (!name.empty()) desc.items = attr_text_item(EDIT_CODE_NAME, name);
    fields_.push_back(std::move(desc));
    last_ = Last::kField;
    return *this;
}

// The field setters work on the field added last, even when a label or box has been added since.
// The attr and tm calls differ: they follow last_ and would go to that label or box.
ScreenBuilder::FieldDesc& ScreenBuilder::current_field() {
    if (fields_.empty()) throw std::invalid_argument("no field added yet");
    return fields_.back();
}

ScreenBuilder& ScreenBuilder::array(int elements, int line_step, int column_step) {
    // The element count is stored in one byte of the field record, hence the upper limit.
    if (elements < 1 || elements > 255) throw std::invalid_argument("a field has 1 to 255 elements");
    FieldDesc& f = current_field();
    f.elements = elements;
    f.line_step = line_step;
    f.column_step = column_step;
    return *this;
}

ScreenBuilder& ScreenBuilder::edit(uint8_t edit_byte) {
    current_field().edit = edit_byte;
    return *this;
}

ScreenBuilder& ScreenBuilder::input(uint8_t input_byte) {
    current_field().input = input_byte;
    return *this;
}

ScreenBuilder& ScreenBuilder::protect(uint8_t protection_byte) {
    current_field().protect = protection_byte;
    return *this;
}

ScreenBuilder& ScreenBuilder::options(uint8_t state) {
    current_field().state = state;
    return *this;
}

ScreenBuilder& ScreenBuilder::widget(int widget_type) {
    current_field().widget_type = widget_type;
    return *this;
}

ScreenBuilder& ScreenBuilder::hidden(int mode) {
    current_field().hidden = mode;
    return *this;
}

ScreenBuilder& ScreenBuilder::shift(int length, int increment, int options) {
    FieldDesc& f = current_field();
    f.shift_length = length;
    f.shift_increment = increment;
    f.shift_options = options;
    return *this;
}

ScreenBuilder& ScreenBuilder::scrolling(int maximum, int step, bool circular, int flags) {
    FieldDesc& f = current_field();
    f.scrolls = true;
    f.scroll_maximum = maximum;
    f.scroll_step = step;
    f.scroll_flags = flags | (circular ? SCRL_CIRCULAR : 0);
    return *this;
}

// Word wrap is built on scrolling, so this replaces the settings of an earlier scrolling() call on
// the field. A maximum of 0 stands for the field's number of elements, which build fills in.
ScreenBuilder& ScreenBuilder::wordwrap(int maximum) {
    FieldDesc& f = current_field();
    f.wraps = true;
    f.scrolls = true;
    f.scroll_maximum = maximum;
    f.scroll_step = 0;
    f.scroll_flags = 0;
    return *this;
}

// The text is only noted here. Build puts it into the field, in the order of these calls, and
// throws if the field refuses it.
ScreenBuilder& ScreenBuilder::value(int occurrence, std::string_view text) {
    current_field().values.emplace_back(occurrence, std::string(text));
    return *this;
}

ScreenBuilder& ScreenBuilder::listbox_mode(int value) {
    // The mask keeps the mode within 0 to 127, so 0x81 is stored as 1. The result cannot be
    // negative, and build adds a mode record for any value from 0 up.
    current_field().listbox_mode = value & 0x7F;
    return *this;
}

ScreenBuilder& ScreenBuilder::option_menu(int kind, int rows, std::string_view screen) {
    FieldDesc& f = current_field();
    f.widget_type = WT_OPTION_MENU;
    // Kind 3 gets the widget type but no source item, so rows and screen are ignored for it.
    if (kind == 3) return *this;
    // Kind, rows, then the screen name and its terminating zero.
    std::vector<uint8_t> source(screen.size() + 3, 0);
    source[0] = static_cast<uint8_t>(kind);
    source[1] = static_cast<uint8_t>(rows);
    std::copy(screen.begin(), screen.end(), source.begin() + 2);
    const std::vector<uint8_t> item = attr_item(ATTR_OPTION_SOURCE, source);
    // The item is added to the current field directly and not through last_items(), so it reaches
    // the field even if something else was added after it.
    f.items.insert(f.items.end(), item.begin(), item.end());
    return *this;
}

ScreenBuilder& ScreenBuilder::combo_box(int kind, int rows, std::string_view screen) {
    option_menu(kind, rows, screen);
    // This has to follow the option_menu() call, which builds the source item but also sets its
    // own widget type.
    current_field().widget_type = WT_COMBO_BOX;
    return *this;
}

ScreenBuilder& ScreenBuilder::option_item(std::string_view text) {
    const std::vector<uint8_t> item = attr_text_item(ATTR_OPTION_ITEM, text);
    FieldDesc& f = current_field();
    f.items.insert(f.items.end(), item.begin(), item.end());
    return *this;
}

ScreenBuilder& ScreenBuilder::attribute(uint32_t display_attribute) {
    current_field().attribute = display_attribute;
    return *this;
}

ScreenBuilder& ScreenBuilder::label(int line, int column, std::string_view text, uint32_t attribute) {
    if (text.size() > 255) throw std::invalid_argument("a display text holds at most 255 characters");
    labels_.push_back(LabelDesc{line, column, std::string(text), attribute, {}});
    last_ = Last::kLabel;
    return *this;
}

ScreenBuilder& ScreenBuilder::box(int top, int left, int bottom, int right, uint32_t attribute) {
    BoxDesc box;
    box.top = top;
    box.left = left;
    box.bottom = bottom;
    box.right = right;
    box.attribute = attribute;
    // A box has no flags of its own at first, and build then leaves those that scr_box_new gave
    // it.
    boxes_.push_back(box);
    last_ = Last::kBox;
    return *this;
}

// The value replaces the whole flag word of the last box. It must include any kind bit, such as
// BOX_GRID or BOX_TAB_DECK, that the box is to keep.
ScreenBuilder& ScreenBuilder::box_flags(uint32_t flags) {
    if (boxes_.empty()) throw std::invalid_argument("no box added yet");
    boxes_.back().has_flags = true;
    boxes_.back().flags = flags;
    return *this;
}

ScreenBuilder& ScreenBuilder::grid(int top, int left, int bottom, int right, uint32_t attribute) {
    box(top, left, bottom, right, attribute);
    boxes_.back().has_flags = true;
    boxes_.back().flags = BOX_GRID;
    boxes_.back().grid = true;
    return *this;
}

ScreenBuilder& ScreenBuilder::chart(int top, int left, int bottom, int right, std::vector<uint8_t> record,
                                    uint32_t attribute) {
    box(top, left, bottom, right, attribute).box_flags(BOX_CHART);
    // The bytes are kept as they are. Build passes them to the chart module's own reader, so that
    // module must be registered by then.
    boxes_.back().chart_record = std::move(record);
    return *this;
}

// Looks at the last box only, so settings and columns must be given before another box, chart or
// deck is added. Fields and labels in between do no harm.
ScreenBuilder::BoxDesc& ScreenBuilder::last_grid() {
    if (boxes_.empty() || !boxes_.back().grid) throw std::invalid_argument("no grid added last");
    return boxes_.back();
}

ScreenBuilder& ScreenBuilder::grid_settings(const GridSettings& settings) {
    last_grid().has_settings = true;
    last_grid().settings = settings;
    return *this;
}

// Replaces a list given earlier. Build joins the fields to the grid in the order of this list.
ScreenBuilder& ScreenBuilder::grid_columns(std::vector<int> field_numbers) {
    last_grid().columns = std::move(field_numbers);
    return *this;
}

// Member numbers are looked up in build after the fields have been made, so a view may name fields
// that are added later.
ScreenBuilder& ScreenBuilder::table_view(std::string_view name, std::vector<int> members) {
    ViewDesc view{std::move(members), {}};
    if (!name.empty()) view.items = attr_text_item(EDIT_CODE_NAME, name);
    views_.push_back(std::move(view));
    last_ = Last::kView;
    return *this;
}

ScreenBuilder& ScreenBuilder::deck(int top, int left, int bottom, int right, int deck_flags) {
    box(top, left, bottom, right).box_flags(BOX_TAB_DECK);
    // The flags are stored as two bytes, high byte first: 0x0102 becomes 1, 2. The item reaches
    // the deck because box() has just made it the last object. Zero flags add no item.
    if (deck_flags != 0) attr_bytes(TAB_DECK_ITEM_CODE, {static_cast<uint8_t>(deck_flags >> 8), static_cast<uint8_t>(deck_flags)});
    return *this;
}

// A card is an ordinary field whose width and first value come from the tab text. Cards of one
// deck get the same starting position, one column inside its top left corner, and the layout at
// the end of build is left to place them. Cards must follow their deck before another box is
// added.
ScreenBuilder& ScreenBuilder::card(std::string_view name, std::string_view tab, int card_flags) {
    if (boxes_.empty() || (boxes_.back().flags & BOX_TAB_DECK) == 0) throw std::invalid_argument("no deck added last");
    BoxDesc& deck_desc = boxes_.back();
    // This is the number of the field added a few lines below, so it has to be taken first: with 4
    // elements so far, the card becomes field 5.
    deck_desc.cards.push_back(element_count() + 1);
    const int top = deck_desc.top;
    const int left = deck_desc.left + 1;
    field(name, top, left, static_cast<int>(tab.size())).widget(WT_TAB_CARD).value(1, tab);
    if (card_flags != 0) attr_bytes(TAB_CARD_ITEM_CODE, {static_cast<uint8_t>(card_flags >> 8), static_cast<uint8_t>(card_flags)});
    return *this;
}

ScreenBuilder& ScreenBuilder::on_card(int card_field) {
    switch (last_) {
        case Last::kField:
            // The first number of the last field: with 5 elements in all and 3 of them in that
            // field, 5 - 3 + 1 = 3. Calling array() afterwards does not change it, as the total
            // and the field's share grow together. Texts and boxes are noted by their list
            // position from 0 instead.
            members_.push_back({card_field, last_, element_count() - fields_.back().elements + 1});
            break;
        case Last::kLabel:
            members_.push_back({card_field, last_, static_cast<int>(labels_.size()) - 1});
            break;
        case Last::kBox:
            members_.push_back({card_field, last_, static_cast<int>(boxes_.size()) - 1});
            break;
        default:
            throw std::invalid_argument("only fields, display texts and boxes go on cards");
    }
    return *this;
}

ScreenBuilder& ScreenBuilder::sync_group(std::string_view name, std::vector<int> members) {
    SyncDesc group{std::move(members), {}};
    if (!name.empty()) group.items = attr_text_item(EDIT_CODE_NAME, name);
    syncs_.push_back(std::move(group));
    last_ = Last::kSync;
    return *this;
}

ScreenBuilder& ScreenBuilder::group(std::string_view name, int flags, std::vector<int> members) {
    GroupDesc group{flags, std::move(members), {}};
    if (!name.empty()) group.items = attr_text_item(EDIT_CODE_NAME, name);
    groups_.push_back(std::move(group));
    last_ = Last::kGroup;
    return *this;
}

// Occurrences of several calls add up. The bits are set in build, after the groups have their
// members.
ScreenBuilder& ScreenBuilder::selected(std::vector<int> occurrences) {
    FieldDesc& f = current_field();
    f.selected.insert(f.selected.end(), occurrences.begin(), occurrences.end());
    return *this;
}

ScreenBuilder& ScreenBuilder::scale(int decimals, int track_lines) {
    // The first eight bytes stay zero; the two arguments fill the last two.
    std::vector<uint8_t> data(10, 0);
    data[8] = static_cast<uint8_t>(decimals);
    data[9] = static_cast<uint8_t>(track_lines);
    std::vector<uint8_t> item = attr_item(SCALE_ATTR, data);
    std::vector<uint8_t>& items = current_field().items;
    items.insert(items.end(), item.begin(), item.end());
    return *this;
}

// Finds the item list of the object added last, whatever its kind. The reference points into a
// vector element, so it must not be kept while another object is added.
std::vector<uint8_t>& ScreenBuilder::last_items() {
    switch (last_) {
        case Last::kField: return fields_.back().items;
        case Last::kLabel: return labels_.back().items;
        case Last::kBox: return boxes_.back().items;
        case Last::kView: return views_.back().items;
        case Last::kSync: return syncs_.back().items;
        case Last::kGroup: return groups_.back().items;
        case Last::kSplitter: return splitters_.back().items;
        case Last::kPane: return splitters_.back().panes.back().items;
        case Last::kScreen: break;
    }
    return screen_items_;
}

ScreenBuilder& ScreenBuilder::splitter(int rows, int columns) {
    splitters_.push_back({rows, columns, {}, {}});
    last_ = Last::kSplitter;
    return *this;
}

// The position is not checked here. Build throws when it finds no such pane in the splitter.
ScreenBuilder& ScreenBuilder::pane(int row, int column) {
    if (splitters_.empty()) throw std::invalid_argument("no splitter added");
    splitters_.back().panes.push_back({row, column, {}});
    last_ = Last::kPane;
    return *this;
}

ScreenBuilder& ScreenBuilder::content(std::string_view name, bool nested) {
    // The item goes to whatever was added last, so without this check a label or field added after
    // the pane would receive it.
    if (last_ != Last::kPane) throw std::invalid_argument("content() follows pane()");
    std::vector<uint8_t> data(name.size() + 2, 0);
    // The data is a kind byte, the name and a zero, so the name "sub" takes five bytes.
    data[0] = static_cast<uint8_t>(nested ? SPL_CONTENT_SPLITTER : SPL_CONTENT_SCREEN);
    std::copy(name.begin(), name.end(), data.begin() + 1);
    return attr_bytes(SPL_ATTR_CONTENT, data);
}

ScreenBuilder& ScreenBuilder::attr(int code, std::string_view text) {
    std::vector<uint8_t> item = attr_text_item(code, text);
    std::vector<uint8_t>& items = last_items();
    items.insert(items.end(), item.begin(), item.end());
    return *this;
}

ScreenBuilder& ScreenBuilder::link(std::string_view name, int line, int column) {
    field(name, line, column, 1);
    current_field().widget_type = 21;
    return *this;
}

ScreenBuilder& ScreenBuilder::tm(int code, std::string_view text) {
    std::vector<uint8_t> item = tm_prop_item(code, text);
    std::vector<uint8_t>& items = last_items();
    items.insert(items.end(), item.begin(), item.end());
    return *this;
}

// Adds to the screen itself at any point of the description, where tm() would add to the object
// added last.
ScreenBuilder& ScreenBuilder::screen_tm(int code, std::string_view text) {
    std::vector<uint8_t> item = tm_prop_item(code, text);
    screen_items_.insert(screen_items_.end(), item.begin(), item.end());
    return *this;
}

ScreenBuilder& ScreenBuilder::attr_bytes(int code, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> item = attr_item(code, data);
    std::vector<uint8_t>& items = last_items();
    items.insert(items.end(), item.begin(), item.end());
    return *this;
}

ScreenBuilder& ScreenBuilder::indexed_attr(int code, int index, std::string_view text) {
    // Sized first and filled in place: GCC 12 warns falsely about inserting
    // a range behind a braced one-byte start.
    std::vector<uint8_t> data(text.size() + 2, 0);
    // The index is kept in one byte in front of the text. Index 2 with "ab" becomes the item 6,
    // code, 2, 'a', 'b', 0.
    data[0] = static_cast<uint8_t>(index);
    std::copy(text.begin(), text.end(), data.begin() + 1);
    return attr_bytes(code, data);
}

ScreenBuilder& ScreenBuilder::addin(int number, std::string_view text) { return indexed_attr(ED_ADDIN_ATTR, number, text); }

// Field numbers count elements, not fields, and start at 1. After fields of 3 and 1 elements the
// count is 4, the second field is number 4 and the next one added will be number 5.
int ScreenBuilder::element_count() const {
    int n = 0;
    for (const FieldDesc& f : fields_) n += f.elements;
    return n;
}

// Gives an empty pointer when a runtime record cannot be made and throws when the description
// cannot be carried out, for example for a member number out of range. On both ways out the
// unfinished screen is freed by its ScreenPtr.
ScreenPtr ScreenBuilder::build() const {
    ScreenPtr screen(scr_record_new(lines_, columns_));
    if (!screen) return nullptr;
    ScreenRecord* s = screen.get();
    if (!name_.empty()) {
        s->name = static_cast<char*>(sm_fmalloc(name_.size() + 1));
        if (s->name == nullptr) return nullptr;
        name_.copy(s->name, name_.size());
        s->name[name_.size()] = '\0';
    }
    s->border_style = border_style_;
    s->border_flags = border_ ? SCR_BORDER : 0;
    s->background = background_;
    s->flags = flags_;
    s->layout_mode = static_cast<uint8_t>(layout_mode_);
    install_items(&s->header.ext, screen_items_);

    const int count = element_count();
    if (count > 0) {
        s->elements = static_cast<ElementRecord**>(sm_fmalloc(static_cast<size_t>(count) * sizeof(ElementRecord*)));
        if (s->elements == nullptr) return nullptr;
        // The table is cleared before any field is made, so a screen given up halfway holds null
        // entries and not leftover memory when it is freed.
        for (int i = 0; i < count; ++i) s->elements[i] = nullptr;
        s->element_count = count;
    }
    int next_number = 1;
    for (const FieldDesc& f : fields_) {
        // The model and the template live on the stack for one round of the loop. They carry the
        // settings to fld_widget_new, which makes the records that the screen keeps.
        FieldRecord model{};
        ElementRecord tmpl{};
        tmpl.field = &model;
        tmpl.line = static_cast<uint8_t>(f.line);
        tmpl.column = static_cast<uint8_t>(f.column);
        tmpl.display_attribute = f.attribute;
        tmpl.edit = f.edit;
        tmpl.input = f.input;
        tmpl.protect = f.protect;
        tmpl.state = f.state;
        model.length = static_cast<uint8_t>(f.length);
        model.element_count = static_cast<uint8_t>(f.elements);
        model.widget_type = static_cast<uint8_t>(f.widget_type);
        model.widget_flags = static_cast<uint16_t>(f.hidden == 1 ? WIDGET_HIDDEN : f.hidden == 2 ? WIDGET_HIDDEN_MASK : 0);
        if (f.shift_length > 0) {
            auto* shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
            shift->length = static_cast<uint8_t>(f.shift_length);
            shift->increment = static_cast<uint8_t>(f.shift_increment);
            shift->options = static_cast<uint8_t>(f.shift_options);
            ext_attach_widget(&model, &shift->ext);
        }
        if (f.listbox_mode >= 0) {
            auto* mode = reinterpret_cast<ListBoxModeExt*>(ext_new(EXT_LISTBOX_MODE, sizeof(ListBoxModeExt)));
            mode->value = static_cast<uint8_t>(f.listbox_mode);
            ext_attach_widget(&model, &mode->ext);
        }
        ElementRecord* elements = fld_widget_new(&tmpl, f.line_step, f.column_step, 0);
        // The extensions on the model were there for fld_widget_new to read. They are freed before
        // the result is tested, so that a failure releases them too.
        ext_chain_free(model.header.ext);
        if (elements == nullptr) return nullptr;
        FieldRecord* widget = elements[0].field;
        // The field was made without being told its screen, so the link back to it is set here.
        widget->header.owner = s;
        for (int i = 0; i < f.elements; ++i) {
            // Numbers run on from field to field, and number n stands in slot n - 1. After a first
            // field of 3 elements, the second begins with number 4 in slot 3.
            elements[i].field_number = next_number;
            s->elements[next_number - 1] = &elements[i];
            ++next_number;
        }
        install_items(&widget->header.ext, f.items);
    }
    std::vector<TextArea*> areas;
    for (const LabelDesc& l : labels_) {
        TextArea* area = scr_text_area_new(s, l.line, l.column, static_cast<int>(l.text.size()), l.attribute, l.text.c_str());
        if (area == nullptr) return nullptr;
        install_items(&area->header.ext, l.items);
        // The areas are kept in the order of labels_, and made_boxes below in the order of boxes_,
        // because on_card() noted texts and boxes by their position in those lists.
        areas.push_back(area);
    }
    std::vector<BoxObject*> made_boxes;
    for (const BoxDesc& b : boxes_) {
        BoxObject* box = scr_box_new(s, b.top, b.left, b.bottom, b.right, b.attribute);
        if (box == nullptr) return nullptr;
        if (b.has_flags) box->flags = b.flags;
        // A copy, since the settings item is added for this one screen and must not pile up in the
        // builder when it is built again.
        std::vector<uint8_t> items = b.items;
        if (b.grid && b.has_settings) {
            const GridSettings& g = b.settings;
            // The meaning of a byte is its position, so the zeros between and after the settings
            // must stay. The maximum is the one value that takes two bytes, high byte first: 300
            // becomes 1, 44. The other values are cut to their low eight bits.
            const std::vector<uint8_t> data = {
                static_cast<uint8_t>(g.rows), static_cast<uint8_t>(g.width), static_cast<uint8_t>(g.hscroll_bar),
                static_cast<uint8_t>(g.maximum >> 8), static_cast<uint8_t>(g.maximum & 0xFF),
                static_cast<uint8_t>(g.step), static_cast<uint8_t>(g.vscroll_bar), static_cast<uint8_t>(g.circular),
                static_cast<uint8_t>(g.focus_protection), static_cast<uint8_t>(g.no_validation),
                static_cast<uint8_t>(g.column_move_resize), static_cast<uint8_t>(g.row_separators),
                static_cast<uint8_t>(g.column_separators), 0, static_cast<uint8_t>(g.row_titles),
                static_cast<uint8_t>(g.column_titles), static_cast<uint8_t>(g.onscreen_columns),
                static_cast<uint8_t>(g.frozen_columns), static_cast<uint8_t>(g.stripe_current_row), 0, 0, 0, 0, 0};
            const std::vector<uint8_t> item = attr_item(93, data);
            items.insert(items.begin(), item.begin(), item.end());
        }
        install_items(&box->header.ext, items);
        if (!b.chart_record.empty()) {
            const ScrBoxPart* part = scr_box_part(BOX_CHART);
            if (part == nullptr || part->tail_read == nullptr) throw std::invalid_argument("no chart module registered");
            // A negative answer from the module's reader counts as a failed build and not as
            // misuse, so it gives a null screen.
            if (part->tail_read(s, box, b.chart_record.data(), static_cast<long>(b.chart_record.size())) < 0) return nullptr;
        }
        made_boxes.push_back(box);
    }
    for (const ViewDesc& v : views_) {
        ScreenTableView* view = tv_new(s);
        if (view == nullptr) return nullptr;
        for (int number : v.members) {
            FieldRecord* field = scr_field_of(s, number);
            if (field == nullptr) throw std::invalid_argument("table view member out of range");
            if (tv_member_add(view, field) != 0) throw std::invalid_argument("field already in a table view");
        }
        install_items(&view->header.ext, v.items);
    }
    // Field names are attribute items, so the index can be built only after the loop above has
    // installed them.
    scr_name_index_build(s);
    int first_number = 1;
    for (const FieldDesc& f : fields_) {
        FieldRecord* widget = scr_field_of(s, first_number);
        if (f.wraps) {
            // The wrap bit is set on each element of the field, and before the scrolling record is
            // made.
            for (int k = 0; k < widget->element_count; ++k) widget->elements[k].input |= INPUT_WRAP;
        }
        // A wordwrap(0) on a field of 4 elements scrolls over 4 occurrences. Plain scrolling
        // passes a maximum of 0 on unchanged.
        const int maximum = f.wraps && f.scroll_maximum == 0 ? f.elements : f.scroll_maximum;
        if (f.scrolls && fld_scrolling_new(widget, maximum, f.scroll_flags, f.scroll_step) == nullptr)
            return nullptr;
        for (const auto& [occurrence, text] : f.values) {
            // Values come after the scrolling record because their occurrence numbers may lie
            // beyond the elements on the screen.
            if (scr_o_putfield_on(s, first_number, occurrence, text.c_str()) != 0)
                throw std::invalid_argument("a value the field does not take");
        }
        first_number += f.elements;
    }
    // Sync groups are filled before any grid column is joined, so their member numbers are still
    // those of the description.
    for (const SyncDesc& g : syncs_) {
        SyncGroup* group = sync_group_new(s);
        if (group == nullptr) return nullptr;
        install_items(&group->header.ext, g.items);
        for (int number : g.members) {
            FieldRecord* field = scr_field_of(s, number);
            if (field == nullptr) throw std::invalid_argument("sync group member out of range");
            if (sync_group_add(group, field) != 0) throw std::invalid_argument("a field the sync group refuses");
        }
    }
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        if ((b->flags & BOX_GRID) == 0) continue;
        // Reached only when the screen has a grid, so other screens leave the grid hooks as they
        // were. The loop goes by the flag and therefore also takes boxes that got BOX_GRID through
        // box_flags().
        gw_hooks_install();
        if (gw_grid_new(b) != 0) return nullptr;
    }
    bool any_columns = false;
    for (const BoxDesc& b : boxes_) {
        if (!b.grid) continue;
        BoxObject* found = nullptr;
        // A grid is found again by its top left corner, so two grids of one screen must not start
        // at the same cell.
        for (BoxObject* x = s->boxes; x != nullptr && found == nullptr; x = x->next)
            if ((x->flags & BOX_GRID) != 0 && x->top == b.top && x->left == b.left) found = x;
        GridRecord* grid = gw_record(found);
        // Joining a column can renumber the fields after it: the numbers are
        // taken as they stand before the first join.
        std::vector<FieldRecord*> columns;
        for (int number : b.columns) {
            FieldRecord* field = scr_field_of(s, number);
            if (field == nullptr) throw std::invalid_argument("grid column out of range");
            columns.push_back(field);
        }
        for (FieldRecord* field : columns) {
            if (gw_field_join(grid, field, 0) != 0) throw std::invalid_argument("a field the grid does not take");
            any_columns = true;
        }
    }
    // These numbers are looked up after the grid columns have been joined. On a screen with joined
    // columns they mean the numbering as the joins left it.
    for (const GroupDesc& g : groups_) {
        GroupRecord* group = grp_new(s);
        if (group == nullptr || grp_table_append(s, group) != 0) {
            // A group that did not get into the table does not belong to the screen yet, so it has
            // to be freed here. Later failures leave the group to the screen.
            grp_free(group);
            return nullptr;
        }
        group->flags = static_cast<uint8_t>(g.flags);
        install_items(&group->header.ext, g.items);
        for (int number : g.members) {
            FieldRecord* field = scr_field_of(s, number);
            if (field == nullptr) throw std::invalid_argument("group member out of range");
            if (grp_member_add(group, field) != 0) throw std::invalid_argument("field already in a group");
        }
    }
    first_number = 1;
    for (const FieldDesc& f : fields_) {
        FieldRecord* widget = scr_field_of(s, first_number);
        for (int occurrence : f.selected) {
            if (fld_elem_bitop(widget, occurrence, BIT_SET, N_SELECTED) < 0)
                throw std::invalid_argument("an occurrence that cannot be selected");
        }
        first_number += f.elements;
    }
    // As the screen reader does, the decks are laid out once their cards and
    // members are all in place: a layout puts the element table in screen
    // order, which would renumber the fields named below.
    const uint32_t repaint = s->flags & SCR_REPAINT_WINDOW;
    // Raised only while cards and members are attached. The previous state was noted just before,
    // so a flag the test set itself survives.
    s->flags |= SCR_REPAINT_WINDOW;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        for (int card : boxes_[i].cards) {
            // The box at position i of boxes_ is the one at position i of made_boxes, whatever
            // order the screen's own box list has.
            if (tab_deck_add_card(made_boxes[i], scr_field_of(s, card), -1) < 0) return nullptr;
        }
    }
    for (const MemberDesc& m : members_) {
        TabCardExt* card = tab_card_ext(scr_field_of(s, m.card_field));
        if (card == nullptr) throw std::invalid_argument("on_card names no tab card");
        // The index is read as on_card() wrote it: a field number for a field, a list position for
        // a text or box.
        ScreenObject* object = m.kind == Last::kField   ? &scr_field_of(s, m.index)->header
                               : m.kind == Last::kLabel ? &areas[static_cast<size_t>(m.index)]->header
                                                        : &made_boxes[static_cast<size_t>(m.index)]->header;
        tab_widget_attach(nullptr, nullptr, card, object);
    }
    // Only this one bit is put back. Storing the earlier flag word whole would lose any other flag
    // set while the cards were attached.
    s->flags = (s->flags & ~SCR_REPAINT_WINDOW) | repaint;
    // The layout is reached through a hook. Where none is installed, the decks stay as the steps
    // above left them.
    if ((s->flags & SCR_TAB_DECKS) != 0 && scr_read_hooks().tab_decks != nullptr) scr_read_hooks().tab_decks(s);
    // Joined columns stand at their grid's data origin: the element table is
    // put in screen order, as a designer saves it, so that the cells of one
    // grid row follow each other in column order.
    if (any_columns) scr_fixup_structure(s);
    if (!splitters_.empty()) splitter_screen_install();
    for (const SplitterDesc& d : splitters_) {
        std::vector<uint8_t> items = d.items;
        // The list goes to splitter_new directly and not through install_items, so its closing
        // zero is added here. A splitter without items passes that single zero.
        items.push_back(0);
        SplitterRecord* sp = splitter_new(s, d.rows, d.columns, items.data(), items.size());
        if (sp == nullptr) throw std::invalid_argument("splitter counts outside 1 to 16");
        for (const PaneDesc& p : d.panes) {
            PaneRecord* pane = splitter_pane_at(sp, p.row, p.column);
            if (pane == nullptr) throw std::invalid_argument("pane outside its splitter");
            install_items(&pane->header.ext, p.items);
        }
    }
    return screen;
}

std::vector<int> sync_member_numbers(SyncGroup* group) {
    std::vector<int> numbers;
    FieldRecord* fields[64];
    // The answer is limited to the size of the array, in case it counts more members than were
    // stored. A larger group is reported by its first 64 members.
    const int n = std::min(sync_group_members(group, fields, 64), 64);
    // A field with several elements is named by its first one, the same number that sync_group()
    // takes.
    for (int i = 0; i < n; ++i) numbers.push_back(fields[i]->elements[0].field_number);
    return numbers;
}

std::vector<uint8_t> ScreenBuilder::bytes() const {
    ScreenPtr screen = build();
    // The null that build gives on failure becomes an exception here, so callers get the bytes of
    // a whole screen or none.
    if (!screen) throw std::bad_alloc();
    return screen_file_bytes(screen.get());
}

std::vector<uint8_t> screen_file_bytes(ScreenRecord* screen) {
    KvFile* file = kv_memfile_new();
    if (file == nullptr) throw std::bad_alloc();
    if (fms_screen_write(screen, file, 3) != 0) {
        kv_file_close(file, 1);
        throw std::runtime_error("the screen writer failed");
    }
    // The position after writing is taken as the size. The next seek goes back to the start, as
    // reading would otherwise begin behind the data.
    const long size = kv_file_seek(file, 0, 1);
    std::vector<uint8_t> out(static_cast<size_t>(size));
    kv_file_seek(file, 0, 0);
    // An empty file gives an empty vector without a read. A short read is an error, and the file
    // is closed before the throw.
    if (size > 0 && kv_file_read(file, out.data(), size) != size) {
        kv_file_close(file, 1);
        throw std::runtime_error("cannot read the written screen back");
    }
    kv_file_close(file, 1);
    return out;
}

int screen_load(const std::vector<uint8_t>& bytes, ScreenPtr* out) {
    KvFile* file = kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
    if (file == nullptr) return -99;
    ScreenRecord* screen = nullptr;
    const int result = scr_file_load(file, &screen);
    // The result pointer is replaced even when loading fails, which frees a screen the caller
    // still had in it. Only the -99 return above leaves it untouched.
    out->reset(screen);
    return result;
}

std::string ScreenBuilder::write(const TempDir& dir, std::string_view file_name) const {
    return dir.write(file_name, bytes());
}

// Walks the records of a screen file by their lengths. Bytes that are cut short or do not fit
// together end the walk without an exception, and the spans found up to there are returned.
std::vector<RecordSpan> record_spans(const std::vector<uint8_t>& bytes) {
    std::vector<RecordSpan> spans;
    auto u16 = [&](size_t at) { return static_cast<size_t>(bytes[at] << 8 | bytes[at + 1]); };
    if (bytes.size() < 6) return spans;
    // Bytes 2 and 3 of the file give the offset of the first record, high byte first: 1, 4 means
    // 260.
    size_t at = u16(2);
    while (at + 6 <= bytes.size()) {
        RecordSpan r{bytes[at], bytes[at + 1], static_cast<unsigned>(u16(at + 4)), at, 6, u16(at + 2)};
        // A zero in the two-byte length marks a long record. Its header is 12 bytes, and the real
        // length stands in the four bytes from offset 6, high byte first: 0, 1, 0, 0 means 65536.
        if (r.length == 0) {
            if (at + 12 > bytes.size()) break;
            r.header = 12;
            r.length = static_cast<size_t>(bytes[at + 6]) << 24 | static_cast<size_t>(bytes[at + 7]) << 16 |
                       static_cast<size_t>(bytes[at + 8]) << 8 | bytes[at + 9];
        }
        // The length includes the header, so a smaller one cannot be right. A record that would
        // run past the end of the bytes is not reported either.
        if (r.length < r.header || at + r.length > bytes.size()) break;
        spans.push_back(r);
        // Type 255 closes the file. It is part of the result, and bytes after it are not looked
        // at.
        if (r.type == 255) break;
        at += r.length;
    }
    return spans;
}

// ---- StackedScreens ----------------------------------------------------------------

StackedScreens::~StackedScreens() {
    while (!screens_.empty()) pop();
}

// Takes the screen over, which must not be null, and links it on top of the window stack without
// going through the runtime's own opening of forms and windows. The pointer returned stays good
// until the matching pop.
ScreenRecord* StackedScreens::push(ScreenPtr screen) {
    WindowStack& stack = scr_window_stack();
    ScreenRecord* s = screen.release();
    s->below = stack.top;
    s->above = nullptr;
    if (stack.top != nullptr) {
        stack.top->above = s;
    } else {
        // Only a screen pushed on an empty stack becomes the base and is marked as the base form.
        stack.base = s;
        s->flags |= SCR_BASE_FORM;
    }
    stack.top = s;
    stack.current = s;
    // pop() does not lower the counter, so a screen pushed later does not get the number of one
    // that has gone.
    s->window_id = ++stack.window_counter;
    screens_.push_back(s);
    return s;
}

// Takes off the screen pushed last and makes the one below it top and current. That screen must be
// the top of the stack at this moment: anything a test opened above it has to be closed first, or
// it would drop out of the links.
void StackedScreens::pop() {
    if (screens_.empty()) return;
    WindowStack& stack = scr_window_stack();
    ScreenRecord* s = screens_.back();
    screens_.pop_back();
    stack.top = s->below;
    if (stack.top != nullptr) {
        stack.top->above = nullptr;
    } else {
        stack.base = nullptr;
    }
    stack.current = stack.top;
    // The link is cut before the record is freed, so the dying screen no longer points into the
    // stack.
    s->below = nullptr;
    scr_record_free(s);
}

}  // namespace ost_test
