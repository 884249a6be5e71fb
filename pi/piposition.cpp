// Positioning of widget rectangles: the algorithm behind pi_position_items.
//
// Per axis (x, then y) on the placed records:
//   1. sort by the start on the other axis, cut into bands of records that
//      overlap on the other axis, and push apart every pair of a band that
//      grew into each other (first pairs that were apart on some axis, then
//      pairs that overlapped on both);
//   2. when asked, give back the space of shrinking records, largest first,
//      as far as no neighbour comes closer than the gap it is allowed;
//   3. shift the whole layout back to its old start and snap every start to
//      the target step.
// A push moves every record at or beyond its limit by the whole push and
// spreads it linearly over the records between its point and its limit; lines
// that run along the axis are stretched instead of moved.
//
// The item's position and extent fields are kept in pixels; the doubled
// values the algorithm works on are computed where they are used.
#include "pi/piposition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sm_alloc.h"

namespace {

PiLayoutAxis& axis_block(PiLayoutItem& item, int axis) { return axis == PI_AXIS_X ? item.x : item.y; }
const PiLayoutAxis& axis_block(const PiLayoutItem& item, int axis) { return axis == PI_AXIS_X ? item.x : item.y; }

int line_kind(const PiLayoutItem& item) { return item.kind & 0xff; }
bool is_box_side(const PiLayoutItem& item) { return (item.kind & (PI_LAYOUT_SIDE_START | PI_LAYOUT_SIDE_END)) != 0; }

// A horizontal line on x or a vertical line on y: it runs along the axis and
// is stretched by pushes.
bool runs_along(const PiLayoutItem& item, int axis) {
    return line_kind(item) == (axis == PI_AXIS_X ? PI_LAYOUT_HLINE : PI_LAYOUT_VLINE);
}
// A horizontal line on y or a vertical line on x: the axis crosses it.
bool runs_across(const PiLayoutItem& item, int axis) {
    return line_kind(item) == (axis == PI_AXIS_X ? PI_LAYOUT_VLINE : PI_LAYOUT_HLINE);
}

int64_t old_position(const PiLayoutAxis& b) { return 2 * int64_t{b.position}; }
int64_t old_extent(const PiLayoutAxis& b) { return 2 * int64_t{b.extent}; }
// In doubled pixels.
int64_t old_anchor_point(const PiLayoutAxis& b) { return old_position(b) + b.anchor * old_extent(b) / 2; }

int64_t position_start_of(const PiLayoutAxis& b) { return b.work_position; }
int64_t end_of(const PiLayoutAxis& b) { return int64_t{b.work_position} + b.work_extent; }
// In work units.
int64_t anchor_point(const PiLayoutAxis& b) { return b.anchor * int64_t{b.work_extent} / 2 + b.work_position; }

// Floor of x / d for d > 0.
int64_t floor_mod(int64_t x, int64_t d) {
    int64_t r = x % d;
    return r < 0 ? r + d : r;
}

class Positioner {
public:
    explicit Positioner(PiPositionWork& work) : w_(work) {}

    void run_axis(int axis);
    void finish_outputs(PiLayoutHeader& header);

private:
    struct AxisCheck {
        int64_t old_overlap;   // doubled pixels; below 1 when the pair was apart
        int64_t new_overlap;   // work units
        int64_t push_needed;   // work units
    };
    struct Push {
        int64_t point;
        int64_t limit;
        int64_t amount;
        bool direction;  // toward the end (the point comes before the other record)
        bool sense;      // set after the amount is made to match the direction
    };

    const PiPositionAxisWork& aw(int axis) const { return w_.axis[axis]; }
    PiLayoutItem* placed_begin() { return w_.items; }
    PiLayoutItem* placed_end() { return w_.items + w_.placed_count; }
    PiLayoutItem* all_end() { return w_.items + w_.item_count; }

    bool grows(const PiLayoutAxis& b, int axis) const { return old_extent(b) * aw(axis).source_scale < b.work_extent; }

    void sort_placed(int axis);
    void overlap_pass(int axis, int mode);
    void resolve_pair(PiLayoutItem& a, PiLayoutItem& b, int axis, int mode);
    bool push_this_axis(PiLayoutItem& a, PiLayoutItem& b, int axis, int mode, const AxisCheck checks[2]);
    AxisCheck check_axis(PiLayoutItem& a, PiLayoutItem& b, int k) const;
    static Push push_against(const PiLayoutAxis& own, const PiLayoutAxis& other);
    void apply_pushes(int axis, Push* pushes, int n);
    double shift_at(int64_t x, const Push* pushes, int n) const;
    int32_t convert_start(double moved, int32_t old, bool rounding, int axis) const;

    void arrange_box_sides(int axis);
    void shrink_axis(int axis);
    void apply_shrink(PiShrinkRecord& r, int axis);
    int64_t shrink_room(int axis, int64_t p, int64_t l, bool sense, int64_t amount);
    void finish_axis(int axis);
    void shift_all(int axis, int64_t by);

    PiPositionWork& w_;
};

void Positioner::sort_placed(int axis) {
    const int other = 1 - axis;
    std::stable_sort(placed_begin(), placed_end(), [&](const PiLayoutItem& a, const PiLayoutItem& b) {
        const int64_t ao = position_start_of(axis_block(a, other)), bo = position_start_of(axis_block(b, other));
        if (ao != bo) return ao < bo;
        return position_start_of(axis_block(a, axis)) < position_start_of(axis_block(b, axis));
    });
}

void Positioner::run_axis(int axis) {
    sort_placed(axis);
    overlap_pass(axis, 2);
    overlap_pass(axis, 1);
    if (aw(axis).shrink != 0) shrink_axis(axis);
    finish_axis(axis);
}

// Pushes apart the pairs of each band. Mode 2 takes the pairs that were apart
// on at least one axis, mode 1 those that overlapped on both.
void Positioner::overlap_pass(int axis, int mode) {
    const int n = w_.placed_count;
    if (!std::any_of(placed_begin(), placed_end(), [&](PiLayoutItem& it) { return grows(axis_block(it, axis), axis); }))
        return;
    auto** refs = static_cast<PiLayoutItem**>(sm_fmalloc(sizeof(PiLayoutItem*) * static_cast<size_t>(n)));
    if (refs == nullptr) return;
    const int other = 1 - axis;
    PiLayoutItem* items = w_.items;
    int band_start = 0;
    for (int current = 0; current < n;) {
        while (band_start < current &&
               position_start_of(axis_block(items[current], other)) >= end_of(axis_block(items[band_start], other)))
            ++band_start;
        const int64_t band_end_other = end_of(axis_block(items[band_start], other));
        int band_end = band_start + 1;
        while (band_end < n && position_start_of(axis_block(items[band_end], other)) < band_end_other) ++band_end;
        band_end = std::max(band_end, current + 1);

        const int count = band_end - band_start;
        for (int i = 0; i < count; ++i) refs[i] = &items[band_start + i];
        std::stable_sort(refs, refs + count, [&](PiLayoutItem* a, PiLayoutItem* b) {
            const int64_t ap = old_position(axis_block(*a, axis)), bp = old_position(axis_block(*b, axis));
            if (ap != bp) return ap < bp;
            return old_position(axis_block(*a, other)) < old_position(axis_block(*b, other));
        });
        for (int distance = 1; distance < count; ++distance)
            for (int i = 0; i + distance < count; ++i) resolve_pair(*refs[i], *refs[i + distance], axis, mode);
        current = band_end;
    }
    sm_ffree(refs);
}

// Old and new overlap of a pair on axis k and the push that would part them.
Positioner::AxisCheck Positioner::check_axis(PiLayoutItem& a, PiLayoutItem& b, int k) const {
    const PiLayoutAxis& ba = axis_block(a, k);
    const PiLayoutAxis& bb = axis_block(b, k);
    const int64_t scale = aw(k).source_scale;
    int64_t space = aw(k).minimum_space;
    if (line_kind(a) == line_kind(b) && (line_kind(a) == PI_LAYOUT_HLINE || line_kind(a) == PI_LAYOUT_VLINE))
        space = 0;

    const bool a_first_old = old_anchor_point(ba) <= old_anchor_point(bb);
    const PiLayoutAxis& first_old = a_first_old ? ba : bb;
    const PiLayoutAxis& later_old = a_first_old ? bb : ba;
    AxisCheck c{};
    c.old_overlap = old_position(first_old) + old_extent(first_old) - old_position(later_old);

    const bool a_first_new = anchor_point(ba) <= anchor_point(bb);
    const PiLayoutAxis& earlier = a_first_new ? ba : bb;
    const PiLayoutAxis& later = a_first_new ? bb : ba;
    c.new_overlap = end_of(earlier) - position_start_of(later);

    c.push_needed = c.new_overlap;
    const int64_t old_in_work = c.old_overlap * scale;
    if (c.old_overlap < 1 && c.new_overlap > -space && c.new_overlap > old_in_work)
        c.push_needed = c.new_overlap + std::min(-old_in_work, space);
    return c;
}

// Whether a pair is to be pushed apart on this axis.
bool Positioner::push_this_axis(PiLayoutItem& a, PiLayoutItem& b, int axis, int mode, const AxisCheck checks[2]) {
    if (checks[PI_AXIS_X].push_needed < 1 || checks[PI_AXIS_Y].push_needed < 1) return false;
    const bool apart_x = checks[PI_AXIS_X].old_overlap < 1;
    const bool apart_y = checks[PI_AXIS_Y].old_overlap < 1;
    const bool overlapped_both = !apart_x && !apart_y;
    if (mode == 2 && overlapped_both) return false;
    if (mode == 1 && !overlapped_both) return false;
    const bool apart_here = axis == PI_AXIS_X ? apart_x : apart_y;
    if (apart_x != apart_y) return apart_here;
    if (overlapped_both) return !runs_along(a, axis) && !runs_along(b, axis);
    // Apart on both axes: part them along the axis that needs the relatively
    // smaller push (the push against the pair's combined span); ties go to x.
    int64_t relative[2];
    for (int k = 0; k < 2; ++k) {
        const PiLayoutAxis& ba = axis_block(a, k);
        const PiLayoutAxis& bb = axis_block(b, k);
        const int64_t span = std::max(end_of(ba), end_of(bb)) - std::min(position_start_of(ba), position_start_of(bb));
        relative[k] = checks[k].push_needed * 256 / std::max<int64_t>(span, 1);
    }
    const int chosen = relative[PI_AXIS_X] <= relative[PI_AXIS_Y] ? PI_AXIS_X : PI_AXIS_Y;
    return chosen == axis;
}

void Positioner::resolve_pair(PiLayoutItem& a, PiLayoutItem& b, int axis, int mode) {
    PiLayoutAxis& ba = axis_block(a, axis);
    PiLayoutAxis& bb = axis_block(b, axis);
    const int64_t scale = aw(axis).source_scale;
    int64_t space = aw(axis).minimum_space;
    if (runs_across(a, axis) && runs_across(b, axis)) space = 0;

    if (!grows(ba, axis) && !grows(bb, axis)) return;
    if (anchor_point(ba) == anchor_point(bb)) return;
    const AxisCheck checks[2] = {check_axis(a, b, PI_AXIS_X), check_axis(a, b, PI_AXIS_Y)};
    if (!push_this_axis(a, b, axis, mode, checks)) return;

    // Shares of the push: each record's growth toward the other decides how
    // much of the overlap it pushes away.
    const bool a_first = anchor_point(ba) < anchor_point(bb);
    PiLayoutAxis& p = a_first ? ba : bb;
    PiLayoutAxis& q = a_first ? bb : ba;
    const int64_t p_growth = std::max<int64_t>(0, (p.work_extent - scale * old_extent(p)) * (2 - p.anchor) / 2);
    const int64_t q_growth = std::max<int64_t>(0, (q.work_extent - scale * old_extent(q)) * q.anchor / 2);
    const int64_t total = p_growth + q_growth;
    if (total == 0) return;
    const int64_t u = checks[axis].old_overlap;
    int64_t overlap = checks[axis].new_overlap;
    int64_t p_share = 0, q_share = 0;
    if (u > 0) {
        // They overlapped before: only the overlap beyond the old one, scaled
        // to the new sizes, is pushed away.
        const int64_t c = scale * (old_extent(ba) + old_extent(bb));
        if (c == 0) return;
        const int64_t scaled_old = (scale * u * (int64_t{ba.work_extent} + bb.work_extent) + c / 2) / c;
        p_share = (total / 2 + p_growth * (overlap - scaled_old)) / total;
        q_share = (total / 2 + q_growth * (overlap - scaled_old)) / total;
    } else {
        overlap += std::min(-u * scale, space);
        p_share = (p_growth * overlap + total / 2) / total;
        q_share = overlap - p_share;
    }
    if (p_share + q_share <= 0) return;

    Push pushes[2] = {push_against(p, q), push_against(q, p)};
    pushes[0].amount = p_share;
    pushes[1].amount = q_share;
    apply_pushes(axis, pushes, 2);
}

// Point, limit and direction of the push that a record exerts on the other.
Positioner::Push Positioner::push_against(const PiLayoutAxis& own, const PiLayoutAxis& other) {
    Push push{};
    const int64_t point = anchor_point(own);
    const int64_t other_point = anchor_point(other);
    const int64_t start = position_start_of(own), end = end_of(own);
    push.point = point;
    if (point >= other_point)
        push.limit = (other_point < start && other_point < end) ? start : other_point;
    else
        push.limit = (start >= other_point || end >= other_point) ? other_point : end;
    push.direction = point < other_point;
    if (push.limit == point) push.limit += push.direction ? 1 : -1;
    return push;
}

// The move of coordinate x under the pushes: the whole push at or beyond the
// limit, a linear share between the point and the limit. The shares are
// fractions, kept in floating point, so that the caller's rounding (toward
// the old place, or to the nearest unit) sees them; an integer division here
// would truncate every share before that rounding.
double Positioner::shift_at(int64_t x, const Push* pushes, int n) const {
    double moved = 0;
    for (int i = 0; i < n; ++i) {
        const Push& p = pushes[i];
        const bool beyond = p.sense ? x >= p.limit : x <= p.limit;
        const bool between = p.sense ? (p.point < x && x < p.limit) : (p.limit < x && x < p.point);
        if (beyond)
            moved += static_cast<double>(p.amount);
        else if (between)
            moved += static_cast<double>(x - p.point) * static_cast<double>(p.amount) / static_cast<double>(p.limit - p.point);
    }
    return moved;
}

int32_t Positioner::convert_start(double moved, int32_t old, bool rounding, int axis) const {
    if (!rounding) return static_cast<int32_t>(std::trunc(moved));
    if (aw(axis).minimum_space <= 0)
        return static_cast<int32_t>(moved < old ? std::ceil(moved) : std::floor(moved));
    return static_cast<int32_t>(std::round(moved));
}

void Positioner::apply_pushes(int axis, Push* pushes, int n) {
    PiPositionAxisWork& a = w_.axis[axis];
    bool any = false;
    for (int i = 0; i < n; ++i) {
        a.total_push = static_cast<int32_t>(a.total_push + pushes[i].amount);
        any = any || pushes[i].amount != 0;
    }
    if (!any) return;
    const bool rounding = pushes[0].amount < 0;
    for (int i = 0; i < n; ++i) {
        pushes[i].sense = (pushes[i].amount >= 0) == pushes[i].direction;
        if (!pushes[i].sense) pushes[i].amount = -pushes[i].amount;
    }
    for (PiLayoutItem* it = w_.items; it != all_end(); ++it) {
        PiLayoutAxis& b = axis_block(*it, axis);
        if (runs_along(*it, axis)) {
            const int64_t start = position_start_of(b), end = end_of(b);
            const double new_start = static_cast<double>(start) + shift_at(start, pushes, n);
            const double new_end = static_cast<double>(end) + shift_at(end, pushes, n);
            const double extent = new_end - new_start;
            b.work_position = convert_start(new_start, b.work_position, rounding, axis);
            b.work_extent = static_cast<int32_t>(rounding ? std::round(extent) : std::trunc(extent));
        } else {
            const double moved = static_cast<double>(b.work_position) + shift_at(anchor_point(b), pushes, n);
            b.work_position = convert_start(moved, b.work_position, rounding, axis);
        }
    }
}

// Puts the box sides first among the placed records, the four sides of a box
// together (boxes in the order of their first records), the two sides that
// the axis crosses first, start side before end side; then stretches the two
// other sides from the first crossing side's anchor point to the second's.
void Positioner::arrange_box_sides(int axis) {
    PiLayoutItem* items = w_.items;
    const int count = static_cast<int>(std::stable_partition(placed_begin(), placed_end(), is_box_side) - items);
    auto within = [axis](const PiLayoutItem& it) {
        return (runs_across(it, axis) ? 0 : 2) + ((it.kind & PI_LAYOUT_SIDE_END) != 0 ? 1 : 0);
    };
    for (int i = 0; i < count;) {
        // Gather the other sides of the box that starts here behind it.
        int j = i + 1;
        for (int k = i + 1; k < count; ++k) {
            if (items[k].object != items[i].object) continue;
            std::rotate(items + j, items + k, items + k + 1);
            ++j;
        }
        std::stable_sort(items + i, items + j,
                         [&](const PiLayoutItem& a, const PiLayoutItem& b) { return within(a) < within(b); });
        if (j - i >= 2 && runs_across(items[i], axis) && runs_across(items[i + 1], axis)) {
            const int64_t from = anchor_point(axis_block(items[i], axis));
            const int64_t to = anchor_point(axis_block(items[i + 1], axis));
            for (int k = i + 2; k < j; ++k) {
                PiLayoutAxis& b = axis_block(items[k], axis);
                b.work_position = static_cast<int32_t>(std::min(from, to));
                b.work_extent = static_cast<int32_t>(std::abs(to - from));
            }
        }
        i = j;
    }
}

void Positioner::shrink_axis(int axis) {
    arrange_box_sides(axis);
    sort_placed(axis);
    const int64_t scale = aw(axis).source_scale;

    int count = 0;
    for (PiLayoutItem* it = placed_begin(); it != placed_end(); ++it) {
        const PiLayoutAxis& b = axis_block(*it, axis);
        if (old_extent(b) * scale - b.work_extent != 0) count += b.anchor == PI_ANCHOR_CENTRE ? 2 : 1;
    }
    if (count == 0) return;
    // Without memory for the records this axis gives nothing back.
    auto* records = static_cast<PiShrinkRecord*>(sm_fmalloc(sizeof(PiShrinkRecord) * static_cast<size_t>(count)));
    if (records == nullptr) return;
    int n = 0;
    for (PiLayoutItem* it = placed_begin(); it != placed_end(); ++it) {
        PiLayoutAxis& b = axis_block(*it, axis);
        const int64_t amount = old_extent(b) * scale - b.work_extent;
        if (amount == 0) continue;
        auto add = [&](int16_t side, int64_t value) { records[n++] = {it->kind, side, static_cast<int32_t>(value), &b}; };
        if (b.anchor == PI_ANCHOR_CENTRE) {
            add(1, amount * 1 / 2);
            add(0, amount * 1 / 2);
        } else if (b.anchor == PI_ANCHOR_START) {
            add(0, amount);
        } else if (b.anchor == PI_ANCHOR_END) {
            add(1, amount);
        }
    }
    w_.shrink_records = records;
    w_.shrink_count = static_cast<int16_t>(n);

    for (;;) {
        PiShrinkRecord* largest = nullptr;
        for (int i = 0; i < n; ++i) {
            PiShrinkRecord& r = records[i];
            if (r.amount <= 0) continue;
            if ((r.kind & (PI_LAYOUT_SIDE_START | PI_LAYOUT_SIDE_END)) != 0) continue;
            if ((r.kind & 0xff) == (axis == PI_AXIS_X ? PI_LAYOUT_HLINE : PI_LAYOUT_VLINE)) continue;
            if (largest == nullptr || r.amount > largest->amount) largest = &r;
        }
        if (largest == nullptr) break;
        apply_shrink(*largest, axis);
    }
    w_.shrink_records = nullptr;
    w_.shrink_count = 0;
    sm_ffree(records);
}

// The part of a shrink record's box between its anchor point and its edge on
// its side.
void half_interval(const PiShrinkRecord& r, int64_t* from, int64_t* to) {
    const int64_t point = anchor_point(*r.block);
    *from = r.side == 1 ? position_start_of(*r.block) : point;
    *to = r.side == 1 ? point : end_of(*r.block);
}

void Positioner::apply_shrink(PiShrinkRecord& r, int axis) {
    const PiLayoutAxis& b = *r.block;
    const int64_t scale = aw(axis).source_scale;
    const int64_t v = r.side == 1 ? b.anchor : 2 - b.anchor;
    const int64_t point = anchor_point(b);
    const int64_t reach = old_extent(b) * v / 2 * scale;
    const int64_t limit = r.side == 1 ? point - reach : point + reach;
    const int64_t room = limit == point ? 0 : shrink_room(axis, point, limit, r.side == 0, r.amount);
    if (room > 0) {
        // Records whose own half overlaps this one's have part of their
        // space given back by the same push.
        int64_t from = 0, to = 0;
        half_interval(r, &from, &to);
        const int64_t m = r.side == 1 ? b.anchor : 2 - b.anchor;
        const int64_t half = m * b.work_extent / 2;
        for (int i = 0; i < w_.shrink_count; ++i) {
            PiShrinkRecord& o = w_.shrink_records[i];
            if (&o == &r || o.amount <= 0) continue;
            int64_t o_from = 0, o_to = 0;
            half_interval(o, &o_from, &o_to);
            const int64_t overlap = std::min(to, o_to) - std::max(from, o_from);
            if (overlap <= 0 || half <= 0) continue;
            const int64_t taken = (room * overlap + m * b.work_extent / 4) / half;
            o.amount = static_cast<int32_t>(std::max<int64_t>(0, o.amount - taken));
        }
        Push push{point, limit, -room, r.side == 1, false};
        apply_pushes(axis, &push, 1);
    }
    r.amount = 0;
}

// The point of a record in the room search: its anchor point, for a line along
// the axis its start when the push moves things toward the start (sense true),
// else its end.
int64_t room_point(PiLayoutItem& it, int axis, bool sense) {
    const PiLayoutAxis& b = axis_block(it, axis);
    if (runs_along(it, axis)) return sense ? position_start_of(b) : end_of(b);
    return anchor_point(b);
}

// The largest move up to amount that brings no record closer to its neighbour
// on the moving side than the gap it may keep. The push moves what lies at or
// beyond l by the whole move and what lies between p and l by a linear share;
// sense true: the moving side is after p (things move toward the start).
int64_t Positioner::shrink_room(int axis, int64_t p, int64_t l, bool sense, int64_t amount) {
    const int other = 1 - axis;
    const int64_t scale = aw(axis).source_scale;
    const int64_t space = aw(axis).minimum_space;
    const int n = w_.placed_count;
    PiLayoutItem* items = w_.items;
    auto beyond = [&](int64_t x) { return sense ? x >= l : x <= l; };
    auto between = [&](int64_t x) { return sense ? (p < x && x < l) : (l < x && x < p); };
    int64_t room = amount;
    for (int xi = 0; xi < n; ++xi) {
        PiLayoutItem& x = items[xi];
        const int64_t xp = room_point(x, axis, sense);
        if (beyond(xp)) continue;
        const PiLayoutAxis& xb = axis_block(x, axis);
        const PiLayoutAxis& xo = axis_block(x, other);
        int first = 0;
        while (first < n && end_of(axis_block(items[first], other)) <= position_start_of(xo)) ++first;
        for (int yi = first; yi < n && position_start_of(axis_block(items[yi], other)) < end_of(xo); ++yi) {
            PiLayoutItem& y = items[yi];
            const int64_t yp = room_point(y, axis, sense);
            if (sense ? yp <= xp : yp >= xp) continue;
            const PiLayoutAxis& yb = axis_block(y, axis);
            // Gap between the two, the earlier one's end to the later one's start.
            const PiLayoutAxis& near = sense ? xb : yb;
            const PiLayoutAxis& far = sense ? yb : xb;
            const int64_t gap = position_start_of(far) - end_of(near);
            if (gap < 0) continue;
            const int64_t old_gap = (old_position(far) - old_position(near) - old_extent(near)) * scale;
            const int64_t free = std::max<int64_t>(0, gap - std::min(space, old_gap));
            int64_t value = 0;
            if (between(xp)) {
                if (between(yp))
                    value = free * (l - p) / (yp - xp);
                else if (beyond(yp))
                    value = free * (l - p) / (l - xp);
                else
                    continue;
            } else {
                if (between(yp))
                    value = free * (l - p) / (yp - p);
                else if (beyond(yp))
                    value = free;
                else
                    continue;
            }
            room = std::min(room, value);
            if (room <= 0) return 0;
        }
    }
    return room;
}

void Positioner::shift_all(int axis, int64_t by) {
    if (by == 0) return;
    for (PiLayoutItem* it = w_.items; it != all_end(); ++it) {
        PiLayoutAxis& b = axis_block(*it, axis);
        b.work_position = static_cast<int32_t>(b.work_position + by);
    }
}

void Positioner::finish_axis(int axis) {
    PiPositionAxisWork& a = w_.axis[axis];
    if (w_.item_count == 0) {
        a.far_room = 0;
        return;
    }
    int64_t smallest = INT64_MAX, old_smallest = INT64_MAX, room = INT64_MAX;
    for (PiLayoutItem* it = w_.items; it != all_end(); ++it) {
        const PiLayoutAxis& b = axis_block(*it, axis);
        smallest = std::min(smallest, position_start_of(b));
        old_smallest = std::min(old_smallest, old_position(b) * a.source_scale);
        room = std::min(room, (a.available_extent - old_position(b) - old_extent(b)) * a.source_scale);
    }
    if (smallest < 0) {
        shift_all(axis, -smallest);
        smallest = 0;
    }
    room = std::max<int64_t>(room, 0);
    a.far_room = static_cast<int16_t>((room + a.target_scale / 2) / a.target_scale);

    // Back to the old start, or at least to the margin.
    if (smallest < old_smallest && smallest < a.margin)
        shift_all(axis, std::min<int64_t>(old_smallest, a.margin) - smallest);
    else if (smallest > old_smallest)
        shift_all(axis, old_smallest - smallest);

    // Snap to whole target steps; an exact half rounds down.
    for (PiLayoutItem* it = w_.items; it != all_end(); ++it) {
        PiLayoutAxis& b = axis_block(*it, axis);
        const int64_t x = b.work_position + (a.target_scale - 1) / 2;
        b.work_position = static_cast<int32_t>(x - floor_mod(x, a.target_scale));
    }
    arrange_box_sides(axis);
}

void Positioner::finish_outputs(PiLayoutHeader& header) {
    for (int axis = 0; axis < 2; ++axis) {
        const PiPositionAxisWork& a = aw(axis);
        header.growth[axis] = static_cast<int16_t>(a.total_push / a.target_scale);
        header.far_room[axis] = a.far_room;
        for (PiLayoutItem* it = w_.items; it != all_end(); ++it) {
            PiLayoutAxis& b = axis_block(*it, axis);
            b.work_extent /= a.target_scale;
            b.work_position /= a.target_scale;
        }
    }
}

}  // namespace

int32_t pi_lcm(int32_t a, int32_t b) {
    if (a == 0 || b == 0) return 0;
    int32_t x = a, y = b;
    while (y != 0) {
        const int32_t r = x % y;
        x = y;
        y = r;
    }
    return a / x * b;
}

void pi_position_setup(PiPositionWork* work, PiLayoutHeader* header, int options) {
    *work = PiPositionWork{};
    work->items = header->items;
    work->item_count = header->items != nullptr ? std::max<int16_t>(header->item_count, 0) : 0;
    work->options = static_cast<int16_t>(options);
    for (int axis = 0; axis < 2; ++axis) {
        PiPositionAxisWork& a = work->axis[axis];
        const int16_t source = std::max<int16_t>(header->source_step[axis], 1);
        const int16_t target = std::max<int16_t>(header->target_step[axis], 1);
        a.unit = 2 * pi_lcm(source, target);
        a.source_step = static_cast<int16_t>(2 * source);
        a.target_step = target;
        a.source_scale = a.unit / a.source_step;
        a.target_scale = a.unit / target;
        a.minimum_space = header->minimum_space[axis] * 2 * a.source_scale;
        a.margin = header->region_margin[axis] * 2 * a.source_scale;
        a.available_extent = header->available_extent[axis] * 2;
        a.total_push = 0;
        a.shrink = header->shrink[axis];
    }
    for (int i = 0; i < work->item_count; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            const PiPositionAxisWork& a = work->axis[axis];
            PiLayoutAxis& b = axis_block(work->items[i], axis);
            b.extent = std::max<int16_t>(b.extent, 0);
            b.work_extent = std::max<int32_t>(b.work_extent, 0) * a.target_scale;
            // The new box keeps the old anchor point.
            const int64_t anchor = old_anchor_point(b) * a.source_scale;
            b.work_position = static_cast<int32_t>(anchor - b.anchor * int64_t{b.work_extent} / 2);
        }
    }
    PiLayoutItem* first_after = std::stable_partition(work->items, work->items + work->item_count,
        [](const PiLayoutItem& it) { return (it.flags & PI_LAYOUT_PLACED_AFTER) == 0; });
    work->placed_count = static_cast<int16_t>(first_after - work->items);
}

void pi_position_items(PiLayoutHeader* header, int options) {
    if (header == nullptr) return;
    PiPositionWork work;
    pi_position_setup(&work, header, options);
    Positioner positioner(work);
    positioner.run_axis(PI_AXIS_X);
    positioner.run_axis(PI_AXIS_Y);
    positioner.finish_outputs(*header);
}
