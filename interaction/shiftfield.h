// Shifting fields and the two screen-file records through which a screen
// defines its shifting and scrolling fields and the initial contents of
// their occurrences.
//
// A shifting field keeps a value longer than its length (the shift record,
// extension 256, screens/screenrec.h) and shows the window of it that starts
// at its shift offset. The exported shift functions are in include/sm_scroll.h.
//
// Record type 13, scrolling and shifting data; the record header's count is
// the number of entries, 8 bytes each:
//   0  field number (2), any element of the field
//   2  maximum occurrences (2); 0 unlimited (written for 32767 or more)
//   4  scroll increment; non-zero makes the field a scrolling array
//   5  array flags (0x01 scroll-bar mode, 0x08 no indicators, 0x20 circular;
//      0x04 is ignored)
//   6  shifting length (the field length when the field does not shift)
//   7  shift increment (0 when not shifting)
// Record type 22, initial data; the count is the number of entries:
//   0  entry length L (2), these six bytes included
//   2  field number (2)
//   4  occurrence (2); 0 the hidden part of a shifting field's value
//   6  the text, L - 7 characters, and a NUL byte
// Both readers check every entry against the record and the screen before
// use: a damaged record gives -1, never a read or write out of bounds.
// The writers are part writers of the screen writer (screens/scrwrite.cpp).
// One thread.
#pragma once

#include <cstdint>

#include "screens/scrread.h"

struct FieldRecord;
struct ElementRecord;

// Sizes and flags of the stored records.
constexpr int SCR_SCROLL_ENTRY = 8;
constexpr int SCR_VALUE_ENTRY_HEAD = 6;
constexpr int SCR_MAX_STORED = 32767;       // a maximum this large or larger is written as 0
constexpr uint8_t SCR_SCROLL_FLAG_IGNORED = 0x04;

// Sets a shifting field's offset (clamped to 0 .. shifting length - length):
// the presentation layer hears of it, the shift indicators are updated and
// the elements repainted. The offset now in effect; 0 for a field that does
// not shift.
int fld_shift_offset_set(FieldRecord* field, ElementRecord* element, int offset);
// Moves a shifting field's window just far enough that the character at
// offset shows; the presentation layer hears of a move and the elements are
// repainted. The shift offset now in effect (the field's offset, unchanged,
// for a field that does not shift).
int fld_shift_to_show(FieldRecord* field, ElementRecord* element, int offset);

// The reader of record type 13; 0, -1 for a damaged record or a read error,
// -5 without memory (the fields stay as far as they got).
int shift_record_read(ScrReadContext* context, const KvRecordHeader* record);
// The reader of record type 22; 0, or -1 for a damaged record or a read error
// (entries already applied stay).
int init_data_read(ScrReadContext* context, const KvRecordHeader* record);
