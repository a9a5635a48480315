// The dotted-text parser shared by the target probe and the local-UUID
// setter: "a.b.c.d" into n bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace camera {

// Splits text at "." and stores, for i in 0..n-1, the decimal value of the
// i-th part (leading blanks skipped, digits up to the first other character,
// low 8 bits kept) in out[i]. Parts missing at the end leave their bytes
// untouched; an empty text sets out[0] to 0 and nothing else.
void ParseDottedText(std::string_view text, uint8_t* out, size_t n);

}  // namespace camera
