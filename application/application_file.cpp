// The application file: created with O_EXCL under the first free name, written through while
// typed, renamed out of its .part name in the spool once complete.
#include "application/application_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "application/globals.h"

namespace app {

ApplicationFileState application_file;

namespace {

constexpr int kMostCounts = 9999;  // jd9999-lit.app is the last name tried
constexpr const char* kUnfinished = ".part";

int dir_fd() {
  return application_file.in_spool ? application_file.spool_fd : AT_FDCWD;
}

std::string name_with_count(const char letters[2], int count, const char* ext) {
  std::string name{letters[0], letters[1]};
  if (count > 1) name += std::to_string(count);
  return name + ext;
}

bool exists(int dir, const std::string& name) {
  struct stat st {};
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// A new file only: never through a symbolic link, never an existing file or hard link.
int create_new(int dir, const std::string& name, mode_t mode) {
  return openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

con::DosFile* adopt(int fd) {
  struct stat st {};
  fstat(fd, &st);
  application_file.dev = st.st_dev;
  application_file.ino = st.st_ino;
  application_file.draft_at = -1;
  con::DosFile* f = con::dos_fdopen(fd, "w");
  if (f == nullptr) close(fd);
  return f;
}

std::string on_disk_name() {
  return application_file.unfinished ? application_file.name + kUnfinished : application_file.name;
}

// The file of this application again, or -1 when another stands at its name.
int open_again(int flags) {
  const int fd = openat(dir_fd(), on_disk_name().c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != application_file.dev ||
      st.st_ino != application_file.ino) {
    close(fd);
    errno = ENOENT;
    return -1;
  }
  return fd;
}

// Gives the unfinished file its final name, never replacing one that is there meanwhile.
bool rename_no_replace(int dir, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system without that rename: a link made (refused where the name is taken), then
  // the old name removed.
  if (linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) return false;
  unlinkat(dir, from.c_str(), 0);
  return true;
}

}  // namespace

void reset_application_file() {
  if (application_file.spool_fd >= 0) close(application_file.spool_fd);
  application_file = ApplicationFileState{};
}

bool set_spool(const char* dir, std::string& error) {
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot use the spool directory ") + dir + ": " + std::strerror(errno);
    return false;
  }
  if (application_file.spool_fd >= 0) close(application_file.spool_fd);
  application_file.spool = dir;
  application_file.spool_fd = fd;
  return true;
}

con::DosFile* CREATE_APPLICATION_FILE(const char letters[2], const char* ext) {
  ApplicationFileState& a = application_file;
  a.in_spool = a.spool_fd >= 0;
  a.unfinished = a.in_spool;
  const int dir = dir_fd();
  const mode_t mode = a.in_spool ? 0640 : 0666;
  a.usual = name_with_count(letters, 1, ext);
  int error = EEXIST;
  for (int count = 1; count <= kMostCounts; ++count) {
    a.name = name_with_count(letters, count, ext);
    if (a.in_spool && exists(dir, a.name)) continue;
    const int fd = create_new(dir, on_disk_name(), mode);
    if (fd < 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    return adopt(fd);
  }
  a.name = a.usual;
  errno = error;
  return nullptr;
}

std::string application_file_path() {
  const ApplicationFileState& a = application_file;
  if (!a.in_spool) return a.name.starts_with('/') ? a.name : "./" + a.name;
  std::string dir = a.spool;
  if (!dir.ends_with('/')) dir += '/';
  return dir + on_disk_name();
}

bool APPLICATION_FILE_ELSEWHERE() {
  return application_file.in_spool || application_file.name != application_file.usual;
}

void DRAFT_START() {
  if (FPTR == nullptr) return;
  con::dos_fflush(FPTR);
  application_file.draft_at = con::dos_ftell(FPTR);
}

void DRAFT_TEXT(const char* text, std::size_t length) {
  const ApplicationFileState& a = application_file;
  if (FPTR == nullptr || a.draft_at < 0) return;
  // Written past the stream, which holds nothing unwritten since DRAFT_START. A draft that
  // does not reach the disk is only a draft: the answer's own write reports the failure.
  const int fd = con::dos_fileno(FPTR);
  if (pwrite(fd, text, length, a.draft_at) != static_cast<ssize_t>(length)) return;
  [[maybe_unused]] const bool cut = ftruncate(fd, a.draft_at + static_cast<off_t>(length)) == 0;
}

void DRAFT_REWIND() {
  if (FPTR == nullptr || application_file.draft_at < 0) return;
  con::dos_fseek(FPTR, application_file.draft_at, SEEK_SET);
}

bool DRAFT_CUT() {
  if (FPTR == nullptr) return true;
  if (con::dos_fflush(FPTR) != 0) return false;
  const long end = con::dos_ftell(FPTR);
  return end >= 0 && ftruncate(con::dos_fileno(FPTR), end) == 0;
}

void DRAFT_DROP() {
  if (FPTR == nullptr || application_file.draft_at < 0) return;
  DRAFT_REWIND();
  DRAFT_CUT();
  application_file.draft_at = -1;
}

bool ANSWER_TO_DISK() {
  if (FPTR == nullptr) return false;
  if (!DRAFT_CUT() || con::dos_ferror(FPTR) != 0) return false;
  application_file.draft_at = -1;
  return fdatasync(con::dos_fileno(FPTR)) == 0 || errno == EINVAL;
}

void APPLICATION_COMPLETE() {
  ApplicationFileState& a = application_file;
  if (!a.unfinished) return;
  const std::string part = on_disk_name();
  const std::string wanted = a.name;
  // The name was free when the file was begun; another may have taken it since.
  for (int count = 1; count <= kMostCounts; ++count) {
    if (count > 1) {
      const std::size_t dash = wanted.find('-');
      a.name = wanted.substr(0, dash) + std::to_string(count) + wanted.substr(dash);
    }
    if (rename_no_replace(a.spool_fd, part, a.name)) {
      a.unfinished = false;
      return;
    }
    if (errno != EEXIST) break;
  }
  a.name = wanted;
}

bool REOPEN_APPLICATION_FILE() {
  if (FPTR != nullptr) return true;
  const long at = application_file.draft_at;
  const int fd = open_again(O_WRONLY);
  if (fd < 0) return false;
  FPTR = adopt(fd);
  if (FPTR == nullptr) return false;
  application_file.draft_at = at;
  DRAFT_REWIND();
  return true;
}

con::DosFile* MOVE_APPLICATION_FILE(const char* path) {
  ApplicationFileState& a = application_file;
  const long at = a.draft_at;
  const int from = open_again(O_RDONLY);
  if (from < 0) return nullptr;
  const int to = create_new(AT_FDCWD, path, 0666);
  if (to < 0) {
    const int error = errno;
    close(from);
    errno = error;
    return nullptr;
  }
  // The answers, as they are in the first file.
  char buf[4096];
  off_t done = 0;
  bool ok = true;
  while (ok && done < at) {
    const auto want =
        static_cast<ssize_t>(std::min<off_t>(static_cast<off_t>(sizeof buf), at - done));
    const ssize_t n = pread(from, buf, static_cast<std::size_t>(want), done);
    ok = n > 0 && write(to, buf, static_cast<std::size_t>(n)) == n;
    done += n > 0 ? n : 0;
  }
  const int error = errno;
  close(from);
  if (!ok) {
    close(to);
    unlinkat(AT_FDCWD, path, 0);
    errno = error;
    return nullptr;
  }
  a.name = path;
  a.in_spool = false;
  a.unfinished = false;
  con::DosFile* f = adopt(to);
  a.draft_at = at;
  return f;
}

}  // namespace app
