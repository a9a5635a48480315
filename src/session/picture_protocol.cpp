/*
 * Speaks the client side of a camera's picture connection over a PictureLink. RunGreeting reads a
 * four-byte code, lets ClassifyCode pick the branch and, for a challenge, sends an answer and
 * leaves the verdict to ReadAcceptance. GreetingState carries the outcome out: the payload, from
 * which CameraRate takes the pacing value, and the reason the greeting ended. FetchPicture trades
 * one request for one picture and keeps nothing between calls.
 */
#include "session/picture_protocol.h"

#include <algorithm>
#include <cstring>

#include "codec/coding.h"

namespace session::picture_protocol {
namespace {

// Codes arrive without a terminator, so exactly four bytes are compared; `text` must hold at least
// that many.
bool Is(std::span<const uint8_t, kCodeSize> code, std::string_view text) {
  return std::memcmp(code.data(), text.data(), kCodeSize) == 0;
}

std::span<const uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

bool ReadFull(PictureLink& link, std::span<uint8_t> out, int wait_s) {
  return link.ReceiveExact(out, wait_s) == out.size();
}

using End = GreetingState::End;

// Returns true only for kGranted, so a caller can record the cause and return in one statement.
bool Ended(GreetingState& state, End end) {
  state.end = end;
  return end == End::kGranted;
}

// Touches state.end only when the read falls short; a full read leaves the earlier value.
bool ReadFull(PictureLink& link, std::span<uint8_t> out, int wait_s, GreetingState& state) {
  return ReadFull(link, out, wait_s) || Ended(state, End::kShortRead);
}

// After an answer: a granted code and its payload, or a refusal (a camera
// that hangs up on the answer refuses it as well).
bool ReadAcceptance(PictureLink& link, GreetingState& state, int wait_s) {
  std::array<uint8_t, kCodeSize> code{};
  // Uses the overload that records nothing, because a missing code here counts as kRefused, while
  // a payload cut short below is kShortRead.
  if (!ReadFull(link, code, wait_s)) return Ended(state, End::kRefused);
  if (ClassifyCode(code) != Code::kGranted) return Ended(state, End::kRefused);
  return ReadFull(link, state.payload, wait_s, state);
}

}  // namespace

Code ClassifyCode(std::span<const uint8_t, kCodeSize> code) {
  if (Is(code, "0200") || Is(code, "0201") || Is(code, "0202")) return Code::kGranted;
  if (Is(code, "0301")) return Code::kChallenge;
  if (Is(code, "0501")) return Code::kPassedOver;
  return Code::kOther;
}

uint16_t CameraRate(std::span<const uint8_t, kPayloadSize> payload) {
  return codec::DecodeLE16(&payload[kRateOffset]);
}

// Integer division rounds down: 29 gives 1000 / 30 = 33, and values from 1000 up give 0, so no
// pause.
uint32_t PacingDelayMs(uint16_t rate) { return rate == 0 ? 0 : 1000u / (uint32_t(rate) + 1); }

uint32_t PictureLength(std::span<const uint8_t, 4> b) {
  return codec::DecodeLE32(b.data());
}

std::array<uint8_t, kCredentialBlockSize> CredentialBlock(std::string_view user, std::string_view password) {
  std::array<uint8_t, kCredentialBlockSize> block{};
  // Without a NUL, find returns npos and the limit wins: "administrator1" becomes "administrato",
  // which fills its field with no terminator.
  user = user.substr(0, std::min<size_t>(12, user.find('\0')));
  password = password.substr(0, std::min<size_t>(8, password.find('\0')));
  std::memcpy(block.data(), user.data(), user.size());
  std::memcpy(block.data() + 12, password.data(), password.size());
  return block;
}

bool RunGreeting(PictureLink& link, const GreetingInput& in, GreetingState& state) {
  // Set first because the successful paths return without writing it again.
  state.end = End::kGranted;
  // Every fixed-size read waits for all its bytes (up to the time-out per
  // read): a payload split across segments is not a refusal.
  std::array<uint8_t, kCodeSize> code{};
  if (!ReadFull(link, code, in.timeout_s, state)) return false;
  switch (ClassifyCode(code)) {
    case Code::kGranted:
      return ReadFull(link, state.payload, in.timeout_s, state);
    case Code::kPassedOver:
      // Only bytes 0 to 29 are replaced, so the rate at offset 124 survives.
      return ReadFull(link, std::span<uint8_t>(state.payload).first(kShortPayloadSize), in.timeout_s, state);
    case Code::kOther:
      return Ended(state, End::kUnknownCode);
    case Code::kChallenge:
      break;
  }
  if (in.auth_type == 0) {
    if (!ReadFull(link, state.payload, in.timeout_s, state) || in.respond == nullptr) return false;
    auto block = CredentialBlock(in.user, in.password);
    std::array<uint8_t, kCodeSize + kCredentialBlockSize> answer{};
    std::memcpy(answer.data(), kChallengeAnswer.data(), kCodeSize);
    // The responder writes its 20 bytes behind the code and reads the challenge from the front of
    // the payload. This must precede ReadAcceptance, which reads the next payload into the same
    // array.
    in.respond(answer.data() + kCodeSize, block.data(), state.payload.data());
    if (!link.Send(answer)) return Ended(state, End::kShortRead);
    return ReadAcceptance(link, state, in.timeout_s);
  }
  if (in.auth_type == 1) {
    if (!ReadFull(link, state.payload, in.timeout_s, state)) return false;
    std::array<uint8_t, kCodeSize + kKeyFieldSize> answer{};
    std::memcpy(answer.data(), kKeyAnswer.data(), kCodeSize);
    // Cut to 259 characters so that the zero-filled field keeps a final zero; 264 bytes go out
    // whatever the key's length.
    std::string_view key = std::string_view(in.key).substr(0, kKeyFieldSize - 1);
    std::memcpy(answer.data() + kCodeSize, key.data(), key.size());
    if (!link.Send(answer)) return Ended(state, End::kShortRead);
    return ReadAcceptance(link, state, in.timeout_s);
  }
  return true;  // no authentication: the stream goes on at once
}

Fetch FetchPicture(PictureLink& link, std::span<uint8_t> picture, int timeout_s) {
  // Must come before the request: leftover bytes of an earlier reply would otherwise be taken for
  // the length.
  link.ClearReceive();
  if (!link.Send(AsBytes(kRequestPicture))) return {Fetch::kReconnect};
  std::array<uint8_t, 4> len{};
  int got = link.ReceiveOnce(len, timeout_s);
  if (got < 0) return {Fetch::kReconnect};
  if (got == 0) return {Fetch::kNone};  // time-out: the length stays 0
  // A length split across segments is completed rather than read as a
  // short number (which would make the picture bytes the next length).
  if (size_t(got) < len.size() && !ReadFull(link, std::span<uint8_t>(len).subspan(size_t(got)), timeout_s))
    return {Fetch::kReconnect};
  uint32_t length = PictureLength(len);
  // Checked before first(length), which is undefined for a length beyond the span. 65536 passes
  // given a large enough buffer; 65537 does not.
  if (length > kMaxPictureLength || length > picture.size()) return {Fetch::kReconnect};
  if (length == 0) return {Fetch::kNone};
  if (!ReadFull(link, picture.first(length), timeout_s)) return {Fetch::kReconnect};
  return {Fetch::kPicture, length};
}

}  // namespace session::picture_protocol
