// The scripted common dialogs: open and save file dialogs with an explorer
// hook that adds its own check boxes, the folder browser with the shell's
// allocator, and the print dialog with DEVMODE and DEVNAMES in and out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <filesystem>

#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// ---- A hook as a program writes it: it finds the stand-in's controls in its
// parent, adds check box 16 there and subclasses the parent to hear it. ----

struct HookLog {
    // This is the pointer WM_INITDIALOG hands the hook in lparam, not a copy. The test expects it
    // to equal the address of its own OPENFILENAMEA, so it is valid only while that test's local
    // record lives.
    OPENFILENAMEA* init_record = nullptr;
    bool parent_has_controls = false;
    std::vector<std::string> file_at_click;  // lpstrFile when check box 16 was clicked
    UINT check_after_click = 0;
};
// The callbacks get no pointer to the fixture, so what they learn is kept in globals. SetUp clears
// these three before each test, so that nothing from an earlier dialog is taken for a result of
// the current one.
HookLog g_hook;
WNDPROC g_parent_proc = nullptr;
HWND g_hook_dialog = nullptr;

// Check box 16 is a child of the file dialog itself, so its WM_COMMAND goes to that window and not
// to the hook's child dialog. This procedure passes commands 16 and 32 down to the hook and leaves
// everything else to the procedure it replaced.
LRESULT CALLBACK hooked_parent(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && (LOWORD(wparam) == 16 || LOWORD(wparam) == 32))
        return SendMessageA(g_hook_dialog, message, wparam, lparam);
    // g_parent_proc is set by the same call that installs this procedure, so the dialog keeps its
    // own behaviour for the messages not diverted above.
    return CallWindowProcA(g_parent_proc, hwnd, message, wparam, lparam);
}

// The hook's window is a child of the file dialog, which is why controls are looked up and created
// in GetParent(hwnd). WM_INITDIALOG stores the record and the hook's handle and installs
// hooked_parent; later clicks on check box 16 come back here through that procedure.
UINT_PTR CALLBACK file_hook(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND parent = GetParent(hwnd);
    if (message == WM_INITDIALOG) {
        // Stored before the parent is subclassed below, since hooked_parent sends to this handle
        // as soon as a diverted command arrives.
        g_hook_dialog = hwnd;
        g_hook.init_record = reinterpret_cast<OPENFILENAMEA*>(lparam);
        g_hook.parent_has_controls = GetDlgItem(parent, chx1) != nullptr && GetDlgItem(parent, cmb1) != nullptr &&
                                     GetDlgItem(parent, edt1) != nullptr;
        RECT list{};
        GetWindowRect(GetDlgItem(parent, cmb1), &list);
        // GetWindowRect answers in screen coordinates, while a child window is placed in its
        // parent's client coordinates. The RECT is converted as two POINTs, hence the count of 2.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&list), 2);
        // BS_CHECKBOX does not change its own mark when clicked, so the WM_COMMAND branch below
        // has to toggle it. For a child window the HMENU argument carries the control's id, here
        // 16.
        CreateWindowExA(0, "button", "Option", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, list.left,
                        list.bottom + 4, (list.right - list.left) / 3, 20, parent, reinterpret_cast<HMENU>(16), nullptr,
                        nullptr);
        g_parent_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hooked_parent)));
        return 1;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == 16) {
        // The text is copied into a std::string at the moment of the click, because the dialog
        // later writes the chosen path into the same buffer.
        g_hook.file_at_click.push_back(g_hook.init_record->lpstrFile);
        // The state is read first and then inverted, so the first click turns BST_UNCHECKED into
        // BST_CHECKED. It is read back afterwards to record what the control really holds.
        const UINT now = IsDlgButtonChecked(parent, 16);
        CheckDlgButton(parent, 16, now == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        g_hook.check_after_click = IsDlgButtonChecked(parent, 16);
        return 1;
    }
    return 0;
}

LRESULT CALLBACK owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class CommonDialogs : public ::testing::Test {
protected:
    // The harness is reset first and the globals next, before a window exists that could send
    // messages. RegisterClassA fails for a name that is already registered, so registering CdOwner
    // again in each test relies on that reset.
    void SetUp() override {
        winsys_test_reset();
        g_hook = HookLog{};
        g_parent_proc = nullptr;
        g_hook_dialog = nullptr;
        WNDCLASSA wc{};
        wc.lpfnWndProc = owner_proc;
        wc.lpszClassName = "CdOwner";
        ASSERT_NE(RegisterClassA(&wc), 0);
        owner = CreateWindowExA(0, "CdOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
        // Messages left over from creating the owner are handled here, so a test's script starts
        // with a quiet window.
        winsys::run_until_idle();
    }
    // Builds a file dialog record whose buffer is both input and output: its text is the name the
    // dialog starts with, and the chosen path replaces it. The size counts the terminating null.
    // The record is returned by value, so the caller's variable is the one whose address the hook
    // sees.
    OPENFILENAMEA record(char* buffer, DWORD size, bool hook) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        // The filter is a list of pairs, a label and its pattern, ended by an empty string. The
        // literal's own terminator supplies that second null after the last pattern. nFilterIndex
        // counts pairs from 1.
        ofn.lpstrFilter = "Libraries (*.lib)\0*.lib\0All Files (*.*)\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = size;
        ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_EXPLORER;
        if (hook) {
            // The hook pointer counts only when this flag is set, and OFN_EXPLORER above makes it
            // an explorer-style hook, which gets a child dialog of its own.
            ofn.Flags |= OFN_ENABLEHOOK;
            ofn.lpfnHook = file_hook;
        }
        return ofn;
    }
    HWND owner = nullptr;
};

// ---- File dialogs ------------------------------------------------------------------------

TEST_F(CommonDialogs, TheHookSeesItsCommandsBeforeTheScriptedPathIsTaken) {
    char buffer[256] = "*.lib";
    OPENFILENAMEA ofn = record(buffer, sizeof buffer, true);
    // Starts out true, so that the expectation of false further down also proves that the script's
    // check ran while the dialog was open.
    bool owner_enabled = true;
    // The script is queued before the call because GetOpenFileNameA does not return until the
    // dialog closes. The ids in braces name the controls clicked before the path is answered.
    winsys::play(winsys::Script()
                     .check([&] { owner_enabled = IsWindowEnabled(owner) != FALSE; })
                     .answer_file("C:\\data\\cust.lib", {16}));
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(g_hook.init_record, &ofn);
    EXPECT_TRUE(g_hook.parent_has_controls);
    // The hook still found the starting text "*.lib", so the click on 16 came before the path was
    // written. A single entry also shows that the command reached the hook once.
    EXPECT_EQ(g_hook.file_at_click, (std::vector<std::string>{"*.lib"}));
    EXPECT_EQ(g_hook.check_after_click, static_cast<UINT>(BST_CHECKED));
    EXPECT_STREQ(buffer, "C:\\data\\cust.lib");
    // Both offsets count from the start of the path. In C:\data\cust.lib the last backslash is at
    // 7, so the name starts at 8; the dot is at 12, so the extension starts at 13.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 13);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// Each row runs one dialog against its own script and checks the result, the extended error and
// the buffer. A cancel and a failure both return FALSE, and the extended error tells them apart: 0
// for a cancel, a code for a failure.
TEST_F(CommonDialogs, FileDialogsAnswerAsTheScriptSays) {
    struct Case {
        const char* what;
        bool save;
        DWORD size;       // nMaxFile
        DWORD struct_size;
        std::function<void(winsys::Script&)> steps;
        BOOL want;
        DWORD want_error;
        const char* want_file;  // the buffer's text afterwards
    };
    // The two rows with size 8 mark the boundary: C:\a.li is 7 characters and fits with its null,
    // while the longer path is refused and leaves "x.lib" in place. The row with the wrong record
    // size has an empty script, because the call fails before a dialog could use a step.
    const Case cases[] = {
        {"open with a path", false, 64, sizeof(OPENFILENAMEA),
         [](winsys::Script& s) { s.answer_file("/home/u/a.txt"); }, TRUE, 0, "/home/u/a.txt"},
        {"save with a path", true, 64, sizeof(OPENFILENAMEA),
         [](winsys::Script& s) { s.answer_file("out.csv"); }, TRUE, 0, "out.csv"},
        {"a path longer than the buffer", false, 8, sizeof(OPENFILENAMEA),
         [](winsys::Script& s) { s.answer_file("C:\\much\\too\\long.lib"); }, FALSE, FNERR_BUFFERTOOSMALL, "x.lib"},
        {"a path that just fits", false, 8, sizeof(OPENFILENAMEA),
         [](winsys::Script& s) { s.answer_file("C:\\a.li"); }, TRUE, 0, "C:\\a.li"},
        {"cancel", false, 64, sizeof(OPENFILENAMEA), [](winsys::Script& s) { s.answer_file(winsys::cancel); }, FALSE,
         0, "x.lib"},
        {"save cancelled by Escape", true, 64, sizeof(OPENFILENAMEA),
         [](winsys::Script& s) { s.key(VK_ESCAPE); }, FALSE, 0, "x.lib"},
        {"the record's size is wrong", false, 64, 76, [](winsys::Script&) {}, FALSE, CDERR_STRUCTSIZE, "x.lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is longer than nMaxFile: what lies beyond must stay.
        char buffer[80];
        std::memset(buffer, 'Z', sizeof buffer);
        // Six bytes are the five characters of "x.lib" and its null, so the rest of the buffer
        // keeps its Z filling.
        std::memcpy(buffer, "x.lib", 6);
        OPENFILENAMEA ofn = record(buffer, c.size, false);
        ofn.lStructSize = c.struct_size;
        winsys::Script s;
        c.steps(s);
        winsys::play(s);
        EXPECT_EQ(c.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn), c.want);
        EXPECT_EQ(CommDlgExtendedError(), c.want_error);
        EXPECT_STREQ(buffer, c.want_file);
        // With nMaxFile 8 this covers bytes 8 to 79, with 64 it covers bytes 64 to 79. A write
        // past the stated size would show as a byte that is no longer Z.
        for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << i;
        // A step left over would mean that the dialog closed earlier than the script expected, and
        // it could run in the next row's dialog.
        EXPECT_EQ(winsys::steps_left(), 0u);
    }
}

TEST_F(CommonDialogs, TheFileDialogIsAWindowOfItsOwnWithTheNameTyped) {
    char buffer[64] = "";
    OPENFILENAMEA ofn = record(buffer, sizeof buffer, false);
    ofn.lpstrTitle = "Open a library";
    std::string tree;
    char type[64] = "";
    winsys::play(winsys::Script()
                     .check([&] {
                         // The check runs inside the modal call, when the active window is the
                         // file dialog. Its tree and type text are copied here because the window
                         // is gone once the call returns.
                         tree = winsys::tree(GetActiveWindow());
                         GetDlgItemTextA(GetActiveWindow(), cmb1, type, sizeof type);
                     })
                     .type("lib.lib")
                     .key(VK_RETURN));
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(buffer, "lib.lib");
    EXPECT_NE(tree.find("Open a library"), std::string::npos);
    EXPECT_NE(tree.find("1152"), std::string::npos);
    EXPECT_STREQ(type, "Libraries (*.lib)");  // the type list shows the first filter
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

// The file dialog's lists and the folder it shows.
constexpr int kFileList = 1120;
constexpr int kFolderList = 1121;
constexpr int kFolderShown = 1088;

// The rows of one of the dialog's lists, in order.
std::vector<std::string> list_rows(int id) {
    // Usable only from a script's check, while the dialog is the active window. A missing control
    // gives an empty vector, the same as a list without rows.
    HWND list = GetDlgItem(GetActiveWindow(), id);
    std::vector<std::string> rows;
    if (list == nullptr) return rows;
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < n; ++k) {
        char text[128] = "";
        // LB_GETTEXT is not told the buffer's length, so a row must be shorter than the 128 bytes
        // given here. The names the tests create are far below that.
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

// Like list_rows, this reads from the active window and so belongs in a script's check. Text
// beyond 511 characters is cut.
std::string dialog_text(int id) {
    char text[512] = "";
    GetDlgItemTextA(GetActiveWindow(), id, text, sizeof text);
    return text;
}

// A user browses: the folder's libraries and folders are listed, Enter in
// the folder list changes into one, a pattern typed lists by it, the file
// chosen in the list fills the name and Enter returns its path.
TEST_F(CommonDialogs, TheFileDialogsListsBrowseFoldersAndChooseAFile) {
    // The names are chosen to show the listing rules: Z.LIB for a pattern that ignores case, b.txt
    // for a file the filter leaves out, .hidden for a folder that is not listed, and sub/c.lib for
    // the file reached by browsing.
    ost_test::TempDir work;
    work.write("a.lib", "");
    work.write("b.txt", "");
    work.write("Z.LIB", "");
    std::filesystem::create_directory(work.path() + "/sub");
    std::filesystem::create_directory(work.path() + "/.hidden");
    work.write("sub/c.lib", "");
    char buffer[256] = "";
    OPENFILENAMEA ofn = record(buffer, sizeof buffer, false);
    ofn.lpstrInitialDir = work.path().c_str();
    // The checks capture these by reference and fill them while GetOpenFileNameA runs. They are
    // compared only after the dialog has closed.
    std::vector<std::string> folders, files, sub_folders, sub_files, texts;
    std::string shown, sub_shown, name_after_choice;
    winsys::Script steps;
    steps.check([&] {
        folders = list_rows(kFolderList);
        files = list_rows(kFileList);
        shown = dialog_text(kFolderShown);
    });
    // Enter on a name that holds a pattern lists by it and keeps the dialog open, which is why
    // further steps can follow.
    steps.type("*.txt").key(VK_RETURN).check([&] { texts = list_rows(kFileList); });
    // To the folder list, its last row ("sub"), Enter.
    steps.key(VK_TAB).key(VK_TAB).key(VK_END).key(VK_RETURN).check([&] {
        sub_folders = list_rows(kFolderList);
        sub_shown = dialog_text(kFolderShown);
    });
    // Back to the name (the type list is between), a pattern, Enter.
    steps.key(VK_TAB, winsys::kShift).key(VK_TAB, winsys::kShift).type("*.lib").key(VK_RETURN).check([&] {
        sub_files = list_rows(kFileList);
    });
    // On to the file list: its first row, then Enter.
    steps.key(VK_TAB).key(VK_TAB).key(VK_TAB).key(VK_DOWN).check([&] { name_after_choice = dialog_text(edt1); });
    // The name field now holds "c.lib", which is a file and not a pattern, so this Enter closes
    // the dialog with the path of that file in the folder shown.
    steps.key(VK_RETURN);
    winsys::play(steps);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(folders, (std::vector<std::string>{"..", "sub"}));
    // The match and the order both ignore case. By byte values Z.LIB would come before a.lib,
    // since Z is 0x5A and a is 0x61.
    EXPECT_EQ(files, (std::vector<std::string>{"a.lib", "Z.LIB"}));
    EXPECT_EQ(shown, std::filesystem::path(work.path()).lexically_normal().string());
    EXPECT_EQ(texts, (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(sub_folders, (std::vector<std::string>{".."}));
    EXPECT_EQ(sub_shown, work.path() + "/sub");
    EXPECT_EQ(sub_files, (std::vector<std::string>{"c.lib"}));
    EXPECT_EQ(name_after_choice, "c.lib");
    EXPECT_EQ(std::string(buffer), work.path() + "/sub/c.lib");
    EXPECT_EQ(winsys::steps_left(), 0u);
}

// ---- The folder browser ------------------------------------------------------------------

TEST_F(CommonDialogs, AFolderChosenComesBackAsAnItemListTheShellAllocatorFrees) {
    // BROWSEINFOA has no field for this buffer's length; the shell expects MAX_PATH characters.
    char name[MAX_PATH] = "";
    BROWSEINFOA bi{};
    bi.hwndOwner = owner;
    bi.pszDisplayName = name;
    bi.lpszTitle = "Choose the output folder";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    winsys::play(winsys::Script().answer_folder("/srv/data/out"));
    LPITEMIDLIST list = SHBrowseForFolderA(&bi);
    ASSERT_NE(list, nullptr);
    char path[MAX_PATH] = "";
    // The item list stands for the whole path, while the display name is just the last component:
    // /srv/data/out against "out".
    EXPECT_TRUE(SHGetPathFromIDListA(list, path));
    EXPECT_STREQ(path, "/srv/data/out");
    EXPECT_STREQ(name, "out");
    IMalloc* malloc = nullptr;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The caller owns the returned item list and has to free it with the shell's allocator, not
    // with delete or free. Release then gives back the reference that SHGetMalloc handed out.
    malloc->Free(list);
    malloc->Release();

    winsys::play(winsys::Script().answer_folder(winsys::cancel));
    // A cancelled browser returns null, so there is no list to free on this path.
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
    EXPECT_EQ(winsys::steps_left(), 0u);
}

// ---- The print dialog --------------------------------------------------------------------

struct Names {
    std::string driver, device, output;
    WORD flags = 0;
};

// Reads a DEVNAMES block, whose header holds offsets from the block's start to three
// null-terminated strings. The strings are copied before the unlock, since the pointer is not to
// be used afterwards. The handle must be a valid block: the lock's result is used unchecked.
Names read_names(HGLOBAL h) {
    Names n;
    const auto* p = static_cast<const char*>(GlobalLock(h));
    DEVNAMES head{};
    std::memcpy(&head, p, sizeof head);
    n.driver = p + head.wDriverOffset;
    n.device = p + head.wDeviceOffset;
    n.output = p + head.wOutputOffset;
    n.flags = head.wDefault;
    GlobalUnlock(h);
    return n;
}

// Copies the DEVMODEA out, so that the caller can read it after the unlock. The block has to be at
// least sizeof(DEVMODEA) long.
DEVMODEA read_mode(HGLOBAL h) {
    DEVMODEA m{};
    std::memcpy(&m, GlobalLock(h), sizeof m);
    GlobalUnlock(h);
    return m;
}

class PrintDialog : public CommonDialogs {
protected:
    void SetUp() override {
        // The base SetUp resets the harness, so it has to run before the profile is filled in
        // below.
        CommonDialogs::SetUp();
        winsys::world_directory();  // the system profile with its default printer
        // Adds an entry in the form driver,port. The port LPT2: is what later tells this printer's
        // DEVNAMES from the default printer's.
        ASSERT_TRUE(WriteProfileStringA("devices", "second printer", "winspool,LPT2:"));
    }
    PRINTDLGA record(DWORD flags) {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.hwndOwner = owner;
        pd.Flags = flags;
        pd.nCopies = 1;
        return pd;
    }
    // Gives back the DC and the two global blocks, which belong to the caller once PrintDlgA has
    // returned. Null handles are skipped, so it also serves after a cancel. The fields are not
    // cleared, so a record is released once.
    void release(PRINTDLGA& pd) {
        if (pd.hDC != nullptr) DeleteDC(pd.hDC);
        if (pd.hDevMode != nullptr) GlobalFree(pd.hDevMode);
        if (pd.hDevNames != nullptr) GlobalFree(pd.hDevNames);
    }
};

TEST_F(PrintDialog, TheDefaultPrinterComesWithoutADialog) {
    // PD_RETURNDEFAULT asks for the default printer's data without showing a dialog, and needs
    // hDevMode and hDevNames to be null on entry, as record leaves them.
    PRINTDLGA pd = record(PD_RETURNDEFAULT | PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS);
    ASSERT_TRUE(PrintDlgA(&pd));  // no step: nothing is shown
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 850);
    const Names names = read_names(pd.hDevNames);
    EXPECT_EQ(names.device, "winsys printer");
    EXPECT_EQ(names.flags, DN_DEFAULTPRN);
    EXPECT_STREQ(reinterpret_cast<const char*>(read_mode(pd.hDevMode).dmDeviceName), "winsys printer");
    release(pd);
}

// Outside a test's printers (a real run), the default printer is the one the
// system spooler names ("lpstat -d", found along PATH), shown in the print
// dialog and handed back; "Default printer" when the spooler names none.
TEST_F(PrintDialog, ARealRunsDefaultPrinterIsTheSpoolersDefaultDestination) {
    const struct {
        const char* what;
        const char* lpstat;   // the script put on PATH as lpstat; null: none
        const char* want;
    } cases[] = {
        {"a default destination", "#!/bin/sh\necho 'system default destination: Office_Laser'\n", "Office_Laser"},
        {"no default destination", "#!/bin/sh\necho 'no system default destination'\n", "Default printer"},
        {"a spooler that fails", "#!/bin/sh\necho 'lpstat: Bad file descriptor' >&2\nexit 1\n", "Default printer"},
        {"no lpstat", nullptr, "Default printer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This directory becomes the whole of PATH, so an lpstat installed on the machine is not
        // found. That makes the null row a true case of no lpstat. The scripts still run, since
        // they name /bin/sh by its full path.
        ost_test::TempDir bin;
        // The written file needs the execute permission before it can be run as a command.
        if (c.lpstat != nullptr) std::filesystem::permissions(bin.write("lpstat", c.lpstat), std::filesystem::perms::owner_all);
        ost_test::ScopedEnv path("PATH", bin.path());
        winsys::WorldOptions options;
        options.printers_keep_pages = false;
        winsys_test_reset(options);
        std::string shown;
        winsys::play(winsys::Script()
                         .check([&] {
                             char text[128] = {};
                             GetDlgItemTextA(GetActiveWindow(), cmb1, text, sizeof text);
                             shown = text;
                         })
                         .key(VK_RETURN));
        PRINTDLGA pd = record(PD_NOPAGENUMS);
        // The owner was created in SetUp, before the reset in this loop, so its handle is not used
        // for the dialog here.
        pd.hwndOwner = nullptr;
        ASSERT_TRUE(PrintDlgA(&pd));
        EXPECT_EQ(shown, c.want);
        EXPECT_EQ(read_names(pd.hDevNames).device, c.want);
        release(pd);
    }
}

// A null want_device marks the rows where the call must fail. A cancel leaves the extended error
// at 0, while a DialogError makes PrintDlgA fail with the code it carries.
TEST_F(PrintDialog, TheScriptChoosesPrinterCancelOrFailure) {
    struct Case {
        const char* what;
        std::function<void(winsys::Script&)> steps;
        BOOL want;
        DWORD want_error;
        const char* want_device;
    };
    const Case cases[] = {
        {"a second printer", [](winsys::Script& s) { s.answer_print("second printer"); }, TRUE, 0, "second printer"},
        {"OK on the default", [](winsys::Script& s) { s.key(VK_RETURN); }, TRUE, 0, "winsys printer"},
        {"cancel", [](winsys::Script& s) { s.answer_print(winsys::cancel); }, FALSE, 0, nullptr},
        {"no default printer", [](winsys::Script& s) { s.answer_print(winsys::DialogError{PDERR_NODEFAULTPRN}); },
         FALSE, PDERR_NODEFAULTPRN, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PRINTDLGA pd = record(PD_RETURNDC);
        winsys::Script s;
        c.steps(s);
        winsys::play(s);
        EXPECT_EQ(PrintDlgA(&pd), c.want);
        EXPECT_EQ(CommDlgExtendedError(), c.want_error);
        if (c.want_device != nullptr) {
            ASSERT_NE(pd.hDC, nullptr);
            EXPECT_EQ(read_names(pd.hDevNames).device, c.want_device);
            // The output port comes from the printer's profile entry: LPT2: was written in this
            // fixture's SetUp, WINSYS: belongs to the default printer.
            EXPECT_EQ(read_names(pd.hDevNames).output, std::string(c.want_device) == "second printer" ? "LPT2:" : "WINSYS:");
        } else {
            EXPECT_EQ(pd.hDC, nullptr);
        }
        EXPECT_EQ(winsys::steps_left(), 0u);
        release(pd);
    }
}

TEST_F(PrintDialog, ADevModeAndPageRangeGivenComeBack) {
    PRINTDLGA pd = record(PD_RETURNDC | PD_PAGENUMS | PD_PRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE);
    pd.nFromPage = 2;
    pd.nToPage = 5;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    DEVMODEA landscape{};
    landscape.dmSize = sizeof landscape;
    // dmFields says which members are meant. With DM_ORIENTATION alone the zeros in the other
    // members are not taken as settings.
    landscape.dmFields = DM_ORIENTATION;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    // The block is handed over in the record and read back through pd.hDevMode after the call, so
    // the test does not depend on getting the same handle back.
    pd.hDevMode = GlobalAlloc(GMEM_MOVEABLE, sizeof landscape);
    std::memcpy(GlobalLock(pd.hDevMode), &landscape, sizeof landscape);
    GlobalUnlock(pd.hDevMode);
    pd.hDevNames = nullptr;
    winsys::play(winsys::Script().answer_print("second printer"));
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(read_mode(pd.hDevMode).dmOrientation, DMORIENT_LANDSCAPE);
    // Landscape swaps the page: 1100 wide and 850 high, where the default printer test finds a
    // width of 850.
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 1100);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, VERTRES), 850);
    EXPECT_EQ(pd.nFromPage, 2);
    EXPECT_EQ(pd.nToPage, 5);
    EXPECT_TRUE(pd.Flags & PD_PRINTTOFILE);
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    // The names given select the printer the dialog starts on.
    HGLOBAL names = pd.hDevNames;
    pd.hDevNames = names;
    // The next call writes a new DC into the record, so the first is deleted before its handle is
    // lost. hDevMode and hDevNames stay in place as input to that call.
    DeleteDC(pd.hDC);
    pd.hDC = nullptr;
    // The script just presses Enter and names no printer. "second printer" can therefore come only
    // from the names passed in, as Enter alone otherwise gives "winsys printer".
    winsys::play(winsys::Script().key(VK_RETURN));
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(read_names(pd.hDevNames).device, "second printer");
    release(pd);
}

// A page range outside the document's pages or backwards is refused with a
// message box, and the dialog stays open; a range within them is taken.
TEST_F(PrintDialog, ARangeOutsideThePagesOrBackwardsIsRefused) {
    struct Case {
        const char* what;
        int from, to;
        const char* said;   // the message, or null when the range is taken
    };
    // The document has pages 1 to 8. The row 12 to 3 is both outside and backwards, and the
    // expected message shows that the page limits are tested first. The row 3 to 2 lies within the
    // limits and fails on order alone.
    const Case cases[] = {
        {"past the last page", 12, 3, "does not lie within the page range"},
        {"the last page past the end", 2, 9, "does not lie within the page range"},
        {"backwards", 3, 2, "first page comes after the last page"},
        {"within the pages", 2, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PRINTDLGA pd = record(PD_RETURNDC);
        pd.nMinPage = 1;
        pd.nMaxPage = 8;
        pd.nFromPage = 1;
        pd.nToPage = 8;
        winsys::Script s;
        s.answer_print("winsys printer", c.from, c.to);
        // Refused: OK on the message, then the dialog is cancelled.
        if (c.said != nullptr) s.answer_box(IDOK).answer_print(winsys::cancel);
        winsys::play(s);
        // The harness is not reset between rows, so the list of message boxes keeps growing.
        // Counting from here tells whether this row added one.
        const size_t boxes_before = winsys::message_boxes().size();
        EXPECT_EQ(PrintDlgA(&pd), c.said == nullptr ? TRUE : FALSE);
        const auto& boxes = winsys::message_boxes();
        if (c.said != nullptr) {
            ASSERT_EQ(boxes.size(), boxes_before + 1);
            EXPECT_NE(boxes.back().text.find(c.said), std::string::npos) << boxes.back().text;
        } else {
            EXPECT_EQ(boxes.size(), boxes_before);
            // Only one row has a range that is taken, 2 to 3, so its numbers are written out. They
            // replace the 1 to 8 the record started with.
            EXPECT_EQ(pd.nFromPage, 2);
            EXPECT_EQ(pd.nToPage, 3);
        }
        EXPECT_EQ(winsys::steps_left(), 0u);
        release(pd);
    }
}

TEST_F(PrintDialog, DefaultAndStructureFailuresAreReported) {
    PRINTDLGA pd = record(PD_RETURNDEFAULT);
    pd.lStructSize = 66;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // With no default printer in the profile.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", nullptr));
    // A fresh record restores the correct lStructSize, so this call gets past the size check and
    // fails for the missing printer.
    pd = record(PD_RETURNDEFAULT | PD_RETURNDC);
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
    EXPECT_EQ(pd.hDC, nullptr);
}

}  // namespace
