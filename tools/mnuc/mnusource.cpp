// Text sources of menu scripts: the parser. The script is built with the menu
// manager's own record operations, so a source is held to the same rules as
// menus built at run time. See mnusource.h.
#include "mnusource.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "interaction/menufile.h"
#include "interaction/menumgr.h"
#include "sm_keys.h"
#include "tools/sourceline.h"

namespace {

using tool_source::parse_number;
using tool_source::look_up;
using tool_source::Token;
using tool_source::Word;

// Words accepted after "item". The type may also be given as a number, so a type missing from this
// table can still reach item_line. "submenu" is also a property word; the two never clash because
// a type is looked up only as the second token and a property only as the first.
constexpr Word kItemTypes[] = {
    {"separator", MI_SEPARATOR},     {"submenu", MI_SUBMENU},         {"action", MI_ACTION_BTTN},
    {"toggle", MI_TOGGLE_BTTN},      {"windows_opt", MT_WINDOWS_OPT}, {"windows_list", MT_WINDOWS_LIST},
    {"edit_cut", MT_EDIT_CUT},       {"edit_delete", MT_EDIT_DELETE}, {"edit_paste", MT_EDIT_PASTE},
    {"edit_select", MT_EDIT_SELECT}, {"edit_copy", MT_EDIT_COPY},     {"edit_clear", MT_EDIT_CLEAR},
};

// Menu and item properties share one table, so a word found here may still not suit the current
// record; property_line checks that afterwards. Unlike item types, properties have no numeric
// form.
constexpr Word kProperties[] = {
    {"title", MN_TITLE},
    {"tear", MN_TEAR},
    {"external", MN_EXTERNAL},
    {"entry_fnc", MN_ENTRY_FNC},
    {"exit_fnc", MN_EXIT_FNC},
    {"name", MNI_NAME},
    {"label", MNI_LABEL},
    {"control", MNI_CONTROL},
    {"accel", MNI_ACCEL},
    {"show_accel", MNI_SHOW_ACCEL},
    {"sep_style", MNI_SEP_STYLE},
    {"submenu", MNI_SUBMENU},
    {"indicator", MNI_INDICATOR},
    {"active", MNI_ACTIVE},
    {"stat_text", MNI_STAT_TEXT},
    {"help_tag", MNI_HELP_TAG},
    {"is_help", MNI_IS_HELP},
    {"memo", MNI_MEMO},
    {"tm_class", MNI_TM_CLASS},
    {"mnemonic", MNI_MNEMONIC},
    {"accel_active", MNI_ACCEL_ACTIVE},
    {"right_2_left", MNI_RIGHT_2_LEFT},
    {"display_on", MNI_DISPLAY_ON},
    {"order", MNI_ORDER},
    {"act_pixmap", MNI_ACT_PIXMAP},
    {"inact_pixmap", MNI_INACT_PIXMAP},
    {"arm_pixmap", MNI_ARM_PIXMAP},
    {"tool_tip", MNI_TOOL_TIP},
    {"ext_help_tag", MNI_EXT_HELP_TAG},
    {"hot_pixmap", MNI_HOT_PIXMAP},
    {"button_label", MNI_BUTTON_LABEL},
    {"toolbar_name", MNI_TOOLBAR_NAME},
};

// Base styles only. int_value strips a "+menubreak" ending before it searches here, so the
// combined forms need no entries.
constexpr Word kSeparatorStyles[] = {
    {"single", SEP_SINGLE},
    {"double", SEP_DOUBLE},
    {"noline", SEP_NOLINE},
    {"single_dashed", SEP_SINGLE_DASHED},
    {"double_dashed", SEP_DOUBLE_DASHED},
    {"etchedin", SEP_ETCHEDIN},
    {"etchedout", SEP_ETCHEDOUT},
    {"etchedin_dashed", SEP_ETCHEDIN_DASHED},
    {"etchedout_dashed", SEP_ETCHEDOUT_DASHED},
};

constexpr Word kDisplayPlaces[] = {
    {"menu", DISPLAY_MENU},
    {"neither", DISPLAY_NEITHER},
    {"both", DISPLAY_BOTH},
    {"tool", DISPLAY_TOOL},
};

// Turns a type back into its source word for messages. A type that was given as a number and is
// not in the table gives "unknown", so the result is never null.
const char* type_word(int type) {
    for (const Word& w : kItemTypes) {
        if (w.value == type) return w.word;
    }
    return "unknown";
}

// Holds the state carried from line to line: the current menu and item decide where a property
// goes. A bad line is recorded and parsing goes on, so one run can report several errors. The
// script keeps whatever the good lines built, so a caller must check the error count before using
// it.
class Parser {
public:
    Parser(const std::string& path, MenuScript* script, std::vector<std::string>* errors)
        : path_(path), script_(script), errors_(errors) {}

    // Takes one source line without its newline. The number is stored first because fail() puts it
    // in the message. Lines without tokens are skipped. A quoted "menu" or "item" is not a
    // keyword: it falls through to property_line, which refuses it.
    void line(const std::string& text, int number) {
        line_ = number;
        std::vector<Token> tokens;
        if (!tokenize(text, &tokens) || tokens.empty()) return;
        const std::string& keyword = tokens[0].text;
        if (!tokens[0].quoted && keyword == "menu") {
            menu_line(tokens);
        } else if (!tokens[0].quoted && keyword == "item") {
            item_line(tokens);
        } else {
            property_line(tokens);
        }
    }

    // Counts this parser's own errors, which can differ from the size of the caller's list if that
    // held entries before.
    int error_count() const { return errors_count_; }

private:
    void fail(const std::string& what) {
        errors_->push_back(path_ + ":" + std::to_string(line_) + ": " + what);
        ++errors_count_;
    }

    // Passes the tokenizer's message through fail() so that it gains the path and line number.
    bool tokenize(const std::string& text, std::vector<Token>* tokens) {
        std::string error;
        if (tool_source::tokenize(text, tokens, &error)) return true;
        fail(error);
        return false;
    }

    // Checks a text before it goes to the record operations. The length is counted in bytes, and
    // exactly MNF_STRING_MAX is still accepted.
    bool text_fits(const std::string& text) {
        if (text.size() > static_cast<size_t>(MNF_STRING_MAX)) {
            fail("a text longer than " + std::to_string(MNF_STRING_MAX) + " characters");
            return false;
        }
        // Texts are handed on through c_str(), so a zero byte inside one would silently cut it
        // short there.
        if (std::memchr(text.data(), 0, text.size()) != nullptr) {
            fail("a text cannot hold a zero byte");
            return false;
        }
        return true;
    }

    void menu_line(const std::vector<Token>& tokens) {
        if (tokens.size() != 2) {
            fail("expected: menu NAME");
            return;
        }
        if (!text_fits(tokens[1].text)) return;
        MenuDef* menu = nullptr;
        const int result = mnu_menu_create_in(script_, tokens[1].text.c_str(), &menu);
        if (result == MNERR_DATA) {
            fail("the script has a menu named \"" + tokens[1].text + "\" already");
            return;
        }
        if (result != MNERR_OK) {
            fail("out of memory");
            return;
        }
        // The current menu changes only once the new one exists. Clearing the item sends the
        // properties that follow to the menu itself, until its first item line.
        menu_ = menu;
        item_ = nullptr;
    }

    void item_line(const std::vector<Token>& tokens) {
        if (tokens.size() < 2 || tokens.size() > 3) {
            fail("expected: item TYPE [NAME]");
            return;
        }
        if (menu_ == nullptr) {
            fail("an item outside a menu");
            return;
        }
        int type = 0;
        // The word table is tried first, then a number. A quoted type is refused even if its text
        // matches a word.
        if (tokens[1].quoted || (!look_up(kItemTypes, tokens[1].text, &type) && !parse_number(tokens[1].text, &type))) {
            fail("\"" + tokens[1].text + "\" is not an item type");
            return;
        }
        // Needed because a number can name any type: asking whether the type takes MNI_TYPE
        // filters out those that cannot be made.
        if (mnu_item_takes(type, MNI_TYPE) == 0) {
            fail("items of type " + tokens[1].text + " cannot be made");
            return;
        }
        MenuItemDef* item = nullptr;
        if (tokens.size() == 2) {
            // An unnamed item: a script may hold several, as items read from
            // files may come without a name.
            item = mnu_item_append(menu_, type, mnu_item_default_flags(menu_, type));
            if (item == nullptr) {
                fail("out of memory");
                return;
            }
            item_ = item;
            return;
        }
        const std::string& name = tokens[2].text;
        if (!text_fits(name)) return;
        const int result = mnu_item_create_in(menu_, nullptr, type, name.c_str(), &item);
        if (result == MNERR_DATA) {
            fail("the menu has an item named \"" + name + "\" already");
            return;
        }
        if (result != MNERR_OK) {
            fail("out of memory");
            return;
        }
        item_ = item;
    }

    // The integer value of a property's text.
    bool int_value(int property, const Token& token, int* value) {
        const std::string& text = token.text;
        // A number is tried before a key name. A quoted text skips this branch and ends at the
        // plain number check below, so key names must be written without quotes.
        if (property == MNI_ACCEL && !token.quoted && !parse_number(text, value)) {
            *value = sm_key_integer(text.c_str());
            if (*value < 0) {
                fail("\"" + text + "\" is not a key");
                return false;
            }
        } else if (property == MNI_SEP_STYLE && !parse_number(text, value)) {
            std::string style = text;
            int extra = 0;
            const std::string suffix = "+menubreak";
            // The size test keeps the unsigned subtraction from wrapping. "single+menubreak" has
            // 16 characters and the suffix 10, so stem is 6 and "single" is left. A bare
            // "+menubreak" gives stem 0, stays whole and is refused as a style.
            const size_t stem = style.size() > suffix.size() ? style.size() - suffix.size() : 0;
            if (stem > 0 && style.compare(stem, suffix.size(), suffix) == 0) {
                style.resize(stem);
                extra = SEP_MENUBREAK;
            }
            if (!look_up(kSeparatorStyles, style, value)) {
                fail("\"" + text + "\" is not a separator style");
                return false;
            }
            *value |= extra;
        } else if (property == MNI_DISPLAY_ON && !parse_number(text, value)) {
            if (!look_up(kDisplayPlaces, text, value)) {
                fail("\"" + text + "\" is not a display placement");
                return false;
            }
        } else if (!parse_number(text, value)) {
            fail("\"" + text + "\" is not a number");
            return false;
        }
        // This also covers a value that came from a key name. Both ends are allowed, but -32768 is
        // not.
        if ((property == MNI_ACCEL || property == MNI_MNEMONIC || property == MNI_ORDER) &&
            (*value < -32767 || *value > 32767)) {
            fail(std::to_string(*value) + " is outside -32767 to 32767");
            return false;
        }
        return true;
    }

    void property_line(const std::vector<Token>& tokens) {
        const Token& keyword = tokens[0];
        int property = 0;
        if (keyword.quoted || !look_up(kProperties, keyword.text, &property)) {
            fail("\"" + keyword.text + "\" is not a property");
            return;
        }
        if (tokens.size() != 2) {
            fail("expected: " + keyword.text + " VALUE");
            return;
        }
        if (menu_ == nullptr) {
            fail(keyword.text + " outside a menu");
            return;
        }
        int value = 0;
        const char* text = nullptr;
        // Kind 's' properties take the token's text, quoted or not; others go through int_value.
        // The one that does not apply stays null or 0, and both are passed to the setter.
        if (mnu_property_kind(property) == 's') {
            if (!text_fits(tokens[1].text)) return;
            text = tokens[1].text.c_str();
        } else if (!int_value(property, tokens[1], &value)) {
            return;
        }
        int result;
        // Once a menu has an item, properties go to the latest item, so the menu's own properties
        // must come before its first item line.
        if (item_ != nullptr) {
            if (!mnu_item_takes(item_->type, property)) {
                fail(keyword.text + " does not apply to " + type_word(item_->type) + " items");
                return;
            }
            // Setting a name must not create a duplicate. With items "a" and "b", naming the
            // second "a" finds the first and is refused, while naming it "b" finds itself and
            // passes.
            if (property == MNI_NAME) {
                MenuItemDef* other = mnu_item_find(menu_, text);
                if (other != nullptr && other != item_) {
                    fail("the menu has an item named \"" + tokens[1].text + "\" already");
                    return;
                }
            }
            result = mnu_item_property_set(item_, property, value, text, nullptr);
        } else {
            result = mnu_menu_property_set(menu_, property, value, text, nullptr);
            // MNERR_DATA alone does not tell an unsuitable property from a bad value. If reading
            // the property fails too, the menu does not have it; otherwise the value is at fault
            // and is reported below. The read may overwrite value and text, which are not used
            // again.
            if (result == MNERR_DATA && mnu_menu_property_get(menu_, property, &value, &text) != MNERR_OK) {
                fail(keyword.text + " does not apply to menus");
                return;
            }
        }
        if (result == MNERR_DATA) {
            fail("\"" + tokens[1].text + "\" is not a value of " + keyword.text);
        } else if (result == MNERR_READ_ONLY) {
            fail(keyword.text + " cannot be set");
        } else if (result != MNERR_OK) {
            fail("out of memory");
        }
    }

    std::string path_;
    // Borrowed, like the error list: the parser adds to both and frees neither.
    MenuScript* script_;
    std::vector<std::string>* errors_;
    // Null until the first successful menu line, which is how items and properties outside a menu
    // are detected.
    MenuDef* menu_ = nullptr;
    MenuItemDef* item_ = nullptr;
    int line_ = 0;
    int errors_count_ = 0;
};

}  // namespace

// Returns the number of errors, 0 meaning that the whole text was accepted. Messages are appended
// to the list, which must not be null.
int mnu_source_parse_text(const std::string& path, const std::string& text, MenuScript* script,
                          std::vector<std::string>* errors) {
    Parser parser(path, script, errors);
    std::istringstream in(text);
    std::string line;
    // Incremented before use, so the first line is reported as 1. Blank and comment lines count
    // too, which keeps the numbers in step with an editor.
    int number = 0;
    while (std::getline(in, line)) parser.line(line, ++number);
    return parser.error_count();
}

// An unreadable file counts as one error, reported without a line number, and leaves the script
// untouched.
int mnu_source_parse_file(const std::string& path, MenuScript* script, std::vector<std::string>* errors) {
    std::string text;
    if (!tool_source::read_source(path, &text)) {
        errors->push_back(path + ": cannot be read");
        return 1;
    }
    return mnu_source_parse_text(path, text, script, errors);
}
