// The TCP picture protocol of TCP-mode cameras, as the stream thread speaks
// it on the picture connection: the greeting (with its authentication), the
// camera's frame-rate value that paces the requests, and one picture per
// "0110" request (a 4-byte little-endian length, then the JPEG bytes).
//
// The byte layout lives here once; the exchanges run over PictureLink, a
// small view of the connection, so tests can script the camera's side.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace session::picture_protocol {

inline constexpr size_t kCodeSize = 4;
inline constexpr size_t kPayloadSize = 126;         // after "0200".."0202" and "0301"
inline constexpr size_t kShortPayloadSize = 30;     // after "0501"
inline constexpr size_t kChallengeSize = 80;        // first bytes of the "0301" payload
inline constexpr size_t kRateOffset = 124;          // 16-bit LE frame-rate value in a payload
inline constexpr size_t kCredentialBlockSize = 20;  // 12 bytes user, 8 bytes password
inline constexpr size_t kKeyFieldSize = 260;        // "0003" key field
inline constexpr uint32_t kMaxPictureLength = 65536;
inline constexpr std::string_view kRequestPicture = "0110";
inline constexpr std::string_view kChallengeAnswer = "0001";
inline constexpr std::string_view kKeyAnswer = "0003";
inline constexpr std::string_view kEndOfStream = "1111";
static_assert(kRateOffset + 2 == kPayloadSize);

enum class Code { kGranted, kChallenge, kPassedOver, kOther };
// "0200", "0201", "0202" granted; "0301" authentication wanted; "0501" read
// and passed over; anything else is refused.
Code ClassifyCode(std::span<const uint8_t, kCodeSize> code);

// The frame-rate value of a 126-byte payload (bytes 124 low, 125 high).
uint16_t CameraRate(std::span<const uint8_t, kPayloadSize> payload);
// Pause between picture requests: 1000 / (value + 1) ms, 0 for value 0.
uint32_t PacingDelayMs(uint16_t rate);
// A picture length as the camera sends it: 32-bit unsigned, LSB first.
uint32_t PictureLength(std::span<const uint8_t, 4> bytes);

// The credential block: 20 zero-filled bytes, the first 12 of the user name,
// then the first 8 of the password.
std::array<uint8_t, kCredentialBlockSize> CredentialBlock(std::string_view user, std::string_view password);

// The picture connection as the protocol uses it.
class PictureLink {
 public:
  virtual ~PictureLink() = default;
  virtual void ClearReceive() = 0;
  virtual bool Send(std::span<const uint8_t> bytes) = 0;  // false: not all sent
  // Reads until `out` is full; before each read waits up to wait_s seconds
  // and stops if nothing comes. The count read.
  virtual size_t ReceiveExact(std::span<uint8_t> out, int wait_s) = 0;
  // Waits up to wait_s seconds, then one read: the count, 0 on time-out or a
  // closed connection, -1 on error.
  virtual int ReceiveOnce(std::span<uint8_t> out, int wait_s) = 0;
};

// The 20-byte answer to a camera's 80-byte challenge.
using LoginResponder = void (*)(uint8_t out[20], const uint8_t credential[20], const uint8_t challenge[80]);

struct GreetingInput {
  int32_t auth_type = 0;       // 0 user and password, 1 key, other: no authentication
  std::string user, password;  // for auth_type 0
  std::string key;             // DeviceSerialNo, for auth_type 1
  int timeout_s = 3;           // wait per read
  LoginResponder respond = nullptr;
};

// State a stream thread keeps across its reconnections: the payload of the
// last greeting (cleared once when the thread starts).
struct GreetingState {
  std::array<uint8_t, kPayloadSize> payload{};
  // How the last greeting ended, for hosts that name the cause.
  enum class End { kGranted, kShortRead, kUnknownCode, kRefused } end = End::kGranted;
};

// Runs the greeting. False (the caller reconnects) when a read brings fewer
// bytes than asked, a code is not listed, or the camera refuses the answer.
// On success the frame-rate value is CameraRate(state.payload): after "0501"
// the value left from an earlier greeting (its 30 bytes overwrite only the
// front of the payload).
bool RunGreeting(PictureLink& link, const GreetingInput& in, GreetingState& state);

// One picture request: clears the receive side, sends "0110", reads the
// length and the picture into `picture` (at least kMaxPictureLength bytes).
struct Fetch {
  enum Kind { kPicture, kNone, kReconnect } kind;
  size_t length = 0;
};
Fetch FetchPicture(PictureLink& link, std::span<uint8_t> picture, int timeout_s);

}  // namespace session::picture_protocol
