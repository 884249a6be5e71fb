// The style file "styles.sty": styles and modalities an application adds to
// the built-in ones.
//
// The file is binary and big-endian:
//
//   header        5 bytes: "KVST" (kind 0) or "KVMD" (kind 2), then one byte
//                 that is read and ignored
//   style records, until a name that is empty or that reaches the end:
//     name                        string
//     colour mask, colour, protection mask, protection, character filter
//                                 five u16
//     flags                       u16: bits 0-1 flags_low, bits 4-5 active
//     extra1, extra2              u16 each  (kind "KVST" only)
//     text1, text2                strings   (kind "KVST" only)
//     procedure                   string
//   modality records, until an empty name or the end:
//     name, then six style names  strings, the styles of modes 0 to 5
//
// A string is a u16 length n and n bytes of text, read byte by byte: the
// first 31 characters are kept and the rest dropped; a byte 0 or a line feed
// ends the text and the record at once, so the bytes after it are read as
// what follows in the file. Whatever a record lacks at the end of the file
// reads as 0 or as an empty text; nothing is read past the end.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/libscreen.h"
#include "foundation/osfile.h"
#include "sm_alloc.h"
#include "sm_window.h"
#include "tm/tmstyles.h"

namespace {

constexpr const char* kStyleFile = "styles.sty";
constexpr size_t kHeaderSize = 5;
constexpr char kKindStyles[] = "KVST";
constexpr char kKindModalities[] = "KVMD";

class StyleReader {
public:
    StyleReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool at_end() const { return at_ >= size_; }
    void skip(size_t n) { at_ = n > size_ - at_ ? size_ : at_ + n; }

    // A u16; 0 for the bytes past the end.
    int u16() {
        int value = 0;
        for (int k = 0; k < 2; ++k) value = value << 8 | (at_end() ? 0 : bytes_[at_++]);
        return value;
    }

    std::string text() {
        std::string out;
        const int length = u16();
        for (int k = 0; k < length && !at_end(); ++k) {
            const uint8_t c = bytes_[at_++];
            if (c == 0 || c == '\n') break;
            if (out.size() < static_cast<size_t>(TM_STYLE_NAME_MAX)) out.push_back(static_cast<char>(c));
        }
        return out;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// Reads and stores style records until a name is empty or reaches the end.
void read_styles(StyleReader* in, bool with_extras) {
    for (;;) {
        TmStyle s;
        s.name = in->text();
        if (s.name.empty() || in->at_end()) return;
        s.colour_mask = in->u16();
        s.colour = in->u16();
        s.protect_mask = in->u16();
        s.protect = in->u16();
        s.char_filter = in->u16();
        const int flags = in->u16();
        s.flags_low = flags & 0x3;
        s.active = flags >> 4 & 0x3;
        if (with_extras) {
            s.extra1 = in->u16();
            s.extra2 = in->u16();
            s.text1 = in->text();
            s.text2 = in->text();
        }
        s.procedure = in->text();
        tm_style_normalise(&s);
        tm_style_store(std::move(s));
    }
}

// Reads and stores modality records until a name is empty or reaches the end.
void read_modalities(StyleReader* in) {
    for (;;) {
        TmModality m;
        m.name = in->text();
        if (m.name.empty() || in->at_end()) return;
        for (std::string& style : m.styles) style = in->text();
        tm_modality_store(std::move(m));
    }
}

}  // namespace

int tm_style_file_parse(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size < kHeaderSize) return -1;
    const bool with_extras = std::memcmp(bytes, kKindStyles, 4) == 0;
    if (!with_extras && std::memcmp(bytes, kKindModalities, 4) != 0) return -1;
    tm_styles_clear();
    StyleReader in(bytes, size);
    in.skip(kHeaderSize);
    try {
        read_styles(&in, with_extras);
        read_modalities(&in);
    } catch (const std::bad_alloc&) {
        return SM_MALLOC;
    }
    return 0;
}

int tm_style_file_read(const char* path) {
    std::vector<uint8_t> bytes;
    try {
        if (path == nullptr || !sys_read_whole(path, &bytes)) return -1;
    } catch (const std::bad_alloc&) {
        return SM_MALLOC;
    }
    return tm_style_file_parse(bytes.data(), bytes.size());
}

int tm_styles_load() {
    int result = -1;
    if (char* temp = lib_member_extract_binary(kStyleFile)) {
        result = tm_style_file_read(temp);
        std::remove(temp);
        sm_ffree(temp);
    } else if (const char* path = sm_fi_path(kStyleFile)) {
        const std::string copy = path;
        result = tm_style_file_read(copy.c_str());
    }
    return result == SM_MALLOC ? SM_MALLOC : 0;
}
