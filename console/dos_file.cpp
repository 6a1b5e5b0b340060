// Buffered DOS file streams over host file descriptors.
//
// The host file is always binary; a text stream applies the DOS rules as bytes pass: reading
// drops every CR and stops for good at the first 1Ah (until a seek moves elsewhere), writing
// puts a CR before every LF. Positions are raw host offsets, so a seek lands on the byte it
// names and the text rules apply from there. A read stream sees the file as long as it was
// when it was opened: a file that keeps growing behind it still comes to an end.
//
// The streams live in one fixed table so that dos_close_all() can flush them from an exit
// path or a signal handler: it only calls write(2), fsync(2) and close(2) on buffers that
// already exist. Every operation marks the table busy while it runs, so a handler never
// flushes a buffer the main code is changing.
#include "console/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/dos_path.h"
#include "console/zip_pack.h"

namespace con {

constexpr std::size_t kBufferSize = 4096;

struct DosFile {
  bool in_use = false;
  int fd = -1;
  bool writing = false;    // opened with "w" or "a"; otherwise for reading
  bool text = true;        // "b" not given
  bool at_end = false;     // the data ended (end of file or 1Ah); cleared by a seek
  bool failed = false;     // a read or write failed
  bool lost_data = false;  // some write never reached the disk; fclose reports it
  std::size_t pos = 0;     // reading: next byte of buf; writing: unused
  std::size_t len = 0;     // bytes in buf
  off_t next_read = 0;     // reading: host offset of the next read(2)
  off_t read_end = 0;      // reading: the file's size when it was opened
  std::shared_ptr<const std::string> memory;  // a pack's entry, read from here (fd -1)
  unsigned char buf[kBufferSize];
};

namespace {

DosFile files[kMaxOpenFiles];
int last_open_errno = 0;
long disk_space = -1;            // bytes the disk still takes; negative: no limit
volatile sig_atomic_t busy = 0;  // a stream operation of the main code is under way

// Marks the table busy for the life of an operation.
struct Busy {
  Busy() { busy = busy + 1; }
  ~Busy() { busy = busy - 1; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

bool valid(const DosFile* f) {
  return f != nullptr && f >= files && f < files + kMaxOpenFiles && f->in_use;
}

// Writes the buffer with write(2) only: no allocation, so it is fit for dos_close_all.
bool write_out(DosFile* f) {
  std::size_t done = 0;
  bool ok = true;
  while (done < f->len) {
    std::size_t want = f->len - done;
    if (disk_space >= 0 && static_cast<long>(want) > disk_space) {
      want = static_cast<std::size_t>(disk_space);
      if (want == 0) {
        errno = ENOSPC;
        ok = false;  // the disk is full
        break;
      }
    }
    ssize_t n = write(f->fd, f->buf + done, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
    if (disk_space >= 0) disk_space -= n;
  }
  f->len = 0;
  if (!ok) {
    f->failed = true;
    f->lost_data = true;
  }
  return ok;
}

bool put_raw(DosFile* f, unsigned char c) {
  bool ok = true;
  if (f->len == kBufferSize) ok = write_out(f);
  f->buf[f->len++] = c;
  return ok;
}

// Fills the empty buffer from the host file, up to where the data ended when it was opened;
// false at that end or on an error.
bool refill(DosFile* f) {
  f->pos = 0;
  f->len = 0;
  if (f->next_read >= f->read_end) return false;
  const auto want = std::min(kBufferSize, static_cast<std::size_t>(f->read_end - f->next_read));
  if (f->memory) {  // a pack's entry
    std::memcpy(f->buf, f->memory->data() + f->next_read, want);
    f->len = want;
    f->next_read += static_cast<off_t>(want);
    return true;
  }
  ssize_t n;
  do {
    n = read(f->fd, f->buf, want);
  } while (n < 0 && errno == EINTR);
  if (n < 0) f->failed = true;
  if (n <= 0) return false;
  f->len = static_cast<std::size_t>(n);
  f->next_read += n;
  return true;
}

// The next raw byte, or -1 at the end of the host file or on an error.
int get_raw(DosFile* f) {
  if (f->pos == f->len && !refill(f)) return -1;
  return f->buf[f->pos++];
}

struct Mode {
  bool ok = false;
  bool writing = false;
  bool append = false;
  bool text = true;
};

Mode parse_mode(const char* mode) {
  Mode m;
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return m;
  m.writing = mode[0] != 'r';
  m.append = mode[0] == 'a';
  for (const char* p = mode + 1; *p != '\0'; ++p) {
    if (*p == 'b') {
      m.text = false;
    } else if (*p != 't') {
      return m;
    }
  }
  m.ok = true;
  return m;
}

// What was written is on the disk before the file counts as closed.
bool sync_and_close(DosFile* f) {
  if (f->fd < 0) return true;  // a pack's entry in memory
  bool ok = true;
  if (f->writing && fsync(f->fd) != 0 && errno != EINVAL) ok = false;
  if (close(f->fd) != 0 && f->writing) ok = false;
  return ok;
}

DosFile* fail_open(int error) {
  last_open_errno = error;
  return nullptr;
}

// Every field of a slot back to a free one. The buffer's bytes are left: nothing reads them
// before a fill or a write.
void clear_slot(DosFile* f) {
  f->in_use = false;
  f->fd = -1;
  f->writing = false;
  f->text = true;
  f->at_end = false;
  f->failed = false;
  f->lost_data = false;
  f->pos = 0;
  f->len = 0;
  f->next_read = 0;
  f->read_end = 0;
  f->memory.reset();
}

// A fresh stream in the slot f, reading up to read_end (the size the file has now); nothing of
// the stream that had the slot before stays.
DosFile* start_stream(DosFile* f, int fd, bool writing, bool text, off_t read_end) {
  clear_slot(f);
  f->fd = fd;
  f->writing = writing;
  f->text = text;
  f->read_end = read_end;
  f->in_use = true;
  return f;
}

// Flushes and closes the stream in a slot; false when some of its data was lost. The slot is
// free when this returns. With release_memory false a pack's entry is left where it is (a
// signal handler may not free memory): the next start of the slot lets it go.
bool close_slot(DosFile* f, bool release_memory) {
  f->in_use = false;  // first, so a second close (or a signal during this one) skips it
  if (f->writing) write_out(f);
  bool ok = !f->lost_data;
  if (!sync_and_close(f)) ok = false;
  f->fd = -1;
  if (release_memory) clear_slot(f);
  return ok;
}

void close_every_slot(bool release_memory) {
  const Busy mark;
  for (DosFile& f : files)
    if (f.in_use) close_slot(&f, release_memory);
}

DosFile* open_memory(DosFile* f, std::shared_ptr<const std::string> data, bool text) {
  start_stream(f, -1, false, text, static_cast<off_t>(data->size()));
  f->memory = std::move(data);
  return f;
}

DosFile* free_slot() {
  for (DosFile& slot : files) {
    if (!slot.in_use) return &slot;
  }
  return nullptr;
}

}  // namespace

DosFile* dos_fdopen(int fd, const char* mode) {
  const Busy mark;
  const Mode m = parse_mode(mode);
  if (!m.ok || !m.writing || fd < 0) return fail_open(EINVAL);
  DosFile* f = free_slot();
  if (f == nullptr) return fail_open(EMFILE);
  return start_stream(f, fd, true, m.text, 0);
}

int dos_fileno(DosFile* f) {
  return valid(f) ? f->fd : -1;
}

DosFile* dos_fopen(const char* path, const char* mode) {
  const Busy mark;
  Mode m = parse_mode(mode);
  if (!m.ok || path == nullptr) return fail_open(EINVAL);
  DosFile* f = free_slot();
  if (f == nullptr) return fail_open(EMFILE);

  std::string host = host_path(path);
  set_pack_error("");
  int flags = O_NONBLOCK | O_CLOEXEC;
  if (!m.writing) {
    flags |= O_RDONLY;
  } else {
    // A symbolic link at the name is never followed, dangling or not: it could send what is
    // written anywhere the user may write.
    flags |= O_WRONLY | O_CREAT | O_NOFOLLOW | (m.append ? O_APPEND : O_TRUNC);
  }
  // O_NONBLOCK keeps a FIFO or a device from stopping the program in open(); the fstat below
  // then turns anything but a regular file away.
  int fd = open(host.c_str(), flags, 0666);
  PackPath in_pack;
  // Only a path that is not on the host can lead into a pack: looked at after open fails.
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR) && !m.writing &&
      split_pack_path(host, in_pack)) {
    std::shared_ptr<const std::string> data;
    std::string error;
    if (!pack_entry_data(in_pack, data, error)) {
      set_pack_error(error);
      return fail_open(EIO);
    }
    return open_memory(f, std::move(data), m.text);
  }
  if (fd < 0) return fail_open(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    close(fd);
    return fail_open(error);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (m.append) lseek(fd, 0, SEEK_END);

  return start_stream(f, fd, m.writing, m.text, st.st_size);
}

int dos_fflush(DosFile* f) {
  const Busy mark;
  if (!valid(f)) return EOF;
  if (!f->writing) return 0;
  return write_out(f) ? 0 : EOF;
}

int dos_fclose(DosFile* f) {
  const Busy mark;
  if (!valid(f)) return EOF;
  return close_slot(f, true) ? 0 : EOF;
}

void dos_close_all() {
  close_every_slot(true);
}

bool dos_close_all_if_idle() {
  if (busy != 0) return false;
  close_every_slot(false);
  return true;
}

void dos_file_reset() {
  dos_close_all();
  for (DosFile& f : files) clear_slot(&f);
  last_open_errno = 0;
  disk_space = -1;
}

int dos_fgetc(DosFile* f) {
  const Busy mark;
  if (!valid(f) || f->writing) {
    if (valid(f)) f->failed = true;
    return -1;
  }
  if (f->at_end) return -1;
  for (;;) {
    int c = get_raw(f);
    if (c < 0) {
      f->at_end = !f->failed;
      return -1;
    }
    if (!f->text) return c;
    if (c == '\r') continue;
    if (c == 0x1A) {
      --f->pos;  // leave it unread, so ftell names the byte that ended the data
      f->at_end = true;
      return -1;
    }
    return c;
  }
}

// Takes the line from the stream's buffer a stretch at a time: each stretch runs to the line
// feed, the room left or the first CR or 1Ah, whichever comes first, and is copied whole. The
// result is what reading the bytes one by one with dos_fgetc would give.
char* dos_fgets(char* buf, int n, DosFile* f) {
  const Busy mark;
  if (buf == nullptr || n <= 0 || !valid(f)) return nullptr;
  const bool failed_before = f->failed;
  const auto room = static_cast<std::size_t>(n - 1);
  std::size_t count = 0;
  bool ended = false;  // the data ended, or reading failed, before the line did
  while (count < room) {
    if (f->writing) {
      f->failed = true;
      ended = true;
      break;
    }
    if (f->at_end) {
      ended = true;
      break;
    }
    if (f->pos == f->len && !refill(f)) {
      f->at_end = !f->failed;
      ended = true;
      break;
    }
    const unsigned char* from = f->buf + f->pos;
    std::size_t span = std::min(f->len - f->pos, room - count);
    if (const void* lf = std::memchr(from, '\n', span)) {
      span = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - from) + 1;
    }
    std::size_t take = span;
    if (f->text) {
      const void* cr = std::memchr(from, '\r', span);
      const std::size_t before_cr =
          cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - from) : span;
      const void* eof = std::memchr(from, 0x1A, before_cr);
      take =
          eof ? static_cast<std::size_t>(static_cast<const unsigned char*>(eof) - from) : before_cr;
    }
    std::memcpy(buf + count, from, take);
    count += take;
    f->pos += take;
    if (take < span) {
      if (from[take] == '\r') {
        ++f->pos;  // dropped
        continue;
      }
      f->at_end = true;  // the 1Ah stays unread, so ftell names the byte that ended the data
      ended = true;
      break;
    }
    if (from[span - 1] == '\n') break;
  }
  if (ended && (count == 0 || (f->failed && !failed_before))) return nullptr;
  buf[count] = '\0';
  return buf;
}

int dos_feof(DosFile* f) {
  return valid(f) && f->at_end ? 1 : 0;
}

int dos_ferror(DosFile* f) {
  return valid(f) && f->failed ? 1 : 0;
}

long dos_ftell(DosFile* f) {
  const Busy mark;
  if (!valid(f)) return -1;
  if (!f->writing) return static_cast<long>(f->next_read) - static_cast<long>(f->len - f->pos);
  off_t host = lseek(f->fd, 0, SEEK_CUR);
  if (host < 0) return -1;
  return static_cast<long>(host) + static_cast<long>(f->len);
}

int dos_fseek(DosFile* f, long offset, int whence) {
  const Busy mark;
  if (!valid(f)) return -1;
  long base = 0;
  if (whence == SEEK_CUR) {
    base = dos_ftell(f);
  } else if (whence == SEEK_END && !f->writing) {
    base = static_cast<long>(f->read_end);
  } else if (whence == SEEK_END) {
    if (!write_out(f)) return -1;
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return -1;
    base = static_cast<long>(st.st_size);
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (base < 0) return -1;
  long target = base + offset;
  if (target < 0) return -1;  // the position stays where it was
  if (f->writing && !write_out(f)) return -1;
  if (!f->memory && lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) return -1;
  f->next_read = static_cast<off_t>(target);
  f->pos = 0;
  f->len = 0;
  f->at_end = false;
  return 0;
}

int dos_fputc(int c, DosFile* f) {
  const Busy mark;
  if (!valid(f) || !f->writing) {
    if (valid(f)) f->failed = true;
    return EOF;
  }
  auto byte = static_cast<unsigned char>(c);
  bool ok = true;
  if (f->text && byte == '\n') ok = put_raw(f, '\r');
  ok = put_raw(f, byte) && ok;
  return ok ? byte : EOF;
}

int dos_fputs(const char* s, DosFile* f) {
  const Busy mark;
  if (s == nullptr) return EOF;
  bool ok = true;
  for (; *s != '\0'; ++s) ok = dos_fputc(static_cast<unsigned char>(*s), f) != EOF && ok;
  return ok ? 0 : EOF;
}

int dos_fprintf(DosFile* f, const char* format, ...) {
  const Busy mark;
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return n;
  std::string large;
  const char* text = small;
  if (static_cast<std::size_t>(n) >= sizeof small) {
    large.resize(static_cast<std::size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    text = large.c_str();
  }
  bool ok = true;
  for (int i = 0; i < n; ++i) ok = dos_fputc(static_cast<unsigned char>(text[i]), f) != EOF && ok;
  return ok ? n : -1;
}

DosFile* dos_open_text(std::string text) {
  for (DosFile& slot : files)
    if (!slot.in_use)
      return open_memory(&slot, std::make_shared<const std::string>(std::move(text)), true);
  return fail_open(EMFILE);
}

int dos_errno() {
  return last_open_errno;
}

void dos_set_disk_space(long bytes) {
  disk_space = bytes < 0 ? -1 : bytes;
}

}  // namespace con
