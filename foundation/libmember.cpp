// Library members: lookup, listings, member files (back end 3 of the file
// objects), reservations, check-in batches and the library side of
// configuration management.
#include "foundation/libmember.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/rtvector.h"
#include "foundation/textutil.h"

namespace {

// Requests applied to a member's reservation.
enum class Request { Reserve, CheckIn, Cancel };

// Chunk of the copies between files.
constexpr long COPY_CHUNK = 8192;

// The index is not checked, so callers keep it below lib->members->size. The slot array is fetched
// anew on each call, so no caller holds an array pointer across an insertion.
KvLibMember* libmember_member_at(const KvLibrary* lib, unsigned i) {
    return static_cast<KvLibMember*>(vec_ptr_slots(lib->members)[i]);
}

// Orders members that share a name: an original sorts before its private copy, and both before an
// ordinary member. The original flag is tested first and wins if both are set. kv_lib_member_find
// and lib_cm_drop_private look for the partner in the neighbouring slot and so depend on these
// values.
int rank(const KvLibMember* m) {
    if (m->flags & MEMBER_ORIGINAL) return 0;
    if (m->flags & MEMBER_PRIVATE) return 1;
    return 2;
}

// The byte comparison breaks ties, so names that the system's comparison treats as equal still get
// a fixed order. The result is 0 just for identical strings.
int name_compare(const char* a, const char* b) {
    int c = txt_name_cmp(a, b);
    return c != 0 ? c : std::strcmp(a, b);
}

// A library without a user name matches nobody, not even an empty stamp. Without the first test,
// an unreserved member would seem to be held by the nameless user.
bool user_is(const KvLibrary* lib, const char* user) {
    return lib->user_name[0] != '\0' && std::strcmp(lib->user_name, user) == 0;
}

// A member's name can still be incomplete after loading; the driver then fills it in here. Call
// this before comparing or returning m->name, and treat false as a failure rather than as "no
// match".
bool complete(KvLibrary* lib, KvLibMember* m) {
    return (m->flags & MEMBER_FULL_NAME) || lib->driver->member_complete(lib, m) == 0;
}

// Binary search by name (with rank when rank_key >= 0): the index of a hit, or
// -1 with *insert set to where the key would go. compare_names selects the
// second search (names only, by the system's comparison).
int search(KvLibrary* lib, const char* name, int rank_key, bool names_only, int* insert, bool* failed) {
    unsigned lo = 0;
    unsigned hi = lib->members->size;
    *failed = false;
    // Members below lo sort before the key and members from hi on sort after it, which holds only
    // while the vector is in lib_member_compare order. The loop ends with lo == hi, the place
    // where the key belongs.
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        KvLibMember* m = libmember_member_at(lib, mid);
        if (!complete(lib, m)) {
            *failed = true;
            // *insert is left unset on this path, so callers test *failed before they use it.
            return -1;
        }
        int c = names_only ? txt_name_cmp(name, m->name) : name_compare(name, m->name);
        // The rank decides between equal names. Looking for the original (rank 0) and meeting the
        // private copy (rank 1) gives 0 - 1 = -1, so the search goes on to the left, where the
        // original sorts.
        if (c == 0 && rank_key >= 0) c = rank_key - rank(m);
        // Without a rank key, either member of an original and private pair can be the hit,
        // depending on where the halving lands. The caller has to look at the neighbours.
        if (c == 0) return static_cast<int>(mid);
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    *insert = static_cast<int>(lo);
    return -1;
}

// The rank of the member a listing returned last.
int last_rank(const KvEntryIterator* iterator) {
    // Must give the same values as rank(). It works from the saved flags because the member
    // returned last may be gone after a refresh.
    return (iterator->last_flags & MEMBER_ORIGINAL) ? 0 : (iterator->last_flags & MEMBER_PRIVATE) ? 1 : 2;
}

// Copies up to n bytes from one file object to another; the count copied, or -1.
long copy_file(KvFile* from, KvFile* to, long n) {
    char buffer[COPY_CHUNK];
    long done = 0;
    // A negative n copies up to the end of the source. Otherwise the last chunk is cut to fit: n =
    // 20000 is copied as 8192, 8192 and 3616 bytes.
    while (n < 0 || done < n) {
        long want = n < 0 ? COPY_CHUNK : std::min<long>(COPY_CHUNK, n - done);
        long got = kv_file_read(from, buffer, want);
        if (got < 0) return -1;
        // A source that ends early is no error here: the smaller count is returned, and callers
        // that need the full length compare it themselves.
        if (got == 0) break;
        if (kv_file_write(to, buffer, got) != got) return -1;
        done += got;
    }
    return done;
}

// ---- Member files --------------------------------------------------------------

KvMemberFile* mf_of(KvFile* file) {
    // The static_cast below does no check at run time, so the back end is checked before the
    // object is treated as a KvMemberFile.
    kv_file_check_backend(file, KV_BACKEND_LIBRARY);
    return static_cast<KvMemberFile*>(file);
}

// An error on the library stays in force for its member files: while one is recorded, their
// operations fail and a close writes nothing more.
bool mf_lib_failed(KvMemberFile* mf) { return mf->lib->error.code != LIB_ERR_NONE; }

// Returns -1 so that callers can record the error and return in one statement.
long mf_fail(KvMemberFile* mf, int code) {
    kv_file_set_error(mf, code);
    return -1;
}

// Reads from the member's storage at the file's position.
long direct_read(KvMemberFile* mf, void* buffer, long n) {
    KvLibrary* lib = mf->lib;
    auto* out = static_cast<char*>(buffer);
    long done = 0;
    while (done < n) {
        long length = n - done;
        // The driver turns the member position into a range of the library file and sets length to
        // what can be read there in one piece. No seek follows here, so the read below relies on
        // the driver having positioned lib->file. Data stored in several pieces takes several
        // rounds of the loop.
        if (lib->driver->read_range(lib, mf->member, mf->position, &length) != 0) return mf_fail(mf, KV_EIO);
        // No more data at this position: the bytes collected so far are returned, which is 0 at
        // the end of the member.
        if (length <= 0) break;
        long got = kv_file_read(lib->file, out + done, length);
        // The driver has just promised data here, so a read of zero bytes counts as a failure as
        // well. It leaves no error code on the library file, which is why KV_EIO is filled in
        // below.
        if (got <= 0) {
            int code = kv_file_error(lib->file);
            if (code == 0) {
                kv_file_set_error(lib->file, KV_EIO);
                code = KV_EIO;
            }
            lib_error(lib, LIB_ERR_FILE);
            return mf_fail(mf, code);
        }
        done += got;
        mf->position += got;
    }
    return done;
}

// Writes into storage that write_begin has already prepared for mf->size bytes. The member cannot
// grow on this path; writers that don't know the size beforehand go through a buffer.
long direct_write(KvMemberFile* mf, const void* buffer, long n) {
    KvLibrary* lib = mf->lib;
    // The write is refused as a whole, before any byte goes out: with size 100 and position 90, a
    // write of 20 would end at 110 and gets KV_EINVAL.
    if (mf->position + n > mf->size) return mf_fail(mf, KV_EINVAL);
    long length = n;
    if (lib->driver->read_range(lib, mf->member, mf->position, &length) != 0) return mf_fail(mf, KV_EIO);
    // Unlike direct_read, a write is not split: the prepared range has to take all n bytes at
    // once.
    if (length != n) return mf_fail(mf, KV_EINVAL);
    if (kv_file_write(lib->file, buffer, n) != n) {
        lib_error(lib, LIB_ERR_FILE);
        return mf_fail(mf, kv_file_error(lib->file) != 0 ? kv_file_error(lib->file) : KV_EIO);
    }
    mf->position += n;
    // This is the highest position reached, so seeking back and overwriting earlier bytes does not
    // lower it.
    if (mf->position > mf->written) mf->written = mf->position;
    return n;
}

// Makes the buffer of a member opened for changing; the member's content is
// copied into it unless the file starts empty.
bool make_buffer(KvMemberFile* mf) {
    const bool truncated = (mf->mode & MEMBER_MODE_TRUNCATE) != 0;
    KvFile* buffer = nullptr;
    // A truncated file starts empty and therefore in memory, whatever the member's present size.
    // Otherwise a member of LIB_BUFFER_THRESHOLD bytes or more goes to a temporary disk file.
    if (truncated || mf->member->size < LIB_BUFFER_THRESHOLD) {
        buffer = kv_memfile_new();
    } else {
        char name[KV_NAME_MAX];
        if (kv_temp_object_name(name, sizeof name, mf->member->type) == 0) {
            buffer = kv_disk_open(name, KV_MODE_WRITE | KV_MODE_CREATE);
            if (buffer == nullptr) std::remove(name);
        }
    }
    if (buffer == nullptr) {
        lib_error(mf->lib, LIB_ERR_MALLOC);
        return false;
    }
    if (!truncated) {
        // direct_read reads at mf->position and advances it, so the copy starts from 0 and the
        // position is put back to 0 afterwards.
        mf->position = 0;
        char chunk[COPY_CHUNK];
        for (;;) {
            long got = direct_read(mf, chunk, COPY_CHUNK);
            if (got < 0 || (got > 0 && kv_file_write(buffer, chunk, got) != got)) {
                kv_file_close(buffer, 1);
                // The first error is kept: a code already set by direct_read or the driver says
                // more than the general file error.
                if (mf->lib->error.code == LIB_ERR_NONE) lib_error(mf->lib, LIB_ERR_FILE);
                return false;
            }
            if (got == 0) break;
        }
        kv_file_seek(buffer, 0, 0);
        mf->position = 0;
        kv_file_clear_error(mf);
    }
    // The buffer is handed to the member file only when it is complete. On the failure paths above
    // it is closed here and mf->buffer stays as it was.
    mf->buffer = buffer;
    return true;
}

// Copies the buffer into new storage of the member and commits it.
bool commit_buffer(KvMemberFile* mf) {
    KvLibrary* lib = mf->lib;
    long size = kv_file_size(mf->buffer);
    if (size < 0) {
        lib_error(lib, LIB_ERR_FILE);
        return false;
    }
    // The size must be set before write_begin, which gets just the member file and has to learn
    // from it how much storage to prepare. direct_write checks against the same field.
    mf->size = size;
    if (lib->driver->write_begin(mf) != 0) return false;
    mf->position = 0;
    // The user may have left the buffer at any position, so copying starts from its beginning
    // again.
    if (kv_file_seek(mf->buffer, 0, 0) != 0) {
        lib_error(lib, LIB_ERR_FILE);
        return false;
    }
    char chunk[COPY_CHUNK];
    long done = 0;
    while (done < size) {
        long got = kv_file_read(mf->buffer, chunk, std::min<long>(COPY_CHUNK, size - done));
        if (got <= 0 || direct_write(mf, chunk, got) != got) {
            if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_FILE);
            return false;
        }
        done += got;
    }
    // The commit happens here, after all bytes are in the new storage. Each earlier failure
    // returns without reaching write_end.
    return lib->driver->write_end(mf) == 0;
}

// Moves a memory buffer that outgrew the threshold into a temporary disk file.
bool spill_buffer(KvMemberFile* mf) {
    char name[KV_NAME_MAX];
    if (kv_temp_object_name(name, sizeof name, mf->member->type) != 0) return false;
    KvFile* disk = kv_disk_open(name, KV_MODE_WRITE | KV_MODE_CREATE);
    if (disk == nullptr) {
        std::remove(name);
        return false;
    }
    // The writer may have sought back before the write that caused the move, so its position is
    // remembered and set again in the disk file; the next write then goes where the caller
    // expects.
    long position = kv_file_seek(mf->buffer, 0, 1);
    if (position < 0 || kv_file_seek(mf->buffer, 0, 0) != 0 || copy_file(mf->buffer, disk, -1) < 0 ||
        kv_file_seek(disk, position, 0) != position) {
        kv_file_close(disk, 1);
        return false;
    }
    // The memory buffer is given up only after the whole content and the position have reached the
    // disk file. A failure before this point leaves mf->buffer in place.
    kv_file_close(mf->buffer, 1);
    mf->buffer = disk;
    return true;
}

int apply_request(KvLibrary* lib, KvLibMember* m, Request request, int force);

// Changes the mode of an open member file. Going to writing without a buffer creates one; going
// from a buffer to reading commits it and switches to direct reads; in the other cases the mode is
// replaced and the file rewound. Each successful path ends at position 0.
int mf_reopen(KvFile* file, int mode) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    KvLibrary* lib = mf->lib;
    // Truncation has a meaning only for a writer; a request to read must not empty the buffer.
    if (!(mode & MEMBER_MODE_WRITE)) mode &= ~MEMBER_MODE_TRUNCATE;
    const bool was_writable = (mf->mode & MEMBER_MODE_WRITE) != 0;
    const bool writable = (mode & MEMBER_MODE_WRITE) != 0;
    if (mf->buffer == nullptr && writable) {
        if (was_writable) {
            // A pending direct write is committed first.
            if (lib->driver->write_end(mf) != 0) return mf_fail(mf, KV_EIO);
        } else {
            // Changing a member needs the write lock and its reservation
            // (through configuration management when the library is under it).
            if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return mf_fail(mf, KV_EIO);
            // Recorded so that mf_close pops this lock together with the one taken at opening.
            // Going back to reading later does not release it.
            ++mf->held_locks;
            if (apply_request(lib, mf->member, Request::Reserve, 0) != 0) return mf_fail(mf, KV_EIO);
            // A check-out may have made a private copy: the file goes on with it.
            KvLibMember* now = kv_lib_member_find(lib, mf->member->name, nullptr);
            if (now == nullptr) {
                if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_NOENTRY);
                return mf_fail(mf, KV_EIO);
            }
            // The open mark moves with the file. Otherwise the member left behind would stay busy
            // and the new one could be opened a second time.
            if (now != mf->member) {
                if (now->flags & MEMBER_OPEN) {
                    lib_error(lib, LIB_ERR_BUSY);
                    return mf_fail(mf, KV_EIO);
                }
                mf->member->flags &= ~MEMBER_OPEN;
                now->flags |= MEMBER_OPEN;
                mf->member = now;
            }
        }
        // The mode must be stored first, because make_buffer reads the truncate flag from mf->mode
        // to decide whether to copy the old content.
        mf->mode = mode;
        if (!make_buffer(mf)) return mf_fail(mf, KV_EIO);
    } else if (mf->buffer != nullptr && !writable) {
        // The changes already written are committed as a close would, then the
        // file reads the member's new content.
        const int old_mode = mf->mode;
        // The file counts as writable while commit_buffer runs; the requested reading mode is
        // stored only after the buffer is closed.
        mf->mode = old_mode | MEMBER_MODE_WRITE;
        bool ok = commit_buffer(mf);
        kv_file_close(mf->buffer, 1);
        mf->buffer = nullptr;
        mf->mode = mode;
        if (!ok) return mf_fail(mf, KV_EIO);
        // A size of -1 is what kv_lib_member_open also passes for reading. write_begin then
        // prepares the file for direct reads of the content just committed.
        mf->size = -1;
        if (lib->driver->write_begin(mf) != 0) return mf_fail(mf, KV_EIO);
    } else {
        mf->mode = mode;
        if (mf->buffer != nullptr) {
            if (mode & MEMBER_MODE_TRUNCATE) kv_file_truncate(mf->buffer, 0);
            kv_file_seek(mf->buffer, 0, 0);
        }
    }
    mf->position = 0;
    return 0;
}

// The configuration-management bit is worked out at each call, so it follows a later
// kv_lib_cm_bypass.
int mf_mode(KvFile* file) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    int mode = mf->mode;
    if (lib_under_cm(mf->lib)) mode |= MEMBER_MODE_CM;
    return mode;
}

long mf_read(KvFile* file, void* buffer, long n) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    if (mf->buffer != nullptr) {
        long got = kv_file_read(mf->buffer, buffer, n);
        // The caller holds just the member file, so the buffer's error is copied to it.
        if (got < 0) return mf_fail(mf, kv_file_error(mf->buffer));
        return got;
    }
    return direct_read(mf, buffer, n);
}

long mf_write(KvFile* file, const void* buffer, long n) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    if (!(mf->mode & MEMBER_MODE_WRITE)) return mf_fail(mf, KV_EINVAL);
    // No buffer means that the size was fixed when the file was opened, so the bytes go straight
    // to the library file.
    if (mf->buffer == nullptr) return direct_write(mf, buffer, n);
    long put = kv_file_write(mf->buffer, buffer, n);
    if (put < 0) return mf_fail(mf, kv_file_error(mf->buffer));
    // Checked after the write, so a memory buffer can exceed the threshold for a moment. A buffer
    // of exactly LIB_BUFFER_THRESHOLD bytes stays in memory here, while make_buffer puts an
    // existing member of that size on disk. A buffer already on disk is not looked at again.
    if (kv_file_backend(mf->buffer) == KV_BACKEND_MEMORY && kv_file_size(mf->buffer) > LIB_BUFFER_THRESHOLD &&
        !spill_buffer(mf)) {
        return mf_fail(mf, KV_EIO);
    }
    return put;
}

long mf_seek(KvFile* file, long offset, int whence) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    // A buffered file keeps its position in the buffer; mf->position counts for direct access
    // alone.
    if (mf->buffer != nullptr) {
        long position = kv_file_seek(mf->buffer, offset, whence);
        if (position < 0) return mf_fail(mf, kv_file_error(mf->buffer));
        return position;
    }
    long base = whence == 0 ? 0 : whence == 1 ? mf->position : mf->size;
    if (whence < 0 || whence > 2) return mf_fail(mf, KV_EINVAL);
    long position = base + offset;
    // Direct access cannot move past the end: with size 100, offset -20 from the end gives 80,
    // while offset 1 from the end gives 101 and is refused. A position equal to the size is
    // allowed.
    if (position < 0 || position > mf->size) return mf_fail(mf, KV_EINVAL);
    mf->position = position;
    return position;
}

long mf_size(KvFile* file) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    return mf->buffer != nullptr ? kv_file_size(mf->buffer) : mf->size;
}

// Nothing is locked at this level and success is reported: the library lock taken at opening
// covers the member file.
int mf_lock(KvFile*, int) { return 0; }

int mf_flush(KvFile* file) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    return mf->buffer != nullptr ? kv_file_flush(mf->buffer) : 0;
}

// Ends a member file in a fixed order: commit or drop the changes, free the buffer, clear the open
// mark, pop the locks, and last of all close the library if that was put off. A failed commit is
// not returned; callers find it in lib->error, which is why they test that after the close.
void mf_close(KvFile* file, int discard) {
    KvMemberFile* mf = mf_of(file);
    KvLibrary* lib = mf->lib;
    KvLibMember* m = mf->member;
    const bool writable = (mf->mode & MEMBER_MODE_WRITE) != 0;
    if (!mf_lib_failed(mf)) {
        if (mf->buffer != nullptr) {
            if (!discard && writable) commit_buffer(mf);
        } else {
            // Direct files need write_end for reading too, since write_begin was called for them
            // in both modes.
            lib->driver->write_end(mf);
        }
    }
    if (mf->buffer != nullptr) kv_file_close(mf->buffer, 1);
    mf->buffer = nullptr;
    m->flags &= ~MEMBER_OPEN;
    // Discarding a writable file deletes the member itself, not just the new bytes. The open mark
    // is already cleared at this point.
    if (discard && writable && !mf_lib_failed(mf)) lib->driver->member_delete(lib, m);
    // Pops as many locks as the file took for itself. A file from kv_lib_member_open_by has none
    // unless a later reopen took one.
    for (; mf->held_locks > 0; --mf->held_locks) lib_lock(lib, LIB_LOCK_POP);
    if (lib->open_member_count > 0) --lib->open_member_count;
    // A close requested while members were open is carried out by the last member file to go,
    // provided no library iterator is live. The library must not be used after this call.
    if (lib->open_member_count == 0 && (lib->state_flags & LIB_STATE_CLOSE_PENDING) && kv_lib_iterators_live() == 0) {
        kv_lib_close(lib);
    }
}

// Builds the library file's name, a backslash and the member name, and cuts the result at
// LIB_LOGICAL_NAME_MAX characters. A library without a usable file name appears as (LIBNAME).
char* mf_name(KvFile* file, char* buffer, size_t size) {
    KvMemberFile* mf = mf_of(file);
    char library[KV_NAME_MAX];
    if (mf->lib->file == nullptr || kv_file_name(mf->lib->file, 0, library, sizeof library) == nullptr) {
        std::snprintf(library, sizeof library, "(LIBNAME)");
    }
    std::string name = std::string(library) + "\\" + mf->member->name;
    if (name.size() > LIB_LOGICAL_NAME_MAX) name.resize(LIB_LOGICAL_NAME_MAX);
    std::snprintf(buffer, size, "%s", name.c_str());
    return buffer;
}

int mf_truncate(KvFile* file, long length) {
    KvMemberFile* mf = mf_of(file);
    if (mf_lib_failed(mf)) return -1;
    // Storage for direct access was laid out for a fixed size, so only buffered files can be cut.
    if (mf->buffer == nullptr) return static_cast<int>(mf_fail(mf, KV_EINVAL));
    return kv_file_truncate(mf->buffer, length);
}

int mf_same(KvFile*, KvFile*) { return 0; }

// The functions are matched by position, so their order has to follow the fields of KvFileOps.
constexpr KvFileOps kMemberOps = {mf_reopen, mf_mode,  mf_read, mf_write, mf_seek,     mf_size,
                                  mf_lock,   mf_flush, mf_close, mf_name, mf_truncate, mf_same};

// Makes the member file; direct access prepares the storage, otherwise the
// content is buffered. The open count grows on success.
KvMemberFile* make_member_file(KvLibrary* lib, KvLibMember* m, int mode, long size, bool direct) {
    // Zeroed memory gives held_locks and written their starting value 0. The caller sets
    // held_locks when the file is to own the library lock.
    auto* mf = static_cast<KvMemberFile*>(mem_zalloc(sizeof(KvMemberFile)));
    if (mf == nullptr) {
        lib_error(lib, LIB_ERR_MALLOC);
        return nullptr;
    }
    kv_file_init(mf, &kMemberOps, KV_BACKEND_LIBRARY);
    mf->lib = lib;
    mf->mode = mode;
    mf->member = m;
    mf->position = 0;
    mf->size = size;
    mf->buffer = nullptr;
    // The mark is set before the content is prepared and taken back if that fails, so a failed
    // open does not leave the member busy.
    m->flags |= MEMBER_OPEN;
    bool ok = direct ? lib->driver->write_begin(mf) == 0 : make_buffer(mf);
    if (!ok) {
        m->flags &= ~MEMBER_OPEN;
        mf->magic = 0;
        sm_ffree(mf);
        return nullptr;
    }
    ++lib->open_member_count;
    return mf;
}

// ---- Reservations -------------------------------------------------------------

int apply_request(KvLibrary* lib, KvLibMember* m, Request request, int force) {
    // Decides a request in two steps: the member's status rules out what is not allowed, then
    // either the driver changes the stamp in the library or the configuration-management system is
    // asked. Asking for the status can itself update the stamp when the system reports another
    // holder.
    int isnew = 0;
    int status = kv_lib_member_status(lib, m, &isnew);
    if (status < 0) return -1;
    const bool cm = lib_under_cm(lib);
    // Checking in or cancelling needs an existing reservation.
    if (status == MEMBER_STATUS_FREE && request != Request::Reserve) {
        lib_error(lib, LIB_ERR_RESERVED);
        return -1;
    }
    // Reserving a member twice is harmless: the second request succeeds without changing the stamp
    // or its time.
    if (status == MEMBER_STATUS_MINE && request == Request::Reserve) return 0;
    // Another user's reservation can be taken over only by a forced Reserve, and only when the
    // member is new or the library is not under configuration management. Check-in and cancel on
    // it fail even with force.
    if (status == MEMBER_STATUS_OTHER && !(request == Request::Reserve && force && (isnew || !cm))) {
        lib_error(lib, LIB_ERR_RESERVED);
        return -1;
    }
    // A new member is not yet known to the configuration-management system, so reserving or
    // cancelling it stays inside the library. Its check-in is the step that hands it over, so that
    // goes to the hooks.
    if (!cm || (isnew && request != Request::CheckIn)) {
        switch (request) {
        case Request::Reserve:
            return lib->driver->reservation_set(lib, m, lib->user_name, lib_time_now());
        case Request::CheckIn:
            m->flags &= ~MEMBER_NEW;
            return lib->driver->reservation_set(lib, m, nullptr, 0);
        case Request::Cancel:
            if (!isnew) return lib->driver->reservation_set(lib, m, nullptr, 0);
            // Cancelling a new member would leave an entry with nothing behind it, so an empty one
            // is deleted. One that already has content is kept and the request refused, since no
            // earlier state exists to return to.
            if (m->size == 0) return lib->driver->member_delete(lib, m);
            lib_error(lib, LIB_ERR_NEW);
            return -1;
        }
    }
    void* context = kv_lib_cm_context(lib);
    if (context == nullptr) {
        if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_BADCM);
        return -1;
    }
    const LibCmHooks& hooks = lib_cm_hooks();
    auto call = request == Request::Reserve ? hooks.check_out : request == Request::CheckIn ? hooks.check_in : hooks.cancel;
    // A hook that is not installed counts as a failure. Answer 1 means cancelled and a negative
    // answer a failure; the rest is success.
    int answer = call != nullptr ? call(context, lib->number, m->name) : -1;
    if (answer == 1) {
        lib_error(lib, LIB_ERR_CANCEL);
        return -1;
    }
    if (answer < 0) {
        lib_error(lib, LIB_ERR_BADCM);
        return -1;
    }
    return 0;
}

// Runs a reservation request under a write lock.
int reservation_request(KvLibrary* lib, const char* name, Request request, int force) {
    if (!kv_lib_valid(lib) || name == nullptr) return -1;
    if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = -1;
    KvLibMember* m = nullptr;
    if (lib_refresh(lib) == 0) {
        m = kv_lib_member_find(lib, name, nullptr);
        if (m == nullptr && lib->error.code == LIB_ERR_NONE) {
            // Reserving a name that does not exist creates the member and returns 1 instead of 0,
            // so the caller can tell a new member from a reserved existing one.
            if (request == Request::Reserve) {
                m = lib->driver->member_create(lib, name);
                if (m != nullptr) {
                    if (lib->state_flags & LIB_STATE_PRIVATE_COPIES) m->flags |= MEMBER_PRIVATE;
                    if (lib->driver->reservation_set(lib, m, lib->user_name, lib_time_now()) == 0) result = 1;
                }
            } else {
                lib_error(lib, LIB_ERR_NOENTRY);
            }
        } else if (m != nullptr && (m->flags & MEMBER_OPEN)) {
            lib_error(lib, LIB_ERR_BUSY);
        } else if (m != nullptr && request == Request::CheckIn && lib->batch != nullptr) {
            char* copy = sm_strdup(m->name);
            // The batch owns the copy once it is inserted; batch_free releases it. If the
            // insertion fails, it is freed here.
            if (copy == nullptr || vec_insert_ptr(lib->batch, copy, lib->batch->size) != 0) {
                sm_ffree(copy);
                lib_error(lib, LIB_ERR_MALLOC);
            } else {
                result = 0;
            }
        } else if (m != nullptr) {
            result = apply_request(lib, m, request, force);
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

// Frees the comment in slot 0 and the names after it. The lock taken by kv_lib_batch_begin is not
// popped here; kv_lib_batch_end does that.
void batch_free(KvLibrary* lib) {
    if (lib->batch == nullptr) return;
    for (unsigned i = 0; i < lib->batch->size; ++i) sm_ffree(vec_ptr_slots(lib->batch)[i]);
    vec_free(lib->batch);
    lib->batch = nullptr;
}

// The first word of text (at most size - 1 characters) and the text after it.
const char* split_word(const char* text, char* word, size_t size) {
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = 0;
    while (text[n] != '\0' && text[n] != ' ' && text[n] != '\t') ++n;
    // The copy may be cut to fit, but text still moves past the whole word, so no remainder turns
    // up as the next word. For "-b proj x" the word is "-b" and the returned text "proj x".
    std::snprintf(word, size, "%.*s", static_cast<int>(n), text);
    text += n;
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

// ---- Object search ---------------------------------------------------------------

void* search_iter_new() { return kv_lib_iter_new(); }
KvLibrary* search_iter_next(void* iterator) { return kv_lib_iter_next(static_cast<KvLibIterator*>(iterator)); }
void search_iter_free(void* iterator) { kv_lib_iter_free(static_cast<KvLibIterator*>(iterator)); }
int search_member_kind(KvLibrary* lib, const char* name) {
    KvLibMember* m = kv_lib_member_lookup(lib, name);
    return m != nullptr ? m->type : -1;
}
int search_user_flags(KvLibrary* lib) { return kv_lib_valid(lib) ? lib->user_flags : 0; }
// Opens for reading: no flags, and -1 for the size, which matters to writers alone.
KvFile* search_member_open(KvLibrary* lib, const char* name) { return kv_lib_member_open(lib, name, 0, -1); }
KvLibrary* search_open_file(KvFile* file) { return kv_lib_open_file(file, nullptr); }

}  // namespace

// ---- Members ----------------------------------------------------------------------

int lib_member_compare(const KvLibMember* a, const KvLibMember* b) {
    // This is the order of lib->members on which the binary searches rest. Changing a name or the
    // original or private flag changes a member's place, so it may have to be removed and inserted
    // again.
    int c = name_compare(a->name, b->name);
    return c != 0 ? c : rank(a) - rank(b);
}

bool lib_members_in_order(const KvLibrary* lib) {
    // Equal neighbours count as out of order too, so duplicates of the same name and rank are
    // detected. Lists of no or one member pass.
    for (unsigned i = 1; i < lib->members->size; ++i) {
        if (lib_member_compare(libmember_member_at(lib, i - 1), libmember_member_at(lib, i)) >= 0) return false;
    }
    return true;
}

int lib_member_insert_sorted(KvLibrary* lib, KvLibMember* member) {
    unsigned lo = 0;
    unsigned hi = lib->members->size;
    while (lo < hi) {
        unsigned mid = lo + (hi - lo) / 2;
        // A member equal to an existing one goes after it. The caller still owns the member if the
        // insertion fails.
        if (lib_member_compare(member, libmember_member_at(lib, mid)) < 0) hi = mid;
        else lo = mid + 1;
    }
    return vec_insert_ptr(lib->members, member, lo);
}

// Frees the memory only; the caller must have taken the member out of the vectors that point to
// it.
void lib_member_free(KvLibMember* member) {
    if (member == nullptr) return;
    sm_ffree(member->name);
    sm_ffree(member);
}

int lib_stamp_set(KvStamp* stamp, const char* user, int32_t time) {
    *stamp = KvStamp{};
    // The stamp has already been cleared, so a null user leaves it empty, which means unreserved,
    // and the time is not stored. A name that is too long fails rather than being cut, and leaves
    // the stamp empty as well.
    if (user == nullptr) return 0;
    if (std::strlen(user) > LIB_USER_NAME_MAX) return -1;
    std::snprintf(stamp->user, sizeof stamp->user, "%s", user);
    stamp->time = time;
    return 0;
}

// Connects the object search with the library layer. Until this has run, the search has none of
// these functions.
void lib_search_hooks_install() {
    KvSearchHooks& hooks = kv_search_hooks();
    hooks.library_iter_new = search_iter_new;
    hooks.library_iter_next = search_iter_next;
    hooks.library_iter_free = search_iter_free;
    hooks.library_member_kind = search_member_kind;
    hooks.library_user_flags = search_user_flags;
    hooks.library_member_open = search_member_open;
    hooks.library_open_file = search_open_file;
}

// Finds the member this user is meant to see under a name. The caller provides the lock and the
// refresh. On a miss *position is the place for an insertion; after a failure it stays -1.
KvLibMember* kv_lib_member_find(KvLibrary* lib, const char* name, int* position) {
    int insert = 0;
    bool failed = false;
    if (position != nullptr) *position = -1;
    if (!kv_lib_valid(lib) || name == nullptr) return nullptr;
    int i = search(lib, name, -1, false, &insert, &failed);
    // The exact name comes first. Only if it is absent does the second search accept a name that
    // the system's comparison treats as equal though its bytes differ.
    if (i < 0 && !failed) i = search(lib, name, -1, true, &insert, &failed);
    if (failed) return nullptr;
    if (i < 0) {
        if (position != nullptr) *position = insert;
        return nullptr;
    }
    KvLibMember* m = libmember_member_at(lib, static_cast<unsigned>(i));
    const unsigned size = lib->members->size;
    auto same_name = [&](unsigned k) {
        return k < size && std::strcmp(libmember_member_at(lib, k)->name, m->name) == 0;
    };
    // The hit may be either half of a pair. Take an original at 4 and its private copy at 5: the
    // user who holds both is led to 5 from either hit, another user to 4, and a library without a
    // user name also to 4.
    int result = i;
    if (m->flags & MEMBER_ORIGINAL) {
        if (user_is(lib, m->reserved.user)) result = static_cast<unsigned>(i + 1) < size ? i + 1 : -1;
    } else if (m->flags & MEMBER_PRIVATE) {
        const bool previous_same = i > 0 && same_name(static_cast<unsigned>(i - 1));
        if (lib->user_name[0] != '\0') {
            // Another user's private copy is hidden. If the original stands before it, that is the
            // answer; if not, the name counts as missing for this user.
            if (!user_is(lib, m->created.user)) result = previous_same ? i - 1 : -1;
        } else if (previous_same) {
            result = i - 1;
        }
    }
    if (result < 0) {
        // The name exists but is hidden, so the position is that of the hidden member and not a
        // free place for an insertion.
        if (position != nullptr) *position = i;
        return nullptr;
    }
    if (position != nullptr) *position = result;
    KvLibMember* found = libmember_member_at(lib, static_cast<unsigned>(result));
    // The search completed the member it hit, but the result may be the neighbour, whose name can
    // still be incomplete.
    return complete(lib, found) ? found : nullptr;
}

// The lock is popped before returning, so a caller that works with the member for longer should
// hold a lock of its own around this call.
KvLibMember* kv_lib_member_lookup(KvLibrary* lib, const char* name) {
    if (!kv_lib_valid(lib) || lib_lock(lib, LIB_LOCK_READ) != 0) return nullptr;
    KvLibMember* m = lib_refresh(lib) == 0 ? kv_lib_member_find(lib, name, nullptr) : nullptr;
    lib_lock(lib, LIB_LOCK_POP);
    return m;
}

KvLibrary* kv_lib_of_file(KvFile* file) {
    if (file == nullptr || kv_file_backend(file) != KV_BACKEND_LIBRARY) return nullptr;
    return static_cast<KvMemberFile*>(file)->lib;
}

// ---- Listings ------------------------------------------------------------------------

KvEntryIterator* kv_lib_entries_new(KvLibrary* lib, int filter) {
    // The read lock stays with the iterator until kv_lib_entries_free, so each iterator has to be
    // freed, even after an unfinished walk.
    if (!kv_lib_valid(lib) || lib_lock(lib, LIB_LOCK_READ) != 0) return nullptr;
    auto* iterator = static_cast<KvEntryIterator*>(mem_zalloc(sizeof(KvEntryIterator)));
    if (lib_refresh(lib) != 0 || iterator == nullptr) {
        if (iterator == nullptr) lib_error(lib, LIB_ERR_MALLOC);
        sm_ffree(iterator);
        lib_lock(lib, LIB_LOCK_POP);
        return nullptr;
    }
    iterator->magic = KV_ENTRY_ITER_MAGIC;
    iterator->lib = lib;
    iterator->filter = filter;
    ++lib->entry_iterators;
    return iterator;
}

KvLibMember* kv_lib_entries_next(KvEntryIterator* iterator) {
    if (iterator == nullptr || iterator->magic != KV_ENTRY_ITER_MAGIC) return nullptr;
    KvLibrary* lib = iterator->lib;
    // The refresh may rebuild the member vector between two calls. The iterator therefore keeps
    // the last name and rank instead of an index and finds its place again each time.
    if (lib->error.code != LIB_ERR_NONE || lib_refresh(lib) != 0) return nullptr;
    unsigned start = 0;
    if (iterator->last_name != nullptr) {
        int insert = 0;
        bool failed = false;
        int i = search(lib, iterator->last_name, last_rank(iterator), false, &insert, &failed);
        if (failed) return nullptr;
        // If the last member still exists, the walk goes on after it. If it is gone, the insertion
        // point is already its successor: after "b" in a, b, c, the walk starts at 2; with b
        // deleted, it starts at 1, which is then c.
        start = i >= 0 ? static_cast<unsigned>(i + 1) : static_cast<unsigned>(insert);
    }
    for (unsigned k = start; k < lib->members->size; ++k) {
        KvLibMember* m = libmember_member_at(lib, k);
        if (!kv_type_accepts(m->type, iterator->filter)) continue;
        // The same visibility as in kv_lib_member_find: the holder doesn't see the original,
        // others don't see the private copy. Without a user name both are listed.
        const bool visible = !(m->flags & (MEMBER_ORIGINAL | MEMBER_PRIVATE)) || lib->user_name[0] == '\0' ||
                             ((m->flags & MEMBER_ORIGINAL) && !user_is(lib, m->reserved.user)) ||
                             ((m->flags & MEMBER_PRIVATE) && user_is(lib, m->created.user));
        if (!visible) continue;
        if (!complete(lib, m)) return nullptr;
        if (iterator->last_name != nullptr) {
            // A listing moves forward in member order; a member that does not
            // come after the last one means the order is broken, and the walk
            // ends rather than return members again.
            int c = name_compare(m->name, iterator->last_name);
            if (c == 0) c = rank(m) - last_rank(iterator);
            if (c <= 0) {
                lib_error(lib, LIB_ERR_FORMAT);
                return nullptr;
            }
        }
        char* name = sm_strdup(m->name);
        if (name == nullptr) {
            lib_error(lib, LIB_ERR_MALLOC);
            return nullptr;
        }
        // The new name was copied first, so running out of memory leaves the iterator at its old
        // place.
        sm_ffree(iterator->last_name);
        iterator->last_name = name;
        iterator->last_flags = m->flags & (MEMBER_ORIGINAL | MEMBER_PRIVATE);
        return m;
    }
    return nullptr;
}

// The library lock is popped last, with the library pointer fetched before the iterator is freed.
void kv_lib_entries_free(KvEntryIterator* iterator) {
    if (iterator == nullptr || iterator->magic != KV_ENTRY_ITER_MAGIC) return;
    KvLibrary* lib = iterator->lib;
    iterator->magic = 0;
    sm_ffree(iterator->last_name);
    sm_ffree(iterator);
    if (lib->entry_iterators > 0) --lib->entry_iterators;
    lib_lock(lib, LIB_LOCK_POP);
}

// ---- Member files ---------------------------------------------------------------------

KvFile* kv_lib_member_open(KvLibrary* lib, const char* name, int flags, long size) {
    if (!kv_lib_valid(lib) || lib->error.code != LIB_ERR_NONE || name == nullptr) return nullptr;
    const bool write = (flags & MEMBER_OPEN_WRITE) != 0;
    // Readers take the size from the member; a size passed by the caller counts for writing alone.
    if (!write) size = -1;
    // On success this lock is not popped here but handed to the member file, whose close releases
    // it. Each failure path comes to the pop further down.
    if (lib_lock(lib, write ? LIB_LOCK_WRITE : LIB_LOCK_READ) != 0) return nullptr;
    KvLibMember* m = nullptr;
    bool ok = lib_refresh(lib) == 0;
    if (ok) {
        m = kv_lib_member_find(lib, name, nullptr);
        if (m != nullptr) {
            if (m->flags & MEMBER_OPEN) {
                lib_error(lib, LIB_ERR_BUSY);
                ok = false;
            } else if (write) {
                ok = apply_request(lib, m, Request::Reserve, 0) == 0;
                // A check-out through configuration management may have made a
                // private copy: the writer changes the member it now finds
                // under the name, never the original the others still read.
                if (ok) {
                    m = kv_lib_member_find(lib, name, nullptr);
                    if (m == nullptr && lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_NOENTRY);
                    if (m != nullptr && (m->flags & MEMBER_OPEN)) lib_error(lib, LIB_ERR_BUSY);
                    ok = m != nullptr && !(m->flags & MEMBER_OPEN);
                }
            }
        } else if (lib->error.code != LIB_ERR_NONE) {
            ok = false;
        } else if (write && (flags & MEMBER_OPEN_CREATE)) {
            m = lib->driver->member_create(lib, name);
            ok = m != nullptr;
            if (ok) {
                if (lib->state_flags & LIB_STATE_PRIVATE_COPIES) m->flags |= MEMBER_PRIVATE;
                ok = lib->driver->reservation_set(lib, m, lib->user_name, lib_time_now()) == 0;
            }
        } else {
            lib_error(lib, LIB_ERR_NOENTRY);
            ok = false;
        }
    }
    KvMemberFile* mf = nullptr;
    if (ok) {
        int mode = flags & (MEMBER_MODE_WRITE | MEMBER_MODE_TRUNCATE);
        if (!write) mode = 0;
        // Bit 16 of the flags reaches the mode only when MEMBER_OPEN_PASS_16 is set as well.
        if ((flags & MEMBER_OPEN_PASS_16) && (flags & 16)) mode |= 16;
        // Readers, and writers that state the size, work directly on the library file. A writer
        // with size -1 gets a buffer, since storage can be laid out only once the final size is
        // known.
        mf = make_member_file(lib, m, mode, size, !write || size != -1);
    }
    if (mf == nullptr) {
        lib_lock(lib, LIB_LOCK_POP);
        return nullptr;
    }
    mf->held_locks = 1;
    return mf;
}

// Opens a member in hand without a refresh, a lookup or a reservation. The lock covers just the
// opening and held_locks stays 0, so the caller must hold the library lock for as long as the file
// is open.
KvFile* kv_lib_member_open_by(KvLibrary* lib, KvLibMember* member, int mode, long size, int direct) {
    if (!kv_lib_valid(lib) || member == nullptr || lib->error.code != LIB_ERR_NONE) return nullptr;
    if (member->flags & MEMBER_OPEN) {
        lib_error(lib, LIB_ERR_BUSY);
        return nullptr;
    }
    if (lib_lock(lib, (mode & MEMBER_MODE_WRITE) ? LIB_LOCK_WRITE : LIB_LOCK_READ) != 0) return nullptr;
    KvMemberFile* mf = make_member_file(lib, member, mode, size, direct != 0);
    lib_lock(lib, LIB_LOCK_POP);
    return mf;
}

int kv_lib_member_import(KvLibrary* lib, const char* name, KvFile* source) {
    long position = kv_file_seek(source, 0, 1);
    long size = kv_file_size(source);
    if (position < 0 || size < position) return -1;
    // Copying starts at the source's present position: a file of 500 bytes standing at 100 gives a
    // member of 400 bytes. As the length is known, the member is written directly.
    const long length = size - position;
    KvFile* member = kv_lib_member_open(lib, name, MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, length);
    if (member == nullptr) return -1;
    long copied = copy_file(source, member, length);
    kv_file_close(member, 0);
    // The close commits the member, so the library error is tested after it; an error from
    // write_end would go unnoticed otherwise. The reservation made by opening for writing stays in
    // place.
    if (copied != length || lib->error.code != LIB_ERR_NONE) return -1;
    return 0;
}

// Stores content without leaving a reservation behind: an unreserved member is replaced as it is,
// one reserved by this user is released afterwards, and one held by another user is refused.
int kv_lib_member_add(KvLibrary* lib, const char* name, KvFile* source) {
    if (!kv_lib_valid(lib) || name == nullptr || source == nullptr) return -1;
    const long position = kv_file_seek(source, 0, 1);
    const long size = kv_file_size(source);
    if (position < 0 || size < position) return -1;
    const long length = size - position;
    // Held across the whole operation, since make_member_file takes no lock of its own here.
    if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = -1;
    if (lib_refresh(lib) == 0) {
        if (lib_under_cm(lib)) {
            // The configuration-management system keeps the reservations.
            result = kv_lib_member_import(lib, name, source) == 0 && kv_lib_checkin(lib, name) == 0 ? 0 : -1;
            lib_lock(lib, LIB_LOCK_POP);
            return result;
        }
        KvLibMember* m = kv_lib_member_find(lib, name, nullptr);
        int status = MEMBER_STATUS_FREE;
        if (m != nullptr && (m->flags & MEMBER_OPEN)) {
            lib_error(lib, LIB_ERR_BUSY);
            m = nullptr;
        } else if (m != nullptr) {
            int isnew = 0;
            status = kv_lib_member_status(lib, m, &isnew);
            if (status == MEMBER_STATUS_OTHER) lib_error(lib, LIB_ERR_RESERVED);
            if (status < 0 || status == MEMBER_STATUS_OTHER) m = nullptr;
        } else if (lib->error.code == LIB_ERR_NONE) {
            // A new entry stays of unknown type until its content is committed:
            // the next refresh removes it when that never happens.
            m = lib->driver->member_create(lib, name);
            if (m != nullptr) m->flags &= ~MEMBER_NEW;
        }
        // A null member stands for each refusal above, so nothing is written and the result stays
        // -1.
        KvMemberFile* mf = m != nullptr ? make_member_file(lib, m, MEMBER_MODE_WRITE, length, true) : nullptr;
        if (mf != nullptr) {
            const long copied = copy_file(source, mf, length);
            kv_file_close(mf, 0);
            result = copied == length && lib->error.code == LIB_ERR_NONE ? 0 : -1;
        }
        // The reservation is released only after the new content is committed; a failed copy
        // leaves the member reserved.
        if (result == 0 && status == MEMBER_STATUS_MINE) {
            m->flags &= ~MEMBER_NEW;
            result = lib->driver->reservation_set(lib, m, nullptr, 0);
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int kv_lib_member_export(KvLibrary* lib, const char* name, KvFile* target) {
    KvFile* member = kv_lib_member_open(lib, name, 0, -1);
    if (member == nullptr) return -1;
    long size = kv_file_size(member);
    long copied = copy_file(member, target, size);
    kv_file_close(member, 0);
    // The flush brings out write errors of the target before success is reported. The target is
    // not rewound.
    if (copied != size || kv_file_flush(target) != 0) return -1;
    return 0;
}

int kv_lib_member_file_copy(KvLibrary* lib, KvLibMember* member, const char* path, int to_member) {
    if (!kv_lib_valid(lib) || member == nullptr || path == nullptr) return -1;
    if (to_member) {
        KvFile* disk = kv_disk_open(path, 0);
        if (disk == nullptr) return -1;
        long size = kv_file_size(disk);
        // The size of the disk file is passed in advance, so the bytes go straight to the member's
        // new storage.
        KvFile* mf = size >= 0 ? kv_lib_member_open_by(lib, member, MEMBER_MODE_WRITE, size, 1) : nullptr;
        long copied = mf != nullptr ? copy_file(disk, mf, size) : -1;
        if (mf != nullptr) kv_file_close(mf, 0);
        kv_file_close(disk, 0);
        return copied == size && lib->error.code == LIB_ERR_NONE ? 0 : -1;
    }
    KvFile* disk = kv_disk_open(path, KV_MODE_WRITE | KV_MODE_CREATE);
    if (disk == nullptr) return -1;
    KvFile* mf = kv_lib_member_open_by(lib, member, 0, -1, 1);
    if (mf == nullptr) {
        // The output file was opened before the member, so it is closed with discard when the
        // member cannot be opened.
        kv_file_close(disk, 1);
        return -1;
    }
    long size = kv_file_size(mf);
    long copied = copy_file(mf, disk, size);
    kv_file_close(mf, 0);
    kv_file_close(disk, 0);
    return copied == size && lib->error.code == LIB_ERR_NONE ? 0 : -1;
}

// ---- Members under a lock -------------------------------------------------------------

KvLibMember* kv_lib_member_create(KvLibrary* lib, const char* name) {
    if (!kv_lib_valid(lib) || name == nullptr || lib_lock(lib, LIB_LOCK_WRITE) != 0) return nullptr;
    KvLibMember* m = nullptr;
    if (lib_refresh(lib) == 0) m = lib->driver->member_create(lib, name);
    lib_lock(lib, LIB_LOCK_POP);
    return m;
}

int kv_lib_member_delete(KvLibrary* lib, const char* name) {
    if (!kv_lib_valid(lib) || name == nullptr || lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = -1;
    if (lib_refresh(lib) == 0) {
        KvLibMember* m = kv_lib_member_find(lib, name, nullptr);
        if (m == nullptr) {
            if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_NOENTRY);
        } else if (m->flags & MEMBER_OPEN) {
            lib_error(lib, LIB_ERR_BUSY);
        } else {
            result = lib->driver->member_delete(lib, m);
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

// Takes the entry instead of a name, so it can also delete an original or private copy that
// kv_lib_member_find hides from this user.
int kv_lib_member_delete_entry(KvLibrary* lib, KvLibMember* member) {
    if (!kv_lib_valid(lib) || member == nullptr || lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = -1;
    if (member->flags & MEMBER_OPEN) lib_error(lib, LIB_ERR_BUSY);
    else if (lib_refresh(lib) == 0) result = lib->driver->member_delete(lib, member);
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int kv_lib_entry_rewrite(KvLibrary* lib, KvLibMember* member) {
    if (!kv_lib_valid(lib) || member == nullptr || lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = lib_refresh(lib) == 0 ? lib->driver->entry_commit(lib, member) : -1;
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int32_t kv_lib_serial(KvLibrary* lib, const char* name) {
    if (!kv_lib_valid(lib) || lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int32_t result = -1;
    if (lib_refresh(lib) == 0) {
        // A null name is allowed and passes a null member to the driver. A name that is given but
        // not found is an error.
        KvLibMember* m = name != nullptr ? kv_lib_member_find(lib, name, nullptr) : nullptr;
        if (name != nullptr && m == nullptr) {
            if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_NOENTRY);
        } else {
            result = lib->driver->serial(lib, m);
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int kv_lib_stats(KvLibrary* lib, KvLibStats* stats) {
    if (!kv_lib_valid(lib) || stats == nullptr || lib_lock(lib, LIB_LOCK_READ) != 0) return -1;
    int result = lib_refresh(lib) == 0 ? lib->driver->statistics(lib, stats) : -1;
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int kv_lib_copy_to(KvLibrary* lib, KvLibrary* target) {
    // Copying a library onto itself is refused before any lock is taken, as the same library would
    // be locked for both reading and writing.
    if (!kv_lib_valid(lib) || !kv_lib_valid(target) || lib == target) return -1;
    if (lib_lock(lib, LIB_LOCK_READ) != 0) return -1;
    int result = -1;
    // The source is locked before the target, and the locks are popped in reverse order.
    if (lib_lock(target, LIB_LOCK_WRITE) == 0) {
        if (lib_refresh(lib) == 0 && lib_refresh(target) == 0) result = lib->driver->copy_to(lib, target);
        lib_lock(target, LIB_LOCK_POP);
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

// ---- Reservations ---------------------------------------------------------------------

bool lib_under_cm(KvLibrary* lib) {
    // Needs an open file, the driver's capability bit and no bypass. Since this is evaluated on
    // each call, kv_lib_cm_bypass takes effect at once.
    return lib->file != nullptr && (lib->driver->mode(lib) & LIB_CAP_CM) && !(lib->state_flags & LIB_STATE_CM_BYPASSED);
}

// Under configuration management the system's answer rules, and the stamp in the library is
// brought into line with it; a status query can therefore write to the library. The other
// libraries are answered from the stamp alone.
int kv_lib_member_status(KvLibrary* lib, KvLibMember* m, int* new_flag) {
    int isnew = (m->flags & MEMBER_NEW) ? 1 : 0;
    if (lib_under_cm(lib)) {
        void* context = kv_lib_cm_context(lib);
        if (context == nullptr) {
            if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_BADCM);
            return -1;
        }
        const LibCmHooks& hooks = lib_cm_hooks();
        char holder[LIB_USER_NAME_MAX + 1] = {};
        int32_t time = 0;
        int state = hooks.status != nullptr ? hooks.status(context, lib->number, m->name, holder, &time) : -1;
        // Ends the string whatever the hook has written into the last byte.
        holder[LIB_USER_NAME_MAX] = '\0';
        if (state == 0) {
            // The system does not know the member, so it counts as new and the library's own stamp
            // decides below.
            isnew = 1;
        } else if (state >= 1 && state <= 3) {
            if (state == 1) holder[0] = '\0';
            // The entry is written only on a difference. If the stamp is empty and the system
            // reports state 2 with this user as holder, the stamp is set to the user and the
            // answer is MEMBER_STATUS_MINE.
            if (std::strcmp(holder, m->reserved.user) != 0) {
                if (lib->driver->reservation_set(lib, m, holder[0] != '\0' ? holder : nullptr, time) != 0) return -1;
            } else if (m->flags & MEMBER_NEW) {
                // The system knows the member, so the mark for new members is out of date and its
                // removal is committed.
                m->flags &= ~MEMBER_NEW;
                if (lib->driver->entry_commit(lib, m) != 0) return -1;
            }
            if (new_flag != nullptr) *new_flag = 0;
            if (state == 1) return MEMBER_STATUS_FREE;
            return user_is(lib, holder) ? MEMBER_STATUS_MINE : MEMBER_STATUS_OTHER;
        } else {
            lib_error(lib, LIB_ERR_CANCEL);
            return -1;
        }
    }
    if (new_flag != nullptr) *new_flag = isnew;
    // An empty holder is sorted out first; otherwise it would compare equal to an empty user name
    // and look like an own reservation.
    if (m->reserved.user[0] == '\0') return MEMBER_STATUS_FREE;
    return std::strcmp(m->reserved.user, lib->user_name) == 0 ? MEMBER_STATUS_MINE : MEMBER_STATUS_OTHER;
}

int kv_lib_status_by_name(KvLibrary* lib, const char* name) {
    if (!kv_lib_valid(lib) || name == nullptr || lib_lock(lib, LIB_LOCK_READ) != 0) return -1;
    int result = -1;
    if (lib_refresh(lib) == 0) {
        KvLibMember* m = kv_lib_member_find(lib, name, nullptr);
        // A missing name gives -1 without setting a library error, unlike the requests that change
        // something.
        if (m != nullptr) result = kv_lib_member_status(lib, m, nullptr);
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int kv_lib_checkout(KvLibrary* lib, const char* name, int force) {
    return reservation_request(lib, name, Request::Reserve, force);
}

int kv_lib_checkin(KvLibrary* lib, const char* name) { return reservation_request(lib, name, Request::CheckIn, 0); }

int kv_lib_cancel(KvLibrary* lib, const char* name) { return reservation_request(lib, name, Request::Cancel, 0); }

int kv_lib_batch_begin(KvLibrary* lib, const char* comment) {
    if (!kv_lib_valid(lib)) return -1;
    // Batches do not nest: one still open is first carried out as check-ins, and if that fails no
    // new batch is started.
    if (lib->batch != nullptr && kv_lib_batch_end(lib, 1) != 0) return -1;
    const bool writable = lib->file != nullptr && (kv_file_mode(lib->file) & KV_MODE_WRITE);
    // The lock is held until kv_lib_batch_end, so each begin needs its end.
    if (lib_lock(lib, writable ? LIB_LOCK_WRITE : LIB_LOCK_READ) != 0) return -1;
    RtVector* batch = vec_new(sizeof(void*));
    char* text = sm_strdup(comment != nullptr ? comment : "");
    // The comment takes slot 0. Names follow from 1 on, and a batch of size 1 has nothing to check
    // in.
    if (batch == nullptr || text == nullptr || vec_insert_ptr(batch, text, 0) != 0) {
        sm_ffree(text);
        vec_free(batch);
        lib_error(lib, LIB_ERR_MALLOC);
        lib_lock(lib, LIB_LOCK_POP);
        return -1;
    }
    lib->batch = batch;
    return 0;
}

int kv_lib_batch_end(KvLibrary* lib, int checkin) {
    if (!kv_lib_valid(lib) || lib->batch == nullptr) return -1;
    int result = 0;
    void* context = nullptr;
    // A batch without names needs no context. If the refresh fails here, the loop below meets the
    // failure again and reports it.
    if (lib->batch->size > 1 && lib_refresh(lib) == 0 && lib_under_cm(lib)) {
        context = kv_lib_cm_context(lib);
        if (context == nullptr) result = -1;
    }
    const auto* comment = static_cast<const char*>(vec_ptr_slots(lib->batch)[0]);
    // Stops at the first failure. Requests already carried out stand, and the remaining names are
    // dropped with the batch.
    for (unsigned i = 1; result == 0 && i < lib->batch->size; ++i) {
        const auto* name = static_cast<const char*>(vec_ptr_slots(lib->batch)[i]);
        KvLibMember* m = lib_refresh(lib) == 0 ? kv_lib_member_find(lib, name, nullptr) : nullptr;
        if (m == nullptr) {
            if (lib->error.code == LIB_ERR_NONE) lib_error(lib, LIB_ERR_NOENTRY);
            result = -1;
        } else if (m->flags & MEMBER_OPEN) {
            lib_error(lib, LIB_ERR_BUSY);
            result = -1;
        } else {
            if (context != nullptr && lib_cm_hooks().set_batch != nullptr) {
                lib_cm_hooks().set_batch(context, comment, static_cast<int>(i));
            }
            // apply_request is called directly, because kv_lib_checkin would append the name to
            // the batch that is still open. With checkin zero the reservations are cancelled
            // instead.
            result = apply_request(lib, m, checkin ? Request::CheckIn : Request::Cancel, 0);
        }
    }
    // The context kept the comment without a copy: it goes with the batch.
    if (context != nullptr && lib_cm_hooks().set_batch != nullptr) lib_cm_hooks().set_batch(context, nullptr, 0);
    // The batch is freed and its lock popped after a failure too, so a failed end cannot be
    // repeated.
    batch_free(lib);
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int kv_lib_reserved_count(KvLibrary* lib, int recount) {
    if (!kv_lib_valid(lib)) return -1;
    // Without a recount the last known number is returned, with no lock and no refresh.
    if (!recount) return lib->reserved_count;
    if (lib_lock(lib, LIB_LOCK_READ) != 0) return -1;
    int result = -1;
    if (lib_refresh(lib) == 0) {
        result = 0;
        if (lib_under_cm(lib)) {
            // Asking for each status brings the stamps into line with the system and may write
            // them, so the read lock is joined by a write lock for this loop.
            if (kv_lib_cm_context(lib) == nullptr || lib_lock(lib, LIB_LOCK_WRITE) != 0) {
                result = -1;
            } else {
                for (unsigned i = 0; i < lib->members->size && result == 0; ++i) {
                    if (kv_lib_member_status(lib, libmember_member_at(lib, i), nullptr) < 0) result = -1;
                }
                lib_lock(lib, LIB_LOCK_POP);
            }
        }
        if (result == 0) {
            int count = 0;
            for (unsigned i = 0; i < lib->members->size; ++i)
                count += libmember_member_at(lib, i)->reserved.user[0] != '\0' ? 1 : 0;
            lib->reserved_count = count;
            result = count;
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

// ---- Configuration management --------------------------------------------------------

LibCmHooks& lib_cm_hooks() {
    // One set of hooks serves the whole process. It is created at the first call, so it exists
    // whenever another module installs its functions.
    static LibCmHooks hooks;
    return hooks;
}

int kv_lib_cm_set(KvLibrary* lib, const char* text) {
    if (!kv_lib_valid(lib)) return -1;
    // Normalised: first word, one blank, the rest without trailing white space.
    char normal[LIB_CM_STRING_MAX + 2] = {};
    // Null or blank text removes the string from the library.
    bool remove = true;
    if (text != nullptr) {
        while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
        if (*text != '\0') {
            remove = false;
            size_t word = 0;
            while (text[word] != '\0' && text[word] != ' ' && text[word] != '\t' && text[word] != '\n' && text[word] != '\r') {
                ++word;
            }
            const char* rest = text + word;
            while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r') ++rest;
            size_t rest_length = std::strlen(rest);
            while (rest_length > 0 && (rest[rest_length - 1] == ' ' || rest[rest_length - 1] == '\t' ||
                                       rest[rest_length - 1] == '\n' || rest[rest_length - 1] == '\r')) {
                --rest_length;
            }
            // Blanks inside the rest are kept: "  sys \t -b  p \n" has a word of 3 and a rest of 5
            // characters, so the total is 3 + 1 + 5 = 9 and the result "sys -b  p". Text over the
            // limit is refused before a lock is taken.
            const size_t total = word + (rest_length > 0 ? 1 + rest_length : 0);
            if (total > LIB_CM_STRING_MAX) return -1;
            std::memcpy(normal, text, word);
            if (rest_length > 0) {
                normal[word] = ' ';
                std::memcpy(normal + word + 1, rest, rest_length);
            }
        }
    }
    if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = -1;
    if (lib_refresh(lib) == 0) {
        // The string cannot be changed while members are reserved, since the reservations belong
        // to the arrangement in force.
        if (lib->reserved_count > 0) {
            lib_error(lib, LIB_ERR_RESERVED);
        } else {
            // The context was made from the old string. Dropping it lets the next
            // kv_lib_cm_context build one from the new text.
            lib_cm_context_free(lib);
            result = lib->driver->cm_string(lib, 1, remove ? nullptr : normal, 0);
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

// Made at first use and kept until lib_cm_context_free. The library owns it, so callers must not
// free it.
void* kv_lib_cm_context(KvLibrary* lib) {
    if (!kv_lib_valid(lib)) return nullptr;
    if (lib->cm_context != nullptr) return lib->cm_context;
    char text[LIB_CM_STRING_MAX + 2];
    int got = lib->driver->cm_string(lib, 0, text, sizeof text);
    // No string, or a failed read. No error is set here, which is why callers add LIB_ERR_BADCM
    // when none is recorded.
    if (got <= 0) return nullptr;
    const LibCmHooks& hooks = lib_cm_hooks();
    char system[LIB_CM_STRING_MAX + 2];
    const char* rest = split_word(text, system, sizeof system);
    if (hooks.available == nullptr || hooks.available(system, lib->number) != 1 || hooks.context_new == nullptr) {
        lib_error(lib, LIB_ERR_BADCM);
        return nullptr;
    }
    // The options are read again for each new context, so a setting from an earlier string must
    // not survive.
    lib->state_flags &= ~LIB_STATE_CM_NO_CONVERT;
    // Leading options are used up here and the remainder goes to the system. For "sys -b -- -x"
    // the first option sets the flag, "--" ends the options, and "-x" is passed on. An unknown
    // option is an error.
    while (*rest == '-') {
        char option[LIB_CM_STRING_MAX + 2];
        const char* after = split_word(rest, option, sizeof option);
        if (std::strcmp(option, "-b") == 0) {
            lib->state_flags |= LIB_STATE_CM_NO_CONVERT;
        } else if (std::strcmp(option, "--") == 0) {
            rest = after;
            break;
        } else {
            lib_error(lib, LIB_ERR_BADCM);
            return nullptr;
        }
        rest = after;
    }
    char path[KV_NAME_MAX];
    if (lib->file == nullptr || kv_file_name(lib->file, 0, path, sizeof path) == nullptr) {
        lib_error(lib, LIB_ERR_FILE);
        return nullptr;
    }
    lib->cm_context = hooks.context_new(path, system, *rest != '\0' ? rest : nullptr);
    if (lib->cm_context == nullptr) lib_error(lib, LIB_ERR_MALLOC);
    return lib->cm_context;
}

void lib_cm_context_free(KvLibrary* lib) {
    if (lib == nullptr || lib->cm_context == nullptr) return;
    if (lib_cm_hooks().context_free != nullptr) lib_cm_hooks().context_free(lib->cm_context);
    lib->cm_context = nullptr;
}

void kv_lib_cm_bypass(KvLibrary* lib, int on) {
    if (!kv_lib_valid(lib)) return;
    // Dropped in both directions, so that switching the bypass off starts with a fresh context.
    lib_cm_context_free(lib);
    if (on) lib->state_flags |= LIB_STATE_CM_BYPASSED;
    else lib->state_flags &= ~LIB_STATE_CM_BYPASSED;
}

int kv_lib_cm_sync(KvLibrary* lib) {
    if (!kv_lib_valid(lib) || lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
    int result = -1;
    if (lib_refresh(lib) == 0) {
        void* context = kv_lib_cm_context(lib);
        if (context != nullptr) {
            result = 0;
            // Names first: a refresh of content may change the member vector.
            RtVector* names = vec_new(sizeof(void*));
            for (unsigned i = 0; names != nullptr && i < lib->members->size; ++i) {
                KvLibMember* m = libmember_member_at(lib, i);
                // Originals and private copies belong to a check-out in progress, so they are left
                // out. A name that could not be copied leaves a null entry, which the loop below
                // skips.
                if (!(m->flags & (MEMBER_ORIGINAL | MEMBER_PRIVATE))) vec_insert_ptr(names, sm_strdup(m->name), names->size);
            }
            if (names == nullptr) {
                lib_error(lib, LIB_ERR_MALLOC);
                result = -1;
            }
            for (unsigned i = 0; names != nullptr && i < names->size && result == 0; ++i) {
                const auto* name = static_cast<const char*>(vec_ptr_slots(names)[i]);
                KvLibMember* m = name != nullptr ? kv_lib_member_find(lib, name, nullptr) : nullptr;
                // A member that vanished since the names were collected is passed over without an
                // error.
                if (m == nullptr) continue;
                int isnew = 0;
                int status = kv_lib_member_status(lib, m, &isnew);
                if (status < 0) {
                    result = -1;
                } else if (isnew == 0 && status == MEMBER_STATUS_FREE && lib_cm_hooks().fetch != nullptr) {
                    lib_cm_hooks().fetch(context, lib->number, name);
                }
            }
            if (names != nullptr) {
                for (unsigned i = 0; i < names->size; ++i) sm_ffree(vec_ptr_slots(names)[i]);
                vec_free(names);
            }
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

// ---- Services for the configuration-management layer ---------------------------------

namespace {

// The library and member for a service call, under a write lock that the
// caller pops; null when either is missing.
KvLibMember* service_member(int library_number, const char* member, KvLibrary** lib_out) {
    // With a non-null result the write lock is held and the caller must pop it exactly once. With
    // null no lock is left and *lib_out is null.
    KvLibrary* lib = kv_lib_find(library_number);
    *lib_out = lib;
    if (lib == nullptr || member == nullptr || lib_lock(lib, LIB_LOCK_WRITE) != 0) {
        *lib_out = nullptr;
        return nullptr;
    }
    KvLibMember* m = lib_refresh(lib) == 0 ? kv_lib_member_find(lib, member, nullptr) : nullptr;
    if (m == nullptr) {
        lib_lock(lib, LIB_LOCK_POP);
        *lib_out = nullptr;
    }
    return m;
}

// The caller frees the string with sm_ffree and removes the file that goes with it.
char* libmember_temp_name(int type) {
    char name[KV_NAME_MAX];
    if (kv_temp_object_name(name, sizeof name, type) != 0) return nullptr;
    return sm_strdup(name);
}

// Copies a file into a member in hand and commits it; 0 or -1.
int store_file(KvLibrary* lib, KvLibMember* m, const char* path) {
    return kv_lib_member_file_copy(lib, m, path, 1);
}

}  // namespace

// Returns a temporary file with the member's content; the caller then owns both the file and the
// string. A failed copy or conversion removes both and gives null.
char* lib_cm_export_temp(int library_number, const char* member) {
    KvLibrary* lib = nullptr;
    KvLibMember* m = service_member(library_number, member, &lib);
    if (m == nullptr) return nullptr;
    char* path = libmember_temp_name(m->type);
    if (path != nullptr && kv_lib_member_file_copy(lib, m, path, 0) != 0) {
        std::remove(path);
        sm_ffree(path);
        path = nullptr;
    }
    // Conversion is skipped when the library's string carries the -b option or no hook is
    // installed. The last argument is 1 on the way out and 0 on the way in, as in lib_cm_import.
    if (path != nullptr && !(lib->state_flags & LIB_STATE_CM_NO_CONVERT) && lib_cm_hooks().convert != nullptr &&
        lib_cm_hooks().convert(m->name, path, m->type, 1) != 0) {
        std::remove(path);
        sm_ffree(path);
        path = nullptr;
    }
    lib_lock(lib, LIB_LOCK_POP);
    return path;
}

int lib_cm_after_checkin(int library_number, const char* member, const char* temp_path, int status) {
    // The file goes whatever the status is and even if the member is not found; the string itself
    // is not freed.
    if (temp_path != nullptr) std::remove(temp_path);
    KvLibrary* lib = nullptr;
    KvLibMember* m = service_member(library_number, member, &lib);
    if (m == nullptr) return -1;
    int result = status;
    if (result == 0) {
        int current = kv_lib_member_status(lib, m, nullptr);
        if (m->flags & MEMBER_PRIVATE) {
            m->flags &= ~MEMBER_PRIVATE;
            // The vector is not sorted again after the flag change: an ordinary member still sorts
            // after an original of the same name, so the original remains in the slot before.
            int index = vec_find_ptr(lib->members, m);
            KvLibMember* before = index > 0 ? libmember_member_at(lib, static_cast<unsigned>(index - 1)) : nullptr;
            result = current == MEMBER_STATUS_FREE ? 0 : -1;
            if (lib->driver->entry_commit(lib, m) != 0) result = -1;
            if (result == 0 && before != nullptr && (before->flags & MEMBER_ORIGINAL) &&
                std::strcmp(before->name, m->name) == 0) {
                // The original is deleted last, after the former private copy is committed as the
                // ordinary member. A failure before this leaves two entries rather than none.
                result = lib->driver->member_delete(lib, before);
            }
        } else {
            result = current == MEMBER_STATUS_FREE ? 0 : -1;
        }
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

char* lib_cm_text_temp_name() { return libmember_temp_name(OBJ_TEXT); }

int lib_cm_import(int library_number, const char* member, const char* path, int command) {
    KvLibrary* lib = nullptr;
    KvLibMember* m = service_member(library_number, member, &lib);
    if (m == nullptr) return -1;
    int result = 0;
    if (!(lib->state_flags & LIB_STATE_CM_NO_CONVERT) && lib_cm_hooks().convert != nullptr &&
        lib_cm_hooks().convert(m->name, path, m->type, 0) != 0) {
        result = -1;
    }
    // New content is taken in only for a member nobody holds, by the system's latest answer.
    if (result == 0 && kv_lib_member_status(lib, m, nullptr) != MEMBER_STATUS_FREE) result = -1;
    if (result == 0) result = store_file(lib, m, path);
    // The file is used up on success and failure alike, once the member has been found.
    std::remove(path);
    if (result == 0 && command == 3) result = lib->driver->reservation_set(lib, m, nullptr, 0);
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int lib_cm_import_checkout(int library_number, const char* member, const char* path) {
    KvLibrary* lib = nullptr;
    KvLibMember* m = service_member(library_number, member, &lib);
    if (m == nullptr) return -1;
    int result = 0;
    KvLibMember* target = m;
    if (lib->state_flags & LIB_STATE_PRIVATE_COPIES) {
        // The flag is set before the copy is created, so that two entries of the same name differ
        // in rank and can stand in the vector together.
        m->flags |= MEMBER_ORIGINAL;
        result = lib->driver->reservation_set(lib, m, lib->user_name, lib_time_now());
        KvLibMember* copy = result == 0 ? lib->driver->member_create(lib, member) : nullptr;
        if (copy != nullptr) {
            copy->flags |= MEMBER_PRIVATE;
            // Setting the private flag changes the copy's rank and so its sort key. It is taken
            // out and inserted again to stand directly after its original, where
            // kv_lib_member_find expects it.
            vec_remove_ptr(lib->members, copy);
            lib_member_insert_sorted(lib, copy);
            if (store_file(lib, copy, path) != 0) {
                // Without its copy the original would stay hidden from the user who holds it, so
                // the mark is taken back and committed before the copy is deleted.
                m->flags &= ~MEMBER_ORIGINAL;
                lib->driver->entry_commit(lib, m);
                lib->driver->member_delete(lib, copy);
                result = -1;
            }
            target = copy;
        } else {
            m->flags &= ~MEMBER_ORIGINAL;
            lib->driver->entry_commit(lib, m);
            result = -1;
        }
    } else {
        result = store_file(lib, m, path);
    }
    std::remove(path);
    // The check-out counts only if the system now names this user as holder. With private copies
    // the copy is tested, not the original.
    if (result == 0 && kv_lib_member_status(lib, target, nullptr) != MEMBER_STATUS_MINE) result = -1;
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int lib_cm_drop_private(int library_number, const char* member) {
    KvLibrary* lib = nullptr;
    KvLibMember* m = service_member(library_number, member, &lib);
    if (m == nullptr) return -1;
    int result = 0;
    int index = vec_find_ptr(lib->members, m);
    KvLibMember* before = index > 0 ? libmember_member_at(lib, static_cast<unsigned>(index - 1)) : nullptr;
    if (before != nullptr && (before->flags & MEMBER_ORIGINAL) && std::strcmp(before->name, m->name) == 0) {
        // The original becomes the ordinary member again, and must be reported free, before the
        // private copy is deleted. If a step fails, the copy is still there.
        before->flags &= ~MEMBER_ORIGINAL;
        result = lib->driver->entry_commit(lib, before);
        if (result == 0 && kv_lib_member_status(lib, before, nullptr) != MEMBER_STATUS_FREE) result = -1;
        if (result == 0) result = lib->driver->member_delete(lib, m);
    } else {
        // With no original to go back to, the private copy is the sole content, so it is kept as
        // the ordinary member.
        m->flags &= ~MEMBER_PRIVATE;
        result = lib->driver->entry_commit(lib, m);
    }
    lib_lock(lib, LIB_LOCK_POP);
    return result;
}

int lib_cm_has_private(int library_number, const char* member) {
    KvLibrary* lib = kv_lib_find(library_number);
    if (lib == nullptr) return -1;
    // Without a member name the question is whether the library works with private copies at all.
    if (member == nullptr) return (lib->state_flags & LIB_STATE_PRIVATE_COPIES) ? 1 : 0;
    // The lookup follows the visibility rules, so 1 means that this user is led to a private copy
    // under the name. A missing member gives -1.
    KvLibMember* m = kv_lib_member_lookup(lib, member);
    if (m == nullptr) return -1;
    return (m->flags & MEMBER_PRIVATE) ? 1 : 0;
}
