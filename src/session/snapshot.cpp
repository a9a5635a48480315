#include "session/snapshot.h"

#include <algorithm>
#include <cstring>

namespace session {

void HandOnPicture(PictureBuffers& pictures, const uint8_t* bytes, size_t len) {
  std::lock_guard<std::mutex> lock(pictures.mu);
  size_t n = std::min(len, PictureBuffers::kJpegSize);
  if (n) std::memcpy(pictures.m_byJpeg.get(), bytes, n);
  pictures.jpeg_len = n;
  if (len <= PictureBuffers::kLastJpegSize) {
    pictures.m_bLastJpegBusy = 1;
    if (len) std::memcpy(pictures.m_byLastJpeg.get(), bytes, len);
    pictures.m_lLastJpegLen = static_cast<int32_t>(len);
    pictures.m_bLastJpegBusy = 0;
  }
}

long CopyLastPicture(PictureBuffers&, std::span<uint8_t>, int) { return 0; }
void RegisterCaptureBuffer(int32_t, std::span<uint8_t>) {}
void UnregisterCaptureBuffer(int32_t) {}
CaptureExResult CaptureToRegistered(PictureBuffers&, int32_t, int32_t, int) { return {false, 0}; }

}  // namespace session
