// One 4XX exchange: connect to the camera's frame port (or to the HTTP proxy,
// which gets the frames unchanged), send one 128-byte request frame, read one
// answer frame, close. A connection is made for each exchange and closed on
// every path. Runs on the caller's thread and blocks it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codec/family4xx_frame.h"
#include "state/connection_state.h"
#include "state/family4xx_state.h"

namespace family4xx {

// Where the frames go: a snapshot of the session values, so one exchange
// sees one consistent target.
struct FrameTarget {
  std::string host;                               // m_sHostName
  int32_t port = session::kDefault4xxViewerPort;  // Qrb4xxIPort
  bool use_proxy = false;                         // ProxyFlag == 1
  std::string proxy_server;
  int32_t proxy_port = 0;
  int32_t connect_timeout_s = 5;  // m_lConnectTimeout
  // The whole answer must be in within this time (the socket client's read
  // limit); a peer that trickles bytes cannot hold the caller longer.
  int answer_wait_ms = 30000;

  static FrameTarget Of(const session::Connection& c, const session::Family4xx& f);
};

enum class FrameOutcome {
  kConnectFailed,  // ErrCode 12
  kSendFailed,     // ErrCode 14: not all 128 bytes went out
  kNoValidAnswer,  // nothing, too short, wrong signature or marker, N > 104: ErrCode stays -1
  kAnswered,
};

struct FrameAnswer {
  FrameOutcome outcome = FrameOutcome::kNoValidAnswer;
  std::vector<uint8_t> data;  // the answer's N data bytes (kAnswered only)
};

// The exchange. Reads until the answer's head and its N data bytes are in
// (at most 128 bytes), the peer closes, or answer_wait_ms pass: an answer
// that arrives in pieces is put together, a short one is judged on what came.
FrameAnswer ExchangeFrame(const FrameTarget& target, const Frame& request);

// The ErrCode an exchange leaves: -1, or 12 / 14 when it could not be sent.
int32_t ErrCodeOf(FrameOutcome outcome);

}  // namespace family4xx
