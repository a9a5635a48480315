/*
 * Builds the 20-byte credential block and mixes it with an 80-byte challenge: bytes 0-39 are XORed
 * in, and bytes 40-79 are masks that the mixed bytes themselves switch on.
 */
#include "camsim/login_response.h"

#include <algorithm>

namespace camsim {

CredentialBlock MakeCredentialBlock(std::string_view name, std::string_view password) {
  CredentialBlock b{};
  // Longer names are cut at 12 bytes without a terminator.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 12), b.begin());
  std::copy_n(password.begin(), std::min<size_t>(password.size(), 8), b.begin() + 12);
  return b;
}

std::array<uint8_t, 20> LoginResponse(const CredentialBlock& block, const Challenge& ch, int bit) {
  std::array<uint8_t, 20> out = block;
  const uint8_t lo_sel = static_cast<uint8_t>(1u << bit);
  const uint8_t hi_sel = static_cast<uint8_t>(0x10u << bit);
  // The second pass works on the output of the first, so their order matters.
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 20; ++i) {
      uint8_t b = out[i] ^ ch[20 * r + i];
      const uint8_t mask = ch[40 + 20 * r + i];
      uint8_t lo = b & 0x0F, hi = b & 0xF0;
      // Both tests look at `b`, before any mask is applied. With bit 0, b = 0x31 and mask = 0x5A,
      // the halves become 0xB and 0x60, giving 0x6B.
      if (b & lo_sel) lo ^= mask & 0x0F;
      if (b & hi_sel) hi ^= mask & 0xF0;
      out[i] = hi | lo;
    }
  }
  return out;
}

}  // namespace camsim
