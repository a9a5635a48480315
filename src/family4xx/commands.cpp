/*
 * Turns each 4XX command into a request frame and sends it through Run, which resets the session's
 * error state, performs the exchange and records its outcome. GetValue and SetValue also return
 * whether an answer came; the two ID and password commands report through ErrCode and last_failure
 * alone.
 */
#include "family4xx/commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace family4xx {
namespace {

constexpr size_t kTextBuffer = 260;  // a host text as the control holds it, zero filled

Bytes AsBytes(std::string_view s) { return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// ErrCode also ends as -1 when the camera was reached but gave no valid answer, so callers that
// need to know must test the outcome.
FrameAnswer Run(const Session4xx& s, const Frame& request) {
  s.conn.ErrCode = -1;
  s.conn.last_failure.Clear();
  FrameAnswer a = ExchangeFrame(FrameTargetOf(s.conn, s.f4xx), request, s.answer_wait_ms);
  s.conn.ErrCode = ErrCodeOf(a.outcome);
  s.conn.last_failure.Note(a.failure);
  return a;
}

}  // namespace

void ApplyDeviceInfo(Bytes data, std::array<uint8_t, session::k4xxDevInfoSize>& store,
                     discovery::DeviceRecord& r) {
  namespace rec = discovery::rec;
  // The record is filled from the store, not from data, so an answer too short to hold a field
  // yields zeros instead of a read past its end.
  store.fill(0);
  std::copy_n(data.begin(), std::min(data.size(), store.size()), store.begin());

  // The name takes the first 16 bytes of the 32-byte field; the rest is
  // cleared so a 16-character name does not run into an earlier one.
  std::fill_n(r.begin() + rec::kServerName, rec::kServerNameSize, 0);
  std::memcpy(&r[rec::kServerName], &store[devinfo::kName], devinfo::kNameSize);
  for (size_t off : {rec::kAddress, rec::kMcastAddress, rec::kIPAddress})
    std::memcpy(&r[off], &store[devinfo::kAddress], 4);
  for (size_t off : {rec::kMac, rec::kRecordMac}) std::memcpy(&r[off], &store[devinfo::kMac], 6);
  // Only 1 selects the wireless value; 2, or the 0 a short answer leaves, selects the wired one.
  discovery::PutRecordU16(
      r, rec::kProtocol,
      store[devinfo::kWireless] == 1 ? devinfo::kProtocolWireless : devinfo::kProtocolWired);
}

std::optional<std::string> GetValue(const Session4xx& s, uint32_t command) {
  FrameAnswer a = Run(s, QueryFrame(command));
  if (a.outcome != FrameOutcome::kAnswered) return std::nullopt;
  if (command == kCmdDeviceInfo) {
    ApplyDeviceInfo(a.data, s.f4xx.m_byQrb4xxDevInfo, s.conn.m_byCurrentDevice);
    // Empty but not nullopt: the caller can still tell success from a failed exchange.
    return std::string();
  }
  std::string text(a.data.begin(), a.data.end());
  if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
  return text;
}

bool SetValue(const Session4xx& s, uint32_t command, std::string_view text, int32_t buf_len) {
  std::array<uint8_t, kTextBuffer> data{};
  // At most 259 characters are copied, so the buffer still ends in a zero.
  std::copy_n(text.begin(), std::min(text.size(), data.size() - 1), data.begin());
  Frame f = command == kCmdCountedSet
                ? CountedSetFrame(command, static_cast<uint32_t>(buf_len), data)
                : DataFrame(command, Bytes(data.data(), std::clamp<int64_t>(buf_len, 0, data.size())));
  return Run(s, f).outcome == FrameOutcome::kAnswered;
}

void CheckIdPassword(const Session4xx& s, std::string_view user, std::string_view password) {
  std::vector<uint8_t> data(user.begin(), user.end());
  data.insert(data.end(), std::begin(kIdPasswordSeparator), std::end(kIdPasswordSeparator));
  data.insert(data.end(), password.begin(), password.end());
  // The answer's data is dropped.
  Run(s, DataFrame(kCmdCheckIdPassword, data));
}

void SetIdPassword(const Session4xx& s, std::string_view user, std::string_view password) {
  Run(s, TwoFieldFrame(kCmdSetIdPassword, AsBytes(user), AsBytes(password)));
}

}  // namespace family4xx
