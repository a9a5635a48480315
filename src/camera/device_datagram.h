// The common datagram procedure of the device commands (TCP-mode cameras, and
// RequestDownload in every mode): one command frame sent to the camera's
// datagram port, up to three tries while no answer comes.
//
// Each try opens a socket aimed at the camera, sends the frame and waits for
// one datagram. A failed open or send ends the command at once; silence
// closes the socket and (where the command asks) pauses 300 ms before the next
// try; the first datagram that arrives from the camera's address decides (a
// datagram from any other sender is passed over within the same wait): it
// belongs to the command when it repeats the sequence value and carries the
// camera's MAC, otherwise the command ends with "answer from elsewhere".
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sys/clock.h"
#include "state/failure.h"

namespace camera {

// The camera's datagram port for the device commands and the configuration
// transfer: 62976. Tests that run a simulated camera on loopback set another
// port (process-wide) so that parallel tests do not share one.
inline constexpr uint16_t kDefaultDatagramPort = 62976;
uint16_t CameraDatagramPort();
void SetCameraDatagramPort(uint16_t port);

enum class DatagramOutcome { kSocketFailed, kSendFailed, kNoAnswer, kForeign, kAnswered };

struct DatagramCommand {
  std::string host;  // m_sHostName
  uint16_t port = kDefaultDatagramPort;
  uint16_t seq = 0;                                    // the value in the frame
  std::array<uint8_t, 6> mac{};                        // m_byCameraMAC: the answer must carry it
  std::vector<uint8_t> frame;                          // built once, resent unchanged...
  std::function<void(std::vector<uint8_t>&)> rebuild;  // ...unless this rebuilds it before each try
  size_t answer_size = 18;                             // largest answer taken
  int wait_s = 2;                                      // wait per try
  bool pause_after_silence = false;                    // Reset, FactoryReset, RequestDownload
  int tries = 3;
  sys::Clock* clock = &sys::RealClock();  // the session's: the waits and pauses count it
};

struct DatagramResult {
  DatagramOutcome outcome = DatagramOutcome::kNoAnswer;
  std::vector<uint8_t> answer;  // kAnswered: the bytes received (at least the 18-byte header)
  session::Failure failure;     // why, when not kAnswered
};

DatagramResult RunDatagramCommand(DatagramCommand& cmd);

// The ErrCode of an outcome other than kAnswered: 12, 14, 15, or 0 (foreign).
int32_t DatagramErrCode(DatagramOutcome outcome);

}  // namespace camera
