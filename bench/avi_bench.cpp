// Recording cost per 640x480 picture: from the decoded bottom-up BGR rows to
// the frame in the AVI file (colour conversion, MPEG-4 v3 encoding, muxing,
// the write), against the ffmpeg command line encoding the same pictures at
// the same bit rate, in one run:
//
//   ffmpeg -f rawvideo -pix_fmt bgr24 -s 640x480 -r 30 -i FRAMES
//          -c:v msmpeg4 -b:v 1600k -g 1 -threads 1 -f avi OUT
//
// (-g 1: every frame a key frame, as the recorder writes them.) The command
// line's start-up is taken out by also running it on the first 30 pictures
// and counting only the difference. CPU time is user + system time.
//
// Usage: avi_bench [pictures (default 300)] [KBytesPerSecond (default 200)] [rounds (default 3)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/bitmap_info.h"
#include "session/avi_generator.h"
#include "test_scene.h"

namespace {

constexpr int kW = 640, kH = 480;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

double ChildrenCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

// The test scene, bottom row first, as the pipeline hands pictures on.
std::vector<std::vector<uint8_t>> MakePictures(int n) {
  const uint32_t stride = DibStride(kW, 24);
  std::vector<std::vector<uint8_t>> pics(n, std::vector<uint8_t>(stride * kH));
  uint32_t noise = 12345;
  for (int i = 0; i < n; ++i)
    bench::PaintScene(i, kW, kH, noise, [&](int y) { return pics[i].data() + size_t(kH - 1 - y) * stride; });
  return pics;
}

// CPU seconds of one ffmpeg command line run.
double RunFfmpeg(const std::string& args) {
  double before = ChildrenCpuSeconds();
  std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
  int rc = std::system(cmd.c_str());
  if (rc != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  return ChildrenCpuSeconds() - before;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 300;
  const int kbytes = argc > 2 ? std::atoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const int warm = 30;
  if (n <= warm) return 2;
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/tavik_avi_bench_XXXXXX";
  fs::path dir = mkdtemp(tmpl);

  std::printf("making %d pictures of %dx%d\n", n, kW, kH);
  auto pics = MakePictures(n);
  const uint32_t stride = DibStride(kW, 24);

  // The same pictures for the command line: top row first, no padding.
  std::string raw = (dir / "frames.bgr").string();
  {
    FILE* f = std::fopen(raw.c_str(), "wb");
    for (int i = 0; i < n; ++i)
      for (int row = kH - 1; row >= 0; --row)
        std::fwrite(pics[i].data() + size_t(row) * stride, 1, kW * 3, f);
    std::fclose(f);
  }
  const std::string bitrate = std::to_string(kbytes * 8) + "k";
  auto cli = [&](int frames, const std::string& gop, const std::string& out) {
    return "-f rawvideo -pix_fmt bgr24 -s 640x480 -r 30 -i " + raw + " -frames:v " + std::to_string(frames) +
           " -c:v msmpeg4 -b:v " + bitrate + gop + " -threads 1 -f avi " + (dir / out).string();
  };

  // Rounds alternate between the two, and the best round of each counts, so
  // that load from elsewhere on the machine does not decide the ratio.
  BITMAPINFOHEADER bmi;
  bmi.biWidth = kW;
  bmi.biHeight = kH;
  bmi.biBitCount = 24;
  bmi.biSizeImage = stride * kH;
  double ours = 1e9, cli_best = 1e9, cli_raw = 1e9, gop_best = 1e9;
  int64_t total_bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    session::CAVIGenerator gen;
    gen.SetPath((dir / "ours.avi").string());
    gen.SetFormat(bmi);
    if (!gen.OpenEngine(kbytes)) {
      std::fprintf(stderr, "OpenEngine failed\n");
      return 1;
    }
    total_bytes = 0;
    double t0 = ThreadCpuSeconds();
    for (int i = 0; i < n; ++i) {
      int32_t bytes = 0;
      if (!gen.WriteFrame(pics[i].data(), &bytes, i + 1)) {
        std::fprintf(stderr, "WriteFrame failed\n");
        return 1;
      }
      total_bytes += bytes;
    }
    ours = std::min(ours, ThreadCpuSeconds() - t0);
    gen.ReleaseEngine();

    double all = RunFfmpeg(cli(n, " -g 1", "cli.avi"));
    double start = RunFfmpeg(cli(warm, " -g 1", "cli_warm.avi"));
    cli_best = std::min(cli_best, all - start);
    cli_raw = std::min(cli_raw, all);
    if (round == 0)
      gop_best = RunFfmpeg(cli(n, "", "cli_gop.avi")) - RunFfmpeg(cli(warm, "", "cli_gop_warm.avi"));
  }

  const double ours_ms = ours * 1000 / n;
  const double cli_ms = cli_best * 1000 / (n - warm);
  const double cli_raw_ms = cli_raw * 1000 / n;
  const double gop_ms = gop_best * 1000 / (n - warm);
  std::printf("recorder (CAVIGenerator::WriteFrame, %d KB/s): %.3f ms CPU per picture, %.1f KB per frame\n",
              kbytes, ours_ms, total_bytes / 1024.0 / n);
  std::printf(
      "ffmpeg -g 1 -threads 1 (same rate):              %.3f ms CPU per picture (%.3f with start-up)\n",
      cli_ms, cli_raw_ms);
  std::printf("ffmpeg default GOP (for reference):              %.3f ms CPU per picture\n", gop_ms);
  std::printf("ratio recorder / ffmpeg: %.2f (target at most 1.10)\n", ours_ms / cli_ms);
  std::printf("file sizes: ours %ju bytes, ffmpeg -g 1 %ju bytes\n",
              uintmax_t(fs::file_size(dir / "ours.avi")), uintmax_t(fs::file_size(dir / "cli.avi")));
  fs::remove_all(dir);
  return 0;
}
