// Minimal JSON text helpers for the shell's output.
#pragma once
#include <string>
#include <string_view>

namespace shell {

std::string JsonString(std::string_view utf8);

}  // namespace shell
