// Copying between file objects.
#include "foundation/oskvcopy.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"

namespace {

// A zero-length write counts as done without calling kv_file_write. The CR LF conversion relies on
// this: a chunk holding nothing but one held-back CR leaves no output.
bool write_all(KvFile* target, const unsigned char* data, long n) {
    return n == 0 || kv_file_write(target, data, n) == n;
}

}  // namespace

// Works in parts of at most KV_COPY_CHUNK, so n = 5000 moves 4096 bytes and then 904. With fill 0
// the chunk is only scratch space for the bytes read; n of 0 or less transfers nothing and returns
// 0.
int kv_file_skip_or_fill(KvFile* file, long n, int fill, int byte) {
    std::vector<unsigned char> chunk(static_cast<size_t>(KV_COPY_CHUNK), static_cast<unsigned char>(byte));
    while (n > 0) {
        long part = std::min(n, KV_COPY_CHUNK);
        long done = fill ? kv_file_write(file, chunk.data(), part) : kv_file_read(file, chunk.data(), part);
        if (done != part) return -1;
        n -= part;
    }
    return 0;
}

int kv_file_copy(KvFile* source, KvFile* target) {
    std::vector<unsigned char> chunk(static_cast<size_t>(KV_COPY_CHUNK));
    for (;;) {
        long got = kv_file_read(source, chunk.data(), KV_COPY_CHUNK);
        if (got < 0) return -1;
        // Only a read of 0 bytes ends the copy; a shorter read than asked for is written as it is
        // and the loop goes on.
        if (got == 0) break;
        if (!write_all(target, chunk.data(), got)) return -1;
    }
    return kv_file_flush(target) == 0 ? 0 : -1;
}

int kv_copy_lf_to_crlf(KvFile* source, KvFile* target, long n) {
    std::vector<unsigned char> in(static_cast<size_t>(KV_LINE_CHUNK));
    std::vector<unsigned char> out;
    // In the worst case every byte is an LF and the output is twice the input.
    out.reserve(2 * static_cast<size_t>(KV_LINE_CHUNK));
    while (n > 0) {
        long got = kv_file_read(source, in.data(), std::min(n, KV_LINE_CHUNK));
        if (got < 0) return -1;
        if (got == 0) break;
        // n counts bytes taken from source, not bytes written to target.
        n -= got;
        out.clear();
        for (long i = 0; i < got; ++i) {
            if (in[i] == '\n') out.push_back('\r');
            out.push_back(in[i]);
        }
        if (!write_all(target, out.data(), static_cast<long>(out.size()))) return -1;
    }
    return 0;
}

int kv_copy_crlf_to_lf(KvFile* source, KvFile* target, long n) {
    std::vector<unsigned char> in(static_cast<size_t>(KV_LINE_CHUNK));
    std::vector<unsigned char> out;
    // The extra byte is for a CR held over from the previous chunk.
    out.reserve(static_cast<size_t>(KV_LINE_CHUNK) + 1);
    bool held_cr = false;  // a CR at the end of the previous chunk, not yet written
    while (n > 0) {
        long got = kv_file_read(source, in.data(), std::min(n, KV_LINE_CHUNK));
        if (got < 0) return -1;
        if (got == 0) break;
        n -= got;
        out.clear();
        long i = 0;
        // got is at least 1 here, so in[0] decides the held CR: "a\r" then "\nb" gives "a" and
        // "\nb", while "a\r" then "b" gives "a" and "\rb".
        if (held_cr) {
            if (in[0] != '\n') out.push_back('\r');
            held_cr = false;
        }
        for (; i < got; ++i) {
            if (in[i] == '\r') {
                if (i + 1 == got) {
                    held_cr = true;
                    continue;
                }
                // Drops only the CR; the next turn of the loop writes the LF.
                if (in[i + 1] == '\n') continue;
            }
            out.push_back(in[i]);
        }
        if (!write_all(target, out.data(), static_cast<long>(out.size()))) return -1;
    }
    // The input or the count ended on a CR, so no LF was seen after it and it is written as a lone
    // CR.
    if (held_cr) {
        const unsigned char cr = '\r';
        if (!write_all(target, &cr, 1)) return -1;
    }
    return 0;
}

// LONG_MAX stands for "until source ends". Any other pair of modes goes to kv_file_copy, which
// flushes target itself; the conversions do not, so the flush follows here.
int kv_file_copy_lines(KvFile* source, KvFile* target) {
    const int from = kv_file_line_mode(source);
    const int to = kv_file_line_mode(target);
    int rc;
    if (from == 1 && to == 0)
        rc = kv_copy_crlf_to_lf(source, target, LONG_MAX);
    else if (from == 0 && to == 1)
        rc = kv_copy_lf_to_crlf(source, target, LONG_MAX);
    else
        return kv_file_copy(source, target);
    if (rc != 0) return -1;
    return kv_file_flush(target) == 0 ? 0 : -1;
}

void* kv_file_read_alloc(KvFile* file, long n) {
    if (n <= 0) return nullptr;
    auto* block = static_cast<unsigned char*>(sm_fmalloc(static_cast<size_t>(n)));
    if (block == nullptr) return nullptr;
    long have = 0;
    while (have < n) {
        // A read may deliver less than asked for, so the rest is requested until the block is
        // full.
        long got = kv_file_read(file, block + have, n - have);
        if (got <= 0) {
            sm_ffree(block);
            return nullptr;
        }
        have += got;
    }
    return block;
}
