// The driver's side of in-field editing for the recording fake driver
// (fakepidriver.h): a text selection per widget, the clipboard and the visual
// lines of word-wrapped fields.
//
//   ost_test::FakePiDriver fake;
//   ost_test::FakePiEdit edit(fake);
//   edit.select(display, {0, 2, 0, 5});       // op 515 reports it
//   edit.clipboard = "x\ny\nz";              // op 512 hands it over
//   edit.refuse_copy = true;                 // op 514 fails
//
// Op 515 fills the block from the selection of the block's display (and
// answers 1), or answers 0 when it has none; 516 stores the block's range as
// the selection, 517 removes it when the block says one exists (flag 0x2),
// as the driver does. Ops 512 and 521 hand over the clipboard or the dragged
// text with "\n" as the line break; 513 and 522 take it back.
// Op 514 records the selection copied and its text, read from the field as
// the control shows it: the occurrences' texts joined by "\n" for a widget
// that shows the whole array, the element's own text otherwise, the text
// offsets of a word-wrapped field. Ops 3091 and 3092 lay the text out in
// visual lines of line_width characters. Every call of these operations is
// logged with its block's values: flags, then first occurrence, start, last
// occurrence, end, wrap start and wrap end.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PiFieldDisplay;

namespace ost_test {

class FakePiDriver;

struct FakeSelection {
    int first_occurrence = 0;
    int start = 0;
    int last_occurrence = 0;
    int end = 0;
    int wrap_start = 0;
    int wrap_end = 0;
    bool operator==(const FakeSelection&) const = default;
};

class FakePiEdit {
public:
    explicit FakePiEdit(FakePiDriver& driver);
    ~FakePiEdit();
    FakePiEdit(const FakePiEdit&) = delete;
    FakePiEdit& operator=(const FakePiEdit&) = delete;

    void select(const PiFieldDisplay* display, const FakeSelection& selection) { selections_[display] = selection; }
    void deselect(const PiFieldDisplay* display) { selections_.erase(display); }
    // The selection of a display, null when it has none.
    const FakeSelection* selection(const PiFieldDisplay* display) const;

    std::string clipboard;        // op 512
    std::string dragged;          // op 521
    bool refuse_copy = false;     // op 514 answers 1
    bool refuse_paste = false;    // ops 512 and 521 hand over no text
    bool refuse_lines = false;    // op 3091 answers 1
    bool refuse_line_move = false;  // op 3092 answers 1
    int line_width = 10;          // characters of a visual line
    int text_length = 1000;       // op 3092 stays within 0..text_length

    std::vector<FakeSelection> copies;   // op 514: the ranges copied
    std::vector<std::string> copied;     // ... and their texts
    int texts_out = 0;                   // handed over and not yet taken back

private:
    FakePiDriver& driver_;
    std::map<const PiFieldDisplay*, FakeSelection> selections_;
};

}  // namespace ost_test
