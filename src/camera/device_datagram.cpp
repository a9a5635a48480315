/*
 * Sends a command frame to the camera and sorts what comes back into a DatagramOutcome, which
 * DatagramErrCode turns into an ErrCode. Only silence leads to another try; the other outcomes
 * return from inside the loop. The port setting is atomic, so threads may read and set it at the
 * same time.
 */
#include "camera/device_datagram.h"

#include <atomic>
#include <cerrno>
#include <string>

#include "codec/datagram_header.h"
#include "platform/net/datagram_socket.h"
#include "platform/sys/clock.h"
#include "transport/err_code.h"
#include "transport/failures.h"

namespace camera {

namespace {
std::atomic<uint16_t> g_datagram_port{kDefaultDatagramPort};
constexpr uint32_t kPauseAfterSilenceMs = 300;
}  // namespace

uint16_t CameraDatagramPort() { return g_datagram_port.load(); }
void SetCameraDatagramPort(uint16_t port) { g_datagram_port = port; }

DatagramResult RunDatagramCommand(DatagramCommand& cmd) {
  DatagramResult r;
  const std::string where = cmd.host + ":" + std::to_string(cmd.port);
  for (int attempt = 0; attempt < cmd.tries; ++attempt) {
    net::DatagramSocket sock;
    sock.UseClock(*cmd.clock);
    if (sock.Create(0, cmd.port, cmd.host) != 0) {
      r.outcome = DatagramOutcome::kSocketFailed;
      r.failure = transport::DatagramSocketFailed(cmd.host, cmd.port, errno);
      return r;
    }
    if (cmd.rebuild) cmd.rebuild(cmd.frame);
    // Measured after rebuild, which may change the frame's size.
    int len = int(cmd.frame.size());
    if (sock.Send(cmd.frame.data(), len) != 0) {
      r.outcome = DatagramOutcome::kSendFailed;
      r.failure = transport::FromErrno(session::Cause::kSendFailed, where, errno);
      return r;
    }
    std::vector<uint8_t> answer(cmd.answer_size);
    len = int(answer.size());
    int rc = sock.ReceiveFromTarget(answer.data(), len, cmd.wait_s);
    // Codes 0 and 1 both count as a datagram received; any other is treated as silence.
    if (rc != 0 && rc != 1) {
      r.outcome = DatagramOutcome::kNoAnswer;
      r.failure = transport::NoDatagramAnswer(cmd.host, cmd.port, cmd.wait_s);
      sock.Close();
      // The pause follows the last try too: three tries of 2 s take 3 x 2.3 = 6.9 s.
      if (cmd.pause_after_silence) sys::SleepOn(*cmd.clock, kPauseAfterSilenceMs);
      continue;
    }
    // Cut to the bytes received, so callers such as GetTime can detect a short answer by its size.
    answer.resize(size_t(len));
    // A datagram too short to hold the header cannot repeat the sequence and
    // MAC: it does not belong to the command.
    if (!discovery::DatagramView(answer).Answers(cmd.seq, cmd.mac)) {
      r.outcome = DatagramOutcome::kForeign;
      r.failure = {session::Cause::kBadAnswer, where, "an answer for another request or camera"};
      return r;
    }
    r.outcome = DatagramOutcome::kAnswered;
    r.failure = {};
    r.answer = std::move(answer);
    return r;
  }
  // Reached after silence in every try, with the last try's failure in r.
  return r;
}

int32_t DatagramErrCode(DatagramOutcome outcome) {
  switch (outcome) {
    case DatagramOutcome::kSocketFailed:
      return transport::kErrConnectFailed;
    case DatagramOutcome::kSendFailed:
      return transport::kErrSendFailed;
    case DatagramOutcome::kNoAnswer:
      return transport::kErrBadAnswer;
    case DatagramOutcome::kForeign:
      return transport::kErrForeignAnswer;
    case DatagramOutcome::kAnswered:
      return transport::kErrSuccess;
  }
  // All five outcomes return above; this covers a value outside the enum.
  return transport::kErrBadAnswer;
}

}  // namespace camera
