// The desktop's association of documents with programs: the substitute of
// the Windows lookup of the program a document opens with (FindExecutable),
// read from the freedesktop files that desktop tools such as xdg-mime read.
//
// A document's type comes from its name, through the glob patterns of the
// shared MIME database: the file mime/globs2 ("weight:type:pattern[:flags]"
// lines; the flag "cs" makes a pattern case-sensitive, others match without
// regard to case; "__NOGLOBS__" as pattern drops the type's patterns of the
// directories after it) in $XDG_DATA_HOME, then in each of $XDG_DATA_DIRS.
// Of the patterns that match, the one of the highest weight wins, then the
// longest.
//
// The type's program: the first desktop entry that is installed, taken from
//   1. the [Default Applications] of the mimeapps.list files, in this order:
//      $XDG_CONFIG_HOME, each of $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications,
//      each of $XDG_DATA_DIRS/applications; in each directory the lists named
//      after the desktops of $XDG_CURRENT_DESKTOP ("gnome-mimeapps.list")
//      come before "mimeapps.list";
//   2. then their [Added Associations], in the same order;
//   3. then the [MIME Cache] of the mimeinfo.cache of each applications
//      directory.
// Entries of the [Removed Associations] of any list are passed over in 2 and
// 3. A desktop entry "vendor-name.desktop" is the file of that name in an
// applications directory ($XDG_DATA_HOME first), or "vendor/name.desktop"
// there. It is installed when it is not Hidden, its TryExec (when given) is a
// program, and the first word of its Exec line is a program: a path to an
// executable file, or a name found along $PATH. The result is that program's
// path.
//
// The defaults of the variables are those of the XDG base directories:
// ~/.local/share, /usr/local/share:/usr/share, ~/.config and /etc/xdg. Only
// regular files are read; nothing is run.
#pragma once

#include <string>

// The program that the desktop opens the document with, as a path; empty when
// the document is not a regular file or its type has no installed program.
std::string assoc_find_executable(const char* document);

// The type that the shared MIME database gives a file name ("text/plain");
// empty when no pattern matches.
std::string assoc_mime_type_of_name(const std::string& name);
