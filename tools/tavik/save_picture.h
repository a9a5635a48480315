// The shell's save-picture statement: the last received picture's bytes,
// exactly as the camera sent them, written to a file.
#pragma once
#include <string>

#include "session/video_state.h"

namespace shell {

// Waits up to wait_ms for a first picture; returns the bytes written, 0 when
// there was no picture, -1 when the file could not be written (*error says
// why). The file is written as every tool writes one (output_file.h).
long SaveLastPicture(session::PictureBuffers& pictures, const std::string& path, int wait_ms,
                     std::string* error);

}  // namespace shell
