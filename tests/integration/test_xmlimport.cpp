// The XML import into screens through the exported calls, with the real
// libxml2, and the utf8_data texts it leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "integration/xmlfuncs.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_wrap.h"
#include "sm_xml.h"
#include "support/childrun.h"
#include "support/tempdir.h"
#include "xml_fixture.h"
#include "zel/calc.h"

namespace xml_test {
namespace {

using ost_test::ScreenBuilder;

constexpr int kCodeXmlTag = 122;
constexpr int kCodeXmlPrefix = 124;
constexpr int kCodeXmlPostfix = 125;

// The fill character and the import error flag belong to the application and not to a screen, so
// they would carry over into later tests. The fill character is saved and put back, the flag is
// set to 0, both before the base fixture is taken down.
class XmlImport : public XmlScreen {
protected:
    void SetUp() override {
        XmlScreen::SetUp();
        saved_fill_ = sm_prop_get_int(PR_APPLICATION, prop("fill_character"));
    }
    void TearDown() override {
        sm_prop_set_int(PR_APPLICATION, prop("fill_character"), saved_fill_);
        sm_prop_set_int(PR_APPLICATION, prop("xml_import_error"), 0);
        XmlScreen::TearDown();
    }
    // Reads the stored attributes of one occurrence. A null answer becomes "<null>", so a failed
    // read cannot pass for an occurrence whose attributes are empty.
    std::string attrs(const char* name, int occurrence) {
        const char* text = sm_prop_get_x_str(widget(name), occurrence, prop("xml_attributes"));
        return text != nullptr ? text : "<null>";
    }
    int saved_fill_ = 0;
};

// A small screen: tag "order", fields qty (3 elements of 10 occurrences) and
// note, each with a tag.
ScreenBuilder order_builder() {
    ScreenBuilder b("order", 24, 80);
    b.attr(kCodeXmlTag, "order");
    // The three visible elements scroll over 10 occurrences, so imports can fill fewer than the
    // field holds. note below has a single occurrence, so a second <note> already overflows it.
    b.field("qty", 2, 2, 8).widget(2).array(3).scrolling(10).attr(kCodeXmlTag, "qty");
    b.field("note", 6, 2, 20).widget(2).attr(kCodeXmlTag, "note");
    return b;
}

TEST_F(XmlImport, ExportOfTheSameScreenComesBack) {
    use(golden_builder());
    golden_values();
    // XML has no reference for byte 7: a document holding one is not
    // well-formed, so this value stays out of the round trip.
    sm_n_putfield("pp", "x\x7F");
    ASSERT_EQ(sm_prop_set_x_str(widget("street"), 1, prop("xml_attributes"), "kind=\"main\""), 0);
    const std::string document = exported();
    // Opens a second, fresh copy of the screen. The empty street checked next proves that the
    // later values come from the import and not from the first copy.
    use(golden_builder());
    EXPECT_EQ(field("street"), "");
    ASSERT_EQ(sm_xml_import(document.c_str()), 0);
    EXPECT_EQ(field("street"), "a<b&c");
    // The field holds one Latin-1 byte for the accented letter, so the value has gone out to UTF-8
    // and come back.
    EXPECT_EQ(field("city"), "Caf\xE9");
    EXPECT_EQ(field("pp"), "x\x7F");
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(field("items", k), "v" + std::to_string(k));
    EXPECT_EQ(field("a", 2), "a2");
    EXPECT_EQ(field("b", 3), "b3");
    EXPECT_EQ(field("c2"), "y");
    EXPECT_EQ(attrs("street", 1), "kind=\"main\"");
    // The screen's own attributes come back from the root element. Quotes inside a value are
    // stored with a backslash before them.
    EXPECT_EQ(std::string(sm_prop_get_str(screen_id(), prop("xml_attributes"))), "id=\"7\" note=\"say \\\"hi\\\"\"");
    // Exporting again has to give the same bytes, which also covers the objects not checked one by
    // one above.
    EXPECT_EQ(exported(), document);
}

// A value holding a double quote and a backslash keeps its escapes through
// import, export and a second import.
TEST_F(XmlImport, QuotedAttributeValuesSurviveARoundTrip) {
    use(order_builder());
    const char* document = "<order><note say='a \"b\" c\\d'>x</note></order>";
    ASSERT_EQ(sm_xml_import(document), 0);
    // The single quotes in the document allow bare double quotes in the value a "b" c\d. It is
    // stored between double quotes, so each inner quote and the backslash get a backslash in
    // front: say="a \"b\" c\\d".
    EXPECT_EQ(attrs("note", 1), "say=\"a \\\"b\\\" c\\\\d\"");
    const std::string once = exported();
    // On the way out the stored escapes are undone and XML's own are applied: the quotes become
    // &quot; and the backslash stands alone again. Skipping either step would add a backslash with
    // each round trip.
    EXPECT_NE(once.find("<note say=\"a &quot;b&quot; c\\d\">x</note>"), std::string::npos) << once;
    ASSERT_EQ(sm_xml_import(once.c_str()), 0);
    EXPECT_EQ(attrs("note", 1), "say=\"a \\\"b\\\" c\\\\d\"");
    EXPECT_EQ(exported(), once);
}

TEST_F(XmlImport, MatchesFillOccurrencesAndClearTheRest) {
    use(order_builder());
    // Eight old values against three matching elements, so the import has something left over to
    // clear.
    for (int k = 1; k <= 8; ++k) sm_i_putfield("qty", k, "old");
    sm_n_putfield("note", "kept");
    ASSERT_EQ(sm_xml_import("<order><qty>1</qty><qty>2</qty><qty>3</qty><other>z</other></order>"), 0);
    EXPECT_EQ(field("qty", 1), "1");
    EXPECT_EQ(field("qty", 3), "3");
    EXPECT_EQ(field("qty", 4), "");
    // The count drops from 8 to 3: the leftover occurrences are gone and not just blank. The
    // unmatched <other> element does not make the import fail.
    EXPECT_EQ(sm_n_num_occurs("qty"), 3);
    // No element matches note: it keeps its value.
    EXPECT_EQ(field("note"), "kept");
}

TEST_F(XmlImport, ScreenWithoutTagImportsNothing) {
    ScreenBuilder b("bare", 24, 80);
    // Prefix and postfix are enough for an export, but the screen has no tag of its own to match a
    // root element with.
    b.attr(kCodeXmlPrefix, "<order>").attr(kCodeXmlPostfix, "</order>");
    b.field("note", 6, 2, 20).widget(2).attr(kCodeXmlTag, "note");
    use(b);
    sm_n_putfield("note", "kept");
    const std::string document = exported();
    EXPECT_EQ(document, "<order>\n <note>kept</note>\n</order>\n");
    sm_n_putfield("note", "changed");
    // The document contains a <note> that fits the field, and the call reports success, yet the
    // field keeps "changed". A result of 0 therefore does not prove that something was imported.
    EXPECT_EQ(sm_xml_import(document.c_str()), 0);
    EXPECT_EQ(field("note"), "changed");
}

// want_qty is the content of qty after the failed import, which shows how far the import came
// before it stopped.
struct FailureCase {
    const char* what;
    std::string document;
    int want;
    std::vector<std::string> want_qty;  // occurrences 1.. after the import
};

TEST_F(XmlImport, Failures) {
    // With n=" in front and the closing quote behind, 250 characters make an attribute text of 254
    // bytes, just above the limit of 252.
    const std::string long_value(250, 'v');
    // The overlong attributes give -11 although the element's value "1" is already in the field.
    // The malformed document contains a complete <qty>1</qty>, but it fails as a whole before a
    // field is touched.
    const FailureCase cases[] = {
        {"attributes longer than 252 bytes", "<order><qty n=\"" + long_value + "\">1</qty></order>", -11,
         {"1", "", ""}},
        {"more matches than the field holds",
         "<order><note>1</note><note>2</note></order>", -1, {"", "", ""}},
        {"not well-formed", "<order><qty>1</qty>", -1, {"", "", ""}},
        {"not XML at all", "qty", -1, {"", "", ""}},
        {"an empty text", "", -1, {"", "", ""}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        use(order_builder());
        EXPECT_EQ(sm_xml_import(c.document.c_str()), c.want);
        for (size_t k = 0; k < c.want_qty.size(); ++k) EXPECT_EQ(field("qty", static_cast<int>(k + 1)), c.want_qty[k]);
        // Even where the value was stored, the overlong attributes are not kept in shortened form;
        // the occurrence has none.
        EXPECT_EQ(attrs("qty", 1), "");
        stack_.pop();
    }
    use(order_builder());
    // The earlier occurrences stay imported.
    EXPECT_EQ(sm_xml_import("<order><note>1</note><note>2</note></order>"), -1);
    EXPECT_EQ(field("note"), "1");
    ost_test::TempDir dir;
    EXPECT_EQ(sm_xml_import_file(dir.file("missing.xml").c_str()), -1);
    const std::string path = dir.write("in.xml", std::string_view("<order><qty>5</qty></order>"));
    EXPECT_EQ(sm_xml_import_file(path.c_str()), 0);
    EXPECT_EQ(field("qty"), "5");
    // A negative object id comes straight back as the result, as it does on export.
    EXPECT_EQ(sm_obj_xml_import(-7, "<order/>"), -7);
    EXPECT_EQ(sm_n_xml_import("@screen('order')", "<order><qty>6</qty></order>"), 0);
    EXPECT_EQ(field("qty"), "6");
    // The file still holds 5, so reading 5 after the 6 from the text form shows that this call
    // really imported.
    EXPECT_EQ(sm_n_xml_import_file("@screen('order')", path.c_str()), 0);
    EXPECT_EQ(field("qty"), "5");
}

}  // namespace
}  // namespace xml_test

namespace xml_test {
namespace {

// A screen of three fields under the tag "t": a single-line field "word", a
// word-wrapped one "text" and an array "list" of 4 elements.
ScreenBuilder text_builder() {
    ScreenBuilder b("texts", 24, 80);
    b.attr(kCodeXmlTag, "t");
    b.field("word", 1, 2, 10).widget(2).attr(kCodeXmlTag, "word");
    b.field("text", 3, 2, 20).widget(3).array(3).wordwrap().attr(kCodeXmlTag, "text");
    b.field("list", 8, 2, 6).widget(2).array(4).attr(kCodeXmlTag, "list");
    return b;
}

// Shows bytes in failure messages where the text may not print. The loop takes unsigned char
// because a negative char would be widened and printed with leading FF digits. The buffer holds
// two digits, a space and the terminator.
std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (const unsigned char c : s) std::snprintf(b, sizeof b, "%02X ", c), out += b;
    return out;
}

class XmlCodeSet : public XmlImport {};

TEST_F(XmlCodeSet, CharacterOutsideTheCodeSetBecomesTheFillCharacter) {
    use(text_builder());
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("fill_character"), '?'), 0);
    ASSERT_EQ(sm_xml_import("<t><word>5\xE2\x82\xAC</word><text>caf\xC3\xA9 \xE2\x82\xAC</text></t>"), 0);
    // The three bytes E2 82 AC are one character, the euro sign, which Latin-1 lacks, so a single
    // "?" replaces it.
    EXPECT_EQ(field("word"), "5?");
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("xml_import_error")), 1);
    EXPECT_EQ(sm_prop_get_int(widget("word"), prop("xml_import_error")), 1);
    // The flag is set on the application and on the widget that lost a character; a field without
    // a loss stays at 0.
    EXPECT_EQ(sm_prop_get_int(widget("list"), prop("xml_import_error")), 0);
    // The export writes what came in, from utf8_data.
    const std::string again = exported();
    EXPECT_NE(again.find("<word>5\xE2\x82\xAC</word>"), std::string::npos) << hex(again);
    EXPECT_NE(again.find("<text>caf\xC3\xA9 \xE2\x82\xAC</text>"), std::string::npos) << again;
    // A new value drops the UTF-8 texts: by a put, and by the word-wrap writer.
    ASSERT_EQ(sm_n_putfield("word", "abc"), 0);
    EXPECT_NE(exported().find("<word>abc</word>"), std::string::npos);
    ASSERT_GT(sm_n_ww_write("text", "abc", 0), 0);
    const std::string after = exported();
    EXPECT_EQ(after.find("\xE2\x82\xAC"), std::string::npos) << after;
    EXPECT_NE(after.find("<text>"), std::string::npos);
}

struct LossCase {
    const char* what;
    // A fill of 0 leaves an unknown character out instead of replacing it: "a", emoji, "z" becomes
    // "az", with '?' it becomes "a?z". Either way the loss is flagged.
    int fill;
    std::string utf8;
    std::string want;
    int want_error;
};

TEST_F(XmlCodeSet, ConversionIntoTheCodeSet) {
    const LossCase cases[] = {
        {"Latin-1 letter", '?', "caf\xC3\xA9", "caf\xE9", 0},
        {"euro with a fill character", '?', "5\xE2\x82\xAC", "5?", 1},
        {"euro dropped with fill 0", 0, "5\xE2\x82\xAC", "5", 1},
        {"four-byte character", '?', "a\xF0\x9F\x98\x80z", "a?z", 1},
        {"four-byte character dropped", 0, "a\xF0\x9F\x98\x80z", "az", 1},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.what);
        use(text_builder());
        // Clears the application's flag before each case, so that a 1 can only come from this
        // case's import and not from the one before.
        sm_prop_set_int(PR_APPLICATION, prop("xml_import_error"), 0);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("fill_character"), c.fill), 0);
        ASSERT_EQ(sm_xml_import(("<t><word>" + c.utf8 + "</word></t>").c_str()), 0);
        EXPECT_EQ(field("word"), c.want);
        EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("xml_import_error")), c.want_error);
        EXPECT_EQ(sm_prop_get_int(widget("word"), prop("xml_import_error")), c.want_error);
        // The original bytes are kept even where the field's text lost a character, so a later
        // export can still write them.
        EXPECT_EQ(std::string(sm_prop_get_x_str(widget("word"), 1, prop("utf8_data"))), c.utf8);
        stack_.pop();
    }
}

TEST_F(XmlCodeSet, WindowsCodeSetHoldsTheEuro) {
    use(text_builder());
    // In this code set the euro has a place of its own, byte 0x80 as in Windows-1252. No fill
    // character is needed and the error flag stays 0.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("codeset"), 2252), 0);
    ASSERT_EQ(sm_xml_import("<t><word>5\xE2\x82\xAC</word></t>"), 0);
    EXPECT_EQ(field("word"), "5\x80");
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("xml_import_error")), 0);
}

// utf8_data through the property interface.
TEST_F(XmlCodeSet, Utf8DataProperty) {
    use(text_builder());
    const int utf8 = prop("utf8_data");
    const ObjectId list = widget("list");
    struct Step {
        const char* what;
        int occurrence;
        const char* set;       // null: no set
        const char* want;      // the text read back
        int want_count;        // items in use afterwards
    };
    // The steps build on one another and must run in this order. The count is the highest
    // occurrence that holds text: setting 4 after 2 gives 4 although 1 and 3 are empty, and
    // emptying 4 brings it back to 2. Reading beyond the array gives an empty text and does not
    // raise the count.
    const Step steps[] = {
        {"nothing stored", 1, nullptr, "", 0},
        {"occurrence 2", 2, "zwei", "zwei", 2},
        {"occurrence 4", 4, "vier", "vier", 4},
        {"occurrence 1 still empty", 1, nullptr, "", 4},
        {"emptying the last lowers the count", 4, "", "", 2},
        {"beyond the texts in use", 9, nullptr, "", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.set != nullptr) {
            ASSERT_EQ(sm_prop_set_x_str(list, s.occurrence, utf8, s.set), 0);
        }
        const char* text = sm_prop_get_x_str(list, s.occurrence, utf8);
        EXPECT_EQ(std::string(text != nullptr ? text : "<null>"), s.want);
        EXPECT_EQ(sm_n_num_occurs("list->utf8_data"), s.want_count);
    }
    // A widget without a store counts 0, any other object -1.
    EXPECT_EQ(sm_n_num_occurs("word->utf8_data"), 0);
    // The -1 keeps an object that cannot hold such texts apart from a widget that merely has none
    // yet, which counts 0.
    EXPECT_EQ(sm_n_num_occurs("@screen('texts')->utf8_data"), -1);
    // The store goes with the next put; not with the import's own puts.
    ASSERT_EQ(sm_i_putfield("list", 1, "x"), 0);
    EXPECT_EQ(sm_n_num_occurs("list->utf8_data"), 0);
    // Clearing the array, or inserting or deleting occurrences, takes it too.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"clearing the array", [] { sm_n_clear_array("list"); }},
        {"clearing the array alone", [] { sm_n_1clear_array("list"); }},
        {"clearing the unprotected fields", [] { sm_cl_unprot(); }},
        {"deleting an occurrence", [] { sm_i_doccur("list", 1, 1); }},
        {"inserting an occurrence", [] { sm_i_ioccur("list", 1, 1); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Imports afresh for every change, since the change before it has just emptied the store.
        // The count of 2 right after the import also shows that the import's own puts leave the
        // texts in place.
        ASSERT_EQ(sm_xml_import("<t><list>a</list><list>b</list></t>"), 0);
        ASSERT_EQ(sm_n_num_occurs("list->utf8_data"), 2);
        change();
        EXPECT_EQ(sm_n_num_occurs("list->utf8_data"), 0);
    }
    // After the clears, inserts and deletes the store can be filled again, and occurrence 2 holds
    // its own text.
    ASSERT_EQ(sm_xml_import("<t><list>a</list><list>b</list></t>"), 0);
    EXPECT_EQ(sm_n_num_occurs("list->utf8_data"), 2);
    EXPECT_EQ(std::string(sm_prop_get_x_str(list, 2, utf8)), "b");
}

}  // namespace
}  // namespace xml_test

namespace xml_test {
namespace {

// Zel reaches the export and import files through the prototyped list.
TEST_F(XmlImport, ZelCallsTheFileFormsByName) {
    // Has to come before the first expression, which finds the import and export functions by
    // name.
    xml_functions_install();
    use(order_builder());
    ost_test::TempDir dir;
    const std::string in = dir.write("in.xml", std::string_view("<order><qty>4</qty><note>from zel</note></order>"));
    const std::string out = dir.file("out.xml");
    // The import runs first and sets note to "from zel"; the assignment then writes the call's
    // result, 0, over it. That is why note ends as "0" while qty keeps the imported 4. The path
    // stands between single quotes in the expression, so it must not contain one itself.
    ASSERT_EQ(calc_math_edit(0, 0, ("note = sm_xml_import_file('" + in + "')").c_str(), nullptr), 0);
    EXPECT_EQ(field("qty"), "4");
    EXPECT_EQ(field("note"), "0");
    ASSERT_EQ(calc_math_edit(0, 0, ("qty = sm_xml_export_file('" + out + "')").c_str(), nullptr), 0);
    EXPECT_EQ(field("qty"), "0");
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    // The file was written before qty received its 0, and it holds the note as the first
    // expression left it.
    EXPECT_NE(text.str().find("<note>0</note>"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace xml_test

namespace xml_test {
namespace {

// Environment variable that tells the two processes apart. The stub test runs only where it is
// set, and the test that starts the child only where it is not, so the child cannot start another
// child.
constexpr const char* kChildMark = "OST_XML_STUB_CHILD";

// Global because the intercept is a plain function without a context argument. It collects each
// message in order, with an empty string for a null text.
std::vector<std::string> g_shown_texts;
int capture_text(const char* text, int) {
    g_shown_texts.emplace_back(text != nullptr ? text : "");
    return 1;
}

// Runs in a child process whose library path starts with the stub folder.
TEST_F(XmlImport, StubLibraryLackingAFunction) {
    if (std::getenv(kChildMark) == nullptr) GTEST_SKIP() << "runs in the child of StubLibraryIsRefused";
    use(order_builder());
    const MsgInterceptHook saved = msg_set_intercept(capture_text);
    EXPECT_EQ(sm_xml_import("<order><qty>1</qty></order>"), -1);
    ASSERT_EQ(g_shown_texts.size(), 1u);
    EXPECT_EQ(g_shown_texts[0], "Function xmlXPathFreeObject not found in libxml2.dll");
    // The next import tries the library again.
    EXPECT_EQ(sm_xml_import("<order><qty>1</qty></order>"), -1);
    EXPECT_EQ(g_shown_texts.size(), 2u);
    msg_set_intercept(saved);
    EXPECT_EQ(field("qty"), "");
}

// The loader reads LD_LIBRARY_PATH when a process starts, so changing it here would have no effect
// on this one; the stub is tried in a child. The test is passed on as a string, so renaming it
// means changing this name too.
TEST(XmlStubLibrary, StubLibraryIsRefused) {
    if (std::getenv(kChildMark) != nullptr) GTEST_SKIP();
    const char* old_path = std::getenv("LD_LIBRARY_PATH");
    // The stub folder goes first so that its library is found before the real one, and the old
    // path stays behind it for other libraries. An empty old path is left out, because a trailing
    // colon would make the loader search the current directory too.
    const std::string path = std::string("LD_LIBRARY_PATH=") + OST_XML2_STUB_DIR +
                             (old_path != nullptr && old_path[0] != '\0' ? std::string(":") + old_path : "");
    EXPECT_EQ(ost_test::run_tests_in_child("XmlImport.StubLibraryLackingAFunction",
                                           {path, std::string(kChildMark) + "=1"}),
              0);
}

}  // namespace
}  // namespace xml_test
