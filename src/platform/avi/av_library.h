// The video codec libraries, opened on first use. Only recording needs them
// (the MPEG-4 v3 recorder, the recording service's segment writers); linking them would load them, and the
// hundred libraries they pull in, at the start of every program that uses the control (some 30 ms of CPU for
// each run of the command line tool).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace avi {

// The functions the recorder calls, each from its library.
#define TAVIK_AV_FUNCTIONS(X)                 \
  X(avutil, av_frame_alloc)                   \
  X(avutil, av_frame_free)                    \
  X(avutil, av_frame_get_buffer)              \
  X(avutil, av_frame_make_writable)           \
  X(avutil, av_free)                          \
  X(avutil, av_freep)                         \
  X(avutil, av_log_format_line2)              \
  X(avutil, av_log_set_callback)              \
  X(avutil, av_dict_free)                     \
  X(avutil, av_dict_set)                      \
  X(avutil, av_malloc)                        \
  X(avutil, av_opt_set)                       \
  X(avutil, av_rescale_q)                     \
  X(avcodec, av_packet_alloc)                 \
  X(avcodec, av_packet_free)                  \
  X(avcodec, av_packet_rescale_ts)            \
  X(avcodec, av_packet_unref)                 \
  X(avcodec, avcodec_alloc_context3)          \
  X(avcodec, avcodec_find_encoder)            \
  X(avcodec, avcodec_find_encoder_by_name)    \
  X(avcodec, avcodec_free_context)            \
  X(avcodec, avcodec_open2)                   \
  X(avcodec, avcodec_parameters_copy)         \
  X(avcodec, avcodec_parameters_from_context) \
  X(avcodec, avcodec_receive_packet)          \
  X(avcodec, avcodec_send_frame)              \
  X(avformat, av_read_frame)                  \
  X(avformat, av_write_frame)                 \
  X(avformat, av_write_trailer)               \
  X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_close_input)           \
  X(avformat, avformat_find_stream_info)      \
  X(avformat, avformat_free_context)          \
  X(avformat, avformat_new_stream)            \
  X(avformat, avformat_open_input)            \
  X(avformat, avformat_write_header)          \
  X(avformat, avio_alloc_context)             \
  X(avformat, avio_context_free)              \
  X(avformat, avio_flush)                     \
  X(avformat, avio_seek)                      \
  X(swscale, sws_freeContext)                 \
  X(swscale, sws_getCoefficients)             \
  X(swscale, sws_getContext)                  \
  X(swscale, sws_scale)                       \
  X(swscale, sws_setColorspaceDetails)

struct AvLibrary {
#define TAVIK_AV_MEMBER(lib, name) decltype(&::name) name = nullptr;
  TAVIK_AV_FUNCTIONS(TAVIK_AV_MEMBER)
#undef TAVIK_AV_MEMBER
};

// Opens the libraries (once; later calls return the first answer). Null when
// one of them or one of the functions cannot be found.
const AvLibrary* LoadAv();

// The opened libraries' functions; only after LoadAv() gave them.
const AvLibrary& Av();

}  // namespace avi
