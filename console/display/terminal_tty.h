// The terminal device while a program runs on it: raw mode (Ctrl-C and Ctrl-Z come as keys),
// the alternate screen without autowrap, and putting everything back on every way out: a
// normal end, a stop from outside, and (through the platform's ways out, which are handed
// tty_restore) every signal that ends the program and a crash.
#pragma once
#include <cstddef>
#include <string>

namespace con::term {

struct TtyFds {
  int in = -1;   // keys come from here
  int out = -1;  // frames go here
};

// Finds the terminal (standard input and output, else /dev/tty), switches it to raw mode,
// writes enter (the alternate screen, autowrap off) and installs the signal handlers; leave
// is written on every way back. False with a message when there is no terminal.
bool tty_open(TtyFds& fds, const std::string& enter, const std::string& leave, std::string& error);
// What is written on the way back from now on.
void tty_set_leave(const std::string& leave);
// Modes, cursor, colours and the main screen as they were; the handlers stay. Safe to call
// more than once and from a signal handler.
void tty_restore();
// Removes the handlers and closes what tty_open opened.
void tty_release();

// Writes all of data, waiting for the terminal to take it (the screen left at the end).
void tty_write(const char* data, std::size_t n);
// Writes what the terminal takes now without waiting; returns how much. gone: it has gone.
std::size_t tty_write_some(const char* data, std::size_t n, bool& gone);
// Mouse reports were turned on (or off again): the way back turns them off.
void tty_note_mouse(bool on);

// Readable when the terminal changed size or came back from a stop; tty_drain_wake reads it
// empty.
int tty_wake_fd();
void tty_drain_wake();
// The terminal changed size or came back from a stop since the last call.
bool tty_take_redraw();
// The terminal's size; false when it does not say.
bool tty_size(int& columns, int& rows);

}  // namespace con::term
