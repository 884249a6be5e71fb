// What the runtime prints to its error output (sm_err_print) while a test
// looks: the capture installs itself as the output hook and puts the
// previous hook back when it goes. One capture at a time.
#pragma once

#include <string>

#include "sm_msg.h"

namespace ost_test {

class ErrPrintCapture {
public:
    ErrPrintCapture();
    ~ErrPrintCapture();
    ErrPrintCapture(const ErrPrintCapture&) = delete;
    ErrPrintCapture& operator=(const ErrPrintCapture&) = delete;
    // Everything printed so far, each line end as "\n".
    const std::string& text() const { return text_; }

private:
    static int print(const char* text, int line_end);
    std::string text_;
    sm_err_print_hook previous_;
};

}  // namespace ost_test
