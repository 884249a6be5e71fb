// A recording test agent under the agent library's name, for the driver's
// test-agent tests: its eleven entry points record each call, and the class
// functions registered with it can be called by the test with a call record.
// Built a second time without QAP_ReturnNull (ASSIST_WITHOUT_RETURN_NULL).
#pragma once

#include <string>
#include <vector>

#include "mswin/mwqap.h"

struct AssistRegistration {
    std::string class_name;
    std::string function;
    MwQapHandler handler = nullptr;
    int returns = 0;
    std::vector<int> arguments;
};

struct AssistRecord {
    std::vector<std::string> events;  // "init 2", "route Control", "terminate"
    std::vector<AssistRegistration> registrations;
    std::vector<std::string> answers;  // "int 5", "real 1.5", "string text", "list", "end"
    int init_answer = 1;
};

// The record the library keeps (exported as "assist_record").
using AssistRecordAccess = AssistRecord* (*)();
