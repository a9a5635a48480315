// The web-form camera operations: log in, switch audio on, recognise the
// camera by its login page, read its service ports and its location text.
// Each is one request and one answer on a connection of its own, to
// m_sHostName:RemotePort or through the proxy; none waits for TCPMode.
// Results are the member's pVal: -1 success, 0 failure; ErrCode is set to
// 12, 14 or 15 as each operation says, never to -1.
//
// Host thread: ProbeCamera writes m_byCurrentDevice.
#pragma once
#include <cstdint>
#include <string_view>

#include "state/connection_state.h"
#include "state/family4xx_state.h"

namespace family4xx {

inline constexpr size_t kFormAnswerSize = 1024;
inline constexpr size_t kLoginPageAnswerSize = 1024;
inline constexpr size_t kPageAnswerSize = 20480;
inline constexpr int kPageExtraConnectS = 5;

// Posts f_CookieValue (the password) and f_LOGIN (the user name), each
// URL-encoded.
int32_t Login(session::Connection& conn, std::string_view user, std::string_view password);
// Posts f_CookieValue (the password), URL-encoded.
int32_t AudioOn(session::Connection& conn, std::string_view password);
// Fetches the login page; when served, fills the current found-device
// record with the family's fixed values.
int32_t ProbeCamera(session::Connection& conn);
// Fetches the port page; when served, sets the three ports.
int32_t ReadPorts(session::Connection& conn, session::Family4xx& f4xx);
// Fetches the video page; when served, sets m_sQrb4XXHName if the page
// carries a readable location value.
int32_t ReadLocation(session::Connection& conn, session::Family4xx& f4xx);

}  // namespace family4xx
