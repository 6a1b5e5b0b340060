// What tvkapp tells its user in the shell once the screen is given back: one line for every
// application written in the run, naming its file and saying whether it is complete, so the
// applicant knows what to send.
#pragma once
#include <string>
#include <vector>

namespace app {

enum class Outcome {
  open,              // still being filled out (the program ended meanwhile)
  saved,             // answers and essay, closed on Ctrl-Z
  saved_when_ended,  // answers and the essay as far as it was typed, closed on a hang-up
  abandoned,         // answers only: Esc in the essay editor
  incomplete,        // the disk refused part of it
  timed_out,         // closed when the time without a key or the session's time ran out
};

struct WrittenApplication {
  std::string file;  // its path as the applicant is told it ("./jd-lit.app")
  Outcome outcome = Outcome::open;
  int error = 0;  // errno of the write that failed (incomplete)
};

// The applications of this run, in the order they were begun.
struct RunRecord {
  std::vector<WrittenApplication> applications;
  std::string timed_out;  // why the run was ended for its time ("no key for 10 minutes")
};
extern RunRecord run_record;

// An application file was created: a new line.
void RECORD_APPLICATION(const std::string& file);
// The last one's file got another name (renamed once complete, saved elsewhere).
void RECORD_FILE(const std::string& file);
// How the last one ended.
void RECORD_OUTCOME(Outcome outcome, int error = 0);

// The lines, each ending in a line feed ("tvkapp: application saved to ./jd-lit.app").
std::string closing_words(const RunRecord& record);
// Writes them to standard error.
void SAY_CLOSING_WORDS();

}  // namespace app
