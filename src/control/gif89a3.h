// CGif89a3: the session object behind IGif89a3. It holds every setting and
// state value of one camera session, grouped by the subsystem that owns them;
// the member functions are thin: convert arguments, call the subsystem, store
// results, set the out-parameter.
//
// Threads: interface calls come from one host thread. The stream thread (and
// the one-shot pipeline thread) read and write the atomic fields and the
// locked texts and buffers of the state structs; they never outlive the object.
#pragma once
#include <atomic>
#include <cstdint>

#include "control/igif89a3.h"
#include "platform/win/window.h"
#include "session/recording_state.h"
#include "session/video_state.h"
#include "state/clock_io_state.h"
#include "state/config_state.h"
#include "state/connection_state.h"
#include "state/connections.h"
#include "state/discovery_state.h"
#include "state/family4xx_state.h"
#include "state/mail_state.h"

class CGif89a3 : public IGif89a3 {
 public:
  CGif89a3();
  ~CGif89a3() override;
  CGif89a3(const CGif89a3&) = delete;
  CGif89a3& operator=(const CGif89a3&) = delete;

  // The control's window, as in-place activation gives it one. A control
  // without a window does not play. The caller keeps the window alive while
  // it is attached; DetachWindow runs the WM_DESTROY handling.
  void AttachWindow(win::HWND hwnd);
  void DetachWindow();
  win::HWND Window() const { return m_hWnd.load(); }
  // Window messages routed to the control (WM_PAINT, WM_DESTROY,
  // WM_ERASEBKGND, 101); returns the message's result.
  intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // The clock every timing rule of the session reads (the system's unless
  // a test gives another): the stream's silence limit and pauses, the frame
  // rate, the motion and recording time lines, the probe's timing. Call
  // before Play and any camera operation; `clock` must outlive the session.
  // The frame-rate interval starts again on it.
  void UseClock(sys::Clock& clock);

  // Every member of IGif89a3; the definitions are in members_*.cpp, one
  // file per subsystem.
#define TAVIK_MEMBER(dispid, kind, name, ...) \
  HRESULT TAVIK_MEMBER_FN(kind, name)(TAVIK_MAP(TAVIK_DECL_, __VA_ARGS__)) override;
#include "control/members.def"

  // State, by owning subsystem. Public so that tests and the subsystem
  // adapters reach the fields under their own names.
  session::Connection conn;
  session::Credentials cred;
  session::Connections links;
  session::ClockIo clock_io;
  session::LiveVideo video;
  session::PictureBuffers pictures;
  session::Motion motion;
  session::Snapshots snapshots;
  session::RecordingState rec;
  session::Discovery disc;
  session::ConfigImage config;
  session::Family4xx f4xx;
  session::MailState mail;

  // Framework: the stock properties and the window.
  std::atomic<win::HWND> m_hWnd{0};
  std::atomic<int16_t> m_bEnabled{VARIANT_FALSE};
};
