// Message boxes and yes/no queries.
#include "screens/msgbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "foundation/standins.h"
#include "interaction/dispflush.h"
#include "screens/fieldindex.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msgs.h"
#include "sm_window.h"

namespace {

struct ButtonInfo {
    const char* builtin;
    int label_message;
};
// Indexed by button code.
constexpr ButtonInfo kButtons[] = {
    {"<none>", 0},      {"Ok", 33035},     {"Cancel", 33036},     {"Abort", 33041},
    {"Retry", 33039},   {"Ignore", 33040}, {"Yes", 33037},        {"No", 33038},
    {"Help", 33042},    {"Yes to all", 33047}, {"OK to all", 33073}, {"No to all", 33074},
};
constexpr int kButtonCodes = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);

constexpr int kSets[15][MSGBOX_MAX_BUTTONS + 1] = {
    {SM_IDOK},
    {SM_IDOK, SM_IDCANCEL},
    {SM_IDABORT, SM_IDRETRY, SM_IDIGNORE},
    {SM_IDYES, SM_IDNO, SM_IDCANCEL},
    {SM_IDYES, SM_IDNO},
    {SM_IDRETRY, SM_IDCANCEL},
    {SM_IDYES, SM_IDYESALL, SM_IDNO, SM_IDCANCEL},
    {SM_IDOK, SM_IDOKALL},
    {SM_IDOK, SM_IDHELP},
    {SM_IDOK, SM_IDCANCEL, SM_IDHELP},
    {SM_IDABORT, SM_IDRETRY, SM_IDIGNORE, SM_IDHELP},
    {SM_IDYES, SM_IDNO, SM_IDCANCEL, SM_IDHELP},
    {SM_IDYES, SM_IDNO, SM_IDHELP},
    {SM_IDRETRY, SM_IDCANCEL, SM_IDHELP},
    {SM_IDYES, SM_IDYESALL, SM_IDNO, SM_IDNOALL, SM_IDCANCEL},
};

// The keys a box screen routes to itself.
constexpr int kBoxKeys[] = {NL, XMIT, EXIT, MOUS, LARR, RARR, UARR, DARR, TAB, BACK, CLWIN};
constexpr int kBoxKeyCount = static_cast<int>(sizeof kBoxKeys / sizeof kBoxKeys[0]);
struct SavedKeys {
    bool saved = false;
    int routing[kBoxKeyCount];
    int mapping[kBoxKeyCount];
};
SavedKeys g_saved_keys;

constexpr int kWrapMax = 78;
constexpr int kTextColumn = 3;
constexpr int kFirstCodeKey = '1';
constexpr int kLastCodeKey = ';';

int count_of(const int* set) {
    int n = 0;
    while (n < MSGBOX_MAX_BUTTONS && set[n] != 0) ++n;
    return n;
}

bool has_button(const int* set, int code) {
    for (int i = 0; i < MSGBOX_MAX_BUTTONS && set[i] != 0; ++i)
        if (set[i] == code) return true;
    return false;
}

// The label without its "&".
std::string bare_label(const char* label) {
    std::string out;
    for (const char* p = label; *p != '\0'; ++p)
        if (*p != '&') out += *p;
    return out;
}

// The answer of EXIT, CLWIN and the close code: Cancel, else OK, else No; 0 none.
int escape_answer(const int* set) {
    for (int code : {SM_IDCANCEL, SM_IDOK, SM_IDNO})
        if (has_button(set, code)) return code;
    return 0;
}

// Breaks a text into lines as the status-line layout does, from column 3 to the
// screen's width less 2.
std::vector<std::string> text_lines(const char* text, int* widest) {
    const int limit = std::min(scr_display_geometry().columns - 2, kWrapMax);
    const int width = std::clamp(limit - kTextColumn, 1, SCR_IMAGE_CELLS);
    std::vector<std::string> lines;
    TextLayout layout = txt_layout_begin(text, LAYOUT_STATUS | LAYOUT_NEWLINE_ENDS, ATTR_NORMAL, 0xFFFFFFFF);
    char chars[SCR_IMAGE_CELLS];
    uint32_t attrs[SCR_IMAGE_CELLS];
    *widest = 0;
    for (int guard = 0; guard < 4096; ++guard) {
        const int result = txt_layout_line(&layout, chars, attrs, width);
        std::string line(chars, static_cast<size_t>(width));
        line.erase(line.find_last_not_of(' ') + 1);
        *widest = std::max(*widest, static_cast<int>(line.size()));
        lines.push_back(line);
        if (result == LAYOUT_DONE) break;
    }
    return lines;
}

// Places the present buttons on the box's button row and puts their labels in.
void buttons_place(ScreenRecord* box, FieldRecord* const* fields, const int* set, int buttons) {
    int total = 0;
    for (int i = 0; i < buttons; ++i) total += fields[i]->length;
    const int width = box->columns;
    const int gap = std::max(1, (width - total - 4) / (buttons + 1));
    int column = gap + 2;
    const int row = std::max(0, box->lines - 2);
    for (int i = 0; i < buttons; ++i) {
        ElementRecord* e = &fields[i]->elements[0];
        e->line = static_cast<uint8_t>(std::min(row, 255));
        e->column = static_cast<uint8_t>(std::clamp(column, 0, 255));
        column += gap + fields[i]->length;
        const std::string label = bare_label(msgbox_button_label(set[i]));
        sm_n_putfield(("button" + std::to_string(i + 1)).c_str(), label.c_str());
    }
}

// Runs the box's key loop until a button is chosen.
int box_key_loop(ScreenRecord* box, FieldRecord* const* fields, const int* set, int buttons) {
    for (;;) {
        const int key = sm_input(0);
        if (key >= SM_IDOK && key <= SM_IDNOALL) return key;
        if (key == XMIT || key == NL || key == ' ') {
            ElementRecord* current = box->current_element;
            for (int i = 0; i < buttons && current != nullptr; ++i)
                if (current->field == fields[i]) return set[i];
        }
        if (key >= kFirstCodeKey && key <= kLastCodeKey) {
            const int code = key - kFirstCodeKey + 1;
            if (has_button(set, code)) return code;
            continue;
        }
        if (key == EXIT || key == CLWIN || key == KEY_CLOSE_INTERNAL) {
            const int code = escape_answer(set);
            if (code != 0) return code;
            sm_bel();
            continue;
        }
        if (key <= 0) return escape_answer(set) != 0 ? escape_answer(set) : set[0];  // the key source ended
    }
}

}  // namespace

const int* msgbox_buttons_of_set(int set) {
    if (set < 0 || set > SM_MB_YESALLNOALLCANCEL) set = SM_MB_OK;
    return kSets[set];
}

const char* msgbox_button_label(int code) {
    if (code <= 0 || code >= kButtonCodes) return kButtons[0].builtin;
    const char* text = sm_msgfind(kButtons[code].label_message);
    return text != nullptr ? text : kButtons[code].builtin;
}

int msgbox_default_index(int options) {
    const int* set = msgbox_buttons_of_set(options & SM_MB_BUTTONMASK);
    const int index = (options & SM_MB_DEFMASK) >> 8;
    if (index > MSGBOX_MAX_BUTTONS - 1 || index >= count_of(set) || set[index] == SM_IDHELP) return 0;
    return index;
}

void msgbox_keys_save() {
    for (int i = 0; i < kBoxKeyCount; ++i) {
        g_saved_keys.routing[i] = sm_keyoption(kBoxKeys[i], KEY_ROUTING, KEY_PROCESS);
        g_saved_keys.mapping[i] = sm_keyoption(kBoxKeys[i], KEY_XLATE, kBoxKeys[i]);
    }
    sm_keyoption(CLWIN, KEY_ROUTING, KEY_RETURN);
    g_saved_keys.saved = true;
}

void msgbox_keys_restore() {
    if (!g_saved_keys.saved) return;
    for (int i = 0; i < kBoxKeyCount; ++i) {
        if (g_saved_keys.routing[i] >= 0) sm_keyoption(kBoxKeys[i], KEY_ROUTING, g_saved_keys.routing[i]);
        if (g_saved_keys.mapping[i] >= 0) sm_keyoption(kBoxKeys[i], KEY_XLATE, g_saved_keys.mapping[i]);
    }
    g_saved_keys.saved = false;
}

extern "C" int sm_message_box(const char* text, const char* title, int options, const char*) {
    const int* set = msgbox_buttons_of_set(options & SM_MB_BUTTONMASK);
    const int buttons = count_of(set);
    const int default_index = msgbox_default_index(options);
    const int default_code = set[default_index];
    if (msg_suppressed != 0) return default_code;

    const char* body = text != nullptr ? text : "";
    if (body[0] == '%' && body[1] == 'B') {
        msg_bell_request();
        body += 2;
    }
    if (msg_no_display_active()) {
        msg_print_wrapped(title != nullptr ? title : "", body);
        if (default_code != SM_IDOK) {
            sm_err_print("", 1);
            sm_err_print((std::string("        ->") + kButtons[default_code].builtin).c_str(), 1);
            sm_err_print("", 1);
        }
        return default_code;
    }
    int widest = 0;
    const std::vector<std::string> lines = text_lines(*body != '\0' ? body : " ", &widest);

    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_window("ixmsgbox", 0, 0);
    scr_open_internal_set(internal);
    msgbox_keys_save();
    if (opened != 0) {
        msgbox_keys_restore();
        return opened < 0 ? opened : -opened;
    }
    ScreenRecord* box = scr_current();
    FieldRecord* fields[MSGBOX_MAX_BUTTONS] = {};
    bool complete = box != nullptr && scr_field_by_name("message", box) != nullptr;
    for (int i = 0; i < MSGBOX_MAX_BUTTONS && complete; ++i) {
        fields[i] = scr_field_by_name(("button" + std::to_string(i + 1)).c_str(), box);
        complete = fields[i] != nullptr;
    }
    if (!complete) {
        const int again = scr_open_internal_set(1);
        sm_close_screen();
        scr_open_internal_set(again);
        msgbox_keys_restore();
        return -1;
    }
    buttons_place(box, fields, set, buttons);
    if (*body != '\0')
        for (size_t i = 0; i < lines.size(); ++i) sm_i_putfield("message", static_cast<int>(i) + 1, lines[i].c_str());
    sm_n_gofield(("button" + std::to_string(default_index + 1)).c_str());

    const int answer = box_key_loop(box, fields, set, buttons);

    const int again = scr_open_internal_set(1);
    sm_close_screen();
    scr_open_internal_set(again);
    msgbox_keys_restore();
    return answer;
}

extern "C" int sm_query_msg(const char* question) {
    const char* text = question != nullptr ? question : "";
    if (msg_no_display_active()) {
        msg_print_wrapped("", text);
        sm_err_print("", 1);
        sm_err_print("        -> YES", 1);
        sm_err_print("", 1);
        return 'y';
    }
    MsgDirectives d = msg_directives_parse(text, 0);
    const int columns = scr_display_geometry().columns;
    const int updates = msgl_enable(0);
    int reached = msgl_put_part(d.text, 0, columns, opt_get(EMSGATT), 1);
    bool in_window = false;
    int saved_mouse = -1;
    if (d.window || (reached & MSGL_TEXT_LEFT) != 0) {
        const int row = d.position_set ? d.row : scr_display_geometry().lines;
        const int col = d.position_set ? d.col : 0;
        if (msg_window_show(nullptr, d.text, row, col, MSGW_QUESTION, "q") >= 0) {
            in_window = true;
            saved_mouse = sm_keyoption(MOUS, KEY_ROUTING, KEY_PROCESS);
        }
    }
    if (!in_window) {
        msgl_flush(0, columns);
        crs_status_position_set(reached & 0xFF);
    }
    const MsgDerived* derived = msg_derived();
    int answer = 0;
    while (answer == 0) {
        sm_flush();
        const int key = in_window ? sm_input(0) : sm_getkey();
        if (key == derived->yes || key == derived->yes_upper || key == XMIT || key == ABORT) answer = 'y';
        else if (key == derived->no || key == derived->no_upper || key == EXIT || key == CLWIN || key == KEY_CLOSE_INTERNAL)
            answer = 'n';
        else if (key <= 0) answer = 'n';  // the key source ended
    }
    if (in_window) {
        msg_window_close();
        msg_busy = 0;
    }
    if (saved_mouse >= 0) sm_keyoption(MOUS, KEY_ROUTING, saved_mouse);
    msgl_enable(updates);
    msgl_redraw();
    return answer;
}
