// Shared pieces of the recording tests: a temporary directory, synthetic
// pictures in the pipeline's form (bottom-up rows), and a fixture that drives
// session::RecordingStep with a fake clock and a fake free-space source and
// reads the notifications posted to its host window.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/avi/probe_testing.h"
#include "platform/image/bitmap_info.h"
#include "platform/sys/debug.h"
#include "platform/win/window.h"
#include "session/recording_state.h"
#include "session/recording_step.h"
#include "session/video_state.h"

namespace rectest {

namespace fs = std::filesystem;

struct TempDir {
  fs::path dir;
  TempDir() {
    char tmpl[] = "/tmp/tavik_rec_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

// A picture as the pipeline hands it on: header, palette (8 bits) and rows.
struct Picture {
  BITMAPINFOHEADER bmi;
  std::vector<RGBQUAD> palette;
  std::vector<uint8_t> px;

  // A moving gradient, so that frames differ; `noise` makes it hard to
  // compress (large frames).
  static Picture Make(int w, int h, int bits = 24, int seed = 0, bool noise = false) {
    Picture p;
    p.bmi.biWidth = w;
    p.bmi.biHeight = h;
    p.bmi.biBitCount = uint16_t(bits);
    const uint32_t stride = DibStride(w, uint16_t(bits));
    p.bmi.biSizeImage = stride * uint32_t(h);
    p.px.resize(p.bmi.biSizeImage);
    uint32_t r = 2463534242u + uint32_t(seed);
    for (int y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < stride; ++x) {
        uint8_t v = uint8_t(x + y * 3 + seed * 5);
        if (noise) {
          r ^= r << 13, r ^= r >> 17, r ^= r << 5;
          v = uint8_t(r);
        }
        p.px[y * stride + x] = v;
      }
    }
    if (bits == 8) {
      p.bmi.biClrUsed = 256;
      p.palette.resize(256);
      for (int i = 0; i < 256; ++i) p.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    return p;
  }
};

// A performance counter that moves on by one slot (1/30 s) at each reading:
// pictures offered in a quick loop then each take a slot of their own, as
// from a camera of 30 pictures a second.
inline void OneSlotPerPicture(session::RecordingEnv& env) {
  constexpr int64_t kFreq = 30000;
  env.QueryPerformanceFrequency = [](int64_t* f) {
    *f = kFreq;
    return true;
  };
  env.QueryPerformanceCounter = [now = int64_t(0)](int64_t* c) mutable {
    *c = now += kFreq / 30;
    return true;
  };
}

class RecordingFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kCtrlIndex = 7;
  static constexpr int64_t kFreq = 1000000;  // fake counter: microseconds

  void SetUp() override {
    host_ = win::CreateWindow();
    video.MainhWnd = host_;
    video.CtrlIndex = kCtrlIndex;
    video.Status = 1;
    rec.env.QueryPerformanceFrequency = [this](int64_t* f) {
      *f = kFreq;
      return freq_ok;
    };
    rec.env.QueryPerformanceCounter = [this](int64_t* c) {
      *c = now_us;
      return counter_ok;
    };
    rec.env.FreeBytes = [this](const std::string& path) {
      free_paths.push_back(path);
      return free_bytes;
    };
    rec.AVIFileName.set(Path());
    old_sink_ = sys::SetDebugSink([this](std::string_view l) { debug_lines.emplace_back(l); });
  }
  void TearDown() override {
    sys::SetDebugSink(old_sink_);
    win::DestroyWindow(host_);
  }

  std::string Path(const std::string& name = "rec.avi") const { return tmp / name; }

  void Offer(const Picture& p, bool show = true) {
    session::RecordingStep(rec, video, auth_type, p.bmi, p.palette.empty() ? nullptr : p.palette.data(),
                           p.px.data(), show);
  }
  // Offers `p` at `ms` milliseconds after the fake counter's start.
  void OfferAt(const Picture& p, int64_t ms, bool show = true) {
    now_us = kStart + ms * 1000;
    Offer(p, show);
  }

  // lParams of the 1024 notifications posted since the last call (each
  // carries CtrlIndex as wParam).
  std::vector<intptr_t> Notices() {
    std::vector<intptr_t> out;
    while (auto m = win::GetMessage(host_, 0)) {
      EXPECT_EQ(m->message, win::WM_USER);
      EXPECT_EQ(m->wParam, uintptr_t(kCtrlIndex));
      out.push_back(m->lParam);
    }
    return out;
  }

  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : debug_lines) n += l == line;
    return n;
  }

  // The file is complete (index and header sizes written) and decodes with
  // no error.
  void ExpectCompleteFile(const std::string& path, long frames, const Picture& first) {
    avi::probe::Probe p = avi::probe::ProbeFile(path);
    ASSERT_TRUE(p.ok) << path;
    EXPECT_EQ(p.codec_name, "msmpeg4v3");
    EXPECT_EQ(p.codec_tag_string, "MP43");
    EXPECT_EQ(p.time_base, "1/30");
    EXPECT_EQ(p.width, first.bmi.biWidth);
    EXPECT_EQ(p.height, first.bmi.biHeight < 0 ? -first.bmi.biHeight : first.bmi.biHeight);
    EXPECT_EQ(p.nb_read_frames, frames);
    EXPECT_GT(p.nb_frames, 0) << "no index: the file was not finished";
    if (!p.pts.empty()) {
      EXPECT_EQ(p.nb_frames, p.pts.back() + 1);
    }
    for (bool k : p.key) EXPECT_TRUE(k);
    int rc = -1;
    EXPECT_EQ(avi::probe::DecodeErrors(path, &rc), "");
    EXPECT_EQ(rc, 0);
  }

  static constexpr int64_t kStart = 5000000;
  TempDir tmp;
  session::RecordingState rec;
  session::LiveVideo video;
  int32_t auth_type = 0;
  int64_t now_us = kStart;
  bool freq_ok = true, counter_ok = true;
  std::optional<uint64_t> free_bytes = uint64_t(1) << 40;
  std::vector<std::string> free_paths;
  std::vector<std::string> debug_lines;

 private:
  win::HWND host_ = 0;
  sys::DebugSink old_sink_;
};

}  // namespace rectest
