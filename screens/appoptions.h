// The application's two words of compatibility options.
//
// Each bit changes one behaviour of the runtime to match an earlier version
// or a special need; the application sets and clears them through the boolean
// option properties of the application object, and the code whose behaviour
// a bit changes reads it (most through the property, the date, amount and
// local-data-block code through app_flag and app_compat_flag, screens/datetime.h).
// Both words start clear. One thread.
#pragma once

#include <cstdint>

constexpr int APP_OPTION_WORD_1 = 0;
constexpr int APP_OPTION_WORD_2 = 1;

// Bits of the first word read here by their owners.
constexpr uint32_t APP_OPT1_PROT_EMPTY_LB = 0x2;              // the empty-field set-up flag (foundation/setup.h)
constexpr uint32_t APP_OPT1_HOOK_APP_FOCUS_CHANGE = 0x100;    // the frame posts the application's (de)activation
constexpr uint32_t APP_OPT1_ZEL_NO_DBMS_SEMICOLONS = 0x1000;  // sql and dbms statements lose their semicolons
// Bits of the second word read here by their owners.
constexpr uint32_t APP_OPT2_TRANSPARENT_LABELS = 0x40000000;  // labels over an inherited background are transparent

// The bits of a word (APP_OPTION_WORD_1 or _2; any other word reads 0).
uint32_t app_options(int word);
// Sets or clears bits of a word.
void app_options_set(int word, uint32_t bits, bool on);
