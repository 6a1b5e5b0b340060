#include "console/display/terminal_link.h"

#include "console/display/terminal_frame.h"
#include "console/display/terminal_tty.h"

namespace con::term {

namespace {

// An answer that does not come is not waited for forever (a terminal that stopped answering):
// a few seconds plus the time the frame takes at 9600 baud.
std::uint64_t answer_limit_us(std::size_t bytes) {
  return 3'000'000 + static_cast<std::uint64_t>(bytes) * 1'000'000 / 960;
}

// A frame answered later than this went over a slow link, as did one that came through at
// less than kSlowBytesPerS once its answer took kSlowestLocalUs. One answered sooner shows a
// fast link only by its rate: a few bytes come soon over any link.
constexpr std::uint64_t kSlowAnswerUs = 100'000;
constexpr std::uint64_t kSlowestLocalUs = 30'000;
constexpr std::uint64_t kSlowBytesPerS = 20'000;

}  // namespace

bool Link::writing() const {
  return frame_ != nullptr && sent_ < frame_->size();
}

bool Link::busy(std::uint64_t now_us) {
  if (writing()) return true;
  if (waiting_ && now_us >= give_up_us_) {
    waiting_ = false;
    // A terminal that has stopped answering is no longer asked.
    if (++given_up_ >= 2) answers_ = false;
  }
  return waiting_;
}

void Link::send(const OutBuffer& frame, std::uint64_t now_us) {
  frame_ = &frame;
  sent_ = 0;
  if (answers_) ++outstanding_;
  waiting_ = answers_;
  give_up_us_ = now_us + answer_limit_us(frame.size());
  sent_us_ = now_us;
  sent_bytes_ = frame.size();
  flush(now_us);
}

bool Link::flush(std::uint64_t) {
  if (!writing()) return !gone_;
  sent_ += tty_write_some(frame_->data() + sent_, frame_->size() - sent_, gone_);
  return !gone_;
}

void Link::cut_short() {
  if (!writing()) return;
  const char* rest = frame_->data() + sent_;
  const std::size_t left = frame_->size() - sent_;
  std::size_t n = 0;
  while (n < left && rest[n] != '\x1b') ++n;
  tty_write(rest, n);
  sent_ = frame_->size();
}

void Link::answered(int n, std::uint64_t now_us) {
  // Answers come in order: the last one awaited is the last frame's.
  outstanding_ = n < outstanding_ ? outstanding_ - n : 0;
  if (outstanding_ == 0 && n > 0) {
    if (waiting_) {
      const std::uint64_t took = now_us > sent_us_ ? now_us - sent_us_ : 0;
      const bool slow_rate = took > 0 && sent_bytes_ * 1'000'000 / took < kSlowBytesPerS;
      if (took > kSlowAnswerUs)
        slow_ = true;
      else if (took > kSlowestLocalUs)
        slow_ = slow_rate;
      else if (!slow_rate)
        slow_ = false;
      // else a few bytes answered soon tell nothing of the rate: a slow link stays slow
    }
    waiting_ = false;
    given_up_ = 0;
  }
}

}  // namespace con::term
