// Letter matching; see letters.h.
//
// On a screen the items are the stops of the field navigation: the scan starts
// at the stop after the current element and steps with nav_next_field, so it
// sees exactly the elements (and, when asked, off-screen occurrences) that the
// cursor may reach, in the order TAB would reach them.
#include "interaction/letters.h"

#include <cctype>

#include "interaction/fieldnav.h"
#include "interaction/inputloop.h"
#include "props/attrlist.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_window.h"

namespace {

MatchSettings g_settings;

bool letters_is_lower(int c) { return std::islower(c) != 0; }
bool letters_is_upper(int c) { return std::isupper(c) != 0; }
bool letters_is_letter(int c) { return std::isalpha(c) != 0; }
bool letters_is_digit(int c) { return std::isdigit(c) != 0; }

// The typed character in its other case, as the case mode allows (the
// character itself when it has none).
int alternative_case(int ch, int mode) {
    if (mode == 0) return ch;
    if (letters_is_lower(ch) && mode != 4) return std::toupper(ch);
    if (letters_is_upper(ch) && mode != 2) return std::tolower(ch);
    return ch;
}

// The character of an item's text that is compared: at the mnemonic offset, or
// the first one left after skipping what cannot start a match.
int compared_char(const char* text, int offset, int ch, int mode) {
    if (offset >= 0) return static_cast<unsigned char>(text[offset]);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        const int c = *p;
        const bool skip = c == ' ' || (mode == 2 && letters_is_lower(c)) || (mode == 4 && letters_is_upper(c)) ||
                          (letters_is_digit(ch) && std::ispunct(c) != 0) ||
                          (letters_is_letter(ch) && !letters_is_letter(c));
        if (!skip) break;
        ++p;
    }
    return *p;
}

// ---- Fields of the current screen -----------------------------------------------------

struct FieldScan {
    ScreenRecord* screen;
    int flags;
    int budget;   // steps left: the scan never walks longer than the screen holds
};

// Widget kinds never matched: scales, option menus' lists, combo boxes and
// embedded controls among them.
bool never_matched(int type) { return type == 2 || type == 3 || (type >= 10 && type <= 13) || type == 20; }

bool field_item(const MatchPosition& at, void* user, const char** text, int* offset) {
    auto* scan = static_cast<FieldScan*>(user);
    if (at.item < 0 || at.item >= scan->screen->element_count) return false;
    ElementRecord* element = scan->screen->elements[at.item];
    if (element == nullptr || element->field == nullptr) return false;
    const FieldRecord* field = element->field;
    if (never_matched(field->widget_type)) return false;
    const int occurrence = at.occurrence != 0 ? at.occurrence : fld_elem_occurrence(element);
    const char* value = sm_o_fptr(field->elements[0].field_number, occurrence);
    if (value == nullptr) return false;
    const int mnemonic = edit_mnemonic_index(element, value);
    if (mnemonic < 0) {
        const bool by_text = field->widget_type == WT_TEXT ||
                             (field->widget_type == WT_LIST_BOX && (element->state & 0x0C) == 4);
        if (!by_text) return false;
    }
    *text = value;
    *offset = mnemonic < 0 ? -1 : mnemonic;
    return true;
}

bool field_step(MatchPosition* at, void* user) {
    auto* scan = static_cast<FieldScan*>(user);
    if (--scan->budget < 0) return false;
    int occurrence = at->occurrence;
    const int next = nav_next_field(at->item, &occurrence, scan->flags, NAV_FORWARD);
    if (next < 0) return false;
    *at = {next, occurrence};
    return true;
}

// The navigation flags of letter matching for a key; the key loses its Alt bit.
int navigation_flags(ScreenRecord* screen, int* key) {
    int flags;
    const int alt = (*key & XK_FKEY) != 0 ? XK_ALT_2 : XK_ALT_1;
    const bool with_alt = (*key & alt) != 0;
    *key &= ~alt;
    if ((screen->flags & SCR_MENU_MODE) != 0) {
        flags = NAV_NO_ATTRIBUTES | NAV_MENU;
    } else if (with_alt) {
        flags = NAV_NO_ATTRIBUTES | VF_LABEL | VF_CARD;
    } else {
        const ElementRecord* current = screen->current_element;
        const bool list = current != nullptr && current->field != nullptr && current->field->widget_type == WT_LIST_BOX;
        flags = NAV_NO_ATTRIBUTES | (list ? VF_GROUP : VF_LABEL);
    }
    if (g_settings.offscreen == 1) flags |= VF_OFFSCREEN;
    return flags;
}

// The most steps a scan over the screen can take: every element, and every
// occurrence of the scrolling arrays when off-screen occurrences count.
int step_budget(ScreenRecord* screen, int flags) {
    int budget = screen->element_count + 1;
    if ((flags & VF_OFFSCREEN) == 0) return budget;
    for (int n = 0; n < screen->element_count; ++n) {
        const ElementRecord* e = screen->elements[n];
        if (e != nullptr && e->field != nullptr && e == &e->field->elements[0]) {
            budget += fld_occurrence_count(e);
        }
    }
    return budget;
}

int letter_match(int key, bool move) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->element_count <= 0) return 0;
    const int flags = navigation_flags(screen, &key);
    int start;
    if (screen->current_element != nullptr) {
        start = screen->current_element->field_number - 1;
    } else {
        const int at = nav_field_at_position(screen, screen->cursor_line, screen->cursor_column);
        if (at <= 0) return 0;
        start = at - 1;
    }
    int occurrence = 0;
    const int first = nav_next_field(start, &occurrence, flags, NAV_FORWARD);
    if (first < 0) return 0;
    const int shown = fld_occ_to_fldno(first + 1, &occurrence);
    if (shown <= 0) return 0;
    MatchPosition position{shown - 1, occurrence};
    FieldScan scan{screen, flags, step_budget(screen, flags)};
    const int score = match_scan(key & 0xFF, &position, field_item, field_step, &scan);
    if (score >= MATCH_MISS) return 0;
    bool several = score >= MATCH_SEVERAL;
    if (move) {
        if (nav_can_enter(position.item, position.occurrence, flags & ~VF_LABEL) != 1) {
            several = true;
            int next = position.occurrence;
            const int index = nav_next_field(position.item, &next, flags & ~NAV_NO_ATTRIBUTES, NAV_FORWARD);
            if (index < 0) return 0;
            position = {index, next};
        }
        sm_o_gofield(position.item + 1, position.occurrence);
    }
    return several || position.occurrence != 0 ? -1 : 1;
}

// ---- Lists of texts -------------------------------------------------------------------------

struct ListScan {
    const char* const* texts;
    int count;
    int budget;
};

bool list_item(const MatchPosition& at, void* user, const char** text, int* offset) {
    auto* list = static_cast<ListScan*>(user);
    if (at.item < 1 || at.item > list->count || list->texts[at.item - 1] == nullptr) return false;
    *text = list->texts[at.item - 1];
    *offset = -1;
    return true;
}

bool list_step(MatchPosition* at, void* user) {
    auto* list = static_cast<ListScan*>(user);
    if (--list->budget < 0) return false;
    at->item = at->item >= list->count ? 1 : at->item + 1;
    return true;
}

}  // namespace

MatchSettings& match_settings() { return g_settings; }

int match_case_mode() { return opt_get(IXO5_COMPATIBLE) == 1 ? 6 : opt_get(IN_MNUFOLD); }

int match_scan(int ch, MatchPosition* position, MatchGetter get, MatchStepper step, void* user) {
    const int mode = match_case_mode();
    const int alternative = alternative_case(ch, mode);
    const MatchPosition start = *position;
    MatchPosition at = start;
    MatchPosition found = start;
    int best = MATCH_MISS + 1;
    int count = 0;
    for (;;) {
        const char* text = nullptr;
        int offset = -1;
        int score = MATCH_MISS;
        if (get(at, user, &text, &offset) && text != nullptr) {
            const int c = compared_char(text, offset, ch, mode);
            if (c != '\0' && (c == ch || c == alternative)) score = MATCH_HIT;
        }
        if (score < best) {
            best = score;
            found = at;
            count = 0;
        }
        if (score == best && ++count > 1 && best == MATCH_HIT) break;
        if (!step(&at, user) || at == start) break;
    }
    if (count > 1) best += MATCH_SEVERAL;
    *position = found;
    return best;
}

int match_letter_go(int key) { return letter_match(key, true); }

int match_letter_find(int key) { return letter_match(key, false); }

int match_in_list(int ch, int* position, const char* const* texts, int count) {
    if (position == nullptr || texts == nullptr || count <= 0) return -1;
    MatchPosition at{*position >= 1 && *position <= count ? *position : 1, 0};
    ListScan list{texts, count, count};
    if (match_scan(ch, &at, list_item, list_step, &list) >= MATCH_MISS) return -1;
    *position = at.item;
    return 0;
}
