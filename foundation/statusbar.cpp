// The status bar: sections of the status line, their layout, the clock and the
// insert indicator, and the stack of saved bars.
#include "foundation/statusbar.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/osfile.h"
#include "interaction/inputtimer.h"
#include "interaction/keysource.h"
#include "pi/pihooks.h"
#include "screens/bits.h"
#include "screens/msgline.h"
#include "screens/scrimage.h"
#include "sm_date.h"
#include "sm_install.h"

namespace {

constexpr int kPresentationWidth = 255;
// Three columns, enough for the "OVR" that section_shown returns; sm_sb_insert forces this width
// on the types from SBS_INSERT up, whatever the caller asks for.
constexpr int kIndicatorWidth = 3;
constexpr const char* kClockFormat = "y%h:%0M%p";
constexpr const char* kElapsedFormat = "n%0h:%0M:%0s";
constexpr int kSecondsPerDay = 86400;

// The current bar, owned here, or null before sb_create and after sb_destroy. A bar is either here
// or in g_statusbar_saved, not in both, so sb_destroy can free each one once.
StatusBar* g_bar = nullptr;
std::vector<StatusBar*> g_statusbar_saved;  // the newest last
bool g_timer_installed = false;

// Null comes back both for null input and for failed memory, so the callers rule out null input
// first and can then read null as out of memory. The section owns the copy.
char* statusbar_copy_text(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(sm_fmalloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

void section_free(StatusBarSection& s) {
    sm_ffree(s.text);
    sm_ffree(s.format);
    s.text = nullptr;
    s.format = nullptr;
}

// These types may occur once per bar; sm_sb_insert refuses a second one by looking at
// type_position.
bool unique_type(int type) { return type == SBS_MSGLINE || (type >= SBS_INSERT && type < SBS_TYPE_COUNT); }

bool valid_position(const StatusBar* bar, int position) {
    return bar != nullptr && position >= 0 && position < bar->count;
}

// Builds a bar that holds only the message area, which sm_sb_delete refuses to remove, so count
// does not fall below 1. The caller must run bar_layout before the columns can be used.
StatusBar* bar_new() {
    StatusBar* bar = static_cast<StatusBar*>(sm_fmalloc(sizeof(StatusBar)));
    if (bar == nullptr) return nullptr;
    bar->sections = static_cast<StatusBarSection*>(sm_fmalloc(sizeof(StatusBarSection)));
    if (bar->sections == nullptr) {
        sm_ffree(bar);
        return nullptr;
    }
    bar->sections[0] = StatusBarSection{-1, SBS_MSGLINE, nullptr, nullptr, -1, 0};
    bar->count = 1;
    for (int& p : bar->type_position) p = -1;
    bar->type_position[SBS_MSGLINE] = 0;
    bar->width = xi_control_hook() != nullptr ? kPresentationWidth : scr_display_geometry().columns - 1;
    return bar;
}

void bar_free(StatusBar* bar) {
    if (bar == nullptr) return;
    for (int i = 0; i < bar->count; ++i) section_free(bar->sections[i]);
    sm_ffree(bar->sections);
    sm_ffree(bar);
}

// Left group from the left edge, the message area and the sections after it from
// the right edge.
void bar_layout(StatusBar* bar) {
    for (int& p : bar->type_position) p = -1;
    const int last = bar->width - 1;
    int column = 0;
    // The index stays with the message area when the first loop stops, and the second loop runs
    // down to it. Its width of -1 is subtracted only after its own end is set, as the last step,
    // so it moves nothing.
    int message_area = 0;
    for (int i = 0; i < bar->count; ++i) {
        StatusBarSection& s = bar->sections[i];
        if (s.type == SBS_MSGLINE) {
            message_area = i;
            break;
        }
        if (s.type >= 0 && s.type < SBS_TYPE_COUNT) bar->type_position[s.type] = i;
        s.end_column = std::min(column + s.width - 1, last);
        column = s.end_column + 1;
    }
    const int left_last = column > 0 ? column - 1 : 0;
    int right = last;
    for (int i = bar->count - 1; i >= message_area; --i) {
        StatusBarSection& s = bar->sections[i];
        // Going downwards, a type that occurs more than once ends up with its lowest position from
        // the message area on.
        if (s.type >= 0 && s.type < SBS_TYPE_COUNT) bar->type_position[s.type] = i;
        // When the right-hand sections want more room than there is, the ends stop at the left
        // group instead of going negative. With last column 78 and widths 60 and 30 after the
        // message area, the ends are 48 for the 60 and 78 for the 30; right is then -12, so the
        // message area ends at 0 and the 60-wide section gets columns 1 to 48.
        s.end_column = right < column ? left_last : right;
        right -= s.width;
    }
    if (ControlHook hook = xi_control_hook()) hook(XI_STATUS_BAR_LAYOUT, 0, bar);
}

// Seconds of the input timers' clock, so that elapsed times follow the clock
// the key waits run on.
long now_seconds() {
    // The clock is read by swapping in null and putting the old one straight back; without the
    // second call the input timers would lose their clock.
    InputClock clock = inp_clock_set(nullptr);
    inp_clock_set(clock);
    const uint32_t ms = clock != nullptr ? clock() : sys_tick_count();
    return static_cast<long>(ms / 1000);
}

// The text a section shows now.
const char* section_shown(const StatusBarSection& s) {
    switch (s.type) {
        case SBS_INSERT:
            return inp_insert_mode() != 0 ? "" : "OVR";
        case SBS_CLOCK:
            return sm_sdtime(s.format != nullptr ? s.format : kClockFormat);
        case SBS_ELAPSED: {
            // A clock reading below start_time counts as 0. As an example, 90061 seconds become
            // day 1 in tm_yday and 1:01:01 in the time fields.
            long seconds = std::max(0L, now_seconds() - s.start_time);
            std::tm t{};
            t.tm_yday = static_cast<int>(seconds / kSecondsPerDay);
            seconds %= kSecondsPerDay;
            t.tm_hour = static_cast<int>(seconds / 3600);
            t.tm_min = static_cast<int>(seconds / 60 % 60);
            t.tm_sec = static_cast<int>(seconds % 60);
            return sm_udtime(&t, s.format != nullptr ? s.format : kElapsedFormat);
        }
        default:
            return s.text != nullptr ? s.text : "";
    }
}

int clock_timer(int) {
    sb_clock_tick();
    return 0;
}

void timer_install_once() {
    if (g_timer_installed) return;
    // The entry is static, so it outlives this call. The timer is installed once per process and
    // stays after sb_destroy; sb_clock_tick then finds no bar and does nothing.
    static InstalledFunction entry{"s_sb_clock", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(clock_timer)), 0, 0, 1, 0};
    int count = 1;
    sm_install(IK_KEY_TIMERS, &entry, &count);
    g_timer_installed = true;
}

// Clears the status line and draws every section's text again.
void bar_redraw_all() {
    if (g_bar == nullptr) return;
    msgl_clear_all();
    for (int i = 0; i < g_bar->count; ++i) {
        if (g_bar->sections[i].type != SBS_MSGLINE) sb_section_redraw(i);
    }
    msgl_redraw();
}

}  // namespace

int sb_create() {
    if (g_bar != nullptr) return -1;
    g_bar = bar_new();
    if (g_bar == nullptr) return -1;
    bar_layout(g_bar);
    return 0;
}

// Changes only the layout; nothing is drawn here.
void sb_display_resized() {
    // The presentation layer's status bar has a width of its own.
    if (g_bar == nullptr || xi_control_hook() != nullptr) return;
    g_bar->width = scr_display_geometry().columns - 1;
    bar_layout(g_bar);
}

void sb_destroy() {
    bar_free(g_bar);
    g_bar = nullptr;
    for (StatusBar* saved : g_statusbar_saved) bar_free(saved);
    g_statusbar_saved.clear();
}

StatusBar* sb_current() { return g_bar; }

int sb_section_of_type(int type) {
    if (g_bar == nullptr || type < 0 || type >= SBS_TYPE_COUNT) return -1;
    return g_bar->type_position[type];
}

int sb_section_columns(int position, int* start, int* end) {
    if (!valid_position(g_bar, position)) return -1;
    // An end below 0 means the section has not been laid out and counts as reaching the bar's last
    // column. A section starts one column after the end of the one before it, so only the ends are
    // stored.
    auto end_of = [](int p) {
        const int e = g_bar->sections[p].end_column;
        return e < 0 ? g_bar->width - 1 : e;
    };
    if (start != nullptr) *start = position == 0 ? 0 : end_of(position - 1) + 1;
    if (end != nullptr) *end = end_of(position);
    return 0;
}

// Draws text inside one section, cut at its right edge. For a section at columns 10 to 19, offset
// 8 and length 5 give from 18 and to 20, so columns 18 and 19 are written; to is exclusive. Null
// text is a success that changes nothing.
int sb_section_put(int position, int offset, int length, const char* text) {
    if (text == nullptr) return 0;
    int start = 0;
    int end = 0;
    if (sb_section_columns(position, &start, &end) != 0 || offset < 0 || length < 0) return -1;
    const int from = start + offset;
    const int to = std::min(end + 1, from + length);
    if (from > end + 1 || to < from) return -1;
    // Only a put at offset 0 replaces the stored text, and it stores the whole string, not the
    // visible part. A put further in reaches the screen alone, and a later redraw works from the
    // stored text. The copy is made before the old text is freed, so a failure leaves the section
    // as it was.
    if (offset == 0 && text != g_bar->sections[position].text) {
        char* copy = statusbar_copy_text(text);
        if (copy == nullptr) return -1;
        sm_ffree(g_bar->sections[position].text);
        g_bar->sections[position].text = copy;
    }
    msgl_put_part(text, from, to, msgl_status_attr(), 0);
    msgl_flush_range(from, to);
    return 0;
}

// Draws what section_shown gives, so clock, elapsed and insert sections show their live value even
// if a text was stored for them.
void sb_section_redraw(int position) {
    if (!valid_position(g_bar, position)) return;
    StatusBarSection& s = g_bar->sections[position];
    if (s.type == SBS_MSGLINE) return;
    int start = 0;
    int end = 0;
    sb_section_columns(position, &start, &end);
    const char* shown = section_shown(s);
    msgl_put_part(shown, start, end + 1, msgl_status_attr(), 0);
    msgl_flush_range(start, end + 1);
}

void sb_clock_tick() {
    if (g_bar == nullptr) return;
    for (int i = 0; i < g_bar->count; ++i) {
        const int type = g_bar->sections[i].type;
        if (type == SBS_CLOCK || type == SBS_ELAPSED) sb_section_redraw(i);
    }
}

extern "C" int sm_sb_insert(int position, int type, int width) {
    if (g_bar == nullptr || g_bar->count >= SB_MAX_SECTIONS || type < 0 || type >= SBS_TYPE_COUNT) return -1;
    if (unique_type(type) && g_bar->type_position[type] >= 0) return -1;
    if (type == SBS_MSGLINE) width = -1;
    if (type >= SBS_INSERT) width = kIndicatorWidth;
    // Both allocations come before the bar is touched, so a failed insert leaves it unchanged.
    StatusBarSection section{width, type, nullptr, nullptr, -1, 0};
    if (type == SBS_CLOCK || type == SBS_ELAPSED) {
        section.format = statusbar_copy_text(type == SBS_CLOCK ? kClockFormat : kElapsedFormat);
        if (section.format == nullptr) return -1;
        section.start_time = now_seconds();
    }
    auto* grown = static_cast<StatusBarSection*>(sm_fmalloc(sizeof(StatusBarSection) * (g_bar->count + 1)));
    if (grown == nullptr) {
        section_free(section);
        return -1;
    }
    // Position 0, a negative one or one past the count means append: with 3 sections, 0 becomes 3.
    // The new section therefore never lands at 0, and the message area that bar_new puts there
    // keeps its place.
    if (position <= 0 || position > g_bar->count) position = g_bar->count;
    std::copy(g_bar->sections, g_bar->sections + position, grown);
    grown[position] = section;
    std::copy(g_bar->sections + position, g_bar->sections + g_bar->count, grown + position + 1);
    // The text and format pointers have moved to the new array with the sections, so only the old
    // array is freed, not what its sections point to.
    sm_ffree(g_bar->sections);
    g_bar->sections = grown;
    ++g_bar->count;
    bar_layout(g_bar);
    if (type == SBS_CLOCK || type == SBS_ELAPSED) timer_install_once();
    bar_redraw_all();
    return position;
}

extern "C" int sm_sb_delete(int position) {
    if (g_bar == nullptr) return -1;
    // An out-of-range position means the last section; if that is the message area, the call
    // fails.
    if (position < 0 || position >= g_bar->count) position = g_bar->count - 1;
    if (g_bar->sections[position].type == SBS_MSGLINE) return -1;
    section_free(g_bar->sections[position]);
    // The shift leaves a stale duplicate in the last slot. Lowering count puts it out of reach, so
    // bar_free does not free its strings twice.
    std::copy(g_bar->sections + position + 1, g_bar->sections + g_bar->count, g_bar->sections + position);
    --g_bar->count;
    bar_layout(g_bar);
    bar_redraw_all();
    return position;
}

extern "C" int sm_sb_format(int position, const char* format) {
    if (format == nullptr || !valid_position(g_bar, position)) return -1;
    StatusBarSection& s = g_bar->sections[position];
    // Other types have no use for a format; the call succeeds and changes nothing.
    if (s.type != SBS_CLOCK && s.type != SBS_ELAPSED) return 0;
    char* copy = statusbar_copy_text(format);
    if (copy == nullptr) return -1;
    sm_ffree(s.format);
    s.format = copy;
    sb_section_redraw(position);
    return 0;
}

extern "C" int sm_sb_settext(int position, const char* text) {
    if (!valid_position(g_bar, position)) return -1;
    // Null becomes an empty string because sb_section_put ignores null; this way null clears the
    // stored text.
    return sb_section_put(position, 0, SB_MAX_SECTIONS + 1, text != nullptr ? text : "");
}

// Returns the stored text cut to the section's columns and to 255 characters, not what is on the
// screen: a clock section without a stored text gives an empty string.
extern "C" char* sm_sb_gettext(int position) {
    if (!valid_position(g_bar, position)) return nullptr;
    const StatusBarSection& s = g_bar->sections[position];
    int start = 0;
    int end = 0;
    sb_section_columns(position, &start, &end);
    const size_t room = static_cast<size_t>(std::max(0, end - start + 1));
    char* buffer = fld_tmp_buffer();
    const char* text = s.text != nullptr ? s.text : "";
    const size_t n = std::min({std::strlen(text), room, size_t{255}});
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

extern "C" int sm_sb_push(void) {
    // Without a bar this succeeds but saves nothing, so it leaves no entry for sm_sb_pop to take.
    if (g_bar == nullptr) return 0;
    StatusBar* fresh = bar_new();
    if (fresh == nullptr) return -1;
    g_statusbar_saved.push_back(g_bar);
    g_bar = fresh;
    bar_layout(g_bar);
    bar_redraw_all();
    return 0;
}

extern "C" int sm_sb_pop(void) {
    if (g_statusbar_saved.empty()) return -1;
    bar_free(g_bar);
    g_bar = g_statusbar_saved.back();
    g_statusbar_saved.pop_back();
    // Besides the columns, this passes the restored bar to the control hook, since the bar it was
    // last given has just been freed.
    bar_layout(g_bar);
    bar_redraw_all();
    return 0;
}
