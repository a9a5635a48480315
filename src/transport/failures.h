// The failure records the transport gives its callers (session::Failure):
// one maker per cause, so that every operation words them alike.
#pragma once
#include <string>
#include <string_view>

#include "state/connection_state.h"
#include "state/failure.h"
#include "transport/exchange.h"

namespace transport {

session::Failure Refused(std::string where);
session::Failure Unresolved(std::string name);
// detail: what did not come within which limit, e.g. "no answer within 5 s".
session::Failure TimedOut(std::string where, std::string what);
// The peer closed the connection; what: what went unfinished, if anything.
session::Failure Closed(std::string where, std::string what = {});
// An errno of a socket call: its text in detail.
session::Failure FromErrno(session::Cause cause, std::string where, int errno_value);
// A request too long for the request buffer, so never sent.
session::Failure RequestTooLong(std::string where);
// An answer that came but is not the one the operation expects: an HTTP
// status 401 is a refused login, anything else a bad answer; detail: the
// answer's first line.
session::Failure UnexpectedAnswer(const Answer& a, std::string where);
// The same judgement of an answer's first line alone (the picture stream
// reads its answer as it comes).
session::Failure UnexpectedStatusLine(std::string_view line, std::string where);
// An answer that is not what the protocol expects, in words: what.
session::Failure BadAnswer(std::string where, std::string what);
// The camera refused the login (a greeting answer, a key, a form); what:
// what it refused.
session::Failure LoginRefused(std::string where, std::string what);
// The camera answered that it could not do what was asked.
session::Failure CameraFailed(std::string where, std::string what);
// The camera kind (TCPMode) stayed unsettled, so nothing was sent.
session::Failure ModeUnsettled(std::string where, int waited_ms);
// A datagram socket towards host:port that could not be opened: the name
// did not resolve, or the errno of the socket calls.
session::Failure DatagramSocketFailed(const std::string& host, int port, int errno_value);
// A datagram request that went unanswered through all its tries.
session::Failure NoDatagramAnswer(const std::string& host, int port, int wait_s);
// Notes in conn.last_failure that the camera kind stayed unsettled for the
// whole wait of session::WaitForSettledMode.
void NoteUnsettled(session::Connection& conn);
// The limit as a text: whole seconds as "5 s", anything else as "250 ms".
std::string LimitText(int64_t ms);

}  // namespace transport
