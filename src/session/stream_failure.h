// Why the picture stream's connection failed, as a session::Failure for the
// stream's observer (worded by the transport's failure makers). Pure
// functions of what the stream saw; nothing here changes what the stream
// does about it. A failed connect comes from transport::Connect itself.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "session/picture_protocol.h"
#include "state/failure.h"

namespace session {

// The first bytes of the stream's answer: a status line that is not 200
// ("HTTP/1.0 401 Unauthorized" is a refused login), or nullopt when the
// answer is not a failed HTTP status line (yet).
std::optional<Failure> AnswerFailure(std::string_view first_bytes, std::string where);

// No data for `seconds`.
Failure SilenceFailure(int seconds, std::string where);

// A TCP-protocol greeting that failed.
Failure GreetingFailure(picture_protocol::GreetingState::End end, std::string where);

}  // namespace session
