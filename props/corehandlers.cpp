// The handlers of the core vocabulary that several object kinds share:
// attribute-backed rows, the widget-type-masked row dispatchers, identity,
// names, data type, tab-card membership, XML tags and tab stops, and the
// property families of selection groups, table views, synchronised groups,
// splitters and panes, and the application's identity and bundle limit.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corehandlers.h"
#include "props/corevocab.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/bundle.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_rw.h"

namespace {

constexpr int kCodeComments = 58;
constexpr int kCodeTooltip = 119;
constexpr int kCodeDataType = 16;
constexpr int kCodeRangeLow = 2;
constexpr int kCodeRangeHigh = 3;
constexpr int kCorePasswordChar = 97;
constexpr int kCodeNextTab = 4;
constexpr int kCodePrevTab = 49;

constexpr int kPropTooltip = 3138;  // the notice's property: the tooltip text

constexpr int kPropNextTab = 56;
constexpr int kPropAltNextTab = 57;
constexpr int kPropAltPrevTab = 59;
constexpr int kPropCType = 311;
constexpr int kPropPrecision = 312;
constexpr int kPropSign = 313;

// Reported when no data type is stored, and accepted by pr_ctype_set to remove the stored one.
constexpr int kDefault = 9999;   // PV_DEFAULT
// The longest joined "primary|alternate" text of a tab stop, bar included.
constexpr int kTabPairMax = 252;

// Reported widget types.
constexpr int kCorePvScreen = 100, kCorePvGroup = 101, kCorePvStaticLabel = 102, kCorePvTableView = 104,
              kCorePvSyncGroup = 105, kCorePvApplication = 106;
// Boxes report from the same range of numbers as widgets. Since 13 is a box here, a widget whose
// stored type is 13 is reported as 19.
constexpr int kCorePvBox = 13, kCorePvHorizontalLine = 14, kCorePvVerticalLine = 15, kCorePvGridFrame = 16,
              kCorePvGraph = 17, kCorePvReportArea = 18, kCorePvCardReported = 22, kCorePvDeck = 23,
              kCorePvType13Reported = 19;

// A copy of n bytes of text into a temporary buffer, cut at its zero byte.
const char* core_temp_copy(const uint8_t* data, int length) {
    // The result lives in a temporary buffer, so a caller that needs it for longer has to copy it,
    // as pr_tab_stop_set does.
    char* buffer = fld_tmp_buffer();
    if (data == nullptr) return buffer;
    // One byte is held back for the closing zero.
    const int n = std::min(length, FLD_TMP_BUFFER_SIZE - 1);
    int k = 0;
    while (k < n && data[k] != 0) {
        buffer[k] = static_cast<char>(data[k]);
        ++k;
    }
    buffer[k] = '\0';
    return buffer;
}

// The text of the n-th record of a code (0 and 1 the first), "" when there
// is none.
const char* record_text(ExtRecord* head, int code, int n = 0) {
    int length = 0;
    const uint8_t* data = edit_get_nth(head, code, n, &length);
    return core_temp_copy(data, length);
}

// Turns the result of an edit_put call into a property error: a record that is too long is a range
// error, and other failures count as lack of memory.
int store_result(int rc) {
    if (rc == 0) return 0;
    return rc == EDIT_E_TOO_LONG ? PR_E_RANGE : PR_E_MALLOC;
}

bool name_char_ok(unsigned char c) { return std::isalnum(c) != 0 || c == '$' || c == '.' || c == '_'; }

// A whole object name: 1..31 characters, not beginning with a digit, letters,
// digits and '$', '.', '_' only.
bool whole_name(std::string_view name) {
    if (name.empty() || name.size() > OBJ_NAME_MAX) return false;
    // Only digits are barred from the first place: "$x" and "_a.b" are names, "9ab" is not.
    if (std::isdigit(static_cast<unsigned char>(name[0])) != 0) return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return name_char_ok(static_cast<unsigned char>(c)); });
}

// The data-type record {type | precision << 4, sign byte}; false without one.
bool data_type_read(ExtRecord* head, int* type, int* precision, int* sign_byte) {
    int length = 0;
    const uint8_t* data = edit_get(head, kCodeDataType, &length);
    // On false the three outputs are left untouched, so callers set them to 0 first. On success
    // the first byte is split: 0x29 gives type 9 and precision 2.
    if (data == nullptr || length < 1) return false;
    *type = data[0] & 0x0F;
    *precision = data[0] >> 4;
    *sign_byte = length >= 2 ? data[1] : 0;
    return true;
}

int data_type_write(ExtRecord** chain, int type, int precision, int sign_byte) {
    // Type and precision have four bits each, so neither can go above 15. Type 9 with precision 2
    // is packed as 0x29.
    const uint8_t data[2] = {static_cast<uint8_t>((type & 0x0F) | ((precision & 0x0F) << 4)),
                             static_cast<uint8_t>(sign_byte)};
    return store_result(edit_put(chain, kCodeDataType, data, 2));
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------

ExtRecord** pr_chain(PropRequest* request) { return &obj_header(request->object)->ext; }

void* pr_object_of_kind(const PropRequest* request, int kind) {
    // The value of the request is taken as an object id. An unknown id and an object of another
    // kind both give null.
    ObjIdNode* node = pr_id_find(pr_registry(request), request->int_value);
    return node != nullptr && node->kind == kind ? node->object : nullptr;
}

int pr_first_number(const FieldRecord* widget) { return widget->elements[0].field_number; }

bool pr_grid_column(const FieldRecord* widget) { return (widget->widget_flags & WIDGET_GRID_COLUMN) != 0; }

bool pr_widget_wrapped(const FieldRecord* widget) {
    // The first element speaks for the whole widget. A null widget or one without elements counts
    // as not wrapped.
    return widget != nullptr && widget->element_count > 0 && (widget->elements[0].input & INPUT_WRAP) != 0;
}

ShiftRecord* pr_shift_of(const FieldRecord* widget) {
    return reinterpret_cast<ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
}

int pr_display_length(const FieldRecord* widget) {
    // A shifting widget has a length of its own for this purpose in its shift record; others use
    // the plain widget length.
    const ShiftRecord* shift = pr_shift_of(widget);
    return shift != nullptr ? shift->length : widget->length;
}

// An installed control hook is the sign that a presentation layer is running.
bool pr_presentation() { return xi_control_hook() != nullptr; }

int pr_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    // Without a hook the call does nothing and gives 0, so callers may send notices without
    // testing for a presentation layer.
    return hook != nullptr ? hook(operation, value, data) : 0;
}

int pr_size_to_contents_store(int kind, void* object, int on) {
    constexpr int kCodeSizeToContents = 102, kAddinHeight = 13, kAddinWidth = 14, kAddinWhole = 0;
    ScreenObject* header = obj_header(object);
    // The setting is a record "1" when on and no record at all when off.
    if (edit_put_str(&header->ext, kCodeSizeToContents, on != 0 ? "1" : nullptr) != 0) return PR_E_MALLOC;
    if (!pr_presentation()) return 0;
    // Looked up before the branch below, which removes both sizes.
    const bool both = addin_attr_text(header, kAddinWidth) != nullptr && addin_attr_text(header, kAddinHeight) != nullptr;
    if (on != 0) {
        // An explicit width or height would compete with sizing to contents, so both go when it is
        // switched on.
        addin_attr_set(header, kAddinWidth, 0, nullptr);
        addin_attr_set(header, kAddinHeight, 0, nullptr);
    } else if (both) {
        // When the setting is switched off and both sizes are still given explicitly, they decide
        // the size and there is nothing to announce.
        return 0;
    }
    PrObjectNotice notice{kind, object};
    pr_control(PI_CTL_PROP_CHANGED, kAddinWhole, &notice);
    return 0;
}

// ---- Attribute-backed rows ------------------------------------------------------------------

int pr_edit_get(PropRequest* r) {
    const int code = r->row->code;
    ExtRecord* head = *pr_chain(r);
    // Comments have one record per line, picked by the index; an index below 1 means the first
    // line.
    if (code == kCodeComments) return pr_value_str(r, record_text(head, code, r->index < 1 ? 1 : r->index));
    if (code == kCodeTooltip && r->item != 0) {
        // Tooltips for single occurrences exist only for widgets that are not wrapped.
        if (r->kind != OBJ_KIND_WIDGET || pr_widget_wrapped(pr_widget(r))) return PR_E_OBJ_TYPE;
        return pr_occ_value_get(r, OCC_KEY_TOOLTIP);
    }
    return pr_value_str(r, record_text(head, code));
}

int pr_edit_set(PropRequest* r) {
    const int code = r->row->code;
    const char* text = r->str_value != nullptr ? r->str_value : "";
    // Empty text becomes null data, which removes the record and does not store an empty one.
    const void* data = text[0] != '\0' ? text : nullptr;
    if (code == kCodeTooltip && r->item != 0) {
        // A per-occurrence tooltip, in the store the getter made.
        const int rc = pr_occ_value_set(r, OCC_KEY_TOOLTIP, text);
        if (rc < 0) return rc == PR_E_ERROR ? PR_E_MALLOC : rc;
    } else {
        // A comment line is put at its own place among the records of its code; the other texts
        // have a single record that is replaced.
        const int rc = code == kCodeComments ? edit_put_nth(pr_chain(r), code, r->index < 1 ? 1 : r->index, data, 0)
                                             : edit_put_at(pr_chain(r), code, -1, 0, data, 0);
        if (rc != 0) return store_result(rc);
    }
    if (code == kCodeTooltip) {
        // Sent for the object's own tooltip and for that of one occurrence alike, and also when
        // the tooltip was removed.
        PrObjectNotice notice{r->kind, r->object};
        pr_control(PI_CTL_PROP_CHANGED, kPropTooltip, &notice);
    }
    return 0;
}

int pr_row_get_widget_edit(PropRequest* r) {
    const FieldRecord* w = pr_widget(r);
    // The row's mask has one bit for each widget type it applies to; other types answer as if they
    // lacked the property.
    if ((r->row->mask & pr_type_bit(w->widget_type)) == 0) return PR_E_PROP;
    const int code = r->row->code;
    // The two range limits and the password character are refused for wrapped widgets, even where
    // the mask allows the type.
    if ((code == kCodeRangeLow || code == kCodeRangeHigh || code == kCorePasswordChar) && pr_widget_wrapped(w))
        return PR_E_PROP;
    return pr_edit_get(r);
}

namespace {

// The bit of the object in a row mask: widget type or box kind.
uint32_t object_bit(PropRequest* r) {
    if (r->kind == OBJ_KIND_BOX) return pr_box_kind_bit(static_cast<BoxObject*>(r->object));
    return pr_type_bit(pr_widget(r)->widget_type);
}

}  // namespace

// The first flag that matches decides, in the same order as in pr_widget_type_of; keep the two in
// step. A box with none of the flags is a horizontal line.
uint32_t pr_box_kind_bit(const BoxObject* box) {
    const uint32_t flags = box->flags;
    if (flags & BOX_BOX) return PR_BOX_BOX;
    if (flags & BOX_CHART) return PR_BOX_CHART;
    if (flags & BOX_GRID) return PR_BOX_GRID;
    if (flags & BOX_LAYOUT) return PR_BOX_LAYOUT;
    if (flags & BOX_TAB_DECK) return PR_BOX_DECK;
    if (flags & BOX_VLINE) return PR_BOX_VLINE;
    return PR_BOX_HLINE;
}

int pr_row_get_box_edit(PropRequest* r) {
    if ((r->row->mask & object_bit(r)) == 0) return PR_E_PROP;
    return pr_edit_get(r);
}

int pr_row_get_masked(PropRequest* r) {
    const uint32_t bit = object_bit(r);
    // One property may have several rows, each for other types. They must stand next to each
    // other, because the search ends at the first row with another id; the table's last row must
    // therefore be followed by one with a different id.
    for (const PropRow* row = r->row; row->id == r->property; ++row) {
        if ((row->mask & bit) == 0 || row->get == nullptr) continue;
        // The chosen row is left in the request before its getter runs: handlers read their code
        // from it, and pr_row_set_masked later sets through the same row.
        r->row = row;
        return row->get(r);
    }
    return PR_E_PROP;
}

// Relies on pr_row_get_masked having run on the same request, since the mask is not tested again
// here.
int pr_row_set_masked(PropRequest* r) { return r->row->set != nullptr ? r->row->set(r) : PR_E_NO_SET; }

int pr_value_objid(PropRequest* r, int kind, void* object) {
    // No object is a valid answer and reads as id 0.
    if (object == nullptr) return pr_value_int(r, PR_T_OBJID, 0);
    const ObjectId id = pr_id_of(pr_registry(r), kind, object);
    // An object that exists but gets id 0 is an error, and a negative id is already an error code
    // and is passed on.
    if (id <= 0) return id < 0 ? id : PR_E_OBJECT;
    return pr_value_int(r, PR_T_OBJID, id);
}

// ---- Identity ----------------------------------------------------------------------------

int pr_id_get(PropRequest* r) {
    // The getter also runs ahead of a set, with PR_F_SET_MODE on; refusing here is what makes the
    // property read-only.
    if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
    // The id is converted before it is reported, so it need not be the number the request was made
    // with.
    const ObjectId id = pr_id_convert(0, pr_registry(r), r->object_id);
    if (id <= 0) return PR_E_OBJECT;
    return pr_value_int(r, PR_T_INT, id);
}

// Gives the reported type number, or a negative code for an unknown kind. Widgets mostly report
// their stored type; boxes are told apart by their flags, with a horizontal line as the fallback.
int pr_widget_type_of(int kind, void* object) {
    switch (kind) {
        case OBJ_KIND_APPLICATION: return kCorePvApplication;
        case OBJ_KIND_SCREEN: return kCorePvScreen;
        case OBJ_KIND_GROUP: return kCorePvGroup;
        case OBJ_KIND_TABLE_VIEW: return kCorePvTableView;
        case OBJ_KIND_LABEL: return kCorePvStaticLabel;
        case OBJ_KIND_SYNC_GROUP: return kCorePvSyncGroup;
        case OBJ_KIND_WIDGET: {
            const int type = static_cast<FieldRecord*>(object)->widget_type;
            // Passing 13 through would make this widget look like a box, which reports 13.
            if (type == 13) return kCorePvType13Reported;
            if (type == WT_TAB_CARD) return kCorePvCardReported;
            return type;
        }
        case OBJ_KIND_BOX: {
            const uint32_t flags = static_cast<BoxObject*>(object)->flags;
            if (flags & BOX_BOX) return kCorePvBox;
            if (flags & BOX_CHART) return kCorePvGraph;
            if (flags & BOX_GRID) return kCorePvGridFrame;
            if (flags & BOX_LAYOUT) return kCorePvReportArea;
            if (flags & BOX_TAB_DECK) return kCorePvDeck;
            if (flags & BOX_VLINE) return kCorePvVerticalLine;
            return kCorePvHorizontalLine;
        }
        default: return PR_E_PROP;
    }
}

int pr_widget_type_get(PropRequest* r) {
    if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
    const int type = pr_widget_type_of(r->kind, r->object);
    return type < 0 ? type : pr_value_int(r, PR_T_INT, type);
}

// ---- Names -------------------------------------------------------------------------------

int pr_name_get(PropRequest* r) { return pr_value_str(r, record_text(*pr_chain(r), ED_NAMED)); }

namespace {

// The checks every name setter makes: a whole name that no other object of
// the screen has.
int name_check(PropRequest* r, ScreenRecord* screen, const char* name) {
    // An empty name passes because it means that the name is to be removed.
    if (name[0] == '\0') return 0;
    if (!whole_name(name)) return PR_E_PROP_VAL;
    if (screen != nullptr) {
        void* holder = scr_find_object(name, screen);
        // An object may be given the name it already has; finding the object itself is no
        // conflict.
        if (holder != nullptr && holder != r->object) return PR_E_PROP_VAL;
        // Synchronised groups are looked up separately, so the name must be free there as well.
        if (holder == nullptr && sync_group_find(name, screen) != nullptr) return PR_E_PROP_VAL;
    }
    return 0;
}

}  // namespace

// Checks the name, announces the change, stores the name and rebuilds the screen's name index, in
// that order. A refused name therefore causes no event, and the index is built from the new name.
int pr_name_set(PropRequest* r, ScreenRecord* screen, ExtRecord** chain) {
    const char* name = r->str_value != nullptr ? r->str_value : "";
    if (const int rc = name_check(r, screen, name); rc < 0) return rc;
    if (rw_event_hook != nullptr) {
        // The hook gets the object and its new name, or null when the name goes away. As the
        // record has not changed yet, the old name can still be read from the object.
        struct {
            void* object;
            const char* name;
        } rename{r->object, name[0] != '\0' ? name : nullptr};
        rw_event_hook(RW_EV_RENAME, 0, &rename);
    }
    if (edit_put_at(chain, ED_NAMED, -1, 0, name[0] != '\0' ? name : nullptr, 0) != 0) return PR_E_ERROR;
    if (screen != nullptr) scr_name_index_build(screen);
    return 0;
}

int pr_name_set_object(PropRequest* r) {
    const int result = pr_name_set(r, obj_header(r->object)->owner, pr_chain(r));
    // Charts refer to fields by name: a widget's new name may change what they draw.
    if (result == 0 && r->kind == OBJ_KIND_WIDGET) {
        if (ChartHook chart = pi_chart_hook()) chart(2, 1, r->object);
    }
    return result;
}

// Makes the same checks as pr_name_set and stores the same record, but raises no rename event and
// leaves the name index alone.
int pr_sync_name_set(PropRequest* r) {
    const char* name = r->str_value != nullptr ? r->str_value : "";
    if (const int rc = name_check(r, obj_header(r->object)->owner, name); rc < 0) return rc;
    if (edit_put_at(pr_chain(r), ED_NAMED, -1, 0, name[0] != '\0' ? name : nullptr, 0) != 0) return PR_E_ERROR;
    return 0;
}

// ---- Data type -----------------------------------------------------------------------------

namespace {

bool data_type_applies(PropRequest* r) {
    if (r->kind == OBJ_KIND_GROUP) return true;
    // The comparison relies on the order of the widget type numbers: types up to and including
    // WT_COMBO_BOX have a data type.
    return r->kind == OBJ_KIND_WIDGET && pr_widget(r)->widget_type <= WT_COMBO_BOX;
}

}  // namespace

int pr_ctype_get(PropRequest* r) {
    if (!data_type_applies(r)) return PR_E_PROP;
    int type = 0, precision = 0, sign_byte = 0;
    const bool has = data_type_read(*pr_chain(r), &type, &precision, &sign_byte);
    switch (r->property) {
        // No record and a stored type of 0 both read as the default.
        case kPropCType: return pr_value_int(r, PR_T_INT, has && type != 0 ? type : kDefault);
        case kPropPrecision:
            // Precision applies to types 7 to 15 except 13.
            if (!has || type < 7 || type == 13) return PR_E_PROP;
            return pr_value_int(r, PR_T_INT, precision);
        case kPropSign:
            // The sign applies to types 9 to 15 except 13, so types 7 and 8 have a precision but
            // no sign.
            if (!has || type < 9 || type == 13) return PR_E_PROP;
            // A byte of 1 gives 2 - 1 == 1 and reads as signed; 2 gives 0 and a missing byte 2,
            // and both read as not signed.
            return pr_value_int(r, PR_T_BOOL, 2 - sign_byte == 1 ? 1 : 0);
        default: return PR_E_PROP;
    }
}

int pr_ctype_set(PropRequest* r) {
    ExtRecord** chain = pr_chain(r);
    int type = 0, precision = 0, sign_byte = 0;
    // The result may be ignored because the three values keep their zeros when there is no record.
    data_type_read(*chain, &type, &precision, &sign_byte);
    const int value = r->int_value;
    switch (r->property) {
        case kPropCType:
            if (value == kDefault) return store_result(edit_put(chain, kCodeDataType, nullptr, 0));
            if (value < 1 || value > 15) return PR_E_PROP_VAL;
            // Setting a type discards the old precision and sign. Types below 9 and type 13 start
            // with precision 0 and no sign; the others start with precision 2 and signed, so type
            // 9 is stored as the bytes 0x29 and 1.
            if (value < 9 || value == 13) return data_type_write(chain, value, 0, 0);
            return data_type_write(chain, value, 2, 1);
        case kPropPrecision: {
            // One place of the display length is held back, and 15 is the most that four bits can
            // store. A length of 10 allows a precision of 9 and a length of 20 allows 15; a group
            // has no length to limit it.
            const int most = r->kind == OBJ_KIND_GROUP ? 15 : std::min(15, pr_display_length(pr_widget(r)) - 1);
            if (value < 0 || value > most) return PR_E_RANGE;
            return data_type_write(chain, type, value, sign_byte);
        }
        case kPropSign:
            // Stored as the reading: 1 signed, 2 unsigned.
            return data_type_write(chain, type, precision, value != 0 ? 1 : 2);
        default: return PR_E_PROP;
    }
}

// ---- Tab-card membership -----------------------------------------------------------------------

int pr_card_get(PropRequest* r) {
    TabCardExt* card = tab_object_card(obj_header(r->object));
    if (r->flags & PR_F_SET_MODE) {
        if (r->kind == OBJ_KIND_WIDGET) {
            const FieldRecord* w = pr_widget(r);
            // Tab cards, widgets of type 21 and grid columns cannot be put on a card. Their card
            // can still be read, because the test applies in set mode only.
            if (w->widget_type == WT_TAB_CARD || w->widget_type == 21 || (w->widget_flags & WIDGET_GRID_COLUMN) != 0)
                return PR_E_NO_SET;
        }
    }
    return pr_value_objid(r, OBJ_KIND_WIDGET, card != nullptr ? card->widget : nullptr);
}

namespace {

constexpr int kTabOpCardMembers = 6;  // with the card's record (TabCardExt)
constexpr int kTabOpDetached = 7;

// Repaints an object that joined or left a card: a widget's elements, a
// box's rows (the screen's), a label's cells.
void repaint_object(int kind, void* object) {
    switch (kind) {
        case OBJ_KIND_WIDGET: {
            auto* w = static_cast<FieldRecord*>(object);
            // Elements are invalidated one by one, so the whole widget is redrawn wherever its
            // elements lie.
            for (int k = 0; k < w->element_count; ++k) fld_elem_invalidate(&w->elements[k]);
            break;
        }
        case OBJ_KIND_LABEL: scr_text_area_repaint(static_cast<TextArea*>(object)); break;
        case OBJ_KIND_BOX:
            if (ScreenRecord* s = obj_header(object)->owner; s != nullptr) s->flags |= SCR_REDRAW;
            break;
        default: break;
    }
}

}  // namespace

// A value of 0 takes the object off its card; another value is the id of the card it is to join.
// The checks for joining all come before the attach, so a refused card leaves the membership as it
// was.
int pr_card_set(PropRequest* r) {
    ScreenObject* object = obj_header(r->object);
    // Fetched before the detach, because the notice below still needs the card the object has
    // left.
    TabCardExt* old_card = tab_object_card(object);
    if (r->int_value == 0) {
        if (old_card == nullptr) return 0;
        tab_widget_detach(object);
        repaint_object(r->kind, r->object);
        // Two notices go out after a detach: one for the card that lost a member and one for the
        // object itself. Joining sends only the card's.
        pr_control(PI_CTL_TAB_CARDS, kTabOpCardMembers, old_card);
        pr_control(PI_CTL_TAB_CARDS, kTabOpDetached, r->object);
        return 0;
    }
    ObjIdNode* node = pr_id_find(pr_registry(r), r->int_value);
    if (node == nullptr || node->kind != OBJ_KIND_WIDGET) return PR_E_OBJ_TYPE;
    auto* card_widget = static_cast<FieldRecord*>(node->object);
    TabCardExt* card = card_widget->widget_type == WT_TAB_CARD ? tab_card_ext(card_widget) : nullptr;
    if (card == nullptr) return PR_E_OBJ_TYPE;
    // A card and its members must belong to the same screen.
    if (card_widget->header.owner != object->owner) return PR_E_BEYOND_SCREEN;
    BoxObject* deck = tab_card_deck_box(card);
    // The object must already lie inside the card's deck; setting the card does not move it there.
    if (deck == nullptr || obj_encloses(object, deck) == 0) return PR_E_PROP_VAL;
    tab_widget_attach(deck, card_widget, card, object);
    repaint_object(r->kind, r->object);
    pr_control(PI_CTL_TAB_CARDS, kTabOpCardMembers, card);
    return 0;
}

// ---- XML tag ---------------------------------------------------------------------------------

int pr_xml_tag_get(PropRequest* r) { return pr_edit_get(r); }

int pr_xml_tag_set(PropRequest* r) {
    const char* text = r->str_value != nullptr ? r->str_value : "";
    if (text[0] != '\0') {
        // The cast keeps characters above 127 from reaching isalpha as negative numbers, for which
        // it is not defined.
        const auto first = static_cast<unsigned char>(text[0]);
        // The first character has a narrower choice than the rest: "_x-1" is accepted, while "2nd"
        // and "-x" are refused. Empty text skips the checks and removes the tag.
        if (std::isalpha(first) == 0 && first != '_' && first != ':') return PR_E_PROP_VAL;
        for (const char* p = text + 1; *p != '\0'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (std::isalnum(c) == 0 && c != '-' && c != '.' && c != ':' && c != '_') return PR_E_PROP_VAL;
        }
    }
    return pr_edit_set(r);
}

// ---- Tab stops -------------------------------------------------------------------------------

namespace {

// The primary and alternate tab stops of one direction share a record, "primary|alternate"; this
// tells which half a property means.
bool alternate_part(int property) { return property == kPropAltNextTab || property == kPropAltPrevTab; }
// Next and previous stops have a record each, so four properties map to two codes.
int tab_code(int property) {
    return property == kPropNextTab || property == kPropAltNextTab ? kCodeNextTab : kCodePrevTab;
}

}  // namespace

int pr_tab_pair_get(PropRequest* r, const char* text, int property) {
    // The first bar divides the text. "name|total" gives "name" as the primary and "total" as the
    // alternate; without a bar all of it is the primary and the alternate is empty.
    const char* bar = std::strchr(text, '|');
    char* buffer = fld_tmp_buffer();
    if (alternate_part(property)) {
        std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", bar != nullptr ? bar + 1 : "");
    } else {
        const size_t n = bar != nullptr ? static_cast<size_t>(bar - text) : std::strlen(text);
        std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%.*s", static_cast<int>(n), text);
    }
    return pr_value_str(r, buffer);
}

// Replaces one half of the pair in place. The buffer must hold FLD_TMP_BUFFER_SIZE bytes, since
// the result can be longer than the text that was there. On an error it is left as it was.
int pr_tab_pair_build(PropRequest* r, char* text, int property) {
    const char* bar = std::strchr(text, '|');
    std::string primary = bar != nullptr ? std::string(text, static_cast<size_t>(bar - text)) : std::string(text);
    std::string alternate = bar != nullptr ? std::string(bar + 1) : std::string();
    (alternate_part(property) ? alternate : primary) = r->str_value != nullptr ? r->str_value : "";
    std::string whole;
    // A bar is written only between two parts. A single part is stored alone, so it reads back as
    // the primary.
    if (primary.empty()) {
        whole = alternate;
    } else if (alternate.empty()) {
        whole = primary;
    } else {
        whole = primary + "|" + alternate;
    }
    if (whole.size() > kTabPairMax) return PR_E_ERROR;
    std::snprintf(text, FLD_TMP_BUFFER_SIZE, "%s", whole.c_str());
    return 0;
}

int pr_tab_stop_get(PropRequest* r) {
    return pr_tab_pair_get(r, record_text(*pr_chain(r), tab_code(r->property)), r->property);
}

int pr_tab_stop_set(PropRequest* r) {
    char text[FLD_TMP_BUFFER_SIZE];
    // The record's text is copied to a local buffer because pr_tab_pair_build writes its result
    // over it.
    std::snprintf(text, sizeof text, "%s", record_text(*pr_chain(r), tab_code(r->property)));
    if (const int rc = pr_tab_pair_build(r, text, r->property); rc < 0) return rc;
    // When both halves have become empty the record is removed.
    const int rc = edit_put_at(pr_chain(r), tab_code(r->property), -1, 0, text[0] != '\0' ? text : nullptr, 0);
    return rc == 0 ? 0 : PR_E_ERROR;
}

// ---- Selection groups ---------------------------------------------------------------------------

namespace {

constexpr int kPropAutotab = 126;
constexpr int kPropValided = 325;
constexpr int kPropMdt = 326;
constexpr int kPropNumOccurrences = 115;
constexpr int kPropNumSelections = 356;

GroupRecord* core_group_of(PropRequest* r) { return static_cast<GroupRecord*>(r->object); }

uint8_t group_flag(int property) {
    switch (property) {
        case kPropAutotab: return GP_AUTOTAB;
        case kPropValided: return GP_VALIDATED;
        // Serves kPropMdt, the third property the callers pass; they must not ask for others,
        // which would land here as well.
        default: return GP_MODIFIED;
    }
}

// Carries the count through the walk over a group's items, which knows nothing of the index that
// is wanted.
struct CoreMemberSearch {
    int wanted;
    int seen;
    int field_number;   // of the index-th item, 0 while not found
};

int group_member_visit(int field_number, int, void* data) {
    auto* search = static_cast<CoreMemberSearch*>(data);
    // Returning 0 lets the walk go on and 1 ends it. With wanted at 3, the first two items only
    // raise seen and the third leaves its field number.
    if (++search->seen != search->wanted) return 0;
    search->field_number = field_number;
    return 1;
}

}  // namespace

int pr_group_get(PropRequest* r) {
    GroupRecord* g = core_group_of(r);
    ScreenRecord* screen = g->header.owner;
    switch (r->property) {
        case kPropNumOccurrences:
            if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
            // For a selection group this property counts the items selected, not the items it has.
            return pr_value_int(r, PR_T_INT, grp_selected_count(g));
        case kPropAutotab:
        case kPropValided:
        case kPropMdt: return pr_value_int(r, PR_T_BOOL, (g->flags & group_flag(r->property)) != 0 ? 1 : 0);
        case kPropNumSelections: {
            const uint8_t bits = g->flags & (GP_SINGLE | GP_ZERO_OR_ONE);
            // Both bits together mean none or one and read as 0, GP_SINGLE alone means exactly one
            // and reads as 1; what is left reads as 2, any number.
            const int value = bits == GP_SINGLE ? 1 : bits == (GP_SINGLE | GP_ZERO_OR_ONE) ? 0 : 2;
            return pr_value_int(r, PR_T_INT, value);
        }
        case 128: {   // member
            if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
            if (r->index < 1) return -7;
            CoreMemberSearch search{r->index, 0, 0};
            grp_items_walk_on(screen, g->number, group_member_visit, &search, 0);
            const int field_number = search.field_number;
            // The number stays 0 when the group has fewer items than the index. Field numbers
            // count from 1 and the element table from 0, so the upper bound itself is still valid.
            if (field_number <= 0 || field_number > screen->element_count) return -7;
            return pr_value_objid(r, OBJ_KIND_WIDGET, screen->elements[field_number - 1]->field);
        }
        default: return PR_E_PROP;
    }
}

int pr_group_set(PropRequest* r) {
    GroupRecord* g = core_group_of(r);
    ScreenRecord* screen = g->header.owner;
    switch (r->property) {
        case kPropAutotab:
        case kPropValided:
        case kPropMdt:
            if (r->int_value != 0) {
                g->flags |= group_flag(r->property);
            } else {
                g->flags &= static_cast<uint8_t>(~group_flag(r->property));
            }
            return 0;
        case kPropNumSelections: {
            uint8_t bits = 0;
            switch (r->int_value) {
                case 0: bits = GP_SINGLE | GP_ZERO_OR_ONE; break;
                case 1: bits = GP_SINGLE; break;
                case 2: {
                    const int first = g->first_member;
                    // Radio buttons cannot be set to any number of selections, and the first
                    // member stands for the group. When its index lies outside the element table
                    // the test is skipped.
                    if (first >= 0 && first < screen->element_count &&
                        screen->elements[first]->field->widget_type == WT_RADIO_BUTTON)
                        return PR_E_PROP_VAL;
                    bits = 0;
                    break;
                }
                default: return PR_E_PROP_VAL;
            }
            // The two selection bits are replaced and the other flags of the group are kept.
            g->flags = static_cast<uint8_t>((g->flags & ~(GP_SINGLE | GP_ZERO_OR_ONE)) | bits);
            // The screen's structure is brought up to date after the flags have changed.
            scr_fixup_structure(screen);
            return 0;
        }
        default: return PR_E_NO_SET;
    }
}

// ---- Table views -------------------------------------------------------------------------------

int pr_table_view_member_get(PropRequest* r) {
    if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
    if (r->index < 1) return -7;
    auto* view = static_cast<ScreenTableView*>(r->object);
    FieldRecord* member = view->first_member;
    // The members form a chain whose links sit in the members' own extension records. Index 1 is
    // the first member and index 3 follows two links; a missing link ends the chain and gives -7.
    for (int k = 1; member != nullptr && k < r->index; ++k) {
        auto* link = reinterpret_cast<TableViewMember*>(ext_find(member->header.ext, EXT_TABLE_VIEW));
        member = link != nullptr ? link->next_member : nullptr;
    }
    if (member == nullptr) return -7;
    return pr_value_objid(r, OBJ_KIND_WIDGET, member);
}

// ---- Synchronised groups ------------------------------------------------------------------------

namespace {

constexpr int kPropArraySize = 109;
constexpr int kPropMaxOccurrences = 114;
constexpr int kPropScrollIncrement = 116;
constexpr int kPropCircular = 118;
// The largest 32-bit signed number, stored as the maximum when a group is to have no limit.
constexpr int kCoreUnlimited = 2147483647;

}  // namespace

int pr_sync_get(PropRequest* r) {
    auto* g = static_cast<SyncGroup*>(r->object);
    switch (r->property) {
        case kPropArraySize: return pr_value_int(r, PR_T_INT, g->rows);
        case kPropMaxOccurrences: return pr_value_int(r, PR_T_INT, g->maximum);
        case kPropScrollIncrement: return pr_value_int(r, PR_T_INT, g->step);
        case kPropCircular: return pr_value_int(r, PR_T_BOOL, (g->flags & SYNC_CIRCULAR) != 0 ? 1 : 0);
        case kPropNumOccurrences: {
            if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
            FieldRecord* members[256];
            // The count is capped at the size of the array, so a larger count does not lead the
            // loop past its end.
            const int n = std::min(sync_group_members(g, members, 256), 256);
            int most = 0;
            // The group has as many occurrences as its fullest member; without members the answer
            // is 0.
            for (int k = 0; k < n; ++k) most = std::max(most, fld_widget_num_occurs(members[k]));
            return pr_value_int(r, PR_T_INT, most);
        }
        case 128: {   // member
            if (r->flags & PR_F_SET_MODE) return PR_E_NO_SET;
            FieldRecord* members[256];
            const int n = std::min(sync_group_members(g, members, 256), 256);
            if (r->index < 1 || r->index > n) return -7;
            return pr_value_objid(r, OBJ_KIND_WIDGET, members[r->index - 1]);
        }
        default: return PR_E_PROP;
    }
}

int pr_sync_set(PropRequest* r) {
    auto* g = static_cast<SyncGroup*>(r->object);
    int what = 0;
    int value = r->int_value;
    switch (r->property) {
        case kPropArraySize: {
            const int limit = sync_group_row_limit(g);
            // The upper limit applies only when it is above 0. A value below 1 is refused in
            // either case.
            if (value < 1 || (limit > 0 && value > limit)) return PR_E_PROP_VAL;
            what = SYNC_SET_ROWS;
            break;
        }
        case kPropMaxOccurrences:
            what = SYNC_SET_MAXIMUM;
            // Zero and negative numbers ask for no limit, so after this setting the property reads
            // back as 2147483647.
            if (value <= 0) value = kCoreUnlimited;
            break;
        case kPropScrollIncrement: what = SYNC_SET_STEP; break;
        case kPropCircular:
            what = SYNC_SET_CIRCULAR;
            value = value != 0 ? 1 : 0;
            break;
        default: return PR_E_NO_SET;
    }
    // The step is not checked in this function, so a value that sync_group_set refuses turns up
    // here as PR_E_PROP_VAL.
    return sync_group_set(g, what, value) == 0 ? 0 : PR_E_PROP_VAL;
}

// ---- Splitters and panes --------------------------------------------------------------------------

namespace {

// Splitter and pane properties are answered through this one hook. While it is null, they do not
// exist for a get and cannot be set.
PrFramesetHook g_frameset_hook = nullptr;

}  // namespace

// Returns the hook that was there before, so the caller can put it back later; null uninstalls.
PrFramesetHook pr_frameset_hook_set(PrFramesetHook hook) { return std::exchange(g_frameset_hook, hook); }
PrFramesetHook pr_frameset_hook() { return g_frameset_hook; }

// The hook receives get and set requests alike and tells them apart by the first argument: 6 here
// for a get and 7 below for a set.
int pr_frameset_get(PropRequest* r) { return g_frameset_hook != nullptr ? g_frameset_hook(6, r) : PR_E_PROP; }
int pr_frameset_set(PropRequest* r) { return g_frameset_hook != nullptr ? g_frameset_hook(7, r) : PR_E_NO_SET; }

// ---- The application ------------------------------------------------------------------------------

int pr_max_bundles_get(PropRequest* r) { return bnd_prop_max_bundles_get(r); }
// The bundle limit is handed to the bundle code for both get and set, so its range is not checked
// here.
int pr_max_bundles_set(PropRequest* r) { return bnd_prop_max_bundles_set(r); }
