// The Windows-only programming interface (see mwprogapi.h).
#include "mswin/mwprogapi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "foundation/jpegwrite.h"
#include "foundation/osfile.h"
#include "foundation/setup.h"
#include "integration/mail.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwlabel.h"
#include "mswin/mwprint.h"
#include "mswin/mwservices.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/littleendian.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_file.h"
#include "sm_mail.h"
#include "sm_msg.h"
#include "sm_screen.h"

namespace {

// ---- Device-independent bitmaps ------------------------------------------------------------

constexpr size_t kDibHeaderSize = 40;
constexpr uint32_t kBitFields = 3;  // compression: three colour masks follow the header

// 5-bit components widened to 8 bits: 0, 16, 24, ..., 248, 255.
constexpr std::array<uint8_t, 32> kFiveBitTable = [] {
    // Entry 0 stays 0 from the initialisation. The loop stops at 30 because 8 * 31 + 8 is 256,
    // which would wrap to 0 in a byte, so full intensity is set to 255 on its own.
    std::array<uint8_t, 32> t{};
    for (int k = 1; k <= 30; ++k) t[static_cast<size_t>(k)] = static_cast<uint8_t>(8 * k + 8);
    t[31] = 255;
    return t;
}();

// 6-bit components (the green of 5-6-5) widened to 8 bits: v * 4 + v / 16.
uint8_t six_bit(uint32_t v) { return static_cast<uint8_t>(v * 4 + v / 16); }

// Bytes of one bitmap row of width pixels, rounded up to a multiple of 4. Three pixels at 24 bits
// are 72 bits: (72 + 31) / 32 gives 3 groups of 32 bits, so 12 bytes although the pixels fill only
// 9.
size_t progapi_padded_row(size_t width, size_t bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

// The header is checked before a pixel is read, then each row is decoded into its mirrored place.
// The rows are emptied first, so every false return leaves them empty, and the two dimensions are
// written only on success.
bool mw_dib_to_rgb_rows(const MwDib& dib, int* width_out, int* height_out, std::vector<uint8_t>* rows) {
    rows->clear();
    if (dib.info == nullptr || dib.info_size < kDibHeaderSize || dib.bits == nullptr) return false;
    const int32_t width = static_cast<int32_t>(le_get_u32(dib.info, 4));
    const int32_t height = static_cast<int32_t>(le_get_u32(dib.info, 8));
    const uint16_t bit_count = le_get_u16(dib.info, 14);
    const uint32_t compression = le_get_u32(dib.info, 16);
    const uint32_t colours_used = le_get_u32(dib.info, 32);
    const uint32_t header = le_get_u32(dib.info, 0);
    // A negative height, which marks a top-down bitmap in Windows, is refused because the loop
    // below reads bottom-up rows only. The limit of 32768 each way keeps w * h * 3 at or below
    // 3221225472, which still fits an unsigned 32-bit size.
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000) return false;
    if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 && bit_count != 24 && bit_count != 32)
        return false;
    // The table or the masks start where the header says it ends. A stated size below 40 or beyond
    // the data falls back to 40, so table_at never exceeds info_size and the subtractions below
    // cannot wrap.
    const size_t table_at = header >= kDibHeaderSize && header <= dib.info_size ? header : kDibHeaderSize;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t stride = progapi_padded_row(w, bit_count);
    // Dividing instead of multiplying keeps the check free of overflow. The stride is at least 4
    // here because the width is at least 1. A 3 by 2 bitmap at 24 bits needs 2 rows of 12 bytes,
    // so 23 bytes give 1 and are refused.
    if (dib.bits_size / stride < h) return false;

    // The colour table of the indexed depths; the 16-bit layout.
    size_t entries = 0;
    if (bit_count <= 8) {
        // A count of 0, or one larger than the depth can address, means a full table. At 4 bits a
        // count of 10 gives 10 entries, while 0 or 300 gives 16.
        entries = colours_used != 0 && colours_used <= (1u << bit_count) ? colours_used : size_t{1} << bit_count;
        // Each table entry takes 4 bytes, and the whole table must lie inside info because the
        // pixel loop checks indexes only against entries.
        if ((dib.info_size - table_at) / 4 < entries) return false;
    }
    bool five_six_five = false;
    if (bit_count == 16 && compression == kBitFields) {
        // The three masks take 4 bytes each, and the green one read next is the second.
        if (dib.info_size - table_at < 12) return false;
        // Only the green mask is looked at: 0x7E0 covers the six bits 5 to 10 and selects 5-6-5.
        // Another mask is read as 5-5-5, like a bitmap without masks.
        five_six_five = le_get_u32(dib.info, table_at + 4) == 0x7E0;
    }

    rows->resize(w * h * 3);
    for (size_t i = 0; i < h; ++i) {
        // Input rows run bottom-up and output rows top-down, so with 3 rows output row 0 comes
        // from input row 2. The output is packed without padding, which is why its step is w * 3
        // and not the stride.
        const uint8_t* in = dib.bits + (h - 1 - i) * stride;
        uint8_t* out = rows->data() + i * w * 3;
        for (size_t x = 0; x < w; ++x, out += 3) {
            if (bit_count <= 8) {
                size_t index = 0;
                // The leftmost pixel sits in the highest bit: pixel 0 is bit 7 of byte 0, and
                // pixel 9 is bit 6 of byte 1.
                if (bit_count == 1) index = (in[x / 8] >> (7 - x % 8)) & 1u;
                else if (bit_count == 4) index = (x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2]) & 0x0Fu;
                else index = in[x];
                // A short table can be overrun by the pixel data, for example index 12 with 10
                // entries. The whole conversion then fails, and the rows written so far are
                // dropped.
                if (index >= entries) {
                    rows->clear();
                    return false;
                }
                // Entries are stored as blue, green, red and a fourth byte that is not used, hence
                // the reversed copy.
                const uint8_t* entry = dib.info + table_at + index * 4;
                out[0] = entry[2];
                out[1] = entry[1];
                out[2] = entry[0];
            } else if (bit_count == 16) {
                const uint32_t v = le_get_u16(in, x * 2);
                // In 5-6-5 red starts at bit 11 and green has six bits; in 5-5-5 red starts at bit
                // 10 and the top bit is ignored. Blue is the low five bits in both. The value
                // 0xF800 gives pure red, 255, in the first layout.
                if (five_six_five) {
                    out[0] = kFiveBitTable[(v >> 11) & 0x1F];
                    out[1] = six_bit((v >> 5) & 0x3F);
                } else {
                    out[0] = kFiveBitTable[(v >> 10) & 0x1F];
                    out[1] = kFiveBitTable[(v >> 5) & 0x1F];
                }
                out[2] = kFiveBitTable[v & 0x1F];
            } else {
                // 24 and 32 bits differ only in the step of 3 or 4 bytes. The fourth byte at 32
                // bits is not carried over.
                const uint8_t* p = in + x * (bit_count / 8);
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
        }
    }
    *width_out = width;
    *height_out = height;
    return true;
}

// The target is opened before the bitmap is converted, so a file already at that path is lost even
// when the conversion then fails.
int mw_jpeg_write_dib(const MwDib& dib, int quality, const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 0;
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
    bool ok = mw_dib_to_rgb_rows(dib, &width, &height, &rows) &&
              jpeg_write_rgb(file, rows.data(), width, height, static_cast<size_t>(width) * 3, quality);
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write. The file must also be closed before the removal, since Windows does not delete a file
    // this process still holds open that way.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path);
    return ok ? 1 : 0;
}

// ---- Help ------------------------------------------------------------------------------------

int mw_help_show(const PiHelpOpenRecord* request) {
    // The text is compared, not the pointer. A null request or a null topic goes on to open the
    // page.
    if (request != nullptr && request->topic != nullptr && std::string_view(request->topic) == "SM_RESERVED_QUIT_TAG")
        return 0;
    const char* base = setup_smbase();
    std::string page = base != nullptr ? base : "";
    page += "/docs/index.htm";
    // The open only tests that the page is there. It is closed at once, before the shell is asked
    // to show it.
    if (std::FILE* f = std::fopen(page.c_str(), "rb")) {
        std::fclose(f);
        ShellExecuteA(mw_context().frame, nullptr, page.c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
    } else {
        sm_emsg("Help files not installed.");
    }
    return 0;
}

// ---- Windows behind objects -------------------------------------------------------------------

HWND mw_field_widget_window(void* screen_pointer, int field_number) {
    auto* screen = static_cast<ScreenRecord*>(screen_pointer);
    // A screen without a form has no windows yet, so its fields are not looked up.
    if (screen == nullptr || pi_form_of(10, screen) == nullptr) return nullptr;
    ElementRecord* element = xi_screen_elem(screen, field_number);
    FieldDriverRecord* record = element != nullptr ? mw_field_record(pi_elem_display(element)) : nullptr;
    if (record == nullptr) {
        // An occurrence of an array shown in one whole-array widget: the base
        // element's widget.
        ElementRecord* base = xi_screen_elem(screen, sm_base_fldno(field_number));
        PiFieldDisplay* display = base != nullptr ? pi_elem_display(base) : nullptr;
        // The base element's window is used only when its display covers the whole array.
        // Otherwise the answer is null, so a caller is not handed the window of a different
        // occurrence.
        if (display == nullptr || pi_display_is_whole_array(display) == 0) return nullptr;
        record = mw_field_record(display);
    }
    return record != nullptr ? record->window : nullptr;
}

namespace {

// Gives null both for a null screen and for one without a form, so callers can pass the current
// screen unchecked.
HWND screen_window(ScreenRecord* screen) {
    PiForm* form = screen != nullptr ? pi_form_of(10, screen) : nullptr;
    return form != nullptr ? mw_form_window(form) : nullptr;
}

// The window of an object by its kind (see sm_mwn_widget).
HWND object_window(int kind, void* object) {
    switch (kind) {
        case OBJ_KIND_SCREEN:
            return screen_window(static_cast<ScreenRecord*>(object));
        case OBJ_KIND_WIDGET: {
            auto* field = static_cast<FieldRecord*>(object);
            // A field stands for its first element here. The other elements are reached by number
            // through sm_mwe_widget.
            if (field->elements == nullptr || field->element_count < 1) return nullptr;
            return mw_field_widget_window(field->header.owner, field->elements[0].field_number);
        }
        case OBJ_KIND_LABEL: {
            MwLabelRecord* label = mw_label_record(pi_label_of(static_cast<TextArea*>(object)));
            return label != nullptr ? label->window : nullptr;
        }
        case OBJ_KIND_BOX: {
            MwGraphNode* node = mw_graph_node(pi_graph_of(static_cast<BoxObject*>(object)));
            return mw_graph_node_window(node);
        }
        case OBJ_KIND_APPLICATION:
            return mw_context().frame;
        default:
            return nullptr;
    }
}

// The object a name gives, with its kind; false when none.
bool named_object(const char* name, int* kind, void** object) {
    if (name == nullptr || *name == '\0') return false;
    const ObjectId id = sm_prop_id(name);
    // An id of 0 or below is taken as no object and is not looked up. The two outputs are written
    // only when true is returned.
    ObjIdNode* node = id > 0 ? pr_id_find(0, id) : nullptr;
    if (node == nullptr || node->object == nullptr) return false;
    *kind = node->kind;
    *object = node->object;
    return true;
}

// For callers that need the window alone. progapi_mail_widget makes the same two calls itself
// because it also needs the kind and the object for the attachment's name.
HWND named_window(const char* name) {
    int kind = 0;
    void* object = nullptr;
    return named_object(name, &kind, &object) ? object_window(kind, object) : nullptr;
}

// The field number of a name's element, 0 when the name is not a field's or
// the element lies outside its count.
int element_field_number(const char* name, int element) {
    if (name == nullptr) return 0;
    // Element 0 means the first element, as in sm_mwe_widget.
    const int number = sm_e_fldno(name, element == 0 ? 1 : element);
    return number > 0 ? number : 0;
}

// ---- Mailing a picture of a window -----------------------------------------------------------

// The picture of a window as its parent's device context shows it, as a DIB.
bool window_picture(HWND window, std::vector<uint8_t>* info, std::vector<uint8_t>* bits) {
    HWND parent = GetParent(window);
    RECT r{};
    GetWindowRect(window, &r);
    // The window rectangle comes in screen coordinates and must be turned into the parent's, since
    // the copy reads from the parent's device context. The 2 covers both corners. For a window
    // without a parent nothing changes, and GetDC(nullptr) then gives the whole screen.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC source = GetDC(parent);
    if (source == nullptr) return false;
    HDC memory = CreateCompatibleDC(source);
    // The bitmap is made to match the source and not the memory context: a new memory context
    // holds a monochrome bitmap, so one compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    bool ok = false;
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, source, r.left, r.top, SRCCOPY);
        // The bitmap is taken out of the context before it is converted and deleted, because GDI
        // does not delete a selected bitmap and GetDIBits requires it unselected.
        SelectObject(memory, old);
        ok = wc_bitmap_to_dib(memory, bitmap, info, bits) != 0;
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(parent, source);
    return ok;
}

// The object's name as the name property gives it, empty when it has none.
std::string object_name(int kind, void* object) {
    char buffer[256] = {};
    const int n = pr_object_name(kind, object, buffer, static_cast<int>(sizeof buffer));
    // The cut to 255 keeps the string inside the buffer, whatever length is reported.
    return n > 0 ? std::string(buffer, static_cast<size_t>(std::min(n, 255))) : std::string();
}

// A name given by the caller wins unchanged, without an extension being added. Otherwise the name
// follows the object: a widget called total gives total.jpg, and an unnamed one a fixed name.
std::string attachment_name(const char* given, int kind, void* object) {
    if (given != nullptr && *given != '\0') return given;
    if (kind == OBJ_KIND_APPLICATION) return "VelmoraApplication.jpg";
    const std::string name = object_name(kind, object);
    if (kind == OBJ_KIND_SCREEN) {
        if (name.empty()) return "VelmoraScreen.jpg";
        // A screen's name may carry an extension of its own, so it is replaced and not added to.
        // If no name could be made, the extension is appended instead.
        char* made = fname_make(name.c_str(), nullptr, ".jpg", FNAME_REPLACE_EXT);
        std::string out = made != nullptr ? made : name + ".jpg";
        // The made name is freed only after its text was copied into out.
        if (made != nullptr) sm_ffree(made);
        return out;
    }
    return name.empty() ? "VelmoraWidget.jpg" : name + ".jpg";
}

// Answers 1 on success, -11 for a quality outside 0 to 100, the code of mail_object_find when
// there is no such mail object, -4 when the name has no window and -9 when the picture or its file
// fails. A failed attach passes on its own code. The arguments are checked before the costly
// picture is taken.
int progapi_mail_widget(ObjectId mail_id, const char* mail_name, const char* name, const char* attachment, int quality) {
    if (quality < 0 || quality > 100) return -11;
    MailObject* mail = nullptr;
    const int found = mail_object_find(mail_id, mail_name, &mail);
    if (found != 0) return found;
    pi_process_pending();
    int kind = 0;
    void* object = nullptr;
    HWND window = named_object(name, &kind, &object) ? object_window(kind, object) : nullptr;
    if (window == nullptr) return -4;
    std::vector<uint8_t> info, bits;
    if (!window_picture(window, &info, &bits)) return -9;
    const char* temporary = sm_tmpnam();
    if (temporary == nullptr) return -9;
    const std::string path = temporary;
    // The record only points into the two vectors, so they must stay alive and unchanged until the
    // JPEG is written.
    const MwDib dib{info.data(), info.size(), bits.data(), bits.size()};
    if (mw_jpeg_write_dib(dib, quality, path.c_str()) == 0) {
        // mw_jpeg_write_dib removes its file after a failed write but returns without removing
        // anything when it could not open the path. This covers that case.
        std::remove(path.c_str());
        return -9;
    }
    const int attached = sm_mail_attach(mail->id, path.c_str(), attachment_name(attachment, kind, object).c_str(), 1);
    // The temporary file is removed here only when attaching fails. After success it is left in
    // place.
    if (attached <= 0) {
        std::remove(path.c_str());
        return attached;
    }
    return 1;
}

// The drawing slot of a field's widget, by its kind.
int attach_drawing(int field_number, SmMwDrawingFunc function) {
    pi_process_pending();
    ScreenRecord* screen = xi_screen_current();
    ElementRecord* element = screen != nullptr ? xi_screen_elem(screen, field_number) : nullptr;
    FieldDriverRecord* record = element != nullptr ? mw_field_record(pi_elem_display(element)) : nullptr;
    // Without a record or its control data there is nowhere to keep the function, so the answer is
    // -2, as for a widget of another kind.
    if (record == nullptr || record->control_data == nullptr) return -2;
    // The kind decides what control_data points to, so it must be known before the pointer is
    // cast.
    const int kind = mw_field_kind(record);
    if (kind == PI_WK_OWNER_DRAWN_BUTTON) {
        // A customer-drawn button calls its function with its own arguments.
        static_cast<ButtonDrawState*>(record->control_data)->draw = reinterpret_cast<ButtonDrawFunction>(reinterpret_cast<void (*)()>(function));
    } else if (kind == PI_WK_STATIC_FRAME) {
        static_cast<MwDrawingArea*>(record->control_data)->drawing = function;
    } else {
        return -2;
    }
    // A window already shown is repainted with its background erased, so the new function replaces
    // the old picture. Without a window the function is just stored.
    if (record->window != nullptr) InvalidateRect(record->window, nullptr, TRUE);
    return 0;
}

}  // namespace

extern "C" {

// Keeps the values of the program's entry point in the driver context, where the getters below
// read them. It must run before they give anything useful. The command line is not kept.
void sm_mw_save_main_args(HINSTANCE instance, HINSTANCE previous, char*, int show_command) {
    DriverContext& c = mw_context();
    c.instance = instance;
    c.previous_instance = previous;
    c.show_command = show_command;
}
HINSTANCE sm_mw_get_instance(void) { return mw_context().instance; }
HINSTANCE sm_mw_get_prev_instance(void) { return mw_context().previous_instance; }
int sm_mw_get_cmd_show(void) { return mw_context().show_command; }
HWND sm_mw_get_frame_wnd(void) { return mw_context().frame; }
HWND sm_mw_get_client_wnd(void) { return mw_context().mdi_client; }

HWND sm_mw_drawingarea(void) {
    pi_process_pending();
    return screen_window(xi_screen_current());
}

// Looks on the current screen only. The name-based calls below take the field's own screen
// instead.
HWND sm_mw_widget(int field_number) {
    pi_process_pending();
    return mw_field_widget_window(xi_screen_current(), field_number);
}

HWND sm_mwn_widget(const char* name) {
    pi_process_pending();
    return named_window(name);
}

HWND sm_mwe_widget(const char* name, int element) {
    pi_process_pending();
    int kind = 0;
    void* object = nullptr;
    if (!named_object(name, &kind, &object) || kind != OBJ_KIND_WIDGET) return nullptr;
    auto* field = static_cast<FieldRecord*>(object);
    const int n = element == 0 ? 1 : element;
    // Elements are numbered from 1 here and stored from 0, so element 3 is elements[2]. A negative
    // number or one past the count gives null.
    if (n < 1 || n > field->element_count || field->elements == nullptr) return nullptr;
    return mw_field_widget_window(field->header.owner, field->elements[n - 1].field_number);
}

int sm_mw_attach_drawing_func(int field_number, SmMwDrawingFunc function) {
    return attach_drawing(field_number, function);
}
int sm_mwn_attach_drawing_func(const char* name, SmMwDrawingFunc function) {
    return attach_drawing(name != nullptr ? sm_n_fldno(name) : 0, function);
}
int sm_mwe_attach_drawing_func(const char* name, int element, SmMwDrawingFunc function) {
    return attach_drawing(element_field_number(name, element), function);
}

// This form passes the mail object's id with a null name. The form by name passes id 0 and a name
// that is never null, since a null one becomes empty text.
int sm_mail_widget(int mail_object, const char* name, const char* attachment, int quality) {
    return progapi_mail_widget(mail_object, nullptr, name, attachment, quality);
}
int sm_n_mail_widget(const char* mail_object, const char* name, const char* attachment, int quality) {
    return progapi_mail_widget(0, mail_object != nullptr ? mail_object : "", name, attachment, quality);
}

}  // extern "C"
