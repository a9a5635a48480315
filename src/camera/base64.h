// The camera credential's Base64 (RFC 2045, "=" padding, no line breaks).
#pragma once
#include "util/base64.h"

namespace camera {

using util::Base64Encode;

}  // namespace camera
