// Answers of the 4XX TCP command protocol: the 128-byte frame's data as the
// reader takes it, how many bytes it waits for, and a device-information
// answer stored into the found-device record.
#include <array>
#include <span>

#include "check.h"
#include "codec/device_record.h"
#include "codec/family4xx_frame.h"
#include "family4xx/commands.h"
#include "state/family4xx_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> received(data, size);
  const size_t needed = family4xx::AnswerBytesNeeded(received);
  FUZZ_CHECK(needed <= family4xx::kFrameSize);
  std::array<uint8_t, session::k4xxDevInfoSize> store{};
  discovery::DeviceRecord current{};
  if (const auto answer = family4xx::AnswerData(received)) {
    FUZZ_CHECK(answer->data() >= data && answer->data() + answer->size() <= data + size);
    FUZZ_CHECK(answer->size() <= family4xx::frame::kAnswerDataMax);
    family4xx::ApplyDeviceInfo(*answer, store, current);
  }
  // The store takes what fits of data of any length.
  family4xx::ApplyDeviceInfo(received, store, current);
  return 0;
}
