// The AVIFile calls the recorder makes, in the shape the recorder expects of
// them: a library session (AVIFileInit / AVIFileExit), a file handle, a raw
// video stream created in the file, a compressed stream made over it, the
// stream format, one sample written at a time, reference-counted release.
//
// Underneath, ffmpeg_mp43.cpp writes a RIFF AVI file with one MPEG-4 v3
// video stream (FourCC "MP43"). Only what the recorder uses is provided:
// one video stream per file, compressor "mp43", frames given as bottom-up
// 24-bit BGR rows or 8-bit palette indices.
//
// Lifetime: each handle is reference-counted as the AVIFile API does it. A
// stream holds its file, a compressed stream holds the stream it was made
// over. The file is finished (encoder drained, index and trailer written,
// file closed) when its last reference goes, so releasing the handles in any
// order yields a complete file.
//
// Crash safety: while a file is open, what was written reaches the file at
// least once a second of the stream's time line, so a file whose writer
// process dies decodes up to about its last second (a valid prefix without
// an index).
//
// Threads: a file and its streams must be used by one thread at a time.
#pragma once
#include <cstdint>

#include "platform/com/hresult.h"

namespace avi {

using DWORD = uint32_t;
using FOURCC = uint32_t;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');

// Error codes as the AVIFile API numbers them.
constexpr HRESULT MakeAviErr(uint32_t n) { return HRESULT(0x80044000u + n); }
constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = MakeAviErr(101);
constexpr HRESULT AVIERR_BADFORMAT = MakeAviErr(102);
constexpr HRESULT AVIERR_MEMORY = MakeAviErr(103);
constexpr HRESULT AVIERR_INTERNAL = MakeAviErr(104);
constexpr HRESULT AVIERR_BADFLAGS = MakeAviErr(105);
constexpr HRESULT AVIERR_BADPARAM = MakeAviErr(106);
constexpr HRESULT AVIERR_BADSIZE = MakeAviErr(107);
constexpr HRESULT AVIERR_BADHANDLE = MakeAviErr(108);
constexpr HRESULT AVIERR_FILEWRITE = MakeAviErr(110);
constexpr HRESULT AVIERR_FILEOPEN = MakeAviErr(111);
constexpr HRESULT AVIERR_COMPRESSOR = MakeAviErr(112);
constexpr HRESULT AVIERR_NOCOMPRESSOR = MakeAviErr(113);
constexpr HRESULT AVIERR_READONLY = MakeAviErr(114);
constexpr HRESULT AVIERR_ERROR = MakeAviErr(199);

// File open modes.
constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_SHARE_EXCLUSIVE = 0x0010;
constexpr uint32_t OF_CREATE = 0x1000;

// Sample flags and compression option flags.
constexpr DWORD AVIIF_KEYFRAME = 0x10;
constexpr DWORD AVICOMPRESSF_VALID = 0x08;

struct RECT {
  int32_t left, top, right, bottom;
};

struct AVISTREAMINFOA {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  DWORD dwFlags = 0;
  DWORD dwCaps = 0;
  uint16_t wPriority = 0;
  uint16_t wLanguage = 0;
  DWORD dwScale = 0;
  DWORD dwRate = 0;
  DWORD dwStart = 0;
  DWORD dwLength = 0;
  DWORD dwInitialFrames = 0;
  DWORD dwSuggestedBufferSize = 0;
  DWORD dwQuality = 0;
  DWORD dwSampleSize = 0;
  RECT rcFrame{};
  DWORD dwEditCount = 0;
  DWORD dwFormatChangeCount = 0;
  char szName[64] = {};
};

struct AVICOMPRESSOPTIONS {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  DWORD dwKeyFrameEvery = 0;
  DWORD dwQuality = 0;
  DWORD dwBytesPerSecond = 0;
  DWORD dwFlags = 0;
  const void* lpFormat = nullptr;
  DWORD cbFormat = 0;
  const void* lpParms = nullptr;  // the compressor's state block
  DWORD cbParms = 0;
  DWORD dwInterleaveEvery = 0;
};

struct AviFile;
struct AviStream;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;

// Version of the library: the high 16 bits are major << 8 | minor.
DWORD VideoForWindowsVersion();

void AVIFileInit();
void AVIFileExit();

// Creates (or replaces) the file for writing. `mode` must include OF_WRITE
// and OF_CREATE; AVIERR_FILEOPEN when the file cannot be created.
HRESULT AVIFileOpenA(PAVIFILE* file, const char* path, uint32_t mode, const void* handler);
// A video stream ("vids") in the file; one per file.
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info);
// A stream that compresses with the compressor options->fccHandler ("mp43")
// and writes into `source`. The compressor's state block (lpParms) chooses
// its data rate; see ffmpeg_mp43.h.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options,
                                const void* clsid);
// The format of the samples given to the stream: a BITMAPINFOHEADER followed
// by its palette (8 bits per pixel), `size` bytes. Position must be 0 and
// the format can be set once.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t position, const void* format, int32_t size);
// Writes `samples` (1) frame at sample position `start`, which must lie
// beyond the last one written; positions skipped stay empty in the file.
// `size` must hold the format's whole image. Fills in the bytes that went
// into the file.
HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer, int32_t size,
                       DWORD flags, int32_t* samples_written, int32_t* bytes_written);
// Drop one reference; returns the references left.
uint32_t AVIStreamRelease(PAVISTREAM stream);
uint32_t AVIFileRelease(PAVIFILE file);

}  // namespace avi
