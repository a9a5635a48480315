// The 20-byte answer to a camera's 80-byte challenge for a name and password
// (the credential block of the first 12 bytes of the name and the first 8 of
// the password, zero filled, turned by the login response computation).
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace discovery {

std::array<uint8_t, 20> LoginAnswer(std::string_view user, std::string_view password,
                                    const std::array<uint8_t, 80>& challenge);

}  // namespace discovery
