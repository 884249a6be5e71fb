// The recording test agent (see assist_record.h).
#include "tests/mswin/record/assist_record.h"

#include <cstdarg>
#include <cstdio>

// Plays the test agent: each entry point notes its call in one record, which the test reads and
// presets through assist_record. Setup calls go to events, class functions to registrations, and
// returned values to answers. The macro exports plain C names, so they can be looked up in the
// loaded library.
#define ASSIST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AssistRecord& record() {
    static AssistRecord r;
    return r;
}

// Answers the running count, 1 for the first value and 3 for the third, so the result is never 0.
int answered(const std::string& what) {
    record().answers.push_back(what);
    return static_cast<int>(record().answers.size());
}

}  // namespace

ASSIST_EXPORT AssistRecord* assist_record() { return &record(); }

ASSIST_EXPORT int QAP_InitializeV(int version) {
    record().events.push_back("init " + std::to_string(version));
    return record().init_answer;
}

ASSIST_EXPORT void QAP_Terminate() { record().events.push_back("terminate"); }

ASSIST_EXPORT int QAP_RegisterClassFun(const char* class_name, const char* function, MwQapHandler handler,
                                       int returns, int count, ...) {
    AssistRegistration r;
    r.class_name = class_name;
    r.function = function;
    r.handler = handler;
    r.returns = returns;
    va_list types;
    va_start(types, count);
    // The caller must pass exactly count values of type int after count; va_arg cannot check this.
    for (int k = 0; k < count; ++k) r.arguments.push_back(va_arg(types, int));
    va_end(types);
    record().registrations.push_back(r);
    return 1;
}

ASSIST_EXPORT int QAP_RouteAllClassFun(const char* class_name) {
    record().events.push_back(std::string("route ") + class_name);
    return 1;
}

#ifndef ASSIST_WITHOUT_RETURN_NULL
ASSIST_EXPORT int QAP_ReturnNull(int) { return answered("null"); }
#endif
ASSIST_EXPORT int QAP_ReturnBoolean(int, int value) { return answered("boolean " + std::to_string(value)); }
ASSIST_EXPORT int QAP_ReturnInteger(int, int value) { return answered("int " + std::to_string(value)); }
ASSIST_EXPORT int QAP_ReturnReal(int, double value) {
    char text[64];
    // %g keeps six significant digits: 1.5 gives "real 1.5", 1234567 gives "real 1.23457e+06".
    std::snprintf(text, sizeof text, "real %g", value);
    return answered(text);
}
ASSIST_EXPORT int QAP_ReturnString(int, const char* text) { return answered(std::string("string ") + text); }
ASSIST_EXPORT int QAP_ReturnListOpen(int) { return answered("list"); }
ASSIST_EXPORT int QAP_ReturnListClose(int) { return answered("end"); }
