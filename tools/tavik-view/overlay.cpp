/*
 * Builds status text and paints it into a BGR picture. StatusLines formats the frame rate and
 * state, then has Wrap break that text and the cause into lines. DrawStatus takes such lines,
 * darkens a band over the top rows and sets white pixels from the font's glyph bitmaps. The two
 * share no state; the caller carries the lines from one to the other.
 */
#include "overlay.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/font.h"

namespace view {
namespace {

// Splits at spaces so that no line is longer than `columns` (a word longer
// than that is cut).
void Wrap(const std::string& text, size_t columns, std::vector<std::string>* out) {
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // The pending line goes out first so the text stays in order. With 8 columns a 20-letter word
    // gives two pieces of 8, and the last 4 letters can still share a line with the next word.
    while (word.size() > columns) {
      if (!line.empty()) out->push_back(line), line.clear();
      out->push_back(word.substr(0, columns));
      word.erase(0, columns);
    }
    if (!line.empty() && line.size() + 1 + word.size() > columns) out->push_back(line), line.clear();
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out->push_back(line);
}

}  // namespace

std::vector<std::string> StatusLines(const std::string& state, const std::string& cause, double frame_rate,
                                     int columns) {
  char head[64];
  std::snprintf(head, sizeof head, "%.1f fps  %s", frame_rate, state.c_str());
  std::vector<std::string> lines;
  // The floor of 8 also keeps Wrap finite: with 0 columns its cutting loop would erase nothing and
  // never end.
  Wrap(head, size_t(std::max(columns, 8)), &lines);
  if (!cause.empty()) Wrap(cause, size_t(std::max(columns, 8)), &lines);
  return lines;
}

void DrawStatus(std::vector<uint8_t>& bgr, int width, int height, const std::vector<std::string>& lines) {
  const int band = std::min(height, int(lines.size()) * gdi::kCellHeight + 2);
  for (int y = 0; y < band; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
      p[0] = uint8_t(p[0] / 4), p[1] = uint8_t(p[1] / 4), p[2] = uint8_t(p[2] / 4);  // darkened, still seen
    }
  for (size_t l = 0; l < lines.size(); ++l) {
    const int top = 1 + int(l) * gdi::kCellHeight + gdi::kGlyphTop;
    for (size_t k = 0; k < lines[l].size(); ++k) {
      const uint8_t* glyph = gdi::Glyph(static_cast<unsigned char>(lines[l][k]));
      const int left = 2 + int(k) * gdi::kCellWidth + gdi::kGlyphLeft;
      for (int gy = 0; gy < gdi::kGlyphHeight; ++gy)
        for (int gx = 0; gx < gdi::kGlyphWidth; ++gx) {
          const int x = left + gx, y = top + gy;
          // Bit 4 is the leftmost glyph column. Pixels past the right or bottom edge are skipped,
          // because their index would fall in the next row or beyond the buffer.
          if (!(glyph[gy] & (0x10 >> gx)) || x >= width || y >= height) continue;
          uint8_t* p = &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
          p[0] = p[1] = p[2] = 255;
        }
    }
  }
}

}  // namespace view
