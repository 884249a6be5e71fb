// "@"-named values: values registered at run time under a name that begins with
// "@" and read and written like fields ("@initialized", "@SM_INT_MAX", values an
// application registers for its own use).
//
// Each value is one heap block: the NamedValue record, its name (without "@")
// and its occurrences x element size bytes of data. The blocks form one list
// sorted by name in ascending strcmp order. The record embeds a variable header so
// that an item reference of kind 5 serves both Zel variables and named values.
//
// An optional access callback is called once when the value is registered and
// before every lookup, as (name without "@", value word, datum, data, element
// size, occurrences); a non-zero return refuses the access. Removal calls it with
// null data and zero sizes.
//
// One thread.
#pragma once

#include <cstdint>

struct ItemRef;

// The head of a variable: laid out like the head of a Zel variable (a reserved
// word, the occurrence count, the element size, the data), so that an item
// reference of kind 5 reads both alike.
struct FldVarHeader {
    void* reserved;
    int32_t occurrences;   // 1..255
    int32_t size;          // 1..255
    char* data;            // occurrences x size bytes
    int32_t reserved_2[2];
};

using NamedValueCallback = int (*)(const char* name, int value_word, void* datum, char* data, int size,
                                   int occurrences);

struct NamedValue {
    NamedValue* next;                 // next in name order
    NamedValueCallback callback;      // may be null
    void* datum;
    int value_word;
    FldVarHeader variable;            // {null, occurrences, size, data, 0, 0}
    char* name;                       // in the same block, without "@"
};

// Registers a name beginning with "@" with element size and occurrences in
// 1..255; replaces an entry of the same name (without calling its callback). 0;
// -1 for bad arguments; -3 when memory runs out.
int fld_named_value_register(const char* name, int size, int occurrences, int value_word,
                             NamedValueCallback callback, void* datum);
// Calls the entry's callback with null data and frees it. 0; -1 when absent.
int fld_named_value_remove(const char* name);
// Registers the built-in names once: "@initialized" 0, "@SM_INT_MAX" and
// "@SM_LONG_MAX" 2147483647, "@SM_SHORT_MAX" 32767.
void fld_named_values_init();
// Fills a kind-5 reference for occurrence (0 means 1) of the named value (the
// name with its "@"); null when absent, when the occurrence is negative or
// beyond the value's count, or when the callback refuses.
ItemRef* fld_named_value_ref(ItemRef* ref, const char* name, int occurrence);
// The variable header of a named value when object is one, else null (then
// the object of a kind-5 reference is a Zel variable).
FldVarHeader* fld_named_value_header(void* object);
// Frees every entry without calling callbacks and forgets the built-ins (tests).
void fld_named_values_reset();
