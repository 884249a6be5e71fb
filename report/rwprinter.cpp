// The printer device; see rwprinter.h.
#include "report/rwprinter.h"

#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwrequest.h"

namespace {

constexpr int RW_MSG_PRINTER = 85;

}  // namespace

RwHandle rw_printer_device_open(int kind, RwRunRequest* request) {
    if (kind != RW_PRINTER_VIEW || request == nullptr) {
        // Printing comes with the printer settings.
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_PRINTER));
        return 0;
    }
    // The page settings are the invocation's; the metafile keeps them for
    // whatever device plays it later.
    RwRunRequest view = *request;
    view.driver = "rwmetafile";
    view.device_file = nullptr;
    view.spool = nullptr;
    view.printer = nullptr;
    const RwHandle device = rw_device_open(0, &view);
    request->page = view.page;
    request->overwrite = view.overwrite;
    return device;
}
