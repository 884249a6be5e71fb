// The chart library libsti32 and the runtime's view of it: the library's
// name, its one exported lookup from an operation's ordinal to its entry
// point, the ordinals, and the signature of each operation.
//
// The runtime loads the library by name at run time (never links it) and
// imports every operation through the lookup. Every operation answers an int;
// a negative answer is a refusal or a failure. The library keeps one current
// chart.
//
// A recording mode, for tests: when the environment variable
// STI32_RECORD names a file, every operation appends one line to it,
//   <name>(<arguments>) = <result>
// with texts in double quotes and the arguments separated by ", ".
#pragma once

constexpr const char* STI32_LIBRARY = "libsti32";
constexpr const char* STI32_LOOKUP = "sti32_entry";
constexpr const char* STI32_RECORD_VARIABLE = "STI32_RECORD";

// The lookup: the entry point of an ordinal, or null for an ordinal the
// library does not serve.
using Sti32Lookup = void* (*)(int ordinal);
extern "C" void* sti32_entry(int ordinal);

// Ordinals.
enum Sti32Ordinal : int {
    STI32_BEGIN = 8,
    STI32_END = 21,
    STI32_NEW = 99,
    STI32_OPEN = 31,
};

// Begin: -1 unless the environment variable IPT names a directory that holds
// the file "grafcap". End, New: 0.
using Sti32Void = int (*)();
// Open (chart file, 0).
using Sti32Open = int (*)(const char* file, int mode);
