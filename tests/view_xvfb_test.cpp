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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camsim.h"

namespace {

// Runs args with DISPLAY set to `display` (unset when empty) and the
// environment `env` ("NAME=VALUE") added; the child's standard error goes to
// `err_file` when given.
pid_t Spawn(const std::vector<std::string>& args, const std::string& display = {},
            const std::vector<std::string>& env = {}, const std::string& err_file = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty())
      setenv("DISPLAY", display.c_str(), 1);
    else
      unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TAVIK_PASSWORD");
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (!err_file.empty()) {
      if (std::FILE* f = std::fopen(err_file.c_str(), "w")) dup2(fileno(f), 2);
    }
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
    pid_ = Spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"});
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
    // h first: the status line off, so the corners show the picture itself.
    args.insert(args.end(), {"--keys", "h" + keys});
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
  for (const char* ok : {"--help", "--version"})
    EXPECT_EQ(WaitChild(Spawn({TAVIK_VIEW_BIN, ok}), 10000), 0) << ok;
  const std::vector<std::vector<std::string>> bad = {{"--port", "x"},
                                                     {},
                                                     {"--host", "h:81", "--port", "82"},
                                                     {"--host", "h", "--width", "300"},
                                                     {"--host", "h", "--tcp-mode", "2"},
                                                     {"--host=h", "--bogus"}};
  for (auto args : bad) {
    args.insert(args.begin(), TAVIK_VIEW_BIN);
    EXPECT_EQ(WaitChild(Spawn(args), 10000), 2) << args.back();
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Without a display the viewer says so and ends, instead of running unseen.
TEST(Viewer, NoDisplayEndsAtOnce) {
  const std::string err = ::testing::TempDir() + "tavik_view_nodisplay_" + std::to_string(getpid()) + ".txt";
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitChild(Spawn({TAVIK_VIEW_BIN, "--host", "127.0.0.1:9"}, "", {}, err), 10000), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(ReadText(err), "tavik-view: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
  std::remove(err.c_str());
}

// Light pixels in the status band at the top, and in the rest of the window.
std::pair<size_t, size_t> LightPixels(const std::string& rgb, int band_rows) {
  size_t band = 0, rest = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      Rgb c = At(rgb, x, y);
      if (c.r > 200 && c.g > 200 && c.b > 200) (y < band_rows ? band : rest) += 1;
    }
  return {band, rest};
}

// A virtual display and a simulated camera at 20 pictures a second.
class ViewerOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb not installed";
    x_ = std::make_unique<Xvfb>();
    ASSERT_FALSE(x_->display().empty()) << "no free X display";
    camsim::HttpOptions o;
    o.video.fps = 20;
    cam_ = std::make_unique<camsim::HttpCamera>(std::make_shared<camsim::CameraState>(), o);
  }
  const std::string& display() const { return x_->display(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(cam_->port()); }

  std::unique_ptr<Xvfb> x_;
  std::unique_ptr<camsim::HttpCamera> cam_;
};

// A wrong password (from TAVIK_PASSWORD, with the default user): the window
// and standard error say why there is no picture.
TEST_F(ViewerOnXvfb, ShowsTheCauseOfAWrongPasswordInTheWindow) {
  camsim::HttpCamera& cam = *cam_;
  const std::string base = ::testing::TempDir() + "tavik_view_wrong_" + std::to_string(getpid());
  const std::string shot = base + ".png", err = base + ".txt";
  pid_t view = Spawn({TAVIK_VIEW_BIN, "--host", "127.0.0.1:" + std::to_string(cam.port()), "--screenshot",
                      shot, "--timeout", "2"},
                     display(), {"TAVIK_PASSWORD=wrong"}, err);
  EXPECT_EQ(WaitChild(view, 20000), 1);  // no picture: the screenshot is taken at the time-out
  const std::string said = ReadText(err);
  EXPECT_NE(said.find("tavik-view: reconnecting: login refused by the camera (wrong user or password)\n"),
            std::string::npos)
      << said;
  std::string rgb = RawRgb(shot);
  ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
  // Three lines of text at the top ("0.0 fps  reconnecting", and the cause
  // wrapped), the rest of the window dark.
  auto [band, rest] = LightPixels(rgb, 3 * 13 + 2);
  EXPECT_GT(band, 600u);
  EXPECT_EQ(rest, 0u);
  bool saw_admin = false;
  for (const camsim::Recorded& r : cam.requests())
    saw_admin |= r.bytes.find("Authorization: Basic YWRtaW46d3Jvbmc=") != std::string::npos;
  EXPECT_TRUE(saw_admin) << "the default user admin with the password from TAVIK_PASSWORD";
  std::printf("screenshot: %s\n", shot.c_str());
  std::remove(err.c_str());
}

// A camera that stops sending: the viewer reconnects by itself, says so, and
// shows pictures again.
TEST_F(ViewerOnXvfb, RecoversAfterAStall) {
  camsim::HttpCamera& cam = *cam_;
  camsim::Faults f;
  f.stall_after_frames = 4;  // each connection: four pictures, then silence
  cam.SetFaults(f);
  const std::string base = ::testing::TempDir() + "tavik_view_stall_" + std::to_string(getpid());
  const std::string shot = base + ".png", err = base + ".txt";
  pid_t view = Spawn({TAVIK_VIEW_BIN, "--host", "127.0.0.1:" + std::to_string(cam.port()), "--screenshot",
                      shot, "--frames", "6", "--timeout", "40"},
                     display(), {"TAVIK_PASSWORD=admin"}, err);
  EXPECT_EQ(WaitChild(view, 60000), 0);
  const std::string said = ReadText(err);
  const size_t stalled = said.find("tavik-view: reconnecting: ");
  ASSERT_NE(stalled, std::string::npos) << said;
  EXPECT_NE(said.find("tavik-view: playing\n", stalled), std::string::npos) << said;
  std::string rgb = RawRgb(shot);
  ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
  EXPECT_GT(LightPixels(rgb, 15).second, 1000u);  // the picture's bright square, below the status line
  std::remove(err.c_str());
}

}  // namespace

namespace {

// A quarter turn turns the window with the picture, and snapshots taken in
// the same second get names of their own.
TEST_F(ViewerOnXvfb, QuarterTurnKeepsTheShapeAndSnapshotsNeverOverwrite) {
  camsim::HttpCamera& cam = *cam_;
  const std::string dir = ::testing::TempDir() + "tavik_view_snaps_" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string shot = dir + "/turned.png";
  pid_t view = Spawn({TAVIK_VIEW_BIN, "--host", "127.0.0.1:" + std::to_string(cam.port()), "--screenshot",
                      shot, "--frames", "15", "--keys", "rss", "--snapshots", dir},
                     display(), {"TAVIK_PASSWORD=admin"});
  ASSERT_EQ(WaitChild(view, 30000), 0);
  FILE* p = popen(("identify -format '%w %h' " + shot).c_str(), "r");
  char size[64] = {};
  if (p) {
    if (!std::fgets(size, sizeof size, p)) size[0] = 0;
    pclose(p);
  }
  EXPECT_STREQ(size, "240 320");  // the 320 x 240 picture turned, not squeezed
  std::vector<std::string> jpegs;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".jpg") jpegs.push_back(e.path().filename().string());
  ASSERT_EQ(jpegs.size(), 2u);
  for (const std::string& name : jpegs) EXPECT_EQ(name.rfind("tavik-snapshot-", 0), 0u) << name;
  std::filesystem::remove_all(dir);
}

}  // namespace
