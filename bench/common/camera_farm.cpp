/*
 * Forks a child that holds the simulated cameras and talks to it over a socket pair in short text
 * lines. The child first sends one line of two ports per kind, which Start() reads back in the
 * same order. After that it answers each 's' byte with one line of counts, which Stats() parses.
 */
#include "camera_farm.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <variant>

namespace bench {
namespace {

using Camera = std::variant<std::unique_ptr<camsim::HttpCamera>, std::unique_ptr<camsim::TcpCamera>>;

uint16_t PortOf(const Camera& c) {
  return std::visit([](const auto& cam) { return cam->port(); }, c);
}
uint64_t SentBy(const Camera& c) {
  return std::visit([](const auto& cam) { return cam->frames_sent(); }, c);
}

Camera Make(const CameraKind& s, std::shared_ptr<camsim::CameraState> state) {
  if (s.tcp) {
    camsim::TcpOptions o;
    o.faults = s.faults;
    o.video.width = s.width;
    o.video.height = s.height;
    return std::make_unique<camsim::TcpCamera>(state, o);
  }
  camsim::HttpOptions o;
  o.faults = s.faults;
  o.video.fps = s.fps;
  o.video.width = s.width;
  o.video.height = s.height;
  return std::make_unique<camsim::HttpCamera>(state, o);
}

// write() may take only part of the string, so the loop goes on from the offset reached; an error
// gives false.
bool WriteAll(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Reads byte by byte so that nothing past the newline is taken: the port lines arrive together,
// and the next call must find its own.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// The child: the cameras, then one answer per command ('s': the pictures
// each pair sent; anything else or end of file: quit).
[[noreturn]] void RunCameras(int fd, const std::vector<CameraKind>& kinds) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the soak
  std::vector<std::array<Camera, 2>> cams;
  std::string ports;
  for (const CameraKind& s : kinds) {
    camsim::CameraState::Options so;
    so.tcp = s.tcp_settings;
    so.require_auth = s.require_auth;
    auto state = std::make_shared<camsim::CameraState>(so);
    cams.push_back({Make(s, state), Make(s, state)});
    ports += std::to_string(PortOf(cams.back()[0])) + " " + std::to_string(PortOf(cams.back()[1])) + "\n";
  }
  // Sent only once all cameras exist, so Start() waits until then.
  WriteAll(fd, ports);
  char cmd;
  while (read(fd, &cmd, 1) == 1 && cmd == 's') {
    std::string counts;
    for (const auto& pair : cams) counts += std::to_string(SentBy(pair[0]) + SentBy(pair[1])) + " ";
    WriteAll(fd, counts + "\n");
  }
  // _exit() runs no destructors, so the cameras are destroyed here first.
  cams.clear();
  _exit(0);
}

}  // namespace

std::unique_ptr<CameraFarm> CameraFarm::Start(const std::vector<CameraKind>& kinds) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return nullptr;
  pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    close(sv[0]);
    RunCameras(sv[1], kinds);
  }
  // With the child's end closed here, a child that dies shows up as end of file in ReadLine()
  // instead of blocking it.
  close(sv[1]);
  std::unique_ptr<CameraFarm> farm(new CameraFarm);
  farm->pid_ = pid;
  farm->fd_ = sv[0];
  for (const CameraKind& s : kinds) {
    std::istringstream line(ReadLine(farm->fd_));
    FarmCamera c{s};
    if (!(line >> c.port[0] >> c.port[1])) return nullptr;  // the child failed to listen
    farm->cameras_.push_back(c);
  }
  return farm;
}

FarmStats CameraFarm::Stats() {
  FarmStats st;
  if (WriteAll(fd_, "s")) {
    std::istringstream line(ReadLine(fd_));
    for (uint64_t n; line >> n;) st.pictures_sent.push_back(n);
  }
  // Keeps one entry per kind: counts missing after a failed or short answer become 0.
  st.pictures_sent.resize(cameras_.size());
  FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
  for (char buf[256]; f && std::fgets(buf, sizeof buf, f);)
    if (std::sscanf(buf, "VmRSS: %ld", &st.rss_kb) == 1) break;
  if (f) std::fclose(f);
  return st;
}

CameraFarm::~CameraFarm() {
  WriteAll(fd_, "q");
  close(fd_);
  int status;
  waitpid(pid_, &status, 0);
}

}  // namespace bench
