// The application's option words; see appoptions.h.
#include "screens/appoptions.h"

namespace {

uint32_t g_words[2] = {0, 0};

}  // namespace

// The check keeps the index inside the two-element array.
uint32_t app_options(int word) { return word == APP_OPTION_WORD_1 || word == APP_OPTION_WORD_2 ? g_words[word] : 0; }

void app_options_set(int word, uint32_t bits, bool on) {
    if (word != APP_OPTION_WORD_1 && word != APP_OPTION_WORD_2) return;
    if (on) {
        g_words[word] |= bits;
    } else {
        // Clears just the given bits: 0x102 with bits 0x100 becomes 0x2.
        g_words[word] &= ~bits;
    }
}
