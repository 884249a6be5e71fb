// BSTRs: a 4-byte byte length, the UTF-16 characters and a zero character,
// in one block allocated with malloc; the BSTR points at the characters.
#include <cstdlib>
#include <cstring>

#include "com/oleauto.h"

namespace {

constexpr size_t kLengthBytes = 4;

// One block for `bytes` bytes of characters; the characters are zero.
BSTR bstr_alloc(size_t bytes) {
    // Larger requests give null, so the added prefix, terminator and spare byte cannot wrap the
    // size, and the length fits its 32-bit field.
    if (bytes > 0x7FFFFFF0u) return nullptr;
    // calloc supplies the terminator. The spare byte serves odd byte lengths: with 3 bytes, the
    // aligned character at offset 4 still lies inside the block and reads as zero.
    auto* block = static_cast<unsigned char*>(std::calloc(1, kLengthBytes + bytes + sizeof(OLECHAR) + 1));
    if (!block) return nullptr;
    uint32_t length = static_cast<uint32_t>(bytes);
    std::memcpy(block, &length, kLengthBytes);
    return reinterpret_cast<BSTR>(block + kLengthBytes);
}

unsigned char* bstr_block(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kLengthBytes; }

size_t wide_length(const OLECHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

extern "C" BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    BSTR out = bstr_alloc(static_cast<size_t>(length) * sizeof(OLECHAR));
    // A null text is no error: the string keeps its requested length and stays all zeros.
    if (out && text) std::memcpy(out, text, static_cast<size_t>(length) * sizeof(OLECHAR));
    return out;
}

extern "C" BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(wide_length(text)));
}

extern "C" BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
    BSTR out = bstr_alloc(length);
    if (out && bytes) std::memcpy(out, bytes, length);
    return out;
}

extern "C" int SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return 0;
    BSTR fresh = SysAllocString(text);
    // Null text yields a null string and counts as success; a failed allocation returns here with
    // the old string untouched.
    if (text && !fresh) return 0;
    // The old string goes only after the copy is made, so text may point into *target.
    SysFreeString(*target);
    *target = fresh;
    return 1;
}

extern "C" void SysFreeString(BSTR text) {
    if (text) std::free(bstr_block(text));
}

extern "C" UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    uint32_t length = 0;
    std::memcpy(&length, bstr_block(text), kLengthBytes);
    return length;
}

// Rounds down for odd byte lengths: 5 bytes count as 2 characters.
extern "C" UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }
