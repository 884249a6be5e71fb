// Word-wrapped text access; see wwtext.h and include/sm_wrap.h.
#include "screens/wwtext.h"

#include <cstring>

#include "interaction/wordwrap.h"
#include "pi/pihooks.h"
#include "props/utf8store.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_wrap.h"

namespace {

// Gatekeeper for the workers below: a null result means the item is refused, and each of them
// turns that into its own refusal value. The kind test has to come before the cast in the last
// line, because the object is treated as an ElementRecord only for kinds up to REF_STORED_OCC.
WrapBuffer* wrap_of(const ItemRef* ref) {
    if (ref == nullptr || ref->object == nullptr || ref_kind(ref->kind) > REF_STORED_OCC) return nullptr;
    if ((ref->input & INPUT_WRAP) == 0) return nullptr;
    return ww_buffer_of(static_cast<const ElementRecord*>(ref->object)->field);
}

// Offset 0 is a real position, the start of the whole text; only a negative offset selects the
// start of the reference's occurrence line.
int wwtext_start_of(const WrapBuffer* b, const ItemRef* ref, int offset) {
    return offset < 0 ? ww_line_offset(b, ref->occurrence) : offset;
}

// Only blanks are trimmed, not tabs or line ends: "ab  " gives 2, and a text of blanks alone gives
// 0, which fld_ww_write answers without writing.
int trimmed_length(const char* text) {
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

// An item of the current screen by name or field number, at an occurrence
// (0: the start of the text).
struct Item {
    ItemRef ref{};
    ItemRef* item = nullptr;
    Item(const char* name, int field, int occurrence) {
        // With neither a name nor a positive field number the item stays null, which the workers
        // accept as a refused item.
        if (name != nullptr || field > 0) item = fld_ref_resolve(&ref, name, field, 0, occurrence > 0 ? occurrence : 1, REF_WHOLE);
    }
    ~Item() { fld_ref_free(&ref, 0); }
    // The destructor frees what the reference holds, so a copy would free it a second time.
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
};

// Unlike gwrap, an item that does not resolve gives 0 here, since fld_ww_read takes the null item
// as refused.
int read(char* buffer, const char* name, int field, int occurrence, int size, int offset) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    Item i(name, field, occurrence);
    return fld_ww_read(i.item, buffer, size, offset);
}

// The sm_gwrap family: -1 for a size of 0 or less and for an item that does
// not resolve, 0 for one that is no word-wrapped field.
int gwrap(char* buffer, const char* name, int field, int occurrence, int size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    if (size <= 0 || (name == nullptr && field <= 0)) return -1;
    Item i(name, field, occurrence);
    return i.item != nullptr ? fld_ww_read(i.item, buffer, size, -1) : -1;
}

int write(const char* name, int field, int occurrence, const char* text, int count, int offset) {
    Item i(name, field, occurrence);
    return text == nullptr ? 0 : fld_ww_write(i.item, text, count, offset);
}

int pwrap(const char* name, int field, const char* text) {
    Item i(name, field, 1);
    return text == nullptr ? 0 : fld_ref_pwrap(i.item, text);
}

}  // namespace

int fld_ww_read(ItemRef* ref, char* buffer, int size, int offset) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    WrapBuffer* b = wrap_of(ref);
    if (b == nullptr || buffer == nullptr || size <= 0) return 0;
    // One byte is kept back for the terminator: a size of 10 asks for at most 9 characters.
    const int n = ww_store_call(b, WRAP_READ, buffer, size - 1, wwtext_start_of(b, ref, offset));
    const int got = n > 0 ? n : 0;
    buffer[got] = '\0';
    return got;
}

int fld_ww_length(ItemRef* ref) {
    WrapBuffer* b = wrap_of(ref);
    return b != nullptr ? ww_text_length(b) : -1;
}

int fld_ww_write(ItemRef* ref, const char* text, int count, int offset) {
    WrapBuffer* b = wrap_of(ref);
    if (b == nullptr || text == nullptr || count <= 0) return 0;
    auto* element = static_cast<ElementRecord*>(ref->object);
    // The hook runs before the store is touched, so it still finds the old text.
    if (tm_request_hook != nullptr) {
        ScrCurrentScope on(element->field->header.owner);
        tm_request_hook(TM_REQ_VALUE_CHANGE, ref->length, element->field_number, ref->occurrence, element);
    }
    // Fixed before the write, because the reflow afterwards can move the line starts.
    const int at = wwtext_start_of(b, ref, offset);
    int written = ww_store_call(b, WRAP_WRITE, const_cast<char*>(text), count, at);
    if (written < 0) written = 0;
    ww_reflow_all(b);
    // What lies beyond the field's maximum number of lines does not fit.
    const int maximum = b->array->maximum;
    if (static_cast<int>(b->lines.size()) > maximum) {
        const int room = ww_line_offset(b, maximum + 1);
        const int total = ww_text_length(b);
        if (total > room) {
            ww_store_call(b, WRAP_DELETE, nullptr, total - room, room);
            // The cut changed the text, so the lines are laid out again to match it.
            ww_reflow_all(b);
        }
        // Counts only what survived the cut: 10 characters written at 25 with room for 30 count as
        // 5, and at 32 as 0.
        if (at + written > room) written = room > at ? room - at : 0;
    }
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        // Built after the cut, so the range reported covers only characters still in the text. It
        // is a local, valid only during the hook call.
        WwChange change{element, at, at + written, written};
        hook(CTL_WW_TEXT_CHANGED, 0, &change);
    }
    // The UTF-8 texts an XML import left on the field no longer hold.
    xml_utf8_data_clear(element->field);
    return written;
}

int fld_ref_pwrap(ItemRef* ref, const char* text) {
    WrapBuffer* b = wrap_of(ref);
    if (b == nullptr || text == nullptr) return 0;
    // Writing overlays the old text, so without the clear "bye" over "hello world" would leave
    // "byelo world". From a later occurrence on, the lines before it must stay.
    if (ref->occurrence <= 1) ww_clear(b);
    return fld_ww_write(ref, text, trimmed_length(text), -1);
}

extern "C" {

int sm_gwrap(char* buffer, int field_number, int size) { return gwrap(buffer, nullptr, field_number, 1, size); }
int sm_o_gwrap(char* buffer, int field_number, int occurrence, int size) {
    return gwrap(buffer, nullptr, field_number, occurrence, size);
}
int sm_n_gwrap(char* buffer, const char* name, int size) { return gwrap(buffer, name, 0, 1, size); }
int sm_i_gwrap(char* buffer, const char* name, int occurrence, int size) {
    return gwrap(buffer, name, 0, occurrence, size);
}

// Turns the count into a status, 0 when something was written and -1 otherwise, whereas sm_n_pwrap
// returns the count itself.
int sm_pwrap(int field_number, const char* text) { return pwrap(nullptr, field_number, text) > 0 ? 0 : -1; }
int sm_n_pwrap(const char* name, const char* text) { return name == nullptr ? 0 : pwrap(name, 0, text); }
int sm_o_pwrap(int field_number, int occurrence, const char* text) {
    // Goes straight to the write without fld_ref_pwrap, so even occurrence 1 overlays the text and
    // does not clear the field first.
    return text == nullptr ? 0 : write(nullptr, field_number, occurrence, text, trimmed_length(text), -1);
}
int sm_i_pwrap(const char* name, int occurrence, const char* text) {
    return name == nullptr || text == nullptr ? 0 : write(name, 0, occurrence, text, trimmed_length(text), -1);
}

int sm_ww_read(int field_number, char* buffer, int size, int offset) {
    return read(buffer, nullptr, field_number, 1, size, offset < 0 ? -1 : offset);
}
int sm_n_ww_read(const char* name, char* buffer, int size, int offset) {
    return name == nullptr ? 0 : read(buffer, name, 0, 1, size, offset < 0 ? -1 : offset);
}

int sm_ww_length(int field_number) {
    Item i(nullptr, field_number, 1);
    return fld_ww_length(i.item);
}
int sm_n_ww_length(const char* name) {
    if (name == nullptr) return -1;
    Item i(name, 0, 1);
    return fld_ww_length(i.item);
}

int sm_ww_write(int field_number, const char* text, int offset) {
    // The full length is passed, so trailing blanks are written too, unlike in the sm_pwrap
    // family.
    return text == nullptr ? 0 : write(nullptr, field_number, 1, text, static_cast<int>(std::strlen(text)), offset < 0 ? -1 : offset);
}
int sm_n_ww_write(const char* name, const char* text, int offset) {
    return name == nullptr || text == nullptr
               ? 0
               : write(name, 0, 1, text, static_cast<int>(std::strlen(text)), offset < 0 ? -1 : offset);
}

}  // extern "C"
