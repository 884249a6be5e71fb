// Text sources of menu scripts.
//
// A source describes one script: its menus, each followed by its items. Every
// line is one statement; "#" outside quotes starts a comment, blank lines are
// ignored:
//
//   menu file                 a menu named "file" (a word or a quoted text);
//                             it starts with the flags of a menu made at run
//                             time: active, accelerator shown and active
//     title "File"            a menu property (lines before the first item)
//     item action open        an item: its type and optional name; it takes
//                             the menu's item defaults, as at run time
//       label "Open"          an item property (lines after its item line)
//       mnemonic 0
//       control "^open"
//       accel PF3
//       order 5
//     item separator
//       sep_style double
//
// An item line without a name makes an item without one (a menu may hold
// several). Item types: separator, submenu, action, toggle, windows_opt, windows_list,
// edit_cut, edit_delete, edit_paste, edit_select, edit_copy, edit_clear.
//
// Properties are named as the MN_ and MNI_ constants without their prefix, in
// lower case: title, tear, external, entry_fnc, exit_fnc (menus only); name,
// label, control, accel, show_accel, sep_style, submenu, indicator, active,
// stat_text, help_tag, is_help, memo, tm_class, mnemonic, accel_active,
// right_2_left, display_on, order, act_pixmap, inact_pixmap, arm_pixmap,
// tool_tip, ext_help_tag, hot_pixmap, button_label, toolbar_name. A property
// must apply to the menu or to the item's type, as at run time.
//
// Values: a text is a quoted string (\" \\ \n \t and \xHH, not 00, inside)
// or a single word; numbers are decimal or 0x hexadecimal, flags 0 or 1.
// accel takes a key name ("PF3", "Ctrl-x") or a number; sep_style a number or
// one of single, double, noline, single_dashed, double_dashed, etchedin,
// etchedout, etchedin_dashed, etchedout_dashed, optionally followed by
// "+menubreak"; display_on a number or menu, neither, both or tool. Texts hold
// at most 252 characters and numbers -32767 to 32767, the limits of the
// stored format.
#pragma once

#include <string>
#include <vector>

struct MenuScript;

// Parses a source text into script (empty, owned by the caller). Every bad
// line is reported on errors as "path:line: what"; returns the number of errors.
int mnu_source_parse_text(const std::string& path, const std::string& text, MenuScript* script,
                          std::vector<std::string>* errors);
// The same for a file; an unreadable file is one error.
int mnu_source_parse_file(const std::string& path, MenuScript* script, std::vector<std::string>* errors);
