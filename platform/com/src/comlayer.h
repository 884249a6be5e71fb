// Shared helpers inside the COM layer.
#pragma once

#include <string>

#include "com/oleauto.h"

// A wide text's characters as bytes when all are ASCII; false otherwise.
bool com_ascii_of(const OLECHAR* text, size_t length, std::string* out);
// A BSTR of an ASCII text.
BSTR com_bstr_of_ascii(std::string_view text);
