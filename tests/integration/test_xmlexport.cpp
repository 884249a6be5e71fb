// The XML export of screens through the exported calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "pi/pihooks.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_wrap.h"
#include "sm_xml.h"
#include "support/tempdir.h"
#include "xml_fixture.h"

namespace xml_test {
namespace {

using ost_test::ScreenBuilder;

// Reads in binary mode so that line ends and bytes above 0x7F compare exactly. A file that cannot
// be opened gives an empty string, so a missing export shows up as a text mismatch and not as an
// error here.
std::string read_export_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class XmlExport : public XmlScreen {};

// The text form and the file form are held to the same expected document, so the two cannot drift
// apart unnoticed.
TEST_F(XmlExport, GoldenDocument) {
    use(golden_builder());
    golden_values();
    EXPECT_EQ(exported(), golden_document());
    ost_test::TempDir dir;
    const std::string path = dir.file("golden.xml");
    EXPECT_EQ(sm_xml_export_file(path.c_str()), 0);
    EXPECT_EQ(read_export_file(path), golden_document());
}

}  // namespace
}  // namespace xml_test

namespace xml_test {
namespace {

// Codes handed to attr(), which acts on the screen until a field or box has been added and on the
// latest one after that. The position of an attr() call in a chain therefore decides whose tag,
// prefix or postfix it sets.
constexpr int kCodeXmlTag = 122;
constexpr int kCodeXmlPrefix = 124;
constexpr int kCodeXmlPostfix = 125;

// Answers 1 to the one question whether the screen is a report and 0 to other events. The "a
// report screen" case installs it once its screen is open.
int report_answer(int event, int, void*) { return event == RW_EV_IS_REPORT ? 1 : 0; }

// One row of the result table. build runs on the builder before the screen is opened, prepare on
// the opened record, for state the builder does not set. want_text serves twice: null means that
// the text call answers null and also that the file call creates no file.
struct ResultCase {
    const char* what;
    std::function<void(ScreenBuilder&)> build;
    std::function<void(ScreenRecord*)> prepare;  // may be empty
    int id_override;                             // 0: the screen's own id
    int want_status;
    const char* want_text;                       // null: the text export answers null
};

// Gives a screen one tagged text field that can take part in an export. In the rows that use it, a
// refusal therefore comes from the screen or the id and not from a lack of content.
void plain_field(ScreenBuilder& b) { b.field("f", 2, 2, 5).widget(2).attr(kCodeXmlTag, "f"); }

// Status and text are separate results. With no participating object the status is 0 although
// there is no text, while the lone untagged box still yields an empty root element. A prefix alone
// is refused with -4; prefix and postfix together replace the root tag, and the document then
// starts with "<a>" and has no XML declaration.
const ResultCase kResultCases[] = {
    {"neither a tag nor a prefix and a postfix",
     [](ScreenBuilder& b) { b.attr(kCodeXmlPrefix, "<x>"), plain_field(b); }, nullptr, 0, -4, nullptr},
    {"a report screen", [](ScreenBuilder& b) { b.attr(kCodeXmlTag, "r"), plain_field(b); },
     [](ScreenRecord*) { rw_event_hook = report_answer; }, 0, -4, nullptr},
    {"component data on the screen", [](ScreenBuilder& b) { b.attr(kCodeXmlTag, "r"), plain_field(b); },
     [](ScreenRecord* s) { ext_get_or_add(&s->header, EXT_COMPONENT, sizeof(ExtRecord)); }, 0, -4, nullptr},
    {"a frameset on the screen", [](ScreenBuilder& b) { b.attr(kCodeXmlTag, "r"), plain_field(b); },
     [](ScreenRecord* s) { ext_get_or_add(&s->header, EXT_FRAMESET, sizeof(SplitterList)); }, 0, -4, nullptr},
    {"a negative object id", [](ScreenBuilder& b) { b.attr(kCodeXmlTag, "r"), plain_field(b); }, nullptr, -9, -9,
     nullptr},
    {"no participating object",
     [](ScreenBuilder& b) { b.attr(kCodeXmlTag, "r").field("f", 2, 2, 5).widget(2).box(5, 0, 8, 10).box_flags(0); }, nullptr, 0,
     0, nullptr},
    {"a plain box without XML properties",
     [](ScreenBuilder& b) { b.attr(kCodeXmlTag, "order").box(1, 0, 4, 40).box_flags(BOX_BOX); }, nullptr, 0, 0,
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<order>\n</order>\n"},
    {"prefix and postfix without a tag",
     [](ScreenBuilder& b) { b.attr(kCodeXmlPrefix, "<a>").attr(kCodeXmlPostfix, "</a>"), plain_field(b); }, nullptr,
     0, 0, "<a>\n <f></f>\n</a>\n"},
};

TEST_F(XmlExport, ResultsOfEachKindOfScreen) {
    // The hook is global and one row replaces it. It is put back after each row, otherwise the
    // rows after "a report screen" would be taken for reports as well.
    const RwEventHook saved_hook = rw_event_hook;
    for (const ResultCase& c : kResultCases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("results", 24, 80);
        c.build(b);
        ScreenRecord* s = use(b);
        if (c.prepare) c.prepare(s);
        // The override replaces the real id only when it is not 0. With -9 the file call hands the
        // same -9 back as its status.
        const ObjectId id = c.id_override != 0 ? c.id_override : screen_id();
        const char* text = sm_obj_xml_export(id);
        if (c.want_text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), c.want_text);
        }
        // Each row gets a directory of its own, so a file written for an earlier row cannot
        // satisfy the existence check below.
        ost_test::TempDir dir;
        const std::string path = dir.file("out.xml");
        EXPECT_EQ(sm_obj_xml_export_file(path.c_str(), id), c.want_status);
        // Compared with want_text and not with the status, because a status of 0 can also go with
        // no file, as in the row "no participating object".
        EXPECT_EQ(std::filesystem::exists(path), c.want_text != nullptr);
        rw_event_hook = saved_hook;
        // Takes this row's screen off before the next one opens, so the rows do not pile up on the
        // stack.
        stack_.pop();
    }
}

// Which widgets take part, a word-wrapped field, a grid whose members carry
// no tag, boxes with only a prefix and boxes inside boxes, and attributes of
// one occurrence.
struct ShapeCase {
    // build adds objects to a screen that already carries the tag "r"; values runs after the
    // screen is open, because it puts field contents by name into the current screen. want is the
    // whole document, so an extra or misplaced line fails the case too.
    const char* what;
    std::function<void(ScreenBuilder&)> build;
    std::function<void()> values;
    std::string want;
};

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST_F(XmlExport, ObjectsTakePartByKindAndNestInTheirBoxes) {
    const ShapeCase cases[] = {
        {"a push button with a tag is left out",
         [](ScreenBuilder& b) {
             // The tagged button stands before the field, yet the expected document goes straight
             // from the root to "f".
             b.field("ok", 2, 2, 5).widget(4).attr(kCodeXmlTag, "ok");
             b.field("f", 3, 2, 5).widget(2).attr(kCodeXmlTag, "f");
         },
         [] { sm_n_putfield("f", "v"); }, kDeclaration + "<r>\n <f>v</f>\n</r>\n"},
        {"dynamic label, list box, combo box and multiline text take part",
         [](ScreenBuilder& b) {
             // The field names are the initials of the kinds in the case's title: widget 1 is the
             // dynamic label, 9 the list box, 12 the combo box and 3 the multiline text.
             b.field("d", 2, 2, 5).widget(1).attr(kCodeXmlTag, "d");
             b.field("l", 3, 2, 5).widget(9).attr(kCodeXmlTag, "l");
             b.field("c", 4, 2, 5).widget(12).attr(kCodeXmlTag, "c");
             b.field("m", 5, 2, 5).widget(3).attr(kCodeXmlTag, "m");
         },
         [] { sm_n_putfield("d", "1"), sm_n_putfield("l", "2"), sm_n_putfield("c", "3"), sm_n_putfield("m", "4"); },
         kDeclaration + "<r>\n <d>1</d>\n <l>2</l>\n <c>3</c>\n <m>4</m>\n</r>\n"},
        {"a word-wrapped field is written whole",
         [](ScreenBuilder& b) { b.field("w", 2, 2, 10).widget(3).array(2).wordwrap().attr(kCodeXmlTag, "w"); },
         [] { sm_n_pwrap("w", "one two three four"); }, kDeclaration + "<r>\n <w>one two three four</w>\n</r>\n"},
        {"a grid whose members carry no tag writes their lines once",
         [](ScreenBuilder& b) {
             b.field("a", 11, 2, 5).widget(2).attr(kCodeXmlPrefix, "<!-- a -->").attr(kCodeXmlPostfix, "<!-- /a -->");
             b.grid(10, 0, 13, 40).grid_columns({1}).attr(kCodeXmlTag, "g");
         },
         [] { sm_i_putfield("a", 1, "x"), sm_i_putfield("a", 2, "y"); },
         kDeclaration + "<r>\n <g>\n  <!-- a -->\n  <!-- /a -->\n </g>\n</r>\n"},
        {"a box with a prefix and no tag",
         [](ScreenBuilder& b) {
             // Without a tag the box writes no element, but it still counts as a level: its prefix
             // stands one space in, the field inside it two, and no closing line follows.
             b.box(1, 0, 4, 40).box_flags(BOX_BOX).attr(kCodeXmlPrefix, "<!-- box -->");
             b.field("f", 2, 2, 5).widget(2).attr(kCodeXmlTag, "f");
         },
         [] { sm_n_putfield("f", "v"); }, kDeclaration + "<r>\n <!-- box -->\n  <f>v</f>\n</r>\n"},
        {"a field belongs to the innermost box around it",
         [](ScreenBuilder& b) {
             b.box(1, 0, 8, 60).box_flags(BOX_BOX).attr(kCodeXmlTag, "outer");
             b.box(2, 1, 5, 50).box_flags(BOX_BOX).attr(kCodeXmlTag, "inner");
             b.field("f", 3, 2, 5).widget(2).attr(kCodeXmlTag, "f");
             b.field("g", 7, 2, 5).widget(2).attr(kCodeXmlTag, "g");
         },
         [] { sm_n_putfield("f", "1"), sm_n_putfield("g", "2"); },
         kDeclaration + "<r>\n <outer>\n  <inner>\n   <f>1</f>\n  </inner>\n  <g>2</g>\n </outer>\n</r>\n"},
        {"attributes of the second occurrence",
         [](ScreenBuilder& b) { b.field("q", 2, 2, 5).widget(2).array(2).attr(kCodeXmlTag, "q"); },
         [] {
             // The attributes are set for occurrence 2 alone, so the first element is written
             // bare. The property holds the plain text n="a<b"; the export turns the "<" into
             // "&lt;".
             sm_i_putfield("q", 1, "1"), sm_i_putfield("q", 2, "2");
             sm_prop_set_x_str(sm_prop_id_widget(PR_CURSCREEN, "q"), 2, prop("xml_attributes"), "n=\"a<b\"");
         },
         kDeclaration + "<r>\n <q>1</q>\n <q n=\"a&lt;b\">2</q>\n</r>\n"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("r", 24, 80);
        b.attr(kCodeXmlTag, "r");
        c.build(b);
        use(b);
        // Has to follow use(), because the puts find their fields by name on the current screen.
        c.values();
        EXPECT_EQ(exported(), c.want);
        stack_.pop();
    }
}

TEST_F(XmlExport, NamedAndCurrentScreenForms) {
    use(golden_builder());
    golden_values();
    const char* named = sm_n_xml_export("@screen('golden')");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named), golden_document());
    ost_test::TempDir dir;
    const std::string path = dir.file("named.xml");
    EXPECT_EQ(sm_n_xml_export_file(path.c_str(), "@screen('golden')"), 0);
    EXPECT_EQ(read_export_file(path), golden_document());
    // A name that finds no object gives -4, the same status as a screen that cannot be exported.
    EXPECT_EQ(sm_n_xml_export_file(path.c_str(), "no such screen"), -4);
}

// A failed write leaves neither a new file nor a partial one: the target is
// a directory, over which the finished document cannot be renamed.
TEST_F(XmlExport, FailedWriteLeavesNoFile) {
    use(golden_builder());
    golden_values();
    ost_test::TempDir dir;
    const std::string target = dir.file("taken");
    std::filesystem::create_directory(target);
    EXPECT_EQ(sm_xml_export_file(target.c_str()), -1);
    // Lists what the failed export left behind. A temporary file that was not removed would appear
    // here as a second name beside the directory.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().string());
    EXPECT_EQ(names, std::vector<std::string>{target});
    // With a missing parent directory the export fails and does not create that directory on the
    // way.
    EXPECT_EQ(sm_xml_export_file(dir.file("missing/out.xml").c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// The file the caller names is written whatever it is: through a link the
// link's target (the link stays), and a device takes the document as it
// comes, so a full one is a failed export and stays the device it was.
TEST_F(XmlExport, AnExportThroughALinkWritesTheLinksTarget) {
    use(golden_builder());
    golden_values();
    ost_test::TempDir dir;
    // The old content makes the check below prove that the target was replaced and not merely
    // found.
    const std::string target = dir.write("target.xml", "old");
    const std::string link = dir.file("link.xml");
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(sm_xml_export_file(link.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_export_file(target), golden_document());
    // Exactly two entries, the link and its target, so no temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// Needs the Linux device files. /dev/full refuses data for lack of space, which buffered output
// may notice only at the flush or close, and the export still has to return -1. The file type
// checks would fail if a finished document had been renamed over a device.
TEST_F(XmlExport, AnExportIntoADeviceLeavesTheDevice) {
    use(golden_builder());
    golden_values();
    EXPECT_EQ(sm_xml_export_file("/dev/full"), -1);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_EQ(sm_xml_export_file("/dev/null"), 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Pixel positions from the presentation layer: element rectangles (1807) and
// object rectangles (5121), here given by a stand-in control hook.
struct Pixels {
    // Maps an object's record and element number to its left and top pixel. It is static because
    // the hook is a plain function without a context argument, and so it outlives a test: a test
    // that uses it clears it first.
    static std::map<std::pair<void*, int>, std::pair<int, int>>& table() {
        static std::map<std::pair<void*, int>, std::pair<int, int>> t;
        return t;
    }
    // Fills the rectangle and returns 0 for a known position; an unknown position or another
    // operation gives -1. Each rectangle is 10 by 10 pixels, so an entry {5, 5} reaches to 15, 15.
    static int hook(int operation, int value, void* data) {
        if (operation != 1807 && operation != XI_OBJ_RECT) return -1;
        auto* r = static_cast<ObjRect*>(data);
        // An element request carries the element number in value, while an object request is
        // looked up under 0. The test stores its fields under element 1, so only the element
        // request finds them.
        const auto found = table().find({r->object, operation == 1807 ? value : 0});
        if (found == table().end()) return -1;
        r->gui_left = static_cast<int16_t>(found->second.first);
        r->gui_top = static_cast<int16_t>(found->second.second);
        r->gui_right = static_cast<int16_t>(r->gui_left + 10);
        r->gui_bottom = static_cast<int16_t>(r->gui_top + 10);
        return 0;
    }
};

TEST_F(XmlExport, NodesFollowPixelPositionsWhenEveryNodeHasOne) {
    ScreenBuilder b("order", 24, 80);
    b.attr(kCodeXmlTag, "o");
    b.field("first", 2, 2, 5).widget(2).attr(kCodeXmlTag, "first");
    b.field("second", 3, 2, 5).widget(2).attr(kCodeXmlTag, "second");
    b.field("third", 4, 2, 5).widget(2).attr(kCodeXmlTag, "third");
    b.field("tied", 5, 2, 5).widget(2).attr(kCodeXmlTag, "tied");
    use(b);
    // Yields the record pointer of a field, which has to be the same pointer the export passes in
    // r->object, or the lookup in the hook would miss.
    const auto rec = [&](const char* name) { return static_cast<void*>(pr_id_object(0, widget(name))); };
    auto& pixels = Pixels::table();
    pixels.clear();
    // Pixels put "third" first, "second" and "tied" on one spot (the order
    // key, their field numbers, decides), "first" last.
    pixels[{rec("third"), 1}] = {5, 5};
    pixels[{rec("tied"), 1}] = {40, 20};
    pixels[{rec("second"), 1}] = {40, 20};
    // The pairs are left, then top. This field has the smallest left, 0, but the greatest top, 90,
    // and still comes last, so the order goes by top before left.
    pixels[{rec("first"), 1}] = {0, 90};
    const std::string by_array =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<o>\n <first></first>\n <second></second>\n"
        " <third></third>\n <tied></tied>\n</o>\n";
    // Follows the tops 5, 20, 20 and 90. The two fields at 20 also share the left 40, so "second"
    // precedes "tied" by field number, although "tied" was entered in the table first.
    const std::string by_pixels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<o>\n <third></third>\n <second></second>\n"
        " <tied></tied>\n <first></first>\n</o>\n";
    EXPECT_EQ(exported(), by_array);
    // Until this call the filled table has no effect, which is why the export just before it still
    // gives array order. The previous hook is kept and put back at the end for later tests.
    const ControlHook saved = xi_set_control_hook(Pixels::hook);
    EXPECT_EQ(exported(), by_pixels);
    // One node without a position: array order.
    pixels.erase({rec("tied"), 1});
    // One missing position gives up the pixel order for the whole set; the three fields that still
    // have one are not sorted among themselves.
    EXPECT_EQ(exported(), by_array);
    xi_set_control_hook(saved);
}

}  // namespace
}  // namespace xml_test
