// The application file on the disk. It is only ever created new, under the first free name
// (jd-lit.app, jd2-lit.app, jd3-lit.app, ...), in the spool directory or the current one; in
// the spool it is written as NAME.part and renamed once complete. What is being typed is
// written through to it as it is typed, so a program killed outright loses next to nothing.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "console/dos_file.h"

namespace app {

struct ApplicationFileState {
  std::string spool;  // --spool=DIR; empty: the current directory
  int spool_fd = -1;  // the spool directory, open while the program runs
  // The final name: two letters, a count from 2 on, the role's suffix; after a move, the path
  // the applicant gave.
  std::string name;
  std::string usual;        // the name the letters and the suffix alone give ("jd-lit.app")
  bool in_spool = false;    // name is in the spool directory, else relative to the current one
  bool unfinished = false;  // still under name + ".part" (spool only)
  dev_t dev = 0;            // the file created, so that a file put at its name is never written
  ino_t ino = 0;
  long draft_at = -1;  // where the text being typed starts in the file; -1: nothing typed
};
extern ApplicationFileState application_file;
void reset_application_file();

// --spool=DIR: applications go into DIR. False with a message when it is not a directory
// that can be opened.
bool set_spool(const char* dir, std::string& error);

// Creates the file for the two letters and the role's suffix under the first free name and
// opens it as a text stream; nullptr with errno set when it cannot be created.
con::DosFile* CREATE_APPLICATION_FILE(const char letters[2], const char* ext);

// The file as the applicant is told of it: "./jd-lit.app", "/srv/apply/jd2-lit.app.part".
std::string application_file_path();

// True when the file is not the usual name in the current directory: the applicant must be
// told where it is.
bool APPLICATION_FILE_ELSEWHERE();

// What follows in the file is being typed: its start is kept (FPTR is flushed).
void DRAFT_START();
// The answer as typed so far, put after that start in place of the last draft.
void DRAFT_TEXT(const char* text, std::size_t length);
// Back to the start of the typing, to write it again through FPTR.
void DRAFT_REWIND();
// Whatever FPTR wrote last ends the file: the rest of an older, longer draft is cut off.
// False when the file could not be cut.
bool DRAFT_CUT();
// Nothing of the typing is kept: the file ends where it began.
void DRAFT_DROP();
// FPTR's data is on the disk (flushed and synced); false, errno set, when it is not.
bool ANSWER_TO_DISK();

// The application is complete: in the spool it gets its final name (the first free one).
void APPLICATION_COMPLETE();

// After a failed write: a fresh stream as FPTR on the same file, positioned where the typing
// started. False when the file is gone or another stands at its name.
bool REOPEN_APPLICATION_FILE();

// Saving elsewhere: a new file at path (never one that exists) with everything the
// application file holds before the typing started, as FPTR, the application's file from now
// on. nullptr with errno set when it cannot be made.
con::DosFile* MOVE_APPLICATION_FILE(const char* path);

}  // namespace app
