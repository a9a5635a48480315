/*
 * Copies the video packets of one AVI into a new one without decoding them. The output is created
 * with one stream that takes over the input's codec parameters and time base, then started, fed
 * packet by packet in reading order, and finished. Finish is reached even when reading stops
 * early, which is what gives a cut file a complete ending.
 */
#include "serve/record/av_output.h"
#include "serve/record/recovery.h"

namespace record {

WriteStatus RemuxAvi(const std::string& in, const std::string& out, uint64_t* pictures) {
  *pictures = 0;
  if (!avi::LoadAv()) return {WriteError::kCodec, "the FFmpeg libraries cannot be opened"};
  const auto& av = avi::Av();
  AVFormatContext* ic = nullptr;
  if (av.avformat_open_input(&ic, in.c_str(), nullptr, nullptr) < 0)
    return {WriteError::kFileError, "cannot read " + in};
  // Frees the packet and closes the input on each return below, including the early ones. The
  // packet is null until it is allocated further down.
  struct Closer {
    AVFormatContext** ic;
    AVPacket* pkt = nullptr;
    ~Closer() {
      avi::Av().av_packet_free(&pkt);
      avi::Av().avformat_close_input(ic);
    }
  } closer{&ic};
  int video = -1;
  // With several video streams the last one is taken.
  for (unsigned i = 0; i < ic->nb_streams; ++i)
    if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) video = int(i);
  if (video < 0) return {WriteError::kFileError, in + " holds no video"};
  AVStream* ist = ic->streams[video];

  std::unique_ptr<AvOutput> o;
  if (WriteStatus s = AvOutput::Create(out, "avi", &o); !s.ok()) return s;
  AVStream* ost = o->AddStream();
  closer.pkt = av.av_packet_alloc();
  if (!ost || !closer.pkt || av.avcodec_parameters_copy(ost->codecpar, ist->codecpar) < 0)
    return {WriteError::kCodec, "out of memory"};
  ost->time_base = ist->time_base;
  // One tick is taken as one picture: a time base of 1/30 gives 30 pictures a second.
  ost->avg_frame_rate = ost->r_frame_rate = av_inv_q(ist->time_base);
  if (WriteStatus s = o->Start(nullptr); !s.ok()) return s;
  AVPacket* pkt = closer.pkt;
  while (av.av_read_frame(ic, pkt) >= 0) {
    // A chunk cut short by the end of the file reads as a corrupt packet.
    if (pkt->flags & AV_PKT_FLAG_CORRUPT) {
      av.av_packet_unref(pkt);
      break;
    }
    if (pkt->stream_index == video && pkt->size > 0) {
      // The muxer may change the time base when it starts, so timestamps are converted even though
      // both sides were set equal.
      av.av_packet_rescale_ts(pkt, ist->time_base, ost->time_base);
      pkt->stream_index = 0;
      if (WriteStatus s = o->Write(pkt); !s.ok()) {
        av.av_packet_unref(pkt);
        return s;
      }
      ++*pictures;
    }
    av.av_packet_unref(pkt);
  }
  return o->Finish();
}

}  // namespace record
