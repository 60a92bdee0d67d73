// The built-in bitmap font of the canvases: one 5 x 7 glyph for each printable
// ASCII character (32 to 126), drawn for this project. A glyph row is 5 bits,
// the leftmost column in bit 4; row 0 is the top row.
#pragma once

#include <array>
#include <cstdint>

namespace rivula::ui {

inline constexpr int GLYPH_WIDTH = 5;
inline constexpr int GLYPH_HEIGHT = 7;
inline constexpr int GLYPH_ADVANCE = 6;  // columns from one character to the next

using Glyph = std::array<std::uint8_t, GLYPH_HEIGHT>;

// The glyph of a character; characters outside 32..126 show as '?'.
const Glyph& glyph(char c);

}  // namespace rivula::ui
