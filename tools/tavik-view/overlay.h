// The viewer's status lines drawn over the picture: light text on a dark
// band at the top, in the library's built-in bitmap font, wrapped to the
// picture's width.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace view {

// `bgr`: width x height pixels, 3 bytes each, top row first.
void DrawStatus(std::vector<uint8_t>& bgr, int width, int height, const std::vector<std::string>& lines);

// The lines for a state, its cause and the frame rate, wrapped to `columns`.
std::vector<std::string> StatusLines(const std::string& state, const std::string& cause, double frame_rate,
                                     int columns);

}  // namespace view
