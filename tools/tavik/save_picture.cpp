/*
 * Copies the last picture into memory before opening the output, so having no picture returns 0
 * and leaves path untouched; failing to open, write or commit returns -1.
 */
#include "save_picture.h"

#include <cstdio>
#include <vector>

#include "output_file.h"
#include "session/snapshot.h"

namespace shell {

long SaveLastPicture(session::PictureBuffers& pictures, const std::string& path, int wait_ms,
                     std::string* error) {
  std::vector<uint8_t> bytes(session::PictureBuffers::kLastJpegSize);
  long n = session::CopyLastPicture(pictures, bytes, wait_ms);
  if (n <= 0) return 0;
  auto file = tools::OutputFile::Open(path, error);
  if (!file || !file->Write(std::span<const uint8_t>(bytes.data(), size_t(n)), error) || !file->Commit(error))
    return -1;
  return n;
}

}  // namespace shell
