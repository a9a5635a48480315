// One AVI file with one MPEG-4 v3 ("MP43") video stream, written through
// FFmpeg (libavformat's AVI muxer, libavcodec's msmpeg4v3 encoder,
// libswscale for the colour conversion). mp43_writer.cpp is the only file
// that sees FFmpeg; its errors come out as AVIERR codes.
//
// Every frame is a key frame. Frames are placed at sample positions on the
// stream's time line (rate / scale per second); skipped positions are empty
// chunks, so a player holds the previous frame and the file plays at the
// speed it was recorded.
//
// Crash safety: the header is on disk before the first frame and every frame
// is handed to the file as soon as it is encoded, so the file is at all times
// a valid index-less AVI prefix that ends on a whole chunk. A write error
// cuts the file back to the end of the last whole chunk. Finish() writes the
// index and the final header sizes.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/com/hresult.h"

namespace avi {

// What the encoder is asked for: a data rate (bits per second) under rate
// control, or, when bit_rate is 0, a fixed quantiser (2 best .. 31 worst).
struct Mp43Settings {
  int64_t bit_rate = 0;
  int qscale = 9;
};

// The compressor's state block (AVICOMPRESSOPTIONS::lpParms) read as the
// recorder fills it. A 120-byte block names a data rate by its byte 14:
// 0x49, 0x59, ... 0x99 are 50, 100, 200, 400, 800, 1600 KB/s, and the
// encoder is given that rate in bits per second (KB/s * 8 * 1000). A 4-byte
// block holds a quality 0..100 (little-endian), mapped linearly onto the
// quantiser: qscale = round(31 - quality * 29 / 100), so 100 gives 2 and the
// recorder's 75 gives 9. Anything else gives the quality-75 settings.
Mp43Settings Mp43SettingsFromState(const void* parms, uint32_t size);

// The frames given to Write: width x |height| pixels, bottom row first when
// height > 0 (top row first when negative), rows padded to 4 bytes; 24 bits
// (blue, green, red) or 8 bits through `palette` (blue, green, red, 0 each).
struct Mp43Input {
  int32_t width = 0;
  int32_t height = 0;
  int bits = 24;
  uint8_t palette[256][4] = {};
  uint32_t ImageSize() const;  // bytes of one frame
};

class Mp43AviWriter {
 public:
  // Creates the file, replacing one of that name, and holds it exclusively
  // (another writer holding it gives AVIERR_FILEOPEN). Nothing is written yet.
  static HRESULT Create(const char* path, std::unique_ptr<Mp43AviWriter>* out);
  ~Mp43AviWriter();  // Finish() when not done yet
  Mp43AviWriter(const Mp43AviWriter&) = delete;
  Mp43AviWriter& operator=(const Mp43AviWriter&) = delete;

  // Opens the encoder for `input` and writes the file header, with a time
  // base of scale / rate seconds per sample. `suggested_buffer` (when not 0)
  // is the stream header's suggested buffer size in the finished file (the
  // muxer's own choice, the largest chunk, otherwise). Once only.
  HRESULT Start(const Mp43Input& input, const Mp43Settings& settings, uint32_t rate, uint32_t scale,
                uint32_t suggested_buffer = 0);
  bool started() const;
  // Encodes one frame (input.ImageSize() bytes) at `position`, which must lie
  // beyond the last position written. `bytes_written`: the compressed bytes.
  HRESULT Write(int64_t position, const uint8_t* pixels, int32_t* bytes_written);
  // Drains the encoder, writes index and trailer, closes the file. Safe to
  // call more than once; the first result is kept.
  HRESULT Finish();

 private:
  Mp43AviWriter();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace avi
