// Effective colours and window emphasis; see colours.h.
#include "interaction/colours.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/video.h"
#include "interaction/dirty.h"
#include "interaction/refresh.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_display.h"

namespace {

constexpr uint32_t kAllBits = 0xFFFFFFFFu;
// Resolving a foreground ANDs the attribute with this, so the bits set here survive and the others
// are cleared first, including everything above bit 15.
constexpr uint32_t kForegroundKeep = 0xE708;
constexpr uint32_t kBackgroundMask = B_COLOR | B_INHERITED | B_HILIGHT;
constexpr uint32_t kNamedBackgroundBits = 0x8700;
constexpr uint32_t kBackgroundPart = B_COLOR | B_HILIGHT;
constexpr uint32_t kDefaultShadow = DIM | WHITE;
// Bit of option EMPHASIS that concerns the active window. The remaining bits, taken without it,
// concern the windows that are not active, so the code below tests the two parts apart.
constexpr int kEmphasisActiveBit = 4;

// Default colour classes.
constexpr int kClassScreenBackground = 1;
constexpr int kClassScreenBorder = 15;
constexpr int kClassStaticLabel = 11;

// A display without this hook counts as having no such menu, so the emphasis functions then work
// normally.
bool colours_char_menu_shown() {
    const DisplayHooks& h = scr_display_hooks();
    return h.char_menu_shown != nullptr && h.char_menu_shown();
}

bool is_ldb(const ScreenRecord* screen) { return screen != nullptr && (screen->flags & SCR_LDB) != 0; }

// Without an installed hook the result is 0. Notices go out through here with a pointer to the
// live object, so a hook can change what the caller reads afterwards.
int colours_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(operation, value, data) : 0;
}

// The default colour code of a class, as the report writer may change it.
int class_code(int cls, void* object, bool ask_report_writer) {
    // Packs the class into the second byte and the type into the low byte; clr_resolve takes them
    // apart again. Class 11 gives 2816 plus CLR_TYPE_DEFAULT.
    const int code = cls * 256 + CLR_TYPE_DEFAULT;
    if (!ask_report_writer) return code;
    // The hook's result replaces the whole code, so it may name another class or type; without a
    // hook the default code stands.
    auto report = scr_window_hooks().report_event;
    return report != nullptr ? report(RW_EV_DEFAULT_COLOUR, code, object) : code;
}

// Maps a widget type to the class that selects its row in the colour map. Types may share a class,
// as 10 and 11 do, and a type not listed falls to class 3.
int widget_class(int widget_type) {
    switch (widget_type) {
        case 1: case 21: return 2;
        case 3: return 4;
        case 4: return 5;
        case 5: return 6;
        case 6: return 7;
        case 7: return 14;
        case 8: return 8;
        case 9: return 9;
        case 10: case 11: return 10;
        case 12: return 16;
        case 13: return 30;
        case 15: return 31;
        case 20: return 29;
        default: return 3;  // plain and single-line text
    }
}

// The first flag that matches wins, so the order of the tests counts: a box with both BOX_CHART
// and BOX_BOX is class 17, not 12. Only a layout box asks the report writer.
int box_class(uint32_t flags, bool* ask) {
    *ask = false;
    if (flags & BOX_CHART) return 17;
    if (flags & BOX_GRID) return 18;
    if (flags & BOX_TAB_DECK) return 32;
    if (flags & BOX_LAYOUT) {
        *ask = true;
        return 19;
    }
    if (flags & BOX_BOX) return 12;
    return 13;  // lines
}

// The value of a colour item: the type, the class for type 2, 0x8000 for a background.
int colour_value(ExtRecord* attributes, int code, bool background, int default_code, char* name) {
    const int type = clr_edit_read(attributes, code, name);
    // No item gives plain 0, without the background bit, so callers can test for 0 to learn that
    // the object has no colour item of its own.
    if (type == CLR_TYPE_NONE) return 0;
    int value = type == CLR_TYPE_DEFAULT ? default_code : type;
    if (background) value |= CLR_VALUE_BACKGROUND;
    return value;
}

// Linear search; when two rows carry the same key, the first one wins.
const ColourMapEntry* map_find(int key) {
    for (const ColourMapEntry& e : clr_colour_map())
        if (e.key == key) return &e;
    return nullptr;
}

const NamedColour* named_find(const std::string& name) {
    for (const NamedColour& c : clr_named_colours())
        if (c.name == name) return &c;
    return nullptr;
}

// Follows a named colour through the named-colour table's aliases: true with
// the colour's attribute when the chain ends at a row without alias; false
// otherwise, `name` then holding the last name reached.
bool named_resolve(std::string* name, uint32_t* attribute) {
    // The step limit ends a chain of aliases that runs in a circle: after CLR_ALIAS_STEPS + 1
    // lookups the colour counts as not found. On failure the attribute is left untouched.
    for (int step = 0; step <= CLR_ALIAS_STEPS; ++step) {
        const NamedColour* row = named_find(*name);
        if (row == nullptr) return false;
        if (!row->has_alias) {
            *attribute = static_cast<uint32_t>(row->value);
            return true;
        }
        *name = row->alias;
    }
    return false;
}

// Edges are inclusive on all four sides.
struct ColoursRect {
    int top, left, bottom, right;
};

// The rectangle a container search starts from. A widget is taken with the bounds of its whole
// field, while clr_element_attr looks at each occurrence by itself. False for a field without
// elements and for other kinds of object.
bool object_rect(ScreenObject* object, ColoursRect* out) {
    switch (object->kind) {
        case OBJ_KIND_WIDGET: {
            // The cast is right only while the kind matches the record and the common header stays
            // its first member; the same holds for the two casts below.
            auto* field = reinterpret_cast<FieldRecord*>(object);
            if (field->element_count == 0 || field->elements == nullptr) return false;
            const ElementBounds b = dsp_field_bounds(field);
            *out = {b.first_line, b.first_column, b.last_line, b.last_column};
            return true;
        }
        case OBJ_KIND_LABEL: {
            auto* label = reinterpret_cast<TextArea*>(object);
            *out = {label->line, label->column, label->line, label->column + label->length - 1};
            return true;
        }
        case OBJ_KIND_BOX: {
            auto* box = reinterpret_cast<BoxObject*>(object);
            *out = {box->top, box->left, box->bottom, box->right};
            return true;
        }
        default:
            return false;
    }
}

// The boxes that enclose what lies inside them.
constexpr uint32_t kContainerKinds = BOX_BOX | BOX_GRID | BOX_TAB_DECK;

// Inclusive edges need the + 1: rows 2 to 4 and columns 5 to 14 make 3 * 10 = 30 cells.
long box_area(const BoxObject* box) {
    return static_cast<long>(box->bottom - box->top + 1) * (box->right - box->left + 1);
}

// The innermost enclosing box of a rectangle, not counting `self`.
BoxObject* container_at(ScreenRecord* screen, const ColoursRect& r, const void* self) {
    // clr_screen_refresh sets this flag when a box has colours that matter. Without it the search
    // is skipped and callers fall back to the screen's background.
    if (screen == nullptr || (screen->flags & SCR_BOX_COLOURS) == 0) return nullptr;
    BoxObject* best = nullptr;
    long best_area = 0;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        // A box would enclose its own rectangle, so `self` is passed over; lines, charts and
        // layouts are no containers.
        if (box == self || (box->flags & kContainerKinds) == 0) continue;
        // The box must hold the whole rectangle, shared edges included; an overlap is not enough.
        if (box->top > r.top || box->bottom < r.bottom || box->left > r.left || box->right < r.right) continue;
        const long area = box_area(box);
        // The smallest enclosing box is the innermost. With equal areas the <= lets the later box
        // in the list win.
        if (best == nullptr || area <= best_area) {
            best = box;
            best_area = area;
        }
    }
    return best;
}

// The background part an inheriting object takes.
uint32_t inherited_background(ScreenObject* object, ScreenRecord* screen) {
    // Only colour and highlight bits are returned. Callers replace just those and leave
    // B_INHERITED set, so the next refresh takes the container's background afresh.
    BoxObject* box = clr_container_of(object);
    const uint32_t from = box != nullptr ? box->attribute : static_cast<uint32_t>(screen->background);
    return from & kBackgroundPart;
}

// Resolves the foreground and background items of an object into its attribute.
uint32_t apply_colours(uint32_t attribute, int foreground, const char* fg_name, int background, const char* bg_name) {
    // Both items collect into one mask and one set of bits before the attribute is touched. An
    // item value of 0 changes neither, so an object without colour items gets its attribute back
    // unchanged.
    uint32_t mask = kAllBits;
    uint32_t add = 0;
    clr_resolve(foreground, &mask, &add, fg_name);
    clr_resolve(background, &mask, &add, bg_name);
    return (attribute & mask) | add;
}

void mark_box_rows(BoxObject* box) {
    for (int line = box->top; line <= box->bottom; ++line)
        dsp_mark_dirty_span(box->header.owner, line, box->left, box->right - box->left + 1);
}

// The cells the emphasis shadow of a window takes, marked for repaint.
void mark_shadow(ScreenRecord* screen) {
    // A screen without a viewport has no place on the display, hence no shadow to mark.
    if (screen->view_first_line == VIEWPORT_UNSET) return;
    const int top = screen->view_first_line + screen->line_offset;
    const int bottom = screen->view_last_line + screen->line_offset;
    const int left = screen->view_first_column + screen->column_offset;
    const int right = screen->view_last_column + screen->column_offset;
    // The shadow is two columns to the right of the window and one row below it, shifted right by
    // two. A window on rows 5 to 10 and columns 20 to 40 marks columns 41 to 42 of rows 5 to 10,
    // then row 11 from column 22 to 42.
    dsp_mark_dirty_rect(top, right + 1, bottom, right + 2);
    dsp_mark_dirty_rect(bottom + 1, left + 2, bottom + 1, right + 2);
}

// Runs after the emphasis flag has changed and marks what that change affects. The current element
// is invalidated whatever the option says; the rest depends on its bits.
void emphasis_repaint(ScreenRecord* screen) {
    const int option = opt_get(EMPHASIS);
    if (screen->current_element != nullptr) dsp_element_invalidate(screen->current_element);
    if (option & kEmphasisActiveBit) screen->flags |= SCR_REDRAW;
    const int rest = option & ~kEmphasisActiveBit;
    // With the active bit taken out, exactly 1 redraws all screens below, and another nonzero
    // value repaints the shadow. Option 5 therefore redraws this screen and those below it.
    if (rest == 1) {
        for (ScreenRecord* below = screen->below; below != nullptr; below = below->below) below->flags |= SCR_REDRAW;
    } else if (rest != 0) {
        mark_shadow(screen);
    }
}

// The entry holds two 16-bit values, high byte first: an AND mask, then an OR value. Bytes F0 FF
// 00 07 keep the bits of 0xF0FF and set 0x0007. Attribute bits above bit 15 are dropped.
uint32_t apply_pair(uint32_t attribute, int entry) {
    const VideoValue v = video_entry(entry);
    if (v.bytes == nullptr || v.size < 4) return attribute;  // an empty entry has only its terminator
    const uint32_t and_mask = static_cast<uint32_t>(v.bytes[0] << 8 | v.bytes[1]);
    const uint32_t or_value = static_cast<uint32_t>(v.bytes[2] << 8 | v.bytes[3]);
    return (attribute & and_mask) | or_value;
}

}  // namespace

// ---- Colour values -------------------------------------------------------------------

int clr_edit_read(ExtRecord* attributes, int code, char* name) {
    // The name is emptied first, so it is a valid empty string for a missing item or a type other
    // than named.
    if (name != nullptr) name[0] = '\0';
    const uint8_t* item = edit_find(attributes, code);
    // Byte 0 is the item's full length and byte 2 the type, so an item shorter than 3 bytes has no
    // type to read.
    if (item == nullptr || item[0] < 3) return CLR_TYPE_NONE;
    const int type = item[2];
    if (type == CLR_TYPE_NAMED && name != nullptr) {
        const auto* text = reinterpret_cast<const char*>(item + 3);
        // The text starts at byte 3 and ends at a NUL or at the item's end, whichever comes first:
        // an item of length 8 holds at most 5 characters.
        const size_t length = strnlen(text, static_cast<size_t>(item[0] - 3));
        std::memcpy(name, text, length);
        name[length] = '\0';
    }
    return type;
}

// Returns -1 for a null screen or a foreign code and 0 when the item is absent. clr_resolve treats
// both as nothing to do.
int clr_screen_color(ScreenRecord* screen, int code, char* name) {
    if (screen == nullptr) return -1;
    switch (code) {
        case CLR_CODE_BACKGROUND:
            return colour_value(screen->header.ext, code, true, class_code(kClassScreenBackground, screen, false), name);
        case CLR_CODE_BORDER_FOREGROUND:
            return colour_value(screen->header.ext, code, false, class_code(kClassScreenBorder, screen, false), name);
        case CLR_CODE_BORDER_BACKGROUND:
            return colour_value(screen->header.ext, code, true, class_code(kClassScreenBorder, screen, false), name);
        default:
            return -1;
    }
}

int clr_field_color(FieldRecord* field, int code, char* name) {
    if (field == nullptr || (code != CLR_CODE_FOREGROUND && code != CLR_CODE_BACKGROUND)) return -1;
    const int type = field->widget_type;
    // Only these two widget types let the report writer replace their default class.
    const bool ask = type == WT_DYNAMIC_LABEL || type == WT_PUSH_BUTTON;
    return colour_value(field->header.ext, code, code == CLR_CODE_BACKGROUND,
                        class_code(widget_class(type), field, ask), name);
}

int clr_label_color(TextArea* label, int code, char* name) {
    if (label == nullptr || (code != CLR_CODE_FOREGROUND && code != CLR_CODE_BACKGROUND)) return -1;
    return colour_value(label->header.ext, code, code == CLR_CODE_BACKGROUND,
                        class_code(kClassStaticLabel, label, true), name);
}

int clr_box_color(BoxObject* box, int code, char* name) {
    if (box == nullptr || (code != CLR_CODE_FOREGROUND && code != CLR_CODE_BACKGROUND)) return -1;
    bool ask = false;
    const int cls = box_class(box->flags, &ask);
    return colour_value(box->header.ext, code, code == CLR_CODE_BACKGROUND, class_code(cls, box, ask), name);
}

// Narrows `mask` and extends `add` for one colour value, so calls for foreground and background
// can be chained before the result is applied. A value of 0, a negative one, or the background bit
// alone leaves both as they are and returns 0.
int clr_resolve(int value, uint32_t* mask, uint32_t* add, const char* name) {
    if (value <= 0 || (value & ~CLR_VALUE_BACKGROUND) == 0) return 0;
    const bool background = (value & CLR_VALUE_BACKGROUND) != 0;
    int type = value & 0xFF;
    std::string colour = name != nullptr ? name : "";
    bool resolved = false;
    uint32_t attribute = 0;
    const int original_type = type;

    if (type != CLR_TYPE_NAMED) {
        // The key is the whole second byte, so a background bit of 0x8000 is part of it: class 11
        // looks up key 11 for its foreground and 139 for its background.
        const ColourMapEntry* row = map_find((value >> 8) & 0xFF);
        // A row with a name sends the search on to the named colours, and one without supplies its
        // attribute directly. No row, or a row of kind CLR_MAP_KIND_NONE, leaves the colour
        // unresolved.
        if (row != nullptr && row->has_name) {
            if (row->kind != CLR_MAP_KIND_NONE) {
                colour = row->name;
                type = CLR_TYPE_NAMED;
            }
        } else if (row != nullptr && row->kind != CLR_MAP_KIND_NONE) {
            attribute = static_cast<uint32_t>(row->value);
            resolved = true;
        }
    }
    if (!resolved && type == CLR_TYPE_NAMED) {
        resolved = named_resolve(&colour, &attribute);
        // The named table holds colours in foreground position, so a background is shifted up:
        // 0x0004 becomes 0x0400, and 0x000F is cut to 0x0700. B_INHERITED is carried over
        // unshifted. Values straight from the colour map are not shifted.
        if (resolved && background)
            attribute = ((attribute << 8) & kNamedBackgroundBits) | (attribute & B_INHERITED);
    }

    // An unresolved colour still replaces the old bits, with this substitute; the object does not
    // keep its former colour.
    if (!resolved) attribute = CLR_UNRESOLVED_ATTR;
    if (background) {
        *mask &= ~kBackgroundMask;
        *add |= attribute & B_BACKATT;
    } else {
        *mask &= kForegroundKeep;
        *add |= attribute & 0xFFFF & ~static_cast<uint32_t>(B_BACKATT);
    }
    // Nonzero tells the caller that the substitute was used. A default colour whose map row led to
    // an unknown name reports CLR_TYPE_NAMED, not its original type.
    return resolved ? 0 : (type != CLR_TYPE_NAMED ? original_type : CLR_TYPE_NAMED);
}

int clr_color_resolve(int value, uint32_t* attribute, const char* name, char* text) {
    // The text is emptied before the early return, so the caller can test it in each case. The
    // attribute is changed even when the colour does not resolve.
    text[0] = '\0';
    if (value <= 0 || (value & ~CLR_VALUE_BACKGROUND) == 0) return 0;
    uint32_t mask = 0xFFFFFFFFu;
    uint32_t add = 0;
    const int result = clr_resolve(value, &mask, &add, name);
    *attribute = (*attribute & mask) | add;
    // A colour the tables resolve is in the attribute's colour bits now. A
    // name they do not know (a system colour such as "ButtonFace", or the
    // name an alias chain ends at) is handed on as text for the driver.
    if (result == 0) return 0;
    // clr_resolve keeps the name it reached to itself, so the start of the chain is found again
    // here, under the same conditions on the map row.
    bool named = (value & 0xFF) == CLR_TYPE_NAMED;
    std::string colour = named && name != nullptr ? name : "";
    if (!named) {
        const ColourMapEntry* row = map_find((value >> 8) & 0xFF);
        named = row != nullptr && row->has_name && row->kind != CLR_MAP_KIND_NONE;
        if (named) colour = row->name;
    }
    if (named) {
        uint32_t unused = 0;
        // Called only for its effect on `colour`, which moves to the end of the chain. If "Panel"
        // is an alias of "ButtonFace" and that has no row, the text becomes "ButtonFace".
        named_resolve(&colour, &unused);
        const size_t length = std::min(colour.size(), static_cast<size_t>(CLR_NAME_MAX));
        std::memcpy(text, colour.data(), length);
        text[length] = '\0';
    }
    return result;
}

// ---- Elements, labels, boxes, screens ----------------------------------------------------

uint32_t clr_element_attr(ElementRecord* element) {
    if (element == nullptr) return 0;
    // Once computed, the stored attribute is final until the flag is cleared by an invalidate or a
    // screen refresh.
    if (element->state & STATE_ATTR_COMPUTED) return element->attribute;
    FieldRecord* field = element->field;
    if (field == nullptr) return element->attribute;
    char fg_name[CLR_NAME_MAX + 1];
    char bg_name[CLR_NAME_MAX + 1];
    const int fg = clr_field_color(field, CLR_CODE_FOREGROUND, fg_name);
    const int bg = clr_field_color(field, CLR_CODE_BACKGROUND, bg_name);
    // The mask and bits are kept apart here, rather than applied at once, because the loop below
    // reuses them for the other occurrences.
    uint32_t mask = kAllBits;
    uint32_t add = 0;
    clr_resolve(fg, &mask, &add, fg_name);
    clr_resolve(bg, &mask, &add, bg_name);
    const uint32_t result = (element->attribute & mask) | add;
    // Without inheritance the result depends on this element alone, so only this one is stored and
    // flagged.
    if ((result & B_INHERITED) == 0) {
        element->attribute = result;
        element->state |= STATE_ATTR_COMPUTED;
        return result;
    }
    ScreenRecord* screen = field->header.owner;
    // With no owner there is no background to inherit. The result is not flagged, so it is worked
    // out again at the next call.
    if (screen == nullptr) return result;
    // The colour items belong to the field, so one pass completes all occurrences still open. Each
    // looks for its own container, since an array may reach across several boxes.
    for (int i = 0; i < field->element_count; ++i) {
        ElementRecord& e = field->elements[i];
        if (e.state & STATE_ATTR_COMPUTED) continue;
        const ColoursRect r{e.line, e.column, e.line, e.column + field->length - 1};
        BoxObject* box = container_at(screen, r, nullptr);
        const uint32_t from = box != nullptr ? box->attribute : static_cast<uint32_t>(screen->background);
        e.attribute = (((e.attribute & mask) | add) & ~kBackgroundPart) | (from & kBackgroundPart);
        e.state |= STATE_ATTR_COMPUTED;
    }
    return element->attribute;
}

void clr_element_attr_set(ElementRecord* element, uint32_t attribute) {
    if (element == nullptr || element->attribute == attribute) return;
    // The old value is saved before the store because the notice goes out afterwards: the hook
    // finds the new value in the element and the old one in the notice.
    const uint32_t previous = element->attribute;
    element->attribute = attribute;
    ScreenRecord* screen = element->field != nullptr ? element->field->header.owner : nullptr;
    if (!is_ldb(screen)) {
        FldAttrNotice notice{element, previous, 0};
        colours_control(CTL_FIELD_ATTRIBUTE, 0, &notice);
    }
    // Only the painted state is dropped. STATE_ATTR_COMPUTED stays as it was, so on an element not
    // yet computed, clr_element_attr still lays the field's colours over this value.
    element->state &= static_cast<uint8_t>(~STATE_PAINT_VALID);
}

// Same course as clr_element_attr_set, but for the occurrence's own attribute; the last member of
// the notice is 1 here and 0 there, which tells the two apart.
void clr_element_override_set(ElementRecord* element, uint32_t attribute) {
    if (element == nullptr || element->occurrence_attribute == attribute) return;
    const uint32_t previous = element->occurrence_attribute;
    element->occurrence_attribute = attribute;
    ScreenRecord* screen = element->field != nullptr ? element->field->header.owner : nullptr;
    if (!is_ldb(screen)) {
        FldAttrNotice notice{element, previous, 1};
        colours_control(CTL_FIELD_ATTRIBUTE, 0, &notice);
    }
    element->state &= static_cast<uint8_t>(~STATE_PAINT_VALID);
}

// Null when the object has no rectangle or no container encloses it. The object itself is
// excluded, so a box gets the one around it.
BoxObject* clr_container_of(ScreenObject* object) {
    if (object == nullptr) return nullptr;
    ColoursRect r{};
    if (!object_rect(object, &r)) return nullptr;
    return container_at(object->owner, r, object);
}

// Drops the computed colours of all occurrences and invalidates each for painting as well, whereas
// clr_element_invalidate clears only the colour flag.
void clr_field_invalidate(FieldRecord* field) {
    if (field == nullptr) return;
    for (int i = 0; i < field->element_count; ++i) {
        ElementRecord& e = field->elements[i];
        e.state &= static_cast<uint8_t>(~STATE_ATTR_COMPUTED);
        dsp_element_invalidate(&e);
    }
}

void clr_element_invalidate(ElementRecord* element) {
    if (element != nullptr) element->state &= static_cast<uint8_t>(~STATE_ATTR_COMPUTED);
}

// Worked out anew at each call and stored nowhere. The border style shares its word with
// SCR_NO_CLEAR, which is removed before the rest serves as the starting attribute.
uint32_t clr_screen_border_attr(ScreenRecord* screen) {
    if (screen == nullptr) return ATTR_NORMAL;
    char fg_name[CLR_NAME_MAX + 1];
    char bg_name[CLR_NAME_MAX + 1];
    const int fg = clr_screen_color(screen, CLR_CODE_BORDER_FOREGROUND, fg_name);
    const int bg = clr_screen_color(screen, CLR_CODE_BORDER_BACKGROUND, bg_name);
    uint32_t attribute = apply_colours(screen->border_style & 0xFFFF & ~SCR_NO_CLEAR, fg, fg_name, bg, bg_name);
    // A border inherits straight from the screen's background, not from a box, so its attribute
    // can change when only the background does.
    if (attribute & B_INHERITED)
        attribute = (attribute & ~kBackgroundPart) | (static_cast<uint32_t>(screen->background) & kBackgroundPart);
    return attribute;
}

// Works from the outside in: the screen, then boxes, then elements and labels. Each stage may
// inherit from the one before, so the order must stay.
void clr_screen_refresh(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // The screen: its background colour, and a foreground that reads on it.
    char name[CLR_NAME_MAX + 1];
    const uint32_t old_background = static_cast<uint32_t>(screen->background);
    // Taken before the background is replaced, because an inheriting border reads it; later the
    // old value could no longer be found.
    const uint32_t old_border = clr_screen_border_attr(screen);
    const int bg = clr_screen_color(screen, CLR_CODE_BACKGROUND, name);
    if (bg != 0) {
        uint32_t mask = kAllBits;
        uint32_t add = 0;
        clr_resolve(bg, &mask, &add, name);
        uint32_t attribute = (old_background & mask) | add;
        const uint32_t colour = attribute & B_COLOR;
        // Cyan, yellow and white backgrounds get highlighted black as foreground, the others plain
        // white. The old foreground and highlight bits are cleared first so that they do not mix
        // with the new ones.
        const bool light = colour == B_CYAN || colour == B_YELLOW || colour == B_WHITE;
        attribute = (attribute & ~static_cast<uint32_t>(0x7 | HILIGHT)) | (light ? (BLACK | HILIGHT) : WHITE);
        // BLANK is no colour, so it is carried over from the old value whatever the resolving did
        // to it.
        attribute = (attribute & ~static_cast<uint32_t>(BLANK)) | (old_background & BLANK);
        screen->background = static_cast<int32_t>(attribute);
    }
    colours_control(XI_SCREEN_COLOURS, 0, screen);
    // Compared after the hook has run, so a change the hook makes to the screen also leads to a
    // redraw.
    if (static_cast<uint32_t>(screen->background) != old_background || clr_screen_border_attr(screen) != old_border)
        screen->flags |= SCR_REDRAW;

    // Boxes, and whether any has colours of its own: colour attributes, or a
    // background of its own in its display attribute that fills its inside
    // (a box drawn after the fields leaves its inside as it was). Every box's
    // own colours are resolved first, so that a box inheriting its background
    // finds its container's, however the list orders them; containers enclose
    // what they contain, so a larger box is resolved before a box inside it.
    screen->flags &= ~SCR_BOX_COLOURS;
    std::vector<std::pair<BoxObject*, uint32_t>> boxes;  // each box with its attribute before
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        char fg_name[CLR_NAME_MAX + 1];
        char bg_name[CLR_NAME_MAX + 1];
        const int fg = clr_box_color(box, CLR_CODE_FOREGROUND, fg_name);
        const int bgc = clr_box_color(box, CLR_CODE_BACKGROUND, bg_name);
        boxes.emplace_back(box, box->attribute);
        box->attribute = apply_colours(box->attribute, fg, fg_name, bgc, bg_name);
        const bool fills = (box->flags & kContainerKinds) != 0 && (box->flags & BOX_AFTER_FIELDS) == 0 &&
                           (box->attribute & B_INHERITED) == 0;
        // Hidden boxes do not switch the container search on. The flag must be settled over the
        // whole list before the inheriting boxes are completed, as container_at finds nothing
        // without it.
        if ((box->flags & BOX_HIDDEN_MASK) == 0 && (fg != 0 || bgc != 0 || fills)) screen->flags |= SCR_BOX_COLOURS;
    }
    // A box of 1200 cells comes before one of 150 inside it, so the outer background is final when
    // the inner one copies it. Boxes of equal area keep their list order.
    std::stable_sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) {
        return box_area(a.first) > box_area(b.first);
    });
    for (const auto& [box, old] : boxes) {
        if (box->attribute & B_INHERITED)
            box->attribute = (box->attribute & ~kBackgroundPart) | inherited_background(&box->header, screen);
        colours_control(XI_BOX_COLOURS, 0, box);
        // The saved attribute shows whether anything changed, the hook's changes included; a
        // refresh that alters nothing marks no rows.
        if (box->attribute != old) mark_box_rows(box);
    }

    // Elements: recomputed when next painted.
    ControlHook hook = xi_control_hook();
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* e = screen->elements != nullptr ? screen->elements[n - 1] : nullptr;
        if (e == nullptr) continue;
        // Attributes are not computed here: clearing the flag leaves that to clr_element_attr,
        // which then reads the box attributes completed above.
        e->state = static_cast<uint8_t>((e->state | STATE_REPAINT) & ~(STATE_ATTR_COMPUTED | STATE_PAINT_VALID));
        screen->flags |= SCR_REPAINT_ELEMENTS;
        if (hook != nullptr && !is_ldb(screen)) {
            // Sent whether or not a colour changed. The notice carries the occurrence's own
            // attribute when it is nonzero, else the element's.
            FldAttrNotice notice{e, e->occurrence_attribute != 0 ? e->occurrence_attribute : e->attribute, 0};
            hook(CTL_FIELD_ATTRIBUTE, 0, &notice);
        }
    }

    // Static labels.
    for (TextArea* label = screen->texts; label != nullptr; label = label->next) {
        char fg_name[CLR_NAME_MAX + 1];
        char bg_name[CLR_NAME_MAX + 1];
        const int fg = clr_label_color(label, CLR_CODE_FOREGROUND, fg_name);
        const int bgc = clr_label_color(label, CLR_CODE_BACKGROUND, bg_name);
        const uint32_t old = label->attribute;
        uint32_t attribute = apply_colours(label->attribute, fg, fg_name, bgc, bg_name);
        // Runs after the boxes, so the container's background copied here is already the final
        // one.
        if (attribute & B_INHERITED)
            attribute = (attribute & ~kBackgroundPart) | inherited_background(&label->header, screen);
        label->attribute = attribute;
        colours_control(XI_LABEL_COLOURS, 0, label);
        if (attribute != old) dsp_mark_dirty_span(screen, label->line, label->column, label->length);
    }
}

// ---- Window emphasis ----------------------------------------------------------------------

void scr_emphasis_on(ScreenRecord* screen) {
    if (screen == nullptr || colours_char_menu_shown()) return;
    // The flag is set before the repaint is requested. While the character menu is shown neither
    // happens, and the same goes for scr_emphasis_off.
    screen->flags |= SCR_EMPHASIS;
    emphasis_repaint(screen);
}

void scr_emphasis_off(ScreenRecord* screen) {
    if (screen == nullptr || colours_char_menu_shown()) return;
    screen->flags &= ~SCR_EMPHASIS;
    emphasis_repaint(screen);
}

void scr_emphasis_move(ScreenRecord* to, ScreenRecord* from) {
    scr_emphasis_on(to);
    // The previous window keeps its emphasis when the new one is a submenu, so both stay
    // emphasised together. With no new window, the previous one just loses it.
    if (from != nullptr && from != to && (to == nullptr || (to->flags & SCR_SUBMENU) == 0)) scr_emphasis_off(from);
}

// Three cases count: the screen carries the flag, nothing lies above it, or the only screen above
// is an emphasised submenu. Option EMPHASIS at 0 rules out all three.
int scr_is_emphasised(ScreenRecord* screen) {
    if (screen == nullptr || opt_get(EMPHASIS) == 0 || colours_char_menu_shown()) return 0;
    if (screen->flags & SCR_EMPHASIS) return 1;
    const ScreenRecord* above = screen->above;
    if (above == nullptr) return 1;
    return above->above == nullptr && (above->flags & SCR_SUBMENU) != 0 && (above->flags & SCR_EMPHASIS) != 0 ? 1 : 0;
}

// `kinds` names the option bits the caller's part of the window answers to. With option 5, kinds 4
// changes an active window only, and kinds 1 an inactive one only.
uint32_t scr_emphasis_attr(uint32_t attribute, int active, int kinds) {
    const int option = opt_get(EMPHASIS);
    if ((option & kinds) == 0 || colours_char_menu_shown()) return attribute;
    if (!active) {
        if (option & kinds & ~kEmphasisActiveBit) return apply_pair(attribute, VID_EMPHASIS_INACTIVE);
    } else if ((option & kEmphasisActiveBit) && (kinds & kEmphasisActiveBit)) {
        return apply_pair(attribute, VID_EMPHASIS_ACTIVE);
    }
    return attribute;
}

uint32_t scr_emphasis_shadow_attr() {
    const VideoValue v = video_entry(VID_SHADOW_ATTR);
    // The entry is one 16-bit attribute, high byte first; with fewer than two bytes the default
    // shadow is used.
    if (v.bytes == nullptr || v.size < 2) return kDefaultShadow;
    return static_cast<uint32_t>(v.bytes[0] << 8 | v.bytes[1]);
}
