// Live video cost against the ffmpeg command line, on the same simulated
// camera stream over loopback (plain program, not a Google Benchmark: the
// consumers are separate processes whose CPU time is taken from wait4).
//
//   stream_bench [--pictures N] [--size WxH] [--fps N] [--stall-seconds S] [--rounds R]
//   stream_bench --ab VAR [--rounds R] ...   the session with the environment
//                variable VAR unset and set, side by side (for weighing a
//                change; STREAM_BENCH_CODEC_COLOUR has the codec convert the
//                colours instead of our own conversion)
//
// Rows:
//   end to end  a playing session (reception + the picture pipeline's
//               common chain: decode, date stamp, display at 320 x 240 into
//               the window surface, motion comparison) vs
//               ffmpeg -threads 1 -f mpjpeg -i URL -f null -
//   reception   the session with the pipeline skipped (the benchmark seam
//               SkipPicturePipeline) vs
//               ffmpeg -f mpjpeg -i URL -c copy -f null -
//   stalled     a session whose camera stopped sending, over S seconds
// Each consumer runs until it has taken N pictures; CPU is user + system time
// of that process alone, per 1000 pictures. The session and ffmpeg take turns
// R times (who goes first alternating), and the rows give the medians: on a
// shared machine one pair of runs can differ by a fifth either way.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/benchmark_seams.h"
#include "camsim/camsim.h"
#include "platform/image/ycc420.h"
#include "tavik/camera.h"

namespace {

std::string g_self;

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs the command; the CPU seconds (user + system) of that process.
double RunMeasured(const std::vector<std::string>& args, bool quiet) {
  pid_t pid = fork();
  if (pid == 0) {
    if (quiet) {
      FILE* n = std::fopen("/dev/null", "w");
      if (n) dup2(fileno(n), 2);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  std::fflush(stdout);
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "stream_bench: %s failed (status %d)\n", args[0].c_str(), status);
    return -1;
  }
  return Seconds(ru.ru_utime) + Seconds(ru.ru_stime);
}

// The consumer side of the session rows, in its own process: a Camera of a
// known kind (nothing is probed) with its own headless surface.
int Consume(uint16_t port, uint64_t pictures, bool skip_pipeline, int stall_seconds) {
  // For side-by-side runs: the codec's own colour conversion instead of ours.
  if (std::getenv("STREAM_BENCH_CODEC_COLOUR")) image::AllowYcc420Conversion(false);
  unsetenv("http_proxy");  // straight to the camera
  unsetenv("HTTP_PROXY");
  tavik::Camera c;
  if (tavik::Status s = c.Open({.host = "127.0.0.1:" + std::to_string(port), .mode = tavik::Mode::kHttp});
      !s.ok()) {
    std::fprintf(stderr, "stream_bench: %s\n", s.message().c_str());
    return 1;
  }
  tavik::internal::SkipPicturePipeline(c, skip_pipeline);
  // The common chain: decode, date stamp, display at 320 x 240, motion
  // comparison (its events go to the Camera's event thread, unhandled).
  c.SetView({.date_stamp = tavik::DateStamp::kBox,
             .motion_detection = true,
             .preview_width = 320,
             .preview_height = 240});
  if (!c.Play().ok()) return 1;
  if (stall_seconds > 0) {
    // The camera sends one part and then nothing: measure from then on.
    while (c.counters().pictures < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    rusage a{}, b{};
    getrusage(RUSAGE_SELF, &a);
    std::this_thread::sleep_for(std::chrono::seconds(stall_seconds));
    getrusage(RUSAGE_SELF, &b);
    double cpu = Seconds(b.ru_utime) - Seconds(a.ru_utime) + Seconds(b.ru_stime) - Seconds(a.ru_stime);
    std::printf("stalled      session %.4f s CPU over %d s: %.3f %% of a core\n", cpu, stall_seconds,
                cpu / stall_seconds * 100.0);
  } else {
    // Waits in few, long sleeps (most of the time the rest should take,
    // from the rate so far): this thread's own wake-ups are no cost of
    // the session's.
    const auto start = std::chrono::steady_clock::now(), end = start + std::chrono::seconds(120);
    for (uint64_t got; (got = c.counters().pictures) < pictures;) {
      const auto now = std::chrono::steady_clock::now();
      if (now > end) return 1;
      const double per = got >= 10 ? std::chrono::duration<double>(now - start).count() / double(got) : 0.005;
      const double wait = std::clamp(double(pictures - got) * per * 0.8, 0.005, 1.0);
      std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
  c.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  if (argc >= 6 && std::strcmp(argv[1], "--consume") == 0)
    return Consume(uint16_t(std::atoi(argv[2])), std::strtoull(argv[3], nullptr, 10), std::atoi(argv[4]) != 0,
                   std::atoi(argv[5]));

  int pictures = 1000, width = 640, height = 480, fps = 250, stall_s = 10, rounds = 3;
  std::string ab;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--pictures")
      pictures = std::atoi(argv[i + 1]);
    else if (a == "--size")
      std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    else if (a == "--fps")
      fps = std::atoi(argv[i + 1]);
    else if (a == "--stall-seconds")
      stall_s = std::atoi(argv[i + 1]);
    else if (a == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--ab")
      ab = argv[i + 1];
  }

  camsim::CameraState::Options so;
  so.require_auth = false;
  auto state = std::make_shared<camsim::CameraState>(so);
  camsim::HttpOptions ho;
  ho.video.width = width;
  ho.video.height = height;
  ho.video.fps = fps;
  camsim::HttpCamera cam(state, ho);
  std::string port = std::to_string(cam.port());
  std::string url = "http://127.0.0.1:" + port + "/VIDEO.CGI";
  std::string n = std::to_string(pictures);
  double per = 1000.0 / pictures;

  std::printf("stream_bench: %d pictures of %dx%d at %d/s from the simulated camera\n", pictures, width,
              height, fps);
  // Medians over the rounds of each side and of the per-round ratio.
  auto compare = [&](const char* row, const char* theirs, const std::vector<std::string>& session,
                     const std::vector<std::string>& ffmpeg) {
    std::vector<double> a, b, ratio;
    for (int r = 0; r < rounds; ++r) {
      double x, y;
      if (r % 2 == 0) {
        x = RunMeasured(session, false);
        y = RunMeasured(ffmpeg, true);
      } else {
        y = RunMeasured(ffmpeg, true);
        x = RunMeasured(session, false);
      }
      a.push_back(x * per);
      b.push_back(y * per);
      ratio.push_back(y > 0 ? x / y : 0.0);
    }
    std::printf(
        "%s session %.3f s  %s %.3f s  per 1000 pictures; ratio %.2f (median of %d, range %.2f-%.2f)\n", row,
        Median(a), theirs, Median(b), Median(ratio), rounds, *std::min_element(ratio.begin(), ratio.end()),
        *std::max_element(ratio.begin(), ratio.end()));
  };
  if (!ab.empty()) {
    // Two variants of the session side by side: `ab` unset, then set.
    std::vector<double> a, b, ratio;
    std::vector<std::string> session = {g_self, "--consume", port, n, "0", "0"};
    auto run = [&](bool set) {
      if (set)
        setenv(ab.c_str(), "1", 1);
      else
        unsetenv(ab.c_str());
      const double cpu = RunMeasured(session, false);
      unsetenv(ab.c_str());
      return cpu;
    };
    for (int r = 0; r < rounds; ++r) {
      // Who goes first alternates, as in the rows against ffmpeg.
      double x, y;
      if (r % 2 == 0) {
        x = run(false);
        y = run(true);
      } else {
        y = run(true);
        x = run(false);
      }
      a.push_back(x * per);
      b.push_back(y * per);
      ratio.push_back(x > 0 ? y / x : 0.0);
    }
    std::printf("session %.3f s  with %s %.3f s  per 1000 pictures; with/without %.3f (median of %d)\n",
                Median(a), ab.c_str(), Median(b), Median(ratio), rounds);
    return 0;
  }
  compare("end to end  ", "ffmpeg decode", {g_self, "--consume", port, n, "0", "0"},
          {"ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-f", "mpjpeg", "-i", url,
           "-frames:v", n, "-f", "null", "-"});
  compare("reception   ", "ffmpeg copy  ", {g_self, "--consume", port, n, "1", "0"},
          {"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "mpjpeg", "-i", url, "-c", "copy",
           "-frames:v", n, "-f", "null", "-"});

  camsim::Faults f;
  f.stall_after_frames = 1;
  cam.SetFaults(f);
  std::fflush(stdout);
  return RunMeasured({g_self, "--consume", port, "0", "0", std::to_string(stall_s)}, false) < 0 ? 1 : 0;
}
