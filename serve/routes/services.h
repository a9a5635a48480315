// What the route handlers reach: every part of the running host. Each
// Add*Routes function takes what it needs from here; a new part of the host
// adds its member here and its routes file beside the others.
#pragma once
#include "serve/auth/authenticator.h"
#include "serve/config/config.h"
#include "serve/events/event_bus.h"
#include "serve/http/http_session.h"
#include "serve/http/router.h"
#include "serve/http/types.h"

namespace serve {

class CameraSet;
class RecordingService;
class SerialWorker;
namespace http {
class Server;
}

struct Services {
  const Config& config;
  http::asio::io_context& io;
  auth::Authenticator& auth;
  EventBus& bus;
  CameraSet* cameras = nullptr;
  http::Server* server = nullptr;
  SerialWorker* discovery = nullptr;  // LAN searches and address changes, one at a time
  RecordingService* recordings = nullptr;
};

// The access rules of every request (login, cross-site refusal).
http::AccessPolicy MakeAccessPolicy(auth::Authenticator& auth);

void AddAuthRoutes(http::Router& router, Services& services);    // /api/login, /api/logout, /api/me
void AddPageRoutes(http::Router& router, Services& services);    // /, /login and the page's files
void AddHealthRoutes(http::Router& router, Services& services);  // /healthz
void AddCameraRoutes(http::Router& router,
                     Services& services);  // /api/cameras[/{id}[/frame.jpeg|/stream.mjpeg]]
void AddMemberRoutes(http::Router& router, Services& services);   // /api/cameras/{id}/members/{name}
void AddEventRoutes(http::Router& router, Services& services);    // /api/events
void AddMetricsRoutes(http::Router& router, Services& services);  // /metrics
void AddConfigRoutes(http::Router& router, Services& services);   // /api/config-fields, /api/cameras/{id}/config
void AddDeviceRoutes(http::Router& router, Services& services);   // /api/cameras/{id}/{device,users,reset,...}
void AddClockRoutes(http::Router& router, Services& services);    // /api/cameras/{id}/clock
void AddRecordingRoutes(http::Router& router, Services& services);  // /api/cameras/{id}/recording/{start,stop}
void AddDiscoveryRoutes(http::Router& router, Services& services);  // /api/discovery/{search,set-address}
void AddSegmentRoutes(http::Router& router, Services& services);  // /api/recordings[/{id}|/days|/status]

}  // namespace serve
