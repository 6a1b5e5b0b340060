#include "console/zip_pack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "console/dos_names.h"

namespace con {

namespace {

// What one pack holds, read once per change of the file.
struct Index {
  std::string zip;
  long long size = -1;
  long long mtime = -1;
  std::string error;                  // the archive could not be read
  std::map<std::string, long> files;  // stored path ('/' between parts) -> size
  std::map<std::string, std::vector<std::string>> children;        // directory -> entry names
  std::map<std::string, std::shared_ptr<const std::string>> data;  // entries read so far
  std::size_t data_bytes = 0;
};

Index index;
std::string last_error;

std::string clean(std::string path) {
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string parent_of(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

std::string name_of(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

void add_directory(Index& ix, const std::string& dir) {
  if (dir.empty() || ix.children.count(dir)) return;
  ix.children[dir];
  const std::string up = parent_of(dir);
  add_directory(ix, up);
  ix.children[up].push_back(name_of(dir));
}

std::string message(archive* a, const char* what) {
  const char* why = archive_error_string(a);
  return std::string(what) + (why != nullptr ? std::string(": ") + why : std::string());
}

const Index& load(const std::string& zip) {
  struct stat st {};
  const bool there = stat(zip.c_str(), &st) == 0;
  if (index.zip == zip && there && index.size == st.st_size && index.mtime == st.st_mtime)
    return index;
  index = Index{};
  index.zip = zip;
  index.size = there ? st.st_size : -1;
  index.mtime = there ? st.st_mtime : -1;
  index.children[""];
  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  if (archive_read_open_filename(a, zip.c_str(), 16384) != ARCHIVE_OK) {
    index.error = message(a, "damaged archive");
  } else {
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
      const char* p = archive_entry_pathname(e);
      const std::string path = clean(p != nullptr ? p : "");
      if (path.empty()) continue;
      if (archive_entry_filetype(e) == AE_IFDIR) {
        add_directory(index, path);
      } else if (archive_entry_filetype(e) == AE_IFREG || archive_entry_filetype(e) == 0) {
        add_directory(index, parent_of(path));
        index.children[parent_of(path)].push_back(name_of(path));
        index.files[path] = static_cast<long>(archive_entry_size(e));
      }
      archive_read_data_skip(a);
    }
    if (r != ARCHIVE_EOF) index.error = message(a, "damaged archive");
  }
  archive_read_free(a);
  return index;
}

// The stored path for a path as typed, part by part; false when a part matches nothing.
bool resolve(const Index& ix, const std::string& inside, std::string& stored) {
  stored.clear();
  std::size_t at = 0;
  const std::string typed = clean(inside);
  while (at < typed.size()) {
    std::size_t end = typed.find('/', at);
    if (end == std::string::npos) end = typed.size();
    const std::string part = typed.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    const auto it = ix.children.find(stored);
    if (it == ix.children.end()) return false;
    const DirectoryNames names(it->second);
    const std::size_t i = names.find(part);
    std::string name;
    if (i != DirectoryNames::npos) {
      name = names.host_name(i);
    } else {
      for (const std::string& n : it->second)
        if (n == part) name = n;
      if (name.empty()) return false;
    }
    stored = stored.empty() ? name : stored + "/" + name;
  }
  return true;
}

}  // namespace

const std::string& pack_error() {
  return last_error;
}

void set_pack_error(std::string message) {
  last_error = std::move(message);
}

void zip_pack_reset() {
  index = Index{};
  last_error.clear();
}

bool is_zip_file(const std::string& host_path) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(host_path.c_str(), "rb");
  if (f == nullptr) return false;
  unsigned char magic[4] = {};
  const bool got = std::fread(magic, 1, 4, f) == 4;
  std::fclose(f);
  return got && magic[0] == 'P' && magic[1] == 'K' &&
         ((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6));
}

bool split_pack_path(const std::string& host_path, PackPath& out) {
  // The first part of the path, from the left, that is a file decides.
  for (std::size_t cut = host_path.find('/', 1); cut != std::string::npos;
       cut = host_path.find('/', cut + 1)) {
    const std::string head = host_path.substr(0, cut);
    struct stat st {};
    if (stat(head.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) continue;
    if (!is_zip_file(head)) return false;
    out.zip = head;
    out.inside = host_path.substr(cut + 1);
    return true;
  }
  return false;
}

bool pack_files(const PackPath& dir, std::vector<PackEntry>& files, std::string& error) {
  files.clear();
  const Index& ix = load(dir.zip);
  const std::string pack = name_of(dir.zip);
  std::string stored;
  if (!resolve(ix, dir.inside, stored)) {
    error = pack + ": " + (ix.error.empty() ? "no such directory in the archive" : ix.error);
    return false;
  }
  const auto dir_it = ix.children.find(stored);
  if (dir_it == ix.children.end()) {
    error = pack + ": no such directory in the archive";
    return false;
  }
  for (const std::string& name : dir_it->second) {
    const auto f = ix.files.find(stored.empty() ? name : stored + "/" + name);
    files.push_back({name, f == ix.files.end() ? 0 : f->second, f != ix.files.end()});
  }
  if (ix.files.empty() && !ix.error.empty()) {
    error = pack + ": " + ix.error;
    return false;
  }
  return true;
}

bool pack_entry_data(const PackPath& file, std::shared_ptr<const std::string>& data,
                     std::string& error) {
  Index& ix = const_cast<Index&>(load(file.zip));
  const std::string pack = name_of(file.zip);
  std::string stored;
  bool listed = resolve(ix, file.inside, stored);
  listed = listed && ix.files.count(stored) != 0;
  if (!listed) {
    error = pack + ": " + (ix.error.empty() ? "no such entry in the archive" : ix.error);
    return false;
  }
  const auto kept = ix.data.find(stored);
  if (kept != ix.data.end()) {
    data = kept->second;
    return true;
  }

  archive* a = archive_read_new();
  archive_read_support_format_zip(a);
  error.clear();
  auto bytes = std::make_shared<std::string>();
  if (archive_read_open_filename(a, file.zip.c_str(), 16384) != ARCHIVE_OK) {
    error = message(a, "damaged archive");
  } else {
    archive_entry* e = nullptr;
    int r;
    bool found = false;
    while (!found && ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK || r == ARCHIVE_WARN)) {
      const char* p = archive_entry_pathname(e);
      if (clean(p != nullptr ? p : "") != stored) continue;
      found = true;
      if (archive_entry_is_encrypted(e)) {
        error = "encrypted entry, cannot be shown";
        break;
      }
      char chunk[65536];
      for (;;) {
        const la_ssize_t n = archive_read_data(a, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
          error = message(a, "damaged entry");
          break;
        }
        if (bytes->size() + static_cast<std::size_t>(n) > kMaxEntryBytes) {
          error = "entry larger than 64 MB, not read";
          break;
        }
        bytes->append(chunk, static_cast<std::size_t>(n));
      }
    }
    if (!found && error.empty()) error = message(a, "damaged archive");
  }
  archive_read_free(a);
  if (!error.empty()) {
    error = pack + "\\" + name_of(stored) + ": " + error;
    return false;
  }
  // Entries stay in memory while the pack is in use, up to the size of one large entry.
  if (ix.data_bytes + bytes->size() > kMaxEntryBytes) {
    ix.data.clear();
    ix.data_bytes = 0;
  }
  ix.data_bytes += bytes->size();
  ix.data[stored] = bytes;
  data = std::move(bytes);
  return true;
}

}  // namespace con
