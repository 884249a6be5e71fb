// Copying between file objects, with the line-end conversion that text copies
// need between files of the two conventions (CR LF and LF).
#pragma once

#include <cstddef>

struct KvFile;

// Chunk sizes of the plain copies and of the line-end conversions.
constexpr long KV_COPY_CHUNK = 4096;
constexpr long KV_LINE_CHUNK = 2048;

// With fill 0 reads and discards n bytes, else writes n copies of byte; -1 on
// any short transfer, else 0.
int kv_file_skip_or_fill(KvFile* file, long n, int fill, int byte);
// Copies the rest of source into target until source reports 0 bytes, then
// flushes target; 0 or -1.
int kv_file_copy(KvFile* source, KvFile* target);
// Copies the rest of source, converting line ends when the two objects' line
// modes differ (kv_file_line_mode), then flushes target; 0 or -1.
int kv_file_copy_lines(KvFile* source, KvFile* target);
// Copies up to n bytes, writing CR before each LF; 0 or -1.
int kv_copy_lf_to_crlf(KvFile* source, KvFile* target, long n);
// Copies up to n bytes, turning each CR LF into LF (also across chunk ends); a
// lone CR is kept. 0 or -1.
int kv_copy_crlf_to_lf(KvFile* source, KvFile* target, long n);
// Reads exactly n bytes into a new block (free with sm_ffree); null (nothing
// kept) when fewer arrive, for n below 1, or when memory runs out.
void* kv_file_read_alloc(KvFile* file, long n);
