// The help viewer call of the application's functions (see appfuncs.h).
#include "app/appfuncs.h"
#include "winsys/win32.h"

namespace {

constexpr UINT kHelpContext = 0x0001;   // WinHelp: a topic by its context number
constexpr UINT kHelpContents = 0x0003;  // WinHelp: the file's contents

}  // namespace

void app_help_open(const char* file, long context) {
    const UINT command = context != 0 ? kHelpContext : kHelpContents;
    WinHelpA(GetFocus(), file, command, context != 0 ? static_cast<ULONG_PTR>(context) : 0);
}
