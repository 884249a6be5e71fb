// Initialisation files in the Windows profile format: the substitute of the
// Windows private-profile functions.
//
// A file is a sequence of "[section]" headers, each followed by "key=value"
// lines. Section and key names are compared without regard to case; blanks
// around names and values are dropped, and a value enclosed in a matching pair
// of double or single quotes loses them. Lines that begin with ';' are
// comments; lines that are neither a header nor hold '=' are ignored. When a
// section or a key appears twice the first one counts.
//
// A bare file name (one without a directory) is looked for in the current
// directory, then in the base directory the caller passes (SMBASE; null or
// empty for none). A name with a directory is used as it stands.
//
// Writes go to a temporary file beside the original, which is then renamed
// over it, so a reader never sees a half-written file.
#pragma once

#include <string>

// The path a profile file name stands for: the first existing candidate (see
// above), else the name itself. Never empty for a non-empty name.
std::string profile_path(const char* file, const char* base_dir);

// GetPrivateProfileString:
// - section and key given: the key's value, else default_value (null is the
//   empty text), copied into buffer; at most size - 1 characters are kept and
//   the text is always terminated. Returns the number of characters copied.
// - key null: the names of the section's keys; section null: the names of
//   every section. Each name is terminated, and the list ends with a further
//   terminator. When the list does not fit, it is cut to size - 2 characters
//   with both terminators, and size - 2 is returned; otherwise the number of
//   characters copied without the final terminator.
// Nothing is written for a null buffer or a size below 1 (result 0). A missing
// file reads as an empty one, and so does something that is not a regular
// file (a FIFO, a device): it is never waited on or read without end.
int profile_get_string(const char* section, const char* key, const char* default_value,
                       char* buffer, int size, const char* file, const char* base_dir);

// GetPrivateProfileInt: the key's value read as a decimal integer (leading
// sign allowed, reading stops at the first character that is not a digit; a
// value without digits gives 0); default_value when the key or file is
// missing.
int profile_get_int(const char* section, const char* key, int default_value,
                    const char* file, const char* base_dir);

// WritePrivateProfileString: sets the key's value (adding the key, and the
// section at the file's end, when missing; a new file is created where the
// name leads, or in the base directory for a bare name found nowhere when one
// is given). A null value removes the key; a null key removes the section.
// Returns 1 on success, 0 on failure (null section or file, unwritable file,
// something other than a regular file at the name, which stays as it is).
int profile_write_string(const char* section, const char* key, const char* value,
                         const char* file, const char* base_dir);
