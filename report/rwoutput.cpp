// Output streams and line buffers; see rwoutput.h.
#include "report/rwoutput.h"
#include "report/rwprinter.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "props/objhdr.h"
#include "report/rwarea.h"
#include "report/rwbreak.h"
#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwlinks.h"
#include "report/rwobject.h"
#include "report/rwrequest.h"
#include "report/rwrun.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"

namespace {

// ---- Line buffers ---------------------------------------------------------------

void item_discard(OutputItem* item) {
    // Frees what the item holds first and then the item itself; after this the caller must not
    // follow the item's links.
    rw_item_free(item);
    rw_free(item);
}

// Each follower is read before its item goes, because the links live inside the freed memory. The
// line's own successor is left to the caller, which has to fetch it beforehand.
void line_free(RwLine* line) {
    for (OutputItem* item = line->items; item != nullptr;) {
        OutputItem* next = item->next;
        item_discard(item);
        item = next;
    }
    rw_free(line);
}

// The open line of a buffer: the one after the closed lines.
RwLine* open_line(RwBuffer* b, RwLine*** slot) {
    // Walks by the address of the link, so slot ends at the place where a missing line has to be
    // stored, be it the buffer's head or the last line's next. With count 2 it stops at the second
    // line's next; a null there means that no line is open.
    RwLine** at = &b->lines;
    for (int k = 0; k < b->count && *at != nullptr; ++k) at = &(*at)->next;
    *slot = at;
    return *at;
}

void append_item(RwLine* line, OutputItem* item) {
    // Relies on the list being non-empty, which make_line ensures by giving each line a head item.
    OutputItem* last = line->items;
    while (last->next != nullptr) last = last->next;
    last->next = item;
    item->previous = last;
    item->next = nullptr;
}

// A new line starts with one payload-free head item. It gives append_item something to link to and
// carries line-wide marks such as RW_ITEM_RUNNING_HEADER. When the head cannot be made, the line
// is freed again and null is returned.
RwLine* make_line(int height) {
    auto* line = static_cast<RwLine*>(rw_alloc(sizeof(RwLine)));
    if (line == nullptr) return nullptr;
    line->items = rw_item_new();
    if (line->items == nullptr) {
        rw_free(line);
        return nullptr;
    }
    line->items->flags = RW_ITEM_LINE_HEAD;
    line->height = height;
    return line;
}

// An item without a vertical scale of its own is measured with the default line height.
int item_line_height(const OutputItem* item) { return item->vscale > 0 ? item->vscale : RW_DEFAULT_LINE_HEIGHT; }

// A negative flags value in the text run, that is its top bit, marks floating text. The payload is
// read as a TextRun only after the RW_ITEM_TEXT flag has been tested.
bool floating_text(const OutputItem* item) {
    return (item->flags & RW_ITEM_TEXT) && item->payload != nullptr && item->height > 0 &&
           static_cast<const TextRun*>(item->payload)->flags < 0;
}

// Moves the fixed items of a line up over the space floating texts leave
// unused; the line's new height.
int float_adjust(RwLine* line) {
    // Both edges are hundredths of a line, and -1 means none found yet. Example: floating text
    // ending at 40 and fixed items starting at 80 give a lift of 40; with a line height of 240 the
    // line then loses 40 * 240 / 100 = 96 twips.
    int floating_bottom = -1;
    int fixed_top = -1;
    bool any_payload = false;
    for (OutputItem* item = line->items; item != nullptr; item = item->next) {
        if (item->payload == nullptr) continue;
        any_payload = true;
        if (item->height <= 0) continue;
        if (floating_text(item)) {
            // y % 100 is the offset inside the line. The bottom is capped at 100, so text running
            // past the line counts as filling it.
            floating_bottom = std::max(floating_bottom, std::min(item->y % 100 + item->height, 100));
        } else {
            const int top = item->y % 100;
            fixed_top = fixed_top < 0 ? top : std::min(fixed_top, top);
        }
    }
    // Nothing moves unless both sorts of item are present and a gap lies between the lowest
    // floating edge and the highest fixed one.
    if (!any_payload || floating_bottom < 0 || fixed_top < 0 || floating_bottom >= fixed_top) return line->height;
    const int lift = fixed_top - floating_bottom;
    int shrink = 0;
    for (OutputItem* item = line->items; item != nullptr; item = item->next) {
        if (item->payload == nullptr || floating_text(item)) continue;
        item->y -= lift;
        // Items may have different line heights; the line shrinks by the largest lift in twips
        // among the moved ones.
        shrink = std::max(shrink, lift * item_line_height(item) / 100);
    }
    return line->height - shrink;
}

}  // namespace

RwHandle rw_buffer_new() { return rw_handle_new(RW_H_BUFFER, sizeof(RwBuffer)); }

RwBuffer* rw_buffer_get(RwHandle buffer) { return static_cast<RwBuffer*>(rw_handle_get(RW_H_BUFFER, buffer)); }

// Takes over the item in every case: it is linked into the open line, or freed when the buffer is
// unknown or a line cannot be made. Callers must not free it after a result of 1.
int rw_buffer_add_item(RwHandle buffer, OutputItem* item) {
    RwBuffer* b = rw_buffer_get(buffer);
    if (b == nullptr || item == nullptr) {
        if (item != nullptr) item_discard(item);
        return 1;
    }
    RwLine** slot = nullptr;
    RwLine* line = open_line(b, &slot);
    const int lh = item_line_height(item);
    if (line == nullptr) {
        line = make_line(lh);
        if (line == nullptr) {
            item_discard(item);
            return 1;
        }
        *slot = line;
    }
    append_item(line, item);
    // Example: total 480, y 150, height 100 and line height 240 give 480 + (50 + 100) * 240 / 100
    // = 840. The product is formed in 64 bits so that tall items do not overflow it.
    const int bottom = b->total + static_cast<int>(static_cast<long long>(item->y % 100 + item->height) * lh / 100);
    b->maximum = std::max(b->maximum, bottom);
    // Provisional: the last item added decides the height until rw_buffer_end_line sets the final
    // one.
    line->height = lh;
    return 0;
}

int rw_buffer_add_marker(RwHandle buffer, int flags) {
    OutputItem* item = rw_item_new();
    if (item == nullptr) return 1;
    item->flags = flags;
    return rw_buffer_add_item(buffer, item);
}

// height is read and written: with floating set, the caller gets back the height left after
// float_adjust, and that is also what enters the buffer's total.
int rw_buffer_end_line(RwHandle buffer, int value, int position, int* height, int mark, int floating) {
    RwBuffer* b = rw_buffer_get(buffer);
    if (b == nullptr) return 1;
    RwLine** slot = nullptr;
    RwLine* line = open_line(b, &slot);
    if (line == nullptr) {
        // Closing without an open line makes an empty one, which is how blank space is stored in a
        // buffer.
        line = make_line(*height);
        if (line == nullptr) return 1;
        *slot = line;
    }
    line->height = *height;
    if (floating) *height = line->height = float_adjust(line);
    line->indent = position;
    line->justification = value;
    // The mark sits on the head item, so it covers the whole line whatever items follow.
    if (mark) line->items->flags |= RW_ITEM_RUNNING_HEADER;
    // Raising the count is what closes the line: the next open_line steps past it and finds an
    // empty slot.
    b->count += 1;
    b->total += line->height;
    b->maximum = std::max(b->maximum, b->total);
    return 0;
}

RwLine* rw_buffer_lines(RwHandle buffer) {
    RwBuffer* b = rw_buffer_get(buffer);
    return b != nullptr ? b->lines : nullptr;
}

int rw_buffer_count(RwHandle buffer) {
    RwBuffer* b = rw_buffer_get(buffer);
    return b != nullptr ? b->count : 0;
}

// Frees the lines before the handle, since the list can be reached only through the handle's
// record. A handle that yields no buffer is ignored, so callers need not test for one.
void rw_buffer_free(RwHandle buffer) {
    RwBuffer* b = rw_buffer_get(buffer);
    if (b == nullptr) return;
    for (RwLine* line = b->lines; line != nullptr;) {
        RwLine* next = line->next;
        line_free(line);
        line = next;
    }
    rw_handle_free(buffer);
}

// ---- Output streams ---------------------------------------------------------------

namespace {

constexpr int RW_MSG_FIT = 22;
// Twips by which the body limit of continuous output stays ahead of the current position, so that
// a comparison with the limit does not ask for a page break.
constexpr int kContinuousSlack = 100;

// Members read from statements and formats.

struct ReportPair {
    // What rw_output_push_report saves of the calling report and restores when the inner report
    // ends.
    RwHandle report;
    RwHandle format_report;
};

// The stream record holds its two vectors as untyped pointers; rw_output_open creates them and the
// last rw_output_close deletes them.
std::vector<ReportPair>* report_stack(RwOutput* o) { return static_cast<std::vector<ReportPair>*>(o->report_stack); }
std::vector<int>* floor_stack(RwOutput* o) { return static_cast<std::vector<int>*>(o->keep_floor_stack); }

int line_height(const RwOutput* o) { return o->geometry.line_height > 0 ? o->geometry.line_height : RW_DEFAULT_LINE_HEIGHT; }
int char_width(const RwOutput* o) { return o->geometry.char_width > 0 ? o->geometry.char_width : RW_DEFAULT_CHAR_WIDTH; }
// Converts hundredths of a line to twips: 150 at a line height of 240 gives 360.
int of_lines(const RwOutput* o, int hundredths) {
    return static_cast<int>(static_cast<long long>(hundredths) * line_height(o) / 100);
}
int positive(int value) { return value > 0 ? value : 0; }

// Printable length P; continuous output when it is 0 or below.
int output_printable(const RwOutput* o) {
    // Unset margins are negative and count as 0 here. A page length of 15840 with margins of 1440
    // at top and bottom leaves 12960.
    return rw_page_length(&o->geometry) - positive(o->geometry.top) - positive(o->geometry.bottom);
}

int position(const RwOutput* o) {
    // Stays 0 when the device does not fill in a position.
    int pos = 0;
    rw_device_query(o->device, RW_DQ_POSITION, &pos);
    return pos;
}

bool held(const RwOutput* o) {
    // Output is held back only in the body, with a block buffer present and a keep level above the
    // floor set by rw_output_no_keep. Headers and footers therefore go to the device even while a
    // block waits.
    return o->keep_level > 0 && o->mode == RW_OUT_BODY && o->keep_buffer != 0 && o->keep_floor < o->keep_level;
}

RwRun* run_of(RwHandle run) { return rw_run_get(run); }

// The footer's height and its top blank space F (twips).
int footer_height(RwOutput* o, int* top_blank) {
    *top_blank = 0;
    // Measures the footer without printing it, by adding up its print areas and the reserved
    // heights of its subreports. The sum is formed anew at each call, so it follows the values the
    // area names expand to at that moment.
    if (o->format == nullptr) return 0;
    int height = 0;
    bool first_area = true;
    for (RwObject* s = o->format->list[1]; s != nullptr; s = s->next) {
        const int kind = rw_cobj_get_int(s, RW_STMT_KIND);
        if (kind == RW_STMT_PRINT) {
            const char* text = rw_cobj_get_string(s, RW_STMT_TEXT);
            char* expanded = nullptr;
            if (rw_colon_expand(&expanded, text != nullptr ? text : "") != 0) break;
            // When expansion yields no new string the statement's own text is the name; an empty
            // name adds no height.
            const char* name = expanded != nullptr ? expanded : (text != nullptr ? text : "");
            if (*name != '\0') {
                int leading = 0;
                int trailing = 0;
                const int h = rw_area_height(o->format_report, s, name, &leading, &trailing);
                height += of_lines(o, h) + of_lines(o, trailing);
                // Only the first area's leading space is reported, as it is the part that adjoins
                // the body and may overlap the body's trailing blank.
                if (first_area) {
                    *top_blank = of_lines(o, leading);
                    first_area = false;
                }
            }
            rw_free(expanded);
        } else if (kind == RW_STMT_SUBREPORT) {
            // A subreport's real height is not known before it runs, so its reserve text stands
            // for it; without one it adds nothing to the footer.
            const char* reserve = rw_cobj_get_string(s, RW_STMT_RESERVE);
            if (reserve != nullptr) height += rw_length_to_twips(reserve, line_height(o));
        }
    }
    return height;
}

// Body limit B and footer top blank F.
int body_limit(RwOutput* o, int* top_blank) {
    const int p = output_printable(o);
    const int footer = footer_height(o, top_blank);
    if (p <= 0) return position(o) + kContinuousSlack;
    // The footer itself may use the whole printable length, while body and header must stop above
    // it. With P 12960 and a footer of 720, the limit is 12960 in the footer and 12240 elsewhere.
    return o->mode == RW_OUT_FOOTER ? p : p - footer;
}

int emit_blank_direct(RwOutput* o, int twips) {
    int result = 0;
    // Splits the space into item-free lines of at most one line height: 600 twips at 240 go out as
    // 240, 240 and 120.
    for (int n = twips; n > 0 && result == 0; n -= line_height(o)) {
        RwLine line{};
        line.height = std::min(line_height(o), n);
        result = rw_device_emit_line(o->device, &line, &o->geometry);
    }
    return result;
}

// Blank space into the held block, or to the device.
int emit_blank(RwOutput* o, int twips) {
    // Zero or negative amounts produce nothing in either branch, so callers may pass a difference
    // such as wanted minus present without testing it.
    if (!held(o)) return emit_blank_direct(o, twips);
    for (int n = twips; n > 0; n -= line_height(o)) {
        int h = std::min(line_height(o), n);
        if (rw_buffer_end_line(o->keep_buffer, 0, 0, &h, 0, 0) != 0) return 1;
    }
    return 0;
}

// Begins the device's page when one is due with the stream's geometry, so
// that a driver preparing an item sees the page in twips.
void begin_page(RwOutput* o) {
    // Sets the device to the position it already has; nothing moves, but the geometry reaches the
    // device.
    int right = 0;
    rw_device_query(o->device, RW_DQ_LINE_RIGHT, &right);
    rw_device_set_position(o->device, right, position(o), &o->geometry);
}

int flush_lines(RwOutput* o, RwHandle buffer) {
    int result = 0;
    // Emits without freeing: the buffer stays with the caller. The first failing line ends the
    // loop.
    for (RwLine* line = rw_buffer_lines(buffer); line != nullptr && result == 0; line = line->next) {
        result = rw_device_emit_line(o->device, line, &o->geometry);
    }
    return result;
}

int run_statements(RwHandle report, RwObject* list, bool footer, RwOutput* o);

// Swaps the stream's context in, or makes one; whether it was made here.
bool context_enter(RwOutput* o) {
    // A stream with a held block already has a context, made when the block was opened; headers
    // and footers then print with that one. The result must be handed to context_leave, which
    // either frees the context made here or swaps the older one back out.
    if (o->context != 0) {
        rw_context_swap(o->context);
        return false;
    }
    RwRun* r = run_of(o->format_report);
    if (r != nullptr && o->format != nullptr) rw_totals_update(r->form, o->format, 1);
    o->context = rw_context_new(o->format_report, o->format);
    return true;
}

void context_leave(RwOutput* o, bool made) {
    if (made) {
        rw_context_free(o->context);
        o->context = 0;
    } else {
        // The second swap undoes the one in context_enter and leaves the block's context with the
        // stream.
        rw_context_swap(o->context);
    }
}

int print_header(RwOutput* o) {
    // Guards against nesting: output made while a header or footer is printing must not start
    // another header.
    if (o->mode != RW_OUT_BODY) return 0;
    if (RwRun* fr = run_of(o->format_report)) rw_dobj_page_counters(rw_form_data_object(fr->form));
    const bool made = context_enter(o);
    // The mode changes before the statements run, so their lines bypass the held block and use the
    // format report's indent. It returns to body below even when a statement failed.
    o->mode = RW_OUT_HEADER;
    int result = o->format != nullptr ? run_statements(o->format_report, o->format->list[0], false, o) : 0;
    rw_device_mark_top(o->device);
    RwRun* r = run_of(o->report);
    // Running group headers are repeated below the page header, and only if the run is already
    // inside a detail.
    if (result == 0 && r != nullptr && r->detail != 0) result = rw_break_running_headers(o->report);
    context_leave(o, made);
    o->mode = RW_OUT_BODY;
    o->header_printed = 1;
    // Remembered so that held_check can tell a page with body output from one that has just its
    // header.
    o->header_bottom = position(o);
    return result;
}

void move_to_footer(RwOutput* o) {
    int f = 0;
    const int start = output_printable(o) - footer_height(o, &f);
    const int pos = position(o);
    // The footer is never moved upwards: if the body already reaches past the footer's start, it
    // begins at the current position.
    rw_device_set_position(o->device, 0, std::max(start, pos), &o->geometry);
    if (start >= pos) o->blank_run = 0;
}

void refresh_format(RwOutput* o) {
    RwHandle owner = 0;
    o->format = rw_run_format(o->report, &owner);
    // Without a separate owner the format is taken to belong to the report itself.
    o->format_report = owner != 0 ? owner : o->report;
}

int print_footer(RwOutput* o) {
    // The format may have changed since the page began; the footer uses the one now in force.
    refresh_format(o);
    o->mode = RW_OUT_FOOTER;
    const bool made = context_enter(o);
    int result = o->format != nullptr ? run_statements(o->format_report, o->format->list[1], true, o) : 0;
    // The page ends even when a footer statement failed, which keeps the device and the state
    // reset below in step.
    rw_device_end_page(o->device);
    context_leave(o, made);
    o->blank_run = 0;
    o->mode = RW_OUT_BODY;
    // The next header is not printed here. Clearing this makes the next body output print it, so
    // no page is started for a report that has nothing more to say.
    o->header_printed = 0;
    o->header_bottom = 0;
    return result;
}

int run_statements(RwHandle report, RwObject* list, bool footer, RwOutput* o) {
    // For a footer the jump to the page bottom waits until the first statement that prints; calls
    // ahead of it run at the old position. A floating footer skips the jump and follows the body
    // directly. The format is read only for footers, where print_footer has checked it for null.
    bool moved = !footer || rw_cobj_get_int(o->format, RW_FORMAT_FLOATING_FOOTER) != 0;
    for (RwObject* s = list; s != nullptr; s = s->next) {
        const int kind = rw_cobj_get_int(s, RW_STMT_KIND);
        if (!moved && (kind == RW_STMT_PRINT || kind == RW_STMT_SUBREPORT)) {
            moved = true;
            move_to_footer(o);
        }
        const int result = rw_statement_run(report, s);
        if (result != 0) return result;
    }
    return 0;
}

// Prints the header or footer over a waiting band, keeping the band aside.
int over_band(RwOutput* o, int (*print)(RwOutput*)) {
    // Lines of the header or footer would otherwise be appended to the waiting band and come out
    // in the wrong place. Whatever the print leaves in a pending buffer of its own is dropped
    // before the band is put back.
    const RwHandle aside = std::exchange(o->pending_buffer, 0);
    const int result = print(o);
    if (o->pending_buffer != 0) rw_buffer_free(o->pending_buffer);
    o->pending_buffer = aside;
    return result;
}

// After a page's header: a page that has no room for one body line between
// its header and its footer would lose every body line, page after page. That
// is the run's error (shown at every warning level), and the report stops.
int body_room_check(RwOutput* o) {
    int top_blank = 0;
    const int footer = footer_height(o, &top_blank);
    // Example: P 12960, footer 720 and lines of 240 allow a header bottom up to 12000, since 12000
    // + 240 = 12240 still fits exactly.
    if (o->header_bottom + line_height(o) <= output_printable(o) - footer) return 0;
    o->warned_fit = 1;
    rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_FIT));
    return 1;
}

int page_break_check(RwOutput* o, int limit, int top_blank) {
    const bool waiting = o->pending_buffer != 0;
    // Continuous output has no page to end; all that can be due is its header, ahead of the first
    // waiting band.
    if (output_printable(o) <= 0) {
        if (o->mode == RW_OUT_BODY && !o->header_printed && waiting) return over_band(o, print_header);
        return 0;
    }
    int result = 0;
    const int pos = position(o);
    // Trailing blank of the body may share the footer's leading blank. With a top blank of 240 and
    // a blank run of 120, the body may reach 120 twips past the limit.
    const int extension = std::min(top_blank, o->blank_run);
    if (pos >= limit + extension) {
        if (o->mode == RW_OUT_BODY) {
            // print_footer clears header_printed, so in the same call the test further down prints
            // the next page's header before the waiting band is emitted.
            result = over_band(o, print_footer);
        } else if (o->mode == RW_OUT_HEADER || pos >= limit) {
            // A header or footer longer than its room is reported once per stream, not on each
            // page.
            if (!o->warned_fit) {
                o->warned_fit = 1;
                rw_error(rw_code(RW_SEVERITY_WARNING, RW_CTX_NONE, RW_MSG_FIT));
            }
            if (o->mode == RW_OUT_HEADER) rw_device_end_page(o->device);
        }
    }
    // Without a waiting band, as in a call from rw_output_need, the header is left to the line
    // that follows.
    if (result == 0 && o->mode == RW_OUT_BODY && !o->header_printed && waiting) {
        result = over_band(o, print_header);
        if (result == 0) result = body_room_check(o);
    }
    return result;
}

int flush_block(RwOutput* o) {
    if (o->keep_buffer == 0) return 0;
    // keep_start is -1 until the block receives an item or leading space; an unstarted block
    // leaves the page's blank state as it is.
    const bool started = o->keep_start != -1;
    int result = 0;
    if (started) {
        const RwBuffer* b = rw_buffer_get(o->keep_buffer);
        const int total = o->keep_start + o->keep_height + (b != nullptr ? b->total : 0);
        if (o->mode == RW_OUT_BODY && total > 0 && !o->header_printed) {
            // The block is taken off the stream while the header prints, then put back to be
            // flushed below it.
            const RwHandle kept = std::exchange(o->keep_buffer, 0);
            result = print_header(o);
            o->keep_buffer = kept;
        }
        // Leading space merges with blank already on the page: a keep_start of 240 after a blank
        // run of 100 moves the position by 140.
        if (o->blank_run < o->keep_start) {
            rw_device_set_position(o->device, 0, position(o) + o->keep_start - o->blank_run, &o->geometry);
        }
    }
    // The lines go out under the context taken when the block was opened. It is swapped back and
    // freed afterwards, so a later header or footer makes a fresh one.
    if (o->context != 0) rw_context_swap(o->context);
    if (result == 0) result = flush_lines(o, o->keep_buffer);
    if (o->context != 0) {
        rw_context_swap(o->context);
        rw_context_free(o->context);
        o->context = 0;
    }
    rw_buffer_free(o->keep_buffer);
    // Levels that are still open go on collecting into a new buffer.
    o->keep_buffer = o->keep_level > 0 ? rw_buffer_new() : 0;
    if (started) {
        // The blank at the end of the block is now the blank at the end of the page, and later
        // skips count against it.
        o->blank_run = o->keep_height;
        o->keep_start = -1;
        o->keep_height = 0;
    }
    return result;
}

int held_check(RwOutput* o, int limit, int top_blank) {
    if (output_printable(o) <= 0) return 0;
    int result = 0;
    if (!o->header_printed && o->keep_start != -1 && o->mode == RW_OUT_BODY) {
        const RwHandle kept = std::exchange(o->keep_buffer, 0);
        result = print_header(o);
        o->keep_buffer = kept;
        if (result != 0) return result;
    }
    const int pos = position(o);
    const RwBuffer* b = rw_buffer_get(o->keep_buffer);
    // The room the block needs: its lines plus the part of its leading space that the page does
    // not show yet. With a limit of 12240, lines of 1000 and 240 of leading space, a position of
    // 11000 just fits.
    const int needed = (b != nullptr ? b->total : 0) + std::max(0, o->keep_start - o->blank_run);
    if (pos <= limit + std::min(top_blank, o->keep_height) - needed) return 0;
    const RwHandle kept = std::exchange(o->keep_buffer, 0);
    // Something stands below the header, so a new page gains room: the page is ended and the block
    // goes whole to the next one.
    if (pos > o->header_bottom) {
        result = print_footer(o);
        if (result == 0) result = print_header(o);
        o->keep_buffer = kept;
        if (result == 0) result = flush_block(o);
        // The part just flushed now counts as the top of the page. The rest of the block therefore
        // does not force another break until more output has followed it.
        o->header_bottom = position(o);
    } else {
        // The block already starts at the top of the page and a new page would not give it more
        // room. Its lines are printed here, the page ends, and the rest continues on the next;
        // this keeps an oversized block from breaking pages without progress.
        o->keep_buffer = kept;
        result = flush_block(o);
        if (result == 0) {
            const RwHandle again = std::exchange(o->keep_buffer, 0);
            result = print_footer(o);
            o->keep_buffer = again;
        }
    }
    return result;
}

int open_level(RwOutput* o) {
    // Continuous output counts no levels, and close_level accordingly returns at level 0.
    if (output_printable(o) <= 0) return 0;
    o->keep_level += 1;
    // The outermost level above the floor creates the buffer; nested levels share it.
    if (o->keep_buffer == 0 && o->keep_floor < o->keep_level) {
        o->keep_buffer = rw_buffer_new();
        o->keep_start = -1;
        o->keep_height = 0;
        refresh_format(o);
        // Taken before the block's rows are collected, so that a header or footer printed while
        // the block waits uses the state at its start.
        o->context = rw_context_new(o->format_report, o->format);
        if (o->keep_buffer == 0) return 1;
    }
    return 0;
}

int close_level(RwOutput* o) {
    if (o->keep_level <= 0) return 0;
    o->keep_level -= 1;
    // An inner level closes without output; the block is written when the level falls back to the
    // floor.
    if (o->keep_buffer == 0 || o->keep_floor < o->keep_level) return 0;
    int f = 0;
    const int limit = body_limit(o, &f);
    // With neither buffer nor level on the stream, the footer below prints directly. Both are
    // restored before flush_block, which prints the next page's header if one is due.
    const RwHandle kept = std::exchange(o->keep_buffer, 0);
    const int saved_level = std::exchange(o->keep_level, 0);
    // The check runs over the block as a waiting band.
    int result = 0;
    if (output_printable(o) > 0 && position(o) >= limit + std::min(f, o->blank_run) && o->mode == RW_OUT_BODY) {
        const RwBuffer* b = rw_buffer_get(kept);
        if (b != nullptr && b->count > 0) result = print_footer(o);
    }
    o->keep_level = saved_level;
    o->keep_buffer = kept;
    if (result == 0) result = flush_block(o);
    return result;
}

}  // namespace

namespace {
void recompute(RwOutput* o);
}  // namespace

RwOutput* rw_output_get(RwHandle stream) { return static_cast<RwOutput*>(rw_handle_get(RW_H_OUTPUT, stream)); }

// Opens the device first and then decides who carries it. A new stream is made when none was
// given, for printer output, and for a device that reports output of its own; otherwise the given
// stream is shared, with one more reference and the new device in front. Failure returns 0 with
// the device closed.
RwHandle rw_output_open(RwHandle existing, RwRunRequest* request) {
    if (request == nullptr) return 0;
    RwOutput* given = rw_output_get(existing);
    RwHandle device = 0;
    bool printing = false;
    const bool printer = request->view == 1 || request->print == 1 || request->printtofile == 1;
    if (printer) {
        // Printing to a file takes precedence over printing, and printing over viewing, when
        // several are requested.
        const int kind = request->printtofile == 1 ? RW_PRINTER_TO_FILE
                         : request->print == 1    ? RW_PRINTER_PRINT
                                                  : RW_PRINTER_VIEW;
        device = rw_printer_device_open(kind, request);
        printing = kind == RW_PRINTER_PRINT;
    } else {
        device = rw_device_open(given != nullptr ? given->device : 0, request);
    }
    if (device == 0) return 0;
    RwHandle stream = existing;
    RwOutput* o = given;
    // A printer device is no child of the stream's device: a stream that
    // took it over would be left without a device when it closes.
    if (o == nullptr || printer || rw_device_query(device, RW_DQ_OWN_OUTPUT, nullptr) == 1) {
        stream = rw_handle_new(RW_H_OUTPUT, sizeof(RwOutput));
        o = rw_output_get(stream);
        if (o == nullptr) {
            rw_device_close(device);
            return 0;
        }
        o->report_stack = new (std::nothrow) std::vector<ReportPair>();
        o->keep_floor_stack = new (std::nothrow) std::vector<int>();
        if (o->report_stack == nullptr || o->keep_floor_stack == nullptr) {
            delete report_stack(o);
            delete floor_stack(o);
            rw_handle_free(stream);
            rw_device_close(device);
            return 0;
        }
        rw_page_settings_clear(&o->geometry);
        o->keep_start = -1;
        o->ref_count = 1;
        // The options belong to the opening that made the stream; a shared opening leaves them
        // alone.
        o->options[0] = request->overwrite;
        o->options[1] = request->append;
        o->options[2] = request->closepage;
        o->printing = printing ? 1 : 0;
        o->device = device;
    } else {
        o->ref_count += 1;
        o->device = device;
    }
    // Ends the page in progress before the new report starts. A fresh stream has printed no
    // header, so for it the call does nothing.
    if (request->closepage == 1) rw_output_new_page(stream, 1);
    return stream;
}

void rw_output_close(RwHandle stream) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return;
    // Closing yields the device that is in force afterwards, so an outer report sharing the stream
    // continues on it. Buffers and stacks stay until the last reference is gone.
    o->device = rw_device_close(o->device);
    o->ref_count -= 1;
    if (o->ref_count > 0) return;
    // Printer output goes to the spool command once the device has closed.
    if (o->printing) rw_printer_finish();
    rw_buffer_free(o->pending_buffer);
    rw_buffer_free(o->keep_buffer);
    rw_context_free(o->context);
    delete report_stack(o);
    delete floor_stack(o);
    rw_handle_free(stream);
}

void rw_output_publish_position(RwHandle stream) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return;
    int pos = 0;
    // The real position and the format are published only for a stream opened with append 1; any
    // other stream publishes position 0.
    if (o->options[1] == 1) {
        pos = position(o);
        rw_global_set(2, o->format);
    }
    rw_global_set(1, &pos);
}

namespace {

constexpr int kAttrTitle = 36;

// The title of a report form's screen, else the form's name.
std::string form_title(RwHandle form) {
    const ScreenRecord* screen = rw_form_screen(form);
    char title[256] = "";
    // An empty or absent title attribute falls through to the form's name, and a null name becomes
    // an empty string.
    if (screen != nullptr && edit_text(screen->header.ext, kAttrTitle, title, sizeof title) > 0 && title[0] != '\0') {
        return title;
    }
    const char* name = rw_form_name(form);
    return name != nullptr ? name : "";
}

}  // namespace

// A non-zero report is pushed, with the caller's pair saved; 0 pops back to the caller. The two
// have to be paired, though a pop on an empty stack changes no report.
int rw_output_push_report(RwHandle stream, RwHandle report) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    auto* stack = report_stack(o);
    if (report != 0) {
        RwRun* r = run_of(report);
        // A device that lays reports out in character cells reads the form
        // in its cell layout.
        if (r != nullptr && rw_device_query(o->device, RW_DQ_CELL_LAYOUT, nullptr) > 0) rw_form_set_mode(r->form, 1);
        // Only the outermost report names the device's output; subreports leave the title as it
        // is.
        if (r != nullptr && o->report == 0) {
            rw_device_set_title(o->device, form_title(r->form).c_str());
        }
        try {
            // Saved before the members change, so running out of memory leaves the stream on the
            // calling report.
            stack->push_back({o->report, o->format_report});
        } catch (const std::bad_alloc&) {
            return 1;
        }
        o->report = report;
        o->format_report = report;
    } else if (!stack->empty()) {
        o->report = stack->back().report;
        o->format_report = stack->back().format_report;
        stack->pop_back();
    }
    recompute(o);
    // A popped report's caller prints with its own format again.
    if (o->format == nullptr || report == 0) refresh_format(o);
    return 0;
}

void rw_output_set_format(RwHandle stream, RwHandle report) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return;
    RwHandle owner = 0;
    // The format comes from the given report, whereas recompute still takes page settings from the
    // report on top of the stream.
    o->format = rw_run_format(report, &owner);
    o->format_report = owner != 0 ? owner : report;
    recompute(o);
}

namespace {

// The geometry of the report in force over the device's.
void recompute(RwOutput* o) {
    // Works on copies, so the conversion to twips below leaves the run's and the device's own
    // settings untouched.
    const PageSettings* r_page = rw_run_page(o->report);
    PageSettings rp;
    rw_page_settings_clear(&rp);
    if (r_page != nullptr) rp = *r_page;
    PageSettings dp;
    rw_page_settings_clear(&dp);
    PageSettings* device_page = nullptr;
    rw_device_query(o->device, RW_DQ_PAGE, &device_page);
    if (device_page != nullptr) dp = *device_page;
    // A device without a usable page size must not contribute a width, and the orientation is then
    // fixed at 0.
    if (dp.width <= 0 || dp.height <= 0) {
        dp.width = -1;
        rp.orientation = 0;
    }
    PageSettings& g = o->geometry;
    // For sizes 0 means unset, so a value counts only when positive: the report's first, then the
    // device's, then the fallback.
    const auto pick = [](int a, int b, int fallback) { return a > 0 ? a : (b > 0 ? b : fallback); };
    g.orientation = rp.orientation >= 0 ? rp.orientation : (dp.orientation >= 0 ? dp.orientation : 0);
    g.duplex = rp.duplex > 0 ? rp.duplex : dp.duplex;
    // A report whose page length is counted in lines prints that many lines
    // on a page whatever the driver: a top margin that is only the driver's
    // default does not take lines from it (the bottom margin of such a page
    // is 0 already).
    const bool length_in_lines = rp.height > 0 && ((rp.unit_flags >> RW_UNITS_HEIGHT) & 3) == RW_UNIT_CELLS;
    if (length_in_lines && rp.top < 0 && (dp.defaulted & RW_MARGIN_TOP) != 0) dp.top = 0;
    // Both cell sizes must be settled before the conversion, because lengths given in cells are
    // multiplied by them.
    const int cw = pick(rp.char_width, dp.char_width, RW_DEFAULT_CHAR_WIDTH);
    const int lh = pick(rp.line_height, dp.line_height, RW_DEFAULT_LINE_HEIGHT);
    rp.driver_settings = nullptr;
    dp.driver_settings = nullptr;
    rw_page_settings_to_twips(&rp, cw, lh);
    rw_page_settings_to_twips(&dp, cw, lh);
    g.unit_flags = 0;
    g.char_width = cw;
    g.line_height = lh;
    // The fallbacks are 8.5 by 11 inches at 1440 twips to the inch.
    g.width = pick(rp.width, dp.width, 12240);
    g.height = pick(rp.height, dp.height, 15840);
    // Unlike a size, a margin of 0 is a real choice, so the report's 0 wins over the device's
    // margin and only negative values are passed over.
    const auto margin = [](int a, int b) { return a >= 0 ? a : (b >= 0 ? b : 0); };
    g.left = margin(rp.left, dp.left);
    g.right = margin(rp.right, dp.right);
    g.top = margin(rp.top, dp.top);
    g.bottom = margin(rp.bottom, dp.bottom);
    // Borrowed from the device's page, not copied.
    g.driver_settings = device_page != nullptr ? device_page->driver_settings : nullptr;
    g.web_data = rp.web_data != nullptr ? rp.web_data : dp.web_data;
    if (g.height <= 0) {
        g.height = 0;
        g.orientation = 0;
    }
}

}  // namespace

int rw_output_add_item(RwHandle stream, OutputItem* item) {
    RwOutput* o = rw_output_get(stream);
    if (item == nullptr) return 0;
    RwRun* r = o != nullptr ? run_of(o->report) : nullptr;
    // A height limit of 0 means that the run has used up the space it was given; its further items
    // are dropped and reported as success. A negative limit is not counted down.
    if (o == nullptr || (r != nullptr && r->height_limit == 0)) {
        item_discard(item);
        return 0;
    }
    // Filled in before the driver sees the item, so that it can convert the item's cells to twips.
    if (item->hscale <= 0) item->hscale = char_width(o);
    if (item->vscale <= 0) item->vscale = line_height(o);
    begin_page(o);
    rw_device_prepare_item(o->device, item);
    // Tested after the preparation, which may set the flag. A suppressed item leaves no trace: it
    // starts no block and does not count as output.
    if (item->flags & RW_ITEM_SUPPRESSED) {
        item_discard(item);
        return 0;
    }
    RwHandle target = 0;
    if (held(o)) {
        target = o->keep_buffer;
        // An item with no leading space before it starts the block at 0. It also ends any trailing
        // blank, hence the reset of keep_height.
        if (o->keep_start == -1) o->keep_start = 0;
        o->keep_height = 0;
    } else {
        if (o->pending_buffer == 0) o->pending_buffer = rw_buffer_new();
        target = o->pending_buffer;
        o->blank_run = 0;
    }
    // The marker goes into the same line just ahead of the item, and the flag is cleared so that
    // one request yields one marker.
    if (o->break_pending && o->mode == RW_OUT_BODY) {
        o->break_pending = 0;
        if (rw_buffer_add_marker(target, RW_ITEM_BREAK) != 0) {
            item_discard(item);
            return 1;
        }
    }
    if (r != nullptr) r->output_produced = 1;
    return rw_buffer_add_item(target, item);
}

// Closes the line that rw_output_add_item has filled. In a held block the line stays buffered and
// the block is checked for room; otherwise page breaks are settled first and the line is then
// emitted.
int rw_output_line(RwHandle stream, RwObject* statement, int height) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    RwRun* r = run_of(o->report);
    if (r != nullptr && r->height_limit == 0) return 0;
    int top_blank = 0;
    const int limit = body_limit(o, &top_blank);
    // Headers and footers belong to the report that owns the format, so they take its indent and
    // not that of a subreport now running.
    RwRun* indent_of = run_of(o->mode != RW_OUT_BODY ? o->format_report : o->report);
    int indent = indent_of != nullptr ? indent_of->indent : 0;
    int justification = 0;
    int shrink = 0;
    if (statement != nullptr) {
        const char* text = rw_cobj_get_string(statement, RW_STMT_INDENT);
        if (text != nullptr) indent += rw_length_to_twips(text, char_width(o));
        justification = rw_cobj_get_int(statement, RW_STMT_JUSTIFICATION);
        shrink = rw_cobj_get_int(statement, RW_STMT_SHRINK);
    }
    int result = 0;
    if (held(o)) {
        result = rw_buffer_end_line(o->keep_buffer, justification, indent, &height, o->running_header, shrink);
        if (result == 0) result = held_check(o, limit, top_blank);
    } else {
        if (o->pending_buffer == 0) o->pending_buffer = rw_buffer_new();
        result = rw_buffer_end_line(o->pending_buffer, justification, indent, &height,
                                    o->mode == RW_OUT_BODY && o->running_header, shrink);
        // The order matters: a footer and the next header have to reach the device before the
        // waiting line. The check looks at the position where the line would start, not at its
        // bottom edge.
        if (result == 0) result = page_break_check(o, limit, top_blank);
        if (result == 0) result = flush_lines(o, o->pending_buffer);
        // The band is dropped even after a failure, so it cannot be printed again with the next
        // line.
        rw_buffer_free(o->pending_buffer);
        o->pending_buffer = 0;
    }
    // Charges the height as rw_buffer_end_line left it, so space saved by floating text is not
    // counted against the run.
    rw_run_charge(o->report, height, o->mode == RW_OUT_BODY && height > 0);
    return result;
}

int rw_output_area_line(RwHandle stream, RwObject* statement, int hundredths) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 1;
    return rw_output_line(stream, statement, of_lines(o, hundredths));
}

int rw_output_skip(RwHandle stream, int hundredths) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    const int t = of_lines(o, hundredths);
    // Leading space of a block not yet started is only noted. How much of it is needed depends on
    // the blank at the page's end when the block is flushed.
    if (held(o) && o->keep_start == -1) {
        if (!o->running_header) {
            o->keep_start = o->keep_height = t;
            if (RwRun* r = run_of(o->report); r != nullptr && r->height_limit > 0) {
                // Clamped at 0, the value that stops further output; a negative result would read
                // as no limit.
                r->height_limit = std::max(0, r->height_limit - t);
            }
            return 0;
        }
        const int result = emit_blank(o, t - o->blank_run);
        o->keep_start = 0;
        o->keep_height = t - o->blank_run;
        return result;
    }
    if (held(o)) {
        // Space is brought up to t and not added to what is there: a block ending in 100 twips of
        // blank gets 140 more for a skip of 240.
        if (o->keep_height >= t) return 0;
        const int result = emit_blank(o, t - o->keep_height);
        o->keep_height = t;
        return result;
    }
    int result = 0;
    // The header must come first, or the space would end up above it. A skip of 0 does not start a
    // page.
    if (t > 0 && o->mode == RW_OUT_BODY && !o->header_printed) result = print_header(o);
    if (result == 0) result = emit_blank(o, t - o->blank_run);
    return result;
}

int rw_output_advance_lines(RwHandle stream, int hundredths) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    // Trailing blank is tracked separately for the held block and for the page. Blank already
    // counted is deducted, so 480 twips wanted with 240 present emits one line of 240.
    int* counter = held(o) ? &o->keep_height : &o->blank_run;
    int result = 0;
    for (int n = of_lines(o, hundredths) - *counter; n > 0 && result == 0; n -= line_height(o)) {
        result = emit_blank(o, std::min(n, line_height(o)));
        *counter += line_height(o);
    }
    return result;
}

int rw_output_advance(RwHandle stream, int twips) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    // Adds the full amount: unlike a skip it neither merges with existing blank nor changes the
    // blank counters.
    return emit_blank(o, twips);
}

int rw_output_space(RwHandle stream, int amount, int in_lines) {
    if (amount <= 0) return 0;
    if (!in_lines) return rw_output_advance(stream, amount);
    // amount is in hundredths of a line here and in twips above. The skip of 0 marks a held block
    // as started, so that the space counts as part of the block.
    const int result = rw_output_skip(stream, 0);
    return result != 0 ? result : rw_output_advance_lines(stream, amount);
}

int rw_output_need(RwHandle stream, int hundredths) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr || o->mode != RW_OUT_BODY || hundredths <= 0) return 0;
    int top_blank = 0;
    // The page breaks when less than the amount is left: a row that fills
    // the body exactly still goes on this page.
    const int limit = body_limit(o, &top_blank) - of_lines(o, hundredths) + 1;
    if (held(o)) return held_check(o, limit, top_blank);
    // Example: with a body limit of 12240 and 240 twips needed, the limit passed is 12001. A row
    // at 12000 stays, one at 12001 moves on, if no blank may overlap the footer.
    return page_break_check(o, limit, top_blank);
}

int rw_output_new_page(RwHandle stream, int only_if_started) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr || o->mode != RW_OUT_BODY) return 0;
    // Without a printed header the page counts as not started. When only_if_started is 0 the
    // footer is printed even on such a page.
    if (only_if_started && !o->header_printed) return 0;
    // The waiting block belongs to the page being ended, so it goes out before the footer.
    int result = flush_block(o);
    if (result == 0 && output_printable(o) > 0) result = print_footer(o);
    return result;
}

int rw_output_keep(RwHandle stream, int begin) {
    RwOutput* o = rw_output_get(stream);
    // Headers and footers take no part in the level count, so a begin and its end must both be
    // called in the body.
    if (o == nullptr || o->mode != RW_OUT_BODY) return 0;
    return begin ? open_level(o) : close_level(o);
}

int rw_output_no_keep(RwHandle stream, int push) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    auto* stack = floor_stack(o);
    if (push) {
        int result = 0;
        if (o->keep_buffer != 0) {
            // Output from here on bypasses the block, so what it already holds must be printed
            // first to keep the order. The flush may leave a fresh buffer for the open levels,
            // which is removed as well.
            result = flush_block(o);
            rw_buffer_free(o->keep_buffer);
            o->keep_buffer = 0;
        }
        try {
            stack->push_back(o->keep_floor);
        } catch (const std::bad_alloc&) {
            return 1;
        }
        // Raising the floor to the current level turns holding off for the levels open now, while
        // a keep opened inside still works. At level 1 the floor becomes 1, and a nested keep at
        // level 2 is held again.
        o->keep_floor = o->keep_level;
        return result;
    }
    if (stack->empty()) {
        o->keep_floor = 0;
    } else {
        o->keep_floor = stack->back();
        stack->pop_back();
    }
    // Back under the old floor, the outer levels hold their output again and need a buffer for it.
    if (o->keep_level > o->keep_floor && o->keep_buffer == 0) o->keep_buffer = rw_buffer_new();
    return 0;
}

int rw_output_begin_area(RwHandle stream, RwObject* statement, int leading) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 1;
    int result = 0;
    if (o->mode == RW_OUT_BODY) {
        // A statement without the keep flag actively suspends holding, also inside an outer kept
        // block. The level is opened before the skip below, so the leading space belongs to the
        // new block.
        result = rw_cobj_get_int(statement, RW_STMT_KEEP) != 0 ? rw_output_keep(stream, 1) : rw_output_no_keep(stream, 1);
    }
    return result != 0 ? result : rw_output_skip(stream, leading);
}

int rw_output_end_area(RwHandle stream, RwObject* statement, int trailing) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 1;
    // The trailing space is added while the level is still open, so that it stays with the block.
    // The level is then closed even if this failed, which keeps levels and floors paired with
    // rw_output_begin_area; the first error is the one returned.
    int result = rw_output_advance_lines(stream, trailing);
    if (o->mode == RW_OUT_BODY) {
        const int closed =
            rw_cobj_get_int(statement, RW_STMT_KEEP) != 0 ? rw_output_keep(stream, 0) : rw_output_no_keep(stream, 0);
        if (result == 0) result = closed;
    }
    return result;
}

void rw_output_mark_break(RwHandle stream) {
    // Only noted: the next item added in the body puts the marker in front of itself.
    if (RwOutput* o = rw_output_get(stream)) o->break_pending = 1;
}

void rw_output_running_header(RwHandle stream, int on) {
    // While this is on, lines closed in the body carry the running-header mark on their head item.
    if (RwOutput* o = rw_output_get(stream)) o->running_header = on;
}

int rw_output_to_twips(RwHandle stream, const char* text, int vertical) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr || text == nullptr) return 0;
    // Vertical lengths are converted with the stream's line height, horizontal ones with its
    // character width.
    return rw_length_to_twips(text, vertical ? line_height(o) : char_width(o));
}

int rw_output_capability(RwHandle stream, int query) {
    RwOutput* o = rw_output_get(stream);
    if (o == nullptr) return 0;
    return rw_device_query(o->device, query, nullptr);
}

int rw_output_line_height(RwHandle stream) {
    RwOutput* o = rw_output_get(stream);
    return o != nullptr ? line_height(o) : RW_DEFAULT_LINE_HEIGHT;
}
