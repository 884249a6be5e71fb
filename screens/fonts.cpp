// Fonts of screen objects; see fonts.h for the model and the attribute layouts.
#include "screens/fonts.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/errmsg.h"
#include "interaction/grid.h"
#include "interaction/menudrv.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_rw.h"

namespace {

// Keeps font descriptors in a process-wide list addressed by integer handles, and works out which
// font a screen object ends up with. A descriptor is read from an object's attribute chain, its
// open fields are filled from the object's parents up to the screen and then from a default, and
// the result is matched against a family's faces to find the device font. Changes take two steps:
// marking sets a bit on the objects and their screen, and a later screen refresh clears the bits,
// resolves again and tells the driver which device fonts differ. The widget code reaches the sync
// and deletion handling through hooks that font_hooks_install sets.
constexpr int kFontsInternalRegistry = 2;
constexpr int kPropUnderline = 16;
constexpr int kPropDisableRwFontCache = 512;
// Three fields of two bits make six bits; higher bits of a stored style word are dropped on
// reading, and so are lost when the attributes are written back.
constexpr int kStyleMask = 0x3F;
// These lengths include the two leading bytes (length and code), so an item's data starts at index
// 2.
constexpr int kSizeItemLength = 4;      // {4, 99, size (2)}
constexpr int kStyleItemLength = 8;     // {8, 100, style (4), extra (2)}
constexpr int kStyleWordLength = 6;     // an item with the style word only
constexpr int kMaxSizes = 255;

// A descriptor. The style fields lie in one word, two bits each.
struct FontSpec {
    int handle = 0;
    // Unset means the name is still open and may come from a parent; the same holds for size 0 and
    // a style field of FONT_STYLE_INHERIT.
    std::optional<std::string> name;
    // Result of matching, not part of the request: spec_merge clears it and spec_to_attrs does not
    // store it. font_widget_sync saves it separately as an add-in attribute.
    std::optional<std::string> device;
    // In tenths, so 105 stands for 10.5; the faces list whole sizes.
    int size = 0;
    unsigned style = 0;
    int default_mark = 0;
    // FONT_MATCHED_ bits for what the matched face settled. When a field is inherited, its bit is
    // copied from the parent along with the value.
    int match = 0;
    // Sixteen bits stored behind the style word; FONT_EXTRA_CHANGED in it marks an object that
    // waits for font_screen_refresh.
    int extra = 0;
    // Window whose id frees the descriptor through font_desc_free_by_owner; 0 means that whoever
    // holds the handle frees it.
    uint32_t owner = 0;
};

// The descriptor list, most recently used first.
std::list<FontSpec>& font_specs() {
    static std::list<FontSpec> list;
    return list;
}
// Counts up and is not reset by font_desc_free_all, so a stale handle finds nothing instead of
// somebody else's descriptor.
int g_next_handle = 1;
int g_app_default = 0;

// The descriptor of a handle, moved to the front; null for an unknown one.
FontSpec* fonts_find(int handle) {
    if (handle <= 0) return nullptr;
    std::list<FontSpec>& list = font_specs();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->handle == handle) {
            // Splicing relinks the node without copying it, so FontSpec pointers obtained earlier
            // stay valid when the order changes.
            list.splice(list.begin(), list, it);
            return &list.front();
        }
    }
    return nullptr;
}

// A new descriptor holding a copy of desc (its handle replaced); 0 when
// memory runs out.
int add(const FontSpec& desc) {
    try {
        font_specs().push_front(desc);
    } catch (const std::bad_alloc&) {
        sm_err_print(sm_msg_get(SM_MALLOC), 1);
        return 0;
    }
    FontSpec& added = font_specs().front();
    added.handle = g_next_handle++;
    // A copy starts without an owner even if its source belongs to a window; otherwise
    // font_desc_free would ignore the copy.
    added.owner = 0;
    return added.handle;
}

// ---- Style fields ------------------------------------------------------------------------

int fonts_shift_of(int code) { return (code - FONT_BOLD) * 2; }
int style_field(const FontSpec& s, int code) { return static_cast<int>((s.style >> fonts_shift_of(code)) & 3u); }
void style_field_set(FontSpec& s, int code, int value) {
    // Clears the two bits before setting them, so an old value cannot mix with the new one; values
    // are cut to 0 through 3.
    s.style = (s.style & ~(3u << fonts_shift_of(code))) | (static_cast<unsigned>(value) & 3u) << fonts_shift_of(code);
}
constexpr int kStyleCodes[] = {FONT_BOLD, FONT_ITALIC, FONT_UNDERLINED};
constexpr int kStyleMatch[] = {FONT_MATCHED_BOLD, FONT_MATCHED_ITALIC, FONT_MATCHED_UNDERLINE};

// ---- Attributes --------------------------------------------------------------------------

// The text of an attribute (sub_code >= 0: of an add-in record): its data up
// to the first zero or the item's end; none when absent or empty.
std::optional<std::string> fonts_attr_text(ExtRecord* head, int code, int sub_code = -1) {
    int length = 0;
    const uint8_t* data = edit_find_nth(head, code, sub_code, 0, &length);
    if (data == nullptr || length <= 0) return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(data);
    const char* end = std::find(begin, begin + length, '\0');
    if (end == begin) return std::nullopt;
    return std::string(begin, end);
}

FontSpec spec_from_attrs(ExtRecord* head) {
    FontSpec s;
    s.name = fonts_attr_text(head, ED_FONTNAME);
    // The length byte is tested before the data is read, so an item that is too short counts as no
    // size.
    if (const uint8_t* item = edit_find(head, ED_FONTSIZE); item != nullptr && item[0] >= kSizeItemLength) {
        s.size = item[2] << 8 | item[3];
    }
    if (const uint8_t* item = edit_find(head, ED_FONTSTYLE); item != nullptr && item[0] >= kStyleWordLength) {
        const uint32_t word = static_cast<uint32_t>(item[2]) << 24 | static_cast<uint32_t>(item[3]) << 16 |
                              static_cast<uint32_t>(item[4]) << 8 | item[5];
        s.style = word & kStyleMask;
        // The extra word is optional: an item of length 6 or 7 still yields its style and leaves
        // extra at 0.
        if (item[0] >= kStyleItemLength) s.extra = item[6] << 8 | item[7];
    }
    s.device = fonts_attr_text(head, ED_ADDIN_ATTR, FONT_ADDIN_DEVICE);
    // Marks a descriptor without a font name, whatever size or style it carries; spec_merge later
    // applies a stricter test.
    s.default_mark = s.name ? 0 : 1;
    return s;
}

// 0, or 1 when a store failed.
int spec_to_attrs(const FontSpec& s, ExtRecord** chain) {
    int failed = 0;
    // A failure is remembered but does not stop the remaining fields from being stored, so a chain
    // can be partly updated when 1 is returned.
    auto put = [&](int code, const void* data, int length) {
        if (edit_put(chain, code, data, length) != 0) failed = 1;
    };
    if (s.name && !s.name->empty()) {
        put(ED_FONTNAME, s.name->c_str(), 0);
    } else {
        put(ED_FONTNAME, nullptr, 0);
    }
    if (s.size != 0) {
        // High byte first, as spec_from_attrs reads it: 300 becomes 1 and 44, and 1 * 256 + 44
        // gives 300 again. Sizes above 65535 do not fit.
        const uint8_t size[2] = {static_cast<uint8_t>(s.size >> 8), static_cast<uint8_t>(s.size)};
        put(ED_FONTSIZE, size, 2);
    } else {
        put(ED_FONTSIZE, nullptr, 0);
    }
    // The item is needed when either word is set: an object with no style of its own can still
    // carry the changed bit in extra.
    if (s.style != 0 || s.extra != 0) {
        const uint8_t style[6] = {static_cast<uint8_t>(s.style >> 24), static_cast<uint8_t>(s.style >> 16),
                                  static_cast<uint8_t>(s.style >> 8),  static_cast<uint8_t>(s.style),
                                  static_cast<uint8_t>(s.extra >> 8),  static_cast<uint8_t>(s.extra)};
        put(ED_FONTSTYLE, style, 6);
    } else {
        put(ED_FONTSTYLE, nullptr, 0);
    }
    return failed;
}

// Needs an item with a non-null object; callers test that first.
ExtRecord* head_of(const FontItem& item) { return obj_header(item.object)->ext; }

// ---- Matching ------------------------------------------------------------------------------

const FontFamily* family_of(int family) {
    const FontFamily* f = clr_font_family(family);
    // An unknown family and one without faces look the same to callers: both give null.
    return f != nullptr && !f->faces.empty() ? f : nullptr;
}

// Only a definite on or off request can be refused. An inherit request passes any face, since it
// demands nothing.
bool face_refuses(const FontFace& face, int code, int request) {
    static constexpr unsigned kRefuseOn[] = {FACE_NO_BOLD, FACE_NO_ITALIC, FACE_NO_UNDERLINE};
    static constexpr unsigned kRefuseOff[] = {FACE_NO_NORMAL_WEIGHT, FACE_NO_UPRIGHT, FACE_NO_PLAIN};
    const int k = code - FONT_BOLD;
    if (request == FONT_STYLE_ON) return (face.flags & kRefuseOn[k]) != 0;
    if (request == FONT_STYLE_OFF) return (face.flags & kRefuseOff[k]) != 0;
    return false;
}

// A face without a size list takes any size, as does a request of 0. Otherwise the size must be
// whole and listed: 120 looks for 12, while 105 fails at once.
bool face_offers(const FontFace& face, int tenths) {
    if (tenths == 0 || face.sizes.empty()) return true;
    if (tenths % 10 != 0) return false;
    return std::find(face.sizes.begin(), face.sizes.end(), tenths / 10) != face.sizes.end();
}

// Rewrites the descriptor in place with the outcome. A named font takes the first face in family
// order that has the exact name, offers the size and refuses none of the styles. Without such a
// face the name is kept as it is, and a descriptor without a name gets the family's defaults.
int spec_match(FontSpec& d, int family) {
    const FontFamily* f = family_of(family);
    if (f == nullptr) {
        // With no faces to choose from, the requested name itself serves as device font; size,
        // style and match bits stay as they were.
        d.device = d.name;
        return FONT_MATCH_NO_FACES;
    }
    const FontFace* hit = nullptr;
    if (d.name) {
        for (const FontFace& face : f->faces) {
            if (face.name != *d.name) continue;
            // A request without a size matches at the family's default size.
            const int tenths = d.size != 0 ? d.size : f->default_size * 10;
            if (!face_offers(face, tenths)) continue;
            bool refused = false;
            for (int code : kStyleCodes) refused = refused || face_refuses(face, code, style_field(d, code));
            if (refused) continue;
            hit = &face;
            break;
        }
    }
    if (d.size == 0) d.size = hit != nullptr && !hit->sizes.empty() ? hit->sizes.front() * 10 : 0;
    int result = FONT_MATCH_OK;
    int flags = 0;
    if (hit != nullptr) {
        d.device = hit->device;
        flags = FONT_MATCHED_FACE;
        if (!hit->sizes.empty()) flags |= FONT_MATCHED_SIZES;
        // A face that refuses one state of a style leaves no choice in it, so that style counts as
        // settled by the face. The two tests below work the same way.
        if ((hit->flags & (FACE_NO_NORMAL_WEIGHT | FACE_NO_BOLD)) != 0) flags |= FONT_MATCHED_BOLD;
        if ((hit->flags & (FACE_NO_UPRIGHT | FACE_NO_ITALIC)) != 0) flags |= FONT_MATCHED_ITALIC;
        if ((hit->flags & (FACE_NO_PLAIN | FACE_NO_UNDERLINE)) != 0) flags |= FONT_MATCHED_UNDERLINE;
    } else if (d.name) {
        d.device = d.name;
        result = FONT_MATCH_KEPT;
    } else {
        // No name was asked for, so the family's default size and plain styles replace whatever
        // size and styles the descriptor had. This also removes inherit values, which lets the
        // application default end an inheritance chain.
        if (!f->default_face.empty()) d.name = f->default_face;
        d.size = f->default_size * 10;
        for (int code : kStyleCodes) style_field_set(d, code, FONT_STYLE_OFF);
    }
    d.match = flags;
    return result;
}

// The first face of the family named as the descriptor's font, or null.
const FontFace* spec_face(const FontSpec& d, const FontFamily* f) {
    if (f == nullptr || !d.name) return nullptr;
    for (const FontFace& face : f->faces) {
        if (face.name == *d.name) return &face;
    }
    return nullptr;
}

// ---- Inheritance ---------------------------------------------------------------------------

// Fills a's open fields from p; true when a still names no font.
bool spec_merge(FontSpec& a, const FontSpec& p) {
    // The device font belongs to the fields before the merge; the filled descriptor has to be
    // matched again to get one.
    a.device.reset();
    if (!a.name) {
        // Fields set in a win over p. With a size of 120 and no name, merging a parent named X at
        // size 100 gives X at 120.
        a.name = p.name;
        a.match = (a.match & ~FONT_MATCHED_FACE) | (p.match & FONT_MATCHED_FACE);
    }
    if (a.size == 0) {
        a.size = p.size;
        a.match = (a.match & ~FONT_MATCHED_SIZES) | (p.match & FONT_MATCHED_SIZES);
    }
    for (size_t k = 0; k < 3; ++k) {
        if (style_field(a, kStyleCodes[k]) != FONT_STYLE_INHERIT) continue;
        style_field_set(a, kStyleCodes[k], style_field(p, kStyleCodes[k]));
        a.match = (a.match & ~kStyleMatch[k]) | (p.match & kStyleMatch[k]);
    }
    // The mark stays only if the parent supplied nothing either: no name, no size and all styles
    // on inherit.
    a.default_mark = !a.name && a.size == 0 && a.style == 0 ? 1 : 0;
    return !a.name;
}

FontSpec& app_default_spec() {
    // font_app_default may create the descriptor here, so a call can add to the list and reorder
    // it.
    FontSpec* s = fonts_find(font_app_default());
    if (s != nullptr) return *s;
    // Memory ran out: an empty descriptor that lives for the process.
    static FontSpec empty;
    return empty;
}

void underline_set(const FontItem& item, bool on) {
    const ObjectId id = pr_id_of(kFontsInternalRegistry, item.kind, item.object);
    if (id <= 0) return;
    // Setting the property may change the last error, which the caller of a font function should
    // not notice; the old value is put back.
    const int saved = pr_last_error();
    pr_set_int(kFontsInternalRegistry, id, 0, kPropUnderline, 0, on ? 1 : 0);
    pr_last_error_set(saved);
}

// Fills a from item, then its parent and so on, by recursion: p starts with the item's own
// attributes, is completed from the parents, and is merged into a last. The nearest object that
// sets a field therefore decides it. Returns true when no font name turned up on the way.
bool spec_inherit(const FontItem* item, FontSpec& a, int family) {
    FontSpec p;
    if (item != nullptr && item->object != nullptr) {
        p = spec_from_attrs(head_of(*item));
        const FontItem parent = font_parent(*item);
        // The recursion ends after the screen, for which font_parent returns a null object.
        spec_inherit(parent.object != nullptr ? &parent : nullptr, p, family);
    } else if (family == FONT_FAMILY_WINDOWS) {
        // End of the chain: the Windows family falls back on the application default and other
        // families on their own defaults. A negative family supplies nothing, so fields may stay
        // open.
        p = app_default_spec();
    } else if (family >= 0) {
        spec_match(p, family);
    }
    spec_merge(a, p);
    // Resolving also has a lasting effect: for the non-screen objects on the path the resolved
    // underline is copied to the property.
    if (item != nullptr && item->object != nullptr && item->kind != OBJ_KIND_SCREEN && mnd_level() < 0) {
        underline_set(*item, style_field(a, FONT_UNDERLINED) == FONT_STYLE_ON);
    }
    return !a.name;
}

// The start row of an object.
int start_row(const FontItem& item) {
    switch (item.kind) {
        case OBJ_KIND_WIDGET: {
            const auto* w = static_cast<const FieldRecord*>(item.object);
            // A widget without elements counts as starting on row 0.
            return w->elements != nullptr ? w->elements[0].line : 0;
        }
        case OBJ_KIND_LABEL: return static_cast<const TextArea*>(item.object)->line;
        case OBJ_KIND_BOX: return static_cast<const BoxObject*>(item.object)->top;
        default: return 0;
    }
}

PrObjectNotice notice_of(const FontItem& item) { return PrObjectNotice{item.kind, item.object}; }

bool driver() { return xi_control_hook() != nullptr; }
int fonts_control(int operation, int value, const FontItem& item) {
    ControlHook hook = xi_control_hook();
    // Without a driver the answer is 0, the same as a driver that returns 0.
    if (hook == nullptr) return 0;
    PrObjectNotice notice = notice_of(item);
    return hook(operation, value, &notice);
}

bool font_object(int kind) { return kind == OBJ_KIND_WIDGET || kind == OBJ_KIND_LABEL || kind == OBJ_KIND_BOX; }

ScreenRecord* fonts_screen_of(const FontItem& item) {
    if (item.kind == OBJ_KIND_SCREEN) return static_cast<ScreenRecord*>(item.object);
    return obj_header(item.object)->owner;
}

// Sets the changed bit of an object's extra word; true when it was clear.
bool extra_mark(const FontItem& item) {
    ExtRecord** chain = obj_walk_item_chain(item.object);
    FontSpec s = spec_from_attrs(*chain);
    // Reporting whether the bit was clear lets font_changed_mark notify the driver once per screen
    // instead of once per object.
    if ((s.extra & FONT_EXTRA_CHANGED) != 0) return false;
    s.extra |= FONT_EXTRA_CHANGED;
    // Rewrites name, size and style together with the extra word, because the changed bit shares
    // the style item.
    spec_to_attrs(s, chain);
    return true;
}

std::optional<std::string> device_addin(const FontItem& item) {
    return fonts_attr_text(head_of(item), ED_ADDIN_ATTR, FONT_ADDIN_DEVICE);
}

// The report writer's descriptor cached on an object (extension 26).
struct FontCacheExt {
    // Has to stay the first member: the record is cast to and from ExtRecord when it is found,
    // attached and freed.
    ExtRecord ext;
    int handle;
};

}  // namespace

// ---- Descriptors -----------------------------------------------------------------------

int font_desc_new() { return add(FontSpec{}); }

int font_desc_copy(int handle) {
    const FontSpec* s = fonts_find(handle);
    return s != nullptr ? add(*s) : 0;
}

// Returns 1 for an unknown handle or code and leaves the outputs alone. A returned text is null
// when unset and otherwise points into the descriptor, so it must not be used after the field is
// set again or the descriptor is freed.
int font_desc_get(int handle, int code, int* number, const char** text) {
    const FontSpec* s = fonts_find(handle);
    if (s == nullptr) return 1;
    auto put_text = [&](const std::optional<std::string>& value) {
        if (text != nullptr) *text = value ? value->c_str() : nullptr;
    };
    auto put = [&](int value) {
        if (number != nullptr) *number = value;
    };
    switch (code) {
        case FONT_NAME: put_text(s->name); return 0;
        case FONT_DEVICE: put_text(s->device); return 0;
        case FONT_SIZE: put(s->size); return 0;
        case FONT_BOLD:
        case FONT_ITALIC:
        case FONT_UNDERLINED: put(style_field(*s, code)); return 0;
        case FONT_DEFAULT: put(s->default_mark); return 0;
        case FONT_MATCH: put(s->match); return 0;
        case FONT_EXTRA: put(s->extra); return 0;
        default: return 1;
    }
}

// A null text clears the field and opens the name for inheritance again. The text is copied, so
// the caller's buffer need not outlive the call.
int font_desc_set(int handle, int code, int number, const char* text) {
    FontSpec* s = fonts_find(handle);
    if (s == nullptr) return 1;
    auto text_of = [&]() -> std::optional<std::string> {
        if (text == nullptr) return std::nullopt;
        return std::string(text);
    };
    switch (code) {
        case FONT_NAME: s->name = text_of(); return 0;
        case FONT_DEVICE: s->device = text_of(); return 0;
        case FONT_SIZE: s->size = number; return 0;
        case FONT_BOLD:
        case FONT_ITALIC:
        case FONT_UNDERLINED: style_field_set(*s, code, number); return 0;
        case FONT_DEFAULT: s->default_mark = number; return 0;
        case FONT_MATCH: s->match = number; return 0;
        // Cut to the 16 bits that the style item has room for.
        case FONT_EXTRA: s->extra = number & 0xFFFF; return 0;
        default: return 1;
    }
}

// Stops at the first item that fails; outputs of the items before it have already been written.
int font_desc_get_list(int handle, std::initializer_list<FontGet> items) {
    for (const FontGet& item : items) {
        if (font_desc_get(handle, item.code, item.number, item.text) != 0) return 1;
    }
    return 0;
}

// Not undone on failure: settings made before the failing item remain.
int font_desc_set_list(int handle, std::initializer_list<FontSet> items) {
    for (const FontSet& item : items) {
        if (font_desc_set(handle, item.code, item.number, item.text) != 0) return 1;
    }
    return 0;
}

// Leaves a window's descriptor alone, since an object may still have it cached. Callers can thus
// free handles from font_rw_widget_font without knowing whether they are cached.
void font_desc_free(int handle) {
    const FontSpec* s = fonts_find(handle);
    if (s != nullptr && s->owner == 0) font_desc_drop(handle);
}

// Removes the descriptor whoever owns it. Forgetting the application default's handle makes
// font_app_default build a new one on its next call.
void font_desc_drop(int handle) {
    if (handle == g_app_default) g_app_default = 0;
    font_specs().remove_if([handle](const FontSpec& s) { return s.handle == handle; });
}

void font_desc_free_by_owner(uint32_t window_id) {
    // Owner 0 marks descriptors that belong to no window, the application default among them;
    // without this test they would all be erased.
    if (window_id == 0) return;
    font_specs().remove_if([window_id](const FontSpec& s) { return s.owner == window_id; });
}

void font_desc_free_all() {
    font_specs().clear();
    g_app_default = 0;
}

int font_desc_count() { return static_cast<int>(font_specs().size()); }

int font_desc_from_attrs(ExtRecord* head) { return add(spec_from_attrs(head)); }

int font_desc_to_attrs(int handle, ExtRecord** chain) {
    const FontSpec* s = fonts_find(handle);
    return s != nullptr ? spec_to_attrs(*s, chain) : 1;
}

// ---- Matching ------------------------------------------------------------------------------

int font_match_entry(int handle, int family) {
    // The match is written into the descriptor itself; to keep the original request, match a copy
    // from font_desc_copy.
    FontSpec* s = fonts_find(handle);
    if (s == nullptr) return FONT_MATCH_NO_FACES;
    return spec_match(*s, family);
}

// Compares names only, not size or style, and gives the position in the family's face list, or -1.
int font_family_find_face(int handle, int family) {
    const FontSpec* s = fonts_find(handle);
    const FontFamily* f = family_of(family);
    if (s == nullptr) return -1;
    const FontFace* face = spec_face(*s, f);
    return face != nullptr ? static_cast<int>(face - f->faces.data()) : -1;
}

int font_family_enum_faces(int family, int (*fn)(int handle, int index)) {
    const FontFamily* f = family_of(family);
    if (f == nullptr) return 0;
    int count = 0;
    const std::string* previous = nullptr;
    for (const FontFace& face : f->faces) {
        // Skips a name equal to the one just before it, so variants of a face count once if they
        // stand together: A, A, B counts 2, but A, B, A counts 3.
        if (previous != nullptr && *previous == face.name) continue;
        previous = &face.name;
        if (fn != nullptr) {
            FontSpec s;
            s.name = face.name;
            // The callback gets a new descriptor for each name, and it is not freed here, even
            // when the callback ends the loop.
            const int handle = add(s);
            if (handle == 0) break;
            if (fn(handle, count) != 0) break;
        }
        ++count;
    }
    return count;
}

// Hands out sizes in ascending order without repeats, from the face if it lists its own and
// otherwise from the family. A list of 12, 8, 12 gives 8 and 12 and returns 2. A size at which the
// callback stops is not counted.
int font_family_enum_sizes(int handle, int family, int (*fn)(int size, int index)) {
    const FontFamily* f = family_of(family);
    const FontSpec* s = fonts_find(handle);
    if (f == nullptr || f->sizes.empty() || s == nullptr) return 0;
    const FontFace* face = spec_face(*s, f);
    const std::vector<uint8_t>& offered = face != nullptr && !face->sizes.empty() ? face->sizes : f->sizes;
    // The limit applies before sorting and removing repeats, so it counts entries of the list, not
    // distinct sizes.
    std::vector<int> sizes(offered.begin(), offered.begin() + std::min<size_t>(offered.size(), kMaxSizes));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    int count = 0;
    for (int size : sizes) {
        if (fn != nullptr && fn(size, count) != 0) break;
        ++count;
    }
    return count;
}

// Tells whether font_family_enum_sizes would use the face's own list rather than the family's.
int font_face_has_sizes(int handle, int family) {
    const FontFamily* f = family_of(family);
    const FontSpec* s = fonts_find(handle);
    if (f == nullptr || f->sizes.empty() || s == nullptr) return 0;
    const FontFace* face = spec_face(*s, f);
    return face != nullptr && !face->sizes.empty() ? 1 : 0;
}

// ---- Resolution ----------------------------------------------------------------------------

FontItem font_parent(FontItem item) {
    constexpr FontItem kNone{-1, nullptr};
    // The null object ends the walk in spec_inherit: a screen has no parent, nor has an object
    // without a screen.
    if (item.object == nullptr || item.kind == OBJ_KIND_SCREEN) return kNone;
    ScreenRecord* screen = obj_header(item.object)->owner;
    if (screen == nullptr) return kNone;
    if (item.kind == OBJ_KIND_BOX && (static_cast<BoxObject*>(item.object)->flags & BOX_LAYOUT) != 0) {
        return FontItem{OBJ_KIND_SCREEN, screen};
    }
    if (item.kind == OBJ_KIND_WIDGET) {
        auto* widget = static_cast<FieldRecord*>(item.object);
        // A grid column inherits from its grid, whatever row it starts on; the grid then looks for
        // its own parent by row.
        if ((widget->widget_flags & WIDGET_GRID_COLUMN) != 0) {
            auto* member = reinterpret_cast<GridMembership*>(ext_find(widget->header.ext, EXT_GRID_MEMBER));
            if (member != nullptr && member->grid != nullptr) return FontItem{OBJ_KIND_BOX, member->grid};
        }
    }
    const int row = start_row(item);
    // The first layout area in list order whose top exceeds the row is taken, so the order of the
    // list matters. With tops 5 and 12, an object on row 7 gets the area at 12, and one on row 20
    // gets the screen.
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & BOX_LAYOUT) != 0 && box->top > row) return FontItem{OBJ_KIND_BOX, box};
    }
    return FontItem{OBJ_KIND_SCREEN, screen};
}

// Fills the open fields of the handle's descriptor in place. Returns 1 for an unknown handle and
// also when no name was found, so callers match only after a 0.
int font_inherit(const FontItem* item, int handle, int family) {
    FontSpec* s = fonts_find(handle);
    if (s == nullptr) return 1;
    FontSpec work = *s;
    const bool unnamed = spec_inherit(item, work, family);
    // The walk may have made or moved descriptors: look the handle up again.
    if ((s = fonts_find(handle)) != nullptr) {
        // The working copy carries the handle and owner from before the walk; taking them from the
        // live entry keeps its identity intact.
        work.handle = s->handle;
        work.owner = s->owner;
        *s = std::move(work);
    }
    return unnamed ? 1 : 0;
}

// Returns a new descriptor that the caller frees, or 0. With a base, the base's fields win and the
// item's own attributes fill its gaps first, then the parents'.
int font_resolve(FontItem item, int base, int family) {
    if (item.object == nullptr) return 0;
    int handle = 0;
    const bool layout_area =
        item.kind == OBJ_KIND_BOX && (static_cast<BoxObject*>(item.object)->flags & BOX_LAYOUT) != 0;
    // With the report writer present, a layout area starts from its screen's attributes, which the
    // hook may change through the handle. From there on the screen takes the area's place, in the
    // inheritance and in the notice to the driver, and base is not used.
    if (rw_event_hook != nullptr && layout_area && obj_header(item.object)->owner != nullptr) {
        ScreenRecord* screen = obj_header(item.object)->owner;
        handle = font_desc_from_attrs(screen->header.ext);
        if (handle != 0) rw_event_hook(RW_EV_BOX_FONT, handle, item.object);
        item = FontItem{OBJ_KIND_SCREEN, screen};
    } else {
        handle = base != 0 ? font_desc_copy(base) : font_desc_from_attrs(head_of(item));
    }
    if (handle == 0) return 0;
    // Faces are looked up in the Windows family even if the defaults came from another one. The
    // driver is told below whether or not a name was found.
    if (font_inherit(&item, handle, family) == 0) font_match_entry(handle, FONT_FAMILY_WINDOWS);
    PrObjectNotice notice = notice_of(item);
    if (ControlHook hook = xi_control_hook()) hook(FONT_CTL_RESOLVED, handle, &notice);
    return handle;
}

void font_widget_sync(FontItem item) {
    // Runs even without a driver, because resolving also brings the underline property up to date.
    const int handle = font_resolve(item, 0, FONT_FAMILY_WINDOWS);
    if (handle == 0) return;
    if (driver()) {
        const char* device = nullptr;
        font_desc_get(handle, FONT_DEVICE, nullptr, &device);
        // An empty device name is passed on as null, like a missing one.
        addin_attr_set(obj_header(item.object), FONT_ADDIN_DEVICE, 0,
                       device != nullptr && device[0] != '\0' ? device : nullptr);
    }
    font_desc_free(handle);
}

int font_app_default() {
    // The handle is checked against the list because the descriptor can have been removed without
    // g_app_default being reset.
    if (g_app_default != 0 && fonts_find(g_app_default) != nullptr) return g_app_default;
    g_app_default = font_desc_new();
    if (g_app_default != 0) font_match_entry(g_app_default, FONT_FAMILY_WINDOWS);
    return g_app_default;
}

// Like font_resolve, but for objects of a report it keeps the descriptor on the object and returns
// the same handle again. The owner set at the end ties a cached descriptor to the screen's window.
int font_rw_widget_font(int family, FontItem item) {
    if (item.object == nullptr) return 0;
    ScreenRecord* screen = fonts_screen_of(item);
    // The hook is tested for null before it is called, and only screens it reports as reports are
    // cached.
    const bool cache = pr_app_int_get(kPropDisableRwFontCache) == 0 && rw_event_hook != nullptr &&
                       screen != nullptr && rw_event_hook(RW_EV_IS_REPORT, 0, screen) != 0;
    ExtRecord** chain = obj_walk_item_chain(item.object);
    if (cache) {
        if (auto* cached = reinterpret_cast<FontCacheExt*>(ext_find(*chain, EXT_SCREEN_LAYER))) {
            // The cached handle is only a number and may have outlived its descriptor, so it is
            // looked up before use.
            if (fonts_find(cached->handle) != nullptr) return cached->handle;
            // Its window was closed since: make it again.
            if (item.kind == OBJ_KIND_WIDGET) {
                ext_detach_widget(static_cast<FieldRecord*>(item.object), EXT_SCREEN_LAYER, 1);
            } else {
                ext_detach(chain, EXT_SCREEN_LAYER, 1);
            }
        }
    }
    const int handle = font_desc_from_attrs(*chain);
    if (handle == 0) return 0;
    // A negative family asks for inheritance alone, without a default or a match.
    if (font_inherit(&item, handle, family) == 0 && family >= 0) font_match_entry(handle, FONT_FAMILY_WINDOWS);
    if (cache) {
        auto* cached = reinterpret_cast<FontCacheExt*>(ext_new(EXT_SCREEN_LAYER, sizeof(FontCacheExt)));
        if (cached != nullptr) {
            cached->handle = handle;
            const bool attached = item.kind == OBJ_KIND_WIDGET
                                      ? ext_attach_widget(static_cast<FieldRecord*>(item.object), &cached->ext)
                                      : ext_attach(chain, &cached->ext);
            if (!attached) {
                ext_chain_free(&cached->ext);
            } else if (FontSpec* s = fonts_find(handle)) {
                // Set only after the record is attached. If attaching fails the owner stays 0 and
                // the caller's font_desc_free still releases the descriptor.
                s->owner = screen->window_id;
            }
        }
    }
    return handle;
}

// The buffer needs 16 bytes. 120 gives 12, 105 gives 10.5 and 5 gives .5 without a leading zero.
char* font_size_text(char* buffer, int tenths) {
    const int whole = tenths / 10;
    const int fraction = tenths % 10;
    if (fraction == 0) {
        std::snprintf(buffer, 16, "%d", whole);
    } else if (whole == 0) {
        std::snprintf(buffer, 16, ".%d", fraction < 0 ? -fraction : fraction);
    } else {
        // The remainder has the sign of tenths, so its sign is dropped here: -105 prints as -10.5,
        // not -10.-5.
        std::snprintf(buffer, 16, "%d.%d", whole, fraction < 0 ? -fraction : fraction);
    }
    return buffer;
}

// ---- Changes ---------------------------------------------------------------------------------

void font_changed_mark(FontItem item, const void* exception) {
    // The exception lets a walk over a whole screen pass over one object, as
    // font_changed_propagate does for a layout area.
    if (item.object == nullptr || item.object == exception) return;
    if (!font_object(item.kind)) return;
    extra_mark(item);
    ScreenRecord* screen = obj_header(item.object)->owner;
    if (screen == nullptr) return;
    const FontItem screen_item{OBJ_KIND_SCREEN, screen};
    // The screen's bit is what font_screen_refresh tests first, so it has to be set whenever an
    // object's is. The driver hears of it only when the bit was clear.
    if (extra_mark(screen_item) && driver()) fonts_control(FONT_CTL_CHANGED, FONT_CHANGED_SCREEN, screen_item);
}

void font_changed_propagate(FontItem item) {
    if (item.object == nullptr) return;
    struct Walk {
        const void* exception;
    };
    auto mark_all = [](int kind, void* object, void* datum) {
        if (font_object(kind)) font_changed_mark(FontItem{kind, object}, static_cast<Walk*>(datum)->exception);
        return 0;
    };
    if (item.kind == OBJ_KIND_SCREEN) {
        Walk walk{nullptr};
        obj_walk(static_cast<ScreenRecord*>(item.object), mark_all, &walk);
        return;
    }
    if (item.kind == OBJ_KIND_BOX) {
        auto* box = static_cast<BoxObject*>(item.object);
        if ((box->flags & BOX_LAYOUT) != 0 && box->header.owner != nullptr) {
            // Any object on the screen may inherit from a layout area, so all are marked except
            // the area itself, which may be on its way out when the deletion hook calls.
            Walk walk{box};
            obj_walk(box->header.owner, mark_all, &walk);
            return;
        }
        if ((box->flags & BOX_GRID) != 0) {
            if (GridRecord* grid = gw_record(box)) {
                // The columns inherit from the grid and are marked in its place.
                for (int k = 0; k < grid->column_count; ++k) {
                    font_changed_mark(FontItem{OBJ_KIND_WIDGET, grid->columns[k].field}, nullptr);
                }
            }
            return;
        }
    }
    font_changed_mark(item, nullptr);
}

void font_screen_refresh(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // Cheap way out: font_changed_mark sets the screen's bit with the object's, so a clear bit
    // here means there is nothing to do.
    if ((spec_from_attrs(screen->header.ext).extra & FONT_EXTRA_CHANGED) == 0) return;
    auto refresh = [](int kind, void* object, void*) {
        if (kind != OBJ_KIND_SCREEN && !font_object(kind)) return 0;
        const FontItem item{kind, object};
        ExtRecord** chain = obj_walk_item_chain(object);
        FontSpec s = spec_from_attrs(*chain);
        if ((s.extra & FONT_EXTRA_CHANGED) == 0) return 0;
        // Cleared and stored before the object is resolved, so a change marked during the sync is
        // not wiped out afterwards.
        s.extra &= ~FONT_EXTRA_CHANGED;
        spec_to_attrs(s, chain);
        // Read before the sync overwrites it; the driver is told only if the device font really
        // differs, not for each marked object.
        const std::optional<std::string> before = device_addin(item);
        font_widget_sync(item);
        if (driver() && device_addin(item) != before) fonts_control(FONT_CTL_CHANGED, FONT_CHANGED_OBJECT, item);
        return 0;
    };
    obj_walk(screen, refresh, nullptr);
}

void font_old_screen_convert(FontItem item) {
    if (item.object == nullptr || (item.kind != OBJ_KIND_SCREEN && !font_object(item.kind))) return;
    // Carries an older form of font data, a name in an add-in record and an underline property,
    // over to the font attributes. Both are read before anything is written.
    const std::optional<std::string> old = fonts_attr_text(head_of(item), ED_ADDIN_ATTR, FONT_ADDIN_OLD_FONT);
    int underline = 0;
    if (const ObjectId id = pr_id_of(kFontsInternalRegistry, item.kind, item.object); id > 0) {
        const int saved = pr_last_error();
        underline = pr_get_int(kFontsInternalRegistry, id, 0, kPropUnderline, 0);
        pr_last_error_set(saved);
    }
    // With neither present the attributes are not rewritten at all.
    if (!old && underline != 1) return;
    FontSpec s = spec_from_attrs(head_of(item));
    // The older name replaces a name already in the attributes, while size and the other styles
    // are kept.
    if (old) s.name = old;
    if (underline == 1) style_field_set(s, FONT_UNDERLINED, FONT_STYLE_ON);
    spec_to_attrs(s, obj_walk_item_chain(item.object));
}

void font_old_screen_convert_all(ScreenRecord* screen) {
    if (screen == nullptr) return;
    obj_walk(
        screen,
        [](int kind, void* object, void*) {
            font_old_screen_convert(FontItem{kind, object});
            return 0;
        },
        nullptr);
}

void font_hooks_install() {
    ScrWidgetHooks& hooks = scr_widget_hooks();
    // The hook passes a bare object, so its kind is taken from the object's header.
    hooks.font_sync = [](void* object) { font_widget_sync(FontItem{obj_header(object)->kind, object}); };
    // The area must still be linked to its screen when this runs, since the objects to mark are
    // found through its owner.
    hooks.font_layout_deleted = [](BoxObject* area) { font_changed_propagate(FontItem{OBJ_KIND_BOX, area}); };
}
