// The failure records the transport gives its callers (session::Failure):
// one maker per cause, so that every operation words them alike.
#pragma once
#include <string>

#include "state/failure.h"

namespace transport {

session::Failure Refused(std::string where);
session::Failure Unresolved(std::string name);
// detail: what did not come within which limit, e.g. "no answer within 5 s".
session::Failure TimedOut(std::string where, std::string what);
session::Failure Closed(std::string where);
// An errno of a socket call: its text in detail.
session::Failure FromErrno(session::Cause cause, std::string where, int errno_value);
// A request too long for the request buffer, so never sent.
session::Failure RequestTooLong(std::string where);
// The limit as a text: whole seconds as "5 s", anything else as "250 ms".
std::string LimitText(int64_t ms);

}  // namespace transport
