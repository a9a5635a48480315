#include "platform/image/jpeg.h"

#include <turbojpeg.h>

#include <cstdio>

#include "platform/image/jpeg420.h"

namespace image {
namespace {

// The thread's codec handles, made on first use and freed when the thread
// ends. A decoder that reported an error is dropped (DropDecoder) and made
// afresh for the next picture: after a failed header read the codec leaves
// its handle mid-stream, and every later header read on it fails.
struct Handles {
  tjhandle decoder = nullptr;
  tjhandle encoder = nullptr;
  ~Handles() {
    if (decoder) tjDestroy(decoder);
    if (encoder) tjDestroy(encoder);
  }
  tjhandle Decoder() {
    if (!decoder) decoder = tjInitDecompress();
    return decoder;
  }
  void DropDecoder() {
    if (decoder) tjDestroy(decoder);
    decoder = nullptr;
  }
  tjhandle Encoder() {
    if (!encoder) encoder = tjInitCompress();
    return encoder;
  }
};
thread_local Handles t_handles;

// TurboJPEG takes an unsigned long length; refuse what it cannot express.
bool LengthOk(size_t len) { return len > 0 && len <= 0x7FFFFFFFu; }

}  // namespace

Status ReadJpegInfo(const uint8_t* bytes, size_t len, JpegInfo* info) {
  if (!bytes || !LengthOk(len)) return Status::kNotJpeg;
  tjhandle h = t_handles.Decoder();
  if (!h) return Status::kNotJpeg;
  int w = 0, ht = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h, bytes, static_cast<unsigned long>(len), &w, &ht, &subsamp, &colorspace) != 0) {
    t_handles.DropDecoder();
    return Status::kNotJpeg;
  }
  if (w <= 0 || ht <= 0) return Status::kNotJpeg;
  info->width = w;
  info->height = ht;
  info->bits = colorspace == TJCS_GRAY ? 8 : 24;
  return Status::kOk;
}

Status DecodeJpeg(const uint8_t* bytes, size_t len, Dib& dib) {
  JpegInfo info;
  if (Status s = ReadJpegInfo(bytes, len, &info); s != Status::kOk) return s;
  return DecodeJpeg(bytes, len, info, dib);
}

Status DecodeJpeg(const uint8_t* bytes, size_t len, const JpegInfo& info, Dib& dib) {
  if (!bytes || !LengthOk(len)) return Status::kNotJpeg;
  if (dib.width() != info.width || dib.height() != info.height || dib.bits() != info.bits)
    return Status::kMismatch;
  // The usual camera picture decodes in bands with our own colour
  // conversion (the same bytes); every other kind through the codec.
  if (Status s; info.bits == 24 && Decode420InBands(bytes, len, dib, &s)) return s;
  tjhandle h = t_handles.Decoder();
  if (!h) return Status::kDecode;
  int format = info.bits == 8 ? TJPF_GRAY : TJPF_BGR;
  int rc = tjDecompress2(h, bytes, static_cast<unsigned long>(len), dib.pixels(), info.width,
                         int(dib.stride()), info.height, format, TJFLAG_BOTTOMUP);
  if (rc == 0) return Status::kOk;
  // A warning (e.g. data ending early) still leaves a full picture. Either
  // way the handle goes: nothing of this picture reaches the next one.
  const bool warning = tjGetErrorCode(h) == TJERR_WARNING;
  t_handles.DropDecoder();
  return warning ? Status::kOk : Status::kDecode;
}

Status EncodeJpeg(const PixelView& view, int quality, bool fast, std::vector<uint8_t>* out) {
  if (!view.pixels || view.width <= 0 || view.height <= 0 || (view.channels != 1 && view.channels != 3))
    return Status::kBadSize;
  tjhandle h = t_handles.Encoder();
  if (!h) return Status::kEncode;
  bool grey = view.channels == 1;
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  int flags = (view.bottom_up ? TJFLAG_BOTTOMUP : 0) | (fast ? TJFLAG_FASTDCT : TJFLAG_ACCURATEDCT);
  int rc = tjCompress2(h, view.pixels, view.width, int(view.stride), view.height, grey ? TJPF_GRAY : TJPF_BGR,
                       &buf, &size, grey ? TJSAMP_GRAY : TJSAMP_420, quality, flags);
  if (rc != 0 || !buf) {
    if (buf) tjFree(buf);
    return Status::kEncode;
  }
  out->assign(buf, buf + size);
  tjFree(buf);
  return Status::kOk;
}

Status EncodeJpeg(const Dib& dib, int quality, std::vector<uint8_t>* out) {
  if (dib.empty()) return Status::kBadSize;
  PixelView view{dib.pixels(), dib.width(), dib.height(), dib.stride(), dib.bits() == 8 ? 1 : 3, true};
  return EncodeJpeg(view, quality, false, out);
}

Status SaveJpegFile(const std::string& path, const Dib& dib, int quality) {
  if (path.empty()) return Status::kFile;
  std::vector<uint8_t> bytes;
  if (Status s = EncodeJpeg(dib, quality, &bytes); s != Status::kOk) return s;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Status::kFile;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok ? Status::kOk : Status::kFile;
}

}  // namespace image
