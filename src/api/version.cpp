/*
 * Returns TAVIK_VERSION_STRING as a string view, without making a copy.
 */
#include "tavik/version.h"

namespace tavik {

std::string_view Version() { return TAVIK_VERSION_STRING; }

}  // namespace tavik
