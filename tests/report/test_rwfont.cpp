// Font escapes of character printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rwfont.h"

namespace {

// Feeds runs of text to font_escapes_compose one after another and compares the printer string
// returned for each. The escapes object remembers which font and styles are on, so the result of a
// step depends on the steps before it, and each case starts with a new object. A null run switches
// off what is still on.
struct Step {
    const char* font;    // null: no font name
    int flags;           // run flags; -1: compose without a run
    const char* want;
};

// The steps share one escapes object and must run in the order given.
struct EscapeCase {
    const char* what;
    std::vector<Step> steps;
};

const EscapeCase kCases[] = {
    {"two bold runs: bold on, then off and on again (compose starts from plain each item)",
     {{nullptr, 1, "<B>"}, {nullptr, -1, "</B>"}, {nullptr, 1, "<B>"}, {nullptr, -1, "</B>"}}},
    {"bold, italic and underline switch in that order",
     {{nullptr, 1 | 1 << 2 | 1 << 4, "<B><I><U>"}, {nullptr, 1 << 4, "</B></I>"}, {nullptr, -1, "</U>"}}},
    {"style values other than 1 count as off", {{nullptr, 2 | 3 << 2, ""}}},
    {"a named font's select leaves the style; the next call deselects first",
     {{nullptr, 1, "<B>"}, {"Elite", 0, "<ELITE>"}, {nullptr, 1, "</ELITE>"}, {nullptr, -1, "</B>"}}},
    {"a font without its own escapes uses the styles", {{"Other", 1, "<B>"}}},
};

// Codes 100 to 105 are on and off pairs for bold, italic and underline. Codes 230 and 231 select
// and deselect the font named in the last argument.
RwHandle make_escapes() {
    const RwHandle fonts = font_escapes_new();
    const char* styles[] = {"<B>", "</B>", "<I>", "</I>", "<U>", "</U>"};
    for (int i = 0; i < 6; ++i) font_escapes_set(fonts, 100 + i, styles[i]);
    font_escapes_set(fonts, 230, "<OLD>", "Elite");
    font_escapes_set(fonts, 231, "</ELITE>", "Elite");
    font_escapes_set(fonts, 230, "<ELITE>", "Elite");   // the last select string wins
    return fonts;
}

TEST(RwFontEscapes, ComposeCases) {
    for (const EscapeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const RwHandle fonts = make_escapes();
        for (const Step& s : c.steps) {
            // The flags hold a style value for bold from bit 0, italic from bit 2 and underline
            // from bit 4. So 2 | 3 << 2 is bold 2 and italic 3, and neither is 1.
            TextRun run{const_cast<char*>("text"), const_cast<char*>(s.font), s.flags, 240};
            EXPECT_EQ(font_escapes_compose(fonts, s.flags < 0 ? nullptr : &run), s.want);
        }
        font_escapes_free(fonts);
    }
}

TEST(RwFontEscapes, EscapesAreCutAt255Characters) {
    const RwHandle fonts = font_escapes_new();
    font_escapes_set(fonts, 100, std::string(200, 'b'));
    font_escapes_set(fonts, 102, std::string(200, 'i'));
    TextRun run{const_cast<char*>("x"), nullptr, 1 | 1 << 2, 240};
    // Both styles together need 400 characters. The 200 of bold fit whole, which leaves 255 - 200
    // = 55 for italic.
    EXPECT_EQ(font_escapes_compose(fonts, &run), std::string(200, 'b') + std::string(55, 'i'));
    // A code just below the first style code is refused with -1.
    EXPECT_EQ(font_escapes_set(fonts, 99, "x"), -1);
    font_escapes_free(fonts);
}

}  // namespace
