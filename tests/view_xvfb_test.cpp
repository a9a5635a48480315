// tavik-view on a virtual X display against the simulated camera: the window
// it shows holds the camera's picture. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camsim.h"

namespace {

pid_t Spawn(const std::vector<std::string>& args, const std::string& display = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // The X and D-Bus client libraries that SDL loads keep allocations until
    // exit; the control's own code is leak-checked by the in-process tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to timeout_ms for the child; its exit status, or -1 (then killed).
int WaitChild(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// A virtual display on a number the X server picks itself (-displayfd), so
// tests running side by side never race for the same one.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return;
    }
    display_ = ":" + number;
  }
  ~Xvfb() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitChild(pid_, 3000);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  std::string display_;
};

// The screenshot's pixels through ImageMagick (RGB bytes).
std::string RawRgb(const std::string& png) {
  std::string cmd = "convert " + png + " rgb:-";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

TEST(Viewer, ShowsTheCamerasPictureOnAVirtualDisplay) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "no free X display";

  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpOptions o;
  o.video.fps = 20;
  camsim::HttpCamera cam(state, o);

  std::string shot = ::testing::TempDir() + "tavik_view_shot_" + std::to_string(getpid()) + ".png";
  std::remove(shot.c_str());
  pid_t view =
      Spawn({TAVIK_VIEW_BIN, "--host", "127.0.0.1", "--port", std::to_string(cam.port()), "--user", "admin",
             "--password", "admin", "--tcp-mode", "1", "--screenshot", shot, "--frames", "8"},
            x.display());
  ASSERT_EQ(WaitChild(view, 30000), 0);
  EXPECT_GE(cam.frames_sent(), 8u);

  std::string rgb = RawRgb(shot);
  ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
  // The window starts white (the background); the test pattern is a
  // gradient with a bright square, so most pixels differ from white, and
  // there is more than one colour.
  size_t non_white = 0;
  bool varied = false;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (uint8_t(rgb[i]) < 240 || uint8_t(rgb[i + 1]) < 240 || uint8_t(rgb[i + 2]) < 240) ++non_white;
    varied |= rgb.compare(i, 3, rgb, 0, 3) != 0;
  }
  EXPECT_GT(non_white, rgb.size() / 3 / 2);
  EXPECT_TRUE(varied);
  std::printf("screenshot: %s\n", shot.c_str());
}

// Pixel (x, y) of a 320 x 240 RGB screenshot.
struct Rgb {
  int r, g, b;
};
Rgb At(const std::string& rgb, int x, int y) {
  size_t i = (size_t(y) * 320 + size_t(x)) * 3;
  return {uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])};
}
bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
}

TEST(Viewer, KeysMirrorAndStampThePicture) {
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb not installed";
  Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "no free X display";
  auto state = std::make_shared<camsim::CameraState>();
  camsim::HttpOptions o;
  o.video.fps = 20;
  camsim::HttpCamera cam(state, o);
  auto shoot = [&](const std::string& keys) {
    std::string shot = ::testing::TempDir() + "tavik_view_keys_" + std::to_string(getpid()) + keys + ".png";
    std::vector<std::string> args = {TAVIK_VIEW_BIN,
                                     "--host",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(cam.port()),
                                     "--user",
                                     "admin",
                                     "--password",
                                     "admin",
                                     "--tcp-mode",
                                     "1",
                                     "--screenshot",
                                     shot,
                                     "--frames",
                                     "6"};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    EXPECT_EQ(WaitChild(Spawn(args, x.display()), 30000), 0) << keys;
    return RawRgb(shot);
  };
  std::string plain = shoot(""), mirrored = shoot("md");
  ASSERT_EQ(plain.size(), 320u * 240u * 3u);
  ASSERT_EQ(mirrored.size(), plain.size());
  // The test pattern's gradient is still; only its square moves. Mirrored,
  // the top corners trade colours.
  EXPECT_TRUE(Near(At(mirrored, 4, 4), At(plain, 315, 4)));
  EXPECT_TRUE(Near(At(mirrored, 315, 4), At(plain, 4, 4)));
  EXPECT_FALSE(Near(At(plain, 4, 4), At(plain, 315, 4)));
  // The date stamp's opaque white box sits in the bottom-right 150 x 20.
  int white = 0;
  for (int y = 222; y < 238; ++y)
    for (int px = 172; px < 318; ++px) {
      Rgb c = At(mirrored, px, y);
      white += c.r > 235 && c.g > 235 && c.b > 235;
    }
  EXPECT_GT(white, 146 * 16 / 2);
}

TEST(Viewer, HelpAndBadOptions) {
  EXPECT_EQ(WaitChild(Spawn({TAVIK_VIEW_BIN, "--help"}), 10000), 0);
  EXPECT_EQ(WaitChild(Spawn({TAVIK_VIEW_BIN, "--port", "x"}), 10000), 2);
  EXPECT_EQ(WaitChild(Spawn({TAVIK_VIEW_BIN}), 10000), 2);
}

}  // namespace
