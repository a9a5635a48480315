/*
 * Implements a status whose details live in one shared, immutable record. Success has no record at
 * all, so the accessors answer with fixed defaults when the pointer is null, and copies of a
 * failure share the same record.
 */
#include "tavik/status.h"

#include <string>

namespace tavik {

struct Status::Rep {
  Cause cause;
  std::string message;
  std::string where;
  int error_code;
  int os_error;
};

namespace {
// The accessors return references, so the empty text must outlive every call.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}
}  // namespace

// A record means failure, so kOk passed here is turned into kInvalidArgument; otherwise a status
// could hold details and still claim success.
Status::Status(Cause cause, std::string message, std::string where, int error_code, int os_error)
    : rep_(std::make_shared<const Rep>(Rep{cause == Cause::kOk ? Cause::kInvalidArgument : cause,
                                           std::move(message), std::move(where), error_code, os_error})) {}

Cause Status::cause() const noexcept { return rep_ ? rep_->cause : Cause::kOk; }

const std::string& Status::message() const noexcept {
  static const std::string ok = "ok";
  return rep_ ? rep_->message : ok;
}

const std::string& Status::where() const noexcept { return rep_ ? rep_->where : Empty(); }
int Status::error_code() const noexcept { return rep_ ? rep_->error_code : 0; }
int Status::os_error() const noexcept { return rep_ ? rep_->os_error : 0; }

// The switch has no default; a value outside the enumeration falls through to "unknown".
std::string_view CauseName(Cause cause) {
  switch (cause) {
    case Cause::kOk:
      return "ok";
    case Cause::kRefused:
      return "refused";
    case Cause::kUnresolved:
      return "unresolved";
    case Cause::kTimedOut:
      return "timed-out";
    case Cause::kLoginRefused:
      return "login-refused";
    case Cause::kBadAnswer:
      return "bad-answer";
    case Cause::kCameraFailed:
      return "camera-failed";
    case Cause::kSendFailed:
      return "send-failed";
    case Cause::kClosed:
      return "closed";
    case Cause::kNetwork:
      return "network";
    case Cause::kFileError:
      return "file-error";
    case Cause::kInvalidArgument:
      return "invalid-argument";
    case Cause::kNotSupported:
      return "not-supported";
    case Cause::kBusy:
      return "busy";
    case Cause::kNotOpen:
      return "not-open";
  }
  return "unknown";
}

}  // namespace tavik
