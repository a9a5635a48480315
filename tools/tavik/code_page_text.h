// Texts as the camera keeps them: in the control's 8-bit code page, in
// fields of a fixed number of bytes.
#pragma once
#include <string>

namespace jobs {

// Bytes `utf8` takes in the control's code page.
size_t CodePageBytes(const std::string& utf8);

// The longest start of `utf8`, in whole characters, that fits `width` bytes
// of the code page.
std::string CutToCodePageBytes(const std::string& utf8, size_t width);

}  // namespace jobs
