// The plain clipboard, local to the process: one list of (format, handle)
// entries in the order they were set. Opening takes it for one window (or
// none); only while it is open can it be emptied, filled, read or listed.
// Emptying frees the blocks it holds: a metafile picture's block and its
// metafile. Formats registered by name are atoms from 0xC000, shared with
// registered window messages, so one name (in any case) gives one value.
#include <algorithm>

#include "core/world.h"

namespace ws {

namespace {

Clipboard& board() { return world().clipboard; }

void free_entry(const ClipboardEntry& e) {
    if (e.data == nullptr) return;
    if (e.format == CF_METAFILEPICT) {
        size_t available = 0;
        const void* p = GlobalLock(e.data);
        if (p != nullptr && global_bounds(p, &available) && available >= sizeof(METAFILEPICT)) {
            METAFILEPICT pict{};
            std::memcpy(&pict, p, sizeof pict);
            if (pict.hMF != nullptr) DeleteMetaFile(pict.hMF);
        }
        if (p != nullptr) GlobalUnlock(e.data);
    }
    GlobalFree(e.data);
}

std::vector<ClipboardEntry>::iterator entry_of(UINT format) {
    auto& list = board().entries;
    return std::find_if(list.begin(), list.end(), [format](const ClipboardEntry& e) { return e.format == format; });
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

BOOL OpenClipboard(HWND owner) {
    Clipboard& c = board();
    if (c.open) return FALSE;
    if (owner != nullptr && window_of(owner) == nullptr) return FALSE;
    c.open = true;
    c.opener = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& c = board();
    if (!c.open) return FALSE;
    c.open = false;
    c.opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& c = board();
    if (!c.open) return FALSE;
    for (const ClipboardEntry& e : c.entries) free_entry(e);
    c.entries.clear();
    c.owner = c.opener;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& c = board();
    if (!c.open || format == 0) return nullptr;
    auto it = entry_of(format);
    if (it != c.entries.end()) {
        if (it->data != data) free_entry(*it);
        it->data = data;
    } else {
        c.entries.push_back({format, data});
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& c = board();
    if (!c.open) return nullptr;
    auto it = entry_of(format);
    return it != c.entries.end() ? it->data : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) { return entry_of(format) != board().entries.end() ? TRUE : FALSE; }

UINT EnumClipboardFormats(UINT format) {
    Clipboard& c = board();
    if (!c.open) return 0;
    if (format == 0) return c.entries.empty() ? 0 : c.entries.front().format;
    auto it = entry_of(format);
    if (it == c.entries.end() || ++it == c.entries.end()) return 0;
    return it->format;
}

int CountClipboardFormats() { return static_cast<int>(board().entries.size()); }

HWND GetClipboardOwner() { return window_of(board().owner) != nullptr ? board().owner : nullptr; }

HWND GetOpenClipboardWindow() { return board().open ? board().opener : nullptr; }

UINT RegisterClipboardFormatA(LPCSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name) || *name == '\0') return 0;
    return RegisterWindowMessageA(name);
}

int GetClipboardFormatNameA(UINT format, LPSTR buffer, int size) {
    if (format < 0xC000 || format > 0xFFFF) return 0;
    return static_cast<int>(GlobalGetAtomNameA(static_cast<ATOM>(format), buffer, size));
}

}  // extern "C"
