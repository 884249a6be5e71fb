// Files dropped on windows (the script's drop_files step) and the drop
// handle that WM_DROPFILES carries.
//
// A drop handle is a global memory block laid out as Win32's DROPFILES
// record followed by the names:
//
//   offset  size  field
//   0       4     offset of the first name (20)
//   4       4     drop point x, client coordinates of the receiving window
//   8       4     drop point y
//   12      4     1 when the point lies outside the client area
//   16      4     0: the names are narrow
//   20      ...   each name ending with a zero byte, then one more zero byte
//
// The reader checks every offset against the block's size, so a damaged or
// foreign block answers 0 and is never read past its end.
#include <cstring>
#include <string>
#include <vector>

#include "core/world.h"
#include "platform/littleendian.h"
#include "winsys/shellapi.h"

namespace ws {

namespace {

constexpr size_t kHeader = 20;

// The names of a drop handle; false for a block that is not one.
bool read_drop(HDROP drop, std::vector<std::string>* names, POINT* point, bool* outside) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    const size_t size = GlobalSize(block);
    if (size < kHeader + 1) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) return false;
    bool ok = false;
    const uint32_t first = le_get_u32(bytes, 0);
    if (first >= kHeader && first < size && le_get_u32(bytes, 16) == 0) {
        if (point != nullptr) *point = {static_cast<LONG>(le_get_u32(bytes, 4)), static_cast<LONG>(le_get_u32(bytes, 8))};
        if (outside != nullptr) *outside = le_get_u32(bytes, 12) != 0;
        size_t at = first;
        ok = true;
        while (at < size && bytes[at] != 0) {
            const void* end = std::memchr(bytes + at, 0, size - at);
            if (end == nullptr) {
                ok = false;
                break;
            }
            const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (bytes + at));
            if (names != nullptr) names->emplace_back(reinterpret_cast<const char*>(bytes + at), length);
            at += length + 1;
        }
        if (at >= size) ok = false;
    }
    GlobalUnlock(block);
    return ok;
}

}  // namespace

// Drops the files at the screen point: the window under it, or its nearest
// ancestor that accepts files, gets WM_DROPFILES posted. False when no window
// accepts them.
bool drop_files_at(POINT screen_point, const std::vector<std::string>& files) {
    HWND hwnd = WindowFromPoint(screen_point);
    while (hwnd != nullptr && !(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
        hwnd = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (hwnd == nullptr) return false;
    size_t size = kHeader + 1;
    for (const std::string& f : files) size += f.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr) return false;
    uint8_t* bytes = static_cast<uint8_t*>(GlobalLock(block));
    POINT p = screen_point;
    ScreenToClient(hwnd, &p);
    RECT client{};
    GetClientRect(hwnd, &client);
    le_put_u32(bytes, 0, static_cast<uint32_t>(kHeader));
    le_put_u32(bytes, 4, static_cast<uint32_t>(p.x));
    le_put_u32(bytes, 8, static_cast<uint32_t>(p.y));
    le_put_u32(bytes, 12, PtInRect(&client, p) ? 0u : 1u);
    le_put_u32(bytes, 16, 0);
    size_t at = kHeader;
    for (const std::string& f : files) {
        std::memcpy(bytes + at, f.c_str(), f.size() + 1);
        at += f.size() + 1;
    }
    GlobalUnlock(block);
    PostMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    return true;
}

}  // namespace ws

using namespace ws;

extern "C" {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    if (!IsWindow(hwnd)) return;
    const LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    SetWindowLongA(hwnd, GWL_EXSTYLE,
                   accept ? (ex | static_cast<LONG>(WS_EX_ACCEPTFILES)) : (ex & ~static_cast<LONG>(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    std::vector<std::string> names;
    if (!read_drop(drop, &names, nullptr, nullptr)) return 0;
    if (index == 0xFFFFFFFF) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    const std::string& name = names[index];
    if (buffer == nullptr) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    POINT p{0, 0};
    bool outside = true;
    if (point == nullptr || !read_drop(drop, nullptr, &p, &outside)) return FALSE;
    *point = p;
    return outside ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(reinterpret_cast<HGLOBAL>(drop)); }

}  // extern "C"
