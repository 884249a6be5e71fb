// File and directory selection boxes: the driver's dialog, or the runtime's
// own dialog on a library screen. See filebox.h.
#include "screens/filebox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/install.h"
#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "foundation/osfile.h"
#include "foundation/textutil.h"
#include "interaction/checks.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/optmenu.h"
#include "interaction/selgroup.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"

namespace {

// Messages.
constexpr int kMsgNoFile = 32850;      // SM_NOFILE
constexpr int kMsgOpenDir = 33030;     // SM_OPENDIR, with the directory
constexpr int kMsgGetFiles = 33031;    // SM_GETFILES, progress on the message line
constexpr int kMsgChdir = 33032;       // SM_CHDIR, with the directory
constexpr int kMsgGetCwd = 33033;      // SM_GETCWD

// What the dialog sets while it runs.
constexpr int kIndicatorOptions = 3;   // behaviour option IND_OPTIONS
// Routing set for NL while the dialog runs, so that screen_dialog's loop can take the key;
// dialog_setup keeps the earlier value.
constexpr int kNlRouting = 19;
constexpr int kMessageAttribute = 7;
// Field-function flags: the occurrence was modified / is validated.
constexpr int kFlagModified = 64;
// A call with this bit set is passed over by fbx_wild and fbx_directory, even when the modified
// bit is set as well.
constexpr int kFlagValidated = 32;

// ---- Remembered directories ------------------------------------------------------

struct FilterDirectory {
    std::string directory;
    // Compared as exact text, case included. The empty string is a valid key and serves calls
    // without a filter.
    std::string filter;
};

// What the boxes remember from one run to the next. It lives for the whole process and is replaced
// as a whole by fbx_forget.
struct Remembered {
    std::vector<FilterDirectory> by_filter;   // at most FBX_FILTERS_MAX
    std::vector<std::string> recent;          // most recent first, at most FBX_RECENT_MAX
    // Set once the current directory has been tried as the first entry, so that an empty list is
    // not seeded again.
    bool recent_started = false;
    std::unique_ptr<std::string> label[2];    // null: no check box
    bool exclusive = false;
    // A flat run of description NUL pattern NUL pairs with one more NUL at the end; sm_filetypes
    // builds it and fbx_file_types hands it out.
    std::string file_types;                   // the native dialogs' filter list; empty: none
};

// One instance, built on first use, shared by the driver's dialog, the runtime's dialog and the
// exported setters.
Remembered& remembered() {
    static Remembered r;
    return r;
}

// The pointer leads into the table itself, so a later remember_for_filter or fbx_forget can leave
// it dangling; callers copy the text at once.
const std::string* directory_of(const std::string& filter) {
    for (const FilterDirectory& entry : remembered().by_filter)
        if (entry.filter == filter) return &entry.directory;
    return nullptr;
}

// Replaces the filter's entry, or adds one while fewer than the limit are held.
void remember_for_filter(const std::string& directory, const std::string& filter) {
    auto& table = remembered().by_filter;
    for (FilterDirectory& entry : table) {
        if (entry.filter == filter) {
            entry.directory = directory;
            return;
        }
    }
    // With a full table a new filter is dropped without notice, while filters already held can
    // still get a new directory.
    if (table.size() < FBX_FILTERS_MAX) table.push_back({directory, filter});
}

// An empty string means that the current directory could not be read; callers test for that.
std::string current_directory() {
    char* cwd = sys_getcwd_alloc();
    std::string text = cwd != nullptr ? cwd : "";
    sm_ffree(cwd);
    return text;
}

// The recent list starts with the current directory the first time it is needed.
std::vector<std::string>& recent() {
    Remembered& r = remembered();
    if (!r.recent_started) {
        // Set before the lookup, so a failed lookup is not repeated; the list then stays empty
        // until a directory is used.
        r.recent_started = true;
        const std::string cwd = current_directory();
        if (!cwd.empty()) r.recent.push_back(cwd);
    }
    return r.recent;
}

// A directory used in the runtime's dialog: moved to the front, or added there.
void recent_use(const std::string& directory) {
    // Going through recent() seeds the list first, so the current directory is already there when
    // the new one goes in front of it.
    auto& list = recent();
    auto found = std::find(list.begin(), list.end(), directory);
    // Removing the old place first keeps the directory from appearing twice: A, B, C with C used
    // becomes C, A, B.
    if (found != list.end()) list.erase(found);
    list.insert(list.begin(), directory);
    if (list.size() > FBX_RECENT_MAX) list.resize(FBX_RECENT_MAX);
}

// A directory the driver's dialog came back with takes the first place.
void recent_first(const std::string& directory) {
    auto& list = recent();
    if (list.empty()) {
        list.push_back(directory);
    } else if (list.front() != directory) {
        // The front entry is overwritten, not pushed down: A, B with C becomes C, B, and the list
        // does not grow.
        list.front() = directory;
    }
}

bool has_wildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// A message text with its argument.
std::string message_with(int number, const std::string& argument) {
    // A number without a text gives an empty template, so msg_fill does not get a null pointer.
    const char* text = sm_msgfind(number);
    return msg_fill(text != nullptr ? text : "", argument.c_str());
}

// Answers "" for a name whose directory part is the current directory, which
// then stands as the bare name.
std::string relative_to_cwd(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return path;
    std::string directory = path.substr(0, slash);
    // For a name directly under the root the part before the slash is empty, so the root is put
    // back for the comparison.
    if (directory.empty()) directory = "/";
    std::string cwd = current_directory();
    // The directory part has no closing separator, so one is taken off here too; the length test
    // keeps the root itself intact.
    if (cwd.size() > 1 && (cwd.back() == '/' || cwd.back() == '\\')) cwd.pop_back();
    return directory == cwd ? path.substr(slash + 1) : path;
}

// Copies the answer into the caller's buffer: 0 empty, -1 too long, else 1
// with the check-box flags.
int answer_into(const std::string& chosen, char* result, int size, int flags) {
    // Without a usable buffer nothing can be written, not even the terminator.
    if (result == nullptr || size <= 0) return -1;
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t n = std::min(chosen.size(), room);
    // The copy is cut to fit and terminated before the result is decided. With size 4 and the text
    // abcd the buffer holds abc and the answer is -1.
    std::memcpy(result, chosen.data(), n);
    result[n] = '\0';
    if (chosen.empty()) return 0;
    if (chosen.size() > room) return -1;
    // Bit 1 says that something was chosen; the check-box bits are added to it, so callers should
    // test bits and not compare with 1.
    return 1 | flags;
}

// The debugger hook stays quiet while a box runs.
class DebuggerOff {
public:
    // The constructor saves the hook and the destructor puts it back on every way out of run_box.
    // Boxes may nest: the inner one saves null and restores null.
    DebuggerOff() : saved_(scr_window_hooks().debugger) { scr_window_hooks().debugger = nullptr; }
    ~DebuggerOff() { scr_window_hooks().debugger = saved_; }
    // A copy would restore the saved hook a second time, possibly while a box is still running.
    DebuggerOff(const DebuggerOff&) = delete;
    DebuggerOff& operator=(const DebuggerOff&) = delete;

private:
    void (*saved_)(int, int, const void*);
};

// ---- The driver's dialog ---------------------------------------------------------------

// Runs the driver's dialog; *answer gets what it answered. The chosen text
// (the path, or for the directory box the directory) in *chosen; empty, with
// -1 as the answer, when the current directory it starts in is not known.
bool driver_dialog(ControlHook hook, int operation, const char* directory, const std::string& filter,
                   const char* title, int options, std::string* chosen, int* flags, int* answer) {
    // The starting directory is the caller's if given. A filter without wildcards takes the one
    // remembered for the empty filter, or "."; a filter with wildcards takes its own, or the
    // current directory.
    std::string start;
    if (directory != nullptr && *directory != '\0') {
        start = directory;
    } else if (!has_wildcard(filter)) {
        const std::string* known = directory_of("");
        start = known != nullptr ? *known : ".";
    } else if (const std::string* known = directory_of(filter)) {
        start = *known;
    } else {
        start = current_directory();
        if (start.empty()) {
            // The box ends with nothing chosen; the runtime's own box does
            // not take over.
            sm_femsg(kMsgGetCwd, nullptr);
            chosen->clear();
            *flags = 0;
            *answer = -1;
            // True keeps run_box from reporting a box that could not run, and the answer -1 keeps
            // it from opening the runtime's directory box, which it does on 0. The empty choice
            // then becomes the result 0.
            return true;
        }
    }
    // The hook fills these two through their addresses. The strings belong to this function
    // afterwards and are freed below with sm_ffree.
    char* path = nullptr;
    char* chosen_directory = nullptr;
    FileboxRequest request{&path, &chosen_directory, start.c_str(), filter.c_str(), title != nullptr ? title : "", 0};
    *answer = hook(operation, options, &request);
    // The directory is remembered whenever the hook supplies one, even if it supplies no path.
    if (chosen_directory != nullptr) {
        remember_for_filter(chosen_directory, filter);
        recent_first(chosen_directory);
    }
    if (operation == CTL_DIRECTORY_DIALOG) {
        *chosen = chosen_directory != nullptr ? chosen_directory : "";
    } else {
        *chosen = path != nullptr ? path : "";
    }
    // Both texts have been copied into *chosen or the remembered lists by now, so the hook's
    // strings can go.
    sm_ffree(path);
    sm_ffree(chosen_directory);
    *flags = request.flags & (SM_FB_CHECK1 | SM_FB_CHECK2);
    return true;
}

// ---- The runtime's dialog --------------------------------------------------------------

struct Dialog {
    // True for the directory box, which lists no files and has its answer in the "directory" field
    // instead of "wild".
    bool directory_box = false;
    int options = 0;
    std::string start;     // the current directory when the box opened
    // The caller's filter, unchanged for the whole run: it is the key under which the accepted
    // directory is remembered.
    std::string filter;
    // The file-name pattern now in force. It is held in lower case while FCASE is 0, which
    // fbx_fill_lists relies on when it compares names.
    std::string pattern;
};
// The dialog being run, or null. It points at a local of screen_dialog, so it must be reset before
// that function returns.
Dialog* g_dialog = nullptr;
// Optional filter on file names: when it answers true the file is left out of the list. Null hides
// nothing.
FbxFileHidden g_file_hidden = nullptr;

// Occurrence 0 reads the field by its name alone. The text is copied and stripped of blanks at
// both ends, so a blank field reads as empty.
std::string field_text(const char* name, int occurrence = 0) {
    const char* text = occurrence > 0 ? sm_i_fptr(name, occurrence) : sm_n_fptr(name);
    std::string value = text != nullptr ? text : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
    size_t lead = 0;
    while (lead < value.size() && value[lead] == ' ') ++lead;
    return value.substr(lead);
}

// Changes directory and shows the new one in "directory", marked modified.
int fbx_chdir(const std::string& directory) {
    // The change is made first and the result read back, so "directory" shows the real path:
    // typing .. shows the parent's full name. If the change fails, the field keeps its text.
    if (sm_chdir(directory.c_str()) != 0) {
        sm_emsg(message_with(kMsgChdir, directory).c_str());
        return -1;
    }
    char cwd[FBX_PATH_MAX + 1];
    if (sm_getcwd(cwd, sizeof cwd) == nullptr) {
        sm_femsg(kMsgGetCwd, nullptr);
        return -1;
    }
    sm_n_putfield("directory", cwd);
    sm_n_bitop("directory", BIT_SET, N_MDT);
    return 0;
}

// Refills the directory list and (in the file box) the file list from the
// directory shown in "directory".
int fbx_fill_lists() {
    // There is no test for null here, so this may run only between the setting and the resetting
    // of g_dialog in screen_dialog.
    Dialog& d = *g_dialog;
    const std::string directory = field_text("directory");
    DirListing* listing = dir_open(directory.c_str());
    if (listing == nullptr) return -1;
    DirListing* entry = dir_next(listing);
    // No first entry together with no state is taken as a failure to open. No entry with a state
    // is just an empty directory and goes on to show empty lists.
    if (entry == nullptr && listing->state == nullptr) {
        dir_close(listing);
        sm_qui_msg(message_with(kMsgOpenDir, directory).c_str());
        return -1;
    }
    const char* progress = sm_msgfind(kMsgGetFiles);
    sm_d_msg_line(progress != nullptr ? progress : "", kMessageAttribute);
    if (xi_control_hook() == nullptr) sm_flush();

    // When FCASE is 0 the name is lowered for the comparison; the pattern was already lowered by
    // fbx_set_pattern.
    const bool exact = opt_get(FCASE) != 0;
    std::vector<std::string> directories, files;
    for (; entry != nullptr; entry = dir_next(listing)) {
        const std::string name = entry->name;
        if (entry->is_dir != 0) {
            directories.push_back(name);
            continue;
        }
        if (d.directory_box) continue;
        std::string compared = name;
        if (!exact) {
            for (char& c : compared) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // The hook is given the name as the directory spells it, not the lowered copy.
        if (g_file_hidden != nullptr && g_file_hidden(directory, name)) continue;
        // A result of 0 from chk_wildcard_match means a match, and an empty pattern lets every
        // remaining file in. The list keeps the original spelling.
        if (d.pattern.empty() || chk_wildcard_match(compared.c_str(), d.pattern.c_str()) == 0) files.push_back(name);
    }
    dir_close(listing);
    const auto by_name = [](const std::string& a, const std::string& b) { return txt_name_cmp(a.c_str(), b.c_str()) < 0; };
    std::sort(directories.begin(), directories.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);

    // Linux has no drive letters: the list is ".." and the directories.
    sm_n_clear_array("dirlist");
    sm_i_putfield("dirlist", 1, "..");
    // Occurrences count from 1 and the first is taken by "..", so directories[0] goes to
    // occurrence 2.
    for (size_t i = 0; i < directories.size(); ++i)
        sm_i_putfield("dirlist", static_cast<int>(i) + 2, directories[i].c_str());
    if (!d.directory_box) {
        // The selection refers to places in the old list, so it is cleared before other files move
        // into them.
        grp_clear(grp_number("filelistgrp"));
        sm_n_clear_array("filelist");
        for (size_t i = 0; i < files.size(); ++i) sm_i_putfield("filelist", static_cast<int>(i) + 1, files[i].c_str());
    }
    // The list starts on its first item, "..".
    sm_select("dirlistgrp", 1);
    if (!d.directory_box) {
        // A file name copied into "wild" gives way to the pattern, since that file may not be in
        // the new directory.
        sm_n_putfield("wild", d.pattern.c_str());
        sm_n_bitop("wild", BIT_SET, N_MDT);
    }
    sm_d_msg_line("", kMessageAttribute);
    return 0;
}

// Takes a text as the new pattern: its directory part is changed to, its
// file-name part (or "*") becomes the pattern.
int fbx_set_pattern(const std::string& text) {
    Dialog& d = *g_dialog;
    const size_t slash = text.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? "" : slash == 0 ? "/" : text.substr(0, slash);
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    d.pattern = name.empty() ? "*" : name;
    if (opt_get(FCASE) == 0) {
        for (char& c : d.pattern) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    sm_n_putfield("wild", d.pattern.c_str());
    // The directory must change first, because fbx_fill_lists reads the "directory" field. On
    // failure the new pattern stays in force while the lists still show the old contents.
    if (!directory.empty() && fbx_chdir(directory) != 0) return -1;
    const int filled = fbx_fill_lists();
    sm_n_bitop("wild", BIT_SET, N_MDT);
    return filled;
}

// For example 64 is true, while 96 (64 and 32) and 0 are false. This keeps the field functions
// from reloading the lists when nothing new was typed.
bool modified_unvalidated(int flags) { return (flags & kFlagModified) != 0 && (flags & kFlagValidated) == 0; }

// ---- The dialog's installed functions ---------------------------------------------------

void dialog_restore();

// Lets the screen itself trigger the clean-up. screen_dialog calls dialog_restore as well, and
// whichever comes second finds nothing to do.
int fbx_reset(const char*, int) {
    dialog_restore();
    return 0;
}

int fbx_file_grp(const char* name, int) {
    // After a mouse event the cursor is left where it is; after other keys it moves to the first
    // selected item.
    if (inp_last_key() == MOUS) return 1;
    ScreenRecord* s = scr_current();
    GroupRecord* group = s != nullptr ? grp_find(name, s) : nullptr;
    int occurrence = 0;
    const int index = group != nullptr ? grp_first_selected(group, &occurrence) : -1;
    // The group search counts elements from 0, the field call from 1.
    if (index >= 0) sm_o_gofield(index + 1, occurrence);
    return 1;
}

int fbx_wild(int, char* text, int, int flags) {
    if (g_dialog == nullptr || !modified_unvalidated(flags)) return 0;
    std::string value = text != nullptr ? text : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // The result is ignored: a directory that cannot be entered has already been reported by
    // fbx_chdir, and the field is accepted regardless.
    fbx_set_pattern(value);
    return 0;
}

int fbx_directory(int, char* text, int, int flags) {
    if (g_dialog == nullptr || !modified_unvalidated(flags)) return 0;
    std::string value = text != nullptr ? text : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // Unlike fbx_wild, this refuses an empty or unreachable directory with -1. The lists are
    // refilled only after the change has succeeded.
    if (value.empty() || fbx_chdir(value) != 0) return -1;
    fbx_fill_lists();
    return 0;
}

// Selects a file-list item (unless it is selected already).
void select_file(int occurrence) {
    if (field_text("filelist", occurrence).empty()) return;
    int item = 0;
    // Turns the occurrence into the group's item number, which is what the selection calls take.
    if (sm_i_ftog("filelist", occurrence, &item) == nullptr || item <= 0) return;
    if (sm_isselected("filelistgrp", item) != 1) sm_select("filelistgrp", item);
}

int fbx_filelist(int, char*, int occurrence, int flags) {
    if (g_dialog == nullptr) return 0;
    // Entering or leaving by mouse does not alter the selection; other calls select the item the
    // cursor is on.
    if ((flags & (K_ENTRY | K_EXIT)) != 0 && inp_last_key() == MOUS) return 0;
    select_file(occurrence);
    if ((g_dialog->options & SM_FB_NO_COPY) != 0) return 0;
    GroupRecord* group = grp_find("filelistgrp", scr_current());
    int selected = 0;
    const int index = group != nullptr ? grp_first_selected(group, &selected) : -1;
    // With no file selected the pattern goes back into "wild", so the field does not keep the name
    // of an earlier choice.
    const std::string text = index >= 0 ? field_text("filelist", selected) : g_dialog->pattern;
    sm_n_putfield("wild", text.c_str());
    sm_n_bitop("wild", BIT_SET, N_MDT);
    return 0;
}

// Puts NL back into the input, so that screen_dialog's loop reads it and calls accept just as if
// the key had been pressed.
int fbx_mdbl() { return sm_ungetkey(NL); }

// The function lists that replace the application's while the dialog runs.
const InstalledFunction kScreenFunctions[] = {{"fbx_reset", ufn_from(fbx_reset), 0, 0, 0, 0}};
const InstalledFunction kGroupFunctions[] = {{"fbx_file_grp", ufn_from(fbx_file_grp), 0, 0, 0, 0}};
// The order is free, but the number of entries is repeated in kLists; a function added here needs
// the count there raised too.
const InstalledFunction kFieldFunctions[] = {
    {"fbx_wild", ufn_from(fbx_wild), 0, 0, 0, 0},
    {"fbx_directory", ufn_from(fbx_directory), 0, 0, 0, 0},
    {"fbx_filelist", ufn_from(fbx_filelist), 0, 0, 0, 0},
};
const InstalledFunction kPrototypedFunctions[] = {{"fbx_mdbl()", ufn_from(fbx_mdbl), 0, 0, 0, 0}};

struct ListSet {
    int kind;
    const InstalledFunction* functions;
    int count;
};
// The position in this table is also the index into Saved::lists, which has room for four.
const ListSet kLists[] = {
    {IK_SCREEN_FUNCS, kScreenFunctions, 1},
    {IK_GROUP_FUNCS, kGroupFunctions, 1},
    {IK_FIELD_FUNCS, kFieldFunctions, 3},
    {IK_PROTO_FUNCS, kPrototypedFunctions, 1},
};

// What the dialog changed, put back by dialog_restore.
struct Saved {
    // True from the end of dialog_setup until dialog_restore begins.
    bool active = false;
    std::vector<InstalledFunction> lists[4];
    // The application's table, only borrowed. Null means that none was current and none was
    // replaced.
    KeyRouteTable* routing = nullptr;
    // The copy in use while the dialog runs; it must live as long as it is installed.
    std::unique_ptr<KeyRouteTable> own_routing;
    int indicator_options = 0;
    // A negative value means there is no earlier routing to put back.
    int nl_routing = -1;
    int mode_word = 0;
};
Saved g_filebox_saved;

// The steps of the set-up that the clean-up undoes.
void dialog_setup() {
    g_filebox_saved = Saved{};
    // The dialog's own copy of the key routing table.
    g_filebox_saved.routing = key_route_table_current();
    if (g_filebox_saved.routing != nullptr) {
        g_filebox_saved.own_routing = std::make_unique<KeyRouteTable>(*g_filebox_saved.routing);
        key_route_table_install(g_filebox_saved.own_routing.get());
    }
    for (size_t i = 0; i < std::size(kLists); ++i) {
        // The application's list is taken out before the dialog's functions go in, so it comes
        // back without them.
        g_filebox_saved.lists[i] = inst_list_take(kLists[i].kind);
        // sm_install takes the count by address, so it gets a copy and not the constant table's
        // own member.
        int count = kLists[i].count;
        sm_install(kLists[i].kind, kLists[i].functions, &count);
    }
    // These calls return the earlier value as they set the new one, and that value is what
    // dialog_restore puts back.
    g_filebox_saved.indicator_options = sm_option(IND_OPTIONS, kIndicatorOptions);
    g_filebox_saved.nl_routing = sm_keyoption(NL, KEY_ROUTING, kNlRouting);
    g_filebox_saved.mode_word = sm_mode_word;
    sm_mode_word = 0;
    // Set last, so that a restore during the set-up does not act on values that are not yet saved.
    g_filebox_saved.active = true;
}

// Back to the starting directory, the application's function lists, key
// routing and options. Runs once however often it is called.
void dialog_restore() {
    if (!g_filebox_saved.active) return;
    // Cleared before the work starts, so a call that comes in during the restore returns at once.
    g_filebox_saved.active = false;
    // fbx_chdir moves the whole process, so the starting directory has to be put back. This needs
    // g_dialog still set.
    if (g_dialog != nullptr && sm_chdir(g_dialog->start.c_str()) != 0)
        sm_emsg(message_with(kMsgChdir, g_dialog->start).c_str());
    for (size_t i = 0; i < std::size(kLists); ++i)
        inst_list_restore(kLists[i].kind, std::move(g_filebox_saved.lists[i]));
    if (g_filebox_saved.own_routing != nullptr) key_route_table_install(g_filebox_saved.routing);
    // Applied after the application's own table is installed again.
    if (g_filebox_saved.nl_routing >= 0) sm_keyoption(NL, KEY_ROUTING, g_filebox_saved.nl_routing);
    sm_option(IND_OPTIONS, g_filebox_saved.indicator_options);
    sm_mode_word = g_filebox_saved.mode_word;
    // Freed only now, when the application's table has taken its place.
    g_filebox_saved.own_routing.reset();
}

void filebox_box_close(ScreenRecord* box) {
    // If another screen has become current, closing would hit the wrong one, so nothing is done.
    if (scr_current() != box) return;
    // The internal flag is on just for the close and then returns to its earlier value, which may
    // already have been on.
    const int internal = scr_open_internal_set(1);
    sm_close_screen();
    scr_open_internal_set(internal);
}

// The check boxes: shown with their labels when offered, else removed.
void check_boxes_set(ScreenRecord* box, int options) {
    Remembered& r = remembered();
    const char* names[] = {"status1", "status2"};
    const int bits[] = {SM_FB_CHECK1, SM_FB_CHECK2};
    bool removed = false;
    for (int i = 0; i < 2; ++i) {
        FieldRecord* field = scr_field_by_name(names[i], box);
        if (field == nullptr) continue;
        // Offering a box takes both the option bit and a label; with either one lacking, the field
        // is removed.
        if ((options & bits[i]) != 0 && r.label[i] != nullptr) {
            const std::string shown = msg_mnemonic_label(field, r.label[i]->c_str(), field->length);
            sm_n_putfield(names[i], shown.c_str());
            if (i == 0 && r.exclusive) {
                // Exclusive choice is a property of the group that "status1" belongs to, so it is
                // set once, through the first box.
                if (GroupMembership* membership = grp_membership(field)) {
                    membership->group->flags = static_cast<uint8_t>((membership->group->flags | GP_SINGLE) & ~GP_ZERO_OR_ONE);
                }
            }
        } else {
            fld_remove(field);
            removed = true;
        }
    }
    // Run once after both fields have been dealt with, and only if the screen has changed.
    if (removed) scr_fixup_structure(box);
}

// The choice list of "directory": one record per recent directory.
void recent_choices_set(ScreenRecord* box) {
    FieldRecord* field = scr_field_by_name("directory", box);
    if (field == nullptr) return;
    edit_put(&field->header.ext, ATTR_OPTION_ITEM, nullptr, 0);
    int n = 0;
    // Records are numbered from 1 in the order of the recent list, so the latest directory is
    // offered first.
    for (const std::string& directory : recent()) edit_put_nth(&field->header.ext, ATTR_OPTION_ITEM, ++n, directory.c_str(), 0);
}

// XMIT or NL: true with the chosen name in *chosen, false to stay in the loop.
bool accept(ScreenRecord* box, std::string* chosen) {
    Dialog& d = *g_dialog;
    const ElementRecord* current = box->current_element;
    const FieldRecord* on = current != nullptr ? current->field : nullptr;
    const int occurrence = sm_occur_no();
    // On the directory list the key means going into that directory, not ending the box, so the
    // answer is false whether or not the change worked.
    if (on != nullptr && on == scr_field_by_name("dirlist", box)) {
        const std::string directory = field_text("dirlist", occurrence);
        if (!directory.empty() && fbx_chdir(directory) == 0) {
            fbx_fill_lists();
            sm_i_gofield("dirlist", 1);
        }
        return false;
    }
    const std::string directory = field_text("directory");
    if (d.directory_box) {
        if (directory.empty()) return false;
        // The directory is remembered only when it is accepted; looking through others and
        // cancelling leaves the memory as it was.
        remember_for_filter(directory, d.filter);
        recent_use(directory);
        *chosen = directory;
        return true;
    }
    if (on != nullptr && on == scr_field_by_name("filelist", box)) {
        select_file(occurrence);
        if ((d.options & SM_FB_NO_COPY) == 0 && !field_text("filelist", occurrence).empty())
            sm_n_putfield("wild", field_text("filelist", occurrence).c_str());
    }
    // Read after the copy above, so a file picked in the list counts as if it had been typed.
    const std::string wild = field_text("wild");
    if (wild.empty()) return false;
    // A typed absolute path stands as it is; a name in the starting
    // directory stays relative to it.
    std::string name = wild;
    // With the start /home and the directory /data, a.txt becomes /data/a.txt. If the directory is
    // still /home it stays a.txt, and /tmp/x stays as typed.
    if (wild[0] != '/' && wild[0] != '\\' && directory != d.start) {
        name = directory;
        // The root already ends in a separator, so none is added: "/" and a.txt give /a.txt.
        if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
        name += wild;
    }
    // A name with a wildcard cannot be an answer. The fields are validated, directory before
    // pattern, and the box goes on.
    if (has_wildcard(name)) {
        sm_n_gofield("wild");
        sm_n_fval("directory");
        sm_n_fval("wild");
        return false;
    }
    // By this test existence is checked when none of the mask's bits is set; with a bit set, a
    // name that does not exist is accepted too.
    if ((d.options & SM_FB_MUST_EXIST_MASK) == 0 && sm_file_exists(name.c_str()) == 0) {
        sm_femsg(kMsgNoFile, nullptr);
        return false;
    }
    remember_for_filter(directory, d.filter);
    recent_use(directory);
    *chosen = name;
    return true;
}

// The runtime's dialog on its library screen: false when it cannot run.
bool screen_dialog(bool directory_box, const char* directory, const std::string& filter, const char* title,
                   int options, std::string* chosen, int* flags) {
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_at_cur(directory_box ? "ixdirbx" : "ixfilebx");
    scr_open_internal_set(internal);
    // No state has been changed yet, so run_box can simply report -1.
    if (opened != 0) return false;
    ScreenRecord* box = scr_current();

    Dialog dialog;
    dialog.directory_box = directory_box;
    dialog.options = options;
    dialog.filter = filter;
    // Must be read before the first fbx_chdir, since dialog_restore returns here and accept
    // compares against it.
    dialog.start = current_directory();
    if (dialog.start.empty()) {
        sm_femsg(kMsgGetCwd, nullptr);
        // dialog_setup has not run yet, so closing the screen is all there is to undo.
        filebox_box_close(box);
        return false;
    }
    // A box opened from within another puts the outer one's pointer back at the end.
    Dialog* outer = g_dialog;
    g_dialog = &dialog;
    dialog_setup();
    box->flags |= SCR_ENTERED;
    msg_title_set(box, title != nullptr ? title : "");
    if (!directory_box) check_boxes_set(box, options);

    recent_choices_set(box);
    std::string start;
    // First the caller's directory, then the one remembered for this filter, then the current one.
    if (directory != nullptr && *directory != '\0') {
        start = directory;
    } else if (const std::string* known = directory_of(filter)) {
        start = *known;
    } else {
        start = dialog.start;
    }
    fbx_chdir(start);
    if (directory_box) {
        fbx_fill_lists();
    } else {
        // Run after the starting directory is set, because a directory part in the filter moves on
        // from there. An empty filter becomes *.
        fbx_set_pattern(filter);
        sm_n_bitop("wild", BIT_SET, N_CLRINP);
        sm_n_gofield("wild");
    }

    bool done = false;
    while (!done) {
        const int key = sm_input(IN_DATA);
        // If the box is no longer the current screen, its fields must not be read, so the loop
        // ends with nothing chosen.
        if (scr_current() != box) break;
        // Control events go to the hook and do not end the box.
        if (key == XCTL) {
            ctl_hook_key(key);
            continue;
        }
        if (key == KEY_CLOSE_REQUEST || key == CLWIN || key == CLAPP || key == EXIT || key <= 0) break;
        // accept decides whether the box ends; keys not handled here just lead to the next input.
        if (key == XMIT || key == NL) done = accept(box, chosen);
    }

    // Also brings the process back to the starting directory, which run_box depends on when it
    // shortens the path afterwards.
    dialog_restore();
    // The check boxes are read while the screen is still open; a cancelled box reports no flags.
    if (done && !directory_box && scr_current() == box) {
        if (sm_n_bitop("status1", BIT_TST, N_SELECTED) == 1) *flags |= SM_FB_CHECK1;
        if (sm_n_bitop("status2", BIT_TST, N_SELECTED) == 1) *flags |= SM_FB_CHECK2;
    }
    filebox_box_close(box);
    // Done after the close, so functions called while the screen closes still find the dialog; the
    // local it points to ends with this function.
    g_dialog = outer;
    // True even when the user cancelled: the box did run, and the empty choice becomes the result
    // 0.
    return true;
}

int run_box(bool directory_box, char* result, int size, const char* directory, const char* filter,
            const char* title, int options) {
    DebuggerOff quiet;
    const std::string filter_text = filter != nullptr ? filter : "";
    std::string chosen;
    int flags = 0;
    bool ran = false;
    if (ControlHook hook = xi_control_hook()) {
        int answer = 0;
        ran = driver_dialog(hook, directory_box ? CTL_DIRECTORY_DIALOG : CTL_FILE_DIALOG, directory, filter_text,
                            title, options, &chosen, &flags, &answer);
        // A directory dialog answering 0 hands over to the runtime's own box; a file dialog has no
        // such fallback.
        if (ran && directory_box && answer == 0) ran = screen_dialog(true, directory, filter_text, title, options, &chosen, &flags);
    } else {
        ran = screen_dialog(directory_box, directory, filter_text, title, options, &chosen, &flags);
    }
    if (!ran) {
        if (result != nullptr && size > 0) result[0] = '\0';
        return -1;
    }
    // The current directory is the starting one again here, so a file in it is answered as a bare
    // name.
    if (!chosen.empty()) chosen = relative_to_cwd(chosen);
    // Flags are dropped when nothing was chosen, so a cancelled box is plainly 0.
    return answer_into(chosen, result, size, chosen.empty() ? 0 : flags);
}

}  // namespace

// The labels are copied, so the caller's strings need not last. A null label withdraws that check
// box from the runtime's file box.
void fbx_set_option_labels(const char* first, const char* second) {
    Remembered& r = remembered();
    r.label[0] = first != nullptr ? std::make_unique<std::string>(first) : nullptr;
    r.label[1] = second != nullptr ? std::make_unique<std::string>(second) : nullptr;
}

// The pointers stay valid until the labels are set again or fbx_forget is called. Either argument
// may be null.
void filebox_option_labels(const char** first, const char** second) {
    Remembered& r = remembered();
    if (first != nullptr) *first = r.label[0] != nullptr ? r.label[0]->c_str() : nullptr;
    if (second != nullptr) *second = r.label[1] != nullptr ? r.label[1]->c_str() : nullptr;
}

void fbx_set_options_exclusive(int exclusive) { remembered().exclusive = exclusive != 0; }

void fbx_options_exclusive(int* exclusive) {
    if (exclusive != nullptr) *exclusive = remembered().exclusive ? 1 : 0;
}

int fbx_dirbox(char* result, int size, const char* directory, const char* filter, const char* title, int options) {
    return run_box(true, result, size, directory, filter, title, options);
}

// A null filter looks up the entry of the empty one; an unknown filter gives an empty string.
std::string fbx_directory_for(const char* filter) {
    const std::string* known = directory_of(filter != nullptr ? filter : "");
    return known != nullptr ? *known : "";
}

// Returns a copy, so the caller may keep it. The first call can seed the list with the current
// directory.
std::vector<std::string> fbx_recent_directories() { return recent(); }

// Drops labels, exclusiveness and file types too, and makes pointers from filebox_option_labels
// and fbx_file_types invalid. The recent list will be seeded afresh.
void fbx_forget() { remembered() = Remembered{}; }

// Set to 0 by dialog_setup for the run of the dialog and put back by dialog_restore.
int sm_mode_word = 0;

// The text contains NULs, so the length is needed to see all of it; it includes the closing NUL.
// The pointer holds until the list changes, and length must not be null.
const char* fbx_file_types(size_t* length) {
    const std::string& list = remembered().file_types;
    *length = list.size();
    return list.empty() ? nullptr : list.data();
}

extern "C" int sm_filetypes(const char* description, const char* pattern) {
    std::string& list = remembered().file_types;
    const std::string_view d = description != nullptr ? description : "";
    const std::string_view p = pattern != nullptr ? pattern : "";
    // A call with both texts empty or null clears the list; the swap also gives up its storage.
    if (d.empty() && p.empty()) {
        std::string().swap(list);
        return 0;
    }
    try {
        // The old list without its closing NUL, the pair, then the closing NUL.
        std::string grown(list.empty() ? std::string_view() : std::string_view(list).substr(0, list.size() - 1));
        // Text and *.txt make 5 + 6 + 1 = 12 bytes. Adding C and *.c drops the closing NUL and
        // gives 11 + 2 + 4 + 1 = 18.
        grown.append(d).push_back('\0');
        grown.append(p).push_back('\0');
        grown.push_back('\0');
        // The new list is complete before it is swapped in, so running out of memory leaves the
        // old one untouched.
        list.swap(grown);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

extern "C" int sm_filebox(char* result, int size, const char* directory, const char* filter, const char* title,
                          int options) {
    return run_box(false, result, size, directory, filter, title, options);
}

extern "C" int sm_xfilebox(const char* item, const char* directory, const char* filter, const char* title,
                           int options) {
    char chosen[FBX_PATH_MAX + 1];
    const int answer = sm_filebox(chosen, sizeof chosen, directory, filter, title, options);
    // The sign is tested first because -1 also has bit 1 set. On cancel or failure the item is
    // neither parsed nor written.
    if (answer <= 0 || (answer & 1) == 0) return answer;
    const char* cursor = item != nullptr ? item : "";
    ItemRef* ref = fld_ref_parse_new(&cursor);
    if (ref == nullptr) return -1;
    // Text left over after the reference makes the item invalid, and nothing is stored.
    const int put = *cursor == '\0' ? fld_ref_put(ref, chosen) : -1;
    fld_ref_free(ref, 1);
    // On success the whole answer is returned, check-box bits included. A bad item shows up as -1
    // only after the user has chosen.
    return put == 0 ? answer : -1;
}

// Returns the earlier function so that the caller can put it back; null turns the filter off.
FbxFileHidden fbx_file_hidden_set(FbxFileHidden hidden) {
    const FbxFileHidden previous = g_file_hidden;
    g_file_hidden = hidden;
    return previous;
}
