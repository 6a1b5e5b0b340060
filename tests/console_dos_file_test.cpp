#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "console/dos_file.h"
#include "console/zip_pack.h"
#include "tests/support/files.h"
#include "tests/support/zip.h"

namespace {

namespace fs = std::filesystem;

class DosFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = support::temp_dir("/tmp/dos_file_test.");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    con::dos_file_reset();
    con::zip_pack_reset();
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write_host(const std::string& name, const std::string& bytes) const {
    support::write_file(path(name), bytes);
  }
  std::string read_host(const std::string& name) const { return support::read_file(path(name)); }

  fs::path dir_;
};

// One bounded line read and what it must give: the line, or nothing with the buffer as it was.
struct Read {
  int n;
  std::optional<std::string> line;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  const char* mode;
  std::vector<Read> reads;
};

TEST_F(DosFileTest, LineReadsFollowTheTextRules) {
  const ReadCase cases[] = {
      {"crlf", "AB\r\nCD", "r", {{80, "AB\n"}, {80, "CD"}, {80, std::nullopt}}},
      {"every cr dropped", "A\rB\r\r\nC\r", "r", {{80, "AB\n"}, {80, "C"}, {80, std::nullopt}}},
      {"0x1a ends the data", std::string("AB\x1A") + "CD\n", "r", {{80, "AB"}, {80, std::nullopt}}},
      {"0x1a first", "\x1A\nX", "r", {{80, std::nullopt}}},
      {"empty file", "", "r", {{80, std::nullopt}}},
      {"bounded to n-1", "ABCDEFG", "r", {{4, "ABC"}, {4, "DEF"}, {4, "G"}, {4, std::nullopt}}},
      {"stops after lf", "AB\nCD", "r", {{3, "AB"}, {3, "\n"}, {3, "CD"}}},
      {"cr does not count", "A\r\rBC", "r", {{3, "AB"}, {3, "C"}}},
      {"one-byte buffer reads nothing", "AB", "r", {{1, ""}, {3, "AB"}}},
      {"binary keeps cr and 0x1a",
       "A\r\n\x1A"
       "B",
       "rb",
       {{80, "A\r\n"},
        {80,
         "\x1A"
         "B"}}},
      {"t is text", "A\r\nB\x1A", "rt", {{80, "A\n"}, {80, "B"}, {80, std::nullopt}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_host("in.txt", c.bytes);
    con::DosFile* f = con::dos_fopen(path("in.txt").c_str(), c.mode);
    ASSERT_NE(f, nullptr);
    for (const Read& r : c.reads) {
      char buf[100];
      std::memset(buf, '#', sizeof buf);
      char* got = con::dos_fgets(buf, r.n, f);
      if (r.line) {
        ASSERT_EQ(got, buf);
        EXPECT_EQ(std::string(buf), *r.line);
      } else {
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(buf[0], '#') << "the buffer must stay untouched";
        EXPECT_TRUE(con::dos_feof(f));
      }
    }
    EXPECT_EQ(con::dos_fclose(f), 0);
  }
}

// Lines are taken from the stream's buffer in stretches; across buffer refills, CRs on either
// side of a refill and line ends at every place, they must be what byte reads give.
TEST_F(DosFileTest, LineReadsAgreeWithByteReadsAcrossBufferRefills) {
  std::string bytes;
  unsigned seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = (seed >> 16) % 16;
    bytes += r == 0 ? '\r' : r == 1 ? '\n' : static_cast<char>('a' + r);
  }
  bytes +=
      "tail\x1A"
      "behind the end\n";
  write_host("in.txt", bytes);
  for (int n : {2, 3, 80, 1500, 5000}) {
    for (const char* mode : {"r", "rb"}) {
      SCOPED_TRACE(std::string(mode) + " n=" + std::to_string(n));
      con::DosFile* lines = con::dos_fopen(path("in.txt").c_str(), mode);
      con::DosFile* chars = con::dos_fopen(path("in.txt").c_str(), mode);
      ASSERT_NE(lines, nullptr);
      ASSERT_NE(chars, nullptr);
      std::vector<char> buf(static_cast<std::size_t>(n));
      for (;;) {
        std::string want;
        int c = 0;
        while (static_cast<int>(want.size()) < n - 1 && (c = con::dos_fgetc(chars)) >= 0) {
          want += static_cast<char>(c);
          if (c == '\n') break;
        }
        char* got = con::dos_fgets(buf.data(), n, lines);
        if (want.empty()) {
          ASSERT_EQ(got, nullptr);
          break;
        }
        ASSERT_EQ(got, buf.data());
        ASSERT_EQ(std::string(buf.data()), want);
      }
      EXPECT_EQ(con::dos_feof(lines), con::dos_feof(chars));
      EXPECT_EQ(con::dos_ftell(lines), con::dos_ftell(chars));
      con::dos_fclose(lines);
      con::dos_fclose(chars);
    }
  }
}

TEST_F(DosFileTest, SeekAndTellUseHostOffsets) {
  // 10 bytes, an end-of-file mark, then a record behind it as art files carry one.
  write_host("art.ans", std::string("0123\r\n6789\x1A") + "SAUCE\r\nXY");
  con::DosFile* f = con::dos_fopen(path("art.ans").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[40];
  ASSERT_NE(con::dos_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "0123\n");
  EXPECT_EQ(con::dos_ftell(f), 6);
  ASSERT_NE(con::dos_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(con::dos_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_EQ(con::dos_ftell(f), 10);

  ASSERT_EQ(con::dos_fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(con::dos_ftell(f), 20);
  EXPECT_EQ(con::dos_fseek(f, -21, SEEK_END), -1);  // before the start: nothing moves
  EXPECT_EQ(con::dos_ftell(f), 20);

  ASSERT_EQ(con::dos_fseek(f, 11, SEEK_SET), 0);  // past the 1Ah the data goes on
  EXPECT_FALSE(con::dos_feof(f));
  ASSERT_NE(con::dos_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "SAUCE\n");
  EXPECT_EQ(con::dos_ftell(f), 18);
  ASSERT_EQ(con::dos_fseek(f, -1, SEEK_CUR), 0);
  EXPECT_EQ(con::dos_fgetc(f), '\n');
  EXPECT_EQ(con::dos_fgetc(f), 'X');
  EXPECT_EQ(con::dos_fclose(f), 0);
}

// A file that grows after the open reads, and seeks from its end, as it was when opened.
TEST_F(DosFileTest, ReadStreamEndsWhereTheFileEndedWhenOpened) {
  write_host("log.ans", "ONE\r\nTWO\n");
  con::DosFile* f = con::dos_fopen(path("log.ans").c_str(), "r");
  ASSERT_NE(f, nullptr);
  const int fd = open(path("log.ans").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const std::string more = "THREE\n" + std::string(10000, 'x');
  ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
  char buf[40];
  std::string read;
  while (con::dos_fgets(buf, sizeof buf, f) != nullptr) read += buf;
  EXPECT_EQ(read, "ONE\nTWO\n");
  EXPECT_TRUE(con::dos_feof(f));
  ASSERT_EQ(con::dos_fseek(f, -4, SEEK_END), 0);
  EXPECT_EQ(con::dos_ftell(f), 5);
  ASSERT_NE(con::dos_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "TWO\n");
  EXPECT_EQ(con::dos_fgets(buf, sizeof buf, f), nullptr);
  close(fd);
  EXPECT_EQ(con::dos_fclose(f), 0);
}

struct WriteCase {
  const char* name;
  const char* mode;
  std::optional<std::string> before;  // the file's bytes before the open, if it exists
  std::string after;
};

TEST_F(DosFileTest, WritesFollowTheTextRules) {
  // Every case writes the same text: "A\nB" by fputs, a line feed by fputc, "42\n" by fprintf.
  const WriteCase cases[] = {
      {"text", "w", std::nullopt, "A\r\nB\r\n42\r\n"},
      {"text replaces", "wt", std::string("old contents\r\n"), "A\r\nB\r\n42\r\n"},
      {"binary", "wb", std::nullopt, "A\nB\n42\n"},
      {"append", "a", std::string("X\r\n"), "X\r\nA\r\nB\r\n42\r\n"},
      {"append creates", "a", std::nullopt, "A\r\nB\r\n42\r\n"},
      {"append binary", "ab", std::string("X"), "XA\nB\n42\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("out.txt"));
    if (c.before) write_host("out.txt", *c.before);
    con::DosFile* f = con::dos_fopen(path("out.txt").c_str(), c.mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(con::dos_ftell(f), c.before && c.mode[0] == 'a' ? long(c.before->size()) : 0);
    EXPECT_GE(con::dos_fputs("A\nB", f), 0);
    EXPECT_EQ(con::dos_fputc('\n', f), '\n');
    EXPECT_EQ(con::dos_fprintf(f, "%d\n", 42), 3);
    EXPECT_EQ(con::dos_ftell(f), long(c.after.size()));
    EXPECT_EQ(con::dos_fclose(f), 0);
    EXPECT_EQ(read_host("out.txt"), c.after);
  }
}

TEST_F(DosFileTest, LongPrintfAndBufferedDataArriveWhole) {
  std::string line(10000, 'x');
  con::DosFile* f = con::dos_fopen(path("long.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(con::dos_fprintf(f, "%s\n", line.c_str()), 10001);
  for (int i = 0; i < 3000; ++i) con::dos_fputs("ab\n", f);
  EXPECT_EQ(con::dos_fclose(f), 0);
  std::string expected = line + "\r\n";
  for (int i = 0; i < 3000; ++i) expected += "ab\r\n";
  EXPECT_EQ(read_host("long.txt"), expected);
}

TEST_F(DosFileTest, WriteOpenReplacesTheFileWhoseNameDiffersInCase) {
  write_host("notes.txt", "old");
  con::DosFile* f = con::dos_fopen(path("NOTES.TXT").c_str(), "w");
  ASSERT_NE(f, nullptr);
  con::dos_fputs("new", f);
  EXPECT_EQ(con::dos_fclose(f), 0);
  EXPECT_EQ(read_host("notes.txt"), "new");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
}

TEST_F(DosFileTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_directory(path("sub"));
  write_host("plain", "x");
  struct Case {
    std::string path;
    const char* mode;
    int error;
  };
  const Case cases[] = {
      {path("pipe"), "r", ENXIO},    {path("pipe"), "w", ENXIO},   {"/dev/null", "r", ENXIO},
      {path("sub"), "r", EISDIR},    {path("sub"), "w", EISDIR},   {path("missing"), "r", ENOENT},
      {path("plain"), "r+", EINVAL}, {path("plain"), "x", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.mode);
    // A FIFO must never make the open wait for a writer or a reader.
    auto opened =
        std::async(std::launch::async, [&] { return con::dos_fopen(c.path.c_str(), c.mode); });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      int fd = open(path("pipe").c_str(), O_RDWR | O_NONBLOCK);  // set the open free
      opened.wait();
      close(fd);
      ADD_FAILURE() << "open blocked";
      continue;
    }
    EXPECT_EQ(opened.get(), nullptr);
    EXPECT_EQ(con::dos_errno(), c.error);
  }
}

TEST_F(DosFileTest, FullDiskFailsTheWriteAndTheClose) {
  con::dos_set_disk_space(5);
  con::DosFile* f = con::dos_fopen(path("full.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  con::dos_fputs("HEL\nWORLD", f);  // the CR LF counts as two bytes on the disk
  EXPECT_EQ(con::dos_fflush(f), EOF);
  EXPECT_TRUE(con::dos_ferror(f));
  EXPECT_EQ(con::dos_fclose(f), EOF);
  EXPECT_EQ(read_host("full.txt"), "HEL\r\n");

  // Once the limit is lifted writes go through again.
  con::dos_set_disk_space(-1);
  f = con::dos_fopen(path("ok.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  con::dos_fputs("fine", f);
  EXPECT_EQ(con::dos_fclose(f), 0);
}

TEST_F(DosFileTest, CloseAllFlushesEveryStreamAndFreesTheTable) {
  std::vector<con::DosFile*> open_files;
  for (int i = 0; i < con::kMaxOpenFiles; ++i) {
    con::DosFile* f = con::dos_fopen(path("f" + std::to_string(i)).c_str(), "w");
    ASSERT_NE(f, nullptr);
    con::dos_fprintf(f, "file %d\n", i);
    open_files.push_back(f);
  }
  EXPECT_EQ(con::dos_fopen(path("one too many").c_str(), "w"), nullptr);
  EXPECT_EQ(con::dos_errno(), EMFILE);

  con::dos_close_all();
  con::dos_close_all();  // a second call finds nothing left to do
  for (int i = 0; i < con::kMaxOpenFiles; ++i) {
    EXPECT_EQ(read_host("f" + std::to_string(i)), "file " + std::to_string(i) + "\r\n");
  }
  EXPECT_EQ(con::dos_fclose(open_files[0]), EOF);  // already closed
  EXPECT_EQ(con::dos_fputc('x', open_files[1]), EOF);

  con::DosFile* again = con::dos_fopen(path("f0").c_str(), "r");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(con::dos_fclose(again), 0);
}

std::size_t open_descriptors() {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// A slot that held a pack's entry keeps nothing of it: a host file opened there after a
// close-all reads its own bytes, and closing it gives its descriptor back.
TEST_F(DosFileTest, HostFileOpenedAfterPackEntriesReadsItself) {
  std::vector<support::ZipEntry> entries;
  for (int i = 0; i < con::kMaxOpenFiles; ++i)
    entries.push_back({"E" + std::to_string(i) + ".TXT", "pack entry " + std::to_string(i)});
  ASSERT_TRUE(support::write_zip(dir_ / "PACK.ZIP", entries));
  for (int i = 0; i < con::kMaxOpenFiles; ++i) {
    ASSERT_NE(con::dos_fopen(path("PACK.ZIP/E" + std::to_string(i) + ".TXT").c_str(), "r"),
              nullptr);
  }
  con::dos_close_all();

  write_host("host.txt", "host bytes, longer than any entry\r\n");
  const std::size_t descriptors = open_descriptors();
  for (const char* mode : {"r", "rb"}) {
    SCOPED_TRACE(mode);
    con::DosFile* f = con::dos_fopen(path("host.txt").c_str(), mode);
    ASSERT_NE(f, nullptr);
    char line[80];
    ASSERT_NE(con::dos_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line).substr(0, 11), "host bytes,");
    ASSERT_EQ(con::dos_fseek(f, 5, SEEK_SET), 0);
    ASSERT_NE(con::dos_fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line).substr(0, 6), "bytes,");
    EXPECT_EQ(con::dos_fclose(f), 0);
    EXPECT_EQ(open_descriptors(), descriptors) << "the host file's descriptor was left open";
  }
}

TEST_F(DosFileTest, WrongDirectionFails) {
  write_host("in.txt", "abc");
  con::DosFile* r = con::dos_fopen(path("in.txt").c_str(), "r");
  con::DosFile* w = con::dos_fopen(path("out.txt").c_str(), "w");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(con::dos_fputc('x', r), EOF);
  EXPECT_TRUE(con::dos_ferror(r));
  EXPECT_EQ(con::dos_fgetc(w), -1);
  EXPECT_EQ(con::dos_fclose(r), 0);
  EXPECT_EQ(con::dos_fclose(w), 0);
  EXPECT_EQ(read_host("in.txt"), "abc");
}

}  // namespace
