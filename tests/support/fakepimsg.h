// The message dialog and help viewer of the recording fake driver
// (fakepidriver.h), as the Windows driver answers them.
//
//   ost_test::FakePiDriver fake;
//   ost_test::FakePiMsg msg(fake);     // handlers for 2560, 3084 and 3086
//   msg.button = SM_IDYES;             // the button the user will press
//   ... sm_message_box(...) answers SM_IDYES
//
// Op 2560 (show the dialog) keeps the dialog's type and texts and, while a
// button is set, pushes that button's key ('0' plus its code) into the input
// queue as the driver's dialog does when the user presses it. Op 3086 fills
// the hook-slot record with sm_dynatext_help_hook and answers 1 (the driver
// offers its help hook); with offer_help_hook cleared it fills nothing and
// answers 0. Op 3084 (open a help topic) records its three texts. The call log
// of every op also decodes these records.
//
// The handlers go with the object.
#pragma once

#include <string>
#include <vector>

namespace ost_test {

class FakePiDriver;

// One dialog shown (op 2560).
struct FakeShownDialog {
    int type;
    int kind;
    std::string text;
    std::string title;
};

// One help topic opened (op 3084); the directory is "<null>" when none.
struct FakeHelpOpen {
    std::string directory;
    std::string book;
    std::string topic;
};

class FakePiMsg {
public:
    explicit FakePiMsg(FakePiDriver& driver);
    ~FakePiMsg();
    FakePiMsg(const FakePiMsg&) = delete;
    FakePiMsg& operator=(const FakePiMsg&) = delete;

    // The button code pressed when a dialog is shown; 0 presses nothing.
    int button = 0;
    // Whether op 3086 offers the driver's help hook.
    bool offer_help_hook = true;

    const std::vector<FakeShownDialog>& dialogs() const { return dialogs_; }
    const std::vector<FakeHelpOpen>& help_opened() const { return help_; }

private:
    FakePiDriver& driver_;
    std::vector<FakeShownDialog> dialogs_;
    std::vector<FakeHelpOpen> help_;
};

}  // namespace ost_test
