#include "application/closing_words.h"

#include <cstdio>
#include <cstring>

namespace app {

RunRecord run_record;

void RECORD_APPLICATION(const std::string& file) {
  run_record.applications.push_back({file, Outcome::open, 0});
}

void RECORD_FILE(const std::string& file) {
  if (!run_record.applications.empty()) run_record.applications.back().file = file;
}

void RECORD_OUTCOME(Outcome outcome, int error) {
  if (run_record.applications.empty()) return;
  WrittenApplication& last = run_record.applications.back();
  last.outcome = outcome;
  last.error = error;
}

std::string closing_words(const RunRecord& record) {
  std::string out;
  for (const WrittenApplication& a : record.applications) {
    const std::string& path = a.file;
    switch (a.outcome) {
      case Outcome::saved:
        out += "tvkapp: application saved to " + path + "\n";
        break;
      case Outcome::saved_when_ended:
        out += "tvkapp: application saved to " + path +
               " (the essay as far as it was typed when tvkapp was ended)\n";
        break;
      case Outcome::abandoned:
        out += "tvkapp: application left incomplete in " + path + " (essay abandoned)\n";
        break;
      case Outcome::incomplete:
        out += "tvkapp: application left incomplete in " + path + " (" +
               (a.error != 0 ? std::strerror(a.error) : "not all of it reached the disk") + ")\n";
        break;
      case Outcome::timed_out:
        out += "tvkapp: application left incomplete in " + path + " (" + record.timed_out + ")\n";
        break;
      case Outcome::open:
        out += "tvkapp: application left incomplete in " + path + "\n";
        break;
    }
  }
  const bool named =
      !record.applications.empty() && record.applications.back().outcome == Outcome::timed_out;
  if (!record.timed_out.empty() && !named) out += "tvkapp: ended: " + record.timed_out + "\n";
  return out;
}

void SAY_CLOSING_WORDS() {
  const std::string words = closing_words(run_record);
  std::fputs(words.c_str(), stderr);
}

}  // namespace app
