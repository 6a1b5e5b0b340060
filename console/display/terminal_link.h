// The way frames travel to the terminal. Frames are written without blocking, and a new frame
// is made only once the terminal has taken the last one: it is asked for its status (CSI 5 n)
// after each frame, and its answer (CSI 0 n) comes back once everything before the request
// has reached it. A slow link therefore never has more than one frame on its way; whatever
// the program drew meanwhile goes in the next frame, made against what the terminal really
// shows, and the steps in between (a fade's) are never sent. A terminal that does not answer
// at start gets frames as fast as the system takes them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace con::term {

class OutBuffer;

// The status request the display appends to a frame, and how long the terminal may take to
// answer the first one.
inline constexpr char kStatusRequest[] = "\x1b[5n";
constexpr int kFirstAnswerMs = 200;

class Link {
 public:
  // answers: the terminal answered the status request at start.
  void start(bool answers) { answers_ = answers; }
  bool answers() const { return answers_; }

  // The terminal has not yet taken the last frame (it is being written, or not answered for).
  bool busy(std::uint64_t now_us);
  // Sends a frame (the status request already appended where the terminal answers): writes
  // what the system takes now, the rest as the terminal drains. The buffer stays untouched
  // until the frame is written.
  void send(const OutBuffer& frame, std::uint64_t now_us);
  // Writes more of the frame; false when the terminal has gone.
  bool flush(std::uint64_t now_us);
  // Bytes of the frame wait to be written.
  bool writing() const;
  // The terminal answered n status requests.
  void answered(int n, std::uint64_t now_us);
  // The last frame took long to be answered (a slow or distant link): frames should not be
  // spent on what only passes by.
  bool slow() const { return slow_; }
  // Ends the frame being written at the next sequence, so that what follows it (the way back
  // to the shell) is never read as part of a cut-off one. Waits for the terminal to take it.
  void cut_short();
  // Status requests the terminal has not answered yet.
  int outstanding() const { return outstanding_; }
  // When a missing answer is given up on (0: none awaited).
  std::uint64_t give_up_us() const { return waiting_ ? give_up_us_ : 0; }

 private:
  const OutBuffer* frame_ = nullptr;
  std::size_t sent_ = 0;
  bool answers_ = false;
  int outstanding_ = 0;   // status requests sent and not answered
  int given_up_ = 0;      // answers given up on in a row
  bool waiting_ = false;  // for the answer to the last frame's request
  std::uint64_t give_up_us_ = 0;
  std::uint64_t sent_us_ = 0;
  std::uint64_t sent_bytes_ = 0;
  bool slow_ = false;
  bool gone_ = false;
};

}  // namespace con::term
