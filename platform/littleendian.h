// Unsigned 16- and 32-bit integers in little-endian byte order, the order of
// foreign picture formats (GIF, Windows bitmaps) that the runtime reads and
// writes. The callers check positions against their buffers' sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t le_get_u16(const uint8_t* buffer, size_t position) {
    return static_cast<uint16_t>(buffer[position] | (buffer[position + 1] << 8));
}

inline uint32_t le_get_u32(const uint8_t* buffer, size_t position) {
    return static_cast<uint32_t>(buffer[position]) | (static_cast<uint32_t>(buffer[position + 1]) << 8) |
           (static_cast<uint32_t>(buffer[position + 2]) << 16) | (static_cast<uint32_t>(buffer[position + 3]) << 24);
}

inline void le_put_u16(uint8_t* buffer, size_t position, uint32_t value) {
    buffer[position] = static_cast<uint8_t>(value);
    buffer[position + 1] = static_cast<uint8_t>(value >> 8);
}

inline void le_put_u32(uint8_t* buffer, size_t position, uint32_t value) {
    le_put_u16(buffer, position, value & 0xffff);
    le_put_u16(buffer, position + 2, value >> 16);
}

// Appending forms: out is a byte buffer, a std::vector<uint8_t> or a std::string.
template <typename Bytes>
inline void le_append_u16(Bytes& out, uint32_t value) {
    using Byte = typename Bytes::value_type;
    out.push_back(static_cast<Byte>(static_cast<uint8_t>(value)));
    out.push_back(static_cast<Byte>(static_cast<uint8_t>(value >> 8)));
}

template <typename Bytes>
inline void le_append_u32(Bytes& out, uint32_t value) {
    le_append_u16(out, value & 0xffff);
    le_append_u16(out, value >> 16);
}
