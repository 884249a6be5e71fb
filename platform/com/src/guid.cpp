// The text form of GUIDs: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#include <cstdio>

#include "com/oleauto.h"

namespace {

// 32 hexadecimal digits, 4 hyphens and 2 braces, without a terminator.
constexpr size_t kGuidTextLength = 38;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at text[at]; false on any other character.
bool read_hex(std::string_view text, size_t at, int digits, uint32_t* out) {
    uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        int d = hex_digit(text[at + static_cast<size_t>(i)]);
        if (d < 0) return false;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    *out = value;
    return true;
}

// A wide GUID text narrowed; characters outside ASCII make it unreadable.
bool narrow_ascii(LPCOLESTR text, std::string* out) {
    if (!text) return false;
    for (size_t i = 0; text[i] != 0; ++i) {
        // At most 39 characters are copied. That is one more than a GUID has, so an overlong text
        // is refused either here or by the length check in com_guid_parse.
        if (text[i] > 0x7F || i > kGuidTextLength) return false;
        out->push_back(static_cast<char>(text[i]));
    }
    return true;
}

}  // namespace

bool com_guid_parse(std::string_view text, GUID* out) {
    if (text.size() != kGuidTextLength || text[0] != '{' || text[37] != '}') return false;
    if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
    // Built in a local, so *out keeps its old value when a later group turns out to be unreadable.
    GUID g{};
    uint32_t v = 0;
    if (!read_hex(text, 1, 8, &v)) return false;
    g.Data1 = v;
    if (!read_hex(text, 10, 4, &v)) return false;
    g.Data2 = static_cast<WORD>(v);
    if (!read_hex(text, 15, 4, &v)) return false;
    g.Data3 = static_cast<WORD>(v);
    // Data4 is read as single bytes in text order. The first two fill the group at 20 to 23; the
    // hyphen at 24 is why the third starts at 25 and not 24.
    const size_t byte_at[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!read_hex(text, byte_at[i], 2, &v)) return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    *out = g;
    return true;
}

std::string com_guid_text(const GUID& g) {
    char text[kGuidTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

extern "C" int StringFromGUID2(REFGUID guid, LPOLESTR out, int size) {
    // The size counts characters including the terminator, so 39 is the least that works, and 39
    // is also the value returned on success.
    if (!out || size < static_cast<int>(kGuidTextLength) + 1) return 0;
    std::string text = com_guid_text(guid);
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<OLECHAR>(text[i]);
    out[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}

extern "C" HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out) {
    if (!out) return E_INVALIDARG;
    std::string narrow;
    GUID g{};
    // A null text fails in narrow_ascii and so gives CO_E_CLASSSTRING, like any malformed one.
    if (!narrow_ascii(text, &narrow) || !com_guid_parse(narrow, &g)) return CO_E_CLASSSTRING;
    *out = g;
    return S_OK;
}

extern "C" HRESULT IIDFromString(LPCOLESTR text, LPIID out) {
    HRESULT hr = CLSIDFromString(text, out);
    // Only the code for unreadable text is translated; a null output already came back as
    // E_INVALIDARG.
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}
