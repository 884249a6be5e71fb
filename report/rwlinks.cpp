// Links and totals; see rwlinks.h.
#include "report/rwlinks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/rwarea.h"
#include "report/rwform.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "report/rwservice.h"
#include "report/rwwidgetprops.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_amount.h"
#include "sm_field.h"

namespace {

constexpr int kLinkStmtPrint = 20;
constexpr int kMaxText = 256;
constexpr int kCTypeDouble = 7;

// An object of the tree with the object whose list holds it. The parent is null at the top level,
// which ends the climb in updater.
struct Node {
    RwObject* object;
    RwObject* parent;
};

// Walks depth first, an object before its children and both before its next sibling. The searches
// below take the first match, so this order decides which object wins when several would do. The
// nodes borrow the objects.
void collect(RwObject* list, RwObject* parent, std::vector<Node>* out) {
    for (RwObject* o = list; o != nullptr; o = o->next) {
        out->push_back({o, parent});
        for (RwObject* child : o->list) collect(child, o, out);
    }
}

// A form of the screen for the call: the given one, or one opened on the
// open screen and closed again.
class FormScope {
public:
    // A handle passed in leaves opened_ at 0, so the destructor never closes the caller's form.
    // Without a screen name form() stays 0, which both users of the class test before going on.
    FormScope(RwHandle form, ScreenRecord* screen) : form_(form) {
        if (form_ == 0 && screen != nullptr && screen->name != nullptr) {
            form_ = opened_ = rw_form_open(screen->name, RW_OPEN_SELECT, 0);
        }
    }
    ~FormScope() {
        if (opened_ != 0) rw_form_close(opened_);
    }
    FormScope(const FormScope&) = delete;
    FormScope& operator=(const FormScope&) = delete;
    RwHandle form() const { return form_; }

private:
    RwHandle form_;
    RwHandle opened_ = 0;
};

// The rows of the form's data object holding the widget.
std::vector<int> rows_of(RwHandle form, const FieldRecord* widget) {
    std::vector<int> rows;
    const DataObject* data = rw_form_data_object(form);
    if (data == nullptr) return rows;
    for (const ReportItem& item : data->items) {
        // Items are matched by the address of the widget's header. The division drops the
        // fraction, so a y of 1250 is row 12, the unit in which area rows are compared.
        if (item.source == &widget->header) rows.push_back(item.y / 100);
    }
    return rows;
}

// True when a print statement names an area that has one of the rows. With rows empty the result
// is false, so a widget absent from the data object is found under no object.
bool prints_widget(RwHandle form, RwObject* statements, const std::vector<int>& rows) {
    const std::vector<ReportArea>* areas = rw_form_areas(form);
    if (areas == nullptr) return false;
    for (RwObject* s = statements; s != nullptr; s = s->next) {
        if (s->type != RW_STATEMENT || rw_cobj_get_int(s, RW_STMT_KIND) != kLinkStmtPrint) continue;
        const char* name = rw_cobj_get_string(s, RW_STMT_TEXT);
        const ReportArea* area = rw_area_find(*areas, name != nullptr ? name : "");
        if (area == nullptr) continue;
        for (const RwAreaRow& row : area->rows) {
            if (std::find(rows.begin(), rows.end(), row.row) != rows.end()) return true;
        }
    }
    return false;
}

// Exact match, first in tree order. Parameters are passed over, so one that shares its name with
// another object does not hide it.
RwObject* by_name(const std::vector<Node>& nodes, const std::string& name) {
    for (const Node& n : nodes) {
        if (n.object->type != RW_PARAMETER && n.object->name != nullptr && name == n.object->name) return n.object;
    }
    return nullptr;
}

// A text given for initialize-in is final: when no object bears that name the result is null,
// without a search through the areas.
RwObject* initialiser(RwHandle form, const std::vector<Node>& nodes, FieldRecord* widget, const std::string& text) {
    if (!text.empty()) return by_name(nodes, text);
    const std::vector<int> rows = rows_of(form, widget);
    for (const Node& n : nodes) {
        RwObject* o = n.object;
        RwObject* statements = nullptr;
        // The statements sit in a different list for each type. Details of a kind other than
        // RW_DETAIL_DETAIL fall through to the continue and are not chosen here.
        if (o->type == RW_GROUP) statements = o->list[2];
        else if (o->type == RW_FORMAT) statements = o->list[1];
        else if (o->type == RW_DETAIL && rw_cobj_get_int(o, RW_DETAIL_KIND) == RW_DETAIL_DETAIL) statements = o->list[0];
        else continue;
        if (prints_widget(form, statements, rows)) return o;
    }
    return nullptr;
}

// Null means either a top-level object or one that is not among the nodes.
RwObject* parent_of(const std::vector<Node>& nodes, const RwObject* object) {
    for (const Node& n : nodes) {
        if (n.object == object) return n.parent;
    }
    return nullptr;
}

RwObject* updater(const std::vector<Node>& nodes, RwObject* found, int kind) {
    if (found == nullptr) return nullptr;
    switch (found->type) {
        case RW_FORMAT:
            for (const Node& n : nodes) {
                if (n.object->type != RW_DETAIL) continue;
                // Climbs towards the root, so a detail nested several levels below the format
                // counts too.
                for (RwObject* p = n.parent; p != nullptr; p = parent_of(nodes, p)) {
                    if (p == found) return n.object;
                }
            }
            return nullptr;
        case RW_DETAIL: return found;
        case RW_GROUP:
            // With groups A and B side by side under detail D, a list initialised in A is updated
            // in B, a list in B is updated in D, and a sum in either is updated in D.
            if (kind == RW_VALUE_LIST && found->next != nullptr && found->next->type == RW_GROUP) return found->next;
            return parent_of(nodes, found);
        default: return nullptr;
    }
}

// Returns one object at most. The nodes are collected afresh on each call, so the answer follows
// the tree as it stands at that moment.
std::vector<RwObject*> links_in(RwHandle form, FieldRecord* widget, int which) {
    std::vector<RwObject*> out;
    const RwPlacementEntry entry = rw_placement_read(&widget->header);
    if (entry.value != RW_VALUE_LIST && entry.value != RW_VALUE_SUM) return out;
    std::vector<Node> nodes;
    collect(rw_tree_root(widget->header.owner), nullptr, &nodes);
    RwObject* found = nullptr;
    // A name given for update-in is looked up directly, with no fallback to initialize-in when it
    // is not found.
    if (which == PR_RW_UPDATE_IN && !entry.update_in.empty()) {
        found = by_name(nodes, entry.update_in);
    } else {
        found = initialiser(form, nodes, widget, entry.initialize_in);
        if (which == PR_RW_UPDATE_IN) found = updater(nodes, found, entry.value);
    }
    if (found != nullptr) out.push_back(found);
    return out;
}

std::vector<FieldRecord*> widgets_of(ScreenRecord* screen) {
    std::vector<FieldRecord*> widgets;
    for (int k = 0; screen != nullptr && k < screen->element_count; ++k) {
        ElementRecord* element = screen->elements[k];
        // Takes a field at its first element alone, so that a field with several elements is
        // listed once.
        if (element != nullptr && element->field != nullptr && &element->field->elements[0] == element) {
            widgets.push_back(element->field);
        }
    }
    return widgets;
}

std::string link_field_text(int field_number, int occurrence) {
    char buffer[kMaxText] = {};
    sm_o_getfield(buffer, field_number, occurrence);
    return buffer;
}

// The sum format: fixed point with the field's precision.
std::string sum_text(const FieldRecord* widget, double value) {
    // Types other than double get no decimals, so 12.6 is written as 13. A double with precision 2
    // builds the format "%.2f" and gives 12.60.
    const int precision = rw_widget_prop_c_type(widget) == kCTypeDouble ? rw_widget_prop_precision(widget) : 0;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%d%s", precision, "f");
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Writes a sum into an occurrence: through the field's own data formatting
// when it has some, else as fixed point with the field's precision.
void put_sum(const FieldRecord* widget, int number, int occurrence, double value) {
    if (rw_widget_prop_has_data_format(widget) != 0) {
        sm_o_dtofield(number, occurrence, value, nullptr);
    } else {
        sm_o_putfield(number, occurrence, sum_text(widget, value).c_str());
    }
}

// Works by field number, which refers to the current screen, so the caller must have made the
// widget's screen current.
void total_one(FieldRecord* widget, int initialise) {
    const RwPlacementEntry entry = rw_placement_read(&widget->header);
    const int number = widget->elements[0].field_number;
    const FieldRecord* source = entry.source.empty() ? nullptr : scr_field_by_name(entry.source.c_str(), widget->header.owner);
    const int source_number = source != nullptr ? source->elements[0].field_number : 0;
    if (entry.value == RW_VALUE_LIST) {
        if (initialise != 0) {
            sm_clear_array(number);
        } else if (source_number > 0) {
            // Appends after the last occurrence: with 3 in use the value goes to 4. A negative
            // count is raised to 0, so the value goes to 1.
            sm_o_putfield(number, std::max(sm_num_occurs(number), 0) + 1, link_field_text(source_number, 1).c_str());
        }
        return;
    }
    if (entry.value != RW_VALUE_SUM) return;
    const int most = rw_widget_prop_max_occurrences(widget);
    // Without a source an initialisation still zeroes the widget's full range, while an update
    // runs over nothing. With one, the smaller size limits the loop: a source of 5 and a widget of
    // 3 give 3.
    const int n = source_number > 0 ? sm_max_occur(source_number) : (initialise != 0 ? most : 0);
    const int m = std::min(n, most);
    for (int occurrence = 1; occurrence <= m; ++occurrence) {
        const double value = initialise != 0 ? 0 : sm_o_dblval(number, occurrence) + sm_o_dblval(source_number, occurrence);
        put_sum(widget, number, occurrence, value);
    }
}

}  // namespace

std::vector<RwObject*> rw_links_of_widget(RwHandle form, FieldRecord* widget, int which) {
    if (widget == nullptr || widget->header.owner == nullptr) return {};
    FormScope scope(form, widget->header.owner);
    if (scope.form() == 0) return {};
    return links_in(scope.form(), widget, which);
}

std::vector<FieldRecord*> rw_links_of_object(RwHandle form, RwObject* object, int which) {
    std::vector<FieldRecord*> out;
    if (object == nullptr || object->header.owner == nullptr) return out;
    FormScope scope(form, object->header.owner);
    if (scope.form() == 0) return out;
    // The links are kept as texts on the widgets, so this direction is answered by resolving them
    // for each widget and comparing object addresses. One form serves the whole loop.
    for (FieldRecord* widget : widgets_of(object->header.owner)) {
        const std::vector<RwObject*> links = links_in(scope.form(), widget, which);
        if (std::find(links.begin(), links.end(), object) != links.end()) out.push_back(widget);
    }
    return out;
}

void rw_totals_update(RwHandle form, RwObject* object, int initialise) {
    const std::vector<FieldRecord*> widgets =
        rw_links_of_object(form, object, initialise != 0 ? PR_RW_INITIALIZE_IN : PR_RW_UPDATE_IN);
    if (widgets.empty()) return;
    // The widgets come from one screen, the object's, so the owner of the first serves for them
    // all.
    ScrCurrentScope current(widgets.front()->header.owner);
    for (FieldRecord* widget : widgets) total_one(widget, initialise);
}

void rw_totals_subtract(RwHandle form, RwObject* object, int field_number, const char* text) {
    for (FieldRecord* widget : rw_links_of_object(form, object, PR_RW_INITIALIZE_IN)) {
        if (widget->elements[0].field_number != field_number || rw_value_kind(widget) != RW_VALUE_SUM) continue;
        ScrCurrentScope current(widget->header.owner);
        // A sum of 100 with the text "12.5" becomes 87.5. Null, or text that does not start with a
        // number, subtracts 0.
        const double value = sm_o_dblval(field_number, 1) - std::strtod(text != nullptr ? text : "0", nullptr);
        put_sum(widget, field_number, 1, value);
    }
}
