// The file names a Windows library name is looked up under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dynlib.h"

namespace {

// The wanted names stand in the order in which they are to be tried; an empty list means that
// there is no file to look for.
struct CandidateCase {
    const char* what;
    const char* name;
    std::vector<std::string> want;
};

const CandidateCase kCandidateCases[] = {
    {"a plain dll name", "velpdf32.dll", {"libvelpdf32.so", "velpdf32.so"}},
    {"no extension", "odbc32", {"libodbc32.so", "odbc32.so"}},
    {"a directory with backslashes", "C:\\lib\\x.dll", {"C:/lib/libx.so", "C:/lib/x.so"}},
    {"another extension stays", "libc.so.6", {"libc.so.6"}},
    {"the program itself", "KERNEL32.DLL", {}},
    {"libxml2 also under its run-time name", "libxml2.dll", {"liblibxml2.so", "libxml2.so", "libxml2.so.2"}},
    {"in any case", "LIBXML2.DLL", {"libLIBXML2.so", "LIBXML2.so", "libxml2.so.2"}},
};

TEST(DynlibCandidates, NamesTriedInOrder) {
    for (const CandidateCase& c : kCandidateCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dynlib_candidates(c.name), c.want);
    }
}

}  // namespace
