// Small text utilities.
#include "foundation/textscan.h"
#include "foundation/setup.h"

#include <cstring>
#include <string>

#include "foundation/osfile.h"

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Points at the next character to read and stops on the terminating NUL without passing it, so
// calls made after the end keep answering null.
const char* g_tok_position = nullptr;

}  // namespace

const char* tok_next(const char* text, int* length) {
    if (text != nullptr) g_tok_position = text;
    const char* p = g_tok_position;
    if (p == nullptr || *p == '\0') return nullptr;
    if (*p != '%') {
        g_tok_position = p + 1;
        if (length != nullptr) *length = 0;
        return p;
    }
    if (p[1] == '%') {
        g_tok_position = p + 2;
        if (length != nullptr) *length = 0;
        return p + 1;
    }
    // The "%" itself stays outside the token. In "%5.2f kg" q stops at "f", the result points at
    // "5.2f" with length 4, and the next call begins at the blank.
    const char* q = p + 1;
    while (*q != '\0' && !is_ascii_letter(*q)) ++q;
    if (*q == '\0') {
        g_tok_position = q;
        return nullptr;
    }
    g_tok_position = q + 1;
    if (length != nullptr) *length = static_cast<int>(q + 1 - (p + 1));
    return p + 1;
}

int tok_lookup(const char* const* words, const char* word, int length) {
    if (words == nullptr || word == nullptr || length < 0) return -1;
    for (int i = 0; words[i] != nullptr; ++i) {
        if (std::strlen(words[i]) == static_cast<size_t>(length) &&
            std::memcmp(words[i], word, static_cast<size_t>(length)) == 0)
            return i;
    }
    return -1;
}

int charclass_test(const uint8_t* bitmap, int c, int negated, int allow_specials) {
    if (bitmap == nullptr) return 0;
    c &= 0xff;
    if (!allow_specials && (c == '-' || c == ']' || c == '^')) return 0;
    const int byte = c >> 3;
    // Runs before the negation, so a character outside the stored bytes is no member of a negated
    // class either. With bytes 6 to 7 stored, "5" (code 53) is bit 5 of byte 6, held in bitmap[2].
    if (byte < bitmap[0] || byte > bitmap[1]) return 0;
    bool member = (bitmap[2 + byte - bitmap[0]] & (1u << (c & 7))) != 0;
    if (negated) member = !member;
    return member ? -1 : 0;
}

namespace {
constexpr size_t kUserNameMax = 8;
bool g_user_known = false;
char g_user_name[kUserNameMax + 1];
}  // namespace

const char* user_name_get() {
    if (g_user_known) return g_user_name[0] != '\0' ? g_user_name : nullptr;
    // Set before the search, so that a search that finds nothing is kept as well and not repeated.
    g_user_known = true;
    g_user_name[0] = '\0';
    const char* found = setup_preset_get(SP_SMUSER);
    if (found != nullptr && *found == '\0') found = nullptr;
    if (found == nullptr) found = os_setup_value("SMUSER");
    for (const char* var : {"LOGNAME", "USER", "USERNAME"}) {
        if (found != nullptr) break;
        found = os_setup_value(var);
    }
    // Declared outside the block because found may point into it until the name has been copied.
    std::string account;
    if (found == nullptr) {
        account = os_account_name();
        if (!account.empty()) found = account.c_str();
    }
    if (found == nullptr) return nullptr;
    std::strncpy(g_user_name, found, kUserNameMax);
    // strncpy writes no NUL when the name has 8 characters or more.
    g_user_name[kUserNameMax] = '\0';
    return g_user_name[0] != '\0' ? g_user_name : nullptr;
}

void user_name_reset() { g_user_known = false; }
