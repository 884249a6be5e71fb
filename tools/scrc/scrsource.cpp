// Text sources of screens: the parser, and the screen built from a source with
// the runtime's record constructors and written with its screen writer. See
// scrsource.h for the language.
//
// The screen writer has no writer of its own for the control-string record
// (type 32, the executive's part): while a source is saved, the part slot holds
// a writer of the source's bindings in the record's stored layout:
//
//   count n (record header), n keys (2 bytes each), then for each key in the
//   same order: one length byte L, and L - 1 bytes: the control string and its
//   terminator, then the label and its terminator when there is one.
#include "scrsource.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>

#include "foundation/errmsg.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "report/rwevent.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/scrwrite.h"
#include "screens/splitter.h"
#include "screens/symconst.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "sm_screen.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "tm/tm.h"
#include "tm/tmnames.h"
#include "tools/sourceline.h"

namespace {

// The names of the eight foreground colours.
bool is_foreground_name(const std::string& name) {
    static const std::set<std::string> kNames{"BLACK", "BLUE", "GREEN", "CYAN", "RED", "MAGENTA", "YELLOW", "WHITE"};
    return kNames.count(name) != 0;
}

using tool_source::parse_number;
using tool_source::look_up;
using tool_source::Token;
using tool_source::Word;

// Limits of the stored format.
constexpr int kByteMax = 255;               // lines, columns, lengths, element counts
constexpr int kMaximumMax = 32766;          // the largest maximum a screen file stores (larger: unlimited)
constexpr size_t kItemTextMax = 252;        // an attribute record: length, code, text, terminator
constexpr size_t kNameMax = 31;             // whole names
constexpr size_t kControlBytesMax = 254;    // what one length byte can count after itself
constexpr int kBorderStyles = 10;
// Transaction-manager properties: stored as add-in list records whose list
// number is the property id less kTmPropertyBase.
constexpr int kTmPropertyItem = ED_ADDIN_LIST;
constexpr int kTmPropertyBase = 1024;
constexpr size_t kTmTextMax = TM_PROP_TEXT_MAX;
constexpr int kLinkWidget = WT_TM_LINK;

// Attribute codes written here (the ED_ constants less 768).
constexpr int kCodeName = 1;               // an object's name
constexpr int kCodeRangeLow = 2;
constexpr int kCodeRangeHigh = 3;
constexpr int kCodeStatusText = 6;
constexpr int kCodeValidation = 7;          // a field's validation function
constexpr int kCodeScreenExit = 7;          // a screen's exit function
constexpr int kCodeHelpScreen = 9;
constexpr int kCodeTitle = 36;
constexpr int kCodeEntry = 37;              // entry function of a screen or field
constexpr int kCodeKey = 39;                // the key a push button answers
constexpr int kCodeZelSource = 40;
constexpr int kCodeFieldExit = 50;
constexpr int kCodeNullEdit = 52;           // the null edit: 'n', then the null text
constexpr int kCodeNextField = 4;           // where tabbing goes from the field
constexpr int kCodePrevField = 49;          // where back-tabbing goes from the field

constexpr Word kEdits[] = {
    {"all", EDIT_N_ALL},         {"digits", EDIT_N_DIGIT},   {"yesno", EDIT_N_YES_NO},
    {"alpha", EDIT_N_ALPHA},     {"numeric", EDIT_N_NUMERIC}, {"alphanum", EDIT_N_ALPHNUM},
};

constexpr Word kWidgets[] = {
    {"text", WT_TEXT},
    {"dynamic_label", WT_DYNAMIC_LABEL},
    {"push_button", WT_PUSH_BUTTON},
    {"toggle_button", WT_TOGGLE_BUTTON},
    {"radio_button", WT_RADIO_BUTTON},
    {"check_box", WT_CHECK_BOX},
    {"option_menu", WT_OPTION_MENU},
    {"list_box", WT_LIST_BOX},
    {"combo_box", WT_COMBO_BOX},
};

constexpr Word kSelections[] = {
    {"any", 0},
    {"exactly_one", GP_SINGLE},
    {"at_most_one", GP_SINGLE | GP_ZERO_OR_ONE},
};

// Data sources of details.
constexpr Word kDetailSources[] = {
    {"sql", 15}, {"cursor", 16}, {"receive", 17}, {"tm", 27}, {"function", 31},
};

// Statements of a report's statement lists and their kinds.
constexpr Word kStatements[] = {
    {"print", RW_STMT_PRINT},         {"subreport", RW_STMT_SUBREPORT}, {"call", RW_STMT_CALL_ZEL},
    {"call_function", RW_STMT_CALL_FUNCTION}, {"end_page", RW_STMT_END_PAGE},
};

// Value kinds of report widgets.
constexpr Word kReportValues[] = {
    {"screen", RW_VALUE_SCREEN}, {"page_counter", RW_VALUE_PAGE_COUNTER}, {"source", RW_VALUE_SOURCE},
    {"list", RW_VALUE_LIST},     {"sum", RW_VALUE_SUM},
};

constexpr Word kReportContexts[] = {{"group", 1}, {"page", 2}};

constexpr Word kMemberClasses[] = {{"string", RW_CLASS_STRING}, {"int", RW_CLASS_INT}, {"flag", RW_CLASS_FLAG}};
constexpr int kMemberIndexMax = 255;

constexpr Word kProtections[] = {
    {"entry", PROT_EPROTECT},
    {"tab", PROT_TPROTECT},
    {"clear", PROT_CPROTECT},
    {"validation", PROT_VPROTECT},
};

bool is_whole_name(const std::string& name) {
    if (name.empty() || name.size() > kNameMax) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '.') return false;
    }
    return true;
}

// The add-in attributes that give an object's size in pixels.
constexpr int kPixelWidthAttr = 39;
constexpr int kPixelHeightAttr = 40;

ScrSourceItem text_item(int code, const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return ScrSourceItem{code, std::move(data)};
}

// What the statements that describe an object apply to.
enum class Current { kNone, kField, kLabel, kBox, kGroup, kView, kSplitter, kGrid };

constexpr Word kGridColumnTitles[] = {{"none", 0}, {"numbers", 1}, {"letters", 2}, {"texts", 3}};
constexpr Word kGridRowTitles[] = {{"none", 0}, {"numbers", 1}, {"first_column", 2}};
constexpr int kGridUnlimited = 32767;   // a grid's maximum as the screen file keeps "no limit"
constexpr int kGridTextWidget = 2;      // the single-line text a grid's text column is

class Parser {
public:
    Parser(const std::string& path, ScrSource* source, std::vector<std::string>* errors)
        : path_(path), source_(source), errors_(errors) {}

    void line(const std::string& text, int number) {
        line_ = number;
        std::vector<Token> tokens;
        if (!tokenize(text, &tokens) || tokens.empty()) return;
        if (tokens[0].quoted) {
            fail("a statement starts with a keyword, not a quoted text");
            return;
        }
        const std::string& keyword = tokens[0].text;
        if (keyword == "screen") {
            screen_line(tokens);
            return;
        }
        if (!have_screen_) {
            fail("the first statement must be \"screen LINES COLUMNS\"");
            have_screen_ = true;  // report this once
            return;
        }
        if (screen_statement(keyword, tokens)) return;
        if (report_statement(keyword, tokens)) {
            current_ = Current::kNone;
            return;
        }
        if (keyword == "field") {
            field_line(tokens);
        } else if (keyword == "label") {
            label_line(tokens);
        } else if (keyword == "box") {
            box_line(tokens);
        } else if (keyword == "chart") {
            chart_line(tokens);
        } else if (keyword == "group") {
            group_line(tokens);
        } else if (keyword == "link") {
            link_line(tokens);
        } else if (keyword == "table_view") {
            view_line(tokens);
        } else if (keyword == "grid") {
            grid_line(tokens);
        } else if (current_ == Current::kGrid) {
            grid_property(keyword, tokens);
        } else if (keyword == "attr") {
            attr_line(tokens);
        } else if (keyword == "tm") {
            tm_line(tokens);
        } else if (keyword == "splitter") {
            splitter_line(tokens);
        } else if (keyword == "pane" && current_ == Current::kSplitter) {
            pane_line(tokens);
        } else if ((keyword == "row" || keyword == "column") && current_ == Current::kSplitter) {
            size_line(tokens);
        } else if (keyword == "setting" && current_ == Current::kBox && source_->boxes.back().chart) {
            chart_setting(tokens);
        } else if (current_ == Current::kField) {
            field_property(keyword, tokens);
        } else if (current_ == Current::kGroup) {
            group_property(keyword, tokens);
        } else {
            fail("\"" + keyword + "\" is not a statement here");
        }
    }

    // Checks that need the whole source.
    void finish() {
        if (!have_screen_ || source_->lines == 0) {
            line_ = 1;
            if (errors_count_ == 0) fail("the source describes no screen (\"screen LINES COLUMNS\" is missing)");
            return;
        }
        for (const ScrSourceField& f : source_->fields) {
            line_ = f.source_line;
            const int last_line = f.line + (f.elements - 1) * f.line_step;
            const int last_column = f.column + (f.elements - 1) * f.column_step;
            if (last_line < 0 || last_line >= source_->lines || last_column < 0 ||
                last_column + f.length > source_->columns) {
                fail("field \"" + f.name + "\" does not fit on the screen");
            } else if (on_border(f.line, f.column, last_line, last_column + f.length - 1)) {
                fail("field \"" + f.name + "\" lies on the border");
            }
        }
        for (const ScrSourceLabel& l : source_->labels) {
            line_ = l.source_line;
            if (on_border(l.line, l.column, l.line, l.column + static_cast<int>(l.text.size()) - 1)) {
                fail("the label lies on the border");
            }
        }
        for (const ScrSourceBox& b : source_->boxes) {
            line_ = b.source_line;
            if (on_border(b.top, b.left, b.bottom, b.right)) fail("the box lies on the border");
            if (b.grid) grid_check(b);
        }
        button_check(source_->default_button, source_->default_button_line);
        button_check(source_->cancel_button, source_->cancel_button_line);
    }

    // A default or cancel button names a push button of the screen.
    void button_check(const std::string& button, int line) {
        if (button.empty()) return;
        line_ = line;
        for (const ScrSourceField& f : source_->fields)
            if (f.name == button) {
                if (f.widget != WT_PUSH_BUTTON) fail("field \"" + button + "\" is not a push button");
                return;
            }
        fail("there is no field \"" + button + "\"");
    }

    int error_count() const { return errors_count_; }

private:
    // A screen's border takes its first and last line and column, where the
    // display draws the frame and nothing of the screen's contents.
    bool on_border(int top, int left, int bottom, int right) const {
        if (!source_->border) return false;
        return top < 1 || left < 1 || bottom > source_->lines - 2 || right > source_->columns - 2;
    }

    void fail(const std::string& what) {
        errors_->push_back(path_ + ":" + std::to_string(line_) + ": " + what);
        ++errors_count_;
    }

    bool tokenize(const std::string& text, std::vector<Token>* tokens) {
        std::string error;
        if (tool_source::tokenize(text, tokens, &error)) return true;
        fail(error);
        return false;
    }

    bool arity(const std::vector<Token>& tokens, size_t least, size_t most, const char* form) {
        const size_t n = tokens.size() - 1;
        if (n >= least && n <= most) return true;
        fail(std::string("expected: ") + form);
        return false;
    }

    bool number(const Token& token, int low, int high, const char* what, int* value) {
        if (token.quoted || !parse_number(token.text, value)) {
            fail(std::string(what) + " \"" + token.text + "\" is not a number");
            return false;
        }
        if (*value < low || *value > high) {
            fail(std::string(what) + " " + token.text + " is outside " + std::to_string(low) + ".." +
                 std::to_string(high));
            return false;
        }
        return true;
    }

    // A display attribute: a number, or constant names joined by "|". Names that
    // give no foreground colour take WHITE: the colour bits of black are 0, so
    // "HILIGHT" alone would be black on the terminal's black background.
    bool attribute(const Token& token, uint32_t* value) {
        int n = 0;
        if (!token.quoted && parse_number(token.text, &n)) {
            if (n < 0 || n > 0xFFFF) {
                fail("attribute " + token.text + " is outside 0..65535");
                return false;
            }
            *value = static_cast<uint32_t>(n);
            return true;
        }
        uint32_t sum = 0;
        std::stringstream parts(token.text);
        std::string part;
        bool any = false;
        bool foreground = false;
        while (std::getline(parts, part, '|')) {
            if (is_foreground_name(part)) foreground = true;
            const char* found = sym_const_lookup(part.c_str());
            int bits = 0;
            if (part.empty() || found == nullptr || !parse_number(found, &bits) || bits < 0 || bits > 0xFFFF) {
                fail("\"" + part + "\" is not a display attribute");
                return false;
            }
            sum |= static_cast<uint32_t>(bits);
            any = true;
        }
        if (!any) {
            fail("an attribute is missing");
            return false;
        }
        *value = foreground ? sum : sum | WHITE;
        return true;
    }

    bool key(const Token& token, int* value) {
        *value = token.quoted ? -1 : sm_key_integer(token.text.c_str());
        if (*value <= 0) {
            fail("\"" + token.text + "\" is not a key");
            return false;
        }
        return true;
    }

    bool item_text(const Token& token, const char* what) {
        if (token.text.size() <= kItemTextMax) return true;
        fail(std::string(what) + " is longer than " + std::to_string(kItemTextMax) + " characters");
        return false;
    }

    bool name(const Token& token, const char* what) {
        if (!token.quoted && is_whole_name(token.text)) return true;
        fail(std::string(what) + " \"" + token.text + "\" is not a name");
        return false;
    }

    // Records a screen property that may be given once.
    bool once(const std::string& keyword) {
        if (screen_given_.insert(keyword).second) return true;
        fail("\"" + keyword + "\" is given twice");
        return false;
    }

    void screen_line(const std::vector<Token>& tokens) {
        if (have_screen_ && source_->lines != 0) {
            fail("a source describes one screen");
            return;
        }
        have_screen_ = true;
        if (!arity(tokens, 2, 2, "screen LINES COLUMNS")) return;
        int lines = 0, columns = 0;
        if (!number(tokens[1], 1, kByteMax, "lines", &lines) || !number(tokens[2], 1, kByteMax, "columns", &columns)) {
            return;
        }
        source_->lines = lines;
        source_->columns = columns;
    }

    // The statements of the screen itself; false when keyword is none of them.
    bool screen_statement(const std::string& keyword, const std::vector<Token>& tokens) {
        if (keyword == "border") {
            if (!arity(tokens, 0, 1, "border [STYLE]") || !once(keyword)) return true;
            int style = 0;
            if (tokens.size() == 2 && !number(tokens[1], 0, kBorderStyles - 1, "border style", &style)) return true;
            source_->border = true;
            source_->border_style = style;
        } else if (keyword == "title") {
            if (!arity(tokens, 1, 1, "title TEXT") || !once(keyword) || !item_text(tokens[1], "the title")) return true;
            source_->items.push_back(text_item(kCodeTitle, tokens[1].text));
        } else if (keyword == "background") {
            uint32_t value = 0;
            if (!arity(tokens, 1, 1, "background ATTRIBUTE") || !once(keyword) || !attribute(tokens[1], &value)) {
                return true;
            }
            source_->background = static_cast<int32_t>(value);
        } else if (keyword == "dialog") {
            if (arity(tokens, 0, 0, "dialog") && once(keyword)) source_->flags |= SCR_DIALOG;
        } else if (keyword == "screen_entry" || keyword == "screen_exit") {
            if (!arity(tokens, 1, 1, "screen_entry|screen_exit FUNCTION") || !once(keyword) ||
                !name(tokens[1], "function")) {
                return true;
            }
            source_->items.push_back(text_item(keyword == "screen_entry" ? kCodeEntry : kCodeScreenExit, tokens[1].text));
        } else if (keyword == "zel") {
            if (!arity(tokens, 1, 1, "zel TEXT") || !item_text(tokens[1], "a Zel line")) return true;
            source_->items.push_back(text_item(kCodeZelSource, tokens[1].text));
        } else if (keyword == "default_button" || keyword == "cancel_button") {
            if (!arity(tokens, 1, 1, (keyword + " FIELD").c_str()) || !once(keyword) || !name(tokens[1], "field")) return true;
            const bool is_default = keyword == "default_button";
            (is_default ? source_->default_button : source_->cancel_button) = tokens[1].text;
            (is_default ? source_->default_button_line : source_->cancel_button_line) = line_;
        } else if (keyword == "control") {
            control_line(tokens);
        } else {
            return false;
        }
        return true;
    }

    void control_line(const std::vector<Token>& tokens) {
        if (!arity(tokens, 2, 3, "control KEY TEXT [LABEL]")) return;
        ScrSourceControl control{};
        if (!key(tokens[1], &control.key)) return;
        control.text = tokens[2].text;
        if (tokens.size() == 4) control.label = tokens[3].text;
        if (control.text.empty()) {
            fail("a control string is empty");
            return;
        }
        const size_t bytes = control.text.size() + 1 + (control.label.empty() ? 0 : control.label.size() + 1);
        if (bytes > kControlBytesMax) {
            fail("the control string and its label are longer than " + std::to_string(kControlBytesMax - 2) +
                 " characters");
            return;
        }
        for (const ScrSourceControl& c : source_->controls) {
            if (c.key == control.key) {
                fail("key " + tokens[1].text + " has a control string already");
                return;
            }
        }
        source_->controls.push_back(std::move(control));
    }

    // ---- The report structure ----

    // The statements of a report screen's structure; false when keyword is
    // none of them.
    bool report_statement(const std::string& keyword, const std::vector<Token>& tokens) {
        int kind = 0;
        if (keyword == "report") {
            if (!arity(tokens, 0, 1, "report [NAME]")) return true;
            if (tokens.size() == 2 && !name(tokens[1], "report name")) return true;
            last_report_ = add_object(RW_REPORT, -1, 0, tokens.size() == 2 ? tokens[1].text : "");
            last_format_ = last_detail_ = last_group_ = -1;
            statements_ = -1;
        } else if (keyword == "parameter") {
            if (!arity(tokens, 1, 1, "parameter NAME") || !name(tokens[1], "parameter name") ||
                !need(last_report_, "a parameter follows a \"report\" line")) {
                return true;
            }
            add_object(RW_PARAMETER, last_report_, 1, tokens[1].text);
        } else if (keyword == "format") {
            if (!arity(tokens, 0, 1, "format [NAME]") || !need(last_report_, "a format follows a \"report\" line")) {
                return true;
            }
            if (tokens.size() == 2 && !name(tokens[1], "format name")) return true;
            last_format_ = add_object(RW_FORMAT, last_report_, 0, tokens.size() == 2 ? tokens[1].text : "");
            last_detail_ = last_group_ = -1;
            statements_ = -1;
        } else if (keyword == "page_header" || keyword == "page_footer") {
            if (!arity(tokens, 0, 0, "page_header|page_footer") ||
                !need(last_format_, "page statements follow a \"format\" line")) {
                return true;
            }
            statements_ = last_format_;
            statements_list_ = keyword == "page_header" ? 0 : 1;
        } else if (keyword == "detail" || keyword == "instance") {
            detail_line(keyword, tokens);
        } else if (keyword == "break") {
            if (!arity(tokens, 1, 1, "break FIELD") || !need(last_detail_, "a break follows a \"detail\" line")) {
                return true;
            }
            if (tokens[1].text.empty()) {
                fail("a break names its field");
                return true;
            }
            last_group_ = add_object(RW_GROUP, last_detail_, 1, "");
            source_->report[static_cast<size_t>(last_group_)].text = tokens[1].text;
            statements_ = -1;
        } else if (keyword == "header" || keyword == "footer") {
            if (!arity(tokens, 0, 0, "header|footer") || !need(last_group_, "group statements follow a \"break\" line")) {
                return true;
            }
            statements_ = last_group_;
            statements_list_ = keyword == "header" ? 1 : 2;
        } else if (look_up(kStatements, keyword, &kind)) {
            statement_line(keyword, kind, tokens);
        } else if (keyword == "member") {
            member_line(tokens);
        } else {
            return false;
        }
        return true;
    }

    // A report object needs the object it belongs to.
    bool need(int owner, const char* what) {
        if (owner >= 0) return true;
        fail(what);
        return false;
    }

    int add_object(int type, int owner, int list, const std::string& object_name) {
        ScrSourceReportObject o{type, owner, list, object_name, 0, 0, "", {}};
        source_->report.push_back(std::move(o));
        last_object_ = static_cast<int>(source_->report.size()) - 1;
        return last_object_;
    }

    void detail_line(const std::string& keyword, const std::vector<Token>& tokens) {
        int source = 0;
        std::string text;
        if (keyword == "instance") {
            if (!arity(tokens, 0, 0, "instance")) return;
        } else {
            if (!arity(tokens, 1, 2, "detail SOURCE [TEXT]")) return;
            if (tokens[1].quoted || !look_up(kDetailSources, tokens[1].text, &source)) {
                fail("\"" + tokens[1].text + "\" is not a data source (sql, cursor, receive, tm, function)");
                return;
            }
            if (tokens.size() == 3) text = tokens[2].text;
        }
        if (!need(last_format_, "a detail follows a \"format\" line")) return;
        last_detail_ = add_object(RW_DETAIL, last_format_, 2, "");
        ScrSourceReportObject& d = source_->report.back();
        d.kind = keyword == "instance" ? RW_DETAIL_INSTANCE : RW_DETAIL_DETAIL;
        d.source = source;
        d.text = text;
        last_group_ = -1;
        statements_ = last_detail_;
        statements_list_ = 0;
    }

    void statement_line(const std::string& keyword, int kind, const std::vector<Token>& tokens) {
        if (kind == RW_STMT_END_PAGE) {
            if (!arity(tokens, 0, 0, "end_page")) return;
        } else if (!arity(tokens, 1, 1, (keyword + " TEXT").c_str())) {
            return;
        }
        if (!need(statements_, "a statement follows a detail, instance, page_header, page_footer, header or footer line")) {
            return;
        }
        const int owner = statements_;
        add_object(RW_STATEMENT, owner, statements_list_, "");
        ScrSourceReportObject& s = source_->report.back();
        s.kind = kind;
        if (tokens.size() == 2) s.text = tokens[1].text;
    }

    void member_line(const std::vector<Token>& tokens) {
        if (!arity(tokens, 3, 3, "member string|int|flag INDEX VALUE") ||
            !need(last_object_, "a member follows the report object it belongs to")) {
            return;
        }
        int cls = 0, index = 0;
        if (tokens[1].quoted || !look_up(kMemberClasses, tokens[1].text, &cls)) {
            fail("\"" + tokens[1].text + "\" is not a member class (string, int, flag)");
            return;
        }
        if (!number(tokens[2], 0, kMemberIndexMax, "member index", &index)) return;
        ScrSourceReportObject& o = source_->report[static_cast<size_t>(last_object_)];
        ScrSourceMember m{rw_member(index, cls, o.type), cls == RW_CLASS_STRING, 0, ""};
        if (m.is_text) {
            m.text = tokens[3].text;
        } else if (!number(tokens[3], cls == RW_CLASS_FLAG ? 0 : INT_MIN, cls == RW_CLASS_FLAG ? 1 : INT_MAX, "member value",
                           &m.value)) {
            return;
        }
        o.members.push_back(std::move(m));
    }

    // A position (row, column) on the screen.
    bool position(const Token& row, const Token& column, int* line, int* col) {
        return number(row, 0, source_->lines - 1, "row", line) && number(column, 0, source_->columns - 1, "column", col);
    }

    void field_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 4, 4, "field NAME ROW COLUMN LENGTH")) return;
        ScrSourceField f;
        f.attribute = WHITE;
        f.source_line = line_;
        if (!(tokens[1].text == "-" && !tokens[1].quoted)) {
            if (!name(tokens[1], "field name")) return;
            f.name = tokens[1].text;
            if (!field_names_.insert(f.name).second) {
                fail("field \"" + f.name + "\" is described twice");
                return;
            }
        }
        if (!position(tokens[2], tokens[3], &f.line, &f.column)) return;
        if (!number(tokens[4], 1, kByteMax, "length", &f.length)) return;
        if (f.column + f.length > source_->columns) {
            fail("the field runs past the screen's last column");
            return;
        }
        source_->fields.push_back(std::move(f));
        current_ = Current::kField;
    }

    void label_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 3, 4, "label ROW COLUMN TEXT [ATTRIBUTE]")) return;
        ScrSourceLabel l{};
        l.attribute = WHITE;
        l.source_line = line_;
        if (!position(tokens[1], tokens[2], &l.line, &l.column)) return;
        l.text = tokens[3].text;
        if (l.text.empty() || l.text.find('\n') != std::string::npos) {
            fail("a label is one line of at least one character");
            return;
        }
        if (l.column + static_cast<int>(l.text.size()) > source_->columns) {
            fail("the label runs past the screen's last column");
            return;
        }
        if (tokens.size() == 5 && !attribute(tokens[4], &l.attribute)) return;
        source_->labels.push_back(std::move(l));
        current_ = Current::kLabel;
    }

    void box_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 4, 5, "box TOP LEFT BOTTOM RIGHT [ATTRIBUTE]")) return;
        ScrSourceBox b{};
        b.attribute = WHITE;
        b.source_line = line_;
        if (!position(tokens[1], tokens[2], &b.top, &b.left) || !position(tokens[3], tokens[4], &b.bottom, &b.right)) {
            return;
        }
        if (b.bottom < b.top || b.right < b.left) {
            fail("a box's bottom right corner lies above or left of its top left corner");
            return;
        }
        if (tokens.size() == 6 && !attribute(tokens[5], &b.attribute)) return;
        source_->boxes.push_back(std::move(b));
        current_ = Current::kBox;
    }

    void chart_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 4, 4, "chart TOP LEFT BOTTOM RIGHT")) return;
        box_line(tokens);
        if (current_ == Current::kBox) source_->boxes.back().chart = true;
    }

    // One setting of the chart box started last: its code, then its value as
    // the chart record keeps it (a text, an internal code, or list items).
    void chart_setting(const std::vector<Token>& tokens) {
        if (!arity(tokens, 2, static_cast<size_t>(-1), "setting CODE VALUE...")) return;
        int code = 0;
        if (!number(tokens[1], 1, CHART_CODE_LIMIT - 1, "chart setting", &code)) return;
        const ChartRow* row = chart_row(code);
        if (row == nullptr) {
            fail("there is no chart setting " + tokens[1].text);
            return;
        }
        const bool list = (row->flags & CHART_F_LIST) != 0;
        const bool text = (row->flags & CHART_F_TEXT) != 0;
        const size_t most = !list ? 1 : (row->flags & CHART_F_DATA_SET) != 0 ? CHART_MAX_DATA_SETS : CHART_AXES;
        if (tokens.size() - 2 > most) {
            fail("chart setting " + tokens[1].text +
                 (most == 1 ? std::string(" takes one value") : " takes at most " + std::to_string(most) + " values"));
            return;
        }
        ChartSetting setting;
        for (size_t i = 2; i < tokens.size(); ++i) {
            int value = CHART_UNSET;
            if (!text && !number(tokens[i], INT16_MIN, INT16_MAX, "chart setting value", &value)) return;
            if (chart_value_check(*row, tokens[i].text, value, 0) != 0) {
                fail("\"" + tokens[i].text + "\" is not a value of chart setting " + tokens[1].text);
                return;
            }
            if (text && list) {
                setting.texts.push_back(tokens[i].text);
            } else if (text) {
                setting.text = tokens[i].text;
            } else if (list) {
                setting.numbers.push_back(value);
            } else {
                setting.number = value;
            }
        }
        source_->boxes.back().settings.at(code) = std::move(setting);
    }

    void group_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 2, static_cast<size_t>(-1), "group NAME FIELD...")) return;
        ScrSourceGroup g;
        g.source_line = line_;
        if (!(tokens[1].text == "-" && !tokens[1].quoted)) {
            if (!name(tokens[1], "group name")) return;
            g.name = tokens[1].text;
            if (field_names_.count(g.name) != 0 || !group_names_.insert(g.name).second) {
                fail("the name \"" + g.name + "\" is taken");
                return;
            }
        }
        for (size_t i = 2; i < tokens.size(); ++i) {
            const std::string& member = tokens[i].text;
            if (tokens[i].quoted || field_names_.count(member) == 0) {
                fail("\"" + member + "\" is not a field described above");
                return;
            }
            if (!grouped_fields_.insert(member).second) {
                fail("field \"" + member + "\" belongs to a group already");
                return;
            }
            g.members.push_back(member);
        }
        source_->groups.push_back(std::move(g));
        current_ = Current::kGroup;
    }

    void group_property(const std::string& keyword, const std::vector<Token>& tokens) {
        int value = 0;
        if (keyword != "selection") {
            fail("\"" + keyword + "\" is not a group property");
        } else if (arity(tokens, 1, 1, "selection any|exactly_one|at_most_one")) {
            if (tokens[1].quoted || !look_up(kSelections, tokens[1].text, &value)) {
                fail("\"" + tokens[1].text + "\" is not a selection (any, exactly_one, at_most_one)");
                return;
            }
            ScrSourceGroup& g = source_->groups.back();
            g.flags = (g.flags & ~(GP_SINGLE | GP_ZERO_OR_ONE)) | value;
        }
    }

    std::vector<ScrSourceItem>& current_items() {
        switch (current_) {
            case Current::kField: return source_->fields.back().items;
            case Current::kLabel: return source_->labels.back().items;
            case Current::kBox:
            case Current::kGrid: return source_->boxes.back().items;
            case Current::kGroup: return source_->groups.back().items;
            case Current::kView: return source_->views.back().items;
            case Current::kSplitter:
            case Current::kNone: break;
        }
        return source_->items;
    }

    void attr_line(const std::vector<Token>& tokens) {
        if (!arity(tokens, 2, 2, "attr CODE TEXT")) return;
        int code = 0;
        // Code 1, the object's name, is given by the statements of fields,
        // groups and table views; a box or label takes it here.
        const int lowest = current_ == Current::kBox || current_ == Current::kLabel ? 1 : 2;
        if (!number(tokens[1], lowest, kByteMax, "attribute code", &code) || !item_text(tokens[2], "the attribute"))
            return;
        current_items().push_back(text_item(code, tokens[2].text));
    }

    void splitter_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 3, 3, "splitter NAME ROWS COLUMNS")) return;
        ScrSourceSplitter sp;
        sp.source_line = line_;
        if (!(tokens[1].text == "-" && !tokens[1].quoted)) {
            if (!name(tokens[1], "splitter name")) return;
            sp.name = tokens[1].text;
            if (!splitter_names_.insert(sp.name).second) {
                fail("the name \"" + sp.name + "\" is taken");
                return;
            }
        }
        if (!number(tokens[2], 1, SPLITTER_MAX, "row count", &sp.rows) ||
            !number(tokens[3], 1, SPLITTER_MAX, "column count", &sp.columns))
            return;
        if (sp.rows * sp.columns < 2) {
            fail("a splitter has two panes at least");
            return;
        }
        source_->splitters.push_back(std::move(sp));
        current_ = Current::kSplitter;
    }

    void pane_line(const std::vector<Token>& tokens) {
        if (!arity(tokens, 4, 4, "pane ROW COLUMN screen|splitter NAME")) return;
        ScrSourceSplitter& sp = source_->splitters.back();
        ScrSourcePane pane;
        if (!number(tokens[1], 0, sp.rows - 1, "pane row", &pane.row) ||
            !number(tokens[2], 0, sp.columns - 1, "pane column", &pane.column))
            return;
        const std::string& kind = tokens[3].text;
        if (tokens[3].quoted || (kind != "screen" && kind != "splitter")) {
            fail("a pane shows a screen or a splitter, not \"" + kind + "\"");
            return;
        }
        if (!name(tokens[4], kind == "screen" ? "screen name" : "splitter name")) return;
        for (const ScrSourcePane& p : sp.panes) {
            if (p.row == pane.row && p.column == pane.column) {
                fail("the pane " + tokens[1].text + " " + tokens[2].text + " is given twice");
                return;
            }
        }
        pane.content = tokens[4].text;
        pane.nested = kind == "splitter";
        sp.panes.push_back(std::move(pane));
    }

    // The height of a row or the width of a column of the splitter started
    // last: a measure as the presentation layer reads it ("5" in the default
    // unit, "120p" pixels, ...). A row or column given no size stays closed.
    void size_line(const std::vector<Token>& tokens) {
        const bool row = tokens[0].text == "row";
        if (!arity(tokens, 2, 2, row ? "row ROW SIZE" : "column COLUMN SIZE")) return;
        ScrSourceSplitter& sp = source_->splitters.back();
        ScrSourceSize size;
        size.code = row ? SPL_ATTR_ROW_HEIGHT : SPL_ATTR_COL_WIDTH;
        if (!number(tokens[1], 0, (row ? sp.rows : sp.columns) - 1, row ? "row" : "column", &size.index)) return;
        if (tokens[2].text.empty()) {
            fail(std::string("the ") + (row ? "row" : "column") + " " + tokens[1].text + " is given no size");
            return;
        }
        for (const ScrSourceSize& s : sp.sizes) {
            if (s.code == size.code && s.index == size.index) {
                fail(std::string("the size of ") + (row ? "row " : "column ") + tokens[1].text + " is given twice");
                return;
            }
        }
        size.text = tokens[2].text;
        sp.sizes.push_back(std::move(size));
    }

    // A link widget: a field of one character with the link widget type.
    void link_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 3, 3, "link NAME ROW COLUMN")) return;
        if (!name(tokens[1], "link name")) return;
        std::vector<Token> field{{"field", false}, tokens[1], tokens[2], tokens[3], {"1", false}};
        field_line(field);
        if (current_ == Current::kField) source_->fields.back().widget = kLinkWidget;
    }

    // A grid box; its member columns and settings follow.
    void grid_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 5, 6, "grid NAME TOP LEFT BOTTOM RIGHT [ATTRIBUTE]")) return;
        std::string grid_name;
        if (!(tokens[1].text == "-" && !tokens[1].quoted)) {
            if (!name(tokens[1], "grid name")) return;
            grid_name = tokens[1].text;
            if (field_names_.count(grid_name) != 0 || !grid_names_.insert(grid_name).second) {
                fail("the name \"" + grid_name + "\" is taken");
                return;
            }
        }
        std::vector<Token> box(tokens.begin() + 1, tokens.end());
        box[0] = {"box", false};
        box_line(box);
        if (current_ != Current::kBox) return;
        ScrSourceBox& b = source_->boxes.back();
        b.grid = true;
        if (b.bottom - b.top < 2 || b.right - b.left < 2) {
            fail("a grid's box has a line and a column inside its frame at least");
            source_->boxes.pop_back();
            current_ = Current::kNone;
            return;
        }
        if (!grid_name.empty()) b.items.push_back(text_item(kCodeName, grid_name));
        current_ = Current::kGrid;
    }

    void grid_property(const std::string& keyword, const std::vector<Token>& tokens) {
        ScrSourceGrid& g = source_->boxes.back().grid_settings;
        int value = 0;
        if (keyword == "columns") {
            if (!arity(tokens, 1, static_cast<size_t>(-1), "columns FIELD...")) return;
            for (size_t i = 1; i < tokens.size(); ++i) {
                const std::string& member = tokens[i].text;
                if (tokens[i].quoted || field_names_.count(member) == 0) {
                    fail("\"" + member + "\" is not a field described above");
                    return;
                }
                if (!grid_columns_.insert(member).second) {
                    fail("field \"" + member + "\" is a column of a grid already");
                    return;
                }
                g.columns.push_back(member);
            }
        } else if (keyword == "maximum") {
            if (!arity(tokens, 1, 1, "maximum N|unlimited")) return;
            if (!tokens[1].quoted && tokens[1].text == "unlimited") {
                g.maximum = kGridUnlimited;
            } else if (number(tokens[1], 1, kMaximumMax, "maximum", &value)) {
                g.maximum = value;
            }
        } else if (keyword == "column_titles") {
            if (!arity(tokens, 1, 1, "column_titles none|numbers|letters|texts")) return;
            if (tokens[1].quoted || !look_up(kGridColumnTitles, tokens[1].text, &value))
                fail("column titles are none, numbers, letters or texts, not \"" + tokens[1].text + "\"");
            else
                g.column_titles = value;
        } else if (keyword == "row_titles") {
            if (!arity(tokens, 1, 1, "row_titles none|numbers|first_column")) return;
            if (tokens[1].quoted || !look_up(kGridRowTitles, tokens[1].text, &value))
                fail("row titles are none, numbers or first_column, not \"" + tokens[1].text + "\"");
            else
                g.row_titles = value;
        } else if (keyword == "row_separators") {
            if (arity(tokens, 0, 0, "row_separators")) g.row_separators = true;
        } else if (keyword == "column_separators") {
            if (arity(tokens, 0, 0, "column_separators")) g.column_separators = true;
        } else if (keyword == "scroll_bars") {
            if (!arity(tokens, 1, 1, "scroll_bars both|vertical|horizontal|none")) return;
            const std::string& bars = tokens[1].text;
            if (tokens[1].quoted || (bars != "both" && bars != "vertical" && bars != "horizontal" && bars != "none")) {
                fail("scroll bars are both, vertical, horizontal or none, not \"" + bars + "\"");
                return;
            }
            g.horizontal_scroll_bar = bars == "both" || bars == "horizontal";
            g.vertical_scroll_bar = bars == "both" || bars == "vertical";
        } else if (keyword == "pixel_size") {
            // The window's size in pixels; 0 leaves that side fitted to the
            // grid's columns or rows.
            int width = 0, height = 0;
            if (!arity(tokens, 2, 2, "pixel_size WIDTH HEIGHT") ||
                !number(tokens[1], 0, INT16_MAX, "pixel width", &width) ||
                !number(tokens[2], 0, INT16_MAX, "pixel height", &height))
                return;
            auto& items = source_->boxes.back().items;
            for (const auto& [sub_code, pixels] : {std::pair{kPixelWidthAttr, width}, std::pair{kPixelHeightAttr, height}}) {
                if (pixels == 0) continue;
                ScrSourceItem item = text_item(ED_ADDIN_ATTR, std::to_string(pixels));
                item.data.insert(item.data.begin(), static_cast<uint8_t>(sub_code));
                items.push_back(std::move(item));
            }
        } else {
            fail("\"" + keyword + "\" is not a statement here");
        }
    }

    // A grid's columns are arrays of one element a row, as many rows as the
    // first column has, that the grid takes as columns.
    void grid_check(const ScrSourceBox& b) {
        const ScrSourceGrid& g = b.grid_settings;
        if (g.columns.empty()) {
            fail("the grid names no columns");
            return;
        }
        const ScrSourceField* first = nullptr;
        for (const std::string& column : g.columns) {
            const ScrSourceField* f = nullptr;
            for (const ScrSourceField& candidate : source_->fields)
                if (candidate.name == column) f = &candidate;
            if (f == nullptr) continue;
            if (f->elements > 1 && (f->line_step != 1 || f->column_step != 0)) {
                fail("grid column \"" + column + "\" is no array of one element a line");
            } else if (f->widget != WT_TEXT && !gw_kind_can_be_column(f->widget)) {
                fail("grid column \"" + column + "\" is a widget a grid does not take");
            } else if (first != nullptr && f->elements != first->elements) {
                fail("grid column \"" + column + "\" has " + std::to_string(f->elements) + " elements, \"" +
                     first->name + "\" " + std::to_string(first->elements));
            } else if (first == nullptr && f->elements > b.bottom - b.top - 1) {
                fail("the grid's " + std::to_string(f->elements) + " rows do not fit into its box");
            }
            if (first == nullptr) first = f;
        }
    }

    void view_line(const std::vector<Token>& tokens) {
        current_ = Current::kNone;
        if (!arity(tokens, 2, static_cast<size_t>(-1), "table_view NAME WIDGET...")) return;
        ScrSourceView v;
        v.source_line = line_;
        if (!(tokens[1].text == "-" && !tokens[1].quoted)) {
            if (!name(tokens[1], "table view name")) return;
            v.name = tokens[1].text;
            if (field_names_.count(v.name) != 0 || group_names_.count(v.name) != 0 ||
                !view_names_.insert(v.name).second) {
                fail("the name \"" + v.name + "\" is taken");
                return;
            }
        }
        for (size_t i = 2; i < tokens.size(); ++i) {
            if (tokens[i].quoted || field_names_.count(tokens[i].text) == 0) {
                fail("\"" + tokens[i].text + "\" is not a field described above");
                return;
            }
            v.members.push_back(tokens[i].text);
        }
        source_->views.push_back(std::move(v));
        current_ = Current::kView;
    }

    // A TM property value, stored as the transaction manager keeps it: an
    // attribute item of code '<' holding the property's code and the text.
    void tm_line(const std::vector<Token>& tokens) {
        if (!arity(tokens, 2, 2, "tm PROPERTY VALUE")) return;
        int id = 0;
        for (const PropName* p = tm_prop_names; p->name != nullptr; ++p)
            if (!tokens[1].quoted && tokens[1].text == p->name) id = p->id;
        const int code = id - kTmPropertyBase;
        if (id == 0 || code < 0 || code > kByteMax) {
            fail("\"" + tokens[1].text + "\" is not a transaction-manager property");
            return;
        }
        const std::string& text = tokens[2].text;
        if (text.empty() || text.size() > kTmTextMax || text.find('\0') != std::string::npos) {
            fail("a transaction-manager property value has 1 to " + std::to_string(kTmTextMax) + " characters");
            return;
        }
        std::vector<uint8_t> data{static_cast<uint8_t>(code)};
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        current_items().push_back(ScrSourceItem{kTmPropertyItem, std::move(data)});
    }

    // A field property that names a function: validation, entry, exit.
    void function_item(const std::vector<Token>& tokens, int code, const char* form) {
        if (arity(tokens, 1, 1, form) && name(tokens[1], "function")) {
            add_once(code, text_item(code, tokens[1].text), tokens[0].text);
        }
    }

    // Adds an item to the current field unless one of its code is there.
    void add_once(int code, ScrSourceItem item, const std::string& keyword) {
        auto& items = source_->fields.back().items;
        for (const ScrSourceItem& i : items) {
            if (i.code == code) {
                fail("\"" + keyword + "\" is given twice for this field");
                return;
            }
        }
        items.push_back(std::move(item));
    }

    void field_property(const std::string& keyword, const std::vector<Token>& tokens) {
        ScrSourceField& f = source_->fields.back();
        int value = 0;
        if (keyword == "required") {
            if (arity(tokens, 0, 0, "required")) f.edit |= EDIT_REQD;
        } else if (keyword == "clear_on_input") {
            if (arity(tokens, 0, 0, "clear_on_input")) f.edit |= EDIT_CLRINP;
        } else if (keyword == "edit") {
            if (!arity(tokens, 1, 1, "edit all|digits|yesno|alpha|numeric|alphanum")) return;
            if (tokens[1].quoted || !look_up(kEdits, tokens[1].text, &value)) {
                fail("\"" + tokens[1].text + "\" is not a character edit");
                return;
            }
            f.edit = static_cast<uint8_t>((f.edit & ~EDIT_CHAR_MASK) | value);
        } else if (keyword == "range") {
            if (!arity(tokens, 2, 2, "range LOW HIGH") || !item_text(tokens[1], "the lowest value") ||
                !item_text(tokens[2], "the highest value")) {
                return;
            }
            add_once(kCodeRangeLow, text_item(kCodeRangeLow, tokens[1].text), keyword);
            f.items.push_back(text_item(kCodeRangeHigh, tokens[2].text));
        } else if (keyword == "validation") {
            function_item(tokens, kCodeValidation, "validation FUNCTION");
        } else if (keyword == "entry") {
            function_item(tokens, kCodeEntry, "entry FUNCTION");
        } else if (keyword == "exit") {
            function_item(tokens, kCodeFieldExit, "exit FUNCTION");
        } else if (keyword == "occurrences") {
            if (!arity(tokens, 1, 3, "occurrences N [LINE_STEP [COLUMN_STEP]]")) return;
            int elements = 1, line_step = 1, column_step = 0;
            if (!number(tokens[1], 1, kByteMax, "occurrences", &elements)) return;
            if (tokens.size() > 2 && !number(tokens[2], 0, kByteMax, "line step", &line_step)) return;
            if (tokens.size() > 3 && !number(tokens[3], 0, kByteMax, "column step", &column_step)) return;
            if (elements > 1 && line_step == 0 && column_step == 0) {
                fail("the elements of an array need a line or column step");
                return;
            }
            f.elements = elements;
            f.line_step = line_step;
            f.column_step = column_step;
        } else if (keyword == "maximum") {
            if (!arity(tokens, 1, 1, "maximum N|unlimited")) return;
            if (!tokens[1].quoted && tokens[1].text == "unlimited") {
                value = 0;
            } else if (!number(tokens[1], 1, kMaximumMax, "maximum", &value)) {
                return;
            }
            f.scrolls = true;
            f.maximum = value;
        } else if (keyword == "shift") {
            // A value longer than the field: the field shows a part of it and
            // shifts sideways as the cursor moves.
            if (!arity(tokens, 1, 2, "shift LENGTH [INCREMENT]")) return;
            int increment = 1;
            if (!number(tokens[1], f.length, kByteMax, "shift length", &value)) return;
            if (tokens.size() == 3 && !number(tokens[2], 1, kByteMax, "shift increment", &increment)) return;
            f.shift_length = value;
            f.shift_increment = increment;
        } else if (keyword == "step") {
            if (!arity(tokens, 1, 1, "step N") || !number(tokens[1], 1, kByteMax, "step", &value)) return;
            f.scrolls = true;
            f.step = value;
        } else if (keyword == "circular") {
            if (!arity(tokens, 0, 0, "circular")) return;
            f.scrolls = true;
            f.circular = true;
        } else if (keyword == "widget") {
            if (!arity(tokens, 1, 1, "widget TYPE")) return;
            if (tokens[1].quoted || !look_up(kWidgets, tokens[1].text, &value)) {
                fail("\"" + tokens[1].text + "\" is not a widget type");
                return;
            }
            f.widget = value;
        } else if (keyword == "key") {
            if (!arity(tokens, 1, 1, "key KEY") || !key(tokens[1], &value)) return;
            const std::vector<uint8_t> bytes{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
            add_once(kCodeKey, ScrSourceItem{kCodeKey, bytes}, keyword);
        } else if (keyword == "protect") {
            if (tokens.size() == 1) {
                f.protect |= PROT_ALL;
                return;
            }
            for (size_t i = 1; i < tokens.size(); ++i) {
                if (tokens[i].quoted || !look_up(kProtections, tokens[i].text, &value)) {
                    fail("\"" + tokens[i].text + "\" is not a protection (entry, tab, clear, validation)");
                    return;
                }
                f.protect |= static_cast<uint8_t>(value);
            }
        } else if (keyword == "upper" || keyword == "lower") {
            if (!arity(tokens, 0, 0, "upper|lower")) return;
            f.input = static_cast<uint8_t>((f.input & ~(INPUT_UPPER | INPUT_LOWER)) |
                                           (keyword == "upper" ? INPUT_UPPER : INPUT_LOWER));
        } else if (keyword == "right_justify") {
            if (arity(tokens, 0, 0, "right_justify")) f.protect |= PROT_RTJUST;
        } else if (keyword == "hidden") {
            if (!arity(tokens, 0, 1, "hidden [inactive]")) return;
            if (tokens.size() == 2 && (tokens[1].quoted || tokens[1].text != "inactive")) {
                fail("expected: hidden [inactive]");
                return;
            }
            f.hidden = tokens.size() == 2 ? 2 : 1;
        } else if (keyword == "attribute") {
            uint32_t attr = 0;
            if (arity(tokens, 1, 1, "attribute ATTRIBUTE") && attribute(tokens[1], &attr)) f.attribute = attr;
        } else if (keyword == "help_screen") {
            if (arity(tokens, 1, 1, "help_screen SCREEN") && item_text(tokens[1], "the help screen")) {
                add_once(kCodeHelpScreen, text_item(kCodeHelpScreen, tokens[1].text), keyword);
            }
        } else if (keyword == "next_field" || keyword == "previous_field") {
            const bool next = keyword == "next_field";
            const int code = next ? kCodeNextField : kCodePrevField;
            if (arity(tokens, 1, 1, next ? "next_field REFERENCE" : "previous_field REFERENCE") &&
                item_text(tokens[1], next ? "the next field" : "the previous field")) {
                add_once(code, text_item(code, tokens[1].text), keyword);
            }
        } else if (keyword == "null_edit") {
            // Without a text, a record too short to hold one: the default
            // null edit of the message file.
            if (!arity(tokens, 0, 1, "null_edit [TEXT]")) return;
            std::string text = "n";
            if (tokens.size() == 2) {
                if (tokens[1].text.size() >= kItemTextMax) {
                    fail("the null text is longer than " + std::to_string(kItemTextMax - 1) + " characters");
                    return;
                }
                text += tokens[1].text;
            }
            add_once(kCodeNullEdit, text_item(kCodeNullEdit, text), keyword);
        } else if (keyword == "status_text") {
            if (arity(tokens, 1, 1, "status_text TEXT") && item_text(tokens[1], "the status text")) {
                add_once(kCodeStatusText, text_item(kCodeStatusText, tokens[1].text), keyword);
            }
        } else if (keyword == "value") {
            // The text the field holds when the screen opens (a push
            // button's is its caption).
            if (!arity(tokens, 1, 1, "value TEXT") || !item_text(tokens[1], "the value")) return;
            if (static_cast<int>(tokens[1].text.size()) > f.length) {
                fail("the value is longer than the field");
                return;
            }
            f.value = tokens[1].text;
        } else if (keyword == "report_value") {
            if (!arity(tokens, 1, 2, "report_value screen|page_counter|source|list|sum [FIELD]")) return;
            if (tokens[1].quoted || !look_up(kReportValues, tokens[1].text, &value)) {
                fail("\"" + tokens[1].text + "\" is not a report value (screen, page_counter, source, list, sum)");
                return;
            }
            f.report = true;
            f.report_value = value;
            f.report_source = tokens.size() == 3 ? tokens[2].text : "";
        } else if (keyword == "report_context") {
            if (!arity(tokens, 1, 1, "report_context group|page")) return;
            if (tokens[1].quoted || !look_up(kReportContexts, tokens[1].text, &value)) {
                fail("\"" + tokens[1].text + "\" is not a report context (group, page)");
                return;
            }
            f.report = true;
            f.report_context = value;
        } else {
            fail("\"" + keyword + "\" is not a field property");
        }
    }

    std::string path_;
    ScrSource* source_;
    std::vector<std::string>* errors_;
    int line_ = 0;
    int errors_count_ = 0;
    bool have_screen_ = false;
    Current current_ = Current::kNone;
    std::set<std::string> field_names_;
    std::set<std::string> group_names_;
    std::set<std::string> view_names_;
    std::set<std::string> splitter_names_;
    std::set<std::string> grouped_fields_;
    std::set<std::string> grid_names_;
    std::set<std::string> grid_columns_;
    std::set<std::string> screen_given_;
    // The report objects started last (indices into the source's list, -1
    // none) and the statement list that statements go into.
    int last_report_ = -1;
    int last_format_ = -1;
    int last_detail_ = -1;
    int last_group_ = -1;
    int last_object_ = -1;
    int statements_ = -1;
    int statements_list_ = 0;
};

// ---- The control-string record -------------------------------------------------

// The bindings written for the screen being saved, and that screen.
const std::vector<ScrSourceControl>* g_controls = nullptr;
const ScreenRecord* g_controls_screen = nullptr;

int write_control_strings(ScrWriteContext* c) {
    if (g_controls == nullptr || c->screen != g_controls_screen) return 0;
    std::vector<ScrControlEntry> entries;
    for (const ScrSourceControl& binding : *g_controls)
        entries.push_back({binding.key, binding.text.c_str(), binding.label.c_str()});
    return fms_write_control_strings(c->file, entries.data(), entries.size());
}

// Frees a detached screen record.
struct ScreenFree {
    void operator()(ScreenRecord* screen) const { scr_record_free(screen); }
};

}  // namespace

int scr_source_parse_text(const std::string& path, const std::string& text, ScrSource* source,
                          std::vector<std::string>* errors) {
    Parser parser(path, source, errors);
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) parser.line(line, ++number);
    parser.finish();
    return parser.error_count();
}

int scr_source_parse_file(const std::string& path, ScrSource* source, std::vector<std::string>* errors) {
    std::string text;
    if (!tool_source::read_source(path, &text)) {
        errors->push_back(path + ": cannot be read");
        return 1;
    }
    return scr_source_parse_text(path, text, source, errors);
}

namespace {

ost_test::ScreenPtr build_screen(const ScrSource& source, ost_test::ReportBuilder& rb);

// The report objects of the source, made in the builder in source order.
void build_report(const ScrSource& source, ost_test::ReportBuilder& rb) {
    std::vector<RwObject*> made;
    for (const ScrSourceReportObject& o : source.report) {
        RwObject* owner = o.owner >= 0 ? made[static_cast<size_t>(o.owner)] : nullptr;
        RwObject* object = nullptr;
        switch (o.type) {
            case RW_REPORT: object = rb.report(o.name); break;
            case RW_PARAMETER: object = rb.parameter(owner, o.name); break;
            case RW_FORMAT:
                object = rb.format(owner);
                if (!o.name.empty() && rw_cobj_set_name(object, o.name.c_str()) != 0) throw std::bad_alloc();
                break;
            case RW_DETAIL: object = rb.detail(owner, o.kind, o.source, o.text); break;
            case RW_GROUP: object = rb.group(owner, o.text); break;
            default: object = rb.statement(owner, o.list, o.kind, o.text); break;
        }
        for (const ScrSourceMember& m : o.members) {
            const int failed = m.is_text ? rw_cobj_set_string(object, m.id, m.text.c_str())
                                         : rw_cobj_set_int(object, m.id, m.value);
            if (failed != 0) throw std::bad_alloc();
        }
        made.push_back(object);
    }
}

// The report settings of the source's fields, stored in the built screen.
bool place_fields(const ScrSource& source, ScreenRecord* screen) {
    int number = 1;
    for (const ScrSourceField& f : source.fields) {
        if (f.report) {
            FieldRecord* field = scr_field_of(screen, number);
            RwPlacementEntry entry;
            entry.value = f.report_value;
            entry.source = f.report_source;
            entry.context = f.report_context;
            if (field == nullptr || rw_placement_write(&field->header, entry) != 0) return false;
        }
        number += f.elements;
    }
    return true;
}

// Gives every chart box of the built screen its settings: each source chart
// takes the first chart box of its rectangle that has none yet.
bool chart_settings_put(const ScrSource& source, ScreenRecord* screen) {
    for (const ScrSourceBox& b : source.boxes) {
        if (!b.chart) continue;
        BoxObject* box = screen->boxes;
        while (box != nullptr && ((box->flags & BOX_CHART) == 0 || box->top != b.top || box->left != b.left ||
                                  box->bottom != b.bottom || box->right != b.right || chart_record_of(box) != nullptr)) {
            box = box->next;
        }
        if (box == nullptr || chart_record_read(box, nullptr, 0, 0) != 0) return false;
        *chart_record_of(box)->data = b.settings;
    }
    return true;
}

}  // namespace

ScreenRecord* scr_source_build(const ScrSource& source) {
    // Chart boxes keep their settings in the chart record, which the screen
    // file's reader and writer reach through the chart module.
    chart_props_init();
    try {
        ost_test::ReportBuilder rb("", source.lines, source.columns);
        ost_test::ScreenPtr screen = build_screen(source, rb);
        if (!screen || !place_fields(source, screen.get()) || !chart_settings_put(source, screen.get())) return nullptr;
        return screen.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {

// Fields by name as field numbers: a field's number is that of its first
// element, the fields numbered in the order they are described.
std::vector<int> field_numbers(const ScrSource& source, const std::vector<std::string>& names) {
    std::vector<int> numbers;
    for (const std::string& name : names) {
        int number = 1;
        for (const ScrSourceField& f : source.fields) {
            if (f.name == name) break;
            number += f.elements;
        }
        numbers.push_back(number);
    }
    return numbers;
}

// The screen of the source, with its report structure when it has one.
ost_test::ScreenPtr build_screen(const ScrSource& source, ost_test::ReportBuilder& rb) {
    ost_test::ScreenBuilder& b = rb.screen();
    if (source.border) b.border(7, true);
    b.background(source.background).flags(source.flags);
    for (const ScrSourceItem& item : source.items) b.attr_bytes(item.code, item.data);
    // The default and cancel buttons: {field number, occurrence 1, 0}.
    const std::pair<int, const std::string*> buttons[] = {{EDIT_CODE_DEFAULT_BUTTON, &source.default_button},
                                                          {EDIT_CODE_CANCEL_BUTTON, &source.cancel_button}};
    for (const auto& [code, button] : buttons) {
        if (button->empty()) continue;
        const int number = field_numbers(source, {*button})[0];
        b.attr_bytes(code, {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number & 0xFF), 0, 1, 0});
    }
    // A text field that is a grid's column is the grid's single-line text.
    std::set<std::string> grid_columns;
    for (const ScrSourceBox& box : source.boxes) grid_columns.insert(box.grid_settings.columns.begin(), box.grid_settings.columns.end());
    for (const ScrSourceField& f : source.fields) {
        b.field(f.name, f.line, f.column, f.length).edit(f.edit).input(f.input).protect(f.protect);
        if (f.elements > 1) b.array(f.elements, f.line_step, f.column_step);
        const int widget = f.widget == WT_TEXT && grid_columns.count(f.name) != 0 ? kGridTextWidget : f.widget;
        b.widget(widget).hidden(f.hidden).attribute(f.attribute);
        if (f.scrolls) b.scrolling(f.maximum, f.step, f.circular);
        if (f.shift_length > 0) b.shift(f.shift_length, f.shift_increment);
        if (!f.value.empty()) b.value(1, f.value);
        for (const ScrSourceItem& item : f.items) b.attr_bytes(item.code, item.data);
    }
    for (const ScrSourceLabel& l : source.labels) {
        b.label(l.line, l.column, l.text, l.attribute);
        for (const ScrSourceItem& item : l.items) b.attr_bytes(item.code, item.data);
    }
    for (const ScrSourceBox& box : source.boxes) {
        if (box.chart) {
            // The settings are put in once the box exists (chart_settings_put).
            b.chart(box.top, box.left, box.bottom, box.right, {});
        } else if (box.grid) {
            const ScrSourceGrid& g = box.grid_settings;
            ost_test::ScreenBuilder::GridSettings settings;
            const std::vector<int> columns = field_numbers(source, g.columns);
            settings.rows = source.fields.empty() ? 1 : 0;
            for (const ScrSourceField& f : source.fields)
                if (!g.columns.empty() && f.name == g.columns[0]) settings.rows = f.elements;
            // A page key scrolls by all rows but one, as for a grid the
            // runtime makes without saved settings.
            settings.step = settings.rows > 1 ? settings.rows - 1 : 1;
            settings.width = box.right - box.left - 1;
            settings.maximum = g.maximum;
            settings.column_titles = g.column_titles;
            settings.row_titles = g.row_titles;
            settings.row_separators = g.row_separators ? 1 : 0;
            settings.column_separators = g.column_separators ? 1 : 0;
            settings.hscroll_bar = g.horizontal_scroll_bar ? 1 : 0;
            settings.vscroll_bar = g.vertical_scroll_bar ? 1 : 0;
            b.grid(box.top, box.left, box.bottom, box.right, box.attribute).grid_settings(settings).grid_columns(columns);
        } else {
            b.box(box.top, box.left, box.bottom, box.right, box.attribute);
        }
        for (const ScrSourceItem& item : box.items) b.attr_bytes(item.code, item.data);
    }
    for (const ScrSourceGroup& g : source.groups) {
        b.group(g.name, g.flags, field_numbers(source, g.members));
        for (const ScrSourceItem& item : g.items) b.attr_bytes(item.code, item.data);
    }
    for (const ScrSourceView& v : source.views) {
        b.table_view(v.name, field_numbers(source, v.members));
        for (const ScrSourceItem& item : v.items) b.attr_bytes(item.code, item.data);
    }
    for (const ScrSourceSplitter& sp : source.splitters) {
        b.splitter(sp.rows, sp.columns);
        if (!sp.name.empty()) b.attr(SPL_ATTR_NAME, sp.name);
        for (const ScrSourceSize& size : sp.sizes) b.indexed_attr(size.code, size.index, size.text);
        for (const ScrSourcePane& pane : sp.panes) b.pane(pane.row, pane.column).content(pane.content, pane.nested);
    }
    build_report(source, rb);
    ost_test::ScreenPtr screen = source.report.empty() ? b.build() : rb.build();
    if (!screen) return nullptr;
    if (source.border) screen->border_flags = static_cast<uint8_t>(SCR_BORDER | (source.border_style & SCR_BORDER_STYLE_MASK));
    return screen;
}

}  // namespace

int scr_source_save(const ScrSource& source, const std::string& path) {
    std::unique_ptr<ScreenRecord, ScreenFree> screen(scr_source_build(source));
    if (!screen) return SM_MALLOC;
    const ObjectId id = pr_id_of_record(0, screen.get());
    if (id < 0) return SM_MALLOC;
    // The screen writer asks the report writer whether a screen is a report.
    if (!source.report.empty()) rw_hooks_install();
    g_controls = &source.controls;
    g_controls_screen = screen.get();
    const ScrPartWriter previous = scr_write_part_set(SCR_WP_CONTROL, write_control_strings);
    const int result = sm_save_screen(id, path.c_str());
    scr_write_part_set(SCR_WP_CONTROL, previous);
    g_controls = nullptr;
    g_controls_screen = nullptr;
    return result;
}
