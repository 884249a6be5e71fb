// Inquiry functions and global parameters; see inquire.h.
#include "screens/inquire.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "foundation/setup.h"
#include "foundation/video.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/fieldexit.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/viewport.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_msgs.h"
#include "sm_setup.h"

namespace {

// Answers queries by numeric code about the display, the current screen, its fields and groups,
// the last mouse event and a set of global words and strings. The integer entry points sort a code
// by range or switch, then read either the module that owns the value or the shared state in
// g_inquire, and mostly answer -1 for what does not apply. Field and group queries first resolve
// an ItemRef, ask it one question and free it again. Strings come back as live pointers or as
// copies in temporary buffers, and the setter hands back the previous value, copying it where the
// change would destroy it.
constexpr int kSettableCount = 12;
// The answer buffers have one byte more than this, which stays zero and ends the string.
constexpr int kAnswerLength = 3;
constexpr int kStatusAttrBytes = SCR_IMAGE_CELLS * 4;
constexpr int kTextAttributeData = EDIT_ITEM_MAX - 3;  // text bytes of an item beside length, code and NUL
constexpr int kCodeUnlisted = 16392;

// One instance serves the whole program. Codes 0 to 11 index the settable array directly, so its
// order is the order of those codes.
struct Globals {
    std::array<int, kSettableCount> settable{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // I_UCRSR starts at 1
    int in_help = 0;
    int busy = 0;
    int in_error = 0;
    int in_zoom = 0;
    int field_number = 0;
    int field_occurrence = 0;
    int field_flags = 0;
    int group_flags = 0;
    // Target for unknown codes: inq_integer must return a reference, and resets this word first,
    // so a value written through it is not seen by a later lookup.
    int scratch = 0;
    char yes[kAnswerLength + 1] = "";
    char no[kAnswerLength + 1] = "";
    bool answers_set = false;  // sm_pset gave the answers; else they follow the messages
    uint8_t* status_attr_copy = nullptr;  // SP_STATATTR's own buffer
};
Globals g_inquire;

// Until sm_pset sets them, the answer buffers hold the letters of the yes and
// no messages, brought up to date at every use.
void answers_init() {
    if (g_inquire.answers_set) return;
    const MsgDerived* d = msg_derived();
    // Only the first two bytes are written. The rest are still zero as long as sm_pset has not
    // stored answers, which keeps these strings terminated.
    g_inquire.yes[0] = d->yes;
    g_inquire.yes[1] = d->yes_upper;
    g_inquire.no[0] = d->no;
    g_inquire.no[1] = d->no_upper;
}

bool answer_has(const char* buffer, int key) {
    // Keys outside 1 to 255 are refused before std::tolower, which is defined only for EOF and
    // unsigned char values. The buffer bytes are cast to unsigned char for the same reason.
    if (key <= 0 || key > 0xFF) return false;
    const int lower = std::tolower(key);
    for (int i = 0; i < kAnswerLength && buffer[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(buffer[i])) == lower) return true;
    return false;
}


// The text of attribute code of the object's list into a temporary buffer, or null.
char* inquire_attribute_text(ExtRecord* head, int code) {
    char* buffer = fld_tmp_buffer();
    return edit_text(head, code, buffer, FLD_TMP_BUFFER_SIZE) >= 0 ? buffer : nullptr;
}

// Replaces (or, for an empty text, removes) a text attribute of a list.
int attribute_text_set(ExtRecord** chain, int code, const char* text) {
    std::vector<uint8_t> items;
    // Each item starts with its own total length, which is also the step to the next; a zero
    // length ends the list. Items with the given code are left out, so a replaced text moves to
    // the end of the list.
    for (const uint8_t* p = edit_list_of(*chain); p != nullptr && p[0] != 0; p += p[0])
        if (p[1] != code) items.insert(items.end(), p, p + p[0]);
    const size_t length = text != nullptr ? strnlen(text, kTextAttributeData) : 0;
    if (length > 0) {
        // The length counts itself, the code, the text and the closing zero. Code 7 with text "ab"
        // becomes 5, 7, 'a', 'b', 0. Capping the text at kTextAttributeData keeps this sum within
        // EDIT_ITEM_MAX.
        items.push_back(static_cast<uint8_t>(length + 3));
        items.push_back(static_cast<uint8_t>(code));
        items.insert(items.end(), text, text + length);
        items.push_back(0);
    }
    // Ends the list. With no items left, this single zero is the whole list handed over.
    items.push_back(0);
    return edit_list_set(chain, items.data(), items.size());
}

const char* setup_first_text(int index) { return setup_startup_value(index); }

}  // namespace

// ---- Words ---------------------------------------------------------------------------

int& inq_integer(int code) {
    // The no-message word is the one that the message display and the message
    // boxes read.
    if (code == I_NOMSG) return msg_suppressed;
    // The no-display word is the one that message display, queries and the
    // message line read: messages then go to the error output.
    if (code == I_NODISP) return msg_no_display;
    // Tested after the two message words above, so those codes reach the message display's
    // variables whatever their number. The returned reference lets sm_iset write in place.
    if (code >= 0 && code < kSettableCount) return g_inquire.settable[static_cast<size_t>(code)];
    switch (code) {
        case I_INHELP: return g_inquire.in_help;
        case I_BSNESS: return g_inquire.busy;
        case I_INERROR: return g_inquire.in_error;
        case I_INZOOM: return g_inquire.in_zoom;
        case SC_AFLDNO: return g_inquire.field_number;
        case SC_AFLDOCC: return g_inquire.field_occurrence;
        case SC_AFLDMDT: return g_inquire.field_flags;
        case SC_AGRPMDT: return g_inquire.group_flags;
        default:
            g_inquire.scratch = 0;
            return g_inquire.scratch;
    }
}


char* fld_tmp_strcpy(const char* text) {
    if (text == nullptr) return nullptr;
    char* buffer = fld_tmp_buffer();
    // Longer text is cut to leave room for the terminator. A null text gives null, not an empty
    // string.
    const size_t length = strnlen(text, FLD_TMP_BUFFER_SIZE - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

// ---- Screens ------------------------------------------------------------------------------

int scr_inquire(ScreenRecord* s, int code) {
    if (s == nullptr) return -1;
    switch (code) {
        // The viewport codes answer -1 for a screen without a viewport. The first line and column
        // are given with the screen's offset added, whereas SC_VOLINE and SC_VOCOLM give them
        // without it.
        case SC_VFLINE: return scr_has_viewport(s) ? s->view_first_line + s->line_offset : -1;
        case SC_VFCOLM: return scr_has_viewport(s) ? s->view_first_column + s->column_offset : -1;
        case SC_VNLINE: return scr_has_viewport(s) ? s->view_last_line - s->view_first_line + 1 : -1;
        case SC_VNCOLM: return scr_has_viewport(s) ? s->view_last_column - s->view_first_column + 1 : -1;
        case SC_VOLINE: return scr_has_viewport(s) ? s->view_first_line : -1;
        case SC_VOCOLM: return scr_has_viewport(s) ? s->view_first_column : -1;
        case SC_ELINE: return scr_has_viewport(s) ? s->view_last_line : -1;
        case SC_ECOLM: return scr_has_viewport(s) ? s->view_last_column : -1;
        case SC_NLINE: return s->lines;
        case SC_NCOLM: return s->columns;
        case SC_CLINE:
        case SC_CCOLM:
            // The stored cursor position is refreshed before it is read; otherwise the answer
            // could be out of date.
            crs_screen_cursor_update(s);
            return code == SC_CLINE ? s->cursor_line : s->cursor_column;
        case SC_NFLDS: return s->element_count;
        // One less than the table size, held at 0 so that an empty table does not give -1.
        case SC_NGRPS: return std::max(s->group_table_size - 1, 0);
        case SC_BKATTR: return s->background;
        case SC_BDCHAR: return s->border_flags == 0 ? -1 : s->border_flags & SCR_BORDER_STYLE_MASK;
        case SC_BDATTR: return static_cast<int>(s->border_style & 0xFFFF);
        default: return -1;
    }
}

extern "C" int sm_inquire(int code) {
    ScreenRecord* s = scr_current();
    // The two input modes live in the input module, not in the settable words, so they are picked
    // out before the range test.
    if (code == I_INSMODE) return inp_insert_mode();
    if (code == I_ADDMODE) return inp_add_mode();
    if (code >= 0 && code < kSettableCount) return inq_integer(code);
    switch (code) {
        case I_NLINES: return scr_display_lines();
        case I_NCOLMS: return scr_display_columns();
        case I_NUMFLDS: return s != nullptr ? s->element_count : -1;
        case I_FLDNO:
            return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : -1;
        case I_MXLINES: {
            const VideoDerived* v = video_derived();
            // Uses the video data's line count only once that data is loaded, and the display's
            // line count until then.
            return v->loaded ? v->lines : scr_display_lines();
        }
        case I_MXCOLMS: return scr_display_columns();
        case kCodeUnlisted: return -1;
        case I_INHELP:
        case I_BSNESS:
        case I_INERROR:
            return inq_integer(code);
        // The field or group function running now, as it was called.
        case SC_AFLDNO:
        case SC_AFLDOCC:
        case SC_AFLDMDT:
            // While a field function runs, its call record answers. Otherwise the global word
            // does, which a caller of inq_integer may have set.
            if (const FieldFunctionRecord* r = inp_field_function_record(); r != nullptr)
                return code == SC_AFLDNO ? r->field_number : code == SC_AFLDOCC ? r->occurrence : r->context;
            return inq_integer(code);
        case SC_AGRPMDT:
            if (const GroupCallRecord* r = grp_call_current(); r != nullptr) return r->context;
            return inq_integer(code);
        // Zoom counts as open if either the zoom module or the global word says so; the answer is
        // reduced to 0 or 1.
        case I_INZOOM: return zoom_is_open() || inq_integer(code) != 0 ? 1 : 0;
        default:
            // A null screen may be passed on, since scr_inquire answers -1 for it.
            if (code >= SC_VFLINE && code <= SC_ECOLM) return scr_inquire(s, code);
            return -1;
    }
}

extern "C" int sm_iset(int code, int value) {
    if (code < 0 || code >= kSettableCount) return -1;
    if (code == I_INSMODE || code == I_ADDMODE) {
        const int previous = code == I_INSMODE ? inp_insert_mode() : inp_add_mode();
        // The modes can only be toggled, so a toggle is made just when the value differs from the
        // current one in the lowest bit alone. From 0, the value 1 toggles; 0 and 2 do nothing.
        if ((value ^ previous) == 1) {
            if (code == I_INSMODE) key_insert_toggle();
            else key_add_mode_toggle();
        }
        return previous;
    }
    int& word = inq_integer(code);
    // word is a reference into the shared state, so the old value has to be read before the
    // assignment.
    const int previous = word;
    word = value;
    return previous;
}

// ---- Strings ------------------------------------------------------------------------------

extern "C" char* sm_pinquire(int code) {
    ScreenRecord* s = scr_current();
    // Numeric ranges are tested before the switch, so a code below VIDEO_ENTRIES is taken as a
    // video entry first.
    if (code >= 0 && code < VIDEO_ENTRIES) return const_cast<char*>(video_entry_text(code));
    if (code >= SP_ATTRIBUTE_FIRST && code <= SP_ATTRIBUTE_LAST)
        return s != nullptr ? inquire_attribute_text(s->header.ext, code - SP_ATTRIBUTE_FIRST) : nullptr;
    switch (code) {
        case P_YES:
            answers_init();
            // This is the live buffer, not a copy: a later sm_pset of the same code changes what
            // the caller sees.
            return g_inquire.yes;
        case P_NO:
            answers_init();
            return g_inquire.no;
        case P_DECIMAL: {
            char* buffer = fld_tmp_buffer();
            buffer[0] = msg_derived()->decimal;
            buffer[1] = '\0';
            return buffer;
        }
        case SP_USERDATA: return s != nullptr ? static_cast<char*>(s->user_data) : nullptr;
        case SP_NAME: return s != nullptr ? s->name : nullptr;
        case SP_STATLINE: {
            char* buffer = fld_tmp_buffer();
            // The status text is copied by width and terminated here, so the width is limited to
            // leave one byte of the buffer free.
            const int width = std::min(scr_display_columns(), FLD_TMP_BUFFER_SIZE - 1);
            std::memcpy(buffer, scr_status_text(), static_cast<size_t>(width));
            buffer[width] = '\0';
            return buffer;
        }
        case SP_STATATTR:
            // Allocated on first use and then kept. The next query for these attributes overwrites
            // what an earlier caller was given, and the caller must not free it.
            if (g_inquire.status_attr_copy == nullptr) {
                g_inquire.status_attr_copy = static_cast<uint8_t*>(sm_fmalloc(kStatusAttrBytes));
                if (g_inquire.status_attr_copy == nullptr) return nullptr;
            }
            std::memcpy(g_inquire.status_attr_copy, scr_status_attrs(), kStatusAttrBytes);
            return reinterpret_cast<char*>(g_inquire.status_attr_copy);
        case P_TERM: return fld_tmp_strcpy(setup_terminal_type());
        case P_KV: return fld_tmp_strcpy("KV");
        case P_DICNAME: return fld_tmp_strcpy(setup_first_text(SI_DICNAME));
        case P_VERNO: return fld_tmp_strcpy(setup_version_text());
        default: return nullptr;
    }
}

extern "C" char* sm_pset(int code, const char* text) {
    ScreenRecord* s = scr_current();
    // Read before anything changes. For the answers and the screen name this is a live pointer, so
    // those cases replace it with a copy.
    char* previous = sm_pinquire(code);
    if (code >= 0 && code < VIDEO_ENTRIES) {
        video_entry_set(code, text);
        return previous;
    }
    if (code >= SP_ATTRIBUTE_FIRST && code <= SP_ATTRIBUTE_LAST) {
        if (s != nullptr) attribute_text_set(&s->header.ext, code - SP_ATTRIBUTE_FIRST, text);
        return previous;
    }
    switch (code) {
        case P_YES:
        case P_NO: {
            // The buffer keeps the new answers; the caller gets the old ones.
            char* buffer = code == P_YES ? g_inquire.yes : g_inquire.no;
            // Has to run before answers_set becomes true, because from then on neither buffer
            // follows the messages any more.
            answers_init();  // the other buffer keeps the letters it has now
            previous = fld_tmp_strcpy(buffer);
            if (text != nullptr) {
                // Clearing the whole buffer keeps it terminated after a shorter text. At most
                // three characters are taken: "yes!" is stored as "yes". An empty text leaves no
                // accepted key, while a null text changes nothing.
                std::memset(buffer, 0, sizeof g_inquire.yes);
                std::memcpy(buffer, text, strnlen(text, kAnswerLength));
                g_inquire.answers_set = true;
            }
            return previous;
        }
        case P_DECIMAL:
            if (text != nullptr && text[0] != '\0') {
                // Only the first character counts. It is stored through the message table, the
                // source from which sm_pinquire reads it back.
                const char decimal[2] = {text[0], '\0'};
                sm_msg_set(SM_DECIMAL, decimal);
            }
            return previous;
        case SP_USERDATA:
            // Only the pointer is kept, so the data must outlive its use by the screen and stays
            // the caller's to release.
            if (s != nullptr) s->user_data = const_cast<char*>(text);
            return previous;
        case SP_NAME: {
            if (s == nullptr) return previous;
            // The old name is freed: the caller gets a copy.
            previous = fld_tmp_strcpy(s->name);
            // The new name is allocated before the old one is freed, so a failed allocation leaves
            // the screen's name as it was. An empty or null text removes the name.
            char* name = text != nullptr && text[0] != '\0' ? mem_strndup(text, std::strlen(text) + 1) : nullptr;
            if (text != nullptr && text[0] != '\0' && name == nullptr) return previous;
            sm_ffree(s->name);
            s->name = name;
            return previous;
        }
        case SP_STATLINE: {
            const int width = std::min(scr_display_columns(), SCR_IMAGE_CELLS);
            char* status = scr_status_text();
            const size_t length = text != nullptr ? strnlen(text, static_cast<size_t>(width)) : 0;
            // The line is filled with blanks first, so a shorter text leaves nothing of the old
            // one behind and a null text blanks the line.
            std::memset(status, ' ', static_cast<size_t>(width));
            if (length > 0) std::memcpy(status, text, length);
            // The status line is addressed as the row numbered scr_display_lines(), following the
            // display's own rows.
            dsp_mark_dirty_run(scr_display_lines(), 0, width);
            return previous;
        }
        case SP_STATATTR:
            if (text != nullptr) {
                // This copies a fixed kStatusAttrBytes and does not stop at a zero byte, so text
                // must point to a full attribute block, such as sm_pinquire returns for this code.
                std::memcpy(scr_status_attrs(), text, kStatusAttrBytes);
                dsp_mark_dirty_run(scr_display_lines(), 0, scr_display_columns());
            }
            return previous;
        case P_TERM:
            setup_terminal_type_set(text);
            return previous;
        default:
            return previous;
    }
}

extern "C" char* sm_name(int field_number) {
    ScreenRecord* s = scr_current();
    FieldRecord* field = s != nullptr ? scr_field_of(s, field_number) : nullptr;
    char* buffer = fld_tmp_buffer();
    // A missing screen, field or name gives an empty string, so callers get the temporary buffer
    // in each of these cases.
    if (field == nullptr || edit_text(field->header.ext, EDIT_CODE_NAME, buffer, FLD_TMP_BUFFER_SIZE) < 0)
        buffer[0] = '\0';
    return buffer;
}

// ---- Fields and groups ----------------------------------------------------------------------

int fld_ref_inquire(ItemRef* ref, int code) {
    if (ref == nullptr || code < FD_LINE || code > FD_TASIZE || (ref->kind & REF_PROPERTY) != 0) return -1;
    const int kind = ref_kind(ref->kind);
    if (kind == REF_GROUP || kind == REF_VARIABLE || kind == REF_CONSTANT) {
        // Groups, variables and constants have no shifting or scrolling, so the codes from
        // FD_SHLENG to FD_SCINCR give 0 rather than the error value.
        if (code >= FD_SHLENG && code <= FD_SCINCR) return 0;
        return code == FD_FELT ? 1 : -1;
    }
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC) return -1;
    auto* e = static_cast<ElementRecord*>(ref->object);
    FieldRecord* f = e != nullptr ? e->field : nullptr;
    if (f == nullptr) return -1;
    // The kind of reference, not the field, decides: a reference to an element of a scrolling
    // array is answered as not scrolling, and a stored occurrence has no line or column.
    const bool scrolling = kind != REF_ELEMENT;
    const bool on_screen = kind != REF_STORED_OCC;
    const bool boxed = f->widget_type == WT_RADIO_BUTTON || f->widget_type == WT_CHECK_BOX;
    const auto* shift = (f->widget_flags & WIDGET_SHIFTING) != 0
                            ? reinterpret_cast<const ShiftRecord*>(ext_find(f->header.ext, EXT_SHIFT))
                            : nullptr;
    ScrollView view{0, 1, 0, 0, nullptr, nullptr, nullptr};
    const DisplayHooks& h = scr_display_hooks();
    // If the hook refuses, the defaults are put back, so nothing it may have written into view is
    // used.
    if (scrolling && f->scroll != nullptr && h.scroll_view != nullptr && !h.scroll_view(f, &view))
        view = ScrollView{0, 1, 0, 0, nullptr, nullptr, nullptr};
    switch (code) {
        case FD_LINE: return on_screen ? e->line : -1;
        case FD_COLM: return on_screen ? e->column : -1;
        case FD_ATTR: return static_cast<int>(clr_element_attr(e));
        case FD_LENG:
        // Radio buttons and check boxes report four columns fewer than the field occupies: a
        // length of 12 gives 8.
        case FD_TLENG: return f->length - (boxed ? 4 : 0);
        case FD_ASIZE:
        case FD_TASIZE: return f->element_count;
        case FD_ELT: return fld_elem_index(e);
        case FD_SHLENG: return fld_value_length(f);
        case FD_SHINCR: return shift != nullptr ? shift->increment : 0;
        case FD_SHOFS: return shift != nullptr ? shift->offset : 0;
        case FD_SCINCR: return scrolling ? view.step : 0;
        case FD_SCFLAG: return scrolling ? (view.flags != nullptr && (*view.flags & SCROLL_FLAG) != 0 ? 1 : 0) : -1;
        case FD_SCATTR:
            // The occurrence's own attribute wins; 0 means it has none, and the element's
            // attribute is given instead.
            return scrolling ? static_cast<int>(ref->attribute != 0 ? ref->attribute : clr_element_attr(e)) : -1;
        case FD_FELT: return scrolling ? view.first_shown : 1;
        case FD_LUID: {
            auto count = fld_item_hooks().scroll_num_occurs;
            return scrolling && count != nullptr && f->scroll != nullptr ? count(f) : -1;
        }
        // The spacing is measured between the first two elements only, and is 0 for a single
        // element.
        case FD_HOFF: return f->element_count > 1 ? f->elements[1].column - f->elements[0].column : 0;
        case FD_VOFF: return f->element_count > 1 ? f->elements[1].line - f->elements[0].line : 0;
        case FD_WIDGET: return f->widget_type;
        default: return -1;  // FD_ELINE, FD_ECOLM, FD_SCOCC
    }
}

namespace {

int finquire(const char* name, int field, int element, int occurrence, int code) {
    ItemRef ref;
    // FD_SCATTR is the one query that reads ref.attribute, and the only one resolved with
    // REF_READ.
    const int mode = code == FD_SCATTR ? REF_READ : REF_WHOLE;
    if (fld_ref_resolve(&ref, name, field, element, occurrence, mode) == nullptr) return -1;
    const int result = fld_ref_inquire(&ref, code);
    // Each reference that was resolved must be freed, so the result is taken first. A failed
    // resolve returns earlier without freeing.
    fld_ref_free(&ref, 0);
    return result;
}

}  // namespace

extern "C" int sm_finquire(int field_number, int code) { return finquire(nullptr, field_number, 0, 0, code); }
extern "C" int sm_n_finquire(const char* name, int code) {
    // A null name tells finquire to go by field number, so the name forms refuse null here instead
    // of asking about field 0.
    return name != nullptr ? finquire(name, 0, 0, 0, code) : -1;
}
extern "C" int sm_e_finquire(const char* name, int element, int code) {
    return name != nullptr ? finquire(name, 0, element, 0, code) : -1;
}
extern "C" int sm_i_finquire(const char* name, int occurrence, int code) {
    return name != nullptr ? finquire(name, 0, 0, occurrence, code) : -1;
}
extern "C" int sm_o_finquire(int field_number, int occurrence, int code) {
    return finquire(nullptr, field_number, 0, occurrence, code);
}

int grp_ref_inquire(ItemRef* ref, int code) {
    if (ref == nullptr || ref_kind(ref->kind) != REF_GROUP || ref->object == nullptr) return -1;
    auto* group = static_cast<GroupRecord*>(ref->object);
    const DisplayHooks& h = scr_display_hooks();
    switch (code) {
        // Without the hook the answer is 0, as for a group with no flags set; -1 is kept for bad
        // references and unknown codes.
        case GP_FLAGS: return h.group_record_flags != nullptr ? h.group_record_flags(group) : 0;
        case GP_NOCCS: {
            auto count = fld_item_hooks().group_max_occur;
            return count != nullptr ? count(group) : 0;
        }
        default: return -1;
    }
}

extern "C" int sm_gp_inquire(const char* group_name, int code) {
    ScreenRecord* s = scr_current();
    auto find = fld_item_hooks().group_by_name;
    if (s == nullptr || group_name == nullptr || find == nullptr) return -1;
    GroupRecord* group = find(s, group_name);
    if (group == nullptr) return -1;
    ItemRef ref;
    // The group found by name is wrapped in a reference so that grp_ref_inquire can serve both
    // callers with a reference and callers with a name.
    if (fld_ref_for_object(&ref, group, 0, REF_WHOLE, 0) == nullptr) return -1;
    const int result = grp_ref_inquire(&ref, code);
    fld_ref_free(&ref, 0);
    return result;
}

// ---- Mouse ---------------------------------------------------------------------------------

extern "C" int sm_ms_inquire(int code) {
    const MouseLastEvent& m = mouse_last_event();
    // Until a mouse event has been recorded, each code answers -1.
    if (!m.valid) return -1;
    switch (code) {
        case MOUSE_LINE: return m.line;
        case MOUSE_COLM: return m.column;
        case MOUSE_SHIFT: {
            int bits = 0;
            for (int i = 0; i < 3; ++i)
                if (m.modifiers[i]) bits |= 1 << i;
            return bits;
        }
        case MOUSE_BUTTONS: {
            // Three flags per button: held, pressed, released.
            int bits = 0;
            for (int i = 0; i < 3; ++i) {
                const MouseButtonState& b = m.buttons[i];
                // Button i owns bits 3i to 3i + 2. The second button, held and just pressed, sets
                // bits 3 and 4, which gives 24.
                if (b.held) bits |= 1 << (3 * i);
                if (b.pressed) bits |= 1 << (3 * i + 1);
                if (b.released) bits |= 1 << (3 * i + 2);
            }
            return bits;
        }
        case MOUSE_FIELD: return m.element != nullptr ? m.element->field_number : -1;
        case MOUSE_FORM_LINE: return m.window != nullptr ? m.line - m.window->line_offset : -1;
        case MOUSE_FORM_COLM: return m.window != nullptr ? m.column - m.window->column_offset : -1;
        default: return -1;
    }
}

extern "C" char* sm_mus_form(void) {
    const MouseLastEvent& m = mouse_last_event();
    // With no event, no window or no name the result is an empty string rather than null. The name
    // is copied, so the result does not depend on the window staying open.
    return fld_tmp_strcpy(m.valid && m.window != nullptr && m.window->name != nullptr ? m.window->name : "");
}

extern "C" double sm_mus_time(void) {
    const MouseLastEvent& m = mouse_last_event();
    return m.valid ? static_cast<double>(m.time) : 0.0;
}

bool inq_yes_answer(int key) {
    // Refreshing before the test makes a changed yes message count at once, unless sm_pset has
    // fixed the answers.
    answers_init();
    return answer_has(g_inquire.yes, key);
}

bool inq_no_answer(int key) {
    answers_init();
    return answer_has(g_inquire.no, key);
}
