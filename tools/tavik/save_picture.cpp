#include "save_picture.h"

#include <cstdio>
#include <vector>

#include "platform/sys/clock.h"

namespace shell {

long SaveLastPicture(session::PictureBuffers& pictures, const std::string& path, int wait_ms) {
  for (int waited = 0; pictures.m_bLastJpegBusy.load() != 0 && waited < wait_ms; waited += 20) sys::Sleep(20);
  std::vector<uint8_t> bytes;
  {
    std::lock_guard<std::mutex> lock(pictures.mu);
    if (pictures.m_bLastJpegBusy.load() != 0) return 0;
    size_t n = size_t(pictures.m_lLastJpegLen.load());
    if (n > session::PictureBuffers::kLastJpegSize) n = session::PictureBuffers::kLastJpegSize;
    bytes.assign(pictures.m_byLastJpeg.get(), pictures.m_byLastJpeg.get() + n);
  }
  if (bytes.empty()) return 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? long(bytes.size()) : -1;
}

}  // namespace shell
