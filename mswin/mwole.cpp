// Field text through the OLE clipboard, OLE start-up and the flush at
// shut-down, the drag start with its drop source, the shared drop target's
// registration, and the paste link from the clipboard's "Link" record.
//
// Copying offers the text and, with it, a "Link" record naming the
// application, the screen (its name after the last backslash) and the field,
// so that another program can paste a DDE link to the field.
#include "mswin/mwaxcontainer.h"
#include "mswin/mwole.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "integration/comclient.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeclient.h"
#include "mswin/mwdragdrop.h"
#include "mswin/mwfield.h"
#include "mswin/mwinit.h"
#include "mswin/mwmltext.h"
#include "mswin/mwtext.h"
#include "pi/pidisplay.h"
#include "pi/piedit.h"
#include "pi/piform.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "sm_alloc.h"

namespace {

// The one failure answer of wc_dde_paste_link, whatever the step that failed; 0 is its success.
constexpr int kPasteLinkFailed = -15;
// The lengths exclude the terminator, so the longest names accepted are 31, 63 and 31 characters.
constexpr size_t kMaxApplication = 32;  // each name must be shorter
constexpr size_t kMaxTopic = 64;
constexpr size_t kMaxItem = 32;
constexpr int kComboKind = 14;  // the widget kind of a combo box
constexpr DWORD kDdeTimeout = 5000;  // every DDE transaction waits at most this long

// One object serves every window registered through wc_drop_target_register. It is created at the
// first registration and given up in wc_drop_target_free.
WcDropTarget* g_drop_target = nullptr;
// True while wc_drag_start is inside DoDragDrop, which runs its own message loop, and while a
// click is replayed afterwards. A press handled in that time cannot start a second drag.
bool g_dragging = false;

// Registering a name that is already registered gives the same number back, so the fallback can
// run on each call until the DDE state holds a format.
UINT link_format() {
    if (DdeState* s = mw_dde_state(); s != nullptr && s->link_format != 0) return s->link_format;
    return RegisterClipboardFormatA("Link");
}

// A zeroed movable block holding the bytes; null when none can be had.
HGLOBAL ole_global_copy(const std::string& bytes) {
    // The size must not be zero: a movable block of no bytes cannot be locked, and the answer
    // would be null. The callers append a terminator first, so even an empty text has one byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    if (memory == nullptr) return nullptr;
    if (void* at = GlobalLock(memory)) {
        std::memcpy(at, bytes.data(), bytes.size());
        GlobalUnlock(memory);
        return memory;
    }
    GlobalFree(memory);
    return nullptr;
}

FORMATETC format_of(UINT format) {
    return FORMATETC{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

// With pUnkForRelease null, ReleaseStgMedium frees the block itself, so whoever ends up holding
// the medium owns the memory.
STGMEDIUM medium_of(HGLOBAL memory) {
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = memory;
    medium.pUnkForRelease = nullptr;
    return medium;
}

// The padded text of occurrence (from 1) of the item.
std::string ole_occurrence_text(ItemRef* ref, int occurrence) {
    const char* text = pi_elem_text(PI_TEXT_REF_OCCURRENCE, ref, occurrence);
    return text != nullptr ? std::string(text) : std::string();
}

// Both ends are clamped, so positions past the text or in reverse order are harmless. On "abcdef",
// 3 to 99 gives "def", and 5 to 2 gives an empty string because the end is raised to 5.
std::string part_of(const std::string& text, int from, int to) {
    const int size = static_cast<int>(text.size());
    from = std::max(0, std::min(from, size));
    to = std::max(from, std::min(to, size));
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

}  // namespace

// ---- The clipboard --------------------------------------------------------------------------

int wc_ole_clipboard_get_text(PiEditSelection* block) {
    // Answers 0 with the text in the block, -10 when the clipboard has no text to give, and -1 for
    // a missing block or display or a failed conversion.
    if (block == nullptr || block->display == nullptr) return -1;
    IDataObject* data = nullptr;
    if (OleGetClipboard(&data) != S_OK || data == nullptr) return -10;
    FORMATETC format = format_of(CF_TEXT);
    STGMEDIUM medium{};
    const HRESULT got = data->GetData(&format, &medium);
    data->Release();
    if (got != S_OK) return -10;
    const auto* source = static_cast<const char*>(medium.hGlobal != nullptr ? GlobalLock(medium.hGlobal) : nullptr);
    if (source == nullptr) {
        ReleaseStgMedium(&medium);
        return -10;
    }
    // The conversion must come before the unlock and the release, since source points into the
    // medium's memory. GlobalSize is the size of the block, which can be larger than the text in
    // it.
    char* text = mw_clipboard_text_convert(source, GlobalSize(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    if (text == nullptr) return -1;
    std::strcpy(block->line_breaks, "\n");
    block->text = text;
    return 0;
}

int wc_ole_clipboard_put_text(PiEditSelection* block) {
    if (block == nullptr || block->display == nullptr) return 1;
    // A wrapped selection is given as one character range, not as occurrences and columns, so it
    // takes its own path.
    if ((block->flags & PI_SEL_WRAP) != 0) return wc_ole_copy_text_block(block);
    ScreenRecord* screen = xi_screen_current();
    ElementRecord* element = pi_display_elem(block->display);
    if (element == nullptr) return 1;
    const int field_number = xi_elem_number(element);
    ItemRef* ref = xi_ref_new(screen, nullptr, field_number, 0, 1, REF_READ);
    if (ref == nullptr) return -10;
    const int length = xi_field_length(xi_elem_field(element));
    const bool spans = (block->flags & PI_SEL_WHOLE_ARRAY) != 0;
    std::string text;
    for (int occurrence = block->first_occurrence; occurrence <= block->last_occurrence; ++occurrence) {
        // The first occurrence begins at the block's start, the last stops at the block's end, and
        // those between are taken from column 0. With occurrences 0 to 2, start 3 and end 5,
        // occurrence 0 gives column 3 onwards, occurrence 1 its text up to the snapped column, and
        // occurrence 2 columns 0 to 4.
        const bool first = occurrence == block->first_occurrence;
        const bool last = occurrence == block->last_occurrence;
        const int from = first ? block->start : 0;
        int to = block->end;
        if (!last) {
            int snapped = occurrence, column = length - 1;
            xi_elem_snap_position(element, &snapped, &column);
            to = column;
        }
        // The block counts occurrences from 0 and the text lookup from 1. The end column is
        // exclusive.
        std::string part = part_of(ole_occurrence_text(ref, occurrence + 1), from, to);
        if (!last && !part.empty() && part.back() == ' ') part.pop_back();
        text += part;
        // Line breaks go between occurrences only for a whole-array selection: "ab" and "cd"
        // become two lines there, and "abcd" otherwise.
        if (spans && !last) text += "\r\n";
    }
    xi_ref_free(ref);
    // CF_TEXT ends at a null character, and ole_global_copy copies exactly the string's size, so
    // the terminator has to be part of the string.
    text.push_back('\0');
    HGLOBAL memory = ole_global_copy(text);
    if (memory == nullptr) return -10;
    const char* field_name = xi_field_name(xi_elem_field(element));
    const char* screen_name = screen != nullptr ? xi_screen_name(screen) : nullptr;
    return wc_ole_clipboard_set(memory, screen_name, field_name) != 0 ? 1 : 0;
}

int wc_ole_copy_text_block(PiEditSelection* block) {
    ElementRecord* element = block != nullptr ? pi_display_elem(block->display) : nullptr;
    if (element == nullptr) return 1;
    int length = block->wrap_end - block->wrap_start;
    // The length is passed by address, so the loop below runs over whatever length the call leaves
    // there. An empty range leaves source null, and an empty text is put on the clipboard.
    const char* source = length > 0 ? xi_elem_occurrence_text(element, block->wrap_start, &length) : nullptr;
    std::string text;
    for (int k = 0; source != nullptr && k < length; ++k) {
        // Clipboard text separates lines with a carriage return and a line feed, so a line feed in
        // the field gains a carriage return before it.
        if (source[k] == '\n') text += '\r';
        text += source[k];
    }
    text.push_back('\0');
    HGLOBAL memory = ole_global_copy(text);
    if (memory == nullptr) return -10;
    ScreenRecord* screen = xi_screen_current();
    const char* screen_name = screen != nullptr ? xi_screen_name(screen) : nullptr;
    return wc_ole_clipboard_set(memory, screen_name, xi_field_name(xi_elem_field(element))) != 0 ? 1 : 0;
}

int wc_ole_clipboard_set(HGLOBAL text, const char* screen_name, const char* field_name) {
    // The two lists run in parallel: entry k of media holds the data for entry k of formats, so
    // they must be filled together.
    std::vector<FORMATETC> formats;
    std::vector<STGMEDIUM> media;
    if (screen_name != nullptr && field_name != nullptr) {
        // The record is three terminated names and a closing null. Application "APP", screen
        // "main" and field "name" take 4 + 5 + 5 + 1 = 15 bytes. wc_dde_paste_link reads this same
        // layout, so the two must change together.
        std::string link = mw_context().application_name;
        link.push_back('\0');
        link.append(mw_dde_plain_name(screen_name)).push_back('\0');
        link.append(field_name).push_back('\0');
        link.push_back('\0');
        // The link is an extra: when its block cannot be allocated, the text is still offered
        // alone.
        if (HGLOBAL memory = ole_global_copy(link)) {
            formats.push_back(format_of(link_format()));
            media.push_back(medium_of(memory));
        }
    }
    formats.push_back(format_of(CF_TEXT));
    media.push_back(medium_of(text));
    MwDataObject* data = MwDataObject::create(std::move(formats), std::move(media));
    if (data == nullptr) return 1;
    // Our own reference keeps the object alive through OleSetClipboard, whatever references that
    // call takes and drops.
    data->AddRef();
    const HRESULT set = OleSetClipboard(data);
    data->Release();  // the clipboard keeps its own reference; a refused object goes
    return set == S_OK ? 0 : 1;
}

// ---- OLE start-up and shut-down -------------------------------------------------------------

int wc_ole_init() {
    DriverContext& c = mw_context();
    // Only the answer 2 counts as failure. The flag set below is what later lets
    // wc_ole_clipboard_flush call OLE, and the hook is installed only after a successful start.
    if (com_init() == 2) {
        c.flags &= ~MW_OLE_STARTED;
        return 2;
    }
    c.flags |= MW_OLE_STARTED;
    com_container_hook_set(wc_ole_event_callback);
    return 0;
}

void wc_ole_clipboard_flush() {
    // Flushing replaces the data object on the clipboard with its rendered data, so copied text
    // can still be pasted after the program has ended.
    if ((mw_context().flags & MW_OLE_STARTED) != 0) OleFlushClipboard();
}

int wc_ole_event_callback(int operation, void* request) {
    // This has to run while OLE is still initialised, because both the unlocking of the drop
    // target and the flush call into it.
    if (operation == COM_CONTAINER_SHUTDOWN) {
        wc_drop_target_free();
        wc_ole_clipboard_flush();
        return 0;
    }
    // Every other operation is about a hosted ActiveX control.
    return ax_control_hook(operation, request);
}

HRESULT wc_drop_target_register(HWND window) {
    if (g_drop_target == nullptr) {
        g_drop_target = WcDropTarget::create();
        if (g_drop_target == nullptr) return E_OUTOFMEMORY;
        // The external lock holds the shared object in memory independently of the windows
        // registered with it, until wc_drop_target_free undoes it.
        CoLockObjectExternal(g_drop_target, TRUE, FALSE);
    }
    return RegisterDragDrop(window, g_drop_target);
}

void wc_drop_target_free() {
    if (g_drop_target == nullptr) return;
    WcDropTarget* target = g_drop_target;
    // Cleared before the object is let go, so a second call does nothing and a later registration
    // creates a new target.
    g_drop_target = nullptr;
    target->AddRef();  // the unlock does not delete it: the registrations still name it
    CoLockObjectExternal(target, FALSE, TRUE);
    WcDropTarget::destroy(target);
}

// ---- The drop source and the drag start ---------------------------------------------------------

WcDropSource* wc_drop_source_new() { return new (std::nothrow) WcDropSource(); }

HRESULT WcDropSource::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IDropSource) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG WcDropSource::AddRef() { return ++references_; }

ULONG WcDropSource::Release() {
    // A count of 2 drops to 1 and the object stays; a count of 1 drops to 0 and it is deleted. A
    // count already at 0 is not decremented, so it cannot wrap round, and the object is deleted
    // too.
    if (references_ > 0 && --references_ != 0) return references_;
    delete this;
    return 0;
}

HRESULT WcDropSource::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
    // Escape is tested first, so it cancels even when the button is released at the same moment.
    // Only the left button keeps the drag going.
    if (escape_pressed) return DRAGDROP_S_CANCEL;
    if ((key_state & MK_LBUTTON) == 0) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT WcDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

int wc_drag_start(HWND window, LPARAM position) {
    // Answers 1 when no drag was begun and 0 once the drag loop has run, even if the drag was
    // cancelled or turned out to be a click.
    if (g_dragging) return 1;
    FieldDriverRecord* record = mw_field_record_of_window(window);
    // A combo box's edit part has no record of its own: the combo box's
    // (its parent's) stands for it.
    if (record == nullptr) {
        FieldDriverRecord* combo = mw_field_record_of_window(GetParent(window));
        if (combo != nullptr && mw_field_kind(combo) == kComboKind) record = combo;
    }
    if (record == nullptr || record->display == nullptr) return 1;
    PiEditSelection block;
    block.display = record->display;
    if (wc_edit_selection_get(&block) == 0) return 1;
    ElementRecord* element = pi_display_elem(record->display);
    if (element == nullptr) return 1;
    const int length = xi_field_length(xi_elem_field(element));
    int start = block.start, end = block.end;
    // The selection is turned into offsets in the window's whole text, each occurrence counting as
    // length characters. With length 10, occurrence 1 column 3 to occurrence 2 column 4 becomes 13
    // to 24. Within occurrence 0 the columns already are the offsets.
    if (block.wrap_end != 0) {
        start = block.wrap_start;
        end = block.wrap_end;
    } else if (block.last_occurrence != 0) {
        start = block.first_occurrence * length + block.start;
        end = block.last_occurrence * length + block.end;
    }
    const int size = static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    std::vector<char> whole(static_cast<size_t>(size) + 1, '\0');
    SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(whole.size()), reinterpret_cast<LPARAM>(whole.data()));
    const std::string all(whole.data());
    // The character under the press: the driver's text control answers it;
    // a combo box's edit part is measured through its text in the element's
    // font.
    int under = 0;
    if (mw_field_kind(record) == kComboKind) {
        HDC dc = GetDC(window);
        HGDIOBJ old_font = SelectObject(dc, mw_field_font(record));
        under = wc_text_char_at(dc, GET_X_LPARAM(position), all.c_str(), static_cast<int>(all.size()), 0) + 1;
        SelectObject(dc, old_font);
        ReleaseDC(window, dc);
    } else {
        under = wc_mltext_char_from_point(window, position);
    }
    // The range is half open, so a press just at its end is outside. An empty selection has start
    // equal to end and can never be dragged.
    if (under < start || under >= end) return 1;
    std::string selected = part_of(all, start, end);
    selected.push_back('\0');
    HGLOBAL memory = ole_global_copy(selected);
    if (memory == nullptr) return 1;
    std::vector<FORMATETC> formats{format_of(CF_TEXT)};
    std::vector<STGMEDIUM> media{medium_of(memory)};
    MwDataObject* data = MwDataObject::create(std::move(formats), std::move(media));
    WcDropSource* source = wc_drop_source_new();
    if (data == nullptr || source == nullptr) {
        // Whichever object was created is taken to one reference and back, which is how it gets
        // deleted.
        if (data != nullptr) {
            data->AddRef();
            data->Release();
        }
        if (source != nullptr) {
            source->AddRef();
            source->Release();
        }
        return 1;
    }
    data->AddRef();
    source->AddRef();
    ScreenRecord* screen = pi_form_screen(pi_form_of(2, record->display));
    const int field_number = xi_elem_number(element);
    // A move ends with the text being deleted from this field, so a protected field offers only a
    // copy.
    const DWORD allowed =
        scr_fld_occ_protected(screen, field_number, 1, 4) != 0 ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;
    DriverContext& c = mw_context();
    // The start point is where the button went down (the cursor may have
    // moved on by the time the press is handled).
    POINT cursor{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ClientToScreen(window, &cursor);
    // The drag state must be set before DoDragDrop, which does not return until the drag is over.
    // The start point is kept in screen coordinates, so it does not depend on the window under the
    // pointer.
    c.drag_x = cursor.x;
    c.drag_y = cursor.y;
    c.drag_moved = 0;
    c.drag_source = window;
    g_dragging = true;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(data, source, allowed, &effect);
    if (result == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE) {
        // The drop target only inserts the text; in a move, removing the original is the source's
        // part.
        if (effect == DROPEFFECT_MOVE) pi_edit_delete(field_number - 1, 0);
    } else if (c.drag_moved == 0 && IsWindow(window)) {
        // The pointer never left the start area: the press was a click.
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        // The selection was cleared first, and g_dragging is still true, so this replayed press is
        // not taken for a new drag. The window is checked beforehand because it may have been
        // destroyed during the drag loop.
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, position);
        SendMessageA(window, WM_LBUTTONUP, 0, position);
    }
    data->Release();
    source->Release();
    c.drag_source = nullptr;
    g_dragging = false;
    return 0;
}

// ---- Paste link -----------------------------------------------------------------------------

int wc_dde_paste_link(ScreenRecord* screen, const char* field_name, PiEditSelection* block, int kind) {
    if (block == nullptr || block->display == nullptr) return kPasteLinkFailed;
    // Kind 0 asks for the value once, 1 is a warm link, where the server only announces a change,
    // and 2 is a hot link, where it sends the new data.
    if (kind < 0 || kind > 2) return kPasteLinkFailed;
    FieldDriverRecord* record = mw_field_record(block->display);
    if (record == nullptr || field_name == nullptr || screen == nullptr) return kPasteLinkFailed;
    if (!OpenClipboard(record->window)) return kPasteLinkFailed;
    std::string names[3];
    bool read = false;
    if (HANDLE memory = GetClipboardData(link_format())) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(memory))) {
            const size_t size = GlobalSize(memory);
            size_t at = 0;
            read = true;
            for (std::string& name : names) {
                // The search stays inside the block, and a name whose terminator is missing makes
                // the whole record invalid. In the 15-byte record for "APP", "main" and "name",
                // the terminators are found at 3, 8 and 13.
                const size_t end = at < size ? static_cast<size_t>(strnlen(bytes + at, size - at)) + at : size;
                if (end >= size) {
                    read = false;
                    break;
                }
                name.assign(bytes + at, end - at);
                at = end + 1;
            }
            GlobalUnlock(memory);
        }
    }
    if (!read || names[0].size() >= kMaxApplication || names[1].size() >= kMaxTopic ||
        names[2].size() >= kMaxItem) {
        CloseClipboard();
        return kPasteLinkFailed;
    }
    MwDdeLink& link = record->dde;
    // The record owns these three strings, so the old ones are freed before the copies replace
    // them. This happens only after the new names have passed their checks, so a bad record leaves
    // the earlier link's names in place.
    for (char** text : {&link.application, &link.topic, &link.item}) {
        if (*text != nullptr) sm_ffree(*text);
    }
    link.application = sm_strdup(names[0].c_str());
    link.topic = sm_strdup(names[1].c_str());
    link.item = sm_strdup(names[2].c_str());
    link.kind = kind;
    // The names are copied by now, so the clipboard is released before the servers are contacted,
    // which may take a while.
    CloseClipboard();
    link.conversations = wc_dde_connect_list(&link, field_name, screen);
    if (link.conversations == nullptr) return kPasteLinkFailed;
    // Every server is asked once more without waiting (its answer arrives as
    // a completed transaction) and, for a warm or hot link, advises.
    if (HSZ item = wc_dde_hsz(names[2].c_str())) {
        auto* list = static_cast<HCONVLIST>(link.conversations);
        for (HCONV conv = DdeQueryNextServer(list, nullptr); conv != nullptr; conv = DdeQueryNextServer(list, conv)) {
            DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, TIMEOUT_ASYNC, nullptr);
            // Unlike the request, this call waits for each server in turn, up to kDdeTimeout. The
            // results are not checked, so a server that refuses does not make the paste fail.
            if (kind != 0)
                DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT,
                                     kind == 1 ? XTYP_ADVSTART | XTYPF_NODATA : XTYP_ADVSTART, kDdeTimeout, nullptr);
        }
        wc_dde_hsz_free(item);
    }
    const char* screen_name = xi_screen_name(screen);
    // The link is stored only once a conversation list exists. Field "amount" on screen "main",
    // linked to item "total" of topic "orders" in "APP", is written as key "main!amount" with
    // value "APP|orders!total".
    const std::string key = std::string(mw_dde_plain_name(screen_name != nullptr ? screen_name : "")) + "!" + field_name;
    const std::string value = names[0] + "|" + names[1] + "!" + names[2];
    mw_profile_write(MW_DDE_LINK_SECTION, key.c_str(), value.c_str());
    return 0;
}
