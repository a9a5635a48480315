// The running web host: the HTTP threads, the logins, the event bus, one
// camera host per configured camera, and the routes over them.
//
// Lifetime: Start() listens and starts the cameras; Stop() (also the
// destructor) stops accepting, stops the cameras (their streams end, open
// recordings close) and every other thread that answers requests (the
// discovery worker, the login verifier), then ends every connection and
// joins the HTTP threads: nothing is posted to the io_context once it stops.
#pragma once
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "serve/auth/authenticator.h"
#include "serve/config/config.h"
#include "serve/events/event_bus.h"
#include "serve/host/camera_set.h"
#include "serve/host/serial_worker.h"
#include "serve/http/router.h"
#include "serve/http/server.h"
#include "serve/routes/services.h"
#include "serve/service/event_relay.h"
#include "serve/service/recording_service.h"

namespace serve {

class HostApp {
 public:
  explicit HostApp(Config config);
  ~HostApp();
  HostApp(const HostApp&) = delete;
  HostApp& operator=(const HostApp&) = delete;

  // Throws std::runtime_error when the address cannot be listened on.
  void Start();
  void Stop();

  http::tcp::endpoint endpoint() const { return endpoint_; }
  EventBus& bus() { return bus_; }
  CameraSet& cameras() { return cameras_; }
  const Config& config() const { return config_; }

 private:
  Config config_;
  // Destroyed first by Stop(), so that the connections and streams it still
  // holds end while everything they refer to lives.
  std::unique_ptr<http::asio::io_context> io_ = std::make_unique<http::asio::io_context>();
  std::optional<http::asio::executor_work_guard<http::asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
  EventBus bus_;
  auth::SessionStore sessions_;
  auth::RateLimiter limiter_;
  auth::Verifier verifier_;
  auth::Authenticator auth_;
  CameraSet cameras_;            // after the bus: they publish into it until stopped
  RecordingService recordings_;  // after the cameras: it taps their pictures
  EventRelay relay_;
  SerialWorker discovery_;
  Services services_;
  http::Router router_;
  std::unique_ptr<http::Server> server_;  // before io_: its socket belongs to it
  http::tcp::endpoint endpoint_;
  bool stopped_ = false;
};

}  // namespace serve
