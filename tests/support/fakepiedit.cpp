/*
 * Plays the driver's part in selecting, copying, pasting and moving through wrapped lines, by
 * hanging decoders and handlers on a FakePiDriver. The driver first decodes a call into its log,
 * then runs the handler, which works on the per-display selection map and on the public test data.
 * Copying reads the text back from the real field through the layer's own functions, so a test
 * sees what the layer stored. The handlers hold a pointer to this model and are taken off in its
 * destructor, so the driver must outlive it.
 */
#include "support/fakepiedit.h"

#include <algorithm>
#include <cstring>

#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

// Operations the destructor takes off. Each one handled in the constructor has to be listed, or
// its handler would stay behind with a dangling pointer to the model.
constexpr int kEditOps[] = {PI_OP_CLIP_READ,        PI_OP_CLIP_READ_FREE, PI_OP_CLIP_WRITE, PI_OP_SELECTION_GET,
                            PI_OP_SELECTION_SET,    PI_OP_SELECTION_COLLAPSE, PI_OP_DROP_TEXT,
                            PI_OP_DROP_TEXT_FREE,   PI_OP_WRAP_LINE_BOUNDS, PI_OP_WRAP_LINE_MOVE};

// Keeps the range alone; the block's flags and display are not part of a stored selection.
FakeSelection range_of(const PiEditSelection& b) {
    return {b.first_occurrence, b.start, b.last_occurrence, b.end, b.wrap_start, b.wrap_end};
}

void decode_block(FakePiCall& c) {
    const auto* b = static_cast<const PiEditSelection*>(c.data);
    if (b == nullptr) return;
    c.object = b->display;
    c.values = {b->flags, b->first_occurrence, b->start, b->last_occurrence, b->end, b->wrap_start, b->wrap_end};
}

// The text of an occurrence (from 1) of a field, as many characters as it holds.
std::string occurrence_text(int field_number, int occurrence) {
    const char* data = sm_o_fptr(field_number, occurrence);
    const int length = sm_o_dlength(field_number, occurrence);
    return data != nullptr && length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string{};
}

// Clamps from into the text first, then to between from and the end, so a reversed range gives an
// empty text and not a negative length. For "hello", 3 to 9 gives "lo" and 4 to 2 gives nothing.
std::string clip(const std::string& text, int from, int to) {
    const auto size = static_cast<int>(text.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// The text a control holds between the block's bounds.
std::string selected_text(const PiEditSelection& b) {
    if (b.display == nullptr || b.display->element == nullptr) return {};
    ElementRecord* element = b.display->element;
    if ((b.flags & PI_SEL_WRAP) != 0) {
        // length goes in as the wanted count and is read again after the call, so the string is
        // built with whatever count the call leaves there.
        int length = b.wrap_end - b.wrap_start;
        const char* text = length > 0 ? xi_elem_occurrence_text(element, b.wrap_start, &length) : nullptr;
        return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string{};
    }
    const int number = element->field_number;
    // Without the whole-array flag the block's occurrence numbers are ignored and the element's
    // own occurrence is read.
    if ((b.flags & PI_SEL_WHOLE_ARRAY) == 0) return clip(occurrence_text(number, xi_elem_occurrence(element)), b.start, b.end);
    std::string out;
    for (int occ = b.first_occurrence; occ <= b.last_occurrence; ++occ) {
        // The block counts occurrences from 0, occurrence_text() from 1.
        const std::string text = occurrence_text(number, occ + 1);
        // Only the first and last occurrences are cut; those between are taken whole. With "abc",
        // "def" and "ghi", a selection from occurrence 0, offset 1 to occurrence 2, offset 2 gives
        // "bc", "def" and "gh", joined by line breaks.
        const int from = occ == b.first_occurrence ? b.start : 0;
        const int to = occ == b.last_occurrence ? b.end : static_cast<int>(text.size());
        if (occ != b.first_occurrence) out += '\n';
        out += clip(text, from, to);
    }
    return out;
}

}  // namespace

FakePiEdit::FakePiEdit(FakePiDriver& driver) : driver_(driver) {
    for (int op : {PI_OP_CLIP_READ, PI_OP_CLIP_READ_FREE, PI_OP_CLIP_WRITE, PI_OP_SELECTION_GET, PI_OP_SELECTION_SET,
                   PI_OP_SELECTION_COLLAPSE, PI_OP_DROP_TEXT, PI_OP_DROP_TEXT_FREE})
        driver_.decoder(op, decode_block);
    // The two line operations carry records of their own, so decode_block() does not fit them.
    driver_.decoder(PI_OP_WRAP_LINE_BOUNDS, [](FakePiCall& c) {
        const auto* r = static_cast<const PiWrapLineBounds*>(c.data);
        c.object = r->element;
        c.values = {r->offset};
    });
    driver_.decoder(PI_OP_WRAP_LINE_MOVE, [](FakePiCall& c) {
        const auto* r = static_cast<const PiWrapLineRequest*>(c.data);
        c.object = r->element;
        c.values = {r->lines, r->offset};
    });

    driver_.handle(PI_OP_SELECTION_GET, [this](int, void* data) {
        auto* b = static_cast<PiEditSelection*>(data);
        const FakeSelection* s = selection(b->display);
        // Without a selection the block is left as the caller filled it.
        if (s == nullptr) return 0;
        b->first_occurrence = s->first_occurrence;
        b->start = s->start;
        b->last_occurrence = s->last_occurrence;
        b->end = s->end;
        b->wrap_start = s->wrap_start;
        b->wrap_end = s->wrap_end;
        return 1;
    });
    driver_.handle(PI_OP_SELECTION_SET, [this](int, void* data) {
        const auto* b = static_cast<const PiEditSelection*>(data);
        // Stored even when start equals end, so an empty range still counts as an existing
        // selection.
        selections_[b->display] = range_of(*b);
        return 0;
    });
    driver_.handle(PI_OP_SELECTION_COLLAPSE, [this](int, void* data) {
        // As the driver does: only a selection the block says exists.
        const auto* b = static_cast<const PiEditSelection*>(data);
        if ((b->flags & PI_SEL_EXISTS) != 0) deselect(b->display);
        return 0;
    });
    driver_.handle(PI_OP_CLIP_WRITE, [this](int, void* data) {
        if (refuse_copy) return 1;
        const auto* b = static_cast<const PiEditSelection*>(data);
        // Both lists grow together, so copies[i] and copied[i] describe the same copy; a refused
        // one appears in neither.
        copies.push_back(range_of(*b));
        copied.push_back(selected_text(*b));
        return 0;
    });
    // Captures the member string by reference, so the handler gives out the text as it stands at
    // the time of the call. The string must not be changed while the layer still uses the pointer.
    const auto hand_over = [this](const std::string& text) {
        return [this, &text](int, void* data) {
            auto* b = static_cast<PiEditSelection*>(data);
            if (refuse_paste) return 1;
            b->text = text.c_str();
            std::strcpy(b->line_breaks, "\n");
            ++texts_out;
            return 0;
        };
    };
    driver_.handle(PI_OP_CLIP_READ, hand_over(clipboard));
    driver_.handle(PI_OP_DROP_TEXT, hand_over(dragged));
    // One count serves both sources: it returns to 0 when each text handed over has been given
    // back, and goes negative on an extra release.
    const auto take_back = [this](int, void*) {
        --texts_out;
        return 0;
    };
    driver_.handle(PI_OP_CLIP_READ_FREE, take_back);
    driver_.handle(PI_OP_DROP_TEXT_FREE, take_back);
    driver_.handle(PI_OP_WRAP_LINE_BOUNDS, [this](int, void* data) {
        if (refuse_lines) return 1;
        auto* r = static_cast<PiWrapLineBounds*>(data);
        // Integer division rounds down to the start of the line: offset 23 with a width of 10
        // gives 20. The end is then 30, or 25 if text_length is 25. line_width must not be 0.
        r->line_start = r->offset / line_width * line_width;
        r->line_end = std::min(r->line_start + line_width, text_length);
        return 0;
    });
    driver_.handle(PI_OP_WRAP_LINE_MOVE, [this](int, void* data) {
        if (refuse_line_move) return 1;
        auto* r = static_cast<PiWrapLineRequest*>(data);
        // From offset 23 with a width of 10, one line up gives 13, while three up gives -7 and is
        // refused. Landing exactly on text_length is allowed.
        const int moved = r->offset + r->lines * line_width;
        if (moved < 0 || moved > text_length) return 1;
        r->result = moved;
        return 0;
    });
}

FakePiEdit::~FakePiEdit() {
    for (int op : kEditOps) driver_.forget(op);
}

// The pointer leads into the map, so it is good only until that display is deselected.
const FakeSelection* FakePiEdit::selection(const PiFieldDisplay* display) const {
    const auto it = selections_.find(display);
    return it != selections_.end() ? &it->second : nullptr;
}

}  // namespace ost_test
