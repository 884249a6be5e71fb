// Colours of the presentation objects: evaluation, the comparison functions
// and the two repaint passes. See picolors.h.
#include "pi/picolors.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/startup.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/xiobjects.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

constexpr int kColorsNormalAttribute = 7;

PiColorsCompare g_compare = pi_colors_merge_default;

// The kinds of object a record describes.
enum class Owner { kForm, kElement, kLabel, kGraph };

std::string_view colors_text_of(const char* text) {
    return text != nullptr ? std::string_view(text) : std::string_view();
}

bool texts_differ(const char* a, const char* b) { return colors_text_of(a) != colors_text_of(b); }

// The text of one colour value: its own text for a colour text or a named
// colour, the basic colour text of its index, else none.
const char* color_value_text(const PiColorValue& value) {
    switch (value.kind) {
        case 1:
        case 4: return value.text;
        case 3: {
            const int index = value.index;
            if (index < 0 || index >= PI_COLOUR_TEXT_COUNT) return nullptr;
            return pi_globals().colour_texts[index];
        }
        default: return nullptr;
    }
}

PiForm* colors_form_of_screen(ScreenRecord* screen) {
    ExtRecord* record = xi_ext_find_screen(screen, PI_FORM_EXT_CODE);
    return reinterpret_cast<PiForm*>(record);
}

PiGraph* graph_of_box(BoxObject* box) {
    ExtRecord* record = xi_ext_find_graph(box, PI_FORM_EXT_CODE);
    return reinterpret_cast<PiGraph*>(record);
}

// The record of a source, null when it has none yet.
const PiColors* source_record(const PiColors& colors) {
    if (colors.source == nullptr) return nullptr;
    if ((colors.flags & PI_COLORS_FROM_FORM) != 0) return static_cast<PiForm*>(colors.source)->colors;
    if ((colors.flags & PI_COLORS_FROM_BOX) != 0) {
        PiColors** slot = pi_graph_colors_slot(static_cast<PiGraph*>(colors.source));
        return slot != nullptr ? *slot : nullptr;
    }
    return nullptr;
}

// What a source shows: its flags byte, and its change count above it, so
// that a change of the source's colours alone is seen by the objects that
// show its background.
uint32_t source_mode_of(const PiColors* source) {
    if (source == nullptr) return 0;
    return source->flags | (source->change_count << 8);
}

// Finds the source object's presentation object for a record that shows a
// form's or a box's background.
void resolve_source(PiColors* colors) {
    if (colors->source_object == nullptr) return;
    if ((colors->flags & PI_COLORS_FROM_FORM) != 0)
        colors->source = colors_form_of_screen(static_cast<ScreenRecord*>(colors->source_object));
    else if ((colors->flags & PI_COLORS_FROM_BOX) != 0)
        colors->source = graph_of_box(static_cast<BoxObject*>(colors->source_object));
}

// Builds the record image of a colour description (accessor answer ok). The
// image borrows the description's texts, so the description is adjusted in
// place and must outlive the image.
void decode(PiColors* image, PiColorSpec& described, bool ok, Owner owner) {
    std::memset(image, 0, sizeof *image);
    if (!ok) {
        image->attribute = kColorsNormalAttribute;
        return;
    }
    if (owner == Owner::kForm) {
        // A form keeps only its background: no foreground, and only the
        // background bits of its attribute.
        described.attribute &= PI_FORM_COLOR_MASK;
        described.foreground.kind = 0;
    }
    const char* foreground = nullptr;
    const char* background = nullptr;
    pi_colors_texts(described, &foreground, &background);
    image->foreground = owner == Owner::kForm ? nullptr : const_cast<char*>(foreground);
    image->background = const_cast<char*>(background);
    image->foreground_length = static_cast<int32_t>(colors_text_of(image->foreground).size());
    image->background_length = static_cast<int32_t>(colors_text_of(image->background).size());
    image->attribute = described.attribute;

    uint8_t flags = 0;
    if (owner != Owner::kForm && described.foreground.kind == 4) flags |= PI_COLORS_FG_NAMED;
    if (described.background.kind == 4) flags |= PI_COLORS_BG_NAMED;
    if (described.background.kind == 6) flags |= PI_COLORS_FROM_FORM;
    if (described.background.kind == 7) flags |= PI_COLORS_FROM_BOX;
    if ((described.attribute & REVERSE) != 0) flags |= PI_COLORS_REVERSE;
    image->flags = flags;

    if (owner != Owner::kForm && (flags & (PI_COLORS_FROM_FORM | PI_COLORS_FROM_BOX)) != 0) {
        image->source_object = described.source;
        resolve_source(image);
        image->source_mode = source_mode_of(source_record(*image));
    }
}

// Copies a text into a kept buffer, growing it when shorter; false when no
// buffer can be had.
bool keep_text(char** kept, int32_t* kept_length, const char* text) {
    const std::string_view wanted = colors_text_of(text);
    const size_t have = *kept != nullptr ? static_cast<size_t>(*kept_length) : 0;
    if (*kept == nullptr || have < wanted.size()) {
        auto* grown = static_cast<char*>(std::malloc(wanted.size() + 1));
        if (grown == nullptr) return false;
        std::free(*kept);
        *kept = grown;
    }
    if (!wanted.empty()) std::memcpy(*kept, wanted.data(), wanted.size());
    (*kept)[wanted.size()] = '\0';
    *kept_length = static_cast<int32_t>(wanted.size());
    return true;
}

// Copies every field of an image into the kept record and raises its change
// count; false when a text buffer cannot be had.
bool copy_image(PiColors* kept, const PiColors& image) {
    kept->flags = image.flags;
    kept->attribute = image.attribute;
    kept->source = image.source;
    kept->source_mode = image.source_mode;
    kept->source_object = image.source_object;
    ++kept->change_count;
    return keep_text(&kept->foreground, &kept->foreground_length, image.foreground) &&
           keep_text(&kept->background, &kept->background_length, image.background);
}

// A fresh zeroed record, or null.
PiColors* new_record() { return static_cast<PiColors*>(std::calloc(1, sizeof(PiColors))); }

// Evaluates the record in *slot from the object's colour description: a
// fresh record takes the image whole, a kept one merges it with the
// comparison function in use.
int evaluate(PiColors** slot, Owner owner, void* object, int whole_array, int* changed, bool fresh = false) {
    if (changed != nullptr) *changed = 0;
    if (slot == nullptr || *slot == nullptr) return 0;
    // The image borrows the texts of the description.
    PiColorSpec colours{};
    int answer = -1;
    switch (owner) {
        case Owner::kForm: answer = xi_screen_colors(static_cast<ScreenRecord*>(object), &colours); break;
        case Owner::kElement:
            answer = xi_elem_colors(static_cast<ElementRecord*>(object), &colours, whole_array);
            break;
        case Owner::kLabel: answer = xi_label_colors(static_cast<TextArea*>(object), &colours); break;
        case Owner::kGraph: answer = xi_box_colors(static_cast<BoxObject*>(object), &colours); break;
    }
    PiColors image;
    decode(&image, colours, answer == 0, owner);
    if (fresh) {
        if (changed != nullptr) *changed = 1;
        return copy_image(*slot, image) ? 0 : -1;
    }
    int local = 0;
    const int result = g_compare(*slot, image, &local);
    if (changed != nullptr) *changed = local;
    return result;
}

// Makes and evaluates the record on first use; false when it cannot be made.
bool ensure(PiColors** slot, Owner owner, void* object, int whole_array) {
    if (slot == nullptr) return false;
    if (*slot != nullptr) return true;
    *slot = new_record();
    if (*slot == nullptr) return false;
    evaluate(slot, owner, object, whole_array, nullptr, true);
    return true;
}

// Hands out a record's texts, flags and source.
int give(PiColors** slot, Owner owner, void* object, int whole_array, const char** foreground,
         const char** background, int* flags, void** source_data) {
    if (foreground != nullptr) *foreground = nullptr;
    if (background != nullptr) *background = nullptr;
    if (flags != nullptr) *flags = 0;
    if (source_data != nullptr) *source_data = nullptr;
    if (!ensure(slot, owner, object, whole_array)) return -1;
    PiColors* colors = *slot;
    if (colors->source == nullptr) resolve_source(colors);
    // An empty text is no text.
    if (foreground != nullptr && colors->foreground_length > 0) *foreground = colors->foreground;
    if (background != nullptr && colors->background_length > 0) *background = colors->background;
    if (flags != nullptr) *flags = colors->flags;
    if (source_data != nullptr) *source_data = pi_object_driver_data(colors->source);
    return static_cast<int>(colors->attribute);
}

// A colour text that changes with the system colours.
bool is_system_text(const char* text) {
    if (text == nullptr || *text == '\0') return false;
    return pi_driver_call(PI_OP_COLOUR_CHECK, 0, const_cast<char*>(text)) == 0;
}

void repaint_with(PiForm* form, PiColorsCompare compare) {
    pi_colors_set_compare(compare);
    pi_form_repaint_screen(form);
    pi_colors_default();
}

}  // namespace

// ---- Start-up -------------------------------------------------------------------------------

void pi_colors_release() {
    for (char*& text : pi_globals().colour_texts) {
        sm_ffree(text);
        text = nullptr;
    }
}

void pi_colors_fetch() {
    // The texts are the layer's once handed over: those of an earlier start
    // are given back before the driver fills the slots anew, and the last
    // ones at the end of the run.
    pi_colors_release();
    startup_at_end(pi_colors_release);
    pi_driver_call(PI_OP_COLOUR_TEXTS, PI_COLOUR_TEXT_COUNT, pi_globals().colour_texts);
}

void pi_colors_default() { g_compare = pi_colors_merge_default; }

PiColorsCompare pi_colors_compare() { return g_compare; }

void pi_colors_set_compare(PiColorsCompare compare) { g_compare = compare != nullptr ? compare : pi_colors_merge_default; }

// ---- Comparison functions ---------------------------------------------------------------------

int pi_colors_merge_default(PiColors* kept, const PiColors& image, int* changed) {
    *changed = 0;
    const bool differs = kept->flags != image.flags || ((kept->attribute ^ image.attribute) & REVERSE) != 0 ||
                         kept->source != image.source || kept->source_mode != image.source_mode ||
                         texts_differ(kept->foreground, image.foreground) ||
                         texts_differ(kept->background, image.background);
    if (!differs) return 0;
    *changed = 1;
    return copy_image(kept, image) ? 0 : -1;
}

int pi_colors_check_system(PiColors* kept, const PiColors& image, int* changed) {
    *changed = 0;
    const bool fg_named = (kept->flags & PI_COLORS_FG_NAMED) != 0;
    const bool bg_named = (kept->flags & PI_COLORS_BG_NAMED) != 0;
    if (kept->source_mode != image.source_mode || (fg_named && !colors_text_of(kept->foreground).empty()) ||
        (bg_named && !colors_text_of(kept->background).empty())) {
        ++kept->change_count;
        *changed = 1;
        return 0;
    }
    if (fg_named || bg_named || is_system_text(kept->foreground) || is_system_text(kept->background))
        ++kept->change_count;
    return 0;
}

int pi_colors_check_source(PiColors* kept, const PiColors& image, int* changed) {
    *changed = 0;
    if (kept->source_mode != image.source_mode) {
        ++kept->change_count;
        *changed = 1;
    }
    return 0;
}

// ---- Getters and evaluation -----------------------------------------------------------------

int pi_form_colors(PiForm* form, const char** background, int* flags) {
    if (form == nullptr) {
        if (background != nullptr) *background = nullptr;
        if (flags != nullptr) *flags = 0;
        return -1;
    }
    return give(&form->colors, Owner::kForm, form->screen, 0, nullptr, background, flags, nullptr);
}

int pi_display_colors(PiColors** record, ElementRecord* element, int whole_array, const char** foreground,
                      const char** background, int* flags, void** source_data) {
    return give(record, Owner::kElement, element, whole_array, foreground, background, flags, source_data);
}

int pi_label_colors(PiColors** record, TextArea* label, const char** foreground, const char** background,
                    int* flags, void** source_data) {
    return give(record, Owner::kLabel, label, 0, foreground, background, flags, source_data);
}

int pi_graph_colors(PiColors** record, BoxObject* box, const char** foreground, const char** background,
                    int* flags, void** source_data) {
    return give(record, Owner::kGraph, box, 0, foreground, background, flags, source_data);
}

int pi_form_colors_eval(PiForm* form, int* changed) {
    if (form == nullptr) {
        if (changed != nullptr) *changed = 0;
        return 0;
    }
    return evaluate(&form->colors, Owner::kForm, form->screen, 0, changed);
}

int pi_display_colors_eval(PiColors** record, ElementRecord* element, int whole_array, int* changed) {
    return evaluate(record, Owner::kElement, element, whole_array, changed);
}

int pi_label_colors_eval(PiColors** record, TextArea* label, int* changed) {
    return evaluate(record, Owner::kLabel, label, 0, changed);
}

int pi_graph_colors_eval(PiColors** record, BoxObject* box, int* changed) {
    return evaluate(record, Owner::kGraph, box, 0, changed);
}

void pi_colors_texts(const PiColorSpec& colours, const char** foreground, const char** background) {
    const bool keep = (colours.attribute & REVERSE) == 0 || (colours.foreground.kind == 3 && colours.background.kind == 3);
    const PiColorValue& back = keep ? colours.background : colours.foreground;
    const PiColorValue& front = (colours.attribute & BLANK) != 0 ? back
                                : keep                           ? colours.foreground
                                                                 : colours.background;
    *background = color_value_text(back);
    *foreground = color_value_text(front);
}

int pi_attr_colors(uint32_t attribute, const char** foreground, const char** background) {
    // The texts of colour values live in the description: it stays here
    // until the next call.
    static PiColorSpec described;
    const char* front = nullptr;
    const char* back = nullptr;
    int result = kColorsNormalAttribute;
    if (xi_attr_colors(attribute, &described) == 0) {
        pi_colors_texts(described, &front, &back);
        result = static_cast<int>(described.attribute);
    }
    if (foreground != nullptr) *foreground = front;
    if (background != nullptr) *background = back;
    return result;
}

int pi_ref_attr_colors(ItemRef* item, const char** foreground, const char** background) {
    const bool has_attribute = item != nullptr && ref_kind(item->kind) <= REF_STORED_OCC && item->object != nullptr;
    if (!has_attribute) {
        if (foreground != nullptr) *foreground = nullptr;
        if (background != nullptr) *background = nullptr;
        return 0;
    }
    pi_attr_colors(item->attribute, foreground, background);
    return 1;
}

// ---- Passes -------------------------------------------------------------------------------------

int pi_form_colors_recheck(PiForm* form) {
    repaint_with(form, pi_colors_check_system);
    return 0;
}

int pi_form_colors_touch(PiForm* form) {
    if (form != nullptr && form->colors != nullptr) ++form->colors->change_count;
    repaint_with(form, pi_colors_check_source);
    return 0;
}

void pi_colors_free(PiColors* record) {
    if (record == nullptr) return;
    std::free(record->foreground);
    std::free(record->background);
    std::free(record);
}
