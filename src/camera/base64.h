// The camera credential's Base64 (RFC 2045, "=" padding, no line breaks).
#pragma once
#include "codec/base64.h"

namespace camera {

using codec::Base64Encode;

}  // namespace camera
