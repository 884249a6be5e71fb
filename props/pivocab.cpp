// The presentation property vocabulary; see pivocab.h.
#include "props/pivocab.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/msgtable.h"
#include "interaction/menuapi.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "sm_option.h"

namespace {

// ---- Names ---------------------------------------------------------------------------------

// Sorted by bytes.
const PropName kPiNames[] = {
    {"active_pixmap", 3100},
    {"armed_pixmap", 3101},
    {"auto_horiz_resize", 3132},
    {"auto_vert_resize", 3133},
    {"close_item", 3202},
    {"clsid", 3144},
    {"control_name", 3142},
    {"customer_drawn", 3224},
    {"default_row_margin", 367},
    {"grid_height", 3082},
    {"grid_width", 3081},
    {"gui_end_column", 3110},
    {"gui_end_row", 3109},
    {"gui_height", 3085},
    {"gui_spacing", 3089},
    {"gui_start_column", 3087},
    {"gui_start_row", 3088},
    {"gui_width", 3086},
    {"horiz_anchor", 3090},
    {"horiz_max_size", 3136},
    {"horiz_min_size", 3134},
    {"horiz_shrinking", 3124},
    {"icon", 3075},
    {"inactive_pixmap", 3108},
    {"keep_image_size", 3231},
    {"keep_in_frame", 3206},
    {"keep_on_top", 3205},
    {"max_min", 3208},
    {"message_box_width", 3328},
    {"min_horiz_space", 3120},
    {"min_vert_space", 3121},
    {"other_props", 3145},
    {"parent_window", 3207},
    {"pointer", 3079},
    {"popup_menu", 304},
    {"position_region", 3225},
    {"region_margin", 3122},
    {"row_margin", 3148},
    {"show_status_text", 3210},
    {"startup", 3204},
    {"toolbar_allowed_sites", 3232},
    {"toolbar_current_site", 3233},
    {"toolbar_hidden", 3234},
    {"toolbar_show_labels", 3235},
    {"toolbar_x_position", 3236},
    {"toolbar_y_position", 3237},
    {"tooltip_delay", 3330},
    {"tooltip_display", 68},
    {"tooltip_duration", 3331},
    {"trim_ends", 3139},
    {"vert_max_size", 3137},
    {"vert_min_size", 3135},
    {"vert_shrinking", 3125},
    {"vertical_anchor", 3091},
    {"wallpaper_pixmap", 3131},
    {"wallpaper_style", 3228},
    {"window_state", 3329},
    {nullptr, 0},
};

// Property ids the handlers test.
enum : int {
    // The values have to agree with kPiNames, because the rows further down are keyed by these
    // ids. P_OLD_AX_INITIALIZE (3209) has a row but no name in kPiNames.
    P_TOOLTIP_DISPLAY = 68,
    P_DEFAULT_ROW_MARGIN = 367,
    P_GRID_WIDTH = 3081, P_GRID_HEIGHT = 3082, P_GUI_HEIGHT = 3085, P_GUI_WIDTH = 3086,
    P_GUI_START_COLUMN = 3087, P_GUI_START_ROW = 3088, P_GUI_SPACING = 3089, P_HORIZ_ANCHOR = 3090,
    P_VERTICAL_ANCHOR = 3091, P_GUI_END_ROW = 3109, P_GUI_END_COLUMN = 3110, P_MIN_HORIZ_SPACE = 3120,
    P_MIN_VERT_SPACE = 3121, P_REGION_MARGIN = 3122, P_HORIZ_SHRINKING = 3124, P_VERT_SHRINKING = 3125,
    P_AUTO_HORIZ_RESIZE = 3132, P_AUTO_VERT_RESIZE = 3133, P_HORIZ_MIN_SIZE = 3134, P_VERT_MIN_SIZE = 3135,
    P_HORIZ_MAX_SIZE = 3136, P_VERT_MAX_SIZE = 3137, P_TRIM_ENDS = 3139, P_CONTROL_NAME = 3142, P_CLSID = 3144,
    P_OTHER_PROPS = 3145, P_ROW_MARGIN = 3148, P_CLOSE_ITEM = 3202, P_STARTUP = 3204, P_KEEP_ON_TOP = 3205,
    P_KEEP_IN_FRAME = 3206, P_PARENT_WINDOW = 3207, P_MAX_MIN = 3208, P_OLD_AX_INITIALIZE = 3209,
    P_SHOW_STATUS_TEXT = 3210, P_CUSTOMER_DRAWN = 3224, P_POSITION_REGION = 3225, P_WALLPAPER_STYLE = 3228,
    P_KEEP_IMAGE_SIZE = 3231, P_TOOLBAR_ALLOWED_SITES = 3232, P_TOOLBAR_CURRENT_SITE = 3233,
    P_TOOLBAR_HIDDEN = 3234, P_TOOLBAR_SHOW_LABELS = 3235, P_TOOLBAR_X_POSITION = 3236,
    P_TOOLBAR_Y_POSITION = 3237, P_MESSAGE_BOX_WIDTH = 3328, P_WINDOW_STATE = 3329, P_TOOLTIP_DELAY = 3330,
    P_TOOLTIP_DURATION = 3331, P_ACTIVE_PIXMAP = 3100, P_ARMED_PIXMAP = 3101, P_INACTIVE_PIXMAP = 3108,
    P_POPUP_MENU = 304, P_ICON = 3075, P_POINTER = 3079, P_WALLPAPER_PIXMAP = 3131,
};

// Add-in attribute numbers the handlers test.
enum : int {
    // Numbers below A_FIRST_FLAG hold texts; from 128 on they hold flags. Some code depends on
    // runs of neighbouring numbers: 15 to 17 map onto 41 to 43, 48 to 53 are cleared together, and
    // 62 to 65 are tested as a range, so renumbering one of them changes that code too.
    A_POPUP_MENU = 12, A_HEIGHT = 13, A_WIDTH = 14, A_START_COLUMN = 15, A_START_ROW = 16, A_SPACING = 17,
    A_HORIZ_ANCHOR = 18, A_VERTICAL_ANCHOR = 19, A_ACTIVE_PIXMAP = 28, A_ARMED_PIXMAP = 29,
    A_INACTIVE_PIXMAP = 36, A_END_ROW = 37, A_END_COLUMN = 38, A_DERIVED_FIRST = 41, A_MIN_HORIZ_SPACE = 48,
    A_REGION_MARGIN = 50, A_REGION_MARGIN_2 = 51, A_HORIZ_SHRINKING = 52, A_VERT_SHRINKING = 53,
    A_HORIZ_MIN = 62, A_VERT_MAX = 65, A_TRIM_ENDS = 67, A_IMAGE_FIRST = 68, A_IMAGE_SECOND = 69,
    A_ACTIVEX_LIST = 73, A_FIRST_FLAG = 128, A_RESIZEABLE = 129, A_CLOSE_ITEM = 130, A_SHOW_STATUS = 131,
    A_STARTUP_ICONIFIED = 132, A_STARTUP_MAXIMIZED = 133, A_NO_MAXIMIZE = 134, A_NO_MINIMIZE = 136,
    A_KEEP_ON_TOP = 142, A_KEEP_IN_FRAME = 143, A_PARENT_WINDOW = 148, A_POSITION_REGION = 153,
    A_WALLPAPER_STYLE = 156, A_AUTO_HORIZ = 157, A_AUTO_VERT = 158, A_KEEP_IMAGE_SIZE = 159,
};

constexpr int kCodeAddin = 62;          // '>' records
// The edit code whose presence on a label makes addin_set_text re-trim the label instead of
// storing a width.
constexpr int kPiSizeToContents = 102;
constexpr int kActiveXTextMax = 251;    // longest text of an ActiveX property record
constexpr int kScreenSizeMax = 254;

// The default row margin answered when no presentation layer is running.
constexpr int kNoRowMargin = 9999;

// Values.
constexpr int kPvTile = 10, kPvCentered = 1;
// The values of max_min. They are composed from two separate "no" flags, A_NO_MINIMIZE and
// A_NO_MAXIMIZE, and split into them again on a set.
constexpr int kPvBoth = 1, kPvMinimizeable = 2, kPvMaximizeable = 3, kPvNeither = 0;
constexpr int kTrimFirst = 130;  // PV_TRIM_LEFT/TOP; 131 right/bottom, 132 both, 133 neither
// The stored letter sits at index value - 130, so 130 is '1', 131 is '2', 132 is 'B' and 133 is
// 'N'. The order must follow the property values.
constexpr char kTrimCodes[] = "12BN";
// The index is the property value itself: 0 is stored as 'D', 1 as 'K', 2 as 'P'.
constexpr char kShrinkCodes[] = "DKP";
// Indexed by the anchor value 0 to 2. anchor_get turns the fractions back into these values by
// thresholds, so other stored fractions are accepted on reading.
constexpr const char* kAnchorTexts[] = {"0", ".5", "1"};

// One value for the whole process, kept here and not in any object's attributes;
// message_box_width_set limits what can be put in it.
int g_message_box_width = 240;

// ---- Helpers -------------------------------------------------------------------------------

ScreenObject* header_of(PropRequest* r) { return obj_header(r->object); }
// Can be null, which in_presentation_layout checks before it looks at the layout mode.
ScreenRecord* pivocab_screen_of(PropRequest* r) { return header_of(r)->owner; }

// Guards pr_widget: the predicates below test the kind first and rely on && to skip the widget
// access for other objects.
bool pivocab_is_widget(const PropRequest* r) { return r->kind == OBJ_KIND_WIDGET; }
bool pivocab_grid_column(PropRequest* r) {
    return pivocab_is_widget(r) && (pr_widget(r)->widget_flags & WIDGET_GRID_COLUMN) != 0;
}
bool tab_card(PropRequest* r) { return pivocab_is_widget(r) && pr_widget(r)->widget_type == WT_TAB_CARD; }
// The kind test has to come first, since the object is read as a box only when it is one.
bool layout_area(PropRequest* r) { return r->kind == OBJ_KIND_BOX && (pr_box(r)->flags & BOX_LAYOUT) != 0; }

bool in_presentation_layout(PropRequest* r) {
    const ScreenRecord* screen = pivocab_screen_of(r);
    return screen != nullptr && screen->layout_mode == SCR_LAYOUT_PIXELS;
}

// The core ids that the presentation rows answer only in the presentation layout.
bool core_geometry_id(int property) {
    // The start and end ids are tested as a range, so any id lying between P_START_ROW and
    // P_END_COLUMN is restricted as well.
    return property == P_HEIGHT || property == P_WIDTH || (property >= P_START_ROW && property <= P_END_COLUMN);
}

// Selects the texts whose decimal point is converted between the shown and the stored form. The
// test goes by property id and not by attribute number, since several ids can share one attribute.
bool measure_property(int property) {
    switch (property) {
        case P_START_ROW: case P_START_COLUMN: case P_END_ROW: case P_END_COLUMN: case P_GRID_WIDTH:
        case P_GRID_HEIGHT: case P_GUI_HEIGHT: case P_GUI_WIDTH: case P_GUI_START_COLUMN: case P_GUI_START_ROW:
        case P_GUI_SPACING: case P_GUI_END_ROW: case P_GUI_END_COLUMN: case P_MIN_HORIZ_SPACE:
        case P_MIN_VERT_SPACE: case P_REGION_MARGIN: case P_HORIZ_MIN_SIZE: case P_VERT_MIN_SIZE:
        case P_HORIZ_MAX_SIZE: case P_VERT_MAX_SIZE: return true;
        default: return false;
    }
}

// The decimal point measures are shown with: the locale's, else the
// application's own when that is not '.'; '.' means no conversion.
char shown_point() {
    const MsgDerived* derived = msg_derived();
    // A locale point of '.' counts as no preference, so the application's point can still win:
    // locale ',' gives ','; locale '.' with application ';' gives ';'; if both are '.', or the
    // application's is unset, the answer is '.'.
    if (derived->locale_decimal != '.' && derived->locale_decimal != '\0') return derived->locale_decimal;
    return derived->decimal != '\0' ? derived->decimal : '.';
}

// A copy of a text in a rotating temporary buffer, cut to 255 characters.
const char* tmp_copy(const std::string& text) {
    // Callers pass local strings that die when they return, so the value handed to the request has
    // to live in a buffer that outlasts them. The buffer is reused in rotation, so the text is not
    // permanent.
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", text.c_str());
    return buffer;
}

// Tells the presentation layer that an attribute of the object changed.
void announce(PropRequest* r, int attribute) {
    // The notice is on the stack, so its address is valid only while the call runs.
    PrObjectNotice notice{r->kind, r->object};
    pr_control(PI_CTL_PROP_CHANGED, attribute, &notice);
}

// Returns the raw stored flag; inverted attributes have to be turned round by the caller.
int flag(PropRequest* r, int number) { return addin_attr_flag(header_of(r), number); }

// Any nonzero value is stored as 1, and every failure is reported as PR_E_MALLOC.
int flag_store(PropRequest* r, int number, int value) {
    return addin_attr_set(header_of(r), number, value != 0 ? 1 : 0, nullptr) < 0 ? PR_E_MALLOC : 0;
}

// Translates the attribute list's answers: -2 becomes PR_E_RANGE, any other negative PR_E_MALLOC.
// Callers test only for a negative result and pass the code on.
int text_store(PropRequest* r, int number, const char* text) {
    const int rc = addin_attr_set(header_of(r), number, 0, text);
    if (rc == -2) return PR_E_RANGE;
    return rc < 0 ? PR_E_MALLOC : 0;
}

// Flags stored inverted: resizeable, close_item, keep_in_frame,
// position_region, and auto_horiz_resize of grid columns.
bool inverted_flag(PropRequest* r, int number) {
    // For these a stored 0 reads as 1, and setting 1 stores 0. A_AUTO_HORIZ depends on the object:
    // the same stored 1 means on for an ordinary widget and off for a grid column. addin_get and
    // addin_set must both use this test, or a value would come back reversed.
    return number == A_RESIZEABLE || number == A_CLOSE_ITEM || number == A_KEEP_IN_FRAME ||
           number == A_POSITION_REGION || (number == A_AUTO_HORIZ && pivocab_grid_column(r));
}

// The kind test protects the cast, as requests for other objects also reach this helper's callers.
bool pivocab_dialog(PropRequest* r) {
    return r->kind == OBJ_KIND_SCREEN && (static_cast<ScreenRecord*>(r->object)->flags & SCR_DIALOG) != 0;
}
// A_KEEP_IN_FRAME is stored inverted, so 0 means the screen is kept in the frame.
bool kept_in_frame(PropRequest* r) { return flag(r, A_KEEP_IN_FRAME) == 0; }
// Whether a box's region layout is on (position_region, stored inverted).
bool region_on(PropRequest* r) { return flag(r, A_POSITION_REGION) == 0; }

// ---- Add-in get and set ----------------------------------------------------------------------

int addin_get(PropRequest* r) {
    // The row found for the request supplies the attribute number, and that number alone decides
    // between the text path and the flag path.
    const int number = r->row->code;
    if (number < A_FIRST_FLAG) {
        // A grid column has no size of its own to report here: height, width and the minimum and
        // maximum sizes (62 to 65) are refused before any stored text is looked at.
        if (pivocab_grid_column(r) &&
            (number == A_HEIGHT || number == A_WIDTH || (number >= A_HORIZ_MIN && number <= A_VERT_MAX)))
            return PR_E_ERROR;
        // Null means the attribute is not set. Only height and width have a fallback for that
        // case, the object's measured size.
        const char* text = addin_attr_text(header_of(r), number);
        if (text == nullptr && (number == A_HEIGHT || number == A_WIDTH)) {
            // In set mode the measured size is not wanted, so an unset size answers an empty text
            // without asking for the rectangle.
            if (pr_set_mode(r)) return pr_value_str(r, "");
            ObjRect rect{};
            obj_rect(r->object, &rect);
            // Without valid GUI coordinates a difference of edges would be meaningless, so the
            // size reads as empty.
            if (rect.gui_valid == 0) return pr_value_str(r, "");
            // The size is the distance between the edges with a 'p' suffix: top 10 and bottom 34
            // read as "24p".
            const int pixels = number == A_HEIGHT ? rect.gui_bottom - rect.gui_top : rect.gui_right - rect.gui_left;
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "%ip", pixels);
            return pr_value_str(r, tmp_copy(buffer));
        }
        // Stored measures use '.', so a stored "2.5" is answered as "2,5" when the shown point is
        // ','. The converted string is local and therefore goes through tmp_copy.
        if (text != nullptr && measure_property(r->property)) {
            const std::string shown = pr_measure_shown(text, shown_point());
            return pr_value_str(r, tmp_copy(shown));
        }
        return pr_value_str(r, text);
    }
    // Automatic vertical resizing does not apply to grid columns, whereas the horizontal flag
    // does, in inverted form.
    if (pivocab_grid_column(r) && number == A_AUTO_VERT) return PR_E_ERROR;
    const int value = flag(r, number);
    // The cases cover values built from two flags, values that exist only in certain screen
    // states, and values that are not plain 0 or 1. The rest is handled by the default.
    switch (number) {
        case A_STARTUP_ICONIFIED:
            // Iconified takes precedence: if both flags were set the answer would be 1. Only
            // maximized gives 2, neither gives 0.
            return pr_value_int(r, PR_T_INT, value != 0 ? 1 : flag(r, A_STARTUP_MAXIMIZED) != 0 ? 2 : 0);
        case A_NO_MINIMIZE: {
            // The flags say what is forbidden, so both clear means both are allowed. For example,
            // A_NO_MINIMIZE 1 with A_NO_MAXIMIZE 0 answers 3, maximizeable only.
            const bool no_min = value != 0, no_max = flag(r, A_NO_MAXIMIZE) != 0;
            const int v = !no_min && !no_max ? kPvBoth : !no_min ? kPvMinimizeable : !no_max ? kPvMaximizeable : kPvNeither;
            return pr_value_int(r, PR_T_INT, v);
        }
        case A_KEEP_ON_TOP:
            // The property exists for dialogs and for screens not kept in the frame; a non-dialog
            // screen inside the frame answers PR_E_PROP.
            if (!pivocab_dialog(r) && !kept_in_frame(r)) return PR_E_PROP;
            if (pr_set_mode(r)) return PR_E_NO_SET;
            return pr_value_int(r, PR_T_INT, value);
        case A_KEEP_IN_FRAME:
            // Dialogs do not have this property at all; for other screens the stored flag is
            // returned inverted.
            if (pivocab_dialog(r)) return PR_E_PROP;
            if (pr_set_mode(r)) return PR_E_NO_SET;
            return pr_value_int(r, PR_T_INT, value != 0 ? 0 : 1);
        case A_PARENT_WINDOW:
            // Exists only for a non-dialog screen that is kept in the frame and not kept on top.
            // Changing either of those flags can therefore make this property appear or vanish.
            if (pivocab_dialog(r) || !kept_in_frame(r) || flag(r, A_KEEP_ON_TOP) != 0) return PR_E_PROP;
            if (pr_set_mode(r)) return PR_E_NO_SET;
            return pr_value_int(r, PR_T_INT, value);
        // The flag stands for tiling: 1 reads as 10 (tile), 0 as 1 (centered).
        case A_WALLPAPER_STYLE: return pr_value_int(r, PR_T_INT, value != 0 ? kPvTile : kPvCentered);
        case A_KEEP_IMAGE_SIZE:
            // Keeping the image size has a meaning only with an image, so without an active pixmap
            // the property does not exist.
            if (addin_attr_text(header_of(r), A_ACTIVE_PIXMAP) == nullptr) return PR_E_PROP;
            return pr_value_int(r, PR_T_INT, value);
        default: return pr_value_int(r, PR_T_INT, inverted_flag(r, number) ? (value != 0 ? 0 : 1) : value);
    }
}

// A screen's GUI height or width sets its lines or columns: the number the
// text starts with, plus 1, at most 254.
void screen_size_from(ScreenRecord* screen, int number, const char* text) {
    // strtol stops at the first non-digit, so a unit suffix is ignored: "40p" gives 41. A text
    // without a leading number counts as 0 and gives 1, a negative number also ends at 1, and
    // "300" is cut to 254.
    const long value = std::strtol(text, nullptr, 10);
    const int size = static_cast<int>(std::clamp(value + 1, 1L, static_cast<long>(kScreenSizeMax)));
    // Only the dimension that was set changes; the other is passed on with its current value
    // because scr_size_set takes both.
    scr_size_set(screen, number == A_HEIGHT ? size : screen->lines, number == A_WIDTH ? size : screen->columns);
}

// The common path for text attributes, used by the plain setter and by the setters that first turn
// a number into a code letter or a fraction. The order is derived values, point conversion, the
// store, dependent changes, and the announcement last.
int addin_set_text(PropRequest* r, int number, const char* text) {
    // A label sized to its contents has no free width: the given text is ignored, the label is
    // trimmed again, and success is returned without storing or announcing the attribute.
    if (r->kind == OBJ_KIND_LABEL && number == A_WIDTH &&
        edit_get(header_of(r)->ext, kPiSizeToContents, nullptr) != nullptr) {
        pr_label_trim(static_cast<TextArea*>(r->object));
        return 0;
    }
    // A new image can change the object's size, so width and height are announced too. This
    // happens before the store, so the pixmap text is still the old one at that moment, and the
    // notices go out even if the store then fails.
    if (number == A_ACTIVE_PIXMAP || number == A_ARMED_PIXMAP || number == A_INACTIVE_PIXMAP) {
        announce(r, A_WIDTH);
        announce(r, A_HEIGHT);
    }
    // Column 15, row 16 and spacing 17 have derived partners 41, 42 and 43. The partner is dropped
    // before the new text is stored, so a value worked out from the old text cannot outlive it.
    if (number == A_START_COLUMN || number == A_START_ROW || number == A_SPACING) {
        if (const int rc = text_store(r, A_DERIVED_FIRST + (number - A_START_COLUMN), nullptr); rc < 0) return rc;
    }
    // Declared outside the block because text points into it until the end of the function.
    std::string stored;
    if (text != nullptr && measure_property(r->property)) {
        stored = pr_measure_stored(text, shown_point());
        text = stored.c_str();
    }
    // A failure here returns before the dependent changes and the final announcement.
    if (const int rc = text_store(r, number, text); rc < 0) return rc;
    // Only a real text resizes the screen; null or empty clears the attribute and leaves lines and
    // columns as they are.
    if (r->kind == OBJ_KIND_SCREEN && (number == A_HEIGHT || number == A_WIDTH) && text != nullptr && *text != '\0')
        screen_size_from(static_cast<ScreenRecord*>(r->object), number, text);
    // The margin is kept under two attribute numbers, 50 and 51, but the region_margin rows read
    // 50 only. Both have to be written together to stay equal.
    if (number == A_REGION_MARGIN) {
        if (const int rc = text_store(r, A_REGION_MARGIN_2, text); rc < 0) return rc;
    }
    // Runs after the new menu name has been stored, and only for screens; other kinds merely store
    // the name.
    if (number == A_POPUP_MENU && r->kind == OBJ_KIND_SCREEN) mnu_screen_menu_remove(static_cast<ScreenRecord*>(r->object));
    // Comes after the store so that a receiver that reads the attribute back finds the new value.
    announce(r, number);
    return 0;
}

// Takes the text or the integer from the request according to the attribute number. The checks on
// object kind and state made in addin_get are not repeated here.
int addin_set(PropRequest* r) {
    const int number = r->row->code;
    if (number < A_FIRST_FLAG) return addin_set_text(r, number, r->str_value);
    const int value = r->int_value;
    switch (number) {
        case A_STARTUP_ICONIFIED:
            // Value 1 stores the pair (1, 0), value 2 stores (0, 1) and anything else (0, 0), so
            // the two flags are not both left set. Both are stored before either is announced, so
            // a receiver does not see a half-changed pair.
            if (const int rc = flag_store(r, A_STARTUP_ICONIFIED, value == 1); rc < 0) return rc;
            if (const int rc = flag_store(r, A_STARTUP_MAXIMIZED, value == 2); rc < 0) return rc;
            announce(r, A_STARTUP_ICONIFIED);
            announce(r, A_STARTUP_MAXIMIZED);
            return 0;
        case A_NO_MINIMIZE:
            // The reverse of the getter's mapping: 1 forbids neither, 2 forbids maximizing, 3
            // forbids minimizing, and any other value forbids both.
            if (const int rc = flag_store(r, A_NO_MINIMIZE, !(value == 1 || value == 2)); rc < 0) return rc;
            if (const int rc = flag_store(r, A_NO_MAXIMIZE, !(value == 1 || value == 3)); rc < 0) return rc;
            announce(r, A_NO_MINIMIZE);
            announce(r, A_NO_MAXIMIZE);
            return 0;
        default: break;
    }
    int stored = value != 0 ? 1 : 0;
    // Only 1 (centered) is stored as 0; every other value, not just 10, means tile.
    if (number == A_WALLPAPER_STYLE) stored = value != kPvCentered ? 1 : 0;
    // The inversion comes last, on the normalized 0 or 1: setting keep_in_frame to 5 gives 1 and
    // is stored as 0. From here on, stored is the raw flag and no longer the property's value.
    if (inverted_flag(r, number)) stored = 1 - stored;
    if (const int rc = flag_store(r, number, stored); rc < 0) return rc;
    // Turning the property off also drops the two image texts, 68 and 69. The results of these
    // calls are ignored, as the flag itself is already stored.
    if (number == A_KEEP_IMAGE_SIZE && value == 0) {
        text_store(r, A_IMAGE_FIRST, nullptr);
        text_store(r, A_IMAGE_SECOND, nullptr);
    }
    // A stored 1 means the region layout was turned off. Attributes 48 to 53, which cover the
    // spaces, both margins and the shrinking codes, then have no use and are cleared as one run.
    if (number == A_POSITION_REGION && stored == 1) {
        for (int a = A_MIN_HORIZ_SPACE; a <= A_VERT_SHRINKING; ++a) text_store(r, a, nullptr);
    }
    announce(r, number);
    return 0;
}

// ---- Rows by kind -------------------------------------------------------------------------------

// Plain add-in rows; the core geometry ids only in the presentation layout.
int plain_get(PropRequest* r) {
    // height and gui_height share attribute 13, so the property id and not the attribute decides
    // here: outside the presentation layout height answers PR_E_PROP while gui_height is still
    // served.
    if (core_geometry_id(r->property) && !in_presentation_layout(r)) return PR_E_PROP;
    return addin_get(r);
}

int widget_get(PropRequest* r) {
    // The row's mask holds one bit for each widget type that has the property; a type outside it
    // answers PR_E_PROP before any attribute is read.
    if ((r->row->mask & pr_type_bit(pr_widget(r)->widget_type)) == 0) return PR_E_PROP;
    // The mask lets dynamic labels through for the sake of grid columns; an ordinary dynamic label
    // is turned away here.
    if (r->property == P_AUTO_HORIZ_RESIZE && pr_widget(r)->widget_type == WT_DYNAMIC_LABEL && !pivocab_grid_column(r))
        return PR_E_PROP;
    return plain_get(r);
}

// The empty text must be tested first, because strchr also finds the terminating zero: it would
// give index 4 and the invalid value 134. A stored 'B' is index 2 and reads as 132; an unset or
// unknown code reads as 133, neither.
int trim_get(PropRequest* r) {
    const char* text = addin_attr_text(header_of(r), A_TRIM_ENDS);
    const char* at = text != nullptr && text[0] != '\0' ? std::strchr(kTrimCodes, text[0]) : nullptr;
    const int value = at != nullptr ? kTrimFirst + static_cast<int>(at - kTrimCodes) : kTrimFirst + 3;
    return pr_value_int(r, PR_T_INT, value);
}

// The same mask test as for widgets, by kind of box. trim_ends is branched off because its stored
// letter has to be turned into a number.
int box_get(PropRequest* r) {
    if ((r->row->mask & pr_box_kind_bit(pr_box(r))) == 0) return PR_E_PROP;
    if (r->row->code == A_TRIM_ENDS) return trim_get(r);
    return plain_get(r);
}

int box_set(PropRequest* r) {
    if (r->row->code != A_TRIM_ENDS) return addin_set(r);
    // Rebased to an index into kTrimCodes: 131 becomes 1 and is stored as "2". The range check
    // must stay ahead of the array access.
    const int value = r->int_value - kTrimFirst;
    if (value < 0 || value > 3) return PR_E_PROP_VAL;
    const char text[2] = {kTrimCodes[value], '\0'};
    return addin_set_text(r, A_TRIM_ENDS, text);
}

int position_get(PropRequest* r) {
    const int number = r->row->code;
    // This handler goes straight to addin_get, so it makes the layout test of plain_get itself.
    // The gui_ ids share the same attributes and pass in either layout.
    if (r->property >= P_START_ROW && r->property <= P_END_COLUMN && !in_presentation_layout(r)) return PR_E_PROP;
    if (pivocab_grid_column(r)) return PR_E_ERROR;
    if (r->kind == OBJ_KIND_BOX) {
        const uint32_t kind = pr_box_kind_bit(pr_box(r));
        // Boxes, charts and decks have both an end row and an end column. A vertical line has only
        // the end row, a horizontal line only the end column, and the remaining kinds have
        // neither.
        const uint32_t common = PR_BOX_BOX | PR_BOX_CHART | PR_BOX_DECK;
        if (number == A_START_COLUMN && kind == PR_BOX_LAYOUT) return PR_E_ERROR;
        if (number == A_END_ROW && (kind & (common | PR_BOX_VLINE)) == 0) return PR_E_ERROR;
        if (number == A_END_COLUMN && (kind & (common | PR_BOX_HLINE)) == 0) return PR_E_ERROR;
    }
    // The start position of a tab card is refused; its other position attributes are still read.
    if (tab_card(r) && (number == A_START_COLUMN || number == A_START_ROW)) return PR_E_ERROR;
    return addin_get(r);
}

// Shared by the getter and the setter so that both refuse the same objects: grid columns, tab
// cards, layout areas, and boxes whose region layout is turned off.
int anchor_check(PropRequest* r) {
    if (pivocab_grid_column(r) || tab_card(r) || layout_area(r)) return PR_E_ERROR;
    if (r->kind == OBJ_KIND_BOX && (pr_box(r)->flags & BOX_BOX) != 0 && !region_on(r)) return PR_E_ERROR;
    return 0;
}

int anchor_get(PropRequest* r) {
    if (const int rc = anchor_check(r); rc < 0) return rc;
    const char* text = addin_attr_text(header_of(r), r->row->code);
    // The two directions have different defaults: an unset vertical anchor reads as 1, an unset
    // horizontal one as 0.
    if (text == nullptr || text[0] == '\0') return pr_value_int(r, PR_T_INT, r->property == P_VERTICAL_ANCHOR ? 1 : 0);
    const double fraction = std::strtod(text, nullptr);
    // Thresholds map any fraction to the nearest of three positions: ".5" gives 1, "1" gives 2,
    // while exactly .25 gives 0 and exactly .75 gives 1.
    return pr_value_int(r, PR_T_INT, fraction > .75 ? 2 : fraction > .25 ? 1 : 0);
}

int anchor_set(PropRequest* r) {
    if (const int rc = anchor_check(r); rc < 0) return rc;
    // Must precede the table access, since the value is used directly as the index into
    // kAnchorTexts.
    if (r->int_value < 0 || r->int_value > 2) return PR_E_PROP_VAL;
    return addin_set_text(r, r->row->code, kAnchorTexts[r->int_value]);
}

int shrinking_get(PropRequest* r) {
    const char* text = addin_attr_text(header_of(r), r->row->code);
    // The test for an empty text keeps strchr from matching the terminator, which would give index
    // 3. Unset and unknown codes both read as 0.
    const char* at = text != nullptr && text[0] != '\0' ? std::strchr(kShrinkCodes, text[0]) : nullptr;
    return pr_value_int(r, PR_T_INT, at != nullptr ? static_cast<int>(at - kShrinkCodes) : 0);
}

int shrinking_set(PropRequest* r) {
    // Keeps the index inside the three codes; the fourth character of the array is its terminating
    // zero.
    if (r->int_value < 0 || r->int_value > 2) return PR_E_PROP_VAL;
    const char text[2] = {kShrinkCodes[r->int_value], '\0'};
    return addin_set_text(r, r->row->code, text);
}

int activex_get(PropRequest* r) {
    if (pr_widget(r)->widget_type != WT_ACTIVEX) return PR_E_PROP;
    // The control's name and class id can be read but not changed through a set; the other rows
    // have no such test.
    if ((r->property == P_CONTROL_NAME || r->property == P_CLSID) && pr_set_mode(r)) return PR_E_NO_SET;
    if (r->property != P_OTHER_PROPS) return addin_get(r);
    // other_props is a list. Its items count from 1, and an index below 1 addresses the first.
    const int n = r->index < 1 ? 1 : r->index;
    const uint8_t* data = edit_find_nth(header_of(r)->ext, kCodeAddin, A_ACTIVEX_LIST, n, nullptr);
    return pr_value_str(r, reinterpret_cast<const char*>(data));
}

int activex_set(PropRequest* r) {
    if (r->property != P_OTHER_PROPS) return addin_set(r);
    // A null value is treated as an empty text, and an empty text is passed on as null, so the two
    // have the same effect on item n.
    const char* text = r->str_value != nullptr ? r->str_value : "";
    // The length is checked before the list is touched, so a text over 251 characters leaves the
    // item unchanged.
    if (std::strlen(text) > static_cast<size_t>(kActiveXTextMax)) return PR_E_RANGE;
    const int n = r->index < 1 ? 1 : r->index;
    const int rc = edit_put_at(&header_of(r)->ext, kCodeAddin, A_ACTIVEX_LIST, n, text[0] != '\0' ? text : nullptr, 0);
    if (rc == -2) return PR_E_RANGE;
    if (rc < 0) return PR_E_MALLOC;
    announce(r, A_ACTIVEX_LIST);
    return 0;
}

// Screens.
int screen_size_get(PropRequest* r) { return plain_get(r); }

int window_position_get(PropRequest* r) {
    if (!pr_presentation()) return PR_E_PROP;
    // In set mode the current position is not asked for; the request gets an empty text and the
    // handler answers 1 instead of pr_value_str's result.
    if (pr_set_mode(r)) {
        pr_value_str(r, "");
        return 1;
    }
    char* buffer = fld_tmp_buffer();
    // Emptied first, so if the control writes nothing the answer is an empty text and not a
    // leftover of the buffer's last use.
    buffer[0] = '\0';
    // Passed as an untyped pointer, so the receiver has to agree on the member order: the screen
    // first, then the buffer. No size is passed along.
    struct {
        void* screen;
        char* buffer;
    } request{r->object, buffer};
    pr_control(PI_CTL_FORM_POSITION_TEXT, r->property, &request);
    return pr_value_str(r, buffer);
}

// The control's return value is itself the state, not an error code, and is reported without
// checking.
int window_state_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, pr_control(PI_CTL_FORM_WINDOW_STATE, 0, r->object)); }

// The application.
// The toolbar property operations answer the property interface's codes: 0
// done, PR_E_PROP when the driver has no toolbars, PR_E_MALLOC for no such
// toolbar, PR_E_ERROR for no such property.
int toolbar_get(PropRequest* r) {
    if (!pr_presentation()) return PR_E_PROP;
    int32_t value = 0;
    // A nonzero answer is already an error code and is returned unchanged; value is used only
    // after 0.
    const int answer = pr_control(PI_CTL_TOOLBAR_PROP_GET, r->property, &value);
    return answer == 0 ? pr_value_int(r, PR_T_INT, value) : answer;
}

int toolbar_set(PropRequest* r) {
    if (!pr_presentation()) return PR_E_PROP;
    // A copy is passed because the control takes an address to a 32-bit integer; its answer goes
    // back unchanged.
    int32_t value = r->int_value;
    return pr_control(PI_CTL_TOOLBAR_PROP_SET, r->property, &value);
}

int title_get(PropRequest* r) {
    const char* text = nullptr;
    // Here 0 means the control did not serve the request, the opposite of the toolbar controls,
    // where 0 is success.
    if (pr_control(PI_CTL_FRAME_TITLE, 0, &text) == 0) return PR_E_PROP;
    return pr_value_str(r, text);
}

int title_set(PropRequest* r) {
    // The middle argument 1 asks for a write, 0 for a read. The cast is there because pr_control
    // takes a pointer to non-const data.
    return pr_control(PI_CTL_FRAME_TITLE, 1, const_cast<char*>(r->str_value)) == 0 ? PR_E_PROP : 0;
}

int row_margin_get(PropRequest* r) {
    // The argument -1 asks for the current margin without setting one.
    return pr_value_int(r, PR_T_INT, pr_presentation() ? pr_control(PI_CTL_GRID_ROW_MARGIN, -1, nullptr) : kNoRowMargin);
}

int row_margin_set(PropRequest* r) {
    // Negative values have to be stopped here because the control takes -1 as a query.
    if (r->int_value < 0) return PR_E_PROP_VAL;
    pr_control(PI_CTL_GRID_ROW_MARGIN, r->int_value, nullptr);
    return 0;
}

int message_box_width_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, g_message_box_width); }

int message_box_width_set(PropRequest* r) {
    // The variable is changed only after the range check has passed.
    if (const int rc = pr_check_int_range(r, 70, 4096); rc < 0) return rc;
    g_message_box_width = r->int_value;
    return 0;
}

int tooltip_display_get(PropRequest* r) {
    // OPTION_READ_ONLY makes the call return the current setting and leave it unchanged; the
    // setter uses the same option with 0 or 1.
    return pr_value_int(r, PR_T_BOOL, sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY) != 0 ? 1 : 0);
}

int tooltip_display_set(PropRequest* r) {
    sm_option(TOOLTIP_DISPLAY, r->int_value != 0 ? 1 : 0);
    return 0;
}

// The request itself is passed on, so its property id can tell delay from duration and the result
// comes back in int_value. The value is preset to 0, which is what is answered if the control
// writes nothing.
int tooltip_timing_get(PropRequest* r) {
    r->type = PR_T_INT;
    r->int_value = 0;
    pr_control(PI_CTL_TOOLTIP_TIMING, 0, r);
    return pr_value_int(r, PR_T_INT, r->int_value);
}

int tooltip_timing_set(PropRequest* r) {
    pr_control(PI_CTL_TOOLTIP_TIMING, 1, r);
    return 0;
}

// ---- Tables ----------------------------------------------------------------------------------

constexpr PropRow PiRow1(int id) { return PropRow{id, 0, 0, nullptr, nullptr}; }
// The code is an attribute number, read by the handlers as r->row->code. The mask stays 0, so such
// rows must not be given to widget_get or box_get, which would refuse them all.
constexpr PropRow PiRow2(int id, int code) { return PropRow{id, code, 0, nullptr, nullptr}; }
constexpr PropRow PiRow3(int id, int code, uint32_t mask) { return PropRow{id, code, mask, nullptr, nullptr}; }
// Carries its own functions in place of a code; its table entry uses pr_row_get and pr_row_set.
constexpr PropRow PiRowFn(int id, PropFn get, PropFn set) { return PropRow{id, 0, 0, get, set}; }

constexpr uint32_t kAllWidgets = PR_PLAIN;
constexpr uint32_t kAllBoxes = PR_BOX_BOX | PR_BOX_HLINE | PR_BOX_VLINE | PR_BOX_GRID | PR_BOX_CHART |
                               PR_BOX_LAYOUT | PR_BOX_DECK;
// Kinds of box with a horizontal extent that can be resized; a vertical line is left out here and
// a horizontal line below.
constexpr uint32_t kHorizSized = PR_BOX_HLINE | PR_BOX_GRID | PR_BOX_CHART;
constexpr uint32_t kVertSized = PR_BOX_VLINE | PR_BOX_GRID | PR_BOX_CHART;
constexpr uint32_t kLines = PR_BOX_HLINE | PR_BOX_VLINE;

// The rows need no code because toolbar_get and toolbar_set pass the property id itself to the
// control.
const PropRow kAppToolbar[] = {
    PiRow1(P_TOOLBAR_ALLOWED_SITES),
    PiRow1(P_TOOLBAR_CURRENT_SITE),
    PiRow1(P_TOOLBAR_HIDDEN),
    PiRow1(P_TOOLBAR_SHOW_LABELS),
    PiRow1(P_TOOLBAR_X_POSITION),
    PiRow1(P_TOOLBAR_Y_POSITION),
    PR_ROW_END,
};
// Tooltip delay and duration share their functions, which tell them apart by the property id in
// the request.
const PropRow kPiAppRows[] = {
    PiRowFn(P_TITLE, title_get, title_set),
    PiRowFn(P_DEFAULT_ROW_MARGIN, row_margin_get, row_margin_set),
    PiRowFn(P_MESSAGE_BOX_WIDTH, message_box_width_get, message_box_width_set),
    PiRowFn(P_TOOLTIP_DELAY, tooltip_timing_get, tooltip_timing_set),
    PiRowFn(P_TOOLTIP_DISPLAY, tooltip_display_get, tooltip_display_set),
    PiRowFn(P_TOOLTIP_DURATION, tooltip_timing_get, tooltip_timing_set),
    PR_ROW_END,
};
// The null setter leaves window_state without a function for writing.
const PropRow kScreenState[] = {PiRowFn(P_WINDOW_STATE, window_state_get, nullptr), PR_ROW_END};
const PropRow kScreenAddins[] = {
    PiRow2(P_STARTUP, A_STARTUP_ICONIFIED),
    PiRow2(P_MAX_MIN, A_NO_MINIMIZE),
    PiRow2(P_GRID_HEIGHT, 10),
    PiRow2(P_GRID_WIDTH, 9),
    PiRow2(P_MIN_HORIZ_SPACE, 48),
    PiRow2(P_MIN_VERT_SPACE, 49),
    PiRow2(P_REGION_MARGIN, A_REGION_MARGIN),
    PiRow2(P_POPUP_MENU, A_POPUP_MENU),
    PiRow2(P_CLOSE_ITEM, A_CLOSE_ITEM),
    PiRow2(P_KEEP_IN_FRAME, A_KEEP_IN_FRAME),
    PiRow2(P_KEEP_ON_TOP, A_KEEP_ON_TOP),
    PiRow2(P_PARENT_WINDOW, A_PARENT_WINDOW),
    PiRow2(P_POINTER, 7),
    PiRow2(P_ICON, 3),
    PiRow2(P_WALLPAPER_PIXMAP, 59),
    PiRow2(P_WALLPAPER_STYLE, A_WALLPAPER_STYLE),
    PR_ROW_END,
};
// Two ids lead to each attribute. screen_size_get lets height and width through only in the
// presentation layout, while gui_height and gui_width are not tied to it.
const PropRow kScreenSize[] = {
    PiRow2(P_GUI_HEIGHT, A_HEIGHT),
    PiRow2(P_GUI_WIDTH, A_WIDTH),
    PiRow2(P_HEIGHT, A_HEIGHT),
    PiRow2(P_WIDTH, A_WIDTH),
    PR_ROW_END,
};
// Reading and writing take different ways: the getter asks the presentation layer where the window
// is, whereas the setter stores the attribute and announces it.
const PropRow kScreenPosition[] = {PiRow2(P_GUI_START_COLUMN, A_START_COLUMN), PiRow2(P_GUI_START_ROW, A_START_ROW),
                                   PR_ROW_END};
const PropRow kShrinking[] = {PiRow2(P_HORIZ_SHRINKING, A_HORIZ_SHRINKING), PiRow2(P_VERT_SHRINKING, A_VERT_SHRINKING),
                              PR_ROW_END};
// The masks are checked in widget_get only. A property for one more widget type needs that type's
// number in its set.
const PropRow kPiWidgetRows[] = {
    PiRow3(P_GUI_HEIGHT, A_HEIGHT, kAllWidgets), PiRow3(P_GUI_WIDTH, A_WIDTH, kAllWidgets),
    PiRow3(P_HEIGHT, A_HEIGHT, kAllWidgets), PiRow3(P_WIDTH, A_WIDTH, kAllWidgets),
    PiRow3(P_AUTO_HORIZ_RESIZE, A_AUTO_HORIZ, pr_type_set({1, 2, 3, 9, 20})),
    PiRow3(P_AUTO_VERT_RESIZE, A_AUTO_VERT, pr_type_set({3, 9, 20})),
    PiRow3(P_HORIZ_MIN_SIZE, 62, pr_type_set({2, 3, 9})), PiRow3(P_HORIZ_MAX_SIZE, 64, pr_type_set({2, 3, 9})),
    PiRow3(P_VERT_MIN_SIZE, 63, pr_type_set({3, 9})), PiRow3(P_VERT_MAX_SIZE, A_VERT_MAX, pr_type_set({3, 9})),
    PiRow3(P_ACTIVE_PIXMAP, A_ACTIVE_PIXMAP, pr_type_set({1, 4, 5, 6, 7, 15})),
    PiRow3(P_ARMED_PIXMAP, A_ARMED_PIXMAP, pr_type_set({4, 5, 6, 7})),
    PiRow3(P_INACTIVE_PIXMAP, A_INACTIVE_PIXMAP, pr_type_set({1, 4, 5, 6, 7})),
    PiRow3(P_CUSTOMER_DRAWN, 152, pr_type_set({1, 4, 5})),
    PiRow3(P_KEEP_IMAGE_SIZE, A_KEEP_IMAGE_SIZE, PR_ALL_WIDGETS),
    PiRow3(P_OLD_AX_INITIALIZE, 135, pr_type_set({20})),
    PR_ROW_END,
};
// Shared by widgets, labels and boxes, so limits that depend on the kind of object are kept in
// position_get and not in the rows.
const PropRow kPositionRows[] = {
    PiRow2(P_GUI_START_ROW, A_START_ROW),   PiRow2(P_GUI_START_COLUMN, A_START_COLUMN),
    PiRow2(P_GUI_END_ROW, A_END_ROW),       PiRow2(P_GUI_END_COLUMN, A_END_COLUMN),
    PiRow2(P_GUI_SPACING, A_SPACING),       PiRow2(P_START_ROW, A_START_ROW),
    PiRow2(P_START_COLUMN, A_START_COLUMN), PiRow2(P_END_ROW, A_END_ROW),
    PiRow2(P_END_COLUMN, A_END_COLUMN),     PR_ROW_END,
};
const PropRow kAnchorRows[] = {PiRow2(P_HORIZ_ANCHOR, A_HORIZ_ANCHOR), PiRow2(P_VERTICAL_ANCHOR, A_VERTICAL_ANCHOR),
                               PR_ROW_END};
const PropRow kActiveXRows[] = {
    PiRow2(P_CONTROL_NAME, 70),
    PiRow2(P_CLSID, 72),
    PiRow2(P_OTHER_PROPS, A_ACTIVEX_LIST),
    PiRow2(P_SHOW_STATUS_TEXT, A_SHOW_STATUS),
    PR_ROW_END,
};
const PropRow kPiLabelRows[] = {
    PiRow2(P_GUI_HEIGHT, A_HEIGHT), PiRow2(P_GUI_WIDTH, A_WIDTH), PiRow2(P_HEIGHT, A_HEIGHT), PiRow2(P_WIDTH, A_WIDTH),
    PiRow2(P_ACTIVE_PIXMAP, A_ACTIVE_PIXMAP), PR_ROW_END,
};
// The masks are box kind bits, not widget types, and are tested in box_get. The region properties
// belong to PR_BOX_BOX alone, trim_ends to the two kinds of line.
const PropRow kPiBoxRows[] = {
    PiRow3(P_GUI_HEIGHT, A_HEIGHT, kAllBoxes), PiRow3(P_GUI_WIDTH, A_WIDTH, kAllBoxes),
    PiRow3(P_HEIGHT, A_HEIGHT, kAllBoxes), PiRow3(P_WIDTH, A_WIDTH, kAllBoxes),
    PiRow3(P_ROW_MARGIN, 76, PR_BOX_GRID),
    PiRow3(P_AUTO_HORIZ_RESIZE, A_AUTO_HORIZ, kHorizSized), PiRow3(P_HORIZ_MIN_SIZE, 62, kHorizSized),
    PiRow3(P_HORIZ_MAX_SIZE, 64, kHorizSized),
    PiRow3(P_AUTO_VERT_RESIZE, A_AUTO_VERT, kVertSized), PiRow3(P_VERT_MIN_SIZE, 63, kVertSized),
    PiRow3(P_VERT_MAX_SIZE, A_VERT_MAX, kVertSized),
    PiRow3(P_POSITION_REGION, A_POSITION_REGION, PR_BOX_BOX), PiRow3(P_MIN_HORIZ_SPACE, 48, PR_BOX_BOX),
    PiRow3(P_MIN_VERT_SPACE, 49, PR_BOX_BOX), PiRow3(P_REGION_MARGIN, A_REGION_MARGIN, PR_BOX_BOX),
    PiRow3(P_TRIM_ENDS, A_TRIM_ENDS, kLines),
    PR_ROW_END,
};
// A_RESIZEABLE is stored inverted, so a stored 0 reads as resizeable.
const PropRow kPiSplitterRows[] = {PiRow2(P_RESIZEABLE, A_RESIZEABLE), PR_ROW_END};

// The third column follows the way the rows were built: 1 for an id alone, 2 for id and code, 3
// with a mask, 4 for rows with their own functions. It has to change together with the row type.
// Arrays such as kShrinking appear under more than one kind, and the entry of zeros closes the
// table.
const PropHandlerTable kPiTables[] = {
    {OBJ_KIND_APPLICATION, kAppToolbar, 1, toolbar_get, toolbar_set},
    {OBJ_KIND_APPLICATION, kPiAppRows, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_SCREEN, kScreenState, 4, pr_row_get, pr_row_set},
    {OBJ_KIND_SCREEN, kScreenAddins, 2, addin_get, addin_set},
    {OBJ_KIND_SCREEN, kScreenSize, 2, screen_size_get, addin_set},
    {OBJ_KIND_SCREEN, kScreenPosition, 2, window_position_get, addin_set},
    {OBJ_KIND_SCREEN, kShrinking, 2, shrinking_get, shrinking_set},
    {OBJ_KIND_WIDGET, kPiWidgetRows, 3, widget_get, addin_set},
    {OBJ_KIND_WIDGET, kPositionRows, 2, position_get, addin_set},
    {OBJ_KIND_WIDGET, kAnchorRows, 2, anchor_get, anchor_set},
    {OBJ_KIND_WIDGET, kActiveXRows, 2, activex_get, activex_set},
    {OBJ_KIND_LABEL, kPiLabelRows, 2, plain_get, addin_set},
    {OBJ_KIND_LABEL, kPositionRows, 2, position_get, addin_set},
    {OBJ_KIND_LABEL, kAnchorRows, 2, anchor_get, anchor_set},
    {OBJ_KIND_BOX, kPiBoxRows, 3, box_get, box_set},
    {OBJ_KIND_BOX, kPositionRows, 2, position_get, addin_set},
    {OBJ_KIND_BOX, kAnchorRows, 2, anchor_get, anchor_set},
    {OBJ_KIND_BOX, kShrinking, 2, shrinking_get, shrinking_set},
    {OBJ_KIND_SPLITTER, kPiSplitterRows, 2, addin_get, addin_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Set once the tables have been registered; it keeps later calls of pr_pi_register from
// registering them again.
bool g_pi_registered = false;

}  // namespace

const PropName* pr_pi_names() { return kPiNames; }
const PropHandlerTable* pr_pi_tables() { return kPiTables; }

int pr_pi_register() {
    if (g_pi_registered) return 0;
    if (pr_table_register(3072, kPiNames, kPiTables) < 0) return -1;
    // Set only after success, so a failed registration answers -1 and can be tried again.
    g_pi_registered = true;
    return 0;
}

// Replaces the first '.' only, so "2.5" with ',' becomes "2,5". Null gives an empty string, and a
// point of '.' returns the text unchanged.
std::string pr_measure_shown(const char* stored, char point) {
    std::string text = stored != nullptr ? stored : "";
    if (point == '.' || text.empty()) return text;
    if (const size_t at = text.find('.'); at != std::string::npos) text[at] = point;
    return text;
}

// The reverse of pr_measure_shown. With a point of ',' the text "2,5" becomes "2.5", and a text
// already written as "2.5" stays as it is, so both spellings are stored alike.
std::string pr_measure_stored(const char* shown, char point) {
    std::string text = shown != nullptr ? shown : "";
    if (point == '.' || text.empty()) return text;
    if (const size_t at = text.find(point); at != std::string::npos) text[at] = '.';
    return text;
}
