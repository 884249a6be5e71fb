// Configuration management of library members; see cm.h.
//
// Conversions run the converters as operating-system commands through the
// runtime's command runner. Every file name goes into a command as one shell
// word in single quotes, so that no name is split or read by the shell.
//
//   object type          to text (text file, member file)   name-line tag   back (text file)
//   0 screen, 18         f2asc -af TEXT MEMBER               "S:"            f2asc -bf TEXT
//   13 report            f2asc -af TEXT MEMBER               "R:"            f2asc -bf TEXT
//   11 Zel module        zel2bin -afp -easc MEMBER (writes     -             zel2bin -bfp -ezel TEXT
//                        the member's name with "asc")
//   12 menu script       m2asc -af TEXT MEMBER               "FILE:"         m2asc -bf TEXT
//   17                   xif2asc -af TEXT MEMBER              -              xif2asc -bf TEXT BINARY
//   other                bin2hex -cf TEXT MEMBER              -              bin2hex -xf TEXT
//   253 text             nothing                              -              nothing
//
// A converter writes the binary form next to the text, under the text's name
// with the type's extension ("zel" for a Zel module). The tagged texts name
// their file after the tag: on the way to the tool the temporary file's name is
// replaced by the member's name, on the way back the member's name by the
// binary file's name.
#include "foundation/cm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/alloc.h"
#include "foundation/install.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/msgdisplay.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/rtassert.h"
#include "foundation/textutil.h"
#include "screens/datetime.h"
#include "sm_msgbox.h"
#include "zel/colon.h"
#include "zel/ufncall.h"

namespace {

constexpr int CM_TYPE_XIF = 17;
constexpr int CM_FETCH_RESET = 3;         // cm_fetch modes: also reset the reservation,
constexpr int CM_FETCH_GET = 4;           // or only get the content
constexpr const char* kStatusDateEdit = "n%4y%0m%0d %0h%0M%0s";
constexpr size_t CM_LINE_MAX = 255;       // longest line cm_tag_line_copy handles at once

// The process-wide message and title buffers and the options word of the last call.
char g_message[CM_MESSAGE_MAX];
char g_title[CM_MESSAGE_MAX];
int g_options = 0;

void cm_check(const CmObject* cm) {
    if (cm == nullptr || cm->magic != CM_MAGIC) rt_assert_failed("cm != NULL && cm->magic == CM_MAGIC", "configuration management");
}

// The installed entry of a configuration-management function, or null.
InstalledFunction* installed(const char* name) {
    InstalledFunction* entry = inst_list_search(IK_CM_FUNCS, name);
    if (entry == nullptr || entry->state == IS_NOT_INSTALLED || entry->function == nullptr) return nullptr;
    return entry;
}

void clear_messages() {
    g_message[0] = '\0';
    g_title[0] = '\0';
    g_options = 0;
}

// The batch comment a call passes: the batch's; without one, a runtime that
// shows nothing (nobody there to give a comment) tells the tool so.
const char* batch_comment_of(const char* kept) {
    if (kept != nullptr) return kept;
    return msg_no_display != 0 ? CM_BATCH_MODE_COMMENT : nullptr;
}

int call_entry(InstalledFunction* entry, int operation, CmArgs* args) {
    return static_cast<int>(ufn_call(IK_CM_FUNCS, entry, operation, args));
}

// An operation with a member file: the call and its message.
int call_shown(CmObject* cm, int library_number, const char* member, int operation, const char* member_file,
               char* text1 = nullptr, char* text2 = nullptr) {
    clear_messages();
    const int answer = cm_call(cm, library_number, member, operation, member_file, nullptr, text1, text2, g_message,
                               g_title, &g_options);
    return cm_message(answer, g_options, g_message);
}

std::string cm_temp_name(int type) {
    char name[KV_NAME_MAX];
    return kv_temp_object_name(name, sizeof name, type) == 0 ? std::string(name) : std::string();
}

std::string cm_with_extension(const std::string& path, const char* extension) {
    char* made = fname_make(path.c_str(), nullptr, extension, FNAME_REPLACE_EXT);
    std::string result = made != nullptr ? made : "";
    sm_ffree(made);
    return result;
}

std::string q(const std::string& text) { return zel_shell_quote(text); }

// The name-line tag of an object type, or null.
const char* tag_of(int type) {
    switch (type) {
    case OBJ_SCREEN:
    case OBJ_SERVICE: return "S:";
    case OBJ_REPORT: return "R:";
    case OBJ_MENU: return "FILE:";
    default: return nullptr;
    }
}

// The library of a number when its members go to the tool without conversion.
bool library_binary(int library_number) {
    KvLibrary* lib = kv_lib_find(library_number);
    return lib != nullptr && (lib->state_flags & LIB_STATE_CM_NO_CONVERT) != 0;
}

int member_type(int library_number, const char* member) {
    KvLibrary* lib = kv_lib_find(library_number);
    KvLibMember* m = lib != nullptr ? kv_lib_member_lookup(lib, member) : nullptr;
    return m != nullptr ? m->type : -1;
}


bool starts_caseless(const char* text, const char* prefix, size_t n) {
    return txt_strnicmp(text, prefix, static_cast<int>(n)) == 0;
}

// The rest of a line after a key: blanks, then its end or a comment.
bool ends_or_comment(const char* p) {
    while (txt_is_blank(*p)) ++p;
    return *p == '\0' || *p == '\n' || *p == '\r' || *p == '#' || (p[0] == '/' && (p[1] == '/' || p[1] == '*'));
}

// ---- Hooks of the library layer -----------------------------------------------------

void* hook_new(const char* path, const char* system, const char* arguments) {
    return cm_new(path, system, arguments);
}
void hook_free(void* context) { cm_free(static_cast<CmObject*>(context)); }
void hook_set_batch(void* context, const char* comment, int position) {
    cm_set_batch(static_cast<CmObject*>(context), comment, position);
}
int hook_status(void* context, int library_number, const char* member, char* user, int32_t* time) {
    return cm_status(static_cast<CmObject*>(context), library_number, member, user, time);
}
int hook_check_out(void* context, int library_number, const char* member) {
    return cm_check_out(static_cast<CmObject*>(context), library_number, member);
}
int hook_check_in(void* context, int library_number, const char* member) {
    return cm_check_in(static_cast<CmObject*>(context), library_number, member);
}
int hook_cancel(void* context, int library_number, const char* member) {
    return cm_cancel(static_cast<CmObject*>(context), library_number, member);
}
int cm_hook_fetch(void* context, int library_number, const char* member) {
    return cm_get(static_cast<CmObject*>(context), library_number, member);
}
int hook_convert(const char* member, const char* path, int type, int to_text) {
    return to_text ? cm_member_to_text(member, path, type) : cm_text_to_member(member, path, type);
}

}  // namespace

// ---- Objects ----------------------------------------------------------------------------

int cm_available(const char* function_name, int library_number) {
    InstalledFunction* found = installed(function_name);
    if (found == nullptr) return 0;
    InstalledFunction entry = *found;
    clear_messages();
    CmArgs args{};
    args.batch_comment = batch_comment_of(nullptr);
    args.message = g_message;
    args.title = g_title;
    args.options = &g_options;
    args.query = 1;
    args.library_number = library_number;
    const int answer = call_entry(&entry, CM_OP_USABLE, &args);
    if (answer == 1) {
        cm_message(1, g_options, g_message);
        return 0;
    }
    return 1;
}

CmObject* cm_new(const char* library_path, const char* function_name, const char* arguments) {
    InstalledFunction* found = installed(function_name);
    if (found == nullptr || library_path == nullptr) return nullptr;
    void* block = mem_zalloc(sizeof(CmObject));
    if (block == nullptr) return nullptr;
    auto* cm = new (block) CmObject{};
    cm->library_path = sm_strdup(library_path);
    cm->function_name = sm_strdup(function_name);
    cm->arguments = arguments != nullptr ? sm_strdup(arguments) : nullptr;
    if (cm->library_path == nullptr || cm->function_name == nullptr || (arguments != nullptr && cm->arguments == nullptr)) {
        cm->magic = CM_MAGIC;
        cm_free(cm);
        return nullptr;
    }
    cm->entry = *found;
    cm->entry.name = cm->function_name;
    cm->function_data = found->state | (found->flags << 8) | (found->interval << 16) | (found->arg_mask << 24);
    cm->magic = CM_MAGIC;
    return cm;
}

void cm_free(CmObject* cm) {
    if (cm == nullptr) return;
    cm_check(cm);
    sm_ffree(cm->library_path);
    sm_ffree(cm->function_name);
    sm_ffree(cm->arguments);
    cm->magic = 0;
    sm_ffree(cm);
}

void cm_set_batch(CmObject* cm, const char* comment, int position) {
    cm_check(cm);
    cm->batch_comment = comment;
    cm->batch_position = position;
}

// ---- Calls ------------------------------------------------------------------------------

namespace {

// The block of one call.
CmArgs args_of(const CmObject* cm, int library_number, const char* member, const char* member_file, char* work,
               char* text1, char* text2, char* message, char* title, int* options, int query) {
    CmArgs args{};
    args.batch_comment = batch_comment_of(cm->batch_comment);
    args.batch_position = cm->batch_position;
    args.arguments = cm->arguments;
    args.library_path = cm->library_path;
    args.member = member;
    args.member_file = member_file;
    args.work = work;
    args.text1 = text1;
    args.text2 = text2;
    args.message = message;
    args.title = title;
    args.options = options;
    args.query = static_cast<int16_t>(query);
    args.library_number = library_number;
    return args;
}

}  // namespace

int cm_call(CmObject* cm, int library_number, const char* member, int operation, const char* member_file,
            char* work, char* text1, char* text2, char* message, char* title, int* options) {
    cm_check(cm);
    CmArgs args = args_of(cm, library_number, member, member_file, work, text1, text2, message, title, options, 0);
    return call_entry(&cm->entry, operation, &args);
}

int cm_call_checked(CmObject* cm, int library_number, const char* member, int operation, char* work, char* text1,
                    char* text2) {
    cm_check(cm);
    clear_messages();
    CmArgs args =
        args_of(cm, library_number, member, nullptr, work, text1, text2, g_message, g_title, &g_options, 1);
    const int answer = call_entry(&cm->entry, operation, &args);
    return cm_message(answer, g_options, g_message);
}

int cm_message(int result, int options, const char* message) {
    if (message == nullptr || *message == '\0' || (result == 0 && !(options & CM_SHOW_ON_SUCCESS))) return result;
    // The function's text is shown as it stands: a copy keeps it apart from the
    // buffers the next call fills.
    const std::string text(message, strnlen(message, CM_MESSAGE_MAX - 1));
    const std::string title(g_title, strnlen(g_title, CM_MESSAGE_MAX - 1));
    // The options go to the box as the function wrote them: 0x40 is also the
    // information icon.
    sm_message_box(text.c_str(), title.c_str(), options, nullptr);
    return result != 0 ? 1 : 0;
}

// ---- Operations ------------------------------------------------------------------------

int cm_check_out(CmObject* cm, int library_number, const char* member) {
    cm_check(cm);
    int result = cm_call_checked(cm, library_number, member, CM_OP_QUERY_CHECK_OUT, nullptr, nullptr, nullptr);
    if (result != 0) return result;
    const std::string path = cm_temp_name(OBJ_TEXT);
    if (path.empty()) return -1;
    result = call_shown(cm, library_number, member, CM_OP_CHECK_OUT, path.c_str());
    if (result == 0 && !library_binary(library_number) &&
        cm_text_to_member(member, path.c_str(), member_type(library_number, member)) != 0) {
        result = -1;
    }
    if (result != 0) {
        std::remove(path.c_str());
        return result;
    }
    return lib_cm_import_checkout(library_number, member, path.c_str());
}

int cm_check_in(CmObject* cm, int library_number, const char* member) {
    cm_check(cm);
    char text1[CM_MESSAGE_MAX] = {};
    char text2[CM_MESSAGE_MAX] = {};
    int result = cm_call_checked(cm, library_number, member, CM_OP_QUERY_CHECK_IN, nullptr, text1, text2);
    if (result != 0) return result;
    char* path = lib_cm_export_temp(library_number, member);
    if (path == nullptr) return -1;
    result = call_shown(cm, library_number, member, CM_OP_CHECK_IN, path, text1, text2);
    result = lib_cm_after_checkin(library_number, member, path, result);
    sm_ffree(path);
    return result;
}

int cm_cancel(CmObject* cm, int library_number, const char* member) {
    cm_check(cm);
    const int result = call_shown(cm, library_number, member, CM_OP_CANCEL, nullptr);
    if (result != 0) return result;
    const int private_copy = lib_cm_has_private(library_number, member);
    if (private_copy < 0) return cm_fetch(cm, library_number, member, CM_FETCH_RESET);
    if (private_copy == 1) return lib_cm_drop_private(library_number, member);
    // The reservation follows what the tool now says of the member.
    KvLibrary* lib = kv_lib_find(library_number);
    return lib != nullptr && kv_lib_status_by_name(lib, member) >= 0 ? 0 : -1;
}

int cm_get(CmObject* cm, int library_number, const char* member) { return cm_fetch(cm, library_number, member, CM_FETCH_GET); }

int cm_fetch(CmObject* cm, int library_number, const char* member, int mode) {
    cm_check(cm);
    const std::string path = cm_temp_name(OBJ_TEXT);
    if (path.empty()) return -1;
    const int result = call_shown(cm, library_number, member, CM_OP_GET, path.c_str());
    if (result != 0) {
        std::remove(path.c_str());
        return result;
    }
    return lib_cm_import(library_number, member, path.c_str(), mode);
}

int cm_status(CmObject* cm, int library_number, const char* member, char* user, int32_t* time) {
    cm_check(cm);
    char work[CM_STATUS_MAX] = {};
    clear_messages();
    const int answer = cm_call(cm, library_number, member, CM_OP_STATUS, nullptr, work, nullptr, nullptr, g_message,
                               g_title, &g_options);
    int state = 0;
    switch (answer) {
    case 0: return 1;
    case -2: return 0;
    case 1: state = 2; break;
    case -1: state = 3; break;
    default:
        cm_message(answer, g_options, g_message);
        return -1;
    }
    work[CM_STATUS_MAX - 1] = '\0';
    const char* first_tab = std::strchr(work, '\t');
    if (first_tab == nullptr) return state;
    const char* name = first_tab + 1;
    const char* second_tab = std::strchr(name, '\t');
    // Without a second tab the rest is the user and no time is known.
    const size_t name_length = second_tab != nullptr ? static_cast<size_t>(second_tab - name) : std::strlen(name);
    if (user != nullptr) {
        const size_t n = std::min<size_t>(name_length, LIB_USER_NAME_MAX);
        std::memcpy(user, name, n);
        user[n] = '\0';
    }
    if (second_tab == nullptr) {
        if (time != nullptr) *time = 0;
        return state;
    }
    if (dt_parse(kStatusDateEdit, second_tab + 1) != 0) return -1;
    const int64_t seconds = dt_work_seconds();
    if (seconds < 0 || seconds > INT32_MAX) return -1;
    if (time != nullptr) *time = static_cast<int32_t>(seconds);
    return state;
}

namespace {

// The object of an open library, loaded under a read lock; null when it has none.
CmObject* cm_object_of(int library_number) {
    KvLibrary* lib = kv_lib_find(library_number);
    if (lib == nullptr || lib_lock(lib, LIB_LOCK_READ) != 0) return nullptr;
    void* context = lib_refresh(lib) == 0 ? kv_lib_cm_context(lib) : nullptr;
    lib_lock(lib, LIB_LOCK_POP);
    return static_cast<CmObject*>(context);
}

}  // namespace

int cm_info(int library_number, const char* member, char* buffer) {
    CmObject* cm = cm_object_of(library_number);
    if (cm == nullptr) return -1;
    return cm_call_checked(cm, library_number, member, CM_OP_INFO, buffer, nullptr, nullptr);
}

int cm_history(int library_number, const char* member) {
    CmObject* cm = cm_object_of(library_number);
    if (cm == nullptr) return -1;
    return cm_call_checked(cm, library_number, member, CM_OP_HISTORY, nullptr, nullptr, nullptr);
}

// ---- Conversions -------------------------------------------------------------------------

int cm_member_to_text(const char* member, const char* path, int object_type) {
    if (object_type == OBJ_TEXT) return 0;
    if (member == nullptr || path == nullptr) return -1;
    const std::string binary = path;
    const std::string text = object_type == OBJ_ZEL ? cm_with_extension(binary, "asc") : cm_temp_name(OBJ_TEXT);
    if (text.empty()) return -1;
    std::string command;
    switch (object_type) {
    case OBJ_SCREEN:
    case OBJ_SERVICE:
    case OBJ_REPORT: command = "f2asc -af " + q(text) + " " + q(binary); break;
    case OBJ_ZEL: command = "zel2bin -afp -easc " + q(binary); break;
    case OBJ_MENU: command = "m2asc -af " + q(text) + " " + q(binary); break;
    case CM_TYPE_XIF: command = "xif2asc -af " + q(text) + " " + q(binary); break;
    default: command = "bin2hex -cf " + q(text) + " " + q(binary); break;
    }
    if (os_command(command.c_str()) != 0) {
        std::remove(text.c_str());
        return -1;
    }
    std::remove(binary.c_str());
    std::string result = text;
    if (const char* tag = tag_of(object_type)) {
        const std::string named = cm_temp_name(OBJ_TEXT);
        const int copied = named.empty() ? -1 : cm_tag_line_copy(text.c_str(), named.c_str(), tag, binary.c_str(), member);
        std::remove(text.c_str());
        if (copied != 0) {
            if (!named.empty()) std::remove(named.c_str());
            return -1;
        }
        result = named;
    }
    if (sys_rename(result.c_str(), binary.c_str()) != 0) {
        std::remove(result.c_str());
        return -1;
    }
    return 0;
}

int cm_text_to_member(const char* member, const char* path, int object_type) {
    if (object_type == OBJ_TEXT) return 0;
    if (member == nullptr || path == nullptr) return -1;
    const std::string target = path;
    std::string text = target;
    const char* tag = tag_of(object_type);
    if (tag != nullptr) {
        // A copy whose name line names the file the converter is to write.
        text = cm_temp_name(OBJ_TEXT);
        if (text.empty()) return -1;
    }
    const std::string binary = cm_with_extension(text, object_type == OBJ_ZEL ? "zel" : kv_type_extension(object_type));
    if (binary.empty() || binary == text) {
        if (tag != nullptr) std::remove(text.c_str());
        return -1;
    }
    if (tag != nullptr) {
        const int copied = cm_tag_line_copy(target.c_str(), text.c_str(), tag, member, binary.c_str());
        std::remove(target.c_str());
        if (copied != 0) {
            std::remove(text.c_str());
            return -1;
        }
    }
    std::string command;
    switch (object_type) {
    case OBJ_SCREEN:
    case OBJ_SERVICE:
    case OBJ_REPORT: command = "f2asc -bf " + q(text); break;
    case OBJ_ZEL: command = "zel2bin -bfp -ezel " + q(text); break;
    case OBJ_MENU: command = "m2asc -bf " + q(text); break;
    case CM_TYPE_XIF: command = "xif2asc -bf " + q(text) + " " + q(binary); break;
    default: command = "bin2hex -xf " + q(text); break;
    }
    const int rc = os_command(command.c_str());
    std::remove(text.c_str());
    if (rc != 0 || sys_rename(binary.c_str(), target.c_str()) != 0) {
        std::remove(binary.c_str());
        return -1;
    }
    return 0;
}

int cm_tag_line_copy(const char* input, const char* output, const char* tag, const char* key, const char* replacement) {
    if (input == nullptr || output == nullptr || tag == nullptr || key == nullptr || replacement == nullptr) return -1;
    FILE* in = sys_fopen(input, SYS_FOPEN_R);
    if (in == nullptr) return -1;
    FILE* out = sys_fopen(output, SYS_FOPEN_W);
    if (out == nullptr) {
        sys_fclose(in);
        return -1;
    }
    const size_t tag_length = std::strlen(tag);
    const size_t key_length = std::strlen(key);
    bool ok = true;
    bool line_start = true;   // the next piece read begins a line
    for (;;) {
        // A piece: up to the line's end, at most CM_LINE_MAX bytes (any bytes,
        // zero bytes included, are copied as they are).
        std::string piece;
        int c = 0;
        while (piece.size() < CM_LINE_MAX && (c = std::fgetc(in)) != EOF) {
            piece.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        if (piece.empty()) break;
        const bool whole_start = line_start;
        line_start = piece.back() == '\n';
        size_t key_at = 0;
        bool replace = false;
        if (whole_start && piece.size() >= tag_length && starts_caseless(piece.c_str(), tag, tag_length)) {
            key_at = tag_length;
            while (key_at < piece.size() && txt_is_blank(piece[key_at])) ++key_at;
            replace = key_length > 0 && piece.size() - key_at >= key_length &&
                      starts_caseless(piece.c_str() + key_at, key, key_length) &&
                      ends_or_comment(piece.c_str() + key_at + key_length);
        }
        if (replace) piece.replace(key_at, key_length, replacement);
        ok = std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
        if (!ok) break;
    }
    if (std::ferror(in)) ok = false;
    sys_fclose(in);
    if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
    if (sys_fclose(out) != 0) ok = false;
    return ok ? 0 : -1;
}

// ---- Installation ------------------------------------------------------------------------

void cm_install() {
    LibCmHooks& hooks = lib_cm_hooks();
    hooks.available = cm_available;
    hooks.context_new = hook_new;
    hooks.context_free = hook_free;
    hooks.set_batch = hook_set_batch;
    hooks.status = hook_status;
    hooks.check_out = hook_check_out;
    hooks.check_in = hook_check_in;
    hooks.cancel = hook_cancel;
    hooks.fetch = cm_hook_fetch;
    hooks.convert = hook_convert;
}
