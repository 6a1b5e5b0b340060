#include "console/char_generator.h"

#include <cstring>

namespace con {

void char_generator_load(CharGenerator& g, const std::uint8_t* font, int glyphs, int height) {
  char_generator_reset(g);
  if (height < 1 || height > kMaxGlyphRows || (glyphs != 256 && glyphs != 512)) return;
  for (int i = 0; i < glyphs; ++i)
    std::memcpy(g.rows[i], font + static_cast<std::size_t>(i) * height,
                static_cast<std::size_t>(height));
  g.height = height;
  g.glyphs = glyphs;
}

void char_generator_reset(CharGenerator& g) {
  ++g.loads;
  g.height = 0;
  g.glyphs = 256;
  std::memset(g.rows, 0, sizeof g.rows);
}

}  // namespace con
