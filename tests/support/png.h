// A PNG file read back into 0xRRGGBB pixels, for the tests of PNG snapshots and exports.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // row-major, 0x00RRGGBB
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// False when the file is not a PNG that libpng reads.
inline bool read_png(const std::string& path, PngPicture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(rgb.size() / 3);
  for (std::size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] =
        std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  return true;
}

}  // namespace support
