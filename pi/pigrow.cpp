// Growing widgets: row bands, the sharing of a size change and the size a
// form needs at least.
//
// A change is shared in proportion to the sizes: each record takes
// size × remaining change / remaining total, then its size leaves the total
// and its share the change, so the shares always add up to the change. A
// first pass notes where a share would take a record past its maximum or
// minimum and lowers the change to what that record can take; a second pass
// then shares the limited change without further limiting. A total of 0
// (only widgets the driver reports as 0 pixels) gives shares of 0, and a
// record of size 0 limits nothing.
#include "pi/pigrow.h"

#include <algorithm>
#include <climits>

#include "sm_alloc.h"

namespace {

int64_t clamp_size(int64_t size, int64_t minimum, int64_t maximum) { return std::max(minimum, std::min(size, maximum)); }

bool band_grows_vertically(const PiGrowRecord* records, int start, int end) {
    for (int i = start; i < end; ++i)
        if (records[i].grows_vertically == 0) return false;
    return true;
}

// Lowers (or, for a negative change, raises) *change so that a record of
// size that would come out at new_size stays within minimum and maximum; the
// band's sizes add up to total. Returns true when it applied.
bool limit_change(int64_t size, int64_t new_size, int64_t minimum, int64_t maximum, int64_t total, int64_t* change) {
    if (size == 0) return false;
    bool limited = false;
    if (new_size > maximum) {
        const int64_t allowed = (maximum - size) * total / size;
        if (allowed < *change) {
            *change = allowed;
            limited = true;
        }
    }
    if (new_size < minimum) {
        const int64_t allowed = -((size - minimum) * total / size);
        if (allowed > *change) {
            *change = allowed;
            limited = true;
        }
    }
    return limited;
}

// One running share-out: size × remaining change / remaining total.
struct ShareOut {
    int64_t remaining_total;
    int64_t remaining_change;
    int64_t take(int64_t size) {
        const int64_t share = remaining_total == 0 ? 0 : size * remaining_change / remaining_total;
        remaining_total -= size;
        remaining_change -= share;
        return share;
    }
};

void spread_band_width(PiGrowRecord* records, int start, int end, int64_t change) {
    int64_t total = 0;
    for (int i = start; i < end; ++i)
        if (records[i].grows_horizontally != 0) total += records[i].width;
    int64_t limited = change;
    bool any_limit = false;
    for (int pass = 0; pass < 2; ++pass) {
        ShareOut share{total, pass == 0 ? change : limited};
        for (int i = start; i < end; ++i) {
            PiGrowRecord& r = records[i];
            if (r.grows_horizontally == 0) continue;
            r.new_width = static_cast<int32_t>(r.width + share.take(r.width));
            if (pass == 0 && limit_change(r.width, r.new_width, r.min_width, r.max_width, total, &limited))
                any_limit = true;
        }
        if (!any_limit) break;
    }
}

void spread_height(PiGrowRecord* records, int count, int64_t change) {
    int64_t total = 0;
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        if (band_grows_vertically(records, start, end)) total += records[start].height;
        start = end;
    }
    int64_t limited = change;
    bool any_limit = false;
    for (int pass = 0; pass < 2; ++pass) {
        ShareOut share{total, pass == 0 ? change : limited};
        for (int start = 0; start < count;) {
            const int end = pi_grow_band_end(records, count, start);
            if (band_grows_vertically(records, start, end)) {
                const int64_t height = records[start].height;
                const int64_t new_height = height + share.take(height);
                for (int i = start; i < end; ++i) {
                    PiGrowRecord& r = records[i];
                    r.new_height = static_cast<int32_t>(new_height);
                    if (pass == 0 && limit_change(height, new_height, r.min_height, r.max_height, total, &limited))
                        any_limit = true;
                }
            }
            start = end;
        }
        if (!any_limit) break;
    }
}

// The span from the topmost start to the bottommost end of the parts of the
// items that do not grow on the axis and lie within [from, to); 0 when none does.
int64_t fixed_span(const PiGrowRecord* records, int count, const PiLayoutItem* items, int item_count, bool vertical,
                   int64_t from, int64_t to) {
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (int i = 0; i < item_count; ++i) {
        const PiLayoutItem& it = items[i];
        if (it.object == nullptr) continue;
        const bool grows = std::any_of(records, records + count, [&](const PiGrowRecord& r) {
            return r.object == it.object && (vertical ? r.grows_vertically : r.grows_horizontally) != 0;
        });
        if (grows) continue;
        const PiLayoutAxis& b = vertical ? it.y : it.x;
        const int64_t lo = std::max<int64_t>(b.position, from);
        const int64_t hi = std::min<int64_t>(int64_t{b.position} + b.extent, to);
        if (hi <= lo) continue;
        top = std::min(top, lo);
        bottom = std::max(bottom, hi);
    }
    return bottom > top ? bottom - top : 0;
}

}  // namespace

void pi_grow_sort(PiGrowRecord* records, int count) {
    std::stable_sort(records, records + count, [](const PiGrowRecord& a, const PiGrowRecord& b) {
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
}

int pi_grow_band_end(const PiGrowRecord* records, int count, int start) {
    const int64_t bottom = int64_t{records[start].y} + records[start].height;
    int end = start + 1;
    while (end < count && records[end].y < bottom) ++end;
    return end;
}

int pi_grow_band_valid(const PiGrowRecord* records, int start, int end) {
    for (int i = start + 1; i < end; ++i) {
        const PiGrowRecord& a = records[start];
        const PiGrowRecord& b = records[i];
        if (a.y != b.y || a.height != b.height || a.y_anchor != b.y_anchor) return 0;
    }
    return 1;
}

int pi_grow_axis_change(int old_size, int new_size, int content, int needed, int scrolled) {
    int change = new_size - old_size;
    if (scrolled == 0) {
        if (old_size < content) {
            change = new_size - content;
            if (new_size < needed || change < 0) change = 0;
        } else if (new_size < needed) {
            change += needed - new_size;
        }
    }
    return std::max(change, needed - content);
}

int pi_grow_spread(PiGrowRecord* records, int count, int width_change, int height_change) {
    for (int i = 0; i < count; ++i) {
        records[i].new_width = records[i].width;
        records[i].new_height = records[i].height;
    }
    if (width_change == 0 && height_change == 0) return 0;
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        if (pi_grow_band_valid(records, start, end) == 0) return -1;
        start = end;
    }
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        spread_band_width(records, start, end, width_change);
        start = end;
    }
    spread_height(records, count, height_change);
    for (int i = 0; i < count; ++i) {
        PiGrowRecord& r = records[i];
        r.new_width = static_cast<int32_t>(clamp_size(r.new_width, r.min_width, r.max_width));
        r.new_height = static_cast<int32_t>(clamp_size(r.new_height, r.min_height, r.max_height));
    }
    return 0;
}

void pi_grow_needed_extent(PiGrowRecord* records, int count, const PiLayoutItem* items, int item_count, int* width,
                           int* height) {
    for (int i = 0; i < count; ++i) {
        PiGrowRecord& r = records[i];
        if (r.grows_vertically != 0) {
            const int64_t span = fixed_span(records, count, items, item_count, true, r.y, int64_t{r.y} + r.height);
            r.min_height = static_cast<int16_t>(std::max<int64_t>(r.min_height, span));
        }
        if (r.grows_horizontally != 0) {
            const int64_t span = fixed_span(records, count, items, item_count, false, r.x, int64_t{r.x} + r.width);
            r.min_width = static_cast<int16_t>(std::max<int64_t>(r.min_width, span));
        }
    }
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        if (pi_grow_band_valid(records, start, end) != 0) {
            for (int i = start; i < end; ++i)
                if (records[i].grows_horizontally != 0) *width += records[i].min_width - records[i].width;
            if (band_grows_vertically(records, start, end)) {
                int largest = 0;
                for (int i = start; i < end; ++i) largest = std::max<int>(largest, records[i].min_height);
                *height += largest - records[start].height;
            }
        }
        start = end;
    }
}

int pi_grow_records(ScreenRecord*, PiGrowRecord** result, int) {
    if (result != nullptr) *result = nullptr;
    return 0;
}

int pi_screen_has_growing_widgets(ScreenRecord* screen) {
    PiGrowRecord* records = nullptr;
    const int count = pi_grow_records(screen, &records, 0);
    sm_ffree(records);
    return count > 0 ? 1 : 0;
}

int pi_form_layout_extent(PiForm*, int* width, int* height) {
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = 0;
    return -2;
}

void pi_form_spread_resize(PiForm*, int, int, int, int) {}
