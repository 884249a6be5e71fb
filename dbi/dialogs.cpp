// The built-in database dialogs and commands; see dialogs.h.
#include "dbi/dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbi/connection.h"
#include "dbi/display.h"
#include "dbi/drivers.h"
#include "dbi/engine.h"
#include "dbi/events.h"
#include "dbi/interp.h"
#include "dbi/smcodes.h"
#include "dbi/stmttext.h"
#include "dm_dbi.h"
#include "foundation/install.h"
#include "foundation/xcommands.h"
#include "interaction/inputloop.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/filebox.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_filebox.h"
#include "sm_fio.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "sm_window.h"

namespace {

// Dialog modes.
constexpr int kModeNone = 0;
// Modes 3 and 4 occur as plain numbers: dm_get_eng_names titles them "Import to Repository" and
// "Set default connection", and dialog_act serves both with its last part, which selects an engine
// and then a connection.
constexpr int kModeConnect = 1;
constexpr int kModeClose = 2;

constexpr int kDialogLine = 2;
constexpr int kDialogColumn = 21;
// Slot numbers run from 0 to 9; with ten files open, the next dm_zel_fopen answers -2.
constexpr int kFileSlots = 10;
// This length and the next leave out the zero byte; the buffers declared with them add one for it.
constexpr int kDialogLineMax = 254;
constexpr int kDialogPathMax = 260;

// Protection bits of the field functions (entry, typing, clearing, validation).
constexpr int kAllProtect = 15;
constexpr int kTypeProtect = 2;
// The display-attribute bit that hides an occurrence's characters.
constexpr int kAttrBlank = 0x08;
// Attribute codes: choice list entries, item source, password character, title.
constexpr int kAttrChoice = 26;
constexpr int kAttrItemSource = 87;
constexpr int kAttrPasswordChar = 97;
constexpr int kAttrTitle = 36;
constexpr int kItemSourceChoices = 2;

constexpr const char* kSystemScript = "smsysmen";
constexpr const char* kDbiMenu = "sm_dbi_menu";
constexpr const char* kEditorScript = "semain";
constexpr const char* kEditorMenu = "sm_se_open_menu";
constexpr const char* kSuccess = "%MtConnection successful";
constexpr const char* kNoEngine = "No dbi engine installed ";

// What one step of a dialog leaves for the next. dm_connect and dm_ok_dmcheng put the engine and
// connection names here because no screen holds them any more when connect_remembered runs;
// dm_scr_dmconn later copies them into the options screen. mode tells the functions of the shared
// "dmconold" screen which action they serve. The browse members tie the browse button to the value
// row that was entered last.
struct DialogState {
    int mode = kModeNone;
    std::string engine;          // remembered names of the connect dialogs
    std::string connection;
    int browse_occurrence = -1;  // "dmconn" value that may be browsed
    std::string browse_filter;
    std::string entered_engine;  // "dbi_eng_name" when it was entered
};
DialogState g_state;
std::FILE* g_files[kFileSlots] = {};
// Static result buffers of dm_zel_fgetline and dm_filebox: each call overwrites the text that the
// call before it returned, so a caller that needs both must copy the first.
char g_line[kDialogLineMax + 1];
char g_path[kDialogPathMax + 1];

// ---- Small helpers ----------------------------------------------------------------------

int run(const std::string& statement) { return dm_dbms_noexp(statement.c_str()); }

// Makes an engine, or a connection and its engine, the default: the bare
// WITH prefix, which is the statement that selects them.
int engine_select(const std::string& engine) { return run("with engine " + engine); }
int connection_select(const std::string& conn) { return run("with connection " + conn); }

// Blanks are trimmed at both ends, so a field of blanks reads as empty, as does one without a text
// pointer. Option values that go into a connection statement are not read through here, because
// their leading blanks must survive; see dm_ok_dmconn.
std::string field_text(const char* name, int occurrence = 1) {
    const char* text = sm_i_fptr(name, occurrence);
    std::string value = text != nullptr ? text : "";
    while (!value.empty() && value.back() == ' ') value.pop_back();
    size_t start = value.find_first_not_of(' ');
    return start == std::string::npos ? "" : value.substr(start);
}

bool empty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Whether a name given to a dialog stands in a DBMS statement as one name
// (letters, digits and underscores, at most DBI_NAME_MAX): the statements
// have no quoting for names, so anything else could change what a statement
// says. Otherwise the message and false.
bool statement_name_ok(const std::string& name) {
    char buffer[DBI_NAME_MAX + 1];
    const char* p = name.c_str();
    const int length = dbi_name_read(&p, buffer);
    // The whole text must have been consumed: "my conn" leaves part of itself behind p and is
    // refused, although its first word alone would be a good name.
    if (length >= 1 && length <= DBI_NAME_MAX && *p == '\0') return true;
    sm_femsg(DM_BAD_ARGS, name.c_str());
    return false;
}

// Shows (true) or hides a field of the current screen.
void field_show(const char* name, bool shown) {
    if (FieldRecord* field = scr_field_by_name(name, scr_current()); field != nullptr)
        fld_widget_hidden_set(field, shown ? 0 : 1);
}

int connection_count(const EngineRecord* engine) {
    int n = 0;
    for (const ConnectionRecord* c = engine->conn_list; c != nullptr; c = c->next) ++n;
    return n;
}

int connection_total() {
    int n = 0;
    for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next) n += connection_count(e);
    return n;
}

// Looks through every engine, so a name proposed by dbi_dialog_connection_name is new across all
// of them, not just for the engine being connected.
bool connection_named(const std::string& name) {
    for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next)
        for (ConnectionRecord* c = e->conn_list; c != nullptr; c = c->next)
            if (c->name != nullptr && dbi_name_equal(c->name, name.c_str())) return true;
    return false;
}

void item_activate(const char* script, const char* menu, const char* item, int on) {
    sm_n_mnitem_change(MNL_APPLIC, script, menu, item, MNI_ACTIVE, on, nullptr);
}

// A list of attribute records {length, code, text with its zero byte}, ended
// by a zero length.
std::vector<uint8_t> records_of(int code, const std::vector<std::string>& texts) {
    std::vector<uint8_t> out;
    for (const std::string& text : texts) {
        // The cap keeps the length in one byte: 250 characters plus length, code and zero byte
        // make 253. The text "ab" becomes the bytes 5, code, 'a', 'b', 0.
        size_t n = text.size() < 250 ? text.size() : 250;
        out.push_back(static_cast<uint8_t>(n + 3));
        out.push_back(static_cast<uint8_t>(code));
        out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

// Gives an option menu its items: a choice list as its item source.
void choices_set(const char* field, const std::vector<std::string>& items) {
    // One record of 5 bytes, its own length byte included, followed by the zero length that ends
    // the list.
    const uint8_t source[] = {5, kAttrItemSource, kItemSourceChoices, 0, 0, 0};
    edit_put_name(field, kAttrItemSource, source);
    std::vector<uint8_t> records = records_of(kAttrChoice, items);
    edit_put_name(field, kAttrChoice, records.data());
}

// Opens a dialog screen as a window with the internal-screen switch on.
int dialog_open(const char* name) {
    int previous = scr_open_internal_set(1);
    int result = sm_r_window(name, kDialogLine, kDialogColumn);
    // The earlier setting comes back whether or not the window opened, so the switch does not
    // carry over to screens opened afterwards.
    scr_open_internal_set(previous);
    return result;
}

// Closes the dialog screen: the built-in exit with closing the last window
// allowed for the call.
void dialog_close() {
    int previous = sm_option(CLOSELAST_OPT, 1);
    ix_exit(nullptr);
    sm_option(CLOSELAST_OPT, previous);
}


// ---- Engine options ---------------------------------------------------------------------

struct DialogOption {
    std::string name;
    const char* help;  // browse filter text, null when the option has none
};

// The engine's options in the dialogs' order: the accepted standard options,
// then its own keywords in their display order.
std::vector<DialogOption> options_of(const EngineRecord* engine) {
    static const struct {
        const char* name;
        int code;
    } kStandard[] = {{"USER", DBI_CONN_OPT_USER},         {"INTERFACES", DBI_CONN_OPT_INTERFACES},
                     {"SERVER", DBI_CONN_OPT_SERVER},     {"DATABASE", DBI_CONN_OPT_DATABASE},
                     {"DICTIONARY", DBI_CONN_OPT_DICTIONARY}, {"PASSWORD", DBI_CONN_OPT_PASSWORD},
                     {"SECURE", DBI_CONN_OPT_SECURE},     {"CURSORS", DBI_CONN_OPT_CURSORS},
                     {"TIMEOUT", DBI_CONN_OPT_TIMEOUT}};
    std::vector<DialogOption> out;
    if (engine == nullptr) return out;
    for (const auto& option : kStandard) {
        // The mask has one bit per option code: code 3 is tested with 1 << 3, which is 8. An
        // option whose bit is clear is not offered at all.
        if ((engine->conn_option_mask & (1 << option.code)) == 0) continue;
        // The help table is indexed by option code; an engine fills it up to
        // the options it takes.
        const char* help = engine->option_help != nullptr ? engine->option_help[option.code] : nullptr;
        out.push_back({option.name, help});
    }
    auto keyword_add = [&](int index) {
        if (index < 0 || index >= engine->conn_keyword_count || engine->conn_keywords == nullptr) return;
        const char* help = engine->keyword_help != nullptr ? engine->keyword_help[index] : nullptr;
        out.push_back({engine->conn_keywords[index].keyword, help});
    };
    // Without an order table the keywords keep the order of their own table. With one, entry k
    // holds the code of the keyword to show next, a negative entry shows nothing, and a keyword
    // whose code does not appear is left out. Two keywords with codes 7 and 4 and the order 4, -1
    // list only the second keyword.
    for (int k = 0; k < engine->conn_keyword_count; ++k) {
        if (engine->conn_keyword_order == nullptr) {
            keyword_add(k);
            continue;
        }
        int code = engine->conn_keyword_order[k];
        if (code < 0) continue;
        for (int i = 0; i < engine->conn_keyword_count; ++i)
            if (engine->conn_keywords[i].code == code) keyword_add(i);
    }
    return out;
}

// Lists the options of an engine in a name array and a value array; the
// listed value occurrences become enterable, the password's hides what it
// holds.
void options_list(const EngineRecord* engine, const char* names, const char* values) {
    int size = sm_n_max_occur(values);
    // Every row is protected and cleared first, and only the rows filled below are opened again.
    // This way rows left over from an engine with more options can neither be entered nor keep
    // their old text.
    sm_n_aprotect(values, kAllProtect);
    sm_n_clear_array(names);
    sm_n_clear_array(values);
    const uint8_t password_char[] = {4, kAttrPasswordChar, '*', 0, 0};
    edit_put_name(values, kAttrPasswordChar, password_char);
    std::vector<DialogOption> options = options_of(engine);
    // The password's row differs from engine to engine, so the hiding attribute is taken off all
    // rows before it is set on the right one. Otherwise an ordinary option could stay hidden after
    // a change of engine.
    for (int k = 1; k <= size; ++k) sm_i_mod_attr(values, k, 0, kAttrBlank);
    int n = 0;
    for (const DialogOption& option : options) {
        // Options beyond the size of the value array are not shown; with 10 rows, the eleventh
        // option ends the loop.
        if (++n > size) break;
        sm_i_putfield(names, n, option.name.c_str());
        sm_e_1unprotect(values, n, kAllProtect);
        if (option.name == "PASSWORD") sm_i_mod_attr(values, n, kAttrBlank, kAttrBlank);
    }
}

// The result points into the caller's vector, which is refilled here. It stays valid only while
// that vector lives and is not changed, which is why the vector is passed in and not kept local.
const DialogOption* option_at(const EngineRecord* engine, const std::string& name,
                              std::vector<DialogOption>& options) {
    options = options_of(engine);
    for (const DialogOption& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// ---- Connecting -------------------------------------------------------------------------

bool short_name_is(const EngineRecord* engine, const char* prefix) {
    if (engine == nullptr || engine->short_name == nullptr) return false;
    // Compares three characters without regard to case in the engine's name; prefix must be given
    // in lower case and have three characters. A short name such as "VDB2" matches "vdb", and one
    // that ends early fails at its zero byte before anything behind it is read.
    for (int k = 0; k < 3; ++k) {
        char a = engine->short_name[k];
        if (std::tolower(static_cast<unsigned char>(a)) != prefix[k]) return false;
        if (a == '\0') return false;
    }
    return true;
}

// Common end of the connect paths that do not use the options dialog. The mode is reset after a
// failure too, while the menu and the success message wait for a result of 0.
int connected(int result) {
    if (result == 0) {
        dbi_menu_update(9);
        sm_emsg(kSuccess);
    }
    g_state.mode = kModeNone;
    return result;
}

int options_dialog_open() {
    int result = dialog_open("dmconn");
    if (result != 0) return result;
    // Called directly to fill the fields from g_state, so the engine and connection names must be
    // remembered before this dialog is opened. The cursor is placed only afterwards, because the
    // listing decides which value rows can be entered.
    dm_scr_dmconn("dmconn", K_ENTRY);
    sm_gofield(1);
    return 0;
}

// A database's journals of the built-in engine ("j0" or "j1" before the
// database's own name, beside it) are no databases to connect to: the file
// box of the connect dialog leaves them out.
bool vdb_journal(const std::string& directory, const std::string& name) {
    // "j0sales" is hidden only when "sales" exists in the same directory; without it the file
    // stays in the list. The length test makes sure that at least one character of a name follows
    // the two of the prefix.
    if (name.size() < 3 || name[0] != 'j' || (name[1] != '0' && name[1] != '1')) return false;
    return sm_file_exists((directory + "/" + name.substr(2)).c_str()) == 1;
}

// Connects with the remembered names.
int connect_remembered() {
    const std::string& engine_name = g_state.engine;
    const std::string& conn = g_state.connection;
    EngineRecord* engine = dbi_engine_find(engine_name.c_str());
    // The starting value doubles as the choice of the options dialog: an unknown engine, or one
    // whose short name begins with neither "vdb" nor "odb", keeps it and reaches
    // options_dialog_open below.
    int result = DM_NATIVE_NO_SUPPORT;
    if (engine != nullptr && short_name_is(engine, "vdb")) {
        std::string title = engine_name + "  " + conn;
        // A file that cannot be connected brings the file box back for another choice. Only a
        // successful connection or leaving the box without a path ends the loop, the latter with
        // -1.
        for (;;) {
            char path[kDialogPathMax + 1] = "";
            // The filter is in force only while this box is open. The one installed before is put
            // back even after a cancel, so other file boxes are not affected.
            const FbxFileHidden hidden_before = fbx_file_hidden_set(vdb_journal);
            const int chosen = sm_filebox(path, sizeof path, nullptr, "*", title.c_str(), 0);
            fbx_file_hidden_set(hidden_before);
            if (chosen <= 0 || path[0] == '\0') {
                result = -1;
                break;
            }
            engine_select(engine_name);
            result = run("with engine " + engine_name + " declare " + conn + " connection for database " +
                         dbi_conn_value_quote(path));
            if (result == 0) break;
        }
    } else if (engine != nullptr && short_name_is(engine, "odb")) {
        sm_flush();
        engine_select(engine_name);
        // Switched on for this single statement and off again straight after it, whatever the
        // statement answered.
        dbi_connect_dialog_set(1);
        run("with engine " + engine_name + " declare " + conn + " connection for completion prompt");
        dbi_connect_dialog_set(0);
        // The outcome is taken from the @dmretcode variable and not from run. If that code is
        // DM_NATIVE_NO_SUPPORT, the options dialog opens after all; a missing variable counts as a
        // failure.
        const char* code = sm_n_fptr("@dmretcode");
        result = code != nullptr ? std::atoi(code) : -1;
    }
    if (result == DM_NATIVE_NO_SUPPORT) return options_dialog_open();
    return connected(result);
}

// Reads the check box's selection.
bool selected(const char* name) { return sm_n_bitop(name, BIT_TST, N_SELECTED) == 1; }

// The close and default-connection actions of "dmconold".
int dialog_act(int mode, const std::string& engine, const std::string& conn) {
    // The answer steers the loop in dm_handle_connect: 0 ends the dialog, anything else keeps it
    // open for another try, as a name that cannot stand in a statement does. With just one
    // connection in total the names and check boxes are not looked at, because there is nothing to
    // choose.
    if (mode == kModeClose) {
        int total = connection_total();
        if (total == 0) return 0;
        if (total == 1 || selected("all_engines_check")) {
            // Engines without connections are skipped, so they are not sent a statement that has
            // nothing to close.
            for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next)
                if (e->conn_list != nullptr) run(std::string("with engine ") + e->name + " close_all_connections");
        } else if (!statement_name_ok(engine)) {
            return DM_BAD_ARGS;
        } else if (selected("all_connections_check")) {
            run("with engine " + engine + " close_all_connections");
        } else if (!statement_name_ok(conn)) {
            return DM_BAD_ARGS;
        } else if (run("with engine " + engine + " close connection " + conn) != 0) {
            return 0;
        }
        // The connections are counted again after closing, so the disconnect item is switched off
        // once none is left.
        dbi_menu_update(10);
        return 0;
    }
    if (!statement_name_ok(engine) || !statement_name_ok(conn)) return DM_BAD_ARGS;
    int result = engine_select(engine);
    // The connection is selected only when its engine could be; otherwise the engine's error is
    // the answer.
    if (result == 0) result = connection_select(conn);
    return result;
}

// Shows the option values of the connection named in "disconnection_name".
void connection_values_show() {
    EngineRecord* engine = dbi_engine_find(field_text("dbi_eng_name").c_str());
    std::string name = field_text("disconnection_name");
    const ConnectionRecord* conn = nullptr;
    if (engine != nullptr)
        for (ConnectionRecord* c = engine->conn_list; c != nullptr && conn == nullptr; c = c->next)
            if (c->name != nullptr && dbi_name_equal(c->name, name.c_str())) conn = c;
    int size = sm_n_max_occur("dm_con_values");
    for (int k = 1; k <= size; ++k) {
        std::string option = field_text("dbi_con_text", k);
        const char* value = nullptr;
        if (conn != nullptr && !option.empty()) {
            // The standard options are tried first and the engine's own keywords second, matching
            // the two kinds of names that options_of lists.
            value = dbi_conn_option_text(conn, option.c_str());
            if (value == nullptr) value = dbi_conn_keyword_text(conn, option.c_str());
        }
        // Rows without a value are written too, as empty text, so nothing of the connection shown
        // before remains. With no matching connection every row becomes empty.
        sm_i_putfield("dm_con_values", k, value != nullptr ? value : "");
    }
}

// Lists an engine's connections in "disconnection_name" and shows its
// current one (or its first).
void connections_show(EngineRecord* engine) {
    // The engine must not be null. The menu gets its choices before a value is put into it, and an
    // engine without connections ends with an empty list and an empty value.
    std::vector<std::string> names;
    for (ConnectionRecord* c = engine->conn_list; c != nullptr; c = c->next)
        if (c->name != nullptr) names.emplace_back(c->name);
    choices_set("disconnection_name", names);
    const ConnectionRecord* shown = engine->default_conn != nullptr ? engine->default_conn : engine->conn_list;
    sm_n_putfield("disconnection_name", shown != nullptr && shown->name != nullptr ? shown->name : "");
}

// Runs a function on entry or exit, except on an entry by TAB or mouse.
bool entry_or_exit(int flags) { return (flags & (K_ENTRY | K_EXIT)) != 0; }

void functions_install();

}  // namespace

// ---- Installation and the system menu ---------------------------------------------------

int dbi_dialogs_install() {
    functions_install();
    dbi_menu_update(0);
    return 0;
}

// The reason is 0 at installation, 9 after connecting and 10 after closing. Only reason 0 enables
// the items that open a connection. Reason 9 enables the disconnect item whatever the count says;
// for the others it is enabled when at least one connection exists. If the first engine of the
// list is missing or has no short name, the menus stay as they are.
int dbi_menu_update(int reason) {
    EngineRecord* newest = dbi_engine_list();
    if (newest == nullptr || newest->short_name == nullptr) return 0;
    int total = connection_total();
    if (reason == 0) {
        item_activate(kSystemScript, kDbiMenu, "sm_db_connect", 1);
        item_activate(kEditorScript, kEditorMenu, "sm_se_op_db", 1);
    }
    item_activate(kSystemScript, kDbiMenu, "sm_db_disconnect", total > 0 || reason == 9 ? 1 : 0);
    return 0;
}

void dbi_dialog_title_set(const char* title) {
    // A null title is set as an empty one. The screen is redrawn afterwards so that the new title
    // appears.
    std::vector<uint8_t> records = records_of(kAttrTitle, {title != nullptr ? title : ""});
    edit_put_screen(kAttrTitle, records.data());
    sm_rescreen();
}

std::string dbi_dialog_connection_name(const char* engine) {
    // Up to three characters of the engine's name go into the proposal: "sample" gives
    // "dm_sam0_conn", and if that connection exists on any engine, "dm_sam1_conn". A shorter name
    // is used whole, and null gives "dm_0_conn".
    std::string stem = std::string(engine != nullptr ? engine : "").substr(0, 3);
    for (int n = 0;; ++n) {
        std::string name = "dm_" + stem + std::to_string(n) + "_conn";
        if (!connection_named(name)) return name;
    }
}

// Closes the files still open in the slots and empties each slot, so a second call finds nothing
// to close. The dialog state goes back to its initial values.
void dbi_dialogs_forget() {
    for (std::FILE*& file : g_files) {
        if (file != nullptr) std::fclose(file);
        file = nullptr;
    }
    g_state = DialogState{};
}

// ---- The connect dialogs ----------------------------------------------------------------

extern "C" int dm_connect(const char* engine, const char* connection) {
    g_state.mode = kModeConnect;
    g_state.engine.clear();
    g_state.connection.clear();
    // Both names are needed to connect without asking. If either is missing, both are ignored and
    // the engine dialog opens.
    if (!empty(engine) && !empty(connection)) {
        if (!statement_name_ok(engine) || !statement_name_ok(connection)) {
            g_state.mode = kModeNone;
            return DM_BAD_ARGS;
        }
        g_state.engine = engine;
        g_state.connection = connection;
        // An existing connection of this name is closed first, because the same name is about to
        // be declared again.
        if (dbi_conn_lookup(connection) != nullptr) run(std::string("close connection ") + connection);
        return connect_remembered();
    }
    int result = dialog_open("dmcheng");
    if (result != 0) return result;
    // Filled by direct calls whose order matters: the first puts the engine into "eng_opt", and
    // the second reads it from there to propose a connection name.
    dm_scr_dmcheng("dmcheng", K_ENTRY);
    dm_ff_dmcheng(1, nullptr, 1, K_EXIT);
    sm_gofield(1);
    return 0;
}

int dm_scr_dmcheng(const char*, int flags) {
    // An entry that comes from the screen being exposed again is ignored, since filling the fields
    // then would throw away what the user has chosen.
    if ((flags & K_ENTRY) == 0 || (flags & K_EXPOSE) != 0) return 0;
    std::vector<std::string> names;
    for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next)
        if (e->short_name != nullptr) names.emplace_back(e->name);
    choices_set("eng_opt", names);
    // The engine offered first is the current one (the one the application
    // works with), else the first of the list.
    EngineRecord* offered = dbi_engine_current();
    if (offered == nullptr || offered->short_name == nullptr) offered = dbi_engine_list();
    sm_n_putfield("eng_opt", offered != nullptr ? offered->name : "");
    return 0;
}

int dm_ff_dmcheng(int, char*, int, int) {
    std::string engine = field_text("eng_opt");
    // A name the user typed is kept as long as the engine stays the same. Choosing another engine,
    // or leaving the name empty, brings a fresh proposal; "savedengine" remembers which engine the
    // present name was made for.
    if (engine != field_text("savedengine") || field_text("conn_slt").empty()) {
        sm_n_putfield("savedengine", engine.c_str());
        sm_n_putfield("conn_slt", dbi_dialog_connection_name(engine.c_str()).c_str());
    }
    return 0;
}

extern "C" int dm_ok_dmcheng(const char*) {
    // Run once more so that an engine chosen just before, or an emptied name, gets its proposal
    // before the fields are read. The function uses none of its arguments, so these values do not
    // matter.
    dm_ff_dmcheng(0, nullptr, 1, K_EXIT);
    std::string engine = field_text("eng_opt");
    std::string conn = field_text("conn_slt");
    if (engine.empty() || conn.empty()) return -1;
    if (!statement_name_ok(engine) || !statement_name_ok(conn)) return -1;
    // The fields were copied above because they go away with the screen. The dialog must be closed
    // before connecting, which may open a file box or the options dialog.
    dialog_close();
    g_state.engine = engine;
    g_state.connection = conn;
    return connect_remembered();
}

extern "C" int dm_cancel_dmcheng(const char*) {
    dialog_close();
    g_state.mode = kModeNone;
    return 0;
}

int dm_scr_dmconn(const char*, int flags) {
    if ((flags & K_ENTRY) == 0 || (flags & K_EXPOSE) != 0) return 0;
    sm_n_putfield("eng_slt", g_state.engine.c_str());
    sm_n_putfield("conn_slt", g_state.connection.c_str());
    options_list(dbi_engine_find(g_state.engine.c_str()), "conn_texts", "conn_values");
    // No value row has been entered on the fresh screen, so there is nothing to browse for yet.
    g_state.browse_occurrence = -1;
    return 0;
}

int dm_ff_dmconn(int, char*, int occurrence, int flags) {
    // Forgotten first, so an option from an earlier row cannot be browsed by mistake; only
    // entering a row whose option has a help text sets them again.
    g_state.browse_occurrence = -1;
    g_state.browse_filter.clear();
    if ((flags & K_ENTRY) != 0) {
        std::vector<DialogOption> options;
        const DialogOption* option =
            option_at(dbi_engine_find(field_text("eng_slt").c_str()), field_text("conn_texts", occurrence), options);
        if (option != nullptr && option->help != nullptr) {
            g_state.browse_occurrence = occurrence;
            // An empty help text still means that the option can be browsed, with every file
            // shown. A null one means that it cannot.
            g_state.browse_filter = option->help[0] != '\0' ? option->help : "*";
        }
    }
    if (g_state.browse_occurrence > 0) sm_n_1unprotect("browse_button", kAllProtect);
    else sm_n_1protect("browse_button", kAllProtect);
    return 0;
}

extern "C" int dm_browse_dmconn(const char*) {
    int occurrence = g_state.browse_occurrence;
    if (occurrence < 1) return 0;
    // The cursor goes back to the row being browsed for. Leaving the file box without a path keeps
    // the value that was there.
    sm_i_gofield("conn_values", occurrence);
    std::string title = field_text("conn_texts", occurrence);
    char path[kDialogPathMax + 1] = "";
    if (sm_filebox(path, sizeof path, nullptr, g_state.browse_filter.c_str(), title.c_str(), 0) > 0 &&
        path[0] != '\0')
        sm_i_putfield("conn_values", occurrence, path);
    return 0;
}

// Builds one connection declaration out of the rows that have a value. Every failure returns
// before dialog_close, so the entries stay on the screen for another try. The statement itself
// names no engine, so the chosen engine has to be made current before it runs.
extern "C" int dm_ok_dmconn(const char*) {
    std::string engine = field_text("eng_slt");
    std::string conn = field_text("conn_slt");
    if (engine.empty() || conn.empty()) {
        sm_femsg(SM_RENTRY, nullptr);
        return SM_RENTRY;
    }
    if (!statement_name_ok(engine) || !statement_name_ok(conn)) return DM_BAD_ARGS;
    int result = engine_select(engine);
    if (result != 0) return result;
    int size = sm_n_max_occur("conn_values");
    const char* yes = sm_pinquire(P_YES);
    const char* no = sm_pinquire(P_NO);
    // Only the first character counts, in either case: with "y" as the answer for yes, "Y" and
    // "yes" are both accepted. A missing or empty answer text matches nothing.
    auto answer_char = [](const char* chars, char c) {
        return chars != nullptr && chars[0] != '\0' &&
               std::tolower(static_cast<unsigned char>(chars[0])) == std::tolower(static_cast<unsigned char>(c));
    };
    // The SECURE answer is checked before any statement is built, and the cursor is put on the row
    // that needs correcting. An empty answer passes, because empty values are left out of the
    // statement.
    for (int k = 1; k <= size; ++k) {
        if (field_text("conn_texts", k) != "SECURE") continue;
        std::string value = field_text("conn_values", k);
        if (value.empty() || answer_char(yes, value[0]) || answer_char(no, value[0])) continue;
        sm_i_gofield("conn_values", k);
        sm_femsg(SM_BAD_YN, nullptr);
        return -1;
    }
    std::string statement = "declare " + conn + " connection for";
    for (int k = 1; k <= size; ++k) {
        std::string option = field_text("conn_texts", k);
        // Read raw and not with field_text: leading blanks may belong to the value, a password for
        // example. Trailing blanks are cut, so a row of nothing but blanks counts as empty.
        const char* raw = sm_i_fptr("conn_values", k);
        std::string value = raw != nullptr ? raw : "";
        while (!value.empty() && value.back() == ' ') value.pop_back();
        if (option.empty() || value.empty()) continue;
        // Each filled row adds its option name and the quoted value. For connection c1 with only
        // USER and DATABASE filled, the statement reads "declare c1 connection for USER" and its
        // value, then "DATABASE" and its value.
        statement += " " + option + " " + dbi_conn_value_quote(value);
    }
    result = run(statement);
    // The new connection becomes the default. If that fails, the dialog reports the error and
    // stays open, although the connection has been declared.
    if (result == 0) result = connection_select(conn);
    if (result != 0) return result;
    dbi_menu_update(9);
    sm_emsg(kSuccess);
    dialog_close();
    g_state.mode = kModeNone;
    return 0;
}

extern "C" int dm_cancel_dmconn(const char*) {
    dialog_close();
    g_state.mode = kModeNone;
    return 0;
}

// ---- Closing connections and the default connection -------------------------------------

extern "C" int dm_handle_connect(int mode) {
    if (mode == kModeConnect) return dm_connect("", "");
    // Set before the dialog opens, because dm_get_eng_names takes the title, the visible fields
    // and the listed engines from it.
    g_state.mode = mode;
    // With one connection in total, closing (mode 2) and mode 3 have nothing to ask, so the action
    // runs at once without a dialog. Mode 4 shows the dialog even then.
    if (connection_total() == 1 && (mode == kModeClose || mode == 3)) {
        for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next) {
            if (e->conn_list == nullptr) continue;
            int result = dialog_act(mode, e->name, e->conn_list->name != nullptr ? e->conn_list->name : "");
            g_state.mode = kModeNone;
            return result;
        }
    }
    if (dialog_open("dmconold") != 0) return -1;
    int result = dm_get_eng_names("dmconold", K_ENTRY);
    // Skipped when the fields could not be filled. Otherwise it runs until the action succeeds,
    // with 0 as the answer, or the user leaves the dialog, with -1.
    while (result == 0) {
        int key = sm_input(IN_DATA);
        if (key == CLWIN || key == EXIT || key == ABORT || key == FORM_GONE) {
            result = -1;
            break;
        }
        // Only XMIT carries out the action; any other key that ends the input just starts it
        // again.
        if (key != XMIT) continue;
        if (dialog_act(g_state.mode, field_text("dbi_eng_name"), field_text("disconnection_name")) == 0) break;
    }
    dialog_close();
    g_state.mode = kModeNone;
    return result;
}

int dm_get_eng_names(const char*, int flags) {
    if ((flags & K_EXPOSE) != 0) return 0;
    if (dbi_engine_list() == nullptr) {
        sm_emsg(kNoEngine);
        return -1;
    }
    static const char* const kTitles[] = {"Connect to Database", "Close connection", "Import to Repository",
                                          "Set default connection"};
    int mode = g_state.mode;
    // The titles start at mode 1, hence the subtraction; a mode outside 1 to 4 leaves the screen's
    // title alone.
    if (mode >= 1 && mode <= 4) dbi_dialog_title_set(kTitles[mode - 1]);
    bool connect = mode == kModeConnect;
    // The check boxes mean something only when closing; in the other modes they are both protected
    // here and hidden below.
    if (mode != kModeClose) {
        sm_n_1protect("all_connections_check", kTypeProtect);
        sm_n_1protect("all_engines_check", kTypeProtect);
    }
    if (mode == 3 || mode == 4) sm_n_1unprotect("disconnection_name", kAllProtect);
    // The fields of the mode: a new connection's name and the browse button
    // when connecting, the existing connections otherwise, and the check
    // boxes only when closing.
    field_show("connection_name", connect);
    field_show("browse_button", connect);
    field_show("disconnection_name", !connect);
    field_show("all_connections_check", mode == kModeClose);
    field_show("all_engines_check", mode == kModeClose);
    std::vector<std::string> names;
    EngineRecord* shown = nullptr;
    for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next) {
        // An engine without connections has nothing to close or select, so it is offered only when
        // connecting.
        if (!connect && e->conn_list == nullptr) continue;
        names.emplace_back(e->name);
        // The first listed engine is taken as a start and replaced by the current engine if that
        // one is listed too. When the current engine has no connections, the first one with
        // connections is shown.
        if (shown == nullptr || e == dbi_engine_current()) shown = e;
    }
    choices_set("dbi_eng_name", names);
    if (!connect && shown != nullptr) {
        sm_n_putfield("dbi_eng_name", shown->name);
        connections_show(shown);
    }
    // Emptied so that the call below, which acts as an exit from the field, sees a changed engine
    // and fills the option rows. With the shown engine still remembered here, it would return
    // without listing anything.
    g_state.entered_engine.clear();
    dm_get_con_info(0, nullptr, 1, K_EXIT);
    sm_n_gofield("dbi_eng_name");
    sm_flush();
    return 0;
}

int dm_get_con_info(int, char*, int, int flags) {
    if (!entry_or_exit(flags)) return 0;
    std::string engine_name = field_text("dbi_eng_name");
    if ((flags & K_ENTRY) != 0) {
        // Remembered on every entry, so the exit can tell whether another engine was chosen in
        // between.
        g_state.entered_engine = engine_name;
        int key = inp_last_key();
        // Moving onto the field by TAB or mouse changes nothing yet; the rows are refreshed on the
        // way out if the engine differs.
        if (key == TAB || key == MOUS) return 0;
    }
    EngineRecord* engine = dbi_engine_find(engine_name.c_str());
    if (engine == nullptr) return 0;
    if (g_state.mode == kModeConnect) {
        // When connecting, each pass proposes a new name and lists the options with empty values
        // for the user to fill in.
        sm_n_putfield("connection_name", dbi_dialog_connection_name(engine_name.c_str()).c_str());
        options_list(engine, "dbi_con_text", "dm_con_values");
        return 0;
    }
    // An entry that got this far always refreshes. An exit does so only for another engine:
    // entered with "a" and left with "a", the lists stay as they are, while leaving with "b"
    // rebuilds them.
    bool changed = (flags & K_EXIT) == 0 || engine_name != g_state.entered_engine;
    if (!changed) return 0;
    options_list(engine, "dbi_con_text", "dm_con_values");
    connections_show(engine);
    // Last of the three, since it reads the option names written by options_list and the
    // connection chosen by connections_show.
    connection_values_show();
    int size = sm_n_max_occur("dm_con_values");
    // options_list opened the filled rows for entry, but here they only show an existing
    // connection's values, so typing is locked again.
    for (int k = 1; k <= size; ++k) sm_e_1protect("dm_con_values", k, kTypeProtect);
    return 0;
}

int dm_update_connection_elements(int, char*, int, int flags) {
    if (!entry_or_exit(flags)) return 0;
    // Only the values depend on the chosen connection; the option names belong to the engine and
    // stay.
    connection_values_show();
    return 0;
}

int dm_valid_connect(int field_number, char*, int occurrence, int) {
    const char* name = sm_name(field_number);
    if (name == nullptr) return 0;
    std::string self = name;
    // Acts only when the box has just been selected. Clearing one box therefore leaves the other
    // alone, and both may be off.
    if (sm_i_bitop(self.c_str(), occurrence, BIT_TST, N_SELECTED) != 1) return 0;
    const char* other = self == "all_connections_check" ? "all_engines_check" : "all_connections_check";
    // The two boxes exclude each other: selecting one takes the selection off the other.
    sm_n_bitop(other, BIT_CLR, N_SELECTED);
    return 0;
}

// ---- Trace --------------------------------------------------------------------------------

extern "C" int sm_tm_trace(int on) {
    dbi_trace_set(on != 0 ? 1 : 0);
    // Only the item that would change something stays active: while tracing is on, "off" can be
    // chosen and "on" cannot.
    item_activate(kSystemScript, kDbiMenu, "sm_db_trace_on", on != 0 ? 0 : 1);
    item_activate(kSystemScript, kDbiMenu, "sm_db_trace_off", on != 0 ? 1 : 0);
    return 0;
}

extern "C" int dm_trace(const char* statement, const char*, int) {
    // The call made on entry is ignored. For any other, the text shown comes from dbi_stmt_text
    // and not from the argument, which serves only for this test.
    if (statement != nullptr && std::strcmp(statement, "ONENTRY") == 0) return 0;
    dbi_message_box(dbi_stmt_text(), DBI_TRACE_TITLE, 0, "");
    return 0;
}

// ---- Files and the editor -----------------------------------------------------------------

extern "C" char* dm_filebox(const char* directory, const char* filter, const char* title, int options) {
    // The result is empty text, never null, when no file was chosen. An empty directory is handed
    // to the file box as null.
    g_path[0] = '\0';
    const char* start = empty(directory) ? nullptr : directory;
    if (sm_filebox(g_path, sizeof g_path, start, filter, title, options) <= 0) g_path[0] = '\0';
    return g_path;
}

extern "C" char* dm_editor(const char* field) {
    if (sm_fio_editor(field) != 0) sm_qui_msg("no SMEDITOR env var defined.");
    // Answers empty text in any case, so the caller cannot tell from the result whether the editor
    // ran; a failure shows only as the message.
    static char none[1] = "";
    return none;
}

extern "C" int dm_zel_fopen(const char* name, const char* mode) {
    // Takes the lowest free slot: with 0 and 2 in use, the answer is 1. A file that cannot be
    // opened, or a null name or mode, gives -1 and uses up no slot; -2 means that all slots are
    // taken.
    for (int k = 0; k < kFileSlots; ++k) {
        if (g_files[k] != nullptr) continue;
        std::FILE* file = name != nullptr && mode != nullptr ? std::fopen(name, mode) : nullptr;
        if (file == nullptr) return -1;
        g_files[k] = file;
        return k;
    }
    return -2;
}

namespace {
// -1 for a number outside the slots, -2 for an empty slot, else 0.
int slot_check(int slot) {
    // The range is tested first, since it guards the table access in the next line.
    if (slot < 0 || slot >= kFileSlots) return -1;
    return g_files[slot] == nullptr ? -2 : 0;
}
}  // namespace

extern "C" int dm_zel_fclose(int slot) {
    if (int bad = slot_check(slot); bad != 0) return bad;
    int result = std::fclose(g_files[slot]);
    // The slot is emptied even when closing reported an error, because the stream may not be used
    // after fclose either way.
    g_files[slot] = nullptr;
    return result != 0 ? -3 : 0;
}

extern "C" int dm_zel_fputs(int slot, const char* text) {
    if (int bad = slot_check(slot); bad != 0) return bad;
    // Each call writes one line and adds the newline itself; a null text gives an empty line. An
    // error in either write answers -3.
    if (std::fputs(text != nullptr ? text : "", g_files[slot]) < 0 || std::fputc('\n', g_files[slot]) == EOF)
        return -3;
    return 0;
}

extern "C" char* dm_zel_fgetline(int slot) {
    g_line[0] = '\0';
    // A line keeps its newline, so an empty line in the file reads as "\n", while empty text means
    // the end of the file, an error or a bad slot. At most 254 characters come back at once: a
    // line of 300 arrives as 254 in the first call and the rest in the second.
    if (slot_check(slot) == 0 && std::fgets(g_line, sizeof g_line, g_files[slot]) == nullptr) g_line[0] = '\0';
    return g_line;
}

// ---- The function lists -------------------------------------------------------------------

namespace {

// Registers the functions by name in three lists, for prototyped, screen and field functions. The
// letters in a prototype must match the C parameters in number and order, s for a text and i for
// an integer, and the functions that return a text carry IF_RETURNS_TEXT. A change to one of these
// signatures has to be made here too.
void functions_install() {
    constexpr unsigned char kProto = IF_PROTOTYPED;
    constexpr unsigned char kProtoText = IF_PROTOTYPED | IF_RETURNS_TEXT;
    static const InstalledFunction kPrototyped[] = {
        {"dm_connect(s,s)", ufn_from(dm_connect), 0, kProto, 0, 0},
        {"dm_handle_connect(i)", ufn_from(dm_handle_connect), 0, 0, 0, 0},
        {"sm_tm_trace(i)", ufn_from(sm_tm_trace), 0, 0, 0, 0},
        {"dm_trace(s,s,i)", ufn_from(dm_trace), 0, 0, 0, 0},
        {"dm_ok_dmcheng(s)", ufn_from(dm_ok_dmcheng), 0, 0, 0, 0},
        {"dm_cancel_dmcheng(s)", ufn_from(dm_cancel_dmcheng), 0, 0, 0, 0},
        {"dm_ok_dmconn(s)", ufn_from(dm_ok_dmconn), 0, 0, 0, 0},
        {"dm_cancel_dmconn(s)", ufn_from(dm_cancel_dmconn), 0, 0, 0, 0},
        {"dm_browse_dmconn(s)", ufn_from(dm_browse_dmconn), 0, 0, 0, 0},
        {"dm_filebox(s,s,s,i)", ufn_from(dm_filebox), 0, kProtoText, 0, 0},
        {"dm_editor(s)", ufn_from(dm_editor), 0, kProtoText, 0, 0},
        {"dm_zel_fopen(s,s)", ufn_from(dm_zel_fopen), 0, kProto, 0, 0},
        {"dm_zel_fclose(i)", ufn_from(dm_zel_fclose), 0, kProto, 0, 0},
        {"dm_zel_fputs(i,s)", ufn_from(dm_zel_fputs), 0, kProto, 0, 0},
        {"dm_zel_fgetline(i)", ufn_from(dm_zel_fgetline), 0, kProtoText, 0, 0},
    };
    static const InstalledFunction kScreen[] = {
        {"dm_get_eng_names", ufn_from(dm_get_eng_names), 0, 0, 0, 0},
        {"dm_scr_dmcheng", ufn_from(dm_scr_dmcheng), 0, 0, 0, 0},
        {"dm_scr_dmconn", ufn_from(dm_scr_dmconn), 0, 0, 0, 0},
    };
    static const InstalledFunction kField[] = {
        {"dm_ff_dmcheng", ufn_from(dm_ff_dmcheng), 0, 0, 0, 0},
        {"dm_ff_dmconn", ufn_from(dm_ff_dmconn), 0, 0, 0, 0},
        {"dm_get_con_info", ufn_from(dm_get_con_info), 0, 0, 0, 0},
        {"dm_valid_connect", ufn_from(dm_valid_connect), 0, 0, 0, 0},
        {"dm_update_connection_elements", ufn_from(dm_update_connection_elements), 0, 0, 0, 0},
    };
    int count = static_cast<int>(std::size(kPrototyped));
    sm_install(IK_PROTO_FUNCS, kPrototyped, &count);
    // The count is passed by address, so it is set anew for each list and not carried over from
    // the call before.
    count = static_cast<int>(std::size(kScreen));
    sm_install(IK_SCREEN_FUNCS, kScreen, &count);
    count = static_cast<int>(std::size(kField));
    sm_install(IK_FIELD_FUNCS, kField, &count);
}

}  // namespace
