/*
 * Delivers queued events to web hooks from a single thread. Post adds one job per interested hook
 * and wakes Run, which moves due jobs into curl transfers, drives them and hands each finished one
 * to the finish lambda, which counts it or queues it again. The mutex guards the queue, the
 * counters and the stop flag; the active transfers belong to Run alone. Start must come before
 * Post, as events posted without a multi handle are ignored.
 */
#include "serve/hooks/hook_sender.h"

#include "serve/hooks/curl_library.h"

#include <algorithm>
#include <memory>

namespace hooks {
namespace {
// Dereferences without a check, so call it only once LoadCurl has returned a table; here a
// non-null multi_ shows that it has.
const CurlLibrary& C() { return *LoadCurl(); }
}  // namespace
namespace {

using Clock = std::chrono::steady_clock;

// Claims every byte as handled, since a smaller count makes curl fail the transfer. Without a
// callback curl would write the answer to stdout.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// One POST under way.
struct Transfer {
  CURL* easy = nullptr;
  // curl does not copy this list, so it has to live as long as the transfer.
  curl_slist* headers = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  ~Transfer() {
    C().curl_slist_free_all(headers);
    C().curl_easy_cleanup(easy);
  }
};

}  // namespace

HookSender::HookSender(std::vector<HookSettings> hooks, LogFn log)
    : hooks_(std::move(hooks)), log_(log ? std::move(log) : [](const std::string&) {}) {}

HookSender::~HookSender() {
  // The thread uses the multi handle until it is joined, so the cleanup has to come after.
  Stop();
  if (multi_) C().curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HookSender::Start() {
  if (hooks_.empty() || thread_.joinable()) return;
  if (!LoadCurl()) {
    log_("hooks: the HTTP library (libcurl) cannot be opened; no hook is called");
    return;
  }
  multi_ = C().curl_multi_init();
  thread_ = std::thread([this] { Run(); });
}

void HookSender::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  // Wakes a poll that could otherwise sleep for up to a second before seeing stop_.
  if (multi_) C().curl_multi_wakeup(static_cast<CURLM*>(multi_));
  if (thread_.joinable()) thread_.join();
}

void HookSender::Post(const std::string& kind, std::string json) {
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_ || !multi_) return;
  for (size_t i = 0; i < hooks_.size(); ++i) {
    if (!hooks_[i].Wants(kind)) continue;
    if (queue_.size() >= kMaxQueued) {
      // Logs the 1st, 101st, 201st drop and so on, to keep a flood out of the log. The log
      // function runs with mu_ held here and in finish, so it must not call back into the sender.
      if (counters_.dropped++ % 100 == 0)
        log_("hook " + HookLabel(hooks_[queue_.front().hook].url) +
             ": events come faster than the hooks take them; the oldest are dropped");
      queue_.pop_front();
    }
    queue_.push_back({i, json, 0, Clock::now()});
  }
  C().curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

HookCounters HookSender::counters() const {
  std::lock_guard<std::mutex> lock(mu_);
  return counters_;
}

bool HookSender::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  // Jobs waiting for a retry are in queue_, so they count as work too.
  return idle_cv_.wait_for(lock, timeout, [&] { return queue_.empty() && in_flight_ == 0; });
}

void HookSender::Run() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  struct Active {
    std::unique_ptr<Transfer> t;
    Job job;
  };
  std::vector<Active> active;
  auto finish = [&](size_t k, CURLcode result) {
    // Takes the entry out first; the Transfer is then freed when this lambda returns, after its
    // handle has left the multi handle.
    Active a = std::move(active[k]);
    active.erase(active.begin() + long(k));
    C().curl_multi_remove_handle(multi, a.t->easy);
    long code = 0;
    C().curl_easy_getinfo(a.t->easy, CURLINFO_RESPONSE_CODE, &code);
    const HookSettings& h = hooks_[a.job.hook];
    const std::string label = "hook " + HookLabel(h.url);
    std::lock_guard<std::mutex> lock(mu_);
    --in_flight_;
    if (result == CURLE_OK && code >= 200 && code < 300) {
      ++counters_.sent;
    } else if (result == CURLE_OK && code >= 400 && code < 500 && code != 429) {
      ++counters_.failed;
      log_(label + ": refused the event (HTTP " + std::to_string(code) + ")");
    } else if (a.job.attempt >= h.retries) {
      ++counters_.failed;
      log_(label + ": event given up after " + std::to_string(a.job.attempt + 1) + " attempts (" +
           (result == CURLE_OK ? "HTTP " + std::to_string(code) : std::string(C().curl_easy_strerror(result))) +
           ")");
    } else {
      // Attempts 0, 1, 2 wait 1, 2, 4 s; from attempt 5 on the wait stays at 32 s.
      a.job.not_before = Clock::now() + std::chrono::seconds(1 << std::min(a.job.attempt, 5));
      ++a.job.attempt;
      // Queued under the same lock that lowered in_flight_, so WaitIdle cannot see a false idle
      // moment in between.
      queue_.push_back(std::move(a.job));
    }
    if (queue_.empty() && in_flight_ == 0) idle_cv_.notify_all();
  };

  for (;;) {
    int wait_ms = 1000;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stop_) break;
      const auto now = Clock::now();
      for (auto it = queue_.begin(); it != queue_.end() && active.size() < kMaxInFlight;) {
        // A job not yet due is stepped over, so it does not hold up those behind it.
        if (it->not_before > now) {
          // The cast rounds down, so 1 ms is added; 0.4 ms left would otherwise give a wait of 0
          // and a busy loop.
          wait_ms = std::min<int>(
              wait_ms,
              int(std::chrono::duration_cast<std::chrono::milliseconds>(it->not_before - now).count()) + 1);
          ++it;
          continue;
        }
        const HookSettings& h = hooks_[it->hook];
        auto t = std::make_unique<Transfer>();
        t->easy = C().curl_easy_init();
        t->headers = C().curl_slist_append(nullptr, "Content-Type: application/json");
        CURL* e = t->easy;
        C().curl_easy_setopt(e, CURLOPT_URL, h.url.c_str());
        C().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        C().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        C().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(h.timeout.count()));
        C().curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        // The size has to be set before COPYPOSTFIELDS, which uses it to know how much to copy.
        // The copy lets the job be moved away below.
        C().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(it->body.size()));
        C().curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, it->body.c_str());
        C().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Discard);
        C().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        C().curl_easy_setopt(e, CURLOPT_USERAGENT, "tavik");
        if (!h.ca_file.empty()) C().curl_easy_setopt(e, CURLOPT_CAINFO, h.ca_file.c_str());
        C().curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        C().curl_multi_add_handle(multi, e);
        // Moving the unique_ptr leaves the Transfer at its address, so the error buffer given to
        // curl stays valid.
        active.push_back({std::move(t), std::move(*it)});
        it = queue_.erase(it);
        ++in_flight_;
      }
      if (!active.empty()) wait_ms = std::min(wait_ms, 100);
    }
    int running = 0;
    C().curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = C().curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      for (size_t k = 0; k < active.size(); ++k)
        if (active[k].t->easy == m->easy_handle) {
          // finish erases from active and removes the handle that m refers to, so the scan stops
          // at once and m is not used again.
          finish(k, m->data.result);
          break;
        }
    }
    // Sleeps without the lock, so Post can queue meanwhile. A wake-up sent just before this call
    // is not lost: the poll then returns at once.
    C().curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
  }
  // Handles must leave the multi handle before the Transfer destructors clean them up.
  for (auto& a : active) C().curl_multi_remove_handle(multi, a.t->easy);
}

}  // namespace hooks
