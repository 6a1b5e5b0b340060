// Buffered file streams with the DOS text-mode rules: reading drops every CR and ends at the
// first 1Ah; writing turns every LF into CR LF. Binary mode ("b") passes bytes unchanged.
// Paths are DOS paths, mapped by dos_path. Only regular files open, opening never blocks,
// and a file opened for writing is never reached through a symbolic link at its name. A path
// into a zip pack (zip_pack.h) reads the entry from memory; when that fails, pack_error()
// says why. A read stream ends where the file ended when it was opened, so a file that keeps
// growing cannot hold its reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace con {

struct DosFile;

constexpr int kMaxOpenFiles = 20;

// Modes as fopen takes them: "r", "w" or "a", optionally followed by "t" or "b"; there are no
// "+" (update) modes.
// nullptr on failure; dos_errno() then tells why.
DosFile* dos_fopen(const char* path, const char* mode);
// A write stream ("w" or "a", "t" or "b") on a file the caller opened; it owns fd from now on,
// writes from fd's offset and closes it with the stream.
DosFile* dos_fdopen(int fd, const char* mode);
// The host file descriptor under a stream, or -1 (an entry of a pack, a stream not open).
int dos_fileno(DosFile* f);
// Closing a written file waits until its data is on the disk (fsync).
int dos_fclose(DosFile* f);  // 0, or EOF when the data could not all be written
int dos_fflush(DosFile* f);  // 0, or EOF (errno tells why) when the data could not be written

// Reads up to n-1 bytes, stopping after a line feed; appends a NUL. nullptr when the data
// ended before the first byte (buf untouched) or on a read error.
char* dos_fgets(char* buf, int n, DosFile* f);
int dos_fgetc(DosFile* f);  // the next byte, or -1 at the end
int dos_feof(DosFile* f);
int dos_ferror(DosFile* f);

// Positions are byte offsets in the host file.
int dos_fseek(DosFile* f, long offset, int whence);
long dos_ftell(DosFile* f);

int dos_fputc(int c, DosFile* f);
int dos_fputs(const char* s, DosFile* f);
int dos_fprintf(DosFile* f, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A read stream in text mode over the bytes given (a message shown as a file would be).
DosFile* dos_open_text(std::string text);

// errno of the last failed open, or 0.
int dos_errno();

// Flushes and closes every open stream (program exit, hang-up) and frees its slot whole, so a
// stream opened later in it starts from nothing. Safe to call twice.
void dos_close_all();
// The same from a signal handler: nothing is touched, and false comes back, while the main
// code is inside a stream operation.
bool dos_close_all_if_idle();

// Back to the start: every stream closed, no open error, no disk limit.
void dos_file_reset();

// Test hook: after this many more bytes reach the disk, every write fails as on a full disk.
// A negative value removes the limit.
void dos_set_disk_space(long bytes);

}  // namespace con
