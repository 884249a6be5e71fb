// Run-time operations on the objects of an open screen: display texts, boxes,
// text writing, default and cancel buttons, enabling and hidden modes.
#include "screens/widgetnew.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/colorfile.h"
#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_rw.h"

namespace {

// Limits the length of one text area and the width of one text write. Text area lengths are stored
// in a single byte, so the limit cannot be raised without widening that field.
constexpr int kWidgetnewMaxCells = 255;
// Highest coordinate an object can have. Despite the name it bounds lines as well as columns,
// because clamp_cell and scr_box_resize use it for both, and both are stored as bytes.
constexpr int kMaxColumn = 255;

// An installed control hook means a presentation layer does the drawing, so the repaint functions
// here mark nothing and leave it to the notices.
bool has_driver() { return xi_control_hook() != nullptr; }

// Does nothing without a hook, so callers can send notices unconditionally. The hook's answer is
// dropped: these notices cannot refuse an operation.
void widgetnew_notify(int operation, int value, void* data) {
    if (ControlHook hook = xi_control_hook()) hook(operation, value, data);
}

// Marks nothing for a missing screen, an empty width or an uninstalled hook. It does not look for
// a presentation layer; callers that must stay quiet under one test has_driver first.
void mark_span(ScreenRecord* screen, int line, int column, int width) {
    ScrWidgetHooks& hooks = scr_widget_hooks();
    if (screen != nullptr && width > 0 && hooks.mark_span != nullptr) hooks.mark_span(screen, line, column, width);
}

// Without the hook no object counts as being on a hidden card, so lookups by position then
// consider each text and box.
bool widgetnew_on_hidden_card(void* object) {
    ScrWidgetHooks& hooks = scr_widget_hooks();
    return hooks.on_hidden_card != nullptr && hooks.on_hidden_card(obj_header(object));
}

// The object hook (the report writer's event hook, when it is installed)
// hears of every display text and box that goes away.
void object_deleted(void* object) {
    // The object itself is passed, so this has to run before its memory is freed.
    if (rw_event_hook != nullptr) rw_event_hook(OBJ_EV_DELETED, 0, object);
}

void widgetnew_font_sync(void* object) {
    ScrWidgetHooks& hooks = scr_widget_hooks();
    if (hooks.font_sync != nullptr) hooks.font_sync(object);
}

// Brings a coordinate into 0..255 before it is narrowed to a byte: -3 becomes 0 and 300 becomes
// 255, where a bare cast would wrap 300 to 44.
int clamp_cell(int value) { return value < 0 ? 0 : value > kMaxColumn ? kMaxColumn : value; }

// ---- Attribute lists -----------------------------------------------------------------

// The items of a bare list (without terminator), leaving out those of a code.
std::vector<uint8_t> items_without(const uint8_t* items, int code) {
    // The result is a copy, so a caller may replace or free the list it came from while still
    // holding these items.
    std::vector<uint8_t> out;
    if (items == nullptr) return out;
    // An item starts with its own length, which counts the length byte and the code byte, so
    // adding it leads to the next item. A zero length ends the walk; a list passed in without that
    // terminator would be read past its end.
    for (const uint8_t* p = items; p[0] != 0; p += p[0]) {
        if (p[0] >= 2 && p[1] == code) continue;
        out.insert(out.end(), p, p + p[0]);
    }
    return out;
}

// Installs items (without terminator) as the object's list; 0 or -1.
int items_store(ExtRecord** chain, std::vector<uint8_t> items) {
    // With no items left the list is freed instead of being stored as a lone terminator, so an
    // object without attributes has no list.
    if (items.empty()) {
        edit_list_free(chain);
        return 0;
    }
    // Callers pass items without the terminator and it is added here. Passing a list that already
    // ends in 0 would store two.
    items.push_back(0);
    return edit_list_set(chain, items.data(), items.size());
}

// Replaces the items of a code by one item holding data; 0 or -1.
int item_replace(ExtRecord** chain, int code, const uint8_t* data, size_t length) {
    // The length byte counts itself and the code, hence the 2. Data that would exceed the largest
    // item is refused before the list is touched.
    if (length + 2 > EDIT_ITEM_MAX) return -1;
    // The old items of the code are dropped and the new one goes at the end, so an object has one
    // item of that code afterwards and the item may change its place in the list.
    std::vector<uint8_t> items = items_without(edit_list_of(*chain), code);
    items.push_back(static_cast<uint8_t>(length + 2));
    items.push_back(static_cast<uint8_t>(code));
    items.insert(items.end(), data, data + length);
    return items_store(chain, std::move(items));
}

void widgetnew_item_remove(ExtRecord** chain, int code) {
    // Looking first avoids rebuilding and storing the list when there is nothing to take out.
    if (edit_find(*chain, code) == nullptr) return;
    items_store(chain, items_without(edit_list_of(*chain), code));
}

// The object's name attribute into buffer; false when it has none.
bool object_name(ExtRecord* chain, char* buffer, size_t size) { return edit_text(chain, EDIT_CODE_NAME, buffer, size) >= 0; }

bool widgetnew_name_is(ExtRecord* chain, const char* name) {
    char own[256];
    // Compares exactly, including case. An object without a name matches nothing, not even an
    // empty name.
    return name != nullptr && object_name(chain, own, sizeof own) && std::strcmp(own, name) == 0;
}

// Whether an object of the screen has the name.
bool name_used(const char* name, ScreenRecord* screen) {
    ScrWidgetHooks& hooks = scr_widget_hooks();
    // An installed hook replaces the built-in search entirely; its answer is not combined with
    // scr_name_used.
    if (hooks.name_used != nullptr) return hooks.name_used(name, screen);
    return scr_name_used(name, screen) != 0;
}

// ---- Elements ------------------------------------------------------------------------

// The occurrence an element shows.
int widgetnew_element_occurrence(const ElementRecord* element) {
    const FieldRecord* widget = element->field;
    // The element's index in the widget's array is added to the first occurrence in view. In a
    // widget scrolled so that occurrence 4 comes first, the element at index 1 shows occurrence 5.
    return fld_first_shown_occurrence(widget) + static_cast<int>(element - widget->elements);
}

// The element that shows occurrence k of the widget holding field n (k 0: the
// field's own element); null when it is not on screen.
ElementRecord* widgetnew_element_showing(ScreenRecord* screen, int field_number, int occurrence) {
    int occ = occurrence;
    // The call updates occ as well as returning a number. A remainder other than 0 means the
    // occurrence has no element of its own at present, so the returned number must not be used.
    const int number = fld_occ_to_fldno_on(screen, field_number, &occ);
    if (number == 0 || occ != 0) return nullptr;
    return scr_element_of(screen, number);
}

// Maps the field number of an element to that of its widget's first element. Default and cancel
// buttons are stored under this number, so whichever element of an array is named, the same widget
// is recorded. Gives 0 when there is no such field.
int widgetnew_first_field_number(ScreenRecord* screen, int field_number) {
    ElementRecord* e = scr_element_of(screen, field_number);
    return e != nullptr ? e->field->elements[0].field_number : 0;
}

// The column of the first element on the line that starts after the column,
// or kMaxCells + 1.
int next_element_column(const ScreenRecord* screen, int line, int column) {
    // Starting at 256, one past the last column, means that a line with no further element cuts a
    // run only at the edge of the column range.
    int next = kWidgetnewMaxCells + 1;
    for (int i = 0; i < screen->element_count; ++i) {
        const ElementRecord* e = screen->elements[i];
        if (e != nullptr && e->line == line && e->column > column && e->column < next) next = e->column;
    }
    return next;
}

// ---- Texts ------------------------------------------------------------------------------

void text_unlink_repaint(TextArea* area) {
    // The area is marked while it still has its old position, so the cells it leaves are redrawn.
    // Moving and deleting both rely on this order.
    scr_text_area_repaint(area);
    scr_text_area_unlink(area);
}

// Deletes the frozen copies (type 3) laid over the element's cells.
void frozen_copies_drop(ScreenRecord* screen, const ElementRecord* element) {
    const int length = element->field->length;
    for (TextArea* area = screen->texts; area != nullptr;) {
        // The link is read first because the delete below frees the area.
        TextArea* next = area->next;
        // An area belongs to the element when it starts within the element's cells. For an element
        // at column 10 with length 5, those are copies starting in columns 10 to 14 of its line.
        if (area->type == TEXT_FROZEN && area->line == element->line && area->column >= element->column &&
            area->column < element->column + length) {
            scr_text_area_delete(area);
        }
        area = next;
    }
}

// ---- Boxes --------------------------------------------------------------------------------

bool box_is_plain_line(const BoxObject* box) {
    // True for a box with none of the special kinds set. Such a box is drawn as a line whose
    // direction scr_box_resize may change.
    return (box->flags & (BOX_BOX | BOX_LAYOUT | BOX_GRID | BOX_CHART | BOX_TAB_DECK)) == 0;
}

// The bytes of a button attribute {7, code, field (2), occurrence (2), 0}.
void button_item_data(uint8_t* out, int field_number, int occurrence) {
    // Both numbers are stored high byte first. Field 300, occurrence 2 gives 1, 44, 0, 2, 0, since
    // 300 is 1 * 256 + 44.
    out[0] = static_cast<uint8_t>(field_number >> 8);
    out[1] = static_cast<uint8_t>(field_number);
    out[2] = static_cast<uint8_t>(occurrence >> 8);
    out[3] = static_cast<uint8_t>(occurrence);
    out[4] = 0;
}

// A button element is repainted: the default button also tells the driver.
void button_repaint(ScreenRecord* screen, ElementRecord* element, bool tell_driver) {
    if (element == nullptr) return;
    if (tell_driver) widgetnew_notify(XI_BUTTON_REPAINT, 0, element);
    // The element is marked and the screen is told that it has elements to repaint; both marks are
    // set together here and in scr_fld_button_state.
    element->state |= STATE_REPAINT;
    screen->flags |= SCR_REPAINT_ELEMENTS;
}

// Points at the two words in the screen record that hold a button, so setting, clearing and
// testing share one implementation for the default and the cancel button. The pointers are valid
// only as long as the screen record.
struct ButtonWords {
    uint32_t* field;
    int32_t* occurrence;
};

ButtonWords button_words(ScreenRecord* screen, int code) {
    // A code other than the default button's selects the cancel button's words.
    if (code == EDIT_CODE_DEFAULT_BUTTON) return {&screen->default_button_field, &screen->default_button_occurrence};
    return {&screen->cancel_button_field, &screen->cancel_button_occurrence};
}

// Records a button twice, in the screen's two words and in its attribute list, and keeps both in
// step. Returns 1 when the screen or field is not valid, with nothing changed, -1 when the
// attribute cannot be stored, and 0 when done.
int button_set(ScreenRecord* screen, int code, int field_number, int occurrence) {
    if (screen == nullptr || field_number < 1 || field_number > screen->element_count) return 1;
    const bool tell = code == EDIT_CODE_DEFAULT_BUTTON;
    ButtonWords words = button_words(screen, code);
    const int base = widgetnew_first_field_number(screen, field_number);
    if (base == 0) return 1;
    uint8_t data[EDIT_BUTTON_ITEM - 2];
    button_item_data(data, base, occurrence);
    const auto* existing = edit_find(screen->header.ext, code);
    // The former button is repainted while the words still name it; once they are overwritten its
    // element could no longer be found.
    if (*words.field != 0) {
        button_repaint(screen, widgetnew_element_showing(screen, static_cast<int>(*words.field), *words.occurrence),
                       tell);
    }
    // The item has a fixed size, so an existing one can be changed where it lies, with no
    // allocation that might fail. Otherwise the list is rebuilt.
    if (*words.field != 0 && existing != nullptr && existing[0] == EDIT_BUTTON_ITEM) {
        // The record is overwritten in place.
        std::memcpy(const_cast<uint8_t*>(existing) + 2, data, sizeof data);
    } else if (item_replace(&screen->header.ext, code, data, sizeof data) != 0) {
        *words.field = 0;
        *words.occurrence = 0;
        // After a failed store the screen ends up with no such button in either place, rather than
        // with words and attribute that disagree.
        widgetnew_item_remove(&screen->header.ext, code);
        return -1;
    }
    *words.field = static_cast<uint32_t>(base);
    *words.occurrence = occurrence;
    button_repaint(screen, widgetnew_element_showing(screen, base, occurrence), tell);
    return 0;
}

// The order matters: the element is looked up and marked from the words before they are zeroed.
// Clearing a button that was not set only removes a leftover attribute.
void button_clear(ScreenRecord* screen, int code) {
    if (screen == nullptr) return;
    ButtonWords words = button_words(screen, code);
    if (*words.field != 0) {
        button_repaint(screen, widgetnew_element_showing(screen, static_cast<int>(*words.field), *words.occurrence),
                       code == EDIT_CODE_DEFAULT_BUTTON);
    }
    widgetnew_item_remove(&screen->header.ext, code);
    *words.field = 0;
    *words.occurrence = 0;
}

bool is_button(ScreenRecord* screen, ElementRecord* element, int code) {
    if (screen == nullptr || element == nullptr) return false;
    ButtonWords words = button_words(screen, code);
    // The stored number is that of the widget's first element, so the element is compared through
    // its widget and not by its own field number.
    if (*words.field == 0 || static_cast<int>(*words.field) != element->field->elements[0].field_number) return false;
    // Occurrence 0 matches each element of the widget. With 5 stored, and a widget showing
    // occurrences 4 to 6, only the middle element matches, and it stops matching once 5 scrolls
    // out of view.
    return *words.occurrence == 0 || *words.occurrence == widgetnew_element_occurrence(element);
}

bool button_like(int type) {
    // The range test depends on the numeric order of the widget types: a type numbered between
    // push button and check box is treated as a button too.
    return type == WT_DYNAMIC_LABEL || (type >= WT_PUSH_BUTTON && type <= WT_CHECK_BOX);
}

// Turns flag bits into a mode: 0 shown, 1 hidden, 2 inactive. Inactive is tested first because
// mode 2 sets the whole mask. scr_box_hidden_set passes box flags through here and through
// hidden_bits_of, so boxes and widgets must use the same bits.
int hidden_mode_of(uint32_t flags) {
    if ((flags & WIDGET_INACTIVE) != 0) return 2;
    return (flags & WIDGET_HIDDEN) != 0 ? 1 : 0;
}

uint32_t hidden_bits_of(int mode) {
    return mode == 0 ? 0u : mode == 1 ? static_cast<uint32_t>(WIDGET_HIDDEN) : static_cast<uint32_t>(WIDGET_HIDDEN_MASK);
}


}  // namespace

ScrWidgetHooks& scr_widget_hooks() {
    // One set of hooks is shared by the whole program and created on first use, which makes it
    // available to start-up code in other files. Since a hook may not be installed, each use here
    // tests for null.
    static ScrWidgetHooks hooks;
    return hooks;
}

ScrFieldAccess& scr_field_access() {
    static ScrFieldAccess access;
    return access;
}

// ---- Field access --------------------------------------------------------------------------

int scr_fld_get(int field_number, char* buffer, size_t size) {
    // An installed access function takes over completely, including its handling of bad arguments.
    // The rest is the built-in reading for the current screen.
    ScrFieldAccess& access = scr_field_access();
    if (access.get != nullptr) return access.get(field_number, buffer, size);
    ElementRecord* e = scr_element_of(scr_current(), field_number);
    if (e == nullptr || buffer == nullptr || size == 0) return -1;
    const int length = fld_display_length(e->field);
    int start = 0;
    int end = length;
    while (end > 0 && e->text[end - 1] == ' ') --end;
    // Trailing blanks are dropped for each field, leading blanks only for a right-justified one.
    // Six cells holding "  42  " give "42" and 2 when right-justified, and "  42" and 4 otherwise.
    if ((e->protect & PROT_RTJUST) != 0) {
        while (start < end && e->text[start] == ' ') ++start;
    }
    int n = end - start;
    // A value too long for the buffer is cut to leave room for the terminator. The result is the
    // number of characters copied, so a caller cannot tell from it that the value was cut.
    if (static_cast<size_t>(n) >= size) n = static_cast<int>(size) - 1;
    std::memcpy(buffer, e->text + start, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Gives the number of the first element, in field order, that covers the cell, counting from 1, or
// -1 when there is none. The width tested is the field's length on screen, not its longer shifted
// contents.
int scr_fld_at(ScreenRecord* screen, int line, int column) {
    ScrFieldAccess& access = scr_field_access();
    if (access.field_at != nullptr) return access.field_at(screen, line, column);
    if (screen == nullptr) return -1;
    for (int i = 0; i < screen->element_count; ++i) {
        const ElementRecord* e = screen->elements[i];
        if (e != nullptr && e->line == line && column >= e->column && column < e->column + e->field->length) {
            return i + 1;
        }
    }
    return -1;
}

// ---- Display texts ----------------------------------------------------------------------------

TextArea* scr_text_area_create(ScreenRecord* screen, int line, int column, int length, uint32_t attribute,
                               const char* text) {
    if (screen == nullptr) return nullptr;
    TextArea* area = scr_text_area_new(screen, line, column, length, attribute, text);
    if (area == nullptr) return nullptr;
    // The layer hears of the area once it is complete, then the cells are marked for the character
    // display; with a layer installed the second call does nothing.
    widgetnew_notify(XI_TEXT_CREATED, 0, area);
    scr_text_area_repaint(area);
    return area;
}

void scr_text_area_repaint(TextArea* area) {
    if (area != nullptr && !has_driver()) mark_span(area->header.owner, area->line, area->column, area->length);
}

void scr_text_area_delete(TextArea* area) {
    if (area == nullptr) return;
    // References go first, then the area leaves the list, then the listeners are told. They
    // receive the area itself, so it is freed last. Callers walking the list must fetch the next
    // link beforehand.
    obj_release_refs(area);
    text_unlink_repaint(area);
    widgetnew_notify(XI_TEXT_DELETED, 0, area);
    object_deleted(area);
    scr_text_area_free(area);
}

int scr_text_area_delete_at(ScreenRecord* screen, int line, int column) {
    TextArea* area = scr_text_area_at(screen, line, column);
    if (area == nullptr) return -1;
    scr_text_area_delete(area);
    return 0;
}

TextArea* scr_text_area_copy(ScreenRecord* target, TextArea* area) {
    if (target == nullptr || area == nullptr) return nullptr;
    TextArea* copy = scr_text_area_new(target, area->line, area->column, area->length, area->attribute, area->text);
    if (copy == nullptr) return nullptr;
    copy->type = area->type;
    char name[256];
    const uint8_t* items = edit_list_of(area->header.ext);
    if (items != nullptr) {
        // The stored length counts the terminator, which is left off because items_store adds its
        // own.
        std::vector<uint8_t> list(items, items + edit_list_length(items) - 1);
        // A name already used on the target is dropped from the copy, since names are how objects
        // are looked up there. A free name is kept, along with the other attributes.
        if (object_name(area->header.ext, name, sizeof name) && name_used(name, target)) {
            list = items_without(items, EDIT_CODE_NAME);
        }
        if (items_store(&copy->header.ext, std::move(list)) != 0) {
            // The copy is taken out of the target's list before it is freed. The creation notice
            // has not been sent yet, so there is nothing to take back.
            scr_text_area_unlink(copy);
            scr_text_area_free(copy);
            return nullptr;
        }
    }
    widgetnew_notify(XI_TEXT_CREATED, 0, copy);
    scr_text_area_repaint(copy);
    widgetnew_font_sync(copy);
    return copy;
}

// The list is kept in order of position, so the area is unlinked, given its new place and linked
// again; changing the position in place would break the search in scr_text_area_find. The old and
// the new cells are both marked.
void scr_text_area_move(TextArea* area, int line, int column) {
    if (area == nullptr) return;
    text_unlink_repaint(area);
    area->line = static_cast<uint8_t>(clamp_cell(line));
    area->column = static_cast<uint8_t>(clamp_cell(column));
    scr_text_area_link(area);
    widgetnew_notify(XI_TEXT_MOVED, 0, area);
    scr_text_area_repaint(area);
}

TextArea* scr_text_area_resize(TextArea* area, int length) {
    if (area == nullptr) return nullptr;
    if (length < 0) length = 0;
    if (length > kWidgetnewMaxCells) length = kWidgetnewMaxCells;
    // Only growth needs a new buffer. The old characters are copied and the rest filled with
    // blanks, so "OK" grown to 5 cells becomes "OK" and three blanks. Shrinking keeps the buffer
    // and cuts the text.
    if (length > area->length) {
        auto* text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(length) + 1));
        if (text == nullptr) return area;  // the old length stays
        std::memcpy(text, area->text, area->length);
        std::memset(text + area->length, ' ', static_cast<size_t>(length - area->length));
        sm_ffree(area->text);
        area->text = text;
    }
    // Ends the text in both cases; the new buffer was allocated one byte longer than the text for
    // this.
    area->text[length] = '\0';
    area->length = static_cast<uint8_t>(length);
    widgetnew_notify(XI_TEXT_RESIZED, 0, area);
    return area;
}

// Finds the text area covering a cell and, through link, the place in the list just after that
// cell. The list must be ordered by line and then column: the walk stops at the first area on a
// later line. A skip_type of -1 excludes no type.
TextArea* scr_text_area_find(ScreenRecord* screen, int skip_type, int line, int column, TextArea*** link) {
    if (screen == nullptr) return nullptr;
    TextArea* found = nullptr;
    TextArea** after = &screen->texts;
    for (TextArea** at = &screen->texts; *at != nullptr && (*at)->line <= line; at = &(*at)->next) {
        TextArea* area = *at;
        const bool counts = area->line == line && column >= area->column && column < area->column + area->length &&
                            area->type != skip_type && !widgetnew_on_hidden_card(area);
        // The walk goes on after a match, so where areas overlap the later one in the list is
        // returned.
        if (counts) found = area;
        // With areas at columns 10 and 30 of a line and column 20 asked for, link ends on the
        // pointer to the area at 30. scr_text_write uses this to see how far it may write.
        if (area->line < line || area->column <= column) after = &area->next;
    }
    if (link != nullptr) *link = after;
    return found;
}

TextArea* scr_text_area_at(ScreenRecord* screen, int line, int column) {
    return scr_text_area_find(screen, -1, line, column, nullptr);
}

TextArea* scr_text_area_at_except5(ScreenRecord* screen, int line, int column) {
    return scr_text_area_find(screen, TEXT_AFTER_FIELDS, line, column, nullptr);
}

TextArea* scr_text_area_by_name(const char* name, ScreenRecord* screen) {
    if (screen == nullptr || name == nullptr) return nullptr;
    for (TextArea* area = screen->texts; area != nullptr; area = area->next) {
        if (widgetnew_name_is(area->header.ext, name)) return area;
    }
    return nullptr;
}

// ---- Boxes ---------------------------------------------------------------------------------------

BoxObject* scr_box_create(ScreenRecord* screen, int top, int left, int bottom, int right, uint32_t attribute) {
    if (screen == nullptr) return nullptr;
    BoxObject* box = scr_box_new(screen, clamp_cell(top), clamp_cell(left), clamp_cell(bottom), clamp_cell(right),
                                 attribute);
    if (box == nullptr) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    widgetnew_notify(XI_BOX_CREATED, 0, box);
    // Works out the style from the attributes, which a new box has yet to be given, then marks the
    // box and sends the restyle notice.
    scr_box_restyle(box);
    return box;
}

void scr_box_repaint(BoxObject* box) {
    if (box == nullptr || has_driver()) return;
    // Marks the whole rectangle, not just its border. Both edges belong to the box, so columns 5
    // to 9 make a width of 5.
    for (int line = box->top; line <= box->bottom; ++line) {
        mark_span(box->header.owner, line, box->left, box->right - box->left + 1);
    }
}

int scr_box_style_lookup(const char* name) {
    if (name == nullptr) return -1;
    for (const BoxStyle& style : clr_box_styles()) {
        // Lengths are compared first, so a name that is only the beginning of a style's name does
        // not match. Case is ignored.
        if (style.name.size() == std::strlen(name) &&
            txt_strnicmp(style.name.c_str(), name, static_cast<int>(style.name.size())) == 0) {
            return style.number;
        }
    }
    return -1;
}

int scr_box_style_number(const char* name) {
    const int number = scr_box_style_lookup(name);
    // An unknown name and a number beyond the largest style both give the default style, so the
    // result can be stored as a box's style.
    return number >= 0 && number <= BOX_STYLE_MAX ? number : BOX_STYLE_DEFAULT;
}

// The style byte is derived from the style attribute, so this must be called after that attribute
// changes or the box keeps its former look.
void scr_box_restyle(BoxObject* box) {
    if (box == nullptr) return;
    char name[256];
    const bool named = edit_text(box->header.ext, EDIT_CODE_BOX_STYLE, name, sizeof name) >= 0;
    box->style = static_cast<uint8_t>(named ? scr_box_style_number(name) : BOX_STYLE_DEFAULT);
    scr_box_repaint(box);
    widgetnew_notify(XI_BOX_RESTYLED, 0, box);
}

int scr_box_style_set(BoxObject* box, const char* name) {
    if (box == nullptr || name == nullptr) return -1;
    const size_t length = std::strlen(name);
    if (length >= BOX_STYLE_NAME_MAX) return -1;
    // The terminator is stored with the name, hence length + 1. The name is not checked against
    // the known styles: an unknown one is kept as the attribute, and the box shows the default
    // style.
    if (item_replace(&box->header.ext, EDIT_CODE_BOX_STYLE, reinterpret_cast<const uint8_t*>(name), length + 1) != 0) {
        return -1;
    }
    scr_box_restyle(box);
    return 0;
}

BoxObject* scr_box_copy(ScreenRecord* target, BoxObject* box) {
    if (target == nullptr || box == nullptr) return nullptr;
    const bool layout = (box->flags & BOX_LAYOUT) != 0;
    const int last_column = target->columns > 0 ? target->columns - 1 : 0;
    // A layout area takes one line and the full width of the screen it is on, so its copy is
    // fitted to the target: 80 columns give 0 to 79, whatever the width of the original.
    BoxObject* copy = layout ? scr_box_new(target, box->top, 0, box->top, last_column, box->attribute)
                             : scr_box_new(target, box->top, box->left, box->bottom, box->right, box->attribute);
    if (copy == nullptr) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    copy->flags = box->flags;
    const uint8_t* items = edit_list_of(box->header.ext);
    std::vector<uint8_t> list;
    if (items != nullptr) list.assign(items, items + edit_list_length(items) - 1);
    char name[256];
    if (object_name(box->header.ext, name, sizeof name) && name_used(name, target)) {
        list = items_without(items, EDIT_CODE_NAME);
        // A layout area that loses its name also gets a new label in place of the copied one.
        if (layout) {
            static constexpr char kUnnamed[] = "^ Unnamed Layout Area ^";
            // The terminator was left off above, and items_without needs one to know where to
            // stop.
            list.push_back(0);
            std::vector<uint8_t> without_label = items_without(list.data(), EDIT_CODE_BOX_LABEL);
            list = std::move(without_label);
            // The label is stored with its terminator: 23 characters and the 0 make 24 bytes, and
            // the length and code bytes bring the item to 26.
            list.push_back(static_cast<uint8_t>(sizeof kUnnamed + 2));
            list.push_back(static_cast<uint8_t>(EDIT_CODE_BOX_LABEL));
            list.insert(list.end(), kUnnamed, kUnnamed + sizeof kUnnamed);
        }
    }
    if (items_store(&copy->header.ext, std::move(list)) != 0) {
        scr_box_unlink(copy);
        scr_box_free(copy);
        return nullptr;
    }
    widgetnew_notify(XI_BOX_CREATED, 0, copy);
    scr_box_restyle(copy);
    ScrWidgetHooks& hooks = scr_widget_hooks();
    // Attributes and flags alone do not carry over what a grid, chart or tab deck contains, so
    // their hooks do that once the copy is complete, linked and announced.
    if ((copy->flags & BOX_GRID) != 0 && hooks.grid_copy != nullptr) hooks.grid_copy(copy, box);
    if ((copy->flags & BOX_CHART) != 0 && hooks.chart_copy != nullptr) hooks.chart_copy(copy, box);
    if ((copy->flags & BOX_TAB_DECK) != 0 && hooks.deck_copy != nullptr) hooks.deck_copy(copy, box);
    widgetnew_font_sync(copy);
    return copy;
}

void scr_box_move(BoxObject* box, int top, int left) {
    if (box == nullptr) return;
    ScreenRecord* screen = box->header.owner;
    scr_box_repaint(box);
    scr_box_unlink(box);
    const int new_top = clamp_cell(top);
    const int bottom = clamp_cell(box->bottom + (new_top - box->top));
    box->top = static_cast<uint8_t>(new_top);
    box->bottom = static_cast<uint8_t>(bottom);
    // A layout area always spans the screen, so the column asked for is ignored.
    if ((box->flags & BOX_LAYOUT) != 0) {
        box->left = 0;
        box->right = static_cast<uint8_t>(screen->columns > 0 ? screen->columns - 1 : 0);
    } else {
        const int new_left = clamp_cell(left);
        box->right = static_cast<uint8_t>(clamp_cell(box->right + (new_left - box->left)));
        box->left = static_cast<uint8_t>(new_left);
    }
    scr_box_link(box);
    widgetnew_notify(XI_BOX_MOVED, 0, box);
    scr_box_repaint(box);
    ScrWidgetHooks& hooks = scr_widget_hooks();
    // What belongs to a grid or a tab deck is placed relative to its box, so it is brought along
    // after the box has its new position.
    if ((box->flags & BOX_GRID) != 0 && hooks.grid_move != nullptr) hooks.grid_move(box);
    if ((box->flags & BOX_TAB_DECK) != 0 && hooks.deck_layout != nullptr) hooks.deck_layout(box);
}

int scr_box_resize(BoxObject* box, int lines, int columns) {
    if (box == nullptr || lines < 1 || columns < 1) return -1;
    const int bottom = box->top + lines - 1;
    const int right = box->left + columns - 1;
    if (bottom > kMaxColumn || right > kMaxColumn) return -1;
    ScrWidgetHooks& hooks = scr_widget_hooks();
    if ((box->flags & BOX_GRID) != 0) {
        // A grid's size is negotiated through its hook, which gets the proposed edges and refuses
        // with a non-zero answer. The edges are not written here for a grid.
        if (hooks.grid_resize != nullptr && hooks.grid_resize(box, box->top, box->left, bottom, right) != 0) return -1;
        scr_box_repaint(box);
        return 0;
    }
    scr_box_repaint(box);
    if (box_is_plain_line(box)) {
        // The shape decides the direction of a plain line: wider than one column is horizontal,
        // one column and several lines is vertical. A single cell gives no hint, so the present
        // direction stays.
        if (columns > 1) {
            box->flags &= ~BOX_VLINE;
        } else if (lines > 1) {
            box->flags |= BOX_VLINE;
        }
    }
    box->bottom = static_cast<uint8_t>(bottom);
    box->right = static_cast<uint8_t>(right);
    widgetnew_notify(XI_BOX_RESIZED, 0, box);
    scr_box_repaint(box);
    // When the whole window is already due for repainting, the deck's cards are not arranged here.
    if ((box->flags & BOX_TAB_DECK) != 0 && (box->header.owner->flags & SCR_REPAINT_WINDOW) == 0) {
        if (hooks.deck_reattach != nullptr) hooks.deck_reattach(box);
        if (hooks.deck_layout != nullptr) hooks.deck_layout(box);
    }
    return 0;
}

void scr_box_delete(BoxObject* box) {
    if (box == nullptr) return;
    ScrWidgetHooks& hooks = scr_widget_hooks();
    // The cards go, and a current grid's exits run, before the references are
    // released, which drops the card list and the grid's columns.
    if ((box->flags & BOX_TAB_DECK) != 0 && hooks.deck_delete != nullptr) hooks.deck_delete(box);
    if ((box->flags & BOX_GRID) != 0 && hooks.grid_delete != nullptr) hooks.grid_delete(box);
    obj_release_refs(box);
    if ((box->flags & BOX_CHART) != 0 && hooks.chart_free != nullptr) hooks.chart_free(box);
    // From here on the box is out of the list but still readable. The notices, the layout hook and
    // the repaint all use its fields, so it is freed last.
    scr_box_unlink(box);
    widgetnew_notify(XI_BOX_DELETED, 0, box);
    object_deleted(box);
    if ((box->flags & BOX_LAYOUT) != 0 && hooks.font_layout_deleted != nullptr) hooks.font_layout_deleted(box);
    scr_box_repaint(box);
    scr_box_free(box);
}

BoxObject* scr_box_at(ScreenRecord* screen, int line, int column) {
    if (screen == nullptr) return nullptr;
    BoxObject* found = nullptr;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        // Boxes flagged to come after the fields are left out of the search.
        if ((box->flags & BOX_AFTER_FIELDS) != 0) continue;
        // The interior counts as well as the border, and the last match in the list wins, so a box
        // inside another is found when it comes later in the list.
        if (line < box->top || line > box->bottom || column < box->left || column > box->right) continue;
        if (widgetnew_on_hidden_card(box)) continue;
        found = box;
    }
    return found;
}

BoxObject* scr_box_by_name(const char* name, ScreenRecord* screen) {
    if (screen == nullptr || name == nullptr) return nullptr;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if (widgetnew_name_is(box->header.ext, name)) return box;
    }
    return nullptr;
}

// ---- Text writing ------------------------------------------------------------------------------

int scr_text_write(int line, int column, int width, uint32_t attribute, const char* text) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    if (width > kWidgetnewMaxCells) width = kWidgetnewMaxCells;
    if (width <= 0 || line < 0 || column < 0) return 0;
    // The text is laid out in blanks of the full width first, so a short text clears the rest of
    // its cells and a long one is cut.
    std::string buffer(static_cast<size_t>(width), ' ');
    if (text != nullptr) {
        const size_t n = strnlen(text, static_cast<size_t>(width));
        buffer.replace(0, n, text, n);
    }
    mark_span(screen, line, column, width);
    size_t at = 0;
    // Each pass handles one run of cells belonging to the same thing. Writing 20 cells from column
    // 10 across a field at 15 of length 5 takes three runs: 10 to 14, 15 to 19 and 20 to 29, with
    // at being 0, 5 and 10.
    while (width > 0 && column <= kMaxColumn) {
        int n = width;
        const int field_number = scr_fld_at(screen, line, column);
        ElementRecord* element = field_number > 0 ? scr_element_of(screen, field_number) : nullptr;
        // Fields are looked for first, so a field takes precedence over a text area lying on the
        // same cells.
        if (element == nullptr) {
            TextArea** link = nullptr;
            TextArea* area = scr_text_area_find(screen, -1, line, column, &link);
            if (area != nullptr) {
                const int offset = column - area->column;
                if (n > area->length - offset) n = area->length - offset;
                // A null text leaves an existing area as it is and just steps over it.
                if (text != nullptr) {
                    widgetnew_notify(XI_TEXT_CHANGED, 0, area);
                    std::memcpy(area->text + offset, buffer.data() + at, static_cast<size_t>(n));
                    scr_text_area_repaint(area);
                }
            } else {
                // In empty cells the run ends before whatever comes first on the line, a field or
                // another text area, so that the new area overlaps neither.
                const int next_element = next_element_column(screen, line, column);
                if (n > next_element - column) n = next_element - column;
                TextArea* next_area = link != nullptr ? *link : nullptr;
                if (next_area != nullptr && next_area->line == line && next_area->column > column &&
                    n > next_area->column - column) {
                    n = next_area->column - column;
                }
                // The last column is 255, so at most 6 cells fit from column 250.
                if (n > kMaxColumn + 1 - column) n = kMaxColumn + 1 - column;
                const std::string piece = buffer.substr(at, static_cast<size_t>(n));
                if (scr_text_area_create(screen, line, column, n, attribute, piece.c_str()) == nullptr) return -5;
            }
        } else {
            FieldRecord* widget = element->field;
            const int offset = column - element->column;
            if (n > widget->length - offset) n = widget->length - offset;
            if (n <= 0) break;  // an element that does not cover the cell
            const int display = fld_display_length(widget);
            if (text != nullptr) {
                int start = offset;
                const auto* shift = reinterpret_cast<const ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
                // A shifted field shows a later part of its contents. With a shift of 10, the cell
                // at offset 2 holds character 12 of the value.
                if (shift != nullptr) start += shift->offset;
                std::string value(element->text, static_cast<size_t>(display));
                if (start + n > display) n = display - start;
                if (n <= 0) break;
                // The new characters are put into a copy of the full contents, since sm_putfield
                // replaces the value as a whole and the part outside the run must be kept.
                value.replace(static_cast<size_t>(start), static_cast<size_t>(n), buffer, at, static_cast<size_t>(n));
                // Through the field interface, as any changed value: modified
                // mark, transaction manager and presentation layer are told.
                sm_putfield(field_number, value.c_str());
            } else {
                // Earlier copies of this element are removed first, so that repeated freezing does
                // not stack one text on another.
                if ((element->state & STATE_FROZEN_COPY) != 0) frozen_copies_drop(screen, element);
                const std::string frozen(element->text + offset, static_cast<size_t>(n));
                TextArea* area = scr_text_area_create(screen, line, column, n, attribute, frozen.c_str());
                if (area == nullptr) return -5;
                area->type = TEXT_FROZEN;
                // The state bit and the area type go together: the bit tells a later write that
                // there are copies to look for, and the type tells it which areas they are.
                element->state |= STATE_FROZEN_COPY;
            }
        }
        // A run without cells would repeat for ever, as neither column nor width would change.
        if (n <= 0) break;
        column += n;
        at += static_cast<size_t>(n);
        width -= n;
    }
    return 0;
}

// Takes display positions and turns them into screen positions by subtracting the viewport's
// offsets, or nothing while no viewport is set. Clipping is to the size of the screen, not to the
// part in view. Nothing left to write counts as success.
int scr_text_write_clipped(int display_line, int display_column, int width, uint32_t attribute, const char* text) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return 0;
    const bool unset = screen->view_first_line == VIEWPORT_UNSET;
    const int line = display_line - (unset ? 0 : screen->line_offset);
    int column = display_column - (unset ? 0 : screen->column_offset);
    if (line < 0 || line >= screen->lines) return 0;
    if (column + width > screen->columns) width = screen->columns - column;
    if (width > kWidgetnewMaxCells) width = kWidgetnewMaxCells;
    // The part left of the screen is skipped in the text as well, so the remaining characters keep
    // their columns. Display column 2 with an offset of 5 gives -3: three characters are dropped
    // and a width of 10 becomes 7. The skip stops at the end of a shorter text.
    if (column < 0) {
        const int skip = -column;
        for (int i = 0; i < skip && text != nullptr && *text != '\0'; ++i) ++text;
        width -= skip;
        column = 0;
    }
    if (width <= 0) return 0;
    return scr_text_write(line, column, width, attribute, text);
}

// ---- Default and cancel buttons -----------------------------------------------------------------

int scr_default_button_set(ScreenRecord* screen, int field_number, int occurrence) {
    return button_set(screen, EDIT_CODE_DEFAULT_BUTTON, field_number, occurrence);
}

void scr_default_button_clear(ScreenRecord* screen) { button_clear(screen, EDIT_CODE_DEFAULT_BUTTON); }

bool scr_is_default_button(ScreenRecord* screen, ElementRecord* element) {
    return is_button(screen, element, EDIT_CODE_DEFAULT_BUTTON);
}

int scr_cancel_button_set(ScreenRecord* screen, int field_number, int occurrence) {
    return button_set(screen, EDIT_CODE_CANCEL_BUTTON, field_number, occurrence);
}

void scr_cancel_button_clear(ScreenRecord* screen) { button_clear(screen, EDIT_CODE_CANCEL_BUTTON); }

bool scr_is_cancel_button(ScreenRecord* screen, ElementRecord* element) {
    return is_button(screen, element, EDIT_CODE_CANCEL_BUTTON);
}

// ---- Enabling and hidden modes --------------------------------------------------------------------

int scr_fld_button_state(ElementRecord* element, int occurrence, int request) {
    if (element == nullptr || !button_like(element->field->widget_type)) return -1;
    ScreenRecord* screen = element->field->header.owner;
    if (screen == nullptr) return -1;
    // The occurrence functions below take field numbers of the current screen, so the element's
    // own screen is made current for the length of this call.
    ScrCurrentScope on(screen);
    // The bit is kept per occurrence, shown or not: the occurrence functions
    // reach those scrolled out of view too.
    const int number = element->field->elements[0].field_number;
    const int occ = occurrence > 0 ? occurrence : widgetnew_element_occurrence(element);
    if (request < 0) {
        const int set = sm_o_bitop(number, occ, BIT_TST, N_TPROTECT);
        return set < 0 ? set : set != 0 ? 0 : 1;
    }
    // An occurrence scrolled out of view has nothing to repaint, but its bit is still changed
    // below.
    if (ElementRecord* shown = widgetnew_element_showing(screen, number, occ); shown != nullptr) {
        if (has_driver()) widgetnew_notify(XI_BUTTON_REPAINT, 0, shown);
        shown->state |= STATE_REPAINT;
        screen->flags |= SCR_REPAINT_ELEMENTS;
    }
    const int result = sm_o_bitop(number, occ, request == BUTTON_DISABLE ? BIT_SET : BIT_CLR, N_TPROTECT);
    return result < 0 ? result : 0;
}

int scr_fld_enable_set(ScreenRecord* screen, int field_number, int occurrence, int enable) {
    ElementRecord* e = scr_element_of(screen, field_number);
    if (e == nullptr) return 0;
    // A field that does not exist gives 0 above, whereas an existing one that is not a button
    // gives -1.
    return scr_fld_button_state(e, occurrence, enable != 0 ? BUTTON_ENABLE : BUTTON_DISABLE) < 0 ? -1 : 0;
}

int scr_fld_is_disabled(ScreenRecord* screen, int field_number, int occurrence) {
    ElementRecord* e = scr_element_of(screen, field_number);
    if (e == nullptr) return 0;
    const int state = scr_fld_button_state(e, occurrence, BUTTON_QUERY);
    if (state < 0) return -1;
    // The state query answers 1 for enabled, so the answer is turned round here.
    return state == 0 ? 1 : 0;
}

int fld_widget_hidden_set(FieldRecord* widget, int mode) {
    if (widget == nullptr) return -1;
    const int old = hidden_mode_of(widget->widget_flags);
    // A mode outside 0 to 2 changes nothing and returns the present mode, so it can serve as a
    // query.
    if (mode < 0 || mode > 2) return old;
    const uint16_t bits = static_cast<uint16_t>(hidden_bits_of(mode));
    const uint16_t old_flags = widget->widget_flags;
    // Asking for the present mode stops here, so no notice goes out and nothing is laid out again.
    if ((old_flags & WIDGET_HIDDEN_MASK) == bits) return old;
    widget->widget_flags = static_cast<uint16_t>((old_flags & ~WIDGET_HIDDEN_MASK) | bits);
    ScreenRecord* screen = widget->header.owner;
    ScrWidgetHooks& hooks = scr_widget_hooks();
    // Hiding a tab card changes its deck, so the deck is laid out again and the layer gets a deck
    // notice in place of the widget notice sent below.
    if (widget->widget_type == WT_TAB_CARD) {
        ExtRecord* card = ext_find(widget->header.ext, EXT_TAB_CARD);
        if (card == nullptr) return 0;
        if (hooks.card_layout != nullptr) hooks.card_layout(widget);
        if (!scr_in_edit_mode(screen)) widgetnew_notify(XI_TAB_DECK, XI_TAB_DECK_CARD_HIDDEN, card);
        return old;
    }
    // In edit mode the flags change but the widget is neither repainted nor announced.
    if (!scr_in_edit_mode(screen)) {
        widget->indicator_flags |= IND_WHOLE_WIDGET;
        if (screen != nullptr) screen->flags |= SCR_REPAINT_ELEMENTS;
        // The value sent is whether the widget was hidden before the change; the new state can be
        // read from the widget.
        widgetnew_notify(XI_WIDGET_HIDDEN, (old_flags & WIDGET_HIDDEN) != 0 ? 1 : 0, widget);
        if ((widget->widget_flags & WIDGET_GRID_COLUMN) != 0 && hooks.grid_layout != nullptr) hooks.grid_layout(widget);
    }
    return old;
}

int scr_box_hidden_set(BoxObject* box, int mode) {
    if (box == nullptr) return -1;
    const int old = hidden_mode_of(box->flags);
    if (mode < 0 || mode > 2) return old;
    const uint32_t bits = hidden_bits_of(mode);
    // As for widgets, an unchanged mode is not announced, and in edit mode only the flags change.
    if ((box->flags & BOX_HIDDEN_MASK) == bits) return old;
    box->flags = (box->flags & ~BOX_HIDDEN_MASK) | bits;
    if (!scr_in_edit_mode(box->header.owner)) {
        scr_box_repaint(box);
        widgetnew_notify(XI_BOX_HIDDEN, 0, box);
    }
    return old;
}

int scr_fld_hidden_set(int field_number, int mode) {
    FieldRecord* widget = scr_field_of(scr_current(), field_number);
    if (widget == nullptr) return -1;
    return fld_widget_hidden_set(widget, mode);
}

int scr_obj_hidden_set_by_name(const char* name, int mode) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || name == nullptr) return -1;
    // Fields are searched before boxes, so a field wins if both have the name. Display texts are
    // not searched, and a name found on neither gives -1.
    if (FieldRecord* widget = scr_field_by_name(name, screen)) return fld_widget_hidden_set(widget, mode);
    if (BoxObject* box = scr_box_by_name(name, screen)) return scr_box_hidden_set(box, mode);
    return -1;
}

bool scr_obj_size_to_contents(int kind, void* object) {
    if (object == nullptr) return false;
    ExtRecord* chain = obj_header(object)->ext;
    // The attribute counts only for objects that can be sized this way: button-like widgets, grids
    // and labels. For other objects the answer is false even when the attribute is present.
    if (kind == OBJ_KIND_WIDGET) {
        if (!button_like(static_cast<FieldRecord*>(object)->widget_type)) return false;
    } else if (kind == OBJ_KIND_BOX) {
        if ((static_cast<BoxObject*>(object)->flags & BOX_GRID) == 0) return false;
    } else if (kind != OBJ_KIND_LABEL) {
        return false;
    }
    char value[256];
    // The attribute is text and its first character decides, so an empty or missing value means
    // no.
    return edit_text(chain, EDIT_CODE_SIZE_TO_FIT, value, sizeof value) > 0 && value[0] == '1';
}
