// One camera and its viewers: the CPU each adds, raw and displayed; a
// stalled viewer beside the others; the latency to the viewers' sockets.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "http_get.h"
#include "setup.h"
#include "viewers.h"

namespace servebench {
namespace {

// p99 from the latency histogram's cumulative buckets for one view.
std::string P99(const std::string& metrics, const std::string& view) {
  // Collects this view's buckets in the order the text lists them, then takes the first that holds
  // 99 % of the samples. The result is that bucket's upper bound, not an interpolated value.
  std::vector<std::pair<double, double>> buckets;  // bound, count
  std::string prefix = "tavik_viewer_latency_seconds_bucket{camera=\"cam0\",view=\"" + view + "\",le=\"";
  for (size_t at = 0; (at = metrics.find(prefix, at)) != std::string::npos; ++at) {
    size_t q = metrics.find('"', at + prefix.size());
    std::string le = metrics.substr(at + prefix.size(), q - at - prefix.size());
    double count = std::stod(metrics.substr(metrics.find(' ', q) + 1));
    buckets.emplace_back(le == "+Inf" ? 1e9 : std::stod(le), count);
  }
  if (buckets.empty() || buckets.back().second == 0) return "no samples";
  // Buckets are cumulative, so the last one holds the total. With counts of 900 at 0.001 and 995
  // at 0.0025 out of 1000, the second is the first to reach 990, and the text is "<= 2.5 ms (1000
  // samples)".
  double total = buckets.back().second;
  for (auto& [bound, count] : buckets)
    if (count >= 0.99 * total) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "<= %.1f ms (%.0f samples)", bound * 1e3, total);
      return buf;
    }
  return "?";
}

}  // namespace

// Measures the pipeline with no viewer first, as the base the viewers' cost is compared with, then
// the cost per added viewer for each view, the latency, and last the effect of a stalled viewer.
void ViewersPhase(const Args& a) {
  int cam_port;
  auto cam = Camera(a, &cam_port);
  uint16_t port;
  auto serve = Serve(a, {cam_port}, &port);
  WaitPlaying(port, 1);
  std::string auth = Basic(kWebUser, kWebPassword);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // CPU seconds per second of wall time, so 0.25 means a quarter of a core.
  double base = RunOver(*serve, a.seconds) / a.seconds;
  std::printf("viewers: one camera at 640x480, 25/s; its pipeline alone %.2f %% of a core\n", base * 100);
  for (const char* view : {"raw", "displayed"}) {
    std::string target =
        std::string("/api/cameras/cam0/stream.mjpeg") + (std::strcmp(view, "raw") ? "" : "?raw=1");
    // Windows of 1 and of V viewers alternate, so a drift in the pipeline's
    // own cost (the machine is shared) falls on both alike.
    const int window = std::max(1, a.seconds / 4);
    double one = 0, many = 0;
    uint64_t parts_many = 0;
    // Stays connected through both rounds, so the windows differ only by the V - 1 viewers of
    // `more`.
    Viewers first(port, target, auth, 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (int round = 0; round < 2; ++round) {
      one += RunOver(*serve, window);
      {
        // The inner scope closes these viewers before the next round measures a single one again.
        Viewers more(port, target, auth, a.viewers - 1);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // Counts are taken as differences around the window, which leaves out the parts read while
        // the viewers settled in.
        auto before = more.parts();
        many += RunOver(*serve, window);
        auto after = more.parts();
        for (size_t i = 0; i < after.size(); ++i) parts_many += after[i] - before[i];
      }
      std::this_thread::sleep_for(std::chrono::seconds(1));  // the closed viewers' ends
    }
    // Two windows were added up for each case: with 20 s, window is 5 and the sums are divided by
    // 10.
    one /= 2 * window;
    many /= 2 * window;
    // With 50 viewers, 0.100 of a core for one and 0.345 for all give 0.245 / 49 = 0.005, or 0.5 %
    // of a core each; against a base of 0.25 that is 2 % of the pipeline's cost.
    double per_viewer = (many - one) / (a.viewers - 1);
    std::printf(
        "  %-9s 1 viewer %.1f %%, %d viewers %.1f %% (%.1f pictures/s each): %.3f %% of a core per viewer "
        "= %.2f %% of the pipeline's cost (limit 2)\n",
        view, one * 100, a.viewers, many * 100, double(parts_many) / (a.viewers - 1) / (2 * window),
        per_viewer * 100, per_viewer / base * 100);
  }
  // Read before the stall runs below, so their stalled viewers cannot enter the latency figures.
  std::string metrics = HttpGet(port, "/metrics", auth);
  std::printf("latency, picture arrival to last byte written: p99 raw %s, displayed %s (limit 5 ms)\n",
              P99(metrics, "raw").c_str(), P99(metrics, "displayed").c_str());

  // At least 5, so a run with one stalled still has 4 others to average over; 50 viewers give 10.
  int n = std::max(5, a.viewers / 5);
  for (const char* view : {"raw", "displayed"}) {
    std::string target =
        std::string("/api/cameras/cam0/stream.mjpeg") + (std::strcmp(view, "raw") ? "" : "?raw=1");
    // Opens n fresh viewers, lets them settle, and returns the mean pictures a second of those
    // that read. The stalled ones come first in the counts, so the sum starts past them and is
    // divided by n - stalled.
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
    // Both runs open the same n connections, so only the stall differs: 25.0 free and 24.5 beside
    // it are 2.0 % apart.
    double free_rate = rate(0), beside = rate(1);
    std::printf(
        "stall (%s): %d viewers %.2f pictures/s each; beside one stalled %.2f (%.1f %% apart, limit 5)\n",
        view, n, free_rate, beside, 100 * std::abs(free_rate - beside) / free_rate);
  }
}

}  // namespace servebench
