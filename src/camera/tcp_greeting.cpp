#include "camera/tcp_greeting.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "codec/login_response.h"
#include "transport/failures.h"
#include "transport/target.h"

namespace camera {
namespace {

bool IsGranted(const uint8_t* code) {
  return std::memcmp(code, "0200", 4) == 0 || std::memcmp(code, "0201", 4) == 0 ||
         std::memcmp(code, "0202", 4) == 0;
}

bool ReadPayload(net::SocketClient& c, size_t n, int wait_s) {
  std::vector<uint8_t> scrap(n);
  return c.ReceiveExact(scrap.data(), n, wait_s) == n;
}

// The camera's 4-byte reply to a challenge or key answer: one read after a
// wait, then its payload when it grants access.
enum class Reply { kGranted, kRefused, kCutShort };
Reply ReplyOf(net::SocketClient& c, int wait_s) {
  uint8_t code[4] = {};
  if (c.ReceiveOnce(code, sizeof code, wait_s) != 4) return Reply::kCutShort;
  if (!IsGranted(code)) return Reply::kRefused;
  return ReadPayload(c, kGreetingPayload, wait_s) ? Reply::kGranted : Reply::kCutShort;
}

}  // namespace

bool RunGreeting(net::SocketClient& c, const session::Connection& conn, const session::Credentials& cred,
                 session::Failure* why) {
  const int wait_s = conn.Timeout.load();
  const std::string peer = transport::PeerOf(transport::Target::Of(conn), transport::Route::kDirect);
  session::Failure scratch;
  session::Failure& f = why ? *why : scratch;
  // A read that came up short: the camera went quiet, or closed.
  auto cut_short = [&](bool close = true) {
    f = c.IsConnected()
            ? transport::TimedOut(peer, "no greeting within " + transport::LimitText(wait_s * 1000))
            : transport::Closed(peer);
    if (close) c.Close();
    return false;
  };
  // The camera's reply to our answer or key; `what` names what it refused.
  auto replied = [&](Reply r, const char* what, bool close) {
    if (r == Reply::kGranted) return true;
    if (r == Reply::kCutShort) return cut_short(close);
    f = transport::LoginRefused(peer, what);
    if (close) c.Close();
    return false;
  };
  uint8_t code[4];
  if (c.ReceiveExact(code, 4, wait_s) != 4) return cut_short();
  if (IsGranted(code)) {
    if (ReadPayload(c, kGreetingPayload, wait_s)) return true;
    return cut_short();
  }
  if (std::memcmp(code, "0501", 4) == 0) {
    if (ReadPayload(c, kShortPayload, wait_s)) return true;
    return cut_short();
  }
  if (std::memcmp(code, "0301", 4) != 0) {
    f = transport::BadAnswer(peer, "greeting code " + std::string(reinterpret_cast<char*>(code), 4));
    c.Close();
    return false;
  }
  switch (cred.AuthType.load()) {
    case 0: {
      LoginChallenge challenge;
      if (c.ReceiveExact(challenge.data(), challenge.size(), wait_s) != challenge.size() ||
          !ReadPayload(c, kGreetingPayload - challenge.size(), wait_s))
        return cut_short();
      auto answer =
          ComputeLoginResponse(MakeCredentialBlock(cred.UserName.get(), cred.Password.get()), challenge);
      uint8_t message[24];
      std::memcpy(message, "0001", 4);
      std::memcpy(message + 4, answer.data(), answer.size());
      if (c.SendBlock(message, sizeof message) != sizeof message) {
        f = transport::FromErrno(session::Cause::kSendFailed, peer, errno);
        c.Close();
        return false;
      }
      // Whatever the reply, the connection is left open.
      return replied(ReplyOf(c, wait_s), "the camera refused the user name and password", false);
    }
    case 1: {
      if (!ReadPayload(c, kGreetingPayload, wait_s)) return cut_short();
      uint8_t message[4 + kKeyField] = {};
      std::memcpy(message, "0003", 4);
      std::string key = cred.DeviceSerialNo.get();
      std::memcpy(message + 4, key.data(), std::min(key.size(), kKeyField - 1));
      if (c.SendBlock(message, sizeof message) != sizeof message) {
        f = transport::FromErrno(session::Cause::kSendFailed, peer, errno);
        c.Close();
        return false;
      }
      return replied(ReplyOf(c, wait_s), "the camera refused the key", true);
    }
    default:
      return true;  // nothing read or sent: go on
  }
}

}  // namespace camera
