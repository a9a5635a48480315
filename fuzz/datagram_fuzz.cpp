// Camera datagrams as the searches read them: the 18-byte header, the found
// device record kept from an answer and the texts made of it, the
// multicast answer, and the local UUID text (which must read back as the
// bytes it was made of).
#include <fuzzer/FuzzedDataProvider.h>

#include <span>
#include <vector>

#include "check.h"
#include "codec/datagram_header.h"
#include "codec/device_record.h"
#include "discovery/found_device.h"
#include "discovery/multicast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int16_t status = in.ConsumeIntegral<int16_t>();
  discovery::LocalUUID uuid{};
  for (auto& b : uuid) b = in.ConsumeIntegral<uint8_t>();
  const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
  const std::span<const uint8_t> answer(bytes);

  const discovery::DatagramView view(answer);
  if (view.HasHeader()) {
    view.HasMagic(), view.Seq(), view.CommandCode(), view.MacAddress(), view.Address(), view.Status();
    FUZZ_CHECK(view.Payload().size() == bytes.size() - discovery::hdr::kSize);
  }
  std::vector<discovery::DeviceRecord> records = {discovery::RecordFromAnswer(answer)};
  discovery::DeviceRecord mc{};
  if (discovery::RecordFromMcAnswer(answer, uuid, status, &mc)) records.push_back(mc);
  for (const discovery::DeviceRecord& r : records) {
    discovery::HWVersionText(r);
    for (size_t off : {discovery::rec::kROMVersion, discovery::rec::kFWVersion})
      discovery::VersionText(r, off);
    for (size_t off : {discovery::rec::kIPAddress, discovery::rec::kSubnetMask, discovery::rec::kGateway})
      discovery::DottedText(r, off);
    FUZZ_CHECK(discovery::ProtocolText(r).size() == 16);
    discovery::MacText(r);
    discovery::RecordText(r, discovery::rec::kLocation, discovery::rec::kLocationSize);
  }

  discovery::LocalUUID parsed{}, again{};
  const std::string text(bytes.begin(), bytes.end());
  if (discovery::ParseLocalUUID(text, &parsed)) {
    FUZZ_CHECK(discovery::ParseLocalUUID(discovery::LocalUUIDText(parsed), &again));
    FUZZ_CHECK(std::equal(parsed.begin(), parsed.begin() + 10, again.begin()));
  }
  return 0;
}
