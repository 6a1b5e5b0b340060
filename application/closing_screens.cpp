// Opening credits, the thank-you and send-to screens, and the goodbye screen. Every line is
// shown with the colour sweep; the pictures are fixed cell images.
#include "application/closing_screens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "application/application_file.h"
#include "application/artwork.h"
#include "application/globals.h"
#include "application/question_engine.h"
#include "console/conio.h"
#include "console/dos_file.h"

namespace app {

namespace {

using con::cell;
using con::make_cell;

constexpr SweepLine make_line(const char* text, int column) {
  SweepLine l{};
  for (std::size_t i = 0; i < 160; i += 2) {
    l[i] = ' ';
    l[i + 1] = 0x07;
  }
  for (int i = 0; text[i] != '\0'; ++i) {
    l[static_cast<std::size_t>(2 * (column + i))] = static_cast<std::uint8_t>(text[i]);
  }
  return l;
}

constexpr int text_length(const char* text) {
  int n = 0;
  while (text[n] != '\0') ++n;
  return n;
}
constexpr int centred(const char* text) {
  return (80 - text_length(text)) / 2;
}

// The credits. The third line lines up under the artist's name of the second.
constexpr const char* kCoderCredit = "Coded by Crysoph and Nyxe [Tavolk]";
constexpr const char* kArtistCredit = "Ansi by Vorlac [Tavolk]";
constexpr const char* kSecondArtistCredit = "and Nyxe [Tavolk]";
constexpr int kArtistNameColumn = centred(kArtistCredit) + text_length("Ansi by ");

constexpr const char* kEnd1 = "Thank you for completing your application to Tavolk.";
constexpr const char* kEnd2 =
    "In order to get a better idea of your abilities, we require you to include";
constexpr const char* kEnd3 = "with this application a portfolio of your work.";
constexpr const char* kEnd4 = "Please send your complete application to:";
constexpr const char* kByeLine = "thank you for applying!";

constexpr std::array<cell, 1680> make_bye_bye() {
  std::array<cell, 1680> img{};
  img.fill(make_cell(' ', 0x07));
  for (std::size_t i = 0; i < std::size(bye_bye_art); ++i) img[i] = bye_bye_art[i];
  for (std::size_t i = 0; i < std::size(bye_bye_credit); ++i) {
    img[18 * 80 + 62 + i] = bye_bye_credit[i];
  }
  const char* words = kByeLine;
  for (int i = 0; words[i] != '\0'; ++i) {
    img[static_cast<std::size_t>(20 * 80 + 28 + i)] =
        make_cell(static_cast<std::uint8_t>(words[i]), 0x08);
  }
  return img;
}

void set_credit(const char* text, int column) {
  credit_line = make_line(text, column);
}

// Light red at the start of a value, red in its middle, dark grey at its end.
std::uint8_t shade(int i, int length) {
  if (3 * i < length) return 0x0C;
  if (3 * i < 2 * length) return 0x04;
  return 0x08;
}

// One line of the right block (columns 50-79), centred, in the colours colour(i) gives.
template <typename Colour>
void put_right(std::array<cell, 1040>& out, int row, const char* text, Colour colour) {
  const int length = static_cast<int>(std::strlen(text));
  const int start = 50 + (30 - length) / 2;
  for (int i = 0; i < length && start + i < 80; ++i) {
    out[static_cast<std::size_t>((row - 12) * 80 + start + i)] =
        make_cell(static_cast<std::uint8_t>(text[i]), colour(i, length));
  }
}

// "username: " or "password: " in dark grey, then the value shaded.
void put_login(std::array<cell, 1040>& out, int row, const char* prompt, const char* value) {
  char text[40];
  std::snprintf(text, sizeof text, "%s%s", prompt, value);
  const int prompt_length = static_cast<int>(std::strlen(prompt));
  const int value_length = static_cast<int>(std::strlen(value));
  put_right(out, row, text, [&](int i, int) {
    return i < prompt_length ? std::uint8_t{0x08} : shade(i - prompt_length, value_length);
  });
}

void trim_copy(char* dest, std::size_t size, const char* begin, const char* end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n')) --end;
  std::size_t n = 0;
  for (const char* p = begin; p < end && n + 1 < size; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 32 && c != 127) dest[n++] = static_cast<char>(c);
  }
  dest[n] = '\0';
}

bool same_name(const char* begin, const char* end, const char* name) {
  const std::size_t n = static_cast<std::size_t>(end - begin);
  if (n != std::strlen(name)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = begin[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

void pause() {
  con::delay(kFinishPauseMs);
}

// Row 23 names the file when it is not the one the applicant's letters alone would give.
void show_where_saved(const std::string& path) {
  constexpr const char* kSavedAs = "Your application is saved as ";
  const std::string text = (kSavedAs + path).substr(0, 80);
  const unsigned start = static_cast<unsigned>(80 - text.size()) / 2;
  const std::size_t lead = std::strlen(kSavedAs);
  for (std::size_t i = 0; i < text.size(); ++i) {
    CHARPUT(static_cast<std::uint8_t>(text[i]), i < lead ? 0x08 : 0x0C,
            start + static_cast<unsigned>(i), 23);
  }
}

}  // namespace

SweepLine credit_line = make_line(kCoderCredit, centred(kCoderCredit));
SweepLine end1 = make_line(kEnd1, centred(kEnd1));
SweepLine end2 = make_line(kEnd2, centred(kEnd2));
SweepLine end3 = make_line(kEnd3, centred(kEnd3));
SweepLine end4 = make_line(kEnd4, centred(kEnd4));
// The swept line stands one column left of the words in the picture, and takes their place.
SweepLine bye_line = make_line(kByeLine, 27);

SendToSettings send_to_settings;
std::array<cell, 1040> send_to{};
const std::array<cell, 1680> bye_bye = make_bye_bye();

bool read_send_to_settings(const char* dos_path, SendToSettings& out) {
  out = SendToSettings{};
  con::DosFile* f = con::dos_fopen(dos_path, "r");
  if (f == nullptr) return false;
  char text[256];
  while (con::dos_fgets(text, sizeof text, f) != nullptr) {
    const char* begin = text;
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == ';' || *begin == '#') continue;
    const char* equals = std::strchr(begin, '=');
    if (equals == nullptr) continue;
    const char* name_end = equals;
    while (name_end > begin && (name_end[-1] == ' ' || name_end[-1] == '\t')) --name_end;
    const char* value = equals + 1;
    const char* value_end = value + std::strlen(value);
    if (same_name(begin, name_end, "board")) {
      trim_copy(out.board, sizeof out.board, value, value_end);
    } else if (same_name(begin, name_end, "phone")) {
      trim_copy(out.phone, sizeof out.phone, value, value_end);
    } else if (same_name(begin, name_end, "username")) {
      trim_copy(out.username, sizeof out.username, value, value_end);
    } else if (same_name(begin, name_end, "password")) {
      trim_copy(out.password, sizeof out.password, value, value_end);
    }
  }
  con::dos_fclose(f);
  return true;
}

void build_send_to(const SendToSettings& settings, std::array<cell, 1040>& out) {
  for (std::size_t i = 0; i < 800; ++i) out[i] = make_cell(' ', 0x07);   // rows 12-21
  for (std::size_t i = 800; i < 1040; ++i) out[i] = make_cell(0, 0x00);  // rows 22-24
  for (int row = 0; row < 10; ++row) {
    for (int x = 0; x < 44; ++x) {
      out[static_cast<std::size_t>(row * 80 + 5 + x)] =
          send_to_art[static_cast<std::size_t>(row * 44 + x)];
    }
  }
  const auto grey = [](int, int) { return std::uint8_t{0x08}; };
  put_right(out, 14, "Tavolk WHQ", [](int, int) { return std::uint8_t{0x04}; });
  if (!*settings.board && !*settings.phone && !*settings.username && !*settings.password) {
    // Nothing says where to send it: tell the applicant rather than show an empty box.
    put_right(out, 13, "no board set", shade);
    put_right(out, 16, "no settings in tvkapp.ini",
              [](int i, int) { return i < 15 ? std::uint8_t{0x08} : std::uint8_t{0x04}; });
    put_right(out, 18, "see man tvkapp, FILES", grey);
    return;
  }
  put_right(out, 13, settings.board, shade);
  // Its digits, with every separator as a small dot.
  char phone[sizeof settings.phone] = {};
  for (std::size_t i = 0; i + 1 < sizeof phone && settings.phone[i] != '\0'; ++i) {
    const char c = settings.phone[i];
    phone[i] = c >= '0' && c <= '9' ? c : '\xFA';
  }
  put_right(out, 16, phone, [&](int i, int) {
    return phone[i] == '\xFA' ? std::uint8_t{0x04} : std::uint8_t{0x08};
  });
  put_right(out, 18, "Logon using", grey);
  put_login(out, 19, "username: ", settings.username);
  put_login(out, 20, "password: ", settings.password);
}

void STARTING_CREDITS() {
  SETMODE(3);
  set_credit(kCoderCredit, centred(kCoderCredit));
  FANCY_LINE(credit_line.data(), 960);
  set_credit(kArtistCredit, centred(kArtistCredit));
  FANCY_LINE(credit_line.data(), 960);
  set_credit(kSecondArtistCredit, kArtistNameColumn);
  FANCY_LINE(credit_line.data(), 1040);
}

void FINISH_APP() {
  CLEAR_BOTTOM();
  FANCY_LINE(end1.data(), 800);
  // Couriers and sites have no portfolio to send.
  if (BARNUM != 5 && BARNUM != 6) {
    pause();
    FANCY_LINE(end2.data(), 880);
    pause();
    FANCY_LINE(end3.data(), 960);
  }
  pause();
  CLEAR_BOTTOM();
  build_send_to(send_to_settings, send_to);
  PUTARRAY(send_to.data(), 1040, 960);
  if (APPLICATION_FILE_ELSEWHERE()) show_where_saved(application_file_path());
  FANCY_LINE(end4.data(), 800);
  con::getch();
}

void CLOSE_UP() {
  SETMODE(3);
  PUTARRAY(bye_bye.data(), 1680, 0);
  FANCY_LINE(bye_line.data(), 1600);
  CURSOR_AT(0, 22);
  con::exit(0);
}

}  // namespace app
