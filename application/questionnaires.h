// The general questionnaire, the six role questionnaires and the application file they fill.
#pragma once

namespace app {

// Draws the question screen, asks the abbreviation, creates the application file as FPTR,
// writes its banner and asks the general questions. When the file cannot be created it asks
// nothing, shows why until a key is pressed and leaves FPTR at nullptr.
void FILL_OUT_ALL();

// Ask the role's questions on the screen FILL_OUT_ALL left, then run ESSAY. Each returns at
// once when no application file is open (FILL_OUT_ALL could not create it).
void FILL_OUT_ARTIST();
void FILL_OUT_MUSICIAN();
void FILL_OUT_WRITER();
void FILL_OUT_CODER();
void FILL_OUT_COURIER();
void FILL_OUT_DIST();

// The name of the application file last created (or tried), e.g. "jd-lit.app".
const char* app_file_name();

// Closes FPTR and sets it to nullptr. False when a write to the file or the close failed:
// the file on disk is then incomplete. Safe to call with no file open (true).
bool CLOSE_APP_FILE();

// The screen that replaces the closing screens when the file could not be written in full:
// the question screen with a message naming the file, until a key is pressed.
void REPORT_INCOMPLETE();

}  // namespace app
