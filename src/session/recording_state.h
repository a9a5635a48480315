// The recording fields of the session and its AVI writer.
//
// Threads: the host thread writes Recording, AVIFileName, KBytesPerSecond and
// MinDiskSpace at any time; the recording step reads them on the thread that
// runs the picture pipeline. The recorder itself is used only under
// engine_mu, which the recording step holds for its whole run and the
// closing calls (recording_step.h) take, so StopRecordingImmediately on the
// host thread never touches the file while the pipeline writes it.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/sys/clock.h"
#include "platform/sys/disk_space.h"
#include "session/avi_generator.h"
#include "state/fixed_text.h"

namespace session {

// What the recorder asks of the system, replaceable by tests: the
// performance counter (false: the system has none) and the free bytes for a
// file (empty: unknown). Set before recording starts; not changed while a
// recording step may run.
struct RecordingEnv {
  std::function<bool(int64_t*)> QueryPerformanceFrequency = [](int64_t* f) {
    *f = sys::QueryPerformanceFrequency();
    return *f > 0;
  };
  std::function<bool(int64_t*)> QueryPerformanceCounter = [](int64_t* c) {
    *c = sys::QueryPerformanceCounter();
    return true;
  };
  std::function<std::optional<uint64_t>(const std::string& file_path)> FreeBytes = sys::FreeBytesFor;
};

// What a file holds as the recorder wrote it. Reset when a file opens and
// kept after it closes, so the finished file's figures can be read then.
// Written under engine_mu by the recorder; read from any thread (a reader
// takes `number` first: the figures are of that file once it is seen).
struct RecordedFile {
  std::atomic<uint64_t> number{0};    // files opened so far (this one included)
  std::atomic<uint64_t> frames{0};    // frames holding a picture
  std::atomic<uint64_t> bytes{0};     // compressed bytes of those frames
  std::atomic<int32_t> last_slot{0};  // the time line's last slot written (0: none)
};

struct RecordingState {
  std::atomic<int32_t> Recording{0};
  std::atomic<int32_t> RecordingInit{0};
  FixedText<260> AVIFileName{"Untitle.avi"};
  std::atomic<int32_t> KBytesPerSecond{0};
  std::atomic<int32_t> MinDiskSpace{200};  // megabytes
  std::atomic<int32_t> AVIBytesWritten{0};
  std::atomic<int32_t> m_bWritingFrame{0};
  RecordedFile file;

  std::mutex engine_mu;
  CAVIGenerator recorder;  // guarded by engine_mu
  RecordingEnv env;
  // Guarded by engine_mu: debug lines already written for the open file.
  bool noted_format_change = false;
  bool noted_free_space_unknown = false;
  bool noted_fast_camera = false;
};

}  // namespace session
