/*
 * Carries out a camera's remote set-up by broadcast: it builds the request frames, exchanges them
 * over a datagram socket and turns the answer's status into a result. Each public operation clears
 * the session's last failure, takes a sequence value, and gives Exchange one callback that
 * supplies the request and one that judges the answer. Exchange handles the socket and the retries
 * and knows nothing of the commands. What it returns passes through Noted, so that the session and
 * the caller get the same cause.
 */
#include "discovery/broadcast_setup.h"

#include <cerrno>
#include <functional>
#include <string>

#include "codec/block_codec.h"
#include "codec/datagram_header.h"
#include "discovery/datagram_seq.h"
#include "discovery/login_answer.h"
#include "platform/net/datagram_socket.h"
#include "transport/failures.h"

namespace discovery {

namespace {

Header CommandHeader(uint16_t seq, Command cmd, const std::array<uint8_t, 6>& mac,
                     const std::array<uint8_t, 4>& ip) {
  Header h;
  h.seq = seq;
  h.command = static_cast<uint16_t>(cmd);
  h.mac = mac;
  h.address = ip;
  return h;
}

// One broadcast exchange. make_request is called before every send;
// decide turns the first datagram received into the result.
SetupResult Exchange(const DatagramTarget& target, int wait_s, size_t answer_size,
                     const std::function<std::vector<uint8_t>()>& make_request,
                     const std::function<SetupResult(DatagramView)>& decide) {
  SetupResult r;
  const std::string where = target.address + ":" + std::to_string(target.port);
  // Only a failed receive leads to another attempt; socket, option and send failures return at
  // once. A camera that stays silent thus holds the caller for up to three waits, 3 x 10 = 30
  // seconds for a password check.
  for (int attempt = 0; attempt < 3; ++attempt) {
    net::DatagramSocket sock;
    if (sock.Create(0, target.port, target.address) != 0)
      return {transport::kErrConnectFailed, 0, false,
              transport::DatagramSocketFailed(target.address, target.port, errno)};
    if (sock.SetSockOpt(net::kOptBroadcast, 1) != 0)
      return {kErrBroadcast, 0, false, transport::FromErrno(session::Cause::kNetwork, where, errno)};
    const auto req = make_request();
    int n = static_cast<int>(req.size());
    if (sock.Send(req.data(), n) != 0)
      return {transport::kErrSendFailed, 0, false,
              transport::FromErrno(session::Cause::kSendFailed, where, errno)};
    std::vector<uint8_t> answer(answer_size);
    int len = static_cast<int>(answer.size());
    const int got = sock.Receive(answer.data(), len, wait_s);
    // 1 means the datagram was larger than the buffer. The search passes such datagrams over, but
    // here the part that fitted is judged like any other answer.
    if (got != 0 && got != 1) {
      r = {transport::kErrBadAnswer, 0, false,
           transport::NoDatagramAnswer(target.address, target.port, wait_s)};
      continue;  // the socket closes at the end of the attempt
    }
    SetupResult decided =
        decide(DatagramView(std::span<const uint8_t>(answer.data(), static_cast<size_t>(len))));
    // The callbacks leave the place empty because they do not know the target; it is filled in
    // here, and only for a result that carries a cause.
    if (decided.failure.cause != session::Cause::kNone) decided.failure.where = where;
    return decided;
  }
  // Reached only after three failed receives, so r holds the last one's failure.
  return r;
}

SetupResult Foreign() {
  return {transport::kErrForeignAnswer,
          0,
          false,
          {session::Cause::kBadAnswer, "", "an answer for another request or camera"}};
}

// The result of an operation, its cause noted in the session.
SetupResult Noted(session::Connection& conn, SetupResult r) {
  conn.last_failure.Note(r.failure);
  return r;
}

}  // namespace

std::vector<uint8_t> SetAddressRequest(uint16_t seq, const std::array<uint8_t, 6>& mac,
                                       const std::array<uint8_t, 4>& ip, const std::array<uint8_t, 4>& mask,
                                       const std::array<uint8_t, 4>& gateway) {
  // Mask first, then gateway: after the 18-byte header they fill bytes 18-21 and 22-25 of a
  // 26-byte frame. The new address itself travels in the header.
  uint8_t payload[8];
  for (size_t i = 0; i < 4; ++i) {
    payload[i] = mask[i];
    payload[4 + i] = gateway[i];
  }
  return BuildDatagram(CommandHeader(seq, Command::kSetAddress, mac, ip), payload);
}

std::vector<uint8_t> AuthQueryRequest(uint16_t seq, const std::array<uint8_t, 6>& mac,
                                      const std::array<uint8_t, 4>& host_ip) {
  // The header's address field holds the host's address here, not a new one for the camera as in
  // SetAddressRequest.
  return BuildDatagram(CommandHeader(seq, Command::kAuthQuery, mac, host_ip));
}

std::vector<uint8_t> PasswordCheckRequest(uint16_t seq, const std::array<uint8_t, 6>& mac,
                                          const std::array<uint8_t, 4>& host_ip, std::string_view user,
                                          std::string_view password,
                                          const std::array<uint8_t, 80>& challenge) {
  const auto answer = LoginAnswer(user, password, challenge);
  return BuildDatagram(CommandHeader(seq, Command::kPasswordCheck, mac, host_ip), answer);
}

SetupResult BroadcastSetAddress(session::Connection& conn, const SetAddressArgs& args,
                                const DatagramTarget& target) {
  // Cleared before the argument check, since a refused call returns without passing through Noted
  // and would otherwise leave an earlier operation's cause in place.
  conn.last_failure.Clear();
  const uint16_t seq = NextDatagramSeq(conn);
  if (args.absent) {
    // Storing this err changes nothing: it is the ErrCode the session already has.
    SetupResult r{conn.ErrCode.load(), 0, true};
    return r;
  }
  std::array<uint8_t, 4> ip{}, mask{}, gw{};
  config::ParseDotted(args.address, ip.data());  // failure leaves the bytes read so far
  config::ParseDotted(args.mask, mask.data());
  config::ParseDotted(args.gateway, gw.data());
  // One copy serves the request and the check of the answer, so both name the same camera.
  const auto mac = conn.m_byCameraMAC;
  const auto req = SetAddressRequest(seq, mac, ip, mask, gw);
  return Noted(conn, Exchange(
                         target, kSetAddressWait, hdr::kSize, [&] { return req; },
                         [&](DatagramView v) -> SetupResult {
                           if (!v.Answers(seq, mac)) return Foreign();
                           // A refusal by the camera reads like an answer from elsewhere: ErrCode 0.
                           if (v.Status() != kStatusDone)
                             return {transport::kErrForeignAnswer, 0, false,
                                     transport::CameraFailed("", "the camera refused the new address")};
                           return {transport::kErrSuccess, -1};
                         }));
}

SetupResult BroadcastAuthQuery(session::Connection& conn, std::array<uint8_t, 80>& challenge,
                               const DatagramTarget& target) {
  conn.last_failure.Clear();
  const uint16_t seq = NextDatagramSeq(conn);
  const auto mac = conn.m_byCameraMAC;
  const auto req = AuthQueryRequest(seq, mac, conn.m_byHostIP);
  // The buffer has room for the header and the 80 challenge bytes, 98 in all.
  return Noted(conn, Exchange(
                         target, kAuthQueryWait, hdr::kSize + 80, [&] { return req; },
                         [&](DatagramView v) -> SetupResult {
                           if (!v.Answers(seq, mac)) return Foreign();
                           if (v.Status() == kStatusDone) return {transport::kErrSuccess, 3};
                           // Any other status still counts as answered: err reports success, and
                           // only the result 0 tells the caller that neither case applied.
                           if (v.Status() != kStatusAuthWanted) return {transport::kErrSuccess, 0};
                           const auto p = v.Payload();  // a short answer leaves zeros
                           // The caller's challenge is touched only on this branch. An answer of
                           // 48 bytes, for example, has 30 after the header, so 30 are copied and
                           // the last 50 stay zero.
                           challenge.fill(0);
                           for (size_t i = 0; i < challenge.size() && i < p.size(); ++i) challenge[i] = p[i];
                           return {transport::kErrSuccess, 2};
                         }));
}

SetupResult BroadcastPasswordCheck(session::Connection& conn, std::string_view user,
                                   std::string_view password, const std::array<uint8_t, 80>& challenge,
                                   const DatagramTarget& target) {
  conn.last_failure.Clear();
  const uint16_t seq = NextDatagramSeq(conn);
  const auto mac = conn.m_byCameraMAC;
  const auto host_ip = conn.m_byHostIP;
  return Noted(conn, Exchange(
                         target, kPasswordWait, hdr::kSize,
                         [&] { return PasswordCheckRequest(seq, mac, host_ip, user, password, challenge); },
                         [&](DatagramView v) -> SetupResult {
                           if (!v.Answers(seq, mac)) return Foreign();
                           if (v.Status() == kStatusDone) return {transport::kErrSuccess, 3};
                           if (v.Status() == kStatusAuthWanted) return {transport::kErrSuccess, 2};
                           return {transport::kErrSuccess, 0};
                         }));
}

}  // namespace discovery
