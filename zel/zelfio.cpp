// Zel file input and output, and sm_shell; see zelfio.h and include/sm_fio.h.
//
// The handles index a table of streams of the runtime's file layer
// (sys_fopen). An array written to a file goes first to a temporary file beside
// it, which replaces the file only when everything was written, so that a
// failure leaves the old file as it was.
#include "zel/zelfio.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "interaction/menudrv.h"
#include "interaction/menumgr.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "props/appprops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_setup.h"
#include "sm_wrap.h"
#include "zel/colon.h"

namespace {

struct FioMode {
    const char* text;
    int code;
};

constexpr FioMode kModes[] = {
    {"r", SYS_FOPEN_R},     {"rb", SYS_FOPEN_RB},   {"w", SYS_FOPEN_W},     {"wb", SYS_FOPEN_WB},
    {"a", SYS_FOPEN_A},     {"ab", SYS_FOPEN_AB},   {"r+b", SYS_FOPEN_RPB}, {"w+b", SYS_FOPEN_WPB},
    {"a+b", SYS_FOPEN_APB},
};

// Word-wrapped fields move through their text in chunks: a file is compared
// with the field's text chunk by chunk, and the text is written out in chunks
// until one comes back short.
constexpr int kWrapChunk = 1799;
constexpr int kWrapReadSize = kWrapChunk + 1;  // sm_n_ww_read keeps one byte for the NUL

// sm_shell's wait: the message that asks for a key.
constexpr int kMsgPressKey = 33219;

// Temporary files beside a target are tried under this many names.
constexpr int kTempAttempts = 100;

std::array<FILE*, FIO_HANDLES> g_files{};
int fio_last_error = 0;
char g_line[FIO_LINE_MAX + 1];

int fio_fail(int code) {
    fio_last_error = code;
    return code;
}

// The stream of a handle, or null with the handle's code kept in *code and in
// the error word.
FILE* stream_of(int handle, int* code) {
    if (handle < 0 || handle >= FIO_HANDLES) {
        *code = fio_fail(FIO_E_HANDLE);
        return nullptr;
    }
    if (g_files[static_cast<size_t>(handle)] == nullptr) {
        *code = fio_fail(FIO_E_NOT_OPEN);
        return nullptr;
    }
    return g_files[static_cast<size_t>(handle)];
}

// Whether the named field is word-wrapped (its elements carry the wrap flag).
bool is_word_wrapped(const char* array) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return false;
    FieldRecord* field = scr_field_by_name(array, screen);
    return field != nullptr && field->elements != nullptr && (field->elements[0].input & INPUT_WRAP) != 0;
}

// ---- File to array ----------------------------------------------------------------

// Fills a word-wrapped field from the file unless the two already hold the
// same text. The error word.
int file_to_wrapped(FILE* file, const char* array) {
    fio_last_error = 0;
    std::vector<char> from_file(kWrapReadSize);
    std::vector<char> from_field(kWrapReadSize);
    bool same = true;
    for (int offset = 0; same;) {
        size_t got = std::fread(from_file.data(), 1, kWrapChunk, file);
        int have = sm_n_ww_read(array, from_field.data(), kWrapReadSize, offset);
        if (have < 0) have = 0;
        if (static_cast<size_t>(have) != got || std::memcmp(from_file.data(), from_field.data(), got) != 0) same = false;
        if (got < static_cast<size_t>(kWrapChunk)) break;
        offset += static_cast<int>(got);
    }
    if (std::ferror(file)) return fio_fail(FIO_E_IO);
    if (same) return fio_last_error;
    std::rewind(file);
    sm_n_clear_array(array);
    for (int offset = 0;;) {
        size_t got = std::fread(from_file.data(), 1, kWrapChunk, file);
        if (std::ferror(file)) return fio_fail(FIO_E_IO);
        if (got == 0) break;
        from_file[got] = '\0';
        // A NUL in the file ends the text that can be stored: the chunk is then
        // not taken whole.
        if (sm_n_ww_write(array, from_file.data(), offset) != static_cast<int>(got)) return fio_fail(FIO_E_STORE);
        offset += static_cast<int>(got);
        if (got < static_cast<size_t>(kWrapChunk)) break;
    }
    return fio_last_error;
}

// Reads one line of the file for an array of the given width: tabs become
// blanks up to the next tab stop, characters beyond the width are dropped (the
// rest of the line with them; *cut is then set) and a carriage return before the
// newline goes. False at the end of the file when no character was read.
bool read_line(FILE* file, int width, std::string* line, bool* cut) {
    line->clear();
    *cut = false;
    bool any = false;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c == '\t') {
            size_t stop = (line->size() / FIO_TAB_WIDTH + 1) * FIO_TAB_WIDTH;
            while (line->size() < stop) line->push_back(' ');
        } else {
            line->push_back(static_cast<char>(c));
        }
    }
    if (!line->empty() && line->back() == '\r' && c == '\n') line->pop_back();
    if (line->size() > static_cast<size_t>(width)) {
        line->resize(static_cast<size_t>(width));
        *cut = true;
    }
    return any;
}

int file_to_array(FILE* file, const char* array, int max_occurrences) {
    int width = sm_n_finquire(array, FD_SHLENG);
    if (width <= 0) width = sm_n_finquire(array, FD_LENG);
    if (width < 0) width = 0;
    fio_last_error = 0;
    int stored = 0;
    std::string line;
    bool cut = false;
    while (read_line(file, width, &line, &cut)) {
        if (cut) fio_last_error = FIO_E_LONG_LINE;
        if (stored >= max_occurrences) {
            fio_last_error = FIO_E_TOO_MANY;
            break;
        }
        if (sm_i_putfield(array, stored + 1, line.c_str()) != 0) {
            fio_last_error = FIO_E_STORE;
            break;
        }
        ++stored;
    }
    if (std::ferror(file) && fio_last_error == 0) fio_last_error = FIO_E_IO;
    int count = sm_n_num_occurs(array);
    if (count > stored) sm_i_doccur(array, stored + 1, count - stored);
    return fio_last_error;
}

// ---- Array to file ----------------------------------------------------------------

int wrapped_to_file(FILE* file, const char* array) {
    std::vector<char> chunk(kWrapReadSize);
    for (int offset = 0;;) {
        int got = sm_n_ww_read(array, chunk.data(), kWrapReadSize, offset);
        if (got < 0) got = 0;
        if (got > kWrapChunk) got = kWrapChunk;
        if (std::fwrite(chunk.data(), 1, static_cast<size_t>(got), file) != static_cast<size_t>(got))
            return fio_fail(FIO_E_IO);
        if (got < kWrapChunk) break;
        offset += got;
    }
    return fio_last_error;
}

int array_to_file(FILE* file, const char* array, int count) {
    char value[256];
    for (int k = 1; k <= count; ++k) {
        if (sm_i_getfield(value, array, k) < 0) return fio_fail(FIO_E_FETCH);
        if (std::fputs(value, file) == EOF || std::fputc('\n', file) == EOF) return fio_fail(FIO_E_IO);
    }
    return fio_last_error;
}

// Reserves a temporary file beside target (created empty and exclusively) and
// puts its name in *name; false when none can be made.
bool reserve_beside(const char* target, std::string* name) {
    for (int k = 0; k < kTempAttempts; ++k) {
        *name = std::string(target) + ".~fio" + std::to_string(k);
        int fd = sys_create_exclusive(name->c_str());
        if (fd >= 0) {
            sys_close(fd);
            return true;
        }
    }
    return false;
}

// ---- sm_shell ---------------------------------------------------------------------

// Waits for the user after a command, while its output is still on the
// terminal: below it, message 33219 asks for a key; any key ends the wait (a
// key's further bytes are read with it), and only then does the runtime take
// the terminal back. The terminal is raw for the wait, so that one key does.
void wait_for_user() {
    OsDeviceHook device = os_hooks.device;
    if (device == nullptr || device(TIO_ENTER, 0, nullptr) != 0) return;
    const char* prompt = sm_msg_get(kMsgPressKey);
    std::string text = "\r\n";
    text += prompt != nullptr ? prompt : "";
    for (const char c : text) device(TIO_PUTC, static_cast<unsigned char>(c), nullptr);
    device(TIO_FLUSH, 0, nullptr);
    if (device(TIO_READ_KEY, 0, nullptr) >= 0) {
        int tenth = 1;
        while (device(TIO_WAIT, tenth, &tenth) == 1)
            if (device(TIO_READ_KEY, 0, nullptr) < 0) break;
    }
    for (const char c : std::string_view("\r\n")) device(TIO_PUTC, static_cast<unsigned char>(c), nullptr);
    device(TIO_FLUSH, 0, nullptr);
}

}  // namespace

extern "C" int sm_fio_open(const char* name, const char* mode) {
    fio_last_error = 0;
    int code = -1;
    for (const FioMode& row : kModes) {
        if (mode != nullptr && std::strcmp(mode, row.text) == 0) code = row.code;
    }
    if (code < 0) return fio_fail(FIO_E_MODE);
    size_t slot = 0;
    while (slot < g_files.size() && g_files[slot] != nullptr) ++slot;
    if (slot == g_files.size()) return fio_fail(FIO_E_FULL);
    FILE* file = name != nullptr ? sys_fopen(name, code) : nullptr;
    if (file == nullptr) return fio_fail(FIO_E_OPEN);
    g_files[slot] = file;
    return static_cast<int>(slot);
}

extern "C" int sm_fio_close(int handle) {
    int code = 0;
    FILE* file = stream_of(handle, &code);
    if (file == nullptr) return code;
    // The stream is gone whatever the close answers: the slot is free again.
    g_files[static_cast<size_t>(handle)] = nullptr;
    if (sys_fclose(file) != 0) return fio_fail(FIO_E_IO);
    return 0;
}

extern "C" int sm_fio_puts(const char* text, int handle) {
    int code = 0;
    FILE* file = stream_of(handle, &code);
    if (file == nullptr) return code;
    if (std::fputs(text != nullptr ? text : "", file) == EOF || std::fputc('\n', file) == EOF) return fio_fail(FIO_E_IO);
    return 0;
}

extern "C" int sm_fio_putc(int character, int handle) {
    int code = 0;
    FILE* file = stream_of(handle, &code);
    if (file == nullptr) return code;
    if (std::fputc(static_cast<unsigned char>(character), file) == EOF) return fio_fail(FIO_E_IO);
    return 0;
}

extern "C" char* sm_fio_gets(int handle, int max) {
    g_line[0] = '\0';
    int code = 0;
    FILE* file = stream_of(handle, &code);
    if (file == nullptr) return g_line;
    if (max < 1 || max > FIO_LINE_MAX) max = FIO_LINE_MAX;
    int length = 0;
    int c = EOF;
    while (length < max && (c = std::fgetc(file)) != EOF && c != '\n') g_line[length++] = static_cast<char>(c);
    g_line[length] = '\0';
    if (c == EOF && length == 0) {
        fio_fail(std::ferror(file) ? FIO_E_IO : FIO_E_EOF);
        return g_line;
    }
    if (length == max) {
        // A line of exactly max characters is whole when its newline or the end
        // follows; otherwise the rest is read by the next call.
        int next = std::fgetc(file);
        if (next != '\n' && next != EOF) {
            std::ungetc(next, file);
            fio_fail(FIO_E_LONG_LINE);
        }
    }
    return g_line;
}

extern "C" int sm_fio_getc(int handle) {
    int code = 0;
    FILE* file = stream_of(handle, &code);
    if (file == nullptr) return code;
    int c = std::fgetc(file);
    if (c == EOF) return fio_fail(std::ferror(file) ? FIO_E_IO : FIO_E_EOF);
    return c;
}

extern "C" int sm_fio_rewind(int handle) {
    int code = 0;
    FILE* file = stream_of(handle, &code);
    if (file == nullptr) return code;
    std::clearerr(file);
    if (sys_fseek(file, 0, SEEK_SET) != 0) return fio_fail(FIO_E_IO);
    return 0;
}

extern "C" int sm_fio_error(void) { return fio_last_error; }

extern "C" int sm_fio_error_set(int code) {
    int previous = fio_last_error;
    fio_last_error = code;
    return previous;
}

extern "C" FILE* sm_fio_handle(int handle) {
    if (handle < 0 || handle >= FIO_HANDLES) return nullptr;
    return g_files[static_cast<size_t>(handle)];
}

extern "C" int sm_fio_f2a(const char* file_name, const char* array) {
    if (array == nullptr) return fio_fail(FIO_E_NO_ARRAY);
    int max_occurrences = sm_n_max_occur(array);
    if (max_occurrences <= 0) return fio_fail(FIO_E_NO_ARRAY);
    FILE* file = file_name != nullptr ? sys_fopen(file_name, SYS_FOPEN_R) : nullptr;
    if (file == nullptr) return fio_fail(FIO_E_OPEN);
    if (is_word_wrapped(array))
        file_to_wrapped(file, array);
    else
        file_to_array(file, array, max_occurrences);
    if (sys_fclose(file) != 0) fio_last_error = FIO_E_IO;
    return fio_last_error;
}

extern "C" int sm_fio_a2f(const char* file_name, const char* array) {
    if (array == nullptr) return fio_fail(FIO_E_NO_ARRAY);
    int count = sm_n_num_occurs(array);
    if (count < 0) return fio_fail(FIO_E_NO_ARRAY);
    std::string temporary;
    if (file_name == nullptr || file_name[0] == '\0' || !reserve_beside(file_name, &temporary))
        return fio_fail(FIO_E_OPEN);
    FILE* file = sys_fopen(temporary.c_str(), SYS_FOPEN_W);
    if (file == nullptr) {
        sm_file_remove(temporary.c_str());
        return fio_fail(FIO_E_OPEN);
    }
    fio_last_error = 0;
    if (is_word_wrapped(array))
        wrapped_to_file(file, array);
    else
        array_to_file(file, array, count);
    // Buffered data that cannot be written shows at the flush or the close.
    bool written = sys_commit(file) == 0;
    if (sys_fclose(file) != 0) written = false;
    if (!written && fio_last_error == 0) fio_last_error = FIO_E_IO;
    if (fio_last_error == 0 && sys_rename(temporary.c_str(), file_name) != 0) fio_last_error = FIO_E_IO;
    if (fio_last_error != 0) sm_file_remove(temporary.c_str());
    return fio_last_error;
}

extern "C" int sm_fio_editor(const char* array) {
    const char* editor = setup_string_option(SO_EDITOR);
    if (editor == nullptr || editor[0] == '\0') return fio_fail(FIO_E_NO_EDITOR);
    const char* reserved = sm_tmpnam();
    if (reserved == nullptr) return fio_fail(FIO_E_OPEN);
    std::string name = reserved;
    // The editor gets exactly the name, whatever characters it holds, where
    // the command puts "%s" (bare or in the command's own quotes), else as a
    // word after it.
    std::string command = editor;
    size_t place = command.find("%s");
    if (place != std::string::npos)
        command = zel_shell_insert(command, place, 2, name);
    else
        command = zel_shell_insert(command + " ", command.size() + 1, 0, name);
    int result = sm_fio_a2f(name.c_str(), array);
    if (result == 0) {
        sm_shell(command.c_str(), 0);
        result = sm_fio_f2a(name.c_str(), array);
    }
    sm_file_remove(name.c_str());
    return result;
}

extern "C" int sm_shell(const char* command, int wait) {
    if (command == nullptr) command = "";
    sm_leave();
    // Nothing may reach the menus while the outside program has the terminal.
    const MenuManagerHook menu_manager = mnu_hook_set(nullptr);
    const MenuDriverHook menu_driver = mnd_hook_set(nullptr);
    int result = os_command(command);
    // Nobody can press a key for a presentation layer or a web host.
    if (wait != 0 && xi_control_hook() == nullptr && pr_app_web_flag(-1) == 0) wait_for_user();
    mnu_hook_set(menu_manager);
    mnd_hook_set(menu_driver);
    sm_return();
    sm_rescreen();
    return result;
}

void fio_close_all() {
    for (FILE*& file : g_files) {
        if (file != nullptr) sys_fclose(file);
        file = nullptr;
    }
    fio_last_error = 0;
}
