// The recording chart library (see sti32_record.h). The window layer's
// drawing calls are resolved in the test program that loads it.
#include "tests/mswin/record/sti32_record.h"

#include "winsys/win32.h"

namespace {

// Plays the chart library: sti32_entry turns an ordinal into a function, and each function logs
// its call and returns the answer the test preset. The log is also state, since draw looks in it
// for its device context.
Sti32Record& record() {
    static Sti32Record r;
    return r;
}

int device_context(const char* name, const Sti32DeviceContext* device) {
    Sti32RecordedCall call;
    call.ordinal = STI32_DEVICE_CONTEXT;
    call.text = name != nullptr ? name : "(null)";
    // Copied, so the record outlives the caller's structure; without a device the context stays
    // null.
    if (device != nullptr) call.device = *device;
    record().calls.push_back(call);
    return record().device_answer;
}

// The device of the last device-context call.
HDC current_device() {
    // Searched from the newest call back: after devices A and B, draw fills B. If the newest call
    // had no context, nothing is filled.
    for (auto it = record().calls.rbegin(); it != record().calls.rend(); ++it)
        if (it->ordinal == STI32_DEVICE_CONTEXT) return static_cast<HDC>(it->device.context);
    return nullptr;
}

int draw(int a, int, int, int, int, int, int, int, int) {
    Sti32RecordedCall call;
    call.ordinal = STI32_DRAW;
    call.numbers = {a};
    record().calls.push_back(call);
    if (HDC dc = current_device()) {
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(record().draw_colour));
        RECT all{0, 0, 10000, 10000};
        FillRect(dc, &all, brush);
        // The brush belongs to this call; undeleted, one would be left over from each draw.
        DeleteObject(brush);
    }
    return record().draw_answer;
}

int export_metafile(const char* file, int mode, int width, int height) {
    Sti32RecordedCall call;
    call.ordinal = STI32_EXPORT_TO_METAFILE;
    call.text = file != nullptr ? file : "(null)";
    call.numbers = {mode, width, height};
    record().calls.push_back(call);
    return record().export_answer;
}

}  // namespace

// The caller must cast the pointer back to the function's exact signature. An ordinal not served
// gives null.
extern "C" __attribute__((visibility("default"))) void* sti32_entry(int ordinal) {
    switch (ordinal) {
        case STI32_DEVICE_CONTEXT: return reinterpret_cast<void*>(device_context);
        case STI32_DRAW: return reinterpret_cast<void*>(draw);
        case STI32_EXPORT_TO_METAFILE: return reinterpret_cast<void*>(export_metafile);
        default: return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) Sti32Record* sti32_record() { return &record(); }
