// Output drivers and their registry.
//
// Every output format is a driver: one entry function called by the device
// layer with an operation code. Drivers are found by name in a registry
// filled at the report writer's start-up; a name that is not registered, or
// registered without an entry, selects the text driver, and an empty name
// selects the driver registered as "default".
//
// Calling order for one device: 1 open; per page 5 begin, then 7 and 6 for
// each text item, 6 for other items and 3 at each band end; 4 only when
// another page follows; finally 2 close, which finishes the last page.
//
// One thread.
#pragma once

#include <cstddef>

#include "report/rwhandle.h"

// Driver operations.
enum RwDriverOp {
    RW_DRV_OPEN = 1,          // address of the device's driver data slot
    RW_DRV_CLOSE = 2,         // address of the slot
    RW_DRV_END_BAND = 3,      // PageSettings
    RW_DRV_END_PAGE = 4,      // PageSettings
    RW_DRV_BEGIN_PAGE = 5,    // PageSettings
    RW_DRV_ITEM = 6,          // OutputItem
    RW_DRV_PREPARE_TEXT = 7,  // OutputItem (text items only)
    RW_DRV_SETTINGS_NEW = 8,  // address receiving a settings object
    RW_DRV_SETTINGS_SET = 9,  // RwDriverSettingChange
    RW_DRV_SETTINGS_FREE = 10,// address of the settings object
    RW_DRV_CELL_LAYOUT = 11,  // queries: nonzero means yes
    RW_DRV_CONTINUOUS = 12,
    RW_DRV_PLAIN_PICTURES = 13,
    RW_DRV_PLAIN_PICTURES2 = 14,
};

// (device, operation, argument) -> 0 for success of operations 1 to 7.
using DriverEntry = int (*)(RwHandle device, int op, void* arg);

constexpr size_t RW_DRIVER_NAME_MAX = 32;

// One registry row.
struct DriverRecord {
    DriverRecord* next;
    DriverEntry entry;            // may be null
    char name[RW_DRIVER_NAME_MAX + 1];
};

// A driver's settings object (only the text driver makes one): its size,
// the driver's name (owned), the full-lines and the feed-lines setting.
struct RwDriverSettings {
    int size;
    char* driver;
    int full_lines;   // 1: lines are padded with blanks to the right margin
    int feed_lines;   // -1: pages end with a form feed; else that many blank lines
};

// The argument of operation 9.
struct RwDriverSettingChange {
    RwDriverSettings* settings;
    int selector;   // 1 the full-lines setting, any other the feed-lines setting
    int value;
};

// Empties the registry and registers the built-in drivers.
void rw_drivers_init();
// Frees every row.
void rw_drivers_clear();
// Replaces the entry of an existing row (returning the previous entry) or
// appends a row (returning the new entry); 0 when memory runs out, after
// reporting error 1.
DriverEntry rw_driver_register(const char* name, DriverEntry entry);
// The row whose name equals name in its first 32 characters, or null.
const DriverRecord* rw_driver_lookup(const char* name);
// The entry to use for name (null or empty: "default"), the text driver's
// when the row is missing or has no entry.
DriverEntry rw_driver_find(const char* name);
// The first row, for walking the registry.
const DriverRecord* rw_driver_first();

// Operation 8 of the named driver; the settings object, or null.
RwDriverSettings* rw_driver_settings_new(const char* driver);
// Operation 9 of the object's driver.
void rw_driver_settings_set(RwDriverSettings* settings, int selector, int value);
// Operation 10 of the object's driver, then frees its name and the object.
void rw_driver_settings_free(RwDriverSettings* settings);

// The built-in drivers.
int rw_text_driver(RwHandle device, int op, void* arg);
int rw_postscript_driver(RwHandle device, int op, void* arg);
