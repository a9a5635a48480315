#include "serve/stream/mjpeg_viewer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "serve/http/responses.h"
#include "serve/log/log.h"

namespace serve {
namespace {

using namespace http;

constexpr int kSendBuffer = 256 * 1024;

class MjpegViewer : public std::enable_shared_from_this<MjpegViewer> {
 public:
  MjpegViewer(StreamHandoff c, std::shared_ptr<PictureFeed> feed, std::shared_ptr<ViewerStats> stats,
              std::chrono::seconds timeout, std::string label)
      : conn_(std::move(c)),
        feed_(std::move(feed)),
        stats_(std::move(stats)),
        timeout_(timeout),
        label_(std::move(label)),
        timer_(conn_.stream.get_executor()) {}

  void Start() {
    // A modest send buffer: a viewer that stops reading holds a few pictures
    // in the kernel, not megabytes, and is found stuck soon.
    beast::error_code ignored;
    conn_.stream.socket().set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
    // Parts are written straight from Next; a full socket must answer
    // would_block there, never block the HTTP thread.
    beast::error_code ec;
    conn_.stream.socket().non_blocking(true, ec);
    if (ec) return Close(false);
    // The wake only posts; it holds no reference that could end the viewer
    // on the stream thread.
    auto wake = std::make_shared<Wake>();
    wake->viewer = weak_from_this();
    wake->executor = conn_.stream.get_executor();
    watch_ = PictureFeed::AddWatcher(feed_, [wake] {
      if (wake->pending.exchange(true)) return;
      asio::post(wake->executor, [wake] {
        wake->pending = false;
        if (auto v = wake->viewer.lock()) v->Next();
      });
    });
    head_ = MjpegStreamHead();
    writing_ = true;
    write_started_ = std::chrono::steady_clock::now();
    asio::async_write(conn_.stream.socket(), asio::buffer(head_),
                      [self = shared_from_this()](beast::error_code ec, size_t) {
                        self->writing_ = false;
                        if (ec) return self->Close(false);
                        self->Next();
                      });
    WatchForClose();
    Watchdog();
  }

 private:
  struct Wake {
    std::atomic<bool> pending{false};
    std::weak_ptr<MjpegViewer> viewer;
    asio::any_io_executor executor;
  };

  // Sends the newest picture unless a write is under way or the viewer has
  // it already. The kernel takes a whole part at once while the viewer
  // reads, so the part goes out here, on the strand, without a completion
  // handler; only what the socket cannot take now waits for an async write.
  void Next() {
    if (writing_ || closed_) return;
    JpegPtr pic = feed_->latest();
    if (!pic || pic->sequence == last_sequence_) return;
    last_sequence_ = pic->sequence;
    std::array<asio::const_buffer, 3> buffers = {PartHead(pic->bytes.size()), asio::buffer(pic->bytes),
                                                 asio::buffer("\r\n", 2)};
    size_t total = asio::buffer_size(buffers);
    beast::error_code ec;
    size_t sent = conn_.stream.socket().write_some(buffers, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      ec = {};
      sent = 0;
    }
    if (ec) return Close(false);
    if (sent == total) return Delivered(*pic, total);
    for (auto& b : buffers) {
      size_t skip = std::min(sent, b.size());
      b += skip;
      sent -= skip;
    }
    writing_ = true;
    write_started_ = std::chrono::steady_clock::now();
    asio::async_write(conn_.stream.socket(), buffers,
                      [self = shared_from_this(), pic, total](beast::error_code ec, size_t) {
                        self->writing_ = false;
                        if (ec) return self->Close(false);
                        self->Delivered(*pic, total);
                        self->Next();
                      });
  }

  // The part's head in the viewer's own buffer: no allocation per picture.
  asio::const_buffer PartHead(size_t length) {
    static constexpr std::string_view kStart = "--tavikframe\r\nContent-Type: image/jpeg\r\nContent-Length: ";
    static_assert(kStart.substr(2, sizeof kMjpegBoundary - 1) == kMjpegBoundary);
    char* at = std::copy(kStart.begin(), kStart.end(), part_head_.data());
    at = std::to_chars(at, part_head_.data() + part_head_.size() - 4, length).ptr;
    at = std::copy_n("\r\n\r\n", 4, at);
    return asio::buffer(part_head_.data(), size_t(at - part_head_.data()));
  }

  void Delivered(const Jpeg& pic, size_t bytes) {
    stats_->parts.fetch_add(1, std::memory_order_relaxed);
    stats_->bytes.fetch_add(bytes, std::memory_order_relaxed);
    stats_->latency.Record(std::chrono::steady_clock::now() - pic.arrived);
  }

  // A write that has not finished after the time-out means the viewer is
  // stuck. One timer per viewer looks every quarter time-out, rather than a
  // timer armed and cancelled around every picture.
  void Watchdog() {
    timer_.expires_after(timeout_ / 4);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      if (self->writing_ && std::chrono::steady_clock::now() - self->write_started_ >= self->timeout_)
        return self->Close(true);
      self->Watchdog();
    });
  }

  // The client sends nothing; a read that ends means it went away. An
  // aborted read means the socket was closed here.
  void WatchForClose() {
    conn_.stream.socket().async_read_some(asio::buffer(sink_),
                                          [self = shared_from_this()](beast::error_code ec, size_t) {
                                            if (ec == asio::error::operation_aborted) return;
                                            if (ec) return self->Close(false);
                                            self->WatchForClose();
                                          });
  }

  void Close(bool stuck) {
    if (closed_) return;
    closed_ = true;
    watch_.Reset();
    timer_.cancel();
    if (stuck) {
      stats_->dropped.fetch_add(1, std::memory_order_relaxed);
      log::Info("stream: " + label_ + " viewer " + conn_.remote + " dropped: stuck for " +
                std::to_string(timeout_.count()) + " s");
    }
    beast::error_code ignored;
    conn_.stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    conn_.stream.close();
  }

  StreamHandoff conn_;
  std::shared_ptr<PictureFeed> feed_;
  std::shared_ptr<ViewerStats> stats_;
  std::chrono::seconds timeout_;
  std::string label_;
  asio::steady_timer timer_;
  std::chrono::steady_clock::time_point write_started_;
  PictureFeed::Watch watch_;
  std::string head_;
  std::array<char, 96> part_head_;
  std::array<char, 256> sink_;
  uint64_t last_sequence_ = 0;
  bool writing_ = false;
  bool closed_ = false;
};

}  // namespace

void StartMjpegViewer(StreamHandoff connection, std::shared_ptr<PictureFeed> feed,
                      std::shared_ptr<ViewerStats> stats, std::chrono::seconds stall_timeout,
                      std::string label) {
  std::make_shared<MjpegViewer>(std::move(connection), std::move(feed), std::move(stats), stall_timeout,
                                std::move(label))
      ->Start();
}

std::string MjpegStreamHead() {
  return StreamHead(std::string("multipart/x-mixed-replace; boundary=") + kMjpegBoundary);
}

}  // namespace serve
