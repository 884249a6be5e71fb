// Shifting fields: the exported shift functions and the readers of the
// screen-file records 13 and 22 (layouts in shiftfield.h).
#include "interaction/shiftfield.h"

#include <cstring>
#include <string>

#include "foundation/bigendian.h"
#include "interaction/editmask.h"
#include "interaction/fieldnav.h"
#include "interaction/scrollarray.h"
#include "interaction/wordwrap.h"
#include "pi/pihooks.h"
#include "screens/bits.h"
#include "screens/indicators.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrread.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_screen.h"
#include "sm_scroll.h"
#include "sm_wrap.h"

namespace {


// Lets a field show part of a value wider than itself, and loads shifting lengths, scrolling
// arrays and first contents from screen files. The window position sits in one shift record on the
// field's extension chain, so the elements of a field move together, and a field without that
// record counts as not shifting. sm_oshift moves the window through fld_shift_offset_set, while
// fld_shift_to_show moves it just enough to uncover one character. On loading, shift_record_read
// replaces text buffers with blank ones, so it has to run before init_data_read puts values into
// them.
ShiftRecord* shiftfield_shift_of(FieldRecord* field) {
    return reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}

// A record's body, freed with the object.
struct Body {
    uint8_t* bytes = nullptr;
    long length = 0;
    Body() = default;
    // Frees the bytes on every way out of a reader, so the early returns for damaged data need no
    // cleanup of their own.
    ~Body() { sm_ffree(bytes); }
    // A copy would free the same bytes a second time.
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
};

// Gives the field a shift record of that length and increment (none when the
// length is not above the field length) and every element a text buffer of
// the new display length, blank. 0, or -5 without memory (the field keeps what
// it had).
int shift_remake(FieldRecord* field, int length, int increment) {
    // The buffers are sized for the whole value, not for the window: a field of 10 with shifting
    // length 30 gets 30 bytes per element, without a terminating NUL.
    const int display = length > field->length ? length : field->length;
    const int n = field->element_count;
    std::string blank(static_cast<size_t>(display), ' ');
    char** texts = static_cast<char**>(sm_fmalloc(sizeof(char*) * static_cast<size_t>(n)));
    if (texts == nullptr) return SCR_READ_NO_MEMORY;
    int made = 0;
    // All new buffers are made before an old one is freed; made tells the failure path how many
    // there are to give back.
    for (; made < n; ++made) {
        texts[made] = static_cast<char*>(sm_fmalloc(static_cast<size_t>(display)));
        if (texts[made] == nullptr) break;
        std::memcpy(texts[made], blank.data(), blank.size());
    }
    ShiftRecord* shift = nullptr;
    if (made == n && length > field->length) {
        shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
        if (shift != nullptr) {
            // The old shift record has to go before the new one is attached, since the field is
            // searched for a single record of this kind.
            ext_detach_widget(field, EXT_SHIFT, 1);
            if (ext_attach_widget(field, &shift->ext) == nullptr) {
                sm_ffree(shift);
                shift = nullptr;
            }
        }
    }
    // Reached with too few buffers or without the shift record that was needed; the elements still
    // own their old texts here, so only the new ones are freed.
    if (made < n || (length > field->length && shift == nullptr)) {
        for (int i = 0; i < made; ++i) sm_ffree(texts[i]);
        sm_ffree(texts);
        return SCR_READ_NO_MEMORY;
    }
    // The new length fits the field, so a shift record left from before is dropped and the field
    // stops shifting.
    if (shift == nullptr) ext_detach_widget(field, EXT_SHIFT, 1);
    for (int i = 0; i < n; ++i) {
        sm_ffree(field->elements[i].text);
        field->elements[i].text = texts[i];
    }
    sm_ffree(texts);
    if (shift != nullptr) {
        shift->length = static_cast<uint8_t>(length);
        shift->increment = static_cast<uint8_t>(increment);
        // A right-justified field starts with the end of its value in view: shifting length 30 in
        // a field of 10 gives offset 20. Others start at 0.
        shift->offset = (field->elements[0].protect & PROT_RTJUST) != 0 ? static_cast<uint8_t>(length - field->length) : 0;
    }
    return 0;
}

}  // namespace

int fld_shift_offset_set(FieldRecord* field, ElementRecord* element, int offset) {
    ShiftRecord* shift = field != nullptr ? shiftfield_shift_of(field) : nullptr;
    if (shift == nullptr) return 0;
    // The last offset that still fills the window: shifting length 30 and field length 10 allow 0
    // to 20.
    const int most = shift->length > field->length ? shift->length - field->length : 0;
    if (offset > most) offset = most;
    if (offset < 0) offset = 0;
    // An offset that clamps to the present one ends here, without a hook call or a repaint.
    if (offset == shift->offset) return offset;
    shift->offset = static_cast<uint8_t>(offset);
    if (element == nullptr) element = field->elements;
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(CTL_SHIFT_OFFSET, offset, element);
    field->indicator_flags |= IND_SHIFT_MARKS;
    // The offset belongs to the field, so every element shows different characters now and has to
    // be repainted.
    for (int k = 0; k < field->element_count; ++k) fld_elem_invalidate(&field->elements[k]);
    fld_shift_indicators_update(field);
    return offset;
}

int fld_shift_to_show(FieldRecord* field, ElementRecord* element, int offset) {
    const int shift = fld_shift_offset(field);
    ShiftRecord* record = (field->widget_flags & WIDGET_SHIFTING) != 0 ? shiftfield_shift_of(field) : nullptr;
    int wanted = shift;
    if (offset < shift) wanted = offset;
    // Puts the wanted character in the last column: with field length 10 and shift 5, offset 17
    // gives 8, a window of 8 to 17. An offset left of the window becomes its first column instead.
    if (offset >= shift + field->length) wanted = offset - field->length + 1;
    if (record == nullptr || wanted == shift) return shift;
    record->offset = static_cast<uint8_t>(wanted);
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(CTL_SHIFT_OFFSET, wanted, element);
    field->indicator_flags |= IND_SHIFT_MARKS;
    for (int k = 0; k < field->element_count; ++k) fld_elem_invalidate(&field->elements[k]);
    return wanted;
}

// ---- Record readers ----------------------------------------------------------------------

int shift_record_read(ScrReadContext* c, const KvRecordHeader* record) {
    Body body;
    if (int r = scr_record_body_read(c->file, record, &body.bytes, &body.length); r != 0) return r;
    ScreenRecord* screen = c->screen;
    const long entries = record->count;
    // The count comes from the file, so it is held against the bytes really read before an entry
    // is touched.
    if (screen == nullptr || entries * SCR_SCROLL_ENTRY > body.length) return entries == 0 ? 0 : SCR_READ_BAD_DATA;
    // Every entry is checked before any is applied.
    for (long i = 0; i < entries; ++i) {
        const uint8_t* e = body.bytes + i * SCR_SCROLL_ENTRY;
        FieldRecord* field = scr_field_of(screen, static_cast<uint16_t>(be_get_s16(e, 0)));
        // A zero shifting length stands for the field's own length; any other value below that
        // length is refused.
        if (field == nullptr || (e[6] != 0 && e[6] < field->length)) return SCR_READ_BAD_DATA;
    }
    for (long i = 0; i < entries; ++i) {
        const uint8_t* e = body.bytes + i * SCR_SCROLL_ENTRY;
        FieldRecord* field = scr_field_of(screen, static_cast<uint16_t>(be_get_s16(e, 0)));
        const int shift_length = e[6] != 0 ? e[6] : field->length;
        // Buffers are remade only when the display length changes, because remaking blanks the
        // text of every element.
        if (shift_length != fld_display_length(field) && shift_remake(field, shift_length, e[7]) != 0)
            return SCR_READ_NO_MEMORY;
        const int step = e[4];
        // A zero step normally means no scrolling array, but a word-wrapped field gets one all the
        // same.
        if (step == 0 && (field->elements[0].input & INPUT_WRAP) == 0) continue;
        const int maximum = static_cast<uint16_t>(be_get_s16(e, 2));
        ScrollArray* array = fld_scrolling_new(field, maximum != 0 ? maximum : SCRL_UNLIMITED,
                                               e[5] & ~SCR_SCROLL_FLAG_IGNORED, step);
        if (array == nullptr || array->method == nullptr) return SCR_READ_NO_MEMORY;
        // Puts the stored zero back, whatever step the array was made with.
        if (step == 0) array->step = 0;
    }
    return 0;
}

int init_data_read(ScrReadContext* c, const KvRecordHeader* record) {
    Body body;
    if (int r = scr_record_body_read(c->file, record, &body.bytes, &body.length); r != 0) return SCR_READ_BAD_DATA;
    ScreenRecord* screen = c->screen;
    if (screen == nullptr) return record->count == 0 ? 0 : SCR_READ_BAD_DATA;
    // sm_o_putfield and the sm_ww functions below take bare field numbers, so the screen being
    // read has to be the current one.
    ScrCurrentScope on(screen);
    // Consecutive entries of a word-wrapped field are gathered into one text:
    // each entry's text starts the line of its occurrence, skipped lines and
    // the rest of a line not ended by a line feed becoming blanks.
    struct Gathered {
        int field = 0;         // first field number of the field gathered, 0 none
        int width = 0;
        int last = 0;          // occurrence of the previous entry
        int last_length = 0;
        bool last_ended = true;
        std::string text;
    } wrap;
    // Writes the gathered text, if there is one, and starts afresh. It must run whenever the field
    // changes and once after the last entry.
    auto flush = [&wrap]() {
        if (wrap.field != 0 && !wrap.text.empty()) sm_ww_write(wrap.field, wrap.text.c_str(), sm_ww_length(wrap.field));
        wrap = Gathered{};
    };
    long at = 0;
    for (unsigned n = 0; n < record->count; ++n) {
        if (body.length - at < SCR_VALUE_ENTRY_HEAD + 1) return SCR_READ_BAD_DATA;
        const uint8_t* e = body.bytes + at;
        const long length = static_cast<uint16_t>(be_get_s16(e, 0));
        const int field_number = static_cast<uint16_t>(be_get_s16(e, 2));
        const int occurrence = static_cast<uint16_t>(be_get_s16(e, 4));
        // The entry length counts its own six-byte head, so 7 is the least possible; the upper
        // check keeps the text inside the body.
        if (length < SCR_VALUE_ENTRY_HEAD + 1 || length > body.length - at) return SCR_READ_BAD_DATA;
        FieldRecord* field = scr_field_of(screen, field_number);
        if (field == nullptr) return SCR_READ_BAD_DATA;
        // The text runs to its NUL or the entry's end, whichever comes first.
        const char* start = reinterpret_cast<const char*>(e + SCR_VALUE_ENTRY_HEAD);
        std::string text(start, strnlen(start, static_cast<size_t>(length - SCR_VALUE_ENTRY_HEAD)));
        at += length;
        if (occurrence == 0) {
            // The hidden part of a shifting field: after the shown part, or
            // before it in a right-justified field.
            ElementRecord* element = scr_element_of(screen, field_number);
            const int display = fld_display_length(field);
            if (display <= field->length) continue;
            // The element's buffer is read by length because it need not end in a NUL.
            std::string value(element->text, static_cast<size_t>(display));
            const size_t hidden = static_cast<size_t>(display - field->length);
            const size_t offset = (element->protect & PROT_RTJUST) != 0 ? 0 : static_cast<size_t>(field->length);
            // Equal lengths are exchanged, so the value keeps its display width. With field length
            // 10 and display length 30, up to 20 characters go in at 10, or at 0 when
            // right-justified.
            value.replace(offset, std::min(hidden, text.size()), text.substr(0, hidden));
            text = value;
        }
        if (occurrence > 0 && ww_buffer_of(field) != nullptr) {
            // Entries may name different elements of one field, so the first element's number
            // serves as the key.
            const int first = field->elements[0].field_number;
            if (wrap.field != first) {
                flush();
                wrap.field = first;
                wrap.width = fld_display_length(field);
            }
            if (occurrence > wrap.last) {
                if (wrap.last > 0 && !wrap.last_ended && wrap.last_length < wrap.width) {
                    wrap.text.append(static_cast<size_t>(wrap.width - wrap.last_length), ' ');
                }
                wrap.text.append(static_cast<size_t>(occurrence - wrap.last - 1) * static_cast<size_t>(wrap.width), ' ');
            }
            wrap.text += text;
            wrap.last = occurrence;
            wrap.last_length = static_cast<int>(text.size());
            wrap.last_ended = !text.empty() && (text.back() == '\n' || text.back() == '\r');
            continue;
        }
        flush();
        sm_o_putfield(field_number, occurrence, text.c_str());
    }
    flush();
    for (int slot = 0; slot < screen->element_count; ++slot) {
        ElementRecord* e = screen->elements[slot];
        // Only the first element of a field passes, so each field's indicators are brought up to
        // date once, after all contents are in.
        if (e == nullptr || e->field == nullptr || e != e->field->elements) continue;
        if (e->field->scroll != nullptr) fld_scroll_indicators_mark(e);
        if (e->field->widget_flags & WIDGET_SHIFTING) fld_shift_indicators_update(e->field);
    }
    return 0;
}

// ---- Exported -----------------------------------------------------------------------------

extern "C" {

// Shifts by amount and returns the distance really moved, negative to the left. With offset 5 and
// a largest offset of 20, an amount of 100 returns 15. A shift increment of 0 switches this
// function off for the field.
int sm_oshift(int field_number, int amount) {
    FieldRecord* field = scr_field_of(scr_current(), field_number);
    ShiftRecord* shift = field != nullptr ? shiftfield_shift_of(field) : nullptr;
    if (shift == nullptr || shift->increment == 0) return 0;
    const int before = shift->offset;
    // Added in a wider type so that an extreme amount cannot overflow; the result is then cut to
    // the range of the one-byte offset.
    const long long wanted = static_cast<long long>(before) + amount;
    const int clamped = wanted < 0 ? 0 : wanted > 255 ? 255 : static_cast<int>(wanted);
    return fld_shift_offset_set(field, scr_element_of(scr_current(), field_number), clamped) - before;
}

int sm_n_oshift(const char* name, int amount) { return sm_oshift(sm_e_fldno(name, 0), amount); }

int sm_t_shift(int field_number) {
    FieldRecord* field = scr_field_of(scr_current(), field_number);
    const ShiftRecord* shift = field != nullptr ? shiftfield_shift_of(field) : nullptr;
    return shift != nullptr && shift->increment != 0 ? 1 : 0;
}

// Cursor position within the whole value: shift offset 8 and cursor column 3 give 11. Without a
// current element it is -1; sm_disp_off gives the column in the window alone.
int sm_sh_off(void) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return -1;
    FieldRecord* field = screen->current_element->field;
    return fld_shift_offset(field) + fld_cursor_column(field);
}

int sm_disp_off(void) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return -1;
    return fld_cursor_column(screen->current_element->field);
}

}  // extern "C"
