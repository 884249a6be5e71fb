// The process's ANSI code page; see codepage.h.
#include "platform/codepage.h"

namespace {

constexpr int kWindowsLatin1 = 1252;
int g_code_page = kWindowsLatin1;

}  // namespace

int platform_ansi_code_page() { return g_code_page; }

int platform_ansi_code_page_set(int code_page) {
    const int previous = g_code_page;
    g_code_page = code_page > 0 ? code_page : kWindowsLatin1;
    return previous;
}
