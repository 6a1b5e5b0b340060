// The general questionnaire, the six role questionnaires and the application file: each
// answer goes into the file behind its fixed label, every label but the first starting with
// the line end that closes the line before it.
#include "application/questionnaires.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "application/application_file.h"
#include "application/closing_words.h"
#include "application/essay_editor.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "application/screen_image.h"
#include "console/conio.h"
#include "console/dos_file.h"
#include "console/dos_keys.h"

namespace app {

namespace {

constexpr bool kThirdInDarkGrey = true;

// One row of 80 cells with the text centred on it: the first and last visible characters
// in light red, the second, third and the one before the last in red, the rest dark grey.
// Blanks count as no character; inside the text they are dark grey blanks.
constexpr Image<80> question_image(const char* text, bool third_in_dark_grey = false) {
  Image<80> img = blank_image<80>();
  std::size_t length = 0;
  while (text[length] != '\0' && length < 80) ++length;
  int visible = 0;
  for (std::size_t k = 0; k < length; ++k) visible += text[k] != ' ';
  const std::size_t start = (80 - length) / 2;
  int n = 0;  // visible characters so far
  for (std::size_t k = 0; k < length; ++k) {
    const auto ch = static_cast<std::uint8_t>(text[k]);
    std::uint8_t attribute = 0x08;
    if (ch != ' ') {
      ++n;
      if (n == 1 || n == visible) {
        attribute = 0x0C;
      } else if (n == 2 || (n == 3 && !third_in_dark_grey) || n == visible - 1) {
        attribute = 0x04;
      }
    }
    img.cells[start + k] = con::make_cell(ch, attribute);
  }
  return img;
}

// Question images.
constexpr Image<80> q_all_1 =
    question_image("Please give a two-letter abbreviation to be known by:");
constexpr Image<80> q_all_2 = question_image("What is your real name?");
constexpr Image<80> q_all_3 = question_image("What is your handle?");
constexpr Image<80> q_all_4 = question_image("What is your date of birth?");
constexpr Image<80> q_all_5 = question_image("What is your data phone number?");
constexpr Image<80> q_all_6 = question_image("What is your voice phone number?");
constexpr Image<80> q_all_7 = question_image("First line of address [1/3]:");
constexpr Image<80> q_all_8 = question_image("Second line of address [2/3]:");
constexpr Image<80> q_all_9 = question_image("Third line of address [3/3]:");
constexpr Image<80> q_all_10 = question_image("Internet address (If you have one):");
constexpr Image<80> q_all_11 =
    question_image("What type of computer do you have (386-25, 486-33)?");
constexpr Image<80> q_all_12 = question_image("What type and speed modem do you have?");
constexpr Image<80> q_all_13 =
    question_image("What type of video card do you have (and resolution)?");
constexpr Image<80> q_all_14 = question_image("Are you a SysOp?");
constexpr Image<80> q_all_14a = question_image("Your board's name:");
constexpr Image<80> q_all_14b = question_image("Your board's primary phone number:");
constexpr Image<80> q_all_14c = question_image("Your board's highest speed:");
constexpr Image<80> q_all_14d = question_image("NUP / Other pertinent information:");
constexpr Image<80> q_all_15 =
    question_image("Do you have any programming experience?", kThirdInDarkGrey);
constexpr Image<80> q_all_15a = question_image("What language are you most fluent with?");
constexpr Image<80> q_all_15b = question_image("What other languages (if any) do you program in?");
constexpr Image<80> q_all_16 = question_image("Are you currently part of another art group?");
constexpr Image<80> q_all_16a = question_image("What is the name of the group and your position?");
constexpr Image<80> q_art_1 = question_image("How long have you been doing artwork?");
constexpr Image<80> q_art_2 = question_image("What types of art do you draw?");
constexpr Image<80> q_art_3 = question_image("What (in your opinion) is your best Ansi/Vga/(?) ?");
constexpr Image<80> q_art_4 = question_image("Are you or have you taken any art clases in school?");
constexpr Image<80> q_art_5 =
    question_image("How long does it normally take you to draw something?");
constexpr Image<80> q_music_1 = question_image("What instruments do you play; How long?");
constexpr Image<80> q_music_2 = question_image("What types of musical experience do you have?");
constexpr Image<80> q_music_3 = question_image("How long have you been composing?");
constexpr Image<80> q_music_4 =
    question_image("What is your preferred format (.mod, .stm, .669, etc.)?");
constexpr Image<80> q_writer_1 = question_image("Are you sane?");
constexpr Image<80> q_writer_2 = question_image("What urges most often overtake you?");
constexpr Image<80> q_writer_3 = question_image("Who are your favorite authors?");
constexpr Image<80> q_writer_4 = question_image("How often do you get inspired?");
constexpr Image<80> q_writer_5 =
    question_image("Have you ever taken classes to improve your writing?");
constexpr Image<80> q_writer_6 = question_image("What is (in your opinion) your best piece?");
constexpr Image<80> q_coder_1 = question_image("How long have you been programming?");
constexpr Image<80> q_coder_2 =
    question_image("Are you or have you taken programming classes in school?");
constexpr Image<80> q_coder_3 = question_image("What types of effects can you code?");
constexpr Image<80> q_coder_4 =
    question_image("What (in your opinion) is your best accomplishment?");
constexpr Image<80> q_courier_1 = question_image("Do you pay for Long Distance calls?");
constexpr Image<80> q_courier_1a = question_image("How much are you willing to spend per month?");
constexpr Image<80> q_dist_1 = question_image("How many users do you have on your BBS?");
constexpr Image<80> q_dist_2 = question_image("Out of them, how many are calling LD (estimate)?");
constexpr Image<80> q_dist_3 =
    question_image("How many users are in some way or another artists (estimate)?");
constexpr Image<80> q_dist_4 = question_image("What message networks does your BBS carry?");
constexpr Image<80> q_dist_5 = question_image("What affiliations does your BBS (not you) have?");
constexpr Image<80> q_dist_6 = question_image("What is the main focus of your BBS?");
constexpr Image<80> q_dist_7 = question_image("What other areas does your BBS support?");
constexpr Image<80> q_dist_8 = question_image("How many nodes does your BBS have?");
constexpr Image<80> q_dist_9 = question_image("How many megabytes of storage does your BBS have?");
constexpr Image<80> q_dist_10 =
    question_image("Do you want your BBS's number hidden in Tavolk site lists?");
constexpr Image<80> q_dist_11 = question_image("What FrontEnd do you use?");
constexpr Image<80> q_dist_12 = question_image("What mail processor do you use?");
constexpr Image<80> q_dist_13 =
    question_image("What modem flags do you support? (v32b, v42b, vFC, v34, etc.)");
constexpr Image<80> q_dist_14 = question_image("What AreaFix Password would you like?");
constexpr Image<80> q_dist_15 = question_image("Are you willing to be a HUB?");

enum class Kind { text, yes_no, secret };

struct Question {
  const con::cell* image;
  const char* label;
  Kind kind;
  int follow_ups;  // the questions after a yes/no one that are asked only on Y
};

// FILL_OUT_ALL
constexpr Question kFILL_OUT_ALL[] = {
    {q_all_2.cells, "Real Name           : ", Kind::text, 0},
    {q_all_3.cells, "\nHandle              : ", Kind::text, 0},
    {q_all_4.cells, "\nDoB                 : ", Kind::text, 0},
    {q_all_5.cells, "\nData Phone #        : ", Kind::text, 0},
    {q_all_6.cells, "\nVoice Phone #       : ", Kind::text, 0},
    {q_all_7.cells, "\nAddress [1/3]       : ", Kind::text, 0},
    {q_all_8.cells, "\nAddress [2/3]       : ", Kind::text, 0},
    {q_all_9.cells, "\nAddress [3/3]       : ", Kind::text, 0},
    {q_all_10.cells, "\nInternet Address    : ", Kind::text, 0},
    {q_all_11.cells, "\nType Of Computer    : ", Kind::text, 0},
    {q_all_12.cells, "\nModem               : ", Kind::text, 0},
    {q_all_13.cells, "\nVideo Card          : ", Kind::text, 0},
    {q_all_14.cells, "\nSysOp               : ", Kind::yes_no, 4},
    {q_all_14a.cells, "\n\tBoard's Name            : ", Kind::text, 0},
    {q_all_14b.cells, "\n\tBoard's Primary Phone # : ", Kind::text, 0},
    {q_all_14c.cells, "\n\tBoard's Highest Speed   : ", Kind::text, 0},
    {q_all_14d.cells, "\n\tNUP/Other Info          : ", Kind::text, 0},
    {q_all_15.cells, "\nProgramming Experien: ", Kind::yes_no, 2},
    {q_all_15a.cells, "\n\tLanguage Most Fluent Wit: ", Kind::text, 0},
    {q_all_15b.cells, "\n\tOther Languages         : ", Kind::text, 0},
    {q_all_16.cells, "\nPart Of Another Grou: ", Kind::yes_no, 1},
    {q_all_16a.cells, "\n\tName Of Group And Positi: ", Kind::text, 0},
};

// FILL_OUT_ARTIST
constexpr Question kFILL_OUT_ARTIST[] = {
    {q_art_1.cells, "\nTime Doing Art      : ", Kind::text, 0},
    {q_art_2.cells, "\nTypes Of Art        : ", Kind::text, 0},
    {q_art_3.cells, "\nBest Ansi/Vga/(?)   : ", Kind::text, 0},
    {q_art_4.cells, "\nTaken Art Classes   : ", Kind::text, 0},
    {q_art_5.cells, "\nTime Takes To Draw  : ", Kind::text, 0},
};

// FILL_OUT_MUSICIAN
constexpr Question kFILL_OUT_MUSICIAN[] = {
    {q_music_1.cells, "\nInstruments Played  : ", Kind::text, 0},
    {q_music_2.cells, "\nMusical Experience  : ", Kind::text, 0},
    {q_music_3.cells, "\nTime Composing      : ", Kind::text, 0},
    {q_music_4.cells, "\nPreferred Format    : ", Kind::text, 0},
};

// FILL_OUT_WRITER
constexpr Question kFILL_OUT_WRITER[] = {
    {q_writer_1.cells, "\nAre You Sane        : ", Kind::text, 0},
    {q_writer_2.cells, "\nUrges That Overtake : ", Kind::text, 0},
    {q_writer_3.cells, "\nFavorite Authors    : ", Kind::text, 0},
    {q_writer_4.cells, "\nOften Gets Inspired : ", Kind::text, 0},
    {q_writer_5.cells, "\nClasses Taken       : ", Kind::text, 0},
    {q_writer_6.cells, "\nBest Piece          : ", Kind::text, 0},
};

// FILL_OUT_CODER
constexpr Question kFILL_OUT_CODER[] = {
    {q_coder_1.cells, "\nHow Long Programming: ", Kind::text, 0},
    {q_coder_2.cells, "\nProgramming Classes : ", Kind::text, 0},
    {q_coder_3.cells, "\nEffects Can Code    : ", Kind::text, 0},
    {q_coder_4.cells, "\nBest Accomplishment : ", Kind::text, 0},
};

// FILL_OUT_COURIER
constexpr Question kFILL_OUT_COURIER[] = {
    {q_courier_1.cells, "\nPays For LD Calls   : ", Kind::yes_no, 1},
    {q_courier_1a.cells, "\n\tWilling To Spend / Month: ", Kind::text, 0},
};

// FILL_OUT_DIST
constexpr Question kFILL_OUT_DIST[] = {
    {q_dist_1.cells, "\n# Of Users          : ", Kind::text, 0},
    {q_dist_2.cells, "\n# Of LD Users       : ", Kind::text, 0},
    {q_dist_3.cells, "\n# Of Artists (est)  : ", Kind::text, 0},
    {q_dist_4.cells, "\nMessage Networks    : ", Kind::text, 0},
    {q_dist_5.cells, "\nBBS's Affiliations  : ", Kind::text, 0},
    {q_dist_6.cells, "\nMain Focus Of BBS   : ", Kind::text, 0},
    {q_dist_7.cells, "\nOther Areas         : ", Kind::text, 0},
    {q_dist_8.cells, "\n# Of Nodes          : ", Kind::text, 0},
    {q_dist_9.cells, "\nMegs Of Storage     : ", Kind::text, 0},
    {q_dist_10.cells, "\nHide # In Lists     : ", Kind::yes_no, 0},
    {q_dist_11.cells, "\nFrontEnd            : ", Kind::text, 0},
    {q_dist_12.cells, "\nMail Processor      : ", Kind::text, 0},
    {q_dist_13.cells, "\nNetwork Flags       : ", Kind::text, 0},
    {q_dist_14.cells, "\nAreaFix Password    : ", Kind::secret, 0},
    {q_dist_15.cells, "\nHUB?                : ", Kind::yes_no, 0},
};

// A failed write marks the stream; CLOSE_APP_FILE reports it.
void put_text(const char* text) {
  con::dos_fputs(text, FPTR);
}
void put_char(int c) {
  con::dos_fputc(c, FPTR);
}

// The reply to a yes/no question: Y or N, typed in either case, given in upper case. Any
// other key (an extended one too) is no reply: the bell rings and the question waits for
// another. Ctrl-C ends the program, as it does in a text answer.
int read_yes_no_key() {
  for (;;) {
    const int key = con::getch();
    if (key == 'y' || key == 'Y') return 'Y';
    if (key == 'n' || key == 'N') return 'N';
    if (key == con::kCtrlCCode) con::end_by_ctrl_c();
    if (key == 0) con::getch();
    con::stdout_putc(7);
  }
}

// Every answer reaches the disk as soon as it is given, so an application cut short keeps all
// that was answered. When the disk refuses one, the file is closed and the applicant told at
// once: false, and FPTR is nullptr.
bool answer_kept() {
  if (ANSWER_TO_DISK()) return true;
  const int error = errno;
  CLOSE_APP_FILE();
  RECORD_OUTCOME(Outcome::incomplete, error);
  REPORT_INCOMPLETE();
  return false;
}

// False when the questions stopped because the disk refused an answer.
bool ask(const Question* questions, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Question& q = questions[i];
    PUTARRAY(q.image, 80, kQuestionRowOffset);
    CURSOR_AT(kAnswerX, kAnswerY);
    if (q.kind == Kind::yes_no) {
      Y_N();
      put_text(q.label);
      const int reply = read_yes_no_key();
      put_char(reply);
      CLEAR_LINE();
      if (!answer_kept()) return false;
      if (reply != 'Y') i += static_cast<std::size_t>(q.follow_ups);
    } else {
      put_text(q.label);
      DRAFT_START();
      if (q.kind == Kind::secret) {
        GET_SECRET_ANSWER();
      } else {
        GET_ANSWER();
      }
      if (!answer_kept()) return false;
    }
  }
  return true;
}

template <std::size_t N>
bool ask(const Question (&questions)[N]) {
  return ask(questions, N);
}

// The two letters of the file name: both typed characters lower-cased when both are letters
// a-z, else xx. A reply shorter than two counts its missing places as non-letters.
void file_letters(const char* reply, char letters[2]) {
  const auto lower = [](char c) -> char { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  const auto is_letter = [](char c) { return c >= 'a' && c <= 'z'; };
  letters[0] = lower(reply[0]);
  letters[1] = reply[0] != '\0' ? lower(reply[1]) : '\0';
  if (!is_letter(letters[0])) letters[0] = letters[1] = 'x';
  if (!is_letter(letters[1])) letters[0] = letters[1] = 'x';
}

// A message on the question screen below the logo, one centred line per text (nullptr for an
// empty row), from row 11 on, until a key is pressed.
void show_message(const char* const* texts, int count) {
  CLEAR_BOTTOM();
  for (int k = 0; k < count; ++k) {
    if (texts[k] == nullptr) continue;
    // Coloured like a question, with the body in light grey to be read easily.
    Image<80> row = question_image(texts[k]);
    for (con::cell& c : row.cells) {
      if (con::cell_attr(c) == 0x08) c = con::make_cell(con::cell_char(c), 0x07);
    }
    PUTARRAY(row.cells, 80, static_cast<unsigned>((11 + k) * 80));
  }
  CURSOR_AT(0, 24);
  if (con::getch() == 0) con::getch();  // an extended key is taken whole
}

void report_not_created(int error) {
  char first[81];
  std::snprintf(first, sizeof first,
                "The application file %s cannot be created:", application_file.name.c_str());
  char reason[81];
  if (error == ELOOP) {
    std::snprintf(reason, sizeof reason, "A symbolic link of that name is in the way.");
  } else {
    std::snprintf(reason, sizeof reason, "%s.", std::strerror(error));
  }
  const char* texts[] = {first,   reason,
                         nullptr, "No questions have been asked.",
                         nullptr, "Press any key to return to the menu."};
  show_message(texts, 6);
}

void role_questionnaire(const Question* questions, std::size_t count) {
  if (FPTR == nullptr) return;
  if (ask(questions, count)) ESSAY();
}

}  // namespace

const char* app_file_name() {
  return application_file.name.c_str();
}

void FILL_OUT_ALL() {
  QUESTION_SCREEN();
  PUTARRAY(q_all_1.cells, 80, kQuestionRowOffset);
  CURSOR_AT(kAnswerX, kAnswerY);
  char answer[kAnswerSize] = {};
  con::read_line(answer, sizeof answer);
  CLEAR_LINE();

  char letters[2];
  file_letters(answer, letters);
  FPTR = CREATE_APPLICATION_FILE(letters, FILE_EXT);
  if (FPTR == nullptr) {
    report_not_created(errno);
    return;
  }
  // The banner: a framed title and two empty lines.
  put_text(
      "                          "
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n");
  put_text("                         \xFA\xFE  Tavolk Application 2.2  \xFE\xFA\n");
  put_text(
      "                          "
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\n");
  put_text("\n\n");
  RECORD_APPLICATION(application_file_path());
  if (answer_kept()) ask(kFILL_OUT_ALL);
}

void FILL_OUT_ARTIST() {
  role_questionnaire(kFILL_OUT_ARTIST, std::size(kFILL_OUT_ARTIST));
}
void FILL_OUT_MUSICIAN() {
  role_questionnaire(kFILL_OUT_MUSICIAN, std::size(kFILL_OUT_MUSICIAN));
}
void FILL_OUT_WRITER() {
  role_questionnaire(kFILL_OUT_WRITER, std::size(kFILL_OUT_WRITER));
}
void FILL_OUT_CODER() {
  role_questionnaire(kFILL_OUT_CODER, std::size(kFILL_OUT_CODER));
}
void FILL_OUT_COURIER() {
  role_questionnaire(kFILL_OUT_COURIER, std::size(kFILL_OUT_COURIER));
}
void FILL_OUT_DIST() {
  role_questionnaire(kFILL_OUT_DIST, std::size(kFILL_OUT_DIST));
}

bool CLOSE_APP_FILE() {
  if (FPTR == nullptr) return true;
  bool ok = con::dos_ferror(FPTR) == 0;
  if (con::dos_fclose(FPTR) != 0) ok = false;
  FPTR = nullptr;
  return ok;
}

void REPORT_INCOMPLETE() {
  SETMODE(3);
  PUTARRAY(question_scr, 720, 0);
  char first[81];
  std::snprintf(first, sizeof first,
                "The application file %s is incomplete:", application_file.name.c_str());
  const char* texts[] = {first,   "not all of it could be written to the disk.",
                         nullptr, "Make room on the disk and fill out the application again.",
                         nullptr, "Press any key to return to the menu."};
  show_message(texts, 6);
}

}  // namespace app
