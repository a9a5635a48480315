// Picture pipeline cost per 640 x 480 picture (~20 KB JPEG): decoding alone,
// the common chain (decode, stamp, display at 320 x 240, motion) and the full
// chain (also rotate 90 and mirror). The chains should stay within 1.15x and
// 1.5x of decoding alone.
//
// BM_ChainsAgainstDecode measures them side by side, a short run of
// pictures each in turn, and reports the median ratios (common_x, full_x):
// on a shared machine the separate benchmarks drift apart by more than the
// margins being measured. Decoding alone is taken twice: as the pipeline
// decodes (decode_us; for the usual 4:2:0 picture our own colour conversion
// after the codec's raw decode) and as TurboJPEG decodes by itself
// (codec_us, the codec converting the colours); common_codec_x and
// full_codec_x are the chains against the latter.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gdi/window_surface.h"
#include "platform/image/jpeg.h"
#include "platform/image/ycc420.h"
#include "session/pipeline.h"

namespace {

// A camera-like scene: smooth gradients, a few shapes and mild noise,
// encoded to about 20 KB.
const std::vector<uint8_t>& ScenePicture() {
  static const std::vector<uint8_t> jpeg = [] {
    image::Dib d;
    d.Allocate(640, 480, 24);
    uint32_t seed = 12345;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        seed = seed * 1103515245 + 12345;
        int noise = int((seed >> 16) & 15) - 8;
        bool shape = std::hypot(x - 400, y - 200) < 90 || (x > 80 && x < 220 && y > 260 && y < 420);
        uint8_t* p = d.top_row(y) + x * 3;
        p[0] = uint8_t(std::clamp((shape ? 200 : x / 4) + noise, 0, 255));
        p[1] = uint8_t(std::clamp((shape ? 60 : y / 3) + noise, 0, 255));
        p[2] = uint8_t(std::clamp(((x + y) / 6) + noise, 0, 255));
      }
    std::vector<uint8_t> out;
    for (int q = 90; q > 10; q -= 5) {
      image::EncodeJpeg(d, q, &out);
      if (out.size() <= 21000) break;
    }
    return out;
  }();
  return jpeg;
}

void BM_DecodeOnly(benchmark::State& state) {
  const auto& jpeg = ScenePicture();
  image::Dib pic;
  for (auto _ : state) {
    image::JpegInfo info;
    image::ReadJpegInfo(jpeg.data(), jpeg.size(), &info);
    pic.Allocate(info.width, info.height, info.bits);
    image::DecodeJpeg(jpeg.data(), jpeg.size(), info, pic);
    benchmark::DoNotOptimize(pic.pixels());
  }
  state.counters["jpeg_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_DecodeOnly);

// A session's pipeline parts with the window the pictures are shown in.
struct Chain {
  session::LiveVideo video;
  session::PictureBuffers pictures;
  session::Motion motion;
  session::Snapshots snapshots;
  session::RecordingState rec;
  std::atomic<int32_t> auth{0};
  std::atomic<win::HWND> window{win::CreateWindow()};
  session::PipelineParts parts{video, pictures, motion, snapshots, rec, auth, window};
  session::PipelineBuffers scratch;

  explicit Chain(bool full) {
    gdi::CreateWindowSurface(window.load(), 320, 240);
    video.PreviewWidth = 320;
    video.PreviewHeight = 240;
    video.DisplayDateMode = 1;
    motion.MotionDetectMode = 4;  // compare; no beeps or files. A still scene: every block is examined.
    if (full) {
      video.RotateAngle = 90;
      video.Mirror = 1;
    }
  }
  ~Chain() {
    gdi::DestroyWindowSurface(window.load());
    win::DestroyWindow(window.load());
  }
  void Run(const std::vector<uint8_t>& jpeg) {
    session::RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch);
  }
};

void RunChain(benchmark::State& state, bool full) {
  const auto& jpeg = ScenePicture();
  Chain chain(full);
  for (auto _ : state) chain.Run(jpeg);
}

void BM_CommonChain(benchmark::State& state) { RunChain(state, false); }
void BM_FullChain(benchmark::State& state) { RunChain(state, true); }
BENCHMARK(BM_CommonChain);
BENCHMARK(BM_FullChain);

double ThreadCpuNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Each iteration runs kRun pictures through each of decode-only, common
// chain and full chain (a session works on one picture after another, so
// each is measured in its steady state), in an order that turns with the
// iteration so none always runs after the same neighbour. Where the
// picture buffers land in the heap moves the figures by up to a tenth on
// this kind of machine (cache sets shared by chance), so every kLayout
// iterations the chains and the decode target are made anew behind a
// block of another size, and the medians are over all these layouts.
void BM_ChainsAgainstDecode(benchmark::State& state) {
  constexpr int kRun = 6, kLayout = 40;
  const auto& jpeg = ScenePicture();
  image::Dib pic;
  auto common = std::make_unique<Chain>(false), full = std::make_unique<Chain>(true);
  std::vector<double> common_x, full_x, common_codec_x, full_codec_x, us[4];
  double ns[4];
  int turn = 0, iteration = 0;
  std::vector<std::vector<uint8_t>> pads;
  uint32_t seed = 1;
  for (auto _ : state) {
    if (++iteration % kLayout == 0) {
      common.reset();
      full.reset();
      pic.Release();
      seed = seed * 1103515245 + 12345;
      pads.emplace_back((seed >> 8) % (256 << 10), uint8_t(1));
      common = std::make_unique<Chain>(false);
      full = std::make_unique<Chain>(true);
    }
    for (int k = 0; k < 4; ++k) {
      const int step = (k + turn) % 4;
      // Step 3: the codec's own decode, colours converted by the codec.
      image::AllowYcc420Conversion(step != 3);
      const double t0 = ThreadCpuNs();
      for (int i = 0; i < kRun; ++i) {
        if (step == 0 || step == 3) {
          image::JpegInfo info;
          image::ReadJpegInfo(jpeg.data(), jpeg.size(), &info);
          pic.Allocate(info.width, info.height, info.bits);
          image::DecodeJpeg(jpeg.data(), jpeg.size(), info, pic);
          benchmark::DoNotOptimize(pic.pixels());
        } else {
          (step == 1 ? common : full)->Run(jpeg);
        }
      }
      ns[step] = (ThreadCpuNs() - t0) / kRun;
    }
    image::AllowYcc420Conversion(true);
    turn = (turn + 1) % 4;
    common_x.push_back(ns[1] / ns[0]);
    full_x.push_back(ns[2] / ns[0]);
    common_codec_x.push_back(ns[1] / ns[3]);
    full_codec_x.push_back(ns[2] / ns[3]);
    for (int k = 0; k < 4; ++k) us[k].push_back(ns[k] / 1000);
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["common_x"] = median(common_x);
  state.counters["full_x"] = median(full_x);
  state.counters["decode_us"] = median(us[0]);
  state.counters["common_us"] = median(us[1]);
  state.counters["full_us"] = median(us[2]);
  state.counters["codec_us"] = median(us[3]);
  state.counters["common_codec_x"] = median(common_codec_x);
  state.counters["full_codec_x"] = median(full_codec_x);
}
BENCHMARK(BM_ChainsAgainstDecode)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
