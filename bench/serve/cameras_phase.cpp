// 16 cameras in one tavik serve against 16 ffmpeg decoders on the same
// streams, side by side; the host's memory per camera.
#include <chrono>
#include <cstdio>
#include <thread>

#include "setup.h"

namespace servebench {

// Starts the cameras, then tavik serve over them, and only once all of them play one ffmpeg per
// camera, so each camera feeds both sides at once. Both CPU figures come from the same window, so
// other load on the machine falls on both. Locals are destroyed in reverse order: the ffmpegs stop
// first, then serve, then the cameras.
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
  // Baselines are taken after the wait above, so start-up and connection cost stay out of the
  // ratio.
  double before_s = serve->cpu_seconds(), before_f = 0;
  for (Process* r : readers) before_f += r->cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(a.seconds));
  // Starting from minus the earlier total makes the loop below leave the difference: 4.0 s before
  // and 10.0 s after give 6.0 s.
  double serve_cpu = serve->cpu_seconds() - before_s, ffmpeg_cpu = -before_f;
  for (Process* r : readers) ffmpeg_cpu += r->cpu_seconds();
  long rss = serve->rss_bytes();
  std::printf("cameras: %d at 640x480, 25/s, stamp and motion, %d s side by side\n", a.cameras, a.seconds);
  std::printf("  tavik serve CPU %.2f s, %d ffmpeg CPU %.2f s: ratio %.2f (limit 1.10)\n", serve_cpu,
              a.cameras, ffmpeg_cpu, serve_cpu / ffmpeg_cpu);
  std::printf("  resident memory %.1f MB, %.2f MB per camera (limit 16)\n", rss / 1e6, rss / 1e6 / a.cameras);
}

}  // namespace servebench
