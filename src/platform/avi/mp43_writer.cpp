/*
 * Turns bitmap frames into an AVI file: each frame is converted to YUV 4:2:0, encoded as a key
 * frame and muxed through a FileSink descriptor. The order is Create, Start, Write with rising
 * positions, then Finish, which the destructor also calls. Frame positions serve as encoder
 * timestamps, and next_position tracks how far the file has got, so that gaps can be filled with
 * empty samples. Each successful Write ends with a flush that moves good_size up, which gives the
 * point to cut back to when a later write fails.
 */
#include "platform/avi/mp43_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/avi/av_library.h"
#include "platform/avi/avifile.h"
#include "platform/avi/file_sink.h"
#include "platform/image/bitmap_info.h"
#include "platform/sys/debug.h"

namespace avi {

// Chooses between a bit rate and a fixed quantiser from the size of the state block. A 120-byte
// block is read at byte 14: low nibble 9 with high nibble 4 to 9 gives a rate, so 0x69 means step
// 2 and 200 * 8 * 1000 = 1600000 bits per second. A 4-byte block is a little-endian quality.
// Anything else, including a null pointer or a 120-byte block with another value there, falls back
// to quality 75.
Mp43Settings Mp43SettingsFromState(const void* parms, uint32_t size) {
  auto quality = [](int32_t q) {
    if (q < 0) q = 0;
    if (q > 100) q = 100;
    Mp43Settings s;
    // Quality 0 gives 31, 100 gives 2, and 75 gives 9.25, rounded to 9.
    s.qscale = int(std::lround(31.0 - q * 29.0 / 100.0));
    return s;
  };
  const auto* b = static_cast<const uint8_t*>(parms);
  if (b && size == 120) {
    uint8_t rate = b[14];
    int step = (rate >> 4) - 4;
    if ((rate & 0x0F) == 9 && step >= 0 && step <= 5) {
      Mp43Settings s;
      s.bit_rate = int64_t(50 << step) * 8 * 1000;
      return s;
    }
  } else if (b && size == 4) {
    return quality(
        int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24));
  }
  return quality(75);
}

uint32_t Mp43Input::ImageSize() const {
  return DibStride(width, uint16_t(bits)) * uint32_t(height < 0 ? -int64_t(height) : height);
}

namespace {

constexpr int kIoBufferSize = 1 << 16;

}  // namespace

struct Mp43AviWriter::Impl {
  FileSink sink;
  AVFormatContext* fmt = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* enc = nullptr;
  AVStream* st = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;    // encoded frames
  AVPacket* empty = nullptr;  // the empty samples of skipped positions
  Mp43Input input;
  uint32_t palette32[256] = {};
  int64_t next_position = 0;  // positions below this are in the file
  int64_t good_size = 0;      // file size at the end of the last whole chunk
  uint32_t suggested_buffer = 0;
  bool header_written = false;
  bool finished = false;
  HRESULT finish_result = AVIERR_OK;

  // Has to cope with a half-built object, since Create and Start can return at any step. The I/O
  // buffer is freed through io->buffer because libavformat may have replaced the one that Create
  // allocated.
  ~Impl() {
    Av().sws_freeContext(sws);
    Av().av_frame_free(&frame);
    Av().av_packet_free(&pkt);
    Av().av_packet_free(&empty);
    Av().avcodec_free_context(&enc);
    if (fmt) Av().avformat_free_context(fmt);
    if (io) {
      Av().av_freep(&io->buffer);
      Av().avio_context_free(&io);
    }
    if (sink.fd >= 0) ::close(sink.fd);
  }

  // Hands everything muxed so far to the file; on success the file ends on a
  // whole chunk.
  HRESULT Sync() {
    Av().avio_flush(io);
    if (io->error < 0 || sink.error) return AVIERR_FILEWRITE;
    good_size = Av().avio_seek(io, 0, SEEK_CUR);  // avio_tell, an inline of the header
    return AVIERR_OK;
  }

  // Sets dwSuggestedBufferSize of the video stream header ("strh", inside
  // the header list near the start of the file) once the muxer has written
  // its final header.
  void PatchSuggestedBuffer() {
    // Works on the descriptor directly, past the AVIOContext, so the muxer's output must be
    // flushed first.
    if (!suggested_buffer || sink.fd < 0) return;
    uint8_t head[16384];
    ssize_t n = pread(sink.fd, head, sizeof head, 0);
    if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "AVI ", 4) != 0) return;
    // On disk dwInitialFrames comes before dwScale, unlike in AVISTREAMINFOA, and the 36 bytes run
    // through dwLength. For a chunk at offset 100 the value is at 144.
    constexpr size_t kSuggestedAt = 8 + 36;  // chunk header, then fccType .. dwInitialFrames
    for (ssize_t i = 12; i + ssize_t(kSuggestedAt + 4) <= n; ++i) {
      if (std::memcmp(head + i, "strh", 4) != 0) continue;
      if (std::memcmp(head + i + 8, "vids", 4) != 0) return;
      uint8_t v[4] = {uint8_t(suggested_buffer), uint8_t(suggested_buffer >> 8),
                      uint8_t(suggested_buffer >> 16), uint8_t(suggested_buffer >> 24)};
      if (pwrite(sink.fd, v, 4, off_t(i + kSuggestedAt)) != 4) sink.error = errno ? errno : EIO;
      return;
    }
  }

  // After a failed write the file may end inside a chunk: cut it back.
  void CutToGood() {
    if (sink.fd >= 0 && good_size > 0) {
      if (ftruncate(sink.fd, off_t(good_size)) != 0) { /* nothing more can be done */
      }
    }
  }

  HRESULT Mux(AVPacket* p) {
    p->stream_index = st->index;
    // av_write_frame leaves the packet with the caller, which is why Drain unreferences it
    // afterwards.
    int r = Av().av_write_frame(fmt, p);
    if (r < 0 || io->error < 0) return AVIERR_FILEWRITE;
    return AVIERR_OK;
  }

  // Empty samples for the positions before `position`.
  HRESULT FillTo(int64_t position) {
    // With next_position 3 and position 6 this writes samples 3, 4 and 5. The counter moves only
    // after a successful write.
    while (next_position < position) {
      Av().av_packet_unref(empty);
      // The muxer may pick another stream time base when it writes the header, so timestamps are
      // converted from the encoder's.
      empty->pts = empty->dts = Av().av_rescale_q(next_position, enc->time_base, st->time_base);
      empty->duration = Av().av_rescale_q(1, enc->time_base, st->time_base);
      if (HRESULT hr = Mux(empty); FAILED(hr)) return hr;
      ++next_position;
    }
    return AVIERR_OK;
  }

  // Muxes every packet the encoder has ready.
  HRESULT Drain(int32_t* bytes) {
    for (;;) {
      int r = Av().avcodec_receive_packet(enc, pkt);
      // EAGAIN means the encoder wants another frame, AVERROR_EOF that it is fully drained; both
      // end the loop normally.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return AVIERR_OK;
      if (r < 0) return AVIERR_COMPRESSOR;
      // Read before the rescaling below, while pts is still the position that Write put on the
      // frame.
      int64_t position = pkt->pts;
      if (HRESULT hr = FillTo(position); FAILED(hr)) return hr;
      pkt->dts = pkt->pts;  // intra only: nothing is reordered
      pkt->flags |= AV_PKT_FLAG_KEY;
      pkt->duration = 1;
      Av().av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      if (bytes) *bytes += pkt->size;
      HRESULT hr = Mux(pkt);
      Av().av_packet_unref(pkt);
      if (FAILED(hr)) return hr;
      next_position = position + 1;
    }
  }
};

Mp43AviWriter::Mp43AviWriter() : impl_(new Impl) {}
Mp43AviWriter::~Mp43AviWriter() { Finish(); }

HRESULT Mp43AviWriter::Create(const char* path, std::unique_ptr<Mp43AviWriter>* out) {
  if (!path || !*path || !out) return AVIERR_BADPARAM;
  if (!LoadAv()) return AVIERR_NOCOMPRESSOR;  // the codec libraries are missing
  std::unique_ptr<Mp43AviWriter> w(new Mp43AviWriter);
  Impl& m = *w->impl_;
  // Open without truncating first: the file is replaced only once we hold it.
  m.sink.fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (m.sink.fd < 0) return AVIERR_FILEOPEN;
  // LOCK_NB makes this fail at once when another writer holds the lock, and that writer's contents
  // are then left alone.
  if (flock(m.sink.fd, LOCK_EX | LOCK_NB) != 0) return AVIERR_FILEOPEN;
  if (ftruncate(m.sink.fd, 0) != 0) return AVIERR_FILEOPEN;
  if (Av().avformat_alloc_output_context2(&m.fmt, nullptr, "avi", nullptr) < 0 || !m.fmt)
    return AVIERR_MEMORY;
  auto* buffer = static_cast<uint8_t*>(Av().av_malloc(kIoBufferSize));
  if (!buffer) return AVIERR_MEMORY;
  m.io = Av().avio_alloc_context(buffer, kIoBufferSize, 1, &m.sink, nullptr, FileSinkWrite, FileSinkSeek);
  if (!m.io) {
    Av().av_free(buffer);
    return AVIERR_MEMORY;
  }
  m.fmt->pb = m.io;
  m.pkt = Av().av_packet_alloc();
  m.empty = Av().av_packet_alloc();
  m.frame = Av().av_frame_alloc();
  if (!m.pkt || !m.empty || !m.frame) return AVIERR_MEMORY;
  *out = std::move(w);
  return AVIERR_OK;
}

bool Mp43AviWriter::started() const { return impl_->header_written; }

HRESULT Mp43AviWriter::Start(const Mp43Input& input, const Mp43Settings& settings, uint32_t rate,
                             uint32_t scale, uint32_t suggested_buffer) {
  Impl& m = *impl_;
  m.suggested_buffer = suggested_buffer;
  if (m.header_written || m.finished) return AVIERR_UNSUPPORTED;
  if (input.bits != 24 && input.bits != 8) return AVIERR_BADFORMAT;
  if (input.width <= 0 || input.height == 0 || rate == 0 || scale == 0) return AVIERR_BADFORMAT;
  m.input = input;
  const int w = input.width, h = input.height < 0 ? -input.height : input.height;

  const AVCodec* codec = Av().avcodec_find_encoder(AV_CODEC_ID_MSMPEG4V3);
  if (!codec) return AVIERR_NOCOMPRESSOR;
  m.enc = Av().avcodec_alloc_context3(codec);
  if (!m.enc) return AVIERR_MEMORY;
  m.enc->width = w;
  m.enc->height = h;
  m.enc->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame position: rate 15 and scale 1 give 1/15 second.
  m.enc->time_base = AVRational{int(scale), int(rate)};
  m.enc->framerate = AVRational{int(rate), int(scale)};
  m.enc->gop_size = 1;  // every frame a key frame
  m.enc->max_b_frames = 0;
  m.enc->thread_count = 1;
  m.enc->codec_tag = MakeFourCC('M', 'P', '4', '3');
  if (settings.bit_rate > 0) {
    m.enc->bit_rate = settings.bit_rate;
  } else {
    m.enc->flags |= AV_CODEC_FLAG_QSCALE;
    m.enc->global_quality = FF_QP2LAMBDA * settings.qscale;
  }
  if (Av().avcodec_open2(m.enc, codec, nullptr) < 0) return AVIERR_COMPRESSOR;

  m.st = Av().avformat_new_stream(m.fmt, nullptr);
  if (!m.st) return AVIERR_MEMORY;
  if (Av().avcodec_parameters_from_context(m.st->codecpar, m.enc) < 0) return AVIERR_INTERNAL;
  m.st->codecpar->codec_tag = m.enc->codec_tag;
  m.st->time_base = m.enc->time_base;
  m.st->avg_frame_rate = m.enc->framerate;
  m.st->r_frame_rate = m.enc->framerate;

  AVPixelFormat src = AV_PIX_FMT_BGR24;
  if (input.bits == 8) {
    bool grey = true;
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = input.palette[i];
      // Palette bytes are blue, green, red; PAL8 wants a native 32-bit value with alpha on top, so
      // bytes 0x10, 0x20, 0x30 become 0xFF302010.
      m.palette32[i] = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | 0xFF000000u;
      // Only a full ramp of 256 entries, each equal to its index, counts as grey; the index is
      // then itself the brightness and no palette is needed.
      grey = grey && e[0] == i && e[1] == i && e[2] == i;
    }
    src = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_PAL8;
  }
  m.sws = Av().sws_getContext(w, h, src, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!m.sws) return AVIERR_BADFORMAT;
  m.frame->format = AV_PIX_FMT_YUV420P;
  m.frame->width = w;
  m.frame->height = h;
  if (Av().av_frame_get_buffer(m.frame, 0) < 0) return AVIERR_MEMORY;

  if (Av().avformat_write_header(m.fmt, nullptr) < 0) return AVIERR_FILEWRITE;
  m.header_written = true;
  return m.Sync();
}

HRESULT Mp43AviWriter::Write(int64_t position, const uint8_t* pixels, int32_t* bytes_written) {
  Impl& m = *impl_;
  if (bytes_written) *bytes_written = 0;
  if (!m.header_written || m.finished) return AVIERR_UNSUPPORTED;
  if (!pixels) return AVIERR_BADPARAM;
  if (position < m.next_position) return AVIERR_BADPARAM;
  if (m.sink.error) return AVIERR_FILEWRITE;

  const int h = m.enc->height;
  const int stride = int(DibStride(m.input.width, uint16_t(m.input.bits)));
  const uint8_t* src[4] = {pixels, nullptr, nullptr, nullptr};
  int src_stride[4] = {stride, 0, 0, 0};
  if (m.input.height > 0) {  // bottom-up rows: start at the top row, step back
    // With 3 rows of stride 8 the top row is at offset 16, and the scaler then reads rows at 16, 8
    // and 0.
    src[0] = pixels + size_t(stride) * size_t(h - 1);
    src_stride[0] = -stride;
  }
  if (m.input.bits == 8) src[1] = reinterpret_cast<const uint8_t*>(m.palette32);
  // The encoder may still hold a reference to the last frame's buffer, which must not be
  // overwritten.
  if (Av().av_frame_make_writable(m.frame) < 0) return AVIERR_MEMORY;
  Av().sws_scale(m.sws, src, src_stride, 0, h, m.frame->data, m.frame->linesize);
  m.frame->pts = position;
  m.frame->pict_type = AV_PICTURE_TYPE_I;
  if (m.enc->flags & AV_CODEC_FLAG_QSCALE) m.frame->quality = m.enc->global_quality;

  int32_t bytes = 0;
  HRESULT hr = Av().avcodec_send_frame(m.enc, m.frame) < 0 ? AVIERR_COMPRESSOR : m.Drain(&bytes);
  if (SUCCEEDED(hr)) hr = m.Sync();
  if (FAILED(hr)) {
    if (m.sink.error) m.CutToGood();  // only a failed write leaves a cut chunk behind
    return hr;
  }
  if (bytes_written) *bytes_written = bytes;
  return AVIERR_OK;
}

HRESULT Mp43AviWriter::Finish() {
  Impl& m = *impl_;
  if (m.finished) return m.finish_result;
  // Set first, so a second call, such as the one from the destructor, returns the stored result
  // instead of writing another trailer.
  m.finished = true;
  HRESULT hr = AVIERR_OK;
  if (m.header_written) {
    if (!m.sink.error) {
      // A null frame tells the encoder that no more input follows, so Drain can run to
      // AVERROR_EOF.
      if (Av().avcodec_send_frame(m.enc, nullptr) >= 0) hr = m.Drain(nullptr);
    }
    if (!m.sink.error && Av().av_write_trailer(m.fmt) < 0) hr = AVIERR_FILEWRITE;
    // Pushes out the trailer and the updated header, so that the check below sees late errors and
    // PatchSuggestedBuffer reads the final bytes.
    Av().avio_flush(m.io);
    if (m.io->error < 0 || m.sink.error) {
      hr = AVIERR_FILEWRITE;
      // The index or the header sizes could not be written: keep the
      // index-less prefix, which is whole up to the last chunk.
      m.CutToGood();
    } else {
      m.PatchSuggestedBuffer();
      if (m.sink.error) hr = AVIERR_FILEWRITE;
    }
  }
  if (m.sink.fd >= 0) {
    if (::close(m.sink.fd) != 0 && SUCCEEDED(hr)) hr = AVIERR_FILEWRITE;
    // Keeps the Impl destructor from closing the descriptor a second time.
    m.sink.fd = -1;
  }
  m.finish_result = hr;
  return hr;
}

}  // namespace avi
