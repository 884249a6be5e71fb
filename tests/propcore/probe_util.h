// Short forms of the property calls for tables of cases: each answers a text,
// the value read, the code a set returned, or "E" and the error of a read
// that failed, so that one case can chain several calls into one expected
// text.
#pragma once

#include <functional>
#include <string>

#include "corevocab_fixture.h"
#include "sm_prop.h"

namespace core_test {

inline std::string read_text(const char* text) {
    return text != nullptr ? std::string(text) : "E" + std::to_string(sm_prop_error());
}
inline std::string read_int(int value) {
    const int error = sm_prop_error();
    return error != 0 ? "E" + std::to_string(error) : std::to_string(value);
}

inline std::string gs(ObjectId o, const char* p) { return read_text(sm_prop_get_str(o, prop(p))); }
inline std::string gsx(ObjectId o, int item, const char* p) { return read_text(sm_prop_get_x_str(o, item, prop(p))); }
inline std::string gsm(ObjectId o, const char* p, int index) {
    return read_text(sm_prop_get_m_str(o, prop(p), index));
}
inline std::string gi(ObjectId o, const char* p) { return read_int(sm_prop_get_int(o, prop(p))); }
inline std::string gix(ObjectId o, int item, const char* p) { return read_int(sm_prop_get_x_int(o, item, prop(p))); }
inline std::string gim(ObjectId o, const char* p, int index) {
    return read_int(sm_prop_get_m_int(o, prop(p), index));
}
inline std::string ss(ObjectId o, const char* p, const char* v) { return std::to_string(sm_prop_set_str(o, prop(p), v)); }
inline std::string ssx(ObjectId o, int item, const char* p, const char* v) {
    return std::to_string(sm_prop_set_x_str(o, item, prop(p), v));
}
inline std::string ssm(ObjectId o, const char* p, int index, const char* v) {
    return std::to_string(sm_prop_set_m_str(o, prop(p), index, v));
}
inline std::string si(ObjectId o, const char* p, int v) { return std::to_string(sm_prop_set_int(o, prop(p), v)); }
inline std::string six(ObjectId o, int item, const char* p, int v) {
    return std::to_string(sm_prop_set_x_int(o, item, prop(p), v));
}
inline std::string sim(ObjectId o, const char* p, int index, int v) {
    return std::to_string(sm_prop_set_m_int(o, prop(p), index, v));
}

// Texts joined in the order written (the operands of + are evaluated in no
// fixed order, those of << from left to right).
struct Seq {
    std::string text;
    Seq& operator<<(const std::string& more) {
        text += more;
        return *this;
    }
    operator std::string() const { return text; }
};

// One row of a table: what the caller does (run) and what comes back.
struct ProbeCase {
    const char* what;
    std::function<std::string()> run;
    std::string want;
};

inline void run_cases(const std::vector<ProbeCase>& cases) {
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(), c.want);
    }
}

}  // namespace core_test
