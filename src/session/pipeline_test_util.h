// Test rig for the picture pipeline: the session parts it needs, a host
// window for notifications, a control window with its surface, and JPEG
// fixtures made with the imaging layer.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/image/jpeg.h"
#include "session/pipeline.h"

namespace session::testing {

// A w x h colour picture in four solid quadrants (top-left, top-right,
// bottom-left, bottom-right; 0xRRGGBB), as JPEG bytes at quality 100.
inline std::vector<uint8_t> QuadrantJpeg(int w, int h, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
  image::Dib d;
  d.Allocate(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = y < h / 2 ? (x < w / 2 ? tl : tr) : (x < w / 2 ? bl : br);
      uint8_t* p = d.top_row(y) + x * 3;
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
    }
  std::vector<uint8_t> out;
  image::EncodeJpeg(d, 100, &out);
  return out;
}
inline std::vector<uint8_t> SolidJpeg(int w, int h, uint32_t c) { return QuadrantJpeg(w, h, c, c, c, c); }

struct Rig {
  LiveVideo video;
  PictureBuffers pictures;
  Motion motion;
  Snapshots snapshots;
  RecordingState rec;
  std::atomic<int32_t> auth{0};
  std::atomic<win::HWND> window{0};
  PipelineParts parts{video, pictures, motion, snapshots, rec, auth, window};
  PipelineBuffers scratch;
  win::HWND host = win::CreateWindow();
  std::shared_ptr<gdi::WindowSurface> surface;

  explicit Rig(int win_w = 400, int win_h = 300) {
    video.MainhWnd = host;
    video.CtrlIndex = 7;
    window = win::CreateWindow();
    surface = gdi::CreateWindowSurface(window.load(), win_w, win_h);
  }
  ~Rig() {
    gdi::DestroyWindowSurface(window.load());
    win::DestroyWindow(window.load());
    win::DestroyWindow(host);
  }
  void Run(const std::vector<uint8_t>& jpeg) { RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch); }
  // Messages posted to the host so far, as (message, wParam).
  std::vector<std::pair<uint32_t, uintptr_t>> Drain() {
    std::vector<std::pair<uint32_t, uintptr_t>> out;
    while (auto m = win::GetMessage(host, 0)) out.push_back({m->message, m->wParam});
    return out;
  }
  uint32_t Pixel(int x, int y) {
    std::vector<uint32_t> px;
    int32_t w, h;
    surface->CopyOut(&px, &w, &h);
    return px[size_t(y) * w + x];
  }
};

// Each channel within `tol` of the wanted 0xRRGGBB.
inline bool Near(uint32_t got, uint32_t want, int tol = 24) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > tol) return false;
  return true;
}

inline std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/tavik_image_" + std::to_string(::getpid()) + "_" + name;
}

// Decodes a JPEG file; empty Dib when missing or unreadable.
inline image::Dib LoadJpegFile(const std::string& path) {
  image::Dib d;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return d;
  std::vector<uint8_t> bytes(1 << 22);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  image::JpegInfo info;
  if (image::ReadJpegInfo(bytes.data(), bytes.size(), &info) != image::Status::kOk) return d;
  d.Allocate(info.width, info.height, info.bits);
  image::DecodeJpeg(bytes.data(), bytes.size(), d);
  return d;
}

}  // namespace session::testing
