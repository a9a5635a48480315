// One 4XX exchange: connect to the camera's frame port (or to the HTTP proxy,
// which gets the frames unchanged), send one 128-byte request frame, read one
// answer frame, close. A connection is made for each exchange and closed on
// every path. Runs on the caller's thread and blocks it.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/family4xx_frame.h"
#include "state/connection_state.h"
#include "state/failure.h"
#include "state/family4xx_state.h"
#include "transport/target.h"

namespace family4xx {

// The session's target at the frame port Qrb4xxIPort.
transport::Target FrameTargetOf(const session::Connection& c, const session::Family4xx& f);

enum class FrameOutcome {
  kConnectFailed,  // ErrCode 12
  kSendFailed,     // ErrCode 14: not all 128 bytes went out
  kNoValidAnswer,  // nothing, too short, wrong signature or marker, N > 104: ErrCode stays -1
  kAnswered,
};

struct FrameAnswer {
  FrameOutcome outcome = FrameOutcome::kNoValidAnswer;
  std::vector<uint8_t> data;  // the answer's N data bytes (kAnswered only)
  session::Failure failure;   // why, when not kAnswered
};

// The exchange. Reads until the answer's head and its N data bytes are in
// (at most 128 bytes), the peer closes, or answer_wait_ms pass (so a peer
// that trickles bytes cannot hold the caller longer): an answer that arrives
// in pieces is put together, a short one is judged on what came.
FrameAnswer ExchangeFrame(const transport::Target& target, const Frame& request, int answer_wait_ms = 30000);

// The ErrCode an exchange leaves: -1, or 12 / 14 when it could not be sent.
int32_t ErrCodeOf(FrameOutcome outcome);

}  // namespace family4xx
