// tvkapp: the application generator. The platform reads the command line and sets up the
// console; the driver runs it.
#include <cstdlib>

#include "application/application_file.h"
#include "application/closing_screens.h"
#include "application/closing_words.h"
#include "application/drop_file.h"
#include "application/menu.h"
#include "application/settings_places.h"
#include "application/time_limits.h"
#include "console/platform.h"
#include "console/ways_out.h"

namespace {

// Shown through more_help below. The adjacent literals join into one string at compile time, so
// TVK_INSTALLED_SETTINGS_SHOWN has to expand to a string literal. The key lists repeat what the
// menu loop and the editor do in code; nothing ties them together, so a changed key needs a change
// here as well.
constexpr const char* kKeys =
    "\n"
    "keys on the role menu:\n"
    "  Left, Right   pick one of the six roles\n"
    "  Enter, Space  start an application for it\n"
    "  Esc           leave\n"
    "keys on the question screen:\n"
    "  letters       the answer; Enter ends it\n"
    "  Y, N          the answer to a yes/no question\n"
    "keys in the essay editor:\n"
    "  arrows, Home, End, Ins, Del, Backspace, Enter\n"
    "  Ctrl-Z        save the essay and end the application\n"
    "  Esc           leave the application without the essay\n"
    "\n"
    "The application is written into the current directory (or --spool's) as the two\n"
    "letters you give and the role's suffix (jd-lit.app); it never replaces a file: when\n"
    "the name is taken it is jd2-lit.app, jd3-lit.app and so on. Where to send it comes from the "
    "first tvkapp.ini\n"
    "found: beside the program, in $XDG_CONFIG_HOME/tvkapp/ (~/.config/tvkapp/ without\n"
    "it), then the installed one (" TVK_INSTALLED_SETTINGS_SHOWN
    ").\n"
    "Without --charset, where LC_ALL, LC_CTYPE and LANG name no locale (or C or POSIX), the\n"
    "terminal is asked which character set it reads, as --charset=auto does.\n";

// tvkapp's own options: an entry each (see con::Option), and a line in the man page.
constexpr con::Option kOptions[] = {
    {"--spool", "DIR", "write applications into DIR, each as NAME.part until it is complete",
     [](const char* value, std::string& error) { return app::set_spool(value, error); }},
    {"--idle", "MINUTES", "end after MINUTES without a key, with a notice a minute before",
     [](const char* value, std::string& error) { return app::set_idle_minutes(value, error); }},
    {"--dropfile", "PATH",
     "a board's DOOR32.SYS (emulation: the charset; time left: the session's bound)",
     [](const char* value, std::string& error) { return app::take_dropfile(value, error); }},
};

const con::ProgramInfo tvkapp_program{
    .name = "tvkapp",
    .version = TVK_VERSION,
    .summary =
        "Makes an application to join the Tavolk art group: pick a role, answer its\n"
        "questions, write an essay; all is saved as a text file.",
    .options = kOptions,
    .more_help = kKeys,
    // A remote session often sends no locale: the terminal is asked what it reads.
    .charset_without_locale = con::Charset::automatic,
};

// getenv gives null for an unset variable. Turning that into "" means the settings lookup sees
// unset and empty alike and never gets a null pointer. The result points into the environment and
// is not a copy.
const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Has no return statement although it is declared int: MAIN is [[noreturn]], so control never
// reaches the closing brace.
int entry(int, char**) {
  // However the run ends, the applicant learns which files it wrote.
  con::set_closing_words(app::SAY_CLOSING_WORDS);
  // Has to come before MAIN, since nothing placed after that call would run.
  app::load_send_to_settings(app::settings_file_paths({
      .program_file = con::program_file(),
      .xdg_config_home = env("XDG_CONFIG_HOME"),
      .home = env("HOME"),
      .installed = TVK_INSTALLED_SETTINGS,
  }));
  // Started only once the settings are loaded, and just before the menu begins to wait for keys.
  app::START_TIME_LIMITS();
  app::MAIN();
}

}  // namespace

int main(int argc, char** argv) {
  // The driver is handed over as a function pointer, and whatever run_program returns becomes the
  // exit status.
  return con::run_program(argc, argv, tvkapp_program, entry);
}
