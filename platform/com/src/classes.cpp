// Classes and their creation: class factories the program registers, and
// in-process servers that the registry names under InprocServer32, loaded
// with dlopen (through the library loader's naming rule) and kept until
// CoFreeUnusedLibraries finds them unused. There is no process that could
// start a server, so a class with only a LocalServer32 cannot be created.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "com/comreg.h"
#include "com/oleauto.h"
#include "platform/dynlib.h"

namespace {

// An entry in the list always has an open handle and a get_class_object; can_unload_now stays null
// when the library does not export it.
struct ServerLibrary {
    std::string path;
    void* handle = nullptr;
    ComDllGetClassObject get_class_object = nullptr;
    ComDllCanUnloadNow can_unload_now = nullptr;
};

std::vector<ServerLibrary>& libraries() {
    static std::vector<ServerLibrary> all;
    return all;
}

// Keyed by the text com_guid_text produces, whose digits are always upper case, so equal GUIDs
// meet in one entry. Each entry holds one reference to its factory.
std::map<std::string, IClassFactory*>& own_classes() {
    static std::map<std::string, IClassFactory*> all;
    return all;
}

// The library of a path, loaded once.
ServerLibrary* library_load(const std::string& path) {
    // Paths are compared as plain strings, so two spellings of the same file become two entries,
    // each with its own handle.
    for (ServerLibrary& lib : libraries())
        if (lib.path == path) return &lib;
    int error = 0;
    void* handle = dynlib_open(path.c_str(), &error);
    if (!handle) return nullptr;
    ServerLibrary lib;
    lib.path = path;
    lib.handle = handle;
    lib.get_class_object = reinterpret_cast<ComDllGetClassObject>(dynlib_symbol(handle, "DllGetClassObject"));
    lib.can_unload_now = reinterpret_cast<ComDllCanUnloadNow>(dynlib_symbol(handle, "DllCanUnloadNow"));
    // A library without the class object entry point is of no use here. It is closed and not
    // recorded, so a later request for the same path tries to open it again.
    if (!lib.get_class_object) {
        dynlib_close(handle);
        return nullptr;
    }
    libraries().push_back(lib);
    // The pointer goes into the vector, so it holds only until the next library is added or
    // removed. CoGetClassObject uses it at once and does not keep it.
    return &libraries().back();
}

bool has_default_value(const std::string& key) {
    std::string value;
    return com_registry_get(key, "", &value) && !value.empty();
}

}  // namespace

// Registering a class again replaces its factory, and a null factory only removes the entry.
void com_class_register(const CLSID& clsid, IClassFactory* factory) {
    std::string key = com_guid_text(clsid);
    auto it = own_classes().find(key);
    if (it != own_classes().end()) {
        // Gives back the reference taken when this factory was registered; dropping the entry
        // without it would keep the factory alive for good.
        it->second->Release();
        own_classes().erase(it);
    }
    if (factory) {
        factory->AddRef();
        own_classes()[key] = factory;
    }
}

extern "C" HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string text = com_guid_text(clsid);
    // The program's own factories come first, whatever the context asks for, and the registry is
    // not consulted for them. QueryInterface adds the reference that the caller receives.
    auto own = own_classes().find(text);
    if (own != own_classes().end()) return own->second->QueryInterface(iid, out);
    std::string key = "CLSID\\" + text;
    if (!com_registry_has_key(key)) return REGDB_E_CLASSNOTREG;
    std::string path;
    // The path is the key's default value, read under the empty name. A context without an
    // in-process flag skips this step even when a path is registered.
    if ((context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)) &&
        com_registry_get(key + "\\InprocServer32", "", &path) && !path.empty()) {
        ServerLibrary* lib = library_load(path);
        // Also the answer when the library opened but lacks DllGetClassObject, since library_load
        // returns null for both.
        if (!lib) return CO_E_DLLNOTFOUND;
        return lib->get_class_object(clsid, iid, out);
    }
    // Reached when the context excludes in-process servers or no path is registered. The two
    // errors tell a class that has a server of the wrong kind from one that has none.
    if (has_default_value(key + "\\LocalServer32")) return CO_E_SERVER_EXEC_FAILURE;
    return REGDB_E_CLASSNOTREG;
}

extern "C" HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // Covers a server that reports success but leaves the pointer null.
    if (!factory) return E_NOINTERFACE;
    hr = factory->CreateInstance(outer, iid, out);
    // The factory was needed for this one call only; its reference goes back whether or not the
    // creation succeeded.
    factory->Release();
    return hr;
}

// The output starts as the class itself, so a caller that ignores REGDB_E_KEYMISSING still holds a
// usable class: no conversion means the class stands for itself. An AutoConvertTo text that does
// not parse is treated like a missing one.
extern "C" HRESULT OleGetAutoConvert(REFCLSID clsid, LPCLSID out) {
    if (!out) return E_INVALIDARG;
    *out = clsid;
    std::string text;
    if (!com_registry_get("CLSID\\" + com_guid_text(clsid), "AutoConvertTo", &text)) return REGDB_E_KEYMISSING;
    GUID target{};
    if (!com_guid_parse(text, &target)) return REGDB_E_KEYMISSING;
    *out = target;
    return S_OK;
}

extern "C" HRESULT OleRun(IUnknown* object) {
    if (!object) return E_INVALIDARG;
    IRunnableObject* runnable = nullptr;
    // An object without IRunnableObject has no separate running state to enter, so this is success
    // and not an error.
    if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) || !runnable)
        return S_OK;
    HRESULT hr = runnable->Run(nullptr);
    runnable->Release();
    return hr;
}

// A library goes only when its own DllCanUnloadNow answers S_OK. One that does not export the
// function stays loaded.
extern "C" void CoFreeUnusedLibraries() {
    auto& all = libraries();
    // The index moves only past libraries that stay: erasing entry i shifts the next one into its
    // place, and stepping on would skip it.
    for (size_t i = 0; i < all.size();) {
        if (all[i].can_unload_now && all[i].can_unload_now() == S_OK) {
            dynlib_close(all[i].handle);
            all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// The system kind and locale do not affect the result, and only a to z are folded, so "Name" and
// "NAME" hash alike while accented letters keep their case. Each character is mixed in as one
// whole unit, not byte by byte. A null or empty name gives the low 16 bits of the start value,
// 0x9DC5.
extern "C" ULONG LHashValOfNameSys(SYSKIND, LCID, const OLECHAR* name) {
    // FNV-1a over the characters folded to upper case, kept to 16 bits as
    // the hash that type information compares with.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; name && name[i] != 0; ++i) {
        OLECHAR c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<OLECHAR>(c - 'a' + 'A');
        hash = (hash ^ c) * 16777619u;
    }
    return hash & 0xFFFF;
}

namespace {

struct SystemText {
    HRESULT code;
    const char* text;
};

const SystemText kSystemTexts[] = {
    {S_OK, "The operation completed successfully."},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_ACCESSDENIED, "General access denied error"},
    {E_OUTOFMEMORY, "Ran out of memory"},
    {E_INVALIDARG, "One or more arguments are invalid"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {REGDB_E_KEYMISSING, "Could not find the key in the registry"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_DLLNOTFOUND, "DLL for class not found"},
    {CO_E_ERRORINDLL, "Error in the DLL"},
    {CO_E_SERVER_EXEC_FAILURE, "Server execution failed"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_NONAMEDARGS, "No named arguments."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_ARRAYISLOCKED, "Memory is locked."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
    {STG_E_INVALIDPARAMETER, "The parameter is incorrect."},
};

}  // namespace

// Only system messages from the table above are served; language, inserts and the other flags are
// ignored. An unknown id returns 0 and leaves the buffer as it was.
extern "C" DWORD FormatMessageA(DWORD flags, const void*, DWORD id, DWORD, char* buffer, DWORD size, void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) return 0;
    for (const SystemText& entry : kSystemTexts) {
        // HRESULT is signed and failure codes are negative, so the code is converted to DWORD
        // before it is compared with the id.
        if (static_cast<DWORD>(entry.code) != id) continue;
        std::snprintf(buffer, size, "%s\r\n", entry.text);
        // Counts what was really stored, without the terminator. snprintf cuts long text: with a
        // size of 8, "Not implemented" becomes "Not imp" and 7 is returned.
        return static_cast<DWORD>(std::strlen(buffer));
    }
    return 0;
}
