// Stand-ins for widget operations of the property interface; see
// msgwidget_standins.h.
#include "screens/msgwidget_standins.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"

namespace {

constexpr int kMaxCell = 254;
constexpr int kMaxCount = 255;

// Gives every element a blank text of the new display length, keeping what fits.
int length_set(FieldRecord* widget, int length) {
    if (length < 1 || length > kMaxCount) return -1;
    const int old_display = fld_display_length(widget);
    const uint8_t old_length = widget->length;
    widget->length = static_cast<uint8_t>(length);
    const int display = std::max(fld_display_length(widget), 1);
    std::vector<char*> texts(widget->element_count, nullptr);
    for (int i = 0; i < widget->element_count; ++i) {
        texts[i] = static_cast<char*>(sm_fmalloc(static_cast<size_t>(display)));
        if (texts[i] == nullptr) {
            for (char* t : texts) sm_ffree(t);
            widget->length = old_length;
            return -1;
        }
        std::memset(texts[i], ' ', static_cast<size_t>(display));
        const char* old = widget->elements[i].text;
        if (old != nullptr) std::memcpy(texts[i], old, static_cast<size_t>(std::min(display, std::max(old_display, 1))));
    }
    for (int i = 0; i < widget->element_count; ++i) {
        sm_ffree(widget->elements[i].text);
        widget->elements[i].text = texts[i];
    }
    return 0;
}

void move_to(FieldRecord* widget, int line, int column) {
    const int dl = line - widget->elements[0].line;
    const int dc = column - widget->elements[0].column;
    for (int i = 0; i < widget->element_count; ++i) {
        ElementRecord& e = widget->elements[i];
        e.line = static_cast<uint8_t>(std::clamp(e.line + dl, 0, kMaxCell));
        e.column = static_cast<uint8_t>(std::clamp(e.column + dc, 0, kMaxCell));
    }
}

}  // namespace

void fld_remove(FieldRecord* widget) {
    if (widget == nullptr || widget->elements == nullptr || widget->element_count == 0) return;
    fld_widget_hidden_set(widget, 2);
    // Out of the way, so that it holds no room on a screen that shrinks.
    move_to(widget, 0, 0);
    length_set(widget, 1);
}


void scr_fixup_structure(ScreenRecord* screen) {
    if (screen != nullptr) scr_name_index_build(screen);
}
