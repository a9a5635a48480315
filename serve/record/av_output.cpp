/*
 * Writes packets through an FFmpeg muxer into a file, with buffering controlled here. Create opens
 * the file and the muxer, Start writes the header, Write and Flush follow, and Finish writes the
 * trailer and closes. Sync is the common step: it empties the buffer, looks for errors and records
 * the file position as good_size_. After a failed Sync or a refused packet, CutToGood shortens the
 * file to that size.
 */
#include "serve/record/av_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/avi/file_sink.h"

namespace record {
namespace {

constexpr int kIoBufferSize = 1 << 20;

}  // namespace

WriteStatus WriteStatus::FromErrno(int err, const std::string& what) {
  WriteStatus s;
  // An exhausted quota counts as a full disk too.
  s.error = err == ENOSPC || err == EDQUOT ? WriteError::kDiskFull : WriteError::kFileError;
  s.text = what + ": " + std::strerror(err);
  return s;
}

WriteStatus AvOutput::Create(const std::string& path, const char* format, std::unique_ptr<AvOutput>* out,
                             bool at_output) {
  if (!avi::LoadAv()) return {WriteError::kCodec, "the FFmpeg libraries cannot be opened"};
  // Owned from here on, so each early return below releases what has been opened so far.
  std::unique_ptr<AvOutput> o(new AvOutput);
  o->path_ = path;
  o->at_output_ = at_output;
  o->sink_.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (o->sink_.fd < 0) return WriteStatus::FromErrno(errno, "cannot create " + path);
  const auto& av = avi::Av();
  if (av.avformat_alloc_output_context2(&o->fmt_, nullptr, format, nullptr) < 0 || !o->fmt_)
    return {WriteError::kCodec, std::string("no muxer for ") + format};
  auto* buffer = static_cast<uint8_t*>(av.av_malloc(kIoBufferSize));
  if (!buffer) return {WriteError::kCodec, "out of memory"};
  o->io_ = av.avio_alloc_context(buffer, kIoBufferSize, 1, &o->sink_, nullptr, avi::FileSinkWrite,
                                 avi::FileSinkSeek);
  if (!o->io_) {
    // The buffer passes to the context only when that was made; until then it must be freed here.
    av.av_free(buffer);
    return {WriteError::kCodec, "out of memory"};
  }
  o->fmt_->pb = o->io_;
  o->fmt_->flush_packets = 0;  // our own hand-over rule, not a write a packet
  *out = std::move(o);
  return WriteStatus::Ok();
}

AvOutput::~AvOutput() {
  const auto& av = avi::Av();
  if (fmt_) av.avformat_free_context(fmt_);
  if (io_) {
    // Frees the buffer through the context and not through the pointer from Create, as FFmpeg may
    // have replaced it. The context does not free it itself.
    av.av_freep(&io_->buffer);
    av.avio_context_free(&io_);
  }
  if (sink_.fd >= 0) ::close(sink_.fd);
}

AVStream* AvOutput::AddStream() { return avi::Av().avformat_new_stream(fmt_, nullptr); }

WriteStatus AvOutput::Sync(const char* what) {
  const auto& av = avi::Av();
  av.avio_flush(io_);
  // Checked before the muxer's own error because it holds the errno, which can tell a full disk
  // from other failures.
  if (sink_.error) return WriteStatus::FromErrno(sink_.error, std::string(what) + " " + path_);
  if (io_->error < 0) return {WriteError::kFileError, std::string(what) + " " + path_ + ": muxer error"};
  // Moving by 0 from the current position only asks where it is; after the flush this is the size
  // known to be written.
  good_size_ = av.avio_seek(io_, 0, SEEK_CUR);
  last_sync_ = std::chrono::steady_clock::now();
  return WriteStatus::Ok();
}

void AvOutput::CutToGood() {
  // A good_size_ of 0 means that no Sync has succeeded yet, so there is nothing to cut back to.
  if (sink_.fd >= 0 && good_size_ > 0 && ftruncate(sink_.fd, off_t(good_size_)) != 0) {
    // Nothing more can be done; the reader stops at the cut chunk.
  }
}

WriteStatus AvOutput::Start(AVDictionary** options) {
  if (avi::Av().avformat_write_header(fmt_, options) < 0) {
    // A full disk can also make the header fail, so Sync is asked first; the muxer is blamed only
    // when the file is fine.
    WriteStatus s = Sync("cannot write the header of");
    return s.ok() ? WriteStatus{WriteError::kCodec, "the muxer refused the stream of " + path_} : s;
  }
  started_ = true;
  return Sync("cannot write the header of");
}

WriteStatus AvOutput::Write(AVPacket* packet) {
  if (!started_ || finished_) return {WriteError::kFileError, "not open"};
  if (sink_.error) return WriteStatus::FromErrno(sink_.error, "cannot write " + path_);
  int r = avi::Av().av_write_frame(fmt_, packet);
  WriteStatus s = WriteStatus::Ok();
  // Bytes are waiting in the buffer if its write pointer has left the start. With at_output_ they
  // are handed over at once, otherwise when kFlushInterval has passed.
  const bool wrote = io_->buf_ptr != io_->buffer;
  if (sink_.error || io_->error < 0 || (at_output_ && wrote) ||
      std::chrono::steady_clock::now() - last_sync_ >= kFlushInterval)
    s = Sync("cannot write");
  if (s.ok() && r < 0) s = {WriteError::kCodec, "the muxer refused a packet for " + path_};
  if (!s.ok()) CutToGood();
  return s;
}

WriteStatus AvOutput::Flush() {
  // For times without packets, when Write is not there to notice that the interval is over.
  if (!started_ || finished_ || std::chrono::steady_clock::now() - last_sync_ < kFlushInterval)
    return WriteStatus::Ok();
  WriteStatus s = Sync("cannot write");
  if (!s.ok()) CutToGood();
  return s;
}

WriteStatus AvOutput::Finish() {
  if (finished_) return {WriteError::kFileError, "finished twice"};
  finished_ = true;
  WriteStatus s;
  if (started_) {
    // Skipped after a sink error, as the trailer could not be written either; Sync then reports
    // that error.
    if (!sink_.error) avi::Av().av_write_trailer(fmt_);
    s = Sync("cannot finish");
    if (!s.ok()) CutToGood();
  }
  if (::close(sink_.fd) != 0 && s.ok()) s = WriteStatus::FromErrno(errno, "cannot close " + path_);
  // Keeps the destructor from closing the descriptor a second time, when its number may already
  // belong to another file.
  sink_.fd = -1;
  return s;
}

}  // namespace record
