// The viewer's command line.
#pragma once
#include <string>

#include "tavik/camera.h"

namespace view {

constexpr char kProgram[] = "tavik-view";

struct Options {
  tavik::Target target;          // host with the port, user (admin by default), password
  int width = 0, height = 0;     // the window's picture size; 0: the camera's picture size
  std::string screenshot, keys;  // --screenshot FILE, --keys TEXT
  int frames = 10, timeout_s = 20;
  std::string snapshot_dir = ".";
};

// 0: run; 1: --help or --version printed (exit 0); 2: bad command line
// (message printed).
int Parse(int argc, char** argv, Options* o);

}  // namespace view
