// The help hook (see mwhelp.h).
#include "mswin/mwhelp.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/install.h"
#include "mswin/mwcontext.h"
#include "mswin/mwinit.h"
#include "pi/pimsg.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "sm_window.h"

namespace {

// The help viewers' commands.
constexpr UINT kHelpContext = 0x0001;
// The contents command is chosen when the topic is null or exactly two blanks, and the data word
// sent with it is then 0.
constexpr UINT kHelpContents = 0x0003;
constexpr UINT kHelpPartialKey = 0x0105;
constexpr UINT kHhDisplayTopic = 0x0000;
constexpr UINT kHhHelpContext = 0x000F;

// The unchosen state means that no hook call has examined the file name yet. The unavailable state
// is remembered, so a failed load is not tried again until wc_help_reset.
enum class Engine { unchosen, winhelp, html, unavailable };
using HtmlHelpFn = HWND (*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// Set by the first hook call that has a help file and kept for later calls, so changing the file's
// type needs wc_help_reset first. The html state implies that g_html_help is not null.
Engine g_engine = Engine::unchosen;
HtmlHelpFn g_html_help = nullptr;

// Only the first argument is lowered, so the second must already be in lower case.
bool lower_equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
    return true;
}

// A ".chm" after the first character, ending the name or followed by ">" or ":".
bool names_html_help(std::string_view file) {
    for (size_t at = 1; at + 4 <= file.size(); ++at) {
        if (!lower_equals(file.substr(at, 4), ".chm")) continue;
        if (at + 4 == file.size() || file[at + 4] == '>' || file[at + 4] == ':') return true;
    }
    return false;
}

void choose_engine(const std::string& file) {
    if (!names_html_help(file)) {
        g_engine = Engine::winhelp;
        return;
    }
    // Set before loading, so both a library that fails to load and a missing entry point leave the
    // engine unavailable.
    g_engine = Engine::unavailable;
    if (sm_slib_load("hhctrl.ocx") != 0) return;
    g_html_help = reinterpret_cast<HtmlHelpFn>(sm_slib_proc("HtmlHelpA"));
    if (g_html_help != nullptr) g_engine = Engine::html;
}

}  // namespace

extern "C" int sm_mw_winhelp_hook(char* topic) {
    const DriverContext& c = mw_context();
    if (c.help_file.empty()) return -1;
    if (g_engine == Engine::unchosen) choose_engine(c.help_file);
    if (g_engine == Engine::unavailable) return -1;
    const std::string_view text = topic != nullptr ? std::string_view(topic) : std::string_view();
    const bool contents = topic == nullptr || text == "  ";
    const long context = contents ? 0 : std::strtol(topic, nullptr, 10);
    // The first character must itself be a digit, although strtol would skip leading blanks.
    // "12abc" gives context 12, while " 12" and "0" go on as text, as does an empty topic.
    const bool numbered = !contents && std::isdigit(static_cast<unsigned char>(text.empty() ? 'x' : text[0])) &&
                          context != 0;
    if (g_engine == Engine::winhelp) {
        const UINT command = contents ? kHelpContents : numbered ? kHelpContext : kHelpPartialKey;
        const ULONG_PTR data = contents   ? 0
                               : numbered ? static_cast<ULONG_PTR>(context)
                                          : reinterpret_cast<ULONG_PTR>(topic);
        return WinHelpA(c.frame, c.help_file.c_str(), command, data) ? 0 : -1;
    }
    const UINT command = numbered ? kHhHelpContext : kHhDisplayTopic;
    const DWORD_PTR data = contents   ? 0
                           : numbered ? static_cast<DWORD_PTR>(context)
                                      : reinterpret_cast<DWORD_PTR>(topic);
    // The desktop window is passed as the caller, so the viewer is not owned by the frame. A null
    // window is reported as -1.
    return g_html_help(GetDesktopWindow(), c.help_file.c_str(), command, data) != nullptr ? 0 : -1;
}

void wc_ini_help() {
    static const InstalledFunction hook{"sm_mw_winhelp_hook", ufn_from(sm_mw_winhelp_hook), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_HELP, &hook, &one);
    DriverContext& c = mw_context();
    // The name is stored as configured first. If the search below finds nothing, the hook still
    // runs with this name.
    c.help_file = mw_profile_string("Ostrivans Help", "HelpFile", "");
    if (c.help_file.empty()) return;
    pi_help_set_book(c.help_file.c_str());
    // Found on the search path: the hook opens the full path, and the books
    // lie in its directory.
    const char* found = sm_fi_path(c.help_file.c_str());
    if (found == nullptr) return;
    const std::string full = found;
    const size_t slash = full.find_last_of("/\\");
    // For "C:\app\help.chm" the directory is "C:\app", without the slash. A path with no slash
    // gives an empty directory.
    pi_help_set_book_dir(slash == std::string::npos ? "" : full.substr(0, slash).c_str());
    c.help_file = full;
}

void wc_help_reset() {
    g_engine = Engine::unchosen;
    g_html_help = nullptr;
}

int wc_help_for_field(ScreenRecord* screen, int field, const char* topic) {
    if (screen != nullptr) {
        // With a screen the caller's topic is dropped, and the element's topic comes before the
        // screen's.
        topic = nullptr;
        if (field > 0) topic = xi_elem_help_topic(scr_element_of(screen, field));
        if (topic == nullptr) topic = xi_screen_help_topic(screen);
    } else if (topic == nullptr) {
        return 0;
    }
    // The hook takes a writable text; the topic may live in a scratch buffer.
    std::string copy = topic != nullptr ? topic : "";
    // A missing topic must stay null here, because the hook opens the contents for null but treats
    // an empty text as a keyword.
    return sm_mw_winhelp_hook(topic != nullptr ? copy.data() : nullptr);
}

int wc_field_help() {
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr) return 0;
    return wc_help_for_field(screen, xi_screen_cur_field_number(screen), nullptr);
}
