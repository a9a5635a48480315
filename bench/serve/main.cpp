// serve_bench: what the web host costs, against ffmpeg reading the same
// cameras, with simulated cameras (tavik-camsim processes) on 127.0.0.1.
//
//   serve_bench --tavik PATH --camsim PATH [--cameras 16] [--seconds 20] [--viewers 50]
//
// 1. cameras: N cameras at 640 x 480, 25 pictures a second, date stamp and
//    motion detection, in one tavik serve; its CPU against N
//    `ffmpeg -threads 1 -f mpjpeg -i URL -f null -` on the cameras' own
//    streams, side by side in the same run; its resident memory per camera.
// 2. viewers: one camera with no, 1 and V stream.mjpeg viewers, raw and
//    displayed: the CPU each viewer adds, against the camera's own cost.
// 3. stall: V/5 viewers of which one stops reading: the others' picture rate.
// 4. latency: from a picture's arrival at the control to its last byte
//    written to a viewer (the host's histogram in /metrics), 99th percentile.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "codec/base64.h"
#include "http_get.h"
#include "process.h"
#include "viewers.h"

namespace servebench {
namespace {

struct Args {
  std::string tavik, camsim;
  int cameras = 16, seconds = 20, viewers = 50;
};

constexpr char kWebUser[] = "bench";
constexpr char kWebPassword[] = "bench-pass";
constexpr char kCameraPassword[] = "campw";

std::string Basic(const std::string& user, const std::string& pw);

std::unique_ptr<Process> Camera(const Args& a, int* port) {
  auto p = std::make_unique<Process>(std::vector<std::string>{a.camsim, "--http-port", "0", "--size",
                                                              "640x480", "--fps", "25", "--user",
                                                              std::string("admin:") + kCameraPassword});
  *port = std::stoi(p->WaitForLine("camsim: http 127.0.0.1:"));
  return p;
}

// tavik serve over `ports`; returns its HTTP port.
std::unique_ptr<Process> Serve(const Args& a, const std::vector<int>& ports, uint16_t* port) {
  Process hasher(
      {"sh", "-c", "echo " + std::string(kWebPassword) + " | " + a.tavik + " serve --hash-password"});
  std::string hash = hasher.WaitForLine("$argon2id$");
  std::string path = "/tmp/serve_bench_" + std::to_string(getpid()) + ".toml";
  std::ofstream f(path);
  f << "[server]\nmax_connections = 1024\n[[server.user]]\nname = \"" << kWebUser
    << "\"\npassword_hash = \"$argon2id$" << hash << "\"\n";
  for (size_t i = 0; i < ports.size(); ++i)
    f << "[[camera]]\nid = \"cam" << i << "\"\nhost = \"127.0.0.1:" << ports[i]
      << "\"\npassword_env = \"BENCH_CAMERA_PW\"\nstamp = \"box\"\nmotion = true\n";
  f.close();
  setenv("BENCH_CAMERA_PW", kCameraPassword, 1);
  auto p = std::make_unique<Process>(
      std::vector<std::string>{a.tavik, "serve", "--config", path, "--listen", "127.0.0.1:0", "-q"});
  *port = uint16_t(std::stoi(p->WaitForLine("http://127.0.0.1:")));
  return p;
}

// Waits until every camera plays.
void WaitPlaying(uint16_t port, size_t cameras) {
  for (int i = 0; i < 200; ++i) {
    std::string list = HttpGet(port, "/api/cameras", Basic(kWebUser, kWebPassword));
    size_t playing = 0;
    for (size_t at = 0; (at = list.find("\"state\":\"playing\"", at)) != std::string::npos; ++at) ++playing;
    if (playing == cameras) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  throw std::runtime_error("the cameras do not all play");
}

double CpuOver(const std::vector<Process*>& procs, int seconds) {
  double before = 0, after = 0;
  for (Process* p : procs) before += p->cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (Process* p : procs) after += p->cpu_seconds();
  return after - before;
}

void CamerasPhase(const Args& a) {
  std::vector<std::unique_ptr<Process>> cams;
  std::vector<int> ports;
  for (int i = 0; i < a.cameras; ++i) {
    int p;
    cams.push_back(Camera(a, &p));
    ports.push_back(p);
  }
  uint16_t port;
  auto serve = Serve(a, ports, &port);
  WaitPlaying(port, ports.size());
  std::vector<std::unique_ptr<Process>> ffmpegs;
  for (int p : ports)
    ffmpegs.push_back(std::make_unique<Process>(std::vector<std::string>{
        "ffmpeg", "-nostdin", "-v", "quiet", "-threads", "1", "-f", "mpjpeg", "-i",
        std::string("http://admin:") + kCameraPassword + "@127.0.0.1:" + std::to_string(p) + "/VIDEO.CGI",
        "-f", "null", "-"}));
  std::this_thread::sleep_for(std::chrono::seconds(3));  // every reader under way
  std::vector<Process*> all = {serve.get()};
  std::vector<Process*> readers;
  for (auto& f : ffmpegs) readers.push_back(f.get());
  double before_s = serve->cpu_seconds(), before_f = 0;
  for (Process* r : readers) before_f += r->cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(a.seconds));
  double serve_cpu = serve->cpu_seconds() - before_s, ffmpeg_cpu = -before_f;
  for (Process* r : readers) ffmpeg_cpu += r->cpu_seconds();
  long rss = serve->rss_bytes();
  std::printf("cameras: %d at 640x480, 25/s, stamp and motion, %d s side by side\n", a.cameras, a.seconds);
  std::printf("  tavik serve CPU %.2f s, %d ffmpeg CPU %.2f s: ratio %.2f (limit 1.10)\n", serve_cpu,
              a.cameras, ffmpeg_cpu, serve_cpu / ffmpeg_cpu);
  std::printf("  resident memory %.1f MB, %.2f MB per camera (limit 16)\n", rss / 1e6, rss / 1e6 / a.cameras);
}

// p99 from the latency histogram's cumulative buckets for one view.
std::string P99(const std::string& metrics, const std::string& view) {
  std::vector<std::pair<double, double>> buckets;  // bound, count
  std::string prefix = "tavik_viewer_latency_seconds_bucket{camera=\"cam0\",view=\"" + view + "\",le=\"";
  for (size_t at = 0; (at = metrics.find(prefix, at)) != std::string::npos; ++at) {
    size_t q = metrics.find('"', at + prefix.size());
    std::string le = metrics.substr(at + prefix.size(), q - at - prefix.size());
    double count = std::stod(metrics.substr(metrics.find(' ', q) + 1));
    buckets.emplace_back(le == "+Inf" ? 1e9 : std::stod(le), count);
  }
  if (buckets.empty() || buckets.back().second == 0) return "no samples";
  double total = buckets.back().second;
  for (auto& [bound, count] : buckets)
    if (count >= 0.99 * total) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "<= %.1f ms (%.0f samples)", bound * 1e3, total);
      return buf;
    }
  return "?";
}

void ViewersPhase(const Args& a) {
  int cam_port;
  auto cam = Camera(a, &cam_port);
  uint16_t port;
  auto serve = Serve(a, {cam_port}, &port);
  WaitPlaying(port, 1);
  std::string auth = Basic(kWebUser, kWebPassword);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double base = CpuOver({serve.get()}, a.seconds) / a.seconds;
  std::printf("viewers: one camera at 640x480, 25/s; its pipeline alone %.1f %% of a core\n", base * 100);
  for (const char* view : {"raw", "displayed"}) {
    std::string target =
        std::string("/api/cameras/cam0/stream.mjpeg") + (std::strcmp(view, "raw") ? "" : "?raw=1");
    double one, many;
    uint64_t parts_many = 0;
    {
      Viewers v(port, target, auth, 1);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      one = CpuOver({serve.get()}, a.seconds) / a.seconds;
    }
    {
      Viewers v(port, target, auth, a.viewers);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      auto before = v.parts();
      many = CpuOver({serve.get()}, a.seconds) / a.seconds;
      auto after = v.parts();
      for (size_t i = 0; i < after.size(); ++i) parts_many += after[i] - before[i];
    }
    double per_viewer = (many - one) / (a.viewers - 1);
    std::printf(
        "  %-9s 1 viewer %.1f %%, %d viewers %.1f %% (%.1f pictures/s each): %.3f %% of a core per viewer "
        "= %.2f %% of the pipeline's cost (limit 2)\n",
        view, one * 100, a.viewers, many * 100, double(parts_many) / a.viewers / a.seconds, per_viewer * 100,
        per_viewer / base * 100);
  }
  std::string metrics = HttpGet(port, "/metrics", auth);
  std::printf("latency, picture arrival to last byte written: p99 raw %s, displayed %s (limit 5 ms)\n",
              P99(metrics, "raw").c_str(), P99(metrics, "displayed").c_str());

  int n = std::max(5, a.viewers / 5);
  for (const char* view : {"raw", "displayed"}) {
    std::string target =
        std::string("/api/cameras/cam0/stream.mjpeg") + (std::strcmp(view, "raw") ? "" : "?raw=1");
    auto rate = [&](int stalled) {
      Viewers v(port, target, auth, n, stalled);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      auto before = v.parts();
      std::this_thread::sleep_for(std::chrono::seconds(a.seconds / 2));
      auto after = v.parts();
      double sum = 0;
      for (int i = stalled; i < n; ++i) sum += double(after[size_t(i)] - before[size_t(i)]);
      return sum / (n - stalled) / (a.seconds / 2);
    };
    double free_rate = rate(0), beside = rate(1);
    std::printf(
        "stall (%s): %d viewers %.2f pictures/s each; beside one stalled %.2f (%.1f %% apart, limit 5)\n",
        view, n, free_rate, beside, 100 * std::abs(free_rate - beside) / free_rate);
  }
}

std::string Basic(const std::string& user, const std::string& pw) {
  return "Basic " + codec::Base64Encode(user + ":" + pw);
}

}  // namespace
}  // namespace servebench

int main(int argc, char** argv) {
  servebench::Args a;
  std::string phase = "all";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--tavik")
      a.tavik = v;
    else if (k == "--camsim")
      a.camsim = v;
    else if (k == "--cameras")
      a.cameras = std::stoi(v);
    else if (k == "--seconds")
      a.seconds = std::stoi(v);
    else if (k == "--viewers")
      a.viewers = std::stoi(v);
    else if (k == "--phase")
      phase = v;
  }
  if (a.tavik.empty() || a.camsim.empty()) {
    std::fprintf(stderr,
                 "usage: serve_bench --tavik PATH --camsim PATH [--cameras N] [--seconds S] [--viewers V] "
                 "[--phase all|cameras|viewers]\n");
    return 2;
  }
  try {
    if (phase == "all" || phase == "cameras") servebench::CamerasPhase(a);
    if (phase == "all" || phase == "viewers") servebench::ViewersPhase(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serve_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
