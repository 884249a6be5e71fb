// Key names, key labels and key normal forms; see keynames.h.
//
// Modifier scales: character and logical keys carry Shift, Ctrl and Alt as
// 0x200, 0x400, 0x800; keys of the function-key family (bit 0x4000) as 0x20, 0x40,
// 0x80. In a function-family code the low five bits name the family (1 PF or SPF,
// 2 APP, 3 ALT letter, 5 SFT), bit 0x2000 tells PF and SFT from SPF, and bits 8-12
// hold the number (8-13 for APP, where the number is stored xor 0x20).
#include "interaction/keynames.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "screens/bits.h"

namespace {

// Pairs a key name with its code; the table below is searched in both directions, by name when a
// text is parsed and by code when a label is written.
struct KeyName {
    const char* name;
    int code;
};

// Both searches run from the top and stop at the first match, so if two names shared a code, only
// the earlier one would be used for labels. Names must be upper case, because the parser
// upper-cases a word before it looks it up.
constexpr KeyName kKeyNames[] = {
    {"CLWIN", CLWIN}, {"SYSMN", SYSMN}, {"CLAPP", CLAPP}, {"EXIT", EXIT}, {"XMIT", XMIT},
    {"HELP", HELP},   {"FHLP", FHLP},   {"CSHLP", CSHLP}, {"BKSP", BKSP}, {"TAB", TAB},
    {"NL", NL},       {"BACK", BACK},   {"HOME", HOME},   {"NCARD", NCARD}, {"DELE", DELE},
    {"INS", INS},     {"LP", LP},       {"FERA", FERA},   {"CLR", CLR},   {"SPGU", SPGU},
    {"SPGD", SPGD},   {"PCARD", PCARD}, {"LSHF", LSHF},   {"RSHF", RSHF}, {"LARR", LARR},
    {"RARR", RARR},   {"DARR", DARR},   {"UARR", UARR},   {"LWRD", LWRD}, {"RWRD", RWRD},
    {"REFR", REFR},   {"EMOH", EMOH},   {"INSL", INSL},   {"DELL", DELL}, {"ZOOM", ZOOM},
    {"SFTS", SFTS},   {"MTGL", MTGL},   {"VWPT", VWPT},   {"MOUS", MOUS}, {"MNBR", MNBR},
    {"CYCL", CYCL},   {"DBUG", DBUG},   {"WMODE", WMODE}, {"WTAB", WTAB}, {"WNL", WNL},
    {"ITSEL", ITSEL}, {"BOLN", BOLN},   {"EOLN", EOLN},   {"MDBL", MDBL}, {"OPTDN", OPTDN},
    {"BOFD", BOFD},   {"EOFD", EOFD},   {"ADDM", ADDM},   {"EXT", EXT},   {"EXTD", EXTD},
    {"EXTU", EXTU},   {"EXTL", EXTL},   {"EXTR", EXTR},   {"EXTWL", EXTWL}, {"EXTWR", EXTWR},
    {"EXTLB", EXTLB}, {"EXTLE", EXTLE}, {"EXTPU", EXTPU}, {"EXTPD", EXTPD}, {"EXTFB", EXTFB},
    {"EXTFE", EXTFE}, {"SLWRD", SLWRD}, {"SLALL", SLALL}, {"ABORT", ABORT}, {"SFTN", SFTN},
    {"SFTP", SFTP},   {"ALSYS", ALSYS}, {"ALTA", ALTA},   {"ALTB", ALTB}, {"ALTC", ALTC},
    {"ALTD", ALTD},   {"ALTE", ALTE},   {"ALTF", ALTF},   {"ALTG", ALTG}, {"ALTH", ALTH},
    {"ALTI", ALTI},   {"ALTJ", ALTJ},   {"ALTK", ALTK},   {"ALTL", ALTL}, {"ALTM", ALTM},
    {"ALTN", ALTN},   {"ALTO", ALTO},   {"ALTP", ALTP},   {"ALTQ", ALTQ}, {"ALTR", ALTR},
    {"ALTS", ALTS},   {"ALTT", ALTT},   {"ALTU", ALTU},   {"ALTV", ALTV}, {"ALTW", ALTW},
    {"ALTX", ALTX},   {"ALTY", ALTY},   {"ALTZ", ALTZ},   {"AUTO", AUTO},
};
// Adding or removing a name means changing this count, and the 99 stated in the header, with it.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 99);

constexpr int kCharMods = XK_SHFT_1 | XK_CTRL_1 | XK_ALT_1;  // 0xE00
constexpr int kFkeyMods = XK_SHFT_2 | XK_CTRL_2 | XK_ALT_2;  // 0xE0
constexpr int kFkeyToCharShift = 4;   // 0x20 << 4 == 0x200 and so on
constexpr int kPfFlag = 0x2000;       // PF and SFT; clear in SPF
constexpr int kFamilyMask = 0x1F;
constexpr int kFamilyPf = 1;
constexpr int kFamilyApp = 2;
constexpr int kFamilyAlt = 3;
constexpr int kFamilySft = 5;
// Five bits hold the number of PF, SPF and SFT keys.
constexpr int kMaxFamilyNumber = 31;
// APP numbers have six bits. The sixth is bit 0x2000, the one that marks PF and SFT, so the family
// has to be tested before that bit is read as a flag.
constexpr int kMaxAppNumber = 63;
constexpr int kModifierWordMax = 6;   // longest modifier word read
constexpr int kKeyWordMax = 9;        // longest key word read

bool is_fkey(int key) { return (key & XK_FKEY) != 0; }
bool keynames_is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool keynames_is_upper(int c) { return c >= 'A' && c <= 'Z'; }

int family(int base) { return base & kFamilyMask; }
bool is_pf(int base) { return family(base) == kFamilyPf && (base & kPfFlag) != 0; }
bool is_spf(int base) { return family(base) == kFamilyPf && (base & kPfFlag) == 0; }
bool is_sft(int base) { return family(base) == kFamilySft && (base & kPfFlag) != 0; }
bool is_app(int base) { return family(base) == kFamilyApp; }
int fkey_number(int base) { return (base >> 8) & 0x1F; }
// The xor undoes the one made when the code was built: APP1 is stored as 0x21, giving 0x6102, and
// reads back as 1.
int app_number(int base) { return ((base >> 8) & 0x3F) ^ 0x20; }
// Seven bits are taken, so the function-family bit 0x4000 is read as bit 0x40 of the character:
// 0x4103 gives 0x41, "A".
int alt_family_char(int base) { return (base >> 8) & 0x7F; }
// A function-family code of an ALT letter (A to Z), modifiers removed.
bool is_alt_letter(int base) {
    return is_fkey(base) && family(base) == kFamilyAlt && keynames_is_upper(alt_family_char(base));
}
// Clearing bit 0x20 makes a small letter a capital. The capital's own bit 0x40, moved up by eight,
// becomes the function-family bit: "a" (0x61) gives 0x41 and then 0x4103.
int alt_code(int c) { return kFamilyAlt + ((c & 0x5F) << 8); }

bool keynames_is_separator(char c) { return c == '-' || c == '+' || c == '&'; }

}  // namespace

int key_name_code(const char* name) {
    if (name == nullptr) return -1;
    for (const KeyName& entry : kKeyNames)
        if (std::strcmp(entry.name, name) == 0) return entry.code;
    return -1;
}

const char* key_code_name(int key) {
    for (const KeyName& entry : kKeyNames)
        if (entry.code == key) return entry.name;
    return nullptr;
}

// The two modifier scales use different bits, so bit 0x4000 of the key decides which mask applies.
// Callers that combine the bits with a key of the other scale must shift them by kFkeyToCharShift
// first.
int key_split(int key, int* modifiers) {
    int mask = is_fkey(key) ? kFkeyMods : kCharMods;
    if (modifiers != nullptr) *modifiers = key & mask;
    return key & ~mask;
}

// Function-family keys are settled in the first block, except ALT letters with Shift or Ctrl,
// which are rewritten as characters and fall through to the character rules. Ctrl with ALTA
// (0x4143) becomes 0xC61 there and ends as 0x801, Ctrl-A with Alt.
int key_normalize(int key) {
    if (is_fkey(key)) {
        int mods = 0;
        int base = key_split(key, &mods);
        int shift_ctrl = mods & (XK_SHFT_2 | XK_CTRL_2);
        if (is_alt_letter(base) && shift_ctrl != 0) {
            // Continues as the small letter with Alt in the character scale.
            key = (alt_family_char(base) + ('a' - 'A')) | XK_ALT_1 | (shift_ctrl << kFkeyToCharShift);
        } else {
            if ((mods & XK_SHFT_2) != 0) {
                // Shift-PF3 (0x6321) loses bit 0x2000 and the Shift bit and becomes SPF3 (0x4301);
                // Ctrl and Alt stay.
                if (is_pf(base)) return (base & ~kPfFlag) | (mods & ~XK_SHFT_2);
                if (is_spf(base)) return base | (mods & ~XK_SHFT_2);
            }
            return key;
        }
    }
    int mods = 0;
    int c = key_split(key, &mods);
    // Only Alt alone folds into an ALT letter; with Shift or Ctrl present, Alt remains a modifier
    // bit.
    if (mods == XK_ALT_1 && keynames_is_lower(c)) return alt_code(c);
    // Shift is folded before Ctrl, so Ctrl-Shift-x passes through "X" and ends as 24, the same
    // code as Ctrl-x.
    if ((mods & XK_SHFT_1) != 0 && keynames_is_lower(c)) {
        c -= 'a' - 'A';
        mods &= ~XK_SHFT_1;
    } else if ((mods & XK_SHFT_1) != 0 && keynames_is_upper(c)) {
        mods &= ~XK_SHFT_1;
    }
    // Clearing bits 0x20 and 0x40 gives the control character for either case: "x" (0x78) and "X"
    // (0x58) both become 0x18.
    if ((mods & XK_CTRL_1) != 0 && c >= 64 && c <= 126) {
        c &= ~0x60;
        mods &= ~XK_CTRL_1;
    } else if ((mods & XK_CTRL_1) != 0 && ((c >= 0 && c < 32) || c == 127)) {
        mods &= ~XK_CTRL_1;
    }
    return c | mods;
}

int key_decompose(int key) {
    if (is_fkey(key)) {
        int mods = 0;
        int base = key_split(key, &mods);
        if (is_alt_letter(base))
            return (alt_family_char(base) + ('a' - 'A')) | XK_ALT_1 | (mods << kFkeyToCharShift);
        // The reverse of the Shift-PF folding: SPF3 (0x4301) becomes 0x6321, PF3 with Shift.
        if (is_spf(base)) return base | kPfFlag | mods | XK_SHFT_2;
        return key;
    }
    int mods = 0;
    int c = key_split(key, &mods);
    if (keynames_is_upper(c)) return (c + ('a' - 'A')) | mods | XK_SHFT_1;
    // 24 becomes "X", then "x" with Ctrl (0x478). Codes that do not land on a letter keep their
    // character, so 27 gives "[" with Ctrl.
    if (c >= 0 && c < 32) {
        int letter = c + 64;
        if (keynames_is_upper(letter)) letter += 'a' - 'A';
        return letter | mods | XK_CTRL_1;
    }
    return key;
}

char* key_label_builtin(int key) {
    constexpr size_t kSize = 256;
    char* label = fld_tmp_buffer();
    if (key == AUTO) {
        std::snprintf(label, kSize, "AUTO");
        return label;
    }
    // Equal keys get one label because the canonical form is taken first: Shift-PF3 is labelled
    // SPF3.
    int canonical = key_normalize(key);
    int mods = 0;
    int base = key_split(canonical, &mods);
    // From here on the modifiers are in the character scale for either kind of key, so one set of
    // prefix tests serves both.
    if (is_fkey(canonical)) mods <<= kFkeyToCharShift;
    // A control code is shown as its character with Ctrl, so 24 is labelled "Ctrl-X".
    if (base >= 0 && base < 32) {
        base += 64;
        mods |= XK_CTRL_1;
    }

    char name[16] = "";
    if (base >= 0 && base < 256) {
        name[0] = static_cast<char>(base);
        // The table comes before the family rules, so ALTA to ALTZ get their table names and the
        // ALT rule further down serves other characters.
        name[1] = '\0';
    } else if (const char* known = key_code_name(base)) {
        std::snprintf(name, sizeof name, "%s", known);
    } else if (is_fkey(base) && is_spf(base)) {
        std::snprintf(name, sizeof name, "SPF%d", fkey_number(base));
    } else if (is_fkey(base) && is_pf(base)) {
        std::snprintf(name, sizeof name, "PF%d", fkey_number(base));
    } else if (is_fkey(base) && is_sft(base)) {
        std::snprintf(name, sizeof name, "SFT%d", fkey_number(base));
    } else if (is_fkey(base) && is_app(base)) {
        std::snprintf(name, sizeof name, "APP%d", app_number(base));
    } else if (is_fkey(base) && family(base) == kFamilyAlt) {
        std::snprintf(name, sizeof name, "ALT%c", std::tolower(alt_family_char(base)));
    } else {
        return label;  // no label: the empty text
    }
    std::snprintf(label, kSize, "%s%s%s%s", (mods & XK_ALT_1) ? "Alt-" : "",
                  (mods & XK_CTRL_1) ? "Ctrl-" : "", (mods & XK_SHFT_1) ? "Shift-" : "", name);
    return label;
}

// Strips leading modifier words, each ended by a separator, then reads one key and returns its
// canonical code, or -1 when the text is null, names no key or has a number out of range.
// "Ctrl-Shift-PF3" collects 0x600, which becomes 0x60 on PF3 (0x6361) and normalizes to 0x4341,
// SPF3 with Ctrl.
extern "C" int sm_key_integer(const char* text) {
    if (text == nullptr) return -1;
    const char* p = text;
    int mods = 0;
    for (;;) {
        char word[kModifierWordMax + 1];
        int n = 0;
        const char* q = p;
        while (n < kModifierWordMax && *q != '\0' && !keynames_is_separator(*q))
            word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*q++)));
        // A word that fills the buffer or ends the text is no modifier. p still points at its
        // start, so it is read again as the key.
        if (n == kModifierWordMax || *q == '\0') break;
        word[n] = '\0';
        std::string_view w(word);
        if (w == "ALT") mods |= XK_ALT_1;
        else if (w == "CTRL") mods |= XK_CTRL_1;
        else if (w == "SHIFT") mods |= XK_SHFT_1;
        else break;
        p = q + 1;
    }
    if (*p == '\0') return -1;

    int code = -1;
    // A lone character is taken as written, so "a" and "A" differ, while key words match in either
    // case.
    if (p[1] == '\0' || std::isspace(static_cast<unsigned char>(p[1]))) {
        code = static_cast<unsigned char>(p[0]);
    } else {
        char word[kKeyWordMax + 1];
        int n = 0;
        const char* q = p;
        // Only letters are collected, so for "PF3" the word is "PF" and q is left on the digit.
        while (n < kKeyWordMax && std::isalpha(static_cast<unsigned char>(*q)) &&
               static_cast<unsigned char>(*q) < 128)
            word[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*q++)));
        word[n] = '\0';
        std::string_view w(word);
        code = key_name_code(word);
        // A letter after ALT would have been part of the word and found in the table, so this
        // takes another character: "ALT[" gives 0x5B03.
        if (code < 0 && w == "ALT") {
            if (*q == '\0') return -1;
            code = alt_code(static_cast<unsigned char>(*q));
        } else if (code < 0 && (w == "PF" || w == "SPF" || w == "SFT" || w == "APP")) {
            if (*q < '0' || *q > '9') return -1;
            int number = 0;
            while (*q >= '0' && *q <= '9') {
                number = number * 10 + (*q++ - '0');
                // Checking at each digit keeps a long run of digits from overflowing the int.
                if (number > kMaxAppNumber) return -1;
            }
            if (w == "APP") {
                code = 0x4002 + (((number & 0x3F) ^ 0x20) << 8);
            } else {
                if (number > kMaxFamilyNumber) return -1;
                int first = w == "PF" ? PF0 : (w == "SPF" ? SPF0 : SFT0);
                code = first + (number << 8);
            }
        } else if (code < 0) {
            return -1;
        }
    }
    // The modifiers were gathered in the character scale and must move down four bits for a
    // function-family key.
    code |= is_fkey(code) ? (mods >> kFkeyToCharShift) : mods;
    return key_normalize(code);
}

namespace {
KeyLabelFinder label_finder = nullptr;
}

// Returns the finder it replaces, so that a caller can put it back later.
KeyLabelFinder key_label_finder_set(KeyLabelFinder finder) {
    KeyLabelFinder previous = label_finder;
    label_finder = finder;
    return previous;
}

// An installed finder is asked first, and the built-in label serves only when it answers null. Its
// text is copied, cut to 255 characters, so the caller gets a temporary buffer in both cases and
// must copy a label it wants to keep.
extern "C" char* sm_keylabel(int key) {
    if (label_finder != nullptr) {
        if (const char* label = label_finder(key)) {
            char* copy = fld_tmp_buffer();
            std::snprintf(copy, 256, "%s", label);
            return copy;
        }
    }
    return key_label_builtin(key);
}
