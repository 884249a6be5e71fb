// The driver's common dialogs; see mwdialogs.h.
#include "mswin/mwdialogs.h"

#include <cstring>
#include <strings.h>

#include "foundation/kvrecord.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "mswin/mwmouse.h"
#include "screens/filebox.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_msg.h"

namespace {

// Also what wc_file_dialog answers when the system's dialog call itself fails, since that call
// reports a failure and a cancel with the same FALSE.
constexpr int kCancelled = -16;
constexpr int kSaveDialog = 0x1;
// The two option values serve three ways: as bits in the op's flags, as the control ids of the
// check boxes, and as the state handed back to the request. A change of one value changes all
// three.
constexpr int kFirstOption = 0x10;
constexpr int kSecondOption = 0x20;
// Control ids inside the system's file dialog; add_option_boxes takes its measurements from these
// two controls.
constexpr int kReadOnlyBox = 1040;
constexpr int kFileTypeList = 1136;
constexpr DWORD kFileBuffer = 256;

// What entering the modal state saves for leaving it. There is one slot, so a second enter before
// the leave would overwrite the first one's focus window and wait cursor; calls have to come in
// pairs.
struct ModalState {
    HWND focus = nullptr;
    int wait_cursor = 0;
};
ModalState g_modal;

// The running dialog's options: the flags asked for and the state left.
struct DialogOptions {
    int flags = 0;
    int state = 0;
    HWND boxes[2] = {nullptr, nullptr};
    WNDPROC parent_proc = nullptr;
    HWND hook_dialog = nullptr;
};
// Points at a local of wc_file_dialog while a dialog with option boxes runs and is null otherwise.
// The window procedures below find their state through it, so each tests it or is reached only
// after such a test.
DialogOptions* g_options = nullptr;

// The NULs become part of the string's contents, so the list has to be passed on with its size;
// strlen would see the first description only.
void add_pair(std::string* list, const std::string& description, const std::string& pattern) {
    list->append(description).push_back('\0');
    list->append(pattern).push_back('\0');
}

// A label with every ampersand not followed by a letter doubled, so that it
// shows as itself.
std::string dialog_label_text(const char* label) {
    std::string out;
    for (const char* p = label; *p != '\0'; ++p) {
        out.push_back(*p);
        // "Save & exit" becomes "Save && exit", while "&Read" keeps its mnemonic. An ampersand at
        // the very end is doubled too, as the terminating NUL after it is no letter. The cast
        // keeps characters above 127 from reaching isalpha as negative values.
        if (*p == '&' && !std::isalpha(static_cast<unsigned char>(p[1]))) out.push_back('&');
    }
    return out;
}

// The boxes are plain BS_CHECKBOX controls that do not change by themselves on a click, so this
// does it: it inverts the box, clears the other one if the two exclude each other, and then works
// out the state.
void toggle_option(int id) {
    DialogOptions& o = *g_options;
    const int slot = id == kFirstOption ? 0 : 1;
    HWND box = o.boxes[slot];
    if (box == nullptr) return;
    const bool checked = SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED;
    SendMessageA(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    int exclusive = 0;
    fbx_options_exclusive(&exclusive);
    HWND other = o.boxes[1 - slot];
    // Only checking a box clears the other. Unchecking leaves the other alone, so both may be off
    // even when the options are exclusive.
    if (checked && exclusive != 0 && other != nullptr) SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    // The state is read back from the boxes and not from the click, because the line above may
    // just have changed the other box.
    o.state = 0;
    if (o.boxes[0] != nullptr && SendMessageA(o.boxes[0], BM_GETCHECK, 0, 0) == BST_CHECKED) o.state = kFirstOption;
    if (o.boxes[1] != nullptr && SendMessageA(o.boxes[1], BM_GETCHECK, 0, 0) == BST_CHECKED) o.state = kSecondOption;
}

// The explorer-style dialog's own window: the option boxes' commands go to
// the hook, everything else to the dialog's procedure.
LRESULT CALLBACK dialog_parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Returning here without passing the command on makes one click toggle the box once.
    if (g_options != nullptr && message == WM_COMMAND && (LOWORD(wparam) == kFirstOption || LOWORD(wparam) == kSecondOption)) {
        toggle_option(LOWORD(wparam));
        return 0;
    }
    WNDPROC proc = g_options != nullptr ? g_options->parent_proc : nullptr;
    return proc != nullptr ? CallWindowProcA(proc, window, message, wparam, lparam)
                           : DefWindowProcA(window, message, wparam, lparam);
}

// Adds the check boxes on the row of the read-only box: the first at its left
// edge, the second at two thirds of the file-type list's width, each a third
// of that width wide.
void add_option_boxes(HWND dialog, int flags) {
    DialogOptions& o = *g_options;
    const char* labels[2] = {nullptr, nullptr};
    filebox_option_labels(&labels[0], &labels[1]);
    HWND read_only = GetDlgItem(dialog, kReadOnlyBox);
    HWND types = GetDlgItem(dialog, kFileTypeList);
    // Without both controls there is nothing to measure by. The dialog then runs with its
    // procedure unreplaced and both box slots null.
    if (read_only == nullptr || types == nullptr) return;
    // The former procedure has to be kept, as dialog_parent_proc passes it every message that is
    // not an option box's.
    o.parent_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(dialog, GWLP_WNDPROC,
                                                                reinterpret_cast<LONG_PTR>(dialog_parent_proc)));
    RECT box{}, list{}, whole{};
    GetWindowRect(read_only, &box);
    GetWindowRect(types, &list);
    GetWindowRect(dialog, &whole);
    const int row_height = box.bottom - box.top;
    // The dialog grows downwards by one row at an unchanged position. The rectangles were read
    // before this, in screen coordinates.
    SetWindowPos(dialog, nullptr, 0, 0, whole.right - whole.left, whole.bottom - whole.top + row_height,
                 SWP_NOMOVE | SWP_NOZORDER);
    // A RECT is mapped as two points, from the screen to the dialog's client area, because child
    // windows are placed in client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&list), 2);
    // With a list from 100 to 400 a third is 100, so the second box starts at 100 + 2 * 100 = 300
    // and ends at the list's right edge.
    const int third = (list.right - list.left) / 3;
    const int lefts[2] = {box.left, list.left + 2 * third};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    for (int i = 0; i < 2; ++i) {
        if ((flags & (i == 0 ? kFirstOption : kSecondOption)) == 0) continue;
        const std::string text = dialog_label_text(labels[i] != nullptr ? labels[i] : "");
        HWND b = CreateWindowExA(0, "button", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, lefts[i],
                                 box.top, third, row_height, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(i == 0 ? kFirstOption : kSecondOption)),
                                 mw_context().instance, nullptr);
        // A box that could not be created leaves its slot null, which toggle_option accepts; the
        // other box is still tried.
        if (b == nullptr) continue;
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        o.boxes[i] = b;
        // The box is entered in the context before the driver hook is called, so that the hook can
        // find it there.
        mw_context().file_dialog_windows[i] = b;
        if (MwDriverHook hook = mw_context().hook) hook(i == 0 ? 1012 : 1013, dialog, nullptr);
        ShowWindow(b, SW_SHOW);
    }
    UpdateWindow(dialog);
}

// For an explorer-style dialog the system passes a child window of the real dialog here, which is
// why the boxes go to the parent. Answering 0 leaves a message to the dialog's default handling.
UINT_PTR file_dialog_hook(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_options == nullptr) return 0;
    if (message == WM_INITDIALOG) {
        // With WM_INITDIALOG, lparam is the address of the OPENFILENAMEA that the dialog was
        // opened with. The context keeps the pointer until wc_file_dialog clears it after the run.
        const auto* ofn = reinterpret_cast<const OPENFILENAMEA*>(lparam);
        mw_context().file_dialog_record = const_cast<OPENFILENAMEA*>(ofn);
        g_options->hook_dialog = window;
        add_option_boxes(GetParent(window) != nullptr ? GetParent(window) : window, g_options->flags);
        g_options->state = 0;
        return 1;
    }
    if (message == WM_COMMAND && (LOWORD(wparam) == kFirstOption || LOWORD(wparam) == kSecondOption)) {
        toggle_option(LOWORD(wparam));
    }
    return 0;
}

// The window that the modal state disables and enables in the frame's place:
// the frame, unless a program's window hook (code 11) names another.
HWND owner_window(HWND frame) {
    if (mw_window_hook != nullptr) mw_window_hook(MW_WINDOW_HOOK_OWNER, 0, &frame);
    return frame;
}

}  // namespace

char* mw_text_copy(const std::string& text) {
    // One byte more than the text, for the NUL that c_str() supplies.
    auto* copy = static_cast<char*>(sm_fmalloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

HWND mw_modal_state_set(int enter) {
    DriverContext& c = mw_context();
    // Read before the frame is disabled, since disabling a window can change which one is active;
    // wc_file_dialog and wc_folder_dialog use the answer as the dialog's owner.
    HWND active = GetActiveWindow();
    if (enter != 0) {
        g_modal.focus = GetFocus();
        g_modal.wait_cursor = wc_wait_cursor_set(0);
        c.flags |= MW_MODAL;
        HWND frame = owner_window(c.frame);
        // MW_FRAME_DISABLED records that the frame was disabled here. A frame found disabled
        // already does not get the flag, so leaving does not enable it against whoever disabled
        // it.
        if (frame != nullptr && IsWindowEnabled(frame)) {
            EnableWindow(frame, FALSE);
            c.flags |= MW_FRAME_DISABLED;
        }
    } else {
        wc_wait_cursor_set(g_modal.wait_cursor);
        if ((c.flags & MW_FRAME_DISABLED) != 0) {
            c.flags &= ~MW_FRAME_DISABLED;
            HWND frame = owner_window(c.frame);
            if (frame != nullptr) EnableWindow(frame, TRUE);
        }
        // A press still tracked whose button went up in the dialog ends.
        wc_mouse_release_check();
        c.flags &= ~MW_MODAL;
        // The frame is enabled again by now, as a window inside a disabled one cannot take input.
        // The IsWindow test covers a focus window destroyed while the dialog was up.
        if (g_modal.focus != nullptr && IsWindow(g_modal.focus)) SetFocus(g_modal.focus);
    }
    return active;
}

std::string wc_file_filters_default(const char* pattern) {
    const std::string p = pattern != nullptr ? pattern : "";
    std::string list;
    const char* extension = kv_type_extension(OBJ_SCREEN);
    const std::string screens = std::string("*.") + (extension != nullptr ? extension : "scr");
    static const struct {
        const char* pattern;
        const char* description;
    } kKnown[] = {{"*.dic", "Repositories (*.dic)"}, {"*.lib", "Libraries (*.lib)"},
                  {"*.zel", "Zel Files (*.zel)"},     {"*.mnu", "Menu Files (*.mnu)"},
                  {"*.java", "Java Files (*.java)"},  {"*.txt", "Text Files (*.txt)"},
                  {"*.ctl", "Control String Files (*.ctl)"}};
    bool known = false;
    // The screen type comes first because its extension is configurable. If that is "abc", the
    // pattern "*.abc" gives the patterns "*.abc; *.scr", so that files with the usual extension
    // are listed too.
    if (strcasecmp(p.c_str(), screens.c_str()) == 0) {
        std::string description = "Velmora Screens (" + p;
        std::string patterns = p;
        if (strcasecmp(p.c_str(), "*.scr") != 0) {
            description += "; *.scr";
            patterns += "; *.scr";
        }
        add_pair(&list, description + ")", patterns);
        known = true;
    }
    for (const auto& k : kKnown) {
        if (!known && strcasecmp(p.c_str(), k.pattern) == 0) {
            add_pair(&list, k.description, k.pattern);
            known = true;
        }
    }
    // Another "*.xyz" pattern becomes its own description. A plain file name gets no entry, nor
    // does "*.", and "*.*" is left to the entry that follows for every pattern.
    if (!known && p.size() > 2 && p.compare(0, 2, "*.") == 0 && p != "*.*") add_pair(&list, p, p);
    add_pair(&list, "All Files (*.*)", "*.*");
    // This NUL directly after the last pair's own ends the list for lpstrFilter. For "*.dic" the
    // list holds two pairs: the repositories entry, then all files.
    list.push_back('\0');
    return list;
}

int wc_file_dialog(int flags, void* data) {
    auto* request = static_cast<FileboxRequest*>(data);
    sm_flush();
    DriverContext& c = mw_context();
    size_t length = 0;
    const char* types = fbx_file_types(&length);
    const std::string filters =
        types != nullptr ? std::string(types, length) : wc_file_filters_default(request->filter);
    // The default extension: the first pattern's text after "*." unless that is "*".
    std::string extension;
    // Steps over the first description and its NUL to the first pattern.
    const char* first_pattern = filters.c_str() + std::strlen(filters.c_str()) + 1;
    if (std::strncmp(first_pattern, "*.", 2) == 0 && first_pattern[2] != '*') {
        extension = first_pattern + 2;
        // A pattern such as "*.abc; *.scr" is cut at the semicolon, leaving "abc". With "*.*" in
        // front the extension stays empty and the dialog gets a null lpstrDefExt.
        extension = extension.substr(0, extension.find_first_of("; "));
    }
    // The initial name, cut to the buffer.
    char file[kFileBuffer] = "";
    // The buffer starts out zeroed and at most 255 characters are copied, so the last byte stays
    // NUL however long the pattern is.
    if (request->filter != nullptr) std::strncpy(file, request->filter, kFileBuffer - 1);
    const std::string start = request->start != nullptr ? request->start : "";
    const std::string title = request->title != nullptr && *request->title != '\0' ? request->title : " ";

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    // Enters the modal state; every path from here has to reach the matching call with 0 below,
    // which is why the result is examined only after it.
    ofn.hwndOwner = mw_modal_state_set(1);
    ofn.hInstance = c.instance;
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileBuffer;
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.lpstrInitialDir = start.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXTENSIONDIFFERENT | OFN_PATHMUSTEXIST | OFN_EXPLORER;
    DialogOptions options;
    options.flags = flags & (kFirstOption | kSecondOption);
    // Without option boxes no hook is installed and g_options stays null.
    if (options.flags != 0) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = file_dialog_hook;
        ofn.lCustData = reinterpret_cast<LPARAM>(&options.flags);
        g_options = &options;
    }
    const int wait = wc_wait_cursor_set(0);
    BOOL chosen = FALSE;
    if ((flags & kSaveDialog) != 0) {
        chosen = GetSaveFileNameA(&ofn);
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        chosen = GetOpenFileNameA(&ofn);
        // Stored for the open dialog only, and also when the user cancels; a save leaves the
        // request's flags as they were.
        if (options.flags != 0) request->flags = options.state;
    }
    // The options are a local of this function, so the pointer must not outlive the call.
    g_options = nullptr;
    c.file_dialog_record = nullptr;
    c.file_dialog_windows[0] = c.file_dialog_windows[1] = nullptr;
    mw_modal_state_set(0);
    wc_wait_cursor_set(wait);
    // Both results are nulled before any early return, so a cancel or a lack of memory leaves no
    // old pointer behind.
    if (request->path != nullptr) *request->path = nullptr;
    if (request->directory != nullptr) *request->directory = nullptr;
    if (!chosen) return kCancelled;
    const std::string path = file;
    // The copy is made even if the request does not want the path, so that -1 is answered for lack
    // of memory in either case.
    char* path_copy = mw_text_copy(path);
    if (path_copy == nullptr) return -1;
    if (request->path != nullptr) {
        *request->path = path_copy;
    } else {
        sm_ffree(path_copy);
    }
    // The directory: up to and including the last separator of either kind.
    const size_t separator = path.find_last_of("/\\");
    if (separator != std::string::npos && request->directory != nullptr) {
        *request->directory = mw_text_copy(path.substr(0, separator + 1));
    }
    sm_delay_cursor(2);
    wc_wait_cursor_set(0);
    wc_wait_cursor_set(wait);
    return 0;
}

int wc_folder_dialog(void* data) {
    auto* request = static_cast<FileboxRequest*>(data);
    BROWSEINFOA info{};
    char display[MAX_PATH] = "";
    info.hwndOwner = mw_modal_state_set(1);
    // The shell writes the chosen folder's display name here and expects room for MAX_PATH
    // characters. The name is not used; the path comes from the item list.
    info.pszDisplayName = display;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (request->title != nullptr && *request->title != '\0') info.lpszTitle = request->title;
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    // Left before the result is looked at, so that a cancel also restores the frame and the focus.
    mw_modal_state_set(0);
    if (list == nullptr) return 1;
    char path[MAX_PATH + 1] = "";
    const BOOL got = SHGetPathFromIDListA(list, path);
    // The item list belongs to the caller of SHBrowseForFolderA, so it is freed whether or not it
    // could be turned into a path.
    CoTaskMemFree(list);
    if (got && request->directory != nullptr) *request->directory = mw_text_copy(path);
    return 1;
}
