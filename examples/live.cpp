// Watches a camera's live pictures for a few seconds: one line a picture
// (from the stream thread) and one for each change of the connection (from
// the event thread).
//   live HOST[:PORT] PASSWORD [SECONDS]
#include <tavik/camera.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) return std::fprintf(stderr, "usage: live HOST[:PORT] PASSWORD [SECONDS]\n"), 2;
  const int seconds = argc == 4 ? std::atoi(argv[3]) : 5;

  tavik::Camera camera;
  camera.OnPicture([](const tavik::Picture& p) {
    std::printf("picture %llu: %zu bytes\n", static_cast<unsigned long long>(p.sequence), p.jpeg.size());
  });
  camera.OnEvent([](const tavik::Event& e) {
    if (e.kind != tavik::EventKind::kState) return;
    std::printf("state: %s%s%s\n", std::string(tavik::StateName(e.state)).c_str(), e.failure.ok() ? "" : ": ",
                e.failure.ok() ? "" : e.failure.message().c_str());
  });

  if (tavik::Status s = camera.Open({.host = argv[1], .password = argv[2]}); !s.ok())
    return std::fprintf(stderr, "live: %s\n", s.message().c_str()), 1;
  if (tavik::Status s = camera.Play(); !s.ok()) return std::fprintf(stderr, "live: %s\n", s.message().c_str()), 1;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double rate = camera.frame_rate();
  camera.Stop();

  const tavik::Counters n = camera.counters();
  std::printf("%llu pictures, %.1f a second, %llu reconnects\n", static_cast<unsigned long long>(n.pictures), rate,
              static_cast<unsigned long long>(n.reconnects));
  return n.pictures > 0 ? 0 : 1;
}
