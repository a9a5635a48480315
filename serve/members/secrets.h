// Secrets never leave the process: the members that hand out the camera
// password, the mail password, the cached credential, a camera user's
// password, a password of the configuration block or the 4XX series' user
// ID and password pair answer "********"
// through the web host (an empty one stays empty, so a person still sees
// that none is set).
#pragma once
#include <string_view>
#include <vector>

#include "control/dispatch.h"

namespace serve {

inline constexpr char kMasked[] = "********";

// Masks the secret outputs of a call of `m`, in place.
void MaskSecrets(const control::Member& m, control::InvokeResult& result);

// Whether a configuration value of that name is a secret.
bool IsSecretConfigName(std::string_view name);

}  // namespace serve
