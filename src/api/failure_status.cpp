/*
 * Turns the outcome of a control member into a public Status. An Operation is made before the
 * member runs: it clears the noted failure and marks ErrCode as unset, so whatever is found there
 * afterwards came from this call. Failed then reads both and must be called while the Operation
 * lives, because the destructor puts the earlier ErrCode back if none was set. CallMember wraps
 * that sequence for members that answer through a single LONG.
 */
#include "api/failure_status.h"

#include <climits>
#include <utility>

#include "transport/target.h"

namespace tavik::internal {
namespace {

Cause ToCause(session::Cause c) {
  using S = session::Cause;
  switch (c) {
    case S::kNone:
      return Cause::kOk;
    case S::kRefused:
      return Cause::kRefused;
    case S::kUnresolved:
      return Cause::kUnresolved;
    case S::kTimedOut:
      return Cause::kTimedOut;
    case S::kLoginRefused:
      return Cause::kLoginRefused;
    case S::kBadAnswer:
      return Cause::kBadAnswer;
    case S::kCameraFailed:
      return Cause::kCameraFailed;
    case S::kSendFailed:
      return Cause::kSendFailed;
    case S::kClosed:
      return Cause::kClosed;
    case S::kNetwork:
      return Cause::kNetwork;
  }
  // Reached only by a value outside the enumerators, which is then reported as a general network
  // error.
  return Cause::kNetwork;
}

std::string HostOf(const std::string& where) {
  // Cuts at the last colon, so "camera:80" gives "camera"; text without a colon is returned whole.
  size_t colon = where.rfind(':');
  return colon == std::string::npos ? where : where.substr(0, colon);
}

std::string WithDetail(std::string lead, const std::string& detail) {
  return detail.empty() ? lead : lead + " (" + detail + ")";
}

}  // namespace

Status FromFailure(const session::Failure& f, int err_code) {
  const Cause cause = ToCause(f.cause);
  if (cause == Cause::kOk) return Status();
  const std::string& w = f.where;
  std::string words;
  switch (cause) {
    case Cause::kRefused:
      words = WithDetail("connection refused by " + w, f.detail);
      break;
    case Cause::kUnresolved:
      words = "cannot resolve " + HostOf(w);
      break;
    case Cause::kTimedOut:
      // Here the detail replaces the standard sentence and leads, with the place in brackets; most
      // other causes put the detail last.
      words = f.detail.empty() ? "no answer from " + w + " in time" : f.detail + " (" + w + ")";
      break;
    case Cause::kLoginRefused:
      words = "login refused by the camera (wrong user or password)";
      break;
    case Cause::kBadAnswer:
      words = WithDetail("unexpected answer from " + w, f.detail);
      break;
    case Cause::kCameraFailed:
      words = WithDetail("the camera at " + w + " could not do it", f.detail);
      break;
    case Cause::kSendFailed:
      words = WithDetail("cannot send to " + w, f.detail);
      break;
    case Cause::kClosed:
      words = WithDetail(w + " closed the connection", f.detail);
      break;
    default:
      words = WithDetail("network error with " + w, f.detail);
      break;
  }
  return Status(cause, std::move(words), w, err_code);
}

std::string CameraPeer(CGif89a3& c) {
  return transport::PeerOf(transport::Target::Of(c.conn), transport::Route::kDirect);
}

// No member sets this ErrCode.
constexpr int32_t kUnset = INT32_MIN + 0x7A1;

// before_ takes the old ErrCode in the initializer list, before the body overwrites it.
Operation::Operation(CGif89a3& c) : c_(c), before_(c.conn.ErrCode.load()) {
  c_.conn.last_failure.Clear();
  c_.conn.ErrCode = kUnset;
}

Operation::~Operation() {
  int32_t unset = kUnset;
  // Swaps only if ErrCode still holds the mark. With 12 before the call, a member that sets
  // nothing leaves 12 again, while one that sets 5 leaves 5.
  c_.conn.ErrCode.compare_exchange_strong(unset, before_);
}

Status Operation::Failed(std::string_view otherwise) const {
  const int err = c_.conn.ErrCode.load();
  // The mark must not reach the caller, so a code that was never set is reported as 0.
  const int code = err == kUnset ? 0 : err;
  session::Failure f = c_.conn.last_failure.Get();
  if (f.cause != session::Cause::kNone) return FromFailure(f, code);
  // Every camera exchange notes why it failed; what is left is a camera
  // that answered as it should and still did not do it.
  return Status(Cause::kCameraFailed, std::string(otherwise), CameraPeer(c_), code);
}

Status CallMember(CGif89a3& c, HRESULT (CGif89a3::*member)(LONG*), std::string_view otherwise) {
  Operation op(c);
  LONG r = 0;
  (c.*member)(&r);
  // Failed is evaluated before op is destroyed, so it still sees the member's own ErrCode. Success
  // is r == -1 alone; the HRESULT is ignored.
  return r == -1 ? Status() : op.Failed(otherwise);
}

Status InvalidArgument(std::string message) { return Status(Cause::kInvalidArgument, std::move(message)); }
Status NotOpen() { return Status(Cause::kNotOpen, "no camera is open (call Open first)"); }

}  // namespace tavik::internal
