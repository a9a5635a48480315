// tavik view: the live viewer. Runs the tavik-view program that sits beside
// this one with the same arguments.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

namespace {

constexpr char kJob[] = "tavik view";

// Where tavik-view sits beside /proc/self/exe: the same directory (an
// installed tree) or ../tavik-view/ (the build tree).
std::string FindViewer() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::string dir(self);
  dir.erase(dir.rfind('/') + 1);
  for (const std::string& candidate : {dir + "tavik-view", dir + "../tavik-view/tavik-view"})
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  return "";
}

}  // namespace

int RunViewCommand(int argc, char** argv) {
  const std::string viewer = FindViewer();
  if (viewer.empty()) {
    std::fprintf(stderr, "%s: the tavik-view program is not installed beside tavik\n", kJob);
    return 1;
  }
  std::vector<char*> args{const_cast<char*>("tavik-view")};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  std::fflush(stdout);
  execv(viewer.c_str(), args.data());
  std::fprintf(stderr, "%s: cannot run %s: %s\n", kJob, viewer.c_str(), std::strerror(errno));
  return 1;
}
