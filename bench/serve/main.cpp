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
//    displayed: the CPU each viewer adds, against the camera's own cost
//    (the scheduler's nanosecond count, windows of 1 and V viewers taken in
//    turn twice).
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

#include "setup.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a line as soon as a figure is known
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
