// One camera picture as the recorder keeps it: the JPEG bytes as the camera
// sent them, when they arrived, and the wall-clock time that names files.
// Made once on the camera's stream thread and then shared read-only by the
// recorder's queue, its pre-motion buffer and the writer; the bytes may be
// another holder's (the host's copy of the picture), kept alive by `owner`.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace record {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

struct StoredPicture {
  std::span<const uint8_t> jpeg;
  std::shared_ptr<const void> owner;  // holds the bytes
  // Pictures from a PictureArena: PictureArena::kFront bytes before `jpeg`,
  // and the byte after a picture of odd size, that the one writer of the
  // picture may fill (a file's chunk header in front of the bytes). Null
  // elsewhere.
  uint8_t* front = nullptr;
  SteadyTime arrived;
  WallTime wall;
  uint64_t sequence = 0;
};
using PicturePtr = std::shared_ptr<const StoredPicture>;

// Copies the bytes (the caller's span lives only during its callback).
PicturePtr MakePicture(std::span<const uint8_t> jpeg, SteadyTime arrived, WallTime wall, uint64_t sequence);
// Shares them: `owner` keeps `jpeg` alive.
PicturePtr SharePicture(std::shared_ptr<const void> owner, std::span<const uint8_t> jpeg, SteadyTime arrived,
                        WallTime wall, uint64_t sequence);

}  // namespace record
