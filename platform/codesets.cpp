// The code-set tables and their reverse lookups; see codesets.h.
#include "platform/codesets.h"

#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

namespace {

constexpr CodeSetTable kTables[] = {
#include "codeset_tables.inc"
};

// One entry of a reverse table: a character and the byte that shows it.
struct ReverseEntry {
    uint16_t character;
    uint8_t byte;
};

// The reverse table of one code set, sorted by character; when two bytes show
// one character the lower byte wins.
struct ReverseTable {
    std::array<ReverseEntry, 128> entries;
};

constexpr ReverseTable make_reverse(const CodeSetTable& table) {
    ReverseTable r{};
    for (int i = 0; i < 128; ++i) {
        r.entries[static_cast<size_t>(i)] = {table.high[i], static_cast<uint8_t>(128 + i)};
    }
    std::sort(r.entries.begin(), r.entries.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
        return a.character != b.character ? a.character < b.character : a.byte < b.byte;
    });
    return r;
}

template <size_t... I>
constexpr std::array<ReverseTable, sizeof...(I)> make_all_reverse(std::index_sequence<I...>) {
    return {make_reverse(kTables[I])...};
}

constexpr size_t kTableCount = std::size(kTables);
constexpr auto kReverse = make_all_reverse(std::make_index_sequence<kTableCount>{});

}  // namespace

const CodeSetTable* codeset_table_exact(int number) {
    for (const CodeSetTable& t : kTables) {
        if (t.number == number) return &t;
    }
    return nullptr;
}

const CodeSetTable* codeset_table(int number) {
    if (number == CODESET_UTF8) return nullptr;
    const CodeSetTable* t = codeset_table_exact(number);
    return t != nullptr ? t : codeset_table_exact(CODESET_ISO_8859_1);
}

const char* codeset_mime_name(int number) {
    if (number == CODESET_UTF8) return "utf-8";
    // Lower-case copies of the table names, made once.
    static const auto names = [] {
        std::array<std::string, kTableCount> out;
        for (size_t k = 0; k < kTableCount; ++k) {
            for (const char* c = kTables[k].name; *c != '\0'; ++c) {
                out[k] += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
            }
        }
        return out;
    }();
    const CodeSetTable* t = codeset_table(number);
    return names[static_cast<size_t>(t - kTables)].c_str();
}

int codeset_byte_to_utf8(const CodeSetTable* table, unsigned char byte, unsigned char* out) {
    if (byte < 128 || table == nullptr) {
        out[0] = byte;
        return 1;
    }
    std::string bytes;
    utf8_append(bytes, table->high[byte - 128]);
    std::copy(bytes.begin(), bytes.end(), out);
    return static_cast<int>(bytes.size());
}

int codeset_char_to_byte(const CodeSetTable* table, uint32_t character) {
    if (character < 128) return static_cast<int>(character);
    if (table == nullptr || character > 0xFFFF) return -1;
    const auto& entries = kReverse[static_cast<size_t>(table - kTables)].entries;
    const auto it = std::lower_bound(entries.begin(), entries.end(), character,
                                     [](const ReverseEntry& e, uint32_t c) { return e.character < c; });
    if (it == entries.end() || it->character != character) return -1;
    return it->byte;
}

int32_t codeset_utf8_decode(const unsigned char* text, size_t size, size_t* used) {
    *used = 1;
    if (size == 0) return -1;
    const unsigned char lead = text[0];
    if (lead < 0x80) return lead;
    size_t length;
    int32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // A four-byte character is passed over whole; no code set holds one.
        size_t n = 1;
        while (n < 4 && n < size && (text[n] & 0xC0) == 0x80) ++n;
        *used = n;
        return -1;
    } else {
        return -1;
    }
    for (size_t i = 1; i < length; ++i) {
        if (i >= size || (text[i] & 0xC0) != 0x80) {
            *used = i;
            return -1;
        }
        c = c << 6 | (text[i] & 0x3F);
    }
    *used = length;
    if (length == 3 && c < 0x800) return -1;  // an overlong form
    return c;
}
