// The screens of the XML tests; see xml_fixture.h.
#include "xml_fixture.h"

#include "corevocab_fixture.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_xml.h"

namespace xml_test {

namespace {

// Builds a screen, fills it and spells out the XML expected from it, and gives the tests a base
// class for pushing screens and reading results back. The golden functions form one set: a changed
// tag, position or value in one must be matched in the others. golden_values writes to the current
// screen, so the built screen has to be pushed with use() first. The base class switches an
// application-wide code set for the test and puts the old one back afterwards.
constexpr int kFixtureXmlTag = 122;
constexpr int kFixtureXmlAttributes = 123;
constexpr int kFixtureXmlPrefix = 124;
constexpr int kFixtureXmlPostfix = 125;

}  // namespace

ost_test::ScreenBuilder golden_builder() {
    ost_test::ScreenBuilder b("golden", 24, 80);
    b.attr(kFixtureXmlTag, "doc").attr(kFixtureXmlAttributes, "id=\"7\" note=\"say \\\"hi\\\"\"");
    b.box(1, 0, 4, 40).box_flags(BOX_BOX).attr(kFixtureXmlTag, "address");
    b.field("street", 2, 2, 12).widget(2).attr(kFixtureXmlTag, "street");
    b.field("city", 3, 2, 12).widget(2).attr(kFixtureXmlTag, "city");
    b.field("pp", 5, 50, 6).widget(2).attr(kFixtureXmlPrefix, "<!-- pp -->").attr(kFixtureXmlTag, "pp");
    b.attr(kFixtureXmlPostfix, "<!-- end pp -->");
    b.field("items", 6, 2, 5).widget(2).array(3).scrolling(10).attr(kFixtureXmlTag, "item");
    b.deck(15, 0, 22, 60).attr(kFixtureXmlTag, "deck").card("one", "One").attr(kFixtureXmlTag, "first");
    b.card("two", "Two").attr(kFixtureXmlTag, "second");
    // Card numbers follow from the build order: the box and the deck take no number, the items
    // array takes 4 to 6, so the cards are 7 and 8 and the grid columns below are 11 and 12.
    b.field("c1", 17, 2, 5).widget(2).on_card(7).attr(kFixtureXmlTag, "c1");
    b.field("c2", 18, 2, 5).widget(2).on_card(8).attr(kFixtureXmlTag, "c2");
    // The grid's columns come last: joining them renumbers the fields after them.
    b.field("a", 11, 2, 5).widget(2).attr(kFixtureXmlTag, "a");
    b.field("b", 11, 10, 5).widget(2).attr(kFixtureXmlTag, "b");
    ost_test::ScreenBuilder::GridSettings grid;
    grid.rows = 2;
    b.grid(10, 0, 13, 40).grid_settings(grid).grid_columns({11, 12}).attr(kFixtureXmlTag, "rows");
    return b;
}

void golden_values() {
    sm_n_putfield("street", "a<b&c");
    // The single byte E9 must come out as the two UTF-8 bytes C3 A9 in golden_document.
    sm_n_putfield("city", "Caf\xE9");
    sm_n_putfield("pp", "\x07x\x7F");
    for (int k = 1; k <= 10; ++k) sm_i_putfield("items", k, ("v" + std::to_string(k)).c_str());
    sm_i_putfield("a", 1, "a1");
    sm_i_putfield("a", 2, "a2");
    sm_i_putfield("b", 1, "b1");
    sm_i_putfield("b", 2, "b2");
    // Column b gets one row more than a, and more than the 2 rows shown, so the export must write
    // a third row with an empty a.
    sm_i_putfield("b", 3, "b3");
    sm_n_putfield("c1", "x");
    sm_n_putfield("c2", "y");
}

std::string golden_document() {
    std::string items;
    for (int k = 1; k <= 10; ++k) items += " <item>v" + std::to_string(k) + "</item>\n";
    // The rows stand before the deck although the deck is built first, which matches their screen
    // lines, 10 and 15.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<doc id=\"7\" note=\"say &quot;hi&quot;\">\n"
           " <address>\n"
           "  <street>a&lt;b&amp;c</street>\n"
           "  <city>Caf\xC3\xA9</city>\n"
           " </address>\n"
           " <!-- pp -->\n"
           " <pp>&#7;x&#x7F;</pp>\n"
           " <!-- end pp -->\n" +
           items +
           " <rows>\n"
           "  <a>a1</a>\n"
           "  <b>b1</b>\n"
           "  <a>a2</a>\n"
           "  <b>b2</b>\n"
           "  <a></a>\n"
           "  <b>b3</b>\n"
           " </rows>\n"
           " <deck>\n"
           "  <first>\n"
           "   <c1>x</c1>\n"
           "  </first>\n"
           "  <second>\n"
           "   <c2>y</c2>\n"
           "  </second>\n"
           " </deck>\n"
           "</doc>\n";
}

void XmlScreen::SetUp() {
    start_screen_manager();
    // Read before the next line overwrites it, so that TearDown can restore it.
    saved_codeset_ = sm_prop_get_int(PR_APPLICATION, prop("codeset"));
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("codeset"), 4), 0);
}

void XmlScreen::TearDown() { sm_prop_set_int(PR_APPLICATION, prop("codeset"), saved_codeset_); }

ScreenRecord* XmlScreen::use(const ost_test::ScreenBuilder& builder) {
    screen_ = stack_.push(builder.build());
    return screen_;
}

ObjectId XmlScreen::screen_id() const { return pr_id_of(0, OBJ_KIND_SCREEN, screen_); }

ObjectId XmlScreen::widget(const char* name) const { return sm_prop_id_widget(screen_id(), name); }

std::string XmlScreen::exported() {
    const char* text = sm_xml_export();
    // A std::string must not be built from a null pointer, so null becomes a marker.
    return text != nullptr ? text : "<null>";
}

std::string XmlScreen::field(const char* name, int occurrence) {
    char buffer[256] = {};
    sm_i_getfield(buffer, name, occurrence);
    return buffer;
}

}  // namespace xml_test
