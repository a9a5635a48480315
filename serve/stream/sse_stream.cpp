/*
 * Carries bus events to one client through a locked inbox: the subscription's handler queues each
 * matching event and posts a wake to the connection's executor, where Flush turns the queue into
 * text and sends it, one async write at a time. Text that gathers during a write goes out when
 * that write completes. The pending read, write and timer handlers hold the client alive; closing
 * the socket ends them, and the last one to go destroys it.
 */
#include "serve/stream/sse_stream.h"

#include <deque>
#include <mutex>

#include "serve/http/responses.h"

namespace serve {
namespace {

using namespace http;
using namespace std::chrono_literals;

constexpr auto kKeepAlive = 15s;  // a comment line so proxies and browsers see the stream alive

class EventStream : public std::enable_shared_from_this<EventStream> {
 public:
  EventStream(StreamHandoff c, std::string camera)
      : conn_(std::move(c)), camera_(std::move(camera)), timer_(conn_.stream.get_executor()) {}

  void Start(EventBus& bus, uint64_t after_id) {
    auto inbox = inbox_;
    // Weak, because the client owns the inbox: a strong pointer back would be a cycle, and the
    // destructor that ends the subscription would never run.
    inbox->stream = weak_from_this();
    inbox->executor = conn_.stream.get_executor();
    out_ = StreamHead("text/event-stream; charset=utf-8") + "retry: 2000\n\n";
    // The handler runs with the bus locked: it only queues and posts.
    subscription_ = bus.Subscribe(
        [inbox, camera = camera_](const BusEventPtr& e) {
          if (!camera.empty() && e->camera != camera) return;
          std::lock_guard<std::mutex> lock(inbox->mu);
          // With 1024 events waiting, the next one is discarded and marks the overflow; Flush then
          // closes the stream rather than send it with a gap.
          if (inbox->queue.size() >= kMaxQueuedEvents) {
            inbox->overflow = true;
          } else {
            inbox->queue.push_back(e);
          }
          if (inbox->posted) return;
          inbox->posted = true;
          asio::post(inbox->executor, [inbox] {
            if (auto s = inbox->stream.lock()) s->Flush();
          });
        },
        after_id);
    Flush();
    WatchForClose();
    KeepAlive();
  }

 private:
  struct Inbox {
    std::mutex mu;
    std::deque<BusEventPtr> queue;
    bool overflow = false;
    bool posted = false;
    std::weak_ptr<EventStream> stream;
    asio::any_io_executor executor;
  };

  void Flush() {
    // Returning during a write leaves `posted` true, so further events queue without another post;
    // the write's completion calls Flush again, which takes them all.
    if (closed_ || writing_) return;
    bool overflow;
    {
      std::lock_guard<std::mutex> lock(inbox_->mu);
      inbox_->posted = false;
      overflow = inbox_->overflow;
      for (const BusEventPtr& e : inbox_->queue)
        out_ += "id: " + std::to_string(e->id) + "\ndata: " + e->text + "\n\n";
      inbox_->queue.clear();
    }
    if (overflow) return Close();
    if (out_.empty()) return;
    writing_ = true;
    // The buffer under an async write must not change until it completes, so new text goes to
    // `out_` while `sending_` stays put.
    sending_.swap(out_);
    asio::async_write(conn_.stream.socket(), asio::buffer(sending_),
                      [self = shared_from_this()](beast::error_code ec, size_t) {
                        self->writing_ = false;
                        self->sending_.clear();
                        if (ec) return self->Close();
                        self->Flush();
                      });
  }

  void KeepAlive() {
    timer_.expires_after(kKeepAlive);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      // Skipped during a write, which puts bytes on the connection anyway.
      if (!self->writing_) self->out_ += ": keep-alive\n\n";
      self->Flush();
      self->KeepAlive();
    });
  }

  void WatchForClose() {
    conn_.stream.socket().async_read_some(asio::buffer(sink_),
                                          [self = shared_from_this()](beast::error_code ec, size_t) {
                                            if (ec) return self->Close();
                                            self->WatchForClose();
                                          });
  }

  void Close() {
    // Closing makes the pending read and write fail, and their handlers call Close again; those
    // calls end here.
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
    beast::error_code ignored;
    conn_.stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    conn_.stream.close();
    // The subscription ends in the destructor, off the bus's lock.
  }

  StreamHandoff conn_;
  std::string camera_;
  asio::steady_timer timer_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  EventBus::Subscription subscription_;
  std::string out_, sending_;
  std::array<char, 256> sink_;
  bool writing_ = false;
  bool closed_ = false;
};

}  // namespace

void StartEventStream(StreamHandoff connection, EventBus& bus, std::string camera, uint64_t after_id) {
  std::make_shared<EventStream>(std::move(connection), std::move(camera))->Start(bus, after_id);
}

}  // namespace serve
