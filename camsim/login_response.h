// The camera's side of the TCP-mode challenge: the 20-byte answer it expects
// to an 80-byte challenge for a given 20-byte credential block.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace camsim {

// Position of the selector bit within each 4-bit half (0 = lowest). It must
// match the bit the viewer uses; a TcpCamera can be given another one.
constexpr int kLoginSelectorBit = 0;

using CredentialBlock = std::array<uint8_t, 20>;
using Challenge = std::array<uint8_t, 80>;

// The credential block: the first 12 bytes of the name, then the first 8 of
// the password, zero filled.
CredentialBlock MakeCredentialBlock(std::string_view name, std::string_view password);

// Two passes r = 0, 1 over the 20 bytes: XOR with challenge[20r + i]; then
// each half whose selector bit is set (after the XOR) is XORed with the same
// half of challenge[40 + 20r + i].
std::array<uint8_t, 20> LoginResponse(const CredentialBlock& block, const Challenge& challenge,
                                      int selector_bit = kLoginSelectorBit);

}  // namespace camsim
