// The window display: the text screen drawn with the VGA font into a 720x400 picture, shown
// in an SDL window at the 4:3 shape of a VGA monitor (F12 switches to square pixels),
// Alt+Enter for full screen. Only rows that changed are drawn again, and the window is only
// presented when something on it changed.
#include "console/display/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/display.h"
#include "console/display/vga_font.h"
#include "console/display/vga_font_screen.h"
#include "console/display/window_beep.h"
#include "console/display/window_keys.h"
#include "console/machine.h"
#include "console/platform.h"

namespace con {

namespace {

// The window's first size: the largest of these that fits on the desktop.
struct WindowSize {
  int w, h;
};
constexpr WindowSize kSizes43[] = {{1600, 1200}, {1067, 800}, {720, 540}};

class WindowDisplay final : public Display {
 public:
  bool open(const Machine& m, std::string& error) override;
  void present(const Machine& m) override;
  void poll_input(Machine& m, std::uint64_t deadline_us) override;
  void close(const Machine& m) override;
  ~WindowDisplay() override { teardown(); }

 private:
  bool handle(Machine& m, const SDL_Event& ev);
  void repaint(int first_line = 0, int end_line = kScreenHeight);
  void place(int out_w, int out_h, SDL_Rect& dest) const;
  void teardown();

  const VgaFont* font_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;     // the 720x400 picture
  SDL_Texture* prescaled_ = nullptr;  // the picture at whole multiples, for sharp scaling
  int prescaled_w_ = 0;
  int prescaled_h_ = 0;
  bool prescaled_stale_ = true;  // lost or never filled: copy the whole picture again
  bool video_started_ = false;
  WindowBeep beep_;
  std::vector<Pixel> pixels_ = std::vector<Pixel>(kScreenWidth * kScreenHeight);

  // What the picture shows now, to draw only what changed.
  bool drawn_ = false;
  cell shown_cells_[kMaxRows * kColumns] = {};
  Pixel shown_colours_[16] = {};
  int shown_rows_ = 0;
  int shown_cursor_x_ = -1;
  int shown_cursor_y_ = -1;
  bool shown_cursor_ = false;
  CursorShape shown_shape_ = CursorShape::hidden;
  BlinkPhase shown_phase_;
  bool shown_blink_bit_ = true;  // attribute bit 7 blinked (else: bright backgrounds)
  bool animated_ = false;        // blinking characters or a cursor on screen
  std::uint32_t rung_bells_ = 0;

  bool square_pixels_ = false;
  bool full_screen_ = false;
  bool swallow_text_ = false;  // the key just handled also sends text input (Alt-letters)
};

bool WindowDisplay::open(const Machine& m, std::string& error) {
  font_ = vga_font(error);
  if (font_ == nullptr) return false;
  // The platform handles SIGINT and SIGTERM itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  video_started_ = true;
  // SDL falls back to drivers that show nothing when there is no display; those only when
  // asked for by name (as the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || SDL_strcmp(asked, driver) != 0)) {
    error = "cannot open a window: no X11 or Wayland display to open it on";
    teardown();
    return false;
  }

  WindowSize size = kSizes43[std::size(kSizes43) - 1];
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    for (const WindowSize& s : kSizes43) {
      if (s.w <= usable.w * 9 / 10 && s.h <= usable.h * 9 / 10) {
        size = s;
        break;
      }
    }
  }
  const std::string title = m.program_name.empty() ? "tvk" : m.program_name;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (window_ != nullptr && renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) {
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                kScreenWidth, kScreenHeight);
  }
  if (screen_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    teardown();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
  SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  drawn_ = false;
  rung_bells_ = m.bells;
  return true;
}

void WindowDisplay::teardown() {
  beep_.close();
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (screen_ != nullptr) SDL_DestroyTexture(screen_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  prescaled_ = nullptr;
  screen_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

void WindowDisplay::close(const Machine&) {
  teardown();
}

void WindowDisplay::present(const Machine& m) {
  if (screen_ == nullptr) return;
  if (m.bells != rung_bells_) {
    rung_bells_ = m.bells;
    beep_.ring();
  }

  const BlinkPhase phase = blink_phase_at(clock_now_us(m.clock));
  Pixel colours[16];
  attribute_colours(m.dac, colours);
  const int rows = std::clamp(m.video.rows, 1, kMaxRows);
  const bool cursor_shape_shown = m.video.cursor_shape != CursorShape::hidden;
  const bool cursor = cursor_shape_shown && phase.cursor_on;
  const bool blink_bit = blink_enabled(m.attribute);
  const bool everything = !drawn_ || rows != shown_rows_ || blink_bit != shown_blink_bit_ ||
                          std::memcmp(colours, shown_colours_, sizeof colours) != 0;
  const bool cursor_moved = cursor != shown_cursor_ || m.video.cursor_shape != shown_shape_ ||
                            m.video.cursor_x != shown_cursor_x_ ||
                            m.video.cursor_y != shown_cursor_y_;
  const bool blink_turned = phase.blink_on != shown_phase_.blink_on;

  int first = rows;
  int last = -1;
  bool any_blink = false;
  for (int r = 0; r < rows; ++r) {
    const cell* now = m.video.cells + r * kColumns;
    cell* shown = shown_cells_ + r * kColumns;
    bool row_blinks = false;
    for (int c = 0; c < kColumns; ++c)
      row_blinks = row_blinks || attr_blink(cell_attr(now[c]), blink_bit);
    any_blink = any_blink || row_blinks;
    const bool dirty = everything || (blink_turned && row_blinks) ||
                       std::memcmp(now, shown, kColumns * sizeof(cell)) != 0 ||
                       (cursor_moved && (r == m.video.cursor_y || r == shown_cursor_y_));
    if (!dirty) continue;
    std::memcpy(shown, now, kColumns * sizeof(cell));
    first = std::min(first, r);
    last = r;
  }
  animated_ = any_blink || cursor_shape_shown;
  shown_phase_ = phase;
  shown_blink_bit_ = blink_bit;
  if (last < 0) return;

  draw_text_rows(m, *font_, BlinkPhase{phase.blink_on, cursor}, colours, pixels_.data(), first,
                 last + 1);
  const int height = cell_height(rows);
  const SDL_Rect changed{0, first * height, kScreenWidth, (last + 1 - first) * height};
  SDL_UpdateTexture(screen_, &changed, pixels_.data() + changed.y * kScreenWidth,
                    kScreenWidth * static_cast<int>(sizeof(Pixel)));
  drawn_ = true;
  shown_rows_ = rows;
  std::memcpy(shown_colours_, colours, sizeof colours);
  shown_cursor_ = cursor;
  shown_shape_ = m.video.cursor_shape;
  shown_cursor_x_ = m.video.cursor_x;
  shown_cursor_y_ = m.video.cursor_y;
  repaint(changed.y, changed.y + changed.h);
}

// Where the picture goes in a window of that size: centred, as large as fits in the chosen
// shape, at a whole multiple when square pixels fit one.
void WindowDisplay::place(int out_w, int out_h, SDL_Rect& dest) const {
  int w = 0;
  int h = 0;
  if (square_pixels_) {
    const int n = std::min(out_w / kScreenWidth, out_h / kScreenHeight);
    if (n >= 1) {
      w = kScreenWidth * n;
      h = kScreenHeight * n;
    } else {
      w = std::min(out_w, out_h * kScreenWidth / kScreenHeight);
      h = w * kScreenHeight / kScreenWidth;
    }
  } else {
    w = std::min(out_w, out_h * 4 / 3);
    h = w * 3 / 4;
  }
  dest = {(out_w - w) / 2, (out_h - h) / 2, std::max(w, 1), std::max(h, 1)};
}

// The picture goes up to whole multiples of its pixels without smoothing, then to its place
// with smoothing, so no dot is ever blurred by more than one pixel of the window. Only the
// picture's lines first_line to end_line-1 changed since the last repaint.
void WindowDisplay::repaint(int first_line, int end_line) {
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) {
    return;
  }
  SDL_Rect dest;
  place(out_w, out_h, dest);
  const int kx = (dest.w + kScreenWidth - 1) / kScreenWidth;
  const int ky = (dest.h + kScreenHeight - 1) / kScreenHeight;
  SDL_Texture* source = screen_;
  const bool exact = dest.w == kx * kScreenWidth && dest.h == ky * kScreenHeight;
  if (!exact && SDL_RenderTargetSupported(renderer_)) {
    if (prescaled_ == nullptr || prescaled_w_ != kx * kScreenWidth ||
        prescaled_h_ != ky * kScreenHeight) {
      if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
      prescaled_w_ = kx * kScreenWidth;
      prescaled_h_ = ky * kScreenHeight;
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                     prescaled_w_, prescaled_h_);
      if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
      prescaled_stale_ = true;
    }
    if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
      if (prescaled_stale_) {
        first_line = 0;
        end_line = kScreenHeight;
      }
      const SDL_Rect from{0, first_line, kScreenWidth, end_line - first_line};
      const SDL_Rect to{0, first_line * ky, prescaled_w_, (end_line - first_line) * ky};
      if (from.h > 0) SDL_RenderCopy(renderer_, screen_, &from, &to);
      SDL_SetRenderTarget(renderer_, nullptr);
      prescaled_stale_ = false;
      source = prescaled_;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &dest);
  SDL_RenderPresent(renderer_);
}

// Handles one event; true when it typed a key.
bool WindowDisplay::handle(Machine& m, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      hang_up(129);
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) hang_up(129);
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
          ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (drawn_) repaint(0, 0);
      }
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      prescaled_stale_ = true;
      drawn_ = false;  // the picture's texture may be lost too
      present(m);
      return false;
    case SDL_KEYDOWN: {
      swallow_text_ = false;
      const SDL_Keycode sym = ev.key.keysym.sym;
      const std::uint16_t mod = ev.key.keysym.mod;
      if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0) {
        if (ev.key.repeat == 0) {
          full_screen_ = !full_screen_;
          SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          SDL_ShowCursor(full_screen_ ? SDL_DISABLE : SDL_ENABLE);
        }
        return false;
      }
      if (sym == SDLK_F12 && (mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)) == 0) {
        if (ev.key.repeat == 0) {
          square_pixels_ = !square_pixels_;
          if (drawn_) repaint(0, 0);
        }
        return false;
      }
      std::uint8_t codes[2];
      const std::size_t n = window_key_codes(sym, mod, codes);
      if (n == 0) return false;
      // A character key with Ctrl or Alt held may still send its character as text input.
      swallow_text_ = sym >= SDLK_SPACE && sym < SDLK_DELETE;
      machine_type_key(m, codes, n);
      return true;
    }
    case SDL_TEXTINPUT: {
      if (swallow_text_) {
        swallow_text_ = false;
        return false;
      }
      std::uint8_t codes[sizeof ev.text.text];
      const std::size_t n = window_text_codes(ev.text.text, codes, sizeof codes);
      for (std::size_t i = 0; i < n; ++i) machine_type_key(m, &codes[i], 1);
      return n > 0;
    }
    default:
      return false;
  }
}

void WindowDisplay::poll_input(Machine& m, std::uint64_t deadline_us) {
  if (screen_ == nullptr) return;
  bool typed = false;
  for (;;) {
    const std::uint64_t now = clock_now_us(m.clock);
    const bool just_look = typed || deadline_us == 0 || now >= deadline_us;
    SDL_Event ev;
    bool got = false;
    if (just_look) {
      got = SDL_PollEvent(&ev) != 0;
    } else {
      // Sleep until an event, the deadline or the next change of the blinking, whichever
      // comes first.
      const std::uint64_t wake =
          animated_ ? std::min(deadline_us, next_blink_change(now)) : deadline_us;
      const std::uint64_t ms = std::min<std::uint64_t>((wake - now + 999) / 1000, 1000);
      got = SDL_WaitEventTimeout(&ev, static_cast<int>(ms)) != 0;
    }
    if (got) {
      typed = handle(m, ev) || typed;
      continue;
    }
    if (animated_) {
      // Between the program's own frames only the blinking changes the picture.
      const BlinkPhase phase = blink_phase_at(clock_now_us(m.clock));
      if (phase.blink_on != shown_phase_.blink_on || phase.cursor_on != shown_phase_.cursor_on) {
        present(m);
      }
    }
    if (just_look) return;
  }
}

}  // namespace

Display* make_window_display() {
  return new WindowDisplay;
}

}  // namespace con
