/*
 * Answers camera datagrams on a UDP socket from one background thread. Start() opens the sockets
 * and launches Run(), which records each datagram, looks up a handler by its command and gives the
 * handler's answer to Answer(), where faults are applied before sending. The built-in handlers
 * work on the shared CameraState. mu_ guards the handler table, the faults and the request log,
 * because callers may use them while the thread runs; the descriptors rely on the order of steps
 * in Start() and Stop() instead.
 */
#include "camsim/datagram_camera.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "camsim/bytes.h"

namespace camsim {

namespace {
constexpr size_t kHeader = 18;
constexpr Mac kAll{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace

DatagramCamera::DatagramCamera(CameraState& state, Options options)
    : state_(state), options_(std::move(options)) {
  handlers_[1] = [this](const Request& r) { return Search(r); };
  handlers_[3] = [this](const Request& r) { return SetAddress(r); };
  handlers_[18] = [this](const Request& r) { return AuthQuery(r); };
  handlers_[19] = [this](const Request& r) { return PasswordCheck(r); };
}

DatagramCamera::~DatagramCamera() { Stop(); }

bool DatagramCamera::Start() {
  if (fd_ >= 0) return true;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(options_.port);
  if (inet_pton(AF_INET, options_.bind_address.c_str(), &a.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return false;
  }
  // With port 0 the kernel picks the port, so the bound one is read back for port() to report.
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  bound_port_ = ntohs(a.sin_port);
  int reply = fd;
  if (!options_.reply_address.empty()) {
    reply = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // r.sin_port stays 0, so the second socket sends from a port the kernel picks, not from
    // options_.port.
    sockaddr_in r{};
    r.sin_family = AF_INET;
    if (reply < 0 || inet_pton(AF_INET, options_.reply_address.c_str(), &r.sin_addr) != 1 ||
        ::setsockopt(reply, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
        ::bind(reply, reinterpret_cast<sockaddr*>(&r), sizeof r) != 0) {
      if (reply >= 0) ::close(reply);
      ::close(fd);
      return false;
    }
  }
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) {
    if (reply != fd) ::close(reply);
    ::close(fd);
    return false;
  }
  // The descriptors are stored only after every step that can fail, so a failed Start() leaves fd_
  // at -1 and can be repeated, and before the thread starts, because Run() reads them without a
  // lock.
  fd_ = fd;
  reply_fd_ = reply;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The order matters: wake the thread, join it, then close. Closing first would let Run() poll a
// descriptor number that may already belong to something else. A second call finds fd_ at -1 and
// returns.
void DatagramCamera::Stop() {
  if (fd_ < 0) return;
  uint64_t one = 1;
  (void)!::write(stop_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  if (reply_fd_ != fd_) ::close(reply_fd_);
  ::close(fd_);
  ::close(stop_fd_);
  fd_ = reply_fd_ = stop_fd_ = -1;
}

void DatagramCamera::Handle(uint16_t command, Handler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  handlers_[command] = std::move(handler);
}

void DatagramCamera::SetFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_ = faults;
}

std::vector<DatagramCamera::Request> DatagramCamera::Received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

size_t DatagramCamera::ReceivedCount(uint16_t command) const {
  std::lock_guard<std::mutex> lock(mu_);
  size_t n = 0;
  for (const auto& r : received_) n += r.command == command;
  return n;
}

std::vector<uint8_t> DatagramCamera::AnswerHeader(const Request& r, const Mac& mac, uint16_t status) {
  std::vector<uint8_t> a(kHeader);
  a[0] = a[1] = 0xFD;
  PutBe16(&a[2], r.seq);
  PutBe16(&a[4], r.command);
  std::memcpy(&a[6], mac.data(), 6);
  std::memcpy(&a[12], r.address.data(), 4);
  PutLe16(&a[16], status);
  return a;
}

void DatagramCamera::Run() {
  std::vector<uint8_t> buf(65536);
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Nothing reads the eventfd, so once written it stays readable: a stop noticed during the
    // delay in Answer() is seen again here and ends the loop.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    // MSG_DONTWAIT keeps the thread from hanging here if the datagram that poll() announced is
    // gone, which would leave Stop() waiting in join.
    ssize_t n =
        ::recvfrom(fd_, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n < 0) continue;
    Request r;
    r.bytes.assign(buf.begin(), buf.begin() + n);
    r.from = from;
    if (n >= static_cast<ssize_t>(kHeader) && buf[0] == 0xFD && buf[1] == 0xFD) {
      r.seq = GetBe16(&buf[2]);
      r.command = GetBe16(&buf[4]);
      std::memcpy(r.mac.data(), &buf[6], 6);
      std::memcpy(r.address.data(), &buf[12], 4);
      r.trailer = {buf[16], buf[17]};
    }
    Handler h;
    {
      std::lock_guard<std::mutex> lock(mu_);
      received_.push_back(r);
      if (r.bytes.size() < kHeader) continue;  // not a camera datagram
      auto it = handlers_.find(r.command);
      if (it == handlers_.end()) continue;
      // The handler is copied so that it runs without mu_, which Answer() takes again and which is
      // not recursive.
      h = it->second;
    }
    const Mac own = state_.GetMac();
    const bool for_us = options_.any_mac || r.mac == own || (r.command == 1 && r.mac == kAll);
    if (!for_us) continue;
    if (auto answer = h(r)) Answer(r, std::move(*answer));
  }
}

void DatagramCamera::Answer(const Request& r, std::vector<uint8_t> a) {
  Faults f;
  {
    std::lock_guard<std::mutex> lock(mu_);
    f = faults_;
    // The countdown runs on the shared faults_, not on the copy, so it carries over to later
    // requests.
    if (faults_.ignore_first > 0) {
      --faults_.ignore_first;
      return;
    }
  }
  if (f.silent) return;
  if (a.size() >= kHeader) {
    if (f.wrong_seq) PutBe16(&a[2], static_cast<uint16_t>(r.seq + 1));
    if (f.wrong_mac) a[11] ^= 0xFF;
    if (f.status) PutLe16(&a[16], *f.status);
  }
  // Size faults come last and the cut wins: an 18-byte answer with pad_to 300 and cut_to 100 goes
  // out as 100 bytes. Zero turns either off.
  if (f.pad_to > a.size()) a.resize(f.pad_to, 0xEE);
  if (f.cut_to && f.cut_to < a.size()) a.resize(f.cut_to);
  if (f.delay_ms > 0) {
    // Late answer; a Stop() meanwhile cuts the wait short and drops it.
    pollfd p{stop_fd_, POLLIN, 0};
    if (::poll(&p, 1, f.delay_ms) > 0) return;
  }
  sockaddr_in to = r.from;
  if (options_.answer_by_broadcast) to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  ::sendto(reply_fd_, a.data(), a.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

std::optional<std::vector<uint8_t>> DatagramCamera::Search(const Request& r) {
  const Identity id = state_.GetIdentity();
  // AnswerHeader() copies the address from the request it is given, so a copy carrying the
  // camera's own address is passed in.
  Request me = r;
  me.address = id.ip;
  auto a = AnswerHeader(me, id.mac, 2);
  const auto rec = state_.DeviceRecord();
  a.insert(a.end(), rec.begin(), rec.end());
  return a;
}

std::optional<std::vector<uint8_t>> DatagramCamera::SetAddress(const Request& r) {
  // Mask and gateway need 18 + 8 = 26 bytes; a shorter request changes nothing and gets no answer.
  if (r.bytes.size() < kHeader + 8) return std::nullopt;
  Ipv4 mask{}, gw{};
  std::memcpy(mask.data(), &r.bytes[18], 4);
  std::memcpy(gw.data(), &r.bytes[22], 4);
  state_.SetNetwork(r.address, mask, gw);
  return AnswerHeader(r, state_.GetMac(), 0);
}

std::optional<std::vector<uint8_t>> DatagramCamera::AuthQuery(const Request& r) {
  if (!state_.RequiresAuth()) return AnswerHeader(r, state_.GetMac(), 0);
  auto a = AnswerHeader(r, state_.GetMac(), 256);
  const Challenge c = state_.NewChallenge();
  a.insert(a.end(), c.begin(), c.end());
  return a;
}

std::optional<std::vector<uint8_t>> DatagramCamera::PasswordCheck(const Request& r) {
  if (!state_.RequiresAuth()) return AnswerHeader(r, state_.GetMac(), 0);
  // The response needs 18 + 20 = 38 bytes; unlike a short set address, a short check is answered,
  // as a refusal.
  if (r.bytes.size() < kHeader + 20) return AnswerHeader(r, state_.GetMac(), 256);
  const bool ok = state_.CheckLoginResponse(std::span<const uint8_t>(&r.bytes[18], 20)).has_value();
  return AnswerHeader(r, state_.GetMac(), ok ? 0 : 256);
}

}  // namespace camsim
