// The font properties of the application, screens, widgets, display texts
// and boxes; see fontprops.h.
#include "props/fontprops.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"

namespace {

// The number and its two spellings all stand for a setting the object does not have itself. answer
// gives the number for a style that is neither on nor off, and font_apply takes the same number
// back, so a value that was read can be written again unchanged.
constexpr int kNotSet = 9999;
constexpr const char* kNotSetText = "9999";
constexpr const char* kNotSetWord = "Default";
constexpr int kMaxTenths = 32767;

// Holds only while the FONT_ style codes follow FONT_BOLD in the same order as the style
// properties follow P_BOLD.
int style_code(int property) { return FONT_BOLD + (property - P_BOLD); }

const char* default_word(const PropRequest* r) { return (r->flags & PR_F_SHOW_RANGE) != 0 ? kNotSetWord : kNotSetText; }

// Either spelling of "not set" leaves a value open.
bool not_set_text(std::string_view text) { return text.empty() || text == kNotSetText || text == kNotSetWord; }

// The text is copied, cut to the buffer size, before it is handed on: a font name can belong to
// the descriptor, which pr_font_get frees right afterwards, and a size text lives in a local array
// of answer.
int answer_text(PropRequest* r, const char* text) {
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", text);
    return pr_value_str(r, buffer);
}

// The value of one property of a descriptor; name_code is 1 for objects (the
// name they ask for) and 2 for the application (the device's name).
int answer(PropRequest* r, int handle, int name_code) {
    if (r->property == P_FONT_NAME) {
        const char* name = nullptr;
        font_desc_get(handle, name_code, nullptr, &name);
        return answer_text(r, name != nullptr && name[0] != '\0' ? name : default_word(r));
    }
    if (r->property == P_POINT_SIZE) {
        int tenths = 0;
        font_desc_get(handle, FONT_SIZE, &tenths, nullptr);
        // Zero is what font_apply stores for an open size, so it reads back as not set.
        if (tenths <= 0) return answer_text(r, default_word(r));
        char text[16];
        return answer_text(r, font_size_text(text, tenths));
    }
    int style = 0;
    font_desc_get(handle, style_code(r->property), &style, nullptr);
    const int value = style == FONT_STYLE_ON ? 1 : style == FONT_STYLE_OFF ? 0 : kNotSet;
    return pr_value_int(r, PR_T_INT, value);
}

// A size text in points as tenths, rounded; -1 when it is not a positive
// number that fits.
int tenths_of(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double points = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), points);
    // The number must use up the whole trimmed text: "12" passes, while "12pt" stops early and is
    // refused.
    if (error != std::errc() || end != text.data() + text.size()) return -1;
    // The added half makes the cast below round to the nearest tenth: 10.25 points become 103.0
    // and so 103 tenths, 12 points become 120.5 and so 120.
    const double tenths = points * 10 + 0.5;
    // The negated comparison also catches a NaN, which from_chars can read from text. The range
    // must be checked before the cast, because converting a double that does not fit an int is
    // undefined.
    if (!(tenths >= 1) || tenths > kMaxTenths) return -1;
    return static_cast<int>(tenths);
}

// Applies the request's new value to a descriptor: 0 or PR_E_PROP_VAL.
int font_apply(PropRequest* r, int handle, int name_code) {
    const std::string_view text = r->str_value != nullptr ? r->str_value : "";
    switch (r->property) {
        case P_FONT_NAME:
            // An empty name is refused for the application's default font, while for an object it
            // clears the name.
            if (name_code == FONT_DEVICE && text.empty()) return PR_E_PROP_VAL;
            font_desc_set(handle, name_code, 0, not_set_text(text) ? nullptr : r->str_value);
            return 0;
        case P_POINT_SIZE: {
            if (not_set_text(text)) {
                font_desc_set(handle, FONT_SIZE, 0, nullptr);
                return 0;
            }
            const int tenths = tenths_of(text);
            if (tenths < 0) return PR_E_PROP_VAL;
            font_desc_set(handle, FONT_SIZE, tenths, nullptr);
            return 0;
        }
        default: {
            int style = 0;
            switch (r->int_value) {
                case 0: style = FONT_STYLE_OFF; break;
                case 1: style = FONT_STYLE_ON; break;
                case kNotSet: style = FONT_STYLE_INHERIT; break;
                default: return PR_E_PROP_VAL;
            }
            font_desc_set(handle, style_code(r->property), style, nullptr);
            return 0;
        }
    }
}

// Whether the object passes a font change on to others.
bool passes_on(const PropRequest* r) {
    if (r->kind == OBJ_KIND_SCREEN) return true;
    if (r->kind != OBJ_KIND_BOX) return false;
    return (static_cast<const BoxObject*>(r->object)->flags & (BOX_LAYOUT | BOX_GRID)) != 0;
}

}  // namespace

int pr_font_get(PropRequest* r) {
    const int handle = font_desc_from_attrs(obj_header(r->object)->ext);
    if (handle == 0) return PR_E_MALLOC;
    const int result = answer(r, handle, FONT_NAME);
    font_desc_free(handle);
    return result;
}

int pr_font_set(PropRequest* r) {
    ExtRecord** chain = obj_walk_item_chain(r->object);
    const int handle = font_desc_from_attrs(*chain);
    if (handle == 0) return PR_E_MALLOC;
    int result = font_apply(r, handle, FONT_NAME);
    // The change is made on a separate descriptor and written to the object only when font_apply
    // accepted it, so a refused value leaves the object's attributes as they were.
    if (result == 0 && font_desc_to_attrs(handle, chain) != 0) result = PR_E_MALLOC;
    font_desc_free(handle);
    if (result != 0) return result;
    const FontItem item{r->kind, r->object};
    // Reached only once the attributes are stored, since the steps from here on work from the
    // object's new setting.
    font_widget_sync(item);
    if (pr_presentation()) {
        PrObjectNotice notice{r->kind, r->object};
        pr_control(FONT_CTL_CHANGED, FONT_CHANGED_OBJECT, &notice);
    }
    if (passes_on(r)) font_changed_propagate(item);
    return 0;
}

int pr_app_font_get(PropRequest* r) {
    // This handle is the application's own default descriptor, not one built for the request, so
    // unlike in pr_font_get it is not freed.
    const int handle = font_app_default();
    if (handle == 0) return PR_E_MALLOC;
    return answer(r, handle, FONT_DEVICE);
}

int pr_app_font_set(PropRequest* r) {
    const int handle = font_app_default();
    if (handle == 0) return PR_E_MALLOC;
    // Changes the default descriptor in place; there are no object attributes to write back.
    return font_apply(r, handle, FONT_DEVICE);
}
