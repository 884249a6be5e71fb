// A writer of binary object files for tests, independent of the runtime's own
// record writer so that tests can check one against the other.
//
// A file is a file-header record, typed records and an end record; integers are
// big-endian. BeBytes builds record bodies; ObjWriter lays out records and
// computes their lengths. For damaged fixtures the raw_ functions write headers
// with any length, and bytes() / truncated() give the result to cut or patch.
//
//   ObjWriter w;
//   w.header(0x0752, 6)                              // "KV", kind 6
//    .record(100, 0, 2, BeBytes().u16(7).text("ab")) // 6-byte header
//    .long_record(41, 1, 0, big_body)                // 12-byte header
//    .end();                                         // type 255
//   std::string path = w.write(dir, "lib.lib");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ost_test {

class TempDir;

// Big-endian bytes, built field by field.
class BeBytes {
public:
    BeBytes() = default;
    BeBytes(std::initializer_list<uint8_t> bytes) : data_(bytes) {}

    BeBytes& u8(unsigned value);
    BeBytes& u16(unsigned value);
    BeBytes& u32(uint32_t value);
    BeBytes& s16(int value);       // two's complement, as stored
    BeBytes& s32(int32_t value);
    // The characters of text, without a terminator.
    BeBytes& text(std::string_view text);
    // The characters of text and a zero byte.
    BeBytes& text0(std::string_view text);
    BeBytes& zeros(size_t n);
    BeBytes& fill(size_t n, uint8_t byte);
    BeBytes& bytes(const std::vector<uint8_t>& more);

    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& data() const { return data_; }
    operator const std::vector<uint8_t>&() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

class ObjWriter {
public:
    // Record sizes and markers of the format.
    static constexpr size_t kShortHeader = 6;
    static constexpr size_t kLongHeader = 12;
    static constexpr size_t kShortMax = 65535;
    static constexpr uint8_t kEndType = 255;

    // The 12-byte file-header record: "KV" (or "KW" with variant), length 12,
    // count 0, version, kind, sub-kind, extra.
    ObjWriter& header(unsigned version, unsigned kind, unsigned sub_kind = 0, unsigned extra = 0, bool variant = false);
    // A record with the short header; the body must keep the record within
    // 65535 bytes (a test that wants more uses long_record or raw_short_header).
    ObjWriter& record(unsigned type, unsigned subtype, unsigned count, const std::vector<uint8_t>& body = {});
    // A record with the long header.
    ObjWriter& long_record(unsigned type, unsigned subtype, unsigned count, const std::vector<uint8_t>& body = {});
    // The end record (type 255, length 6).
    ObjWriter& end();

    // Headers with any length field, for damaged fixtures. raw_file_header
    // writes "KV"/"KW" with the given length and count and no body.
    ObjWriter& raw_file_header(unsigned length, unsigned count = 0, bool variant = false);
    ObjWriter& raw_short_header(unsigned type, unsigned subtype, unsigned length, unsigned count = 0);
    ObjWriter& raw_long_header(unsigned type, unsigned subtype, unsigned count, uint32_t length);
    ObjWriter& raw(const std::vector<uint8_t>& bytes);

    // The offset where the next record starts.
    size_t size() const { return data_.size(); }
    const std::vector<uint8_t>& bytes() const { return data_; }
    // The first n bytes (all when n exceeds the size).
    std::vector<uint8_t> truncated(size_t n) const;
    // Writes the bytes to a file in dir and returns its path.
    std::string write(const TempDir& dir, std::string_view name) const;
    // Writes the bytes to a path.
    void write_to(const std::string& path) const;

private:
    std::vector<uint8_t> data_;
};

}  // namespace ost_test
