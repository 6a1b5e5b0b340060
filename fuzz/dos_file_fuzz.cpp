// Fuzz target for the DOS file streams, checked against a byte-level model of the text rules:
// reading in text mode drops every CR and stops at the first 1Ah until a seek moves
// elsewhere, binary mode passes every byte, positions are host offsets, and a read stream
// ends where the file ended when it was opened; writing in text mode puts a CR before every
// LF. Every result of the streams must be the model's.
//
// Input: a header of 4 bytes, then operations, then the file's bytes:
//   0: mode bits (1: binary read, 2: binary write, 4: write by appending)
//   1: how many times the file's bytes are repeated (1-8), to cross buffer refills
//   2-3: count of operation bytes (little-endian)
// Read operations, each a byte and its operands:
//   op % 7 == 0  fgetc
//   op % 7 == 1  fgets          n byte (0-255; 0 asks for nothing)
//   op % 7 == 2  fseek SEEK_SET  two offset bytes, sign in the first byte's top bit
//   op % 7 == 3  fseek SEEK_CUR  the same
//   op % 7 == 4  fseek SEEK_END  the same
//   op % 7 == 5  the file grows behind the stream by the next operand bytes (length byte)
//   op % 7 == 6  ftell and feof
// Then the same operation bytes drive writes of a second file: each byte % 3 picks fputc of
// the next byte, fputs of the next bytes up to a NUL, or fprintf("%s|%d") of them.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/dos_file.h"
#include "fuzz/fuzz_scratch.h"

namespace {

void fail(const char* what, long got, long want) {
  std::fprintf(stderr, "dos_file_fuzz: %s: got %ld, the model says %ld\n", what, got, want);
  std::abort();
}

// The reading side of the model: the file as it was opened, a position and the end flag.
struct ReadModel {
  std::string bytes;
  bool text = true;
  long pos = 0;
  bool at_end = false;

  int getc() {
    if (at_end) return -1;
    for (;;) {
      if (pos >= static_cast<long>(bytes.size())) {
        at_end = true;
        return -1;
      }
      const int c = static_cast<unsigned char>(bytes[static_cast<std::size_t>(pos++)]);
      if (!text) return c;
      if (c == '\r') continue;
      if (c == 0x1A) {
        --pos;
        at_end = true;
        return -1;
      }
      return c;
    }
  }
  // The line and true, or false when the data ended before the first byte.
  bool gets(int n, std::string& line) {
    line.clear();
    if (n <= 0) return false;
    while (static_cast<int>(line.size()) < n - 1) {
      const int c = getc();
      if (c < 0) return !line.empty();
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    return true;
  }
  int seek(long offset, int whence) {
    const long base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? pos
                                           : static_cast<long>(bytes.size());
    if (base + offset < 0) return -1;
    pos = base + offset;
    at_end = false;
    return 0;
  }
};

bool write_host(const std::string& path, const std::string& bytes, int flags) {
  const int fd = open(path.c_str(), O_WRONLY | flags, 0600);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  return ok;
}

std::string read_host(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

void check_reads(const std::string& path, const std::uint8_t* ops, std::size_t n_ops, bool text) {
  ReadModel model;
  model.bytes = read_host(path);
  model.text = text;
  con::DosFile* f = con::dos_fopen(path.c_str(), text ? "r" : "rb");
  if (f == nullptr) fail("the file does not open", 0, 1);

  std::size_t i = 0;
  auto next = [&]() -> int { return i < n_ops ? ops[i++] : 0; };
  char buf[256];
  while (i < n_ops) {
    const int op = next() % 7;
    if (op == 0) {
      const int want = model.getc();
      const int got = con::dos_fgetc(f);
      if (got != want) fail("fgetc", got, want);
    } else if (op == 1) {
      const int n = next();
      std::memset(buf, '#', sizeof buf);
      std::string want;
      const bool want_line = model.gets(n, want);
      const char* got = con::dos_fgets(buf, n, f);
      if ((got != nullptr) != want_line) fail("fgets result", got != nullptr, want_line);
      if (got != nullptr &&
          (std::memcmp(buf, want.data(), want.size()) != 0 || buf[want.size()] != '\0')) {
        fail("fgets line", static_cast<long>(std::strlen(buf)), static_cast<long>(want.size()));
      }
      if (got == nullptr && n > 0 && buf[0] != '#') fail("fgets touched the buffer", buf[0], '#');
    } else if (op <= 4) {
      const int hi = next();
      const int lo = next();
      long offset = (hi & 0x7F) << 8 | lo;
      if (hi & 0x80) offset = -offset;
      const int whence = op == 2 ? SEEK_SET : op == 3 ? SEEK_CUR : SEEK_END;
      const int want = model.seek(offset, whence);
      const int got = con::dos_fseek(f, offset, whence);
      if (got != want) fail("fseek", got, want);
    } else if (op == 5) {
      const int n = next() % 64;
      std::string more;
      for (int k = 0; k < n && i < n_ops; ++k) more += static_cast<char>(next());
      write_host(path, more, O_APPEND);  // the model keeps the file as it was opened
    } else {
      if (con::dos_ftell(f) != model.pos) fail("ftell", con::dos_ftell(f), model.pos);
      if (con::dos_feof(f) != (model.at_end ? 1 : 0)) fail("feof", con::dos_feof(f), model.at_end);
    }
    if (con::dos_ferror(f)) fail("ferror", 1, 0);
  }
  con::dos_fclose(f);
}

void check_writes(const std::string& path, const std::uint8_t* ops, std::size_t n_ops, bool text,
                  bool append) {
  std::string want = append ? "before\n" : "";
  write_host(path, want, O_CREAT | O_TRUNC);
  con::DosFile* f =
      con::dos_fopen(path.c_str(), append ? (text ? "a" : "ab") : (text ? "w" : "wb"));
  if (f == nullptr) fail("the file does not open for writing", 0, 1);
  auto put = [&](const std::string& s) {
    for (char c : s) {
      if (text && c == '\n') want += '\r';
      want += c;
    }
  };
  std::size_t i = 0;
  while (i < n_ops) {
    const int op = ops[i++] % 3;
    std::string piece;
    while (i < n_ops && ops[i] != 0 && piece.size() < 40) piece += static_cast<char>(ops[i++]);
    if (i < n_ops) ++i;  // the NUL or the byte after a long piece
    if (op == 0) {
      const int c = piece.empty() ? '\n' : static_cast<unsigned char>(piece[0]);
      con::dos_fputc(c, f);
      put(std::string(1, static_cast<char>(c)));
    } else if (op == 1) {
      con::dos_fputs(piece.c_str(), f);
      put(piece);
    } else {
      con::dos_fprintf(f, "%s|%d", piece.c_str(), static_cast<int>(piece.size()));
      put(piece + "|" + std::to_string(piece.size()));
    }
  }
  if (con::dos_fclose(f) != 0) fail("fclose", 1, 0);
  const std::string got = read_host(path);
  if (got != want)
    fail("bytes written", static_cast<long>(got.size()), static_cast<long>(want.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Files are made and removed for every input.
  static const fuzz::Scratch scratch("dos_file_fuzz");
  const std::string& dir = scratch.path;
  if (size < 4) return 0;
  const int mode = data[0];
  const int repeat = 1 + data[1] % 8;
  std::size_t n_ops = static_cast<std::size_t>(data[2] | data[3] << 8);
  data += 4;
  size -= 4;
  if (n_ops > size) n_ops = size;

  std::string bytes;
  const std::string once(reinterpret_cast<const char*>(data + n_ops), size - n_ops);
  for (int r = 0; r < repeat; ++r) bytes += once;
  const std::string path = dir + "/file";
  write_host(path, bytes, O_CREAT | O_TRUNC);
  check_reads(path, data, n_ops, (mode & 1) == 0);
  check_writes(dir + "/written", data, n_ops, (mode & 2) == 0, (mode & 4) != 0);
  return 0;
}
