// Zip archives built by the tests themselves, through libarchive: stored or deflated entries,
// directories, encrypted entries.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <vector>

namespace support {

struct ZipEntry {
  std::string path;  // '/' between parts; ending in '/' for a directory
  std::string data{};
  bool stored = false;  // else deflated
};

// encrypted: every entry with traditional PKWARE encryption, passphrase "secret". False when
// libarchive cannot write the archive so.
inline bool write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries,
                      bool encrypted = false) {
  bool ok = true;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "zip:compression-level=1");  // quick, also for large entries
  if (encrypted && (archive_write_set_options(a, "zip:encryption=zipcrypt") != ARCHIVE_OK ||
                    archive_write_set_passphrase(a, "secret") != ARCHIVE_OK))
    ok = false;
  if (ok && archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) ok = false;
  for (const ZipEntry& e : entries) {
    if (!ok) break;
    if (e.stored) {
      archive_write_zip_set_compression_store(a);
    } else {
      archive_write_zip_set_compression_deflate(a);
    }
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    const bool dir = !e.path.empty() && e.path.back() == '/';
    archive_entry_set_filetype(entry, dir ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, dir ? 0755 : 0644);
    archive_entry_set_size(entry, dir ? 0 : static_cast<la_int64_t>(e.data.size()));
    if (archive_write_header(a, entry) != ARCHIVE_OK) ok = false;
    if (ok && !dir && !e.data.empty() &&
        archive_write_data(a, e.data.data(), e.data.size()) !=
            static_cast<la_ssize_t>(e.data.size()))
      ok = false;
    archive_entry_free(entry);
  }
  if (archive_write_close(a) != ARCHIVE_OK) ok = false;
  archive_write_free(a);
  return ok;
}

}  // namespace support
