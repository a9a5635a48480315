// camsim: the simulated camera, written from the camera's side of its
// protocols. Include this one header to get every piece.
//
// Quick start (tests run each camera in-process on 127.0.0.1, ephemeral port):
//
//   auto state = std::make_shared<camsim::CameraState>();       // factory defaults, admin/admin
//   camsim::CameraState::Options o; o.users = {{"u", "p", 1}};  // or configure first
//
// CameraState (camera_state.h) holds identity, device record, users, the
// 8192-byte configuration block (and the older 1856-byte one), the clock, the
// I/O states and the TCP-mode settings. It is thread-safe; datagram handlers
// of discovery and configuration build on it too.
#pragma once

#include "camsim/base64.h"
#include "camsim/block_layout.h"
#include "camsim/bytes.h"
#include "camsim/camera_state.h"
#include "camsim/faults.h"
#include "camsim/frame_source.h"
#include "camsim/http_camera.h"
#include "camsim/request_log.h"
#include "camsim/tcp_camera.h"
#include "camsim/video_stream.h"
#include "camsim/login_response.h"
