/*
 * Performs one request and answer with the camera and reduces the transport's result to a
 * FrameOutcome. ExchangeFrame checks the transport outcome first and parses the bytes only when
 * something was received; ErrCodeOf then maps the outcome to the session's code.
 */
#include "family4xx/frame_exchange.h"

#include <string>

#include "transport/err_code.h"
#include "transport/exchange.h"

namespace family4xx {

transport::Target FrameTargetOf(const session::Connection& c, const session::Family4xx& f) {
  // Only the port differs from the session's usual target.
  return transport::Target::Of(c).AtPort(f.Qrb4xxIPort.load());
}

FrameAnswer ExchangeFrame(const transport::Target& target, const Frame& request, int answer_wait_ms) {
  // AnswerBytesNeeded lets the read stop as soon as the frame is complete, without waiting for the
  // peer to close.
  auto policy = transport::ReadPolicy::UntilComplete(kFrameSize, answer_wait_ms, AnswerBytesNeeded);
  transport::Answer a = transport::Exchange(target, request, policy);
  a.Close();
  switch (a.outcome()) {
    case transport::Outcome::kConnectFailed:
      return {FrameOutcome::kConnectFailed, {}, a.failure()};
    case transport::Outcome::kSendFailed:
      return {FrameOutcome::kSendFailed, {}, a.failure()};
    case transport::Outcome::kNothingReceived:
      return {FrameOutcome::kNoValidAnswer, {}, a.failure()};
    case transport::Outcome::kAnswered:
      break;
  }
  auto data = AnswerData(a.bytes());
  if (!data) {
    return {FrameOutcome::kNoValidAnswer,
            {},
            {session::Cause::kBadAnswer, transport::PeerOf(target, transport::RouteOf(target)),
             "not a 4XX answer frame (" + std::to_string(a.size()) + " bytes)"}};
  }
  // Copied into a vector so the data outlives the local answer.
  return {FrameOutcome::kAnswered, std::vector<uint8_t>(data->begin(), data->end()), {}};
}

int32_t ErrCodeOf(FrameOutcome outcome) {
  switch (outcome) {
    case FrameOutcome::kConnectFailed:
      return transport::kErrConnectFailed;
    case FrameOutcome::kSendFailed:
      return transport::kErrSendFailed;
    // A missing or invalid answer shares the success code; only the outcome and failure tell them
    // apart.
    default:
      return transport::kErrSuccess;
  }
}

}  // namespace family4xx
