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

// Answers questions about widgets and other screen objects from what their records hold. Hidden
// state and justification come from flag bits, while the pixmap and the start and end rows are
// kept as text attributes. The remaining functions return fixed values, reset their output or do
// nothing.
constexpr int kAttrActivePixmap = 28;
constexpr int kAttrStartRow = 16;
constexpr int kAttrEndRow = 37;

}  // namespace

int rw_standin_hidden(const FieldRecord* widget) {
    // Tests the masked bits as one value: WIDGET_HIDDEN alone gives 1, the full mask 2, anything
    // else 0.
    switch (widget->widget_flags & WIDGET_HIDDEN_MASK) {
        case WIDGET_HIDDEN: return 1;
        case WIDGET_HIDDEN_MASK: return 2;
        default: return 0;
    }
}

int rw_standin_justification(ScreenObject* object) {
    // The cast below is valid only for widgets, so other kinds leave here.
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

void rw_standin_fonts_free_by_owner(uint32_t) {}

double rw_standin_gui_row(ScreenObject* object, int end) {
    const char* text = addin_attr_text(object, end != 0 ? kAttrEndRow : kAttrStartRow);
    // A missing or empty attribute gives -1.
    if (text == nullptr || *text == '\0') return -1;
    return std::strtod(text, nullptr);
}

void rw_standin_gui_row_set(ScreenObject* object, int end, double row) {
    char text[32];
    // Rows are kept to two decimals: 3.456 is stored as 3.46 and read back so.
    std::snprintf(text, sizeof text, "%.2f", row);
    addin_attr_set(object, end != 0 ? kAttrEndRow : kAttrStartRow, 0, text);
}

void rw_standin_gui_height_grow(ScreenRecord*, double) {}
