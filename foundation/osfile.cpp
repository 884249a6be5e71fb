// File names, plain runtime files and operating-system services over POSIX.
//
// Names may carry either separator; fname_build keeps the characters it is given
// and every call into the system turns backslashes into slashes (os_native_path).
#include "foundation/osfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "platform/regfile.h"
#include "platform/spawn.h"

extern char** environ;

// The screen manager's set-up table gives $SMBASE, and its message display shows
// the out-of-memory message. A program built on the foundation's base files
// alone (the SQL tool) takes SMBASE from the environment, or the default base
// when it is unset, and shows no message:
// the weak references do not pull the set-up code and the message display, and
// the screen manager with them, into such a program.
[[gnu::weak]] const char* setup_smbase();
extern "C" [[gnu::weak]] void sm_fqui_msg(int msgno, const char* text);
// The extension options are behaviour options of the screen manager's option
// table; a program without that table keeps them here, at their defaults.
extern "C" [[gnu::weak]] int sm_option(int option, int value);

OsHooks os_hooks;

namespace {
constexpr int kTerminalWait = 11;  // terminal-I/O hook operation: wait
}  // namespace

void scr_sleep_hook(int milliseconds) {
    if (os_hooks.device != nullptr) os_hooks.device(kTerminalWait, 0, &milliseconds);
}

namespace {

bool is_dir_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// ---- Extension options ----

int g_ext_options[3] = {0, FE_BACK, '.'};

}  // namespace

std::string os_native_path(std::string_view name) {
    std::string native(name);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

int fname_ext_option(int option, int value) {
    if (option < 0 || option > 2) return -1;
    if (sm_option != nullptr) return sm_option(option, value);
    int previous = g_ext_options[option];
    if (value != 0xffff) g_ext_options[option] = value;
    return previous;
}

// ---- File names ----

char* fname_build(char* buffer, const char* path, const char* dir, const char* ext, int flags) {
    if (path == nullptr) return nullptr;
    const int ext_rec = fname_ext_option(F_EXTREC, 0xffff);
    const bool front = fname_ext_option(F_EXTOPT, 0xffff) == FE_FRONT;
    const char ext_sep = static_cast<char>(fname_ext_option(F_EXTSEP, 0xffff));

    const bool whole = (flags & FNAME_WHOLE_PATH) != 0;
    flags &= ~FNAME_WHOLE_PATH;
    if (ext == nullptr || *ext == '\0' || std::strcmp(ext, "-") == 0)
        flags &= ~(FNAME_ADD_EXT | FNAME_ADD_EXT_IF_NONE);
    if (flags == FNAME_ADD_EXT && ext_rec == 0) flags |= FNAME_REMOVE_EXT;

    // One scan: where the file name starts and where its extension separator is.
    const std::string_view p(path);
    size_t name_start = 0;
    size_t sep_pos = std::string_view::npos;
    for (size_t i = 0; i < p.size(); ++i) {
        if (!whole && is_dir_separator(p[i])) name_start = i + 1;
    }
    if (ext_sep != '\0') {
        if (front) {
            size_t found = p.find(ext_sep, name_start);
            if (found != std::string_view::npos) sep_pos = found;
        } else {
            sep_pos = p.rfind(ext_sep);
        }
    }
    const bool has_ext = sep_pos != std::string_view::npos && sep_pos > name_start;

    // Directory part, and the name it is followed by.
    std::string out;
    std::string_view name = p.substr(name_start);
    if (flags == FNAME_REPLACE_NAME) {
        out.assign(p.substr(0, name_start));
        if (dir != nullptr) name = dir;
    } else if (dir != nullptr && *dir != '\0') {
        out.assign(dir);
        if (!is_dir_separator(out.back())) out.push_back('/');
    } else {
        out.assign(p.substr(0, name_start));
    }

    if (flags != FNAME_REPLACE_NAME) {
        if (has_ext && (flags & FNAME_REMOVE_EXT)) {
            if (front)
                name = p.substr(sep_pos + 1);
            else
                name = p.substr(name_start, sep_pos - name_start);
        }
        if (!has_ext && (flags & FNAME_ADD_EXT_IF_NONE)) flags |= FNAME_ADD_EXT;
    }

    if (flags != FNAME_REPLACE_NAME && (flags & FNAME_ADD_EXT)) {
        std::string_view e(ext);
        if (ext_sep == '\0') {
            if (ext_rec >= 0 && e.size() > static_cast<size_t>(ext_rec)) e = e.substr(0, ext_rec);
            if (front) {
                out.append(e);
                out.append(name);
            } else {
                out.append(name);
                out.append(e);
            }
        } else if (front) {
            out.append(e);
            if (e.back() != ext_sep) out.push_back(ext_sep);
            out.append(name);
        } else {
            if (e.front() == ext_sep) e.remove_prefix(1);
            out.append(name);
            out.push_back(ext_sep);
            out.append(e);
        }
    } else {
        out.append(name);
    }

    if (buffer == nullptr) {
        buffer = static_cast<char*>(sm_fmalloc(out.size() + 1));
        if (buffer == nullptr) return nullptr;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
}

char* fname_make(const char* path, const char* dir, const char* ext, int flags) {
    return fname_build(nullptr, path, dir, ext, flags);
}

// ---- Plain runtime files ----

const char* os_setup_value(const char* name) {
    if (name == nullptr) return nullptr;
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return nullptr;
    return value;
}

namespace {
constexpr size_t kExpandStep = 262;
char* g_expand_buffer = nullptr;
size_t g_expand_size = 0;
}  // namespace

char* sys_expand_base(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    if (path == g_expand_buffer) return g_expand_buffer;
    std::string expanded(path);
    constexpr std::string_view kBase = "$SMBASE";
    size_t at = expanded.find(kBase);
    if (at != std::string::npos) {
        const char* base = setup_smbase != nullptr ? setup_smbase() : std::getenv("SMBASE");
        expanded.replace(at, kBase.size(), base != nullptr ? base : SETUP_DEFAULT_BASE);
    }
    expanded = os_native_path(expanded);
    size_t needed = expanded.size() + 1;
    if (needed > g_expand_size) {
        size_t size = (needed + kExpandStep - 1) / kExpandStep * kExpandStep;
        char* grown = static_cast<char*>(sm_fmalloc(size));
        if (grown == nullptr) return nullptr;
        sm_ffree(g_expand_buffer);
        g_expand_buffer = grown;
        g_expand_size = size;
    }
    std::memcpy(g_expand_buffer, expanded.c_str(), needed);
    return g_expand_buffer;
}

FILE* sys_fopen(const char* path, int mode_code) {
    // "e": the descriptor is not inherited by programs the runtime starts.
    static const char* const kModes[] = {"re", "rbe", "we", "wbe", "ae", "abe", "r+be", "w+be", "a+be"};
    if (mode_code < 0 || mode_code > 8) return nullptr;
    const char* native = sys_expand_base(path);
    if (native == nullptr) return nullptr;
    return std::fopen(native, kModes[mode_code]);
}

FILE* sys_fopen_regular(const char* path, int mode_code) {
    // The open flags and stream mode of each mode code ("e": not inherited).
    struct Mode {
        int flags;
        const char* stream;
    };
    static const Mode kModes[] = {
        {O_RDONLY, "re"},
        {O_RDONLY, "rbe"},
        {O_WRONLY | O_CREAT | O_TRUNC, "we"},
        {O_WRONLY | O_CREAT | O_TRUNC, "wbe"},
        {O_WRONLY | O_CREAT | O_APPEND, "ae"},
        {O_WRONLY | O_CREAT | O_APPEND, "abe"},
        {O_RDWR, "r+be"},
        {O_RDWR | O_CREAT | O_TRUNC, "w+be"},
        {O_RDWR | O_CREAT | O_APPEND, "a+be"},
    };
    if (mode_code < 0 || mode_code > 8) return nullptr;
    const char* native = sys_expand_base(path);
    if (native == nullptr) return nullptr;
    const Mode& m = kModes[mode_code];
    const int fd = regfile_open(native, m.flags, nullptr);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, m.stream);
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return stream;
}

int sys_fclose(FILE* stream) { return stream == nullptr ? -1 : std::fclose(stream); }

int sys_fseek(FILE* stream, long offset, int whence) {
    return stream == nullptr ? -1 : std::fseek(stream, offset, whence);
}

long sys_ftell(FILE* stream) { return stream == nullptr ? -1 : std::ftell(stream); }

int sys_fflush_keep_pos(FILE* stream) {
    if (stream == nullptr) return -1;
    long at = std::ftell(stream);
    if (std::fflush(stream) != 0 || at < 0) return -1;
    return std::fseek(stream, at, SEEK_SET) == 0 ? 0 : -1;
}

int sys_commit(FILE* stream) { return os_sync(stream); }

int sys_chsize(FILE* stream, long length) { return os_truncate(stream, length); }

char* sys_getcwd_alloc() {
    constexpr size_t kSize = 261;
    auto* buffer = static_cast<char*>(sm_fmalloc(kSize));
    if (buffer == nullptr) return nullptr;
    if (::getcwd(buffer, kSize) == nullptr) {
        sm_ffree(buffer);
        return nullptr;
    }
    return buffer;
}

int sys_create_exclusive(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    std::string native = os_native_path(path);
    return ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int sys_same_file(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    const char* expanded = sys_expand_base(a);
    if (expanded == nullptr) return 0;
    const std::string first(expanded);   // the next expansion reuses the buffer
    expanded = sys_expand_base(b);
    if (expanded == nullptr) return 0;
    const std::string second(expanded);
    struct stat sa {}, sb {};
    if (::stat(first.c_str(), &sa) != 0 || ::stat(second.c_str(), &sb) != 0) return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}

FILE* sys_fopen_exclusive(const char* path) {
    const int fd = sys_create_exclusive(path);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        ::unlink(os_native_path(path).c_str());
        errno = error;
    }
    return stream;
}

int sys_create_private(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    std::string native = os_native_path(path);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The umask can only take rights away, but a file made under an odd one
    // is set to the owner's rights all the same.
    if (fd >= 0) ::fchmod(fd, 0600);
    return fd;
}

FILE* sys_fopen_reserved(const char* path) {
    if (path == nullptr || *path == '\0') return nullptr;
    std::string native = os_native_path(path);
    const int fd = ::open(native.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* stream = ::fdopen(fd, "w");
    if (stream == nullptr) ::close(fd);
    return stream;
}

FILE* sys_fopen_output(const char* path, bool replace, bool* created) {
    if (created != nullptr) *created = false;
    const char* expanded = sys_expand_base(path);
    if (expanded == nullptr) return nullptr;
    const std::string native = expanded;
    const int common = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    bool made = false;
    int fd = -1;
    do {
        fd = ::open(native.c_str(), common | (replace ? O_TRUNC : O_APPEND));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) {
        // Nothing there: made here, exclusively, which follows no link (a
        // link planted at the name that names nothing fails the open).
        do {
            fd = ::open(native.c_str(), common | O_CREAT | O_EXCL | O_NOFOLLOW | (replace ? 0 : O_APPEND), 0666);
        } while (fd < 0 && errno == EINTR);
        made = fd >= 0;
    }
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, replace ? "w" : "a");
    if (stream == nullptr) {
        const int err = errno;
        ::close(fd);
        if (made) ::unlink(native.c_str());
        errno = err;
        return nullptr;
    }
    if (created != nullptr) *created = made;
    return stream;
}

int sys_close(int fd) { return ::close(fd) == 0 ? 0 : -1; }

bool sys_read_whole(const char* path, std::vector<uint8_t>* out) {
    out->clear();
    const char* native = sys_expand_base(path);
    return native != nullptr && regfile_read(native, out);
}

namespace {

// The file a path finally names: symbolic links are followed (at most 40 of
// them), a relative link from the directory that holds it. A path that names
// no link, or nothing, is its own target.
std::string link_target(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) break;
        std::string link(buffer.data(), static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        if (link[0] != '/' && slash != std::string::npos) link = path.substr(0, slash + 1) + link;
        path = std::move(link);
    }
    return path;
}

// Writes all the bytes to a descriptor; false when one write fails.
bool write_all(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A device or a FIFO takes the bytes as they come. A FIFO without a reader
// is a failure, not a wait without end.
int write_to_device(const std::string& target, const void* data, size_t size) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && write_all(fd, data, size);
    ok = ::close(fd) == 0 && ok;
    return ok ? 0 : -1;
}

}  // namespace

int sys_write_file_replace(const char* path, const void* data, size_t size) {
    if (path == nullptr || *path == '\0') return -1;
    // Through a link the file it names is written; the link stays.
    const std::string target = link_target(os_native_path(path));
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return -1;
    if (exists && !S_ISREG(st.st_mode)) return write_to_device(target, data, size);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = sys_create_exclusive(temporary.c_str());
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The new file keeps the permissions of the file it replaces.
        bool ok = !exists || ::fchmod(fd, st.st_mode & 07777) == 0;
        ok = ok && write_all(fd, data, size) && ::fsync(fd) == 0;
        ok = sys_close(fd) == 0 && ok;
        if (ok && sys_rename(temporary.c_str(), target.c_str()) == 0) return 0;
        std::remove(temporary.c_str());
        return -1;
    }
    return -1;
}

int sys_rename(const char* old_name, const char* new_name) {
    if (old_name == nullptr || new_name == nullptr) return -1;
    std::string from = os_native_path(old_name);
    std::string to = os_native_path(new_name);
    return os_rename(from.c_str(), to.c_str());
}

// setenv makes and keeps the copy itself: a copy handed to putenv would be lost
// when the variable is later replaced.
int sys_putenv_copy(const char* text) {
    if (text == nullptr || *text == '\0') return -1;
    // A text without a name before "=" is no assignment.
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr || equals == text) return -1;
    std::string name(text, static_cast<size_t>(equals - text));
    return ::setenv(name.c_str(), equals + 1, 1) == 0 ? 0 : -1;
}

std::string os_account_name() {
    passwd entry{};
    passwd* result = nullptr;
    char scratch[1024];
    if (::getpwuid_r(::geteuid(), &entry, scratch, sizeof scratch, &result) != 0 || result == nullptr ||
        result->pw_name == nullptr)
        return {};
    return result->pw_name;
}

// ---- Temporary names ----

namespace {
char* g_tmpnam = nullptr;
bool g_tmp_env_checked = false;
}  // namespace

namespace {

// The names sm_tmpnam reserved, where a signal handler can reach them: fixed
// slots of plain bytes. A slot is taken again once its file is gone, so the
// files that live long (the temporary database) keep theirs.
constexpr int kTempSlots = 64;
constexpr size_t kTempNameMax = 512;
constexpr char kJournalPrefixes[] = {'0', '1'};
char g_temp_names[kTempSlots][kTempNameMax];
volatile sig_atomic_t g_temp_used[kTempSlots] = {};

}  // namespace

void os_temp_name_register(const char* name) {
    const size_t length = std::strlen(name);
    if (length >= kTempNameMax - 2) return;
    int free_slot = -1;
    for (int k = 0; k < kTempSlots && free_slot < 0; ++k) {
        if (g_temp_used[k] == 0 || ::access(g_temp_names[k], F_OK) != 0) free_slot = k;
    }
    if (free_slot < 0) return;
    g_temp_used[free_slot] = 0;
    std::memcpy(g_temp_names[free_slot], name, length + 1);
    g_temp_used[free_slot] = 1;
}

void os_temp_name_keep(const char* name) {
    if (name == nullptr) return;
    for (int k = 0; k < kTempSlots; ++k) {
        if (g_temp_used[k] != 0 && std::strcmp(g_temp_names[k], name) == 0) g_temp_used[k] = 0;
    }
}

void os_temp_names_remove() {
    for (int k = 0; k < kTempSlots; ++k) {
        if (g_temp_used[k] == 0) continue;
        const char* name = g_temp_names[k];
        ::unlink(name);
        // The journals: "j" and a digit in front of the file's name.
        size_t length = 0;
        size_t cut = 0;
        while (name[length] != '\0') {
            if (name[length] == '/') cut = length + 1;
            ++length;
        }
        char journal[kTempNameMax + 2];
        for (const char digit : kJournalPrefixes) {
            std::memcpy(journal, name, cut);
            journal[cut] = 'j';
            journal[cut + 1] = digit;
            std::memcpy(journal + cut + 2, name + cut, length - cut + 1);
            ::unlink(journal);
        }
    }
}

// The name is reserved by creating the file exclusively (mkstemp); a name that
// is only computed could be taken by another process before it is used.
extern "C" char* sm_tmpnam(void) {
    sm_ffree(g_tmpnam);
    g_tmpnam = nullptr;
    if (!g_tmp_env_checked) {
        g_tmp_env_checked = true;
        const char* temp = std::getenv("TEMP");
        if (std::getenv("TMP") == nullptr && temp != nullptr) {
            std::string assign = std::string("TMP=") + temp;
            sys_putenv_copy(assign.c_str());
        }
    }
    const char* dir = os_setup_value("TMP");
    std::string name = os_native_path(dir != nullptr ? dir : P_tmpdir);
    if (name.empty() || name.back() != '/') name.push_back('/');
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Osr%X", static_cast<unsigned>(::getpid()));
    name += prefix;
    name += "XXXXXX";
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::close(fd);
    g_tmpnam = sm_strdup(templ.data());
    if (g_tmpnam == nullptr) ::unlink(templ.data());
    else os_temp_name_register(g_tmpnam);
    return g_tmpnam;
}

// ---- Directories ----

struct DirListingState {
    DIR* dir = nullptr;
};

DirListing* dir_open(const char* path) {
    if (path == nullptr) return nullptr;
    auto* listing = static_cast<DirListing*>(sm_fmalloc(sizeof(DirListing)));
    char* copy = sm_strdup(path);
    if (listing == nullptr || copy == nullptr) {
        sm_ffree(listing);
        sm_ffree(copy);
        if (sm_fqui_msg != nullptr) sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    new (listing) DirListing();
    listing->path = copy;
    return listing;
}

// Every entry of the directory is listed ("*.*" matches every name).
DirListing* dir_next(DirListing* listing) {
    if (listing == nullptr) return nullptr;
    if (!listing->started) {
        listing->started = 1;
        std::string native = os_native_path(*listing->path != '\0' ? listing->path : ".");
        DIR* dir = ::opendir(native.c_str());
        if (dir == nullptr) return nullptr;
        auto* state = static_cast<DirListingState*>(sm_fmalloc(sizeof(DirListingState)));
        if (state == nullptr) {
            ::closedir(dir);
            if (sm_fqui_msg != nullptr) sm_fqui_msg(SM_MALLOC, nullptr);
            return nullptr;
        }
        state->dir = dir;
        listing->state = state;
    }
    if (listing->state == nullptr || listing->state->dir == nullptr) return nullptr;
    DIR* dir = listing->state->dir;
    for (;;) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) return nullptr;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat st {};
        bool known = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0;
        char* name = sm_strdup(entry->d_name);
        if (name == nullptr) {
            if (sm_fqui_msg != nullptr) sm_fqui_msg(SM_MALLOC, nullptr);
            return nullptr;
        }
        sm_ffree(listing->name);
        listing->name = name;
        listing->size = known ? static_cast<long long>(st.st_size) : 0;
        listing->is_dir = known && S_ISDIR(st.st_mode) ? 1 : 0;
        return listing;
    }
}

int dir_close(DirListing* listing) {
    if (listing == nullptr) return -1;
    if (listing->state != nullptr) {
        if (listing->state->dir != nullptr) ::closedir(listing->state->dir);
        sm_ffree(listing->state);
    }
    sm_ffree(listing->path);
    sm_ffree(listing->name);
    listing->~DirListing();
    sm_ffree(listing);
    return 0;
}

int drive_list(char** /*out*/) { return 0; }

// ---- Current directory ----

// There are no drives: a leading drive letter and ":" are skipped, so stored
// names such as "C:\app" reach the one file tree.
extern "C" int sm_chdir(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    std::string_view p(path);
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        p.remove_prefix(2);
        if (p.empty()) return 0;
    }
    std::string dir(p);
    size_t end = dir.size();
    while (end > 0 && (dir[end - 1] == '\\' || dir[end - 1] == '/')) --end;
    if (end >= 1) dir.resize(end);  // else only a first character would remain: keep it
    std::string native = os_native_path(dir);
    return ::chdir(native.c_str()) == 0 ? 0 : -1;
}

extern "C" char* sm_getcwd(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return nullptr;
    return ::getcwd(buffer, static_cast<size_t>(size));
}

// ---- Programs ----

namespace {

// Splits a command line into words as the usual command-line convention does:
// blanks separate words, double quotes group, a backslash before a quote makes
// it literal.
std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            char c = line[i];
            if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                word.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c == ' ' || c == '\t')) {
                break;
            } else {
                word.push_back(c);
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

// The program runs as a grandchild (see sys_run), so nothing is left to reap
// and the caller learns whether the program could be started.
extern "C" int sm_launch(const char* command) { return sys_run(command, false, false) == 0 ? 0 : -1; }

int sys_winexec(const char* command) { return sm_launch(command); }

namespace {

// Starts argv[0] with the arguments, passing on only the standard descriptors
// (all three /dev/null and a session of its own when quiet). 0 with *child
// set, or the error number.
int spawn_program(std::vector<char*>& argv, bool quiet, pid_t* child) {
    SpawnOptions options;
    options.search_path = true;
    options.quiet = quiet;
    options.close_other_files = true;
    return spawn_start(argv[0], argv.data(), options, child);
}

// Waits for a child; its exit status, 128 plus the signal that ended it, or -1.
int wait_for(pid_t child) {
    int status = 0;
    return spawn_wait(child, &status) == 0 ? spawn_exit_code(status) : -1;
}

}  // namespace

int sys_run(const char* command, bool wait, bool quiet) {
    std::vector<std::string> words = command != nullptr ? split_command_line(command) : std::vector<std::string>{};
    if (words.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (wait) {
        pid_t child = 0;
        const int rc = spawn_program(argv, quiet, &child);
        if (rc != 0) {
            errno = rc;
            return -1;
        }
        return wait_for(child);
    }
    // Without waiting the program runs as a grandchild, as with sm_launch, so
    // nothing is left to reap; the helper's status says whether it started.
    const pid_t helper = ::fork();
    if (helper < 0) return -1;
    if (helper == 0) {
        pid_t child = 0;
        ::_exit(spawn_program(argv, quiet, &child) == 0 ? 0 : 1);
    }
    if (wait_for(helper) == 0) return 0;
    errno = ENOENT;
    return -1;
}

void sys_sleep(unsigned milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

uint32_t sys_tick_count() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

int sys_process_id() { return static_cast<int>(::getpid()); }

namespace {
SysClock g_clock = nullptr;
}  // namespace

SysClock sys_clock_set(SysClock clock) {
    const SysClock previous = g_clock;
    g_clock = clock;
    return previous;
}

long long sys_time_now() { return g_clock != nullptr ? g_clock() : static_cast<long long>(std::time(nullptr)); }

int os_command(const char* command) {
    if (os_hooks.device == nullptr) return -1;
    return os_hooks.device(10, os_hooks.startup_finished ? 1 : 0, const_cast<char*>(command));
}
