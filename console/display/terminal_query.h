// What a terminal says about itself when asked at start-up: whether it takes 24-bit colours
// (it reports back a 24-bit background that was set, DECRQSS), whether it knows synchronized
// updates (DECRQM 2026), and the answer to DA1, which every such terminal sends last. The
// answers are picked out of the input wherever they come, late ones too; the bytes still go
// to the key decoder, which drops them, so keys typed meanwhile are kept.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con::term {

// The question: a 24-bit background set and asked back, then DA1. (With sync also DECRQM.)
const char* terminal_query(bool truecolor, bool sync);

class QueryAnswers {
 public:
  void take(std::uint8_t byte);
  void take(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) take(bytes[i]);
  }
  bool truecolor() const { return truecolor_; }
  bool sync() const { return sync_; }
  // The DA1 answer came: nothing more is to be expected.
  bool done() const { return done_; }

 private:
  void decide();
  char seq_[128];
  std::size_t len_ = 0;
  bool truecolor_ = false, sync_ = false, done_ = false;
};

}  // namespace con::term
