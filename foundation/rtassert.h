// The one report of a broken invariant: a programming error that the runtime
// cannot carry on from (a handle whose magic word is wrong, a vector whose
// size passed its capacity).
#pragma once

// Writes "Assertion failed: CONDITION (MODULE)" to the error output and ends
// the process with abort().
[[noreturn]] void rt_assert_failed(const char* condition, const char* module);
