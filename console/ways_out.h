// The ways a program is ended from outside, the same for every display: a signal, a hang-up,
// a lost display, a crash.
//
// A signal that asks the program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other
// whose default would end the process, a crash signal too when another process sent it) is
// only recorded by its handler. The program answers it at its next sync point, where its state
// is whole: the program's hang-up work runs (tvkapp saves the essay being typed), the files are
// flushed and closed, the display gives the screen back and the program exits with 128 plus
// the signal's number. Should the program not get there within two seconds, or the signal come
// a second time, the handler ends it itself: the files are flushed unless the main code is
// writing them at that moment, the display's emergency restore runs, and the signal takes its
// default course.
//
// A real crash (a fault of the program itself) restores the display in the same way, flushes
// the files where that is safe and goes on to the handler that was there before (the default
// core dump, or a sanitizer's report). A signal that was ignored when the program started
// (nohup, trap '' HUP) stays ignored.
//
// Every way out the program itself takes, its own exit and a hang-up alike, throws ProgramExit;
// the start-up catches it, gives the screen back and returns its status.
#pragma once

namespace con {

// Thrown by exit() and by a hang-up, caught by the start-up, so a program can end from deep
// inside with every frame unwound.
struct ProgramExit {
  int status;
};

// The program's own end: every open file flushed and closed, then ProgramExit with this status.
[[noreturn]] void exit(int status);

// Puts the handlers in place, and takes them away again (and forgets a recorded signal).
void ways_out_install();
void ways_out_release();

// The signal that asked the program to end, or 0. Stays set once the program is ending.
int ending_signal();

// Readable when a signal has come in, so a display can wait on it beside its own input; read
// it empty with drain_wake_fd (a display that never waits on a file descriptor may leave it).
int wake_fd();
void drain_wake_fd();

// From main code: the program ends as if the signal had come in (a keystroke that stands for
// the terminal's interrupt, SIGINT), at the next sync point. False, and nothing asked, while
// the handlers are not in place or the program is ending already.
bool end_as_signalled(int sig);

// Ends the program in order when a signal has asked for it (throws ProgramExit); called at
// every sync point.
void answer_signals();

// The hang-up way out (a signal, SIGHUP, a closed window), from main code: the program's
// hang-up work, the files flushed and closed, then ProgramExit with this status unwinds to the
// start-up, which gives the screen back.
[[noreturn]] void hang_up(int status);

// The display has gone in a way that cannot be unwound from (an X server that went away while
// its library was talking to it): the hang-up work, the files and the closing words, then the
// process ends with this status at once.
[[noreturn]] void end_at_once(int status);

// Given by a display: puts the device back as the user had it, from anywhere, a signal handler
// included (async-signal-safe). nullptr when there is nothing to give back.
void set_emergency_restore(void (*restore)());

// Given by a program: work to do when it is ended from outside, before the files are closed
// (main code, never a signal handler). nullptr for none.
void set_hang_up_work(void (*work)());

// Given by a program: what it says to its user once the display has given the screen back, on
// every way out but a crash. nullptr for nothing.
void set_closing_words(void (*say)());
// Says them (once).
void say_closing_words();

}  // namespace con
