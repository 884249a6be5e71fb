// The widget, label and screen properties the report widgets and screen
// merging read, through the property interface; see rwwidgetprops.h.
#include "report/rwwidgetprops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"

namespace {

// Properties read through the property interface, as internal code reads
// them (registry 2).
constexpr int kRegistryInternal = 2;
constexpr int kPropHidden = 123;
constexpr int kPropJustification = 300;
constexpr int kPropMaxOccurrences = 114;
constexpr int kPropCType = 311;
constexpr int kPropPrecision = 312;
constexpr int kPropDataFormatting = 331;
constexpr int kPropInWeb = 166;
constexpr int kPropActivePixmap = 3100;
constexpr int kPropGuiStartRow = 3088;
constexpr int kPropGuiEndRow = 3109;
constexpr int kPropGuiHeight = 3085;

// A widget's integer property, or fallback when it does not apply.
int widget_property(const FieldRecord* widget, int property, int fallback) {
    auto* record = const_cast<FieldRecord*>(widget);
    const ObjectId id = pr_id_of(kRegistryInternal, OBJ_KIND_WIDGET, record);
    if (id <= 0) return fallback;
    const int saved = pr_last_error();
    const int value = pr_get_int(kRegistryInternal, id, 0, property, 0);
    pr_last_error_set(saved);
    return value < 0 ? fallback : value;
}

// A property of an object as text (registry 2), or null when it does not
// apply; the application's last error is left alone.
const char* object_text(void* object, int property) {
    const ObjectId id = pr_id_of(kRegistryInternal, obj_header(object)->kind, object);
    if (id <= 0) return nullptr;
    const int saved = pr_last_error();
    const char* text = pr_get_str(kRegistryInternal, id, 0, property, 0);
    pr_last_error_set(saved);
    return text;
}

void object_text_set(void* object, int property, const char* text) {
    const ObjectId id = pr_id_of(kRegistryInternal, obj_header(object)->kind, object);
    if (id <= 0) return;
    const int saved = pr_last_error();
    pr_set_str(kRegistryInternal, id, 0, property, 0, text);
    pr_last_error_set(saved);
}

// A measure as a number (the text is shown with the locale's decimal point);
// -1 when the object has none.
double measure_of(void* object, int property) {
    const char* text = object_text(object, property);
    if (text == nullptr || *text == '\0') return -1;
    return std::strtod(text, nullptr);
}

}  // namespace

int rw_widget_prop_hidden(const FieldRecord* widget) { return widget_property(widget, kPropHidden, 0); }

int rw_widget_prop_justification(ScreenObject* object) {
    if (object->kind != OBJ_KIND_WIDGET) return 0;
    return widget_property(reinterpret_cast<const FieldRecord*>(object), kPropJustification, 0);
}

const char* rw_widget_prop_active_pixmap(ScreenObject* object) {
    const char* text = object_text(object, kPropActivePixmap);
    return text != nullptr ? text : "";
}

int rw_widget_prop_in_web() { return pr_app_int_get(kPropInWeb); }

// Widgets whose type has no scrolling rows answer their elements' count.
int rw_widget_prop_max_occurrences(const FieldRecord* widget) {
    return widget_property(widget, kPropMaxOccurrences, fld_max_occurrences(widget));
}
int rw_widget_prop_c_type(const FieldRecord* widget) { return widget_property(widget, kPropCType, 0); }
int rw_widget_prop_precision(const FieldRecord* widget) { return widget_property(widget, kPropPrecision, 0); }
int rw_widget_prop_has_data_format(const FieldRecord* widget) {
    return widget_property(widget, kPropDataFormatting, 0) != 0 ? 1 : 0;
}

double rw_widget_prop_gui_row(ScreenObject* object, int end) {
    return measure_of(object, end != 0 ? kPropGuiEndRow : kPropGuiStartRow);
}

void rw_widget_prop_gui_row_set(ScreenObject* object, int end, double row) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", row);
    object_text_set(object, end != 0 ? kPropGuiEndRow : kPropGuiStartRow, text);
}

void rw_widget_prop_gui_height_grow(ScreenRecord* screen, double rows) {
    const double height = measure_of(screen, kPropGuiHeight);
    if (height < 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", height + rows);
    object_text_set(screen, kPropGuiHeight, text);
}
