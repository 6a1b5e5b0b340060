// The window display and the PNG snapshots: the VGA fonts found in the BIOS image, the screen
// drawn from them (nine-dot cells, colours through the DAC, the 50-row font, blinking and the
// cursor), PNG files, text snapshots read back, the window's keys, and a real program in a
// window under Xvfb.
#include <gtest/gtest.h>

#ifdef TVK_HAVE_WINDOW

#include <SDL.h>
#include <dlfcn.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "console/display.h"
#include "console/display/png_snapshot.h"
#include "console/display/png_text_snapshot.h"
#include "console/display/vga_font.h"
#include "console/display/vga_font_screen.h"
#include "console/display/window.h"
#include "console/display/window_keys.h"
#include "console/keyboard.h"
#include "console/machine.h"
#include "console/platform.h"
#include "console/snapshot.h"
#include "tests/support/files.h"
#include "tests/support/png.h"
#include "tests/support/xvfb.h"

// Last, for its macros (one is CursorShape).
#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef CursorShape
#endif

namespace {

using con::Pixel;

// A scratch directory, removed with everything in it at the end of the test.
struct TempDir {
  std::string path;
  TempDir() { path = support::temp_dir("/tmp/tvk-window-").string(); }
  ~TempDir() { std::filesystem::remove_all(path); }
};

using support::read_file;

const con::VgaFont* font_or_null() {
  std::string error;
  return con::vga_font(error);
}

#define REQUIRE_FONT()                       \
  const con::VgaFont* font = font_or_null(); \
  if (font == nullptr) GTEST_SKIP() << "the vgabios package is not installed"

std::unique_ptr<con::Machine> fresh_machine() {
  auto m = std::make_unique<con::Machine>();
  con::video_reset(m->video);
  con::dac_load_default(m->dac);
  m->video.cursor_shape = con::CursorShape::hidden;
  return m;
}

struct Picture {
  std::vector<Pixel> pixels = std::vector<Pixel>(con::kScreenWidth * con::kScreenHeight);
  Pixel at(int x, int y) const { return pixels[y * con::kScreenWidth + x]; }
};

Picture draw(const con::Machine& m, const con::VgaFont& font, con::BlinkPhase phase = {}) {
  Picture p;
  con::draw_text_screen(m, font, phase, p.pixels.data());
  return p;
}

Pixel colour(const con::Machine& m, int attribute_colour) {
  return con::dac_pixel(m.dac, con::kAttributePalette[attribute_colour]);
}

// The dots of cell (column, row) as drawn, '#' for foreground and '.' for background, one
// string per dot line.
std::vector<std::string> cell_dots(const Picture& p, const con::Machine& m, int column, int row,
                                   Pixel fg, Pixel bg) {
  const int h = con::cell_height(m.video.rows);
  std::vector<std::string> lines;
  for (int y = 0; y < h; ++y) {
    std::string line;
    for (int x = 0; x < con::kCellWidth; ++x) {
      const Pixel px = p.at(column * con::kCellWidth + x, row * h + y);
      line += px == fg ? '#' : px == bg ? '.' : '?';
    }
    lines.push_back(line);
  }
  return lines;
}

// The dots a glyph should show: its eight columns, then the ninth as given.
std::vector<std::string> glyph_dots(const std::uint8_t* glyph, int height, bool ninth_repeats) {
  std::vector<std::string> lines;
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < 8; ++x) line += glyph[y] & (0x80 >> x) ? '#' : '.';
    line += ninth_repeats && (glyph[y] & 1) ? '#' : '.';
    lines.push_back(line);
  }
  return lines;
}

// --- the fonts -------------------------------------------------------------------------------

TEST(VgaFont, TablesFromTheBiosImageHaveTheVgaShapes) {
  REQUIRE_FONT();
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(font->glyph16[0x00][y], 0x00) << y;
    EXPECT_EQ(font->glyph16[0xdb][y], 0xff) << y;
    // The lower half block covers the lower nine lines of sixteen on VGA.
    EXPECT_EQ(font->glyph16[0xdc][y], y < 7 ? 0x00 : 0xff) << y;
  }
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(font->glyph8[0x00][y], 0x00) << y;
    EXPECT_EQ(font->glyph8[0xdb][y], 0xff) << y;
    EXPECT_EQ(font->glyph8[0xdc][y], y < 4 ? 0x00 : 0xff) << y;
  }
}

TEST(VgaFont, FindsATableAtAnyOffsetAndNotOneOfAnotherHeight) {
  // A table of 14-line glyphs (the EGA font every VGA BIOS also carries) in front of a table
  // of 16-line glyphs at an odd offset.
  auto put_table = [](std::vector<std::uint8_t>& image, std::size_t at, int h) {
    for (int r = 0; r < h; ++r) {
      image[at + 0xdb * h + r] = 0xff;
      image[at + 0xdd * h + r] = 0xf0;
      image[at + 0xde * h + r] = 0x0f;
      image[at + 'A' * h + r] = 0x66;
    }
  };
  std::vector<std::uint8_t> image(20000, 0x00);
  put_table(image, 100, 14);
  put_table(image, 7001, 16);
  EXPECT_EQ(con::find_font_table(image.data(), image.size(), 16), 7001);
  EXPECT_EQ(con::find_font_table(image.data(), image.size(), 14), 100);
  EXPECT_EQ(con::find_font_table(image.data(), image.size(), 8), -1);
  EXPECT_EQ(con::find_font_table(image.data(), 4000, 16), -1);  // too short for a table
}

TEST(VgaFont, MissingOrWrongImageNamesThePackage) {
  const TempDir scratch;
  const std::string& dir = scratch.path;
  const std::string zeros = dir + "/zeros.bin";
  std::ofstream(zeros, std::ios::binary) << std::string(40000, '\0');
  for (const std::string& path : {dir + "/missing.bin", zeros}) {
    con::VgaFont font;
    std::string error;
    EXPECT_FALSE(con::load_vga_font(path, font, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("apt-get install vgabios"), std::string::npos) << error;
  }
}

// --- drawing the screen ----------------------------------------------------------------------

TEST(VgaScreen, GlyphsInNineDotCells) {
  REQUIRE_FONT();
  struct Case {
    std::uint8_t ch;
    bool ninth_repeats;
  };
  // Line-drawing characters C0h-DFh carry their eighth column into the ninth; B3h and BFh
  // (also line drawing) and everything else leave it blank.
  const Case cases[] = {{'A', false}, {0x01, false}, {0xb3, false}, {0xbf, false},
                        {0xc0, true}, {0xc4, true},  {0xc5, true},  {0xdb, true},
                        {0xdf, true}, {0xe0, false}, {0xfe, false}, {0xb0, false}};
  auto m = fresh_machine();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    m->video.cells[3 * con::kColumns + 10 + i] = con::make_cell(cases[i].ch, 0x1e);
  }
  const Picture p = draw(*m, *font);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cell_dots(p, *m, 10 + static_cast<int>(i), 3, colour(*m, 0xe), colour(*m, 1)),
              glyph_dots(font->glyph16[cases[i].ch], 16, cases[i].ninth_repeats))
        << "character " << int{cases[i].ch};
  }
  EXPECT_EQ(p.at(0, 0), colour(*m, 0));  // a blank cell in 07h is black
  EXPECT_EQ(colour(*m, 0xe), Pixel{0xffff55});
}

TEST(VgaScreen, FiftyRowModeUsesTheEightLineFont) {
  REQUIRE_FONT();
  auto m = fresh_machine();
  m->video.rows = 50;
  const std::uint8_t chars[] = {'g', 0xc9, 0xb1};
  for (int i = 0; i < 3; ++i)
    m->video.cells[49 * con::kColumns + 77 + i] = con::make_cell(chars[i], 0x4f);
  const Picture p = draw(*m, *font);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cell_dots(p, *m, 77 + i, 49, colour(*m, 0xf), colour(*m, 4)),
              glyph_dots(font->glyph8[chars[i]], 8, chars[i] == 0xc9))
        << int{chars[i]};
  }
}

TEST(VgaScreen, ColoursComeFromTheDacThroughTheAttributePalette) {
  REQUIRE_FONT();
  auto m = fresh_machine();
  m->video.cells[0] = con::make_cell(0xdb, 0x06);  // brown: DAC entry 20, not 6
  m->video.cells[1] = con::make_cell(' ', 0x70);   // light grey background: entry 7
  m->video.cells[2] = con::make_cell(0xdb, 0x0f);  // white: entry 63
  m->dac.rgb[20][0] = 63;
  m->dac.rgb[20][1] = 0;
  m->dac.rgb[20][2] = 32;
  m->dac.rgb[6][0] = 1;                                         // unused by the text colours
  m->dac.rgb[7][0] = m->dac.rgb[7][1] = m->dac.rgb[7][2] = 10;  // part way through a fade
  m->dac.rgb[63][0] = m->dac.rgb[63][1] = m->dac.rgb[63][2] = 0;
  const Picture p = draw(*m, *font);
  EXPECT_EQ(p.at(4, 8), Pixel{0xff0081});       // 63, 0, 32 -> 255, 0, 32*255/63
  EXPECT_EQ(p.at(9 + 4, 8), Pixel{0x282828});   // 10 -> 40
  EXPECT_EQ(p.at(18 + 4, 8), Pixel{0x000000});  // white faded out
}

TEST(VgaScreen, BlinkingCharactersAndTheCursorFollowTheirPhases) {
  REQUIRE_FONT();
  struct Case {
    int rows;
    con::CursorShape shape;
    con::BlinkPhase phase;
    int cursor_top, cursor_bottom;  // dot lines covered by the cursor, -1 for none
    bool foreground_shown;
  };
  using S = con::CursorShape;
  const Case cases[] = {
      {25, S::normal, {true, true}, 13, 14, true},    {25, S::normal, {false, true}, 13, 14, false},
      {25, S::normal, {true, false}, -1, -1, true},   {25, S::hidden, {true, true}, -1, -1, true},
      {25, S::solid, {true, true}, 0, 15, true},      {50, S::normal, {true, true}, 6, 7, true},
      {50, S::normal, {false, false}, -1, -1, false},
  };
  for (const Case& c : cases) {
    auto m = fresh_machine();
    m->video.rows = c.rows;
    m->video.cursor_shape = c.shape;
    m->video.cursor_x = 5;
    m->video.cursor_y = 2;
    m->video.cells[2 * con::kColumns + 5] = con::make_cell('W', 0x9e);  // blinking yellow on blue
    const Picture p = draw(*m, *font, c.phase);
    const int h = con::cell_height(c.rows);
    constexpr unsigned char kW = 'W';
    std::vector<std::string> expected =
        glyph_dots(h == 16 ? font->glyph16[kW] : font->glyph8[kW], h, false);
    for (int y = 0; y < h; ++y) {
      if (!c.foreground_shown) expected[y] = ".........";
      if (y >= c.cursor_top && y <= c.cursor_bottom) expected[y] = "#########";
    }
    EXPECT_EQ(cell_dots(p, *m, 5, 2, colour(*m, 0xe), colour(*m, 1)), expected)
        << c.rows << " rows, shape " << int(c.shape) << ", blink " << c.phase.blink_on
        << ", cursor " << c.phase.cursor_on;
  }
}

TEST(VgaScreen, BlinkPhasesOverTime) {
  // Characters blink at about 1.9 Hz, the cursor at twice that; both start visible.
  EXPECT_GT(con::kBlinkPeriodUs, 500'000u);
  EXPECT_LT(con::kBlinkPeriodUs, 560'000u);
  const std::uint64_t half_cursor = con::kCursorPeriodUs / 2;
  struct Case {
    std::uint64_t t;
    bool blink_on, cursor_on;
  };
  const Case cases[] = {{0, true, true},
                        {half_cursor - 1, true, true},
                        {half_cursor, true, false},
                        {2 * half_cursor, false, true},
                        {3 * half_cursor, false, false},
                        {4 * half_cursor + 1, true, true}};
  for (const Case& c : cases) {
    const con::BlinkPhase phase = con::blink_phase_at(c.t);
    EXPECT_EQ(phase.blink_on, c.blink_on) << c.t;
    EXPECT_EQ(phase.cursor_on, c.cursor_on) << c.t;
  }
  EXPECT_EQ(con::next_blink_change(0), half_cursor);
  EXPECT_EQ(con::next_blink_change(half_cursor), 2 * half_cursor);
}

// --- PNG files and text snapshots -------------------------------------------------------------

bool read_png(const std::string& path, int& width, int& height, std::vector<Pixel>& pixels) {
  support::PngPicture picture;
  if (!support::read_png(path, picture)) return false;
  width = picture.width;
  height = picture.height;
  pixels = std::move(picture.pixels);
  return true;
}

TEST(PngSnapshot, IsTheScreenWithBlinkingCharactersAndTheCursorShown) {
  REQUIRE_FONT();
  const TempDir scratch;
  const std::string& dir = scratch.path;
  for (int rows : {25, 50}) {
    auto m = fresh_machine();
    m->video.rows = rows;
    m->video.cells[0] = con::make_cell('Z', 0xcf);  // blinking
    m->video.cells[rows * con::kColumns - 1] = con::make_cell(0xc4, 0x2a);
    m->video.cursor_shape = con::CursorShape::normal;
    m->video.cursor_x = 40;
    m->video.cursor_y = 7;
    m->dac.rgb[4][1] = 40;
    m->clock.virtual_us = con::kBlinkPeriodUs / 2;  // the screen's own phase would be "off"
    const std::string path = dir + "/shot" + std::to_string(rows) + ".png";
    std::string error;
    ASSERT_TRUE(con::write_png_snapshot(*m, path, error)) << error;
    int w = 0;
    int h = 0;
    std::vector<Pixel> pixels;
    ASSERT_TRUE(read_png(path, w, h, pixels));
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 400);
    EXPECT_TRUE(pixels == draw(*m, *font, {true, true}).pixels) << rows << " rows";
  }
  std::string error;
  EXPECT_FALSE(con::write_png_snapshot(*fresh_machine(), dir + "/no/such/dir.png", error));
  EXPECT_NE(error.find("no/such/dir.png"), std::string::npos) << error;
}

TEST(TextSnapshot, ReadsBackWhatWasWritten) {
  auto m = fresh_machine();
  m->video.rows = 50;
  for (int i = 0; i < 50 * con::kColumns; ++i) {
    m->video.cells[i] =
        con::make_cell(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13));
  }
  m->video.cursor_x = 79;
  m->video.cursor_y = 49;
  m->video.cursor_shape = con::CursorShape::normal;
  m->bells = 3;
  m->dac.rgb[63][0] = 0x01;
  m->dac.rgb[20][2] = 0x3f;
  const std::string text = con::snapshot_text(*m);

  auto back = fresh_machine();
  std::string error;
  ASSERT_TRUE(con::read_text_snapshot(text, *back, error)) << error;
  EXPECT_EQ(back->video.rows, 50);
  EXPECT_EQ(back->video.cursor_x, 79);
  EXPECT_EQ(back->video.cursor_y, 49);
  EXPECT_EQ(back->video.cursor_shape, con::CursorShape::normal);
  EXPECT_EQ(back->bells, 3u);
  EXPECT_EQ(std::memcmp(back->video.cells, m->video.cells, 50 * con::kColumns * sizeof(con::cell)),
            0);
  EXPECT_EQ(std::memcmp(back->dac.rgb, m->dac.rgb, 64 * 3), 0);
  EXPECT_EQ(con::snapshot_text(*back), text);
}

TEST(TextSnapshot, RejectsWhatIsNotOne) {
  auto m = fresh_machine();
  m->video.cursor_shape = con::CursorShape::hidden;
  const std::string good = con::snapshot_text(*m);
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string bad[] = {
      "",
      replaced("TVKSNAP 1", "TVKSNAP 2"),
      replaced("rows 25", "rows 43"),
      replaced("cursor 0 0 off", "cursor 0 0 maybe"),
      replaced("palette 000000", "palette 004000"),  // 40h is not a 6-bit value
      replaced("cells\n0720", "cells\n07"),
      good.substr(0, good.size() - 4),  // no "end"
  };
  for (const std::string& text : bad) {
    std::string error;
    EXPECT_FALSE(con::read_text_snapshot(text, *fresh_machine(), error)) << text.substr(0, 60);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_TRUE(con::read_text_snapshot(good, *fresh_machine(), error)) << error;
}

// --- the window's keys -----------------------------------------------------------------------

TEST(WindowKeys, KeysBecomeDosCodes) {
  struct Case {
    SDL_Keycode sym;
    std::uint16_t mod;
    std::vector<int> codes;
  };
  const std::uint16_t num = KMOD_NUM;
  const Case cases[] = {
      {SDLK_RETURN, num, {13}},
      {SDLK_KP_ENTER, num, {13}},
      {SDLK_ESCAPE, num, {27}},
      {SDLK_BACKSPACE, num, {8}},
      {SDLK_TAB, num, {9}},
      {SDLK_TAB, num | KMOD_LSHIFT, {0, 15}},
      {SDLK_F1, num, {0, 59}},
      {SDLK_F6, num, {0, 64}},
      {SDLK_F10, num, {0, 68}},
      {SDLK_F1, num | KMOD_LSHIFT, {0, 84}},
      {SDLK_UP, num, {0, 72}},
      {SDLK_DOWN, num, {0, 80}},
      {SDLK_LEFT, num, {0, 75}},
      {SDLK_RIGHT, num, {0, 77}},
      {SDLK_HOME, num, {0, 71}},
      {SDLK_END, num, {0, 79}},
      {SDLK_PAGEUP, num, {0, 73}},
      {SDLK_PAGEDOWN, num, {0, 81}},
      {SDLK_INSERT, num, {0, 82}},
      {SDLK_DELETE, num, {0, 83}},
      {SDLK_HOME, num | KMOD_LCTRL, {0, 119}},
      {SDLK_END, num | KMOD_RCTRL, {0, 117}},
      {SDLK_a, num | KMOD_LCTRL, {1}},
      {SDLK_c, num | KMOD_LCTRL, {3}},
      {SDLK_z, num | KMOD_RCTRL, {26}},
      {SDLK_x, num | KMOD_LALT, {0, 45}},
      {SDLK_KP_8, 0, {0, 72}},
      {SDLK_KP_PERIOD, 0, {0, 83}},
      // Printable keys, and the keypad with Num Lock on, come as text input.
      {SDLK_a, num, {}},
      {SDLK_a, num | KMOD_LSHIFT, {}},
      {SDLK_SPACE, num, {}},
      {SDLK_KP_8, num, {}},
      // AltGr types characters, not Alt-keys.
      {SDLK_q, num | KMOD_RALT | KMOD_MODE, {}},
  };
  for (const Case& c : cases) {
    std::uint8_t out[2] = {0xee, 0xee};
    const std::size_t n = con::window_key_codes(c.sym, c.mod, out);
    EXPECT_EQ(std::vector<int>(out, out + n), c.codes) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
  }
}

TEST(WindowKeys, TextBecomesCodePage437) {
  std::uint8_t out[32];
  // e acute, pound, the shade block and the euro (which code page 437 lacks).
  const std::size_t n =
      con::window_text_codes("a \xc3\xa9\xc2\xa3\xe2\x96\x91\xe2\x82\xac~", out, sizeof out);
  EXPECT_EQ(std::vector<int>(out, out + n), (std::vector<int>{'a', ' ', 0x82, 0x9c, 0xb0, '~'}));
  EXPECT_EQ(con::window_text_codes("abc", out, 2), 2u);
}

// --- the window itself -----------------------------------------------------------------------

// A window display on SDL's dummy video driver (or the offscreen one), on the global machine that
// hang_up and the keyboard belong to.
class WindowDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (font_or_null() == nullptr) GTEST_SKIP() << "the vgabios package is not installed";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    con::machine_reset(false);
    con::machine.program_name = "tvktest";
    display_.reset(con::make_window_display());
    std::string error;
    for (const char* driver : {"dummy", "offscreen"}) {
      setenv("SDL_VIDEODRIVER", driver, 1);
      if (display_->open(con::machine, error)) {
        opened_ = true;
        break;
      }
    }
    if (!opened_) GTEST_SKIP() << "no SDL video driver: " << error;
    con::machine.display = display_.get();
  }
  void TearDown() override {
    if (opened_) display_->close(con::machine);
    con::machine.display = nullptr;
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  static SDL_Window* window() {
    for (Uint32 id = 1; id < 1000; ++id) {
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
  }
  static std::vector<int> typed() {
    std::vector<int> codes;
    while (!con::keyboard_empty(con::machine.keyboard)) {
      codes.push_back(con::keyboard_read(con::machine.keyboard));
    }
    return codes;
  }
  static void push_key(SDL_Keycode sym, Uint16 mod) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = sym;
    ev.key.keysym.mod = mod;
    SDL_PushEvent(&ev);
  }
  static void push_text(const char* utf8) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    std::strncpy(ev.text.text, utf8, sizeof ev.text.text - 1);
    SDL_PushEvent(&ev);
  }

  std::unique_ptr<con::Display> display_;
  bool opened_ = false;
};

TEST_F(WindowDisplayTest, TitledAfterTheProgramAndTakesKeys) {
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(w), "tvktest");
  display_->present(con::machine);

  push_text("h\xc3\xa9");
  push_key(SDLK_F1, KMOD_NUM);
  push_key(SDLK_c, KMOD_NUM | KMOD_LCTRL);
  push_key(SDLK_x, KMOD_NUM | KMOD_LALT);
  push_text("x");                               // the character of the Alt-key: not typed
  push_key(SDLK_RETURN, KMOD_NUM | KMOD_LALT);  // full screen, not a key
  push_text("!");
  display_->poll_input(con::machine, 0);
  EXPECT_EQ(typed(), (std::vector<int>{'h', 0x82, 0, 59, 3, 0, 45, '!'}));
  EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// The colour at a point of the picture (720x400 coordinates), read from the window.
Pixel window_pixel(SDL_Window* w, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  // The 4:3 picture fills the window's width or height, centred.
  const int pw = std::min(s->w, s->h * 4 / 3);
  const int ph = pw * 3 / 4;
  const int at_x = (s->w - pw) / 2 + x * pw / con::kScreenWidth;
  const int at_y = (s->h - ph) / 2 + y * ph / con::kScreenHeight;
  Uint32 px = 0;
  std::memcpy(
      &px, static_cast<const Uint8*>(s->pixels) + at_y * s->pitch + at_x * s->format->BytesPerPixel,
      s->format->BytesPerPixel);
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  SDL_GetRGB(px, s->format, &r, &g, &b);
  return Pixel{static_cast<Pixel>(r << 16 | g << 8 | b)};
}

TEST_F(WindowDisplayTest, ShowsChangesAndOnlyThen) {
  SDL_Window* w = window();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 25 * con::kColumns; ++i)
    con::machine.video.cells[i] = con::make_cell(' ', 0x1e);
  con::machine.video.cursor_x = 40;
  con::machine.video.cursor_y = 12;
  con::machine.video.cursor_shape = con::CursorShape::normal;  // lines 13-14, not the middle
  display_->present(con::machine);
  const int x = 40 * 9 + 4;
  const int y = 12 * 16 + 6;
  EXPECT_EQ(window_pixel(w, x, y), Pixel{0x0000aa});
  EXPECT_EQ(window_pixel(w, x + 9 * 2, y), Pixel{0x0000aa});

  // Something else drawn on the window stays while the screen does not change (the cursor's
  // own cell may change with its blinking).
  SDL_Surface* s = SDL_GetWindowSurface(w);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 255));
  display_->present(con::machine);
  EXPECT_EQ(window_pixel(w, x + 9 * 2, y), Pixel{0xff00ff});

  // A solid cursor covers the whole cell in its foreground colour while it shows; only its
  // cell is drawn again.
  con::machine.video.cursor_shape = con::CursorShape::solid;
  while (!con::blink_phase_at(con::clock_now_us(con::machine.clock)).cursor_on) SDL_Delay(5);
  display_->present(con::machine);
  EXPECT_EQ(window_pixel(w, x, y), Pixel{0xffff55});
  EXPECT_EQ(window_pixel(w, x + 9 * 2, y), Pixel{0xff00ff});

  // A changed cell is drawn.
  con::machine.video.cells[12 * con::kColumns + 42] = con::make_cell(' ', 0x4e);
  display_->present(con::machine);
  EXPECT_EQ(window_pixel(w, x + 9 * 2, y), Pixel{0xaa0000});
}

TEST_F(WindowDisplayTest, ClosingTheWindowHangsUp) {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  SDL_PushEvent(&ev);
  int status = -1;
  try {
    display_->poll_input(con::machine, 0);
  } catch (const con::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 129);
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(WindowDisplayTest, WaitingForKeysSleeps) {
  // A blinking character and the cursor keep the window busy redrawing, but only at the
  // blink's pace.
  con::machine.video.cells[0] = con::make_cell('B', 0x8f);
  con::machine.video.cursor_shape = con::CursorShape::normal;
  display_->present(con::machine);
  const double cpu = cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  display_->poll_input(con::machine, con::clock_now_us(con::machine.clock) + 600'000);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(wall, 0.59);
  EXPECT_LT(cpu_seconds() - cpu, wall / 2) << "poll_input spins";
  EXPECT_TRUE(typed().empty());
}

// --- a real program in a window ----------------------------------------------------------------

TEST(WindowUnderXvfb, TvkappOpensShowsItsMenuTakesKeysAndEnds) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  if (font_or_null() == nullptr) GTEST_SKIP() << "the vgabios package is not installed";
  const std::string program = std::string(TVK_BINARY_DIR) + "/application/tvkapp";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";

  const TempDir scratch;
  const std::string& dir = scratch.path;
  std::ofstream(dir + "/keys.txt")
      << "wait:1500 snap:" << dir << "/menu.txt snap:" << dir
      << "/menu.png Right wait:300 snap:" << dir << "/moved.txt Esc wait:500 Esc\n";
  // The graphics and message-bus libraries under SDL keep memory to the end of the process,
  // which a leak checker would blame on the program.
  const std::string command = "cd " + dir +
                              " && SDL_AUDIODRIVER=dummy "
                              "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                              "timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' " +
                              program + " --display=window --keys=keys.txt >out.txt 2>&1";
  const int rc = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  EXPECT_EQ(WEXITSTATUS(rc), 0) << read_file(dir + "/out.txt");

  const std::string menu = read_file(dir + "/menu.txt");
  const std::string moved = read_file(dir + "/moved.txt");
  EXPECT_NE(menu.find("ARTIST"), std::string::npos) << menu;
  EXPECT_NE(menu.find("MUSICIAN"), std::string::npos);
  EXPECT_FALSE(moved.empty());
  EXPECT_NE(moved, menu) << "the Right key did not move the highlight";
  int w = 0;
  int h = 0;
  std::vector<Pixel> pixels;
  ASSERT_TRUE(read_png(dir + "/menu.png", w, h, pixels));
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 400);
}

#if __has_include(<X11/Xlib.h>)

// A user at the keyboard of an X server: Xlib is loaded at run time, so the tests do not link
// it; keys go to the window as key events, and closing is the window manager's request.
class XUser {
 public:
  bool load() {
    lib_ = dlopen("libX11.so.6", RTLD_NOW);
    if (lib_ == nullptr) return false;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib_, name));
      return fn != nullptr;
    };
    return get(open_, "XOpenDisplay") && get(close_, "XCloseDisplay") &&
           get(fetch_name_, "XFetchName") && get(free_, "XFree") &&
           get(query_tree_, "XQueryTree") && get(intern_atom_, "XInternAtom") &&
           get(send_event_, "XSendEvent") && get(flush_, "XFlush") &&
           get(keycode_, "XKeysymToKeycode") && get(set_error_handler_, "XSetErrorHandler") &&
           (set_error_handler_(&ignore_error), true);
  }
  ~XUser() {
    disconnect();
    if (lib_ != nullptr) dlclose(lib_);
  }
  bool connect(const std::string& name) {
    display_ = open_(name.c_str());
    return display_ != nullptr;
  }
  // Before the server goes: Xlib ends a process whose server has gone.
  void disconnect() {
    if (display_ != nullptr) close_(display_);
    display_ = nullptr;
  }
  // Waits up to seconds for a window of that title.
  bool find_window(const char* title, int seconds) {
    for (int i = 0; i < seconds * 10 && window_ == 0; ++i) {
      window_ = find(DefaultRootWindow(display_), title);
      if (window_ == 0) usleep(100'000);
    }
    return window_ != 0;
  }
  void press(KeySym key, unsigned state = 0) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.display = display_;
      e.xkey.window = window_;
      e.xkey.root = DefaultRootWindow(display_);
      e.xkey.keycode = keycode_(display_, key);
      e.xkey.state = state;
      e.xkey.same_screen = True;
      send_event_(display_, window_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    flush_(display_);
    usleep(50'000);
  }
  void type(const std::string& text) {
    // Latin-1 keysyms are the characters; capitals are their letter keys with Shift.
    for (char c : text) press(static_cast<KeySym>(c), std::isupper(c) ? ShiftMask : 0);
  }
  void close_window() {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = intern_atom_(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(intern_atom_(display_, "WM_DELETE_WINDOW", False));
    send_event_(display_, window_, False, NoEventMask, &e);
    flush_(display_);
  }

 private:
  Window find(Window w, const char* title) {
    char* name = nullptr;
    if (fetch_name_(display_, w, &name) != 0 && name != nullptr) {
      const bool hit = std::strcmp(name, title) == 0;
      free_(name);
      if (hit) return w;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (query_tree_(display_, w, &root, &parent, &children, &n) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) found = find(children[i], title);
    if (children != nullptr) free_(children);
    return found;
  }

  // Xlib's own handler ends the process on any error, which would leave the server and the
  // program running; a failed request shows in the test's own checks instead.
  static int ignore_error(::Display*, XErrorEvent*) { return 0; }

  void* lib_ = nullptr;
  ::Display* display_ = nullptr;
  Window window_ = 0;
  ::Display* (*open_)(const char*) = nullptr;
  int (*close_)(::Display*) = nullptr;
  Status (*fetch_name_)(::Display*, Window, char**) = nullptr;
  int (*free_)(void*) = nullptr;
  Status (*query_tree_)(::Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  Atom (*intern_atom_)(::Display*, const char*, Bool) = nullptr;
  Status (*send_event_)(::Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush_)(::Display*) = nullptr;
  KeyCode (*keycode_)(::Display*, KeySym) = nullptr;
  int (*(*set_error_handler_)(int (*)(::Display*, XErrorEvent*)))(::Display*,
                                                                  XErrorEvent*) = nullptr;
};

// Waits up to seconds for the process to end; its wait status, or -1 (and it is killed).
int wait_for(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 10; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(100'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(WindowUnderXvfb, TypedKeysReachTvkappAndClosingTheWindowSavesWhatWasTyped) {
  XUser user;
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0 || !user.load()) {
    GTEST_SKIP() << "needs Xvfb and libX11";
  }
  if (font_or_null() == nullptr) GTEST_SKIP() << "the vgabios package is not installed";
  const std::string program = std::string(TVK_BINARY_DIR) + "/application/tvkapp";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "tvkapp is not built";

  const support::Xvfb xvfb;
  const std::string& display = xvfb.display;

  const TempDir scratch;
  const std::string& dir = scratch.path;
  const pid_t app = fork();
  if (app == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the libraries under SDL, as above
    if (std::freopen("out.txt", "w", stdout) == nullptr ||
        std::freopen("out.txt", "a", stderr) == nullptr) {
      _exit(127);
    }
    execl(program.c_str(), program.c_str(), "--display=window", nullptr);
    _exit(127);
  }

  bool found = user.connect(display) && user.find_window("tvkapp", 60);
  if (found) {
    // The keys wait in the keyboard buffer while the opening credits run.
    user.press(XK_Right);
    user.press(XK_Left);
    user.press(XK_Return);  // the artist's questions
    user.type("vx");
    user.press(XK_Return);
    user.type("Vexel");
    user.press(XK_BackSpace);
    user.type("l Two");
    user.press(XK_Return);
    // Closing the window while the application file is open (its answers still in the
    // stream's buffer): they are flushed and the file is closed.
    const std::string file = dir + "/vx-art.app";
    for (int i = 0; i < 600 && access(file.c_str(), F_OK) != 0; ++i) usleep(100'000);
    usleep(1'500'000);
    user.close_window();
  }
  const int status = wait_for(app, 60);
  user.disconnect();
  ASSERT_TRUE(found) << "no tvkapp window: " << read_file(dir + "/out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 129) << read_file(dir + "/out.txt");
  EXPECT_NE(read_file(dir + "/vx-art.app").find("Real Name           : Vexel Two\r\n"),
            std::string::npos)
      << read_file(dir + "/vx-art.app");
}

#endif

}  // namespace

#else

TEST(WindowDisplay, NotBuilt) {
  GTEST_SKIP() << "built without SDL2 and libpng";
}

#endif
