// The text driver: reports as lines of characters for a file or a character
// printer, with the printer control strings of the device capability file
// (init and reset strings, page-start strings, box characters) and the style
// escapes of the device's font escape record.
//
// All output goes through one routine that collects characters in the
// device's line buffer and flushes them to the application's output filter
// (when the device names one) or to the stream. The flush hands the buffer
// over as it is, so a line buffer of any size (capability tag 11) is safe.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/osfile.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwfont.h"
#include "report/rwservice.h"
#include "screens/scrimage.h"

namespace {

// Prints a report as character lines by moving a virtual print position. Opening a device creates
// a TextWriter kept in the device's driver slot, and later page, band and item calls fetch it from
// there. Items are reached with line feeds and spaces, counted in twips in vpos and hpos, and the
// text passes through write_text into the device's buffer until flush hands it to the filter or
// the stream. A nested device shares its parent's stream and position, so it must be closed before
// the parent prints on. A failed write sets a flag that stays set and decides the later results.
constexpr const char* kTextDriver = "text";
constexpr int kFilterInit = 1;
constexpr int kFilterReset = 2;
constexpr int kFilterLine = 3;
constexpr int kTextFontFamily = 3;   // fonts measured in character cells

struct TextWriter {
    RwHandle device = 0;
    std::FILE* stream = nullptr;  // the own output's or the parent's
    RwDriverOutput own;           // the output of its own, when it has one
    // Borrowed from the device, like filter; writer_free releases neither.
    char* buffer = nullptr;
    const char* filter = nullptr;
    // One character of the buffer is held back, so at most capacity - 1 characters are collected.
    int capacity = 0;
    int length = 0;
    // Twips below the top margin: the margin's blank lines are not counted, and 0 is the first
    // line of the body.
    int vpos = 0;
    int hpos = 0;
    int left_columns = 0;
    int pages = 0;
    TextWriter* parent = nullptr;
    // Set by a failed write or filter call and not cleared again, so one check at the end of an
    // operation covers its writes.
    bool failed = false;
};

TextWriter* text_writer_of(RwHandle device) {
    void* data = nullptr;
    rw_device_query(device, RW_DQ_DRIVER_DATA, &data);
    return static_cast<TextWriter*>(data);
}

bool has_filter(const TextWriter* t) { return t->filter != nullptr && *t->filter != '\0'; }

bool to_stream(TextWriter* t, const char* text, size_t n) {
    if (n == 0) return true;
    // A missing stream counts as a failure only when there is text to write.
    if (t->stream == nullptr || std::fwrite(text, 1, n, t->stream) != n) t->failed = true;
    return !t->failed;
}

bool flush(TextWriter* t) {
    if (t->length == 0) return !t->failed;
    // The copy supplies the terminator the filter needs. The length is reset before the filter is
    // called, so the buffer is free again even if the call fails.
    const std::string line(t->buffer, static_cast<size_t>(t->length));
    t->length = 0;
    if (has_filter(t)) {
        const int answer = rw_call_hook_function(t->filter, kFilterLine, line.c_str());
        // Answer 1 means the filter has dealt with the line itself; 0 lets it go on to the stream
        // as well. Anything else, including -1 for a filter that is not installed, is a failure.
        if (answer == 1) return !t->failed;
        if (answer != 0) {
            t->failed = true;
            return false;
        }
    }
    return to_stream(t, line.data(), line.size());
}

bool write_text(TextWriter* t, const char* text, size_t n, bool then_flush = false) {
    // With one character held back, a capacity of 1 or less leaves no room to collect. The text
    // then goes straight to the stream, without the filter's line call.
    if (t->buffer == nullptr || t->capacity <= 1) {
        to_stream(t, text, n);
    } else {
        while (n > 0 && !t->failed) {
            // With capacity 81 and 70 characters collected, a text of 25 fills the remaining 10,
            // is flushed at 80, and puts its last 15 into the empty buffer. As flush resets the
            // length even on failure, room is at least 1.
            if (t->length >= t->capacity - 1) flush(t);
            const size_t room = static_cast<size_t>(t->capacity - 1 - t->length);
            const size_t take = std::min(room, n);
            std::memcpy(t->buffer + t->length, text, take);
            t->length += static_cast<int>(take);
            text += take;
            n -= take;
        }
    }
    if (then_flush) flush(t);
    return !t->failed;
}

bool write_string(TextWriter* t, const std::string& s, bool then_flush = false) {
    return write_text(t, s.data(), s.size(), then_flush);
}

const RwDriverSettings* text_settings_of(const PageSettings* g) {
    return g != nullptr ? static_cast<const RwDriverSettings*>(g->driver_settings) : nullptr;
}

bool full_lines(const PageSettings* g) {
    const RwDriverSettings* s = text_settings_of(g);
    // Only 1 switches padding on; the initial -1 counts as off.
    return s != nullptr && s->full_lines == 1;
}

// An unset or zero width falls back to the default, which keeps the divisions by it valid.
// line_height_of does the same for heights.
int char_width_of(const PageSettings* g) { return g->char_width > 0 ? g->char_width : RW_DEFAULT_CHAR_WIDTH; }
int line_height_of(const PageSettings* g) { return g->line_height > 0 ? g->line_height : RW_DEFAULT_LINE_HEIGHT; }
int text_positive(int v) { return v > 0 ? v : 0; }

RwHandle fonts_of(RwHandle device) {
    RwHandle fonts = 0;
    rw_device_query(device, RW_DQ_FONTS, &fonts);
    return fonts;
}

void pad_to_right_margin(TextWriter* t, const PageSettings* g) {
    if (!full_lines(g)) return;
    // With a width across of 11520, margins of 1440 and 720 and hpos 7200, 2160 twips remain,
    // which is 15 spaces at a character width of 144. hpos is left as it was, because the callers
    // start a new line and reset it.
    const int room = rw_page_width_across(g) - text_positive(g->left) - text_positive(g->right) - t->hpos;
    const int spaces = room / char_width_of(g);
    if (spaces > 0) write_string(t, std::string(static_cast<size_t>(spaces), ' '));
}

// vpos is not advanced, so a caller that prints blank lines inside the body has to account for
// them itself.
void blank_line(TextWriter* t, const PageSettings* g) {
    // The escapes for no run go out first, so that the padding does not carry the style of the
    // item printed before it.
    write_string(t, font_escapes_compose(fonts_of(t->device), nullptr));
    pad_to_right_margin(t, g);
    write_string(t, "\n", true);
    t->hpos = 0;
}

// Fills unset page values with the driver's defaults: an 8 by 10 inch page
// with a bottom margin of 1 inch when no margin is set.
void page_defaults(RwHandle device) {
    PageSettings* g = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &g);
    if (g == nullptr) return;
    const bool height_in_lines = ((g->unit_flags >> RW_UNITS_HEIGHT) & 3) == RW_UNIT_CELLS;
    // The default bottom margin applies only if both margins are unset and the height is not given
    // in lines; a single margin that was set is respected.
    if (!height_in_lines && g->top == -1 && g->bottom == -1) {
        g->bottom = 1000;
        // The two-bit unit field is cleared before the new unit is put in, or bits of the old unit
        // would mix with it.
        g->unit_flags = (g->unit_flags & ~(3 << RW_UNITS_BOTTOM)) | (RW_UNIT_INCHES << RW_UNITS_BOTTOM);
    }
    // At 1440 twips to the inch, 11520 is 8 inches and the height of 14400 is 10.
    if (g->width == -1) g->width = 11520;
    if (g->height == -1) g->height = 14400;
    if (g->char_width == -1) g->char_width = RW_DEFAULT_CHAR_WIDTH;
    if (g->line_height == -1) g->line_height = RW_DEFAULT_LINE_HEIGHT;
}

// Discards an output that is still open, so text_close has to close it first for the result to be
// kept.
void writer_free(TextWriter* t) {
    rw_driver_output_discard(&t->own);
    delete t;
}

int text_open(RwHandle device, void** slot) {
    auto* t = new TextWriter;
    t->device = device;
    rw_device_query(device, RW_DQ_BUFFER, &t->buffer);
    rw_device_query(device, RW_DQ_PROCEDURE, &t->filter);
    t->capacity = rw_device_query(device, RW_DQ_BUFFER_SIZE, nullptr);
    const std::string init = rw_device_string(device, RW_DQ_INIT, RW_DQ_INIT_LENGTH);
    int answer = 0;
    // The filter sees the init string first. Answer 1 means it has taken over, 0 leaves the string
    // to be written below, and anything else makes the open fail.
    if (has_filter(t)) answer = rw_call_hook_function(t->filter, kFilterInit, init.c_str());
    void* parent = nullptr;
    rw_device_query(device, RW_DQ_PARENT_DATA, &parent);
    // The outputs are tried in order: the device's own, then the parent's stream, then the
    // default, which is skipped if the filter has taken over.
    if (rw_driver_output_open(device, &t->own) != 0) {
        t->stream = t->own.stream;
    } else if (parent != nullptr && static_cast<TextWriter*>(parent)->stream != nullptr) {
        auto* p = static_cast<TextWriter*>(parent);
        t->parent = p;
        t->stream = p->stream;
        // The nested writer continues at the parent's page count and position, so its first item
        // feeds lines from where the parent stopped.
        t->pages = p->pages;
        t->vpos = p->vpos;
        t->hpos = p->hpos;
    } else if (answer != 1) {
        // No printer of its own: a spool file for the default printer, which
        // this system does not have.
        rw_driver_output_default(&t->own);
        t->stream = t->own.stream;
    }
    bool ok = answer == 0 || answer == 1;
    // A missing stream fails the open only when the init string is left to the driver; a filter
    // that answered 1 can work without one.
    if (ok && answer == 0) ok = t->stream != nullptr && write_string(t, init);
    if (!ok) {
        writer_free(t);
        *slot = nullptr;
        return 1;
    }
    page_defaults(device);
    *slot = t;
    return 0;
}

int text_close(RwHandle device, void** slot) {
    auto* t = static_cast<TextWriter*>(*slot);
    *slot = nullptr;
    // The slot was emptied above, so closing a second time finds nothing and succeeds.
    if (t == nullptr) return 0;
    const std::string reset = rw_device_string(device, RW_DQ_RESET, RW_DQ_RESET_LENGTH);
    int answer = 0;
    if (has_filter(t)) answer = rw_call_hook_function(t->filter, kFilterReset, reset.c_str());
    bool ok = true;
    if (answer == 0) ok = write_string(t, reset);
    // Must come before the stream is closed or given back, as the reset string and the last line
    // may still be in the buffer.
    flush(t);
    // The position goes back to the parent so that it prints on below the nested output. The
    // stream belongs to the parent and stays open.
    if (t->parent != nullptr) {
        t->parent->vpos = t->vpos;
        t->parent->hpos = t->hpos;
        t->parent->pages = t->pages;
        t->stream = nullptr;
    } else if (t->own.stream != nullptr) {
        // The close result counts as well, since buffered file data may fail to be written only at
        // this point.
        if (rw_driver_output_close(&t->own) != 0) ok = false;
        t->stream = nullptr;
    }
    ok = ok && !t->failed;
    writer_free(t);
    return ok ? 0 : 1;
}

int text_begin_page(TextWriter* t, const PageSettings* g) {
    t->pages += 1;
    write_string(t, g->orientation == 1 ? rw_device_string(t->device, RW_DQ_EXTRA1, RW_DQ_EXTRA1_LENGTH)
                                        : rw_device_string(t->device, RW_DQ_EXTRA2, RW_DQ_EXTRA2_LENGTH));
    // Part of a column is dropped: a left margin of 1500 at a character width of 144 gives 10
    // columns.
    t->left_columns = text_positive(g->left) / char_width_of(g);
    const int lines = text_positive(g->top) / line_height_of(g);
    for (int i = 0; i < lines; ++i) blank_line(t, g);
    return t->failed ? 1 : 0;
}

int text_end_page(TextWriter* t, const PageSettings* g) {
    const int lh = line_height_of(g);
    for (int i = text_positive(g->bottom) / lh; i > 0; --i) blank_line(t, g);
    const RwDriverSettings* s = text_settings_of(g);
    // A feed_lines of -1 ends the page with a form feed; any other value fills the page with blank
    // lines instead.
    if (s != nullptr && s->feed_lines != -1) {
        const int rest = (rw_page_length(g) - text_positive(g->top) - text_positive(g->bottom) - t->vpos) / lh;
        // With length 14400, top 720, bottom 1440, vpos 9600 and lines of 240, 11 lines are left,
        // so feed_lines 3 prints 14. A body that ran past its end counts as 0 lines left, not as a
        // deduction.
        for (int i = s->feed_lines + std::max(rest, 0); i > 0; --i) blank_line(t, g);
    } else {
        write_string(t, "\f", true);
    }
    t->vpos = 0;
    t->hpos = 0;
    return t->failed ? 1 : 0;
}

int text_end_band(TextWriter* t, const PageSettings* g) {
    write_string(t, font_escapes_compose(fonts_of(t->device), nullptr));
    pad_to_right_margin(t, g);
    const int position = rw_device_position(t->device);
    // An unset height of -1 would keep the loop below from ending.
    if (g->line_height > 0) {
        // Feeds whole lines only: from vpos 480 to position 960 at 240 per line gives two feeds,
        // and a remainder of less than a line gives none.
        while (position >= t->vpos + g->line_height) {
            write_string(t, "\n", true);
            t->vpos += g->line_height;
        }
    }
    t->vpos = position;
    t->hpos = 0;
    return t->failed ? 1 : 0;
}

// The box characters of a kind: the horizontal string repeated, or one
// corner or edge string.
std::string box_characters(RwHandle device, const OutputItem* item, int length) {
    const auto* box = static_cast<const RwBox*>(item->payload);
    int code = 0;
    switch (box->kind) {
    case 3: {
        const std::string line = rw_device_string(device, RW_DQ_BOX_FIRST + 5, RW_DQ_BOX_LENGTH_FIRST + 5);
        std::string out;
        // The smaller of the two counts applies: width 900 with length 12 repeats the string 9
        // times, width 1500 repeats it 12 times.
        for (int i = std::min(item->width / 100, length); i > 0; --i) out += line;
        return out;
    }
    case 6: code = RW_DQ_BOX_FIRST; break;
    case 7: code = RW_DQ_BOX_FIRST + 1; break;
    case 8: code = RW_DQ_BOX_FIRST + 2; break;
    case 9: code = RW_DQ_BOX_FIRST + 3; break;
    case 4:
    case 10:
    case 11: code = RW_DQ_BOX_FIRST + 4; break;
    // Other kinds print nothing, yet text_item still moves hpos on by the item's length.
    default: return {};
    }
    // The length's query code is taken to lie 12 above the string's, so the two groups of box
    // codes must keep that distance.
    return rw_device_string(device, code, code + 12);
}

int text_item(TextWriter* t, const OutputItem* item) {
    const bool text = (item->flags & RW_ITEM_TEXT) != 0;
    const auto* run = text ? static_cast<const TextRun*>(item->payload) : nullptr;
    // Returns before any movement, so an undrawn run leaves the print position alone.
    if (run != nullptr && (run->flags & RW_RUN_NO_DRAW)) return 0;
    const int cw = item->hscale > 0 ? item->hscale : RW_DEFAULT_CHAR_WIDTH;
    const RwHandle fonts = fonts_of(t->device);
    write_string(t, font_escapes_compose(fonts, nullptr));
    const int position = rw_device_position(t->device);
    // Guards the loop, which would not end with a vscale of 0.
    if (item->vscale > 0) {
        while (position >= t->vpos + item->vscale) {
            write_string(t, "\n", true);
            t->vpos += item->vscale;
            t->hpos = 0;
        }
    }
    t->vpos = position;
    // The column reached is taken after the line feeds, so that an item on a
    // new line never loses characters to the line above.
    int column = t->hpos / cw;
    const int target = item->column + item->offset + t->left_columns;
    for (; column < target; ++column) {
        write_string(t, " ");
        t->hpos += cw;
    }
    // Earlier text may already reach past the item's column. At column 12 with target 10, an item
    // of length 5 loses its first 2 characters and prints 3; one of length 2 is dropped entirely.
    const int overshoot = t->hpos / cw - target;
    if (overshoot > 0 && overshoot >= item->length) return t->failed ? 1 : 0;
    const int skip = std::max(overshoot, 0);
    const int length = item->length - skip;
    if (item->flags & RW_ITEM_BOX) {
        write_string(t, box_characters(t->device, item, length));
        t->hpos += length * cw;
    } else if (run != nullptr && run->text != nullptr) {
        write_string(t, font_escapes_compose(fonts, run));
        const int available = static_cast<int>(std::strlen(run->text));
        // The item may be longer than its text, so the count is cut to what remains after the
        // skipped characters, and to 0 if the skip passes the end. The gap is not padded; the next
        // item's spaces fill it.
        const int n = std::max(0, std::min(length, available - skip));
        // A control character in a value is no text: it is written as the
        // screens show it, never as the printer control it would be.
        std::string shown(run->text + skip, static_cast<size_t>(n));
        for (char& c : shown) c = scr_value_shown_char(c);
        if (n > 0) write_text(t, shown.data(), shown.size());
        t->hpos += n * cw;
    }
    return t->failed ? 1 : 0;
}

// The result is 0 even when memory runs out. Failure shows only in *out being left untouched, so
// the caller should set it to null beforehand.
int make_settings(RwDriverSettings** out) {
    auto* settings = static_cast<RwDriverSettings*>(rw_alloc(sizeof(RwDriverSettings)));
    if (settings == nullptr) return 0;
    settings->driver = rw_strndup(kTextDriver, -1);
    if (settings->driver == nullptr) {
        rw_free(settings);
        return 0;
    }
    settings->size = 16;
    // Both options start at -1, meaning unset: lines are not padded and pages end with a form
    // feed.
    settings->full_lines = -1;
    settings->feed_lines = -1;
    *out = settings;
    return 0;
}

int change_setting(const RwDriverSettingChange* change) {
    if (change == nullptr || change->settings == nullptr) return 0;
    // Selector 1 sets full_lines, and every other selector sets feed_lines.
    if (change->selector == 1) {
        change->settings->full_lines = change->value;
    } else {
        change->settings->feed_lines = change->value;
    }
    return 0;
}

}  // namespace

int rw_text_driver(RwHandle device, int op, void* arg) {
    // These operations come before the writer lookup, because they must work when no writer exists
    // yet or, for a close, when the slot itself is needed.
    switch (op) {
    case RW_DRV_OPEN: return text_open(device, static_cast<void**>(arg));
    case RW_DRV_CLOSE: return text_close(device, static_cast<void**>(arg));
    case RW_DRV_SETTINGS_NEW: return make_settings(static_cast<RwDriverSettings**>(arg));
    case RW_DRV_SETTINGS_SET: return change_setting(static_cast<const RwDriverSettingChange*>(arg));
    case RW_DRV_CELL_LAYOUT:
    case RW_DRV_CONTINUOUS: return 1;
    default: break;
    }
    TextWriter* t = text_writer_of(device);
    // The range test relies on the operations from RW_DRV_END_BAND to RW_DRV_ITEM having
    // consecutive values. Within it a missing writer or argument is an error; elsewhere it is
    // ignored.
    if (t == nullptr || arg == nullptr) return op >= RW_DRV_END_BAND && op <= RW_DRV_ITEM ? 1 : 0;
    switch (op) {
    case RW_DRV_END_BAND: return text_end_band(t, static_cast<const PageSettings*>(arg));
    case RW_DRV_END_PAGE: return text_end_page(t, static_cast<const PageSettings*>(arg));
    case RW_DRV_BEGIN_PAGE: return text_begin_page(t, static_cast<const PageSettings*>(arg));
    case RW_DRV_PREPARE_TEXT: {
        // The run's font in the character cells of the text device.
        auto* item = static_cast<OutputItem*>(arg);
        rw_device_font(device, static_cast<TextRun*>(item->payload), kTextFontFamily);
        return 0;
    }
    case RW_DRV_ITEM: {
        const auto* item = static_cast<const OutputItem*>(arg);
        const int result = text_item(t, item);
        // A chart prints as the box of its cells: the chart file saved for it
        // is of no use here and would be left behind.
        if ((item->flags & RW_ITEM_CHART) != 0 && item->payload != nullptr) {
            // The file is removed whether or not the item printed, so a failed write leaves none
            // behind either.
            const char* chart = static_cast<const RwGraphPayload*>(item->payload)->name;
            if (chart != nullptr) std::remove(chart);
        }
        // A failure of the item itself takes precedence; the device's status is asked only after a
        // successful print.
        return result != 0 ? result : rw_device_status(device, "Text");
    }
    default: return 0;
    }
}
