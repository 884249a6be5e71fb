// File objects: the common operations, the lock stack, and the disk and memory
// back ends.
//
// Disk files keep a logical position apart from the stream's own: seeks only move
// the logical position, and the stream is seeked when a transfer starts
// elsewhere or the direction of transfer changes (which stdio requires anyway).
// Memory files keep their content in a segmented buffer and copy chunk by chunk.
#include "foundation/kvfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/filelock.h"
#include "foundation/osfile.h"
#include "foundation/rtassert.h"
#include "foundation/rtvector.h"
#include "foundation/segbuf.h"

namespace {

// Gives disk streams and memory buffers one file interface. The common calls check the object's
// magic and pass the work through its KvFileOps table to the disk or memory functions. A failure
// stays in file->error and makes later transfers return -1 at once, so a caller can run several
// and test the error at the end; clearing it or reopening ends that state. Locks are counted on a
// stack in the common layer, and the back end is asked only when the resulting level changes.
void kv_check(const KvFile* file) {
    if (file == nullptr || file->magic != KV_FILE_MAGIC) rt_assert_failed("file != NULL && file->magic == KV_FILE_MAGIC", "file objects");
}

// The C library's error code of the last failure, or 5 when it gives none.
int os_error_code() { return errno != 0 ? errno : KV_EIO; }

// Returning -1 lets a caller record the error and leave in one statement.
int fail(KvFile* file, int code) {
    file->error = code;
    return -1;
}

// Copies text into buffer (size bytes), cut to fit and terminated; buffer.
char* copy_text(char* buffer, size_t size, const char* text) {
    if (size == 0) return buffer;
    size_t n = std::strlen(text);
    // One byte is kept for the terminator: "report" copied into 5 bytes becomes "repo".
    if (n >= size) n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

// ---- Lock stack ----

int* lock_slots(KvFile* file) { return static_cast<int*>(file->locks->data); }

// A write lock outranks any number of read locks: 2 is exclusive, 1 shared, 0 none.
int lock_state(int reads, int writes) { return writes > 0 ? 2 : reads > 0 ? 1 : 0; }

int backend_lock(KvFile* file, int level) {
    if (level < 0 || level > 2) rt_assert_failed("0 <= level && level <= 2", "file objects");
    return file->ops->lock(file, level);
}

}  // namespace

// ---- Common operations ----------------------------------------------------------

void kv_file_init(KvFile* file, const KvFileOps* ops, int backend) {
    // Only the common part is set here. The back ends allocate their objects zeroed, so their own
    // fields start as null or 0.
    file->magic = KV_FILE_MAGIC;
    file->ops = ops;
    file->backend = backend;
    file->flags = 0;
    file->error = 0;
    file->locks = nullptr;
    file->logical_name = nullptr;
    file->line_mode = 1;
}

int kv_file_normalize_mode(int mode) {
    // The mask also removes the text bit, which kv_disk_open adds back itself. Create means
    // nothing without write, nor lock files without locking, so a mode of those two bits alone
    // comes out as 0.
    int normal = mode & (KV_MODE_WRITE | KV_MODE_CREATE | KV_MODE_LOCK | KV_MODE_LOCK_FILES);
    if (!(normal & KV_MODE_WRITE)) normal &= ~KV_MODE_CREATE;
    if (!(normal & KV_MODE_LOCK)) normal &= ~KV_MODE_LOCK_FILES;
    return normal;
}

long kv_file_read(KvFile* file, void* buffer, long n) {
    kv_check(file);
    if (file->error) return -1;
    // Asking for no bytes is an error here, while kv_file_write accepts it and returns 0.
    if (n <= 0 || buffer == nullptr) return fail(file, KV_EINVAL);
    long got = file->ops->read(file, buffer, n);
    // A short read does not set the mark. Reading 16 bytes from a 10-byte file returns 10, and
    // only the next read returns 0 and marks the end.
    if (got == 0) file->flags |= KV_FLAG_EOF;
    return got;
}

long kv_file_write(KvFile* file, const void* buffer, long n) {
    kv_check(file);
    if (file->error) return -1;
    if (!(file->ops->mode(file) & KV_MODE_WRITE)) return fail(file, KV_EINVAL);
    if (n <= 0) return 0;
    if (buffer == nullptr) return fail(file, KV_EINVAL);
    return file->ops->write(file, buffer, n);
}

int kv_file_getc(KvFile* file) {
    uint8_t byte = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be taken for -1. End of file and
    // failure both give -1; kv_file_eof and kv_file_error tell them apart.
    return kv_file_read(file, &byte, 1) == 1 ? byte : -1;
}

int kv_file_putc(KvFile* file, int byte) {
    auto b = static_cast<uint8_t>(byte);
    return kv_file_write(file, &b, 1) == 1 ? 0 : -1;
}

namespace {

// Writes exactly n bytes; 0, or -1 on a short write.
int write_exact(KvFile* file, const uint8_t* bytes, long n) { return kv_file_write(file, bytes, n) == n ? 0 : -1; }

}  // namespace

bool kv_file_read_exact(KvFile* file, void* buffer, long n) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    long done = 0;
    while (done < n) {
        long got = kv_file_read(file, bytes + done, n - done);
        // Bytes read before the failure stay consumed. Reaching the end sets the end mark but no
        // error, so false alone does not mean that kv_file_error is set.
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

unsigned kv_file_read_u16(KvFile* file) {
    uint8_t b[2];
    // A failed read gives 0, the same as a stored zero; the caller has to ask kv_file_error or
    // kv_file_eof. The other fixed-size readers work alike.
    if (!kv_file_read_exact(file, b, 2)) return 0;
    return static_cast<unsigned>(b[0] << 8 | b[1]);
}

int kv_file_read_s16(KvFile* file) {
    uint8_t b[2];
    if (!kv_file_read_exact(file, b, 2)) return 0;
    return be_get_s16(b, 0);
}

uint32_t kv_file_read_u32(KvFile* file) {
    uint8_t b[4];
    if (!kv_file_read_exact(file, b, 4)) return 0;
    // The cast keeps the bit pattern, so bytes FF FF FF FF read as 4294967295.
    return static_cast<uint32_t>(be_get_s32(b, 0));
}

int32_t kv_file_read_s32(KvFile* file) {
    uint8_t b[4];
    if (!kv_file_read_exact(file, b, 4)) return 0;
    return be_get_s32(b, 0);
}

int kv_file_write_u16(KvFile* file, unsigned value) {
    // Only the low 16 bits are stored: 0x12345 is written as the bytes 23 45.
    const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return write_exact(file, b, 2);
}

int kv_file_write_s16(KvFile* file, int value) {
    uint8_t b[2];
    be_put_s16(b, 0, static_cast<int16_t>(value));
    return write_exact(file, b, 2);
}

int kv_file_write_u32(KvFile* file, uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return write_exact(file, b, 4);
}

int kv_file_write_s32(KvFile* file, int32_t value) {
    uint8_t b[4];
    be_put_s32(b, 0, value);
    return write_exact(file, b, 4);
}

long kv_file_seek(KvFile* file, long offset, int whence) {
    kv_check(file);
    if (file->error) return -1;
    // The end mark goes even if the seek then fails; the next read finds out anew.
    file->flags &= static_cast<uint8_t>(~KV_FLAG_EOF);
    return file->ops->seek(file, offset, whence);
}

long kv_file_size(KvFile* file) {
    kv_check(file);
    if (file->error) return -1;
    return file->ops->size(file);
}

int kv_file_flush(KvFile* file) {
    kv_check(file);
    if (file->error) return -1;
    return file->ops->flush(file);
}

int kv_file_truncate(KvFile* file, long length) {
    kv_check(file);
    if (file->error) return -1;
    if (!(file->ops->mode(file) & KV_MODE_WRITE)) return fail(file, KV_EINVAL);
    if (length == -1) {
        // Asking the back end directly for the current position leaves the end mark alone, which
        // kv_file_seek would clear.
        length = file->ops->seek(file, 0, 1);
        if (length < 0) return -1;
    }
    if (length < 0) return fail(file, KV_EINVAL);
    // Pending bytes must reach the file before the cut, or a later flush could write them behind
    // the new end.
    if (file->ops->flush(file) != 0) return -1;
    return file->ops->truncate(file, length);
}

int kv_file_reopen(KvFile* file, int mode) {
    kv_check(file);
    if (!file->error) file->ops->flush(file);
    file->flags &= static_cast<uint8_t>(~KV_FLAG_EOF);
    // The error has to be cleared before the back end runs, because disk_reopen takes its result
    // from file->error.
    file->error = 0;
    return file->ops->reopen(file, kv_file_normalize_mode(mode));
}

int kv_file_mode(KvFile* file) {
    kv_check(file);
    return file->ops->mode(file);
}

int kv_file_eof(KvFile* file) {
    kv_check(file);
    return (file->flags & KV_FLAG_EOF) ? 1 : 0;
}

int kv_file_error(KvFile* file) {
    kv_check(file);
    return file->error;
}

void kv_file_clear_error(KvFile* file) {
    kv_check(file);
    file->error = 0;
}

void kv_file_set_error(KvFile* file, int code) {
    kv_check(file);
    file->error = code;
}

int kv_file_backend(KvFile* file) {
    kv_check(file);
    return file->backend;
}

int kv_file_line_mode(KvFile* file) {
    kv_check(file);
    return file->line_mode;
}

void kv_file_mark_reload(KvFile* file) {
    kv_check(file);
    file->flags |= KV_FLAG_RELOAD;
}

// Reading the mark also clears it, so each mark is reported once.
int kv_file_take_reload_mark(KvFile* file) {
    kv_check(file);
    const int was = (file->flags & KV_FLAG_RELOAD) ? 1 : 0;
    file->flags &= static_cast<uint8_t>(~KV_FLAG_RELOAD);
    return was;
}

void kv_file_check_backend(KvFile* file, int backend) {
    kv_check(file);
    if (file->backend != backend) rt_assert_failed("file->backend == backend", "file objects");
}

// The value of what selects the action: 0 reads the back end's name, 1 sets the logical name, 2
// reads it. With a null buffer, reading returns an allocated copy that the caller must free.
char* kv_file_name(KvFile* file, int what, char* buffer, size_t size) {
    kv_check(file);
    if (what == 1) {
        sm_ffree(file->logical_name);
        file->logical_name = nullptr;
        // An empty or null name just removes the old one. The null result is then the same as for
        // a failed allocation.
        if (buffer == nullptr || buffer[0] == '\0') return nullptr;
        file->logical_name = mem_strndup(buffer, KV_NAME_MAX);
        return file->logical_name != nullptr ? buffer : nullptr;
    }
    if (what == 0) {
        // Room for any path the system accepts; the result is then cut to the
        // caller's buffer or copied into a block of its own length.
        char name[4097];
        if (file->ops->name(file, name, sizeof name) == nullptr) return nullptr;
        return buffer != nullptr ? copy_text(buffer, size, name) : sm_strdup(name);
    }
    if (what == 2) {
        const char* name = file->logical_name != nullptr ? file->logical_name : "";
        return buffer != nullptr ? copy_text(buffer, size, name) : sm_strdup(name);
    }
    return nullptr;
}

int kv_file_same(KvFile* file, KvFile* other) {
    kv_check(file);
    kv_check(other);
    if (file == other) return 1;
    // With equal ops tables both objects have the same struct type, so the back end may cast both.
    if (file->backend != other->backend || file->ops != other->ops) return 0;
    return file->ops->same(file, other);
}

// Slots 0 and 1 of the vector hold the read and write counts, and the stack of operations starts
// at slot 2. READ, READ, WRITE brings the counts to 2 and 1 at level 2; a POP then returns them to
// 2 and 0 and lowers the level to 1.
int kv_file_lock(KvFile* file, int operation) {
    kv_check(file);
    if (file->error) return -1;
    const int mode = file->ops->mode(file);
    // Files opened without locking report success, so callers need not ask first.
    if (!(mode & KV_MODE_LOCK)) return 0;
    if (operation < LOCK_NONE || operation > LOCK_QUERY) return fail(file, KV_EINVAL);
    if (operation == LOCK_WRITE && !(mode & KV_MODE_WRITE)) return fail(file, KV_EINVAL);
    if (file->locks == nullptr) {
        if (operation == LOCK_NONE || operation == LOCK_QUERY) return 0;
        if (operation == LOCK_POP) return fail(file, KV_EINVAL);
        file->locks = vec_new(sizeof(int));
        if (file->locks == nullptr || vec_resize(file->locks, 2) != 0) {
            vec_free(file->locks);
            file->locks = nullptr;
            return fail(file, KV_ENOMEM);
        }
        lock_slots(file)[0] = 0;
        lock_slots(file)[1] = 0;
    }
    int reads = lock_slots(file)[0];
    int writes = lock_slots(file)[1];
    if (operation == LOCK_QUERY) return lock_state(reads, writes);
    const int old_state = lock_state(reads, writes);
    unsigned depth = file->locks->size;

    if (operation == LOCK_READ || operation == LOCK_WRITE) {
        // Write locks do not nest, so the write count is 0 or 1.
        if (operation == LOCK_WRITE && writes > 0) return fail(file, KV_EINVAL);
        if (file->ops->flush(file) != 0) return -1;
        // The slot is reserved before the back end locks, so running out of memory cannot leave a
        // lock taken but not recorded.
        if (vec_resize(file->locks, depth + 1) != 0) return fail(file, KV_ENOMEM);
        // Only the first lock, or a write lock, changes the level.
        if (operation == LOCK_WRITE || (reads <= 0 && writes <= 0)) {
            int r = backend_lock(file, operation == LOCK_WRITE ? 2 : 1);
            if (r != 0) {
                // The counts in slots 0 and 1 are still the old ones here, so shrinking the stack
                // restores the state in full.
                vec_resize(file->locks, depth);
                return r;
            }
        }
        lock_slots(file)[depth] = operation;
        if (operation == LOCK_READ) ++reads;
        else ++writes;
    } else {
        // A depth of 2 means an empty stack, as the two counts are always present. LOCK_NONE on an
        // empty stack is no error and changes nothing.
        if (operation == LOCK_POP && depth <= 2) return fail(file, KV_EINVAL);
        const unsigned keep = operation == LOCK_POP ? depth - 1 : 2;
        for (unsigned i = depth; i > keep; --i) {
            if (lock_slots(file)[i - 1] == LOCK_READ) --reads;
            else --writes;
        }
        if (reads < 0 || writes < 0) rt_assert_failed("lock counts >= 0", "file objects");
        vec_resize(file->locks, keep);
    }

    const int new_state = lock_state(reads, writes);
    int result = 0;
    // Only lowering is handled here, since raising was done before the slot was filled. Popping a
    // read lock while a write lock remains keeps level 2 and makes no call.
    if (new_state == 0 && old_state != 0) result = backend_lock(file, 0);
    else if (new_state == 1 && old_state == 2) result = backend_lock(file, 1);
    lock_slots(file)[0] = reads;
    lock_slots(file)[1] = writes;
    return result;
}

// The object is freed, so the pointer is dead afterwards. Locks are released first because that
// still needs the ops table and the open stream.
void kv_file_close(KvFile* file, int discard) {
    kv_check(file);
    if (file->locks != nullptr && file->locks->size > 2) {
        // Locks are released even when an error is pending.
        file->error = 0;
        kv_file_lock(file, LOCK_NONE);
    }
    // The back end releases only what it holds; the struct itself is freed below through the base
    // pointer, which has the same address because base is the first member.
    file->ops->close(file, discard);
    file->magic = 0;
    file->ops = nullptr;
    file->flags = 0;
    file->error = 0;
    vec_free(file->locks);
    file->locks = nullptr;
    sm_ffree(file->logical_name);
    file->logical_name = nullptr;
    sm_ffree(file);
}

// ---- Disk back end ----------------------------------------------------------------

namespace {

// The value none means that no transfer has happened since the stream was last set up or flushed
// for a lock, so either direction may start.
enum class DiskOp { none, read, write };

struct KvDiskFile {
    // Must stay the first member: disk() casts a KvFile pointer straight to this struct.
    KvFile base;
    int mode;              // normalised mode word (text mode kept)
    char* path;            // copy of the path; null for a wrapped stream
    FILE* stream;          // the open stream; null after a failed reopen
    FileLock* lock;        // the lock handle of a locking object (owns the stream)
    long size;             // measured at open, raised by writes past it
    long pos;              // logical position
    long stream_pos;       // the stream's own position
    DiskOp last;           // the last transfer
};

KvDiskFile* disk(KvFile* file) { return reinterpret_cast<KvDiskFile*>(file); }

// Fails with error 2 when the object lost its stream (a reopen that failed).
bool disk_usable(KvDiskFile* d) {
    if (d->stream != nullptr) return true;
    d->base.error = KV_ENOENT;
    return false;
}

int disk_stream_error(KvDiskFile* d) {
    // The code is taken before clearerr runs. Callers set errno to 0 ahead of the stdio call, so
    // an older code is not reported. Clearing the stream leaves the failure in the object's error
    // alone.
    d->base.error = os_error_code();
    std::clearerr(d->stream);
    return -1;
}

// Puts the stream at the logical position before a transfer in direction op.
bool disk_position(KvDiskFile* d, DiskOp op) {
    // After reading bytes 0 to 99 both positions are 100, and a further read needs no seek. A
    // write at 100 still seeks, because the direction changes.
    if (d->pos == d->stream_pos && (d->last == op || d->last == DiskOp::none)) return true;
    errno = 0;
    if (std::fseek(d->stream, d->pos, SEEK_SET) != 0) {
        disk_stream_error(d);
        return false;
    }
    d->stream_pos = d->pos;
    return true;
}

// The stdio mode code of a mode word.
int disk_mode_code(int mode) {
    const bool text = (mode & KV_MODE_TEXT) != 0;
    if (mode & KV_MODE_WRITE) {
        // Create is tested only under write, since normalising has already removed it from modes
        // that cannot write.
        if (mode & KV_MODE_CREATE) return text ? SYS_FOPEN_W : SYS_FOPEN_WPB;
        return text ? SYS_FOPEN_A : SYS_FOPEN_RPB;
    }
    return text ? SYS_FOPEN_R : SYS_FOPEN_RB;
}

// Opens the path with the mode: through the lock layer for a locking mode.
bool disk_open_stream(KvDiskFile* d, int mode) {
    d->stream = nullptr;
    d->lock = nullptr;
    const int code = disk_mode_code(mode);
    if (mode & KV_MODE_LOCK) {
        d->lock = fl_open(&d->stream, d->path, code, (mode & KV_MODE_LOCK_FILES) ? 1 : 0);
        return d->lock != nullptr;
    }
    // An object file is a plain file: a FIFO or a device at the path would
    // block the open or never end.
    d->stream = sys_fopen_regular(d->path, code);
    return d->stream != nullptr;
}

void disk_close_stream(KvDiskFile* d) {
    // A locked stream belongs to its lock handle and is closed through it. A wrapped stream, known
    // by its null path, is left open for whoever supplied it.
    if (d->lock != nullptr) fl_close(d->lock);
    else if (d->stream != nullptr && d->path != nullptr) sys_fclose(d->stream);
    d->lock = nullptr;
    d->stream = nullptr;
}

// Measures the size by seeking to the end and back; a failure sets the sticky
// error and clears the stream's error state.
void disk_measure(KvDiskFile* d) {
    // The fields are reset before the seeks, so a failed measurement leaves size and positions at
    // 0.
    d->size = 0;
    d->pos = 0;
    d->stream_pos = 0;
    d->last = DiskOp::none;
    errno = 0;
    long end = -1;
    if (std::fseek(d->stream, 0, SEEK_END) == 0) end = std::ftell(d->stream);
    if (end < 0 || std::fseek(d->stream, 0, SEEK_SET) != 0) {
        disk_stream_error(d);
        return;
    }
    d->size = end;
}

int disk_reopen(KvFile* file, int mode) {
    KvDiskFile* d = disk(file);
    // A wrapped stream has no path to open again, so it is refused before anything is closed.
    if (d->path == nullptr) return fail(file, KV_EINVAL);
    disk_close_stream(d);
    d->mode = mode;
    errno = 0;
    // The old stream is already closed here. After a failed open the object has no stream, and
    // transfers fail through disk_usable until a reopen succeeds.
    if (!disk_open_stream(d, mode)) return fail(file, os_error_code());
    disk_measure(d);
    return file->error ? -1 : 0;
}

int disk_mode(KvFile* file) { return disk(file)->mode; }

long disk_read(KvFile* file, void* buffer, long n) {
    KvDiskFile* d = disk(file);
    if (!disk_usable(d) || !disk_position(d, DiskOp::read)) return -1;
    d->last = DiskOp::read;
    auto* out = static_cast<uint8_t*>(buffer);
    long done = 0;
    errno = 0;
    while (done < n) {
        size_t got = std::fread(out + done, 1, static_cast<size_t>(n - done), d->stream);
        if (got == 0) break;
        done += static_cast<long>(got);
    }
    d->pos += done;
    d->stream_pos += done;
    // An error makes the result -1 even if some bytes arrived; the position has then moved past
    // those bytes.
    if (std::ferror(d->stream)) return disk_stream_error(d);
    return done;
}

long disk_write(KvFile* file, const void* buffer, long n) {
    KvDiskFile* d = disk(file);
    if (!disk_usable(d) || !disk_position(d, DiskOp::write)) return -1;
    d->last = DiskOp::write;
    const auto* in = static_cast<const uint8_t*>(buffer);
    long done = 0;
    errno = 0;
    while (done < n) {
        size_t put = std::fwrite(in + done, 1, static_cast<size_t>(n - done), d->stream);
        if (put == 0) break;
        done += static_cast<long>(put);
    }
    d->pos += done;
    d->stream_pos += done;
    // Overwriting inside the file leaves the size alone. With a size of 100, writing 5 bytes at 90
    // keeps 100, while writing 20 raises it to 110.
    if (d->pos > d->size) d->size = d->pos;
    // Unlike a short read, a short write counts as a failure.
    if (std::ferror(d->stream) || done < n) return disk_stream_error(d);
    return done;
}

long disk_seek(KvFile* file, long offset, int whence) {
    KvDiskFile* d = disk(file);
    long base = whence == 0 ? 0 : whence == 1 ? d->pos : whence == 2 ? d->size : -1;
    if (base < 0) return fail(file, KV_EINVAL);
    // The limit is tested before the addition so that the sum cannot overflow; base is never
    // negative, so a negative offset cannot overflow either. A target past the end is allowed, one
    // before the start is not.
    if ((offset > 0 && base > LONG_MAX - offset) || base + offset < 0) return fail(file, KV_EINVAL);
    d->pos = base + offset;
    return d->pos;
}

long disk_size(KvFile* file) { return disk(file)->size; }

int disk_lock(KvFile* file, int level) {
    KvDiskFile* d = disk(file);
    if (d->lock == nullptr) return 0;
    // Other processes change the file between this one's lock periods. Before
    // the level changes, bytes written reach the file and bytes the stream read
    // ahead are dropped; the next transfer seeks afresh, and once a lock is
    // held the size is measured again.
    if (d->stream != nullptr) {
        errno = 0;
        // The flush comes before fl_lock so that the bytes go out while the old lock is still
        // held.
        if (std::fflush(d->stream) != 0) return disk_stream_error(d);
        // No logical position equals -1, so the next transfer has to seek.
        d->stream_pos = -1;
        d->last = DiskOp::none;
    }
    errno = 0;
    int r = fl_lock(d->lock, level);
    // Only -1 sets the error. Other non-zero results go back to the caller with the object still
    // usable.
    if (r == -1) file->error = os_error_code();
    // This leaves the stream at its end, which is harmless because stream_pos is already -1.
    if (r == 0 && level != 0 && d->stream != nullptr && std::fseek(d->stream, 0, SEEK_END) == 0) {
        const long end = std::ftell(d->stream);
        if (end >= 0) d->size = end;
    }
    return r;
}

int disk_flush(KvFile* file) {
    KvDiskFile* d = disk(file);
    if (!disk_usable(d)) return -1;
    errno = 0;
    // A wrapped stream may be a pipe, which cannot seek back.
    const int flushed = d->path != nullptr ? sys_fflush_keep_pos(d->stream) : std::fflush(d->stream);
    if (flushed != 0) return disk_stream_error(d);
    // The commit follows the flush, so stdio's buffer has been handed over by then. It is done
    // only for files that are both locked and writable.
    if (d->lock != nullptr && (d->mode & KV_MODE_WRITE) && sys_commit(d->stream) != 0) return disk_stream_error(d);
    return 0;
}

void disk_close(KvFile* file, int discard) {
    KvDiskFile* d = disk(file);
    // The stream is closed before the file is removed, and the path is freed only after it has
    // served for the removal.
    disk_close_stream(d);
    if (discard && d->path != nullptr && (d->mode & KV_MODE_WRITE)) {
        const char* expanded = sys_expand_base(d->path);
        if (expanded != nullptr) std::remove(expanded);
    }
    sm_ffree(d->path);
    d->path = nullptr;
}

char* disk_name(KvFile* file, char* buffer, size_t size) {
    KvDiskFile* d = disk(file);
    return copy_text(buffer, size, d->path != nullptr ? d->path : "*STDIO-FILE*");
}

int disk_truncate(KvFile* file, long length) {
    KvDiskFile* d = disk(file);
    if (!disk_usable(d)) return -1;
    errno = 0;
    if (sys_chsize(d->stream, length) != 0) return disk_stream_error(d);
    // The logical position is not moved, even when it now lies past the new end.
    d->size = length;
    return 0;
}

int disk_same(KvFile* file, KvFile* other) {
    KvDiskFile* a = disk(file);
    KvDiskFile* b = disk(other);
    // Two objects opened separately on one path have different streams and so do not count as the
    // same.
    return a->stream != nullptr && a->stream == b->stream ? 1 : 0;
}

// The entries are matched by position, so their order must follow the fields of KvFileOps.
const KvFileOps kDiskOps = {disk_reopen, disk_mode,  disk_read,  disk_write, disk_seek,     disk_size,
                            disk_lock,   disk_flush, disk_close, disk_name,  disk_truncate, disk_same};

KvDiskFile* disk_new(int mode) {
    auto* d = static_cast<KvDiskFile*>(mem_zalloc(sizeof(KvDiskFile)));
    if (d == nullptr) return nullptr;
    kv_file_init(&d->base, &kDiskOps, KV_BACKEND_DISK);
    d->mode = mode;
    d->last = DiskOp::none;
    return d;
}

}  // namespace

KvFile* kv_disk_open(const char* path, int mode) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    // The text bit is added back because normalising drops it.
    mode = kv_file_normalize_mode(mode) | (mode & KV_MODE_TEXT);
    KvDiskFile* d = disk_new(mode);
    if (d == nullptr) return nullptr;
    d->path = sm_strdup(path);
    if (d->path == nullptr || !disk_open_stream(d, mode)) {
        // Freeing may change errno, so the reason for the failed open is saved for the caller.
        int saved_errno = errno;
        sm_ffree(d->path);
        sm_ffree(d);
        errno = saved_errno;
        return nullptr;
    }
    // A failed measurement does not fail the open: the object is returned with its error set,
    // which the caller must check.
    disk_measure(d);
    return &d->base;
}

KvFile* kv_disk_wrap_stream(FILE* stream, int mode) {
    if (stream == nullptr) return nullptr;
    // The lock bits are masked out, as a wrapped stream has no lock handle.
    KvDiskFile* d = disk_new(kv_file_normalize_mode(mode & (KV_MODE_WRITE | KV_MODE_CREATE)));
    if (d == nullptr) return nullptr;
    d->stream = stream;
    // A stream that cannot seek (a pipe, a terminal) is used from where it stands.
    long here = std::ftell(stream);
    // A stream at byte 40 of a 100-byte file starts with both positions at 40 and a size of 100.
    // One that cannot seek starts at 0; as both positions agree, transfers in one direction never
    // need a seek.
    if (here >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
        long end = std::ftell(stream);
        if (std::fseek(stream, here, SEEK_SET) == 0 && end >= 0) d->size = end;
    } else {
        here = 0;
    }
    // The probing above may have left an error or end mark on the stream, which the first transfer
    // would otherwise meet.
    std::clearerr(stream);
    d->pos = here;
    d->stream_pos = here;
    return &d->base;
}

// ---- Memory back end ----------------------------------------------------------------

namespace {

struct KvMemFile {
    // First for the same reason as in KvDiskFile: mem() casts the base pointer.
    KvFile base;
    SegBuffer* buffer;     // the content; null after detach
    long pos;              // current position
    int owns_buffer;       // close frees the buffer even without discard
    int mode;              // mode word (write and create only)
};

KvMemFile* mem(KvFile* file) { return reinterpret_cast<KvMemFile*>(file); }

// A buffer that does not own its chunks lies over someone else's bytes, so it is neither extended
// nor opened for writing.
bool mem_growable(const SegBuffer* b) { return (b->flags & SEGBUF_OWNS_CHUNKS) != 0; }

bool mem_usable(KvMemFile* m) {
    if (m->buffer != nullptr) return true;
    m->base.error = KV_ENOENT;
    return false;
}

int mem_reopen(KvFile* file, int mode) {
    KvMemFile* m = mem(file);
    mode &= KV_MODE_WRITE | KV_MODE_CREATE;
    // Write with create starts an empty buffer. The other modes keep the content and go back to
    // its start, and write alone needs a buffer that can grow.
    if (mode == (KV_MODE_WRITE | KV_MODE_CREATE)) {
        SegBuffer* fresh = segbuf_new();
        // The new buffer is made before the old one is freed, so a failed allocation leaves the
        // content untouched.
        if (fresh == nullptr) return fail(file, KV_ENOMEM);
        // A buffer the object does not own stays with its owner.
        if (m->buffer != nullptr && m->owns_buffer) segbuf_free(m->buffer);
        m->buffer = fresh;
        m->owns_buffer = 1;
    } else if (m->buffer == nullptr) {
        return fail(file, KV_EINVAL);
    } else if (mode == KV_MODE_WRITE && !mem_growable(m->buffer)) {
        return fail(file, KV_EINVAL);
    }
    m->mode = mode;
    m->pos = 0;
    return 0;
}

int mem_mode(KvFile* file) { return mem(file)->mode; }

long mem_read(KvFile* file, void* buffer, long n) {
    KvMemFile* m = mem(file);
    if (!mem_usable(m)) return -1;
    // Standing exactly at the end reads 0 bytes, but standing beyond it is an error: with 10 bytes
    // of content, position 10 returns 0 and position 12 fails.
    if (m->pos < 0 || m->pos > m->buffer->length) return fail(file, KV_EINVAL);
    auto* out = static_cast<uint8_t*>(buffer);
    long done = 0;
    while (done < n && m->pos < m->buffer->length) {
        int available = INT_MAX;
        uint8_t* from = segbuf_locate(m->buffer, static_cast<int>(m->pos), &available);
        if (from == nullptr || available <= 0) break;
        // A read may cross chunks. If 100 bytes are wanted and 30 remain in this chunk, 30 are
        // copied and the next pass locates the following chunk.
        long take = n - done < available ? n - done : available;
        std::memcpy(out + done, from, static_cast<size_t>(take));
        done += take;
        m->pos += take;
    }
    return done;
}

long mem_write(KvFile* file, const void* buffer, long n) {
    KvMemFile* m = mem(file);
    if (!mem_usable(m)) return -1;
    // Buffer lengths are int, so the end must not pass INT_MAX. Subtracting the position avoids an
    // overflow in the test itself.
    if (m->pos < 0 || n > INT_MAX - m->pos) return fail(file, KV_ENOMEM);
    const long end = m->pos + n;
    const long old_length = m->buffer->length;
    if (end > old_length) {
        SegBuffer* grown = segbuf_set_length(m->buffer, static_cast<int>(end));
        if (grown == nullptr) return fail(file, KV_ENOMEM);
        m->buffer = grown;
        // A write past the end leaves no uninitialised gap.
        for (long at = old_length; at < m->pos;) {
            int available = INT_MAX;
            uint8_t* to = segbuf_locate(m->buffer, static_cast<int>(at), &available);
            if (to == nullptr || available <= 0) return fail(file, KV_EIO);
            long take = m->pos - at < available ? m->pos - at : available;
            std::memset(to, 0, static_cast<size_t>(take));
            at += take;
        }
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    long done = 0;
    while (done < n) {
        int available = INT_MAX;
        uint8_t* to = segbuf_locate(m->buffer, static_cast<int>(m->pos), &available);
        if (to == nullptr || available <= 0) return fail(file, KV_EIO);
        long take = n - done < available ? n - done : available;
        std::memcpy(to, in + done, static_cast<size_t>(take));
        done += take;
        m->pos += take;
    }
    return done;
}

long mem_seek(KvFile* file, long offset, int whence) {
    KvMemFile* m = mem(file);
    if (!mem_usable(m)) return -1;
    long base = whence == 0 ? 0 : whence == 1 ? m->pos : whence == 2 ? m->buffer->length : -1;
    if (base < 0) return fail(file, KV_EINVAL);
    if ((offset > 0 && base > LONG_MAX - offset) || base + offset < 0) return fail(file, KV_EINVAL);
    m->pos = base + offset;
    return m->pos;
}

long mem_size(KvFile* file) {
    KvMemFile* m = mem(file);
    if (!mem_usable(m)) return -1;
    return m->buffer->length;
}

// Modes of memory files never carry the lock bit, so kv_file_lock answers before it gets here.
int mem_lock(KvFile* file, int) { return mem_usable(mem(file)) ? 0 : -1; }

int mem_flush(KvFile* file) { return mem_usable(mem(file)) ? 0 : -1; }

void mem_close(KvFile* file, int discard) {
    KvMemFile* m = mem(file);
    // A buffer the object does not own is freed only on discard. After a detach the pointer is
    // null and nothing is freed.
    if (m->buffer != nullptr && (discard || m->owns_buffer)) segbuf_free(m->buffer);
    m->buffer = nullptr;
}

char* mem_name(KvFile* file, char* buffer, size_t size) {
    if (!mem_usable(mem(file))) return nullptr;
    return copy_text(buffer, size, "*MEMORY*");
}

int mem_truncate(KvFile* file, long length) {
    KvMemFile* m = mem(file);
    if (!mem_usable(m)) return -1;
    // Truncating never lengthens a memory file; an equal or greater length succeeds without
    // change.
    if (length >= m->buffer->length) return 0;
    SegBuffer* shrunk = segbuf_set_length(m->buffer, static_cast<int>(length));
    if (shrunk == nullptr) return fail(file, KV_ENOMEM);
    m->buffer = shrunk;
    // Pulled back so that the next read finds the end of the content instead of failing as a
    // position beyond it.
    if (m->pos > length) m->pos = length;
    return 0;
}

int mem_same(KvFile* file, KvFile* other) {
    KvMemFile* a = mem(file);
    KvMemFile* b = mem(other);
    if (a->buffer == nullptr || b->buffer == nullptr) return 0;
    if (a->buffer == b->buffer) return 1;
    // Two read-only buffers over the same caller bytes.
    if (mem_growable(a->buffer) || mem_growable(b->buffer)) return 0;
    // Only the start addresses are compared, so two wrappers of different length over the same
    // bytes count as the same.
    return segbuf_locate(a->buffer, 0, nullptr) == segbuf_locate(b->buffer, 0, nullptr) ? 1 : 0;
}

const KvFileOps kMemOps = {mem_reopen, mem_mode,  mem_read,  mem_write, mem_seek,     mem_size,
                           mem_lock,   mem_flush, mem_close, mem_name,  mem_truncate, mem_same};

// On failure the buffer is left alone; freeing it is up to the caller.
KvFile* mem_object(SegBuffer* buffer, int owns_buffer, int mode) {
    auto* m = static_cast<KvMemFile*>(mem_zalloc(sizeof(KvMemFile)));
    if (m == nullptr) return nullptr;
    kv_file_init(&m->base, &kMemOps, KV_BACKEND_MEMORY);
    m->buffer = buffer;
    m->owns_buffer = owns_buffer;
    m->mode = mode;
    return &m->base;
}

}  // namespace

KvFile* kv_memfile_new() {
    SegBuffer* buffer = segbuf_new();
    if (buffer == nullptr) return nullptr;
    KvFile* file = mem_object(buffer, 1, KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) segbuf_free(buffer);
    return file;
}

KvFile* kv_memfile_open_data(const void* bytes, long length) {
    // The upper limit protects the cast to int below.
    if (bytes == nullptr || length <= 0 || length > INT_MAX) return nullptr;
    // The chunks are the caller's and are never written: the object is read-only.
    SegBuffer* buffer = segbuf_wrap(nullptr, static_cast<uint8_t*>(const_cast<void*>(bytes)), static_cast<int>(length));
    if (buffer == nullptr) return nullptr;
    // Mode 0 has no write bit, so kv_file_write and kv_file_truncate refuse before they reach the
    // buffer. The object owns the wrapper around the bytes and frees it on close.
    KvFile* file = mem_object(buffer, 1, 0);
    if (file == nullptr) segbuf_free(buffer);
    return file;
}

KvFile* kv_memfile_wrap(SegBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    // The buffer stays its owner's unless the file is closed with discard. Whether the object is
    // writable follows from whether the buffer can grow.
    KvFile* file = mem_object(buffer, 0, mem_growable(buffer) ? KV_MODE_WRITE | KV_MODE_CREATE : 0);
    if (file == nullptr) segbuf_free(buffer);
    return file;
}

SegBuffer* kv_memfile_detach(KvFile* file) {
    kv_file_check_backend(file, KV_BACKEND_MEMORY);
    KvMemFile* m = mem(file);
    SegBuffer* buffer = m->buffer;
    // The file object lives on without content and still has to be closed. Until a reopen with
    // write and create gives it a new buffer, transfers fail with KV_ENOENT.
    m->buffer = nullptr;
    m->owns_buffer = 0;
    return buffer;
}
