/*
 * Collects cameras by broadcasting one search request in repeated passes. Each pass opens a new
 * socket, sends the request and reads until a receive fails; datagrams that answer the request and
 * bring a new MAC become records. A socket, option or send failure ends the whole search at once.
 */
#include "discovery/broadcast_search.h"

#include <algorithm>
#include <cstring>

#include "discovery/datagram_seq.h"
#include "platform/net/datagram_socket.h"

namespace discovery {

std::array<uint8_t, hdr::kSize> SearchRequest(uint16_t seq) {
  std::array<uint8_t, hdr::kSize> req{};
  Header h;
  h.seq = seq;
  h.command = static_cast<uint16_t>(Command::kSearch);
  h.mac = kEveryCamera;
  WriteHeader(req, h);
  return req;
}

bool HasMac(const std::vector<DeviceRecord>& found, const uint8_t* mac) {
  return std::any_of(found.begin(), found.end(),
                     [&](const DeviceRecord& r) { return std::memcmp(&r[rec::kMac], mac, 6) == 0; });
}

int32_t BroadcastSearch(session::Connection& conn, std::vector<DeviceRecord>& found,
                        const DatagramTarget& target, int pass_wait_s) {
  const uint16_t seq = NextDatagramSeq(conn);
  const auto req = SearchRequest(seq);
  int32_t err = transport::kErrBadAnswer;
  int attempts = 2;
  net::DatagramSocket sock;
  sock.UseClock(*conn.clock);
  while (attempts >= 1) {
    if (sock.Create(0, target.port, target.address) != 0) return transport::kErrConnectFailed;
    if (sock.SetSockOpt(net::kOptBroadcast, 1) != 0) return kErrBroadcast;
    int n = static_cast<int>(req.size());
    if (sock.Send(req.data(), n) != 0) return transport::kErrSendFailed;
    for (;;) {
      DeviceRecord answer{};
      int len = static_cast<int>(answer.size());
      const int r = sock.Receive(answer.data(), len, pass_wait_s);
      if (r == 1) continue;  // larger than a record: not a search answer
      if (r != 0) {
        // Any receive failure, silence included, ends the pass here.
        err = transport::kErrBadAnswer;
        --attempts;
        sock.Close();
        break;
      }
      DatagramView v(std::span<const uint8_t>(answer.data(), static_cast<size_t>(len)));
      if (!v.Answers(seq) || v.Status() != kAnswerSearch) continue;
      // Every pass repeats the request, so cameras already listed can answer again.
      if (HasMac(found, &answer[rec::kMac])) continue;
      found.push_back(answer);  // bytes a short answer lacks stay zero
      // A new camera restores both attempts: the pass that found it then ends at 1, so another
      // pass runs, and the search stops when that one brings nothing new.
      attempts = 2;
    }
  }
  return err;
}

}  // namespace discovery
