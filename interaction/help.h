// Help screens and item selection.
//
// A field or a screen names a help screen (attribute ED_HELPSCR) and an
// item-selection screen (ED_ITEMSCR), and help screens that are used even for
// the key variants that skip the ordinary ones (ED_HARDHLP, ED_HARDITM). The
// help keys open such a screen as a window over the current screen and run a
// small input loop on it:
//   mode 0  a display only: any key ends it (HELP and FHLP nest further help);
//   mode 1  item selection: a choice collects the values of the transfer list
//           from the selection screen and puts them into the calling screen;
//   mode 2  a menu: a field with a help screen of its own opens it;
//   mode 3  data entry: a help screen whose one data-entry field becomes the
//           value field, which takes the calling field's length, colours,
//           protection, edit mask and range and starts with its text, and
//           gives its value back on XMIT.
// While help runs the system menu's options item is off; a display-only
// help sets the help-in-progress word (I_INHELP) for its duration.
// Before the built-in screens an installed help hook (kind IK_HELP) is offered
// the request with a topic text (attribute HELP_ATTR_TOPIC of the field or the
// screen); it takes it by answering 0.
//
// Help levels nest at most HELP_LEVELS_MAX deep; each saves the state of the
// level below (the calling field and occurrence, the transfer list, the
// default field function) and restores it when it ends.
//
// The exported functions (sm_hlp_by_name, sm_transfer_s) are in sm_input.h.
// One thread.
#pragma once

#include <memory>

constexpr int HELP_LEVELS_MAX = 5;
constexpr int HELP_ATTR_TOPIC = 71;      // the external help topic of a field or screen
constexpr int SM_HELP_NONE = 32797;      // no help or selection screen for the request
constexpr int SM_HELP_NESTED = 32798;    // help nested too deeply
constexpr int SM_HELP_NO_SCREEN = 32841; // form help with no screen open
constexpr int SM_HELP_PROMPT = 32795;    // status text of a help display
constexpr int HELP_WORD_MAX = 63;        // longest reference of a transfer pair

// Results of help_open.
constexpr int HELP_DONE = 0;             // the help ran; nothing was put back
constexpr int HELP_PUT = 1;              // a value was put into the calling screen
constexpr int HELP_CALLER_GONE = 2;      // the calling window was closed meanwhile
constexpr int HELP_REFUSED = -1;         // nested too deep, or the screen did not open

// Runs help or item selection for a key: ITSEL the item-selection screen,
// HARD_ITSEL only the hard one, HARD_HELP the hard help of the field, HELP,
// FHLP and CSHLP the ordinary help. True when a value was put back into the
// calling field.
bool help_key(int key);

// Opens a screen as a help level over the current screen, for the calling
// field (null: none), in item-selection mode or as help, and runs it. One of
// the HELP_ results.
int help_open(const char* screen_name, bool item_selection, struct ElementRecord* calling);

// The number of help levels open now.
int help_level();

// Sets the help nesting state aside for a nested executive loop and puts it
// back when it ends: inside the loop help nests from the first level again,
// and while help levels were open the system menu's options item is off.
class HelpNestingSaved {
public:
    HelpNestingSaved();
    ~HelpNestingSaved();
    HelpNestingSaved(const HelpNestingSaved&) = delete;
    HelpNestingSaved& operator=(const HelpNestingSaved&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
