#include "console/display/png_snapshot.h"

#include <png.h>

#include <cstdint>
#include <vector>

#include "console/machine.h"

namespace con {

bool write_png_pixels(const std::string& path, const Pixel* pixels, int width, int height,
                      std::string& error) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
    rgb[i * 3] = static_cast<std::uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool write_png_cells_picture(const Machine& m, const cell* cells, int rows, int columns,
                             const std::string& path, std::string& error) {
  const VgaFont* font = vga_font(error);
  if (font == nullptr) return false;
  const int width = columns * kCellWidth;
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * rows * 16);
  draw_cells(m, *font, cells, rows, columns, pixels.data());
  return write_png_pixels(path, pixels.data(), width, rows * 16, error);
}

bool write_png_snapshot(const Machine& m, const std::string& path, std::string& error) {
  const VgaFont* font = vga_font(error);
  if (font == nullptr) return false;
  std::vector<Pixel> pixels(kScreenWidth * kScreenHeight);
  draw_text_screen(m, *font, BlinkPhase{}, pixels.data());
  return write_png_pixels(path, pixels.data(), kScreenWidth, kScreenHeight, error);
}

}  // namespace con
