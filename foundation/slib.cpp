// The list of loaded shared libraries and the installation of their functions
// into the prototyped list.
//
// Names are compared with the system's name comparison (txt_name_cmp: exact, or
// without regard to case when option FCASE is 0), so a library asked for twice
// is loaded once. Loading and symbol lookup go through the platform layer, which
// maps Windows library names to shared objects.
#include "foundation/slib.h"

#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "platform/dynlib.h"
#include "sm_alloc.h"

namespace {

struct LoadedLibrary {
    std::string name;
    void* handle;
};

std::deque<LoadedLibrary> libraries;  // front = most recent
int slib_error = 0;

constexpr int kSlibNoMemory = -1;

// Result types of sm_slib_install and the flags they select.
constexpr unsigned char kResultFlags[] = {
    IF_PROTOTYPED,                      // 0: integer result
    IF_PROTOTYPED | IF_RETURNS_TEXT,    // 1: text result
    IF_PROTOTYPED | IF_RETURNS_DOUBLE,  // 2: floating-point result
    IF_PROTOTYPED | IF_DISCARD_RESULT,  // 3: result discarded
};

}  // namespace

extern "C" int sm_slib_load(const char* name) {
    if (name == nullptr) {
        slib_error = kSlibNoMemory;
        return -1;
    }
    for (auto it = libraries.begin(); it != libraries.end(); ++it) {
        if (txt_name_cmp(it->name.c_str(), name) != 0) continue;
        if (it != libraries.begin()) {
            LoadedLibrary found = std::move(*it);
            libraries.erase(it);
            libraries.push_front(std::move(found));
        }
        return 0;
    }

    slib_error = 0;
    int error = 0;
    void* handle = dynlib_open(name, &error);
    if (handle == nullptr) {
        slib_error = error;
        return -1;
    }
    try {
        libraries.push_front(LoadedLibrary{name, handle});
    } catch (const std::bad_alloc&) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        dynlib_close(handle);
        slib_error = kSlibNoMemory;
        return -1;
    }
    return 0;
}

extern "C" int sm_slib_error(void) { return slib_error; }

extern "C" void* sm_slib_proc(const char* symbol) {
    if (symbol == nullptr) return nullptr;
    for (const LoadedLibrary& library : libraries)
        if (void* address = dynlib_symbol(library.handle, symbol)) return address;
    return nullptr;
}

extern "C" int sm_slib_install(const char* prototype, int order, int result_type) {
    if (prototype == nullptr || std::strchr(prototype, '(') == nullptr) return -2;
    if (result_type < 0 || result_type > 3) return -2;
    if (order != 0 && order != 1) return -2;
    unsigned char flags = kResultFlags[result_type];
    if (order == 0) flags |= IF_REVERSE_ARGS;

    // The list keeps the copy for the rest of the run.
    char* copy = sm_strdup(prototype);
    if (copy == nullptr) return -2;
    std::string symbol(copy, static_cast<size_t>(std::strchr(copy, '(') - copy));
    void* address = sm_slib_proc(symbol.c_str());
    if (address == nullptr) {
        sm_ffree(copy);
        return -1;
    }

    InstalledFunction record{};
    record.name = copy;
    record.function = reinterpret_cast<sm_ifunc>(address);
    record.flags = flags;
    int count = 1;
    if (sm_install(IK_PROTO_FUNCS, &record, &count) == nullptr) {
        sm_ffree(copy);
        return -3;
    }
    return 0;
}

void* slib_foreach(SlibVisitor fn, void* user) {
    for (const LoadedLibrary& library : libraries)
        if (void* value = fn(library.name.c_str(), library.handle, 0, user)) return value;
    return nullptr;
}

void slib_free_all() {
    while (!libraries.empty()) {
        dynlib_close(libraries.front().handle);
        libraries.pop_front();
    }
}

void slib_load_builtin() {
    sm_slib_load("KERNEL32");
    sm_slib_load("USER32");
}
