/*
 * Builds a small network out of Linux namespaces by running ip commands: a viewer namespace with a
 * bridge, and one namespace per camera joined to it by a veth pair. Create needs root and reports
 * a reason instead of a net when a step fails; the destructor deletes the namespaces again. Run
 * executes a function inside one of them on the calling thread.
 */
#include "netns/test_net.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace netns {

namespace {

// Tells apart several nets made by the same process.
std::atomic<int> g_counter{0};

bool Sh(const std::string& cmd) {
  const std::string full = cmd + " >/dev/null 2>&1";
  return std::system(full.c_str()) == 0;
}

std::string Prefix(long pid) { return "tvk" + std::to_string(pid) + "-"; }

// Deletes namespaces whose creating process is gone.
void RemoveStale() {
  DIR* d = opendir("/run/netns");
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind("tvk", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 3, nullptr, 10);
    // Signal 0 only tests whether the process exists. For "tvk123-0v" strtol stops at the hyphen
    // and gives 123; only ESRCH counts as gone, since EPERM means a live process of another user.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
  }
  closedir(d);
  for (const auto& n : stale) Sh("ip netns del " + n);
}

int OpenNs(const std::string& name) { return ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC); }

}  // namespace

std::unique_ptr<TestNet> TestNet::Create(int cameras, std::string* why, int viewer_addresses) {
  if (::geteuid() != 0) {
    *why = "creating network namespaces needs root";
    return nullptr;
  }
  if (!Sh("ip netns list")) {
    *why = "`ip netns` is not available";
    return nullptr;
  }
  RemoveStale();
  std::unique_ptr<TestNet> net(new TestNet);
  const std::string base = Prefix(::getpid()) + std::to_string(g_counter++);
  net->viewer_ = base + "v";
  // Returning null destroys the half-built net, and its destructor deletes what all_ lists. That
  // is why each namespace is recorded directly after it is added.
  auto fail = [&](const std::string& what) {
    *why = "could not set up the test net (" + what + ")";
    return nullptr;
  };
  if (!Sh("ip netns add " + net->viewer_)) return fail("ip netns add");
  net->all_.push_back(net->viewer_);
  const std::string v = "ip -n " + net->viewer_ + " ";
  if (!Sh(v + "link set lo up") || !Sh(v + "link add br0 type bridge") ||
      !Sh(v + "link set br0 type bridge mcast_snooping 0") || !Sh(v + "link set br0 up"))
    return fail("bridge");
  for (int i = 0; i < viewer_addresses; ++i) {
    const std::string a = "10.77.0." + std::to_string(1 + i);
    if (!Sh(v + "addr add " + a + "/24 dev br0")) return fail("viewer address");
    net->viewer_addresses_.push_back(a);
  }
  if (!Sh(v + "route add default dev br0") || !Sh(v + "route add 224.0.0.0/4 dev br0"))
    return fail("viewer routes");
  for (int k = 0; k < cameras; ++k) {
    Camera c;
    c.ns = base + "c" + std::to_string(k);
    c.address = "10.77.0." + std::to_string(10 + k);
    if (!Sh("ip netns add " + c.ns)) return fail("ip netns add");
    net->all_.push_back(c.ns);
    const std::string port = "vc" + std::to_string(k);
    const std::string n = "ip -n " + c.ns + " ";
    if (!Sh("ip link add " + port + " netns " + net->viewer_ + " type veth peer name eth0 netns " + c.ns) ||
        !Sh(v + "link set " + port + " master br0") || !Sh(v + "link set " + port + " up") ||
        !Sh(n + "link set lo up") || !Sh(n + "link set eth0 up") ||
        !Sh(n + "addr add " + c.address + "/24 dev eth0") || !Sh(n + "route add default dev eth0") ||
        !Sh(n + "route add 224.0.0.0/4 dev eth0"))
      return fail("camera link");
    net->cameras_.push_back(c);
  }
  return net;
}

TestNet::~TestNet() {
  for (auto it = all_.rbegin(); it != all_.rend(); ++it) Sh("ip netns del " + *it);
}

void TestNet::Run(const std::string& ns, const std::function<void()>& fn) {
  // setns changes the calling thread only, so the way back is this thread's own entry, not that of
  // the whole process.
  const std::string self = "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/ns/net";
  const int back = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  const int into = OpenNs(ns);
  if (back < 0 || into < 0 || ::setns(into, CLONE_NEWNET) != 0) {
    if (back >= 0) ::close(back);
    if (into >= 0) ::close(into);
    throw std::runtime_error("cannot enter network namespace " + ns);
  }
  ::close(into);
  // A destructor switches back, so the thread returns to its namespace even when fn throws.
  struct Return {
    int fd;
    ~Return() {
      ::setns(fd, CLONE_NEWNET);
      ::close(fd);
    }
  } ret{back};
  fn();
}

}  // namespace netns
