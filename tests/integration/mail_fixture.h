// The mail tests' screen and Simple MAPI library: the screen manager started
// over a scripted terminal, a screen with a field, an array, a word-wrapped
// field and a box named "taken", and the recording "mapi32" library
// (stub/mapi_stub.h) loaded before the transport asks for it.
//
//   field  name   line col len  notes
//   1      note   1    1   20
//   2-4    lines  3    1   10   3 elements
//   5-7    memo   8    1   20   word-wrapped, 3 lines
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sm_screen.h"
#include "stub/mapi_stub.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace mail_test {

class MailTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The recording library's state, cleared for each test.
    static MapiStubState& mapi();
    // Property access by name on an object id.
    static int prop(const char* name);
    static std::string str(ObjectId id, const char* name, int index = 0);
    static int num(ObjectId id, const char* name, int index = 0);
    static int set(ObjectId id, const char* name, const char* value, int index = 0);
    static int set(ObjectId id, const char* name, int value, int index = 0);

    ost_test::StackedScreens stack_;
    ost_test::TempDir dir_;
};

// Starts the screen manager once (the shared start-up of the integration
// tests) and pushes the mail screen.
ScreenRecord* mail_screen_push(ost_test::StackedScreens& stack);

}  // namespace mail_test
