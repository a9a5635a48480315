// A minimal PNG writer (8-bit RGB, stored deflate blocks): enough to save the
// viewer's window without another library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace view {

// pixels: width*height 0x00RRGGBB values, top row first. False when the file
// cannot be written.
bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

}  // namespace view
