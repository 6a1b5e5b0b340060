#include "application/globals.h"

namespace app {

int BARNUM = 1;
char FILE_EXT[10] = "";
con::DosFile* FPTR = nullptr;

}  // namespace app
