// Why the picture connection failed, as a session::Failure for the stream's
// observer. Pure functions of what the stream saw; nothing here changes what
// the stream does about it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/socket_client.h"
#include "session/picture_protocol.h"
#include "state/failure.h"

namespace session {

// "HOST:PORT" of a peer.
std::string PeerText(std::string_view host, int port);

// A connect that did not succeed (nullopt when it was cancelled by a stop).
std::optional<Failure> ConnectFailure(const net::ConnectError& error, std::string where, int timeout_s);

// The first bytes of the stream's answer: a status line that is not 200
// ("HTTP/1.0 401 Unauthorized" is a refused login), or nullopt when the
// answer is not a failed HTTP status line (yet).
std::optional<Failure> AnswerFailure(std::string_view first_bytes, std::string where);

// No data for `seconds`.
Failure SilenceFailure(int seconds, std::string where);

// A TCP-protocol greeting that failed.
Failure GreetingFailure(picture_protocol::GreetingState::End end, std::string where);

}  // namespace session
