// The message line and the status line: sources, composition, flushing and the
// busy cursor.
#include "screens/msgline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/msgdisplay.h"
#include "foundation/statusbar.h"
#include "foundation/video.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/keysource.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/inquire.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "zel/ufncall.h"

namespace {

// Keeps the cells of the status line in one shared State, decides which of several sources owns
// the line, and brings changed cells to the screen image or the presentation driver. Callers alter
// a source and then run msgl_refresh, which picks the winner and hands it to show; from there
// sm_msg has the text composed into the buffer and flushed. msgl_put_part, msgl_flush and sm_msg
// count columns from the start of the message section, while msgl_compose and msgl_flush_range
// count them from the start of the line. Composing alone displays nothing: a flush must follow.
constexpr int kCells = SCR_IMAGE_CELLS;
constexpr int kBackgroundMax = 255;
constexpr int kStatusTextCode = 6;         // attribute-list code of status texts
constexpr uint32_t kNoFieldStatus = 0x8000; // screen flag: field status texts are not shown
constexpr uint32_t kPopupFlag = 2;          // screen flag: a pop-up over the screen below
constexpr uint32_t kBackMask = 50944;       // background bits of an attribute word

// Identity of what the line shows. Two sources are the same when all three values match, whatever
// their texts say, so a source whose text can change raises its serial with every new text.
struct MsglineSource {
    int kind = MSGL_NONE;
    long serial = 0;
    long sub_key = 0;
};

// The buffer in chars and attrs is what has been composed, not what is displayed; the displayed
// copy belongs to the screen image. The layout is kept between calls so that a long text can be
// continued part by part.
struct State {
    std::string msgline;
    bool has_msgline = false;
    int msgline_attr = 0;
    long msgline_serial = 0;
    uint32_t msgline_screen = 0;
    std::string bkstat;
    int bkstat_attr = 0;
    long bkstat_serial = 0;
    int busy_status = 0;
    int delay_cursor = 0;
    bool delay_on = false;
    bool auto_busy = false;
    int auto_saved_status = 0;
    // Zero makes msgl_refresh return at once. Direct writes through sm_msg still work.
    int updates = 1;
    int status_attr = 0;
    MsglineSource last;
    // Read by msgl_flush_range to tell the driver which status bar to refresh, so it must be set
    // before the flush and cleared after it.
    bool changed = false;
    char chars[kCells];
    uint32_t attrs[kCells];
    TextLayout layout{};
    // Owns the characters the layout reads; it must live unchanged for as long as a continuation
    // may follow.
    std::string layout_text;
    std::vector<StatusClickRegion> clicks;  // ordered by column
};

// The cell arrays have no initializers of their own, so they are filled with blanks here before
// anything can compare or copy them.
State& msgline_state() {
    static State s = [] {
        State init;
        std::memset(init.chars, ' ', sizeof init.chars);
        std::fill(std::begin(init.attrs), std::end(init.attrs), ATTR_NORMAL);
        return init;
    }();
    return s;
}

// Never more than the buffers hold, so the result can bound an index into chars and attrs.
int msgline_line_width() {
    const int columns = scr_display_geometry().columns;
    return std::clamp(columns, 0, kCells);
}

// The status bar exists from start-up on; the first use creates it when start-up
// has not run.
bool message_area(int* first, int* last) {
    // On success both columns are inclusive: a section from 10 to 69 is 69 - 10 + 1 = 60 columns
    // wide. On failure the callers leave the line as it is.
    if (sb_current() == nullptr && sb_create() != 0) return false;
    return sb_section_columns(sb_section_of_type(SBS_MSGLINE), first, last) == 0;
}

// The status-line attribute word of the video file; a file without one has
// the built-in word.
constexpr uint32_t kBuiltinStatusAttrWord = 0x8787;
constexpr uint32_t kAttrTakesColumnBit = 0x8;
// Bits a text off the status line may always set.
constexpr uint32_t kExtraTextAttrs = 8 | 32;
// The first byte of the entry is the high one. The built-in word 0x8787 has bit 3 clear, so with
// it an attribute change takes no column.
uint32_t status_attr_word() {
    if (video_entry_empty(VID_STATUS_ATTR)) return kBuiltinStatusAttrWord;
    return static_cast<uint32_t>(video_entry_byte(VID_STATUS_ATTR, 0) << 8 | video_entry_byte(VID_STATUS_ATTR, 1));
}

// Keeps the option's background bits and replaces all the others with 7: a value of 0x0102 becomes
// 0x0107.
uint32_t default_attr() { return (static_cast<uint32_t>(opt_get(SMSGBKATT)) & kBackMask) | 7; }

// Asks for one bell per leading "%B", so "%B%BHi" asks twice and gives "Hi". The result points
// into the caller's text, which must not be null.
const char* strip_bells(const char* text) {
    while (text[0] == '%' && text[1] == 'B') {
        msg_bell_request();
        text += 2;
    }
    return text;
}

std::string status_text_of(ExtRecord* ext) {
    char buffer[EDIT_ITEM_MAX + 1];
    return edit_text(ext, kStatusTextCode, buffer, sizeof buffer) >= 0 ? buffer : std::string();
}

// The presence of the status item decides, not its length: a field with an empty status text still
// claims the line. On false the text is left untouched.
bool field_status(ScreenRecord* s, std::string* text) {
    if (s == nullptr || (s->flags & kNoFieldStatus) != 0 || s->current_element == nullptr) return false;
    FieldRecord* f = s->current_element->field;
    if (f == nullptr || edit_find(f->header.ext, kStatusTextCode) == nullptr) return false;
    *text = status_text_of(f->header.ext);
    return true;
}

// Paints a source unless it is the one already displayed. A new text under an unchanged identity
// is therefore not painted until last is reset, as msgl_redraw does.
void show(const std::string& text, int attr, MsglineSource source) {
    State& g = msgline_state();
    if (source.kind == g.last.kind && source.serial == g.last.serial && source.sub_key == g.last.sub_key) {
        g.changed = false;
        return;
    }
    // Set before sm_msg, which takes its attribute from here and not from a parameter.
    g.status_attr = attr;
    int first = 0;
    int last = 0;
    if (message_area(&first, &last)) sm_msg(0, last - first + 1, text.c_str());
    // Must come after sm_msg: its flush marks the line as MSGL_DIRECT, which would otherwise hide
    // from the next call that this source is displayed.
    g.last = source;
    g.changed = false;
}

}  // namespace

void msg_bell_request() { dsp_bell_request(); }

// Lays one line of text into the buffer. A null text goes on where the previous one stopped, an
// empty text blanks the range. The result is the column reached, with MSGL_TEXT_LEFT and
// MSGL_LINE_BREAK added as flag bits, so a caller must mask them off before using it as a column.
int msgl_compose(const char* text, int start, int end, int attr, int on_status_line) {
    State& g = msgline_state();
    const uint32_t base = default_attr();
    // Blanking leaves the stored layout alone and uses the default attribute, not the one passed
    // in.
    if (text != nullptr && *text == '\0') {
        for (int c = std::max(start, 0); c < std::min(end, kCells); ++c) {
            g.chars[c] = ' ';
            g.attrs[c] = base;
        }
        return start;
    }
    if (text != nullptr) text = strip_bells(text);
    const int from = std::clamp(start, 0, kCells);
    // An end before the start becomes an empty range, which keeps the sizes computed below from
    // going negative.
    const int to = std::clamp(end, from, kCells);
    // On the status line the video file's status-line attribute word says
    // which attributes "%A" may set there (bit 3: an attribute change takes a
    // column); elsewhere the attributes the display has, plus 8 and 32.
    uint32_t current;
    uint32_t first;
    uint32_t mask;
    int flags;
    if (on_status_line) {
        status_click_region(from, MOUS, from, to);
        const uint32_t word = status_attr_word();
        // Bit 3 of the word is a switch for the layout and not an attribute a text may set, so it
        // is taken out of the mask.
        mask = word & ~kAttrTakesColumnBit;
        first = base;
        current = attr != 0 ? static_cast<uint32_t>(attr) : base;
        flags = LAYOUT_STATUS | ((word & kAttrTakesColumnBit) != 0 ? LAYOUT_ATTR_TAKES_COLUMN : 0);
    } else {
        const VideoDerived* v = video_derived();
        const uint32_t words = static_cast<uint32_t>(inq_integer(I_LMASK) | inq_integer(I_AMASK)) & 0xFFFF;
        // Without a loaded video file all 16 attribute bits are allowed.
        mask = (v->loaded ? words : 0xFFFFu) | kExtraTextAttrs;
        first = current = static_cast<uint32_t>(attr) & mask;
        flags = LAYOUT_ESCAPES | (v->loaded && (inq_integer(I_LFLAGS) & 1) != 0 ? LAYOUT_ATTR_TAKES_COLUMN : 0);
    }
    flags |= LAYOUT_NEWLINE_ENDS | LAYOUT_RETURN_ENDS | LAYOUT_TABS;
    if (text != nullptr) {
        // The copy lets the caller's text go away between this call and later ones that continue
        // it with null.
        g.layout_text = text;
        g.layout = txt_layout_begin(g.layout_text.c_str(), flags, current, mask);
        g.layout.base_attribute = first;
    } else if (g.layout.text == nullptr) {
        return start;
    }
    char chars[kCells];
    uint32_t attrs[kCells];
    const int result = txt_layout_line(&g.layout, chars, attrs, to - from);
    // The column reached: the whole range when text remains, else past the last
    // character written.
    int reached = to - from;
    // Trailing blanks do not count: "ab" followed by blanks in a range of 10 reaches 2.
    if (result != LAYOUT_FULL) {
        reached = 0;
        for (int c = 0; c < to - from; ++c)
            if (chars[c] != ' ') reached = c + 1;
    }
    std::memcpy(g.chars + from, chars, static_cast<size_t>(to - from));
    std::copy(attrs, attrs + (to - from), g.attrs + from);
    int column = from + reached;
    // A line break sets both flags, so a caller that tests only MSGL_TEXT_LEFT still learns that
    // the text was not finished. A full range from 0 to 80 gives 80 with MSGL_TEXT_LEFT; "abc"
    // ended by a break gives 3 with both.
    if (result == LAYOUT_FULL) column |= MSGL_TEXT_LEFT;
    if (result == LAYOUT_LINE_END) column |= MSGL_TEXT_LEFT | MSGL_LINE_BREAK;
    return column;
}

// Shifts the columns into the message section, cuts them at its end and shifts the result back.
// With a section from 10 to 69, a request for 0 to 80 composes 10 to 70; "Hello" reaches 15 there
// and the caller gets 5. The low byte carries the column, the flags pass through unchanged.
int msgl_put_part(const char* text, int start, int end, int attr, int on_status_line) {
    if (!on_status_line) return msgl_compose(text, start, end, attr, 0);
    int first = 0;
    int last = 0;
    if (!message_area(&first, &last)) return start;
    const int from = std::min(start + first, last + 1);
    const int to = std::min(end + first, last + 1);
    const int result = msgl_compose(text, from, std::max(from, to), attr, 1);
    return std::max((result & 0xFF) - first, start) | (result & (MSGL_TEXT_LEFT | MSGL_LINE_BREAK));
}

// Copies composed cells into the displayed ones and has them shown. The columns are those of the
// whole line, with the end exclusive.
void msgl_flush_range(int start, int end) {
    State& g = msgline_state();
    start = std::clamp(start, 0, msgline_line_width());
    end = std::clamp(end, start, msgline_line_width());
    if (start >= end) return;
    // Done even when no cell turns out to differ, so that the next msgl_refresh paints its source
    // over whatever was written here.
    g.last.kind = MSGL_DIRECT;
    char* shown = scr_status_text();
    uint32_t* shown_attrs = scr_status_attrs();
    if (shown == nullptr || shown_attrs == nullptr) return;
    ControlHook driver = xi_control_hook();
    // Equal cells need no repaint, but a driver is told of the line each time, even when its cells
    // are unchanged.
    if (driver == nullptr && std::memcmp(shown + start, g.chars + start, static_cast<size_t>(end - start)) == 0 &&
        std::equal(g.attrs + start, g.attrs + end, shown_attrs + start))
        return;
    std::memcpy(shown + start, g.chars + start, static_cast<size_t>(end - start));
    std::copy(g.attrs + start, g.attrs + end, shown_attrs + start);
    if (driver != nullptr) {
        // The application's status-line function shows it, or else the
        // presentation layer takes the changed line: for the frame's status
        // bar when it changed beyond the current form (a message line of
        // another screen, the background text), else for the form's own.
        if (msgl_status_hook_call() == 0) driver(PI_CTL_STATUS_REFRESH, g.changed ? 1 : 0, nullptr);
    }
    // Where an attribute change takes a column of the line, a part repainted
    // alone could lose the attribute the cells before it set: the whole line
    // is repainted.
    if (scr_image_ready()) {
        if (driver == nullptr && (status_attr_word() & kAttrTakesColumnBit) != 0)
            dsp_mark_dirty_run(scr_status_row(), 0, msgline_line_width());
        else
            dsp_mark_dirty_run(scr_status_row(), start, end - start);
    }
    // The hook receives a pointer into the vector itself, which holds only until the regions
    // change again.
    if (MouseHook mouse = inp_mouse_hook()) {
        StatusClickRegions regions{static_cast<int>(g.clicks.size()), g.clicks.data()};
        mouse(MSGL_MOUSE_CLICK_REGIONS, &regions);
    }
}

// Replaces the regions that start within the range by one at the column, keeping the list ordered.
// With regions at 0, 20 and 50, a call for column 30 in the range 25 to 60 drops 50 and leaves 0,
// 20 and 30. Without a mouse hook, or with the column outside the range, nothing changes.
void status_click_region(int column, int key, int from, int to) {
    if (inp_mouse_hook() == nullptr || column < from || column >= to) return;
    std::vector<StatusClickRegion>& clicks = msgline_state().clicks;
    std::erase_if(clicks, [&](const StatusClickRegion& r) { return r.column >= from && r.column < to; });
    const auto at = std::find_if(clicks.begin(), clicks.end(), [&](const StatusClickRegion& r) { return r.column > column; });
    clicks.insert(at, StatusClickRegion{column, key});
}

// Returns the end as given, even when the section is narrower and the flush was cut short.
int msgl_flush(int start, int end) {
    if (start > end) return end;
    int first = 0;
    int last = 0;
    if (!message_area(&first, &last)) return end;
    msgl_flush_range(first + start, std::min(first + end, last + 1));
    return end;
}

// Writes section columns from start up to but not including end, in the attribute last stored in
// status_attr. An empty or null text becomes one blank, because msgl_compose would blank an empty
// one in the default attribute instead.
extern "C" void sm_msg(int start, int end, const char* text) {
    int first = 0;
    int last = 0;
    if (!message_area(&first, &last)) return;
    end = std::min(end, last - first + 1);
    if (start >= end) return;
    // The layout blanks the columns the text does not reach.
    msgl_put_part(text != nullptr && *text != '\0' ? text : " ", start, end, msgline_state().status_attr, 1);
    msgl_flush(start, end);
}

// The attribute stays in force for later sm_msg calls, until show or another call here replaces
// it.
void msgl_put_full(const char* text, int attr) {
    msgline_state().status_attr = attr;
    sm_msg(0, msgline_line_width(), text);
}

int msgl_status_attr() { return msgline_state().status_attr; }

// Blanks the whole line, not just the message section. The sources keep their texts, and the next
// msgl_refresh can paint them again.
void msgl_clear_all() {
    State& g = msgline_state();
    const uint32_t base = default_attr();
    std::memset(g.chars, ' ', sizeof g.chars);
    std::fill(std::begin(g.attrs), std::end(g.attrs), base);
    msgl_flush_range(0, msgline_line_width());
}

// Null means no message line is set. The pointer holds until the message line is next changed, and
// the attribute is handed out even when there is no text.
const char* msgl_current(int* attr_out) {
    State& g = msgline_state();
    if (attr_out != nullptr) *attr_out = g.msgline_attr;
    return g.has_msgline ? g.msgline.c_str() : nullptr;
}

const char* msgl_background(int* attr_out) {
    if (attr_out != nullptr) *attr_out = msgline_state().bkstat_attr;
    return msgline_state().bkstat.c_str();
}

// Returns the former setting so that the caller can put it back, as sm_query_msg does before it
// calls msgl_redraw. Switching updates on paints nothing by itself.
int msgl_enable(int on) {
    const int previous = msgline_state().updates;
    msgline_state().updates = on;
    return previous;
}

int msgl_last_kind() { return msgline_state().last.kind; }
int msgl_busy_status() { return msgline_state().busy_status; }
bool msgl_delay_on() { return msgline_state().delay_on; }

// Turns a busy status into the ready one while input is awaited: -1 becomes 1, while 0 stays 0.
// The caller must hand the returned value to msgl_busy_wait_end, which restores the status but not
// a delay cursor dropped here.
int msgl_busy_wait_begin() {
    State& g = msgline_state();
    const int before = g.busy_status;
    bool changed = false;
    if (g.busy_status != 0) {
        g.busy_status = 1;
        changed = true;
    }
    // A busy cursor of its own (sm_delay_cursor with 1) stays until it is
    // switched off; one shown only until the next key goes now.
    if (g.delay_on && g.delay_cursor != SM_BUSY_CURSOR) {
        g.delay_on = false;
        changed = true;
    }
    if (changed) msgl_refresh();
    return before;
}

void msgl_busy_wait_end(int before) {
    msgline_state().busy_status = before;
    msgl_refresh();
}

// 0 stands both for no installed function and for one that answered 0; msgl_flush_range then lets
// the driver show the line.
int msgl_status_hook_call() {
    const InstalledFunction* hook = inst_hook_get(IK_STATUS_LINE);
    if (hook == nullptr) return 0;
    InstalledFunction entry = *hook;  // the call may change the slot meanwhile
    return static_cast<int>(ufn_call(IK_STATUS_LINE, &entry, 0, nullptr));
}

// The order of the tests is the priority of the sources: the first that applies paints and
// returns, and the background text is what remains. Nothing is touched while updates are off or a
// message occupies the line.
void msgl_refresh() {
    State& g = msgline_state();
    if (g.updates == 0 || msg_busy_on_status_line()) return;
    const bool driver = xi_control_hook() != nullptr;
    ScreenRecord* s = scr_current();
    std::string text;
    if (g.has_msgline) {
        // The message was set while another screen, or none, was current, so a driver is to show
        // it on the frame's status bar.
        if (s == nullptr || s->window_id != g.msgline_screen) g.changed = true;
        show(g.msgline, g.msgline_attr, {MSGL_MESSAGE_LINE, g.msgline_serial, 0});
        return;
    }
    // Under a presentation driver neither the wait text nor the ready text is put on the line, so
    // the lower sources show through.
    if ((g.busy_status < 0 || g.delay_on) && !driver) {
        show(sm_msg_get(SM_WAIT), MSGL_BUSY_ATTR, {MSGL_BUSY, 0, 0});
        return;
    }
    if (field_status(s, &text)) {
        show(text, opt_get(STEXTATT),
             {MSGL_FIELD_STATUS, static_cast<long>(s->window_id), reinterpret_cast<intptr_t>(s->current_element)});
        return;
    }
    // A pop-up without a current element, or whose element has state bit 1 clear, lets the field
    // status of the screen below show. field_status accepts a missing screen below.
    if (s != nullptr && (s->flags & kPopupFlag) != 0 &&
        (s->current_element == nullptr || (s->current_element->state & 1) == 0) && field_status(s->below, &text)) {
        show(text, opt_get(STEXTATT),
             {MSGL_FIELD_STATUS, static_cast<long>(s->below->window_id),
              reinterpret_cast<intptr_t>(s->below->current_element)});
        return;
    }
    if (s != nullptr && edit_find(s->header.ext, kStatusTextCode) != nullptr) {
        show(status_text_of(s->header.ext), opt_get(STEXTATT), {MSGL_SCREEN_STATUS, static_cast<long>(s->window_id), 0});
        return;
    }
    // With the automatic busy cursor on, the ready text is left out and the background text takes
    // its place.
    if (g.busy_status > 0 && !g.auto_busy && !driver) {
        show(sm_msg_get(SM_READY), MSGL_READY_ATTR, {MSGL_READY, 0, 0});
        return;
    }
    g.changed = true;
    // A field's status text that gives way to the background text under a
    // presentation driver is cleared first, so that no form keeps it.
    if (driver && g.last.kind == MSGL_FIELD_STATUS && s != nullptr && s->current_element != nullptr &&
        !field_status(s, &text)) {
        g.status_attr = opt_get(STEXTATT);
        int first = 0;
        int last = 0;
        if (message_area(&first, &last)) sm_msg(0, last - first + 1, "");
        g.changed = true;
    }
    show(g.bkstat, g.bkstat_attr, {MSGL_BACKGROUND, g.bkstat_serial, 0});
}

// Forgets what is displayed, so that show cannot take the winning source for one already painted.
// It still does nothing while updates are off.
void msgl_redraw() {
    msgline_state().last = MsglineSource{};
    msgl_refresh();
}

void msgl_display_resized() {
    State& g = msgline_state();
    // What stood past a narrower display's width is gone: a display that
    // grows again shows nothing of it.
    const int width = msgline_line_width();
    const uint32_t base = default_attr();
    char* shown = scr_status_text();
    uint32_t* shown_attrs = scr_status_attrs();
    for (int c = width; c < kCells; ++c) {
        g.chars[c] = ' ';
        g.attrs[c] = base;
        if (shown != nullptr) shown[c] = ' ';
        if (shown_attrs != nullptr) shown_attrs[c] = base;
    }
    // Comes before the redraw, which asks the status bar for the columns of the message section.
    sb_display_resized();
    // A message that waits is laid out again for the new width; otherwise
    // the status line shows what it showed, fitted anew.
    if (msg_status_line_waiting()) {
        msg_status_line_resized();
    } else {
        msgl_redraw();
    }
}

// The serials are not set back, and the composed cells and their layout stay as they are. The
// status bar is destroyed too; message_area creates one when it finds none.
void msgl_reset() {
    State& g = msgline_state();
    g.msgline.clear();
    g.has_msgline = false;
    g.bkstat.clear();
    g.busy_status = 0;
    g.delay_cursor = 0;
    g.delay_on = false;
    g.auto_busy = false;
    g.updates = 1;
    g.last = MsglineSource{};
    g.clicks.clear();
    sb_destroy();
}

extern "C" void sm_d_msg_line(const char* text, int attr) {
    if (msg_no_display_active()) return;
    State& g = msgline_state();
    // A new serial makes show paint even when the same text is set twice.
    ++g.msgline_serial;
    ScreenRecord* s = scr_current();
    g.msgline_screen = s != nullptr ? s->window_id : 0;
    const char* shown = strip_bells(text != nullptr ? text : "");
    g.msgline = shown;
    g.has_msgline = true;
    g.msgline_attr = attr;
    if (*shown == '\0') {
        // With an empty text the message line still counts as set for this one refresh, which
        // blanks the line; the flag is then dropped and the second refresh brings up the next
        // source.
        msgl_refresh();
        g.has_msgline = false;
    }
    msgl_refresh();
}

extern "C" void sm_setbkstat(const char* text, int attr) {
    State& g = msgline_state();
    // A leading "%B" is kept here, unlike in sm_d_msg_line, so the bell is asked for each time the
    // text is painted.
    g.bkstat.assign(text != nullptr ? text : "");
    if (g.bkstat.size() > kBackgroundMax) g.bkstat.resize(kBackgroundMax);
    g.bkstat_attr = attr;
    ++g.bkstat_serial;
    msgl_refresh();
}

// A negative value selects the wait text, a positive one the ready text and 0 neither. The flush
// makes a switched-on state visible at once.
extern "C" void sm_setstatus(int on) {
    State& g = msgline_state();
    g.busy_status = on;
    msgl_refresh();
    if (on != 0) sm_m_flush();
}

// Returns the setting recorded before the call. Settings -1 and 2 are not recorded, so a passing
// change does not hide the lasting one.
extern "C" int sm_delay_cursor(int setting) {
    State& g = msgline_state();
    const int previous = g.delay_cursor;
    const bool driver = xi_control_hook() != nullptr;
    if (setting != -1 && setting != 2) g.delay_cursor = setting;
    switch (setting) {
        case SM_DEFAULT_CURSOR:
        case SM_BUSY_CURSOR:
            g.delay_on = setting == SM_BUSY_CURSOR;
            if (g.auto_busy) {
                // Cleared before sm_setstatus, whose refresh would otherwise still hold back the
                // ready text.
                g.auto_busy = false;
                sm_setstatus(g.auto_saved_status);
            }
            break;
        case SM_TEMP_BUSY_CURSOR:
            if (!driver) {
                g.delay_on = true;
                msgl_refresh();
                sm_m_flush();
            }
            break;
        case SM_AUTO_BUSY_CURSOR:
            // Only the first request saves the status; a second one would save the value set by
            // the automatic mode itself.
            if (!g.auto_busy) {
                g.auto_saved_status = g.busy_status;
                g.auto_busy = true;
            }
            if (driver) g.busy_status = -1;
            else sm_setstatus(1);
            break;
        default:
            break;
    }
    // The driver is told of every setting, with 4 passed on as 2.
    if (ControlHook hook = xi_control_hook()) hook(XI_DELAY_CURSOR, setting == 4 ? 2 : setting, nullptr);
    return previous;
}
