#include "session/snapshot.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace session {
namespace {

std::mutex g_reg_mu;
std::map<int32_t, std::span<uint8_t>> g_buffers;

// Waits up to wait_ms while the stream thread is rewriting the last picture
// (or none has come yet). Sleeps in 1 ms steps rather than spinning.
bool WaitNotBusy(const PictureBuffers& pictures, int wait_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(wait_ms, 0));
  while (pictures.m_bLastJpegBusy.load() == 1) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

void HandOnPicture(PictureBuffers& pictures, const uint8_t* bytes, size_t len) {
  if (!bytes) len = 0;
  std::lock_guard<std::mutex> lock(pictures.mu);
  const size_t n = std::min(len, PictureBuffers::kJpegSize);
  if (n) std::memcpy(pictures.m_byJpeg.get(), bytes, n);
  pictures.jpeg_len = n;
  if (len <= PictureBuffers::kLastJpegSize) {
    pictures.m_bLastJpegBusy = 1;
    if (len) std::memcpy(pictures.m_byLastJpeg.get(), bytes, len);
    pictures.m_lLastJpegLen = static_cast<int32_t>(len);
    pictures.m_bLastJpegBusy = 0;
  }
}

long CopyLastPicture(PictureBuffers& pictures, std::span<uint8_t> out, int wait_ms) {
  if (!WaitNotBusy(pictures, wait_ms)) return 0;
  std::lock_guard<std::mutex> lock(pictures.mu);  // the hand-on writes under it
  const int32_t len = pictures.m_lLastJpegLen.load();
  if (len <= 0 || size_t(len) > out.size()) return 0;
  std::memcpy(out.data(), pictures.m_byLastJpeg.get(), size_t(len));
  return len;
}

bool RegisterCaptureBuffer(int32_t token, std::span<uint8_t> buffer) {
  if (token == 0 || buffer.empty()) return false;
  std::lock_guard<std::mutex> lock(g_reg_mu);
  g_buffers[token] = buffer;
  return true;
}

void UnregisterCaptureBuffer(int32_t token) {
  std::lock_guard<std::mutex> lock(g_reg_mu);
  g_buffers.erase(token);
}

CaptureExResult CaptureToRegistered(PictureBuffers& pictures, int32_t token, int32_t buf_len, int wait_ms) {
  {
    std::lock_guard<std::mutex> lock(g_reg_mu);
    if (!g_buffers.count(token)) return {false, 0};
  }
  WaitNotBusy(pictures, wait_ms);
  // The registry lock is held over the copy, so the buffer cannot be
  // unregistered (and freed) under it.
  std::lock_guard<std::mutex> lock(g_reg_mu);
  auto it = g_buffers.find(token);
  if (it == g_buffers.end()) return {false, 0};
  if (buf_len < 0 || size_t(buf_len) > it->second.size()) return {true, 0};
  return {true, CopyLastPicture(pictures, it->second.first(size_t(buf_len)), 0)};
}

}  // namespace session
