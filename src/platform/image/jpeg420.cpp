#include "platform/image/jpeg420.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "platform/image/ycc420.h"

namespace image {
namespace {

constexpr int kYRows = 16, kChromaRows = 8;  // one band: a row of 2 x 2-block units

struct ErrorTrap {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorTrap*>(c->err)->jump, 1); }
// Warnings (e.g. data ending early) are not printed: the picture still
// decodes, as with the codec's ordinary decode.
void OnMessage(j_common_ptr) {}

// The thread's decoder, its two band buffers (the band being read and the
// one before, whose last chroma row needs the next band's first) and the
// converter. Made on first use, reused from picture to picture.
class BandDecoder {
 public:
  BandDecoder() {
    cinfo_.err = jpeg_std_error(&trap_.mgr);
    trap_.mgr.error_exit = OnError;
    trap_.mgr.output_message = OnMessage;
    if (setjmp(trap_.jump)) return;  // out of memory: stays unusable
    jpeg_create_decompress(&cinfo_);
    ready_ = true;
  }
  ~BandDecoder() {
    if (ready_) jpeg_destroy_decompress(&cinfo_);
  }
  BandDecoder(const BandDecoder&) = delete;
  BandDecoder& operator=(const BandDecoder&) = delete;

  bool Decode(const uint8_t* bytes, size_t len, Dib& dib, Status* status);

 private:
  bool Is420Of(const Dib& dib) const;
  void LayOutBands(int32_t width);
  const uint8_t* ChromaRow(int c, int32_t r) const {
    return rows_[(r / kChromaRows) & 1][c][r % kChromaRows];
  }
  const uint8_t* YRow(int32_t r) const { return rows_[(r / kYRows) & 1][0][r % kYRows]; }
  void Convert(int32_t cy, int32_t height);

  jpeg_decompress_struct cinfo_{};
  ErrorTrap trap_{};
  bool ready_ = false;
  std::vector<uint8_t> store_;
  JSAMPROW rows_[2][3][kYRows] = {};
  JSAMPARRAY planes_[2][3] = {};
  Ycc420ToBgr converter_;
};

bool BandDecoder::Is420Of(const Dib& dib) const {
  const jpeg_component_info* c = cinfo_.comp_info;
  return cinfo_.num_components == 3 && cinfo_.jpeg_color_space == JCS_YCbCr && c[0].h_samp_factor == 2 &&
         c[0].v_samp_factor == 2 && c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 &&
         c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1 && int64_t(cinfo_.image_width) == dib.width() &&
         int64_t(cinfo_.image_height) == dib.height() && dib.width() > 4 && dib.bits() == 24;
}

void BandDecoder::LayOutBands(int32_t width) {
  const size_t yb = size_t(Ycc420ToBgr::YRowBytes(width)), cb = size_t(Ycc420ToBgr::ChromaRowBytes(width));
  const size_t band = kYRows * yb + 2 * kChromaRows * cb;
  if (store_.size() < 2 * band) store_.resize(2 * band);
  for (int s = 0; s < 2; ++s) {
    uint8_t* p = store_.data() + size_t(s) * band;
    for (int r = 0; r < kYRows; ++r, p += yb) rows_[s][0][r] = p;
    for (int c = 1; c < 3; ++c)
      for (int r = 0; r < kChromaRows; ++r, p += cb) rows_[s][c][r] = p;
    for (int c = 0; c < 3; ++c) planes_[s][c] = rows_[s][c];
  }
}

void BandDecoder::Convert(int32_t cy, int32_t height) {
  const int32_t last = (height + 1) / 2 - 1;
  const int32_t up = std::max(cy - 1, 0), down = std::min(cy + 1, last);
  const uint8_t* const cb[3] = {ChromaRow(1, up), ChromaRow(1, cy), ChromaRow(1, down)};
  const uint8_t* const cr[3] = {ChromaRow(2, up), ChromaRow(2, cy), ChromaRow(2, down)};
  const uint8_t* y0 = YRow(2 * cy);
  converter_.Rows(cy, y0, 2 * cy + 1 < height ? YRow(2 * cy + 1) : y0, cb, cr);
}

// Only plain values live across the jumps back from the error handler.
// Every picture starts from a reset decoder, however the one before ended.
bool BandDecoder::Decode(const uint8_t* bytes, size_t len, Dib& dib, Status* status) {
  if (!ready_ || len > 0x7FFFFFFFu) return false;
  jpeg_abort_decompress(&cinfo_);
  volatile bool started = false;
  if (setjmp(trap_.jump)) {
    jpeg_abort_decompress(&cinfo_);
    if (!started) return false;  // let the ordinary decode give its verdict
    *status = Status::kDecode;
    return true;
  }
  jpeg_mem_src(&cinfo_, bytes, static_cast<unsigned long>(len));
  if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK || !Is420Of(dib)) {
    jpeg_abort_decompress(&cinfo_);
    return false;
  }
  started = true;
  cinfo_.raw_data_out = TRUE;
  cinfo_.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo_);
  const int32_t width = dib.width(), height = dib.height(), last = (height + 1) / 2 - 1;
  LayOutBands(width);
  converter_.Start(width, height, dib.pixels(), dib.stride());
  int32_t next = 0;  // the next chroma row to convert
  for (int32_t band = 0; cinfo_.output_scanline < cinfo_.output_height; ++band) {
    if (jpeg_read_raw_data(&cinfo_, planes_[band & 1], kYRows) == 0) break;  // cannot happen from memory
    // A chroma row is converted once the row below it has been read.
    const int32_t held = std::min(kChromaRows * band + kChromaRows - 1, last);
    for (; next <= last && std::min(next + 1, last) <= held; ++next) Convert(next, height);
  }
  if (next <= last) {
    jpeg_abort_decompress(&cinfo_);
    *status = Status::kDecode;
    return true;
  }
  jpeg_finish_decompress(&cinfo_);
  *status = Status::kOk;
  return true;
}

thread_local BandDecoder t_decoder;

}  // namespace

bool Decode420InBands(const uint8_t* bytes, size_t len, Dib& dib, Status* status) {
  if (!bytes || len == 0 || !Ycc420ConversionUsable()) return false;
  return t_decoder.Decode(bytes, len, dib, status);
}

}  // namespace image
