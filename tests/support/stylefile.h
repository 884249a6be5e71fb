// A writer of style files ("styles.sty") for tests, in both kinds: "KVST",
// whose style records carry two extra values and two texts, and "KVMD",
// whose records do not.
//
//   StyleFileWriter w(StyleFileWriter::kStyles);
//   w.style({.name = "red", .colour_mask = 0x07, .colour = 4});
//   w.modality("primary_key", {"red", "red", "red", "red", "red", "red"});
//   std::vector<uint8_t> bytes = w.bytes();   // header, styles, "", modalities, ""
//
// Texts are written as given, with their length in front, so a text may hold
// a byte 0 or a line feed, or be longer than the 31 characters a reader keeps.
// For damaged fixtures cut the bytes or patch them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ost_test {

struct StyleFileStyle {
    std::string name;
    unsigned colour_mask = 0;
    unsigned colour = 0;
    unsigned protect_mask = 0;
    unsigned protect = 0;
    unsigned char_filter = 0;
    unsigned flags = 0;          // bits 0-1 flags_low, bits 4-5 the active state
    unsigned extra1 = 0;         // written in kind "KVST" only, with the two texts
    unsigned extra2 = 0;
    std::string text1;
    std::string text2;
    std::string procedure;
};

class StyleFileWriter {
public:
    enum Kind { kStyles, kModalities };  // "KVST", "KVMD"

    explicit StyleFileWriter(Kind kind) : kind_(kind) {}

    StyleFileWriter& style(const StyleFileStyle& style);
    StyleFileWriter& modality(const std::string& name, const std::array<std::string, 6>& styles);
    // The file's bytes.
    std::vector<uint8_t> bytes() const;

private:
    Kind kind_;
    std::vector<StyleFileStyle> styles_;
    std::vector<std::pair<std::string, std::array<std::string, 6>>> modalities_;
};

}  // namespace ost_test
