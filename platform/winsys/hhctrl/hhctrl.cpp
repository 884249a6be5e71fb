// The help viewer's stand-in: HtmlHelpA is recorded with its arguments and has
// no other effect. As the viewer does, it answers its window (here the
// caller's, or the desktop) for a named file and null without one.
#include <string>

#include "winsys/win32.h"

extern "C" __attribute__((visibility("default"))) HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command,
                                                                 DWORD_PTR data) {
    std::string arguments = file != nullptr ? std::string("\"") + file + "\"" : std::string("null");
    arguments += ", " + std::to_string(command) + ", " + std::to_string(data);
    winsys_record_call("HtmlHelpA", arguments.c_str());
    if (file == nullptr || *file == '\0') return nullptr;
    return caller != nullptr ? caller : GetDesktopWindow();
}
