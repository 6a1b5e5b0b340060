// tvkapp: the application generator. The platform sets up the console; the driver runs it.
#include "application/closing_screens.h"
#include "application/menu.h"
#include "console/platform.h"

namespace {

int entry(int, char**) {
  app::load_send_to_settings(con::program_file());
  app::MAIN();
}

}  // namespace

int main(int argc, char** argv) {
  return con::run_program(argc, argv, "tvkapp", "1.0", entry);
}
