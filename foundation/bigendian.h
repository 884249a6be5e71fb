// Signed 16- and 32-bit integers in big-endian two's complement, the byte order
// of every binary file of the runtime.
//
// Writers store the most negative value of a width (-32768, -2147483648) as 0:
// stored files never hold that bit pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline void be_put_s16(uint8_t* buffer, size_t position, int32_t value) {
    if (value == INT16_MIN) value = 0;
    auto v = static_cast<uint16_t>(value);
    buffer[position] = static_cast<uint8_t>(v >> 8);
    buffer[position + 1] = static_cast<uint8_t>(v);
}

inline int16_t be_get_s16(const uint8_t* buffer, size_t position) {
    auto v = static_cast<uint16_t>((buffer[position] << 8) | buffer[position + 1]);
    return static_cast<int16_t>(v);
}

inline void be_put_s32(uint8_t* buffer, size_t position, int32_t value) {
    if (value == INT32_MIN) value = 0;
    auto v = static_cast<uint32_t>(value);
    buffer[position] = static_cast<uint8_t>(v >> 24);
    buffer[position + 1] = static_cast<uint8_t>(v >> 16);
    buffer[position + 2] = static_cast<uint8_t>(v >> 8);
    buffer[position + 3] = static_cast<uint8_t>(v);
}

// Unsigned forms: every bit pattern is stored as it is.
inline void be_put_u16(uint8_t* buffer, size_t position, uint32_t value) {
    buffer[position] = static_cast<uint8_t>(value >> 8);
    buffer[position + 1] = static_cast<uint8_t>(value);
}

inline void be_put_u32(uint8_t* buffer, size_t position, uint32_t value) {
    be_put_u16(buffer, position, value >> 16);
    be_put_u16(buffer, position + 2, value & 0xffff);
}

// Appending forms: out is a byte buffer, a std::vector<uint8_t> or a std::string.
template <typename Bytes>
inline void be_append_u16(Bytes& out, uint32_t value) {
    using Byte = typename Bytes::value_type;
    out.push_back(static_cast<Byte>(static_cast<uint8_t>(value >> 8)));
    out.push_back(static_cast<Byte>(static_cast<uint8_t>(value)));
}

template <typename Bytes>
inline void be_append_u32(Bytes& out, uint32_t value) {
    be_append_u16(out, value >> 16);
    be_append_u16(out, value & 0xffff);
}

inline uint16_t be_get_u16(const uint8_t* buffer, size_t position) {
    return static_cast<uint16_t>((buffer[position] << 8) | buffer[position + 1]);
}

inline uint32_t be_get_u32(const uint8_t* buffer, size_t position) {
    return (static_cast<uint32_t>(buffer[position]) << 24) | (static_cast<uint32_t>(buffer[position + 1]) << 16) |
           (static_cast<uint32_t>(buffer[position + 2]) << 8) | static_cast<uint32_t>(buffer[position + 3]);
}

inline int32_t be_get_s32(const uint8_t* buffer, size_t position) {
    return static_cast<int32_t>(be_get_u32(buffer, position));
}
