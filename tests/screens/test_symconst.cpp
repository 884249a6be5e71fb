// Tests of the symbolic-constant table: its rows, the values that the rest of the
// runtime gives the constants, and the lookup by name.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "screens/symconst.h"
#include "sm_keys.h"
#include "sm_msgs.h"
#include "sm_option.h"

namespace {

constexpr std::size_t kRowCount = 3375;

bool is_name(const char* s) {
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (!(std::isupper(c) || std::isdigit(c) || c == '_')) return false;
    }
    return true;
}

// A decimal integer as the table writes it: an optional "-", no leading zero.
bool is_decimal(const char* s) {
    const char* p = s[0] == '-' ? s + 1 : s;
    if (*p == '\0' || (p[0] == '0' && p[1] != '\0')) return false;
    for (; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    }
    return std::strcmp(s, "-0") != 0;
}

long value_of(const char* name) {
    const char* text = sym_const_lookup(name);
    EXPECT_NE(text, nullptr) << name;
    if (text == nullptr) return -999999;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    EXPECT_TRUE(errno == 0 && *end == '\0') << name << " = " << text;
    return v;
}

TEST(SymConstTable, HoldsTheRowsInByteOrderWithoutRepeats) {
    const auto rows = sym_const_rows();
    ASSERT_EQ(rows.size(), kRowCount);
    EXPECT_STREQ(rows.front().name, "ABORT");
    EXPECT_STREQ(rows.back().name, "ZW_BORDSTYLE");
    std::set<std::string> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(is_name(rows[i].name));
        EXPECT_TRUE(names.insert(rows[i].name).second);
        if (i > 0) {
            // strcmp compares bytes as unsigned char: '_' after the capitals,
            // digits before them.
            EXPECT_LT(std::strcmp(rows[i - 1].name, rows[i].name), 0);
        }
    }
    // Byte order, not a collation: "N_ALL" follows "NUMERIC", "PF10" comes
    // between "PF1" and "PF2".
    auto index_of = [&](const char* name) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (std::strcmp(rows[i].name, name) == 0) return i;
        }
        return rows.size();
    };
    EXPECT_LT(index_of("NUMERIC"), index_of("N_ALL"));
    EXPECT_LT(index_of("PF1"), index_of("PF10"));
    EXPECT_LT(index_of("PF10"), index_of("PF2"));
}

TEST(SymConstTable, ValuesAreDecimalIntegersExceptTheFourTexts) {
    std::set<std::string> texts;
    for (const SymbolicConstant& row : sym_const_rows()) {
        if (!is_decimal(row.value)) texts.insert(row.name);
    }
    EXPECT_EQ(texts, (std::set<std::string>{"DEF_SEL_CRSR", "PV_QUERYENDSESSION_ASK",
                                            "PV_QUERYENDSESSION_NO", "PV_QUERYENDSESSION_YES"}));
    EXPECT_STREQ(sym_const_lookup("DEF_SEL_CRSR"), "default_cursor");
    for (const char* name :
         {"PV_QUERYENDSESSION_ASK", "PV_QUERYENDSESSION_NO", "PV_QUERYENDSESSION_YES"}) {
        EXPECT_STREQ(sym_const_lookup(name), name);
    }
}

// Values that the runtime's own interfaces give these constants: key codes,
// display attributes, attribute codes and field bits, bit numbers, options,
// property ids, errors and values, message numbers, inquiry codes and the codes of
// the transaction manager, the database interface and the report writer.
struct StatedCase {
    const char* name;
    long value;
};
const StatedCase kStated[] = {
    // Logical, internal and function keys.
    {"CLWIN", 256}, {"EXIT", 259}, {"XMIT", 260}, {"MDBL", 305}, {"SLALL", 324},
    {"ABORT", 4097}, {"FORM_GONE", 4100}, {"POPUP_MENU", 4104}, {"ACTIVATE", 4106},
    {"ALSYS", 2109}, {"PF0", 0x6001}, {"PF31", 0x6001 + 31 * 256}, {"SPF5", 0x4001 + 5 * 256},
    {"SFT12", 0x6005 + 12 * 256}, {"APP31", 0x6002 + 31 * 256}, {"APP32", 0x4002},
    {"APP63", 0x4002 + 31 * 256}, {"ALTA", 0x4103}, {"ALTZ", 0x4103 + 25 * 256},
    {"AUTO_KEY", 32767}, {"XK_FKEY", 0x4000},
    // Colours and display attributes.
    {"BLACK", 0}, {"WHITE", 7}, {"B_BLUE", 256}, {"B_WHITE", 1792}, {"BLANK", 8},
    {"REVERSE", 16}, {"HILIGHT", 128}, {"STANDOUT", 2048}, {"DIM", 4096},
    {"B_HILIGHT", 32768}, {"B_BACKATT", 50944}, {"B_INHERITED", 0x4000},
    // Character edits, field bits, attribute codes and bit numbers.
    {"DIGIT", 1}, {"YES_NO", 2}, {"EDMASK", 7}, {"REQD", 16}, {"CLRINP", 128},
    {"MENUFLD", 1}, {"WRAP", 64}, {"ALLPROTECT", 15}, {"OPROTECT", 128},
    {"NAMED", 1}, {"CKDIGIT", 15}, {"SDATETIME", 45}, {"CURRED", 47}, {"INHERITNAME", 59},
    {"PWDCHAR", 97}, {"FONTSTYLE", 100}, {"ED_NAMED", 769}, {"ED_FE_CPROG", 805},
    {"ED_INHERITNAME", 827}, {"N_ALL", 0}, {"N_REQD", 8}, {"N_EDMASK", 28},
    {"BIT_CLR", 1}, {"BIT_TST", 4},
    // Behaviour options and their values.
    {"FCASE", 26}, {"DA_CENTBREAK", 45}, {"DECIMAL_PLACES", 78}, {"TOOLBAR_DISPLAY", 84},
    {"OCTAL_SUPPORT", 88}, {"ZW_BORDSTYLE", 43}, {"CI_BYPASS_LIBRARY", 91},
    {"F_EXTSEP", 2}, {"PLACES_VARIABLE", 257}, {"OK_SKIPTBNXT", 9}, {"IND_FLDRIGHT", 1024},
    // Property interface: ids, object ids, errors and values.
    {"PR_APPLICATION", 2147483647}, {"PR_NULL_OBJID", 0}, {"PR_MAX_OBJID", 2147483642},
    {"PR_MEMO1", 1}, {"PR_NAME", 47}, {"PR_POPUP_MENU", 304}, {"PR_XML_TAG", 390},
    {"PR_GUI_HEIGHT", 3085}, {"PR_TOOLTIP_DURATION", 3331}, {"PR_SELECT_HANDLING", 1210},
    {"PR_SEL_FUNC_NAME", 1225}, {"PR_RW_PLACEMENT", 2049}, {"PR_RW_VALUE", 2050},
    {"PR_LINK", 9217}, {"PR_FRAME_SPACING", 9269}, {"PR_ACTIVEX", 10240},
    {"PR_TP_EXC_CODE", 6149}, {"PR_E_ERROR", -1}, {"PR_E_NO_SET", -13},
    {"PR_E_BEYOND_SCREEN", -100}, {"PR_E_ARGS", -109}, {"PV_DEFAULT", 9999},
    {"PV_LIST_BOX", 9}, {"PV_ACTIVEX", 20}, {"PV_CARD", 22}, {"PV_SCREEN", 100},
    {"PV_HEX_DEC", 13}, {"PV_ROUND_EVEN", 69}, {"PV_CP437", 2011}, {"PV_ISO_8859_15", 111},
    {"PV_WINDOWS_1252", 2252}, {"PV_TOOLTIP_BALLOON", 64}, {"PV_FILLED_CIRCLE", 67},
    {"MNI_NAME", 201}, {"MNI_TOOLBAR_NAME", 228}, {"MN_EXTERNAL", 104},
    // Message numbers.
    {"SM_MSG_OF", 32768}, {"SM_MALLOC", 32769}, {"SM_ERROR", 32787}, {"SM_YES", 32838},
    {"SM_DAYA1", 32815}, {"SM_MONL12", 32962}, {"SM_9DEF_DTIME", 32974},
    {"SM_DECIMAL", 32981}, {"SM_SYNTAX", 32897}, {"SM_MB_OKLABEL", 33035},
    {"SM_PR_CURRENT_COMPONENT", 33153}, {"FM_YR4", 33182}, {"FM_DAY", 33210},
    {"DM_MSG_OF", 53248}, {"DM_BAD_ARGS", 53254}, {"DM_TM_INVOKE_ERROR", 53429},
    {"TP_MSG_OF", 57344}, {"WB_MSGS", 15}, {"WB_MSG_OF", 61440},
    // Message boxes, inquiries, menus and other small codes.
    {"SM_MB_YESALLNOALLCANCEL", 14}, {"SM_MB_SYSTEMMODAL", 4096}, {"SM_IDNOALL", 11},
    {"I_NODISP", 0}, {"I_BSNESS", 16391}, {"FD_LINE", 16384}, {"FD_TASIZE", 16405},
    {"SC_VFLINE", 16640}, {"SC_ECOLM", 16660}, {"P_DECIMAL", 258}, {"SP_STATATTR", 515},
    {"MOUSE_FORM_COLM", 108}, {"MNS_SCOPES", 6}, {"SEP_MENUBREAK", 16},
    {"DISPLAY_TOOL", 0xC000}, {"SBS_SCROLL", 8}, {"LDB_READ_ONLY", 3}, {"K_EXPOSE", 0x100},
    {"KEY_XLATE", 2}, {"MSG_QUIET", 128}, {"ABT_NOCHANGE", -2}, {"MNERR_LOCATION", -10},
    // Transaction manager, database interface and report writer.
    {"TM_SELECT", 1}, {"TM_POST_RELEASE", 54}, {"TM_CLEAR_SEL_COUNT_FLAG", 1052},
    {"TM_UNSUPPORTED", -6}, {"TM_EMSG", 400}, {"TM_STATUS", 10}, {"TM_AT_OR_BELOW", 5},
    {"TM_SV_ONLY", 7}, {"DM_TM_ERR_OUTER_JOIN_TYPE", -27}, {"DM_ROOT", 135},
    {"DM_GEN_PREPEND", 3}, {"DM_CONTEXT_ONERROR", 2}, {"CHECK_PKEY", 16},
    {"SM_RW_ERROR", -1}, {"SM_RW_ENDRUN", 5},
};

TEST(SymConstTable, AnswersTheValuesTheRuntimeGivesTheConstants) {
    for (const StatedCase& c : kStated) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value_of(c.name), c.value);
    }
}

// The constants that the exported headers define too, with their values there.
struct HeaderCase {
    const char* name;
    int value;
};
const HeaderCase kHeaderValues[] = {
    {"IN_WRAP", IN_WRAP}, {"IN_RESET", IN_RESET}, {"IN_ENDCHAR", IN_ENDCHAR},
    {"IN_VALID", IN_VALID}, {"IN_VARROW", IN_VARROW}, {"IN_HARROW", IN_HARROW},
    {"IN_MNUFOLD", IN_MNUFOLD}, {"IN_SUBMENU", IN_SUBMENU}, {"ER_ACK_KEY", ER_ACK_KEY},
    {"ER_KEYUSE", ER_KEYUSE}, {"ER_SP_WIND", ER_SP_WIND}, {"EMSGATT", EMSGATT},
    {"QUIETATT", QUIETATT}, {"STEXTATT", STEXTATT}, {"QMSGATT", QMSGATT},
    {"DW_OPTIONS", DW_OPTIONS}, {"FCASE", FCASE}, {"ZM_SH_OPTIONS", ZM_SH_OPTIONS},
    {"ZM_SC_OPTIONS", ZM_SC_OPTIONS}, {"IND_OPTIONS", IND_OPTIONS},
    {"IND_PLACEMENT", IND_PLACEMENT}, {"SB_OPTIONS", SB_OPTIONS}, {"SMSGBKATT", SMSGBKATT},
    {"SMSGPOS", SMSGPOS}, {"ENTEXT_OPTION", ENTEXT_OPTION}, {"EXPHIDE_OPTION", EXPHIDE_OPTION},
    {"ZW_BORDSTYLE", ZW_BORDSTYLE}, {"ZW_BORDATT", ZW_BORDATT}, {"DA_CENTBREAK", DA_CENTBREAK},
    {"DBI4COMPATIBLE", DBI4COMPATIBLE}, {"GA_SELMASK", GA_SELMASK}, {"GA_SELATT", GA_SELATT},
    {"GA_CURMASK", GA_CURMASK}, {"GA_CURATT", GA_CURATT}, {"SK_NUMATT", SK_NUMATT},
    {"ZM_DISPLAY", ZM_DISPLAY}, {"EMPHASIS", EMPHASIS}, {"FE_KEEPATTRS", FE_KEEPATTRS},
    {"FE_SETATTRS", FE_SETATTRS}, {"FE_SWATTRS", FE_SWATTRS}, {"AC_KEEPATTRS", AC_KEEPATTRS},
    {"AC_SETATTRS", AC_SETATTRS}, {"AC_SWATTRS", AC_SWATTRS}, {"OP_SUBMENU", OP_SUBMENU},
    {"MB_HBUTDIST", MB_HBUTDIST}, {"MB_LINES_PROT", MB_LINES_PROT}, {"MB_SYSTEM", MB_SYSTEM},
    {"MB_BORDSTYLE", MB_BORDSTYLE}, {"MB_BORDATT", MB_BORDATT}, {"MB_DISPATT", MB_DISPATT},
    {"MB_FLDATT", MB_FLDATT}, {"SCR_KEY_OPT", SCR_KEY_OPT}, {"CHAR_VAL_OPT", CHAR_VAL_OPT},
    {"AUTO_TOGGLE", AUTO_TOGGLE}, {"WWTAB", WWTAB}, {"XMIT_LAST", XMIT_LAST},
    {"CLICK_TIME", CLICK_TIME}, {"MOUS_CRSR_MASK", MOUS_CRSR_MASK},
    {"MOUS_CRSR_ATTR", MOUS_CRSR_ATTR}, {"MOUS_CRSR_CHAR", MOUS_CRSR_CHAR},
    {"MESSAGE_WINDOW", MESSAGE_WINDOW}, {"DECIMAL_PLACES", DECIMAL_PLACES},
    {"TXT_SELECT_MASK", TXT_SELECT_MASK}, {"TXT_SELECT_ATTR", TXT_SELECT_ATTR},
    {"IXO5_COMPATIBLE", IXO5_COMPATIBLE}, {"CLOSELAST_OPT", CLOSELAST_OPT},
    {"LISTBOX_SELECTION", LISTBOX_SELECTION}, {"TOOLBAR_DISPLAY", TOOLBAR_DISPLAY},
    {"TOOLTIP_DISPLAY", TOOLTIP_DISPLAY}, {"WW_COMPATIBLE", WW_COMPATIBLE},
    {"MB_ACCATT", MB_ACCATT}, {"OCTAL_SUPPORT", OCTAL_SUPPORT}, {"JAVA_USE", JAVA_USE},
    {"CI_BYPASS_CACHE", CI_BYPASS_CACHE}, {"CI_BYPASS_LIBRARY", CI_BYPASS_LIBRARY},
    {"SM_MSGS", SM_MSGS}, {"UT_MSGS", UT_MSGS}, {"DM_MSGS", DM_MSGS}, {"TP_MSGS", TP_MSGS},
    {"WB_MSGS", WB_MSGS}, {"SM_MSG_OF", SM_MSG_OF}, {"UT_MSG_OF", UT_MSG_OF},
    {"DM_MSG_OF", DM_MSG_OF}, {"TP_MSG_OF", TP_MSG_OF}, {"WB_MSG_OF", WB_MSG_OF},
    {"MSG_DELETE", MSG_DELETE}, {"MSG_DEFAULT", MSG_DEFAULT}, {"MSG_ENVIRON", MSG_ENVIRON},
    {"MSG_FILENAME", MSG_FILENAME}, {"MSG_MEMORY", MSG_MEMORY}, {"MSG_FILEPTR", MSG_FILEPTR},
    {"MSG_NOREPLACE", MSG_NOREPLACE}, {"MSG_DSK", MSG_DSK}, {"MSG_INIT", MSG_INIT},
    {"MSG_QUIET", MSG_QUIET}, {"KEY_ROUTING", KEY_ROUTING}, {"KEY_GROUP", KEY_GROUP},
    {"KEY_XLATE", KEY_XLATE}, {"KEY_ROUTE_BITS", KEY_ROUTE_BITS}, {"VF_ROUTE", VF_ROUTE},
    {"VF_CARD", VF_CARD}, {"VF_WWRAP_1FIELD", VF_WWRAP_1FIELD}, {"XK_SHFT_1", XK_SHFT_1},
    {"XK_CTRL_1", XK_CTRL_1}, {"XK_ALT_1", XK_ALT_1}, {"XK_SHFT_2", XK_SHFT_2},
    {"XK_CTRL_2", XK_CTRL_2}, {"XK_ALT_2", XK_ALT_2}, {"SFTN", SFTN}, {"SFTP", SFTP},
    {"XCTL", XCTL}, {"HARD_HELP", HARD_HELP}, {"HARD_ITSEL", HARD_ITSEL},
};

TEST(SymConstTable, AgreesWithTheExportedHeaders) {
    for (const HeaderCase& c : kHeaderValues) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value_of(c.name), c.value);
    }
}

// Every key that the key-name reader knows by a plain name (letters and digits:
// logical keys, function-key families, Alt letters) has that key's code here.
TEST(SymConstTable, AgreesWithTheKeyNames) {
    int keys = 0;
    for (const SymbolicConstant& row : sym_const_rows()) {
        if (std::strchr(row.name, '_') != nullptr) continue;
        const int code = sm_key_integer(row.name);
        if (code < 0) continue;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(value_of(row.name), code);
        ++keys;
    }
    // 68 logical keys, ABORT, SFTN, SFTP, ALSYS, 26 Alt letters and 4 families of
    // 32 (or 64) function keys at least.
    EXPECT_GE(keys, 68 + 4 + 26 + 32 * 3 + 64);
}

TEST(SymConstLookup, FindsEveryRowByItsOwnName) {
    for (const SymbolicConstant& row : sym_const_rows()) {
        // A copy, so that the lookup compares texts, not addresses.
        const std::string name = row.name;
        EXPECT_EQ(sym_const_lookup(name.c_str()), row.value) << name;
    }
}

struct LookupCase {
    const char* what;
    const char* name;
    const char* want;  // null: not found
};
const LookupCase kLookups[] = {
    {"exact name", "EXIT", "259"},
    {"first row", "ABORT", "4097"},
    {"last row", "ZW_BORDSTYLE", "43"},
    {"text value", "PV_QUERYENDSESSION_YES", "PV_QUERYENDSESSION_YES"},
    {"negative value", "PR_E_ARGS", "-109"},
    {"lower case", "exit", nullptr},
    {"mixed case", "Exit", nullptr},
    {"lower-case text row", "def_sel_crsr", nullptr},
    {"prefix of a name", "EXI", nullptr},
    {"name with more after it", "EXITS", nullptr},
    {"trailing blank", "EXIT ", nullptr},
    {"leading blank", " EXIT", nullptr},
    {"empty name", "", nullptr},
    {"unknown name", "NO_SUCH_CONSTANT", nullptr},
    {"before the first row", "AAA", nullptr},
    {"after the last row", "ZZZ", nullptr},
};

TEST(SymConstLookup, AnswersEachCase) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(c.what);
        const char* got = sym_const_lookup(c.name);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.want);
        }
    }
    EXPECT_EQ(sym_const_lookup(nullptr), nullptr);
}

TEST(SymConstLookup, ReadsNoMoreThanOneCharacterPastTheLongestName) {
    // A name longer than 99 characters is refused without reading it to its end:
    // here the buffer holds 100 characters and no terminator, so reading further
    // runs off the allocation.
    const std::unique_ptr<char[]> unterminated(new char[SYM_CONST_NAME_MAX + 1]);
    std::memset(unterminated.get(), 'X', SYM_CONST_NAME_MAX + 1);
    std::memcpy(unterminated.get(), "EXIT", 4);
    EXPECT_EQ(sym_const_lookup(unterminated.get()), nullptr);
    // 99 characters are still looked up (and, being no constant, not found).
    std::string longest(SYM_CONST_NAME_MAX, 'Z');
    EXPECT_EQ(sym_const_lookup(longest.c_str()), nullptr);
    for (const SymbolicConstant& row : sym_const_rows()) {
        EXPECT_LE(std::strlen(row.name), SYM_CONST_NAME_MAX) << row.name;
    }
}

}  // namespace
