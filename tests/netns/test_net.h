// netns::TestNet: a private network of network namespaces for tests of
// broadcast and multicast, so that no such datagram ever reaches the
// machine's own interfaces.
//
//   viewer namespace:   bridge br0, addresses 10.77.0.1/24 (and .2, .3 ...
//                       when asked for more than one), default route and
//                       224.0.0.0/4 on br0
//   camera namespace k: eth0 = 10.77.0.(10+k)/24, a veth whose other end
//                       (vc<k>) is a port of the viewer's bridge; default
//                       route and 224.0.0.0/4 on eth0
//
// Names carry the pid and a counter ("tvk<pid>-<n>v", "tvk<pid>-<n>c<k>"),
// so tests in parallel processes never meet; the destructor deletes every
// namespace (their interfaces go with them), also when a test fails.
// Namespaces left by a crashed test process are removed by the next
// Create() (their pid is no longer alive).
//
// Run(ns, fn) runs fn on the calling thread inside the namespace and
// returns to the thread's own. A socket stays in the namespace it was
// created in, so a simulated camera started inside a camera namespace keeps
// serving there after Run returns; the control's operations open their
// sockets per call and so must run inside the viewer namespace.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace netns {

class TestNet {
 public:
  struct Camera {
    std::string ns;       // namespace name
    std::string address;  // 10.77.0.(10+k)
  };

  // Builds the net; nullptr with the reason in *why when it cannot (not
  // root, no `ip netns`, no veth or bridge support).
  static std::unique_ptr<TestNet> Create(int cameras, std::string* why, int viewer_addresses = 1);
  ~TestNet();
  TestNet(const TestNet&) = delete;
  TestNet& operator=(const TestNet&) = delete;

  const std::string& viewer() const { return viewer_; }
  const std::vector<std::string>& viewer_addresses() const { return viewer_addresses_; }
  const std::vector<Camera>& cameras() const { return cameras_; }

  static void Run(const std::string& ns, const std::function<void()>& fn);
  void InViewer(const std::function<void()>& fn) const { Run(viewer_, fn); }
  void InCamera(size_t k, const std::function<void()>& fn) const { Run(cameras_.at(k).ns, fn); }

 private:
  TestNet() = default;
  std::vector<std::string> all_;  // every namespace made, for removal
  std::string viewer_;
  std::vector<std::string> viewer_addresses_;
  std::vector<Camera> cameras_;
};

}  // namespace netns

// In a TEST body: makes `var` (a std::unique_ptr<netns::TestNet>) or skips
// the test with the reason.
#define TAVIK_TEST_NET(var, cameras, ...)                                  \
  std::string var##_why;                                                   \
  auto var = ::netns::TestNet::Create(cameras, &var##_why, ##__VA_ARGS__); \
  if (!var) GTEST_SKIP() << "network namespace test skipped: " << var##_why
