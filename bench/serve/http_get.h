// One plain HTTP/1.0 GET on 127.0.0.1 for the bench: the answer's body.
#pragma once
#include <cstdint>
#include <string>

namespace servebench {

std::string HttpGet(uint16_t port, const std::string& target, const std::string& authorization);

}  // namespace servebench
