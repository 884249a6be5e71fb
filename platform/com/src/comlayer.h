// Shared helpers inside the COM layer.
#pragma once

#include <string>

#include "com/oleauto.h"

// The size of one element of a type in an array; 0 for a type an array cannot hold.
ULONG com_vartype_size(VARTYPE vt);
// A wide text's characters as bytes when all are ASCII; false otherwise.
bool com_ascii_of(const OLECHAR* text, size_t length, std::string* out);
// A BSTR of an ASCII text.
BSTR com_bstr_of_ascii(std::string_view text);
