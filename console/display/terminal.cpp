// The terminal display: the machine's screen on the terminal the program was started from.
// Frames are diffed against what the terminal shows (terminal_frame), keys decoded from what
// it sends (terminal_keys), and the device is handled by terminal_tty.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/command_line.h"
#include "console/display.h"
#include "console/display/terminal_caps.h"
#include "console/display/terminal_charset.h"
#include "console/display/terminal_charset_probe.h"
#include "console/display/terminal_colour.h"
#include "console/display/terminal_frame.h"
#include "console/display/terminal_keys.h"
#include "console/display/terminal_link.h"
#include "console/display/terminal_query.h"
#include "console/display/terminal_reports.h"
#include "console/display/terminal_tty.h"
#include "console/machine.h"
#include "console/ways_out.h"

namespace con {

namespace {

using namespace term;

// How long the colours must stand still before a slow link is sent a frame.
constexpr std::uint64_t kFadeSettleUs = 120000;
// How long the terminal may take to answer the colour query.
constexpr int kQueryTimeoutMs = 200;

class TerminalDisplay final : public Display {
 public:
  ~TerminalDisplay() override {
    if (open_) tty_release();
  }

  bool open(const Machine&, std::string& error) override {
    const char* term_name = std::getenv("TERM");
    if (term_name != nullptr && std::strcmp(term_name, "dumb") == 0) {
      error = "this terminal (TERM=dumb) cannot show the screen";
      return false;
    }
    int size_columns = 0, size_rows = 0;
    board_ = is_board_terminal(term_name, tty_size(size_columns, size_rows));
    if (!load_caps(board_ ? "ansi" : nullptr, caps_, error)) {
      error = std::string("this terminal (TERM=") + (term_name ? term_name : "") + "): " + error;
      return false;
    }
    if (board_) {
      caps_.can_query = false;
      caps_.sync = false;
      caps_.resize = false;
    }
    ColourMode mode = caps_.colour;
    // COLORTERM is how terminals say they take 24-bit colours; it is believed of one whose
    // description gives it 256 (a multiplexer of 8 or 16 may have inherited it from outside).
    if (colorterm_is_truecolor(std::getenv("COLORTERM")) && mode == ColourMode::xterm256)
      mode = ColourMode::truecolor;
    Charset charset = platform_options.charset;
    const bool probe = charset == Charset::automatic && !board_;
    if (board_ && (charset == Charset::locale || charset == Charset::automatic)) {
      charset = Charset::cp437;
    }
    if (probe) charset = Charset::locale;  // until the terminal says otherwise
    const LocaleCharset locale = user_locale_charset();
    build_glyphs(charset, locale, caps_, glyphs_);
    if (input_codes(charset, locale, input_codes_)) keys_.set_upper_half(input_codes_);
    std::string enter = caps_.enter_screen + caps_.wrap_off;
    if (glyphs_.uses_acs) enter += caps_.acs_enable;
    if (!tty_open(fds_, enter, leave_string(), error)) return false;
    open_ = true;
    esc_timeout_us_ = esc_timeout_us(std::getenv("ESCDELAY"));
    if (probe) {
      const ProbeAnswer answer = probe_charset();
      if (answer == ProbeAnswer::utf8 || answer == ProbeAnswer::byte_a_cell) {
        charset = answer == ProbeAnswer::utf8 ? Charset::utf8 : Charset::cp437;
        const bool had_acs = glyphs_.uses_acs;
        build_glyphs(charset, locale, caps_, glyphs_);
        if (!input_codes(charset, locale, input_codes_)) {
          std::memset(input_codes_, 0, sizeof input_codes_);
        }
        keys_.set_upper_half(input_codes_);
        if (glyphs_.uses_acs && !had_acs)
          tty_write(caps_.acs_enable.data(), caps_.acs_enable.size());
      }
    }
    // A terminal that answers DA1 is asked what its description does not say: whether it
    // takes 24-bit colour, who it is, whether it tells its palette.
    described_ = mode;
    term_name_ = term_name != nullptr ? term_name : "";
    if (caps_.can_query && !caps_.palette_slots) {
      const char* query = terminal_query(mode != ColourMode::mono, !caps_.sync);
      if (*query != '\0') {
        tty_write(query, std::strlen(query));
        read_answers();
      }
    }
    if (answers_.sync()) caps_.sync = true;
    writer_.set_caps(caps_);
    writer_.set_glyphs(glyphs_);
    add_terminfo_keys(keys_, nullptr, fds_.out);
    writer_.set_traits(terminfo_frame_traits(nullptr, fds_.out));
    apply_choice();
    tty_set_leave(leave_string());
    link_.start(caps_.can_query && !caps_.palette_slots && ask_status());
    update_size();
    return true;
  }

  void present(const Machine& m) override {
    if (!open_ || hung_up_) return;
    if (tty_take_redraw()) update_size();
    const std::uint64_t now = clock_now_us(m.clock);
    if (!link_.flush(now)) gone_ = true;
    note_writing();
    // The terminal has not taken the last frame: this one is made once it has, against what
    // the terminal shows by then.
    if (link_.busy(now) && !gone_) {
      take_answers(now);
      if (link_.busy(now)) {
        behind_ = true;
        return;
      }
    }
    // On a slow link a fade is not shown step by step: where the program says how it ends,
    // the screen goes at once in those colours (the fade's end then changes nothing);
    // otherwise once the colours have stood still a moment, in the colours it ends with.
    bool ahead = link_.slow() && !palette_mode(writer_.mode()) && m.dac_goal.set;
    if (ahead) {
      std::memcpy(ahead_.rgb, m.dac_goal.rgb, sizeof ahead_.rgb);
      std::memcpy(last_dac_, m.dac_goal.rgb, sizeof last_dac_);
    } else if (std::memcmp(last_dac_, m.dac.rgb, sizeof last_dac_) != 0) {
      std::memcpy(last_dac_, m.dac.rgb, sizeof last_dac_);
      dac_changed_us_ = now;
    }
    if (!ahead && settling(now)) {
      behind_ = true;
      return;
    }
    behind_ = false;
    if (link_.slow() && !slow_seen_) {
      slow_seen_ = true;  // for good: a change of colours repaints everything
      writer_.set_unseen_as_blank(true);
      apply_choice();
      ahead = ahead && !palette_mode(writer_.mode());  // a palette fades by itself
    }
    blink_shown_ = blink_shows_foreground(now);
    out_.clear();
    writer_.frame(m, blink_shown_, out_, ahead ? &ahead_ : nullptr);
    note_size_undo();
    if (writer_.mouse_on() != mouse_noted_) {
      mouse_noted_ = writer_.mouse_on();
      tty_note_mouse(mouse_noted_);
    }
    if (out_.size() == 0) return;
    if (link_.answers()) out_.put(kStatusRequest, sizeof kStatusRequest - 1);
    link_.send(out_, now);
    note_writing();
  }

  void poll_input(Machine& m, std::uint64_t deadline_us) override {
    if (!open_ || hung_up_) return;
    for (;;) {
      // A signal asked the program to end: the machine answers it as soon as this returns.
      if (ending_signal() != 0) return;
      tty_drain_wake();
      if (gone_) end_by_signal(SIGHUP);
      if (tty_take_redraw()) {
        update_size();
        present(m);
      }
      const std::uint64_t now = clock_now_us(m.clock);
      if (writer_.shows_blink() && blink_shows_foreground(now) != blink_shown_) present(m);
      // The terminal took the last frame (or the user moved the view): what waited goes now.
      if ((behind_ || scrolled_) && !link_.busy(now) && !settling(now)) {
        scrolled_ = false;
        present(m);
      }
      // A cut-off report that nothing finished was keys after all.
      if (filter_.holding() && in_pos_ == in_len_ && now - last_byte_us_ >= esc_timeout_us_) {
        in_pos_ = 0;
        in_len_ = filter_.release(in_);
      }

      // Keys first: what was read may already decide some.
      if (deliver(m)) return;
      if (esc_due(now) && !read_ready()) {
        keys_.time_out();
        if (deliver(m)) return;
      }

      // Past the deadline (or 0: just look) the terminal is still looked at once, without
      // waiting.
      const bool last_look = deadline_us <= now;
      std::uint64_t wait = last_look ? 0 : deadline_us - now;
      if (keys_.pending() || filter_.holding()) {
        const std::uint64_t due = last_byte_us_ + esc_timeout_us_;
        wait = due > now ? std::min(wait, due - now) : 0;
      }
      if (writer_.shows_blink()) wait = std::min(wait, blink_change_in_us(now));
      if (behind_ && link_.give_up_us() != 0)
        wait = std::min(wait, link_.give_up_us() > now ? link_.give_up_us() - now : 0);
      if (behind_ && settling(now)) wait = std::min(wait, dac_changed_us_ + kFadeSettleUs - now);
      const int timeout_ms =
          static_cast<int>(std::min<std::uint64_t>((wait + 999) / 1000, INT_MAX / 2));

      // While the keyboard is full, what the terminal sends waits in the terminal's own
      // buffer, so a long burst is never lost.
      // While the keyboard is full, what the terminal sends waits in the terminal's own
      // buffer, so a long burst is never lost. The rest of a frame goes as the terminal
      // takes it.
      const bool listen = can_read(m);
      const bool writing = link_.writing();
      pollfd p[4];
      nfds_t n = 0;
      p[n++] = {tty_wake_fd(), POLLIN, 0};
      p[n++] = {wake_fd(), POLLIN, 0};
      pollfd* in = listen ? &(p[n++] = {fds_.in, POLLIN, 0}) : nullptr;
      pollfd* out = writing ? &(p[n++] = {fds_.out, POLLOUT, 0}) : nullptr;
      const int ready = ::poll(p, n, timeout_ms);
      if (ready < 0 && errno != EINTR) end_by_signal(SIGHUP);  // no terminal to wait on
      if (out && ready > 0 && (out->revents & POLLOUT)) {
        if (!link_.flush(clock_now_us(m.clock))) end_by_signal(SIGHUP);
        note_writing();
      }
      if (in && ready > 0 && (in->revents & POLLIN)) {
        if (!read_keys(m)) end_by_signal(SIGHUP);
      } else if (in && ready > 0 && (in->revents & (POLLHUP | POLLERR | POLLNVAL))) {
        end_by_signal(SIGHUP);  // the terminal went away
      }
      if (last_look) {
        if (!deliver(m) && esc_due(clock_now_us(m.clock)) && !read_ready()) {
          keys_.time_out();
          deliver(m);
        }
        return;
      }
    }
  }

  void close(const Machine& m) override {
    if (!open_) return;
    if (ending_signal() == SIGHUP) hung_up_ = true;
    if (!hung_up_) settle_output();
    tty_restore();
    int columns = 0, rows = 0;
    const bool narrow = tty_size(columns, rows) && columns < kColumns;
    if (hung_up_ || narrow) {
      // Nobody is left to see the last screen, or its rows would wrap into a mess.
    } else if (caps_.enter_screen.empty()) {
      // No second screen: the last one is still on it; the prompt goes where the program
      // left its cursor.
      out_.clear();
      out_.put("\x1b[");
      out_.put_uint(static_cast<unsigned>(std::clamp(m.video.cursor_y, 0, kMaxRows - 1) + 1));
      out_.put(';');
      out_.put_uint(static_cast<unsigned>(std::clamp(m.video.cursor_x, 0, kColumns - 1) + 1));
      out_.put('H');
      tty_write(out_.data(), out_.size());
    } else {
      // On the main screen again, the last screen stays above the prompt as it did on DOS.
      out_.clear();
      // The palette set for the program is the terminal's own again.
      const ColourMode mode =
          writer_.mode() == ColourMode::osc_palette ? described_ : writer_.mode();
      final_screen(m, mode, out_, caps_, glyphs_);
      tty_write(out_.data(), out_.size());
    }
    tty_release();
    open_ = false;
  }

 private:
  // What gives the terminal back: the frame's modes undone, then the main screen. A
  // synchronized update is ended only while a frame that started one is on its way.
  std::string leave_string() const {
    std::string s =
        writer_.mode() == ColourMode::osc_palette ? kPaletteResetOsc : caps_.palette_reset;
    if (caps_.sync && sync_open_) s += "\x1b[?2026l";
    s += caps_.sgr0 + caps_.cursor_default + caps_.cursor_show;
    if (glyphs_.uses_acs) s += caps_.acs_off;
    if (!caps_.wrap_off.empty()) s += caps_.wrap_on;
    return s + caps_.leave_screen + writer_.size_undo();
  }

  // The size to give the terminal back changed: so does the way out.
  void note_size_undo() {
    if (std::strcmp(undo_in_leave_, writer_.size_undo()) == 0) return;
    std::snprintf(undo_in_leave_, sizeof undo_in_leave_, "%s", writer_.size_undo());
    tty_set_leave(leave_string());
  }

  // A frame is written in part: a way out must end the synchronized update it started.
  void note_writing() {
    const bool open = caps_.sync && link_.writing();
    if (open == sync_open_) return;
    sync_open_ = open;
    tty_set_leave(leave_string());
  }

  // The answers to the start-up query, for at most kQueryTimeoutMs; signals do not cut the
  // wait short. Whatever else comes meanwhile is kept for the key decoder.
  // Writes the probe and reads until the cursor's position comes back or the Esc timeout
  // passes; what else was typed meanwhile stays to be read as keys.
  ProbeAnswer probe_charset() {
    tty_write(kCharsetProbe, sizeof kCharsetProbe - 1);
    ProbeAnswer answer = ProbeAnswer::none;
    read_start_answers(static_cast<long>(esc_timeout_us_ / 1000) + 1, [&](std::size_t) {
      answer = take_probe_answer(in_, in_len_);
      return answer != ProbeAnswer::none;
    });
    tty_write(kCharsetProbeWipe, sizeof kCharsetProbeWipe - 1);
    return answer;
  }

  void read_answers() {
    if (answers_.done()) return;
    read_start_answers(kQueryTimeoutMs, [&](std::size_t n) {
      answers_.take(in_ + in_len_ - n, n);
      return answers_.done();
    });
  }

  // Reads what the terminal sends at the start, for up to limit_ms or until taken says it
  // has what it waited for (it is handed how many bytes were just read). The bytes are kept
  // where the key decoder takes what was read.
  template <class Taken>
  void read_start_answers(long limit_ms, Taken taken) {
    const auto start = std::chrono::steady_clock::now();
    while (in_len_ < sizeof in_) {
      const long spent = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
      if (spent >= limit_ms) return;
      pollfd p{fds_.in, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(limit_ms - spent));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !(p.revents & POLLIN)) return;
      const ssize_t n = ::read(fds_.in, in_ + in_len_, sizeof in_ - in_len_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      in_len_ += static_cast<std::size_t>(n);
      if (taken(static_cast<std::size_t>(n))) return;
    }
  }

  // The colours and the blink the answers so far call for. A mode with palette slots puts
  // the terminal's palette back on the way out.
  void apply_choice() {
    // The Linux console shows its blink attribute as a bright background.
    const bool lists_blink = !caps_.blink.empty() && !caps_.palette_slots;
    const TerminalChoice choice =
        choose_for_terminal(described_, lists_blink, term_name_.c_str(), answers_, slow_seen_);
    writer_.set_blinks(choice.blinks);
    if (choice.colour == writer_.mode()) return;
    writer_.set_mode(choice.colour);
    tty_set_leave(leave_string());
  }

  // An answer that came after the wait still counts.
  void late_answers(const std::uint8_t* bytes, std::size_t n) {
    if (answers_.done()) return;
    const int before = answers_.answers();
    answers_.take(bytes, n);
    if (answers_.answers() == before) return;
    if (answers_.sync() && !caps_.sync) caps_.sync = true;
    apply_choice();
    tty_set_leave(leave_string());
  }

  void update_size() {
    int columns = 0, rows = 0;
    if (!tty_size(columns, rows)) columns = rows = 0;
    // A board terminal that reports no size is the screen it was made for.
    if (board_ && columns == 0) {
      columns = 80;
      rows = 25;
    }
    writer_.set_size(columns, rows);
    writer_.invalidate();
    note_size_undo();
  }

  // An unfinished sequence has waited long enough to be decided: every byte read so far is
  // decoded and the terminal sent nothing since.
  bool esc_due(std::uint64_t now) const {
    return keys_.pending() && in_pos_ == in_len_ && now - last_byte_us_ >= esc_timeout_us_;
  }

  // Bytes wait to be read from the terminal (the rest of a sequence, maybe).
  bool read_ready() const {
    pollfd p{fds_.in, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
  }

  // Room for a keystroke of two codes (a scripted run drops the keyboard's keys anyway).
  static bool keyboard_room(const Machine& m) {
    return m.script != nullptr || m.keyboard.count + 2 <= kKeyBufferSize;
  }

  // More may be read: what was read before is decoded and the keyboard can take more.
  bool can_read(const Machine& m) const { return in_pos_ == in_len_ && keyboard_room(m); }

  // Reads what the terminal sent; false when it has gone.
  bool read_keys(Machine& m) { return read_input(clock_now_us(m.clock)); }

  // Reads what the terminal sent into in_, after what waits there, the display's own events
  // taken out; false when it has gone.
  bool read_input(std::uint64_t now) {
    if (in_pos_ == in_len_) in_pos_ = in_len_ = 0;
    const std::size_t room = sizeof in_ - in_len_ - ReportFilter::kMaxHeld;
    if (room == 0 || room > sizeof in_) return true;  // decoded first
    std::uint8_t bytes[ReportFilter::kMaxRead];
    const ssize_t n = ::read(fds_.in, bytes, std::min(room, sizeof bytes));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return false;
    if (n < 0) return true;
    last_byte_us_ = now;
    late_answers(bytes, static_cast<std::size_t>(n));
    DisplayEvents events;
    in_len_ += filter_.take(bytes, static_cast<std::size_t>(n), writer_.rows_hidden(),
                            in_ + in_len_, events);
    link_.answered(events.answers, now);
    answers_seen_ += static_cast<std::uint64_t>(events.answers);
    // An answer later than the wait at start (a distant link): frames wait for answers now.
    if (events.answers > 0 && !link_.answers() && caps_.can_query && !caps_.palette_slots)
      link_.start(true);
    if (events.scroll != 0) {
      writer_.scroll(events.scroll);
      scrolled_ = true;
    }
    return true;
  }

  // Looks for the terminal's answer while the program is busy (keys read meanwhile wait in
  // in_ for the next look for keys).
  void take_answers(std::uint64_t now) {
    pollfd p{fds_.in, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) && !read_input(now)) gone_ = true;
  }

  // A fade on a slow link has not stood still long enough to be shown.
  bool settling(std::uint64_t now) const {
    return link_.slow() && !palette_mode(writer_.mode()) &&
           now < dac_changed_us_ + kFadeSettleUs;  // now may be older than the change
  }

  // The last frame written and the terminal's answers to it taken, so that none reaches the
  // shell after the program (a moment at most: the terminal may have stopped answering).
  void settle_output() {
    for (int waited = 0; waited < 500 && (link_.writing() || link_.outstanding() > 0);
         waited += 10) {
      pollfd p[2] = {{fds_.in, POLLIN, 0}, {fds_.out, POLLOUT, 0}};
      if (::poll(p, link_.writing() ? 2 : 1, 10) < 0 && errno != EINTR) break;
      if ((p[1].revents & POLLOUT) && !link_.flush(0)) break;
      note_writing();
      in_pos_ = in_len_;  // keys typed at the end do not go to the shell either
      if ((p[0].revents & POLLIN) && !read_input(0)) break;
    }
    link_.cut_short();
  }

  // Asks the terminal for its status and waits a moment for the answer: a terminal that
  // answers is sent frames only as fast as it takes them. Keys typed meanwhile are kept.
  bool ask_status() {
    tty_write(kStatusRequest, sizeof kStatusRequest - 1);
    for (int waited = 0; waited < kFirstAnswerMs; waited += 20) {
      pollfd p{fds_.in, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      const std::uint64_t before = answers_seen_;
      if (!read_input(0)) break;
      if (answers_seen_ != before) return true;
    }
    return false;
  }

  // Decodes what was read and hands the keystrokes to the machine while its keyboard has
  // room; true when there was one.
  bool deliver(Machine& m) {
    bool any = false;
    Keystroke k;
    for (;;) {
      while (keyboard_room(m) && keys_.next(k)) {
        machine_type_key(m, k.codes, k.count);
        any = true;
      }
      if (!keyboard_room(m) || in_pos_ == in_len_) return any;
      while (in_pos_ < in_len_ && keys_.push(in_[in_pos_])) ++in_pos_;
    }
  }

  // The terminal went away: the program ends in order, and there is nobody left to show the
  // last screen to.
  [[noreturn]] void end_by_signal(int sig) {
    hung_up_ = true;
    hang_up(128 + sig);
  }

  TtyFds fds_;
  TermCaps caps_;
  GlyphSet glyphs_;
  std::uint8_t input_codes_[128];  // typed text in a set of one byte per character
  QueryAnswers answers_;
  ColourMode described_ = ColourMode::truecolor;  // the colours the description gives
  std::string term_name_;
  bool slow_seen_ = false;  // a frame went over a slow link
  FrameWriter writer_;
  char undo_in_leave_[24] = "";  // the size the way out gives back
  OutBuffer out_;
  Link link_;
  bool behind_ = false;    // a frame waits for the terminal to take the last one
  bool scrolled_ = false;  // the user moved the view
  bool gone_ = false;      // the terminal went away while a frame was written
  bool mouse_noted_ = false;
  bool sync_open_ = false;  // a frame with a synchronized update is written in part
  ReportFilter filter_;
  std::uint64_t answers_seen_ = 0;
  std::uint8_t last_dac_[256][3] = {};  // the colours of the last frame
  VgaDac ahead_{};                      // the colours a fade will end with, to show at once
  std::uint64_t dac_changed_us_ = 0;
  KeyDecoder keys_;
  std::uint64_t esc_timeout_us_ = kEscTimeoutUs;
  // Read from the terminal, decoded as the keyboard takes keys.
  std::uint8_t in_[ReportFilter::kMaxHeld + ReportFilter::kMaxRead];
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
  std::uint64_t last_byte_us_ = 0;
  bool blink_shown_ = true;
  bool open_ = false;
  bool board_ = false;  // a board terminal (is_board_terminal)
  bool hung_up_ = false;
};

}  // namespace

Display* make_terminal_display() {
  return new TerminalDisplay;
}

}  // namespace con
