// Devices; see rwdevice.h.
#include "report/rwdevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "report/rwerror.h"
#include "report/rwprops.h"

#include "report/rwfiles.h"
#include "report/rwfont.h"
#include "report/rwline.h"
#include "report/rwmetafile.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "screens/fieldaccess.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "sm_prop.h"

namespace {

constexpr const char* kDefaultFont = "Courier New";
constexpr int kDefaultFontSize = 12;
constexpr const char* kBoxDefaults[RW_BOX_STRINGS] = {"|", "|", "|", "|", "|", "-"};

RwDriverSettings* settings_of(const RwDevice* d) { return static_cast<RwDriverSettings*>(d->page.driver_settings); }

// Fills the initial values of a new device; false when memory runs out.
bool device_init(RwDevice* d, const PageSettings* page) {
    if (page != nullptr) {
        // Copies the pointers as well: the driver settings now belong to the device, and both
        // openers clear the caller's pointer right afterwards, so they are not freed twice.
        d->page = *page;
    } else {
        rw_page_settings_clear(&d->page);
    }
    d->ref_count = 1;
    d->truncate = 1;
    d->top_counter = 0;
    d->cell_layout_off = -1;
    // A size without a buffer yet: rw_device_open allocates it after the capability file, which
    // may ask for a larger one.
    d->buffer_size = RW_MIN_LINE_BUFFER;
    d->font_size = kDefaultFontSize;
    d->entry = rw_driver_find("default");
    d->font_name = rw_strndup(kDefaultFont, -1);
    d->fonts = font_escapes_new();
    if (d->font_name == nullptr || d->fonts == 0) return false;
    for (int set = 0; set < 2; ++set) {
        for (int i = 0; i < RW_BOX_STRINGS; ++i) {
            d->box[set][i] = rw_strndup(kBoxDefaults[i], -1);
            if (d->box[set][i] == nullptr) return false;
            d->box_length[set][i] = 1;
        }
    }
    return true;
}

// Frees everything a device holds and its handle.
void device_free(RwHandle handle, RwDevice* d) {
    if (d->output_stream != nullptr) std::fclose(d->output_stream);
    for (int set = 0; set < 2; ++set) {
        for (char* text : d->box[set]) rw_free(text);
    }
    // The output file name and the driver argument are not freed: they are the caller's own
    // pointers, which therefore have to stay valid as long as the device.
    for (char* text : {d->init, d->reset, d->printer, d->procedure, d->spool, d->buffer, d->font_name, d->extra1,
                       d->extra2, d->title})
        rw_free(text);
    rw_driver_settings_free(settings_of(d));
    font_escapes_free(d->fonts);
    rw_handle_free(handle);
}

int call(RwDevice* d, RwHandle handle, int op, void* arg) { return d->entry(handle, op, arg); }

// Ends a pending page (beginning it first when it never was) and begins a
// page when none is. The first driver failure.
int page_due(RwHandle handle, RwDevice* d, const PageSettings* g) {
    // The page end is late: rw_device_end_page just marks it, and the next output carries it out
    // here. So no page is begun after the last one unless something follows, and a page change
    // without output still gives the driver a begin and an end.
    auto* page = const_cast<PageSettings*>(g != nullptr ? g : &d->page);
    int result = 0;
    if (d->page_end_pending) {
        if (!d->page_begun) result = call(d, handle, RW_DRV_BEGIN_PAGE, page);
        if (result == 0) result = call(d, handle, RW_DRV_END_PAGE, page);
        d->page_end_pending = 0;
        // The new page starts at position 0, page_count counts finished pages, and a zero
        // countdown makes the next rw_device_status show the new page at once.
        d->position = 0;
        d->page_begun = 0;
        d->page_count += 1;
        d->status_countdown = 0;
    }
    if (result == 0 && !d->page_begun) {
        result = call(d, handle, RW_DRV_BEGIN_PAGE, page);
        d->page_begun = 1;
    }
    return result;
}

// The right edge of an item in twips.
int right_edge(const OutputItem* item) {
    const RwRect r = rw_item_rect(item);
    return r.x + r.width;
}

// Outputs one item of a line: break markers count down the top-of-page
// counter, suppressed and (at the top of a page) repeated items are skipped.
int output_item(RwHandle handle, RwDevice* d, OutputItem* item) {
    // rw_device_mark_top sets the counter to 2, the first marker makes it 1 and the second 0.
    // Repeated items are printed while it is above 0 and skipped after that.
    if (item->flags & RW_ITEM_BREAK) {
        if (d->top_counter > 0) d->top_counter -= 1;
        return 0;
    }
    if (item->flags & RW_ITEM_SUPPRESSED) return 0;
    if ((item->flags & RW_ITEM_REPEATED) && d->top_counter == 0) return 0;
    if (item->payload == nullptr || item->length <= 0) return 0;
    const int result = call(d, handle, RW_DRV_ITEM, item);
    d->line_right = std::max(d->line_right, right_edge(item));
    return result;
}

int positive_or_zero(int value) { return value > 0 ? value : 0; }

bool given(const char* text) { return text != nullptr && *text != '\0'; }

// The page length and width inside the margins.
int printable_length(const PageSettings* g) { return rw_page_length(g) - positive_or_zero(g->top) - positive_or_zero(g->bottom); }
// A negative margin takes nothing off, and callers read a result of 0 or less as no known limit.
int printable_width(const PageSettings* g) {
    return rw_page_width_across(g) - positive_or_zero(g->left) - positive_or_zero(g->right);
}

// ---- Lines -----------------------------------------------------------------------

constexpr int RW_MSG_TRUNCATING = 62;
constexpr int RW_MSG_WRITE = 90;

// Items that take part in placing a line: not its head, not the lower lines
// of a taller item.
bool placed(const OutputItem* item) { return (item->flags & (RW_ITEM_LINE_HEAD | RW_ITEM_CONTINUATION)) == 0; }

bool printable(const OutputItem* item) {
    return item->payload != nullptr && item->length > 0 && (item->flags & (RW_ITEM_SUPPRESSED | RW_ITEM_CONTINUATION)) == 0;
}

// Twips per cell of an item: its own, else the page's.
int cell_twips(const OutputItem* item, const PageSettings* g) {
    if (item->hscale > 0) return item->hscale;
    return g->char_width > 0 ? g->char_width : RW_DEFAULT_CHAR_WIDTH;
}

// Positions are hundredths of a cell; the wide product keeps a long line from overflowing: 250 at
// 144 twips per cell gives 360.
int twips_of(int hundredths, int per_cell) { return static_cast<int>(static_cast<long long>(hundredths) * per_cell / 100); }

// Places the items of a line across the page: each item inside its cell by
// its placement, floating items into the free space beside them, the whole
// line by its justification; a line too wide is cut from the right.
void place_line(RwDevice* d, RwLine* line, const PageSettings* g) {
    // Two units are mixed here: x and width are hundredths of a cell, while column, length,
    // cell_width and offset are whole cells, the offset counting from the item's column. Offsets
    // are set and floated first; then the line is justified, and it is cut last, since the shift
    // decides what hangs over.
    std::vector<OutputItem*> items;
    for (OutputItem* item = line->items; item != nullptr; item = item->next) {
        if (placed(item)) items.push_back(item);
    }
    for (OutputItem* item : items) {
        switch (item->placement) {
        case RW_PLACE_FLOAT_LEFT: item->offset = 0; break;
        case RW_PLACE_CENTRE: item->offset = (item->width / 100 - item->length) / 2; break;
        case RW_PLACE_FLOAT_RIGHT:
        // Rounded to the nearest cell at the right edge: x 550, width 1000, column 5 and length 4
        // give 1600 / 100 - 5 - 4 = 7, so the text ends at cell 16.
        case RW_PLACE_RIGHT: item->offset = (item->x + item->width + 50) / 100 - item->column - item->length; break;
        default: break;
        }
    }
    // Left to right, gathering the free hundredths beside each item. After an item 1000 wide with
    // 6 cells of text, 400 are free: a following left float moves back 4 cells, and its own spare
    // width is added, so the next float moves further. A centred item stops the gathering.
    int free_left = 0;
    for (OutputItem* item : items) {
        if (item->placement == RW_PLACE_FLOAT_LEFT) {
            item->offset -= (free_left + 50) / 100;
            free_left += item->width - item->length * 100;
        } else if (item->placement == RW_PLACE_CENTRE) {
            free_left = 0;
        } else {
            free_left = item->width - (item->length + item->offset) * 100;
        }
    }
    // The same from the right, in whole cells: a right float with offset 2 before an item with
    // offset 3 gets offset 5 and so closes the gap, and passes 5 on to the item before it.
    int free_right = 0;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        OutputItem* item = *it;
        if (item->placement == RW_PLACE_FLOAT_RIGHT) {
            item->offset += free_right;
            free_right = item->offset;
        } else if (item->placement == RW_PLACE_CENTRE) {
            free_right = 0;
        } else {
            free_right = item->offset;
        }
    }

    std::vector<OutputItem*> all;
    // Both are one past the index, so that 0 can mean that no printable item was found.
    size_t first_at = 0;
    size_t last_at = 0;
    for (OutputItem* item = line->items; item != nullptr; item = item->next) {
        if (printable(item)) {
            if (first_at == 0) first_at = all.size() + 1;
            last_at = all.size() + 1;
        }
        all.push_back(item);
    }
    if (first_at == 0) return;
    OutputItem* first = all[first_at - 1];
    OutputItem* last = all[last_at - 1];
    const int width = printable_width(g);
    // From here on twips, since items of one line can have different cell widths. The line reaches
    // from the first printable item's left edge to the last one's right edge.
    const int x1 = twips_of(first->x, cell_twips(first, g));
    const int x2 = twips_of(last->x + last->width, cell_twips(last, g));
    int shift = line->indent;
    switch (line->justification) {
    // Centred, with width 9000, indent 0 and a line from 1000 to 4000: (9000 - 5000) / 2 = 2000
    // puts it at 3000 to 6000. The lower bound keeps the start from going left of the indent. Case
    // 2 puts the start on the indent, case 3 puts the end on the right margin but moves nothing
    // left.
    case 1: shift = std::max((width + line->indent - x1 - x2) / 2, line->indent - x1); break;
    case 2: shift = line->indent - x1; break;
    case 3: shift = std::max(width - x2, 0); break;
    default: break;
    }
    if (shift != 0) {
        for (size_t i = first_at - 1; i < all.size(); ++i) {
            OutputItem* item = all[i];
            // The shift goes back into each item's own units: 360 twips at 144 per cell add 250 to
            // x and 2 whole cells to the column.
            const int per_cell = cell_twips(item, g);
            item->x += static_cast<int>(static_cast<long long>(shift) * 100 / per_cell);
            item->column += shift / per_cell;
        }
    }
    // A page whose width is not known cuts nothing.
    if (width <= 0 || width >= x2 + shift) return;
    if (!d->warned_truncate) {
        d->warned_truncate = 1;
        rw_error(rw_code(RW_SEVERITY_WARNING, RW_CTX_NONE, RW_MSG_TRUNCATING));
    }
    // From the right, stopping at the first item inside the limit. With width 9000 and 144 twips
    // per cell the limit is 6250; an item at 6000, 1000 wide, hangs over by 750 and keeps 10 - 7 =
    // 3 cells. An item with no cell left is suppressed, so that output_item passes over it.
    for (size_t i = last_at; i-- > 0;) {
        OutputItem* item = all[i];
        const int limit = static_cast<int>(static_cast<long long>(width) * 100 / cell_twips(item, g));
        const int overhang = item->x + item->width - limit;
        if (overhang <= 0) break;
        const int fits = item->cell_width - overhang / 100;
        if (fits <= 0) {
            item->length = 0;
            item->flags |= RW_ITEM_SUPPRESSED;
        } else if (item->length > fits) {
            item->length = fits;
        }
    }
}

// ---- Capability files ------------------------------------------------------------

constexpr int kCapabilityKind = 14;
constexpr unsigned kCapabilityOldVersion = 1536;
constexpr int RW_MSG_OPEN_BINARY = 4;
constexpr int RW_MSG_CORRUPT = 8;
constexpr int RW_MSG_VERSION = 31;

// The entries of a capability record, read with their bounds checked.
class CapabilityReader {
public:
    explicit CapabilityReader(std::vector<uint8_t> data) : data_(std::move(data)) {}
    bool done() const { return pos_ >= data_.size(); }
    bool byte(int* out) {
        if (pos_ + 1 > data_.size()) return false;
        *out = data_[pos_++];
        return true;
    }
    // Two bytes, high byte first, so values and text lengths lie between 0 and 65535.
    bool integer(int* out) {
        if (pos_ + 2 > data_.size()) return false;
        *out = be_get_u16(data_.data(), pos_);
        pos_ += 2;
        return true;
    }
    bool text(std::string* out) {
        int n = 0;
        if (!integer(&n) || pos_ + static_cast<size_t>(n) > data_.size()) return false;
        out->assign(reinterpret_cast<const char*>(data_.data() + pos_), static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return true;
    }

private:
    std::vector<uint8_t> data_;
    size_t pos_ = 0;
};

// Replaces a capability string and its length; an empty value clears it.
void set_string(char** slot, int* length, const std::string& value) {
    rw_free(*slot);
    *slot = nullptr;
    // The length is set again only when the copy succeeded, so text and length agree. Strings kept
    // without a length pass null.
    if (length != nullptr) *length = 0;
    if (value.empty()) return;
    *slot = rw_strndup(value.data(), static_cast<int>(value.size()));
    if (length != nullptr && *slot != nullptr) *length = static_cast<int>(value.size());
}

// Stores thousandths of a cell: 80 cells become 80000. Each measure has a two-bit unit code in
// unit_flags at its own shift; the old code is cleared before the new one is put in.
void set_cells(PageSettings* page, int32_t PageSettings::* field, int shift, int cells) {
    page->*field = cells * 1000;
    page->unit_flags = (page->unit_flags & ~(3 << shift)) | (RW_UNIT_CELLS << shift);
}

// Makes the driver settings object belong to the device's driver.
void remake_settings(RwDevice* d, const char* driver) {
    // Settings of the same driver are kept; those of another are thrown away. Entry order
    // therefore matters: values set by tags 6, 8 and 9 are lost when a later tag 21 names a
    // different driver.
    RwDriverSettings* old = settings_of(d);
    if (old != nullptr && old->driver != nullptr && std::strcmp(old->driver, driver) == 0) return;
    rw_driver_settings_free(old);
    d->page.driver_settings = rw_driver_settings_new(driver);
}

RwDriverSettings* own_settings(RwDevice* d) {
    if (settings_of(d) == nullptr) d->page.driver_settings = rw_driver_settings_new("text");
    return settings_of(d);
}

// Applies one entry; false when the tag is unknown or its value is cut short.
bool apply_entry(RwDevice* d, CapabilityReader& in, int tag) {
    int n = 0;
    std::string text;
    // The tag alone tells how its value is stored: a text with a two-byte length, or a two-byte
    // number. Flag tags such as 8, 9, 26, 27 and 232 carry a number too; it must be read though it
    // is not used, or the next tag would be read from the wrong place.
    const bool is_text = (tag >= 1 && tag <= 3) || tag == 10 || tag == 20 || tag == 21 || tag == 25 ||
                         (tag >= 100 && tag <= 107) || (tag >= 200 && tag <= 211);
    if (tag == 230 || tag == 231) {
        std::string font;
        return in.text(&font) && in.text(&text) && font_escapes_set(d->fonts, tag, text, font) == 0;
    }
    if (is_text ? !in.text(&text) : !in.integer(&n)) return false;
    switch (tag) {
    case 1: set_string(&d->init, &d->init_length, text); return true;
    case 2: set_string(&d->reset, &d->reset_length, text); return true;
    case 3: set_string(&d->spool, nullptr, text); return true;
    case 4: set_cells(&d->page, &PageSettings::height, RW_UNITS_HEIGHT, n); return true;
    case 5: set_cells(&d->page, &PageSettings::width, RW_UNITS_WIDTH, n); return true;
    case 6: rw_driver_settings_set(own_settings(d), 0, n); return true;
    case 7: set_cells(&d->page, &PageSettings::left, RW_UNITS_LEFT, n); return true;
    case 8: rw_driver_settings_set(own_settings(d), 1, 1); return true;
    case 9: rw_driver_settings_set(own_settings(d), 1, 0); return true;
    case 10: set_string(&d->procedure, nullptr, text); return true;
    case 11:
        // A smaller size is accepted without effect, so the buffer does not fall below the
        // minimum.
        if (n >= RW_MIN_LINE_BUFFER) {
            rw_free(d->buffer);
            d->buffer = static_cast<char*>(rw_alloc(static_cast<size_t>(n)));
            d->buffer_size = d->buffer != nullptr ? n : 0;
            return d->buffer != nullptr;
        }
        return true;
    case 20: set_string(&d->font_name, nullptr, text); return true;
    case 21:
        // In rw_device_open this replaces the driver of the request; in rw_device_open_named the
        // caller's driver is set after the file is read and wins.
        d->entry = rw_driver_find(text.c_str());
        remake_settings(d, text.c_str());
        return true;
    case 22: d->page.char_width = n; return true;
    case 23: d->page.line_height = n; return true;
    case 24:
        d->font_size = n;
        // -1 means not given yet: size 10 then gives a width of 120 and a height of 200. Tags 22
        // and 23 win whether they come before or after.
        if (d->page.char_width == -1) d->page.char_width = n * 12;
        if (d->page.line_height == -1) d->page.line_height = n * 20;
        return true;
    case 25: set_string(&d->printer, nullptr, text); return true;
    case 26: d->page.orientation = 1; return true;
    case 27: d->page.orientation = 0; return true;
    case 106: set_string(&d->extra1, &d->extra1_length, text); return true;
    case 107: set_string(&d->extra2, &d->extra2_length, text); return true;
    case 232: d->cell_layout_off = 1; return true;
    default:
        if (tag >= 100 && tag <= 105) return font_escapes_set(d->fonts, tag, text) == 0;
        if (tag >= 200 && tag <= 211) {
            // Six strings per set: tag 207 is index 7, the second string of the second set.
            const int i = tag - 200;
            set_string(&d->box[i / RW_BOX_STRINGS][i % RW_BOX_STRINGS], &d->box_length[i / RW_BOX_STRINGS][i % RW_BOX_STRINGS], text);
            return true;
        }
        return false;
    }
}

void capability_error(int number, const char* name) {
    rw_error_context(RW_SLOT_FILE, name);
    rw_error(rw_code(1, RW_CTX_FILE, number));
}

// Opens the capability object of that name; 1 found, 0 not found, -1 too old.
int capability_open(const char* name, KvFile** out) {
    *out = nullptr;
    KvFile* file = kv_object_open(name, kCapabilityKind, 0);
    if (file == nullptr) return 0;
    KvFileHeader header{};
    if (kv_file_header_read(file, &header) != 0) {
        kv_file_close(file, 0);
        return 0;
    }
    if (header.version <= kCapabilityOldVersion) {
        kv_file_close(file, 0);
        return -1;
    }
    *out = file;
    return 1;
}

// Reads the device capability file into the device. true, or false after
// message 31, 4 or 8.
bool read_capabilities(RwDevice* d, const char* name) {
    KvFile* file = nullptr;
    int found = capability_open(name, &file);
    // The second name is tried when the first is not found; a file that is too old ends the search
    // at once with message 31.
    if (found == 0) {
        const std::string with_bin = std::string(name) + ".bin";
        found = capability_open(with_bin.c_str(), &file);
    }
    if (found < 0) {
        capability_error(RW_MSG_VERSION, name);
        return false;
    }
    if (found == 0) {
        capability_error(RW_MSG_OPEN_BINARY, name);
        return false;
    }
    KvRecordHeader header{};
    bool ok = kv_rec_header_read(file, &header) == 0 && kv_file_error(file) == 0;
    // The record's length includes its own header of 6 or 12 bytes: 106 in the short form leaves
    // 100 bytes of entries. -1 marks a bad header and fails the checks below.
    const long body = ok ? header.length - (header.short_form ? 6 : 12) : -1;
    // A record that claims more than the rest of the file is damaged; its
    // length is never taken as a size to allocate.
    const long here = ok ? kv_file_seek(file, 0, 1) : -1;
    const long size = ok ? kv_file_size(file) : -1;
    ok = ok && body >= 0 && here >= 0 && size >= here && body <= size - here;
    std::vector<uint8_t> data(ok ? static_cast<size_t>(body) : 0);
    ok = ok && (body == 0 || kv_file_read(file, data.data(), body) == body);
    kv_file_close(file, 0);
    CapabilityReader in(std::move(data));
    // Entries take effect one at a time, so a damaged file leaves the ones before the damage
    // applied; both openers then free the device.
    while (ok && !in.done()) {
        int tag = 0;
        ok = in.byte(&tag) && apply_entry(d, in, tag);
    }
    if (!ok) capability_error(RW_MSG_CORRUPT, name);
    return ok;
}

// ---- Status window ----------------------------------------------------------------

constexpr const char* kStatusScreen = "dodivast";
constexpr int kEndReport = 5;   // severity of the code that ends a report
constexpr int kStatusUnavailable = -1;   // the window could not be opened

// The open status window of the device, or null when it was closed.
ScreenRecord* status_screen(const RwDevice* d) {
    // The window is kept by its id and searched for each time, since the user may have closed it
    // in between; a stored pointer could not tell.
    if (d->status_window == 0 || d->status_window == kStatusUnavailable) return nullptr;
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
        if (s->window_id == static_cast<uint32_t>(d->status_window)) return s;
    }
    return nullptr;
}

// Compares addresses and does not read through the argument, so it may be given a screen that has
// been closed.
bool on_window_stack(const ScreenRecord* screen) {
    for (const ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
        if (s == screen) return true;
    }
    return false;
}

// Makes the screen that was current before the status window's turn current
// again when it is still open. The status window lies over the report's
// screen, but the run keeps working on that screen: its rows are fetched into
// it, its break fields and values are read from it.
void status_leave(ScreenRecord* previous) {
    if (previous != nullptr && on_window_stack(previous)) scr_window_stack().current = previous;
}

// Closes the device's status window when it is the top window.
void status_close(RwDevice* d) {
    ScreenRecord* screen = status_screen(d);
    // A status window with another window above it stays open; the device just forgets it.
    if (screen != nullptr && screen == scr_window_stack().top) {
        ScreenRecord* previous = scr_window_stack().current;
        scr_window_stack().current = screen;   // a window is closed as the current one
        rw_window_close(0);
        if (previous != screen) status_leave(previous);
    }
    d->status_window = 0;
}

// A driver that did not take the open output file writes its output itself.
void release_unused_output(RwDevice* d) {
    if (d->output_stream == nullptr) return;
    std::fclose(d->output_stream);
    d->output_stream = nullptr;
}

}  // namespace

RwDevice* rw_device_get(RwHandle device) { return static_cast<RwDevice*>(rw_handle_get(RW_H_DEVICE, device)); }

// The output stream is the device's from the call on: a failure closes it, directly or through
// device_free. The page's driver settings move too, once the handle exists.
RwHandle rw_device_open_named(const char* driver, const char* output_file, const char* spool, int use_spool,
                              PageSettings* page, void* printer_settings, const char* device_file,
                              std::FILE* output_stream) {
    const RwHandle handle = rw_handle_new(RW_H_DEVICE, sizeof(RwDevice));
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) {
        if (output_stream != nullptr) std::fclose(output_stream);
        return 0;
    }
    d->output_stream = output_stream;
    const bool ok = device_init(d, page);
    if (page != nullptr) page->driver_settings = nullptr;   // moved into the device
    if (!ok) {
        device_free(handle, d);
        return 0;
    }
    d->buffer = static_cast<char*>(rw_alloc(static_cast<size_t>(d->buffer_size)));
    if (device_file != nullptr && *device_file != '\0' && !read_capabilities(d, device_file)) {
        device_free(handle, d);
        return 0;
    }
    // With spooling and no spool given, the one from the capability file stays. Without spooling
    // that one is dropped, so the output file decides.
    if (use_spool) {
        if (spool != nullptr) {
            rw_free(d->spool);
            d->spool = rw_strndup(spool, -1);
        }
    } else {
        rw_free(d->spool);
        d->spool = nullptr;
        d->output_file = output_file;
    }
    d->driver_arg = printer_settings;
    d->entry = rw_driver_find(driver);
    if (d->buffer == nullptr || call(d, handle, RW_DRV_OPEN, &d->driver_data) != 0) {
        device_free(handle, d);
        return 0;
    }
    release_unused_output(d);
    return handle;
}

namespace {

// A child device without output of its own continues its parent's page:
// it takes the page state when it opens and hands it back when it closes.
void take_page_state(RwDevice* to, const RwDevice* from) {
    to->line_right = from->line_right;
    to->position = from->position;
    to->page_end_pending = from->page_end_pending;
    to->page_count = from->page_count;
    to->page_begun = from->page_begun;
    to->status_window = from->status_window;
}

}  // namespace

RwHandle rw_device_open(RwHandle parent, RwRunRequest* request) {
    RwDevice* p = rw_device_get(parent);
    // Without a device file or an output file the parent's device itself is shared and counted;
    // driver, printer, spool and page of this request are then not used.
    if (p != nullptr && !given(request->device_file) && !given(request->output_file)) {
        p->ref_count += 1;
        return parent;
    }
    const RwHandle handle = rw_handle_new(RW_H_DEVICE, sizeof(RwDevice));
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return 0;
    PageSettings* page = &request->page;
    const bool ok = device_init(d, page);
    page->driver_settings = nullptr;   // moved into the device
    if (!ok) {
        device_free(handle, d);
        return 0;
    }
    // A top-level device starts at the published position if there is one; a child that continues
    // its parent's page overwrites it below.
    const int* published = static_cast<const int*>(rw_global_get(1));
    d->position = published != nullptr ? *published : 0;
    if (given(request->driver)) d->entry = rw_driver_find(request->driver);
    d->printer = given(request->printer) ? rw_strndup(request->printer, -1) : nullptr;
    d->driver_arg = request->printer_settings;
    d->output_file = request->output_file;
    d->parent = p != nullptr ? parent : 0;
    d->truncate = request->append != 1;
    d->spool = given(request->spool) ? rw_strndup(request->spool, -1) : nullptr;
    d->no_status = request->nocancel;
    bool open = !given(request->device_file) || read_capabilities(d, request->device_file);
    if (open && d->buffer == nullptr) {
        d->buffer = static_cast<char*>(rw_alloc(static_cast<size_t>(d->buffer_size)));
        open = d->buffer != nullptr;
    }
    // Asked after the capability file, because tag 3 may have named a spool and so given the
    // device an output of its own. The driver set earlier gives way to the parent's, so both write
    // the same page in the same way.
    if (open && p != nullptr && !given(d->output_file) && !given(d->spool)) {
        d->entry = p->entry;
        take_page_state(d, p);
        d->no_status = p->no_status;
    }
    // The check opens the output file, which the driver then writes: it is
    // never opened again by its name, where something may have been put
    // since.
    bool created = false;
    if (open && given(d->output_file))
        open = rw_output_file_check(d->output_file, request, &created, &d->output_stream) == 1;
    if (open) open = call(d, handle, RW_DRV_OPEN, &d->driver_data) == 0;
    if (!open) {
        // A device that could not open leaves no output file of its own behind.
        if (d->output_stream != nullptr) std::fclose(d->output_stream);
        d->output_stream = nullptr;
        // An output file that was there before stays; one that the check created is removed, and
        // it is closed first because some platforms refuse to remove an open file.
        if (created) std::remove(sys_expand_base(d->output_file));
        device_free(handle, d);
        return 0;
    }
    release_unused_output(d);
    return handle;
}

// Gives the handle the caller should go on with: the same one while others still hold it, else the
// parent's, or 0 at the top.
RwHandle rw_device_close(RwHandle handle) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return 0;
    d->ref_count -= 1;
    if (d->ref_count > 0) return handle;
    const RwHandle parent = d->parent;
    const bool own_output = parent == 0 || given(d->output_file) || given(d->spool);
    if (own_output) {
        status_close(d);
    } else if (RwDevice* p = rw_device_get(parent)) {
        // Hands the position and the page marks back, so the parent goes on below what the child
        // printed.
        take_page_state(p, d);
    }
    // The driver's close writes what it still holds and closes the output
    // (a full device refuses it there even for a short report): a failure is
    // the run's error, not a report that seems to be written.
    const int closed = call(d, handle, RW_DRV_CLOSE, &d->driver_data);
    if (closed != 0 && own_output && rw_error_worst() == 0) {
        rw_error_context(RW_SLOT_FILE, given(d->output_file) ? d->output_file : given(d->spool) ? d->spool : "");
        rw_error(rw_code(1, RW_CTX_FILE, RW_MSG_WRITE));
    }
    device_free(handle, d);
    return parent;
}

// Two ways to answer: pointers and positions go through out with result 0, plain numbers are the
// result itself. out must point to exactly the type of the value for its code. A bad handle gives
// -1 and an unknown code 0, both leaving *out as it was, so callers set it beforehand.
int rw_device_query(RwHandle handle, int code, void* out) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return -1;
    const auto put = [out](auto value) {
        if (out != nullptr) *static_cast<decltype(value)*>(out) = value;
        return 0;
    };
    if (code >= RW_DQ_BOX_FIRST && code < RW_DQ_BOX_FIRST + 2 * RW_BOX_STRINGS) {
        const int i = code - RW_DQ_BOX_FIRST;
        return put(static_cast<const char*>(d->box[i / RW_BOX_STRINGS][i % RW_BOX_STRINGS]));
    }
    if (code >= RW_DQ_BOX_LENGTH_FIRST && code < RW_DQ_BOX_LENGTH_FIRST + 2 * RW_BOX_STRINGS) {
        const int i = code - RW_DQ_BOX_LENGTH_FIRST;
        return d->box_length[i / RW_BOX_STRINGS][i % RW_BOX_STRINGS];
    }
    switch (code) {
    // With a page end pending the next output lands on a new page, so the position is already 0.
    case RW_DQ_POSITION: return put(d->page_end_pending ? 0 : d->position);
    case RW_DQ_LINE_RIGHT: return put(d->line_right);
    case RW_DQ_PAGE: return put(&d->page);
    case RW_DQ_BUFFER_SIZE: return d->buffer_size;
    case RW_DQ_TRUNCATE: return d->truncate;
    case RW_DQ_INIT_LENGTH: return d->init_length;
    case RW_DQ_RESET_LENGTH: return d->reset_length;
    case RW_DQ_ORIENTATION: return d->page.orientation;
    case RW_DQ_EXTRA1_LENGTH: return d->extra1_length;
    case RW_DQ_EXTRA2_LENGTH: return d->extra2_length;
    case RW_DQ_DUPLEX: return d->page.duplex;
    case RW_DQ_DRIVER_ARG: return put(d->driver_arg);
    case RW_DQ_TITLE: return put(static_cast<const char*>(d->title));
    case RW_DQ_INIT: return put(static_cast<const char*>(d->init));
    case RW_DQ_RESET: return put(static_cast<const char*>(d->reset));
    case RW_DQ_SPOOL: return put(static_cast<const char*>(d->spool));
    case RW_DQ_OUTPUT_FILE: return put(d->output_file);
    case RW_DQ_BUFFER: return put(d->buffer);
    case RW_DQ_PROCEDURE: return put(static_cast<const char*>(d->procedure));
    case RW_DQ_DRIVER_DATA: return put(d->driver_data);
    case RW_DQ_PARENT_DATA: {
        void* data = nullptr;
        if (d->parent != 0) rw_device_query(d->parent, RW_DQ_DRIVER_DATA, &data);
        return put(data);
    }
    case RW_DQ_FONT_NAME: return put(static_cast<const char*>(d->font_name));
    case RW_DQ_PRINTER: return put(static_cast<const char*>(d->printer));
    case RW_DQ_EXTRA1: return put(static_cast<const char*>(d->extra1));
    case RW_DQ_EXTRA2: return put(static_cast<const char*>(d->extra2));
    case RW_DQ_OWN_OUTPUT:
        return d->ref_count == 1 && ((d->output_file != nullptr && *d->output_file != '\0') ||
                                     (d->spool != nullptr && *d->spool != '\0'));
    case RW_DQ_FONTS: return put(d->fonts);
    case RW_DQ_CELL_LAYOUT: return d->cell_layout_off == 1 ? 0 : call(d, handle, RW_DRV_CELL_LAYOUT, nullptr);
    case RW_DQ_CONTINUOUS: return call(d, handle, RW_DRV_CONTINUOUS, nullptr);
    case RW_DQ_PLAIN_PICTURES: return call(d, handle, RW_DRV_PLAIN_PICTURES, nullptr);
    case RW_DQ_PLAIN_PICTURES2: return call(d, handle, RW_DRV_PLAIN_PICTURES2, nullptr);
    default: return 0;
    }
}

void rw_device_set_position(RwHandle handle, int line_right, int position, const PageSettings* page) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return;
    // Comes before the assignments, because ending a pending page resets the position to 0.
    page_due(handle, d, page);
    d->position = position;
    d->line_right = line_right;
}

int rw_device_emit_item(RwHandle handle, OutputItem* item, const PageSettings* page) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr || item == nullptr) return 0;
    const int result = page_due(handle, d, page);
    if (result != 0) return result;
    // Hundredths become whole cells, rounded down: x 550 is column 5. A box 40 wide would get no
    // cell and be dropped by output_item, so it gets one. Items other than text take their length
    // from the width; a text keeps its character count.
    item->column = item->x / 100;
    item->cell_width = item->width / 100;
    if ((item->flags & RW_ITEM_BOX) && item->cell_width < 1) item->cell_width = 1;
    if (!(item->flags & RW_ITEM_TEXT)) item->length = item->cell_width;
    return output_item(handle, d, item);
}

int rw_device_emit_line(RwHandle handle, RwLine* line, const PageSettings* page) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return 0;
    const PageSettings* g = page != nullptr ? page : &d->page;
    int result = page_due(handle, d, g);
    if (result != 0) return result;
    const int length = printable_length(g);
    // A line that would begin at or below the printable length is swallowed and counts as success;
    // one that begins above it is printed even if it reaches further. A length of 0 or less sets
    // no limit.
    if (length > 0 && d->position >= length) return 0;
    // A null line is a blank one: it moves the position by the page's line height and ends a band
    // without items.
    int height = g->line_height;
    if (line != nullptr) {
        height = line->height;
        place_line(d, line, g);
        const OutputItem* head = line->items;
        // A running header right after rw_device_mark_top, while the counter is still 2, is not
        // printed, but its height is still used and its band ended.
        const bool dropped = head != nullptr && (head->flags & RW_ITEM_LINE_HEAD) &&
                             (head->flags & RW_ITEM_RUNNING_HEADER) && d->top_counter > 1;
        for (OutputItem* item = line->items; !dropped && item != nullptr && result == 0; item = item->next) {
            result = output_item(handle, d, item);
        }
    }
    if (result == 0) {
        d->position += height;
        result = call(d, handle, RW_DRV_END_BAND, const_cast<PageSettings*>(g));
        d->line_right = 0;
    }
    if (result != 0) return result;
    // The driver calls went well, but an error or stop that stands at this point makes the answer
    // 1; severities outside 1 to 14 let the run go on.
    const int severity = static_cast<int>(rw_error_worst() >> 24);
    return severity >= 1 && severity <= 14 ? 1 : 0;
}

int rw_device_end_page(RwHandle handle) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return 1;
    d->page_end_pending = 1;
    d->line_right = 0;
    return 0;
}

void rw_device_mark_top(RwHandle handle) {
    if (RwDevice* d = rw_device_get(handle)) d->top_counter = 2;
}

OutputItem* rw_device_prepare_item(RwHandle handle, OutputItem* item) {
    RwDevice* d = rw_device_get(handle);
    if (d != nullptr && item != nullptr && (item->flags & RW_ITEM_TEXT) && item->payload != nullptr) {
        // The page is begun first, so that a driver always sees 5 before 7.
        if (page_due(handle, d, nullptr) == 0) call(d, handle, RW_DRV_PREPARE_TEXT, item);
    }
    return item;
}

std::string rw_device_string(RwHandle device, int text_code, int length_code) {
    const char* text = nullptr;
    rw_device_query(device, text_code, &text);
    const int length = rw_device_query(device, length_code, nullptr);
    if (text == nullptr || length <= 0) return {};
    return std::string(text, static_cast<size_t>(length));
}

int rw_device_position(RwHandle device) {
    int position = 0;
    rw_device_query(device, RW_DQ_POSITION, &position);
    return position;
}

// Puts the run's wishes into a font descriptor, lets it be matched against the family and writes
// the outcome back into the run: size, styles and a font name. The result is the match value, or
// the negative code of a failed match.
int rw_device_font(RwHandle handle, TextRun* run, int family) {
    constexpr int kTwipsPerTenth = 2;
    constexpr int kTwipsPerPoint = 20;
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr || run == nullptr) return -1;
    const int font = font_desc_new();
    if (font == 0) return -1;
    font_desc_set_list(font, {{FONT_NAME, 0, run->font_name}, {FONT_DEVICE, 0, run->font_name}});
    // 240 twips are passed as 120 tenths of a point; a size of 0 or less is left out of the
    // request.
    if (run->size > 0) font_desc_set(font, FONT_SIZE, run->size / kTwipsPerTenth, nullptr);
    constexpr int kStyles[] = {FONT_BOLD, FONT_ITALIC, FONT_UNDERLINED};
    for (int k = 0; k < 3; ++k) {
        // Bold, italic and underlined have two bits each, from the lowest up, and 0 is no wish:
        // flags 0x11 ask for bold 1 and underlined 1.
        const int style = static_cast<int>(run->flags >> (2 * k)) & 3;
        if (style != 0) font_desc_set(font, kStyles[k], style, nullptr);
    }
    const int result = font_match_entry(font, family);
    int size = 0, bold = 0, italic = 0, underlined = 0, matched = 0;
    const char* device = nullptr;
    const char* face = nullptr;
    font_desc_get_list(font, {{FONT_SIZE, &size, nullptr},
                              {FONT_BOLD, &bold, nullptr},
                              {FONT_ITALIC, &italic, nullptr},
                              {FONT_UNDERLINED, &underlined, nullptr},
                              {FONT_MATCH, &matched, nullptr},
                              {FONT_DEVICE, nullptr, &device},
                              {FONT_NAME, nullptr, &face}});
    // Without a matched size the device's own is used: 12 points give 240 twips.
    run->size = size > 0 ? size * kTwipsPerTenth : d->font_size * kTwipsPerPoint;
    run->flags = (run->flags & ~0x3F) | bold | italic << 2 | underlined << 4;
    // The device's name of a matched face, else the family's default face,
    // else the device's own font.
    auto given = [](const char* text) { return text != nullptr && text[0] != '\0'; };
    const char* name = given(device) ? device : given(face) ? face : d->font_name;
    // Copied before the descriptor is freed, since the name may point into it. If the copy fails,
    // the run keeps its old name.
    char* copy = name != nullptr ? rw_strndup(name, -1) : nullptr;
    if (name == nullptr || copy != nullptr) {
        rw_free(run->font_name);
        run->font_name = copy;
    }
    font_desc_free(font);
    return result < 0 ? result : matched;
}

int rw_device_status(RwHandle handle, const char* label) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr || d->no_status || d->status_window == kStatusUnavailable) return 0;
    WindowStack& stack = scr_window_stack();
    ScreenRecord* const running = stack.current;   // the report's screen
    ScreenRecord* screen = status_screen(d);
    if (screen == nullptr) {
        // The window is a member of the report writer's library; without
        // the library there is none to show. A window that cannot be opened
        // is not asked for again by this device.
        d->status_window = 0;
        if (rw_syslib() < 0) return 0;
        if (rw_window_open(kStatusScreen, RW_OPEN_BY_NAME | RW_OPEN_NO_HIDE) != 0) {
            d->status_window = kStatusUnavailable;
            return 0;
        }
        screen = scr_current();
        d->status_window = static_cast<int>(screen->window_id);
        scr_i_putfield_on(screen, "driver", 1, label != nullptr ? label : "");
        const char* output = given(d->output_file) ? d->output_file : d->spool;
        scr_i_putfield_on(screen, "output", 1, output != nullptr ? output : "");
        status_leave(running);
    }
    // With a frequency of 3 the next three calls return here and the fourth shows and polls again;
    // page_due sets the countdown to 0 to force it earlier.
    if (d->status_countdown-- > 0) return 0;
    d->status_countdown = rw_poll_frequency();
    char shown[256] = "";
    scr_n_getfield_on(shown, screen, "page", 1);
    // The page being printed is one more than the finished pages. The number shown goes up and is
    // not set back.
    if (std::atoi(shown) < d->page_count + 1) {
        scr_i_putfield_on(screen, "page", 1, std::to_string(d->page_count + 1).c_str());
    }
    if (d->title != nullptr && *d->title != '\0') {
        const int title = sm_prop_name_to_id("title");
        if (title > 0) sm_prop_set_str(sm_prop_id_screen(kStatusScreen, 0), title, d->title);
    }
    // The keys act on the status window while they are polled: a key that
    // closes a window closes it, never the report's screen below.
    const int windows = scr_window_count();
    stack.current = screen;
    rw_poll_keys(1);
    status_leave(running);
    if (scr_window_count() >= windows) return 0;
    // The user closed the window: the report ends without a message.
    d->status_window = 0;
    rw_error(rw_code(kEndReport, 0, 0));
    return 1;
}

void rw_device_set_title(RwHandle handle, const char* title) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr) return;
    rw_free(d->title);
    d->title = rw_strndup(title != nullptr ? title : "", -1);
}

// ---- Playing stored pages ------------------------------------------------------------

namespace {

// What play_step must remember between the records of stored pages. For a continuous driver
// band_pending says that a band end is still owed; for the others it says that the next item's
// stored band is to be taken as the position. result carries a failure out, past
// metafile_play_page.
struct Playback {
    RwHandle handle;
    RwDevice* device;
    PageSettings page;
    bool continuous;
    bool band_pending = false;
    bool previous_blank = true;
    bool first_item = false;
    int result = 0;
};

bool is_item_tag(int tag) {
    return tag == RW_MF_TEXT || tag == RW_MF_BOX || tag == RW_MF_PICTURE || tag == RW_MF_GRAPH;
}

bool all_blank(const OutputItem* item) {
    const auto* run = static_cast<const TextRun*>(item->payload);
    if (run == nullptr || run->text == nullptr) return true;
    for (int i = 0; i < item->length && run->text[i] != '\0'; ++i) {
        if (run->text[i] != ' ' && run->text[i] != '\t') return false;
    }
    return true;
}

int play_step(int tag, void* record, void* data) {
    auto* p = static_cast<Playback*>(data);
    RwDevice* d = p->device;
    int result = 0;
    // The end of a band waits for the next record, because an item tells by its band how far to
    // advance: at position 480 an item at 1200 gives 720. After a line with visible text the
    // advance is at least a line height, so with a height of 240 an advance of 120 becomes 240.
    if (p->band_pending && p->continuous) {
        const int lh = p->page.line_height;
        int advance = lh;
        if (is_item_tag(tag)) {
            advance = static_cast<MetafileItem*>(record)->band - d->position;
            if (!p->previous_blank && advance < lh) advance = lh;
        }
        result = page_due(p->handle, d, &p->page);
        // As in a direct run, only a band that began below the printable
        // length goes without its end; the last band of a full page reaches
        // the page end and is still ended, so its line is terminated.
        const int start = d->position;
        d->position += advance;
        const int length = printable_length(&p->page);
        if (result == 0 && !(length > 0 && start >= length)) {
            result = call(d, p->handle, RW_DRV_END_BAND, &p->page);
            d->line_right = 0;
        }
        p->band_pending = false;
        p->previous_blank = tag != RW_MF_END_BAND;
    }
    if (result == 0) {
        switch (tag) {
        case RW_MF_PAGE:
            p->first_item = p->continuous;
            if (!p->continuous) p->band_pending = true;
            break;
        case RW_MF_END_PAGE:
            // The owed band end was already given above; what is left is to start the next page
            // from 0.
            if (p->continuous) {
                d->position = 0;
                p->band_pending = false;
                p->previous_blank = true;
                break;
            }
            [[fallthrough]];
        case RW_MF_END_BAND:
            // The blank line's advance is provisional: the next item puts its own stored band in
            // its place.
            if (!p->continuous) result = rw_device_emit_line(p->handle, nullptr, &p->page);
            p->band_pending = true;
            break;
        default: {
            if (!is_item_tag(tag) || record == nullptr) break;
            auto* stored = static_cast<MetafileItem*>(record);
            OutputItem* item = &stored->item;
            if (!p->continuous && p->band_pending) {
                d->position = stored->band;
                p->band_pending = false;
            }
            result = page_due(p->handle, d, &p->page);
            if (result != 0) break;
            rw_device_prepare_item(p->handle, item);
            if (p->continuous && (item->flags & RW_ITEM_TEXT) && !all_blank(item)) p->previous_blank = false;
            // Comes after page_due, which sets the position to 0 when it ends a pending page.
            if (p->first_item) {
                d->position = stored->band;
                p->first_item = false;
            }
            result = rw_device_emit_item(p->handle, item, &p->page);
            break;
        }
        }
    }
    p->result = result;
    return result;
}

// A stored margin of exactly the metafile driver's default is that driver's
// own, not the report's (the file does not tell them apart): the device that
// prints the page puts its own margin there instead, as it does when the
// report prints on it directly, so that the text is not moved twice.
void own_margins(const RwDevice* d, PageSettings* page) {
    // A shallow copy to convert; its pointers are cleared so that the conversion sees nothing that
    // belongs to the device. The stored page's character width and line height serve as the cell
    // size.
    PageSettings own = d->page;
    own.driver_settings = nullptr;
    own.web_data = nullptr;
    rw_page_settings_to_twips(&own, page->char_width > 0 ? page->char_width : RW_DEFAULT_CHAR_WIDTH,
                              page->line_height > 0 ? page->line_height : RW_DEFAULT_LINE_HEIGHT);
    for (int32_t PageSettings::*margin : {&PageSettings::left, &PageSettings::right, &PageSettings::top,
                                          &PageSettings::bottom})
        if (page->*margin == RW_METAFILE_MARGIN_TWIPS) page->*margin = own.*margin;
}

}  // namespace

// A start of 0 or less means the first page, an end of 0 or less or past the count means the last;
// a start beyond the end prints nothing and gives 0.
int rw_device_print_metafile(RwHandle handle, MetafileReader* reader, int from, int to) {
    RwDevice* d = rw_device_get(handle);
    if (d == nullptr || reader == nullptr) return 1;
    const int count = metafile_page_info(reader, 0);
    if (from <= 0) from = 1;
    if (to <= 0 || to > count) to = count;
    rw_device_set_title(handle, static_cast<const char*>(metafile_page_data(reader, 101)));
    Playback p{handle, d, d->page, rw_device_query(handle, RW_DQ_CONTINUOUS, nullptr) != 0};
    for (int page = from; page <= to; ++page) {
        metafile_select_page(reader, 0, page);
        if (const auto* stored = static_cast<const PageSettings*>(metafile_page_data(reader, 100))) {
            // The stored settings are copied, but the driver settings stay the device's own, since
            // the page goes to this device's driver. A page without stored settings keeps those of
            // the page before it.
            p.page = *stored;
            p.page.driver_settings = d->page.driver_settings;
            own_margins(d, &p.page);
        }
        const int played = metafile_play_page(reader, play_step, &p);
        // Marked before the results are looked at, so a page that failed halfway is ended too.
        // play_step's own code goes before the reader's.
        rw_device_end_page(handle);
        if (p.result != 0) return p.result;
        if (played != 0) return played;
    }
    return 0;
}
