// Fuzz target: any text imported as an XML document into a screen whose
// fields, box, grid-less array and attributes the screen builder of the tests
// makes (tag "doc"; a box "grp" around fields "a" and "b", an array "n" of
// three elements scrolling to ten, a word-wrapped field "w"). libxml2 parses
// the text; the import must refuse what it cannot take with a status, never
// write past a field, an occurrence or an attribute text.
#include <cstdint>
#include <string>

#include "props/corevocab.h"
#include "screens/screenrec.h"
#include "sm_xml.h"
#include "support/screenbuilder.h"

namespace {

constexpr int kCodeXmlTag = 122;

bool prepare() {
    static ost_test::StackedScreens screens;
    pr_core_register();
    ost_test::ScreenBuilder b("doc", 24, 80);
    b.attr(kCodeXmlTag, "doc");
    b.box(1, 0, 4, 40).box_flags(BOX_BOX).attr(kCodeXmlTag, "grp");
    b.field("a", 2, 2, 8).widget(2).attr(kCodeXmlTag, "a");
    b.field("b", 3, 2, 8).widget(2).attr(kCodeXmlTag, "b");
    b.field("n", 6, 2, 5).widget(2).array(3).scrolling(10).attr(kCodeXmlTag, "n");
    b.field("w", 10, 2, 20).widget(3).array(3).wordwrap().attr(kCodeXmlTag, "w");
    screens.push(b.build());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready) return 0;
    const std::string document(reinterpret_cast<const char*>(data), size);
    sm_xml_import(document.c_str());
    return 0;
}
