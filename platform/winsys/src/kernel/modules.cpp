// Modules and the resource registry.
//
// Modules work over dlopen through platform/dynlib, the project's one rule for
// library names ("name.dll" and "name.ocx" are "libname.so", then "name.so").
// GetModuleHandle answers only for a library already loaded, by LoadLibrary or
// at the program's start, and never loads one. Module handles stay valid for
// the process, so classes and resources a library registered keep their
// owner. The resource registry maps (module, type, name) to bytes that code
// registers; names and types are numbers or texts compared without case.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "core/world.h"
#include "platform/dynlib.h"

namespace ws {

namespace {

Module* module_of(HMODULE m) { return world().kernel.get_as<Module>(value_of(m), Kind::module); }

// The file the loader loaded a library from; empty when it does not say.
std::string library_path(void* library) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) return {};
    return map->l_name;
}

HMODULE module_for_library(void* library) {
    World& w = world();
    for (uint32_t v : w.kernel.values(Kind::module))
        if (w.kernel.get_as<Module>(v, Kind::module)->library == library) return handle_of<HMODULE>(v);
    auto m = std::make_unique<Module>();
    m->library = library;
    m->path = library_path(library);
    return handle_of<HMODULE>(w.kernel.add(std::move(m)));
}

// Whether a module's library is still in the process: the program's own
// always; another while the loader still holds its file, whoever loaded it.
bool module_loaded(const Module* m) {
    if (m->main) return true;
    if (m->path.empty()) return m->loads > 0;
    void* held = dlopen(m->path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (held == nullptr) return false;
    dlclose(held);
    return true;
}

// A resource name or type as the registry keeps it: "#n" for a number (also
// when written as "#n"), else the text in capitals.
std::string resource_key(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string key(name);
    if (key.size() > 1 && key[0] == '#' &&
        key.find_first_not_of("0123456789", 1) == std::string::npos && key.size() <= 6)
        return "#" + std::to_string(std::stoul(key.substr(1)) & 0xFFFF);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

Resource* resource_of(const void* h) { return world().user.get_as<Resource>(value_of(h), Kind::resource); }

}  // namespace

void make_main_module(World& w) {
    auto m = std::make_unique<Module>();
    m->library = dlopen(nullptr, RTLD_NOW);
    m->main = true;
    m->loads = 1;
    w.main_module = handle_of<HMODULE>(w.kernel.add(std::move(m)));
}

}  // namespace ws

using namespace ws;

extern "C" {

HMODULE GetModuleHandleA(LPCSTR name) {
    if (name == nullptr) return world().main_module;
    if (dynlib_candidates(name).empty()) return world().main_module;
    void* library = dynlib_find_loaded(name);
    return library != nullptr ? module_for_library(library) : nullptr;
}

HMODULE LoadLibraryA(LPCSTR name) {
    if (name == nullptr) return nullptr;
    if (dynlib_candidates(name).empty()) return world().main_module;
    int error = 0;
    void* library = dynlib_open(name, &error);
    if (library == nullptr) {
        world().last_error = static_cast<DWORD>(error);
        return nullptr;
    }
    HMODULE h = module_for_library(library);
    ++module_of(h)->loads;
    return h;
}

BOOL FreeLibrary(HMODULE module) {
    Module* m = module_of(module);
    if (m == nullptr || m->main || m->loads <= 0) return FALSE;
    --m->loads;
    dynlib_close(m->library);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    Module* m = module_of(module);
    if (m == nullptr || name == nullptr || IS_INTRESOURCE(name)) return nullptr;
    return reinterpret_cast<FARPROC>(dynlib_symbol(m->library, name));
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    Module* m = module_of(module != nullptr ? module : world().main_module);
    if (m == nullptr || buffer == nullptr || size == 0) return 0;
    std::string path;
    if (m->main) {
        char link[4096];
        ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
        if (n > 0) path.assign(link, static_cast<size_t>(n));
    } else {
        path = m->path;
    }
    size_t n = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed) {
    if (process != GetCurrentProcess() || needed == nullptr || (modules == nullptr && size > 0)) {
        world().last_error = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    World& w = world();
    std::vector<HMODULE> loaded{w.main_module};
    for (uint32_t v : w.kernel.values(Kind::module)) {
        const Module* m = w.kernel.get_as<Module>(v, Kind::module);
        if (!m->main && module_loaded(m)) loaded.push_back(handle_of<HMODULE>(v));
    }
    *needed = static_cast<DWORD>(loaded.size() * sizeof(HMODULE));
    const size_t room = size / sizeof(HMODULE);
    for (size_t i = 0; i < loaded.size() && i < room; ++i) modules[i] = loaded[i];
    return TRUE;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (name == nullptr || type == nullptr) return nullptr;
    World& w = world();
    if (module == nullptr) module = w.main_module;
    const std::string name_key = resource_key(name), type_key = resource_key(type);
    for (uint32_t v : w.user.values(Kind::resource)) {
        const Resource* r = w.user.get_as<Resource>(v, Kind::resource);
        if (r->module == module && r->type == type_key && r->name == name_key) return handle_of<HRSRC>(v);
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return resource_of(resource) != nullptr ? reinterpret_cast<HGLOBAL>(resource) : nullptr;
}

LPVOID LockResource(HGLOBAL resource) {
    Resource* r = resource_of(resource);
    if (r == nullptr) return nullptr;
    if (r->bytes.empty()) r->bytes.reserve(1);
    return r->bytes.data();
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    const Resource* r = resource_of(resource);
    return r != nullptr ? static_cast<DWORD>(r->bytes.size()) : 0;
}

BOOL winsys_resource_add(HMODULE module, LPCSTR type, LPCSTR name, const void* bytes, size_t size) {
    if (name == nullptr || type == nullptr || (bytes == nullptr && size > 0)) return FALSE;
    World& w = world();
    if (module == nullptr) module = w.main_module;
    const auto* data = static_cast<const uint8_t*>(bytes);
    if (HRSRC old = FindResourceA(module, name, type)) {
        resource_of(old)->bytes.assign(data, data + size);
        return TRUE;
    }
    auto r = std::make_unique<Resource>();
    r->module = module;
    r->type = resource_key(type);
    r->name = resource_key(name);
    r->bytes.assign(data, data + size);
    return w.user.add(std::move(r)) != 0 ? TRUE : FALSE;
}

}  // extern "C"
