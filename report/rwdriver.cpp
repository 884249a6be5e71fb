// The output driver registry and driver settings objects; see rwdriver.h.
#include "report/rwdriver.h"

#include <cstring>

#include "report/rwgui.h"
#include "report/rwhtml.h"
#include "report/rwmetafile.h"
#include "report/rwpdf.h"
#include "report/rwservice.h"

namespace {

// The registry is a singly linked list headed by g_first, kept in the order of registration
// because new rows go to its tail. rw_drivers_init fills it, and rw_driver_find turns a name into
// an entry function, with fallbacks that always yield one to call. The settings functions hold no
// state of their own: they send an operation with device 0 to the driver that the name resolves
// to.
DriverRecord* g_first = nullptr;

// Stored names are cut to RW_DRIVER_NAME_MAX characters, so the comparison stops there too and a
// 40-character name still finds its own row.
bool same_name(const char* a, const char* b) { return std::strncmp(a, b, RW_DRIVER_NAME_MAX) == 0; }

DriverRecord* find_row(const char* name) {
    for (DriverRecord* row = g_first; row != nullptr; row = row->next) {
        if (same_name(row->name, name)) return row;
    }
    return nullptr;
}

}  // namespace

void rw_drivers_clear() {
    while (g_first != nullptr) {
        DriverRecord* next = g_first->next;
        rw_free(g_first);
        g_first = next;
    }
}

void rw_drivers_init() {
    // Starting from an empty list means a second call drops entries registered or replaced since
    // the first.
    rw_drivers_clear();
    rw_driver_register("text", rw_text_driver);
    rw_driver_register("postscript", rw_postscript_driver);
    rw_driver_register("rwmetafile", rw_metafile_driver);
    rw_driver_register("html", rw_html_driver);
    rw_driver_register("pdf", rw_pdf_driver);
    // The Windows side registers its printer ("windows", also the default)
    // and the clipboard; without it the default is text.
    if (rw_gui_hook() != nullptr)
        rw_gui_call(RW_GUI_DRIVERS, 0, nullptr);
    else
        rw_driver_register("default", rw_text_driver);
}

DriverEntry rw_driver_register(const char* name, DriverEntry entry) {
    if (name == nullptr) name = "";
    // A replaced row keeps its place in the list. The returned previous entry may be null, if the
    // row was registered without one.
    if (DriverRecord* row = find_row(name)) {
        const DriverEntry previous = row->entry;
        row->entry = entry;
        return previous;
    }
    auto* row = static_cast<DriverRecord*>(rw_alloc(sizeof(DriverRecord)));
    if (row == nullptr) return nullptr;
    row->entry = entry;
    std::strncpy(row->name, name, RW_DRIVER_NAME_MAX);
    // strncpy writes no terminator when the name has 32 characters or more.
    row->name[RW_DRIVER_NAME_MAX] = '\0';
    DriverRecord** tail = &g_first;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = row;
    return entry;
}

const DriverRecord* rw_driver_lookup(const char* name) { return name == nullptr ? nullptr : find_row(name); }

const DriverRecord* rw_driver_first() { return g_first; }

DriverEntry rw_driver_find(const char* name) {
    if (name == nullptr || *name == '\0') name = "default";
    const DriverRecord* row = find_row(name);
    if (row != nullptr && row->entry != nullptr) return row->entry;
    return rw_text_driver;
}

RwDriverSettings* rw_driver_settings_new(const char* driver) {
    RwDriverSettings* settings = nullptr;
    // Stays null when the driver makes no settings object.
    rw_driver_find(driver)(0, RW_DRV_SETTINGS_NEW, &settings);
    return settings;
}

void rw_driver_settings_set(RwDriverSettings* settings, int selector, int value) {
    if (settings == nullptr) return;
    RwDriverSettingChange change{settings, selector, value};
    rw_driver_find(settings->driver)(0, RW_DRV_SETTINGS_SET, &change);
}

void rw_driver_settings_free(RwDriverSettings* settings) {
    if (settings == nullptr) return;
    // The driver is found through the object's own name, so the name is freed only after this
    // call.
    rw_driver_find(settings->driver)(0, RW_DRV_SETTINGS_FREE, &settings);
    rw_free(settings->driver);
    rw_free(settings);
}
