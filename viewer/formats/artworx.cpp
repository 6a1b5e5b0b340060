// ArtWorx (ADF): a version byte, a 64-colour EGA table (6 bits a component) of which the
// attribute colours take their usual entries, an 8x16 font of 256 glyphs, then the cells of
// a picture 80 columns wide, with bright backgrounds in place of blink.
#include "viewer/formats/picture.h"

namespace view {

using namespace picture_detail;

namespace {
constexpr std::size_t kPaletteAt = 1, kPaletteSize = 64 * 3;
constexpr std::size_t kFontAt = kPaletteAt + kPaletteSize, kFontHeight = 16;
constexpr std::size_t kCellsAt = kFontAt + 256 * kFontHeight;
constexpr int kWidth = 80;
}  // namespace

bool load_artworx(std::string_view data, Picture& picture, std::string& error) {
  start(picture, kWidth);
  if (data.size() < kCellsAt) {
    error = "ArtWorx picture cut short before its cells (" + std::to_string(data.size()) +
            " bytes; its palette and font take " + std::to_string(kCellsAt) + ")";
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  if (!load_bin(data.substr(kCellsAt), kWidth, picture, error)) {
    error = "ArtWorx picture without a single cell";
    return false;
  }
  palette_from_ega64(bytes + kPaletteAt, picture);
  picture.font_height = kFontHeight;
  picture.font.assign(bytes + kFontAt, bytes + kCellsAt);
  picture.ice = true;
  return true;
}

}  // namespace view
