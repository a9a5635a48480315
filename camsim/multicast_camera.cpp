/*
 * Plays a camera on the multicast group with one background thread. Start opens a receiving and a
 * sending socket and an eventfd, then starts Run, which records each datagram, lets Reply build
 * the answer, bends it by the set faults and sends it to the group. Stop wakes the thread through
 * the eventfd and joins it before closing anything. The fault settings and the received datagrams
 * are shared with the callers' threads under mu_.
 */
#include "camsim/multicast_camera.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "camsim/bytes.h"

namespace camsim {

namespace {
constexpr char kGroup[] = "224.0.0.1";
constexpr uint16_t kPort = 13579;

std::string Dotted(const Ipv4& a) {
  char s[20];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return s;
}

// "a.b.c.d" into four bytes; false unless four numbers 0-255.
bool ParseIpv4(const std::string& text, Ipv4* out) {
  // inet_pton stores network byte order, so copying the four bytes keeps a, b, c, d in reading
  // order on any machine. `out` is left alone on failure.
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  std::memcpy(out->data(), &a.s_addr, 4);
  return true;
}
}  // namespace

MulticastCamera::MulticastCamera(CameraState& state, Options options)
    : state_(state), options_(std::move(options)) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
MulticastCamera::~MulticastCamera() { Stop(); }

bool MulticastCamera::Start() {
  // An open rx_ marks the camera as running, and a second Start changes nothing.
  if (rx_ >= 0) return true;
  in_addr local{}, group{};
  if (inet_pton(AF_INET, options_.interface_address.c_str(), &local) != 1) return false;
  inet_pton(AF_INET, kGroup, &group);
  int rx = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int tx = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int one = 1, zero = 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  // Binding to the group address instead of any address keeps out datagrams sent straight to this
  // host on the same port.
  a.sin_addr = group;
  ip_mreq m{};
  m.imr_multiaddr = group;
  m.imr_interface = local;
  // The chain stops at the first failure. SO_REUSEADDR must come before bind to let other sockets
  // on the host share the port, and switching the loop off keeps the camera from receiving its own
  // answers.
  const bool ok = rx >= 0 && tx >= 0 && ::setsockopt(rx, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                  ::bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::setsockopt(rx, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0 &&
                  ::setsockopt(tx, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) == 0 &&
                  ::setsockopt(tx, IPPROTO_IP, IP_MULTICAST_LOOP, &zero, sizeof zero) == 0;
  // The eventfd is made only when both sockets are ready, so the failure path has just the sockets
  // to close.
  stop_fd_ = ok ? ::eventfd(0, EFD_CLOEXEC) : -1;
  if (!ok || stop_fd_ < 0) {
    if (rx >= 0) ::close(rx);
    if (tx >= 0) ::close(tx);
    return false;
  }
  // The members are set before the thread starts, because Run reads them without a lock.
  rx_ = rx;
  tx_ = tx;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void MulticastCamera::Stop() {
  if (rx_ < 0) return;
  // An eventfd takes exactly 8 bytes. Nobody reads the count back, so it stays readable and ends
  // whichever poll the thread is in or enters next.
  uint64_t one = 1;
  (void)!::write(stop_fd_, &one, sizeof one);
  // Joining before closing keeps the thread from polling a closed descriptor, or one whose number
  // has been given out again.
  if (thread_.joinable()) thread_.join();
  ::close(rx_);
  ::close(tx_);
  ::close(stop_fd_);
  // The -1 values let Start run again; the datagrams received so far are kept.
  rx_ = tx_ = stop_fd_ = -1;
}

void MulticastCamera::SetFaults(const Faults& f) {
  std::lock_guard<std::mutex> lock(mu_);
  // Run copies the faults for each datagram, so a change applies from the next one on.
  faults_ = f;
}

std::vector<std::vector<uint8_t>> MulticastCamera::Received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

size_t MulticastCamera::ReceivedCount(uint8_t type) const {
  std::lock_guard<std::mutex> lock(mu_);
  size_t n = 0;
  for (const auto& d : received_) n += !d.empty() && d[0] == type;
  return n;
}

void MulticastCamera::Run() {
  std::vector<uint8_t> buf(4096);
  for (;;) {
    pollfd p[2] = {{rx_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop signal is looked at first, so steady traffic cannot hold up Stop.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    // A socket reported readable may still have nothing to give. Without MSG_DONTWAIT the thread
    // could then block here, where the stop signal does not reach it.
    ssize_t n = ::recv(rx_, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n <= 0) continue;
    std::vector<uint8_t> req(buf.begin(), buf.begin() + n);
    Faults f;
    {
      // The lock must be gone before Reply is called, since Reply takes the same mutex for a
      // search and std::mutex cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(mu_);
      received_.push_back(req);
      f = faults_;
    }
    auto answer = Reply(req);
    if (!answer || f.silent) continue;
    auto& a = *answer;
    if (f.wrong_uuid) a[1] ^= 0xFF;
    if (f.answer_type) a[0] = *f.answer_type;
    // Cutting comes after the byte changes, which need bytes 0 and 1 to exist. A cut_to of 0 means
    // no cut, and a longer value never extends the answer.
    if (f.cut_to && f.cut_to < a.size()) a.resize(f.cut_to);
    if (f.delay_ms > 0) {
      // Polling the stop descriptor serves as a sleep that Stop can interrupt. Other requests wait
      // in the socket meanwhile.
      pollfd s{stop_fd_, POLLIN, 0};
      if (::poll(&s, 1, f.delay_ms) > 0) return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPort);
    inet_pton(AF_INET, kGroup, &to.sin_addr);
    ::sendto(tx_, a.data(), a.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
}

std::optional<std::vector<uint8_t>> MulticastCamera::Reply(const std::vector<uint8_t>& req) {
  // Eleven bytes are the type and the 10-byte UUID that `head` copies into every answer.
  if (req.size() < 11) return std::nullopt;
  const Identity id = state_.GetIdentity();
  // The zero fill leaves all bytes that are not set later at 0. `size` must be at least 11.
  auto head = [&](uint8_t type, size_t size) {
    std::vector<uint8_t> a(size, 0);
    a[0] = type;
    std::memcpy(&a[1], &req[1], 10);
    return a;
  };
  const bool names_us = req.size() >= 17 && std::memcmp(&req[11], id.mac.data(), 6) == 0;
  switch (req[0]) {
    case 1: {
      Faults f;
      {
        std::lock_guard<std::mutex> lock(mu_);
        f = faults_;
      }
      const std::string name = options_.name.empty() ? id.name : options_.name;
      // The name follows the 72 fixed bytes without a terminator, so "porch" gives 77 bytes.
      auto a = head(7, 72 + name.size());
      std::memcpy(&a[11], id.mac.data(), 6);
      std::memcpy(&a[17], id.ip.data(), 4);
      PutText(&a[24], 15, Dotted(id.mask));
      PutText(&a[40], 15, Dotted(id.gateway));
      a[56] = f.byte56.value_or(2);
      a[57] = 1;
      a[58] = options_.protocol_kind;
      // The fault changes only this field; the name text and the datagram's size stay true.
      PutLe32(&a[68], static_cast<uint32_t>(f.name_length.value_or(static_cast<int32_t>(name.size()))));
      std::memcpy(&a[72], name.data(), name.size());
      return a;
    }
    case 3: {
      if (!names_us || req.size() < 28) return std::nullopt;
      const uint32_t len = GetLe32(&req[24]);
      bool ok = false;
      // The size was checked above, so the subtraction cannot wrap. "admin" twice with the
      // separator is 5 + 2 + 5 = 12, which needs 40 bytes in all. A length past the end still gets
      // an answer, with 0 in byte 28.
      if (len <= req.size() - 28) {
        const std::string text(reinterpret_cast<const char*>(&req[28]), len);
        const size_t sep = text.find("\x55\xAA");
        if (sep != std::string::npos)
          ok = state_.CheckUser(text.substr(0, sep), text.substr(sep + 2)).has_value();
      }
      auto a = head(4, 29);
      a[28] = ok ? 1 : 0;
      return a;
    }
    case 5: {
      if (!names_us || req.size() < 60) return std::nullopt;
      const uint32_t len = GetLe32(&req[56]);
      if (len > req.size() - 60) return std::nullopt;
      Ipv4 ip{}, mask{}, gw{};
      // All three texts must parse before the state is touched, so a bad mask cannot leave a
      // half-changed network. The answer is the same either way.
      const bool ok = ParseIpv4(std::string(reinterpret_cast<const char*>(&req[60]), len), &ip) &&
                      ParseIpv4(GetText(&req[24], 16), &mask) && ParseIpv4(GetText(&req[40], 16), &gw);
      if (ok) state_.SetNetwork(ip, mask, gw);
      return head(6, 11);
    }
    default:
      return std::nullopt;  // answers of other cameras, our own kind included
  }
}

}  // namespace camsim
