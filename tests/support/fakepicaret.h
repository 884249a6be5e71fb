// The caret operations in the recording fake driver's log.
//
//   ost_test::FakePiDriver fake;
//   ost_test::decode_caret_ops(fake);
//   ... pi_caret_sync() ...
//   const FakePiCall& placed = fake.calls_of(PI_OP_CARET_PLACE).back();
//   // placed.object: the display; placed.values: flags, occurrence,
//   // position, wrap offset; placed.arg: the widget kind
//
// Op 2819 logs its placement block (the display as the object, then the
// flags, the occurrence, the position and the wrap offset), op 2816 the
// display whose caret rectangle is asked, op 3330 the screen. Ops 2817, 2818
// and 3078 carry no block: the log's argument is their value. The decoders
// stay with the fake.
#pragma once

namespace ost_test {

class FakePiDriver;

void decode_caret_ops(FakePiDriver& fake);

}  // namespace ost_test
