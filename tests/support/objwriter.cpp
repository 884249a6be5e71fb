// The test writer of binary object files: records with short and long headers,
// the file header and the end record, laid out byte by byte.
#include "support/objwriter.h"

#include <fstream>
#include <stdexcept>

#include "foundation/bigendian.h"
#include "support/tempdir.h"

namespace ost_test {

// ---- BeBytes ----

BeBytes& BeBytes::u8(unsigned value) {
    // The cast keeps only the low eight bits, so 0x1FF is stored as 0xFF.
    data_.push_back(static_cast<uint8_t>(value));
    return *this;
}

BeBytes& BeBytes::u16(unsigned value) {
    be_append_u16(data_, value);
    return *this;
}

BeBytes& BeBytes::u32(uint32_t value) {
    be_append_u32(data_, value);
    return *this;
}

// The cast wraps a negative value to its 16-bit pattern: -2 becomes 0xFFFE, stored as FF FE.
BeBytes& BeBytes::s16(int value) { return u16(static_cast<uint16_t>(value)); }

BeBytes& BeBytes::s32(int32_t value) { return u32(static_cast<uint32_t>(value)); }

BeBytes& BeBytes::text(std::string_view text) {
    data_.insert(data_.end(), text.begin(), text.end());
    return *this;
}

BeBytes& BeBytes::text0(std::string_view text) {
    // The parameter hides the method of the same name, so the call needs this->.
    this->text(text);
    data_.push_back(0);
    return *this;
}

BeBytes& BeBytes::zeros(size_t n) { return fill(n, 0); }

BeBytes& BeBytes::fill(size_t n, uint8_t byte) {
    data_.insert(data_.end(), n, byte);
    return *this;
}

BeBytes& BeBytes::bytes(const std::vector<uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
    return *this;
}

// ---- ObjWriter ----

ObjWriter& ObjWriter::header(unsigned version, unsigned kind, unsigned sub_kind, unsigned extra, bool variant) {
    // Length 12 counts the six bytes raw_file_header writes and the six appended below.
    raw_file_header(12, 0, variant);
    be_append_u16(data_, version);
    data_.push_back(static_cast<uint8_t>(kind));
    data_.push_back(static_cast<uint8_t>(sub_kind));
    be_append_u16(data_, extra);
    return *this;
}

ObjWriter& ObjWriter::record(unsigned type, unsigned subtype, unsigned count, const std::vector<uint8_t>& body) {
    // The length field counts the header too: a 3-byte body gives 9, and the largest body that
    // fits is 65529 bytes.
    const size_t length = kShortHeader + body.size();
    // Thrown before anything is appended, so the bytes laid out so far stay as they were.
    if (length > kShortMax) throw std::length_error("ObjWriter::record: use long_record above 65535 bytes");
    raw_short_header(type, subtype, static_cast<unsigned>(length), count);
    return raw(body);
}

ObjWriter& ObjWriter::long_record(unsigned type, unsigned subtype, unsigned count, const std::vector<uint8_t>& body) {
    raw_long_header(type, subtype, count, static_cast<uint32_t>(kLongHeader + body.size()));
    return raw(body);
}

ObjWriter& ObjWriter::end() { return raw_short_header(kEndType, 0, kShortHeader, 0); }

ObjWriter& ObjWriter::raw_file_header(unsigned length, unsigned count, bool variant) {
    data_.push_back('K');
    data_.push_back(variant ? 'W' : 'V');
    be_append_u16(data_, length);
    be_append_u16(data_, count);
    return *this;
}

// The length is written as given, not checked against what follows. It comes before count here,
// but after it in raw_long_header.
ObjWriter& ObjWriter::raw_short_header(unsigned type, unsigned subtype, unsigned length, unsigned count) {
    data_.push_back(static_cast<uint8_t>(type));
    data_.push_back(static_cast<uint8_t>(subtype));
    be_append_u16(data_, length);
    be_append_u16(data_, count);
    return *this;
}

ObjWriter& ObjWriter::raw_long_header(unsigned type, unsigned subtype, unsigned count, uint32_t length) {
    data_.push_back(static_cast<uint8_t>(type));
    data_.push_back(static_cast<uint8_t>(subtype));
    // The slot where a short header has its length holds zero; record() never writes that, its
    // lengths start at 6. The 32-bit length follows the count, and two more zero bytes bring the
    // header to 12.
    be_append_u16(data_, 0);
    be_append_u16(data_, count);
    be_append_u32(data_, length);
    be_append_u16(data_, 0);
    return *this;
}

ObjWriter& ObjWriter::raw(const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> ObjWriter::truncated(size_t n) const {
    // Keeps the end iterator below from passing the end of data_.
    if (n >= data_.size()) return data_;
    return std::vector<uint8_t>(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string ObjWriter::write(const TempDir& dir, std::string_view name) const { return dir.write(name, data_); }

void ObjWriter::write_to(const std::string& path) const {
    // Binary mode keeps bytes such as 0x0A from being translated on platforms that convert line
    // ends; trunc drops an existing file's old content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test catches both failures.
    if (!out) throw std::runtime_error("ObjWriter::write_to: cannot write " + path);
}

}  // namespace ost_test
