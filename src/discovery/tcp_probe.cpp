/*
 * Sends a search datagram straight to one camera and stores its answer as the current record.
 * ProbeByDatagram draws one sequence number, then opens a new socket for each try and reads until
 * a datagram matches in address, sequence and answer type or the wait runs out. A socket or send
 * failure ends the probe at once, while silence ends only the try.
 */
#include "discovery/tcp_probe.h"

#include <cerrno>
#include <string>

#include "codec/datagram_header.h"
#include "codec/device_record.h"
#include "discovery/broadcast_search.h"
#include "discovery/datagram_seq.h"
#include "platform/net/datagram_socket.h"
#include "transport/failures.h"

namespace discovery {

std::array<uint8_t, 18> ProbeRequest(uint16_t seq) {
  std::array<uint8_t, hdr::kSize> req{};
  Header h;
  h.seq = seq;
  h.command = static_cast<uint16_t>(Command::kSearch);
  h.mac = kEveryCamera;
  h.status = kTrailer7777;
  WriteHeader(req, h);
  return req;
}

void ProbeByDatagram(session::Connection& conn, int32_t* pVal, uint16_t port, int wait_s, int tries) {
  *pVal = 0;
  conn.last_failure.Clear();
  const uint16_t seq = NextDatagramSeq(conn);
  const auto req = ProbeRequest(seq);
  const std::string host = conn.m_sHostName.get();
  // With the default three tries of 5 seconds, a silent camera holds the caller for about 15
  // seconds.
  for (int attempt = 0; attempt < tries; ++attempt) {
    net::DatagramSocket sock;
    sock.UseClock(*conn.clock);
    if (sock.Create(0, port, host) != 0) {
      conn.ErrCode = transport::kErrConnectFailed;
      conn.last_failure.Note(transport::DatagramSocketFailed(host, port, errno));
      return;
    }
    int n = static_cast<int>(req.size());
    if (sock.Send(req.data(), n) != 0) {
      conn.ErrCode = transport::kErrSendFailed;
      conn.last_failure.Note(
          transport::FromErrno(session::Cause::kSendFailed, host + ":" + std::to_string(port), errno));
      return;
    }
    for (;;) {
      // Zeroed again for each datagram, so bytes of one that was passed over cannot end up in the
      // stored record.
      DeviceRecord answer{};
      // Goes in as the room available and is read below as the size received.
      int len = static_cast<int>(answer.size());
      sockaddr_in from{};
      const int r = sock.Receive(answer.data(), len, wait_s, &from);
      if (r == 1) continue;  // larger than a record: not the camera's answer
      if (r != 0) {
        conn.ErrCode = transport::kErrBadAnswer;
        conn.last_failure.Note(transport::NoDatagramAnswer(host, port, wait_s));
        // Leaves the receive loop only: the next try follows, and after the last one pVal is still
        // 0.
        break;
      }
      // The request went to one address: only that address answers for it.
      if (from.sin_addr.s_addr != sock.target().sin_addr.s_addr) continue;
      DatagramView v(std::span<const uint8_t>(answer.data(), static_cast<size_t>(len)));
      if (!v.Answers(seq) || v.Status() != kAnswerSearch) continue;
      conn.last_failure.Clear();        // an earlier try's silence is not this probe's failure
      conn.m_byCurrentDevice = answer;  // bytes a short answer lacks are zero
      conn.m_byCameraMAC = v.MacAddress();
      *pVal = -1;
      return;
    }
  }
}

}  // namespace discovery
