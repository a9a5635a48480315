// camsim: the simulated camera, written from the camera's side of its
// protocols (never from the viewer's code). Include this one header.
//
// ---- Starting a camera in a test (127.0.0.1, ephemeral port, own instance) ----
//
//   auto state = std::make_shared<camsim::CameraState>();   // factory defaults:
//       // user admin/admin privilege 1, name "camsim", MAC 0.80.194.1.2.3, IP 127.0.0.1
//   camsim::CameraState::Options so;                         // or choose first:
//   so.users = {{"user", "pass", 1}};  so.identity.name = "door";
//   so.tcp.greeting = camsim::TcpSettings::Greeting::kChallenge;
//   auto state = std::make_shared<camsim::CameraState>(so);
//
//   camsim::HttpCamera http(state);                 // listening when constructed
//   conn.RemoteHost = "127.0.0.1:" + std::to_string(http.port());
//   camsim::TcpCamera tcp(state);                   // TCP-mode camera; same state
//
//   camsim::HttpOptions ho;                         // per-instance options
//   ho.old_block = true;          // /CONFIG.CGI speaks the 1856-byte block (TCPMode 2)
//   ho.omit_image_email = true;   // state line without "&ImageEmail="
//   ho.video.fps = 25; ho.video.grey = true; ho.video.jpeg_files = {...};
//   camsim::HttpCamera http2(state, ho);
//
// ---- Faults (faults.h), per instance; taken by connections accepted later ----
//
//   camsim::Faults f; f.close_after_bytes = 10;     // or delay_ms, garbage, refuse,
//   http.SetFaults(f);                              // no_header_end, keep_open, video_unauthorized,
//                                                   // stall_after_frames, drop_after_frames,
//                                                   // wrong_boundary, no_part_length, oversized_part
//   ho.faults = f;                                  // or from the start
//   http.SetCannedAnswer("/DevInfo.CGI", "HTTP/1.0 404 Not Found\r\n\r\n");  // exact answer
//   for a target or path (recorded, no auth, no effect); ClearCannedAnswers().
//   TCP greeting faults live in the state: TcpSettings{greeting = kRefuse | kSkip,
//   refuse_code, refuse_outputs}; state->SetTcp(t).
//
// ---- Recorded requests (request_log.h) ----
//
//   ASSERT_TRUE(http.WaitForRequests(1, std::chrono::seconds(5)));
//   std::vector<camsim::Recorded> r = http.requests();
//   r[0].bytes   // the exact bytes received: request line, headers, blank line, body
//   r[0].method, r[0].target, r[0].connection (accept order), r[0].sequence, r[0].at
//   TcpCamera records each message ("0111", "0002" + 2 bytes, "0001" + 20 ...).
//   http.ClearRequests();
//
// ---- What the camera holds (camera_state.h), thread-safe ----
//
//   state->DeviceRecord()  ConfigBlock()  ApplyConfigBlock()  OldConfigBlock()
//   state->Users()  SetUsers()  Io()  SetIo()  SetInputs()  Now()  SetClock()
//   state->Image()  Reset()  FactoryReset()  ResetGeneration()  NewChallenge()
//
// ---- The program ----
//
//   tavik-camsim [--mode http|tcp|http-old-block] [--http-port N] [--tcp-port N] ...
//   prints "camsim: http 127.0.0.1:PORT" (and "camsim: tcp ..."), runs until SIGINT/SIGTERM.
#pragma once

#include "camsim/base64.h"
#include "camsim/block_layout.h"
#include "camsim/bytes.h"
#include "camsim/camera_state.h"
#include "camsim/faults.h"
#include "camsim/frame_source.h"
#include "camsim/http_camera.h"
#include "camsim/login_response.h"
#include "camsim/request_log.h"
#include "camsim/tcp_camera.h"
#include "camsim/video_stream.h"
