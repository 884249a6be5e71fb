// Files of report output; see rwfiles.h.
#include "report/rwfiles.h"

#include <cstdio>
#include <string>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "sm_display.h"
#include "sm_file.h"
#include "sm_msgbox.h"
#include "zel/colon.h"

// Makes temporary files, spools finished output to its destination, and settles whether an output
// file may be written. A driver's output begins in rw_driver_output_open, which either takes a
// stream to the device's file or makes a spool file through rw_spool_open and rw_temp_open. It
// ends in rw_driver_output_close, which closes the stream before rw_spool_close hands the file on
// by name and deletes it. RwDriverOutput carries the stream and both names between these calls;
// the temporary name in it is an owned block that must be released with rw_free.
std::FILE* rw_temp_open(const char* extension, char** name) {
    *name = nullptr;
    const bool extended = extension != nullptr && *extension != '\0';
    // Creation can fail because the name is taken again before the file is made, so each try asks
    // for a name anew; after 16 failures the caller gets null.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const char* base = sm_tmpnam();
        if (base == nullptr) return nullptr;
        const std::string path = extended ? std::string(base) + extension : std::string(base);
        // The runtime reserved its name by making a file there and closing
        // it: what is at the name now may have been put there since, by
        // whoever else may write the temporary folder. It is removed, never
        // written through, and the file made again here.
        if (!extended) std::remove(base);
        std::FILE* stream = os_create_like(path.c_str(), nullptr, false);
        if (stream == nullptr) {
            // With an extension the reserved file at base still exists, while without one it was
            // removed above; it must not stay behind when the next try begins.
            if (extended) std::remove(base);
            continue;
        }
        if (extended) {
            // A process ended by a signal removes it as it removes the
            // runtime's own temporary files; the name with the extension is
            // the one kept.
            os_temp_name_register(path.c_str());
            std::remove(base);
        }
        *name = rw_strndup(path.c_str(), -1);
        // Without a name the caller could neither find nor delete the file, so it is closed and
        // removed here.
        if (*name == nullptr) {
            std::fclose(stream);
            std::remove(path.c_str());
            return nullptr;
        }
        return stream;
    }
    return nullptr;
}

char* rw_temp_create(const char* extension) {
    char* name = nullptr;
    std::FILE* stream = rw_temp_open(extension, &name);
    // A failed open skips this block and returns the null that rw_temp_open left in name. A failed
    // close removes the file and frees the name, so the caller gets a name only for a file that
    // was closed properly.
    if (stream != nullptr && std::fclose(stream) != 0) {
        std::remove(name);
        rw_free(name);
        return nullptr;
    }
    return name;
}

namespace {

constexpr int RW_MSG_NO_OUTPUT = 3;
constexpr int RW_MSG_SPOOL = 41;

void file_error(int number, const char* name) {
    rw_error_context(RW_SLOT_FILE, name != nullptr ? name : "");
    rw_error(rw_code(1, RW_CTX_FILE, number));
}

}  // namespace

std::FILE* rw_spool_open(const char* destination, char** temp_name) {
    if (destination == nullptr || *destination == '\0') {
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_NO_OUTPUT));
        return nullptr;
    }
    // rw_temp_open overwrites the pointer at once, so the name of an earlier spool file has to be
    // freed first. On entry *temp_name must therefore be null or a block of the report writer's
    // allocator.
    rw_free(*temp_name);
    std::FILE* stream = rw_temp_open("", temp_name);
    if (stream == nullptr) file_error(RW_MSG_CREATE, destination);
    return stream;
}

void rw_spool_close(const char* destination, char** temp_name) {
    // The name is null after a close, so a second call does nothing. The stream must be closed
    // before this call, because the file is read again by name and buffered bytes would be
    // missing.
    if (*temp_name == nullptr) return;
    if (destination != nullptr && *destination != '\0') rw_spool_send(destination, *temp_name, 1);
    std::remove(*temp_name);
    rw_free(*temp_name);
    *temp_name = nullptr;
}

int rw_copy_file(const char* destination, const char* source) {
    // The source is opened first, so that an unreadable one leaves the destination untouched.
    std::FILE* in = sys_fopen(source, SYS_FOPEN_RB);
    if (in == nullptr) return 0;
    std::FILE* out = sys_fopen_output(destination, true, nullptr);
    if (out == nullptr) {
        std::fclose(in);
        return 1;
    }
    // Every write and the close are checked: a full device must not pass
    // for a finished copy.
    char block[256];
    size_t got = 0;
    bool failed = false;
    // A file of 600 bytes passes as blocks of 256, 256 and 88 before fread returns 0. A short
    // write sets failed, which ends the loop before another read.
    while (!failed && (got = std::fread(block, 1, sizeof block, in)) > 0)
        failed = std::fwrite(block, 1, got, out) != got;
    std::fclose(in);
    if (std::fclose(out) != 0) failed = true;
    return failed ? 1 : 0;
}

namespace {

constexpr int RW_MSG_CANCELED = 7;

bool file_exists(const char* file) {
    std::FILE* f = sys_fopen(file, SYS_FOPEN_RB);
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

int rw_confirm_overwrite(const char* file) {
    if (file == nullptr || *file == '\0' || !file_exists(file)) return 1;
    char text[512];
    const int n = std::snprintf(text, sizeof text, "Overwrite existing file '%s' ?", file);
    // snprintf returns the length the full text needs. The fixed part takes 28 characters, so a
    // name of 483 still fits with the terminator; a longer one gets the general question instead
    // of a cut-off name.
    const char* question = n > 0 && static_cast<size_t>(n) < sizeof text ? text : "Output file Exists. Overwrite?";
    return sm_message_box(question, nullptr, SM_MB_YESNO | SM_MB_ICONWARNING, nullptr) == SM_IDYES ? 1 : 0;
}

namespace {

// Opens the output file for the check: handed over in *stream when the
// caller takes it, else closed again. 1, or 0 after message 5.
int output_open(const char* file, bool replace, bool* made, std::FILE** stream) {
    std::FILE* f = sys_fopen_output(file, replace, made);
    if (f == nullptr) {
        file_error(RW_MSG_CREATE, file);
        return 0;
    }
    if (stream != nullptr) {
        *stream = f;
    } else {
        std::fclose(f);
    }
    return 1;
}

}  // namespace

int rw_output_file_check(const char* file, RwRunRequest* request, bool* created, std::FILE** stream) {
    // Both results are reset before any decision, so a refusal leaves false and null behind.
    if (created != nullptr) *created = false;
    if (stream != nullptr) *stream = nullptr;
    // An existing file is replaced unless the output is appended to it.
    const bool replace = request->append != 1;
    bool made = false;
    if (file_exists(file)) {
        // A switch already permits writing, so nobody is asked, and *created stays false because
        // the file was there before.
        if (request->overwrite == 1 || request->append == 1 || request->closepage == 1)
            return stream != nullptr ? output_open(file, replace, &made, stream) : 1;
        if (rw_confirm_overwrite(file)) {
            // The answer is kept in the request, so a later check with the same request passes the
            // test above without asking again.
            request->overwrite = 1;
            std::remove(file);
            sm_flush();
            if (created != nullptr) *created = true;
            return stream != nullptr ? output_open(file, replace, &made, stream) : 1;
        }
        rw_error_context(RW_SLOT_FILE, file);
        rw_error(rw_code(RW_SEVERITY_WARNING, RW_CTX_FILE, RW_MSG_CANCELED));
        sm_flush();
        return 0;
    }
    if (output_open(file, replace, &made, stream) == 0) return 0;
    if (created != nullptr) *created = made;
    return 1;
}

int rw_run_command(const char* command, const char* file) {
    if (command == nullptr || file == nullptr) return 0;
    // Only the file name is quoted; the command goes in as it is and may carry arguments of its
    // own.
    const std::string text = std::string(command) + " " + zel_shell_quote(file);
    return os_command(text.c_str());
}

int rw_spool_send(const char* destination, const char* file, int copy) {
    const int result = copy ? rw_copy_file(destination, file) : rw_run_command(destination, file);
    sm_rescreen();
    if (result != 0) {
        file_error(RW_MSG_SPOOL, destination);
        return 1;
    }
    return 0;
}

int rw_driver_output_open(RwHandle device, RwDriverOutput* out) {
    const char* output = nullptr;
    const char* spool = nullptr;
    rw_device_query(device, RW_DQ_OUTPUT_FILE, &output);
    rw_device_query(device, RW_DQ_SPOOL, &spool);
    // The output file takes precedence: when the device names a printer as well, the spool is not
    // used.
    if (output != nullptr && *output != '\0') {
        RwDevice* d = rw_device_get(device);
        if (d != nullptr && d->output_stream != nullptr) {
            out->stream = d->output_stream;
            // Ownership of the stream moves to out. Clearing the device's pointer keeps it from
            // being closed twice.
            d->output_stream = nullptr;
            return 1;
        }
        const bool replace = rw_device_query(device, RW_DQ_TRUNCATE, nullptr) == 1;
        out->stream = sys_fopen_output(output, replace, nullptr);
        if (out->stream == nullptr) file_error(RW_MSG_CREATE, output);
        return 1;
    }
    if (spool != nullptr && *spool != '\0') {
        out->stream = rw_spool_open(spool, &out->spool_name);
        // This is the device's own text, not a copy, so it must stay valid until
        // rw_driver_output_close uses it.
        out->spool = spool;
        return 1;
    }
    return 0;
}

void rw_driver_output_default(RwDriverOutput* out) { out->stream = rw_spool_open("", &out->spool_name); }

int rw_driver_output_close(RwDriverOutput* out) {
    int result = 0;
    // The close comes before the spool is sent, so that buffered output is in the file when it is
    // copied. The result covers this close only; a failed send is reported by rw_spool_send.
    if (out->stream != nullptr && std::fclose(out->stream) != 0) result = 1;
    out->stream = nullptr;
    if (out->spool_name != nullptr) rw_spool_close(out->spool, &out->spool_name);
    return result;
}

// Both members are null afterwards, so a further discard or close of the same output does nothing.
void rw_driver_output_discard(RwDriverOutput* out) {
    if (out->stream != nullptr) std::fclose(out->stream);
    out->stream = nullptr;
    if (out->spool_name != nullptr) {
        std::remove(out->spool_name);
        rw_free(out->spool_name);
        out->spool_name = nullptr;
    }
}

std::string rw_find_on_path(const char* name) { return kv_file_find_path(name); }
