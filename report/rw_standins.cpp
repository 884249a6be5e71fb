// Stand-ins of the report widgets and screen merging; see rw_standins.h.
#include "report/rw_standins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"

namespace {

constexpr int kAttrActivePixmap = 28;
constexpr int kAttrStartRow = 16;
constexpr int kAttrEndRow = 37;

}  // namespace

int rw_standin_hidden(const FieldRecord* widget) {
    switch (widget->widget_flags & WIDGET_HIDDEN_MASK) {
        case WIDGET_HIDDEN: return 1;
        case WIDGET_HIDDEN_MASK: return 2;
        default: return 0;
    }
}

int rw_standin_justification(ScreenObject* object) {
    if (object->kind != OBJ_KIND_WIDGET) return 0;
    const auto* widget = reinterpret_cast<const FieldRecord*>(object);
    return widget->element_count > 0 && (widget->elements[0].protect & PROT_RTJUST) != 0 ? 2 : 0;
}

const char* rw_standin_active_pixmap(ScreenObject* object) {
    const char* text = addin_attr_text(object, kAttrActivePixmap);
    return text != nullptr ? text : "";
}

int rw_standin_in_web() { return 0; }

int rw_standin_max_occurrences(const FieldRecord* widget) { return fld_max_occurrences(widget); }
int rw_standin_c_type(const FieldRecord*) { return 0; }
int rw_standin_precision(const FieldRecord*) { return 0; }
int rw_standin_has_data_format(const FieldRecord*) { return 0; }

void rw_standin_font(ScreenObject*, RwFontDescriptor* font) { *font = RwFontDescriptor{}; }

double rw_standin_gui_row(ScreenObject* object, int end) {
    const char* text = addin_attr_text(object, end != 0 ? kAttrEndRow : kAttrStartRow);
    if (text == nullptr || *text == '\0') return -1;
    return std::strtod(text, nullptr);
}

void rw_standin_gui_row_set(ScreenObject* object, int end, double row) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", row);
    addin_attr_set(object, end != 0 ? kAttrEndRow : kAttrStartRow, 0, text);
}

void rw_standin_gui_height_grow(ScreenRecord*, double) {}

FieldRecord* rw_standin_widget_copy(ScreenRecord* screen, FieldRecord* widget) {
    if (widget->element_count == 0) return nullptr;
    const int count = widget->element_count;
    const int line_step = count > 1 ? widget->elements[1].line - widget->elements[0].line : 1;
    const int column_step = count > 1 ? widget->elements[1].column - widget->elements[0].column : 0;
    ElementRecord* elements = fld_widget_new(&widget->elements[0], line_step, column_step, 0);
    if (elements == nullptr) return nullptr;
    FieldRecord* copy = elements[0].field;
    const uint8_t* items = edit_list_of(widget->header.ext);
    const size_t grown = static_cast<size_t>(screen->element_count + count) * sizeof(ElementRecord*);
    auto* table = static_cast<ElementRecord**>(sm_fmalloc(grown));
    if (table == nullptr || (items != nullptr && edit_list_set(&copy->header.ext, items, edit_list_length(items)) != 0)) {
        sm_ffree(table);
        fld_widget_free(copy);
        return nullptr;
    }
    char name[64] = {};
    if (edit_text(copy->header.ext, EDIT_CODE_NAME, name, sizeof name) > 0 && scr_field_by_name(name, screen) != nullptr) {
        edit_put(&copy->header.ext, EDIT_CODE_NAME, nullptr, 0);
    }
    const int length = fld_display_length(widget);
    for (int i = 0; i < count; ++i) {
        if (widget->elements[i].text != nullptr && elements[i].text != nullptr) {
            std::memcpy(elements[i].text, widget->elements[i].text, static_cast<size_t>(length));
        }
    }
    if (screen->element_count > 0) {
        std::memcpy(table, screen->elements, static_cast<size_t>(screen->element_count) * sizeof(ElementRecord*));
    }
    sm_ffree(screen->elements);
    screen->elements = table;
    copy->header.owner = screen;
    for (int i = 0; i < count; ++i) {
        elements[i].field_number = screen->element_count + 1;
        screen->elements[screen->element_count++] = &elements[i];
    }
    return copy;
}

void rw_standin_fixup_structure(ScreenRecord* screen) { scr_name_index_build(screen); }

void* rw_standin_find_object(const char* name, ScreenRecord* screen) {
    if (name == nullptr || *name == '\0') return nullptr;
    if (FieldRecord* widget = scr_field_by_name(name, screen)) return widget;
    if (TextArea* label = scr_text_area_by_name(name, screen)) return label;
    return scr_box_by_name(name, screen);
}
