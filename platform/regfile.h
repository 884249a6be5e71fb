// Files that must be plain files on disk: the one opener of the files the
// runtime reads at start-up (its initialisation file, set-up, message, video,
// key and colour files, libraries) and of the other files it takes as they
// stand.
//
// Something else at a path (a FIFO, a device, a directory, a socket) is
// refused at once: an open of a FIFO would wait for a writer that never
// comes, and a device such as /dev/zero never ends. A whole file is read only
// as far as the length it had when it was opened, so a file that another
// process keeps appending to cannot make the reader grow without end.
#pragma once

#include <cstdint>
#include <vector>

// Opens path (a native path) with the open flags given (O_RDONLY, O_WRONLY or
// O_RDWR, with O_CREAT, O_TRUNC and O_APPEND as wanted) when it is a regular
// file, looked at before it is truncated; the descriptor (not inherited by
// programs the runtime starts), or -1 with errno set: EINVAL for something
// that is not a regular file. *length, when given, receives the file's length
// after the open.
int regfile_open(const char* path, int flags, long long* length);

// Reads the whole regular file at path (a native path), at most the length it
// had when opened, into *out. False (and *out empty) when it cannot be opened
// or read, errno EINVAL when it is not a regular file.
bool regfile_read(const char* path, std::vector<uint8_t>* out);
