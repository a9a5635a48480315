// ComputeLoginResponse: the 20-byte answer to a TCP-mode camera's 80-byte
// challenge, from the 20-byte credential block (first 12 bytes of the user
// name, then the first 8 of the password, zero filled).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace camera {

// Position of the selector bit within each 4-bit half (0 = lowest bit, so
// the masks are 0x01 and 0x10). Cameras use the same position.
inline constexpr int kLoginSelectorBit = 0;

using CredentialBlock = std::array<uint8_t, 20>;
using LoginChallenge = std::array<uint8_t, 80>;

CredentialBlock MakeCredentialBlock(std::string_view user_name, std::string_view password);

// Two passes r = 0, 1 over the 20 bytes: each byte is XORed with challenge
// byte 20r+i; then each 4-bit half whose selector bit is set (after that XOR)
// is XORed with the same half of challenge byte 40+20r+i.
std::array<uint8_t, 20> ComputeLoginResponse(const CredentialBlock& block,
                                             const LoginChallenge& challenge);

}  // namespace camera
