// A writer of style files for tests (stylefile.h).
#include "support/stylefile.h"

#include "support/objwriter.h"

namespace ost_test {

namespace {

// Collects styles and modalities in call order and turns them into the bytes of a style file on
// request. bytes() changes nothing in the writer, so it can be called again after more entries are
// added. Each text passes through string_record, which puts a 16-bit length before the characters.
void string_record(BeBytes* out, const std::string& text) {
    out->u16(static_cast<unsigned>(text.size()));
    out->text(text);
}

}  // namespace

StyleFileWriter& StyleFileWriter::style(const StyleFileStyle& style) {
    styles_.push_back(style);
    return *this;
}

StyleFileWriter& StyleFileWriter::modality(const std::string& name, const std::array<std::string, 6>& styles) {
    modalities_.emplace_back(name, styles);
    return *this;
}

std::vector<uint8_t> StyleFileWriter::bytes() const {
    BeBytes out;
    out.text(kind_ == kStyles ? "KVST" : "KVMD").u8(0);
    for (const StyleFileStyle& s : styles_) {
        string_record(&out, s.name);
        out.u16(s.colour_mask).u16(s.colour).u16(s.protect_mask).u16(s.protect).u16(s.char_filter).u16(s.flags);
        if (kind_ == kStyles) {
            out.u16(s.extra1).u16(s.extra2);
            string_record(&out, s.text1);
            string_record(&out, s.text2);
        }
        string_record(&out, s.procedure);
    }
    // Each list carries no count: a text of length 0 where the next name would stand ends it. A
    // style or modality with an empty name would therefore look like the end of its list.
    out.u16(0);
    for (const auto& [name, styles] : modalities_) {
        string_record(&out, name);
        for (const std::string& style : styles) string_record(&out, style);
    }
    out.u16(0);
    return out.data();
}

}  // namespace ost_test
