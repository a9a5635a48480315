// Simulated cameras for the benches, run in a child process of their own so
// that what a bench measures of its own process is the sessions alone. Two
// cameras per kind (A and B, the same options), so a session can change its
// target between them.
//
// Start() forks: call it before the process starts any thread. The child
// runs until the farm is destroyed.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camsim/camsim.h"

namespace bench {

// One kind of simulated camera.
struct CameraKind {
  std::string name;
  bool tcp = false;       // TCP-mode camera (else the HTTP camera)
  camsim::Faults faults;  // per connection
  camsim::TcpSettings tcp_settings;
  int fps = 10;  // HTTP: parts a second; TCP: set through the greeting's frame-rate value
  int width = 320, height = 240;
  bool require_auth = true;  // false: any viewer is let in (ffmpeg, curl)
};

struct FarmCamera {
  CameraKind kind;
  uint16_t port[2] = {0, 0};  // A and B
};

struct FarmStats {
  std::vector<uint64_t> pictures_sent;  // per camera pair, A + B
  long rss_kb = 0;                      // the cameras' process
};

class CameraFarm {
 public:
  static std::unique_ptr<CameraFarm> Start(const std::vector<CameraKind>& kinds);
  ~CameraFarm();
  const std::vector<FarmCamera>& cameras() const { return cameras_; }
  pid_t pid() const { return pid_; }
  FarmStats Stats();

 private:
  CameraFarm() = default;
  std::vector<FarmCamera> cameras_;
  pid_t pid_ = -1;
  int fd_ = -1;  // our end of the socket pair
};

}  // namespace bench
