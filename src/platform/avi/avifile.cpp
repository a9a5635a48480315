/*
 * Puts reference-counted AVIFile-style handles on top of one Mp43AviWriter per file. Calls have to
 * come in the order open, create stream, make compressed stream, set format, write, because each
 * handle is built from the one before and frames are refused until a format is accepted. The
 * functions here check arguments and keep the counts; encoding and file output happen in the
 * writer. Format and frames go to the compressed stream, which reaches the writer through its
 * source stream and that stream's file.
 */
#include "platform/avi/avifile.h"

#include <cstring>
#include <memory>

#include "platform/avi/mp43_writer.h"
#include "platform/image/bitmap_info.h"

namespace avi {

// A file: the writer, created at open and finished with the last reference.
struct AviFile {
  uint32_t refs = 1;
  std::unique_ptr<Mp43AviWriter> writer;
  bool has_stream = false;
};

// A raw stream holds its file; a compressed stream holds its source stream.
struct AviStream {
  uint32_t refs = 1;
  AviFile* file = nullptr;      // raw stream only
  AviStream* source = nullptr;  // compressed stream only
  AVISTREAMINFOA info{};
  Mp43Settings settings;
  bool format_set = false;
  uint32_t image_size = 0;
  Mp43AviWriter* writer() { return source ? source->file->writer.get() : file->writer.get(); }
};

DWORD VideoForWindowsVersion() { return 0x010A0000u; }  // 1.10

void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpenA(PAVIFILE* file, const char* path, uint32_t mode, const void*) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  // Both bits must be set: 0x1001 passes, while 0x1000 alone gives AVIERR_READONLY. Other bits are
  // not looked at.
  if ((mode & (OF_WRITE | OF_CREATE)) != (OF_WRITE | OF_CREATE)) return AVIERR_READONLY;
  std::unique_ptr<Mp43AviWriter> writer;
  if (HRESULT hr = Mp43AviWriter::Create(path, &writer); FAILED(hr)) return hr;
  auto* f = new AviFile;
  f->writer = std::move(writer);
  *file = f;
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || !info) return AVIERR_BADPARAM;
  if (info->fccType != streamtypeVIDEO || info->dwRate == 0 || info->dwScale == 0) return AVIERR_UNSUPPORTED;
  if (file->has_stream) return AVIERR_UNSUPPORTED;  // one video stream per file
  // Never cleared again, so releasing the stream does not make room for another one in the same
  // file.
  file->has_stream = true;
  auto* s = new AviStream;
  s->file = file;
  ++file->refs;
  s->info = *info;
  *stream = s;
  return AVIERR_OK;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, const AVICOMPRESSOPTIONS* options,
                                const void*) {
  if (!compressed) return AVIERR_BADPARAM;
  *compressed = nullptr;
  // A compressed stream has no file of its own, so this also refuses to compress a stream that is
  // already compressed.
  if (!source || !options || !source->file) return AVIERR_BADPARAM;
  if (options->fccType != 0 && options->fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  // Setting bit 0x20 turns 'M' (0x4D) into 'm' (0x6D) and leaves '4' (0x34) and '3' (0x33) alone,
  // as they already have it.
  FOURCC h = options->fccHandler | 0x20202020u;  // FourCC handlers compare without case
  if (h != MakeFourCC('m', 'p', '4', '3')) return AVIERR_NOCOMPRESSOR;
  auto* s = new AviStream;
  s->source = source;
  ++source->refs;
  s->info = source->info;
  s->settings = Mp43SettingsFromState(options->lpParms, options->cbParms);
  *compressed = s;
  return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t position, const void* format, int32_t size) {
  if (!stream || !format || size < int32_t(sizeof(BITMAPINFOHEADER))) return AVIERR_BADPARAM;
  if (!stream->source) return AVIERR_UNSUPPORTED;  // only compressed writing is provided
  if (position != 0 || stream->format_set) return AVIERR_UNSUPPORTED;
  BITMAPINFOHEADER bmi;
  std::memcpy(&bmi, format, sizeof bmi);
  // biSize may exceed the 40 bytes copied here, and the palette starts after biSize bytes, so it
  // must not be larger than size or the subtraction below would wrap.
  if (bmi.biSize < sizeof bmi || bmi.biSize > uint32_t(size) || bmi.biCompression != 0 || bmi.biPlanes != 1)
    return AVIERR_BADFORMAT;
  if (bmi.biWidth <= 0 || bmi.biHeight == 0 || bmi.biWidth > 8192 || bmi.biHeight > 8192 ||
      bmi.biHeight < -8192)
    return AVIERR_BADFORMAT;
  Mp43Input in;
  in.width = bmi.biWidth;
  in.height = bmi.biHeight;
  in.bits = bmi.biBitCount;
  if (in.bits == 8) {
    uint32_t colours = bmi.biClrUsed ? bmi.biClrUsed : 256;
    if (colours > 256) return AVIERR_BADFORMAT;
    // With size 104 and biSize 40 this gives 16 entries of 4 bytes.
    size_t have = (size_t(size) - bmi.biSize) / 4;
    // A palette shorter than the header says: the entries that are there,
    // the rest black. No palette at all: the grey ramp.
    if (have == 0) {
      for (int i = 0; i < 256; ++i) in.palette[i][0] = in.palette[i][1] = in.palette[i][2] = uint8_t(i);
    } else {
      if (have > colours) have = colours;
      std::memcpy(in.palette, static_cast<const uint8_t*>(format) + bmi.biSize, have * 4);
    }
  }
  Mp43AviWriter* w = stream->writer();
  HRESULT hr = w->Start(in, stream->settings, stream->info.dwRate, stream->info.dwScale,
                        stream->info.dwSuggestedBufferSize);
  if (FAILED(hr)) return hr;
  stream->format_set = true;
  stream->image_size = in.ImageSize();
  return AVIERR_OK;
}

HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer, int32_t size,
                       DWORD flags, int32_t* samples_written, int32_t* bytes_written) {
  if (samples_written) *samples_written = 0;
  if (bytes_written) *bytes_written = 0;
  if (!stream || !buffer || start < 0 || samples != 1) return AVIERR_BADPARAM;
  if (!stream->source) return AVIERR_UNSUPPORTED;
  if (!stream->format_set) return AVIERR_BADFORMAT;
  // The sign is tested first because a negative size would turn into a large unsigned number and
  // pass. A buffer larger than the image is accepted.
  if (size < 0 || uint32_t(size) < stream->image_size) return AVIERR_BADSIZE;
  int32_t bytes = 0;
  HRESULT hr = stream->writer()->Write(start, static_cast<const uint8_t*>(buffer), &bytes);
  if (FAILED(hr)) return hr;
  if (samples_written) *samples_written = 1;
  if (bytes_written) *bytes_written = bytes;
  return AVIERR_OK;
}

uint32_t AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  if (--file->refs) return file->refs;
  file->writer->Finish();
  delete file;
  return 0;
}

// Dropping the last reference passes down the chain: compressed stream, raw stream, file. If the
// caller has already released its file and raw stream handles, each has a count of 1 left, and
// this one call finishes the file.
uint32_t AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  if (--stream->refs) return stream->refs;
  if (stream->source) {
    AVIStreamRelease(stream->source);
  } else {
    AVIFileRelease(stream->file);
  }
  delete stream;
  return 0;
}

}  // namespace avi
