// Key names, key labels and the normal forms of keys with modifiers.
#include <gtest/gtest.h>

#include <string>

#include "interaction/keynames.h"
#include "sm_keys.h"

namespace {

// Each test walks a table of rows, or a range of codes, through the key functions and names the
// failing row with SCOPED_TRACE. Key texts are parsed to integer codes, codes are turned back into
// labels, and the two directions are checked against each other. The later tables cover keys with
// modifiers, which may be folded into the code or kept as separate bits. Only the label finder is
// state that a test here changes, and that test puts it back.
struct ParseCase {
    const char* text;
    // -1 means that the text names no key.
    int want;
};

// Names are matched without regard to case, and -, + and & all separate modifiers. Ctrl folds into
// a letter: 'x' is 120, and 120 - 96 gives 24. Modifiers that cannot fold stay as bits, the _1 set
// on characters and logical keys, the _2 set on function keys.
const ParseCase kParseCases[] = {
    {"Ctrl-x", 24},
    {"shift+pf3", SPF3},          // 0x4301
    {"ALT-a", ALTA},              // 0x4103
    {"PF32", -1},
    {"Ctrl-", -1},
    {"Ctrl", -1},
    {"SHIFT-A", 'A'},             // an upper-case letter carries no Shift
    {"APP63", APP63},
    {"APP64", -1},
    {"x y", 'x'},
    {"XMIT", XMIT},
    {"exit", EXIT},
    {"mdbl", MDBL},
    {"AUTO", AUTO},
    {"ABORT", ABORT},
    {"ALTQ", ALTQ},
    {"ALSYS", ALSYS},
    {"PF0", PF0},
    {"pf31", PF31},
    {"SPF12", SPF12},
    {"SFT3", SFT3},
    {"APP0", APP0},
    {"APP32", APP32},
    {"Shift-TAB", TAB | XK_SHFT_1},
    {"Ctrl&Shift-PF3", SPF3 | XK_CTRL_2},
    {"Alt+Shift-a", 'A' | XK_ALT_1},
    {"Ctrl-PF1", PF1 | XK_CTRL_2},
    {"Shift-SPF2", SPF2},          // Shift on an SPF key is dropped
    {"a", 'a'},
    {"-", '-'},
    {"", -1},
    {"NOSUCHKEY", -1},
    {"PF", -1},
    {"ALT", -1},
    {"PFX3", -1},
    {"CtrlX-a", -1},              // not a modifier word: the whole text is the key
    {"CTRLSH-a", -1},             // six characters without a separator end the prefixes
    {"Ctrl-1", '1' | XK_CTRL_1},  // Ctrl makes control characters only from 64 to 126
    {"Alt-1", '1' | XK_ALT_1},    // Alt alone gives an ALT code only on a letter
    {"Ctrl-Alt-Shift-PF2", SPF2 | XK_CTRL_2 | XK_ALT_2},
    {"Ctrl-DELE", DELE | XK_CTRL_1},
    {"Ctrl-DEL", -1},
};

TEST(KeyNames, ParsesEachKeyText) {
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sm_key_integer(c.text), c.want);
    }
    EXPECT_EQ(sm_key_integer(nullptr), -1);
}

struct LabelCase {
    const char* what;
    int key;
    // An empty string, not null, is expected for a code without a name; EXPECT_STREQ tells the two
    // apart.
    const char* want;
};

// A control character is labelled by adding 64: 24 becomes 88, 'X', and 0 becomes 64, '@'.
const LabelCase kLabelCases[] = {
    {"SPF by code", 0x4301, "SPF3"},
    {"ALT letter", 0x4103, "ALTA"},
    {"control character", 24, "Ctrl-X"},
    {"Shift with PF, function scale", 0x6321, "SPF3"},
    {"logical key", MDBL, "MDBL"},
    {"code without a name", 304, ""},
    {"automatic key", AUTO, "AUTO"},
    {"plain character", 'q', "q"},
    {"PF", PF12, "PF12"},
    {"SFT", SFT31, "SFT31"},
    {"APP below 32", APP5, "APP5"},
    {"APP from 32", APP40, "APP40"},
    {"Ctrl on PF", PF1 | XK_CTRL_2, "Ctrl-PF1"},
    {"all modifiers on a logical key", TAB | XK_ALT_1 | XK_CTRL_1 | XK_SHFT_1, "Alt-Ctrl-Shift-TAB"},
    {"capital letter with Shift", 'A' | XK_SHFT_1, "A"},
    {"Alt on a capital letter", 'A' | XK_ALT_1, "Alt-A"},
    {"Alt alone on a small letter", 'b' | XK_ALT_1, "ALTB"},
    {"NUL", 0, "Ctrl-@"},
    {"internal key", ABORT, "ABORT"},
    {"unknown internal code", 4105, ""},
    {"Ctrl on a small letter", 'a' | XK_CTRL_1, "Ctrl-A"},
    {"Alt on a digit", '1' | XK_ALT_1, "Alt-1"},
};

TEST(KeyNames, BuiltInLabelOfEachKey) {
    for (const auto& c : kLabelCases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(key_label_builtin(c.key), c.want);
    }
}

TEST(KeyNames, EveryNamedKeyParsesBackFromItsLabel) {
    for (int key = CLWIN; key <= SLALL; ++key) {
        // 304 has an empty label, and empty text parses to -1, so it cannot make the round trip.
        if (key == 304) continue;
        std::string label = key_label_builtin(key);
        SCOPED_TRACE(label);
        EXPECT_EQ(sm_key_integer(label.c_str()), key);
    }
    // The number sits in the second byte, so PF3 is PF0 + 0x300. 31 is the last valid number; PF32
    // does not parse.
    for (int n = 0; n < 32; ++n) {
        EXPECT_EQ(sm_key_integer(key_label_builtin(PF0 + (n << 8))), PF0 + (n << 8));
        EXPECT_EQ(sm_key_integer(key_label_builtin(SFT0 + (n << 8))), SFT0 + (n << 8));
    }
    // This round trip starts from the text, so it assumes nothing about how the APP codes are laid
    // out.
    for (int n = 0; n < 64; ++n) {
        std::string label = "APP" + std::to_string(n);
        EXPECT_STREQ(key_label_builtin(sm_key_integer(label.c_str())), label.c_str());
    }
}

struct FormCase {
    const char* what;
    int key;
    // Modifiers are folded into the code wherever a single code exists for the combination.
    int canonical;
    // The reverse: a small letter or base key, with its modifiers as separate bits.
    int decomposed;
};

// ESC shows both directions: 27 + 64 is 91, '[', so it decomposes to '[' with Ctrl and normalizes
// back to 27.
const FormCase kFormCases[] = {
    {"small letter", 'a', 'a', 'a'},
    {"capital letter", 'A', 'A', 'a' | XK_SHFT_1},
    {"Shift on a small letter", 'a' | XK_SHFT_1, 'A', 'a' | XK_SHFT_1},
    {"control character", 24, 24, 'x' | XK_CTRL_1},
    {"Ctrl on a letter", 'x' | XK_CTRL_1, 24, 'x' | XK_CTRL_1},
    {"Ctrl on a control character", 24 | XK_CTRL_1, 24, 'x' | XK_CTRL_1},
    {"Ctrl on DEL", 127 | XK_CTRL_1, 127, 127 | XK_CTRL_1},
    {"Ctrl on a digit", '1' | XK_CTRL_1, '1' | XK_CTRL_1, '1' | XK_CTRL_1},
    {"ESC", 27, 27, '[' | XK_CTRL_1},
    {"Alt on a small letter", 'a' | XK_ALT_1, ALTA, 'a' | XK_ALT_1},
    {"ALT letter", ALTZ, ALTZ, 'z' | XK_ALT_1},
    {"ALT letter with Shift", ALTA | XK_SHFT_2, 'A' | XK_ALT_1, 'a' | XK_ALT_1 | XK_SHFT_1},
    {"ALT letter with Ctrl", ALTA | XK_CTRL_2, 1 | XK_ALT_1, 'a' | XK_ALT_1 | XK_CTRL_1},
    {"PF", PF3, PF3, PF3},
    {"Shift on PF", PF3 | XK_SHFT_2, SPF3, PF3 | XK_SHFT_2},
    {"Shift and Ctrl on PF", PF3 | XK_SHFT_2 | XK_CTRL_2, SPF3 | XK_CTRL_2, PF3 | XK_SHFT_2 | XK_CTRL_2},
    {"SPF", SPF3, SPF3, PF3 | XK_SHFT_2},
    {"logical key with Shift", TAB | XK_SHFT_1, TAB | XK_SHFT_1, TAB | XK_SHFT_1},
};

TEST(KeyNames, CanonicalAndDecomposedForms) {
    for (const auto& c : kFormCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key_normalize(c.key), c.canonical);
        EXPECT_EQ(key_decompose(c.key), c.decomposed);
        // Decomposing must not lose anything that the canonical form depends on.
        EXPECT_EQ(key_normalize(key_decompose(c.key)), c.canonical);
    }
}

TEST(KeyNames, SplitTakesTheModifiersOfTheKeysScale) {
    // Starts at a value no split should give, so a result that is not written shows up.
    int mods = -1;
    EXPECT_EQ(key_split(PF3 | XK_CTRL_2 | XK_ALT_2, &mods), PF3);
    EXPECT_EQ(mods, XK_CTRL_2 | XK_ALT_2);
    EXPECT_EQ(key_split(TAB | XK_SHFT_1, &mods), TAB);
    EXPECT_EQ(mods, XK_SHFT_1);
    // The modifier pointer is optional.
    EXPECT_EQ(key_split('x', nullptr), 'x');
}

const char* label_of_test_set(int key) {
    if (key == XMIT) return "Enter";
    if (key == EXIT) return nullptr;  // an entry without a label
    return nullptr;
}

TEST(KeyNames, KeyLabelPrefersTheKeyLabelSets) {
    EXPECT_STREQ(sm_keylabel(XMIT), "XMIT");
    KeyLabelFinder previous = key_label_finder_set(label_of_test_set);
    EXPECT_STREQ(sm_keylabel(XMIT), "Enter");
    // The finder returns null here, so the built-in name is used.
    EXPECT_STREQ(sm_keylabel(EXIT), "EXIT");
    EXPECT_STREQ(sm_keylabel(PF2 | XK_SHFT_2), "SPF2");
    // The finder outlives the test; left in place, it would make XMIT read "Enter" in later ones.
    key_label_finder_set(previous);
    EXPECT_STREQ(sm_keylabel(XMIT), "XMIT");
}

}  // namespace
