// The application object's properties; see appprops.h.
//
// Most rows keep one value of the process here. Three follow other modules:
// the option words are the screen manager's (screens/appoptions.h), the
// messages the message table's, the default control strings the
// executive's; the tooltip style is the presentation layer's.
#include "props/appprops.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "interaction/mouse.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "platform/codepage.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "screens/appoptions.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_msgbox.h"
#include "sm_msgs.h"
#include "sm_rw.h"
#include "zel/ufncall.h"

namespace {

// Property ids of the rows that share a handler.
enum : int {
    // The handlers below compare these values with r->property, so one function can serve several
    // rows. An id that is missing from a handler's switch ends in its default branch, PR_E_PROP.
    P_TOOLTIP_STYLE = 67, P_MOUSE_FORM_NAME = 162, P_MOUSE_FIELD = 163, P_MOUSE_FIELD_NAME = 164,
    P_MOUSE_FIELD_OCC = 165, P_IN_GUI = 160, P_IN_ZOOM = 161, P_IN_WEB = 166, P_AGENT_TYPE = 167,
    P_QUERYENDSESSION = 168, P_ENDSESSION = 169, P_HAS_RW = 359, P_IN_SERVER = 365,
};

// Code sets (PV_ numbering).
constexpr int kCodesetDefault = 9999;   // PV_DEFAULT: not set yet
// Stands apart from the base rule: this code set is the code page number itself, not the number
// plus 1000.
constexpr int kCodesetWindows874 = 874;
// Fits the base rule (1252 + 1000) and is also the fallback of codeset_of_code_page.
constexpr int kCodesetWindows1252 = 2252;
constexpr int kCodesetWindowsBase = 1000;  // PV_WINDOWS_1250 .. 1258 are the code page plus this
// The values pr_app_codeset_set accepts. kCodesetDefault is not among them, so a property set
// cannot bring back the "not set yet" state.
constexpr int kCodesets[] = {
    4, 5, 6, 7, 8, 9, 10, 11, 12, 13,                     // PV_ISO_8859_1 .. PV_ISO_8859_10
    106,                                                  // PV_UTF8
    109, 110, 111,                                        // PV_ISO_8859_13 .. PV_ISO_8859_15
    2004, 2011, 2087, 2009, 2048, 2050, 2052,             // ROMAN8, CP437, CP775, CP850, CP860, CP863, CP865
    2250, 2251, 2252, 2253, 2254, 2255, 2256, 2257, 2258, // PV_WINDOWS_1250 .. 1258
    874,                                                  // PV_WINDOWS_874
};

// Server and agent kinds.
constexpr int kServerNone = 0, kServerUnknown = 1, kServerTuxedo = 5, kServerJetnet = 6;
constexpr int kAgentStandalone = 3;
constexpr int kPropMiddlewareServer = 6194, kPropMiddlewareAgent = 6195;

// End of session.
constexpr char kQueryYes[] = "PV_QUERYENDSESSION_YES";
constexpr char kQueryNo[] = "PV_QUERYENDSESSION_NO";
// The three texts above are reserved words of the query property; other non-empty text is taken as
// a function to call.
constexpr char kQueryAsk[] = "PV_QUERYENDSESSION_ASK";
constexpr int kMsgSessionRefused = 33140;
constexpr int kMsgSessionAsk = 33139;
constexpr int kBoxStop = SM_MB_OK | SM_MB_ICONSTOP;              // 16
constexpr int kBoxQuestion = SM_MB_YESNO | SM_MB_ICONQUESTION;   // 36
constexpr int kAnswerYes = 6;


constexpr char kProviderUrlVariable[] = "SMPROVIDERURL";

// The values this module keeps itself. The initializers double as the reset state, because
// pr_app_state_reset assigns a fresh AppState; a new field needs its starting value here.
struct AppState {
    int codeset = kCodesetDefault;
    std::string query_end_session;  // empty: none
    std::string end_session;
    // Tells a URL that is known to be empty from one not looked up yet, which the empty string
    // alone could not do.
    bool url_made = false;
    std::string provider_url;
    int fill_character = ' ';
    int menu_idle_timeout = -1;
    int xml_import_error = 0;
    int web_flag = 0;
};

// The state is built on the first call, so it is ready even for a caller that runs during static
// initialization. The reference lets handlers write straight into it.
AppState& app() {
    static AppState state;
    return state;
}

// Maps an ANSI code page to its code set: 874 stays 874, 1251 becomes 2251, and 1252 as well as
// pages outside the list, such as 932, give 2252.
int codeset_of_code_page(int code_page) {
    if (code_page == kCodesetWindows874) return kCodesetWindows874;
    if (code_page >= 1250 && code_page <= 1258 && code_page != 1252) return code_page + kCodesetWindowsBase;
    return kCodesetWindows1252;
}

bool codeset_valid(int value) {
    for (int c : kCodesets)
        if (c == value) return true;
    return false;
}

// Calls the function an end-of-session text names, with the text
// "name a b": an installed control function of that name, else a Zel
// procedure. Its result.
int session_function_call(const std::string& name, int a, int b) {
    // With name "quit", a = 1 and b = 0 the text is "quit 1 0". Both the lookup and the call get
    // this whole text, not the bare name.
    const std::string text = name + " " + std::to_string(a) + " " + std::to_string(b);
    InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, text.c_str());
    // A name that is not found counts as result 0, the same value pr_app_query_end_session gives
    // for a refusal.
    if (entry == nullptr) return 0;
    return static_cast<int>(ufn_call(IK_CONTROL_FUNCS, entry, 0, text.c_str()));
}

// The text of the record that the row's property and session selects.
std::string& session_text(int property) {
    // Returns a reference, so the set handler assigns through it. Every property other than
    // P_QUERYENDSESSION selects the end-of-session text.
    return property == P_QUERYENDSESSION ? app().query_end_session : app().end_session;
}

// The row's code is the bit mask within the option word, so a row needs only its code and the
// right word; the answer is reduced to 0 or 1.
int option_get(PropRequest* r, int word) {
    const uint32_t bit = static_cast<uint32_t>(r->row->code);
    return pr_value_int(r, PR_T_BOOL, (app_options(word) & bit) != 0 ? 1 : 0);
}

int option_set(PropRequest* r, int word) {
    app_options_set(word, static_cast<uint32_t>(r->row->code), r->int_value != 0);
    return 0;
}

}  // namespace

// ---- Code set --------------------------------------------------------------------------

int pr_app_codeset() {
    // The platform is asked only while no code set is stored. A value set before the first read
    // therefore stays, and after a reset the platform is asked again.
    if (app().codeset == kCodesetDefault) app().codeset = codeset_of_code_page(platform_ansi_code_page());
    return app().codeset;
}

int pr_app_codeset_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, pr_app_codeset()); }

int pr_app_codeset_set(PropRequest* r) {
    // The check comes before the store, so a refused value leaves the former code set in force.
    if (!codeset_valid(r->int_value)) return PR_E_PROP_VAL;
    app().codeset = r->int_value;
    return 0;
}

// ---- Default control strings, fill character, idle timeout ------------------------------

int pr_app_control_get(PropRequest* r) {
    if (r->index == 0) return PR_E_PROP_ITEM;
    return pr_value_str(r, sm_getxctrl(r->index, 1));
}

int pr_app_control_set(PropRequest* r) {
    if (r->index == 0) return PR_E_PROP_ITEM;
    // The executive keeps the string; whatever nonzero result it gives is reported as PR_E_MALLOC.
    return sm_putxctrl(r->index, r->str_value, 1) != 0 ? PR_E_MALLOC : 0;
}

int pr_app_fill_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, app().fill_character); }

int pr_app_fill_set(PropRequest* r) {
    // A negative result of the range check goes back as the error, and the old character stays.
    if (const int rc = pr_check_int_range(r, 0, 255); rc < 0) return rc;
    app().fill_character = r->int_value;
    return 0;
}

int pr_app_idle_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, app().menu_idle_timeout); }

int pr_app_idle_set(PropRequest* r) {
    app().menu_idle_timeout = r->int_value;
    return 0;
}

// ---- The state of the run ---------------------------------------------------------------

int pr_app_state_get(PropRequest* r) {
    const PropServiceHooks& hooks = pr_service_hooks();
    switch (r->property) {
        case P_IN_ZOOM: return pr_value_int(r, PR_T_BOOL, zoom_is_open() ? 1 : 0);
        // Whether a hook is installed is itself the answer here; the hook is not called. P_HAS_RW
        // works the same way.
        case P_IN_GUI: return pr_value_int(r, PR_T_BOOL, xi_control_hook() != nullptr ? 1 : 0);
        // The argument -1 reads the flag without changing it.
        case P_IN_WEB: return pr_value_int(r, PR_T_BOOL, pr_app_web_flag(-1) != 0 ? 1 : 0);
        case P_HAS_RW: return pr_value_int(r, PR_T_BOOL, rw_event_hook != nullptr ? 1 : 0);
        case P_IN_SERVER: {
            // The server hook answers when one is installed; else the
            // middleware hook's application property names the server.
            if (hooks.server != nullptr) return pr_value_int(r, PR_T_INT, hooks.server(24, r));
            if (hooks.middleware == nullptr) return pr_value_int(r, PR_T_INT, kServerNone);
            const int server = pr_app_int_get(kPropMiddlewareServer);
            // Translates the middleware's number: 1 gives 5, 2 gives 6, and anything else, 0
            // included, gives 1.
            const int kind = server == 1 ? kServerTuxedo : server == 2 ? kServerJetnet : kServerUnknown;
            return pr_value_int(r, PR_T_INT, kind);
        }
        case P_AGENT_TYPE:
            if (hooks.middleware == nullptr) return pr_value_int(r, PR_T_INT, kAgentStandalone);
            return pr_value_int(r, PR_T_INT, pr_app_int_get(kPropMiddlewareAgent));
        default: return PR_E_PROP;
    }
}

// Also forgets the cached code set and provider URL, so both are looked up again on the next read.
// Option words, messages and control strings live in other modules and are not touched.
void pr_app_state_reset() { app() = AppState{}; }

// Reads and writes in one call: a value of 0 or more is stored first, a negative one is not, and
// the flag as it then stands is returned. The stored flag is thus never negative.
int pr_app_web_flag(int value) {
    if (value >= 0) app().web_flag = value;
    return app().web_flag;
}

// ---- End of session ----------------------------------------------------------------------

int pr_app_session_get(PropRequest* r) { return pr_value_str(r, session_text(r->property).c_str()); }

int pr_app_session_set(PropRequest* r) {
    // A null string is stored as empty, which means that no text is set.
    session_text(r->property) = r->str_value != nullptr ? r->str_value : "";
    return 0;
}

// Answers 1 when the session may end and 0 when it is refused. The reserved words are tested
// first, so a function bearing one of those names cannot be reached; a named function's result is
// handed back unchanged.
int pr_app_query_end_session(int a, int b) {
    const std::string& text = app().query_end_session;
    if (text.empty() || text == kQueryYes) return 1;
    if (text == kQueryNo) {
        sm_message_box(sm_msg_get(kMsgSessionRefused), nullptr, kBoxStop, nullptr);
        return 0;
    }
    if (text == kQueryAsk)
        return sm_message_box(sm_msg_get(kMsgSessionAsk), nullptr, kBoxQuestion, nullptr) == kAnswerYes ? 1 : 0;
    return session_function_call(text, a, b);
}

int pr_app_end_session(int a, int b) {
    const std::string& text = app().end_session;
    // A text that is set replaces the default action: sm_xresetcrt is then not called here, even
    // if the named function is not found.
    if (!text.empty()) return session_function_call(text, a, b);
    if (a != 0) sm_xresetcrt();
    return 0;
}

// ---- Provider URL, tooltip style, messages, XML-import flag --------------------------------

int pr_app_url_get(PropRequest* r) {
    // The environment is read once, on the first get; later changes to the variable go unseen
    // until the state is reset.
    if (!app().url_made) {
        const char* url = std::getenv(kProviderUrlVariable);
        app().provider_url = url != nullptr ? url : "";
        app().url_made = true;
    }
    return pr_value_str(r, app().provider_url.c_str());
}

int pr_app_url_set(PropRequest* r) {
    app().provider_url = r->str_value != nullptr ? r->str_value : "";
    // Without this mark the next get would overwrite the value just set with the one from the
    // environment.
    app().url_made = true;
    return 0;
}

int pr_app_tooltip_style_get(PropRequest* r) {
    int32_t style = 0;
    // The presentation layer fills in style through the pointer. A result of 0 means the request
    // was not served, so style is not reported.
    if (pr_control(PI_CTL_TOOLTIP_STYLE_GET, 0, &style) == 0) return PR_E_PROP;
    return pr_value_int(r, PR_T_INT, style);
}

int pr_app_tooltip_style_set(PropRequest* r) {
    int32_t style = r->int_value;
    return pr_control(PI_CTL_TOOLTIP_STYLE_SET, 0, &style) == 0 ? PR_E_PROP : 0;
}

int pr_app_message_get(PropRequest* r) { return pr_value_str(r, sm_msg_get(r->index)); }

int pr_app_message_set(PropRequest* r) { return sm_msg_set(r->index, r->str_value) < 0 ? PR_E_MALLOC : 0; }

int pr_app_xml_error_get(PropRequest* r) { return pr_value_int(r, PR_T_BOOL, app().xml_import_error != 0 ? 1 : 0); }

int pr_app_xml_error_set(PropRequest* r) {
    // Kept as given; the get handler turns it into 0 or 1, so a stored 5 reads as 1.
    app().xml_import_error = r->int_value;
    return 0;
}

void pr_app_set_xml_import_error(int flag) { app().xml_import_error = flag; }

int pr_app_component_system_get(PropRequest* r) {
    const PropServiceHooks& hooks = pr_service_hooks();
    // Without a hook, reading still works and gives 0, while setting fails with PR_E_RANGE.
    return hooks.component_system_get != nullptr ? hooks.component_system_get(r) : pr_value_int(r, PR_T_INT, 0);
}

int pr_app_component_system_set(PropRequest* r) {
    const PropServiceHooks& hooks = pr_service_hooks();
    return hooks.component_system_set != nullptr ? hooks.component_system_set(r) : PR_E_RANGE;
}

// ---- The last mouse event ------------------------------------------------------------------

int pr_app_mouse_get(PropRequest* r) {
    const MouseLastEvent& event = mouse_last_event();
    // May be null, when the event has no element. Field number and occurrence then read as 0 and
    // the field name as a null string; the form name does not depend on it.
    const ElementRecord* element = event.element;
    switch (r->property) {
        case P_MOUSE_FORM_NAME: return pr_value_str(r, sm_mus_form());
        case P_MOUSE_FIELD: return pr_value_int(r, PR_T_INT, element != nullptr ? element->field_number : 0);
        case P_MOUSE_FIELD_NAME: {
            if (element == nullptr || element->field == nullptr) return pr_value_str(r, nullptr);
            // The name is not a plain member of the field: it is looked up as the ED_NAMED edit in
            // the field's extension data.
            const uint8_t* name = edit_get(element->field->header.ext, ED_NAMED, nullptr);
            return pr_value_str(r, reinterpret_cast<const char*>(name));
        }
        case P_MOUSE_FIELD_OCC:
            return pr_value_int(r, PR_T_INT, element != nullptr ? fld_elem_occurrence(element) : 0);
        default: return PR_E_PROP;
    }
}

// ---- Option words -----------------------------------------------------------------------------

int pr_app_option1_get(PropRequest* r) { return option_get(r, APP_OPTION_WORD_1); }
// The four handlers differ only in the word they pass on; the bit comes from the row, so all rows
// of one word can share a pair.
int pr_app_option1_set(PropRequest* r) { return option_set(r, APP_OPTION_WORD_1); }
int pr_app_option2_get(PropRequest* r) { return option_get(r, APP_OPTION_WORD_2); }
int pr_app_option2_set(PropRequest* r) { return option_set(r, APP_OPTION_WORD_2); }
