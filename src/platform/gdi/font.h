// The built-in bitmap font: printable ASCII in cells of 7 x 13 pixels, each
// glyph 5 x 7 pixels placed at (1, 3) in its cell.
#pragma once
#include <cstdint>

namespace gdi {

constexpr int kCellWidth = 7;
constexpr int kCellHeight = 13;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphLeft = 1;
constexpr int kGlyphTop = 3;

// Rows of the glyph for character c, top first; bit 4 is the leftmost pixel.
// Characters outside 0x20..0x7E get the glyph of '?'.
const uint8_t* Glyph(unsigned char c);

}  // namespace gdi
