// The screens the XML tests work on, after the screen manager's own start-up
// over a scripted terminal.
//
// The golden screen (tag "doc", code set ISO-8859-1):
//
//   object    name    line col len  xml
//   box               1-4  0-40     tag "address"
//   field     street  2    2   12   tag "street"
//   field     city    3    2   12   tag "city"
//   field     pp      5    50  6    tag "pp", a prefix and a postfix line
//   field     items   6-8  2   5    tag "item", 3 elements, 10 occurrences
//   grid      rows    10-13 0-40    tag "rows"; columns a (tag "a"), b (tag "b")
//   deck              15-22 0-60    tag "deck"; cards one (tag "first"), two ("second")
//   field     c1      17   2   5    on card one, tag "c1"
//   field     c2      18   2   5    on card two, tag "c2"
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "corevocab_fixture.h"
#include "props/objid.h"
#include "support/screenbuilder.h"

namespace xml_test {

using core_test::prop;
using core_test::start_screen_manager;

// The builder of the golden screen, before its values are put.
ost_test::ScreenBuilder golden_builder();
// Puts the golden screen's values into the current screen.
void golden_values();
// The document the golden screen exports.
std::string golden_document();

class XmlScreen : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pushes a screen, which becomes the current one.
    ScreenRecord* use(const ost_test::ScreenBuilder& builder);
    ObjectId screen_id() const;
    ObjectId widget(const char* name) const;
    // The text export of the current screen, or "<null>".
    static std::string exported();
    static std::string field(const char* name, int occurrence = 1);

    ost_test::StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    int saved_codeset_ = 0;
};

}  // namespace xml_test
