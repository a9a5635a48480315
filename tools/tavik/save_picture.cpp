#include "save_picture.h"

#include <cstdio>
#include <vector>

#include "session/snapshot.h"

namespace shell {

long SaveLastPicture(session::PictureBuffers& pictures, const std::string& path, int wait_ms) {
  std::vector<uint8_t> bytes(session::PictureBuffers::kLastJpegSize);
  long n = session::CopyLastPicture(pictures, bytes, wait_ms);
  if (n <= 0) return 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  bool ok = std::fwrite(bytes.data(), 1, size_t(n), f) == size_t(n);
  ok = std::fclose(f) == 0 && ok;
  return ok ? n : -1;
}

}  // namespace shell
