#include "serve/app/host_app.h"

#include "serve/config/host_port.h"
#include "serve/log/log.h"

namespace serve {
namespace {

http::Limits LimitsOf(const ServerConfig& s) {
  http::Limits l;
  l.max_connections = s.max_connections;
  return l;
}

}  // namespace

HostApp::HostApp(Config config)
    : config_(std::move(config)),
      sessions_(std::chrono::duration_cast<std::chrono::seconds>(config_.server.session_lifetime)),
      limiter_(auth::RateLimiter::Options{}),
      verifier_(config_.server.users),
      auth_(sessions_, limiter_, verifier_),
      cameras_(config_, bus_),
      recordings_(config_, cameras_, bus_),
      relay_(config_, cameras_, bus_, &recordings_),
      services_{config_, *io_, auth_, bus_, &cameras_},
      server_(
          std::make_unique<http::Server>(*io_, router_, MakeAccessPolicy(auth_), LimitsOf(config_.server))) {
  services_.server = server_.get();
  services_.discovery = &discovery_;
  services_.recordings = &recordings_;
  AddHealthRoutes(router_, services_);
  AddAuthRoutes(router_, services_);
  AddCameraRoutes(router_, services_);
  AddMemberRoutes(router_, services_);
  AddEventRoutes(router_, services_);
  AddMetricsRoutes(router_, services_);
  AddConfigRoutes(router_, services_);
  AddDeviceRoutes(router_, services_);
  AddClockRoutes(router_, services_);
  AddRecordingRoutes(router_, services_);
  AddDiscoveryRoutes(router_, services_);
  AddSegmentRoutes(router_, services_);
  AddPageRoutes(router_, services_);
}

HostApp::~HostApp() { Stop(); }

void HostApp::Start() {
  std::string why;
  auto hp = ParseHostPort(config_.server.listen, &why, true);
  if (!hp) throw std::runtime_error("cannot listen on " + config_.server.listen + ": " + why);
  server_->Listen(hp->host, hp->port);
  endpoint_ = server_->endpoint();
  work_.emplace(io_->get_executor());
  for (int i = 0; i < config_.server.threads; ++i) threads_.emplace_back([this] { io_->run(); });
  log::Info("http: listening on " + endpoint_.address().to_string() + ":" + std::to_string(endpoint_.port()));
  for (const std::string& w : config_.warnings) log::Warn("config: " + w);
  recordings_.Start();  // recovers what a killed host left open, before new pictures come
  relay_.Start();
  cameras_.StartAll();
}

void HostApp::Stop() {
  if (stopped_) return;
  stopped_ = true;
  server_->Stop();
  relay_.Stop();       // the broker hears "offline"
  cameras_.StopAll();  // streams end, recordings close; member calls answer no more
  recordings_.Stop();  // the open segments close with every picture that came
  discovery_.Stop();
  verifier_.Stop();  // its last answers are posted while the connections' io_context runs
  work_.reset();
  io_->stop();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  server_.reset();
  io_.reset();
}

}  // namespace serve
