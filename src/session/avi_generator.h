// CAVIGenerator: the small class that drives the AVI library for the
// recorder. One file at a time: OpenEngine creates it (replacing a file of
// that name) with one MPEG-4 v3 video stream of m_nFps frames a second,
// WriteFrame adds one key frame at a slot of that time line, ReleaseEngine
// finishes and closes it.
//
// Threads: not thread-safe. The session keeps it in RecordingState and uses
// it only under RecordingState::engine_mu.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/avi/avifile.h"
#include "platform/image/bitmap_info.h"

namespace session {

class CAVIGenerator {
 public:
  // The parameter block the constructor sets (byte 14 carries the data rate).
  static constexpr size_t kCodecParamsSize = 120;
  // Quality of the separate 4-byte block used for any other data rate.
  static constexpr int32_t kDefaultQuality = 75;

  CAVIGenerator();
  // A file still open is finished, so it stays complete and playable.
  ~CAVIGenerator();
  CAVIGenerator(const CAVIGenerator&) = delete;
  CAVIGenerator& operator=(const CAVIGenerator&) = delete;

  void SetPath(std::string_view path);  // cut at 259 bytes
  void SetFps(int32_t fps);
  void SetFormat(const BITMAPINFOHEADER& bmi);
  // The palette of 8-bit pictures; it goes into the stream format after
  // m_bmiFormat. Null: the grey ramp.
  void SetPalette(const RGBQUAD* palette);

  // Opens the file and the streams for the format set; the data rate in
  // KB/s chooses the compressor's parameter block (50, 100, 200, 400, 800,
  // 1600: m_byCodecParams with byte 14 = 0x49 .. 0x99; any other value: the
  // 4-byte block holding 75). 1 on success; 0 on failure, with what was
  // opened left for ReleaseEngine.
  int OpenEngine(int32_t data_rate);
  // One key frame at `slot` from bottom-up pixel rows of m_bmiFormat's image
  // size. 1 on success, 0 without a compressed stream or on failure.
  int WriteFrame(const uint8_t* pixels, int32_t* bytes_written, int32_t slot);
  // Releases the streams and the file (which finishes it), clears the slots,
  // and writes its two debug lines. Returns 1.
  int ReleaseEngine();

  bool IsOpen() const { return m_pFile || m_pRawStream || m_pCodecStream; }
  // The parameter block the last OpenEngine handed to the compressor.
  const void* CodecParamsUsed() const { return m_pParmsUsed; }
  uint32_t CodecParamsSizeUsed() const { return m_cbParmsUsed; }

  int32_t m_nSlot = 0;
  int32_t m_nLastSlot = 0;
  int64_t m_liFreq = 0;
  int64_t m_liStart = 0;
  char m_szPath[260] = "Untitled.avi";
  int32_t m_nFps = 30;
  BITMAPINFOHEADER m_bmiFormat;
  avi::PAVIFILE m_pFile = nullptr;
  avi::PAVISTREAM m_pRawStream = nullptr;
  avi::PAVISTREAM m_pCodecStream = nullptr;
  uint8_t m_byCodecParams[kCodecParamsSize];

 private:
  RGBQUAD m_rgbPalette[256];
  int32_t m_nQuality = kDefaultQuality;  // the 4-byte block
  const void* m_pParmsUsed = nullptr;
  uint32_t m_cbParmsUsed = 0;
};

}  // namespace session
