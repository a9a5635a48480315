// The viewer's screenshots as PNG files, encoded by libpng and written as
// every tool writes a file (whole, regular files only).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace view {

// rgb: width*height pixels, 3 bytes each (R, G, B), top row first. False with
// the reason in *error.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
              std::string* error);

}  // namespace view
