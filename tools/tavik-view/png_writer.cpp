/*
 * Encodes an RGB picture to PNG in memory with libpng's simplified API, then writes the bytes
 * through OutputFile, so an encoding failure is reported before the output is opened.
 */
#include "png_writer.h"

#include <png.h>

#include "output_file.h"

namespace view {

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
              std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer libpng writes nothing and just reports the needed size in `size`; the
  // second call fills a buffer of that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    *error = std::string("cannot encode the PNG: ") + image.message;
    return false;
  }
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    *error = std::string("cannot encode the PNG: ") + image.message;
    return false;
  }
  png.resize(size);
  auto file = tools::OutputFile::Open(path, error);
  return file && file->Write(png, error) && file->Commit(error);
}

}  // namespace view
