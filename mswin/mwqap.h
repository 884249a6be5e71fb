// The test-automation agent: when the "QAP" option is on, the agent library
// "assist" is loaded and the class functions of four window classes (Control,
// ChildWin, MainWin, CustomWin) are registered with it; the agent calls them
// to read and set properties of the objects behind windows and to reach grid
// cells.
//
// One thread: the agent calls the handlers during message processing.
#pragma once

#include <cstdint>

// One argument of a class-function call: the value sits in the second 8 bytes
// (a 32-bit integer, a pointer to NUL-terminated text, or a double).
struct MwQapArgument {
    int32_t type;
    int32_t reserved;
    union {
        int32_t integer;
        const char* text;
        double real;
    } value;
};
static_assert(sizeof(MwQapArgument) == 16);

// The call record the agent hands a class function: the window it addresses
// first, the argument array fourth.
struct MwQapCall {
    uint32_t window;
    int32_t second;
    int32_t third;
    MwQapArgument* arguments;
};

// A class function: the call record; answers what its return call answered.
using MwQapHandler = int (*)(MwQapCall* call);

// Type codes of registrations.
inline constexpr int MW_QAP_INTEGER = 17;
inline constexpr int MW_QAP_REAL = 18;
inline constexpr int MW_QAP_STRING = 19;
inline constexpr int MW_QAP_STRING_LIST = 128 + MW_QAP_STRING;
inline constexpr int MW_QAP_ARGUMENT = 256;  // added to a type code for an argument

// Whether the "QAP" option of "Ostrivans Options" is on: its value begins with
// "t", "T", "y", "Y" or "1".
bool mw_qap_wanted();

// Loads the agent and registers the class functions (once per run). Does
// nothing when the library or one of its entry points is missing, or when its
// initialisation refuses.
void mw_qap_init();

// Tells the agent the run ends (when it was loaded with that entry).
void mw_qap_term();
