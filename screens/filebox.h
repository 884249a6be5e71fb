// File and directory selection boxes.
//
// With a presentation driver installed (the control hook) the driver's native
// dialog runs: it gets a request record and the option word. Without one the
// runtime runs its own dialog on the library screen "ixfilebx" (the directory
// box on "ixdirbx"): a directory list and a file list (selection groups
// "dirlistgrp" and "filelistgrp"), the file-name field "wild" that also holds
// the pattern, the directory field "directory" whose choice list holds the
// recently used directories, and two check boxes "status1" and "status2".
// While it runs the process's current directory follows the directory shown;
// the box changes back before it returns.
//
// For the whole run the boxes remember, per filter text, the directory last
// used with it (at most 10 filters), and the 20 most recently used
// directories. The exported functions are in sm_filebox.h. One thread.
#pragma once

#include <string>
#include <vector>

#include "sm_filebox.h"

// Presentation control-hook operations: the native file and directory dialogs
// (integer: the option word; pointer: a FileboxRequest). The directory
// dialog's answer 0 lets the runtime use its own screen.
constexpr int CTL_FILE_DIALOG = 2304;
constexpr int CTL_DIRECTORY_DIALOG = 2305;

// The request record handed to the driver.
struct FileboxRequest {
    char** path;            // where the driver stores the chosen path (sm_fmalloc; the runtime frees it), or null
    char** directory;       // where it stores the chosen directory (sm_fmalloc; the runtime frees it), or null
    const char* start;      // starting directory ("." when none is known)
    const char* filter;
    const char* title;
    int flags;              // out: SM_FB_CHECK1, SM_FB_CHECK2
};

// Limits of the remembered directories.
constexpr size_t FBX_FILTERS_MAX = 10;
constexpr size_t FBX_RECENT_MAX = 20;
// Longest name the boxes hand back.
constexpr int FBX_PATH_MAX = 260;

// The check-box labels (null: no box) and the exclusion flag: set by the
// setters, read by a presentation driver. The setters keep copies.
void fbx_set_option_labels(const char* first, const char* second);
void filebox_option_labels(const char** first, const char** second);
void fbx_set_options_exclusive(int exclusive);
void fbx_options_exclusive(int* exclusive);
// The screen manager's run-mode word: the report writer sets it to 1 while a
// report runs; the file box clears it while it runs and restores it.
extern "C" int sm_mode_word;

// The application's filter list of the native file dialogs (sm_filetypes):
// pairs of texts, each with its NUL (description, pattern), and one more NUL
// after the last pair; null with *length 0 when the list is empty. Valid until
// the next sm_filetypes. The character file box takes the filter it is given
// and does not use the list.
const char* fbx_file_types(size_t* length);

// A caller's test for files that the file box leaves out of its list although
// they match its filter (a directory and a file name in it; true: left out).
// Null (the start) lists every matching file. Returns the test it replaces.
using FbxFileHidden = bool (*)(const std::string& directory, const std::string& name);
FbxFileHidden fbx_file_hidden_set(FbxFileHidden hidden);

// The directory box: like sm_filebox, the chosen directory in result.
int fbx_dirbox(char* result, int size, const char* directory, const char* filter, const char* title, int options);

// The directory remembered for a filter ("" none), and the recent
// directories, most recent first.
std::string fbx_directory_for(const char* filter);
std::vector<std::string> fbx_recent_directories();
// Forgets the remembered directories, labels and exclusion flag (the state at
// start-up).
void fbx_forget();
