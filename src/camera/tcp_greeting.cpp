/*
 * Carries out the greeting that opens a camera connection and turns its end into a failure the
 * session can report. Greet reads a 4-byte code that grants access, asks for an answer or is
 * unknown; ReplyOf then judges the camera's reply to an answer. Both drain the payload behind a
 * grant, so the next read starts on a message boundary. RunGreeting supplies the socket and
 * credentials, words the outcome and closes the client unless keep_open is set.
 */
#include "camera/tcp_greeting.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codec/login_response.h"
#include "transport/failures.h"
#include "transport/target.h"

namespace camera {
namespace {

using End = GreetingOutcome::End;

// Compares exactly four bytes, as the code has no terminating zero; the caller must have read all
// four.
bool IsGranted(const uint8_t* code) {
  return std::memcmp(code, "0200", 4) == 0 || std::memcmp(code, "0201", 4) == 0 ||
         std::memcmp(code, "0202", 4) == 0;
}

bool ReadPayload(TcpLink& link, size_t n, int wait_s) {
  // The bytes are read only to move the stream past them; left unread, they would be taken for the
  // start of the next message.
  std::vector<uint8_t> scrap(n);
  return link.ReceiveExact(scrap, wait_s) == n;
}

GreetingOutcome Ended(End end, bool keep_open = false) { return {end, keep_open, {}}; }

// The camera's 4-byte reply to a challenge or key answer: one read after a
// wait, then its payload when it grants access.
GreetingOutcome ReplyOf(TcpLink& link, int wait_s, bool keep_open) {
  uint8_t code[4] = {};
  // Anything but 4 counts as cut short: 0, -1 and a partial read alike.
  if (link.ReceiveOnce(code, wait_s) != 4) return Ended(End::kCutShort, keep_open);
  if (!IsGranted(code)) return Ended(End::kRefused, keep_open);
  return Ended(ReadPayload(link, kGreetingPayload, wait_s) ? End::kGranted : End::kCutShort, keep_open);
}

}  // namespace

GreetingOutcome Greet(TcpLink& link, const GreetingInput& in) {
  const int wait_s = in.wait_s;
  uint8_t code[4];
  if (link.ReceiveExact(code, wait_s) != 4) return Ended(End::kCutShort);
  if (IsGranted(code))
    return Ended(ReadPayload(link, kGreetingPayload, wait_s) ? End::kGranted : End::kCutShort);
  // This code grants access too, but 30 bytes follow it instead of 126.
  if (std::memcmp(code, "0501", 4) == 0)
    return Ended(ReadPayload(link, kShortPayload, wait_s) ? End::kGranted : End::kCutShort);
  if (std::memcmp(code, "0301", 4) != 0) return {End::kUnknownCode, false, std::string(code, code + 4)};
  switch (in.auth_type) {
    case 0: {
      LoginChallenge challenge;
      // The challenge is the front of the 126-byte payload. The rest must be drained before
      // answering, or ReplyOf would read it as the reply code.
      if (link.ReceiveExact(challenge, wait_s) != challenge.size() ||
          !ReadPayload(link, kGreetingPayload - challenge.size(), wait_s))
        return Ended(End::kCutShort);
      auto answer = ComputeLoginResponse(MakeCredentialBlock(in.user, in.password), challenge);
      // Four code bytes leave 20 for the answer, which must not be longer.
      uint8_t message[24];
      std::memcpy(message, "0001", 4);
      std::memcpy(message + 4, answer.data(), answer.size());
      if (!link.Send(message)) return Ended(End::kSendFailed);
      return ReplyOf(link, wait_s, true);  // whatever the reply, the connection is left open
    }
    case 1: {
      if (!ReadPayload(link, kGreetingPayload, wait_s)) return Ended(End::kCutShort);
      uint8_t message[4 + kKeyField] = {};
      std::memcpy(message, "0003", 4);
      // Copies at most 259 bytes into the zeroed 260-byte field, so a zero always ends the key:
      // one of 300 characters is cut to 259.
      std::memcpy(message + 4, in.key.data(), std::min(in.key.size(), kKeyField - 1));
      if (!link.Send(message)) return Ended(End::kSendFailed);
      return ReplyOf(link, wait_s, false);
    }
    default:
      return Ended(End::kGranted);  // nothing read or sent: go on
  }
}

bool RunGreeting(net::SocketClient& c, const session::Connection& conn, const session::Credentials& cred,
                 session::Failure* why) {
  const std::string peer = transport::PeerOf(transport::Target::Of(conn), transport::Route::kDirect);
  SocketLink link(c, peer);
  const GreetingInput in{cred.AuthType.load(), cred.UserName.get(), cred.Password.get(),
                         cred.DeviceSerialNo.get(), conn.Timeout.load()};
  const GreetingOutcome o = Greet(link, in);
  if (o.end == End::kGranted) return true;
  session::Failure f;
  switch (o.end) {
    case End::kCutShort:  // the camera went quiet, or closed
      // Asked before Close below, which would make a quiet camera look like a closed connection.
      f = c.IsConnected()
              ? transport::TimedOut(peer, "no greeting within " + transport::LimitText(in.wait_s * 1000))
              : transport::Closed(peer);
      break;
    case End::kRefused:
      // Only auth types 0 and 1 reach ReplyOf, so two wordings cover each refusal.
      f = transport::LoginRefused(peer, in.auth_type == 0 ? "the camera refused the user name and password"
                                                          : "the camera refused the key");
      break;
    case End::kUnknownCode:
      f = transport::BadAnswer(peer, "greeting code " + o.code);
      break;
    case End::kSendFailed:
      f = transport::FromErrno(session::Cause::kSendFailed, peer, link.send_errno());
      break;
    // Already returned above; the case just completes the switch.
    case End::kGranted:
      break;
  }
  if (!o.keep_open) c.Close();
  if (why) *why = std::move(f);
  return false;
}

}  // namespace camera
