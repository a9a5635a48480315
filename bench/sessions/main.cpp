// sessions N: N simulated cameras (640 x 480 at 25 pictures a second) played
// in one process, each session with the date stamp and motion detection on.
// Over a measured window: CPU per session (user + system time of the
// process, divided by N), memory per session (resident and heap growth over
// the process before the sessions, divided by N) and the slowest session's
// picture rate; then, for comparison, the CPU of one
//   ffmpeg -f mpjpeg -i URL -f null -
// on one of the same cameras over as many pictures.
//
//   sessions N [--seconds S (20)] [--warmup S (5)] [--size WxH (640x480)] [--fps F (25)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_farm.h"
#include "process_sample.h"
#include "tavik/camera.h"

namespace {

double CpuSeconds(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Runs the command to its end; the CPU seconds of that process, -1 when it failed.
double RunMeasured(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: sessions N [--seconds S] [--warmup S] [--size WxH] [--fps F]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage();
  const int n = std::atoi(argv[1]);
  double seconds = 20, warmup = 5;
  bench::CameraKind kind{"640x480", false};
  kind.width = 640, kind.height = 480, kind.fps = 25;
  kind.require_auth = false;  // so ffmpeg needs no credentials
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (a == "--warmup")
      warmup = std::atof(argv[i + 1]);
    else if (a == "--size")
      std::sscanf(argv[i + 1], "%dx%d", &kind.width, &kind.height);
    else if (a == "--fps")
      kind.fps = std::atoi(argv[i + 1]);
    else
      Usage();
  }
  if (n < 1 || seconds <= 0) Usage();

  // The cameras' process first: no thread may run yet when it forks.
  auto farm = bench::CameraFarm::Start(std::vector<bench::CameraKind>(size_t(n), kind));
  if (!farm) return std::fprintf(stderr, "sessions: the simulated cameras did not start\n"), 1;
  const bench::ProcessSample before = bench::SampleThisProcess(0);

  std::vector<std::unique_ptr<tavik::Camera>> cams;
  std::vector<std::unique_ptr<std::atomic<uint64_t>>> shown;
  for (int i = 0; i < n; ++i) {
    cams.push_back(std::make_unique<tavik::Camera>());
    shown.push_back(std::make_unique<std::atomic<uint64_t>>(0));
    tavik::Camera& c = *cams.back();
    std::atomic<uint64_t>& count = *shown.back();
    c.OnDisplayed([&count](const tavik::Frame&) { count.fetch_add(1, std::memory_order_relaxed); });
    tavik::ViewSettings v;
    v.date_stamp = tavik::DateStamp::kBox;
    v.motion_detection = true;
    c.SetView(v);
    tavik::Target t{"127.0.0.1:" + std::to_string(farm->cameras()[size_t(i)].port[0])};
    t.mode = tavik::Mode::kHttp;
    if (!c.Open(t).ok() || !c.Play().ok())
      return std::fprintf(stderr, "sessions: session %d did not start\n", i), 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(warmup));
  std::vector<uint64_t> from(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) from[size_t(i)] = shown[size_t(i)]->load();
  const double cpu0 = CpuSeconds(RUSAGE_SELF);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu1 = CpuSeconds(RUSAGE_SELF);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const bench::ProcessSample during = bench::SampleThisProcess(wall);
  uint64_t total = 0, fewest = UINT64_MAX;
  for (int i = 0; i < n; ++i) {
    const uint64_t got = shown[size_t(i)]->load() - from[size_t(i)];
    total += got;
    fewest = std::min(fewest, got);
  }
  const double slowest = double(fewest) / wall;
  cams.clear();

  const double cpu = cpu1 - cpu0;
  const std::string url = "http://127.0.0.1:" + std::to_string(farm->cameras()[0].port[0]) + "/VIDEO.CGI";
  const uint64_t frames = uint64_t(double(kind.fps) * seconds);
  const double ffmpeg =
      RunMeasured({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "mpjpeg", "-i", url,
                   "-frames:v", std::to_string(frames), "-f", "null", "-"});
  const double ffmpeg_seconds = double(frames) / kind.fps;

  std::printf("sessions %d: %dx%d at %d/s, date stamp and motion detection, %.0f s measured\n", n, kind.width,
              kind.height, kind.fps, wall);
  std::printf("  CPU per session      %6.2f %% of a core  (%.3f s per 1000 pictures)\n",
              100.0 * cpu / n / wall, total ? 1000.0 * cpu / double(total) : 0.0);
  if (ffmpeg >= 0)
    std::printf(
        "  one ffmpeg           %6.2f %% of a core  (%.3f s per 1000 pictures); session / ffmpeg %.2f\n",
        100.0 * ffmpeg / ffmpeg_seconds, 1000.0 * ffmpeg / double(frames),
        total && ffmpeg > 0 ? (cpu / double(total)) / (ffmpeg / double(frames)) : 0.0);
  else
    std::printf("  one ffmpeg           did not run\n");
  std::printf("  memory per session   %6.2f MB resident, %.2f MB heap\n",
              (during.rss_kb - before.rss_kb) / 1024.0 / n,
              (double(during.heap_bytes) - double(before.heap_bytes)) / 1048576.0 / n);
  std::printf("  pictures a second    %6.2f slowest session (%llu shown), %.2f mean (camera sends %d)\n",
              slowest, (unsigned long long)fewest, double(total) / n / wall, kind.fps);
  std::printf("  threads %d, descriptors %d\n", during.threads, during.fds);
  return 0;
}
