/*
 * Hands over one JPEG: the feed's newest, posted at once if it is young enough, else whatever a
 * waiter gets. The waiter watches the feed and runs a timer, and the first to succeed calls done
 * and ends both. Its state has no lock, so the executor must run handlers one at a time.
 */
#include "serve/stream/next_picture.h"

namespace serve {
namespace {

using namespace http;

class PictureWaiter : public std::enable_shared_from_this<PictureWaiter> {
 public:
  PictureWaiter(std::shared_ptr<PictureFeed> feed, asio::any_io_executor ex,
                std::function<void(JpegPtr)> done)
      : feed_(std::move(feed)), executor_(ex), timer_(ex), done_(std::move(done)) {}

  void Start(std::chrono::milliseconds wait) {
    before_ = feed_->latest();
    auto self = shared_from_this();
    // The wake runs on the stream thread with the feed locked: it only posts.
    auto weak = weak_from_this();
    auto posted = std::make_shared<std::atomic<bool>>(false);
    asio::any_io_executor ex = executor_;
    // Holds the waiter weakly: dropping the last reference here would reset watch_ and lock the
    // mutex that Publish already holds.
    watch_ = PictureFeed::AddWatcher(feed_, [weak, posted, ex] {
      if (posted->exchange(true)) return;
      asio::post(ex, [weak, posted] {
        // Cleared before the check, so a picture published during it posts another.
        posted->store(false);
        if (auto w = weak.lock()) w->Finish(false);
      });
    });
    timer_.expires_after(wait);
    // This handler's reference keeps the waiter alive.
    timer_.async_wait([self](beast::error_code ec) {
      if (!ec) self->Finish(true);
    });
  }

 private:
  void Finish(bool timed_out) {
    if (finished_) return;
    JpegPtr now = feed_->latest();
    if (!timed_out && (!now || now == before_)) return;
    finished_ = true;
    watch_.Reset();
    // A timer handler already queued still runs; finished_ stops it.
    timer_.cancel();
    done_(timed_out ? nullptr : now);
  }

  std::shared_ptr<PictureFeed> feed_;
  asio::any_io_executor executor_;
  asio::steady_timer timer_;
  std::function<void(JpegPtr)> done_;
  PictureFeed::Watch watch_;
  JpegPtr before_;
  bool finished_ = false;
};

}  // namespace

void NextPicture(const std::shared_ptr<PictureFeed>& feed, asio::any_io_executor executor,
                 std::chrono::milliseconds max_age, std::chrono::milliseconds wait,
                 std::function<void(JpegPtr)> done) {
  JpegPtr latest = feed->latest();
  if (latest && std::chrono::steady_clock::now() - latest->arrived < max_age) {
    asio::post(executor, [done = std::move(done), latest] { done(latest); });
    return;
  }
  std::make_shared<PictureWaiter>(feed, executor, std::move(done))->Start(wait);
}

}  // namespace serve
