// Key names, key labels and the normal forms of keys with modifiers.
//
// The key name table gives the 99 named keys (logical keys, the internal keys
// ABORT, SFTN and SFTP, ALSYS, ALTA..ALTZ and AUTO); the function-key families
// PFn, SPFn, SFTn and APPn are named by rule. sm_key_integer parses key texts
// such as "Ctrl-Shift-PF3"; key_label_builtin writes a key's built-in label.
//
// A code with modifiers has two normal forms: the canonical form folds modifiers
// into the plain code where one exists (Shift-a is "A", Ctrl-x is 24, Shift-PF3
// is SPF3, Alt-a is ALTA); the decomposed form takes them out again (A is a with
// Shift, 24 is x with Ctrl, SPF3 is PF3 with Shift, ALTA is a with Alt).
#pragma once

#include "sm_keys.h"

// The code of a key name of the key name table (upper case, exact), or -1.
int key_name_code(const char* name);
// The name of a code in the key name table, or null.
const char* key_code_name(int key);

// The canonical form of a code with modifiers.
int key_normalize(int key);
// The decomposed form: base character or key plus modifier bits.
int key_decompose(int key);
// The base key without its modifier bits; the bits go to *modifiers (when not
// null), in the scale of the key (0xE00 for character keys, 0xE0 for keys of the
// function-key family).
int key_split(int key, int* modifiers);

// The built-in label of a key ("Alt-", "Ctrl-", "Shift-" prefixes, then the
// character, the key's name or its family name and number; empty for a code that
// is none of these), in a rotating temporary buffer.
char* key_label_builtin(int key);
// The same label under the name other modules use for it.
inline char* key_builtin_name(int key) { return key_label_builtin(key); }

// The label lookup of the key-label sets loaded from the key file: the label the
// newest enabled set gives a key, or null. The key-file reader installs it; while
// none is installed sm_keylabel gives the built-in labels.
using KeyLabelFinder = const char* (*)(int key);
// Installs the finder (null removes it) and returns the one it replaces.
KeyLabelFinder key_label_finder_set(KeyLabelFinder finder);
