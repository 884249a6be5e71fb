// Font escapes; see rwfont.h.
#include "report/rwfont.h"

#include <vector>

namespace {

struct NamedFont {
    std::string name;
    std::string select;
    std::string deselect;
};

// The record behind the handle holds one pointer to this state, so that its
// strings can be C++ strings.
struct FontEscapeState {
    std::string escapes[6];   // bold on, off, italic on, off, underline on, off
    int state = 0;            // bit 0 bold, 1 italic, 2 underline as last written
    int active = -1;          // index of the named font selected last
    std::vector<NamedFont> fonts;   // newest first
};

struct FontEscapeRecord {
    FontEscapeState* state;
};

FontEscapeState* font_state_of(RwHandle fonts) {
    auto* record = static_cast<FontEscapeRecord*>(rw_handle_get(RW_H_FONT, fonts));
    return record != nullptr ? record->state : nullptr;
}

// The style bits of run flags: each two-bit field counts when it equals 1.
int style_of(const TextRun* run) {
    if (run == nullptr) return 0;
    int style = 0;
    for (int i = 0; i < 3; ++i) {
        if (((run->flags >> (2 * i)) & 3) == 1) style |= 1 << i;
    }
    return style;
}

}  // namespace

RwHandle font_escapes_new() {
    const RwHandle handle = rw_handle_new(RW_H_FONT, sizeof(FontEscapeRecord));
    auto* record = static_cast<FontEscapeRecord*>(rw_handle_get(RW_H_FONT, handle));
    if (record == nullptr) return 0;
    record->state = new FontEscapeState;
    return handle;
}

void font_escapes_free(RwHandle fonts) {
    auto* record = static_cast<FontEscapeRecord*>(rw_handle_get(RW_H_FONT, fonts));
    if (record == nullptr) return;
    delete record->state;
    rw_handle_free(fonts);
}

int font_escapes_set(RwHandle fonts, int tag, const std::string& value, const std::string& font) {
    FontEscapeState* s = font_state_of(fonts);
    if (s == nullptr) return -1;
    if (tag >= RW_ESC_BOLD_ON && tag < RW_ESC_BOLD_ON + 6) {
        s->escapes[tag - RW_ESC_BOLD_ON] = value;
        return 0;
    }
    if (tag != RW_ESC_FONT_SELECT && tag != RW_ESC_FONT_DESELECT) return -1;
    size_t i = 0;
    while (i < s->fonts.size() && s->fonts[i].name != font) ++i;
    if (i == s->fonts.size()) {
        s->fonts.insert(s->fonts.begin(), NamedFont{font, {}, {}});
        if (s->active >= 0) s->active += 1;
        i = 0;
    }
    (tag == RW_ESC_FONT_SELECT ? s->fonts[i].select : s->fonts[i].deselect) = value;
    return 0;
}

std::string font_escapes_compose(RwHandle fonts, const TextRun* run) {
    FontEscapeState* s = font_state_of(fonts);
    if (s == nullptr) return {};
    std::string out;
    if (s->active >= 0) {
        out += s->fonts[static_cast<size_t>(s->active)].deselect;
        s->active = -1;
    }
    if (run != nullptr && run->font_name != nullptr) {
        for (size_t i = 0; i < s->fonts.size(); ++i) {
            if (s->fonts[i].name == run->font_name && !s->fonts[i].select.empty()) {
                out += s->fonts[i].select;
                s->active = static_cast<int>(i);
                if (out.size() > RW_ESCAPE_MAX) out.resize(RW_ESCAPE_MAX);
                return out;
            }
        }
    }
    const int want = style_of(run);
    for (int bit = 0; bit < 3; ++bit) {
        const int on = (want >> bit) & 1;
        if (on != ((s->state >> bit) & 1)) out += s->escapes[2 * bit + (on ? 0 : 1)];
    }
    s->state = want;
    if (out.size() > RW_ESCAPE_MAX) out.resize(RW_ESCAPE_MAX);
    return out;
}
