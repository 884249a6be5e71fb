// Fuzz target: any text as a script of the window layer's text form; a text
// that reads is run against a window with a child, so that paths, places and
// sizes from the text reach the layer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "winsys/testing.h"

namespace {

LRESULT CALLBACK fuzz_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    winsys::Script script;
    std::string error;
    if (!winsys::parse_script(text, &script, &error)) return 0;
    winsys::reset();
    winsys::set_failure_handler([](const std::string&) {});
    WNDCLASSA wc{};
    wc.lpfnWndProc = fuzz_proc;
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "ostform";
    RegisterClassA(&wc);
    HWND form = CreateWindowExA(0, "ostform", "cust", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
    CreateWindowExA(0, "ostform", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, form,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(3)), nullptr, nullptr);
    DragAcceptFiles(form, TRUE);
    winsys::run_script(script);
    return 0;
}
