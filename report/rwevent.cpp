// The report writer's start-up and event hook; see rwevent.h.
#include "report/rwevent.h"

#include <cstring>
#include <string>

#include "foundation/colorfile.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/kvrecord.h"
#include "foundation/syslibopen.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "report/rwdialog.h"
#include "report/rwdriver.h"
#include "report/rwext.h"
#include "report/rwform.h"
#include "report/rwgui.h"
#include "report/rwmerge.h"
#include "report/rwobject.h"
#include "report/rwprinter.h"
#include "report/rwprops.h"
#include "report/rwrun.h"
#include "report/rwviewer.h"
#include "report/rwwizard.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/scrwrite.h"
#include "sm_install.h"
#include "sm_lib.h"
#include "sm_msg.h"
#include "sm_msgs.h"

namespace {

// Messages of the library-open failures: -1 a file error, -2 too many
// libraries, -3 no library, -4 no memory; a library found nowhere, and any
// other code.
constexpr int kMsgFileIo = 32874;        // SM_FILEIO
constexpr int kMsgMaxLib = 32980;        // SM_MAXLIB
constexpr int kMsgNotALibrary = 32861;   // SM_FL_FLLIB
constexpr int kMsgNoFile = 32850;        // SM_NOFILE
constexpr int kMsgCannotOpenLibrary = 33103;
// The system library is in none of the places looked at.
constexpr int kLibraryMissing = -100;

// Cell attributes (add-in) of a report screen, and the display attributes
// set on a report screen when it has been opened.
constexpr int kAttrCellWidth = 9;
constexpr int kAttrCellHeight = 10;
constexpr int kAttrOpened1 = 84;
constexpr int kAttrOpened2 = 85;
constexpr int kDefaultCellWidth = 144;   // 10 characters per inch
constexpr int kDefaultCellHeight = 240;  // 6 lines per inch
constexpr double kTwipsPerInch = 1440.0;
constexpr double kMillimetresPerInch = 25.4;
// Widget classes of event 31.
constexpr int kClassDynamicLabel = 1;
constexpr int kClassMultiline = 3;

int g_syslib = -1;
RwEventHook g_chained = nullptr;
int g_open_flags = 0;

int chained(int event, int value, void* data) { return g_chained != nullptr ? g_chained(event, value, data) : 0; }

int library_message(int code) {
    switch (code) {
        case -1: return kMsgFileIo;
        case -2: return kMsgMaxLib;
        case -3: return kMsgNotALibrary;
        case -4: return SM_MALLOC;
        case kLibraryMissing: return kMsgNoFile;
        default: return kMsgCannotOpenLibrary;
    }
}

bool is_screen(const void* data) {
    return data != nullptr && static_cast<const ScreenObject*>(data)->kind == OBJ_KIND_SCREEN;
}
bool is_report_object(const void* data) {
    return data != nullptr && static_cast<const ScreenObject*>(data)->kind == OBJ_KIND_REPORT;
}

// The leading decimal number of a text (digits with one '.'), 0 when none.
double leading_number(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ') ++text;
    double value = 0;
    double scale = 0;
    for (; *text != '\0'; ++text) {
        if (*text >= '0' && *text <= '9') {
            if (scale == 0) {
                value = value * 10 + (*text - '0');
            } else {
                value += (*text - '0') * scale;
                scale /= 10;
            }
        } else if (*text == '.' && scale == 0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    return value;
}

bool ends_with(const char* text, const char* suffix) {
    if (text == nullptr) return false;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    const size_t m = std::strlen(suffix);
    return n >= m && std::strncmp(text + n - m, suffix, m) == 0;
}

// ---- Walks -------------------------------------------------------------------------

struct WalkDatum {
    RwWalkRequest* request;
};

int walk_visit(RwObject* object, int phase, void* datum) {
    if (phase != RW_LEAVE || object->type == RW_PARAMETER) return 0;
    RwWalkRequest* request = static_cast<WalkDatum*>(datum)->request;
    return request->visit(OBJ_KIND_REPORT, object, request->datum);
}

int event_walk(RwWalkRequest* request) {
    if (request == nullptr || request->visit == nullptr) return 0;
    RwObject* start = nullptr;
    if (is_report_object(request->object)) start = static_cast<RwObject*>(request->object);
    else if (is_screen(request->object)) start = rw_tree_root(static_cast<ScreenRecord*>(request->object));
    WalkDatum datum{request};
    const int result = rw_tree_walk(start, walk_visit, &datum);
    if (result != 0) request->result = result;
    return 0;
}

struct FindDatum {
    const char* name;
    RwObject* found;
};

int find_visit(RwObject* object, int phase, void* datum) {
    auto* find = static_cast<FindDatum*>(datum);
    if (phase != RW_LEAVE || object->type == RW_PARAMETER || object->name == nullptr) return 0;
    if (std::strcmp(object->name, find->name) != 0) return 0;
    find->found = object;
    return 1;
}

int event_find(RwFindRequest* request) {
    if (request == nullptr || request->name == nullptr || !is_screen(request->screen)) return 0;
    FindDatum datum{request->name, nullptr};
    rw_tree_walk(rw_tree_root(static_cast<ScreenRecord*>(request->screen)), find_visit, &datum);
    if (datum.found != nullptr) request->result = datum.found;
    return 0;
}

int event_copy(RwCopyRequest* request) {
    if (request == nullptr) return 0;
    request->result = nullptr;
    if (!is_report_object(request->source) || !is_screen(request->target)) return 0;
    auto* source = static_cast<RwObject*>(request->source);
    if (source->header.owner == nullptr) return 0;
    RwObject* copy = rw_tree_copy(source, false);
    if (copy == nullptr) return 0;
    if (rw_tree_write(static_cast<ScreenRecord*>(request->target), copy) != 0) {
        rw_tree_free(copy);
        return 0;
    }
    request->result = copy;
    return 0;
}

int event_delete(void* data) {
    const int first = chained(RW_EV_DELETE, 0, data);
    if (is_report_object(data)) rw_tree_remove(static_cast<RwObject*>(data));
    const int second = chained(RW_EV_DELETE, 1, nullptr);
    return second != 0 ? second : first;
}

int event_freed(void* data) {
    if (data == nullptr) return 0;
    if (is_screen(data)) {
        rw_screen_release(static_cast<ScreenRecord*>(data));
    } else if (!is_report_object(data)) {
        // The extension items of a widget, label or box are kept in its record 17.
        rw_ext_remove_all(static_cast<ScreenObject*>(data));
    }
    return 0;
}

int event_opened(int phase, void* data) {
    if (!is_screen(data)) return 0;
    auto* screen = static_cast<ScreenRecord*>(data);
    if (phase == 1) {
        if (rw_tree_read(screen) == 0) {
            if (RwScreenExt* ext = rw_screen_ext(screen)) {
                ext->open_flags = g_open_flags;
                // Positions as stored: normalised once when the open completes.
                rw_screen_normalise_mark(screen);
            }
        }
        return 0;
    }
    if (rw_screen_ext(screen) == nullptr) return 0;
    rw_screen_normalise(screen);
    rw_cell_size_compute(screen);
    const uint8_t opened = 2;
    edit_put(&screen->header.ext, kAttrOpened1, &opened, 1);
    edit_put(&screen->header.ext, kAttrOpened2, &opened, 1);
    return 0;
}

int event_shutdown(int value, void* data) {
    const int result = chained(RW_EV_SHUTDOWN, value, data);
    rw_dialog_shutdown();
    if (g_syslib >= 0) {
        sm_l_close(g_syslib);
        g_syslib = -1;
    }
    viewer_shutdown();
    rw_printer_settings_save();
    return result;
}

// Event 31: word_wrap applies to a multi-line text widget (class 3), and to a
// dynamic label (class 1) of a report screen.
bool word_wrap_applies(FieldRecord* widget) {
    if (widget == nullptr) return false;
    if (widget->widget_type == kClassMultiline) return true;
    ScreenRecord* screen = widget->header.owner;
    return widget->widget_type == kClassDynamicLabel && screen != nullptr && rw_tree_root(screen) != nullptr;
}

// ---- The single-question slots -----------------------------------------------------

bool is_report_screen(ScreenRecord* screen) { return rw_event_callback(RW_EV_IS_REPORT, 0, screen) != 0; }

int walk_report_objects(ScreenRecord* screen, ObjWalkFn fn, void* datum) {
    RwWalkRequest request{screen, fn, datum, 0};
    rw_event_callback(RW_EV_WALK, 0, &request);
    return request.result;
}

bool hook_installed() { return rw_event_hook != nullptr; }

// Event 30: a layout area's font is sized to half its report cell's height
// (twips halved are tenths of a point).
int event_box_font(int font, void* data) {
    if (data == nullptr) return 0;
    ScreenRecord* screen = obj_header(data)->owner;
    const RwScreenExt* ext = screen != nullptr ? rw_screen_ext(screen) : nullptr;
    if (ext != nullptr) font_desc_set(font, FONT_SIZE, ext->cell_height / 2, nullptr);
    return 0;
}

}  // namespace

int rw_event_callback(int event, int value, void* data) {
    switch (event) {
        case RW_EV_WALK: return event_walk(static_cast<RwWalkRequest*>(data));
        case RW_EV_FREED: return event_freed(data);
        case RW_EV_OPENED: return event_opened(value, data);
        case RW_EV_COPY: return event_copy(static_cast<RwCopyRequest*>(data));
        case RW_EV_DELETE: return event_delete(data);
        case RW_EV_FIND: return event_find(static_cast<RwFindRequest*>(data));
        case RW_EV_SHUTDOWN: return event_shutdown(value, data);
        case RW_EV_IS_REPORT:
            return is_screen(data) && rw_tree_root(static_cast<ScreenRecord*>(data)) != nullptr ? 1 : 0;
        case RW_EV_COLOUR: return g_chained != nullptr ? g_chained(event, value, data) : value;
        case RW_EV_BOX_FONT: return event_box_font(value, data);
        case RW_EV_WORD_WRAP: return word_wrap_applies(static_cast<FieldRecord*>(data)) ? 1 : 0;
        case RW_EV_CELL_SIZE:
            if (is_screen(data)) rw_cell_size_compute(static_cast<ScreenRecord*>(data));
            return 0;
        case RW_EV_RUN:
            if (value == 0 || value == 1) return rw_run_zel_statement(value, static_cast<const char*>(data));
            return 0;
        default:
            return chained(event, value, data);
    }
}

void rw_hooks_install() {
    // Screens freed without being closed (detached records) release their
    // trees too.
    static const bool release_added = scr_record_release_add(rw_screen_release) == 0;
    (void)release_added;
    rw_event_hook = rw_event_callback;
    scr_window_hooks().report_event = rw_event_callback;
    scr_write_hooks().is_report = is_report_screen;
    obj_walk_hooks().report_objects = walk_report_objects;
    kv_object_hooks().report_hook_installed = hook_installed;
    // A report form merging an included screen asks whether the running
    // invocations already run a form of that name.
    rw_form_running_set(rw_run_form_running);
}

void rw_hooks_remove() {
    rw_event_hook = nullptr;
    scr_window_hooks().report_event = nullptr;
    scr_write_hooks().is_report = nullptr;
    obj_walk_hooks().report_objects = nullptr;
    kv_object_hooks().report_hook_installed = nullptr;
}

RwEventHook rw_event_chain_set(RwEventHook hook) {
    RwEventHook old = g_chained;
    g_chained = hook;
    return old;
}

extern "C" RwEventHook sm_rw_event_chain(RwEventHook hook) { return rw_event_chain_set(hook); }

int rw_syslib_number() { return g_syslib; }

int rw_open_flags_set(int flags) {
    const int old = g_open_flags;
    g_open_flags = flags;
    return old;
}

namespace {

// The width in twips of one character of the font in which the display shows
// a report text without a font of its own: the Windows family's default face
// at its default size, measured by the GUI hook. 0 when it cannot be measured.
int display_character_width() {
    const int match = font_desc_new();
    if (match == 0) return 0;
    font_match_entry(match, FONT_FAMILY_WINDOWS);
    const char* face = nullptr;
    int tenths = 0;
    font_desc_get(match, FONT_NAME, nullptr, &face);
    font_desc_get(match, FONT_SIZE, &tenths, nullptr);
    std::string text = face != nullptr ? face : "";
    font_desc_free(match);
    if (text.empty()) return 0;
    // The font text: face, then the size in points ("-10", "-10.5").
    if (tenths > 0) {
        text += "-" + std::to_string(tenths / 10);
        if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    }
    const int font = font_desc_new();
    if (font == 0) return 0;
    font_desc_set(font, FONT_DEVICE, 0, text.c_str());
    RwGuiTextExtent extent{"0", 1, 0, 0};
    rw_gui_call(RW_GUI_TEXT_EXTENT, font, &extent);
    font_desc_free(font);
    return extent.width;
}

}  // namespace

void rw_cell_size_compute(ScreenRecord* screen) {
    RwScreenExt* ext = rw_screen_ext(screen);
    if (ext == nullptr) return;
    const char* width_text = addin_attr_text(&screen->header, kAttrCellWidth);
    const char* height_text = addin_attr_text(&screen->header, kAttrCellHeight);
    double width = leading_number(width_text);
    double height = leading_number(height_text);
    if (ends_with(width_text, "mm")) {
        ext->unit = 1;
        width = width * kTwipsPerInch / kMillimetresPerInch;
        height = height * kTwipsPerInch / kMillimetresPerInch;
    } else if (ends_with(width_text, "in")) {
        ext->unit = 0;
        width *= kTwipsPerInch;
        height *= kTwipsPerInch;
    } else {
        // The unit stays. Under a presentation driver with the Windows side
        // the numbers given are display pixels: divided by the display's
        // pixels per twip, they become twips. The fallbacks are twips already.
        // A screen that gives no cell width (one laid out in character
        // cells) takes there the width of a character of the display's font
        // for texts without a font, so that its columns and its texts keep
        // in step on the display: the fixed 10 characters per inch match no
        // screen font in whole pixels.
        const bool pixels = rw_gui_hook() != nullptr && xi_control_hook() != nullptr;
        if (pixels && (ext->horizontal_factor == 0 || ext->vertical_factor == 0)) {
            rw_gui_call(RW_GUI_SCALE_X, 0, &ext->horizontal_factor);
            rw_gui_call(RW_GUI_SCALE_Y, 0, &ext->vertical_factor);
        }
        if (width == 0) {
            const int measured = pixels ? display_character_width() : 0;
            width = measured > 0 ? measured : kDefaultCellWidth;
        } else if (pixels && ext->horizontal_factor > 0) {
            width /= ext->horizontal_factor;
        }
        if (height == 0)
            height = kDefaultCellHeight;
        else if (pixels && ext->vertical_factor > 0)
            height /= ext->vertical_factor;
    }
    ext->cell_width = static_cast<int>(width);
    ext->cell_height = static_cast<int>(height);
}

void rw_functions_install() {
    constexpr unsigned char kText = IF_PROTOTYPED | IF_RETURNS_TEXT;
    static const InstalledFunction kFunctions[] = {
        {"wz_sort_labels(s)", ufn_from(wz_sort_labels), 0, IF_PROTOTYPED, 0, 0},
        {"wz_fetch_labels(s)", ufn_from(wz_fetch_labels), 0, IF_PROTOTYPED, 0, 0},
        {"wz_widget_field(s)", ufn_from(wz_widget_field), 0, kText, 0, 0},
        {"wz_widget_label(s)", ufn_from(wz_widget_label), 0, kText, 0, 0},
        {"wz_widget_history(s,s)", ufn_from(wz_widget_history), 0, kText, 0, 0},
        {"wz_widget_graph(s)", ufn_from(wz_widget_graph), 0, kText, 0, 0},
        {"wz_widget_index(s)", ufn_from(wz_widget_index), 0, kText, 0, 0},
        {"wz_widget_tv(s)", ufn_from(wz_widget_tv), 0, kText, 0, 0},
        {"wz_widget_total(s,s)", ufn_from(wz_widget_total), 0, kText, 0, 0},
        {"sm_rw_runreport(s)", ufn_from(sm_rw_runreport), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_play_metafile(s)", ufn_from(sm_rw_play_metafile), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_error_message()", ufn_from(sm_rw_error_message), 0, IF_PROTOTYPED | IF_RETURNS_TEXT, 0, 0},
    };
    int count = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
    sm_install(IK_PROTO_FUNCS, kFunctions, &count);
}

extern "C" int rw_init(void) {
    const int library = lib_open_system_library(RW_SYSTEM_LIBRARY, kLibraryMissing);
    if (library < 0) {
        const std::string text = std::string(sm_msg_get(library_message(library))) + " (" + RW_SYSTEM_LIBRARY + ")";
        sm_qui_msg(text.c_str());
        g_syslib = library;
        return 2;
    }
    g_syslib = library;
    rw_drivers_init();
    rw_props_register();
    rw_hooks_install();
    rw_functions_install();
    g_chained = nullptr;
    rw_dialog_init();
    viewer_init();
    rw_printer_settings_init();
    return 0;
}
