/*
 * Answers the device and configuration commands through handlers registered on a DatagramCamera.
 * The handlers read or change the shared CameraState, and their answers pass through Finish(),
 * which may drop them or spoil the MAC. Written chunks gather in pending_ until chunk 7 completes
 * the block, which is then checked and applied. mu_ guards the faults, the counters and the
 * written block between the camera's thread and the callers, and is released before any call that
 * locks it again.
 */
#include "camsim/datagram_config.h"

#include "camsim/bytes.h"

namespace camsim {

namespace {
constexpr size_t kHeader = 18;
constexpr size_t kChunk = 1024;
constexpr int kChunks = 8;
constexpr size_t kBlock = 8192;

std::vector<uint8_t> Header(const DatagramCamera::Request& r, const Mac& mac, uint16_t status) {
  return DatagramCamera::AnswerHeader(r, mac, status);
}

// A value past the end of the datagram reads as 0 instead of failing, so a short request still
// sets the fields it lacks to 0. Bytes FF FF give -1.
int16_t Le16At(const DatagramCamera::Request& r, size_t off) {
  return off + 2 <= r.bytes.size() ? static_cast<int16_t>(GetLe16(&r.bytes[off])) : 0;
}
}  // namespace

DatagramConfig::DatagramConfig(DatagramCamera& cam, CameraState& state) : state_(state), pending_(kBlock, 0) {
  for (uint16_t c : {4, 5, 6}) cam.Handle(c, [this](const DatagramCamera::Request& r) { return Simple(r); });
  cam.Handle(11, [this](const DatagramCamera::Request& r) { return ReadChunk(r); });
  cam.Handle(12, [this](const DatagramCamera::Request& r) { return WriteChunk(r); });
  for (uint16_t c : {30, 31}) cam.Handle(c, [this](const DatagramCamera::Request& r) { return Time(r); });
  cam.Handle(32, [this](const DatagramCamera::Request& r) { return Image(r); });
}

void DatagramConfig::SetFaults(const Faults& f) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_ = f;
}

std::optional<std::vector<uint8_t>> DatagramConfig::LastWrittenBlock() const {
  std::lock_guard<std::mutex> lock(mu_);
  return written_;
}

std::array<uint8_t, 2> DatagramConfig::LastApplyBytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return apply_bytes_;
}

int DatagramConfig::DownloadRequests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return downloads_;
}

// The caller holds mu_, since a hit uses up one of f.times. With chunk 3 and times 2, the first
// two answers for chunk 3 are spoiled and the third is normal.
bool DatagramConfig::Hits(ChunkFault& f, int n) {
  if (f.chunk < 0 || f.times <= 0) return false;
  if (f.chunk != kEveryChunk && f.chunk != n) return false;
  --f.times;
  return true;
}

// Silence and a foreign MAC apply to every answer of these handlers; chunk
// -1 names the commands that carry no chunk.
std::optional<std::vector<uint8_t>> DatagramConfig::Finish(std::vector<uint8_t> answer, int chunk) {
  std::lock_guard<std::mutex> lock(mu_);
  // A command without a chunk is tested as kEveryChunk, so a fault aimed at one chunk never
  // touches it. A silenced answer returns before wrong_mac is tested and does not use up its
  // count.
  if (Hits(faults_.silent, chunk < 0 ? kEveryChunk : chunk)) return std::nullopt;
  if (Hits(faults_.wrong_mac, chunk < 0 ? kEveryChunk : chunk)) answer[11] ^= 0xFF;
  return answer;
}

std::optional<std::vector<uint8_t>> DatagramConfig::Simple(const DatagramCamera::Request& r) {
  uint16_t status = 0;
  if (r.command == 4) state_.Reset();
  if (r.command == 5) state_.FactoryReset();
  if (r.command == 6) {
    std::lock_guard<std::mutex> lock(mu_);
    ++downloads_;
    status = faults_.download_status;
  }
  return Finish(Header(r, state_.GetMac(), status), -1);
}

std::optional<std::vector<uint8_t>> DatagramConfig::ReadChunk(const DatagramCamera::Request& r) {
  const int n = r.seq;
  if (n >= kChunks) return std::nullopt;  // no such chunk: a real camera stays silent
  std::vector<uint8_t> block = state_.ConfigBlock();
  bool bad_checksum;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Changed before the chunk checksum is computed, so chunk 0 still matches its own checksum.
    if (faults_.bad_block_checksum) block[0] ^= 0x5A;
    bad_checksum = Hits(faults_.bad_chunk_checksum, n);
  }
  std::vector<uint8_t> a = Header(r, state_.GetMac(), 0);
  a.resize(kHeader + 2 + kChunk);
  const uint8_t* data = block.data() + size_t(n) * kChunk;
  std::copy(data, data + kChunk, a.begin() + kHeader + 2);
  // Chosen so that the checksum and Sum16 add up to 0x55AA modulo 65536: a sum of 0x6000 gives
  // 0xF5AA.
  uint16_t checksum = static_cast<uint16_t>(0x55AA - Sum16(data, kChunk));
  if (bad_checksum) checksum ^= 0x0101;
  PutLe16(&a[kHeader], checksum);
  return Finish(std::move(a), n);
}

std::optional<std::vector<uint8_t>> DatagramConfig::WriteChunk(const DatagramCamera::Request& r) {
  const int n = r.seq;
  if (n >= kChunks || r.bytes.size() < kHeader + 2 + kChunk) return std::nullopt;
  const uint8_t* data = &r.bytes[kHeader + 2];
  bool sound = static_cast<uint16_t>(GetLe16(&r.bytes[kHeader]) + Sum16(data, kChunk)) == 0x55AA;
  uint16_t status = sound ? 0 : 1;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (Hits(faults_.refuse, n)) status = 1;
    if (status == 0) std::copy(data, data + kChunk, pending_.begin() + size_t(n) * kChunk);
    // Chunks 0-6 may arrive in any order and repeats overwrite, but chunk 7 must come last,
    // because it triggers the check of the whole block.
    if (status == 0 && n == kChunks - 1) {
      if (CameraState::BlockChecksumHolds(pending_)) {
        written_ = pending_;
        apply_bytes_ = {r.bytes[16], r.bytes[17]};
      } else {
        status = 2;
      }
    }
  }
  // Outside the lock above, because LastWrittenBlock() takes mu_ itself. The block is applied even
  // if Finish() then drops the answer.
  if (n == kChunks - 1 && status == 0) state_.ApplyConfigBlock(*LastWrittenBlock());
  return Finish(Header(r, state_.GetMac(), status), n);
}

std::optional<std::vector<uint8_t>> DatagramConfig::Time(const DatagramCamera::Request& r) {
  std::vector<uint8_t> a = Header(r, state_.GetMac(), 0);
  if (r.command == 30) {
    DateTime dt;
    dt.second = Le16At(r, 18);
    dt.minute = Le16At(r, 20);
    dt.hour = Le16At(r, 22);
    dt.date = Le16At(r, 24);
    dt.month = Le16At(r, 26);
    dt.year = Le16At(r, 30);  // 28: day of week, not set
    state_.SetClock(dt);
  } else {
    DateTime now = state_.Now();
    a.resize(32);
    const int values[7] = {now.second, now.minute, now.hour, now.date, now.month, now.weekday, now.year};
    // i = 6 writes the year at 18 + 12 = 30, the last two of the 32 bytes.
    for (int i = 0; i < 7; ++i) PutLe16(&a[kHeader + 2 * i], static_cast<uint16_t>(values[i]));
  }
  return Finish(std::move(a), -1);
}

std::optional<std::vector<uint8_t>> DatagramConfig::Image(const DatagramCamera::Request& r) {
  ImageSettings s;
  s.resolution = Le16At(r, 18);
  s.compression = Le16At(r, 20);
  s.frame_rate = Le16At(r, 22);
  s.brightness = Le16At(r, 24);
  s.contrast = Le16At(r, 26);
  s.hue = Le16At(r, 28);
  s.light_freq = Le16At(r, 30);
  state_.SetImage(s);
  return Finish(Header(r, state_.GetMac(), 0), -1);
}

}  // namespace camsim
