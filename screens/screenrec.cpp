// Screen records and the window stack: the stack's globals, the plain
// constructors and destructors of screens, widgets, display texts, boxes and
// table views, and sibling marking.
#include "screens/screenrec.h"
#include "screens/widgetnew.h"

#include <cstring>

#include "foundation/alloc.h"
#include "foundation/executive.h"
#include "foundation/textutil.h"
#include "interaction/scrollarray.h"
#include "props/utf8store.h"
#include "screens/fieldindex.h"
#include "screens/options.h"
#include "sm_screen.h"

namespace {

// Capacity of g_releases. The table is filled from index 0, and entries at or past g_release_count
// are unset.
constexpr int kReleaseMax = 16;
void (*g_releases[kReleaseMax])(ScreenRecord*) = {};
int g_release_count = 0;

// Behaviour options read when a widget is made.
constexpr int kOptIxo5Compatible = 81;
// Has an effect in fld_widget_new only while option 81 is not 1.
constexpr int kOptListboxSelection = 83;

// Equal positions count as "before", so scr_text_area_link places a new text behind those already
// at the same spot.
bool position_before_or_at(int line_a, int column_a, int line_b, int column_b) {
    return line_a < line_b || (line_a == line_b && column_a <= column_b);
}

// Does not take the view off its screen's list. scr_record_free reads the next pointer first and
// drops the whole list.
void table_view_free(ScreenTableView* view) {
    obj_release_refs(view);
    ext_chain_free(view->header.ext);
    sm_ffree(view);
}

// The part of a window name that is compared: without directory and extension.
void name_core(const char* name, const char** start, int* length) {
    // The result points into the caller's string and is not terminated at the extension, so it
    // must be used with its length. "forms/main.scr" gives "main" with length 4.
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') base = p + 1;
    }
    // Searched from the base name on, so a dot in a directory name is not taken for an extension.
    const char* dot = std::strrchr(base, '.');
    *start = base;
    *length = static_cast<int>(dot != nullptr ? dot - base : static_cast<long>(std::strlen(base)));
}

// The lengths must agree before the text is compared, so "main" does not match "mainmenu". A
// window without a name matches nothing.
bool window_name_matches(const char* window, const char* name) {
    if (window == nullptr) return false;
    const char* a;
    const char* b;
    int la;
    int lb;
    name_core(window, &a, &la);
    name_core(name, &b, &lb);
    return la == lb && txt_strnicmp(a, b, la) == 0;
}

}  // namespace

// The one stack of the process, zeroed on first use. It is handed out by reference, so a change
// made by one caller is seen by the others.
WindowStack& scr_window_stack() {
    static WindowStack stack{};
    return stack;
}

// ---- Screens -----------------------------------------------------------------------

ScreenRecord* scr_record_new(int lines, int columns) {
    auto* screen = static_cast<ScreenRecord*>(obj_new(OBJ_KIND_SCREEN, nullptr));
    if (screen == nullptr) return nullptr;
    // The group table starts with one empty entry, and group_table_size below has to agree with
    // it.
    screen->groups = static_cast<GroupRecord**>(mem_zalloc(sizeof(GroupRecord*)));
    if (screen->groups == nullptr) {
        sm_ffree(screen);
        return nullptr;
    }
    screen->group_table_size = 1;
    screen->view_first_line = screen->view_first_column = VIEWPORT_UNSET;
    screen->view_last_line = screen->view_last_column = VIEWPORT_UNSET;
    screen->line_offset = screen->column_offset = VIEWPORT_UNSET;
    // Sizes are stored in one byte each, so the caller has to pass values up to 255.
    screen->lines = static_cast<uint8_t>(lines);
    screen->columns = static_cast<uint8_t>(columns);
    screen->window_group = -1;
    return screen;
}

// Registers a function that scr_record_free calls for each screen it frees. Returns -1 for a null
// pointer or when 16 are already registered. The same function added twice is called twice.
int scr_record_release_add(void (*release)(ScreenRecord* screen)) {
    if (release == nullptr || g_release_count >= kReleaseMax) return -1;
    g_releases[g_release_count++] = release;
    return 0;
}

// Frees a screen and what hangs on it. It does not touch the window stack, so the screen must be
// off it beforehand.
void scr_record_free(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // Last registered runs first, and all of them run before anything is freed, so they still see
    // the complete screen.
    for (int i = g_release_count - 1; i >= 0; --i) g_releases[i](screen);

    // Widgets: each is freed at the first of its slots; the slots of all its
    // elements are cleared first so that no later slot points into it.
    for (int slot = 0; slot < screen->element_count && screen->elements != nullptr; ++slot) {
        ElementRecord* e = screen->elements[slot];
        if (e == nullptr) continue;
        FieldRecord* widget = e->field;
        for (int i = 0; i < widget->element_count; ++i) {
            const int number = widget->elements[i].field_number;
            // The slot is cleared only if it really points at this element. A field number that is
            // 0 or belongs to another widget's slot must not remove that other entry.
            if (number >= 1 && number <= screen->element_count && screen->elements[number - 1] == &widget->elements[i]) {
                screen->elements[number - 1] = nullptr;
            }
        }
        // Cleared once more in case the element's own field number did not lead back to this slot.
        screen->elements[slot] = nullptr;
        fld_widget_free(widget);
    }
    sm_ffree(screen->elements);
    screen->elements = nullptr;
    screen->element_count = 0;
    sm_ffree(screen->groups);
    screen->groups = nullptr;
    scr_name_index_free(screen);

    // Each text is taken off the head of the list before it is freed, because scr_text_area_free
    // leaves the list alone.
    while (TextArea* area = screen->texts) {
        screen->texts = area->next;
        area->next = nullptr;
        scr_text_area_free(area);
    }
    while (BoxObject* box = screen->boxes) {
        screen->boxes = box->next;
        box->next = nullptr;
        scr_box_free(box);
    }
    // The list head lives in the screen's extension chain, so the views have to go before
    // ext_chain_free below.
    for (ScreenTableView* view = tv_first(screen); view != nullptr;) {
        ScreenTableView* next = view->next;
        table_view_free(view);
        view = next;
    }

    exec_ctrl_free(screen->control_strings);
    screen->control_strings = nullptr;

    obj_release_refs(screen);
    // The bytes are a block of their own, allocated by scr_kept_records_add. They are freed while
    // the record that points to them still exists.
    if (auto* kept = reinterpret_cast<KeptRecords*>(ext_find(screen->header.ext, EXT_KEPT_RECORDS))) {
        sm_ffree(kept->bytes);
    }
    ext_chain_free(screen->header.ext);
    sm_ffree(screen->name);
    sm_ffree(screen);
}

// ---- Widgets -----------------------------------------------------------------------

int fld_display_length(const FieldRecord* widget) {
    const auto* shift = reinterpret_cast<const ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
    if (shift != nullptr && shift->length > widget->length) return shift->length;
    return widget->length;
}

// Makes a widget shaped like the template's: same type, length and element count, with elements
// spaced by the two steps. The text is blank, not copied. The result is the first element, or null
// on failure with everything released. The widget has no owner and is in no screen's slots yet, so
// the caller must place it or free it.
ElementRecord* fld_widget_new(const ElementRecord* tmpl, int line_step, int column_step, int attr_length) {
    const FieldRecord* model = tmpl->field;
    const int n = model->element_count;
    if (n < 1) return nullptr;
    auto* elements = static_cast<ElementRecord*>(mem_zalloc(static_cast<size_t>(n) * sizeof(ElementRecord)));
    auto* widget = static_cast<FieldRecord*>(obj_new(OBJ_KIND_WIDGET, nullptr));
    // Both allocations were tried before this test, so either one may be the missing one.
    if (elements == nullptr || widget == nullptr) {
        sm_ffree(elements);
        sm_ffree(widget);
        return nullptr;
    }
    // From here on the widget owns the element array, and fld_widget_free can release both.
    widget->elements = elements;
    widget->widget_flags = static_cast<uint16_t>(model->widget_flags & WIDGET_HIDDEN_MASK);
    widget->length = model->length;
    widget->widget_type = model->widget_type;
    widget->element_count = model->element_count;

    bool ok = true;
    if (attr_length > 0) {
        // Reserves attr_length bytes behind the record header in the same block.
        ExtRecord* list = ext_new(EXT_EDIT_LIST, sizeof(ExtRecord) + static_cast<size_t>(attr_length));
        ok = list != nullptr && ext_attach(&widget->header.ext, list) != nullptr;
        // Only an attached record is released with the widget, so one that could not be attached
        // is freed here.
        if (!ok) sm_ffree(list);
    }
    // With the defaults in options.cpp (81 is 0, 83 is 1) the flag is set.
    if (opt_get(kOptIxo5Compatible) != 1 && opt_get(kOptListboxSelection) == 1) {
        widget->indicator_flags = static_cast<uint16_t>(widget->indicator_flags | IND_LIST_SELECTION);
    }
    const auto* model_shift = reinterpret_cast<const ShiftRecord*>(ext_find(model->header.ext, EXT_SHIFT));
    if (ok && model_shift != nullptr) {
        // The new widget gets its own shift record, so later changes to it leave the model's
        // alone.
        auto* shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
        ok = shift != nullptr && ext_attach_widget(widget, &shift->ext) != nullptr;
        if (ok) {
            shift->length = model_shift->length;
            shift->increment = model_shift->increment;
            shift->options = model_shift->options;
            // A right-justified field starts shifted to its right end: shifting length 40 and
            // width 10 give offset 30.
            if ((tmpl->protect & PROT_RTJUST) != 0 && shift->length > widget->length) {
                shift->offset = static_cast<uint8_t>(shift->length - widget->length);
            }
        } else {
            sm_ffree(shift);
        }
    }
    const auto* model_mode = reinterpret_cast<const ListBoxModeExt*>(ext_find(model->header.ext, EXT_LISTBOX_MODE));
    if (ok && (model->widget_flags & WIDGET_LISTBOX_MODE) != 0 && model_mode != nullptr) {
        auto* mode = reinterpret_cast<ListBoxModeExt*>(ext_new(EXT_LISTBOX_MODE, sizeof(ListBoxModeExt)));
        ok = mode != nullptr && ext_attach_widget(widget, &mode->ext) != nullptr;
        if (ok) {
            mode->value = model_mode->value;
        } else {
            sm_ffree(mode);
        }
    }
    // Must follow the shift record's attachment, otherwise the buffers would be sized for the
    // on-screen length alone.
    const int display = fld_display_length(widget);
    // A grid column's elements all stand at the grid's origin: the new
    // widget starts where the template's cell is shown instead.
    int first_column = tmpl->column;
    if ((model->widget_flags & WIDGET_GRID_COLUMN) != 0 && scr_widget_hooks().grid_cell_start != nullptr) {
        first_column = scr_widget_hooks().grid_cell_start(tmpl);
    }
    for (int i = 0; ok && i < n; ++i) {
        ElementRecord& e = elements[i];
        e.line = static_cast<uint8_t>(tmpl->line + i * line_step);
        e.column = static_cast<uint8_t>(first_column + i * column_step);
        // Both attributes start from what the template currently displays, not from its own base
        // attribute.
        e.attribute = tmpl->display_attribute;
        e.display_attribute = tmpl->display_attribute;
        e.edit = tmpl->edit;
        e.input = tmpl->input;
        e.protect = tmpl->protect;
        e.state = tmpl->state;
        e.field = widget;
        // At least one byte is requested even for length 0. The buffer holds exactly the display
        // length in blanks, with no terminating null, so readers must go by the length.
        e.text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(display > 0 ? display : 1)));
        if (e.text == nullptr) {
            ok = false;
        } else {
            std::memset(e.text, ' ', static_cast<size_t>(display > 0 ? display : 1));
        }
    }
    // The element array was zeroed, so elements the loop did not reach have null text pointers
    // when the widget is freed.
    if (!ok) {
        fld_widget_free(widget);
        return nullptr;
    }
    return elements;
}

// Does not clear the slots of a screen that point to the widget's elements. The caller does that
// first, as scr_record_free does.
void fld_widget_free(FieldRecord* widget) {
    if (widget == nullptr) return;
    scrl_array_destroy(widget->scroll);
    obj_release_refs(widget);
    if (widget->elements != nullptr) {
        for (int i = 0; i < widget->element_count; ++i) sm_ffree(widget->elements[i].text);
        sm_ffree(widget->elements);
    }
    xml_utf8_data_free(widget);
    ext_chain_free(widget->header.ext);
    sm_ffree(widget);
}

FieldRecord* scr_field_of(const ScreenRecord* screen, int field_number) {
    ElementRecord* e = scr_element_of(screen, field_number);
    return e != nullptr ? e->field : nullptr;
}

// Field number n is kept in slot n - 1. Null for a number out of range and for an empty slot.
ElementRecord* scr_element_of(const ScreenRecord* screen, int field_number) {
    if (screen == nullptr || screen->elements == nullptr) return nullptr;
    if (field_number < 1 || field_number > screen->element_count) return nullptr;
    return screen->elements[field_number - 1];
}

// ---- Display texts -------------------------------------------------------------------

TextArea* scr_text_area_new(ScreenRecord* screen, int line, int column, int length, uint32_t attribute,
                            const char* text) {
    // The length is stored in one byte, hence the limit of 255.
    if (text == nullptr || length < 0 || length > 255) return nullptr;
    auto* area = static_cast<TextArea*>(obj_new(OBJ_KIND_LABEL, screen));
    if (area == nullptr) return nullptr;
    area->text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (area->text == nullptr) {
        sm_ffree(area);
        return nullptr;
    }
    int n = 0;
    // Longer text is cut and shorter text is padded with blanks: "OK" with length 5 becomes "OK"
    // and three blanks.
    while (n < length && text[n] != '\0') {
        area->text[n] = text[n];
        ++n;
    }
    std::memset(area->text + n, ' ', static_cast<size_t>(length - n));
    area->text[length] = '\0';
    area->type = TEXT_ORDINARY;
    area->line = static_cast<uint8_t>(line);
    area->column = static_cast<uint8_t>(column);
    area->length = static_cast<uint8_t>(length);
    area->attribute = attribute;
    // Linking reads the line and column, so it comes after they are set.
    scr_text_area_link(area);
    return area;
}

// Keeps the screen's texts sorted by line, then column. Walking the address of each link lets the
// head and the middle of the list be handled alike.
void scr_text_area_link(TextArea* area) {
    TextArea** link = &area->header.owner->texts;
    while (*link != nullptr && position_before_or_at((*link)->line, (*link)->column, area->line, area->column)) {
        link = &(*link)->next;
    }
    area->next = *link;
    *link = area;
}

// Frees the record only. A text still on its screen's list has to be taken off with
// scr_text_area_unlink first.
void scr_text_area_free(TextArea* area) {
    if (area == nullptr) return;
    obj_release_refs(area);
    ext_chain_free(area->header.ext);
    sm_ffree(area->text);
    sm_ffree(area);
}

int scr_text_area_unlink(TextArea* area) {
    ScreenRecord* screen = area->header.owner;
    for (TextArea** link = &screen->texts; *link != nullptr; link = &(*link)->next) {
        if (*link == area) {
            *link = area->next;
            area->next = nullptr;
            return 0;
        }
    }
    return -1;
}

// ---- Boxes ---------------------------------------------------------------------------

BoxObject* scr_box_new(ScreenRecord* screen, int top, int left, int bottom, int right, uint32_t attribute) {
    auto* box = static_cast<BoxObject*>(obj_new(OBJ_KIND_BOX, screen));
    if (box == nullptr) return nullptr;
    box->top = static_cast<uint8_t>(top);
    box->left = static_cast<uint8_t>(left);
    box->bottom = static_cast<uint8_t>(bottom);
    box->right = static_cast<uint8_t>(right);
    box->attribute = attribute;
    // Differing lines and columns make a box, and a single column makes a vertical line. A shape
    // on one line, such as 3,5 to 3,20, enters neither branch and keeps the flags obj_new gave it.
    if (box->left != box->right && box->top != box->bottom) {
        box->flags = BOX_BOX;
    } else if (box->top != box->bottom) {
        box->flags = BOX_VLINE;
    }
    box->style = 1;
    scr_box_link(box);
    return box;
}

// With 2,2-20,70 and 2,2-10,30 on the list, a new 2,2-15,50 goes between them: the first encloses
// it, the second does not.
void scr_box_link(BoxObject* box) {
    // After the boxes that start earlier; among boxes with the same corner,
    // directly after the last one that encloses the new box.
    BoxObject** link = &box->header.owner->boxes;
    while (*link != nullptr && ((*link)->top < box->top || ((*link)->top == box->top && (*link)->left < box->left))) {
        link = &(*link)->next;
    }
    // If no box with this corner encloses the new one, it goes in front of them all.
    BoxObject** insert = link;
    for (BoxObject** at = link; *at != nullptr && (*at)->top == box->top && (*at)->left == box->left;
         at = &(*at)->next) {
        if ((*at)->bottom >= box->bottom && (*at)->right >= box->right) insert = &(*at)->next;
    }
    box->next = *insert;
    *insert = box;
}

int scr_box_unlink(BoxObject* box) {
    ScreenRecord* screen = box->header.owner;
    for (BoxObject** link = &screen->boxes; *link != nullptr; link = &(*link)->next) {
        if (*link == box) {
            *link = box->next;
            box->next = nullptr;
            return 0;
        }
    }
    return -1;
}

// Moves a box directly behind another on the same screen, or to the front when after is null. The
// position order of scr_box_link is not kept. Nothing happens if the box is not on its screen's
// list.
void scr_box_move_after(BoxObject* box, BoxObject* after) {
    if (box == after || scr_box_unlink(box) != 0) return;
    // Read after the unlinking, so the link is right even if the box already stood directly behind
    // the other one.
    BoxObject** link = after != nullptr ? &after->next : &box->header.owner->boxes;
    box->next = *link;
    *link = box;
}

int scr_sample_data = 0;

void scr_box_free(BoxObject* box) {
    if (box == nullptr) return;
    // A chart's settings are owned by its record and go with it.
    if ((box->flags & BOX_CHART) != 0 && scr_widget_hooks().chart_free != nullptr) scr_widget_hooks().chart_free(box);
    obj_release_refs(box);
    ext_chain_free(box->header.ext);
    sm_ffree(box);
}

// ---- Table views ---------------------------------------------------------------------

ScreenTableView* tv_first(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    auto* list = reinterpret_cast<TableViewList*>(ext_find(screen->header.ext, EXT_TABLE_VIEW));
    return list != nullptr ? list->first : nullptr;
}

// Appends the view, so the list is in order of creation. The list record is added to the screen
// with its first view.
ScreenTableView* tv_new(ScreenRecord* screen) {
    auto* list =
        reinterpret_cast<TableViewList*>(ext_get_or_add(&screen->header, EXT_TABLE_VIEW, sizeof(TableViewList)));
    if (list == nullptr) return nullptr;
    auto* view = static_cast<ScreenTableView*>(obj_new(OBJ_KIND_TABLE_VIEW, screen));
    if (view == nullptr) return nullptr;
    ScreenTableView** link = &list->first;
    while (*link != nullptr) link = &(*link)->next;
    *link = view;
    return view;
}

// Adds a field at the end of a view's member list. The links are in the fields' membership
// records, not in the fields, and a field with such a record is refused, so it belongs to one view
// at most.
int tv_member_add(ScreenTableView* view, FieldRecord* field) {
    if (ext_find(field->header.ext, EXT_TABLE_VIEW) != nullptr) return -1;
    auto* member = reinterpret_cast<TableViewMember*>(ext_new(EXT_TABLE_VIEW, sizeof(TableViewMember)));
    if (member == nullptr) return -1;
    member->view = view;
    if (ext_attach_widget(field, &member->ext) == nullptr) {
        sm_ffree(member);
        return -1;
    }
    FieldRecord** link = &view->first_member;
    while (*link != nullptr) {
        // Each field on the list got its membership record before it was linked. Removing that
        // record from a listed field would break this walk.
        auto* m = reinterpret_cast<TableViewMember*>(ext_find((*link)->header.ext, EXT_TABLE_VIEW));
        link = &m->next_member;
    }
    *link = field;
    return 0;
}

// ---- Kept records ----------------------------------------------------------------------

int scr_kept_records_add(ScreenRecord* screen, const uint8_t* bytes, size_t length) {
    if (length == 0) return 0;
    auto* kept = reinterpret_cast<KeptRecords*>(ext_get_or_add(&screen->header, EXT_KEPT_RECORDS, sizeof(KeptRecords)));
    if (kept == nullptr) return -1;
    auto* grown = static_cast<uint8_t*>(sm_fmalloc(kept->length + length));
    // The old block is still in place here, so a failure loses nothing.
    if (grown == nullptr) return -1;
    if (kept->length > 0) std::memcpy(grown, kept->bytes, kept->length);
    std::memcpy(grown + kept->length, bytes, length);
    sm_ffree(kept->bytes);
    kept->bytes = grown;
    kept->length += length;
    return 0;
}

// ---- Window stack ---------------------------------------------------------------------

ScreenRecord* scr_window_find_by_name(const char* name, int instance) {
    if (name == nullptr || instance < 0) return nullptr;
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
        // The count goes down only on a name match, because the right side is not evaluated
        // otherwise.
        if (window_name_matches(s->name, name) && instance-- == 0) return s;
    }
    return nullptr;
}

int scr_window_count() {
    int n = 0;
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) ++n;
    return n;
}

extern "C" void sm_sibling(int flag) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return;
    // The bottom window counts as a base form even without the flag.
    const bool base = (screen->flags & SCR_BASE_FORM) != 0 || screen == scr_window_stack().base;
    const bool plain_dialog = (screen->flags & SCR_DIALOG) != 0 && (screen->flags & SCR_EDIT_MODE) == 0;
    // A base form or a dialog outside edit mode cannot become a sibling: for these even a nonzero
    // flag clears the mark.
    if (flag != 0 && !base && !plain_dialog) {
        screen->flags |= SCR_SIBLING;
    } else {
        screen->flags &= ~SCR_SIBLING;
    }
}
