/*
 * Chains two codec steps: the name and password become a credential block, which is then combined
 * with the challenge.
 */
#include "discovery/login_answer.h"

#include "codec/login_response.h"

namespace discovery {

std::array<uint8_t, 20> LoginAnswer(std::string_view user, std::string_view password,
                                    const std::array<uint8_t, 80>& challenge) {
  return camera::ComputeLoginResponse(camera::MakeCredentialBlock(user, password), challenge);
}

}  // namespace discovery
