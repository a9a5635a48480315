/*
 * Packs a user name and password into a fixed 20-byte block and mixes that block with a camera's
 * challenge to give the login answer.
 */
#include "codec/login_response.h"

#include <algorithm>

namespace camera {

CredentialBlock MakeCredentialBlock(std::string_view user_name, std::string_view password) {
  CredentialBlock b{};
  std::copy_n(user_name.begin(), std::min<size_t>(user_name.size(), 12), b.begin());
  std::copy_n(password.begin(), std::min<size_t>(password.size(), 8), b.begin() + 12);
  return b;
}

std::array<uint8_t, 20> ComputeLoginResponse(const CredentialBlock& block,
                                             const LoginChallenge& challenge) {
  constexpr uint8_t kLow = 1u << kLoginSelectorBit;
  constexpr uint8_t kHigh = 0x10u << kLoginSelectorBit;
  std::array<uint8_t, 20> out = block;
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 20; ++i) {
      uint8_t b = out[i] ^ challenge[20 * r + i];
      uint8_t mask = challenge[40 + 20 * r + i];
      uint8_t low = b & 0x0F;
      uint8_t high = b & 0xF0;
      // With selector bit 0, b = 0x12 and mask = 0xA5 change only the high half: 1 ^ A = B gives
      // 0xB2. Both tests read b, so neither half affects the other.
      if (b & kLow) low ^= mask & 0x0F;
      if (b & kHigh) high ^= mask & 0xF0;
      out[i] = static_cast<uint8_t>(high | low);
    }
  }
  return out;
}

}  // namespace camera
