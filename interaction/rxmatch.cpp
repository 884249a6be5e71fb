// The matcher of compiled regular expressions; see rxmatch.h.
//
// The program is first decoded into a list of items, each with its repetition
// bounds, checking every operand against the program's length. Matching then
// walks the items from the first: an item that matches characters tries its
// greediest count first and gives characters back on failure. Groups cannot be
// nested or repeated, so the items form one sequence and the recursion is never
// deeper than the number of items.
//
// Where no back-reference follows an item, whether the rest of the pattern
// matches from a text position depends on that position alone, so failures are
// remembered per (item, position) and never searched twice. Back-references
// make the outcome depend on what the groups caught; those searches are bounded
// by the step budget.
#include "interaction/rxmatch.h"

#include <array>
#include <cstring>
#include <vector>

#include "foundation/regex.h"

namespace {

struct RxItem {
    uint8_t kind;       // RxKind
    uint8_t literal;    // RX_LITERAL: the character
    uint8_t group;      // group start, end, back-reference: the group number
    int minimum;
    int maximum;
    std::array<uint8_t, 32> bits;  // RX_CLASS: one bit per character
};

// Decodes a program; false when it is damaged.
bool rx_decode(const uint8_t* program, int length, std::vector<RxItem>& items) {
    if (program == nullptr || length <= 0) return false;
    const size_t n = static_cast<size_t>(length);
    size_t p = 0;
    while (p < n) {
        const uint8_t op = program[p];
        if (op == RX_END) return true;
        RxItem item{};
        item.kind = op & RX_KIND_MASK;
        item.minimum = 1;
        item.maximum = 1;
        switch (item.kind) {
        case RX_LITERAL:
            if (p + 1 >= n) return false;
            item.literal = program[p + 1];
            p += 2;
            break;
        case RX_ANY:
            p += 1;
            break;
        case RX_CLASS: {
            if (p + 2 >= n) return false;
            const int lo = program[p + 1];
            const int hi = program[p + 2];
            size_t stored = 0;
            if (!(lo == 32 && hi == 31)) {
                if (lo > hi || hi > 31) return false;
                stored = static_cast<size_t>(hi - lo + 1);
                if (p + 3 + stored > n) return false;
                for (size_t b = 0; b < stored; ++b) item.bits[static_cast<size_t>(lo) + b] = program[p + 3 + b];
            }
            p += 3 + stored;
            break;
        }
        case RX_GROUP_START:
        case RX_GROUP_END:
        case RX_BACKREF:
            if (p + 1 >= n || program[p + 1] >= RX_MAX_GROUPS) return false;
            // Only a back-reference may repeat.
            if (item.kind != RX_BACKREF && (op & (RX_STAR | RX_REPEAT)) != 0) return false;
            item.group = program[p + 1];
            p += 2;
            break;
        default:
            return false;
        }
        if ((op & RX_REPEAT) != 0) {
            if (p + 2 > n) return false;
            item.minimum = program[p];
            item.maximum = program[p + 1] == RX_NO_MAXIMUM ? item.minimum + RXM_UNBOUNDED_EXTRA : program[p + 1];
            if (item.maximum < item.minimum) return false;
            p += 2;
        }
        // A star makes any count match, whatever repetition follows it.
        if ((op & RX_STAR) != 0) {
            item.minimum = 0;
            item.maximum = RXM_UNBOUNDED_EXTRA;
        }
        items.push_back(item);
    }
    return false;  // no end byte
}

struct Capture {
    int start = -1;
    int end = -1;
};
using Captures = std::array<Capture, RX_MAX_GROUPS>;

class RxMatcher {
public:
    RxMatcher(const std::vector<RxItem>& items, const char* text, int length)
        : items_(items), text_(reinterpret_cast<const unsigned char*>(text)), length_(length) {
        const size_t count = items_.size();
        backref_after_.assign(count + 1, false);
        for (size_t i = count; i-- > 0;) {
            backref_after_[i] = backref_after_[i + 1] || items_[i].kind == RX_BACKREF;
        }
        failed_.assign((count + 1) * (static_cast<size_t>(length_) + 1), false);
    }

    RxMatchResult run() {
        Captures captures{};
        if (step(0, 0, captures)) return {RXM_MATCH, length_};
        if (ended_early_) return {RXM_TEXT_SHORT, length_};
        return {furthest_status_, furthest_ < 0 ? 0 : furthest_};
    }

private:
    const std::vector<RxItem>& items_;
    const unsigned char* text_;
    int length_;
    std::vector<bool> backref_after_;  // a back-reference at or after the item
    std::vector<bool> failed_;         // (item, position) known to fail
    long steps_ = 0;
    bool out_of_budget_ = false;
    bool ended_early_ = false;
    int furthest_ = -1;
    int furthest_status_ = RXM_MISMATCH;

    void note_failure(int status, int position) {
        if (status == RXM_TEXT_SHORT) {
            ended_early_ = true;
            return;
        }
        if (position > furthest_ || (position == furthest_ && status == RXM_MISMATCH)) {
            furthest_ = position;
            furthest_status_ = status;
        }
    }

    static bool char_fits(const RxItem& item, unsigned char c) {
        switch (item.kind) {
        case RX_LITERAL:
            return c == item.literal;
        case RX_ANY:
            return c != 0;
        case RX_CLASS:
            return (item.bits[c >> 3] & (1u << (c & 7))) != 0;
        default:
            return false;
        }
    }

    size_t memo_index(size_t item, int position) const {
        return item * (static_cast<size_t>(length_) + 1) + static_cast<size_t>(position);
    }

    bool step(size_t index, int position, Captures captures) {
        if (out_of_budget_) return false;
        const bool memo = !backref_after_[index];
        if (memo && failed_[memo_index(index, position)]) return false;
        if (++steps_ > RXM_STEP_BUDGET) {
            out_of_budget_ = true;
            return false;
        }
        const bool matched = expand(index, position, captures);
        if (!matched && memo && !out_of_budget_) failed_[memo_index(index, position)] = true;
        return matched;
    }

    bool expand(size_t index, int position, Captures& captures) {
        if (index == items_.size()) {
            if (position >= length_) return true;
            note_failure(RXM_TEXT_LONG, position);
            return false;
        }
        const RxItem& item = items_[index];
        switch (item.kind) {
        case RX_GROUP_START:
            captures[item.group].start = position;
            captures[item.group].end = -1;
            return step(index + 1, position, captures);
        case RX_GROUP_END:
            captures[item.group].end = position;
            return step(index + 1, position, captures);
        case RX_BACKREF:
            return expand_backref(index, position, captures);
        default:
            return expand_chars(index, position, captures);
        }
    }

    // A literal, any character or a class, repeated between its bounds.
    bool expand_chars(size_t index, int position, const Captures& captures) {
        const RxItem& item = items_[index];
        int real = 0;
        while (real < item.maximum && position + real < length_ && char_fits(item, text_[position + real])) ++real;
        // At the end of the text the item may take one blank of padding.
        const bool padded = position + real == length_ && real < item.maximum && char_fits(item, ' ');
        if (padded && real + 1 >= item.minimum) {
            if (step(index + 1, length_, captures)) return true;
        }
        for (int count = real; count >= item.minimum; --count) {
            if (step(index + 1, position + count, captures)) return true;
            if (out_of_budget_) return false;
        }
        if (real < item.minimum && !(padded && real + 1 >= item.minimum)) {
            if (position + real < length_) {
                note_failure(RXM_MISMATCH, position + real);
            } else {
                note_failure(RXM_TEXT_SHORT, length_);
            }
        }
        return false;
    }

    // How the text at position compares with a caught text of `size` characters:
    // 1 it holds it, 2 it holds its start and ends where the rest is blanks
    // (padding), 0 it does not (*differs: the offset of the first difference).
    int backref_fits(int position, const unsigned char* caught, int size, int* differs) const {
        for (int k = 0; k < size; ++k) {
            if (position + k >= length_) {
                for (int r = k; r < size; ++r) {
                    if (caught[r] != ' ') {
                        *differs = k;
                        return 0;
                    }
                }
                return 2;
            }
            if (text_[position + k] != caught[k]) {
                *differs = k;
                return 0;
            }
        }
        return 1;
    }

    // The text of an earlier group, repeated between its bounds.
    bool expand_backref(size_t index, int position, const Captures& captures) {
        const RxItem& item = items_[index];
        const Capture caught = captures[item.group];
        if (caught.start < 0 || caught.end < caught.start) {
            note_failure(RXM_MISMATCH, position);
            return false;
        }
        const int size = caught.end - caught.start;
        if (size == 0) return step(index + 1, position, captures);
        const unsigned char* caught_text = text_ + caught.start;
        int real = 0;
        bool padded = false;
        int differs = 0;
        while (real < item.maximum) {
            const int fits = backref_fits(position + real * size, caught_text, size, &differs);
            if (fits == 0) break;
            if (fits == 2) {
                padded = true;
                break;
            }
            ++real;
        }
        if (padded && real + 1 >= item.minimum) {
            if (step(index + 1, length_, captures)) return true;
        }
        for (int count = real; count >= item.minimum; --count) {
            if (step(index + 1, position + count * size, captures)) return true;
            if (out_of_budget_) return false;
        }
        if (real < item.minimum && !(padded && real + 1 >= item.minimum)) {
            const int stop = position + real * size + differs;
            if (stop < length_ && !padded) {
                note_failure(RXM_MISMATCH, stop);
            } else {
                note_failure(RXM_TEXT_SHORT, length_);
            }
        }
        return false;
    }
};

}  // namespace

int rx_match(const uint8_t* program, int length, const char* text, int text_length, RxMatchResult* result) {
    RxMatchResult outcome{RXM_BAD_PROGRAM, 0};
    std::vector<RxItem> items;
    if (rx_decode(program, length, items)) {
        if (text == nullptr || text_length < 0) text_length = 0;
        RxMatcher matcher(items, text != nullptr ? text : "", text_length);
        outcome = matcher.run();
    }
    if (result != nullptr) *result = outcome;
    return outcome.status;
}
