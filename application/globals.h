// State that several parts of the application generator share.
#pragma once
#include "console/dos_file.h"

namespace app {

extern int BARNUM;          // selected role, 1-6
extern char FILE_EXT[10];   // the role's file suffix, at most 9 characters
extern con::DosFile* FPTR;  // the open application file, or nullptr

}  // namespace app
