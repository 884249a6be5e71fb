// The common dialogs, scripted: open and save file dialogs, the folder
// browser and the print dialog. Each is a modal dialog built from a template,
// so it shows in the window tree and in snapshots, and a script step answers
// it (answer_file, answer_folder, answer_print); keys and clicks work on it as
// on any dialog.
//
// The file dialog is an explorer-style stand-in holding the controls hooks
// look for: the file name 1152, the type list 1136 (a combo box when that
// class exists, else a static standing for it), the read-only box 1040
// (hidden with OFN_HIDEREADONLY), OK and Cancel; and the lists to browse
// with: the folder shown (1088), its folders with ".." first (1121) and its
// files that match the chosen type (1120). Choosing a folder (double click,
// or Enter in the folder list) changes into it; choosing a file puts its name
// into the file name, and a double click or OK returns it. A name typed with
// a wildcard becomes the pattern the files are listed by, a folder's name
// changes into it. The path returned is the name joined to the folder as the
// caller gave it (the initial folder, else the file's own folder, else the
// current one), so that a name chosen in the starting folder comes back as
// typed. With OFN_ENABLEHOOK the hook
// is the procedure of an empty child dialog of the stand-in, and gets
// WM_INITDIALOG there with the OPENFILENAME. A chosen path is written into
// lpstrFile only when it fits in nMaxFile characters with its end; otherwise
// the dialog fails with FNERR_BUFFERTOOSMALL and the buffer is left alone.
//
// The folder browser answers an item list of one item holding the path,
// allocated with the task allocator:
//   offset  size  field
//   0       2     cb: 2 + the path's length + 1
//   2       n+1   the path and its zero
//   3+n     2     0, the end of the list
//
// The print dialog chooses among the printers of the system profile's
// "devices" section, the default one ("windows" "device") first. It fills
// hDevMode (the DEVMODE passed in, merged into the printer's own) and
// hDevNames, and with PD_RETURNDC makes the printer's device context; page
// range, copies and PD_PRINTTOFILE come back as they were given.
#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "dialogs/dialogs.h"

namespace ws {

namespace {

// The combo box class's style and messages for the type list.

DWORD g_error = 0;

const BaseUnits& units() {
    static BaseUnits u;
    u = system_base_units();
    return u;
}
short dlu_x(int px) { return static_cast<short>((px * 4 + units().x - 1) / units().x); }
short dlu_y(int px) { return static_cast<short>((px * 8 + units().y - 1) / units().y); }


// Ends a scripted dialog with a failure code (extended error) in place of an
// answer.
constexpr INT_PTR kFailed = 3;  // IDABORT: neither OK nor Cancel

// The whole text of a dialog's item.
std::string dialog_item_text(HWND dialog, int id) {
    const int length = GetWindowTextLengthA(GetDlgItem(dialog, id));
    if (length <= 0) return "";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetDlgItemTextA(dialog, id, text.data(), length + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// OK takes the chosen text when there is one; Cancel ends the dialog.
// Answers whether the command was one of them.
template <class Take>
bool ok_or_cancel(HWND dialog, WPARAM wparam, Take take) {
    if (LOWORD(wparam) == IDOK) {
        const std::string text = dialog_item_text(dialog, edt1);
        if (!text.empty()) EndDialog(dialog, take(text));  // nothing chosen yet: the dialog stays
        return true;
    }
    if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return true;
    }
    return false;
}

// ---- File dialogs ---------------------------------------------------------------------------

struct FileDialog {
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    HWND hook_dialog = nullptr;
    std::string folder;   // as the caller gave it: "" is the current folder
    std::string pattern;  // the file types listed, patterns apart by ';'
};

std::unordered_map<uint32_t, OPENFILENAMEA*> g_hooks;

// The descriptions of the record's filter: pairs of zero-ended texts
// (description, pattern) up to an empty description.
std::vector<std::string> filter_descriptions(const char* filter) {
    std::vector<std::string> out;
    while (filter != nullptr && *filter != '\0') {
        out.emplace_back(filter);
        filter += out.back().size() + 1;
        filter += std::strlen(filter) + 1;
    }
    return out;
}

// The pattern of the filter's n-th type (from 0); "*" past the end.
std::string filter_pattern(const char* filter, size_t n) {
    for (size_t k = 0; filter != nullptr && *filter != '\0'; ++k) {
        filter += std::strlen(filter) + 1;
        if (k == n) return filter;
        filter += std::strlen(filter) + 1;
    }
    return "*";
}

// Shows the filter in the type list, with the chosen type selected.
void show_filter(HWND dialog, const OPENFILENAMEA* ofn) {
    const std::vector<std::string> types = filter_descriptions(ofn->lpstrFilter);
    if (types.empty()) return;
    const size_t chosen = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= types.size() ? ofn->nFilterIndex - 1 : 0;
    HWND list = GetDlgItem(dialog, cmb1);
    for (const std::string& t : types) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendMessageA(list, CB_SETCURSEL, chosen, 0);
}

// ---- Browsing: the folder and its lists ----

namespace fs = std::filesystem;

// The browsing controls' identifiers, as the system's own file dialog
// numbers them.
constexpr int lst1 = 1120;  // the folder's files
constexpr int lst2 = 1121;  // the folders to change into
constexpr int stc1 = 1088;  // the folder shown
constexpr int stc4 = 1091;  // its label

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// Whether a file's name matches one of the patterns (apart by ';', blanks
// around them ignored), letters compared without case.
bool name_matches(const std::string& name, const std::string& patterns) {
    size_t from = 0;
    while (from <= patterns.size()) {
        size_t end = patterns.find(';', from);
        if (end == std::string::npos) end = patterns.size();
        std::string one = patterns.substr(from, end - from);
        one.erase(0, one.find_first_not_of(' '));
        one.erase(one.find_last_not_of(' ') + 1);
        if (one == "*.*") one = "*";
        if (!one.empty() && fnmatch(one.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
        from = end + 1;
    }
    return false;
}

// A name joined to the folder as the caller gave it: alone in the current
// folder, as it is when absolute.
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "." || fs::path(name).is_absolute()) return name;
    return (fs::path(folder) / name).lexically_normal().string();
}

std::string folder_or_current(const std::string& folder) { return folder.empty() ? "." : folder; }

// Lists the folder: its place, its folders (".." first unless it is the
// root; hidden ones left out) and its files that match the pattern, each
// list in name order without regard to case. A
// folder that cannot be read lists nothing.
void show_folder(HWND dialog, const FileDialog& fd) {
    std::error_code error;
    const fs::path where = fs::absolute(folder_or_current(fd.folder), error).lexically_normal();
    SetDlgItemTextA(dialog, stc1, where.string().c_str());
    std::vector<std::string> folders, files;
    for (fs::directory_iterator it(folder_or_current(fd.folder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (it->is_directory(kind)) {
            if (name[0] != '.') folders.push_back(name);
        } else if (name_matches(name, fd.pattern)) {
            files.push_back(name);
        }
    }
    auto by_name = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    if (where.has_relative_path()) folders.insert(folders.begin(), "..");
    for (int id : {lst2, lst1}) {
        HWND list = GetDlgItem(dialog, id);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& name : id == lst2 ? folders : files)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

// Changes into a folder named relative to the one shown (or absolute).
void change_folder(HWND dialog, FileDialog* fd, const std::string& name) {
    if (name == ".." && (fd->folder.empty() || fd->folder == ".")) fd->folder = "..";
    else fd->folder = fs::path(joined(fd->folder, name)).lexically_normal().string();
    if (fd->folder.size() > 1 && fd->folder.back() == '/') fd->folder.pop_back();
    show_folder(dialog, *fd);
}

std::string list_selection(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    const LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row < 0) return "";
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length < 0) return "";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The start folder: the caller's initial folder, else the folder part of the
// name given, which then keeps only its file part.
void start_folder(HWND dialog, FileDialog* fd) {
    const OPENFILENAMEA* ofn = fd->ofn;
    std::string initial = dialog_item_text(dialog, edt1);
    if (ofn->lpstrInitialDir != nullptr && *ofn->lpstrInitialDir != '\0') {
        fd->folder = ofn->lpstrInitialDir;
    } else if (const size_t slash = initial.find_last_of("\\/"); slash != std::string::npos) {
        fd->folder = initial.substr(0, slash + 1);
        SetDlgItemTextA(dialog, edt1, initial.substr(slash + 1).c_str());
        initial = initial.substr(slash + 1);
    }
    fd->pattern = has_wildcard(initial) ? initial : filter_pattern(ofn->lpstrFilter, ofn->nFilterIndex >= 1 ? ofn->nFilterIndex - 1 : 0);
    show_folder(dialog, *fd);
}

// OK with the name typed: a pattern lists by it, a folder is changed into;
// answers true when the name is a file's and the dialog may end with it.
bool typed_name_is_a_file(HWND dialog, FileDialog* fd, const std::string& text) {
    if (has_wildcard(text)) {
        fd->pattern = text;
        show_folder(dialog, *fd);
        return false;
    }
    std::error_code error;
    if (fs::is_directory(joined(folder_or_current(fd->folder), text), error)) {
        change_folder(dialog, fd, text);
        SetDlgItemTextA(dialog, edt1, "");
        return false;
    }
    return true;
}

INT_PTR hook_thunk(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    OPENFILENAMEA* ofn = nullptr;
    if (message == WM_INITDIALOG) {
        ofn = reinterpret_cast<OPENFILENAMEA*>(lparam);
        g_hooks[value_of(hwnd)] = ofn;
    } else if (auto it = g_hooks.find(value_of(hwnd)); it != g_hooks.end()) {
        ofn = it->second;
        if (message == WM_NCDESTROY) g_hooks.erase(it);
    }
    if (ofn == nullptr || ofn->lpfnHook == nullptr) return FALSE;
    return static_cast<INT_PTR>(ofn->lpfnHook(hwnd, message, wparam, lparam));
}

// Writes the chosen path into the record; false with the extended error set
// when it does not fit.
bool take_path(OPENFILENAMEA* ofn, const std::string& path) {
    if (path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF) {
        g_error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const size_t slash = path.find_last_of("\\/");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find('.', name) == std::string::npos ? std::string::npos : path.find_last_of('.');
    ofn->nFileOffset = static_cast<WORD>(name);
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos ? 0 : dot + 1);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        const std::string title = path.substr(name);
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    return true;
}

INT_PTR file_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* fd = reinterpret_cast<FileDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            fd = reinterpret_cast<FileDialog*>(lparam);
            SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
            OPENFILENAMEA* ofn = fd->ofn;
            if (ofn->lpstrFile != nullptr && ofn->nMaxFile > 0) {
                const std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
                SetDlgItemTextA(hwnd, edt1, initial.c_str());
            }
            show_filter(hwnd, ofn);
            start_folder(hwnd, fd);
            if (ofn->Flags & OFN_ENABLEHOOK) {
                DlgTemplateWriter child(WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_3DLOOK, 0, 0, 0, 0, 0, "");
                const std::vector<uint8_t>& bytes = child.bytes();
                fd->hook_dialog = CreateDialogIndirectParamA(ofn->hInstance, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()),
                                                             hwnd, hook_thunk, reinterpret_cast<LPARAM>(ofn));
            }
            answer_register(AnswerKind::file, hwnd, [hwnd](const winsys::Step& step, std::string* why) {
                const auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
                for (int id : step.clicks) {
                    HWND control = GetDlgItem(hwnd, id);
                    if (control == nullptr && d != nullptr && d->hook_dialog != nullptr) control = GetDlgItem(d->hook_dialog, id);
                    if (control == nullptr) {
                        *why = "the file dialog has no control " + std::to_string(id);
                        return false;
                    }
                    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(control));
                    if (!IsWindow(hwnd)) return true;
                }
                if (step.cancel) {
                    SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
                } else {
                    SetDlgItemTextA(hwnd, edt1, step.text.c_str());
                    SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
                }
                return true;
            });
            return TRUE;
        }
        case WM_COMMAND:
            if (fd == nullptr) return FALSE;
            if (LOWORD(wparam) == lst1 && (HIWORD(wparam) == LBN_SELCHANGE || HIWORD(wparam) == LBN_DBLCLK)) {
                const std::string name = list_selection(hwnd, lst1);
                if (!name.empty()) SetDlgItemTextA(hwnd, edt1, name.c_str());
                if (HIWORD(wparam) == LBN_DBLCLK) SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
                return TRUE;
            }
            if (LOWORD(wparam) == lst2 && HIWORD(wparam) == LBN_DBLCLK) {
                if (const std::string name = list_selection(hwnd, lst2); !name.empty()) change_folder(hwnd, fd, name);
                return TRUE;
            }
            if (LOWORD(wparam) == cmb1 && HIWORD(wparam) == CBN_SELCHANGE) {
                const LRESULT type = SendDlgItemMessageA(hwnd, cmb1, CB_GETCURSEL, 0, 0);
                fd->pattern = filter_pattern(fd->ofn->lpstrFilter, type >= 0 ? static_cast<size_t>(type) : 0);
                show_folder(hwnd, *fd);
                return TRUE;
            }
            if (LOWORD(wparam) == IDOK) {
                // Enter in the folder list changes into the folder chosen.
                if (GetFocus() == GetDlgItem(hwnd, lst2)) {
                    if (const std::string name = list_selection(hwnd, lst2); !name.empty()) change_folder(hwnd, fd, name);
                    return TRUE;
                }
                const std::string text = dialog_item_text(hwnd, edt1);
                if (!text.empty() && !typed_name_is_a_file(hwnd, fd, text)) return TRUE;
            }
            return ok_or_cancel(hwnd, wparam, [&](const std::string& name) {
                const std::string path = joined(fd->folder, name);
                if (IsDlgButtonChecked(hwnd, chx1) == 1) fd->ofn->Flags |= OFN_READONLY;
                if (!filter_descriptions(fd->ofn->lpstrFilter).empty()) {
                    const LRESULT type = SendDlgItemMessageA(hwnd, cmb1, CB_GETCURSEL, 0, 0);
                    if (type >= 0) fd->ofn->nFilterIndex = static_cast<DWORD>(type) + 1;
                }
                return take_path(fd->ofn, path) ? IDOK : kFailed;
            });
        default:
            return FALSE;
    }
}

BOOL file_dialog(OPENFILENAMEA* ofn, bool save) {
    g_error = 0;
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        g_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        g_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook == nullptr) {
        g_error = CDERR_NOHOOK;
        return FALSE;
    }
    const char* title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : save ? "Save As" : "Open";
    // The folder shown on top, its folders and files below it side by side,
    // then the name and the type; the buttons on the right. The name comes
    // first in the tab order: it has the focus when the dialog opens.
    DlgTemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK, 0, 0, 0, dlu_x(440),
                        dlu_y(300), title);
    t.item(kClassStatic, WS_VISIBLE, dlu_x(10), dlu_y(194), dlu_x(90), dlu_y(20), stc3, "File &name:");
    t.item(kClassEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, dlu_x(100), dlu_y(190), dlu_x(230), dlu_y(22),
           edt1, "");
    t.item(kClassStatic, WS_VISIBLE, dlu_x(10), dlu_y(226), dlu_x(90), dlu_y(20), stc2, "Files of &type:");
    t.item(kClassComboBox, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, dlu_x(100), dlu_y(222), dlu_x(230),
           dlu_y(120), cmb1, "");
    t.item(kClassButton, ((ofn->Flags & OFN_HIDEREADONLY) ? 0 : WS_VISIBLE) | WS_TABSTOP | BS_AUTOCHECKBOX, dlu_x(100),
           dlu_y(254), dlu_x(230), dlu_y(20), chx1, "Open as &read-only");
    t.item(kClassStatic, WS_VISIBLE, dlu_x(10), dlu_y(12), dlu_x(70), dlu_y(20), stc4, "Look in:");
    t.item(kClassStatic, WS_VISIBLE | SS_NOPREFIX, dlu_x(80), dlu_y(12), dlu_x(250), dlu_y(20), stc1, "");
    t.item(kClassListBox, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, dlu_x(10),
           dlu_y(38), dlu_x(150), dlu_y(140), lst2, "");
    t.item(kClassListBox, WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, dlu_x(170),
           dlu_y(38), dlu_x(160), dlu_y(140), lst1, "");
    t.item(kClassButton, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, dlu_x(340), dlu_y(190), dlu_x(90),
           dlu_y(24), IDOK, save ? "&Save" : "&Open");
    t.item(kClassButton, WS_VISIBLE | WS_TABSTOP, dlu_x(340), dlu_y(222), dlu_x(90), dlu_y(24), IDCANCEL, "Cancel");
    FileDialog fd;
    fd.ofn = ofn;
    fd.save = save;
    const INT_PTR result = dialog_run_bytes(ofn->hInstance, t.bytes(), ofn->hwndOwner, file_proc, reinterpret_cast<LPARAM>(&fd));
    if (result == IDOK) return TRUE;
    if (result == -1) g_error = CDERR_DIALOGFAILURE;
    return FALSE;
}

// ---- The folder browser ------------------------------------------------------------------

INT_PTR folder_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
            answer_register(AnswerKind::folder, hwnd, [hwnd](const winsys::Step& step, std::string*) {
                if (!step.cancel) SetDlgItemTextA(hwnd, edt1, step.text.c_str());
                SendMessageA(hwnd, WM_COMMAND, step.cancel ? IDCANCEL : IDOK, 0);
                return true;
            });
            return TRUE;
        case WM_COMMAND:
            return ok_or_cancel(hwnd, wparam, [&](const std::string& path) {
                *reinterpret_cast<std::string*>(GetWindowLongPtrA(hwnd, DWLP_USER)) = path;
                return IDOK;
            });
        default:
            return FALSE;
    }
}

// ---- The print dialog --------------------------------------------------------------------

std::string default_printer() {
    printers_from_system();
    char value[512];
    GetProfileStringA("windows", "device", "", value, sizeof value);
    std::string device = value;
    return device.substr(0, device.find(','));
}

// The driver and port of a printer listed in the "devices" section; false
// when it is not listed.
bool printer_entry(const std::string& name, std::string* driver, std::string* port) {
    if (name.empty()) return false;
    char value[512];
    if (GetProfileStringA("devices", name.c_str(), "", value, sizeof value) == 0) return false;
    const std::string entry = value;
    const size_t comma = entry.find(',');
    *driver = entry.substr(0, comma);
    *port = comma == std::string::npos ? "" : entry.substr(comma + 1);
    return true;
}

// The device named by a DEVNAMES block, read within the block.
std::string devnames_device(HGLOBAL names) {
    if (names == nullptr) return "";
    const auto* p = static_cast<const char*>(GlobalLock(names));
    if (p == nullptr) return "";
    const size_t size = GlobalSize(names);
    std::string device;
    if (size >= sizeof(DEVNAMES)) {
        WORD offset = 0;
        std::memcpy(&offset, p + offsetof(DEVNAMES, wDeviceOffset), sizeof offset);
        if (offset < size) device.assign(p + offset, strnlen(p + offset, size - offset));
    }
    GlobalUnlock(names);
    return device;
}

// A new DEVNAMES block: the header, then driver, device and port texts.
HGLOBAL make_devnames(const std::string& driver, const std::string& device, const std::string& port, bool is_default) {
    const size_t size = sizeof(DEVNAMES) + driver.size() + 1 + device.size() + 1 + port.size() + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<char*>(GlobalLock(h));
    if (p == nullptr) return nullptr;
    DEVNAMES head{};
    head.wDriverOffset = static_cast<WORD>(sizeof(DEVNAMES));
    head.wDeviceOffset = static_cast<WORD>(head.wDriverOffset + driver.size() + 1);
    head.wOutputOffset = static_cast<WORD>(head.wDeviceOffset + device.size() + 1);
    head.wDefault = is_default ? DN_DEFAULTPRN : 0;
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + head.wDriverOffset, driver.c_str(), driver.size() + 1);
    std::memcpy(p + head.wDeviceOffset, device.c_str(), device.size() + 1);
    std::memcpy(p + head.wOutputOffset, port.c_str(), port.size() + 1);
    GlobalUnlock(h);
    return h;
}

struct PrintChoice {
    PRINTDLGA* pd = nullptr;
    std::string printer;
    DWORD error = 0;
};

INT_PTR print_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* choice = reinterpret_cast<PrintChoice*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            choice = reinterpret_cast<PrintChoice*>(lparam);
            SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
            SetDlgItemTextA(hwnd, cmb1, choice->printer.c_str());
            CheckDlgButton(hwnd, chx1, (choice->pd->Flags & PD_PRINTTOFILE) ? 1u : 0u);
            if (GetDlgItem(hwnd, rad3) != nullptr) {
                const bool pages = (choice->pd->Flags & PD_PAGENUMS) != 0;
                CheckDlgButton(hwnd, pages ? rad3 : rad1, 1u);
                SetDlgItemInt(hwnd, edt2, choice->pd->nFromPage, FALSE);
                SetDlgItemInt(hwnd, edt3, choice->pd->nToPage, FALSE);
            }
            answer_register(AnswerKind::print, hwnd, [hwnd](const winsys::Step& step, std::string* why) {
                auto* c = reinterpret_cast<PrintChoice*>(GetWindowLongPtrA(hwnd, DWLP_USER));
                if (step.cancel) {
                    SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
                } else if (step.answer != 0) {
                    c->error = static_cast<DWORD>(step.answer);
                    EndDialog(hwnd, kFailed);
                } else {
                    std::string driver, port;
                    if (!printer_entry(step.text, &driver, &port)) {
                        *why = "no printer \"" + step.text + "\"";
                        return false;
                    }
                    c->printer = step.text;
                    SetDlgItemTextA(hwnd, cmb1, step.text.c_str());
                    if (step.x > 0) {
                        if (GetDlgItem(hwnd, rad3) == nullptr) {
                            *why = "the print dialog offers no page range";
                            return false;
                        }
                        CheckDlgButton(hwnd, rad1, 0u);
                        CheckDlgButton(hwnd, rad3, 1u);
                        SetDlgItemInt(hwnd, edt2, static_cast<UINT>(step.x), FALSE);
                        SetDlgItemInt(hwnd, edt3, static_cast<UINT>(step.y), FALSE);
                    }
                    SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
                }
                return true;
            });
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
                if (LOWORD(wparam) == IDOK && choice != nullptr && GetDlgItem(hwnd, chx1) != nullptr) {
                    DWORD& flags = choice->pd->Flags;
                    flags = (flags & ~PD_PRINTTOFILE) | (IsDlgButtonChecked(hwnd, chx1) == 1 ? PD_PRINTTOFILE : 0);
                }
                if (LOWORD(wparam) == IDOK && choice != nullptr && GetDlgItem(hwnd, rad3) != nullptr) {
                    // The range chosen: pages of the document, the first
                    // not after the last. Another range is refused with a
                    // message, and the dialog stays open on the page to mend.
                    PRINTDLGA* pd = choice->pd;
                    const bool pages = IsDlgButtonChecked(hwnd, rad3) == 1;
                    if (pages) {
                        const UINT low = pd->nMinPage;
                        const UINT high = std::max(pd->nMinPage, pd->nMaxPage);
                        BOOL from_ok = FALSE, to_ok = FALSE;
                        const UINT from = GetDlgItemInt(hwnd, edt2, &from_ok, FALSE);
                        const UINT to = GetDlgItemInt(hwnd, edt3, &to_ok, FALSE);
                        const bool from_in = from_ok && from >= low && from <= high;
                        const bool to_in = to_ok && to >= low && to <= high;
                        if (!from_in || !to_in || from > to) {
                            const std::string why =
                                !from_in || !to_in
                                    ? "This value does not lie within the page range.\nType a number from " +
                                          std::to_string(low) + " to " + std::to_string(high) + "."
                                    : "The first page comes after the last page.\nType a first page no higher than the last.";
                            MessageBoxA(hwnd, why.c_str(), "Print", MB_OK | MB_ICONEXCLAMATION);
                            HWND wrong = GetDlgItem(hwnd, from_in && !to_in ? edt3 : edt2);
                            SetFocus(wrong);
                            SendMessageA(wrong, EM_SETSEL, 0, -1);
                            return TRUE;
                        }
                        pd->nFromPage = static_cast<WORD>(from);
                        pd->nToPage = static_cast<WORD>(to);
                    }
                    pd->Flags = (pd->Flags & ~PD_PAGENUMS) | (pages ? PD_PAGENUMS : 0);
                }
                EndDialog(hwnd, LOWORD(wparam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// Fills the record for the chosen printer; false with the extended error set.
bool print_result(PRINTDLGA* pd, const std::string& printer) {
    std::string driver, port;
    if (!printer_entry(printer, &driver, &port)) {
        g_error = PDERR_PRINTERNOTFOUND;
        return false;
    }
    DEVMODEA given{};
    bool have_given = false;
    if (pd->hDevMode != nullptr) {
        if (const void* p = GlobalLock(pd->hDevMode)) {
            if (GlobalSize(pd->hDevMode) >= sizeof(DEVMODEA)) {
                std::memcpy(&given, p, sizeof given);
                have_given = true;
            }
            GlobalUnlock(pd->hDevMode);
        }
    }
    DEVMODEA mode{};
    std::string device = printer;
    if (DocumentPropertiesA(pd->hwndOwner, nullptr, device.data(), &mode, have_given ? &given : nullptr,
                            DM_OUT_BUFFER | (have_given ? DM_IN_BUFFER : 0)) < 0) {
        g_error = PDERR_GETDEVMODEFAIL;
        return false;
    }
    if (pd->hDevMode == nullptr || GlobalSize(pd->hDevMode) < sizeof(DEVMODEA)) {
        if (pd->hDevMode != nullptr) GlobalFree(pd->hDevMode);
        pd->hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    }
    if (void* p = GlobalLock(pd->hDevMode)) {
        std::memcpy(p, &mode, sizeof mode);
        GlobalUnlock(pd->hDevMode);
    }
    if (pd->hDevNames != nullptr) GlobalFree(pd->hDevNames);
    pd->hDevNames = make_devnames(driver, printer, port, printer == default_printer());
    pd->hDC = nullptr;
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd->hDC = CreateDCA(driver.c_str(), printer.c_str(), nullptr, &mode);
        if (pd->hDC == nullptr) {
            g_error = PDERR_CREATEICFAILURE;
            return false;
        }
    }
    return true;
}

// ---- The shell's allocator ---------------------------------------------------------------------


}  // namespace

void commdlg_set_error(DWORD code) { g_error = code; }

}  // namespace ws

using namespace ws;

extern "C" {

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return file_dialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return file_dialog(ofn, true); }

DWORD CommDlgExtendedError() { return g_error; }

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (info == nullptr) return nullptr;
    DlgTemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, dlu_x(320), dlu_y(110),
                        "Browse for Folder");
    t.item(kClassStatic, WS_VISIBLE, dlu_x(10), dlu_y(10), dlu_x(300), dlu_y(20), stc3,
           info->lpszTitle != nullptr ? info->lpszTitle : "");
    t.item(kClassEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, dlu_x(10), dlu_y(36), dlu_x(300),
           dlu_y(22), edt1, "");
    t.item(kClassButton, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, dlu_x(140), dlu_y(74), dlu_x(80),
           dlu_y(24), IDOK, "OK");
    t.item(kClassButton, WS_VISIBLE | WS_TABSTOP, dlu_x(230), dlu_y(74), dlu_x(80), dlu_y(24), IDCANCEL, "Cancel");
    std::string chosen;
    if (dialog_run_bytes(nullptr, t.bytes(), info->hwndOwner, folder_proc, reinterpret_cast<LPARAM>(&chosen)) != IDOK)
        return nullptr;
    if (chosen.size() > 0xFFF0) return nullptr;
    const size_t cb = 2 + chosen.size() + 1;
    auto* bytes = static_cast<uint8_t*>(CoTaskMemAlloc(cb + 2));
    if (bytes == nullptr) return nullptr;
    const auto cb_word = static_cast<USHORT>(cb);
    std::memcpy(bytes, &cb_word, 2);
    std::memcpy(bytes + 2, chosen.c_str(), chosen.size() + 1);
    bytes[cb] = bytes[cb + 1] = 0;
    if (info->pszDisplayName != nullptr) {
        const size_t slash = chosen.find_last_of("\\/");
        const std::string name = chosen.substr(slash == std::string::npos || slash + 1 == chosen.size() ? 0 : slash + 1);
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(info->pszDisplayName, name.data(), n);
        info->pszDisplayName[n] = '\0';
    }
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
    if (list == nullptr || path == nullptr) return FALSE;
    const auto* bytes = reinterpret_cast<const uint8_t*>(list);
    USHORT cb = 0;
    std::memcpy(&cb, bytes, 2);
    if (cb < 3) return FALSE;
    const char* text = reinterpret_cast<const char*>(bytes + 2);
    const size_t length = strnlen(text, cb - 2u);
    if (length == cb - 2u || length >= MAX_PATH) return FALSE;  // no end within the item, or too long
    std::memcpy(path, text, length + 1);
    return TRUE;
}

HRESULT SHGetMalloc(IMalloc** out) {
    if (out == nullptr) return E_FAIL;
    return CoGetMalloc(MEMCTX_TASK, out);
}

BOOL PrintDlgA(LPPRINTDLGA pd) {
    g_error = 0;
    if (pd == nullptr || pd->lStructSize != sizeof(PRINTDLGA)) {
        g_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    const std::string fallback = default_printer();
    if (pd->Flags & PD_RETURNDEFAULT) {
        if (pd->hDevMode != nullptr || pd->hDevNames != nullptr) {
            g_error = PDERR_RETDEFFAILURE;
            return FALSE;
        }
        std::string driver, port;
        if (!printer_entry(fallback, &driver, &port)) {
            g_error = PDERR_NODEFAULTPRN;
            return FALSE;
        }
        return print_result(pd, fallback) ? TRUE : FALSE;
    }
    PrintChoice choice;
    choice.pd = pd;
    choice.printer = devnames_device(pd->hDevNames);
    if (choice.printer.empty()) choice.printer = fallback;
    // The set-up form chooses the printer only; the print form also offers a
    // page range unless the caller asks for none.
    const bool setup = (pd->Flags & PD_PRINTSETUP) != 0;
    const bool range = !setup && !(pd->Flags & PD_NOPAGENUMS);
    DlgTemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, dlu_x(360), dlu_y(120),
                        setup ? "Print Setup" : "Print");
    t.item(kClassStatic, WS_VISIBLE, dlu_x(10), dlu_y(14), dlu_x(70), dlu_y(20), stc2, "&Printer:");
    t.item(kClassStatic, WS_VISIBLE | WS_BORDER, dlu_x(80), dlu_y(10), dlu_x(260), dlu_y(22), cmb1, "");
    if (!(pd->Flags & PD_HIDEPRINTTOFILE))
        t.item(kClassButton,
               WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | ((pd->Flags & PD_DISABLEPRINTTOFILE) ? WS_DISABLED : 0),
               dlu_x(80), dlu_y(42), dlu_x(200), dlu_y(20), chx1, "Print to fi&le");
    if (range) {
        t.item(kClassButton, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_GROUP, dlu_x(10), dlu_y(64), dlu_x(40),
               dlu_y(16), rad1, "&All");
        t.item(kClassButton, WS_VISIBLE | BS_AUTORADIOBUTTON, dlu_x(10), dlu_y(84), dlu_x(50), dlu_y(16), rad3,
               "Pa&ges");
        t.item(kClassEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER, dlu_x(62), dlu_y(82), dlu_x(40), dlu_y(20), edt2, "");
        t.item(kClassEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER, dlu_x(110), dlu_y(82), dlu_x(40), dlu_y(20), edt3, "");
    }
    t.item(kClassButton, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, dlu_x(170), dlu_y(84), dlu_x(80),
           dlu_y(24), IDOK, "OK");
    t.item(kClassButton, WS_VISIBLE | WS_TABSTOP, dlu_x(260), dlu_y(84), dlu_x(80), dlu_y(24), IDCANCEL, "Cancel");
    const INT_PTR result = dialog_run_bytes(pd->hInstance, t.bytes(), pd->hwndOwner, print_proc,
                                            reinterpret_cast<LPARAM>(&choice));
    if (result == IDOK) return print_result(pd, choice.printer) ? TRUE : FALSE;
    if (result == kFailed) g_error = choice.error;
    if (result == -1) g_error = CDERR_DIALOGFAILURE;
    return FALSE;
}

}  // extern "C"
