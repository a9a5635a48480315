#include "serve/stream/mjpeg_viewer.h"

#include <array>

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
        label_(std::move(label)) {}

  void Start() {
    // A modest send buffer: a viewer that stops reading holds a few pictures
    // in the kernel, not megabytes, and is found stuck soon.
    beast::error_code ignored;
    conn_.stream.socket().set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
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
    head_ = StreamHead(std::string("multipart/x-mixed-replace; boundary=") + kMjpegBoundary);
    writing_ = true;
    conn_.stream.expires_after(timeout_);
    asio::async_write(
        conn_.stream, asio::buffer(head_),
        [self = shared_from_this()](beast::error_code ec, size_t) { self->Written(ec, nullptr); });
    WatchForClose();
  }

 private:
  struct Wake {
    std::atomic<bool> pending{false};
    std::weak_ptr<MjpegViewer> viewer;
    asio::any_io_executor executor;
  };

  void Next() {
    if (writing_ || closed_) return;
    JpegPtr pic = feed_->latest();
    if (!pic || pic->sequence == last_sequence_) return;
    part_head_ = std::string("--") + kMjpegBoundary +
                 "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(pic->bytes.size()) +
                 "\r\n\r\n";
    std::array<asio::const_buffer, 3> buffers = {asio::buffer(part_head_), asio::buffer(pic->bytes),
                                                 asio::buffer("\r\n", 2)};
    writing_ = true;
    conn_.stream.expires_after(timeout_);
    asio::async_write(conn_.stream, buffers,
                      [self = shared_from_this(), pic](beast::error_code ec, size_t n) {
                        self->Written(ec, pic.get(), n);
                      });
  }

  void Written(beast::error_code ec, const Jpeg* pic, size_t bytes = 0) {
    writing_ = false;
    if (ec) return Close(ec == beast::error::timeout);
    if (pic) {
      last_sequence_ = pic->sequence;
      stats_->parts.fetch_add(1, std::memory_order_relaxed);
      stats_->bytes.fetch_add(bytes, std::memory_order_relaxed);
      stats_->latency.Record(std::chrono::steady_clock::now() - pic->arrived);
    }
    Next();
  }

  // The client sends nothing; a read that ends means it went away. (Read on
  // the socket itself: the stream's time-out is for the writes.) An aborted
  // read means the socket was closed here, and the write says why.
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
  PictureFeed::Watch watch_;
  std::string head_, part_head_;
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

}  // namespace serve
