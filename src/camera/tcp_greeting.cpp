#include "camera/tcp_greeting.h"

#include <cstring>
#include <string>
#include <vector>

#include "codec/login_response.h"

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
bool ReplyGrants(net::SocketClient& c, int wait_s) {
  uint8_t code[4] = {};
  if (c.ReceiveOnce(code, sizeof code, wait_s) != 4 || !IsGranted(code)) return false;
  return ReadPayload(c, kGreetingPayload, wait_s);
}

}  // namespace

bool RunGreeting(net::SocketClient& c, const session::Connection& conn,
                 const session::Credentials& cred) {
  const int wait_s = conn.Timeout.load();
  uint8_t code[4];
  if (c.ReceiveExact(code, 4, wait_s) != 4) {
    c.Close();
    return false;
  }
  if (IsGranted(code)) {
    if (ReadPayload(c, kGreetingPayload, wait_s)) return true;
    c.Close();
    return false;
  }
  if (std::memcmp(code, "0501", 4) == 0) {
    if (ReadPayload(c, kShortPayload, wait_s)) return true;
    c.Close();
    return false;
  }
  if (std::memcmp(code, "0301", 4) != 0) {
    c.Close();
    return false;
  }
  switch (cred.AuthType.load()) {
    case 0: {
      LoginChallenge challenge;
      if (c.ReceiveExact(challenge.data(), challenge.size(), wait_s) != challenge.size() ||
          !ReadPayload(c, kGreetingPayload - challenge.size(), wait_s)) {
        c.Close();
        return false;
      }
      auto answer = ComputeLoginResponse(
          MakeCredentialBlock(cred.UserName.get(), cred.Password.get()), challenge);
      uint8_t message[24];
      std::memcpy(message, "0001", 4);
      std::memcpy(message + 4, answer.data(), answer.size());
      if (c.SendBlock(message, sizeof message) != sizeof message) {
        c.Close();
        return false;
      }
      return ReplyGrants(c, wait_s);  // a refusal leaves the connection open
    }
    case 1: {
      if (!ReadPayload(c, kGreetingPayload, wait_s)) {
        c.Close();
        return false;
      }
      uint8_t message[4 + kKeyField] = {};
      std::memcpy(message, "0003", 4);
      std::string key = cred.DeviceSerialNo.get();
      std::memcpy(message + 4, key.data(), std::min(key.size(), kKeyField - 1));
      if (c.SendBlock(message, sizeof message) != sizeof message || !ReplyGrants(c, wait_s)) {
        c.Close();
        return false;
      }
      return true;
    }
    default:
      return true;  // nothing read or sent: go on
  }
}

}  // namespace camera
