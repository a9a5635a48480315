#include "discovery/login_answer.h"

// Interim: the login response computed here until the camera code's shared
// routine is in place.
namespace discovery {

std::array<uint8_t, 20> LoginAnswer(std::string_view user, std::string_view password,
                                    const std::array<uint8_t, 80>& challenge) {
  std::array<uint8_t, 20> a{};
  for (size_t i = 0; i < 12 && i < user.size(); ++i) a[i] = static_cast<uint8_t>(user[i]);
  for (size_t i = 0; i < 8 && i < password.size(); ++i) a[12 + i] = static_cast<uint8_t>(password[i]);
  constexpr int kSelectorBit = 0;
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 20; ++i) {
      uint8_t b = a[i] ^ challenge[20 * r + i];
      const uint8_t k = challenge[40 + 20 * r + i];
      uint8_t lo = b & 0x0F, hi = b & 0xF0;
      if (lo & (1u << kSelectorBit)) lo ^= k & 0x0F;
      if (hi & (0x10u << kSelectorBit)) hi ^= k & 0xF0;
      a[i] = static_cast<uint8_t>(hi | lo);
    }
  }
  return a;
}

}  // namespace discovery
