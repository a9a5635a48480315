// Real-time data and I/O: the camera's inputs, outputs, clock and alarm-action
// switches. HTTP mode uses GET/POST on "/IOCONTROL.CGI"; TCP mode (TCPMode 0)
// the persistent real-time connection (Connections::realtime, used under
// realtime_mu, since the stream thread closes it when its stream ends).
//
// Host thread. Every call first waits (bounded) for a settled camera kind.
#pragma once
#include <cstdint>

#include "state/clock_io_state.h"
#include "state/connection_state.h"
#include "state/connections.h"

namespace camera {

// The session parts the real-time calls work on.
struct RealTimeParts {
  session::Connection& conn;
  session::Credentials& cred;
  session::ClockIo& io;
  session::Connections& links;
};

// -1 when the values were refreshed, else 0 (HTTP mode: ErrCode 12/14/15).
int32_t GetRealTimeData(RealTimeParts p);

enum class SwitchItem { kIOOut1, kIOOut2, kImageUpload, kEmailImage };

// The IOOut1/IOOut2/ImageUpload/EmailImage puts. HTTP mode: POST the switch
// body, then read the state back (ErrCode as the outcome). TCP mode: the
// "0002" command for the outputs, nothing for the alarm actions. False only
// when a TCP-mode output switch failed (the member's S_FALSE).
bool Switch(RealTimeParts p, SwitchItem item, int32_t value);

// SetImageUpload / SetEmailImage: POST without read-back; the new value is
// stored once an answer with a header end came. -1 when the camera answered
// "204", else 0. Nothing happens in TCP mode (0).
int32_t SetAlarmAction(RealTimeParts p, SwitchItem item, int32_t value);

// True while the real-time connection is open and usable.
bool IsRealTimeDataConnected(session::Connections& links);

}  // namespace camera
