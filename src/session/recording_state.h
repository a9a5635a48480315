// The recording fields of the session and its AVI writer.
#pragma once
#include <atomic>
#include <cstdint>

#include "session/fixed_text.h"

namespace session {

struct RecordingState {
  std::atomic<int32_t> Recording{0};
  std::atomic<int32_t> RecordingInit{0};
  FixedText<260> AVIFileName{"Untitle.avi"};
  std::atomic<int32_t> KBytesPerSecond{0};
  std::atomic<int32_t> MinDiskSpace{200};  // megabytes
  std::atomic<int32_t> AVIBytesWritten{0};
  std::atomic<int32_t> m_bWritingFrame{0};
};

}  // namespace session
