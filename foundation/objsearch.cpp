// Finding and opening binary objects by name: memory-resident objects, open
// libraries, then the directories; see objsearch.h for the order and the passes.
#include "foundation/objsearch.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/osfile.h"
#include "foundation/oskvcopy.h"
#include "foundation/textutil.h"
#include "sm_option.h"

namespace {

// Attempts at a temporary name whose extended form is still free.
constexpr int KV_TEMP_ATTEMPTS = 16;

bool names_equal(const char* a, const char* b) { return txt_name_cmp(a, b) == 0; }

// The name variant of a pass as a string; false when the name cannot be built.
bool name_variant(std::string& out, const char* name, int try_index, int type) {
    char buffer[KV_PATH_LIMIT + 16];
    if (kv_object_name_variant(buffer, sizeof buffer, name, try_index, type) != 0) return false;
    out = buffer;
    return true;
}

// Whether the file's header reads and its kind satisfies the request; the file
// is rewound when it does.
bool header_accepted(KvFile* file, int type) {
    if (type == OBJ_ANY) return kv_file_seek(file, 0, 0) == 0;
    KvFileHeader header;
    if (kv_file_header_read(file, &header) != 0) return false;
    if (!kv_type_accepts(header.kind, type)) return false;
    return kv_file_seek(file, 0, 0) == 0;
}

KvFile* open_memory_object(const std::string& variant, int type) {
    const auto& hooks = kv_search_hooks();
    if (hooks.memory_object_open == nullptr) return nullptr;
    KvFile* file = hooks.memory_object_open(variant.c_str());
    if (file == nullptr) return nullptr;
    if (header_accepted(file, type)) return file;
    kv_file_close(file, 0);
    return nullptr;
}

// Walks the open libraries for the variant. Sets *found when a library holds an
// acceptable member: the search ends there, with that member's file object (null
// when it could not be opened).
KvFile* open_library_member(const std::string& variant, int type, bool* found) {
    const auto& hooks = kv_search_hooks();
    *found = false;
    if (hooks.library_iter_new == nullptr || hooks.library_iter_next == nullptr ||
        hooks.library_member_kind == nullptr || hooks.library_member_open == nullptr) {
        return nullptr;
    }
    void* iterator = hooks.library_iter_new();
    if (iterator == nullptr) return nullptr;
    const bool report_idle = hooks.report_state_flags == nullptr || hooks.report_state_flags() == 0;
    KvFile* file = nullptr;
    while (KvLibrary* library = hooks.library_iter_next(iterator)) {
        const int kind = hooks.library_member_kind(library, variant.c_str());
        if (kind < 0) continue;
        if (type != OBJ_ANY && !kv_type_accepts(kind, type)) continue;
        const int user_flags = hooks.library_user_flags != nullptr ? hooks.library_user_flags(library) : 0;
        if ((user_flags & KV_LIB_SEARCH_SKIP) && report_idle) continue;
        *found = true;
        file = hooks.library_member_open(library, variant.c_str());
        break;
    }
    if (hooks.library_iter_free != nullptr) hooks.library_iter_free(iterator);
    return file;
}

// Calls visit(directory) for each entry of a list separated by "|" or ";", with
// the white space around the entry removed and the entry cut so that it and the
// name stay below KV_PATH_LIMIT characters. Empty entries are skipped. Stops and
// returns the first non-null result.
template <typename Visit>
KvFile* each_directory(const char* list, size_t name_length, Visit visit) {
    if (list == nullptr) return nullptr;
    std::string_view rest(list);
    while (!rest.empty()) {
        size_t cut = rest.find_first_of("|;");
        std::string_view entry = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front()))) entry.remove_prefix(1);
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back()))) entry.remove_suffix(1);
        if (name_length + 1 >= KV_PATH_LIMIT) return nullptr;
        const size_t room = KV_PATH_LIMIT - 1 - name_length;
        if (entry.size() > room) entry = entry.substr(0, room);
        if (entry.empty()) continue;
        if (KvFile* file = visit(std::string(entry))) return file;
    }
    return nullptr;
}

// Tries the passes of the name in one directory ("" for the current directory).
KvFile* try_directory(const std::string& directory, const char* name, int type, int mode) {
    const int passes = type == OBJ_ANY ? 1 : 2;
    std::string previous;
    for (int pass = 0; pass < passes; ++pass) {
        std::string variant;
        if (!name_variant(variant, name, pass, type)) return nullptr;
        if (pass == 1 && names_equal(variant.c_str(), previous.c_str())) continue;
        previous = variant;
        const std::string candidate = directory.empty() ? variant : directory + '/' + variant;
        KvFile* file = kv_disk_open(candidate.c_str(), mode);
        if (file == nullptr) continue;
        if (type == OBJ_ANY) return file;
        if (header_accepted(file, type)) {
            kv_file_name(file, 1, const_cast<char*>(variant.c_str()));
            return file;
        }
        kv_file_close(file, 0);
    }
    return nullptr;
}

}  // namespace

KvSearchHooks& kv_search_hooks() {
    static KvSearchHooks hooks;
    return hooks;
}

int kv_object_name_variant(char* out, size_t size, const char* name, int try_index, int type) {
    if (out == nullptr || size == 0 || name == nullptr) return -1;
    int pass = try_index;
    if (type == OBJ_SCREEN && sm_option(IXO5_COMPATIBLE, OPTION_READ_ONLY) == 1) pass = 1 - pass;
    if (pass == 0) {
        if (std::strlen(name) >= size) return -1;
        std::strcpy(out, name);
        return 0;
    }
    char* built = fname_make(name, nullptr, kv_type_extension(type), FNAME_ADD_EXT_IF_NONE);
    if (built == nullptr) return -1;
    const bool fits = std::strlen(built) < size;
    if (fits) std::strcpy(out, built);
    sm_ffree(built);
    return fits ? 0 : -1;
}

int kv_temp_object_name(char* buffer, size_t size, int type) {
    if (buffer == nullptr || size == 0) return -1;
    for (int attempt = 0; attempt < KV_TEMP_ATTEMPTS; ++attempt) {
        char* base = sm_tmpnam();
        if (base == nullptr) return -1;
        std::string reserved(base);
        char* named = fname_make(base, nullptr, kv_type_extension(type), FNAME_ADD_EXT);
        if (named == nullptr) {
            std::remove(reserved.c_str());
            return -1;
        }
        // The temporary service reserved the bare name; reserve the extended one
        // the same way and give the bare one back.
        int fd = sys_create_private(named);
        const int create_errno = errno;
        std::remove(reserved.c_str());
        if (fd >= 0) {
            sys_close(fd);
            const bool fits = std::strlen(named) < size;
            if (fits) std::strcpy(buffer, named);
            else std::remove(named);
            sm_ffree(named);
            return fits ? 0 : -1;
        }
        sm_ffree(named);
        if (create_errno != EEXIST) return -1;
    }
    return -1;
}

KvFile* kv_object_open(const char* name, int type, int mode) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const int passes = type == OBJ_ANY ? 1 : 2;
    std::string previous;
    for (int pass = 0; pass < passes; ++pass) {
        std::string variant;
        if (!name_variant(variant, name, pass, type)) break;
        if (pass == 1 && names_equal(variant.c_str(), previous.c_str())) continue;
        previous = variant;
        KvFile* file = open_memory_object(variant, type);
        if (file == nullptr) {
            bool found = false;
            file = open_library_member(variant, type, &found);
            if (found && file == nullptr) return nullptr;
        }
        if (file != nullptr) {
            kv_file_name(file, 1, const_cast<char*>(variant.c_str()));
            return file;
        }
    }
    return kv_file_find_open(name, type, mode);
}

KvFile* kv_file_find_open(const char* name, int type, int mode) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    if (KvFile* file = try_directory("", name, type, mode)) return file;
    const auto& hooks = kv_search_hooks();
    auto visit = [&](const std::string& directory) { return try_directory(directory, name, type, mode); };
    const size_t name_length = std::strlen(name);
    if (hooks.init_search_path != nullptr) {
        if (KvFile* file = each_directory(hooks.init_search_path(), name_length, visit)) return file;
    }
    if (hooks.setup_search_path != nullptr) {
        if (KvFile* file = each_directory(hooks.setup_search_path(), name_length, visit)) return file;
    }
    return nullptr;
}

int kv_with_object_file(int (*reader)(KvFile* file, void* context), const char* name, int type, void* context) {
    KvFile* file = kv_object_open(name, type, 0);
    if (file == nullptr) return -1;
    const int result = reader(file, context);
    kv_file_close(file, 0);
    return result;
}

int kv_with_memory_file(int (*reader)(KvFile* file, void* context), const void* buffer, void* context) {
    // The image ends at its end record: a reader never sees bytes past it, even
    // one that asks for the size and reads everything.
    KvFile* file = kv_image_open(buffer);
    if (file == nullptr) return -1;
    const int result = reader(file, context);
    kv_file_close(file, 1);
    return result;
}

KvLibrary* kv_library_open_memory(const void* buffer, long length) {
    const auto& hooks = kv_search_hooks();
    KvFile* file = kv_memfile_open_data(buffer, length);
    if (file == nullptr) return nullptr;
    KvLibrary* library = hooks.library_open_file != nullptr ? hooks.library_open_file(file) : nullptr;
    if (library == nullptr) kv_file_close(file, 0);
    return library;
}

KvLibrary* kv_library_load_copy(const char* name) {
    const auto& hooks = kv_search_hooks();
    KvFile* disk = nullptr;
    if (name != nullptr) {
        disk = kv_file_find_open(name, OBJ_LIBRARY, 0);
        if (disk == nullptr) return nullptr;
    }
    KvFile* copy = kv_memfile_new();
    if (copy == nullptr) {
        if (disk != nullptr) kv_file_close(disk, 0);
        return nullptr;
    }
    if (disk != nullptr) {
        const int copied = kv_file_copy(disk, copy);
        kv_file_close(disk, 0);
        if (copied != 0 || kv_file_seek(copy, 0, 0) != 0) {
            kv_file_close(copy, 1);
            return nullptr;
        }
    }
    KvLibrary* library = hooks.library_open_file != nullptr ? hooks.library_open_file(copy) : nullptr;
    if (library == nullptr) kv_file_close(copy, 1);
    return library;
}

std::string kv_file_find_path(const char* name) {
    KvFile* file = kv_file_find_open(name, OBJ_ANY, 0);
    if (file == nullptr) return {};
    char buffer[KV_NAME_MAX] = "";
    const char* path = kv_file_name(file, 0, buffer, sizeof buffer);
    std::string found = path != nullptr ? path : "";
    kv_file_close(file, 0);
    return found;
}
