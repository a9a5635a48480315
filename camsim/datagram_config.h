// camsim::DatagramConfig: the camera's side of the device commands and the
// configuration transfer by datagram, registered on a DatagramCamera's
// handler hook:
//
//   4  reset            -> state.Reset(), status 0
//   5  factory reset    -> state.FactoryReset(), status 0
//   6  download request -> status 0 (or the configured download status)
//   11 read chunk n     -> 1044 bytes: header (sequence = n), status 0, the
//                          chunk checksum (16-bit LE) and block bytes
//                          1024n..1024n+1023
//   12 write chunk n    -> 18 bytes, status 0 accepted / non-zero refused. A
//                          chunk is refused when its checksum fails; chunk 7
//                          completes the block, which is taken only when its
//                          block checksum holds (else chunk 7 is refused)
//   30 set time         -> seven LE numbers (second, minute, hour, date,
//                          month, day, year) set the clock, status 0
//   31 get time         -> 32 bytes: header and the seven numbers
//   32 set image        -> seven LE numbers set the picture settings
//
// Faults aim at one chunk (or every chunk with kEveryChunk) for a number of
// answers, so a test can make a chunk fail three times or recover on the
// second attempt. DatagramCamera's own faults (silent, wrong_mac, ...) apply
// on top to every answer.
//
// Thread safety: handlers run on the camera's thread; the accessors lock.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "camsim/camera_state.h"
#include "camsim/datagram_camera.h"

namespace camsim {

class DatagramConfig {
 public:
  static constexpr int kEveryChunk = 8;

  struct ChunkFault {
    int chunk = -1;       // -1: off; 0-7 one chunk; kEveryChunk all
    int times = INT_MAX;  // how many answers it spoils
  };
  struct Faults {
    ChunkFault bad_chunk_checksum;    // read answers with a wrong chunk checksum
    ChunkFault wrong_mac;             // answers carrying another camera's MAC
    ChunkFault refuse;                // write answers with status 1
    ChunkFault silent;                // no answer
    bool bad_block_checksum = false;  // serve a block whose checksum does not hold
    uint16_t download_status = 0;     // status of the answer to command 6
  };

  // Registers the handlers on `cam`; both must outlive this object's use.
  DatagramConfig(DatagramCamera& cam, CameraState& state);

  void SetFaults(const Faults& f);

  // The last block taken from a complete write, and the bytes 16-17 of its
  // chunk 7 (the apply flag and the change byte).
  std::optional<std::vector<uint8_t>> LastWrittenBlock() const;
  std::array<uint8_t, 2> LastApplyBytes() const;
  int DownloadRequests() const;

 private:
  std::optional<std::vector<uint8_t>> Simple(const DatagramCamera::Request& r);
  std::optional<std::vector<uint8_t>> ReadChunk(const DatagramCamera::Request& r);
  std::optional<std::vector<uint8_t>> WriteChunk(const DatagramCamera::Request& r);
  std::optional<std::vector<uint8_t>> Time(const DatagramCamera::Request& r);
  std::optional<std::vector<uint8_t>> Image(const DatagramCamera::Request& r);
  // True (and the fault's count spent) when `f` hits chunk n now.
  bool Hits(ChunkFault& f, int n);
  std::optional<std::vector<uint8_t>> Finish(std::vector<uint8_t> answer, int chunk);

  CameraState& state_;
  mutable std::mutex mu_;
  Faults faults_;
  std::vector<uint8_t> pending_;  // the block being written
  std::optional<std::vector<uint8_t>> written_;
  std::array<uint8_t, 2> apply_bytes_{};
  int downloads_ = 0;
};

}  // namespace camsim
