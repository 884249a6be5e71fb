// What the recording PDF output library saw, shared by the library and the
// tests that load it in place of the real one.
#pragma once

#include <string>
#include <vector>

struct PdfRecord {
    std::vector<int> operations;        // every operation, in order
    std::vector<std::string> opened;    // font names asked for by operation 6
    std::vector<std::string> loaded;    // font files loaded by operations 8 and 9
    std::string encoding;               // the last encoding chosen by operation 23
    int fail_operation = -1;            // this operation raises a library error
    unsigned long error_code = 0, error_detail = 0;

    int count(int operation) const {
        int n = 0;
        for (int op : operations) n += op == operation ? 1 : 0;
        return n;
    }
};

using PdfRecordAccess = PdfRecord* (*)();
